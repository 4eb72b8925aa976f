// Colour transforms against Little CMS run directly on the same pixels: sRGB to the standard Lab
// profile on a 2048 x 1536 picture of noise (direct rows also on flat and on smooth pixels).
// Each benchmark times the two sides in turn (bench/PairTiming.h): the time shown is ours,
// "peer_ms" that of Little CMS and "peer/ours" the ratio.
//
// Both sides use transforms built before the timing, with the same formats and flags, except that
// Little CMS's own transforms also get cmsFLAGS_NOCACHE, its fastest path on pixels that never
// repeat their neighbour (ours keep the one-pixel cache, which pays off on flat content):
//   direct rows  RGB 8-bit to Lab 8-bit: our TransformPICRect (one block) against one
//                cmsDoTransform over the same contiguous pixels;
//   alpha path   RGBA 8-bit to Lab with alpha: our TransformPixels with the alpha flag, row by row,
//                against Little CMS with one extra channel and cmsFLAGS_COPY_ALPHA;
//   staged       RGB float to Lab float: ours lets the engine write the row and brings its float
//                Lab into the picture encoding (L / 100, (a + 128) / 255) in place; Little CMS
//                writes its own float Lab;
//   threaded     direct rows in bands: our TransformPicture on the process-wide pool against
//                cmsDoTransform on a team of threads of its own, as many as ours (the pool's
//                workers and the calling thread), over the same bands.

#include "bench/StatusCheck.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PICColorTransforms.h"
#include "picture/core/PIC.h"

#include "bench/PairTiming.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 2048;
constexpr std::int32_t kHeight = 1536;

struct Setup
{
    GSAutoreleasePool pool;
    GSICCProfile* lab = nullptr;
    GSTransformHandle handle;
    cmsHTRANSFORM direct8 = nullptr;
    cmsHTRANSFORM alpha8 = nullptr;
    cmsHTRANSFORM floats = nullptr;
    PIC rgb8;
    PIC rgb8Flat;   // runs of 16 equal pixels, as in graphics, masks and plain backgrounds
    PIC rgb8Smooth; // smooth gradients, as in photographs: neighbours rarely repeat exactly
    PIC rgba8;
    PIC rgbFloat;
    PIC out8;
    PIC outAlpha;
    PIC outFloat;

    Setup()
    {
        EnableThreadPool();
        GSICCProfile::GetStandardProfile(kPicTypeLab, lab, -1);
        GSICCProfile* srgb = GSICCProfile::GetSRGBLocal(-1);
        if (!lab || !srgb) {
            std::fprintf(stderr, "colour_transforms: no sRGB or Lab profile\n");
            std::exit(1);
        }
        handle.SetProfiles(srgb, lab, nullptr, 2);
        // Ours: built and given their engine transforms outside the timing.
        handle.GetEngineTransform(kPicTypeRGB);
        handle.GetEngineTransform(kPicTypeRGB | kPicDepthFloat);
        cmsUInt32Number flags =
            (handle.GetBlackPoint() ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0) | cmsFLAGS_NOCACHE;
        auto intent = static_cast<cmsUInt32Number>(srgb->GetRenderingIntent());
        auto s = static_cast<cmsHPROFILE>(srgb->GetLcmsProfile());
        auto l = static_cast<cmsHPROFILE>(lab->GetLcmsProfile());
        direct8 = cmsCreateTransform(s, TYPE_RGB_8, l, TYPE_Lab_8, intent, flags);
        alpha8 = cmsCreateTransform(s, TYPE_RGBA_8, l,
                                    COLORSPACE_SH(PT_Lab) | CHANNELS_SH(3) | BYTES_SH(1) | EXTRA_SH(1),
                                    intent, flags | cmsFLAGS_COPY_ALPHA);
        floats = cmsCreateTransform(s, TYPE_RGB_FLT, l, TYPE_Lab_FLT, intent, flags);
        if (!direct8 || !alpha8 || !floats) {
            std::fprintf(stderr, "colour_transforms: Little CMS transforms cannot be made\n");
            std::exit(1);
        }
        Make(rgb8, kPicTypeRGB);
        Make(rgb8Flat, kPicTypeRGB);
        Make(rgb8Smooth, kPicTypeRGB);
        Make(rgba8, kPicTypeRGBX); // four samples a pixel: R, G, B, alpha
        Make(rgbFloat, kPicTypeRGB | kPicDepthFloat);
        Make(out8, kPicTypeLab);
        Make(outAlpha, kPicTypeRGBX);
        Make(outFloat, kPicTypeLab | kPicDepthFloat);
        std::uint32_t seed = 12345;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* a = rgb8.GetWritableRow(y);
            std::uint8_t* b = rgba8.GetWritableRow(y);
            auto* f = reinterpret_cast<float*>(rgbFloat.GetWritableRow(y));
            for (std::int32_t i = 0; i < kWidth * 4; ++i) {
                seed = seed * 1664525u + 1013904223u;
                std::uint8_t v = static_cast<std::uint8_t>(seed >> 24);
                b[i] = v;
                if (i < kWidth * 3) {
                    a[i] = v;
                    f[i] = v / 255.0f;
                }
            }
            std::uint8_t* flat = rgb8Flat.GetWritableRow(y);
            std::uint8_t* smooth = rgb8Smooth.GetWritableRow(y);
            for (std::int32_t x = 0; x < kWidth; ++x) {
                std::memcpy(flat + x * 3, a + (x & ~15) * 3, 3);
                smooth[x * 3] =
                    static_cast<std::uint8_t>(128.0 + 60.0 * std::sin(x / 37.0) * std::cos(y / 53.0));
                smooth[x * 3 + 1] = static_cast<std::uint8_t>(40 + std::abs((x + 2 * y) % 300 - 150));
                smooth[x * 3 + 2] = static_cast<std::uint8_t>(
                    128.0 +
                    100.0 * std::sin((static_cast<double>(x) * x + static_cast<double>(y) * y) / 9.0e6));
            }
        }
    }

    ~Setup()
    {
        cmsDeleteTransform(direct8);
        cmsDeleteTransform(alpha8);
        cmsDeleteTransform(floats);
        ReleaseObjectField(lab);
    }

    static void Make(PIC& picture, std::int32_t type)
    {
        if (picture.Create(type, {kWidth, kHeight}, 0, 0) != 0 ||
            picture.GetRowBytes() != picture.GetPackedRowBytes()) {
            std::fprintf(stderr, "colour_transforms: cannot make a contiguous picture\n");
            std::exit(1);
        }
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void SetBytes(benchmark::State& state, std::int32_t bytesPerPixel)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * bytesPerPixel);
}

// ---- direct rows ---------------------------------------------------------------------------------------

// Argument: the pixels, 0 noise, 1 runs of equal pixels, 2 smooth gradients. Little CMS's
// one-pixel cache (which ours keep) costs a little where neighbours never repeat and saves much
// where they do.
void BM_DirectRows(benchmark::State& state)
{
    Setup& s = Shared();
    const PIC* sources[] = {&s.rgb8, &s.rgb8Flat, &s.rgb8Smooth};
    const PIC& source = *sources[state.range(0)];
    bench::RunPair(
        state, "Little CMS",
        [&] {
            CheckStatus(state, TransformPICRect(s.handle, source, source.GetBounds(), s.out8, {0, 0}),
                        "transform failed");
        },
        [&] {
            cmsDoTransform(s.direct8, source.GetRow(0), s.out8.GetWritableRow(0),
                           static_cast<cmsUInt32Number>(kWidth) * kHeight);
        });
    SetBytes(state, 3);
}
BENCHMARK(BM_DirectRows)->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the alpha path ------------------------------------------------------------------------------------

void BM_AlphaRows(benchmark::State& state)
{
    Setup& s = Shared();
    bench::RunPair(
        state, "Little CMS",
        [&] {
            for (std::int32_t y = 0; y < kHeight; ++y)
                CheckStatus(state,
                            s.handle.TransformPixels(kWidth, kPicTypeRGB, s.rgba8.GetRow(y), kPicTypeLab,
                                                     s.outAlpha.GetWritableRow(y), 1),
                            "transform failed");
        },
        [&] {
            cmsDoTransform(s.alpha8, s.rgba8.GetRow(0), s.outAlpha.GetWritableRow(0),
                           static_cast<cmsUInt32Number>(kWidth) * kHeight);
        });
    SetBytes(state, 4);
}
BENCHMARK(BM_AlphaRows)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- staged float Lab ----------------------------------------------------------------------------------

void BM_StagedFloatLab(benchmark::State& state)
{
    Setup& s = Shared();
    bench::RunPair(
        state, "Little CMS",
        [&] {
            CheckStatus(state,
                        TransformPICRect(s.handle, s.rgbFloat, s.rgbFloat.GetBounds(), s.outFloat, {0, 0}),
                        "transform failed");
        },
        [&] {
            cmsDoTransform(s.floats, s.rgbFloat.GetRow(0), s.outFloat.GetWritableRow(0),
                           static_cast<cmsUInt32Number>(kWidth) * kHeight);
        });
    SetBytes(state, 12);
}
BENCHMARK(BM_StagedFloatLab)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- threaded ------------------------------------------------------------------------------------------

// The peer's own threads: members - 1 threads that wait for work, and the calling thread. Run
// gives member i band i and returns when every band is done.
class BandTeam
{
public:
    explicit BandTeam(int members) : m_members(members)
    {
        for (int i = 1; i < members; ++i)
            m_threads.emplace_back([this, i] { Serve(i); });
    }
    ~BandTeam()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            ++m_generation;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    BandTeam(const BandTeam&) = delete;
    BandTeam& operator=(const BandTeam&) = delete;

    int Members() const { return m_members; }

    template <class Band> void Run(Band& band)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = [](void* data, int member) { (*static_cast<Band*>(data))(member); };
            m_data = &band;
            m_pending = m_members - 1;
            ++m_generation;
        }
        m_wake.notify_all();
        band(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
    }

private:
    void Serve(int member)
    {
        std::uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_generation != seen; });
            seen = m_generation;
            if (m_stop)
                return;
            void (*work)(void*, int) = m_work;
            void* data = m_data;
            lock.unlock();
            work(data, member);
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_one();
        }
    }

    int m_members;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::uint64_t m_generation = 0;
    bool m_stop = false;
    int m_pending = 0;
    void (*m_work)(void*, int) = nullptr;
    void* m_data = nullptr;
};

void BM_ThreadedRows(benchmark::State& state)
{
    Setup& s = Shared();
    // The bands TransformPicture makes on the process-wide pool (at least 32768 pixels each, one
    // per thread at most); the team has one thread for each.
    GSBandStarts starts;
    std::int32_t bands = GetStartedThreadPool()->SplitRows({kWidth, kHeight}, 32768, &starts);
    BandTeam team(bands);
    auto band = [&](int i) {
        cmsDoTransform(s.direct8, s.rgb8.GetRow(starts[i]), s.out8.GetWritableRow(starts[i]),
                       static_cast<cmsUInt32Number>(kWidth) *
                           static_cast<cmsUInt32Number>(starts[i + 1] - starts[i]));
    };
    bench::RunPair(
        state, "Little CMS",
        [&] {
            CheckStatus(state,
                        TransformPicture(s.handle, s.rgb8, nullptr, kPicTypeLab, s.out8, nullptr, true),
                        "transform failed");
        },
        [&] { team.Run(band); });
    state.counters["threads"] = team.Members();
    SetBytes(state, 3);
}
BENCHMARK(BM_ThreadedRows)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// Lanczos 3 reduction of a large picture against libvips vips_reduce with the same kernel, on the
// same in-memory pixels: RGB 8-bit, 6144 x 4096 to 3072 x 2048, on one thread and on 16 threads
// for both sides. Before timing, the two outputs are checked to agree within two levels.
//
// Our side is PIC::Resample into a destination created once, serially or in bands on a private
// pool of 15 workers plus the calling thread. libvips runs with its operation cache off and
// writes into memory allocated once, as ours does.

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"
#include "picture/geometry/PICResample.h"
#include "picture/geometry/ResampleKernels.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 6144;
constexpr std::int32_t kHeight = 4096;
constexpr std::int32_t kFactor = 2;
constexpr std::int32_t kOutWidth = kWidth / kFactor;
constexpr std::int32_t kOutHeight = kHeight / kFactor;
constexpr std::int32_t kThreads = 16;

PIC MakePicture(std::int32_t w, std::int32_t h)
{
    PIC p;
    if (p.Create(kPicTypeRGB, GSPixelPoint{w, h}, 0, 0) != 0 || p.GetRowBytes() != p.GetPackedRowBytes()) {
        std::fprintf(stderr, "picture_resample: cannot make a contiguous %dx%d picture\n", w, h);
        std::exit(1);
    }
    return p;
}

std::size_t PictureBytes(const PIC& p)
{
    return static_cast<std::size_t>(p.GetRowBytes()) * p.GetHeight();
}

// ---- libvips ---------------------------------------------------------------------------------------

struct VipsRef
{
    VipsImage* image = nullptr;
    explicit VipsRef(VipsImage* i) : image(i) {}
    ~VipsRef()
    {
        if (image)
            g_object_unref(image);
    }
};

void VipsFail(const char* what)
{
    std::fprintf(stderr, "picture_resample: libvips %s failed: %s\n", what, vips_error_buffer());
    std::exit(1);
}

void StartVips()
{
    static bool started = false;
    if (!started) {
        if (VIPS_INIT("picture_resample"))
            VipsFail("start-up");
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        started = true;
    }
}

void ReduceVips(const PIC& source, std::uint8_t* out)
{
    VipsRef in(vips_image_new_from_memory(source.GetBits(), PictureBytes(source), kWidth, kHeight, 3,
                                          VIPS_FORMAT_UCHAR));
    if (!in.image)
        VipsFail("wrap");
    VipsImage* reduced = nullptr;
    if (vips_reduce(in.image, &reduced, static_cast<double>(kFactor), static_cast<double>(kFactor), "kernel",
                    VIPS_KERNEL_LANCZOS3, nullptr))
        VipsFail("reduce");
    VipsRef r(reduced);
    if (reduced->Xsize != kOutWidth || reduced->Ysize != kOutHeight) {
        std::fprintf(stderr, "picture_resample: libvips made %dx%d\n", reduced->Xsize, reduced->Ysize);
        std::exit(1);
    }
    VipsRef target(vips_image_new_from_memory(out, static_cast<std::size_t>(kOutWidth) * kOutHeight * 3,
                                              kOutWidth, kOutHeight, 3, VIPS_FORMAT_UCHAR));
    if (!target.image || vips_image_write(reduced, target.image))
        VipsFail("write");
}

// ---- shared pictures -------------------------------------------------------------------------------

struct Pictures
{
    PIC source = MakePicture(kWidth, kHeight);
    PIC reduced = MakePicture(kOutWidth, kOutHeight);
    std::vector<std::uint8_t> vipsReduced = std::vector<std::uint8_t>(PictureBytes(reduced));
    GSGenericThreadActionObject pool;

    Pictures()
    {
        // A smooth photograph-like field (waves, ramps and a radial pattern within 40..230) with
        // a little noise. Filters of different pass order and rounding agree on such content;
        // full-range noise would clip the overshoot of the intermediate rows differently.
        std::uint32_t seed = 12345;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* row = source.GetWritableRow(y);
            for (std::int32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const double noise = static_cast<double>(static_cast<std::int32_t>(seed >> 28) - 8);
                row[x * 3] =
                    static_cast<std::uint8_t>(128.0 + 60.0 * std::sin(x / 37.0) * std::cos(y / 53.0) + noise);
                row[x * 3 + 1] =
                    static_cast<std::uint8_t>(40.0 + std::abs((x + 2 * y) % 300 - 150) + noise / 2);
                row[x * 3 + 2] = static_cast<std::uint8_t>(
                    128.0 +
                    100.0 * std::sin((static_cast<double>(x) * x + static_cast<double>(y) * y) / 9.0e6) +
                    noise);
            }
        }
        pool.StartThreads(kThreads - 1);
    }
};

Pictures& Shared()
{
    static Pictures* pictures = [] {
        auto* p = new Pictures;
        StartVips();
        vips_concurrency_set(kThreads);
        ReduceVips(p->source, p->vipsReduced.data());
        if (p->source.Resample(nullptr, &p->reduced, nullptr, Lanczos3Kernel, 3.0, 0, &p->pool) != 0) {
            std::fprintf(stderr, "picture_resample: resampling failed\n");
            std::exit(1);
        }
        const std::uint8_t* ours = p->reduced.GetBits();
        std::int32_t worst = 0;
        std::size_t over = 0;
        for (std::size_t i = 0; i < p->vipsReduced.size(); ++i) {
            const std::int32_t d = std::abs(static_cast<std::int32_t>(ours[i]) - p->vipsReduced[i]);
            worst = std::max(worst, d);
            if (d > 2)
                ++over;
        }
        std::fprintf(stderr, "picture_resample: Lanczos3 against vips_reduce: largest difference %d levels\n",
                     worst);
        if (over != 0) {
            std::fprintf(stderr, "picture_resample: %zu samples differ by more than two levels\n", over);
            std::exit(1);
        }
        return p;
    }();
    return *pictures;
}

void BM_ReduceLanczos3_Quillmere(benchmark::State& state)
{
    Pictures& p = Shared();
    GSGenericThreadActionObject* pool = state.range(0) > 1 ? &p.pool : nullptr;
    for (auto _ : state) {
        if (p.source.Resample(nullptr, &p.reduced, nullptr, Lanczos3Kernel, 3.0, 0, pool) != 0)
            state.SkipWithError("resampling failed");
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_ReduceLanczos3_Vips(benchmark::State& state)
{
    Pictures& p = Shared();
    vips_concurrency_set(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        ReduceVips(p.source, p.vipsReduced.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

} // namespace

BENCHMARK(BM_ReduceLanczos3_Quillmere)->Arg(1)->Arg(kThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReduceLanczos3_Vips)->Arg(1)->Arg(kThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

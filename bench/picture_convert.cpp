// Pixel conversion against libvips on the same in-memory pixels: RGB 8-bit to grey 8-bit, RGB
// 8-bit to 16-bit and RGB 16-bit to float, each on one thread and on 16 threads for both sides,
// with a memcpy of the source as the baseline. Before timing, every pair of outputs is checked to
// agree within two levels. Each comparison times the two sides in turn (bench/PairTiming.h): the
// time shown is ours, "peer_ms" that of libvips and "peer/ours" the ratio.
//
// Our side converts rows with ConvertPixelRow, in bands on a private pool of 15 workers plus the
// calling thread for the 16-thread runs (and, for RGB to grey, through ConvertPICRect on the
// process-wide pool, the path the program takes). libvips runs with its operation cache off,
// on as many threads of its own, and writes into memory that is allocated once, as ours does;
// each conversion takes its fastest operation: vips_recomb and a cast to 8 bits for grey,
// vips_maplut through a table of the 256 16-bit values for 8 to 16 bits, vips_linear (which
// makes float samples itself) for 16-bit to float.

#include "bench/StatusCheck.h"
#include "colour/conversion/PixelRowConversion.h"
#include "colour/conversion/RowKernels_p.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/PIC.h"

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 4096;
constexpr std::int32_t kHeight = 3072;
constexpr std::int32_t kThreads = bench::kPrivatePoolThreads;

PIC MakePicture(std::int32_t type)
{
    PIC p;
    if (p.Create(type, GSPixelPoint{kWidth, kHeight}, 0, 0) != 0 ||
        p.GetRowBytes() != p.GetPackedRowBytes()) {
        std::fprintf(stderr, "picture_convert: cannot make a contiguous %dx%d picture\n", kWidth, kHeight);
        std::exit(1);
    }
    return p;
}

std::size_t PictureBytes(const PIC& p)
{
    return static_cast<std::size_t>(p.GetRowBytes()) * p.GetHeight();
}

// The pictures shared by every benchmark: sources filled with a fixed pseudo-random pattern.
struct Pictures
{
    PIC rgb8 = MakePicture(kPicTypeRGB);
    PIC rgb16 = MakePicture(kPicTypeRGB | kPicDepth16);
    PIC grey8 = MakePicture(kPicTypeGrey);
    PIC rgb16Out = MakePicture(kPicTypeRGB | kPicDepth16);
    PIC rgbFloat = MakePicture(kPicTypeRGB | kPicDepthFloat);
    std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(PictureBytes(rgb8));
    // The libvips results, in buffers of their own.
    std::vector<std::uint8_t> vipsGrey = std::vector<std::uint8_t>(PictureBytes(grey8));
    std::vector<std::uint16_t> vipsWide = std::vector<std::uint16_t>(PictureBytes(rgb16Out) / 2);
    std::vector<float> vipsFloat = std::vector<float>(PictureBytes(rgbFloat) / 4);

    Pictures()
    {
        std::uint32_t seed = 12345;
        std::uint8_t* p8 = rgb8.GetWritableBits();
        for (std::size_t i = 0; i < PictureBytes(rgb8); ++i) {
            seed = seed * 1664525u + 1013904223u;
            p8[i] = static_cast<std::uint8_t>(seed >> 24);
        }
        auto* p16 = reinterpret_cast<std::uint16_t*>(rgb16.GetWritableBits());
        for (std::size_t i = 0; i < PictureBytes(rgb16) / 2; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p16[i] = static_cast<std::uint16_t>(seed >> 16);
        }
    }
};

Pictures& Shared()
{
    static Pictures pictures;
    return pictures;
}

// ---- our side -------------------------------------------------------------------------------------

struct RowJob
{
    const PIC* source;
    PIC* destination;
};

std::uint16_t ConvertBand(GSGenericThreadActionObject*, GSTRect<std::int32_t>* band, void* data)
{
    auto* job = static_cast<RowJob*>(data);
    const std::int32_t from = job->source->GetType(), to = job->destination->GetType();
    for (std::int32_t y = band->y; y < band->y + band->height; ++y)
        ConvertPixelRow(from, job->source->GetRow(y), to, job->destination->GetWritableRow(y), kWidth, 0, -1,
                        -1, nullptr);
    return 0;
}

void ConvertOurs(const PIC& source, PIC& destination, int threads)
{
    RowJob job{&source, &destination};
    GSTRect<std::int32_t> all{0, 0, kWidth, kHeight};
    if (threads == 1)
        ConvertBand(nullptr, &all, &job);
    else
        (void)bench::PrivatePool().RunOnRectBands(all, 32768, ConvertBand, &job); // every band answers 0
}

struct CopyJob
{
    const std::uint8_t* source;
    std::uint8_t* destination;
    std::size_t rowBytes;
};

std::uint16_t CopyBand(GSGenericThreadActionObject*, GSTRect<std::int32_t>* band, void* data)
{
    auto* job = static_cast<CopyJob*>(data);
    std::size_t offset = job->rowBytes * band->y;
    std::memcpy(job->destination + offset, job->source + offset, job->rowBytes * band->height);
    return 0;
}

// ---- libvips ---------------------------------------------------------------------------------------

struct VipsImage_
{
    VipsImage* image = nullptr;
    explicit VipsImage_(VipsImage* i) : image(i) {}
    ~VipsImage_()
    {
        if (image)
            g_object_unref(image);
    }
};

void VipsFail(const char* what)
{
    std::fprintf(stderr, "picture_convert: libvips %s failed: %s\n", what, vips_error_buffer());
    std::exit(1);
}

void StartVips()
{
    static bool started = [] {
        if (VIPS_INIT("picture_convert"))
            VipsFail("start-up");
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        return true;
    }();
    (void)started;
}

VipsImage* WrapInput(const PIC& p, int bands, VipsBandFormat format)
{
    VipsImage* image =
        vips_image_new_from_memory(p.GetBits(), PictureBytes(p), kWidth, kHeight, bands, format);
    if (!image)
        VipsFail("wrap");
    return image;
}

// Evaluates an operation's result into a caller-allocated buffer (no allocation per run).
void WriteInto(VipsImage* result, void* buffer, std::size_t bytes, int bands, VipsBandFormat format)
{
    VipsImage_ out(vips_image_new_from_memory(buffer, bytes, kWidth, kHeight, bands, format));
    if (!out.image || vips_image_write(result, out.image))
        VipsFail("write");
}

void RGBToGreyVips(const PIC& rgb, std::uint8_t* out)
{
    VipsImage_ in(WrapInput(rgb, 3, VIPS_FORMAT_UCHAR));
    VipsImage_ matrix(vips_image_new_matrixv(3, 1, 77.0 / 256, 153.0 / 256, 26.0 / 256));
    VipsImage* mixed = nullptr;
    VipsImage* cast = nullptr;
    if (vips_recomb(in.image, &mixed, matrix.image, nullptr))
        VipsFail("recomb");
    VipsImage_ m(mixed);
    if (vips_cast_uchar(mixed, &cast, nullptr))
        VipsFail("cast");
    VipsImage_ c(cast);
    WriteInto(cast, out, static_cast<std::size_t>(kWidth) * kHeight, 1, VIPS_FORMAT_UCHAR);
}

// The table of vips_maplut for 8 to 16 bits: entry v holds v * 257. Made once.
VipsImage* WideningTable()
{
    static std::uint16_t values[256];
    static VipsImage* table = [] {
        for (int v = 0; v < 256; ++v)
            values[v] = static_cast<std::uint16_t>(v * 257);
        VipsImage* image = vips_image_new_from_memory(values, sizeof values, 256, 1, 1, VIPS_FORMAT_USHORT);
        if (!image)
            VipsFail("table");
        return image;
    }();
    return table;
}

void WidenVips(const PIC& rgb, std::uint16_t* out)
{
    VipsImage_ in(WrapInput(rgb, 3, VIPS_FORMAT_UCHAR));
    VipsImage* mapped = nullptr;
    if (vips_maplut(in.image, &mapped, WideningTable(), nullptr))
        VipsFail("maplut");
    VipsImage_ m(mapped);
    WriteInto(mapped, out, static_cast<std::size_t>(kWidth) * kHeight * 3 * 2, 3, VIPS_FORMAT_USHORT);
}

void ToFloatVips(const PIC& rgb16, float* out)
{
    VipsImage_ in(WrapInput(rgb16, 3, VIPS_FORMAT_USHORT));
    VipsImage* scaled = nullptr;
    if (vips_linear1(in.image, &scaled, 1.0 / 65535, 0.0, nullptr))
        VipsFail("linear");
    VipsImage_ s(scaled);
    if (scaled->BandFmt != VIPS_FORMAT_FLOAT) {
        std::fprintf(stderr, "picture_convert: vips_linear did not make float samples\n");
        std::exit(1);
    }
    WriteInto(scaled, out, static_cast<std::size_t>(kWidth) * kHeight * 3 * 4, 3, VIPS_FORMAT_FLOAT);
}

// ---- agreement -----------------------------------------------------------------------------------------

template <class T>
void CheckAgreement(const char* what, const T* ours, const T* theirs, std::size_t n, double levels)
{
    double worst = 0;
    for (std::size_t i = 0; i < n; ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(ours[i]) - static_cast<double>(theirs[i])));
    if (!(worst <= levels)) {
        std::fprintf(stderr, "picture_convert: %s outputs differ by %g (more than two levels)\n", what,
                     worst);
        std::exit(1);
    }
}

void CheckAllOnce()
{
    static bool checked = [] {
        StartVips();
        Pictures& p = Shared();
        vips_concurrency_set(kThreads);
        ConvertOurs(p.rgb8, p.grey8, kThreads);
        RGBToGreyVips(p.rgb8, p.vipsGrey.data());
        CheckAgreement("RGB8 to grey8", p.grey8.GetBits(), p.vipsGrey.data(), p.vipsGrey.size(), 2);
        ConvertOurs(p.rgb8, p.rgb16Out, kThreads);
        WidenVips(p.rgb8, p.vipsWide.data());
        CheckAgreement("8 to 16-bit", reinterpret_cast<const std::uint16_t*>(p.rgb16Out.GetBits()),
                       p.vipsWide.data(), p.vipsWide.size(), 2);
        ConvertOurs(p.rgb16, p.rgbFloat, kThreads);
        ToFloatVips(p.rgb16, p.vipsFloat.data());
        CheckAgreement("16-bit to float", reinterpret_cast<const float*>(p.rgbFloat.GetBits()),
                       p.vipsFloat.data(), p.vipsFloat.size(), 2.0 / 65535);
        std::fprintf(stderr, "picture_convert: outputs agree within two levels; row kernels: %s\n",
                     GetRowKernels().name);
        return true;
    }();
    (void)checked;
}

// ---- benchmarks ----------------------------------------------------------------------------------------

void Finish(benchmark::State& state, std::size_t bytes)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// Times our conversion and libvips's in turn on the thread count of the argument.
template <class Ours, class Vips> void ComparePair(benchmark::State& state, Ours ours, Vips vips)
{
    CheckAllOnce();
    const int threads = static_cast<int>(state.range(0));
    vips_concurrency_set(threads);
    bench::RunPair(
        state, "libvips", [&] { ours(threads); }, vips);
}

void BM_RGB8ToGrey8(benchmark::State& state)
{
    Pictures& p = Shared();
    ComparePair(
        state, [&](int threads) { ConvertOurs(p.rgb8, p.grey8, threads); },
        [&] { RGBToGreyVips(p.rgb8, p.vipsGrey.data()); });
    Finish(state, PictureBytes(p.rgb8));
}

void BM_Ours_RGB8ToGrey8_ConvertPICRect(benchmark::State& state)
{
    CheckAllOnce();
    EnableThreadPool();
    Pictures& p = Shared();
    state.counters["workers"] = GetStartedThreadPool()->GetWorkerCount();
    for (auto _ : state)
        CheckStatus(state, ConvertPICRect(p.rgb8, nullptr, p.grey8, nullptr, -1, nullptr),
                    "conversion failed");
    Finish(state, PictureBytes(p.rgb8));
}

void BM_RGB8ToRGB16(benchmark::State& state)
{
    Pictures& p = Shared();
    ComparePair(
        state, [&](int threads) { ConvertOurs(p.rgb8, p.rgb16Out, threads); },
        [&] { WidenVips(p.rgb8, p.vipsWide.data()); });
    Finish(state, PictureBytes(p.rgb8));
}

void BM_RGB16ToFloat(benchmark::State& state)
{
    Pictures& p = Shared();
    ComparePair(
        state, [&](int threads) { ConvertOurs(p.rgb16, p.rgbFloat, threads); },
        [&] { ToFloatVips(p.rgb16, p.vipsFloat.data()); });
    Finish(state, PictureBytes(p.rgb16));
}

void BM_Memcpy_RGB8(benchmark::State& state)
{
    Pictures& p = Shared();
    CopyJob job{p.rgb8.GetBits(), p.copy.data(), static_cast<std::size_t>(p.rgb8.GetRowBytes())};
    GSTRect<std::int32_t> all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        if (state.range(0) == 1)
            CopyBand(nullptr, &all, &job);
        else
            (void)bench::PrivatePool().RunOnRectBands(all, 32768, CopyBand, &job); // every band answers 0
        benchmark::ClobberMemory();
    }
    Finish(state, PictureBytes(p.rgb8));
}

BENCHMARK(BM_Memcpy_RGB8)->Arg(1)->Arg(kThreads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB8ToGrey8)->Arg(1)->Arg(kThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_RGB8ToGrey8_ConvertPICRect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB8ToRGB16)->Arg(1)->Arg(kThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RGB16ToFloat)->Arg(1)->Arg(kThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

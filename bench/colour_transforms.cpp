// Colour transforms against Little CMS run directly on the same pixels: sRGB to the standard Lab
// profile on a 2048 x 1536 picture.
//
// Both sides use transforms built before the timing, with the same formats and flags:
//   direct rows  RGB 8-bit to Lab 8-bit: our TransformPICRect (one block) against one
//                cmsDoTransform over the same contiguous pixels;
//   alpha path   RGBA 8-bit to Lab with alpha: our TransformPixels with the alpha flag, row by row,
//                against Little CMS with one extra channel and cmsFLAGS_COPY_ALPHA;
//   staged       RGB float to Lab float: ours lets the engine write the row and brings its float
//                Lab into the picture encoding (L / 100, (a + 128) / 255) in place; Little CMS
//                writes its own float Lab;
//   threaded     direct rows in bands of the process-wide pool: our TransformPicture against
//                cmsDoTransform run on the same bands of the same pool.

#include "bench/StatusCheck.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "picture/conversion/PICColorTransforms.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
        cmsUInt32Number flags = handle.GetBlackPoint() ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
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

void BM_DirectRows_Ours(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        CheckStatus(state, s.handle.TransformPICRect(s.rgb8, s.rgb8.GetBounds(), s.out8, {0, 0}),
                    "transform failed");
        benchmark::ClobberMemory();
    }
    SetBytes(state, 3);
}
BENCHMARK(BM_DirectRows_Ours)->Unit(benchmark::kMillisecond);

void BM_DirectRows_LittleCMS(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        cmsDoTransform(s.direct8, s.rgb8.GetRow(0), s.out8.GetWritableRow(0),
                       static_cast<cmsUInt32Number>(kWidth) * kHeight);
        benchmark::ClobberMemory();
    }
    SetBytes(state, 3);
}
BENCHMARK(BM_DirectRows_LittleCMS)->Unit(benchmark::kMillisecond);

// ---- the alpha path ------------------------------------------------------------------------------------

void BM_AlphaRows_Ours(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kHeight; ++y)
            CheckStatus(state,
                        s.handle.TransformPixels(kWidth, kPicTypeRGB, s.rgba8.GetRow(y), kPicTypeLab,
                                                 s.outAlpha.GetWritableRow(y), 1),
                        "transform failed");
        benchmark::ClobberMemory();
    }
    SetBytes(state, 4);
}
BENCHMARK(BM_AlphaRows_Ours)->Unit(benchmark::kMillisecond);

void BM_AlphaRows_LittleCMS(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        cmsDoTransform(s.alpha8, s.rgba8.GetRow(0), s.outAlpha.GetWritableRow(0),
                       static_cast<cmsUInt32Number>(kWidth) * kHeight);
        benchmark::ClobberMemory();
    }
    SetBytes(state, 4);
}
BENCHMARK(BM_AlphaRows_LittleCMS)->Unit(benchmark::kMillisecond);

// ---- staged float Lab ----------------------------------------------------------------------------------

void BM_StagedFloatLab_Ours(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        CheckStatus(state, s.handle.TransformPICRect(s.rgbFloat, s.rgbFloat.GetBounds(), s.outFloat, {0, 0}),
                    "transform failed");
        benchmark::ClobberMemory();
    }
    SetBytes(state, 12);
}
BENCHMARK(BM_StagedFloatLab_Ours)->Unit(benchmark::kMillisecond);

void BM_StagedFloatLab_LittleCMS(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        cmsDoTransform(s.floats, s.rgbFloat.GetRow(0), s.outFloat.GetWritableRow(0),
                       static_cast<cmsUInt32Number>(kWidth) * kHeight);
        benchmark::ClobberMemory();
    }
    SetBytes(state, 12);
}
BENCHMARK(BM_StagedFloatLab_LittleCMS)->Unit(benchmark::kMillisecond);

// ---- threaded ------------------------------------------------------------------------------------------

void BM_ThreadedRows_Ours(benchmark::State& state)
{
    Setup& s = Shared();
    for (auto _ : state) {
        CheckStatus(state, TransformPicture(s.handle, s.rgb8, nullptr, kPicTypeLab, s.out8, nullptr, true),
                    "transform failed");
        benchmark::ClobberMemory();
    }
    SetBytes(state, 3);
}
BENCHMARK(BM_ThreadedRows_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

struct LittleCMSBands
{
    cmsHTRANSFORM transform;
    const PIC* source;
    PIC* destination;
};

std::uint16_t LittleCMSBand(GSGenericThreadActionObject*, GSTRect<std::int32_t>* band, void* data)
{
    auto* job = static_cast<LittleCMSBands*>(data);
    cmsDoTransform(job->transform, job->source->GetRow(band->y), job->destination->GetWritableRow(band->y),
                   static_cast<cmsUInt32Number>(band->width) * static_cast<cmsUInt32Number>(band->height));
    return 0;
}

void BM_ThreadedRows_LittleCMS(benchmark::State& state)
{
    Setup& s = Shared();
    GSGenericThreadActionObject* pool = GetStartedThreadPool();
    LittleCMSBands job{s.direct8, &s.rgb8, &s.out8};
    for (auto _ : state) {
        // The same band split as TransformPicture (bands of at least 32768 pixels).
        CheckStatus(state, pool->RunOnRectBands({0, 0, kWidth, kHeight}, 32768, LittleCMSBand, &job),
                    "transform failed");
        benchmark::ClobberMemory();
    }
    SetBytes(state, 3);
}
BENCHMARK(BM_ThreadedRows_LittleCMS)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

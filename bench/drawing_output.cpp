// Picture outputs: float RGB rows written into an 8-bit RGB picture with the ordered dither of the
// screen matrix (quality 1), beside pixman compositing the same float pixels (rgba_float) into an
// x8r8g8b8 image with its Bayer 8 x 8 ordered dither (PIXMAN_DITHER_ORDERED_BAYER_8). Both on one
// thread and banded on the same pool (one output per band on our side, one composite per band on
// pixman's). The counters also give the mean difference of the dithered samples from the exact
// values x 255 (both stay within one step).

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"
#include "drawing/output/GSPictureOutput.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "picture/core/PIC.h"
#include "picture/dither/GSDitherState.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 2048;
constexpr std::int32_t kHeight = 1024;

// A smooth float gradient (where dithering matters) with a little pattern.
struct Pixels
{
    std::vector<float> rgb;  // ours: R, G, B
    std::vector<float> rgba; // pixman: R, G, B, A
    Pixels()
        : rgb(static_cast<std::size_t>(kWidth) * kHeight * 3),
          rgba(static_cast<std::size_t>(kWidth) * kHeight * 4)
    {
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x);
                const float r = static_cast<float>(x) / kWidth;
                const float g = static_cast<float>(y) / kHeight;
                const float b = 0.5f + 0.25f * std::sin(static_cast<float>(x + y) * 0.01f);
                rgb[3 * i] = rgba[4 * i] = r;
                rgb[3 * i + 1] = rgba[4 * i + 1] = g;
                rgb[3 * i + 2] = rgba[4 * i + 2] = b;
                rgba[4 * i + 3] = 1.0f;
            }
    }
};

const Pixels& SourcePixels()
{
    static const Pixels pixels;
    return pixels;
}

template <class Band> void Rows(bool banded, Band& band)
{
    bench::RunRows(kWidth, kHeight, banded, band);
}

// Mean of |dithered - exact x 255| over the first rows of our picture.
double OurError(const PIC& picture)
{
    const Pixels& p = SourcePixels();
    double sum = 0;
    std::int64_t n = 0;
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t i = 0; i < kWidth * 3; ++i, ++n)
            sum +=
                std::fabs(picture.GetRow(y)[i] - p.rgb[static_cast<std::size_t>(y) * kWidth * 3 + i] * 255.0);
    return sum / static_cast<double>(n);
}

double PixmanError(const std::vector<std::uint32_t>& bits)
{
    const Pixels& p = SourcePixels();
    double sum = 0;
    std::int64_t n = 0;
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t v = bits[static_cast<std::size_t>(y) * kWidth + x];
            const std::size_t i = (static_cast<std::size_t>(y) * kWidth + x) * 4;
            const int channel[3] = {static_cast<int>((v >> 16) & 0xff), static_cast<int>((v >> 8) & 0xff),
                                    static_cast<int>(v & 0xff)};
            for (int c = 0; c < 3; ++c, ++n)
                sum += std::fabs(channel[c] - p.rgba[i + c] * 255.0);
        }
    return sum / static_cast<double>(n);
}

void OrderedDither(benchmark::State& state, bool banded, bool words)
{
    const Pixels& p = SourcePixels();
    // The same pixels as 16-bit samples for the 16-bit runs.
    std::vector<std::uint16_t> deep;
    if (words) {
        deep.resize(p.rgb.size());
        for (std::size_t i = 0; i < deep.size(); ++i)
            deep[i] = static_cast<std::uint16_t>(std::lround(p.rgb[i] * 65535.0f));
    }
    PIC picture;
    if (picture.Create(kPicTypeRGB, {kWidth, kHeight}, 0, 1) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    auto ours = [&] {
        auto band = [&](std::int32_t first, std::int32_t end) {
            GSPictureOutput* output = CreatePictureOutput(kPicTypeRGB);
            output->Retain();
            output->SetPictures(&picture, nullptr);
            output->SetQuality(1);
            output->SetDitherMatrix(ScreenDitherMatrix);
            output->BeginRow(nullptr, {0, first});
            for (std::int32_t y = first; y < end; ++y) {
                const std::size_t row = static_cast<std::size_t>(y) * kWidth * 3;
                if (words)
                    output->WriteRGBRow16(deep.data() + row, kWidth, nullptr, 1.0f, nullptr);
                else
                    output->WriteRGBRowFloat(p.rgb.data() + row, kWidth, nullptr, 1.0f, nullptr);
            }
            output->EndRows();
            output->Release();
        };
        Rows(banded, band);
    };

    std::vector<std::uint32_t> bits(static_cast<std::size_t>(kWidth) * kHeight);
    pixman_image_t* source = pixman_image_create_bits(
        PIXMAN_rgba_float, kWidth, kHeight,
        reinterpret_cast<std::uint32_t*>(const_cast<float*>(p.rgba.data())), kWidth * 16);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, bits.data(), kWidth * 4);
    pixman_image_set_dither(target, PIXMAN_DITHER_ORDERED_BAYER_8);
    auto peer = [&] {
        auto band = [&](std::int32_t first, std::int32_t end) {
            pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, target, 0, first, 0, 0, 0, first, kWidth,
                                     end - first);
        };
        Rows(banded, band);
    };
    bench::RunPair(state, "pixman ordered Bayer 8", ours, peer);
    state.counters["ours_error"] = OurError(picture);
    state.counters["peer_error"] = PixmanError(bits);
    pixman_image_unref(source);
    pixman_image_unref(target);
}

BENCHMARK_CAPTURE(OrderedDither, single, false, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrderedDither, banded, true, false)->UseManualTime()->Unit(benchmark::kMillisecond);
// Our rows as 16-bit samples (pixman has no 16-bit RGB format here: it reads the float pixels).
BENCHMARK_CAPTURE(OrderedDither, single16, false, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OrderedDither, banded16, true, true)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// A colour painted through an 8-bit coverage mask into an 8-bit RGB picture by the picture drawing
// (the mask stretched 1:1 onto the picture, normal mode, opacity 1), beside pixman compositing the
// same solid colour through the same a8 mask OVER an x8r8g8b8 image. Single-threaded and banded
// (the drawing on the pool, pixman one composite per band on the same pool).
void ColourThroughMask(benchmark::State& state, bool banded)
{
    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(kWidth) * kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 0; x < kWidth; ++x)
            coverage[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<std::uint8_t>((x * 3 + y * 5) & 0xff);
    PIC mask;
    if (mask.CreateWithBuffer(kPicTypeGrey, {kWidth, kHeight}, kWidth, coverage.data(), 0) != 0) {
        state.SkipWithError("no mask");
        return;
    }
    PIC picture;
    if (picture.Create(kPicTypeRGB, {kWidth, kHeight}, 0, 1) != 0) {
        state.SkipWithError("no picture");
        return;
    }
    auto* drawing = static_cast<GSPictureDrawing*>(CreatePictureBackEndDrawing(&picture, nullptr, nullptr));
    drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
    (void)drawing->DoBegin();
    (void)drawing->DoSetClipRect(nullptr, nullptr);
    if (banded)
        drawing->SetThreadPool(&bench::PrivatePool());
    const GSColor colour(1, 200, 40, 90, 255, 0);
    auto ours = [&] {
        drawing->DoDrawMaskRect({0, 0, kWidth, kHeight}, &mask, {0, 0, kWidth, kHeight}, colour, 1.0f, 0);
    };

    std::vector<std::uint32_t> bits(static_cast<std::size_t>(kWidth) * kHeight, 0xffffffffu);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, bits.data(), kWidth * 4);
    pixman_image_t* alpha = pixman_image_create_bits(
        PIXMAN_a8, kWidth, kHeight, reinterpret_cast<std::uint32_t*>(coverage.data()), kWidth);
    const pixman_color_t solid{static_cast<std::uint16_t>(200 * 257), static_cast<std::uint16_t>(40 * 257),
                               static_cast<std::uint16_t>(90 * 257), 0xffff};
    pixman_image_t* fill = pixman_image_create_solid_fill(&solid);
    auto peer = [&] {
        auto band = [&](std::int32_t first, std::int32_t end) {
            pixman_image_composite32(PIXMAN_OP_OVER, fill, alpha, target, 0, 0, 0, first, 0, first, kWidth,
                                     end - first);
        };
        Rows(banded, band);
    };
    bench::RunPair(state, "pixman OVER solid through a8", ours, peer);
    pixman_image_unref(fill);
    pixman_image_unref(alpha);
    pixman_image_unref(target);
    drawing->SetThreadPool(nullptr);
    drawing->DoEnd();
    delete drawing;
}

BENCHMARK_CAPTURE(ColourThroughMask, single, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ColourThroughMask, banded, true)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

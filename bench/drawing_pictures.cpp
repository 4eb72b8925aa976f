// Pictures drawn into pictures through the picture drawing, beside pixman drawing the same pixels
// with a transform into an image of the same size (OP_SRC): nearest pixels (PIXMAN_FILTER_NEAREST)
// of an enlargement by 1.7, block means of a reduction by 4 (ours: quality 1; pixman: a separable
// convolution with IMPULSE reconstruction and BOX sampling), and bilinear interpolation
// (PIXMAN_FILTER_BILINEAR; ours: a smooth four-corner mapping through the pixel sampler) of an
// enlargement by 1.7 and of a turn by 30 degrees. Our pictures are 8-bit RGB, pixman's
// x8r8g8b8 with the same samples. Single-threaded and banded (the drawing on the pool, pixman one
// composite per band on the same pool).

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "picture/core/PIC.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Each run builds one source in two layouts, sets up a drawing on a target picture and a pixman
// image over a separate buffer, and hands both to the pair runner as two callables. The kind of
// run picks the source size, the quality, the drawing call and the pixman transform and filter,
// all fixed before timing starts, so the callables only draw. They capture the locals by
// reference, which is why teardown waits until the pair has run. Source owns its pixman image,
// while the drawing and the output image are released by hand.
constexpr std::int32_t kWidth = 2048;
constexpr std::int32_t kHeight = 1024;

// A source of the given size in both layouts: a smooth gradient with a pattern.
struct Source
{
    // The pixman image borrows the storage of bits, so the vector must not be resized while the
    // image exists. The destructor body drops the image before the members are destroyed.
    PIC picture;
    std::vector<std::uint32_t> bits;
    pixman_image_t* image = nullptr;

    Source(std::int32_t width, std::int32_t height) : bits(static_cast<std::size_t>(width) * height)
    {
        // On failure image stays null, which is how DrawPicture learns that the source can't be
        // used.
        if (picture.Create(kPicTypeRGB, {width, height}, 0, 1) != 0)
            return;
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = picture.GetWritableRow(y);
            for (std::int32_t x = 0; x < width; ++x) {
                const auto r = static_cast<std::uint8_t>(x * 255 / width);
                const auto g = static_cast<std::uint8_t>(y * 255 / height);
                // Squares of 16 pixels alternate between 40 and 200: x = 0, y = 0 gives 40 and x =
                // 16, y = 0 gives 200.
                const auto b = static_cast<std::uint8_t>(((x / 16 + y / 16) & 1) ? 200 : 40);
                row[x * 3] = r;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = b;
                bits[static_cast<std::size_t>(y) * width + x] = 0xff000000u | (r << 16) | (g << 8) | b;
            }
        }
        image = pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, bits.data(), width * 4);
    }
    ~Source()
    {
        if (image)
            pixman_image_unref(image);
    }
};

// The band callable receives a half-open range of target rows, first up to but not including end.
template <class Band> void Rows(bool banded, Band& band)
{
    bench::RunRows(kWidth, kHeight, banded, band);
}

// The first two kinds are drawn as a rectangle onto a rectangle, the last two through four mapped
// corners.
enum class Kind { nearest, average, bilinear, turned };

void DrawPicture(benchmark::State& state, Kind kind, bool banded)
{
    // Source pixels per target pixel. Averaging reads 8192 x 4096 pixels; the enlargements read
    // 1205 x 602, rounded from 1204.7 x 602.4.
    const double factor = kind == Kind::average ? 4.0 : 1.0 / 1.7;
    const std::int32_t sourceWidth = static_cast<std::int32_t>(std::lround(kWidth * factor));
    const std::int32_t sourceHeight = static_cast<std::int32_t>(std::lround(kHeight * factor));
    Source source(sourceWidth, sourceHeight);
    PIC target;
    // Nothing allocated by hand exists yet, so this return needs no cleanup beyond the
    // destructors.
    if (!source.image || target.Create(kPicTypeRGB, {kWidth, kHeight}, 0, 1) != 0) {
        state.SkipWithError("no pictures");
        return;
    }
    auto* drawing = static_cast<GSPictureDrawing*>(CreatePictureBackEndDrawing(&target, nullptr, nullptr));
    drawing->DoSetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
    (void)drawing->DoBegin();
    (void)drawing->DoSetClipRect(nullptr, nullptr);
    if (banded)
        drawing->SetThreadPool(&bench::PrivatePool());
    drawing->DoSetQuality(kind == Kind::nearest ? 0 : 1);

    // The turn: 30 degrees about the target's centre, the picture scaled to cover it.
    const double angle = 30.0 * 3.14159265358979 / 180.0;
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double scale = 1.7;
    // Target positions of the source's corners, in the order top left, top right, bottom right,
    // bottom left before any turn. They are offsets from the centre (1024, 512), so the turn is a
    // plain rotation of each offset.
    GSFloatPoint corners[4];
    {
        const double w = sourceWidth * scale, h = sourceHeight * scale;
        const double xs[4] = {-w / 2, w / 2, w / 2, -w / 2}, ys[4] = {-h / 2, -h / 2, h / 2, h / 2};
        for (int i = 0; i < 4; ++i) {
            const double x = kind == Kind::turned ? xs[i] * std::cos(angle) - ys[i] * std::sin(angle) : xs[i];
            const double y = kind == Kind::turned ? xs[i] * std::sin(angle) + ys[i] * std::cos(angle) : ys[i];
            corners[i] = {static_cast<float>(cx + x), static_cast<float>(cy + y)};
        }
    }
    auto ours = [&] {
        if (kind == Kind::nearest || kind == Kind::average)
            drawing->DoDrawPictureRect({0, 0, kWidth, kHeight}, source.picture,
                                       {0, 0, sourceWidth, sourceHeight}, nullptr, 1.0f, 0);
        else
            drawing->DoDrawPictureQuad({0, 0, kWidth, kHeight}, source.picture,
                                       {0, 0, sourceWidth, sourceHeight}, corners, nullptr, 1.0f, 0);
    };

    std::vector<std::uint32_t> bits(static_cast<std::size_t>(kWidth) * kHeight, 0xffffffffu);
    pixman_image_t* out = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, bits.data(), kWidth * 4);
    // Destination to source.
    pixman_transform_t transform;
    if (kind == Kind::turned) {
        pixman_f_transform_t f;
        // Each call passes the matrix as the forward one, so its step applies after those before
        // it: centre to origin, turn back, shrink by 1.7, move to the source's centre. The target
        // point (1024, 512) thus becomes (0, 0) and ends at (602.5, 301). Another order would turn
        // or scale about the wrong point.
        pixman_f_transform_init_translate(&f, -cx, -cy);
        pixman_f_transform_rotate(&f, nullptr, std::cos(-angle), std::sin(-angle));
        pixman_f_transform_scale(&f, nullptr, 1.0 / scale, 1.0 / scale);
        pixman_f_transform_translate(&f, nullptr, sourceWidth / 2.0, sourceHeight / 2.0);
        (void)pixman_transform_from_pixman_f_transform(&transform, &f);
    } else {
        // Each axis takes its own ratio from the rounded sizes, 1205 / 2048 and 602 / 1024, so the
        // whole source spans the target exactly.
        pixman_transform_init_scale(&transform,
                                    pixman_double_to_fixed(static_cast<double>(sourceWidth) / kWidth),
                                    pixman_double_to_fixed(static_cast<double>(sourceHeight) / kHeight));
    }
    (void)pixman_image_set_transform(source.image, &transform);
    const char* peerName = "pixman NEAREST";
    if (kind == Kind::nearest) {
        (void)pixman_image_set_filter(source.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    } else if (kind == Kind::average) {
        int n = 0;
        // The scales are source pixels per target pixel, here 4, which makes the box 4 source
        // pixels wide. The zero subsample bits ask for a single filter phase per axis.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(factor), pixman_double_to_fixed(factor), PIXMAN_KERNEL_IMPULSE,
            PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
        (void)pixman_image_set_filter(source.image, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        // pixman keeps its own copy of the parameters, so the array is released here.
        free(params);
        peerName = "pixman separable convolution IMPULSE/BOX";
    } else {
        (void)pixman_image_set_filter(source.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        peerName = "pixman BILINEAR";
    }
    auto peer = [&] {
        auto band = [&](std::int32_t first, std::int32_t end) {
            // Source coordinates are given in target space, before the transform, so the same
            // first row on both sides makes the bands join into the picture a single call would
            // give.
            pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, out, 0, first, 0, 0, 0, first,
                                     kWidth, end - first);
        };
        Rows(banded, band);
    };
    bench::RunPair(state, peerName, ours, peer);
    pixman_image_unref(out);
    drawing->SetThreadPool(nullptr);
    drawing->DoEnd();
    // The drawing was created on target, so it goes while that local still exists; the source's
    // pixman image follows with its owner.
    delete drawing;
}

// With manual time the benchmark reports the durations set during the run rather than the loop's
// own clock, as both sides run inside one iteration.
BENCHMARK_CAPTURE(DrawPicture, nearest_single, Kind::nearest, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, nearest_banded, Kind::nearest, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, average_single, Kind::average, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, average_banded, Kind::average, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, bilinear_single, Kind::bilinear, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, bilinear_banded, Kind::bilinear, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, turned_single, Kind::turned, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DrawPicture, turned_banded, Kind::turned, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

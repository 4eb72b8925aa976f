// Bilinear sampling of a large picture through a rotation and scale against pixman's bilinear
// filter with the same transform (PIXMAN_FILTER_BILINEAR, PIXMAN_OP_SRC): a 4000 x 3000 picture of
// four 8-bit channels sampled into a 3200 x 2400 destination, turned by 7 degrees and scaled by
// 1.1, on one thread and in bands on 16 threads for both sides (pixman's bands run on the same
// pool). Before timing, the two outputs are checked to agree within three levels away from the
// picture's border. Each comparison times the two sides in turn (bench/PairTiming.h): the time
// shown is ours, "peer_ms" that of pixman and "peer/ours" the ratio.
//
// Our side is the pixel sampler's bilinear four-channel function (transparent edges), called once
// per destination pixel with the source position of the pixel's centre stepped along the row, as
// the sampler's callers do.

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"
#include "picture/sampling/PixelSampler.h"

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int32_t kSourceWidth = 4000;
constexpr std::int32_t kSourceHeight = 3000;
constexpr std::int32_t kWidth = 3200;
constexpr std::int32_t kHeight = 2400;

// Destination to source: the centre of the destination onto the centre of the source, turned and
// scaled.
struct Mapping
{
    double a, b, c, d, tx, ty;
    Mapping()
    {
        const double angle = 7.0 * 3.14159265358979 / 180.0;
        const double scale = 1.0 / 1.1;
        a = std::cos(angle) * scale;
        b = std::sin(angle) * scale;
        c = -std::sin(angle) * scale;
        d = std::cos(angle) * scale;
        tx = kSourceWidth / 2.0 - (a * kWidth / 2.0 + c * kHeight / 2.0);
        ty = kSourceHeight / 2.0 - (b * kWidth / 2.0 + d * kHeight / 2.0);
    }
};

PIC MakePicture(std::int32_t w, std::int32_t h)
{
    PIC p;
    if (p.Create(kPicTypeScreen32, GSPixelPoint{w, h}, 0, 0) != 0 || p.GetRowBytes() % 4 != 0) {
        std::fprintf(stderr, "picture_sampler: cannot make a %dx%d picture\n", w, h);
        std::exit(1);
    }
    return p;
}

struct Fixture
{
    Mapping map;
    PIC source = MakePicture(kSourceWidth, kSourceHeight);
    PIC ours = MakePicture(kWidth, kHeight);
    PIC theirs = MakePicture(kWidth, kHeight);
    pixman_image_t* pixSource = nullptr;
    pixman_image_t* pixDestination = nullptr;

    Fixture()
    {
        // Smooth waves, ten pixels long and more, so that the two sides' slightly different ways of
        // stepping positions along a row do not show; the fourth byte (pixman's alpha) opaque.
        for (std::int32_t y = 0; y < kSourceHeight; ++y) {
            std::uint8_t* row = source.GetWritableRow(y);
            for (std::int32_t x = 0; x < kSourceWidth; ++x) {
                row[4 * x] = static_cast<std::uint8_t>(128 + 120 * std::sin(x * 0.1 + y * 0.1));
                row[4 * x + 1] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.01 + y * 0.02));
                row[4 * x + 2] = static_cast<std::uint8_t>(128 + 120 * std::cos(x * 0.05 - y * 0.1));
                row[4 * x + 3] = 255;
            }
        }
        pixSource = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSourceWidth, kSourceHeight,
                                             reinterpret_cast<std::uint32_t*>(source.GetWritableRow(0)),
                                             static_cast<int>(source.GetRowBytes()));
        pixDestination = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                                  reinterpret_cast<std::uint32_t*>(theirs.GetWritableRow(0)),
                                                  static_cast<int>(theirs.GetRowBytes()));
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(map.a);
        t.matrix[0][1] = pixman_double_to_fixed(map.c);
        t.matrix[0][2] = pixman_double_to_fixed(map.tx);
        t.matrix[1][0] = pixman_double_to_fixed(map.b);
        t.matrix[1][1] = pixman_double_to_fixed(map.d);
        t.matrix[1][2] = pixman_double_to_fixed(map.ty);
        if (!pixSource || !pixDestination || !pixman_image_set_transform(pixSource, &t) ||
            !pixman_image_set_filter(pixSource, PIXMAN_FILTER_BILINEAR, nullptr, 0)) {
            std::fprintf(stderr, "picture_sampler: pixman set-up failed\n");
            std::exit(1);
        }
    }

    // Rows first .. last - 1, ours.
    void OursRows(std::int32_t first, std::int32_t last)
    {
        PixelSampler sampler;
        SampleFunc sample = sampler.Setup(source, nullptr, 0, GSColor());
        if (!sample)
            std::exit(1);
        // Positions stepped in double, as the four-point mapping hands out its span starts, so that
        // the steps do not drift over a long row.
        for (std::int32_t y = first; y < last; ++y) {
            std::uint8_t* out = ours.GetWritableRow(y);
            double u = map.a * 0.5 + map.c * (y + 0.5) + map.tx;
            double v = map.b * 0.5 + map.d * (y + 0.5) + map.ty;
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const GSTPoint<float> p{static_cast<float>(u), static_cast<float>(v)};
                sample(&sampler, &p, out + 4 * x, nullptr);
                u += map.a;
                v += map.b;
            }
        }
    }

    void TheirRows(std::int32_t first, std::int32_t last)
    {
        pixman_image_composite32(PIXMAN_OP_SRC, pixSource, nullptr, pixDestination, 0, first, 0, 0, 0, first,
                                 kWidth, last - first);
    }

    ~Fixture()
    {
        pixman_image_unref(pixSource);
        pixman_image_unref(pixDestination);
    }
};

Fixture& TheFixture()
{
    static Fixture f;
    return f;
}

template <bool Ours> std::uint16_t Band(GSGenericThreadActionObject*, GSTRect<std::int32_t>* rect, void* data)
{
    auto* f = static_cast<Fixture*>(data);
    if constexpr (Ours)
        f->OursRows(rect->y, rect->y + rect->height);
    else
        f->TheirRows(rect->y, rect->y + rect->height);
    return 0;
}

void CheckAgreement(Fixture& f)
{
    f.OursRows(0, kHeight);
    f.TheirRows(0, kHeight);
    int worst = 0;
    for (std::int32_t y = 100; y < kHeight - 100; ++y) {
        const std::uint8_t* a = f.ours.GetRow(y);
        const std::uint8_t* b = f.theirs.GetRow(y);
        for (std::int32_t i = 400; i < 4 * (kWidth - 100); ++i) {
            worst = std::max(worst, std::abs(a[i] - b[i]));
        }
    }
    if (worst > 3) {
        std::fprintf(stderr, "picture_sampler: ours and pixman differ by %d levels\n", worst);
        std::exit(1);
    }
}

} // namespace

// Argument: the thread count of both sides (1, or bands on the 16-thread pool).
static void BM_BilinearSamplingVsPixman(benchmark::State& state)
{
    Fixture& f = TheFixture();
    static bool checked = false;
    if (!checked) {
        CheckAgreement(f);
        checked = true;
    }
    const bool banded = state.range(0) > 1;
    const GSTRect<std::int32_t> rect{0, 0, kWidth, kHeight};
    bench::RunPair(
        state, "pixman bilinear",
        [&] {
            if (banded)
                (void)bench::PrivatePool().RunOnRectBands(rect, 1, &Band<true>, &f); // the bands answer 0
            else
                f.OursRows(0, kHeight);
        },
        [&] {
            if (banded)
                (void)bench::PrivatePool().RunOnRectBands(rect, 1, &Band<false>, &f); // the bands answer 0
            else
                f.TheirRows(0, kHeight);
        });
    state.SetItemsProcessed(state.iterations() * std::int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_BilinearSamplingVsPixman)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(bench::kPrivatePoolThreads)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

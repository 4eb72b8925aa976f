// Bilinear sampling of a large picture against pixman's bilinear filter with the same transform
// (PIXMAN_FILTER_BILINEAR, PIXMAN_OP_SRC), on the same pixels, into a 3200 x 2400 destination, on one
// thread and in bands on 16 threads for both sides (pixman's bands run on the same pool). Two
// layouts: four 8-bit channels (a8r8g8b8) and three (r8g8b8); two transforms: a 4000 x 3000
// picture turned by 7 degrees and scaled by 1.1, and a 1883 x 1412 picture enlarged 1.7 times
// along the axes. Before timing, the two outputs are checked to agree within three levels away
// from the picture's border. Each comparison times the two sides in turn (bench/PairTiming.h):
// the time shown is ours, "peer_ms" that of pixman and "peer/ours" the ratio.
//
// Our side is the pixel sampler's bilinear function (transparent edges): by default its run
// function once per destination row, as the sampler's callers along a span do; with "span" 0 the
// per-pixel function once per destination pixel, for comparison.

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
#include <map>
#include <memory>

namespace {

constexpr std::int32_t kWidth = 3200;
constexpr std::int32_t kHeight = 2400;

enum Scene : std::int32_t { kTurned = 0, kEnlarged = 1 };

// Destination to source: the centre of the destination onto the centre of the source, turned and
// scaled.
struct Mapping
{
    std::int32_t sourceWidth, sourceHeight;
    double a, b, c, d, tx, ty;
    explicit Mapping(Scene scene)
    {
        const bool turned = scene == kTurned;
        sourceWidth = turned ? 4000 : 1883;
        sourceHeight = turned ? 3000 : 1412;
        const double angle = turned ? 7.0 * 3.14159265358979 / 180.0 : 0.0;
        const double scale = turned ? 1.0 / 1.1 : 1.0 / 1.7;
        a = std::cos(angle) * scale;
        b = std::sin(angle) * scale;
        c = -std::sin(angle) * scale;
        d = std::cos(angle) * scale;
        tx = sourceWidth / 2.0 - (a * kWidth / 2.0 + c * kHeight / 2.0);
        ty = sourceHeight / 2.0 - (b * kWidth / 2.0 + d * kHeight / 2.0);
    }
};

PIC MakePicture(std::int32_t channels, std::int32_t w, std::int32_t h)
{
    PIC p;
    if (p.Create(channels == 4 ? kPicTypeScreen32 : kPicTypeRGB, GSPixelPoint{w, h}, 0, 0) != 0 ||
        p.GetRowBytes() % 4 != 0) {
        std::fprintf(stderr, "picture_sampler: cannot make a %dx%d picture\n", w, h);
        std::exit(1);
    }
    return p;
}

struct Fixture
{
    std::int32_t channels;
    Mapping map;
    PIC source;
    PIC ours;
    PIC theirs;
    pixman_image_t* pixSource = nullptr;
    pixman_image_t* pixDestination = nullptr;
    bool span = true;

    Fixture(std::int32_t channelCount, Scene scene)
        : channels(channelCount), map(scene),
          source(MakePicture(channels, map.sourceWidth, map.sourceHeight)),
          ours(MakePicture(channels, kWidth, kHeight)), theirs(MakePicture(channels, kWidth, kHeight))
    {
        // Smooth waves, ten pixels long and more, so that the two sides' slightly different ways of
        // stepping positions along a row do not show; the fourth byte (pixman's alpha) opaque.
        for (std::int32_t y = 0; y < map.sourceHeight; ++y) {
            std::uint8_t* row = source.GetWritableRow(y);
            for (std::int32_t x = 0; x < map.sourceWidth; ++x) {
                std::uint8_t* px = row + channels * x;
                px[0] = static_cast<std::uint8_t>(128 + 120 * std::sin(x * 0.1 + y * 0.1));
                px[1] = static_cast<std::uint8_t>(128 + 100 * std::sin(x * 0.01 + y * 0.02));
                px[2] = static_cast<std::uint8_t>(128 + 120 * std::cos(x * 0.05 - y * 0.1));
                if (channels == 4)
                    px[3] = 255;
            }
        }
        const pixman_format_code_t format = channels == 4 ? PIXMAN_a8r8g8b8 : PIXMAN_r8g8b8;
        pixSource = pixman_image_create_bits(format, map.sourceWidth, map.sourceHeight,
                                             reinterpret_cast<std::uint32_t*>(source.GetWritableRow(0)),
                                             static_cast<int>(source.GetRowBytes()));
        pixDestination = pixman_image_create_bits(format, kWidth, kHeight,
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
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Rows first .. last - 1, ours.
    void OursRows(std::int32_t first, std::int32_t last)
    {
        PixelSampler sampler;
        SpanSampleFunc run = sampler.SetupSpan(source, nullptr, 0, GSColor());
        SampleFunc sample = sampler.Setup(source, nullptr, 0, GSColor());
        if (!run || !sample)
            std::exit(1);
        // Positions stepped in double, as the four-point mapping hands out its span starts, so that
        // the steps do not drift over a long row.
        for (std::int32_t y = first; y < last; ++y) {
            std::uint8_t* out = ours.GetWritableRow(y);
            double u = map.a * 0.5 + map.c * (y + 0.5) + map.tx;
            double v = map.b * 0.5 + map.d * (y + 0.5) + map.ty;
            if (span) {
                const SampleRun r{u, v, map.a, map.b};
                run(&sampler, &r, kWidth, out, nullptr);
                continue;
            }
            for (std::int32_t x = 0; x < kWidth; ++x) {
                const GSTPoint<float> p{static_cast<float>(u), static_cast<float>(v)};
                sample(&sampler, &p, out + channels * x, nullptr);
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

void CheckAgreement(Fixture& f)
{
    f.OursRows(0, kHeight);
    f.TheirRows(0, kHeight);
    int worst = 0;
    for (std::int32_t y = 100; y < kHeight - 100; ++y) {
        const std::uint8_t* a = f.ours.GetRow(y);
        const std::uint8_t* b = f.theirs.GetRow(y);
        for (std::int32_t i = 100 * f.channels; i < f.channels * (kWidth - 100); ++i) {
            worst = std::max(worst, std::abs(a[i] - b[i]));
        }
    }
    if (worst > 3) {
        std::fprintf(stderr, "picture_sampler: ours and pixman differ by %d levels\n", worst);
        std::exit(1);
    }
}

// One fixture per layout and scene, checked once on first use.
Fixture& TheFixture(std::int32_t channels, Scene scene)
{
    static std::map<std::int32_t, std::unique_ptr<Fixture>> fixtures;
    std::unique_ptr<Fixture>& f = fixtures[channels * 2 + scene];
    if (!f) {
        f = std::make_unique<Fixture>(channels, scene);
        CheckAgreement(*f);
    }
    return *f;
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

} // namespace

// Arguments: channels (4 or 3), scene (0 turned, 1 enlarged), the thread count of both sides (1,
// or bands on the 16-thread pool), and whether our side samples a row in one call.
static void BM_BilinearSamplingVsPixman(benchmark::State& state)
{
    Fixture& f = TheFixture(static_cast<std::int32_t>(state.range(0)), static_cast<Scene>(state.range(1)));
    f.span = state.range(3) != 0;
    const bool banded = state.range(2) > 1;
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
static void SamplerArguments(benchmark::internal::Benchmark* b)
{
    for (int channels : {4, 3})
        for (int scene : {kTurned, kEnlarged}) {
            b->Args({channels, scene, 1, 0});
            b->Args({channels, scene, 1, 1});
            b->Args({channels, scene, bench::kPrivatePoolThreads, 1});
        }
}
BENCHMARK(BM_BilinearSamplingVsPixman)
    ->ArgNames({"channels", "scene", "threads", "span"})
    ->Apply(SamplerArguments)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Integer row scaling against pixman on the same 32-bit pixels (four 8-bit samples, pixman's
// a8r8g8b8), serially and in 16 bands for both sides:
// - nearest scaling: our row scalers (GSRowScaler::ScaleRow with the vertical stepper, enlarged
//   rows written once and copied for their repeats) against pixman's SRC composite through a
//   scale transform with PIXMAN_FILTER_NEAREST;
// - area averaging: GSRowScaler::ReduceBlock per destination row against pixman's SRC composite
//   with PIXMAN_FILTER_SEPARABLE_CONVOLUTION, a BOX sampling kernel the size of the reduction and
//   IMPULSE reconstruction (so that each destination pixel is the plain mean of its box of source
//   pixels, as ours is; BOX reconstruction would blur every box by another pixel), one phase.
// Each comparison times the two sides in turn (bench/PairTiming.h): the time shown is ours,
// "peer_ms" pixman's, "peer/ours" the ratio (above 1 when we are faster). For area averaging on
// whole factors "diff" is the largest difference in levels between the two results (they sample
// the same boxes there).

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/scaling/GSRowScaler.h"

#include "bench/PairTiming.h"
#include "bench/PrivatePool.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kThreads = bench::kPrivatePoolThreads;

struct Case
{
    const char* name;
    std::int32_t sw, sh, dw, dh;
};

constexpr Case kNearest[] = {
    {"4000x3000 to 1500x1100 (error walk)", 4000, 3000, 1500, 1100},
    {"4000x3000 to 2000x1500 (factor 2)", 4000, 3000, 2000, 1500},
    {"1000x750 to 2600x1950 (error walk)", 1000, 750, 2600, 1950},
    {"1000x750 to 3000x2250 (exact 3)", 1000, 750, 3000, 2250},
};

constexpr Case kAverage[] = {
    {"4000x3000 to 2000x1500 (2 x 2)", 4000, 3000, 2000, 1500},
    {"4000x3000 to 1000x750 (4 x 4)", 4000, 3000, 1000, 750},
    {"4002x3000 to 1334x1000 (3 x 3)", 4002, 3000, 1334, 1000},
    {"4000x3000 to 1500x1100 (error walk)", 4000, 3000, 1500, 1100},
};

struct Image
{
    std::int32_t width, height;
    std::vector<std::uint32_t> pixels;
    Image(std::int32_t w, std::int32_t h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h) {}
    std::uint32_t* Row(std::int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
    std::int64_t Stride() const { return static_cast<std::int64_t>(width) * 4; }
};

// Opaque photograph-like pixels with a little noise.
Image MakeSource(std::int32_t w, std::int32_t h)
{
    Image image(w, h);
    std::uint32_t seed = 12345;
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint32_t* row = image.Row(y);
        for (std::int32_t x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const std::int32_t noise = static_cast<std::int32_t>(seed >> 28) - 8;
            const auto r =
                static_cast<std::uint32_t>(128 + 60 * std::sin(x / 37.0) * std::cos(y / 53.0) + noise);
            const auto g = static_cast<std::uint32_t>(40 + std::abs((x + 2 * y) % 300 - 150) + noise / 2);
            const auto b = static_cast<std::uint32_t>((x ^ y) & 0xFF);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}

// Destination rows first .. end of a band; the whole destination serially or in bands on the
// private pool.
template <class Band> void Bands(int threads, std::int32_t width, std::int32_t height, Band& band)
{
    if (threads == 1) {
        band(0, height);
        return;
    }
    GSTRect<std::int32_t> all{0, 0, width, height};
    auto callback = [](GSGenericThreadActionObject*, GSTRect<std::int32_t>* rect,
                       void* data) -> std::uint16_t {
        (*static_cast<Band*>(data))(rect->y, rect->y + rect->height);
        return 0;
    };
    (void)bench::PrivatePool().RunOnRectBands(all, std::int64_t{width} * 16, callback,
                                              &band); // bands answer 0
}

// ---- ours ----------------------------------------------------------------------------------------------

struct OurNearest
{
    Image* source;
    Image* target;
    void operator()(std::int32_t first, std::int32_t end) const
    {
        GSRowScaler h;
        h.SetupForPixels(source->width, target->width, 1);
        (void)h.Restart(0);
        GSRowStepper v;
        v.SetupForRepeats(source->height, target->height);
        std::int32_t sy = v.Restart(first);
        const std::size_t rowBytes = static_cast<std::size_t>(target->width) * 4;
        if (target->height < source->height) {
            for (std::int32_t y = first; y < end; ++y) {
                void* row = h.ScaleRow(4, source->Row(sy), target->Row(y), target->width, 0, nullptr);
                if (row != target->Row(y))
                    std::memcpy(target->Row(y), row, rowBytes);
                sy += v.NextRunLength();
            }
            return;
        }
        for (std::int32_t y = first; y < end; ++sy) {
            const std::int32_t repeats = std::min(v.NextRepeatCount(), end - y);
            if (repeats <= 0)
                continue;
            void* row = h.ScaleRow(4, source->Row(sy), target->Row(y), target->width, 0, nullptr);
            if (row != target->Row(y))
                std::memcpy(target->Row(y), row, rowBytes);
            for (std::int32_t t = 1; t < repeats; ++t)
                std::memcpy(target->Row(y + t), target->Row(y), rowBytes);
            y += repeats;
        }
    }
};

struct OurAverage
{
    Image* source;
    Image* target;
    void operator()(std::int32_t first, std::int32_t end) const
    {
        GSRowScaler h;
        h.SetupForPixels(source->width, target->width, 1);
        (void)h.Restart(0);
        GSRowStepper v;
        v.Setup(source->height, target->height);
        std::int32_t sy = v.Restart(first);
        std::vector<std::int32_t> scratch(static_cast<std::size_t>(target->width) * 4);
        for (std::int32_t y = first; y < end; ++y) {
            const std::int32_t rows = v.PeekRunLength(nullptr);
            h.ReduceBlock(4, source->Row(sy), target->width, rows, source->Stride(), scratch.data(),
                          target->Row(y));
            sy += v.NextRunLength();
        }
    }
};

// ---- pixman ----------------------------------------------------------------------------------------------

struct Pixman
{
    Image* source;
    Image* target;
    bool average;
    void operator()(std::int32_t first, std::int32_t end) const
    {
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, source->width, source->height,
                                                     source->pixels.data(), source->width * 4);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, target->width, target->height,
                                                     target->pixels.data(), target->width * 4);
        const double sx = static_cast<double>(source->width) / target->width;
        const double sy = static_cast<double>(source->height) / target->height;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
        pixman_image_set_transform(s, &t);
        if (average) {
            int n = 0;
            pixman_fixed_t* params = pixman_filter_create_separable_convolution(
                &n, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy), PIXMAN_KERNEL_IMPULSE,
                PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX, PIXMAN_KERNEL_BOX, 0, 0);
            pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
            std::free(params);
        } else {
            pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
        }
        pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, first, 0, 0, 0, first, target->width,
                                 end - first);
        pixman_image_unref(s);
        pixman_image_unref(d);
    }
};

struct Pair
{
    Image source;
    Image ours;
    Image theirs;
    explicit Pair(const Case& c) : source(MakeSource(c.sw, c.sh)), ours(c.dw, c.dh), theirs(c.dw, c.dh) {}
};

// The largest difference in levels between the two results.
std::int32_t LargestDifference(Image& a, Image& b)
{
    std::int32_t worst = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(static_cast<std::int32_t>((a.pixels[i] >> shift) & 0xFF) -
                                             static_cast<std::int32_t>((b.pixels[i] >> shift) & 0xFF)));
    return worst;
}

// One comparison: case range(0) of the cases, on range(1) threads for both sides.
template <class Ours, std::size_t N>
void Compare(benchmark::State& state, const Case (&cases)[N], bool average, const char* peer)
{
    const Case& c = cases[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    static std::unique_ptr<Pair> pairs[N];
    auto& p = pairs[state.range(0)];
    if (!p)
        p = std::make_unique<Pair>(c);
    Ours ours{&p->source, &p->ours};
    Pixman theirs{&p->source, &p->theirs, average};
    bench::RunPair(
        state, peer, [&] { Bands(threads, c.dw, c.dh, ours); }, [&] { Bands(threads, c.dw, c.dh, theirs); });
    state.SetLabel(std::string(c.name) + " / " + peer);
    if (average && c.sw % c.dw == 0 && c.sh % c.dh == 0)
        state.counters["diff"] = LargestDifference(p->ours, p->theirs);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(c.dw) * c.dh);
}

void Nearest(benchmark::State& state)
{
    Compare<OurNearest>(state, kNearest, false, "pixman NEAREST");
}

void Average(benchmark::State& state)
{
    Compare<OurAverage>(state, kAverage, true, "pixman SEPARABLE_CONVOLUTION BOX");
}

void Cases(benchmark::internal::Benchmark* b, std::int64_t count)
{
    b->ArgNames({"case", "threads"});
    for (std::int64_t c = 0; c < count; ++c)
        for (std::int64_t threads : {1, kThreads})
            b->Args({c, threads});
    b->Unit(benchmark::kMillisecond)->UseManualTime();
}

} // namespace

BENCHMARK(Nearest)->Apply([](benchmark::internal::Benchmark* b) { Cases(b, std::size(kNearest)); });
BENCHMARK(Average)->Apply([](benchmark::internal::Benchmark* b) { Cases(b, std::size(kAverage)); });

// Lanczos 3 reduction of a large picture against libvips vips_reduce with the same kernel, on the
// same in-memory pixels, RGB 8-bit: 6144 x 4096 to 3072 x 2048 (factor 2) and 6000 x 4000 to
// 1500 x 1000 (factor 4), each on one thread and on 16 threads for both sides. Before timing,
// the two outputs of each case are checked to agree within two levels. Each comparison times
// the two sides in turn (bench/PairTiming.h): the time shown is ours, "peer_ms" that of libvips
// and "peer/ours" the ratio.
//
// Our side is PIC::Resample into a destination created once, serially or in bands on a private
// pool of 15 workers plus the calling thread. libvips runs with its operation cache off, on as
// many threads of its own, and writes into memory allocated once, as ours does.

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"
#include "picture/geometry/PICResample.h"
#include "picture/geometry/ResampleKernels.h"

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

constexpr std::int32_t kThreads = bench::kPrivatePoolThreads;

// The reductions measured: source size and the whole factor both axes are reduced by.
struct Case
{
    std::int32_t width;
    std::int32_t height;
    std::int32_t factor;
    std::int32_t OutWidth() const { return width / factor; }
    std::int32_t OutHeight() const { return height / factor; }
};
constexpr Case kCases[] = {{6144, 4096, 2}, {6000, 4000, 4}};

// A picture; libvips reads the source in place, so that one must have no padding between rows.
PIC MakePicture(std::int32_t w, std::int32_t h, bool contiguous)
{
    PIC p;
    if (p.Create(kPicTypeRGB, GSPixelPoint{w, h}, 0, 0) != 0 ||
        (contiguous && p.GetRowBytes() != p.GetPackedRowBytes())) {
        std::fprintf(stderr, "picture_resample: cannot make a %dx%d picture\n", w, h);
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

void ReduceVips(const Case& c, const PIC& source, std::uint8_t* out)
{
    VipsRef in(vips_image_new_from_memory(source.GetBits(), PictureBytes(source), c.width, c.height, 3,
                                          VIPS_FORMAT_UCHAR));
    if (!in.image)
        VipsFail("wrap");
    VipsImage* reduced = nullptr;
    if (vips_reduce(in.image, &reduced, static_cast<double>(c.factor), static_cast<double>(c.factor),
                    "kernel", VIPS_KERNEL_LANCZOS3, nullptr))
        VipsFail("reduce");
    VipsRef r(reduced);
    if (reduced->Xsize != c.OutWidth() || reduced->Ysize != c.OutHeight()) {
        std::fprintf(stderr, "picture_resample: libvips made %dx%d\n", reduced->Xsize, reduced->Ysize);
        std::exit(1);
    }
    VipsRef target(vips_image_new_from_memory(out, static_cast<std::size_t>(c.OutWidth()) * c.OutHeight() * 3,
                                              c.OutWidth(), c.OutHeight(), 3, VIPS_FORMAT_UCHAR));
    if (!target.image || vips_image_write(reduced, target.image))
        VipsFail("write");
}

// ---- shared pictures -------------------------------------------------------------------------------

struct Pictures
{
    Case shape;
    PIC source;
    PIC reduced;
    std::vector<std::uint8_t> vipsReduced;

    explicit Pictures(const Case& c)
        : shape(c), source(MakePicture(c.width, c.height, true)),
          reduced(MakePicture(c.OutWidth(), c.OutHeight(), false)),
          vipsReduced(static_cast<std::size_t>(c.OutWidth()) * c.OutHeight() * 3)
    {
        // A smooth photograph-like field (waves, ramps and a radial pattern within 40..230) with
        // a little noise. Filters of different pass order and rounding agree on such content;
        // full-range noise would clip the overshoot of the intermediate rows differently.
        std::uint32_t seed = 12345;
        for (std::int32_t y = 0; y < c.height; ++y) {
            std::uint8_t* row = source.GetWritableRow(y);
            for (std::int32_t x = 0; x < c.width; ++x) {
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
    }

    void ReduceOurs(GSGenericThreadActionObject* pool)
    {
        if (source.Resample(nullptr, &reduced, nullptr, Lanczos3Kernel, 3.0, 0, pool) != 0) {
            std::fprintf(stderr, "picture_resample: resampling failed\n");
            std::exit(1);
        }
    }
};

// The pictures of a case, made and checked against libvips on first use.
Pictures& Shared(int index)
{
    static std::unique_ptr<Pictures> pictures[std::size(kCases)];
    if (!pictures[index]) {
        const Case& c = kCases[index];
        auto p = std::make_unique<Pictures>(c);
        StartVips();
        vips_concurrency_set(kThreads);
        ReduceVips(c, p->source, p->vipsReduced.data());
        p->ReduceOurs(&bench::PrivatePool());
        std::int32_t worst = 0;
        std::size_t over = 0;
        const std::size_t rowBytes = static_cast<std::size_t>(c.OutWidth()) * 3;
        for (std::int32_t y = 0; y < c.OutHeight(); ++y) {
            const std::uint8_t* ours = p->reduced.GetRow(y);
            const std::uint8_t* theirs = p->vipsReduced.data() + rowBytes * y;
            for (std::size_t i = 0; i < rowBytes; ++i) {
                const std::int32_t d = std::abs(static_cast<std::int32_t>(ours[i]) - theirs[i]);
                worst = std::max(worst, d);
                if (d > 2)
                    ++over;
            }
        }
        std::fprintf(stderr,
                     "picture_resample: Lanczos3 %dx%d to %dx%d against vips_reduce: largest difference %d "
                     "levels\n",
                     c.width, c.height, c.OutWidth(), c.OutHeight(), worst);
        if (over != 0) {
            std::fprintf(stderr, "picture_resample: %zu samples differ by more than two levels\n", over);
            std::exit(1);
        }
        pictures[index] = std::move(p);
    }
    return *pictures[index];
}

// Arguments: the case and the thread count of both sides.
void BM_ReduceLanczos3(benchmark::State& state)
{
    Pictures& p = Shared(static_cast<int>(state.range(0)));
    const int threads = static_cast<int>(state.range(1));
    GSGenericThreadActionObject* pool = threads > 1 ? &bench::PrivatePool() : nullptr;
    vips_concurrency_set(threads);
    bench::RunPair(
        state, "libvips", [&] { p.ReduceOurs(pool); },
        [&] { ReduceVips(p.shape, p.source, p.vipsReduced.data()); });
    state.SetItemsProcessed(state.iterations() * p.shape.width * p.shape.height);
}

} // namespace

BENCHMARK(BM_ReduceLanczos3)
    ->ArgNames({"case", "threads"})
    ->ArgsProduct({{0, 1}, {1, kThreads}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

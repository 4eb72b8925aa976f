// The worker pool: band work over a picture-sized buffer on private pools of 1 to 15 workers (the
// calling thread does band 0, so n workers give up to n + 1 bands), and the cost of handing out a
// job whose bands do nothing.

#include "foundation/thread/GSGenericThreadActionObject.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 8000;
constexpr std::int32_t kHeight = 6000;
constexpr std::int32_t kChannels = 4;

struct Picture
{
    std::vector<std::uint8_t> pixels =
        std::vector<std::uint8_t>(std::size_t(kWidth) * kHeight * kChannels, 17);
};

// A light per-pixel job, the kind the program runs in bands: premultiply RGB by alpha.
std::uint16_t PremultiplyBand(GSGenericThreadActionObject*, GSTRect<std::int32_t>* band, void* userData)
{
    auto* picture = static_cast<Picture*>(userData);
    for (std::int32_t y = band->y; y < band->y + band->height; ++y) {
        std::uint8_t* row = picture->pixels.data() + std::size_t(y) * kWidth * kChannels;
        for (std::int32_t x = 0; x < kWidth * kChannels; x += kChannels) {
            unsigned alpha = row[x + 3];
            row[x] = static_cast<std::uint8_t>(row[x] * alpha / 255);
            row[x + 1] = static_cast<std::uint8_t>(row[x + 1] * alpha / 255);
            row[x + 2] = static_cast<std::uint8_t>(row[x + 2] * alpha / 255);
        }
    }
    return 0;
}

std::uint16_t EmptyBand(GSGenericThreadActionObject*, GSTRect<std::int32_t>*, void*)
{
    return 0;
}

} // namespace

static void BM_BandWorkOnPicture(benchmark::State& state)
{
    static Picture picture;
    GSGenericThreadActionObject pool;
    pool.StartThreads(static_cast<std::int32_t>(state.range(0)));
    const GSTRect<std::int32_t> rect{0, 0, kWidth, kHeight};
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.RunOnRectBands(rect, 65536, &PremultiplyBand, &picture));
    pool.StopThreads();
    state.SetBytesProcessed(state.iterations() * std::int64_t(kWidth) * kHeight * kChannels);
    state.counters["bands"] = static_cast<double>(state.range(0) + 1);
}
BENCHMARK(BM_BandWorkOnPicture)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The fixed cost of a job: making and queueing the tasks, running empty bands and waiting.
static void BM_EmptyJobOverhead(benchmark::State& state)
{
    GSGenericThreadActionObject pool;
    pool.StartThreads(static_cast<std::int32_t>(state.range(0)));
    const GSTRect<std::int32_t> rect{0, 0, 1024, 1024};
    for (auto _ : state)
        benchmark::DoNotOptimize(pool.RunOnRectBands(rect, 1, &EmptyBand, nullptr));
    pool.StopThreads();
}
BENCHMARK(BM_EmptyJobOverhead)->Arg(0)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMicrosecond)->UseRealTime();

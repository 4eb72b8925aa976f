// Building a path of many small closed subpaths, as text outlines and stroke outlines are built:
// each subpath closed by CloseSubpath as soon as it is complete, beside the same path with the
// closing line appended directly. Closing must cost the same whatever number of subpaths come
// before it, so both take about the same time per subpath.

#include "geometry/paths/GSDrawingPath.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;

void Build(benchmark::State& state, bool close)
{
    const std::int64_t subpaths = state.range(0);
    Path path;
    for (auto _ : state) {
        path.Clear();
        for (std::int64_t k = 0; k < subpaths; ++k) {
            const float x = static_cast<float>(k % 128) * 4.0f;
            const float y = static_cast<float>(k / 128) * 4.0f;
            (void)path.MoveTo({x, y});
            (void)path.AppendLineTo({x + 3, y});
            (void)path.AppendLineTo({x + 3, y + 3});
            if (close)
                (void)path.CloseSubpath();
            else
                (void)path.AppendLineTo({x, y});
        }
        benchmark::DoNotOptimize(path.points.Data());
    }
    state.counters["points"] = static_cast<double>(path.Count());
}

void Register()
{
    for (bool close : {true, false})
        benchmark::RegisterBenchmark(close ? "ClosedSubpaths/CloseSubpath" : "ClosedSubpaths/line_to_start",
                                     [close](benchmark::State& s) { Build(s, close); })
            ->Arg(1000)
            ->Arg(16000)
            ->Unit(benchmark::kMicrosecond);
}

const bool registered = (Register(), true);

} // namespace

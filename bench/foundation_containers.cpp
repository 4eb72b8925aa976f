// Container templates: appending to shared-block arrays, arrays with inline room, and run-length
// arrays.

#include "bench/StatusCheck.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSRLEArray.h"

#include <benchmark/benchmark.h>

#include <cstdint>

// Appends with the default growth step: amortised constant time, in place between growths.
static void BM_DynaArrayAppend(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        GSDynaArray<std::int64_t> array;
        GSStatus status = 0;
        for (std::int64_t i = 0; i < n; ++i)
            status |= array.Append(i);
        CheckStatus(state, status, "append failed");
        benchmark::DoNotOptimize(array.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DynaArrayAppend)->Arg(16)->Arg(1024)->Arg(65536);

// A copy costs one reference; the first change copies the block.
static void BM_DynaArrayCopyOnWrite(benchmark::State& state)
{
    GSDynaArray<std::int64_t> source;
    GSStatus status = 0;
    for (std::int64_t i = 0; i < state.range(0); ++i)
        status |= source.Append(i);
    CheckStatus(state, status, "append failed");
    for (auto _ : state) {
        GSDynaArray<std::int64_t> copy(source);
        copy.ElementAt(0) = 1;
        benchmark::DoNotOptimize(copy.Elements());
    }
}
BENCHMARK(BM_DynaArrayCopyOnWrite)->Arg(1024);

// Up to N elements stay inside the object without any allocation.
static void BM_FixArrayInlineAppend(benchmark::State& state)
{
    for (auto _ : state) {
        GSFixArray<std::int64_t, 16> array;
        GSStatus status = 0;
        for (std::int64_t i = 0; i < 16; ++i)
            status |= array.Append(i);
        CheckStatus(state, status, "append failed");
        benchmark::DoNotOptimize(array.Data());
    }
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_FixArrayInlineAppend);

static void BM_FixArrayHeapAppend(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        GSFixArray<std::int64_t, 16> array;
        GSStatus status = 0;
        for (std::int64_t i = 0; i < n; ++i)
            status |= array.Append(i);
        CheckStatus(state, status, "append failed");
        benchmark::DoNotOptimize(array.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FixArrayHeapAppend)->Arg(1024);

// Alternating values appended at the end: one new run per insertion.
static void BM_RLEArrayAppendRuns(benchmark::State& state)
{
    const std::int64_t n = state.range(0);
    for (auto _ : state) {
        GSRLEArray<unsigned char> runs;
        GSStatus status = 0;
        for (std::int64_t i = 0; i < n; ++i)
            status |= runs.Insert(runs.TotalLength(), static_cast<unsigned char>(i & 1), 3);
        CheckStatus(state, status, "insertion failed");
        benchmark::DoNotOptimize(runs.RunCount());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RLEArrayAppendRuns)->Arg(64)->Arg(512);

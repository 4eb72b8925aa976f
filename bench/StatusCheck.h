#pragma once
// Benchmarks time only work that succeeded: a set-up or a run whose status is not 0 marks the
// benchmark as failed (a loop that has not started is then skipped).

#include "foundation/object/GSObject.h"

#include <benchmark/benchmark.h>

inline void CheckStatus(benchmark::State& state, GSStatus status, const char* what)
{
    if (status != 0)
        state.SkipWithError(what);
}

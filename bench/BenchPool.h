#pragma once
// The private worker pool of the pixel benchmarks' 16-thread runs: 15 workers, and the calling
// thread takes band 0. Made once for the benchmark program.

#include "foundation/thread/GSGenericThreadActionObject.h"

#include <cstdint>

constexpr std::int32_t kBenchThreads = 16;

inline GSGenericThreadActionObject& BenchPool()
{
    static GSGenericThreadActionObject* pool = [] {
        auto* p = new GSGenericThreadActionObject();
        p->Retain();
        p->StartThreads(kBenchThreads - 1);
        return p;
    }();
    return *pool;
}

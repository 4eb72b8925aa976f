#pragma once
// The pool of the benchmarks' threaded runs on our side: kPrivatePoolThreads - 1 workers of its
// own plus the calling thread, started on first use and kept for the life of the program, so
// that every benchmark of a program shares it instead of starting workers of its own.

#include "foundation/thread/GSGenericThreadActionObject.h"

#include <cstdint>

namespace bench {

inline constexpr int kPrivatePoolThreads = 16;

inline GSGenericThreadActionObject& PrivatePool()
{
    static GSGenericThreadActionObject* pool = [] {
        auto* p = new GSGenericThreadActionObject();
        p->Retain();
        p->StartThreads(kPrivatePoolThreads - 1);
        return p;
    }();
    return *pool;
}

// Runs band(first row, end row) over the rows of a width x height area: on this thread, or in bands
// of 16 rows handed out by the private pool.
template <class Band> void RunRows(std::int32_t width, std::int32_t height, bool banded, Band& band)
{
    if (!banded) {
        band(0, height);
        return;
    }
    auto callback = [](GSGenericThreadActionObject*, GSTRect<std::int32_t>* rect,
                       void* data) -> std::uint16_t {
        (*static_cast<Band*>(data))(rect->y, rect->y + rect->height);
        return 0;
    };
    (void)PrivatePool().RunOnRectBands({0, 0, width, height}, width * 16, callback, &band); // answers 0
}

} // namespace bench

#pragma once
// The pool of the benchmarks' threaded runs on our side: kPrivatePoolThreads - 1 workers of its
// own plus the calling thread, started on first use and kept for the life of the program, so
// that every benchmark of a program shares it instead of starting workers of its own.

#include "foundation/thread/GSGenericThreadActionObject.h"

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

} // namespace bench

#pragma once
// Replaces the program's global operator new and delete with ones that count the allocations:
// every one of the process, and those of the current thread while it counts. Include it in exactly
// one source file of a program (a test program or a benchmark that checks that a path allocates
// nothing).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

// The thread sanitizer brings its own operator new and delete, which a program cannot replace:
// there the counters stay at zero and QM_COUNTS_ALLOCATIONS is 0.
#if defined(__SANITIZE_THREAD__)
#define QM_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef QM_COUNTS_ALLOCATIONS
#define QM_COUNTS_ALLOCATIONS 1
#endif

namespace countingalloc {

// Allocations of the whole process.
inline std::atomic<std::int64_t> g_total{0};
// Allocations of this thread while t_counting is set.
inline thread_local bool t_counting = false;
inline thread_local std::int64_t t_counted = 0;

inline void Count()
{
    g_total.fetch_add(1, std::memory_order_relaxed);
    if (t_counting)
        ++t_counted;
}

} // namespace countingalloc

#if QM_COUNTS_ALLOCATIONS

// g++ takes the malloc and free inside these replacements for a mismatched pair; they are the pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size)
{
    countingalloc::Count();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    countingalloc::Count();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

#endif // QM_COUNTS_ALLOCATIONS

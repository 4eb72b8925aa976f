#pragma once
// Include in exactly one source file of a test program. The program's operator new and new[]
// (and their forms that answer null) then ask platform::LargeAllocationMayProceed first, so that
// platform::FailNthLargeAllocation reaches the allocations of the standard containers and of the
// libraries the program uses as well; then they hand over to the operator new that would have
// served otherwise (the sanitizer's or the C++ library's, found through the dynamic linker), so
// that every check on those allocations stays as it was.
//
// A thread-checking build links its sanitizer's operator new into the program itself: there
// nothing is replaced, and kHookedOperatorNew is false.

#include "platform/memory/LargeBlock.h"

#include <cstddef>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QM_NO_HOOKED_OPERATOR_NEW 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define QM_NO_HOOKED_OPERATOR_NEW 1
#endif

#ifdef QM_NO_HOOKED_OPERATOR_NEW
inline constexpr bool kHookedOperatorNew = false;
#else
#include <dlfcn.h>

inline constexpr bool kHookedOperatorNew = true;

namespace hooked_operator_new {

using Plain = void* (*)(std::size_t);
using Quiet = void* (*)(std::size_t, const std::nothrow_t&) noexcept;

// The next definition of a function after this program's own.
template <class F> F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace hooked_operator_new

void* operator new(std::size_t bytes)
{
    static const auto next = hooked_operator_new::Next<hooked_operator_new::Plain>("_Znwm");
    if (!platform::LargeAllocationMayProceed(bytes))
        throw std::bad_alloc();
    return next(bytes);
}

void* operator new[](std::size_t bytes)
{
    static const auto next = hooked_operator_new::Next<hooked_operator_new::Plain>("_Znam");
    if (!platform::LargeAllocationMayProceed(bytes))
        throw std::bad_alloc();
    return next(bytes);
}

void* operator new(std::size_t bytes, const std::nothrow_t& tag) noexcept
{
    static const auto next = hooked_operator_new::Next<hooked_operator_new::Quiet>("_ZnwmRKSt9nothrow_t");
    if (!platform::LargeAllocationMayProceed(bytes))
        return nullptr;
    return next(bytes, tag);
}

void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept
{
    static const auto next = hooked_operator_new::Next<hooked_operator_new::Quiet>("_ZnamRKSt9nothrow_t");
    if (!platform::LargeAllocationMayProceed(bytes))
        return nullptr;
    return next(bytes, tag);
}
#endif

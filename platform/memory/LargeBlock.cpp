// Large blocks through mmap: a mapping of the size rounded up to 2 MiB, placed on a 2 MiB boundary
// (a little more is mapped and the ends are given back) so that all of it can be held in huge
// pages, and madvise(MADV_HUGEPAGE) so that the system uses them where transparent huge pages are
// enabled for such requests. Without huge pages the block still works, page by page.

#include "platform/memory/LargeBlock.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The mapped length of a block of `bytes` bytes; 0 when that cannot be expressed.
std::size_t MappedLength(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHugePage)
        return 0;
    return (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

// The failure asked for: armed while counting, the allocations still to go before it, the size
// from which allocations count.
std::atomic<bool> gCounting{false};
std::atomic<std::int64_t> gToGo{0};
std::atomic<std::int64_t> gCounted{0};
std::atomic<bool> gFailed{false};
std::atomic<std::size_t> gFromBytes{0};

} // namespace

void FailNthLargeAllocation(std::int64_t nth, std::size_t fromBytes) noexcept
{
    gCounting.store(false, std::memory_order_relaxed);
    gCounted.store(0, std::memory_order_relaxed);
    gFailed.store(false, std::memory_order_relaxed);
    gFromBytes.store(fromBytes, std::memory_order_relaxed);
    gToGo.store(nth, std::memory_order_relaxed);
    gCounting.store(nth > 0, std::memory_order_seq_cst);
}

std::int64_t CountedLargeAllocations() noexcept
{
    return gCounted.load(std::memory_order_seq_cst);
}

bool LargeAllocationWasFailed() noexcept
{
    return gFailed.load(std::memory_order_seq_cst);
}

bool LargeAllocationMayProceed(std::size_t bytes) noexcept
{
    if (!gCounting.load(std::memory_order_relaxed))
        return true;
    if (bytes < gFromBytes.load(std::memory_order_relaxed))
        return true;
    gCounted.fetch_add(1, std::memory_order_relaxed);
    // Exactly one allocation takes the count from 1 to 0.
    if (gToGo.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return true;
    gFailed.store(true, std::memory_order_seq_cst);
    return false;
}

void* AllocateLargeBlock(std::size_t bytes) noexcept
{
    std::size_t length = MappedLength(bytes);
    if (length == 0 || !LargeAllocationMayProceed(bytes))
        return nullptr;
    std::size_t mapped = length + kHugePage;
    void* area = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(area);
    std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    std::size_t head = aligned - start;
    std::size_t tail = mapped - head - length;
    if (head > 0)
        ::munmap(area, head);
    if (tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), tail);
    // Advice only: without transparent huge pages the block is provided in small pages.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, std::size_t bytes) noexcept
{
    if (block)
        ::munmap(block, MappedLength(bytes));
}

} // namespace platform

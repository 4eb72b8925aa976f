#pragma once
// Large blocks of memory mapped from the system for element arrays of many megabytes (payloads
// read from archives and files). A fresh block's pages are provided by the system when they are
// first written; in 4 KiB pages that costs one page fault every 4 KiB, which makes filling a new
// 64 MiB block three times slower than copying into one already in use. These blocks are aligned
// to 2 MiB and marked for transparent huge pages, so that the system provides them 2 MiB at a
// time where it can.

#include <cstddef>
#include <cstdint>

namespace platform {

// The size from which AllocateLargeBlock serves blocks. Below it the C library's heap does
// better: it hands freed memory whose pages are already present to the next request. From this
// size on the C library maps every block afresh anyway (glibc's largest mapping threshold).
inline constexpr std::size_t kLargeBlockBytes = std::size_t{32} << 20;

// A zero-filled block of at least `bytes` bytes, aligned to 2 MiB; null when the system has no
// memory for it. Meant for sizes of kLargeBlockBytes and more (smaller ones work, wastefully).
void* AllocateLargeBlock(std::size_t bytes) noexcept;

// Gives back a block of AllocateLargeBlock; `bytes` is the size it was asked for. Nothing for null.
void FreeLargeBlock(void* block, std::size_t bytes) noexcept;

// ---- failed allocations on purpose (tests) ----------------------------------------------------------
//
// The code that makes large blocks (the blocks above, the arrays' element blocks, the pixels of
// pictures) asks LargeAllocationMayProceed first, so that a test can make the nth of them fail
// and see the failure handled: reported, nothing leaked, nothing half-made left in use.

// From now on the nth allocation of at least `fromBytes` bytes fails (1: the next one), once; the
// ones after it succeed again. 0 stops the counting. Process-wide; safe from any thread.
void FailNthLargeAllocation(std::int64_t nth, std::size_t fromBytes = kLargeBlockBytes) noexcept;
// The allocations counted since FailNthLargeAllocation, and whether the one to fail was reached.
std::int64_t CountedLargeAllocations() noexcept;
bool LargeAllocationWasFailed() noexcept;
// Asked by every maker of large blocks before it allocates `bytes` bytes: false when this is the
// allocation to fail. One relaxed load while no failure is asked for.
bool LargeAllocationMayProceed(std::size_t bytes) noexcept;

} // namespace platform

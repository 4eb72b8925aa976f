// Large blocks through mmap: a mapping of the size rounded up to 2 MiB, placed on a 2 MiB boundary
// (a little more is mapped and the ends are given back) so that all of it can be held in huge
// pages, and madvise(MADV_HUGEPAGE) so that the system uses them where transparent huge pages are
// enabled for such requests. Without huge pages the block still works, page by page.

#include "platform/memory/LargeBlock.h"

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

} // namespace

void* AllocateLargeBlock(std::size_t bytes) noexcept
{
    std::size_t length = MappedLength(bytes);
    if (length == 0)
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

#pragma once
// Large blocks of memory mapped from the system for element arrays of many megabytes (payloads
// read from archives and files). A fresh block's pages are provided by the system when they are
// first written; in 4 KiB pages that costs one page fault every 4 KiB, which makes filling a new
// 64 MiB block three times slower than copying into one already in use. These blocks are aligned
// to 2 MiB and marked for transparent huge pages, so that the system provides them 2 MiB at a
// time where it can.

#include <cstddef>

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

} // namespace platform

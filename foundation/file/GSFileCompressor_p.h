#pragma once
// What the compressed blocks, the worker's deflate layer and the ZIP reader share.

#include <zlib.h>

#include <cstdint>

namespace gs::zip {

// Bytes of the input and output buffer of each zlib stream.
constexpr std::int64_t kBufferSize = 4096;
// Largest piece of a caller's buffer handed to zlib at once (its counters are 32-bit).
constexpr std::int64_t kMaxPiece = std::int64_t{1} << 30;

// The next piece of `left` bytes for a zlib counter.
inline uInt PieceOf(std::int64_t left)
{
    return static_cast<uInt>(left < kMaxPiece ? left : kMaxPiece);
}

} // namespace gs::zip

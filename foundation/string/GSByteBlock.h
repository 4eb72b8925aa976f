#pragma once
// Editing operations on the used bytes of a string's shared byte block. They never allocate: the
// block's capacity must already allow an insertion. A request that would reach outside the used
// bytes, or a block without a byte array, changes nothing.

#include "foundation/containers/GSArrayData.h"
#include "foundation/containers/GSRange.h"

#include <cstdint>

namespace GSByteBlock {

// Moves the used bytes from the position up by n and copies n bytes into the gap. Nothing when
// the position lies outside 0..count, n is not positive or the capacity has no room for n more.
void InsertBytes(GSArrayData<char>& block, std::int64_t position, const char* bytes, std::int64_t n);

// Removes n bytes at the position, moving the bytes after them down. Nothing when n is not
// positive, the position is negative or position + n exceeds the used bytes.
void RemoveBytes(GSArrayData<char>& block, std::int64_t position, std::int64_t n);

// Replaces the bytes of a range by n bytes: the difference is inserted or removed at the range's
// end and the rest copied over the range. Nothing when the range lies outside the used bytes or
// the capacity has no room for the growth.
void ReplaceBytes(GSArrayData<char>& block, GSRange range, const char* bytes, std::int64_t n);

} // namespace GSByteBlock

// Editing operations on the used bytes of a string's byte block.

#include "foundation/string/GSByteBlock.h"

#include <cstring>

namespace GSByteBlock {

// Edits the used bytes of a block in place: the tail is shifted with memmove and the count is set
// last. ReplaceBytes is built on the other two: InsertBytes or RemoveBytes settles the length
// difference, then the remaining bytes are copied over the range.
void InsertBytes(GSArrayData<char>& block, std::int64_t position, const char* bytes, std::int64_t n)
{
    std::int64_t used = block.Count();
    if (!block.HasStorage() || position < 0 || position > used || n <= 0 || n > block.Capacity() - used)
        return;
    char* data = block.Elements();
    std::memmove(data + position + n, data + position, static_cast<std::size_t>(used - position));
    std::memmove(data + position, bytes, static_cast<std::size_t>(n));
    block.SetCount(used + n);
}

void RemoveBytes(GSArrayData<char>& block, std::int64_t position, std::int64_t n)
{
    std::int64_t used = block.Count();
    // Comparing with used - n rather than adding position and n keeps a huge n from overflowing.
    if (!block.HasStorage() || n <= 0 || position < 0 || position > used - n)
        return;
    char* data = block.Elements();
    std::memmove(data + position, data + position + n, static_cast<std::size_t>(used - position - n));
    block.SetCount(used - n);
}

void ReplaceBytes(GSArrayData<char>& block, GSRange range, const char* bytes, std::int64_t n)
{
    std::int64_t used = block.Count();
    if (!block.HasStorage() || n < 0 || range.location < 0 || range.length < 0 ||
        range.location > used - range.length)
        return;
    if (n > range.length) {
        std::int64_t grow = n - range.length;
        if (grow > block.Capacity() - used)
            return;
        // Range {2, 3} with n = 5: bytes[3] and bytes[4] go in at position 5, then bytes[0] to
        // bytes[2] overwrite positions 2 to 4.
        InsertBytes(block, range.End(), bytes + range.length, grow);
        if (range.length > 0)
            std::memmove(block.Elements() + range.location, bytes, static_cast<std::size_t>(range.length));
    } else {
        // With equal lengths RemoveBytes gets 0 and does nothing.
        RemoveBytes(block, range.location + n, range.length - n);
        if (n > 0)
            std::memmove(block.Elements() + range.location, bytes, static_cast<std::size_t>(n));
    }
}

} // namespace GSByteBlock

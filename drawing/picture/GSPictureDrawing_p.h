#pragma once
// What only the picture drawing's own files share.

#include "pixel/types/GSPictureTypes.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace picture_drawing {

// Makes a band buffer hold at least `bytes`; false when memory runs out (the caller then paints
// nothing).
inline bool ReserveBandBuffer(std::vector<std::uint8_t>& buffer, std::size_t bytes)
{
    try {
        if (buffer.size() < bytes)
            buffer.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Bytes of a sample (and of a mask value) of the depth: 4 float, 2 16-bit, else 1.
inline std::int32_t SampleBytesOfDepth(std::int32_t depth)
{
    return depth == kPicDepth16 ? 2 : depth == kPicDepthFloat ? 4 : 1;
}

} // namespace picture_drawing

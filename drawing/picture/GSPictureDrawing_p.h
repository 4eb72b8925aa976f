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

} // namespace picture_drawing

#pragma once
// Pixel sizes, positions and rectangles: two signed 32-bit integers each.

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

using GSPixelPoint = GSTPoint<std::int32_t>;
using GSPixelRect = GSTRect<std::int32_t>;

// True when width and height are both above 0.
inline bool IsValidPictureSize(const GSPixelPoint& size)
{
    return size.x > 0 && size.y > 0;
}

#pragma once
// Where a rectangle of a picture lands when it is stretched onto a device rectangle: the part of
// the source rectangle inside the picture, its device rectangle, the size of the whole picture
// scaled alike, and the visible part of it with its offset inside the scaled picture. The row
// scalers then map the whole picture onto the scaled size and restart at the offset, so that
// every visible part (bands, clipped repaints) samples the source pixels of one whole drawing.
//
// Rounding to device pixels is floor(v + 0.49) in double precision.

#include "pixel/types/GSPixelGeometry.h"

#include <cstdint>

struct ScaledRectMapping
{
    GSPixelPoint scaledSize; // the whole picture at the drawing's scale
    GSPixelPoint offset;     // the visible part's first pixel inside the scaled picture
    GSPixelRect visible;     // device pixels drawn (within the clip)
};

// Maps sourceRect (of a picture of pictureSize) onto destinationRect within clip. False, with
// nothing to draw, when the destination or the source rectangle is narrower or lower than one
// pixel, when nothing of the source rectangle lies in the picture, or when nothing is visible. The
// visible part never reaches past the scaled picture (so no row reads past the source).
[[nodiscard]] bool MapScaledRect(const GSPixelRect& clip, const GSPixelPoint& pictureSize,
                                 const GSPixelRect& sourceRect, const GSPixelRect& destinationRect,
                                 ScaledRectMapping& out);

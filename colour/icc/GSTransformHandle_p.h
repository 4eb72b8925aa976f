#pragma once
// Pieces the picture transforms share inside colour/icc/ (TransformPicture, ConvertPictureToBlack).

#include "picture/core/PIC.h"

#include <cstdint>

namespace gs::icc {

// The rectangle of a picture transfer: the source rectangle (null: the whole source) clipped to
// the source, and the destination point (null: (0, 0)) moved by what was cut at the left and top.
// False when the point then lies left of or above the destination.
[[nodiscard]] bool ClipPictureTransfer(const PIC& source, const GSPixelRect* rect, const GSPixelPoint* point,
                                       GSPixelRect& outRect, GSPixelPoint& outPoint);

// Makes the destination hold the rectangle at the point: re-created (white) with the type when it
// has no pixels, another type or is too small. False when it has no pixels afterwards.
[[nodiscard]] bool PrepareTransferDestination(PIC& destination, std::int32_t type, const GSPixelRect& rect,
                                              const GSPixelPoint& point);

} // namespace gs::icc

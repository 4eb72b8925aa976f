#pragma once
// A rectangle of a picture (colour and mask, GSPicture) drawn through a drawing.

#include "drawing/core/GSDrawing.h"
#include "picture/core/GSPicture.h"

#include <cstdint>

// The source rectangle of the picture's colour stretched onto the integer target rectangle of the
// drawing (GSDrawing::DrawPictureIntRect), through the picture's mask when withMask is set, at
// opacity / 255 (0..255).
void DrawRectToDrawing(const GSPicture& picture, GSDrawing& drawing, const GSPixelRect& source,
                       const GSPixelRect& target, bool withMask, std::int32_t opacity);

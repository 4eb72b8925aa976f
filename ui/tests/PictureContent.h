#pragma once
// A window content that is one picture at content coordinates: the part of it within a content
// rectangle, drawn as it is.

#include "drawing/core/GSDrawing.h"
#include "picture/core/PIC.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

inline void DrawPictureContent(GSDrawing* drawing, const PIC& picture, const GSWindowFloatRect& rect)
{
    const std::int32_t width = picture.GetWidth(), height = picture.GetHeight();
    const std::int32_t x0 = std::max(0, std::int32_t(std::floor(rect.x)));
    const std::int32_t y0 = std::max(0, std::int32_t(std::floor(rect.y)));
    const std::int32_t x1 = std::min(width, std::int32_t(std::ceil(rect.x + rect.width)));
    const std::int32_t y1 = std::min(height, std::int32_t(std::ceil(rect.y + rect.height)));
    if (x1 <= x0 || y1 <= y0)
        return;
    const GSIntRect area{x0, y0, x1 - x0, y1 - y0};
    drawing->DrawPictureIntRect(picture, &area, area, nullptr, 1.0f);
}

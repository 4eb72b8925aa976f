#pragma once
// Conversions between float rectangles (user and device coordinates) and integer pixel
// rectangles, the bounds of a run of points and the distance from a point to a segment.
// Rectangles are (x, y, width, height).

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

// Left and top rounded down, right and bottom rounded up; a value within 0.001 of an integer
// counts as that integer. Coordinates that are not finite give the empty rectangle (0, 0, 0, 0);
// values beyond the 32-bit range are held at it.
GSTRect<std::int32_t> EnclosingIntRect(const GSTRect<float>& rect);
// floor(v + 0.49) of each edge, with the same guard against values that are not finite.
GSTRect<std::int32_t> RoundRectToInt(const GSTRect<float>& rect);
// The intersection in place; 1 when it is not empty, else the width and height become 0 (the
// origin stays).
std::int16_t IntersectIntRect(GSTRect<std::int32_t>& rect, const GSTRect<std::int32_t>& other);
// The centre of a pixel: (x + 0.5, y + 0.5).
GSTPoint<float> PixelCentre(GSTPoint<std::int32_t> point);
// True when the rectangle has width or height 0 (or below).
inline bool IsEmptyIntRect(const GSTRect<std::int32_t>& rect)
{
    return rect.width <= 0 || rect.height <= 0;
}
// The smallest rectangle holding both; an empty one (see IsEmptyIntRect) adds nothing.
inline GSTRect<std::int32_t> UnionIntRect(const GSTRect<std::int32_t>& a, const GSTRect<std::int32_t>& b)
{
    if (IsEmptyIntRect(a))
        return b;
    if (IsEmptyIntRect(b))
        return a;
    const std::int32_t left = a.x < b.x ? a.x : b.x, top = a.y < b.y ? a.y : b.y;
    const std::int32_t right = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    const std::int32_t bottom = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return {left, top, right - left, bottom - top};
}
// The rectangle as floats, unchanged.
inline GSTRect<float> ToFloatRect(const GSTRect<std::int32_t>& rect)
{
    return {static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
            static_cast<float>(rect.height)};
}

// The counter-clockwise angle (radians, [0, 2 pi)) from the start point to the end point around
// the centre; pi when either point coincides with the centre.
float SweepAngle(GSTPoint<float> start, GSTPoint<float> centre, GSTPoint<float> end);
// The bounding rectangle (x, y, width, height) of count points; the zero rectangle for none.
GSTRect<float> GetPointsBounds(std::int64_t count, const GSTPoint<float>* points);
GSTRect<float> GetPointsBounds(std::int64_t count, const GSTPoint<std::int32_t>* points);
// The squared distance from p to the line segment a..b (the nearer end when the foot of the
// perpendicular lies outside it).
float SegmentDistanceSquaredToPoint(GSTPoint<float> a, GSTPoint<float> b, GSTPoint<float> p);

// Float and integer rectangle conversions, point bounds and the distance to a segment.

#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// An edge as a 32-bit integer, held at the range.
std::int32_t ClampEdge(double v)
{
    // The range is tested before the cast, since converting a double outside it is undefined. A
    // value that is not a number would pass both tests; RoundEdges sorts those out first.
    if (v < -2147483648.0)
        return INT32_MIN;
    if (v > 2147483647.0)
        return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

// Keeps small arithmetic errors from costing a whole pixel: 2.9995 gives 3, while 2.99 gives 2.
double RoundDown(double v)
{
    double r = std::round(v);
    return std::fabs(v - r) <= 0.001 ? r : std::floor(v);
}

// The counterpart for right and bottom edges: 3.0005 stays 3, while 3.01 gives 4.
double RoundUp(double v)
{
    double r = std::round(v);
    return std::fabs(v - r) <= 0.001 ? r : std::ceil(v);
}

GSTRect<std::int32_t> FromEdges(double left, double top, double right, double bottom)
{
    std::int32_t x0 = ClampEdge(left);
    std::int32_t y0 = ClampEdge(top);
    std::int32_t x1 = ClampEdge(right);
    std::int32_t y1 = ClampEdge(bottom);
    // Taken in 64 bits, as two edges held at opposite ends of the range lie 4294967295 apart. The
    // size is then limited to INT32_MAX, and edges in reverse order give 0.
    std::int64_t w = static_cast<std::int64_t>(x1) - x0;
    std::int64_t h = static_cast<std::int64_t>(y1) - y0;
    return {x0, y0, static_cast<std::int32_t>(std::clamp<std::int64_t>(w, 0, INT32_MAX)),
            static_cast<std::int32_t>(std::clamp<std::int64_t>(h, 0, INT32_MAX))};
}

bool IsFinite(const GSTRect<float>& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

} // namespace

namespace {

// The rectangle's edges as doubles, each mapped by the rounding, as an integer rectangle; the
// empty rectangle for coordinates that are not finite.
template <class Round>
GSTRect<std::int32_t> RoundEdges(const GSTRect<float>& rect, Round roundDown, Round roundUp)
{
    if (!IsFinite(rect))
        return {};
    // The sums are formed as doubles: in float, 16777216 + 1 would fall back to 16777216 and lose
    // the last pixel.
    double left = rect.x;
    double top = rect.y;
    double right = left + rect.width;
    double bottom = top + rect.height;
    return FromEdges(roundDown(left), roundDown(top), roundUp(right), roundUp(bottom));
}

} // namespace

GSTRect<std::int32_t> EnclosingIntRect(const GSTRect<float>& rect)
{
    // The edges are rounded, not the size: x = 0.2 with width 1.5 has edges 0.2 and 1.7, which
    // become 0 and 2.
    return RoundEdges(rect, &RoundDown, &RoundUp);
}

GSTRect<std::int32_t> RoundRectToInt(const GSTRect<float>& rect)
{
    // An exact half goes down: 2.5 gives 2, 2.6 gives 3. All edges use the same rule, so two
    // rectangles that share an edge value still meet without a gap.
    auto half = +[](double v) { return std::floor(v + 0.49); };
    return RoundEdges(rect, half, half);
}

std::int16_t IntersectIntRect(GSTRect<std::int32_t>& rect, const GSTRect<std::int32_t>& other)
{
    // The edges are 64-bit because x + width can exceed 32 bits.
    std::int64_t left = std::max<std::int64_t>(rect.x, other.x);
    std::int64_t top = std::max<std::int64_t>(rect.y, other.y);
    std::int64_t right = std::min<std::int64_t>(static_cast<std::int64_t>(rect.x) + rect.width,
                                                static_cast<std::int64_t>(other.x) + other.width);
    std::int64_t bottom = std::min<std::int64_t>(static_cast<std::int64_t>(rect.y) + rect.height,
                                                 static_cast<std::int64_t>(other.y) + other.height);
    // Rectangles that only touch share no pixel and count as not intersecting.
    if (left < right && top < bottom) {
        rect = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                static_cast<std::int32_t>(std::min<std::int64_t>(right - left, INT32_MAX)),
                static_cast<std::int32_t>(std::min<std::int64_t>(bottom - top, INT32_MAX))};
        return 1;
    }
    rect.width = 0;
    rect.height = 0;
    return 0;
}

GSTPoint<float> PixelCentre(GSTPoint<std::int32_t> point)
{
    return {static_cast<float>(point.x) + 0.5f, static_cast<float>(point.y) + 0.5f};
}

GSTRect<float> GetPointsBounds(std::int64_t count, const GSTPoint<float>* points)
{
    // The points are not read when there are none, so the pointer does not matter then.
    if (count <= 0)
        return {};
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (std::int64_t i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

GSTRect<float> GetPointsBounds(std::int64_t count, const GSTPoint<std::int32_t>* points)
{
    if (count <= 0)
        return {};
    std::int32_t x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (std::int64_t i = 1; i < count; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    // Each edge is converted before subtracting, because the integer difference of far apart
    // points could overflow.
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1) - static_cast<float>(x0),
            static_cast<float>(y1) - static_cast<float>(y0)};
}

float SegmentDistanceSquaredToPoint(GSTPoint<float> a, GSTPoint<float> b, GSTPoint<float> p)
{
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    double px = static_cast<double>(p.x) - a.x;
    double py = static_cast<double>(p.y) - a.y;
    double length2 = dx * dx + dy * dy;
    // t is the position of the perpendicular's foot along the segment. If a and b coincide it is
    // 0, and the result is the distance to a.
    double t = length2 > 0.0 ? (px * dx + py * dy) / length2 : 0.0;
    // Holds the foot on the segment: for a (0,0), b (10,0), p (13,4), t falls from 1.3 to 1,
    // leaving the offset (3,4) and the result 25.
    t = std::clamp(t, 0.0, 1.0);
    double ex = px - t * dx;
    double ey = py - t * dy;
    return static_cast<float>(ex * ex + ey * ey);
}

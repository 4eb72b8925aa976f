#pragma once
// A region of pixels as a list of rectangles in y-x bands: the rectangles of one band share their
// top and bottom, lie left to right without touching, and neighbouring bands with the same spans
// are merged. So two regions of the same pixels hold the same list, and equality is list equality.

#include "platform/window/core/WindowTypes.h"

#include <vector>

namespace platform {

class Region
{
public:
    Region() = default;
    explicit Region(const Rect& rect);

    bool IsEmpty() const { return m_rects.empty(); }
    const std::vector<Rect>& Rects() const { return m_rects; }
    Rect Bounds() const;
    bool Contains(Point p) const;
    bool Intersects(const Rect& rect) const;
    // The number of pixels covered.
    std::int64_t Area() const;

    void Clear() { m_rects.clear(); }
    void Unite(const Region& other);
    void Unite(const Rect& rect) { Unite(Region(rect)); }
    void Subtract(const Region& other);
    void Subtract(const Rect& rect) { Subtract(Region(rect)); }
    void Intersect(const Region& other);
    void Intersect(const Rect& rect) { Intersect(Region(rect)); }
    void Offset(std::int32_t dx, std::int32_t dy);

    Region Offsetted(std::int32_t dx, std::int32_t dy) const
    {
        Region copy = *this;
        copy.Offset(dx, dy);
        return copy;
    }

    friend bool operator==(const Region&, const Region&) = default;

private:
    enum class Operation { Unite, Subtract, Intersect };
    void Combine(const Region& other, Operation operation);

    std::vector<Rect> m_rects;
};

} // namespace platform

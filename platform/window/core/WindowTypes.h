#pragma once
// The value types of the window system: window handles, points and rectangles in pixels.

#include <algorithm>
#include <cstdint>

namespace platform {

// A window's handle: the slot of its record in the low 32 bits (plus one, so that 0 is no window)
// and the slot's generation in the high 32 bits. A handle of a destroyed window never names a
// later window of the same slot: the generation moves on.
using WindowHandle = std::uint64_t;
constexpr WindowHandle kNoWindow = 0;

struct Point
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle from left/top inclusive to right/bottom exclusive.
struct Rect
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    static Rect FromSize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        return Rect{x, y, x + width, y + height};
    }
    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect Offset(std::int32_t dx, std::int32_t dy) const
    {
        return Rect{left + dx, top + dy, right + dx, bottom + dy};
    }
    Rect Intersect(const Rect& o) const
    {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.IsEmpty() ? Rect{} : r;
    }
    Rect Union(const Rect& o) const
    {
        if (IsEmpty())
            return o;
        if (o.IsEmpty())
            return *this;
        return Rect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                    std::max(bottom, o.bottom)};
    }
    bool Intersects(const Rect& o) const { return !Intersect(o).IsEmpty(); }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Non-client insets: the distances from the window rectangle's edges to the client rectangle's.
struct Insets
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const Insets&, const Insets&) = default;
};

} // namespace platform

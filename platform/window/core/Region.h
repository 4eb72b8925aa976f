#pragma once
// A region of pixels as a list of rectangles in y-x bands: the rectangles of one band share their
// top and bottom, lie left to right without touching, and neighbouring bands with the same spans
// are merged. So two regions of the same pixels hold the same list, and equality is list equality.
//
// Painting builds and combines regions many times a frame; the list keeps a few rectangles in the
// region itself and reuses its buffer, so that steady painting allocates nothing.

#include "platform/window/core/WindowTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// A list of rectangles that holds up to kInline of them without allocating and keeps a grown
// buffer for later use.
class RectList
{
public:
    static constexpr std::uint32_t kInline = 8;

    RectList() = default;
    RectList(const RectList& other) { Assign(other.data(), other.size()); }
    RectList(RectList&& other) noexcept { Take(other); }
    RectList& operator=(const RectList& other)
    {
        if (this != &other)
            Assign(other.data(), other.size());
        return *this;
    }
    RectList& operator=(RectList&& other) noexcept
    {
        if (this != &other) {
            if (other.m_data == other.m_inline || m_capacity >= other.m_size) {
                // Keep this buffer: copying a few rectangles is cheaper than giving it away.
                Assign(other.data(), other.size());
                other.clear();
            } else {
                Release();
                Take(other);
            }
        }
        return *this;
    }
    ~RectList() { Release(); }

    // A copy as a standard vector (for callers that keep their own).
    operator std::vector<Rect>() const { return std::vector<Rect>(begin(), end()); }

    const Rect* data() const { return m_data; }
    Rect* data() { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const Rect* begin() const { return m_data; }
    const Rect* end() const { return m_data + m_size; }
    Rect* begin() { return m_data; }
    Rect* end() { return m_data + m_size; }
    const Rect& operator[](std::size_t i) const { return m_data[i]; }
    Rect& operator[](std::size_t i) { return m_data[i]; }
    const Rect& front() const { return m_data[0]; }
    const Rect& back() const { return m_data[m_size - 1]; }

    void clear() { m_size = 0; }
    void push_back(const Rect& rect)
    {
        if (m_size == m_capacity)
            Grow(std::size_t(m_capacity) * 2);
        m_data[m_size++] = rect;
    }
    void Assign(const Rect* rects, std::size_t count);

    friend bool operator==(const RectList& a, const RectList& b);

private:
    void Grow(std::size_t capacity);
    void Release();
    void Take(RectList& other) noexcept;

    Rect m_inline[kInline];
    Rect* m_data = m_inline;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = kInline;
};

class Region
{
public:
    Region() = default;
    explicit Region(const Rect& rect);

    bool IsEmpty() const { return m_rects.empty(); }
    const RectList& Rects() const { return m_rects; }
    Rect Bounds() const;
    bool Contains(Point p) const;
    bool Intersects(const Rect& rect) const;
    // The number of pixels covered.
    std::int64_t Area() const;

    void Clear() { m_rects.clear(); }
    void Unite(const Region& other);
    void Unite(const Rect& rect);
    void Subtract(const Region& other);
    void Subtract(const Rect& rect);
    void Intersect(const Region& other);
    void Intersect(const Rect& rect);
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
    void Combine(const Rect* other, std::size_t count, Operation operation);

    RectList m_rects;
};

} // namespace platform

#pragma once
// Stretches of a one-dimensional axis given by a start and a length: `GSRange` with 64-bit
// integers (character positions in strings and text storage, indexes in lists) and
// `GSFloatRange` with floats (positions on rulers and in cell layouts). The end is exclusive.

#include <cstdint>

struct GSRange
{
    std::int64_t location = 0;
    std::int64_t length = 0;

    // (-2147483648, 0) means no range: the result of a failed search or an empty intersection.
    static constexpr std::int64_t kNotFoundLocation = -2147483648LL;

    constexpr GSRange() = default;
    constexpr GSRange(std::int64_t loc, std::int64_t len) : location(loc), length(len) {}

    static constexpr GSRange NotFound() { return GSRange(kNotFoundLocation, 0); }
    constexpr bool IsNotFound() const { return location == kNotFoundLocation; }
    constexpr std::int64_t End() const { return location + length; }
    // The end held at the 64-bit limits instead of overflowing, for ranges that come from outside.
    constexpr std::int64_t ClampedEnd() const
    {
        std::int64_t end = 0;
        if (__builtin_add_overflow(location, length, &end))
            return length > 0 ? INT64_MAX : INT64_MIN;
        return end;
    }

    // The common part of two ranges; ranges that only touch give a range of length 0 at the
    // touching point; ranges apart give no range. Ends beyond the 64-bit range count as its limit.
    static constexpr GSRange Intersection(const GSRange& a, const GSRange& b)
    {
        std::int64_t aEnd = a.ClampedEnd();
        std::int64_t bEnd = b.ClampedEnd();
        if (bEnd < a.location || aEnd < b.location)
            return NotFound();
        std::int64_t start = a.location > b.location ? a.location : b.location;
        std::int64_t end = aEnd < bEnd ? aEnd : bEnd;
        return GSRange(start, end - start);
    }

    // The smallest range covering both; no range on either side gives the other.
    static constexpr GSRange Union(const GSRange& a, const GSRange& b)
    {
        if (a.IsNotFound())
            return b;
        if (b.IsNotFound())
            return a;
        std::int64_t start = a.location < b.location ? a.location : b.location;
        std::int64_t end = a.End() > b.End() ? a.End() : b.End();
        return GSRange(start, end - start);
    }

    // The range from a new location to the old end.
    static constexpr GSRange SetStartKeepingEnd(const GSRange& range, std::int64_t newLocation)
    {
        return GSRange(newLocation, range.End() - newLocation);
    }

    friend constexpr bool operator==(const GSRange&, const GSRange&) = default;
};

struct GSFloatRange
{
    float location = 0;
    float length = 0;

    // A location of the lowest finite float with length 0 means no range.
    static constexpr float kNotFoundLocation = -3.4028235e38f;

    constexpr GSFloatRange() = default;
    constexpr GSFloatRange(float loc, float len) : location(loc), length(len) {}

    static constexpr GSFloatRange NotFound() { return GSFloatRange(kNotFoundLocation, 0); }
    constexpr bool IsNotFound() const { return location == kNotFoundLocation; }
    constexpr float End() const { return location + length; }

    static constexpr GSFloatRange Intersection(const GSFloatRange& a, const GSFloatRange& b)
    {
        if (b.End() < a.location || a.End() < b.location)
            return NotFound();
        float start = a.location > b.location ? a.location : b.location;
        float end = a.End() < b.End() ? a.End() : b.End();
        return GSFloatRange(start, end - start);
    }
    // In place; answers the new length, or the no-range location when the result is no range.
    float IntersectWith(const GSFloatRange& other)
    {
        *this = Intersection(*this, other);
        return IsNotFound() ? kNotFoundLocation : length;
    }

    static constexpr GSFloatRange Union(const GSFloatRange& a, const GSFloatRange& b)
    {
        if (a.IsNotFound())
            return b;
        if (b.IsNotFound())
            return a;
        float start = a.location < b.location ? a.location : b.location;
        float end = a.End() > b.End() ? a.End() : b.End();
        return GSFloatRange(start, end - start);
    }
    void UnionWith(const GSFloatRange& other) { *this = Union(*this, other); }

    // A copy of a moved so that it does not overlap b: past b's end when a's centre is at least
    // as near to b's end as to its start, else before b's start.
    static constexpr GSFloatRange MoveOutOf(const GSFloatRange& a, const GSFloatRange& b)
    {
        if (a.location >= b.End() || a.End() <= b.location)
            return a;
        float centre = (a.location + a.End()) * 0.5f;
        if (centre - b.location >= b.End() - centre)
            return GSFloatRange(b.End(), a.length);
        return GSFloatRange(b.location - a.length, a.length);
    }

    friend constexpr bool operator==(const GSFloatRange&, const GSFloatRange&) = default;
};

#pragma once
// A stretch of a one-dimensional axis: a start and a length (character positions in strings and
// text storage, indexes in lists). (-2147483648, 0) means no range.

#include <cstdint>

struct GSRange
{
    std::int64_t location = 0;
    std::int64_t length = 0;

    static constexpr std::int64_t kNotFoundLocation = -2147483648LL;

    constexpr GSRange() = default;
    constexpr GSRange(std::int64_t loc, std::int64_t len) : location(loc), length(len) {}

    // The range that means "none" (a failed search, an empty intersection).
    static constexpr GSRange NotFound() { return GSRange(kNotFoundLocation, 0); }
    constexpr bool IsNotFound() const { return location == kNotFoundLocation; }
    // End of the range (exclusive).
    constexpr std::int64_t End() const { return location + length; }

    friend constexpr bool operator==(const GSRange&, const GSRange&) = default;
};

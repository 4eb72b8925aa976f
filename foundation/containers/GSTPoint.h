#pragma once
// Plain geometric values over a coordinate type: points, points in space, sizes and rectangles.
// GSTPoint<std::int32_t> and GSTRect<std::int32_t> are the pixel forms, the float forms hold user
// coordinates. A rectangle is its origin and its extent.

#include <cstdint>

template <class T> struct GSTPoint
{
    T x{};
    T y{};

    constexpr bool operator==(const GSTPoint&) const = default;
};

template <class T> struct GSTPoint3
{
    T x{};
    T y{};
    T z{};

    constexpr bool operator==(const GSTPoint3&) const = default;
};

template <class T> struct GSTSize
{
    T width{};
    T height{};

    constexpr bool operator==(const GSTSize&) const = default;
};

template <class T> struct GSTRect
{
    T x{};
    T y{};
    T width{};
    T height{};

    constexpr bool operator==(const GSTRect&) const = default;
};

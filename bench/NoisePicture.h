#pragma once
// An opaque 0xAARRGGBB picture of pseudo-random colours, the same in every run, that the window
// benchmarks scroll and paint.

#include <cstdint>
#include <vector>

inline std::vector<std::uint32_t> MakeNoisePixels(std::int32_t width, std::int32_t height)
{
    std::vector<std::uint32_t> p(std::size_t(width) * std::size_t(height));
    std::uint32_t seed = 12345;
    for (std::uint32_t& v : p) {
        seed = seed * 1664525u + 1013904223u;
        v = 0xFF000000u | (seed >> 8);
    }
    return p;
}

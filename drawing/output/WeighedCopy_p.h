#pragma once
// The weighed copy of one 8-bit sample, shared by the picture output's row copies and the fills
// that paint grey rows themselves, so that both give the very same bytes.

#include <cstdint>

namespace gs {

// x / 255 rounded down for every product of two bytes.
inline std::uint32_t Div255(std::uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// d + floor((s - d) w / 255 + 0.49) for bytes d, s and a weight 0..255, without a division: for
// whole x = (s - d) w that is d + floor((x + 124) / 255), taken as the quotient of |x| + 124 (x at
// least 0) or of |x| + 130 (the ceiling of (|x| - 124) / 255, x below 0), both under 65156, where
// Div255 is exact. A weight of 255 gives s and one of 0 gives d.
inline std::uint8_t CopyLerp8(std::int32_t d, std::int32_t s, std::int32_t w)
{
    const std::int32_t x = (s - d) * w;
    const auto q = static_cast<std::int32_t>(Div255(static_cast<std::uint32_t>(x >= 0 ? x + 124 : 130 - x)));
    return static_cast<std::uint8_t>(x >= 0 ? d + q : d - q);
}

} // namespace gs

#pragma once
// The byte and 16-bit forms of a colour component, shared by the colour value's files: the value
// times 256 (65536), limited to 0..255 (0..65535) and truncated towards zero; NaN gives 0.

#include <cstdint>

namespace gs::colour {

inline std::uint8_t ComponentByte(float v)
{
    float x = v * 256.0f;
    if (!(x > 0.0f))
        return 0;
    return x >= 255.0f ? 255 : static_cast<std::uint8_t>(x);
}

inline std::uint16_t ComponentWord(float v)
{
    float x = v * 65536.0f;
    if (!(x > 0.0f))
        return 0;
    return x >= 65535.0f ? 65535 : static_cast<std::uint16_t>(x);
}

} // namespace gs::colour

#pragma once
// The byte and 16-bit forms of a colour component, shared by the colour value's files. A byte is
// the value times 256, limited to 0..255 and truncated; NaN gives 0. A 16-bit value is the value
// times 65535 rounded half up, limited to 0..65535; NaN gives 0. That is the rule of the row
// converter's float to 16-bit samples, so a value becomes the same sample in a colour and in a
// row, and it gives back every 16-bit value w from w / 65535, which truncating the value times
// 65536 does not for the top values (65408 to 65534 come back one higher).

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
    float x = v * 65535.0f;
    x = x + 0.5f;
    if (!(x > 0.0f))
        return 0;
    return x >= 65535.0f ? 65535 : static_cast<std::uint16_t>(x);
}

} // namespace gs::colour

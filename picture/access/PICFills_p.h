#pragma once
// Helpers shared by the fill, query and run files of picture access.

#include "pixel/types/GSPictureTypes.h"

#include <cstdint>

namespace gs::access {

// The format record of picture types (pixel/types/GSPictureTypes.h), by the names these files use.
using ::FormatOfType;
using ::PixelFormat;
using ::SampleDepth;

// The depth of a type's samples (the first depth bit found; none 8-bit; screen types by their
// samples, 16-bit for -64 and 8-bit for the others).
inline SampleDepth DepthOf(std::int32_t type)
{
    return FormatOfType(type).depth;
}

// A level 0..255 (values outside are taken to the nearest end).
inline std::int32_t ClampLevel(std::int32_t level)
{
    return level < 0 ? 0 : (level > 255 ? 255 : level);
}

// A unit value as a byte: truncate(clamp(256 v, 0, 255)), NaN 0.
inline std::uint8_t UnitToByte(double v)
{
    double t = v * 256.0;
    return static_cast<std::uint8_t>(t > 0 ? (t < 255 ? t : 255) : 0);
}

// A unit value as a 16-bit sample, by the rule of the row converter's float to 16-bit samples and
// of a colour's 16-bit components: v x 65535 rounded half up, limited to 0..65535; NaN 0.
inline std::uint16_t UnitToWord(float v)
{
    float t = v * 65535.0f;
    t = t + 0.5f;
    return static_cast<std::uint16_t>(t > 0 ? (t < 65535 ? t : 65535) : 0);
}

// Bitmap pixel x of a row: set (black) or clear.
inline bool BitIsSet(const std::uint8_t* row, std::int64_t x)
{
    return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// The level of a bitmap pixel: 0 for a set bit, 255 for a clear one.
inline std::uint8_t BitLevel(const std::uint8_t* row, std::int64_t x)
{
    return BitIsSet(row, x) ? 0 : 255;
}

// Sets or clears bits x .. x + width - 1 of a bitmap row; bits outside stay.
void FillBits(std::uint8_t* row, std::int64_t x, std::int64_t width, bool set);

} // namespace gs::access

#pragma once
// Helpers shared by the fill, query and run files of picture access.

#include "picture/core/GSPictureTypes.h"

#include <cstdint>

namespace gs::access {

enum class SampleDepth { k8, k16, kFloat, kDouble };

// A picture type decoded once at the entry of an operation: the samples of a pixel, their depth and
// width, and the bytes a pixel takes in a row. The operations on pixels size their rows and address
// their pixels from it alone. The pixel's bytes are its stored bytes (StoredBytesPerPixelOfType);
// screen pixels hold one byte a sample, except the 64-bit layout, whose four samples are 16-bit
// (the packed words of -15 and -16 count as two byte samples).
struct PixelFormat
{
    std::int32_t type = 0;
    bool bitmap = false;
    // Samples a pixel (a bitmap 1).
    std::int32_t channels = 0;
    SampleDepth depth = SampleDepth::k8;
    // Bytes a sample: 1, 2, 4 or 8.
    std::int32_t sampleBytes = 1;
    // Bytes a pixel takes in a row (a bitmap 1: its pixels are addressed by bits).
    std::int32_t pixelBytes = 0;

    // The samples of `pixels` pixels.
    std::int64_t Samples(std::int64_t pixels) const { return pixels * channels; }
    // The byte offset of pixel x in a row (not for bitmaps).
    std::int64_t Offset(std::int64_t x) const { return x * pixelBytes; }
};

inline PixelFormat FormatOfType(std::int32_t type)
{
    PixelFormat f;
    f.type = type;
    f.bitmap = type == kPicTypeBitmap;
    f.channels = f.bitmap ? 1 : ChannelCountOfType(type);
    f.pixelBytes = StoredBytesPerPixelOfType(type);
    if (type < 0)
        f.sampleBytes = f.channels > 0 && f.pixelBytes / f.channels == 2 ? 2 : 1;
    else if (!f.bitmap)
        f.sampleBytes = BytesPerChannelOfType(type);
    f.depth = f.sampleBytes == 2 ? SampleDepth::k16
              : f.sampleBytes == 4 ? SampleDepth::kFloat
              : f.sampleBytes == 8 ? SampleDepth::kDouble
                                   : SampleDepth::k8;
    return f;
}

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

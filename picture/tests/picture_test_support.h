#pragma once
// What the picture tests share: making pictures, reading and writing single samples and bits, and
// comparing rectangles.

#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace picture_test {

// A white picture of the type in memory (the creation is expected to succeed).
inline PIC MakePicture(std::int32_t type, std::int32_t width, std::int32_t height)
{
    PIC pic;
    EXPECT_EQ(pic.Create(type, {width, height}, 0, 1), 0);
    return pic;
}

// A picture of the type with every sample at the level.
inline PIC MakeLevelPicture(std::int32_t type, std::int32_t width, std::int32_t height, std::uint8_t level)
{
    PIC pic;
    EXPECT_EQ(pic.Create(type, {width, height}, 0, 0), 0);
    EXPECT_EQ(pic.FillWithLevel(level), 0);
    return pic;
}

// Sample i of row y, read as a T.
template <class T> T Sample(const PIC& pic, std::int32_t y, std::int32_t i)
{
    T v;
    std::memcpy(&v, pic.GetRow(y) + i * sizeof(T), sizeof(T));
    return v;
}

template <class T> void SetSample(PIC& pic, std::int32_t y, std::int32_t i, T v)
{
    std::memcpy(pic.GetWritableRow(y) + i * sizeof(T), &v, sizeof(T));
}

// Bitmap pixel x of row y: true when set (black).
inline bool Bit(const PIC& pic, std::int32_t y, std::int32_t x)
{
    return (pic.GetRow(y)[x / 8] & (0x80 >> (x % 8))) != 0;
}

inline void ExpectRect(const GSPixelRect& r, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

} // namespace picture_test

#pragma once
// The row loops shared by the conversions between RGB and the two hue models (HIS, HSV): a
// conversion of one colour given as three unit values becomes the conversion of single packed
// colours and of 8-bit, 16-bit and float rows, with or without an alpha sample behind the three
// channels. Levels are read as v / 255 and v / 65535 (the shared unit tables) and written as the
// integer part of x x 256 (x x 65536), limited to 0..255 (0..65535), NaN giving 0. Grey is
// 0.3 R + 0.59 G + 0.11 B of the RGB result.
//
// Every row loop may run in place; the grey-to-three-channel loops work backwards so that they
// may run in place into a buffer of 3n (4n) values.

#include "foundation/services/GSMathTables.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace gs::colour {

// Converts three unit values into three others (the outputs may alias the inputs).
using TripletConversion = void (*)(float, float, float, float&, float&, float&);

// A hue in 0..1: a negative hue wraps round the circle; NaN and hues of 1 or more count as 0.
inline float HueInRange(float h)
{
    if (!(h < 1.0f))
        return 0.0f; // also NaN
    if (h < 0.0f) {
        h -= std::floor(h);
        if (!(h < 1.0f))
            h = 0.0f;
    }
    return h;
}

inline float UnitOfLevel(std::uint8_t v)
{
    return ByteToUnitTable[v];
}

inline float UnitOfLevel(std::uint16_t v)
{
    return WordToUnitTable[v];
}

// A unit value as a level of T (8 or 16 bits).
template <class T> T LevelOfUnit(float x)
{
    constexpr float kScale = sizeof(T) == 1 ? 256.0f : 65536.0f;
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    float v = x * kScale;
    if (!(v > 0.0f))
        return 0;
    return v >= kMax ? static_cast<T>(kMax) : static_cast<T>(v);
}

// The grey level of T of an RGB colour in unit values: the weights 0.3, 0.59, 0.11 scaled to the
// level range (76.8, 151.04, 28.16 for bytes; 19660.8, 38666.24, 7208.96 for 16-bit levels).
template <class T> T GreyLevelOfRGB(float r, float g, float b)
{
    float v;
    if constexpr (sizeof(T) == 1)
        v = r * 76.8f + g * 151.04f + b * 28.16f;
    else
        v = r * 19660.8f + g * 38666.24f + b * 7208.96f;
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= kMax ? static_cast<T>(kMax) : static_cast<T>(v);
}

// One packed colour: three bytes in (divided by 255), three levels 0..255 out.
inline void ConvertTripletBytes(TripletConversion convert, const std::uint8_t in[3], std::uint16_t out[3])
{
    float a, b, c;
    convert(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, a, b, c);
    out[0] = LevelOfUnit<std::uint8_t>(a);
    out[1] = LevelOfUnit<std::uint8_t>(b);
    out[2] = LevelOfUnit<std::uint8_t>(c);
}

// Rows of n three-channel pixels of T (float, or 8 and 16-bit levels).
template <class T>
void ConvertTripletRow(TripletConversion convert, const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * step;
        T a = alpha ? s[3] : T{};
        if constexpr (std::is_same_v<T, float>) {
            convert(s[0], s[1], s[2], d[0], d[1], d[2]);
        } else {
            float x, y, z;
            convert(UnitOfLevel(s[0]), UnitOfLevel(s[1]), UnitOfLevel(s[2]), x, y, z);
            d[0] = LevelOfUnit<T>(x);
            d[1] = LevelOfUnit<T>(y);
            d[2] = LevelOfUnit<T>(z);
        }
        if (alpha)
            d[3] = a;
    }
}

// Rows of n three-channel pixels of T to grey through RGB (toRGB converts one pixel to RGB).
template <class T>
void ConvertTripletToGreyRow(TripletConversion toRGB, const T* source, T* destination, std::int32_t n,
                             bool alpha)
{
    const int step = alpha ? 4 : 3;
    const int outStep = alpha ? 2 : 1;
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * outStep;
        T a = alpha ? s[3] : T{};
        float r, g, b;
        if constexpr (std::is_same_v<T, float>) {
            toRGB(s[0], s[1], s[2], r, g, b);
            d[0] = 0.3f * r + 0.59f * g + 0.11f * b;
        } else {
            toRGB(UnitOfLevel(s[0]), UnitOfLevel(s[1]), UnitOfLevel(s[2]), r, g, b);
            d[0] = GreyLevelOfRGB<T>(r, g, b);
        }
        if (alpha)
            d[1] = a;
    }
}

// Rows of n grey pixels of T to a three-channel model whose grey colours are (0, 0, g) with g at
// greyIndex and the other two channels 0; from the last pixel to the first.
template <class T>
void GreyToTripletRow(int greyIndex, const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int inStep = alpha ? 2 : 1;
    const int step = alpha ? 4 : 3;
    for (std::int64_t i = static_cast<std::int64_t>(n) - 1; i >= 0; --i) {
        T grey = source[i * inStep];
        T a = alpha ? source[i * inStep + 1] : T{};
        T* d = destination + i * step;
        d[0] = d[1] = d[2] = T{};
        d[greyIndex] = grey;
        if (alpha)
            d[3] = a;
    }
}

} // namespace gs::colour

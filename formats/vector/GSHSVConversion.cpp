// HSV to and from RGB and grey.

#include "formats/vector/GSHSVConversion.h"

#include "foundation/services/GSMathTables.h"

#include <algorithm>
#include <cmath>

namespace {

// A hue in 0..1: negative hues wrap round the circle; NaN and hues of 1 or more count as 0.
float HueInRange(float h)
{
    // The negated comparison is deliberate: a comparison with NaN is false, so NaN takes this
    // branch too and does not reach the integer conversion of the sector.
    if (!(h < 1.0f))
        return 0.0f; // also NaN
    if (h < 0.0f) {
        // Subtracting the floor moves the hue up by whole turns: -0.25 has floor -1 and becomes
        // 0.75.
        h -= std::floor(h);
        // A tiny negative hue such as -1e-9 rounds to exactly 1.0 after the addition, and negative
        // infinity gives NaN; both become 0 here so that the result stays below 1.
        if (!(h < 1.0f))
            h = 0.0f;
    }
    return h;
}

// A fraction as a level 0..255: x 256, clamped, truncated.
std::uint16_t LevelFromFraction(float x)
{
    float v = x * 256.0f;
    // Zero, negative values and NaN leave here, before the cast, because converting NaN or an
    // out-of-range float to an integer is undefined.
    if (!(v > 0.0f))
        return 0;
    // The upper limit is tested before the cast: 1.0 scales to 256 and is held at 255, while 0.5
    // gives 128.
    return v >= 255.0f ? 255 : static_cast<std::uint16_t>(v);
}

} // namespace

// Splits the hue circle into six sectors; i is the sector and f the position inside it. In a
// sector one channel holds v, one the low value p, and the third rises (t) or falls (q). For h
// 0.25, s 1, v 1: h6 is 1.5, i is 1, f and q are 0.5, giving (0.5, 1, 0).
void HSVToRGB(float h, float s, float v, float& r, float& g, float& b)
{
    // Without saturation the colour is grey and the hue is not looked at; a NaN saturation is
    // treated the same way.
    if (s == 0.0f || std::isnan(s)) {
        r = g = b = v;
        return;
    }
    float h6 = HueInRange(h) * 6.0f;
    int i = static_cast<int>(h6);
    if (i > 5)
        i = 5;
    float f = h6 - static_cast<float>(i);
    // The clamp matters for a saturation above 1, where 1 - s turns negative.
    float p = std::max(0.0f, (1.0f - s) * v);
    float q = (1.0f - f * s) * v;
    float t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

// Value is the largest channel, saturation the spread relative to it, and hue the sector of the
// largest channel plus an offset from the other two.
void RGBToHSV(float r, float g, float b, float& h, float& s, float& v)
{
    float mx = std::max(r, std::max(g, b));
    float mn = std::min(r, std::min(g, b));
    float delta = mx - mn;
    v = mx;
    // Both divisors must be nonzero: delta is 0 for greys, which have no hue, and mx divides the
    // saturation.
    if (delta != 0.0f && mx != 0.0f) {
        s = delta / mx;
        float hue;
        // Exact comparison works because mx is a copy of one of the channels. The order settles
        // ties: yellow (1, 1, 0) takes the red branch with hue 1, which becomes 1/6.
        if (r == mx)
            hue = (g - b) / delta;
        else if (g == mx)
            hue = (b - r) / delta + 2.0f;
        else
            hue = (r - g) / delta + 4.0f;
        // The red branch can go negative when blue exceeds green: (1, 0, 0.5) gives -0.5, which
        // wraps to 5.5 and ends as about 0.917.
        if (hue < 0.0f)
            hue += 6.0f;
        h = hue * (1.0f / 6.0f);
    } else {
        h = 0.0f;
        s = 0.0f;
    }
}

// Input divides by 255 but output multiplies by 256. A hue byte of 255 therefore becomes 1.0,
// which counts as hue 0, the same red as byte 0.
void HSVBytesToRGBBytes(const std::uint8_t in[3], std::uint16_t out[3])
{
    float r, g, b;
    HSVToRGB(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, r, g, b);
    out[0] = LevelFromFraction(r);
    out[1] = LevelFromFraction(g);
    out[2] = LevelFromFraction(b);
}

// Pure blue (0, 0, 255) has hue 4/6, which scales to 170.67 and truncates to 170; saturation and
// value both reach 255.
void RGBBytesToHSVBytes(const std::uint8_t in[3], std::uint16_t out[3])
{
    float h, s, v;
    RGBToHSV(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, h, s, v);
    out[0] = LevelFromFraction(h);
    out[1] = LevelFromFraction(s);
    out[2] = LevelFromFraction(v);
}

// The colour values are passed by value and read before the outputs are written, so source and
// destination may be the same buffer.
void HSVToRGBRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    for (std::int32_t i = 0; i < n; ++i, source += step, destination += step) {
        float a = alpha ? source[3] : 0.0f;
        HSVToRGB(source[0], source[1], source[2], destination[0], destination[1], destination[2]);
        if (alpha)
            destination[3] = a;
    }
}

void RGBToHSVRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    for (std::int32_t i = 0; i < n; ++i, source += step, destination += step) {
        float a = alpha ? source[3] : 0.0f;
        RGBToHSV(source[0], source[1], source[2], destination[0], destination[1], destination[2]);
        if (alpha)
            destination[3] = a;
    }
}

// Grey is a weighted sum of the RGB result, with weights adding up to 1. The output pixel is
// shorter than the input pixel, so a forward pass in place does not overwrite pixels still to be
// read.
void HSVToGreyRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    int outStep = alpha ? 2 : 1;
    for (std::int32_t i = 0; i < n; ++i, source += step, destination += outStep) {
        float r, g, b;
        float a = alpha ? source[3] : 0.0f;
        HSVToRGB(source[0], source[1], source[2], r, g, b);
        destination[0] = 0.3f * r + 0.59f * g + 0.11f * b;
        if (alpha)
            destination[1] = a;
    }
}

void GreyToHSVRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int inStep = alpha ? 2 : 1;
    int step = alpha ? 4 : 3;
    // The output pixel is wider than the input. Going forwards in place, pixel 0 without alpha
    // would fill values 0 to 2 and destroy the grey of pixel 1. A count of 0 or less does nothing.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        float grey = source[i * inStep];
        // Alpha is saved first: in place, the zero written to d[1] of pixel 0 lands on its source
        // alpha.
        float a = alpha ? source[i * inStep + 1] : 0.0f;
        float* d = destination + i * step;
        d[0] = 0.0f;
        // Zero saturation makes HSVToRGB return the value in all three channels, so the hue of 0
        // has no effect.
        d[1] = 0.0f;
        d[2] = grey;
        if (alpha)
            d[3] = a;
    }
}

namespace {

// Overloading on the level type lets the row templates below pick the matching table at compile
// time.
float UnitOf(std::uint8_t v)
{
    return ByteToUnitTable[v];
}

// The index can be as high as 65535, so the table needs 65536 entries.
float UnitOf(std::uint16_t v)
{
    return WordToUnitTable[v];
}

// x x 256 (x x 65536), clamped to the level range (NaN gives 0), truncated.
template <class T> T LevelOf(float x)
{
    // The level's size selects the scale: 0.5 becomes 128 for bytes and 32768 for 16-bit levels.
    constexpr float kScale = sizeof(T) == 1 ? 256.0f : 65536.0f;
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    float v = x * kScale;
    if (!(v > 0.0f))
        return 0;
    return v >= kMax ? static_cast<T>(kMax) : static_cast<T>(v);
}

template <class T> void RGBToHSVRowOf(const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    // A 64-bit index keeps i * step from overflowing: a billion pixels of four values exceed the
    // 32-bit range.
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * step;
        float h, sat, v;
        // The results go to locals, so the source pixel is fully read before d is written, which
        // allows conversion in place.
        RGBToHSV(UnitOf(s[0]), UnitOf(s[1]), UnitOf(s[2]), h, sat, v);
        T a = alpha ? s[3] : T{};
        d[0] = LevelOf<T>(h);
        d[1] = LevelOf<T>(sat);
        d[2] = LevelOf<T>(v);
        if (alpha)
            d[3] = a;
    }
}

template <class T> void HSVToRGBRowOf(const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * step;
        float r, g, b;
        HSVToRGB(UnitOf(s[0]), UnitOf(s[1]), UnitOf(s[2]), r, g, b);
        // Alpha is copied as a level, without a trip through float that could change it.
        T a = alpha ? s[3] : T{};
        d[0] = LevelOf<T>(r);
        d[1] = LevelOf<T>(g);
        d[2] = LevelOf<T>(b);
        if (alpha)
            d[3] = a;
    }
}

template <class T> void HSVToGreyRowOf(const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    const int outStep = alpha ? 2 : 1;
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * outStep;
        float r, g, b;
        HSVToRGB(UnitOf(s[0]), UnitOf(s[1]), UnitOf(s[2]), r, g, b);
        T a = alpha ? s[3] : T{};
        float v;
        // The weights 0.3, 0.59 and 0.11 are already multiplied by 256 (or 65536), so the sum is
        // in level units and needs no further scaling.
        if constexpr (sizeof(T) == 1)
            v = r * 76.8f + g * 151.04f + b * 28.16f;
        else
            v = r * 19660.8f + g * 38666.24f + b * 7208.96f;
        constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
        // White adds up to about 256 (65536), one above the top level, hence the clamp before the
        // cast.
        d[0] = !(v > 0.0f) ? T{0} : (v >= kMax ? static_cast<T>(kMax) : static_cast<T>(v));
        if (alpha)
            d[1] = a;
    }
}

} // namespace

void RGBToHSVRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    RGBToHSVRowOf(source, destination, n, alpha);
}

void RGBToHSVRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    RGBToHSVRowOf(source, destination, n, alpha);
}

void HSVToRGBRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    HSVToRGBRowOf(source, destination, n, alpha);
}

void HSVToRGBRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    HSVToRGBRowOf(source, destination, n, alpha);
}

void HSVToGreyRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    HSVToGreyRowOf(source, destination, n, alpha);
}

void HSVToGreyRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    HSVToGreyRowOf(source, destination, n, alpha);
}

// Grey levels move straight into the value channel without float conversion, so they keep their
// exact 16-bit value.
void GreyToHSVRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    const int inStep = alpha ? 2 : 1;
    const int step = alpha ? 4 : 3;
    // Runs from the last pixel for the same reason as the float version; n is widened before the
    // subtraction, and n of 0 starts at -1 and skips the loop.
    for (std::int64_t i = static_cast<std::int64_t>(n) - 1; i >= 0; --i) {
        std::uint16_t grey = source[i * inStep];
        std::uint16_t a = alpha ? source[i * inStep + 1] : 0;
        std::uint16_t* d = destination + i * step;
        d[0] = 0;
        d[1] = 0;
        d[2] = grey;
        if (alpha)
            d[3] = a;
    }
}

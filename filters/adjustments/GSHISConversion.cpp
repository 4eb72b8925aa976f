// HIS to and from RGB and grey.

#include "filters/adjustments/GSHISConversion.h"

#include "foundation/services/GSMathTables.h"

#include <algorithm>
#include <cmath>

namespace {

// A hue in 0..1: negative hues wrap round the circle; NaN and hues of 1 or more count as red.
float HueInRange(float h)
{
    if (!(h < 1.0f))
        return 0.0f; // also NaN
    if (h < 0.0f) {
        // Subtracting the floor wraps the hue: -0.25 becomes 0.75. A tiny negative hue can round
        // up to exactly 1 here, which the next test turns back into 0.
        h -= std::floor(h);
        if (!(h < 1.0f))
            h = 0.0f;
    }
    return h;
}

// Scales by 256 and truncates, with 255 as the cap, so that a level divided by 255 comes back as
// itself: 128 / 255 x 256 is about 128.5 and gives 128, while 1.0 gives 256 and is capped. NaN
// fails the comparison and gives 0.
std::uint16_t LevelFromFraction(float x)
{
    float v = x * 256.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<std::uint16_t>(v);
}

} // namespace

void HISToRGB(float h, float l, float c, float& r, float& g, float& b)
{
    // The chroma is limited to what the lightness leaves room for, which keeps both extremes
    // within 0..1 for a lightness in that range. Example: l = 0.75 and c = 1 leave a chroma of
    // 0.5, so mx is 1 and mn is 0.5.
    float mx = l + std::min(c, 1.0f - 2.0f * std::fabs(l - 0.5f)) / 2.0f;
    float mn = 2.0f * l - mx;
    // Written as a negation so that a lightness or chroma that is NaN ends as black too.
    if (!(mx > 0.0f)) {
        r = g = b = 0.0f;
        return;
    }
    // The circle has six sectors; s is the sector and f the position within it. In each one
    // channel stays at mx, one at mn, and the third rises or falls between them. Example: h =
    // 0.25, l = 0.5, c = 1 gives h6 = 1.5, sector 1, falling 0.5, hence RGB (0.5, 1, 0).
    float h6 = HueInRange(h) * 6.0f;
    int s = static_cast<int>(h6);
    float f = h6 - static_cast<float>(s);
    // Sector 6 is the start of the circle again; left to the default case it would come out
    // magenta instead of red.
    if (s >= 6) {
        s = 0;
        f = 0.0f;
    }
    float k = (mx - mn) * f;
    float rising = mn + k;
    float falling = mx - k;
    switch (s) {
    case 0:
        r = mx, g = rising, b = mn;
        break;
    case 1:
        r = falling, g = mx, b = mn;
        break;
    case 2:
        r = mn, g = mx, b = rising;
        break;
    case 3:
        r = mn, g = falling, b = mx;
        break;
    case 4:
        r = rising, g = mn, b = mx;
        break;
    default:
        r = mx, g = mn, b = falling;
        break;
    }
}

// The inputs are passed by value, so the results may be written over the pixel they came from.
// Greys, and colours whose lightness is not above 0, get hue 0 and chroma 0, which also avoids a
// division by zero.
void RGBToHIS(float r, float g, float b, float& h, float& l, float& c)
{
    float mn = std::min(r, std::min(g, b));
    float mx = std::max(r, std::max(g, b));
    l = (mn + mx) / 2.0f;
    h = 0.0f;
    c = 0.0f;
    if (l > 0.0f) {
        c = mx - mn;
        if (c > 0.0f) {
            float rr = (mx - r) / c, gg = (mx - g) / c, bb = (mx - b) / c;
            float hue;
            // The largest channel picks a third of the circle and the smallest picks the half of
            // it. Example: (0.5, 1, 0) has green largest and blue smallest, so hue is 1 + 0.5 and
            // h becomes 0.25. Pure red takes the last branch with 5 + 1 and yields h = 1, not 0;
            // HISToRGB reads both as red.
            if (r != mx && g != mx)
                hue = r != mn ? 5.0f - rr : 3.0f + gg;
            else if (r != mx)
                hue = b != mn ? 3.0f - bb : 1.0f + rr;
            else
                hue = g != mn ? 1.0f - gg : 5.0f + bb;
            h = hue * 0.16666667f;
        }
    }
}

void HIS8ToRGB8Components(const std::uint8_t in[3], std::uint16_t out[3])
{
    float r, g, b;
    HISToRGB(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, r, g, b);
    out[0] = LevelFromFraction(r);
    out[1] = LevelFromFraction(g);
    out[2] = LevelFromFraction(b);
}

// Truncation makes the round trip inexact: RGB (255, 128, 0) gives HIS (21, 128, 255), which
// HIS8ToRGB8Components turns into (255, 127, 1).
void RGB8ToHIS8Components(const std::uint8_t in[3], std::uint16_t out[3])
{
    float h, l, c;
    RGBToHIS(in[0] / 255.0f, in[1] / 255.0f, in[2] / 255.0f, h, l, c);
    out[0] = LevelFromFraction(h);
    out[1] = LevelFromFraction(l);
    out[2] = LevelFromFraction(c);
}

void ConvertRGBFloatToHISFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    for (std::int32_t i = 0; i < n; ++i, source += step, destination += step) {
        float a = alpha ? source[3] : 0.0f;
        RGBToHIS(source[0], source[1], source[2], destination[0], destination[1], destination[2]);
        if (alpha)
            destination[3] = a;
    }
}

void ConvertHISFloatToRGBFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    for (std::int32_t i = 0; i < n; ++i, source += step, destination += step) {
        float a = alpha ? source[3] : 0.0f;
        HISToRGB(source[0], source[1], source[2], destination[0], destination[1], destination[2]);
        if (alpha)
            destination[3] = a;
    }
}

void ConvertHISFloatToGreyFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    int outStep = alpha ? 2 : 1;
    // The output pixel is smaller than the input pixel, so walking forwards never overwrites
    // unread pixels when both rows share a buffer.
    for (std::int32_t i = 0; i < n; ++i, source += step, destination += outStep) {
        float r, g, b;
        float a = alpha ? source[3] : 0.0f;
        HISToRGB(source[0], source[1], source[2], r, g, b);
        destination[0] = 0.3f * r + 0.59f * g + 0.11f * b;
        if (alpha)
            destination[1] = a;
    }
}

void ConvertGreyFloatToHISFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    int inStep = alpha ? 2 : 1;
    int step = alpha ? 4 : 3;
    // Each pixel grows, so an in-place run has to start at the end. Grey and alpha are both read
    // before the writes: for pixel 0 with alpha, d[1] is the very place the alpha came from.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        float grey = source[i * inStep];
        float a = alpha ? source[i * inStep + 1] : 0.0f;
        float* d = destination + i * step;
        d[0] = 0.0f;
        d[1] = grey;
        d[2] = 0.0f;
        if (alpha)
            d[3] = a;
    }
}

namespace {

// The overloads let the row templates below choose the lookup table by their element type.
float UnitOf(std::uint8_t v)
{
    return ByteToUnitTable[v];
}

float UnitOf(std::uint16_t v)
{
    return WordToUnitTable[v];
}

// x x 256 (x x 65536), clamped to the level range (NaN gives 0), truncated.
template <class T> T LevelOf(float x)
{
    constexpr float kScale = sizeof(T) == 1 ? 256.0f : 65536.0f;
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    float v = x * kScale;
    if (!(v > 0.0f))
        return 0;
    // The cap is applied before the cast because converting a float outside the range of T is
    // undefined; 1.0 scales to 256 or 65536, one more than T can hold.
    return v >= kMax ? static_cast<T>(kMax) : static_cast<T>(v);
}

// The grey level of an RGB result in 0..1: the weights 0.3, 0.59, 0.11 scaled to the level range.
template <class T> T GreyLevelOf(float r, float g, float b)
{
    float v;
    // White adds up to 256 (65536) and is capped at the highest level; pure green in 8 bits gives
    // 151.04, truncated to 151.
    if constexpr (sizeof(T) == 1)
        v = r * 76.8f + g * 151.04f + b * 28.16f;
    else
        v = r * 19660.8f + g * 38666.24f + b * 7208.96f;
    constexpr float kMax = sizeof(T) == 1 ? 255.0f : 65535.0f;
    if (!(v > 0.0f))
        return 0;
    return v >= kMax ? static_cast<T>(kMax) : static_cast<T>(v);
}

template <class T> void RGBToHISRow(const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    // The 64-bit index keeps i * step from overflowing: with four values a pixel, 32 bits would be
    // exceeded from 536,870,912 pixels on.
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * step;
        float h, l, c;
        RGBToHIS(UnitOf(s[0]), UnitOf(s[1]), UnitOf(s[2]), h, l, c);
        T a = alpha ? s[3] : T{};
        d[0] = LevelOf<T>(h);
        d[1] = LevelOf<T>(l);
        d[2] = LevelOf<T>(c);
        if (alpha)
            d[3] = a;
    }
}

// The three channels of a pixel are read before its first write, so source and destination may be
// the same row.
template <class T> void HISToRGBRow(const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * step;
        float r, g, b;
        HISToRGB(UnitOf(s[0]), UnitOf(s[1]), UnitOf(s[2]), r, g, b);
        T a = alpha ? s[3] : T{};
        d[0] = LevelOf<T>(r);
        d[1] = LevelOf<T>(g);
        d[2] = LevelOf<T>(b);
        if (alpha)
            d[3] = a;
    }
}

template <class T> void HISToGreyRow(const T* source, T* destination, std::int32_t n, bool alpha)
{
    const int step = alpha ? 4 : 3;
    const int outStep = alpha ? 2 : 1;
    // Forward order suits an in-place run, as the grey pixels written never reach the HIS pixels
    // still to be read.
    for (std::int64_t i = 0; i < n; ++i) {
        const T* s = source + i * step;
        T* d = destination + i * outStep;
        float r, g, b;
        HISToRGB(UnitOf(s[0]), UnitOf(s[1]), UnitOf(s[2]), r, g, b);
        T a = alpha ? s[3] : T{};
        d[0] = GreyLevelOf<T>(r, g, b);
        if (alpha)
            d[1] = a;
    }
}

} // namespace

// The element type selects the table, the scale and the cap, so the 8-bit and 16-bit entry points
// share one loop.
void ConvertRGB8ToHIS8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    RGBToHISRow(source, destination, n, alpha);
}

void ConvertRGB16ToHIS16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    RGBToHISRow(source, destination, n, alpha);
}

void ConvertHIS8ToRGB8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    HISToRGBRow(source, destination, n, alpha);
}

void ConvertHIS16ToRGB16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    HISToRGBRow(source, destination, n, alpha);
}

void ConvertHIS8ToGrey8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    HISToGreyRow(source, destination, n, alpha);
}

void ConvertHIS16ToGrey16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    HISToGreyRow(source, destination, n, alpha);
}

void ConvertGrey16ToHIS16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    const int inStep = alpha ? 2 : 1;
    const int step = alpha ? 4 : 3;
    // Backwards for the same reason as the float version: the wider HIS pixels would otherwise
    // overwrite grey values not yet read. The grey level is the lightness itself, so it is copied
    // without rescaling.
    for (std::int64_t i = static_cast<std::int64_t>(n) - 1; i >= 0; --i) {
        std::uint16_t grey = source[i * inStep];
        std::uint16_t a = alpha ? source[i * inStep + 1] : 0;
        std::uint16_t* d = destination + i * step;
        d[0] = 0;
        d[1] = grey;
        d[2] = 0;
        if (alpha)
            d[3] = a;
    }
}

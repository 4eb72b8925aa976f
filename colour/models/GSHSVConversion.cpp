// HSV to and from RGB and grey.

#include "colour/models/GSHSVConversion.h"

#include "colour/models/GSColorModelRows.h"

#include <algorithm>
#include <cmath>

using gs::colour::HueInRange;

// Splits the hue circle into six sectors; in each, one channel is v, one is p and the third moves
// between them along q or t. For h 0.25, s 0.5, v 0.8: sector 1, f 0.5, p 0.4, q 0.6, giving (0.6,
// 0.8, 0.4).
void HSVToRGB(float h, float s, float v, float& r, float& g, float& b)
{
    // Without saturation the hue has no effect, so v goes out unchanged; a NaN saturation counts
    // as none.
    if (s == 0.0f || std::isnan(s)) {
        r = g = b = v;
        return;
    }
    float h6 = HueInRange(h) * 6.0f;
    int i = static_cast<int>(h6);
    // An index of 6 would become sector 5 with f 1, where q equals p for s in 0..1, which is still
    // red.
    if (i > 5)
        i = 5;
    float f = h6 - static_cast<float>(i);
    // A saturation above 1 would make this product negative for a positive v.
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

void RGBToHSV(float r, float g, float b, float& h, float& s, float& v)
{
    float mx = std::max(r, std::max(g, b));
    float mn = std::min(r, std::min(g, b));
    float delta = mx - mn;
    v = mx;
    // Greys have no hue, and both divisors below must be non-zero.
    if (delta != 0.0f && mx != 0.0f) {
        s = delta / mx;
        float hue;
        // On a tie the earlier test wins with the same hue: yellow gives 1 from the red formula
        // and -1 + 2 = 1 from the green one.
        if (r == mx)
            hue = (g - b) / delta;
        else if (g == mx)
            hue = (b - r) / delta + 2.0f;
        else
            hue = (r - g) / delta + 4.0f;
        // Colours between magenta and red come out negative: (1, 0, 0.5) gives -0.5, moved to 5.5,
        // so h is about 0.917.
        if (hue < 0.0f)
            hue += 6.0f;
        h = hue * (1.0f / 6.0f);
    } else {
        h = 0.0f;
        s = 0.0f;
    }
}

void HSVBytesToRGBBytes(const std::uint8_t in[3], std::uint16_t out[3])
{
    gs::colour::ConvertTripletBytes(HSVToRGB, in, out);
}

void RGBBytesToHSVBytes(const std::uint8_t in[3], std::uint16_t out[3])
{
    // Pure blue (0, 0, 255) has hue 4 / 6, and 170.67 is cut to 170, giving (170, 255, 255).
    gs::colour::ConvertTripletBytes(RGBToHSV, in, out);
}

void HSVToRGBRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(HSVToRGB, source, destination, n, alpha);
}

void RGBToHSVRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(RGBToHSV, source, destination, n, alpha);
}

void HSVToGreyRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletToGreyRow(HSVToRGB, source, destination, n, alpha);
}

void GreyToHSVRowFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::GreyToTripletRow(2, source, destination, n, alpha);
}

void RGBToHSVRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(RGBToHSV, source, destination, n, alpha);
}

void RGBToHSVRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(RGBToHSV, source, destination, n, alpha);
}

void HSVToRGBRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(HSVToRGB, source, destination, n, alpha);
}

void HSVToRGBRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(HSVToRGB, source, destination, n, alpha);
}

void HSVToGreyRow8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    // Grey pixels take less room than the source pixels, so the forward loop does not overwrite
    // unread input when run in place.
    gs::colour::ConvertTripletToGreyRow(HSVToRGB, source, destination, n, alpha);
}

void HSVToGreyRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletToGreyRow(HSVToRGB, source, destination, n, alpha);
}

void GreyToHSVRow16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    // Index 2 is v; the zero saturation sends HSVToRGB down its grey path, which returns v as it
    // is.
    gs::colour::GreyToTripletRow(2, source, destination, n, alpha);
}

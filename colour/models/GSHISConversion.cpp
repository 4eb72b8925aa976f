// HIS to and from RGB and grey.

#include "colour/models/GSHISConversion.h"

#include "colour/models/GSColorModelRows.h"

#include <algorithm>
#include <cmath>

using gs::colour::HueInRange;

// Rebuilds the largest and smallest channel from lightness and chroma, then lets the hue pick the
// channel for each. For h 0.25, l 0.5, c 1 the extremes are 1 and 0 and 0.25 x 6 = 1.5 lies
// halfway through sector 1, giving (0.5, 1, 0).
void HISToRGB(float h, float l, float c, float& r, float& g, float& b)
{
    // Chroma is cut to what this lightness can hold within 0..1: l 0.75 allows 0.5, so c 1 gives
    // extremes of 1 and 0.5.
    float mx = l + std::min(c, 1.0f - 2.0f * std::fabs(l - 0.5f)) / 2.0f;
    float mn = 2.0f * l - mx;
    // Written as a negated test so that a NaN lightness or chroma also ends as black.
    if (!(mx > 0.0f)) {
        r = g = b = 0.0f;
        return;
    }
    float h6 = HueInRange(h) * 6.0f;
    int s = static_cast<int>(h6);
    float f = h6 - static_cast<float>(s);
    // Sector 6 would be the full circle; in the default case with f 0 it would come out magenta
    // instead of red.
    if (s >= 6) {
        s = 0;
        f = 0.0f;
    }
    float k = (mx - mn) * f;
    float rising = mn + k;
    float falling = mx - k;
    // The middle channel rises in even sectors and falls in odd ones, so neighbouring sectors meet
    // without a jump.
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
            // Hues are measured from yellow (1), cyan (3) or magenta (5) by the middle channel's
            // distance below the largest. Pure red takes the last branch: 5 + 1 = 6, a hue of 1,
            // which HISToRGB reads as 0.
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
    gs::colour::ConvertTripletBytes(HISToRGB, in, out);
}

void RGB8ToHIS8Components(const std::uint8_t in[3], std::uint16_t out[3])
{
    // Truncation costs accuracy: (255, 0, 0) becomes (255, 128, 255), and converting that back
    // gives (255, 1, 1).
    gs::colour::ConvertTripletBytes(RGBToHIS, in, out);
}

void ConvertRGBFloatToHISFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(RGBToHIS, source, destination, n, alpha);
}

void ConvertHISFloatToRGBFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(HISToRGB, source, destination, n, alpha);
}

void ConvertHISFloatToGreyFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletToGreyRow(HISToRGB, source, destination, n, alpha);
}

void ConvertGreyFloatToHISFloat(const float* source, float* destination, std::int32_t n, bool alpha)
{
    gs::colour::GreyToTripletRow(1, source, destination, n, alpha);
}

void ConvertRGB8ToHIS8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(RGBToHIS, source, destination, n, alpha);
}

void ConvertRGB16ToHIS16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(RGBToHIS, source, destination, n, alpha);
}

void ConvertHIS8ToRGB8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(HISToRGB, source, destination, n, alpha);
}

void ConvertHIS16ToRGB16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletRow(HISToRGB, source, destination, n, alpha);
}

void ConvertHIS8ToGrey8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletToGreyRow(HISToRGB, source, destination, n, alpha);
}

void ConvertHIS16ToGrey16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    gs::colour::ConvertTripletToGreyRow(HISToRGB, source, destination, n, alpha);
}

void ConvertGrey16ToHIS16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t n, bool alpha)
{
    // Index 1 is the lightness; with chroma 0 both extremes in HISToRGB equal it, so the grey
    // survives.
    gs::colour::GreyToTripletRow(1, source, destination, n, alpha);
}

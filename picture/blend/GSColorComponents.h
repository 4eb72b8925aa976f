#pragma once
// Luminance, saturation and chroma of one pixel's colour, and the operations that set them: the
// pieces of the colour-space based blend modes (hue, saturation, colour, luminosity, lighter and
// darker colour), also used by image adjustments. They work on one triple alone, in single
// precision for float pixels and in integers for 16-bit (and, scaled, 8-bit) pixels.
//
// A float triple is three consecutive floats: R, G, B (pixels stored B, G, R are put into R, G, B
// order by the caller); a CMY triple is read inverted (R = 1 - C, ...); a Lab triple is L, a, b
// with a = b = 0.5 the neutral axis. Luminance weights 0.3, 0.59 and 0.11 (77, 151 and 28 in 256ths
// for the integer forms). Float values are not clamped unless a rule says so.

#include <algorithm>
#include <cstdint>
#include <type_traits>

// ==== float core ==================================================================================

inline float Lum(const float* c)
{
    return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

// The largest component minus the smallest, of float or integer triples.
template <class V> inline V SatOf(const V* c)
{
    V hi = c[0] > c[1] ? c[0] : c[1];
    V lo = c[0] < c[1] ? c[0] : c[1];
    hi = c[2] > hi ? c[2] : hi;
    lo = c[2] < lo ? c[2] : lo;
    return hi - lo;
}

inline float Sat(const float* c)
{
    return SatOf(c);
}

// Pulls a colour whose components left 0..1 back toward its luminance l along the line through the
// grey of that luminance: when the smallest component is below 0 (or not a number) the colour is
// scaled toward l until it is 0, and when the largest (taken before that step) is above 1, until it
// is 1. A luminance of 0 or below gives black and one of 1 or above white, so that no step ever
// divides by a difference that rounding may have made zero or negative. Written as choices between
// computed values (each divisor made safe where its result is not chosen), so that loops over many
// pixels vectorise.
inline void ClipColor(float* c)
{
    const float l = Lum(c);
    const float n = std::min(c[0], std::min(c[1], c[2]));
    const float x = std::max(c[0], std::max(c[1], c[2]));
    const bool low = !(n >= 0.0f);
    const bool high = x > 1.0f;
    const float kn = l / (l > 0.0f ? l - n : 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float v = l + (c[i] - l) * kn;
        c[i] = low ? (l > 0.0f ? v : 0.0f) : c[i];
    }
    const float kx = (1.0f - l) / (l < 1.0f ? x - l : 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float v = l + (c[i] - l) * kx;
        c[i] = high ? (l < 1.0f ? v : 1.0f) : c[i];
    }
}

// Moves the colour to luminance l (every component shifted by l - Lum) and clips it (ClipColor).
inline void SetLum(float* c, float l)
{
    const float shift = l - Lum(c);
    c[0] += shift;
    c[1] += shift;
    c[2] += shift;
    ClipColor(c);
}

// Gives the colour the saturation v: the largest component becomes v, the middle one keeps its
// place between the extremes ((middle - smallest) v / (largest - smallest), truncated for
// integers), the smallest becomes 0; a grey (or a colour that does not compare) becomes (0, 0, 0).
template <class V> inline void SetSatOf(V* c, V v)
{
    int hi = 0, lo = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[hi])
            hi = i;
        if (c[i] < c[lo])
            lo = i;
    }
    if (hi == lo) {
        c[0] = c[1] = c[2] = V(0);
        return;
    }
    const int mid = 3 - hi - lo;
    c[mid] = static_cast<V>(static_cast<std::int64_t>(c[mid] - c[lo]) * v / (c[hi] - c[lo]));
    c[hi] = v;
    c[lo] = V(0);
}

// The float SetSat as choices for each component (vectorises over many pixels): the largest
// becomes v (each of two equal largest ones), the smallest 0, the middle one (middle - smallest) v /
// (largest - smallest); a grey (0, 0, 0).
inline void SetSat(float* c, float v)
{
    const float n = std::min(c[0], std::min(c[1], c[2]));
    const float x = std::max(c[0], std::max(c[1], c[2]));
    const bool spread = x > n;
    const float k = v / (spread ? x - n : 1.0f);
    for (int i = 0; i < 3; ++i) {
        const float middle = (c[i] - n) * k;
        c[i] = !spread ? 0.0f : c[i] == x ? v : c[i] == n ? 0.0f : middle;
    }
}

// ==== float helpers on one triple ================================================================

inline float LumRGB(const float* c)
{
    return Lum(c);
}

inline float SatRGB(const float* c)
{
    return Sat(c);
}

// Adds l - LumRGB to every component (no clipping).
inline void ShiftLumRGB(float* c, float l)
{
    const float shift = l - Lum(c);
    c[0] += shift;
    c[1] += shift;
    c[2] += shift;
}

// SetSat to v, then shifted back to the former luminance; answers the new first component.
float SetSatKeepLumRGB(float* c, float v);

inline float LightnessLab(const float* c)
{
    return c[0];
}

float ChromaLab(const float* c);

inline void SetLightnessLab(float* c, float l)
{
    c[0] = l;
}

// a and b scaled about the neutral axis to chroma c (a = b = 0.5 for c = 0; a neutral triple
// stays), each limited to 0..1.
void SetChromaLab(float* c, float chroma);
// a and b scaled about the neutral axis by newChroma / oldChroma (neutral when either is 0), each
// limited to 0..1.
void ScaleChromaLab(float* c, float newChroma, float oldChroma);

// The RGB operations on CMY triples read inverted and stored inverted back.
float LumCMY(const float* c);
float SatCMY(const float* c);
void ShiftLumCMY(float* c, float l);
float SetSatKeepLumCMY(float* c, float v);

// Compositions of the CMYK colour-space modes, on the mixed backdrop m (changed in place) and a
// source triple s, without clipping: m becomes SetSat(s, Sat(m)) (hue) or SetSat(m, Sat(s))
// (saturation), shifted to the former Lum(m).
void HueBlendUnclipped(float* m, const float* s);
void SaturationBlendUnclipped(float* m, const float* s);

// n CMYK pixels (step floats apart) to packed triples (1 - C, 1 - M, 1 - Y).
void CMYToRGBRow(std::int32_t n, const float* cmyk, std::int32_t step, float* out);
// n packed triples to four-float pixels (1 - R, 1 - G, 1 - B, black of the same pixel of cmyk).
void RGBToCMYKRow(std::int32_t n, const float* rgb, const float* cmyk, std::int32_t step, float* out);

// ==== integer forms ==============================================================================
//
// Scale 65535 for 16-bit samples. The same functions serve 8-bit samples with the scale 255: the
// clipping bound is a parameter (the largest sample value).

inline std::int32_t Lum16(std::int32_t r, std::int32_t g, std::int32_t b)
{
    // An arithmetic shift also for negative sums.
    return (77 * r + 151 * g + 28 * b) >> 8;
}

inline std::int32_t Lum16(const std::int32_t* c)
{
    return Lum16(c[0], c[1], c[2]);
}

inline std::int32_t Sat16(const std::int32_t* c)
{
    return SatOf(c);
}

// The luminance shift with clipping on three signed integers (largest sample value `top`: 65535,
// or 255 for bytes). The arithmetic of the float ClipColor in integer luminances: a component
// below 0 pulls the colour toward l' until it is 0, one above top until it is top, in single
// precision and truncated; a luminance at or beyond a bound gives that bound's grey.
inline void SetLumInt(std::int32_t* c, std::int32_t l, std::int32_t top)
{
    const std::int32_t shift = l - Lum16(c);
    c[0] += shift;
    c[1] += shift;
    c[2] += shift;
    const std::int32_t lp = Lum16(c);
    std::int32_t n = c[0] < c[1] ? c[0] : c[1];
    std::int32_t x = c[0] > c[1] ? c[0] : c[1];
    n = c[2] < n ? c[2] : n;
    x = c[2] > x ? c[2] : x;
    if (n < 0) {
        if (lp > 0) {
            const float k = static_cast<float>(lp) / static_cast<float>(lp - n);
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<std::int32_t>(static_cast<float>(c[i] - lp) * k + static_cast<float>(lp));
        } else {
            c[0] = c[1] = c[2] = 0;
        }
    }
    if (x > top) {
        if (lp < top) {
            const float k = static_cast<float>(top - lp) / static_cast<float>(x - lp);
            for (int i = 0; i < 3; ++i)
                c[i] = static_cast<std::int32_t>(static_cast<float>(c[i] - lp) * k + static_cast<float>(lp));
        } else {
            c[0] = c[1] = c[2] = top;
        }
    }
    // Single-precision rounding may leave a component a hair outside the range.
    for (int i = 0; i < 3; ++i)
        c[i] = c[i] < 0 ? 0 : c[i] > top ? top : c[i];
}

inline void SetLum16(std::int32_t* c, std::int32_t l)
{
    SetLumInt(c, l, 65535);
}

// The same on a record of three 16-bit components.
void SetLum16(std::uint16_t* c, std::int32_t l);

inline void SetSat16(std::int32_t* c, std::int32_t v)
{
    SetSatOf(c, v);
}

// Sat16 of the inverted components (the same value).
std::int32_t SatCMY16(const std::uint16_t* c);
// SetLum16 on 65535 - x, stored inverted back.
void SetLumCMY16(std::uint16_t* c, std::int32_t l);
// SetSat16 to v, then SetLum16 back to the former Lum16; results stored as 16-bit values.
void SetSatKeepLum16(std::uint16_t* c, std::int32_t v);
void SetSatKeepLumCMY16(std::uint16_t* c, std::int32_t v);
// Lab chroma of a and b in 16-bit levels (the neutral level is 32768).
std::int32_t ChromaLab16(std::uint16_t a, std::uint16_t b);
void ScaleChromaLab16(std::uint16_t* c, std::int32_t newChroma, std::int32_t oldChroma);
void SetChromaLab16(std::uint16_t* c, std::int32_t chroma);

// The blend mode in which colour overlays are painted onto a picture of the colour model: normal
// (1) for Lab (12), multiply (2) for every other model.
std::int32_t ShadeModeForColorModel(std::int32_t model);

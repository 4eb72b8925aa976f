// The colour component helpers that are not inline: Lab chroma, the CMY forms, the CMYK row
// converters and the 16-bit record forms.

#include "picture/blend/GSColorComponents.h"

#include "foundation/services/GSMathTables.h"

#include <cmath>

namespace {

// The single-precision factor that turns unit values back into 16-bit levels (65535.8984375).
constexpr float kWordScale = 65535.9f;

// The comparison is written so that a NaN fails it and becomes 0, which keeps the later cast to an
// integer defined.
inline float Clamp01(float x)
{
    x = x > 0.0f ? x : 0.0f;
    return x < 1.0f ? x : 1.0f;
}

inline void Invert(const float* c, float* out)
{
    out[0] = 1.0f - c[0];
    out[1] = 1.0f - c[1];
    out[2] = 1.0f - c[2];
}

inline std::uint16_t ToWord(std::int32_t v)
{
    return static_cast<std::uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v);
}

inline std::uint16_t UnitToWord(float u)
{
    // The cast truncates: a unit of 1 gives 65535.898 and so 65535, never 65536, while exactly 0.5
    // gives 32767, one below the neutral level 32768.
    return static_cast<std::uint16_t>(Clamp01(u) * kWordScale);
}

} // namespace

float SetSatKeepLumRGB(float* c, float v)
{
    // The luminance must be read before SetSat overwrites the triple. For (0.2, 0.4, 0.6) and v =
    // 0.2 it is 0.362; SetSat gives (0, 0.1, 0.2) with luminance 0.081, and the shift of 0.281
    // ends at (0.281, 0.381, 0.481).
    const float before = Lum(c);
    SetSat(c, v);
    ShiftLumRGB(c, before);
    return c[0];
}

float ChromaLab(const float* c)
{
    const float a = c[1] - 0.5f;
    const float b = c[2] - 0.5f;
    return std::sqrt(a * a + b * b);
}

void SetChromaLab(float* c, float chroma)
{
    if (chroma == 0.0f) {
        c[1] = c[2] = 0.5f;
        return;
    }
    const float k = ChromaLab(c);
    // A neutral triple has no direction to scale along, and the division below would be by zero.
    if (k == 0.0f)
        return;
    const float r = chroma / k;
    // Each component is limited on its own, so a large chroma can fall short and turn the hue:
    // offsets (0.3, 0.4) doubled from chroma 0.5 to 1 both end at 0.5.
    c[1] = Clamp01((c[1] - 0.5f) * r + 0.5f);
    c[2] = Clamp01((c[2] - 0.5f) * r + 0.5f);
}

void ScaleChromaLab(float* c, float newChroma, float oldChroma)
{
    // oldChroma is taken as given, not measured from c, so the result has newChroma only if the
    // caller passes the triple's own chroma.
    if (newChroma == 0.0f || oldChroma == 0.0f) {
        c[1] = c[2] = 0.5f;
        return;
    }
    const float r = newChroma / oldChroma;
    c[1] = Clamp01((c[1] - 0.5f) * r + 0.5f);
    c[2] = Clamp01((c[2] - 0.5f) * r + 0.5f);
}

float LumCMY(const float* c)
{
    float rgb[3];
    Invert(c, rgb);
    return Lum(rgb);
}

float SatCMY(const float* c)
{
    float rgb[3];
    Invert(c, rgb);
    return Sat(rgb);
}

// l is a luminance of the inverted triple, so raising it lowers C, M and Y by the same amount.
void ShiftLumCMY(float* c, float l)
{
    float rgb[3];
    Invert(c, rgb);
    ShiftLumRGB(rgb, l);
    Invert(rgb, c);
}

float SetSatKeepLumCMY(float* c, float v)
{
    float rgb[3];
    Invert(c, rgb);
    SetSatKeepLumRGB(rgb, v);
    Invert(rgb, c);
    // This is the new C, not the first component of the inverted triple.
    return c[0];
}

void HueBlendUnclipped(float* m, const float* s)
{
    // Both values belong to the old backdrop and must be taken before s is copied over m.
    const float l = Lum(m);
    const float sat = Sat(m);
    m[0] = s[0];
    m[1] = s[1];
    m[2] = s[2];
    SetSat(m, sat);
    ShiftLumRGB(m, l);
}

void SaturationBlendUnclipped(float* m, const float* s)
{
    const float l = Lum(m);
    // A grey m has no hue to saturate: SetSat makes it (0, 0, 0) and the shift returns it to the
    // grey of luminance l.
    SetSat(m, Sat(s));
    ShiftLumRGB(m, l);
}

void CMYToRGBRow(std::int32_t n, const float* cmyk, std::int32_t step, float* out)
{
    for (std::int32_t i = 0; i < n; ++i)
        Invert(cmyk + static_cast<std::int64_t>(i) * step, out + 3 * static_cast<std::int64_t>(i));
}

void RGBToCMYKRow(std::int32_t n, const float* rgb, const float* cmyk, std::int32_t step, float* out)
{
    // out must not be the rgb row itself: the four floats written for one pixel would overwrite
    // the next pixel's red before it is read.
    for (std::int32_t i = 0; i < n; ++i) {
        float* o = out + 4 * static_cast<std::int64_t>(i);
        Invert(rgb + 3 * static_cast<std::int64_t>(i), o);
        o[3] = cmyk[static_cast<std::int64_t>(i) * step + 3];
    }
}

// ---- integer forms ------------------------------------------------------------------------------

void SetLum16(std::uint16_t* c, std::int32_t l)
{
    // Signed 32-bit copies hold the values that the shift pushes outside 0..65535, and their type
    // selects the integer overload of SetLum16 rather than this function again.
    std::int32_t v[3] = {c[0], c[1], c[2]};
    SetLum16(v, l);
    for (int i = 0; i < 3; ++i)
        c[i] = ToWord(v[i]);
}

std::int32_t SatCMY16(const std::uint16_t* c)
{
    const std::int32_t v[3] = {65535 - c[0], 65535 - c[1], 65535 - c[2]};
    return Sat16(v);
}

void SetLumCMY16(std::uint16_t* c, std::int32_t l)
{
    std::int32_t v[3] = {65535 - c[0], 65535 - c[1], 65535 - c[2]};
    SetLum16(v, l);
    for (int i = 0; i < 3; ++i)
        c[i] = ToWord(65535 - v[i]);
}

void SetSatKeepLum16(std::uint16_t* c, std::int32_t v)
{
    std::int32_t t[3] = {c[0], c[1], c[2]};
    const std::int32_t l = Lum16(t);
    // For (10000, 20000, 30000) and v = 10000 the luminance is 18085; this gives (0, 5000, 10000)
    // with luminance 4042, and the shift of 14043 gives (14043, 19043, 24043). Unlike the float
    // form, SetLum16 also clips, which can reduce the saturation again.
    SetSat16(t, v);
    SetLum16(t, l);
    for (int i = 0; i < 3; ++i)
        c[i] = ToWord(t[i]);
}

void SetSatKeepLumCMY16(std::uint16_t* c, std::int32_t v)
{
    std::int32_t t[3] = {65535 - c[0], 65535 - c[1], 65535 - c[2]};
    const std::int32_t l = Lum16(t);
    SetSat16(t, v);
    SetLum16(t, l);
    for (int i = 0; i < 3; ++i)
        c[i] = ToWord(65535 - t[i]);
}

std::int32_t ChromaLab16(std::uint16_t a, std::uint16_t b)
{
    const float x = WordToUnitTable[a] - 0.5f;
    const float y = WordToUnitTable[b] - 0.5f;
    // Truncation turns a chroma of less than one level into 0, which the two functions below treat
    // as neutral.
    return static_cast<std::int32_t>(std::sqrt(x * x + y * y) * kWordScale);
}

void ScaleChromaLab16(std::uint16_t* c, std::int32_t newChroma, std::int32_t oldChroma)
{
    if (newChroma == 0 || oldChroma == 0) {
        c[1] = c[2] = 32768;
        return;
    }
    // ToWord keeps both table indexes within 0..65535, so a chroma of 70000 counts as 65535.
    const float r = WordToUnitTable[ToWord(newChroma)] / WordToUnitTable[ToWord(oldChroma)];
    c[1] = UnitToWord((WordToUnitTable[c[1]] - 0.5f) * r + 0.5f);
    c[2] = UnitToWord((WordToUnitTable[c[2]] - 0.5f) * r + 0.5f);
}

void SetChromaLab16(std::uint16_t* c, std::int32_t chroma)
{
    if (chroma == 0) {
        c[1] = c[2] = 32768;
        return;
    }
    const float x = WordToUnitTable[c[1]] - 0.5f;
    const float y = WordToUnitTable[c[2]] - 0.5f;
    const float k = std::sqrt(x * x + y * y);
    if (k == 0.0f)
        return;
    const float r = WordToUnitTable[ToWord(chroma)] / k;
    c[1] = UnitToWord(x * r + 0.5f);
    c[2] = UnitToWord(y * r + 0.5f);
}

std::int32_t ShadeModeForColorModel(std::int32_t model)
{
    return model == 12 ? 1 : 2;
}

// The colour-space based modes (hue, saturation, colour, luminosity, lighter and darker colour)
// and the component transfer through a colour model, at every depth. Each chunk of at most 1024
// pixels is blended into a local row, which is then composed onto the destination in normal mode
// through the entry of the depth, with the caller's source alpha, opacity, destination alpha,
// alpha writing and channel selection.
//
// Families of pixels: three components are RGB (BGR with ROPFlagBGR, whose luminance weights
// follow the colours), or Lab with ROPFlagLab; four components are CMYK, read as the inverted RGB
// triple with black carried aside; any other count is treated one component at a time with the
// single-value rules.
//
// The mixed backdrop M: where a destination alpha row is present each destination component is
// first mixed with the source component by the destination alpha, so that over transparent
// destination pixels the blend acts on the source colour itself; without one M is the destination.

#include "picture/blend/ColorSpaceModes_p.h"

#include "colour/conversion/PixelRowConversion.h"
#include "foundation/services/GSMathTables.h"
#include "picture/blend/GSColorComponents.h"
#include "pixel/types/GSPictureTypes.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

constexpr std::int32_t kChunk = 1024;
// Local rows: kChunk pixels of up to four samples.
constexpr std::int32_t kRowSamples = kChunk * 4;

enum class Family { RGB, Lab, CMYK, Single };

Family FamilyOf(std::int32_t channels, std::uint32_t flags)
{
    if (channels == 3)
        return (flags & ROPFlagLab) ? Family::Lab : Family::RGB;
    if (channels == 4)
        return Family::CMYK;
    return Family::Single;
}

// Pixels per chunk: 1024, fewer for pixels of more than four samples.
std::int32_t ChunkOf(std::int32_t channels)
{
    return channels <= 4 ? kChunk : kRowSamples / channels;
}

template <class T> const T* At(const T* row, std::int32_t step, std::int32_t i)
{
    return row + static_cast<std::int64_t>(i) * step;
}

template <class T> T* At(T* row, std::int32_t step, std::int32_t i)
{
    return row + static_cast<std::int64_t>(i) * step;
}

// Composes a computed chunk (packed, channels samples a pixel) in normal mode.
void ComposeChunk(const BlendRow<std::uint8_t>& r, const std::uint8_t* x, std::int32_t base, std::int32_t n,
                  std::uint32_t flags)
{
    GSRasterOperation8(r.channels, x, r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, base) : nullptr, r.channels,
                       r.srcAlphaStep, At(r.dst, r.dstStep, base),
                       r.dstAlpha ? At(r.dstAlpha, r.dstAlphaStep, base) : nullptr, r.dstStep, r.dstAlphaStep,
                       r.writeAlpha, n, r.opacity, 1u | ComposeFlagsOf(flags));
}

void ComposeChunk(const BlendRow<std::uint16_t>& r, const std::uint16_t* x, std::int32_t base, std::int32_t n,
                  std::uint32_t flags)
{
    GSRasterOperation16(r.channels, x, r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, base) : nullptr,
                        r.channels, r.srcAlphaStep, At(r.dst, r.dstStep, base),
                        r.dstAlpha ? At(r.dstAlpha, r.dstAlphaStep, base) : nullptr, r.dstStep,
                        r.dstAlphaStep, r.writeAlpha, n, r.opacity, 1u | ComposeFlagsOf(flags));
}

void ComposeChunk(const BlendRow<float>& r, const float* x, std::int32_t base, std::int32_t n,
                  std::uint32_t flags)
{
    GSRasterOperationFloat(r.channels, x, r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, base) : nullptr,
                           r.channels, r.srcAlphaStep, At(r.dst, r.dstStep, base),
                           r.dstAlpha ? At(r.dstAlpha, r.dstAlphaStep, base) : nullptr, r.dstStep,
                           r.dstAlphaStep, r.writeAlpha, n, r.opacity, 1u | ComposeFlagsOf(flags));
}

// Without colour rows only the alpha is composed, as normal mode does it.
template <class T> bool ComposeAlphaOnly(const BlendRow<T>& r, std::uint32_t flags)
{
    if (r.channels > 0 && r.src && r.dst)
        return false;
    if (r.channels == 0) {
        BlendRow<T> alpha = r;
        ComposeChunk(alpha, nullptr, 0, r.count, flags);
    }
    return true;
}

// Blends every pixel of each chunk into a local row with pixel(source, destination, destination
// alpha or null, out) and composes the chunk.
template <class T, class Pixel> void BlendChunks(const BlendRow<T>& r, std::uint32_t flags, Pixel pixel)
{
    if (ComposeAlphaOnly(r, flags))
        return;
    const std::int32_t chunk = ChunkOf(r.channels);
    T x[kRowSamples];
    for (std::int32_t base = 0; base < r.count; base += chunk) {
        const std::int32_t n = r.count - base < chunk ? r.count - base : chunk;
        for (std::int32_t i = 0; i < n; ++i)
            pixel(At(r.src, r.srcStep, base + i), At(r.dst, r.dstStep, base + i),
                  r.dstAlpha ? At(r.dstAlpha, r.dstAlphaStep, base + i) : nullptr,
                  x + static_cast<std::int64_t>(i) * r.channels);
        ComposeChunk(r, x, base, n, flags);
    }
}

template <std::uint32_t Mode> inline void RGBRuleOf(const float* cs, const float* m, float* out);

// Luminosity, colour, hue and saturation of an RGB triple on unit values: X from the source Cs and
// the mixed backdrop M.
void RGBRule(std::uint32_t mode, const float* cs, const float* m, float* x)
{
    switch (mode) {
    case 258:
        RGBRuleOf<258>(cs, m, x);
        break;
    case 261:
        RGBRuleOf<261>(cs, m, x);
        break;
    case 257:
        RGBRuleOf<257>(cs, m, x);
        break;
    default:
        RGBRuleOf<260>(cs, m, x);
        break;
    }
}

// The same for CMYK triples (already inverted to RGB) without clipping: every SetLum is the plain
// shift to the luminance.
void RGBRuleUnclipped(std::uint32_t mode, const float* cs, const float* m, float* x)
{
    std::memcpy(x, m, 3 * sizeof(float));
    switch (mode) {
    case 258:
        ShiftLumRGB(x, Lum(cs));
        break;
    case 261:
        std::memcpy(x, cs, 3 * sizeof(float));
        ShiftLumRGB(x, Lum(m));
        break;
    case 257:
        HueBlendUnclipped(x, cs);
        break;
    default: // 260
        SaturationBlendUnclipped(x, cs);
        break;
    }
}

// Component order of a triple: RGB as stored, or BGR reversed.
inline void Ordered(const float* stored, bool bgr, float* rgb)
{
    rgb[0] = stored[bgr ? 2 : 0];
    rgb[1] = stored[1];
    rgb[2] = stored[bgr ? 0 : 2];
}

// ---- integer depths ---------------------------------------------------------------------------------

template <class T> struct Scale;

template <> struct Scale<std::uint8_t>
{
    static constexpr std::int32_t kTop = 255;
    static constexpr std::int32_t kNeutral = 128;
    // Unit values back to samples: trunc(u x 255.9).
    static constexpr float kStore = 255.9f;
    static float Unit(std::int32_t v) { return ByteToUnitTable[v]; }
};

template <> struct Scale<std::uint16_t>
{
    static constexpr std::int32_t kTop = 65535;
    static constexpr std::int32_t kNeutral = 32768;
    static constexpr float kStore = 65535.9f;
    static float Unit(std::int32_t v) { return WordToUnitTable[v]; }
};

// A unit value as a sample: trunc(u x factor) with u held in 0..1 (a colour a hair outside after
// single-precision clipping would otherwise wrap around).
template <class T> inline T StoreUnit(float u)
{
    u = u > 0.0f ? u : 0.0f;
    u = u < 1.0f ? u : 1.0f;
    const auto v = static_cast<std::int32_t>(u * Scale<T>::kStore);
    return static_cast<T>(v < Scale<T>::kTop ? v : Scale<T>::kTop);
}

// ((top - a) s + a d) / top, truncating.
template <class T> inline std::int32_t MixInt(std::int32_t s, std::int32_t d, std::int32_t a)
{
    constexpr std::int64_t top = Scale<T>::kTop;
    return static_cast<std::int32_t>(((top - a) * s + static_cast<std::int64_t>(a) * d) / top);
}

// The Lab hue and saturation rules on integer levels: the chroma of `scaled` (a, b about the
// neutral level) scaled by sqrt(num / den) of two squared chromas (64-bit sums), floor(x + 0.49)
// and limited to the range; when either squared chroma is 0, the mixed backdrop m.
template <class T>
inline void ScaleChromaInt(const std::int32_t* scaled, std::int64_t num, std::int64_t den,
                           const std::int32_t* m, std::int32_t* x)
{
    constexpr std::int32_t neutral = Scale<T>::kNeutral;
    x[0] = m[0];
    if (num == 0 || den == 0) {
        x[1] = m[1];
        x[2] = m[2];
        return;
    }
    const double u = std::sqrt(static_cast<double>(num) / static_cast<double>(den));
    for (int c = 1; c < 3; ++c) {
        const auto v =
            static_cast<std::int64_t>(std::floor(static_cast<double>(scaled[c] - neutral) * u + 0.49));
        const std::int64_t level = v + neutral;
        x[c] = static_cast<std::int32_t>(level < 0 ? 0 : level > Scale<T>::kTop ? Scale<T>::kTop : level);
    }
}

template <class T> inline std::int64_t SquaredChroma(const std::int32_t* c)
{
    constexpr std::int64_t neutral = Scale<T>::kNeutral;
    const std::int64_t a = c[1] - neutral;
    const std::int64_t b = c[2] - neutral;
    return a * a + b * b;
}

// Lum16 with the weights following the colours of stored BGR triples.
inline std::int32_t LumOrdered(const std::int32_t* c, bool bgr)
{
    return bgr ? Lum16(c[2], c[1], c[0]) : Lum16(c[0], c[1], c[2]);
}

// Blends one pixel at 8 or 16 bits into x.
template <class T>
void BlendPixelInt(std::uint32_t mode, Family family, bool bgr, std::int32_t channels, const T* s, const T* d,
                   const T* alpha, T* x)
{
    constexpr std::int32_t top = Scale<T>::kTop;
    const bool lighter = mode == 27;
    const bool darker = mode == 28;
    // A destination pixel of alpha 0 counts as the darkest colour for lighter colour and as the
    // lightest for darker colour, so that the source is chosen.
    const bool clear = alpha && *alpha == 0;
    switch (family) {
    case Family::RGB: {
        // Lighter and darker colour (the other modes of RGB pixels take RGBColourPixel).
        const std::int32_t cs[3] = {s[0], s[1], s[2]};
        const std::int32_t cb[3] = {d[0], d[1], d[2]};
        const std::int32_t ls = LumOrdered(cs, bgr);
        const std::int32_t lb = clear ? (lighter ? 0 : top) : LumOrdered(cb, bgr);
        const bool takeDestination = lighter ? ls < lb : lb < ls;
        for (int c = 0; c < 3; ++c)
            x[c] = takeDestination ? d[c] : s[c];
        return;
    }
    case Family::Lab: {
        const std::int32_t cs[3] = {s[0], s[1], s[2]};
        const std::int32_t cb[3] = {d[0], d[1], d[2]};
        std::int32_t m[3], out[3];
        for (int c = 0; c < 3; ++c)
            m[c] = alpha ? MixInt<T>(cs[c], cb[c], *alpha) : cb[c];
        switch (mode) {
        case 27:
        case 28: {
            const std::int32_t lb = clear ? (lighter ? 0 : top) : cb[0];
            const bool takeDestination = lighter ? cs[0] < lb : lb < cs[0];
            for (int c = 0; c < 3; ++c)
                x[c] = takeDestination ? d[c] : s[c];
            return;
        }
        case 258:
            out[0] = cs[0];
            out[1] = m[1];
            out[2] = m[2];
            break;
        case 261:
            out[0] = m[0];
            out[1] = cs[1];
            out[2] = cs[2];
            break;
        case 257:
            ScaleChromaInt<T>(cs, SquaredChroma<T>(m), SquaredChroma<T>(cs), m, out);
            break;
        default: // 260
            ScaleChromaInt<T>(m, SquaredChroma<T>(cs), SquaredChroma<T>(m), m, out);
            break;
        }
        for (int c = 0; c < 3; ++c)
            x[c] = static_cast<T>(out[c]);
        return;
    }
    case Family::CMYK: {
        const std::int32_t cs[3] = {top - s[0], top - s[1], top - s[2]};
        const std::int32_t cb[3] = {top - d[0], top - d[1], top - d[2]};
        std::int32_t m[3], out[3];
        for (int c = 0; c < 3; ++c)
            m[c] = alpha ? MixInt<T>(cs[c], cb[c], *alpha) : cb[c];
        T black = d[3];
        switch (mode) {
        case 27:
        case 28: {
            const std::int32_t ls = Lum16(cs);
            const std::int32_t lb = clear ? (lighter ? 0 : top) : Lum16(cb);
            const bool takeDestination = lighter ? ls < lb : lb < ls;
            for (int c = 0; c < 3; ++c)
                out[c] = takeDestination ? cb[c] : cs[c];
            break;
        }
        case 258:
            std::memcpy(out, m, sizeof out);
            SetLumInt(out, Lum16(cs), top);
            black = s[3];
            break;
        case 261:
            std::memcpy(out, cs, sizeof out);
            SetLumInt(out, Lum16(m), top);
            break;
        case 257:
            std::memcpy(out, cs, sizeof out);
            SetSat16(out, Sat16(m));
            SetLumInt(out, Lum16(m), top);
            break;
        default: // 260
            std::memcpy(out, m, sizeof out);
            SetSat16(out, Sat16(cs));
            SetLumInt(out, Lum16(m), top);
            break;
        }
        for (int c = 0; c < 3; ++c)
            x[c] = static_cast<T>(top - out[c]);
        x[3] = black;
        return;
    }
    case Family::Single:
        for (std::int32_t c = 0; c < channels; ++c) {
            const std::int32_t sv = s[c];
            const std::int32_t dv = d[c];
            if (lighter) {
                const std::int32_t b = clear ? 0 : dv;
                x[c] = static_cast<T>(sv < b ? dv : sv);
            } else if (darker) {
                const std::int32_t b = clear ? top : dv;
                x[c] = static_cast<T>(b < sv ? dv : sv);
            } else if (mode == 258) {
                x[c] = static_cast<T>(sv);
            } else {
                x[c] = static_cast<T>(alpha ? MixInt<T>(sv, dv, *alpha) : dv);
            }
        }
        return;
    }
}

// Luminosity, colour, hue and saturation of RGB triples (unit values, red, green, blue), the mode
// fixed at compile time: X from the source Cs and the mixed backdrop M, as RGBRule.
template <std::uint32_t Mode> inline void RGBRuleOf(const float* cs, const float* m, float* out)
{
    if constexpr (Mode == 258) {
        out[0] = m[0], out[1] = m[1], out[2] = m[2];
        SetLum(out, Lum(cs));
    } else if constexpr (Mode == 261) {
        out[0] = cs[0], out[1] = cs[1], out[2] = cs[2];
        SetLum(out, Lum(m));
    } else if constexpr (Mode == 257) {
        out[0] = cs[0], out[1] = cs[1], out[2] = cs[2];
        SetSat(out, Sat(m));
        SetLum(out, Lum(m));
    } else {
        out[0] = m[0], out[1] = m[1], out[2] = m[2];
        SetSat(out, Sat(cs));
        SetLum(out, Lum(m));
    }
}

// The colour modes of three-component RGB (or BGR) pixels at 8 and 16 bits, a chunk at a time in
// planes: the unit values gathered, the rule applied to every pixel in a loop without branches
// (which the compiler vectorises), the results stored.
template <std::uint32_t Mode, class T> void RGBColourChunks(const BlendRow<T>& r, std::uint32_t flags)
{
    constexpr std::int32_t kPlanes = 256;
    const bool bgr = (flags & ROPFlagBGR) != 0;
    const int red = bgr ? 2 : 0;
    const int blue = bgr ? 0 : 2;
    T x[kPlanes * 3];
    float s0[kPlanes], s1[kPlanes], s2[kPlanes], m0[kPlanes], m1[kPlanes], m2[kPlanes];
    for (std::int32_t base = 0; base < r.count; base += kPlanes) {
        const std::int32_t n = r.count - base < kPlanes ? r.count - base : kPlanes;
        for (std::int32_t i = 0; i < n; ++i) {
            const T* s = At(r.src, r.srcStep, base + i);
            const T* d = At(r.dst, r.dstStep, base + i);
            s0[i] = Scale<T>::Unit(s[red]);
            s1[i] = Scale<T>::Unit(s[1]);
            s2[i] = Scale<T>::Unit(s[blue]);
            m0[i] = Scale<T>::Unit(d[red]);
            m1[i] = Scale<T>::Unit(d[1]);
            m2[i] = Scale<T>::Unit(d[blue]);
        }
        if (r.dstAlpha) {
            for (std::int32_t i = 0; i < n; ++i) {
                const float ab = Scale<T>::Unit(*At(r.dstAlpha, r.dstAlphaStep, base + i));
                m0[i] = ab * m0[i] + (1.0f - ab) * s0[i];
                m1[i] = ab * m1[i] + (1.0f - ab) * s1[i];
                m2[i] = ab * m2[i] + (1.0f - ab) * s2[i];
            }
        }
        for (std::int32_t i = 0; i < n; ++i) {
            const float cs[3] = {s0[i], s1[i], s2[i]};
            const float m[3] = {m0[i], m1[i], m2[i]};
            float out[3];
            RGBRuleOf<Mode>(cs, m, out);
            m0[i] = out[0];
            m1[i] = out[1];
            m2[i] = out[2];
        }
        for (std::int32_t i = 0; i < n; ++i) {
            x[3 * i + red] = StoreUnit<T>(m0[i]);
            x[3 * i + 1] = StoreUnit<T>(m1[i]);
            x[3 * i + blue] = StoreUnit<T>(m2[i]);
        }
        ComposeChunk(r, x, base, n, flags);
    }
}

// The integer colour-space modes: RGB pixels in luminosity, colour, hue and saturation in planes,
// every other case pixel by pixel through BlendPixelInt.
template <class T> void ColourSpaceInt(std::uint32_t mode, const BlendRow<T>& r, std::uint32_t flags)
{
    if (ComposeAlphaOnly(r, flags))
        return;
    const Family family = FamilyOf(r.channels, flags);
    if (family == Family::RGB) {
        switch (mode) {
        case 257:
            RGBColourChunks<257>(r, flags);
            return;
        case 258:
            RGBColourChunks<258>(r, flags);
            return;
        case 260:
            RGBColourChunks<260>(r, flags);
            return;
        case 261:
            RGBColourChunks<261>(r, flags);
            return;
        default:
            break;
        }
    }
    const bool bgr = (flags & ROPFlagBGR) != 0;
    BlendChunks(r, flags, [&](const T* s, const T* d, const T* a, T* x) {
        BlendPixelInt(mode, family, bgr, r.channels, s, d, a, x);
    });
}

// ---- float ------------------------------------------------------------------------------------------

void BlendPixelFloat(std::uint32_t mode, Family family, bool bgr, std::int32_t channels, const float* s,
                     const float* d, const float* alpha, float* x)
{
    const bool lighter = mode == 27;
    const bool darker = mode == 28;
    const bool clear = alpha && *alpha == 0.0f;
    const float ab = alpha ? *alpha : 1.0f;
    auto mix = [&](float sv, float dv) { return alpha ? (1.0f - ab) * sv + ab * dv : dv; };
    switch (family) {
    case Family::RGB:
    case Family::CMYK: {
        float cs[3], cb[3], m[3], out[3];
        if (family == Family::RGB) {
            Ordered(s, bgr, cs);
            Ordered(d, bgr, cb);
        } else {
            CMYToRGBRow(1, s, 4, cs);
            CMYToRGBRow(1, d, 4, cb);
        }
        for (int c = 0; c < 3; ++c)
            m[c] = mix(cs[c], cb[c]);
        if (lighter || darker) {
            const float ls = Lum(cs);
            const float lb = clear ? (lighter ? 0.0f : 1.0f) : Lum(cb);
            const bool takeDestination = lighter ? ls < lb : lb < ls;
            std::memcpy(out, takeDestination ? cb : cs, sizeof out);
        } else if (family == Family::RGB) {
            RGBRule(mode, cs, m, out);
        } else {
            RGBRuleUnclipped(mode, cs, m, out);
        }
        if (family == Family::RGB) {
            Ordered(out, bgr, x);
        } else {
            RGBToCMYKRow(1, out, mode == 258 ? s : d, 4, x);
        }
        return;
    }
    case Family::Lab: {
        float m[3];
        for (int c = 0; c < 3; ++c)
            m[c] = mix(s[c], d[c]);
        switch (mode) {
        case 27:
        case 28: {
            const float lb = clear ? (lighter ? 0.0f : 1.0f) : d[0];
            const bool takeDestination = lighter ? s[0] < lb : lb < s[0];
            std::memcpy(x, takeDestination ? d : s, 3 * sizeof(float));
            return;
        }
        case 258:
            x[0] = s[0];
            x[1] = m[1];
            x[2] = m[2];
            return;
        case 261:
            x[0] = m[0];
            x[1] = s[1];
            x[2] = s[2];
            return;
        default: {
            // Hue scales the source's chroma to the backdrop's, saturation the backdrop's to the
            // source's; a zero chroma on either side leaves the mixed backdrop.
            const float ks = (s[1] - 0.5f) * (s[1] - 0.5f) + (s[2] - 0.5f) * (s[2] - 0.5f);
            const float km = (m[1] - 0.5f) * (m[1] - 0.5f) + (m[2] - 0.5f) * (m[2] - 0.5f);
            std::memcpy(x, m, 3 * sizeof(float));
            if (ks == 0.0f || km == 0.0f)
                return;
            const bool hue = mode == 257;
            const double ratio = std::sqrt(hue ? static_cast<double>(km) / ks : static_cast<double>(ks) / km);
            const float* scaled = hue ? s : m;
            for (int c = 1; c < 3; ++c) {
                const auto v = static_cast<float>((static_cast<double>(scaled[c]) - 0.5) * ratio) + 0.5f;
                x[c] = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
            }
            return;
        }
        }
        return;
    }
    case Family::Single:
        for (std::int32_t c = 0; c < channels; ++c) {
            if (lighter) {
                x[c] = s[c] >= (clear ? 0.0f : d[c]) ? s[c] : d[c];
            } else if (darker) {
                x[c] = (clear ? 1.0f : d[c]) < s[c] ? d[c] : s[c];
            } else if (mode == 258) {
                x[c] = s[c];
            } else {
                x[c] = mix(s[c], d[c]);
            }
        }
        return;
    }
}

// ---- component transfer -------------------------------------------------------------------------------

// The picture types of the component transfer at a depth (depth flags): the pixels' own type and
// the target type of the mode (-1 when there is none: the transfer works on the stored pixels).
struct TransferTypes
{
    std::int32_t own;
    std::int32_t target;
};

TransferTypes TransferTypesOf(std::uint32_t mode, std::int32_t channels, std::uint32_t flags,
                              std::int32_t depth)
{
    std::int32_t own;
    if (channels == 3)
        own = (flags & ROPFlagLab) ? kPicTypeLab : kPicTypeRGB;
    else if (channels == 4)
        own = kPicTypeCMYK;
    else if (channels == 1)
        own = kPicTypeGrey;
    else
        return {-1, -1}; // no picture type: components of the stored pixels
    std::int32_t target = -1;
    switch (mode & 0x580) {
    case 0x400:
        target = kPicTypeHIS;
        break;
    case 0x80:
        target = kPicTypeHSV;
        break;
    case 0x180:
        target = kPicTypeLab;
        break;
    default:
        break;
    }
    if (target == own)
        target = -1;
    return {own | depth, target < 0 ? -1 : target | depth};
}

template <class T> void SwapFirstAndThird(T* row, std::int32_t n)
{
    for (std::int32_t i = 0; i < n; ++i) {
        T t = row[3 * i];
        row[3 * i] = row[3 * i + 2];
        row[3 * i + 2] = t;
    }
}

template <class T>
void Transfer(std::uint32_t mode, const BlendRow<T>& r, std::uint32_t flags, std::int32_t depth)
{
    if (ComposeAlphaOnly(r, flags))
        return;
    const TransferTypes types = TransferTypesOf(mode, r.channels, flags, depth);
    const bool swap = r.channels == 3 && (flags & ROPFlagBGR);
    const std::int32_t c = r.channels;
    const std::int32_t chunk = ChunkOf(c);
    // In the target model every pixel has three components; the rows are converted in place.
    const std::int32_t step = types.target >= 0 ? 3 : c;
    T source[kRowSamples];
    T destination[kRowSamples];
    for (std::int32_t base = 0; base < r.count; base += chunk) {
        const std::int32_t n = r.count - base < chunk ? r.count - base : chunk;
        for (std::int32_t i = 0; i < n; ++i) {
            std::memcpy(source + static_cast<std::int64_t>(i) * c, At(r.src, r.srcStep, base + i),
                        sizeof(T) * static_cast<std::size_t>(c));
            std::memcpy(destination + static_cast<std::int64_t>(i) * c, At(r.dst, r.dstStep, base + i),
                        sizeof(T) * static_cast<std::size_t>(c));
        }
        if (swap) {
            SwapFirstAndThird(source, n);
            SwapFirstAndThird(destination, n);
        }
        if (types.target >= 0) {
            ConvertPixelRow(types.own, source, types.target, source, n, 0, -1, -1, nullptr);
            ConvertPixelRow(types.own, destination, types.target, destination, n, 0, -1, -1, nullptr);
        }
        for (std::int32_t k = 2; k >= 0; --k) {
            if (!(mode & (1u << k)) || k >= step)
                continue;
            for (std::int32_t i = 0; i < n; ++i)
                destination[static_cast<std::int64_t>(i) * step + k] =
                    source[static_cast<std::int64_t>(i) * step + k];
        }
        if (types.target >= 0)
            ConvertPixelRow(types.target, destination, types.own, destination, n, 0, -1, -1, nullptr);
        if (swap)
            SwapFirstAndThird(destination, n);
        ComposeChunk(r, destination, base, n, flags);
    }
}

} // namespace

void ColourSpaceMode8(std::uint32_t mode, const BlendRow<std::uint8_t>& r, std::uint32_t flags)
{
    ColourSpaceInt(mode, r, flags);
}

void ColourSpaceMode16(std::uint32_t mode, const BlendRow<std::uint16_t>& r, std::uint32_t flags)
{
    ColourSpaceInt(mode, r, flags);
}

void ColourSpaceModeFloat(std::uint32_t mode, const BlendRow<float>& r, std::uint32_t flags)
{
    const Family family = FamilyOf(r.channels, flags);
    const bool bgr = (flags & ROPFlagBGR) != 0;
    BlendChunks(r, flags, [&](const float* s, const float* d, const float* a, float* x) {
        BlendPixelFloat(mode, family, bgr, r.channels, s, d, a, x);
    });
}

void ComponentTransfer8(std::uint32_t mode, const BlendRow<std::uint8_t>& row, std::uint32_t flags)
{
    Transfer(mode, row, flags, 0);
}

void ComponentTransfer16(std::uint32_t mode, const BlendRow<std::uint16_t>& row, std::uint32_t flags)
{
    Transfer(mode, row, flags, kPicDepth16);
}

void ComponentTransferFloat(std::uint32_t mode, const BlendRow<float>& row, std::uint32_t flags)
{
    Transfer(mode, row, flags, kPicDepthFloat);
}

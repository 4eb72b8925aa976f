// The raster operation entries: one dispatch for the three sample depths (the keep-zero pre-pass,
// the effective mode, mirroring, channel selection and the mode switch), and the modes that are
// built on the table kernels: dissolve, remove and the two normal modes with their own alpha rule
// (32 and 33).

#define QM_KERNEL_SET reference
#include "picture/blend/BlendFormulas_p.h"

#include "picture/blend/BlendKernels_p.h"
#include "picture/blend/ColorSpaceModes_p.h"

#include "foundation/services/GSMathHelpers.h"
#include "foundation/services/GSMathTables.h"

#include <cmath>
#include <cstring>
#include <type_traits>

using namespace gs::kernels::reference;

std::uint32_t GSMirrorROPMode(std::uint32_t mode)
{
    if (!(mode & ROPFlagMirror))
        return mode;
    mode &= ~ROPFlagMirror;
    const std::uint32_t flags = mode & ROPFlagBits;
    std::uint32_t number = ROPModeNumber(mode);
    switch (number) {
    case 2:
        number = 4;
        break;
    case 4:
        number = 2;
        break;
    case 8:
        number = 9;
        break;
    case 9:
        number = 8;
        break;
    case 10:
        number = 11;
        break;
    case 11:
        number = 10;
        break;
    default:
        break;
    }
    return flags | number;
}

namespace {

// A 3-bit selection in red, green, blue order as the selection of the stored blue, green, red
// components (bits 0 and 2 exchanged).
constexpr std::uint32_t kChannelOrderBGR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The modes whose channel selection the entry applies itself: every mode of the table below 128
// except lighter and darker colour, which compare whole pixels. The component-transfer numbers
// below 128 are not among them: they work in another colour model and apply the selection when
// they compose their result, like the colour-space modes.
constexpr bool IsSplittable(std::uint32_t mode)
{
    return IsSeparableBlendMode(mode) || mode == 0 || mode == 1 || mode == 3 || mode == 20 || mode == 32 ||
           mode == 33;
}

// A NaN opacity counts as 1 at every depth; infinite and huge opacities are held at +-65536, where
// every extrapolation has long reached the ends of the sample range.
float SaneOpacity(float opacity)
{
    if (opacity != opacity)
        return 1.0f;
    return opacity > 65536.0f ? 65536.0f : opacity < -65536.0f ? -65536.0f : opacity;
}

template <class T> T* At(T* row, std::int32_t step, std::int32_t i)
{
    return row + static_cast<std::int64_t>(i) * step;
}

template <class T> BlendRow<T> Advanced(const BlendRow<T>& r, std::int32_t i, std::int32_t n)
{
    BlendRow<T> c = r;
    if (c.src)
        c.src = At(r.src, r.srcStep, i);
    if (c.srcAlpha)
        c.srcAlpha = At(r.srcAlpha, r.srcAlphaStep, i);
    if (c.dst)
        c.dst = At(r.dst, r.dstStep, i);
    if (c.dstAlpha)
        c.dstAlpha = At(r.dstAlpha, r.dstAlphaStep, i);
    c.count = n;
    return c;
}

// ---- the depths ---------------------------------------------------------------------------------------

// What the dispatch needs of a depth: its table kernels and its colour-space and transfer
// operations, its keep-zero chunk and its full scale.
template <class Sample> struct DepthOps;

template <> struct DepthOps<std::uint8_t>
{
    static constexpr auto kSeparable = &BlendKernelTable::separable8;
    static constexpr auto kCopy = &BlendKernelTable::copy8;
    static constexpr auto kNormal = &BlendKernelTable::normal8;
    static constexpr auto kColourSpace = &ColourSpaceMode8;
    static constexpr auto kTransfer = &ComponentTransfer8;
    static constexpr std::int32_t kKeepZeroChunk = 1024;
    static constexpr float kFull = 255.0f;
};

template <> struct DepthOps<std::uint16_t>
{
    static constexpr auto kSeparable = &BlendKernelTable::separable16;
    static constexpr auto kCopy = &BlendKernelTable::copy16;
    static constexpr auto kNormal = &BlendKernelTable::normal16;
    static constexpr auto kColourSpace = &ColourSpaceMode16;
    static constexpr auto kTransfer = &ComponentTransfer16;
    static constexpr std::int32_t kKeepZeroChunk = 512;
    static constexpr float kFull = 65535.0f;
};

template <> struct DepthOps<float>
{
    static constexpr auto kSeparable = &BlendKernelTable::separableFloat;
    static constexpr auto kCopy = &BlendKernelTable::copyFloat;
    static constexpr auto kNormal = &BlendKernelTable::normalFloat;
    static constexpr auto kColourSpace = &ColourSpaceModeFloat;
    static constexpr auto kTransfer = &ComponentTransferFloat;
    static constexpr std::int32_t kKeepZeroChunk = 256;
    static constexpr float kFull = 1.0f;
};

// A source component of 0 (for floats also one that is not a number) takes the destination's in
// the keep-zero pre-pass.
template <class T> bool IsZeroComponent(T v)
{
    if constexpr (std::is_same_v<T, float>)
        return !(v != 0.0f) || v != v;
    else
        return v == 0;
}

template <class T> void CopyRow(const BlendRow<T>& r)
{
    (GetBlendKernels().*DepthOps<T>::kCopy)(r);
}

template <class T> void NormalRow(const BlendRow<T>& r)
{
    (GetBlendKernels().*DepthOps<T>::kNormal)(r);
}

template <class T> void Run(const BlendRow<T>& row, std::uint32_t word);

// ---- dissolve ------------------------------------------------------------------------------------------

// Each pixel is either composed with its full colour or left alone: a pixel is taken when a random
// number r lies below e x 65536, with e = opacity x source alpha, so that the share of pixels taken
// runs from none at e = 0 to all at e = 1 without a step at either end, alike at every depth. r is
// the upper 16 of the 31 bits of a draw: the low bits of the generator repeat every few hundred
// draws, which would print a regular pattern into rows and columns. A pixel whose source alpha is
// 0 is never taken and draws no number. The taken pixels are then composed in normal mode at
// opacity 1 with the mask as their source alpha.
template <class T> void Dissolve(const BlendRow<T>& r)
{
    if (!(r.opacity > 0.0f))
        return;
    constexpr std::int32_t kChunk = 1024;
    T mask[kChunk];
    std::uint32_t draws[kChunk];
    for (std::int32_t base = 0; base < r.count; base += kChunk) {
        const std::int32_t n = r.count - base < kChunk ? r.count - base : kChunk;
        BlendRow<T> chunk = Advanced(r, base, n);
        std::int32_t needed = 0;
        for (std::int32_t i = 0; i < n; ++i)
            needed += !(chunk.srcAlpha && *At(chunk.srcAlpha, chunk.srcAlphaStep, i) == T(0));
        NextRandoms(draws, needed);
        std::int32_t next = 0;
        for (std::int32_t i = 0; i < n; ++i) {
            float e = r.opacity;
            if (chunk.srcAlpha) {
                const T a = *At(chunk.srcAlpha, chunk.srcAlphaStep, i);
                if (a == T(0)) {
                    mask[i] = T(0);
                    continue;
                }
                e = r.opacity * UnitOf(a);
            }
            const auto drawn = static_cast<float>(draws[next++] >> 15);
            mask[i] = drawn < e * 65536.0f ? static_cast<T>(DepthOps<T>::kFull) : T(0);
        }
        chunk.srcAlpha = mask;
        chunk.srcAlphaStep = 1;
        chunk.opacity = 1.0f;
        NormalRow(chunk);
    }
}

// ---- remove ------------------------------------------------------------------------------------------

// The removal weight of a source weight e: e / (e - 1), which undoes a normal composition with
// weight e, held at -30 where it would fall below (from e = 30/31 on, and for every e of 1 or
// more, where no inverse exists), so that it never runs off to infinity at full strength.
inline float RemovalWeight(float e)
{
    const float r = e / (e < 1.0f ? e - 1.0f : 1.0f);
    return e < 1.0f && r > -30.0f ? r : -30.0f;
}

template <class T> float SourceWeight(const BlendRow<T>& r, std::int32_t i)
{
    return r.srcAlpha ? r.opacity * UnitOf(*At(r.srcAlpha, r.srcAlphaStep, i)) : r.opacity;
}

void Remove(const BlendRow<std::uint8_t>& r)
{
    const bool alphaPath = r.srcAlpha && r.dstAlpha && r.writeAlpha;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float e = SourceWeight(r, i);
        // Nothing to take off: the pixel keeps its samples.
        if (e == 0.0f)
            continue;
        const float w = RemovalWeight(e);
        const std::uint8_t* s = At(r.src, r.srcStep, i);
        std::uint8_t* d = At(r.dst, r.dstStep, i);
        if (alphaPath) {
            std::uint8_t* alpha = At(r.dstAlpha, r.dstAlphaStep, i);
            const float c = (1.0f - w) * UnitOf(*alpha);
            const float t = c + w;
            *alpha = static_cast<std::uint8_t>(ClampTo(t * 255.0f, 255.0f));
            if (t == 0.0f)
                continue;
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint8_t>(ClampTo(w / t * s[k] + c / t * d[k] + 0.49f, 255.0f));
        } else {
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint8_t>(
                    ClampInt(d[k] + static_cast<std::int32_t>(static_cast<float>(s[k] - d[k]) * w), 255));
        }
    }
}

void Remove(const BlendRow<std::uint16_t>& r)
{
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float e = SourceWeight(r, i);
        // Nothing to take off: the pixel keeps its samples.
        if (e == 0.0f)
            continue;
        const float w = RemovalWeight(e);
        const std::uint16_t* s = At(r.src, r.srcStep, i);
        std::uint16_t* d = At(r.dst, r.dstStep, i);
        if (r.dstAlpha) {
            std::uint16_t* alpha = At(r.dstAlpha, r.dstAlphaStep, i);
            const float c = (1.0f - w) * UnitOf(*alpha);
            const float t = c + w;
            if (r.writeAlpha)
                *alpha = static_cast<std::uint16_t>(ClampTo(t * 65535.0f, 65535.0f));
            if (t == 0.0f)
                continue;
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint16_t>(ClampTo(
                    (static_cast<float>(s[k]) * w + static_cast<float>(d[k]) * c) * (1.0f / t), 65535.0f));
        } else {
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint16_t>(
                    ClampInt(d[k] + static_cast<std::int32_t>(static_cast<float>(s[k] - d[k]) * w), 65535));
        }
    }
}

void Remove(const BlendRow<float>& r)
{
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float e = SourceWeight(r, i);
        // Nothing to take off: the pixel keeps its samples.
        if (e == 0.0f)
            continue;
        const float w = RemovalWeight(e);
        const float* s = At(r.src, r.srcStep, i);
        float* d = At(r.dst, r.dstStep, i);
        if (r.dstAlpha) {
            float* alpha = At(r.dstAlpha, r.dstAlphaStep, i);
            const float q = (1.0f - w) * *alpha;
            const float t = w + q;
            if (r.writeAlpha)
                *alpha = t;
            if (!(t != 0.0f) || t != t)
                continue;
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = (w * s[k] + q * d[k]) / t;
        } else {
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = d[k] + (s[k] - d[k]) * w;
        }
    }
}

// ---- modes 32 and 33 -----------------------------------------------------------------------------------

// Normal with source-led alpha at 8 and 16 bits: the colour composed as in normal mode (without
// the 0.49 of rounding), the destination alpha set to the source alpha (opacity 1) or moved toward
// it by the opacity. Needs both alpha rows and alpha writing, else it is copy.
template <class T> void SourceLedAlpha(const BlendRow<T>& r)
{
    constexpr float top = DepthOps<T>::kFull;
    if (!r.srcAlpha || !r.dstAlpha || !r.writeAlpha) {
        CopyRow(r);
        return;
    }
    const bool one = r.opacity == 1.0f;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const T a = *At(r.srcAlpha, r.srcAlphaStep, i);
        T* alpha = At(r.dstAlpha, r.dstAlphaStep, i);
        const float f = r.opacity * UnitOf(a);
        const float g = (1.0f - f) * UnitOf(*alpha);
        const float t = f + g;
        if ((one ? a != T(0) : true) && t != 0.0f) {
            const T* s = At(r.src, r.srcStep, i);
            T* d = At(r.dst, r.dstStep, i);
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<T>(
                    ClampTo(static_cast<float>(s[k]) * (f / t) + static_cast<float>(d[k]) * (g / t), top));
        }
        *alpha = one ? a : static_cast<T>(ClampTo(Lerp16(*alpha, a, r.opacity), top));
    }
}

// Float: the colour as in normal mode with weight opacity x source alpha; the destination alpha
// becomes the source alpha at opacity 1 (as at 8 and 16 bits, and as the rule for other opacities
// reaches it) and moves toward it by the opacity otherwise.
template <> void SourceLedAlpha<float>(const BlendRow<float>& r)
{
    if (!r.srcAlpha || !r.dstAlpha || !r.writeAlpha) {
        CopyRow(r);
        return;
    }
    const bool one = r.opacity == 1.0f;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float as = *At(r.srcAlpha, r.srcAlphaStep, i);
        float* alpha = At(r.dstAlpha, r.dstAlphaStep, i);
        const float e = r.opacity * as;
        const float q = (1.0f - e) * *alpha;
        const float t = e + q;
        if ((one ? as != 0.0f : true) && t != 0.0f && t == t) {
            const float* s = At(r.src, r.srcStep, i);
            float* d = At(r.dst, r.dstStep, i);
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = (e * s[k] + q * d[k]) / t;
        }
        *alpha = one ? as : *alpha + (as - *alpha) * r.opacity;
    }
}

// Normal with the larger alpha: needs both alpha rows and alpha writing (else normal); the
// opacity is not used. A pixel whose source alpha is 0 is left alone.
template <class T> void MaximumAlpha(const BlendRow<T>& r)
{
    if (!r.srcAlpha || !r.dstAlpha || !r.writeAlpha) {
        NormalRow(r);
        return;
    }
    // The 8-bit components are rounded with 0.49, the 16-bit ones truncated.
    constexpr float kOffset = std::is_same_v<T, std::uint8_t> ? 0.49f : 0.0f;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const T a = *At(r.srcAlpha, r.srcAlphaStep, i);
        if (a == T(0))
            continue;
        T* alpha = At(r.dstAlpha, r.dstAlphaStep, i);
        const float f = UnitOf(a);
        const float g = (1.0f - f) * UnitOf(*alpha);
        const float t = f + g;
        *alpha = a > *alpha ? a : *alpha;
        if constexpr (std::is_same_v<T, float>) {
            if (!(t != 0.0f) || t != t)
                continue;
        }
        const T* s = At(r.src, r.srcStep, i);
        T* d = At(r.dst, r.dstStep, i);
        for (std::int32_t k = 0; k < r.channels; ++k) {
            if constexpr (std::is_same_v<T, float>)
                d[k] = (f * s[k] + g * d[k]) / t;
            else
                d[k] = static_cast<T>(
                    ClampTo(static_cast<float>(s[k]) * (f / t) + static_cast<float>(d[k]) * (g / t) + kOffset,
                            DepthOps<T>::kFull));
        }
    }
}

// ---- the dispatch ---------------------------------------------------------------------------------------

// Step 5: the mode switch on the effective mode (flags cleared, mirrored).
template <class T> void Compose(std::uint32_t mode, const BlendRow<T>& r, std::uint32_t word)
{
    using Ops = DepthOps<T>;
    switch (mode) {
    case 0:
        CopyRow(r);
        return;
    case 1:
        NormalRow(r);
        return;
    case 3:
        if (!r.srcAlpha && r.opacity >= 1.0f)
            NormalRow(r);
        else
            Dissolve(r);
        return;
    case 20:
        Remove(r);
        return;
    case 32:
        SourceLedAlpha(r);
        return;
    case 33:
        MaximumAlpha(r);
        return;
    default:
        break;
    }
    if (IsSeparableBlendMode(mode))
        (GetBlendKernels().*Ops::kSeparable)(static_cast<std::int32_t>(mode), r);
    else if (IsColourSpaceMode(mode))
        Ops::kColourSpace(mode, r, word);
    else
        Ops::kTransfer(mode, r, word);
}

// The runs of adjacent selected components of each 4-bit selection, as (first, count) pairs.
struct ChannelRun
{
    std::int32_t first;
    std::int32_t count;
};
struct ChannelRuns
{
    std::int32_t runs;
    ChannelRun run[2];
};
constexpr ChannelRuns kChannelRuns[16] = {
    {0, {}},       {1, {{0, 1}}},         {1, {{1, 1}}},         {1, {{0, 2}}},
    {1, {{2, 1}}}, {2, {{0, 1}, {2, 1}}}, {1, {{1, 2}}},         {1, {{0, 3}}},
    {1, {{3, 1}}}, {2, {{0, 1}, {3, 1}}}, {2, {{1, 1}, {3, 1}}}, {2, {{0, 2}, {3, 1}}},
    {1, {{2, 2}}}, {2, {{0, 1}, {2, 2}}}, {1, {{1, 3}}},         {1, {{0, 4}}}};

// Step 4 with a selection of some of the components, for the modes that compose the pixels of a
// run component by component: one call per run of adjacent selected components, the alpha written
// by the last run only, so that it is composed once.
template <class T>
void ComposeRuns(std::uint32_t mode, const BlendRow<T>& r, std::uint32_t selection, std::uint32_t word)
{
    const ChannelRuns& runs = kChannelRuns[selection & 15];
    if (runs.runs == 0) {
        BlendRow<T> alphaOnly = r;
        alphaOnly.channels = 0;
        Compose(mode, alphaOnly, word);
        return;
    }
    // Each run is composed on packed copies of its components (the kernels read and write whole
    // pixels from where a row starts), in chunks.
    constexpr std::int32_t kChunk = 1024;
    T source[kChunk * 4];
    T colour[kChunk * 4];
    // Pixels composed onto one destination pixel after another (a step of 0) go one at a time.
    const std::int32_t step = r.dstStep == 0 ? 1 : kChunk;
    for (std::int32_t base = 0; base < r.count; base += step) {
        const std::int32_t n = r.count - base < step ? r.count - base : step;
        const BlendRow<T> chunk = Advanced(r, base, n);
        for (std::int32_t j = 0; j < runs.runs; ++j) {
            const std::int32_t first = runs.run[j].first;
            const std::int32_t c = runs.run[j].count;
            const std::int32_t sourcePixels = chunk.srcStep == 0 ? 1 : n;
            for (std::int32_t i = 0; i < sourcePixels; ++i)
                std::memcpy(source + static_cast<std::int64_t>(i) * c,
                            At(chunk.src, chunk.srcStep, i) + first, sizeof(T) * static_cast<std::size_t>(c));
            for (std::int32_t i = 0; i < n; ++i)
                std::memcpy(colour + static_cast<std::int64_t>(i) * c,
                            At(chunk.dst, chunk.dstStep, i) + first, sizeof(T) * static_cast<std::size_t>(c));
            BlendRow<T> part = chunk;
            part.channels = c;
            part.src = source;
            part.srcStep = chunk.srcStep == 0 ? 0 : c;
            part.dst = colour;
            part.dstStep = c;
            part.writeAlpha = r.writeAlpha && j == runs.runs - 1;
            Compose(mode, part, mode);
            for (std::int32_t i = 0; i < n; ++i)
                std::memcpy(At(chunk.dst, chunk.dstStep, i) + first,
                            colour + static_cast<std::int64_t>(i) * c,
                            sizeof(T) * static_cast<std::size_t>(c));
        }
    }
}

// Step 4 for dissolve and the two normal variants with an alpha rule of their own (32, 33), whose
// pixels must be composed whole (one random draw a pixel; a colour that depends on writing the
// alpha): the whole pixel is composed by one call into a copy of the destination's colour, and the
// selected components are copied back.
template <class T>
void ComposeSelected(std::uint32_t mode, const BlendRow<T>& r, std::uint32_t selection, std::uint32_t word)
{
    const std::uint32_t all = (1u << r.channels) - 1u;
    if (selection == all) {
        Compose(mode, r, word);
        return;
    }
    if (selection == 0) {
        BlendRow<T> alphaOnly = r;
        alphaOnly.channels = 0;
        Compose(mode, alphaOnly, word);
        return;
    }
    constexpr std::int32_t kChunk = 1024;
    T colour[kChunk * 4];
    const std::int32_t c = r.channels;
    for (std::int32_t base = 0; base < r.count; base += kChunk) {
        const std::int32_t n = r.count - base < kChunk ? r.count - base : kChunk;
        BlendRow<T> chunk = Advanced(r, base, n);
        for (std::int32_t i = 0; i < n; ++i)
            std::memcpy(colour + static_cast<std::int64_t>(i) * c, At(chunk.dst, chunk.dstStep, i),
                        sizeof(T) * static_cast<std::size_t>(c));
        T* dst = chunk.dst;
        chunk.dst = colour;
        chunk.dstStep = c;
        Compose(mode, chunk, word);
        for (std::int32_t i = 0; i < n; ++i) {
            T* d = At(dst, r.dstStep, i);
            const T* composed = colour + static_cast<std::int64_t>(i) * c;
            for (std::int32_t k = 0; k < c; ++k)
                if (selection & (1u << k))
                    d[k] = composed[k];
        }
    }
}

template <class T> void Run(const BlendRow<T>& row, std::uint32_t word)
{
    BlendRow<T> r = row;
    if (r.count <= 0 || r.channels < 0)
        return;
    r.opacity = SaneOpacity(r.opacity);

    // 1. Keep-zero pre-pass: four-component source pixels whose zero components take the
    // destination's, composed from a local copy in chunks.
    if (r.channels == 4 && (word & ROPFlagKeepZero) && r.src && r.dst) {
        constexpr std::int32_t kChunk = DepthOps<T>::kKeepZeroChunk;
        T local[kChunk * 4];
        const std::uint32_t inner = word & ~(ROPFlagKeepZero | ROPChannelSelect);
        for (std::int32_t base = 0; base < r.count; base += kChunk) {
            const std::int32_t n = r.count - base < kChunk ? r.count - base : kChunk;
            BlendRow<T> chunk = Advanced(r, base, n);
            for (std::int32_t i = 0; i < n; ++i) {
                const T* s = At(chunk.src, chunk.srcStep, i);
                const T* d = At(chunk.dst, chunk.dstStep, i);
                for (std::int32_t k = 0; k < 4; ++k)
                    local[4 * i + k] = IsZeroComponent(s[k]) ? d[k] : s[k];
            }
            chunk.src = local;
            chunk.srcStep = 4;
            Run(chunk, inner);
        }
        return;
    }

    // 2. The effective mode; the destination alpha dropped when the mask is to be ignored.
    if (word & ROPFlagIgnoreMask)
        r.dstAlpha = nullptr;
    // 3. Mirroring for subtractive colour models.
    const std::uint32_t mode = ROPModeNumber(GSMirrorROPMode(word));

    // 4. Channel selection, applied here for the modes that compose component by component.
    const std::uint32_t selection = (word >> 16) & 0x3f;
    if (r.src && r.dst && selection != 0 && IsSplittable(mode)) {
        if (selection > 15)
            return;
        std::uint32_t s = selection;
        if (word & ROPFlagBGR)
            s = kChannelOrderBGR[s & 7];
        // Only components of the pixel: a selection beyond them would write into the next pixel.
        s &= r.channels < 4 ? (1u << r.channels) - 1u : 15u;
        if (mode == 3 || mode == 32 || mode == 33)
            ComposeSelected(mode, r, s, word);
        else
            ComposeRuns(mode, r, s, word);
        return;
    }
    Compose(mode, r, word);
}

} // namespace

void GSRasterOperation8(std::int32_t channels, const std::uint8_t* src, const std::uint8_t* srcAlpha,
                        std::int32_t srcStep, std::int32_t srcAlphaStep, std::uint8_t* dst,
                        std::uint8_t* dstAlpha, std::int32_t dstStep, std::int32_t dstAlphaStep,
                        std::int16_t writeAlpha, std::int32_t count, float opacity, std::uint32_t mode)
{
    Run<std::uint8_t>({channels, src, srcAlpha, srcStep, srcAlphaStep, dst, dstAlpha, dstStep, dstAlphaStep,
                       writeAlpha != 0, count, opacity},
                      mode);
}

void GSRasterOperation16(std::int32_t channels, const std::uint16_t* src, const std::uint16_t* srcAlpha,
                         std::int32_t srcStep, std::int32_t srcAlphaStep, std::uint16_t* dst,
                         std::uint16_t* dstAlpha, std::int32_t dstStep, std::int32_t dstAlphaStep,
                         std::int16_t writeAlpha, std::int32_t count, float opacity, std::uint32_t mode)
{
    Run<std::uint16_t>({channels, src, srcAlpha, srcStep, srcAlphaStep, dst, dstAlpha, dstStep, dstAlphaStep,
                        writeAlpha != 0, count, opacity},
                       mode);
}

void GSRasterOperationFloat(std::int32_t channels, const float* src, const float* srcAlpha,
                            std::int32_t srcStep, std::int32_t srcAlphaStep, float* dst, float* dstAlpha,
                            std::int32_t dstStep, std::int32_t dstAlphaStep, std::int16_t writeAlpha,
                            std::int32_t count, float opacity, std::uint32_t mode)
{
    Run<float>({channels, src, srcAlpha, srcStep, srcAlphaStep, dst, dstAlpha, dstStep, dstAlphaStep,
                writeAlpha != 0, count, opacity},
               mode);
}

void GSRasterOperationFloat(std::int32_t channels, const void* src, const void* srcAlpha,
                            std::int32_t srcStep, std::int32_t srcAlphaStep, void* dst, void* dstAlpha,
                            std::int32_t dstStep, std::int32_t dstAlphaStep, std::int16_t writeAlpha,
                            std::int32_t count, float opacity, std::uint32_t mode)
{
    GSRasterOperationFloat(channels, static_cast<const float*>(src), static_cast<const float*>(srcAlpha),
                           srcStep, srcAlphaStep, static_cast<float*>(dst), static_cast<float*>(dstAlpha),
                           dstStep, dstAlphaStep, writeAlpha, count, opacity, mode);
}

#pragma once
// The bodies of the table kernels of BlendKernels_p.h, compiled once per instruction set: each
// variant file defines QM_KERNEL_SET (baseline, avx2) and includes this header, which puts the
// bodies into the namespace gs::kernels::<set>.
//
// A row is worked in blocks of kBlock pixels: the alphas and then one component at a time are
// gathered from their rows (any step; steps 0 to 4 have loops of their own) into small arrays of
// floats, the block is computed on those arrays in loops without branches that the compiler
// vectorises, and the results are scattered back. The arithmetic is that of BlendFormulas_p.h,
// the same functions in the same order as the reference, so every result is bit for bit the
// reference's. Rows whose destination steps are 0 (every pixel composed onto the same sample one
// after another) go to the reference, which works pixel by pixel.

#include "picture/blend/BlendFormulas_p.h"
#include "picture/blend/BlendKernels_p.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace gs::kernels::QM_KERNEL_SET {

constexpr std::int32_t kBlock = 64;

// ---- gathering and scattering ------------------------------------------------------------------

// Calls f with the step as a compile-time constant for the steps 1 to 4, so that those loops are
// vectorised for their layout, and with 0 (meaning: the run-time step) for any other step.
template <class F> inline void WithStep(std::int32_t step, F&& f)
{
    switch (step) {
    case 1:
        f(std::integral_constant<std::int32_t, 1>{});
        return;
    case 2:
        f(std::integral_constant<std::int32_t, 2>{});
        return;
    case 3:
        f(std::integral_constant<std::int32_t, 3>{});
        return;
    case 4:
        f(std::integral_constant<std::int32_t, 4>{});
        return;
    default:
        f(std::integral_constant<std::int32_t, 0>{});
    }
}

// n samples step apart (0 repeats one), as floats of their stored values.
template <class T> inline void Gather(const T* p, std::int32_t step, std::int32_t n, float* out)
{
    if (step == 0) {
        const auto v = static_cast<float>(p[0]);
        for (std::int32_t i = 0; i < n; ++i)
            out[i] = v;
        return;
    }
    WithStep(step, [&](auto fixed) {
        const std::int64_t st = fixed.value ? fixed.value : step;
        const T* __restrict from = p;
        float* __restrict to = out;
        for (std::int32_t i = 0; i < n; ++i)
            to[i] = static_cast<float>(from[i * st]);
    });
}

// The values are stored samples already (integers for 8 and 16 bits); step is not 0.
template <class T> inline void Scatter(T* p, std::int32_t step, std::int32_t n, const float* in)
{
    WithStep(step, [&](auto fixed) {
        const std::int64_t st = fixed.value ? fixed.value : step;
        T* __restrict to = p;
        const float* __restrict from = in;
        for (std::int32_t i = 0; i < n; ++i)
            to[i * st] = static_cast<T>(from[i]);
    });
}

template <class D> inline void ToUnits(std::int32_t n, float* v)
{
    if constexpr (!std::is_same_v<D, DepthFloat>) {
        for (std::int32_t i = 0; i < n; ++i)
            v[i] = D::Unit(v[i]);
    }
}

inline void Fill(std::int32_t n, float* v, float value)
{
    for (std::int32_t i = 0; i < n; ++i)
        v[i] = value;
}

// Rows that the block-wise work would treat differently from the pixel-by-pixel reference.
template <class T> inline bool NeedsReference(const BlendRow<T>& r)
{
    return (r.channels > 0 && r.dstStep == 0) || (r.dstAlpha && r.dstAlphaStep == 0) || r.channels > 4;
}

template <class T> inline const T* Offset(const T* p, std::int32_t step, std::int32_t i)
{
    return p + static_cast<std::int64_t>(i) * step;
}

template <class T> inline T* Offset(T* p, std::int32_t step, std::int32_t i)
{
    return p + static_cast<std::int64_t>(i) * step;
}

// ---- blocks of whole pixels ----------------------------------------------------------------------------

// Where a call's samples lie: pixels of one to four samples are read and written whole (four-sample
// pixels of bytes and 16-bit samples as single words), so that their components come apart in one
// pass; an alpha row that lies inside the pixels (RGBA) is one of their planes.
struct BlockLayout
{
    bool srcWhole = false;
    bool dstWhole = false;
    std::int32_t srcAlphaPlane = -1;
    std::int32_t dstAlphaPlane = -1;
};

// The sample of the pixel at `pixel` that `alpha` points at, when the alpha row has the pixels' step
// and points inside the pixel past its components; -1 otherwise. (Addresses compared as integers:
// the rows need not belong to one array.)
template <class T>
inline std::int32_t PlaneOf(const T* pixel, std::int32_t step, std::int32_t channels, const T* alpha,
                            std::int32_t alphaStep)
{
    if (!pixel || !alpha || alphaStep != step)
        return -1;
    const auto from = reinterpret_cast<std::uintptr_t>(pixel);
    const auto at = reinterpret_cast<std::uintptr_t>(alpha);
    if (at < from || (at - from) % sizeof(T) != 0)
        return -1;
    const auto plane = static_cast<std::int64_t>((at - from) / sizeof(T));
    return plane >= channels && plane < step ? static_cast<std::int32_t>(plane) : -1;
}

template <class T> inline BlockLayout LayoutOf(const BlendRow<T>& r)
{
    BlockLayout l;
    l.srcWhole = r.src && r.srcStep >= r.channels && r.srcStep >= 1 && r.srcStep <= 4;
    l.dstWhole = r.dst && r.dstStep >= r.channels && r.dstStep >= 1 && r.dstStep <= 4;
    if (l.srcWhole)
        l.srcAlphaPlane = PlaneOf(r.src, r.srcStep, r.channels, r.srcAlpha, r.srcAlphaStep);
    if (l.dstWhole)
        l.dstAlphaPlane = PlaneOf(r.dst, r.dstStep, r.channels, r.dstAlpha, r.dstAlphaStep);
    return l;
}

// The samples of n whole pixels (step 1 to 4) as planes of floats, and back. Four-sample pixels of
// bytes and 16-bit samples go as single words (32 and 64 bits).
template <class T> struct PixelWord
{
    using Type = void;
};
template <> struct PixelWord<std::uint8_t>
{
    using Type = std::uint32_t;
};
template <> struct PixelWord<std::uint16_t>
{
    using Type = std::uint64_t;
};

template <class T>
inline void LoadWhole(const T* row, std::int32_t step, std::int32_t n, float (*planes)[kBlock])
{
    using W = typename PixelWord<T>::Type;
    if constexpr (!std::is_void_v<W>) {
        if (step == 4) {
            constexpr int kBits = 8 * sizeof(T);
            constexpr W kSample = (W(1) << kBits) - 1;
            float* __restrict p0 = planes[0];
            float* __restrict p1 = planes[1];
            float* __restrict p2 = planes[2];
            float* __restrict p3 = planes[3];
            for (std::int32_t i = 0; i < n; ++i) {
                W w;
                std::memcpy(&w, row + 4 * static_cast<std::int64_t>(i), sizeof(W));
                p0[i] = static_cast<float>(static_cast<std::uint32_t>(w & kSample));
                p1[i] = static_cast<float>(static_cast<std::uint32_t>((w >> kBits) & kSample));
                p2[i] = static_cast<float>(static_cast<std::uint32_t>((w >> (2 * kBits)) & kSample));
                p3[i] = static_cast<float>(static_cast<std::uint32_t>(w >> (3 * kBits)));
            }
            return;
        }
    }
    for (std::int32_t k = 0; k < step; ++k)
        Gather(row + k, step, n, planes[k]);
}

template <class T> inline void StoreWhole(T* row, std::int32_t step, std::int32_t n, float (*planes)[kBlock])
{
    using W = typename PixelWord<T>::Type;
    if constexpr (!std::is_void_v<W>) {
        if (step == 4) {
            constexpr int kBits = 8 * sizeof(T);
            const float* __restrict p0 = planes[0];
            const float* __restrict p1 = planes[1];
            const float* __restrict p2 = planes[2];
            const float* __restrict p3 = planes[3];
            for (std::int32_t i = 0; i < n; ++i) {
                const W w = static_cast<W>(static_cast<std::int32_t>(p0[i])) |
                            static_cast<W>(static_cast<std::int32_t>(p1[i])) << kBits |
                            static_cast<W>(static_cast<std::int32_t>(p2[i])) << (2 * kBits) |
                            static_cast<W>(static_cast<std::int32_t>(p3[i])) << (3 * kBits);
                std::memcpy(row + 4 * static_cast<std::int64_t>(i), &w, sizeof(W));
            }
            return;
        }
    }
    for (std::int32_t k = 0; k < step; ++k)
        Scatter(row + k, step, n, planes[k]);
}

// One block of a call: the source and destination components as planes (s[k], d[k] for k below
// channels), the source alpha (null without one) and the destination alpha (null without one) as
// arrays of stored samples.
template <class T> struct Block
{
    alignas(32) float s[4][kBlock];
    alignas(32) float d[4][kBlock];
    alignas(32) float ownSrcAlpha[kBlock];
    alignas(32) float ownDstAlpha[kBlock];
    const float* srcAlpha = nullptr;
    float* dstAlpha = nullptr;

    void Load(const BlendRow<T>& r, const BlockLayout& l, std::int32_t base, std::int32_t n)
    {
        if (r.channels > 0 || l.srcAlphaPlane >= 0) {
            if (l.srcWhole)
                LoadWhole(Offset(r.src, r.srcStep, base), r.srcStep, n, s);
            else
                for (std::int32_t k = 0; k < r.channels; ++k)
                    Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, s[k]);
        }
        if (r.channels > 0 || l.dstAlphaPlane >= 0) {
            if (l.dstWhole)
                LoadWhole(Offset(r.dst, r.dstStep, base), r.dstStep, n, d);
            else
                for (std::int32_t k = 0; k < r.channels; ++k)
                    Gather(Offset(r.dst, r.dstStep, base) + k, r.dstStep, n, d[k]);
        }
        srcAlpha = nullptr;
        if (l.srcAlphaPlane >= 0) {
            srcAlpha = s[l.srcAlphaPlane];
        } else if (r.srcAlpha) {
            Gather(Offset(r.srcAlpha, r.srcAlphaStep, base), r.srcAlphaStep, n, ownSrcAlpha);
            srcAlpha = ownSrcAlpha;
        }
        dstAlpha = nullptr;
        if (l.dstAlphaPlane >= 0) {
            dstAlpha = d[l.dstAlphaPlane];
        } else if (r.dstAlpha) {
            Gather(Offset(r.dstAlpha, r.dstAlphaStep, base), r.dstAlphaStep, n, ownDstAlpha);
            dstAlpha = ownDstAlpha;
        }
    }

    // Writes the components back, and the destination alpha when it was composed.
    void Store(const BlendRow<T>& r, const BlockLayout& l, std::int32_t base, std::int32_t n, bool alpha)
    {
        if (r.channels > 0 || (alpha && l.dstAlphaPlane >= 0)) {
            if (l.dstWhole)
                StoreWhole(Offset(r.dst, r.dstStep, base), r.dstStep, n, d);
            else
                for (std::int32_t k = 0; k < r.channels; ++k)
                    Scatter(Offset(r.dst, r.dstStep, base) + k, r.dstStep, n, d[k]);
        }
        if (alpha && r.dstAlpha && l.dstAlphaPlane < 0)
            Scatter(Offset(r.dstAlpha, r.dstAlphaStep, base), r.dstAlphaStep, n, ownDstAlpha);
    }
};

// The source weights of a block from its source alpha: opacity x alpha, or the opacity alone.
template <class D> inline void WeightsOf(const float* srcAlpha, float opacity, std::int32_t n, float* e)
{
    if (srcAlpha) {
        for (std::int32_t i = 0; i < n; ++i)
            e[i] = opacity * D::Unit(srcAlpha[i]);
    } else {
        Fill(n, e, opacity);
    }
}

// The source weights e of a block: opacity x source alpha, or the opacity alone.
template <class D>
inline void SourceWeights(const BlendRow<typename D::Sample>& r, std::int32_t base, std::int32_t n, float* e)
{
    if (r.srcAlpha) {
        Gather(Offset(r.srcAlpha, r.srcAlphaStep, base), r.srcAlphaStep, n, e);
        ToUnits<D>(n, e);
        for (std::int32_t i = 0; i < n; ++i)
            e[i] = r.opacity * e[i];
    } else {
        Fill(n, e, r.opacity);
    }
}

// ---- separable modes ------------------------------------------------------------------------------

// Stored samples of unit values, in a loop of its own: a conversion to integers beside a choice
// keeps the compiler from vectorising the loop that holds both.
template <class D> inline void StoreUnits(std::int32_t n, float* v)
{
    if constexpr (!std::is_same_v<D, DepthFloat>) {
        for (std::int32_t i = 0; i < n; ++i)
            v[i] = D::Store(v[i]);
    }
}

// d = live ? v : d.
inline void Keep(std::int32_t n, const float* __restrict live, const float* __restrict v, float* __restrict d)
{
    for (std::int32_t i = 0; i < n; ++i)
        d[i] = live[i] != 0.0f ? v[i] : d[i];
}

template <int M, class D> inline void SeparableOverAlpha(const BlendRow<typename D::Sample>& r)
{
    const BlockLayout l = LayoutOf(r);
    Block<typename D::Sample> b;
    alignas(32) float e[kBlock], ab[kBlock], ao[kBlock], w[kBlock], live[kBlock], v[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        b.Load(r, l, base, n);
        WeightsOf<D>(b.srcAlpha, r.opacity, n, e);
        for (std::int32_t i = 0; i < n; ++i)
            ab[i] = D::Unit(b.dstAlpha[i]);
        // A pixel the source does not reach (e = 0) keeps its samples: they would not all survive
        // the way through their unit values at 16 bits.
        for (std::int32_t i = 0; i < n; ++i) {
            const AlphaComposite<D> c = ComposeAlpha<D>(e[i], ab[i]);
            ao[i] = c.alpha;
            w[i] = c.w;
            live[i] = c.live && e[i] != 0.0f ? 1.0f : 0.0f;
        }
        if (r.writeAlpha) {
            StoreUnits<D>(n, ao);
            for (std::int32_t i = 0; i < n; ++i)
                b.dstAlpha[i] = e[i] != 0.0f ? ao[i] : b.dstAlpha[i];
        }
        for (std::int32_t k = 0; k < r.channels; ++k) {
            const float* __restrict s = b.s[k];
            float* __restrict d = b.d[k];
            for (std::int32_t i = 0; i < n; ++i) {
                const float su = D::Unit(s[i]);
                const float du = D::Unit(d[i]);
                v[i] = ComposeColour(Blend<M, D>(su, du), su, du, ab[i], w[i]);
            }
            StoreUnits<D>(n, v);
            Keep(n, live, v, d);
        }
        b.Store(r, l, base, n, r.writeAlpha);
    }
}

template <int M, class D> inline void SeparableMix(const BlendRow<typename D::Sample>& r)
{
    const BlockLayout l = LayoutOf(r);
    Block<typename D::Sample> b;
    alignas(32) float e[kBlock], v[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        b.Load(r, l, base, n);
        WeightsOf<D>(b.srcAlpha, r.opacity, n, e);
        for (std::int32_t k = 0; k < r.channels; ++k) {
            const float* __restrict s = b.s[k];
            float* __restrict d = b.d[k];
            for (std::int32_t i = 0; i < n; ++i) {
                const float su = D::Unit(s[i]);
                const float du = D::Unit(d[i]);
                v[i] = MixColour(Blend<M, D>(su, du), du, e[i]);
            }
            StoreUnits<D>(n, v);
            // A pixel the source does not reach keeps its samples.
            for (std::int32_t i = 0; i < n; ++i)
                d[i] = e[i] != 0.0f ? v[i] : d[i];
        }
        b.Store(r, l, base, n, false);
    }
}

template <int M, class D> inline std::int32_t BlendIntOf(std::int32_t s, std::int32_t d)
{
    if constexpr (std::is_same_v<D, Depth8>)
        return BlendInt<M, IntScale8>(s, d);
    else
        return static_cast<std::int32_t>(BlendInt<M, IntScale16>(s, d));
}

// The integer path: mix(Bi(s, d), d, o). Packed rows (both steps equal to the component count)
// are one run of samples.
template <int M, class D> inline void SeparableInt(const BlendRow<typename D::Sample>& r)
{
    using T = typename D::Sample;
    const std::int32_t o = OpacityWeight256(r.opacity);
    if (r.channels == r.srcStep && r.channels == r.dstStep) {
        const T* __restrict s = r.src;
        T* __restrict d = r.dst;
        const std::int64_t n = static_cast<std::int64_t>(r.count) * r.channels;
        if (static_cast<const void*>(s) == static_cast<const void*>(d)) {
            for (std::int64_t j = 0; j < n; ++j)
                r.dst[j] = static_cast<T>(Mix256(BlendIntOf<M, D>(r.dst[j], r.dst[j]), r.dst[j], o));
            return;
        }
        for (std::int64_t j = 0; j < n; ++j)
            d[j] = static_cast<T>(Mix256(BlendIntOf<M, D>(s[j], d[j]), d[j], o));
        return;
    }
    alignas(32) float s[kBlock], d[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        for (std::int32_t k = 0; k < r.channels; ++k) {
            Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, s);
            T* row = Offset(r.dst, r.dstStep, base) + k;
            Gather(row, r.dstStep, n, d);
            for (std::int32_t i = 0; i < n; ++i) {
                const auto si = static_cast<std::int32_t>(s[i]);
                const auto di = static_cast<std::int32_t>(d[i]);
                d[i] = static_cast<float>(Mix256(BlendIntOf<M, D>(si, di), di, o));
            }
            Scatter(row, r.dstStep, n, d);
        }
    }
}

template <int M, class D> inline void Separable(const BlendRow<typename D::Sample>& r)
{
    if (r.dstAlpha) {
        SeparableOverAlpha<M, D>(r);
        return;
    }
    bool floatPath = std::is_same_v<D, DepthFloat> || r.srcAlpha || !(r.opacity >= 0.0f && r.opacity <= 1.0f);
    if constexpr (std::is_same_v<D, Depth16>)
        floatPath = floatPath || !kHasInt16Path<M>;
    if (floatPath) {
        SeparableMix<M, D>(r);
        return;
    }
    if constexpr (std::is_same_v<D, Depth8>) {
        SeparableInt<M, D>(r);
    } else if constexpr (std::is_same_v<D, Depth16>) {
        if constexpr (kHasInt16Path<M>)
            SeparableInt<M, D>(r);
    }
}

template <class D, class T>
inline void SeparableBody(std::int32_t mode, const BlendRow<T>& r,
                          void (*reference)(std::int32_t, const BlendRow<T>&))
{
    if (NeedsReference(r)) {
        reference(mode, r);
        return;
    }
    WithSeparableMode(mode, [&](auto m) { Separable<decltype(m)::value, D>(r); });
}

inline void Separable8(std::int32_t mode, const BlendRow<std::uint8_t>& r)
{
    SeparableBody<Depth8>(mode, r, GetReferenceBlendKernels().separable8);
}

inline void Separable16(std::int32_t mode, const BlendRow<std::uint16_t>& r)
{
    SeparableBody<Depth16>(mode, r, GetReferenceBlendKernels().separable16);
}

inline void SeparableFloat(std::int32_t mode, const BlendRow<float>& r)
{
    SeparableBody<DepthFloat>(mode, r, GetReferenceBlendKernels().separableFloat);
}

// ---- copy ----------------------------------------------------------------------------------------------

// Copies the components (the row as one block when the steps equal the component count).
template <class T> inline void CopyComponents(const BlendRow<T>& r)
{
    if (r.channels <= 0)
        return;
    if (r.srcStep == r.channels && r.dstStep == r.channels) {
        std::memmove(r.dst, r.src, static_cast<std::size_t>(r.count) * r.channels * sizeof(T));
        return;
    }
    alignas(32) float v[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        for (std::int32_t k = 0; k < r.channels; ++k) {
            Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, v);
            Scatter(Offset(r.dst, r.dstStep, base) + k, r.dstStep, n, v);
        }
    }
}

// Copy at opacity 1 without a source alpha row: the components copied and, when it is written,
// the destination alpha made full. False for every other call.
template <class T> inline bool CopyOpaque(const BlendRow<T>& r, T full)
{
    if (r.opacity != 1.0f || r.srcAlpha)
        return false;
    CopyComponents(r);
    if (r.writeAlpha && r.dstAlpha) {
        for (std::int32_t i = 0; i < r.count; ++i)
            *Offset(r.dstAlpha, r.dstAlphaStep, i) = full;
    }
    return true;
}

inline void Copy8(const BlendRow<std::uint8_t>& r)
{
    const bool alphaOut = r.writeAlpha && r.dstAlpha;
    const bool inside = r.opacity >= 0.0f && r.opacity <= 1.0f;
    if (NeedsReference(r) || !inside) {
        GetReferenceBlendKernels().copy8(r);
        return;
    }
    if (CopyOpaque<std::uint8_t>(r, 255))
        return;
    // Opacity 1 is the byte 255, with which the weights below are the source alpha itself.
    const std::int32_t o = r.opacity == 1.0f ? 255 : OpacityByte(r.opacity);
    alignas(32) float a[kBlock], w[kBlock], s[kBlock], d[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        if (r.srcAlpha) {
            Gather(Offset(r.srcAlpha, r.srcAlphaStep, base), r.srcAlphaStep, n, a);
            for (std::int32_t i = 0; i < n; ++i)
                w[i] = static_cast<float>(Lerp8(0, static_cast<std::int32_t>(a[i]), o));
        } else {
            Fill(n, a, 255.0f);
            Fill(n, w, static_cast<float>(o));
        }
        for (std::int32_t k = 0; k < r.channels; ++k) {
            Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, s);
            std::uint8_t* row = Offset(r.dst, r.dstStep, base) + k;
            Gather(row, r.dstStep, n, d);
            for (std::int32_t i = 0; i < n; ++i)
                d[i] =
                    static_cast<float>(Lerp8(static_cast<std::int32_t>(d[i]), static_cast<std::int32_t>(s[i]),
                                             static_cast<std::int32_t>(w[i])));
            Scatter(row, r.dstStep, n, d);
        }
        if (alphaOut) {
            std::uint8_t* row = Offset(r.dstAlpha, r.dstAlphaStep, base);
            Gather(row, r.dstAlphaStep, n, d);
            for (std::int32_t i = 0; i < n; ++i)
                d[i] = static_cast<float>(
                    Lerp8(static_cast<std::int32_t>(d[i]), static_cast<std::int32_t>(a[i]), o));
            Scatter(row, r.dstAlphaStep, n, d);
        }
    }
}

inline void Copy16(const BlendRow<std::uint16_t>& r)
{
    const bool alphaOut = r.writeAlpha && r.dstAlpha;
    if (NeedsReference(r)) {
        GetReferenceBlendKernels().copy16(r);
        return;
    }
    if (CopyOpaque<std::uint16_t>(r, 65535))
        return;
    alignas(32) float a[kBlock], s[kBlock], d[kBlock];
    if (r.opacity == 1.0f) {
        for (std::int32_t base = 0; base < r.count; base += kBlock) {
            const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
            Gather(Offset(r.srcAlpha, r.srcAlphaStep, base), r.srcAlphaStep, n, a);
            if (alphaOut)
                Scatter(Offset(r.dstAlpha, r.dstAlphaStep, base), r.dstAlphaStep, n, a);
            ToUnits<Depth16>(n, a);
            for (std::int32_t k = 0; k < r.channels; ++k) {
                Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, s);
                std::uint16_t* row = Offset(r.dst, r.dstStep, base) + k;
                Gather(row, r.dstStep, n, d);
                for (std::int32_t i = 0; i < n; ++i)
                    d[i] = Lerp16(d[i], s[i], a[i]);
                Scatter(row, r.dstStep, n, d);
            }
        }
        return;
    }
    if (r.opacity >= 0.0f && r.opacity <= 1.0f && !alphaOut && !r.srcAlpha) {
        const auto w = static_cast<std::int32_t>(r.opacity * 8192.0f);
        for (std::int32_t base = 0; base < r.count; base += kBlock) {
            const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
            for (std::int32_t k = 0; k < r.channels; ++k) {
                Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, s);
                std::uint16_t* row = Offset(r.dst, r.dstStep, base) + k;
                Gather(row, r.dstStep, n, d);
                for (std::int32_t i = 0; i < n; ++i) {
                    const auto di = static_cast<std::int32_t>(d[i]);
                    d[i] = static_cast<float>(di + (((static_cast<std::int32_t>(s[i]) - di) * w) >> 13));
                }
                Scatter(row, r.dstStep, n, d);
            }
        }
        return;
    }
    GetReferenceBlendKernels().copy16(r);
}

inline void CopyFloat(const BlendRow<float>& r)
{
    const bool alphaOut = r.writeAlpha && r.dstAlpha;
    if (NeedsReference(r)) {
        GetReferenceBlendKernels().copyFloat(r);
        return;
    }
    if (CopyOpaque<float>(r, 1.0f))
        return;
    alignas(32) float a[kBlock], m[kBlock], s[kBlock], d[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        if (r.srcAlpha)
            Gather(Offset(r.srcAlpha, r.srcAlphaStep, base), r.srcAlphaStep, n, a);
        else
            Fill(n, a, 1.0f);
        for (std::int32_t i = 0; i < n; ++i)
            m[i] = r.opacity * a[i];
        for (std::int32_t k = 0; k < r.channels; ++k) {
            Gather(Offset(r.src, r.srcStep, base) + k, r.srcStep, n, s);
            float* row = Offset(r.dst, r.dstStep, base) + k;
            Gather(row, r.dstStep, n, d);
            for (std::int32_t i = 0; i < n; ++i)
                d[i] = (1.0f - m[i]) * d[i] + m[i] * s[i];
            Scatter(row, r.dstStep, n, d);
        }
        if (alphaOut) {
            float* row = Offset(r.dstAlpha, r.dstAlphaStep, base);
            Gather(row, r.dstAlphaStep, n, d);
            if (r.opacity == 1.0f) {
                Scatter(row, r.dstAlphaStep, n, a);
            } else {
                for (std::int32_t i = 0; i < n; ++i)
                    d[i] = d[i] + (a[i] - d[i]) * r.opacity;
                Scatter(row, r.dstAlphaStep, n, d);
            }
        }
    }
}

// ---- normal ------------------------------------------------------------------------------------------

// The per-pixel weights of a block of the normal composition over a destination alpha: of the
// source (ks) and the destination (kd), the alpha to store (ao), and whether the pixel is composed.
struct NormalWeights
{
    alignas(32) float e[kBlock], ks[kBlock], kd[kBlock], ao[kBlock], live[kBlock];
};

// Composes the components of a block: d = trunc(clamp(s ks + d kd + offset)) where live (the integer
// depths), d = (ks s + kd d) / ao where live (floats).
template <class D, class T>
inline void NormalComponents(std::int32_t channels, std::int32_t n, Block<T>& b, const NormalWeights& w,
                             float offset)
{
    alignas(32) float v[kBlock];
    for (std::int32_t k = 0; k < channels; ++k) {
        const float* __restrict s = b.s[k];
        float* __restrict d = b.d[k];
        if constexpr (std::is_same_v<D, DepthFloat>) {
            for (std::int32_t i = 0; i < n; ++i)
                v[i] = (w.ks[i] * s[i] + w.kd[i] * d[i]) / (w.live[i] != 0.0f ? w.ao[i] : 1.0f);
        } else {
            for (std::int32_t i = 0; i < n; ++i)
                v[i] = ClampTo(s[i] * w.ks[i] + d[i] * w.kd[i] + offset, D::kTopF);
            for (std::int32_t i = 0; i < n; ++i)
                v[i] = static_cast<float>(static_cast<std::int32_t>(v[i]));
        }
        Keep(n, w.live, v, d);
    }
}

inline void Normal8(const BlendRow<std::uint8_t>& r)
{
    if (!r.dstAlpha) {
        Copy8(r);
        return;
    }
    if (NeedsReference(r)) {
        GetReferenceBlendKernels().normal8(r);
        return;
    }
    const BlockLayout l = LayoutOf(r);
    Block<std::uint8_t> b;
    NormalWeights w;
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        b.Load(r, l, base, n);
        WeightsOf<Depth8>(b.srcAlpha, r.opacity, n, w.e);
        const float* __restrict ab = b.dstAlpha;
        for (std::int32_t i = 0; i < n; ++i) {
            const float q = (1.0f - w.e[i]) * Depth8::Unit(ab[i]);
            const float t = Clamp01(q + w.e[i]);
            const bool live = t != 0.0f;
            const float div = live ? t : 1.0f;
            w.ao[i] = t;
            w.ks[i] = w.e[i] / div;
            w.kd[i] = q / div;
            w.live[i] = live ? 1.0f : 0.0f;
        }
        if (r.writeAlpha) {
            StoreUnits<Depth8>(n, w.ao);
            std::memcpy(b.dstAlpha, w.ao, sizeof(float) * static_cast<std::size_t>(n));
        }
        NormalComponents<Depth8>(r.channels, n, b, w, 0.49f);
        b.Store(r, l, base, n, r.writeAlpha);
    }
}

inline void Normal16(const BlendRow<std::uint16_t>& r)
{
    const bool one = r.opacity == 1.0f;
    if (!r.dstAlpha || (one && !r.srcAlpha)) {
        Copy16(r);
        return;
    }
    if (NeedsReference(r)) {
        GetReferenceBlendKernels().normal16(r);
        return;
    }
    const bool inside = r.opacity >= 0.0f && r.opacity <= 1.0f;
    if (!one && inside && !r.srcAlpha && r.writeAlpha && r.opacity == 0.0f)
        return;
    const float offset = r.writeAlpha && (one || (inside && !r.srcAlpha)) ? 0.49f : 0.0f;
    const BlockLayout l = LayoutOf(r);
    Block<std::uint16_t> b;
    NormalWeights w;
    alignas(32) float composed[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        b.Load(r, l, base, n);
        WeightsOf<Depth16>(b.srcAlpha, r.opacity, n, w.e);
        float* __restrict ab = b.dstAlpha;
        // At opacity 1 a pixel whose source alpha is 0 is left alone, its alpha included.
        const float* __restrict as = b.srcAlpha ? b.srcAlpha : w.e;
        for (std::int32_t i = 0; i < n; ++i) {
            const bool skip = one && as[i] == 0.0f;
            const float g = (1.0f - w.e[i]) * Depth16::Unit(ab[i]);
            const float t = g + w.e[i];
            const float live = skip ? 0.0f : t != 0.0f ? 1.0f : 0.0f;
            const float div = live != 0.0f ? t : 1.0f;
            w.ks[i] = w.e[i] / div;
            w.kd[i] = g / div;
            w.live[i] = live;
            composed[i] = t;
            w.ao[i] = skip ? 0.0f : 1.0f;
        }
        if (r.writeAlpha) {
            StoreUnits<Depth16>(n, composed);
            Keep(n, w.ao, composed, ab);
        }
        NormalComponents<Depth16>(r.channels, n, b, w, offset);
        b.Store(r, l, base, n, r.writeAlpha);
    }
}

inline void NormalFloat(const BlendRow<float>& r)
{
    const bool one = r.opacity == 1.0f;
    if (!r.dstAlpha || (one && !r.srcAlpha)) {
        CopyFloat(r);
        return;
    }
    if (NeedsReference(r)) {
        GetReferenceBlendKernels().normalFloat(r);
        return;
    }
    if (!one && !r.srcAlpha && r.writeAlpha && r.opacity == 0.0f)
        return;
    const BlockLayout l = LayoutOf(r);
    Block<float> b;
    NormalWeights w;
    alignas(32) float written[kBlock];
    for (std::int32_t base = 0; base < r.count; base += kBlock) {
        const std::int32_t n = r.count - base < kBlock ? r.count - base : kBlock;
        b.Load(r, l, base, n);
        float* __restrict ab = b.dstAlpha;
        alignas(32) float full[kBlock];
        if (!b.srcAlpha)
            Fill(n, full, 1.0f);
        const float* __restrict sa = b.srcAlpha ? b.srcAlpha : full;
        for (std::int32_t i = 0; i < n; ++i) {
            const float as = sa[i];
            const bool skip = one && as == 0.0f;
            const float e = r.opacity * as;
            const float q = (1.0f - e) * ab[i];
            const float ao = e + q;
            w.ks[i] = e;
            w.kd[i] = q;
            w.ao[i] = ao;
            // Composed unless left alone, or the alpha is 0 or NaN.
            w.live[i] = skip ? 0.0f : std::fabs(ao) > 0.0f ? 1.0f : 0.0f;
            written[i] = skip ? ab[i] : ao;
        }
        if (r.writeAlpha)
            std::memcpy(ab, written, sizeof(float) * static_cast<std::size_t>(n));
        NormalComponents<DepthFloat>(r.channels, n, b, w, 0.0f);
        b.Store(r, l, base, n, r.writeAlpha);
    }
}

inline BlendKernelTable MakeBlendKernelTable(const char* name)
{
    return BlendKernelTable{
        name,   Separable8, Separable16, SeparableFloat, Copy8,
        Copy16, CopyFloat,  Normal8,     Normal16,       NormalFloat,
    };
}

} // namespace gs::kernels::QM_KERNEL_SET

#pragma once
// The bodies of the sample functions, compiled once per instruction set: each variant file defines
// QM_KERNEL_SET (baseline, avx2) and includes this header, which puts the bodies into the namespace
// gs::kernels::<set>. The functions are written out per layout (value type, channel count,
// bilinear or bicubic, integer or float weights) from one body, so that the per-sample path
// carries no type switches. The vector paths compute with the reference's products and sums in its
// order (no fused multiply-add), so that every variant writes the same values.

#include "foundation/services/GSMathTables.h"
#include "picture/sampling/PixelSampler_p.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__AVX2__)
#include <immintrin.h>
#endif

#ifndef QM_KERNEL_SET
#error "define QM_KERNEL_SET (the instruction set) before including the kernel bodies"
#endif

namespace gs::kernels::QM_KERNEL_SET {

template <class T> constexpr bool kInteger = std::numeric_limits<T>::is_integer;

// A value as a float; bytes through the ramp table, a load instead of a conversion.
inline float ToFloat(std::uint8_t v)
{
    return RampTable[v];
}
inline float ToFloat(std::uint16_t v)
{
    return static_cast<float>(v);
}
inline float ToFloat(float v)
{
    return v;
}

// Keeps a position within the range of an int32 grid position; a NaN goes far outside the
// picture, where every edge mode has an answer.
inline float SafeCoordinate(float v)
{
    return v >= -1.0e9f ? (v <= 1.0e9f ? v : 1.0e9f) : -1.0e9f;
}

inline std::uint16_t ClampWord(std::int32_t v)
{
    return static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
}

// Truncation of a value limited to the range of T (floats pass through).
template <class T> inline T TruncClamped(float v)
{
    if constexpr (kInteger<T>)
        return static_cast<T>(std::min(std::max(v, 0.0f), static_cast<float>(std::numeric_limits<T>::max())));
    else
        return v;
}

// The opaque value of a float-weighted bicubic sum.
template <class T> inline T StoreCubicFloat(float v)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return ByteClampTable[static_cast<std::int32_t>(v + 0.49f)];
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<std::uint16_t>(std::min(std::max(v, 0.0f), 65535.0f) + 0.49f);
    else
        return v;
}

// A bilinear value, rounded for integer depths (a convex mix stays within the range).
template <class T> inline T StoreLinear(float v)
{
    if constexpr (kInteger<T>)
        return static_cast<T>(v + 0.49f);
    else
        return v;
}

// The channel value Q / N of a masked sample whose coverage is wanted (bicubic).
template <class T, bool NoRound> inline T StoreCubicCovered(float v)
{
    if constexpr (std::is_same_v<T, std::uint8_t>) {
        if constexpr (!NoRound)
            v += 0.49f;
        return static_cast<T>(std::min(std::max(v, 0.0f), 255.0f));
    } else if constexpr (std::is_same_v<T, std::uint16_t>) {
        return v < 0.0f ? std::uint16_t(0) : static_cast<std::uint16_t>(std::min(v, 65535.0f) + 0.49f);
    } else {
        return v;
    }
}

// The outside colour as a float of the picture's depth (composite: Q + (1 - N) o).
template <class T> inline float OutsideValue(const PixelSampler* s, std::int32_t c)
{
    if constexpr (std::is_same_v<T, std::uint8_t>)
        return RampTable[s->outsideBytes[c]];
    else if constexpr (std::is_same_v<T, std::uint16_t>)
        return static_cast<float>(s->outsideWords[c]);
    else
        return s->outsideFloats[c];
}

// The outside colour written as a finished pixel (16-bit: each outside byte on both halves).
template <class T, int C> inline void WriteOutside(const PixelSampler* s, T* out)
{
    for (int c = 0; c < C; ++c) {
        if constexpr (std::is_same_v<T, std::uint8_t>)
            out[c] = s->outsideBytes[c];
        else if constexpr (std::is_same_v<T, std::uint16_t>)
            out[c] = static_cast<std::uint16_t>(s->outsideBytes[c] * 257);
        else
            out[c] = s->outsideFloats[c];
    }
}

template <class T> inline void WriteFullCoverage(void* coverage)
{
    if (!coverage)
        return;
    if constexpr (kInteger<T>)
        *static_cast<T*>(coverage) = std::numeric_limits<T>::max();
    else
        *static_cast<T*>(coverage) = 1.0f;
}

// The neighbourhood of a position: fetched, with the fractions and the table entries.
struct Grid
{
    float fx;
    float fy;
    std::int32_t kx;
    std::int32_t ky;
};

template <class T, bool Cubic> inline Grid FetchAround(PixelSampler* s, const GSTPoint<float>* position)
{
    float x = position->x;
    float y = position->y;
    if (s->edgeRemap)
        s->RemapEdges<T>(x, y);
    x = SafeCoordinate(x) - 0.5f;
    y = SafeCoordinate(y) - 0.5f;
    // floor, exact for the range SafeCoordinate keeps.
    auto ix = static_cast<std::int32_t>(x);
    ix -= x < static_cast<float>(ix) ? 1 : 0;
    auto iy = static_cast<std::int32_t>(y);
    iy -= y < static_cast<float>(iy) ? 1 : 0;
    const auto flx = static_cast<float>(ix);
    const auto fly = static_cast<float>(iy);
    Grid g;
    g.fx = x - flx;
    g.fy = y - fly;
    g.kx = static_cast<std::int32_t>(g.fx * 255.99f);
    g.ky = static_cast<std::int32_t>(g.fy * 255.99f);
    if constexpr (Cubic)
        s->Fetcher<T>().Fetch(ix - 1, iy - 1);
    else
        s->Fetcher<T>().Fetch(ix, iy);
    return g;
}

// The weighted sums of a block with mask values: N and Q_c (premultiplied), float weights.
template <class T, int C, bool Cubic>
inline float MaskedSums(const PixelNeighbourhood<T>& f, const Grid& g, std::int32_t stride,
                        std::int32_t first, float* q)
{
    constexpr int n = Cubic ? 4 : 2;
    float wx[n];
    float wy[n];
    if constexpr (Cubic) {
        for (int k = 0; k < 4; ++k) {
            wx[k] = CubicWeightTable[g.kx][k];
            wy[k] = CubicWeightTable[g.ky][k];
        }
    } else {
        wx[0] = 1.0f - g.fx;
        wx[1] = g.fx;
        wy[0] = 1.0f - g.fy;
        wy[1] = g.fy;
    }
    float N = 0.0f;
    for (int c = 0; c < C; ++c)
        q[c] = 0.0f;
    for (int r = 0; r < n; ++r) {
        const T* p = f.rows[r] + first;
        const T* m = f.maskRows[r];
        float rowN = 0.0f;
        float rowQ[C] = {};
        for (int k = 0; k < n; ++k) {
            const float a = UnitOfSample(m[k]) * wx[k];
            rowN += a;
            for (int c = 0; c < C; ++c)
                rowQ[c] += a * ToFloat(p[k * stride + c]);
        }
        N += wy[r] * rowN;
        for (int c = 0; c < C; ++c)
            q[c] += wy[r] * rowQ[c];
    }
    return N;
}

// The opaque values of C channels from channel `first` on (block without mask values), written to
// out. The channels are computed into locals before anything is stored, so that the stores (bytes
// may alias anything) do not make the block's row pointers be read again.
template <class T, int C, bool Cubic, bool IntWeights>
inline void OpaquePixel(const PixelNeighbourhood<T>& f, const Grid& g, std::int32_t stride,
                        std::int32_t first, T* out)
{
    T result[C];
#if defined(__AVX2__)
    if constexpr (!Cubic && C == 4 && std::is_same_v<T, std::uint8_t>) {
        // The four channels at once, with the reference's products and sums in its order.
        const __m128i zero = _mm_setzero_si128();
        auto load = [&](const T* p) {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
        };
        const __m128 gx = _mm_set1_ps(1.0f - g.fx);
        const __m128 fx = _mm_set1_ps(g.fx);
        const __m128 fy = _mm_set1_ps(g.fy);
        const T* r0 = f.rows[0] + first;
        const T* r1 = f.rows[1] + first;
        const __m128 a0 = _mm_add_ps(_mm_mul_ps(gx, load(r0)), _mm_mul_ps(fx, load(r0 + stride)));
        const __m128 a1 = _mm_add_ps(_mm_mul_ps(gx, load(r1)), _mm_mul_ps(fx, load(r1 + stride)));
        const __m128 v = _mm_add_ps(_mm_add_ps(a0, _mm_mul_ps(fy, _mm_sub_ps(a1, a0))), _mm_set1_ps(0.49f));
        const __m128i i = _mm_cvttps_epi32(v);
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(i, zero), zero));
        std::memcpy(out, &packed, 4);
        return;
    }
#endif
    if constexpr (!Cubic) {
        const T* r0 = f.rows[0] + first;
        const T* r1 = f.rows[1] + first;
        const float gx = 1.0f - g.fx;
        for (int c = 0; c < C; ++c) {
            const float a0 = gx * ToFloat(r0[c]) + g.fx * ToFloat(r0[stride + c]);
            const float a1 = gx * ToFloat(r1[c]) + g.fx * ToFloat(r1[stride + c]);
            result[c] = StoreLinear<T>(a0 + g.fy * (a1 - a0));
        }
    } else if constexpr (IntWeights) {
        const std::int32_t* wx = CubicWeightTableInt[g.kx];
        const std::int32_t* wy = CubicWeightTableInt[g.ky];
        std::int32_t v[C] = {};
        for (int r = 0; r < 4; ++r) {
            const T* p = f.rows[r] + first;
            for (int c = 0; c < C; ++c) {
                const std::int32_t s = (wx[0] * p[c] + wx[1] * p[stride + c] + wx[2] * p[2 * stride + c] +
                                        wx[3] * p[3 * stride + c]) >>
                                       8;
                v[c] += wy[r] * s;
            }
        }
        for (int c = 0; c < C; ++c) {
            if constexpr (std::is_same_v<T, std::uint8_t>)
                result[c] = ByteClampTable[v[c] >> 8];
            else
                result[c] = ClampWord(v[c] >> 8);
        }
    } else {
        const float* wx = CubicWeightTable[g.kx];
        const float* wy = CubicWeightTable[g.ky];
        float v[C] = {};
        for (int r = 0; r < 4; ++r) {
            const T* p = f.rows[r] + first;
            for (int c = 0; c < C; ++c)
                v[c] += wy[r] * (wx[0] * ToFloat(p[c]) + wx[1] * ToFloat(p[stride + c]) +
                                 wx[2] * ToFloat(p[2 * stride + c]) + wx[3] * ToFloat(p[3 * stride + c]));
        }
        for (int c = 0; c < C; ++c)
            result[c] = StoreCubicFloat<T>(v[c]);
    }
    for (int c = 0; c < C; ++c)
        out[c] = result[c];
}

// One sample function per layout: T the value type, C the channels, Cubic or bilinear, integer
// or float weights for the opaque bicubic sums, NoRound for the 8-bit grey member whose covered
// bicubic channel is truncated without a rounding term.
template <class T, int C, bool Cubic, bool IntWeights, bool NoRound>
void SampleLayout(PixelSampler* s, const GSTPoint<float>* position, void* pixel, void* coverage)
{
    const Grid g = FetchAround<T, Cubic>(s, position);
    const PixelNeighbourhood<T>& f = s->Fetcher<T>();
    T* out = static_cast<T*>(pixel);
    if (!f.maskRows[0]) {
        OpaquePixel<T, C, Cubic, IntWeights>(f, g, C, 0, out);
        WriteFullCoverage<T>(coverage);
        return;
    }
    float q[C];
    const float N = MaskedSums<T, C, Cubic>(f, g, C, 0, q);
    if (!(std::fabs(N) >= 1.0e-5f)) {
        // Transparent: nothing of the picture reaches the position.
        if (coverage) {
            *static_cast<T*>(coverage) = T(0);
            if constexpr (!kInteger<T>)
                WriteOutside<T, C>(s, out);
        } else {
            WriteOutside<T, C>(s, out);
        }
        return;
    }
    if (coverage) {
        if constexpr (std::is_same_v<T, std::uint8_t>) {
            if constexpr (Cubic)
                *static_cast<T*>(coverage) = static_cast<T>(std::min(std::max(N * 255.49f, 0.0f), 255.0f));
            else
                *static_cast<T*>(coverage) =
                    static_cast<T>(std::min(std::max(std::floor(N * 255.49f), 0.0f), 255.0f));
        } else if constexpr (std::is_same_v<T, std::uint16_t>) {
            *static_cast<T*>(coverage) =
                static_cast<T>(std::floor(std::min(std::max(N * 65535.49f, 0.0f), 65535.0f)));
        } else {
            *static_cast<T*>(coverage) = N;
        }
    }
    const float inverse = 1.0f / N;
    if (!Cubic || coverage) {
        for (int c = 0; c < C; ++c) {
            if constexpr (Cubic)
                out[c] = StoreCubicCovered<T, NoRound>(q[c] * inverse);
            else
                out[c] =
                    kInteger<T> ? TruncClamped<T>(q[c] * inverse + 0.49f) : static_cast<T>(q[c] * inverse);
        }
        return;
    }
    if (s->composite) {
        const float uncovered = 1.0f - N;
        for (int c = 0; c < C; ++c)
            out[c] = TruncClamped<T>(q[c] + uncovered * OutsideValue<T>(s, c));
    } else {
        for (int c = 0; c < C; ++c)
            out[c] = TruncClamped<T>(q[c] * inverse);
    }
}

// One channel of an n-channel picture, bicubic, always composited over the outside level.
template <class T, bool IntWeights>
void SampleChannel(PixelSampler* s, const GSTPoint<float>* position, void* value)
{
    const Grid g = FetchAround<T, true>(s, position);
    const PixelNeighbourhood<T>& f = s->Fetcher<T>();
    T* out = static_cast<T*>(value);
    const std::int32_t stride = f.valuesPerPixel;
    if (!f.maskRows[0]) {
        OpaquePixel<T, 1, true, IntWeights>(f, g, stride, s->channel, out);
        return;
    }
    float q[1];
    const float N = MaskedSums<T, 1, true>(f, g, stride, s->channel, q);
    const float level = OutsideValue<T>(s, 0);
    if (!(std::fabs(N) >= 1.0e-5f)) {
        *out = static_cast<T>(level);
        return;
    }
    *out = TruncClamped<T>(q[0] + (1.0f - N) * level);
}

template <class T, int C, bool IntWeights, bool NoRound = false> constexpr SamplePair Pair()
{
    return {&SampleLayout<T, C, true, IntWeights, NoRound>, &SampleLayout<T, C, false, IntWeights, NoRound>};
}

// The table of this instruction set's sample functions.
inline SamplerKernelTable MakeSamplerTable()
{
    using U8 = std::uint8_t;
    using U16 = std::uint16_t;
    SamplerKernelTable t;
    t.layouts[kLayoutGrey8] = Pair<U8, 1, true, true>();
    t.layouts[kLayoutRGB8] = Pair<U8, 3, true>();
    t.layouts[kLayoutCMYK8] = Pair<U8, 4, false>();
    t.layouts[kLayoutQuad8] = Pair<U8, 4, true>();
    t.layouts[kLayoutQuad16] = Pair<U16, 4, true>();
    t.layouts[kLayoutFloat1] = Pair<float, 1, false>();
    t.layouts[kLayoutFloat2] = Pair<float, 2, false>();
    t.layouts[kLayoutFloat3] = Pair<float, 3, false>();
    t.layouts[kLayoutFloat4] = Pair<float, 4, false>();
    t.layouts[kLayoutGrey16] = Pair<U16, 1, false>();
    t.layouts[kLayoutRGB16] = Pair<U16, 3, true>();
    t.layouts[kLayoutCMYK16] = Pair<U16, 4, false>();
    t.channel8 = &SampleChannel<U8, true>;
    t.channel16 = &SampleChannel<U16, false>;
    t.channelFloat = &SampleChannel<float, false>;
    return t;
}

const SamplerKernelTable& SamplerTable()
{
    static const SamplerKernelTable table = MakeSamplerTable();
    return table;
}

} // namespace gs::kernels::QM_KERNEL_SET

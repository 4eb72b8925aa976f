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
#include <new>
#include <type_traits>

#if defined(__AVX2__)
#include "picture/scaling/PixelLanes_p.h"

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

// The position of pixel i of a run.
inline GSTPoint<float> RunPosition(const SampleRun* run, std::int32_t i)
{
    const auto k = static_cast<double>(i);
    return {static_cast<float>(run->x + k * run->dx), static_cast<float>(run->y + k * run->dy)};
}

#if defined(__AVX2__)
// Byte c of each 32-bit lane as a float; shifts and masks, which leave the shuffle unit to the
// loads and permutations around them.
inline __m256 ChannelFloats(__m256i v, int c)
{
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    if (c == 0)
        return _mm256_cvtepi32_ps(_mm256_and_si256(v, byteMask));
    if (c == 3)
        return _mm256_cvtepi32_ps(_mm256_srli_epi32(v, 24));
    return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8 * c), byteMask));
}

// The pixel at each of eight byte offsets (left) and the pixel right of it (right), each in the low
// C bytes of a 32-bit lane: one 64-bit read per pixel pair, eight bytes from the pixel's start.
template <int C> inline void GatherPixelPairs(const int* base, __m256i offsets, __m256i& left, __m256i& right)
{
    const auto* words = reinterpret_cast<const long long*>(base);
    const __m256i a = _mm256_i32gather_epi64(words, _mm256_castsi256_si128(offsets), 1);
    const __m256i b = _mm256_i32gather_epi64(words, _mm256_extracti128_si256(offsets, 1), 1);
    // The low halves of the 64-bit lanes of a (pixels 0-3) and b (4-7), back in pixel order.
    const auto lows = [](__m256i x, __m256i y) {
        const __m256 mixed = _mm256_shuffle_ps(_mm256_castsi256_ps(x), _mm256_castsi256_ps(y), 0x88);
        return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), 0xD8);
    };
    left = lows(a, b);
    right = lows(_mm256_srli_epi64(a, 8 * C), _mm256_srli_epi64(b, 8 * C));
}

// Bilinear 8-bit pixels of C (3 or 4) channels, eight at a time, for every group of eight whose
// 2 x 2 blocks all lie inside the picture and whose positions the edge scale leaves alone; the
// other groups go through the per-pixel function. The products and sums are the per-pixel
// function's, in its order, so that each pixel is the one it writes. Answers the pixels done
// (a multiple of eight; the caller samples the rest).
template <int C>
std::int32_t LinearBytesRun(PixelSampler* s, const SampleRun* run, std::int32_t count, std::uint8_t* out,
                            std::uint8_t* coverage)
{
    PixelNeighbourhood8& f = s->fetch8;
    std::uint8_t* const* rowTable = f.RowTable();
    std::uint8_t* const* maskTable = f.MaskRowTable();
    // The wrap mode folds every origin, inside too (the edge scale replaces it by clamp and
    // transparent, which read inside blocks straight).
    if (!rowTable || f.height < 2 || f.width < 4 || (!s->edgeRemap && (f.edgeMode & kEdgeWrap)))
        return 0;
    // The gathers read eight bytes from each block's first pixel and four from its first mask
    // value: the last origin read so stays inside its row.
    const std::int32_t lastX = maskTable ? f.width - 4 : f.width - (C == 4 ? 2 : 3);
    const std::int32_t lastY = f.height - 2;
    const std::int64_t rowBytes = rowTable[1] - rowTable[0];
    const std::int64_t maskBytes = maskTable ? maskTable[1] - maskTable[0] : 0;
    constexpr std::int64_t kOffsetLimit = std::int64_t{1} << 30;
    if (rowBytes <= 0 || rowBytes * f.height >= kOffsetLimit || maskBytes < 0 ||
        maskBytes * f.height >= kOffsetLimit)
        return 0;
    const auto* base = reinterpret_cast<const int*>(rowTable[0]);
    const auto* maskBase = maskTable ? reinterpret_cast<const int*>(maskTable[0]) : nullptr;
    const __m256i rowStep = _mm256_set1_epi32(static_cast<std::int32_t>(rowBytes));
    const __m256i maskStep = _mm256_set1_epi32(static_cast<std::int32_t>(maskBytes));
    const __m256i channels = _mm256_set1_epi32(C);
    const __m256i lastXv = _mm256_set1_epi32(lastX);
    const __m256i lastYv = _mm256_set1_epi32(lastY);
    const __m256i zeroInt = _mm256_setzero_si256();
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m256 byteUnit = _mm256_set1_ps(ByteToUnitTable[1]);
    // Two row loads read 32 bytes from the first block's pixel and 8 from its mask value.
    const std::int32_t nearLastX = std::min(f.width - (C == 4 ? 8 : 11), maskTable ? f.width - 8 : f.width);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 rounding = _mm256_set1_ps(0.49f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 full = _mm256_set1_ps(255.0f);
    const __m256d x0 = _mm256_set1_pd(run->x);
    const __m256d y0 = _mm256_set1_pd(run->y);
    const __m256d dx = _mm256_set1_pd(run->dx);
    const __m256d dy = _mm256_set1_pd(run->dy);
    const __m256 remapLow[2] = {_mm256_set1_ps(s->remap[0]), _mm256_set1_ps(s->remap[1])};
    const __m256 remapHigh[2] = {_mm256_set1_ps(s->remap[2]), _mm256_set1_ps(s->remap[3])};
    // The pixel indices of the group as doubles (exact), for the run's positions.
    __m256d indexLow = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    __m256d indexHigh = _mm256_setr_pd(4.0, 5.0, 6.0, 7.0);
    const __m256d eight = _mm256_set1_pd(8.0);
    const auto positions = [&](__m256d start, __m256d step) {
        const __m256d lo = _mm256_add_pd(start, _mm256_mul_pd(indexLow, step));
        const __m256d hi = _mm256_add_pd(start, _mm256_mul_pd(indexHigh, step));
        return _mm256_set_m128(_mm256_cvtpd_ps(hi), _mm256_cvtpd_ps(lo));
    };
    const auto channel = [](__m256i v, int c) { return ChannelFloats(v, c); };
    // The per-pixel function of the groups not served here (bilinear: its weight and rounding
    // choices apply to bicubic sums only).
    constexpr auto pixel = &SampleLayout<std::uint8_t, C, false, true, false>;
    std::int32_t i = 0;
    for (; i + 8 <= count;
         i += 8, indexLow = _mm256_add_pd(indexLow, eight), indexHigh = _mm256_add_pd(indexHigh, eight)) {
        std::uint8_t* pixels = out + static_cast<std::ptrdiff_t>(i) * C;
        std::uint8_t* cov = coverage ? coverage + i : nullptr;
        __m256 x = positions(x0, dx);
        __m256 y = positions(y0, dy);
        bool inside = true;
        if (s->edgeRemap) {
            const __m256 kept = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(x, remapLow[0], _CMP_GE_OQ),
                                                            _mm256_cmp_ps(x, remapHigh[0], _CMP_LE_OQ)),
                                              _mm256_and_ps(_mm256_cmp_ps(y, remapLow[1], _CMP_GE_OQ),
                                                            _mm256_cmp_ps(y, remapHigh[1], _CMP_LE_OQ)));
            inside = _mm256_movemask_ps(kept) == 0xFF;
        }
        x = _mm256_sub_ps(x, half);
        y = _mm256_sub_ps(y, half);
        const __m256 flx = _mm256_floor_ps(x);
        const __m256 fly = _mm256_floor_ps(y);
        // Out of the int32 range (and NaN) converts to INT_MIN, which fails the test below.
        const __m256i ix = _mm256_cvttps_epi32(flx);
        const __m256i iy = _mm256_cvttps_epi32(fly);
        const __m256i outside = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpgt_epi32(ix, lastXv), _mm256_cmpgt_epi32(iy, lastYv)),
            _mm256_or_si256(_mm256_cmpgt_epi32(zeroInt, ix), _mm256_cmpgt_epi32(zeroInt, iy)));
        if (!inside || !_mm256_testz_si256(outside, outside)) {
            for (std::int32_t k = 0; k < 8; ++k) {
                const GSTPoint<float> p = RunPosition(run, i + k);
                pixel(s, &p, pixels + k * C, cov ? cov + k : nullptr);
            }
            continue;
        }
        const __m256 fx = _mm256_sub_ps(x, flx);
        const __m256 fy = _mm256_sub_ps(y, fly);
        const __m256 gx = _mm256_sub_ps(one, fx);
        // The blocks' pixels (and mask values): from two row loads when the eight blocks share
        // their rows and lie within eight pixels (along a row, enlarged or mildly reduced), else
        // gathered.
        __m256i p00, p01, p10, p11, m00, m01, m10, m11;
        const std::int32_t firstX = std::min(_mm256_cvtsi256_si32(ix), _mm256_extract_epi32(ix, 7));
        const std::int32_t firstY = _mm256_cvtsi256_si32(iy);
        const __m256i rel = _mm256_sub_epi32(ix, _mm256_set1_epi32(firstX));
        const __m256i relRight = _mm256_add_epi32(rel, _mm256_set1_epi32(1));
        const __m256i far = _mm256_or_si256(
            _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(6)),
            _mm256_xor_si256(_mm256_cmpeq_epi32(iy, _mm256_set1_epi32(firstY)), _mm256_set1_epi32(-1)));
        if (firstX <= nearLastX && _mm256_testz_si256(far, far)) {
            const __m256i v0 = ExpandPixels<C>(rowTable[firstY] + static_cast<std::ptrdiff_t>(firstX) * C);
            const __m256i v1 =
                ExpandPixels<C>(rowTable[firstY + 1] + static_cast<std::ptrdiff_t>(firstX) * C);
            p00 = _mm256_permutevar8x32_epi32(v0, rel);
            p01 = _mm256_permutevar8x32_epi32(v0, relRight);
            p10 = _mm256_permutevar8x32_epi32(v1, rel);
            p11 = _mm256_permutevar8x32_epi32(v1, relRight);
            if (maskBase) {
                const auto load = [&](std::int32_t y) {
                    return _mm256_cvtepu8_epi32(
                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(maskTable[y] + firstX)));
                };
                const __m256i mv0 = load(firstY);
                const __m256i mv1 = load(firstY + 1);
                m00 = _mm256_permutevar8x32_epi32(mv0, rel);
                m01 = _mm256_permutevar8x32_epi32(mv0, relRight);
                m10 = _mm256_permutevar8x32_epi32(mv1, rel);
                m11 = _mm256_permutevar8x32_epi32(mv1, relRight);
            }
        } else {
            const __m256i o0 =
                _mm256_add_epi32(_mm256_mullo_epi32(iy, rowStep), _mm256_mullo_epi32(ix, channels));
            GatherPixelPairs<C>(base, o0, p00, p01);
            GatherPixelPairs<C>(base, _mm256_add_epi32(o0, rowStep), p10, p11);
            if (maskBase) {
                const __m256i mo0 = _mm256_add_epi32(_mm256_mullo_epi32(iy, maskStep), ix);
                const __m256i m0 = _mm256_i32gather_epi32(maskBase, mo0, 1);
                const __m256i m1 = _mm256_i32gather_epi32(maskBase, _mm256_add_epi32(mo0, maskStep), 1);
                m00 = _mm256_and_si256(m0, byteMask);
                m01 = _mm256_and_si256(_mm256_srli_epi32(m0, 8), byteMask);
                m10 = _mm256_and_si256(m1, byteMask);
                m11 = _mm256_and_si256(_mm256_srli_epi32(m1, 8), byteMask);
            }
        }
        __m256i packed = _mm256_setzero_si256();
        if (!maskBase) {
            for (int c = 0; c < C; ++c) {
                const __m256 a0 =
                    _mm256_add_ps(_mm256_mul_ps(gx, channel(p00, c)), _mm256_mul_ps(fx, channel(p01, c)));
                const __m256 a1 =
                    _mm256_add_ps(_mm256_mul_ps(gx, channel(p10, c)), _mm256_mul_ps(fx, channel(p11, c)));
                const __m256 v =
                    _mm256_add_ps(_mm256_add_ps(a0, _mm256_mul_ps(fy, _mm256_sub_ps(a1, a0))), rounding);
                packed = _mm256_or_si256(packed, _mm256_slli_epi32(_mm256_cvttps_epi32(v), 8 * c));
            }
            if (cov)
                std::memset(cov, 255, 8);
        } else {
            // The unit value of a mask byte j is j times the unit of 1, as its table holds it.
            const auto unit = [&](__m256i m) { return _mm256_mul_ps(_mm256_cvtepi32_ps(m), byteUnit); };
            const __m256 gy = _mm256_sub_ps(one, fy);
            const __m256 a00 = _mm256_mul_ps(unit(m00), gx);
            const __m256 a01 = _mm256_mul_ps(unit(m01), fx);
            const __m256 a10 = _mm256_mul_ps(unit(m10), gx);
            const __m256 a11 = _mm256_mul_ps(unit(m11), fx);
            const __m256 N = _mm256_add_ps(_mm256_mul_ps(gy, _mm256_add_ps(a00, a01)),
                                           _mm256_mul_ps(fy, _mm256_add_ps(a10, a11)));
            // Transparent pixels (nothing of the picture reaches them) are rare inside a picture:
            // a group with one goes through the per-pixel function.
            const __m256 absN = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), N);
            if (_mm256_movemask_ps(_mm256_cmp_ps(absN, _mm256_set1_ps(1.0e-5f), _CMP_GE_OQ)) != 0xFF) {
                for (std::int32_t k = 0; k < 8; ++k) {
                    const GSTPoint<float> p = RunPosition(run, i + k);
                    pixel(s, &p, pixels + k * C, cov ? cov + k : nullptr);
                }
                continue;
            }
            const __m256 inverse = _mm256_div_ps(one, N);
            for (int c = 0; c < C; ++c) {
                const __m256 r0 =
                    _mm256_add_ps(_mm256_mul_ps(a00, channel(p00, c)), _mm256_mul_ps(a01, channel(p01, c)));
                const __m256 r1 =
                    _mm256_add_ps(_mm256_mul_ps(a10, channel(p10, c)), _mm256_mul_ps(a11, channel(p11, c)));
                const __m256 q = _mm256_add_ps(_mm256_mul_ps(gy, r0), _mm256_mul_ps(fy, r1));
                const __m256 v = _mm256_add_ps(_mm256_mul_ps(q, inverse), rounding);
                const __m256 clamped = _mm256_min_ps(_mm256_max_ps(v, zero), full);
                packed = _mm256_or_si256(packed, _mm256_slli_epi32(_mm256_cvttps_epi32(clamped), 8 * c));
            }
            if (cov) {
                const __m256 level = _mm256_min_ps(
                    _mm256_max_ps(_mm256_floor_ps(_mm256_mul_ps(N, _mm256_set1_ps(255.49f))), zero), full);
                const __m256i levels = _mm256_cvttps_epi32(level);
                const __m128i words =
                    _mm_packs_epi32(_mm256_castsi256_si128(levels), _mm256_extracti128_si256(levels, 1));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(cov), _mm_packus_epi16(words, words));
            }
        }
        StorePixels<C>(pixels, packed);
    }
    return i;
}

// Bilinear 8-bit pixels of C (3 or 4) channels along a picture row (a run without a vertical step)
// of a picture without a mask, in two passes: every source row is interpolated along the run's
// columns once (kept in the sampler's row cache, so that the next rows of an enlargement reuse
// it), and each output pixel mixes two such rows. Every value is the per-pixel function's: the
// same products and sums in the same order. Answers false, having written nothing, for the runs it
// does not serve: a vertical step, a step longer than a pixel or reversed, an edge scale, edge
// modes other than clamp and transparent, a row pair reaching past a transparent edge, and the
// first run of new positions after the first run since set-up.
template <int C>
bool LinearBytesRows(PixelSampler* s, const SampleRun* run, std::int32_t count, std::uint8_t* out,
                     std::uint8_t* coverage)
{
    PixelNeighbourhood8& f = s->fetch8;
    std::uint8_t* const* rowTable = f.RowTable();
    const bool clamp = f.edgeMode == kEdgeClamp;
    if (!rowTable || f.MaskRowTable() || s->edgeRemap || (!clamp && f.edgeMode != kEdgeTransparent) ||
        run->dy != 0.0 || !(run->dx > 0.0 && run->dx <= 1.0) || count < 16 || f.width < 16 || f.height < 1)
        return false;
    // Positions well inside the range where the per-pixel function takes them unchanged.
    const double lastX = run->x + static_cast<double>(count - 1) * run->dx;
    if (!(run->x >= -1.0e8 && lastX <= 1.0e8 && run->y >= -1.0e8 && run->y <= 1.0e8))
        return false;
    const float y = static_cast<float>(run->y) - 0.5f;
    const float fly = std::floor(y);
    const float fy = y - fly;
    const auto iy = static_cast<std::int32_t>(fly);
    const std::int32_t lastRow = f.height - 1;
    std::int32_t r0 = iy;
    std::int32_t r1 = iy + 1;
    if (clamp) {
        r0 = std::clamp(r0, 0, lastRow);
        r1 = std::clamp(r1, 0, lastRow);
    } else if (iy < 0 || iy + 1 > lastRow) {
        return false;
    }

    SampleRowCache& cache = s->rowCache;
    const std::int32_t groups = (count + 7) / 8;
    const std::size_t padded = static_cast<std::size_t>(groups) * 8;
    const std::int32_t lastColumn = f.width - 1;
    if (cache.count != count || cache.x != run->x || cache.dx != run->dx) {
        // The first run after set-up is laid out at once (a band of an enlargement starts with
        // it); later runs at new positions wait until they come twice.
        const bool first = cache.count < 0 && cache.pendingCount < 0;
        if (!first &&
            (cache.pendingCount != count || cache.pendingX != run->x || cache.pendingDx != run->dx)) {
            cache.pendingX = run->x;
            cache.pendingDx = run->dx;
            cache.pendingCount = count;
            return false;
        }
        try {
            cache.groupFirst.resize(static_cast<std::size_t>(groups));
            cache.left.resize(padded);
            cache.right.resize(padded);
            cache.fx.resize(padded);
            cache.gx.resize(padded);
            cache.rows[0].resize(padded * C);
            cache.rows[1].resize(padded * C);
        } catch (const std::bad_alloc&) {
            cache.Reset();
            return false;
        }
        cache.rowOf[0] = cache.rowOf[1] = -1;
        for (std::int32_t g = 0; g < groups; ++g) {
            bool vector = (g + 1) * 8 <= count;
            bool perPixel = false;
            for (std::int32_t k = 0; k < 8; ++k) {
                const auto i = static_cast<std::size_t>(g * 8 + k);
                if (static_cast<std::int32_t>(i) >= count) {
                    cache.left[i] = cache.right[i] = 0;
                    cache.fx[i] = cache.gx[i] = 0.0f;
                    continue;
                }
                const GSTPoint<float> p = RunPosition(run, static_cast<std::int32_t>(i));
                const float x = p.x - 0.5f;
                const float flx = std::floor(x);
                auto a = static_cast<std::int32_t>(flx);
                auto b = a + 1;
                cache.fx[i] = x - flx;
                cache.gx[i] = 1.0f - cache.fx[i];
                if (a < 0 || b > lastColumn) {
                    vector = false;
                    perPixel = perPixel || !clamp;
                    a = std::clamp(a, 0, lastColumn);
                    b = std::clamp(b, 0, lastColumn);
                }
                cache.left[i] = a;
                cache.right[i] = b;
            }
            // Two 32-byte loads from the group's first column and the one after it hold the
            // group's columns when they lie within eight pixels of it.
            const std::int32_t first = cache.left[static_cast<std::size_t>(g) * 8];
            if (vector) {
                const std::int32_t last = cache.left[static_cast<std::size_t>(g) * 8 + 7];
                vector = last - first <= 7 && (static_cast<std::int64_t>(first) + 1) * C + 32 <=
                                                  static_cast<std::int64_t>(f.width) * C;
            }
            cache.groupFirst[static_cast<std::size_t>(g)] = perPixel ? -1 : (vector ? first : -2);
        }
        cache.x = run->x;
        cache.dx = run->dx;
        cache.count = count;
    }

    const auto channel = [](__m256i v, int c) { return ChannelFloats(v, c); };
    // One source row interpolated along the columns into the planes (channel c at c x padded).
    const auto interpolate = [&](const std::uint8_t* src, float* planes) {
        for (std::int32_t g = 0; g < groups; ++g) {
            const std::int32_t first = cache.groupFirst[static_cast<std::size_t>(g)];
            const std::size_t i0 = static_cast<std::size_t>(g) * 8;
            if (first >= 0) {
                const __m256i rel = _mm256_sub_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cache.left.data() + i0)),
                    _mm256_set1_epi32(first));
                const __m256i v0 = ExpandPixels<C>(src + static_cast<std::ptrdiff_t>(first) * C);
                const __m256i p0 = _mm256_permutevar8x32_epi32(v0, rel);
                // The right-hand columns come from the same load when they lie within it.
                const __m256i p1 =
                    cache.left[i0 + 7] - first <= 6
                        ? _mm256_permutevar8x32_epi32(v0, _mm256_add_epi32(rel, _mm256_set1_epi32(1)))
                        : _mm256_permutevar8x32_epi32(
                              ExpandPixels<C>(src + static_cast<std::ptrdiff_t>(first + 1) * C), rel);
                const __m256 gx = _mm256_loadu_ps(cache.gx.data() + i0);
                const __m256 fx = _mm256_loadu_ps(cache.fx.data() + i0);
                for (int c = 0; c < C; ++c)
                    _mm256_storeu_ps(
                        planes + static_cast<std::size_t>(c) * padded + i0,
                        _mm256_add_ps(_mm256_mul_ps(gx, channel(p0, c)), _mm256_mul_ps(fx, channel(p1, c))));
            } else if (first == -2) {
                const std::size_t end = std::min(i0 + 8, static_cast<std::size_t>(count));
                for (std::size_t i = i0; i < end; ++i) {
                    const std::uint8_t* a = src + static_cast<std::ptrdiff_t>(cache.left[i]) * C;
                    const std::uint8_t* b = src + static_cast<std::ptrdiff_t>(cache.right[i]) * C;
                    for (int c = 0; c < C; ++c)
                        planes[static_cast<std::size_t>(c) * padded + i] =
                            cache.gx[i] * ToFloat(a[c]) + cache.fx[i] * ToFloat(b[c]);
                }
            }
        }
    };
    // The cached row r, interpolated into the slot that does not hold the row kept beside it.
    const auto rowPlanes = [&](std::int32_t r, std::int32_t keep) -> const float* {
        for (int k = 0; k < 2; ++k) {
            if (cache.rowOf[k] == r)
                return cache.rows[k].data();
        }
        const int k = cache.rowOf[0] == keep ? 1 : 0;
        interpolate(rowTable[r], cache.rows[k].data());
        cache.rowOf[k] = r;
        return cache.rows[k].data();
    };
    const float* a0 = rowPlanes(r0, r1);
    const float* a1 = rowPlanes(r1, r0);

    const __m256 fyv = _mm256_set1_ps(fy);
    const __m256 rounding = _mm256_set1_ps(0.49f);
    constexpr auto pixel = &SampleLayout<std::uint8_t, C, false, true, false>;
    for (std::int32_t g = 0; g < groups; ++g) {
        const std::int32_t i0 = g * 8;
        std::uint8_t* pixels = out + static_cast<std::ptrdiff_t>(i0) * C;
        const std::int32_t n = std::min(8, count - i0);
        if (cache.groupFirst[static_cast<std::size_t>(g)] == -1) {
            for (std::int32_t k = 0; k < n; ++k) {
                const GSTPoint<float> p = RunPosition(run, i0 + k);
                pixel(s, &p, pixels + k * C, coverage ? coverage + i0 + k : nullptr);
            }
            continue;
        }
        if (coverage)
            std::memset(coverage + i0, 255, static_cast<std::size_t>(n));
        if (n < 8) {
            for (std::int32_t k = 0; k < n; ++k) {
                for (int c = 0; c < C; ++c) {
                    const std::size_t at =
                        static_cast<std::size_t>(c) * padded + static_cast<std::size_t>(i0 + k);
                    pixels[k * C + c] = StoreLinear<std::uint8_t>(a0[at] + fy * (a1[at] - a0[at]));
                }
            }
            continue;
        }
        __m256i levels[C];
        for (int c = 0; c < C; ++c) {
            const std::size_t at = static_cast<std::size_t>(c) * padded + static_cast<std::size_t>(i0);
            const __m256 v0 = _mm256_loadu_ps(a0 + at);
            const __m256 v1 = _mm256_loadu_ps(a1 + at);
            const __m256 v =
                _mm256_add_ps(_mm256_add_ps(v0, _mm256_mul_ps(fyv, _mm256_sub_ps(v1, v0))), rounding);
            levels[c] = _mm256_cvttps_epi32(v);
        }
        // The levels (0 to 255) packed to bytes, channel after channel in each half: four pixels'
        // first, second, third (and fourth) channels, put in pixel order by one shuffle.
        const __m256i pairs = _mm256_packs_epi32(levels[0], levels[1]);
        const __m256i rest = _mm256_packs_epi32(levels[2], levels[C - 1]);
        const __m256i planar = _mm256_packus_epi16(pairs, rest);
        if constexpr (C == 4) {
            const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                                   8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), _mm256_shuffle_epi8(planar, order));
        } else {
            const __m256i order = _mm256_setr_epi8(0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1, 0, 4,
                                                   8, 1, 5, 9, 2, 6, 10, 3, 7, 11, -1, -1, -1, -1);
            const __m256i interleaved = _mm256_shuffle_epi8(planar, order);
            const __m128i high = _mm256_extracti128_si256(interleaved, 1);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm256_castsi256_si128(interleaved));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + 12), high);
            const std::int32_t last = _mm_extract_epi32(high, 2);
            std::memcpy(pixels + 20, &last, 4);
        }
    }
    return true;
}
#endif

// A run of pixels: the per-pixel function at each position, with the bilinear 8-bit layouts of
// three and four channels eight at a time where the instruction set allows.
template <class T, int C, bool Cubic, bool IntWeights, bool NoRound>
void SampleSpanLayout(PixelSampler* s, const SampleRun* run, std::int32_t count, void* pixels, void* coverage)
{
    T* out = static_cast<T*>(pixels);
    T* cov = static_cast<T*>(coverage);
    std::int32_t i = 0;
#if defined(__AVX2__)
    if constexpr (!Cubic && std::is_same_v<T, std::uint8_t> && (C == 3 || C == 4)) {
        if (LinearBytesRows<C>(s, run, count, out, cov))
            return;
        i = LinearBytesRun<C>(s, run, count, out, cov);
    }
#endif
    for (; i < count; ++i) {
        const GSTPoint<float> p = RunPosition(run, i);
        SampleLayout<T, C, Cubic, IntWeights, NoRound>(s, &p, out + static_cast<std::ptrdiff_t>(i) * C,
                                                       cov ? cov + i : nullptr);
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
    return {&SampleLayout<T, C, true, IntWeights, NoRound>, &SampleLayout<T, C, false, IntWeights, NoRound>,
            &SampleSpanLayout<T, C, true, IntWeights, NoRound>,
            &SampleSpanLayout<T, C, false, IntWeights, NoRound>};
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

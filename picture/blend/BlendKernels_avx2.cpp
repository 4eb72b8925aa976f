// The AVX2 build of the blend kernels; only called on processors that have AVX2 and FMA.
//
// Beside the bodies compiled for AVX2, normal mode at 8 bits has a hand-written path for the
// layout of layers with alpha: pixels of four bytes (three components and the alpha), the source
// a run of such pixels or one colour, weighted by its own alpha, by a mask row or by the opacity
// alone, eight pixels at a time. It
// computes the arithmetic of the reference in the same order, so its results are the reference's;
// over opaque and over transparent destinations at opacity 1 it takes integer forms that give the
// same values for every input. Three-byte pixels with the alpha in a row of their own (pictures
// with an alpha plane) have a path of their own for normal and for copy through a mask, the source
// a run of pixels or one colour, with the same shortcuts and integer forms.

#define QM_KERNEL_SET avx2
#include "picture/blend/BlendKernelBodies_p.h"

#include <immintrin.h>

#include <cstring>

namespace gs::kernels::avx2 {
namespace {

// Three components and the alpha in four-byte pixels, with the source alpha (if any) either in the
// source pixels or in a row of its own.
// The source may also be one colour for the whole run (step 0, three bytes), weighted by a mask
// row or by the opacity alone.
bool IsQuadLayout(const BlendRow<std::uint8_t>& r)
{
    if (r.channels != 3 || r.dstStep != 4 || r.dstAlpha != r.dst + 3 || r.dstAlphaStep != 4)
        return false;
    if (r.srcStep == 0)
        return !r.srcAlpha || r.srcAlphaStep == 1;
    return r.srcStep == 4 &&
           (!r.srcAlpha || r.srcAlphaStep == 1 || (r.srcAlpha == r.src + 3 && r.srcAlphaStep == 4));
}

// The three bytes of a one-colour source repeated in the eight four-byte pixels of a vector, the
// fourth byte 0 (only the components of the source are read).
inline __m256i RepeatedQuadColour(const std::uint8_t* colour)
{
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, colour, 3);
    return _mm256_set1_epi32(static_cast<int>(pixel));
}

// Where the source weight comes from: the opacity alone, a mask row, or the source pixels' alpha.
enum class Weight { Opacity, Mask, OwnAlpha };

// Byte k of every four-byte pixel moved to the low byte of its 32-bit lane (the rest zero).
inline __m256i ComponentOf(__m256i pixels, int k)
{
    const char z = -128; // a shuffle index with the top bit set writes 0
    const char b = static_cast<char>(k);
    const __m256i select =
        _mm256_setr_epi8(b, z, z, z, static_cast<char>(b + 4), z, z, z, static_cast<char>(b + 8), z, z, z,
                         static_cast<char>(b + 12), z, z, z, b, z, z, z, static_cast<char>(b + 4), z, z, z,
                         static_cast<char>(b + 8), z, z, z, static_cast<char>(b + 12), z, z, z);
    return _mm256_shuffle_epi8(pixels, select);
}

// The eight pixels of four 32-bit lane vectors holding the bytes 0, 1, 2 and 3 of each pixel
// (values 0..255): packed to bytes and put back into pixel order within each 128-bit half.
inline __m256i PixelsOf(__m256i c0, __m256i c1, __m256i c2, __m256i c3)
{
    const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(c0, c1), _mm256_packus_epi32(c2, c3));
    const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                           1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(bytes, order);
}

// Normal at opacity 1 over eight opaque destination pixels, in integers: with the source weight a
// (0..255) each component becomes (s a + d (255 - a) + 124) / 255 and the alpha stays 255. For an
// opaque destination the arithmetic of the reference gives exactly these values: e = a / 255,
// t = 1, and s e + d (1 - e) + 0.49 is (s a + d (255 - a)) / 255 + 0.49 within far less than the
// distance of that sum's fractions (multiples of 1/255 plus 0.49) to the next whole number, so
// that truncating it is dividing s a + d (255 - a) + 124.95 by 255, which is the same for the
// whole number 124 (checked for every weight, source and destination byte). The bytes are worked as 16-bit
// numbers, the pixels 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other (the order of the unpacking
// instructions); weightsLow and weightsHigh hold each pixel's a in its four lanes. The products and their sum
// stay below 65536, and the division by 255 is a multiplication by 0x8081 keeping bits 23 and up, exact for
// every 16-bit number.
inline __m256i NormalOverOpaque(__m256i sp, __m256i dp, __m256i weightsLow, __m256i weightsHigh)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i offset = _mm256_set1_epi16(124);
    const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(0x8081));
    const auto half = [&](__m256i s, __m256i d, __m256i a) {
        const __m256i sum = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(s, a), _mm256_mullo_epi16(d, _mm256_sub_epi16(full, a))),
            offset);
        return _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 7);
    };
    const __m256i low = half(_mm256_unpacklo_epi8(sp, zero), _mm256_unpacklo_epi8(dp, zero), weightsLow);
    const __m256i high = half(_mm256_unpackhi_epi8(sp, zero), _mm256_unpackhi_epi8(dp, zero), weightsHigh);
    return _mm256_or_si256(_mm256_packus_epi16(low, high), _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
}

// Normal at opacity 1 over eight transparent destination pixels, weights a (0..255 in 32-bit
// lanes): the reference's t is e itself, so that a pixel with a weight takes the source colour
// (weights 1 and 0) and the alpha a (e x 255 + 0.49 truncated), and one without keeps its colour
// (t = 0) and its alpha 0.
template <bool kWriteAlpha> inline __m256i NormalOverClear(__m256i sp, __m256i dp, __m256i a)
{
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    const __m256i none = _mm256_cmpeq_epi32(a, _mm256_setzero_si256());
    const __m256i taken = _mm256_and_si256(_mm256_blendv_epi8(sp, dp, none), colour);
    return kWriteAlpha ? _mm256_or_si256(taken, _mm256_slli_epi32(a, 24)) : taken;
}

// Each pixel's weight byte in the four 16-bit lanes of its components, in the order of
// NormalOverOpaque: from eight mask bytes repeated in both halves of a vector (pixel i in byte i),
// or from the alpha bytes of the source pixels.
inline void MaskWeightsOf(__m256i mask, __m256i& low, __m256i& high)
{
    const char z = -128;
    low = _mm256_shuffle_epi8(mask, _mm256_setr_epi8(0, z, 0, z, 0, z, 0, z, 1, z, 1, z, 1, z, 1, z, 4, z, 4,
                                                     z, 4, z, 4, z, 5, z, 5, z, 5, z, 5, z));
    high = _mm256_shuffle_epi8(mask, _mm256_setr_epi8(2, z, 2, z, 2, z, 2, z, 3, z, 3, z, 3, z, 3, z, 6, z, 6,
                                                      z, 6, z, 6, z, 7, z, 7, z, 7, z, 7, z));
}

inline void AlphaWeightsOf(__m256i sp, __m256i& low, __m256i& high)
{
    const char z = -128;
    low = _mm256_shuffle_epi8(sp, _mm256_setr_epi8(3, z, 3, z, 3, z, 3, z, 7, z, 7, z, 7, z, 7, z, 3, z, 3, z,
                                                   3, z, 3, z, 7, z, 7, z, 7, z, 7, z));
    high = _mm256_shuffle_epi8(sp, _mm256_setr_epi8(11, z, 11, z, 11, z, 11, z, 15, z, 15, z, 15, z, 15, z,
                                                    11, z, 11, z, 11, z, 11, z, 15, z, 15, z, 15, z, 15, z));
}

// The numbers of the normal composition's arithmetic in every lane: 1/255, 0, 255, the rounding
// offset 0.49 and the opacity.
struct NormalConstants
{
    __m256 k, zero, top, half, opacity;
};

inline NormalConstants NormalConstantsOf(float opacity)
{
    return {_mm256_set1_ps(kByteToUnitFactor), _mm256_setzero_ps(), _mm256_set1_ps(255.0f),
            _mm256_set1_ps(0.49f), _mm256_set1_ps(opacity)};
}

// The per-pixel weights of the normal composition for eight pixels, from their source weights e
// and destination alphas (bytes in 32-bit lanes), in the reference's order: q = (1 - e) x alpha,
// t = min(max(q + e, 0), 1), ks = e / t, kd = q / t, and live where t is not 0 (elsewhere the
// weights are not numbers and the pixel keeps its colour). Inside 0..1 the lower limit holds
// already and is left out.
struct NormalWeights8
{
    __m256 t, live, ks, kd;
};

template <bool kInside> inline NormalWeights8 NormalWeightsOf(__m256 e, __m256i alphas)
{
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 q = _mm256_mul_ps(
        _mm256_sub_ps(one, e), _mm256_mul_ps(_mm256_cvtepi32_ps(alphas), _mm256_set1_ps(kByteToUnitFactor)));
    __m256 t = _mm256_add_ps(q, e);
    if constexpr (!kInside)
        t = _mm256_max_ps(zero, t);
    t = _mm256_min_ps(one, t);
    return {t, _mm256_cmp_ps(t, zero, _CMP_NEQ_UQ), _mm256_div_ps(e, t), _mm256_div_ps(q, t)};
}

// The normal composition of eight four-byte pixels in floats, the arithmetic of the reference
// operation for operation (see Normal8Quad): source pixels sp with weights e over destination
// pixels dp, whose alpha bytes are the destination alphas.
template <bool kWriteAlpha, bool kInside>
[[gnu::always_inline]] inline __m256i NormalQuads(__m256i sp, __m256i dp, __m256 e)
{
    const __m256 zero = _mm256_setzero_ps();
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 half = _mm256_set1_ps(0.49f);
    const __m256i b = _mm256_srli_epi32(dp, 24);
    const auto [t, live, ks, kd] = NormalWeightsOf<kInside>(e, b);
    __m256i c[3];
    for (int n = 0; n < 3; ++n) {
        const __m256 s = _mm256_cvtepi32_ps(ComponentOf(sp, n));
        const __m256 d = _mm256_cvtepi32_ps(ComponentOf(dp, n));
        __m256 v = _mm256_add_ps(_mm256_mul_ps(s, ks), _mm256_mul_ps(d, kd));
        v = _mm256_add_ps(v, half);
        if constexpr (!kInside)
            v = _mm256_min_ps(top, _mm256_max_ps(zero, v));
        c[n] = _mm256_cvttps_epi32(v);
    }
    const __m256i alpha = kWriteAlpha ? _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(t, top), half)) : b;
    const __m256i out = PixelsOf(c[0], c[1], c[2], alpha);
    // Where t is 0 the colour is kept. Inside 0..1 that happens only where the destination is
    // transparent and the weight 0, so that the alpha (0) is kept with it; an opacity below 0
    // can make t 0 over any alpha, which then becomes 0.
    if constexpr (kInside) {
        return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(dp), _mm256_castsi256_ps(out), live));
    } else {
        const __m256i keep = _mm256_andnot_si256(_mm256_castps_si256(live), _mm256_set1_epi32(0x00FFFFFF));
        return _mm256_blendv_epi8(out, dp, keep);
    }
}

// How far ahead of the pixels in work the source and destination rows are asked into the cache
// (bytes): the arithmetic keeps the core busy, and the loads of the next pixels would otherwise
// wait for memory.
constexpr std::int64_t kAhead = 1024;

// Normal over the alpha of four-byte pixels, eight pixels at a time (choices made per call, not
// per pixel); the rest of the row (fewer than eight pixels) through the bodies.
//
// The arithmetic is the reference's, operation for operation: e = opacity x source alpha,
// q = (1 - e) x destination alpha, t = min(max(q + e, 0), 1), the alpha trunc(t x 255 + 0.49),
// each component trunc(min(max(s (e / t) + d (q / t) + 0.49, 0), 255)), the colour of a pixel with
// t = 0 kept. With the opacity inside 0..1 every limit is known to hold already (e and q lie in 0..1,
// t is their sum limited above, and the weights of s and d add up to 1 within a few units in the
// last place, so that a component lies between 0.49 and 255.5), and the limits are left out
// (kInside). A pixel whose weight e is 0 comes out unchanged, and one whose e is 1 at opacity 1
// takes the source colour with alpha 255: runs of eight such pixels (the empty and full parts of
// a mask or of a layer's alpha) are skipped or copied without the arithmetic. At opacity 1, eight
// pixels over an opaque destination are composed in integers (NormalOverOpaque), and eight over
// a transparent one take the source where it has a weight (NormalOverClear).
template <Weight W, bool kWriteAlpha, bool kOpacityOne, bool kInside, bool kConstant>
void Normal8Quad(const BlendRow<std::uint8_t>& r)
{
    static_assert(!kConstant || W != Weight::OwnAlpha);
    const auto [k, zero, top, half, opacity] = NormalConstantsOf(r.opacity);
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    // The rows in locals: the stores into the destination could otherwise be taken to change the
    // row record, which would then be read again for every eight pixels.
    const std::uint8_t* const src = r.src;
    const std::uint8_t* const mask = r.srcAlpha;
    std::uint8_t* const dst = r.dst;
    const std::int32_t count = r.count;
    const __m256i colour = kConstant ? RepeatedQuadColour(src) : _mm256_setzero_si256();
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        auto* const to = reinterpret_cast<__m256i*>(dst + 4 * static_cast<std::int64_t>(i));
        if constexpr (!kConstant)
            _mm_prefetch(reinterpret_cast<const char*>(src + 4 * static_cast<std::int64_t>(i) + kAhead),
                         _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(dst + 4 * static_cast<std::int64_t>(i) + kAhead),
                     _MM_HINT_T0);
        const __m256i sp = kConstant ? colour
                                     : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                           src + 4 * static_cast<std::int64_t>(i)));
        const __m256i dp = _mm256_loadu_si256(to);
        __m256 e = opacity;
        if constexpr (W != Weight::Opacity) {
            // The runs are told apart with one test each in the common case: the mask bytes all 0
            // or all 255 (m + 1 is then 0 or 1), the destination alphas all 255 or all 0 (vptest
            // sets both flags).
            __m256i a;
            std::uint64_t m = 0;
            if constexpr (W == Weight::Mask) {
                std::memcpy(&m, mask + i, sizeof m);
                if (m + 1 <= 1) [[unlikely]] {
                    if (m == 0)
                        continue;
                    if constexpr (kOpacityOne) {
                        const __m256i colour = _mm256_andnot_si256(alphaBytes, sp);
                        _mm256_storeu_si256(
                            to, _mm256_or_si256(colour,
                                                kWriteAlpha ? alphaBytes : _mm256_and_si256(alphaBytes, dp)));
                        continue;
                    }
                }
                a = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(m)));
            } else {
                if (!_mm256_testnzc_si256(sp, alphaBytes)) [[unlikely]] {
                    if (_mm256_testz_si256(sp, alphaBytes))
                        continue;
                    if constexpr (kOpacityOne) {
                        _mm256_storeu_si256(to, kWriteAlpha ? sp : _mm256_blendv_epi8(sp, dp, alphaBytes));
                        continue;
                    }
                }
                a = _mm256_srli_epi32(sp, 24);
            }
            if constexpr (kOpacityOne) {
                if (!_mm256_testnzc_si256(dp, alphaBytes)) [[unlikely]] {
                    if (_mm256_testc_si256(dp, alphaBytes)) {
                        __m256i low, high;
                        if constexpr (W == Weight::Mask)
                            MaskWeightsOf(_mm256_set1_epi64x(static_cast<long long>(m)), low, high);
                        else
                            AlphaWeightsOf(sp, low, high);
                        _mm256_storeu_si256(to, NormalOverOpaque(sp, dp, low, high));
                    } else {
                        _mm256_storeu_si256(to, NormalOverClear<kWriteAlpha>(sp, dp, a));
                    }
                    continue;
                }
            }
            e = _mm256_mul_ps(_mm256_cvtepi32_ps(a), k);
            if constexpr (!kOpacityOne)
                e = _mm256_mul_ps(opacity, e);
        }
        _mm256_storeu_si256(to, NormalQuads<kWriteAlpha, kInside>(sp, dp, e));
    }
    if (i < r.count) {
        BlendRow<std::uint8_t> rest = r;
        rest.src += static_cast<std::int64_t>(i) * r.srcStep;
        rest.dst += 4 * static_cast<std::int64_t>(i);
        rest.dstAlpha += 4 * static_cast<std::int64_t>(i);
        if (rest.srcAlpha)
            rest.srcAlpha += static_cast<std::int64_t>(i) * rest.srcAlphaStep;
        rest.count = r.count - i;
        Normal8(rest);
    }
}

template <Weight W, bool kConstant, bool kWriteAlpha> void Normal8QuadOf(const BlendRow<std::uint8_t>& r)
{
    if (r.opacity == 1.0f)
        Normal8Quad<W, kWriteAlpha, true, true, kConstant>(r);
    else if (r.opacity >= 0.0f && r.opacity <= 1.0f)
        Normal8Quad<W, kWriteAlpha, false, true, kConstant>(r);
    else
        Normal8Quad<W, kWriteAlpha, false, false, kConstant>(r);
}

template <Weight W, bool kConstant = false> void Normal8QuadOf(const BlendRow<std::uint8_t>& r)
{
    if (r.writeAlpha)
        Normal8QuadOf<W, kConstant, true>(r);
    else
        Normal8QuadOf<W, kConstant, false>(r);
}

// ---- three-byte pixels with the alpha in a row of its own --------------------------------------

// Three components in three-byte pixels and the destination alpha in a row of its own (the layout
// of pictures with an alpha plane); the source a run of such pixels or one colour for the whole
// run (step 0), weighted by a mask row or by the opacity alone, the opacity inside 0..1.
bool IsPlanarLayout(const BlendRow<std::uint8_t>& r)
{
    return r.channels == 3 && (r.srcStep == 3 || r.srcStep == 0) && r.dstStep == 3 && r.dstAlpha &&
           r.dstAlphaStep == 1 && (!r.srcAlpha || r.srcAlphaStep == 1) && r.opacity >= 0.0f &&
           r.opacity <= 1.0f;
}

// The 24 bytes of eight three-byte pixels: bytes 0..15 in low, 16..23 in the low half of high.
struct Pixels24
{
    __m128i low;
    __m128i high;
};

inline Pixels24 Load24(const std::uint8_t* p)
{
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16))};
}

inline void Store24(std::uint8_t* p, const Pixels24& v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), v.high);
}

// The rows of a call in locals: the stores into the destination could otherwise be taken to
// change the row record, which would then be read again for every eight pixels.
struct PlanarRows
{
    const std::uint8_t* src;
    const std::uint8_t* mask;
    std::uint8_t* dst;
    std::uint8_t* alpha;
    std::int32_t count;
};

inline PlanarRows PlanarRowsOf(const BlendRow<std::uint8_t>& r)
{
    return {r.src, r.srcAlpha, r.dst, r.dstAlpha, r.count};
}

// The source colour of a one-colour run repeated for eight three-byte pixels.
inline Pixels24 RepeatedColour(const std::uint8_t* colour)
{
    std::uint8_t repeated[24];
    for (int p = 0; p < 8; ++p)
        std::memcpy(repeated + 3 * p, colour, 3);
    return Load24(repeated);
}

// The part of a three-byte pixel row from pixel i on.
inline BlendRow<std::uint8_t> PlanarRest(const BlendRow<std::uint8_t>& r, std::int32_t i)
{
    BlendRow<std::uint8_t> rest = r;
    rest.src += static_cast<std::int64_t>(i) * r.srcStep;
    rest.dst += 3 * static_cast<std::int64_t>(i);
    if (rest.dstAlpha)
        rest.dstAlpha += static_cast<std::int64_t>(i) * r.dstAlphaStep;
    if (rest.srcAlpha)
        rest.srcAlpha += static_cast<std::int64_t>(i) * r.srcAlphaStep;
    rest.count = r.count - i;
    return rest;
}

// One byte per pixel (eight pixels, bytes 0..7 of bytes) repeated for each of its three components.
inline Pixels24 PerComponent(__m128i bytes)
{
    const char z = -128;
    return {_mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5)),
            _mm_shuffle_epi8(bytes, _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, z, z, z, z, z, z, z, z))};
}

// Eight three-byte pixels and their eight alpha bytes as four-byte pixels (the alpha last), and
// back: the components of the four-byte pixels as three-byte pixels, their alphas as eight bytes.
inline __m256i QuadsOf(const Pixels24& p, std::uint64_t alphas)
{
    const char z = -128;
    const __m256i bytes =
        _mm256_inserti128_si256(_mm256_castsi128_si256(p.low), _mm_alignr_epi8(p.high, p.low, 12), 1);
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z, 0, 1, 2, z, 3,
                                            4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
    const __m256i a =
        _mm256_slli_epi32(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(alphas))), 24);
    return _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), a);
}

inline Pixels24 ColoursOfQuads(__m256i q)
{
    const char z = -128;
    const __m256i packed =
        _mm256_shuffle_epi8(q, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z, 0, 1, 2,
                                                4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z));
    const __m128i first = _mm256_castsi256_si128(packed);
    const __m128i second = _mm256_extracti128_si256(packed, 1);
    return {_mm_or_si128(first, _mm_slli_si128(second, 12)), _mm_srli_si128(second, 4)};
}

inline __m128i AlphasOfQuads(__m256i q)
{
    const char z = -128;
    const __m256i a =
        _mm256_shuffle_epi8(q, _mm256_setr_epi8(3, 7, 11, 15, z, z, z, z, z, z, z, z, z, z, z, z, 3, 7, 11,
                                                15, z, z, z, z, z, z, z, z, z, z, z, z));
    return _mm_unpacklo_epi32(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1));
}

// Normal at opacity 1 over eight opaque destination pixels, as NormalOverOpaque, the weights a
// given per component: (s a + d (255 - a) + 124) / 255, the alpha staying 255.
[[gnu::always_inline]] inline Pixels24 NormalOverOpaque24(const Pixels24& s, const Pixels24& d,
                                                          const Pixels24& a)
{
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i offset = _mm256_set1_epi16(124);
    const __m256i reciprocal = _mm256_set1_epi16(static_cast<short>(0x8081));
    const auto part = [&](__m128i sb, __m128i db, __m128i ab) {
        const __m256i sw = _mm256_cvtepu8_epi16(sb);
        const __m256i dw = _mm256_cvtepu8_epi16(db);
        const __m256i aw = _mm256_cvtepu8_epi16(ab);
        const __m256i sum = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(sw, aw), _mm256_mullo_epi16(dw, _mm256_sub_epi16(full, aw))),
            offset);
        const __m256i v = _mm256_srli_epi16(_mm256_mulhi_epu16(sum, reciprocal), 7);
        return _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    };
    return {part(s.low, d.low, a.low), part(s.high, d.high, a.high)};
}

// Normal over three-byte pixels and an alpha row, eight pixels at a time; the rest of the row
// (fewer than eight pixels) through the bodies.
//
// The arithmetic is the reference's in the same order, as in Normal8Quad: e = opacity x mask,
// q = (1 - e) x destination alpha, t = min(max(q + e, 0), 1), the alpha trunc(t x 255 + 0.49),
// each component trunc(min(max(s (e / t) + d (q / t) + 0.49, 0), 255)), the colour of a pixel with
// t = 0 kept. Those eight pixels are put into four-byte pixels with their alphas and composed by
// NormalQuads, whose weights then sit beside their pixels' components. Mask runs of
// eight 0 bytes are skipped; at opacity 1, runs of eight 255 bytes (and every pixel without a
// mask) take the source colour with alpha 255, eight opaque destination pixels are composed in
// integers (NormalOverOpaque24), and eight transparent ones take the source where the mask is not
// 0 with the mask as their alpha (as NormalOverClear).
template <bool kMask, bool kWriteAlpha, bool kOpacityOne, bool kConstant>
void Normal8Planar(const BlendRow<std::uint8_t>& r)
{
    const auto [k, zero, top, half, opacity] = NormalConstantsOf(r.opacity);
    const auto [src, mask, dst, alphaRow, count] = PlanarRowsOf(r);
    const Pixels24 colour = kConstant ? RepeatedColour(src) : Pixels24{};
    const __m256i colourQuads = kConstant ? RepeatedQuadColour(src) : _mm256_setzero_si256();
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::int64_t at = 3 * static_cast<std::int64_t>(i);
        std::uint64_t m = ~std::uint64_t{0};
        if constexpr (kMask) {
            std::memcpy(&m, mask + i, sizeof m);
            if (m == 0)
                continue;
        }
        // The one colour is not copied for every eight pixels (only the stores of the opacity-1
        // runs use it as bytes).
        Pixels24 sp;
        if constexpr (kConstant)
            sp = colour;
        else
            sp = Load24(src + at);
        if constexpr (kOpacityOne) {
            if (m == ~std::uint64_t{0}) {
                Store24(dst + at, sp);
                if constexpr (kWriteAlpha)
                    std::memset(alphaRow + i, 255, 8);
                continue;
            }
        }
        std::uint64_t b;
        std::memcpy(&b, alphaRow + i, sizeof b);
        const Pixels24 dp = Load24(dst + at);
        const __m128i mb = _mm_cvtsi64_si128(static_cast<long long>(m));
        if constexpr (kOpacityOne) {
            if (b == ~std::uint64_t{0}) {
                Store24(dst + at, NormalOverOpaque24(sp, dp, PerComponent(mb)));
                continue;
            }
            if (b == 0) {
                const Pixels24 none = PerComponent(_mm_cmpeq_epi8(mb, _mm_setzero_si128()));
                Store24(dst + at, {_mm_blendv_epi8(sp.low, dp.low, none.low),
                                   _mm_blendv_epi8(sp.high, dp.high, none.high)});
                if constexpr (kWriteAlpha)
                    std::memcpy(alphaRow + i, &m, sizeof m);
                continue;
            }
        }
        __m256 e = opacity;
        if constexpr (kMask) {
            e = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(mb)), k);
            if constexpr (!kOpacityOne)
                e = _mm256_mul_ps(opacity, e);
        }
        // The eight pixels as four-byte pixels with their alphas, composed as Normal8Quad composes
        // them (inside 0..1 the components need no limits, and a pixel whose t is 0, only a mask
        // byte 0 over alpha 0, keeps its bytes), and back to three-byte pixels and alpha bytes.
        const __m256i dq = QuadsOf(dp, b);
        const __m256i out = NormalQuads<kWriteAlpha, true>(kConstant ? colourQuads : QuadsOf(sp, 0), dq, e);
        Store24(dst + at, ColoursOfQuads(out));
        if constexpr (kWriteAlpha)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(alphaRow + i), AlphasOfQuads(out));
    }
    if (i < count) {
        Normal8(PlanarRest(r, i));
    }
}

template <bool kMask, bool kWriteAlpha, bool kOpacityOne>
void Normal8PlanarOf(const BlendRow<std::uint8_t>& r)
{
    if (r.srcStep == 0)
        Normal8Planar<kMask, kWriteAlpha, kOpacityOne, true>(r);
    else
        Normal8Planar<kMask, kWriteAlpha, kOpacityOne, false>(r);
}

template <bool kMask, bool kWriteAlpha> void Normal8PlanarOf(const BlendRow<std::uint8_t>& r)
{
    if (r.opacity == 1.0f)
        Normal8PlanarOf<kMask, kWriteAlpha, true>(r);
    else
        Normal8PlanarOf<kMask, kWriteAlpha, false>(r);
}

template <bool kMask> void Normal8PlanarOf(const BlendRow<std::uint8_t>& r)
{
    if (r.writeAlpha)
        Normal8PlanarOf<kMask, true>(r);
    else
        Normal8PlanarOf<kMask, false>(r);
}

// Copy at opacity 1 through a mask row into three-byte pixels (the source a run of such pixels or
// one colour), eight pixels at a time: each component becomes lerp(d, s, a), which for whole
// numbers is (s a + d (255 - a) + 124) / 255 (the reference's offset 124.95 gives the same
// quotients), the integer form of NormalOverOpaque24; the mask written as the alpha where an
// alpha row is written. Runs of eight mask bytes 0 keep the colour, runs of 255 take the source.
template <bool kConstant, bool kAlphaOut> void Copy8Planar(const BlendRow<std::uint8_t>& r)
{
    const auto [src, mask, dst, alphaRow, count] = PlanarRowsOf(r);
    const Pixels24 colour = kConstant ? RepeatedColour(src) : Pixels24{};
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::int64_t at = 3 * static_cast<std::int64_t>(i);
        std::uint64_t m;
        std::memcpy(&m, mask + i, sizeof m);
        if constexpr (kAlphaOut)
            std::memcpy(alphaRow + i, &m, sizeof m);
        if (m == 0)
            continue;
        const Pixels24 sp = kConstant ? colour : Load24(src + at);
        if (m == ~std::uint64_t{0})
            Store24(dst + at, sp);
        else
            Store24(dst + at, NormalOverOpaque24(sp, Load24(dst + at),
                                                 PerComponent(_mm_cvtsi64_si128(static_cast<long long>(m)))));
    }
    if (i < count) {
        Copy8(PlanarRest(r, i));
    }
}

template <bool kConstant> void Copy8PlanarOf(const BlendRow<std::uint8_t>& r)
{
    if (r.writeAlpha && r.dstAlpha)
        Copy8Planar<kConstant, true>(r);
    else
        Copy8Planar<kConstant, false>(r);
}

void Copy8Fast(const BlendRow<std::uint8_t>& r)
{
    const bool planar = r.channels == 3 && (r.srcStep == 3 || r.srcStep == 0) && r.dstStep == 3 &&
                        r.opacity == 1.0f && r.srcAlpha && r.srcAlphaStep == 1 &&
                        (!r.writeAlpha || !r.dstAlpha || r.dstAlphaStep == 1);
    if (!planar)
        Copy8(r);
    else if (r.srcStep == 0)
        Copy8PlanarOf<true>(r);
    else
        Copy8PlanarOf<false>(r);
}

void Normal8Fast(const BlendRow<std::uint8_t>& r)
{
    // Without a destination alpha normal is the copy.
    if (!r.dstAlpha) {
        Copy8Fast(r);
        return;
    }
    if (IsPlanarLayout(r)) {
        if (r.srcAlpha)
            Normal8PlanarOf<true>(r);
        else
            Normal8PlanarOf<false>(r);
        return;
    }
    if (!IsQuadLayout(r))
        Normal8(r);
    else if (r.srcStep == 0 && !r.srcAlpha)
        Normal8QuadOf<Weight::Opacity, true>(r);
    else if (r.srcStep == 0)
        Normal8QuadOf<Weight::Mask, true>(r);
    else if (!r.srcAlpha)
        Normal8QuadOf<Weight::Opacity>(r);
    else if (r.srcAlphaStep == 1)
        Normal8QuadOf<Weight::Mask>(r);
    else
        Normal8QuadOf<Weight::OwnAlpha>(r);
}

} // namespace
} // namespace gs::kernels::avx2

const BlendKernelTable& gs::kernels::avx2::BlendTable()
{
    static const BlendKernelTable table = [] {
        BlendKernelTable t = gs::kernels::avx2::MakeBlendKernelTable("avx2");
        t.normal8 = Normal8Fast;
        t.copy8 = Copy8Fast;
        return t;
    }();
    return table;
}

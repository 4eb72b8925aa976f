// The AVX2 build of the blend kernels; only called on processors that have AVX2 and FMA.
//
// Beside the bodies compiled for AVX2, normal mode at 8 bits has a hand-written path for the
// layout of layers with alpha: pixels of four bytes (three components and the alpha), the source
// weighted by its own alpha, by a mask row or by the opacity alone, eight pixels at a time. It
// computes the arithmetic of the reference in the same order, so its results are the reference's.

#define QM_KERNEL_SET avx2
#include "picture/blend/BlendKernelBodies_p.h"

#include <immintrin.h>

namespace gs::kernels::avx2 {
namespace {

// Three components and the alpha in four-byte pixels, with the source alpha (if any) either in the
// source pixels or in a row of its own.
bool IsQuadLayout(const BlendRow<std::uint8_t>& r)
{
    return r.channels == 3 && r.srcStep == 4 && r.dstStep == 4 && r.dstAlpha == r.dst + 3 &&
           r.dstAlphaStep == 4 && (!r.srcAlpha || r.srcAlphaStep == 1 || (r.srcAlpha == r.src + 3 && r.srcAlphaStep == 4));
}

// Where the source weight comes from: the opacity alone, a mask row, or the source pixels' alpha.
enum class Weight { Opacity, Mask, OwnAlpha };

// Normal over the alpha of four-byte pixels, eight pixels at a time (choices made per call, not
// per pixel); the rest of the row (fewer than eight pixels) through the bodies.
template <Weight W, bool kWriteAlpha, bool kOpacityOne> void Normal8Quad(const BlendRow<std::uint8_t>& r)
{
    const __m256 k = _mm256_set1_ps(kByteToUnitFactor);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 top = _mm256_set1_ps(255.0f);
    const __m256 half = _mm256_set1_ps(0.49f);
    const __m256 opacity = _mm256_set1_ps(r.opacity);
    const __m256i byte = _mm256_set1_epi32(255);
    const __m256i colourBytes = _mm256_set1_epi32(0x00FFFFFF);
    // The rows in locals: the stores into the destination could otherwise be taken to change the
    // row record, which would then be read again for every eight pixels.
    const std::uint8_t* const src = r.src;
    const std::uint8_t* const mask = r.srcAlpha;
    std::uint8_t* const dst = r.dst;
    const std::int32_t count = r.count;
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i sp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * static_cast<std::int64_t>(i)));
        const __m256i dp = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + 4 * static_cast<std::int64_t>(i)));
        // e = opacity x source alpha (times 1 is the value itself, so opacity 1 skips it).
        __m256 e = opacity;
        if constexpr (W != Weight::Opacity) {
            __m256i a;
            if constexpr (W == Weight::Mask)
                a = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i)));
            else
                a = _mm256_srli_epi32(sp, 24);
            e = _mm256_mul_ps(_mm256_cvtepi32_ps(a), k);
            if constexpr (!kOpacityOne)
                e = _mm256_mul_ps(opacity, e);
        }
        const __m256 ab = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(dp, 24)), k);
        const __m256 q = _mm256_mul_ps(_mm256_sub_ps(one, e), ab);
        const __m256 t = _mm256_min_ps(one, _mm256_max_ps(zero, _mm256_add_ps(q, e)));
        const __m256 live = _mm256_cmp_ps(t, zero, _CMP_NEQ_UQ);
        const __m256 div = _mm256_blendv_ps(one, t, live);
        const __m256 ks = _mm256_div_ps(e, div);
        const __m256 kd = _mm256_div_ps(q, div);
        __m256i colour = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const __m256 s = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(sp, 8 * c), byte));
            const __m256 d = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(dp, 8 * c), byte));
            __m256 v = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(s, ks), _mm256_mul_ps(d, kd)), half);
            v = _mm256_min_ps(top, _mm256_max_ps(zero, v));
            colour = _mm256_or_si256(colour, _mm256_slli_epi32(_mm256_cvttps_epi32(v), 8 * c));
        }
        // Pixels whose composed alpha is 0 keep their colour; the alpha is written (or kept) apart.
        colour = _mm256_castps_si256(
            _mm256_blendv_ps(_mm256_castsi256_ps(dp), _mm256_castsi256_ps(colour), live));
        __m256i alpha;
        if constexpr (kWriteAlpha)
            alpha = _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(t, top), half)), 24);
        else
            alpha = _mm256_andnot_si256(colourBytes, dp);
        const __m256i out = _mm256_or_si256(_mm256_and_si256(colour, colourBytes), alpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * static_cast<std::int64_t>(i)), out);
    }
    if (i < r.count) {
        BlendRow<std::uint8_t> rest = r;
        rest.src += 4 * static_cast<std::int64_t>(i);
        rest.dst += 4 * static_cast<std::int64_t>(i);
        rest.dstAlpha += 4 * static_cast<std::int64_t>(i);
        if (rest.srcAlpha)
            rest.srcAlpha += static_cast<std::int64_t>(i) * rest.srcAlphaStep;
        rest.count = r.count - i;
        Normal8(rest);
    }
}

template <Weight W, bool kWriteAlpha> void Normal8QuadOf(const BlendRow<std::uint8_t>& r)
{
    if (r.opacity == 1.0f)
        Normal8Quad<W, kWriteAlpha, true>(r);
    else
        Normal8Quad<W, kWriteAlpha, false>(r);
}

template <Weight W> void Normal8QuadOf(const BlendRow<std::uint8_t>& r)
{
    if (r.writeAlpha)
        Normal8QuadOf<W, true>(r);
    else
        Normal8QuadOf<W, false>(r);
}

void Normal8Fast(const BlendRow<std::uint8_t>& r)
{
    if (!IsQuadLayout(r))
        Normal8(r);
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
        return t;
    }();
    return table;
}

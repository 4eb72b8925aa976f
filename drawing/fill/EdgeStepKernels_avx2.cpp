// The AVX2 sub-row step walk of one polygon edge: the boundaries of up to sixteen sub-rows at
// once, summed per cell with lane masks. Used only on processors with AVX2.

#include "drawing/fill/EdgeStepKernels_p.h"

#include <immintrin.h>

#include <bit>

namespace gs::kernels::avx2 {

namespace {

// Boundaries of the four sub-rows first .. first + 3.
inline __m128i FourBoundaries(__m256d x0, __m256d step, __m256d origin, double first)
{
    const __m256d k = _mm256_add_pd(_mm256_set1_pd(first), _mm256_setr_pd(0.0, 1.0, 2.0, 3.0));
    return _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(x0, _mm256_mul_pd(k, step)), origin));
}

inline std::int32_t Sum(__m256i v)
{
    __m128i t = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return _mm_cvtsi128_si32(t);
}

inline std::int32_t LaneCount(__m256i mask)
{
    return std::popcount(static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask))));
}

// The widest spread of cells summed with masks; wider edges take the plain walk.
constexpr std::int32_t kMostCells = 4;

inline std::int32_t Sum(__m128i t)
{
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0x4E));
    t = _mm_add_epi32(t, _mm_shuffle_epi32(t, 0xB1));
    return _mm_cvtsi128_si32(t);
}

// Four sub-rows, the factor of the 4 x 4 quality, in one register.
inline std::pair<std::int32_t, std::int32_t> WalkFour(double x0, double step, double origin, std::int32_t sign,
                                                      std::int32_t shift, std::int32_t* deltas)
{
    const __m128i s =
        FourBoundaries(_mm256_set1_pd(x0), _mm256_set1_pd(step), _mm256_set1_pd(origin), 0.0);
    const std::int32_t first = _mm_cvtsi128_si32(s);
    const std::int32_t last = _mm_extract_epi32(s, 3);
    const std::int32_t firstCell = first >> shift;
    const std::int32_t lastCell = last >> shift;
    const std::int32_t fx = 1 << shift;
    const __m128i offset = _mm_and_si128(s, _mm_set1_epi32(fx - 1));
    if (firstCell == lastCell) {
        const std::int32_t right = Sum(offset);
        deltas[firstCell] += sign * (4 * fx - right);
        deltas[firstCell + 1] += sign * right;
        return {first, last};
    }
    const std::int32_t low = firstCell < lastCell ? firstCell : lastCell;
    const std::int32_t high = firstCell < lastCell ? lastCell : firstCell;
    const __m128i cells = _mm_sra_epi32(s, _mm_cvtsi32_si128(shift));
    for (std::int32_t cell = low; cell <= high; ++cell) {
        const __m128i in = _mm_cmpeq_epi32(cells, _mm_set1_epi32(cell));
        const std::int32_t n = std::popcount(static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(in))));
        const std::int32_t right = Sum(_mm_and_si128(offset, in));
        deltas[cell] += sign * (n * fx - right);
        deltas[cell + 1] += sign * right;
    }
    return {first, last};
}

inline std::pair<std::int32_t, std::int32_t> Walk(double x0, double step, std::int32_t count, double origin,
                                                  std::int32_t sign, std::int32_t shift, std::int32_t* deltas)
{
    if (count == 4)
        return WalkFour(x0, step, origin, sign, shift, deltas);
    if (count < 1 || count > 16)
        return gs::kernels::WalkEdgeSteps(x0, step, count, origin, sign, shift, deltas);
    const __m256d vx = _mm256_set1_pd(x0);
    const __m256d vs = _mm256_set1_pd(step);
    const __m256d vo = _mm256_set1_pd(origin);
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i vcount = _mm256_set1_epi32(count);
    // Sub-rows 0 .. 7 and 8 .. 15; lanes at or past count take no part.
    const __m256i a = _mm256_set_m128i(FourBoundaries(vx, vs, vo, 4.0), FourBoundaries(vx, vs, vo, 0.0));
    const __m256i validA = _mm256_cmpgt_epi32(vcount, iota);
    __m256i b = _mm256_setzero_si256();
    __m256i validB = _mm256_setzero_si256();
    if (count > 8) {
        b = _mm256_set_m128i(FourBoundaries(vx, vs, vo, 12.0), FourBoundaries(vx, vs, vo, 8.0));
        validB = _mm256_cmpgt_epi32(vcount, _mm256_add_epi32(iota, _mm256_set1_epi32(8)));
    }
    alignas(32) std::int32_t lanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 8), b);
    const std::int32_t first = lanes[0];
    const std::int32_t last = lanes[count - 1];
    const std::int32_t firstCell = first >> shift;
    const std::int32_t lastCell = last >> shift;
    const std::int32_t low = firstCell < lastCell ? firstCell : lastCell;
    const std::int32_t high = firstCell < lastCell ? lastCell : firstCell;
    if (high - low >= kMostCells)
        return gs::kernels::WalkEdgeSteps(x0, step, count, origin, sign, shift, deltas);
    const std::int32_t fx = 1 << shift;
    const __m256i vmask = _mm256_set1_epi32(fx - 1);
    const __m128i vshift = _mm_cvtsi32_si128(shift);
    const __m256i offsetA = _mm256_and_si256(_mm256_and_si256(a, vmask), validA);
    const __m256i offsetB = _mm256_and_si256(_mm256_and_si256(b, vmask), validB);
    if (low == high) {
        const std::int32_t right = Sum(_mm256_add_epi32(offsetA, offsetB));
        deltas[low] += sign * (count * fx - right);
        deltas[low + 1] += sign * right;
        return {first, last};
    }
    const __m256i cellA = _mm256_sra_epi32(a, vshift);
    const __m256i cellB = _mm256_sra_epi32(b, vshift);
    for (std::int32_t cell = low; cell <= high; ++cell) {
        const __m256i c = _mm256_set1_epi32(cell);
        const __m256i inA = _mm256_and_si256(_mm256_cmpeq_epi32(cellA, c), validA);
        const __m256i inB = _mm256_and_si256(_mm256_cmpeq_epi32(cellB, c), validB);
        const std::int32_t n = LaneCount(inA) + LaneCount(inB);
        const std::int32_t right =
            Sum(_mm256_add_epi32(_mm256_and_si256(offsetA, inA), _mm256_and_si256(offsetB, inB)));
        deltas[cell] += sign * (n * fx - right);
        deltas[cell + 1] += sign * right;
    }
    return {first, last};
}

} // namespace

std::pair<std::int32_t, std::int32_t> WalkEdgeSteps(double x0, double step, std::int32_t count, double origin,
                                                    std::int32_t sign, std::int32_t shift, std::int32_t* deltas)
{
    return Walk(x0, step, count, origin, sign, shift, deltas);
}

void WalkRowSteps(const double* x0, const double* steps, const std::int32_t* signs, std::int32_t m, double k,
                  std::int32_t count, double origin, std::int32_t shift, std::int32_t* deltas, std::int32_t* bounds)
{
    for (std::int32_t i = 0; i < m; ++i) {
        const auto [first, last] = Walk(x0[i] + k * steps[i], steps[i], count, origin, signs[i], shift, deltas);
        bounds[2 * i] = first;
        bounds[2 * i + 1] = last;
    }
}

} // namespace gs::kernels::avx2

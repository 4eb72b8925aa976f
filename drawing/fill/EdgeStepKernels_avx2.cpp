// The AVX2 sub-row step walk of one polygon edge: the boundaries of up to sixteen sub-rows at
// once, their shares summed for all cells in one pass. Used only on processors with AVX2.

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

// The shares of the boundaries in lanes `valid` of p, all in cells low .. low + 3, as lanes of
// 64-bit numbers whose sum is EdgeCellShares::fields: each lane's two shares, F - o to its cell
// and o to the next, go into the 12-bit fields of that cell and the next, so that one sum over
// the lanes gives every cell's total without a branch on how many cells they cover.
inline __m256i PackedShares(__m256i p, __m256i valid, __m256i low, __m128i shift, __m256i mask, __m256i fx)
{
    const __m256i o = _mm256_and_si256(p, mask);
    const __m256i share =
        _mm256_and_si256(_mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(o, 12), o), fx), valid);
    const __m256i cell = _mm256_sub_epi32(_mm256_sra_epi32(p, shift), low);
    const __m256i field = _mm256_add_epi32(_mm256_slli_epi32(cell, 3), _mm256_slli_epi32(cell, 2));
    const __m256i lowHalf = _mm256_sllv_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(share)),
                                              _mm256_cvtepu32_epi64(_mm256_castsi256_si128(field)));
    const __m256i highHalf = _mm256_sllv_epi64(_mm256_cvtepu32_epi64(_mm256_extracti128_si256(share, 1)),
                                               _mm256_cvtepu32_epi64(_mm256_extracti128_si256(field, 1)));
    return _mm256_add_epi64(lowHalf, highHalf);
}

inline std::uint64_t SumLanes(__m256i packed)
{
    __m128i t = _mm_add_epi64(_mm256_castsi256_si128(packed), _mm256_extracti128_si256(packed, 1));
    t = _mm_add_epi64(t, _mm_unpackhi_epi64(t, t));
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(t));
}

// The shares of sub-rows 0 .. count - 1 of one edge (see EdgeCellShares), whose boundaries four
// at a time `four(first)` gives; kWideShares when they spread too far for the fields.
// The boundaries lie on one piece up to lane split - 1 and on another from there (split = count:
// one piece), each going one way, so that the lowest and the highest are among the pieces' ends.
inline void Bounds(const std::int32_t* lanes, std::int32_t count, std::int32_t split, std::int32_t shift,
                   EdgeCellShares& shares)
{
    shares.first = lanes[0];
    shares.last = lanes[count - 1];
    std::int32_t low = shares.first < shares.last ? shares.first : shares.last;
    std::int32_t high = shares.first < shares.last ? shares.last : shares.first;
    if (split < count) {
        for (const std::int32_t v : {lanes[split - 1], lanes[split]}) {
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
    }
    shares.low = low >> shift;
    shares.high = high >> shift;
}

template <class Four>
inline EdgeCellShares Shares(Four&& four, std::int32_t count, std::int32_t split, std::int32_t shift)
{
    EdgeCellShares shares;
    if (count == 4) {
        // The factor of the 4 x 4 quality: one register of boundaries.
        const __m128i s = four(0.0);
        alignas(16) std::int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s);
        Bounds(lanes, 4, split, shift, shares);
        if (shares.high - shares.low >= kMostCells || shift > kMostShift)
            return shares;
        const __m256i p = _mm256_castsi128_si256(s);
        const __m256i valid = _mm256_setr_epi32(-1, -1, -1, -1, 0, 0, 0, 0);
        shares.fields =
            SumLanes(PackedShares(p, valid, _mm256_set1_epi32(shares.low), _mm_cvtsi32_si128(shift),
                                  _mm256_set1_epi32((1 << shift) - 1), _mm256_set1_epi32(1 << shift)));
        return shares;
    }
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i vcount = _mm256_set1_epi32(count);
    // Sub-rows 0 .. 7 and 8 .. 15; lanes at or past count take no part.
    const __m256i a = _mm256_set_m128i(four(4.0), four(0.0));
    const __m256i validA = _mm256_cmpgt_epi32(vcount, iota);
    __m256i b = _mm256_setzero_si256();
    __m256i validB = _mm256_setzero_si256();
    if (count > 8) {
        b = _mm256_set_m128i(four(12.0), four(8.0));
        validB = _mm256_cmpgt_epi32(vcount, _mm256_add_epi32(iota, _mm256_set1_epi32(8)));
    }
    alignas(32) std::int32_t lanes[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes + 8), b);
    Bounds(lanes, count, split, shift, shares);
    if (shares.high - shares.low >= kMostCells || shift > kMostShift)
        return shares;
    const __m256i vlow = _mm256_set1_epi32(shares.low);
    const __m128i vshift = _mm_cvtsi32_si128(shift);
    const __m256i vmask = _mm256_set1_epi32((1 << shift) - 1);
    const __m256i vfx = _mm256_set1_epi32(1 << shift);
    shares.fields = SumLanes(_mm256_add_epi64(PackedShares(a, validA, vlow, vshift, vmask, vfx),
                                              PackedShares(b, validB, vlow, vshift, vmask, vfx)));
    return shares;
}

inline EdgeCellShares Shares(double x0, double step, std::int32_t count, double origin, std::int32_t shift)
{
    const __m256d vx = _mm256_set1_pd(x0);
    const __m256d vs = _mm256_set1_pd(step);
    const __m256d vo = _mm256_set1_pd(origin);
    return Shares([&](double first) { return FourBoundaries(vx, vs, vo, first); }, count, count, shift);
}

inline std::pair<std::int32_t, std::int32_t> Walk(double x0, double step, std::int32_t count, double origin,
                                                  std::int32_t sign, std::int32_t shift, std::int32_t* deltas)
{
    if (count < 1 || count > 16)
        return gs::kernels::WalkEdgeSteps(x0, step, count, origin, sign, shift, deltas);
    const EdgeCellShares shares = Shares(x0, step, count, origin, shift);
    if (shares.fields == kWideShares)
        return gs::kernels::WalkEdgeSteps(x0, step, count, origin, sign, shift, deltas);
    AddCellShares(shares, sign, deltas);
    return {shares.first, shares.last};
}

} // namespace

std::pair<std::int32_t, std::int32_t> WalkEdgeSteps(double x0, double step, std::int32_t count, double origin,
                                                    std::int32_t sign, std::int32_t shift,
                                                    std::int32_t* deltas)
{
    return Walk(x0, step, count, origin, sign, shift, deltas);
}

bool RowCellShares(const double* x0, const double* steps, std::int32_t m, double k, std::int32_t count,
                   double origin, std::int32_t shift, EdgeCellShares* shares)
{
    if (count < 1 || count > 16)
        return gs::kernels::RowCellShares(x0, steps, m, k, count, origin, shift, shares);
    bool packed = true;
    for (std::int32_t i = 0; i < m; ++i) {
        shares[i] = Shares(x0[i] + k * steps[i], steps[i], count, origin, shift);
        packed = packed && shares[i].fields != kWideShares;
    }
    return packed;
}

bool ChainCellShares(const EdgePieces* pieces, std::int32_t m, std::int32_t count, double origin,
                     std::int32_t shift, EdgeCellShares* shares)
{
    if (count < 1 || count > 16)
        return gs::kernels::ChainCellShares(pieces, m, count, origin, shift, shares);
    bool packed = true;
    const __m256d vo = _mm256_set1_pd(origin);
    const __m128i iota = _mm_setr_epi32(0, 1, 2, 3);
    for (std::int32_t i = 0; i < m; ++i) {
        const EdgePieces& e = pieces[i];
        if (e.split >= count) {
            shares[i] = Shares(e.x0, e.step0, count, origin, shift);
        } else {
            const __m256d vx0 = _mm256_set1_pd(e.x0);
            const __m256d vs0 = _mm256_set1_pd(e.step0);
            const __m256d vx1 = _mm256_set1_pd(e.x1);
            const __m256d vs1 = _mm256_set1_pd(e.step1);
            const auto split = static_cast<double>(e.split);
            const __m128i vsplit = _mm_set1_epi32(e.split);
            // Sub-rows before the split lie on the first piece, the others on the second.
            shares[i] = Shares(
                [&](double first) {
                    const __m128i before = FourBoundaries(vx0, vs0, vo, first);
                    const __m128i after = FourBoundaries(vx1, vs1, vo, first - split);
                    const __m128i lane =
                        _mm_add_epi32(_mm_set1_epi32(static_cast<std::int32_t>(first)), iota);
                    return _mm_blendv_epi8(after, before, _mm_cmpgt_epi32(vsplit, lane));
                },
                count, e.split, shift);
        }
        packed = packed && shares[i].fields != kWideShares;
    }
    return packed;
}

} // namespace gs::kernels::avx2

// The AVX2 build of the row scaler's nearest-pixel walk for three- and four-byte pixels: eight
// destination pixels of an enlargement a step. Used only on processors with AVX2.

#include "picture/scaling/PixelLanes_p.h"
#include "picture/scaling/RowScaleKernels_p.h"

#include <immintrin.h>

#include <cstring>

namespace gs::kernels::avx2 {

namespace {

// The source pixel indices of eight destination pixels: the whole parts of position, position +
// step ... position + 7 step (32.32 fixed point).
inline __m256i SourceIndices(std::uint64_t position, std::uint64_t step)
{
    const __m256i base = _mm256_set1_epi64x(static_cast<long long>(position));
    const __m256i lo = _mm256_add_epi64(base, _mm256_setr_epi64x(0, static_cast<long long>(step),
                                                                 static_cast<long long>(2 * step),
                                                                 static_cast<long long>(3 * step)));
    const __m256i hi = _mm256_add_epi64(lo, _mm256_set1_epi64x(static_cast<long long>(4 * step)));
    // The high halves of the eight 64-bit positions, in order.
    const __m256 odd = _mm256_shuffle_ps(_mm256_castsi256_ps(lo), _mm256_castsi256_ps(hi), 0xDD);
    return _mm256_permute4x64_epi64(_mm256_castps_si256(odd), 0xD8);
}

// Enlargements (a step of at most one source pixel): the eight source pixels of eight destination
// pixels lie within eight pixels of the first, which one load brings and a permutation places.
// Reductions are left to the caller.
template <int N>
std::int32_t WalkNearest(const std::uint8_t* s, std::uint8_t* d, std::int32_t i, std::int32_t count,
                         std::uint64_t position, std::uint64_t step)
{
    if (count - i < 8 || step > (1ull << 32))
        return i;
    // The bytes up to the end of the last source pixel the walk reaches are readable.
    const std::uint64_t end = ((position + static_cast<std::uint64_t>(count - 1 - i) * step) >> 32) * N + N;
    for (; i + 8 <= count; i += 8, position += 8 * step) {
        const std::uint64_t first = position >> 32;
        if (first * N + 32 > end)
            break;
        const __m256i rel = _mm256_sub_epi32(SourceIndices(position, step),
                                             _mm256_set1_epi32(static_cast<std::int32_t>(first)));
        const __m256i pixels = _mm256_permutevar8x32_epi32(ExpandPixels<N>(s + first * N), rel);
        std::uint8_t* out = d + static_cast<std::ptrdiff_t>(i) * N;
        StorePixels<N>(out, pixels);
    }
    return i;
}

} // namespace

std::int32_t WalkNearest3(const std::uint8_t* s, std::uint8_t* d, std::int32_t i, std::int32_t count,
                          std::uint64_t position, std::uint64_t step)
{
    return WalkNearest<3>(s, d, i, count, position, step);
}

std::int32_t WalkNearest4(const std::uint8_t* s, std::uint8_t* d, std::int32_t i, std::int32_t count,
                          std::uint64_t position, std::uint64_t step)
{
    return WalkNearest<4>(s, d, i, count, position, step);
}

} // namespace gs::kernels::avx2

#pragma once
// Pixels of three or four bytes moved between memory and the 32-bit lanes of an AVX2 vector (pixel
// k in the low bytes of lane k), for the kernels that work on eight pixels at once. Include only
// from code compiled for AVX2.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace gs::kernels::avx2 {

// Eight consecutive pixels of C channels from p, each in the low C bytes of a 32-bit lane; reads
// 32 bytes.
template <int C> inline __m256i ExpandPixels(const std::uint8_t* p)
{
    const __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    if constexpr (C == 4) {
        return raw;
    } else {
        // Bytes 0-11 to the low half, 12-23 to the high half, then four 3-byte pixels per half.
        const __m256i halves = _mm256_permutevar8x32_epi32(raw, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5));
        const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0, 1, 2,
                                                -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        return _mm256_shuffle_epi8(halves, spread);
    }
}

// Eight pixels of C channels, each in the low C bytes of a 32-bit lane, stored one after another
// (C x 8 bytes, nothing beyond).
template <int C> inline void StorePixels(std::uint8_t* pixels, __m256i packed)
{
    if constexpr (C == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels), packed);
    } else {
        // Four pixels of three bytes from each half: 12 bytes each.
        const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const __m128i lo = _mm_shuffle_epi8(_mm256_castsi256_si128(packed), order);
        const __m128i hi = _mm_shuffle_epi8(_mm256_extracti128_si256(packed, 1), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), lo);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + 12), hi);
        const std::int32_t last = _mm_extract_epi32(hi, 2);
        std::memcpy(pixels + 20, &last, 4);
    }
}

} // namespace gs::kernels::avx2

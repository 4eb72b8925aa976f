// The AVX2 build of the resampling passes; only called on processors that have AVX2 and
// FMA. Products and sums are separate instructions (no fused multiply-add), in the reference's
// order, so every sample comes out exactly as the reference stores it.
//
// Horizontal pass: up to eight source rows at once, one row per vector lane. The rows' unit values
// are laid out sample by sample with the eight rows side by side, so that every tap of every
// channel is one vector load, one product with the broadcast weight and one sum for all rows, and
// every row shares its entry's count. Results are gathered eight samples at a time, turned back
// into rows and stored.
//
// Vertical pass: 32 samples at a time, with the sums in registers while the taps run.
//
// Masked passes: the horizontal one like the plain one with the mask rows side by side as well;
// the vertical one eight samples at a time over the colour rows and the spread mask rows.

#define QM_KERNEL_SET avx2
#include "picture/geometry/ResampleRowBodies_p.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

namespace gs::kernels::avx2 {

// ---- unit values, eight rows side by side ---------------------------------------------------------

inline __m256 BytesToUnits(__m128i eightBytes)
{
    // Widens only the low eight bytes of the register. Callers holding sixteen bytes shift the
    // upper half down and call again.
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eightBytes)),
                         _mm256_set1_ps(kByteToUnitFactor));
}

inline __m256 WordsToUnits(__m128i eightWords)
{
    return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(eightWords)),
                         _mm256_set1_ps(kWordToUnitFactor));
}

// Eight float vectors (a[i] = row i) become eight vectors of one sample each (lanes = rows).
inline void Transpose8x8(__m256& r0, __m256& r1, __m256& r2, __m256& r3, __m256& r4, __m256& r5, __m256& r6,
                         __m256& r7)
{
    // Pairs up neighbouring rows. Unpacking works inside each 128-bit half, so t0 holds samples 0
    // and 1 of rows 0 and 1 in its low half and samples 4 and 5 in its high half.
    __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    __m256 t4 = _mm256_unpacklo_ps(r4, r5);
    __m256 t5 = _mm256_unpackhi_ps(r4, r5);
    __m256 t6 = _mm256_unpacklo_ps(r6, r7);
    __m256 t7 = _mm256_unpackhi_ps(r6, r7);
    // Joins two row pairs into groups of four rows: u0 has sample 0 of rows 0 to 3 in its low half
    // and sample 4 of the same rows in its high half.
    __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    // Selector 0x20 joins the low halves and gives samples 0 to 3; 0x31 joins the high halves and
    // gives samples 4 to 7. So r0 ends as sample 0 of all eight rows and r4 as sample 4.
    r0 = _mm256_permute2f128_ps(u0, u4, 0x20);
    r1 = _mm256_permute2f128_ps(u1, u5, 0x20);
    r2 = _mm256_permute2f128_ps(u2, u6, 0x20);
    r3 = _mm256_permute2f128_ps(u3, u7, 0x20);
    r4 = _mm256_permute2f128_ps(u0, u4, 0x31);
    r5 = _mm256_permute2f128_ps(u1, u5, 0x31);
    r6 = _mm256_permute2f128_ps(u2, u6, 0x31);
    r7 = _mm256_permute2f128_ps(u3, u7, 0x31);
}

// Samples s0..s1 - 1 of eight rows as units: U[(s - s0) x 8 + r].
void SideBySide(const std::uint8_t* const* rows, std::int64_t s0, std::int64_t s1, float* __restrict U)
{
    // All eight row pointers are read, so every one must be valid even when fewer rows are wanted.
    // Both loops stay below s1, which keeps the reads inside the range asked for.
    std::int64_t s = s0;
    for (; s + 8 <= s1; s += 8) {
        const __m128i a0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[0] + s));
        const __m128i a1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[1] + s));
        const __m128i a2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[2] + s));
        const __m128i a3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[3] + s));
        const __m128i a4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[4] + s));
        const __m128i a5 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[5] + s));
        const __m128i a6 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[6] + s));
        const __m128i a7 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[7] + s));
        // Three rounds of interleaving transpose the bytes: b0 pairs rows 0 and 1, c0 holds rows 0
        // to 3 for samples 0 to 3, and c1 the same rows for samples 4 to 7.
        const __m128i b0 = _mm_unpacklo_epi8(a0, a1);
        const __m128i b1 = _mm_unpacklo_epi8(a2, a3);
        const __m128i b2 = _mm_unpacklo_epi8(a4, a5);
        const __m128i b3 = _mm_unpacklo_epi8(a6, a7);
        const __m128i c0 = _mm_unpacklo_epi16(b0, b1);
        const __m128i c1 = _mm_unpackhi_epi16(b0, b1);
        const __m128i c2 = _mm_unpacklo_epi16(b2, b3);
        const __m128i c3 = _mm_unpackhi_epi16(b2, b3);
        // Each d holds two samples of eight rows: d[0] has sample 0 in its low eight bytes and
        // sample 1 in its high eight. That is why the loop below advances 16 floats per d and
        // shifts by 8 bytes for the second half.
        const __m128i d[4] = {_mm_unpacklo_epi32(c0, c2), _mm_unpackhi_epi32(c0, c2),
                              _mm_unpacklo_epi32(c1, c3), _mm_unpackhi_epi32(c1, c3)};
        float* out = U + (s - s0) * 8;
        for (int i = 0; i < 4; ++i) {
            _mm256_storeu_ps(out + i * 16, BytesToUnits(d[i]));
            _mm256_storeu_ps(out + i * 16 + 8, BytesToUnits(_mm_srli_si128(d[i], 8)));
        }
    }
    // The last samples, fewer than eight, use the same factor as the vector code, so a sample's
    // unit value does not depend on which loop reached it. With s0 = 0 and s1 = 21, samples 16 to
    // 20 are handled here.
    for (; s < s1; ++s)
        for (int r = 0; r < 8; ++r)
            U[(s - s0) * 8 + r] = static_cast<float>(rows[r][s]) * kByteToUnitFactor;
}

// Same layout as the 8-bit form. A register holds eight words, so all eight samples of a row fill
// one, and a full transpose leaves one sample of the eight rows in each d.
void SideBySide(const std::uint16_t* const* rows, std::int64_t s0, std::int64_t s1, float* __restrict U)
{
    std::int64_t s = s0;
    for (; s + 8 <= s1; s += 8) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[0] + s));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[1] + s));
        const __m128i a2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[2] + s));
        const __m128i a3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[3] + s));
        const __m128i a4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[4] + s));
        const __m128i a5 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[5] + s));
        const __m128i a6 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[6] + s));
        const __m128i a7 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[7] + s));
        const __m128i b0 = _mm_unpacklo_epi16(a0, a1);
        const __m128i b1 = _mm_unpackhi_epi16(a0, a1);
        const __m128i b2 = _mm_unpacklo_epi16(a2, a3);
        const __m128i b3 = _mm_unpackhi_epi16(a2, a3);
        const __m128i b4 = _mm_unpacklo_epi16(a4, a5);
        const __m128i b5 = _mm_unpackhi_epi16(a4, a5);
        const __m128i b6 = _mm_unpacklo_epi16(a6, a7);
        const __m128i b7 = _mm_unpackhi_epi16(a6, a7);
        // After this round c0 holds samples 0 and 1 of rows 0 to 3 and c4 the same samples of rows
        // 4 to 7. The 64-bit unpack then joins them, so d[0] is sample 0 and d[1] sample 1.
        const __m128i c0 = _mm_unpacklo_epi32(b0, b2);
        const __m128i c1 = _mm_unpackhi_epi32(b0, b2);
        const __m128i c2 = _mm_unpacklo_epi32(b1, b3);
        const __m128i c3 = _mm_unpackhi_epi32(b1, b3);
        const __m128i c4 = _mm_unpacklo_epi32(b4, b6);
        const __m128i c5 = _mm_unpackhi_epi32(b4, b6);
        const __m128i c6 = _mm_unpacklo_epi32(b5, b7);
        const __m128i c7 = _mm_unpackhi_epi32(b5, b7);
        const __m128i d[8] = {_mm_unpacklo_epi64(c0, c4), _mm_unpackhi_epi64(c0, c4),
                              _mm_unpacklo_epi64(c1, c5), _mm_unpackhi_epi64(c1, c5),
                              _mm_unpacklo_epi64(c2, c6), _mm_unpackhi_epi64(c2, c6),
                              _mm_unpacklo_epi64(c3, c7), _mm_unpackhi_epi64(c3, c7)};
        float* out = U + (s - s0) * 8;
        for (int i = 0; i < 8; ++i)
            _mm256_storeu_ps(out + i * 8, WordsToUnits(d[i]));
    }
    for (; s < s1; ++s)
        for (int r = 0; r < 8; ++r)
            U[(s - s0) * 8 + r] = static_cast<float>(rows[r][s]) * kWordToUnitFactor;
}

// Float samples are already units, so they are only rearranged, with no scaling or clamping.
void SideBySide(const float* const* rows, std::int64_t s0, std::int64_t s1, float* __restrict U)
{
    std::int64_t s = s0;
    for (; s + 8 <= s1; s += 8) {
        __m256 r0 = _mm256_loadu_ps(rows[0] + s);
        __m256 r1 = _mm256_loadu_ps(rows[1] + s);
        __m256 r2 = _mm256_loadu_ps(rows[2] + s);
        __m256 r3 = _mm256_loadu_ps(rows[3] + s);
        __m256 r4 = _mm256_loadu_ps(rows[4] + s);
        __m256 r5 = _mm256_loadu_ps(rows[5] + s);
        __m256 r6 = _mm256_loadu_ps(rows[6] + s);
        __m256 r7 = _mm256_loadu_ps(rows[7] + s);
        Transpose8x8(r0, r1, r2, r3, r4, r5, r6, r7);
        float* out = U + (s - s0) * 8;
        _mm256_storeu_ps(out, r0);
        _mm256_storeu_ps(out + 8, r1);
        _mm256_storeu_ps(out + 16, r2);
        _mm256_storeu_ps(out + 24, r3);
        _mm256_storeu_ps(out + 32, r4);
        _mm256_storeu_ps(out + 40, r5);
        _mm256_storeu_ps(out + 48, r6);
        _mm256_storeu_ps(out + 56, r7);
    }
    for (; s < s1; ++s)
        for (int r = 0; r < 8; ++r)
            U[(s - s0) * 8 + r] = rows[r][s];
}

// ---- results, eight samples at a time back into rows ---------------------------------------------

inline __m256i StoreValues8(__m256 v)
{
    // Scales by 256 and truncates: 0.5 gives 128, while 1.0 gives 256 and is clamped to 255. The
    // clamp has to come before the conversion, as the narrowing done later expects values in the
    // byte range.
    __m256 y = _mm256_mul_ps(v, _mm256_set1_ps(256.0f));
    // The operand order matters: the instruction returns its second operand when either one is
    // NaN, so the zero has to stand second.
    y = _mm256_max_ps(y, _mm256_setzero_ps()); // NaN gives 0
    y = _mm256_min_ps(y, _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(y);
}

// Scales by 65535 and rounds by adding one half before truncation: 0.5 gives 32767.5, then 32768.
// As in the 8-bit form, zero is the second operand of the maximum, so NaN becomes 0.
inline __m256i StoreValues16(__m256 v)
{
    __m256 y = _mm256_mul_ps(v, _mm256_set1_ps(65535.0f));
    y = _mm256_add_ps(y, _mm256_set1_ps(0.5f));
    y = _mm256_max_ps(y, _mm256_setzero_ps());
    y = _mm256_min_ps(y, _mm256_set1_ps(65535.0f));
    return _mm256_cvttps_epi32(y);
}

// Collects the results of consecutive destination samples (lanes = rows) and writes them to the
// rows eight samples at a time.
template <class Out> class RowWriter
{
public:
    // Keeps the pointer to the caller's row array, which must therefore outlive the writer. At
    // most eight rows can be served, one for each lane.
    RowWriter(Out* const* out, std::int32_t rowCount, std::int64_t start)
        : m_out(out), m_rows(rowCount), m_start(start)
    {
    }

    // The position of a sample follows only from the order of the calls, so callers must put every
    // channel of a pixel in turn, pixel after pixel, without gaps.
    void Put(__m256 v)
    {
        m_stage[m_count++] = v;
        if (m_count == 8)
            Flush();
    }

    // Must follow the last Put, or up to seven staged samples per row are lost. It writes exactly
    // the staged count, so nothing past the end of a row is touched. After 19 Puts, two flushes
    // have stored 16 samples and this stores the other 3.
    void Finish()
    {
        if (m_count == 0)
            return;
        alignas(32) float lanes[8][8];
        for (std::int32_t i = 0; i < m_count; ++i)
            _mm256_store_ps(lanes[i], m_stage[i]);
        // Here lanes is indexed by sample first and row second, the transpose of the output, hence
        // the swapped indices.
        for (std::int32_t r = 0; r < m_rows; ++r)
            for (std::int32_t i = 0; i < m_count; ++i)
                m_out[r][m_start + i] = StoreScalar(lanes[i][r]);
        m_start += m_count;
        m_count = 0;
    }

private:
    // Scalar conversion for the leftover samples. It has to agree with StoreValues8 and
    // StoreValues16, or the last samples of a row would be rounded differently from the rest.
    static Out StoreScalar(float x)
    {
        if constexpr (std::is_same_v<Out, std::uint8_t>)
            return Store8()(x);
        else if constexpr (std::is_same_v<Out, std::uint16_t>)
            return Store16()(x);
        else
            return x;
    }

    // Turns eight staged samples with rows in the lanes into eight samples of each row. The
    // transpose works in place on m_stage, which is free to be overwritten because the count
    // returns to zero. Only the first m_rows results are stored, so repeated lanes are dropped.
    void Flush()
    {
        __m256* s = m_stage;
        if constexpr (std::is_same_v<Out, float>) {
            Transpose8x8(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]);
            for (std::int32_t r = 0; r < m_rows; ++r)
                _mm256_storeu_ps(m_out[r] + m_start, s[r]);
        } else {
            // Integers are converted before the transpose. The casts to float vectors change no
            // bits, and the transpose only moves lanes, so the integer values come through intact.
            __m256 v[8];
            for (int i = 0; i < 8; ++i) {
                if constexpr (std::is_same_v<Out, std::uint8_t>)
                    v[i] = _mm256_castsi256_ps(StoreValues8(s[i]));
                else
                    v[i] = _mm256_castsi256_ps(StoreValues16(s[i]));
            }
            Transpose8x8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            for (std::int32_t r = 0; r < m_rows; ++r) {
                const __m256i row = _mm256_castps_si256(v[r]);
                // Packs the two halves of the row into eight words. The values were clamped to the
                // sample range already, so the saturation of the packing changes nothing.
                const __m128i words =
                    _mm_packus_epi32(_mm256_castsi256_si128(row), _mm256_extracti128_si256(row, 1));
                // A byte row is packed once more, and only its low eight bytes are written; the
                // upper half merely repeats them.
                if constexpr (std::is_same_v<Out, std::uint8_t>)
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(m_out[r] + m_start),
                                     _mm_packus_epi16(words, words));
                else
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(m_out[r] + m_start), words);
            }
        }
        m_start += 8;
        m_count = 0;
    }

    Out* const* m_out;
    std::int32_t m_rows;
    // Sample index in every row at which the next group is stored. It counts samples, not pixels,
    // and moves on only when a group is written.
    std::int64_t m_start;
    // Up to seven vectors wait here between calls, and they may come from different pixels, since
    // a group of eight need not end on a pixel boundary.
    __m256 m_stage[8];
    std::int32_t m_count = 0;
};

// ---- horizontal pass ------------------------------------------------------------------------------

// The taps of one destination pixel for M channels from channel c0: U points at the pixel's first
// source sample, C samples a source pixel.
template <int M>
inline void FilterPixel(const float* __restrict U, const float* __restrict w, std::int32_t count,
                        std::int32_t C, std::int32_t c0, __m256* acc)
{
    for (int c = 0; c < M; ++c)
        acc[c] = _mm256_setzero_ps();
    // Every sample takes eight floats, one per row, so channel c0 starts c0 * 8 floats in and the
    // next source pixel lies C * 8 further on. With C = 3, tap 2 of channel 1 is read at U + (2 *
    // 3 + 1) * 8 = U + 56.
    const float* p = U + static_cast<std::int64_t>(c0) * 8;
    const std::int64_t step = static_cast<std::int64_t>(C) * 8;
    // Taps are added from first to last with a separate product and sum. Fusing or reordering them
    // would change the rounding and break the agreement with the reference.
    for (std::int32_t k = 0; k < count; ++k, p += step) {
        const __m256 wk = _mm256_broadcast_ss(w + k);
        for (int c = 0; c < M; ++c)
            acc[c] = _mm256_add_ps(acc[c], _mm256_mul_ps(wk, _mm256_loadu_ps(p + c * 8)));
    }
}

// Splits the destination into runs whose source samples fit the scratch, lays each run out side by
// side, filters its pixels and hands the sums to the writer. The scratch must hold at least
// ResampleHorizontalScratchFloats for the same arguments.
template <class In, class Out>
void HorizontalSideBySide(std::int32_t C, const In* const* rows, std::int32_t rowCount,
                          std::int64_t sourceSamples, Out* const* out, const ContributionTable* table,
                          std::int32_t width, float* scratch,
                          void (*fallback)(std::int32_t, const In* const*, std::int32_t, std::int64_t,
                                           Out* const*, const ContributionTable*, std::int32_t, float*))
{
    // Lanes beyond the rows given repeat the last row; their results are not stored.
    const In* lanes[8];
    // With three rows, lanes 3 to 7 all point at row 2, so the loads below read valid memory.
    // rowCount has to be 1 to 8: zero would index before the array, and rows beyond the eighth
    // would have no lane.
    for (std::int32_t r = 0; r < 8; ++r)
        lanes[r] = rows[std::min(r, rowCount - 1)];
    const std::int64_t capacity =
        ResampleHorizontalScratchFloats(sourceSamples, table->tapCount, C) / 8; // samples of 8 rows
    const ContributionEntry* entries = table->entries;
    // One writer serves all runs, because a run may end with samples still staged that are
    // completed by the next run.
    RowWriter<Out> writer(out, rowCount, 0);

    std::int32_t x = 0;
    while (x < width) {
        // A run of destination pixels whose source samples fit the scratch.
        const std::int64_t s0 = entries[x].first;
        // One past the last source sample an entry reads. As first is a sample index here, the
        // taps are scaled by C: first = 6, count = 4 and C = 3 reach 18.
        auto reach = [&](std::int32_t i) {
            return static_cast<std::int64_t>(entries[i].first) +
                   static_cast<std::int64_t>(entries[i].count) * C;
        };
        std::int64_t s1 = std::max(reach(x), s0);
        if (s1 - s0 > capacity) {
            // An entry wider than the scratch (an extreme reduction): the rows one by one.
            fallback(C, rows, rowCount, sourceSamples, out, table, width, scratch);
            // The fallback receives the whole width, not just the pixels from x on. Samples still
            // staged in the writer can therefore be left behind without a call of Finish.
            return;
        }
        std::int32_t x1 = x + 1;
        // The run grows while its span fits and no entry starts before s0, as such an entry would
        // need units from before the start of the scratch. With C = 3, count 4 and firsts 0, 3 and
        // 6, s1 grows from 12 to 15 to 18.
        while (x1 < width && entries[x1].first >= s0 && std::max(reach(x1), s1) - s0 <= capacity) {
            s1 = std::max(reach(x1), s1);
            ++x1;
        }
        // Each run starts again at the beginning of the scratch. Source samples shared with the
        // previous run are converted a second time.
        SideBySide(lanes, s0, s1, scratch);
        for (std::int32_t i = x; i < x1; ++i) {
            const ContributionEntry& e = entries[i];
            const float* U = scratch + (static_cast<std::int64_t>(e.first) - s0) * 8;
            __m256 acc[4];
            std::int32_t c0 = 0;
            // Channels go in groups of four, then the remaining one to three, so C = 5 takes one
            // group of four and one of one. Each group walks all the taps again, and the results
            // are put in channel order, as the writer requires.
            for (; c0 + 4 <= C; c0 += 4) {
                FilterPixel<4>(U, e.weights, e.count, C, c0, acc);
                for (int c = 0; c < 4; ++c)
                    writer.Put(acc[c]);
            }
            switch (C - c0) {
            case 3:
                FilterPixel<3>(U, e.weights, e.count, C, c0, acc);
                writer.Put(acc[0]);
                writer.Put(acc[1]);
                writer.Put(acc[2]);
                break;
            case 2:
                FilterPixel<2>(U, e.weights, e.count, C, c0, acc);
                writer.Put(acc[0]);
                writer.Put(acc[1]);
                break;
            case 1:
                FilterPixel<1>(U, e.weights, e.count, C, c0, acc);
                writer.Put(acc[0]);
                break;
            default:
                break;
            }
        }
        x = x1;
    }
    writer.Finish();
}

// The three wrappers below fix the sample types and supply the row-by-row pass of the same type,
// which is used when one entry does not fit the scratch.
void Avx2Horizontal8(std::int32_t C, const std::uint8_t* const* rows, std::int32_t rowCount,
                     std::int64_t sourceSamples, std::uint8_t* const* out, const ContributionTable* table,
                     std::int32_t width, float* scratch)
{
    HorizontalSideBySide<std::uint8_t, std::uint8_t>(C, rows, rowCount, sourceSamples, out, table, width,
                                                     scratch, BodyHorizontal8);
}

void Avx2Horizontal16(std::int32_t C, const std::uint16_t* const* rows, std::int32_t rowCount,
                      std::int64_t sourceSamples, std::uint16_t* const* out, const ContributionTable* table,
                      std::int32_t width, float* scratch)
{
    HorizontalSideBySide<std::uint16_t, std::uint16_t>(C, rows, rowCount, sourceSamples, out, table, width,
                                                       scratch, BodyHorizontal16);
}

void Avx2HorizontalFloat(std::int32_t C, const float* const* rows, std::int32_t rowCount,
                         std::int64_t sourceSamples, float* const* out, const ContributionTable* table,
                         std::int32_t width, float* scratch)
{
    HorizontalSideBySide<float, float>(C, rows, rowCount, sourceSamples, out, table, width, scratch,
                                       BodyHorizontalFloat);
}

// ---- vertical pass --------------------------------------------------------------------------------

// Samples j0..n - 1 one at a time.
template <class In, class Out, class Unit, class Store>
void VerticalTail(const In* const* rows, const float* weights, std::int32_t count, Out* out, std::int64_t j0,
                  std::int64_t n)
{
    Unit unit;
    Store store;
    // Multiplies and adds in the same order as the vector loops, so it does not matter where the
    // tail begins. A row shorter than 32 samples is computed entirely here.
    for (std::int64_t j = j0; j < n; ++j) {
        float acc = 0.0f;
        for (std::int32_t k = 0; k < count; ++k)
            acc += weights[k] * unit(rows[k][j]);
        out[j] = store(acc);
    }
}

void Avx2Vertical8(const std::uint8_t* const* rows, const float* weights, std::int32_t count,
                   std::uint8_t* out, std::int64_t n)
{
    std::int64_t j = 0;
    // Packing works inside each 128-bit half, so the packed bytes come out as groups of four in
    // the order a0 low, a1 low, a2 low, a3 low, a0 high and so on. This index list brings the two
    // halves of each sum back together.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // All taps of a 32-sample block are finished before the next block. With n = 100 the loop
    // covers samples 0 to 95 and leaves 4 for the tail.
    for (; j + 32 <= n; j += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0;
        for (std::int32_t k = 0; k < count; ++k) {
            const __m256 w = _mm256_broadcast_ss(weights + k);
            const std::uint8_t* r = rows[k] + j;
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + 16));
            a0 = _mm256_add_ps(a0, _mm256_mul_ps(w, BytesToUnits(lo)));
            a1 = _mm256_add_ps(a1, _mm256_mul_ps(w, BytesToUnits(_mm_srli_si128(lo, 8))));
            a2 = _mm256_add_ps(a2, _mm256_mul_ps(w, BytesToUnits(hi)));
            a3 = _mm256_add_ps(a3, _mm256_mul_ps(w, BytesToUnits(_mm_srli_si128(hi, 8))));
        }
        // The clamping in StoreValues8 keeps every value within 0 to 255, so both packing steps
        // only narrow and never saturate.
        const __m256i p01 = _mm256_packus_epi32(StoreValues8(a0), StoreValues8(a1));
        const __m256i p23 = _mm256_packus_epi32(StoreValues8(a2), StoreValues8(a3));
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(p01, p23), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), bytes);
    }
    VerticalTail<std::uint8_t, std::uint8_t, Unit8, Store8>(rows, weights, count, out, j, n);
}

void Avx2Vertical16(const std::uint16_t* const* rows, const float* weights, std::int32_t count,
                    std::uint16_t* out, std::int64_t n)
{
    std::int64_t j = 0;
    for (; j + 32 <= n; j += 32) {
        __m256 a[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (std::int32_t k = 0; k < count; ++k) {
            const __m256 w = _mm256_broadcast_ss(weights + k);
            const std::uint16_t* r = rows[k] + j;
            for (int i = 0; i < 4; ++i)
                a[i] = _mm256_add_ps(
                    a[i], _mm256_mul_ps(
                              w, WordsToUnits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + i * 8)))));
        }
        // Each pair of sums becomes sixteen words. Packing leaves the quarters as first low,
        // second low, first high, second high; the permutation swaps the middle two to restore
        // sample order.
        for (int i = 0; i < 4; i += 2) {
            const __m256i words = _mm256_permute4x64_epi64(
                _mm256_packus_epi32(StoreValues16(a[i]), StoreValues16(a[i + 1])), _MM_SHUFFLE(3, 1, 2, 0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j + i * 8), words);
        }
    }
    VerticalTail<std::uint16_t, std::uint16_t, Unit16, Store16>(rows, weights, count, out, j, n);
}

// The sums are stored as they are, without clamping, so values below 0 or above 1 from negative
// weights are kept.
void Avx2VerticalFloat(const float* const* rows, const float* weights, std::int32_t count, float* out,
                       std::int64_t n)
{
    std::int64_t j = 0;
    for (; j + 32 <= n; j += 32) {
        __m256 a[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (std::int32_t k = 0; k < count; ++k) {
            const __m256 w = _mm256_broadcast_ss(weights + k);
            const float* r = rows[k] + j;
            for (int i = 0; i < 4; ++i)
                a[i] = _mm256_add_ps(a[i], _mm256_mul_ps(w, _mm256_loadu_ps(r + i * 8)));
        }
        for (int i = 0; i < 4; ++i)
            _mm256_storeu_ps(out + j + i * 8, a[i]);
    }
    VerticalTail<float, float, UnitFloat, StoreFloat>(rows, weights, count, out, j, n);
}

// ---- masked passes -------------------------------------------------------------------------------

// Eight consecutive samples as unit values, and eight results stored back.
inline __m256 LoadUnits(const std::uint8_t* p)
{
    // Loads exactly eight bytes, so the last full group of a row does not read past its end.
    return BytesToUnits(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
inline __m256 LoadUnits(const std::uint16_t* p)
{
    return WordsToUnits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
inline __m256 LoadUnits(const float* p)
{
    return _mm256_loadu_ps(p);
}

// The narrowing is the same as in RowWriter, but here the lanes are consecutive samples of one
// row, so no transpose is needed. Exactly eight samples are written.
inline void StoreSamples(std::uint8_t* p, __m256 v)
{
    const __m256i i = StoreValues8(v);
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}
inline void StoreSamples(std::uint16_t* p, __m256 v)
{
    const __m256i i = StoreValues16(v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                     _mm_packus_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1)));
}
inline void StoreSamples(float* p, __m256 v)
{
    _mm256_storeu_ps(p, v);
}

// The masked taps of one destination pixel for M channels from channel c0, eight rows side by
// side; the weight sum goes to sum when it is given.
template <int M>
inline void FilterMaskedPixel(const float* __restrict colour, const float* __restrict mask,
                              const float* __restrict w, std::int32_t count, std::int32_t C, std::int32_t c0,
                              __m256* acc, __m256* sum)
{
    for (int c = 0; c < M; ++c)
        acc[c] = _mm256_setzero_ps();
    // The weight sum is accumulated in every call, whatever the channel group, but is handed back
    // only on request.
    __m256 s = _mm256_setzero_ps();
    const float* p = colour + static_cast<std::int64_t>(c0) * 8;
    const std::int64_t step = static_cast<std::int64_t>(C) * 8;
    for (std::int32_t k = 0; k < count; ++k, p += step) {
        // The mask has one sample per source pixel and so advances 8 floats per tap, while the
        // colours advance C * 8. The product of mask and weight is formed once and used for every
        // channel and for the sum, which keeps the rounding of the reference.
        const __m256 b = _mm256_mul_ps(_mm256_loadu_ps(mask + static_cast<std::int64_t>(k) * 8),
                                       _mm256_broadcast_ss(w + k));
        s = _mm256_add_ps(s, b);
        for (int c = 0; c < M; ++c)
            acc[c] = _mm256_add_ps(acc[c], _mm256_mul_ps(b, _mm256_loadu_ps(p + c * 8)));
    }
    if (sum)
        *sum = s;
}

// Like the plain horizontal pass, but entries count pixels, and the mask rows are laid out next to
// the colours. Input masks have one sample per pixel; output masks have C. As in the plain pass,
// rowCount has to be 1 to 8.
template <class T>
void Avx2MaskedHorizontal(std::int32_t C, const T* const* rows, const T* const* masks, std::int32_t rowCount,
                          std::int32_t sourceWidth, T* const* out, T* const* outMasks,
                          const ContributionTable* table, std::int32_t width, float* scratch)
{
    const T* colourLanes[8];
    const T* maskLanes[8];
    for (std::int32_t r = 0; r < 8; ++r) {
        colourLanes[r] = rows[std::min(r, rowCount - 1)];
        maskLanes[r] = masks[std::min(r, rowCount - 1)];
    }
    // Pixels of eight rows the scratch holds: colour samples, then mask samples.
    const std::int64_t capacity =
        ResampleMaskedScratchFloats(width, C) / (8 * (static_cast<std::int64_t>(C) + 1));
    const ContributionEntry* entries = table->entries;
    // Both writers receive C samples per destination pixel and so advance together, each with its
    // own staged group.
    RowWriter<T> colourWriter(out, rowCount, 0);
    RowWriter<T> maskWriter(outMasks, rowCount, 0);
    const __m256 threshold = _mm256_set1_ps(1e-5f);
    const __m256 one = _mm256_set1_ps(1.0f);

    std::int32_t x = 0;
    while (x < width) {
        const std::int64_t p0 = entries[x].first;
        // Ends are pixel indices here, so the count is not multiplied by C; the scaling to samples
        // happens when the colours are laid out.
        auto reach = [&](std::int32_t i) {
            return static_cast<std::int64_t>(entries[i].first) + entries[i].count;
        };
        std::int64_t p1 = std::max(reach(x), p0);
        if (p1 - p0 > capacity) {
            // An entry wider than the scratch (an extreme reduction): the rows one by one.
            BodyMaskedHorizontal<T>(C, rows, masks, rowCount, sourceWidth, out, outMasks, table, width,
                                    scratch);
            // The row-by-row pass is given the full width for both colours and masks, so neither
            // writer has to be finished.
            return;
        }
        std::int32_t x1 = x + 1;
        while (x1 < width && entries[x1].first >= p0 && std::max(reach(x1), p1) - p0 <= capacity) {
            p1 = std::max(reach(x1), p1);
            ++x1;
        }
        float* colourUnits = scratch;
        // The masks begin right behind the colour samples of this run, so their place moves with
        // the length of the run. The capacity test above ensures that both parts fit.
        float* maskUnits = scratch + (p1 - p0) * C * 8;
        SideBySide(colourLanes, p0 * C, p1 * C, colourUnits);
        SideBySide(maskLanes, p0, p1, maskUnits);
        for (std::int32_t i = x; i < x1; ++i) {
            const ContributionEntry& e = entries[i];
            const float* cu = colourUnits + (static_cast<std::int64_t>(e.first) - p0) * C * 8;
            const float* mu = maskUnits + (static_cast<std::int64_t>(e.first) - p0) * 8;
            __m256 acc[4];
            __m256 sum = _mm256_setzero_ps();
            __m256 keep = _mm256_setzero_ps();
            __m256 reciprocal = _mm256_setzero_ps();
            // The first group of channels also yields the weight sum, from which keep and
            // reciprocal are derived; the later groups reuse them. Hence the group at c0 = 0 has
            // to run first.
            for (std::int32_t c0 = 0; c0 < C; c0 += 4) {
                const std::int32_t m = std::min(4, C - c0);
                __m256* s = c0 == 0 ? &sum : nullptr;
                switch (m) {
                case 4:
                    FilterMaskedPixel<4>(cu, mu, e.weights, e.count, C, c0, acc, s);
                    break;
                case 3:
                    FilterMaskedPixel<3>(cu, mu, e.weights, e.count, C, c0, acc, s);
                    break;
                case 2:
                    FilterMaskedPixel<2>(cu, mu, e.weights, e.count, C, c0, acc, s);
                    break;
                default:
                    FilterMaskedPixel<1>(cu, mu, e.weights, e.count, C, c0, acc, s);
                    break;
                }
                if (c0 == 0) {
                    // The comparison is false for a NaN or negative sum as well, so such pixels
                    // also get colour 0. The division below may give infinity for a zero sum;
                    // clearing the lanes with keep removes that and any NaN that follows from it.
                    keep = _mm256_cmp_ps(sum, threshold, _CMP_GT_OQ);
                    reciprocal = _mm256_div_ps(one, sum);
                }
                // Invisible pixels (weight sum at most 1e-5) get colour 0.
                for (std::int32_t c = 0; c < m; ++c)
                    colourWriter.Put(_mm256_and_ps(_mm256_mul_ps(reciprocal, acc[c]), keep));
            }
            // A float mask is stored without rounding, so a tiny sum would remain visible in it;
            // it is cleared together with the colour. The integer types pass the sum to their
            // store conversion unchanged.
            if constexpr (std::is_same_v<T, float>)
                sum = _mm256_and_ps(sum, keep);
            // The same sum is put once per channel, which lets the vertical pass read mask and
            // colour at the same index.
            for (std::int32_t c = 0; c < C; ++c)
                maskWriter.Put(sum);
        }
        x = x1;
    }
    // Both writers may still hold samples, as width * C need not be a multiple of eight.
    colourWriter.Finish();
    maskWriter.Finish();
}

// Works on samples, not pixels: the masks must already be spread to C samples per pixel, as the
// horizontal pass leaves them. Only the resulting mask is reduced to one sample per pixel, so out
// takes width * C samples and outMask takes width.
template <class T>
void Avx2MaskedVertical(std::int32_t C, const T* const* rows, const T* const* masks, const float* weights,
                        std::int32_t count, T* out, T* outMask, std::int32_t width, float* scratch)
{
    typename SampleTraits<T>::Unit unit;
    typename SampleTraits<T>::Store store;
    const std::int64_t n = static_cast<std::int64_t>(width) * C;
    const __m256 threshold = _mm256_set1_ps(1e-5f);
    const __m256 one = _mm256_set1_ps(1.0f);
    std::int64_t j = 0;
    // Groups of eight ignore pixel borders. With C = 3 the first group covers pixels 0 and 1 and
    // two samples of pixel 2, which is why each sample carries its own weight sum.
    for (; j + 8 <= n; j += 8) {
        __m256 acc = _mm256_setzero_ps();
        __m256 sum = _mm256_setzero_ps();
        for (std::int32_t k = 0; k < count; ++k) {
            const __m256 b = _mm256_mul_ps(LoadUnits(masks[k] + j), _mm256_broadcast_ss(weights + k));
            acc = _mm256_add_ps(acc, _mm256_mul_ps(b, LoadUnits(rows[k] + j)));
            sum = _mm256_add_ps(sum, b);
        }
        // A sum of 0 makes the quotient infinite and its product with acc NaN; the mask of keep
        // turns such lanes into 0 before they are stored.
        const __m256 keep = _mm256_cmp_ps(sum, threshold, _CMP_GT_OQ);
        StoreSamples(out + j, _mm256_and_ps(_mm256_mul_ps(_mm256_div_ps(one, sum), acc), keep));
        if constexpr (std::is_same_v<T, float>)
            sum = _mm256_and_ps(sum, keep);
        // The sums are parked as floats, one per sample, since a pixel's samples can fall into two
        // groups. The scratch therefore needs width * C floats.
        _mm256_storeu_ps(scratch + j, sum);
    }
    // The last one to seven samples follow the same steps in scalar form. The reciprocal is taken
    // first and then multiplied, as in the vector loop, because dividing acc by sum directly could
    // round differently.
    for (; j < n; ++j) {
        float acc = 0.0f;
        float sum = 0.0f;
        for (std::int32_t k = 0; k < count; ++k) {
            const float b = unit(masks[k][j]) * weights[k];
            acc += b * unit(rows[k][j]);
            sum += b;
        }
        // Written so that a NaN sum takes the other branch, just as the ordered comparison above
        // rejects it.
        if (sum > 1e-5f) {
            out[j] = store((1.0f / sum) * acc);
        } else {
            out[j] = T(0);
            if constexpr (std::is_same_v<T, float>)
                sum = 0.0f;
        }
        scratch[j] = sum;
    }
    // The mask of each pixel: the weight sum of its first sample.
    for (std::int32_t x = 0; x < width; ++x)
        outMask[x] = store(scratch[static_cast<std::int64_t>(x) * C]);
}

// Pairs the two masked passes for one sample type, horizontal first, to match the positional order
// of the fields.
template <class T> MaskedRowKernels<T> MakeAvx2MaskedKernels()
{
    return MaskedRowKernels<T>{Avx2MaskedHorizontal<T>, Avx2MaskedVertical<T>};
}

// Hands out one static table, built on the first call, so its address can be kept. Only the plain
// unit conversions come from the shared bodies; the other slots hold the AVX2 passes above. The
// order of the initialisers must follow the fields of the table type.
const ResampleRowKernelTable& ResampleRowTable()
{
    static const ResampleRowKernelTable table{"avx2",
                                              BodyUnitFrom8,
                                              BodyUnitFrom16,
                                              Avx2Horizontal8,
                                              Avx2Horizontal16,
                                              Avx2HorizontalFloat,
                                              Avx2Vertical8,
                                              Avx2Vertical16,
                                              Avx2VerticalFloat,
                                              MakeAvx2MaskedKernels<std::uint8_t>(),
                                              MakeAvx2MaskedKernels<std::uint16_t>(),
                                              MakeAvx2MaskedKernels<float>()};
    return table;
}

} // namespace gs::kernels::avx2

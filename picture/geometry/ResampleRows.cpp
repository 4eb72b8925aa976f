// The reference form of the resampling passes and the choice of the variant in use.
// The reference reads the shared unit tables and sums each sample over its entry's own count,
// exactly as the passes are defined; the other variants must store the same samples.

#include "picture/geometry/ResampleRows_p.h"

#include <atomic>

#include "foundation/services/GSMathTables.h"

#include <algorithm>
#include <type_traits>

namespace {

// The table in use; null until chosen.
std::atomic<const ResampleRowKernelTable*> g_resampleKernels{nullptr};

// The sample itself indexes the table, so the unsigned source type is what keeps the index from
// going negative.
void ReferenceUnitFrom8(const std::uint8_t* source, float* out, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = ByteToUnitTable[source[i]];
}

void ReferenceUnitFrom16(const std::uint16_t* source, float* out, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = WordToUnitTable[source[i]];
}

// Expects units already converted and walks the destination one channel at a time. An entry's
// first is a sample index here, not a pixel index, and successive taps lie C samples apart. With C
// = 3, first = 6 and count = 2, channel 1 sums units[7] and units[10] by their weights. An entry
// with count 0 stores the conversion of 0.
template <class Out, class Store>
void ReferenceHorizontal(std::int32_t C, const float* units, Out* out, const ContributionTable* table,
                         std::int32_t width, Store store)
{
    for (std::int32_t c = 0; c < C; ++c) {
        for (std::int32_t x = 0; x < width; ++x) {
            const ContributionEntry& e = table->entries[x];
            float sum = 0.0f;
            // The taps are added in rising order starting from zero. Float addition is not
            // associative, so a variant that adds them in another order can round differently and
            // store another sample.
            for (std::int32_t k = 0; k < e.count; ++k)
                sum += e.weights[k] * units[e.first + c + static_cast<std::int64_t>(k) * C];
            out[static_cast<std::int64_t>(x) * C + c] = store(sum);
        }
    }
}

// Each row is converted whole into scratch and filtered before the next row overwrites it, so
// scratch needs room for sourceSamples floats here, whatever rowCount is.
void ReferenceHorizontal8(std::int32_t C, const std::uint8_t* const* rows, std::int32_t rowCount,
                          std::int64_t sourceSamples, std::uint8_t* const* out,
                          const ContributionTable* table, std::int32_t width, float* scratch)
{
    for (std::int32_t r = 0; r < rowCount; ++r) {
        ReferenceUnitFrom8(rows[r], scratch, sourceSamples);
        ReferenceHorizontal(C, scratch, out[r], table, width, ResampleStore<std::uint8_t>);
    }
}

void ReferenceHorizontal16(std::int32_t C, const std::uint16_t* const* rows, std::int32_t rowCount,
                           std::int64_t sourceSamples, std::uint16_t* const* out,
                           const ContributionTable* table, std::int32_t width, float* scratch)
{
    for (std::int32_t r = 0; r < rowCount; ++r) {
        ReferenceUnitFrom16(rows[r], scratch, sourceSamples);
        ReferenceHorizontal(C, scratch, out[r], table, width, ResampleStore<std::uint16_t>);
    }
}

// Float rows already hold unit values, so they are filtered in place. The sample count and scratch
// stay unnamed because nothing here reads them; they are there to give the function the shape of
// its table slot.
void ReferenceHorizontalFloat(std::int32_t C, const float* const* rows, std::int32_t rowCount, std::int64_t,
                              float* const* out, const ContributionTable* table, std::int32_t width, float*)
{
    for (std::int32_t r = 0; r < rowCount; ++r)
        ReferenceHorizontal(C, rows[r], out[r], table, width, [](float x) { return x; });
}

// Reads sample j of every source row, so each row needs n readable samples. Channels play no part:
// n counts samples, and all of them share the same weights. The unit and store callables are the
// only difference between the three sample types.
template <class In, class Out, class Unit, class Store>
void ReferenceVertical(const In* const* rows, const float* weights, std::int32_t count, Out* out,
                       std::int64_t n, Unit unit, Store store)
{
    for (std::int64_t j = 0; j < n; ++j) {
        float sum = 0.0f;
        for (std::int32_t k = 0; k < count; ++k)
            sum += weights[k] * unit(rows[k][j]);
        out[j] = store(sum);
    }
}

void ReferenceVertical8(const std::uint8_t* const* rows, const float* weights, std::int32_t count,
                        std::uint8_t* out, std::int64_t n)
{
    ReferenceVertical(
        rows, weights, count, out, n, [](std::uint8_t v) { return ByteToUnitTable[v]; },
        ResampleStore<std::uint8_t>);
}

void ReferenceVertical16(const std::uint16_t* const* rows, const float* weights, std::int32_t count,
                         std::uint16_t* out, std::int64_t n)
{
    ReferenceVertical(
        rows, weights, count, out, n, [](std::uint16_t v) { return WordToUnitTable[v]; },
        ResampleStore<std::uint16_t>);
}

void ReferenceVerticalFloat(const float* const* rows, const float* weights, std::int32_t count, float* out,
                            std::int64_t n)
{
    ReferenceVertical(
        rows, weights, count, out, n, [](float v) { return v; }, [](float x) { return x; });
}

// ---- masked passes -------------------------------------------------------------------------------

template <class T>
void ReferenceMaskedHorizontal(std::int32_t C, const T* const* rows, const T* const* masks,
                               std::int32_t rowCount, std::int32_t, T* const* out, T* const* outMasks,
                               const ContributionTable* table, std::int32_t width, float*)
{
    // One running sum per channel, so C must not exceed 16.
    float acc[16];
    for (std::int32_t r = 0; r < rowCount; ++r) {
        for (std::int32_t x = 0; x < width; ++x) {
            const ContributionEntry& e = table->entries[x];
            std::fill(acc, acc + C, 0.0f);
            float sum = 0.0f;
            for (std::int32_t k = 0; k < e.count; ++k) {
                // In the masked pass first counts pixels, unlike the plain horizontal pass. The
                // mask has one sample per source pixel and is read at p, while the colours are
                // read at p * C + c.
                const std::int64_t p = static_cast<std::int64_t>(e.first) + k;
                // The mask scales the weight before any colour is added, so a pixel with mask 0
                // adds nothing to the colours or to the weight sum.
                const float b = UnitOfSample(masks[r][p]) * e.weights[k];
                for (std::int32_t c = 0; c < C; ++c)
                    acc[c] += b * UnitOfSample(rows[r][p * C + c]);
                sum += b;
            }
            const std::int64_t at = static_cast<std::int64_t>(x) * C;
            ResampleStoreMaskedPixel(C, acc, sum, out[r] + at);
            const T stored = ResampleStore<T>(sum);
            // The destination mask is spread to C equal samples per pixel, although the source
            // mask had one. This is the layout the masked vertical pass reads.
            for (std::int32_t c = 0; c < C; ++c)
                outMasks[r][at + c] = stored;
        }
    }
}

// Takes mask rows with C samples per pixel and reads the first one of each pixel, at the same
// index as the pixel's first colour sample. The resulting mask goes back to one sample per pixel.
template <class T>
void ReferenceMaskedVertical(std::int32_t C, const T* const* rows, const T* const* masks,
                             const float* weights, std::int32_t count, T* out, T* outMask, std::int32_t width,
                             float*)
{
    float acc[16];
    for (std::int32_t x = 0; x < width; ++x) {
        const std::int64_t at = static_cast<std::int64_t>(x) * C;
        std::fill(acc, acc + C, 0.0f);
        float sum = 0.0f;
        for (std::int32_t k = 0; k < count; ++k) {
            const float b = UnitOfSample(masks[k][at]) * weights[k];
            for (std::int32_t c = 0; c < C; ++c)
                acc[c] += b * UnitOfSample(rows[k][at + c]);
            sum += b;
        }
        ResampleStoreMaskedPixel(C, acc, sum, out + at);
        outMask[x] = ResampleStore<T>(sum);
    }
}

} // namespace

// The AVX2 pass calls this again with the same arguments to learn how much scratch it may fill, so
// a caller has to allocate at least this many floats. With 10000 samples, 6 taps and C = 4 the row
// part is 10000 + 28 + 16 = 10044.
std::int64_t ResampleHorizontalScratchFloats(std::int64_t sourceSamples, std::int32_t taps, std::int32_t C)
{
    // A padded unit row, and at least room for 4096 samples of kResampleRowBatch rows side by side.
    const std::int64_t row = sourceSamples + (static_cast<std::int64_t>(taps) + 1) * C + 16;
    return row > 4096 * kResampleRowBatch ? row : 4096 * kResampleRowBatch;
}

// Serves both masked directions: the vertical pass keeps width * C sums, the horizontal one needs
// C colour samples and one mask sample per source pixel and row. With width 1000 and C = 3 the
// first part is 3016 floats, and the second is 8192 * kResampleRowBatch.
std::int64_t ResampleMaskedScratchFloats(std::int32_t width, std::int32_t C)
{
    // The weight sums of a destination row, and at least room for 2048 pixels of
    // kResampleRowBatch rows side by side with their masks.
    const std::int64_t sums = static_cast<std::int64_t>(width) * C + 16;
    const std::int64_t sideBySide = 2048 * kResampleRowBatch * (static_cast<std::int64_t>(C) + 1);
    return sums > sideBySide ? sums : sideBySide;
}

const ResampleRowKernelTable& GetReferenceResampleRowKernels()
{
    // The initialisers are positional, so their order has to follow the fields of the table type.
    // The static is built once, on the first call, and its address stays valid afterwards.
    static const ResampleRowKernelTable table{
        "reference",
        ReferenceUnitFrom8,
        ReferenceUnitFrom16,
        ReferenceHorizontal8,
        ReferenceHorizontal16,
        ReferenceHorizontalFloat,
        ReferenceVertical8,
        ReferenceVertical16,
        ReferenceVerticalFloat,
        {ReferenceMaskedHorizontal<std::uint8_t>, ReferenceMaskedVertical<std::uint8_t>},
        {ReferenceMaskedHorizontal<std::uint16_t>, ReferenceMaskedVertical<std::uint16_t>},
        {ReferenceMaskedHorizontal<float>, ReferenceMaskedVertical<float>}};
    return table;
}

const ResampleRowKernelTable& GetBaselineResampleRowKernels()
{
    return gs::kernels::baseline::ResampleRowTable();
}

// Returns null when the processor lacks the needed features, so a caller must test the pointer
// before using it.
const ResampleRowKernelTable* GetAVX2ResampleRowKernels()
{
    return platform::GetCpuFeatures().HasAVX2Kernels() ? &gs::kernels::avx2::ResampleRowTable() : nullptr;
}

// Replaces any earlier choice. Later calls of GetResampleRowKernels see the new table, while
// references already handed out keep pointing at the old one.
void SelectResampleRowKernels(const platform::CpuFeatures& features)
{
    g_resampleKernels.store(features.HasAVX2Kernels() ? &gs::kernels::avx2::ResampleRowTable()
                                                      : &gs::kernels::baseline::ResampleRowTable(),
                            std::memory_order_release);
}

const ResampleRowKernelTable& GetResampleRowKernels()
{
    // The acquire load pairs with the release store in SelectResampleRowKernels, so a thread that
    // sees the pointer also sees the finished table.
    const ResampleRowKernelTable* table = g_resampleKernels.load(std::memory_order_acquire);
    // Threads that arrive together may each make the choice; no lock is needed, because each
    // stores a complete pointer taken from the same feature query. The second load cannot give
    // null, since null is never stored after start-up.
    if (!table) {
        SelectResampleRowKernels(platform::GetCpuFeatures());
        table = g_resampleKernels.load(std::memory_order_acquire);
    }
    return *table;
}

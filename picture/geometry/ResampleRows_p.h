#pragma once
// The row passes of picture resampling, as a table of functions with one variant per
// instruction set: the plain reference, the baseline build (x86-64 SSE2, vectorised by the
// compiler at -O3) and an AVX2 build. The table in use is chosen once by CPU detection; every
// variant stores exactly the samples of the reference (each destination sample is summed tap by
// tap in the same order).
//
// Unit values: an 8-bit sample v is v / 255, a 16-bit one v / 65535 (the shared tables); floats
// are taken as they are. Stored back: 8-bit the truncation of x x 256 clamped to 0..255, 16-bit
// x x 65535 rounded (halves up) and clamped to 0..65535 (so that every 16-bit value comes back
// from its unit value; truncation of x x 65536 does not for values near 65535), NaN 0; floats
// unchanged.

#include "foundation/services/GSMathTables.h"
#include "picture/geometry/PICResample.h"
#include "picture/geometry/ResampleKernels.h"

#include <cstdint>
#include <type_traits>

// A unit value stored back as a sample of type T, as stated above.
template <class T> T ResampleStore(float x);
template <> inline std::uint8_t ResampleStore<std::uint8_t>(float x)
{
    float y = x * 256.0f;
    if (!(y > 0.0f))
        return 0;
    return static_cast<std::uint8_t>(y < 255.0f ? y : 255.0f);
}
template <> inline std::uint16_t ResampleStore<std::uint16_t>(float x)
{
    float y = x * 65535.0f + 0.5f;
    if (!(y > 0.0f))
        return 0;
    return static_cast<std::uint16_t>(y < 65535.0f ? y : 65535.0f);
}
template <> inline float ResampleStore<float>(float x)
{
    return x;
}

// One destination pixel of a masked pass from its C accumulated colour sums and its weight sum:
// the colour (1 / sum) x accumulator when the sum exceeds 1e-5, else 0, and then a float sum is
// taken as 0 (the pixel is invisible).
template <class T> void ResampleStoreMaskedPixel(std::int32_t C, const float* acc, float& sum, T* out)
{
    if (sum > 1e-5f) {
        const float reciprocal = 1.0f / sum;
        for (std::int32_t c = 0; c < C; ++c)
            out[c] = ResampleStore<T>(reciprocal * acc[c]);
    } else {
        for (std::int32_t c = 0; c < C; ++c)
            out[c] = T(0);
        if constexpr (std::is_same_v<T, float>)
            sum = 0.0f;
    }
}

// The most source rows one horizontal call takes.
constexpr std::int32_t kResampleRowBatch = 8;

// The scratch floats a horizontal call needs for source rows of sourceSamples samples with a
// table of the given tap count and C samples a pixel.
std::int64_t ResampleHorizontalScratchFloats(std::int64_t sourceSamples, std::int32_t taps, std::int32_t C);
// The scratch floats a masked call needs for destination rows of width pixels of C samples.
std::int64_t ResampleMaskedScratchFloats(std::int32_t width, std::int32_t C);

// Masked passes: colour is averaged with the mask as weight. Per destination pixel, b = unit(mask)
// x weight for each tap, every channel sums b x unit(colour), and the weight sum s sums b; the
// colour is stored from (1 / s) x sum when s > 1e-5, else 0 (and s is taken as 0 for floats); the
// mask is stored from s. The rows between the passes hold the weight sum once for every colour
// sample ("spread" mask rows of width x C samples), so that the vertical pass runs sample by
// sample.
template <class T> struct MaskedRowKernels
{
    // Horizontal (table stride 1): rowCount (1..kResampleRowBatch) colour rows of sourceWidth
    // pixels and their mask rows into colour rows of width pixels and spread mask rows.
    void (*horizontal)(std::int32_t C, const T* const* rows, const T* const* masks, std::int32_t rowCount,
                       std::int32_t sourceWidth, T* const* out, T* const* outMasks,
                       const ContributionTable* table, std::int32_t width, float* scratch);
    // Vertical: one destination row of width pixels (and its mask row of width samples) from count
    // colour rows and spread mask rows.
    void (*vertical)(std::int32_t C, const T* const* rows, const T* const* masks, const float* weights,
                     std::int32_t count, T* out, T* outMask, std::int32_t width, float* scratch);
};

struct ResampleRowKernelTable
{
    const char* name;
    // n source samples as unit floats.
    void (*unitFrom8)(const std::uint8_t* source, float* out, std::int64_t n);
    void (*unitFrom16)(const std::uint16_t* source, float* out, std::int64_t n);
    // Horizontal pass of rowCount (1..kResampleRowBatch) source rows of sourceSamples samples
    // each into rowCount rows of width pixels of C samples, through the table (stride C).
    void (*horizontal8)(std::int32_t C, const std::uint8_t* const* rows, std::int32_t rowCount,
                        std::int64_t sourceSamples, std::uint8_t* const* out, const ContributionTable* table,
                        std::int32_t width, float* scratch);
    void (*horizontal16)(std::int32_t C, const std::uint16_t* const* rows, std::int32_t rowCount,
                         std::int64_t sourceSamples, std::uint16_t* const* out,
                         const ContributionTable* table, std::int32_t width, float* scratch);
    void (*horizontalFloat)(std::int32_t C, const float* const* rows, std::int32_t rowCount,
                            std::int64_t sourceSamples, float* const* out, const ContributionTable* table,
                            std::int32_t width, float* scratch);
    // Vertical pass: n samples, each the sum over k < count of weights[k] x unit(rows[k][j]).
    void (*vertical8)(const std::uint8_t* const* rows, const float* weights, std::int32_t count,
                      std::uint8_t* out, std::int64_t n);
    void (*vertical16)(const std::uint16_t* const* rows, const float* weights, std::int32_t count,
                       std::uint16_t* out, std::int64_t n);
    void (*verticalFloat)(const float* const* rows, const float* weights, std::int32_t count, float* out,
                          std::int64_t n);
    MaskedRowKernels<std::uint8_t> masked8;
    MaskedRowKernels<std::uint16_t> masked16;
    MaskedRowKernels<float> maskedFloat;
};

// The table in use: the one SelectResampleRowKernels chose (SelectPixelKernels does that at
// start-up for every kernel family), or, before any choice, the one the processor's features call
// for.
const ResampleRowKernelTable& GetResampleRowKernels();

// The variants, for tests and benchmarks.
const ResampleRowKernelTable& GetReferenceResampleRowKernels();
const ResampleRowKernelTable& GetBaselineResampleRowKernels();
// Null when the processor lacks AVX2 or FMA.
const ResampleRowKernelTable* GetAVX2ResampleRowKernels();

// The table of each instruction-set build (ResampleRows_kernels.cpp, ResampleRows_avx2.cpp).
namespace gs::kernels::baseline {
const ResampleRowKernelTable& ResampleRowTable();
} // namespace gs::kernels::baseline
namespace gs::kernels::avx2 {
const ResampleRowKernelTable& ResampleRowTable();
} // namespace gs::kernels::avx2

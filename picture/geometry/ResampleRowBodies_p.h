#pragma once
// The bodies of the resampling passes of ResampleRows_p.h, compiled once per
// instruction set: each variant file defines QM_KERNEL_SET (baseline, avx2) and includes this
// header, which puts the bodies into the namespace gs::kernels::<set>, so that the copies built
// with different instruction sets keep names of their own and never merge at link time.
//
// Every destination sample is summed tap by tap in the same order as the reference, so all
// variants round alike. The passes over 8-bit and 16-bit rows run over the table's whole tap count
// (weights beyond an entry's count are 0 and the unit row is padded with zeros): adding 0 x a
// finite unit value changes no sum, and the loops get a fixed trip count.

#include "picture/geometry/ResampleRows_p.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

#ifndef QM_KERNEL_SET
#error "define QM_KERNEL_SET (the instruction set) before including the kernel bodies"
#endif

namespace gs::kernels::QM_KERNEL_SET {

// 1/255 and about 1/65535 (65537/2^32, exact in float): the factors of ByteToUnitTable and
// WordToUnitTable. A sample times the factor equals the table's entry bit for bit.
constexpr float kByteToUnitFactor = 0.003921569f;
constexpr float kWordToUnitFactor = 65537.0f / 4294967296.0f;

struct Unit8
{
    float operator()(std::uint8_t v) const { return static_cast<float>(v) * kByteToUnitFactor; }
};
struct Unit16
{
    float operator()(std::uint16_t v) const { return static_cast<float>(v) * kWordToUnitFactor; }
};
struct UnitFloat
{
    float operator()(float v) const { return v; }
};

// Truncation of x x 256 clamped to 0..255; NaN gives 0.
struct Store8
{
    std::uint8_t operator()(float x) const
    {
        float y = x * 256.0f;
        y = y > 0.0f ? y : 0.0f;
        y = y < 255.0f ? y : 255.0f;
        return static_cast<std::uint8_t>(static_cast<std::int32_t>(y));
    }
};
// x x 65535 rounded (halves up), clamped to 0..65535; NaN gives 0. Every 16-bit value comes back
// from its unit value.
struct Store16
{
    std::uint16_t operator()(float x) const
    {
        float y = x * 65535.0f;
        y = y + 0.5f;
        y = y > 0.0f ? y : 0.0f;
        y = y < 65535.0f ? y : 65535.0f;
        return static_cast<std::uint16_t>(static_cast<std::int32_t>(y));
    }
};
struct StoreFloat
{
    float operator()(float x) const { return x; }
};

// ---- unit rows -----------------------------------------------------------------------------------

void BodyUnitFrom8(const std::uint8_t* __restrict source, float* __restrict out, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(source[i]) * kByteToUnitFactor;
}

void BodyUnitFrom16(const std::uint16_t* __restrict source, float* __restrict out, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(source[i]) * kWordToUnitFactor;
}

// ---- horizontal pass -----------------------------------------------------------------------------

// C samples a pixel known at compile time; taps: the table's tap count (padded unit rows) or, for
// floats, each entry's own count.
template <int C, bool AllTaps, class Out, class Store>
void HorizontalFixed(const float* __restrict units, Out* __restrict out, const ContributionTable* table,
                     std::int32_t width)
{
    Store store;
    const std::int32_t taps = table->tapCount;
    const ContributionEntry* entries = table->entries;
    for (std::int32_t x = 0; x < width; ++x) {
        const ContributionEntry& e = entries[x];
        const float* __restrict p = units + e.first;
        const float* __restrict w = e.weights;
        const std::int32_t n = AllTaps ? taps : e.count;
        float acc[C] = {};
        for (std::int32_t k = 0; k < n; ++k) {
            const float wk = w[k];
            for (int c = 0; c < C; ++c)
                acc[c] += wk * p[k * C + c];
        }
        for (int c = 0; c < C; ++c)
            out[static_cast<std::int64_t>(x) * C + c] = store(acc[c]);
    }
}

// Any number of samples a pixel, channel by channel.
template <bool AllTaps, class Out, class Store>
void HorizontalAny(std::int32_t C, const float* __restrict units, Out* __restrict out,
                   const ContributionTable* table, std::int32_t width)
{
    Store store;
    const std::int32_t taps = table->tapCount;
    const ContributionEntry* entries = table->entries;
    for (std::int32_t x = 0; x < width; ++x) {
        const ContributionEntry& e = entries[x];
        const float* __restrict w = e.weights;
        const std::int32_t n = AllTaps ? taps : e.count;
        for (std::int32_t c = 0; c < C; ++c) {
            const float* __restrict p = units + e.first + c;
            float acc = 0.0f;
            for (std::int32_t k = 0; k < n; ++k)
                acc += w[k] * p[static_cast<std::int64_t>(k) * C];
            out[static_cast<std::int64_t>(x) * C + c] = store(acc);
        }
    }
}

template <bool AllTaps, class Out, class Store>
void HorizontalBody(std::int32_t C, const float* units, Out* out, const ContributionTable* table,
                    std::int32_t width)
{
    switch (C) {
    case 1:
        HorizontalFixed<1, AllTaps, Out, Store>(units, out, table, width);
        break;
    case 2:
        HorizontalFixed<2, AllTaps, Out, Store>(units, out, table, width);
        break;
    case 3:
        HorizontalFixed<3, AllTaps, Out, Store>(units, out, table, width);
        break;
    case 4:
        HorizontalFixed<4, AllTaps, Out, Store>(units, out, table, width);
        break;
    default:
        HorizontalAny<AllTaps, Out, Store>(C, units, out, table, width);
        break;
    }
}

// Rows one by one: each becomes a unit row in the scratch (zero padded), then is filtered.
template <class In, class Out, class Store,
          void (*ToUnit)(const In* __restrict, float* __restrict, std::int64_t)>
void HorizontalRowsOneByOne(std::int32_t C, const In* const* rows, std::int32_t rowCount,
                            std::int64_t sourceSamples, Out* const* out, const ContributionTable* table,
                            std::int32_t width, float* scratch)
{
    const std::int64_t padding = (static_cast<std::int64_t>(table->tapCount) + 1) * C + 8;
    std::fill(scratch + sourceSamples, scratch + sourceSamples + padding, 0.0f);
    for (std::int32_t r = 0; r < rowCount; ++r) {
        ToUnit(rows[r], scratch, sourceSamples);
        HorizontalBody<true, Out, Store>(C, scratch, out[r], table, width);
    }
}

void BodyHorizontal8(std::int32_t C, const std::uint8_t* const* rows, std::int32_t rowCount,
                     std::int64_t sourceSamples, std::uint8_t* const* out, const ContributionTable* table,
                     std::int32_t width, float* scratch)
{
    HorizontalRowsOneByOne<std::uint8_t, std::uint8_t, Store8, BodyUnitFrom8>(
        C, rows, rowCount, sourceSamples, out, table, width, scratch);
}

void BodyHorizontal16(std::int32_t C, const std::uint16_t* const* rows, std::int32_t rowCount,
                      std::int64_t sourceSamples, std::uint16_t* const* out, const ContributionTable* table,
                      std::int32_t width, float* scratch)
{
    HorizontalRowsOneByOne<std::uint16_t, std::uint16_t, Store16, BodyUnitFrom16>(
        C, rows, rowCount, sourceSamples, out, table, width, scratch);
}

// Float rows are filtered where they lie, each entry over its own count.
void BodyHorizontalFloat(std::int32_t C, const float* const* rows, std::int32_t rowCount, std::int64_t,
                         float* const* out, const ContributionTable* table, std::int32_t width, float*)
{
    for (std::int32_t r = 0; r < rowCount; ++r)
        HorizontalBody<false, float, StoreFloat>(C, rows[r], out[r], table, width);
}

// ---- vertical pass -------------------------------------------------------------------------------

// Blocks of 32 samples whose sums stay in registers while the taps run.
template <class In, class Out, class Unit, class Store>
void VerticalBody(const In* const* rows, const float* weights, std::int32_t count, Out* __restrict out,
                  std::int64_t n)
{
    constexpr std::int64_t kBlock = 32;
    Unit unit;
    Store store;
    std::int64_t j0 = 0;
    for (; j0 + kBlock <= n; j0 += kBlock) {
        float acc[kBlock] = {};
        for (std::int32_t k = 0; k < count; ++k) {
            const In* __restrict r = rows[k] + j0;
            const float wk = weights[k];
            for (std::int64_t j = 0; j < kBlock; ++j)
                acc[j] += wk * unit(r[j]);
        }
        for (std::int64_t j = 0; j < kBlock; ++j)
            out[j0 + j] = store(acc[j]);
    }
    if (j0 < n) {
        const std::int64_t m = n - j0;
        float acc[kBlock] = {};
        for (std::int32_t k = 0; k < count; ++k) {
            const In* __restrict r = rows[k] + j0;
            const float wk = weights[k];
            for (std::int64_t j = 0; j < m; ++j)
                acc[j] += wk * unit(r[j]);
        }
        for (std::int64_t j = 0; j < m; ++j)
            out[j0 + j] = store(acc[j]);
    }
}

void BodyVertical8(const std::uint8_t* const* rows, const float* weights, std::int32_t count,
                   std::uint8_t* out, std::int64_t n)
{
    VerticalBody<std::uint8_t, std::uint8_t, Unit8, Store8>(rows, weights, count, out, n);
}

void BodyVertical16(const std::uint16_t* const* rows, const float* weights, std::int32_t count,
                    std::uint16_t* out, std::int64_t n)
{
    VerticalBody<std::uint16_t, std::uint16_t, Unit16, Store16>(rows, weights, count, out, n);
}

void BodyVerticalFloat(const float* const* rows, const float* weights, std::int32_t count, float* out,
                       std::int64_t n)
{
    VerticalBody<float, float, UnitFloat, StoreFloat>(rows, weights, count, out, n);
}

// ---- masked passes -------------------------------------------------------------------------------

template <class T> struct SampleTraits;
template <> struct SampleTraits<std::uint8_t>
{
    using Unit = Unit8;
    using Store = Store8;
};
template <> struct SampleTraits<std::uint16_t>
{
    using Unit = Unit16;
    using Store = Store16;
};
template <> struct SampleTraits<float>
{
    using Unit = UnitFloat;
    using Store = StoreFloat;
};

// The most colour samples a pixel (n-channel pictures have up to 16).
constexpr std::int32_t kMaskedMaxChannels = 16;

template <class T>
void BodyMaskedHorizontal(std::int32_t C, const T* const* rows, const T* const* masks, std::int32_t rowCount,
                          std::int32_t, T* const* out, T* const* outMasks, const ContributionTable* table,
                          std::int32_t width, float*)
{
    typename SampleTraits<T>::Unit unit;
    typename SampleTraits<T>::Store store;
    float acc[kMaskedMaxChannels];
    for (std::int32_t r = 0; r < rowCount; ++r) {
        const T* __restrict colour = rows[r];
        const T* __restrict mask = masks[r];
        T* __restrict o = out[r];
        T* __restrict om = outMasks[r];
        for (std::int32_t x = 0; x < width; ++x) {
            const ContributionEntry& e = table->entries[x];
            for (std::int32_t c = 0; c < C; ++c)
                acc[c] = 0.0f;
            float sum = 0.0f;
            for (std::int32_t k = 0; k < e.count; ++k) {
                const std::int64_t p = static_cast<std::int64_t>(e.first) + k;
                const float b = unit(mask[p]) * e.weights[k];
                for (std::int32_t c = 0; c < C; ++c)
                    acc[c] += b * unit(colour[p * C + c]);
                sum += b;
            }
            const std::int64_t at = static_cast<std::int64_t>(x) * C;
            if (sum > 1e-5f) {
                const float reciprocal = 1.0f / sum;
                for (std::int32_t c = 0; c < C; ++c)
                    o[at + c] = store(reciprocal * acc[c]);
            } else {
                for (std::int32_t c = 0; c < C; ++c)
                    o[at + c] = T(0);
                if constexpr (std::is_same_v<T, float>)
                    sum = 0.0f;
            }
            const T stored = store(sum);
            for (std::int32_t c = 0; c < C; ++c)
                om[at + c] = stored;
        }
    }
}

template <class T>
void BodyMaskedVertical(std::int32_t C, const T* const* rows, const T* const* masks, const float* weights,
                        std::int32_t count, T* out, T* outMask, std::int32_t width, float*)
{
    typename SampleTraits<T>::Unit unit;
    typename SampleTraits<T>::Store store;
    float acc[kMaskedMaxChannels];
    for (std::int32_t x = 0; x < width; ++x) {
        const std::int64_t at = static_cast<std::int64_t>(x) * C;
        for (std::int32_t c = 0; c < C; ++c)
            acc[c] = 0.0f;
        float sum = 0.0f;
        for (std::int32_t k = 0; k < count; ++k) {
            const float b = unit(masks[k][at]) * weights[k];
            const T* s = rows[k] + at;
            for (std::int32_t c = 0; c < C; ++c)
                acc[c] += b * unit(s[c]);
            sum += b;
        }
        if (sum > 1e-5f) {
            const float reciprocal = 1.0f / sum;
            for (std::int32_t c = 0; c < C; ++c)
                out[at + c] = store(reciprocal * acc[c]);
        } else {
            for (std::int32_t c = 0; c < C; ++c)
                out[at + c] = T(0);
            if constexpr (std::is_same_v<T, float>)
                sum = 0.0f;
        }
        outMask[x] = store(sum);
    }
}

template <class T> MaskedRowKernels<T> MakeBodyMaskedKernels()
{
    return MaskedRowKernels<T>{BodyMaskedHorizontal<T>, BodyMaskedVertical<T>};
}

[[maybe_unused]] ResampleRowKernelTable MakeResampleRowKernelTable(const char* name)
{
    return ResampleRowKernelTable{name,
                                  BodyUnitFrom8,
                                  BodyUnitFrom16,
                                  BodyHorizontal8,
                                  BodyHorizontal16,
                                  BodyHorizontalFloat,
                                  BodyVertical8,
                                  BodyVertical16,
                                  BodyVerticalFloat,
                                  MakeBodyMaskedKernels<std::uint8_t>(),
                                  MakeBodyMaskedKernels<std::uint16_t>(),
                                  MakeBodyMaskedKernels<float>()};
}

} // namespace gs::kernels::QM_KERNEL_SET

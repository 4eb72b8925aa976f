// The interleaved-pixel row kernels of GSRowScaler, written once as templates over the pixel
// layout and instantiated for every (samples per pixel, sample format), so that the per-pixel
// loops carry no layout decisions.
//
// Means: 8-bit and 16-bit results are truncated; divisors fixed for a row are applied as the
// single-precision reciprocal where the arithmetic below says so, and every sum of float samples
// is formed in single precision (this file is compiled without contraction into fused
// multiply-adds, so the products round the same everywhere).

#include "picture/scaling/RowScaleKernels_p.h"

#include <cstring>
#include <type_traits>

namespace {

// ---- point sampling -------------------------------------------------------------------------------

template <int N> struct PixelBytes
{
    std::uint8_t b[N];
};

template <int N> inline void CopyPixel(std::uint8_t* d, const std::uint8_t* s)
{
    std::memcpy(d, s, N);
}

// Writes `times` copies of the pixel at s.
template <int N> inline std::uint8_t* FillPixel(std::uint8_t* d, const std::uint8_t* s, std::int32_t times)
{
    if constexpr (N == 1) {
        std::memset(d, *s, static_cast<std::size_t>(times));
        return d + times;
    } else {
        PixelBytes<N> p;
        std::memcpy(&p, s, N);
        for (std::int32_t t = 0; t < times; ++t, d += N)
            std::memcpy(d, &p, N);
        return d;
    }
}

// Exact enlargement by K (a constant for the common factors, 0 for any other k).
template <int N, int K>
void EnlargeExact(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, std::int32_t k, std::int32_t first)
{
    const std::int32_t factor = K ? K : k;
    std::int32_t m = first < count ? first : count;
    d = FillPixel<N>(d, s, m);
    std::int32_t left = count - m;
    s += N;
    for (; left >= factor; left -= factor, s += N) {
        if constexpr (K != 0) {
            PixelBytes<N> p;
            std::memcpy(&p, s, N);
            for (int t = 0; t < K; ++t, d += N)
                std::memcpy(d, &p, N);
        } else {
            d = FillPixel<N>(d, s, factor);
        }
    }
    if (left > 0)
        FillPixel<N>(d, s, left);
}

template <int N> void* ScalePixels(const GSRowScaler& sc, const void* src, void* dst, std::int32_t count)
{
    const std::int32_t k = sc.exactFactor;
    if (k == 1)
        return const_cast<void*>(src);
    const auto* s = static_cast<const std::uint8_t*>(src);
    auto* d = static_cast<std::uint8_t*>(dst);
    if (count <= 0)
        return dst;
    if (k >= 2) {
        if (k == 2)
            EnlargeExact<N, 2>(s, d, count, k, sc.firstRepeat);
        else if (k == 4)
            EnlargeExact<N, 4>(s, d, count, k, sc.firstRepeat);
        else
            EnlargeExact<N, 0>(s, d, count, k, sc.firstRepeat);
        return dst;
    }
    if (sc.twoDst <= 0)
        return dst; // a destination length of 0: nothing to draw
    if (const std::int32_t r = sc.reduceFactor; r >= 1) {
        const std::int64_t step = static_cast<std::int64_t>(r) * N;
        for (std::int32_t i = 0; i < count; ++i, d += N, s += step)
            CopyPixel<N>(d, s);
        return dst;
    }
    RowRunWalk walk(sc);
    if (sc.enlarging) {
        // Runs of equal destination pixels: fill each source pixel's repeats at once.
        std::int32_t i = 0;
        while (i < count) {
            std::int32_t run = 1;
            while (i + run < count && walk.Next() == 0)
                ++run;
            d = FillPixel<N>(d, s, run);
            s += N;
            i += run;
        }
        return dst;
    }
    for (std::int32_t i = 0; i < count; ++i, d += N) {
        CopyPixel<N>(d, s);
        s += static_cast<std::int64_t>(walk.Next()) * N;
    }
    return dst;
}

// ---- means ------------------------------------------------------------------------------------------

template <class T> struct SampleTraits;
template <> struct SampleTraits<std::uint8_t>
{
    using Sum = std::uint32_t;  // sums of short runs and blocks
    using Wide = std::uint64_t; // sums of runs or blocks of any size
    using Acc = std::int32_t;   // accumulator entries
    using Scratch = std::int32_t;
};
template <> struct SampleTraits<std::uint16_t>
{
    using Sum = std::uint32_t;
    using Wide = std::uint64_t;
    using Acc = std::int32_t;
    using Scratch = float;
};
template <> struct SampleTraits<float>
{
    using Sum = float;
    using Wide = float;
    using Acc = float;
    using Scratch = float;
};

template <class T> inline T TruncateTo(float v)
{
    if constexpr (std::is_same_v<T, float>)
        return v;
    else
        return static_cast<T>(v);
}

// ---- run accumulation -------------------------------------------------------------------------------

// Runs of exactly R (a constant, 0 for any other r) pixels.
template <class T, int C, int R>
void AccumulateFixed(const T* s, typename SampleTraits<T>::Acc* acc, std::int32_t count, std::int32_t r)
{
    using Traits = SampleTraits<T>;
    const std::int32_t run = R ? R : r;
    if constexpr (std::is_same_v<T, float>) {
        const float reciprocal = R ? 1.0f / static_cast<float>(R) : 1.0f / static_cast<float>(run);
        for (std::int32_t i = 0; i < count; ++i, s += run * C, acc += C) {
            for (int c = 0; c < C; ++c) {
                float sum = s[c];
                for (std::int32_t t = 1; t < run; ++t)
                    sum += s[t * C + c];
                acc[c] += sum * reciprocal;
            }
        }
    } else if constexpr (R != 0) {
        for (std::int32_t i = 0; i < count; ++i, s += R * C, acc += C) {
            for (int c = 0; c < C; ++c) {
                typename Traits::Sum sum = 0;
                for (int t = 0; t < R; ++t)
                    sum += s[t * C + c];
                acc[c] += static_cast<std::int32_t>(sum / R);
            }
        }
    } else {
        const auto divisor = static_cast<typename Traits::Wide>(run);
        for (std::int32_t i = 0; i < count; ++i, s += static_cast<std::int64_t>(run) * C, acc += C) {
            for (int c = 0; c < C; ++c) {
                typename Traits::Wide sum = 0;
                for (std::int32_t t = 0; t < run; ++t)
                    sum += s[static_cast<std::int64_t>(t) * C + c];
                acc[c] += static_cast<std::int32_t>(sum / divisor);
            }
        }
    }
}

template <class T, int C>
void AccumulatePixels(const GSRowScaler& sc, const void* src, void* accRow, std::int32_t count)
{
    using Traits = SampleTraits<T>;
    const T* s = static_cast<const T*>(src);
    auto* acc = static_cast<typename Traits::Acc*>(accRow);
    switch (sc.reduceFactor) {
    case 0:
        break;
    case 1:
        return AccumulateFixed<T, C, 1>(s, acc, count, 1);
    case 2:
        return AccumulateFixed<T, C, 2>(s, acc, count, 2);
    case 3:
        return AccumulateFixed<T, C, 3>(s, acc, count, 3);
    case 4:
        return AccumulateFixed<T, C, 4>(s, acc, count, 4);
    case 8:
        return AccumulateFixed<T, C, 8>(s, acc, count, 8);
    case 16:
        return AccumulateFixed<T, C, 16>(s, acc, count, 16);
    default:
        return AccumulateFixed<T, C, 0>(s, acc, count, sc.reduceFactor);
    }
    RowRunWalk walk(sc);
    for (std::int32_t i = 0; i < count; ++i, acc += C) {
        const std::int32_t run = walk.Next();
        typename Traits::Wide sums[C] = {};
        for (std::int32_t t = 0; t < run; ++t, s += C)
            for (int c = 0; c < C; ++c)
                sums[c] += s[c];
        for (int c = 0; c < C; ++c) {
            if constexpr (std::is_same_v<T, float>) {
                if constexpr (C == 1)
                    acc[c] += sums[c] / static_cast<float>(run);
                else
                    acc[c] += sums[c] * (1.0f / static_cast<float>(run));
            } else {
                acc[c] += static_cast<std::int32_t>(sums[c] / static_cast<typename Traits::Wide>(run));
            }
        }
    }
}

// ---- block reduction --------------------------------------------------------------------------------

template <class T> inline const T* RowAt(const T* s, std::int64_t stride, std::int32_t j)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(s) + stride * j);
}

// Runs of the error walk over b rows; the mean divides in single precision for one sample a
// pixel and multiplies by the single-precision reciprocal for more.
template <class T, int C>
void ReduceWalk(const GSRowScaler& sc, const T* s, std::int32_t count, std::int32_t b, std::int64_t stride, T* d)
{
    using Wide = typename SampleTraits<T>::Wide;
    RowRunWalk walk(sc);
    for (std::int32_t i = 0; i < count; ++i, d += C) {
        const std::int32_t run = walk.Next();
        Wide sums[C] = {};
        for (std::int32_t j = 0; j < b; ++j) {
            const T* row = RowAt(s, stride, j);
            for (std::int32_t t = 0; t < run; ++t)
                for (int c = 0; c < C; ++c)
                    sums[c] += row[t * C + c];
        }
        s += static_cast<std::int64_t>(run) * C;
        const float n = static_cast<float>(static_cast<std::int64_t>(b) * run);
        if constexpr (C == 1) {
            d[0] = TruncateTo<T>(static_cast<float>(sums[0]) / n);
        } else {
            const float reciprocal = 1.0f / n;
            for (int c = 0; c < C; ++c)
                d[c] = TruncateTo<T>(static_cast<float>(sums[c]) * reciprocal);
        }
    }
}

// 2 x 2 boxes.
template <class T, int C> void ReduceBox2(const T* s, std::int32_t count, std::int64_t stride, T* d)
{
    const T* s1 = RowAt(s, stride, 1);
    for (std::int32_t i = 0; i < count; ++i, s += 2 * C, s1 += 2 * C, d += C) {
        for (int c = 0; c < C; ++c) {
            if constexpr (std::is_same_v<T, float>)
                d[c] = (s[c] + s[C + c] + s1[c] + s1[C + c]) * 0.25f;
            else
                d[c] = static_cast<T>((static_cast<std::uint32_t>(s[c]) + s[C + c] + s1[c] + s1[C + c]) >> 2);
        }
    }
}

// 3 x 3 boxes.
template <class T, int C> void ReduceBox3(const T* s, std::int32_t count, std::int64_t stride, T* d)
{
    const T* s1 = RowAt(s, stride, 1);
    const T* s2 = RowAt(s, stride, 2);
    for (std::int32_t i = 0; i < count; ++i, s += 3 * C, s1 += 3 * C, s2 += 3 * C, d += C) {
        for (int c = 0; c < C; ++c) {
            if constexpr (std::is_same_v<T, float>) {
                const float sum = s[c] + s[C + c] + s[2 * C + c] + s1[c] + s1[C + c] + s1[2 * C + c] + s2[c] +
                                  s2[C + c] + s2[2 * C + c];
                d[c] = sum * (1.0f / 9.0f);
            } else {
                const std::uint32_t sum = static_cast<std::uint32_t>(s[c]) + s[C + c] + s[2 * C + c] + s1[c] +
                                          s1[C + c] + s1[2 * C + c] + s2[c] + s2[C + c] + s2[2 * C + c];
                d[c] = static_cast<T>(sum / 9u);
            }
        }
    }
}

// K columns (2 or 3) over any number of rows: 2 multiplies by the single-precision 1 / (2 b); 3
// divides integers by 3 b and multiplies floats by the single-precision 1 / (3 b).
template <class T, int C, int K>
void ReduceColumns(const T* s, std::int32_t count, std::int32_t b, std::int64_t stride, T* d)
{
    using Wide = typename SampleTraits<T>::Wide;
    const float reciprocal = 1.0f / static_cast<float>(K * b);
    const Wide divisor = static_cast<Wide>(K * b);
    for (std::int32_t i = 0; i < count; ++i, s += K * C, d += C) {
        Wide sums[C] = {};
        for (std::int32_t j = 0; j < b; ++j) {
            const T* row = RowAt(s, stride, j);
            for (int t = 0; t < K; ++t)
                for (int c = 0; c < C; ++c)
                    sums[c] += row[t * C + c];
        }
        for (int c = 0; c < C; ++c) {
            if constexpr (K == 3 && !std::is_same_v<T, float>)
                d[c] = static_cast<T>(sums[c] / divisor);
            else
                d[c] = TruncateTo<T>(static_cast<float>(sums[c]) * reciprocal);
        }
    }
}

// Any k (also 1 over several rows, and 4): column sums of each row collected in the scratch row,
// then every entry times the single-precision 1 / (b k). 8-bit rows sum in int32; 16-bit rows
// add each row's integer sum as a float; float rows sum in float.
template <class T, int C, int K>
void ReduceGeneral(const T* s, std::int32_t count, std::int32_t k, std::int32_t b, std::int64_t stride,
                   typename SampleTraits<T>::Scratch* acc, T* d)
{
    using Scratch = typename SampleTraits<T>::Scratch;
    const std::int32_t run = K ? K : k;
    const std::int64_t n = static_cast<std::int64_t>(count) * C;
    for (std::int32_t j = 0; j < b; ++j) {
        const T* row = RowAt(s, stride, j);
        Scratch* a = acc;
        for (std::int32_t i = 0; i < count; ++i, row += static_cast<std::int64_t>(run) * C, a += C) {
            for (int c = 0; c < C; ++c) {
                typename SampleTraits<T>::Wide sum = row[c];
                for (std::int32_t t = 1; t < run; ++t)
                    sum += row[static_cast<std::int64_t>(t) * C + c];
                if (j == 0)
                    a[c] = static_cast<Scratch>(sum);
                else
                    a[c] += static_cast<Scratch>(sum);
            }
        }
    }
    const float reciprocal = 1.0f / static_cast<float>(static_cast<std::int64_t>(b) * run);
    for (std::int64_t e = 0; e < n; ++e)
        d[e] = TruncateTo<T>(static_cast<float>(acc[e]) * reciprocal);
}

template <class T, int C>
void ReducePixels(const GSRowScaler& sc, const void* src, std::int32_t count, std::int32_t b,
                  std::int64_t stride, void* accRow, void* dst)
{
    using Scratch = typename SampleTraits<T>::Scratch;
    const T* s = static_cast<const T*>(src);
    T* d = static_cast<T*>(dst);
    auto* acc = static_cast<Scratch*>(accRow);
    if (count <= 0 || b < 1)
        return;
    const std::int32_t k = sc.reduceFactor;
    if (k == 0)
        return ReduceWalk<T, C>(sc, s, count, b, stride, d);
    if (k == 1 && b == 1) {
        if (src != dst)
            std::memmove(dst, src, static_cast<std::size_t>(count) * C * sizeof(T));
        return;
    }
    if (k == 2)
        return b == 2 ? ReduceBox2<T, C>(s, count, stride, d) : ReduceColumns<T, C, 2>(s, count, b, stride, d);
    if (k == 3)
        return b == 3 ? ReduceBox3<T, C>(s, count, stride, d) : ReduceColumns<T, C, 3>(s, count, b, stride, d);
    if (k == 4)
        return ReduceGeneral<T, C, 4>(s, count, k, b, stride, acc, d);
    return ReduceGeneral<T, C, 0>(s, count, k, b, stride, acc, d);
}

template <class T, int C>
void ReduceEntry(const GSRowScaler& sc, const void* src, std::int32_t count, std::int32_t rows,
                 std::int64_t rowStride, void* acc, void* dst)
{
    ReducePixels<T, C>(sc, src, count, rows, rowStride, acc, dst);
}

template <class T> constexpr int BytesOf = static_cast<int>(sizeof(T));

template <class T, int... C> constexpr void FillFormat(RowScaleKernelTable& t, int format)
{
    ((t.scale[format][C - 1] = &ScalePixels<C * BytesOf<T>>), ...);
    ((t.accumulate[format][C - 1] = &AccumulatePixels<T, C>), ...);
    ((t.reduce[format][C - 1] = &ReduceEntry<T, C>), ...);
}

RowScaleKernelTable MakeTable()
{
    RowScaleKernelTable t{};
    FillFormat<std::uint8_t, 1, 2, 3, 4, 5>(t, 0);
    FillFormat<std::uint16_t, 1, 2, 3, 4, 5>(t, 1);
    FillFormat<float, 1, 2, 3, 4, 5>(t, 2);
    return t;
}

} // namespace

const RowScaleKernelTable& GetRowScaleKernels()
{
    static const RowScaleKernelTable table = MakeTable();
    return table;
}

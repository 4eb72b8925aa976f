// The interleaved-pixel row kernels of GSRowScaler, written once as templates over the pixel
// layout and instantiated for every (samples per pixel, sample format), so that the per-pixel
// loops carry no layout decisions.
//
// Means: 8-bit and 16-bit results are truncated; divisors fixed for a row are applied as the
// single-precision reciprocal where the arithmetic below says so, and every sum of float samples
// is formed in single precision (this file is compiled without contraction into fused
// multiply-adds, so the products round the same everywhere).

#include "picture/scaling/RowScaleKernels_p.h"

#include "platform/system/CpuFeatures.h"

#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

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
void EnlargeExact(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, std::int32_t k,
                  std::int32_t first)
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

// Every r-th pixel (R a constant, 0 for any other r).
template <int N, int R>
void Decimate(const std::uint8_t* s, std::uint8_t* d, std::int32_t count, std::int32_t r)
{
    const std::int64_t step = static_cast<std::int64_t>(R ? R : r) * N;
    for (std::int32_t i = 0; i < count; ++i, d += N, s += step)
        CopyPixel<N>(d, s);
}

const RowScaleWalks kBaselineWalks{"baseline", nullptr, nullptr};
const RowScaleWalks kAVX2Walks{"avx2", &gs::kernels::avx2::WalkNearest3, &gs::kernels::avx2::WalkNearest4};
std::atomic<const RowScaleWalks*> g_walks{nullptr};

// The vector walk of N-byte pixels of the chosen variant, or null.
template <int N> NearestWalkFn VectorNearestWalk()
{
    const RowScaleWalks& walks = GetRowScaleWalks();
    return N == 3 ? walks.walk3 : walks.walk4;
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
        switch (r) {
        case 2:
            Decimate<N, 2>(s, d, count, r);
            break;
        case 3:
            Decimate<N, 3>(s, d, count, r);
            break;
        case 4:
            Decimate<N, 4>(s, d, count, r);
            break;
        default:
            Decimate<N, 0>(s, d, count, r);
            break;
        }
        return dst;
    }
    if (RowFixedWalk::Fits(sc, count)) {
        // Source pixel of destination pixel i >= 1: the integer part of start + (i - 1) step.
        const RowFixedWalk walk(sc);
        CopyPixel<N>(d, s);
        std::uint64_t position = walk.Start();
        const std::uint64_t step = walk.Step();
        std::int32_t i = 1;
        if constexpr (N == 3 || N == 4) {
            if (const NearestWalkFn vector = VectorNearestWalk<N>()) {
                i = vector(s, d, i, count, position, step);
                position += static_cast<std::uint64_t>(i - 1) * step;
            }
        }
        // Four pixels a step: their positions are independent of one another.
        for (; i + 4 <= count; i += 4, position += 4 * step) {
            CopyPixel<N>(d + static_cast<std::size_t>(i) * N, s + (position >> 32) * N);
            CopyPixel<N>(d + static_cast<std::size_t>(i + 1) * N, s + ((position + step) >> 32) * N);
            CopyPixel<N>(d + static_cast<std::size_t>(i + 2) * N, s + ((position + 2 * step) >> 32) * N);
            CopyPixel<N>(d + static_cast<std::size_t>(i + 3) * N, s + ((position + 3 * step) >> 32) * N);
        }
        for (; i < count; ++i, position += step)
            CopyPixel<N>(d + static_cast<std::size_t>(i) * N, s + (position >> 32) * N);
        return dst;
    }
    RowRunWalk walk(sc);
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
//
// A block's sum is formed in two passes over a stretch of the span: the b rows are added column by
// column into one row of column sums (contiguous, so it vectorises), then each destination pixel
// adds the column sums of its run. Integer sums are exact whatever the order; float sums are formed
// in single precision. The stretch is short enough for the column sums to stay in the first-level
// cache.

template <class T> inline const T* RowAt(const T* s, std::int64_t stride, std::int32_t j)
{
    return reinterpret_cast<const T*>(reinterpret_cast<const std::uint8_t*>(s) + stride * j);
}

// The most source pixels of one stretch.
constexpr std::int32_t kStretchPixels = 512;

// Division of numbers below 2^31 by a fixed divisor through one multiplication: with
// L = ceil(log2 d), S = 31 + L and m = ceil(2^S / d), floor(n m / 2^S) = floor(n / d) for every
// n < 2^31 (m d lies within 2^S + 2^L), and n m stays below 2^64.
struct FixedDivisor
{
    std::uint64_t m = 1;
    std::int32_t shift = 31;
    explicit FixedDivisor(std::uint32_t d)
    {
        std::int32_t l = 0;
        while ((std::uint64_t{1} << l) < d)
            ++l;
        shift = 31 + l;
        m = ((std::uint64_t{1} << shift) + d - 1) / d;
    }
    std::uint32_t operator()(std::uint64_t n) const { return static_cast<std::uint32_t>((n * m) >> shift); }
};

// How a block sum becomes a sample: the reduction factor k (0 for the error walk), the rows b.
template <class T, int C> struct BlockMean
{
    std::int32_t k;
    std::int32_t b;
    float reciprocal;     // single-precision 1 / (b k) on a reduction factor
    FixedDivisor divisor; // 3 b, for integer samples with k = 3 (whose sums stay below 2^31)

    BlockMean(std::int32_t factor, std::int32_t rows)
        : k(factor), b(rows),
          reciprocal(factor ? 1.0f / static_cast<float>(static_cast<std::int64_t>(rows) * factor) : 0.0f),
          divisor(static_cast<std::uint32_t>(3 * rows))
    {
    }

    // The mean of a block of the reduction factor.
    template <class Sum> T Fixed(Sum sum) const
    {
        if constexpr (std::is_same_v<T, float>) {
            return sum * reciprocal;
        } else {
            if (k == 2 && b == 2)
                return static_cast<T>(sum >> 2);
            if (k == 3) {
                if constexpr (sizeof(Sum) == 8)
                    return static_cast<T>(sum / (3 * static_cast<std::uint64_t>(b))); // sums of any size
                else
                    return static_cast<T>(divisor(sum));
            }
            return static_cast<T>(static_cast<float>(sum) * reciprocal);
        }
    }

    // The mean of a block of n columns in the error walk: one sample divides in single precision,
    // more multiply by the single-precision reciprocal.
    template <class Sum> static T Walk(Sum sum, float n)
    {
        if constexpr (C == 1)
            return TruncateTo<T>(static_cast<float>(sum) / n);
        else
            return TruncateTo<T>(static_cast<float>(sum) * (1.0f / n));
    }
};

// Column sums of `pixels` pixels over b rows.
template <class T, int C, class Col>
void SumColumns(const T* s, std::int32_t pixels, std::int32_t b, std::int64_t stride, Col* __restrict cols)
{
    const std::int32_t n = pixels * C;
    for (std::int32_t e = 0; e < n; ++e)
        cols[e] = static_cast<Col>(s[e]);
    for (std::int32_t j = 1; j < b; ++j) {
        const T* __restrict row = RowAt(s, stride, j);
        for (std::int32_t e = 0; e < n; ++e)
            cols[e] += static_cast<Col>(row[e]);
    }
}

// Reduction factor K (a constant, 0 for any other k).
template <class T, int C, int K, class Col, class Sum>
void ReduceFixed(const T* s, std::int32_t count, std::int32_t k, std::int32_t b, std::int64_t stride, T* d)
{
    const std::int32_t run = K ? K : k;
    const BlockMean<T, C> mean(run, b);
    const std::int32_t perStretch = run >= kStretchPixels ? 1 : kStretchPixels / run;
    Col cols[kStretchPixels * C];
    std::vector<Col> wide; // columns of a run longer than a stretch
    for (std::int32_t i = 0; i < count; i += perStretch) {
        const std::int32_t n = count - i < perStretch ? count - i : perStretch;
        Col* c = cols;
        if (run > kStretchPixels) {
            wide.resize(static_cast<std::size_t>(run) * C);
            c = wide.data();
        }
        SumColumns<T, C>(s + static_cast<std::int64_t>(i) * run * C, n * run, b, stride, c);
        for (std::int32_t x = 0; x < n; ++x, c += static_cast<std::int64_t>(run) * C, d += C) {
            Sum sums[C];
            for (int ch = 0; ch < C; ++ch)
                sums[ch] = c[ch];
            for (std::int32_t t = 1; t < run; ++t)
                for (int ch = 0; ch < C; ++ch)
                    sums[ch] += c[t * C + ch];
            for (int ch = 0; ch < C; ++ch)
                d[ch] = mean.Fixed(sums[ch]);
        }
    }
}

// Means of n blocks of the error walk from their column sums: runs of Q or Q + 1 columns (Q a
// constant; 0 for runs of any length).
template <class T, int C, int Q, class Col, class Sum>
void WalkBlocks(const Col* c, const std::int32_t* runs, std::int32_t n, std::int32_t b, T* d)
{
    for (std::int32_t x = 0; x < n; ++x, d += C) {
        const std::int32_t run = runs[x];
        Sum sums[C] = {};
        if (Q != 0 && (run == Q || run == Q + 1)) {
            for (int t = 0; t < Q; ++t)
                for (int ch = 0; ch < C; ++ch)
                    sums[ch] += c[t * C + ch];
            if (run > Q)
                for (int ch = 0; ch < C; ++ch)
                    sums[ch] += c[Q * C + ch];
        } else {
            for (std::int32_t t = 0; t < run; ++t)
                for (int ch = 0; ch < C; ++ch)
                    sums[ch] += c[t * C + ch];
        }
        c += static_cast<std::int64_t>(run) * C;
        const float blockPixels = static_cast<float>(static_cast<std::int64_t>(b) * run);
        for (int ch = 0; ch < C; ++ch)
            d[ch] = BlockMean<T, C>::Walk(sums[ch], blockPixels);
    }
}

// The error walk: runs of the decision variable.
template <class T, int C, class Col, class Sum>
void ReduceWalk(const GSRowScaler& sc, const T* s, std::int32_t count, std::int32_t b, std::int64_t stride,
                T* d)
{
    RowRunWalk walk(sc);
    const std::int32_t whole = sc.twoSrc / sc.twoDst; // every run is whole or whole + 1
    Col cols[kStretchPixels * C];
    std::vector<Col> wide;
    std::int32_t runs[kStretchPixels];
    std::int32_t pending = 0; // a run taken from the walk and not yet reduced
    for (std::int32_t i = 0; i < count;) {
        // The destination pixels whose runs fit into one stretch (at least one).
        std::int32_t n = 0;
        std::int64_t extent = 0;
        while (i + n < count && n < kStretchPixels) {
            const std::int32_t run = pending ? pending : walk.Next();
            pending = 0;
            if (n > 0 && extent + run > kStretchPixels) {
                pending = run;
                break;
            }
            runs[n++] = run;
            extent += run;
        }
        Col* c = cols;
        if (extent > kStretchPixels) {
            wide.resize(static_cast<std::size_t>(extent) * C);
            c = wide.data();
        }
        SumColumns<T, C>(s, static_cast<std::int32_t>(extent), b, stride, c);
        switch (whole) {
        case 1:
            WalkBlocks<T, C, 1, Col, Sum>(c, runs, n, b, d);
            break;
        case 2:
            WalkBlocks<T, C, 2, Col, Sum>(c, runs, n, b, d);
            break;
        case 3:
            WalkBlocks<T, C, 3, Col, Sum>(c, runs, n, b, d);
            break;
        default:
            WalkBlocks<T, C, 0, Col, Sum>(c, runs, n, b, d);
            break;
        }
        d += static_cast<std::int64_t>(n) * C;
        s += extent * C;
        i += n;
    }
}

// 2 x 2 boxes, straight from the two rows.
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

template <class T, int C, class Col, class Sum>
void ReduceWithColumns(const GSRowScaler& sc, const T* s, std::int32_t count, std::int32_t b,
                       std::int64_t stride, T* d)
{
    switch (const std::int32_t k = sc.reduceFactor) {
    case 0:
        return ReduceWalk<T, C, Col, Sum>(sc, s, count, b, stride, d);
    case 2:
        return ReduceFixed<T, C, 2, Col, Sum>(s, count, k, b, stride, d);
    case 3:
        return ReduceFixed<T, C, 3, Col, Sum>(s, count, k, b, stride, d);
    case 4:
        return ReduceFixed<T, C, 4, Col, Sum>(s, count, k, b, stride, d);
    default:
        return ReduceFixed<T, C, 0, Col, Sum>(s, count, k, b, stride, d);
    }
}

template <class T, int C>
void ReducePixels(const GSRowScaler& sc, const void* src, std::int32_t count, std::int32_t b,
                  std::int64_t stride, void*, void* dst)
{
    const T* s = static_cast<const T*>(src);
    T* d = static_cast<T*>(dst);
    if (count <= 0 || b < 1)
        return;
    const std::int32_t k = sc.reduceFactor;
    if (k == 1 && b == 1) {
        if (src != dst)
            std::memmove(dst, src, static_cast<std::size_t>(count) * C * sizeof(T));
        return;
    }
    if (k == 2 && b == 2)
        return ReduceBox2<T, C>(s, count, stride, d);
    if constexpr (std::is_same_v<T, float>) {
        ReduceWithColumns<T, C, float, float>(sc, s, count, b, stride, d);
    } else {
        // Column sums as narrow as b rows of the largest sample allow, block sums in 32 bits while
        // a whole block stays below 2^31.
        constexpr std::uint64_t largest = std::is_same_v<T, std::uint8_t> ? 255 : 65535;
        const std::uint64_t longestRun = k ? static_cast<std::uint64_t>(k) : sc.twoSrc / sc.twoDst + 1;
        if (static_cast<std::uint64_t>(b) * longestRun * largest >= 0x80000000u)
            ReduceWithColumns<T, C, std::uint64_t, std::uint64_t>(sc, s, count, b, stride, d);
        else if (static_cast<std::uint64_t>(b) * largest <= 0xFFFF)
            ReduceWithColumns<T, C, std::uint16_t, std::uint32_t>(sc, s, count, b, stride, d);
        else
            ReduceWithColumns<T, C, std::uint32_t, std::uint32_t>(sc, s, count, b, stride, d);
    }
}

template <class T> constexpr int BytesOf = static_cast<int>(sizeof(T));

template <class T, int... C> constexpr void FillFormat(RowScaleKernelTable& t, int format)
{
    ((t.scale[format][C - 1] = &ScalePixels<C * BytesOf<T>>), ...);
    ((t.accumulate[format][C - 1] = &AccumulatePixels<T, C>), ...);
    ((t.reduce[format][C - 1] = &ReducePixels<T, C>), ...);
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

void SelectRowScaleKernels(const platform::CpuFeatures& features)
{
    g_walks.store(features.HasAVX2Kernels() ? &kAVX2Walks : &kBaselineWalks, std::memory_order_release);
}

const RowScaleWalks& GetRowScaleWalks()
{
    const RowScaleWalks* walks = g_walks.load(std::memory_order_acquire);
    if (!walks) {
        SelectRowScaleKernels(platform::GetCpuFeatures());
        walks = g_walks.load(std::memory_order_acquire);
    }
    return *walks;
}

const RowScaleWalks* GetAVX2RowScaleWalks()
{
    return platform::GetCpuFeatures().HasAVX2Kernels() ? &kAVX2Walks : nullptr;
}

const RowScaleKernelTable& GetRowScaleKernels()
{
    static const RowScaleKernelTable table = MakeTable();
    return table;
}

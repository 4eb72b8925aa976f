// Span clipping: the span renderers of mask entries and path entries, the region row masking of
// hard-edged paths and the driver that runs a row of coverage through the whole stack.
//
// A run is (start x, row y, count) with count coverage values; a renderer multiplies them by its
// entry's coverage and, when the entry is not inverted, may narrow the run to what stays visible
// (moving the start). Every kernel is written out per coverage type, mask depth, stepping kind and
// sampling kind, chosen once per run.

#include "drawing/core/GSClipStack.h"

#include "drawing/core/GSOversampling.h"
#include "drawing/fill/GSCoverageRow.h"
#include "foundation/services/GSMathTables.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/GSMemPicData.h"
#include "picture/sampling/PixelSampler.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {

template <class C> constexpr C FullCoverage()
{
    if constexpr (std::is_same_v<C, float>)
        return 1.0f;
    else
        return std::numeric_limits<C>::max();
}

// ==== per-pixel products ==============================================================================

// A bitmap mask read as bytes: a set (black) bit hides, a clear one shows.
struct BitMask
{
};

template <class M> struct MaskValue
{
    using Type = M;
};
template <> struct MaskValue<BitMask>
{
    using Type = std::uint8_t;
};

// The inverted mask value.
inline std::uint8_t Invert(std::uint8_t m)
{
    return static_cast<std::uint8_t>(255 - m);
}
inline std::uint16_t Invert(std::uint16_t m)
{
    return static_cast<std::uint16_t>(65535 - m);
}
inline float Invert(float m)
{
    return 1.0f - m;
}
inline double Invert(double m)
{
    return 1.0 - m;
}

// Coverage c under mask value m.
template <class C, class M> inline C Multiply(C c, M m)
{
    if constexpr (std::is_same_v<C, float>) {
        if constexpr (std::is_same_v<M, std::uint8_t>)
            return c * ByteToUnitTable[m];
        else if constexpr (std::is_same_v<M, std::uint16_t>)
            return c * WordToUnitTable[m];
        else if constexpr (std::is_same_v<M, float>)
            return c * m;
        else
            return static_cast<float>(static_cast<double>(c) * m);
    } else {
        if constexpr (std::is_same_v<M, std::uint8_t>)
            return static_cast<C>(static_cast<std::uint32_t>(c) * m / 255u);
        else if constexpr (std::is_same_v<M, std::uint16_t>)
            return static_cast<C>((static_cast<std::uint32_t>(c) * m) >> 16);
        else
            // Clamped with min then max: a NaN mask value leaves nothing.
            return static_cast<C>(static_cast<M>(c) * std::max(std::min(m, M(1)), M(0)));
    }
}

// ==== the span point stepper ==========================================================================

// Homogeneous position (U, V, W) of a device pixel in mask coordinates, its change per pixel to the
// right, and the mask position (u, v) itself.
struct SpanPointStepper
{
    float du, dv, dw;
    float U, V, W;
    float u, v;
};

SpanPointStepper InitSpanPointStepper(GSTPoint<float> device, const GSDrawingMatrix& m)
{
    SpanPointStepper s;
    const auto a = static_cast<float>(m.a), b = static_cast<float>(m.b), c = static_cast<float>(m.c);
    const auto d = static_cast<float>(m.d), tx = static_cast<float>(m.tx), ty = static_cast<float>(m.ty);
    const auto p = static_cast<float>(m.p), q = static_cast<float>(m.q), w = static_cast<float>(m.w);
    s.du = a;
    s.dv = b;
    s.dw = p;
    s.U = a * device.x + c * device.y + tx;
    s.V = b * device.x + d * device.y + ty;
    s.W = p * device.x + q * device.y + w;
    const GSTPoint<float> uv = TransformPointByMatrix(device, m);
    s.u = uv.x;
    s.v = uv.y;
    return s;
}

struct AffineStep
{
    static void Step(SpanPointStepper& s)
    {
        s.u += s.du;
        s.v += s.dv;
    }
};

struct ProjectiveStep
{
    static void Step(SpanPointStepper& s)
    {
        s.U += s.du;
        s.V += s.dv;
        s.W += s.dw;
        // W of 0 (or not a number) takes (U, V) as they are.
        if (s.W != 0.0f && s.W != 1.0f && !std::isnan(s.W)) {
            const float k = 1.0f / std::fabs(s.W);
            s.u = s.U * k;
            s.v = s.V * k;
        } else {
            s.u = s.U;
            s.v = s.V;
        }
    }
};

// ==== mask samplers ===================================================================================

// Reads mask values at the nearest pixel: column trunc(u), row trunc(v); inside is [0, W) x [0, H).
template <class M> class NearestMask
{
public:
    using Value = typename MaskValue<M>::Type;

    NearestMask(const PIC& mask, float w, float h) : m_reader(&mask), m_w(w), m_h(h)
    {
        m_rows = m_reader.HasStore() ? m_reader.GetStore()->GetRowTable() : nullptr;
    }
    bool Valid() const { return m_rows != nullptr; }
    float Lower() const { return 0.0f; }
    float UpperX() const { return m_w; }
    float UpperY() const { return m_h; }
    bool InsideX(float u) const { return u >= 0.0f && u < m_w; }
    bool Inside(float u, float v) const { return InsideX(u) && v >= 0.0f && v < m_h; }
    // The row of mask row trunc(v), fetched once for runs on one mask row.
    const std::uint8_t* Row(float v) const { return m_rows[static_cast<std::int32_t>(v)]; }
    Value At(const std::uint8_t* row, float u, float) const
    {
        const auto x = static_cast<std::int32_t>(u);
        if constexpr (std::is_same_v<M, BitMask>)
            return (row[x >> 3] & (0x80 >> (x & 7))) ? std::uint8_t(0) : std::uint8_t(255);
        else
            return reinterpret_cast<const M*>(row)[x];
    }
    Value Sample(float u, float v) const { return At(Row(v), u, v); }

private:
    PICReader m_reader;
    std::uint8_t* const* m_rows = nullptr;
    float m_w;
    float m_h;
};

// Samples the mask bicubically, transparent edges composited over black: inside is
// [-1, W + 1) x [-1, H + 1), the ring of partly covered samples included.
template <class M> class SmoothMask
{
public:
    using Value = M;

    SmoothMask(const PIC& mask, float w, float h) : m_w(w), m_h(h)
    {
        // One-channel masks only: the sampler writes a whole pixel of the picture's layout.
        if (ChannelCountOfType(mask.GetType()) != 1)
            return;
        const GSColor black(0, 0, 255, 0, 0, 0);
        m_sample = m_sampler.Setup(mask, nullptr, kSampleBicubic, black);
    }
    bool Valid() const { return m_sample != nullptr; }
    float Lower() const { return -1.0f; }
    float UpperX() const { return m_w + 1.0f; }
    float UpperY() const { return m_h + 1.0f; }
    bool InsideX(float u) const { return u >= -1.0f && u < m_w + 1.0f; }
    bool Inside(float u, float v) const { return InsideX(u) && v >= -1.0f && v < m_h + 1.0f; }
    const std::uint8_t* Row(float) const { return nullptr; }
    Value At(const std::uint8_t*, float u, float v) { return Sample(u, v); }
    Value Sample(float u, float v)
    {
        M value{};
        const GSTPoint<float> position{u, v};
        m_sample(&m_sampler, &position, &value, nullptr);
        return value;
    }

private:
    PixelSampler m_sampler;
    SampleFunc m_sample = nullptr;
    float m_w;
    float m_h;
};

// ==== mask entry renderers ============================================================================

// Zeroes the leading pixels whose positions lie outside the sampler's area; the pixels skipped.
template <class C, class Step, class Sampler>
std::int32_t SkipMaskOutside(const Sampler& sampler, std::int32_t count, SpanPointStepper& s, C* coverage)
{
    std::int32_t i = 0;
    while (i < count && !sampler.Inside(s.u, s.v)) {
        coverage[i] = C(0);
        Step::Step(s);
        ++i;
    }
    return i;
}

// A non-inverted mask: leading pixels outside are zeroed and cut from the run, the pixels inside
// multiplied, and the run ends at the first pixel outside again.
template <class C, class Step, bool FixedRow, class Sampler>
void ClipByMask(Sampler& sampler, SpanPointStepper& s, std::int32_t& x, std::int32_t& count, C* coverage)
{
    const std::int32_t skipped = SkipMaskOutside<C, Step>(sampler, count, s, coverage);
    x += skipped;
    count -= skipped;
    coverage += skipped;
    if (count == 0)
        return;
    std::int32_t i = 0;
    if constexpr (FixedRow) {
        const float v = s.v;
        const std::uint8_t* row = sampler.Row(v);
        for (; i < count && sampler.InsideX(s.u); ++i) {
            coverage[i] = Multiply(coverage[i], sampler.At(row, s.u, v));
            s.u += s.du;
        }
    } else {
        for (; i < count && sampler.Inside(s.u, s.v); ++i) {
            coverage[i] = Multiply(coverage[i], sampler.Sample(s.u, s.v));
            Step::Step(s);
        }
    }
    count = i;
}

// An inverted mask: leading pixels outside keep their coverage, the pixels inside are multiplied
// by the inverted value, and everything from the first pixel outside again keeps its coverage. The
// run keeps its start and count.
template <class C, class Step, bool FixedRow, class Sampler>
void ClipByInvertedMask(Sampler& sampler, SpanPointStepper& s, std::int32_t count, C* coverage)
{
    std::int32_t i = 0;
    if constexpr (std::is_same_v<Step, AffineStep>) {
        // Eight pixels a pass while all eight lie outside, stepped exactly as one at a time.
        while (count - i >= 8) {
            float u = s.u;
            float v = s.v;
            bool inside = false;
            for (int j = 0; j < 8; ++j) {
                inside |= sampler.Inside(u, v);
                u += s.du;
                v += s.dv;
            }
            if (inside)
                break;
            s.u = u;
            s.v = v;
            i += 8;
        }
    }
    while (i < count && !sampler.Inside(s.u, s.v)) {
        Step::Step(s);
        ++i;
    }
    if constexpr (FixedRow) {
        const float v = s.v;
        const std::uint8_t* row = i < count ? sampler.Row(v) : nullptr;
        for (; i < count && sampler.InsideX(s.u); ++i) {
            coverage[i] = Multiply(coverage[i], Invert(sampler.At(row, s.u, v)));
            s.u += s.du;
        }
    } else {
        for (; i < count && sampler.Inside(s.u, s.v); ++i) {
            coverage[i] = Multiply(coverage[i], Invert(sampler.Sample(s.u, s.v)));
            Step::Step(s);
        }
    }
}

template <class C, class Sampler>
void RunMaskEntry(const _GCCPIC& entry, Sampler& sampler, SpanPointStepper& s, std::int32_t& x,
                  std::int32_t& count, C* coverage)
{
    const bool affine = entry.inverse.affine != 0;
    const bool fixedRow = affine && entry.scaleTranslateOnly;
    if (entry.inverted) {
        if (fixedRow)
            ClipByInvertedMask<C, AffineStep, true>(sampler, s, count, coverage);
        else if (affine)
            ClipByInvertedMask<C, AffineStep, false>(sampler, s, count, coverage);
        else
            ClipByInvertedMask<C, ProjectiveStep, false>(sampler, s, count, coverage);
    } else {
        if (fixedRow)
            ClipByMask<C, AffineStep, true>(sampler, s, x, count, coverage);
        else if (affine)
            ClipByMask<C, AffineStep, false>(sampler, s, x, count, coverage);
        else
            ClipByMask<C, ProjectiveStep, false>(sampler, s, x, count, coverage);
    }
}

// Applies mask entry `index` to the run. M is the mask's sample type (std::uint8_t, std::uint16_t,
// float, double, or BitMask for one-bit masks).
template <class C, class M>
void ApplyMaskEntry(const GSClipStack& stack, std::int64_t index, GSTPoint<std::int32_t>& start,
                    std::int32_t& count, C* coverage)
{
    const _GCCPIC& entry = stack.GetMaskEntry(index);
    const auto w = static_cast<float>(entry.mask.GetWidth());
    const auto h = static_cast<float>(entry.mask.GetHeight());
    SpanPointStepper s = InitSpanPointStepper(
        {static_cast<float>(start.x) + 0.5f, static_cast<float>(start.y) + 0.5f}, entry.inverse);
    // Smooth sampling where the sampler serves the mask's depth; one-bit and double masks are read
    // at the nearest pixel.
    if constexpr (!std::is_same_v<M, BitMask> && !std::is_same_v<M, double>) {
        if (entry.quality == 1) {
            SmoothMask<M> smooth(entry.mask, w, h);
            if (smooth.Valid()) {
                RunMaskEntry(entry, smooth, s, start.x, count, coverage);
                return;
            }
        }
    }
    NearestMask<M> nearest(entry.mask, w, h);
    if (!nearest.Valid())
        return; // no pixels to clip by (the driver passes such entries over)
    RunMaskEntry(entry, nearest, s, start.x, count, coverage);
}

// ==== path entry renderer =============================================================================

// The covered fraction c of a pixel applied to coverage value v.
template <class C> inline C ScaleByFraction(C v, float c)
{
    if constexpr (std::is_same_v<C, float>)
        return v * c;
    else
        return static_cast<C>(static_cast<float>(v) * std::max(std::min(c, 1.0f), 0.0f));
}

// Adds the runs of the fy sub-rows of device row y between sub-pixels s and e to the coverage row.
void AccumulateSubRows(GSRegionEnumerator& runs, CoverageRow& cells, std::int64_t firstSubRow,
                       std::int32_t fy, std::int32_t s, std::int32_t e)
{
    for (std::int32_t k = 0; k < fy; ++k) {
        const std::int64_t row = firstSubRow + k;
        if (!runs.IsValid() || runs.Current().y != row)
            continue;
        // Runs ending before the span.
        bool onRow = true;
        while (onRow && runs.Current().x1 < s)
            onRow = runs.NextInRow();
        if (!onRow)
            continue;
        for (;;) {
            const GSRegionSpan& r = runs.Current();
            if (r.x0 >= e) {
                (void)runs.NextRow(); // the row's later runs lie beyond the span too
                break;
            }
            const std::int32_t from = std::max(r.x0, s);
            const std::int32_t to = std::min(r.x1, e - 1);
            cells.AddRun(from, to - from + 1);
            if (r.x1 >= e - 1) {
                (void)runs.NextRow();
                break;
            }
            if (!runs.NextInRow())
                break;
        }
    }
}

template <class C>
void ApplyPathEntry(GSClipStack& stack, std::int64_t index, GSTPoint<std::int32_t>& start,
                    std::int32_t& count, C* coverage)
{
    _GCCPath& entry = stack.GetPathEntry(index);
    GSTRect<std::int32_t> reach = stack.GetDeviceClipRect();
    (void)IntersectIntRect(reach, stack.GetPathBounds(index)); // an empty reach rejects every run below
    const std::int64_t x = start.x;
    const std::int64_t y = start.y;
    if (y < reach.y || y >= static_cast<std::int64_t>(reach.y) + reach.height ||
        x >= static_cast<std::int64_t>(reach.x) + reach.width || x + count <= reach.x) {
        if (!entry.inverted)
            count = 0;
        return;
    }
    const GSRegion* region = entry.GetRegion(reach);
    if (!region) {
        // Memory ran out for the region: nothing is painted rather than painted unclipped.
        count = 0;
        return;
    }
    const std::int32_t fx = GetQualityOversamplingX(entry.quality);
    const std::int32_t fy = GetQualityOversamplingY(entry.quality);
    GSRegionEnumerator runs(region);
    if (fx <= 1 && fy <= 1) {
        runs.Seek(start);
        MaskSpanByRegion(runs, start, count, coverage, entry.inverted);
        return;
    }
    const std::int64_t s64 = x * fx;
    const std::int64_t e64 = (x + count) * fx;
    if (s64 < INT32_MIN || e64 > INT32_MAX || y * fy + fy > INT32_MAX || y * fy < INT32_MIN) {
        count = 0; // beyond the reach of oversampled coordinates
        return;
    }
    const auto s = static_cast<std::int32_t>(s64);
    const auto e = static_cast<std::int32_t>(e64);
    CoverageRow cells(fx, fy);
    if (cells.BeginSpan(s, e - s) != 0) {
        // Memory ran out for the cells: nothing is painted rather than painted unclipped.
        count = 0;
        return;
    }
    runs.Seek({s, static_cast<std::int32_t>(y * fy)});
    AccumulateSubRows(runs, cells, y * fy, fy, s, e);
    const std::int32_t touched = cells.TouchedCount();
    if (touched <= 0) {
        if (!entry.inverted)
            count = 0;
        return;
    }
    const std::int32_t first = cells.FirstTouched() / fx;
    const float* c = cells.FirstCell();
    C* values = coverage + (first - start.x);
    if (!entry.inverted) {
        for (std::int32_t i = 0; i < touched; ++i)
            values[i] = ScaleByFraction(values[i], c[i]);
        start.x = first;
        count = touched;
    } else {
        for (std::int32_t i = touched - 1; i >= 0; --i)
            values[i] = ScaleByFraction(values[i], 1.0f - c[i]);
    }
}

// The mask depth of a picture type, as the renderer that applies it.
template <class C>
using MaskRenderer = void (*)(const GSClipStack&, std::int64_t, GSTPoint<std::int32_t>&, std::int32_t&, C*);

template <class C> MaskRenderer<C> MaskRendererOfType(std::int32_t type)
{
    if (type == kPicTypeBitmap)
        return &ApplyMaskEntry<C, BitMask>;
    switch (BitDepthFlagsOfType(type)) {
    case 0:
        return &ApplyMaskEntry<C, std::uint8_t>;
    case kPicDepth16:
        return &ApplyMaskEntry<C, std::uint16_t>;
    case kPicDepthFloat:
        return &ApplyMaskEntry<C, float>;
    case kPicDepthDouble:
        return &ApplyMaskEntry<C, double>;
    default:
        return nullptr;
    }
}

} // namespace

// ==== region row masking ==============================================================================

template <class C>
void MaskSpanByRegion(GSRegionEnumerator& runs, GSTPoint<std::int32_t>& start, std::int32_t& count,
                      C* coverage, std::int16_t inverted)
{
    const std::int32_t y = start.y;
    std::int32_t x = start.x;
    const std::int64_t end = static_cast<std::int64_t>(x) + count;
    auto nothingOnRow = [&] {
        if (!inverted)
            count = 0;
    };
    if (!runs.IsValid() || runs.Current().y != y) {
        nothingOnRow();
        return;
    }
    while (runs.Current().x1 < x) {
        if (!runs.NextInRow()) {
            nothingOnRow();
            return;
        }
    }
    std::int32_t first = runs.Current().x0;
    if (first > x) {
        if (first >= end) {
            (void)runs.NextRow();
            nothingOnRow();
            return;
        }
        if (!inverted) {
            count -= first - x;
            coverage += first - x;
            x = first;
            start.x = x;
        }
    }
    // coverage[i] belongs to pixel x + i from here on.
    for (;;) {
        const GSRegionSpan& run = runs.Current();
        const std::int32_t F = run.x0;
        const std::int32_t L = run.x1;
        if (inverted) {
            const std::int64_t from = std::max<std::int64_t>(F, x);
            const std::int64_t to = std::min<std::int64_t>(L, end - 1);
            for (std::int64_t p = from; p <= to; ++p)
                coverage[p - x] = C(0);
        }
        if (L >= end) {
            (void)runs.NextRow();
            return;
        }
        if (!runs.NextInRow()) {
            if (!inverted)
                count = static_cast<std::int32_t>(std::min<std::int64_t>(L + 1, end) - x);
            return;
        }
        const std::int32_t G = runs.Current().x0;
        if (G >= end) {
            if (!inverted)
                count = static_cast<std::int32_t>(std::min<std::int64_t>(L + 1, end) - x);
            (void)runs.NextRow();
            return;
        }
        if (!inverted)
            for (std::int64_t p = static_cast<std::int64_t>(L) + 1; p < G; ++p)
                coverage[p - x] = C(0);
    }
}

template void MaskSpanByRegion<std::uint8_t>(GSRegionEnumerator&, GSTPoint<std::int32_t>&, std::int32_t&,
                                             std::uint8_t*, std::int16_t);
template void MaskSpanByRegion<std::uint16_t>(GSRegionEnumerator&, GSTPoint<std::int32_t>&, std::int32_t&,
                                              std::uint16_t*, std::int16_t);
template void MaskSpanByRegion<float>(GSRegionEnumerator&, GSTPoint<std::int32_t>&, std::int32_t&, float*,
                                      std::int16_t);

// ==== the driver ======================================================================================

template <class C>
C* GSClipStack::ClipSpan(GSTPoint<std::int32_t> start, std::int32_t count, C* coverage,
                         std::int16_t initialise, GSTPoint<std::int32_t>& outStart, std::int32_t& outCount)
{
    if (count < 0)
        count = 0;
    if (initialise)
        std::fill(coverage, coverage + count, FullCoverage<C>());
    for (std::int64_t i = MaskCount() - 1; i >= 0 && count > 0; --i) {
        const _GCCPIC& entry = *m_masks[static_cast<std::size_t>(i)];
        if (!entry.mask.GetStore())
            continue;
        MaskRenderer<C> apply = MaskRendererOfType<C>(entry.mask.GetType());
        if (!apply)
            continue;
        const std::int32_t before = start.x;
        apply(*this, i, start, count, coverage);
        coverage += start.x - before;
    }
    for (std::int64_t i = PathCount() - 1; i >= 0 && count > 0; --i) {
        const std::int32_t before = start.x;
        ApplyPathEntry(*this, i, start, count, coverage);
        coverage += start.x - before;
    }
    outStart = start;
    outCount = count;
    return coverage;
}

template std::uint8_t* GSClipStack::ClipSpan<std::uint8_t>(GSTPoint<std::int32_t>, std::int32_t,
                                                           std::uint8_t*, std::int16_t,
                                                           GSTPoint<std::int32_t>&, std::int32_t&);
template std::uint16_t* GSClipStack::ClipSpan<std::uint16_t>(GSTPoint<std::int32_t>, std::int32_t,
                                                             std::uint16_t*, std::int16_t,
                                                             GSTPoint<std::int32_t>&, std::int32_t&);
template float* GSClipStack::ClipSpan<float>(GSTPoint<std::int32_t>, std::int32_t, float*, std::int16_t,
                                             GSTPoint<std::int32_t>&, std::int32_t&);

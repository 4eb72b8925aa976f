// Fill delegates: spans painted at once, or coverage accumulated per pixel row.

#include "drawing/fill/GSFillDelegates.h"

#include "drawing/core/GSCommonDrawing.h"

#include <algorithm>
#include <climits>

void GSCommonDrawingFillDelegate::DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count)
{
    m_drawing->DoFillCoverageRun(m_conversion, *m_color, {x, row, count, 1}, nullptr);
}

std::int32_t GSCommonDrawingFillDelegate::GetBandCount(const GSTRect<std::int32_t>& rect, std::int64_t pointCount,
                                                       GSGenericThreadActionObject** pool)
{
    return m_drawing->DoGetFillBandCount(rect, pointCount, pool);
}

GSFillPolygonDrawDelegate* GSCommonDrawingFillDelegate::CreateWorkerDelegate(std::int32_t index)
{
    return m_drawing->DoGetWorkerFillDelegate(this, index);
}

GSAntialiasFillDelegate::GSAntialiasFillDelegate(GSCommonDrawing* drawing, const GSColor* color,
                                                 std::int32_t horizontalFactor, std::int32_t verticalFactor)
    : GSCommonDrawingFillDelegate(drawing, color)
{
    Reset(horizontalFactor, verticalFactor);
}

void GSAntialiasFillDelegate::Reset(std::int32_t horizontalFactor, std::int32_t verticalFactor)
{
    m_wantsMask = m_drawing ? m_drawing->DoWantsCoverageMask() : 1;
    m_horizontalFactor = horizontalFactor < 1 ? 1 : horizontalFactor;
    m_verticalFactor = verticalFactor < 1 ? 1 : verticalFactor;
    m_row.SetFactors(m_horizontalFactor, m_verticalFactor);
    m_hasRow = false;
    m_ready = 0;
    m_simple = true;
    m_spanCount = 0;
}

GSStatus GSAntialiasFillDelegate::Begin(const GSTRect<std::int32_t>& rect)
{
    m_ready = 0;
    m_hasRow = false;
    m_simple = true;
    m_spanCount = 0;
    m_row.ResetTouched();
    if (m_row.BeginSpan(rect.x, rect.width) != 0)
        return 1;
    m_maskReady = false;
    if (m_drawing->DoWantsCoverageMask() == 0) {
        m_ready = 1;
        return 0;
    }
    // The mask picture shows the row's bytes, which ToBytes writes at the buffer's start.
    std::int64_t lengthInPixels = (static_cast<std::int64_t>(rect.width) + 2 * m_horizontalFactor) / m_horizontalFactor;
    GSStatus status = m_maskPicture.CreateWithBuffer(kPicTypeGrey, {static_cast<std::int32_t>(lengthInPixels), 1},
                                                     lengthInPixels, m_row.Cells(), 0);
    m_ready = status == 0 ? 1 : 0;
    m_maskReady = status == 0;
    return status;
}

void GSAntialiasFillDelegate::DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count)
{
    if (!m_ready)
        return;
    if (m_hasRow && static_cast<std::int64_t>(row) - m_firstSubRow >= m_verticalFactor)
        End();
    if (m_hasRow && row < m_firstSubRow)
        return;
    if (!m_hasRow) {
        // Rounded down to a multiple of the factor, also for rows above the device origin.
        std::int32_t remainder = row % m_verticalFactor;
        if (remainder < 0)
            remainder += m_verticalFactor;
        m_firstSubRow = row - remainder;
        m_hasRow = true;
        m_simple = m_verticalFactor <= kMaxRowSpans;
        m_spanCount = 0;
        for (std::int32_t i = 0; i < m_verticalFactor && i < kMaxRowSpans; ++i)
            m_counts[i] = 0;
    }
    if (m_simple) {
        std::int32_t sub = row - m_firstSubRow;
        std::int32_t& n = m_counts[sub];
        if (n < kMaxSpansPerSubRow) {
            m_spans[sub][n++] = {x, x + count};
            ++m_spanCount;
            return;
        }
        SpillSpans();
    }
    m_row.AddRun(x, count);
}

void GSAntialiasFillDelegate::SpillSpans()
{
    for (std::int32_t i = 0; i < m_verticalFactor; ++i)
        for (std::int32_t k = 0; k < m_counts[i]; ++k)
            m_row.AddRun(m_spans[i][k].x, m_spans[i][k].end - m_spans[i][k].x);
    m_simple = false;
}

void GSAntialiasFillDelegate::PaintEdge(std::int32_t firstPixel, std::int32_t endPixel)
{
    if (endPixel <= firstPixel)
        return;
    // Coverage of each pixel from the sub-row spans: the covered sub-samples of the pixel. Edge
    // runs are short; their counts live on the stack unless a run is long.
    const std::int32_t fx = m_horizontalFactor;
    const float weight = 255.9f / static_cast<float>(fx * m_verticalFactor);
    auto* bytes = reinterpret_cast<std::uint8_t*>(m_row.Cells());
    const std::int32_t count = endPixel - firstPixel;
    constexpr std::int32_t kLocal = 64;
    std::int32_t local[kLocal];
    std::int32_t* covered = local;
    if (count > kLocal) {
        m_covered.assign(static_cast<std::size_t>(count), 0);
        covered = m_covered.data();
    } else {
        std::fill(local, local + count, 0);
    }
    const std::int64_t left = static_cast<std::int64_t>(firstPixel) * fx;
    const std::int64_t right = static_cast<std::int64_t>(endPixel) * fx;
    for (std::int32_t k = 0; k < m_verticalFactor; ++k) {
        for (std::int32_t j = 0; j < m_counts[k]; ++j) {
            const std::int64_t a = std::max<std::int64_t>(m_spans[k][j].x, left) - left;
            const std::int64_t b = std::min<std::int64_t>(m_spans[k][j].end, right) - left;
            if (a >= b)
                continue;
            const std::int64_t first = a / fx;
            const std::int64_t last = (b - 1) / fx;
            if (first == last) {
                covered[first] += static_cast<std::int32_t>(b - a);
                continue;
            }
            covered[first] += static_cast<std::int32_t>((first + 1) * fx - a);
            for (std::int64_t p = first + 1; p < last; ++p)
                covered[p] += fx;
            covered[last] += static_cast<std::int32_t>(b - last * fx);
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const auto byte = static_cast<std::int32_t>(static_cast<float>(covered[i]) * weight);
        bytes[i] = static_cast<std::uint8_t>(byte > 255 ? 255 : byte);
    }
    GSTRect<std::int32_t> run{firstPixel, m_firstSubRow / m_verticalFactor, count, 1};
    if (m_wantsMask && m_maskReady)
        m_drawing->DoFillCoverageRun(m_conversion, *m_color, run, &m_maskPicture);
    else
        m_drawing->DoBlendCoverageRun(m_conversion, *m_color, run, bytes);
}

namespace {

struct Interval
{
    std::int64_t a;
    std::int64_t b;
};

// a := a intersected with b (both sorted, disjoint).
std::int32_t IntersectIntervals(Interval* a, std::int32_t na, const Interval* b, std::int32_t nb, Interval* out)
{
    std::int32_t n = 0;
    std::int32_t i = 0, j = 0;
    while (i < na && j < nb) {
        std::int64_t lo = std::max(a[i].a, b[j].a);
        std::int64_t hi = std::min(a[i].b, b[j].b);
        if (lo < hi)
            out[n++] = {lo, hi};
        if (a[i].b < b[j].b)
            ++i;
        else
            ++j;
    }
    return n;
}

} // namespace

void GSAntialiasFillDelegate::EndSimpleRow()
{
    const std::int64_t fx = m_horizontalFactor;
    auto floorDiv = [fx](std::int64_t v) {
        std::int64_t q = v / fx;
        return (v % fx != 0 && v < 0) ? q - 1 : q;
    };
    const std::int32_t row = m_firstSubRow / m_verticalFactor;
    // The pixels that any sub-row touches: the union of all spans, rounded outwards.
    Interval touched[kMaxRowSpans * kMaxSpansPerSubRow];
    std::int32_t touchedCount = 0;
    for (std::int32_t k = 0; k < m_verticalFactor; ++k)
        for (std::int32_t j = 0; j < m_counts[k]; ++j)
            touched[touchedCount++] = {floorDiv(m_spans[k][j].x), floorDiv(m_spans[k][j].end + fx - 1)};
    // A handful of intervals: sorted by insertion.
    for (std::int32_t i = 1; i < touchedCount; ++i) {
        const Interval item = touched[i];
        std::int32_t j = i;
        for (; j > 0 && touched[j - 1].a > item.a; --j)
            touched[j] = touched[j - 1];
        touched[j] = item;
    }
    std::int32_t merged = 0;
    for (std::int32_t i = 0; i < touchedCount; ++i) {
        if (merged > 0 && touched[i].a <= touched[merged - 1].b)
            touched[merged - 1].b = std::max(touched[merged - 1].b, touched[i].b);
        else
            touched[merged++] = touched[i];
    }
    // The pixels every sub-row covers whole: the intersection of the sub-rows' spans, rounded
    // inwards (none unless every sub-row has spans).
    Interval solid[kMaxSpansPerSubRow];
    Interval scratch[kMaxSpansPerSubRow];
    std::int32_t solidCount = 0;
    bool all = true;
    for (std::int32_t k = 0; k < m_verticalFactor && all; ++k)
        all = m_counts[k] > 0;
    if (all) {
        for (std::int32_t j = 0; j < m_counts[0]; ++j)
            solid[solidCount++] = {floorDiv(m_spans[0][j].x + fx - 1), floorDiv(m_spans[0][j].end)};
        for (std::int32_t k = 1; k < m_verticalFactor && solidCount > 0; ++k) {
            Interval rowSpans[kMaxSpansPerSubRow];
            for (std::int32_t j = 0; j < m_counts[k]; ++j)
                rowSpans[j] = {floorDiv(m_spans[k][j].x + fx - 1), floorDiv(m_spans[k][j].end)};
            solidCount = IntersectIntervals(solid, solidCount, rowSpans, m_counts[k], scratch);
            std::copy(scratch, scratch + solidCount, solid);
        }
    }
    // Each touched run: its coverage outside the solid runs, the solid runs filled whole.
    std::int32_t s = 0;
    for (std::int32_t i = 0; i < merged; ++i) {
        std::int64_t position = touched[i].a;
        while (s < solidCount && solid[s].b <= touched[i].b) {
            if (solid[s].b > solid[s].a && solid[s].a >= position) {
                PaintEdge(static_cast<std::int32_t>(position), static_cast<std::int32_t>(solid[s].a));
                m_drawing->DoFillCoverageRun(m_conversion, *m_color,
                                             {static_cast<std::int32_t>(solid[s].a), row,
                                              static_cast<std::int32_t>(solid[s].b - solid[s].a), 1},
                                             nullptr);
                position = solid[s].b;
            }
            ++s;
        }
        PaintEdge(static_cast<std::int32_t>(position), static_cast<std::int32_t>(touched[i].b));
    }
}

void GSAntialiasFillDelegate::End()
{
    if (!m_hasRow || !m_ready) {
        m_hasRow = false;
        return;
    }
    m_hasRow = false;
    if (m_simple) {
        if (m_spanCount > 0)
            EndSimpleRow();
        m_spanCount = 0;
        return;
    }
    if (m_row.TouchedCount() <= 0)
        return;
    std::int32_t first = m_row.FirstTouched();
    std::int32_t count = m_row.TouchedCount();
    std::uint8_t* bytes = m_row.ToBytes();
    GSTRect<std::int32_t> run{first / m_horizontalFactor, m_firstSubRow / m_verticalFactor, count, 1};
    // The route follows the stored answer, but never paints through a mask picture that was not
    // set up for this band.
    if (m_wantsMask && m_maskReady)
        m_drawing->DoFillCoverageRun(m_conversion, *m_color, run, &m_maskPicture);
    else
        m_drawing->DoBlendCoverageRun(m_conversion, *m_color, run, bytes);
    m_row.ResetTouched();
}

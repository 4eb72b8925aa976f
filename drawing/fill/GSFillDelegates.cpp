// Fill delegates: spans painted at once, or coverage accumulated per pixel row.

#include "drawing/fill/GSFillDelegates.h"

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/output/GSPictureOutput.h"
#include "drawing/output/WeighedCopy_p.h"

#include <algorithm>
#include <cstring>

void GSCommonDrawingFillDelegate::DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count)
{
    m_drawing->DoFillCoverageRun(m_conversion, *m_color, {x, row, count, 1}, nullptr);
}

std::int32_t GSCommonDrawingFillDelegate::GetBandCount(const GSTRect<std::int32_t>& rect,
                                                       std::int64_t pointCount,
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
    m_coverage.SetFactors(m_horizontalFactor, m_verticalFactor);
    m_ready = false;
    m_grey = {};
}

GSStatus GSAntialiasFillDelegate::Begin(const GSTRect<std::int32_t>& rect)
{
    m_ready = false;
    m_maskReady = false;
    if (m_coverage.Begin(rect.x, rect.width) != 0)
        return 1;
    if (m_drawing->DoWantsCoverageMask() == 0) {
        m_ready = true;
        return 0;
    }
    // The mask picture shows the row's bytes, which every painted run starts at.
    const std::int32_t pixels = std::max(1, m_coverage.PixelCount());
    GSStatus status =
        m_maskPicture.CreateWithBuffer(kPicTypeGrey, {pixels, 1}, pixels, m_coverage.Bytes(), 0);
    m_ready = status == 0;
    m_maskReady = status == 0;
    return status;
}

void GSAntialiasFillDelegate::DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count)
{
    // Spans after a failed Begin are dropped.
    if (!m_ready)
        return;
    // The pixel row: rounded down to a multiple of the factor, also above the device origin.
    std::int32_t pixelRow = row / m_verticalFactor;
    if (row % m_verticalFactor != 0 && row < 0)
        --pixelRow;
    if (m_coverage.HasRow()) {
        if (pixelRow > m_coverage.Row())
            End();
        else if (pixelRow < m_coverage.Row())
            return;
    }
    if (!m_coverage.HasRow())
        m_coverage.StartRow(pixelRow);
    m_coverage.AddSpan(x, count);
}

void GSAntialiasFillDelegate::PaintGrey(std::int32_t x, std::int32_t count, const std::uint8_t* bytes)
{
    if (!m_greyRow)
        return;
    const std::int32_t left = std::max(x, m_grey.left);
    const std::int32_t right =
        static_cast<std::int32_t>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + count, m_grey.right));
    if (right <= left)
        return;
    if (bytes && m_prefetchCount < kPrefetchRuns)
        m_prefetch[m_prefetchCount++] = {left, right};
    if (!bytes && m_grey.alpha == 255) {
        std::memset(m_greyRow + left, m_grey.colour, static_cast<std::size_t>(right - left));
        return;
    }
    // The short coverage runs along the edges of an opaque fill, the usual ones, weighed here.
    if (bytes && m_grey.alpha == 255 && right - left <= 16) {
        const std::uint8_t* weights = bytes + (left - x);
        std::uint8_t* target = m_greyRow + left;
        const std::int32_t colour = m_grey.colour;
        for (std::int32_t i = 0; i < right - left; ++i)
            target[i] = gs::CopyLerp8(target[i], colour, weights[i]);
        return;
    }
    WeighedCopyRow8(&m_grey.colour, 0, 1, m_grey.alpha, bytes ? bytes + (left - x) : nullptr,
                    m_greyRow + left, 1, right - left);
}

namespace {

// The bytes of an edge's cells low .. high: a running sum over its fields is each cell's count of
// covered sub-samples right of the edge (all of them past its last cell); an edge that ends a span
// leaves the rest.
template <class Cell>
inline void EdgeShareBytes(const gs::kernels::EdgeCellShares& e, bool ends, std::int32_t full,
                           const std::uint8_t* byteOf, Cell&& cell)
{
    const std::uint64_t counts = e.fields * 0x0001001001001001ULL;
    for (std::int32_t j = 0; j <= e.high - e.low; ++j) {
        const auto rightOf = static_cast<std::int32_t>((counts >> (12 * j)) & 0xFFF);
        cell(j, byteOf[ends ? full - rightOf : rightOf]);
    }
}

} // namespace

void GSAntialiasFillDelegate::PaintEdgeSharesAsRuns(std::int32_t y, const gs::kernels::EdgeCellShares* shares,
                                                    std::int32_t m)
{
    // Runs of the row as the finished row coverage hands them out: a span whose covered middle is
    // long is its two edges' bytes around a solid run, a shorter one is one run of bytes.
    constexpr std::int32_t kLongRun = GSPixelRowCoverage::kLongRun;
    const std::int32_t pixel0 = m_coverage.FirstPixel();
    const std::int32_t full = m_coverage.FullCount();
    const std::uint8_t* byteOf = m_coverage.ByteOfCount();
    std::uint8_t* bytes = m_coverage.Bytes();
    m_coverage.StartRow(y);
    for (std::int32_t i = 0; i + 1 < m; i += 2) {
        const gs::kernels::EdgeCellShares& start = shares[i];
        const gs::kernels::EdgeCellShares& end = shares[i + 1];
        const std::int32_t middle = end.low - start.high - 1;
        std::int32_t n = 0;
        EdgeShareBytes(start, false, full, byteOf, [&](std::int32_t, std::uint8_t b) { bytes[n++] = b; });
        if (middle >= kLongRun) {
            Coverage(pixel0 + start.low, n, bytes);
            Solid(pixel0 + start.high + 1, middle);
            n = 0;
        } else {
            std::memset(bytes + n, 255, static_cast<std::size_t>(middle));
            n += middle;
        }
        const std::int32_t from = middle >= kLongRun ? end.low : start.low;
        EdgeShareBytes(end, true, full, byteOf, [&](std::int32_t, std::uint8_t b) { bytes[n++] = b; });
        Coverage(pixel0 + from, n, bytes);
    }
    // Nothing was summed in the row coverage: finishing it only ends the row.
    m_coverage.FinishRow(*this);
}

void GSAntialiasFillDelegate::PaintEdgeShares(std::int32_t y, const gs::kernels::EdgeCellShares* shares,
                                              std::int32_t m)
{
    if (!m_grey.rowAddress) {
        PaintEdgeSharesAsRuns(y, shares, m);
        return;
    }
    if (y < m_grey.top || y >= m_grey.bottom)
        return;
    std::uint8_t* row = GreyRow(y);
    if (!row)
        return;
    const std::int32_t left = m_grey.left;
    const std::int32_t right = m_grey.right;
    const std::int32_t colour = m_grey.colour;
    const std::int32_t pixel0 = m_coverage.FirstPixel();
    const std::int32_t full = m_coverage.FullCount();
    const std::uint8_t* byteOf = m_coverage.ByteOfCount();
    auto edge = [&](const gs::kernels::EdgeCellShares& e, bool ends) {
        EdgeShareBytes(e, ends, full, byteOf, [&](std::int32_t j, std::uint8_t w) {
            const std::int32_t x = pixel0 + e.low + j;
            if (x >= left && x < right)
                row[x] = gs::CopyLerp8(row[x], colour, w);
        });
    };
    for (std::int32_t i = 0; i + 1 < m; i += 2) {
        const gs::kernels::EdgeCellShares& start = shares[i];
        const gs::kernels::EdgeCellShares& end = shares[i + 1];
        edge(start, false);
        const std::int32_t from = std::max(pixel0 + start.high + 1, left);
        const std::int32_t to = std::min(pixel0 + end.low, right);
        if (to > from)
            std::memset(row + from, colour, static_cast<std::size_t>(to - from));
        edge(end, true);
    }
}

void GSAntialiasFillDelegate::Solid(std::int32_t x, std::int32_t count)
{
    if (m_grey.rowAddress) {
        PaintGrey(x, count, nullptr);
        return;
    }
    m_drawing->DoFillCoverageRun(m_conversion, *m_color, {x, m_coverage.Row(), count, 1}, nullptr);
}

void GSAntialiasFillDelegate::Coverage(std::int32_t x, std::int32_t count, const std::uint8_t* bytes)
{
    if (m_grey.rowAddress) {
        PaintGrey(x, count, bytes);
        return;
    }
    GSTRect<std::int32_t> run{x, m_coverage.Row(), count, 1};
    // The route follows the stored answer, but never paints through a mask picture that was not
    // set up for this band.
    if (m_wantsMask && m_maskReady)
        m_drawing->DoFillCoverageRun(m_conversion, *m_color, run, &m_maskPicture);
    else
        m_drawing->DoBlendCoverageRun(m_conversion, *m_color, run, bytes);
}

void GSAntialiasFillDelegate::End()
{
    if (!m_ready || !m_coverage.HasRow())
        return;
    if (m_grey.rowAddress) {
        const std::int32_t y = m_coverage.Row();
        m_greyRow = y >= m_grey.top && y < m_grey.bottom ? GreyRow(y) : nullptr;
    }
    m_coverage.FinishRow(*this);
    // The edges of the next row lie near those of this one: their target bytes are asked of
    // memory now, so that they are in the cache when that row is painted.
    if (m_grey.rowAddress) {
        const std::int32_t next = m_coverage.Row() + 1;
        if (m_prefetchCount > 0 && next < m_grey.bottom) {
            std::uint8_t* row = GreyRow(next);
            for (std::int32_t i = 0; i < m_prefetchCount; ++i) {
                __builtin_prefetch(row + m_prefetch[i].first, 1);
                __builtin_prefetch(row + m_prefetch[i].second - 1, 1);
            }
        }
        m_prefetchCount = 0;
    }
}

// Fill delegates: spans painted at once, or coverage accumulated per pixel row.

#include "drawing/fill/GSFillDelegates.h"

#include "drawing/core/GSCommonDrawing.h"

#include <algorithm>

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
    m_coverage.SetFactors(m_horizontalFactor, m_verticalFactor);
    m_ready = false;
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
    GSStatus status = m_maskPicture.CreateWithBuffer(kPicTypeGrey, {pixels, 1}, pixels, m_coverage.Bytes(), 0);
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

void GSAntialiasFillDelegate::Solid(std::int32_t x, std::int32_t count)
{
    m_drawing->DoFillCoverageRun(m_conversion, *m_color, {x, m_coverage.Row(), count, 1}, nullptr);
}

void GSAntialiasFillDelegate::Coverage(std::int32_t x, std::int32_t count, const std::uint8_t* bytes)
{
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
    m_coverage.FinishRow(*this);
}

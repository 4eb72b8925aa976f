// Fill delegates: spans painted at once, or coverage accumulated per pixel row.

#include "drawing/fill/GSFillDelegates.h"

#include "drawing/core/GSCommonDrawing.h"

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
}

GSStatus GSAntialiasFillDelegate::Begin(const GSTRect<std::int32_t>& rect)
{
    m_ready = 0;
    m_hasRow = false;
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
    }
    m_row.AddRun(x, count);
}

void GSAntialiasFillDelegate::End()
{
    if (!m_hasRow || !m_ready) {
        m_hasRow = false;
        return;
    }
    m_hasRow = false;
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

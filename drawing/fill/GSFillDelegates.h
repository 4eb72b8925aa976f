#pragma once
// The fill delegates of the drawing: one paints each span at once as a one-pixel-high run, one
// accumulates the coverage of an oversampled polygon per pixel row and paints each finished row
// once. Both forward the band questions to the drawing, so that the back end decides how a fill is
// split over threads and gives each band its own delegate.

#include "drawing/fill/GSFillPolygon.h"
#include "drawing/fill/GSPixelRowCoverage.h"
#include "picture/core/PIC.h"

#include <cstdint>

class GSColor;
class GSCommonDrawing;

class GSCommonDrawingFillDelegate : public GSFillPolygonDrawDelegate
{
public:
    // Without arguments for arrays of per-thread delegates that a back end fills in later.
    GSCommonDrawingFillDelegate() = default;
    GSCommonDrawingFillDelegate(GSCommonDrawing* drawing, const GSColor* color)
        : m_color(color), m_drawing(drawing)
    {
    }

    std::int16_t WantsBounds() override { return 1; }
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override;
    std::int32_t GetBandCount(const GSTRect<std::int32_t>& rect, std::int64_t pointCount,
                              GSGenericThreadActionObject** pool) override;
    GSFillPolygonDrawDelegate* CreateWorkerDelegate(std::int32_t index) override;

    void SetDrawing(GSCommonDrawing* drawing) { m_drawing = drawing; }
    void SetColor(const GSColor* color) { m_color = color; }
    const GSColor* GetColor() const { return m_color; }
    void SetConversion(void* conversion) { m_conversion = conversion; }
    void* GetConversion() const { return m_conversion; }

protected:
    const GSColor* m_color = nullptr;
    GSCommonDrawing* m_drawing = nullptr;
    void* m_conversion = nullptr;
};

// Finished coverage rows painted straight into 8-bit grey rows: what a back end's copy blend of
// one plain grey value does, without going through the drawing for every run. rowAddress(owner,
// y) gives the first byte of row y (null: the row is left alone); runs are cut to columns
// [left, right) and rows [top, bottom). Each pixel becomes d + floor((colour - d) w / 255 + 0.49)
// with w its coverage times alpha / 255 (WeighedCopyRow8).
struct GSGreyRowTarget
{
    std::uint8_t* (*rowAddress)(void* owner, std::int32_t y) = nullptr;
    // When set, row y is rows[y] (the same address rowAddress answers).
    std::uint8_t* const* rows = nullptr;
    void* owner = nullptr;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    std::uint8_t colour = 0;
    std::uint8_t alpha = 255;
};

class GSAntialiasFillDelegate : public GSCommonDrawingFillDelegate
{
public:
    GSAntialiasFillDelegate() = default;
    GSAntialiasFillDelegate(GSCommonDrawing* drawing, const GSColor* color, std::int32_t horizontalFactor,
                            std::int32_t verticalFactor);

    // Prepares the delegate for another fill: asks the drawing again, takes the factors and drops
    // any row in progress.
    void Reset(std::int32_t horizontalFactor, std::int32_t verticalFactor);

    [[nodiscard]] GSStatus Begin(const GSTRect<std::int32_t>& rect) override;
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override;
    // Paints the pixel row in progress.
    void End() override;
    std::int32_t GetRowAlignment() override { return m_verticalFactor; }
    // The coverage of the pixel row in progress, while Begin has prepared it.
    GSPixelRowCoverage* GetRowCoverage() override { return m_ready ? &m_coverage : nullptr; }

    // Rows from the edges' packed shares: weighed straight into grey rows of an opaque colour,
    // or handed to the drawing as runs of coverage bytes and solid runs.
    bool PaintsEdgeShares() override { return m_ready && (!m_grey.rowAddress || m_grey.alpha == 255); }
    void PaintEdgeShares(std::int32_t y, const gs::kernels::EdgeCellShares* shares, std::int32_t m) override;

    // Paints runs of a finished row (the coverage's sink).
    void Solid(std::int32_t x, std::int32_t count);
    void Coverage(std::int32_t x, std::int32_t count, const std::uint8_t* bytes);

    // Finished rows go straight into the grey rows of the target (rowAddress set) instead of
    // through the drawing; Reset turns it off.
    void SetGreyRowTarget(const GSGreyRowTarget& target) { m_grey = target; }
    bool HasGreyRowTarget() const { return m_grey.rowAddress != nullptr; }

private:
    void PaintGrey(std::int32_t x, std::int32_t count, const std::uint8_t* bytes);
    void PaintEdgeSharesAsRuns(std::int32_t y, const gs::kernels::EdgeCellShares* shares, std::int32_t m);
    std::uint8_t* GreyRow(std::int32_t y) const
    {
        return m_grey.rows ? m_grey.rows[y] : m_grey.rowAddress(m_grey.owner, y);
    }

    std::int32_t m_verticalFactor = 1;
    std::int32_t m_horizontalFactor = 1;
    std::int16_t m_wantsMask = 1;
    bool m_ready = false;
    bool m_maskReady = false;
    PIC m_maskPicture;
    // Coverage per pixel of the row in progress; the row number is the pixel row.
    GSPixelRowCoverage m_coverage;
    GSGreyRowTarget m_grey;
    // The grey row being painted (null: the row lies outside the target).
    std::uint8_t* m_greyRow = nullptr;
    // Where the row in progress painted partly covered pixels (the first few runs).
    static constexpr std::int32_t kPrefetchRuns = 4;
    std::pair<std::int32_t, std::int32_t> m_prefetch[kPrefetchRuns];
    std::int32_t m_prefetchCount = 0;
};

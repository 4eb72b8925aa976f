#pragma once
// The fill delegates of the drawing: one paints each span at once as a one-pixel-high run, one
// accumulates the coverage of an oversampled polygon per pixel row and paints each finished row
// once. Both forward the band questions to the drawing, so that the back end decides how a fill is
// split over threads and gives each band its own delegate.

#include "drawing/fill/GSCoverageRow.h"
#include "drawing/fill/GSFillPolygon.h"
#include "picture/core/PIC.h"

#include <cstdint>
#include <vector>

class GSColor;
class GSCommonDrawing;

class GSCommonDrawingFillDelegate : public GSFillPolygonDrawDelegate
{
public:
    // Without arguments for arrays of per-thread delegates that a back end fills in later.
    GSCommonDrawingFillDelegate() = default;
    GSCommonDrawingFillDelegate(GSCommonDrawing* drawing, const GSColor* color) : m_color(color), m_drawing(drawing) {}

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

class GSAntialiasFillDelegate : public GSCommonDrawingFillDelegate
{
public:
    GSAntialiasFillDelegate() = default;
    GSAntialiasFillDelegate(GSCommonDrawing* drawing, const GSColor* color, std::int32_t horizontalFactor,
                            std::int32_t verticalFactor);

    // Prepares the delegate for another fill: asks the drawing again, takes the factors and drops
    // any row in progress.
    void Reset(std::int32_t horizontalFactor, std::int32_t verticalFactor);

    GSStatus Begin(const GSTRect<std::int32_t>& rect) override;
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override;
    // Paints the pixel row in progress.
    void End() override;
    std::int32_t GetRowAlignment() override { return m_verticalFactor; }

private:
    // The spans of the pixel row in progress while every sub-row holds only a few: such a row is
    // painted as the pixels every sub-row covers whole (solid runs) and the coverage of the rest.
    struct SubRowSpan
    {
        std::int32_t x = 0;
        std::int32_t end = 0; // exclusive
    };
    static constexpr std::int32_t kMaxRowSpans = 16;
    static constexpr std::int32_t kMaxSpansPerSubRow = 4;
    // Hands the spans kept so far to the coverage row (the row is not simple after all).
    void SpillSpans();
    void EndSimpleRow();
    void PaintEdge(std::int32_t firstPixel, std::int32_t endPixel);

    std::int32_t m_verticalFactor = 1;
    std::int32_t m_horizontalFactor = 1;
    // The first sub-row of the pixel row in progress (valid while m_hasRow is set: any row number,
    // negative ones included, can be in progress).
    std::int32_t m_firstSubRow = 0;
    bool m_hasRow = false;
    std::int16_t m_wantsMask = 1;
    std::int16_t m_ready = 0;
    bool m_maskReady = false;
    PIC m_maskPicture;
    CoverageRow m_row;
    bool m_simple = true;
    std::int32_t m_spanCount = 0;
    std::int32_t m_counts[kMaxRowSpans] = {};
    SubRowSpan m_spans[kMaxRowSpans][kMaxSpansPerSubRow];
    std::vector<std::int32_t> m_covered;
};

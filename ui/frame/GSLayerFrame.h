#pragma once
// The frame of a selected layer, crop rectangle or edited rectangle: a rectangle in the active
// frame colour with square handles at its corners, edge middles and centre, and optional
// composition guides inside it (golden section, grid, thirds, diagonals, golden spiral).

#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawing.h"
#include "drawing/style/GSLineStyle.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <cstdint>

// Guide kinds.
enum : std::int32_t {
    kGuideNone = 0,
    kGuideGoldenSection = 1, // and -3
    kGuideThirds = -2,
    kGuideGoldenSectionPath = -3,
    kGuideDiagonals = -4,
    kGuideSpiral = -5,
    // n > 1: a grid of n x n cells
};

class DrawFrameParameter
{
public:
    DrawFrameParameter();
    virtual ~DrawFrameParameter();

    std::int32_t handleCount = 0; // 0 to 9
    GSLineStyle lineStyle;        // a negative width: no frame and no handles
    std::int32_t handleSize = 0;
    std::int16_t drawMode = 1; // 3: the inverting look (grey, raster operation 29)
    GSColor frameColor;
    GSColor handleColor;
    std::int16_t firstHandleVariant = 0;
    std::int16_t handleMarkerStyle = 3;
    GSDrawingMatrix matrix;
    std::int32_t guideKind = kGuideNone;

    // Guides, then the frame and its handles.
    static void Draw(GSDrawing* drawing, const GSFloatRect& rect, const DrawFrameParameter& parameter);
};

void DrawCompositionGuides(GSDrawing* drawing, const GSFloatRect& rect, const DrawFrameParameter& parameter);
// The handle position of an index 0-8 (corners, edge middles, centre).
GSFloatPoint GetFrameHandlePosition(const GSFloatRect& rect, std::int32_t index);
// The defaults of the layer settings: "HandleSize" (7), "ActiveLayerFrameColor" (RGB 0, 120, 215)
// and "HandleColor" (green); the marker style 3.
std::int32_t GetHandleSize();
GSColor GetActiveLayerFrameColor();
GSColor GetHandleColor(std::int32_t kind);
inline std::int16_t GetHandleMarkerStyle()
{
    return 3;
}

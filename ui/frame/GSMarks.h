#pragma once
// The small marks that cells and controls draw inside their frames: the drop-down chevron of
// pop-up cells with its part rectangle, the disclosure chevron of tree cells, splitter grips,
// etched separators and side lines, grid lines over pictures, a picture centred in a rectangle
// and the shared hue field picture of colour palettes. Sizes follow the interface scale s.

#include "drawing/core/GSDrawing.h"
#include "picture/core/PIC.h"

#include <cstdint>

class GSBaseWindow;

// Options of the pop-up part: bit 1 a narrow part (at most 15 s), bit 2 at the leading edge, bit 8
// no button shape.
GSIntRect ComputePopupArrowRect(const GSIntRect& rect, std::int32_t options);
inline GSIntRect GetPopupArrowRect(const GSIntRect& rect, std::int32_t options)
{
    return ComputePopupArrowRect(rect, options);
}
std::int16_t PopupArrowFits(const GSTSize<std::int32_t>& size, std::int32_t partWidth, std::int16_t allow);
GSIntRect DrawPopupArrowPart(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                             std::int32_t options, std::int32_t state);
// An open V pointing down; size 0 or less: 7 s.
void DrawChevron(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, float size, float xOffset,
                 std::int32_t state);
void DrawChevronInRect(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, std::int32_t state);
// Pointing down when expanded, else turned a quarter turn.
void DrawDisclosureChevron(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                           std::int16_t expanded, std::int32_t state);
void DrawGrip(GSDrawing* drawing, const GSIntRect& rect, std::int16_t vertical);
void DrawEtchedLine(GSDrawing* drawing, const GSIntRect& rect);
inline std::int32_t GetEtchedLineHeight()
{
    return 2;
}
// Side 1 left, 2 right, 4 top, 8 bottom; other values draw nothing.
void DrawSideLine(GSDrawing* drawing, const GSIntRect& rect, std::int32_t side);
// Grid lines every `spacing` pixels (a negative spacing: that many divisions of the size) over
// the rectangle (null: the whole size), in the caller's line colour and style.
void DrawGridLines(GSDrawing* drawing, float spacing, const GSTSize<std::int32_t>& size,
                   const GSIntRect* rect);
std::int32_t GetIconGap(const GSIntRect& rect);
GSIntRect GetLeadingSquare(const GSIntRect& rect);
GSIntRect GetRectAfterLeadingSquare(const GSIntRect& rect);
void DrawPictureCentred(GSDrawing* drawing, const GSIntRect& rect, const PIC& picture);
// The hue field shared by the program: made on the first call (128 x 128 for a zero width);
// later calls answer it whatever the size. Null when it cannot be made.
const PIC* GetHueFieldPicture(const GSTSize<std::int32_t>& size);
// Fills a picture of type RGB with the hue field (rows: hue; columns: black to the full hue to
// white; the last pixel of each row white). Fields one pixel wide or high are well defined.
[[nodiscard]] GSStatus MakeHueField(PIC& picture, const GSTSize<std::int32_t>& size);

#pragma once
// Text in cells: a title with an optional icon placed in a rectangle, aligned, shortened with
// "..." when it does not fit and dimmed when disabled; word wrapping into lines, fitting a string
// to a width, a label shrunk to its width, lines at a fixed step and byte sizes as text.
//
// Text is measured and drawn with a font of the font layer; offsets are byte offsets of the UTF-8
// text and stepping goes by whole characters. A text point is the top-left corner of the text.

#include "drawing/core/GSDrawing.h"
#include "drawing/icons/GSIconRecord.h"
#include "fonts/value/GSFont.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class PIC;

// DrawCellText options.
enum : std::int32_t {
    kCellTextTruncateEnd = 0x01,    // prefix + "..."
    kCellTextTruncateMiddle = 0x02, // prefix + "..." + suffix
    kCellTextFrameIcon = 0x04,
    kCellTextIconAtLeftEdge = 0x08, // with an aligned title: the icon at the left edge, apart
    kCellTextWrap = 0x10,
};
// Alignments.
enum : std::int32_t { kCellTextLeft = 0, kCellTextRight = 1, kCellTextCentre = 2 };

// The end offsets (exclusive) and widths of broken lines.
struct GSTextLines
{
    GSFixArray<std::int64_t, 32> ends;
    GSFixArray<std::int32_t, 32> widths;
    std::int64_t Count() const { return ends.Count(); }
};

// Places the icon (or none) and the title in the rectangle and draws them; answers the rectangle
// the text and icon took. fits (when given) tells whether the title was drawn whole.
GSIntRect DrawCellText(GSDrawing* drawing, const GSIntRect& rect, const GSColor& background,
                       const GSColor& textColor, GSFont& font, std::int32_t alignment, const GSString& title,
                       const PIC* icon, std::int16_t enabled, std::int32_t options, std::int16_t* fits);
// The width of a title in the font, as the font measures it, kept for the next paint (per font
// request and text, a bounded number, forgotten when the installed fonts change); safe to call
// from any thread.
float MeasureCellText(GSFont& font, const GSString& text);
// The longest prefix (direction > 0) or suffix (direction <= 0) whose width does not exceed width.
GSString FitStringToWidth(GSFont& font, const GSString& text, std::int32_t width, std::int32_t direction);
// Breaks one paragraph from start (to the end or a line break) into lines of at most width,
// appending to lines.
void BreakTextLines(std::int32_t width, GSFont& font, const GSString& text, std::int64_t start,
                    GSTextLines& lines);
// Every paragraph broken and drawn by DrawTextLines.
GSIntRect DrawWrappedText(GSDrawing* drawing, const GSIntRect& rect, GSFont& font, const GSString& text,
                          std::int32_t alignment, std::int32_t verticalAlignment, std::int16_t highlight,
                          std::int32_t state, std::int32_t spacing, std::int16_t* fits);
// Draws broken lines from start; vertical alignment 1 bottom, 2 centre, else top.
void DrawTextLines(GSDrawing* drawing, const GSIntRect& rect, GSFont& font, const GSString& text,
                   std::int64_t start, std::int32_t alignment, std::int32_t verticalAlignment,
                   std::int16_t highlight, std::int32_t state, const GSTextLines& lines, std::int32_t spacing,
                   std::int16_t* fits);
// The string in grey at the rectangle's corner, in the interface font shrunk to fit its width.
void DrawLabelShrunkToWidth(GSDrawing* drawing, const GSIntRect& rect, const GSString& text);
// Each line of the text at the point, the point moving down by step after every line.
void DrawTextLinesAtStep(GSDrawing* drawing, GSTPoint<std::int32_t> point, std::int32_t step,
                         const GSColor& color, const GSString& text);
// "999 Byte", "1.50 KB", "150 MB" ...
GSString FormatByteSize(std::int64_t bytes);

#pragma once
// The tab of tab bars and document lists and the group frame of sub-panels, built on the rounded
// path builders, and two small geometry helpers of the same family.

#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawing.h"
#include "foundation/containers/GSRange.h"

#include <cstdint>

// Tab flags.
enum : std::int32_t {
    kTabRounded = 0x01,
    kTabClosed = 0x04,
    kTabNoOverlap = 0x10,
    kTabVertical = 0x20,
    kTabAlternative = 0x40,
    kTabAccent = 0x80,
    kTabOutline = 0x100,
};

// A gap in the top edge of a group frame: {start, length} along x.
struct GSGroupGap
{
    float start = 0.0f;
    float length = 0.0f;
};

// The rounded group frame (radius 4) with the top edge interrupted over the gap (null: none).
[[nodiscard]] GSStatus AppendGroupFramePath(const GSFloatRect& rect, const GSGroupGap* gap,
                                            GSDrawingPath<float>& path);
GSIntRect DrawGroupFrame(GSDrawing* drawing, const GSIntRect& rect, const GSGroupGap* gap, std::int16_t fill);
inline std::int32_t GetGroupFrameInset()
{
    return 4;
}
GSColor GetGroupFrameRingColor(std::int32_t ring);
GSColor GetWindowBackgroundCopy();
void DrawTab(GSDrawing* drawing, const GSIntRect& rect, std::int32_t state, std::int32_t flags);
GSColor GetTabFillColor(std::int32_t state, std::int16_t alternative);
GSColor GetTabLineColor(std::int32_t state, std::int16_t ring);
GSFloatRect RectFromPoints(GSFloatPoint p, GSFloatPoint q);
// dy / dx; +infinity for a vertical direction.
float GetDirectionSlope(GSFloatPoint direction);

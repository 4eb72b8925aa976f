// Tabs and group frames.

#include "ui/frame/GSTabsAndGroups.h"

#include "colour/theme/GSUITheme.h"
#include "fonts/system/GSScreenMetrics.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/frame/GSRoundedPaths.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Draws tabs and group frames as rounded or open paths in colours mixed from the window background
// and text colours. The group frame builds one path per ring and strokes two rings inward, leaving
// the top edge open over an optional gap. A tab picks its fill from the state word, grows its
// rectangle to meet its neighbour or panel, then fills and outlines one shape. The tab code
// borrows the frame's outer ring colour, so both can share a line colour. DrawTab changes quality,
// opacity and clip on the shared drawing and puts them back before it returns.
GSColor GetWindowBackgroundCopy()
{
    return GSColor(GetUIWindowBackgroundColor(nullptr));
}

GSStatus AppendGroupFramePath(const GSFloatRect& rect, const GSGroupGap* gap, GSDrawingPath<float>& path)
{
    // Whatever the path held is dropped, so a caller can reuse one path object for the fill and
    // for each ring.
    path.Clear();
    GSDrawingPath<float> frame;
    if (GSStatus status = AppendRoundedRect(frame, rect, 4.0f, 4.0f, kRoundAll); status != 0)
        return status;
    if (!gap || gap->length == 0.0f)
        return path.AppendPathData(frame);
    float start = gap->start, length = gap->length;
    // The gap is kept off the corner arcs, which take 4 units at each end. With x 0 and width 100,
    // a gap of start 0 and length 30 becomes 4 and 26, and one of start 80 and length 30 is cut to
    // length 16 so that it ends at 96.
    if (start < rect.x + 4.0f) {
        length -= rect.x + 4.0f - start;
        start = rect.x + 4.0f;
    }
    if (start + length > rect.x + rect.width - 4.0f)
        length = rect.x + rect.width - 4.0f - start;
    // The start point, a line to the gap, a new subpath after it, then the rest of the frame.
    GSStatus status = path.MoveTo(frame.PointAt(0));
    if (status == 0)
        status = path.AppendLineTo({start, rect.y});
    if (status == 0)
        status = path.MoveTo({start + length, rect.y});
    for (std::int64_t i = 1; status == 0 && i < frame.Count(); ++i) {
        // A curve takes three points, so the index skips two more here. Everything else is copied
        // as a line, starting with the rest of the top edge after the gap.
        if ((frame.KindAt(i) & 3) == 2) {
            status = path.CurveTo(frame.PointAt(i), frame.PointAt(i + 1), frame.PointAt(i + 2));
            i += 2;
        } else {
            status = path.AppendLineTo(frame.PointAt(i));
        }
    }
    return status;
}

namespace {

// The share of text colour in a ring, falling as x goes from 0 to 1: ring 0 gives x 0 and level
// 0.2, ring 1 gives x 0.5 and level 0.07, ring 2 would reach 0.
float RingLevel(float x)
{
    return 0.2f - x / (1.0f - (1.0f - x) * 0.46153843f) * 0.2f;
}

} // namespace

GSColor GetGroupFrameRingColor(std::int32_t ring)
{
    return GetWindowBackgroundCopy().MixedCopy(GSColor(GetUITextColor(nullptr)),
                                               RingLevel(0.5f * float(ring)));
}

GSIntRect DrawGroupFrame(GSDrawing* drawing, const GSIntRect& rect, const GSGroupGap* gap, std::int16_t fill)
{
    const bool empty = rect.width == 0 && rect.height == 0;
    if (drawing) {
        GSFloatRect r{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
        // Moves the frame to pixel centres so that a line of width 1 covers whole pixels: 0 to 10
        // becomes 0.5 to 9.5. An empty rectangle is left alone, as it would get a negative size.
        if (!empty)
            r = GSFloatRect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f};
        GSDrawingPath<float> path;
        // The fill takes the frame without the gap, because its area must be closed even where the
        // outline is interrupted.
        if (fill && AppendGroupFramePath(r, nullptr, path) == 0) {
            drawing->SetPath(path);
            drawing->SetFillColor(GetWindowBackgroundCopy());
            drawing->FillPath(1);
        }
        drawing->SetSolidLineWidth(1.0f);
        for (std::int32_t i = 0; i < 2; ++i) {
            drawing->SetLineColor(GetGroupFrameRingColor(i));
            if (AppendGroupFramePath(r, gap, path) == 0) {
                drawing->SetPath(path);
                drawing->StrokePath(1);
            }
            // The second ring lies one pixel inside the first on each side.
            r = GSFloatRect{r.x + 1.0f, r.y + 1.0f, r.width - 2.0f, r.height - 2.0f};
        }
    }
    // The content rectangle is returned even without a drawing, so a caller can use this for
    // layout alone.
    return InsetIntRectBy(rect, GetGroupFrameInset());
}

GSColor GetTabFillColor(std::int32_t state, std::int16_t alternative)
{
    GSColor base = GetWindowBackgroundCopy();
    if (alternative)
        base = base.MixedCopy(GSColor(GetUITextColor(nullptr)), 0.0);
    // A system colour has to be resolved before its components are read below.
    if (base.GetMode() == GSColor::kSystemColor)
        base.ResolveSystemColor();
    if ((state & 0x08) && (state & 0x01))
        return base;
    // Only the first component is read and the result is a grey. 0.94 drops to 0.815, which is
    // level 208; 0.1 would fall below zero, so it rises to 0.225, level 57.
    float g = base.GetComponent(0) - 0.125f;
    if (g < 0.0f)
        g = base.GetComponent(0) + 0.125f;
    const std::uint8_t level = std::uint8_t(std::clamp(g, 0.0f, 1.0f) * 255.0f + 0.5f);
    return GSColor(GSColor::kRGB, level, level, level, 255, 0); // alpha follows the three channels
}

GSColor GetTabLineColor(std::int32_t state, std::int16_t ring)
{
    return ring ? GetGroupFrameRingColor(0) : GetUIFrameColor(state);
}

void DrawTab(GSDrawing* drawing, const GSIntRect& rect, std::int32_t state, std::int32_t flags)
{
    if (!drawing)
        return;
    const GSColor fill = GetTabFillColor(state, (flags & kTabAlternative) ? 1 : 0);
    const std::int32_t quality = drawing->GetQuality();
    const float opacity = drawing->GetOpacity();
    drawing->SetQuality(1);
    const bool vertical = flags & kTabVertical;
    GSFloatRect r{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
    if (!(rect.width == 0 && rect.height == 0))
        r = GSFloatRect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f};
    // One unit more along the row, or down the column, lays this tab's far edge on the near edge
    // of the next, so two tabs share one line.
    if (!(flags & kTabNoOverlap)) {
        if (vertical)
            r.height += 1.0f;
        else
            r.width += 1.0f;
    }
    // On the open side the half pixel lost to centring is given back, so the fill reaches the
    // rectangle's edge: a height of 20 runs from 0.5 to 20.
    if (!(flags & kTabClosed)) {
        if (vertical)
            r.width += 0.5f;
        else
            r.height += 0.5f;
    }
    GSDrawingPath<float> shape;
    GSStatus status;
    bool clipped = false;
    GSIntRect savedClip{};
    if (flags & kTabRounded) {
        status = vertical ? AppendLeftRoundedRect(shape, r, 2.5f, flags & kTabClosed)
                          : AppendTopRoundedRect(shape, r, 2.5f, flags & kTabClosed);
    } else {
        if (!(flags & kTabNoOverlap)) {
            (void)drawing->SetClipIntRect(&savedClip, &rect); // the device clip before it lands in savedClip
            clipped = true;
        }
        status = (flags & kTabClosed) ? AppendRoundedRect(shape, r, 0.0f, 0.0f, 0)
                                      : AppendOpenRect(shape, vertical ? 2 : 3, r);
    }
    // Without state bit 0x08 the tab is drawn at half the caller's opacity, the accent line
    // included.
    if (!(state & 0x08))
        drawing->SetOpacity(opacity * 0.5f);
    if (status == 0) {
        drawing->SetFillReferenceRect(
            GSFloatRect{float(rect.x), float(rect.y), float(rect.width), float(rect.height)});
        drawing->SetFillColor(fill);
        drawing->SetPath(shape);
        drawing->FillPath(0);
        if (flags & kTabOutline) {
            drawing->SetSolidLineWidth(1.0f);
            drawing->SetLineColor(GetTabLineColor(state, (flags & kTabAlternative) ? 1 : 0));
            drawing->StrokePath(0);
        }
        drawing->ClearPath();
    }
    // The accent runs along the top edge for vertical tabs too, and is drawn before the clip and
    // opacity are restored.
    if ((flags & kTabAccent) && (state & 0x03)) {
        drawing->SetSolidLineWidth(3.0f * GetUIScaleFactor());
        drawing->SetLineColor((state & 0x01) ? GSColor(GetUIColor(state | 4, nullptr)) : GetUIMixColor(0.5f));
        drawing->MoveToPixel({rect.x, rect.y});
        (void)drawing->LineToPixel(
            {rect.x + rect.width - 1, rect.y}); // a path that cannot grow draws nothing
        drawing->StrokePath(1);
    }
    if (clipped)
        drawing->SetDeviceClipRect(GSFloatRect{float(savedClip.x), float(savedClip.y), float(savedClip.width),
                                               float(savedClip.height)});
    drawing->SetOpacity(opacity);
    drawing->SetQuality(quality);
}

GSFloatRect RectFromPoints(GSFloatPoint p, GSFloatPoint q)
{
    // The points may be any two opposite corners: (5, 2) and (1, 8) give x 1, y 2, width 4, height
    // 6.
    return GSFloatRect{std::min(p.x, q.x), std::min(p.y, q.y), std::fabs(q.x - p.x), std::fabs(q.y - p.y)};
}

float GetDirectionSlope(GSFloatPoint direction)
{
    // Tested first so that 0 / 0 does not give NaN. The sign of y is not looked at, so straight up
    // and straight down both give +infinity.
    if (direction.x == 0.0f)
        return std::numeric_limits<float>::infinity();
    return direction.y / direction.x;
}

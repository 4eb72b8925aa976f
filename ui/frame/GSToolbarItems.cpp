// Tool-bar items, caption buttons, background cells, hover tints and check boxes.

#include "ui/frame/GSToolbarItems.h"

#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "fonts/system/GSScreenMetrics.h"
#include "ui/frame/GSRoundedPaths.h"

#include <algorithm>
#include <cmath>

namespace {

// Draws the small parts of the interface: tool-bar and cell buttons, caption signs, panel cells,
// hover tints and check boxes. Buttons choose between a flat or rounded look, used without a
// window or in the dark interface, and the control frames, and return the rectangle left for their
// content. Caption buttons map a type and a state word to a theme part and state, but the theme
// call reports that nothing was drawn, so callers fall back on their own drawing. Most drawings
// work through the opacity, colour and line settings of the shared drawing, and those that change
// the opacity restore it at the end.
float HighlightOpacity(std::int32_t state)
{
    // The two low bits of the state choose the entry. With both set, 0.375 is the sum of the
    // single values 0.25 and 0.125.
    const float opacities[4] = {0.0f, 0.25f, 0.125f, 0.375f};
    return opacities[state & 3];
}

void Segment(GSDrawing& drawing, GSTPoint<std::int32_t> from, GSTPoint<std::int32_t> to)
{
    drawing.MoveToPixel(from);
    (void)drawing.LineToPixel(to); // a path that cannot grow draws nothing
    drawing.StrokePath(1);
}

// Strokes one separate segment with the line colour and width already set. A refused segment is
// cleared away so that it cannot become part of the next one.
void Line(GSDrawing* drawing, float x0, float y0, float x1, float y1)
{
    drawing->MoveTo(GSFloatPoint{x0, y0});
    if (drawing->LineTo(GSFloatPoint{x1, y1}) != 0) {
        drawing->ClearPath(); // nothing drawn of a path the drawing refused
        return;
    }
    drawing->StrokePath(1);
}

} // namespace

void DrawCaptionSign(GSDrawing* drawing, const GSIntRect& rect, std::int32_t sign, bool alternate,
                     const GSColor& colour)
{
    if (!drawing)
        return;
    // The sign takes two fifths of the shorter side, at least 3: a rectangle of 30 by 20 gives 8.
    const float side = float(std::max(3, std::min(rect.width, rect.height) * 2 / 5));
    const float cx = float(rect.x) + float(rect.width) / 2.0f;
    const float cy = float(rect.y) + float(rect.height) / 2.0f;
    const float h = std::floor(side / 2.0f) + 0.5f;
    drawing->SetLineColor(colour);
    drawing->SetSolidLineWidth(float(std::max(1, ScaleForUI(1))));
    // Both corners land on pixel centres for crisp lines. For a 30 by 20 rectangle at the origin h
    // is 4.5, so the sign runs from (10.5, 5.5) to (18.5, 13.5).
    const float x0 = std::floor(cx - h) + 0.5f, y0 = std::floor(cy - h) + 0.5f;
    const float x1 = x0 + 2 * h - 1, y1 = y0 + 2 * h - 1;
    switch (sign) {
    case kCaptionSignClose:
        Line(drawing, x0, y0, x1, y1);
        Line(drawing, x0, y1, x1, y0);
        break;
    case kCaptionSignMaximize:
        if (alternate) {
            // The offset between the two squares. With side 8 it is 2: the front square is 6 by 6
            // at the lower left, and the four lines trace only the part of the back square that
            // shows above and to the right of it.
            const float d = std::max(2.0f, std::floor(side / 4.0f));
            drawing->FrameRect(GSFloatRect{x0, y0 + d, x1 - x0 - d, y1 - y0 - d});
            Line(drawing, x0 + d, y0 + d, x0 + d, y0);
            Line(drawing, x0 + d, y0, x1, y0);
            Line(drawing, x1, y0, x1, y1 - d);
            Line(drawing, x1, y1 - d, x1 - d, y1 - d);
        } else {
            drawing->FrameRect(GSFloatRect{x0, y0, x1 - x0, y1 - y0});
        }
        break;
    // Any sign other than close and maximize ends here as a bar.
    default: {
        const float my = std::floor(cy) + 0.5f;
        Line(drawing, x0, my, x1, my);
        if (alternate) {
            const float mx = std::floor(cx) + 0.5f;
            Line(drawing, mx, y0, mx, y1);
        }
        break;
    }
    }
}

GSIntRect DrawToolbarButtonFlat(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                                std::int32_t state)
{
    (void)window;
    // With neither pressed nor hover set nothing is painted, and the content inset is still
    // returned.
    if (drawing && (state & (kFrameStatePressed | kFrameStateHover))) {
        const std::int32_t quality = drawing->GetQuality();
        const float opacity = drawing->GetOpacity();
        drawing->SetQuality(1);
        GSFloatRect r{float(rect.x), float(rect.y), float(rect.width), float(rect.height)};
        const GSColor text(GetUITextColor(nullptr));
        GSDrawingPath<float> path;
        // The corner radius is 15 percent of the shorter side, so a 20 by 20 button gets radius 3.
        if (AppendRoundedRect(path, r, 0.15f * std::min(r.width, r.height),
                              0.15f * std::min(r.width, r.height), kRoundAll) == 0) {
            // This replaces the caller's opacity instead of scaling it. Fill and outline share the
            // text colour, and where they overlap the edge comes out stronger than the middle.
            drawing->SetOpacity(HighlightOpacity(state));
            drawing->SetSolidLineWidth(1.0f);
            drawing->SetLineColor(text);
            drawing->SetFillColor(text);
            drawing->SetPath(path);
            drawing->FillPath(1);
            if (!(rect.width == 0 && rect.height == 0)) {
                // The outline needs its own path, half a pixel inside the filled one, so that its
                // line stays within the rectangle.
                r = GSFloatRect{r.x + 0.5f, r.y + 0.5f, r.width - 1.0f, r.height - 1.0f};
                GSDrawingPath<float> outline;
                const float radius = 0.15f * std::min(r.width, r.height);
                if (AppendRoundedRect(outline, r, radius, radius, kRoundAll) == 0) {
                    drawing->SetPath(outline);
                    drawing->StrokePath(1);
                }
            }
        }
        drawing->SetOpacity(opacity);
        drawing->SetQuality(quality);
    }
    // The inset depends on size alone: 24 by 24 leaves 18 by 18, while 11 by 11 takes the smaller
    // inset and leaves 7 by 7.
    return InsetIntRectBy(rect, std::min(rect.width, rect.height) > 11 ? 3 : 2);
}

GSIntRect DrawToolbarButton(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                            std::int32_t state, std::int16_t forcePressed, std::int16_t enabled)
{
    // A missing window counts as the flat look, so the frame call below gets a real window. The
    // flat look ignores the enabled argument.
    if (!window || DarkInterfaceAppliesTo(window))
        return DrawToolbarButtonFlat(drawing, window, rect, state);
    (void)forcePressed; // a theme state only: the program's own button shows the state word
    GSIntRect content = DrawControlFrame(drawing, window, 38, rect, 1, state, enabled);
    // The content moves one pixel right and down so that an icon drawn in it follows the press;
    // state bit 0x80 holds it still.
    if ((state & kFrameStatePressed) && !(state & 0x80)) {
        content.x += 1;
        content.y += 1;
    }
    return content;
}

GSIntRect DrawCellButton(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, std::int16_t plain,
                         std::int32_t state)
{
    // The plain argument chooses the rounded frame's kind here and has no effect on the themed
    // push button below.
    if (!window || DarkInterfaceAppliesTo(window)) {
        DrawRoundedButtonFrame(drawing, rect, plain ? 6 : 2, state);
        return InsetIntRectBy(rect, 3);
    }
    return DrawThemedPushButton(drawing, window, rect, state);
}

// A pressed type 1 button gives the same part as type 2. Part 0 marks an unknown type, and
// DrawCaptionButton stops on it.
std::int32_t GetCaptionButtonPart(std::int32_t type, std::int32_t state)
{
    switch (type) {
    case 0:
        return 18;
    case 1:
        return (state & kFrameStatePressed) ? 17 : 15;
    case 2:
        return 17;
    default:
        return 0;
    }
}

std::int32_t GetCaptionButtonState(std::int32_t state)
{
    // The order of the tests sets the priority: without the enabled bit nothing else counts, and
    // mouse down beats hover, which beats active. Enabled, hover and active together give 2.
    if (!(state & kFrameStateEnabled))
        return 4;
    if (state & kFrameStateMouseDown)
        return 3;
    if (state & kFrameStateHover)
        return 2;
    if (state & kFrameStateActive)
        return 1;
    return 5;
}

std::int16_t DrawWindowThemePart(GSDrawing* drawing, GSBaseWindow*, const GSIntRect&, std::int32_t,
                                 std::int32_t)
{
    // The window theme needs a native device context, which drawings here never have: nothing
    // was drawn, and the caller draws its own part.
    (void)drawing;
    return 0;
}

std::int16_t DrawCaptionButton(GSDrawing* drawing, GSBaseWindow* window, const GSFloatRect& rect,
                               std::int32_t type, std::int32_t state)
{
    const std::int32_t part = GetCaptionButtonPart(type, state);
    if (part == 0)
        return 0;
    // Floor rounds towards minus infinity where a plain cast would round towards zero: an x of
    // -0.5 becomes -1, not 0. Position and size are rounded separately.
    const GSIntRect r{std::int32_t(std::floor(rect.x)), std::int32_t(std::floor(rect.y)),
                      std::int32_t(std::floor(rect.width)), std::int32_t(std::floor(rect.height))};
    return DrawWindowThemePart(drawing, window, r, part, GetCaptionButtonState(state));
}

std::int16_t DrawThemedParentBackground(GSDrawing*, void*, GSBaseWindow*, const GSIntRect&)
{
    // The result has the opposite sense to DrawWindowThemePart: 1 means that the background was
    // not drawn and is left to the caller.
    return 1; // no window theme to draw the parent with
}

GSFrameInsets GetCaptionFrameInsets(std::int16_t wide)
{
    return wide ? GSFrameInsets{1, 1, 2, 2} : GSFrameInsets{1, 1, 1, 1};
}

GSFrameInsets GetUniformFrameInsets(std::int16_t wide)
{
    const std::int32_t n = wide ? 2 : 1;
    return GSFrameInsets{n, n, n, n};
}

GSIntRect DrawBackgroundCell(GSDrawing* drawing, GSBaseWindow*, const GSIntRect& rect, std::int32_t options)
{
    if (!drawing)
        return rect;
    // The window colour is brought to RGB first so that both sides of the mix below are in the
    // same mode.
    const GSColor window = GSColor(GetUIWindowBackgroundColor(nullptr)).ConvertedCopy(GSColor::kRGB, false);
    const GSColor base = GSColor(GSColor::kRGB, 0, 7, 153, 255, 0).MixedCopy(window, 0.95);
    const float opacity = drawing->GetOpacity();
    // Option 0x04 keeps the caller's opacity for this first fill only; the darkening and the edge
    // lines set their own.
    if (!(options & 0x04))
        drawing->SetOpacity(0.75f);
    drawing->SetFillColor(base);
    drawing->FillIntRect(rect);
    if (options & 0x03) {
        drawing->SetOpacity(0.125f);
        drawing->SetFillColor(GSColor::Black);
        drawing->FillIntRect(rect);
    }
    drawing->SetOpacity(0.5f);
    drawing->SetLineStyle(GSLineStyle::HairlineStyle());
    // The last column and row inside the rectangle: x 10 with width 5 gives 14.
    const std::int32_t right = rect.x + rect.width - 1, bottom = rect.y + rect.height - 1;
    // Light and dark lines go on the long edges: top and bottom for wide and square cells, left
    // and right for tall ones.
    if (rect.width >= rect.height) {
        drawing->SetLineColor(GSColor::White);
        Segment(*drawing, {rect.x, rect.y}, {right, rect.y});
        drawing->SetLineColor(GSColor::Black);
        Segment(*drawing, {rect.x, bottom}, {right, bottom});
    } else {
        drawing->SetLineColor(GSColor::White);
        Segment(*drawing, {rect.x, rect.y}, {rect.x, bottom});
        drawing->SetLineColor(GSColor::Black);
        Segment(*drawing, {right, rect.y}, {right, bottom});
    }
    drawing->SetOpacity(opacity);
    return rect;
}

void FillHoverHighlight(GSDrawing* drawing, GSBaseWindow*, const GSIntRect& rect, std::int32_t options)
{
    if (!drawing)
        return;
    const bool strong = options & 0x01;
    const GSColor target =
        (options & 0x02) ? GSColor(GetUIBackgroundColor(nullptr)) : GSColor(GetUITextColor(nullptr));
    // The two targets need different strengths: the text colour is only hinted at, with 0.0375 or
    // 0.075, while the background colour is mixed in by half or fully.
    const double level = (options & 0x02) ? (strong ? 1.0 : 0.5) : (strong ? 0.075 : 0.0375);
    const float opacity = drawing->GetOpacity();
    drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)).MixedCopy(target, level));
    drawing->FillIntRect(rect);
    drawing->SetOpacity(opacity);
}

void DrawCheckBox(GSDrawing* drawing, GSBaseWindow* window, std::int32_t frameKind, const GSIntRect& rect,
                  std::int16_t checkState, std::int32_t state)
{
    // The frame is drawn with a fixed state and as enabled, so the state word affects only the
    // colour of the mark. An unchecked box is finished after this.
    const GSIntRect content = DrawControlFrame(drawing, window, frameKind, rect, 0, 0, 1);
    if (!drawing || checkState == 0 || content.width <= 0 || content.height <= 0)
        return;
    const std::int32_t quality = drawing->GetQuality();
    const float opacity = drawing->GetOpacity();
    drawing->SetQuality(1);
    // Scaled from the caller's opacity, so a mixed mark in a faded drawing fades further.
    if (checkState == 2)
        drawing->SetOpacity(opacity * 0.5f);
    // The check mark, tinted in the state's foreground colour.
    const float x = float(content.x), y = float(content.y), w = float(content.width),
                h = float(content.height);
    drawing->SetLineColor(GSColor(GetUITextColorFor(state, nullptr)));
    // The line grows with the box: 14 units of content give a width of 2, and anything up to 7
    // gives 1.
    drawing->SetSolidLineWidth(std::max(1.0f, std::min(w, h) / 7.0f));
    // Drops any path left on the drawing, which would otherwise be stroked along with the mark. In
    // a 20 by 20 content at the origin the mark goes from (4, 10.4) through (8.4, 15) to (16, 5).
    drawing->ClearPath();
    drawing->MoveTo({x + 0.2f * w, y + 0.52f * h});
    (void)drawing->LineTo({x + 0.42f * w, y + 0.75f * h}); // a path that cannot grow draws nothing
    (void)drawing->LineTo({x + 0.8f * w, y + 0.25f * h});
    drawing->StrokePath(1);
    drawing->SetOpacity(opacity);
    drawing->SetQuality(quality);
}

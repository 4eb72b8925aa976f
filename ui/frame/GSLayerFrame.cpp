// Layer frames with handles and composition guides.

#include "ui/frame/GSLayerFrame.h"

#include "foundation/settings/GSSettingsStore.h"

#include <cmath>
#include <limits>

namespace {

// Draws the frame around a selected rectangle in a fixed order: composition guides first, then the
// outline, then up to nine handle markers. A DrawFrameParameter takes its colours and handle size
// from the settings when it is constructed, so a later change of the settings does not reach an
// existing object. State is shared through the GSDrawing: the raster operation, matrix and quality
// are put back after use, while line style, line colour and the current path stay as the last step
// left them.
constexpr float kGolden = 0.38197097f;

// Position codes: 1 x, 2 x + w, 0x10 x + w/2; 4 y, 8 y + h, 0x20 y + h/2.
constexpr std::int32_t kHandleCodes[9] = {5, 6, 10, 9, 0x14, 0x22, 0x18, 0x21, 0x30};

// The stored integer holds red in the low byte, then green, then blue: 14120960 gives 0, 120, 215.
// A negative value, including the -1 asked for as default, keeps the colour passed in, and bits
// above the low 24 are ignored.
GSColor ColorFromSetting(const char* key, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const std::int32_t stored = GetSettingInt(GSString("Settings"), GSString(key), -1);
    if (stored >= 0) {
        r = std::uint8_t(stored & 0xFF);
        g = std::uint8_t((stored >> 8) & 0xFF);
        b = std::uint8_t((stored >> 16) & 0xFF);
    }
    return GSColor(GSColor::kRGB, r, g, b, 255, 0); // alpha follows the three channels
}

void Line(GSDrawing& drawing, GSFloatPoint from, GSFloatPoint to)
{
    drawing.ClearPath();
    drawing.MoveTo(from);
    (void)drawing.LineTo(to); // a path that cannot grow draws nothing
    drawing.StrokePath(1);
}

// Unlike Line, this neither clears nor strokes, so the caller must call ClearPath before the first
// segment and StrokePath after the last.
void AddLine(GSDrawing& drawing, GSFloatPoint from, GSFloatPoint to)
{
    drawing.MoveTo(from);
    (void)drawing.LineTo(to); // a path that cannot grow draws nothing
}

} // namespace

std::int32_t GetHandleSize()
{
    return GetSettingInt(GSString("Settings"), GSString("HandleSize"), 7);
}

GSColor GetActiveLayerFrameColor()
{
    return ColorFromSetting("ActiveLayerFrameColor", 0, 120, 215);
}

GSColor GetHandleColor(std::int32_t)
{
    return ColorFromSetting("HandleColor", 0, 255, 0);
}

DrawFrameParameter::DrawFrameParameter()
    : lineStyle(GSLineStyle::HairlineStyle()), handleSize(GetHandleSize()),
      frameColor(GetActiveLayerFrameColor()), handleColor(GetHandleColor(12)),
      handleMarkerStyle(GetHandleMarkerStyle())
{
}

DrawFrameParameter::~DrawFrameParameter() = default;

GSFloatPoint GetFrameHandlePosition(const GSFloatRect& r, std::int32_t index)
{
    // An index out of range is clamped, so -1 gives the top-left corner and 20 the centre.
    const std::int32_t code = kHandleCodes[std::clamp(index, 0, 8)];
    // The middle codes 0x10 and 0x20 are never tested; they are what remains when neither edge bit
    // is set. Index 5 has code 0x22: bit 2 puts x on the right edge, and with neither 4 nor 8 set,
    // y falls to half the height.
    const float x = (code & 1) ? r.x : (code & 2) ? r.x + r.width : r.x + r.width / 2.0f;
    const float y = (code & 4) ? r.y : (code & 8) ? r.y + r.height : r.y + r.height / 2.0f;
    return {x, y};
}

void DrawCompositionGuides(GSDrawing* drawing, const GSFloatRect& r, const DrawFrameParameter& p)
{
    if (!drawing)
        return;
    const std::int32_t kind = p.guideKind;
    if (kind == 0 || kind == -1 || kind < -5)
        return;
    drawing->SetLineStyle(GSLineStyle::HairlineStyle());
    drawing->SetLineColor(p.frameColor);
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    if (kind == 1) {
        const float k = kGolden;
        Line(*drawing, {x + k * w, y}, {x + k * w, y + h});
        Line(*drawing, {x + w - k * w, y}, {x + w - k * w, y + h});
        Line(*drawing, {x, y + k * h}, {x + w, y + k * h});
        Line(*drawing, {x, y + h - k * h}, {x + w, y + h - k * h});
    } else if (kind > 1) {
        // Counting down to 0 gives kind + 1 lines, both outer edges included: kind 3 on a width of
        // 300 draws at 300, 200, 100 and 0.
        for (std::int32_t j = kind; j >= 0; --j)
            Line(*drawing, {x + (w / float(kind)) * float(j), y}, {x + (w / float(kind)) * float(j), y + h});
        for (std::int32_t j = kind; j >= 0; --j)
            Line(*drawing, {x, y + (h / float(kind)) * float(j)}, {x + w, y + (h / float(kind)) * float(j)});
    } else if (kind == -2 || kind == -3) {
        // Both kinds share one layout, a line at k and its mirror image at 1 - k in each
        // direction; they are collected into one path and stroked once.
        const float k = kind == -2 ? 1.0f / 3.0f : kGolden;
        drawing->ClearPath();
        AddLine(*drawing, {x + k * w, y}, {x + k * w, y + h});
        AddLine(*drawing, {x + w - k * w, y}, {x + w - k * w, y + h});
        AddLine(*drawing, {x, y + k * h}, {x + w, y + k * h});
        AddLine(*drawing, {x, y + h - k * h}, {x + w, y + h - k * h});
        drawing->StrokePath(1);
    } else if (kind == -4) {
        // The rays below can end outside the rectangle, so the clip holds them in. It must be
        // restored after the stroke, or later drawing would stay clipped.
        GSIntRect saved{};
        (void)drawing->SetClipRect(&saved, &r); // the device clip before lands in saved
        // q makes a ray from a corner meet the diagonal at a right angle: (q, -h) and (w, h) have
        // the product q * w - h * h = 0. For 300 x 200, q is 133.3; for 200 x 300 it is 450,
        // beyond the right edge. A zero width gives infinity, and then the four rays are left out.
        const float q = w == 0.0f ? std::numeric_limits<float>::infinity() : h * h / w;
        drawing->ClearPath();
        AddLine(*drawing, {x, y}, {x + w, y + h});
        AddLine(*drawing, {x + w, y}, {x, y + h});
        if (std::isfinite(q)) {
            AddLine(*drawing, {x + q, y}, {x, y + h});
            AddLine(*drawing, {x + q, y + h}, {x, y});
            AddLine(*drawing, {x + w - q, y + h}, {x + w, y});
            AddLine(*drawing, {x + w - q, y}, {x + w, y + h});
        }
        drawing->StrokePath(1);
        drawing->SetDeviceClipRect(
            GSFloatRect{float(saved.x), float(saved.y), float(saved.width), float(saved.height)});
    } else if (kind == -5) {
        double f, e;
        // Fits the largest golden rectangle f x e at the top-left corner. For 200 x 100 the height
        // limits it, giving 161.8 x 100; for 100 x 100 the width does, giving 100 x 61.8.
        if (double(h) * 1.618033987 <= double(w)) {
            f = double(h) * 1.618033987;
            e = double(h);
        } else {
            f = double(w);
            e = double(w) * 0.6180339894182952;
        }
        // The rectangle still to be cut, and the side of the next square; the squares go round
        // clockwise: cut from the left, the top, the right and the bottom in turn.
        double left = x, top = y, right = x + f, bottom = y + e;
        // Each new side is the difference of the two before it: from 100 and 61.8 follow 38.2,
        // 23.6 and so on, without another division.
        double side = e, next = f - e;
        drawing->ClearPath();
        GSTPoint<double> at{x, y + e};
        drawing->MoveTo({float(at.x), float(at.y)});
        // Ten arcs at most; an empty rectangle has side 0 and adds no curve. Each case must move
        // the edge it cut from, because the next square is placed against the edges that remain.
        for (int i = 0; i < 10 && side > 0.0; ++i) {
            GSTPoint<double> end, corner;
            switch (i % 4) {
            case 0: // square at the left: from its bottom-left to its top-right
                corner = {left, top};
                end = {left + side, top};
                left += side;
                break;
            case 1: // at the top: from its top-left to its bottom-right
                corner = {right, top};
                end = {right, top + side};
                top += side;
                break;
            case 2: // at the right: from its top-right to its bottom-left
                corner = {right, bottom};
                end = {right - side, bottom};
                right -= side;
                break;
            default: // at the bottom: from its bottom-right to its top-left
                corner = {left, bottom};
                end = {left, bottom - side};
                bottom -= side;
                break;
            }
            // The control points lie halfway from each end of the arc to the square's corner,
            // slightly flatter than a true quarter circle.
            const GSFloatPoint c1{float(at.x + (corner.x - at.x) * 0.5),
                                  float(at.y + (corner.y - at.y) * 0.5)};
            const GSFloatPoint c2{float(end.x + (corner.x - end.x) * 0.5),
                                  float(end.y + (corner.y - end.y) * 0.5)};
            const GSFloatPoint points[3] = {c1, c2, {float(end.x), float(end.y)}};
            drawing->CurveTo(points);
            at = end;
            const double following = side - next;
            side = next;
            next = following;
        }
        drawing->StrokePath(1);
    }
}

void DrawFrameParameter::Draw(GSDrawing* drawing, const GSFloatRect& rect, const DrawFrameParameter& p)
{
    if (!drawing)
        return;
    DrawCompositionGuides(drawing, rect, p);
    // Tested after the guides, so a negative width still shows them but drops the frame and the
    // handles.
    if (p.lineStyle.GetWidth() < 0.0f)
        return;
    drawing->SetLineStyle(p.lineStyle);
    drawing->SetLineColor(p.frameColor);
    const std::int32_t rop = drawing->GetROPMode();
    const GSColor grey(GSColor::kGrey, 128, 255, 0, 0, 0); // alpha follows the one channel
    if (p.drawMode == 3) {
        drawing->SetROPMode(29);
        drawing->SetLineColor(grey);
    }
    drawing->ClearPath();
    drawing->AppendRectPath(rect, false);
    const GSDrawingMatrix user = drawing->GetMatrix();
    // Only the stroke runs under the parameter's matrix; the caller's matrix is back before the
    // handles are placed.
    drawing->SetMatrix(p.matrix * user);
    drawing->StrokePath(1);
    drawing->SetMatrix(user);
    if (p.handleCount > 0) {
        const std::int32_t quality = drawing->GetQuality();
        const GSColor second = p.handleColor.MixedCopy(GSColor::Black, 0.5);
        // Quality 1 is kept as it is; another value gives way to -1 while the markers are drawn
        // and comes back at the end.
        if (quality != 1)
            drawing->SetQuality(-1);
        drawing->SetMarkerSize(p.handleSize);
        const std::int32_t style = p.handleMarkerStyle | 0x80;
        if (p.drawMode == 3) {
            drawing->SetMarkerColor(grey);
            drawing->SetMarkerStyle(style);
        } else {
            drawing->SetMarkerColor(p.handleColor);
            drawing->SetMarkerContrastColor(second);
            // Flipping bit 0x20 sets the first handle apart: style 3 becomes 0x83 with the bit
            // above and 0xA3 here. The plain style is set again before the other handles.
            drawing->SetMarkerStyle(p.firstHandleVariant ? (style ^ 0x20) : style);
        }
        // The path's points are the marker positions. The first handle gets its own path and
        // DrawMarkers call because its style may differ.
        drawing->ClearPath();
        drawing->MoveTo(GetFrameHandlePosition(rect, 0));
        drawing->DrawMarkers(1);
        drawing->SetMarkerStyle(style);
        drawing->ClearPath();
        // Index 0 is already drawn, so the loop stops at 1. A handleCount of 20 is cut to 9 and
        // runs from 8 down; a count of 1 leaves the path empty and the call below is skipped.
        for (std::int32_t i = std::min(p.handleCount, 9) - 1; i >= 1; --i)
            drawing->MoveTo(GetFrameHandlePosition(rect, i));
        if (p.handleCount > 1)
            drawing->DrawMarkers(1);
        drawing->SetMarkerContrastColor(GSColor::Clear);
        drawing->SetQuality(quality);
    }
    drawing->SetROPMode(rop);
}

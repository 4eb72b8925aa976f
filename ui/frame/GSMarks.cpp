// Marks, grips, separator lines, grid lines and the hue field.

#include "ui/frame/GSMarks.h"

#include "colour/models/GSHSVConversion.h"
#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "ui/frame/GSControlFrames.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// Computes the rectangles of small interface marks and draws them through a GSDrawing, with
// chevron, grip and gap sizes multiplied by the interface scale. A pop-up part is computed first,
// framed unless told otherwise, and its rectangle handed to DrawChevron, which the disclosure mark
// also uses under a turned matrix. Grips, separators and grid lines go through Segment, which
// replaces the drawing's current path and strokes in the line colour and style set before it. The
// hue field is apart from these: it is computed pixel by pixel into a picture, and one shared copy
// is kept.
float Scale()
{
    return GetUIScaleFactor();
}

// An exact half goes down, because 0.49 is added: 7.5 gives 7 and 7.6 gives 8. The floor keeps
// this the same for negative values, so -7.5 gives -8.
std::int32_t Round(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

void Segment(GSDrawing& drawing, GSFloatPoint from, GSFloatPoint to)
{
    drawing.ClearPath();
    drawing.MoveTo(from);
    (void)drawing.LineTo(to); // a path that cannot grow draws nothing
    drawing.StrokePath(1);
}

} // namespace

GSIntRect ComputePopupArrowRect(const GSIntRect& rect, std::int32_t options)
{
    const float s = Scale();
    const std::int32_t w = rect.width, h = rect.height;
    float c;
    if (options & 1) {
        c = std::min(float(w), 15.0f * s);
    } else {
        // The part is a sixth of the width, held between 13 s and 15 s while there is room, and
        // falls to 11 s or 9 s in cramped cells. With s = 1, width 120 gives 15, 84 gives 14 and
        // 60 gives 13. At 30 x 20 a third is 10, and 30 - 11 leaves 19, less than the height, so
        // it gives 9.
        const std::int32_t t = w / 6;
        if (15.0f * s < float(t))
            c = 15.0f * s;
        else if (float(t) < 13.0f * s && (w / 3 >= Round(13.0f * s) || w - Round(13.0f * s) >= h))
            c = 13.0f * s;
        else if (float(t) >= 11.0f * s)
            c = float(t);
        else
            c = (w / 3 < Round(11.0f * s) && w - Round(11.0f * s) < h) ? 9.0f * s : 11.0f * s;
    }
    // Rounded once, so that the position and the width agree: at s = 1.25, 18.75 becomes 19, and a
    // cell at x = 10 of width 200 gets its part at 191.
    const std::int32_t width = Round(c);
    return GSIntRect{(options & 2) ? rect.x : rect.x + w - width, rect.y, width, h};
}

// The part fits when it takes no more than a third of the width or, if allow is set, when the rest
// is at least as wide as the cell is high. For 60 x 20 and a part of 25, the third (20) fails, but
// the 35 left over pass.
std::int16_t PopupArrowFits(const GSTSize<std::int32_t>& size, std::int32_t a, std::int16_t allow)
{
    return (size.width / 3 >= a || (allow && size.width - a >= size.height)) ? 1 : 0;
}

GSIntRect DrawPopupArrowPart(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                             std::int32_t options, std::int32_t state)
{
    const GSIntRect part = ComputePopupArrowRect(rect, options);
    GSIntRect chevron = part;
    if (!(options & 8)) {
        DrawRoundedButtonFrame(drawing, part, options, state);
        // The inset is the scale rounded to a whole number: s = 1 gives 1, and s = 1.5 gives 2.
        chevron = InsetIntRectBy(part, -std::int32_t(std::floor(0.49f - Scale())));
    }
    // The two lowest state bits are cleared for the chevron alone; the button frame above gets the
    // full state. A part at the trailing edge has its chevron shifted half a unit to the left.
    DrawChevron(drawing, window, chevron, 0.0f, (options & 2) ? 0.0f : 0.5f, state & ~0x03);
    return part;
}

void DrawChevron(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, float size, float xOffset,
                 std::int32_t state)
{
    (void)window;
    if (!drawing)
        return;
    const float s = Scale();
    const std::int32_t quality = drawing->GetQuality();
    const float opacity = drawing->GetOpacity();
    drawing->SetQuality(-1);
    if (!(size > 0.0f))
        size = 7.0f * s;
    float x = float(rect.x), y = float(rect.y), w = float(rect.width), h = float(rect.height);
    // A zero width means that x is a centre line: a square as wide as the height is laid around
    // it.
    if (rect.width == 0) {
        w = h;
        x -= h / 2.0f;
    }
    // An empty rectangle marks a point, so no margin is taken off and the chevron is centred on
    // it.
    if (!(rect.width == 0 && rect.height == 0)) {
        x += 3.0f * s;
        y += 3.0f * s;
        w -= 6.0f * s;
        h -= 6.0f * s;
    }
    // 5 s is the width used when the room inside the margin is smaller, even if the chevron then
    // reaches over it. At s = 1 a 16 x 16 cell leaves 10 and gives 7; a 10 x 10 cell leaves 4 and
    // gives 5.
    float cw = 5.0f * s;
    if (std::min(w, h) >= 5.0f * s)
        cw = std::min(size, std::min(w, h));
    const float left = x + (w - cw) / 2.0f - xOffset;
    // The V is half as high as it is wide, and its top is rounded to a whole coordinate.
    const float top = std::floor(y + (h - cw / 2.0f) / 2.0f + 0.5f);
    drawing->SetDrawMode(1);
    drawing->SetLineColor(GSColor(GetUITextColorFor(state, nullptr)));
    drawing->SetSolidLineWidth(1.5f * s);
    drawing->ClearPath();
    drawing->MoveTo({left, top});
    (void)drawing->LineTo({left + cw / 2.0f, top + cw / 2.0f}); // a path that cannot grow draws nothing
    (void)drawing->LineTo({left + cw, top});
    drawing->StrokePath(1);
    drawing->SetOpacity(opacity);
    drawing->SetQuality(quality);
}

void DrawChevronInRect(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, std::int32_t state)
{
    DrawChevron(drawing, window, rect, 0.0f, 0.0f, state);
}

void DrawDisclosureChevron(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                           std::int16_t expanded, std::int32_t state)
{
    if (!drawing)
        return;
    // Working in a square around the cell's centre keeps the mark in place when it is turned and
    // gives both states the same size. A 30 x 20 cell gives a side of 30, starting 5 above the
    // cell.
    const float r = float(std::max(rect.width, rect.height));
    const GSFloatRect square{float(rect.x) + (float(rect.width) - r) / 2.0f,
                             float(rect.y) + (float(rect.height) - r) / 2.0f, r, r};
    const GSDrawingMatrix saved = drawing->GetMatrix();
    if (!expanded) {
        // The turn applies in the cell's own coordinates, before the drawing's matrix.
        drawing->SetMatrix(GSDrawingMatrix::MakeRotationAroundCenter(square, 1.5707964f) * saved);
    }
    DrawChevron(drawing, window,
                GSIntRect{std::int32_t(std::floor(square.x)), std::int32_t(std::floor(square.y)),
                          std::int32_t(r), std::int32_t(r)},
                0.0f, 0.0f, state);
    // Restored in both cases, so the quarter turn does not reach the caller's later drawing.
    drawing->SetMatrix(saved);
}

void DrawGrip(GSDrawing* drawing, const GSIntRect& rect, std::int16_t vertical)
{
    if (!drawing)
        return;
    const std::int32_t c = Round(4.0f * Scale());
    const GSColor light = GetFrameHighlightColor();
    const GSColor dark = GetFrameShadowColor(true);
    drawing->SetSolidLineWidth(1.0f);
    const std::int32_t f = vertical ? rect.width : rect.height;
    // Thin bars get one light and dark pair, others two. The added 0.5 puts the lines on pixel
    // centres: a bar 8 wide at x = 0 has them at 2.5 to 5.5, and one 4 wide at 1.5 and 2.5.
    const std::int32_t n = f < 5 ? 2 : 4;
    const float first = float(f / 2 + (vertical ? rect.x : rect.y) - (f < 5 ? 1 : 2)) + 0.5f;
    const std::int32_t cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
    for (std::int32_t i = 0; i < n; ++i) {
        drawing->SetLineColor(i % 2 == 0 ? light : dark);
        const float v = first + float(i);
        if (vertical)
            Segment(*drawing, {v, float(cy - c)}, {v, float(cy + c)});
        else
            Segment(*drawing, {float(cx - c), v}, {float(cx + c), v});
    }
}

// The shadow runs along the first pixel row and the highlight along the one below, whatever the
// rectangle's height; this is the 2 that GetEtchedLineHeight answers.
void DrawEtchedLine(GSDrawing* drawing, const GSIntRect& rect)
{
    if (!drawing)
        return;
    drawing->SetLineStyle(GSLineStyle::HairlineStyle());
    const float y = float(rect.y) + 0.5f, x0 = float(rect.x) + 0.5f,
                x1 = float(rect.x + rect.width - 1) + 0.5f;
    drawing->SetLineColor(GetFrameShadowColor(false));
    Segment(*drawing, {x0, y}, {x1, y});
    drawing->SetLineColor(GetFrameHighlightColor());
    Segment(*drawing, {x0, y + 1.0f}, {x1, y + 1.0f});
}

void DrawSideLine(GSDrawing* drawing, const GSIntRect& rect, std::int32_t side)
{
    if (!drawing)
        return;
    const float l = float(rect.x) + 0.5f, t = float(rect.y) + 0.5f;
    // Taking off 1 keeps the line on the last pixel inside: y = 10 with height 20 gives 29.5.
    const float r = float(rect.x + rect.width - 1) + 0.5f, b = float(rect.y + rect.height - 1) + 0.5f;
    GSFloatPoint from, to;
    switch (side) {
    case 4:
        from = {l, t}, to = {r, t};
        break;
    case 8:
        from = {l, b}, to = {r, b};
        break;
    case 1:
        from = {l, t}, to = {l, b};
        break;
    case 2:
        from = {r, t}, to = {r, b};
        break;
    default:
        return;
    }
    drawing->SetLineStyle(GSLineStyle::HairlineStyle());
    drawing->SetLineColor(GetFrameHighlightColor());
    Segment(*drawing, from, to);
}

void DrawGridLines(GSDrawing* drawing, float spacing, const GSTSize<std::int32_t>& size,
                   const GSIntRect* rect)
{
    if (!drawing)
        return;
    const GSIntRect r = rect ? *rect : GSIntRect{0, 0, size.width, size.height};
    // The step comes from the whole size, not from the rectangle, so that a partial redraw meets
    // the same grid: spacing -4 over 200 gives 50. Zero, or a negative spacing over an empty
    // extent, gives 32.
    auto step = [&](std::int32_t extent) {
        if (spacing > 0.0f)
            return spacing;
        if (spacing < 0.0f && extent >= 1)
            return float(extent) / std::fabs(spacing);
        return 32.0f;
    };
    const float dy = step(size.height);
    // Starting on a multiple of the step keeps the lines aligned to the origin: y = 70 with step
    // 32 starts at 64. The half step at the end keeps a last line that summed rounding has pushed
    // just past the edge. Lines can therefore lie outside the rectangle, and no clip is set here.
    for (float v = std::floor(float(r.y) / dy) * dy; v <= float(r.y + r.height) + dy / 2.0f; v += dy)
        Segment(*drawing, {float(r.x), v}, {float(r.x + r.width + 1), v});
    const float dx = step(size.width);
    for (float v = std::floor(float(r.x) / dx) * dx; v <= float(r.x + r.width) + dx / 2.0f; v += dx)
        Segment(*drawing, {v, float(r.y)}, {v, float(r.y + r.height + 1)});
}

std::int32_t GetIconGap(const GSIntRect&)
{
    return Round(4.0f * Scale());
}

GSIntRect GetLeadingSquare(const GSIntRect& rect)
{
    const std::int32_t side = rect.height;
    // A rectangle narrower than it is high cuts the square: 10 x 16 gives 10 x 16. Without height
    // or width the answer is an empty rectangle.
    const std::int32_t right = std::min(rect.x + side, rect.x + rect.width);
    if (side <= 0 || right <= rect.x)
        return GSIntRect{};
    return GSIntRect{rect.x, rect.y, right - rect.x, side};
}

GSIntRect GetRectAfterLeadingSquare(const GSIntRect& rect)
{
    // The shift uses the full height plus the gap: at s = 1, a 100 x 20 rectangle leaves 76 from x
    // + 24.
    const std::int32_t shift = rect.height + GetIconGap(rect);
    return GSIntRect{rect.x + shift, rect.y, rect.width - shift, rect.height};
}

void DrawPictureCentred(GSDrawing* drawing, const GSIntRect& rect, const PIC& picture)
{
    if (!drawing || picture.IsEmpty())
        return;
    // The picture keeps its own size; one larger than the rectangle extends beyond it on both
    // sides.
    const std::int32_t pw = picture.GetWidth(), ph = picture.GetHeight();
    drawing->DrawPictureIntRect(
        picture, nullptr, GSIntRect{rect.x + (rect.width - pw) / 2, rect.y + (rect.height - ph) / 2, pw, ph},
        nullptr, 1.0f);
}

GSStatus MakeHueField(PIC& picture, const GSTSize<std::int32_t>& size)
{
    const std::int32_t w = size.width, h = size.height;
    if (w <= 0 || h <= 0)
        return 1;
    if (picture.Create(kPicTypeRGB, {w, h}, 0, 0) != 0)
        return 1;
    for (std::int32_t i = 0; i < h; ++i) {
        std::uint8_t* row = picture.GetWritableRow(i);
        if (!row)
            return 1;
        // A field one pixel high or wide has one hue or one ramp step: no division by zero.
        const std::int32_t hue = h > 1 ? 255 * i / (h - 1) : 0;
        for (std::int32_t j = 0; j < w; ++j) {
            // u runs from 0 to 511 across the row. Up to 255, saturation and value rise together
            // from black; after that the value stays at 255 while the saturation falls.
            const std::int32_t u = w > 1 ? 511 * j / (w - 1) : 0;
            // The saturation falls from full back to none over the right half; at the ramp's middle
            // (u = 256, a column of fields 256, 512 or 1024 wide) 512 - u is 256, one more than a
            // byte holds, so it is kept at full instead of wrapping to none (a white column).
            const std::int32_t saturation = u < 256 ? u : std::min(512 - u, 255);
            const std::uint8_t hsv[3] = {std::uint8_t(hue), std::uint8_t(saturation),
                                         std::uint8_t(std::min(u, 255))};
            // The conversion writes 16-bit channels, so each is limited to 255 before it is
            // narrowed to a byte.
            std::uint16_t rgb[3];
            HSVBytesToRGBBytes(hsv, rgb);
            for (int k = 0; k < 3; ++k)
                row[j * 3 + k] = std::uint8_t(std::min<std::uint16_t>(rgb[k], 255));
        }
        // At u = 511 the saturation is still 1, not quite white, so the last pixel is set
        // outright. In a field one pixel wide this is the only pixel.
        std::fill(row + (w - 1) * 3, row + w * 3, std::uint8_t(255));
    }
    return 0;
}

// The size counts until a field has been made; after that the same static picture is answered,
// which callers share and do not own.
const PIC* GetHueFieldPicture(const GSTSize<std::int32_t>& size)
{
    static PIC field;
    static bool made = false;
    if (!made) {
        const GSTSize<std::int32_t> s = size.width == 0 ? GSTSize<std::int32_t>{128, 128} : size;
        if (MakeHueField(field, s) != 0)
            return nullptr; // tried again on the next call
        made = true;
    }
    return &field;
}

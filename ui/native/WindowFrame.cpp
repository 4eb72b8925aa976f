// The frame and caption of captioned child windows, in the interface theme's colours.

#include "ui/native/WindowFrame.h"

#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/value/GSFont.h"
#include "ui/cell/GSCellText.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/frame/GSToolbarItems.h"

#include <algorithm>

using namespace platform;

namespace {

// The caption band (window coordinates): inside the border, above the client area.
Rect CaptionRect(WindowHandle window)
{
    // The top inset holds the border and the caption, the bottom inset the border alone, so the
    // bottom inset also serves as the thickness of the top border. Insets of 4, 30, 4, 4 (left,
    // top, right, bottom) in a window 200 wide give the band 4, 4, 196, 30.
    const Insets insets = GetNonClientInsets(window);
    const Rect whole = GetWindowRect(window);
    return Rect{insets.left, insets.bottom, whole.Width() - insets.right, insets.top};
}

bool HasCaption(WindowHandle window)
{
    const Insets insets = GetNonClientInsets(window);
    // The caption style is compared as a whole because it is made of more than one bit, and a
    // window with just its border bit has no caption. The inset test makes sure that the band has
    // a height above zero.
    return (GetWindowStyle(window) & kStyleCaption) == kStyleCaption && insets.top > insets.bottom;
}

} // namespace

bool HasOwnWindowFrame(WindowHandle window)
{
    if (!(GetWindowStyle(window) & kStyleChild))
        return false;
    const Insets insets = GetNonClientInsets(window);
    return insets.left > 0 || insets.top > 0 || insets.right > 0 || insets.bottom > 0;
}

// Slots are handed out from the right, and a button whose style is not set takes no room, so the
// next one moves up. In the band 4, 4, 196, 30 with a gap of 2 the side is 22: close gets 172 to
// 194 and maximise 148 to 170. Painting and hit testing both use these rectangles, so they must
// stay the one source.
CaptionButtonRects GetCaptionButtonRects(WindowHandle window)
{
    CaptionButtonRects rects;
    if (!HasOwnWindowFrame(window) || !HasCaption(window))
        return rects;
    const Rect caption = CaptionRect(window);
    const std::int32_t gap = std::max(1, ScaleForUI(2));
    // A band lower than its two gaps gives a side of 0 and so empty rectangles, not inverted ones.
    const std::int32_t side = std::max(0, caption.Height() - 2 * gap);
    const std::uint32_t style = GetWindowStyle(window);
    std::int32_t right = caption.right - gap;
    auto next = [&](Rect& slot) {
        slot = Rect{right - side, caption.top + gap, right, caption.top + gap + side};
        right -= side + gap;
    };
    if (style & kStyleSysMenu)
        next(rects.close);
    if (style & kStyleMaximizeBox)
        next(rects.maximize);
    if (style & kStyleMinimizeBox)
        next(rects.minimize);
    return rects;
}

std::int32_t HitTestCaptionButton(WindowHandle window, Point screen)
{
    const CaptionButtonRects rects = GetCaptionButtonRects(window);
    const Rect whole = GetWindowRect(window);
    // The button rectangles count from the window's top-left corner, so the screen point is moved
    // there before the comparison.
    const Point p{screen.x - whole.left, screen.y - whole.top};
    if (!rects.close.IsEmpty() && rects.close.Contains(p))
        return kHitClose;
    if (!rects.maximize.IsEmpty() && rects.maximize.Contains(p))
        return kHitMaxButton;
    if (!rects.minimize.IsEmpty() && rects.minimize.Contains(p))
        return kHitMinButton;
    return 0;
}

GSColor GetWorkspaceColor()
{
    // The panels' colour a little darker: a grey workspace in the light interface, a darker
    // ground than the panels in the dark one.
    return GSColor(GetUIPanelColor(nullptr))
        .ConvertedCopy(GSColor::kRGB, false)
        .MixedCopy(GSColor::Black, 0.28f);
}

std::uint32_t ToWindowPixel(const GSColor& colour)
{
    // Components 0 to 2 are red, green and blue only after the conversion to RGB.
    const GSColor rgb = colour.ConvertedCopy(GSColor::kRGB, false);
    std::uint32_t pixel = 0xFF000000u;
    // The shifts 16, 8 and 0 put red, green and blue below the opaque alpha byte. Clamping keeps
    // an out-of-range component from spilling into its neighbour, and adding 0.5 rounds: a
    // component of 0.5 gives 128.
    for (int i = 0; i < 3; ++i)
        pixel |= std::uint32_t(std::clamp(rgb.GetComponent(i), 0.0f, 1.0f) * 255.0f + 0.5f) << (16 - 8 * i);
    return pixel;
}

void EraseWithThemeColour(WindowHandle window, PaintContext& context, bool workspace)
{
    const GSColor colour = workspace ? GetWorkspaceColor() : GSColor(GetUIWindowBackgroundColor(nullptr));
    FillRect(context, GetClientRect(window), ToWindowPixel(colour));
}

void RegisterWindowFramePainter()
{
    NonClientPainter painter;
    painter.paint = &DrawWindowFrame;
    painter.hitTest = &HitTestCaptionButton;
    SetNonClientPainter(painter);
}

bool DrawWindowFrame(WindowHandle window, bool active)
{
    if (!HasOwnWindowFrame(window))
        return false;
    // From here the context has to be released on each way out, and the drawing, which refers to
    // it through the target, has to end before that.
    PaintContext context;
    if (!GetDrawingContext(window, context, false))
        return false;
    const Insets insets = GetNonClientInsets(window);
    const Rect whole = GetWindowRect(window);
    const Rect client = GetClientRect(window);
    // A context of the whole window starts at the window's top-left corner. Only the non-client
    // part is painted: the client area is its own window's to paint.
    context.clip.Subtract(Rect::FromSize(context.origin.x + insets.left, context.origin.y + insets.top,
                                         client.Width(), client.Height()));
    GSScreenWindow target;
    target.handle = window;
    target.paintContext = &context;
    target.contentFrame = {0, 0, whole.Width(), whole.Height()};
    target.paintBounds = target.contentFrame;
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    if (!drawing) {
        ReleaseContext(context);
        return false;
    }
    // The state of the caption: a selection in the active window, the panels' colour otherwise.
    const int state = active
                          ? (kUIStateHighlighted | kUIStateActive | kUIStateEnabled | kUIStateEnabledActive)
                          : (kUIStateEnabled | kUIStateActive);
    const GSColor band = active ? GSColor(GetUIColor(state, nullptr)) : GSColor(GetUIPanelColor(nullptr));
    const GSColor text = GSColor(GetUITextColorFor(state, nullptr));
    const GSIntRect frameRect{0, 0, whole.Width(), whole.Height()};
    drawing->SetFillColor(GSColor(GetUIPanelColor(nullptr)));
    drawing->FillIntRect(frameRect);
    drawing->SetDrawMode(1);
    drawing->SetLineColor(GetUIFrameColorDefault());
    drawing->SetSolidLineWidth(1.0f);
    // The one-unit line is centred on its path, so the half-unit inset lets it cover exactly the
    // outermost pixels: in a window 200 wide the path runs from 0.5 to 199.5.
    drawing->FrameRect(GSFloatRect{0.5f, 0.5f, float(whole.Width() - 1), float(whole.Height() - 1)});
    if (!HasCaption(window)) {
        EndWindowDrawing(drawing);
        ReleaseContext(context);
        return true;
    }
    const Rect caption = CaptionRect(window);
    drawing->SetFillColor(band);
    drawing->FillIntRect(GSIntRect{caption.left, caption.top, caption.Width(), caption.Height()});

    const CaptionButtonRects buttons = GetCaptionButtonRects(window);
    const std::int32_t gap = std::max(2, ScaleForUI(4));
    // The title ends a gap before the leftmost button that is there. With a band ending at 196, a
    // gap of 4 and buttons starting at 172 and 148, the limit goes from 192 to 168 and then to
    // 144.
    std::int32_t titleRight = caption.right - gap;
    for (const Rect* r : {&buttons.close, &buttons.maximize, &buttons.minimize})
        if (!r->IsEmpty())
            titleRight = std::min(titleRight, r->left - gap);
    GSFont font = GSFont::GetStandardFont();
    const GSString title = GSString::FromBSTR(GetWindowText(window));
    (void)DrawCellText(
        drawing,
        GSIntRect{caption.left + gap, caption.top, titleRight - caption.left - gap, caption.Height()},
        GSColor::Clear, text, font, kCellTextLeft, title, nullptr, 1, kCellTextTruncateEnd, nullptr);
    // Buttons without a rectangle get no sign. The alternate form is asked for only by the
    // maximise button while the window is maximised, when it stands for restore.
    auto sign = [&](const Rect& r, std::int32_t kind, bool alternate) {
        if (!r.IsEmpty())
            DrawCaptionSign(drawing, GSIntRect{r.left, r.top, r.Width(), r.Height()}, kind, alternate, text);
    };
    sign(buttons.close, kCaptionSignClose, false);
    sign(buttons.maximize, kCaptionSignMaximize, IsMaximized(window));
    sign(buttons.minimize, kCaptionSignMinimize, false);
    EndWindowDrawing(drawing);
    ReleaseContext(context);
    return true;
}

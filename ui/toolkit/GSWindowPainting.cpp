// Painting a toolkit window: the native paint request, the conversion of the native update
// rectangle into content units, and the order of a paint (margins, border, background, content,
// overlay, pixel grid).

#include "ui/toolkit/GSWindow.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/output/GSPictureOutput.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSSystemHelpers.h"
#include "picture/core/PIC.h"
#include "ui/framework/CWnd.h"
#include "ui/toolkit/GSPaintBuffers.h"
#include "ui/toolkit/GSSideWindows.h"
#include "ui/window/GSNativeWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace platform;

namespace {

// Counts paints in progress over all windows. A ruler painted from within its parent's paint
// raises it to 2.
std::int32_t g_paintNesting = 0;

// Raises the paint nesting counter and marks the window as painting for the scope.
class PaintScope
{
public:
    explicit PaintScope(GSWindow& window) : m_window(window)
    {
        ++g_paintNesting;
        m_window.SetPainting(true);
    }
    ~PaintScope()
    {
        m_window.SetPainting(false);
        --g_paintNesting;
    }
    // A copy would lower the counter a second time on destruction.
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    GSWindow& m_window;
};

// Edges are half-open, so frames that merely touch do not meet: x 0 to 10 and x 10 to 15 give x0 =
// x1 = 10 and the empty frame.
GSFrame Intersect(const GSFrame& a, const GSFrame& b)
{
    const std::int32_t x0 = std::max(a.x, b.x);
    const std::int32_t y0 = std::max(a.y, b.y);
    const std::int32_t x1 = std::min(a.x + a.width, b.x + b.width);
    const std::int32_t y1 = std::min(a.y + a.height, b.y + b.height);
    if (x1 <= x0 || y1 <= y0)
        return GSFrame{};
    return GSFrame{x0, y0, x1 - x0, y1 - y0};
}

bool IsEmptyFrame(const GSFrame& r)
{
    return r.width <= 0 || r.height <= 0;
}

// The drawing into the paint buffer, kept from paint to paint so that painting through the buffer
// allocates nothing once it has run.
struct BufferDrawing
{
    GSPictureDrawing drawing;
    // Holds one reference of its own, taken with Retain and released when a buffer of another type
    // needs a different output.
    GSPictureOutput* output = nullptr;
    std::int32_t type = 0;
    // Set between TakeBufferDrawing and ReturnBufferDrawing; a nested paint sees it and makes a
    // drawing of its own.
    bool inUse = false;
};

// Lends the kept drawing, aimed at the buffer. Null means it could not be allocated, is already
// lent, or no output exists for the buffer's type. A successful call must be matched by
// ReturnBufferDrawing.
BufferDrawing* TakeBufferDrawing(PIC* buffer)
{
    // Made once and kept for the life of the process.
    static BufferDrawing* kept = new (std::nothrow) BufferDrawing();
    if (!kept || kept->inUse)
        return nullptr;
    if (!kept->output || kept->type != buffer->GetType()) {
        GSPictureOutput* output = CreatePictureOutput(buffer->GetType());
        if (!output)
            return nullptr;
        // The new output is retained and installed before the old one is released, so the drawing
        // does not refer to a released output in between.
        output->Retain();
        kept->drawing.SetOutput(output);
        if (kept->output)
            kept->output->Release();
        kept->output = output;
        kept->type = buffer->GetType();
    }
    kept->drawing.SetTarget(buffer, nullptr, nullptr);
    kept->drawing.SetThreadPool(nullptr);
    // The buffer stands for the window: thin lines are drawn with the system's pens.
    kept->drawing.SetAppliesPenMasks(true);
    kept->inUse = true;
    return kept;
}

void ReturnBufferDrawing(BufferDrawing* kept)
{
    // Drops the pointer to the buffer, which may be resized or replaced before the next paint.
    kept->drawing.SetTarget(nullptr, nullptr, nullptr);
    kept->inUse = false;
}

// The edge length of a transparency checkerboard cell in device pixels.
constexpr std::int32_t kCheckerSize = 8;

} // namespace

void SetPaintNesting(std::int32_t value)
{
    g_paintNesting = value;
}

std::int32_t GetPaintNesting()
{
    return g_paintNesting;
}

// The answer steers the paint. In buffered painting 0 lets the window draw its own content, 1 ends
// the paint after the delegate, and other values replace the content but keep the custom drawing,
// grid and overlay.
std::int16_t GSWindowDelegate::DrawContent(GSWindow*, GSDrawing*, const GSWindowFloatRect&)
{
    return 0;
}

std::int16_t GSWindowDelegate::DrawOverlay(GSWindow*, GSDrawing*, const GSWindowFloatRect&)
{
    return 0;
}

GSColor GSWindow::GetMarginColor()
{
    return GetUIWindowBackgroundColor(this);
}

// Called first with a null drawing as a question: 0 means no custom drawing, 1 means it replaces
// the content, and other values mean it goes on top. Overrides must therefore accept null.
std::int16_t GSWindow::DrawCustom(GSDrawing*, const GSWindowFloatRect&)
{
    return 0;
}

// ---- drawings on the window ------------------------------------------------------------------------

GSDrawing* GSWindow::BeginDrawing()
{
    if (!HasNativeWindow())
        return nullptr;
    // The drawing's geometry is copied from the window's present members. DrawBorder relies on
    // this by swapping the members before it calls here.
    GSScreenWindow target;
    target.handle = GetNativeHandle();
    target.paintContext = m_paintDC;
    target.contentFrame = {m_contentFrame.x, m_contentFrame.y, m_contentFrame.width, m_contentFrame.height};
    target.scroll = {m_scrollOffset.x, m_scrollOffset.y};
    target.zoom = m_zoom;
    target.deviceScale = GetBackingScale();
    // Set only while an update rectangle is in force, that is, during a paint; a drawing begun at
    // other times carries no paint bounds.
    if (!IsEmptyFrame(m_updateRect))
        target.paintBounds = {m_updateRect.x, m_updateRect.y, m_updateRect.width, m_updateRect.height};
    return BeginScreenWindowDrawing(target);
}

void GSWindow::EndDrawing(GSDrawing* drawing)
{
    EndWindowDrawing(drawing);
}

// ---- update rectangles ----------------------------------------------------------------------------

namespace {

bool Overlaps(const GSFrame& a, const GSFrame& b)
{
    return !IsEmptyFrame(Intersect(a, b));
}

// The bounding box of both, which may include area that belongs to neither.
GSFrame Union(const GSFrame& a, const GSFrame& b)
{
    const std::int32_t x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const std::int32_t x1 = std::max(a.x + a.width, b.x + b.width),
                       y1 = std::max(a.y + a.height, b.y + b.height);
    return GSFrame{x0, y0, x1 - x0, y1 - y0};
}

std::int64_t Area(const GSFrame& r)
{
    // Widened before multiplying: 50000 by 50000 is 2.5 billion, beyond the 32-bit range.
    return std::int64_t(r.width) * std::int64_t(r.height);
}

} // namespace

// Returns 0 when the rectangle was added, 1 when the list already holds it, and 2 when appending
// failed. Rectangles it overlaps are absorbed, so the list stays free of overlaps.
std::int16_t AddUpdateRect(GSFrame r, GSUpdateRectList& list)
{
    // The search restarts after a merge because the grown rectangle may reach entries already
    // passed. With spans 0–10 and 20–30 in the list, adding 5–25 first becomes 0–25 and then 0–30.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::int64_t i = 0; i < list.Count(); ++i) {
            if (list[i] == r)
                return 1;
            if (Overlaps(list[i], r)) {
                r = Union(r, list[i]);
                list.RemoveAt(i);
                merged = true;
                break;
            }
        }
    }
    return list.Append(r) == 0 ? 0 : 2;
}

// Joins rectangles that lie close together to save separate paints, but only within the same part,
// so a strip of a ruler does not drag content into its repaint.
void MergeUpdateRects(GSWindow* window, GSUpdateRectList& list)
{
    // The part of the window a rectangle meets: 0 content, 1.. the side windows, -1 none.
    auto part = [window](const GSFrame& r) -> std::int32_t {
        if (!window)
            return 0;
        const GSWindow* meeting = window->WindowPartMeeting(r);
        if (meeting == window)
            return 0;
        if (!meeting)
            return -1;
        if (meeting == window->GetHorizontalRuler())
            return 1;
        return meeting == window->GetVerticalRuler() ? 2 : 3;
    };
    for (bool merged = true; merged;) {
        merged = false;
        for (std::int64_t i = 0; i < list.Count() && !merged; ++i) {
            const std::int32_t pi = part(list[i]);
            for (std::int64_t j = i + 1; j < list.Count(); ++j) {
                if (part(list[j]) != pi)
                    continue;
                const GSFrame u = Union(list[i], list[j]);
                // Two 10 by 10 squares with a gap of 10 have a union of 300 against a limit of 400
                // and merge; with a gap of 30 the union is 500 and they stay apart.
                if (Area(u) <= 2 * (Area(list[i]) + Area(list[j]))) {
                    list[i] = u;
                    list.RemoveAt(j);
                    // Ends both inner loops and starts over, since the indices have shifted and
                    // the larger rectangle may now be near others.
                    merged = true;
                    break;
                }
            }
        }
    }
}

// ---- invalidation ------------------------------------------------------------------------------------

void GSWindow::SetNeedsDisplayInRect(const GSWindowFloatRect* rect, bool updateNow)
{
    if (!HasNativeWindow())
        return;
    // While redrawing is suspended the request is merely recorded, and its rectangle is not kept.
    if (GetRedrawSuspensionCount() != 0) {
        MarkInvalidated();
        return;
    }
    if (!rect) {
        Invalidate(&m_contentFrame, updateNow);
        return;
    }
    GSWindowFloatRect r = *rect;
    // Only a rectangle without any extent is dropped. A line of zero width or height continues and
    // gains its size from the growth below.
    if (r.width == 0 && r.height == 0)
        return;
    const float z = m_zoom;
    // Antialiased edges reach beyond the rectangle: two content units when magnified, two device
    // pixels otherwise.
    if (z > 1 && (r.width != 0 || r.height != 0)) {
        r = GSWindowFloatRect{r.x - 2, r.y - 2, r.width + 4, r.height + 4};
    }
    // Scales to device pixels, then moves by the frame and the scroll. At zoom 2 a rectangle at 10
    // with size 5 has grown to start 8 and size 9, giving 16 and 18 before the move.
    GSFrame device{std::int32_t(std::floor(r.x * z + 0.49f)) + m_contentFrame.x - m_scrollOffset.x,
                   std::int32_t(std::floor(r.y * z + 0.49f)) + m_contentFrame.y - m_scrollOffset.y,
                   std::int32_t(std::floor(r.width * z + 0.49f)),
                   std::int32_t(std::floor(r.height * z + 0.49f))};
    if (z <= 1 && (device.width != 0 || device.height != 0))
        device = GSFrame{device.x - 2, device.y - 2, device.width + 4, device.height + 4};
    // Told before clipping, so the delegate can also hear of areas outside the content frame.
    if (m_delegate)
        m_delegate->WindowWillInvalidate(this, device);
    device = Intersect(device, m_contentFrame);
    if (!IsEmptyFrame(device))
        Invalidate(&device, updateNow);
}

void GSWindow::InvalidateAll(bool updateNow)
{
    if (!HasNativeWindow() || GetRedrawSuspensionCount() != 0)
        return;
    // Marks a full redraw still to come; Paint clears the flag when it starts.
    if (!updateNow)
        m_windowStateFlags |= kFullRedrawPending;
    Invalidate(nullptr, updateNow);
}

// Posts at most one notification however many rectangles qualify, and none if no rectangle meets
// the content frame. A negative count means the bounds of the native update region are used and
// rects is ignored.
void GSWindow::PostWillRedraw(std::int32_t count, const GSFrame* rects)
{
    if (!(m_behaviourFlags & kPostsNotifications) || !HasNativeWindow())
        return;
    GSFrame current{};
    if (count < 0) {
        const Rect bounds = GetUpdateRegion(GetNativeHandle()).Bounds();
        current = GSFrame{bounds.left, bounds.top, bounds.Width(), bounds.Height()};
        rects = &current;
        count = 1;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        if (rects[i].width > 0 && rects[i].height > 0 && !IsEmptyFrame(Intersect(rects[i], m_contentFrame))) {
            GetDefaultNotificationCenter()->Post("GSWindowWillRedraw", this, nullptr);
            return;
        }
    }
}

// ---- the native paint ----------------------------------------------------------------------------------

std::int16_t GSWindow::OnNativePaint(CWnd* native, bool check, bool keepBorder)
{
    if (!native)
        return 0;
    // With check set, this paints only for a window that follows the dark interface while that is
    // on; otherwise 0 leaves the paint request to the caller.
    if (check && !(IsDarkInterface() && FollowsDarkInterface() == 1))
        return 0;
    // Must precede BeginPaint: the notification depends on the pending update region, which
    // beginning a native paint empties.
    PostWillRedraw(-1, nullptr);
    PaintContext context;
    if (!BeginPaint(native->GetSafeHwnd(), context))
        return 0;
    if (!keepBorder) {
        m_paintOptions = 0;
        m_windowStateFlags &= ~kBorderHasSides;
        m_borderKind = 0;
    }
    // Comes before the pieces are sorted and clipped, because they are compared with side windows
    // and frames that the layout may move.
    BringLayoutUpToDate();
    // The update region may be several pieces (the two strips a diagonal scroll uncovers): each
    // group of pieces that lie close together is painted on its own, so that only they are drawn.
    GSUpdateRectList list;
    for (const Rect& piece : context.clip.Rects()) {
        // Moves a clip piece into client coordinates by taking off the context's origin: a left
        // edge of 110 with an origin of 100 becomes 10.
        const GSFrame client{piece.left - context.origin.x, piece.top - context.origin.y, piece.Width(),
                             piece.Height()};
        // When the list cannot grow, the pieces collected so far are discarded. The empty list
        // then makes the whole paint rectangle be painted, so no piece is lost.
        if (AddUpdateRect(client, list) == 2) {
            list.Truncate(0);
            break;
        }
    }
    MergeUpdateRects(this, list);
    // The value 2 means not yet known, so the next question asks again. It is put back after the
    // last piece.
    m_displayCheck = 2;
    (void)IsSingleDisplay(); // the answer is stored for the paint
    if (list.Count() == 0) {
        PaintNative(context.paintRect, &context);
    } else {
        for (const GSFrame& r : list)
            PaintNative(Rect::FromSize(r.x, r.y, r.width, r.height), &context);
    }
    m_displayCheck = 2;
    EndPaint(context);
    return 1;
}

void GSWindow::BringLayoutUpToDate()
{
    // While the count is raised, invalidations caused by the layout do not reach the native
    // window. It has to be lowered again before PaintNative, which paints nothing while suspended.
    RaiseSuspensionCount();
    RefreshClientRect();
    // A content size of 1 by 1 is taken as not yet set, and the content then fills the client area
    // inside the border: 300 by 200 with borders of 2 gives 296 by 196.
    if (m_contentSize.width == 1 && m_contentSize.height == 1) {
        const GSFrameInsets b = GetBorderInsets();
        SetSize({m_screenClientRect.width - b.left - b.right, m_screenClientRect.height - b.top - b.bottom});
    } else {
        (void)Relayout(); // the new frame is in place either way
        if (!(m_behaviourFlags & kScrollBarUpdateMask))
            UpdateScrollBars(true);
    }
    LowerSuspensionCount();
}

// Sets up the state that lasts for one paint: SetPaintRectFromNative stores the pixel rectangles
// and yields the content rectangle, and m_paintDC gives BeginDrawing and EraseMargins the native
// context.
void GSWindow::PaintNative(const Rect& nativeRect, PaintContext* context)
{
    GSWindowFloatRect update;
    SetPaintRectFromNative(update, nativeRect);
    m_paintDC = context;
    if (GetRedrawSuspensionCount() == 0)
        PaintWithSideWindows(update);
    // Cleared even when nothing was painted, so that a later drawing outside a paint is not
    // limited to this rectangle and does not use a finished context.
    m_updateRect = GSFrame{};
    m_paintDC = nullptr;
}

// Paints a ruler or the corner with the parent's native context. The paint rectangle is handed
// over unchanged, so both windows must measure in the same client coordinates.
void GSWindow::PaintSideWindow(GSSubWindow* side)
{
    if (!side || !side->HasNativeWindow())
        return;
    GSWindow* s = side;
    s->m_paintRect = m_paintRect;
    GSFrame area = IsEmptyFrame(m_paintRect) ? s->m_contentFrame : m_paintRect;
    area = Intersect(area, s->GetBorderedFrame());
    // Tested against the bordered frame before clipping to the content, so an update that touches
    // only the side window's border still gets it drawn.
    if (IsEmptyFrame(area))
        return;
    area = Intersect(area, s->m_contentFrame);
    s->m_updateRect = area;
    // The sizes are kept at 1 or more, because area may be empty here when only the border is
    // affected.
    GSWindowFloatRect update{float(area.x + s->m_scrollOffset.x - s->m_contentFrame.x),
                             float(area.y + s->m_scrollOffset.y - s->m_contentFrame.y),
                             float(std::max(area.width, 1)), float(std::max(area.height, 1))};
    s->m_paintDC = m_paintDC;
    s->PaintWithSideWindows(update);
    // The context is borrowed from the parent and must not outlast this call.
    s->m_paintDC = nullptr;
    s->m_updateRect = GSFrame{};
}

std::int16_t GSWindow::IsSingleDisplay()
{
    // 2 stands for unknown, 1 for a single monitor and 0 for several. The answer stays until a
    // paint resets it to 2.
    if (m_displayCheck == 2) {
        // The monitor list is taken once, on first use, like the program's monitor list.
        static const std::size_t monitors = GetMonitors().size();
        m_displayCheck = monitors < 2 ? 1 : 0;
    }
    return m_displayCheck;
}

void GSWindow::PaintWithDisplayCheck(const Rect& nativeRect, PaintContext* context)
{
    m_displayCheck = 2;
    (void)IsSingleDisplay(); // the answer is stored for the paint
    PaintNative(nativeRect, context);
    m_displayCheck = 2;
}

std::int16_t PaintCallback(PaintContext* context, const Rect& nativeRect, GSWindow* window)
{
    if (window)
        window->PaintNative(nativeRect, context);
    return 1;
}

void FillSolidRect(PaintContext& context, std::int32_t x, std::int32_t y, std::int32_t width,
                   std::int32_t height, const GSColor& colour)
{
    const GSColor rgb = colour.ConvertedCopy(GSColor::kRGB, false);
    const std::uint32_t pixel = 0xFF000000u | std::uint32_t(rgb.GetComponentByte(0)) << 16 |
                                std::uint32_t(rgb.GetComponentByte(1)) << 8 | rgb.GetComponentByte(2);
    // Width and height are extended by one, so a width of 9 fills 10 pixel columns.
    FillRect(context, Rect::FromSize(x, y, width + 1, height + 1), pixel);
}

void GSWindow::SetPaintRectFromNative(GSWindowFloatRect& out, const Rect& nativeRect)
{
    out = GSWindowFloatRect{float(nativeRect.left), float(nativeRect.top), float(nativeRect.Width()),
                            float(nativeRect.Height())};
    SetPaintRect(out);
}

// Takes client pixels and returns content units in the same variable, storing two pixel rectangles
// on the way: m_paintRect unclipped, for the border and side windows, and m_updateRect clipped to
// the content frame.
void GSWindow::SetPaintRect(GSWindowFloatRect& rect)
{
    GSFrame r{std::int32_t(rect.x), std::int32_t(rect.y), std::int32_t(rect.width),
              std::int32_t(rect.height)};
    m_paintRect = r;
    if (!IsEmptyFrame(r))
        r = Intersect(r, m_contentFrame);
    m_updateRect = r;
    // One extra pixel on each side allows for content units that are only partly inside. It
    // affects the returned rectangle, not m_updateRect.
    if (r.width != 0 || r.height != 0) {
        r.x -= 1;
        r.y -= 1;
        r.width += 2;
        r.height += 2;
    }
    const float z = m_zoom;
    // At zoom 2 without offsets, pixels 10 to 30 grow to 9 to 31. The start is trunc(4.5) = 4 and
    // the size floor(11.49) = 11, and one more unit below gives 4 to 16, which covers the needed 5
    // to 15.
    rect.x = std::trunc(float(m_scrollOffset.x + r.x - m_contentFrame.x) / z);
    rect.y = std::trunc(float(m_scrollOffset.y + r.y - m_contentFrame.y) / z);
    rect.width = std::floor(float(r.width) / z + 0.49f);
    rect.height = std::floor(float(r.height) / z + 0.49f);
    // Makes up for the fraction cut off the start, but not once the rectangle already reaches the
    // end of the content.
    if (rect.x + rect.width < float(m_contentSize.width))
        rect.width += 1;
    if (rect.y + rect.height < float(m_contentSize.height))
        rect.height += 1;
}

// The window comes first, then the rulers and the corner, which PaintSideWindow sends back through
// this method. The scope spans them all, so this window counts as painting until its side windows
// are done.
void GSWindow::PaintWithSideWindows(const GSWindowFloatRect& update)
{
    if (GetRedrawSuspensionCount() != 0)
        return;
    PaintScope scope(*this);
    Paint(update);
    PaintSideWindow(m_horizontalRuler);
    PaintSideWindow(m_verticalRuler);
    PaintSideWindow(m_cornerWindow);
}

// ---- the paint ---------------------------------------------------------------------------------------

void GSWindow::EraseMargins(std::uint32_t)
{
    if (!m_paintDC)
        return;
    const GSColor colour = GetMarginColor().ConvertedCopy(GSColor::kRGB, false);
    const std::uint32_t pixel = 0xFF000000u | std::uint32_t(colour.GetComponentByte(0)) << 16 |
                                std::uint32_t(colour.GetComponentByte(1)) << 8 | colour.GetComponentByte(2);
    // The region between the bordered frame and the inner area (the client area less the side
    // windows' room), as up to four bands.
    const GSFrame client = GetClientFrame(false);
    const GSFrame inner{m_insets.left, m_insets.top, client.width - m_insets.left - m_insets.right,
                        client.height - m_insets.top - m_insets.bottom};
    const GSFrame hole = GetBorderedFrame();
    if (IsEmptyFrame(inner))
        return;
    const GSFrame h = Intersect(hole, inner);
    // The bordered frame lies wholly outside the inner area, so there is nothing to spare and the
    // whole inner area is filled.
    if (IsEmptyFrame(h)) {
        FillRect(*m_paintDC, Rect::FromSize(inner.x, inner.y, inner.width, inner.height), pixel);
        return;
    }
    const std::int32_t ix1 = inner.x + inner.width, iy1 = inner.y + inner.height;
    const std::int32_t hx1 = h.x + h.width, hy1 = h.y + h.height;
    auto band = [&](std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
        if (x1 > x0 && y1 > y0)
            FillRect(*m_paintDC, Rect{x0, y0, x1, y1}, pixel);
    };
    // Top and bottom bands take the full width, the side bands just the height of the hole, so no
    // pixel is filled twice. For a 100 by 80 area with an 80 by 60 hole at 10, 10, that is two
    // bands of 100 by 10 and two of 10 by 60.
    band(inner.x, inner.y, ix1, h.y);
    band(inner.x, hy1, ix1, iy1);
    band(inner.x, h.y, h.x, hy1);
    band(hx1, h.y, ix1, hy1);
}

void GSWindow::DrawBorder(bool dropFramedKinds)
{
    std::int32_t kind = m_borderKind;
    // The kinds in these bits are left out in a buffered paint because DrawBackground draws them
    // together with the background.
    if (dropFramedKinds)
        kind &= ~0xE0;
    if (kind == 0 || !HasNativeWindow())
        return;
    const GSFrame bordered = GetBorderedFrame();
    // The border is drawn in client pixels: the drawing's frame becomes the bordered frame for it.
    const GSFrame savedFrame = m_contentFrame;
    const GSWindowIntPoint savedScroll = m_scrollOffset;
    const float savedZoom = m_zoom;
    const GSFrame savedUpdate = m_updateRect;
    m_contentFrame = bordered;
    m_scrollOffset = {0, 0};
    m_zoom = 1;
    m_updateRect = IsEmptyFrame(m_paintRect) ? bordered : Intersect(bordered, m_paintRect);
    if (!IsEmptyFrame(m_updateRect)) {
        if (GSDrawing* drawing = BeginDrawing()) {
            (void)DrawControlFrame(
                drawing, this, kind, GSIntRect{0, 0, bordered.width, bordered.height}, 0,
                kFrameStateEnabled | kFrameStateNotDimmed | (IsActive() ? kFrameStateActive : 0), 1);
            EndDrawing(drawing);
        }
    }
    m_contentFrame = savedFrame;
    m_scrollOffset = savedScroll;
    m_zoom = savedZoom;
    m_updateRect = savedUpdate;
}

void GSWindow::DrawBackground(GSDrawing* drawing, bool checkerboard, GSWindowFloatPoint origin,
                              const GSWindowFloatRect& rect, float scale)
{
    if (!drawing)
        return;
    // Restores the matrix on every way out, including the early returns below.
    RestoreDrawingMatrixGuard guard(*drawing);
    if (origin.x != 0 || origin.y != 0)
        drawing->ConcatMatrix(GSDrawingMatrix::MakeTranslation(-origin.x, -origin.y));
    if (checkerboard) {
        // Cells keep about 8 device pixels at any scale: 8 content units at scale 1, 4 at scale 2.
        // The lower limit of 1 stops a high scale from rounding the cell to 0, which is a divisor
        // below.
        const float cell = std::max(1.0f, std::floor(float(kCheckerSize) / std::max(scale, 1e-6f) + 0.49f));
        drawing->SetFillColor(GSColor(GSColor::kRGB, 255, 255, 255, 255, 0));
        drawing->FillRect(GSFloatRect{rect.x, rect.y, rect.width, rect.height});
        drawing->SetFillColor(GSColor(GSColor::kRGB, 204, 204, 204, 255, 0));
        const float x0 = std::floor(rect.x / cell), y0 = std::floor(rect.y / cell);
        const float x1 = std::ceil((rect.x + rect.width) / cell),
                    y1 = std::ceil((rect.y + rect.height) / cell);
        for (float cy = y0; cy < y1; ++cy) {
            // Starts each row on a cell whose column and row add up to an even number, so the
            // pattern stays fixed to the content whichever part is repainted. With x0 = 0, row 1
            // starts at column 1. The absolute value is needed because fmod keeps a negative sign.
            for (float cx = x0 + std::fmod(std::fabs(x0 + cy), 2.0f); cx < x1; cx += 2) {
                // Cells at the edge are cut to the rectangle, so a partial repaint does not draw
                // beyond it.
                const float l = std::max(cx * cell, rect.x), t = std::max(cy * cell, rect.y);
                const float r = std::min((cx + 1) * cell, rect.x + rect.width);
                const float b = std::min((cy + 1) * cell, rect.y + rect.height);
                if (r > l && b > t)
                    drawing->FillRect(GSFloatRect{l, t, r - l, b - t});
            }
        }
        return;
    }
    // Below 32 none of the 0xE0 bits is set and a plain fill is enough. Otherwise the control
    // frame is drawn as the background, reaching past the content by the border: 200 by 100 with
    // borders of 2 gives 204 by 104 from -2, -2.
    if (m_borderKind < 32) {
        drawing->SetFillColor(GetBackgroundColor());
        drawing->FillRect(GSFloatRect{rect.x, rect.y, rect.width, rect.height});
        return;
    }
    // The layout is settled first because the content size and the insets below depend on it.
    UpdateLayout();
    const GSFrameInsets b = GetBorderInsets();
    (void)DrawControlFrame(drawing, this, m_borderKind & 0xE0,
                           GSIntRect{-b.left, -b.top, m_contentSize.width + b.left + b.right,
                                     m_contentSize.height + b.top + b.bottom},
                           1, kFrameStateEnabled | kFrameStateNotDimmed, 1);
}

// Runs a whole paint: margins, border, then the content inside one drawing. Margins and border
// need the native context, so they are skipped without one, and an empty update rectangle leaves
// out the content and the closing notification.
void GSWindow::Paint(const GSWindowFloatRect& update)
{
    const std::uint64_t start = GetTickCount();
    const std::uint32_t o = GetPaintOptions();
    m_windowStateFlags &= ~kFullRedrawPending;
    RefreshClientRect();
    if ((m_behaviourFlags & kFillsMargins) && !(m_windowStateFlags & kContentFollowsArea))
        EraseMargins(o);
    if (m_paintDC)
        DrawBorder((o & kPaintBuffered) != 0);
    if (m_updateRect.width != 0 && m_updateRect.height != 0) {
        if (GSDrawing* drawing = BeginDrawing()) {
            PaintContent(drawing, update, o);
            EndDrawing(drawing);
        }
        // Emptied before the notification, so that an observer drawing on the window is not
        // limited to the area just painted.
        m_updateRect = GSFrame{};
        if (m_behaviourFlags & kPostsNotifications) {
            // Observers get a pointer to this local copy, which is valid only until Post returns.
            GSWindowFloatRect posted = update;
            GetDefaultNotificationCenter()->Post("GSWindowDidRedraw", this, &posted);
        }
    }
    m_updateRect = GSFrame{};
    m_lastPaintTime = GetTickCount() - start;
}

void GSWindow::PaintContent(GSDrawing* drawing, const GSWindowFloatRect& update, std::uint32_t o)
{
    std::int16_t delegateDrew = 0;
    if (!(o & kPaintBuffered)) {
        // Straight onto the screen: the content draws its own background.
        if (m_delegate && m_delegate->DrawContent(this, drawing, update) != 0)
            return;
        DrawContent(drawing, update);
        if (DrawCustom(nullptr, update) != 0)
            (void)DrawCustom(drawing, update); // what it answers with a drawing is not asked
    } else {
        // Asked once in advance with a null drawing; the answer then decides between content and
        // custom drawing in DrawContentLayers.
        const std::int16_t custom = DrawCustom(nullptr, update);
        const float effective = GetDisplayScale() * GetBackingScale();
        // Drawing without the buffer is possible when there is no checkerboard or alpha option, no
        // drawing margin and no enlargement of whole pixels.
        const bool direct = !(o & (kPaintCheckerboard | kPaintAlphaOverWhite)) &&
                            !((o & kPaintPixelExact) && effective > 1) && m_drawingMargin == 0;
        if (direct) {
            DrawBackground(drawing, false, {0, 0}, update, effective);
            if (m_backgroundWindow && m_backgroundWindow != this)
                DrawBackgroundWindow(drawing, update);
            delegateDrew = DrawContentLayers(drawing, update, custom);
        } else {
            delegateDrew = PaintThroughBuffer(drawing, update, o, custom);
        }
    }
    // A delegate answer of 1 means it has drawn everything, so the pixel grid and the overlay are
    // left out.
    if (delegateDrew == 1)
        return;
    if (o & kPaintBuffered)
        PaintPixelGrid(drawing, o);
    if (!m_delegate || m_delegate->DrawOverlay(this, drawing, update) == 0)
        DrawOverlay(drawing, update);
}

// Shared by the direct and the buffered way. The result is the delegate's answer, which
// PaintContent uses for the grid and overlay; custom drawing that replaces the content gives 0, so
// these still follow.
std::int16_t GSWindow::DrawContentLayers(GSDrawing* drawing, const GSWindowFloatRect& update,
                                         std::int16_t custom)
{
    if (custom == 1) {
        (void)DrawCustom(drawing, update); // it drew itself; the answer tells nothing more
        return 0;
    }
    const std::int16_t delegateDrew = m_delegate ? m_delegate->DrawContent(this, drawing, update) : 0;
    if (delegateDrew == 0)
        DrawContent(drawing, update);
    // Any nonzero answer suppresses the window's own content, but only 1 also suppresses the
    // custom drawing.
    if (delegateDrew != 1 && custom != 0)
        (void)DrawCustom(drawing, update); // on top of the content
    return delegateDrew;
}

// Draws background and content into an off-screen picture and then copies that to the screen in
// one step. If no buffer or drawing can be had, the same layers go straight to the screen.
std::int16_t GSWindow::PaintThroughBuffer(GSDrawing* drawing, const GSWindowFloatRect& update,
                                          std::uint32_t o, std::int16_t custom)
{
    const float effective = GetDisplayScale() * GetBackingScale();
    // In this mode the buffer holds one pixel per content unit and is enlarged at the end, which
    // makes sense only above scale 1.
    const bool pixelExact = (o & kPaintPixelExact) && effective > 1;
    const GSFrame area = Intersect(m_updateRect, m_contentFrame);
    // The margin is in content units. In client pixels it grows with the scale, so 3 at scale 1.5
    // becomes ceil(4.5) = 5; for a pixel-exact paint it stays 3.
    const std::int32_t margin = std::int32_t(
        std::ceil(float(m_drawingMargin) * (((o & kPaintPixelExact) && effective >= 1) ? 1.0f : effective)));
    // Requires that the drawing came from BeginDrawing on a window, since the cast is not checked.
    auto* screen = static_cast<GSScreenDrawing*>(drawing);
    // The back buffer is only asked for its size: it is already as large as the window.
    // When the cached buffer's pixels are held elsewhere, a private buffer serves (kept for the
    // next such paint).
    static PIC* privateBuffer = new (std::nothrow) PIC();
    PIC* buffer = privateBuffer
                      ? GetPrivateCachedBuffer(const_cast<PIC*>(&screen->GetBackBuffer()), 1, true, margin,
                                               *privateBuffer)
                      : GetCachedBuffer(const_cast<PIC*>(&screen->GetBackBuffer()), 1, true, margin);
    // The buffer's rectangle: content pixels (pixel-exact) or client pixels, grown by the margin.
    GSFrame rect = area;
    if (pixelExact) {
        // Rounded outward, widened by the margin and held within the content: an update from 10 to
        // 30 with margin 3 gives 7 to 33.
        const std::int32_t x0 = std::max(0, std::int32_t(std::floor(update.x)) - margin);
        const std::int32_t y0 = std::max(0, std::int32_t(std::floor(update.y)) - margin);
        const std::int32_t x1 =
            std::min(m_contentSize.width, std::int32_t(std::ceil(update.x + update.width)) + margin);
        const std::int32_t y1 =
            std::min(m_contentSize.height, std::int32_t(std::ceil(update.y + update.height)) + margin);
        rect = GSFrame{x0, y0, x1 - x0, y1 - y0};
    } else if (!IsEmptyFrame(rect)) {
        rect = GSFrame{rect.x - margin, rect.y - margin, rect.width + 2 * margin, rect.height + 2 * margin};
    }
    GSDrawing* e = nullptr;
    BufferDrawing* kept = nullptr;
    // A buffer smaller than the rectangle is not used, because part of the paint would be missing
    // after the transfer.
    if (buffer && !IsEmptyFrame(rect) && rect.width <= buffer->GetWidth() &&
        rect.height <= buffer->GetHeight()) {
        // Puts the rectangle's corner at the buffer's origin. At zoom 2 with the frame at 20, no
        // scroll and rect.x at 30, content position 5 maps to 10 + 20 - 30 = 0.
        const GSDrawingMatrix matrix =
            pixelExact
                ? GSDrawingMatrix(1, 0, 0, 1, -double(rect.x), -double(rect.y))
                : GSDrawingMatrix(m_zoom, 0, 0, m_zoom, double(m_contentFrame.x - m_scrollOffset.x - rect.x),
                                  double(m_contentFrame.y - m_scrollOffset.y - rect.y));
        const GSIntRect bounds{0, 0, rect.width, rect.height};
        kept = TakeBufferDrawing(buffer);
        if (kept) {
            kept->drawing.DoSetDeviceMatrix(matrix, bounds);
            e = StartDrawingPass(&kept->drawing, false, false);
            // Handed back at once, because the normal return further down is reached only when a
            // pass was begun.
            if (!e)
                ReturnBufferDrawing(kept);
        } else if ((e = CreateOSPictureDrawingUnbegun(buffer, nullptr, nullptr)) != nullptr) {
            // The kept drawing is busy (a paint within a paint): one of its own for this pass.
            e->SetDeviceMatrix(matrix, bounds);
            e = StartDrawingPass(e, false, true); // deletes the drawing when the pass cannot begin
        }
    }
    // Without a buffer the content goes straight onto the screen.
    GSDrawing* target = e ? e : drawing;
    if (o & kPaintAlphaOverWhite) {
        target->SetFillColor(GSColor::RGBWhite);
        target->FillRect(GSFloatRect{update.x, update.y, update.width, update.height});
    }
    // With alpha over white the white fill already serves as the background. If the checkerboard
    // is asked for too, it is drawn over the white.
    if (!(o & kPaintAlphaOverWhite) || (o & kPaintCheckerboard))
        DrawBackground(target, (o & kPaintCheckerboard) != 0, {0, 0}, update, pixelExact ? 1.0f : effective);
    if (m_backgroundWindow && m_backgroundWindow != this)
        DrawBackgroundWindow(target, update);
    const std::int16_t delegateDrew = DrawContentLayers(target, update, custom);
    if (!e)
        return delegateDrew;
    // The pass must end before the buffer is read, and the kept drawing is handed back only after
    // that.
    EndWindowDrawing(e);
    if (kept)
        ReturnBufferDrawing(kept);
    // The transfer: the buffer onto the screen, enlarged by nearest pixels when pixel-exact.
    const GSIntRect source{0, 0, rect.width, rect.height};
    if (pixelExact) {
        // The screen drawing still has its content matrix here, so a rectangle in content units is
        // enlarged by it during the transfer.
        const std::int32_t mode = drawing->ExchangeInterpolationMode(0);
        drawing->DrawPicture(*buffer, &source,
                             GSFloatRect{float(rect.x), float(rect.y), float(rect.width), float(rect.height)},
                             nullptr, 1.0f);
        (void)drawing->ExchangeInterpolationMode(mode); // the previous mode is back
    } else {
        GSDrawingMatrix device;
        GSIntRect bounds{};
        (void)drawing->GetDeviceMatrix(&device, &bounds); // filled in place
        // The rectangle is already in client pixels; with the content matrix in place it would be
        // scaled and moved a second time.
        drawing->SetDeviceMatrix(GSDrawingMatrix(), bounds);
        drawing->DrawPictureIntRect(*buffer, &source, GSIntRect{rect.x, rect.y, rect.width, rect.height},
                                    nullptr, 1.0f);
        drawing->SetDeviceMatrix(device, bounds);
    }
    return delegateDrew;
}

// Draws over the transferred content, on the screen and not in the buffer, so the lines stay one
// device pixel wide at any zoom.
void GSWindow::PaintPixelGrid(GSDrawing* drawing, std::uint32_t o)
{
    if (!(o & kPaintPixelGrid))
        return;
    const float k = std::max(1.0f, std::floor(GetBackingScale()));
    const float effective = GetDisplayScale() * GetBackingScale();
    // No grid while content pixels are too small. With a backing scale of 2 and a UI factor of 1,
    // the effective scale must reach 12.
    if (effective / (GetUIScaleFactor() * k) < 6.0f)
        return;
    const GSFrame area = Intersect(m_updateRect, m_contentFrame);
    if (IsEmptyFrame(area))
        return;
    GSDrawingMatrix device;
    GSIntRect bounds{};
    (void)drawing->GetDeviceMatrix(&device, &bounds); // filled in place
    // Rows and columns are computed in device pixels, so the content matrix is set aside until the
    // end.
    drawing->SetDeviceMatrix(GSDrawingMatrix(), bounds);
    drawing->SetFillColor(GetPixelGridColor());
    const double ox = double(m_contentFrame.x - m_scrollOffset.x);
    const double oy = double(m_contentFrame.y - m_scrollOffset.y);
    // Every whole content row and column that falls inside the area, one device pixel wide.
    const std::int32_t firstRow = std::max(0, std::int32_t(std::ceil((area.y - oy) / m_zoom - 1e-5)));
    // The limit is included, so the line that closes the last content row is drawn as well. At
    // zoom 8 with no offset and an area starting at 20, the first row is ceil(2.5) = 3, drawn at
    // pixel 24.
    for (std::int32_t y = firstRow; y <= m_contentSize.height; ++y) {
        // The small addition keeps a position such as 23.999999 from falling to pixel 23 through
        // rounding error.
        const std::int32_t row = std::int32_t(std::floor(oy + double(y) * m_zoom + 1e-5));
        if (row >= area.y + area.height)
            break;
        if (row >= area.y)
            drawing->FillIntRect(GSIntRect{area.x, row, area.width, 1});
    }
    const std::int32_t firstColumn = std::max(0, std::int32_t(std::ceil((area.x - ox) / m_zoom - 1e-5)));
    for (std::int32_t x = firstColumn; x <= m_contentSize.width; ++x) {
        const std::int32_t column = std::int32_t(std::floor(ox + double(x) * m_zoom + 1e-5));
        if (column >= area.x + area.width)
            break;
        if (column >= area.x)
            drawing->FillIntRect(GSIntRect{column, area.y, 1, area.height});
    }
    drawing->SetDeviceMatrix(device, bounds);
}

std::int16_t GSWindowDelegate::DrawContentDefault(GSDrawing* drawing, const GSWindowFloatRect& rect)
{
    if (!m_window)
        return 0;
    // A chained delegate passes the request to the one before it and returns that one's answer;
    // otherwise the window draws its own content. Without a window nothing is drawn.
    if (m_chained != 0 && m_previous)
        return m_previous->DrawContent(m_window, drawing, rect);
    m_window->DrawContent(drawing, rect);
    return 0;
}

std::int16_t GSWindowDelegate::DrawOverlayDefault(GSDrawing* drawing, const GSWindowFloatRect& rect)
{
    if (!m_window)
        return 0;
    if (m_chained != 0 && m_previous)
        return m_previous->DrawOverlay(m_window, drawing, rect);
    m_window->DrawOverlay(drawing, rect);
    return 0;
}

// Lets another window's content serve as the backdrop, placed where that window lies relative to
// this one. Its DrawContent is called directly, without asking its delegate.
void GSWindow::DrawBackgroundWindow(GSDrawing* drawing, const GSWindowFloatRect& update)
{
    // Where the background window's content origin lies in this window's content.
    const GSWindowFloatPoint origin = ConvertPointFromWindow({0, 0}, m_backgroundWindow);
    const GSDrawingMatrix saved = drawing->GetMatrix();
    GSDrawingMatrix moved = GSDrawingMatrix::MakeTranslation(origin.x, origin.y);
    moved.Concat(saved); // the move acts first, in the content units of this window
    drawing->SetMatrix(moved);
    // The update is moved into the other window's units: with its origin at 50, 20, an update at
    // 60, 30 becomes 10, 10.
    m_backgroundWindow->DrawContent(drawing,
                                    {update.x - origin.x, update.y - origin.y, update.width, update.height});
    // Put back so that the content drawn afterwards is not shifted by the background's origin.
    drawing->SetMatrix(saved);
}

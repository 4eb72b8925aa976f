// Feedback drawing, the skeleton of the modal loops and the rubber-line loop.

#include "ui/tracking/GSModalTracking.h"

#include "drawing/core/GSDrawing.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "geometry/points/GSRectHelpers.h"
#include "ui/events/GSEventQueue.h"
#include "ui/toolkit/GSAutoScroller.h"
#include "ui/window/GSEventDelegates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Tracks a mouse drag in a modal loop and shows a line or rectangle while it lasts.
// TrackModalRubberLine builds a GSModalLoop, takes events from it, turns each pointer position
// into an aligned and constrained end point, and hands old and new geometry to the feedback
// functions. The delegate's feedback kind picks one of three ways: inverted drawing on the screen,
// a repaint of the window with a painter attached, or drawing done by the delegate alone. A start
// point equal to InvalidTrackPoint means that a rectangle is meant. The alignment and tooltip
// hooks are shared by all loops.
GSTrackAlignmentHook g_alignmentHook = nullptr;
GSTrackToolTipHooks g_toolTipHooks;

// The loop saves and restores this whole group of bits, though it clears just bit 12 while it
// runs.
constexpr std::uint32_t kStateBitsSaved = 0xFF000;   // bits 12-19
constexpr std::uint32_t kStateReportsMoves = 0x1000; // bit 12

// The points may come in any order: (5, 1) and (2, 4) give x 2, y 1, width 3, height 3.
GSTrackRect BoundsOfTwoPoints(GSTrackPoint a, GSTrackPoint b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

bool IsDegenerate(const GSTrackRect& r)
{
    // Both sides must be without extent. A horizontal line, 10 wide and 0 high, is still something
    // to repaint.
    return !(r.width > 0) && !(r.height > 0);
}

// The window rectangle that covers the delegate's bounds (or the line's or rectangle's own box),
// whole pixels, grown by one so that antialiased edges are covered too.
GSWindowFloatRect FeedbackArea(const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate, bool isLine,
                               const GSTrackRect& rect, GSTrackPoint start, GSTrackPoint end)
{
    GSTrackRect bounds = isLine ? BoundsOfTwoPoints(start, end) : rect;
    // The delegate's own bounds replace the box worked out here, so callers set its geometry
    // before asking for the area.
    if (delegate)
        bounds = delegate->GetBounds();
    // A rectangle dragged to the left or upwards has negative sizes. It is turned round first: x
    // 10 with width -4 becomes x 6 with width 4.
    if (bounds.width < 0) {
        bounds.x += bounds.width;
        bounds.width = -bounds.width;
    }
    if (bounds.height < 0) {
        bounds.y += bounds.height;
        bounds.height = -bounds.height;
    }
    const GSTRect<std::int32_t> r = EnclosingIntRect(TransformRectBounds(bounds, matrix));
    return {float(r.x - 1), float(r.y - 1), float(r.width + 2), float(r.height + 2)};
}

GSWindowFloatRect UnionArea(const GSWindowFloatRect& a, const GSWindowFloatRect& b)
{
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Fills either the line or the rectangle and leaves the other as it was. The modifiers are read
// from the keyboard at the time of the call, not from an event.
void SetDelegateGeometry(ModalDrawDelegate* delegate, bool isLine, const GSTrackRect& rect,
                         GSTrackPoint start, GSTrackPoint end, bool takeModifiers)
{
    if (isLine) {
        delegate->start = start;
        delegate->end = end;
    } else {
        delegate->rect = rect;
    }
    if (takeModifiers)
        delegate->modifiers = GetModifierKeyState();
}

// The standard feedback: the solid black hairline in the inverting mode, the line stroked or the
// rectangle framed.
// The feedback pen: the solid black hairline in draw mode 3 (inverting).
void SetInvertingPen(GSDrawing* drawing)
{
    drawing->SetLineStyle(GSLineStyle::ConstructWithWidth(0, GSLineStyle::kSolidMask));
    drawing->SetLineColor(GSColor::Black);
    drawing->SetDrawMode(3);
}

void DrawStandardFeedback(GSDrawing* drawing, bool isLine, const GSTrackRect& rect, GSTrackPoint start,
                          GSTrackPoint end)
{
    SetInvertingPen(drawing);
    if (isLine) {
        drawing->MoveTo(start);
        if (drawing->LineTo(end) == 0)
            drawing->StrokePath(1);
    } else {
        drawing->FrameRect(rect);
    }
}

// Kind 1: the window repaints the area with a delegate attached that draws the feedback (or, with
// no delegate attached, the plain content that removes it).
void InvalidateFeedback(GSWindow* window, const GSWindowFloatRect& area, UserWindowDelegate* painter)
{
    // The painter is attached just for this one request. Callers pass an object on their stack, so
    // it must be detached before they return.
    if (painter)
        painter->Attach(window, true);
    window->SetNeedsDisplayInRect(&area, true);
    if (painter)
        painter->Detach(window);
}

} // namespace

GSTrackPoint InvalidTrackPoint()
{
    // The lowest float serves as a marker that no real coordinate is expected to reach.
    // IsInvalidTrackPoint needs an exact match in both coordinates, so the marker must not go
    // through a matrix first.
    const float lowest = std::numeric_limits<float>::lowest();
    return {lowest, lowest};
}

bool IsInvalidTrackPoint(GSTrackPoint p)
{
    const float lowest = std::numeric_limits<float>::lowest();
    return p.x == lowest && p.y == lowest;
}

// ---- delegates ----------------------------------------------------------------------------------------

ModalDrawDelegate::~ModalDrawDelegate() = default;

// Doing nothing accepts the end as proposed, since the loop reads the delegate's end back after
// this call.
void ModalDrawDelegate::Constrain(GSTrackPoint, GSTrackPoint) {}

// Any answer other than 0 makes the rubber-line loop redraw and notify even if the end has not
// moved.
std::int32_t ModalDrawDelegate::HandleEvent(GSEvent&)
{
    return 0;
}

GSTrackRect ModalDrawDelegate::GetBounds()
{
    return rect;
}

void UpdateDelegateLine(ModalDrawDelegate* delegate, GSTrackPoint start, GSTrackPoint end)
{
    if (!delegate)
        return;
    delegate->start = start;
    delegate->end = end;
    // The rectangle is set along with the line because the default GetBounds answers it.
    delegate->rect = BoundsOfTwoPoints(start, end);
}

GSModalRuberLineDelegate::GSModalRuberLineDelegate()
    : style(GSLineStyle::ConstructWithWidth(0, 0x5555)), color(GSColor::Black)
{
}

void GSModalRuberLineDelegate::Draw(GSDrawing* drawing, std::int16_t)
{
    // Feedback of the own-drawing kind is called with a null drawing.
    if (!drawing)
        return;
    // Mode, colour and style are all set here, replacing the inverting pen that DrawModalFeedback
    // leaves in place for delegates.
    drawing->SetDrawMode(1);
    drawing->SetLineColor(color);
    drawing->SetLineStyle(style);
    drawing->MoveTo(start);
    if (drawing->LineTo(end) == 0)
        drawing->StrokePath(1);
}

GSTrackRect GSModalRuberLineDelegate::GetBounds()
{
    GSTrackRect r = BoundsOfTwoPoints(start, end);
    // A line without length keeps an empty box and is not grown.
    if (r.width == 0 && r.height == 0)
        return r;
    // Each side grows by the full line width: width 3 from (10, 10) to (20, 10) gives x 7, y 7,
    // width 16, height 6. A hairline has width 0 and grows by one device unit scaled for the
    // window, or by 1 without a window.
    float grow = style.width;
    if (!(grow > 0))
        grow = window ? window->ScaleFromDevice(1.0f) : 1.0f;
    return {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
}

UserWindowDelegate::UserWindowDelegate(ModalDrawDelegate* feedback_, const GSDrawingMatrix& matrix_,
                                       bool isRect_, const GSTrackRect& rect_, GSTrackPoint start_,
                                       GSTrackPoint end_)
    : feedback(feedback_), matrix(matrix_), isRect(isRect_), rect(rect_), start(start_), end(end_)
{
}

std::int16_t UserWindowDelegate::DrawContent(GSWindow* window, GSDrawing* drawing,
                                             const GSWindowFloatRect& area)
{
    if (!window || !drawing)
        return 2;
    (void)DrawContentDefault(drawing, area); // the content under the feedback; its answer is ours to replace
    // The feedback geometry is in the caller's space, so the matrix is added for it alone and the
    // window's own is put back afterwards.
    const GSDrawingMatrix saved = drawing->GetMatrix();
    drawing->ConcatMatrix(matrix);
    if (!feedback || feedback->DrawsDefaultFeedback())
        DrawStandardFeedback(drawing, !isRect, rect, start, end);
    if (feedback) {
        // The modifiers are taken here, at the moment of painting, which is why DrawModalFeedback
        // does not ask for them on this path.
        SetDelegateGeometry(feedback, !isRect, rect, start, end, true);
        feedback->Draw(drawing, 1);
    }
    drawing->SetMatrix(saved);
    return 2;
}

// Watches one window for redraws and clears the caller's flag when one is about to happen. The
// flag is held by pointer and must outlive this object.
MRLNotificationDelegate::MRLNotificationDelegate(GSWindow* window_, const GSDrawingMatrix& matrix_,
                                                 ModalDrawDelegate* feedback_, bool* shown_)
    : window(window_), matrix(matrix_), feedback(feedback_), shown(shown_)
{
    Observe(GetDefaultNotificationCenter(), "GSWindowWillRedraw", window);
}

MRLNotificationDelegate::~MRLNotificationDelegate()
{
    StopObserving(GetDefaultNotificationCenter(), "GSWindowWillRedraw", window);
}

void MRLNotificationDelegate::HandleNotification(const GSString&, void*, void*)
{
    // The redraw paints the content over the line: the next move draws it afresh.
    if (shown)
        *shown = false;
}

// ---- feedback drawing ---------------------------------------------------------------------------------

void DrawModalFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                       const GSTrackRect& rect, GSTrackPoint start, GSTrackPoint end, bool takeModifiers,
                       bool updateFirst)
{
    if (!window)
        return;
    // The start point alone tells line from rectangle, and rect is then ignored for a line.
    const bool isLine = !IsInvalidTrackPoint(start);
    const std::int32_t kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
    if (kind == ModalDrawDelegate::kFeedbackOwnDrawing) {
        SetDelegateGeometry(delegate, isLine, rect, start, end, takeModifiers);
        delegate->Draw(nullptr, takeModifiers ? 1 : 0);
        return;
    }
    if (kind == ModalDrawDelegate::kFeedbackInWindow) {
        UserWindowDelegate painter(delegate, matrix, !isLine, rect, start, end);
        // The delegate must hold the new geometry before FeedbackArea asks for its bounds.
        SetDelegateGeometry(delegate, isLine, rect, start, end, false);
        InvalidateFeedback(window, FeedbackArea(matrix, delegate, isLine, rect, start, end), &painter);
        return;
    }
    if (updateFirst)
        window->UpdateWindowAndChildren();
    if (!window->HasNativeWindow())
        return;
    GSScreenWindow target;
    target.handle = window->GetNativeHandle();
    const GSFrame content = window->GetContentFrameRect();
    target.contentFrame = {content.x, content.y, content.width, content.height};
    target.scroll = {window->GetScrollOffset().x, window->GetScrollOffset().y};
    target.zoom = window->GetZoom();
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    if (!drawing)
        return; // no screen to draw on: the loop goes on without feedback
    const GSFrame inner = window->GetInnerRect(false);
    // The clip keeps feedback inside the window's inner rectangle even when the line runs beyond
    // it.
    const GSIntRect clip{inner.x, inner.y, inner.width, inner.height};
    (void)drawing->SetClipIntRect(nullptr, &clip); // no previous clip to give back
    drawing->SetMatrix(matrix);
    if (!delegate || delegate->DrawsDefaultFeedback())
        DrawStandardFeedback(drawing, isLine, rect, start, end);
    if (delegate) {
        // The pen is set again, since the standard feedback that also sets it may have been
        // skipped.
        SetInvertingPen(drawing);
        SetDelegateGeometry(delegate, isLine, rect, start, end, takeModifiers);
        delegate->Draw(drawing, takeModifiers ? 1 : 0);
    }
    EndWindowDrawing(drawing);
}

// Inverted feedback is not removed by inverting it a second time: the area is repainted with plain
// content, as for feedback drawn in the window.
void EraseModalFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                        const GSTrackRect& rect, GSTrackPoint start, GSTrackPoint end)
{
    if (!window)
        return;
    const std::int32_t kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
    if (kind == ModalDrawDelegate::kFeedbackOwnDrawing)
        return; // the delegate removes its own drawing
    const bool isLine = !IsInvalidTrackPoint(start);
    // The delegate gets the old geometry back, so that its bounds cover what is on the screen now.
    if (delegate)
        SetDelegateGeometry(delegate, isLine, rect, start, end, false);
    InvalidateFeedback(window, FeedbackArea(matrix, delegate, isLine, rect, start, end), nullptr);
}

void ToggleLineFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                        GSTrackPoint start, GSTrackPoint end, bool takeModifiers)
{
    DrawModalFeedback(window, matrix, delegate, GSTrackRect{}, start, end, takeModifiers, false);
}

// Replaces one line by another. The shown flag matters on the inverted path alone; the other two
// kinds return before it is read.
void MoveLineFeedback(GSWindow* window, bool shown, const GSDrawingMatrix& matrix,
                      ModalDrawDelegate* delegate, GSTrackPoint oldStart, GSTrackPoint oldEnd,
                      GSTrackPoint newStart, GSTrackPoint newEnd)
{
    if (!window)
        return;
    const std::int32_t kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
    if (kind == ModalDrawDelegate::kFeedbackInWindow) {
        SetDelegateGeometry(delegate, true, {}, oldStart, oldEnd, false);
        GSWindowFloatRect oldArea = FeedbackArea(matrix, delegate, true, {}, oldStart, oldEnd);
        // The order counts: the old area is measured first, and the delegate is left holding the
        // new line for the repaint.
        SetDelegateGeometry(delegate, true, {}, newStart, newEnd, false);
        const GSWindowFloatRect newArea = FeedbackArea(matrix, delegate, true, {}, newStart, newEnd);
        // An old line without length left nothing to clear, so its position does not stretch the
        // repainted area.
        if (IsDegenerate(BoundsOfTwoPoints(oldStart, oldEnd)))
            oldArea = newArea;
        UserWindowDelegate painter(delegate, matrix, false, {}, newStart, newEnd);
        // One repaint of both areas removes the old line and paints the new one together, without
        // a bare state in between.
        InvalidateFeedback(window, UnionArea(oldArea, newArea), &painter);
        return;
    }
    if (kind == ModalDrawDelegate::kFeedbackOwnDrawing) {
        DrawModalFeedback(window, matrix, delegate, {}, newStart, newEnd, true, false);
        return;
    }
    if (shown)
        EraseModalFeedback(window, matrix, delegate, {}, oldStart, oldEnd);
    DrawModalFeedback(window, matrix, delegate, {}, newStart, newEnd, true, false);
}

// Takes the same three ways as MoveLineFeedback but has no shown flag, so the inverted path erases
// the old rectangle each time.
void MoveRectFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                      const GSTrackRect& oldRect, const GSTrackRect& newRect)
{
    if (!window)
        return;
    const GSTrackPoint none = InvalidTrackPoint();
    const std::int32_t kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
    if (kind == ModalDrawDelegate::kFeedbackInWindow) {
        SetDelegateGeometry(delegate, false, oldRect, none, none, false);
        GSWindowFloatRect oldArea = FeedbackArea(matrix, delegate, false, oldRect, none, none);
        SetDelegateGeometry(delegate, false, newRect, none, none, false);
        const GSWindowFloatRect newArea = FeedbackArea(matrix, delegate, false, newRect, none, none);
        if (IsDegenerate(oldRect))
            oldArea = newArea;
        UserWindowDelegate painter(delegate, matrix, true, newRect, none, none);
        InvalidateFeedback(window, UnionArea(oldArea, newArea), &painter);
        return;
    }
    if (kind == ModalDrawDelegate::kFeedbackOwnDrawing) {
        DrawModalFeedback(window, matrix, delegate, newRect, none, none, true, false);
        return;
    }
    EraseModalFeedback(window, matrix, delegate, oldRect, none, none);
    DrawModalFeedback(window, matrix, delegate, newRect, none, none, true, false);
}

void FinishRectFeedback(GSWindow* window, const GSDrawingMatrix& matrix, ModalDrawDelegate* delegate,
                        const GSTrackRect& rect, bool)
{
    if (!window)
        return;
    const GSTrackPoint none = InvalidTrackPoint();
    // For the own-drawing kind this does nothing, because erasing is left to the delegate.
    EraseModalFeedback(window, matrix, delegate, rect, none, none);
}

// Keeps the longer side and changes the shorter one. If the shorter is at least half the longer,
// it is made equal in size with its own direction kept; otherwise it becomes 0. From the origin,
// (10, 6) becomes (10, 10), (10, -6) becomes (10, -10), and (10, 3) becomes (10, 0).
GSTrackPoint ConstrainTo45(GSTrackPoint start, GSTrackPoint end)
{
    float dx = end.x - start.x, dy = end.y - start.y;
    const bool sameSign = (dx >= 0) == (dy >= 0);
    if (std::fabs(dx) > std::fabs(dy)) {
        if (std::fabs(dy) >= 0.5f * std::fabs(dx))
            dy = sameSign ? dx : -dx;
        else
            dy = 0;
    } else {
        if (std::fabs(dx) >= 0.5f * std::fabs(dy))
            dx = sameSign ? dy : -dy;
        else
            dx = 0;
    }
    return {start.x + dx, start.y + dy};
}

// ---- hooks ----------------------------------------------------------------------------------------------

void SetTrackAlignmentHook(GSTrackAlignmentHook hook)
{
    // Null turns alignment off, as Align tests the hook before calling it.
    g_alignmentHook = hook;
}

void SetTrackToolTipHooks(const GSTrackToolTipHooks& hooks)
{
    g_toolTipHooks = hooks;
}

const GSTrackToolTipHooks& GetTrackToolTipHooks()
{
    // This is a reference to the shared set, so a holder sees hooks that are installed later.
    return g_toolTipHooks;
}

// ---- the skeleton ---------------------------------------------------------------------------------------

GSModalLoop::GSModalLoop(GSWindow* window, ModalDrawDelegate* delegate, std::uint32_t options,
                         const GSDrawingMatrix& objectToDocument, const GSDrawingMatrix& documentToWindow,
                         bool autoScroll)
    : m_window(window), m_options(options), m_objectToDocument(objectToDocument),
      m_documentToWindow(documentToWindow), m_objectToWindow(objectToDocument * documentToWindow)
{
    // Both inverses are worked out once, as the loop maps pointer positions back for each event it
    // uses.
    m_windowToObject = m_objectToWindow.Inverted();
    m_windowToDocument = m_documentToWindow.Inverted();
    GetEventNotificationCenter()->Post("GSEventBeginModalLoop", nullptr, nullptr);
    // The cursor object is created even when the loop must not change the cursor; the option
    // merely skips the push.
    m_cursor.emplace(-1);
    if (!(options & kTrackKeepCursor))
        m_cursor->Push(3);
    if (delegate)
        delegate->window = window;
    if (window) {
        // The saved bits must be read before bit 12 is cleared, or the destructor would restore
        // the cleared state.
        const std::uint32_t state = window->GetWindowStateFlags();
        m_savedState = state & kStateBitsSaved;
        window->SetWindowStateFlags(state & ~kStateReportsMoves);
        if (autoScroll)
            m_scroller = std::make_unique<GSAutoScroller>(window);
    }
}

GSModalLoop::~GSModalLoop()
{
    m_scroller.reset();
    // The window may have been closed during the loop, so it is looked up among the live windows
    // before it is touched. Just the saved bits are put back: with 0x1000 saved, a present state
    // of 0x2001 becomes 0x1001, and changes to other bits survive.
    if (m_window && IsLiveWindow(m_window))
        m_window->SetWindowStateFlags((m_window->GetWindowStateFlags() & ~kStateBitsSaved) | m_savedState);
    m_cursor.reset(); // pops the loop's cursor
    GetEventNotificationCenter()->Post("GSEventEndModalLoop", nullptr, nullptr);
}

bool GSModalLoop::Next(GSEvent& event, bool coalesce)
{
    return GetNextInputEvent(event, true, coalesce) != 0;
}

// The hook works in document coordinates, so the point is converted there and back. Without a
// hook, or with alignment switched off, the point comes back unchanged and the answer is 0.
GSTrackPoint GSModalLoop::Align(GSTrackPoint p, const GSEvent& event, std::int16_t* aligned)
{
    std::int16_t answer = 0;
    if (!(m_options & kTrackNoAlignment) && g_alignmentHook) {
        GSTrackPoint d = WindowToDocument(p);
        // The hook gets a copy, so clearing the modifiers does not hide Shift from the snapping
        // that the loop does later.
        GSEvent copy = event;
        if (m_options & kTrackAlignWithoutModifiers)
            ClearEventModifiers(copy);
        answer = g_alignmentHook(m_window, d, copy, std::int32_t((m_options & kTrackAlignModeMask) >> 20));
        p = DocumentToWindow(d);
    }
    if (aligned)
        *aligned = answer;
    return p;
}

GSTrackPoint GSModalLoop::EventPoint(const GSEvent& event) const
{
    // Without a window there is nothing to convert by, and the event's raw position is used.
    return m_window ? m_window->ConvertPointFromWindow({event.fx, event.fy}, nullptr)
                    : GSTrackPoint{event.fx, event.fy};
}

GSTrackPoint GSModalLoop::WindowPoint(const GSEvent& event, std::int16_t* aligned)
{
    return Align(EventPoint(event), event, aligned);
}

bool GSModalLoop::WouldAutoScroll(const GSEvent& event)
{
    return m_scroller && m_scroller->WouldScroll(event, false) != 0;
}

void GSModalLoop::AutoScroll(const GSEvent& event, GSTrackPoint& windowPoint)
{
    if (!m_scroller)
        return;
    (void)m_scroller->HandleEvent(event); // whether a timer event scrolled: the caller redraws anyway
    // The clamp follows the scroll, so it uses the newly visible area. A pointer held outside the
    // window then drags the end along the edge as the content moves.
    windowPoint = ClampToVisible(windowPoint);
}

bool GSModalLoop::IsOverWindow(const GSEvent& event)
{
    // A pointer over another window that covers this one does not count as being over it.
    return m_window && m_window->IsTopmostAtPoint(platform::Point{event.x, event.y}) != 0;
}

GSTrackPoint GSModalLoop::ClampToVisible(GSTrackPoint p)
{
    if (!m_window)
        return p;
    const GSFrame v = m_window->GetVisibleContentRect();
    p.x = std::clamp(p.x, float(v.x), float(v.x + v.width));
    p.y = std::clamp(p.y, float(v.y), float(v.y + v.height));
    return p;
}

void GSModalLoop::Post(const char* name, void* userInfo)
{
    // The option silences the tracking notifications; the begin and end notifications of the loop
    // are posted directly and still go out.
    if (m_options & kTrackNoNotifications)
        return;
    GetEventNotificationCenter()->Post(name, m_window, userInfo);
}

// ---- the rubber-line loop -------------------------------------------------------------------------------

std::int16_t TrackModalRubberLine(GSWindow* window, GSTrackPoint start, GSTrackPoint& end,
                                  const GSDrawingMatrix& documentToWindow, ModalDrawDelegate* delegate,
                                  std::uint32_t options, const GSDrawingMatrix& objectToDocument)
{
    const bool right = (options & kTrackRightButton) != 0;
    const std::uint32_t dragKind = right ? RightMouseDragged : LeftMouseDragged;
    const std::uint32_t upKind = right ? RightMouseUp : LeftMouseUp;
    const std::int32_t kind = delegate ? delegate->GetFeedbackKind() : ModalDrawDelegate::kFeedbackInverted;
    const bool inverted = kind == ModalDrawDelegate::kFeedbackInverted;

    GSModalLoop loop(window, delegate, options, objectToDocument, documentToWindow, true);
    const GSDrawingMatrix& m = loop.ObjectToWindowMatrix();
    // The flag is declared before the watch that points to it, so it is destroyed after it.
    bool shown = false;
    std::unique_ptr<MRLNotificationDelegate> redrawWatch;
    // Other kinds are not drawn straight on the screen past the window's painting, so they need no
    // watch.
    if (inverted)
        redrawWatch = std::make_unique<MRLNotificationDelegate>(window, m, delegate, &shown);
    // Inverted feedback shows the initial line at once. The other kinds start with shown false,
    // which forces their first drawing at the first event that counts.
    if (inverted) {
        ToggleLineFeedback(window, m, delegate, start, end, true);
        shown = true;
        redrawWatch->SetLine(start, end);
    }

    bool cancelled = false, changedAny = false;
    GSEvent event;
    for (;;) {
        if (!loop.Next(event, false)) {
            cancelled = true; // the input is quitting: nothing of the drag is taken
            break;
        }
        // The delegate sees each event before the loop judges it, the cancelling one included.
        const bool forced = delegate && delegate->HandleEvent(event) != 0;
        GSTrackPoint p = loop.WindowPoint(event);
        bool change = false, atSameEnd = false;
        if (loop.WouldAutoScroll(event)) {
            // Scrolling moves the content under the line, so the line is erased while its old
            // place is still right.
            if (shown && inverted) {
                EraseModalFeedback(window, m, delegate, {}, start, end);
                shown = false;
            }
            loop.AutoScroll(event, p);
            change = true;
        } else if ((event.kind & dragKind) && loop.IsOverWindow(event)) {
            change = true;
        } else if ((options & kTrackRedrawEveryEvent) && (event.kind & ModifiersChanged)) {
            // A changed modifier key works on the present end, so pressing Shift snaps the line
            // without a mouse move. An end that is already snapped stays so when Shift is
            // released, until the next drag event.
            change = true;
            atSameEnd = true;
        }
        cancelled = IsCancelInputEvent(event);
        if ((change || forced) && !cancelled) {
            // A redraw that was merely forced by the delegate keeps the end and ignores the
            // event's position.
            GSTrackPoint newEnd = atSameEnd || !change ? end : loop.WindowToObject(p);
            if ((options & kTrackSnap45) && TrackShiftHeld(event))
                newEnd = ConstrainTo45(start, newEnd);
            if (delegate) {
                // The delegate has the last word: it gets the snapped line, may alter its end, and
                // that end is read back.
                UpdateDelegateLine(delegate, start, newEnd);
                delegate->Constrain(start, newEnd);
                newEnd = delegate->end;
            }
            // The test of shown brings the line back after a window redraw has painted over it,
            // even if the end is the same.
            if (!(newEnd == end) || forced || (options & kTrackRedrawEveryEvent) || !shown) {
                MoveLineFeedback(window, shown, m, delegate, start, end, start, newEnd);
                shown = true;
                // A forced redraw does not count as a change. Once set, the flag stays, even if
                // the end returns to where it began.
                if (newEnd != end)
                    changedAny = true;
                end = newEnd;
                if (redrawWatch)
                    redrawWatch->SetLine(start, end);
                const GSTrackPoint p1 = loop.ObjectToDocument(start), p2 = loop.ObjectToDocument(end);
                const GSTrackPoint none = InvalidTrackPoint();
                if (options & kTrackEndPointOnly) {
                    // The payload is a local array, so observers must copy what they want to keep.
                    // With one point to report, the second pair holds the invalid marker.
                    float info[4] = {p2.x, p2.y, none.x, none.y};
                    loop.Post("TwoRPointsNotification", info);
                } else if (options & kTrackObjectEndPointOnly) {
                    // The end is reported in object coordinates here, and in document coordinates
                    // in the other two cases.
                    float info[4] = {end.x, end.y, none.x, none.y};
                    loop.Post("TwoRPointsNotification", info);
                } else {
                    float info[4] = {p1.x, p1.y, p2.x, p2.y};
                    loop.Post("RLineNotification", info);
                    // Both notifications share one array, so a value written by an observer of the
                    // first is seen by those of the second.
                    loop.Post("TwoRPointsNotification", info);
                }
            }
        }
        // The release goes through the steps above like any other event before it ends the loop.
        if (cancelled || InputEventMatches(event, upKind))
            break;
    }
    if (shown)
        EraseModalFeedback(window, m, delegate, {}, start, end);
    // A cancelled drag does not restore end: it keeps the last position taken, so callers must
    // check the answer before using it.
    if (cancelled)
        return kTrackCancelled;
    if ((options & kTrackAnswerUnchanged) && !changedAny)
        return kTrackUnchanged;
    return kTrackDone;
}

std::int16_t TrackModalRubberLineInt(GSWindow* window, GSTPoint<std::int32_t> start,
                                     GSTPoint<std::int32_t>& end, const GSDrawingMatrix& documentToWindow,
                                     std::uint32_t options, const GSDrawingMatrix& objectToDocument)
{
    GSTrackPoint e{float(end.x), float(end.y)};
    const std::int16_t answer = TrackModalRubberLine(window, {float(start.x), float(start.y)}, e,
                                                     documentToWindow, nullptr, options, objectToDocument);
    // Rounding goes towards minus infinity: -0.5 becomes -1, where a plain cast would give 0. The
    // end is written back even when the drag was cancelled.
    end = {std::int32_t(std::floor(e.x)), std::int32_t(std::floor(e.y))};
    return answer;
}

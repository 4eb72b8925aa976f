// Event handling of the toolkit window: the order in which delegate, window, default handling and
// the active document view see an event; keyboard, wheel and hand scrolling; pinch and Ctrl+wheel
// zoom; the space-bar hand-scroll mode; and finding the window under a screen point.

#include "foundation/object/GSNotificationCenter.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEventQueue.h"
#include "ui/framework/CWnd.h"
#include "ui/toolkit/GSWindow.h"
#include "ui/toolkit/GSWindow_p.h"

#include <cmath>

using namespace platform;

namespace {

// Hand-scroll state is process-wide, so all toolkit windows share one mode. Zero means off; any
// other value is what GetHandScrollCursor answered when the key went down, and StartHandScroll
// acts on the value 1.
std::int32_t g_handScrollMode = 0;
// Tells a hold from a tap: it becomes 1 when a further key-down arrives while the mode is already
// on, and the key release reads it to decide whether to replay the key.
std::int16_t g_keyHeld = 0;
// Nonzero while HandleHandScrollKey dispatches its own key-down, so that the nested call does not
// enter the mode again.
std::int16_t g_reentry = 0;
// The cursor shape HandDragScroll replaced with the hand, or -1 when nothing is saved.
std::int16_t g_savedCursor = -1;
ActiveViewEventHandler g_activeView = nullptr;

// Modifier bits outside this mask are ignored when HandleScrollKey compares modifiers.
constexpr std::uint32_t kModifierCompareMask = 0x4F;

} // namespace

void SetActiveViewEventHandler(ActiveViewEventHandler handler)
{
    g_activeView = handler;
}

std::int16_t IsHandScrollMode()
{
    return g_handScrollMode != 0;
}

std::int32_t GetHandScrollMode()
{
    return g_handScrollMode;
}

void SetHandScrollMode(std::int32_t mode)
{
    // Setting the mode it already has keeps the held flag; a real change clears it, so a hold from
    // one mode is not counted for the next.
    if (mode != g_handScrollMode) {
        g_handScrollMode = mode;
        g_keyHeld = 0;
    }
}

std::int16_t GSWindow::HandleEvent(GSEvent& event)
{
    // A window destroyed by a handler is not touched again; the event counts as handled.
    if (m_delegate) {
        if (std::int16_t r = m_delegate->HandleEvent(this, event))
            return r;
        // The delegate may have destroyed this window, so liveness is checked by pointer before a
        // member is read. The same holds after PreHandleEventOf below.
        if (!IsLiveWindow(this))
            return 1;
    }
    if (std::int16_t r = PreHandleEventOf(event))
        return r;
    if (!IsLiveWindow(this))
        return 1;
    const std::int16_t r = DefaultHandleEvent(event);
    // The active view is a last resort: it sees an event that default handling left at 0, and then
    // only if a bit of its kind is set in m_eventForwardMask.
    if (r != 0 || !(event.kind & m_eventForwardMask))
        return r;
    return g_activeView ? g_activeView(event) : r;
}

// Returns 1 when the key is a scrolling key, even if the content could not move. Whether it moved
// goes to result, which may be null.
std::int16_t GSWindow::HandleScrollKey(const GSEvent& event, std::int16_t* result)
{
    if (!(event.kind & KeyDown) || (event.kind & CharacterFlag))
        return 0;
    const std::uint32_t a = event.modifiers & kModifierCompareMask;
    // Shift alone is accepted; Shift together with another compared modifier is not, and the key
    // stays free for others.
    if (a != 0 && a != kModifierShift)
        return 0;
    const bool shift = a == kModifierShift;
    // (vertical?, action) without and with Shift.
    struct Entry
    {
        std::int32_t key;
        bool vertical;
        std::int32_t action;
        bool shiftVertical;
        std::int32_t shiftAction;
    };
    // Shift either enlarges the step or turns the direction. Shift+Up stays vertical but uses
    // action 2, the one plain Page Up uses, while Shift+Page Up keeps action 2 and scrolls
    // horizontally.
    static constexpr Entry kTable[] = {
        {kKeyCodeUp, true, 0, true, 2},      {kKeyCodeDown, true, 1, true, 3},
        {kKeyCodeLeft, false, 0, false, 2},  {kKeyCodeRight, false, 1, false, 3},
        {kKeyCodeHome, true, 6, false, 7},   {kKeyCodeEnd, true, 7, false, 6},
        {kKeyCodePageUp, true, 2, false, 2}, {kKeyCodePageDown, true, 3, false, 3},
    };
    for (const Entry& e : kTable) {
        if (e.key != event.key)
            continue;
        const bool vertical = shift ? e.shiftVertical : e.vertical;
        const std::int32_t action = shift ? e.shiftAction : e.action;
        const std::int16_t r = vertical ? ScrollVertically(action, 0) : ScrollHorizontally(action, 0);
        if (result)
            *result = r;
        return 1;
    }
    return 0;
}

std::int16_t GSWindow::DefaultHandleEvent(GSEvent& event)
{
    const std::uint32_t b = m_behaviourFlags;
    // At most one of these three branches runs for an event. A key-down that is no scrolling key
    // falls through to the gesture and wheel tests, not to the hand-drag branches.
    if ((b & kKeyboardScrolling) && (event.kind & KeyDown)) {
        if (HandleScrollKey(event, nullptr))
            return 1;
    } else if (b & kHandDragScroll) {
        if (std::int16_t r = HandDragScroll(event))
            return r;
    } else if ((b & kMiddleButtonScroll) && (event.kind & OtherMouseDown)) {
        if (std::int16_t r = TrackHandScroll(event))
            return r;
    }
    if ((b & kZoomGestures) && (event.kind & Gesture)) {
        if (event.deviceOrPhase != kGestureZoom)
            return 0;
        // An end event is consumed here. Passing it on would start the loop in HandlePinchZoom for
        // a pinch that is already over.
        if (IsGestureEnd(event))
            return 1;
        HandlePinchZoom(event);
        return 1;
    }
    if (!(event.kind & ScrollWheel))
        return 0;
    if ((b & kZoomGestures) && (event.modifiers & kModifierControl)) {
        ZoomByWheelEvent(event);
        return 1;
    }
    if (std::int16_t r = TrackHandScroll(event))
        return r;
    // Reached when the wheel moved nothing. If the content frame has exactly the device size the
    // event is left for others; otherwise it is taken, so a wheel turned at the end of the content
    // goes no further.
    if (m_contentFrame.width == m_deviceSize.width && m_contentFrame.height == m_deviceSize.height)
        return 0;
    return 1;
}

// Runs its own event loop until the pinch ends, so other input events read meanwhile are dropped.
// Each zoom event multiplies the scale by deltaX + 1: a deltaX of 0.1 gives a factor of 1.1.
void GSWindow::HandlePinchZoom(GSEvent& first)
{
    const WindowHandle self = GetNativeHandle();
    // Loss of focus can end the pinch only if this window or a descendant had it at the start;
    // otherwise a pinch over an unfocused window would stop at its first event.
    const bool hadFocus = self && (GetFocus() == self || IsDescendant(GetFocus(), self));
    bool zoomed = false;
    GSWindowFloatPoint last{first.fx, first.fy};
    GSEvent e;
    while (GetNextInputEvent(e, true)) {
        if (IsGestureEnd(e))
            break;
        // A pinch also ends on Escape, a press, the start of another gesture or focus loss, so
        // that a lost end event never leaves the window zooming with every later gesture.
        if (IsCancelInputEvent(e) || (e.kind & (LeftMouseDown | OtherMouseDown)) ||
            ((e.kind & Gesture) && e.deviceOrPhase == kGestureBegin))
            break;
        if (hadFocus && GetFocus() != self && !IsDescendant(GetFocus(), self))
            break;
        if ((e.kind & Gesture) && e.deviceOrPhase == kGestureZoom) {
            last = GSWindowFloatPoint{e.fx, e.fy};
            ZoomBy(e.deltaX + 1, false, last, true);
            zoomed = true;
            // The loop keeps control between steps, so the new scale is painted here at once
            // unless redrawing is suspended.
            if (HasNativeWindow() && GetRedrawSuspensionCount() == 0)
                UpdateWindowAndChildren();
        }
    }
    // Runs whichever way the loop ended. The factor 1.0 asks for no further scaling; the call
    // passes true where the steps passed false.
    if (zoomed)
        ZoomBy(1.0f, true, last, true);
}

void GSWindow::ZoomByWheelEvent(const GSEvent& event)
{
    const float f = GetWheelZoomFactor(event);
    // A factor within 0.00001 of 1 is dropped, though DefaultHandleEvent still counts the
    // Ctrl+wheel event as handled.
    if (std::fabs(f - 1) >= 1e-5f)
        ZoomBy(f, true, GSWindowFloatPoint{event.fx, event.fy}, true);
}

// A wheel event scrolls once and returns what ScrollByClamped answers. A press runs a loop until
// its button is released and then returns 1. Content that fits in both directions gives 0.
std::int16_t GSWindow::TrackHandScroll(GSEvent& event)
{
    if (m_contentFrame.width >= m_deviceSize.width && m_contentFrame.height >= m_deviceSize.height)
        return 0;
    if (event.kind & ScrollWheel) {
        const float hx = float(m_lineStepX) * event.deltaX;
        const float vy = float(m_lineStepY) * event.deltaY;
        // Rounds to whole pixels, then negates: a line step of 16 and a delta of 1 give
        // floor(16.49) = 16 and so a scroll of -16.
        std::int32_t dx = -std::int32_t(std::floor(hx + 0.49f));
        std::int32_t dy = -std::int32_t(std::floor(vy + 0.49f));
        if (m_windowStateFlags & kSwappedWheel)
            std::swap(dx, dy);
        return ScrollByClamped(dx, dy);
    }
    std::uint32_t endKind = LeftMouseUp, moveKind = LeftMouseDragged;
    if (event.kind & RightMouseDown) {
        endKind = RightMouseUp;
        moveKind = RightMouseDragged;
    } else if (event.kind & OtherMouseDown) {
        endKind = OtherMouseUp;
        moveKind = OtherMouseDragged;
        const std::int32_t button = (event.buttons & kButtonMiddle) ? 2 : 3;
        // A press of a middle or further button counts once it becomes a drag. A false answer
        // leaves the event unhandled, so a plain click keeps its meaning.
        if (!WaitForDragOrRelease(button, 3, nullptr, 0))
            return 0;
    }
    ScopedCursor hand(kCursorOpenHand);
    m_windowStateFlags |= kHandScrollTracking;
    std::int32_t lastX = event.x, lastY = event.y;
    GSEvent e;
    while (GetNextInputEvent(e, true)) {
        if (e.kind & moveKind) {
            (void)ScrollByClamped(lastX - e.x, lastY - e.y); // at an end the content stays
            // The position advances even when the scroll was clamped, so after pulling past an end
            // the content follows as soon as the pointer turns back.
            lastX = e.x;
            lastY = e.y;
        }
        if (InputEventMatches(e, endKind))
            break;
    }
    m_windowStateFlags &= ~kHandScrollTracking;
    return 1;
}

std::int16_t GSWindow::HandDragScroll(GSEvent& event)
{
    const std::uint32_t m = (m_behaviourFlags >> kHandDragModifierShift) & 0xFF;
    // The required modifiers sit in one byte of the behaviour flags. Zero means none are needed;
    // otherwise the match is exact, and an extra modifier disallows the drag.
    bool allowed = m == 0 || (event.modifiers & 0xFF) == m;
    const bool middle = (event.kind & OtherMouseDown) && event.buttons == kButtonMiddle;
    const bool fits =
        m_contentFrame.width >= m_deviceSize.width && m_contentFrame.height >= m_deviceSize.height;
    if (middle)
        allowed = true;
    if (allowed && !fits) {
        // Saved once per hand period. Saving again while the hand is showing would store the hand
        // itself and lose the real shape.
        if (g_savedCursor < 0)
            g_savedCursor = m_cursorShape;
        if (m_cursorShape != kCursorOpenHand)
            SetCursorShape(kCursorOpenHand, false);
    }
    std::int16_t result = 0;
    if (allowed && ((event.kind & LeftMouseDown) || middle)) {
        (void)TrackHandScroll(event); // a press that scrolls nothing still counts as taken
        result = 1;
    }
    bool keep = allowed && !middle;
    // Asks for the present key state, because the modifier may have been released during the
    // tracking loop, which the original event cannot show.
    if (keep && m != 0)
        keep = (GetModifierKeyState() & 0xFF) == m;
    if (!keep && g_savedCursor >= 0) {
        SetCursorShape(g_savedCursor, false);
        g_savedCursor = -1;
    }
    return result;
}

std::int32_t GSWindow::GetHandScrollCursor(const GSEvent&, std::int32_t key, std::int16_t* cursor)
{
    if (key == 32) {
        if (cursor)
            *cursor = kCursorOpenHand;
        return 1;
    }
    if (cursor)
        *cursor = 0;
    // For keys other than space the present mode is returned, so HandleHandScrollKey sees no
    // change of mode.
    return g_handScrollMode;
}

std::int16_t GSWindow::StartHandScroll(GSEvent& event)
{
    if (g_handScrollMode == 1 && (event.kind & LeftMouseDown)) {
        (void)TrackHandScroll(event); // the press belongs to the mode either way
        return 1;
    }
    return 0;
}

void GSWindow::EndHandScroll()
{
    // PopCursor pairs with the PushCursor in HandleHandScrollKey, hence the test that a mode is
    // on.
    if (g_handScrollMode != 0) {
        g_handScrollMode = 0;
        g_keyHeld = 0;
        PopCursor();
    }
}

// Key-down enters the mode, a repeat marks it as held, and key-up leaves it. A left press in mode
// 1 scrolls and then ends the mode, so the later key-up finds mode 0 and replays nothing.
std::int16_t GSWindow::HandleHandScrollKey(GSEvent& event, std::int32_t k)
{
    if (g_reentry)
        return 0;
    const bool matches = event.key == k || (k == 32 && event.key == 160);
    std::int16_t result = 0;
    if (((event.kind & KeyDown) && matches) || ((event.kind & ModifiersChanged) && g_handScrollMode != 0)) {
        std::int16_t cursor = 0;
        const std::int32_t c = GetHandScrollCursor(event, k, &cursor);
        if (c == g_handScrollMode) {
            if (cursor != GetTopCursor())
                SetTopCursor(cursor);
            g_keyHeld = 1;
        } else {
            // The old mode ends first, which pops its cursor, so a change of mode leaves one
            // pushed cursor and not two.
            EndHandScroll();
            if (m_behaviourFlags & kPostsNotifications)
                GetDefaultNotificationCenter()->Post("GSWindowWillRedraw", this, nullptr);
            g_handScrollMode = c;
            g_keyHeld = 0;
            PushCursor(cursor);
        }
        result = 1;
    } else if ((event.kind & KeyUp) && matches) {
        if (g_handScrollMode == 0)
            return result;
        // Read before EndHandScroll, which clears the flag.
        const std::int16_t held = g_keyHeld;
        EndHandScroll();
        if (held)
            return 1;
        // Only tapped: the key's ordinary meaning takes effect.
        GSEvent down = event;
        down.kind = (event.kind & ~std::uint32_t(KeyUp)) | KeyDown;
        g_reentry = 1;
        (void)DispatchEvent(this, down, 0); // whoever takes the key handles it
        g_reentry = 0;
        return result;
    } else if (g_handScrollMode != 0 && StartHandScroll(event)) {
        EndHandScroll();
        return 1;
    }
    return result;
}

// Takes the first visible window in the chain that contains the point. A later one replaces it
// only when it shares the candidate's native window or lies inside it.
GSWindow* TopmostWindowAt(Point p, GSWindow* exclude)
{
    GSWindow* candidate = nullptr;
    for (GSChain* c = GetWindowChainHead(); c; c = c->Next()) {
        GSWindow* w = dynamic_cast<GSWindow*>(c);
        if (!w || w == exclude || !w->HasNativeWindow() || !IsWindowVisible(w->GetNativeHandle()))
            continue;
        const GSFrame f = w->GetWindowFrame(true);
        // The right and bottom edges are outside: a frame at x 10 with width 20 covers 10 to 29.
        if (p.x < f.x || p.x >= f.x + f.width || p.y < f.y || p.y >= f.y + f.height)
            continue;
        if (!candidate) {
            candidate = w;
        } else {
            const WindowHandle ch = candidate->GetNativeHandle();
            const WindowHandle wh = w->GetNativeHandle();
            if (ch == wh || IsDescendant(wh, ch))
                candidate = w;
        }
    }
    return candidate;
}

GSWindow* FindWindowAtPoint(Point p, GSWindow* passOver, bool fallBack)
{
    const WindowHandle native = WindowFromPoint(p);
    if (native) {
        CWnd* object = CWnd::FromHandle(native);
        if (FindGSWindow(object)) {
            // Windows that share a native window: the newest first.
            for (GSChain* c = GetWindowChainHead(); c; c = c->Next()) {
                GSWindow* candidate = dynamic_cast<GSWindow*>(c);
                if (!candidate || candidate->GetNativeWindow() != object)
                    continue;
                if (candidate == passOver) {
                    if (GSWindow* other = TopmostWindowAt(p, passOver))
                        return other;
                    // Nothing else lies under the passed-over window, so the search stops and
                    // fallBack decides the answer.
                    break;
                }
                if (candidate->HitTest(p, 0) != 0)
                    return candidate;
            }
        }
    }
    return fallBack ? TopmostWindowAt(p, passOver) : nullptr;
}

std::int16_t GSWindow::IsTopmostAtPoint(Point p)
{
    if (!HasNativeWindow())
        return 0;
    // The screen position is refreshed first, since the point is converted to client coordinates
    // with it.
    RefreshClientRect();
    const std::int32_t x = p.x - m_screenClientRect.x, y = p.y - m_screenClientRect.y;
    const GSFrame& f = m_contentFrame;
    if (x < f.x || x >= f.x + f.width || y < f.y || y >= f.y + f.height)
        return 0;
    // Without the fallback, another program's window over the point gives null, and this window
    // then does not count as topmost.
    return FindWindowAtPoint(p, nullptr, false) == this;
}

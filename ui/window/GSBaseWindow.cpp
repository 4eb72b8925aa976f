// The native window base: window state, redraw suspension, scrolling, anchored layout and the
// window's own scroll bars.

#include "ui/window/GSBaseWindow.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "ui/framework/CWinApp.h"
#include "ui/framework/CWnd.h"
#include "ui/window/GSNativeWindow.h"
#include "ui/window/GSScrollerControl.h"
#include "ui/window/GSWindowFrames.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Carries out window operations on the handle behind GetNativeWindow, looked up afresh by each
// operation, so that a missing window mostly means doing nothing. The anchored layout works from a
// capture: SetLayoutParent and SetFrame record the parent's and the window's frames, and
// ApplyLayout later derives the new frame from them. SetScrollBar feeds either native bars, kept
// as style bits and stored values, or scroller controls owned here, whose actions return through
// HandleScrollBarAction to HandleScroll. The modes and progress marks of these parts share the
// bits of m_stateFlags.
DarkInterfaceQuery g_darkQuery = nullptr;

// Rounds to the nearest whole number, with an exact half going down: 2.5 gives 2, 2.6 gives 3 and
// -2.5 gives -3.
float Rd(float v)
{
    return std::floor(v + 0.49f);
}

// The anchor flags of one axis of the anchored layout: the near and far edges (left and right, top
// and bottom), growth by half the parent's growth while keeping the near or the far edge, and the
// proportional position and size.
struct AxisAnchors
{
    std::uint32_t nearEdge, farEdge, halfNear, halfFar, position, size;
};
constexpr AxisAnchors kHorizontalAnchors{
    GSBaseWindow::kAnchorLeft,          GSBaseWindow::kAnchorRight,
    GSBaseWindow::kAnchorHalfWidthLeft, GSBaseWindow::kAnchorHalfWidthRight,
    GSBaseWindow::kAnchorProportionalX, GSBaseWindow::kAnchorProportionalWidth};
constexpr AxisAnchors kVerticalAnchors{
    GSBaseWindow::kAnchorTop,           GSBaseWindow::kAnchorBottom,
    GSBaseWindow::kAnchorHalfHeightTop, GSBaseWindow::kAnchorHalfHeightBottom,
    GSBaseWindow::kAnchorProportionalY, GSBaseWindow::kAnchorProportionalHeight};

// A stretch of one axis: its start and length.
struct Span
{
    std::int32_t start, size;
};

// Lays out one axis of a window: n the parent's new client span, p and w the parent's and the
// window's spans at the capture, c the window's present span; start and size start as c's and
// receive the result. Both axes go through here, so that they follow the same rules.
void LayOutAxis(std::uint32_t a, const AxisAnchors& k, Span n, Span p, Span w, Span c, std::int32_t& start,
                std::int32_t& size)
{
    // Before a capture the parent span is empty: the proportional rules would divide by zero.
    const float ps = p.size > 0 ? float(p.size) : 1.0f;
    // The margins are those of the capture: in a parent span from 0 to 400, a window at 300 with
    // length 80 has the near margin 300 and the far margin 20.
    const std::int32_t nearMargin = w.start - p.start;
    const std::int32_t farMargin = (p.start + p.size) - (w.start + w.size);
    auto proportionalSize = [&] { return std::int32_t(Rd(float(w.size) / ps * float(n.size))); };
    // Held at the near edge, the window keeps its present start and only the size is worked out.
    // The far edge wins over half growth, and that over the proportional size. With margins of 10
    // and 10, a parent grown from 400 to 500 gives the size 480; half growth of a window of 100
    // gives 150.
    if (a & k.nearEdge) {
        if (a & k.farEdge)
            size = n.size - nearMargin - farMargin;
        else if (a & k.halfNear)
            size = w.size + (n.size - p.size) / 2;
        else if (a & k.size)
            size = proportionalSize();
        else
            size = c.size;
    } else if (a & k.farEdge) {
        // A parent of 400 with a window at 100, 200 long, has a far margin of 100. At a parent
        // size of 600 the offset becomes 150 and the size 600 - 100 - 150 = 350.
        if (a & k.position) {
            // The near edge keeps its proportional place, the far edge its margin.
            const std::int32_t o = std::int32_t(Rd(float(nearMargin) / ps * float(n.size)));
            start = n.start + o;
            size = n.size - farMargin - o;
        } else {
            if (a & k.halfFar)
                size = w.size + (n.size - p.size) / 2;
            else if (a & k.size)
                size = proportionalSize();
            else
                size = c.size;
            // The start depends on the new size, so it comes last: in a parent span from 0 to 500,
            // a size of 80 and a far margin of 20 give the start 400.
            start = n.start + n.size - size - farMargin;
        }
    } else if ((a & k.position) && (a & k.size)) {
        // Start and size are rounded separately, so the far edge can land a unit away from its
        // exact proportional place.
        start = n.start + std::int32_t(Rd(float(nearMargin) * (1.0f / ps) * float(n.size)));
        size = std::int32_t(Rd(float(w.size) * (1.0f / ps) * float(n.size)));
    } else if (a & k.position) {
        // The centre keeps its proportional place (the half of an odd length included).
        const float half = float(w.size) * 0.5f;
        // A window at 100 with length 50 in a parent of 400 has its centre at 125. In a parent of
        // 600 starting at 0 the centre moves to 187.5, and the start to 162.5, rounded to 162.
        start = std::int32_t(
            Rd((float(w.start) + half - float(p.start)) / ps * float(n.size) + float(n.start) - half));
        size = c.size;
    } else if (a & k.size) {
        size = proportionalSize();
        start = c.start - (size - w.size) / 2;
    }
}

// Every descendant of a window, depth first (each child, then its children), visible ones only
// when asked.
void CollectDescendants(WindowHandle window, bool visibleOnly, std::vector<WindowHandle>& out)
{
    for (WindowHandle child : GetChildWindows(window)) {
        // The skip comes before the recursion, so a hidden child takes its whole subtree out of
        // the list, visible grandchildren included.
        if (visibleOnly && !(GetWindowStyle(child) & kStyleVisible))
            continue;
        out.push_back(child);
        CollectDescendants(child, visibleOnly, out);
    }
}

} // namespace

void SetDarkInterfaceQuery(DarkInterfaceQuery query)
{
    g_darkQuery = query;
}

std::int16_t NativeWindowFollowsDarkInterface(const CWnd* window)
{
    // Until a query is registered the answer is 0. FollowsDarkInterface caches what it gets here,
    // so a query registered later is seen by a window only after ForgetDarkInterfaceState.
    if (!window || !g_darkQuery)
        return 0;
    return g_darkQuery(window);
}

GSBaseWindow::GSBaseWindow() = default;

GSBaseWindow::~GSBaseWindow()
{
    // The bars are owned here although their windows are made inside an ancestor's window. Their
    // action handlers hold a pointer to this object, so the bars must not outlive it.
    delete m_verticalBar;
    m_verticalBar = nullptr;
    delete m_horizontalBar;
    m_horizontalBar = nullptr;
}

// ---- virtual defaults -----------------------------------------------------------------------------

void* GSBaseWindow::QueryInterface(const char*)
{
    return nullptr;
}

float GSBaseWindow::GetBackingScale() const
{
    (void)GetNativeWindow();
    // With this default ToBackingPoint returns its point unchanged.
    return 1.0f;
}

WindowHandle GSBaseWindow::GetNativeHandle() const
{
    CWnd* window = GetNativeWindow();
    // A handle whose window is gone counts as no window, so callers need to test only for
    // kNoWindow before they use the result.
    return window && IsWindow(window->GetSafeHwnd()) ? window->GetSafeHwnd() : kNoWindow;
}

bool GSBaseWindow::HasNativeWindow() const
{
    return GetNativeHandle() != kNoWindow;
}

bool GSBaseWindow::IsActive() const
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return false;
    WindowHandle active = GetActiveWindow();
    if (!active)
        return false;
    // A child window also counts as active while the window it lies in is the active one.
    return active == self || IsDescendant(self, active);
}

bool GSBaseWindow::IsMinimized() const
{
    return IsNativeMinimized(GetNativeHandle());
}

void GSBaseWindow::Minimize()
{
    MinimizeNativeWindow(GetNativeHandle());
}

bool GSBaseWindow::IsMaximized() const
{
    return IsNativeMaximized(GetNativeHandle());
}

void GSBaseWindow::Maximize()
{
    MaximizeNativeWindow(GetNativeHandle());
}

void GSBaseWindow::Restore()
{
    RestoreNativeWindow(GetNativeHandle());
}

void GSBaseWindow::SetAlpha(float alpha)
{
    SetNativeAlpha(GetNativeHandle(), alpha);
}

GSFrame GSBaseWindow::GetClientFrame(bool screen) const
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return GSFrame{};
    GSFrame frame = FrameFromRect(GetClientRect(self));
    if (screen) {
        // The client rectangle is relative to the window's own client area, so screen coordinates
        // need only the place of that area's origin added.
        Point origin = ClientToScreen(self, Point{0, 0});
        frame.x += origin.x;
        frame.y += origin.y;
    }
    return frame;
}

GSContentInsets GSBaseWindow::GetContentInsets() const
{
    return GSContentInsets{};
}

void GSBaseWindow::ParentDidResize(std::int16_t) {}

void GSBaseWindow::SetTitle(const GSString& text)
{
    SetNativeTitle(GetNativeHandle(), text);
}

GSString GSBaseWindow::GetTitle() const
{
    return GetNativeTitle(GetNativeHandle());
}

std::int32_t GSBaseWindow::QueryPoint(Point)
{
    return 0;
}

bool GSBaseWindow::HandleContextClick(Point)
{
    return false;
}

bool GSBaseWindow::PreHandleEvent(const void*)
{
    return false;
}

GSFrame GSBaseWindow::GetUpdateFrame() const
{
    return GSFrame{};
}

std::int32_t GSBaseWindow::HandleScroll(std::int32_t, std::int32_t, std::int32_t)
{
    // Movements of the window's own bars end here, with no effect, unless a derived class
    // overrides the method.
    return 0;
}

bool GSBaseWindow::MakeRoomForScrollBar(std::int32_t, const GSFrame&)
{
    // True lets ShowOwnScrollBar shrink the window by the bar's thickness; an override that
    // returns false keeps the window's frame as it is.
    return true;
}

bool GSBaseWindow::ReturnScrollBarRoom(std::int32_t, const GSFrame&)
{
    // The counterpart for removal: true allows HideOwnScrollBar to grow the window back, subject
    // to the state flags tested there.
    return true;
}

// ---- the native window ------------------------------------------------------------------------------

bool GSBaseWindow::IsNativeWindow(const CWnd* window) const
{
    WindowHandle self = GetNativeHandle();
    // Handles are compared, not objects, so a different CWnd that stands for the same native
    // window matches too.
    return self && window && window->GetSafeHwnd() == self;
}

bool GSBaseWindow::ContainsNativeWindow(const CWnd* window) const
{
    WindowHandle self = GetNativeHandle();
    if (!self || !window)
        return false;
    WindowHandle h = window->GetSafeHwnd();
    // The window itself counts as contained, not only its descendants.
    return h == self || IsDescendant(h, self);
}

CWnd* GSBaseWindow::GetParentNativeWindow() const
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return nullptr;
    WindowHandle parent = GetParentWindow(self);
    return parent ? CWnd::FromHandle(parent) : nullptr;
}

CWnd* GSBaseWindow::GetFirstChildWindow() const
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return nullptr;
    std::vector<WindowHandle> children = GetChildWindows(self);
    return children.empty() ? nullptr : CWnd::FromHandle(children.front());
}

CWnd* GSBaseWindow::GetTopLevelWindow() const
{
    WindowHandle top = GetTopLevelOf(GetNativeHandle());
    return top ? CWnd::FromHandle(top) : nullptr;
}

void GSBaseWindow::Close()
{
    // The handle is kept in a local because the check after the message must not read a member of
    // an object that may be gone.
    WindowHandle self = GetNativeHandle();
    // The closing mark stops a second Close or a Destroy that is called while the first request is
    // still being handled.
    if (!self || (m_stateFlags & kClosing))
        return;
    m_stateFlags |= kClosing;
    SendWindowMessage(self, msg::Close, 0, 0);
    // The window's handling of the request may have destroyed the window, and with it this
    // object: nothing of the object is touched unless the window still stands.
    if (!IsWindow(self))
        return;
    // The window still stands: its handling of the request kept it open. The veto holds, and a
    // later Close may ask again.
    m_stateFlags &= ~std::uint32_t(kClosing);
}

void GSBaseWindow::Destroy()
{
    WindowHandle self = GetNativeHandle();
    if (!self || (m_stateFlags & kClosing))
        return;
    // Set before the window goes, so that a Close or Destroy reached during the destruction
    // returns at once. The mark is not taken back, and no member is touched after the call, as the
    // object may go with its window.
    m_stateFlags |= kClosing;
    (void)DestroyWindow(self); // the handle was checked: the window goes
}

void GSBaseWindow::Show(bool activate)
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    // The bars are not children of this window but of an ancestor, so they do not appear or vanish
    // with it and have to be switched along. A bar that does not exist is passed over.
    if (m_stateFlags & kOwnScrollBars) {
        ShowScrollBarControl(kHorizontalBar, true);
        ShowScrollBarControl(kVerticalBar, true);
    }
    (void)ShowWindow(self, activate ? ShowCommand::Show : ShowCommand::ShowNoActivate);
}

void GSBaseWindow::Hide()
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    // The bars go first, for the same reason as in Show: hiding the window alone would leave them
    // standing in the ancestor.
    if (m_stateFlags & kOwnScrollBars) {
        ShowScrollBarControl(kHorizontalBar, false);
        ShowScrollBarControl(kVerticalBar, false);
    }
    (void)ShowWindow(self, ShowCommand::Hide);
}

void GSBaseWindow::SetFocus()
{
    if (WindowHandle self = GetNativeHandle())
        (void)platform::SetFocus(self);
}

void GSBaseWindow::SetMouseTransparent(bool on)
{
    SetNativeMouseTransparent(GetNativeHandle(), on);
}

void GSBaseWindow::CenterOverOwner()
{
    CenterNativeWindow(GetNativeHandle());
}

void GSBaseWindow::SetParentWindow(const GSBaseWindow* parent)
{
    // A null parent and a parent object without a native window have the same result: the window
    // is set to have no parent.
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    (void)platform::SetParentWindow(self, parent ? parent->GetNativeHandle()
                                                 : kNoWindow); // a refused parent changes nothing
}

bool GSBaseWindow::IsVisible() const
{
    WindowHandle self = GetNativeHandle();
    return self && IsWindowVisible(self);
}

bool GSBaseWindow::IsChildWindow() const
{
    WindowHandle self = GetNativeHandle();
    return self && (GetWindowStyle(self) & kStyleChild);
}

bool GSBaseWindow::IsOnScreen() const
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return false;
    Rect visible = GetWindowRect(self);
    // The window's rectangle is cut by each ancestor's in turn up to the first window that is not
    // a child, so a window scrolled out of its parent is found to be off screen. Hidden state is
    // not looked at, only geometry.
    for (WindowHandle h = self; GetWindowStyle(h) & kStyleChild;) {
        h = GetParentWindow(h);
        if (!h)
            break;
        visible = visible.Intersect(GetWindowRect(h));
        if (visible.IsEmpty())
            return false;
    }
    // Needed for a window that is not a child: the loop does not run for it, so its empty
    // rectangle has not been caught yet.
    if (visible.IsEmpty())
        return false;
    GSFrame screen;
    if (!FindScreenForFrame(FrameFromRect(visible), screen, false))
        return false;
    Rect part = visible.Intersect(RectFromFrame(screen));
    // Both sides must exceed 4: a strip of 4 by 300 does not count as on screen, a corner of 5 by
    // 5 does.
    return part.Width() > 4 && part.Height() > 4;
}

std::int16_t GSBaseWindow::FollowsDarkInterface()
{
    std::uint32_t cached = m_stateFlags & kDarkStateMask;
    // The value 2 stands for "not asked yet". Other values are returned without a new query, so
    // the answer holds until it is set or forgotten.
    if (cached != 2)
        return std::int16_t(cached);
    std::int16_t answer = NativeWindowFollowsDarkInterface(GetNativeWindow());
    SetFollowsDarkInterface(answer);
    return answer;
}

void GSBaseWindow::SetFollowsDarkInterface(std::int16_t value)
{
    // Only the bits under the mask are replaced; the other marks that share the word are kept.
    m_stateFlags = (m_stateFlags & ~std::uint32_t(kDarkStateMask)) | (std::uint32_t(value) & kDarkStateMask);
}

void GSBaseWindow::ForgetDarkInterfaceState()
{
    SetFollowsDarkInterface(2);
}

void GSBaseWindow::SetPainting(bool on)
{
    // Both marks are cleared in either case, so a cleared mark from an earlier paint does not
    // carry over into the next one.
    m_stateFlags &= ~std::uint32_t(kPainting | kPaintingCleared);
    if (on)
        m_stateFlags |= kPainting;
}

GSFrame GSBaseWindow::GetContentFrame(bool screen) const
{
    GSFrame frame = GetClientFrame(screen);
    const GSContentInsets insets = GetContentInsets();
    // A client area of 200 by 100 with insets of 10 left, 5 right, 20 top and 0 bottom leaves a
    // content frame of 185 by 80, moved by 10 and 20.
    frame.x += insets.left;
    frame.width -= insets.left + insets.right;
    frame.y += insets.top;
    frame.height -= insets.top + insets.bottom;
    return frame;
}

GSFrame GSBaseWindow::FrameSizeForContentSize(const GSTSize<std::int32_t>& size) const
{
    // The reverse of the inset step in GetContentFrame: content of 185 by 80 with the insets 10,
    // 5, 20 and 0 needs 200 by 100. The origin is 0, as only the size is meant.
    const GSContentInsets insets = GetContentInsets();
    return GSFrame{0, 0, size.width + insets.left + insets.right, size.height + insets.top + insets.bottom};
}

Point GSBaseWindow::ToBackingPoint(Point point) const
{
    const std::int32_t scale = std::int32_t(GetBackingScale());
    return Point{point.x * scale, point.y * scale};
}

void GSBaseWindow::Invalidate(const GSFrame* frame, bool updateNow)
{
    // Noted even when there is no window, since EndRedrawSuspension consults the mark to decide on
    // redrawing the descendants. Outside a suspension it does no harm: the next outermost
    // BeginRedrawSuspension clears it.
    m_stateFlags |= kInvalidatedInSuspension;
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    if (frame) {
        Rect rect = RectFromFrame(*frame);
        (void)InvalidateRect(self, &rect, false);
    } else {
        (void)InvalidateRect(self, nullptr, false);
    }
    if (updateNow)
        UpdateWindowAndChildren();
}

void GSBaseWindow::BeginRedrawSuspension()
{
    // Only the outermost call clears the mark, so an invalidation made before a nested suspension
    // starts is still known at the end of the outer one.
    if (m_suspensionCount == 0)
        m_stateFlags &= ~std::uint32_t(kInvalidatedInSuspension);
    ++m_suspensionCount;
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    SendWindowMessage(self, msg::SetRedraw, 0, 0);
    std::vector<WindowHandle> descendants;
    CollectDescendants(self, true, descendants);
    for (WindowHandle child : descendants)
        SendWindowMessage(child, msg::SetRedraw, 0, 0);
}

void GSBaseWindow::BeginRedrawSuspensions(std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        BeginRedrawSuspension();
}

void GSBaseWindow::EndRedrawSuspension(std::int32_t mode)
{
    // Each call must pair with one BeginRedrawSuspension; the count is lowered even when there is
    // no native window, just as it is raised there.
    --m_suspensionCount;
    // Mode 0 redraws the window alone, another mode its visible descendants too. Mode 2 leaves the
    // choice to the outermost end: the descendants are redrawn only if Invalidate was called since
    // the suspension began.
    if (m_suspensionCount == 0 && mode == 2)
        mode = (m_stateFlags & kInvalidatedInSuspension) ? 1 : 0;
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    std::vector<WindowHandle> descendants;
    CollectDescendants(self, true, descendants);
    SendWindowMessage(self, msg::SetRedraw, 1, 0);
    for (WindowHandle child : descendants)
        SendWindowMessage(child, msg::SetRedraw, 1, 0);
    (void)RedrawWindow(self, nullptr, kRedrawInvalidate | kRedrawNoChildren);
    if (mode != 0)
        for (WindowHandle child : descendants)
            (void)RedrawWindow(child, nullptr, kRedrawInvalidate | kRedrawNoChildren);
    // The bars are shown again with their window; a hidden window's bars stay hidden until Show.
    if ((m_stateFlags & kOwnScrollBars) && (GetWindowStyle(self) & kStyleVisible)) {
        ShowScrollBarControl(kHorizontalBar, true);
        ShowScrollBarControl(kVerticalBar, true);
    }
}

std::int32_t GSBaseWindow::EndAllRedrawSuspensions()
{
    // The count is saved because the loop brings it to 0. A caller can hand the result to
    // BeginRedrawSuspensions to return to the same depth: 3 levels ended, 3 begun again.
    const std::int32_t count = m_suspensionCount;
    while (m_suspensionCount > 0)
        EndRedrawSuspension(0);
    return count;
}

void GSBaseWindow::ScrollContents(const GSFrame& clip, std::int32_t dx, std::int32_t dy)
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    // Only the pixels inside the clip move: pixels from outside it (rulers, bars, a neighbour's
    // content) never slide into the scrolled area.
    const Rect clipRect = RectFromFrame(clip);
    // In a clip of 400 by 300, a move by 50 and 40 takes this way. A move along one axis, or by
    // half the clip or more on either axis, leaves the invalidation to the scroll call itself.
    if (dx != 0 && dy != 0 && std::abs(dx) < clip.width / 2 && std::abs(dy) < clip.height / 2) {
        // A diagonal move: the uncovered region is an L shape, invalidated rectangle by rectangle.
        Region uncovered = ScrollWindowPixels(self, -dx, -dy, &clipRect, &clipRect, 0);
        (void)InvalidateRegion(self, uncovered, false);
    } else {
        (void)ScrollWindowPixels(self, -dx, -dy, &clipRect, &clipRect, kScrollInvalidate);
    }
}

void GSBaseWindow::SendPointerMoveBeside()
{
    WindowHandle self = GetNativeHandle();
    CWinApp* app = CWinApp::GetApp();
    CWnd* main = app ? app->m_pMainWnd : nullptr;
    if (!self || !main || !IsWindow(main->GetSafeHwnd()))
        return;
    // Only a message is sent, the pointer itself stays put. The point lies 16 units left of and
    // above the window: for a window at 300, 200 it is 284, 184 on the screen, then converted to
    // the main window's client coordinates.
    Rect frame = GetWindowRect(self);
    Point point = ScreenToClient(main->GetSafeHwnd(), Point{frame.left - 16, frame.top - 16});
    SendWindowMessage(main->GetSafeHwnd(), msg::MouseMove, 0, PackPoint(point.x, point.y));
}

void GSBaseWindow::UpdateWindowAndChildren()
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    (void)UpdateWindow(self); // paints the window, then its children
}

// ---- frames and the anchored layout --------------------------------------------------------------

GSFrame GSBaseWindow::GetWindowFrame(bool screen) const
{
    WindowHandle self = GetNativeHandle();
    return self ? GetNativeFrame(self, screen) : GSFrame{};
}

void GSBaseWindow::SetNativeFrameAndScrollBars(const GSFrame& frame, bool screen, GSObjectDictionary* context)
{
    // The window is placed first because each bar's frame is computed from the window's frame as
    // it stands after the move.
    if (WindowHandle self = GetNativeHandle())
        SetNativeFrame(self, frame, screen, context);
    if (m_verticalBar)
        PositionScrollBar(kVerticalBar);
    if (m_horizontalBar)
        PositionScrollBar(kHorizontalBar);
}

void GSBaseWindow::SetFrame(const GSFrame& frame, bool screen, GSObjectDictionary* context)
{
    SetNativeFrameAndScrollBars(frame, screen, context);
    // A frame set directly becomes the new basis of the layout. Without the fresh capture the next
    // ApplyLayout would bring back margins from before this call.
    if (m_layoutParent && HasNativeWindow())
        CaptureLayout(nullptr);
}

void GSBaseWindow::SetLayoutParent(CWnd* parent, const GSFrame* parentFrame)
{
    // A null parent ends the anchored layout: CaptureLayout and ApplyLayout then return early, and
    // the old capture merely stays stored.
    m_layoutParent = parent;
    if (parent)
        CaptureLayout(parentFrame);
}

void GSBaseWindow::CaptureLayout(const GSFrame* parentFrame)
{
    WindowHandle self = GetNativeHandle();
    if (!m_layoutParent || !self)
        return;
    GSFrame parent;
    if (parentFrame) {
        // A given frame is taken as it is, so it must be in screen coordinates, like the window's
        // frame that is captured beside it.
        parent = *parentFrame;
    } else {
        WindowHandle p = m_layoutParent->GetSafeHwnd();
        if (!IsWindow(p))
            return;
        parent = FrameFromRect(GetClientRect(p));
        Point origin = ClientToScreen(p, Point{0, 0});
        parent.x += origin.x;
        parent.y += origin.y;
    }
    // A parent without area gives no usable margins or proportions, so the former capture is kept.
    if (parent.width <= 0 || parent.height <= 0)
        return;
    m_capturedParentFrame = parent;
    m_capturedWindowFrame = GetNativeFrame(self, true);
}

void GSBaseWindow::CopyLayoutTo(GSBaseWindow& other) const
{
    // The anchor flags are not copied: the other window goes on applying its own to the copied
    // capture.
    other.m_layoutParent = m_layoutParent;
    other.m_capturedParentFrame = m_capturedParentFrame;
    other.m_capturedWindowFrame = m_capturedWindowFrame;
}

void GSBaseWindow::ApplyLayout(CWnd* parent, const GSFrame*, GSObjectDictionary* context)
{
    WindowHandle self = GetNativeHandle();
    // The capture was made against m_layoutParent, so its margins mean nothing for another parent,
    // and such a call is ignored.
    if (!self || !parent || parent != m_layoutParent || !IsWindow(parent->GetSafeHwnd()))
        return;
    const WindowHandle parentHandle = parent->GetSafeHwnd();
    GSFrame n = FrameFromRect(GetClientRect(parentHandle));
    const Point origin = ClientToScreen(parentHandle, Point{0, 0});
    // Moved into screen coordinates, because the captured frames and the window's present frame
    // are in them as well.
    n.x += origin.x;
    n.y += origin.y;
    const GSFrame c = GetNativeFrame(self, true);
    // Starting from the present frame means that an axis without anchor flags keeps its place and
    // size.
    GSFrame r = c;
    const GSFrame& p = m_capturedParentFrame;
    const GSFrame& w = m_capturedWindowFrame;
    LayOutAxis(m_anchorFlags, kHorizontalAnchors, Span{n.x, n.width}, Span{p.x, p.width}, Span{w.x, w.width},
               Span{c.x, c.width}, r.x, r.width);
    LayOutAxis(m_anchorFlags, kVerticalAnchors, Span{n.y, n.height}, Span{p.y, p.height}, Span{w.y, w.height},
               Span{c.y, c.height}, r.y, r.height);

    if (r == c)
        return;
    // Margins larger than the parent make a negative size: margins of 30 and 30 in a parent of 50
    // give -10, which becomes 0 here.
    r.width = std::max(0, r.width);
    r.height = std::max(0, r.height);

    // Taken before the move and in the parent's coordinates, since the place the window leaves has
    // to be repainted there too.
    const GSFrame oldFrame = GetNativeFrame(self, false);
    // Goes past SetFrame on purpose of the capture: it stays as it was, so a series of resizes is
    // computed from the same basis each time and rounding does not add up.
    SetNativeFrame(self, r, true, context);
    if (m_verticalBar)
        PositionScrollBar(kVerticalBar);
    if (m_horizontalBar)
        PositionScrollBar(kHorizontalBar);
    const GSFrame newFrame = GetNativeFrame(self, false);
    Rect area;
    // An empty frame is left out of the union, so that its mere position does not stretch the area
    // to be repainted.
    const bool oldEmpty = oldFrame.width == 0 && oldFrame.height == 0;
    const bool newEmpty = newFrame.width == 0 && newFrame.height == 0;
    if (oldEmpty)
        area = RectFromFrame(newFrame);
    else if (newEmpty)
        area = RectFromFrame(oldFrame);
    else
        area = RectFromFrame(oldFrame).Union(RectFromFrame(newFrame));
    // The area is in the window's parent coordinates; the layout parent is normally that parent.
    const WindowHandle frameParent = GetParentWindow(self);
    // InvalidateRect below works on the layout parent, so an area measured in another window's
    // coordinates would mark the wrong place without this conversion.
    if (frameParent && frameParent != parentHandle) {
        GSFrame converted = ConvertFrame(FrameFromRect(area), frameParent, parentHandle);
        area = RectFromFrame(converted);
    }
    (void)InvalidateRect(parentHandle, &area, false);
    // A window that moved without changing its size gets its own content invalidated here, since
    // the call above marks only the parent.
    if (oldFrame.width == r.width && oldFrame.height == r.height)
        (void)InvalidateRect(self, nullptr, false);
}

void GSBaseWindow::SetClientSize(const GSTSize<std::int32_t>& size, GSObjectDictionary* context)
{
    if (WindowHandle self = GetNativeHandle())
        ::SetClientSize(self, size, Point{0, 0}, false, context);
}

void GSBaseWindow::SetContentSize(const GSTSize<std::int32_t>& size, Point offset)
{
    WindowHandle self = GetNativeHandle();
    if (!self)
        return;
    const GSContentInsets insets = GetContentInsets();
    // The native call sets the whole client area, so the insets are added around the wanted
    // content, as in FrameSizeForContentSize.
    GSTSize<std::int32_t> withInsets{size.width + insets.left + insets.right,
                                     size.height + insets.top + insets.bottom};
    ::SetClientSize(self, withInsets, offset, false, nullptr);
}

void GSBaseWindow::MoveChildrenBy(Point offset)
{
    if (WindowHandle self = GetNativeHandle())
        ::MoveChildrenBy(self, offset);
}

// ---- scroll bars ------------------------------------------------------------------------------------

bool GSBaseWindow::IsBarShown(std::int32_t bar) const
{
    // Each bar constant, shifted, is that bar's own bit. The test of the value comes first, so
    // that a combination of both bars is not mistaken for a shown bar.
    return (bar == kHorizontalBar || bar == kVerticalBar) &&
           (m_stateFlags & (std::uint32_t(bar) << kShownBarsShift));
}

void GSBaseWindow::SetBarShown(std::int32_t bar, bool shown)
{
    const std::uint32_t bit = std::uint32_t(bar) << kShownBarsShift;
    m_stateFlags = shown ? (m_stateFlags | bit) : (m_stateFlags & ~bit);
}

GSScrollerControl* GSBaseWindow::GetOwnScrollBar(std::int32_t bar) const
{
    return bar == kVerticalBar ? m_verticalBar : bar == kHorizontalBar ? m_horizontalBar : nullptr;
}

bool GSBaseWindow::HasScrollBar(std::int32_t bar) const
{
    // Asks for the scroller controls, not the shown bits, so a shown native bar does not count
    // here.
    return (bar & 1) ? m_horizontalBar != nullptr : m_verticalBar != nullptr;
}

void GSBaseWindow::SetScrollBarInsets(std::int32_t horizontalLeft, std::int32_t verticalTop)
{
    // The insets are only stored; they take effect when the bar frames are next computed, for
    // instance by PositionScrollBars.
    m_horizontalBarInset = horizontalLeft;
    m_verticalBarInset = verticalTop;
}

void GSBaseWindow::SetNativeScrollBarShown(std::int32_t bar, bool shown)
{
    WindowHandle self = GetNativeHandle();
    const std::uint32_t bit = bar == kVerticalBar ? kStyleVScroll : kStyleHScroll;
    const std::uint32_t style = GetWindowStyle(self);
    (void)SetWindowStyle(self, shown ? style | bit : style & ~bit);
    // The shown bit has to follow the style bit: SetScrollBar and GetScrollBarInfo go by the shown
    // bit and do not read the style.
    SetBarShown(bar, shown);
}

void GSBaseWindow::SetScrollBar(std::int32_t bar, std::int32_t mode, const ScrollBarInfo* info)
{
    // Marks the time in which a bar is being changed; it is cleared on the single way out at the
    // end, so no early return may be added between.
    m_stateFlags |= kScrollBarUpdate;
    if (HasNativeWindow() && (bar == kHorizontalBar || bar == kVerticalBar)) {
        if (!(m_stateFlags & kOwnScrollBars)) {
            // Mode 0 hides the bar, 2 leaves its visibility alone, and another value shows it. The
            // style is touched only on a real change.
            if (mode != 2) {
                if (!IsBarShown(bar) && mode != 0)
                    SetNativeScrollBarShown(bar, true);
                else if (IsBarShown(bar) && mode == 0)
                    SetNativeScrollBarShown(bar, false);
            }
            if (info && IsBarShown(bar)) {
                ScrollBarInfo& stored = m_nativeBars[bar - 1];
                stored = *info;
                // The position stays within minimum .. maximum - page + 1, as the system's bars keep it.
                const std::int32_t last =
                    std::max(info->minimum, info->maximum - std::max(0, info->page) + 1);
                // With minimum 0, maximum 99 and page 20 the last position is 80, so 95 is stored
                // as 80. A page of 200 would put the end at -100; raising it to the minimum keeps
                // the bounds in the order that std::clamp requires.
                stored.position = std::clamp(info->position, info->minimum, last);
                stored.trackPosition = stored.position;
            }
        } else {
            SetOwnScrollBar(bar, mode, info);
        }
    }
    m_stateFlags &= ~std::uint32_t(kScrollBarUpdate);
}

void GSBaseWindow::SetOwnScrollBar(std::int32_t bar, std::int32_t mode, const ScrollBarInfo* info)
{
    // While the bars are disabled nothing is shown, hidden or updated; SetScrollBarsEnabled(false)
    // has removed them by itself.
    if (!(m_stateFlags & kScrollBarsEnabled) || (bar != kHorizontalBar && bar != kVerticalBar))
        return;
    if (mode != 2) {
        if (!IsBarShown(bar) && mode != 0)
            (void)ShowOwnScrollBar(bar); // a bar that cannot be made leaves the window as it was
        else if (IsBarShown(bar) && mode == 0)
            (void)HideOwnScrollBar(bar);
    }
    // Fetched only now, because the step above may have created or deleted the control.
    GSScrollerControl* control = GetOwnScrollBar(bar);
    if (info && IsBarShown(bar) && control) {
        control->SetRange(float(info->minimum), float(info->maximum) + 0.999f);
        control->SetPageSize(float(info->page), false);
        control->SetValue(float(info->position));
    }
}

bool GSBaseWindow::GetOwnScrollBarInfo(std::int32_t bar, ScrollBarInfo* out) const
{
    const bool shown = IsBarShown(bar);
    GSScrollerControl* control = GetOwnScrollBar(bar);
    // The record is filled whenever the control exists, while the result tells whether the bar is
    // shown; without a control the record stays untouched.
    if (control && out) {
        out->minimum = std::int32_t(Rd(control->GetMinimum()));
        out->maximum = std::int32_t(Rd(control->GetMaximum()));
        out->page = std::int32_t(Rd(control->GetPageSize()));
        out->position = std::int32_t(Rd(control->GetValue()));
        out->trackPosition = out->position;
        // An action other than a line step is reported as thumb tracking, so the receiver has to
        // go by the position.
        const std::int32_t kind = control->GetLastActionKind();
        out->actionCode = kind == GSScrollerControl::kActionLineUp     ? kScrollLineUp
                          : kind == GSScrollerControl::kActionLineDown ? kScrollLineDown
                                                                       : kScrollThumbTrack;
    }
    return shown;
}

bool GSBaseWindow::GetScrollBarInfo(std::int32_t bar, ScrollBarInfo* out) const
{
    if (!HasNativeWindow())
        return false;
    if (m_stateFlags & kOwnScrollBars)
        return GetOwnScrollBarInfo(bar, out);
    const bool shown = IsBarShown(bar);
    // For a hidden native bar the caller's record is left as it was, so the result must be checked
    // before the record is read.
    if (out && shown)
        *out = m_nativeBars[bar - 1];
    return shown;
}

std::int16_t GSBaseWindow::ShowOwnScrollBar(std::int32_t bar)
{
    if (bar != kHorizontalBar && bar != kVerticalBar)
        return 1;
    const GSFrame f = GetWindowFrame(false);
    const std::int32_t t = ::GetScrollBarThickness(this, bar);
    // The bar is first placed inside the window's present edge, since the window has not shrunk
    // yet. A window at 0 with width 400 and a thickness of 16 puts the vertical bar at 384.
    const GSFrame frame = ComputeScrollBarFrame(bar, f, true);
    const bool room = MakeRoomForScrollBar(bar, frame);
    // On failure the window's frame and the shown bit are still unchanged. The status is 0 for
    // success.
    if (std::int16_t status = CreateOwnScrollBar(bar, frame); status != 0)
        return status;
    SetBarShown(bar, true);
    if (room) {
        GSFrame shrunk = f;
        if (bar == kVerticalBar) {
            shrunk.width = std::max(0, f.width - t);
            // Keeps the captured size in step even where SetFrame below makes no new capture, as
            // it does without a layout parent.
            m_capturedWindowFrame.width = shrunk.width;
        } else {
            shrunk.height = std::max(0, f.height - t);
            m_capturedWindowFrame.height = shrunk.height;
        }
        // SetFrame also places the bar again, this time outside the shrunk window: width 384 puts
        // it at 384, the same spot as before.
        SetFrame(shrunk, false, nullptr);
    }
    ConnectScrollBar(bar);
    return 0;
}

std::int16_t GSBaseWindow::CreateOwnScrollBar(std::int32_t bar, const GSFrame& frame)
{
    if (!(m_stateFlags & kOwnScrollBars) || (bar != kHorizontalBar && bar != kVerticalBar))
        return 1;
    GSScrollerControl*& slot = bar == kVerticalBar ? m_verticalBar : m_horizontalBar;
    // The new control is made before the old one is deleted, so a failed allocation leaves the
    // existing bar in its slot.
    auto* control = new (std::nothrow) GSScrollerControl(0);
    if (!control)
        return 1;
    delete slot;
    slot = control;
    control->SetVertical(bar == kVerticalBar);
    if (WindowHandle self = GetNativeHandle()) {
        // The bar lives in the nearest ancestor that is a framework window.
        for (WindowHandle h = GetParentWindow(self); h; h = GetParentWindow(h))
            if (CWnd* host = CWnd::FromHandle(h)) {
                // A bar whose window cannot be made stays without one; the window keeps working.
                (void)control->CreateInHost(host, frame, -1);
                // The search ends at the first framework window, whether or not the bar's window
                // could be made in it.
                break;
            }
    }
    return 0;
}

std::int16_t GSBaseWindow::HideOwnScrollBar(std::int32_t bar)
{
    const GSFrame f = GetWindowFrame(false);
    GSScrollerControl* control = GetOwnScrollBar(bar);
    if (!control)
        return 0;
    const std::int32_t t = ::GetScrollBarThickness(this, bar);
    // The window's frame, the thickness and the bar's frame are read while the control still
    // exists; after the deletion GetScrollBarFrame would give an empty frame.
    const bool give = ReturnScrollBarRoom(bar, GetScrollBarFrame(bar));
    if (m_stateFlags & kOwnScrollBars) {
        (bar == kVerticalBar ? m_verticalBar : m_horizontalBar) = nullptr;
        // The member is already null at this point, so code reached during the deletion finds no
        // bar instead of a dying one.
        delete control;
    }
    SetBarShown(bar, false);
    // The window grows only if the hook agreed and the bars are either still enabled or marked to
    // return their room.
    const bool grows = give && (m_stateFlags & (kScrollBarsEnabled | kReturnsBarRoom));
    if (grows) {
        GSFrame grown = f;
        if (bar == kHorizontalBar)
            grown.height += t;
        else
            grown.width += t;
        const std::uint32_t both =
            bar == kHorizontalBar ? (kAnchorTop | kAnchorBottom) : (kAnchorLeft | kAnchorRight);
        // Held at both edges, the window gets its size from the margins, so the captured size is
        // raised and the layout run again. In a parent of 400, a captured width of 384 at 0 had
        // the far margin 16; raised to 400 the margin is 0 and the window fills the parent.
        if (m_layoutParent && (m_anchorFlags & both) == both) {
            if (bar == kHorizontalBar)
                m_capturedWindowFrame.height += t;
            else
                m_capturedWindowFrame.width += t;
            ApplyLayout(m_layoutParent, nullptr, nullptr);
        } else {
            SetFrame(grown, false, nullptr);
        }
    }
    // The other bar takes the place of the removed one along its length. When the window grew
    // back, it was placed along the grown window already and must not grow a second time.
    const std::int32_t other = bar == kHorizontalBar ? kVerticalBar : kHorizontalBar;
    if (GSScrollerControl* otherBar = grows ? nullptr : GetOwnScrollBar(other))
        if (CWnd* window = otherBar->GetNativeWindow()) {
            GSFrame frame = GetNativeFrame(window->GetSafeHwnd(), false);
            if (other == kVerticalBar)
                frame.height += t;
            else
                frame.width += t;
            SetNativeFrame(window->GetSafeHwnd(), frame, false, nullptr);
        }
    return 0;
}

void GSBaseWindow::DeleteOwnScrollBar(std::int32_t bar)
{
    if (!(m_stateFlags & kOwnScrollBars))
        return;
    // Only the control goes: the shown bit and the window's frame stay as they are, unlike in
    // HideOwnScrollBar.
    if (bar == kVerticalBar) {
        delete m_verticalBar;
        m_verticalBar = nullptr;
    } else if (bar == kHorizontalBar) {
        delete m_horizontalBar;
        m_horizontalBar = nullptr;
    }
}

void GSBaseWindow::HideOwnScrollBars()
{
    if (m_horizontalBar)
        (void)HideOwnScrollBar(kHorizontalBar);
    if (m_verticalBar)
        (void)HideOwnScrollBar(kVerticalBar);
}

void GSBaseWindow::PositionScrollBar(std::int32_t bar)
{
    GSScrollerControl* control = GetOwnScrollBar(bar);
    // Computed against the outer edge, because a window with a bar has already been shrunk and the
    // bar stands beside it.
    const GSFrame frame = ComputeScrollBarFrame(bar, GetWindowFrame(false), false);
    if (control)
        if (CWnd* window = control->GetNativeWindow())
            SetNativeFrame(window->GetSafeHwnd(), frame, false, nullptr);
}

void GSBaseWindow::PositionScrollBars()
{
    if (m_verticalBar)
        PositionScrollBar(kVerticalBar);
    if (m_horizontalBar)
        PositionScrollBar(kHorizontalBar);
}

GSFrame GSBaseWindow::ComputeScrollBarFrame(std::int32_t bar, const GSFrame& f, bool inside) const
{
    const std::int32_t t = ::GetScrollBarThickness(this, bar);
    // For a window at 10, 20 of 300 by 200, a thickness of 16 and a vertical inset of 5, the
    // vertical bar is at 310, 25 and measures 16 by 195. With the inside flag it moves to 294.
    GSFrame frame =
        bar == kHorizontalBar
            ? GSFrame{f.x + m_horizontalBarInset, f.y + f.height, f.width - m_horizontalBarInset, t}
            : GSFrame{f.x + f.width, f.y + m_verticalBarInset, t, f.height - m_verticalBarInset};
    if (inside) {
        if (bar == kHorizontalBar)
            frame.y -= t;
        else
            frame.x -= t;
    }
    return frame;
}

GSFrame GSBaseWindow::GetScrollBarFrame(std::int32_t bar) const
{
    CWnd* window = GetScrollBarWindow(bar);
    return window ? GetNativeFrame(window->GetSafeHwnd(), false) : GSFrame{};
}

CWnd* GSBaseWindow::GetScrollBarWindow(std::int32_t bar) const
{
    GSScrollerControl* control = GetOwnScrollBar(bar);
    return control ? control->GetNativeWindow() : nullptr;
}

void GSBaseWindow::SetScrollBarFrame(std::int32_t bar, const GSFrame& frame)
{
    // The frame holds only until the bar is next positioned, for instance by SetFrame, which
    // computes it from the window again.
    if (CWnd* window = GetScrollBarWindow(bar))
        SetNativeFrame(window->GetSafeHwnd(), frame, false, nullptr);
}

void GSBaseWindow::ConnectScrollBar(std::int32_t bar)
{
    GSScrollerControl* control = GetOwnScrollBar(bar);
    if (!control)
        return;
    WindowHandle self = GetNativeHandle();
    // A bar made for a hidden window starts hidden and appears with Show. The window's own style
    // decides, not whether its ancestors are visible.
    control->SetState(self && (GetWindowStyle(self) & kStyleVisible) ? GSScrollerControl::kStateNormal
                                                                     : GSScrollerControl::kStateHidden);
    // The handler holds a bare pointer to this object, which is sound as long as the control is
    // deleted no later than the object, as the destructor does.
    control->SetActionHandler(
        [this](std::int32_t kind, GSScrollerControl* from) { HandleScrollBarAction(kind, from, 0); });
}

void GSBaseWindow::ShowScrollBarControl(std::int32_t bar, bool show)
{
    if (!(m_stateFlags & kOwnScrollBars))
        return;
    if (GSScrollerControl* control = GetOwnScrollBar(bar))
        control->SetState(show ? GSScrollerControl::kStateNormal : GSScrollerControl::kStateHidden);
}

void GSBaseWindow::SetScrollBarsEnabled(bool on)
{
    if (on) {
        m_stateFlags |= kScrollBarsEnabled;
        return;
    }
    // Cleared before the bars are hidden, so HideOwnScrollBar gives the room back only if
    // kReturnsBarRoom was set beforehand.
    m_stateFlags &= ~std::uint32_t(kScrollBarsEnabled);
    if (m_horizontalBar)
        (void)HideOwnScrollBar(kHorizontalBar);
    if (m_verticalBar)
        (void)HideOwnScrollBar(kVerticalBar);
    // The mark serves one disabling only: whoever wants the room returned the next time must call
    // SetReturnsScrollBarRoom again.
    m_stateFlags &= ~std::uint32_t(kReturnsBarRoom);
}

void GSBaseWindow::SetReturnsScrollBarRoom(bool on)
{
    if (on)
        m_stateFlags |= kReturnsBarRoom;
}

void GSBaseWindow::HandleScrollBarAction(std::int32_t kind, const GSScrollerControl* control,
                                         std::int32_t extraBar)
{
    (void)kind;
    // The control tells which bar acted; extraBar is used for a control that is neither of the
    // two, and 0 there means that nothing scrolls.
    std::int32_t bar = control && control == m_horizontalBar ? kHorizontalBar
                       : control && control == m_verticalBar ? kVerticalBar
                                                             : extraBar;
    if (bar == 0)
        return;
    ScrollBarInfo info;
    // The action code and position are read back from the bar itself, not taken from the kind
    // argument. A bar that is not shown gives false, so it does not scroll the window.
    if (GetScrollBarInfo(bar, &info))
        (void)HandleScroll(bar, info.actionCode, info.position);
}

// The toolkit window: construction, registries, layout, coordinates and cursor.

#include "ui/toolkit/GSWindow.h"

#include "ui/toolkit/GSWindow_p.h"

#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSNotificationCenter.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEventQueue.h"
#include "ui/framework/CWnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace platform;

namespace {

// Every constructed window but look-up keys, the newest first.
GSChain* g_windowChain = nullptr;

// The windows with native windows, sorted by the address of the native window.
std::vector<GSWindow*>& LookupArray()
{
    // Created on first use, so it also exists for windows made during static initialisation. The
    // reserve spares reallocation for up to 1024 entries.
    static std::vector<GSWindow*> array = [] {
        std::vector<GSWindow*> a;
        a.reserve(1024);
        return a;
    }();
    return array;
}

// The first position whose native window is not below the key.
std::size_t LowerBound(const CWnd* key)
{
    std::vector<GSWindow*>& a = LookupArray();
    // std::less orders pointers to unrelated objects consistently, which the built-in comparison
    // does not promise. Several entries may share a native window; the result is then the first of
    // that group, or the insertion point when there is none.
    auto it = std::lower_bound(a.begin(), a.end(), key, [](const GSWindow* w, const CWnd* k) {
        return std::less<const CWnd*>()(w->GetNativeWindow(), k);
    });
    return std::size_t(it - a.begin());
}

// An exact half goes down: 2.5 gives floor(2.99) = 2, while 2.6 gives floor(3.09) = 3. Sizes and
// positions in device units go through this one function so that they round alike.
std::int32_t RoundPositive(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

bool FrameContains(const GSFrame& f, Point p)
{
    // The right and bottom edges lie outside: x 10 with width 5 covers 10 to 14. A frame without
    // width or height contains no point, and adjoining frames never both claim one.
    return p.x >= f.x && p.x < f.x + f.width && p.y >= f.y && p.y < f.y + f.height;
}

} // namespace

// ---- delegate -------------------------------------------------------------------------------------

GSWindowDelegate::~GSWindowDelegate() = default;

void GSWindowDelegate::WindowWillInvalidate(GSWindow*, GSFrame&) {}

GSString GSWindowDelegate::GetDescription()
{
    return GSString();
}

// The default declines the event. AskDelegateToHandle also answers 0 for a window without a
// delegate, so callers cannot tell the two cases apart.
std::int16_t GSWindowDelegate::HandleEvent(GSWindow*, GSEvent&)
{
    return 0;
}

// Puts this delegate in front of the window's current one and remembers that one in m_previous.
// The links are plain pointers, so the earlier delegate must outlive this attachment. There is
// room for one attachment only: detach before attaching again, or the stored links are
// overwritten.
void GSWindowDelegate::Attach(GSWindow* window, bool chained)
{
    if (!window)
        return;
    m_window = window;
    m_previous = window->m_delegate;
    // Recorded only when there is something to chain to, so a first delegate always counts as
    // unchained.
    m_chained = (m_previous && chained) ? 1 : 0;
    window->m_delegate = this;
    // An unchained delegate takes the place of the earlier one, so the window is repainted. A
    // chained one, or the first on a window, causes no repaint here.
    if (m_previous && !chained)
        window->SetNeedsDisplayInRect(nullptr, false);
}

void GSWindowDelegate::Detach(GSWindow* window)
{
    if (!window)
        return;
    // Restores the delegate found at Attach without checking that this one is still in front.
    // Delegates must therefore be detached in the reverse order of attaching, or those attached
    // later drop out as well.
    window->m_delegate = m_previous;
    if (m_previous && m_chained == 0)
        window->SetNeedsDisplayInRect(nullptr, false);
    m_window = nullptr;
    m_previous = nullptr;
    m_chained = 0;
}

// ---- construction ----------------------------------------------------------------------------------

GSWindow::GSWindow()
{
    // From here on IsLiveWindow knows the window. FindGSWindow finds it only after SetNativeWindow
    // has entered it in the look-up array.
    AddFirst(&g_windowChain);
}

// Makes a short-lived key. The native window is stored directly instead of through
// SetNativeWindow, so the key never enters the look-up array and cannot be found in place of the
// real window. The kLookupKey flag makes the destructor skip the clean-up that a real window
// needs.
GSWindow::GSWindow(CWnd* nativeWindow)
    : m_windowStateFlags(kDrawsToScreen | kLookupKey), m_nativeWindow(nativeWindow)
{
}

GSWindow::~GSWindow()
{
    if (m_windowStateFlags & kLookupKey)
        return; // a look-up key was never chained nor entered
    // Pending work for the window (its deferred actions) forgets it.
    GetDefaultNotificationCenter()->Post("GSWindowWillDestroy", this, nullptr);
    DeleteSideWindows();
    ForgetEventWindow(this);
    std::vector<GSWindow*>& a = LookupArray();
    // Searches by the window's own address rather than with LowerBound, so the entry is found
    // whatever the native window pointer holds by now. A stale entry would be dereferenced by the
    // next binary search.
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] == this) {
            a.erase(a.begin() + std::ptrdiff_t(i));
            break;
        }
    }
}

// Enters the window in the look-up array and gives it provisional geometry that agrees with
// itself: a device size of 300 in a content frame of 300, unscrolled, so ContentFits holds. The
// first refresh of the client rectangle and Relayout replace these values. The content size is not
// set here.
void GSWindow::InitWithNativeWindow(CWnd* nativeWindow)
{
    SetNativeWindow(nativeWindow);
    m_screenClientRect = GSFrame{0, 0, 300, 300};
    m_contentFrame = GSFrame{0, 0, 300, 300};
    m_deviceSize = {300, 300};
    m_scrollOffset = {0, 0};
    m_lineStepX = m_lineStepY = 16;
    // The zoom must never be 0, because the conversions to content coordinates divide by it.
    m_zoom = 1;
    m_displayScale = 1;
}

void GSWindow::InitAsControl(CWnd* nativeWindow)
{
    InitWithNativeWindow(nativeWindow);
    // The flag is cleared by hand because m_borderKind is assigned directly. SetBorderKind would
    // arrive at the same state, as 32 has none of its low four bits set. The kind is not 0, so
    // GetBorderInsets still asks for its insets.
    m_windowStateFlags &= ~kBorderHasSides;
    m_borderKind = 32;
    m_paintOptions = 1;
}

void GSWindow::SetNativeWindow(CWnd* nativeWindow)
{
    if (nativeWindow == m_nativeWindow)
        return;
    std::vector<GSWindow*>& a = LookupArray();
    // The old entry must go while m_nativeWindow still holds the old value: the array is sorted by
    // that value, and changing it in place would break the order that LowerBound relies on.
    if (m_nativeWindow && !(m_windowStateFlags & kNotLookedUp)) {
        std::size_t i = LowerBound(m_nativeWindow);
        // Other toolkit windows may be entered for the same native window, so the group of equal
        // entries is walked until this object turns up.
        for (; i < a.size() && a[i]->GetNativeWindow() == m_nativeWindow; ++i) {
            if (a[i] == this) {
                a.erase(a.begin() + std::ptrdiff_t(i));
                break;
            }
        }
    }
    m_nativeWindow = nativeWindow;
    if (!nativeWindow || (m_windowStateFlags & kNotLookedUp))
        return;
    // Inserted in front of entries with the same native window, so FindGSWindow returns the one
    // entered last.
    a.insert(a.begin() + std::ptrdiff_t(LowerBound(nativeWindow)), this);
}

GSChain* GetWindowChainHead()
{
    return g_windowChain;
}

// A binary search over the entered windows. Windows flagged kNotLookedUp when their native window
// was set are not entered and so are not found this way.
GSWindow* FindGSWindow(const CWnd* nativeWindow)
{
    if (!nativeWindow)
        return nullptr;
    std::vector<GSWindow*>& a = LookupArray();
    const std::size_t i = LowerBound(nativeWindow);
    return (i < a.size() && a[i]->GetNativeWindow() == nativeWindow) ? a[i] : nullptr;
}

bool IsLiveWindow(const GSWindow* window)
{
    if (!window)
        return false;
    // Only addresses are compared and the argument is never dereferenced, so a pointer to a window
    // that may be gone can be tested. A new window at the same address passes as the old one.
    // Look-up keys are not in the chain and give false.
    for (GSChain* c = g_windowChain; c; c = c->Next()) {
        if (c == static_cast<const GSChain*>(window))
            return true;
    }
    return false;
}

std::int32_t GetLookedUpWindowCount()
{
    return std::int32_t(LookupArray().size());
}

GSWindow* GSWindowAncestorIterator::Next()
{
    // The step to the parent is taken before the current window is handed out, so the iterator no
    // longer needs that window afterwards. Once the ancestors run out, each further call returns
    // null.
    GSWindow* current = m_current;
    m_current = current ? current->GetParentWindow() : nullptr;
    return current;
}

// ---- virtual operations --------------------------------------------------------------------------

GSFrame GSWindow::GetClientFrame(bool screen) const
{
    if (HasNativeWindow())
        return GSBaseWindow::GetClientFrame(screen);
    // Without a native window the rectangle last stored, for example by SetClientRect, stands in
    // for the system's answer.
    GSFrame r = m_screenClientRect;
    if (!screen)
        r.x = r.y = 0;
    return r;
}

std::int16_t GSWindow::PreHandleEventOf(GSEvent&)
{
    return 0;
}

Point GSWindow::GetScreenResolution() const
{
    const std::int32_t dpi = GetLogicalDpi();
    return Point{dpi, dpi};
}

GSWindowFloatPoint GSWindow::GetContentOrigin() const
{
    return {0, 0};
}

GSWindowFloatPoint GSWindow::RelativeToContentOrigin(GSWindowFloatPoint p) const
{
    const GSWindowFloatPoint o = GetContentOrigin();
    return {p.x - o.x, p.y - o.y};
}

GSString GSWindow::GetToolTipText()
{
    return GSString();
}

GSString GSWindow::GetHelpTextAt(Point point)
{
    // The nearest ancestor with a toolkit window answers; by default it asks its own ancestors.
    GSWindow* parent = GetParentWindow();
    return parent ? parent->GetHelpTextAt(point) : GSString();
}

// Returns 1 over the content, 2 elsewhere in the window's frame and 0 outside. The margin widens
// the content on all four sides: content from screen x 100 with width 50 and margin 4 is hit from
// 96 to 153. As the content is tested first, the widened part may even reach beyond the window.
// Content with neither width nor height is not widened, so it is never hit.
std::int32_t GSWindow::HitTest(Point screen, std::int32_t margin)
{
    RefreshClientRect();
    GSFrame content = m_contentFrame;
    content.x += m_screenClientRect.x;
    content.y += m_screenClientRect.y;
    if (margin != 0 && !(content.width == 0 && content.height == 0)) {
        content.x -= margin;
        content.y -= margin;
        content.width += 2 * margin;
        content.height += 2 * margin;
    }
    if (FrameContains(content, screen))
        return 1;
    return FrameContains(GetWindowFrame(true), screen) ? 2 : 0;
}

void GSWindow::UpdateLayout() {}

GSWindow* GSWindow::GetParentWindow() const
{
    // The walk follows native parents, so a window without a native window has no parent here.
    if (!m_nativeWindow)
        return nullptr;
    for (CWnd* parent = m_nativeWindow->GetParent(); parent; parent = parent->GetParent()) {
        // Native parents without a toolkit window are passed over, so the result can lie several
        // native levels up. The key is built for each step without being registered anywhere.
        GSWindow key(parent);
        if (GSWindow* w = FindGSWindow(key.GetNativeWindow()))
            return w;
    }
    return nullptr;
}

void GSWindow::ContentAreaChanged(const GSFrame& inner, std::int32_t, std::int32_t)
{
    // Keeps the content as large as the visible area for windows that ask for it. SetSize ignores
    // an unchanged size, so repeated reports of the same area have no effect.
    if (m_windowStateFlags & kContentFollowsArea)
        SetSize({inner.width, inner.height});
}

void GSWindow::WindowDidResize() {}

std::int16_t GSWindow::AskDelegateToHandle(GSEvent& event)
{
    return m_delegate ? m_delegate->HandleEvent(this, event) : 0;
}

// ---- geometry --------------------------------------------------------------------------------------

GSFrameInsets GSWindow::GetBorderInsets() const
{
    if (m_borderKind == 0)
        return GSFrameInsets{};
    return GetFrameInsets(m_borderKind, m_screenClientRect);
}

// The client rectangle less the border and the window's own insets. A client 100 wide with borders
// of 2 and insets of 5 left and 15 right gives x 7 and width 76 in client coordinates. Nothing is
// clamped, so insets larger than the client yield a negative size.
GSFrame GSWindow::GetInnerRect(bool screen) const
{
    const GSFrameInsets b = GetBorderInsets();
    GSFrame r = m_screenClientRect;
    if (!screen)
        r.x = r.y = 0;
    r.x += b.left + m_insets.left;
    r.y += b.top + m_insets.top;
    r.width -= b.left + b.right + m_insets.left + m_insets.right;
    r.height -= b.top + b.bottom + m_insets.top + m_insets.bottom;
    return r;
}

GSFrame GSWindow::GetBorderedFrame() const
{
    // Grows the content frame by the border only; m_insets stay out. The result is in client
    // coordinates, like m_contentFrame.
    const GSFrameInsets b = GetBorderInsets();
    return GSFrame{m_contentFrame.x - b.left, m_contentFrame.y - b.top,
                   m_contentFrame.width + b.left + b.right, m_contentFrame.height + b.top + b.bottom};
}

void GSWindow::RefreshClientRect()
{
    // Windows without a native window keep the rectangle given to SetClientRect.
    if (HasNativeWindow())
        m_screenClientRect = GSBaseWindow::GetClientFrame(true);
}

void GSWindow::SetClientRect(const GSFrame& screenRect)
{
    m_screenClientRect = screenRect;
    (void)Relayout(); // whether it changed matters only to callers that ask Relayout themselves
}

// Recomputes the content frame from the client rectangle, the insets and the device size, and
// pulls the scroll offset back into range. Returns 1 when frame or offset changed; a change
// confined to the side windows is not reported.
std::int16_t GSWindow::Relayout()
{
    RefreshClientRect();
    const GSFrameInsets b = GetBorderInsets();
    std::int16_t changed = 0;
    auto axis = [&](std::int32_t before, std::int32_t after, std::int32_t client, std::int32_t device,
                    std::int32_t& origin, std::int32_t& size, std::int32_t& scroll) {
        std::int32_t x = before;
        std::int32_t w = client - after - x;
        // Content smaller than the room is centred and the frame shrinks to it. With client 400,
        // 10 taken off on either side and device 300, the room of 380 leaves 80 over, so x becomes
        // 50 and the width 300.
        if (w >= device) {
            x += (w - device) / 2;
            w = device;
        }
        if (x != origin || w != size)
            changed = 1;
        origin = x;
        size = w;
        // Keeps the view from running past the end of the content. With device 1000, width 380 and
        // scroll 700 the view would end at 1080, so scroll drops to 620. When the content fits,
        // any positive offset falls to 0.
        if (device < w + scroll) {
            scroll = std::max(0, device - w);
            changed = 1;
        }
    };
    axis(m_insets.left + b.left, m_insets.right + b.right, m_screenClientRect.width, m_deviceSize.width,
         m_contentFrame.x, m_contentFrame.width, m_scrollOffset.x);
    axis(m_insets.top + b.top, m_insets.bottom + b.bottom, m_screenClientRect.height, m_deviceSize.height,
         m_contentFrame.y, m_contentFrame.height, m_scrollOffset.y);
    // Placed last, when the new content frame and scroll offset are already stored.
    LayoutSideWindows();
    return changed;
}

std::int16_t GSWindow::ContentFits() const
{
    // Meaningful after Relayout, which caps the frame at the device size: the comparison then
    // holds exactly when nothing is cut off on either axis.
    return m_contentFrame.width >= m_deviceSize.width && m_contentFrame.height >= m_deviceSize.height;
}

void GSWindow::InvalidateAll()
{
    if (HasNativeWindow())
        Invalidate(nullptr, false);
}

void GSWindow::UpdateScrollBarsIfFree()
{
    // Any bit of the mask blocks the update, which keeps a scroll bar update already under way
    // from starting another.
    if (!(m_behaviourFlags & kScrollBarUpdateMask))
        UpdateScrollBars(true);
}

void GSWindow::SetSize(GSTSize<std::int32_t> size)
{
    // Clamped before the comparison, so 0 by 0 counts as 1 by 1 and does not look like a change to
    // a window of that size.
    size.width = std::max(size.width, 1);
    size.height = std::max(size.height, 1);
    if (size == m_contentSize)
        return;
    // While redraw is suspended, neither the pending flag nor the invalidation is set here.
    if (GetRedrawSuspensionCount() == 0) {
        m_windowStateFlags |= kFullRedrawPending;
        InvalidateAll();
    }
    m_contentSize = size;
    // The device size is the zoomed content size, rounded and at least 1: width 101 at zoom 0.5
    // gives 50.5 and so 50. It is derived data, so code that changes the zoom has to renew it too,
    // before Relayout uses it.
    m_deviceSize.width = std::max(1, RoundPositive(float(size.width) * m_zoom));
    m_deviceSize.height = std::max(1, RoundPositive(float(size.height) * m_zoom));
    (void)Relayout(); // the new frame and offset are in place either way
    if (!(m_behaviourFlags & kScrollBarUpdateMask))
        UpdateScrollBarsIfFree();
    // Posted at the very end, so observers already see the new size, frame and offset.
    if (m_behaviourFlags & kPostsNotifications)
        GetDefaultNotificationCenter()->Post("GSWindowDidChangeContentSize", this, nullptr);
}

GSFrame GSWindow::GetBounds()
{
    // UpdateLayout runs first because an override may still change the content size; this is why
    // reading the bounds is not a const operation.
    UpdateLayout();
    return GSFrame{0, 0, m_contentSize.width, m_contentSize.height};
}

GSWindowFloatRect GSWindow::GetBoundsF()
{
    UpdateLayout();
    return GSWindowFloatRect{0, 0, float(m_contentSize.width), float(m_contentSize.height)};
}

void GSWindow::HandleNativeSize(bool updateScrollBars)
{
    RefreshClientRect();
    // A content size of 1 by 1 counts as not yet set, and the window then takes its size from the
    // client area less the border. A content that really is 1 by 1 is treated the same way, so it
    // grows with the next native size.
    if (m_contentSize.width == 1 && m_contentSize.height == 1) {
        const GSFrameInsets b = GetBorderInsets();
        SetSize({m_screenClientRect.width - b.left - b.right, m_screenClientRect.height - b.top - b.bottom});
        // SetSize leaves a size that equals the old one alone: lay out for the new client anyway.
        (void)Relayout(); // see SetSize
    } else {
        (void)Relayout(); // see SetSize
        if (updateScrollBars && !(m_behaviourFlags & kScrollBarUpdateMask))
            UpdateScrollBarsIfFree();
    }
}

void GSWindow::HandleNativeSizeLocked(bool updateScrollBars)
{
    // Raised around the whole call so that SetSize finds a non-zero count and does not invalidate.
    // The two calls must stay paired on every path.
    RaiseSuspensionCount();
    HandleNativeSize(updateScrollBars);
    LowerSuspensionCount();
}

void GSWindow::HandleNativeResize()
{
    // The scroll bars come first, so WindowDidResize and the observers run after their update.
    // While the update mask is set the hook is skipped, but the notification is still posted.
    UpdateScrollBarsIfFree();
    if (!(m_behaviourFlags & kScrollBarUpdateMask))
        WindowDidResize();
    if (m_behaviourFlags & kPostsNotifications)
        GetDefaultNotificationCenter()->Post("GSWindowDidResize", this, nullptr);
}

GSFrameInsets GSWindow::GetTotalInsets() const
{
    // The sum that GetInnerRect and Relayout take off the client rectangle. Keep the three in step
    // when another kind of inset is added.
    GSFrameInsets t = GetBorderInsets();
    t.left += m_insets.left;
    t.top += m_insets.top;
    t.right += m_insets.right;
    t.bottom += m_insets.bottom;
    return t;
}

GSFrame GSWindow::GetContentAreaRect(bool withoutInsets, bool screen) const
{
    GSFrame r = GetInnerRect(screen);
    if (withoutInsets) {
        r.x -= m_insets.left;
        r.y -= m_insets.top;
        r.width += m_insets.left + m_insets.right;
        r.height += m_insets.top + m_insets.bottom;
    }
    // A horizontal bar takes its thickness from the height and a vertical one from the width, so
    // each shown bar is given back on the other axis than its name suggests.
    const std::int32_t thickness = GetScrollBarThickness();
    if (IsBarShown(kHorizontalBar))
        r.height += thickness;
    if (IsBarShown(kVerticalBar))
        r.width += thickness;
    return r;
}

GSDrawingMatrix GSWindow::GetDeviceMatrix(bool withFrame) const
{
    // Scroll offset and frame are in device units, so they enter the translation unscaled. With
    // zoom 2, scroll 30 and frame x 10, content x 25 maps to 50 - 30 + 10 = 30. Without the frame
    // the result is relative to the content frame's corner.
    const double tx = double(-m_scrollOffset.x + (withFrame ? m_contentFrame.x : 0));
    const double ty = double(-m_scrollOffset.y + (withFrame ? m_contentFrame.y : 0));
    return GSDrawingMatrix(m_zoom, 0, 0, m_zoom, tx, ty);
}

void GSWindow::SetBorderKind(std::uint16_t kind)
{
    m_borderKind = kind;
    // The low four bits stand for sides. A kind such as 32 has none, yet is still a border for
    // GetBorderInsets, which tests the whole value.
    if (kind & 0xF)
        m_windowStateFlags |= kBorderHasSides;
    else
        m_windowStateFlags &= ~kBorderHasSides;
}

void GSWindow::SetZoomLimits(float minimum, float maximum)
{
    // Only stores the limits; the current zoom is not adjusted to them.
    m_minZoom = minimum;
    m_maxZoom = maximum;
}

void GSWindow::SetScrollBars(std::uint32_t mask)
{
    // The three mask bits are kept at bits 1 to 3 of the behaviour flags: mask 5 is stored as 10.
    // Bits above the third are dropped.
    const std::uint32_t bits = (mask & 7u) << 1;
    const std::uint32_t before = m_behaviourFlags & (7u << 1);
    m_behaviourFlags = (m_behaviourFlags & ~(7u << 1)) | bits;
    // Without a native window only the flags change.
    if (before != bits && HasNativeWindow())
        UpdateScrollBarsIfFree();
}

void GSWindow::SetForcedScrollBars(std::uint32_t mask)
{
    // Stored beside the ordinary mask, at bits 4 to 6, so mask 5 becomes 80. The bars are not
    // updated here; the caller has to see to that.
    m_behaviourFlags = (m_behaviourFlags & ~(7u << 4)) | ((mask & 7u) << 4);
}

void GSWindow::SetKeyboardScrolling(bool on)
{
    m_behaviourFlags =
        on ? (m_behaviourFlags | kKeyboardScrolling) : (m_behaviourFlags & ~kKeyboardScrolling);
}

void GSWindow::SetMiddleButtonScroll(bool on)
{
    m_behaviourFlags =
        on ? (m_behaviourFlags | kMiddleButtonScroll) : (m_behaviourFlags & ~kMiddleButtonScroll);
}

void GSWindow::SetHandDragScroll(bool on, std::uint32_t modifiers)
{
    // The old modifiers are cleared first, as the new ones are merged in with OR and would
    // otherwise mix with them. Switching on also turns on middle-button scrolling; switching off
    // leaves that flag as it is.
    m_behaviourFlags &= ~(kHandDragScroll | (0xFFu << kHandDragModifierShift));
    if (on)
        m_behaviourFlags |=
            kHandDragScroll | kMiddleButtonScroll | ((modifiers & 0xFFu) << kHandDragModifierShift);
}

void GSWindow::SetUserFlag(bool on)
{
    m_behaviourFlags = on ? (m_behaviourFlags | kUserFlag) : (m_behaviourFlags & ~kUserFlag);
}

// ---- coordinates ---------------------------------------------------------------------------------

GSWindowFloatPoint GSWindow::ConvertPointFromWindow(GSWindowFloatPoint p, GSWindow* source)
{
    // A null source means that the point is already in screen coordinates. Otherwise it goes
    // through the screen first, so the two windows may differ in zoom and scroll.
    if (source)
        p = source->ConvertPointToWindow(p, nullptr);
    RefreshClientRect();
    // The screen position of content point 0. With client x 100, frame x 10 and scroll 30 it is
    // 80, so at zoom 2 screen x 130 becomes content x 25.
    const float ox = float((m_contentFrame.x - m_scrollOffset.x) + m_screenClientRect.x);
    const float oy = float((m_contentFrame.y - m_scrollOffset.y) + m_screenClientRect.y);
    const float inv = 1.0f / m_zoom;
    return {(p.x - ox) * inv, (p.y - oy) * inv};
}

GSWindowFloatPoint GSWindow::ConvertPointToWindow(GSWindowFloatPoint p, GSWindow* target)
{
    RefreshClientRect();
    // The inverse of ConvertPointFromWindow: with the same numbers, content x 25 gives 80 + 50 =
    // 130. A null target leaves the point in screen coordinates.
    GSWindowFloatPoint s{float(m_screenClientRect.x + m_contentFrame.x - m_scrollOffset.x) + m_zoom * p.x,
                         float(m_screenClientRect.y + m_contentFrame.y - m_scrollOffset.y) + m_zoom * p.y};
    return target ? target->ConvertPointFromWindow(s, nullptr) : s;
}

GSWindowIntPoint GSWindow::ConvertIntPointFromWindow(GSWindowIntPoint p, GSWindow* source)
{
    // Converts the middle of the pixel, so the answer does not hinge on rounding at an edge. With
    // the content starting at screen 80 and zoom 2, pixel 81 gives 1.5 / 2 = 0.75 and so 0.
    // Rounding down also puts pixel 79 at -1 and not in the first column.
    const GSWindowFloatPoint f = ConvertPointFromWindow({float(p.x) + 0.5f, float(p.y) + 0.5f}, source);
    return {std::int32_t(std::floor(f.x)), std::int32_t(std::floor(f.y))};
}

GSWindowIntPoint GSWindow::ConvertIntPointToWindow(GSWindowIntPoint p, GSWindow* target)
{
    // Yields the pixel under the middle of the content unit, not its first one: at zoom 2 and
    // origin 80, unit 5 covers 90 and 91 and gives 91.
    const GSWindowFloatPoint f = ConvertPointToWindow({float(p.x) + 0.5f, float(p.y) + 0.5f}, target);
    return {std::int32_t(std::floor(f.x)), std::int32_t(std::floor(f.y))};
}

GSWindowFloatPoint GSWindow::ConvertWindowPointToContent(GSWindowFloatPoint p) const
{
    // Window coordinates here are relative to the client area, so the client's screen position
    // plays no part and nothing is refreshed. The stored frame and offset must be current.
    return {(float(m_scrollOffset.x) + p.x - float(m_contentFrame.x)) / m_zoom,
            (float(m_scrollOffset.y) + p.y - float(m_contentFrame.y)) / m_zoom};
}

GSWindowIntPoint GSWindow::ConvertWindowPointToContent(GSWindowIntPoint p) const
{
    // The cast cuts toward zero, whereas ConvertIntPointFromWindow rounds down; the two differ
    // only for points before the content's start.
    return {std::int32_t(float(m_scrollOffset.x + p.x - m_contentFrame.x) / m_zoom),
            std::int32_t(float(m_scrollOffset.y + p.y - m_contentFrame.y) / m_zoom)};
}

GSWindowIntPoint GSWindow::ConvertContentPointToWindow(GSWindowIntPoint p) const
{
    // Only the scaled part is rounded; frame and scroll are whole device units and are added
    // afterwards, so scrolling never changes how a point rounds.
    return {RoundPositive(float(p.x) * m_zoom) + m_contentFrame.x - m_scrollOffset.x,
            RoundPositive(float(p.y) * m_zoom) + m_contentFrame.y - m_scrollOffset.y};
}

float GSWindow::ScaleToDevice(float v, const GSWindow* other) const
{
    // With a second window both zooms apply: 10 at zoom 2 and then 0.5 gives 10.
    v *= m_zoom;
    return other ? v * other->m_zoom : v;
}

std::int32_t GSWindow::ScaleToDevice(std::int32_t v, const GSWindow* other) const
{
    // Rounds after each zoom, so it can differ from the float version: 3 at zoom 0.5 becomes 1 and
    // at a further zoom of 3 becomes 3, where the float version gives 4.5.
    std::int32_t r = RoundPositive(float(v) * m_zoom);
    return other ? RoundPositive(float(r) * other->m_zoom) : r;
}

float GSWindow::ScaleFromDevice(float v, const GSWindow* other) const
{
    if (other)
        v *= other->m_zoom;
    return v / m_zoom;
}

std::int32_t GSWindow::ScaleFromDevice(std::int32_t v, const GSWindow* other) const
{
    // The other window's zoom is multiplied in and rounded before this window's zoom is divided
    // out, so with two windows the value is rounded twice.
    if (other)
        v = RoundPositive(float(v) * other->m_zoom);
    return RoundPositive(float(v) / m_zoom);
}

GSWindowIntPoint GSWindow::NormalizedToContent(GSWindowFloatPoint u)
{
    UpdateLayout();
    // Maps 0 to 1 onto the valid positions. For a width of 100, 1 gives 99.5 and so 99, and 0
    // gives -0.5, which the cast cuts to 0. Rounding down instead would give -1 there.
    return {std::int32_t(float(m_contentSize.width) * u.x - 0.5f),
            std::int32_t(float(m_contentSize.height) * u.y - 0.5f)};
}

GSWindowFloatPoint GSWindow::ContentToNormalized(GSWindowIntPoint p)
{
    // The divisor is the last position, not the size, so a width of 100 maps position 99 to
    // exactly 1.
    UpdateLayout();
    // Content one unit wide has a single position: it maps to 0 instead of dividing by zero.
    const float w = float(m_contentSize.width - 1);
    const float h = float(m_contentSize.height - 1);
    return {w > 0 ? float(p.x) / w : 0.0f, h > 0 ? float(p.y) / h : 0.0f};
}

// ---- cursor ---------------------------------------------------------------------------------------

void GSWindow::SetCursorShape(std::int16_t shape, bool onlyIfChanged)
{
    // The cast to 16 unsigned bits keeps a negative shape from being sign-extended before the bit
    // test. A shape with this bit is ignored, and the former one stays.
    if (std::uint16_t(shape) & kCursorArrowBit)
        return;
    if (onlyIfChanged && shape == m_cursorShape)
        return;
    // Stored even when the pointer is elsewhere, so a later ApplyCursor shows it. It is applied at
    // once only if the current input event's point lies over this very window.
    m_cursorShape = shape;
    GSEvent current;
    GetCurrentInputEvent(current);
    if (FindWindowAtPoint(Point{current.x, current.y}) == this)
        ApplyCursor();
}

void GSWindow::UpdateScrollCursor()
{
    // An open hand signals that the content can be moved. Passing false applies the shape again
    // even if it is unchanged.
    SetCursorShape(ContentFits() ? 0 : kCursorOpenHand, false);
}

void GSWindow::ApplyCursor()
{
    float fx = 0, fy = 0;
    GetCursorPositionF(fx, fy);
    // Rounds down because screen coordinates can be negative on a monitor left of or above the
    // primary one: -0.5 belongs to pixel -1.
    const Point p{std::int32_t(std::floor(fx)), std::int32_t(std::floor(fy))};
    std::int16_t shape = m_cursorShape;
    // Over a child this window's shape must not show, so 0 is set instead. The window search runs
    // only when there is a shape to suppress and a child that could lie under the pointer.
    if (shape != 0 && GetFirstChildWindow() && FindWindowAtPoint(p) != this)
        shape = 0;
    SetBaseCursor(shape);
}

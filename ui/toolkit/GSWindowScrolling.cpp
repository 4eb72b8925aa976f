// Scrolling of the toolkit window: clamped relative scrolls that move the shown pixels, the
// scroll-bar actions, centring, scrolling a rectangle into view, the scroll bars' need and state,
// and automatic scrolling while the pointer rests outside the content during a drag.

#include "drawing/core/GSDrawing.h"
#include "foundation/object/GSNotificationCenter.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// Rounds to nearest, with halves going down: 2.5 gives 2, 2.6 gives 3 and -2.5 gives -3.
std::int32_t Round49(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

// Milliseconds from a clock that never runs backwards. It is unrelated to the time of day, so only
// differences between two values mean anything.
std::uint64_t TickCount()
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

} // namespace

// Pointer distance up to which AutoScrollStep scrolls by exactly that distance; 15 at a UI scale
// of 1.5.
std::int32_t GetAutoScrollSlowZone()
{
    return Round49(10 * GetUIScaleFactor());
}

// The band's width as a negative number: -32 at scale 1, -40 at 1.25. Callers negate it before
// use.
std::int32_t GetAutoScrollBand()
{
    return std::int32_t(std::floor(0.49f - 32 * GetUIScaleFactor()));
}

// The maximum is the last valid unit, not the size, so callers pass size - 1; an empty content's
// -1 becomes 0. The page is taken as given, and callers keep it at 1 or more.
ScrollBarInfo MakeScrollBarState(std::int32_t maximum, std::int32_t page, std::int32_t position)
{
    ScrollBarInfo info;
    info.maximum = std::max(0, maximum);
    info.page = page;
    info.position = info.trackPosition = position;
    return info;
}

// The order offset x, offset y, device width, device height is shared with SetScrollState and with
// the state that ClampScrollDelta fills in.
void GSWindow::GetScrollState(std::int32_t state[4]) const
{
    state[0] = m_scrollOffset.x;
    state[1] = m_scrollOffset.y;
    state[2] = m_deviceSize.width;
    state[3] = m_deviceSize.height;
}

// Stores the values as they are: nothing is clamped or redrawn, and the scroll bars are not
// updated.
void GSWindow::SetScrollState(const std::int32_t state[4])
{
    m_scrollOffset = {state[0], state[1]};
    m_deviceSize = {state[2], state[3]};
}

// Cuts a wanted scroll down to what the content allows, without moving anything. The optional
// state receives the four values as they would be after the scroll.
void GSWindow::ClampScrollDelta(std::int32_t& dx, std::int32_t& dy, std::int32_t* state) const
{
    const std::int32_t x = m_scrollOffset.x, y = m_scrollOffset.y;
    const std::int32_t w = m_deviceSize.width, h = m_deviceSize.height;
    // With offset 600, frame 300 and device 1000, a delta of 200 would end at 1100, so it becomes
    // 100. The inner max with -offset sends content smaller than the frame to 0 instead of a
    // negative offset. A zero delta returns early, so an offset that is already out of range stays
    // as it is on this axis.
    auto clamp = [](std::int32_t& d, std::int32_t offset, std::int32_t device, std::int32_t frame) {
        if (d == 0)
            return;
        if (offset + d < 0)
            d = -offset;
        else if (device < offset + d + frame)
            d = std::max(-offset, device - offset - frame);
    };
    clamp(dx, x, w, m_contentFrame.width);
    // The two axes differ here: when the height fits, even a requested dy of 0 turns into -y, so a
    // purely horizontal scroll can also move the content to the top.
    if (m_contentFrame.height < h)
        clamp(dy, y, h, m_contentFrame.height);
    else
        dy = -y; // the content fits vertically: back to the top, no further
    if (state) {
        state[0] = x + dx;
        state[1] = y + dy;
        state[2] = w;
        state[3] = h;
    }
}

// Does the actual relative scroll: announce, move the offset, move or invalidate the pixels,
// update the bars, then report. With kScrollByRepaint the area is marked for redisplay instead of
// having its pixels moved.
void GSWindow::ScrollBy(std::int32_t dx, std::int32_t dy)
{
    std::int32_t cx = dx, cy = dy;
    ClampScrollDelta(cx, cy, nullptr);
    // Decided once, so the two notifications stay paired even if an observer changes the flags in
    // between.
    const bool notify =
        (m_behaviourFlags & kPostsNotifications) && !(m_behaviourFlags & kNoScrollNotifications);
    if (notify)
        GetDefaultNotificationCenter()->Post("GSWindowWillScroll", this, nullptr);
    if (m_windowStateFlags & kScrollByRepaint) {
        m_scrollOffset.x += cx;
        m_scrollOffset.y += cy;
        SetNeedsDisplayInRect(nullptr, true);
    } else {
        // Observers of the notification may have scrolled or resized: clamp the deltas that were
        // asked for again, and go on with what is left of them.
        cx = dx;
        cy = dy;
        ClampScrollDelta(cx, cy, nullptr);
        m_scrollOffset.x += cx;
        m_scrollOffset.y += cy;
        // Pixels are moved only while redrawing is not suspended. Otherwise the offset still
        // changes and the window is marked, because what is shown no longer matches it.
        if ((cx != 0 || cy != 0) && GetRedrawSuspensionCount() == 0) {
            ScrollContents(m_contentFrame, cx, cy);
            ScrollSideWindows(cx, cy);
        } else if (cx != 0 || cy != 0)
            MarkInvalidated();
        m_lastScrollTime = TickCount();
    }
    if (!(m_windowStateFlags & kScrollByRepaint) && HasNativeWindow() && GetRedrawSuspensionCount() == 0)
        UpdateWindowAndChildren();
    // From here on cx and cy hold the distance really moved, so a bar is touched only if its axis
    // changed.
    if (cx != 0)
        UpdateHorizontalScrollBar();
    if (cy != 0)
        UpdateVerticalScrollBar();
    if (notify) {
        // Observers get the distance in unzoomed units: 30 pixels at zoom 2 are reported as 15.
        // The array is local, so the pointer is valid only until this block ends. The notification
        // is posted even when both deltas are 0.
        float delta[2] = {float(cx) / m_zoom, float(cy) / m_zoom};
        GetDefaultNotificationCenter()->Post("GSWindowDidScroll", this, delta);
    }
}

// Returns 1 if there is room to move and 0 if not, in which case no notification is posted. The
// answer is settled before ScrollBy runs, so it does not reflect what observers do there.
std::int16_t GSWindow::ScrollByClamped(std::int32_t dx, std::int32_t dy)
{
    ClampScrollDelta(dx, dy, nullptr);
    if (dx == 0 && dy == 0)
        return 0;
    ScrollBy(dx, dy);
    return 1;
}

// Moves offset and pixels like ScrollBy, but posts no notifications, leaves the scroll bars alone
// and does not force an immediate window update.
void GSWindow::ScrollQuietly(std::int32_t dx, std::int32_t dy)
{
    ClampScrollDelta(dx, dy, nullptr);
    m_scrollOffset.x += dx;
    m_scrollOffset.y += dy;
    if ((dx != 0 || dy != 0) && GetRedrawSuspensionCount() == 0) {
        ScrollContents(m_contentFrame, dx, dy);
        ScrollSideWindows(dx, dy);
    }
    m_lastScrollTime = TickCount();
}

// Every value of bar other than kHorizontalBar is treated as the vertical bar.
std::int16_t GSWindow::ScrollAction(std::int32_t bar, std::int32_t action, std::int32_t position)
{
    return bar == kHorizontalBar ? ScrollHorizontally(action, position) : ScrollVertically(action, position);
}

namespace {

// The thumb's amount: the bar's track position, or the message's 16-bit position joined to the
// offset's high bits (offsets beyond 16 bits keep working).
std::int32_t ThumbAmount(std::int32_t track, std::int32_t offset, std::int32_t position)
{
    if (track != offset)
        return track - offset;
    // With offset 70000 and position 4500, the offset's high part 65536 is added back, giving
    // 70036 and an amount of 36.
    std::int32_t amount =
        std::int32_t((std::uint32_t(offset) & 0xFFFF0000u) | (std::uint32_t(position) & 0xFFFFu)) - offset;
    // Handles a drag across a 16-bit boundary: from offset 65500 to 65636 the message carries 100,
    // the difference is -65400, and adding 65536 yields the right 136. Amounts of this size are
    // taken as such a crossing.
    if (amount > 48000)
        amount -= 65536;
    else if (amount < -48000)
        amount += 65536;
    return amount;
}

} // namespace

// Turns a scroll-bar action into a signed distance and leaves the limits to ScrollByClamped.
// Actions without a case, such as 4, ask for a distance of 0.
std::int16_t GSWindow::ScrollHorizontally(std::int32_t action, std::int32_t position)
{
    const std::int32_t x = m_scrollOffset.x;
    std::int32_t amount = 0;
    switch (action) {
    case 0:
        amount = -m_lineStepX;
        break;
    case 1:
        amount = m_lineStepX;
        break;
    case 2:
        amount = -m_contentFrame.width;
        break;
    case 3:
        amount = m_contentFrame.width;
        break;
    case 5: {
        ScrollBarInfo info;
        // If the bar gives no information, track equals x, which makes ThumbAmount fall back to
        // the message's position.
        const std::int32_t track = GetScrollBarInfo(kHorizontalBar, &info) ? info.trackPosition : x;
        amount = ThumbAmount(track, x, position);
        break;
    }
    case 6:
        amount = m_deviceSize.width - m_contentFrame.width - x;
        break;
    case 7:
        amount = -x;
        break;
    default:
        break;
    }
    return ScrollByClamped(amount, 0);
}

// Vertical counterpart of ScrollHorizontally. When the content fits in height, ClampScrollDelta
// replaces whatever amount is chosen here with the way back to the top.
std::int16_t GSWindow::ScrollVertically(std::int32_t action, std::int32_t position)
{
    const std::int32_t y = m_scrollOffset.y;
    std::int32_t amount = 0;
    switch (action) {
    case 0:
        amount = -m_lineStepY;
        break;
    case 1:
        amount = m_lineStepY;
        break;
    case 2:
        amount = -m_contentFrame.height;
        break;
    case 3:
        amount = m_contentFrame.height;
        break;
    case 5: {
        ScrollBarInfo info;
        const std::int32_t track = GetScrollBarInfo(kVerticalBar, &info) ? info.trackPosition : y;
        amount = ThumbAmount(track, y, position);
        break;
    }
    case 6:
        amount = -y;
        break;
    case 7:
        amount = m_deviceSize.height - m_contentFrame.height - y;
        break;
    default:
        break;
    }
    return ScrollByClamped(0, amount);
}

// Takes a point in content units and brings it as near to the centre of the frame as the scroll
// range allows. Returns 0 if the offset is already right, otherwise 1. The animated way goes
// through ScrollByClamped and moves pixels; the other sets the offset and redraws everything.
std::int16_t GSWindow::ScrollToCenter(GSWindowFloatPoint p, bool animated)
{
    // Read before the offset changes, because the notification at the end reports the difference
    // between the centres.
    const GSWindowFloatPoint oldCentre = GetVisibleCenter();
    RefreshClientRect();
    auto axis = [&](float v, std::int32_t frame, std::int32_t device) {
        // With v = 300, zoom 2 and frame 400 the offset is 600 - 200 = 400; if device is 700 it is
        // limited to 300. Content smaller than the frame gets 0.
        std::int32_t o = Round49(m_zoom * v - float(frame) * 0.5f);
        if (o < 0)
            o = 0;
        if (o > device - frame)
            o = std::max(0, device - frame);
        return o;
    };
    const GSWindowIntPoint target{axis(p.x, m_contentFrame.width, m_deviceSize.width),
                                  axis(p.y, m_contentFrame.height, m_deviceSize.height)};
    if (target == m_scrollOffset)
        return 0;
    // With a full redraw already pending, or redrawing suspended, moving pixels would gain
    // nothing, so the jump below is used even if animation was asked for.
    if (!(m_windowStateFlags & kFullRedrawPending) && GetRedrawSuspensionCount() == 0 && animated) {
        (void)ScrollByClamped(target.x - m_scrollOffset.x, target.y - m_scrollOffset.y); // it moves: answer 1
        return 1;
    }
    m_scrollOffset = target;
    UpdateHorizontalScrollBar();
    UpdateVerticalScrollBar();
    if (GetRedrawSuspensionCount() == 0) {
        m_windowStateFlags |= kFullRedrawPending;
        InvalidateAll();
    }
    // On this path only the notification after the scroll is posted; GSWindowWillScroll comes
    // solely from ScrollBy.
    if ((m_behaviourFlags & kPostsNotifications) && !(m_behaviourFlags & kNoScrollNotifications)) {
        const GSWindowFloatPoint c = GetVisibleCenter();
        float delta[2] = {c.x - oldCentre.x, c.y - oldCentre.y};
        GetDefaultNotificationCenter()->Post("GSWindowDidScroll", this, delta);
    }
    return 1;
}

// Always jumps without animation; the unnamed flag has no effect.
std::int16_t GSWindow::ScrollRectToCenter(const GSWindowFloatRect& r, bool)
{
    return ScrollToCenter({r.x + r.width * 0.5f, r.y + r.height * 0.5f}, false);
}

// Halves in integers, so an odd size rounds towards zero: a width of 5 puts the centre 2 to the
// right of x, not 2.5.
std::int16_t GSWindow::ScrollRectToCenterInt(const GSFrame& r)
{
    return ScrollToCenter({float(r.x + r.width / 2), float(r.y + r.height / 2)}, false);
}

// ScrollToCenter expects content coordinates, hence the conversion first.
void GSWindow::ScrollDocumentPointToCenter(GSWindowFloatPoint documentPoint)
{
    const GSTPoint<float> p = TransformPointByMatrix(GSTPoint<float>{documentPoint.x, documentPoint.y},
                                                     GetDocumentToContentMatrix());
    (void)ScrollToCenter({p.x, p.y}, true); // 0 only when the point is centred already
}

std::int16_t GSWindow::ScrollToMakeVisibleInt(const GSFrame& r, bool inDocument)
{
    return ScrollToMakeVisible({float(r.x), float(r.y), float(r.width), float(r.height)}, inDocument);
}

// The bar's track position can differ from the scroll offset; without bar information the offset
// stands in for it.
std::int32_t GSWindow::GetHorizontalTrackPosition() const
{
    ScrollBarInfo info;
    return GetScrollBarInfo(kHorizontalBar, &info) ? info.trackPosition : m_scrollOffset.x;
}

std::int32_t GSWindow::GetVerticalTrackPosition() const
{
    ScrollBarInfo info;
    return GetScrollBarInfo(kVerticalBar, &info) ? info.trackPosition : m_scrollOffset.y;
}

// Scrolls as little as needed to show a rectangle given in content or document coordinates.
// Returns 0 without scrolling if the rectangle lies outside the content, is empty after rounding,
// or is fully visible already.
std::int16_t GSWindow::ScrollToMakeVisible(const GSWindowFloatRect& rect, bool inDocument)
{
    GSWindowFloatRect r{std::floor(rect.x), std::floor(rect.y), std::trunc(rect.width),
                        std::trunc(rect.height)};
    if (inDocument) {
        const GSDrawingMatrix m = GetDocumentToContentMatrix();
        // All four corners are needed: under a rotation any of them can be the outermost, and the
        // result is the upright box around them.
        GSTPoint<float> corners[4] = {
            {r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}};
        m.TransformPoints(4, corners);
        float x0 = corners[0].x, y0 = corners[0].y, x1 = x0, y1 = y0;
        for (const GSTPoint<float>& c : corners) {
            x0 = std::min(x0, c.x);
            y0 = std::min(y0, c.y);
            x1 = std::max(x1, c.x);
            y1 = std::max(y1, c.y);
        }
        r = {x0, y0, x1 - x0, y1 - y0};
    }
    // Has to run before m_contentSize is read below, so that the rectangle is cut to the current
    // layout.
    UpdateLayout();
    const float bx0 = std::max(r.x, 0.0f), by0 = std::max(r.y, 0.0f);
    const float bx1 = std::min(r.x + r.width, float(m_contentSize.width));
    const float by1 = std::min(r.y + r.height, float(m_contentSize.height));
    if (bx1 <= bx0 || by1 <= by0)
        return 0;
    r = {bx0, by0, bx1 - bx0, by1 - by0};
    const GSFrame v = GetVisibleContentRect();
    const float vx1 = float(v.x + v.width), vy1 = float(v.y + v.height);
    if (r.x >= float(v.x) && r.y >= float(v.y) && r.x + r.width <= vx1 && r.y + r.height <= vy1)
        return 0;
    GSWindowFloatPoint c = GetVisibleCenter();
    // Works on each axis alone, so an axis that needs no move keeps its centre. If 100 to 300 is
    // visible and the rectangle spans 320 to 350, the centre moves by 350 - 300 = 50, from 200 to
    // 250. A rectangle at least as large as the view is centred, unless it already covers the
    // view.
    auto axis = [](float& centre, float start, float size, float vStart, float vSize) {
        const bool covers = start <= vStart && start + size >= vStart + vSize;
        if (covers)
            return;
        if (size >= vSize)
            centre = start + size * 0.5f;
        else if (start < vStart)
            centre -= vStart - start;
        else if (start + size > vStart + vSize)
            centre += (start + size) - (vStart + vSize);
    };
    axis(c.x, r.x, r.width, float(v.x), float(v.width));
    axis(c.y, r.y, r.height, float(v.y), float(v.height));
    (void)ScrollToCenter(c, false); // whether it moved, the rectangle was brought into view
    return 1;
}

namespace {

// The window is ignored: one thickness serves for all windows and both bars.
std::int32_t BarThickness(const GSBaseWindow&)
{
    return GetScrollBarThickness();
}

} // namespace

// Decides which bars the content needs, shows or hides those that changed, and lets the layout
// follow. With updateState it also refreshes range and position of the bars.
void GSWindow::UpdateScrollBars(bool updateState)
{
    if (!HasNativeWindow())
        return;
    // Upper bits of the flags count how deeply this method is nested. The subtraction at the end
    // must balance it, so no return may be added in between.
    m_behaviourFlags += 1u << kScrollBarUpdateShift;
    const bool hShown = IsBarShown(kHorizontalBar);
    const bool vShown = IsBarShown(kVerticalBar);
    const std::int32_t thickness = BarThickness(*this);
    RefreshClientRect();
    GSFrame inner = GetInnerRect(false);
    // Adds back the space of the bars now shown, so the decision starts from the area without
    // bars. A horizontal bar costs height, a vertical one width.
    if (hShown)
        inner.height += thickness;
    if (vShown)
        inner.width += thickness;
    ContentAreaChanged(inner, thickness, thickness);
    // Read after ContentAreaChanged, so that a size changed by that call is the one compared.
    const std::int32_t w = m_deviceSize.width, h = m_deviceSize.height;
    std::int32_t aw = inner.width, ah = inner.height;
    bool allowH = (m_behaviourFlags & kMayShowHorizontalBar) != 0;
    bool allowV = (m_behaviourFlags & kMayShowVerticalBar) != 0;
    const bool forcedH = (m_behaviourFlags & kForcedHorizontalBar) != 0;
    const bool forcedV = (m_behaviourFlags & kForcedVerticalBar) != 0;
    // With no width left, the content width stands in so that it does not count as too narrow, and
    // a vertical bar, which would take width, is ruled out. The height is treated likewise.
    if (aw <= 0) {
        aw = w;
        allowV = false;
    }
    if (ah < 1) {
        ah = h;
        allowH = false;
    }
    bool needH = false, needV = false;
    // A bar is added only if the area is larger than the bar's own thickness, so it never uses up
    // all the space.
    if (allowH && (aw < w || forcedH) && thickness < ah) {
        ah -= thickness;
        needH = true;
    }
    if (allowV && (ah < h || forcedV) && thickness < aw) {
        aw -= thickness;
        needV = true;
    }
    // A bar that the other one made necessary.
    if (allowH && aw < w && !needH && thickness < ah) {
        needH = true;
        ah -= thickness;
    }
    if (allowV && ah < h && !needV && thickness < aw) {
        needV = true;
        aw -= thickness;
    }
    if (needH == hShown && needV == vShown) {
        RefreshClientRect();
        // The set of bars is unchanged, so a full redraw is requested only if the layout reports a
        // change.
        if (Relayout() && GetRedrawSuspensionCount() == 0) {
            m_windowStateFlags |= kFullRedrawPending;
            InvalidateAll();
        }
        if (updateState) {
            UpdateHorizontalScrollBar();
            UpdateVerticalScrollBar();
        }
    } else {
        ScrollBarInfo hInfo, vInfo;
        // A bar that appears gets its range at once, with the page taken from the area left after
        // both bars were subtracted.
        hInfo.maximum = std::max(0, w - 1);
        hInfo.page = std::max(1, aw);
        hInfo.position = hInfo.trackPosition = m_scrollOffset.x;
        vInfo.maximum = std::max(0, h - 1);
        vInfo.page = std::max(1, ah);
        vInfo.position = vInfo.trackPosition = m_scrollOffset.y;
        if (needH != hShown)
            SetScrollBar(kHorizontalBar, needH ? 1 : 0, needH ? &hInfo : nullptr);
        if (needV != vShown)
            SetScrollBar(kVerticalBar, needV ? 1 : 0, needV ? &vInfo : nullptr);
        // Follows the SetScrollBar calls, since showing or hiding a bar changes the room for the
        // content.
        HandleNativeSize(false);
        if (updateState) {
            UpdateHorizontalScrollBar();
            UpdateVerticalScrollBar();
        }
    }
    m_behaviourFlags -= 1u << kScrollBarUpdateShift;
}

// Refreshes a bar that is already shown; showing and hiding is left to UpdateScrollBars. If the
// content fits, only a forced bar is refreshed.
void GSWindow::UpdateHorizontalScrollBar()
{
    if (!HasNativeWindow() || !(m_behaviourFlags & kMayShowHorizontalBar))
        return;
    const bool fits = m_contentFrame.width >= m_deviceSize.width;
    if ((fits && !(m_behaviourFlags & kForcedHorizontalBar)) || !IsBarShown(kHorizontalBar))
        return;
    // For a device width of 1000 and a frame of 300 the maximum is 999 and the page 300; 999 - 300
    // + 1 = 700 is also the last offset ClampScrollDelta permits.
    const ScrollBarInfo info =
        MakeScrollBarState(m_deviceSize.width - 1, std::max(1, m_contentFrame.width), m_scrollOffset.x);
    SetScrollBar(kHorizontalBar, 2, &info);
}

void GSWindow::UpdateVerticalScrollBar()
{
    if (!HasNativeWindow() || !(m_behaviourFlags & kMayShowVerticalBar))
        return;
    const bool fits = m_contentFrame.height >= m_deviceSize.height;
    if ((fits && !(m_behaviourFlags & kForcedVerticalBar)) || !IsBarShown(kVerticalBar))
        return;
    const ScrollBarInfo info =
        MakeScrollBarState(m_deviceSize.height - 1, std::max(1, m_contentFrame.height), m_scrollOffset.y);
    SetScrollBar(kVerticalBar, 2, &info);
}

// Each output pointer may be null. The values are filled in even when the result is 0, which means
// that the bar is not allowed, not needed or not shown.
std::int16_t GSWindow::GetScrollBarState(std::int32_t bar, std::int32_t* position, std::int32_t* page,
                                         std::int32_t* maximum) const
{
    const bool horizontal = bar == kHorizontalBar;
    if (position)
        *position = horizontal ? m_scrollOffset.x : m_scrollOffset.y;
    if (page)
        *page = std::max(1, horizontal ? m_contentFrame.width : m_contentFrame.height);
    if (maximum)
        *maximum = std::max(0, (horizontal ? m_deviceSize.width : m_deviceSize.height) - 1);
    const std::uint32_t allowed = horizontal ? kMayShowHorizontalBar : kMayShowVerticalBar;
    const std::uint32_t forced = horizontal ? kForcedHorizontalBar : kForcedVerticalBar;
    const bool needed =
        horizontal ? m_contentFrame.width < m_deviceSize.width : m_contentFrame.height < m_deviceSize.height;
    return (m_behaviourFlags & allowed) && (needed || (m_behaviourFlags & forced)) && IsBarShown(bar);
}

// Signed distance from the content area to a pointer in screen coordinates, 0 on both axes when it
// is inside. With band set, a pointer too far outside also yields 0.
void GSWindow::GetAutoScrollDistance(Point p, bool band, std::int32_t& dx, std::int32_t& dy)
{
    RefreshClientRect();
    const std::int32_t left = m_screenClientRect.x + m_insets.left;
    const std::int32_t top = m_screenClientRect.y + m_insets.top;
    const std::int32_t width = m_screenClientRect.width - m_insets.left - m_insets.right;
    const std::int32_t height = m_screenClientRect.height - m_insets.top - m_insets.bottom;
    dx = dy = 0;
    if (p.x >= left && p.x < left + width && p.y >= top && p.y < top + height)
        return;
    if (p.x < left)
        dx = p.x - left;
    else if (p.x >= left + width)
        dx = p.x - left - width + 1;
    if (p.y < top)
        dy = p.y - top;
    else if (p.y >= top + height)
        dy = p.y - top - height + 1;
    if (!band)
        return;
    const std::int32_t grow = -GetAutoScrollBand();
    if (width <= 0 && height <= 0)
        return;
    // Leaving the band on one axis cancels both distances.
    if (p.x < left - grow || p.x >= left + width + grow || p.y < top - grow || p.y >= top + height + grow)
        dx = dy = 0;
}

// Tests the raw distance rather than the step of AutoScrollTo, and clamps it to see whether the
// content could still move that way. Nothing is scrolled.
std::int16_t GSWindow::WouldAutoScroll(Point p, bool band)
{
    std::int32_t dx = 0, dy = 0;
    GetAutoScrollDistance(p, band, dx, dy);
    ClampScrollDelta(dx, dy, nullptr);
    return dx != 0 || dy != 0;
}

// Turns a pointer distance into a scroll step with the same sign. Inside the slow zone they are
// equal; beyond it the step grows faster than the distance, up to a fifth of the frame.
std::int32_t GSWindow::AutoScrollStep(std::int32_t a, std::int32_t axis) const
{
    const std::int32_t n = axis == 0 ? m_contentFrame.width : m_contentFrame.height;
    const std::int32_t g = GetAutoScrollSlowZone();
    const std::int32_t d = -GetAutoScrollBand();
    const std::int32_t m = std::abs(a);
    std::int32_t step = m;
    if (m > g) {
        // The fallback of 2 * g keeps big - g above zero for the division when the slow zone is
        // not smaller than the band.
        const std::int32_t big = g < d ? d : 2 * g;
        // At scale 1, g is 10 and big is 32. A distance of 21 gives (9 * 11 / 22 + 1) * 11 = 60.5,
        // rounded down to 60, so the step is 70, or 60 if the frame is only 300 wide.
        const double extra = std::floor((9.0 * double(m - g) / double(big - g) + 1.0) * double(m - g) + 0.49);
        // The limit is applied while the value is still a double, so a very large distance cannot
        // overflow the integer.
        step = std::int32_t(std::min<double>(double(n / 5), double(g) + extra));
    }
    return a < 1 ? -step : step;
}

// Performs one step per call, so continuous scrolling needs repeated calls. The band is not used:
// the pointer may be any distance away.
std::int16_t GSWindow::AutoScrollTo(Point p)
{
    std::int32_t dx = 0, dy = 0;
    GetAutoScrollDistance(p, false, dx, dy);
    if (dx != 0)
        dx = AutoScrollStep(dx, 0);
    if (dy != 0)
        dy = AutoScrollStep(dy, 1);
    // Returning here matters for a pointer inside the area: ScrollByClamped would send content
    // that fits in height back to the top even for a zero delta.
    if (dx == 0 && dy == 0)
        return 0;
    return ScrollByClamped(dx, dy);
}

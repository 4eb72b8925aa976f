// Side windows of a toolkit window: attaching, layout beside the host's content, scrolling along,
// hit testing and routing, and the corner window.

#include "ui/toolkit/GSSideWindows.h"

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/window/GSNativeWindow.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// The right and bottom edges are outside: x 10 with width 5 holds 10 to 14 but not 15, so two
// frames side by side never both claim a pixel.
bool FrameHolds(const GSFrame& f, Point p)
{
    return p.x >= f.x && p.x < f.x + f.width && p.y >= f.y && p.y < f.y + f.height;
}

// True only for an overlap with some area. Frames that merely touch do not meet, and an empty
// frame meets nothing.
bool Meets(const GSFrame& a, const GSFrame& b)
{
    return std::max(a.x, b.x) < std::min(a.x + a.width, b.x + b.width) &&
           std::max(a.y, b.y) < std::min(a.y + a.height, b.y + b.height);
}

} // namespace

std::int32_t GetRulerThickness()
{
    // Rounds to the nearest pixel, with an exact half going down: scale 1.25 gives 20, scale 1.1
    // gives 17.6 and so 18, and 16.5 would give 16.
    return std::int32_t(std::floor(16.0f * GetUIScale() + 0.49f));
}

// ---- GSSubWindow ------------------------------------------------------------------------------------

GSSubWindow::GSSubWindow()
{
    // The native window is the host's: never in the look-up, and no margins of its own to fill.
    m_windowStateFlags |= kNotLookedUp;
    m_behaviourFlags &= ~(kFillsMargins | kMayShowHorizontalBar | kMayShowVerticalBar);
}

GSSubWindow::~GSSubWindow() = default;

void GSSubWindow::AttachToHost(GSWindow* host)
{
    m_host = host;
    // The former native window is dropped first, so a null host, or a host that has no native
    // window yet, leaves this window without one. Attach again once the host has it.
    SetNativeWindow(nullptr);
    if (host && host->GetNativeWindow())
        InitWithNativeWindow(host->GetNativeWindow());
}

GSFrame GSSubWindow::GetStripRect(const GSFrame&) const
{
    return GetBorderedFrame();
}

GSString GSSubWindow::GetHelpTextAt(Point point)
{
    // The side window's own text wins; without one the host is asked with the same point.
    if (m_helpText.Length() > 0)
        return m_helpText;
    return m_host ? m_host->GetHelpTextAt(point) : GSString();
}

std::int32_t GSSubWindow::HitTest(Point screen, std::int32_t margin)
{
    if (!m_host || !HasNativeWindow())
        return 0;
    // The strip is in client coordinates and the point in screen coordinates, so the client area's
    // screen position must be current before it is added. With the client area at (100, 50) and a
    // margin of 3, a strip of (0, 0, 20, 300) is tested as (97, 47, 26, 306).
    RefreshClientRect();
    GSFrame strip = GetStripRect(m_host->GetContentAreaRect(true, false));
    strip.x += m_screenClientRect.x - margin;
    strip.y += m_screenClientRect.y - margin;
    strip.width += 2 * margin;
    strip.height += 2 * margin;
    return FrameHolds(strip, screen) ? 1 : 0;
}

void GSSubWindow::PlaceFrame(const GSFrame& contentFrame)
{
    RefreshClientRect();
    m_contentFrame = contentFrame;
    // Borders thicker than the strip produce negative sizes. The frame is cut to 0, while the
    // content size stays at least 1: a width of -4 gives a frame width of 0 and a content width of
    // 1.
    m_contentFrame.width = std::max(0, m_contentFrame.width);
    m_contentFrame.height = std::max(0, m_contentFrame.height);
    m_contentSize = {std::max(1, m_contentFrame.width), std::max(1, m_contentFrame.height)};
    m_deviceSize = m_contentSize;
    m_scrollOffset = {0, 0};
    m_zoom = 1;
    m_displayScale = 1;
}

// ---- rulers -------------------------------------------------------------------------------------------

GSGenericRulerWindow::GSGenericRulerWindow(std::int32_t side, std::int32_t thickness)
    : m_side(side), m_thickness(std::max(0, thickness))
{
}

// Only the ruler's own side gets room; an unknown side gives no insets. Side and thickness are
// fixed at construction, so what RemoveSideInsets takes back equals what AddSideInsets gave.
GSContentInsets GSGenericRulerWindow::GetSideInsets() const
{
    GSContentInsets insets;
    switch (m_side) {
    case kLeft:
        insets.left = m_thickness;
        break;
    case kRight:
        insets.right = m_thickness;
        break;
    case kTop:
        insets.top = m_thickness;
        break;
    case kBottom:
        insets.bottom = m_thickness;
        break;
    default:
        break;
    }
    return insets;
}

void GSGenericRulerWindow::LayoutInHost()
{
    if (!m_host)
        return;
    // Reads the host's content frame and client size, so both must be up to date before the side
    // windows are laid out.
    const GSFrame host = m_host->GetContentFrameRect();
    const GSFrameInsets own = GetBorderInsets();
    const GSFrameInsets hostBorder = m_extendsOverBorder ? m_host->GetBorderInsets() : GSFrameInsets{};
    const GSFrame client = m_host->GetClientFrame(false);
    GSFrame bordered;
    if (IsHorizontal()) {
        // Along its length the ruler's border lies outside the host's content span, so that the
        // two contents line up. With host.x 20 and an own left border of 1, the bordered frame
        // starts at 19 and the ruler's content at 20.
        bordered.x = host.x - own.left - hostBorder.left;
        bordered.width = host.width + own.left + own.right + hostBorder.left + hostBorder.right;
        // Across its length the ruler sticks to the client edge, not to the content: a bottom
        // ruler 16 thick in a client area 400 high starts at 384.
        bordered.y = m_side == kTop ? 0 : client.height - m_thickness;
        bordered.height = m_thickness;
    } else {
        bordered.y = host.y - own.top - hostBorder.top;
        bordered.height = host.height + own.top + own.bottom + hostBorder.top + hostBorder.bottom;
        bordered.x = m_side == kLeft ? 0 : client.width - m_thickness;
        bordered.width = m_thickness;
    }
    // The thickness includes the ruler's own border, as the insets do: 16 with a border of 1 above
    // and below leaves 14 for the content.
    PlaceFrame(GSFrame{bordered.x + own.left, bordered.y + own.top, bordered.width - own.left - own.right,
                       bordered.height - own.top - own.bottom});
}

GSFrame GSGenericRulerWindow::GetStripRect(const GSFrame&) const
{
    return GetBorderedFrame();
}

void GSGenericRulerWindow::DrawContent(GSDrawing* drawing, const GSWindowFloatRect&)
{
    const float w = float(m_contentSize.width), h = float(m_contentSize.height);
    drawing->SetFillColor(GetUIPanelColor(this));
    drawing->FillRect(GSFloatRect{0, 0, w, h});
    if (!m_host)
        return;
    // The edge toward the content and a tick every ten host content units, placed where the host
    // shows them.
    drawing->SetFillColor(GetUIDimmedTextColor(this));
    const bool horizontal = IsHorizontal();
    // Bottom and right rulers have the host's content at their low edge, so the edge line and the
    // ticks start from 0 there; top and left rulers start from the far edge.
    const bool nearEdgeLow = m_side == kBottom || m_side == kRight;
    if (horizontal)
        drawing->FillIntRect(
            GSIntRect{0, nearEdgeLow ? 0 : m_contentSize.height - 1, m_contentSize.width, 1});
    else
        drawing->FillIntRect(
            GSIntRect{nearEdgeLow ? 0 : m_contentSize.width - 1, 0, 1, m_contentSize.height});
    const GSFrame host = m_host->GetContentFrameRect();
    const float zoom = m_host->GetZoom();
    // Where the host's content coordinate 0 falls in the ruler's own pixels; it is negative once
    // the host has scrolled past it. With host.x and the ruler's x both 20 and a scroll offset of
    // 50, it is -50.
    const float origin = horizontal ? float(host.x - m_host->GetScrollOffset().x - m_contentFrame.x)
                                    : float(host.y - m_host->GetScrollOffset().y - m_contentFrame.y);
    const float length = horizontal ? w : h;
    const float step = 10.0f * zoom;
    // Below a zoom of 0.3 the ticks would be less than three pixels apart, so only the background
    // and the edge line are drawn.
    if (step < 3.0f)
        return;
    const std::int32_t tick = std::max(1, m_thickness / 4);
    // Starts at the first tick that is not left of the ruler. With origin -50 and zoom 2 the step
    // is 20, so k starts at 3 and the tick lands at pixel 10, which is content unit 30.
    for (float k = std::ceil(-origin / step); origin + k * step < length; ++k) {
        const std::int32_t at = std::int32_t(std::floor(origin + k * step));
        // k counts from the content's origin, not from the visible edge, so the long ticks at
        // every hundred units stay with the content as it scrolls. A thickness of 16 gives ticks
        // of 4 and 8 pixels.
        const std::int32_t thicknessHere = (std::int64_t(k) % 10 == 0) ? 2 * tick : tick;
        if (horizontal)
            drawing->FillIntRect(
                GSIntRect{at, nearEdgeLow ? 0 : m_contentSize.height - thicknessHere, 1, thicknessHere});
        else
            drawing->FillIntRect(
                GSIntRect{nearEdgeLow ? 0 : m_contentSize.width - thicknessHere, at, thicknessHere, 1});
    }
}

// ---- the corner window ------------------------------------------------------------------------------

GSRulerControlDelegate::~GSRulerControlDelegate() = default;

// The delegate is not deleted here: whoever sets it keeps it, and it must stay alive as long as
// this window refers to it.
GSRulerControlWindow::~GSRulerControlWindow() = default;

std::int16_t GSRulerControlWindow::PreHandleEventOf(GSEvent& event)
{
    return m_controlDelegate ? m_controlDelegate->PreHandleEvent(this, event, nullptr) : 0;
}

void GSRulerControlWindow::DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect)
{
    if (m_controlDelegate) {
        m_controlDelegate->DrawContent(this, drawing, rect);
        return;
    }
    if (GetBorderKind() < 32) {
        drawing->SetFillColor(GetUIPanelColor(this));
        drawing->FillRect(GSFloatRect{0, 0, float(m_contentSize.width), float(m_contentSize.height)});
    }
}

// Takes only its origin from the passed rectangle. The size is the host's left and top insets, so
// the strip is empty when either is zero.
GSFrame GSRulerControlWindow::GetStripRect(const GSFrame& rect) const
{
    if (!m_host)
        return GSFrame{rect.x, rect.y, 0, 0};
    const GSContentInsets& insets = m_host->GetInsets();
    return GSFrame{rect.x, rect.y, insets.left, insets.top};
}

void GSRulerControlWindow::LayoutInHost()
{
    if (!m_host)
        return;
    const GSContentInsets& hostInsets = m_host->GetInsets();
    // With one inset missing, the other stands in and the corner becomes a square: left 16 and top
    // 0 give 16 x 16. With both zero, PlaceFrame cuts the size to 0.
    const std::int32_t top = hostInsets.top != 0 ? hostInsets.top : hostInsets.left;
    const std::int32_t left = hostInsets.left != 0 ? hostInsets.left : hostInsets.top;
    const GSFrameInsets own = GetBorderInsets();
    // At the client area's top left, as wide as the left ruler and as high as the top one, so
    // that it meets both without covering either.
    PlaceFrame(GSFrame{own.left, own.top, left - own.left - own.right, top - own.top - own.bottom});
}

// ---- the host's side -----------------------------------------------------------------------------

void GSWindow::AddSideInsets(GSSubWindow* ruler)
{
    if (!ruler)
        return;
    // Changes only the totals. The host's frames follow at the next layout, which the caller has
    // to start.
    const GSContentInsets r = ruler->GetSideInsets();
    m_insets.left += r.left;
    m_insets.right += r.right;
    m_insets.top += r.top;
    m_insets.bottom += r.bottom;
}

void GSWindow::RemoveSideInsets(GSSubWindow* ruler)
{
    // An empty slot is passed as null and changes nothing.
    if (!ruler)
        return;
    const GSContentInsets r = ruler->GetSideInsets();
    m_insets.left -= r.left;
    m_insets.right -= r.right;
    m_insets.top -= r.top;
    m_insets.bottom -= r.bottom;
}

void GSWindow::SetRulersVisible(bool horizontal, bool vertical, bool corner)
{
    // An existing ruler is passed on as it is, and SetRulers leaves a slot alone when the pointer
    // is the same. Null for a hidden ruler makes SetRulers delete the current one.
    GSSubWindow* h =
        horizontal
            ? (m_horizontalRuler ? m_horizontalRuler
                                 : new GSGenericRulerWindow(GSGenericRulerWindow::kTop, GetRulerThickness()))
            : nullptr;
    GSSubWindow* v =
        vertical
            ? (m_verticalRuler ? m_verticalRuler
                               : new GSGenericRulerWindow(GSGenericRulerWindow::kLeft, GetRulerThickness()))
            : nullptr;
    GSSubWindow* c = corner ? (m_cornerWindow ? m_cornerWindow : new GSRulerControlWindow()) : nullptr;
    SetRulers(h, v, false);
    // The corner takes no insets from the host, so swapping it needs no inset bookkeeping, only a
    // delete and an attach.
    if (c != m_cornerWindow) {
        delete m_cornerWindow;
        m_cornerWindow = c;
        if (c)
            c->AttachToHost(this);
    }
    // SetRulers lays out only when a ruler changed, and before the corner was swapped, so a change
    // of the corner alone depends on this call.
    RelayoutAndRedraw(false);
}

// Takes ownership of both windows and deletes those they replace; null empties a slot. The two
// must be different objects, because each slot is deleted on its own.
void GSWindow::SetRulers(GSSubWindow* horizontal, GSSubWindow* vertical, bool updateScrollBars)
{
    bool changed = false;
    auto replace = [&](GSSubWindow*& slot, GSSubWindow* ruler) {
        if (ruler == slot)
            return;
        // Must come before the delete, because the old ruler itself is asked how much room it
        // took.
        RemoveSideInsets(slot);
        delete slot;
        slot = ruler;
        if (ruler) {
            ruler->AttachToHost(this);
            AddSideInsets(ruler);
        }
        changed = true;
    };
    replace(m_horizontalRuler, horizontal);
    replace(m_verticalRuler, vertical);
    if (changed)
        RelayoutAndRedraw(updateScrollBars);
}

void GSWindow::SetCornerWindow(GSSubWindow* corner)
{
    if (corner != m_cornerWindow) {
        delete m_cornerWindow;
        m_cornerWindow = corner;
    }
    // Also runs when the corner stays the same, so the call can be used to give it the host's
    // current native window.
    if (corner)
        corner->AttachToHost(this);
    RelayoutAndRedraw(false);
}

void GSWindow::RelayoutAndRedraw(bool updateScrollBars)
{
    (void)Relayout(); // the frames are in place either way
    if (updateScrollBars)
        UpdateScrollBars(true);
    InvalidateAll(false);
}

void GSWindow::CreateCornerControl()
{
    auto* corner = new GSRulerControlWindow();
    static_cast<GSWindow*>(corner)->m_windowStateFlags &= ~kBorderHasSides;
    // 32 is the lowest border kind for which the corner's DrawContent fills no background when no
    // delegate is set.
    corner->SetBorderKind(32);
    corner->SetPaintOptions(1);
    SetCornerWindow(corner);
}

void GSWindow::PlaceCornerWindow()
{
    if (m_cornerWindow)
        m_cornerWindow->LayoutInHost();
}

// Part of the host's layout: the rulers read the host's content frame and the corner reads its
// insets, so those are settled first.
void GSWindow::LayoutSideWindows()
{
    if (m_horizontalRuler)
        m_horizontalRuler->LayoutInHost();
    if (m_verticalRuler)
        m_verticalRuler->LayoutInHost();
    PlaceCornerWindow();
}

// Each ruler follows one axis only, so a purely vertical scroll leaves the top ruler's pixels
// alone. The host does the moving, since the side windows lie in its native window.
void GSWindow::ScrollSideWindows(std::int32_t dx, std::int32_t dy)
{
    // The rulers show the strip beside the visible content: their pixels move along on their axis.
    if (m_horizontalRuler && dx != 0 && m_horizontalRuler->HasNativeWindow())
        ScrollContents(m_horizontalRuler->GetContentFrameRect(), dx, 0);
    if (m_verticalRuler && dy != 0 && m_verticalRuler->HasNativeWindow())
        ScrollContents(m_verticalRuler->GetContentFrameRect(), 0, dy);
}

void GSWindow::DeleteSideWindows()
{
    delete m_horizontalRuler;
    delete m_verticalRuler;
    delete m_cornerWindow;
    // The other methods test these slots for null, so clearing them keeps later layout, scrolling
    // and hit tests away from the deleted windows.
    m_horizontalRuler = m_verticalRuler = m_cornerWindow = nullptr;
}

GSWindow* GSWindow::SubWindowAtPoint(Point screen)
{
    if (!m_horizontalRuler && !m_verticalRuler && !m_cornerWindow)
        return this;
    RefreshClientRect();
    // With the client area at (100, 50), screen point (130, 60) becomes (30, 10), which can be
    // compared with the frames of the side windows.
    const Point q{screen.x - m_screenClientRect.x, screen.y - m_screenClientRect.y};
    // The first match wins, borders included. A point in none of them, even one outside the client
    // area, gives the host, so the result is never null.
    for (GSSubWindow* side : {m_horizontalRuler, m_verticalRuler, m_cornerWindow}) {
        if (side && FrameHolds(side->GetBorderedFrame(), q))
            return side;
    }
    return this;
}

std::int16_t GSWindow::ContentFrameMeets(const GSFrame& rect) const
{
    return Meets(m_contentFrame, rect) ? 1 : 0;
}

// The host comes first, so a rectangle across both content and ruler gives the host. Only content
// frames count: one that touches nothing but borders gives null.
GSWindow* GSWindow::WindowPartMeeting(const GSFrame& rect)
{
    if (ContentFrameMeets(rect))
        return this;
    for (GSSubWindow* side : {m_horizontalRuler, m_verticalRuler, m_cornerWindow}) {
        if (side && side->ContentFrameMeets(rect))
            return side;
    }
    return nullptr;
}

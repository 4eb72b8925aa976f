// Operations on bare native windows and the interface metrics.

#include "ui/window/GSNativeWindow.h"

#include "fonts/system/GSScreenMetrics.h"
#include "fonts/value/GSFont.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "ui/framework/CWinApp.h"
#include "ui/framework/CWnd.h"
#include "ui/window/GSBaseWindow.h"
#include "ui/window/GSWindowFrames.h"

#include <algorithm>
#include <cmath>
#include <optional>

using namespace platform;

// Wraps operations on bare window handles, and works out the sizes of title bars, resizers and
// scroll bars. The setters test the handle first and do nothing when it no longer names a window;
// the state queries answer false, zero or empty text in that case. Style changes read the present
// bits and write back an edited copy, leaving the other bits alone. Metrics multiply a setting or
// a font's line height by the interface scale and round to whole pixels, and the title bar button
// size builds on the title bar height.
bool IsNativeMinimized(WindowHandle window)
{
    return IsWindow(window) && IsMinimized(window);
}

bool IsNativeMaximized(WindowHandle window)
{
    return IsWindow(window) && IsMaximized(window);
}

void MinimizeNativeWindow(WindowHandle window)
{
    // Sent as a system command, so that the request passes through the window's own procedure,
    // which can react to it or refuse it.
    if (IsWindow(window))
        SendWindowMessage(window, msg::SysCommand, kSysCommandMinimize, -1);
}

void MaximizeNativeWindow(WindowHandle window)
{
    if (IsWindow(window))
        SendWindowMessage(window, msg::SysCommand, kSysCommandMaximize, -1);
}

void RestoreNativeWindow(WindowHandle window)
{
    if (IsWindow(window))
        SendWindowMessage(window, msg::SysCommand, kSysCommandRestore, 0);
}

void ActivateNativeWindow(WindowHandle window)
{
    if (IsWindow(window))
        (void)SetActiveWindow(window);
}

void FocusNativeWindow(WindowHandle window)
{
    if (IsWindow(window))
        (void)SetFocus(window);
}

// Centres over the parent, else over the owner, else on the screen found for the frame; without
// any of these the window stays put. Over an area at x 100 and 800 wide, a window 300 wide goes to
// 100 + 500 / 2 = 350.
void CenterNativeWindow(WindowHandle self)
{
    if (!IsWindow(self))
        return;
    GSFrame frame = GetNativeFrame(self, true);
    WindowHandle over = GetParentWindow(self);
    if (!over)
        over = GetOwnerWindow(self);
    GSFrame area;
    if (over) {
        area = GetNativeFrame(over, true);
    } else if (!FindScreenForFrame(frame, area, true)) {
        return;
    }
    frame.x = area.x + (area.width - frame.width) / 2;
    frame.y = area.y + (area.height - frame.height) / 2;
    // Constrained after centring, because a parent near the screen edge can put the centred frame
    // partly outside.
    SetNativeFrame(self, ConstrainToScreen(frame), true, nullptr);
}

void CloseNativeWindow(WindowHandle window)
{
    if (!IsWindow(window))
        return;
    // The send returns once the window has handled the request, so the handle may be dead
    // afterwards and callers must test it again before use.
    SendWindowMessage(window, msg::Close, 0, 0);
    // A window that still stands after its close request vetoed the close.
}

void ShowNativeWindow(WindowHandle window, bool activate)
{
    if (IsWindow(window))
        (void)ShowWindow(window, activate ? ShowCommand::Show : ShowCommand::ShowNoActivate);
}

void HideNativeWindow(WindowHandle window)
{
    if (IsWindow(window))
        (void)ShowWindow(window, ShowCommand::Hide);
}

void SetNativeTitle(WindowHandle window, const GSString& text)
{
    if (IsWindow(window))
        (void)SetWindowText(window, text.ToBSTR()); // a refused title keeps the old one
}

GSString GetNativeTitle(WindowHandle window)
{
    // Empty text can mean an empty title as well as a window that is gone.
    return IsWindow(window) ? GSString::FromBSTR(GetWindowText(window)) : GSString();
}

void SetNativeAlpha(WindowHandle window, float alpha)
{
    if (!IsWindow(window))
        return;
    const std::uint32_t ex = GetWindowExStyle(window);
    // NaN has to be caught here: it would pass through the clamp below unchanged, and converting
    // it to an integer is undefined.
    if (std::isnan(alpha) || alpha == 1.0f) {
        if (ex & kExStyleLayered)
            (void)SetWindowExStyle(window, ex & ~kExStyleLayered);
        (void)SetWindowOpacity(window, 1.0f);
        return;
    }
    // Out-of-range values are clamped rather than wrapped round the byte.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // The layered style goes on before the opacity is set, as Windows applies an opacity to
    // layered windows only.
    if (!(ex & kExStyleLayered))
        (void)SetWindowExStyle(window, ex | kExStyleLayered);
    // Rounds to one of 256 steps, with exact halves going down: 0.5 gives 127.5 + 0.49, so 127,
    // and the opacity set is 127 / 255, about 0.498.
    const std::uint32_t byte = std::uint32_t(std::floor(alpha * 255.0f + 0.49f)) & 0xFF;
    (void)SetWindowOpacity(window, float(byte) / 255.0f);
}

void SetNativeMouseTransparent(WindowHandle window, bool on)
{
    if (!IsWindow(window))
        return;
    // Two things change together: the extended style that lets the mouse through, and the enabled
    // state, which is off while the window is transparent.
    const std::uint32_t ex = GetWindowExStyle(window);
    (void)SetWindowExStyle(window, on ? ex | kExStyleTransparent : ex & ~kExStyleTransparent);
    (void)EnableWindow(window, !on);
}

void SetNativeParent(WindowHandle window, WindowHandle parent)
{
    if (IsWindow(window))
        (void)SetParentWindow(window, parent); // a refused parent changes nothing
}

std::uint64_t GetControlId(WindowHandle window)
{
    return IsWindow(window) ? GetWindowId(window) : 0;
}

void SetControlId(WindowHandle window, std::uint64_t id)
{
    if (IsWindow(window))
        (void)SetWindowId(window, id);
}

CWnd* GetActiveNativeWindow()
{
    WindowHandle active = GetActiveWindow();
    return active ? CWnd::FromHandle(active) : nullptr;
}

CWnd* GetFocusNativeWindow()
{
    WindowHandle focus = GetFocus();
    return focus ? CWnd::FromHandle(focus) : nullptr;
}

WindowHandle GetFirstChildOf(WindowHandle window)
{
    std::vector<WindowHandle> children = GetChildWindows(window);
    return children.empty() ? kNoWindow : children.front();
}

WindowHandle GetNextSiblingOf(WindowHandle window)
{
    WindowHandle parent = GetParentWindow(window);
    // A window without a parent has the other top-level windows as its siblings.
    std::vector<WindowHandle> siblings = parent ? GetChildWindows(parent) : GetTopLevelWindows();
    auto it = std::find(siblings.begin(), siblings.end(), window);
    // The order of the two tests matters: the iterator is advanced only after it is known not to
    // be the end.
    if (it == siblings.end() || ++it == siblings.end())
        return kNoWindow;
    return *it;
}

CWnd* GetParentWindowObject(WindowHandle window)
{
    WindowHandle parent = GetParentWindow(window);
    return parent ? CWnd::FromHandle(parent) : nullptr;
}

// Climbs from the window itself through its parents to the nearest one with a caption. The caption
// style is made of two bits that also have meanings of their own, hence the comparison with the
// full mask: a window with just a border does not count.
WindowHandle GetTopLevelOf(WindowHandle window)
{
    for (WindowHandle h = window; h && IsWindow(h); h = GetParentWindow(h))
        if ((GetWindowStyle(h) & kStyleCaption) == kStyleCaption)
            return h;
    return kNoWindow;
}

bool IsChildStyle(WindowHandle window)
{
    return IsWindow(window) && (GetWindowStyle(window) & kStyleChild);
}

bool IsResizableStyle(WindowHandle window)
{
    return IsWindow(window) && (GetWindowStyle(window) & kStyleThickFrame);
}

// Turning the style on is ignored for child windows, while turning it off works for any window.
void SetResizableStyle(WindowHandle window, bool on)
{
    if (!IsWindow(window))
        return;
    const std::uint32_t style = GetWindowStyle(window);
    if (!on)
        (void)SetWindowStyle(window, style & ~kStyleThickFrame);
    else if (!(style & kStyleChild))
        (void)SetWindowStyle(window, style | kStyleThickFrame);
}

void SetChildStyle(WindowHandle window, bool child)
{
    if (!IsWindow(window))
        return;
    const std::uint32_t style = GetWindowStyle(window);
    const std::uint32_t want = child ? kStyleChild : kStylePopup;
    // Child and popup exclude each other, so the write that follows clears both before setting
    // one. A window with neither bit becomes a popup when child is false.
    if (style & want)
        return;
    (void)SetWindowStyle(window, (style & ~std::uint32_t(kStyleChild | kStylePopup)) | want);
}

bool IsNativeVisible(WindowHandle window, bool real)
{
    if (!IsWindow(window))
        return false;
    // The real test also takes the ancestors into account, the other just the window's own style
    // bit. A shown child in a hidden parent gives false for the first and true for the second.
    return real ? IsWindowVisible(window) : (GetWindowStyle(window) & kStyleVisible) != 0;
}

bool IsDescendantOf(WindowHandle window, WindowHandle ancestor)
{
    // Tested before the ancestor, so no window is a descendant of nothing. Without an ancestor,
    // any window given counts as a descendant.
    if (!window)
        return false;
    if (!ancestor)
        return true;
    return IsDescendant(window, ancestor);
}

void ShowAllNativeWindows(const std::vector<WindowHandle>& windows, bool show)
{
    // Goes from back to front: showing a window also activates it, so the first one in the list is
    // shown last and ends up on top.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (IsWindow(*it))
            (void)ShowWindow(*it, show ? ShowCommand::Show : ShowCommand::Hide);
}

void InvalidateNativeRect(WindowHandle window, const Rect* frame)
{
    // A null frame marks the whole client area. The false leaves the background unerased before
    // the repaint.
    if (IsWindow(window))
        (void)InvalidateRect(window, frame, false);
}

void RedrawMainWindow()
{
    CWinApp* app = CWinApp::GetApp();
    if (!app || !app->m_pMainWnd || !IsWindow(app->m_pMainWnd->GetSafeHwnd()))
        return;
    (void)RedrawWindow(app->m_pMainWnd->GetSafeHwnd(), nullptr,
                       kRedrawInvalidate | kRedrawErase | kRedrawAllChildren | kRedrawUpdateNow |
                           kRedrawFrame);
}

// Descends one level per turn from the window under the point. The point stays in screen
// coordinates and is converted afresh for each level, because the child lookup wants the client
// coordinates of the window it is given. The lookup answers that same window when no child lies
// there; without that test the loop would not end.
WindowHandle GetDeepestWindowAtScreenPoint(Point point)
{
    WindowHandle window = WindowFromPoint(point);
    while (window) {
        WindowHandle child = ChildWindowFromPoint(window, ScreenToClient(window, point), kSkipTransparent);
        if (!child || child == window)
            break;
        window = child;
    }
    return window;
}

// ---- interface metrics -----------------------------------------------------------------------------

namespace {

// Rounds to the nearest whole number with exact halves going down: 2.5 becomes 2.99 and gives 2,
// 2.6 becomes 3.09 and gives 3.
std::int32_t RoundUI(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

} // namespace

float GetUIScale()
{
    return GetUIScaleFactor();
}

// Takes the primary monitor's scale, else that of the first monitor listed, else 1 when there is
// none.
float GetScreenScale()
{
    for (const MonitorInfo& monitor : GetMonitors())
        if (monitor.primary)
            return monitor.scale;
    std::vector<MonitorInfo> monitors = GetMonitors();
    return monitors.empty() ? 1.0f : monitors.front().scale;
}

std::int32_t GetResizerSize()
{
    // Scaled first and rounded once at the end: a setting of 10 at scale 1.25 gives 12.5 and so
    // 12.
    return RoundUI(float(gsResizerSize.Get()) * GetUIScale());
}

std::int32_t GetWindowSnapDistance()
{
    return RoundUI(float(gsWindowSnap.Get()) * GetUIScale());
}

bool ShowsPanelsAfterFullScreen()
{
    return gsShowPanelsAfterFullScreen.Get() != 0;
}

const GSFont& GetTitleBarFont(bool compact)
{
    // The small font needs both the compact form and the setting; a full title bar has the
    // standard font whatever the setting says.
    if (compact && gsTitleBarSmall.Get() != 0)
        return GSFont::GetSmallFont();
    return GSFont::GetStandardFont();
}

std::int32_t TitleBarHeightFor(bool compact, float lineHeight, float scale)
{
    const std::int32_t m = RoundUI(4.0f * scale);
    const std::int32_t h = RoundUI(lineHeight);
    return compact ? m + h : h + 2 * m;
}

std::int32_t GetTitleBarHeight(bool compact)
{
    GSFont font = GetTitleBarFont(compact);
    return TitleBarHeightFor(compact, font.GetLineHeight(), GetUIScale());
}

GSTSize<std::int32_t> GetTitleBarButtonSize(bool compact)
{
    // Buttons are square. The full bar's button fills its height, the compact one leaves a scaled
    // pixel above and below: a compact height of 19 at scale 1 gives 17.
    const std::int32_t s =
        compact ? GetTitleBarHeight(true) - 2 * RoundUI(GetUIScale()) : GetTitleBarHeight(false);
    return GSTSize<std::int32_t>{s, s};
}

std::int32_t GetHorizontalScrollBarHeight()
{
    return GetScrollBarThickness();
}

std::int32_t GetVerticalScrollBarWidth()
{
    return GetScrollBarThickness();
}

std::int32_t GetScrollBarThickness(const GSBaseWindow* window, std::int32_t bar)
{
    const std::int32_t t =
        bar == GSBaseWindow::kHorizontalBar ? GetHorizontalScrollBarHeight() : GetVerticalScrollBarWidth();
    // Windows that have their own scroll bars get three quarters of the thickness. Multiplying
    // first matters in whole numbers: 17 * 3 / 4 is 12, while 3 / 4 alone would be 0. A null
    // window gets the full thickness.
    if (window && (window->GetStateFlags() & GSBaseWindow::kOwnScrollBars))
        return t * 3 / 4;
    return t;
}

bool IsDesktopCompositionEnabled()
{
    return false;
}

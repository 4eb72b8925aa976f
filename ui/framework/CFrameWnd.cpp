// Frames, the MDI client and its child frames, and views.

#include "ui/framework/CFrameWnd.h"

#include "ui/native/WindowFrame.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

// Keeps frames, the MDI client, its child frames and views in step as windows are created, sized,
// activated and destroyed. A frame fits its active view to the client area and passes the focus to
// it, while an MDI frame fits the client window instead. The client holds the handle of the active
// child, and activation goes through its Activate, which raises the child and sends MdiActivate to
// the old child and then the new one. The children pass that on to their views. On destruction a
// child or view first removes itself from its holder, so that no stale reference stays behind.
constexpr std::uint32_t kIdleUpdateCommandState = 0x0363;

} // namespace

bool RegisterFrameClasses()
{
    // Makes repeated calls harmless. The class has to exist before an MDI frame is created,
    // because its OnCreate makes the client window from it.
    if (FindWindowClass(CMDIClientWnd::kClassName))
        return true;
    WindowClass windowClass;
    windowClass.name = CMDIClientWnd::kClassName;
    windowClass.procedure = &FrameworkWindowProcedure;
    windowClass.background = 0xFFABABABu; // replaced by the theme's workspace colour when erased
    return RegisterWindowClass(windowClass);
}

// ---- frames -------------------------------------------------------------------------------------------

bool CFrameWnd::CreateFrame(const std::u16string& title, const Rect& frame, CWnd* owner)
{
    return Create(kWindowClassName, title, kStyleOverlappedWindow | kStyleClipChildren, frame, owner, 0);
}

void CFrameWnd::SetActiveView(CView* view)
{
    // Null is allowed and leaves the frame without a view; a view being destroyed uses this to
    // detach itself.
    m_activeView = view;
    RecalcLayout();
    // A frame that holds the focus itself hands it on to its new view.
    if (view && view->IsBound() && IsBound() && GetFocus() == m_hWnd)
        view->SetFocus();
}

void CFrameWnd::RecalcLayout()
{
    if (m_activeView && m_activeView->IsBound() && IsBound())
        (void)m_activeView->MoveWindow(GetClientRect());
}

void CFrameWnd::OnSize(std::uint32_t kind, std::int32_t width, std::int32_t height)
{
    CWnd::OnSize(kind, width, height);
    RecalcLayout();
}

// Deletes the object when it owns itself, so no member may be touched after this call. Such a
// frame must have been created with new.
void CFrameWnd::PostNcDestroy()
{
    if (m_autoDelete)
        delete this;
}

std::intptr_t CFrameWnd::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    // Answered here and not passed to the base class.
    case kIdleUpdateCommandState:
        return 0;
    case msg::SetFocus:
        // The frame hands the keyboard focus on to its view.
        if (m_activeView && m_activeView->IsBound()) {
            m_activeView->SetFocus();
            return 0;
        }
        break;
    case msg::Destroy:
        // Forgets a view whose window has already gone; a view that is still bound detaches itself
        // when its own Destroy message comes.
        if (m_activeView && !m_activeView->IsBound())
            m_activeView = nullptr;
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the MDI client ---------------------------------------------------------------------------------------

std::vector<CMDIChildWnd*> CMDIClientWnd::Children() const
{
    std::vector<CMDIChildWnd*> children;
    // Keeps the order of the window list, which the code below treats as top to bottom, and leaves
    // out children that are not MDI child frames.
    for (WindowHandle child : GetChildWindows(m_hWnd))
        if (auto* frame = dynamic_cast<CMDIChildWnd*>(FromHandle(child)))
            children.push_back(frame);
    return children;
}

CMDIChildWnd* CMDIClientWnd::ActiveChild() const
{
    return dynamic_cast<CMDIChildWnd*>(FromHandle(m_active));
}

// Makes the child the active one, or none for null. Both windows get the same message, with the
// old handle in wParam and the new one in lParam, and each tells its role by comparing.
void CMDIClientWnd::Activate(CMDIChildWnd* child)
{
    WindowHandle next = child ? child->GetSafeHwnd() : kNoWindow;
    // A handle whose window is gone counts as no previous child, so no message is sent to it.
    WindowHandle previous = IsWindow(m_active) ? m_active : kNoWindow;
    if (next == previous)
        return;
    // Stored before the messages go out, so that a handler asking for the active child gets the
    // new one and a nested call for the same child returns at once.
    m_active = next;
    if (next != kNoWindow)
        (void)SetWindowPosition(next, kInsertTop, Rect{}, kPosNoMove | kPosNoSize | kPosNoActivate);
    if (previous != kNoWindow)
        SendWindowMessage(previous, msg::MdiActivate, previous, std::int64_t(next));
    // The old child's handler may have activated yet another child or destroyed this one; the new
    // child is told only if it is still the active one.
    if (next != kNoWindow && m_active == next) {
        SendWindowMessage(next, msg::MdiActivate, previous, std::int64_t(next));
        // The focus moves only while this top-level window is the active one, so switching
        // children in the background does not take the focus from elsewhere.
        if (GetActiveWindow() == GetTopLevelWindow(m_hWnd))
            platform::SetFocus(next);
    }
}

void CMDIClientWnd::ChildGoing(CMDIChildWnd* child)
{
    if (child->GetSafeHwnd() != m_active)
        return;
    // Cleared first, so that Activate finds no previous child and sends the dying window no
    // deactivation. If no other visible child exists, it stays cleared.
    m_active = kNoWindow;
    // The child being destroyed can still be in the list, hence the comparison. The first visible
    // one found takes over.
    for (CMDIChildWnd* other : Children())
        if (other != child && other->IsWindowVisible()) {
            Activate(other);
            break;
        }
}

void CMDIClientWnd::ActivateNext(bool previous)
{
    std::vector<CMDIChildWnd*> children = Children();
    if (children.size() < 2)
        return;
    // Next: the one at the bottom of the z-order comes to the top; previous: the active one
    // goes to the bottom.
    if (previous) {
        CMDIChildWnd* active = ActiveChild();
        Activate(children.back());
        if (active)
            (void)SetWindowPosition(active->GetSafeHwnd(), kInsertBottom, Rect{},
                                    kPosNoMove | kPosNoSize | kPosNoActivate);
    } else {
        // The front child is taken as the active one. From the order A, B, C, activating B gives
        // B, A, C, and sending A to the bottom gives B, C, A, so repeated calls go round all
        // children.
        CMDIChildWnd* active = children.front();
        Activate(children[1]);
        (void)SetWindowPosition(active->GetSafeHwnd(), kInsertBottom, Rect{},
                                kPosNoMove | kPosNoSize | kPosNoActivate);
    }
}

void CMDIClientWnd::Tile(bool horizontal)
{
    std::vector<CMDIChildWnd*> children;
    // Hidden and minimised children take no cell and are not moved.
    for (CMDIChildWnd* child : Children())
        if (child->IsWindowVisible() && !IsMinimized(child->GetSafeHwnd()))
            children.push_back(child);
    if (children.empty())
        return;
    Rect area = GetClientRect();
    // A grid: horizontal tiling puts the windows one above the other first, vertical tiling side
    // by side first.
    const std::int32_t count = std::int32_t(children.size());
    // The number of lines is the whole part of the square root, and each line but the last is
    // filled: 5 windows give 2 lines of 3 and 2, and 10 give 3 lines of 4, 4 and 2.
    std::int32_t lines = std::max(1, std::int32_t(std::floor(std::sqrt(double(count)))));
    std::int32_t perLine = (count + lines - 1) / lines;
    std::int32_t index = 0;
    for (std::int32_t line = 0; line < lines && index < count; ++line) {
        std::int32_t inLine = std::min(perLine, count - index);
        for (std::int32_t i = 0; i < inLine; ++i, ++index) {
            Rect cell;
            // For horizontal tiling a line is a column, otherwise a row. Each line shares its
            // length among its own windows: with 5 windows in 600 by 400, the rows hold cells 200
            // and 300 wide. Division drops remainders, so a few pixels may stay uncovered at the
            // far edges.
            if (horizontal) {
                std::int32_t width = area.Width() / lines;
                std::int32_t height = area.Height() / inLine;
                cell = Rect::FromSize(line * width, i * height, width, height);
            } else {
                std::int32_t width = area.Width() / inLine;
                std::int32_t height = area.Height() / lines;
                cell = Rect::FromSize(i * width, line * height, width, height);
            }
            // A maximised child follows the client's size in WindowProc, so it is restored before
            // it gets a cell.
            if (IsMaximized(children[std::size_t(index)]->GetSafeHwnd()))
                platform::ShowWindow(children[std::size_t(index)]->GetSafeHwnd(), ShowCommand::Restore);
            (void)children[std::size_t(index)]->MoveWindow(cell);
        }
    }
}

void CMDIClientWnd::Cascade()
{
    std::vector<CMDIChildWnd*> children = Children();
    Rect area = GetClientRect();
    const std::int32_t step = 24;
    std::int32_t width = area.Width() * 2 / 3, height = area.Height() * 2 / 3;
    std::int32_t offset = 0;
    // The bottom window first, so that the active one ends at the front of the cascade.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!(*it)->IsWindowVisible() || IsMinimized((*it)->GetSafeHwnd()))
            continue;
        if (IsMaximized((*it)->GetSafeHwnd()))
            platform::ShowWindow((*it)->GetSafeHwnd(), ShowCommand::Restore);
        // Starts again at the corner when the next window would stick out. In an area of 900 by
        // 600 the windows are 600 by 400, so offsets run from 0 to 192, and 216 wraps because 216
        // + 400 exceeds 600.
        if (offset + height > area.Height() || offset + width > area.Width())
            offset = 0;
        (void)(*it)->MoveWindow(Rect::FromSize(offset, offset, width, height));
        offset += step;
    }
}

std::intptr_t CMDIClientWnd::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case msg::EraseBackground:
        // Without a paint context there is nothing to draw on, so the base class answers.
        if (!wParam)
            break;
        EraseWithThemeColour(m_hWnd, *reinterpret_cast<PaintContext*>(wParam), true);
        return 1;
    case msg::MdiActivate:
        // Sent to the client, this message carries the child to activate in wParam, unlike the
        // pair of handles that the children receive. A handle that is not an MDI child becomes
        // null and deactivates the current one.
        Activate(dynamic_cast<CMDIChildWnd*>(FromHandle(WindowHandle(wParam))));
        return 0;
    case msg::MdiGetActive:
        // The caller may pass the address of a bool to learn whether the active child is
        // maximised; zero means that it does not ask.
        if (lParam)
            *reinterpret_cast<bool*>(lParam) = IsMaximized(m_active);
        return std::intptr_t(IsWindow(m_active) ? m_active : kNoWindow);
    case msg::MdiDestroy:
        (void)platform::DestroyWindow(WindowHandle(wParam));
        return 0;
    case msg::MdiNext:
        // A nonzero lParam asks for the previous child.
        ActivateNext(lParam != 0);
        return 0;
    case msg::MdiTile:
        Tile(wParam != 0);
        return 1;
    case msg::MdiCascade:
        Cascade();
        return 1;
    case msg::MdiMaximize:
        platform::ShowWindow(WindowHandle(wParam), ShowCommand::Maximize);
        return 0;
    case msg::MdiRestore:
        platform::ShowWindow(WindowHandle(wParam), ShowCommand::Restore);
        return 0;
    case msg::Size:
        // Maximised children follow the client's size.
        for (CMDIChildWnd* child : Children())
            if (IsMaximized(child->GetSafeHwnd()))
                (void)child->MoveWindow(GetClientRect());
        break;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- the MDI frame ---------------------------------------------------------------------------------------

std::int32_t CMDIFrameWnd::OnCreate(const CreateParams& params)
{
    // The base goes first, and -1 from it or from a failed client window reports that the frame
    // could not be created.
    if (CFrameWnd::OnCreate(params) == -1)
        return -1;
    if (!m_client.Create(CMDIClientWnd::kClassName, u"",
                         kStyleChild | kStyleVisible | kStyleClipChildren | kStyleClipSiblings,
                         GetClientRect(), this, kFirstPaneId, kExStyleClientEdge))
        return -1;
    return 0;
}

// Replaces the base layout: the client window, not a view, fills the frame.
void CMDIFrameWnd::RecalcLayout()
{
    if (m_client.IsBound() && IsBound())
        (void)m_client.MoveWindow(GetClientRect());
}

// ---- MDI child frames ------------------------------------------------------------------------------------

bool CMDIChildWnd::CreateChild(const std::u16string& title, const Rect& frame, CMDIFrameWnd& parent)
{
    // Set before Create, since messages that arrive during creation already use it. It is a plain
    // pointer, so the parent frame has to outlive the child.
    m_frame = &parent;
    if (!Create(kWindowClassName, title,
                kStyleChild | kStyleCaption | kStyleSysMenu | kStyleThickFrame | kStyleClipSiblings |
                    kStyleClipChildren | kStyleMinimizeBox | kStyleMaximizeBox,
                frame, &parent.GetMDIClient(), 0, kExStyleMdiChild))
        return false;
    // Shown without activation, because the client has to do that itself to update its active
    // handle and send the messages.
    ShowWindow(ShowCommand::ShowNoActivate);
    MDIActivate();
    // Activation runs handlers that may destroy the window, so the result is checked again.
    return IsBound();
}

void CMDIChildWnd::MDIActivate()
{
    // Does nothing before CreateChild has set the frame or after the window has gone.
    if (m_frame && IsBound())
        m_frame->GetMDIClient().Activate(this);
}

void CMDIChildWnd::MDIMaximize()
{
    platform::ShowWindow(m_hWnd, ShowCommand::Maximize);
}

void CMDIChildWnd::MDIRestore()
{
    platform::ShowWindow(m_hWnd, ShowCommand::Restore);
}

bool CMDIChildWnd::IsActiveChild() const
{
    return m_frame && m_frame->MDIGetActive() == this;
}

std::intptr_t CMDIChildWnd::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case msg::MouseActivate: {
        std::intptr_t answer = CFrameWnd::WindowProc(message, wParam, lParam);
        // Checked after the base class has run, as its handling may already have activated or
        // destroyed this child. The base's answer is returned in either case.
        if (IsBound() && !IsActiveChild())
            MDIActivate();
        return answer;
    }
    case msg::MdiActivate: {
        (void)RedrawWindow(m_hWnd, nullptr, kRedrawFrame);
        // The new child is in lParam, so the child that loses activation finds a different handle
        // there and gets false.
        const bool active = WindowHandle(lParam) == m_hWnd;
        OnMDIActivate(active);
        // The frames' views learn it too: the one that stops being active and the new one.
        auto viewOf = [](std::uint64_t handle) -> CView* {
            auto* frame = dynamic_cast<CFrameWnd*>(FromHandle(WindowHandle(handle)));
            return frame ? frame->GetActiveView() : nullptr;
        };
        CView* deactivated = viewOf(wParam);
        CView* activated = viewOf(std::uint64_t(lParam));
        // Each child informs only its own view, but names both. On a switch from A to B, A's view
        // gets false and B's view gets true, both with B's view as the activated and A's as the
        // deactivated one.
        if (CView* mine = GetActiveView())
            mine->OnActivateView(active, activated, deactivated);
        return 0;
    }
    case msg::SysCommand:
        // An MDI child closes through its frame's client, like any other.
        break;
    default:
        break;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMDIChildWnd::OnDestroy()
{
    // The client is told before the base class finishes, while this window still has the handle
    // that ChildGoing compares with the active one.
    if (m_frame)
        m_frame->GetMDIClient().ChildGoing(this);
    CFrameWnd::OnDestroy();
}

// ---- views
// ----------------------------------------------------------------------------------------------------

bool CView::CreateView(CFrameWnd& frame)
{
    if (!Create(kWindowClassName, u"", kStyleChild | kStyleVisible | kStyleClipSiblings,
                frame.GetClientRect(), &frame, kFirstPaneId))
        return false;
    // Done only once the window exists, as the frame at once sizes the view and may give it the
    // focus. If creation fails, the frame keeps its earlier view.
    frame.SetActiveView(this);
    return true;
}

CFrameWnd* CView::GetParentFrame() const
{
    // Looks at the direct parent only; a view inside some other window gets null, and callers have
    // to check.
    return dynamic_cast<CFrameWnd*>(FromHandle(GetParentWindow(m_hWnd)));
}

void CView::OnPaint()
{
    PaintContext context;
    // Without a paint context OnDraw is not called; after a successful start EndPaint has to
    // follow, so a derived OnDraw should return normally.
    if (!BeginPaint(m_hWnd, context))
        return;
    OnDraw(context);
    EndPaint(context);
}

// As with frames, a view that owns itself is deleted here and must not be used afterwards.
void CView::PostNcDestroy()
{
    if (m_autoDelete)
        delete this;
}

std::intptr_t CView::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    // Done before the base class handles the message, while the handle still leads to the parent.
    // Otherwise the frame would keep a pointer to a view that PostNcDestroy may delete.
    if (message == msg::Destroy) {
        if (CFrameWnd* frame = GetParentFrame(); frame && frame->GetActiveView() == this)
            frame->SetActiveView(nullptr);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// The toolkit side of native dialog windows.

#include "ui/dialog/GSDialogWindow.h"

#include "foundation/object/GSNotificationCenter.h"
#include "ui/framework/CWnd.h"
#include "ui/native/GSDialogManager.h"

#include <cstring>

using namespace platform;

namespace {

// Connects a native window to its delegate: life cycle steps, moves, sizes and default keys go to
// m_delegate when one is set, while opening, closing, destroying and modal runs are posted as
// notifications with the window as sender. The static lookups climb the native parent chain and
// recognise a dialog window by its answer to QueryInterface. m_suppressed silences only the move
// and size callbacks. BeginModalSession and EndModalSession come in pairs that do not nest,
// because m_modalRun is a flag and not a count.
void PostWindowNotification(GSDialogWindow* window, const char* name, void* userInfo = nullptr)
{
    if (GSNotificationCenter* center = GetDefaultNotificationCenter())
        center->Post(GSString(name), window, userInfo);
}

WindowHandle HandleOf(const GSDialogWindow* window)
{
    const CWnd* native = window->GetNativeWindow();
    return native ? native->GetSafeHwnd() : kNoWindow;
}

} // namespace

// ---- the delegate's defaults -------------------------------------------------------------------------

void GSDialogDelegate::DialogDidOpen(GSDialogWindow*, CWnd*) {}
void GSDialogDelegate::DialogWillClose(GSDialogWindow*) {}
void GSDialogDelegate::DialogWillDestroy(GSDialogWindow*) {}
void GSDialogDelegate::DialogDidDestroy(GSDialogWindow*) {}
void GSDialogDelegate::DialogDidMove(GSDialogWindow*, const Rect&) {}
Rect GSDialogDelegate::DialogWillResize(GSDialogWindow*, std::int32_t, const Rect&, const Rect& proposed)
{
    return proposed;
}
void GSDialogDelegate::DialogDidResize(GSDialogWindow*, const Rect&, CWnd*) {}
bool GSDialogDelegate::DialogWillActivate(GSDialogWindow*, bool, std::int32_t)
{
    return true;
}
void GSDialogDelegate::DialogDidActivate(GSDialogWindow*, bool, std::int32_t) {}
bool GSDialogDelegate::DialogHandleEvent(GSDialogWindow*, GSEvent&)
{
    return false;
}
GSString GSDialogDelegate::DialogToolTipText(GSDialogWindow*, std::int32_t)
{
    return GSString();
}
GSString GSDialogDelegate::DialogHelpTopic(GSDialogWindow*, Point)
{
    return GSString();
}
bool GSDialogDelegate::DialogHandleDefaultKey(GSDialogWindow*, bool)
{
    return false;
}
GSMenuDelegate* GSDialogDelegate::DialogEditHandler(GSDialogWindow*)
{
    return nullptr;
}
void* GSDialogDelegate::DialogQueryInterface(GSDialogWindow*, const char*)
{
    return nullptr;
}
void GSDialogDelegate::DialogWillCollapse(GSDialogWindow*) {}
void GSDialogDelegate::DialogDidExpand(GSDialogWindow*) {}

// ---- the dialog window ----------------------------------------------------------------------------------

GSDialogWindow::GSDialogWindow() = default;
GSDialogWindow::~GSDialogWindow() = default;

void* GSDialogWindow::QueryInterface(const char* name)
{
    if (!name)
        return nullptr;
    // FindDialogWindow casts the void pointer straight back to GSDialogWindow*, so exactly this
    // base's address must go out. In GSGenericDialog, which also derives from CDialog, another
    // base's address could differ.
    if (std::strcmp(name, "GSDialogWindowInterface") == 0)
        return this;
    if (m_delegate && (std::strcmp(name, "GSContextMenuInterface") == 0 ||
                       std::strcmp(name, "GSSubPanelControllerInterface") == 0))
        return m_delegate->DialogQueryInterface(this, name);
    return nullptr;
}

void GSDialogWindow::SetTitle(const GSString& text)
{
    // Stored even without a native window: GSGenericDialog::OnInitDialog applies it once there is
    // one.
    m_windowTitle = text;
    if (const WindowHandle native = HandleOf(this))
        (void)SetWindowText(native, text.ToBSTR());
}

GSString GSDialogWindow::GetTitle() const
{
    if (m_windowTitle.HasText())
        return m_windowTitle;
    const WindowHandle native = HandleOf(this);
    return native ? GSString::FromBSTR(GetWindowText(native)) : GSString();
}

Rect GSDialogWindow::GetScreenFrame() const
{
    return GetWindowRect(HandleOf(this));
}

// The mode is dropped here and m_transparencyMode stays as it was; GSGenericDialog overrides this
// to store it.
void GSDialogWindow::SetTransparencyMode(std::uint32_t mode)
{
    (void)mode;
}

void GSDialogWindow::SetDelegate(GSDialogDelegate* delegate)
{
    m_delegate = delegate;
    // The parent is unknown here, so a delegate set late receives null for it, and no notification
    // is posted.
    if (m_delegate && IsWindow(HandleOf(this)))
        m_delegate->DialogDidOpen(this, nullptr);
}

void GSDialogWindow::SuppressCallbacks(bool on)
{
    // Calls nest: on, on, off leaves the count at 1 and the callbacks still silent. A surplus off
    // at 0 is ignored.
    if (on)
        ++m_suppressed;
    else if (m_suppressed > 0)
        --m_suppressed;
}

bool GSDialogWindow::RunsAsPopup()
{
    return m_delegate && m_delegate->DialogQueryInterface(this, "GSRunAsPopup") != nullptr;
}

void GSDialogWindow::BeginModalSession()
{
    m_modalRun = 1;
    // A window still holding the mouse capture would go on receiving the mouse input meant for the
    // dialog.
    if (GetCapture() != kNoWindow)
        (void)ReleaseCapture();
    PostWindowNotification(this, "GSDialogWindowModal", reinterpret_cast<void*>(std::intptr_t(1)));
}

void GSDialogWindow::EndModalSession()
{
    // Receivers still see IsModal() answer true, since the flag falls only after the post.
    PostWindowNotification(this, "GSDialogWindowModal", reinterpret_cast<void*>(std::intptr_t(0)));
    m_modalRun = 0;
}

void GSDialogWindow::NativeWindowDidOpen(CWnd* parent)
{
    if (m_delegate)
        m_delegate->DialogDidOpen(this, parent);
    PostWindowNotification(this, "GSWindowDidOpen");
}

void GSDialogWindow::WindowWillClose()
{
    // Observers hear of it before the delegate, the reverse of the order at opening.
    PostWindowNotification(this, "GSWindowWillClose");
    if (m_delegate)
        m_delegate->DialogWillClose(this);
}

void GSDialogWindow::WindowWillDestroy()
{
    PostWindowNotification(this, "GSWindowWillDestroy");
    if (m_delegate)
        m_delegate->DialogWillDestroy(this);
}

void GSDialogWindow::WindowDidDestroy()
{
    if (m_delegate)
        m_delegate->DialogDidDestroy(this);
}

bool GSDialogWindow::HandleDefaultKey(bool isReturn)
{
    return m_delegate && m_delegate->DialogHandleDefaultKey(this, isReturn);
}

void GSDialogWindow::HandleMove()
{
    const WindowHandle native = HandleOf(this);
    if (m_suppressed > 0 || !m_delegate || !native)
        return;
    m_delegate->DialogDidMove(this, GetWindowRect(native));
}

void GSDialogWindow::HandleSize()
{
    const WindowHandle native = HandleOf(this);
    if (m_suppressed > 0 || !m_delegate || !native)
        return;
    m_delegate->DialogDidResize(this, GetClientRect(native), GetNativeWindow());
}

GSDialogWindow* GSDialogWindow::FindDialogWindow(WindowHandle native)
{
    GSWindow* window = FindGSWindow(CWnd::FromHandle(native));
    return window ? static_cast<GSDialogWindow*>(window->QueryInterface("GSDialogWindowInterface")) : nullptr;
}

GSDialogWindow* GSDialogWindow::FindEnclosingDialogWindow(WindowHandle native)
{
    // Starts at the parent, so a dialog's own handle finds the dialog around it, not itself.
    for (WindowHandle w = platform::GetParentWindow(native); w != kNoWindow; w = platform::GetParentWindow(w))
        if (GSDialogWindow* found = FindDialogWindow(w))
            return found;
    return nullptr;
}

GSDialogWindow* GSDialogWindow::FindTopDialogWindow(WindowHandle native)
{
    GSDialogWindow* outermost = nullptr;
    for (WindowHandle w = native; w != kNoWindow; w = platform::GetParentWindow(w)) {
        GSDialogWindow* found = FindDialogWindow(w);
        if (!found)
            continue;
        // The caption style is more than one bit, so it is compared whole; a window with only a
        // border would pass a plain non-zero test.
        if ((GetWindowStyle(w) & kStyleCaption) == kStyleCaption)
            return found;
        outermost = found;
    }
    return outermost;
}

bool GSDialogWindow::IsEditControlFocused()
{
    const WindowHandle focus = GetFocus();
    return focus != kNoWindow && IsWindowOfClass(focus, "Edit");
}

Rect FitFrameToPicture(const Rect& frame, const Rect& client, std::int32_t pictureWidth,
                       std::int32_t pictureHeight)
{
    // With a frame of 220 by 140 at (100, 100), a client area of 200 by 100 and a picture of 300
    // by 200, the borders take 20 and 40, the new frame is 320 by 240 and its origin (50, 50); the
    // centre stays at (210, 170).
    const std::int32_t width = frame.Width() - client.Width() + pictureWidth;
    const std::int32_t height = frame.Height() - client.Height() + pictureHeight;
    // The centre stays where it was: the origin moves by half the change of the frame's size.
    const std::int32_t x = frame.left - (width - frame.Width()) / 2;
    const std::int32_t y = frame.top - (height - frame.Height()) / 2;
    return Rect::FromSize(x, y, width, height);
}

std::string BreakToolTipText(const std::string& text)
{
    if (text.size() <= 80)
        return text;
    const std::size_t early = text.find(' ', 1);
    if (early == std::string::npos || early >= 60)
        return text;
    const std::size_t late = text.find(' ', 60);
    if (late == std::string::npos)
        return text;
    std::string broken = text;
    // The space is replaced, so the length stays the same. A text of 100 bytes with spaces at 10,
    // 58 and 64 breaks at 64 into parts of 64 and 35 bytes; the second part is not broken again.
    broken[late] = '\n';
    return broken;
}

std::u16string CutToolTipText(const std::u16string& text, std::size_t maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    // With maxUnits 4 and a pair at units 3 and 4, unit 3 is a high surrogate and the result has 3
    // units. The test for 0 keeps end - 1 from wrapping round.
    std::size_t end = maxUnits;
    // A high surrogate at the cut would lose its partner: the pair goes whole.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end;
    return text.substr(0, end);
}

// The native window of panels.

#include "ui/dialog/GSGenericDialog.h"

#include "ui/framework/CWinApp.h"
#include "ui/native/GSButton.h"
#include "ui/native/GSDialogManager.h"
#include "ui/window/GSFocusTraversal.h"

#include <utility>

using namespace platform;

namespace {

// Runs a framework dialog that is also the toolkit's dialog window, turning native messages into
// GSDialogWindow calls. OnInitDialog prepares the window and reports its opening; WindowProc
// reports closing, destroying, moves, sizes and activation, and PostNcDestroy the end. RunModal
// raises m_modalRun before the modal loop starts, and OnOK, OnCancel and the close and destroy
// branches decide by it. Key messages pass PreTranslateMessage, first to the one shortcut handler
// all these dialogs share, then to the dialog manager.
GSGenericDialog::ShortcutHandler& Shortcuts()
{
    static GSGenericDialog::ShortcutHandler handler;
    return handler;
}

std::uint32_t CurrentModifiers()
{
    std::uint32_t modifiers = 0;
    if (GetKeyState(kKeyShift) & 0x8000)
        modifiers |= 1;
    if (GetKeyState(kKeyControl) & 0x8000)
        modifiers |= 2;
    if (GetKeyState(kKeyMenu) & 0x8000)
        modifiers |= 4;
    return modifiers;
}

bool IsFunctionKey(std::uint32_t key)
{
    return key >= kKeyF1 && key <= kKeyF1 + 23;
}

// A plain child window (a panel inside a host), not a window of its own.
bool IsPlainChild(WindowHandle window)
{
    const std::uint32_t style = GetWindowStyle(window);
    return (style & kStyleChild) && !(style & kStylePopup) && (style & kStyleCaption) != kStyleCaption;
}

} // namespace

std::int16_t ToolkitResultOf(std::intptr_t dialogResult)
{
    switch (dialogResult) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    // Other results pass unchanged apart from the cut to 16 bits, so a panel's own code 7 travels
    // through DialogResultOf and back as 7.
    default:
        return std::int16_t(dialogResult);
    }
}

std::intptr_t DialogResultOf(std::int32_t toolkitCode)
{
    switch (toolkitCode) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
        return 4;
    default:
        return toolkitCode;
    }
}

bool ExchangeOkCancel(WindowHandle dialog)
{
    const WindowHandle ok = GetChildWithId(dialog, kDialogIdOk);
    const WindowHandle cancel = GetChildWithId(dialog, kDialogIdCancel);
    if (!ok || !cancel)
        return false;
    // Both frames are read before either button moves, and each button also takes the other's
    // size. Cancel at 10 to 85 and OK from 95 are exchanged, as 84 < 95; a second call then finds
    // OK on the left and returns false.
    const Rect okFrame = GetWindowRect(ok);
    const Rect cancelFrame = GetWindowRect(cancel);
    // Cancel's last column (right - 1) left of OK's first.
    if (!(cancelFrame.right - 1 < okFrame.left))
        return false;
    // Window rectangles are in screen coordinates, but a child window is moved in its parent's
    // client coordinates.
    const Point okAt = ScreenToClient(dialog, Point{okFrame.left, okFrame.top});
    const Point cancelAt = ScreenToClient(dialog, Point{cancelFrame.left, cancelFrame.top});
    (void)MoveWindow(ok, Rect::FromSize(cancelAt.x, cancelAt.y, cancelFrame.Width(), cancelFrame.Height()));
    (void)MoveWindow(cancel, Rect::FromSize(okAt.x, okAt.y, okFrame.Width(), okFrame.Height()));
    return true;
}

GSGenericDialog::GSGenericDialog(std::int32_t templateNumber, CWnd* parent)
    : CDialog(templateNumber, parent), m_parent(parent)
{
    InitWithNativeWindow(this);
}

GSGenericDialog::~GSGenericDialog()
{
    // Destroying the window runs the Destroy branch of WindowProc; with the delegate cleared, the
    // panel is not called back during teardown, though notifications still go out.
    m_delegate = nullptr;
    // This has to happen here: once this destructor has finished, virtual calls no longer reach
    // this class's WindowProc and PostNcDestroy.
    if (CDialog::IsBound())
        (void)CDialog::DestroyWindow();
}

bool GSGenericDialog::Open()
{
    return CreateModeless();
}

std::int16_t GSGenericDialog::RunModal()
{
    BeginModalSession();
    const std::intptr_t result = DoModal();
    EndModalSession();
    return ToolkitResultOf(result);
}

void GSGenericDialog::EndModal(std::int32_t code)
{
    // Without a running loop there is nothing to end: code 0 is offered to the delegate as Return,
    // any other code as Escape.
    if (IsModalRunning()) {
        EndDialog(DialogResultOf(code));
        return;
    }
    (void)HandleDefaultKey(code == 0);
}

void GSGenericDialog::SetTransparencyMode(std::uint32_t mode)
{
    m_transparencyMode = mode <= 2 ? mode : 0;
}

bool GSGenericDialog::OnInitDialog()
{
    if (m_extraExStyle)
        (void)SetWindowExStyle(m_hWnd, GetWindowExStyle(m_hWnd) | m_extraExStyle);
    if (m_windowTitle.HasText())
        (void)platform::SetWindowText(m_hWnd, m_windowTitle.ToBSTR());
    (void)ExchangeOkCancel(m_hWnd);
    NativeWindowDidOpen(m_parent);
    // The delegate or an observer may have destroyed the window while hearing of its opening.
    if (!IsWindow(m_hWnd))
        return false;
    // A modal dialog starts on its first tab stop.
    if (m_modalRun)
        (void)MoveFocus(m_hWnd, kNoWindow, true);
    return true;
}

void GSGenericDialog::OnOK()
{
    if (m_modalRun) {
        EndDialog(DialogResultOf(0));
        return;
    }
    if (!IsPlainChild(m_hWnd) && HandleDefaultKey(true))
        return;
    (void)MoveFocus(m_hWnd, platform::GetFocus(), true);
}

void GSGenericDialog::OnCancel()
{
    if (m_modalRun) {
        EndDialog(DialogResultOf(1));
        return;
    }
    // Unlike Return, an Escape that the panel leaves has no further effect here, and the window
    // stays open.
    if (!IsPlainChild(m_hWnd))
        (void)HandleDefaultKey(false);
}

bool GSGenericDialog::PreTranslateMessage(const LoopMessage& message)
{
    if (!CDialog::IsBound() || (message.target != m_hWnd && !IsDescendant(message.target, m_hWnd)))
        return false;
    if (message.kind == msg::KeyDown && m_delegate && Shortcuts()) {
        const std::uint32_t key = std::uint32_t(message.wParam);
        const std::uint32_t modifiers = CurrentModifiers();
        // While a native edit control has the focus, what it types (letters, digits, editing
        // keys, Control+C and the like) stays with it; function keys and Alt shortcuts still
        // reach the menus.
        const bool editKeeps = IsEditControlFocused() && !IsFunctionKey(key) && !(modifiers & 4);
        const WindowHandle focus = platform::GetFocus();
        const bool controlWants =
            focus != kNoWindow && (GetDialogCode(focus, &message) & kDialogCodeWantAllKeys) != 0;
        // With an edit control focused, Control+S skips the handler while F5 may reach it; a
        // control that wants all keys keeps back both. Tab, Return and Escape are never offered,
        // so they go on to the dialog manager.
        if (!editKeeps && !controlWants && key != kKeyTab && key != kKeyReturn && key != kKeyEscape &&
            Shortcuts()(key, modifiers))
            return true;
    }
    // Tab and the rest of the keyboard interface within the top dialog window.
    GSDialogWindow* top = FindTopDialogWindow(m_hWnd);
    CWnd* topNative = top ? top->GetNativeWindow() : nullptr;
    const WindowHandle root = topNative ? topNative->GetSafeHwnd() : m_hWnd;
    return HandleDialogMessage(root, message);
}

bool GSGenericDialog::OnCommand(std::uint64_t wParam, std::int64_t lParam)
{
    const WindowHandle control = WindowHandle(lParam);
    const std::int32_t code = std::int32_t(HighWord(wParam));
    if (control != kNoWindow && GSButton::HandleButtonNotification(code, control)) {
        // After a click in a modeless panel the keyboard goes back to the main window, unless the
        // panel keeps it (focus return mode 0) or its top window runs modally or as a popup.
        GSDialogWindow* top = FindTopDialogWindow(m_hWnd);
        if (!top)
            top = this;
        // The top window's state counts, not this one's: a panel inside a modal dialog has
        // m_modalRun 0 itself.
        if (code == kButtonClicked && m_focusReturnMode != 0 && !top->IsModal() && !top->RunsAsPopup())
            if (CWinApp* app = CWinApp::GetApp())
                app->FocusMainWindow();
        return true;
    }
    return CDialog::OnCommand(wParam, lParam);
}

void GSGenericDialog::SetShortcutHandler(ShortcutHandler handler)
{
    Shortcuts() = std::move(handler);
}

std::intptr_t GSGenericDialog::WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
{
    switch (message) {
    case msg::Close:
        // A modal run reports its closing in the Destroy branch, since EndDialog can end it
        // without a Close message.
        if (!m_modalRun) {
            WindowWillClose();
            m_closeSeen = 1;
        }
        break;
    case msg::Destroy:
        if (m_modalRun && !m_closeSeen)
            WindowWillClose();
        WindowWillDestroy();
        break;
    case msg::Move: {
        const std::intptr_t answer = CDialog::WindowProc(message, wParam, lParam);
        HandleMove();
        return answer;
    }
    case msg::Size: {
        const std::intptr_t answer = CDialog::WindowProc(message, wParam, lParam);
        HandleSize();
        return answer;
    }
    case msg::Activate: {
        const bool active = LowWord(wParam) != 0;
        // The answer is ignored, so the delegate cannot refuse the activation here.
        if (m_delegate)
            (void)m_delegate->DialogWillActivate(this, active, 1);
        const std::intptr_t answer = CDialog::WindowProc(message, wParam, lParam);
        // An activated dialog keeps the focus on one of its controls: the first tab stop when
        // the focus is on the dialog itself or elsewhere.
        const WindowHandle focus = platform::GetFocus();
        // IsWindow is asked because handling the activation may have destroyed the window.
        if (active && IsWindow(m_hWnd) && (focus == m_hWnd || !IsDescendant(focus, m_hWnd)))
            (void)MoveFocus(m_hWnd, kNoWindow, true);
        if (m_delegate)
            m_delegate->DialogDidActivate(this, active, std::int32_t(LowWord(wParam)));
        return answer;
    }
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void GSGenericDialog::PostNcDestroy()
{
    // Cleared so that a window created later by the same object reports its closing afresh.
    m_closeSeen = 0;
    WindowDidDestroy();
}

// Modal and modeless dialogs.

#include "ui/framework/CDialog.h"

#include "foundation/thread/GSMainLoop.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/framework/CWinApp.h"

using namespace platform;

WindowHandle CDialog::OwnerWindow() const
{
    if (m_owner && m_owner->IsBound())
        return GetTopLevelWindow(m_owner->GetSafeHwnd());
    CWinApp* app = CWinApp::GetApp();
    return app && app->m_pMainWnd && app->m_pMainWnd->IsBound() ? app->m_pMainWnd->GetSafeHwnd() : kNoWindow;
}

bool CDialog::CreateDialogWindow()
{
    CWnd* owner = FromHandle(OwnerWindow());
    if (!Create(kWindowClassName, m_title, kStylePopup | kStyleCaption | kStyleSysMenu | kStyleDialogFrame,
                m_frame, owner, 0, kExStyleDialogModalFrame | kExStyleControlParent))
        return false;
    if (!OnInitDialog()) {
        (void)DestroyWindow();
        return false;
    }
    return IsBound();
}

std::intptr_t CDialog::DoModal()
{
    m_result = -1;
    m_modal = true;
    const WindowHandle owner = OwnerWindow();
    if (!CreateDialogWindow())
        return -1;
    auto* frame = dynamic_cast<CFrameWnd*>(FromHandle(owner));
    const bool ownerWasEnabled = owner != kNoWindow && platform::IsWindowEnabled(owner);
    if (ownerWasEnabled)
        (void)platform::EnableWindow(owner, false);
    if (frame)
        frame->BeginModalState();
    (void)SetModalFor(m_hWnd, owner);
    ShowWindow(ShowCommand::Show);

    m_running = true;
    platform::MessageLoop& loop = GetMainMessageLoop();
    bool enteredIdle = false;
    while (m_running && IsBound()) {
        LoopMessage quit;
        if (loop.Peek(quit, false, kLoopMessageQuit, kLoopMessageQuit)) {
            // The program quits: the dialog ends with it (the quit message stays for the main loop).
            m_result = -1;
            break;
        }
        if (!loop.HasMessage() && !enteredIdle) {
            // The owner learns that the modal loop waits.
            if (owner != kNoWindow)
                SendWindowMessage(owner, msg::EnterIdle, 0, std::int64_t(m_hWnd));
            enteredIdle = true;
            continue;
        }
        if (PumpOneMessage(true))
            enteredIdle = false;
    }
    m_running = false;

    // The owner comes back before the dialog goes, so that the activation returns to it.
    if (frame && FromHandle(owner) == frame)
        frame->EndModalState();
    if (ownerWasEnabled && IsWindow(owner))
        (void)platform::EnableWindow(owner, true);
    if (IsWindow(owner))
        SetActiveWindow(owner);
    if (IsBound())
        (void)DestroyWindow();
    m_modal = false;
    return m_result;
}

bool CDialog::CreateModeless()
{
    m_modal = false;
    if (!CreateDialogWindow())
        return false;
    ShowWindow(ShowCommand::Show);
    return true;
}

void CDialog::EndDialog(std::intptr_t result)
{
    m_result = result;
    if (m_modal) {
        m_running = false;
        if (IsBound())
            ShowWindow(ShowCommand::Hide);
    } else if (IsBound()) {
        (void)DestroyWindow();
    }
}

bool CDialog::PreTranslateMessage(const LoopMessage& message)
{
    if (message.kind != msg::KeyDown || !IsBound())
        return false;
    if (message.target != m_hWnd && !IsDescendant(message.target, m_hWnd))
        return false;
    if (message.wParam == kKeyEscape) {
        OnCancel();
        return true;
    }
    if (message.wParam == kKeyReturn) {
        OnOK();
        return true;
    }
    return false;
}

bool CDialog::OnCommand(std::uint64_t wParam, std::int64_t lParam)
{
    (void)lParam;
    switch (LowWord(wParam)) {
    case kDialogOk:
        OnOK();
        return true;
    case kDialogCancel:
        OnCancel();
        return true;
    default:
        return false;
    }
}

// Modal and modeless dialogs.

#include "ui/framework/CDialog.h"

#include "foundation/thread/GSMainLoop.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/framework/CWinApp.h"
#include "ui/native/GSDialogManager.h"
#include "ui/native/GSDialogResources.h"
#include "ui/window/GSNativeWindow.h"

using namespace platform;

// Runs dialogs over an owner window, which is the given owner's top-level window, else the window
// of a running modal dialog, else the main window. Creation builds a plain window or one from a
// template, then lets OnInitDialog refuse it. A modal run disables the owner and pumps the main
// loop until EndDialog clears the running flag, the window goes or the program quits; it then
// restores the owner before destroying the dialog. EndDialog thus only hides a modal dialog, but
// destroys a modeless one at once.
WindowHandle CDialog::OwnerWindow() const
{
    if (m_owner && m_owner->IsBound())
        return GetTopLevelWindow(m_owner->GetSafeHwnd());
    CWinApp* app = CWinApp::GetApp();
    // A dialog opened from a modal run belongs to the window of that run.
    if (app && app->GetModalWindow() != kNoWindow && platform::IsWindowEnabled(app->GetModalWindow()))
        return app->GetModalWindow();
    return app && app->m_pMainWnd && app->m_pMainWnd->IsBound() ? app->m_pMainWnd->GetSafeHwnd() : kNoWindow;
}

bool CDialog::CreateDialogWindow()
{
    CWnd* owner = FromHandle(OwnerWindow());
    m_createError.clear();
    // Template number 0 means that the dialog was built from a title and a frame.
    if (m_templateNumber != 0)
        return CreateFromTemplate(owner);
    if (!Create(kWindowClassName, m_title, kStylePopup | kStyleCaption | kStyleSysMenu | kStyleDialogFrame,
                m_frame, owner, 0, kExStyleDialogModalFrame | kExStyleControlParent))
        return false;
    if (!OnInitDialog()) {
        (void)DestroyWindow();
        return false;
    }
    // OnInitDialog may have ended a modeless dialog itself, which destroys the window, so its true
    // alone does not prove that the window exists.
    return IsBound();
}

bool CDialog::CreateFromTemplate(CWnd* owner)
{
    GSDialogTemplate dialogTemplate;
    if (!LoadDialogTemplate(m_templateNumber, dialogTemplate, m_createError))
        return false;
    const Rect client = GetTemplateClientRect(dialogTemplate);
    // Visibility is stripped so that the window does not appear before it has its size, items and
    // place.
    std::uint32_t style = dialogTemplate.style & ~kStyleVisible;
    if (!(style & kStyleChild))
        style |= kStylePopup;
    // A title that is already set wins over the template's caption.
    if (m_title.empty())
        m_title = GSString(dialogTemplate.caption.c_str()).ToBSTR();
    if (!Create(kWindowClassName, m_title, style, client, owner, 0,
                dialogTemplate.exStyle | kExStyleControlParent)) {
        m_createError = "the window of dialog " + std::to_string(m_templateNumber) + " could not be made";
        return false;
    }
    // The template gives the client size; the frame adds the borders.
    const Insets insets = GetNonClientInsets(m_hWnd);
    (void)MoveWindow(Rect::FromSize(0, 0, client.Width() + insets.left + insets.right,
                                    client.Height() + insets.top + insets.bottom));
    // Items come after the resize and before OnInitDialog, which can therefore rely on them. With
    // a client of 200 by 100 and borders of 3, 25, 3 and 3 (left, top, right, bottom), the window
    // is 206 by 128 by now.
    if (!CreateDialogItems(m_hWnd, dialogTemplate)) {
        m_createError = "the items of dialog " + std::to_string(m_templateNumber) + " could not be made";
        (void)DestroyWindow();
        return false;
    }
    CenterNativeWindow(m_hWnd);
    // A refusal here leaves the creation error empty, unlike the failures above.
    if (!OnInitDialog()) {
        (void)DestroyWindow();
        return false;
    }
    return IsBound();
}

std::intptr_t CDialog::DoModal()
{
    m_result = -1;
    // Set before creation, because EndDialog reads it to choose between hiding and destroying.
    m_modal = true;
    const WindowHandle owner = OwnerWindow();
    if (!CreateDialogWindow())
        return -1;
    auto* frame = dynamic_cast<CFrameWnd*>(FromHandle(owner));
    // Remembered so that an owner that was already disabled is not enabled by this run's end.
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
        // Only looks at the quit message without removing it, so that outer modal loops and the
        // main loop see it as well.
        if (loop.Peek(quit, false, kLoopMessageQuit, kLoopMessageQuit)) {
            // The program quits: the dialog ends with it (the quit message stays for the main loop).
            m_result = -1;
            break;
        }
        // The owner is told once per quiet spell; the flag is cleared only after a message has
        // been pumped.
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
    // The window is already gone if something destroyed it during the loop; the result is then
    // still -1 unless EndDialog set it.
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
        // The loop sees this once the current message has been handled. The window stays alive
        // until then, so a handler that calls EndDialog can return into it.
        m_running = false;
        if (IsBound())
            ShowWindow(ShowCommand::Hide);
    } else if (IsBound()) {
        (void)DestroyWindow();
    }
}

bool CDialog::PreTranslateMessage(const LoopMessage& message)
{
    return IsBound() && HandleDialogMessage(m_hWnd, message);
}

bool CDialog::OnCommand(std::uint64_t wParam, std::int64_t lParam)
{
    (void)lParam;
    // Only the low word, the command id, is looked at. Ids other than OK and Cancel return false,
    // so a derived dialog handles its own and passes the rest on to here.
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

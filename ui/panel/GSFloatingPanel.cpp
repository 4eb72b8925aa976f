// Panels and their life cycle.

#include "ui/panel/GSFloatingPanel.h"

#include "ui/dialog/GSGenericDialog.h"
#include "ui/framework/CWinApp.h"
#include "ui/native/Button.h"
#include "ui/native/GSButton.h"
#include "ui/native/GSDialogManager.h"
#include "ui/window/GSNativeWindow.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform;

namespace {

std::vector<GSFloatingPanel*>& Panels()
{
    static std::vector<GSFloatingPanel*> panels;
    return panels;
}

std::vector<GSGenericDialog*>& RetiredDialogs()
{
    static std::vector<GSGenericDialog*> dialogs;
    return dialogs;
}

GSFloatingPanel::FrameModeQuery& FrameMode()
{
    static GSFloatingPanel::FrameModeQuery query = nullptr;
    return query;
}

// Retired dialogs are deleted on the next idle turn of the application (and by the next panel
// that opens or goes).
void RetireDialog(GSGenericDialog* dialog)
{
    RetiredDialogs().push_back(dialog);
    static CWinApp* hooked = nullptr;
    CWinApp* app = CWinApp::GetApp();
    if (app && app != hooked) {
        hooked = app;
        app->AddIdleHook(CWinApp::IdleStage::BeforePass, [] { GSFloatingPanel::DeleteRetiredDialogs(); });
    }
}

bool IsLivePanel(const GSFloatingPanel* panel)
{
    return std::find(Panels().begin(), Panels().end(), panel) != Panels().end();
}

// A plain push button that the panel dresses as a toolkit button: the whole class name "Button",
// a push, default-push or owner-drawn kind, and the number 1, 2 or none.
bool IsPlainPushButton(WindowHandle window)
{
    if (!IsWindowOfClass(window, kButtonClassName))
        return false;
    const std::uint32_t type = GetWindowStyle(window) & kButtonTypeMask;
    if (type != kButtonPush && type != kButtonDefaultPush && type != 11)
        return false;
    const std::uint64_t id = GetWindowId(window);
    return id == 0xFFFF || id == 1 || id == 2 || id == 0;
}

} // namespace

GSFloatingPanel::GSFloatingPanel(std::int32_t templateNumber)
    : m_options(kPositionSaved | kToolTips | kTitleWithHelp | (1u << kFocusReturnShift) | kHeightResizable |
                kWidthResizable),
      m_templateNumber(templateNumber)
{
    Panels().push_back(this);
}

GSFloatingPanel::~GSFloatingPanel()
{
    m_destroying = true;
    auto& panels = Panels();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (*it == this) {
            panels.erase(std::next(it).base());
            break;
        }
    if (m_dialog) {
        // The window's callbacks still reach this base part; the delete option has no effect now.
        if (m_dialog->CDialog::IsBound() && !(m_options & kClosing))
            (void)m_dialog->CDialog::DestroyWindow();
        if (m_dialog)
            RetireDialog(m_dialog);
        m_dialog = nullptr;
        m_window = nullptr;
    }
    DeleteRetiredDialogs();
}

void GSFloatingPanel::DeleteRetiredDialogs()
{
    std::vector<GSGenericDialog*> dialogs;
    dialogs.swap(RetiredDialogs());
    for (GSGenericDialog* dialog : dialogs)
        delete dialog;
}

// ---- the dialog window's callbacks -----------------------------------------------------------------------

void GSFloatingPanel::DialogDidOpen(GSDialogWindow* window, CWnd* parent)
{
    (void)parent;
    m_options &= ~(kClosing | kPositionSaved);
    const WindowHandle native =
        window && window->GetNativeWindow() ? window->GetNativeWindow()->GetSafeHwnd() : 0;
    if (native) {
        const Rect frame = GetWindowRect(native);
        m_minimumSize = {frame.Width(), frame.Height()};
    }
    AttachControls(window);
    MakeNativeButtons(window);
    if (!(m_options & kObserving)) {
        BeginObserving();
        m_options |= kObserving;
    }
    m_options |= kOpen;
    PanelDidOpen(window);
    if (native && (window != m_window || window->IsModal() || IsRunningModal()))
        CenterNativeWindow(native);
}

void GSFloatingPanel::DialogWillClose(GSDialogWindow* window)
{
    m_options |= kClosing;
    SaveOpenState(window, 0);
}

void GSFloatingPanel::DialogWillDestroy(GSDialogWindow* window)
{
    m_options |= kClosing;
    if (!(m_options & kOpen))
        return;
    if (!(m_options & kPositionSaved))
        SaveOpenState(window, 1);
    if (m_options & kObserving) {
        EndObserving();
        m_options &= ~kObserving;
    }
    DeleteNativeButtons(window);
    AttachControls(nullptr);
    m_options &= ~kOpen;
}

void GSFloatingPanel::DialogDidDestroy(GSDialogWindow* window)
{
    m_options |= kClosing;
    if (window != m_window || !m_dialog || window->IsModal())
        return;
    GSGenericDialog* dialog = m_dialog;
    m_window = nullptr;
    m_dialog = nullptr;
    dialog->SetDelegate(nullptr);
    // Its own procedure is still running: the object goes once that has returned.
    RetireDialog(dialog);
    if ((m_options & kDeleteWhenClosed) && !m_destroying)
        delete this;
}

Rect GSFloatingPanel::ApplyMinimumSize(const Rect& proposed, GSTSize<std::int32_t> minimum,
                                       std::int32_t edges)
{
    Rect frame = proposed;
    if (frame.Width() < minimum.width) {
        if (edges & 1)
            frame.left = proposed.right - minimum.width;
        frame.right = frame.left + minimum.width;
    }
    if (frame.Height() < minimum.height) {
        if (edges & 4)
            frame.top = proposed.bottom - minimum.height;
        frame.bottom = frame.top + minimum.height;
    }
    return frame;
}

Rect GSFloatingPanel::DialogWillResize(GSDialogWindow*, std::int32_t edges, const Rect& current,
                                       const Rect& proposed)
{
    Rect frame = ApplyMinimumSize(proposed, m_minimumSize, edges);
    if (!(m_options & kWidthResizable)) {
        frame.left = current.left;
        frame.right = current.right;
    }
    if (!(m_options & kHeightResizable)) {
        frame.top = current.top;
        frame.bottom = current.bottom;
    }
    return frame;
}

GSString GSFloatingPanel::DialogHelpTopic(GSDialogWindow*, Point)
{
    if (m_options & kHelpQuery)
        return GSString();
    m_options |= kHelpQuery;
    GSString topic = GetHelpTopic();
    m_options &= ~kHelpQuery;
    return topic;
}

bool GSFloatingPanel::DialogHandleDefaultKey(GSDialogWindow* window, bool isReturn)
{
    if (isReturn)
        return false;
    m_result = 1;
    if (window && window->IsModal())
        EndModal(1);
    else
        ClosePanel();
    return true;
}

void* GSFloatingPanel::DialogQueryInterface(GSDialogWindow*, const char* name)
{
    return QueryInterface(name);
}

void GSFloatingPanel::DialogWillCollapse(GSDialogWindow*)
{
    if (m_options & kObserving)
        EndObserving();
    m_options &= ~kObserving;
}

void GSFloatingPanel::DialogDidExpand(GSDialogWindow*)
{
    if (!(m_options & kObserving))
        BeginObserving();
    m_options |= kObserving;
}

// ---- the panel's operations
// -----------------------------------------------------------------------------------

void* GSFloatingPanel::QueryInterface(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "GSFloatingPanel") == 0)
        return this;
    if (std::strcmp(name, "GSRunAsPopup") == 0)
        return (m_options & kRunsAsPopup) ? this : nullptr;
    return nullptr;
}

GSString GSFloatingPanel::GetSettingsName()
{
    if (m_positionKey.HasText())
        return m_positionKey;
    return GSString(std::to_string(m_templateNumber).c_str());
}

void GSFloatingPanel::SavePosition(GSDialogWindow*, std::int16_t) {}

void GSFloatingPanel::SaveOpenState(GSDialogWindow* window, std::int16_t visible)
{
    SavePosition(window, visible);
    m_options |= kPositionSaved;
}

GSDialogWindow* GSFloatingPanel::CreateWindow(bool modal, CWnd* parent)
{
    (void)modal;
    DeleteRetiredDialogs();
    m_dialog = new GSGenericDialog(m_templateNumber, parent);
    m_window = m_dialog;
    m_dialog->SetTransparencyMode((m_options & kTransparencyMask) >> kTransparencyShift);
    return m_window;
}

void GSFloatingPanel::DestroyWindow()
{
    if (!m_dialog)
        return;
    GSGenericDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_window = nullptr;
    if (dialog->CDialog::IsBound())
        (void)dialog->CDialog::DestroyWindow();
    RetireDialog(dialog);
}

void GSFloatingPanel::OpenWindow(CWnd* parent)
{
    if (m_window || m_templateNumber == 0)
        return;
    m_result = -1;
    CWnd* owner = GetDefaultPanelParent(parent);
    if (!CreateWindow(false, owner))
        return;
    // A floating panel is a utility window of the main window.
    m_dialog->SetExtraExStyle(kExStyleToolWindow);
    if (!m_dialog->Open()) {
        // No template or no window: the window object stays without a native window.
        return;
    }
    if (m_title.HasText())
        m_dialog->SetTitle(m_title);
    if (m_dialog->GetFocusReturnMode() == 2)
        m_dialog->SetFocusReturnMode(std::int16_t((m_options & kFocusReturnMask) >> kFocusReturnShift));
    m_dialog->SetDelegate(this);
    if (m_dialog && m_dialog->CDialog::IsBound())
        CenterNativeWindow(m_dialog->CDialog::GetSafeHwnd());
    m_options &= ~kPositionSaved;
}

std::int16_t GSFloatingPanel::RunModal()
{
    m_options |= kRunningModal;
    if (m_window) {
        m_options &= ~kRunningModal;
        return 1;
    }
    CWnd* parent = GetDefaultPanelParent(nullptr);
    if (!CreateWindow(true, parent)) {
        m_options &= ~kRunningModal;
        return 1;
    }
    m_dialog->SetFocusReturnMode(0);
    if (m_title.HasText())
        m_dialog->SetTitle(m_title);
    m_dialog->SetDelegate(this);
    m_options &= ~kPositionSaved;
    m_result = -1;
    const std::int16_t result = m_dialog->RunModal();
    GSGenericDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_window = nullptr;
    if (dialog) {
        dialog->SetDelegate(nullptr);
        RetireDialog(dialog);
    }
    m_options &= ~kRunningModal;
    if (m_options & kDeleteWhenClosed)
        delete this;
    return result;
}

void GSFloatingPanel::ClosePanel()
{
    if ((m_options & kPopupMode) && !(m_options & kRunsAsPopup)) {
        m_options &= ~kPopupMode;
        m_options |= kPopupEnded;
        return;
    }
    if (!m_dialog || !m_dialog->CDialog::IsBound())
        return;
    const WindowHandle native = m_dialog->CDialog::GetSafeHwnd();
    if (!(m_options & kClosing)) {
        // The first request: the window is told to close, then it goes.
        m_options |= kClosing;
        (void)SendWindowMessage(native, msg::Close);
    }
    if (IsWindow(native))
        (void)platform::DestroyWindow(native);
}

void GSFloatingPanel::EndPanel()
{
    if (m_window && m_window->IsModal())
        EndModal(1);
    else
        ClosePanel();
}

void GSFloatingPanel::EndModal(std::int32_t code)
{
    if (m_window)
        m_window->EndModal(code);
}

GSGenericDialog* GSFloatingPanel::GetDialog() const
{
    return m_dialog;
}

WindowHandle GSFloatingPanel::GetNativeWindow() const
{
    return m_dialog ? m_dialog->CDialog::GetSafeHwnd() : kNoWindow;
}

void GSFloatingPanel::OpenAndShow(CWnd* parent)
{
    OpenWindow(parent);
    ShowWindow(true);
}

void GSFloatingPanel::ShowWindow(bool activate)
{
    if (const WindowHandle native = GetNativeWindow())
        ShowNativeWindow(native, activate);
}

void GSFloatingPanel::HideWindow()
{
    if (const WindowHandle native = GetNativeWindow())
        HideNativeWindow(native);
}

void GSFloatingPanel::SetOrientation(std::int32_t orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    OrientationDidChange(orientation);
}

void GSFloatingPanel::SetTitle(const GSString& title)
{
    m_title = title;
    if (m_window)
        m_window->SetTitle(title);
}

void GSFloatingPanel::MakeNativeButtons(GSDialogWindow* window)
{
    CWnd* native = window ? window->GetNativeWindow() : nullptr;
    if (!native || !native->IsBound())
        return;
    for (WindowHandle child : GetChildWindows(native->GetSafeHwnd())) {
        if (!IsPlainPushButton(child) || GSButton::FindButton(child))
            continue;
        std::uint64_t id = GetWindowId(child);
        if (id == 0xFFFF || id == 0) {
            // A number not yet used in the window.
            id = 1000;
            while (GetChildWithId(native->GetSafeHwnd(), id) != kNoWindow)
                ++id;
            SetControlId(child, id);
        }
        auto* button = new GSButton(id);
        if (!button->SetWindow(native)) {
            delete button;
            continue;
        }
        m_nativeButtons.push_back(button);
    }
}

void GSFloatingPanel::DeleteNativeButtons(GSDialogWindow*)
{
    while (!m_nativeButtons.empty()) {
        GSButton* button = m_nativeButtons.back();
        m_nativeButtons.pop_back();
        (void)button->SetWindow(nullptr);
        delete button;
    }
}

// ---- look-ups
// -------------------------------------------------------------------------------------------------------

const std::vector<GSFloatingPanel*>& GSFloatingPanel::GetPanelList()
{
    return Panels();
}

GSFloatingPanel* GSFloatingPanel::FindPanelBySettingsName(const GSString& name)
{
    const auto& panels = Panels();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if ((*it)->GetSettingsName().Compare(name) == 0)
            return *it;
    return nullptr;
}

GSFloatingPanel* GSFloatingPanel::FindPanelForWindowHandle(WindowHandle window)
{
    if (window == kNoWindow)
        return nullptr;
    for (GSFloatingPanel* panel : Panels())
        if (panel->GetNativeWindow() == window)
            return panel;
    return nullptr;
}

GSFloatingPanel* GSFloatingPanel::PanelOfWindow(GSDialogWindow* window)
{
    if (!window || !window->GetDelegate())
        return nullptr;
    auto* panel =
        static_cast<GSFloatingPanel*>(window->GetDelegate()->DialogQueryInterface(window, "GSFloatingPanel"));
    return IsLivePanel(panel) ? panel : nullptr;
}

CWnd* GSFloatingPanel::GetDefaultPanelParent(CWnd* window)
{
    if (window)
        return window;
    CWinApp* app = CWinApp::GetApp();
    if (!app)
        return nullptr;
    if (IsApplicationFrameModeActive())
        if (CWnd* active = CWnd::FromHandle(GetActiveWindow()))
            return active;
    return app->m_ready ? app->m_pMainWnd : nullptr;
}

void GSFloatingPanel::SetFrameModeQuery(FrameModeQuery query)
{
    FrameMode() = query;
}

bool GSFloatingPanel::IsApplicationFrameModeActive()
{
    return FrameMode() && FrameMode()();
}

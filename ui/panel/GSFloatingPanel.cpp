// Panels and their life cycle.

#include "ui/panel/GSFloatingPanel.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSRLEArray.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSStringTable.h"
#include "ui/cell/GSButtonField.h"
#include "ui/control/GSCompoundString.h"
#include "ui/dialog/GSGenericDialog.h"
#include "ui/framework/CWinApp.h"
#include "ui/native/Button.h"
#include "ui/native/GSButton.h"
#include "ui/native/GSDialogManager.h"
#include "ui/panel/GSPanelPosition.h"
#include "ui/window/GSNativeWindow.h"
#include "ui/window/GSWindowFrames.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace platform;

namespace {

// The constructor adds each panel and the destructor takes it out, so the list holds the live
// panels in the order they were made. As a local static it is built on first use and is ready even
// for a panel constructed during static initialisation.
std::vector<GSFloatingPanel*>& Panels()
{
    static std::vector<GSFloatingPanel*> panels;
    return panels;
}

// Dialog objects that no panel refers to any more but that may still have a procedure on the call
// stack. The list owns them until DeleteRetiredDialogs.
std::vector<GSGenericDialog*>& RetiredDialogs()
{
    static std::vector<GSGenericDialog*> dialogs;
    return dialogs;
}

// Null until SetFrameModeQuery gives a function; IsApplicationFrameModeActive answers false until
// then.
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
    // Remembers the application that already has the idle hook, so that retiring many dialogs adds
    // it once. Without an application no hook is added, and the list waits for the next panel that
    // opens or goes.
    static CWinApp* hooked = nullptr;
    CWinApp* app = CWinApp::GetApp();
    if (app && app != hooked) {
        hooked = app;
        app->AddIdleHook(CWinApp::IdleStage::BeforePass, [] { GSFloatingPanel::DeleteRetiredDialogs(); });
    }
}

bool IsLivePanel(const GSFloatingPanel* panel)
{
    // Only pointer values are compared and the panel itself is not read, so a pointer to a panel
    // that is already gone may be passed.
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
    // Both 0xFFFF and 0 count as no number, and MakeNativeButtons gives such a button a new one.
    // Other numbers are left alone; the alert panel's third button, number 3, is bound by its own
    // class.
    const std::uint64_t id = GetWindowId(window);
    return id == 0xFFFF || id == 1 || id == 2 || id == 0;
}

} // namespace

// The options are one word of flags with the focus return mode packed in at its own shift,
// starting as 1. The window is not made here but by OpenWindow or RunModal.
GSFloatingPanel::GSFloatingPanel(std::int32_t templateNumber)
    : m_options(kPositionSaved | kToolTips | kTitleWithHelp | (1u << kFocusReturnShift) | kHeightResizable |
                kWidthResizable),
      m_templateNumber(templateNumber),
      m_panelMenuDelegate(this, &GSFloatingPanel::PanelDoMenuCommand, &GSFloatingPanel::PanelValidateMenuItem)
{
    Panels().push_back(this);
}

GSFloatingPanel::~GSFloatingPanel()
{
    // Destroying the window below can come back through DialogDidDestroy, which would delete a
    // panel with the delete option a second time if this were not set.
    m_destroying = true;
    // Sub panels and hosts refer to each other without owning: neither may keep a stale pointer.
    for (GSFloatingPanel* other : Panels()) {
        if (other == this)
            continue;
        // The call does nothing when the other panel does not list this one, so each panel can be
        // asked without a check.
        other->RemoveSubPanel(this);
        if (other->m_hostPanel == this)
            other->m_hostPanel = nullptr;
    }
    auto& panels = Panels();
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (*it == this) {
            // A reverse iterator's base lies one element further on, so the next one's base is the
            // forward iterator to the element found. The loop must stop here because the erase
            // invalidates its iterators.
            panels.erase(std::next(it).base());
            break;
        }
    // The control windows a subclass registered are its members, gone by now: closing the window
    // below must not touch them.
    ClearResizableControls();
    m_detailsButton = nullptr;
    m_hiddenByDetails.clear();
    if (m_dialog) {
        // The window's callbacks still reach this base part; the delete option has no effect now.
        if (m_dialog->CDialog::IsBound() && !(m_options & kClosing))
            (void)m_dialog->CDialog::DestroyWindow();
        // Tested again because destroying a modeless window can run DialogDidDestroy, which
        // retires the dialog and clears the member. Retiring it here as well would delete it
        // twice.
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
    // The list is emptied before anything is deleted, so a dialog retired by one of the
    // destructors goes into the fresh list and does not disturb this loop.
    dialogs.swap(RetiredDialogs());
    for (GSGenericDialog* dialog : dialogs)
        delete dialog;
}

// ---- the dialog window's callbacks -----------------------------------------------------------------------

void GSFloatingPanel::DialogDidOpen(GSDialogWindow* window, CWnd* parent)
{
    (void)parent;
    // A new opening starts with neither flag, so that closing or destroying this window can store
    // its position once more.
    m_options &= ~(kClosing | kPositionSaved);
    const WindowHandle native =
        window && window->GetNativeWindow() ? window->GetNativeWindow()->GetSafeHwnd() : 0;
    if (native) {
        const Rect frame = GetWindowRect(native);
        // The size at this point, before a saved position is applied, becomes the smallest size;
        // DialogWillResize and RestorePosition both hold the window to it.
        m_minimumSize = {frame.Width(), frame.Height()};
        LocalizeWindow(native, m_title);
    }
    // The subclass binds its own controls first, so that MakeNativeButtons finds their toolkit
    // buttons and passes over those children.
    AttachControls(window);
    MakeNativeButtons(window);
    // The flag keeps BeginObserving and EndObserving in pairs, also across collapse and expand,
    // which stop and resume the observing.
    if (!(m_options & kObserving)) {
        BeginObserving();
        m_options |= kObserving;
    }
    m_options |= kOpen;
    PanelDidOpen(window);
    // For the panel's own modeless window OpenWindow restores the position itself, so it is done
    // here for the modal and other cases. Without a readable record the window is centred.
    if (native && (window != m_window || window->IsModal() || IsRunningModal()))
        if (!RestorePosition(native, GetPositionSection(GetPositionFrame())))
            CenterNativeWindow(native);
    if (native && (m_options & kMaximised))
        ApplyMaximisedState();
    if (native)
        SnapshotAnchors(window->GetNativeWindow());
}

void GSFloatingPanel::DialogWillClose(GSDialogWindow* window)
{
    // A close stores the panel as hidden, and SaveOpenState notes that the position is saved, so
    // that DialogWillDestroy does not then store it as shown.
    m_options |= kClosing;
    SaveOpenState(window, 0);
}

void GSFloatingPanel::DialogWillDestroy(GSDialogWindow* window)
{
    m_options |= kClosing;
    // The open flag is cleared at the end, so the teardown runs once for each opening even when
    // this callback comes again.
    if (!(m_options & kOpen))
        return;
    // No close came before, so the panel was still open when its window was destroyed. It is
    // stored as shown, which is what ReopenIfWasVisible looks for.
    if (!(m_options & kPositionSaved))
        SaveOpenState(window, 1);
    if (m_options & kObserving) {
        EndObserving();
        m_options &= ~kObserving;
    }
    // The order is the reverse of opening: the buttons made by the panel are detached and deleted
    // first, then the subclass lets go of its controls.
    DeleteNativeButtons(window);
    SnapshotAnchors(nullptr);
    AttachControls(nullptr);
    m_options &= ~kOpen;
}

void GSFloatingPanel::DialogDidDestroy(GSDialogWindow* window)
{
    m_options |= kClosing;
    // A modal dialog is left to RunModal, which still uses it after its loop. DestroyWindow has
    // already cleared the members, so its dialog ends here too and is not retired twice.
    if (window != m_window || !m_dialog || window->IsModal())
        return;
    GSGenericDialog* dialog = m_dialog;
    m_window = nullptr;
    m_dialog = nullptr;
    // The delegate is removed because the dialog lives on in the retired list and must not call a
    // panel that may be gone by then.
    dialog->SetDelegate(nullptr);
    // Its own procedure is still running: the object goes once that has returned.
    RetireDialog(dialog);
    // Must stay the last step, since no member may be used after it. While the destructor is
    // running it is skipped, because the panel is already going.
    if ((m_options & kDeleteWhenClosed) && !m_destroying)
        delete this;
}

Rect GSFloatingPanel::ApplyMinimumSize(const Rect& proposed, GSTSize<std::int32_t> minimum,
                                       std::int32_t edges)
{
    // Bits 1 and 4 of the edges say that the left or the top edge is being dragged; then the
    // opposite edge stays in place. With a minimum width of 300 and a proposal from 100 to 350,
    // dragging the left edge gives 50 to 350, and dragging the right edge gives 100 to 400.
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
    // The minimum is applied first and the fixed directions after it, so a direction that may not
    // be resized keeps its current edges whatever the minimum says.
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

void GSFloatingPanel::DialogDidResize(GSDialogWindow*, const Rect& frame, CWnd* nativeWindow)
{
    // A minimised window's size says nothing about the layout and would squeeze the controls.
    // CollapseDetails clears the open flag for a while to hold back the layout through this same
    // test.
    if (!(m_options & kOpen) || !nativeWindow || !nativeWindow->IsBound() ||
        IsMinimized(nativeWindow->GetSafeHwnd()))
        return;
    LayoutControls(nativeWindow, frame);
}

GSString GSFloatingPanel::DialogHelpTopic(GSDialogWindow*, Point)
{
    // If GetHelpTopic asks the dialog for its topic in turn, the nested call gets an empty text
    // here and the recursion ends.
    if (m_options & kHelpQuery)
        return GSString();
    m_options |= kHelpQuery;
    GSString topic = GetHelpTopic();
    m_options &= ~kHelpQuery;
    return topic;
}

bool GSFloatingPanel::DialogHandleDefaultKey(GSDialogWindow* window, bool isReturn)
{
    // Return is declined and left to the caller. The other default key gives the result 1 and ends
    // a modal run with 1 or closes a modeless panel.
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
    // The answer travels as an untyped pointer, so the caller has to cast it back to exactly this
    // class, as PanelOfWindow does.
    if (std::strcmp(name, "GSFloatingPanel") == 0)
        return this;
    if (std::strcmp(name, "GSRunAsPopup") == 0)
        return (m_options & kRunsAsPopup) ? this : nullptr;
    return nullptr;
}

GSString GSFloatingPanel::GetSettingsName()
{
    // Without a position key the template number serves as the name, such as "157" for template
    // 157. That is enough for FindPanelBySettingsName, but positions are stored only with a key.
    if (m_positionKey.HasText())
        return m_positionKey;
    return GSString(std::to_string(m_templateNumber).c_str());
}

void GSFloatingPanel::SavePosition(GSDialogWindow* window, std::int16_t visible)
{
    // The window of the callback comes first, and the panel's own native window is used when that
    // one is missing or not bound.
    const WindowHandle native = window && window->GetNativeWindow() && window->GetNativeWindow()->IsBound()
                                    ? window->GetNativeWindow()->GetSafeHwnd()
                                    : GetNativeWindow();
    if (!native || !m_positionKey.HasText())
        return;
    CWnd* top = GetPositionFrame();
    // The frame of zeros asks SaveWindowPosition to measure the window itself.
    SaveWindowPosition(top, native, GetPositionSection(top), visible ? GSPanelPositionRecord::kShown : 0,
                       GSFrame{0, 0, 0, 0});
}

void GSFloatingPanel::SaveOpenState(GSDialogWindow* window, std::int16_t visible)
{
    SavePosition(window, visible);
    m_options |= kPositionSaved;
}

GSDialogWindow* GSFloatingPanel::CreateWindow(bool modal, CWnd* parent)
{
    (void)modal;
    // Only the dialog object is made here; the native window comes with Open or RunModal. Both
    // members point to this one object and are set and cleared together.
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
    // The members are cleared before the native window is destroyed, so DialogDidDestroy no longer
    // takes the dialog for the panel's own: it neither retires it nor deletes the panel. The
    // retirement below is then the only one.
    GSGenericDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_window = nullptr;
    if (dialog->CDialog::IsBound())
        (void)dialog->CDialog::DestroyWindow();
    RetireDialog(dialog);
}

void GSFloatingPanel::OpenWindow(CWnd* parent)
{
    // While there is a window object a second call does nothing, and neither does a panel with
    // template number 0.
    if (m_window || m_templateNumber == 0)
        return;
    // Set to -1 until a key or button gives a result.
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
    // A dialog that reports mode 2 gets the mode packed into the panel's options; any other mode
    // it has stays.
    if (m_dialog->GetFocusReturnMode() == 2)
        m_dialog->SetFocusReturnMode(std::int16_t((m_options & kFocusReturnMask) >> kFocusReturnShift));
    m_dialog->SetDelegate(this);
    // The member is tested again because a callback that came with the delegate may have closed
    // the window and cleared it.
    if (m_dialog && m_dialog->CDialog::IsBound()) {
        const WindowHandle native = m_dialog->CDialog::GetSafeHwnd();
        if (!RestorePosition(native, GetPositionSection(GetPositionFrame())))
            CenterNativeWindow(native);
    }
    // Cleared once more after the window has been placed, so that destroying it without a close
    // stores its position as shown.
    m_options &= ~kPositionSaved;
}

std::int16_t GSFloatingPanel::RunModal()
{
    m_options |= kRunningModal;
    // A panel that already has a window is not run a second time. It answers 1, as does a failure
    // to make the window.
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
    // The delegate is set before the run, so that the open, close and destroy callbacks reach the
    // panel while the loop is going.
    m_dialog->SetDelegate(this);
    m_options &= ~kPositionSaved;
    m_result = -1;
    const std::int16_t result = m_dialog->RunModal();
    // Read again after the run, because DestroyWindow may have cleared the member and retired the
    // dialog in the meantime; a second retirement would delete it twice.
    GSGenericDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_window = nullptr;
    if (dialog) {
        dialog->SetDelegate(nullptr);
        RetireDialog(dialog);
    }
    m_options &= ~kRunningModal;
    // The result is already in a local variable, since no member may be read once the panel has
    // deleted itself.
    if (m_options & kDeleteWhenClosed)
        delete this;
    return result;
}

void GSFloatingPanel::ClosePanel()
{
    // In popup mode, unless the panel itself runs as the popup, closing only notes that the popup
    // has ended; the window stays as it is.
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
    // Closing may have destroyed the window and, with the delete option, the panel too, so from
    // here only the local handle is used. A call made while the panel is already closing skips the
    // message and comes straight here.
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

namespace {

// The text after the last occurrence of the byte (the whole text without one).
std::string AfterLast(const std::string& text, char byte)
{
    // The search runs from the end, so a text that ends with the byte gives an empty one.
    const std::size_t at = text.rfind(byte);
    return at == std::string::npos ? text : text.substr(at + 1);
}

// Without trailing full stops and ellipsis characters (U+2026, three bytes in UTF-8).
std::string WithoutTrailingDots(std::string text)
{
    // Each turn takes one stop or one ellipsis from the end, so mixed endings go as well:
    // "Open..." takes three turns to become "Open". The length test keeps the subtraction from
    // going below zero.
    static const std::string ellipsis = "\xE2\x80\xA6";
    for (;;) {
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        else if (text.size() >= ellipsis.size() &&
                 text.compare(text.size() - ellipsis.size(), ellipsis.size(), ellipsis) == 0)
            text.resize(text.size() - ellipsis.size());
        else
            return text;
    }
}

} // namespace

void GSFloatingPanel::SetTitle(const GSString& text, bool withHelpTopic)
{
    SetOption(kTitleWithHelp, withHelpTopic);
    // The part after the last newline is taken first, then the part after the last backspace in
    // it, and the dots go last: "File\nOptions..." becomes "Options". A result that is empty is
    // stored, but ApplyTitle leaves the window's title alone.
    const std::string title =
        WithoutTrailingDots(AfterLast(AfterLast(std::string(text.ByteView()), '\n'), '\b'));
    m_title = GSString::FromUtf8(title);
    if (withHelpTopic)
        m_helpTopic = LocalizedString(GetUIStringTitleTrimmed(text, 1));
    ApplyTitle();
}

void GSFloatingPanel::ApplyTitle()
{
    if (m_window && m_title.HasText())
        m_window->SetTitle(m_title);
}

void GSFloatingPanel::MakeNativeButtons(GSDialogWindow* window)
{
    CWnd* native = window ? window->GetNativeWindow() : nullptr;
    if (!native || !native->IsBound())
        return;
    for (WindowHandle child : GetChildWindows(native->GetSafeHwnd())) {
        // A child that already has a toolkit button, such as one bound in AttachControls, is
        // passed over so that it does not get two.
        if (!IsPlainPushButton(child) || GSButton::FindButton(child))
            continue;
        std::uint64_t id = GetWindowId(child);
        if (id == 0xFFFF || id == 0) {
            // A number not yet used in the window.
            id = 1000;
            // The toolkit button is given only its number and the window, so the number must be
            // unique among the children. The search starts at 1000, and each number is set at
            // once, so the next unnumbered button gets a higher one.
            while (GetChildWithId(native->GetSafeHwnd(), id) != kNoWindow)
                ++id;
            SetControlId(child, id);
        }
        auto* button = new GSButton(id);
        if (!button->SetWindow(native)) {
            delete button;
            continue;
        }
        // From here the list owns the button; DeleteNativeButtons detaches and deletes it.
        m_nativeButtons.push_back(button);
    }
}

void GSFloatingPanel::DeleteNativeButtons(GSDialogWindow*)
{
    while (!m_nativeButtons.empty()) {
        GSButton* button = m_nativeButtons.back();
        // The pointer leaves the list before the button is detached and deleted, so the list holds
        // no deleted button if a call comes back meanwhile.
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
    // Searched from the newest panel back, so of several panels with the same settings name the
    // last one made is found.
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if ((*it)->GetSettingsName().Compare(name) == 0)
            return *it;
    return nullptr;
}

GSFloatingPanel* GSFloatingPanel::FindPanelForWindowHandle(WindowHandle window)
{
    // A panel without a window reports kNoWindow itself, so without this test the first such panel
    // would be taken for the answer.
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
    // The delegate's answer is used only if it is in the list of live panels; the check does not
    // read through the pointer.
    return IsLivePanel(panel) ? panel : nullptr;
}

CWnd* GSFloatingPanel::GetDefaultPanelParent(CWnd* window)
{
    if (window)
        return window;
    // Without a given parent, the active window is taken in application frame mode and otherwise
    // the main window, but that only once the application is ready. The answer may be null.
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

// ---- menu commands of the panel's controls --------------------------------------------------------------

namespace {

// The owners of the pool's numbers: entry i stands for the number 9901 + i, null while it is free.
GSRLEArray<GSMenuDelegate*>& CommandPool()
{
    // Made on first use as one free run of the whole pool. It is kept on the heap and not deleted,
    // so a delegate that goes during static destruction can still return its numbers.
    static GSRLEArray<GSMenuDelegate*>* pool = [] {
        auto* array = new GSRLEArray<GSMenuDelegate*>();
        array->SetMergeFlag(true);
        (void)array->Insert(0, nullptr, GSFloatingPanel::kPoolSize);
        return array;
    }();
    return *pool;
}

// The panel whose window is the window or one of its ancestors.
GSFloatingPanel* PanelContainingWindow(WindowHandle window)
{
    // The chain of parents is finite, but a damaged one must not hang the program.
    for (int depth = 0; window != kNoWindow && depth < 256; ++depth) {
        if (GSFloatingPanel* panel = GSFloatingPanel::FindPanelForWindowHandle(window))
            return panel;
        window = GetParentWindow(window);
    }
    return nullptr;
}

// Sets every run of the pool that holds `from` to `to` (both may be null).
void ReplaceInPool(GSMenuDelegate* from, GSMenuDelegate* to)
{
    auto& pool = CommandPool();
    for (std::int64_t run = 0; run < pool.RunCount(); ++run) {
        const GSRange range = pool.RangeOfRun(run);
        if (pool.ValueAt(range.location) == from)
            (void)pool.Replace(range, to);
    }
}

} // namespace

std::int32_t GSFloatingPanel::LendCommandNumbers(GSMenuDelegate* delegate, std::int32_t count)
{
    // The number just below the pool stands for a refused loan: no delegate, a count out of range,
    // or no free run long enough.
    const std::int32_t none = kFirstPoolCommand - 1;
    if (!delegate || count <= 0 || count > kPoolSize)
        return none;
    auto& pool = CommandPool();
    // The first free run that is long enough is used from its start. If entries 0 to 2 are lent
    // and 5 numbers are wanted, the loan begins at entry 3, so the answer is kFirstPoolCommand +
    // 3.
    for (std::int64_t run = 0; run < pool.RunCount(); ++run) {
        const GSRange range = pool.RangeOfRun(run);
        if (pool.ValueAt(range.location) != nullptr || range.length < count)
            continue;
        if (pool.Replace(GSRange(range.location, count), delegate) != 0)
            return none;
        return kFirstPoolCommand + std::int32_t(range.location);
    }
    return none;
}

void GSFloatingPanel::ReturnCommandNumbers(GSMenuDelegate* delegate)
{
    if (delegate)
        ReplaceInPool(delegate, nullptr);
}

GSMenuDelegate* GSFloatingPanel::GetCommandNumberOwner(std::int32_t command)
{
    // The range is checked before the subtraction turns the command into an index into the pool.
    if (command < kFirstPoolCommand || command >= kFirstPoolCommand + kPoolSize)
        return nullptr;
    return CommandPool().ValueAt(command - kFirstPoolCommand);
}

std::int32_t GSFloatingPanel::RegisterMenuDelegate(GSMenuDelegate* delegate, std::int32_t count)
{
    if (!delegate)
        return -1;
    // The order of registration is the order in which FindMenuDelegate asks the delegates. The
    // panel only refers to them, so a delegate has to be unregistered before it goes.
    m_menuDelegates.push_back(delegate);
    // A count below 1 registers the delegate without numbers and answers -1, while a refused loan
    // answers kFirstPoolCommand - 1. In both cases the delegate stays registered.
    return count >= 1 ? LendCommandNumbers(delegate, count) : -1;
}

std::int32_t GSFloatingPanel::RegisterMenuDelegateForWindow(GSMenuDelegate* delegate, std::int32_t count,
                                                            WindowHandle window)
{
    GSFloatingPanel* panel = PanelContainingWindow(window);
    return panel ? panel->RegisterMenuDelegate(delegate, count) : -1;
}

void GSFloatingPanel::UnregisterMenuDelegate(GSMenuDelegate* delegate)
{
    auto it = std::find(m_menuDelegates.begin(), m_menuDelegates.end(), delegate);
    if (it != m_menuDelegates.end())
        m_menuDelegates.erase(it);
    // The numbers go back even if the delegate was not in this panel's list.
    ReturnCommandNumbers(delegate);
}

void GSFloatingPanel::UnregisterMenuDelegateForWindow(GSMenuDelegate* delegate, WindowHandle window)
{
    // A window that is no longer inside a panel still gets the numbers returned; only the entry in
    // a panel's list is then left alone.
    if (GSFloatingPanel* panel = PanelContainingWindow(window))
        panel->UnregisterMenuDelegate(delegate);
    else
        ReturnCommandNumbers(delegate);
}

GSMenuDelegate* GSFloatingPanel::FindMenuDelegate(GSFloatingPanel* panel, std::int32_t entry,
                                                  std::int16_t& state)
{
    state = GSMenuDelegate::kUnknownCommand;
    if (!panel || panel->m_searching)
        return nullptr;
    // The panel's own delegates are asked before its sub panels, and the first one that knows the
    // entry wins. A delegate that knows it but reports it disabled still ends the search.
    for (GSMenuDelegate* delegate : panel->m_menuDelegates) {
        const std::int16_t answer = delegate->ValidateMenuItem(entry);
        if (answer != GSMenuDelegate::kUnknownCommand) {
            state = answer;
            return delegate;
        }
    }
    // A sub panel that lists its own ancestor must not send the search round in circles: the
    // panels on the path are marked.
    panel->m_searching = true;
    GSMenuDelegate* found = nullptr;
    for (GSFloatingPanel* sub : panel->m_subPanels) {
        found = FindMenuDelegate(sub, entry, state);
        if (found)
            break;
    }
    // The mark covers only the path being searched, so it must be taken off again or later
    // searches would pass this panel by.
    panel->m_searching = false;
    if (!found)
        state = GSMenuDelegate::kUnknownCommand;
    return found;
}

std::int16_t GSFloatingPanel::PanelValidateMenuItem(std::int32_t entry)
{
    std::int16_t state = GSMenuDelegate::kUnknownCommand;
    (void)FindMenuDelegate(this, entry, state);
    return state;
}

void GSFloatingPanel::PanelDoMenuCommand(std::int32_t entry)
{
    // The state is asked for afresh when the command runs, so an entry that has become disabled
    // since the menu was shown does nothing.
    std::int16_t state = GSMenuDelegate::kUnknownCommand;
    GSMenuDelegate* delegate = FindMenuDelegate(this, entry, state);
    if (delegate && (state & GSMenuDelegate::kEnabled))
        delegate->DoMenuCommand(entry);
}

GSMenuDelegate* GSFloatingPanel::DialogEditHandler(GSDialogWindow*)
{
    // A panel inside a host gives no handler of its own; its delegates are reached through the
    // host's search of its sub panels.
    return m_hostPanel ? nullptr : &m_panelMenuDelegate;
}

void GSFloatingPanel::AddSubPanel(GSFloatingPanel* panel)
{
    // Null, the panel itself and a panel already listed are ignored. The list does not own its
    // panels; a panel's destructor takes it out of the others' lists.
    if (panel && panel != this &&
        std::find(m_subPanels.begin(), m_subPanels.end(), panel) == m_subPanels.end())
        m_subPanels.push_back(panel);
}

void GSFloatingPanel::RemoveSubPanel(GSFloatingPanel* panel)
{
    auto it = std::find(m_subPanels.begin(), m_subPanels.end(), panel);
    if (it != m_subPanels.end())
        m_subPanels.erase(it);
}

void GSFloatingPanel::EnableToolTips(bool on)
{
    SetOption(kToolTips, on);
}

std::int16_t GSFloatingPanel::LockPanelUpdates(WindowHandle window, bool on)
{
    GSFloatingPanel* panel = PanelContainingWindow(window);
    if (!panel)
        return 1;
    // This class does not answer the name itself, so only a subclass that does can be locked. It
    // must return exactly a GSLockUpdateInterface pointer, because the cast from the untyped
    // pointer adjusts nothing. The answer is 0 when the lock was called and 1 otherwise.
    auto* lock = static_cast<GSLockUpdateInterface*>(panel->QueryInterface("GSLockUpdateInterface"));
    if (!lock)
        return 1;
    (void)lock->Lock(on);
    return 0;
}

// ---- the details section ----------------------------------------------------------------------------------

void GSFloatingPanel::SetupDetailsButton(GSBaseWindow* button)
{
    m_detailsButton = button;
    if (button)
        AddResizableControl(button, GSBaseWindow::kAnchorLeft | GSBaseWindow::kAnchorTop |
                                        GSBaseWindow::kAnchorBottom);
}

void GSFloatingPanel::SetupDetailsButton(GSButtonField& button)
{
    button.SetActionHandler([this](std::int32_t, GSCellUserWindow*) {
        ToggleDetails();
        return std::int32_t(1);
    });
    button.GetButtonCell().SetImage(GSBitmapID(-200058, GSBitmapID::kStyleCallerMode),
                                    GSButtonCell::kPictureNormal);
    SetupDetailsButton(static_cast<GSBaseWindow*>(&button));
}

void GSFloatingPanel::ToggleDetails()
{
    const bool collapse = !(m_options & kDetailsCollapsed);
    SetOption(kDetailsCollapsed, collapse);
    CollapseDetails(collapse, true);
}

namespace {

// The window's frame in its parent's client coordinates (screen coordinates for top-level ones).
Rect FrameInParent(WindowHandle window)
{
    return RectFromFrame(GetNativeFrame(window, false));
}

} // namespace

bool GSFloatingPanel::CollectDetailControls(std::vector<WindowHandle>& windows,
                                            std::vector<GSBaseWindow*>& controls, Rect& frame)
{
    // The left edge of the details button is the divide: children that start to the right of it
    // are details and the others stay. With the button at 200, a list at 10 stays and a field at
    // 230 is a detail. The result says whether a child that stays stretches in width, which
    // decides if the collapsed window may still be resized.
    frame = Rect{};
    bool stretches = false;
    const WindowHandle native = GetNativeWindow();
    const WindowHandle button = m_detailsButton && m_detailsButton->GetNativeWindow()
                                    ? m_detailsButton->GetNativeWindow()->GetSafeHwnd()
                                    : kNoWindow;
    if (!native || !button)
        return false;
    const Rect k = FrameInParent(button);
    bool first = true;
    for (WindowHandle child : GetChildWindows(native)) {
        if (child == button)
            continue;
        GSBaseWindow* control = nullptr;
        for (GSBaseWindow* registered : GetRegisteredControls())
            if (registered->GetNativeWindow() && registered->GetNativeWindow()->GetSafeHwnd() == child)
                control = registered;
        const Rect f = FrameInParent(child);
        if (f.left <= k.left) {
            const std::uint32_t anchors = control ? control->GetAnchorFlags() : 0;
            if (((anchors & GSBaseWindow::kAnchorLeft) && (anchors & GSBaseWindow::kAnchorRight)) ||
                (anchors & GSBaseWindow::kAnchorProportionalWidth))
                stretches = true;
            continue;
        }
        // A hidden control stays hidden: collapsing and expanding do not touch it. The windows
        // the collapse hid itself are details all the same.
        if (!(GetWindowStyle(child) & kStyleVisible) &&
            std::find(m_hiddenByDetails.begin(), m_hiddenByDetails.end(), child) == m_hiddenByDetails.end())
            continue;
        windows.push_back(child);
        // Both lists grow together so that an index means the same child in each; the entry is
        // null for a window without a registered control.
        controls.push_back(control);
        if (first) {
            // The first detail replaces the empty rectangle, because a union with it could pull in
            // the point 0, 0. Later children without any size are left out.
            frame = f;
            first = false;
        } else if (f.Width() > 0 || f.Height() > 0) {
            frame = frame.Union(f);
        }
    }
    return stretches;
}

void GSFloatingPanel::CollapseDetails(bool collapse, bool animate)
{
    const WindowHandle native = GetNativeWindow();
    if (!native || !m_detailsButton || !m_detailsButton->GetNativeWindow())
        return;
    GSFrame f = GetNativeFrame(native, false);
    const Rect k = FrameInParent(m_detailsButton->GetNativeWindow()->GetSafeHwnd());
    std::vector<WindowHandle> windows;
    std::vector<GSBaseWindow*> controls;
    Rect d;
    const bool stays = CollectDetailControls(windows, controls, d);
    // Going from the end keeps the indices still to come valid after an erase, and both lists lose
    // the same entry.
    for (std::size_t i = windows.size(); i-- > 0;)
        if (controls[i] && ExemptFromDetails(controls[i])) {
            windows.erase(windows.begin() + std::ptrdiff_t(i));
            controls.erase(controls.begin() + std::ptrdiff_t(i));
        }
    // The width that goes or comes back, from the right edge of the button to that of the details.
    // With edges at 220 and 480 it is 260, so a window 500 wide collapses to 240.
    const std::int32_t cut = d.right - k.right;
    if (collapse) {
        // The full size is noted before the cut, so that expanding can bring back exactly this
        // size.
        m_detailsSize = {f.width, f.height};
        f.width -= cut;
        if (!stays) {
            // Nothing that stays can stretch, so the collapsed window gets a fixed size: its
            // details leave the layout, the sizing border goes and the height falls to the
            // minimum.
            for (GSBaseWindow* control : controls)
                if (control)
                    ExcludeControl(control);
            (void)SetWindowStyle(native, GetWindowStyle(native) & ~std::uint32_t(kStyleThickFrame));
            if (m_minimumSize.height != 0)
                f.height = m_minimumSize.height;
        } else {
            // With the open flag off, DialogDidResize does not lay out the controls for this
            // change of width. The flag comes back below, once the new frame is set.
            m_options &= ~kOpen;
        }
    } else {
        // The details are shown before the window grows and hidden only after it has shrunk.
        // CollectDetailControls still finds them here because m_hiddenByDetails lists them.
        for (WindowHandle window : windows)
            (void)platform::ShowWindow(window, ShowCommand::ShowNoActivate);
        f.width += cut;
        if (!stays) {
            if (!(GetWindowStyle(native) & kStyleChild))
                (void)SetWindowStyle(native, GetWindowStyle(native) | kStyleThickFrame);
            // The size noted at the collapse wins over the calculated width; the latter holds only
            // when no size was noted.
            if (m_detailsSize.width > 0 && m_detailsSize.height > 0) {
                f.width = m_detailsSize.width;
                f.height = m_detailsSize.height;
            }
        } else {
            m_options &= ~kOpen;
        }
    }
    GSObjectDictionary context;
    if (animate)
        context.SetLong(kBaseWindowAnimatedKey, 1);
    SetNativeFrame(native, f, false, &context);
    if (stays) {
        m_options |= kOpen;
        // The anchors are taken anew at the new width, so that later resizing starts from it and
        // does not move the controls by the width of the details.
        SnapshotAnchors(m_window ? m_window->GetNativeWindow() : nullptr);
    }
    if (collapse) {
        for (WindowHandle window : windows)
            (void)platform::ShowWindow(window, ShowCommand::Hide);
        // Remembers which windows this collapse hid, so that the next expansion can tell them from
        // controls that were hidden for other reasons.
        m_hiddenByDetails = windows;
    } else {
        m_hiddenByDetails.clear();
        if (!stays)
            ClearExclusions();
    }
}

// ---- saved positions
// ----------------------------------------------------------------------------------------

namespace {

GSString ScaledKey(const GSString& key)
{
    // A position key "Tools" has its scaled record under "ToolsR", while the plain key holds the
    // seed from StoreDefaultPosition.
    return GSString::FromUtf8(key.ToUtf8() + "R");
}

} // namespace

CWnd* GSFloatingPanel::GetPositionFrame()
{
    CWinApp* app = CWinApp::GetApp();
    return app ? app->m_pMainWnd : nullptr;
}

GSString GSFloatingPanel::GetPositionSection(CWnd* topFrame)
{
    CWinApp* app = CWinApp::GetApp();
    // The main window, a missing frame and a missing application share one section; any other top
    // frame has its own, so the two sets of positions do not overwrite each other.
    if (!topFrame || !app || topFrame == app->m_pMainWnd)
        return GSString("Window Position");
    return GSString("Window Position IP");
}

bool GSFloatingPanel::ReadSavedPosition(const GSString& section, bool& shown, bool& minimised, bool& screen,
                                        GSFrame& frame)
{
    if (!m_positionKey.HasText())
        return false;
    const bool withSize = HasResizableControls(0);
    const GSPanelPositionScale scale = GSPanelPositionScale::Current();
    std::optional<GSPanelPositionRecord> record;
    bool scaled = true;
    const GSString scaledText = GetSettingString(section, ScaledKey(m_positionKey));
    if (scaledText.HasText())
        record = ParsePanelPositionRecord(scaledText.ByteView());
    if (!record) {
        // A damaged scaled record falls back to the seed, and then to no position at all.
        scaled = false;
        const GSString plainText = GetSettingString(section, m_positionKey);
        if (plainText.HasText())
            record = ParsePanelPositionRecord(plainText.ByteView());
    }
    if (!record)
        return false;
    // Reading has this effect on the panel itself: the collapsed option is set from the record,
    // and RestorePosition relies on it after placing the window.
    SetOption(kDetailsCollapsed, (record->state & GSPanelPositionRecord::kDetailsCollapsed) != 0);
    shown = (record->state & GSPanelPositionRecord::kShown) != 0;
    minimised = (record->state & GSPanelPositionRecord::kMinimised) != 0;
    screen = record->coordinates == 1;
    frame = PanelPositionFrame(*record, scaled, withSize, scale);
    return true;
}

void GSFloatingPanel::SaveWindowPosition(CWnd* topFrame, WindowHandle window, const GSString& section,
                                         std::int32_t state, const GSFrame& frame)
{
    if (!m_positionKey.HasText() || !IsWindow(window))
        return;
    // With its top frame minimised the client origin is no use as a reference point, so nothing is
    // stored and the earlier record stays.
    if (topFrame && topFrame->IsBound() && IsMinimized(topFrame->GetSafeHwnd()))
        return;
    const bool wasMinimised = IsMinimized(window);
    if (wasMinimised) {
        // A minimised window is stored only when it counts as shown. It is then restored, hidden
        // around the step, so that its normal frame can be measured, and the record gets the
        // minimised bit.
        if (state == 0)
            return;
        (void)platform::ShowWindow(window, ShowCommand::Hide);
        (void)platform::ShowWindow(window, ShowCommand::Restore);
        (void)platform::ShowWindow(window, ShowCommand::Hide);
        state |= GSPanelPositionRecord::kMinimised;
    }
    if (m_options & kDetailsCollapsed) {
        // The full size is what is kept; the record says the details were collapsed.
        (void)platform::ShowWindow(window, ShowCommand::Hide);
        state |= GSPanelPositionRecord::kDetailsCollapsed;
        CollapseDetails(false, false);
        m_options &= ~kDetailsCollapsed;
    }
    GSFrame measured = frame;
    // A frame of zeros means that the caller gave none. The window is then measured, and unless
    // screen coordinates are chosen the frame counts from the client origin of the top frame: a
    // window at 500, 300 with the origin at 100, 80 is stored at 400, 220.
    if (measured.width == 0 && measured.height == 0 && measured.x == 0 && measured.y == 0) {
        measured = FrameFromRect(GetWindowRect(window));
        if (!(m_options & kScreenCoordinates) && topFrame && topFrame->IsBound()) {
            const Point origin = ClientToScreen(topFrame->GetSafeHwnd(), Point{0, 0});
            measured.x -= origin.x;
            measured.y -= origin.y;
        }
    }
    const std::int32_t coordinates = (m_options & kScreenCoordinates) ? 1 : 0;
    const std::string text = FormatScaledPanelPosition(state, coordinates, measured, HasResizableControls(0),
                                                       GSPanelPositionScale::Current());
    // The scaled record takes over and the plain one is deleted, so that an outdated seed cannot
    // come back through ReadSavedPosition.
    WriteSettingString(section, ScaledKey(m_positionKey), GSString::FromUtf8(text));
    (void)DeleteSetting(section, m_positionKey);
    if (wasMinimised)
        (void)platform::ShowWindow(window, ShowCommand::Hide);
}

bool GSFloatingPanel::RestorePosition(WindowHandle window, const GSString& section)
{
    bool shown = false, minimised = false, screen = false;
    GSFrame frame{0, 0, 0, 0};
    if (!IsWindow(window) || !ReadSavedPosition(section, shown, minimised, screen, frame)) {
        // Subclasses hear of the failure too; the callers in this class then centre the window.
        NotifyFrameRestored(0);
        return false;
    }
    const Rect current = GetWindowRect(window);
    // A record with a size is raised to the minimum, so 150 by 400 with a minimum of 200 by 300
    // becomes 200 by 400. A record without one moves the window and keeps its present size.
    if (frame.width > 0 || frame.height > 0) {
        frame.width = std::max(frame.width, m_minimumSize.width);
        frame.height = std::max(frame.height, m_minimumSize.height);
    } else {
        frame.width = current.Width();
        frame.height = current.Height();
    }
    CWnd* top = GetPositionFrame();
    // Undoes the shift made when saving: a position that is not in screen coordinates moves with
    // the main window's client origin.
    if (!screen && top && top->IsBound()) {
        const Point origin = ClientToScreen(top->GetSafeHwnd(), Point{0, 0});
        frame.x += origin.x;
        frame.y += origin.y;
    }
    // Checked only after the shift to screen coordinates, since a frame cannot be compared with
    // the screen before that.
    frame = KeepFrameOnScreen(frame);
    SetNativeFrame(window, frame, true, nullptr);
    // The record holds the full size, so the window gets that first and is then collapsed without
    // animation. The other way round the full size would undo the collapse.
    if (m_options & kDetailsCollapsed)
        CollapseDetails(true, false);
    NotifyFrameRestored(1);
    if ((m_options & kRestoreMinimised) && minimised) {
        CWinApp* app = CWinApp::GetApp();
        if (app && app->m_ready)
            (void)platform::ShowWindow(window, ShowCommand::Minimize);
    }
    return true;
}

void GSFloatingPanel::StoreDefaultPosition(const GSFrame& frame, bool overwrite)
{
    if (!m_positionKey.HasText())
        return;
    const GSString section = GetPositionSection(GetPositionFrame());
    // Without overwriting, an existing seed stays. Either way the text goes under the plain key,
    // so a scaled record that can be read wins over it.
    if (!overwrite && GetSettingString(section, m_positionKey).HasText())
        return;
    const std::string text = "1 1 " + std::to_string(frame.x) + " " + std::to_string(frame.y) + " " +
                             std::to_string(frame.width) + " " + std::to_string(frame.height);
    WriteSettingString(section, m_positionKey, GSString::FromUtf8(text));
}

void GSFloatingPanel::ReopenIfWasVisible()
{
    bool shown = false, minimised = false, screen = false;
    GSFrame frame{0, 0, 0, 0};
    // Only a record with the shown bit opens the panel, which is what destroying the window
    // without a close leaves behind.
    if (!ReadSavedPosition(GetPositionSection(GetPositionFrame()), shown, minimised, screen, frame) || !shown)
        return;
    OpenWindow(GetPositionFrame());
    ShowWindow(true);
}

void GSFloatingPanel::SetMaximised(bool on)
{
    // A repeated call must not get through: applying the state twice would note the maximised
    // frame as the normal one.
    if (on == ((m_options & kMaximised) != 0))
        return;
    SetOption(kMaximised, on);
    // Without a window only the option is kept, and DialogDidOpen applies it when the panel opens.
    if (GetNativeWindow())
        ApplyMaximisedState();
}

void GSFloatingPanel::ApplyMaximisedState()
{
    const WindowHandle native = GetNativeWindow();
    if (!native)
        return;
    const std::uint32_t frameStyles = kStyleCaption | kStyleThickFrame;
    if (m_options & kMaximised) {
        // The normal frame is noted before the styles and the size change, as it is what the way
        // back restores.
        m_normalFrame = GetNativeFrame(native, false);
        (void)SetWindowStyle(native, GetWindowStyle(native) & ~frameStyles);
        (void)SetWindowExStyle(native, GetWindowExStyle(native) | kExStyleTopmost);
        (void)platform::ShowWindow(native, ShowCommand::Maximize);
        (void)SuspendLayout(true);
    } else if (m_normalFrame.width != 0 || m_normalFrame.height != 0) {
        (void)SuspendLayout(false);
        (void)SetWindowStyle(native, GetWindowStyle(native) | frameStyles);
        (void)SetWindowExStyle(native, GetWindowExStyle(native) & ~std::uint32_t(kExStyleTopmost));
        (void)platform::ShowWindow(native, ShowCommand::Restore);
        // The frame is set after the styles are back and the layout runs again. It is then cleared
        // to zeros, which mark that there is nothing to restore.
        SetNativeFrame(native, m_normalFrame, false, nullptr);
        m_normalFrame = GSFrame{0, 0, 0, 0};
    }
}

void GSFloatingPanel::MaximiseChild(WindowHandle child, std::vector<MaximisedChildEntry>& list)
{
    const WindowHandle native = GetNativeWindow();
    if (!native || !IsWindow(child) || child == native)
        return;
    // The way from the child up to the panel window; a window outside it does nothing.
    std::vector<WindowHandle> path;
    // The whole path is found before anything is changed, so a window outside the panel leaves it
    // untouched. The length limit ends the walk if the chain of parents does not.
    for (WindowHandle w = child; w != native; w = GetParentWindow(w)) {
        if (w == kNoWindow || path.size() > 256)
            return;
        path.push_back(w);
    }
    if (!(m_options & kMaximised)) {
        m_options |= kMaximised;
        ApplyMaximisedState();
    }
    const GSFrame panelFrame = FrameFromRect(GetClientRect(native));
    const Point origin = ClientToScreen(native, Point{0, 0});
    // The panel's client area in screen coordinates, taken after maximising. The same frame serves
    // each level of the path, so every container and the child itself fill the panel.
    const GSFrame cover{origin.x, origin.y, panelFrame.width, panelFrame.height};
    WindowHandle parent = native;
    // Works down from the panel's direct child to the child itself. For a view in a box, the box's
    // siblings are hidden and the box grows first, then the same happens to the view inside it.
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        for (WindowHandle sibling : GetChildWindows(parent)) {
            if (sibling == *it || !(GetWindowStyle(sibling) & kStyleVisible))
                continue;
            (void)platform::ShowWindow(sibling, ShowCommand::Hide);
            // Only siblings that were visible are hidden and listed, so RestoreChild does not show
            // one that was hidden before.
            list.push_back(MaximisedChildEntry{sibling, GSFrame{0, 0, 0, 0}, false});
        }
        // The old frame is noted before the window is moved; the flag tells RestoreChild to put
        // the frame back rather than to show the window.
        list.push_back(MaximisedChildEntry{*it, GetNativeFrame(*it, false), true});
        SetNativeFrame(*it, cover, true, nullptr);
        parent = *it;
    }
}

void GSFloatingPanel::RestoreChild(std::vector<MaximisedChildEntry>& list)
{
    // The entries are undone from last to first, the inner windows before their containers, and
    // windows destroyed in the meantime are skipped.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!IsWindow(it->window))
            continue;
        if (it->moved)
            SetNativeFrame(it->window, it->frame, false, nullptr);
        else
            (void)platform::ShowWindow(it->window, ShowCommand::ShowNoActivate);
    }
    list.clear();
    // The panel leaves its maximised state as well, whether MaximiseChild or an earlier
    // SetMaximised call had set it.
    m_options &= ~kMaximised;
    ApplyMaximisedState();
}

// The add and remove buttons share this and differ only in the picture and in the title, which
// they look up by number in the global string table.
void GSFloatingPanel::SetupPictureButton(GSButtonField& button, const GSBitmapID& picture,
                                         const GSString& title)
{
    GSButtonCell& cell = button.GetButtonCell();
    cell.SetTitle(title);
    cell.SetImage(picture, GSButtonCell::kPictureNormal);
    button.SetCellMode(GSButtonCell::kModeTool);
}

void GSFloatingPanel::SetupAddButton(GSButtonField& button)
{
    SetupPictureButton(button, GSBitmapID(-200009, GSBitmapID::kStyleCallerMode),
                       GetGlobalNumericStringTable().Lookup(38360));
}

void GSFloatingPanel::SetupRemoveButton(GSButtonField& button)
{
    SetupPictureButton(button, GSBitmapID(-200010, GSBitmapID::kStyleCallerMode),
                       GetGlobalNumericStringTable().Lookup(38361));
}

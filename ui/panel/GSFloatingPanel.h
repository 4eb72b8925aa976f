#pragma once
// The base of every panel and dialog of the program. A panel is not a window: it is a long-lived
// object that knows its dialog template, its title and its controls, and owns a GSGenericDialog
// only while it is shown. Shown modeless (OpenWindow) its window is a utility window that belongs
// to the main window; run modally (RunModal) the dialog is modal for its owner and the run answers
// 0 (accepted), 1 (cancelled) or 2 (a third button). The dialog window reports to the panel through
// the GSDialogDelegate operations:
//   open:    texts, minimum size, AttachControls(window), toolkit buttons for the template's plain
//            push buttons, BeginObserving, PanelDidOpen, position (centred);
//   close:   DialogWillClose saves the position as not visible; DialogWillDestroy saves it as
//            visible when no close came first, EndObserving, the buttons go, AttachControls(null);
//            DialogDidDestroy forgets the window (and deletes the panel when it is marked so).
// Every panel stands in one process-wide list, in creation order.

#include "foundation/containers/GSTPoint.h"
#include "foundation/string/GSString.h"
#include "ui/dialog/GSDialogWindow.h"
#include "ui/dialog/GSMenuDelegate.h"
#include "ui/list/GSLocalizablePanel.h"
#include "ui/panel/GSResizableControls.h"

#include <cstdint>
#include <vector>

class CWnd;
class GSBitmapID;
class GSButton;
class GSButtonField;
class GSGenericDialog;

class GSFloatingPanel : public GSDialogDelegate, public GSLocalizablePanel, public GSResizableControls
{
public:
    // Options word bits.
    enum : std::uint32_t {
        kDeleteWhenClosed = 1u << 4,
        kRestoreMinimised = 1u << 5,
        kPositionSaved = 1u << 6,
        kToolTips = 1u << 7,
        kOpen = 1u << 8,
        kClosing = 1u << 9,
        kRunsAsPopup = 1u << 10,
        kPopupMode = 1u << 11,
        kMaximised = 1u << 12,
        kHelpQuery = 1u << 13,
        kPopupEnded = 1u << 14,
        kTransparencyShift = 15,
        kTransparencyMask = 7u << 15,
        kDetailsCollapsed = 1u << 18,
        kTitleWithHelp = 1u << 19,
        kFocusReturnShift = 20,
        kFocusReturnMask = 7u << 20,
        kScreenCoordinates = 1u << 23,
        kObserving = 1u << 24,
        kRunningModal = 1u << 25,
        kHeightResizable = 1u << 26,
        kWidthResizable = 1u << 27,
    };

    explicit GSFloatingPanel(std::int32_t templateNumber);
    ~GSFloatingPanel() override;
    GSFloatingPanel(const GSFloatingPanel&) = delete;
    GSFloatingPanel& operator=(const GSFloatingPanel&) = delete;

    // ---- the dialog window's callbacks --------------------------------------------------------------
    void DialogDidOpen(GSDialogWindow* window, CWnd* parent) override;
    void DialogWillClose(GSDialogWindow* window) override;
    void DialogWillDestroy(GSDialogWindow* window) override;
    void DialogDidDestroy(GSDialogWindow* window) override;
    platform::Rect DialogWillResize(GSDialogWindow* window, std::int32_t edges, const platform::Rect& current,
                                    const platform::Rect& proposed) override;
    GSString DialogHelpTopic(GSDialogWindow* window, platform::Point point) override;
    bool DialogHandleDefaultKey(GSDialogWindow* window, bool isReturn) override;
    void* DialogQueryInterface(GSDialogWindow* window, const char* name) override;
    void DialogWillCollapse(GSDialogWindow* window) override;
    void DialogDidExpand(GSDialogWindow* window) override;
    // Lays the resizable controls out while the panel is open and the window not minimised.
    void DialogDidResize(GSDialogWindow* window, const platform::Rect& frame, CWnd* nativeWindow) override;
    // The panel's menu delegate, which routes edit commands to the registered delegates; none
    // when the panel sits in a host panel (the host's gets them).
    GSMenuDelegate* DialogEditHandler(GSDialogWindow* window) override;

    // ---- the panel's own operations ------------------------------------------------------------------
    virtual void* QueryInterface(const char* name);
    virtual GSString GetHelpTopic() { return m_helpTopic; }
    // The position key; without one the template number as decimal text.
    virtual GSString GetSettingsName();
    virtual void Show(CWnd* parent) { OpenWindow(parent); }
    virtual void OpenWindow(CWnd* parent);
    virtual std::int16_t RunModal();
    virtual void OrientationDidChange(std::int32_t orientation) { (void)orientation; }
    // Saves the window's position under the position key (nothing without one); visible 1 when
    // the window stays open at exit.
    virtual void SavePosition(GSDialogWindow* window, std::int16_t visible);
    // Reads the saved position: the scaled record, else the plain one. Sets the collapsed state of
    // the details from the record. False without key or record, or for a damaged one.
    virtual bool ReadSavedPosition(const GSString& section, bool& shown, bool& minimised, bool& screen,
                                   GSFrame& frame);
    virtual GSDialogWindow* CreateWindow(bool modal, CWnd* parent);
    virtual void DestroyWindow();
    virtual std::int32_t GetDockingEdges() { return m_dockingEdges; }
    // Binds the panel's controls to the window's items by number (null: unbinds them).
    virtual void AttachControls(GSDialogWindow* window) { (void)window; }
    virtual void BeginObserving() {}
    virtual void EndObserving() {}
    virtual void PanelDidOpen(GSDialogWindow* window) { (void)window; }

    // ---- non-virtual operations ------------------------------------------------------------------------
    static std::int16_t RunPanelModal(GSFloatingPanel* panel) { return panel ? panel->RunModal() : 1; }
    void ClosePanel();
    void EndPanel();
    void EndModal(std::int32_t code);
    GSDialogWindow* GetWindow() const { return m_window; }
    GSGenericDialog* GetDialog() const;
    platform::WindowHandle GetNativeWindow() const;
    void OpenAndShow(CWnd* parent);
    void ShowWindow(bool activate);
    void HideWindow();

    std::int32_t GetTemplateNumber() const { return m_templateNumber; }
    std::int32_t GetResult() const { return m_result; }
    void SetResult(std::int32_t result) { m_result = result; }
    std::uint32_t GetOptions() const { return m_options; }
    void SetOption(std::uint32_t bit, bool on) { m_options = on ? (m_options | bit) : (m_options & ~bit); }
    // The title from a command text: the part after its last line break, of that the part after
    // its last backspace, without trailing dots or ellipsis. With withHelpTopic the help topic
    // becomes the translated title of the command text. An open window gets the title at once.
    void SetTitle(const GSString& text, bool withHelpTopic = true);
    // A title as it stands (a heading, not a command text); the help topic is left alone.
    void SetPlainTitle(const GSString& title)
    {
        m_title = title;
        ApplyTitle();
    }
    // Gives an open window the title when there is one.
    void ApplyTitle();
    // The decoration (title bar, resize field) the next window gets, and its orientation.
    void SetDecorationKind(std::int32_t kind) { m_decorationKind = kind; }
    std::int32_t GetDecorationKind() const { return m_decorationKind; }
    void SetOrientation(std::int32_t orientation);
    std::int32_t GetOrientation() const { return m_orientation; }
    const GSString& GetTitle() const { return m_title; }
    // ---- saved positions --------------------------------------------------------------------------
    // The settings section of panel positions for a top frame window: "Window Position" for the
    // main window (or none), "Window Position IP" for another frame.
    static GSString GetPositionSection(CWnd* topFrame);
    // The window the saved positions are relative to: the application's main window.
    static CWnd* GetPositionFrame();
    void SetPositionKey(const GSString& key, bool restoreMinimised = false)
    {
        m_positionKey = key;
        SetOption(kRestoreMinimised, restoreMinimised);
    }
    const GSString& GetPositionKey() const { return m_positionKey; }
    // Writes the scaled record of the window (measured now when the frame is empty), with the state
    // bits of `state` (1 shown) and those the window adds (minimised, details collapsed); removes
    // the plain record. Nothing while the top frame is minimised.
    void SaveWindowPosition(CWnd* topFrame, platform::WindowHandle window, const GSString& section,
                            std::int32_t state, const GSFrame& frame);
    // Applies the saved position to the window, kept on the monitors' work areas; false when
    // there is none (the caller centres the window).
    bool RestorePosition(platform::WindowHandle window, const GSString& section);
    // Seeds a first position (the plain record, shown, in screen coordinates), unless one exists
    // and overwrite is off.
    void StoreDefaultPosition(const GSFrame& frame, bool overwrite);
    // Opens and shows the panel when its saved position says it was open.
    void ReopenIfWasVisible();
    // The maximised state: the window loses its caption and sizing border and covers its monitor;
    // the layout of the resizable controls waits meanwhile.
    void SetMaximised(bool on);
    bool IsMaximisedPanel() const { return (m_options & kMaximised) != 0; }
    // A window that MaximiseChild moved (with its old frame, parent coordinates) or hid (no frame).
    struct MaximisedChildEntry
    {
        platform::WindowHandle window = platform::kNoWindow;
        GSFrame frame{0, 0, 0, 0};
        bool moved = false;
    };
    // Maximises the panel and stretches one descendant window over it: on the way from the panel
    // window down to the child every other window is hidden and each window on the way covers the
    // panel. Nothing for a window outside the panel's window.
    void MaximiseChild(platform::WindowHandle child, std::vector<MaximisedChildEntry>& list);
    // Undoes it, last entry first, and ends the maximised state; the list is emptied.
    void RestoreChild(std::vector<MaximisedChildEntry>& list);
    void SetHelpTopic(const GSString& topic) { m_helpTopic = topic; }
    void SetDeleteWhenClosed(bool on) { SetOption(kDeleteWhenClosed, on); }
    bool IsRunningModal() const { return (m_options & kRunningModal) != 0; }
    bool RunsAsPopup() const { return (m_options & kRunsAsPopup) != 0; }
    bool IsObserving() const { return (m_options & kObserving) != 0; }
    bool IsOpen() const { return (m_options & kOpen) != 0; }
    GSTSize<std::int32_t> GetMinimumSize() const { return m_minimumSize; }
    void SetMinimumSize(GSTSize<std::int32_t> size) { m_minimumSize = size; }
    // The proposed frame with the minimum size applied (the left or top edge moved when it is
    // the one dragged: edges bit 1 or 4).
    static platform::Rect ApplyMinimumSize(const platform::Rect& proposed, GSTSize<std::int32_t> minimum,
                                           std::int32_t edges);
    const std::vector<GSButton*>& GetNativeButtons() const { return m_nativeButtons; }

    // ---- the details section -------------------------------------------------------------------------
    // A vertical button strip: the controls right of it are the details, which the button
    // collapses (the window loses the part right of the button) and expands again. The button is
    // registered with anchors 13 (left, top and bottom).
    void SetupDetailsButton(GSBaseWindow* button);
    // A button field as the details button: its action toggles the details, and it shows the
    // details picture.
    void SetupDetailsButton(GSButtonField& button);
    GSBaseWindow* GetDetailsButton() const { return m_detailsButton; }
    // Flips the collapsed state and collapses or expands (animated).
    void ToggleDetails();
    void ClearDetailsCollapsed() { SetOption(kDetailsCollapsed, false); }
    bool AreDetailsCollapsed() const { return (m_options & kDetailsCollapsed) != 0; }
    virtual void CollapseDetails(bool collapse, bool animate);
    // The child windows of the panel window right of the details button that are shown, their
    // registered control windows (null for none) at the same index, and the union of their frames
    // (parent coordinates). Answers whether a control left of the button stretches with the width
    // (anchors with left and right, or a proportional width): the panel stays resizable then.
    virtual bool CollectDetailControls(std::vector<platform::WindowHandle>& windows,
                                       std::vector<GSBaseWindow*>& controls, platform::Rect& frame);
    // A collected control that collapsing and expanding leave alone.
    virtual bool ExemptFromDetails(GSBaseWindow* control)
    {
        (void)control;
        return false;
    }

    // ---- menu commands of the panel's controls -----------------------------------------------------
    // Command numbers 9901 to 9950 are lent from one process-wide pool to the menus of controls.
    static constexpr std::int32_t kFirstPoolCommand = 9901;
    static constexpr std::int32_t kPoolSize = 50;
    // Registers a delegate with the panel and lends it count consecutive numbers; answers the
    // first (9900 when the pool has no free run that long), or -1 for a count of 0 or less.
    std::int32_t RegisterMenuDelegate(GSMenuDelegate* delegate, std::int32_t count);
    // The same with the panel whose window holds the window; -1 when there is none.
    static std::int32_t RegisterMenuDelegateForWindow(GSMenuDelegate* delegate, std::int32_t count,
                                                      platform::WindowHandle window);
    // Removes the delegate's first registration and gives back all its numbers.
    void UnregisterMenuDelegate(GSMenuDelegate* delegate);
    static void UnregisterMenuDelegateForWindow(GSMenuDelegate* delegate, platform::WindowHandle window);
    static std::int32_t LendCommandNumbers(GSMenuDelegate* delegate, std::int32_t count);
    static void ReturnCommandNumbers(GSMenuDelegate* delegate);
    // The delegate of the pool number (null when the number is free or outside the pool).
    static GSMenuDelegate* GetCommandNumberOwner(std::int32_t command);
    // The first registered delegate that knows the entry, the panel's own first (oldest first),
    // then each sub panel's in turn, depth first; state receives its answer (128 for none).
    static GSMenuDelegate* FindMenuDelegate(GSFloatingPanel* panel, std::int32_t entry, std::int16_t& state);
    std::int16_t PanelValidateMenuItem(std::int32_t entry);
    void PanelDoMenuCommand(std::int32_t entry);
    GSMenuDelegate* GetPanelMenuDelegate() { return &m_panelMenuDelegate; }
    // Sub panels are searched for commands after the panel's own delegates (not owned).
    void AddSubPanel(GSFloatingPanel* panel);
    void RemoveSubPanel(GSFloatingPanel* panel);
    const std::vector<GSFloatingPanel*>& GetSubPanels() const { return m_subPanels; }
    // The panel whose window hosts this panel's window (not owned).
    void SetHostPanel(GSFloatingPanel* panel) { m_hostPanel = panel; }
    GSFloatingPanel* GetHostPanel() const { return m_hostPanel; }
    // Dresses a button field as a picture button (cell mode 2) with the picture and title.
    static void SetupPictureButton(GSButtonField& button, const GSBitmapID& picture, const GSString& title);
    // The add and remove buttons beside the lists of presets and colours.
    static void SetupAddButton(GSButtonField& button);
    static void SetupRemoveButton(GSButtonField& button);
    // Tool tips of the panel's windows (this window at once, later ones when they open).
    void EnableToolTips(bool on);
    // Locks or unlocks the updates of the panel whose window holds the window (its dialog
    // window's delegate is asked for "GSLockUpdateInterface"); 0 when the lock was found, else 1.
    static std::int16_t LockPanelUpdates(platform::WindowHandle window, bool on);

    // ---- look-ups ----------------------------------------------------------------------------------------
    static const std::vector<GSFloatingPanel*>& GetPanelList();
    static GSFloatingPanel* FindPanelBySettingsName(const GSString& name);
    // The panel whose window has the handle, or null.
    static GSFloatingPanel* FindPanelForWindowHandle(platform::WindowHandle window);
    // The panel that is the delegate of the window's dialog window.
    static GSFloatingPanel* PanelOfWindow(GSDialogWindow* window);
    // The window the panels open under without another: the main frame (or, while the main frame
    // is in its frame mode, the active window).
    static CWnd* GetDefaultPanelParent(CWnd* window);
    // The application's question whether its main frame is in its frame mode (context help).
    using FrameModeQuery = bool (*)();
    static void SetFrameModeQuery(FrameModeQuery query);
    static bool IsApplicationFrameModeActive();
    // Deletes the dialog objects of windows that are gone (they cannot go while their own
    // procedure is still on the stack).
    static void DeleteRetiredDialogs();

private:
    void SaveOpenState(GSDialogWindow* window, std::int16_t visible);
    void ApplyMaximisedState();
    void MakeNativeButtons(GSDialogWindow* window);
    void DeleteNativeButtons(GSDialogWindow* window);

    std::uint32_t m_options;
    GSDialogWindow* m_window = nullptr;
    GSGenericDialog* m_dialog = nullptr;
    std::int32_t m_templateNumber;
    std::int32_t m_result = -1;
    GSString m_title;
    GSString m_positionKey;
    GSString m_helpTopic;
    std::int32_t m_dockingEdges = 0;
    std::int32_t m_decorationKind = 0;
    std::int32_t m_orientation = 1;
    GSTSize<std::int32_t> m_minimumSize{0, 0};
    std::vector<GSButton*> m_nativeButtons;
    std::vector<GSMenuDelegate*> m_menuDelegates;
    std::vector<GSFloatingPanel*> m_subPanels;
    GSFloatingPanel* m_hostPanel = nullptr;
    GSBaseWindow* m_detailsButton = nullptr;
    GSTSize<std::int32_t> m_detailsSize{0, 0};
    std::vector<platform::WindowHandle> m_hiddenByDetails;
    GSFrame m_normalFrame{0, 0, 0, 0};
    GSMenuDelegateTemp<GSFloatingPanel> m_panelMenuDelegate;
    bool m_destroying = false;
    bool m_searching = false;
};

// Panels and their dialog windows: the life cycle modeless and modal, closing and destruction,
// the panel list, toolkit buttons for plain push buttons, key routing, OK and Cancel placement,
// fitting to a picture, tool tip texts, and the alert panel.

#include "UIPictureFixtures.h"
#include "WindowTestSupport.h"

#include "foundation/object/GSNotificationCenter.h"
#include "ui/dialog/GSGenericDialog.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/native/Button.h"
#include "ui/native/GSButton.h"
#include "ui/native/GSDialogManager.h"
#include "ui/native/GSDialogResources.h"
#include "ui/panel/GSAlertDialog.h"
#include "ui/panel/GSFloatingPanel.h"
#include "ui/window/GSAlertPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The tab stops come in the order 301, 2, 1, and the modal test relies on the check box 301 being
// the first of them to receive the focus. Enter is expected to act through item 1 and Escape
// through item 2.
const char* const kPanelTemplate = R"(caption "Levels"
size 180 90
style popup caption sysmenu
item Static 100 "&Amount:" 7 9 40 8 visible
item Button 301 "&Preview" 7 24 80 10 visible tabstop group autocheckbox
item Button 2 "Cancel" 66 70 50 14 visible tabstop group
item Button 1 "OK" 122 70 50 14 visible tabstop defpushbutton
)";
// SetUp registers the template under this number and TearDown removes it. A panel without a
// position key also uses it as its settings name, which is why a test compares that name with
// "9200".
constexpr std::int32_t kPanelNumber = 9200;

// Turns the hooks of a panel into a list of words, so that a test can compare the whole order of a
// life cycle at once. The log is held by reference and must outlive the panel.
class LoggingPanel : public GSFloatingPanel
{
public:
    explicit LoggingPanel(std::vector<std::string>& log, bool* deleted = nullptr)
        : GSFloatingPanel(kPanelNumber), m_log(log), m_deleted(deleted)
    {
    }
    // The flag tells a test that the object is gone when its pointer may no longer be used. Hooks
    // that the base destructor calls after this body no longer reach the overrides here, so they
    // leave no entry in the log.
    ~LoggingPanel() override
    {
        if (m_deleted)
            *m_deleted = true;
    }
    // A window means the controls are to be bound, and null means they are to be let go. Both go
    // through this one hook, so the log needs two words for it.
    void AttachControls(GSDialogWindow* window) override { m_log.push_back(window ? "attach" : "detach"); }
    void BeginObserving() override { m_log.push_back("observe"); }
    void EndObserving() override { m_log.push_back("stop observing"); }
    void PanelDidOpen(GSDialogWindow* window) override
    {
        m_log.push_back("did open");
        if (onOpen)
            onOpen(window);
    }
    // The entry is written before the base runs, so whatever the base calls in turn appears after
    // it in the log. The base call must stay, because the panel's own closing work happens there.
    void DialogWillClose(GSDialogWindow* window) override
    {
        m_log.push_back("will close");
        GSFloatingPanel::DialogWillClose(window);
    }
    void DialogWillDestroy(GSDialogWindow* window) override
    {
        m_log.push_back("will destroy");
        GSFloatingPanel::DialogWillDestroy(window);
    }
    void DialogDidDestroy(GSDialogWindow* window) override
    {
        m_log.push_back("did destroy");
        GSFloatingPanel::DialogDidDestroy(window);
    }
    // Logs the flag and does not pass the call on, so the base's own saving is not run. Zero
    // becomes "save hidden", any other value "save visible".
    void SavePosition(GSDialogWindow*, std::int16_t visible) override
    {
        m_log.push_back(visible ? "save visible" : "save hidden");
    }
    std::function<void(GSDialogWindow*)> onOpen;

private:
    std::vector<std::string>& m_log;
    bool* m_deleted;
};

// Runs an action once from inside the message loop. RunModal does not return until the run ends,
// so a test makes one of these first and lets it inspect the panel and end the run.
class TimerWindow : public CWnd
{
public:
    explicit TimerWindow(std::function<void()> action) : m_action(std::move(action))
    {
        // The timer is started only on a window that was really created. If Create fails, the
        // action is never called.
        if (Create(kWindowClassName, u"", kStylePopup, Rect{0, 0, 1, 1}, nullptr, 0))
            (void)SetWindowTimer(m_hWnd, 1, 20);
    }
    ~TimerWindow() override
    {
        // The window may never have been created, so it is destroyed only while the object is
        // still bound to one.
        if (IsBound())
            (void)DestroyWindow();
    }

protected:
    // The timer is stopped before the action runs. Many actions pump messages, through Key for
    // example, and a timer still running could then enter the action a second time.
    void OnTimer(std::uint64_t) override
    {
        (void)KillWindowTimer(m_hWnd, 1);
        m_action();
    }

private:
    std::function<void()> m_action;
};

// Keeps the number each notification carries. It travels in the user info pointer itself, so the
// pointer is turned back into an integer and never followed.
class ModalLog : public GSNotificationDelegate
{
public:
    void HandleNotification(const GSString&, void*, void* userInfo) override
    {
        values.push_back(std::intptr_t(userInfo));
    }
    std::vector<std::intptr_t> values;
};

// Gives every test a registered template, a visible main window and an application that knows it.
// Panels opened with a null parent are expected to take that main window as their owner.
class FloatingPanelTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GSDialogTemplateError error;
        // A fatal failure here skips the test body, but TearDown still runs. That is why the frame
        // starts as null and is checked there before use.
        ASSERT_TRUE(AddDialogTemplate(kPanelNumber, kPanelTemplate, error)) << error.message;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 800, 600}));
        frame->ShowWindow(ShowCommand::Show);
        app.m_pMainWnd = frame;
        app.m_ready = true;
    }
    void TearDown() override
    {
        // Comes first, while the main window and the template still exist.
        GSFloatingPanel::DeleteRetiredDialogs();
        app.m_pMainWnd = nullptr;
        if (frame && frame->IsBound())
            (void)frame->DestroyWindow();
        // Removes just the template that SetUp added. Tests that add templates of their own, 9201
        // and 9202, remove them themselves.
        RemoveDialogTemplate(kPanelNumber);
        WindowTest::TearDown();
    }
    // Presses and releases a key, with the messages handled after each half. A press that closes a
    // panel has therefore taken effect before the release is injected, and a test can check the
    // outcome as soon as this returns.
    void Key(std::uint32_t key)
    {
        InjectKey(key, true);
        Pump();
        InjectKey(key, false);
        Pump();
    }
    CFrameWnd* frame = nullptr;
};

} // namespace

// Follows one panel through two openings, the first ended by a close and the second by destroying
// the window directly. Observing starts after the controls are attached and stops before they are
// detached, so the two steps undo each other in reverse order.
TEST_F(FloatingPanelTest, AModelessPanelOpensAsAUtilityWindowOfTheMainWindowAndClosesInOrder)
{
    std::vector<std::string> log;
    LoggingPanel panel(log);
    panel.SetTitle(GSString("Levels of the layer"));
    panel.OpenAndShow(nullptr);
    Pump();
    // The handle is kept in a variable because the panel forgets its window on closing, and the
    // test still has to ask whether that window exists.
    const WindowHandle window = panel.GetNativeWindow();
    ASSERT_NE(window, kNoWindow);
    EXPECT_EQ(log, std::vector<std::string>({"attach", "observe", "did open"}));
    EXPECT_TRUE(panel.IsOpen());
    EXPECT_TRUE(panel.IsObserving());
    EXPECT_EQ(GetOwnerWindow(window), frame->GetSafeHwnd());
    EXPECT_TRUE(GetWindowExStyle(window) & kExStyleToolWindow);
    EXPECT_TRUE(IsWindowEnabled(frame->GetSafeHwnd()));
    EXPECT_EQ(GetWindowText(window), u"Levels of the layer");
    EXPECT_EQ(GSFloatingPanel::FindPanelForWindowHandle(window), &panel);
    EXPECT_EQ(GSFloatingPanel::FindPanelForWindowHandle(frame->GetSafeHwnd()), nullptr);
    EXPECT_EQ(GSFloatingPanel::PanelOfWindow(panel.GetWindow()), &panel);
    // The minimum size is the template's.
    EXPECT_EQ(panel.GetMinimumSize().width, GetWindowRect(window).Width());

    // Escape reaches the panel, which closes: the position is saved as hidden, once.
    log.clear();
    (void)SetFocus(GetChildWithId(window, 301));
    // The focus is on the check box, so the key goes to a child window first and the panel has to
    // get it from there.
    Key(kKeyEscape);
    EXPECT_EQ(log, std::vector<std::string>({"will close", "save hidden", "will destroy", "stop observing",
                                             "detach", "did destroy"}));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(panel.GetWindow(), nullptr);
    // Escape stands for item 2, Cancel, and gives 1. The result is one less than the item number,
    // as Enter for item 1 shows by giving 0 in the modal test.
    EXPECT_EQ(panel.GetResult(), 1);
    EXPECT_FALSE(panel.IsOpen());

    // The panel lives on and opens again; destroyed without a close (the program ends with it
    // open), the position is saved as visible.
    panel.OpenAndShow(nullptr);
    ASSERT_NE(panel.GetNativeWindow(), kNoWindow);
    log.clear();
    // Destroying the window directly passes over the closing step, so "will close" must be missing
    // from the log.
    ASSERT_TRUE(platform::DestroyWindow(panel.GetNativeWindow()));
    // The save now comes after "will destroy". In the close above it had been done before that
    // point and was not repeated, so each way of ending saves exactly once.
    EXPECT_EQ(log, std::vector<std::string>(
                       {"will destroy", "save visible", "stop observing", "detach", "did destroy"}));
}

// Covers both directions of ownership: the window going first and taking the panel with it, and
// the panel going first and taking its window with it.
TEST_F(FloatingPanelTest, APanelMarkedDeleteWhenClosedGoesWithItsWindowAndLeavesThePanelList)
{
    std::vector<std::string> log;
    bool deleted = false;
    // The panel has to come from new, since it deletes itself when it closes. A local object would
    // be destroyed a second time at the end of its scope.
    auto* panel = new LoggingPanel(log, &deleted);
    panel->SetDeleteWhenClosed(true);
    panel->SetPositionKey(GSString("LevelsPanel"));
    // The panel can be found by name from the moment it has a key, before it has any window.
    EXPECT_EQ(GSFloatingPanel::FindPanelBySettingsName(GSString("LevelsPanel")), panel);
    panel->OpenAndShow(nullptr);
    // After this call the pointer is dangling. The checks that follow use the flag and the panel
    // list, not the panel.
    panel->ClosePanel();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(GSFloatingPanel::FindPanelBySettingsName(GSString("LevelsPanel")), nullptr);

    // Destroying a panel while it is open closes its window without deleting it twice.
    deleted = false;
    panel = new LoggingPanel(log, &deleted);
    panel->SetDeleteWhenClosed(true);
    panel->OpenAndShow(nullptr);
    // Taken before the delete, because afterwards there is no panel left to ask.
    const WindowHandle window = panel->GetNativeWindow();
    // The panel is marked delete-when-closed, yet its destructor is already running when the
    // window closes. The mark must not lead to another delete at that point.
    delete panel;
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(IsWindow(window));
    // Without a position key the settings name is the template number.
    LoggingPanel plain(log);
    EXPECT_EQ(plain.GetSettingsName().Compare(GSString("9200")), 0);
}

// Runs the same panel once for each way of ending it and looks at the state during the run and
// after it. Enter and Escape answer 0 and 1 for items 1 and 2, while a code given to EndModal
// comes back unchanged, as 2 and 7 show.
TEST_F(FloatingPanelTest, AModalRunDisablesTheOwnerAnswersItsCodeAndPostsTheModalNotifications)
{
    ModalLog modal;
    GetDefaultNotificationCenter()->AddObserver(&modal, true, GSString("GSDialogWindowModal"), nullptr);
    const struct
    {
        std::function<void(LoggingPanel&)> end;
        std::int16_t result;
    } cases[] = {
        {[this](LoggingPanel&) { Key(kKeyReturn); }, 0},
        {[this](LoggingPanel&) { Key(kKeyEscape); }, 1},
        {[](LoggingPanel& p) { p.EndModal(2); }, 2},
        {[](LoggingPanel& p) { p.EndModal(7); }, 7},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        LoggingPanel panel(log);
        bool ownerDisabled = false, modalDuring = false, runningDuring = false;
        std::uint64_t focus = 0;
        // These values hold only while the run lasts, so they are copied out here and compared
        // after RunModal has returned.
        TimerWindow timer([&] {
            focus = GetWindowId(GetFocus());
            ownerDisabled = !IsWindowEnabled(frame->GetSafeHwnd());
            // Without a window the result is simply false, so a missing window fails the check
            // below instead of crashing inside the timer.
            modalDuring = panel.GetWindow() && panel.GetWindow()->IsModal();
            runningDuring = panel.IsRunningModal();
            // Must come last, since it ends the run whose state has just been read.
            c.end(panel);
        });
        // The observer is shared by the cases, so it is emptied to leave just the two values of
        // the coming run.
        modal.values.clear();
        EXPECT_EQ(panel.RunModal(), c.result);
        EXPECT_TRUE(ownerDisabled);
        EXPECT_TRUE(modalDuring);
        EXPECT_TRUE(runningDuring);
        EXPECT_EQ(focus, 301u); // the first tab stop
        EXPECT_FALSE(panel.IsRunningModal());
        EXPECT_EQ(panel.GetWindow(), nullptr);
        EXPECT_TRUE(IsWindowEnabled(frame->GetSafeHwnd()));
        // One notification carries 1 when the run begins and one carries 0 when it ends, in that
        // order.
        EXPECT_EQ(modal.values, std::vector<std::intptr_t>({1, 0})) << c.result;
        EXPECT_EQ(log.front(), "attach");
        EXPECT_EQ(log.back(), "did destroy");
    }
    // The observer is a local object. It is taken out of the centre before it goes out of scope,
    // so no later notification is sent to a destroyed object.
    GetDefaultNotificationCenter()->RemoveObserverFromAll(&modal);

    // A modal panel marked delete-when-closed goes after the run and still answers.
    std::vector<std::string> log;
    bool deleted = false;
    auto* panel = new LoggingPanel(log, &deleted);
    panel->SetDeleteWhenClosed(true);
    TimerWindow timer([&] { panel->EndModal(0); });
    // By the time the answer is compared the panel has been deleted, so it has to be the return
    // value. Asking the panel with GetResult would no longer be possible.
    EXPECT_EQ(panel->RunModal(), 0);
    EXPECT_TRUE(deleted);
}

// Checks where the focus goes after a click in three situations: modeless with the default mode,
// modeless with mode 0, and modal.
TEST_F(FloatingPanelTest, AButtonClickInAModelessPanelGivesTheKeyboardBackToTheMainWindow)
{
    class Panel : public GSFloatingPanel
    {
    public:
        Panel() : GSFloatingPanel(kPanelNumber)
        {
            // The handler is called with a kind, and just kind 0 is counted as a click: the
            // comparison adds 1 for it and 0 for any other. The handler captures the panel's
            // address, so the panel must not be copied or moved.
            check.SetActionHandler([this](std::int32_t kind, GSButton*) {
                clicks += kind == 0;
                return 1;
            });
        }
        void AttachControls(GSDialogWindow* window) override
        {
            (void)check.SetWindow(window ? window->GetNativeWindow() : nullptr);
        }
        // The number must match the check box in the template, because the button finds its window
        // by it.
        GSButton check{301};
        int clicks = 0;
    };
    // Modeless with the default focus return mode: the focus goes to the main window.
    Panel modeless;
    modeless.OpenAndShow(nullptr);
    const WindowHandle box = GetChildWithId(modeless.GetNativeWindow(), 301);
    (void)SetFocus(box);
    Click(box, Point{3, 3});
    EXPECT_EQ(modeless.clicks, 1);
    EXPECT_EQ(GetFocus(), frame->GetSafeHwnd());
    // With focus return mode 0 it stays in the panel.
    modeless.GetWindow()->SetFocusReturnMode(0);
    (void)SetFocus(box);
    Click(box, Point{3, 3});
    EXPECT_EQ(modeless.clicks, 2);
    EXPECT_EQ(GetFocus(), box);
    modeless.ClosePanel();

    // In a modal run it stays in the dialog.
    Panel modal;
    WindowHandle focusAfter = kNoWindow, modalBox = kNoWindow;
    TimerWindow timer([&] {
        modalBox = GetChildWithId(modal.GetNativeWindow(), 301);
        // Mode 1 is set on purpose. If the focus then stays in the dialog, that is due to the
        // modal run and not to a mode that would have kept it there anyway.
        modal.GetWindow()->SetFocusReturnMode(1);
        Click(modalBox, Point{3, 3});
        // Read before EndModal, since the dialog and its check box are gone once the run is over.
        focusAfter = GetFocus();
        modal.EndModal(1);
    });
    EXPECT_EQ(modal.RunModal(), 1);
    EXPECT_EQ(modal.clicks, 1);
    EXPECT_EQ(focusAfter, modalBox);
}

// The panel is never opened. The call is plain arithmetic on the rectangles, so the window may be
// null here.
TEST_F(FloatingPanelTest, ResizingBelowTheMinimumKeepsTheDraggedEdgeOpposite)
{
    std::vector<std::string> log;
    LoggingPanel panel(log);
    panel.SetMinimumSize({200, 100});
    // Spans 100 to 350 across and 100 to 250 down. The left drag below asks for a width of 350 -
    // 300 = 50, so the left edge is put at 350 - 200 = 150. The top drag asks for a height of 50,
    // so the top edge is put at 250 - 100 = 150.
    const Rect current = Rect::FromSize(100, 100, 250, 150);
    // Dragging the left edge too far: the right edge stays.
    EXPECT_EQ(panel.DialogWillResize(nullptr, 1, current, Rect{300, 100, 350, 250}),
              (Rect{150, 100, 350, 250}));
    // The top edge likewise; the bottom-right corner grows freely.
    EXPECT_EQ(panel.DialogWillResize(nullptr, 4, current, Rect{100, 200, 350, 250}),
              (Rect{100, 150, 350, 250}));
    // The corner asks for 50 by 20 and gets the minimum of 200 by 100. The top-left corner stays
    // at 100, 100, which puts the other one at 300, 200.
    EXPECT_EQ(panel.DialogWillResize(nullptr, 10, current, Rect{100, 100, 150, 120}),
              (Rect{100, 100, 300, 200}));
    // A panel that is not width resizable keeps its x and width.
    panel.SetOption(GSFloatingPanel::kWidthResizable, false);
    // The request is 400 wide and 200 high. The width falls back to the current 250, while the new
    // height is accepted.
    EXPECT_EQ(panel.DialogWillResize(nullptr, 2, current, Rect{100, 100, 500, 300}),
              (Rect{100, 100, 350, 300}));
}

namespace {

// Adds no behaviour of its own, so windows of the test classes differ from one another in nothing
// but the class name, which is what the tests are about.
std::intptr_t TestClassProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                                 std::int64_t lParam)
{
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

// A name that is already registered keeps its class, so tests can ask for the same name
// repeatedly.
void RegisterTestClass(const char* name)
{
    if (FindWindowClass(name))
        return;
    WindowClass windowClass;
    windowClass.name = name;
    windowClass.procedure = TestClassProcedure;
    // A failure here ends just this function. The calling test is marked as failed but carries on.
    ASSERT_TRUE(RegisterWindowClass(windowClass));
}

} // namespace

// The two look-alike classes are one letter longer and one letter shorter than "Button", so a
// comparison of prefixes in either direction would be caught.
TEST_F(FloatingPanelTest, ToolkitButtonsAreMadeOnlyForWindowsOfTheWholeClassNameButton)
{
    RegisterTestClass("ButtonX");
    RegisterTestClass("Butto");
    GSDialogTemplateError error;
    ASSERT_TRUE(AddDialogTemplate(9201, R"(size 120 60
style popup caption
item ButtonX 1 "OK" 5 5 40 14 visible tabstop
item Butto 2 "Cancel" 50 5 40 14 visible tabstop
item Button -1 "Plain" 5 30 40 14 visible tabstop
item Button 5 "Numbered" 50 30 40 14 visible tabstop
)",
                                  error))
        << error.message;
    class Panel : public GSFloatingPanel
    {
    public:
        Panel() : GSFloatingPanel(9201) {}
    } panel;
    panel.OpenAndShow(nullptr);
    ASSERT_NE(panel.GetNativeWindow(), kNoWindow);
    // Only the plain push button of class "Button" without a number of its own is dressed (it
    // gets a number not yet used); "ButtonX" and a numbered button are not.
    ASSERT_EQ(panel.GetNativeButtons().size(), 1u);
    // The size check above is fatal, so the first element is known to exist here.
    const WindowHandle plain = panel.GetNativeButtons()[0]->GetNativeButton().GetSafeHwnd();
    EXPECT_EQ(GetWindowText(plain), u"Plain");
    // The template's -1 reads as 0xFFFF in 16 bits. Any other value shows that the button was
    // given a number.
    EXPECT_NE(GetWindowId(plain), 0xFFFFu);
    // Looking the new number up leads back to the same button, so no other child found earlier has
    // it.
    EXPECT_EQ(GetChildWithId(panel.GetNativeWindow(), GetWindowId(plain)), plain);
    // Class names match whole, whatever the case.
    const struct
    {
        const char* className;
        bool matches;
    } names[] = {
        {"ButtonX", true}, {"buttonx", true}, {"Button", false}, {"ButtonXY", false}, {"Butto", false}};
    const WindowHandle buttonX = GetChildWithId(panel.GetNativeWindow(), 1);
    for (const auto& n : names)
        EXPECT_EQ(IsWindowOfClass(buttonX, n.className), n.matches) << n.className;
    panel.ClosePanel();
    // The panel is closed before its template is removed.
    RemoveDialogTemplate(9201);
}

// Puts the focus on one control after another, presses a key and counts the calls of the shortcut
// handler.
TEST_F(FloatingPanelTest, TypingInAPlainEditDoesNotFireMenuShortcutsButFunctionKeysStillDo)
{
    RegisterTestClass("Edit");
    RegisterTestClass("EditBox");
    GSDialogTemplateError error;
    ASSERT_TRUE(AddDialogTemplate(9202, R"(size 120 60
style popup caption
item Edit 10 "" 5 5 100 12 visible tabstop
item EditBox 11 "" 5 20 100 12 visible tabstop
item Button 12 "Go" 5 40 40 14 visible tabstop
)",
                                  error))
        << error.message;
    std::vector<std::uint32_t> fired;
    // The handler is set for the class and not for one panel, and it holds a reference to the
    // local list. It has to be cleared before this test ends.
    GSGenericDialog::SetShortcutHandler([&](std::uint32_t key, std::uint32_t) {
        fired.push_back(key);
        return true;
    });
    class Panel : public GSFloatingPanel
    {
    public:
        Panel() : GSFloatingPanel(9202) {}
    } panel;
    panel.OpenAndShow(nullptr);
    const WindowHandle window = panel.GetNativeWindow();
    ASSERT_NE(window, kNoWindow);
    const struct
    {
        std::uint64_t focus;
        std::uint32_t key;
        bool fires;
    } cases[] = {
        {10, 'B', false},        // typing in an edit control stays there
        {10, kKeyDelete, false}, // and so do its editing keys
        {10, kKeyF1 + 4, true},  // F5 still reaches the menus
        {11, 'B', true},         // "EditBox" is not an edit control
        {12, 'B', true},         // nor is a button
    };
    for (const auto& c : cases) {
        fired.clear();
        (void)SetFocus(GetChildWithId(window, c.focus));
        Key(c.key);
        // The count has to be exactly one, so a shortcut that fired on both the press and the
        // release of the key would fail too.
        EXPECT_EQ(fired.size(), c.fires ? 1u : 0u) << c.focus << " " << c.key;
    }
    GSGenericDialog::SetShortcutHandler(nullptr);
    panel.ClosePanel();
    RemoveDialogTemplate(9202);
}

// Works on bare windows without a panel, so it starts its own backend and application instead of
// using the fixture.
TEST(OkCancelPlacement, OkGoesLeftOfCancelWhenCancelLiesEntirelyToItsLeft)
{
    platform::HeadlessBackend backend{800, 600};
    CWinApp app;
    ASSERT_TRUE(app.StartWindows(backend));
    ASSERT_TRUE(RegisterDialogClasses());
    const struct
    {
        std::int32_t cancelX, cancelWidth, okX;
        bool exchanged;
    } cases[] = {
        {10, 80, 100, true},  // apart
        {10, 80, 90, true},   // touching: Cancel's last column 89 is left of 90
        {10, 80, 89, false},  // overlapping by one column
        {120, 80, 10, false}, // Cancel already right of OK
    };
    for (const auto& c : cases) {
        CreateParams params;
        params.className = CWnd::kWindowClassName;
        params.style = kStylePopup;
        params.frame = Rect{0, 0, 300, 100};
        const WindowHandle dialog = CreateWindow(params);
        ASSERT_NE(dialog, kNoWindow);
        // Makes a child button at a given left edge. OK is always 80 wide, the same as Cancel in
        // these cases, so trading places changes nothing but the left edges.
        auto button = [&](std::uint64_t id, std::int32_t x, std::int32_t width) {
            CreateParams b;
            b.className = kButtonClassName;
            b.style = kStyleChild | kStyleVisible;
            b.frame = Rect::FromSize(x, 50, width, 20);
            b.parent = dialog;
            b.id = id;
            return CreateWindow(b);
        };
        const WindowHandle cancel = button(2, c.cancelX, c.cancelWidth);
        const WindowHandle ok = button(1, c.okX, 80);
        EXPECT_EQ(ExchangeOkCancel(dialog), c.exchanged) << c.okX;
        // Window rectangles are in screen coordinates, while the table holds positions inside the
        // dialog. The conversion makes the two comparable, and the vertical part is ignored.
        const std::int32_t okLeft = ScreenToClient(dialog, Point{GetWindowRect(ok).left, 0}).x;
        const std::int32_t cancelLeft = ScreenToClient(dialog, Point{GetWindowRect(cancel).left, 0}).x;
        // After an exchange each button stands at the other's old left edge. With Cancel at 10 and
        // OK at 100, OK ends at 10 and Cancel at 100.
        EXPECT_EQ(okLeft, c.exchanged ? c.cancelX : c.okX) << c.okX;
        EXPECT_EQ(cancelLeft, c.exchanged ? c.okX : c.cancelX) << c.okX;
        ASSERT_TRUE(DestroyWindow(dialog));
    }
    app.StopWindows();
}

// The border is the difference between frame and client and is kept: 408 - 400 = 8 and 330 - 300 =
// 30, so a picture of 100 by 50 needs a frame of 108 by 80. The origin moves by (400 - 100) / 2 =
// 150 and (300 - 50) / 2 = 125, from 100, 100 to 250, 225.
TEST(DialogPictureFit, TheWindowKeepsItsCentreWhenItsClientTakesThePictureSize)
{
    const struct
    {
        Rect frame, client;
        std::int32_t width, height;
        Rect fitted;
    } cases[] = {
        // A frame 8 wider and 30 taller than its client: shrinking to 100 x 50 moves the origin
        // right and down by half the change.
        {Rect::FromSize(100, 100, 408, 330), Rect{0, 0, 400, 300}, 100, 50,
         Rect::FromSize(250, 225, 108, 80)},
        // Growing moves it left and up.
        {Rect::FromSize(100, 100, 108, 80), Rect{0, 0, 100, 50}, 400, 300,
         Rect::FromSize(-50, -25, 408, 330)},
        // The same size stays.
        {Rect::FromSize(10, 20, 108, 80), Rect{0, 0, 100, 50}, 100, 50, Rect::FromSize(10, 20, 108, 80)},
    };
    for (const auto& c : cases) {
        const Rect fitted = FitFrameToPicture(c.frame, c.client, c.width, c.height);
        EXPECT_EQ(fitted, c.fitted) << c.width;
        // The centre stays (within the half pixel of an odd change).
        EXPECT_LE(std::abs((fitted.left + fitted.right) - (c.frame.left + c.frame.right)), 1);
    }
}

TEST(DialogToolTips, LongTipsBreakAtTheFirstSpaceFromByteSixtyAndCutsKeepCharactersWhole)
{
    // Builds a tip of the given length with spaces at the given offsets, which must lie below the
    // length.
    auto text = [](std::vector<std::size_t> spaces, std::size_t length) {
        std::string t(length, 'x');
        for (std::size_t s : spaces)
            t[s] = ' ';
        return t;
    };
    // A break needs more than 80 bytes, a space before byte 60 and another from byte 60 on. In the
    // first case the space at 58 comes too early to be the break, so it falls at 70. In the last
    // one a space at 60 itself counts.
    const struct
    {
        std::string tip;
        std::size_t breakAt; // npos: unbroken
    } cases[] = {
        {text({10, 58, 70}, 100), 70},
        {text({10, 58}, 100), std::string::npos}, // only spaces before byte 60
        {text({65}, 100), std::string::npos},     // no early space
        {text({10, 70}, 80), std::string::npos},  // exactly 80 bytes
        {text({10, 60}, 81), 60},
    };
    for (const auto& c : cases) {
        const std::string broken = BreakToolTipText(c.tip);
        EXPECT_EQ(broken.find('\n'), c.breakAt) << c.tip;
        // The line break takes the place of the space, so the length does not change.
        EXPECT_EQ(broken.size(), c.tip.size());
    }
    // A cut at 511 units that would split a surrogate pair leaves the pair out whole.
    std::u16string tip(510, u'a');
    // This character takes two UTF-16 units, at offsets 510 and 511. A cut at 511 would keep the
    // first half alone, so the result ends at 510, while a cut at 512 keeps the whole pair.
    tip += u"\U0001F600";
    tip += u"bc";
    EXPECT_EQ(CutToolTipText(tip, 511), std::u16string(510, u'a'));
    EXPECT_EQ(CutToolTipText(tip, 512).size(), 512u);
    EXPECT_EQ(CutToolTipText(u"short", 511), u"short");
}

TEST_F(FloatingPanelTest, ApplicationFrameModeIsAskedOfTheHookTheApplicationRegisters)
{
    EXPECT_FALSE(GSFloatingPanel::IsApplicationFrameModeActive());
    // Static, so that the query below can read it without capturing anything. It is false again
    // when the test ends, ready for another run in the same process.
    static bool mode = false;
    GSFloatingPanel::SetFrameModeQuery([] { return mode; });
    EXPECT_FALSE(GSFloatingPanel::IsApplicationFrameModeActive());
    mode = true;
    EXPECT_TRUE(GSFloatingPanel::IsApplicationFrameModeActive());
    // In frame mode the default parent is whichever window is active, otherwise it is the main
    // window. The query is asked again on each call, so changing the variable is enough to switch.
    EXPECT_EQ(GSFloatingPanel::GetDefaultPanelParent(nullptr), CWnd::FromHandle(GetActiveWindow()));
    mode = false;
    EXPECT_EQ(GSFloatingPanel::GetDefaultPanelParent(nullptr), frame);
    // The query belongs to the class and would stay in force for later tests.
    GSFloatingPanel::SetFrameModeQuery(nullptr);
}

namespace {

// The first folder variable wins, then the second, then the current directory. A variable that is
// set but empty counts as not set, so the path never starts with a bare slash by accident.
void KeepScreenshot(const PixelSurface& shot, const std::string& name)
{
    const char* folder = std::getenv("QM_SCREENSHOT_DIR");
    if (!folder || !folder[0])
        folder = std::getenv("QM_TEST_TMP");
    const std::string path = std::string(folder && folder[0] ? folder : ".") + "/" + name + ".png";
    EXPECT_TRUE(SavePixelSurfacePng(shot, path)) << path;
}

// Covers the frame and the children as well as the window itself, and paints before it returns, so
// that a screenshot taken next shows the current state.
void PaintEverything(WindowHandle window)
{
    (void)RedrawWindow(window, nullptr,
                       kRedrawInvalidate | kRedrawErase | kRedrawAllChildren | kRedrawFrame |
                           kRedrawUpdateNow);
}

} // namespace

// The result is again the item number less one: Enter for item 1 gives 0, Escape and a click on
// item 2 give 1, and a click on item 3 gives 2.
TEST_F(FloatingPanelTest, TheAlertPanelShowsItsMessageWithTheFirstButtonRightmostAndAnswersByButton)
{
    RegisterAlertDialog();
    const struct
    {
        std::function<void(WindowHandle)> answer;
        std::int16_t result;
    } cases[] = {
        {[this](WindowHandle) { Key(kKeyReturn); }, 0},
        {[this](WindowHandle) { Key(kKeyEscape); }, 1},
        {[this](WindowHandle w) {
             Click(GetChildWithId(w, 3), Point{5, 5});
         },
         2},
        {[this](WindowHandle w) {
             Click(GetChildWithId(w, 2), Point{5, 5});
         },
         1},
    };
    for (const auto& c : cases) {
        std::int32_t x[3] = {0, 0, 0};
        bool allVisible = true;
        std::u16string message, title;
        TimerWindow timer([&] {
            // RunAlertPanel hands out no panel object, so the window is found as the active one
            // while the alert is running.
            const WindowHandle window = GetActiveWindow();
            for (int i = 0; i < 3; ++i) {
                const WindowHandle button = GetChildWithId(window, std::uint64_t(i + 1));
                // Left edges on the screen are enough to compare the order. The first button must
                // have the largest one and the third the smallest.
                x[i] = GetWindowRect(button).left;
                allVisible = allVisible && IsWindowVisible(button);
            }
            message = GetWindowText(GetChildWithId(window, kAlertMessageItem));
            title = GetWindowText(window);
            // The answer closes the alert, so the texts and positions have to be read before it.
            c.answer(window);
        });
        EXPECT_EQ(RunAlertPanel(GSString("Replace"), GSString("Replace the file?"), GSString("Replace"),
                                GSString("Cancel"), GSString("Keep both"), GSString("")),
                  c.result);
        EXPECT_TRUE(allVisible);
        EXPECT_GT(x[0], x[1]);
        EXPECT_GT(x[1], x[2]);
        EXPECT_EQ(message, u"Replace the file?");
        EXPECT_EQ(title, u"Replace");
    }
    SetAlertRunner(nullptr);
}

// The checks are few: the pictures are there to be looked at, and the test itself fails on a wrong
// answer or a file that cannot be written.
TEST_F(FloatingPanelTest, PicturesOfAModalPanelAndTheAlertPanelInBothThemes)
{
    RegisterAlertDialog();
    for (bool dark : {false, true}) {
        ui_test::DarkInterfaceScope scope(dark);
        // The main window was painted before the theme was chosen, so it is drawn again for each
        // theme.
        PaintEverything(frame->GetSafeHwnd());
        {
            std::vector<std::string> log;
            LoggingPanel panel(log);
            TimerWindow timer([&] {
                // The main window steps aside, so that the panel shows on its own.
                frame->ShowWindow(ShowCommand::Hide);
                PaintEverything(panel.GetNativeWindow());
                Pump();
                KeepScreenshot(backend.Screenshot(0xFF000000u),
                               std::string("panel_modal_") + (dark ? "dark" : "light"));
                // Ends the run only after the picture has been taken, because the window is gone
                // afterwards.
                panel.EndModal(1);
            });
            EXPECT_EQ(panel.RunModal(), 1);
        }
        TimerWindow timer([&] {
            frame->ShowWindow(ShowCommand::Hide);
            PaintEverything(GetActiveWindow());
            Pump();
            KeepScreenshot(backend.Screenshot(0xFF000000u),
                           std::string("panel_alert_") + (dark ? "dark" : "light"));
            Key(kKeyEscape);
        });
        EXPECT_EQ(RunAlertPanel(GSString(""),
                                GSString("The picture has unsaved changes. Save them before closing?"),
                                GSString("Save"), GSString("Cancel"), GSString("Don't save"), GSString("")),
                  1);
    }
    SetAlertRunner(nullptr);
}

// The application framework on the headless window system: window objects, subclassing and
// reflection, the run loop's pre-translation and idle pass, modal and modeless dialogs, MDI frames,
// and the native scroll bar.

#include "foundation/object/GSActionObject.h"
#include "foundation/services/GSSystemHelpers.h"
#include "foundation/tests/TestApplication.h"
#include "platform/window/headless/HeadlessBackend.h"
#include "ui/framework/CDialog.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/framework/CWinApp.h"
#include "ui/native/ScrollBar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// The windows, actions and MDI children below append a line to this shared log when something
// reaches them, and the tests compare the whole vector with what they expect. That checks the
// order and also that nothing extra arrived. The log outlives a single test, so the fixture
// empties it at the start, and tests clear it again to drop the entries of their own set-up.
std::vector<std::string> g_log;

// Runs the window system around each test. Windows that a test holds as locals are destroyed when
// its body returns, which is before TearDown stops the window system, so their destructors can
// still destroy the native windows.
class FrameworkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        ASSERT_TRUE(app.StartWindows(backend));
    }
    void TearDown() override { app.StopWindows(); }

    // Handles what waits, as the main loop would.
    void Pump()
    {
        // The loop ends when no message was handled. The guard stops it after 10000 messages, so
        // that a window that keeps posting to itself fails a test instead of hanging it.
        for (int guard = 0; guard < 10000 && PumpOneMessage(false); ++guard) {
        }
    }
    void Click(WindowHandle window, Point client)
    {
        // Input is injected in screen coordinates, while callers give a point relative to the
        // window they mean. Press and release are both injected before the pump runs.
        Point screen = ClientToScreen(window, client);
        InjectMouseButton(MouseButton::Left, true, screen);
        InjectMouseButton(MouseButton::Left, false, screen);
        Pump();
    }

    // Declared before app, so it is destroyed after it: the application was started on this
    // backend by reference.
    HeadlessBackend backend{1024, 768};
    CWinApp app;
};

// A window that logs the notifications it gets and answers the reflected ones when told to.
class LoggingWnd : public CWnd
{
public:
    explicit LoggingWnd(std::string name, bool handlesReflection = false)
        : m_name(std::move(name)), m_handlesReflection(handlesReflection)
    {
    }
    // Logs the reflected message whether or not it is handled. The result is written only when the
    // answer is true; 7 is a marker that lets a test see that the reply came from the control and
    // not from the parent.
    bool OnChildNotify(std::uint32_t message, std::uint64_t wParam, std::int64_t,
                       std::intptr_t* result) override
    {
        g_log.push_back(m_name + " reflected " + std::to_string(message) + ":" +
                        std::to_string(LowWord(wParam)));
        if (m_handlesReflection)
            *result = 7;
        return m_handlesReflection;
    }
    bool PreTranslateMessage(const LoopMessage& message) override
    {
        // With consumeKey left at 0 no ordinary key matches, so a window takes part in
        // pre-translation without stopping anything unless a test names a key.
        if (message.kind == msg::KeyDown && message.wParam == consumeKey) {
            g_log.push_back(m_name + " pretranslated");
            return true;
        }
        return false;
    }
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        // Only keys and scroll messages are logged, which keeps paints and activation out of the
        // comparisons. A key gives "inner 256:65"; a scroll message adds the position from the
        // high word, as in "parent <message>:<code>@45".
        if (message == msg::KeyDown || message == msg::VScroll || message == msg::HScroll)
            g_log.push_back(m_name + " " + std::to_string(message) + ":" + std::to_string(LowWord(wParam)) +
                            (message == msg::KeyDown ? "" : "@" + std::to_string(HighWord(wParam))));
        // Logging does not change the handling: the message goes on to the framework, which is
        // what calls OnChildNotify and OnCommand.
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::uint64_t consumeKey = 0;

protected:
    // Reached only when the control did not take the reflected notification, so this entry in the
    // log shows that the parent got its turn.
    bool OnCommand(std::uint64_t wParam, std::int64_t) override
    {
        g_log.push_back(m_name + " command " + std::to_string(LowWord(wParam)));
        return true;
    }

private:
    std::string m_name;
    bool m_handlesReflection;
};

// A window class of the window system that the framework does not know.
std::intptr_t PlainProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                             std::int64_t lParam)
{
    // The marker 100 proves that a message came through to this procedure after the subclassing
    // object passed it on.
    if (message == msg::User)
        return 100;
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

// Lets a test run code from inside message dispatch, where states such as busy can be observed.
// Both functions may stay empty; they are tested before the call because calling an empty
// std::function throws.
class HookWnd : public CWnd
{
public:
    std::function<void()> hook;
    std::function<void()> onTimer;
    void OnTimer(std::uint64_t) override
    {
        if (onTimer)
            onTimer();
    }
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        // The hook runs before the framework sees the message, on the stack of whatever loop
        // dispatched it.
        if (message == msg::User && hook)
            hook();
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Writes its label when performed, so the order in which the idle pass runs its actions can be
// read from the log.
class Counting : public GSActionObject
{
public:
    explicit Counting(std::string label) : m_label(std::move(label)) {}
    void Perform() override { g_log.push_back(m_label); }

private:
    std::string m_label;
};

} // namespace

// ---- window objects -----------------------------------------------------------------------------------

TEST_F(FrameworkTest, ControlNotificationsAreReflectedToTheControlFirst)
{
    LoggingWnd parent("parent");
    ASSERT_TRUE(parent.Create("", u"", kStylePopup | kStyleVisible, Rect{0, 0, 200, 200}, nullptr, 0));
    for (bool handled : {true, false}) {
        g_log.clear();
        // The control lives for one pass of the loop and takes its window along, so the identifier
        // 12 is free again for the second pass.
        LoggingWnd control("control", handled);
        ASSERT_TRUE(control.Create("", u"", kStyleChild | kStyleVisible, Rect{0, 0, 50, 20}, &parent, 12));
        EXPECT_EQ(parent.GetDlgItem(12), &control);
        // The low word names the control and the high word the notification; the handle in the
        // last argument identifies the sending control. The low word is what the log shows after
        // the colon.
        std::intptr_t answer = parent.SendMessage(msg::Command, PackWords(12, kButtonClicked),
                                                  std::int64_t(control.GetSafeHwnd()));
        if (handled) {
            EXPECT_EQ(g_log, (std::vector<std::string>{"control reflected 273:12"}));
            EXPECT_EQ(answer, 7);
        } else {
            EXPECT_EQ(g_log, (std::vector<std::string>{"control reflected 273:12", "parent command 12"}));
        }
    }
}

TEST_F(FrameworkTest, SubclassingRoutesMessagesThroughTheObjectAndBack)
{
    WindowClass plain;
    plain.name = "PlainForSubclassing";
    plain.procedure = &PlainProcedure;
    // The class is registered only if its name is not found, so the test can run again where an
    // earlier registration still stands.
    if (!FindWindowClass(plain.name)) {
        ASSERT_TRUE(RegisterWindowClass(plain));
    }
    CreateParams params;
    params.className = plain.name;
    params.style = kStylePopup;
    params.frame = Rect{0, 0, 10, 10};
    WindowHandle window = CreateWindow(params);
    ASSERT_NE(window, kNoWindow);

    LoggingWnd object("object");
    object.consumeKey = kKeyEscape;
    ASSERT_TRUE(object.SubclassWindow(window));
    EXPECT_EQ(CWnd::FromHandle(window), &object);
    // The temporary object is refused and destroyed at once. That must not disturb the window: the
    // messages sent next still go through the first object.
    EXPECT_FALSE(LoggingWnd("other").SubclassWindow(window)); // one object per window
    // Messages the object does not handle reach the earlier procedure.
    EXPECT_EQ(SendWindowMessage(window, msg::User), 100);
    // Sent directly and not through the queue, so pre-translation plays no part. The log has this
    // one entry because msg::User above is not a kind that the object logs.
    SendWindowMessage(window, msg::KeyDown, kKeyA);
    EXPECT_EQ(g_log, (std::vector<std::string>{"object 256:65"}));

    // Unsubclassing gives the window back alive, with its earlier procedure. The object no longer
    // takes it along, so the test has to destroy it itself.
    EXPECT_EQ(object.UnsubclassWindow(), window);
    EXPECT_EQ(GetWindowProcedure(window), &PlainProcedure);
    EXPECT_EQ(CWnd::FromHandle(window), nullptr);
    ASSERT_TRUE(DestroyWindow(window));
}

TEST_F(FrameworkTest, AnObjectGoingAwayTakesItsWindowAlong)
{
    // Kept outside the inner scope, because the object can no longer be asked for its handle once
    // it is gone.
    WindowHandle window;
    {
        CWnd object;
        ASSERT_TRUE(object.Create("", u"title", kStylePopup, Rect{0, 0, 10, 10}, nullptr, 0));
        window = object.GetSafeHwnd();
        EXPECT_EQ(GetWindowText(window), u"title");
    }
    EXPECT_FALSE(IsWindow(window));
}

// ---- the run loop ----------------------------------------------------------------------------------------

TEST_F(FrameworkTest, MessagesArePreTranslatedUpTheParents)
{
    LoggingWnd outer("outer");
    ASSERT_TRUE(outer.Create("", u"", kStylePopup | kStyleVisible, Rect{0, 0, 200, 200}, nullptr, 0));
    LoggingWnd inner("inner");
    ASSERT_TRUE(inner.Create("", u"", kStyleChild | kStyleVisible, Rect{0, 0, 50, 50}, &outer, 1));
    outer.consumeKey = kKeyReturn;
    // Keys go to the window with the focus. Pumping and clearing afterwards removes whatever the
    // focus change caused, so that the log starts with the injected keys.
    inner.SetFocus();
    Pump();
    g_log.clear();
    InjectKey(kKeyReturn, true);
    InjectKey(kKeyA, true, 0, false, u'a');
    // Return is offered to inner first, whose consumeKey is 0, and then to outer, which takes it.
    // It is therefore never dispatched, and inner logs no key message for it.
    Pump();
    // Return is taken by the outer window before dispatch; A reaches the inner one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer pretranslated", "inner 256:65"}));
}

TEST_F(FrameworkTest, TheIdlePassRunsTheApplicationsActionsInOrder)
{
    TestApplication services;
    auto* first = new Counting("idle 1");
    auto* second = new Counting("idle 2");
    services.AddIdleAction(first);
    services.AddIdleAction(second);

    auto* deferred = new Counting("deferred");
    // A deferred action runs once, after the idle actions, while idle actions run in every turn:
    // turn 0 logs "idle 1", "idle 2", "deferred" and turn 1 only "idle 1", "idle 2".
    services.AddDeferredAction(deferred);

    bool inputHookRan = false;
    app.AddIdleHook(CWinApp::IdleStage::Input, [&] { inputHookRan = true; });

    EXPECT_TRUE(app.OnIdle(0));  // the framework wants one more turn
    EXPECT_FALSE(app.OnIdle(1)); // ... and no third
    EXPECT_TRUE(inputHookRan);
    EXPECT_EQ(g_log, (std::vector<std::string>{"idle 1", "idle 2", "deferred", "idle 1", "idle 2"}));
    EXPECT_EQ(services.idlePasses, 2);

    // When the application stops running, the idle turn ends the loop.
    services.running = false;
    // Turn 0 asked for another turn above; with the application no longer running it answers false
    // and leaves a quit message instead.
    EXPECT_FALSE(app.OnIdle(0));
    LoopMessage quit;
    // The range from quit to quit picks out that message alone, whatever else is waiting, and
    // takes it from the queue. Its wParam is the exit code.
    ASSERT_TRUE(GetMainMessageLoop().Peek(quit, true, kLoopMessageQuit, kLoopMessageQuit));
    EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(FrameworkTest, TheRunLoopIdlesBetweenMessagesAndDrivesTheDeferredActions)
{
    TestApplication services;
    CWnd window;
    ASSERT_TRUE(window.Create("", u"", kStylePopup, Rect{0, 0, 10, 10}, nullptr, 0));
    // An action that a worker queued; the idle pass runs it, and the next one ends the loop.
    struct Quitting : GSActionObject
    {
        // A local struct cannot capture the test's variables, so the services are handed in
        // through this pointer.
        TestApplication* services;
        void Perform() override
        {
            g_log.push_back("deferred");
            // Does not stop the loop at once: the following idle pass sees the flag and posts the
            // quit message that makes Run return 0.
            services->running = false;
        }
    };
    auto* action = new Quitting;
    action->services = &services;
    services.AddDeferredAction(action);

    // Gives the loop a message to dispatch, which the count of armed timers below relies on.
    ASSERT_TRUE(window.PostMessage(msg::User));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"deferred"}));
    EXPECT_GE(services.armed, 1); // every dispatched message gives the deferred timer its chance
}

TEST_F(FrameworkTest, TimersDoNotStartIdlePasses)
{
    TestApplication services;
    HookWnd window;
    ASSERT_TRUE(window.Create("", u"", kStylePopup, Rect{0, 0, 10, 10}, nullptr, 0));
    int timers = 0;
    window.onTimer = [&] {
        // The fifth tick ends Run with exit code 0. If ticks started idle passes, the count
        // checked below would grow past the two turns of the first idle period.
        if (++timers == 5)
            PostQuitMessage(0);
    };
    ASSERT_TRUE(SetWindowTimer(window.GetSafeHwnd(), 1, 10));
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(timers, 5);
    // One idle period before the first timer (its two turns), none after the timers.
    EXPECT_EQ(services.idlePasses, 2);
}

TEST_F(FrameworkTest, IdleMessagesAreAllButTimersPaintsAndStillPointers)
{
    struct Case
    {
        std::uint32_t kind;
        Point at;
        bool idle;
    };
    // The order matters, because the application remembers the pointer position between calls. The
    // first move to (5, 5) counts, the second to the same point does not, and (6, 5) counts again.
    const Case cases[] = {
        {msg::Timer, {}, false},          {msg::Paint, {}, false},         {msg::KeyDown, {}, true},
        {msg::MouseMove, {5, 5}, true},   {msg::MouseMove, {5, 5}, false}, {msg::MouseMove, {6, 5}, true},
        {msg::LButtonDown, {6, 5}, true}, {msg::User + 2, {}, true},
    };
    for (const Case& c : cases) {
        LoopMessage message;
        message.kind = c.kind;
        message.target = 1;
        message.x = c.at.x;
        message.y = c.at.y;
        EXPECT_EQ(app.IsIdleMessage(message), c.idle) << c.kind;
    }
}

TEST_F(FrameworkTest, BusyStateSwallowsInputButKeepsTheEscapeKey)
{
    struct Case
    {
        std::uint32_t kind;
        std::uint64_t wParam;
        bool captured;
        bool consumed;
    };
    // Each row gives the message, whether the window holds the capture, and whether
    // pre-translation should swallow it. The two kHit rows differ only in the part of the frame
    // that was hit: the close button is blocked, the caption is not.
    const Case cases[] = {
        {msg::KeyDown, kKeyEscape, false, true}, // the busy key handler takes Escape
        {msg::KeyDown, kKeyA, false, false},
        {msg::Char, 'a', false, true},
        {msg::LButtonDown, 0, false, true},
        {msg::LButtonDown, 0, true, false}, // a window holding the capture still gets its mouse
        {msg::NcLButtonDown, std::uint64_t(kHitClose), false, true},
        {msg::NcLButtonDown, std::uint64_t(kHitCaption), false, false},
        {msg::Paint, 0, false, false},
    };
    HookWnd window;
    ASSERT_TRUE(window.Create("", u"", kStylePopup | kStyleVisible, Rect{0, 0, 10, 10}, nullptr, 0));
    app.SetBusyKeyHandler([](const LoopMessage& m) { return m.wParam == kKeyEscape; });
    // The busy state of a long operation: the pumping Escape check dispatching a message.
    bool ran = false;
    // The checks sit in the hook because the busy state lasts only while CheckEscape is pumping.
    window.hook = [&] {
        ran = true;
        EXPECT_TRUE(IsBusy());
        for (const Case& c : cases) {
            // The capture is set for the one row that needs it and released after every row, so
            // that it does not leak into the next.
            if (c.captured)
                SetCapture(window.GetSafeHwnd());
            LoopMessage message;
            message.kind = c.kind;
            message.wParam = c.wParam;
            message.target = window.GetSafeHwnd();
            // Asked directly with a message built here, not through the queue, so the result
            // depends on the rule alone.
            EXPECT_EQ(app.PreTranslateMessage(message), c.consumed) << c.kind << " " << c.wParam;
            ReleaseCapture();
        }
    };
    // Posted, not sent: sending would run the hook right away, outside the busy state. CheckEscape
    // then finds the message and dispatches it.
    ASSERT_TRUE(window.PostMessage(msg::User));
    EXPECT_FALSE(CheckEscape(true));
    // Without this the test would pass unnoticed if the hook, and all the checks in it, never ran.
    EXPECT_TRUE(ran);
    LoopMessage character;
    character.kind = msg::Char;
    character.target = window.GetSafeHwnd();
    // The same kind of message was swallowed in the table above. It passes now because the busy
    // state ended with CheckEscape.
    EXPECT_FALSE(app.PreTranslateMessage(character));
}

// ---- dialogs
// -------------------------------------------------------------------------------------------------

namespace {

// DoModal does not return until the dialog ends, so the test's code has to run inside the modal
// loop. A timer started at initialisation calls the given function there once.
class TimedDialog : public CDialog
{
public:
    TimedDialog(CWnd* owner, std::function<void(TimedDialog&)> onTimer)
        : CDialog(u"Dialog", Rect{100, 100, 300, 250}, owner), m_onTimer(std::move(onTimer))
    {
    }
    bool OnInitDialog() override { return SetWindowTimer(m_hWnd, 1, 50); }
    void OnTimer(std::uint64_t) override
    {
        (void)KillWindowTimer(m_hWnd, 1);
        // The timer has already been stopped, so the function runs once even when it leaves the
        // dialog open, as the one that only injects Escape does.
        m_onTimer(*this);
    }

private:
    std::function<void(TimedDialog&)> m_onTimer;
};

} // namespace

TEST_F(FrameworkTest, AModalDialogDisablesItsOwnerUntilItEnds)
{
    // Made with new because the frame deletes itself when its window is destroyed; an object on
    // the stack would be deleted wrongly.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 640, 480}));
    frame->ShowWindow(ShowCommand::Show);
    // The first dialog is given no owner. The main window stands in for it, which is why the frame
    // is expected to be disabled.
    app.m_pMainWnd = frame;
    app.m_ready = true;
    WindowHandle owner = frame->GetSafeHwnd();
    // These states exist only while the dialog is up, so the function records them and they are
    // checked after DoModal returns.
    bool ownerDisabled = false, modalState = false, dialogActive = false;
    TimedDialog dialog(nullptr, [&](TimedDialog& self) {
        ownerDisabled = !IsWindowEnabled(owner);
        modalState = app.IsModalStateActive();
        dialogActive = app.GetModalWindow() == self.GetSafeHwnd();
        self.EndDialog(42);
    });
    EXPECT_EQ(dialog.DoModal(), 42);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(modalState);
    EXPECT_TRUE(dialogActive);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_FALSE(app.IsModalStateActive());
    EXPECT_FALSE(dialog.IsBound());
    EXPECT_EQ(GetActiveWindow(), owner);

    // Escape ends a modal dialog with Cancel; the quit message ends it with -1 and stays queued.
    TimedDialog escaping(frame, [](TimedDialog&) { InjectKey(kKeyEscape, true); });
    EXPECT_EQ(escaping.DoModal(), kDialogCancel);
    // Releases the key pressed from inside the dialog, so that Escape is not left held down for
    // the rest of the test.
    InjectKey(kKeyEscape, false);
    TimedDialog quitting(frame, [](TimedDialog&) { PostQuitMessage(5); });
    // The dialog's result is -1, not the exit code 5. The quit message remains for the outer loop
    // and is taken out by the Peek below.
    EXPECT_EQ(quitting.DoModal(), -1);
    EXPECT_TRUE(IsWindowEnabled(owner));
    LoopMessage quit;
    ASSERT_TRUE(GetMainMessageLoop().Peek(quit, true, kLoopMessageQuit, kLoopMessageQuit));

    // A modeless dialog leaves its owner enabled.
    CDialog modeless(u"Tools", Rect{50, 50, 150, 150}, frame);
    ASSERT_TRUE(modeless.CreateModeless());
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(GetOwnerWindow(modeless.GetSafeHwnd()), owner);
    // Outside a modal loop, ending the dialog unbinds its window at once, without any pumping.
    modeless.EndDialog(kDialogOk);
    EXPECT_FALSE(modeless.IsBound());
    ASSERT_TRUE(frame->DestroyWindow()); // the frame deletes itself
}

// ---- MDI
// ------------------------------------------------------------------------------------------------------

namespace {

class LoggingChild : public CMDIChildWnd
{
public:
    explicit LoggingChild(std::string name) : m_name(std::move(name)) {}
    void OnMDIActivate(bool active) override { g_log.push_back(m_name + (active ? " on" : " off")); }

private:
    std::string m_name;
};

// Gives each MDI child an active view, which is the window that takes the focus and the clicks in
// the test below.
class PlainView : public CView
{
public:
    void OnDraw(PaintContext& context) override { FillRect(context, GetClientRect(), 0xFF336699u); }
};

} // namespace

TEST_F(FrameworkTest, MdiChildrenActivateStackTileAndCascade)
{
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 900, 700}));
    frame->ShowWindow(ShowCommand::Show);
    CMDIClientWnd& client = frame->GetMDIClient();
    EXPECT_EQ(frame->GetDlgItem(kFirstPaneId), &client);
    // The edge is 2 pixels on each side, 4 in all. The same 2 pixels are subtracted again when the
    // cascade is checked.
    EXPECT_EQ(client.GetClientRect().Width(), frame->GetClientRect().Width() - 4); // its client edge

    std::vector<LoggingChild*> children;
    for (const char* name : {"A", "B", "C"}) {
        auto* child = new LoggingChild(name);
        // Builds a title of one character by widening the first char of the name, which is enough
        // for the plain letters used here.
        ASSERT_TRUE(child->CreateChild(std::u16string(name, name + 1), Rect{0, 0, 300, 200}, *frame));
        auto* view = new PlainView;
        ASSERT_TRUE(view->CreateView(*child));
        children.push_back(child);
    }
    // Each new child becomes the active one, and the old one is told that it is off before the new
    // one is told that it is on.
    EXPECT_EQ(g_log, (std::vector<std::string>{"A on", "A off", "B on", "B off", "C on"}));
    EXPECT_EQ(frame->MDIGetActive(), children[2]);
    // The list of children runs from the top of the stack down, so the active child stands at the
    // front.
    EXPECT_EQ(client.Children().front(), children[2]);
    EXPECT_EQ(GetFocus(), children[2]->GetActiveView()->GetSafeHwnd()); // the frame hands the focus on

    // Cascade: the bottom child first, each 24 pixels further.
    frame->MDICascade();
    EXPECT_EQ(children[0]->GetWindowRect().left - client.GetWindowRect().left - 2, 0);
    // The stack is C, B, A from the top, so A is placed at 0, B at 24 and C at 48.
    EXPECT_EQ(children[2]->GetWindowRect().left - children[1]->GetWindowRect().left, 24);

    // A click on the view of a child below activates that child.
    Pump();
    g_log.clear();
    // The cascade leaves this point open to a click: B starts 24 pixels to the right of A, so the
    // corner of A's view is not covered.
    Click(children[0]->GetActiveView()->GetSafeHwnd(), Point{3, 3});
    EXPECT_EQ(g_log, (std::vector<std::string>{"C off", "A on"}));
    EXPECT_EQ(frame->MDIGetActive(), children[0]);
    EXPECT_EQ(client.Children().front(), children[0]);

    // Tiling side by side.
    frame->MDITile(false);
    Rect area = client.GetClientRect();
    for (std::size_t i = 0; i < 3; ++i) {
        Rect r = children[i]->GetWindowRect();
        Point origin = ClientToScreen(client.GetSafeHwnd(), Point{0, 0});
        // The width is divided as an integer, so up to 2 pixels may be left over at the right.
        EXPECT_EQ(r.Width(), area.Width() / 3);
        EXPECT_EQ(r.Height(), area.Height());
        // Accepts each column start, 0, one width or two widths, because the test does not fix
        // which child gets which column.
        EXPECT_EQ((r.left - origin.x) % (area.Width() / 3), 0);
    }

    // Closing the active child activates the next one.
    g_log.clear();
    // This child became the active one through the click above, so destroying it makes the frame
    // choose another.
    ASSERT_TRUE(children[0]->DestroyWindow());
    EXPECT_NE(frame->MDIGetActive(), nullptr);
    EXPECT_EQ(client.Children().size(), 2u);
    ASSERT_TRUE(frame->DestroyWindow());
}

// ---- the native scroll bar
// ------------------------------------------------------------------------------------

TEST_F(FrameworkTest, TheScrollBarTellsItsParentEveryStep)
{
    LoggingWnd parent("parent");
    ASSERT_TRUE(parent.Create("", u"", kStylePopup | kStyleVisible, Rect{0, 0, 200, 300}, nullptr, 0));
    CWnd bar;
    ASSERT_TRUE(bar.Create(kScrollBarClassName, u"", kStyleChild | kStyleVisible | kScrollBarVertical,
                           Rect{0, 0, 17, 200}, &parent, 5));
    ScrollInfo info;
    info.mask = kScrollInfoAll;
    info.minimum = 0;
    info.maximum = 99;
    info.page = 10;
    // The page takes part in the limit: with the range 0 to 99 and a page of 10, the last position
    // is 99 - 10 + 1 = 90.
    info.position = 500; // kept within the range: 100 - 10
    EXPECT_EQ(SetScrollBarInfo(bar.GetSafeHwnd(), info, true), 90);
    info.position = 0;
    EXPECT_EQ(SetScrollBarInfo(bar.GetSafeHwnd(), info, true), 0);
    Pump();

    // Builds the line that LoggingWnd writes for a vertical scroll message. The position stays 0
    // for the codes that do not carry one.
    auto code = [](std::uint32_t c, std::int32_t position = 0) {
        return "parent " + std::to_string(msg::VScroll) + ":" + std::to_string(c) + "@" +
               std::to_string(position);
    };
    struct Case
    {
        const char* name;
        Point press;
        std::vector<Point> moves;
        // Milliseconds of the backend's virtual time for which the button stays down before it is
        // released.
        std::uint64_t hold;
        std::vector<std::string> expected;
    };
    // The parent only logs and sets no new position, so each case starts with the thumb at
    // position 0. In the drag, 75 pixels from 20 to 95 give 45, half of the range of 90. The
    // second move to 95 changes nothing and sends nothing, and 400, past the end of the bar, is
    // held at 90.
    const Case cases[] = {
        {"up arrow", {8, 5}, {}, 0, {code(kScrollLineUp), code(kScrollEnd)}},
        {"down arrow", {8, 195}, {}, 0, {code(kScrollLineDown), code(kScrollEnd)}},
        {"track below the thumb", {8, 100}, {}, 0, {code(kScrollPageDown), code(kScrollEnd)}},
        {"held arrow repeats",
         {8, 195},
         {},
         450,
         {code(kScrollLineDown), code(kScrollLineDown), code(kScrollLineDown), code(kScrollEnd)}},
        {"thumb drag",
         {8, 20},
         {{8, 95}, {8, 95}, {8, 400}},
         0,
         {code(kScrollThumbTrack, 45), code(kScrollThumbTrack, 90), code(kScrollThumbPosition, 90),
          code(kScrollEnd)}},
    };
    for (const Case& c : cases) {
        g_log.clear();
        WindowHandle handle = bar.GetSafeHwnd();
        // The press is pumped before the moves are injected, so the bar is already tracking when
        // they arrive.
        InjectMouseButton(MouseButton::Left, true, ClientToScreen(handle, c.press));
        Pump();
        for (Point move : c.moves) {
            InjectMouseMove(ClientToScreen(handle, move));
            Pump();
        }
        // Time goes on in steps of 10 with a pump after each, so a repeat timer that falls due is
        // handled before the clock moves further. A hold of 450 takes 45 steps and yields two
        // repeats after the first line step.
        for (std::uint64_t held = 0; held < c.hold; held += 10) {
            backend.Virtual().Advance(10);
            Pump();
        }
        // The release comes at the point of the press, even after a drag. The thumb case still
        // expects 90, the position last tracked.
        InjectMouseButton(MouseButton::Left, false, ClientToScreen(handle, c.press));
        Pump();
        EXPECT_EQ(g_log, c.expected) << c.name;
    }
}

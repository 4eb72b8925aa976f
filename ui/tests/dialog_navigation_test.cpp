// The keyboard interface of dialogs: Tab and Shift+Tab, arrows in groups, mnemonics, Return and
// Escape, controls that want keys, and nested modal runs.

#include "WindowTestSupport.h"

#include "ui/framework/CDialog.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/native/Button.h"
#include "ui/native/GSDialogManager.h"
#include "ui/native/GSDialogResources.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace platform;

namespace {

// Tab order: label, name field (a control that takes characters), three radio buttons (a group),
// a check box, a disabled button, Apply, OK (default), Cancel.
const char* const kForm = R"(size 220 120
style popup caption sysmenu
item Static 100 "&Name:" 7 9 30 8 visible
item Chars 101 "" 40 7 100 12 visible tabstop group
item Button 201 "&Small" 7 30 60 10 visible tabstop group autoradiobutton
item Button 202 "&Medium" 7 42 60 10 visible autoradiobutton
item Button 203 "&Large" 7 54 60 10 visible autoradiobutton
item Button 301 "&Lock" 7 70 60 10 visible tabstop group autocheckbox
item Button 302 "Off" 7 84 40 14 visible tabstop group disabled
item Button 303 "&Apply" 50 100 50 14 visible tabstop
item Button 1 "OK" 110 100 50 14 visible tabstop defpushbutton
item Button 2 "Cancel" 164 100 50 14 visible tabstop
)";

// A control that takes characters but leaves Tab, arrows, Return and Escape to the dialog; with
// wantsAll it takes every key.
bool gWantsAll = false;
std::intptr_t CharsProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                             std::int64_t lParam)
{
    if (message == msg::GetDlgCode)
        return gWantsAll ? kDialogCodeWantAllKeys : kDialogCodeWantChars;
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

class RecordingDialog : public CDialog
{
public:
    using CDialog::CDialog;
    std::vector<std::uint64_t> commands;

protected:
    bool OnCommand(std::uint64_t wParam, std::int64_t) override
    {
        commands.push_back(LowWord(wParam));
        return true;
    }
};

class DialogNavigationTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GSDialogTemplateError error;
        ASSERT_TRUE(AddDialogTemplate(9100, kForm, error)) << error.message;
        if (!FindWindowClass("Chars")) {
            WindowClass chars;
            chars.name = "Chars";
            chars.procedure = CharsProcedure;
            ASSERT_TRUE(RegisterWindowClass(chars));
        }
        gWantsAll = false;
        ASSERT_TRUE(dialog.CreateModeless()) << dialog.GetCreateError();
        Pump();
    }
    void TearDown() override
    {
        if (dialog.IsBound())
            (void)dialog.DestroyWindow();
        RemoveDialogTemplate(9100);
        WindowTest::TearDown();
    }
    WindowHandle Item(std::uint64_t id) { return GetChildWithId(dialog.GetSafeHwnd(), id); }
    std::uint64_t FocusId() { return GetWindowId(GetFocus()); }
    void Key(std::uint32_t key, bool shift = false, bool alt = false)
    {
        if (shift)
            InjectKey(kKeyShift, true);
        if (alt)
            InjectKey(kKeyMenu, true);
        Pump();
        InjectKey(key, true);
        Pump();
        InjectKey(key, false);
        if (alt)
            InjectKey(kKeyMenu, false);
        if (shift)
            InjectKey(kKeyShift, false);
        Pump();
    }

    RecordingDialog dialog{9100, nullptr};
};

} // namespace

TEST_F(DialogNavigationTest, TabAndShiftTabVisitTheTabStopsInOrderAndWrap)
{
    (void)SetFocus(Item(101));
    // The disabled button and the unchecked radio buttons after the first are passed over.
    const std::uint64_t forward[] = {201, 301, 303, 1, 2, 101, 201};
    for (std::uint64_t id : forward) {
        Key(kKeyTab);
        EXPECT_EQ(FocusId(), id);
    }
    const std::uint64_t backward[] = {101, 2, 1, 303, 301};
    for (std::uint64_t id : backward) {
        Key(kKeyTab, true);
        EXPECT_EQ(FocusId(), id);
    }
}

TEST_F(DialogNavigationTest, ArrowsMoveWithinTheGroupAndWrap)
{
    (void)SetFocus(Item(201));
    const struct
    {
        std::uint32_t key;
        std::uint64_t id;
    } steps[] = {{kKeyDown, 202}, {kKeyRight, 203}, {kKeyDown, 201}, {kKeyUp, 203}, {kKeyLeft, 202}};
    for (const auto& step : steps) {
        Key(step.key);
        EXPECT_EQ(FocusId(), step.id);
    }
    // Automatic radio buttons check themselves as the arrows reach them.
    EXPECT_EQ(SendWindowMessage(Item(202), kButtonGetCheck), kButtonChecked);
    EXPECT_EQ(SendWindowMessage(Item(203), kButtonGetCheck), kButtonUnchecked);

    // A group of one stays put; a disabled member is passed over.
    (void)SetFocus(Item(301));
    Key(kKeyDown);
    EXPECT_EQ(FocusId(), 301u);
    (void)EnableWindow(Item(202), false);
    (void)SetFocus(Item(201));
    Key(kKeyDown);
    EXPECT_EQ(FocusId(), 203u);
}

TEST_F(DialogNavigationTest, AltMnemonicsFocusTheControlAfterALabelAndClickButtons)
{
    (void)SetFocus(Item(1));
    Key('N', false, true);
    EXPECT_EQ(FocusId(), 101u); // the label names the field after it
    Key('L', false, true);      // the first "&L" is the radio button Large
    EXPECT_EQ(FocusId(), 203u);
    EXPECT_EQ(SendWindowMessage(Item(203), kButtonGetCheck), kButtonChecked);
    Key('A', false, true); // a push button is clicked
    EXPECT_EQ(dialog.commands, std::vector<std::uint64_t>({203, 303}));
    // Without Alt, a letter is a mnemonic only while the focused control takes no characters.
    dialog.commands.clear();
    (void)SetFocus(Item(1));
    Key('A');
    EXPECT_EQ(dialog.commands, std::vector<std::uint64_t>({303}));
    dialog.commands.clear();
    (void)SetFocus(Item(101));
    Key('A');
    EXPECT_TRUE(dialog.commands.empty());
}

TEST_F(DialogNavigationTest, ReturnPressesTheFocusedOrDefaultButtonAndEscapeCancels)
{
    const struct
    {
        std::uint64_t focus;
        std::uint32_t key;
        std::uint64_t command;
    } cases[] = {
        {101, kKeyReturn, 1},   // a field: the default button
        {303, kKeyReturn, 303}, // a push button: that one
        {301, kKeyReturn, 1},   // a check box: the default button
        {101, kKeyEscape, 2},   {303, kKeyEscape, 2},
    };
    for (const auto& c : cases) {
        dialog.commands.clear();
        (void)SetFocus(Item(c.focus));
        Key(c.key);
        EXPECT_EQ(dialog.commands, std::vector<std::uint64_t>({c.command})) << c.focus << " " << c.key;
    }
    // A disabled default button is not pressed.
    dialog.commands.clear();
    (void)EnableWindow(Item(1), false);
    (void)SetFocus(Item(101));
    Key(kKeyReturn);
    EXPECT_TRUE(dialog.commands.empty());
}

TEST_F(DialogNavigationTest, AControlThatWantsEveryKeyKeepsTabReturnAndEscape)
{
    gWantsAll = true;
    (void)SetFocus(Item(101));
    Key(kKeyTab);
    Key(kKeyReturn);
    Key(kKeyEscape);
    Key(kKeyDown);
    EXPECT_EQ(FocusId(), 101u);
    EXPECT_TRUE(dialog.commands.empty());
}

namespace {

class TimerWindow : public CWnd
{
public:
    explicit TimerWindow(std::function<void()> action) : m_action(std::move(action))
    {
        if (Create(kWindowClassName, u"", kStylePopup, Rect{0, 0, 1, 1}, nullptr, 0))
            (void)SetWindowTimer(m_hWnd, 1, 20);
    }
    ~TimerWindow() override
    {
        if (IsBound())
            (void)DestroyWindow();
    }

protected:
    void OnTimer(std::uint64_t) override
    {
        (void)KillWindowTimer(m_hWnd, 1);
        m_action();
    }

private:
    std::function<void()> m_action;
};

} // namespace

TEST_F(DialogNavigationTest, NestedModalRunsDisableEachOwnerUntilTheInnerEnds)
{
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 640, 480}));
    frame->ShowWindow(ShowCommand::Show);
    app.m_pMainWnd = frame;
    app.m_ready = true;
    const WindowHandle main = frame->GetSafeHwnd();

    CDialog outer(9100, nullptr);
    CDialog inner(9100, nullptr);
    bool mainDisabledInOuter = false, outerDisabledInInner = false, mainDisabledInInner = false;
    bool outerEnabledAfterInner = false;
    std::intptr_t innerResult = 0;
    TimerWindow startInner([&] {
        mainDisabledInOuter = !IsWindowEnabled(main);
        TimerWindow endInner([&] {
            outerDisabledInInner = !IsWindowEnabled(outer.GetSafeHwnd());
            mainDisabledInInner = !IsWindowEnabled(main);
            inner.EndDialog(7);
        });
        innerResult = inner.DoModal();
        outerEnabledAfterInner = IsWindowEnabled(outer.GetSafeHwnd());
        outer.EndDialog(8);
    });
    EXPECT_EQ(outer.DoModal(), 8);
    EXPECT_EQ(innerResult, 7);
    EXPECT_TRUE(mainDisabledInOuter);
    EXPECT_TRUE(outerDisabledInInner);
    EXPECT_TRUE(mainDisabledInInner);
    EXPECT_TRUE(outerEnabledAfterInner);
    EXPECT_TRUE(IsWindowEnabled(main));
    app.m_pMainWnd = nullptr;
    ASSERT_TRUE(frame->DestroyWindow());
}

// Panels and the commands of their controls: the process-wide pool of command numbers, the order in
// which a panel asks its delegates and its sub panels, the edit handler of hosted panels, the
// update lock, titles from command texts, and the translation of a panel's window texts when its
// window is built.

#include "WindowTestSupport.h"

#include "drawing/icons/GSBitmapID.h"
#include "foundation/string/GSStringTable.h"
#include "ui/cell/GSButtonField.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/native/GSDialogResources.h"
#include "ui/panel/GSAlertDialog.h"
#include "ui/panel/GSFloatingPanel.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

// A delegate that knows some commands, each with its state, and records what it carried out.
class TableDelegate : public GSMenuDelegate
{
public:
    // The log is borrowed and must outlive the delegate. A null log means that nothing is
    // recorded, as in the number pool test, which only needs distinct owners.
    TableDelegate(std::string name, std::map<std::int32_t, std::int16_t> states,
                  std::vector<std::string>* log)
        : m_name(std::move(name)), m_states(std::move(states)), m_log(log)
    {
    }
    // The table of states is not consulted here: whatever number arrives is logged behind the
    // delegate's name, for example "sub 11". A log line therefore shows which delegate the routing
    // chose.
    void DoMenuCommand(std::int32_t entry) override
    {
        if (m_log)
            m_log->push_back(m_name + " " + std::to_string(entry));
    }
    // A command that is in the table with state 0 is still known, just disabled. Only a number
    // missing from the table gives kUnknownCommand, and the routing tests rely on that difference.
    std::int16_t ValidateMenuItem(std::int32_t entry) override
    {
        auto it = m_states.find(entry);
        return it == m_states.end() ? kUnknownCommand : it->second;
    }

private:
    std::string m_name;
    std::map<std::int32_t, std::int16_t> m_states;
    std::vector<std::string>* m_log;
};

// A panel that offers an update lock. The lock is a public member so that a test can read its
// depth after locking through a child window.
class LockingPanel : public GSFloatingPanel
{
public:
    explicit LockingPanel(std::int32_t number) : GSFloatingPanel(number) {}
    // The name is compared by content, not by pointer, and a null name goes straight to the base
    // class. The answer points into the panel itself, so it is valid no longer than the panel.
    void* QueryInterface(const char* name) override
    {
        if (name && std::string(name) == "GSLockUpdateInterface")
            return &lock;
        return GSFloatingPanel::QueryInterface(name);
    }
    GSLockUpdateInterface lock;
};

} // namespace

// The pool runs from 9901 to 9950 and is shared by the whole process, so the expected numbers hold
// only if nothing is on loan at the start. The test gives back all it borrows for the same reason.
TEST(CommandNumberPool, LendsTheFirstFreeRunLongEnoughAndTakesNumbersBack)
{
    TableDelegate a("a", {}, nullptr), b("b", {}, nullptr), c("c", {}, nullptr), d("d", {}, nullptr);
    GSFloatingPanel panel(0);
    struct Step
    {
        GSMenuDelegate* registered; // null: unregister `unregistered`
        std::int32_t count;
        GSMenuDelegate* unregistered;
        std::int32_t answer;
    };
    // The steps build on each other. a takes 9901 to 9905 and b 9906 to 9908; once a has gone, c
    // gets 9901 to 9904. d needs two in a row, so it skips 9905 and gets 9909 and 9910.
    const Step steps[] = {
        {&a, 5, nullptr, 9901}, {&b, 3, nullptr, 9906},
        {nullptr, 0, &a, 0},    {&c, 4, nullptr, 9901}, // the freed run at the start
        {&d, 2, nullptr, 9909},                         // the single number left at 9905 is too short
        {&d, 0, nullptr, -1},                           // registered without numbers
    };
    for (const Step& step : steps) {
        if (step.registered)
            EXPECT_EQ(panel.RegisterMenuDelegate(step.registered, step.count), step.answer);
        else
            panel.UnregisterMenuDelegate(step.unregistered);
    }
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9901), &c);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9905), nullptr);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9906), &b);
    // 9910 is the second of d's two numbers. d still owns it although the last step registered d
    // again with a count of 0.
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9910), &d);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9900), nullptr);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9951), nullptr);

    // More than is free lends nothing and answers a number outside the pool.
    EXPECT_EQ(GSFloatingPanel::LendCommandNumbers(&a, 41), 9900);
    // The request for 41 fails although 41 numbers are free, 9905 and the 40 from 9911 to 9950: a
    // loan has to be one unbroken run. 51 is more than the whole pool holds.
    EXPECT_EQ(GSFloatingPanel::LendCommandNumbers(&a, 51), 9900);
    // A single number fits into the gap at 9905. Getting it also shows that the two refused
    // requests left nothing on loan.
    EXPECT_EQ(GSFloatingPanel::LendCommandNumbers(&a, 1), 9905);

    // A delegate that was never registered with the panel still gives its numbers back.
    panel.UnregisterMenuDelegate(&a);
    for (GSMenuDelegate* delegate : {static_cast<GSMenuDelegate*>(&b), static_cast<GSMenuDelegate*>(&c),
                                     static_cast<GSMenuDelegate*>(&d)})
        panel.UnregisterMenuDelegate(delegate);
    // All 50 numbers fit in one run only if a, b, c and d have given back everything, so this one
    // loan checks all the returns above.
    EXPECT_EQ(GSFloatingPanel::LendCommandNumbers(&a, 50), 9901);
    GSFloatingPanel::ReturnCommandNumbers(&a);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(9950), nullptr);
}

// The tree is panel with sub and sub2 below it, and subSub below sub. Each command from 11 to 13
// is known to two delegates, so its performer reveals the order of the search.
TEST(PanelCommandRouting, OwnDelegatesOldestFirstThenSubPanelsDepthFirst)
{
    constexpr std::int16_t on = 1, off = 0;
    std::vector<std::string> log;
    TableDelegate first("first", {{10, off}}, &log), second("second", {{10, on}, {11, on}}, &log);
    TableDelegate subOwn("sub", {{12, on}, {11, on}}, &log), deep("deep", {{13, on}, {12, on}}, &log);
    TableDelegate later("later", {{13, on}, {14, on}}, &log);
    GSFloatingPanel panel(0), sub(0), subSub(0), sub2(0);
    // A count of 0 puts the delegate into the panel's search without borrowing from the pool;
    // commands 10 to 14 come from the delegates' own tables. The order of these calls matters,
    // because first must be older than second.
    panel.RegisterMenuDelegate(&first, 0);
    panel.RegisterMenuDelegate(&second, 0);
    sub.RegisterMenuDelegate(&subOwn, 0);
    subSub.RegisterMenuDelegate(&deep, 0);
    sub2.RegisterMenuDelegate(&later, 0);
    sub.AddSubPanel(&subSub);
    panel.AddSubPanel(&sub);
    panel.AddSubPanel(&sub2);
    sub2.AddSubPanel(&panel); // a loop does not send the search round for ever

    struct Case
    {
        std::int32_t entry;
        std::int16_t state;
        std::string performer; // empty: nothing is carried out
    };
    const Case cases[] = {
        {10, off, ""},      // the oldest delegate knows it, disabled: it wins all the same
        {11, on, "second"}, // the panel's own delegate before the sub panel's
        {12, on, "sub"},    // the sub panel's own delegate before its sub panel's
        {13, on, "deep"},   // depth first: the sub panel's sub panel before the second sub panel
        {14, on, "later"},  // the second sub panel
        {15, 128, ""},      // nobody knows it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // All five delegates append to this one log, so it is emptied for each case.
        log.clear();
        EXPECT_EQ(panel.PanelValidateMenuItem(c.entry), c.state);
        // The panel and the delegate it hands out must agree on the state, since callers can ask
        // either.
        EXPECT_EQ(panel.GetPanelMenuDelegate()->ValidateMenuItem(c.entry), c.state);
        panel.GetPanelMenuDelegate()->DoMenuCommand(c.entry);
        EXPECT_EQ(log, c.performer.empty()
                           ? std::vector<std::string>{}
                           : std::vector<std::string>{c.performer + " " + std::to_string(c.entry)});
    }
    // Unregistering removes the delegate from the search.
    panel.UnregisterMenuDelegate(&second);
    // second is gone, so 11 is now found one level down, at subOwn, which knew it all along but
    // came later in the search.
    EXPECT_EQ(panel.PanelValidateMenuItem(11), on);
    log.clear();
    panel.PanelDoMenuCommand(11);
    EXPECT_EQ(log, std::vector<std::string>{"sub 11"});
    // Opens the loop again before the panels, which are locals, are destroyed in the reverse order
    // of their declaration.
    sub2.RemoveSubPanel(&panel);
}

// Null is the hosted panel's way of saying that it has no edit handler of its own. Setting the
// host changes the answer of the hosted panel alone; the host goes on giving its own delegate.
TEST(PanelCommandRouting, AHostedPanelLeavesEditCommandsToItsHost)
{
    GSFloatingPanel host(0), hosted(0);
    EXPECT_EQ(hosted.DialogEditHandler(nullptr), hosted.GetPanelMenuDelegate());
    hosted.SetHostPanel(&host);
    EXPECT_EQ(hosted.DialogEditHandler(nullptr), nullptr);
    EXPECT_EQ(host.DialogEditHandler(nullptr), host.GetPanelMenuDelegate());
}

// Lock answers the depth after the call. The second unlock at zero stays at 0, and the lock after
// it gives 1, so a surplus unlock does not swallow a later lock.
TEST(PanelUpdateLock, NestsAndNeverGoesBelowZero)
{
    GSLockUpdateInterface lock;
    const std::pair<bool, std::int32_t> steps[] = {{true, 1},  {true, 2},  {false, 1},
                                                   {false, 0}, {false, 0}, {true, 1}};
    for (const auto& [on, depth] : steps)
        EXPECT_EQ(lock.Lock(on), depth);
}

// The help topic comes from the menu title and is looked up in the string table, while the title
// stays untranslated. With "Curves\nCurves of the layer" the title is the last line, but the topic
// is still the entry for "Curves". Without an entry, as for "Sharpen more", the topic is the text
// itself.
TEST(PanelTitle, TakesTheMenuTitleOfACommandTextAndItsHelpTopic)
{
    const GSStringTable before = GetGlobalStringTable();
    GSStringTable table;
    ASSERT_EQ(table.SetEntry(GSString("Curves"), GSString("Gradationskurven")), 0);
    SetGlobalStringTable(table);
    struct Case
    {
        const char* text;
        bool withHelp;
        const char* title;
        const char* help; // null: the help topic stays as it was
    };
    const Case cases[] = {
        {"Adjusts the tones\nCurves...", true, "Curves", "Gradationskurven"},
        {"Adjusts the tones\nCurves\xE2\x80\xA6", true, "Curves", "Gradationskurven"},
        {"Adjusts the tones\nCurves...\bTone curves", true, "Tone curves", "Gradationskurven"},
        {"Adjusts the tones\nCurves\nCurves of the layer", true, "Curves of the layer", "Gradationskurven"},
        {"Sharpen more..", true, "Sharpen more", "Sharpen more"},
        {"Status\nLevels...", false, "Levels", nullptr},
        {"", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GSFloatingPanel panel(0);
        // The old topic makes the two outcomes distinguishable: without help it survives, while an
        // empty text with help replaces it by an empty topic.
        panel.SetHelpTopic(GSString("old"));
        panel.SetTitle(GSString::FromUtf8(c.text), c.withHelp);
        EXPECT_EQ(panel.GetTitle().ToUtf8(), c.title);
        EXPECT_EQ(panel.GetHelpTopic().ToUtf8(), c.help ? c.help : "old");
        EXPECT_EQ((panel.GetOptions() & GSFloatingPanel::kTitleWithHelp) != 0, c.withHelp);
    }
    SetGlobalStringTable(before);

    // An alert's heading is no command text: it is the title as it stands.
    const GSString texts[3] = {GSString("OK"), GSString(), GSString()};
    GSAlertDialog alert(GSString("Saving\nthe picture..."), GSString("Text"), texts);
    EXPECT_EQ(alert.GetTitle().ToUtf8(), "Saving\nthe picture...");
    EXPECT_EQ(alert.GetHelpTopic().ToUtf8(), "");
}

namespace {

// The tests find the controls by the ids in this text: 100 and 2 carry texts to translate, and 101
// is empty to show that an empty text stays empty.
const char* const kLocalisedTemplate = R"(caption "Blur"
size 160 60
style popup caption sysmenu
item Static 100 "Radius" 7 9 40 8 visible
item Static 101 "" 7 20 40 8 visible
item Button 2 "Cancel" 50 40 50 14 visible tabstop
item Button 1 "OK" 104 40 50 14 visible tabstop defpushbutton
)";
constexpr std::int32_t kLocalisedNumber = 9210;

std::string U8(const std::u16string& text)
{
    return GSString(text.c_str(), std::int64_t(text.size())).ToUtf8();
}

class PanelWindowTextsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GSDialogTemplateError error;
        ASSERT_TRUE(AddDialogTemplate(kLocalisedNumber, kLocalisedTemplate, error)) << error.message;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 800, 600}));
        app.m_pMainWnd = frame;
        app.m_ready = true;
        saved = GetGlobalStringTable();
    }
    // The dialogs go before the main window, and the base class is torn down last, the reverse of
    // SetUp. The frame is tested first because SetUp may have stopped before creating it.
    void TearDown() override
    {
        SetGlobalStringTable(saved);
        GSFloatingPanel::DeleteRetiredDialogs();
        app.m_pMainWnd = nullptr;
        if (frame && frame->IsBound())
            (void)frame->DestroyWindow();
        RemoveDialogTemplate(kLocalisedNumber);
        WindowTest::TearDown();
    }
    CFrameWnd* frame = nullptr;
    GSStringTable saved;
};

} // namespace

TEST_F(PanelWindowTextsTest, TheWindowIsTranslatedUnderThePanelsNameBeforeTheControlsAreAttached)
{
    struct Case
    {
        const char* localisationName; // empty: the title, else the caption
        const char* title;
        std::vector<std::pair<const char*, const char*>> entries;
        const char* caption;
        const char* radius;
        const char* cancel;
    };
    // A control's text is looked up as "name:text", then as ":text"; the caption is looked up by
    // itself. In the first case the caption becomes "Weichzeichnen", yet "Blur:Radius" still
    // matches, so the name is the caption before translation. "Cancel" has no "Blur:Cancel" and
    // falls back to ":Cancel".
    const std::vector<Case> cases = {
        // The panel's own entry wins over the general one; texts without entries stay.
        {"",
         "",
         {{"Blur", "Weichzeichnen"},
          {"Blur:Radius", "Blur radius"},
          {":Radius", "Radius (px)"},
          {":Cancel", "Abbrechen"}},
         "Weichzeichnen",
         "Blur radius",
         "Abbrechen"},
        // The general entry when the panel has none.
        {"", "", {{":Radius", "Radius (px)"}}, "Blur", "Radius (px)", "Cancel"},
        // The title names the panel before the caption does.
        {"",
         "Gaussian",
         {{"Gaussian:Radius", "Gauss radius"}, {"Blur:Radius", "Blur radius"}},
         "Gaussian",
         "Gauss radius",
         "Cancel"},
        // A name that was set beforehand.
        {"Motion",
         "",
         {{"Motion:Radius", "Distance"}, {"Blur:Radius", "Blur radius"}},
         "Blur",
         "Distance",
         "Cancel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        GSStringTable table;
        for (const auto& [key, value] : c.entries)
            ASSERT_EQ(table.SetEntry(GSString::FromUtf8(key), GSString::FromUtf8(value)), 0);
        SetGlobalStringTable(table);

        struct Panel : GSFloatingPanel
        {
            Panel() : GSFloatingPanel(kLocalisedNumber) {}
            // Keeps the text that control 100 has at the moment of attaching. Comparing it later
            // with the translated text proves the order, which the finished window alone could not
            // show. A call without a window leaves the kept text as it was.
            void AttachControls(GSDialogWindow* window) override
            {
                if (window)
                    radiusAtAttach = GetWindowText(GetChildWithId(GetNativeWindow(), 100));
            }
            std::u16string radiusAtAttach;
        } panel;
        // Name and title are set only when the case gives one, so that the fallback is really
        // taken, and before opening, because the texts are translated while the window is built.
        if (*c.localisationName)
            panel.SetLocalizationName(GSString(c.localisationName));
        if (*c.title)
            panel.SetTitle(GSString(c.title));
        panel.OpenAndShow(nullptr);
        Pump();
        const WindowHandle window = panel.GetNativeWindow();
        ASSERT_NE(window, kNoWindow);
        EXPECT_EQ(U8(GetWindowText(window)), c.caption);
        EXPECT_EQ(U8(GetWindowText(GetChildWithId(window, 100))), c.radius);
        EXPECT_EQ(U8(panel.radiusAtAttach), c.radius);
        EXPECT_EQ(U8(GetWindowText(GetChildWithId(window, 2))), c.cancel);
        EXPECT_TRUE(GetWindowText(GetChildWithId(window, 101)).empty());
        // The panel is a local of the loop body, so its window is closed before the object ends
        // with this turn.
        panel.ClosePanel();
        Pump();
    }
}

TEST_F(PanelWindowTextsTest, ControlsInsideAPanelRegisterByTheirWindowAndLockItsUpdates)
{
    LockingPanel panel(kLocalisedNumber);
    panel.OpenAndShow(nullptr);
    Pump();
    const WindowHandle child = GetChildWithId(panel.GetNativeWindow(), 100);
    ASSERT_NE(child, kNoWindow);
    std::vector<std::string> log;
    TableDelegate control("control", {{21, 1}}, &log);
    // The panel is found from the child window handed in. The exact number depends on what the
    // pool has on loan, so the test asks only for one inside the pool.
    const std::int32_t first = GSFloatingPanel::RegisterMenuDelegateForWindow(&control, 3, child);
    EXPECT_GE(first, 9901);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(first + 2), &control);
    // The main frame belongs to no panel, so there is nowhere to register and the answer is -1.
    // LockPanelUpdates reports the same situation with 1, and success with 0.
    EXPECT_EQ(GSFloatingPanel::RegisterMenuDelegateForWindow(&control, 3, frame->GetSafeHwnd()), -1);
    // Takes the way of an edit command: from the window to its delegate, to the edit handler,
    // which searches the panel's delegates and reaches the control.
    panel.GetWindow()->GetDelegate()->DialogEditHandler(panel.GetWindow())->DoMenuCommand(21);
    EXPECT_EQ(log, std::vector<std::string>{"control 21"});

    EXPECT_EQ(GSFloatingPanel::LockPanelUpdates(child, true), 0);
    EXPECT_EQ(panel.lock.GetDepth(), 1);
    EXPECT_EQ(GSFloatingPanel::LockPanelUpdates(frame->GetSafeHwnd(), true), 1);

    // Ends both the loan of numbers and the place in the search, so 21 is unknown again. It has to
    // come before the end of the test, where control is destroyed ahead of the panel.
    GSFloatingPanel::UnregisterMenuDelegateForWindow(&control, child);
    EXPECT_EQ(GSFloatingPanel::GetCommandNumberOwner(first), nullptr);
    EXPECT_EQ(panel.PanelValidateMenuItem(21), 128);
    panel.ClosePanel();
    Pump();
}

TEST(PanelButtons, AddAndRemoveButtonsArePictureButtonsWithTheirTexts)
{
    const GSNumericStringTable before = GetGlobalNumericStringTable();
    GSNumericStringTable table;
    table.SetString(38360, GSString("Add"));
    table.SetString(38361, GSString("Remove"));
    SetGlobalNumericStringTable(table);
    struct Case
    {
        // A plain function pointer suffices because the setup functions are static members, so no
        // panel is needed to prepare a button.
        void (*setup)(GSButtonField&);
        std::int32_t picture;
        const char* title;
    };
    for (const Case& c : {Case{&GSFloatingPanel::SetupAddButton, -200009, "Add"},
                          Case{&GSFloatingPanel::SetupRemoveButton, -200010, "Remove"}}) {
        SCOPED_TRACE(c.title);
        GSButtonField button(500);
        c.setup(button);
        GSButtonCell& cell = button.GetButtonCell();
        EXPECT_EQ(cell.GetMode(), GSButtonCell::kModeTool);
        EXPECT_EQ(cell.GetTitle().ToUtf8(), c.title);
        EXPECT_EQ(cell.GetImageID(GSButtonCell::kPictureNormal).GetIndex(), c.picture);
        EXPECT_EQ(cell.GetImageID(GSButtonCell::kPictureNormal).GetStyle(), GSBitmapID::kStyleCallerMode);
    }
    // The table is shared by the process, so the earlier one is put back for the tests that
    // follow.
    SetGlobalNumericStringTable(before);
}

// Saved positions of panel windows: the record's text and its two scales, and panels that save
// their position when they close and find it again when they open: shown or hidden, with and
// without size, seeded defaults, damaged values, windows off every monitor, client coordinates of
// the main window, collapsed details and the maximised state.

#include "WindowTestSupport.h"

#include "fonts/system/GSScreenMetrics.h"
#include "foundation/settings/GSSettingsStore.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/native/GSDialogResources.h"
#include "ui/panel/GSFloatingPanel.h"
#include "ui/panel/GSPanelPosition.h"
#include "ui/window/GSWindowFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform;

// These tests pin down how a panel's saved position is written, read and applied to its window.
// The record tests check the text form and the conversion between two display scales without a
// window. The fixture tests then open real panels from a small dialog template, move them, close
// or destroy them, and read the settings store to see what was kept. A plain key holds a seeded
// default and the same key with an R appended holds the scaled record written on closing. Tests
// share the main window and the store, so records are deleted between rounds.
TEST(PanelPositionRecord, ReadsItsFieldsAndRefusesDamagedTexts)
{
    struct Case
    {
        const char* text;
        bool valid;
        // Compared only when valid is true; refused texts leave it at its zero defaults.
        GSPanelPositionRecord record;
    };
    // The accepted rows show how tolerant reading is: leading blanks, a decimal comma, missing
    // trailing fields and trailing words do no harm. A refused row answers no record at all, so a
    // bad number in one field also discards the good fields before it, as in "1 0 x 5".
    const Case cases[] = {
        {"1 0 100.5000000 20.0000000 175.0000000 80.2500000", true, {1, 0, 100.5, 20, 175, 80.25}},
        {"  3 1 10 20", true, {3, 1, 10, 20, 0, 0}},
        {"1 0 12,5 7", true, {1, 0, 12.5, 7, 0, 0}}, // a comma as decimal separator
        {"5", true, {5, 0, 0, 0, 0, 0}},             // missing fields read as 0
        {"1 0 1 2 3 4 junk that is never read", true, {1, 0, 1, 2, 3, 4}},
        {"", false, {}},
        {"abc", false, {}},
        {"1 0 x 5", false, {}},
        {"1.5 0 1 2", false, {}}, // the state is a whole number
        {"1 2 10 20", false, {}}, // coordinates are 0 or 1
        {"1 0 nan 0", false, {}},
        {"1 0 inf 0", false, {}},
        {"1 0 1e300 0", false, {}}, // beyond any screen
        {"-1 0 0 0", false, {}},
        {"99999999999999999999 0 0 0", false, {}},
        {"1 0 0 0 -5 3", false, {}}, // a negative size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<GSPanelPositionRecord> record = ParsePanelPositionRecord(c.text);
        // A wrong verdict ends the whole test here, because the field checks below need a record
        // to look at.
        ASSERT_EQ(record.has_value(), c.valid);
        if (!record)
            continue;
        EXPECT_EQ(record->state, c.record.state);
        EXPECT_EQ(record->coordinates, c.record.coordinates);
        EXPECT_DOUBLE_EQ(record->x, c.record.x);
        EXPECT_DOUBLE_EQ(record->y, c.record.y);
        EXPECT_DOUBLE_EQ(record->width, c.record.width);
        EXPECT_DOUBLE_EQ(record->height, c.record.height);
    }
}

TEST(PanelPositionRecord, WholeIconBarsKeepTheirCountAtAnotherScale)
{
    // The values are the scale factor, the width of an icon bar at plain scale and its width at
    // this scale. A bar is 37 pixels at 1.5, not 37.5, so multiplying a stored width by the factor
    // does not give whole bars: 175 * 1.5 is 262.5, while 7 bars are 259.
    const GSPanelPositionScale large{1.5f, 25, 37}, plain{1.0f, 25, 25};
    struct Case
    {
        GSFrame pixels; // saved at 1.5
        const char* text;
        GSFrame reopened; // read at 1.0
        GSFrame again;    // read at 1.5
    };
    // In the second row 260 is no multiple of 37, so the width is stored as 260 / 1.5 =
    // 173.3333333 and opens as 174 at plain scale. Going back to 1.5 must give the saved pixels
    // again: 100.6666667 * 1.5 lies a hair above 151, and the rounding up must not turn that into
    // 152.
    const Case cases[] = {
        // 7 bars of 37 pixels are stored as 7 bars of 25 and open 7 bars wide at either scale.
        {{150, 30, 259, 90},
         "1 0 100.0000000 20.0000000 175.0000000 60.0000000",
         {100, 20, 175, 60},
         {150, 30, 259, 90}},
        // Not a whole number of bars: the plain scale rule, rounded up.
        {{151, 31, 260, 91},
         "1 0 100.6666667 20.6666667 173.3333333 60.6666667",
         {101, 21, 174, 61},
         {151, 31, 260, 91}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string text = FormatScaledPanelPosition(1, 0, c.pixels, true, large);
        EXPECT_EQ(text, c.text);
        const std::optional<GSPanelPositionRecord> record = ParsePanelPositionRecord(text);
        ASSERT_TRUE(record);
        EXPECT_EQ(PanelPositionFrame(*record, true, true, plain), c.reopened);
        EXPECT_EQ(PanelPositionFrame(*record, true, true, large), c.again);
        // Without the size flag the position is the same but width and height come back as 0, even
        // though the record holds a size.
        EXPECT_EQ(PanelPositionFrame(*record, true, false, plain),
                  (GSFrame{c.reopened.x, c.reopened.y, 0, 0}));
    }
    // Without a size the text ends after the position, and negative positions are divided like
    // positive ones: -30 / 1.5 is -20 and 45 / 1.5 is 30.
    EXPECT_EQ(FormatScaledPanelPosition(0, 1, GSFrame{-30, 45, 10, 10}, false, large),
              "0 1 -20.0000000 30.0000000");
}

namespace {

// Item 200 ends at 70 + 8 = 78 and item 300 starts at 85, so 300 lies right of the button and
// belongs to the details part when the button is set up for that. Item 100 lies left of it and
// stays.
const char* const kPositionTemplate = R"(caption "Positions"
size 200 100
style popup caption sysmenu thickframe
item Static 100 "Left part" 5 5 60 10 visible
item Button 200 "" 70 5 8 90 visible
item Static 300 "Detail" 85 5 100 10 visible
)";
constexpr std::int32_t kPositionNumber = 9230;

// Wraps a window that the dialog made from its template. The destructor detaches the handle, since
// this object borrowed the window and did not create it.
class ItemControl : public CWnd, public GSBaseWindow
{
public:
    ~ItemControl() override { (void)Detach(); }
    // The object is its own native window; the cast is needed because the override is const but
    // has to answer a non-const pointer.
    CWnd* GetNativeWindow() const override { return const_cast<ItemControl*>(this); }
};

// A panel whose behaviour the tests choose by two switches: whether a control is registered as
// resizable, which decides if the size is saved and restored, and whether the middle item becomes
// the details button.
class PositionPanel : public GSFloatingPanel
{
public:
    PositionPanel(const char* key, bool resizable, bool details = false)
        : GSFloatingPanel(kPositionNumber), m_resizable(resizable), m_details(details)
    {
        SetPositionKey(GSString(key));
    }
    void AttachControls(GSDialogWindow* window) override
    {
        // A null window means the dialog is going away. The resizable list is cleared first
        // because it holds raw pointers to the objects that items.clear() then deletes.
        if (!window) {
            ClearResizableControls();
            items.clear();
            return;
        }
        // The order fixes the indices used below: items[0] is 100, items[1] is 200 and items[2] is
        // 300.
        for (int id : {100, 200, 300}) {
            items.push_back(std::make_unique<ItemControl>());
            ASSERT_TRUE(items.back()->Attach(GetChildWithId(GetNativeWindow(), id)));
        }
        if (m_resizable)
            AddResizableControl(items[0].get(), 15);
        if (m_details)
            SetupDetailsButton(items[1].get());
    }
    std::vector<std::unique_ptr<ItemControl>> items;

private:
    bool m_resizable, m_details;
};

const GSString kSection("Window Position");

// Reads a record as text; the tests take an empty answer to mean that nothing is stored under the
// key.
std::string Stored(const char* key)
{
    return GetSettingString(kSection, GSString(key)).ToUtf8();
}

class PanelPositionTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Two monitors side by side, with the second starting at x = 1024. The work area of the
        // first ends at 740 instead of 768, so a window can lie on the monitor and still reach
        // outside the area panels are fitted into.
        backend.SetMonitors({MonitorInfo{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 740}, 1.0f, true},
                             MonitorInfo{Rect{1024, 0, 1824, 600}, Rect{1024, 0, 1824, 600}, 1.0f, false}});
        GSDialogTemplateError error;
        ASSERT_TRUE(AddDialogTemplate(kPositionNumber, kPositionTemplate, error)) << error.message;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->CreateFrame(u"Main", Rect::FromSize(100, 50, 700, 500)));
        frame->ShowWindow(ShowCommand::Show);
        // Saved positions are relative to this window's client area, so it must be the
        // application's main window before a panel opens or closes.
        app.m_pMainWnd = frame;
        app.m_ready = true;
        // 96 pixels per inch is scale 1.0, so stored numbers and pixels agree unless a test
        // changes it.
        SetScreenPixelsPerInch(96, 96);
    }
    void TearDown() override
    {
        // Restores the plain scale for the next test, even when the scale test stopped early at
        // 144.
        SetScreenPixelsPerInch(96, 96);
        // Removes the plain and scaled records of both keys used here, so a test that ended at a
        // failed assertion leaves no position for the next one to find.
        for (const char* key : {"Pos", "PosR", "Abc", "AbcR"})
            (void)DeleteSetting(kSection, GSString(key));
        GSFloatingPanel::DeleteRetiredDialogs();
        app.m_pMainWnd = nullptr;
        if (frame && frame->IsBound())
            (void)frame->DestroyWindow();
        RemoveDialogTemplate(kPositionNumber);
        WindowTest::TearDown();
    }
    Point ClientOrigin() { return ClientToScreen(frame->GetSafeHwnd(), Point{0, 0}); }
    // Opens the panel and answers its window's screen frame.
    GSFrame OpenFrame(GSFloatingPanel& panel)
    {
        // The messages are pumped before the frame is read, so that work queued by opening the
        // window is done and the answer is the settled frame.
        panel.OpenAndShow(nullptr);
        Pump();
        return GetNativeFrame(panel.GetNativeWindow(), true);
    }
    CFrameWnd* frame = nullptr;
};

// Places the panel in screen coordinates, standing in for a user who drags or sizes it.
void MoveTo(GSFloatingPanel& panel, const GSFrame& frame)
{
    SetNativeFrame(panel.GetNativeWindow(), frame, true, nullptr);
}

} // namespace

TEST_F(PanelPositionTest, APanelReopensWhereItClosedAndTellsWhetherItWasOpen)
{
    struct Case
    {
        bool resizable;
        bool closeFirst; // closed (hidden) rather than its window destroyed while open (at exit)
        const char* stateAndCoordinates;
    };
    // The two closed cases must store state 0 and the destroyed one state 1, which is how a panel
    // that was open at exit is told from one the user had closed.
    for (const Case& c : {Case{false, true, "0 0 "}, Case{true, true, "0 0 "}, Case{true, false, "1 0 "}}) {
        // The trace shows the two switches as digits, so "10" is the resizable panel destroyed
        // while open.
        SCOPED_TRACE(std::to_string(c.resizable) + std::to_string(c.closeFirst));
        GSFrame template_{};
        GSFrame moved{};
        {
            PositionPanel panel("Pos", c.resizable);
            template_ = OpenFrame(panel);
            // Larger than the template by 40 and 30, so a restored size can be told from the
            // template's own.
            moved = GSFrame{300, 200, template_.width + 40, template_.height + 30};
            MoveTo(panel, moved);
            if (c.closeFirst)
                panel.ClosePanel();
            else
                (void)DestroyWindow(panel.GetNativeWindow());
            Pump();
        }
        const std::string text = Stored("PosR");
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // text begins with the state and coordinates.
        EXPECT_EQ(text.rfind(c.stateAndCoordinates, 0), 0u) << text;
        const Point origin = ClientOrigin();
        const std::optional<GSPanelPositionRecord> record = ParsePanelPositionRecord(text);
        ASSERT_TRUE(record);
        EXPECT_DOUBLE_EQ(record->x, moved.x - origin.x); // the main window's client coordinates
        EXPECT_DOUBLE_EQ(record->width, c.resizable ? moved.width : 0);

        // A second object with the same key: it can know the position only from the settings, as
        // the first panel was destroyed with its scope.
        PositionPanel again("Pos", c.resizable);
        const GSFrame reopened = OpenFrame(again);
        EXPECT_EQ(reopened.x, moved.x);
        EXPECT_EQ(reopened.y, moved.y);
        // Without resizable controls the window keeps its template size.
        EXPECT_EQ(reopened.width, c.resizable ? moved.width : template_.width);
        again.ClosePanel();
        Pump();

        // Only a panel that was open when it was saved opens again by itself.
        (void)DeleteSetting(kSection, GSString("PosR"));
        // Closing the reopened panel has just written state 0, so the record is replaced by hand
        // with the state of this case. It has no size, which reads as 0.
        WriteSettingString(kSection, GSString("PosR"),
                           GSString::FromUtf8(c.stateAndCoordinates + std::string("10 10")));
        PositionPanel companion("Pos", c.resizable);
        companion.ReopenIfWasVisible();
        Pump();
        EXPECT_EQ(companion.GetNativeWindow() != kNoWindow, !c.closeFirst);
        companion.ClosePanel();
        Pump();
        (void)DeleteSetting(kSection, GSString("PosR"));
    }
}

TEST_F(PanelPositionTest, StoredValuesThatCannotBeUsedOpenTheWindowWhereItBelongs)
{
    PositionPanel probe("", true);
    // The reference for the whole test: where a panel opens without a usable record, and the width
    // and height that no fitted window may fall below.
    const GSFrame centred = OpenFrame(probe);
    probe.ClosePanel();
    Pump();
    const Rect works[] = {Rect{0, 0, 1024, 740}, Rect{1024, 0, 1824, 600}};
    struct Case
    {
        const char* scaled; // null: none
        const char* plain;
        bool centred;
    };
    // The rows fall into two groups. Texts that do not parse, with no usable seed, must give
    // exactly the centred frame. Texts that parse but describe an impossible place or size must be
    // corrected, so for these only the limits are checked: within a work area and not smaller than
    // the reference.
    const Case cases[] = {
        {"garbage", nullptr, true},
        {"1 0 nan nan 10 10", nullptr, true},
        {"1 0 1e300 5 10 10", nullptr, true},
        {"", "", true},
        {"1 7 10 10", nullptr, true},
        {"damaged", "1 1 40 60 0 0", false},   // the seed is used when the scaled record is damaged
        {"1 1 5000 4000 0 0", nullptr, false}, // off every monitor: brought back
        {"1 1 -3000 -20 0 0", nullptr, false},
        {"1 1 10 10 90000 90000", nullptr, false}, // larger than the screen: fitted
        {"1 1 10 10 1 1", nullptr, false},         // below the minimum size: the minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaled ? c.scaled : "-");
        if (c.scaled)
            WriteSettingString(kSection, GSString("PosR"), GSString::FromUtf8(c.scaled));
        if (c.plain)
            WriteSettingString(kSection, GSString("Pos"), GSString::FromUtf8(c.plain));
        PositionPanel panel("Pos", true);
        const GSFrame opened = OpenFrame(panel);
        if (c.centred) {
            EXPECT_EQ(opened, centred);
        } else {
            const Rect r = RectFromFrame(opened);
            // The frame has to fit completely into one work area. A window from x = 900 to 1100
            // would lie on both monitors and pass for neither.
            bool inside = false;
            for (const Rect& work : works)
                inside = inside || (r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                                    r.bottom <= work.bottom);
            EXPECT_TRUE(inside) << opened.x << "," << opened.y << " " << opened.width << "x" << opened.height;
            EXPECT_GE(opened.width, centred.width);
            EXPECT_GE(opened.height, centred.height);
        }
        // Closing writes a scaled record, so the two keys are deleted after it; otherwise the next
        // row would open from this row's position.
        panel.ClosePanel();
        Pump();
        (void)DeleteSetting(kSection, GSString("PosR"));
        (void)DeleteSetting(kSection, GSString("Pos"));
    }
}

TEST_F(PanelPositionTest, SeedsTheScaledRecordAndAClientPositionFollowsTheMainWindow)
{
    // Positions of panels of the main window and of another top frame live apart.
    CFrameWnd* other = new CFrameWnd;
    ASSERT_TRUE(other->CreateFrame(u"Host", Rect::FromSize(0, 0, 300, 200)));
    EXPECT_EQ(GSFloatingPanel::GetPositionSection(nullptr).ToUtf8(), "Window Position");
    EXPECT_EQ(GSFloatingPanel::GetPositionSection(frame).ToUtf8(), "Window Position");
    EXPECT_EQ(GSFloatingPanel::GetPositionSection(other).ToUtf8(), "Window Position IP");
    (void)other->DestroyWindow();

    PositionPanel panel("Abc", false);
    // The flag selects screen coordinates, which gives the second 1 in the text. The seed is whole
    // numbers, unlike the scaled record with its seven decimals.
    panel.StoreDefaultPosition(GSFrame{40, 60, 0, 0}, true);
    EXPECT_EQ(Stored("Abc"), "1 1 40 60 0 0");
    panel.StoreDefaultPosition(GSFrame{99, 99, 0, 0}, false); // an existing seed stays
    EXPECT_EQ(Stored("Abc"), "1 1 40 60 0 0");
    const GSFrame opened = OpenFrame(panel);
    EXPECT_EQ(opened.x, 40);
    EXPECT_EQ(opened.y, 60);
    panel.ClosePanel();
    Pump();
    // Once the panel has closed, the scaled record replaces the seed, so the seed is used up by
    // the first opening and closing.
    EXPECT_EQ(Stored("Abc"), "");
    EXPECT_NE(Stored("AbcR"), "");

    // The record is in the main window's client coordinates: it follows the main window.
    SetNativeFrame(frame->GetSafeHwnd(), GSFrame{150, 80, 700, 500}, true, nullptr);
    // The main window went from (100, 50) to (150, 80), a shift of 50 and 30, so the panel saved
    // at screen (40, 60) opens at (90, 90).
    const GSFrame followed = OpenFrame(panel);
    EXPECT_EQ(followed.x, 90);
    EXPECT_EQ(followed.y, 90);
    panel.ClosePanel();
    Pump();
}

TEST_F(PanelPositionTest, ARecordSavedAtOneScaleOpensAtAnother)
{
    SetScreenPixelsPerInch(144, 144);
    ASSERT_FLOAT_EQ(GetUIScaleFactor(), 1.5f);
    {
        PositionPanel panel("Pos", true);
        (void)OpenFrame(panel);
        // 144 / 96 gives the factor 1.5, and 37 * 9 is nine whole icon bars at that scale. The
        // record must therefore hold nine plain bars, 225, and not 333 / 1.5 = 222. The height
        // follows the plain rule: 240 / 1.5 = 160.
        MoveTo(panel, GSFrame{300, 150, 37 * 9, 240});
        panel.ClosePanel();
        Pump();
    }
    const std::optional<GSPanelPositionRecord> record = ParsePanelPositionRecord(Stored("PosR"));
    ASSERT_TRUE(record);
    EXPECT_DOUBLE_EQ(record->width, 25 * 9);
    EXPECT_DOUBLE_EQ(record->height, 160);

    SetScreenPixelsPerInch(96, 96);
    PositionPanel panel("Pos", true);
    const GSFrame opened = OpenFrame(panel);
    const Point origin = ClientOrigin();
    // The offset from the main window's client area is scaled, not the screen position, and it is
    // rounded up: an offset of 200 pixels would become 133.33 and open at 134.
    EXPECT_EQ(opened.x - origin.x, std::int32_t(std::ceil((300 - origin.x) / 1.5)));
    // The stored size applies only above the panel's minimum at the present scale, which may be
    // the larger of the two.
    EXPECT_EQ(opened.width, std::max(25 * 9, panel.GetMinimumSize().width));
    EXPECT_EQ(opened.height, std::max(160, panel.GetMinimumSize().height));
    panel.ClosePanel();
    Pump();
}

TEST_F(PanelPositionTest, CollapsedDetailsAreSavedAtFullSizeAndComeBackCollapsed)
{
    GSFrame full{};
    {
        PositionPanel panel("Pos", false, true);
        full = OpenFrame(panel);
        panel.ToggleDetails();
        // Makes sure the window really is narrower before it is saved; otherwise the comparison
        // with the full width after reopening would prove nothing.
        ASSERT_LT(GetNativeFrame(panel.GetNativeWindow(), true).width, full.width);
        panel.ClosePanel();
        Pump();
    }
    const std::optional<GSPanelPositionRecord> record = ParsePanelPositionRecord(Stored("PosR"));
    ASSERT_TRUE(record);
    // The state is a set of bits, so the collapsed bit is tested alone, whatever else is set.
    EXPECT_EQ(record->state & GSPanelPositionRecord::kDetailsCollapsed,
              GSPanelPositionRecord::kDetailsCollapsed);

    PositionPanel panel("Pos", false, true);
    const GSFrame reopened = OpenFrame(panel);
    EXPECT_TRUE(panel.AreDetailsCollapsed());
    EXPECT_LT(reopened.width, full.width);
    EXPECT_FALSE(GetWindowStyle(GetChildWithId(panel.GetNativeWindow(), 300)) & kStyleVisible);
    // Expanding the reopened panel must reach the width it had before the first collapse, although
    // this object has never been open at that width.
    panel.ToggleDetails();
    EXPECT_EQ(GetNativeFrame(panel.GetNativeWindow(), true).width, full.width);
    panel.ClosePanel();
    Pump();
}

TEST_F(PanelPositionTest, AMaximisedPanelLosesItsFrameAndGetsItsNormalFrameBack)
{
    PositionPanel panel("", true);
    const GSFrame normal = OpenFrame(panel);
    const WindowHandle window = panel.GetNativeWindow();
    panel.SetMaximised(true);
    EXPECT_TRUE(IsMaximized(window));
    EXPECT_FALSE(GetWindowStyle(window) & (kStyleCaption | kStyleThickFrame));
    EXPECT_TRUE(GetWindowExStyle(window) & kExStyleTopmost);
    EXPECT_TRUE(panel.IsLayoutSuspended());
    // If the repeated call stored the state again, it would remember the maximised frame as the
    // normal one, and the single call with false below could not bring the first frame back.
    panel.SetMaximised(true); // no change
    panel.SetMaximised(false);
    EXPECT_FALSE(IsMaximized(window));
    EXPECT_TRUE(GetWindowStyle(window) & kStyleCaption);
    EXPECT_FALSE(GetWindowExStyle(window) & kExStyleTopmost);
    EXPECT_FALSE(panel.IsLayoutSuspended());
    EXPECT_EQ(GetNativeFrame(window, true), normal);
    panel.ClosePanel();
    Pump();
}

TEST_F(PanelPositionTest, AChildStretchedOverTheMaximisedPanelGoesBackWithItsSiblings)
{
    PositionPanel panel("", false);
    const GSFrame normal = OpenFrame(panel);
    const WindowHandle window = panel.GetNativeWindow();
    const WindowHandle target = GetChildWithId(window, 300);
    const WindowHandle left = GetChildWithId(window, 100);
    // Taken relative to the panel's client area, because the child has to return to its place
    // within the panel.
    const GSFrame targetFrame = GetNativeFrame(target, false);
    std::vector<GSFloatingPanel::MaximisedChildEntry> list;
    // The main window is no descendant of the panel, so the list stays empty and the panel is not
    // maximised.
    panel.MaximiseChild(frame->GetSafeHwnd(), list); // not inside the panel: nothing
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(panel.IsMaximisedPanel());

    panel.MaximiseChild(target, list);
    EXPECT_TRUE(panel.IsMaximisedPanel());
    EXPECT_FALSE(GetWindowStyle(left) & kStyleVisible);
    // Read after the panel has been maximised, since the child must fill the enlarged client area
    // and not the earlier one.
    const Rect client = GetClientRect(window);
    EXPECT_EQ(GetNativeFrame(target, false), (GSFrame{0, 0, client.Width(), client.Height()}));
    // The list filled by MaximiseChild is what restoring works from. It is emptied, the hidden
    // siblings are shown again and the panel returns to its normal frame.
    panel.RestoreChild(list);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(panel.IsMaximisedPanel());
    EXPECT_TRUE(GetWindowStyle(left) & kStyleVisible);
    EXPECT_EQ(GetNativeFrame(target, false), targetFrame);
    EXPECT_EQ(GetNativeFrame(window, true), normal);
    panel.ClosePanel();
    Pump();
}

TEST_F(PanelPositionTest, AMinimisedPanelSavesItsNormalFrameAndNothingIsSavedUnderAMinimisedMainWindow)
{
    PositionPanel panel("Pos", true);
    (void)OpenFrame(panel);
    const GSFrame moved{320, 210, 400, 200};
    MoveTo(panel, moved);
    const WindowHandle window = panel.GetNativeWindow();
    (void)ShowWindow(window, ShowCommand::Minimize);
    ASSERT_TRUE(IsMinimized(window));
    CWnd* top = GSFloatingPanel::GetPositionFrame();
    // Hidden (state 0) and minimised: nothing is written.
    panel.SaveWindowPosition(top, window, kSection, 0, GSFrame{0, 0, 0, 0});
    EXPECT_EQ(Stored("PosR"), "");
    // The caller passes only the shown bit; the minimised bit is added from the window's own
    // state. Position and size come from the normal frame set before minimising, and the all-zero
    // frame passed in is not what gets stored.
    panel.SaveWindowPosition(top, window, kSection, GSPanelPositionRecord::kShown, GSFrame{0, 0, 0, 0});
    const std::optional<GSPanelPositionRecord> record = ParsePanelPositionRecord(Stored("PosR"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->state, GSPanelPositionRecord::kShown | GSPanelPositionRecord::kMinimised);
    EXPECT_DOUBLE_EQ(record->x, moved.x - ClientOrigin().x);
    EXPECT_DOUBLE_EQ(record->width, moved.width);
    (void)DeleteSetting(kSection, GSString("PosR"));

    (void)ShowWindow(window, ShowCommand::Restore);
    (void)ShowWindow(frame->GetSafeHwnd(), ShowCommand::Minimize);
    // The panel itself is restored by now, so the minimised main window alone must prevent the
    // save. The record was deleted beforehand so that an empty answer proves it.
    panel.SaveWindowPosition(top, window, kSection, GSPanelPositionRecord::kShown, GSFrame{0, 0, 0, 0});
    EXPECT_EQ(Stored("PosR"), "");
    (void)ShowWindow(frame->GetSafeHwnd(), ShowCommand::Restore);
    panel.ClosePanel();
    Pump();
}

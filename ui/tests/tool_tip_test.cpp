// Compound user-interface strings and the tool-tip panels that follow the pointer.

#include "ui/control/GSCompoundString.h"
#include "ui/control/GSToolTipPanel.h"
#include "ui/control/GSUserWindow.h"
#include "ui/events/GSEventQueue.h"

#include "fonts/system/GSScreenMetrics.h"
#include "foundation/object/GSNotificationCenter.h"
#include "ui/events/GSEvent.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/window/GSEventDelegates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Takes the length from the string itself instead of looking for a terminating zero, so a stray
// zero inside the text would make a comparison fail.
std::string S(const GSString& s)
{
    return std::string(s.CString(), static_cast<std::size_t>(s.Length()));
}

} // namespace

// Newlines split the text: the first part is the tool tip, the second the title and the last the
// displayed text. With no newline the whole text serves as all three. An empty part stays empty
// and borrows nothing from its neighbours, as "Tip\n\nShown" shows. The displayed text alone is
// cut at a backspace character, and at the last one, so "A\bB\bC" shows "A\bB".
TEST(CompoundString, PartsOfTheText)
{
    const struct
    {
        const char* text;
        const char* toolTip;
        const char* title;
        const char* shown;
    } cases[] = {
        {"Tip\nTitle\nMenu\bSuffix", "Tip", "Title", "Menu"},
        {"Title\nMenu", "Title", "Menu", "Menu"},
        {"Plain", "Plain", "Plain", "Plain"},
        {"Plain\bCut", "Plain\bCut", "Plain\bCut", "Plain"},
        {"A\bB\bC", "A\bB\bC", "A\bB\bC", "A\bB"},
        {"", "", "", ""},
        {"\n\n", "", "", ""},
        {"Tip\nTitle\nMiddle\nLast", "Tip", "Title", "Last"},
        {"Tip\n\nShown", "Tip", "", "Shown"},
    };
    for (const auto& c : cases) {
        const GSString text(c.text);
        EXPECT_EQ(S(GetUIStringToolTip(text)), c.toolTip) << c.text;
        EXPECT_EQ(S(GetUIStringTitle(text)), c.title) << c.text;
        EXPECT_EQ(S(GetUIStringDisplayText(text)), c.shown) << c.text;
    }
}

// The marker is taken out of the displayed part, after the suffix is cut. A lone ampersand goes
// and the letter stays; "(&" cuts the text from the parenthesis on and leaves the space before it.
// Of a doubled ampersand one remains. A parenthesis without an ampersand right behind it stops the
// removal, even of a later marker.
TEST(CompoundString, MnemonicMarkers)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Open &File", "Open File"},
        {"Open (&F)", "Open "},
        {"Tip\nTitle\nSave (&S)\bCtrl+S", "Save "},
        {"Size (px) &W", "Size (px) &W"}, // a parenthesis not followed by an ampersand: unchanged
        {"A (x&Y)", "A (x&Y)"},
        {"No marker", "No marker"},
        {"&&Both", "&Both"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(GetUIStringDisplayTextWithoutMnemonic(GSString(c.text))), c.expected) << c.text;
}

TEST(CompoundString, TrimmedTitles)
{
    EXPECT_EQ(S(GetUIStringTitleTrimmed(GSString("Tip\nSave As...\nMenu"), 1)), "Save As");
    // The three bytes are the UTF-8 form of the single ellipsis character, which is trimmed just
    // like three dots.
    EXPECT_EQ(S(GetUIStringTitleTrimmed(GSString("Tip\nSave As\xE2\x80\xA6\nMenu"), 1)), "Save As");
    EXPECT_EQ(S(GetUIStringTitleTrimmed(GSString("Tip\nSave As...\nMenu"), 0)), "Save As...");
    // Without a newline the whole text is the title, so trimming can leave nothing.
    EXPECT_EQ(S(GetUIStringTitleTrimmed(GSString("..."), 1)), "");
}

// The bits name the anchor: 1 left, 2 right, 4 top, 8 bottom, 16 the middle across and 32 the
// middle down. Indices 0 to 3 are the corners clockwise from the top left, 4 to 7 the edge middles
// clockwise from the top, and 8 the centre. For index 5, 34 = 2 + 32 gives x = 10 + 100 and y = 20
// + 50 / 2, that is (110, 45).
TEST(ToolTipPanels, AnchorTable)
{
    const struct
    {
        std::int32_t index;
        std::int32_t bits;
        float x, y;
    } cases[] = {
        {0, 5, 10, 20},   {1, 6, 110, 20}, {2, 10, 110, 70}, {3, 9, 10, 70},  {4, 20, 60, 20},
        {5, 34, 110, 45}, {6, 24, 60, 70}, {7, 33, 10, 45},  {8, 48, 60, 45},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetSizePanelAnchor(c.index), c.bits);
        const GSWindowFloatPoint p = AnchorPointOf(c.bits, 10, 20, 100, 50);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.index;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.index;
    }
    // An index outside 0 to 8, on either side, gives no bits.
    EXPECT_EQ(GetSizePanelAnchor(9), 0);
    EXPECT_EQ(GetSizePanelAnchor(-1), 0);
}

TEST(ToolTipPanels, AngleChangeIsShownWithinHalfATurn)
{
    ToolTipAnglePanel panel;
    // The angle of -1 is shown a full turn higher, about 5.28; the change of 3.5 exceeds half a
    // turn and is shown as the shorter way round.
    panel.SetAngles(-1.0, 3.5, nullptr);
    EXPECT_NEAR(panel.GetShownChange(), 3.5 - 2 * 3.141592653589793, 1e-6); // about -2.78
    EXPECT_NEAR(panel.GetShownAngle(), 2 * 3.141592653589793 - 1.0, 1e-6);
    panel.SetAngles(0.5f, 1.0f, nullptr);
    EXPECT_NEAR(panel.GetShownChange(), 1.0, 1e-6);
    panel.Hide();
}

class ToolTipTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The view's rectangle is left, top, right, bottom, so it measures 200 by 150, the same as
        // the content size set below.
        dialog = std::make_unique<ToolkitTestWindow>(nullptr, platform::Rect{100, 100, 500, 400});
        ASSERT_TRUE(dialog->created);
        view = std::make_unique<ToolkitTestWindow>(dialog.get(), platform::Rect{10, 10, 210, 160});
        ASSERT_TRUE(view->created);
        view->SetSize({200, 150});
        (void)view->Relayout();
        Pump();
    }
    void TearDown() override
    {
        // The view is a child of the dialog and goes first. A test may already have reset it;
        // resetting an empty pointer does nothing.
        view.reset();
        dialog.reset();
        WindowTest::TearDown();
    }
    // The application's event hook: every input event goes to the event centre.
    void MovePointer(float x, float y)
    {
        // Takes screen coordinates and names the view as the event's window wherever the point
        // lies, so a panel that hides after such a move did so because of the position.
        GSEvent event;
        event.kind = MouseMoved;
        event.fx = x;
        event.fy = y;
        event.x = static_cast<std::int32_t>(x);
        event.y = static_cast<std::int32_t>(y);
        GetEventNotificationCenter()->Post(kEventNotification, &event, static_cast<GSWindow*>(view.get()));
    }
    platform::Point ViewScreen(std::int32_t x, std::int32_t y)
    {
        return platform::ClientToScreen(view->GetSafeHwnd(), {x, y});
    }
    std::unique_ptr<ToolkitTestWindow> dialog;
    std::unique_ptr<ToolkitTestWindow> view;
};

TEST_F(ToolTipTest, FollowsThePointerOverTheTargetAndHidesOutside)
{
    ToolTipCoordinatePanel panel;
    EXPECT_EQ(panel.GetPanelFlags() & 0x38000u, 0x8000u);
    panel.SetPoint(12.5f, 7, view.get());
    EXPECT_TRUE(panel.IsShown());
    EXPECT_EQ(panel.GetTarget(), view.get());
    EXPECT_EQ(panel.GetTargetDialog(), dialog.get());
    EXPECT_EQ(S(panel.GetRow(0).first), "12.5");
    EXPECT_EQ(S(panel.GetRow(1).first), "7");

    const std::int32_t offset = ScaleForUI(16);
    // The half pixel added to the event must not shift the panel: its corner is expected at the
    // whole coordinate plus the offset.
    const platform::Point p = ViewScreen(50, 40);
    MovePointer(float(p.x) + 0.5f, float(p.y) + 0.5f);
    ASSERT_NE(panel.GetSafeHwnd(), platform::kNoWindow);
    EXPECT_TRUE(panel.IsWindowVisible());
    platform::Rect frame = panel.GetWindowRect();
    EXPECT_EQ(frame.left, p.x + offset);
    EXPECT_EQ(frame.top, p.y + offset);
    EXPECT_FLOAT_EQ(platform::GetWindowOpacity(panel.GetSafeHwnd()), 0.75f);

    const platform::Point q = ViewScreen(120, 90);
    MovePointer(float(q.x) + 0.5f, float(q.y) + 0.5f);
    frame = panel.GetWindowRect();
    EXPECT_EQ(frame.left, q.x + offset);
    EXPECT_EQ(frame.top, q.y + offset);

    // Outside the target: hidden and detached.
    const platform::Point outside = ViewScreen(300, 100);
    // x = 300 is past the view's width of 200 but still within the dialog's, so leaving the target
    // is enough to hide the panel.
    MovePointer(float(outside.x), float(outside.y));
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(panel.GetSafeHwnd(), platform::kNoWindow);
    MovePointer(float(p.x), float(p.y)); // no longer observing
    EXPECT_EQ(panel.GetSafeHwnd(), platform::kNoWindow);

    // The next value update attaches again; the pointer shows it.
    panel.SetPoint(1, 2, view.get());
    EXPECT_TRUE(panel.IsShown());
    MovePointer(float(p.x), float(p.y));
    EXPECT_TRUE(panel.IsWindowVisible());
    panel.Hide();
    EXPECT_EQ(panel.GetSafeHwnd(), platform::kNoWindow);
}

TEST_F(ToolTipTest, AFixedPositionIgnoresThePointer)
{
    // The argument 1 picks the second coordinate, so row 0 shows 9.25 and not 3.
    ToolTipSingleCoordinatePanel panel(1);
    panel.SetTranslucent(0);
    panel.SetFixedPosition({600.0f, 500.0f});
    panel.SetPoint({3.0f, 9.25f}, view.get());
    EXPECT_EQ(S(panel.GetRow(0).first), "9.25");
    // With a fixed position the window exists as soon as a value is set; no pointer move has been
    // posted yet.
    ASSERT_NE(panel.GetSafeHwnd(), platform::kNoWindow);
    const std::int32_t offset = ScaleForUI(16);
    platform::Rect frame = panel.GetWindowRect();
    EXPECT_EQ(frame.left, 600 + offset);
    EXPECT_EQ(frame.top, 500 + offset);
    EXPECT_FLOAT_EQ(platform::GetWindowOpacity(panel.GetSafeHwnd()), 1.0f);

    const platform::Point p = ViewScreen(50, 40);
    MovePointer(float(p.x), float(p.y));
    MovePointer(2000, 2000); // outside everything: still there
    frame = panel.GetWindowRect();
    EXPECT_EQ(frame.left, 600 + offset);
    EXPECT_TRUE(panel.IsShown());

    // A new fixed position moves the open panel at once, again without an event.
    panel.SetFixedPosition({10.0f, 20.0f});
    frame = panel.GetWindowRect();
    EXPECT_EQ(frame.left, 10 + offset);
    EXPECT_EQ(frame.top, 20 + offset);
}

TEST_F(ToolTipTest, ClosingTheDialogOrAModalDialogHidesIt)
{
    ToolTipCoordinatePanel panel;
    panel.SetPoint(1, 1, view.get());
    // A closing notice counts when it comes from the target's dialog; the same notice sent by the
    // view itself leaves the panel up.
    GetDefaultNotificationCenter()->Post("GSWindowWillClose", static_cast<GSWindow*>(view.get()),
                                         nullptr); // another sender
    EXPECT_TRUE(panel.IsShown());
    GetDefaultNotificationCenter()->Post("GSWindowWillClose", static_cast<GSWindow*>(dialog.get()), nullptr);
    EXPECT_FALSE(panel.IsShown());

    // Hiding has detached the panel, so each further case must set a value again to attach it.
    panel.SetPoint(1, 1, view.get());
    GetDefaultNotificationCenter()->Post("GSDialogWindowModal", nullptr, nullptr);
    EXPECT_FALSE(panel.IsShown());

    panel.SetCloseOnModal(0);
    panel.SetPoint(1, 1, view.get());
    GetDefaultNotificationCenter()->Post("GSDialogWindowModal", nullptr, nullptr);
    EXPECT_TRUE(panel.IsShown());

    // Its own window closing: detached and no longer shown.
    const platform::Point p = ViewScreen(50, 40);
    // The move brings up the native window, which the next step needs in order to destroy it.
    MovePointer(float(p.x), float(p.y));
    ASSERT_NE(panel.GetSafeHwnd(), platform::kNoWindow);
    ASSERT_TRUE(panel.DestroyWindow());
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(panel.GetTarget(), nullptr);
}

TEST_F(ToolTipTest, AttachingToAnotherTargetMovesTheObservation)
{
    ToolkitTestWindow other(dialog.get(), platform::Rect{220, 10, 380, 160});
    other.SetSize({160, 150});
    (void)other.Relayout();
    ToolTipCoordinatePanel panel;
    panel.SetPoint(1, 1, view.get());
    // Attaching needs no Hide first. The later move lies over the old view and so outside the new
    // target, which hides the panel.
    panel.Attach(&other);
    EXPECT_EQ(panel.GetTarget(), &other);
    const platform::Point overView = ViewScreen(50, 40);
    MovePointer(float(overView.x), float(overView.y));
    EXPECT_FALSE(panel.IsShown()); // the old target no longer counts
}

TEST_F(ToolTipTest, SizePanelShowsTheThirdRowOnlyWithAReference)
{
    ToolTipSizePanel panel;
    // Index 2 is the bottom right anchor, so row 0 shows 10 + 100 = 110 and 20 + 50 = 70, while
    // row 1 shows the size.
    panel.SetRect(2, 10, 20, 100, 50, view.get());
    EXPECT_EQ(S(panel.GetRow(0).first), "110");
    EXPECT_EQ(S(panel.GetRow(0).second), "70");
    EXPECT_EQ(S(panel.GetRow(1).first), "100");
    const platform::Point p = ViewScreen(50, 40);
    MovePointer(float(p.x), float(p.y));
    ASSERT_NE(panel.GetSafeHwnd(), platform::kNoWindow);
    EXPECT_TRUE(panel.GetRow(2).hidden);
    // The height has to be read before Hide, which takes the native window away.
    const std::int32_t twoRows = panel.GetWindowRect().Height();
    panel.Hide();

    panel.SetReferenceSize(80, 60);
    panel.SetRect(8, 10, 20, 100, 50, view.get());
    // The third row is the size minus the reference: 100 - 80 = 20 and 50 - 60 = -10.
    EXPECT_EQ(S(panel.GetRow(2).first), "20");
    EXPECT_EQ(S(panel.GetRow(2).second), "-10");
    MovePointer(float(p.x), float(p.y));
    ASSERT_NE(panel.GetSafeHwnd(), platform::kNoWindow);
    EXPECT_FALSE(panel.GetRow(2).hidden);
    EXPECT_GT(panel.GetWindowRect().Height(), twoRows);

    // What the panel shows.
    Pump();
    // The picture is saved for viewing and not compared; the test requires just that saving
    // succeeds. Without the variable it goes to /tmp.
    const char* folder = std::getenv("QM_TEST_TMP");
    ASSERT_TRUE(platform::SavePixelSurfacePng(backend.Screenshot(),
                                              std::string(folder ? folder : "/tmp") + "/tool_tip_size.png"));
}

TEST_F(ToolTipTest, ATargetThatGoesIsNeverTouched)
{
    ToolTipCoordinatePanel panel;
    panel.SetPoint(1, 1, view.get());
    // The point must be worked out while the view still exists. After the reset MovePointer posts
    // a null window, and the panel must already have dropped its target.
    const platform::Point p = ViewScreen(50, 40);
    view.reset();
    MovePointer(float(p.x), float(p.y)); // the sanitizer tells when the gone window is used
    EXPECT_FALSE(panel.IsShown());
    EXPECT_EQ(panel.GetTarget(), nullptr);
}

namespace {

// What the application's event hook does with every dispatched event.
void PostEventNotificationHook(GSWindow* window, const GSEvent& event)
{
    // The cast is needed because the centre takes the event through a pointer to non-const.
    GetEventNotificationCenter()->Post(kEventNotification, const_cast<GSEvent*>(&event), window);
}

} // namespace

TEST_F(ToolTipTest, FollowsRealPointerMovesOverAUserWindow)
{
    TestBaseWindow panelDialog;
    ASSERT_TRUE(panelDialog.CreateAt(nullptr, platform::Rect{500, 100, 800, 300}));
    GSUserWindow field(0);
    ASSERT_TRUE(
        field.CreateNativeWindow(&panelDialog, platform::Rect{10, 10, 110, 40}, false, platform::kNoWindow));
    Pump();
    // From here an injected move takes the whole route: Pump dispatches it, the hook posts it to
    // the event centre, and the panel reacts. MovePointer in the other tests posts to the centre
    // directly.
    SetEventHook(&PostEventNotificationHook);

    ToolTipAnglePanel panel;
    panel.SetAngles(1.0, 0.5, &field);
    const std::int32_t offset = ScaleForUI(16);
    const platform::Point p = platform::ClientToScreen(field.GetSafeHwnd(), {30, 12});
    platform::InjectMouseMove(p);
    Pump();
    ASSERT_NE(panel.GetSafeHwnd(), platform::kNoWindow);
    EXPECT_TRUE(panel.IsWindowVisible());
    EXPECT_EQ(panel.GetWindowRect().left, p.x + offset);
    EXPECT_EQ(panel.GetWindowRect().top, p.y + offset);

    const platform::Point q = platform::ClientToScreen(field.GetSafeHwnd(), {60, 20});
    platform::InjectMouseMove(q);
    Pump();
    EXPECT_EQ(panel.GetWindowRect().left, q.x + offset);

    // Over the dialog beside the field: the event goes to no toolkit window of the target.
    const platform::Point beside = platform::ClientToScreen(panelDialog.GetSafeHwnd(), {200, 100});
    GSEvent away;
    away.kind = MouseMoved;
    away.fx = float(beside.x);
    away.fy = float(beside.y);
    PostEventNotificationHook(nullptr, away);
    EXPECT_FALSE(panel.IsShown());

    // The hook is not tied to this test's objects and would go on posting events in later tests if
    // it stayed set.
    SetEventHook(nullptr);
    field.DestroyNativeWindow();
    field.AttachToWindow(nullptr);
}

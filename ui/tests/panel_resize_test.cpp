// Resizable controls of panels: the anchor rules when the parent's size changes, the list's
// answers, suspension and exclusion, and the details section that collapses the part of a panel
// right of its details button and expands it again.

#include "WindowTestSupport.h"

#include "drawing/icons/GSBitmapID.h"
#include "ui/cell/GSButtonField.h"
#include "ui/framework/CFrameWnd.h"
#include "ui/native/GSDialogResources.h"
#include "ui/panel/GSFloatingPanel.h"
#include "ui/panel/GSResizableControls.h"
#include "ui/window/GSWindowFrames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

// These tests check how registered controls follow a parent that changes size, and how the details
// section cuts a panel at its button and opens it again. The first group drives the control list
// directly on bare windows: register, take a snapshot of the parent, resize, lay out, compare. The
// second group does the same through real panels made from a dialog template, where opening and
// resizing the window lead to the layout. New frames are worked out from the snapshot, not from
// the last layout, so a snapshot has to precede the resize.
class ResizableControlsTest : public WindowTest
{
};

// The parent grows from 400 x 300 by (dw, dh); the control starts at (100, 50, 80, 40).
struct AnchorCase
{
    // A sum of bits; the cases show 1 as left, 2 as right, 4 as top and 8 as bottom, with higher
    // bits for half and proportional changes.
    std::uint32_t anchors;
    std::int32_t dw, dh;
    GSFrame expected; // parent client coordinates
};

} // namespace

TEST_F(ResizableControlsTest, ControlsFollowTheirAnchorsWhenTheParentChangesSize)
{
    // At the start the margins are 100 on the left and 220 on the right (400 - 180). With 30 and a
    // growth of 41, the width takes 20 and the left edge 21, so the right edge is 221 and its
    // margin 441 - 221 is still 220. With 1024 | 256 and a growth of 200 the factor is 1.5: the
    // width becomes 120 and the centre moves from 140 to 210, which puts the left edge at 150.
    const AnchorCase cases[] = {
        {15, 40, 20, {100, 50, 120, 60}},         // all four edges: stretched both ways
        {5, 40, 20, {100, 50, 80, 40}},           // left and top: in place
        {0, 40, 20, {100, 50, 80, 40}},           // none: in place
        {10, 40, 20, {140, 70, 80, 40}},          // right and bottom: the corner keeps its distance
        {3, -350, 0, {100, 50, 0, 40}},           // narrower than the margins: width 0, never negative
        {45, 41, 10, {100, 50, 100, 50}},         // left, top, bottom, half the width change (20)
        {30, 41, 0, {121, 50, 100, 40}},          // right, top, half the width change, right margin kept
        {768, 400, 300, {240, 120, 80, 40}},      // the centre scales with the parent, the size stays
        {264, 400, 0, {240, 50, 80, 40}},         // bottom and proportional x: centre moves in proportion
        {2048 | 4, 0, 300, {100, 50, 80, 80}},    // top and proportional height
        {1024 | 256, 200, 0, {150, 50, 120, 40}}, // proportional x and width
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.anchors);
        TestBaseWindow parent, control;
        // The plain popup style has neither caption nor thick frame, so the client area the rules
        // work with is the full 400 x 300.
        ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
        ASSERT_TRUE(control.CreateAt(&parent, Rect::FromSize(100, 50, 80, 40)));
        GSResizableControls list;
        list.AddResizableControl(&control, c.anchors);
        // Records the starting geometry. It must come after the control is registered and before
        // the parent is resized.
        list.SnapshotAnchors(&parent);
        (void)SetWindowPosition(parent.GetSafeHwnd(), kNoWindow, Rect::FromSize(0, 0, 400 + c.dw, 300 + c.dh),
                                kPosNoActivate | kPosNoZOrder);
        list.LayoutControls(&parent, GetClientRect(parent.GetSafeHwnd()));
        EXPECT_EQ(control.GetWindowFrame(false), c.expected);
    }
}

TEST_F(ResizableControlsTest, SuspendedExcludedRemovedAndEmptyFramesLeaveControlsAlone)
{
    TestBaseWindow parent, a, b;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
    ASSERT_TRUE(a.CreateAt(&parent, Rect::FromSize(10, 10, 50, 20)));
    ASSERT_TRUE(b.CreateAt(&parent, Rect::FromSize(10, 40, 50, 20)));
    GSResizableControls list;
    // An argument of 0 asks for any registered control; another value asks for one with at least
    // one of those anchor bits. So 12 finds the first control, with 15, and 256 finds none.
    EXPECT_FALSE(list.HasResizableControls(0));
    list.AddResizableControl(&a, 15);
    list.AddResizableControl(&b, 3);
    EXPECT_TRUE(list.HasResizableControls(0));
    EXPECT_TRUE(list.HasResizableControls(12));
    EXPECT_FALSE(list.HasResizableControls(256));
    // Mode 0 answers no although controls are registered, which HasAnchoredControls still reports.
    // Mode 1 answers yes even for bits that no control has.
    list.SetResizableMode(0);
    EXPECT_FALSE(list.HasResizableControls(0));
    EXPECT_TRUE(list.HasAnchoredControls(0));
    list.SetResizableMode(1);
    EXPECT_TRUE(list.HasResizableControls(256));
    list.SetResizableMode(GSResizableControls::kResizableWhenRegistered);
    list.SnapshotAnchors(&parent);

    // Resizes the parent and lays out at once, so the checks after it see the result without
    // pumping messages.
    const auto grow = [&](std::int32_t width) {
        (void)SetWindowPosition(parent.GetSafeHwnd(), kNoWindow, Rect::FromSize(0, 0, width, 300),
                                kPosNoActivate | kPosNoZOrder);
        list.LayoutControls(&parent, GetClientRect(parent.GetSafeHwnd()));
    };
    EXPECT_EQ(list.SuspendLayout(true), 1);
    grow(500);
    EXPECT_EQ(a.GetWindowFrame(false).width, 50);
    EXPECT_EQ(list.SuspendLayout(false), -1);
    list.ExcludeControl(&a);
    EXPECT_TRUE(list.IsExcluded(&a));
    // The parent is already 500 wide from the suspended call, yet the second control still grows
    // by 100 to 150: the layout measures against the snapshot at 400.
    grow(500);
    EXPECT_EQ(a.GetWindowFrame(false).width, 50);
    EXPECT_EQ(b.GetWindowFrame(false).width, 150);
    list.ClearExclusions();
    list.LayoutControls(&parent, Rect{}); // a parent of no size lays nothing out
    EXPECT_EQ(a.GetWindowFrame(false).width, 50);
    grow(600);
    // Once the exclusion is cleared the control makes up for the missed layouts in one step: 50 +
    // (600 - 400) = 250.
    EXPECT_EQ(a.GetWindowFrame(false).width, 250);

    EXPECT_TRUE(list.RemoveResizableControl(&a));
    EXPECT_EQ(a.GetAnchorFlags(), 0u);
    EXPECT_FALSE(list.RemoveResizableControl(&a));
    TestBaseWindow stranger;
    stranger.SetAnchorFlags(15);
    // The answer is false because the window was never in the list, but its anchor flags are still
    // reset.
    EXPECT_FALSE(list.RemoveResizableControl(&stranger));
    EXPECT_EQ(stranger.GetAnchorFlags(), 0u); // cleared all the same
    grow(700);
    EXPECT_EQ(a.GetWindowFrame(false).width, 250);
    EXPECT_EQ(b.GetWindowFrame(false).width, 350);
    // A snapshot taken while the parent has no size keeps the earlier one.
    (void)SetWindowPosition(parent.GetSafeHwnd(), kNoWindow, Rect::FromSize(0, 0, 0, 0),
                            kPosNoActivate | kPosNoZOrder);
    // The first snapshot, at 400, has to survive. At a parent width of 800 the control is then 50
    // + 400 = 450 wide; a snapshot taken at width 0 would give another result.
    list.SnapshotAnchors(&parent);
    grow(800);
    EXPECT_EQ(b.GetWindowFrame(false).width, 450);
}

namespace {

// Item 301 reaches furthest right, 85 + 100 = 185 against 135 for item 300, so it decides how much
// a collapse cuts off. Item 302 has no visible flag, which lets a test check that expanding does
// not show it.
const char* const kDetailsTemplate = R"(caption "Details"
size 200 100
style popup caption sysmenu thickframe
item Static 100 "Left part" 5 5 60 10 visible
item Button 200 "" 70 5 8 90 visible
item Static 300 "Detail one" 85 5 50 10 visible
item Static 301 "Detail two" 85 20 100 10 visible
item Static 302 "Hidden detail" 85 35 100 10
)";
constexpr std::int32_t kDetailsNumber = 9220;

// A dialog item seen as a control window of the panel.
class ItemControl : public CWnd, public GSBaseWindow
{
public:
    ~ItemControl() override { (void)Detach(); }
    CWnd* GetNativeWindow() const override { return const_cast<ItemControl*>(this); }
};

class DetailsPanel : public GSFloatingPanel
{
public:
    explicit DetailsPanel(std::uint32_t leftAnchors)
        : GSFloatingPanel(kDetailsNumber), m_leftAnchors(leftAnchors)
    {
    }
    void AttachControls(GSDialogWindow* window) override
    {
        // The wrappers are detached but kept in items, so pointers registered with the panel still
        // refer to living objects after the window is gone.
        if (!window) {
            for (auto& item : items)
                (void)item->Detach();
            return;
        }
        for (int id : {100, 200, 300, 301, 302}) {
            items.push_back(std::make_unique<ItemControl>());
            ASSERT_TRUE(items.back()->Attach(GetChildWithId(GetNativeWindow(), id)));
        }
        // The left part's anchors vary by test, while item 301 is tied to left and right and so
        // stretches with the width.
        AddResizableControl(items[0].get(), m_leftAnchors);
        SetupDetailsButton(items[1].get());
        AddResizableControl(items[3].get(), 3);
    }
    std::vector<std::unique_ptr<ItemControl>> items;

private:
    std::uint32_t m_leftAnchors;
};

class DetailsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        GSDialogTemplateError error;
        ASSERT_TRUE(AddDialogTemplate(kDetailsNumber, kDetailsTemplate, error)) << error.message;
        frame = new CFrameWnd;
        ASSERT_TRUE(frame->CreateFrame(u"Main", Rect{0, 0, 800, 600}));
        app.m_pMainWnd = frame;
        app.m_ready = true;
    }
    void TearDown() override
    {
        // Closed panels leave dialogs to be deleted later; they go first, while the main window
        // and the template still exist.
        GSFloatingPanel::DeleteRetiredDialogs();
        app.m_pMainWnd = nullptr;
        if (frame && frame->IsBound())
            (void)frame->DestroyWindow();
        RemoveDialogTemplate(kDetailsNumber);
        WindowTest::TearDown();
    }
    CFrameWnd* frame = nullptr;
};

} // namespace

TEST_F(DetailsTest, CollapsingCutsTheWindowAtTheButtonAndExpandingBringsItBack)
{
    struct Case
    {
        std::uint32_t leftAnchors;
        bool staysResizable;
    };
    // What remains after collapsing decides whether the window can still be sized. With 5 the left
    // part stays in place, so the thick frame goes. With 7 it is tied to both sides and with 1024
    // | 5 its width is proportional, so the frame stays.
    for (const Case& c : {Case{5, false}, Case{7, true}, Case{1024 | 5, true}}) {
        SCOPED_TRACE(c.leftAnchors);
        DetailsPanel panel(c.leftAnchors);
        panel.OpenAndShow(nullptr);
        Pump();
        const WindowHandle window = panel.GetNativeWindow();
        ASSERT_NE(window, kNoWindow);
        const GSFrame before = GetNativeFrame(window, false);
        const Rect button = RectFromFrame(GetNativeFrame(GetChildWithId(window, 200), false));
        const Rect detail = RectFromFrame(GetNativeFrame(GetChildWithId(window, 301), false));
        const WindowHandle hidden = GetChildWithId(window, 302);

        panel.ToggleDetails();
        EXPECT_TRUE(panel.AreDetailsCollapsed());
        const GSFrame collapsed = GetNativeFrame(window, false);
        // The cut is the distance from the button's right edge to that of the furthest detail, 185
        // - 78 = 107 in template units. The margin that was right of the detail is thereby kept
        // right of the button.
        EXPECT_EQ(collapsed.width, before.width - (detail.right - button.right));
        EXPECT_FALSE(GetWindowStyle(GetChildWithId(window, 300)) & kStyleVisible);
        EXPECT_FALSE(GetWindowStyle(GetChildWithId(window, 301)) & kStyleVisible);
        EXPECT_EQ((GetWindowStyle(window) & kStyleThickFrame) != 0, c.staysResizable);
        // Without a sizable frame the hidden detail is also excluded from the layout, and
        // expanding has to lift that again.
        EXPECT_EQ(panel.IsExcluded(panel.items[3].get()), !c.staysResizable);
        EXPECT_TRUE(panel.IsOpen());

        panel.ToggleDetails();
        EXPECT_FALSE(panel.AreDetailsCollapsed());
        const GSFrame expanded = GetNativeFrame(window, false);
        EXPECT_EQ(expanded.width, before.width);
        EXPECT_EQ(expanded.height, before.height);
        EXPECT_TRUE(GetWindowStyle(GetChildWithId(window, 301)) & kStyleVisible);
        EXPECT_TRUE(GetWindowStyle(window) & kStyleThickFrame);
        EXPECT_FALSE(panel.IsExcluded(panel.items[3].get()));
        EXPECT_FALSE(GetWindowStyle(hidden) & kStyleVisible); // never shown by the details
        panel.ClosePanel();
        Pump();
    }
}

TEST_F(DetailsTest, ResizingAnOpenPanelLaysOutItsControls)
{
    DetailsPanel panel(15);
    panel.OpenAndShow(nullptr);
    Pump();
    const WindowHandle window = panel.GetNativeWindow();
    ASSERT_NE(window, kNoWindow);
    const GSFrame left = GetNativeFrame(GetChildWithId(window, 100), false);
    const GSFrame detail = GetNativeFrame(GetChildWithId(window, 301), false);
    const GSFrame before = GetNativeFrame(window, false);
    (void)SetWindowPosition(window, kNoWindow,
                            Rect::FromSize(before.x, before.y, before.width + 30, before.height + 10),
                            kPosNoActivate | kPosNoZOrder);
    Pump();
    // Anchors 15 pass on both changes, 30 and 10. Item 301 has anchors 3, so it takes the 30 in
    // width and keeps its height.
    EXPECT_EQ(GetNativeFrame(GetChildWithId(window, 100), false),
              (GSFrame{left.x, left.y, left.width + 30, left.height + 10}));
    EXPECT_EQ(GetNativeFrame(GetChildWithId(window, 301), false),
              (GSFrame{detail.x, detail.y, detail.width + 30, detail.height}));
    panel.ClosePanel();
    Pump();
}

TEST_F(DetailsTest, APanelDeletedWhileItsWindowIsOpenLeavesItsGoneControlsAlone)
{
    // The registered control windows are members of the subclass, destroyed before the base part
    // closes the window.
    for (std::uint32_t anchors : {5u, 15u}) {
        auto panel = std::make_unique<DetailsPanel>(anchors);
        panel->OpenAndShow(nullptr);
        Pump();
        ASSERT_NE(panel->GetNativeWindow(), kNoWindow);
        // By the time the base destructor runs, the subclass part is gone and virtual calls no
        // longer reach its AttachControls, so the detaching there cannot help. The base must close
        // the window without touching the registered pointers.
        panel.reset();
        Pump();
    }
}

TEST(DetailsButton, AButtonFieldTogglesTheDetailsAndStandsAsAVerticalStrip)
{
    // The panel is never opened, so the collapsed state has to work without a window.
    GSFloatingPanel panel(0);
    GSButtonField button(200);
    panel.SetupDetailsButton(button);
    EXPECT_EQ(panel.GetDetailsButton(), static_cast<GSBaseWindow*>(&button));
    EXPECT_TRUE(panel.IsRegistered(&button));
    // 13 is 1 + 4 + 8, left, top and bottom: the button grows with the height but neither moves
    // nor widens, which makes it a strip.
    EXPECT_EQ(button.GetAnchorFlags(), 13u);
    EXPECT_EQ(button.GetButtonCell().GetImageID(GSButtonCell::kPictureNormal).GetIndex(), -200058);
    const bool expected[] = {true, false, true};
    for (bool collapsed : expected) {
        (void)button.NotifyAction(1);
        EXPECT_EQ(panel.AreDetailsCollapsed(), collapsed);
    }
    // The loop ends collapsed, so this call has something to clear.
    panel.ClearDetailsCollapsed();
    EXPECT_FALSE(panel.AreDetailsCollapsed());
}

// A window's own and native scroll bars: showing and hiding them with the room they take, their
// values, and the user's scrolling reaching the window.

#include "ui/native/ScrollBar.h"
#include "ui/tests/WindowTestSupport.h"
#include "ui/window/GSScrollerControl.h"
#include "ui/window/GSWindowFrames.h"

using namespace platform;

namespace {

// Puts a 300 by 200 window at (10, 20) inside a 600 by 400 host, with its own scroll bars enabled
// but none shown yet. A bar is a sibling of the window under the host, so it takes room from the
// window's frame, and the frames of window and bar are compared in the same host coordinates.
class ScrollBarTest : public WindowTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first. A failed ASSERT here leaves only SetUp, but googletest then
        // skips the test body, so the tests can rely on both windows existing.
        WindowTest::SetUp();
        ASSERT_TRUE(host.CreateAt(nullptr, Rect::FromSize(0, 0, 600, 400), kStylePopup));
        ASSERT_TRUE(window.CreateAt(&host, Rect::FromSize(10, 20, 300, 200)));
        window.SetScrollBarsEnabled(true);
    }
    static ScrollBarInfo Info(std::int32_t minimum, std::int32_t maximum, std::int32_t page,
                              std::int32_t position)
    {
        ScrollBarInfo info;
        info.minimum = minimum;
        info.maximum = maximum;
        info.page = page;
        info.position = position;
        return info;
    }

    TestBaseWindow host, window;
    // The expected frames below spell this value out as 12, which the first test asserts. A bar
    // thickness of 16, for example, gives 16 * 3 / 4 = 12.
    const std::int32_t t = GetScrollBarThickness() * 3 / 4;
};

TEST_F(ScrollBarTest, ShowingAVerticalBarTakesItsRoomAndShowsTheValues)
{
    ASSERT_EQ(t, 12);
    ScrollBarInfo info = Info(0, 999, 100, 250);
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    ASSERT_TRUE(window.HasVerticalScrollBar());
    // The bar takes the right 12 of the window's 300 pixels: the window keeps 288, so the bar
    // starts at 10 + 288 = 298.
    EXPECT_EQ(window.GetScrollBarFrame(GSBaseWindow::kVerticalBar), (GSFrame{10 + 288, 20, 12, 200}));
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 288, 200}));
    CWnd* bar = window.GetScrollBarWindow(GSBaseWindow::kVerticalBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetParentWindow(bar->GetSafeHwnd()), host.GetSafeHwnd());
    EXPECT_TRUE(IsWindowVisible(bar->GetSafeHwnd()));
    ScrollInfo native;
    native.mask = kScrollInfoAll;
    ASSERT_TRUE(GetScrollBarInfo(bar->GetSafeHwnd(), native));
    EXPECT_EQ(native.maximum, 999);
    EXPECT_EQ(native.page, 100u);
    EXPECT_EQ(native.position, 250);

    ScrollBarInfo read;
    EXPECT_TRUE(window.GetScrollBarInfo(GSBaseWindow::kVerticalBar, &read));
    EXPECT_EQ(read.minimum, 0);
    // Reading through the window gives one more than the 999 that was set and that the native bar
    // holds, so the two queries do not agree on the maximum.
    EXPECT_EQ(read.maximum, 1000); // floor(999.999 + 0.49)
    EXPECT_EQ(read.page, 100);
    EXPECT_EQ(read.position, 250);

    // The same call again only changes the values: no second bar, no second shrink.
    GSScrollerControl* control = window.GetOwnScrollBar(GSBaseWindow::kVerticalBar);
    info.position = 300;
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    EXPECT_EQ(window.GetOwnScrollBar(GSBaseWindow::kVerticalBar), control);
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 288, 200}));
    EXPECT_EQ(control->GetValue(), 300.0f);
    EXPECT_EQ(window.GetStateFlags() & GSBaseWindow::kScrollBarUpdate, 0u);
}

TEST_F(ScrollBarTest, ModeTwoNeitherShowsNorHidesAndDisabledBarsDoNothing)
{
    ScrollBarInfo info = Info(0, 99, 10, 0);
    window.SetScrollBar(GSBaseWindow::kHorizontalBar, 2, &info);
    EXPECT_FALSE(window.HasHorizontalScrollBar());
    window.SetScrollBar(GSBaseWindow::kHorizontalBar, 1, &info);
    ASSERT_TRUE(window.HasHorizontalScrollBar());
    // With the bar shown, mode 2 without values must leave it in place; above, mode 2 with values
    // did not create one.
    window.SetScrollBar(GSBaseWindow::kHorizontalBar, 2, nullptr);
    EXPECT_TRUE(window.IsBarShown(GSBaseWindow::kHorizontalBar));

    TestBaseWindow other;
    ASSERT_TRUE(other.CreateAt(&host, Rect::FromSize(10, 250, 100, 100)));
    other.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info); // scroll bars not enabled
    EXPECT_FALSE(other.HasVerticalScrollBar());
    EXPECT_EQ(other.GetWindowFrame(false), (GSFrame{10, 250, 100, 100}));
    other.SetScrollBarsEnabled(true);
    // Bars are enabled by now, so it is the unknown bar number that turns this call down.
    other.SetScrollBar(7, 1, &info); // no such bar
    EXPECT_FALSE(other.HasVerticalScrollBar());
    EXPECT_FALSE(other.HasHorizontalScrollBar());
}

TEST_F(ScrollBarTest, HidingABarGivesTheRoomBackAndLengthensTheOtherBar)
{
    ScrollBarInfo info = Info(0, 99, 10, 0);
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    window.SetScrollBar(GSBaseWindow::kHorizontalBar, 1, &info);
    // Each bar takes 12 from its own direction: 300 - 12 = 288 wide, 200 - 12 = 188 high. The bars
    // stop at the window's edges, which leaves the 12 by 12 corner between them free.
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 288, 188}));
    EXPECT_EQ(window.GetScrollBarFrame(GSBaseWindow::kHorizontalBar), (GSFrame{10, 20 + 188, 288, 12}));
    // The vertical bar follows the window's new height.
    EXPECT_EQ(window.GetScrollBarFrame(GSBaseWindow::kVerticalBar), (GSFrame{298, 20, 12, 188}));

    window.SetScrollBar(GSBaseWindow::kHorizontalBar, 0, nullptr);
    EXPECT_FALSE(window.HasHorizontalScrollBar());
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 288, 200}));
    EXPECT_EQ(window.GetScrollBarFrame(GSBaseWindow::kVerticalBar), (GSFrame{298, 20, 12, 200}));

    // Disabling removes the remaining bar; its room comes back only when the window asked for it.
    window.SetScrollBarsEnabled(false);
    EXPECT_FALSE(window.HasVerticalScrollBar());
    // The width stays 288 although no bar is left. Showing a bar again therefore takes another 12,
    // down to 276, and the requested return then gives back just that last 12.
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 288, 200}));
    window.SetScrollBarsEnabled(true);
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 276, 200}));
    window.SetReturnsScrollBarRoom(true);
    window.SetScrollBarsEnabled(false);
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 288, 200}));
    EXPECT_EQ(window.GetStateFlags() & GSBaseWindow::kReturnsBarRoom, 0u);

    // A window that keeps the room: the other bar grows into the place of the removed one.
    TestBaseWindow keeper;
    ASSERT_TRUE(keeper.CreateAt(&host, Rect::FromSize(350, 20, 200, 100)));
    keeper.SetScrollBarsEnabled(true);
    keeper.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    keeper.SetScrollBar(GSBaseWindow::kHorizontalBar, 1, &info);
    EXPECT_EQ(keeper.GetScrollBarFrame(GSBaseWindow::kVerticalBar), (GSFrame{350 + 188, 20, 12, 88}));
    // Set before hiding, since it changes what hiding does: the window stays 188 by 88 and the
    // vertical bar takes the freed 12, growing from 88 to 100.
    keeper.keepsBarRoom = true;
    keeper.SetScrollBar(GSBaseWindow::kHorizontalBar, 0, nullptr);
    EXPECT_EQ(keeper.GetWindowFrame(false), (GSFrame{350, 20, 188, 88}));
    EXPECT_EQ(keeper.GetScrollBarFrame(GSBaseWindow::kVerticalBar), (GSFrame{350 + 188, 20, 12, 100}));
}

TEST_F(ScrollBarTest, BarsFollowTheWindowAndItsAnchoredLayout)
{
    window.SetAnchorFlags(15);
    window.SetLayoutParent(&host, nullptr);
    ScrollBarInfo info = Info(0, 99, 10, 0);
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    // The layout works from the captured frame, so showing the bar has to update it to 288. With
    // the old 300, the host's 100 extra pixels would make the window 400 wide instead of 388 and
    // leave no room for the bar.
    EXPECT_EQ(window.GetCapturedWindowFrame().width, 288);
    ASSERT_TRUE(MoveWindow(host.GetSafeHwnd(), Rect::FromSize(0, 0, 700, 400)));
    window.ApplyLayout(&host, nullptr, nullptr);
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 388, 200}));
    EXPECT_EQ(window.GetScrollBarFrame(GSBaseWindow::kVerticalBar), (GSFrame{398, 20, 12, 200}));
    // Hiding the bar with both horizontal anchors gives the width back through the layout.
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 0, nullptr);
    EXPECT_EQ(window.GetWindowFrame(false), (GSFrame{10, 20, 400, 200}));

    window.Hide();
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    CWnd* bar = window.GetScrollBarWindow(GSBaseWindow::kVerticalBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(IsWindowVisible(bar->GetSafeHwnd())) << "a hidden window's bar stays hidden";
    // Ending a redraw suspension, nested or not, in every mode, does not bring the bar back.
    for (std::int32_t mode : {0, 1, 2}) {
        // Two suspensions are opened and ended one at a time, so visibility is checked both while
        // one is still pending and after the last has ended.
        window.BeginRedrawSuspensions(2);
        window.EndRedrawSuspension(mode);
        EXPECT_FALSE(IsWindowVisible(bar->GetSafeHwnd())) << "nested, mode " << mode;
        window.EndRedrawSuspension(mode);
        EXPECT_FALSE(IsWindowVisible(bar->GetSafeHwnd())) << "mode " << mode;
    }
    window.BeginRedrawSuspension();
    (void)window.EndAllRedrawSuspensions();
    EXPECT_FALSE(IsWindowVisible(bar->GetSafeHwnd()));
    window.Show(false);
    EXPECT_TRUE(IsWindowVisible(bar->GetSafeHwnd()));
    // A shown window's bar is shown again when its suspension ends.
    window.BeginRedrawSuspension();
    window.EndRedrawSuspension(0);
    EXPECT_TRUE(IsWindowVisible(bar->GetSafeHwnd()));
}

TEST_F(ScrollBarTest, TheUsersStepsReachTheWindow)
{
    ScrollBarInfo info = Info(0, 99, 10, 5);
    window.SetScrollBar(GSBaseWindow::kVerticalBar, 1, &info);
    CWnd* bar = window.GetScrollBarWindow(GSBaseWindow::kVerticalBar);
    ASSERT_NE(bar, nullptr);
    const Rect barRect = GetClientRect(bar->GetSafeHwnd());
    // The click lands 3 pixels from the bar's end, taken from its client size, so the point
    // follows the bar's length.
    Click(bar->GetSafeHwnd(), Point{barRect.Width() / 2, barRect.Height() - 3}); // the down arrow
    ASSERT_FALSE(window.scrolls.empty());
    EXPECT_EQ(window.scrolls.front().bar, GSBaseWindow::kVerticalBar);
    EXPECT_EQ(window.scrolls.front().code, 1); // line down
    EXPECT_EQ(window.scrolls.front().position, 6);
    window.scrolls.clear();
    Click(bar->GetSafeHwnd(), Point{barRect.Width() / 2, 3}); // the up arrow
    ASSERT_FALSE(window.scrolls.empty());
    EXPECT_EQ(window.scrolls.front().code, 0);
    // The first click left the bar at 6, so one step up gives 5 again.
    EXPECT_EQ(window.scrolls.front().position, 5);
}

TEST_F(ScrollBarTest, NativeBarsKeepTheirValuesInTheWindowStyle)
{
    TestBaseWindow native;
    ASSERT_TRUE(native.CreateAt(&host, Rect::FromSize(10, 250, 100, 100)));
    // Clearing this bit switches the window to native bars and keeps the other state bits.
    // SetScrollBarsEnabled is not called here, and the native bar appears all the same.
    native.SetStateFlags(native.GetStateFlags() & ~GSBaseWindow::kOwnScrollBars);
    // The maximum itself counts as a position, so a page of 20 in 0 to 49 can start no later than
    // 49 - 20 + 1 = 30; 45 is past that and gets pulled back.
    ScrollBarInfo info = Info(0, 49, 20, 45);
    native.SetScrollBar(GSBaseWindow::kHorizontalBar, 1, &info);
    EXPECT_TRUE(GetWindowStyle(native.GetSafeHwnd()) & kStyleHScroll);
    EXPECT_FALSE(native.HasHorizontalScrollBar()); // no control of its own
    ScrollBarInfo read;
    ASSERT_TRUE(native.GetScrollBarInfo(GSBaseWindow::kHorizontalBar, &read));
    EXPECT_EQ(read.maximum, 49);
    EXPECT_EQ(read.position, 30); // kept within minimum .. maximum - page + 1
    native.SetScrollBar(GSBaseWindow::kHorizontalBar, 0, nullptr);
    EXPECT_FALSE(GetWindowStyle(native.GetSafeHwnd()) & kStyleHScroll);
    // Once the bar is hidden there are no values to read, and the query answers false.
    EXPECT_FALSE(native.GetScrollBarInfo(GSBaseWindow::kHorizontalBar, &read));
}

} // namespace

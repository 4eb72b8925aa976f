// The native window base on the headless window system: alpha, closing, redraw suspension,
// content scrolling, on-screen test, frames, the anchored layout and deferred positioning.

#include "foundation/archive/GSObjectDictionary.h"
#include "ui/tests/WindowTestSupport.h"
#include "ui/window/GSNativeWindow.h"
#include "ui/window/GSWindowFrames.h"

#include <cmath>

using namespace platform;

namespace {

using BaseWindowTest = WindowTest;

TEST_F(BaseWindowTest, WithoutNativeWindowEveryOperationIsQuiet)
{
    TestBaseWindow window; // never created
    EXPECT_FALSE(window.HasNativeWindow());
    EXPECT_FALSE(window.IsActive());
    EXPECT_FALSE(window.IsVisible());
    EXPECT_FALSE(window.IsOnScreen());
    EXPECT_EQ(window.GetWindowFrame(true), GSFrame{});
    EXPECT_EQ(window.GetClientFrame(true), GSFrame{});
    EXPECT_FALSE(window.GetTitle().HasText());
    window.Close();
    window.Destroy();
    window.SetAlpha(0.5f);
    window.Invalidate(nullptr, true);
    window.SetFrame(GSFrame{1, 2, 3, 4}, false, nullptr);
    // The suspension count is kept in the object and not in the native window, so this level is
    // counted and then ended even without one.
    window.BeginRedrawSuspension();
    EXPECT_EQ(window.EndAllRedrawSuspensions(), 1);
    EXPECT_EQ(window.closeRequests, 0);
    EXPECT_EQ(window.GetStateFlags() & GSBaseWindow::kClosing, 0u); // nothing started
}

TEST_F(BaseWindowTest, AlphaMakesLayeredWindowsAndIsClamped)
{
    TestBaseWindow window;
    ASSERT_TRUE(window.CreateAt(nullptr, Rect::FromSize(10, 10, 200, 100)));
    const WindowHandle h = window.GetSafeHwnd();
    struct Case
    {
        float alpha;
        bool layered;
        float opacity;
    };
    const Case cases[] = {
        {0.5f, true, 127.0f / 255.0f}, // floor(127.5 + 0.49)
        {1.0f, false, 1.0f},
        {0.0f, true, 0.0f},
        {1.5f, true, 1.0f}, // clamped, not wrapped round the byte (382 & 255 = 126)
        {-0.25f, true, 0.0f},
        {NAN, false, 1.0f},
    };
    // One window goes through the rows in order, which matters: 1.0 after 0.5 shows that the
    // layered style is taken off again, and NAN after -0.25 that a layered, fully clear window
    // turns back into a plain opaque one. The 1.5 row differs from the 1.0 row in keeping the
    // style although the opacity is 1 in both.
    for (const Case& c : cases) {
        window.SetAlpha(c.alpha);
        EXPECT_EQ((GetWindowExStyle(h) & kExStyleLayered) != 0, c.layered) << c.alpha;
        EXPECT_NEAR(GetWindowOpacity(h), c.opacity, 1e-6) << c.alpha;
    }
}

TEST_F(BaseWindowTest, CloseSendsTheRequestOnceAndHonoursAVeto)
{
    TestBaseWindow window;
    ASSERT_TRUE(window.CreateAt(nullptr, Rect::FromSize(10, 10, 200, 100)));
    // The veto makes the window procedure count the request and then swallow it, so the default
    // handling that would destroy the window is not reached.
    window.vetoClose = true;
    window.Close();
    EXPECT_EQ(window.closeRequests, 1);
    EXPECT_TRUE(window.HasNativeWindow()) << "a vetoed close leaves the window standing";
    window.vetoClose = false;
    // A closing state left over from the vetoed try would swallow this request, and the count
    // would stay at 1.
    window.Close(); // asked again after the veto
    EXPECT_EQ(window.closeRequests, 2);
    EXPECT_FALSE(window.HasNativeWindow());
    // The native window is gone by now, so there is nobody to send a request to and the count
    // stays at 2.
    window.Close();
    EXPECT_EQ(window.closeRequests, 2);
}

// A window object that deletes itself with its window, as frames and views do.
class SelfDeletingWindow : public TestBaseWindow
{
public:
    // The flag belongs to the test and must outlive the object, since the destructor writes to it
    // and the test reads it once the object is gone.
    explicit SelfDeletingWindow(bool* deleted) : m_deleted(deleted) {}
    ~SelfDeletingWindow() override { *m_deleted = true; }

protected:
    // This runs inside the close or destroy call that is still on the stack, so that call must not
    // use a member after it. It also means that such an object has to come from new and must not
    // be deleted by its maker.
    void PostNcDestroy() override { delete this; }

private:
    bool* m_deleted;
};

TEST_F(BaseWindowTest, CloseNeverTouchesAWindowObjectDeletedByTheClose)
{
    bool deleted = false;
    auto* window = new SelfDeletingWindow(&deleted);
    ASSERT_TRUE(window->CreateAt(nullptr, Rect::FromSize(10, 10, 200, 100)));
    window->Close(); // the address sanitizer reports any use of the object afterwards
    EXPECT_TRUE(deleted);

    // Destroy skips the close request but ends in the same deletion, so it is held to the same
    // rule.
    deleted = false;
    window = new SelfDeletingWindow(&deleted);
    ASSERT_TRUE(window->CreateAt(nullptr, Rect::FromSize(10, 10, 200, 100)));
    window->Destroy();
    EXPECT_TRUE(deleted);
}

// A parent with a visible child, both painted and validated.
struct SuspensionFixture
{
    // Declared from the outside in, so the destructors run from the grandchild outwards and a
    // parent object outlives its children.
    TestBaseWindow parent, child, grandChild;
    bool Create()
    {
        if (!parent.CreateAt(nullptr, Rect::FromSize(0, 0, 300, 200)) ||
            !child.CreateAt(&parent, Rect::FromSize(10, 10, 100, 80)) ||
            !grandChild.CreateAt(&child, Rect::FromSize(5, 5, 20, 20)))
            return false;
        // Painting the tree empties the update regions, so what a test finds in them later comes
        // from its own steps.
        return UpdateWindow(parent.GetSafeHwnd());
    }
    bool ChildInvalid() const { return !GetUpdateRegion(child.GetSafeHwnd()).IsEmpty(); }
    bool GrandChildInvalid() const { return !GetUpdateRegion(grandChild.GetSafeHwnd()).IsEmpty(); }
};

TEST_F(BaseWindowTest, RedrawSuspensionSwitchesDrawingAndDecidesModeTwoAtTheEnd)
{
    SuspensionFixture f;
    ASSERT_TRUE(f.Create());
    const WindowHandle p = f.parent.GetSafeHwnd();

    // Nested: drawing comes back at once, and mode 2 stays "with descendants".
    f.parent.BeginRedrawSuspension();
    f.parent.BeginRedrawSuspension();
    EXPECT_TRUE(IsRedrawSuspended(p));
    EXPECT_TRUE(IsRedrawSuspended(f.grandChild.GetSafeHwnd()));
    f.parent.EndRedrawSuspension(2);
    // The count and the drawing switch are separate: after two begins and one end, one level is
    // still open although the window and its descendants draw again.
    EXPECT_EQ(f.parent.GetRedrawSuspensionCount(), 1);
    EXPECT_FALSE(IsRedrawSuspended(p));
    EXPECT_FALSE(IsRedrawSuspended(f.grandChild.GetSafeHwnd()));
    EXPECT_TRUE(f.ChildInvalid());
    EXPECT_TRUE(f.GrandChildInvalid());
    // The regions are emptied between the parts; otherwise the child would still count as invalid
    // in the next one.
    ASSERT_TRUE(UpdateWindow(p));

    // The last end with nothing invalidated meanwhile: the window alone.
    f.parent.EndRedrawSuspension(2);
    EXPECT_EQ(f.parent.GetRedrawSuspensionCount(), 0);
    // The window itself is invalidated even when nothing was asked for meanwhile; only the
    // descendants depend on that.
    EXPECT_FALSE(GetUpdateRegion(p).IsEmpty());
    EXPECT_FALSE(f.ChildInvalid());
    ASSERT_TRUE(UpdateWindow(p));

    // With an invalidation during the suspension: the descendants too.
    f.parent.BeginRedrawSuspension();
    // The corner ends at 5 and the child starts at 10, so the rectangle cannot touch the child. If
    // the child is invalid afterwards, the end of the suspension made it so.
    GSFrame corner{0, 0, 5, 5};
    f.parent.Invalidate(&corner, false);
    f.parent.EndRedrawSuspension(2);
    EXPECT_TRUE(f.ChildInvalid());
    EXPECT_TRUE(f.GrandChildInvalid());
    ASSERT_TRUE(UpdateWindow(p));

    // MarkInvalidated counts as well; EndAll ends every level in mode 0.
    f.parent.BeginRedrawSuspensions(3);
    f.parent.MarkInvalidated();
    // The result is the number of levels that were ended. Mode 0 leaves the child valid although
    // an invalidation was marked, where mode 2 would have included it.
    EXPECT_EQ(f.parent.EndAllRedrawSuspensions(), 3);
    EXPECT_EQ(f.parent.GetRedrawSuspensionCount(), 0);
    EXPECT_FALSE(f.ChildInvalid());
    EXPECT_FALSE(IsRedrawSuspended(p));
}

TEST_F(BaseWindowTest, ScrollContentsInvalidatesWhatWasUncovered)
{
    TestBaseWindow window;
    // A popup style keeps CreateAt from adding the overlapped style with its title bar and
    // borders, so the client area is as large as the frame and the numbers below can be read
    // directly.
    ASSERT_TRUE(window.CreateAt(nullptr, Rect::FromSize(0, 0, 200, 200), kStylePopup));
    const WindowHandle h = window.GetSafeHwnd();
    struct Case
    {
        std::int32_t dx, dy;
        Rect expectBounds; // of the update region, client coordinates
        std::int64_t expectArea;
    };
    // Clip (0, 0, 100, 100). Content moves by (-dx, -dy).
    const Case cases[] = {
        {5, 3, Rect{0, 0, 100, 100}, 100 * 100 - 95 * 97}, // diagonal: an L along the right and bottom
        {0, 10, Rect{0, 90, 100, 100}, 100 * 10},
        {-20, 0, Rect{0, 0, 20, 100}, 20 * 100},
        {60, 60, Rect{0, 0, 100, 100}, 100 * 100 - 40 * 40}, // too far for the region path
    };
    for (const Case& c : cases) {
        // Each row needs an empty update region, or the area uncovered by the row before would be
        // added to its own.
        ASSERT_TRUE(ValidateRect(h, nullptr));
        window.ScrollContents(GSFrame{0, 0, 100, 100}, c.dx, c.dy);
        Region update = GetUpdateRegion(h);
        EXPECT_EQ(update.Bounds(), c.expectBounds) << c.dx << "," << c.dy;
        // The bounds alone cannot tell an L from the full square: both the first and the last row
        // give 100 x 100. The area can: 10000 - 95 * 97 = 785 for the short move and 10000 - 40 *
        // 40 = 8400 for the long one.
        EXPECT_EQ(update.Area(), c.expectArea) << c.dx << "," << c.dy;
    }
}

TEST_F(BaseWindowTest, OnScreenNeedsMoreThanFourVisiblePixelsEachWay)
{
    // The screen is 1024 x 768.
    struct Case
    {
        Rect frame;
        bool onScreen;
    };
    const Case cases[] = {
        {Rect::FromSize(1020, 100, 100, 100), false}, // 4 x 100 visible
        {Rect::FromSize(1019, 763, 100, 100), true},  // 5 x 5
        {Rect::FromSize(1019, 764, 100, 100), false}, // 5 x 4
        {Rect::FromSize(2000, 100, 100, 100), false}, // on no screen
        {Rect::FromSize(100, 100, 100, 100), true},
    };
    for (const Case& c : cases) {
        TestBaseWindow window;
        ASSERT_TRUE(window.CreateAt(nullptr, c.frame, kStylePopup));
        EXPECT_EQ(window.IsOnScreen(), c.onScreen) << c.frame.left << "," << c.frame.top;
    }
    // A child clipped away by its parent is off screen.
    TestBaseWindow parent, child;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(100, 100, 100, 100), kStylePopup));
    ASSERT_TRUE(child.CreateAt(&parent, Rect::FromSize(97, 10, 50, 50)));
    EXPECT_FALSE(child.IsOnScreen()); // 3 pixels inside the parent
    // Two pixels further left, 100 - 95 = 5 columns lie inside the parent, just more than four.
    ASSERT_TRUE(MoveWindow(child.GetSafeHwnd(), Rect::FromSize(95, 10, 50, 50)));
    EXPECT_TRUE(child.IsOnScreen());
}

TEST_F(BaseWindowTest, FramesInParentAndScreenCoordinates)
{
    TestBaseWindow parent, child;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(100, 50, 400, 300), kStylePopup));
    ASSERT_TRUE(child.CreateAt(&parent, Rect::FromSize(10, 20, 30, 40)));
    EXPECT_EQ(child.GetWindowFrame(false), (GSFrame{10, 20, 30, 40}));
    // The parent's client origin is at (100, 50), so 10 + 100 and 20 + 50 give the screen
    // position.
    EXPECT_EQ(child.GetWindowFrame(true), (GSFrame{110, 70, 30, 40}));
    // With true the frame is taken in screen coordinates and brought back into the parent: 120 -
    // 100 = 20 and 80 - 50 = 30.
    child.SetFrame(GSFrame{120, 80, 30, 40}, true, nullptr);
    EXPECT_EQ(child.GetWindowFrame(false), (GSFrame{20, 30, 30, 40}));

    // An unchanged frame makes no positioning call at all.
    child.positionChanges = 0;
    // The counter goes up for move and size messages alike, so 0 means that neither was sent.
    child.SetFrame(GSFrame{20, 30, 30, 40}, false, nullptr);
    EXPECT_EQ(child.positionChanges, 0);
    child.SetFrame(GSFrame{25, 30, 30, 40}, false, nullptr); // a move: no size message
    EXPECT_EQ(child.positionChanges, 1);

    // Client and content sizes keep the non-client part.
    child.SetClientSize(GSTSize<std::int32_t>{50, 60}, nullptr);
    EXPECT_EQ(child.GetClientFrame(false), (GSFrame{0, 0, 50, 60}));
    // The child stands at (25, 30) by now, which takes (1, 2) to (26, 32). For the screen, named
    // by kNoWindow below, the parent's (100, 50) is added as well, giving (126, 82).
    EXPECT_EQ(ConvertFrame(GSFrame{1, 2, 3, 4}, child.GetSafeHwnd(), parent.GetSafeHwnd()),
              (GSFrame{26, 32, 3, 4}));
    EXPECT_EQ(ConvertFrame(GSFrame{1, 2, 3, 4}, child.GetSafeHwnd(), kNoWindow), (GSFrame{126, 82, 3, 4}));
}

TEST_F(BaseWindowTest, HiddenWindowsMoveWithTheContextsRepaintChoice)
{
    TestBaseWindow parent, child;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
    ASSERT_TRUE(child.Create("", u"", kStyleChild, Rect::FromSize(10, 10, 50, 50), &parent, 0)); // hidden
    // The parent starts out valid, so an update region found at the end could only come from the
    // move.
    ASSERT_TRUE(UpdateWindow(parent.GetSafeHwnd()));
    GSObjectDictionary context;
    // A stored 0 asks for no repaint. The hidden child must still get its new frame, while the
    // parent stays valid.
    context.SetLong(kBaseWindowRedrawKey, 0);
    SetNativeFrame(child.GetSafeHwnd(), GSFrame{20, 20, 60, 60}, false, &context);
    EXPECT_EQ(child.GetWindowFrame(false), (GSFrame{20, 20, 60, 60}));
    EXPECT_TRUE(GetUpdateRegion(parent.GetSafeHwnd()).IsEmpty());
}

TEST_F(BaseWindowTest, DeferredMovesWaitForTheEndOfTheirBatch)
{
    TestBaseWindow parent, a, b;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 400, 300), kStylePopup));
    ASSERT_TRUE(a.CreateAt(&parent, Rect::FromSize(0, 0, 10, 10)));
    ASSERT_TRUE(b.CreateAt(&parent, Rect::FromSize(0, 20, 10, 10)));
    GSObjectDictionary context;
    // The pointer is kept to look at the batch while it is in the context. EndDeferredPositioning
    // takes it out of there, so it is not used after that call.
    auto* batch = new GSBaseWindowHDWPValue(16);
    context.SetObject(kBaseWindowBatchKey, batch);
    ASSERT_EQ(GetDeferredPositioning(&context), batch);
    SetNativeFrame(a.GetSafeHwnd(), GSFrame{50, 0, 10, 10}, false, &context);
    SetNativeFrame(b.GetSafeHwnd(), GSFrame{50, 20, 20, 10}, false, &context);
    SetNativeFrame(a.GetSafeHwnd(), GSFrame{60, 0, 10, 10}, false, &context); // replaces a's move
    EXPECT_EQ(a.GetWindowFrame(false), (GSFrame{0, 0, 10, 10}));
    // Three calls leave two moves, one for each window; for a, the later frame counts.
    EXPECT_EQ(batch->Moves().size(), 2u);
    EndDeferredPositioning(&context);
    EXPECT_EQ(a.GetWindowFrame(false), (GSFrame{60, 0, 10, 10}));
    EXPECT_EQ(b.GetWindowFrame(false), (GSFrame{50, 20, 20, 10}));
    EXPECT_EQ(GetDeferredPositioning(&context), nullptr);
    // Without a batch moves are immediate.
    BeginDeferredPositioning(&context);
    // The context has held no batch since the end above and the begin call does not make this move
    // wait, so the new frame can be read at once.
    SetNativeFrame(a.GetSafeHwnd(), GSFrame{70, 0, 10, 10}, false, &context);
    EXPECT_EQ(a.GetWindowFrame(false), (GSFrame{70, 0, 10, 10}));
}

TEST_F(BaseWindowTest, AnchoredLayoutFollowsTheParent)
{
    struct Case
    {
        const char* name;
        // Bits 1, 2, 4 and 8 hold the left, right, top and bottom edges. 0x100 and 0x200 scale x
        // and y with the parent, 0x400 and 0x800 the width and height, and 0x20 lets a window held
        // at the left take half of the growth.
        std::uint32_t anchors;
        GSFrame windowFrame; // captured, parent client coordinates (parent client 200 x 100)
        std::int32_t newWidth, newHeight;
        GSFrame expect;
    };
    // An edge held on the far side keeps its distance. For the right with proportional x, x
    // becomes 20 * 400 / 200 = 40, the right edge stays 80 from the parent's and lands on 320, and
    // the width is 280. Proportional width alone grows about the middle: 50 becomes 75, and 12 of
    // the 25 new pixels go to the left, so x is 13. When shrinking, 10 - 10 - 10 would be negative
    // and is held at 0.
    const Case cases[] = {
        {"stretch both ways", 15, {10, 10, 180, 80}, 300, 150, {10, 10, 280, 130}},
        {"right only", 2 | 4, {10, 10, 180, 80}, 300, 100, {110, 10, 180, 80}},
        {"proportional width alone", 0x400 | 4, {25, 10, 50, 20}, 302, 100, {13, 10, 75, 20}},
        {"left, half width", 1 | 0x20 | 4, {10, 10, 50, 20}, 301, 100, {10, 10, 100, 20}},
        {"bottom only", 1 | 8, {10, 10, 50, 20}, 200, 160, {10, 70, 50, 20}},
        {"proportional position",
         0x100 | 0x200 | 0x400 | 0x800,
         {20, 10, 40, 20},
         400,
         200,
         {40, 20, 80, 40}},
        {"right with proportional x", 2 | 0x100 | 4, {20, 10, 100, 20}, 400, 100, {40, 10, 280, 20}},
        {"shrinks to nothing", 15, {10, 10, 180, 80}, 10, 10, {10, 10, 0, 0}},
    };
    for (const Case& c : cases) {
        TestBaseWindow parent, child;
        ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 200, 100), kStylePopup));
        ASSERT_TRUE(child.CreateAt(&parent, RectFromFrame(c.windowFrame)));
        child.SetAnchorFlags(c.anchors);
        // Setting the layout parent captures both frames as the base for later sizes, so it has to
        // come after the child is placed and before the parent is resized.
        child.SetLayoutParent(&parent, nullptr);
        ASSERT_TRUE(MoveWindow(parent.GetSafeHwnd(), Rect::FromSize(0, 0, c.newWidth, c.newHeight)));
        // Resizing may leave the parent invalid by itself. Painting it here makes the check below
        // speak for ApplyLayout alone.
        ASSERT_TRUE(UpdateWindow(parent.GetSafeHwnd()));
        child.ApplyLayout(&parent, nullptr, nullptr);
        EXPECT_EQ(child.GetWindowFrame(false), c.expect) << c.name;
        // The parent is asked to repaint where the child was and is (a child pushed out of the
        // parent's client area leaves nothing to repaint there).
        if (c.expect.width > 0) {
            EXPECT_FALSE(GetUpdateRegion(parent.GetSafeHwnd()).IsEmpty()) << c.name;
        }
    }
}

// Every layout rule, run along the horizontal and then the vertical axis with the same numbers:
// the two axes must agree. The other axis keeps its near anchor and its parent size.
TEST_F(BaseWindowTest, EachLayoutRuleWorksAlikeOnBothAxes)
{
    // The anchors of one axis.
    enum : std::uint32_t { Near = 1, Far = 2, HalfNear = 4, HalfFar = 8, Position = 16, Size = 32 };
    // Position and length along one axis; the comparison lets a whole span be checked at once.
    struct Span
    {
        std::int32_t start, size;
        bool operator==(const Span&) const = default;
    };
    struct Case
    {
        const char* name;
        std::uint32_t anchors;
        Span window;         // captured along the axis; the parent is 200 long
        std::int32_t parent; // the parent's new length
        Span expect;
    };
    // For the far anchor with half growth, the far edge is 200 - 60 = 140 from the parent's end.
    // At 300 it lies at 160, the size takes half of the 100 and becomes 100, so the start is 60.
    // With proportional size at 400 the edge lies at 260, the size doubles to 100 and the start is
    // 160.
    const Case cases[] = {
        {"stretch", Near | Far, {10, 180}, 300, {10, 280}},
        {"near, half growth", Near | HalfNear, {10, 50}, 301, {10, 100}},
        {"near, proportional size", Near | Size, {10, 50}, 400, {10, 100}},
        {"near only", Near, {10, 50}, 300, {10, 50}},
        {"far only", Far, {10, 50}, 300, {110, 50}},
        {"far, half growth", Far | HalfFar, {10, 50}, 300, {60, 100}},
        {"far, proportional size", Far | Size, {10, 50}, 400, {160, 100}},
        {"far with proportional position", Far | Position, {20, 100}, 400, {40, 280}},
        {"proportional position and size", Position | Size, {20, 40}, 400, {40, 80}},
        // The centre 12.5 of an odd length moves to 37.5 at three times the length.
        {"proportional position, odd length", Position, {10, 5}, 600, {35, 5}},
        {"proportional size alone", Size, {25, 50}, 302, {13, 75}},
        {"stretch to nothing", Near | Far, {10, 180}, 10, {10, 0}},
    };
    struct Axis
    {
        const char* name;
        // The real flags of one axis, in the part they play in the rules, with the near anchor of
        // the other axis last.
        std::uint32_t near, far, halfNear, halfFar, position, size, otherNear;
    };
    const Axis axes[] = {
        {"horizontal", GSBaseWindow::kAnchorLeft, GSBaseWindow::kAnchorRight,
         GSBaseWindow::kAnchorHalfWidthLeft, GSBaseWindow::kAnchorHalfWidthRight,
         GSBaseWindow::kAnchorProportionalX, GSBaseWindow::kAnchorProportionalWidth,
         GSBaseWindow::kAnchorTop},
        {"vertical", GSBaseWindow::kAnchorTop, GSBaseWindow::kAnchorBottom,
         GSBaseWindow::kAnchorHalfHeightTop, GSBaseWindow::kAnchorHalfHeightBottom,
         GSBaseWindow::kAnchorProportionalY, GSBaseWindow::kAnchorProportionalHeight,
         GSBaseWindow::kAnchorLeft},
    };
    for (const Axis& axis : axes) {
        const bool horizontal = axis.near == GSBaseWindow::kAnchorLeft;
        for (const Case& c : cases) {
            // Holding the near edge of the other axis keeps the window at its place there, which
            // the across check relies on.
            std::uint32_t anchors = axis.otherNear;
            // The bits of the table are local and differ from the window's flags, so they are
            // translated one by one. The first pair has to name its type, since the braces after
            // it are converted to that type and cannot give one themselves.
            for (auto [bit, flag] : {std::pair{Near, axis.near},
                                     {Far, axis.far},
                                     {HalfNear, axis.halfNear},
                                     {HalfFar, axis.halfFar},
                                     {Position, axis.position},
                                     {Size, axis.size}})
                if (c.anchors & bit)
                    anchors |= flag;
            // The tested numbers go on the axis in turn, and the other one has position 10 and
            // size 20 throughout.
            const GSFrame frame = horizontal ? GSFrame{c.window.start, 10, c.window.size, 20}
                                             : GSFrame{10, c.window.start, 20, c.window.size};
            TestBaseWindow parent, child;
            ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 200, 200), kStylePopup));
            ASSERT_TRUE(child.CreateAt(&parent, RectFromFrame(frame)));
            child.SetAnchorFlags(anchors);
            child.SetLayoutParent(&parent, nullptr);
            // Only the tested axis of the parent changes; the other keeps its 200, so a rule that
            // mixes the axes up shows in the across check.
            ASSERT_TRUE(MoveWindow(parent.GetSafeHwnd(), horizontal ? Rect::FromSize(0, 0, c.parent, 200)
                                                                    : Rect::FromSize(0, 0, 200, c.parent)));
            child.ApplyLayout(&parent, nullptr, nullptr);
            const GSFrame result = child.GetWindowFrame(false);
            const Span along = horizontal ? Span{result.x, result.width} : Span{result.y, result.height};
            const Span across = horizontal ? Span{result.y, result.height} : Span{result.x, result.width};
            EXPECT_EQ(along, c.expect)
                << axis.name << ", " << c.name << ": " << along.start << " " << along.size;
            EXPECT_EQ(across, (Span{10, 20})) << axis.name << ", " << c.name;
        }
    }
}

TEST_F(BaseWindowTest, LayoutIgnoresOtherParentsAndKeepsTheCaptureOfAnEmptyParent)
{
    TestBaseWindow parent, other, child;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(0, 0, 200, 100), kStylePopup));
    ASSERT_TRUE(other.CreateAt(nullptr, Rect::FromSize(0, 0, 200, 100), kStylePopup));
    ASSERT_TRUE(child.CreateAt(&parent, Rect::FromSize(10, 10, 180, 80)));
    child.SetAnchorFlags(15);
    child.SetLayoutParent(&parent, nullptr);
    const GSFrame captured = child.GetCapturedParentFrame();
    ASSERT_TRUE(MoveWindow(parent.GetSafeHwnd(), Rect::FromSize(0, 0, 300, 150)));
    // The parent has already grown to 300 x 150, so applying the layout for it would give 280 x
    // 130. A window that is not the layout parent must leave the frame as it is.
    child.ApplyLayout(&other, nullptr, nullptr);
    EXPECT_EQ(child.GetWindowFrame(false), (GSFrame{10, 10, 180, 80}));
    // A width of 0 is enough to count as empty, whatever the height. Capturing it would leave the
    // proportional rules with a zero length to scale from.
    GSFrame empty{0, 0, 0, 50};
    child.CaptureLayout(&empty);
    EXPECT_EQ(child.GetCapturedParentFrame(), captured);
    // CopyLayoutTo hands the capture on, not the anchors.
    TestBaseWindow copy;
    child.CopyLayoutTo(copy);
    EXPECT_EQ(copy.GetLayoutParent(), &parent);
    EXPECT_EQ(copy.GetCapturedWindowFrame(), child.GetCapturedWindowFrame());
    // 5 is left and top, the anchors a new window starts with, and not the 15 of the child.
    EXPECT_EQ(copy.GetAnchorFlags(), 5u);
}

TEST(WindowFrames, ConstrainToScreen)
{
    struct Case
    {
        GSFrame screen, frame, expect;
    };
    // The size is cut to the screen first and the position moved inside after that: a width of
    // 2000 becomes 1920, which leaves only x = 0. In the second row the screen itself starts at y
    // = 1080, so the frame goes there and not to 0. In the fourth, 1920 - 100 = 1820 and 1080 -
    // 100 = 980.
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {100, 10, 2000, 100}, {0, 10, 1920, 100}},
        {{0, 1080, 1920, 1080}, {10, 1200, 100, 1200}, {10, 1080, 100, 1080}},
        {{0, 0, 1920, 1080}, {-50, -20, 100, 100}, {0, 0, 100, 100}},
        {{0, 0, 1920, 1080}, {1900, 1000, 100, 100}, {1820, 980, 100, 100}},
        {{0, 0, 1920, 1080}, {10, 10, 100, 100}, {10, 10, 100, 100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConstrainToScreenRect(c.frame, c.screen), c.expect) << c.frame.x << "," << c.frame.y;
}

TEST_F(BaseWindowTest, CenterOnScreenAndTitles)
{
    // On the screen of 1024 x 768, (1024 - 101) / 2 = 461.5 is cut to 461, and (768 - 100) / 2 is
    // 334.
    EXPECT_EQ(CenterOnScreen(GSFrame{0, 0, 101, 100}), (GSFrame{461, 334, 101, 100}));
    // A frame that lies on no screen has nothing to be centred on and comes back unchanged.
    EXPECT_EQ(CenterOnScreen(GSFrame{5000, 0, 100, 100}), (GSFrame{5000, 0, 100, 100}));

    // Centring a window: over its parent, or on the screen for a top-level window.
    TestBaseWindow parent, child, top;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect::FromSize(100, 50, 400, 300), kStylePopup));
    ASSERT_TRUE(child.CreateAt(&parent, Rect::FromSize(10, 20, 30, 40)));
    ASSERT_TRUE(top.CreateAt(nullptr, Rect::FromSize(3, 7, 101, 100), kStylePopup));
    CenterNativeWindow(child.GetSafeHwnd());
    // The middle of the parent is at (300, 200) on the screen; taking off half of 30 x 40 gives
    // (285, 180), or (185, 130) within the parent.
    EXPECT_EQ(child.GetWindowFrame(true), (GSFrame{285, 180, 30, 40}));
    EXPECT_EQ(child.GetWindowFrame(false), (GSFrame{185, 130, 30, 40}));
    top.CenterOverOwner();
    EXPECT_EQ(top.GetWindowFrame(true), (GSFrame{461, 334, 101, 100}));
    CenterNativeWindow(kNoWindow); // nothing to centre

    TestBaseWindow window;
    ASSERT_TRUE(window.CreateAt(nullptr, Rect::FromSize(0, 0, 100, 100)));
    window.SetTitle(GSString("Ébauche"));
    // The title goes in as bytes and stands in the window as 16-bit text, so a letter outside
    // ASCII checks the conversion in both directions.
    EXPECT_EQ(window.GetWindowText(), u"Ébauche");
    EXPECT_EQ(window.GetTitle().ByteView(), "Ébauche");
}

} // namespace

namespace {

TEST(InterfaceMetrics, TitleBarHeights)
{
    struct Case
    {
        bool compact;
        float lineHeight, scale;
        std::int32_t expect;
    };
    // The results fit the line height plus 8, or 4 when compact, times the scale, rounded to the
    // nearest pixel: 13.4 + 8 * 1.5 = 25.4 gives 25, and 16.6 + 4 * 2 = 24.6 gives 25 too. The
    // line height itself is not multiplied by the scale.
    const Case cases[] = {
        {false, 13.0f, 1.0f, 21},
        {true, 13.0f, 1.0f, 17},
        {false, 13.4f, 1.5f, 25},
        {true, 16.6f, 2.0f, 25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TitleBarHeightFor(c.compact, c.lineHeight, c.scale), c.expect)
            << c.lineHeight << "@" << c.scale;
}

TEST_F(BaseWindowTest, StylesOfBareWindows)
{
    TestBaseWindow top, child, grandChild;
    ASSERT_TRUE(top.CreateAt(nullptr, Rect::FromSize(0, 0, 300, 300)));
    ASSERT_TRUE(child.CreateAt(&top, Rect::FromSize(10, 10, 100, 100)));
    ASSERT_TRUE(grandChild.CreateAt(&child, Rect::FromSize(10, 10, 20, 20)));
    const WindowHandle c = child.GetSafeHwnd();

    SetResizableStyle(c, true); // never on a child
    EXPECT_FALSE(IsResizableStyle(c));
    SetResizableStyle(top.GetSafeHwnd(), false);
    EXPECT_FALSE(IsResizableStyle(top.GetSafeHwnd()));
    SetResizableStyle(top.GetSafeHwnd(), true);
    EXPECT_TRUE(IsResizableStyle(top.GetSafeHwnd()));

    // The search climbs through both levels and does not stop at the direct parent.
    EXPECT_EQ(GetTopLevelOf(grandChild.GetSafeHwnd()), top.GetSafeHwnd());
    EXPECT_EQ(grandChild.GetTopLevelWindow(), &top);
    EXPECT_TRUE(IsDescendantOf(grandChild.GetSafeHwnd(), top.GetSafeHwnd()));
    // As an ancestor, kNoWindow stands for the desktop above the top-level windows, so a real
    // window descends from it; no window at all descends from nothing.
    EXPECT_TRUE(IsDescendantOf(grandChild.GetSafeHwnd(), kNoWindow));
    EXPECT_FALSE(IsDescendantOf(kNoWindow, kNoWindow));
    EXPECT_TRUE(top.ContainsNativeWindow(&grandChild));
    EXPECT_FALSE(child.ContainsNativeWindow(&top));

    // The top window has a title bar and borders, so the point is worked out from the grandchild
    // and not from the frames above.
    const Point inside = ClientToScreen(grandChild.GetSafeHwnd(), Point{2, 2});
    EXPECT_EQ(GetDeepestWindowAtScreenPoint(inside), grandChild.GetSafeHwnd());
    // A transparent window is passed over in the hit test, and the point falls to its parent,
    // which lies under it there.
    grandChild.SetMouseTransparent(true);
    EXPECT_EQ(GetDeepestWindowAtScreenPoint(inside), c);
    grandChild.SetMouseTransparent(false);
    // Switching transparency on and off must not leave the window disabled, or it would get no
    // more mouse input.
    EXPECT_TRUE(IsWindowEnabled(grandChild.GetSafeHwnd()));

    SetChildStyle(c, true); // already a child: unchanged
    EXPECT_TRUE(IsChildStyle(c));
    ShowAllNativeWindows({c, grandChild.GetSafeHwnd()}, false);
    EXPECT_FALSE(IsNativeVisible(c, false));
    EXPECT_FALSE(IsNativeVisible(grandChild.GetSafeHwnd(), true));
    ShowAllNativeWindows({c}, true);
    EXPECT_TRUE(IsNativeVisible(c, true));
}

} // namespace

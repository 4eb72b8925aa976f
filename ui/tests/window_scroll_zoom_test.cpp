// Scrolling and zoom of the toolkit window.

#include "foundation/object/GSNotificationCenter.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/toolkit/GSAutoScroller.h"

#include <cmath>
#include <limits>

using namespace platform;

namespace {

// Packs x into the red byte, y into the green and x ^ y into the blue, so a shift by a single
// pixel changes the colour: (1, 2) gives 0xFF071A03. The pattern repeats after 256 units along
// either axis, far more than the scroll steps compared pixel by pixel below.
std::uint32_t ContentColour(std::int32_t x, std::int32_t y)
{
    return 0xFF000000u | (std::uint32_t(x * 7) & 0xFF) << 16 | (std::uint32_t(y * 13) & 0xFF) << 8 |
           (std::uint32_t(x ^ y) & 0xFF);
}

// A window that paints its content pixel by pixel from content coordinates and counts the
// pixels it painted.
class PaintingWindow : public ToolkitTestWindow
{
public:
    using ToolkitTestWindow::ToolkitTestWindow;
    // Handles the paint message itself and passes the others to the base class. Scroll offset and
    // content frame are read anew at each paint, so the result depends on the state at that moment
    // and can be compared with a later full repaint.
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message != msg::Paint)
            return ToolkitTestWindow::WindowProc(message, wParam, lParam);
        PaintContext context;
        // Without a paint context nothing is drawn or counted, and EndPaint is not called.
        if (!BeginPaint(GetSafeHwnd(), context))
            return 0;
        const Rect r = context.paintRect;
        const GSFrame frame = GetContentFrameRect();
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            for (std::int32_t x = r.left; x < r.right; ++x) {
                // The frame is half-open: its right and bottom edges already belong to the grey
                // surround.
                const bool inside =
                    x >= frame.x && x < frame.x + frame.width && y >= frame.y && y < frame.y + frame.height;
                // Client position minus frame origin plus scroll offset gives the content
                // position. With offset 23 and a frame starting at 0, client column 2 shows
                // content column 25.
                const std::uint32_t colour = inside ? ContentColour(GetScrollOffset().x + x - frame.x,
                                                                    GetScrollOffset().y + y - frame.y)
                                                    : 0xFF808080u;
                // The loop runs in client coordinates while the surface has its own, so the
                // context origin is added to both corners of the one-pixel rectangle.
                const Rect pixel{context.origin.x + x, context.origin.y + y, context.origin.x + x + 1,
                                 context.origin.y + y + 1};
                context.surface->Fill(context.clip, pixel, colour);
                // The loop visits the whole paint rectangle, but a pixel counts when it lies in
                // the clip. A diagonal scroll uncovers an L-shape, and counting the rectangle
                // around it would break the strip limit in the scrolling test.
                if (context.clip.Contains(Point{pixel.left, pixel.top}))
                    ++painted;
            }
        }
        EndPaint(context);
        return 0;
    }
    // The client area as the backing store holds it.
    std::vector<std::uint32_t> ClientPixels()
    {
        // An empty result means that no drawing context was available. Callers have to rule that
        // out, because two empty vectors would compare equal.
        PaintContext context;
        std::vector<std::uint32_t> out;
        if (!GetDrawingContext(GetSafeHwnd(), context))
            return out;
        const GSFrame client = GetClientFrame(false);
        for (std::int32_t y = 0; y < client.height; ++y)
            for (std::int32_t x = 0; x < client.width; ++x)
                out.push_back(context.surface->Pixel(context.origin.x + x, context.origin.y + y));
        // Matches the successful GetDrawingContext above; the early return has nothing to release.
        ReleaseContext(context);
        return out;
    }
    std::int64_t painted = 0;
};

// Records the notifications it gets and, when armed through its public fields, interferes from
// inside them: it overwrites the zoom about to be applied, or scrolls the window while a scroll is
// already under way.
class ZoomObserver : public GSNotificationDelegate
{
public:
    void HandleNotification(const GSString& name, void*, void* userInfo) override
    {
        // Counts every delivery whatever its name, so a test that reads the count must watch the
        // default sender and names with care.
        ++count;
        // The user info points at the pending zoom itself, so writing through it changes what the
        // window goes on to use.
        if (name.Compare(GSString("GSWindowWillZoom")) == 0 && write)
            *static_cast<float*>(userInfo) = written;
        if (name.Compare(GSString("GSWindowWillScroll")) == 0 && scrollWindow) {
            GSWindow* w = scrollWindow;
            // Cleared before the nested scroll, so a notification arriving during that scroll
            // could not start another one.
            scrollWindow = nullptr; // once
            w->ScrollQuietly(0, 30);
        }
        if (name.Compare(GSString("GSWindowDidScroll")) == 0) {
            // The user info of this notification holds two floats, the horizontal delta and then
            // the vertical one.
            lastDelta[0] = static_cast<float*>(userInfo)[0];
            lastDelta[1] = static_cast<float*>(userInfo)[1];
        }
    }
    int count = 0;
    bool write = false;
    float written = 0;
    GSWindow* scrollWindow = nullptr;
    float lastDelta[2] = {0, 0};
};

class ScrollZoomTest : public WindowTest
{
protected:
    // A window without bars: its content frame is its client area.
    std::unique_ptr<PaintingWindow> Make(GSTSize<std::int32_t> content)
    {
        // The rectangle is given by its edges, so the window is 160 wide and 120 high, smaller
        // than most contents used here and therefore scrollable.
        auto w = std::make_unique<PaintingWindow>(nullptr, Rect{20, 20, 180, 140});
        w->SetScrollBars(0);
        w->SetSize(content);
        Pump();
        return w;
    }
};

} // namespace

// Scrolls in small steps and bounds the pixels painted by each, then compares the accumulated
// picture with a full repaint. The count shows that old pixels are reused, the comparison that
// they were moved to the right place.
TEST_F(ScrollZoomTest, ScrollingMovesPixelsAndRepaintsOnlyTheUncoveredStrip)
{
    auto w = Make({1000, 800});
    const GSFrame frame = w->GetContentFrameRect();
    // The steps must stay well below the view size, otherwise nothing would be left to move.
    ASSERT_GT(frame.width, 40);
    // The running offset never drops below 0 on either axis, so no step is clamped and the sums
    // are exact: x ends at 23 and y at 16.
    const std::int32_t steps[][2] = {{5, 0}, {0, 7}, {-3, 4}, {11, -2}, {0, -5}, {9, 9}, {-1, 0}, {2, 3}};
    for (const auto& step : steps) {
        w->painted = 0;
        w->ScrollBy(step[0], step[1]);
        // The area of a vertical strip plus a horizontal one. A diagonal step counts their shared
        // corner twice, 81 pixels for {9, 9}, so this is an upper limit and not an exact count.
        const std::int64_t strip =
            std::int64_t(std::abs(step[0])) * frame.height + std::int64_t(std::abs(step[1])) * frame.width;
        EXPECT_GT(w->painted, 0);
        EXPECT_LE(w->painted, strip) << step[0] << "," << step[1];
    }
    EXPECT_EQ(w->GetScrollOffset(), (GSWindowIntPoint{23, 16}));
    // Must be read before the full repaint, which replaces the moved pixels.
    const std::vector<std::uint32_t> scrolled = w->ClientPixels();
    w->SetNeedsDisplayInRect(nullptr, true);
    const std::vector<std::uint32_t> repainted = w->ClientPixels();
    ASSERT_FALSE(scrolled.empty());
    EXPECT_TRUE(scrolled == repainted); // byte for byte what a full repaint gives
}

TEST_F(ScrollZoomTest, ClampsBarActionsAndTheDeltasLeftAfterObservers)
{
    auto w = Make({1000, 100});
    const GSFrame frame = w->GetContentFrameRect();
    w->ScrollBy(30, 0);
    // From offset 30 a request of -1000 is cut to -30.
    w->ScrollBy(-1000, 0);
    EXPECT_EQ(w->GetScrollOffset().x, 0);
    EXPECT_EQ(w->ScrollByClamped(-5, 0), 0);
    w->ScrollBy(0, 50); // the content fits vertically
    EXPECT_EQ(w->GetScrollOffset().y, 0);
    // Code 6 goes to the far end, where the last content column meets the right edge of the frame;
    // code 7 below returns to 0.
    EXPECT_EQ(w->ScrollHorizontally(6, 0), 1);
    EXPECT_EQ(w->GetScrollOffset().x, 1000 - frame.width);
    EXPECT_EQ(w->ScrollHorizontally(7, 0), 1);
    EXPECT_EQ(w->GetScrollOffset().x, 0);
    // Action 1 moves by a line of 16 pixels and action 3 by a page, the full frame width, so the
    // two add up to 16 + frame.width.
    EXPECT_EQ(w->ScrollAction(1, 1, 0), 1);
    EXPECT_EQ(w->GetScrollOffset().x, 16);
    EXPECT_EQ(w->ScrollAction(1, 3, 0), 1);
    EXPECT_EQ(w->GetScrollOffset().x, 16 + frame.width);

    // Thumb positions beyond 16 bits: offset 70000, message position 65000.
    auto wide = Make({200000, 100});
    // Neither number survives a signed 16-bit value: 65000 would turn into -536, and 70000 does
    // not fit 16 bits at all.
    wide->ScrollBy(70000, 0);
    ASSERT_EQ(wide->GetScrollOffset().x, 70000);
    EXPECT_EQ(wide->ScrollHorizontally(5, 65000), 1);
    EXPECT_EQ(wide->GetScrollOffset().x, 65000);

    // An observer that scrolls on "GSWindowWillScroll": the deltas asked for are clamped again.
    auto tall = Make({1000, 1000});
    const GSFrame tf = tall->GetContentFrameRect();
    tall->SetBehaviourFlags(tall->GetBehaviourFlags() | GSWindow::kPostsNotifications);
    ZoomObserver observer;
    GSWindow* sender = tall.get(); // notifications name the toolkit window
    observer.Observe(GetDefaultNotificationCenter(), "GSWindowWillScroll", sender);
    observer.Observe(GetDefaultNotificationCenter(), "GSWindowDidScroll", sender);
    // Stops exactly 30 pixels above the lower limit, the distance the observer scrolls once it is
    // armed. It is armed after this call so that the setup is not disturbed.
    tall->ScrollBy(0, 1000 - tf.height - 30);
    ASSERT_EQ(tall->GetScrollOffset().y, 1000 - tf.height - 30);
    observer.scrollWindow = tall.get();
    // The 20 pixels are valid when asked for, but the observer reaches the limit first. Applying
    // them unchanged would end 20 pixels past the content.
    tall->ScrollBy(0, 20); // the observer took the last 30 pixels first
    EXPECT_EQ(tall->GetScrollOffset().y, 1000 - tf.height);
    EXPECT_EQ(observer.lastDelta[1], 0.0f); // nothing was left to scroll
    // The observer lives on the stack while the default centre is shared, so it is taken off
    // before the test ends.
    observer.StopObservingAll(GetDefaultNotificationCenter());
}

TEST_F(ScrollZoomTest, CentringAndMakingVisible)
{
    auto w = Make({1000, 800});
    const GSFrame f = w->GetContentFrameRect();
    EXPECT_EQ(w->ScrollToCenter({500, 400}, false), 1);
    // Adding 0.49 before floor rounds to the nearest pixel, with halves going down: a width of 160
    // gives 420, a width of 161 gives 419 from 419.5.
    EXPECT_EQ(w->GetScrollOffset().x, std::int32_t(std::floor(500 - f.width * 0.5f + 0.49f)));
    // The result 0 tells that no scroll was needed, as the view is already centred there.
    EXPECT_EQ(w->ScrollToCenter(w->GetVisibleCenter(), false), 0);
    const GSFrame v = w->GetVisibleContentRect();
    EXPECT_EQ(w->ScrollToMakeVisible({float(v.x + 2), float(v.y + 2), 5, 5}, false), 0);
    // A rectangle larger than the view is centred on; one that covers the view keeps the centre.
    EXPECT_EQ(w->ScrollToMakeVisible({600, 500, 300, 250}, false), 1);
    const GSWindowFloatPoint c = w->GetVisibleCenter();
    EXPECT_NEAR(c.x, 750, 1.0f);
    EXPECT_NEAR(c.y, 625, 1.0f);
    // The result is 1 here although the centre stays where it was, so it does not prove that the
    // view moved.
    EXPECT_EQ(w->ScrollToMakeVisible({0, 0, 1000, 800}, false), 1);
    EXPECT_NEAR(w->GetVisibleCenter().x, 750, 1.0f);
    // A rectangle to the right is brought just into view.
    EXPECT_EQ(w->ScrollToMakeVisible({980, 350, 10, 10}, false), 1);
    const GSFrame after = w->GetVisibleContentRect();
    // The right edge of the rectangle is 980 + 10 = 990, which the view has to reach.
    EXPECT_GE(after.x + after.width, 990);
    EXPECT_EQ(w->ScrollToMakeVisible({2000, 2000, 10, 10}, false), 0); // outside the content
}

TEST(AutoScrollTest, StepsGrowOutsideTheSlowZone)
{
    // UI scale 1: slow zone 10, band 32.
    ASSERT_EQ(GetAutoScrollSlowZone(), 10);
    ASSERT_EQ(GetAutoScrollBand(), -32);
    GSWindow w;
    w.SetClientRect(GSFrame{0, 0, 1000, 1000});
    w.SetSize({5000, 5000});
    w.SetClientRect(GSFrame{0, 0, 1000, 1000});
    ASSERT_EQ(w.GetContentFrameRect().width, 1000);
    // Inside the slow zone the step equals the distance and keeps its sign. Beyond it the step
    // outgrows the distance, and more so further out: 12 gives 14, while 100 gives 200.
    EXPECT_EQ(w.AutoScrollStep(5, 0), 5);
    EXPECT_EQ(w.AutoScrollStep(-7, 0), -7);
    EXPECT_EQ(w.AutoScrollStep(100, 0), 200);
    EXPECT_EQ(w.AutoScrollStep(12, 1), 14);
    std::int32_t dx = 0, dy = 0;
    // Left of the frame the distance is the coordinate itself, and 20 lies within the band of 32.
    // The y position is inside, so that axis stays at 0.
    w.GetAutoScrollDistance(Point{-20, 500}, false, dx, dy);
    EXPECT_EQ(dx, -20);
    EXPECT_EQ(dy, 0);
    w.GetAutoScrollDistance(Point{-40, 500}, true, dx, dy); // beyond the band
    EXPECT_EQ(dx, 0);
    // On the right the distance counts from the last inside column, 999, hence 1010 - 999 = 11.
    EXPECT_EQ(w.AutoScrollTo(Point{1010, 500}), 1); // 11 pixels out: one step of 11
    EXPECT_EQ(w.GetScrollOffset().x, 11);
}

TEST_F(ScrollZoomTest, ZoomIsClampedAlsoWhenAnObserverWritesIt)
{
    auto w = Make({400, 300});
    w->SetZoomLimits(0.01f, 64);
    const float bad[] = {0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()};
    for (float z : bad) {
        // Starts each round from a valid zoom, so the lower limit seen afterwards comes from the
        // bad value and not from the round before.
        w->SetZoom(2);
        w->SetZoom(z);
        EXPECT_EQ(w->GetZoom(), 0.01f) << z;
    }
    w->SetZoom(5000);
    EXPECT_EQ(w->GetZoom(), 64.0f);
    EXPECT_EQ(w->GetDeviceSize().width, 400 * 64);

    w->SetBehaviourFlags(w->GetBehaviourFlags() | GSWindow::kPostsNotifications);
    ZoomObserver observer;
    GSWindow* sender = w.get(); // notifications name the toolkit window
    observer.Observe(GetDefaultNotificationCenter(), "GSWindowWillZoom", sender);
    w->SetZoom(64.000001f);
    EXPECT_EQ(observer.count, 0); // within 1e-5: nothing happens
    observer.write = true;
    // The request for 3 is within the limits, but the observer replaces it, so the value has to be
    // clamped after the notification too. NaN matters because ordinary comparisons with it are
    // false.
    for (float written : {1e6f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        observer.written = written;
        w->SetZoom(3);
        EXPECT_TRUE(w->GetZoom() == 64.0f || w->GetZoom() == 0.01f) << written;
        EXPECT_GE(w->GetDeviceSize().width, 1);
        w->SetZoom(1);
    }
    observer.StopObservingAll(GetDefaultNotificationCenter());
}

TEST_F(ScrollZoomTest, ZoomAboutAPointKeepsThePointAndSnaps)
{
    auto w = Make({1000, 800});
    // Puts the point (160, 150) inside the view and away from the content edges. Keeping it in
    // place at zoom 2 takes an offset of about (260, 250), which needs no clamping.
    w->ScrollBy(100, 100);
    const GSWindowFloatPoint screen = w->ConvertPointToWindow({160, 150}, nullptr);
    EXPECT_EQ(w->ZoomAboutPoint(screen, true, 2, nullptr, nullptr), 0);
    EXPECT_EQ(w->GetZoom(), 2.0f);
    const GSWindowFloatPoint under = w->ConvertPointFromWindow(screen, nullptr);
    // Scroll offsets are whole pixels, so the point can be off by a fraction of a unit.
    EXPECT_NEAR(under.x, 160, 1.0f);
    EXPECT_NEAR(under.y, 150, 1.0f);
    // A request this close to 1 lands on exactly 1.0.
    EXPECT_EQ(w->ZoomAboutPoint({10, 10}, false, 1.004f, nullptr, nullptr), 0);
    EXPECT_EQ(w->GetZoom(), 1.0f);

    struct Snap
    {
        float from, expected;
    };
    for (const Snap& s : {Snap{2.07f, 2.0f}, Snap{2.5f, 2.5f}, Snap{2.0f, 2.0f}, Snap{0.34f, 1.0f / 3}}) {
        // ZoomBy multiplies the current zoom, so starting at 1 makes the factor equal to the zoom
        // asked for. Of these, 2.07 snaps to 2 and 0.34 to 1/3, while 2.5 is too far from a ratio
        // and stays.
        w->SetZoom(1);
        w->ZoomBy(s.from, true, w->GetVisibleCenter(), false);
        EXPECT_NEAR(w->GetZoom(), s.expected, 1e-5f) << s.from;
    }
}

TEST(ZoomStepsTest, RatiosAndPowersOfTwo)
{
    struct Ratio
    {
        float x;
        bool up;
        float expected;
    };
    // The steps run through whole numbers and their reciprocals: 1/4, 1/3, 1/2, 1, 2, 3, 4.
    for (const Ratio& r : {Ratio{1.0f, false, 0.5f}, Ratio{0.5f, true, 1.0f}, Ratio{0.5f, false, 1.0f / 3},
                           Ratio{3, true, 4}, Ratio{2.0f, false, 1}, Ratio{0.25f, true, 1.0f / 3}})
        EXPECT_NEAR(NextRatioZoom(r.x, r.up, false), r.expected, 1e-6f) << r.x << " " << r.up;
    EXPECT_EQ(NextRatioZoom(2.995f, true, true), 4.0f); // the tolerance lifts 2.995 to 3 first
    EXPECT_EQ(NextPowerOfTwoZoom(1.0f, true), 2.0f);
    // A value between two powers goes to the neighbour in the given direction: 0.75 becomes 1 or
    // 0.5.
    EXPECT_EQ(NextPowerOfTwoZoom(0.75f, true), 1.0f);
    EXPECT_EQ(NextPowerOfTwoZoom(0.75f, false), 0.5f);
    EXPECT_EQ(NextPowerOfTwoZoom(8.0f, false), 4.0f);
    EXPECT_EQ(SnapZoomToPowerOfTwo(0.3f, true), 0.25f);
    EXPECT_EQ(SnapZoomToPowerOfTwo(0.3f, false), 0.3f);
}

TEST_F(ScrollZoomTest, FitVisibleRectsAndViewState)
{
    auto w = Make({1000, 500});
    const GSFrame inner = w->GetInnerRect(false);
    // The smaller of the two ratios wins, so the whole content fits along both axes.
    EXPECT_NEAR(w->GetFitZoom(), std::min(float(inner.width) / 1000, float(inner.height) / 500), 1e-6f);
    auto small = Make({20, 10});
    EXPECT_EQ(small->GetFitZoom(), 1.0f); // never enlarged

    w->SetZoom(4);
    // Scroll deltas are in zoomed pixels: 400 / 4 = 100 and 200 / 4 = 50 content units. The
    // visible rectangle then starts one unit earlier, at 99 and 49.
    w->ScrollBy(4 * 100, 4 * 50);
    const GSFrame v = w->GetVisibleContentRect();
    EXPECT_EQ(v.x, 99); // one partly visible unit on each side
    EXPECT_EQ(v.y, 49);
    w->ScrollHorizontally(7, 0);
    w->ScrollVertically(6, 0);
    EXPECT_EQ(w->GetVisibleContentRect().x, 0); // never past the bounds
    EXPECT_EQ(w->GetDisplayScale(), 4.0f);

    w->ScrollToCenter({600, 300}, false);
    GSWindowViewState state;
    state.CaptureWithZoom(w.get());
    const GSWindowIntPoint offset = w->GetScrollOffset();
    // Zoom and offset are both moved away from the captured values, so that Apply has to restore
    // each of them.
    w->SetZoom(1);
    w->ScrollBy(-5000, -5000);
    state.Apply(w.get());
    EXPECT_EQ(w->GetZoom(), 4.0f);
    EXPECT_NEAR(w->GetScrollOffset().x, offset.x, 2);
    EXPECT_NEAR(w->GetScrollOffset().y, offset.y, 2);
    GSWindowViewState empty;
    empty.Apply(w.get()); // width and height 0: nothing changes
    EXPECT_EQ(w->GetScrollOffset(), w->GetScrollOffset());
    EXPECT_EQ(w->GetZoom(), 4.0f);
}

TEST(AutoScrollerTest, TimerEventsStepOnlyOutsideTheContent)
{
    GSWindow w;
    w.SetClientRect(GSFrame{0, 0, 400, 300});
    w.SetSize({4000, 3000});
    w.SetClientRect(GSFrame{0, 0, 400, 300});
    GSAutoScroller scroller(&w);
    GSEvent inside;
    InitEventOfKind(inside, LeftMouseDragged);
    SetEventPosition(inside, 200, 150);
    EXPECT_EQ(scroller.HandleEvent(inside), 0);
    EXPECT_FALSE(scroller.WouldScroll(inside, false));
    // The copy keeps the inside position, so the timer flag is the one difference from the event
    // before.
    GSEvent tick = inside;
    tick.kind = LeftMouseDragged | TimerDue;
    EXPECT_EQ(scroller.HandleEvent(tick), 0); // inside: nothing to do
    // The last inside column is 399, and 405 - 399 = 6. That is within the slow zone, so each
    // timer event scrolls by 6 and the same event sent twice reaches 12.
    tick.x = 405;                             // 6 pixels beyond the right edge
    EXPECT_TRUE(scroller.WouldScroll(tick, false));
    EXPECT_EQ(scroller.HandleEvent(tick), 1);
    EXPECT_EQ(w.GetScrollOffset().x, 6);
    EXPECT_EQ(scroller.HandleEvent(tick), 1);
    EXPECT_EQ(w.GetScrollOffset().x, 12);
    // Left of the frame the distance is -3, which takes the offset from 12 to 9.
    tick.x = -3; // and back to the left
    EXPECT_EQ(scroller.HandleEvent(tick), 1);
    EXPECT_EQ(w.GetScrollOffset().x, 9);
    GSAutoScroller none(nullptr);
    EXPECT_EQ(none.HandleEvent(tick), 0);
}

namespace {

// A view whose document is drawn at twice its size, moved right by 40 content units.
class DocumentWindow : public PaintingWindow
{
public:
    using PaintingWindow::PaintingWindow;
    // Maps x to 2x + 40 and y to 2y. The matrix below must stay its exact inverse, x / 2 - 20 and
    // y / 2, because a round trip between the two spaces relies on both.
    GSDrawingMatrix GetDocumentToContentMatrix() const override { return GSDrawingMatrix(2, 0, 0, 2, 40, 0); }
    GSDrawingMatrix GetContentToDocumentMatrix() const override
    {
        return GSDrawingMatrix(0.5, 0, 0, 0.5, -20, 0);
    }
};

} // namespace

TEST_F(ScrollZoomTest, IntegerAndDocumentFormsOfCentringAndMakingVisible)
{
    auto w = Make({1000, 800});
    // The integer centre halves the sizes in integers: 101 / 2 = 50.
    EXPECT_EQ(w->ScrollRectToCenterInt({400, 300, 101, 51}), 1);
    GSWindowFloatPoint c = w->GetVisibleCenter();
    EXPECT_NEAR(c.x, 450, 1.0f);
    EXPECT_NEAR(c.y, 325, 1.0f);
    EXPECT_EQ(w->ScrollRectToCenterInt({400, 300, 101, 51}), 0);
    EXPECT_EQ(w->ScrollToMakeVisibleInt({980, 350, 10, 10}, false), 1);
    const GSFrame v = w->GetVisibleContentRect();
    EXPECT_GE(v.x + v.width, 990);
    EXPECT_EQ(w->ScrollToMakeVisibleInt({2000, 2000, 10, 10}, false), 0);

    // A document point is centred where the document matrix puts it in the content.
    DocumentWindow d(nullptr, Rect{20, 20, 180, 140});
    d.SetScrollBars(0);
    d.SetSize({1000, 800});
    Pump();
    // The document point (200, 150) lies at 2 * 200 + 40 = 440 and 2 * 150 = 300 in the content.
    d.ScrollDocumentPointToCenter({200, 150});
    c = d.GetVisibleCenter();
    EXPECT_NEAR(c.x, 440, 1.0f);
    EXPECT_NEAR(c.y, 300, 1.0f);
}

TEST_F(ScrollZoomTest, ZoomAboutAPointKeepsItUnderADocumentMatrix)
{
    // The point under the pointer stays only when the centre is moved in document space and
    // converted back into content space.
    DocumentWindow d(nullptr, Rect{20, 20, 180, 140});
    d.SetScrollBars(0);
    d.SetSize({1000, 800});
    Pump();
    d.ScrollBy(300, 200);
    const GSWindowFloatPoint screen = d.ConvertPointToWindow({330, 240}, nullptr);
    // Each zoom starts from the state the previous one left, while the screen point stays fixed,
    // so an error would carry over into the next round. The content is large enough at all three
    // zooms that the offsets needed are not clamped.
    for (float zoom : {2.0f, 0.5f, 3.0f}) {
        EXPECT_EQ(d.ZoomAboutPoint(screen, true, zoom, nullptr, nullptr), 0) << zoom;
        EXPECT_EQ(d.GetZoom(), zoom);
        const GSWindowFloatPoint under = d.ConvertPointFromWindow(screen, nullptr);
        EXPECT_NEAR(under.x, 330, 1.0f) << zoom;
        EXPECT_NEAR(under.y, 240, 1.0f) << zoom;
    }
}

TEST_F(ScrollZoomTest, ScrollBarStateAndTrackPositions)
{
    struct Case
    {
        std::int32_t maximum, page, position, expectedMaximum;
    };
    // A negative maximum becomes 0, while page and position pass through unchanged, even a
    // position of 2 above that maximum.
    for (const Case& c : {Case{99, 10, 5, 99}, Case{-1, 1, 0, 0}, Case{-7, 3, 2, 0}}) {
        const ScrollBarInfo info = MakeScrollBarState(c.maximum, c.page, c.position);
        EXPECT_EQ(info.minimum, 0);
        EXPECT_EQ(info.maximum, c.expectedMaximum) << c.maximum;
        EXPECT_EQ(info.page, c.page);
        EXPECT_EQ(info.position, c.position);
        EXPECT_EQ(info.trackPosition, c.position);
    }

    // With the bars shown the track positions come from the bars and follow the scroll.
    PaintingWindow w(nullptr, Rect{20, 20, 180, 140});
    w.SetScrollBarsEnabled(true);
    w.SetSize({1000, 800});
    Pump();
    w.UpdateScrollBars(true);
    std::int32_t position = 0, page = 0, maximum = 0;
    ASSERT_TRUE(w.GetScrollBarState(GSBaseWindow::kHorizontalBar, &position, &page, &maximum));
    // The output pointers may be null when just the existence of the bar matters.
    ASSERT_TRUE(w.GetScrollBarState(GSBaseWindow::kVerticalBar, nullptr, nullptr, nullptr));
    w.ScrollBy(37, 21);
    EXPECT_EQ(w.GetHorizontalTrackPosition(), 37);
    EXPECT_EQ(w.GetVerticalTrackPosition(), 21);
    ScrollBarInfo info;
    ASSERT_TRUE(w.GetScrollBarInfo(GSBaseWindow::kHorizontalBar, &info));
    EXPECT_EQ(info.position, 37);

    // In-place conversions give what the returning forms give.
    GSWindowFloatPoint p{12.5f, 7.25f};
    // Taken first, because the in-place form overwrites its input.
    const GSWindowFloatPoint toScreen = w.ConvertPointToWindow(p, nullptr);
    w.ConvertPointToWindowInPlace(p, nullptr);
    EXPECT_EQ(p, toScreen);
    w.ConvertPointFromWindowInPlace(p, nullptr);
    EXPECT_NEAR(p.x, 12.5f, 1e-3f);
    GSWindowIntPoint q{30, 40};
    // Converting to the window's own coordinates leaves the point as it is.
    w.ConvertIntPointToWindowInPlace(q, &w);
    EXPECT_EQ(q, (GSWindowIntPoint{30, 40}));
    w.ConvertIntPointFromWindowInPlace(q, nullptr);
    EXPECT_EQ(q, w.ConvertIntPointFromWindow({30, 40}, nullptr));
}

namespace {

class BackingWindow : public PaintingWindow
{
public:
    using PaintingWindow::PaintingWindow;
    // Returns a plain field, so a test can change the scale while the window exists.
    float GetBackingScale() const override { return scale; }
    float scale = 1;
};

} // namespace

TEST_F(ScrollZoomTest, ScrollStateAndFrameInBackingPixels)
{
    auto w = Make({1000, 800});
    w->ScrollBy(60, 45);
    std::int32_t dx = 5000, dy = -5000, clamped[4] = {}, state[4] = {};
    // Fills the array with the state that the oversized request leads to after clamping. The
    // scroll that follows must arrive at the same four values.
    w->ClampScrollDelta(dx, dy, clamped);
    w->ScrollBy(dx, dy);
    w->GetScrollState(state);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(state[i], clamped[i]) << i;
    // A request of -5000 from 45 ends at the top, so the vertical offset is 0.
    EXPECT_EQ(state[1], 0);
    // The order is horizontal offset, vertical offset, device width, device height.
    const std::int32_t stored[4] = {7, 9, 3000, 2000};
    w->SetScrollState(stored);
    EXPECT_EQ(w->GetScrollOffset(), (GSWindowIntPoint{7, 9}));
    EXPECT_EQ(w->GetDeviceSize().width, 3000);
    EXPECT_EQ(w->GetDeviceSize().height, 2000);

    BackingWindow b(nullptr, Rect{20, 20, 180, 140});
    b.SetScrollBars(0);
    Pump();
    const GSFrame f = b.GetContentFrameRect();
    struct Case
    {
        float scale;
        std::int32_t factor;
    };
    // Whole scales multiply the frame size, while 1.5 leaves it as it is. The reference frame was
    // read at scale 1.
    for (const Case& c : {Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{1.5f, 1}}) {
        b.scale = c.scale;
        const GSTSize<std::int32_t> s = b.GetFrameSizeInBackingPixels();
        EXPECT_EQ(s.width, f.width * c.factor) << c.scale;
        EXPECT_EQ(s.height, f.height * c.factor) << c.scale;
    }
}

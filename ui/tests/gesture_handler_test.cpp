// The touch gesture recogniser: movement thresholds against the screen, taps and multi-taps,
// press-and-tap, pans mapped to the mouse or to scrolling, pinch zooms and rotations, and the
// events it posts for its window.

#include "ui/tests/InputTestSupport.h"

#include <cmath>
#include <cstring>

using namespace platform;

namespace {

using P = GSTPoint<float>;

class GestureHandlerTest : public InputTest
{
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        backend.SetMonitors({MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040}, 1.0f, true}});
        window = MakeWindow(Rect{50, 50, 1250, 950});
        GSGestureHandler* h = GetGestureHandler();
        // The document view's defaults.
        h->SetTapAction(1, MouseButtonAction, 0);
        h->SetPanAction(1, MouseButtonAction, 0);
        h->SetPanAction(2, ScrollAction, 0);
    }
    void TearDown() override
    {
        window.reset();
        InputTest::TearDown();
    }
    // One touch point (kind 0 press, 1 release, 2 move), then the queued events are delivered.
    void Touch(std::uint32_t kind, std::int32_t id, float x, float y, std::uint64_t time, bool last = true)
    {
        GSGestureHandler* h = GetGestureHandler();
        h->SetWindow(window.get());
        h->AddTouch(kind, id, P{x, y}, time, last ? 1 : 0);
        if (last)
            FlushGestureWindow();
    }
    std::vector<GSEvent> Gestures(std::int16_t phase)
    {
        std::vector<GSEvent> out;
        for (const GSEvent& e : window->events)
            if ((e.kind & Gesture) && e.deviceOrPhase == phase)
                out.push_back(e);
        return out;
    }
    std::unique_ptr<TranslatingWindow> window;
};

TEST_F(GestureHandlerTest, QueuedGestureEventsWaitForTheIdlePass)
{
    AddInputIdleWork(app);
    GSGestureHandler* h = GetGestureHandler();
    h->SetWindow(window.get());
    h->AddTouch(0, 1, P{300, 300}, 1000, 1);
    EXPECT_TRUE(window->events.empty()); // only queued for the gesture window
    EXPECT_EQ(GetGestureWindow(), window.get());
    app.RunIdleOnce();
    ASSERT_EQ(window->events.size(), 1u);
    EXPECT_EQ(window->events[0].kind, std::uint32_t(Gesture));
    EXPECT_EQ(window->events[0].deviceOrPhase, kGestureBegin);
    EXPECT_EQ(GetGestureWindow(), nullptr);
    h->AddTouch(1, 1, P{300, 300}, 1050, 1);
    app.RunIdleOnce();
}

TEST_F(GestureHandlerTest, MovementIsJudgedAgainstTheLargerScreenSide)
{
    struct Case
    {
        std::vector<MonitorInfo> monitors;
        float moved; // the smallest whole distance that counts as moved
        float far;   // and as moved far
    } cases[] = {
        {{MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{}, 1, true}}, 20, 58},
        // Two monitors side by side: 3200 pixels wide.
        {{MonitorInfo{Rect{0, 0, 1920, 1080}, Rect{}, 1, true},
          MonitorInfo{Rect{1920, 0, 3200, 1024}, Rect{}, 1, false}},
         33,
         97},
    };
    GSGestureHandler* h = GetGestureHandler();
    for (const Case& c : cases) {
        backend.SetMonitors(c.monitors);
        h->Reset();
        h->AddTouch(0, 1, P{100, 100}, 1000, 1);
        h->AddTouch(2, 1, P{100 + c.moved - 1, 100}, 1010, 0);
        EXPECT_FALSE(h->FingerHasMoved(0)) << c.moved;
        h->AddTouch(2, 1, P{100 + c.moved, 100}, 1020, 0);
        EXPECT_TRUE(h->FingerHasMoved(0)) << c.moved;
        h->AddTouch(2, 1, P{100, 100 + c.far - 1}, 1030, 0);
        EXPECT_EQ(h->CountFingersMovedFar(), 0) << c.far;
        h->AddTouch(2, 1, P{100, 100 + c.far}, 1040, 0);
        EXPECT_EQ(h->CountFingersMovedFar(), 1) << c.far;
        EXPECT_STREQ(h->GetStateName(), "OneFingerState"); // moves that are not last run nothing
        h->Reset();
    }
}

TEST_F(GestureHandlerTest, TapsAreClicksAndQuickTapsCountOn)
{
    Touch(0, 1, 300, 300, 1000);
    ASSERT_EQ(Gestures(kGestureBegin).size(), 1u);
    EXPECT_TRUE(OfKind(window->events, LeftMouseDown).empty()); // a finger held still says nothing
    Touch(2, 1, 305, 302, 1040);
    Touch(1, 1, 306, 303, 1080);
    std::vector<std::uint32_t> kinds;
    for (const GSEvent& e : window->events)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{Gesture, LeftMouseDown, LeftMouseUp, Gesture}));
    const GSEvent press = OfKind(window->events, LeftMouseDown)[0];
    EXPECT_FLOAT_EQ(press.fx, 305); // the last reported position: the release cut the path to it
    EXPECT_FLOAT_EQ(press.fy, 302);
    EXPECT_EQ(press.clickCount, 1);
    EXPECT_EQ(press.buttons, kButtonLeft);
    EXPECT_FLOAT_EQ(press.pressure, 1.0f);
    EXPECT_EQ(Gestures(kGestureEnd).size(), 1u);
    EXPECT_EQ(GetGestureHandler()->GetFingerCount(), 0);
    EXPECT_EQ(GetGestureHandler()->GetWindow(), nullptr);
    EXPECT_EQ(std::uint64_t(GetGestureHandler()->GetLastEndTime()), backend.Virtual().Now());

    // A second tap within the double-click time: a double click.
    Advance(200);
    Touch(0, 2, 300, 300, 1300);
    Touch(1, 2, 300, 300, 1350);
    auto presses = OfKind(window->events, LeftMouseDown);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[1].clickCount, 2);

    // Two fingers together: a tap of two, delivered as a gesture (no action for two fingers).
    Advance(100);
    Touch(0, 3, 300, 300, 1500);
    Touch(0, 4, 400, 300, 1530);
    Touch(1, 3, 300, 300, 1600, false);
    Touch(1, 4, 400, 300, 1600);
    const auto taps = Gestures(kGestureTap);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].buttons, 2);    // contacts
    EXPECT_EQ(taps[0].clickCount, 1); // a new count: another number of fingers
    EXPECT_EQ(OfKind(window->events, LeftMouseDown).size(), 2u);

    // Long after: a single tap counts 1 again.
    Advance(2000);
    Touch(0, 5, 300, 300, 4000);
    Touch(1, 5, 300, 300, 4050);
    presses = OfKind(window->events, LeftMouseDown);
    ASSERT_EQ(presses.size(), 3u);
    EXPECT_EQ(presses[2].clickCount, 1);
}

TEST_F(GestureHandlerTest, PressAndTapOpensTheContextMenuAtTheHeldFinger)
{
    Touch(0, 1, 400.7f, 400.2f, 1000);
    Touch(0, 2, 500, 400, 1300);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "XFingerMaybePointTapState");
    Touch(1, 2, 500, 400, 1350);
    ASSERT_EQ(window->menuPoints.size(), 1u);
    EXPECT_EQ(window->menuPoints[0], (Point{400, 400}));
    EXPECT_EQ(GetGestureHandler()->GetFingerCount(), 0); // the held finger is forgotten
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "IdleState");
    EXPECT_EQ(Gestures(kGestureEnd).size(), 1u);
    // Its later release is not tracked and changes nothing.
    Touch(1, 1, 400, 400, 1500);
    EXPECT_EQ(Gestures(kGestureEnd).size(), 1u);
    EXPECT_TRUE(OfKind(window->events, LeftMouseDown | RightMouseDown).empty());
}

TEST_F(GestureHandlerTest, FingersDownApartNeverTap)
{
    Touch(0, 1, 300, 300, 1000);
    Touch(0, 2, 400, 300, 1100); // more than 50 ms after, less than 250
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "PanZoomRotateState");
    Touch(1, 2, 400, 300, 1150);
    Touch(1, 1, 300, 300, 1160);
    EXPECT_TRUE(Gestures(kGestureTap).empty());
    EXPECT_TRUE(window->menuPoints.empty());
    EXPECT_TRUE(OfKind(window->events, LeftMouseDown).empty());
    EXPECT_EQ(Gestures(kGestureEnd).size(), 1u);
}

TEST_F(GestureHandlerTest, OneFingerPanDragsTheLeftButton)
{
    Touch(0, 1, 300, 300, 1000);
    Touch(2, 1, 330, 300, 1050);
    Touch(2, 1, 360, 310, 1100);
    Touch(1, 1, 360, 310, 1150);
    std::vector<std::uint32_t> kinds;
    for (const GSEvent& e : OfKind(window->events, LeftMouseDown | LeftMouseDragged | LeftMouseUp))
        kinds.push_back(e.kind);
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), std::uint32_t(LeftMouseDown));
    EXPECT_EQ(kinds.back(), std::uint32_t(LeftMouseUp));
    const auto drags = OfKind(window->events, LeftMouseDragged);
    ASSERT_FALSE(drags.empty());
    EXPECT_FLOAT_EQ(drags.back().fx, 360);
    EXPECT_FLOAT_EQ(OfKind(window->events, LeftMouseDown)[0].fx, 300); // the pan starts where the finger did
}

TEST_F(GestureHandlerTest, MultiFingerPansScrollOrReport)
{
    struct Case
    {
        int fingers;
        bool scrolls;
    } cases[] = {{2, true}, {3, false}};
    std::uint64_t t = 1000;
    for (const Case& c : cases) {
        window->events.clear();
        for (int f = 0; f < c.fingers; ++f)
            Touch(0, 10 + f, 300 + 100 * f, 300, t + std::uint64_t(f) * 10, f == c.fingers - 1);
        for (int step = 1; step <= 3; ++step) {
            t += 60;
            for (int f = 0; f < c.fingers; ++f)
                Touch(2, 10 + f, 300 + 100 * f + 40 * step, 300, t, f == c.fingers - 1);
        }
        t += 60;
        for (int f = 0; f < c.fingers; ++f)
            Touch(1, 10 + f, 300 + 100 * f + 120, 300, t, true);
        EXPECT_EQ(GetGestureHandler()->GetFingerCount(), 0) << c.fingers;
        if (c.scrolls) {
            float dx = 0, dy = 0;
            for (const GSEvent& e : OfKind(window->events, ScrollWheel)) {
                dx += e.deltaX;
                dy += e.deltaY;
            }
            EXPECT_FLOAT_EQ(dx, 120.0f / float(window->GetLineStepX()));
            EXPECT_FLOAT_EQ(dy, 0);
            EXPECT_TRUE(Gestures(kGestureRecognised).empty());
        } else {
            EXPECT_TRUE(OfKind(window->events, ScrollWheel).empty());
            const auto pans = Gestures(kGestureRecognised);
            ASSERT_FALSE(pans.empty());
            EXPECT_EQ(pans[0].buttons, 3); // contacts
        }
        EXPECT_TRUE(OfKind(window->events, LeftMouseDown).empty()) << c.fingers;
        t += 1000;
    }
}

TEST_F(GestureHandlerTest, PinchZoomsAboutTheStillFinger)
{
    Touch(0, 1, 500, 500, 1000, false);
    Touch(0, 2, 600, 500, 1000);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "XFingerMaybeTapState");
    Touch(2, 2, 700, 500, 1100);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "ZoomState");
    Touch(2, 2, 800, 500, 1200);
    const auto zooms = Gestures(kGestureZoom);
    ASSERT_EQ(zooms.size(), 1u);
    EXPECT_NEAR(zooms[0].deltaX, 0.5f, 1e-5f); // 200 → 300 pixels apart
    EXPECT_FLOAT_EQ(zooms[0].fx, 500);         // about the finger that stayed
    EXPECT_FLOAT_EQ(zooms[0].fy, 500);
    EXPECT_EQ(zooms[0].buttons, 1);
    // A group without a finger down ends the pinch; the touch ends with the last finger.
    Touch(1, 2, 800, 500, 1300);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "WaitForAllUpState");
    Touch(2, 1, 450, 500, 1350);
    EXPECT_EQ(Gestures(kGestureZoom).size(), 1u);
    Touch(1, 1, 450, 500, 1400);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "IdleState");
    EXPECT_EQ(Gestures(kGestureEnd).size(), 1u);
}

TEST_F(GestureHandlerTest, AZoomGoesOnWhileEachGroupHasAFingerDown)
{
    // Two fingers moving right together against one moving left.
    Touch(0, 1, 300, 500, 1000, false);
    Touch(0, 2, 300, 600, 1000, false);
    Touch(0, 3, 700, 550, 1000);
    Touch(2, 1, 380, 500, 1100, false);
    Touch(2, 2, 380, 600, 1100, false);
    Touch(2, 3, 620, 550, 1100);
    ASSERT_STREQ(GetGestureHandler()->GetStateName(), "ZoomState");
    Touch(2, 1, 420, 500, 1200, false);
    Touch(2, 2, 420, 600, 1200, false);
    Touch(2, 3, 580, 550, 1200);
    ASSERT_EQ(Gestures(kGestureZoom).size(), 1u);
    EXPECT_EQ(Gestures(kGestureZoom)[0].buttons, 2); // the larger group
    // The leading finger of the pair lifts: the other one leads on.
    Touch(1, 1, 420, 500, 1300);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "ZoomState");
    Touch(2, 2, 460, 600, 1400, false);
    Touch(2, 3, 540, 550, 1400);
    const auto zooms = Gestures(kGestureZoom);
    ASSERT_EQ(zooms.size(), 2u);
    const float before = std::hypot(580.0f - 420.0f, 550.0f - 600.0f);
    const float after = std::hypot(540.0f - 460.0f, 550.0f - 600.0f);
    EXPECT_NEAR(zooms[1].deltaX, after / before - 1, 1e-5f);
    // Then the pair has no finger down: the pinch ends and waits for the last finger.
    Touch(1, 2, 460, 600, 1500);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "WaitForAllUpState");
    Touch(1, 3, 540, 550, 1600);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "IdleState");
    EXPECT_EQ(Gestures(kGestureEnd).size(), 1u);
}

TEST_F(GestureHandlerTest, CirclingFingersRotate)
{
    Touch(0, 1, 500, 500, 1000, false);
    Touch(0, 2, 600, 500, 1000);
    Touch(2, 1, 500, 440, 1100, false);
    Touch(2, 2, 600, 560, 1100);
    EXPECT_STREQ(GetGestureHandler()->GetStateName(), "RotateState");
    // Both turn 20 degrees further about their middle.
    const float cx = 550, cy = 500, turn = 20.0f * 3.14159265f / 180.0f;
    auto turned = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return P{cx + dx * std::cos(turn) - dy * std::sin(turn),
                 cy + dx * std::sin(turn) + dy * std::cos(turn)};
    };
    const P a = turned(500, 440), b = turned(600, 560);
    Touch(2, 1, a.x, a.y, 1200, false);
    Touch(2, 2, b.x, b.y, 1200);
    const auto rotations = Gestures(kGestureRotate);
    ASSERT_EQ(rotations.size(), 1u);
    EXPECT_NEAR(rotations[0].deltaX, -20.0f, 0.05f); // degrees, the sign turned
    EXPECT_TRUE(Gestures(kGestureZoom).empty());
}

TEST_F(GestureHandlerTest, PinchFromOneSpotNeverDivides)
{
    // The fingers meet as the pinch is recognised, then part again.
    Touch(0, 1, 400, 500, 1000, false);
    Touch(0, 2, 600, 500, 1000);
    Touch(2, 1, 500, 500, 1100, false);
    Touch(2, 2, 500, 500, 1100);
    ASSERT_STREQ(GetGestureHandler()->GetStateName(), "ZoomState");
    Touch(2, 1, 450, 500, 1200, false);
    Touch(2, 2, 550, 500, 1200);
    Touch(2, 1, 400, 500, 1300, false);
    Touch(2, 2, 600, 500, 1300);
    const auto zooms = Gestures(kGestureZoom);
    ASSERT_EQ(zooms.size(), 1u); // the step from one spot has no scale
    EXPECT_TRUE(std::isfinite(zooms[0].deltaX));
    EXPECT_NEAR(zooms[0].deltaX, 1.0f, 1e-5f); // 100 → 200 pixels apart
    EXPECT_TRUE(std::isfinite(zooms[0].fx));
}

TEST_F(GestureHandlerTest, FingerActionsGrowWithTheirFingerCount)
{
    GSGestureHandler* h = GetGestureHandler();
    h->Reset();
    h->SetTapAction(0, MouseButtonAction, 0); // no finger: nothing
    h->SetTapAction(3, MouseButtonAction, 1); // three-finger taps: right clicks
    Touch(0, 1, 300, 300, 1000, false);
    Touch(0, 2, 400, 300, 1000, false);
    Touch(0, 3, 500, 300, 1000);
    Touch(1, 1, 300, 300, 1100, false);
    Touch(1, 2, 400, 300, 1100, false);
    Touch(1, 3, 500, 300, 1100);
    const auto presses = OfKind(window->events, RightMouseDown);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0].buttons, kButtonRight);
    EXPECT_EQ(OfKind(window->events, RightMouseUp).size(), 1u);
    // One finger has no action now (the entries before were filled with none): a gesture.
    Touch(0, 4, 300, 300, 2000);
    Touch(1, 4, 300, 300, 2050);
    EXPECT_EQ(Gestures(kGestureTap).size(), 1u);
}

} // namespace

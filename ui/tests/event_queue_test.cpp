// The input event queue: kinds, dispatch, waits, capture, quit, and the event helpers.

#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSEventQueue.h"
#include "ui/tests/ToolkitTestSupport.h"

#include <cmath>
#include <memory>

using namespace platform;

namespace {

// Gives each test an empty, reset input queue on top of the window support. The queue is reached
// through free functions and its state is not owned by the fixture, so it is reset on both sides
// of a test.
class EventQueueTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
    }
    void TearDown() override
    {
        // The queue is flushed and reset before the base class tears down what it set up.
        FlushInputEvents();
        ResetInputEvents();
        WindowTest::TearDown();
    }
    // Sets the kind first and the position second, so the coordinates passed in are the ones that
    // stay.
    static GSEvent Make(std::uint32_t kind, std::int32_t x = 0, std::int32_t y = 0)
    {
        GSEvent e;
        InitEventOfKind(e, kind);
        SetEventPosition(e, x, y);
        return e;
    }
    // Takes every event the platform made so far into the queue.
    std::vector<GSEvent> TakeAll()
    {
        // Passing false means no waiting, so the loop ends at the first fetch that returns 0. The
        // events are removed, which is why some tests call this just to discard leftovers.
        std::vector<GSEvent> out;
        GSEvent e;
        while (GetNextInputEvent(e, false))
            out.push_back(e);
        return out;
    }
};

} // namespace

TEST_F(EventQueueTest, HoldsThirtyNineEventsInOrderAndLosesTheFortieth)
{
    // While this flag is set, DispatchEvent only queues the event, so the null window is never
    // needed as a receiver.
    SetWaitingForInputEvent(true);
    for (int i = 0; i < 40; ++i) {
        GSEvent e = Make(MouseMoved, i, 0);
        EXPECT_EQ(DispatchEvent(nullptr, e, 0), 1);
    }
    SetWaitingForInputEvent(false);
    // Events 0 to 38 fill the queue and the one with x = 39 is dropped, although its dispatch
    // returned 1 like the others. The return value therefore does not tell a caller that an event
    // was lost.
    EXPECT_EQ(GetQueuedInputEventCount(), 39);
    EXPECT_EQ(GetCurrentEventState()->x, 39); // the lost one is still the current state
    std::vector<GSEvent> got = TakeAll();
    ASSERT_EQ(got.size(), 39u);
    for (int i = 0; i < 39; ++i)
        EXPECT_EQ(got[std::size_t(i)].x, i);
    GSEvent none;
    EXPECT_EQ(GetNextInputEvent(none, false), 0);
    EXPECT_EQ(none.kind, 0u);
    EXPECT_EQ(none.buttons, 0);
}

TEST_F(EventQueueTest, EmptyTicksDrainAndGesturesWaitForTheNextDispatch)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 200, 100});
    GSEvent tick;
    // A default event acts as a tick: it reports 1 but is neither handed to the window nor left in
    // the queue.
    EXPECT_EQ(DispatchEvent(&a, tick, 0), 1);
    EXPECT_TRUE(a.events.empty());
    EXPECT_FALSE(HasQueuedInputEvents());
    // A gesture stays queued unless asked to go at once; the next tick delivers it.
    GSEvent gesture = Make(Gesture);
    gesture.deviceOrPhase = kGestureBegin;
    EXPECT_EQ(DispatchEvent(&a, gesture, 0), 1);
    EXPECT_TRUE(a.events.empty());
    EXPECT_EQ(GetQueuedInputEventCount(), 1);
    GSEvent tick2;
    // The tick itself is not recorded; the single event the window sees is the gesture that was
    // queued before it.
    EXPECT_EQ(DispatchEvent(&a, tick2, 0), 1);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].kind, std::uint32_t(Gesture));
    EXPECT_EQ(a.events[0].deviceOrPhase, kGestureBegin); // the phase is kept
    EXPECT_TRUE(IsGestureActive());
    GSEvent end = Make(Gesture);
    end.deviceOrPhase = kGestureEnd;
    // With this flag the end phase needs no further tick, so the gesture is already over when the
    // call returns.
    EXPECT_EQ(DispatchEvent(&a, end, kDispatchGestureAtOnce), 1);
    EXPECT_FALSE(IsGestureActive());
    // An unhandled event reports 0.
    a.handles = 0;
    GSEvent key = Make(KeyDown);
    // The window's own answer, set through handles, comes back as the result of the dispatch.
    EXPECT_EQ(DispatchEvent(&a, key, 0), 0);
}

TEST_F(EventQueueTest, PressureFloorsByDeviceAndKind)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 200, 100});
    struct Case
    {
        std::int16_t device;
        float current;
        std::uint32_t kind;
        float expected;
    };
    // Pen and eraser at 0 are raised to 1e-5 for a press or drag but stay 0 for a plain move. A
    // mouse at 0 is raised to 1 for the right and other buttons, while its left button keeps 0.
    // Values above 0, such as 0.6 and 0.3, pass unchanged.
    const Case cases[] = {
        {kDevicePen, 0.0f, LeftMouseDown, 1e-5f},   {kDeviceEraser, 0.0f, RightMouseDragged, 1e-5f},
        {kDevicePen, 0.0f, MouseMoved, 0.0f},       {kDevicePen, 0.6f, LeftMouseDragged, 0.6f},
        {kDeviceMouse, 0.0f, RightMouseDown, 1.0f}, {kDeviceMouse, 0.0f, OtherMouseDragged, 1.0f},
        {kDeviceMouse, 0.0f, LeftMouseDown, 0.0f},  {kDeviceMouse, 0.3f, LeftMouseDown, 0.3f},
    };
    for (const Case& c : cases) {
        a.events.clear();
        // The device and pen state must be set before the dispatch, because the event picks up its
        // device, pressure and tilt from them on its way to the window.
        SetCurrentDeviceKind(c.device);
        SetCurrentPenState(c.current, 0.25f, -0.5f);
        GSEvent e = Make(c.kind, 20, 20);
        (void)DispatchEvent(&a, e, 0); // handled or not, the window recorded it
        ASSERT_EQ(a.events.size(), 1u);
        EXPECT_FLOAT_EQ(a.events[0].pressure, c.expected) << c.kind;
        EXPECT_EQ(a.events[0].deviceOrPhase, c.device);
        EXPECT_FLOAT_EQ(a.events[0].tiltX, 0.25f);
        EXPECT_FLOAT_EQ(a.events[0].tiltY, -0.5f);
    }
}

TEST_F(EventQueueTest, MovingToAnotherWindowSendsAnExitBelowTheFirst)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 200, 100});
    ToolkitTestWindow b(nullptr, Rect{300, 10, 200, 100});
    GSEvent m1 = Make(MouseMoved, 50, 50);
    (void)DispatchEvent(&a, m1, 0); // recorded below
    EXPECT_EQ(GetHoverWindow(), &a);
    // The exit event for a cannot reuse y = 60, since that point would look as if the pointer were
    // still inside. Its y is moved to the bottom edge instead: a frame from 10 with height 100
    // gives y = 110 and fy = 110.5. Window b still receives the real 60.
    GSEvent m2 = Make(MouseMoved, 50, 60); // still inside a's frame as the exit is made
    (void)DispatchEvent(&b, m2, 0);        // see above
    ASSERT_EQ(a.events.size(), 2u);
    const GSFrame frame = a.GetWindowFrame(true);
    EXPECT_EQ(a.events[1].kind, std::uint32_t(MouseMoved));
    EXPECT_EQ(a.events[1].y, frame.y + frame.height);
    EXPECT_FLOAT_EQ(a.events[1].fy, float(frame.y + frame.height) + 0.5f);
    ASSERT_EQ(b.events.size(), 1u);
    EXPECT_EQ(b.events[0].y, 60);
    EXPECT_EQ(GetHoverWindow(), &b);
}

TEST_F(EventQueueTest, AWindowDestroyedWhileHandlingCountsAsHandledAndDropsItsCapture)
{
    // Allocated with new because the window goes away during the dispatch; the pointer must not be
    // used or deleted after that.
    auto* a = new ToolkitTestWindow(nullptr, Rect{10, 10, 200, 100});
    BeginInputCapture(a);
    BeginInputCapture(a);
    EXPECT_EQ(GetInputCaptureLevel(), 2);
    a->handles = 0;
    a->deleteOnEvent = true;
    GSEvent e = Make(LeftMouseDown, 20, 20);
    // With handles at 0 a surviving window would give 0 here. Its destruction counts as handled,
    // and it ends both capture levels at once, not just one.
    EXPECT_EQ(DispatchEvent(nullptr, e, 0), 1); // the capture window got it, then went away
    EXPECT_FALSE(IsInputCaptured());
    EXPECT_EQ(GetCaptureWindow(), nullptr);
    EXPECT_EQ(GetHoverWindow(), nullptr);
}

TEST_F(EventQueueTest, CaptureNestsAndRoutesEventsToTheCaptureWindow)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 200, 100});
    ToolkitTestWindow b(nullptr, Rect{300, 10, 200, 100});
    BeginInputCapture(&a);
    BeginInputCapture(&b); // nested: the first window keeps the capture
    EXPECT_EQ(GetCapture(), a.GetSafeHwnd());
    // The dispatch names b and the point lies within b's rectangle, yet the capture sends the
    // event to a.
    GSEvent e = Make(LeftMouseDragged, 400, 40);
    (void)DispatchEvent(&b, e, 0); // recorded below
    EXPECT_EQ(a.events.size(), 1u);
    EXPECT_TRUE(b.events.empty());
    EndInputCapture();
    // The first end only undoes the nested begin; the capture is released when the level reaches
    // 0.
    EXPECT_TRUE(IsInputCaptured());
    EndInputCapture();
    EXPECT_FALSE(IsInputCaptured());
    EXPECT_EQ(GetCapture(), kNoWindow);
    EndInputCapture(); // below 0 it stays 0
    EXPECT_EQ(GetInputCaptureLevel(), 0);
}

TEST_F(EventQueueTest, CoalescingMergesDragsUntilARelease)
{
    SetWaitingForInputEvent(true);
    GSEvent d1 = Make(LeftMouseDragged, 1, 1);
    d1.modifiers = kModifierShift;
    GSEvent d2 = Make(LeftMouseDragged, 2, 2);
    GSEvent d3 = Make(LeftMouseDragged, 3, 3);
    GSEvent up = Make(LeftMouseUp, 4, 4);
    GSEvent d4 = Make(LeftMouseDragged, 5, 5);
    for (GSEvent* e : {&d1, &d2, &d3, &up, &d4})
        (void)DispatchEvent(nullptr, *e, 0); // only queues while waiting
    SetWaitingForInputEvent(false);
    GSEvent out;
    // The third argument asks for merging. The drags at 1, 2 and 3 become one event with the
    // position of the last and the other fields of the first. The release stops the merge, so the
    // drag at 5 stays separate and cannot overtake it.
    ASSERT_EQ(GetNextInputEvent(out, false, true), 1);
    EXPECT_EQ(out.x, 3);
    EXPECT_FLOAT_EQ(out.fy, 3.5f);
    EXPECT_EQ(out.modifiers, kModifierShift); // the first event's fields
    ASSERT_EQ(GetNextInputEvent(out, false, true), 1);
    EXPECT_EQ(out.kind, std::uint32_t(LeftMouseUp));
    ASSERT_EQ(GetNextInputEvent(out, false, true), 1);
    EXPECT_EQ(out.x, 5);
}

TEST_F(EventQueueTest, PutBackPeekAndRemoveFromTheMiddle)
{
    SetWaitingForInputEvent(true);
    GSEvent k = Make(KeyDown);
    // Carries two kind bits in one event, so that the removals below can take one bit at a time.
    GSEvent m = Make(MouseMoved | TimerDue, 7, 7);
    GSEvent p = Make(LeftMouseDown, 8, 8);
    for (GSEvent* e : {&k, &m, &p})
        (void)DispatchEvent(nullptr, *e, 0); // only queues while waiting
    SetWaitingForInputEvent(false);
    GSEvent front = Make(RightMouseUp);
    // Goes ahead of everything queued, making the order right release, key, move, press.
    PutBackInputEvent(front, false);
    GSEvent out;
    ASSERT_EQ(PeekNextInputEvent(out), 1);
    EXPECT_EQ(out.kind, std::uint32_t(RightMouseUp));
    // Removing TimerDue leaves the move queued; removing the move then deletes it from the middle.
    EXPECT_TRUE(PeekInputEvent(&out, TimerDue, true));
    // Still 4, because only the TimerDue bit was cleared. Once MouseMoved is removed too, the
    // event has no kind left and the count falls to 3.
    EXPECT_EQ(GetQueuedInputEventCount(), 4);
    EXPECT_TRUE(PeekInputEvent(&out, MouseMoved, true));
    EXPECT_EQ(GetQueuedInputEventCount(), 3);
    // Removing a press takes everything up to it.
    EXPECT_TRUE(PeekInputEvent(&out, LeftMouseDown, true));
    // The right release and the key stood before the press and were discarded with it, which is
    // why the queue is now empty.
    EXPECT_EQ(out.x, 8);
    EXPECT_FALSE(HasQueuedInputEvents());
}

TEST_F(EventQueueTest, PlatformInputBecomesEvents)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 300, 200});
    Pump();
    // Five quick clicks count 1, 2, 3, 4, 3.
    const Point at{100, 100};
    for (int i = 0; i < 5; ++i) {
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        // Advancing the virtual clock by 100 keeps the clicks close enough to count up. After 4
        // the count returns to 3 rather than 1, and the later step of 2000 is long enough to start
        // over at 1.
        backend.Virtual().Advance(100);
    }
    std::vector<std::int16_t> counts;
    // The result also holds the releases, so the presses are picked out by testing the kind bit.
    for (const GSEvent& e : TakeAll()) {
        if (e.kind & LeftMouseDown)
            counts.push_back(e.clickCount);
    }
    EXPECT_EQ(counts, (std::vector<std::int16_t>{1, 2, 3, 4, 3}));
    backend.Virtual().Advance(2000);
    InjectMouseButton(MouseButton::Left, true, at);
    InjectMouseButton(MouseButton::Left, false, at);
    GSEvent first;
    ASSERT_EQ(GetNextInputEvent(first, false), 1);
    EXPECT_EQ(first.clickCount, 1); // a slow click starts again
    (void)TakeAll();

    // One wheel notch at the default settings: 3 lines × 0.5.
    InjectMouseWheel(120, false, at);
    // Two notches in the negative direction: 2 × 3 × 0.5 = 3, with the sign turned round for the
    // horizontal wheel.
    InjectMouseWheel(-240, true, at);
    std::vector<GSEvent> wheels = TakeAll();
    ASSERT_EQ(wheels.size(), 2u);
    EXPECT_EQ(wheels[0].kind, std::uint32_t(ScrollWheel));
    EXPECT_FLOAT_EQ(wheels[0].deltaY, 1.5f);
    EXPECT_FLOAT_EQ(wheels[1].deltaX, 3.0f); // the horizontal wheel turned left: positive

    struct KeyCase
    {
        std::uint32_t virtualKey;
        bool extended;
        std::int32_t key;
        std::uint32_t modifiers;
    };
    // The extended flag tells the two Return keys apart: 10 for the main one, 13 with the keypad
    // modifier for the other. A keypad digit arrives as its character plus that same modifier, and
    // a letter without Shift arrives in lower case.
    const KeyCase keys[] = {
        {kKeyF1, false, 0xE008, 0},
        {kKeyF12, false, 0xE013, 0},
        {kKeyDelete, false, 127, 0},
        {kKeyNumpad0 + 5, false, '5', kModifierKeypad},
        {kKeyA + 2, false, 'c', 0},
        {kKeyReturn, false, 10, 0},
        {kKeyReturn, true, 13, kModifierKeypad},
        {kKeyEscape, false, 27, 0},
        {kKeyPrior, false, 0xE016, 0},
        {kKeyLeft, false, 0xE002, 0},
    };
    for (const KeyCase& k : keys) {
        InjectKey(k.virtualKey, true, 0, k.extended);
        InjectKey(k.virtualKey, false, 0, k.extended);
        std::vector<GSEvent> got = TakeAll();
        // More than two events are allowed, since only the first and the last are checked.
        // CharacterFlag is masked out of the first because it may accompany the KeyDown bit.
        ASSERT_GE(got.size(), 2u) << k.virtualKey;
        EXPECT_EQ(got.front().kind & ~std::uint32_t(CharacterFlag), std::uint32_t(KeyDown)) << k.virtualKey;
        EXPECT_EQ(got.front().key, k.key) << k.virtualKey;
        EXPECT_EQ(got.front().modifiers, k.modifiers) << k.virtualKey;
        EXPECT_EQ(got.back().kind, std::uint32_t(KeyUp)) << k.virtualKey;
    }
}

TEST_F(EventQueueTest, DoubleClickWaitsWithinTheDragDistance)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 300, 200});
    Pump();
    // 5 pixels leave the drag distance; 2 stay within it and within the double-click rectangle,
    // so that the second press counts as a double click.
    for (std::int32_t move : {5, 2}) {
        // Separates the rounds in time, so that the first press of the second round is not counted
        // as a continuation of the first.
        backend.Virtual().Advance(2000);
        const Point at{100, 100};
        InjectMouseButton(MouseButton::Left, true, at);
        GSEvent press;
        // The wait starts after the first press, so that press is taken out beforehand. The
        // remaining input is injected before the call, so the wait finds its answer without
        // needing further input.
        ASSERT_EQ(GetNextInputEvent(press, false), 1);
        InjectMouseButton(MouseButton::Left, false, at);
        InjectMouseMove(Point{at.x + move, at.y});
        InjectMouseButton(MouseButton::Left, true, Point{at.x + move, at.y});
        InjectMouseButton(MouseButton::Left, false, Point{at.x + move, at.y});
        GSEvent out;
        EXPECT_EQ(WaitForDoubleClick(&out, true), move == 2) << move;
        // Drops whatever the wait left behind, so that it cannot reach the next round.
        FlushInputEvents();
    }
}

TEST_F(EventQueueTest, CancelWaitsForTheRightButtonAndQuitEndsEveryWait)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 300, 200});
    Pump();
    InjectMouseButton(MouseButton::Right, true, Point{50, 50});
    GSEvent press;
    ASSERT_EQ(GetNextInputEvent(press, false), 1);
    InjectMouseMove(Point{55, 50});
    InjectMouseButton(MouseButton::Right, false, Point{55, 50});
    // The call takes the following move and release out of the queue as well, so a cancelling
    // right click leaves nothing for later readers.
    EXPECT_TRUE(IsCancelInputEvent(press));
    EXPECT_FALSE(HasQueuedInputEvents());
    GSEvent escape = Make(KeyUp);
    escape.key = kKeyCodeEscape;
    EXPECT_TRUE(IsCancelInputEvent(escape));
    // A typed character with key 27 is not a cancel, whereas the release of the Escape key above
    // is.
    GSEvent typed = Make(KeyDown | CharacterFlag);
    typed.key = 27;
    EXPECT_FALSE(IsCancelInputEvent(typed));

    InjectMouseButton(MouseButton::Left, true, Point{50, 50});
    ASSERT_EQ(GetNextInputEvent(press, false), 1);
    ASSERT_TRUE(GetMainMessageLoop().PostQuit(0));
    // Preset to a press, so that the kind of 0 checked below shows the wait really cleared it.
    GSEvent out = Make(LeftMouseDown);
    WaitForButtonUp(true, &out); // the left button is down, yet the quit ends the wait
    EXPECT_EQ(out.kind, 0u);
    EXPECT_TRUE(IsInputQuitting());
    // Asks to wait, yet returns 0 at once because the queue is already quitting.
    EXPECT_EQ(GetNextInputEvent(out, true), 0);
    EXPECT_FALSE(WaitForDragOrRelease(0, 0, &out, 0));
    LoopMessage quit;
    EXPECT_TRUE(GetMainMessageLoop().Peek(quit, true)); // the quit message waits for the main loop
    EXPECT_EQ(quit.kind, kLoopMessageQuit);
}

TEST(EventHelpersTest, DragDirectionsDistancesAndWheel)
{
    struct Direction
    {
        float dx, dy;
        std::int32_t expected;
    };
    // The results are 1 for mainly horizontal, 2 for mainly vertical, 3 for a diagonal with equal
    // signs, 4 for one with opposite signs and 0 for a drag too short to tell. For example, (10,
    // 3) is flat enough for 1, while (10, 6) is already 3.
    const Direction directions[] = {{10, 3, 1}, {10, 6, 3}, {10, -6, 4}, {3, 3, 0}, {-2, 9, 2}, {-8, -8, 3}};
    for (const Direction& d : directions)
        EXPECT_EQ(ClassifyDragDirection(d.dx, d.dy, kDeviceMouse), d.expected) << d.dx << "," << d.dy;
    // The same 5 pixels count as a drag for the mouse but not for the pen, which has the larger
    // limit. The sign does not matter, as the eraser's -8 shows.
    EXPECT_TRUE(IsBeyondDragDistance(5, 0, kDeviceMouse));
    EXPECT_FALSE(IsBeyondDragDistance(5, 0, kDevicePen));
    EXPECT_TRUE(IsBeyondDragDistance(0, -8, kDeviceEraser));

    float x = 0, y = 0;
    // The component with the larger magnitude wins. Of 3 and 7 the 7 is kept, and direction 4
    // needs opposite signs, so x becomes -7.
    ConstrainToDirection(x, y, 4, 3, 7);
    EXPECT_EQ(x, -7);
    EXPECT_EQ(y, 7);
    // Here -9 outweighs 2, and direction 3 has equal signs, so y becomes -9 too. The earlier x and
    // y are overwritten, not added to.
    ConstrainToDirection(x, y, 3, -9, 2);
    EXPECT_EQ(y, -9);

    GSEvent wheel;
    InitEventOfKind(wheel, ScrollWheel);
    wheel.deltaY = 1.5f;
    float zoom = 1;
    for (int i = 0; i < 6; ++i)
        zoom *= GetWheelZoomFactor(wheel);
    // Each step of 1.5 multiplies the zoom by the sixth root of 2, about 1.122, so six steps
    // double it.
    EXPECT_NEAR(zoom, 2.0f, 1e-4f);
    wheel.deltaY = 0.5f;
    wheel.deltaX = -2;
    std::int16_t handled = 0;
    EXPECT_EQ(GetWheelStepDirection(wheel, 0, &handled), -1);
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(GetWheelStepDirection(wheel, 1, &handled), 1);
    GSEvent key;
    InitEventOfKind(key, KeyDown);
    // For an event that is not a wheel event, handled is written back to 0 instead of keeping the
    // 1 from the call before.
    EXPECT_EQ(GetWheelStepDirection(key, 0, &handled), 0);
    EXPECT_EQ(handled, 0);

    GSEvent move;
    InitEventOfKind(move, MouseMoved);
    // A move with no left button held also satisfies a wait for the left release; once the button
    // is marked as held, it no longer does.
    EXPECT_TRUE(InputEventMatches(move, LeftMouseUp));
    move.buttons = kButtonLeft;
    EXPECT_FALSE(InputEventMatches(move, LeftMouseUp));
    // Caps Lock is also kept in a field of its own, and reading the modifiers back must give the
    // full set again.
    SetEventModifiers(move, kModifierControl | kModifierCapsLock);
    EXPECT_EQ(move.capsLock, 1);
    EXPECT_EQ(GetEventModifiers(move), kModifierControl | kModifierCapsLock);
    // Whole coordinates are rounded down, not towards zero: -0.25 gives -1 and 3.75 gives 3.
    SetEventPositionF(move, -0.25f, 3.75f);
    EXPECT_EQ(move.x, -1);
    EXPECT_EQ(move.y, 3);
    EXPECT_EQ(ModifiersFromFlickFlags(0x400 | 0x1000), kModifierControl | kModifierAlt | kModifierShift);
    EXPECT_EQ(GetModifierStepFactor(kModifierShift), 0.1f);

    GSEvent::Tablet t = GSEvent::Tablet{} * 2 - GSEvent::Tablet::Zero();
    EXPECT_EQ(t.pressure, 2);
    t.tiltX = 0;
    t.tiltY = -1;
    // The azimuth is given as a positive angle, so a tilt along negative y reads as three quarters
    // of a turn rather than minus one quarter.
    EXPECT_NEAR(t.GetAzimuth(), 3 * 3.14159265f / 2, 1e-5f);
    GSEvent::Tablet upright;
    // The altitude is measured from the upright position, so a pen without tilt gives 0 and not a
    // quarter turn.
    EXPECT_NEAR(upright.GetAltitude(), 0, 1e-6f);
}

TEST_F(EventQueueTest, PenPressureAndTiltTravelWithThePenInput)
{
    ToolkitTestWindow a(nullptr, Rect{10, 10, 300, 200});
    Pump();
    PointerInfo pen;
    pen.id = 7;
    pen.kind = PointerKind::Pen;
    pen.x = 100.25f;
    pen.y = 90.75f;
    // Half of a full scale of 1024, hence the 0.5 expected below.
    pen.pressure = 512;
    pen.pressureValid = true;
    // The expected tilts fit the sine of the angle in degrees: 30 gives 0.5, and -90 gives -1,
    // which is then negated for y.
    pen.tiltX = 30;
    pen.tiltY = -90;
    pen.tiltValid = true;
    pen.inContact = true;
    pen.buttons = 1;
    InjectPointer(pen);
    GSEvent press;
    // Other events may come before the press, so the loop skips them; the guard ends it after 20
    // tries if no press turns up.
    for (int guard = 0; guard < 20 && !(press.kind & LeftMouseDown); ++guard)
        ASSERT_EQ(GetNextInputEvent(press, true), 1);
    EXPECT_EQ(press.deviceOrPhase, kDevicePen);
    EXPECT_FLOAT_EQ(press.pressure, 0.5f);
    EXPECT_NEAR(press.tiltX, 0.5f, 1e-6f);
    EXPECT_NEAR(press.tiltY, 1.0f, 1e-6f); // leaning away from the user reads positive
    // Touching down with no pressure still reads as touching.
    pen.inContact = false;
    // The pen has to be lifted first, otherwise the next contact would not be a new press. Setting
    // inverted for that contact makes it an eraser.
    InjectPointer(pen);
    pen.pressure = 0;
    pen.inverted = true;
    pen.inContact = true;
    InjectPointer(pen);
    GSEvent e;
    GSEvent eraserPress;
    // Events are read into e and copied only when they are a press, so those caused by the lift do
    // not end up in eraserPress.
    for (int guard = 0; guard < 20 && !(eraserPress.kind & LeftMouseDown); ++guard) {
        ASSERT_EQ(GetNextInputEvent(e, true), 1);
        if (e.kind & LeftMouseDown)
            eraserPress = e;
    }
    EXPECT_EQ(eraserPress.deviceOrPhase, kDeviceEraser);
    EXPECT_FLOAT_EQ(eraserPress.pressure, 1e-5f);
    // The pen input changed the current device and pen state, so both are put back to a mouse with
    // full pressure and no tilt.
    SetCurrentDeviceKind(kDeviceMouse);
    SetCurrentPenState(1.0f, 0, 0);
}

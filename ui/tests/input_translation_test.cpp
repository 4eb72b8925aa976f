// Translation of the window system's input into toolkit events: click counting, the move filter,
// capture, wheel amounts, key codes and characters, modifier changes under the pointer, pen
// pressure and tilt, gesture messages and the optional system functions behind them.

#include "foundation/thread/GSMainLoop.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/events/GSShortcutKeys.h"
#include "ui/events/GSSystemFunctions.h"
#include "ui/tests/InputTestSupport.h"
#include "ui/toolkit/GSSideWindows.h"

#include <cmath>

using namespace platform;

namespace {

// Fixture for the translation tests. Beyond the shared input set-up it adds one helper for gesture
// messages. The tests feed input in one of two ways: injected into the window system and then
// pumped, or handed straight to a Translate function. Both end in the test window's events list,
// which the expectations read.
class InputTranslationTest : public InputTest
{
protected:
    // A gesture message at (150, 150), its Gesture events delivered at once.
    static void SendGesture(GSWindow* window, std::uint32_t id, std::uint64_t argument)
    {
        // The record is built here and handed over by address, so no gesture handle of the window
        // system is needed. The id picks the gesture and the argument carries its value: a finger
        // distance for id 3, an encoded angle for id 5.
        GestureInfoRecord g;
        g.location = Point{150, 150};
        g.id = id;
        g.arguments = argument;
        (void)TranslateGestureMessage(window, 0, 0, &g);
        // An event with default contents that serves only as a carrier for the dispatch flag.
        // Callers look at the window's events right after this helper, so the queued gestures have
        // to be out before it returns.
        GSEvent flush;
        (void)DispatchEvent(window, flush, kDispatchGestureAtOnce); // delivers what is queued
    }
};

// Five clicks on one spot, 100 ms apart, form a single series. The count climbs to 4 and then
// alternates with 3 instead of reaching 5, so a long run of clicks keeps producing double and
// triple click counts.
TEST_F(InputTranslationTest, QuickClicksCountOneTwoThreeFourThree)
{
    // Rect holds left, top, right and bottom, so this window is 300 wide and 200 high. The click
    // point is given in client coordinates and converted, because injected input takes screen
    // positions.
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{50, 50});
    // Each click is pumped before the clock moves on, so the presses are translated 100 ms apart,
    // well inside the 500 ms at which a series ends.
    for (int i = 0; i < 5; ++i) {
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        Pump();
        Advance(100);
    }
    const auto presses = OfKind(w->events, LeftMouseDown);
    const auto releases = OfKind(w->events, LeftMouseUp);
    ASSERT_EQ(presses.size(), 5u);
    ASSERT_EQ(releases.size(), 5u);
    const std::int16_t expected[] = {1, 2, 3, 4, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(presses[std::size_t(i)].clickCount, expected[i]) << "press " << i;
        // A release repeats the count of its own press; it neither advances the series nor starts
        // one.
        EXPECT_EQ(releases[std::size_t(i)].clickCount, expected[i]) << "release " << i;
    }
    EXPECT_EQ(presses[0].x, at.x);
    EXPECT_EQ(presses[0].y, at.y);
    // The whole-number position names the pixel, the float position its centre: for x = 150 the
    // event would carry fx = 150.5.
    EXPECT_FLOAT_EQ(presses[0].fx, float(at.x) + 0.5f);
    EXPECT_EQ(GetInputCaptureLevel(), 0); // every handled press ended with its release
}

// Breaks a click series in three ways, one at a time: by a pause, by distance, and by a modifier
// key. Each time the other conditions are kept within their limits, so a wrong count points at one
// rule.
TEST_F(InputTranslationTest, ClickSeriesEndsWithTimeDistanceAndOtherModifiers)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{50, 50});
    auto click = [&](Point p) {
        InjectMouseButton(MouseButton::Left, true, p);
        InjectMouseButton(MouseButton::Left, false, p);
        Pump();
    };
    // A double click, a pause, then a new double click: 1 2, 1 2 (not 4).
    click(at);
    Advance(100);
    click(at);
    // 800 ms is past the double-click time, so the third click opens a new series although it
    // falls on the same spot.
    Advance(800);
    click(at);
    Advance(100);
    click(at);
    // A quick third press far from the second: 1.
    Advance(100);
    // 40 pixels to the side, but only 100 ms later: time alone would let the series go on, so the
    // count of 1 comes from the distance.
    click(Point{at.x + 40, at.y});
    std::vector<std::int16_t> counts;
    for (const GSEvent& e : OfKind(w->events, LeftMouseDown))
        counts.push_back(e.clickCount);
    // Read in pairs: 1, 2 for the first double click, 1, 2 for the one after the pause, and a last
    // 1 for the distant press.
    EXPECT_EQ(counts, (std::vector<std::int16_t>{1, 2, 1, 2, 1}));

    // A double-click message whose modifiers differ from the first press counts 1.
    w->events.clear();
    // A full second separates this part from the clicks above, so its first click counts 1 for
    // certain and the second can be judged by the modifiers alone.
    Advance(1000);
    click(at);
    // Shift goes down between two clicks that agree in time and place. The second one therefore
    // differs from the first in nothing but its modifiers.
    InjectKey(kKeyShift, true);
    Pump();
    Advance(100);
    click(at);
    InjectKey(kKeyShift, false);
    Pump();
    counts.clear();
    for (const GSEvent& e : OfKind(w->events, LeftMouseDown))
        counts.push_back(e.clickCount);
    EXPECT_EQ(counts, (std::vector<std::int16_t>{1, 1}));
}

// Whether a press belongs to the series of the one before, asked of every place that counts
// clicks: the window system's double-click messages, the third press after a double click, the
// pen's second touch-down, the click count of the tracking loops and their wait for a second
// click. All answer alike: less than the double-click time after, within the double-click
// rectangle centred on the earlier press.
TEST_F(InputTranslationTest, EveryClickCounterDrawsTheSameSeriesLimits)
{
    // One pair of presses, described by the gap in time and place between them, and whether the
    // second still belongs to the series of the first. The same row is put to five different
    // counters below.
    struct Case
    {
        const char* name;
        std::uint64_t after; // milliseconds between the presses
        Point offset;        // of the second press from the first
        bool series;
    };
    // The rows sit on both sides of each limit. In time, 499 ms continues the series and 500 ms
    // does not. In space, an offset of 2 right and 2 up still belongs, while 3 right or 3 up alone
    // does not.
    const Case cases[] = {
        {"quick, same spot", 100, {0, 0}, true}, {"last moment", 499, {0, 0}, true},
        {"too late", 500, {0, 0}, false},        {"corner of the rectangle", 50, {2, -2}, true},
        {"just beside it", 50, {3, 0}, false},   {"just above it", 50, {0, -3}, false},
    };
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{50, 50});
    auto click = [&](Point p) {
        InjectMouseButton(MouseButton::Left, true, p);
        InjectMouseButton(MouseButton::Left, false, p);
        Pump();
    };
    // Reads the newest press, since the list keeps growing over all cases. When there is no press
    // at all the answer is -1, which matches none of the expected counts.
    auto lastPressCount = [&] {
        const auto presses = OfKind(w->events, LeftMouseDown);
        return presses.empty() ? std::int16_t(-1) : presses.back().clickCount;
    };
    for (const Case& c : cases) {
        const Point second{at.x + c.offset.x, at.y + c.offset.y};
        // The window system's double-click message, counted 2 by the translation.
        Advance(1000);
        // The second of pause before each block is twice the double-click time. It keeps the last
        // press of one block from joining the first press of the next.
        click(at);
        Advance(c.after);
        click(second);
        EXPECT_EQ(lastPressCount(), c.series ? 2 : 1) << "double click: " << c.name;
        // A third press after a double click.
        Advance(1000);
        click(at);
        Advance(50);
        click(at);
        Advance(c.after);
        click(second);
        // Two presses 50 ms apart make the double click, and the row decides about the third.
        // Outside the limits the count returns to 1 rather than 2: the press begins a series and
        // does not pair with the one before.
        EXPECT_EQ(lastPressCount(), c.series ? 3 : 1) << "third press: " << c.name;
        // The pen's second touch-down.
        Advance(1000);
        // The pen goes through down, up and down again, with a Pump after each sample. The clock
        // is moved only between the lift and the second touch-down, so the gap between the two
        // touch-downs is exactly the row's time.
        PointerInfo pen;
        pen.id = 7;
        pen.kind = PointerKind::Pen;
        pen.x = float(at.x);
        pen.y = float(at.y);
        pen.inContact = true;
        InjectPointer(pen);
        Pump();
        pen.inContact = false;
        InjectPointer(pen);
        Pump();
        Advance(c.after);
        pen.x = float(second.x);
        pen.y = float(second.y);
        pen.inContact = true;
        InjectPointer(pen);
        Pump();
        EXPECT_EQ(lastPressCount(), c.series ? 2 : 1) << "pen: " << c.name;
        pen.inContact = false;
        InjectPointer(pen);
        // The lift is followed by the pointer's removal, so the mouse blocks after this one do not
        // run with a pen still present.
        InjectPointer(pen, true);
        Pump();
        // The presses as a tracking loop reads them from the loop.
        Advance(1000);
        // There is no Pump in this block. The presses have to stay in the message loop for
        // GetNextInputEvent to read; pumping would deliver them to the window instead. Moving the
        // clock between the injections gives the two presses their distance in time.
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        Advance(c.after);
        InjectMouseButton(MouseButton::Left, true, second);
        InjectMouseButton(MouseButton::Left, false, second);
        std::vector<std::int16_t> counts;
        GSEvent event;
        // Reads until no input is left. The releases come through the same loop and are passed
        // over, so the list holds press counts alone.
        while (GetNextInputEvent(event, false))
            if (event.kind == kEventLeftPress)
                counts.push_back(event.clickCount);
        EXPECT_EQ(counts, (std::vector<std::int16_t>{1, std::int16_t(c.series ? 2 : 1)}))
            << "tracking loop: " << c.name;
        // A tracking loop waiting for a second click.
        Advance(1000);
        // A first press made by hand. Its kind, time and screen position are filled in, which is
        // what the wait compares the second press with; the time is taken from the main loop
        // before the clock moves on by the row's gap.
        GSEvent first;
        first.kind = kEventLeftPress;
        first.time = GetMainMessageLoop().Now();
        first.screen = at;
        Advance(c.after);
        InjectMouseButton(MouseButton::Left, true, second);
        // The second press is already waiting when the call is made, so the answer depends on
        // whether it lies within the limits, not on how long the call would wait.
        EXPECT_EQ(WaitForSecondClick(first), c.series) << "second click: " << c.name;
        // Lifts the button, handles what is still pending and gives up the capture. The wait above
        // saw a press without its release, and the next case must not begin with that button held.
        InjectMouseButton(MouseButton::Left, false, second);
        Pump();
        FlushInputEvents();
        (void)ReleaseCapture();
    }
}

// A window takes the first press of a double click, a tracking loop it starts reads the second:
// both count on one series, so that the second press counts 2, again and again.
TEST_F(InputTranslationTest, APressTakenByAWindowAndOneReadByATrackingLoopCountOnOneSeries)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{50, 50});
    // Three rounds show that the shared series is not used up by the first hand-over between the
    // window and the loop: each round gets 1 from the window and 2 from the loop.
    for (int round = 0; round < 3; ++round) {
        Advance(1000);
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        Pump();
        ASSERT_EQ(OfKind(w->events, LeftMouseDown).back().clickCount, 1) << round;
        Advance(100);
        // Left unpumped, unlike the first click, so that GetNextInputEvent is the reader of this
        // press. It has to find the first press in the shared count to arrive at 2.
        InjectMouseButton(MouseButton::Left, true, at);
        InjectMouseButton(MouseButton::Left, false, at);
        GSEvent event;
        ASSERT_EQ(GetNextInputEvent(event, false), 1);
        EXPECT_EQ(event.kind, kEventLeftPress);
        EXPECT_EQ(event.clickCount, 2) << "round " << round;
        // The loop has read only the press; the release of the second click is dealt with here
        // before the next round injects its own.
        FlushInputEvents();
        Pump();
    }
}

TEST_F(InputTranslationTest, MovesToTheSameSpotAreFilteredAndModifierChangesFlagged)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    // The first move fixes the remembered spot and modifiers that the next calls are compared
    // with. Its event is of no interest and is cleared away.
    EXPECT_NE(TranslateMouseMove(w.get(), nullptr, Point{10, 10}, 0), -1);
    w->events.clear();
    // The same spot, unchanged modifiers: nothing.
    EXPECT_EQ(TranslateMouseMove(w.get(), nullptr, Point{10, 10}, 0), 0);
    EXPECT_TRUE(w->events.empty());
    // The same spot with shift newly held: only the modifier change.
    (void)TranslateMouseMove(w.get(), nullptr, Point{10, 10}, kMouseKeyShift);
    ASSERT_EQ(w->events.size(), 1u);
    EXPECT_EQ(w->events[0].kind, std::uint32_t(ModifiersChanged));
    EXPECT_EQ(w->events[0].modifiers, std::uint32_t(kModifierShift));
    // A move elsewhere with the left and middle buttons held: both drag kinds.
    (void)TranslateMouseMove(w.get(), nullptr, Point{12, 10},
                             kMouseKeyShift | kMouseKeyLeft | kMouseKeyMiddle);
    ASSERT_EQ(w->events.size(), 2u);
    // The kind is a set of bits. Two held buttons give one event with both drag bits, not two
    // events, so a reader has to test for a bit and not for equality with one kind.
    EXPECT_EQ(w->events[1].kind, std::uint32_t(LeftMouseDragged | OtherMouseDragged));
    EXPECT_EQ(w->events[1].buttons, kButtonLeft | kButtonMiddle);
    const GSFrame client = w->GetScreenClientRect();
    // The translation takes client coordinates and the event carries screen coordinates: the left
    // edge of the client area plus 12.
    EXPECT_EQ(w->events[1].x, client.x + 12);
}

TEST_F(InputTranslationTest, UnhandledPressGivesTheCaptureBack)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    // The test window now answers that it did not handle the event. A press takes the capture for
    // the drag that may follow, and an unhandled one must return it, or later mouse input would
    // stay bound to this window.
    w->handles = 0;
    EXPECT_EQ(TranslateMouseDown(w.get(), nullptr, Point{5, 5}, 0, 1, kMouseKeyLeft), 0);
    EXPECT_EQ(GetInputCaptureLevel(), 0);
    EXPECT_EQ(GetCapture(), kNoWindow);
    w->handles = 1;
    // The record of the current event is emptied by hand, so that the second press does not start
    // with the kind the first one left behind.
    GetCurrentEventRecord().kind = 0;
    EXPECT_EQ(TranslateMouseDown(w.get(), nullptr, Point{5, 5}, 0, 1, kMouseKeyLeft), 1);
    // The capture shows in three places that must agree: the nesting level, the toolkit's capture
    // window and the window system's own capture handle. The release below undoes the level and
    // the handle together.
    EXPECT_EQ(GetInputCaptureLevel(), 1);
    EXPECT_EQ(GetCaptureWindow(), w.get());
    EXPECT_EQ(GetCapture(), w->GetSafeHwnd());
    (void)TranslateMouseUp(w.get(), nullptr, Point{5, 5}, 0, 0);
    EXPECT_EQ(GetInputCaptureLevel(), 0);
    EXPECT_EQ(GetCapture(), kNoWindow);
}

TEST_F(InputTranslationTest, DialogWindowsTakeEventsStraightAndRightReleasesOfferTheMenu)
{
    auto dialog = MakeWindow(Rect{100, 100, 400, 300});
    // Without a toolkit window the dialog window's own handling gets the press at once.
    EXPECT_EQ(TranslateMouseDown(nullptr, dialog.get(), Point{5, 6}, 0, 1, kMouseKeyLeft), 1);
    // The press is in the list with no Pump or flush in between, and the queue is empty: it went
    // straight to the dialog. The capture is taken all the same, as for a toolkit window.
    ASSERT_EQ(dialog->events.size(), 1u);
    EXPECT_EQ(dialog->events[0].kind, std::uint32_t(LeftMouseDown));
    EXPECT_EQ(HasQueuedInputEvents(), false);
    EXPECT_EQ(GetInputCaptureLevel(), 1);
    EXPECT_EQ(GetCapture(), dialog->GetSafeHwnd());
    (void)TranslateMouseUp(nullptr, dialog.get(), Point{5, 6}, 0, 0);
    EXPECT_EQ(GetInputCaptureLevel(), 0);
    EXPECT_EQ(dialog->events.size(), 2u);
    // While an operation waits, the event is queued instead.
    SetWaitingForInputEvent(true);
    // Emptied again before a press that is translated by direct call, as the dialog has already
    // had one press and one release.
    GetCurrentEventRecord().kind = 0;
    (void)TranslateMouseDown(nullptr, dialog.get(), Point{5, 6}, 0, 1, kMouseKeyLeft);
    SetWaitingForInputEvent(false);
    // The dialog still has the two events from before; the new press sits in the queue, which
    // holds exactly one entry.
    EXPECT_EQ(dialog->events.size(), 2u);
    EXPECT_EQ(GetQueuedInputEventCount(), 1);
    FlushInputEvents();
    ResetInputEvents();

    // A right release at the cursor that shows a context menu makes no event.
    auto w = MakeWindow(Rect{500, 100, 800, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{30, 40});
    // TranslateMouseMessageAtCursor is given no position, so the cursor has to be placed first.
    // The point reaches the menu call in screen coordinates.
    SetCursorPosition(at);
    w->showsMenu = 1;
    EXPECT_EQ(TranslateMouseMessageAtCursor(w.get(), nullptr, msg::RButtonUp), 0);
    ASSERT_EQ(w->menuPoints.size(), 1u);
    EXPECT_EQ(w->menuPoints[0], at);
    EXPECT_TRUE(OfKind(w->events, RightMouseUp).empty());
    // With no menu shown, the same message at the same spot becomes an ordinary right release. The
    // menu's answer alone decides whether there is an event.
    w->showsMenu = 0;
    (void)TranslateMouseMessageAtCursor(w.get(), nullptr, msg::RButtonUp);
    ASSERT_EQ(OfKind(w->events, RightMouseUp).size(), 1u);
    EXPECT_EQ(OfKind(w->events, RightMouseUp)[0].x, at.x);
}

// Wheel amounts at the scroll factor 5, which the end of the test puts back. A notch is 120 units
// and gives 1.5, so 60 gives 0.75 and -240 gives -3. Doubling the factor to 10 doubles the amount
// to 3.
TEST_F(InputTranslationTest, WheelAmountsPerNotch)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{50, 50});
    InjectMouseMove(at);
    Pump();
    struct Case
    {
        std::int32_t delta;
        bool horizontal;
        bool shift;
        float dx, dy;
    } cases[] = {
        {120, false, false, 0, 1.5f},   // one notch forward
        {-240, false, false, 0, -3.0f}, // two back
        {120, false, true, 1.5f, 0},    // shift turns it sideways
        {120, true, false, -1.5f, 0},   // the horizontal wheel turned right
        {60, false, false, 0, 0.75f},   // half a notch of a fine wheel
    };
    for (const Case& c : cases) {
        w->events.clear();
        // Shift goes down before the wheel turns and up after it, all ahead of one Pump. The wheel
        // still has to count as shifted, although the key is up again once everything is handled.
        if (c.shift)
            InjectKey(kKeyShift, true);
        InjectMouseWheel(c.delta, c.horizontal, at);
        if (c.shift)
            InjectKey(kKeyShift, false);
        Pump();
        const auto wheels = OfKind(w->events, ScrollWheel);
        ASSERT_EQ(wheels.size(), 1u) << c.delta;
        EXPECT_FLOAT_EQ(wheels[0].deltaX, c.dx) << c.delta;
        EXPECT_FLOAT_EQ(wheels[0].deltaY, c.dy) << c.delta;
    }
    // The factor scales it.
    SetMouseScrollFactor(10);
    EXPECT_EQ(GetMouseScrollFactor(), 10);
    w->events.clear();
    InjectMouseWheel(120, false, at);
    Pump();
    // Put back before the checks, because a failing ASSERT leaves the test at once and would leave
    // the doubled factor in place.
    SetMouseScrollFactor(5);
    ASSERT_EQ(OfKind(w->events, ScrollWheel).size(), 1u);
    EXPECT_FLOAT_EQ(OfKind(w->events, ScrollWheel)[0].deltaY, 3.0f);
}

TEST_F(InputTranslationTest, UnhandledWheelTravelsToTheParentWindow)
{
    auto parent = MakeWindow(Rect{100, 100, 500, 400});
    // With a parent given, the rectangle is relative to the parent's client area, so the child
    // covers part of the parent and is the window found at the point.
    auto child = MakeWindow(Rect{10, 10, 110, 110}, parent.get());
    // The child receives the wheel but declines it. The event then goes to the parent, so both
    // lists hold it, and the call answers 1 because the parent took it.
    child->handles = 0;
    const Point at = ClientToScreen(child->GetSafeHwnd(), Point{20, 20});
    EXPECT_EQ(FindWindowAtPoint(at), child.get());
    parent->events.clear();
    child->events.clear();
    EXPECT_EQ(TranslateWheelMessage(at, 120, 0, false), 1);
    EXPECT_EQ(OfKind(child->events, ScrollWheel).size(), 1u);
    ASSERT_EQ(OfKind(parent->events, ScrollWheel).size(), 1u);
    EXPECT_FLOAT_EQ(OfKind(parent->events, ScrollWheel)[0].deltaY, 1.5f);
}

// Runs single key messages through MakeKeyEvent. A key that types a character makes no event on
// its way down, since the character message will bring it, but it does on its way up, which no
// character message reports. The translate flags lift that rule: with kTranslateAllKeys or
// kTranslateNoCharacters the press of such a key makes its event itself.
TEST_F(InputTranslationTest, KeyCodesOfKeyMessages)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    struct Case
    {
        std::uint32_t key;
        std::uint32_t keyFlags;
        std::uint32_t translate;
        std::uint32_t kind; // 0: no event
        std::int32_t code;
        // The keypad bit expected in the event's modifiers. It is what tells the keypad's 7 or *
        // from the same character on the main keyboard.
        std::uint32_t keypad;
    } cases[] = {
        {kKeyF1, 0, 0, KeyDown, 0xE008, 0},
        {kKeyF12, kKeyFlagsReleased | kKeyFlagsWasDown, 0, KeyUp, 0xE013, 0},
        {kKeyDelete, 0, 0, KeyDown, 127, 0},
        {kKeyLeft, 0, 0, KeyDown, 0xE002, 0},
        {kKeyPrior, 0, 0, KeyDown, 0xE016, 0},
        {kKeyReturn, 0, 0, 0, 0, 0}, // the character message carries it
        {kKeyReturn, 0, kTranslateNoCharacters, KeyDown, 10, 0},
        {kKeyReturn, kKeyFlagsExtended, kTranslateNoCharacters, KeyDown, 13, 0},
        {kKeyEscape, 0, kTranslateNoCharacters, KeyDown, 27, 0},
        {kKeyA, 0, 0, 0, 0, 0}, // typed: the character follows
        {kKeyA, kKeyFlagsReleased | kKeyFlagsWasDown, 0, KeyUp, 'a', 0},
        {kKeyA, 0, kTranslateAllKeys, KeyDown, 'a', 0},
        {kKeyMultiply, 0, kTranslateAllKeys, KeyDown, '*', kModifierKeypad},
        {kKeyNumpad0 + 7, kKeyFlagsReleased | kKeyFlagsWasDown, 0, KeyUp, '7', kModifierKeypad},
        {kKeyShift, 0, 0, ModifiersChanged, 0, 0},
        {kKeyShift, kKeyFlagsWasDown, 0, 0, 0, 0}, // auto-repeat: nothing
        {0xBD, 0, 0, 0, 0, 0},                     // minus types a character
        {0xBD, 0, kTranslateNoCharacters, KeyDown, '-', 0},
    };
    for (const Case& c : cases) {
        GSEvent e;
        const bool made = MakeKeyEvent(w.get(), c.key, c.keyFlags, c.translate, e);
        EXPECT_EQ(made, c.kind != 0) << std::hex << c.key;
        // After a refusal the event holds nothing to compare. Both conditions are tested because
        // EXPECT_EQ above reports a mismatch and carries on.
        if (!made || !c.kind)
            continue;
        EXPECT_EQ(e.kind, c.kind) << std::hex << c.key;
        EXPECT_EQ(e.key, c.code) << std::hex << c.key;
        EXPECT_EQ(e.modifiers & kModifierKeypad, c.keypad) << std::hex << c.key;
    }
}

// Needs no window, so it is a plain test without the fixture. The function answers the key code
// and also rewrites the modifiers it is given: keypad keys gain the keypad bit, and letters lose
// Shift because the upper-case code already says it. With Shift and Control, the C key gives 'C'
// with Control alone, whereas 7 with Shift keeps both.
TEST(ShortcutKeys, VirtualKeysMapToKeyCodes)
{
    struct Case
    {
        std::uint32_t key;
        std::uint32_t modifiersIn;
        std::int32_t code;
        std::uint32_t modifiersOut;
    } cases[] = {
        {0, 0, 0, 0},
        {kKeyShift, kModifierShift, 0, kModifierShift},
        {0x5B, 0, 0, 0}, // a system key
        {kKeyF1, 0, 0xE008, 0},
        {kKeyF12, kModifierControl, 0xE013, kModifierControl},
        {kKeyDelete, 0, 127, 0},
        {kKeyHome, 0, 0xE005, 0},
        {kKeyDown, 0, 0xE001, 0},
        {kKeyNumpad0 + 9, 0, '9', kModifierKeypad},
        {kKeyDivide, 0, '/', kModifierKeypad},
        {0xBB, kModifierShift, '+', kModifierShift}, // main keyboard plus keeps shift
        {0xBD, 0, '-', 0},
        {kKeyA + 2, 0, 'c', 0},
        {kKeyA + 2, kModifierShift | kModifierControl, 'C', kModifierControl}, // shift makes it upper-case
        {'7', kModifierShift, '7', kModifierShift},
        {0xDB, 0, '[', 0},
    };
    for (const Case& c : cases) {
        // A copy, because the call changes its argument and the table row must keep the value that
        // went in.
        std::uint32_t modifiers = c.modifiersIn;
        EXPECT_EQ(ShortcutKeyFromVirtualKey(c.key, modifiers), c.code) << std::hex << c.key;
        EXPECT_EQ(modifiers, c.modifiersOut) << std::hex << c.key;
    }
}

TEST_F(InputTranslationTest, TypedKeysBecomeCharactersAndKeypadDigitsCarryTheKeypadBit)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    (void)SetFocus(w->GetSafeHwnd());
    Pump();
    // Taking the focus may leave events of its own; the count of seven below is to cover the
    // injected keys alone.
    w->events.clear();
    InjectKey(kKeyF1, true);
    InjectKey(kKeyF1, false);
    // The last argument is the character the key types. F1 above has none and so comes through as
    // a key press, while this one arrives as a character event.
    InjectKey(kKeyA, true, 0, false, u'a');
    InjectKey(kKeyA, false);
    InjectKey(kKeyNumpad0 + 5, true, 0, false, u'5');
    InjectKey(kKeyNumpad0 + 5, false);
    InjectKey('5', true, 0, false, u'5');
    Pump();
    std::vector<GSEvent> keys = OfKind(w->events, KeyDown | KeyUp);
    // Seven events from four keys: press and release for F1, character and release for A and for
    // the keypad 5, and one character for the main 5, whose release is not injected. A typed key
    // adds no separate press event beside its character.
    ASSERT_EQ(keys.size(), 7u);
    EXPECT_EQ(keys[0].kind, std::uint32_t(KeyDown));
    EXPECT_EQ(keys[0].key, 0xE008);
    EXPECT_EQ(keys[1].kind, std::uint32_t(KeyUp));
    EXPECT_EQ(keys[2].kind, std::uint32_t(KeyDown | CharacterFlag));
    EXPECT_EQ(keys[2].key, 'a');
    EXPECT_EQ(keys[2].modifiers & kModifierKeypad, 0u);
    EXPECT_EQ(keys[3].kind, std::uint32_t(KeyUp));
    EXPECT_EQ(keys[3].key, 'a');
    EXPECT_EQ(keys[4].kind, std::uint32_t(KeyDown | CharacterFlag));
    EXPECT_EQ(keys[4].key, '5');
    // Both keys type the same character, so the bit cannot come from the character itself; it has
    // to be carried over from the key that typed it.
    EXPECT_EQ(keys[4].modifiers & kModifierKeypad, std::uint32_t(kModifierKeypad));
    EXPECT_EQ(keys[5].kind, std::uint32_t(KeyUp));
    EXPECT_EQ(keys[5].modifiers & kModifierKeypad, std::uint32_t(kModifierKeypad));
    // The main keyboard's 5 types without the keypad bit.
    EXPECT_EQ(keys[6].key, '5');
    EXPECT_EQ(keys[6].modifiers & kModifierKeypad, 0u);
    // Tab, line feed, carriage return and escape are no text.
    for (std::int32_t c : {9, 10, 13, 27})
        EXPECT_FALSE(IsTextCharacter(c)) << c;
    EXPECT_TRUE(IsTextCharacter('x'));
}

// The focus is on b and the pointer over a. A key would normally follow the focus, but a modifier
// change matters to what the pointer is doing, such as its cursor shape, and so goes to a. Press
// and release of Shift each send one.
TEST_F(InputTranslationTest, ModifierChangeGoesToTheWindowUnderThePointer)
{
    auto a = MakeWindow(Rect{100, 100, 300, 300});
    auto b = MakeWindow(Rect{400, 100, 600, 300});
    (void)SetFocus(b->GetSafeHwnd());
    InjectMouseMove(ClientToScreen(a->GetSafeHwnd(), Point{30, 30}));
    Pump();
    a->events.clear();
    b->events.clear();
    InjectKey(kKeyShift, true);
    Pump();
    const auto changes = OfKind(a->events, ModifiersChanged);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].kind, std::uint32_t(ModifiersChanged));
    EXPECT_EQ(changes[0].modifiers, std::uint32_t(kModifierShift));
    EXPECT_TRUE(OfKind(b->events, ModifiersChanged).empty());
    InjectKey(kKeyShift, false);
    Pump();
    EXPECT_EQ(OfKind(a->events, ModifiersChanged).size(), 2u);
}

TEST_F(InputTranslationTest, IdleRefreshSendsTheExitMoveToAWindowThePointerLeft)
{
    auto a = MakeWindow(Rect{100, 100, 300, 300});
    InjectMouseMove(ClientToScreen(a->GetSafeHwnd(), Point{30, 30}));
    Pump();
    // A precondition: the exit move is sent to the remembered hover window, so a has to be that
    // window before the pointer leaves.
    ASSERT_EQ(GetHoverWindow(), a.get());
    a->events.clear();
    // The pointer left without a move message reaching the window.
    SetCursorPosition(Point{600, 600});
    // Nothing was injected, so this call has to find out by itself that the cursor is elsewhere.
    // The old window gets one move whose position, x = 600, lies outside it, and then no window is
    // hovered. That also makes a second call silent.
    RefreshModifierAndHoverState();
    const auto moves = OfKind(a->events, MouseMoved);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].x, 600);
    EXPECT_EQ(GetHoverWindow(), nullptr);
    // Nothing more when nothing changed.
    RefreshModifierAndHoverState();
    EXPECT_EQ(OfKind(a->events, MouseMoved).size(), 1u);
}

// Follows one pen through touch-down, drag, lift, a second touch-down, hovering with the barrel
// button, the eraser end and removal. The same PointerInfo is altered and injected again, so a
// field keeps its value until a step changes it.
TEST_F(InputTranslationTest, PenPressureTiltDeviceAndDoubleTaps)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    const Point at = ClientToScreen(w->GetSafeHwnd(), Point{40, 40});
    PointerInfo pen;
    pen.id = 7;
    pen.kind = PointerKind::Pen;
    pen.x = float(at.x);
    pen.y = float(at.y);
    // Pressure runs to 1024, so 512 becomes 0.5 and the full 1024 of the drag below becomes 1. The
    // valid flags state which of the readings the pen really supplies.
    pen.pressure = 512;
    pen.pressureValid = true;
    pen.tiltX = 30;
    pen.tiltY = 0;
    pen.tiltValid = true;
    pen.inContact = true;
    InjectPointer(pen);
    Pump();
    auto presses = OfKind(w->events, LeftMouseDown);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_FLOAT_EQ(presses[0].pressure, 0.5f);
    EXPECT_NEAR(presses[0].tiltX, 0.5f, 1e-6f);
    EXPECT_NEAR(presses[0].tiltY, 0.0f, 1e-6f);
    EXPECT_EQ(presses[0].deviceOrPhase, kDevicePen);
    EXPECT_EQ(presses[0].clickCount, 1);
    EXPECT_EQ(presses[0].buttons, kButtonLeft);
    EXPECT_EQ(GetCurrentDeviceKind(), kDevicePen);
    // Besides travelling in the event, the tilt is kept as current state, which is read back
    // through these two references.
    float tiltX = 0, tiltY = 0;
    GetCurrentTilt(tiltX, tiltY);
    EXPECT_NEAR(tiltX, 0.5f, 1e-6f);
    // No mouse press is made of the pen as well.
    EXPECT_EQ(presses.size(), OfKind(w->events, LeftMouseDown).size());

    // A drag, the lift, and a second touch-down soon after on the same spot: a double click.
    // (The window system answers a pointer's latest sample: each is handled before the next.)
    pen.x += 1;
    pen.pressure = 1024;
    InjectPointer(pen);
    Pump();
    pen.inContact = false;
    InjectPointer(pen);
    Pump();
    Advance(100);
    // Back to the first spot, so the second touch-down falls inside the double-click rectangle of
    // the first.
    pen.x -= 1;
    pen.inContact = true;
    InjectPointer(pen);
    Pump();
    const auto drags = OfKind(w->events, LeftMouseDragged);
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_FLOAT_EQ(drags[0].pressure, 1.0f);
    ASSERT_EQ(OfKind(w->events, LeftMouseUp).size(), 1u);
    presses = OfKind(w->events, LeftMouseDown);
    ASSERT_EQ(presses.size(), 2u);
    // The drag in between does not end the series; time and place of the two touch-downs decide.
    EXPECT_EQ(presses[1].clickCount, 2);
    pen.inContact = false;
    InjectPointer(pen);
    Pump();

    // Tilted away along y: the sign turns. The barrel button's release offers the context menu.
    pen.tiltX = 0;
    pen.tiltY = 30;
    // The pen is hovering now, lifted before this sample. The barrel button makes a right press
    // without contact, and clearing it below makes the release.
    pen.buttons = 2;
    InjectPointer(pen);
    Pump();
    GetCurrentTilt(tiltX, tiltY);
    EXPECT_NEAR(tiltY, -0.5f, 1e-6f);
    EXPECT_EQ(OfKind(w->events, RightMouseDown).size(), 1u);
    // The window now shows a menu, so the pen's right release is used up by it just as the mouse's
    // is: one menu point, no release event.
    w->showsMenu = 1;
    pen.buttons = 0;
    InjectPointer(pen);
    Pump();
    EXPECT_EQ(w->menuPoints.size(), 1u);
    EXPECT_TRUE(OfKind(w->events, RightMouseUp).empty());

    // The eraser end: device kind 2.
    w->events.clear();
    pen.inverted = true;
    InjectPointer(pen);
    Pump();
    EXPECT_EQ(GetCurrentDeviceKind(), kDeviceEraser);
    // Taking the pointer away returns the current device to the mouse, so that later mouse events
    // are not marked as coming from the eraser.
    InjectPointer(pen, true);
    Pump();
    EXPECT_EQ(GetCurrentDeviceKind(), kDeviceMouse);
}

TEST_F(InputTranslationTest, PressureCurveFromTheSetting)
{
    // Half pressure at full press: a straight curve to (1, 0.5).
    gsDrawWithTouch.Get(); // settings are readable
    // Built without default points and filled from text, where FromText answers 0 for success. The
    // curve joins (0, 0) to (1, 0.5), so an input of 1 gives 0.5 and an input of 0.5 gives 0.25.
    GSCurve half(false);
    ASSERT_EQ(half.FromText("v3;0,0;1,0.5", nullptr), 0);
    SetPressureCurve(half);
    EXPECT_NEAR(SetPressureFromCurve(1.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(SetPressureFromCurve(0.5f), 0.25f, 1e-3f);
    // The current pressure is the value after the curve, from the latest call: 0.25, not the raw
    // 0.5.
    EXPECT_NEAR(GetCurrentPressure(), 0.25f, 1e-3f);
    // Out of range and not-a-number values are held at the ends.
    EXPECT_NEAR(SetPressureFromCurve(2.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(SetPressureFromCurve(-1.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(SetPressureFromCurve(std::nanf("")), 0.0f, 1e-6f);
    // The curve was stored: a fresh start reads it back from the setting.
    ResetInputTranslation();
    EXPECT_TRUE(GetPressureCurve().IsEqual(half));
    // An unreadable setting gives the straight curve.
    GSCurve straight;
    // A default-constructed curve is the straight one. Storing it replaces the halving curve in
    // the setting, and after the restart 0.3 comes out as 0.3.
    SetPressureCurve(straight);
    ResetInputTranslation();
    EXPECT_NEAR(SetPressureFromCurve(0.3f), 0.3f, 1e-3f);
    // Without a pen the pressure is full, regardless of the last value that went through the
    // curve.
    ResetPenState();
    EXPECT_FLOAT_EQ(GetCurrentPressure(), 1.0f);
}

TEST_F(InputTranslationTest, CurveTextFormRoundTripsAndRefusesDamage)
{
    GSCurve curve(false);
    // The digit after v is the curve's type, the pairs between semicolons are its points, and the
    // bar ends the curve's part of the text. What follows the bar is not an error, even when no
    // string is passed to receive it.
    ASSERT_EQ(curve.FromText("v1;0,0.1;0.25,0.5;1,0.9|rest", nullptr), 0);
    EXPECT_EQ(curve.GetType(), 1);
    EXPECT_EQ(curve.CountPoints(), 3);
    GSString text;
    curve.ToText(text);
    GSCurve back(false);
    GSString remainder;
    // Reads back what ToText wrote. IsEqual compares the two curves directly, so the check does
    // not depend on how the numbers are spelled.
    ASSERT_EQ(back.FromText(text, &remainder), 0);
    EXPECT_TRUE(back.IsEqual(curve));
    std::uint8_t bytes[256];
    // A falling table, from 255 down to 0. No entry equals the straight line's value at its place,
    // so a table lost on the way could not pass for the default curve.
    for (int i = 0; i < 256; ++i)
        bytes[i] = std::uint8_t(255 - i);
    GSCurve table;
    table.SetByteTable(bytes);
    table.ToText(text);
    ASSERT_EQ(back.FromText(text, nullptr), 0);
    EXPECT_TRUE(back.IsEqual(table));
    for (const char* bad : {"", "x5;0,0", "v", "v5;0,0;1", "v5;a,b", "v0;00ff", "v5;1,1;0,0"}) {
        // A new curve for each text, because the second check compares it with a default one: a
        // refused text must not leave half of its points behind. Among the refusals are a point
        // with one number, letters in place of numbers and points whose x runs backwards.
        GSCurve c;
        EXPECT_NE(c.FromText(bad, nullptr), 0) << bad;
        EXPECT_TRUE(c.IsEqual(GSCurve())) << bad; // unchanged
    }
    GSCurve empty(false);
    // A type without points is accepted and keeps the default two, whereas a v without a type is
    // refused above.
    ASSERT_EQ(empty.FromText("v3", nullptr), 0);
    EXPECT_EQ(empty.CountPoints(), 2); // the default points
}

// While a finger is down, mouse calls answer 1 as if handled but make no event and take no
// capture. Otherwise a touch would act twice, once as a gesture and once as mouse input. After the
// finger lifts, the same press goes through.
TEST_F(InputTranslationTest, MouseInputIsSwallowedWhileTouchesAreTracked)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    GetGestureHandler()->SetWindow(w.get());
    // Kind 0 is a finger going down and the final 1 marks the last point of its group. From here
    // on the gesture handler tracks one finger.
    GetGestureHandler()->AddTouch(0, 1, GSTPoint<float>{150, 150}, 1000, 1);
    w->events.clear();
    EXPECT_EQ(TranslateMouseDown(w.get(), nullptr, Point{5, 5}, 0, 1, kMouseKeyLeft), 1);
    EXPECT_EQ(TranslateWheelMessage(Point{150, 150}, 120, 0, false), 1);
    EXPECT_EQ(TranslateMouseMove(w.get(), nullptr, Point{6, 6}, kMouseKeyLeft), 1);
    EXPECT_TRUE(OfKind(w->events, LeftMouseDown | ScrollWheel | LeftMouseDragged).empty());
    EXPECT_EQ(GetInputCaptureLevel(), 0);
    // Kind 1 lifts the finger with the same id; tracking has to be back at zero fingers before
    // mouse input is let through again.
    GetGestureHandler()->AddTouch(1, 1, GSTPoint<float>{150, 150}, 1050, 1);
    EXPECT_EQ(GetGestureHandler()->GetFingerCount(), 0);
    GetCurrentEventRecord().kind = 0;
    EXPECT_EQ(TranslateMouseDown(w.get(), nullptr, Point{5, 5}, 0, 1, kMouseKeyLeft), 1);
    EXPECT_EQ(OfKind(w->events, LeftMouseDown).size(), 1u);
}

TEST_F(InputTranslationTest, PanMessagesScrollByLineSteps)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    GestureInfoRecord info;
    // Id 4 is a pan and id 1, sent below, the beginning of a gesture. A pan message gives the
    // position of the fingers, not the distance moved.
    info.id = 4;
    info.location = Point{200, 200};
    // Without a window that scrolls by pans, nothing.
    EXPECT_EQ(TranslateGestureMessage(w.get(), 0, 0, &info), 0);
    w->SetWindowStateFlags(w->GetWindowStateFlags() | kWindowScrollsByPanGesture);
    w->events.clear();
    GestureInfoRecord begin;
    begin.id = 1;
    (void)TranslateGestureMessage(w.get(), 0, 0, &begin);
    (void)TranslateGestureMessage(w.get(), 0, 0, &info);
    EXPECT_TRUE(OfKind(w->events, ScrollWheel).empty()); // the first pan only sets the start
    // From (200, 200) to (232, 184) is 32 right and 16 up. Each difference is divided by the
    // window's line step in its direction, which turns pixels into lines and keeps the signs.
    info.location = Point{232, 184};
    EXPECT_EQ(TranslateGestureMessage(w.get(), 0, 0, &info), 1);
    const auto scrolls = OfKind(w->events, ScrollWheel);
    ASSERT_EQ(scrolls.size(), 1u);
    EXPECT_FLOAT_EQ(scrolls[0].deltaX, 32.0f / float(w->GetLineStepX()));
    EXPECT_FLOAT_EQ(scrolls[0].deltaY, -16.0f / float(w->GetLineStepY()));
}

TEST_F(InputTranslationTest, ZoomOrRotateIsDecidedAtTheFifthMessage)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    auto send = [&](std::uint32_t id, std::uint64_t argument) { SendGesture(w.get(), id, argument); };
    // Packs an angle the way the window system's rotate messages do: the range from -2π to 2π is
    // spread over 0 to 65535. An angle of 0 gives 32767, the middle of the range.
    auto rotation = [](double radians) { return std::uint64_t((radians + 2 * M_PI) / (4 * M_PI) * 65535.0); };
    // Begins a new gesture, so the undecided state starts fresh; whatever event the beginning
    // makes is cleared.
    send(1, 0);
    w->events.clear();
    for (std::uint64_t d : {100, 110, 120, 130})
        send(3, d);
    send(5, rotation(0.0));
    send(5, rotation(0.05));
    EXPECT_TRUE(OfKind(w->events, Gesture).empty()); // nothing before the decision
    // The pinch is sent first and gives the zoom; the rotation after it adds nothing, which shows
    // that the choice holds for the rest of the gesture.
    send(3, 143);
    send(5, rotation(0.1));
    const auto gestures = OfKind(w->events, Gesture);
    ASSERT_EQ(gestures.size(), 1u); // the pinch was the stronger movement: only zooms now
    EXPECT_EQ(gestures[0].deviceOrPhase, kGestureZoom);
    // A zoom is measured from the previous distance, not from the first: 143 / 130 - 1 is 0.1,
    // while from 100 it would be 0.43.
    EXPECT_NEAR(gestures[0].deltaX, 143.0f / 130.0f - 1, 1e-5f);
}

TEST_F(InputTranslationTest, ZeroPinchDistanceNeverDivides)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    auto send = [&](std::uint32_t id, std::uint64_t argument) { SendGesture(w.get(), id, argument); };
    // The distances pass through 0 on purpose. A step from 0 would divide by it, and a step from
    // 100 to 0 would give -1, a zoom to nothing. The last step, 200 to 300, must still give its
    // 0.5.
    send(1, 0);
    for (std::uint64_t d : {0, 0, 100, 0, 200, 200, 300})
        send(3, d);
    const auto gestures = OfKind(w->events, Gesture);
    ASSERT_FALSE(gestures.empty());
    for (const GSEvent& e : gestures) {
        EXPECT_TRUE(std::isfinite(e.deltaX));
        EXPECT_GT(e.deltaX, -1.0f); // never a zoom to nothing
    }
    EXPECT_NEAR(gestures.back().deltaX, 0.5f, 1e-5f);
}

TEST_F(InputTranslationTest, FlickAndNavigateButtons)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    // The position packed into one word, x in the low half and y in the high half. Going through
    // uint16 keeps the sign bits of -20 out of the high half, where they would spoil the 300. The
    // event must read x back as signed.
    const std::uint32_t word = std::uint32_t(std::uint16_t(std::int16_t(-20))) | (std::uint32_t(300) << 16);
    // The direction sits above the lowest five bits; direction 2 comes out as (0, -1). The flick
    // is in the window's list at once, while the navigate gesture below is queued and has to be
    // flushed.
    EXPECT_EQ(TranslateFlick(w.get(), 2u << 5, word), 1);
    ASSERT_EQ(w->events.size(), 1u);
    EXPECT_EQ(w->events[0].kind, std::uint32_t(Gesture));
    EXPECT_EQ(w->events[0].deviceOrPhase, kGestureFlick);
    EXPECT_FLOAT_EQ(w->events[0].deltaX, 0);
    EXPECT_FLOAT_EQ(w->events[0].deltaY, -1);
    EXPECT_EQ(w->events[0].x, -20);
    EXPECT_EQ(w->events[0].y, 300);
    w->events.clear();
    (void)TranslateNavigateButton(w.get(), kMouseKeyExtra2);
    GSEvent flush;
    (void)DispatchEvent(w.get(), flush, kDispatchGestureAtOnce);
    ASSERT_EQ(OfKind(w->events, Gesture).size(), 1u);
    EXPECT_EQ(OfKind(w->events, Gesture)[0].deviceOrPhase, kGestureNavigate);
    EXPECT_FLOAT_EQ(OfKind(w->events, Gesture)[0].deltaX, -1);
}

TEST_F(InputTranslationTest, HitTestsFindWindowsBeyondAThousand)
{
    auto top = MakeWindow(Rect{0, 0, 1000, 700});
    // Declared after the top window, so the children are destroyed before their parent at the end
    // of the test.
    std::vector<std::unique_ptr<TranslatingWindow>> children;
    for (int i = 0; i < 1100; ++i) {
        // Fifty columns of 20 pixel cells fill the 1000 pixel width, and 1100 windows need 22
        // rows. No two overlap, so a point belongs to one child: number 517 is in column 17, row
        // 10, at (340, 200).
        const std::int32_t x = (i % 50) * 20, y = (i / 50) * 20;
        children.push_back(std::make_unique<TranslatingWindow>(top.get(), Rect{x, y, x + 20, y + 20}));
    }
    Pump();
    // The 1100 children and the top window; more is allowed, as other windows may be counted too.
    EXPECT_GE(GetLookedUpWindowCount(), 1101);
    // The first and last child, one in between, and 1023 and 1024 on both sides of a round power
    // of two, where a table of limited size would give out.
    for (int i : {0, 517, 1023, 1024, 1099}) {
        const Point at = ClientToScreen(children[std::size_t(i)]->GetSafeHwnd(), Point{10, 10});
        EXPECT_EQ(FindWindowAtPoint(at), children[std::size_t(i)].get()) << i;
    }
    const Point last = ClientToScreen(children.back()->GetSafeHwnd(), Point{3, 3});
    children.back()->events.clear();
    EXPECT_EQ(TranslateWheelMessage(last, 120, 0, false), 1);
    EXPECT_EQ(OfKind(children.back()->events, ScrollWheel).size(), 1u);
}

// ---- the optional system functions ----------------------------------------------------------------

TEST_F(InputTranslationTest, PointerFunctionsComeFromTheWindowSystem)
{
    auto w = MakeWindow(Rect{100, 100, 400, 300});
    PointerInfo pen;
    pen.id = 3;
    pen.kind = PointerKind::Pen;
    pen.x = 150;
    pen.y = 150;
    pen.pressure = 700;
    pen.pressureValid = true;
    pen.eraser = true;
    InjectPointer(pen);
    // Asked without a Pump: the functions answer from the window system's record of the pointer,
    // not from a message already handled.
    std::uint32_t type = 0;
    ASSERT_EQ(GetPointerType(3, &type), 1);
    EXPECT_EQ(type, std::uint32_t(PointerKind::Pen));
    PointerPenRecord record;
    ASSERT_EQ(GetPointerPenInfo(3, &record), 1);
    EXPECT_EQ(record.pressure, 700u);
    // The mask says which readings are valid. Pressure was supplied and tilt was not, so a reader
    // must look at the mask before using a field.
    EXPECT_TRUE(record.penMask & kPenMaskPressure);
    EXPECT_FALSE(record.penMask & kPenMaskTiltX);
    EXPECT_TRUE(record.penFlags & kPenFlagEraser);
    PointerTouchRecord touch;
    EXPECT_EQ(GetPointerTouchInfo(3, &touch), 0); // a pen is no touch
    EXPECT_EQ(GetPointerType(99, &type), 0);      // an unknown pointer
    InjectPointer(pen, true);
    Pump();

    // No touch messages, gestures, layered updates or mouse-in-pointer mode here.
    GestureInfoRecord gesture;
    // Functions that are absent answer 0 through their wrappers instead of failing, so callers can
    // treat them as a refusal. Asking for the address directly agrees: none for the gesture
    // function, one for the pointer function.
    EXPECT_EQ(GetGestureInfo(1, &gesture), 0);
    EXPECT_EQ(RegisterTouchWindow(w->GetSafeHwnd(), 0), 0);
    EXPECT_EQ(EnableMouseInPointer(1), 0);
    EXPECT_EQ(GetTouchInputInfo(1, 0, nullptr, 0), 0);
    EXPECT_EQ(GetUser32Proc("GetGestureInfo"), nullptr);
    EXPECT_NE(GetUser32Proc("GetPointerType"), nullptr);
}

TEST_F(InputTranslationTest, MissingFunctionAnswersZeroAndIsLookedUpAgain)
{
    PointerInfo pen;
    pen.id = 4;
    pen.kind = PointerKind::Pen;
    pen.x = pen.y = 50;
    InjectPointer(pen);
    // Hiding the name makes the next look-up fail, and clearing the kept pointer forces that
    // look-up. With either step alone the function could still be reached.
    SetSystemFunctionHidden("GetPointerType", true);
    GetUser32Functions().getPointerType = nullptr;
    std::uint32_t type = 0;
    EXPECT_EQ(GetPointerType(4, &type), 0);
    // Asked twice, because a failed look-up must not be remembered as an answer: the pointer stays
    // null and the next call tries again.
    EXPECT_EQ(GetPointerType(4, &type), 0);
    EXPECT_EQ(GetUser32Functions().getPointerType, nullptr);
    // A pointer message without the function is left to the default handling.
    EXPECT_EQ(HandlePointerMessage(nullptr, msg::PointerDown, 4, 0), 0);
    SetSystemFunctionHidden("GetPointerType", false);
    EXPECT_EQ(GetPointerType(4, &type), 1);
    EXPECT_EQ(type, std::uint32_t(PointerKind::Pen));
    // Once found, the function is kept, so later calls need no look-up.
    EXPECT_NE(GetUser32Functions().getPointerType, nullptr);
    InjectPointer(pen, true);
    Pump();
}

// Counts the style change messages that reach the window. The number of actual style writes can be
// seen this way even when the style's value ends up the same.
class StyleCountingWindow : public TestBaseWindow
{
public:
    // Counts first and then passes each message on unchanged, so the window behaves like its base
    // class.
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message == msg::StyleChanged)
            ++styleChanges;
        return TestBaseWindow::WindowProc(message, wParam, lParam);
    }
    int styleChanges = 0;
};

TEST_F(InputTranslationTest, LayeredStyleIsWrittenOnlyWhenItChanges)
{
    StyleCountingWindow w;
    ASSERT_TRUE(w.CreateAt(nullptr, Rect{10, 10, 110, 110}));
    const WindowHandle h = w.GetSafeHwnd();
    SetWindowLayered(h, true);
    EXPECT_EQ(w.styleChanges, 1);
    EXPECT_TRUE(GetWindowExStyle(h) & kExStyleLayered);
    // The style is already set, so this call must not write it. The count staying at 1 proves it;
    // the style bit alone could not.
    SetWindowLayered(h, true);
    EXPECT_EQ(w.styleChanges, 1);
    SetWindowLayered(h, false);
    EXPECT_EQ(w.styleChanges, 2);
    EXPECT_FALSE(GetWindowExStyle(h) & kExStyleLayered);
    // The layered update is missing, yet the window becomes layered.
    EXPECT_EQ(UpdateLayeredWindow(h, nullptr, nullptr, 255, 0), 0);
    // The style was taken off just above, so the bit can only have come from the update call,
    // which sets it although it answers 0.
    EXPECT_TRUE(GetWindowExStyle(h) & kExStyleLayered);
    // The alpha is taken to 8 bits: 0x180 is 0x80.
    EXPECT_EQ(SetLayeredWindowAttributes(h, 0, 0x180, kLayeredAlpha), 1);
    // 0x180 is 384; its low 8 bits are 0x80, or 128, so the opacity is 128 / 255, about 0.5.
    EXPECT_NEAR(GetWindowOpacity(h), 128.0f / 255.0f, 1e-6f);
    EXPECT_TRUE(LayeredWindowsAvailable());
    (void)w.DestroyWindow();
}

TEST_F(InputTranslationTest, VisualStylesAreAbsentAndNeutral)
{
    GSUxTheme* theme = GetUxTheme();
    // The theme object exists even without visual styles, so callers can use it without testing
    // for null; its functions then answer that nothing was done.
    ASSERT_NE(theme, nullptr);
    EXPECT_EQ(theme->OpenThemeData(kNoWindow, u"BUTTON"), nullptr);
    Rect r{0, 0, 10, 10};
    EXPECT_EQ(theme->DrawThemeBackground(nullptr, nullptr, 1, 1, &r, nullptr), 1);
    EXPECT_EQ(theme->SetWindowTheme(kNoWindow, u"", u""), 1);
    // A recognisable value goes in, and it must still be there afterwards: a refused query leaves
    // the caller's colour alone.
    std::uint32_t colour = 7;
    EXPECT_EQ(theme->GetThemeColor(nullptr, 1, 1, 1, &colour), 1);
    EXPECT_EQ(colour, 7u);
    EXPECT_FALSE(theme->IsAvailable());
}

} // namespace

namespace {

// A top ruler that has a context menu of its own.
class MenuRuler : public GSGenericRulerWindow
{
public:
    // Placed at the top edge, with 16 as its size. The overrides below answer 1 for all input and
    // note what arrived.
    MenuRuler() : GSGenericRulerWindow(kTop, 16) {}
    std::int16_t ShowContextMenuAt(Point screen) override
    {
        menuPoints.push_back(screen);
        return 1;
    }
    std::int16_t HasContextMenuAt(const GSEvent&) override { return 1; }
    // Answering 1 takes the event, so a press on the strip stays with the ruler and leads to the
    // capture checked in the test.
    std::int16_t PreHandleEventOf(GSEvent& event) override
    {
        kinds.push_back(event.kind);
        return 1;
    }
    std::vector<Point> menuPoints;
    std::vector<std::uint32_t> kinds;
};

} // namespace

TEST_F(InputTranslationTest, RightReleasesAndPressesGoToTheSideWindowUnderThePointer)
{
    auto w = MakeWindow(Rect{500, 100, 800, 300});
    auto* ruler = new MenuRuler; // the window owns it
    w->SetRulers(ruler, nullptr, false);
    Pump();
    const GSFrame strip = ruler->GetBorderedFrame();
    ASSERT_GT(strip.height, 0);
    // Two points in the same window: one halfway down the ruler's strip, the other 40 pixels below
    // the strip, on the content.
    const Point onRuler = ClientToScreen(w->GetSafeHwnd(), Point{strip.x + 30, strip.y + strip.height / 2});
    const Point onContent = ClientToScreen(w->GetSafeHwnd(), Point{30, strip.y + strip.height + 40});
    // The window would show a menu as well, so which of the two gets the point depends on the
    // routing alone and not on who is willing.
    w->showsMenu = 1;

    SetCursorPosition(onRuler);
    EXPECT_EQ(TranslateMouseMessageAtCursor(w.get(), nullptr, msg::RButtonUp), 0);
    ASSERT_EQ(ruler->menuPoints.size(), 1u);
    EXPECT_EQ(ruler->menuPoints[0], onRuler);
    EXPECT_TRUE(w->menuPoints.empty());
    SetCursorPosition(onContent);
    EXPECT_EQ(TranslateMouseMessageAtCursor(w.get(), nullptr, msg::RButtonUp), 0);
    EXPECT_EQ(ruler->menuPoints.size(), 1u);
    ASSERT_EQ(w->menuPoints.size(), 1u);
    EXPECT_EQ(w->menuPoints[0], onContent);

    // The routed forms answer for the window under the point.
    GSEvent e{};
    e.screen = onRuler;
    EXPECT_EQ(w->HasContextMenuRouted(e), 1);
    e.screen = onContent;
    EXPECT_EQ(w->HasContextMenuRouted(e), 0);
    // Showing is routed like asking: the call is made on the window, yet it is the ruler that
    // records a second point.
    EXPECT_EQ(w->ShowContextMenuRouted(onRuler), 1);
    EXPECT_EQ(ruler->menuPoints.size(), 2u);

    // A press on the ruler makes the ruler the capture window, and the ruler takes it.
    EXPECT_EQ(
        TranslateMouseDown(w.get(), nullptr, ScreenToClient(w->GetSafeHwnd(), onRuler), 0, 1, kMouseKeyLeft),
        1);
    // The press was translated for the window, but the capture belongs to the ruler inside it, so
    // the drag and the release follow the ruler. The release, again given to the window, brings
    // the level back to 0.
    EXPECT_EQ(GetCaptureWindow(), static_cast<GSWindow*>(ruler));
    ASSERT_FALSE(ruler->kinds.empty());
    EXPECT_EQ(ruler->kinds.back(), std::uint32_t(LeftMouseDown));
    (void)TranslateMouseUp(w.get(), nullptr, ScreenToClient(w->GetSafeHwnd(), onRuler), 0, 0);
    EXPECT_EQ(GetInputCaptureLevel(), 0);
}

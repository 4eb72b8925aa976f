// Event handling of the toolkit window: keyboard and wheel scrolling, zoom by wheel and pinch,
// hand scrolling, the hand-scroll key and the window under a point.

#include "foundation/object/GSNotificationCenter.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEventQueue.h"
#include "ui/tests/ToolkitTestSupport.h"

#include <memory>

using namespace platform;

namespace {

class WindowEventsTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
        ASSERT_EQ(InitCursors(), 0);
    }
    void TearDown() override
    {
        FlushInputEvents();
        ResetInputEvents();
        WindowTest::TearDown();
    }
    std::unique_ptr<ToolkitTestWindow> Make(GSTSize<std::int32_t> content)
    {
        auto w = std::make_unique<ToolkitTestWindow>(nullptr, Rect{20, 20, 220, 180});
        w->SetScrollBars(0);
        w->SetSize(content);
        w->handles = 0; // the window's own handling leaves events to the default handling
        Pump();
        return w;
    }
    static GSEvent Key(std::int32_t key, std::uint32_t modifiers)
    {
        GSEvent e;
        InitEventOfKind(e, KeyDown);
        e.key = key;
        e.modifiers = modifiers;
        return e;
    }
    // Queues events as the platform translation would while a loop waits.
    static void Queue(std::initializer_list<GSEvent> events)
    {
        const bool was = IsWaitingForInputEvent();
        SetWaitingForInputEvent(true);
        for (GSEvent e : events)
            (void)DispatchEvent(nullptr, e, 0); // only queues while waiting
        SetWaitingForInputEvent(was);
    }
    static GSEvent Pinch(std::int16_t phase, float change)
    {
        GSEvent e;
        InitEventOfKind(e, Gesture);
        e.deviceOrPhase = phase;
        e.deltaX = change;
        SetEventPosition(e, 100, 100);
        return e;
    }
};

} // namespace

TEST_F(WindowEventsTest, KeyboardScrollingTable)
{
    auto w = Make({2000, 2000});
    w->SetKeyboardScrolling(true);
    const GSFrame f = w->GetContentFrameRect();
    struct Case
    {
        std::int32_t key;
        std::uint32_t modifiers;
        std::int32_t x, y; // the offset afterwards, from (500, 500)
    };
    const Case cases[] = {
        {kKeyCodeHome, 0, 500, 0},
        {kKeyCodeEnd, 0, 500, 2000 - f.height},
        {kKeyCodeHome, kModifierShift, 0, 500},
        {kKeyCodeEnd, kModifierShift, 2000 - f.width, 500},
        {kKeyCodeDown, 0, 500, 516},
        {kKeyCodeUp, kModifierShift, 500, 500 - f.height},
        {kKeyCodePageDown, kModifierShift, 500 + f.width, 500},
        {kKeyCodeLeft, 0, 484, 500},
    };
    for (const Case& c : cases) {
        w->ScrollToCenter({500 + f.width * 0.5f, 500 + f.height * 0.5f}, false);
        ASSERT_EQ(w->GetScrollOffset(), (GSWindowIntPoint{500, 500}));
        GSEvent e = Key(c.key, c.modifiers);
        EXPECT_EQ(w->HandleEvent(e), 1) << c.key;
        EXPECT_EQ(w->GetScrollOffset(), (GSWindowIntPoint{c.x, c.y})) << c.key << " " << c.modifiers;
    }
    // Other modifier sets leave the key alone; a key at the end of the range still counts.
    GSEvent ctrlShift = Key(kKeyCodeDown, kModifierControl | kModifierShift);
    EXPECT_EQ(w->HandleEvent(ctrlShift), 0);
    w->ScrollVertically(6, 0);
    GSEvent up = Key(kKeyCodeUp, 0);
    EXPECT_EQ(w->HandleEvent(up), 1);
    EXPECT_EQ(w->GetScrollOffset().y, 0);
}

TEST_F(WindowEventsTest, WheelScrollsAndZoomsWithControl)
{
    auto shown = Make({50, 50});
    GSEvent wheel;
    InitEventOfKind(wheel, ScrollWheel);
    wheel.deltaY = -1.5f;
    EXPECT_EQ(shown->HandleEvent(wheel), 0); // the content is fully shown

    auto w = Make({2000, 2000});
    EXPECT_EQ(w->HandleEvent(wheel), 1);
    EXPECT_EQ(w->GetScrollOffset().y, 24); // 1.5 lines of 16 pixels
    wheel.deltaY = 3;
    EXPECT_EQ(w->HandleEvent(wheel), 1);
    EXPECT_EQ(w->HandleEvent(wheel), 1); // at the top: nothing moves, yet it is taken
    EXPECT_EQ(w->GetScrollOffset().y, 0);

    w->SetBehaviourFlags(w->GetBehaviourFlags() | GSWindow::kZoomGestures);
    GSEvent zoom = wheel;
    zoom.deltaY = 1.5f;
    zoom.modifiers = kModifierControl;
    SetEventPosition(zoom, 60, 60);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(w->HandleEvent(zoom), 1);
    EXPECT_EQ(w->GetZoom(), 2.0f);
}

TEST_F(WindowEventsTest, PinchZoomsAndEndsOnEveryWayOut)
{
    auto w = Make({1000, 1000});
    w->SetBehaviourFlags(w->GetBehaviourFlags() | GSWindow::kZoomGestures);
    GSEvent escape = Key(kKeyCodeEscape, 0);
    GSEvent press;
    InitEventOfKind(press, LeftMouseDown);
    GSEvent marker = Key('m', 0);
    const GSEvent enders[] = {Pinch(kGestureEnd, 0), escape, press, Pinch(kGestureBegin, 0)};
    for (const GSEvent& end : enders) {
        w->SetZoom(1);
        Queue({Pinch(kGestureZoom, 0.5f), end, Pinch(kGestureZoom, 0.5f), marker});
        GSEvent start = Pinch(kGestureZoom, 0.0f);
        EXPECT_EQ(w->HandleEvent(start), 1);
        // One step of ×1.5, snapped back... 1.5 is no whole ratio: it stays.
        EXPECT_NEAR(w->GetZoom(), 1.5f, 1e-5f) << end.kind;
        GSEvent rest;
        ASSERT_EQ(GetNextInputEvent(rest, false), 1); // what came after the end is left queued
        EXPECT_EQ(rest.kind, std::uint32_t(Gesture)) << end.kind;
        FlushInputEvents();
    }
    // Steps that land near a whole ratio snap to it; a pinch without a step does not snap.
    w->SetZoom(1);
    Queue({Pinch(kGestureZoom, 0.45f), Pinch(kGestureZoom, 0.4f), Pinch(kGestureEnd, 0)});
    GSEvent start = Pinch(kGestureZoom, 0.0f);
    EXPECT_EQ(w->HandleEvent(start), 1);
    EXPECT_NEAR(w->GetZoom(), 2.0f, 1e-5f); // 1.45 × 1.4 = 2.03
    w->SetZoom(1.03f);
    Queue({Pinch(kGestureEnd, 0)});
    EXPECT_EQ(w->HandleEvent(start), 1);
    EXPECT_NEAR(w->GetZoom(), 1.03f, 1e-5f);
}

TEST_F(WindowEventsTest, PinchEndsWhenTheWindowLosesTheFocus)
{
    auto w = Make({1000, 1000});
    auto other = std::make_unique<ToolkitTestWindow>(nullptr, Rect{400, 20, 500, 200});
    w->SetBehaviourFlags(w->GetBehaviourFlags() | GSWindow::kZoomGestures | GSWindow::kPostsNotifications);
    (void)SetFocus(w->GetSafeHwnd());
    ASSERT_EQ(GetFocus(), w->GetSafeHwnd());
    // The first zoom step moves the focus away, as a click into another window would.
    class FocusThief : public GSNotificationDelegate
    {
    public:
        void HandleNotification(const GSString&, void*, void*) override { (void)SetFocus(to); }
        WindowHandle to = kNoWindow;
    } thief;
    thief.to = other->GetSafeHwnd();
    GSWindow* sender = w.get();
    thief.Observe(GetDefaultNotificationCenter(), "GSWindowDidZoom", sender);
    GSEvent marker = Key('m', 0);
    Queue({Pinch(kGestureZoom, 0.5f), Pinch(kGestureZoom, 0.5f), marker});
    GSEvent start = Pinch(kGestureZoom, 0.0f);
    EXPECT_EQ(w->HandleEvent(start), 1);
    EXPECT_NEAR(w->GetZoom(), 1.5f, 1e-5f); // no second step
    GSEvent rest;
    ASSERT_EQ(GetNextInputEvent(rest, false), 1);
    EXPECT_EQ(rest.key, 'm');
    thief.StopObservingAll(GetDefaultNotificationCenter());
}

TEST_F(WindowEventsTest, HandDragFollowsThePointer)
{
    auto w = Make({2000, 2000});
    w->SetHandDragScroll(true, 0);
    w->ScrollBy(500, 500);
    GSEvent d1, d2, up;
    InitEventOfKind(d1, LeftMouseDragged);
    SetEventPosition(d1, 90, 95);
    InitEventOfKind(d2, LeftMouseDragged);
    SetEventPosition(d2, 80, 70);
    InitEventOfKind(up, LeftMouseUp);
    SetEventPosition(up, 80, 70);
    Queue({d1, d2, up});
    GSEvent press;
    InitEventOfKind(press, LeftMouseDown);
    SetEventPosition(press, 100, 100);
    EXPECT_EQ(w->HandleEvent(press), 1);
    EXPECT_EQ(w->GetScrollOffset(), (GSWindowIntPoint{520, 530}));
    EXPECT_EQ(GetCursorStackDepth(), 0); // the hand cursor was popped
    EXPECT_EQ(w->GetCursorShape(), kCursorOpenHand);
}

TEST_F(WindowEventsTest, TappedHandScrollKeyIsDispatchedAgainOnlyWhenNotHeld)
{
    auto w = Make({2000, 2000});
    GSEvent space = Key(32, 0);
    EXPECT_EQ(w->HandleHandScrollKey(space, 32), 1);
    EXPECT_EQ(GetHandScrollMode(), 1);
    EXPECT_EQ(GetCursorStackDepth(), 1);
    GSEvent release = space;
    release.kind = KeyUp;
    w->events.clear();
    EXPECT_EQ(w->HandleHandScrollKey(release, 32), 0);
    EXPECT_EQ(GetHandScrollMode(), 0);
    EXPECT_EQ(GetCursorStackDepth(), 0);
    ASSERT_EQ(w->events.size(), 1u); // the tap went out again as a key down
    EXPECT_EQ(w->events[0].kind, std::uint32_t(KeyDown));
    // Held until it repeats: the release does nothing more.
    EXPECT_EQ(w->HandleHandScrollKey(space, 32), 1);
    EXPECT_EQ(w->HandleHandScrollKey(space, 32), 1);
    w->events.clear();
    EXPECT_EQ(w->HandleHandScrollKey(release, 32), 1);
    EXPECT_TRUE(w->events.empty());
    EXPECT_EQ(GetCursorStackDepth(), 0);
}

TEST_F(WindowEventsTest, WindowAtAPointPassesOverTheGivenWindow)
{
    auto back = std::make_unique<ToolkitTestWindow>(nullptr, Rect{20, 20, 420, 320});
    auto front = std::make_unique<ToolkitTestWindow>(back.get(), Rect{50, 50, 150, 150});
    Pump();
    const GSFrame f = front->GetClientFrame(true);
    const Point p{f.x + 10, f.y + 10};
    EXPECT_EQ(FindWindowAtPoint(p), front.get());
    EXPECT_TRUE(front->IsTopmostAtPoint(p));
    EXPECT_EQ(FindWindowAtPoint(p, front.get()), back.get());
    EXPECT_EQ(TopmostWindowAt(p, nullptr), front.get());
    EXPECT_FALSE(back->IsTopmostAtPoint(p));
}

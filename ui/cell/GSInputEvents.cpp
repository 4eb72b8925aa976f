// Input events taken from the main loop by tracking loops.

#include "ui/cell/GSInputEvents.h"

#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/thread/GSMainLoop.h"

#include <cstdlib>

using namespace platform;

namespace {

// The target of the tracking loops' own timers (no window handle has the high bit set).
constexpr std::uint64_t kTrackingTimerTarget = 0x8000000000000001ull;

// The left button as the events taken so far left it: queued input is read in order, so the
// button state of the moment of injection would run ahead of the events still waiting.
bool g_leftDown = false;

bool IsInputKind(std::uint32_t kind)
{
    return (kind >= msg::MouseMove && kind <= msg::MouseHWheel) || kind == msg::KeyDown || kind == msg::SysKeyDown;
}

} // namespace

bool EventFromMessage(const LoopMessage& message, GSEvent& out)
{
    GSEvent e;
    e.screen = Point{message.x, message.y};
    e.time = message.time;
    e.window = WindowHandle(message.target);
    if (message.kind == kLoopMessageTimer && message.target == kTrackingTimerTarget) {
        e.kind = kEventTimer;
        e.timerId = message.wParam;
        out = e;
        return true;
    }
    if (!IsInputKind(message.kind))
        return false;
    const std::uint32_t keys = std::uint32_t(LowWord(message.wParam));
    if (message.kind != msg::KeyDown && message.kind != msg::SysKeyDown) {
        if (keys & kMouseKeyShift)
            e.modifiers |= kModifierShift;
        if (keys & kMouseKeyControl)
            e.modifiers |= kModifierControl;
    }
    switch (message.kind) {
    case msg::LButtonDown:
    case msg::LButtonDblClk:
        e.kind = kEventLeftPress;
        e.clickCount = message.kind == msg::LButtonDblClk ? 2 : 1;
        break;
    case msg::LButtonUp:
        e.kind = kEventLeftRelease;
        break;
    case msg::MouseMove:
        e.kind = (keys & kMouseKeyLeft) ? kEventLeftDrag : (keys & kMouseKeyRight) ? kEventRightDrag : kEventMove;
        break;
    case msg::RButtonDown:
    case msg::RButtonDblClk:
        e.kind = kEventRightPress;
        break;
    case msg::RButtonUp:
        e.kind = kEventRightRelease;
        break;
    case msg::MButtonDown:
        e.kind = kEventMiddlePress;
        break;
    case msg::MButtonUp:
        e.kind = kEventMiddleRelease;
        break;
    case msg::KeyDown:
    case msg::SysKeyDown:
        e.kind = kEventKeyDown;
        e.keyCode = std::uint32_t(message.wParam);
        break;
    default:
        return false;
    }
    out = e;
    return true;
}

namespace {

void NoteButton(const GSEvent& event)
{
    if (event.kind == kEventLeftPress)
        g_leftDown = true;
    else if (event.kind == kEventLeftRelease)
        g_leftDown = false;
}

} // namespace

bool GetNextInputEvent(GSEvent& out, bool wait)
{
    MessageLoop& loop = GetMainMessageLoop();
    for (;;) {
        LoopMessage message;
        if (!loop.Peek(message, true)) {
            if (!wait)
                return false;
            loop.Wait();
            continue;
        }
        if (message.kind == kLoopMessageQuit) {
            (void)loop.PostQuit(int(message.wParam)); // the main loop ends on it later
            return false;
        }
        if (EventFromMessage(message, out)) {
            NoteButton(out);
            return true;
        }
        DispatchLoopMessage(message); // painting and posted work go on while tracking
    }
}

bool PeekNextInputEvent(GSEvent& out)
{
    LoopMessage message;
    MessageLoop& loop = GetMainMessageLoop();
    // Only the first waiting message counts: input is never taken out of order.
    if (!loop.Peek(message, false))
        return false;
    return EventFromMessage(message, out);
}

void NoteInputEvent(const GSEvent& event)
{
    NoteButton(event);
}

bool IsLeftButtonDown()
{
    return g_leftDown;
}

bool IsBeyondDragThreshold(Point start, Point position, PointerKind kind)
{
    std::int32_t threshold = gsMinDragDistance.Get();
    if (kind == PointerKind::Pen || kind == PointerKind::Touch)
        threshold *= 2;
    return std::abs(position.x - start.x) > threshold || std::abs(position.y - start.y) > threshold;
}

void SwallowUntilRelease()
{
    GSEvent event;
    while (IsLeftButtonDown() && GetNextInputEvent(event, true)) {
    }
}

bool WaitForSecondClick(const GSEvent& first)
{
    const std::uint64_t deadline = first.time + GetDoubleClickTime();
    const Point size = GetDoubleClickSize();
    GSEvent event;
    while (PeekNextInputEvent(event)) {
        if (event.time > deadline)
            return false;
        if (event.kind == kEventLeftPress)
            return std::abs(event.screen.x - first.screen.x) <= size.x &&
                   std::abs(event.screen.y - first.screen.y) <= size.y;
        if (event.kind == kEventLeftDrag || event.kind == kEventMove) {
            if (IsBeyondDragThreshold(first.screen, event.screen, first.pointerKind))
                return false;
        }
        if (!GetNextInputEvent(event, false))
            return false;
    }
    return false;
}

void StartTrackingTimer(std::uint64_t id, std::uint32_t period)
{
    GetMainMessageLoop().SetTimer(kTrackingTimerTarget, id, period);
}

void StopTrackingTimer(std::uint64_t id)
{
    (void)GetMainMessageLoop().KillTimer(kTrackingTimerTarget, id); // a timer that ran out is gone already
}

bool IsEscapeKeyEvent(const GSEvent& event)
{
    return event.kind == kEventKeyDown && event.keyCode == 0x1B;
}

bool IsCancelInputEvent(const GSEvent& event)
{
    return event.kind == kEventRightPress || event.kind == kEventRightRelease || event.kind == kEventRightDrag ||
           IsEscapeKeyEvent(event);
}

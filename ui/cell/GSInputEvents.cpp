// Input events taken from the main loop by tracking loops.

#include "ui/cell/GSInputEvents.h"

#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/thread/GSMainLoop.h"
#include "ui/events/GSInputTranslation.h"
#include "ui/events/GSShortcutKeys.h"
#include "ui/events/GSSystemFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// The target of the tracking loops' own timers (no window handle has the high bit set).
constexpr std::uint64_t kTrackingTimerTarget = 0x8000000000000001ull;

// The left button as the events taken so far left it: queued input is read in order, so the
// button state of the moment of injection would run ahead of the events still waiting.
bool g_leftDown = false;

} // namespace

bool EventFromMessage(const LoopMessage& message, GSEvent& out)
{
    if (message.kind == kLoopMessageTimer && message.target == kTrackingTimerTarget) {
        GSEvent e;
        SetEventPosition(e, message.x, message.y);
        e.time = message.time;
        e.window = WindowHandle(message.target);
        e.pressure = GetCurrentPressure();
        e.kind = kEventTimer;
        e.timerId = message.wParam;
        out = e;
        return true;
    }
    // Input messages become events through the input translation, as the windows' own
    // translators make them: the same buttons, click counts, wheel amounts and key codes.
    return MakeEventFromLoopMessage(message, out);
}

bool NotePointerMessage(const LoopMessage& message)
{
    if (message.kind != msg::PointerDown && message.kind != msg::PointerUp &&
        message.kind != msg::PointerUpdate)
        return false;
    // The pen's pressure (through the pressure curve) and tilt as the input translation reads them.
    std::int16_t device = kDeviceMouse;
    PointerInfo info;
    if (!GetPointerInfo(LowWord(message.wParam), &info))
        return true; // the pointer has left already: its last state stands
    if (!TakePenSample(LowWord(message.wParam), nullptr, &device))
        ResetPenState();
    SetCurrentDeviceKind(device);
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
    GSEvent event;
    while (PeekNextInputEvent(event)) {
        if (event.kind == kEventLeftPress)
            return IsInClickSeries(first.time, first.screen, event.time, event.screen);
        if (event.time > first.time && event.time - first.time >= GetDoubleClickTime())
            return false; // the series is over before a second press came
        if (event.kind == kEventLeftDrag || event.kind == kEventMove) {
            if (IsBeyondDragThreshold(first.screen, event.screen, first.pointerKind))
                return false;
        }
        if (!GetNextInputEvent(event, false))
            return false;
    }
    return false;
}

bool IsRenameKey(std::int32_t keyCode)
{
    return keyCode == kKeyCodeF1 + 1;
}

bool PressTurnsIntoDrag(const GSEvent& press)
{
    GSEvent event;
    // Waits only while the button is held, so the loop never spins once it is up.
    while (PeekNextInputEvent(event, IsLeftButtonDown())) {
        if (event.kind == kEventLeftRelease)
            return false;
        const bool beyond = event.kind == kEventLeftDrag &&
                            IsBeyondDragThreshold(press.screen, event.screen, press.pointerKind);
        if (!GetNextInputEvent(event, false))
            return false;
        if (beyond)
            return true;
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

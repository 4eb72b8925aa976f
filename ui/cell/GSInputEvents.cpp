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

bool IsInputKind(std::uint32_t kind)
{
    return (kind >= msg::MouseMove && kind <= msg::MouseHWheel) || kind == msg::KeyDown || kind == msg::SysKeyDown ||
           kind == msg::KeyUp || kind == msg::SysKeyUp || kind == msg::Char;
}

// The key code of a virtual key: special keys from 0xE000, the keypad's keys as their characters
// with the keypad bit, other keys as their lower-case character; 0 for keys that have none.
std::int32_t KeyCodeOf(std::uint32_t virtualKey, bool extended, std::uint32_t& modifiers)
{
    switch (virtualKey) {
    case kKeyBack: return kKeyCodeBackspace;
    case kKeyTab: return kKeyCodeTab;
    case kKeyReturn:
        if (extended) {
            modifiers |= kModifierKeypad;
            return kKeyCodeEnter;
        }
        return kKeyCodeReturn;
    case kKeyEscape: return kKeyCodeEscape;
    case kKeySpace: return ' ';
    case kKeyDecimal: modifiers |= kModifierKeypad; return '.';
    default: break;
    }
    // The menu shortcuts' mapping, read without Shift so that letters stay lower-case.
    std::uint32_t unshifted = modifiers & ~std::uint32_t(kModifierShift);
    const std::int32_t code = ShortcutKeyFromVirtualKey(virtualKey, unshifted);
    modifiers |= unshifted & kModifierKeypad;
    return code;
}

// Presses in the click series of the last one count on: 1, 2, 3, 4, then 3
// again for every further quick press.
struct ClickCounter
{
    std::uint32_t kind = 0;
    std::uint64_t time = 0;
    Point at{};
    std::int16_t count = 0;
} g_clicks;

std::int16_t CountClick(std::uint32_t kind, const LoopMessage& message, bool doubleClick)
{
    const bool near = g_clicks.count > 0 && g_clicks.kind == kind &&
                      IsInClickSeries(g_clicks.time, g_clicks.at, message.time, Point{message.x, message.y});
    std::int16_t count = 1;
    if (near || (doubleClick && g_clicks.kind == kind))
        count = g_clicks.count >= 4 ? 3 : std::int16_t(std::max<std::int16_t>(g_clicks.count, 1) + 1);
    g_clicks = ClickCounter{kind, message.time, Point{message.x, message.y}, count};
    return count;
}

} // namespace

bool EventFromMessage(const LoopMessage& message, GSEvent& out)
{
    GSEvent e;
    SetEventPosition(e, message.x, message.y);
    e.time = message.time;
    e.window = WindowHandle(message.target);
    e.pressure = GetCurrentPressure();
    if (message.kind == kLoopMessageTimer && message.target == kTrackingTimerTarget) {
        e.kind = kEventTimer;
        e.timerId = message.wParam;
        out = e;
        return true;
    }
    if (!IsInputKind(message.kind))
        return false;
    const bool keyMessage = message.kind == msg::KeyDown || message.kind == msg::SysKeyDown ||
                            message.kind == msg::KeyUp || message.kind == msg::SysKeyUp || message.kind == msg::Char;
    if (!keyMessage) {
        const std::uint32_t keys = std::uint32_t(LowWord(message.wParam));
        if (keys & kMouseKeyShift)
            e.modifiers |= kModifierShift;
        if (keys & kMouseKeyControl)
            e.modifiers |= kModifierControl;
        if (keys & kMouseKeyLeft)
            e.buttons |= kButtonLeft;
        if (keys & kMouseKeyRight)
            e.buttons |= kButtonRight;
        if (keys & kMouseKeyMiddle)
            e.buttons |= kButtonMiddle;
        if (keys & kMouseKeyExtra1)
            e.buttons |= kButtonExtra1;
        if (keys & kMouseKeyExtra2)
            e.buttons |= kButtonExtra2;
    } else {
        e.modifiers = GetModifierKeyState();
        e.capsLock = (e.modifiers & kModifierCapsLock) ? 1 : 0;
        e.modifiers &= ~kModifierCapsLock;
    }
    switch (message.kind) {
    case msg::LButtonDown:
    case msg::LButtonDblClk:
        e.kind = kEventLeftPress;
        e.buttons |= kButtonLeft;
        e.clickCount = CountClick(e.kind, message, message.kind == msg::LButtonDblClk);
        break;
    case msg::LButtonUp:
        e.kind = kEventLeftRelease;
        break;
    case msg::MouseMove:
        e.kind = (e.buttons & kButtonLeft)    ? kEventLeftDrag
                 : (e.buttons & kButtonRight) ? kEventRightDrag
                 : (e.buttons & (kButtonMiddle | kButtonExtra1 | kButtonExtra2)) ? kEventMiddleDrag
                                                                                 : kEventMove;
        break;
    case msg::RButtonDown:
    case msg::RButtonDblClk:
        e.kind = kEventRightPress;
        e.buttons |= kButtonRight;
        e.clickCount = CountClick(e.kind, message, message.kind == msg::RButtonDblClk);
        break;
    case msg::RButtonUp:
        e.kind = kEventRightRelease;
        break;
    case msg::MButtonDown:
    case msg::MButtonDblClk:
    case msg::XButtonDown:
    case msg::XButtonDblClk:
        e.kind = kEventMiddlePress;
        e.clickCount = 1;
        break;
    case msg::MButtonUp:
    case msg::XButtonUp:
        e.kind = kEventMiddleRelease;
        break;
    case msg::MouseWheel:
    case msg::MouseHWheel: {
        // The amounts as the input translation makes them (Shift and the horizontal wheel included).
        GSEvent wheel;
        if (MakeWheelEvent(wheel, UnpackPoint(message.lParam), std::int16_t(HighWord(message.wParam)),
                           LowWord(message.wParam), message.kind == msg::MouseHWheel) == 0)
            return false;
        e.kind = ScrollWheel;
        e.deltaX = wheel.deltaX;
        e.deltaY = wheel.deltaY;
        break;
    }
    case msg::KeyDown:
    case msg::SysKeyDown:
    case msg::KeyUp:
    case msg::SysKeyUp: {
        const bool down = message.kind == msg::KeyDown || message.kind == msg::SysKeyDown;
        e.kind = down ? kEventKeyDown : KeyUp;
        e.keyCode = std::uint32_t(message.wParam);
        e.key = KeyCodeOf(e.keyCode, (std::uint64_t(message.lParam) & kKeyFlagExtended) != 0, e.modifiers);
        if (e.keyCode == kKeyShift || e.keyCode == kKeyControl || e.keyCode == kKeyMenu)
            e.kind |= ModifiersChanged;
        break;
    }
    case msg::Char:
        e.kind = kEventKeyDown | CharacterFlag;
        e.key = std::int32_t(message.wParam);
        break;
    default:
        return false;
    }
    out = e;
    return true;
}

bool NotePointerMessage(const LoopMessage& message)
{
    if (message.kind != msg::PointerDown && message.kind != msg::PointerUp && message.kind != msg::PointerUpdate)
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

// Event tests and helpers.

#include "ui/events/GSEvent.h"

#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/settings/GSSettingsStore.h"
#include "ui/events/GSEventQueue.h"

#include <cmath>
#include <numbers>

// Tests, builds and edits single input event records, and turns wheel amounts and pointer
// movements into steps, factors and directions. The drag tests build on one another: the direction
// test first asks the distance test, which reads the distance from the settings and, for the
// current device, asks the event queue for its kind. The direction code it answers is what
// ConstrainToDirection takes. The wheel step test is the one with a memory: it shares a file-wide
// flag between calls, so its answer can depend on wheel events seen earlier.
float GSEvent::Tablet::GetAzimuth() const
{
    float a = std::atan2(tiltY, tiltX);
    if (a < 0)
        a += 2 * std::numbers::pi_v<float>;
    // A tiny negative angle plus 2π can round to 2π itself in float, so it is folded to 0 to keep
    // the upper bound out of the range.
    if (a >= 2 * std::numbers::pi_v<float>)
        a = 0;
    return a;
}

float GSEvent::Tablet::GetAltitude() const
{
    // The clamps on both tilts keep acos and sqrt inside their domains; a value slightly above 1
    // would otherwise give NaN.
    const float x = std::fmin(std::fabs(tiltX), 1.0f);
    const float y2 = std::fmin(tiltY * tiltY, 1.0f);
    return std::numbers::pi_v<float> / 2 - std::acos(x) * std::sqrt(1 - y2);
}

// A release in the mask also matches any event whose button is simply not held. A plain move with
// buttons 0 matches LeftMouseUp, so a loop waiting for a release still ends when the release
// itself was not seen.
bool InputEventMatches(const GSEvent& event, std::uint32_t mask)
{
    if (event.kind & mask)
        return true;
    if ((mask & LeftMouseUp) && !(event.buttons & kButtonLeft))
        return true;
    if ((mask & RightMouseUp) && !(event.buttons & kButtonRight))
        return true;
    return (mask & OtherMouseUp) && !(event.buttons & kButtonMiddle);
}

bool IsGestureEnd(const GSEvent& event)
{
    return ((event.kind & Gesture) && event.deviceOrPhase == kGestureEnd) || (event.sourceFlags & 0x30) != 0;
}

bool IsPlainInputEvent(const GSEvent& event, bool flag)
{
    return flag && !(event.kind & (ScrollWheel | Gesture));
}

std::uint32_t GetEventModifiers(const GSEvent& event)
{
    return event.modifiers | (event.capsLock ? std::uint32_t(kModifierCapsLock) : 0u);
}

// The reverse of GetEventModifiers: caps lock goes to its own field and is kept out of modifiers.
void SetEventModifiers(GSEvent& event, std::uint32_t combined)
{
    event.capsLock = (combined & kModifierCapsLock) ? 1 : 0;
    event.modifiers = combined & ~kModifierCapsLock;
}

void SetEventPosition(GSEvent& event, std::int32_t x, std::int32_t y)
{
    event.x = x;
    event.y = y;
    event.fx = float(x) + 0.5f;
    event.fy = float(y) + 0.5f;
    event.screen = platform::Point{x, y};
}

void SetEventPositionF(GSEvent& event, float x, float y)
{
    event.fx = x;
    event.fy = y;
    // Floor, not a cast, because screen positions can be negative: -0.5 belongs to pixel -1, while
    // a cast would give 0.
    event.x = std::int32_t(std::floor(x));
    event.y = std::int32_t(std::floor(y));
    event.screen = platform::Point{event.x, event.y};
}

// Fields not set here, such as position, key and pressure, keep what the record held before.
void InitEventOfKind(GSEvent& event, std::uint32_t kind)
{
    event.kind = kind;
    const bool left = (kind & (LeftMouseDown | LeftMouseDragged)) != 0;
    event.buttons = left ? 1 : 0;
    event.clickCount = left ? 1 : 0;
    event.modifiers = 0;
    event.capsLock = 0;
}

void ClearEventSourceFlags(GSEvent& event)
{
    event.sourceFlags = 0;
}

void ClearEventModifiers(GSEvent& event)
{
    event.modifiers = 0;
    event.capsLock = 0;
}

std::uint32_t GetButtonDownKind(std::int32_t button)
{
    return button == 0 ? LeftMouseDown : button == 1 ? RightMouseDown : OtherMouseDown;
}

std::uint32_t GetButtonUpKind(std::int32_t button)
{
    return button == 0 ? LeftMouseUp : button == 1 ? RightMouseUp : OtherMouseUp;
}

std::uint32_t GetButtonDraggedKind(std::int32_t button)
{
    return button == 0 ? LeftMouseDragged : button == 1 ? RightMouseDragged : OtherMouseDragged;
}

bool GetArrowKeyDirection(const GSEvent& event, std::int32_t* x, std::int32_t* y)
{
    const bool key = (event.kind & KeyDown) && !(event.kind & CharacterFlag);
    std::int32_t dx = 0, dy = 0;
    if (key) {
        dx = event.key == kKeyCodeLeft ? -1 : event.key == kKeyCodeRight ? 1 : 0;
        dy = event.key == kKeyCodeUp ? 1 : event.key == kKeyCodeDown ? -1 : 0;
    }
    // An axis is asked for by a non-null pointer and gets 0 when no arrow of it is pressed; an
    // arrow of an axis not asked for answers false.
    if (x)
        *x = dx;
    if (y)
        *y = dy;
    return (x && dx != 0) || (y && dy != 0);
}

bool IsEnterKey(const GSEvent& event)
{
    return event.key == kKeyCodeReturn || event.key == kKeyCodeEnter;
}

bool IsSpecialKeyCode(std::int32_t key)
{
    return key >= 0xE000 && key <= 0xE04C;
}

bool IsKeyInList(std::int32_t key, const std::int32_t* list)
{
    // A null list counts as empty, and since 0 ends the list, key 0 is never found.
    for (; list && *list != 0; ++list) {
        if (*list == key)
            return true;
    }
    return false;
}

namespace {

bool g_sourceFlaggedWheels = false; // wheel events with source flags 0x02-0x20 have been seen

} // namespace

std::int32_t GetWheelStepDirection(const GSEvent& event, std::uint32_t flags, std::int16_t* handled)
{
    std::int16_t used = 0;
    std::int32_t answer = 0;
    if (event.kind & ScrollWheel) {
        bool steps = true;
        if (flags & 2) {
            // Read once, at the first call that passes flag 2; a later change of the setting has
            // no effect in this process. 0 turns steps off, 2 refuses events with source flag bit
            // 0, and other values accept them all.
            static const std::int32_t step = GetSettingInt("", "MouseWheelStep", 1);
            steps = step == 0 ? false : step == 2 ? (event.sourceFlags & 1) == 0 : true;
        }
        if (steps) {
            if (event.sourceFlags & 0x3E)
                g_sourceFlaggedWheels = true;
            used = 1;
            // Once a flagged wheel event has been seen, unflagged ones answer 0 but still count as
            // handled.
            if (!g_sourceFlaggedWheels || (event.sourceFlags & 0x3E)) {
                float amount = event.deltaY;
                // The larger amount decides and a tie goes to deltaY: deltaY 0.5 with deltaX -2
                // answers -1.
                if (!(flags & 1) && std::fabs(event.deltaY) < std::fabs(event.deltaX))
                    amount = event.deltaX;
                answer = amount > 0 ? 1 : amount < 0 ? -1 : 0;
            }
        }
    }
    if (handled)
        *handled = used;
    return answer;
}

float GetWheelZoomFactor(const GSEvent& event)
{
    const float amount = std::fabs(event.deltaY) < std::fabs(event.deltaX) ? event.deltaX : event.deltaY;
    return amount >= 0 ? 1.122462f : 0.8908987f;
}

float GetModifierStepFactor(std::uint32_t modifiers)
{
    if (modifiers & kModifierControl)
        return 10.0f;
    if (modifiers & kModifierShift)
        return 0.1f;
    return 1.0f;
}

std::int32_t GetMinDragDistance()
{
    return gsMinDragDistance.Get();
}

std::int32_t GetMouseScrollFactor()
{
    return gsMouseScrollFactor.Get();
}

void SetMouseScrollFactor(std::int32_t tenths)
{
    (void)gsMouseScrollFactor.Set(tenths); // answers only whether the stored value changed
}

bool IsBeyondDragDistance(float dx, float dy, std::int16_t device)
{
    if (device == kDeviceCurrent)
        device = GetCurrentDeviceKind();
    float distance = float(GetMinDragDistance());
    if (device != kDeviceMouse)
        distance *= 2;
    return std::fabs(dx) >= distance || std::fabs(dy) >= distance;
}

bool IsBeyondDragDistanceFrom(platform::Point start, platform::Point current, std::int16_t device)
{
    return IsBeyondDragDistance(float(current.x - start.x), float(current.y - start.y), device);
}

// An axis wins when it is more than twice the other. Past the drag distance, (10, 4) is horizontal
// because 4 < 5, while (10, 6) is diagonal and (10, -6) anti-diagonal.
std::int32_t ClassifyDragDirection(float dx, float dy, std::int16_t device)
{
    if (!IsBeyondDragDistance(dx, dy, device))
        return 0;
    const float ax = std::fabs(dx), ay = std::fabs(dy);
    if (ax < ay / 2)
        return 2;
    if (ay < ax / 2)
        return 1;
    return (dx < 0) == (dy < 0) ? 3 : 4;
}

void ConstrainToDirection(float& outX, float& outY, std::int32_t direction, float dx, float dy)
{
    outX = dx;
    outY = dy;
    switch (direction) {
    case 1:
        outY = 0;
        break;
    case 2:
        outX = 0;
        break;
    // The larger movement sets both axes, so (10, 6) becomes (10, 10); in direction 4, (10, -6)
    // becomes (10, -10).
    case 3:
        if (std::fabs(dx) >= std::fabs(dy))
            outY = dx;
        else
            outX = dy;
        break;
    case 4:
        if (std::fabs(dx) >= std::fabs(dy))
            outY = -dx;
        else
            outX = -dy;
        break;
    // Direction 0, a movement still within the drag distance, passes through unchanged.
    default:
        break;
    }
}

std::uint32_t ModifiersFromFlickFlags(std::uint32_t flags)
{
    std::uint32_t m = 0;
    if (flags & 0x100)
        m |= kModifierControl;
    if (flags & 0x200)
        m |= kModifierAlt;
    if (flags & 0x400)
        m |= kModifierControl | kModifierAlt;
    if (flags & 0x800)
        m |= kModifierWindowsKey;
    if (flags & 0x1000)
        m |= kModifierShift;
    return m;
}

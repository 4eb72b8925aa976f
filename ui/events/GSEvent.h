#pragma once
// The toolkit's input event record: one fixed-size value for every piece of user input (mouse
// buttons and moves, pen strokes, wheel turns, gestures, keys and typed characters, ticks of
// receiver-less timers), copied by value into and out of the event queue.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>

// Event kinds (bits of GSEvent::kind).
enum GSEventKind : std::uint32_t {
    LeftMouseDown = 0x1,
    LeftMouseUp = 0x2,
    LeftMouseDragged = 0x4,
    RightMouseDown = 0x8,
    RightMouseUp = 0x10,
    RightMouseDragged = 0x20,
    MouseMoved = 0x40,
    KeyDown = 0x80,
    TimerDue = 0x100,         // flag: a timer without receiver came due
    ModifiersChanged = 0x200, // also a flag on a move whose modifiers changed
    KeyUp = 0x400,
    ScrollWheel = 0x10000,
    OtherMouseDown = 0x20000,
    OtherMouseUp = 0x40000,
    OtherMouseDragged = 0x80000,
    Gesture = 0x100000,
    CharacterFlag = 0x10000000, // on KeyDown: key holds a typed character
};

// The names the cells and tracking loops use for the same kinds.
constexpr std::uint32_t kEventLeftPress = LeftMouseDown;
constexpr std::uint32_t kEventLeftRelease = LeftMouseUp;
constexpr std::uint32_t kEventLeftDrag = LeftMouseDragged;
constexpr std::uint32_t kEventRightPress = RightMouseDown;
constexpr std::uint32_t kEventRightRelease = RightMouseUp;
constexpr std::uint32_t kEventRightDrag = RightMouseDragged;
constexpr std::uint32_t kEventMove = MouseMoved;
constexpr std::uint32_t kEventKeyDown = KeyDown;
constexpr std::uint32_t kEventTimer = TimerDue;
constexpr std::uint32_t kEventMiddlePress = OtherMouseDown;
constexpr std::uint32_t kEventMiddleRelease = OtherMouseUp;
constexpr std::uint32_t kEventMiddleDrag = OtherMouseDragged;

// Modifier bits. Shift sets both of its bits; caps lock only in the combined form.
enum : std::uint32_t {
    kModifierShift = 3,
    kModifierControl = 4,
    kModifierAlt = 8,
    kModifierCapsLock = 0x10,
    kModifierKeypad = 0x20,
    kModifierWindowsKey = 0xE000,
};

// Buttons held (GSEvent::buttons).
enum : std::uint16_t {
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 4,
    kButtonExtra1 = 8,
    kButtonExtra2 = 16,
};

// Device kinds (deviceOrPhase of pointer events); as an argument of the drag tests 3 stands for
// the current one.
enum : std::int16_t { kDeviceMouse = 0, kDevicePen = 1, kDeviceEraser = 2, kDeviceCurrent = 3 };

// Gesture phases (deviceOrPhase of Gesture events).
enum : std::int16_t {
    kGestureBegin = 0,
    kGestureEnd = 1,
    kGestureFlick = 2,
    kGestureZoom = 3,
    kGestureRotate = 4,
    kGestureNavigate = 5,
    kGestureTap = 6,
    kGestureRecognised = 8,
    kGestureCounted = 10,
};

// Key codes of special keys (key field without CharacterFlag); other keys give their lower-case
// character.
enum : std::int32_t {
    kKeyCodeBackspace = 8,
    kKeyCodeTab = 9,
    kKeyCodeReturn = 10,
    kKeyCodeEnter = 13,
    kKeyCodeEscape = 27,
    kKeyCodeDelete = 127,
    kKeyCodeUp = 0xE000,
    kKeyCodeDown = 0xE001,
    kKeyCodeLeft = 0xE002,
    kKeyCodeRight = 0xE003,
    kKeyCodeInsert = 0xE004,
    kKeyCodeHome = 0xE005,
    kKeyCodeF1 = 0xE008,
    kKeyCodeF12 = 0xE013,
    kKeyCodeEnd = 0xE015,
    kKeyCodePageUp = 0xE016,
    kKeyCodePageDown = 0xE017,
};

struct GSEvent
{
    std::uint32_t kind = 0;
    std::int32_t x = 0, y = 0;      // pointer position, screen pixels
    float fx = 0, fy = 0;           // precise position: x + 0.5 for the mouse, sub-pixel for pens
    std::uint16_t buttons = 0;      // kButton* held
    std::int16_t clickCount = 0;    // 1 single, 2 double, 3 and 4 further clicks; 0 for moves
    float deltaY = 0, deltaX = 0;   // wheel amounts; gesture values for Gesture events
    std::uint32_t modifiers = 0;    // modifier bits without caps lock
    std::int16_t capsLock = 0;      // 1 when caps lock is toggled on
    std::int32_t key = 0;           // key code or character
    std::int32_t spare1 = 0;        // carried unchanged
    std::int16_t deviceOrPhase = 0; // gesture phase, else the device kind
    float pressure = 0;             // pen pressure after the pressure curve, 0..1
    float spare2 = 0;
    std::int32_t spare3 = 0;
    float tiltX = 0, tiltY = 0;    // sines of the pen's tilt angles
    std::uint64_t timer = 0;       // TimerDue: the due receiver-less timer (not owned)
    std::uint32_t sourceFlags = 0; // bit 0, bits 0x02-0x20: read by the wheel rules
    float spare4 = 0, spare5 = 0;

    // What the cells and tracking loops read besides the record.
    platform::Point screen;    // the pointer's screen position (x, y)
    std::uint32_t keyCode = 0; // the platform's key code of key events
    platform::PointerKind pointerKind = platform::PointerKind::Mouse;
    std::uint64_t timerId = 0; // a tracking loop's timer: its id
    std::uint64_t time = 0;    // the loop's clock when the input came
    platform::WindowHandle window = platform::kNoWindow;

    // A pen sample: pressure, two carried values, tiltX, tiltY.
    struct Tablet
    {
        float pressure = 1, value1 = 0, value2 = 0, tiltX = 0, tiltY = 0;

        static Tablet Zero() { return Tablet{0, 0, 0, 0, 0}; }
        Tablet operator+(const Tablet& o) const
        {
            return {pressure + o.pressure, value1 + o.value1, value2 + o.value2, tiltX + o.tiltX,
                    tiltY + o.tiltY};
        }
        Tablet operator-(const Tablet& o) const
        {
            return {pressure - o.pressure, value1 - o.value1, value2 - o.value2, tiltX - o.tiltX,
                    tiltY - o.tiltY};
        }
        Tablet operator*(float f) const
        {
            return {pressure * f, value1 * f, value2 * f, tiltX * f, tiltY * f};
        }
        Tablet operator/(float f) const { return *this * (1.0f / f); }
        Tablet operator-() const { return {-pressure, -value1, -value2, -tiltX, -tiltY}; }
        Tablet& operator+=(const Tablet& o) { return *this = *this + o; }
        Tablet& operator-=(const Tablet& o) { return *this = *this - o; }
        Tablet& operator*=(float f) { return *this = *this * f; }
        // atan2(tiltY, tiltX) in [0, 2π).
        float GetAzimuth() const;
        // π/2 − acos(|tiltX|) · sqrt(1 − tiltY²).
        float GetAltitude() const;
    };
    Tablet GetTablet() const { return Tablet{pressure, 0, 0, tiltX, tiltY}; }
};

// Event tests and helpers.
bool InputEventMatches(const GSEvent& event, std::uint32_t mask);
bool IsGestureEnd(const GSEvent& event);
bool IsPlainInputEvent(const GSEvent& event, bool flag);
std::uint32_t GetEventModifiers(const GSEvent& event);
void SetEventModifiers(GSEvent& event, std::uint32_t combined);
void SetEventPosition(GSEvent& event, std::int32_t x, std::int32_t y);
void SetEventPositionF(GSEvent& event, float x, float y);
void InitEventOfKind(GSEvent& event, std::uint32_t kind);
void ClearEventSourceFlags(GSEvent& event);
void ClearEventModifiers(GSEvent& event);
std::uint32_t GetButtonDownKind(std::int32_t button);
std::uint32_t GetButtonUpKind(std::int32_t button);
std::uint32_t GetButtonDraggedKind(std::int32_t button);
// For a KeyDown: x −1 left, +1 right; y +1 up, −1 down. True for an arrow key of an asked axis.
bool GetArrowKeyDirection(const GSEvent& event, std::int32_t* x, std::int32_t* y);
bool IsEnterKey(const GSEvent& event);
bool IsSpecialKeyCode(std::int32_t key);
bool IsKeyInList(std::int32_t key, const std::int32_t* zeroTerminated);
// Flags: 1 vertical only, 2 obey "MouseWheelStep". −1, 0 or +1; handled tells whether the event
// was a wheel step the caller should take as used.
std::int32_t GetWheelStepDirection(const GSEvent& event, std::uint32_t flags, std::int16_t* handled);
// 2^(1/6) for a dominant wheel amount ≥ 0, else 2^(−1/6): six notches double or halve a zoom.
float GetWheelZoomFactor(const GSEvent& event);
float GetModifierStepFactor(std::uint32_t modifiers);
std::int32_t GetMinDragDistance();
// The wheel amount factor in tenths ("MouseScrollFactor"); the setter stores it in the settings.
std::int32_t GetMouseScrollFactor();
void SetMouseScrollFactor(std::int32_t tenths);
// |dx| or |dy| reaches the drag distance, doubled for pen and eraser (3: the current device).
bool IsBeyondDragDistance(float dx, float dy, std::int16_t device);
bool IsBeyondDragDistanceFrom(platform::Point start, platform::Point current, std::int16_t device);
// 0 within the drag distance; 1 horizontal, 2 vertical, 3 diagonal, 4 anti-diagonal.
std::int32_t ClassifyDragDirection(float dx, float dy, std::int16_t device);
void ConstrainToDirection(float& outX, float& outY, std::int32_t direction, float dx, float dy);
std::uint32_t ModifiersFromFlickFlags(std::uint32_t flags);

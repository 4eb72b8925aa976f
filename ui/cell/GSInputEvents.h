#pragma once
// The toolkit's input event record and the modal tracking helpers that take input events from
// the main loop while a press is tracked: the next event (waiting or not), the drag threshold,
// swallowing until release, waiting for a second click. Messages that are not input (painting,
// posted work) are dispatched as the main loop would while a tracking loop runs.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>

// Event kinds (bits).
enum : std::uint32_t {
    kEventLeftPress = 0x1,
    kEventLeftRelease = 0x2,
    kEventLeftDrag = 0x4,
    kEventRightRelease = 0x10,
    kEventRightDrag = 0x20,
    kEventMove = 0x40,
    kEventKeyDown = 0x80,
    kEventTimer = 0x100,
    kEventRightPress = 0x200,
    kEventMiddlePress = 0x20000,
    kEventMiddleRelease = 0x40000,
    kEventMiddleDrag = 0x80000,
};
// Modifier bits.
enum : std::uint32_t { kModifierShift = 3, kModifierControl = 4, kModifierAlt = 8 };

struct GSEvent
{
    std::uint32_t kind = 0;
    platform::Point screen;   // the pointer's screen position
    std::uint32_t modifiers = 0;
    std::int16_t clickCount = 0;
    platform::PointerKind pointerKind = platform::PointerKind::Mouse;
    std::uint32_t keyCode = 0;
    std::uint64_t timerId = 0; // timer events: the id
    std::uint64_t time = 0;
    platform::WindowHandle window = platform::kNoWindow; // the window it was for
};

// The event a loop message stands for; false when it is no input event.
bool EventFromMessage(const platform::LoopMessage& message, GSEvent& out);
// Takes the next input event from the main loop, dispatching what is not input on the way; with
// wait, waits for one (timers of the tracking loop come as timer events). False when none came
// (not waiting) or the loop is quitting.
bool GetNextInputEvent(GSEvent& out, bool wait);
// The next input event without taking it; false when none waits.
bool PeekNextInputEvent(GSEvent& out);
// Notes an event taken outside GetNextInputEvent (the press a tracking loop starts from).
void NoteInputEvent(const GSEvent& event);
// Whether the left button is down as the last input left it.
bool IsLeftButtonDown();
// Whether a screen position lies beyond the drag threshold around a start point (the setting
// "MinDragDistance"; doubled for pen and touch).
bool IsBeyondDragThreshold(platform::Point start, platform::Point position, platform::PointerKind kind);
// Takes events until the left button is released.
void SwallowUntilRelease();
// True when a second press comes within the double-click time and distance.
bool WaitForSecondClick(const GSEvent& first);
// A timer of the tracking loop: its events come through GetNextInputEvent as kEventTimer with the
// id. Start restarts a running one.
void StartTrackingTimer(std::uint64_t id, std::uint32_t period);
void StopTrackingTimer(std::uint64_t id);
// Right button or Escape.
bool IsCancelInputEvent(const GSEvent& event);
bool IsEscapeKeyEvent(const GSEvent& event);

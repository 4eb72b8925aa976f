#pragma once
// The translation of loop messages into input events, and the modal tracking helpers of the cells
// that take input events through the event queue while a press is tracked: the drag threshold,
// swallowing until release, waiting for a second click, the tracking loops' own timers. Messages
// that are not input (painting, posted work) are dispatched as the main loop would meanwhile.

#include "platform/window/core/WindowSystem.h"
#include "ui/events/GSEvent.h"
#include "ui/events/GSEventQueue.h"

#include <cstdint>

// The event a loop message stands for; false when it is no input event.
bool EventFromMessage(const platform::LoopMessage& message, GSEvent& out);
// Takes the pen state of a pointer message (device kind, pressure, tilt) into the global input
// state, so that the mouse input the pointer drives carries it; false for other messages.
bool NotePointerMessage(const platform::LoopMessage& message);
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
bool IsEscapeKeyEvent(const GSEvent& event);
// Whether a key code is the rename key (F2).
bool IsRenameKey(std::int32_t keyCode);
// Whether the held press turns into a drag: waits while the left button is down for a drag beyond
// the threshold (taken); a release is left queued and answers false.
bool PressTurnsIntoDrag(const GSEvent& press);

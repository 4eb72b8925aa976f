#pragma once
// The process-wide input event queue (40 slots, at most 39 events waiting), its dispatch to
// toolkit windows with enter/exit bookkeeping for the window under the pointer, the counted
// pointer capture, the waits that interactive code uses instead of a message loop of its own
// (they pump the platform loop while the queue is empty), and the global input state.

#include "ui/events/GSEvent.h"

#include <cstdint>

class GSWindow;

// Dispatch flags.
enum : std::uint32_t {
    kDispatchNoShortcuts = 0x8,   // no menu shortcut fallback
    kDispatchGestureAtOnce = 0x10 // a Gesture event is delivered now, not at the next dispatch
};
constexpr std::int32_t kEventQueueSlots = 40;

// Queues the event and, unless an operation waits for input, drains the queue in order.
// Non-zero when an event of the drain was handled.
std::int16_t DispatchEvent(GSWindow* target, GSEvent& event, std::uint32_t flags);
// Takes the oldest event, pumping while the queue is empty (with wait: blocking). With coalesce
// a drag or move takes the positions of the drags or moves queued right behind it. 0 with an
// empty event (kind 0, buttons 0) when none came or the loop is quitting.
std::int16_t GetNextInputEvent(GSEvent& out, bool wait = true, bool coalesce = false);
// As GetNextInputEvent without taking the event.
std::int16_t PeekNextInputEvent(GSEvent& out, bool wait = false);
// Pumps one message (waiting for one), then finds the oldest queued event sharing a bit with the
// mask; with remove it is taken out (see the source for the exact rule).
bool PeekInputEvent(GSEvent* out, std::uint32_t mask, bool remove);
void PutBackInputEvent(const GSEvent& event, bool atEnd);
bool HasQueuedInputEvents();
std::int32_t GetQueuedInputEventCount();
void FlushInputEvents();
// The current event with the pointer's present position; modifier bit 0x40 cleared unless kept.
void GetCurrentInputEvent(GSEvent& out, bool keep40 = false);
// The record the platform translation fills in place.
GSEvent& GetCurrentEventRecord();
// The copy of the event most recently queued.
const GSEvent* GetCurrentEventState();
bool IsWaitingForInputEvent();
void SetWaitingForInputEvent(bool on);
using GSEventHook = void (*)(GSWindow* window, const GSEvent& event);
void SetEventHook(GSEventHook hook);
GSWindow* GetHoverWindow();
GSWindow* GetDispatchTarget();
bool IsPopupLoopActive();
bool SetPopupLoopActive(bool on); // answers the previous value
bool IsGestureActive();
std::int16_t GetCurrentDeviceKind();
// Stores the device kind; a change posts "GSEventDeviceDidChange" on the event centre.
void SetCurrentDeviceKind(std::int16_t kind);
float GetCurrentPressure();
void SetCurrentPenState(float pressure, float tiltX, float tiltY);
void GetCurrentPenTilt(float& tiltX, float& tiltY);
// The quit message was met: no wait pumps again.
bool IsInputQuitting();

// Waits.
bool WaitForDoubleClick(GSEvent* out, bool consume);
// Flags: 1 ignore drags within the drag distance, 2 put the deciding event back at the end.
bool WaitForDragOrRelease(std::int32_t button, std::uint32_t flags, GSEvent* out, std::uint32_t extraMask);
bool WaitForDrag(bool left, GSEvent* out, bool ignoreSmallDrags, std::uint32_t extraMask);
void WaitForButtonUp(bool left, GSEvent* out);
void WaitForRightButtonUp();
// A right press (once the right button is up again) or Escape.
bool IsCancelInputEvent(const GSEvent& event);

// Capture: a counted hold on the platform pointer capture.
void BeginInputCapture(GSWindow* window);
void EndInputCapture();
bool IsInputCaptured();
GSWindow* GetCaptureWindow();
std::int32_t GetInputCaptureLevel();
// A window is being destroyed: the queue forgets it (dropping a capture it holds entirely).
void ForgetEventWindow(GSWindow* window);

// The buttons held (1 left, 2 right, 4 middle) as the input taken from the queue so far left them.
std::uint16_t GetMouseButtonState();
std::uint32_t GetModifierKeyState();
void GetCursorPositionF(float& x, float& y);
std::uint32_t GetDoubleClickInterval();

// Starts the queue afresh (the process start; tests).
void ResetInputEvents();

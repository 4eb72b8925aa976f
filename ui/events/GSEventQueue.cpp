// The input event queue, its dispatch and waits, and the global input state.

#include "ui/events/GSEventQueue.h"

#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/thread/GSMainLoop.h"
#include "foundation/thread/GSThreadSupport.h"
#include "foundation/thread/GSTimerService.h"
#include "ui/cell/GSInputEvents.h"
#include "ui/toolkit/GSWindow.h"
#include "ui/window/GSEventDelegates.h"

#include <cmath>
#include <cstdlib>

using namespace platform;

namespace {

// Keeps the process's input state: a ring of queued events, the windows that hover, capture and
// dispatch refer to, the pen state and the buttons held. PumpStep takes a platform message, has it
// translated into an event and passes that to DispatchEvent. While the waiting flag is set the
// event is only queued; otherwise DispatchEvent empties the queue into the windows' handlers. The
// wait functions set the flag, read the queue themselves and restore the flag's earlier value, so
// waits can nest. Events read in order leave through TakeOldest, which brings the gesture and
// button state up to date with them. ForgetEventWindow drops a window from this state so that no
// pointer to it stays behind.
struct InputState
{
    // A ring: read == write means empty, so one slot stays free and at most kEventQueueSlots - 1
    // events are held.
    GSEvent queue[kEventQueueSlots];
    std::int32_t read = 0;
    std::int32_t write = 0;
    GSEvent current;      // filled in place by the translation
    GSEvent currentState; // the copy of the event last queued
    GSWindow* hover = nullptr;
    GSWindow* dispatchTarget = nullptr;
    GSWindow* capture = nullptr;
    // Number of open BeginInputCapture calls; the capture ends when it returns to 0.
    std::int32_t captureLevel = 0;
    GSEventHook hook = nullptr;
    bool waiting = false;
    // Set when the pump meets the quit message; from then on PumpStep handles nothing and the
    // waits end.
    bool quit = false;
    bool gestureActive = false;
    bool popupLoop = false;
    std::int16_t device = kDeviceMouse;
    float pressure = 1.0f;
    float tiltX = 0, tiltY = 0;
    std::uint16_t buttons = 0; // as the events taken so far left them
};

// Built on the first call, so use during the static initialisation of other source files is in
// order.
InputState& S()
{
    static InputState state;
    return state;
}

std::int32_t Next(std::int32_t i)
{
    return (i + 1) % kEventQueueSlots;
}

bool Empty()
{
    return S().read == S().write;
}

// Appends; an event that finds the queue full is written into the free slot but lost.
void Append(const GSEvent& event)
{
    InputState& s = S();
    s.queue[s.write] = event;
    // Moving write onto read would make a full ring look empty and lose everything in it, so write
    // stays where it is.
    if (Next(s.write) != s.read)
        s.write = Next(s.write);
}

void NoteGesture(const GSEvent& event)
{
    if (event.kind & Gesture) {
        if (event.deviceOrPhase == kGestureBegin)
            S().gestureActive = true;
        else if (event.deviceOrPhase == kGestureEnd)
            S().gestureActive = false;
    }
}

// The buttons held as the events taken so far left them: injected or queued input is read in
// order, so the platform's state of the moment would run ahead of the events still waiting.
void NoteButtons(const GSEvent& e)
{
    const std::uint32_t mouseKinds = LeftMouseDown | LeftMouseUp | LeftMouseDragged | RightMouseDown |
                                     RightMouseUp | RightMouseDragged | MouseMoved | OtherMouseDown |
                                     OtherMouseUp | OtherMouseDragged;
    if (!(e.kind & mouseKinds))
        return;
    // Starts from the buttons the event reports and then forces the change its kind names, so a
    // press counts as held and a release as not held whatever the reported bits say.
    std::uint16_t b = e.buttons;
    if (e.kind & LeftMouseDown)
        b |= kButtonLeft;
    if (e.kind & RightMouseDown)
        b |= kButtonRight;
    if (e.kind & OtherMouseDown)
        b |= kButtonMiddle;
    if (e.kind & LeftMouseUp)
        b &= std::uint16_t(~kButtonLeft);
    if (e.kind & RightMouseUp)
        b &= std::uint16_t(~kButtonRight);
    if (e.kind & OtherMouseUp)
        b &= std::uint16_t(~kButtonMiddle);
    S().buttons = b;
}

// The queue must not be empty; callers test that first. Gesture and button state change here, when
// an event is taken, not when it is queued.
GSEvent TakeOldest()
{
    InputState& s = S();
    GSEvent e = s.queue[s.read];
    s.read = Next(s.read);
    NoteGesture(e);
    NoteInputEvent(e);
    NoteButtons(e);
    return e;
}

// Removes the queued event at queue position i (0 = oldest); later events move up.
void RemoveAt(std::int32_t i)
{
    // With read 0, write 3 and i = 1, slot 2 is copied to slot 1 and write becomes 2. The removed
    // event does not pass through the notes TakeOldest makes.
    InputState& s = S();
    std::int32_t slot = (s.read + i) % kEventQueueSlots;
    for (std::int32_t n = Next(slot); n != s.write; slot = n, n = Next(n))
        s.queue[slot] = s.queue[n];
    s.write = slot;
}

std::int32_t Count()
{
    // Adding the slot count keeps the difference from going negative after a wrap: in a ring of 8,
    // read 5 and write 2 give (2 - 5 + 8) % 8 = 5 events.
    return (S().write - S().read + kEventQueueSlots) % kEventQueueSlots;
}

// Refers into the ring itself, so changes reach the queued event; i must be below Count(), and the
// reference is only good until the queue changes.
GSEvent& At(std::int32_t i)
{
    return S().queue[(S().read + i) % kEventQueueSlots];
}

GSEvent EmptyEvent()
{
    return GSEvent{};
}

// One pump step: handles at most one platform message with the waiting flag set, so that input
// built meanwhile is only queued. False when none was handled or the loop is quitting.
bool PumpStep(bool wait)
{
    InputState& s = S();
    if (s.quit)
        return false;
    MessageLoop& loop = GetMainMessageLoop();
    LoopMessage message;
    if (!loop.Peek(message, true)) {
        if (!wait)
            return false;
        loop.Wait();
        // The wait can end without a message to take; the caller then sees false and decides
        // whether to try again.
        if (!loop.Peek(message, true))
            return false;
    }
    if (message.kind == kLoopMessageQuit) {
        s.quit = true;
        (void)loop.PostQuit(int(message.wParam)); // the main loop ends on it later
        return false;
    }
    // Saved rather than cleared afterwards, because a wait function further up may already have
    // set it.
    const bool wasWaiting = s.waiting;
    s.waiting = true;
    GSEvent event;
    (void)NotePointerMessage(message); // the pen state travels with the mouse input it drives
    if (EventFromMessage(message, event))
        (void)DispatchEvent(nullptr, event, 0); // only queues while waiting
    else
        DispatchLoopMessage(message);
    s.waiting = wasWaiting;
    return true;
}

void CallHook(GSWindow* window, const GSEvent& event)
{
    if (S().hook && window)
        S().hook(window, event);
}

// Liveness is tested before the member call, so a pointer to a destroyed window is not followed.
bool WindowStands(GSWindow* window)
{
    return window && IsLiveWindow(window) && window->HasNativeWindow();
}

float DragDistanceFor(std::int16_t device)
{
    float d = float(GetMinDragDistance());
    return device == kDevicePen || device == kDeviceEraser ? d * 2 : d;
}

} // namespace

// Completes the caller's event in place with timer, pen and device data, queues it, and delivers
// the queue unless input is being waited for. Answers 1 when the event was only queued or there
// was nothing to do, else the combined answers of the handlers.
std::int16_t DispatchEvent(GSWindow* target, GSEvent& event, std::uint32_t flags)
{
    InputState& s = S();
    // During a capture the capturing window receives everything, whatever target the caller named.
    if (s.capture)
        target = s.capture;
    FireDueTimers();
    event.timer = GetLastReceiverlessTimer();
    // A tick is not added while the oldest queued event still carries one. An event of kind 0 can
    // become a pure timer event here.
    if (event.timer != 0 && (Empty() || !(At(0).kind & TimerDue)))
        event.kind |= TimerDue;
    event.pressure = s.pressure;
    event.tiltX = s.tiltX;
    event.tiltY = s.tiltY;
    // Gesture events keep their phase in this field.
    if (!(event.kind & Gesture))
        event.deviceOrPhase = s.device;
    // An event of kind 0 with others queued goes on, which lets a caller deliver what is waiting
    // without adding anything.
    if (event.kind == 0 && Empty())
        return 1;
    // Pressure floor: a pen press or drag never reads as lifted; a mouse's right and other buttons
    // read as full pressure.
    const std::uint32_t penKinds = LeftMouseDown | LeftMouseDragged | RightMouseDown | RightMouseDragged |
                                   OtherMouseDown | OtherMouseDragged;
    const std::uint32_t otherKinds = RightMouseDown | RightMouseDragged | OtherMouseDown | OtherMouseDragged;
    if (!(event.kind & Gesture)) {
        if (s.device == kDevicePen || s.device == kDeviceEraser) {
            if ((event.kind & penKinds) && std::fabs(event.pressure) < 1e-5f)
                event.pressure = 1e-5f;
        } else if ((event.kind & otherKinds) && event.pressure < 1e-5f) {
            event.pressure = 1.0f;
        }
    }
    if (event.kind != 0) {
        Append(event);
        s.currentState = event;
    }
    if (s.waiting || ((event.kind & Gesture) && !(flags & kDispatchGestureAtOnce))) {
        CallHook(target, event);
        return 1;
    }
    std::int16_t result = 0;
    // Tested afresh each round, because a handler may queue events or take some itself. Everything
    // delivered here goes to the one target of this call.
    while (!Empty()) {
        GSEvent e = TakeOldest();
        GSWindow* to = target;
        if (e.kind & MouseMoved) {
            // The first move only records the hover window; nobody is left, so no exit notice is
            // due.
            if (!s.hover)
                s.hover = to;
            if (s.hover != to && WindowStands(s.hover)) {
                GSEvent exit = e;
                exit.kind = MouseMoved;
                const GSFrame frame = s.hover->GetWindowFrame(true);
                // The pointer can still lie within the old window's frame, for instance when
                // another window covers it. The notice is then moved just below the frame: with y
                // 100 and height 50 it reports y 150, the first row outside.
                if (exit.x >= frame.x && exit.x < frame.x + frame.width && exit.y >= frame.y &&
                    exit.y < frame.y + frame.height) {
                    exit.y = frame.y + frame.height;
                    exit.fx = float(exit.x) + 0.5f;
                    exit.fy = float(exit.y) + 0.5f;
                    exit.screen = Point{exit.x, exit.y};
                }
                // A local copy, since a handler that destroys the window can clear s.hover through
                // ForgetEventWindow.
                GSWindow* hover = s.hover;
                s.dispatchTarget = to;
                CallHook(hover, exit);
                if (IsLiveWindow(hover))
                    (void)hover->HandleEvent(
                        exit); // the exit event is a notice; its answer counts for nothing
                // The exit handler may have destroyed the new target too; the move is then dropped
                // and no window hovers.
                if (to && !IsLiveWindow(to))
                    to = nullptr;
                s.dispatchTarget = nullptr;
            }
            s.hover = to;
        }
        if (to) {
            s.dispatchTarget = to;
            CallHook(to, e);
            // Tested after the hook, which runs first and may have closed the window.
            if (IsLiveWindow(to) && to->HasNativeWindow())
                result |= to->HandleEvent(e);
            // A target destroyed during the call (its destruction cleared the dispatch target), or
            // left without a native window, counts as having handled the event.
            if (!s.dispatchTarget || !IsLiveWindow(to) || !to->HasNativeWindow())
                result = 1;
            s.dispatchTarget = nullptr;
        }
        // Keys and gestures nobody handled would go to the menu shortcuts here; the menus are
        // not built yet, so no entry is found.
        (void)flags;
    }
    // Reached only after delivery, not on the early returns: a caller must not count on
    // autoreleased objects of the current pool outliving a delivering call.
    DrainCurrentAutoreleasePool();
    return result;
}

std::int16_t GetNextInputEvent(GSEvent& out, bool wait, bool coalesce)
{
    while (Empty() && !S().quit) {
        // Without wait the first idle step ends the loop. With wait an idle step is just tried
        // again, so only an event or quitting ends it. Messages that queue no event keep the loop
        // going.
        if (!PumpStep(wait) && !wait)
            break;
        if (S().quit)
            break;
    }
    if (Empty()) {
        out = EmptyEvent();
        return 0;
    }
    out = TakeOldest();
    if (coalesce && (out.kind & (LeftMouseDragged | MouseMoved))) {
        const std::uint32_t kinds = out.kind & (LeftMouseDragged | MouseMoved);
        // Merges a run of queued moves or drags into the first: moves to x 10, 12 and 15 come out
        // as one event at 15. Only the position is taken over; kind, buttons and modifiers stay
        // those of the first. A press or release stops the run, so no click is skipped.
        while (!Empty() && (At(0).kind & kinds) && !(At(0).kind & (LeftMouseDown | LeftMouseUp))) {
            const GSEvent later = TakeOldest();
            out.x = later.x;
            out.y = later.y;
            out.fx = later.fx;
            out.fy = later.fy;
            out.screen = later.screen;
        }
    }
    return 1;
}

std::int16_t PeekNextInputEvent(GSEvent& out, bool wait)
{
    // Unlike GetNextInputEvent, a step that handles nothing ends this loop even with wait, so the
    // answer can be 0 without quitting.
    while (Empty() && !S().quit) {
        if (!PumpStep(wait))
            break;
    }
    if (Empty()) {
        out = EmptyEvent();
        return 0;
    }
    out = At(0);
    return 1;
}

bool PeekInputEvent(GSEvent* out, std::uint32_t mask, bool remove)
{
    // One message is pumped; the wait for it is skipped while events are queued, so that a
    // caller looking for one kind after another sees what is there without blocking.
    (void)PumpStep(Empty());
    const std::int32_t n = Count();
    for (std::int32_t i = 0; i < n; ++i) {
        GSEvent& e = At(i);
        if (!(e.kind & mask))
            continue;
        if (out)
            *out = e;
        if (remove) {
            // Only the asked bits are taken from a timer or move entry. A KeyDown that also
            // carries TimerDue loses the tick and stays queued as a key; the entry goes once no
            // bit is left. The copy in out was made before and has the full kind.
            if (mask == TimerDue || (e.kind & MouseMoved)) {
                e.kind &= ~mask;
                if (e.kind == 0)
                    RemoveAt(i);
            } else {
                // Taking a later event discards the older ones before it: a match at position 2
                // takes three events. They go through TakeOldest, so the gesture and button state
                // follows them.
                for (std::int32_t k = 0; k <= i; ++k)
                    (void)TakeOldest();
            }
        }
        return true;
    }
    return false;
}

void PutBackInputEvent(const GSEvent& event, bool atEnd)
{
    InputState& s = S();
    if (atEnd) {
        Append(event);
        return;
    }
    // The slot before the oldest, wrapping from 0 to the last. If that is the write slot, using it
    // would make the ring look empty.
    const std::int32_t before = (s.read + kEventQueueSlots - 1) % kEventQueueSlots;
    if (before == s.write)
        return; // full: lost
    s.read = before;
    s.queue[before] = event;
}

bool HasQueuedInputEvents()
{
    return !Empty();
}

std::int32_t GetQueuedInputEventCount()
{
    return Count();
}

void FlushInputEvents()
{
    // Messages already waiting are pumped first, so that input they carry is queued and dropped
    // with the rest.
    while (PumpStep(false)) {
    }
    S().read = S().write = 0;
}

void GetCurrentInputEvent(GSEvent& out, bool keep40)
{
    // The translated record of the latest input, but with the position where the cursor is now.
    out = S().current;
    float x = 0, y = 0;
    GetCursorPositionF(x, y);
    SetEventPositionF(out, x, y);
    if (!keep40)
        out.modifiers &= ~0x40u;
}

GSEvent& GetCurrentEventRecord()
{
    return S().current;
}

const GSEvent* GetCurrentEventState()
{
    return &S().currentState;
}

bool IsWaitingForInputEvent()
{
    return S().waiting;
}

void SetWaitingForInputEvent(bool on)
{
    S().waiting = on;
}

void SetEventHook(GSEventHook hook)
{
    S().hook = hook;
}

GSWindow* GetHoverWindow()
{
    return S().hover;
}

GSWindow* GetDispatchTarget()
{
    return S().dispatchTarget;
}

bool IsPopupLoopActive()
{
    return S().popupLoop;
}

// Answers the previous value so that a nested popup loop can restore it.
bool SetPopupLoopActive(bool on)
{
    const bool was = S().popupLoop;
    S().popupLoop = on;
    return was;
}

bool IsGestureActive()
{
    return S().gestureActive;
}

std::int16_t GetCurrentDeviceKind()
{
    return S().device;
}

void SetCurrentDeviceKind(std::int16_t kind)
{
    // Observers are told only of a real change, not of each event from the same device.
    if (S().device == kind)
        return;
    S().device = kind;
    GetEventNotificationCenter()->Post("GSEventDeviceDidChange", nullptr, nullptr);
}

float GetCurrentPressure()
{
    return S().pressure;
}

void SetCurrentPenState(float pressure, float tiltX, float tiltY)
{
    S().pressure = pressure;
    S().tiltX = tiltX;
    S().tiltY = tiltY;
}

void GetCurrentPenTilt(float& tiltX, float& tiltY)
{
    tiltX = S().tiltX;
    tiltY = S().tiltY;
}

bool IsInputQuitting()
{
    return S().quit;
}

// Waits for a second left press until the double-click time is over or the pointer moves too far.
// True only for a press with click count 2.
bool WaitForDoubleClick(GSEvent* out, bool consume)
{
    const bool wasWaiting = S().waiting;
    S().waiting = true;
    const GSTimerId timer = StartCallbackTimer(GetDoubleClickInterval(), nullptr, 0, true);
    // Copied, because currentState changes with each event queued during the wait; distances are
    // measured from the event that was last when it began.
    const GSEvent reference = S().currentState;
    const std::int16_t device = reference.deviceOrPhase;
    const float distance = DragDistanceFor(device);
    GSEvent last;
    bool answer = false;
    while (!S().quit && !PeekInputEvent(&last, TimerDue, true)) {
        // With consume false the press stays queued for the caller. A press ends the wait in
        // either case, so a third click answers false.
        if (PeekInputEvent(&last, LeftMouseDown, consume)) {
            answer = last.clickCount == 2;
            break;
        }
        if (PeekInputEvent(&last, LeftMouseDragged | RightMouseDragged | MouseMoved, false)) {
            // Jitter below the drag distance on both axes is removed and the wait goes on; a
            // larger movement stays queued and ends it with false.
            if (std::abs(last.x - reference.x) < distance && std::abs(last.y - reference.y) < distance) {
                (void)PeekInputEvent(nullptr, LeftMouseDragged | RightMouseDragged | MouseMoved, true);
                continue;
            }
            break;
        }
    }
    StopTimer(timer);
    S().waiting = wasWaiting;
    if (S().quit)
        last = EmptyEvent();
    if (out)
        *out = last;
    return answer;
}

bool WaitForDragOrRelease(std::int32_t button, std::uint32_t flags, GSEvent* out, std::uint32_t extraMask)
{
    const std::uint32_t up = GetButtonUpKind(button);
    const std::uint32_t drag = GetButtonDraggedKind(button);
    GSEvent start;
    GetCurrentInputEvent(start);
    const std::uint16_t bit = button == 0 ? kButtonLeft : button == 1 ? kButtonRight : kButtonMiddle;
    // Gives up at once when neither the current record nor the events taken so far show the button
    // held, since no release may ever come.
    if (!(start.buttons & bit) && !(GetMouseButtonState() & bit)) {
        if (out)
            *out = start;
        return false;
    }
    const float distance = DragDistanceFor(start.deviceOrPhase);
    const bool wasWaiting = S().waiting;
    S().waiting = true;
    GSEvent e;
    for (;;) {
        // With wait set this fails only when the loop is quitting; the caller then gets an empty
        // event and false.
        if (!GetNextInputEvent(e, true)) {
            e = EmptyEvent();
            break;
        }
        std::uint32_t kind = e.kind;
        // Setting the kind to 0 swallows a drag that is still short on both axes, even if it
        // carries a bit of extraMask. Distances are measured from the start, so a slow drag still
        // gets through in the end.
        if ((flags & 1) && (kind & drag) && std::fabs(e.fx - start.fx) < distance &&
            std::fabs(e.fy - start.fy) < distance)
            kind = 0;
        if (kind & (up | drag | extraMask))
            break;
    }
    S().waiting = wasWaiting;
    // The event that ended the wait goes behind those already queued, and out receives a copy as
    // well.
    if ((flags & 2) && e.kind != 0)
        PutBackInputEvent(e, true);
    if (out)
        *out = e;
    return (e.kind & drag) != 0;
}

bool WaitForDrag(bool left, GSEvent* out, bool ignoreSmallDrags, std::uint32_t extraMask)
{
    return WaitForDragOrRelease(left ? 0 : 1, ignoreSmallDrags ? 1 : 0, out, extraMask);
}

void WaitForButtonUp(bool left, GSEvent* out)
{
    GSEvent e;
    GetCurrentInputEvent(e);
    // The button state of the events taken so far replaces the one in the record, which may belong
    // to input still queued.
    e.buttons = GetMouseButtonState();
    const std::uint16_t bit = left ? kButtonLeft : kButtonRight;
    const std::uint32_t up = left ? LeftMouseUp : RightMouseUp;
    if (e.buttons & bit) {
        const bool wasWaiting = S().waiting;
        S().waiting = true;
        for (;;) {
            if (!GetNextInputEvent(e, true)) {
                e = EmptyEvent();
                break;
            }
            // An event that shows the button no longer held also ends the wait, so a release that
            // was not seen does not block it.
            if ((e.kind & up) || !(e.buttons & bit))
                break;
        }
        S().waiting = wasWaiting;
    }
    if (out)
        *out = e;
}

void WaitForRightButtonUp()
{
    if (GetMouseButtonState() & kButtonRight)
        WaitForButtonUp(false, nullptr);
}

// Not a pure test: a right press waits here until the button is up, so its release does not reach
// whatever reads input next.
bool IsCancelInputEvent(const GSEvent& event)
{
    if (event.kind & RightMouseDown) {
        WaitForRightButtonUp();
        return true;
    }
    return (event.kind & (KeyDown | KeyUp)) && !(event.kind & CharacterFlag) && event.key == kKeyCodeEscape;
}

void BeginInputCapture(GSWindow* window)
{
    InputState& s = S();
    // Only the outermost call chooses the window; a nested one just raises the level, even when it
    // names another window.
    if (++s.captureLevel == 1) {
        s.capture = window;
        if (window && window->HasNativeWindow())
            (void)SetCapture(window->GetNativeHandle()); // the previous capture holder is not needed
    }
}

void EndInputCapture()
{
    InputState& s = S();
    // A surplus call is ignored. This also covers the calls still to come after ForgetEventWindow
    // has reset the level.
    if (s.captureLevel <= 0)
        return;
    if (--s.captureLevel == 0) {
        (void)ReleaseCapture(); // fails only when nothing held it
        s.capture = nullptr;
    }
}

bool IsInputCaptured()
{
    return S().captureLevel > 0;
}

GSWindow* GetCaptureWindow()
{
    return S().capture;
}

std::int32_t GetInputCaptureLevel()
{
    return S().captureLevel;
}

void ForgetEventWindow(GSWindow* window)
{
    InputState& s = S();
    if (s.hover == window)
        s.hover = nullptr;
    // Clearing this during a handler call tells DispatchEvent that its target is gone.
    if (s.dispatchTarget == window)
        s.dispatchTarget = nullptr;
    if (window && s.capture == window) {
        // All nested levels end together, since the window they belong to is going away.
        s.captureLevel = 0;
        (void)ReleaseCapture(); // see EndInputCapture
        s.capture = nullptr;
    }
}

std::uint16_t GetMouseButtonState()
{
    return S().buttons;
}

std::uint32_t GetModifierKeyState()
{
    // Answers no modifiers on a worker thread, without asking the platform for key state.
    if (!IsOutsideWorkerThread())
        return 0;
    std::uint32_t m = 0;
    // The high bit means the key is down. Caps lock is read from the low bit instead, which is its
    // toggle state.
    if (GetKeyState(kKeyShift) & 0x8000)
        m |= kModifierShift;
    if (GetKeyState(kKeyControl) & 0x8000)
        m |= kModifierControl;
    if (GetKeyState(kKeyMenu) & 0x8000)
        m |= kModifierAlt;
    if (GetKeyState(kKeyCapital) & 1)
        m |= kModifierCapsLock;
    return m;
}

void GetCursorPositionF(float& x, float& y)
{
    const Point p = GetCursorPosition();
    // The centre of the pixel, as in SetEventPosition; flooring gives the pixel back.
    x = float(p.x) + 0.5f;
    y = float(p.y) + 0.5f;
}

std::uint32_t GetDoubleClickInterval()
{
    return GetDoubleClickTime();
}

// Puts every field back to its initial value, the event hook included, so a hook must be set again
// afterwards.
void ResetInputEvents()
{
    S() = InputState();
}

#pragma once
// The program's side of the main thread's message loop (platform/loop/MessageLoop.h): the one
// loop of the process, the one-message pump of long operations, the wake-up through which worker
// threads get the main thread to run the deferred actions, and the loop's own timer as the timer
// service's trigger until the main window takes that over.
//
// Dispatching a message: the wake-up message runs the application's deferred actions, the loop
// trigger's timer message (like every other message) lets the timer service fire what is due
// unless the busy flag is set, and every other message goes to the dispatcher that the window
// layer installs.
//
// The run loop of the application framework (ui/framework/) drives the loop through a
// GSLoopDriver: it sees every message before it is dispatched (pre-translation) and does the idle
// work when the queue runs empty.

#include "platform/loop/MessageLoop.h"

#include <cstdint>

class GSTimerTrigger;

// The wake-up message that makes the main thread run the deferred actions.
constexpr std::uint32_t kDeferredWakeUpMessage = platform::kLoopMessageUser + 2;
// The id of the loop's own timer that drives the timer service.
constexpr std::uint64_t kTimerTriggerId = 2;

// The main thread's loop.
platform::MessageLoop& GetMainMessageLoop();

// The window layer's handling of the messages meant for windows; null drops them.
using GSMessageDispatcher = void (*)(const platform::LoopMessage& message);
void SetMessageDispatcher(GSMessageDispatcher dispatcher);
// Handles one message taken from the loop.
void DispatchLoopMessage(const platform::LoopMessage& message);

// The framework's hold on the main loop.
class GSLoopDriver
{
public:
    virtual ~GSLoopDriver();
    // True when the message was handled before dispatching (it is then not dispatched).
    virtual bool PreTranslateMessage(const platform::LoopMessage& message) = 0;
    // One turn of idle work, count 0 for the first turn after a message; true when more idle
    // turns are wanted before the loop waits.
    virtual bool OnIdle(std::int32_t count) = 0;
    // True when the message ends an idle period (the next empty queue starts idle work again).
    virtual bool IsIdleMessage(const platform::LoopMessage& message) = 0;
};
// Installs the driver (null: none; the loop then runs the deferred actions when it is idle).
void SetLoopDriver(GSLoopDriver* driver);
GSLoopDriver* GetLoopDriver();

// Handles at most one waiting message (with wait, waits for one first), offering it to the
// driver's pre-translation first. False when none waited, or when the message was the quit
// message, which is then posted again for the main loop.
bool PumpOneMessage(bool wait);
// Asks the main thread to run the deferred actions (any thread).
void PostDeferredWakeUp();

// The trigger on the loop's own timer (period at least 10 ms).
GSTimerTrigger* GetMainLoopTimerTrigger();

// Runs the main loop until the quit message, installing the loop's trigger when the timer service
// has none. When the queue runs empty it does the driver's idle turns (without a driver: the
// application's deferred actions), then waits. The quit message's exit code.
int RunMainLoop();

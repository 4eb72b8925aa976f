// The main loop's dispatching, pumping and timer trigger.

#include "foundation/thread/GSMainLoop.h"

#include "foundation/services/GSApplicationServices.h"
#include "foundation/services/GSSystemHelpers.h"
#include "foundation/thread/GSThreadSupport.h"
#include "foundation/thread/GSTimerService.h"

#include <atomic>
#include <cassert>

namespace {

std::atomic<GSMessageDispatcher> g_dispatcher{nullptr};
GSLoopDriver* g_driver = nullptr;

class LoopTimerTrigger final : public GSTimerTrigger
{
public:
    void Start(std::int32_t period) override
    {
        // The system timer's floor.
        GetMainMessageLoop().SetTimer(kTimerTriggerId, static_cast<std::uint32_t>(period < 10 ? 10 : period));
    }
    void Stop() override { GetMainMessageLoop().KillTimer(kTimerTriggerId); }
};

void RunDeferredActionsOfApplication()
{
    if (GSApplicationServices* application = GetApplicationServices())
        application->RunDeferredActions();
}

} // namespace

platform::MessageLoop& GetMainMessageLoop()
{
    static platform::MessageLoop loop;
    return loop;
}

void SetMessageDispatcher(GSMessageDispatcher dispatcher)
{
    g_dispatcher.store(dispatcher);
}

void DispatchLoopMessage(const platform::LoopMessage& message)
{
    assert(IsMainThread());
    if (message.kind == kDeferredWakeUpMessage && message.target == 0) {
        RunDeferredActionsOfApplication();
    } else if (!(message.kind == platform::kLoopMessageTimer && message.wParam == kTimerTriggerId &&
                 message.target == 0)) {
        if (GSMessageDispatcher dispatcher = g_dispatcher.load())
            dispatcher(message);
    }
    // Timers fire from the dispatch of every message, the trigger's included, unless a long
    // operation holds the busy flag.
    if (!IsBusy())
        FireDueTimers();
}

GSLoopDriver::~GSLoopDriver() = default;

void SetLoopDriver(GSLoopDriver* driver)
{
    g_driver = driver;
}

GSLoopDriver* GetLoopDriver()
{
    return g_driver;
}

namespace {

void TranslateAndDispatch(const platform::LoopMessage& message)
{
    if (g_driver && g_driver->PreTranslateMessage(message))
        return;
    DispatchLoopMessage(message);
}

} // namespace

bool PumpOneMessage(bool wait)
{
    platform::MessageLoop& loop = GetMainMessageLoop();
    platform::LoopMessage message;
    if (wait && !loop.HasMessage())
        loop.Wait();
    if (!loop.Peek(message, true))
        return false;
    if (message.kind == platform::kLoopMessageQuit) {
        // The quit request stays for the main loop.
        // The request stays for the main loop; Post fails only when no memory is left for the entry,
        // and this function has no way to say so.
        (void)loop.Post(message);
        return false;
    }
    TranslateAndDispatch(message);
    return true;
}

void PostDeferredWakeUp()
{
    platform::LoopMessage message;
    message.kind = kDeferredWakeUpMessage;
    // Only a wake-up: when it cannot be stored the deferred actions run after the next message.
    (void)GetMainMessageLoop().Post(message);
}

GSTimerTrigger* GetMainLoopTimerTrigger()
{
    static LoopTimerTrigger trigger;
    return &trigger;
}

int RunMainLoop()
{
    assert(IsMainThread());
    if (!GetTimerTrigger()) {
        SetTimerTrigger(GetMainLoopTimerTrigger());
        RestartTimerTrigger();
    }
    platform::MessageLoop& loop = GetMainMessageLoop();
    platform::LoopMessage message;
    bool idle = true;
    std::int32_t idleCount = 0;
    for (;;) {
        if (!loop.HasMessage()) {
            // Idle: the driver's idle turns (or the work queued for the main thread), then wait.
            while (idle && !loop.HasMessage()) {
                if (g_driver) {
                    idle = g_driver->OnIdle(idleCount++);
                } else {
                    RunDeferredActionsOfApplication();
                    idle = false;
                }
            }
            if (!loop.HasMessage()) {
                loop.Wait();
                // A wake-up without a message asks for another idle pass; a message decides
                // itself whether it ends the idle period (a timer does not).
                if (!loop.HasMessage()) {
                    idle = true;
                    idleCount = 0;
                }
            }
            continue;
        }
        if (!loop.Peek(message, true))
            continue;
        if (message.kind == platform::kLoopMessageQuit)
            return static_cast<int>(static_cast<std::int64_t>(message.wParam));
        TranslateAndDispatch(message);
        if (!g_driver || g_driver->IsIdleMessage(message)) {
            idle = true;
            idleCount = 0;
        }
    }
}

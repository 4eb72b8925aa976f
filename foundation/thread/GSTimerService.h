#pragma once
// The program's timers: entries with an interval in milliseconds and a receiver (a callback or a
// GSTimerDelegate), kept in one list sorted by due time and fired from the main thread's event
// dispatch (FireDueTimers). One system timer, the trigger, drives them all; its period follows
// the shortest interval in the list. Main thread only.
//
// A timer is known by its id, which is never used again for another timer: stopping a timer that
// has ended (a one-shot timer that fired, a timer stopped before) does nothing. Every timer is
// periodic unless started one-shot. Missed periods are not made up: after a delay a timer fires
// once and stays on its period grid.

#include <cstdint>

// A timer's id; 0 is no timer.
using GSTimerId = std::uint64_t;

// A timer callback: (timer, lateness in milliseconds, user data).
using GSTimerCallback = void (*)(GSTimerId timer, std::uint32_t lateness, std::uint64_t userData);

class GSTimerDelegate
{
public:
    virtual ~GSTimerDelegate();
    virtual void TimerFired(GSTimerId timer, std::uint32_t lateness, std::uint64_t userData) = 0;
};

// The system timer behind the service.
class GSTimerTrigger
{
public:
    virtual ~GSTimerTrigger();
    // Starts (or restarts) the trigger with a period in milliseconds.
    virtual void Start(std::int32_t period) = 0;
    virtual void Stop() = 0;
};

// Starts a timer due at now + interval (0 counts as 1); with ownsDelegate the service deletes the
// delegate when the timer ends. The callback is used when given, else the delegate; with neither
// the timer is a receiverless timer. The new timer's id, or 0 when no memory is left (an owned
// delegate is then deleted).
GSTimerId StartTimer(std::uint64_t interval, GSTimerCallback callback, GSTimerDelegate* delegate,
                     bool ownsDelegate, std::uint64_t userData, bool oneShot);
GSTimerId StartCallbackTimer(std::uint64_t interval, GSTimerCallback callback, std::uint64_t userData,
                             bool oneShot);
GSTimerId StartDelegateTimer(std::uint64_t interval, GSTimerDelegate* delegate, bool ownsDelegate,
                             std::uint64_t userData, bool oneShot);
// Ends a timer (deleting an owned delegate); a timer whose receiver is running ends when the
// receiver returns. Ids of ended timers and 0 are ignored.
void StopTimer(GSTimerId timer);
// Sets a timer's interval (0 counts as 1); with move it becomes due at now + interval. Ids of
// ended timers and 0 are ignored.
void RescheduleTimer(GSTimerId timer, std::uint64_t interval, bool move);
// True while the timer exists.
bool IsTimerRunning(GSTimerId timer);
// The one-shot (or stop-requested) flag of a timer; false for an ended one.
bool IsTimerOneShot(GSTimerId timer);

// The trigger's period: the shortest interval in the list, taken as at most 10000 ms, divided by
// 4; 2500 without timers.
std::int32_t TimerTickInterval();
// Fires every timer that is due (called by the event dispatch).
void FireDueTimers();
// The last receiverless timer that fired during the latest FireDueTimers, or 0.
GSTimerId GetLastReceiverlessTimer();
// True when some timer has neither callback nor delegate.
bool HasReceiverlessTimer();

// Installs the trigger (null removes it); starts and stops nothing.
void SetTimerTrigger(GSTimerTrigger* trigger);
GSTimerTrigger* GetTimerTrigger();
// Outside a batch: stops the trigger when it runs, then starts it with TimerTickInterval when
// there are timers and a trigger is installed.
void RestartTimerTrigger();
// True while the service has started the trigger and not stopped it.
bool IsTimerTriggerRunning();

// The source of the 64-bit millisecond tick count the service reads (null: GetTickCount). Tests
// give it a clock of their own.
using GSTickSource = std::uint64_t (*)();
void SetTimerTickSource(GSTickSource source);

// The batch bracket: timer changes made inside a batch adjust the trigger once, when the
// outermost batch ends. The saved period is TimerTickInterval at the outermost level, else 0.
void BeginTimerBatch(std::int32_t* savedPeriod) noexcept;
void EndTimerBatch(std::int32_t savedPeriod) noexcept;
// True while a batch is open.
bool IsTimerBatchOpen() noexcept;

// Opens a batch for the lifetime of the object, closing it also when an exception passes.
class GSTimerBatch
{
public:
    GSTimerBatch() noexcept { BeginTimerBatch(&m_savedPeriod); }
    ~GSTimerBatch() { EndTimerBatch(m_savedPeriod); }
    GSTimerBatch(const GSTimerBatch&) = delete;
    GSTimerBatch& operator=(const GSTimerBatch&) = delete;

private:
    std::int32_t m_savedPeriod = 0;
};

// Holds one timer and stops it when it goes.
class GSTimerHandle
{
public:
    GSTimerHandle() = default;
    ~GSTimerHandle() { Stop(); }
    GSTimerHandle(const GSTimerHandle&) = delete;
    GSTimerHandle& operator=(const GSTimerHandle&) = delete;

    // Holds the timer (a timer held before is not stopped).
    GSTimerHandle& Attach(GSTimerId timer)
    {
        m_timer = timer;
        return *this;
    }
    // Stops the held timer and holds none.
    void Stop()
    {
        GSTimerId timer = m_timer;
        m_timer = 0;
        StopTimer(timer);
    }
    GSTimerId Get() const { return m_timer; }
    bool IsSet() const { return m_timer != 0; }

private:
    GSTimerId m_timer = 0;
};

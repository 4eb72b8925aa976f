// The timer list, its firing and the trigger that drives it.

#include "foundation/thread/GSTimerService.h"

#include "foundation/services/GSSystemHelpers.h"
#include "foundation/thread/GSThreadSupport.h"

#include <cassert>
#include <limits>
#include <new>

// Runs many timers off one system trigger. StartTimer inserts an entry by due tick; FireDueTimers
// takes entries from the head while they are due, gives each its next due tick, calls its
// receiver, then puts the entry back or ends it. A change to the list can alter the shortest
// interval, so the trigger is stopped and started with a new period, or left to EndTimerBatch
// while a batch is open. The state in g_timers has no lock.
GSTimerDelegate::~GSTimerDelegate() = default;
GSTimerTrigger::~GSTimerTrigger() = default;

namespace {

struct TimerEntry
{
    GSTimerId id = 0;
    std::uint64_t userData = 0;
    GSTimerCallback callback = nullptr;
    GSTimerDelegate* delegate = nullptr;
    bool ownsDelegate = false;
    // Set at start for a one-shot timer, or by a stop request while the timer fires: the entry
    // ends after it has fired.
    bool remove = false;
    bool firing = false;
    std::uint64_t due = 0;
    std::uint64_t interval = 1;
    TimerEntry* next = nullptr;
};

// The service's state: constant-initialised, so that timers started by static initialisers find
// it ready. Main thread only.
struct TimerState
{
    TimerEntry* head = nullptr;
    std::int32_t batchCount = 0;
    GSTimerTrigger* trigger = nullptr;
    bool triggerRunning = false;
    GSTimerId lastReceiverless = 0;
    GSTimerId nextId = 1;
    GSTickSource tickSource = nullptr;
};

TimerState g_timers;

constexpr std::uint64_t kMaxTick = std::numeric_limits<std::uint64_t>::max();

std::uint64_t Now()
{
    return g_timers.tickSource ? g_timers.tickSource() : GetTickCount();
}

// Saturates, because a wrapped sum would be a small tick and make a far-off timer due at once.
// With a = kMaxTick - 5 and b = 10, a is above kMaxTick - 10, so the result is kMaxTick.
std::uint64_t AddTicks(std::uint64_t a, std::uint64_t b)
{
    return a > kMaxTick - b ? kMaxTick : a + b;
}

TimerEntry* Find(GSTimerId id)
{
    if (id == 0)
        return nullptr;
    for (TimerEntry* entry = g_timers.head; entry; entry = entry->next)
        if (entry->id == id)
            return entry;
    return nullptr;
}

// After every entry due at or before it.
void Insert(TimerEntry* entry)
{
    // link addresses the pointer to rewrite, head or some next field, so an empty list needs no
    // special case. With due ticks 10, 20, 20, 30, a new 20 lands between the second 20 and 30.
    TimerEntry** link = &g_timers.head;
    while (*link && (*link)->due <= entry->due)
        link = &(*link)->next;
    entry->next = *link;
    *link = entry;
}

void Unlink(TimerEntry* entry)
{
    for (TimerEntry** link = &g_timers.head; *link; link = &(*link)->next) {
        if (*link == entry) {
            *link = entry->next;
            entry->next = nullptr;
            return;
        }
    }
}

void Free(TimerEntry* entry)
{
    // Read before the entry is deleted. The delegate's destructor runs last, when EndEntry has
    // already unlinked the entry, so StopTimer called from it no longer finds this timer.
    GSTimerDelegate* owned = entry->ownsDelegate ? entry->delegate : nullptr;
    delete entry;
    delete owned;
}

void StopTriggerOutsideBatch()
{
    if (g_timers.batchCount == 0 && g_timers.triggerRunning && g_timers.trigger) {
        g_timers.trigger->Stop();
        g_timers.triggerRunning = false;
    }
}

void StartTriggerOutsideBatch()
{
    if (g_timers.batchCount == 0 && !g_timers.triggerRunning && g_timers.head && g_timers.trigger) {
        g_timers.trigger->Start(TimerTickInterval());
        g_timers.triggerRunning = true;
    }
}

// Unlinks and frees an entry, then lets the trigger follow the new shortest interval.
void EndEntry(TimerEntry* entry)
{
    Unlink(entry);
    Free(entry);
    StopTriggerOutsideBatch();
    StartTriggerOutsideBatch();
}

// The first tick of the entry's period grid after its old due tick that is at or after now.
std::uint64_t NextDue(std::uint64_t oldDue, std::uint64_t interval, std::uint64_t now)
{
    // For oldDue 1000, interval 100 and now 1250, late is 250 and periods 2; 200 is below 250, so
    // periods becomes 3 and the result 1300. At now 1200 the division is exact and the result is
    // 1200, a tick that is already due.
    std::uint64_t late = now > oldDue ? now - oldDue : 0;
    std::uint64_t periods = late / interval;
    if (periods * interval < late)
        ++periods;
    // An on-time timer has late 0 and would otherwise keep its old due tick.
    if (periods == 0)
        periods = 1;
    // Tested before the multiplication below, which could overflow after the rounding up.
    if (periods > kMaxTick / interval)
        return kMaxTick;
    return AddTicks(oldDue, periods * interval);
}

} // namespace

GSTimerId StartTimer(std::uint64_t interval, GSTimerCallback callback, GSTimerDelegate* delegate,
                     bool ownsDelegate, std::uint64_t userData, bool oneShot)
{
    assert(IsMainThread());
    auto* entry = new (std::nothrow) TimerEntry;
    if (!entry) {
        if (ownsDelegate)
            delete delegate;
        return 0;
    }
    entry->id = g_timers.nextId++;
    entry->userData = userData;
    entry->callback = callback;
    entry->delegate = delegate;
    entry->ownsDelegate = ownsDelegate && delegate;
    entry->remove = oneShot;
    entry->interval = interval == 0 ? 1 : interval;
    entry->due = AddTicks(Now(), entry->interval);

    StopTriggerOutsideBatch();
    ++g_timers.batchCount;
    Insert(entry);
    --g_timers.batchCount;
    StartTriggerOutsideBatch();
    return entry->id;
}

GSTimerId StartCallbackTimer(std::uint64_t interval, GSTimerCallback callback, std::uint64_t userData,
                             bool oneShot)
{
    return StartTimer(interval, callback, nullptr, false, userData, oneShot);
}

GSTimerId StartDelegateTimer(std::uint64_t interval, GSTimerDelegate* delegate, bool ownsDelegate,
                             std::uint64_t userData, bool oneShot)
{
    return StartTimer(interval, nullptr, delegate, ownsDelegate, userData, oneShot);
}

void StopTimer(GSTimerId timer)
{
    TimerEntry* entry = Find(timer);
    if (!entry)
        return;
    // FireDueTimers still uses the entry after the receiver returns, so freeing it here would
    // leave a dangling pointer; the flag makes AfterFiring end it.
    if (entry->firing) {
        entry->remove = true;
        return;
    }
    EndEntry(entry);
}

void RescheduleTimer(GSTimerId timer, std::uint64_t interval, bool move)
{
    TimerEntry* entry = Find(timer);
    if (!entry)
        return;
    StopTriggerOutsideBatch();
    ++g_timers.batchCount;
    entry->interval = interval == 0 ? 1 : interval;
    // Without move the pending due tick stays and the new interval counts from there: a timer due
    // at 1000 and changed from 100 to 300 fires at 1000 and, if on time, next at 1300.
    if (move) {
        entry->due = AddTicks(Now(), entry->interval);
        Unlink(entry);
        Insert(entry);
    }
    --g_timers.batchCount;
    StartTriggerOutsideBatch();
}

bool IsTimerRunning(GSTimerId timer)
{
    return Find(timer) != nullptr;
}

bool IsTimerOneShot(GSTimerId timer)
{
    TimerEntry* entry = Find(timer);
    return entry && entry->remove;
}

std::int32_t TimerTickInterval()
{
    if (!g_timers.head)
        return 2500;
    // Intervals 400 and 20000 give 400 / 4 = 100; 20000 alone is capped to 10000 and gives 2500.
    // The cap also keeps the cast within 32 bits.
    std::uint64_t shortest = 10000;
    for (TimerEntry* entry = g_timers.head; entry; entry = entry->next)
        if (entry->interval < shortest)
            shortest = entry->interval;
    return static_cast<std::int32_t>(shortest / 4);
}

void FireDueTimers()
{
    assert(IsMainThread());
    g_timers.lastReceiverless = 0;
    GSTimerId firstReinserted = 0;
    for (;;) {
        TimerEntry* entry = g_timers.head;
        // A firing head means that a receiver has called back into this function; returning keeps
        // the timer from running inside itself. Meeting the first entry put back means the pass
        // has come round, which ends it even when that timer is due again already.
        if (!entry || entry->firing || entry->id == firstReinserted)
            return;
        std::uint64_t now = Now();
        if (now < entry->due)
            return;

        entry->firing = true;
        std::uint64_t oldDue = entry->due;
        std::uint64_t late = now - oldDue;
        auto lateness = static_cast<std::uint32_t>(late > 0xFFFFFFFFu ? 0xFFFFFFFFu : late);
        // Set before the receiver runs, so that a receiver that reschedules its own timer wins.
        entry->due = NextDue(oldDue, entry->interval, now);

        // What follows the receiver, also when it throws: the entry goes back into the list at
        // its new place, or ends.
        struct AfterFiring
        {
            TimerEntry* entry;
            GSTimerId& firstReinserted;
            ~AfterFiring()
            {
                entry->firing = false;
                // A StopTimer call from the receiver has only set remove; this is where the entry
                // really ends.
                if (entry->remove) {
                    EndEntry(entry);
                    return;
                }
                if (!entry->callback && !entry->delegate)
                    g_timers.lastReceiverless = entry->id;
                Unlink(entry);
                Insert(entry);
                // The id is kept rather than the pointer, because a later receiver may stop that
                // timer and have its entry freed.
                if (firstReinserted == 0)
                    firstReinserted = entry->id;
            }
        } after{entry, firstReinserted};

        if (entry->callback)
            entry->callback(entry->id, lateness, entry->userData);
        else if (entry->delegate)
            entry->delegate->TimerFired(entry->id, lateness, entry->userData);
    }
}

GSTimerId GetLastReceiverlessTimer()
{
    return g_timers.lastReceiverless;
}

bool HasReceiverlessTimer()
{
    for (TimerEntry* entry = g_timers.head; entry; entry = entry->next)
        if (!entry->callback && !entry->delegate)
            return true;
    return false;
}

void SetTimerTrigger(GSTimerTrigger* trigger)
{
    g_timers.trigger = trigger;
}

GSTimerTrigger* GetTimerTrigger()
{
    return g_timers.trigger;
}

void RestartTimerTrigger()
{
    if (g_timers.batchCount != 0)
        return;
    if (g_timers.triggerRunning && g_timers.trigger) {
        g_timers.trigger->Stop();
        g_timers.triggerRunning = false;
    }
    if (g_timers.head && g_timers.trigger) {
        g_timers.trigger->Start(TimerTickInterval());
        g_timers.triggerRunning = true;
    }
}

bool IsTimerTriggerRunning()
{
    return g_timers.triggerRunning;
}

void SetTimerTickSource(GSTickSource source)
{
    g_timers.tickSource = source;
}

void BeginTimerBatch(std::int32_t* savedPeriod) noexcept
{
    // An inner batch gets 0, which is not compared: EndTimerBatch returns before the comparison
    // while an outer batch is open.
    if (savedPeriod)
        *savedPeriod = g_timers.batchCount == 0 ? TimerTickInterval() : 0;
    ++g_timers.batchCount;
}

void EndTimerBatch(std::int32_t savedPeriod) noexcept
{
    assert(g_timers.batchCount > 0);
    if (g_timers.batchCount <= 0)
        return;
    if (--g_timers.batchCount != 0 || !g_timers.trigger)
        return;
    // With a shortest interval of 1000 the saved period is 250. A timer of 400 added in the batch
    // makes it 100 and restarts the trigger; one of 2000 leaves it running undisturbed. A first
    // timer of 10000 gives 2500, the same as an empty list, so the period alone would not show
    // that the trigger has to start.
    std::int32_t period = TimerTickInterval();
    bool wanted = g_timers.head != nullptr;
    // Besides a changed period, a trigger that should run and does not (the first timer started
    // inside the batch) or runs without timers is set right here.
    if (period == savedPeriod && g_timers.triggerRunning == wanted)
        return;
    if (g_timers.triggerRunning) {
        g_timers.trigger->Stop();
        g_timers.triggerRunning = false;
    }
    if (wanted) {
        g_timers.trigger->Start(period);
        g_timers.triggerRunning = true;
    }
}

bool IsTimerBatchOpen() noexcept
{
    return g_timers.batchCount != 0;
}

// The main thread's message queue and timers.

#include "platform/loop/MessageLoop.h"

#include "platform/system/SystemInfo.h"

#include <chrono>
#include <limits>
#include <new>

namespace platform {

LoopClock::~LoopClock() = default;
LoopSource::~LoopSource() = default;

namespace {

class MonotonicClock final : public LoopClock
{
public:
    // The same clock that Wait measures against, so a deadline built from Now() can be compared
    // with it directly.
    std::uint64_t Now() override { return MonotonicMilliseconds(); }

    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              std::optional<std::uint64_t> deadline) override
    {
        // No deadline means no timer is set, so only a notification ends the sleep. A spurious
        // return does no harm, since MessageLoop::Wait checks its conditions again.
        if (!deadline) {
            wake.wait(lock);
            return;
        }
        std::uint64_t now = Now();
        // Checked before the subtraction below, which is unsigned and would wrap to an enormous
        // wait for a deadline already passed.
        if (*deadline <= now)
            return;
        wake.wait_for(lock, std::chrono::milliseconds(*deadline - now));
    }
};

// Adds without wrapping: with b = 10 and a five below the maximum, the result is the maximum, not
// 4. A wrapped due time would lie in the past and make its timer fire at once.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

} // namespace

LoopClock& MonotonicLoopClock()
{
    static MonotonicClock clock;
    return clock;
}

MessageLoop::MessageLoop(LoopClock* clock) : m_clock(clock ? clock : &MonotonicLoopClock()) {}

MessageLoop::~MessageLoop() = default;

// Called after m_mutex is released, so a woken thread can take it straight away. Both steps are
// needed: a clock may sleep on m_wake or on something that only Interrupt ends.
void MessageLoop::Notify()
{
    m_wake.notify_all();
    m_clock->Interrupt();
}

bool MessageLoop::Post(const LoopMessage& message)
{
    {
        // The message is stored under the lock that Wait holds while it checks the queues, so it
        // cannot slip in unseen between that check and the sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            m_messages.push_back(message);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    Notify();
    return true;
}

bool MessageLoop::PostCoalesced(const LoopMessage& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the last message is compared, so order is kept: move, move becomes one move, while
        // move, key, move stays three messages.
        if (!m_messages.empty() && m_messages.back().kind == message.kind &&
            m_messages.back().target == message.target) {
            // No Notify is needed here, because the replaced message was already waiting and had
            // its own.
            m_messages.back() = message;
            return true;
        }
    }
    // The lock is released by now; Post takes the same non-recursive mutex and would deadlock
    // otherwise.
    return Post(message);
}

bool MessageLoop::PostNext(const LoopMessage& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            // Each call goes to the very front, so two calls in a row come out in reverse: A then
            // B is retrieved as B, A.
            m_messages.push_front(message);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    Notify();
    return true;
}

bool MessageLoop::PostSent(const LoopMessage& message)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        try {
            // A queue of its own, which Peek searches before m_messages; sent messages keep their
            // order among themselves.
            m_sent.push_back(message);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    Notify();
    return true;
}

bool MessageLoop::PostQuit(int exitCode)
{
    LoopMessage quit;
    quit.kind = kLoopMessageQuit;
    // Sign-extended, so -1 becomes 64 one bits and narrowing it back to int gives -1 again.
    quit.wParam = static_cast<std::uint64_t>(static_cast<std::int64_t>(exitCode));
    return Post(quit);
}

void MessageLoop::WakeUp()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag stays set until a Wait consumes it, so a wake-up that comes before the wait is
        // not lost, and several before one Wait count as one. Get does not return for it: it peeks
        // again and goes back to waiting.
        m_wakeUp = true;
    }
    Notify();
}

void MessageLoop::SetClock(LoopClock* clock)
{
    LoopClock* next = clock ? clock : &MonotonicLoopClock();
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint64_t oldNow = m_clock->Now();
    std::uint64_t newNow = next->Now();
    // Due times are absolute on the old clock, so each is moved by what it had left: due 1500 at
    // old time 1000 becomes 520 when the new clock reads 20. An overdue timer is due at once.
    for (Timer& timer : m_timers)
        timer.due = SaturatingAdd(newNow, timer.due > oldNow ? timer.due - oldNow : 0);
    m_clock = next;
}

void MessageLoop::SetSource(LoopSource* source)
{
    m_source = source;
}

void MessageLoop::SetTimer(std::uint64_t target, std::uint64_t id, std::uint32_t period)
{
    if (id == 0)
        return;
    if (period == 0)
        period = 1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::uint64_t due = SaturatingAdd(m_clock->Now(), period);
        bool found = false;
        // Restarting in place keeps one entry per target and id, which lets KillTimer stop at its
        // first match.
        for (Timer& timer : m_timers) {
            if (timer.target == target && timer.id == id) {
                timer.period = period;
                timer.due = due;
                found = true;
            }
        }
        if (!found)
            m_timers.push_back(Timer{target, id, period, due});
    }
    // A loop waiting for the old deadline must see the new one.
    Notify();
}

bool MessageLoop::KillTimer(std::uint64_t target, std::uint64_t id)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        if (m_timers[i].target == target && m_timers[i].id == id) {
            m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

void MessageLoop::KillTimersOf(std::uint64_t target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Target 0 stops the thread's own timers.
    std::erase_if(m_timers, [target](const Timer& timer) { return timer.target == target; });
}

bool MessageLoop::HasTimer(std::uint64_t target, std::uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Timer& timer : m_timers)
        if (timer.target == target && timer.id == id)
            return true;
    return false;
}

void MessageLoop::RemoveMessagesFor(std::uint64_t target)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Sent messages stay. With target 0 this also drops a posted quit message, which carries no
    // target.
    std::erase_if(m_messages, [target](const LoopMessage& message) { return message.target == target; });
}

std::int64_t MessageLoop::FirstDueTimer(std::uint64_t now) const
{
    std::int64_t best = -1;
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
        if (m_timers[i].due > now)
            continue;
        // The strict comparison lets the earlier entry win a tie. With now = 100 and due times 90,
        // 80 and 120 the result is index 1.
        if (best < 0 || m_timers[i].due < m_timers[static_cast<std::size_t>(best)].due)
            best = static_cast<std::int64_t>(i);
    }
    return best;
}

// Lock held. Empty when there are no timers, which makes Wait sleep without a deadline.
std::optional<std::uint64_t> MessageLoop::NextTimerDue() const
{
    std::optional<std::uint64_t> next;
    for (const Timer& timer : m_timers)
        if (!next || timer.due < *next)
            next = timer.due;
    return next;
}

bool MessageLoop::TakeQueued(std::deque<LoopMessage>& queue, LoopMessage& out, bool remove,
                             std::uint32_t first, std::uint32_t last)
{
    // Messages outside the range are passed over and keep their place.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(it->kind, first, last))
            continue;
        out = *it;
        if (remove)
            queue.erase(it);
        return true;
    }
    return false;
}

bool MessageLoop::Peek(LoopMessage& out, bool remove, std::uint32_t first, std::uint32_t last)
{
    // The source is called without the lock, because it posts its events into this loop and Post
    // takes the mutex.
    if (m_source)
        m_source->PumpNativeEvents();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (TakeQueued(m_sent, out, remove, first, last))
            return true;
        if (TakeQueued(m_messages, out, remove, first, last))
            return true;
    }
    if (m_source && Matches(kLoopMessagePaint, first, last) && m_source->TakePaintMessage(out, remove))
        return true;
    if (!Matches(kLoopMessageTimer, first, last))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::uint64_t now = m_clock->Now();
    std::int64_t index = FirstDueTimer(now);
    if (index < 0)
        return false;
    Timer& timer = m_timers[static_cast<std::size_t>(index)];
    out = LoopMessage{};
    out.kind = kLoopMessageTimer;
    out.wParam = timer.id;
    out.target = timer.target;
    out.time = now;
    // Counted from now, not from the old due time: a period of 100 due at 1000 but taken at 1350
    // is next due at 1450. Without remove the timer stays due and the next Peek reports it again.
    if (remove)
        timer.due = SaturatingAdd(now, timer.period);
    return true;
}

bool MessageLoop::Get(LoopMessage& out)
{
    for (;;) {
        if (Peek(out, true))
            return out.kind != kLoopMessageQuit;
        // Wait can return with nothing to take, after WakeUp for example, hence the loop.
        Wait();
    }
}

void MessageLoop::Wait()
{
    if (m_source) {
        m_source->PumpNativeEvents();
        LoopMessage paint;
        // Only looked at, not taken, so the following Peek still finds the request.
        if (m_source->TakePaintMessage(paint, false))
            return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        if (m_wakeUp) {
            m_wakeUp = false;
            return;
        }
        if (!m_messages.empty() || !m_sent.empty())
            return;
        std::optional<std::uint64_t> deadline = NextTimerDue();
        if (deadline && *deadline <= m_clock->Now())
            return;
        // The clock gives up the lock while it sleeps and holds it again on return; every
        // condition is then checked afresh.
        m_clock->Wait(lock, m_wake, deadline);
        if (m_source) {
            // Native events that arrived during the wait become messages.
            lock.unlock();
            m_source->PumpNativeEvents();
            lock.lock();
        }
    }
}

bool MessageLoop::HasMessage()
{
    if (m_source)
        m_source->PumpNativeEvents();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_messages.empty() || !m_sent.empty() || FirstDueTimer(m_clock->Now()) >= 0)
            return true;
    }
    LoopMessage paint;
    return m_source && m_source->TakePaintMessage(paint, false);
}

std::uint64_t MessageLoop::Now()
{
    return m_clock->Now();
}

} // namespace platform

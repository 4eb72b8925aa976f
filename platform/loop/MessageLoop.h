#pragma once
// The main thread's message loop: a queue of messages that any thread can post to, timers that
// turn into messages, a blocking wait until the next message, timer or wake-up, and the quit
// message. The window system (platform/window/) dispatches the messages it takes; messages meant
// for no window go to the program's own services.
//
// Retrieval order: sent messages (another thread's synchronous calls into a window), then posted
// messages and input in the order they came, then a paint request of the paint source (a window
// with something to repaint), then due timers.
//
// Timers are keyed by their target (a window handle, 0 for the thread) and id. They are
// coalesced: a timer's message is made only when the queue holds nothing before it, at most one
// per timer at a time, and periods that passed meanwhile give one message, not several. A timer
// that is due again becomes due one period after its message was taken.
//
// Time comes from a LoopClock: the monotonic clock in the program, the headless window system's
// virtual clock in tests, or a back end's clock that also waits for its native events.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace platform {

struct LoopMessage
{
    std::uint32_t kind = 0;
    std::uint64_t wParam = 0; // key code, timer id, exit code ...
    std::int64_t lParam = 0;
    std::uint64_t target = 0; // the handle of the window the message is for, 0 for the thread
    std::uint64_t time = 0;   // the clock's time when the message was made (input and timers)
    std::int32_t x = 0;       // the pointer's screen position when the message was made
    std::int32_t y = 0;
    std::uint64_t extra = 0; // what the sender attaches: the character a key stroke types
};

// Message kinds the loop itself knows; the window layer adds its own.
enum : std::uint32_t {
    kLoopMessagePaint = 0x000F,   // made by the paint source, never queued
    kLoopMessageQuit = 0x0012,    // wParam: the exit code
    kLoopMessageKeyDown = 0x0100, // wParam: the virtual key code
    kLoopMessageTimer = 0x0113,   // wParam: the timer id
    kLoopMessageUser = 0x0400,    // first kind free for the program's own messages
};

// The loop's source of time and its way of waiting.
class LoopClock
{
public:
    virtual ~LoopClock();
    // Milliseconds on a clock that never goes back.
    virtual std::uint64_t Now() = 0;
    // Called with `lock` held: blocks on `wake` until it is notified or, with a deadline, until
    // Now() reaches the deadline. May return early; the loop checks again.
    virtual void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                      std::optional<std::uint64_t> deadline) = 0;
    // Any thread: a clock whose Wait does not sleep on `wake` (it waits for native events) makes
    // that wait return. Called after every post, wake-up and timer change.
    virtual void Interrupt() {}
};

// The monotonic clock (MonotonicMilliseconds), waiting for real.
LoopClock& MonotonicLoopClock();

// What the loop asks, on its own thread, before it looks at its queue: a back end moves its
// native events into the loop (as posted input), and the window system offers a paint request
// when a window has something to repaint.
class LoopSource
{
public:
    virtual ~LoopSource();
    // Moves the native events that wait into the loop (loop thread, no lock held).
    virtual void PumpNativeEvents() {}
    // A paint message for a window that needs painting, when one does; with remove the request
    // counts as taken (the window's painting clears it). Loop thread, no lock held.
    virtual bool TakePaintMessage(LoopMessage& out, bool remove)
    {
        (void)out;
        (void)remove;
        return false;
    }
};

class MessageLoop
{
public:
    // A loop on the given clock (null: the monotonic clock); the clock must outlive the loop.
    explicit MessageLoop(LoopClock* clock = nullptr);
    ~MessageLoop();
    MessageLoop(const MessageLoop&) = delete;
    MessageLoop& operator=(const MessageLoop&) = delete;

    // ---- any thread ----------------------------------------------------------------------------

    // Appends a message and wakes a waiting loop; false when it could not be stored.
    [[nodiscard]] bool Post(const LoopMessage& message);
    // Like Post, but a message of the same kind and target that is the last one waiting is
    // replaced instead (pointer moves: only the latest position matters).
    [[nodiscard]] bool PostCoalesced(const LoopMessage& message);
    // Queues a message ahead of every posted one: the characters a key stroke types come right
    // after the key, before the input that followed it.
    [[nodiscard]] bool PostNext(const LoopMessage& message);
    // Queues a message ahead of every posted one (a synchronous call from another thread).
    [[nodiscard]] bool PostSent(const LoopMessage& message);
    // Posts the quit message with an exit code.
    [[nodiscard]] bool PostQuit(int exitCode);
    // Makes a blocked Wait return once, without a message.
    void WakeUp();

    // ---- the loop's thread ---------------------------------------------------------------------

    // Replaces the clock (null: the monotonic clock); the timers keep the time they had left.
    void SetClock(LoopClock* clock);
    LoopClock& GetClock() const { return *m_clock; }
    // Installs the source of native events and paint requests (null: none).
    void SetSource(LoopSource* source);

    // Starts a timer (or restarts one of the same target and id) with a period in milliseconds
    // (0 counts as 1); it is first due one period from now. Id 0 is not a timer.
    void SetTimer(std::uint64_t target, std::uint64_t id, std::uint32_t period);
    void SetTimer(std::uint64_t id, std::uint32_t period) { SetTimer(0, id, period); }
    // Stops a timer; false when there is none of that target and id.
    bool KillTimer(std::uint64_t target, std::uint64_t id);
    bool KillTimer(std::uint64_t id) { return KillTimer(0, id); }
    // Stops every timer of a target (a window that goes away).
    void KillTimersOf(std::uint64_t target);
    bool HasTimer(std::uint64_t target, std::uint64_t id) const;
    bool HasTimer(std::uint64_t id) const { return HasTimer(0, id); }
    // Removes every posted message for a target.
    void RemoveMessagesFor(std::uint64_t target);

    // Looks at the first waiting message whose kind lies in first..last (both 0: any kind), in
    // the retrieval order above. With remove the message is taken out (a timer's message is taken
    // by restarting its period). False when none waits.
    bool Peek(LoopMessage& out, bool remove, std::uint32_t first = 0, std::uint32_t last = 0);
    // Waits for a message and takes it; false when it is the quit message (which `out` holds).
    bool Get(LoopMessage& out);
    // Blocks until a message waits, a timer is due or WakeUp was called.
    void Wait();
    // True when a message waits (sent, posted, paint) or a timer is due.
    bool HasMessage();
    // The clock's time.
    std::uint64_t Now();

private:
    struct Timer
    {
        std::uint64_t target;
        std::uint64_t id;
        std::uint32_t period;
        std::uint64_t due;
    };

    static bool Matches(std::uint32_t kind, std::uint32_t first, std::uint32_t last)
    {
        return (first == 0 && last == 0) || (kind >= first && kind <= last);
    }
    // Index of the due timer that is due first, or -1 (lock held).
    std::int64_t FirstDueTimer(std::uint64_t now) const;
    std::optional<std::uint64_t> NextTimerDue() const;
    bool TakeQueued(std::deque<LoopMessage>& queue, LoopMessage& out, bool remove, std::uint32_t first,
                    std::uint32_t last);
    void Notify();

    LoopClock* m_clock;
    LoopSource* m_source = nullptr;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LoopMessage> m_sent;
    std::deque<LoopMessage> m_messages;
    std::vector<Timer> m_timers;
    bool m_wakeUp = false;
};

} // namespace platform

#pragma once
// The main thread's message loop: a queue of messages that any thread can post to, timers that
// turn into messages, a blocking wait until the next message, timer or wake-up, and the quit
// message. The window layer dispatches the messages it takes; until it exists, the program's
// own services do.
//
// Timers are coalesced: a timer's message is made only when the queue holds no posted message
// before it, at most one per timer at a time, and periods that passed meanwhile give one message,
// not several. A timer that is due again becomes due one period after its message was taken.
//
// Time comes from a LoopClock: the monotonic clock in the program, a clock that the test moves
// in tests (so that no test has to sleep).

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
    void* target = nullptr; // the window the message is for, or null for the thread
};

// Message kinds the loop itself knows; the window layer adds its own.
enum : std::uint32_t {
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
};

// The monotonic clock (MonotonicMilliseconds), waiting for real.
LoopClock& MonotonicLoopClock();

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
    // Posts the quit message with an exit code.
    [[nodiscard]] bool PostQuit(int exitCode);
    // Makes a blocked Wait return once, without a message.
    void WakeUp();

    // ---- the loop's thread ---------------------------------------------------------------------

    // Starts a timer (or restarts one of the same id) with a period in milliseconds (0 counts as
    // 1); it is first due one period from now. Id 0 is not a timer.
    void SetTimer(std::uint64_t id, std::uint32_t period);
    // Stops a timer; nothing when there is none of that id.
    void KillTimer(std::uint64_t id);
    bool HasTimer(std::uint64_t id) const;

    // Looks at the first waiting message whose kind lies in first..last (both 0: any kind); due
    // timers count as waiting after every posted message. With remove the message is taken out
    // (a timer's message is taken by restarting its period). False when none waits.
    bool Peek(LoopMessage& out, bool remove, std::uint32_t first = 0, std::uint32_t last = 0);
    // Waits for a message and takes it; false when it is the quit message (which `out` holds).
    bool Get(LoopMessage& out);
    // Blocks until a message waits, a timer is due or WakeUp was called.
    void Wait();
    // True when a posted message waits or a timer is due.
    bool HasMessage();
    // The clock's time.
    std::uint64_t Now();

private:
    struct Timer
    {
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

    LoopClock* m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<LoopMessage> m_messages;
    std::vector<Timer> m_timers;
    bool m_wakeUp = false;
};

} // namespace platform

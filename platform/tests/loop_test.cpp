/*
 * Drives a message loop through posting, peeking, timers, waits and a paint source, with time
 * under the test's control. A fixture test gets a fresh loop on a clock that starts at 1000; it
 * sets the clock forward, or lets a blocking Get jump to the next deadline, and checks which
 * message comes out. Due times can therefore be asserted exactly. The threaded tests use the
 * clock's other path, a real wait on the condition variable.
 */
#include "platform/loop/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// A clock the test moves: waiting for a deadline jumps to it instead of sleeping; waiting without
// one blocks until the loop is notified (a post from another thread).
class TestClock : public platform::LoopClock
{
public:
    std::uint64_t Now() override { return now.load(); }
    void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
              std::optional<std::uint64_t> deadline) override
    {
        ++waits;
        if (deadline) {
            // Time moves forward only: at 1000 a deadline of 1250 sets the clock to 1250, while a
            // deadline already passed leaves it alone.
            if (*deadline > now.load())
                now.store(*deadline);
            return;
        }
        // There is no predicate, so a spurious wake-up returns as well and the caller must look at
        // its queue again. The lock is released during the wait and held again on return.
        wake.wait(lock);
    }

    std::atomic<std::uint64_t> now{1000};
    std::atomic<int> waits{0};
};

platform::LoopMessage Message(std::uint32_t kind, std::uint64_t wParam = 0)
{
    platform::LoopMessage message;
    message.kind = kind;
    message.wParam = wParam;
    return message;
}

class MessageLoopTest : public ::testing::Test
{
protected:
    // Declared before the loop, which is given its address, so the clock is built first and
    // destroyed last.
    TestClock clock;
    platform::MessageLoop loop{&clock};
};

} // namespace

TEST_F(MessageLoopTest, PostedMessagesComeOutInOrder)
{
    ASSERT_TRUE(loop.Post(Message(0x401, 1)));
    ASSERT_TRUE(loop.Post(Message(0x402, 2)));
    platform::LoopMessage out;
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.kind, 0x401u);
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.wParam, 2u);
    EXPECT_FALSE(loop.HasMessage());
}

TEST_F(MessageLoopTest, PeekWithoutRemoveLeavesTheMessage)
{
    ASSERT_TRUE(loop.Post(Message(0x401)));
    platform::LoopMessage out;
    EXPECT_TRUE(loop.Peek(out, false));
    EXPECT_TRUE(loop.Peek(out, true));
    EXPECT_FALSE(loop.Peek(out, true));
}

TEST_F(MessageLoopTest, PeekByKindTakesOnlyThatKindAndKeepsTheOrderOfTheRest)
{
    ASSERT_TRUE(loop.Post(Message(0x401, 1)));
    ASSERT_TRUE(loop.Post(Message(platform::kLoopMessageKeyDown, 65)));
    ASSERT_TRUE(loop.Post(Message(0x402, 2)));
    ASSERT_TRUE(loop.Post(Message(platform::kLoopMessageKeyDown, 27)));
    platform::LoopMessage out;
    // With the key-down kind given for both filter arguments, 65 is taken from behind 0x401, and
    // the later 27 keeps its place after 0x402.
    ASSERT_TRUE(loop.Peek(out, true, platform::kLoopMessageKeyDown, platform::kLoopMessageKeyDown));
    EXPECT_EQ(out.wParam, 65u);
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.wParam, 1u);
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.wParam, 2u);
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.wParam, 27u);
}

TEST_F(MessageLoopTest, GetAnswersFalseForTheQuitMessageWithItsExitCode)
{
    ASSERT_TRUE(loop.Post(Message(0x401)));
    ASSERT_TRUE(loop.PostQuit(-3));
    platform::LoopMessage out;
    EXPECT_TRUE(loop.Get(out));
    EXPECT_FALSE(loop.Get(out));
    EXPECT_EQ(out.kind, platform::kLoopMessageQuit);
    // The exit code travels in an unsigned 64-bit field and must be sign-extended on the way in:
    // widened as an unsigned 32-bit value, -3 would read back as 4294967293.
    EXPECT_EQ(static_cast<std::int64_t>(out.wParam), -3);
}

TEST_F(MessageLoopTest, TimerBecomesDueAfterItsPeriod)
{
    loop.SetTimer(7, 100);
    platform::LoopMessage out;
    EXPECT_FALSE(loop.Peek(out, true));
    // Set at 1000 with period 100, the timer is due at 1100: not yet at 1099, but at 1100 itself.
    clock.now = 1099;
    EXPECT_FALSE(loop.HasMessage());
    clock.now = 1100;
    ASSERT_TRUE(loop.Peek(out, true));
    EXPECT_EQ(out.kind, platform::kLoopMessageTimer);
    EXPECT_EQ(out.wParam, 7u);
    // Taken: due again one period after it was taken.
    EXPECT_FALSE(loop.HasMessage());
    clock.now = 1200;
    EXPECT_TRUE(loop.HasMessage());
}

TEST_F(MessageLoopTest, MissedPeriodsCoalesceIntoOneTimerMessage)
{
    loop.SetTimer(7, 10);
    clock.now = 1000 + 95; // nine periods have passed
    platform::LoopMessage out;
    EXPECT_TRUE(loop.Peek(out, true));
    EXPECT_FALSE(loop.Peek(out, true));
    clock.now = 1105;
    EXPECT_TRUE(loop.Peek(out, true));
}

TEST_F(MessageLoopTest, PostedMessagesComeBeforeDueTimers)
{
    loop.SetTimer(7, 10);
    clock.now = 2000;
    // The timer has been due since 1010, before this message was posted, yet the message comes out
    // first.
    ASSERT_TRUE(loop.Post(Message(0x401)));
    platform::LoopMessage out;
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.kind, 0x401u);
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.kind, platform::kLoopMessageTimer);
}

TEST_F(MessageLoopTest, EarliestDueTimerFiresFirst)
{
    loop.SetTimer(1, 300);
    loop.SetTimer(2, 100);
    loop.SetTimer(3, 200);
    // The timers fell due at 1300, 1100 and 1200, so the ids come out as 2, 3, 1. A taken timer is
    // next due one period after 5000, so none repeats within the three rounds.
    clock.now = 5000;
    std::vector<std::uint64_t> order;
    platform::LoopMessage out;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(loop.Peek(out, true));
        order.push_back(out.wParam);
    }
    EXPECT_EQ(order, (std::vector<std::uint64_t>{2, 3, 1}));
}

TEST_F(MessageLoopTest, KilledOrRestartedTimers)
{
    loop.SetTimer(7, 100);
    loop.KillTimer(7);
    EXPECT_FALSE(loop.HasTimer(7));
    clock.now = 5000;
    platform::LoopMessage out;
    EXPECT_FALSE(loop.Peek(out, true));

    loop.SetTimer(8, 100);
    clock.now = 5050;
    loop.SetTimer(8, 100); // restart: due at 5150, not 5100
    clock.now = 5100;
    EXPECT_FALSE(loop.HasMessage());
    clock.now = 5150;
    EXPECT_TRUE(loop.HasMessage());

    loop.SetTimer(0, 10); // id 0 is no timer
    EXPECT_FALSE(loop.HasTimer(0));
}

TEST_F(MessageLoopTest, GetWaitsForTheNextTimerOnTheClock)
{
    loop.SetTimer(5, 250);
    platform::LoopMessage out;
    // Nothing is queued, so Get waits for the timer's deadline, 1000 + 250, and the clock jumps
    // straight there.
    ASSERT_TRUE(loop.Get(out));
    EXPECT_EQ(out.kind, platform::kLoopMessageTimer);
    EXPECT_EQ(clock.now.load(), 1250u);
    EXPECT_GE(clock.waits.load(), 1);
}

TEST_F(MessageLoopTest, WakeUpEndsAWaitWithoutAMessage)
{
    // The thread may run before Wait begins, so the loop has to remember a wake-up. With no timer
    // there is no deadline, and a lost wake-up would block the test for good.
    std::thread other([this] { loop.WakeUp(); });
    loop.Wait();
    other.join();
    EXPECT_FALSE(loop.HasMessage());
}

TEST_F(MessageLoopTest, MessagesPostedFromOtherThreadsAllArrive)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i)
                EXPECT_TRUE(
                    loop.Post(Message(0x400 + static_cast<std::uint32_t>(t), static_cast<std::uint64_t>(i))));
        });
    std::vector<int> next(kThreads, 0);
    platform::LoopMessage out;
    // Takes exactly 4 * 200 = 800 messages while the posters may still be running; with no timer
    // set, one Get too many would never return.
    for (int received = 0; received < kThreads * kEach; ++received) {
        ASSERT_TRUE(loop.Get(out));
        // The kind carries the poster's number and wParam its running count, so order is checked
        // per poster while the posters may interleave freely.
        int poster = static_cast<int>(out.kind - 0x400);
        // Each poster's messages keep their order.
        EXPECT_EQ(out.wParam, static_cast<std::uint64_t>(next[poster]));
        ++next[poster];
    }
    for (auto& poster : posters)
        poster.join();
    EXPECT_FALSE(loop.HasMessage());
}

TEST(MonotonicLoopClock, NeverGoesBack)
{
    platform::LoopClock& clock = platform::MonotonicLoopClock();
    std::uint64_t first = clock.Now();
    std::uint64_t second = clock.Now();
    // Equality is allowed because both readings can fall on the same tick.
    EXPECT_LE(first, second);
}

namespace {

// A source that offers one paint request until it is taken.
class OnePaint : public platform::LoopSource
{
public:
    bool TakePaintMessage(platform::LoopMessage& out, bool remove) override
    {
        if (!pending)
            return false;
        out = platform::LoopMessage{};
        out.kind = platform::kLoopMessagePaint;
        out.target = 9;
        // A peek that does not remove leaves the request pending, so it is offered again.
        if (remove)
            pending = false;
        return true;
    }
    bool pending = true;
};

} // namespace

TEST_F(MessageLoopTest, RetrievalOrderIsSentPostedPaintTimers)
{
    OnePaint source;
    loop.SetSource(&source);
    // This form names the window first: window 9, timer 1, period 10. It is due at 1010, long past
    // when the clock reads 2000.
    loop.SetTimer(9, 1, 10);
    clock.now = 2000;
    ASSERT_TRUE(loop.Post(Message(0x401)));
    ASSERT_TRUE(loop.PostSent(Message(0x7FF0)));
    std::vector<std::uint32_t> order;
    platform::LoopMessage out;
    // The size limit keeps a source that never ran dry from looping here forever.
    while (order.size() < 4 && loop.Peek(out, true))
        order.push_back(out.kind);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0x7FF0, 0x401, platform::kLoopMessagePaint,
                                                 platform::kLoopMessageTimer}));
    EXPECT_EQ(out.target, 9u); // the timer's window
    // The source is local to this test, while the fixture's loop outlives it, so the loop must let
    // go of the pointer first.
    loop.SetSource(nullptr);
}

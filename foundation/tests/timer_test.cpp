/*
 * Exercises the timer service against a hand-driven clock: tests advance g_now, call FireDueTimers
 * themselves and compare the recorded firings. A recording trigger stands in for the real periodic
 * source, so the period the service asks for can be checked without waiting. The service, the fake
 * clock and the firing list are global, so the fixture resets them before a test and stops the
 * timers it knows of afterwards. The last two tests go through the main message loop instead.
 */
#include "foundation/thread/GSTimerService.h"

#include "foundation/services/GSSystemHelpers.h"
#include "foundation/thread/GSMainLoop.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::uint64_t g_now = 0;
std::uint64_t TestNow()
{
    return g_now;
}

class RecordingTrigger : public GSTimerTrigger
{
public:
    void Start(std::int32_t period) override
    {
        running = true;
        periods.push_back(period);
    }
    void Stop() override
    {
        running = false;
        ++stops;
    }
    bool running = false;
    std::vector<std::int32_t> periods;
    int stops = 0;
};

struct Firing
{
    GSTimerId timer;
    std::uint32_t lateness;
    std::uint64_t userData;
};

std::vector<Firing> g_fired;
std::function<void(GSTimerId)> g_onFire;

// The firing is stored before the hook runs, so it stays on record even when the hook throws or
// fires timers again.
void Record(GSTimerId timer, std::uint32_t lateness, std::uint64_t userData)
{
    g_fired.push_back({timer, lateness, userData});
    if (g_onFire)
        g_onFire(timer);
}

class CountingDelegate : public GSTimerDelegate
{
public:
    // The counter must outlive the delegate, because the destructor writes to it.
    explicit CountingDelegate(int* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~CountingDelegate() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void TimerFired(GSTimerId timer, std::uint32_t lateness, std::uint64_t userData) override
    {
        ++fired;
        Record(timer, lateness, userData);
    }
    int fired = 0;

private:
    int* m_destroyed;
};

class TimerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 10000;
        g_fired.clear();
        g_onFire = nullptr;
        SetTimerTickSource(&TestNow);
        SetTimerTrigger(&trigger);
        // Whatever calls this makes on the trigger belong to the setup, so the records are wiped
        // after it and tests count from zero.
        RestartTimerTrigger();
        trigger.periods.clear();
        trigger.stops = 0;
    }
    void TearDown() override
    {
        // Hooks capture locals of the finished test by reference and must not run any more.
        g_onFire = nullptr;
        for (GSTimerId timer : started)
            StopTimer(timer);
        // The trigger is a member of the fixture, so the service has to let go of it before the
        // fixture is destroyed.
        SetTimerTrigger(nullptr);
        SetTimerTickSource(nullptr);
    }
    // Remembers the id for TearDown. A test that starts a timer directly has to stop it or add it
    // to the list itself, or it would leak into the next test.
    GSTimerId Start(std::uint64_t interval, std::uint64_t userData = 0, bool oneShot = false)
    {
        GSTimerId timer = StartCallbackTimer(interval, &Record, userData, oneShot);
        started.push_back(timer);
        return timer;
    }
    std::vector<GSTimerId> FiredTimers() const
    {
        std::vector<GSTimerId> timers;
        for (const Firing& f : g_fired)
            timers.push_back(f.timer);
        return timers;
    }

    RecordingTrigger trigger;
    std::vector<GSTimerId> started;
};

} // namespace

// The shortest interval is capped at 10000 and divided by four: no timers give 2500, intervals 100
// and 40 give 10, 30000 gives 2500 again, and 20 gives 5.
TEST_F(TimerTest, TickIntervalIsAQuarterOfTheShortestIntervalUpToTenSeconds)
{
    EXPECT_EQ(TimerTickInterval(), 2500);
    GSTimerId a = Start(100);
    GSTimerId b = Start(40);
    EXPECT_EQ(TimerTickInterval(), 10);
    StopTimer(a);
    StopTimer(b);
    Start(30000);
    EXPECT_EQ(TimerTickInterval(), 2500);
    Start(20);
    EXPECT_EQ(TimerTickInterval(), 5);
}

// Started at 10000, the timer is due at 10100 but first served at 10450, hence lateness 350. The
// next grid point after that is 10500, so 10499 fires nothing and 10500 fires with lateness 0.
TEST_F(TimerTest, ALateTimerFiresOnceAndStaysOnItsPeriodGrid)
{
    GSTimerId timer = Start(100, 42);
    g_now += 100 + 350; // due 350 ms ago
    FireDueTimers();
    ASSERT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(g_fired[0].timer, timer);
    EXPECT_EQ(g_fired[0].lateness, 350u);
    EXPECT_EQ(g_fired[0].userData, 42u);
    // Next due 50 ms from now, not 100 ms, and missed periods are not made up.
    g_now += 49;
    FireDueTimers();
    EXPECT_EQ(g_fired.size(), 1u);
    g_now += 1;
    FireDueTimers();
    ASSERT_EQ(g_fired.size(), 2u);
    EXPECT_EQ(g_fired[1].lateness, 0u);
}

// Three rounds are needed to show that rearming keeps the order among equal due ticks, not just
// the first pass.
TEST_F(TimerTest, TimersStartedInTheSameMillisecondFireInStartOrder)
{
    GSTimerId first = Start(50);
    GSTimerId second = Start(50);
    GSTimerId third = Start(50);
    for (int round = 0; round < 3; ++round) {
        g_now += 50;
        FireDueTimers();
    }
    std::vector<GSTimerId> once = {first, second, third};
    std::vector<GSTimerId> expected;
    for (int round = 0; round < 3; ++round)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(FiredTimers(), expected);
}

TEST_F(TimerTest, AOneShotTimerFiresOnceAndItsIdIsNeverTouchedAgain)
{
    GSTimerId oneShot = Start(10, 0, true);
    EXPECT_TRUE(IsTimerOneShot(oneShot));
    g_now += 10;
    FireDueTimers();
    EXPECT_EQ(FiredTimers(), (std::vector<GSTimerId>{oneShot}));
    EXPECT_FALSE(IsTimerRunning(oneShot));
    EXPECT_FALSE(IsTimerOneShot(oneShot));

    // A timer started afterwards is not affected by the old id.
    GSTimerId next = Start(10);
    EXPECT_NE(next, oneShot);
    StopTimer(oneShot);
    // Had this reached the new timer, it would be due in 1000 ms and miss the pass 10 ms later.
    RescheduleTimer(oneShot, 1000, true);
    EXPECT_TRUE(IsTimerRunning(next));
    g_now += 10;
    FireDueTimers();
    EXPECT_EQ(FiredTimers(), (std::vector<GSTimerId>{oneShot, next}));
}

TEST_F(TimerTest, AStoppedTimersIdStaysDeadAndStoppingTwiceIsHarmless)
{
    GSTimerId timer = Start(10);
    StopTimer(timer);
    StopTimer(timer);
    StopTimer(0);
    EXPECT_FALSE(IsTimerRunning(timer));
    g_now += 100;
    FireDueTimers();
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(TimerTest, StoppingATimerInsideItsOwnCallbackFreesItAfterTheCallback)
{
    int destroyed = 0;
    auto* delegate = new CountingDelegate(&destroyed);
    GSTimerId timer = StartDelegateTimer(10, delegate, true, 0, false);
    bool runningDuringStop = false;
    g_onFire = [&](GSTimerId fired) {
        StopTimer(fired);
        // Only marked: the entry and its delegate still exist while the callback runs.
        runningDuringStop = IsTimerRunning(fired) && destroyed == 0;
        // The timer was started as repeating; the stop turns it into a one-shot, so it is removed
        // once the callback returns.
        EXPECT_TRUE(IsTimerOneShot(fired));
    };
    g_now += 10;
    FireDueTimers();
    EXPECT_TRUE(runningDuringStop);
    EXPECT_FALSE(IsTimerRunning(timer));
    EXPECT_EQ(destroyed, 1);
    g_onFire = nullptr;
    g_now += 100;
    FireDueTimers();
    EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(TimerTest, StoppingATimerWithAnOwnedDelegateDeletesTheDelegate)
{
    int destroyed = 0;
    GSTimerId owned = StartDelegateTimer(10, new CountingDelegate(&destroyed), true, 0, false);
    // Lives on the stack, so the service must not delete it. Its own destructor raises the counter
    // only at the end of the test, after the last check.
    CountingDelegate kept(&destroyed);
    GSTimerId borrowed = StartDelegateTimer(10, &kept, false, 0, false);
    StopTimer(owned);
    EXPECT_EQ(destroyed, 1);
    StopTimer(borrowed);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(TimerTest, AnIntervalOfZeroBehavesAsOneMillisecond)
{
    Start(0);
    g_now += 1;
    FireDueTimers();
    g_now += 1;
    FireDueTimers();
    EXPECT_EQ(g_fired.size(), 2u);
    // The integer quarter of 1 ms is 0.
    EXPECT_EQ(TimerTickInterval(), 0);
}

TEST_F(TimerTest, ReceiverlessTimersAreReportedAfterFiring)
{
    EXPECT_FALSE(HasReceiverlessTimer());
    GSTimerId quiet = StartDelegateTimer(10, nullptr, false, 0, false);
    started.push_back(quiet);
    EXPECT_TRUE(HasReceiverlessTimer());
    // Nothing is due yet, so the timer exists but is not reported.
    FireDueTimers();
    EXPECT_EQ(GetLastReceiverlessTimer(), 0u);
    g_now += 10;
    FireDueTimers();
    EXPECT_EQ(GetLastReceiverlessTimer(), quiet);
    // Cleared at the start of every pass.
    FireDueTimers();
    EXPECT_EQ(GetLastReceiverlessTimer(), 0u);
}

TEST_F(TimerTest, ANestedFireFromInsideAReceiverStopsAtTheFiringTimer)
{
    GSTimerId outer = Start(10);
    GSTimerId other = Start(10);
    int nested = 0;
    g_onFire = [&](GSTimerId fired) {
        // Only the first firing of the outer timer fires again from inside, so a wrong repeat
        // would show up as an extra entry instead of recursing without end.
        if (fired == outer && nested++ == 0)
            FireDueTimers();
    };
    g_now += 10;
    FireDueTimers();
    EXPECT_EQ(FiredTimers(), (std::vector<GSTimerId>{outer, other}));
}

// The callback at 10010 moves the due tick to 10510. If the normal rearming overrode it, the timer
// would be due at 10020 and the pass at 10509 would fire it.
TEST_F(TimerTest, ReschedulingInsideTheCallbackWins)
{
    GSTimerId timer = Start(10);
    g_onFire = [](GSTimerId fired) { RescheduleTimer(fired, 500, true); };
    g_now += 10;
    FireDueTimers();
    g_onFire = nullptr;
    g_now += 499;
    FireDueTimers();
    EXPECT_EQ(g_fired.size(), 1u);
    g_now += 1;
    FireDueTimers();
    EXPECT_EQ(FiredTimers(), (std::vector<GSTimerId>{timer, timer}));
}

// The due tick stays at 10100 although the interval is now 10; only the tick interval follows at
// once, as 10 / 4 = 2.
TEST_F(TimerTest, RescheduleWithoutMoveKeepsTheDueTick)
{
    GSTimerId timer = Start(100);
    RescheduleTimer(timer, 10, false);
    g_now += 99;
    FireDueTimers();
    EXPECT_TRUE(g_fired.empty());
    g_now += 1;
    FireDueTimers();
    EXPECT_EQ(g_fired.size(), 1u);
    EXPECT_EQ(TimerTickInterval(), 2);
}

// The exception passes through FireDueTimers to its caller, yet the timer stays in the list, is
// rearmed and fires again 10 ms later.
TEST_F(TimerTest, AReceiverThatThrowsLeavesItsTimerWorking)
{
    GSTimerId timer = Start(10);
    g_onFire = [](GSTimerId) { throw std::runtime_error("receiver failed"); };
    g_now += 10;
    EXPECT_THROW(FireDueTimers(), std::runtime_error);
    g_onFire = nullptr;
    g_now += 10;
    FireDueTimers();
    EXPECT_EQ(FiredTimers(), (std::vector<GSTimerId>{timer, timer}));
}

// Periods are a quarter of the shortest interval: 1000 gives 250 and 100 gives 25. Stopping the
// fast timer returns to 250, and stopping the last one stops the trigger.
TEST_F(TimerTest, TheTriggerFollowsTheShortestInterval)
{
    EXPECT_FALSE(trigger.running);
    GSTimerId slow = Start(1000);
    EXPECT_TRUE(trigger.running);
    EXPECT_EQ(trigger.periods.back(), 250);
    GSTimerId fast = Start(100);
    EXPECT_EQ(trigger.periods.back(), 25);
    StopTimer(fast);
    EXPECT_TRUE(trigger.running);
    EXPECT_EQ(trigger.periods.back(), 250);
    StopTimer(slow);
    EXPECT_FALSE(trigger.running);
    EXPECT_FALSE(IsTimerTriggerRunning());
}

TEST_F(TimerTest, ChangesInsideABatchAdjustTheTriggerOnceAtTheEnd)
{
    GSTimerId slow = Start(1000);
    // Taken after the slow timer has started the trigger, so only later starts are compared.
    std::size_t starts = trigger.periods.size();
    {
        GSTimerBatch outer;
        GSTimerBatch inner;
        EXPECT_TRUE(IsTimerBatchOpen());
        Start(100);
        Start(40);
        EXPECT_EQ(trigger.periods.size(), starts);
    }
    EXPECT_FALSE(IsTimerBatchOpen());
    // Two timers and two nested batches lead to one start, made when the outer batch closes, with
    // 40 / 4 = 10.
    ASSERT_EQ(trigger.periods.size(), starts + 1);
    EXPECT_EQ(trigger.periods.back(), 10);
    {
        // Same period at the end: nothing is done.
        GSTimerBatch batch;
        // The 40 ms timer is still the shortest, so the period stays 10 and no start is recorded.
        StopTimer(slow);
    }
    EXPECT_EQ(trigger.periods.size(), starts + 1);
}

TEST_F(TimerTest, TheFirstTimerStartedInsideABatchStartsTheTrigger)
{
    // A single timer of ten seconds leaves the period at 2500, as without timers; the trigger must
    // start all the same.
    {
        GSTimerBatch batch;
        Start(10000);
    }
    EXPECT_TRUE(trigger.running);
    EXPECT_EQ(trigger.periods.back(), 2500);
}

TEST_F(TimerTest, WithoutATriggerTimersWaitAndRestartStartsIt)
{
    SetTimerTrigger(nullptr);
    Start(100);
    EXPECT_FALSE(trigger.running);
    // Installing a trigger does not start it, even with a timer waiting; that takes the explicit
    // restart, which uses 100 / 4 = 25.
    SetTimerTrigger(&trigger);
    EXPECT_FALSE(trigger.running);
    RestartTimerTrigger();
    EXPECT_TRUE(trigger.running);
    EXPECT_EQ(trigger.periods.back(), 25);
}

TEST_F(TimerTest, AHandleStopsItsTimer)
{
    GSTimerId timer;
    {
        GSTimerHandle handle;
        // The id is copied out so that it can be queried after the handle's destructor has stopped
        // the timer.
        timer = handle.Attach(StartCallbackTimer(10, &Record, 0, false)).Get();
        EXPECT_TRUE(handle.IsSet());
        EXPECT_TRUE(IsTimerRunning(timer));
    }
    EXPECT_FALSE(IsTimerRunning(timer));
    GSTimerHandle empty;
    empty.Stop();
    EXPECT_FALSE(empty.IsSet());
}

TEST_F(TimerTest, TheDispatchFiresNoTimersWhileTheBusyFlagIsSet)
{
    Start(10);
    g_now += 10;
    static bool busyWhileDispatching = false;
    // Starts at 99 so that the 0 expected below proves the dispatcher ran. Both variables are
    // static, which lets the lambda use them without a capture.
    static std::size_t firedWhileDispatching = 99;
    SetMessageDispatcher([](const platform::LoopMessage&) {
        busyWhileDispatching = IsBusy();
        firedWhileDispatching = g_fired.size();
    });
    platform::LoopMessage message;
    message.kind = platform::kLoopMessageUser + 50;
    EXPECT_TRUE(GetMainMessageLoop().Post(message));
    // The pumping Escape check dispatches the message with the busy flag set.
    EXPECT_FALSE(CheckEscape(true));
    EXPECT_TRUE(busyWhileDispatching);
    EXPECT_EQ(firedWhileDispatching, 0u);
    EXPECT_TRUE(g_fired.empty());
    // The first dispatch after the flag cleared fires the due timer.
    DispatchLoopMessage(message);
    SetMessageDispatcher(nullptr);
    EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(TimerTest, TheLoopTriggerDrivesTheTimersThroughTheMainLoop)
{
    SetTimerTrigger(GetMainLoopTimerTrigger());
    // One-shot, so its single firing empties the list and the service removes the loop's timer as
    // well.
    GSTimerId timer = Start(5, 0, true);
    platform::MessageLoop& loop = GetMainMessageLoop();
    EXPECT_TRUE(loop.HasTimer(kTimerTriggerId));
    // The trigger's timer message (posted here rather than waited for) fires what is due.
    g_now += 5;
    platform::LoopMessage tick;
    tick.kind = platform::kLoopMessageTimer;
    tick.wParam = kTimerTriggerId;
    ASSERT_TRUE(loop.Post(tick));
    EXPECT_TRUE(PumpOneMessage(false));
    EXPECT_EQ(FiredTimers(), (std::vector<GSTimerId>{timer}));
    // The list is empty again: the loop's timer is gone.
    EXPECT_FALSE(loop.HasTimer(kTimerTriggerId));
}

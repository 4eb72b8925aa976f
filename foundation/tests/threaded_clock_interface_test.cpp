/*
 * Checks how a threaded clock interface counts steps, when a step reports a stop, and how its mode
 * decides whether Begin and End touch the global progress clock. The same Enable, Begin, Step, End
 * sequence runs on a worker and on the test's own thread, with different outcomes. The global
 * level outlives a test, so tests that raise it lower it again.
 */
#include "foundation/thread/GSThreadedClockInterface.h"

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSProgressClock.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

class PlainAction : public GSThreadActionObject
{
public:
    void Execute() override {}
};

struct WorkerRecord
{
    // The starting -1 matches none of the expected results, so a task that never ran makes the
    // test fail.
    std::atomic<std::int32_t> mode{-1};
    std::atomic<std::int64_t> maximum{-1};
    std::atomic<std::int64_t> position{-1};
};

std::uint16_t EnableOnWorker(GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* userData)
{
    if (task->GetTaskIndex() != 1)
        return 0;
    auto* record = static_cast<WorkerRecord*>(userData);
    GSThreadedClockInterface clock;
    clock.Enable(1);
    // Read before End: on the test's own thread End also drops mode 1 to 0, so a later reading
    // could not show that Enable had no effect here.
    record->mode = clock.GetMode();
    clock.Begin(50);
    EXPECT_EQ(clock.Step(3), 1); // 1: go on
    EXPECT_EQ(clock.Step(3), 1);
    record->maximum = clock.GetMaximum();
    record->position = clock.GetPosition();
    clock.End();
    return 0;
}

} // namespace

TEST(ThreadedClockInterface, OnAWorkerThreadItOnlyCounts)
{
    GSGenericThreadActionObject pool;
    pool.StartThreads(1);
    WorkerRecord record;
    EXPECT_EQ(pool.RunParallel(2, &EnableOnWorker, &record), 0);
    pool.StopThreads();
    EXPECT_EQ(record.mode.load(), 0);
    EXPECT_EQ(record.maximum.load(), 50);
    EXPECT_EQ(record.position.load(), 6);
}

// A step returns 0 when either the clock's own action or the outer one is cancelled, while
// IsCancelled reflects only the own action. Refused steps count too: three steps of 2 give
// position 6.
TEST(ThreadedClockInterface, TheBoundActionsStopFlagStopsTheSteps)
{
    PlainAction action;
    PlainAction outerAction;
    GSThreadedClockInterface outer;
    outer.SetThreadAction(&outerAction);
    GSThreadedClockInterface clock;
    clock.SetThreadAction(&action);
    clock.SetOuterInterface(&outer);
    clock.Begin(10);
    EXPECT_EQ(clock.Step(2), 1);
    outerAction.Cancel();
    EXPECT_EQ(clock.Step(2), 0); // the outer action stops it too, and the amount still counts
    EXPECT_FALSE(clock.IsCancelled());
    // Without this the next 0 could still come from the outer action.
    outerAction.ClearCancel();
    action.Cancel();
    EXPECT_EQ(clock.Step(2), 0);
    EXPECT_TRUE(clock.IsCancelled());
    EXPECT_EQ(clock.GetPosition(), 6);
}

TEST(ThreadedClockInterface, ModesDecideWhatBeginAndEndDoToTheGlobalClock)
{
    ASSERT_EQ(GetProgressClockLevel(), 0);
    GSThreadedClockInterface reporting;
    reporting.Enable(3); // reports into a clock its caller opened
    reporting.Begin(100);
    EXPECT_EQ(GetProgressClockLevel(), 0);
    EXPECT_EQ(reporting.Step(1), 1);
    reporting.End();
    EXPECT_EQ(reporting.GetMode(), 3);

    GSThreadedClockInterface opening;
    opening.Enable(1);
    opening.Begin(100);
    EXPECT_EQ(GetProgressClockLevel(), 1);
    EXPECT_TRUE(IsProgressClockActive());
    opening.End();
    EXPECT_EQ(GetProgressClockLevel(), 0);
    EXPECT_EQ(opening.GetMode(), 0);
    // Not enabled again: the next begin only counts.
    opening.Begin(40);
    EXPECT_EQ(GetProgressClockLevel(), 0);
    EXPECT_EQ(opening.GetMaximum(), 40);

    GSThreadedClockInterface refused;
    refused.Enable(-2);
    EXPECT_EQ(refused.GetMode(), 0);
}

TEST(ProgressClock, LevelsNeverGoBelowZero)
{
    EndProgressClock();
    EXPECT_EQ(GetProgressClockLevel(), 0);
    PushProgressClockLevel();
    BeginProgressClock(10, 0);
    EXPECT_EQ(StepProgressClock(5), 1);
    // Closes only what BeginProgressClock opened; the pushed level stays until its own pop.
    EndProgressClock();
    EXPECT_EQ(GetProgressClockLevel(), 1);
    PopProgressClockLevel();
    EXPECT_FALSE(IsProgressClockActive());
    EXPECT_FALSE(IsProgressClockShown());
}

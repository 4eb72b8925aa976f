#include "foundation/thread/GSThreadedBackgroundWorker.h"

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/tests/TestApplication.h"

#include "platform/tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// What the jobs of a test share: how many ran and finished, and a gate that holds them.
struct JobRecord
{
    std::atomic<int> executed{0};
    std::atomic<int> running{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    // Held jobs keep running when cancelled, until the hold is released.
    bool holdThroughCancel = false;
    bool selfCancel = false;

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            hold = false;
        }
        changed.notify_all();
    }
};

JobRecord* g_record = nullptr;

// A job: copies itself through its factory (so that runs work on clones), waits while the record
// holds it (or until it is cancelled), and may cancel itself.
class TestJob : public GSThreadActionObject
{
    GS_DECLARE_RUNTIME_CLASS(TestJob)

public:
    [[nodiscard]] GSStatus CopyTo(GSObject* other) override
    {
        static_cast<TestJob*>(other)->value = value;
        return 0;
    }
    void Execute() override
    {
        ++g_record->running;
        {
            std::unique_lock<std::mutex> lock(g_record->mutex);
            g_record->changed.wait_for(lock, std::chrono::seconds(10), [this] {
                return !g_record->hold || (IsCancelled() && !g_record->holdThroughCancel);
            });
        }
        if (g_record->selfCancel)
            Cancel();
        result = value * 2;
        ++g_record->executed;
    }
    void Cancel() override
    {
        GSThreadActionObject::Cancel();
        g_record->changed.notify_all();
    }

    int value = 0;
    int result = 0;
};
GS_IMPLEMENT_RUNTIME_CLASS(TestJob, GSThreadActionObject)

// A job without a factory cannot be cloned.
class UnclonableJob : public GSThreadActionObject
{
public:
    void Execute() override {}
};

class RecordingDelegate : public GSThreadedBackgroundWorker::Delegate
{
public:
    void BackgroundWorkerDidFinish(GSThreadedBackgroundWorker* worker,
                                   GSThreadActionObject* jobClone) override
    {
        finishedWorker = worker;
        results.push_back(static_cast<TestJob*>(jobClone)->result);
    }
    GSThreadedBackgroundWorker* finishedWorker = nullptr;
    std::vector<int> results;
};

class BackgroundWorkerTest : public ::testing::Test
{
protected:
    void SetUp() override { g_record = &record; }
    void TearDown() override { g_record = nullptr; }

    TestJob* MakeJob(int value)
    {
        auto* job = new TestJob;
        job->value = value;
        return job;
    }

    JobRecord record;
    TestApplication application;
    RecordingDelegate delegate;
};

} // namespace

TEST_F(BackgroundWorkerTest, ARunWorksOnACloneAndReportsOnTheMainThread)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.StartThread();
    TestJob* job = MakeJob(21);
    worker.SetJob(job);
    EXPECT_EQ(worker.StartRun(), 0);
    worker.WaitForRun();
    EXPECT_TRUE(delegate.results.empty()); // delivered on the main thread's next pass
    application.RunDeferredActions();
    EXPECT_EQ(delegate.results, (std::vector<int>{42}));
    EXPECT_EQ(delegate.finishedWorker, &worker);
    EXPECT_EQ(job->result, 0); // the original was not touched
    EXPECT_EQ(worker.GetCurrentRun(), nullptr);
}

TEST_F(BackgroundWorkerTest, ASecondStartCancelsTheFirstAndOnlyItsOwnFinishArrives)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.StartThread();
    record.hold = true;
    worker.SetJob(MakeJob(1));
    EXPECT_EQ(worker.StartRun(), 0);
    ASSERT_TRUE(SpinUntil([this] { return record.running.load() == 1; }));
    GSThreadedBackgroundWorker::ActionObject* first = worker.GetCurrentRun();
    first->Retain();
    GSThreadActionObject* firstClone = first->GetJob();

    worker.SetJob(MakeJob(2));
    EXPECT_EQ(worker.StartRun(), 0);
    EXPECT_TRUE(first->IsCancelled());
    EXPECT_TRUE(firstClone->IsCancelled());
    record.Release();
    worker.WaitForRun();
    application.RunDeferredActions();
    EXPECT_EQ(delegate.results, (std::vector<int>{4}));
    first->Release();
}

TEST_F(BackgroundWorkerTest, QueuedRunsBehindTheRunningOneAreDroppedWhenCancelled)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.StartThread();
    record.hold = true;
    // The first run goes on running after its cancel, so that the second one stays queued.
    record.holdThroughCancel = true;
    worker.SetJob(MakeJob(1));
    ASSERT_EQ(worker.StartRun(), 0);
    ASSERT_TRUE(SpinUntil([this] { return record.running.load() == 1; }));
    worker.SetJob(MakeJob(2));
    EXPECT_EQ(worker.StartRun(), 0); // queued behind the cancelled first run
    worker.SetJob(MakeJob(3));
    EXPECT_EQ(worker.StartRun(), 0); // drops the second
    record.Release();
    worker.WaitForRun();
    application.RunDeferredActions();
    EXPECT_EQ(record.executed.load(), 2);
    EXPECT_EQ(delegate.results, (std::vector<int>{6}));
}

TEST_F(BackgroundWorkerTest, AJobThatCancelsItselfFinishesWithoutTheDelegate)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.StartThread();
    record.selfCancel = true;
    worker.SetJob(MakeJob(5));
    ASSERT_EQ(worker.StartRun(), 0);
    worker.WaitForRun();
    application.RunDeferredActions();
    EXPECT_EQ(record.executed.load(), 1);
    EXPECT_TRUE(delegate.results.empty());
    EXPECT_EQ(worker.GetCurrentRun(), nullptr);
}

TEST_F(BackgroundWorkerTest, WithoutAJobOrACloneNothingIsQueued)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.StartThread();
    EXPECT_EQ(worker.StartRun(), 1);
    EXPECT_EQ(worker.GetCurrentRun(), nullptr);

    worker.SetJob(new UnclonableJob);
    EXPECT_EQ(worker.StartRun(), 1);
    // The run is held, without a job, until the next start or cancel discards it.
    ASSERT_NE(worker.GetCurrentRun(), nullptr);
    EXPECT_EQ(worker.GetCurrentRun()->GetJob(), nullptr);
    worker.CancelRun();
    EXPECT_EQ(worker.GetCurrentRun(), nullptr);
    application.RunDeferredActions();
    EXPECT_TRUE(delegate.results.empty());
}

TEST_F(BackgroundWorkerTest, AStartWithoutAWorkerThreadStartsOne)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.SetJob(MakeJob(4));
    EXPECT_EQ(worker.StartRun(), 0);
    worker.WaitForRun();
    application.RunDeferredActions();
    EXPECT_EQ(delegate.results, (std::vector<int>{8}));
}

TEST_F(BackgroundWorkerTest, ALateFinishOfAnEarlierWorkerAtTheSameAddressIsIgnored)
{
    // Two workers live one after the other in the same storage; the first one's run has finished
    // but its message is still on its way when the second starts its own run.
    alignas(GSThreadedBackgroundWorker) unsigned char storage[sizeof(GSThreadedBackgroundWorker)];
    RecordingDelegate firstDelegate;
    auto* first = new (storage) GSThreadedBackgroundWorker(&firstDelegate);
    first->SetJob(MakeJob(10));
    ASSERT_EQ(first->StartRun(), 0);
    first->WaitForRun();
    first->~GSThreadedBackgroundWorker();

    record.hold = true;
    auto* second = new (storage) GSThreadedBackgroundWorker(&delegate);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    second->SetJob(MakeJob(30));
    ASSERT_EQ(second->StartRun(), 0);
    ASSERT_TRUE(SpinUntil([this] { return record.running.load() == 2; }));
    application.RunDeferredActions(); // the first worker's late message
    EXPECT_TRUE(delegate.results.empty());
    EXPECT_TRUE(firstDelegate.results.empty());
    EXPECT_NE(second->GetCurrentRun(), nullptr);
    record.Release();
    second->WaitForRun();
    application.RunDeferredActions();
    EXPECT_EQ(delegate.results, (std::vector<int>{60}));
    second->~GSThreadedBackgroundWorker();
}

TEST_F(BackgroundWorkerTest, StopThreadCancelsAndStops)
{
    GSThreadedBackgroundWorker worker(&delegate);
    worker.StartThread();
    record.hold = true;
    worker.SetJob(MakeJob(7));
    ASSERT_EQ(worker.StartRun(), 0);
    ASSERT_TRUE(SpinUntil([this] { return record.running.load() == 1; }));
    worker.StopThread(); // the held job ends through its cancel
    EXPECT_EQ(worker.GetCurrentRun(), nullptr);
    application.RunDeferredActions();
    EXPECT_TRUE(delegate.results.empty());
    // It can be started again.
    record.hold = false;
    worker.StartThread();
    EXPECT_EQ(worker.StartRun(), 0);
    worker.WaitForRun();
    application.RunDeferredActions();
    EXPECT_EQ(delegate.results, (std::vector<int>{14}));
}

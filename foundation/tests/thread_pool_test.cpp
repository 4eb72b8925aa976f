/*
 * Drives a pool of worker threads through splitting, running, cancelling, stopping and restarting.
 * Many tests hold actions at a gate or until a cancel, look at the queues while nothing can move,
 * and then let go and wait until the pool is idle. Parallel callbacks run on the caller, which
 * takes task 0, and on the workers, so they report through records guarded by a mutex or atomics.
 * The process-wide pool tests set the processor count, shut the pool down and enable it before
 * they ask for a started one. The last tests let marker files in a settings folder decide that
 * count.
 */
#include "foundation/thread/GSGenericThreadActionObject.h"

#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/thread/GSQueuedThread.h"
#include "foundation/thread/GSThreadSupport.h"
#include "platform/system/SystemInfo.h"

#include "platform/tests/SpinUntil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A gate that blocked actions wait on.
class Gate
{
public:
    // A gate opens once and stays open, so actions that arrive later pass without waiting.
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The flag changes under the mutex. Otherwise a thread that has just found the gate
            // closed, but does not sleep yet, could miss the notification and wait forever.
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition covers both a wake-up without cause and an Open that came before this
        // call.
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// An action that waits at a gate (or until it is cancelled) and counts its runs.
class GateAction : public GSThreadActionObject
{
public:
    // The gate and the counter are borrowed and must outlive the run. Without a gate the action
    // does not wait, and without a counter the run is not counted. With endOnCancel the gate is
    // ignored.
    GateAction(Gate* gate, std::atomic<int>* runs, bool endOnCancel = false)
        : m_gate(gate), m_runs(runs), m_endOnCancel(endOnCancel)
    {
    }
    void Execute() override
    {
        // Set before any waiting, so a test that sees it knows that the worker has taken the
        // action and is inside Execute.
        started = true;
        if (m_endOnCancel)
            sawCancel = SpinUntil([this] { return IsCancelled(); });
        else if (m_gate)
            m_gate->Pass();
        if (m_runs)
            ++*m_runs;
    }

    // Both flags are written on a worker and read by the test's thread, hence atomic.
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};

private:
    Gate* m_gate;
    std::atomic<int>* m_runs;
    bool m_endOnCancel;
};

// Takes a reference for the test, so that it can still read the action's fields after the pool has
// finished with it. Each use needs a matching Release.
template <class T> T* Retained(T* object)
{
    object->Retain();
    return object;
}

class PoolTest : public ::testing::Test
{
protected:
    // A test's local gates and records are already destroyed when this runs, so actions that use
    // them have to be finished within the test body.
    void TearDown() override { pool.StopThreads(); }
    GSGenericThreadActionObject pool;
};

std::vector<std::int32_t> Values(const GSBandStarts& starts)
{
    return std::vector<std::int32_t>(starts.begin(), starts.end());
}

std::vector<std::int64_t> Values(const GSRangeStarts& starts)
{
    return std::vector<std::int64_t>(starts.begin(), starts.end());
}

} // namespace

// ---- splitting --------------------------------------------------------------------------------------

TEST_F(PoolTest, SplitRowsFollowsTheMinimumPixelsAndTheWorkerCount)
{
    // Seven workers and the caller make at most eight parts.
    pool.StartThreads(7);
    struct Case
    {
        std::int32_t width, height;
        std::int64_t minimum;
        std::vector<std::int32_t> starts;
    };
    const Case cases[] = {
        // 4096 / 100 = 40 rows per band, 100 / 40 = 2 bands.
        {100, 100, 4096, {0, 50, 100}},
        // Width 0: one band over the whole height.
        {0, 100, 4096, {0, 100}},
        // A row holds the minimum: one row per band, at most workers + 1 = 8 bands.
        {5000, 1000, 4096, {0, 125, 250, 375, 500, 625, 750, 875, 1000}},
        // Heights below 1: one band.
        {100, 0, 1, {0, 0}},
        // 10 rows in 3 bands of 10/3 rows accumulated in single precision: 0, 3.33, 6.67.
        {1, 10, 3, {0, 3, 7, 10}},
        // Too little work for two bands.
        {100, 10, 4096, {0, 10}},
    };
    for (const Case& c : cases) {
        GSBandStarts starts;
        std::int32_t bands = pool.SplitRows({c.width, c.height}, c.minimum, &starts);
        // The starts hold one entry more than there are bands, as the last entry is the end of the
        // last band.
        EXPECT_EQ(bands + 1, static_cast<std::int32_t>(c.starts.size())) << c.width << "x" << c.height;
        EXPECT_EQ(Values(starts), c.starts) << c.width << "x" << c.height;
    }
}

TEST_F(PoolTest, SplitHeightIntoBandsRoundsAccumulatedStarts)
{
    GSBandStarts starts;
    GSGenericThreadActionObject::SplitHeightIntoBands({10, 1000}, 7, starts);
    // A band is 1000 / 7 = 142.86 rows. The exact starts 142.86, 285.71 and 571.43 are rounded one
    // by one to 143, 286 and 571, so rounding errors do not add up and the last entry is exactly
    // the height.
    EXPECT_EQ(Values(starts), (std::vector<std::int32_t>{0, 143, 286, 429, 571, 714, 857, 1000}));
    GSGenericThreadActionObject::SplitHeightIntoBands({10, 7}, 4, starts);
    // With 7 / 4 = 1.75 rows the starts are 1.75, 3.5 and 5.25. The half is rounded down, giving 3
    // and not 4.
    EXPECT_EQ(Values(starts), (std::vector<std::int32_t>{0, 2, 3, 5, 7}));
    // No bands counts as one, not as a division by zero.
    GSGenericThreadActionObject::SplitHeightIntoBands({10, 7}, 0, starts);
    EXPECT_EQ(Values(starts), (std::vector<std::int32_t>{0, 7}));
}

TEST_F(PoolTest, WithoutWorkersEverySplitIsOnePartAndStillFillsItsStarts)
{
    GSBandStarts bands;
    // The 99 has to disappear: a split replaces the contents of the array and does not append to
    // them.
    ASSERT_EQ(bands.Append(99), 0); // left over from an earlier use
    EXPECT_EQ(pool.SplitRows({640, 480}, 1, &bands), 1);
    EXPECT_EQ(Values(bands), (std::vector<std::int32_t>{0, 480}));

    GSRangeStarts parts;
    EXPECT_EQ(pool.SplitRange(1000, 10, &parts), 1);
    EXPECT_EQ(Values(parts), (std::vector<std::int64_t>{0, 1000}));
}

// The length divided by the minimum gives the number of parts, limited to the workers plus one.
// For 10 and 3 that is 3 parts, the last with 4 items. For 1000 and 1 it is 9 parts of 111, so the
// last starts at 888 and has 112. A range shorter than the minimum stays whole.
TEST_F(PoolTest, SplitRangeKeepsTheMinimumAndGivesTheRemainderToTheLastPart)
{
    pool.StartThreads(8);
    GSRangeStarts starts;
    EXPECT_EQ(pool.SplitRange(10, 3, &starts), 3);
    EXPECT_EQ(Values(starts), (std::vector<std::int64_t>{0, 3, 6, 10}));
    EXPECT_EQ(pool.SplitRange(1000, 1, &starts), 9);
    EXPECT_EQ(starts[8], 888);
    EXPECT_EQ(starts[9], 1000);
    EXPECT_EQ(pool.SplitRange(2, 3, &starts), 1);
    EXPECT_EQ(Values(starts), (std::vector<std::int64_t>{0, 2}));
}

TEST_F(PoolTest, SplitRangeTreatsAMinimumBelowOneAsOne)
{
    pool.StartThreads(3);
    GSRangeStarts starts;
    // Dividing by a minimum of 0 must not happen. Taken as 1, it leaves the four threads as the
    // limit, 25 items each.
    EXPECT_EQ(pool.SplitRange(100, 0, &starts), 4);
    EXPECT_EQ(Values(starts), (std::vector<std::int64_t>{0, 25, 50, 75, 100}));
    // The starts may be left out when only the number of parts is wanted.
    EXPECT_EQ(pool.SplitRange(100, -5, nullptr), 4);
    // An empty range still counts as one part, from 0 to 0, so a caller's loop over the parts runs
    // once with nothing in it.
    EXPECT_EQ(pool.SplitRange(0, 0, &starts), 1);
    EXPECT_EQ(Values(starts), (std::vector<std::int64_t>{0, 0}));
}

// ---- running jobs -------------------------------------------------------------------------------------

namespace {

// One record is shared by all tasks of a job. The mutex guards the containers and the thread id.
// Entries of indices and rects at the same position come from the same task, in whatever order the
// tasks got the lock.
struct ParallelRecord
{
    std::mutex mutex;
    std::vector<std::int32_t> indices;
    std::vector<GSTRect<std::int32_t>> rects;
    std::set<std::thread::id> threads;
    std::thread::id taskZeroThread;
    std::atomic<bool> workerHadDictionary{true};
};

std::uint16_t RecordPart(GSGenericThreadActionObject* task, GSTRect<std::int32_t>* rect, void* userData)
{
    auto* record = static_cast<ParallelRecord*>(userData);
    std::lock_guard<std::mutex> lock(record->mutex);
    record->indices.push_back(task->GetTaskIndex());
    record->rects.push_back(*rect);
    record->threads.insert(std::this_thread::get_id());
    // The dictionary check is for the other tasks only, because task 0 runs on the calling thread,
    // which is not a worker.
    if (task->GetTaskIndex() == 0)
        record->taskZeroThread = std::this_thread::get_id();
    else if (!GetThreadDictionary() || IsOutsideWorkerThread())
        record->workerHadDictionary = false;
    // Only task 0 answers 7, so a test that gets 7 back knows whose result the pool returned.
    return task->GetTaskIndex() == 0 ? 7 : 0;
}

} // namespace

TEST_F(PoolTest, RunParallelRunsTaskZeroOnTheCallerAndTheOthersOnWorkers)
{
    pool.StartThreads(3);
    ParallelRecord record;
    EXPECT_EQ(pool.RunParallel(4, &RecordPart, &record), 7);
    // The order in which workers record is open, so the indices are compared as a multiset, which
    // still shows a task that ran twice.
    std::multiset<std::int32_t> indices(record.indices.begin(), record.indices.end());
    EXPECT_EQ(indices, (std::multiset<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(record.taskZeroThread, std::this_thread::get_id());
    // Three workers and the caller: no thread took two tasks.
    EXPECT_EQ(record.threads.size(), 4u);
    EXPECT_TRUE(record.workerHadDictionary);
    EXPECT_FALSE(pool.IsBusy());
}

TEST_F(PoolTest, RunParallelWithOneTaskRunsOnceOnTheCaller)
{
    // The pool has no workers here, and one task does not need any.
    ParallelRecord record;
    EXPECT_EQ(pool.RunParallel(1, &RecordPart, &record), 7);
    EXPECT_EQ(record.indices, (std::vector<std::int32_t>{0}));
    EXPECT_EQ(record.taskZeroThread, std::this_thread::get_id());
}

TEST_F(PoolTest, RunOnRectBandsCoversTheRectangleWithBandZeroOnTheCaller)
{
    pool.StartThreads(3);
    ParallelRecord record;
    GSTRect<std::int32_t> rect{10, 20, 50, 30};
    EXPECT_EQ(pool.RunOnRectBands(rect, 1, &RecordPart, &record), 7);
    ASSERT_EQ(record.rects.size(), 4u);
    // Bands of 30 / 4 = 7.5 rows: starts 0, 7.5, 15, 22.5 rounded by floor(x + 0.49).
    std::vector<GSTRect<std::int32_t>> expected = {
        {10, 20, 50, 7}, {10, 27, 50, 8}, {10, 35, 50, 7}, {10, 42, 50, 8}};
    // The rectangles were recorded in any order and are matched by task index. The starts 0, 7, 15
    // and 22 give heights 7, 8, 7 and 8, and the rectangle's own top of 20 is added to each.
    for (std::size_t i = 0; i < record.indices.size(); ++i)
        EXPECT_EQ(record.rects[i], expected[static_cast<std::size_t>(record.indices[i])])
            << record.indices[i];
    EXPECT_EQ(record.taskZeroThread, std::this_thread::get_id());
}

TEST_F(PoolTest, AJobWithoutWorkersRunsWhollyOnTheCaller)
{
    ParallelRecord record;
    EXPECT_EQ(pool.RunOnRectBands({0, 0, 100, 100}, 1, &RecordPart, &record), 7);
    ASSERT_EQ(record.rects.size(), 1u);
    EXPECT_EQ(record.rects[0], (GSTRect<std::int32_t>{0, 0, 100, 100}));
}

namespace {

// Shared by the two callbacks below: taskZeroResult and the counters serve the first, the gate
// serves the second.
struct CancelJob
{
    std::atomic<int> othersSawCancel{0};
    std::atomic<int> othersProgressStopped{0};
    std::atomic<int> othersDone{0};
    Gate otherFinished;
    std::uint16_t taskZeroResult = 0;
};

// Task 0 answers the job's result; the others wait for their stop flag.
std::uint16_t StopOnTaskZero(GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* userData)
{
    auto* job = static_cast<CancelJob*>(userData);
    if (task->GetTaskIndex() == 0)
        return job->taskZeroResult;
    if (SpinUntil([task] { return task->IsCancelled(); }))
        ++job->othersSawCancel;
    // The task's own progress interface stops as well.
    if (task->Step(1) == 0)
        ++job->othersProgressStopped;
    // Counted last, so a full count means that the other tasks have been through both checks
    // above.
    ++job->othersDone;
    return 0;
}

// Task 1 fails at once; task 0 answers 0 after it.
std::uint16_t FailOnTaskOne(GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* userData)
{
    auto* job = static_cast<CancelJob*>(userData);
    if (task->GetTaskIndex() == 1) {
        // Opened just before returning. Without the gate, task 0 could end before this task has
        // run, and the test would not show what a failure elsewhere does.
        job->otherFinished.Open();
        return 1;
    }
    if (task->GetTaskIndex() == 0)
        job->otherFinished.Pass();
    return 0;
}

} // namespace

TEST_F(PoolTest, ANonZeroResultOfBandZeroCancelsTheOtherBandsAndStillWaits)
{
    pool.StartThreads(3);
    CancelJob job;
    job.taskZeroResult = 5;
    // A height of 40 with a minimum of 1 gives one band for each of the four threads, so three
    // bands wait for the cancel that the 5 sets off.
    EXPECT_EQ(pool.RunOnRectBands({0, 0, 10, 40}, 1, &StopOnTaskZero, &job), 5);
    // Returned only after every band ended.
    EXPECT_EQ(job.othersDone.load(), 3);
    EXPECT_EQ(job.othersSawCancel.load(), 3);
    EXPECT_EQ(job.othersProgressStopped.load(), 3);
    EXPECT_TRUE(pool.IsCancelled());
}

TEST_F(PoolTest, ANonZeroResultOfAnotherBandCancelsNothing)
{
    pool.StartThreads(1);
    CancelJob job;
    // The result is that of task 0 alone, so the 1 of the other task does not reach the caller. A
    // callback has to report such a failure through its own data.
    EXPECT_EQ(pool.RunParallel(2, &FailOnTaskOne, &job), 0);
    EXPECT_FALSE(pool.IsCancelled());
}

TEST_F(PoolTest, AnExceptionOfTaskZeroLeavesAfterTheOtherTasksEnded)
{
    pool.StartThreads(2);
    struct Job
    {
        Gate release;
        std::atomic<int> done{0};
    } job;
    auto callback = [](GSGenericThreadActionObject* task, GSTRect<std::int32_t>*,
                       void* userData) -> std::uint16_t {
        auto* j = static_cast<Job*>(userData);
        if (task->GetTaskIndex() == 0) {
            // The gate opens before the throw. The pool waits for the other tasks before it passes
            // the exception on, and they could not end behind a closed gate.
            j->release.Open();
            throw std::runtime_error("task 0 failed");
        }
        j->release.Pass();
        ++j->done;
        return 0;
    };
    EXPECT_THROW((void)pool.RunParallel(3, callback, &job), std::runtime_error);
    // Read directly after the exception arrived, so 2 means that both tasks had ended by then and
    // no longer used the job.
    EXPECT_EQ(job.done.load(), 2);
}

TEST_F(PoolTest, AWorkerSurvivesAnExceptionOfItsAction)
{
    pool.StartThreads(1);
    struct Throwing : GSThreadActionObject
    {
        void Execute() override { throw std::runtime_error("fails"); }
    };
    std::atomic<int> runs{0};
    // Both actions go to the only worker. An exception that left the thread's function would end
    // the whole program, so the second action runs only if the worker caught the first one's.
    pool.EnqueueOnThread(0, new Throwing);
    pool.EnqueueOnThread(0, new GateAction(nullptr, &runs));
    pool.WaitUntilIdle();
    EXPECT_EQ(runs.load(), 1);
}

// ---- queues, cancelling and waiting ----------------------------------------------------------------------

TEST_F(PoolTest, LeastBusyWorkerIsTheShortestQueueTheHigherIndexOnTies)
{
    pool.StartThreads(4);
    Gate gate;
    std::atomic<int> runs{0};
    const int lengths[] = {2, 1, 1, 3};
    for (int worker = 0; worker < 4; ++worker)
        for (int i = 0; i < lengths[worker]; ++i)
            pool.EnqueueOnThread(worker, new GateAction(&gate, &runs));
    // The queues hold 2, 1, 1 and 3 entries, where an entry that is already running counts too.
    // Workers 1 and 2 tie, and the new action goes to 2. With it there are 7 + 1 = 8 runs.
    pool.EnqueueOnLeastBusyThread(new GateAction(&gate, &runs));
    EXPECT_EQ(pool.GetWorker(2)->GetQueueLength(), 2);
    EXPECT_EQ(pool.GetWorker(1)->GetQueueLength(), 1);
    EXPECT_TRUE(pool.IsBusy());
    gate.Open();
    pool.WaitUntilIdle();
    EXPECT_EQ(runs.load(), 8);
    EXPECT_FALSE(pool.IsBusy());

    Gate second; // outlives the pool's workers
    GSGenericThreadActionObject two;
    two.StartThreads(2);
    // Both queues are empty, which is a tie as well, so worker 1 gets the action.
    two.EnqueueOnLeastBusyThread(new GateAction(&second, &runs));
    EXPECT_EQ(two.GetWorker(1)->GetQueueLength(), 1);
    EXPECT_EQ(two.GetWorker(0)->GetQueueLength(), 0);
    // Opened before the scope ends, so that the blocked action can finish while the second pool is
    // being destroyed.
    second.Open();
}

TEST_F(PoolTest, CancelAllWithDropLeavesOnlyTheRunningEntryAndSetsItsFlag)
{
    pool.StartThreads(1);
    std::atomic<int> runs{0};
    GateAction* running = Retained(new GateAction(nullptr, &runs, true));
    pool.EnqueueOnThread(0, running);
    // The drop must find this action running. If it were still waiting it could be dropped with
    // the others, and no run would be counted.
    ASSERT_TRUE(SpinUntil([running] { return running->started.load(); }));
    for (int i = 0; i < 4; ++i)
        pool.EnqueueOnThread(0, new GateAction(nullptr, &runs));
    EXPECT_EQ(pool.GetWorker(0)->GetQueueLength(), 5);
    pool.CancelAll(true);
    pool.WaitUntilIdle();
    EXPECT_TRUE(running->sawCancel.load());
    // Only the running entry ran; the dropped ones never did.
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(pool.IsCancelled());
    running->Release();
}

// A queued action can be taken out again until its worker takes it to run: behind a running
// entry it leaves at once, the running entry itself stays, and the queue ends idle.
TEST_F(PoolTest, WithdrawTakesOutOnlyWhatTheWorkerHasNotTaken)
{
    pool.StartThreads(1);
    Gate gate;
    std::atomic<int> runs{0};
    GateAction* running = Retained(new GateAction(&gate, &runs));
    GateAction* waiting = Retained(new GateAction(nullptr, &runs));
    pool.EnqueueOnThread(0, running);
    ASSERT_TRUE(SpinUntil([running] { return running->started.load(); }));
    pool.EnqueueOnThread(0, waiting);
    EXPECT_EQ(pool.GetWorker(0)->GetQueueLength(), 2);
    // The running action cannot be withdrawn. The waiting one can be, but only once, because after
    // that it is in no queue.
    EXPECT_FALSE(pool.WithdrawFromThread(0, running));
    EXPECT_TRUE(pool.WithdrawFromThread(0, waiting));
    EXPECT_FALSE(pool.WithdrawFromThread(0, waiting));
    EXPECT_EQ(pool.GetWorker(0)->GetQueueLength(), 1);
    gate.Open();
    pool.WaitUntilIdle();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_FALSE(waiting->started.load());
    EXPECT_FALSE(pool.IsBusy());
    // Withdrawn, the action can be queued again and runs.
    pool.EnqueueOnThread(0, waiting);
    pool.WaitUntilIdle();
    EXPECT_EQ(runs.load(), 2);
    running->Release();
    waiting->Release();
}

TEST_F(PoolTest, EnqueueClearsTheStopFlagOfAnEarlierCancel)
{
    pool.StartThreads(1);
    GateAction* action = Retained(new GateAction(nullptr, nullptr));
    action->Cancel();
    // Queueing clears the flag, so an action that was cancelled once can be used again. A cancel
    // meant for the new run has to come after this call.
    pool.EnqueueOnThread(0, action);
    pool.WaitUntilIdle();
    EXPECT_FALSE(action->IsCancelled());
    action->Release();
}

TEST_F(PoolTest, CancelAndWaitEndsTheRunningWork)
{
    pool.StartThreads(2);
    GateAction* first = Retained(new GateAction(nullptr, nullptr, true));
    GateAction* second = Retained(new GateAction(nullptr, nullptr, true));
    pool.EnqueueOnThread(0, first);
    pool.EnqueueOnThread(1, second);
    // Both must be running before the cancel, as the test expects each of them to see its flag
    // from inside Execute.
    ASSERT_TRUE(SpinUntil([&] { return first->started.load() && second->started.load(); }));
    pool.CancelAndWait();
    EXPECT_FALSE(pool.IsBusy());
    EXPECT_TRUE(first->sawCancel.load());
    EXPECT_TRUE(second->sawCancel.load());
    first->Release();
    second->Release();
}

TEST_F(PoolTest, WorkersDrainTheirAutoreleasePoolAfterEachAction)
{
    pool.StartThreads(1);
    struct Tracked : GSObject
    {
        explicit Tracked(std::atomic<bool>* gone) : m_gone(gone) {}
        ~Tracked() override { *m_gone = true; }
        std::atomic<bool>* m_gone;
    };
    struct Autoreleasing : GSThreadActionObject
    {
        explicit Autoreleasing(std::atomic<bool>* gone) : m_gone(gone) {}
        void Execute() override
        {
            auto* object = new Tracked(m_gone);
            // The Retain is balanced by the Autorelease, which puts off the release until the
            // worker's pool is drained. The object therefore survives the rest of Execute.
            object->Retain();
            object->Autorelease();
            stillThere = !*m_gone;
        }
        std::atomic<bool>* m_gone;
        std::atomic<bool> stillThere{false};
    };
    std::atomic<bool> gone{false};
    auto* action = Retained(new Autoreleasing(&gone));
    pool.EnqueueOnThread(0, action);
    pool.WaitUntilIdle();
    EXPECT_TRUE(action->stillThere.load());
    // The drain follows the action's removal from the queue.
    EXPECT_TRUE(SpinUntil([&gone] { return gone.load(); }));
    action->Release();
}

TEST_F(PoolTest, StoppingFromOwnWorkerIsAResourceDeadlockError)
{
    pool.StartThreads(1);
    struct StopFromInside : GSThreadActionObject
    {
        explicit StopFromInside(GSGenericThreadActionObject* pool) : m_pool(pool) {}
        void Execute() override
        {
            try {
                // Stopping means waiting for the workers to end, and a thread cannot wait for
                // itself. The error is caught here so that its code can be kept for the test.
                m_pool->StopThreads();
            } catch (const std::system_error& error) {
                code = error.code();
            }
        }
        GSGenericThreadActionObject* m_pool;
        std::error_code code;
    };
    auto* action = Retained(new StopFromInside(&pool));
    pool.EnqueueOnThread(0, action);
    pool.WaitUntilIdle();
    EXPECT_EQ(action->code, std::errc::resource_deadlock_would_occur);
    // The failed stop leaves the worker in place, and TearDown can stop it from the test's thread.
    EXPECT_EQ(pool.GetWorkerCount(), 1);
    action->Release();
}

TEST_F(PoolTest, StoppedPoolCanBeStartedAgain)
{
    pool.StartThreads(2);
    EXPECT_EQ(pool.GetWorkerCount(), 2);
    pool.StopThreads();
    EXPECT_EQ(pool.GetWorkerCount(), 0);
    // Stopping a pool without workers does nothing.
    pool.StopThreads();
    pool.StartThreads(1);
    // Asking for 0 workers does not reduce those already running, so the one from the line before
    // stays.
    pool.StartThreads(0);
    ASSERT_EQ(pool.GetWorkerCount(), 1);
    ParallelRecord record;
    EXPECT_EQ(pool.RunParallel(2, &RecordPart, &record), 7);
    EXPECT_EQ(record.threads.size(), 2u);
}

// ---- choosing pools ---------------------------------------------------------------------------------------

namespace {

// The flags start as false, so a check that never ran fails the test.
struct ChoiceRecord
{
    GSGenericThreadActionObject* privatePool = nullptr;
    std::atomic<bool> sharedIsNull{false};
    std::atomic<bool> privateKept{false};
    std::atomic<bool> strictIsNull{false};
};

std::uint16_t ChooseInside(GSGenericThreadActionObject* task, GSTRect<std::int32_t>*, void* userData)
{
    auto* record = static_cast<ChoiceRecord*>(userData);
    // Only task 1 asks, because it runs on a worker. Task 0 runs on the caller, where the answers
    // differ.
    if (task->GetTaskIndex() == 1) {
        record->sharedIsNull =
            ChooseThreadPool(nullptr) == nullptr && ChooseThreadPool(GetThreadPool()) == nullptr;
        record->privateKept = ChooseThreadPool(record->privatePool) == record->privatePool;
        record->strictIsNull = SelectThreadPoolForJob(nullptr, true) == nullptr &&
                               SelectThreadPoolForJob(GetThreadPool(), true) == nullptr;
    }
    return 0;
}

} // namespace

TEST_F(PoolTest, WorkerThreadsNeverGetTheProcessWidePool)
{
    pool.StartThreads(1);
    ChoiceRecord record;
    // This pool is never started. It only serves as a pool that is not the process-wide one, and
    // such a pool is kept on a worker as well as on the caller.
    GSGenericThreadActionObject other;
    record.privatePool = &other;
    EXPECT_EQ(pool.RunParallel(2, &ChooseInside, &record), 0);
    EXPECT_TRUE(record.sharedIsNull.load());
    EXPECT_TRUE(record.privateKept.load());
    EXPECT_TRUE(record.strictIsNull.load());
    EXPECT_EQ(ChooseThreadPool(&other), &other);
    EXPECT_EQ(SelectThreadPoolForJob(&other, false), &other);
}

// The process-wide pool's state lasts for the test program, and each test case runs in a program
// of its own under CTest; within one program these run in order.
TEST(ProcessWidePool, StartsProcessorCountMinusOneWorkersOnceEnabled)
{
    SetProcessorCount(3);
    ShutdownThreadPool();
    EnableThreadPool();
    GSGenericThreadActionObject* pool = GetStartedThreadPool();
    EXPECT_EQ(pool, GetThreadPool());
    // One of the three processors is left to the caller, which works on task 0 itself.
    EXPECT_EQ(pool->GetWorkerCount(), 2);
    EXPECT_EQ(ChooseThreadPool(nullptr), pool);
    // With true, no pool given means the process-wide one. With false it means none, and the job
    // stays serial.
    EXPECT_EQ(SelectThreadPoolForJob(nullptr, true), pool);
    EXPECT_EQ(SelectThreadPoolForJob(nullptr, false), nullptr);
    EXPECT_EQ(SelectThreadPoolForJob(pool, false), pool);

    // Busy: the strict choice does not queue behind other work.
    Gate gate;
    // One entry on one worker is enough for the pool to count as busy, although the second worker
    // is free.
    pool->EnqueueOnThread(0, new GateAction(&gate, nullptr));
    EXPECT_EQ(SelectThreadPoolForJob(nullptr, true), nullptr);
    EXPECT_EQ(SelectThreadPoolForJob(pool, true), nullptr);
    gate.Open();
    // The gate is a local of this test, so the action has to be done with it before the test goes
    // on to its end.
    pool->WaitUntilIdle();

    // After a shutdown the next job starts workers again with the current count.
    SetProcessorCount(2);
    ShutdownThreadPool();
    EXPECT_EQ(GetThreadPool()->GetWorkerCount(), 0);
    EXPECT_EQ(GetStartedThreadPool()->GetWorkerCount(), 1);
    // No workers are left for the program's exit.
    ShutdownThreadPool();
    // A count of -1 means not determined, so the next question works it out again and the value
    // set here does not carry over.
    SetProcessorCount(-1);
}

TEST(ProcessWidePool, ThreadsAskingAtOnceStartTheWorkersOnlyOnce)
{
    SetProcessorCount(4);
    ShutdownThreadPool();
    EnableThreadPool();
    std::atomic<int> ready{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 8; ++i)
        askers.emplace_back([&ready] {
            ++ready;
            // Each thread waits until all eight are there, so that their calls meet as closely as
            // possible. If more than one of them started workers, the count below would exceed 4 -
            // 1 = 3.
            SpinUntil([&ready] { return ready.load() == 8; });
            GetStartedThreadPool();
        });
    for (auto& asker : askers)
        asker.join();
    EXPECT_EQ(GetThreadPool()->GetWorkerCount(), 3);
    ShutdownThreadPool();
    SetProcessorCount(-1);
}

TEST(ProcessWidePool, WithOneProcessorThereAreNoWorkers)
{
    SetProcessorCount(1);
    ShutdownThreadPool();
    EnableThreadPool();
    GSGenericThreadActionObject* pool = GetStartedThreadPool();
    // The pool exists but is empty, so splits give one part and the strict choice answers null
    // even though nothing keeps the pool busy.
    EXPECT_EQ(pool->GetWorkerCount(), 0);
    EXPECT_EQ(pool->SplitRows({1000, 1000}, 1, nullptr), 1);
    EXPECT_EQ(pool->SplitRange(1000, 1, nullptr), 1);
    EXPECT_EQ(SelectThreadPoolForJob(nullptr, true), nullptr);
    SetProcessorCount(-1);
}

TEST(ProcessWidePool, AfterStopThreadPoolJobsRunSerially)
{
    SetProcessorCount(3);
    ShutdownThreadPool();
    EnableThreadPool();
    EXPECT_EQ(GetStartedThreadPool()->GetWorkerCount(), 2);
    // Unlike a shutdown, this also keeps later requests from starting workers. The pool is still
    // returned, with no workers, so callers need no special case.
    StopThreadPool();
    EXPECT_EQ(GetStartedThreadPool()->GetWorkerCount(), 0);
    // Also when the pool had not started yet: after the application's end nothing starts.
    ShutdownThreadPool();
    StopThreadPool();
    EXPECT_EQ(GetStartedThreadPool()->GetWorkerCount(), 0);
    // Started again only through a shutdown, as the "processors" mode does.
    ShutdownThreadPool();
    SetProcessorCount(-1);
}

// ---- processor count ------------------------------------------------------------------------------

namespace {

// Gives each test an empty settings folder and an undetermined processor count, and puts both back
// afterwards.
class ProcessorMarkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* base = std::getenv("QM_TEST_TMP");
        // The process id keeps test programs that run at the same time apart. The folder is
        // removed first in case an earlier process with the same id left one behind.
        m_folder = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                   ("processor-markers-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        m_savedSettings = GetSettingsFolder();
        SetSettingsFolder(GSFileSpec(GSString((m_folder.string() + "/").c_str())));
        // Without this a count found earlier would be kept, and the markers would not be looked
        // at.
        SetProcessorCount(-1);
    }
    void TearDown() override
    {
        SetSettingsFolder(m_savedSettings);
        SetProcessorCount(-1);
        std::filesystem::remove_all(m_folder);
    }
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the count is asked for.
    void Touch(const char* name) { std::ofstream(m_folder / name) << "x"; }

    std::filesystem::path m_folder;
    GSFileSpec m_savedSettings;
};

} // namespace

TEST_F(ProcessorMarkers, Proc1WinsOverProc2)
{
    Touch("proc1");
    Touch("proc2");
    // Both markers are present, so the smaller count takes precedence.
    EXPECT_EQ(GetProcessorCount(), 1);
}

TEST_F(ProcessorMarkers, Proc2GivesTwo)
{
    Touch("proc2");
    EXPECT_EQ(GetProcessorCount(), 2);
}

TEST_F(ProcessorMarkers, WithoutMarkersTheSystemCountIsUsedAndKept)
{
    std::int32_t count = GetProcessorCount();
    EXPECT_EQ(count, platform::UsableProcessorCount());
    EXPECT_GE(count, 1);
    // Determined once: a marker that appears later changes nothing until the count is set.
    Touch("proc1");
    EXPECT_EQ(GetProcessorCount(), count);
    // A count that is set replaces the kept one at once, and the marker, which is still there,
    // does not override it.
    SetProcessorCount(5);
    EXPECT_EQ(GetProcessorCount(), 5);
}

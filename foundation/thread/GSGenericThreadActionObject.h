#pragma once
// Parallel jobs. A GSGenericThreadActionObject is a task that calls a function with its band
// rectangle and the job's user data; the same class serves as a pool of worker threads, whose
// own task part is the part of a job run on the calling thread.
//
// A job is split into at most workers + 1 parts: a number of tasks (RunParallel) or horizontal
// bands of a rectangle (RunOnRectBands). Parts 1 to n-1 are queued on the workers, part 0 runs on
// the calling thread; a non-zero result of part 0 cancels the others, and the call returns when
// every worker is idle. A pool is used from one thread at a time (in practice the main thread);
// waiting for a pool from one of its own workers would never end and must not be done.
//
// The process-wide pool starts processor count minus one workers on its first job after the
// application has enabled it; worker threads never get it (ChooseThreadPool), so work started
// inside a task runs serially. Callers treat a null pool as a request to run serially: they call
// the callback once themselves, with no task and the empty rectangle.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "foundation/thread/GSThreadedClockInterface.h"

#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class GSGenericThreadActionObject;
class GSQueuedThread;

// The task's callback: (the task or null, its band rectangle, the user data); a non-zero result
// asks to stop the job (only part 0's result is looked at).
using GSThreadCallback = std::uint16_t (*)(GSGenericThreadActionObject* task, GSTRect<std::int32_t>* rect,
                                           void* userData);

// Band starts of SplitRows (bands + 1 values, the last being the end) and part starts of
// SplitRange (parts + 1 values); up to 33 values are kept inside the array.
using GSBandStarts = GSFixArray<std::int32_t, 33>;
using GSRangeStarts = GSFixArray<std::int64_t, 33>;

class GSGenericThreadActionObject : public GSThreadActionObject, public GSThreadedClockInterface
{
public:
    // A pool without workers; its task part has index 0, no callback and the empty rectangle.
    GSGenericThreadActionObject();
    // A task of a job.
    GSGenericThreadActionObject(std::int32_t index, GSThreadCallback callback,
                                const GSTRect<std::int32_t>& rect, void* userData);
    // A pool stops its workers.
    ~GSGenericThreadActionObject() override;
    GSGenericThreadActionObject(const GSGenericThreadActionObject&) = delete;
    GSGenericThreadActionObject& operator=(const GSGenericThreadActionObject&) = delete;

    // ---- the task part ---------------------------------------------------------------------------

    // Calls the callback with (this task, its rectangle, its user data) and keeps its result.
    void Execute() override;
    // The task's stop flag (the progress interface's test reads the same flag).
    using GSThreadActionObject::IsCancelled;
    std::int32_t GetTaskIndex() const { return m_index; }
    const GSTRect<std::int32_t>& GetRect() const { return m_rect; }
    void* GetUserData() const { return m_userData; }
    std::uint16_t GetResult() const { return m_result; }

    // ---- workers ---------------------------------------------------------------------------------

    // Adds n workers (n < 0: processor count minus one; nothing for n <= 0 after that).
    void StartThreads(std::int32_t n);
    // Adds one worker and starts its thread. A thread that cannot be started raises a
    // std::system_error; the worker is then taken out of the pool again.
    void AddWorkerThread();
    // Puts the stop marker on every worker, joins their threads and frees the workers; the pool
    // can be started again afterwards. Calling it from one of the pool's own workers raises a
    // std::system_error (resource deadlock).
    void StopThreads();
    std::int32_t GetWorkerCount() const { return static_cast<std::int32_t>(m_workers.Count()); }
    GSQueuedThread* GetWorker(std::int32_t i) const;

    // Queues an action on worker i (a valid index), clearing its stop flag first; null is the stop
    // marker. When the action cannot be queued (no memory), it runs at once on the calling thread.
    void EnqueueOnThread(std::int32_t i, GSThreadActionObject* action);
    // EnqueueOnThread on the worker with the fewest entries (the higher index on a tie); the pool
    // needs at least one worker.
    void EnqueueOnLeastBusyThread(GSThreadActionObject* action);
    // True when any worker's queue is not empty.
    bool IsBusy() const;
    void WaitUntilIdle();
    void WaitWorkerIdle(std::int32_t i);
    // Takes an action queued on worker i out again, unless the worker has already taken it to
    // run; true when it was taken out.
    bool WithdrawFromThread(std::int32_t i, GSThreadActionObject* action);
    // Cancels every worker's running action (dropping the entries queued behind it with
    // dropQueued) and the pool's own task part.
    void CancelAll(bool dropQueued);
    // The same for worker i only; the pool's task part is not touched.
    void CancelWorker(std::int32_t i, bool dropQueued);
    // When any queue is not empty: CancelAll (true), then WaitUntilIdle.
    void CancelAndWait();

    // ---- splitting ---------------------------------------------------------------------------------

    // The number of horizontal bands for a job over an area of the given size, each of at least
    // minimumPixels pixels where the height allows, at most workers + 1; starts, when given,
    // receives bands + 1 row values (the last one the height).
    std::int32_t SplitRows(const GSTSize<std::int32_t>& size, std::int64_t minimumPixels,
                           GSBandStarts* starts) const;
    // The number of parts of count items, each of at least `minimum` items (below 1 counts as 1),
    // at most workers + 1; starts, when given, receives parts + 1 values (the last one count).
    // One part when those values cannot be stored.
    std::int64_t SplitRange(std::int64_t count, std::int64_t minimum, GSRangeStarts* starts) const;
    // The band starts of SplitRows for n bands (below 1 counts as 1) over the height of size; one
    // band when the starts of n bands cannot be stored.
    static void SplitHeightIntoBands(const GSTSize<std::int32_t>& size, std::int32_t n, GSBandStarts& starts);

    // ---- running jobs ------------------------------------------------------------------------------

    // Runs count tasks (the pool needs at least count - 1 workers) with the empty rectangle; task 0
    // on the calling thread. Task 0's result.
    [[nodiscard]] std::uint16_t RunParallel(std::int32_t count, GSThreadCallback callback, void* userData);
    // Runs the bands of SplitRows over the rectangle; band 0 on the calling thread. Band 0's
    // result.
    [[nodiscard]] std::uint16_t RunOnRectBands(const GSTRect<std::int32_t>& rect, std::int64_t minimumPixels,
                                               GSThreadCallback callback, void* userData);

private:
    void PrepareTaskPart(std::int32_t index, GSThreadCallback callback, const GSTRect<std::int32_t>& rect,
                         void* userData);
    // Runs the pool's own task part on the calling thread, then cancels the others when it
    // answered non-zero and waits until every worker is idle (also when it threw).
    [[nodiscard]] std::uint16_t RunTaskPartAndWait(bool wait);
    bool IsOwnWorkerThread() const;

    std::int32_t m_index = 0;
    GSThreadCallback m_callback = nullptr;
    GSTRect<std::int32_t> m_rect{};
    void* m_userData = nullptr;
    std::uint16_t m_result = 0;

    GSFixObjectArray m_workers;
    GSFixArray<std::thread*, 32> m_threads;
    std::vector<std::thread*> m_joinList;
    mutable std::mutex m_poolMutex;
};

// ---- the process-wide pool ---------------------------------------------------------------------

// The process-wide pool, built on first use and stopped at process exit.
GSGenericThreadActionObject* GetThreadPool();
// Allows the process-wide pool to start its workers (the application does so once it has
// launched); until then every job runs on the calling thread.
void EnableThreadPool();
bool IsThreadPoolEnabled();
// The process-wide pool, its processor count minus one workers started on the first call after
// EnableThreadPool (once, also when several threads ask at the same time).
GSGenericThreadActionObject* GetStartedThreadPool();
// Stops the process-wide pool's workers; the next GetStartedThreadPool starts them again.
void ShutdownThreadPool();
// Stops the process-wide pool's workers for good (application exit): no worker starts again.
void StopThreadPool();
// The pool a job uses: for null the started process-wide pool, except on a worker thread (null:
// run serially); any other pool unchanged.
GSGenericThreadActionObject* ChooseThreadPool(GSGenericThreadActionObject* pool);
// The stricter choice of jobs that must not queue behind other work (see the source).
GSGenericThreadActionObject* SelectThreadPoolForJob(GSGenericThreadActionObject* pool, bool parallel);

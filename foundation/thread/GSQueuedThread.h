#pragma once
// One worker thread of a pool with its queue of thread actions. Entry 0 of the queue is the
// action being run or about to be run, so the queue's length counts the running action; a null
// entry is the stop marker, on which the worker loop ends. The queue is guarded by the worker's
// mutex; no lock is held while an action runs.

#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class GSThreadActionObject;

class GSQueuedThread : public GSObject
{
public:
    GSQueuedThread();
    ~GSQueuedThread() override;
    GSQueuedThread(const GSQueuedThread&) = delete;
    GSQueuedThread& operator=(const GSQueuedThread&) = delete;

    // The worker loop (on the worker thread): runs the queued actions in order until it takes the
    // stop marker. The thread gets its own thread dictionary and autorelease pool for the loop's
    // life; the pool is drained after every action.
    void Run();
    // The thread entry: runs the worker's loop.
    static void QueuedThreadEntry(GSQueuedThread* worker);

    // Appends an action (retained; null is the stop marker) and wakes the worker. 0, or 1 when it
    // could not be stored (nothing was queued).
    [[nodiscard]] GSStatus Enqueue(GSThreadActionObject* action);
    // Removes entry 0; when the queue is then empty, wakes those who wait for the worker to be
    // idle.
    void FinishCurrentAction();
    // Waits until the queue holds an entry and stores entry 0 (retained) in `out`, after giving
    // back what `out` held.
    void WaitForCurrentAction(GSThreadActionObject*& out);

    // Takes a queued action out again when the worker has not taken it to run yet (the worker
    // may be asleep, or busy with an earlier entry); true when it was taken out (and released).
    bool Withdraw(GSThreadActionObject* action);

    // The number of entries (the running action included).
    std::int64_t GetQueueLength() const;
    bool IsIdle() const { return GetQueueLength() == 0; }
    // Waits until the queue is empty.
    void WaitUntilIdle();
    // Under the worker's mutex: when the queue is not empty, cancels entry 0 and, with
    // dropQueued, removes the entries behind it, the last first.
    void CancelQueued(bool dropQueued);

private:
    // After an action the worker looks for the next one for a short while before it sleeps:
    // band jobs come in bursts (one per fill or per pass), and a thread woken from sleep starts
    // tens of microseconds late, as long as a whole small job.
    void AwaitWorkBriefly() const;
    void PublishLength() { m_length.store(m_queue.Count(), std::memory_order_release); }

    mutable std::mutex m_mutex;
    // The queue's length, also readable without the lock (written under it).
    std::atomic<std::int64_t> m_length{0};
    // Whether the worker holds entry 0 to run it (from taking it until it is finished).
    bool m_holding = false;
    std::condition_variable m_workAvailable;
    std::condition_variable m_idle;
    GSTFixObjectArray<16> m_queue;
};

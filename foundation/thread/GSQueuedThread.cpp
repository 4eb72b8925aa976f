// A worker thread and its queue.

#include "foundation/thread/GSQueuedThread.h"

#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSThreadActionObject.h"
#include "foundation/thread/GSThreadSupport.h"

#include <chrono>
#include <thread>

namespace {

// How long a worker looks for more work after an action, and for how many of its rounds it only
// pauses before it also yields its processor to other threads.
constexpr std::chrono::microseconds kLookForWork{100};
constexpr std::uint32_t kPauseRounds = 2048;

inline void PauseBriefly()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Gives back the reference a holder keeps when the scope ends.
struct HeldAction
{
    GSThreadActionObject* action = nullptr;
    ~HeldAction()
    {
        if (action)
            action->Release();
    }
};

} // namespace

GSQueuedThread::GSQueuedThread() = default;

GSQueuedThread::~GSQueuedThread() = default;

void GSQueuedThread::QueuedThreadEntry(GSQueuedThread* worker)
{
    worker->Run();
    // The pool's reference keeps the worker alive until the thread has been joined.
}

GSStatus GSQueuedThread::Enqueue(GSThreadActionObject* action)
{
    GSStatus status;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        status = m_queue.InsertObject(-1, action);
        PublishLength();
    }
    if (status == 0)
        m_workAvailable.notify_all();
    return status;
}

void GSQueuedThread::FinishCurrentAction()
{
    GSObject* finished = nullptr;
    bool idle = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.Count() > 0) {
            // Taken out under the lock, released after it: the action's destructor may do
            // anything, except use this queue's lock.
            finished = m_queue[0];
            m_queue.RemoveAt(0);
        }
        m_holding = false;
        PublishLength();
        idle = m_queue.Count() == 0;
    }
    if (idle)
        m_idle.notify_all();
    if (finished)
        finished->Release();
}

void GSQueuedThread::WaitForCurrentAction(GSThreadActionObject*& out)
{
    if (out) {
        out->Release();
        out = nullptr;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_workAvailable.wait(lock, [this] { return m_queue.Count() > 0; });
    out = static_cast<GSThreadActionObject*>(m_queue[0]);
    if (out)
        out->Retain();
    m_holding = true;
}

bool GSQueuedThread::Withdraw(GSThreadActionObject* action)
{
    GSObject* removed = nullptr;
    bool idle = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::int64_t i = m_holding ? 1 : 0; i < m_queue.Count(); ++i) {
            if (m_queue[i] == action) {
                removed = m_queue[i];
                m_queue.RemoveAt(i);
                break;
            }
        }
        if (!removed)
            return false;
        PublishLength();
        idle = m_queue.Count() == 0;
    }
    if (idle)
        m_idle.notify_all();
    removed->Release();
    return true;
}

void GSQueuedThread::AwaitWorkBriefly() const
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + kLookForWork;
    for (std::uint32_t round = 1;; ++round) {
        if (m_length.load(std::memory_order_acquire) > 0)
            return;
        if (round % 64 == 0 && Clock::now() >= until)
            return;
        // Pausing keeps the wait cheap for a sibling hardware thread; yielding later lets other
        // threads of a busy machine have the processor.
        if (round < kPauseRounds)
            PauseBriefly();
        else
            std::this_thread::yield();
    }
}

std::int64_t GSQueuedThread::GetQueueLength() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.Count();
}

void GSQueuedThread::WaitUntilIdle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.Count() == 0; });
}

void GSQueuedThread::CancelQueued(bool dropQueued)
{
    // Dropped entries are taken out under the lock and given back after it.
    GSFixArray<GSObject*, 16> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.Count() == 0)
            return;
        if (auto* running = static_cast<GSThreadActionObject*>(m_queue[0]))
            running->Cancel();
        while (dropQueued && m_queue.Count() > 1) {
            std::int64_t last = m_queue.Count() - 1;
            GSObject* object = m_queue[last];
            m_queue.RemoveAt(last);
            if (object && dropped.Append(object) != 0)
                object->Release();
        }
        PublishLength();
    }
    for (GSObject* object : dropped)
        object->Release();
}

void GSQueuedThread::Run()
{
    CreateThreadDictionary();
    {
        GSAutoreleasePool pool;
        GSThreadActionObject* action = nullptr;
        for (;;) {
            WaitForCurrentAction(action);
            if (!action) {
                // The stop marker stays in the queue: nothing is run any more.
                break;
            }
            {
                HeldAction held{action};
                action = nullptr;
                try {
                    held.action->Execute();
                } catch (...) {
                    // Task bodies report their failures through their results; an exception that
                    // leaves one ends only that action, not the worker.
                }
            }
            FinishCurrentAction();
            pool.Drain();
            AwaitWorkBriefly();
        }
    }
    DeleteThreadDictionary();
}

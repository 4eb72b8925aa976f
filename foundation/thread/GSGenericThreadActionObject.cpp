// Tasks, pools of worker threads and the process-wide pool.

#include "foundation/thread/GSGenericThreadActionObject.h"

#include "foundation/services/GSDataFileSearch.h"
#include "foundation/thread/GSQueuedThread.h"
#include "foundation/thread/GSThreadSupport.h"
#include "platform/system/SystemInfo.h"

#include <atomic>
#include <cassert>
#include <climits>
#include <cmath>
#include <new>
#include <system_error>

// ---- tasks -----------------------------------------------------------------------------------------

GSGenericThreadActionObject::GSGenericThreadActionObject()
{
    // The task part's progress interface stops once the task's own stop flag is set.
    SetThreadAction(this);
}

GSGenericThreadActionObject::GSGenericThreadActionObject(std::int32_t index, GSThreadCallback callback,
                                                         const GSTRect<std::int32_t>& rect, void* userData)
    : m_index(index), m_callback(callback), m_rect(rect), m_userData(userData)
{
    SetThreadAction(this);
}

GSGenericThreadActionObject::~GSGenericThreadActionObject()
{
    StopThreads();
}

void GSGenericThreadActionObject::Execute()
{
    m_result = 0;
    if (m_callback)
        m_result = m_callback(this, &m_rect, m_userData);
}

void GSGenericThreadActionObject::PrepareTaskPart(std::int32_t index, GSThreadCallback callback,
                                                  const GSTRect<std::int32_t>& rect, void* userData)
{
    ClearCancel();
    m_index = index;
    m_callback = callback;
    m_rect = rect;
    m_userData = userData;
    m_result = 0;
}

// ---- workers ---------------------------------------------------------------------------------------

void GSGenericThreadActionObject::StartThreads(std::int32_t n)
{
    if (n < 0)
        n = GetProcessorCount() - 1;
    if (n <= 0)
        return;
    // Reserving is only a head start: AddWorkerThread checks every insertion itself.
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        (void)m_threads.Reserve(m_threads.Count() + n);
    }
    (void)m_workers.Reserve(m_workers.Count() + n);
    for (std::int32_t i = 0; i < n; ++i)
        AddWorkerThread();
}

void GSGenericThreadActionObject::AddWorkerThread()
{
    auto* worker = new GSQueuedThread();
    if (m_workers.InsertObject(-1, worker) != 0) {
        delete worker;
        throw std::bad_alloc();
    }
    std::lock_guard<std::mutex> lock(m_poolMutex);
    std::thread* thread = nullptr;
    try {
        thread = new std::thread(&GSQueuedThread::QueuedThreadEntry, worker);
        if (m_threads.Append(thread) != 0)
            throw std::bad_alloc();
        m_joinList.push_back(thread);
    } catch (...) {
        // The worker without a running thread leaves the pool again.
        if (thread) {
            // Ends the worker's thread (a null task is its stop request). Its queue is still
            // empty, and its own room holds 16 entries, so the request cannot fail to be stored.
            (void)worker->Enqueue(nullptr);
            thread->join();
            for (std::int64_t i = m_threads.Count() - 1; i >= 0; --i)
                if (m_threads[i] == thread)
                    m_threads.RemoveAt(i);
            delete thread;
        }
        m_workers.RemoveObjectAt(m_workers.Count() - 1);
        throw;
    }
}

bool GSGenericThreadActionObject::IsOwnWorkerThread() const
{
    std::thread::id self = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(m_poolMutex);
    for (std::thread* thread : m_threads)
        if (thread->get_id() == self)
            return true;
    return false;
}

void GSGenericThreadActionObject::StopThreads()
{
    if (m_workers.Count() == 0)
        return;
    if (IsOwnWorkerThread())
        throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    for (std::int32_t i = GetWorkerCount() - 1; i >= 0; --i)
        EnqueueOnThread(i, nullptr);
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        for (std::thread* thread : m_threads)
            if (thread->joinable())
                thread->join();
    }
    for (std::int64_t i = m_threads.Count() - 1; i >= 0; --i) {
        std::thread* thread = m_threads[i];
        {
            std::lock_guard<std::mutex> lock(m_poolMutex);
            for (std::size_t j = m_joinList.size(); j-- > 0;)
                if (m_joinList[j] == thread)
                    m_joinList.erase(m_joinList.begin() + static_cast<std::ptrdiff_t>(j));
        }
        delete thread;
    }
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        m_threads.ReleaseStorage();
    }
    m_workers.Clear();
}

GSQueuedThread* GSGenericThreadActionObject::GetWorker(std::int32_t i) const
{
    return static_cast<GSQueuedThread*>(m_workers[i]);
}

void GSGenericThreadActionObject::EnqueueOnThread(std::int32_t i, GSThreadActionObject* action)
{
    assert(i >= 0 && i < GetWorkerCount());
    if (action)
        action->ClearCancel();
    if (GetWorker(i)->Enqueue(action) != 0 && action) {
        // No room in the queue: the work is done here rather than lost.
        action->Retain();
        action->Execute();
        action->Release();
    }
}

void GSGenericThreadActionObject::EnqueueOnLeastBusyThread(GSThreadActionObject* action)
{
    std::int32_t count = GetWorkerCount();
    assert(count > 0);
    std::int32_t chosen = 0;
    if (count >= 2) {
        std::int64_t best = INT_MAX;
        for (std::int32_t i = count - 1; i >= 0; --i) {
            std::int64_t length = GetWorker(i)->GetQueueLength();
            if (length < best) {
                best = length;
                chosen = i;
            }
        }
    }
    EnqueueOnThread(chosen, action);
}

bool GSGenericThreadActionObject::IsBusy() const
{
    for (std::int32_t i = 0; i < GetWorkerCount(); ++i)
        if (!GetWorker(i)->IsIdle())
            return true;
    return false;
}

void GSGenericThreadActionObject::WaitUntilIdle()
{
    assert(!IsOwnWorkerThread());
    for (std::int32_t i = GetWorkerCount() - 1; i >= 0; --i)
        GetWorker(i)->WaitUntilIdle();
}

void GSGenericThreadActionObject::WaitWorkerIdle(std::int32_t i)
{
    assert(!IsOwnWorkerThread());
    GetWorker(i)->WaitUntilIdle();
}

bool GSGenericThreadActionObject::WithdrawFromThread(std::int32_t i, GSThreadActionObject* action)
{
    assert(i >= 0 && i < GetWorkerCount());
    return action && GetWorker(i)->Withdraw(action);
}

void GSGenericThreadActionObject::CancelAll(bool dropQueued)
{
    for (std::int32_t i = GetWorkerCount() - 1; i >= 0; --i)
        GetWorker(i)->CancelQueued(dropQueued);
    Cancel();
}

void GSGenericThreadActionObject::CancelWorker(std::int32_t i, bool dropQueued)
{
    GetWorker(i)->CancelQueued(dropQueued);
}

void GSGenericThreadActionObject::CancelAndWait()
{
    if (!IsBusy())
        return;
    CancelAll(true);
    WaitUntilIdle();
}

// ---- splitting ---------------------------------------------------------------------------------------

std::int32_t GSGenericThreadActionObject::SplitRows(const GSTSize<std::int32_t>& size,
                                                    std::int64_t minimumPixels, GSBandStarts* starts) const
{
    std::int64_t workers = GetWorkerCount();
    std::int64_t bands = 1;
    if (workers > 0 && size.height >= 1) {
        std::int64_t rowsPerBand;
        if (size.width >= minimumPixels)
            rowsPerBand = 1;
        else if (size.width < 1)
            rowsPerBand = size.height;
        else
            rowsPerBand = minimumPixels / size.width;
        bands = size.height / rowsPerBand;
        if (bands > workers + 1)
            bands = workers + 1;
        if (bands < 1)
            bands = 1;
    }
    if (starts) {
        SplitHeightIntoBands(size, static_cast<std::int32_t>(bands), *starts);
        // Fewer bands when the starts could not be stored (see SplitHeightIntoBands).
        bands = starts->Count() - 1;
    }
    return static_cast<std::int32_t>(bands);
}

void GSGenericThreadActionObject::SplitHeightIntoBands(const GSTSize<std::int32_t>& size, std::int32_t n,
                                                       GSBandStarts& starts)
{
    if (n < 1)
        n = 1;
    starts.ReleaseStorage();
    // Without room for every start the job runs as one band, whose two values the array's own
    // room always holds; with the room reserved no Append below can fail.
    if (starts.Reserve(n + 1) != 0)
        n = 1;
    // Accumulated in single precision, so that the bands come out as the callers expect them.
    const float step = static_cast<float>(size.height) / static_cast<float>(n);
    float start = 0.0f;
    for (std::int32_t i = 0; i < n; ++i) {
        (void)starts.Append(static_cast<std::int32_t>(std::floor(static_cast<double>(start) + 0.49)));
        start += step;
    }
    (void)starts.Append(size.height);
}

std::int64_t GSGenericThreadActionObject::SplitRange(std::int64_t count, std::int64_t minimum,
                                                     GSRangeStarts* starts) const
{
    if (minimum < 1)
        minimum = 1;
    std::int64_t workers = GetWorkerCount();
    std::int64_t parts = 1;
    if (workers > 0) {
        parts = count / minimum;
        if (parts > workers + 1)
            parts = workers + 1;
        if (parts < 1)
            parts = 1;
    }
    if (starts) {
        starts->ReleaseStorage();
        // As for bands: one part when the starts cannot all be stored, and no Append can fail once
        // the room is reserved.
        if (starts->Reserve(parts + 1) != 0)
            parts = 1;
        std::int64_t step = count / parts;
        for (std::int64_t i = 0; i < parts; ++i)
            (void)starts->Append(i * step);
        (void)starts->Append(count);
    }
    return parts;
}

// ---- running jobs ------------------------------------------------------------------------------------

std::uint16_t GSGenericThreadActionObject::RunTaskPartAndWait(bool wait)
{
    try {
        Execute();
    } catch (...) {
        // The other parts may use what the caller holds: they end before the exception leaves.
        CancelAll(false);
        WaitUntilIdle();
        throw;
    }
    if (!wait)
        return m_result;
    if (m_result != 0) {
        for (std::int32_t i = GetWorkerCount() - 1; i >= 0; --i)
            GetWorker(i)->CancelQueued(false);
        Cancel();
    }
    WaitUntilIdle();
    return m_result;
}

std::uint16_t GSGenericThreadActionObject::RunParallel(std::int32_t count, GSThreadCallback callback,
                                                       void* userData)
{
    assert(count - 1 <= GetWorkerCount());
    const GSTRect<std::int32_t> empty{};
    for (std::int32_t i = 1; i < count; ++i) {
        // A task without a worker of its own (more tasks than workers + 1) runs here.
        auto* task = i <= GetWorkerCount() ? new (std::nothrow)
                                                 GSGenericThreadActionObject(i, callback, empty, userData)
                                           : nullptr;
        if (!task) {
            GSGenericThreadActionObject here(i, callback, empty, userData);
            here.Execute();
            continue;
        }
        task->Retain();
        EnqueueOnThread(i - 1, task);
        // The queue now holds the only reference.
        task->Release();
    }
    PrepareTaskPart(0, callback, empty, userData);
    return RunTaskPartAndWait(count > 1);
}

std::uint16_t GSGenericThreadActionObject::RunOnRectBands(const GSTRect<std::int32_t>& rect,
                                                          std::int64_t minimumPixels,
                                                          GSThreadCallback callback, void* userData)
{
    GSBandStarts starts;
    std::int32_t n = SplitRows(GSTSize<std::int32_t>{rect.width, rect.height}, minimumPixels, &starts);
    auto band = [&](std::int32_t j) {
        return GSTRect<std::int32_t>{rect.x, rect.y + starts[j], rect.width, starts[j + 1] - starts[j]};
    };
    for (std::int32_t j = 1; j < n; ++j) {
        auto* task = new (std::nothrow) GSGenericThreadActionObject(j, callback, band(j), userData);
        if (!task) {
            GSGenericThreadActionObject here(j, callback, band(j), userData);
            here.Execute();
            continue;
        }
        task->Retain();
        EnqueueOnThread(j - 1, task);
        task->Release();
    }
    PrepareTaskPart(0, callback, band(0), userData);
    return RunTaskPartAndWait(true);
}

// ---- the process-wide pool -------------------------------------------------------------------------

namespace {

std::atomic<bool> g_poolEnabled{false};
std::atomic<bool> g_poolStarted{false};
std::atomic<std::int32_t> g_processorCount{-1};

// Starting and stopping the process-wide pool's workers happen under this lock, so that two
// threads asking for the pool at once start its workers only once.
std::mutex& PoolStartMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

GSGenericThreadActionObject* GetThreadPool()
{
    static GSGenericThreadActionObject pool;
    return &pool;
}

void EnableThreadPool()
{
    g_poolEnabled.store(true, std::memory_order_release);
}

bool IsThreadPoolEnabled()
{
    return g_poolEnabled.load(std::memory_order_acquire);
}

GSGenericThreadActionObject* GetStartedThreadPool()
{
    GSGenericThreadActionObject* pool = GetThreadPool();
    if (g_poolEnabled.load(std::memory_order_acquire) && !g_poolStarted.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(PoolStartMutex());
        if (!g_poolStarted.load(std::memory_order_relaxed)) {
            // Marked started also when a thread cannot be started, so that the failure is not
            // repeated on every job; the workers that did start serve.
            struct MarkStarted
            {
                ~MarkStarted() { g_poolStarted.store(true, std::memory_order_release); }
            } mark;
            std::int32_t workers = GetProcessorCount() - 1;
            if (workers > 0)
                pool->StartThreads(workers);
        }
    }
    return pool;
}

void ShutdownThreadPool()
{
    std::lock_guard<std::mutex> lock(PoolStartMutex());
    GetThreadPool()->StopThreads();
    g_poolStarted.store(false, std::memory_order_release);
}

void StopThreadPool()
{
    std::lock_guard<std::mutex> lock(PoolStartMutex());
    GetThreadPool()->StopThreads();
    // Also when the pool never started: after the application's end no worker starts.
    g_poolStarted.store(true, std::memory_order_release);
}

GSGenericThreadActionObject* ChooseThreadPool(GSGenericThreadActionObject* pool)
{
    bool worker = !IsOutsideWorkerThread();
    if (!pool)
        return worker ? nullptr : GetStartedThreadPool();
    if (pool == GetThreadPool() && worker)
        return nullptr;
    return pool;
}

GSGenericThreadActionObject* SelectThreadPoolForJob(GSGenericThreadActionObject* pool, bool parallel)
{
    bool worker = !IsOutsideWorkerThread();
    if (!pool) {
        if (!parallel || worker)
            return nullptr;
        GSGenericThreadActionObject* shared = GetStartedThreadPool();
        if (shared->GetWorkerCount() < 1 || shared->IsBusy())
            return nullptr;
        return shared;
    }
    if (pool == GetThreadPool())
        return worker || pool->IsBusy() ? nullptr : pool;
    return pool;
}

// ---- processor count -----------------------------------------------------------------------------

std::int32_t GetProcessorCount()
{
    std::int32_t count = g_processorCount.load(std::memory_order_acquire);
    if (count != -1)
        return count;
    // Marker files fix the count; their content is not read.
    if (FindDataFile(true, GSString("proc1"), GSString()).IsSet())
        count = 1;
    else if (FindDataFile(true, GSString("proc2"), GSString()).IsSet())
        count = 2;
    else
        count = platform::UsableProcessorCount();
    g_processorCount.store(count, std::memory_order_release);
    return count;
}

void SetProcessorCount(std::int32_t count)
{
    g_processorCount.store(count, std::memory_order_release);
}

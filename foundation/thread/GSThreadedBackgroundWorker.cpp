// Background runs of a panel's job.

#include "foundation/thread/GSThreadedBackgroundWorker.h"

#include <atomic>

namespace {

// Serial numbers of runs, unique in the process.
std::atomic<std::uint64_t> g_nextRunSerial{1};

} // namespace

GSThreadedBackgroundWorker::Delegate::~Delegate() = default;

GSThreadedBackgroundWorker::ActionObject::~ActionObject()
{
    ReleaseObjectField(m_job);
}

void GSThreadedBackgroundWorker::ActionObject::Execute()
{
    if (m_job)
        m_job->Execute();
    // Read only after the job has returned, so a cancel during the work still counts. Without a
    // job the run ends as not finished and the user info is null.
    bool finished = m_job && !m_job->IsCancelled();
    // The run is handed over with the posting, so it lives until the main thread has seen it.
    GSObject* self = this;
    GetDefaultNotificationCenter()->PostFromAnyThread(
        FinishedNotificationName(), self, finished ? self : nullptr, GSNotificationCenter::kHandOverObject);
}

void GSThreadedBackgroundWorker::ActionObject::Cancel()
{
    GSThreadActionObject::Cancel();
    // The job polls its own flag, not the run's, and Execute judges the outcome by the job's flag,
    // so the request has to reach both.
    if (m_job)
        m_job->Cancel();
}

const GSString& GSThreadedBackgroundWorker::FinishedNotificationName()
{
    static const GSString name("GSBackgroundThreadFinished");
    return name;
}

GSThreadedBackgroundWorker::GSThreadedBackgroundWorker(Delegate* delegate)
    : m_delegate(delegate), m_finishDelegate(this, &GSThreadedBackgroundWorker::RunFinished)
{
}

GSThreadedBackgroundWorker::~GSThreadedBackgroundWorker()
{
    CancelRun();
    m_pool.StopThreads();
    m_finishDelegate.StopObservingAll(GetDefaultNotificationCenter());
    ReleaseObjectField(m_currentRun);
    ReleaseObjectField(m_job);
}

void GSThreadedBackgroundWorker::SetJob(GSThreadActionObject* job)
{
    AssignRetained(m_job, job);
}

void GSThreadedBackgroundWorker::StartThread()
{
    m_pool.StartThreads(1);
}

GSStatus GSThreadedBackgroundWorker::StartRun()
{
    if (!m_job)
        return 1;
    GSObject* copy = m_job->Clone();
    auto* clone = static_cast<GSThreadActionObject*>(copy);
    if (clone)
        clone->Retain();
    CancelRun();

    std::uint64_t serial = g_nextRunSerial.fetch_add(1, std::memory_order_relaxed);
    auto* run = new ActionObject(serial);
    run->Retain();
    // The field takes over the reference retained above; CancelRun has already emptied it, so no
    // earlier run is overwritten.
    m_currentRun = run;
    m_currentSerial = serial;
    // The previous run is cancelled even when cloning failed. The new run then stays current
    // without a job, unobserved and unqueued, until the next CancelRun releases it.
    if (!clone)
        return 1;
    run->SetJob(clone);
    clone->Release();

    // Observing comes before queuing: a short job could otherwise post its end before anyone
    // listens.
    m_finishDelegate.Observe(GetDefaultNotificationCenter(), FinishedNotificationName(),
                             static_cast<GSObject*>(run));
    if (m_pool.GetWorkerCount() == 0)
        m_pool.StartThreads(1);
    m_pool.EnqueueOnThread(0, run);
    return 0;
}

void GSThreadedBackgroundWorker::CancelRun()
{
    if (!m_currentRun)
        return;
    m_finishDelegate.StopObserving(GetDefaultNotificationCenter(), FinishedNotificationName(),
                                   static_cast<GSObject*>(m_currentRun));
    m_pool.CancelAll(true);
    // Serials start at 1, so 0 matches no run.
    m_currentSerial = 0;
    ReleaseObjectField(m_currentRun);
}

void GSThreadedBackgroundWorker::WaitForRun()
{
    m_pool.WaitUntilIdle();
}

void GSThreadedBackgroundWorker::StopThread()
{
    CancelRun();
    m_pool.StopThreads();
}

void GSThreadedBackgroundWorker::RunFinished(const GSString&, void* sender, void* userInfo)
{
    auto* run = static_cast<ActionObject*>(static_cast<GSObject*>(sender));
    // If run 5 was cancelled and run 6 is current, a late message from run 5 ends here and leaves
    // run 6 untouched.
    if (!run || run != m_currentRun || run->GetSerial() != m_currentSerial)
        return;
    GSThreadActionObject* jobClone = run->GetJob();
    // Releasing the run below may destroy it, and its destructor gives back the clone; this
    // reference keeps the clone alive for the delegate.
    if (jobClone)
        jobClone->Retain();
    m_finishDelegate.StopObserving(GetDefaultNotificationCenter(), FinishedNotificationName(),
                                   static_cast<GSObject*>(run));
    // The run is forgotten before the delegate is called, so a delegate that calls StartRun finds
    // no current run to cancel and its new run is not cleared afterwards.
    m_currentSerial = 0;
    ReleaseObjectField(m_currentRun);
    // A cancelled job arrives with null user info: the run is still cleaned up, but the delegate
    // is not told.
    if (userInfo && m_delegate && jobClone)
        m_delegate->BackgroundWorkerDidFinish(this, jobClone);
    if (jobClone)
        jobClone->Release();
}

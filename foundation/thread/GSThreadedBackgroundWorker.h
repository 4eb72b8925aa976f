#pragma once
// One job at a time in the background for a panel: starting a new run cancels the running one,
// each run works on a private copy (clone) of the job object, and the owner is told on the main
// thread when a run that was not cancelled has finished. The worker has a private pool of one
// worker thread. Every operation is for the main thread.
//
// Runs carry serial numbers that are never used twice in the process: the end of a run is
// recognised by its serial number, so that a late message of an earlier run (of this worker or of
// one that lived before at the same address) never counts as the end of the current one.

#include "foundation/object/GSNotificationCenter.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "foundation/thread/GSThreadActionObject.h"

#include <cstdint>

class GSThreadedBackgroundWorker
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate();
        // A run that was not cancelled has finished; jobClone is the copy it worked on.
        virtual void BackgroundWorkerDidFinish(GSThreadedBackgroundWorker* worker,
                                               GSThreadActionObject* jobClone) = 0;
    };

    // One run: executes the job clone, then posts "GSBackgroundThreadFinished" (sender: the run;
    // user info: the run, or null when the job was cancelled).
    class ActionObject : public GSThreadActionObject
    {
    public:
        explicit ActionObject(std::uint64_t serial) : m_serial(serial) {}
        ~ActionObject() override;
        void Execute() override;
        // Sets its own stop flag and the job clone's.
        void Cancel() override;

        // The clone (retained).
        void SetJob(GSThreadActionObject* jobClone) { AssignRetained(m_job, jobClone); }
        GSThreadActionObject* GetJob() const { return m_job; }
        std::uint64_t GetSerial() const { return m_serial; }

    private:
        GSThreadActionObject* m_job = nullptr;
        std::uint64_t m_serial;
    };

    // The name of the notification a run posts when it ends.
    static const GSString& FinishedNotificationName();

    explicit GSThreadedBackgroundWorker(Delegate* delegate);
    // Cancels the run, stops the worker thread, releases the run and the job.
    ~GSThreadedBackgroundWorker();
    GSThreadedBackgroundWorker(const GSThreadedBackgroundWorker&) = delete;
    GSThreadedBackgroundWorker& operator=(const GSThreadedBackgroundWorker&) = delete;

    // Replaces the job (retained).
    void SetJob(GSThreadActionObject* job);
    GSThreadActionObject* GetJob() const { return m_job; }
    // Starts one worker thread (each call adds one).
    void StartThread();
    // Starts a run of a clone of the job, cancelling the previous run; 0 when queued, 1 when
    // there is no job or it could not be cloned. Without a worker thread one is started.
    [[nodiscard]] GSStatus StartRun();
    // Cancels and forgets the current run, without waiting.
    void CancelRun();
    // Waits until the worker thread is idle.
    void WaitForRun();
    // CancelRun, then stops the worker thread.
    void StopThread();

    ActionObject* GetCurrentRun() const { return m_currentRun; }

private:
    void RunFinished(const GSString& name, void* sender, void* userInfo);

    Delegate* m_delegate;
    GSGenericThreadActionObject m_pool;
    GSThreadActionObject* m_job = nullptr;
    ActionObject* m_currentRun = nullptr;
    std::uint64_t m_currentSerial = 0;
    GSNotificationDelegateTemp<GSThreadedBackgroundWorker> m_finishDelegate;
};

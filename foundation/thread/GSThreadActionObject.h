#pragma once
// The unit of work handed to a worker thread: an action object whose work is Execute, with a stop
// flag that other threads set to ask the running work to end early. The work looks at the flag
// itself (IsCancelled), directly or through a progress interface bound to the action.

#include "foundation/object/GSActionObject.h"

#include <atomic>
#include <cstdint>

class GSThreadActionObject : public GSActionObject
{
    GS_DECLARE_RUNTIME_CLASS(GSThreadActionObject)

public:
    GSThreadActionObject() = default;
    // A copy starts with a clear stop flag.
    GSThreadActionObject(const GSThreadActionObject& other) : GSActionObject(other) {}
    GSThreadActionObject& operator=(const GSThreadActionObject&) { return *this; }
    ~GSThreadActionObject() override;

    // The work.
    virtual void Execute() = 0;
    // Performing a thread action (queued on the application) runs its work.
    void Perform() override { Execute(); }

    // Sets the stop flag; subclasses extend it (for example to pass the request on to a job).
    // Called by other threads, sometimes while a worker's queue is locked: an override must not
    // enqueue on or wait for the worker that runs the action.
    virtual void Cancel();
    // Clears the stop flag.
    virtual void ClearCancel();

    // The stop flag: 0 run, 1 stop requested.
    std::int32_t GetStopFlag() const noexcept { return m_stop.load(std::memory_order_relaxed); }
    bool IsCancelled() const noexcept { return GetStopFlag() != 0; }

private:
    std::atomic<std::int32_t> m_stop{0};
};

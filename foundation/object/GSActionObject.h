#pragma once
// The toolkit's unit of deferred work: a reference-counted object with one abstract operation,
// Perform, that the application runs later on the main thread.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSActionObject : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSActionObject)

public:
    // Flag bits.
    enum : std::uint32_t {
        kQueued = 0x1, // posted and not yet performed
        kIdle = 0x2,   // in the application's idle list
    };

    GSActionObject() = default;
    ~GSActionObject() override;

    virtual void Perform() = 0;
    // Clears the queued bit and performs the action; answers 1.
    virtual std::int16_t PerformQueued();
    // True when the other action object has exactly this object's runtime class; subclasses
    // refine it.
    virtual bool IsEqualAction(const GSActionObject* other) const;

    // Queues the action to be performed once after `delay` milliseconds on the main thread; the
    // queued actions that IsEqualAction calls equal are dropped first. The queue keeps the action
    // alive until it ran or was dropped. Without an application nothing is queued.
    void PostAction(std::uint32_t delay);
    // The same, keeping the equal actions that wait already.
    void PostActionKeepingOthers(std::uint32_t delay);
    // Puts the action first in the application's idle list: it is performed on every idle pass.
    void StartIdleAction();
    // Takes it out of the idle list (with onlyIfListed, only when it is listed).
    void StopIdleAction(bool onlyIfListed);

    // Appends an action to the application's list of pending actions (which retains it) for the
    // main thread to perform once; may be called on any thread. Null is ignored, and so is every
    // action while no application object exists.
    static void AddPendingAction(GSActionObject* action);
    // Removes an action from that list (which releases it).
    static void RemovePendingAction(GSActionObject* action);

    std::uint32_t GetFlags() const { return m_flags; }
    void ClearQueued() { m_flags &= ~std::uint32_t(kQueued); }
    bool IsQueued() const { return (m_flags & kQueued) != 0; }
    bool IsIdleActionRunning() const { return (m_flags & kIdle) != 0; }

private:
    std::uint32_t m_flags = 0;
};

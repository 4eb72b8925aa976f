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

    // Appends an action to the application's list of pending actions (which retains it) for the
    // main thread to perform once; may be called on any thread. Null is ignored, and so is every
    // action while no application object exists.
    static void AddPendingAction(GSActionObject* action);
    // Removes an action from that list (which releases it).
    static void RemovePendingAction(GSActionObject* action);

    std::uint32_t GetFlags() const { return m_flags; }
    void ClearQueued() { m_flags &= ~std::uint32_t(kQueued); }

private:
    std::uint32_t m_flags = 0;
};

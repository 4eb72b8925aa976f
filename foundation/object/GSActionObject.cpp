// Deferred action objects.

#include "foundation/object/GSActionObject.h"

#include "foundation/services/GSApplicationServices.h"

// Hands actions to the application's timed, idle and pending lists and keeps flag bits for the
// first two. Posting sets the queued bit, which PerformQueued clears again; the idle bit lasts
// from StartIdleAction to StopIdleAction. The pending list touches neither bit, so IsQueued says
// nothing about it.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSActionObject, GSObject)

GSActionObject::~GSActionObject() = default;

std::int16_t GSActionObject::PerformQueued()
{
    // Cleared before Perform, so that an action which posts itself again while running keeps its
    // new queued bit.
    ClearQueued();
    Perform();
    return 1;
}

bool GSActionObject::IsEqualAction(const GSActionObject* other) const
{
    return other && other->GetRuntimeClass() == GetRuntimeClass();
}

void GSActionObject::AddPendingAction(GSActionObject* action)
{
    if (!action)
        return;
    if (GSApplicationServices* application = GetApplicationServices())
        application->AddDeferredAction(action);
}

void GSActionObject::RemovePendingAction(GSActionObject* action)
{
    if (!action)
        return;
    if (GSApplicationServices* application = GetApplicationServices())
        application->RemoveDeferredAction(action);
}

void GSActionObject::PostAction(std::uint32_t delay)
{
    GSApplicationServices* application = GetApplicationServices();
    if (!application)
        return;
    m_flags |= kQueued;
    application->AddTimedAction(this, delay, true);
}

void GSActionObject::PostActionKeepingOthers(std::uint32_t delay)
{
    GSApplicationServices* application = GetApplicationServices();
    if (!application)
        return;
    m_flags |= kQueued;
    application->AddTimedAction(this, delay, false);
}

void GSActionObject::StartIdleAction()
{
    GSApplicationServices* application = GetApplicationServices();
    if (!application)
        return;
    m_flags |= kIdle;
    application->AddIdleAction(this);
}

void GSActionObject::StopIdleAction(bool onlyIfListed)
{
    // The bit goes even when no application exists or the action is not listed; onlyIfListed
    // guards just the removal below.
    m_flags &= ~std::uint32_t(kIdle);
    GSApplicationServices* application = GetApplicationServices();
    if (!application)
        return;
    if (!onlyIfListed || application->IsIdleAction(this))
        application->RemoveIdleAction(this);
}

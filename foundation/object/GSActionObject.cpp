// Deferred action objects.

#include "foundation/object/GSActionObject.h"

#include "foundation/services/GSApplicationServices.h"

GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSActionObject, GSObject)

GSActionObject::~GSActionObject() = default;

std::int16_t GSActionObject::PerformQueued()
{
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

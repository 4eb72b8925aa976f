// Deferred action objects.

#include "foundation/object/GSActionObject.h"

#include "app/application/GSApplication.h"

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
    if (GSApplication* application = GSApplication::GetApplication())
        application->AddDeferredAction(action);
}

void GSActionObject::RemovePendingAction(GSActionObject* action)
{
    if (!action)
        return;
    if (GSApplication* application = GSApplication::GetApplication())
        application->RemoveDeferredAction(action);
}

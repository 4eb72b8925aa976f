// The attribute base.

#include "foundation/object/GSAttribute.h"

// Gives attribute classes their defaults: equality by runtime class alone, and dictionary calls
// that answer 1 unless a subclass overrides them.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSAttribute, GSObject)

bool GSAttribute::IsEqual(const GSAttribute& other) const
{
    return other.GetRuntimeClass() == GetRuntimeClass();
}

GSStatus GSAttribute::ReadFromDictionary(const GSString&, const GSObjectDictionary&)
{
    return 1;
}

GSStatus GSAttribute::WriteToDictionary(const GSString&, GSObjectDictionary&) const
{
    return 1;
}

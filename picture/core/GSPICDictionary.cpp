// The picture value kind of the object dictionary and its typed access.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "picture/core/GSPICObject.h"

#include <new>

GS_IMPLEMENT_RUNTIME_CLASS(GSPICObject, GSObject)

GSStatus GSPICObject::WriteValue(GSFile* file)
{
    return m_value.WriteTo(file);
}

GSStatus GSPICObject::ReadValue(GSFile* file)
{
    // The 2 asks PIC::Read for system stores; a nonzero attribute under ForceMemPicsKey turns it
    // back to 0.
    return m_value.Read(file, 2);
}

GSObject* GSDictionaryValueKind<PIC>::NewObject(const PIC& value)
{
    return new (std::nothrow) GSPICObject(value);
}

// The result points into the dictionary's own object, so it must not outlive that entry; null
// means no match.
const PIC* GSDictionaryValueKind<PIC>::Find(const GSObjectDictionary& dictionary, const GSString& key)
{
    const auto* object =
        static_cast<const GSPICObject*>(dictionary.FindValue(key, &GSPICObject::s_runtimeClass));
    return object ? &object->Value() : nullptr;
}

// The line style value kind of the object dictionary and its typed access.

#include "drawing/style/GSLineStyleObject.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"

#include <new>

GS_IMPLEMENT_RUNTIME_CLASS(GSLineStyleObject, GSObject)

GSStatus GSLineStyleObject::WriteValue(GSFile* file)
{
    return m_value.Write(file);
}

GSStatus GSLineStyleObject::ReadValue(GSFile* file)
{
    return m_value.Read(file);
}

void GSObjectDictionary::SetLineStyle(const GSString& key, const GSLineStyle& value)
{
    StoreValue(key, new (std::nothrow) GSLineStyleObject(value));
}

const GSLineStyle& GSObjectDictionary::GetLineStyleRef(const GSString& key, const GSLineStyle& defaultValue) const
{
    const auto* object = static_cast<const GSLineStyleObject*>(FindValue(key, &GSLineStyleObject::s_runtimeClass));
    return object ? object->Value() : defaultValue;
}

GSLineStyle GSObjectDictionary::GetLineStyle(const GSString& key, const GSLineStyle& defaultValue) const
{
    return GetLineStyleRef(key, defaultValue);
}

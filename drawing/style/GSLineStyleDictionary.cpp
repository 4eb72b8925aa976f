// The line style value kind of the object dictionary and its typed access.

#include "drawing/style/GSLineStyleObject.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"

#include <new>

// Lets an object dictionary hold line styles by wrapping each in a value object, which archives
// through the style's own Write and Read.
GS_IMPLEMENT_RUNTIME_CLASS(GSLineStyleObject, GSObject)

GSStatus GSLineStyleObject::WriteValue(GSFile* file)
{
    return m_value.Write(file);
}

GSStatus GSLineStyleObject::ReadValue(GSFile* file)
{
    return m_value.Read(file);
}

GSObject* GSDictionaryValueKind<GSLineStyle>::NewObject(const GSLineStyle& value)
{
    // Null when the allocation fails, since nothrow new does not throw.
    return new (std::nothrow) GSLineStyleObject(value);
}

const GSLineStyle* GSDictionaryValueKind<GSLineStyle>::Find(const GSObjectDictionary& dictionary,
                                                            const GSString& key)
{
    // The cast itself checks nothing; it relies on the class passed to FindValue.
    const auto* object =
        static_cast<const GSLineStyleObject*>(dictionary.FindValue(key, &GSLineStyleObject::s_runtimeClass));
    // Points into the found object, so it must not outlive that object.
    return object ? &object->Value() : nullptr;
}

GSLineStyle GSDictionaryValueKind<GSLineStyle>::Convert(const GSObjectDictionary& dictionary,
                                                        const GSString& key, const GSLineStyle& defaultValue)
{
    // Returned by value, so unlike Find's pointer the result does not depend on the stored
    // object's lifetime.
    return dictionary.GetLineStyleRef(key, defaultValue);
}

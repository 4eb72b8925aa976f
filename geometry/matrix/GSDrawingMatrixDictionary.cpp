// The drawing matrix value kind of the object dictionary and its typed access.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "geometry/matrix/GSDrawingMatrixObject.h"

#include <new>

// Stores a drawing matrix as a dictionary value and reads it back by key. The value object leaves
// archiving to the matrix itself, while the typed access creates objects, finds them by key and
// class, and can build a matrix from a plain float array.
GS_IMPLEMENT_RUNTIME_CLASS(GSDrawingMatrixObject, GSObject)

GSStatus GSDrawingMatrixObject::WriteValue(GSFile* file)
{
    return m_value.Write(file);
}

GSStatus GSDrawingMatrixObject::ReadValue(GSFile* file)
{
    return m_value.Read(file);
}

// ---- typed access -----------------------------------------------------------------------------------

GSObject* GSDictionaryValueKind<GSDrawingMatrix>::NewObject(const GSDrawingMatrix& value)
{
    // Gives null when the allocation fails, because nothrow new does not throw.
    return new (std::nothrow) GSDrawingMatrixObject(value);
}

const GSDrawingMatrix* GSDictionaryValueKind<GSDrawingMatrix>::Find(const GSObjectDictionary& dictionary,
                                                                    const GSString& key)
{
    // The cast relies on the runtime class passed to FindValue. The result points into the found
    // object, so it must not outlive that object.
    const auto* object = static_cast<const GSDrawingMatrixObject*>(
        dictionary.FindValue(key, &GSDrawingMatrixObject::s_runtimeClass));
    return object ? &object->Value() : nullptr;
}

GSDrawingMatrix GSDictionaryValueKind<GSDrawingMatrix>::Convert(const GSObjectDictionary& dictionary,
                                                                const GSString& key,
                                                                const GSDrawingMatrix& defaultValue)
{
    // UndefinedMatrix stands for a missing value, so a stored matrix equal to it also falls
    // through to the float array.
    GSDrawingMatrix matrix = dictionary.GetMatrixRef(key, GSDrawingMatrix::UndefinedMatrix);
    if (!matrix.IsEqual(GSDrawingMatrix::UndefinedMatrix))
        return matrix;
    GSDynaArray<float> values = dictionary.GetFloatArray(key);
    auto count = static_cast<std::int32_t>(values.Count());
    // The limit is tested on the full count, since the cast above may narrow it.
    if (values.Count() > 9 || !IsValidMatrixArray(values.Elements(), count))
        return defaultValue;
    return matrix.SetFromArray(values.Elements(), count, false);
}

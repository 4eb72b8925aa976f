// The key and value objects of the object dictionary: runtime classes, key equality and the
// archive forms.

#include "foundation/archive/GSDictionaryValues.h"

#include "foundation/archive/GSDictionaryArrayForm.h"

#include "foundation/archive/GSFileObjectTable.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileCompressor.h"

#include <cmath>
#include <cstring>
#include <type_traits>

// Keys and values share one envelope: WriteTaggedValue and ReadTaggedValue frame a payload with
// object version 0x100 and tag 1, and the classes supply only the payload. Keys pass theirs
// directly as a lambda, while values go through GSDictionaryValueBase, whose Write and Read call
// the virtual WriteValue and ReadValue. A payload has no field names, so both methods of a pair
// must handle the same fields in the same order and width. The array classes at the end take their
// payload from GSDictionaryArrayForm.h.
GS_IMPLEMENT_ABSTRACT_RUNTIME_CLASS(GSObjectDictionaryKey, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSLongDictionaryKey, GSObjectDictionaryKey)
GS_IMPLEMENT_RUNTIME_CLASS(GSStringDictionaryKey, GSObjectDictionaryKey)

GS_IMPLEMENT_RUNTIME_CLASS(GSLongObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSULongObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSFloatObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSDoubleObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSPointerObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSStringObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSRPointObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSRPoint3Object, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSRSizeObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSRRectObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSRectObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSSizeObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSFileSpecObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSObjectDictionaryObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSBufferObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSFloatArrayObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSLongArrayObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSStringArrayObject, GSObject)
GS_IMPLEMENT_RUNTIME_CLASS(GSDictionaryArrayObject, GSObject)

namespace {

// The object form shared by keys and values: version 0x100, tag 1 with the payload, end.
template <class WritePayload> [[nodiscard]] GSStatus WriteTaggedValue(GSFile* file, WritePayload writePayload)
{
    // The payload lambdas dereference file without a check of their own, so a null file has to be
    // turned away before one of them runs.
    if (!file)
        return 1;
    GSTagWriter writer(file);
    // The chain stops at the first failing step, and nothing takes back what was written before
    // it.
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || writePayload() != 0 ||
        writer.EndTag() != 0 || writer.EndObject() != 0)
        return 1;
    return 0;
}

// Reads the object form: tag 1 through the payload reader (whose failure ends the read with its
// status), other tags skipped, 0 at the end of the object.
template <class ReadPayload> [[nodiscard]] GSStatus ReadTaggedValue(GSFile* file, ReadPayload readPayload)
{
    if (!file)
        return 1;
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    // If tag 1 is handed over twice, the payload is read twice and the later value stands.
    return reader.ReadFields([&](std::int32_t tag) { return tag == 1 ? readPayload() : reader.SkipTag(); });
}

// A float coordinate that must fit an int32: NaN and values at or beyond +-2147483648 become 0.
float ClampCoordinate(float value)
{
    // The test is negated because NaN fails both comparisons and so lands in the 0 branch; asking
    // for values outside the range instead would let it through. Both bounds are powers of two and
    // exact as floats: 2147483520, the next float below the upper bound, passes, and 2147483648
    // becomes 0.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0.0f;
    return value;
}

std::int32_t ClearExtremeCoordinate(std::int32_t value)
{
    // Just the two exact extremes are cleared; 2147483646 passes unchanged.
    return (value == INT32_MAX || value == INT32_MIN) ? 0 : value;
}

} // namespace

// ---- keys ---------------------------------------------------------------------------------------

bool GSLongDictionaryKey::IsEqualKey(const GSObjectDictionaryKey* other) const
{
    // The class comparison must come before the cast, which is valid only for an object of this
    // class. It also keeps a long key from matching a string key such as "5".
    return other && other->GetRuntimeClass() == GetRuntimeClass() &&
           static_cast<const GSLongDictionaryKey*>(other)->m_value == m_value;
}

GSStatus GSLongDictionaryKey::Write(GSFile* file)
{
    return WriteTaggedValue(file, [&] { return file->WriteLong(m_value); });
}

GSStatus GSLongDictionaryKey::Read(GSFile* file)
{
    return ReadTaggedValue(file, [&] { return file->ReadLong(m_value); });
}

bool GSStringDictionaryKey::IsEqualKey(const GSObjectDictionaryKey* other) const
{
    // As with long keys, the null and class checks guard the cast. The comparison is by bytes, so
    // texts differing only in case are different keys.
    return other && other->GetRuntimeClass() == GetRuntimeClass() &&
           static_cast<const GSStringDictionaryKey*>(other)->m_value.CompareBytes(m_value) == 0;
}

GSStatus GSStringDictionaryKey::Write(GSFile* file)
{
    return WriteTaggedValue(file, [&] { return m_value.Write(*file); });
}

GSStatus GSStringDictionaryKey::Read(GSFile* file)
{
    return ReadTaggedValue(file, [&] { return m_value.Read(*file); });
}

// ---- values -------------------------------------------------------------------------------------

GSStatus GSDictionaryValueBase::Write(GSFile* file)
{
    // The null check in WriteTaggedValue runs before the virtual call, which is why the WriteValue
    // overrides below use file unchecked.
    return WriteTaggedValue(file, [&] { return WriteValue(file); });
}

GSStatus GSDictionaryValueBase::Read(GSFile* file)
{
    // What a failed read leaves behind depends on the override: the point, size and rectangle
    // classes keep their old value, whereas the array classes have already emptied theirs.
    return ReadTaggedValue(file, [&] { return ReadValue(file); });
}

GSStatus GSLongObject::WriteValue(GSFile* file)
{
    return file->WriteLong(m_value);
}

GSStatus GSLongObject::ReadValue(GSFile* file)
{
    return file->ReadLong(m_value);
}

GSStatus GSULongObject::WriteValue(GSFile* file)
{
    return file->WriteULong(m_value);
}

GSStatus GSULongObject::ReadValue(GSFile* file)
{
    return file->ReadULong(m_value);
}

GSStatus GSFloatObject::WriteValue(GSFile* file)
{
    return file->WriteFloat(m_value);
}

GSStatus GSFloatObject::ReadValue(GSFile* file)
{
    return file->ReadFloat(m_value);
}

GSStatus GSDoubleObject::WriteValue(GSFile* file)
{
    return file->WriteDouble(m_value);
}

GSStatus GSDoubleObject::ReadValue(GSFile* file)
{
    return file->ReadDouble(m_value);
}

GSStatus GSPointerObject::WriteValue(GSFile* file)
{
    // The address is widened to 64 bits by way of uintptr_t, so the payload has the same size
    // whatever the pointer width.
    return file->WriteLongLong(static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(m_value)));
}

GSStatus GSPointerObject::ReadValue(GSFile* file)
{
    // The bits are consumed before the session is looked at, so the stream stays in step even when
    // the pointer is dropped.
    std::int64_t bits = 0;
    if (file->ReadLongLong(bits) != 0)
        return 1;
    // A pointer names memory of the process that wrote it: only an in-process copy may use it.
    GSFileObjectTable* session = file->GetObjectTable();
    // Having no open session counts like a session that is not an in-process copy: the value
    // becomes null and the read still succeeds.
    m_value = session && session->IsInProcessCopy()
                  ? reinterpret_cast<void*>(static_cast<std::uintptr_t>(bits))
                  : nullptr;
    return 0;
}

GSStatus GSStringObject::WriteValue(GSFile* file)
{
    return m_value.Write(*file);
}

GSStatus GSStringObject::ReadValue(GSFile* file)
{
    return m_value.Read(*file);
}

GSStatus GSRPointObject::WriteValue(GSFile* file)
{
    // The || stops at the first failed write and reduces a nonzero status to 1.
    return file->WriteFloat(m_value.x) || file->WriteFloat(m_value.y) ? 1 : 0;
}

GSStatus GSRPointObject::ReadValue(GSFile* file)
{
    // Reading into a local keeps m_value whole: if x arrives and y fails, the old point stays.
    GSTPoint<float> point;
    if (file->ReadFloat(point.x) != 0 || file->ReadFloat(point.y) != 0)
        return 1;
    // Each component is judged alone: a stored (3e9, 12.5) becomes (0, 12.5).
    m_value = {ClampCoordinate(point.x), ClampCoordinate(point.y)};
    return 0;
}

GSStatus GSRPoint3Object::WriteValue(GSFile* file)
{
    return file->WriteFloat(m_value.x) || file->WriteFloat(m_value.y) || file->WriteFloat(m_value.z) ? 1 : 0;
}

GSStatus GSRPoint3Object::ReadValue(GSFile* file)
{
    GSTPoint3<float> point;
    if (file->ReadFloat(point.x) != 0 || file->ReadFloat(point.y) != 0 || file->ReadFloat(point.z) != 0)
        return 1;
    // Unlike the two-dimensional point, the components are stored as read, NaN and huge values
    // included.
    m_value = point;
    return 0;
}

GSStatus GSRSizeObject::WriteValue(GSFile* file)
{
    return file->WriteFloat(m_value.width) || file->WriteFloat(m_value.height) ? 1 : 0;
}

GSStatus GSRSizeObject::ReadValue(GSFile* file)
{
    GSTSize<float> size;
    if (file->ReadFloat(size.width) != 0 || file->ReadFloat(size.height) != 0)
        return 1;
    // No range check applies to sizes, so a negative width comes through as stored.
    m_value = size;
    return 0;
}

GSStatus GSRRectObject::WriteValue(GSFile* file)
{
    return file->WriteFloat(m_value.x) || file->WriteFloat(m_value.y) || file->WriteFloat(m_value.width) ||
                   file->WriteFloat(m_value.height)
               ? 1
               : 0;
}

GSStatus GSRRectObject::ReadValue(GSFile* file)
{
    GSTRect<float> rect;
    if (file->ReadFloat(rect.x) != 0 || file->ReadFloat(rect.y) != 0 || file->ReadFloat(rect.width) != 0 ||
        file->ReadFloat(rect.height) != 0)
        return 1;
    // Only the origin is clamped: a stored (NaN, 10, 5e9, 20) becomes (0, 10, 5e9, 20).
    m_value = {ClampCoordinate(rect.x), ClampCoordinate(rect.y), rect.width, rect.height};
    return 0;
}

GSStatus GSRectObject::WriteValue(GSFile* file)
{
    // The order x, y, width, height is the archive form; ReadValue relies on it.
    return file->WriteLong(m_value.x) || file->WriteLong(m_value.y) || file->WriteLong(m_value.width) ||
                   file->WriteLong(m_value.height)
               ? 1
               : 0;
}

GSStatus GSRectObject::ReadValue(GSFile* file)
{
    GSTRect<std::int32_t> rect;
    if (file->ReadLong(rect.x) != 0 || file->ReadLong(rect.y) != 0 || file->ReadLong(rect.width) != 0 ||
        file->ReadLong(rect.height) != 0)
        return 1;
    // The extremes are cleared in the origin only: x = INT32_MIN with y = 40 gives (0, 40), while
    // a width of INT32_MAX is kept.
    m_value = {ClearExtremeCoordinate(rect.x), ClearExtremeCoordinate(rect.y), rect.width, rect.height};
    return 0;
}

GSStatus GSSizeObject::WriteValue(GSFile* file)
{
    return file->WriteLong(m_value.width) || file->WriteLong(m_value.height) ? 1 : 0;
}

GSStatus GSSizeObject::ReadValue(GSFile* file)
{
    GSTSize<std::int32_t> size;
    if (file->ReadLong(size.width) != 0 || file->ReadLong(size.height) != 0)
        return 1;
    m_value = size;
    return 0;
}

GSStatus GSFileSpecObject::WriteValue(GSFile* file)
{
    return m_value.Write(*file);
}

GSStatus GSFileSpecObject::ReadValue(GSFile* file)
{
    return m_value.Read(*file);
}

GSStatus GSObjectDictionaryObject::WriteValue(GSFile* file)
{
    return m_value.Write(file);
}

GSStatus GSObjectDictionaryObject::ReadValue(GSFile* file)
{
    // This object goes along as the second argument, which the Read used for dictionary elements
    // of an array does not take.
    return m_value.ReadEntries(file, this);
}

// The macro needs m_value to be a GSDynaArray whose element type has a GSDictionaryArrayElement
// specialisation. Reading empties the array first, and a failure partway can leave the elements
// that had arrived by then.
GS_IMPLEMENT_DICTIONARY_ARRAY_VALUE_IO(GSBufferObject)
GS_IMPLEMENT_DICTIONARY_ARRAY_VALUE_IO(GSFloatArrayObject)
GS_IMPLEMENT_DICTIONARY_ARRAY_VALUE_IO(GSLongArrayObject)
GS_IMPLEMENT_DICTIONARY_ARRAY_VALUE_IO(GSStringArrayObject)
GS_IMPLEMENT_DICTIONARY_ARRAY_VALUE_IO(GSDictionaryArrayObject)

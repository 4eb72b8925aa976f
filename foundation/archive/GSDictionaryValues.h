#pragma once
// The key and value objects of GSObjectDictionary. Each holds one plain value, registers a
// runtime class under its own name (so the archive can re-create it by name) and archives
// itself as one tagged object: object version 0x100, tag 1 with the value, end of object.
//
// Keys: GSLongDictionaryKey (an int32) and GSStringDictionaryKey (a string); a key equals another
// of the same runtime class with an equal value (strings byte for byte).
//
// Values: numbers, texts, pointers, points, sizes, rectangles, file specs, nested dictionaries
// and arrays. The value kinds of other subsystems (colours, curves, matrices, fonts, line styles,
// pictures) define their value objects beside their value types in the same form.

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;

// ---- keys ---------------------------------------------------------------------------------------

class GSObjectDictionaryKey : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSObjectDictionaryKey)

public:
    // True when the other key has this key's runtime class and an equal value.
    virtual bool IsEqualKey(const GSObjectDictionaryKey* other) const = 0;
};

class GSLongDictionaryKey : public GSObjectDictionaryKey
{
    GS_DECLARE_RUNTIME_CLASS(GSLongDictionaryKey)

public:
    explicit GSLongDictionaryKey(std::int32_t value = 0) noexcept : m_value(value) {}

    bool IsEqualKey(const GSObjectDictionaryKey* other) const override;
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    std::int32_t Value() const { return m_value; }
    void SetValue(std::int32_t value) { m_value = value; }

private:
    std::int32_t m_value;
};

class GSStringDictionaryKey : public GSObjectDictionaryKey
{
    GS_DECLARE_RUNTIME_CLASS(GSStringDictionaryKey)

public:
    GSStringDictionaryKey() = default;
    // The copy shares the string's buffer.
    explicit GSStringDictionaryKey(const GSString& value) : m_value(value) {}

    bool IsEqualKey(const GSObjectDictionaryKey* other) const override;
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

    const GSString& Value() const { return m_value; }
    void SetValue(const GSString& value) { m_value = value; }

private:
    GSString m_value;
};

// ---- values -------------------------------------------------------------------------------------

// The object form of every value class: object version 0x100, tag 1 with the payload (written and
// read by WriteValue and ReadValue), end of object; other tags are skipped when reading, and
// without a tag 1 the value stays as it was.
class GSDictionaryValueBase : public GSObject
{
public:
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;

protected:
    [[nodiscard]] virtual GSStatus ReadValue(GSFile* file) = 0;
    [[nodiscard]] virtual GSStatus WriteValue(GSFile* file) = 0;
};

// A value class holding one value of type T.
template <class T> class GSDictionaryValueObject : public GSDictionaryValueBase
{
public:
    using ValueType = T;

    GSDictionaryValueObject() = default;
    explicit GSDictionaryValueObject(const T& value) : m_value(value) {}

    const T& Value() const { return m_value; }
    T& Value() { return m_value; }
    void SetValue(const T& value) { m_value = value; }

protected:
    T m_value{};
};

// Declares a value class: its runtime class and the payload operations. The value kinds of other
// areas use it beside their value type, then define the record (GS_IMPLEMENT_RUNTIME_CLASS with
// base GSObject), ReadValue and WriteValue:
//     GS_DECLARE_DICTIONARY_VALUE_CLASS(GSColorObject, GSColor)
//     GS_IMPLEMENT_RUNTIME_CLASS(GSColorObject, GSObject)
//     GSStatus GSColorObject::WriteValue(GSFile* file) { return m_value.Write(*file); }
#define GS_DECLARE_DICTIONARY_VALUE_CLASS(Class, Type)                                                       \
    class Class : public GSDictionaryValueObject<Type>                                                       \
    {                                                                                                        \
        GS_DECLARE_RUNTIME_CLASS(Class)                                                                      \
                                                                                                             \
    public:                                                                                                  \
        using GSDictionaryValueObject<Type>::GSDictionaryValueObject;                                        \
                                                                                                             \
    protected:                                                                                               \
        [[nodiscard]] GSStatus ReadValue(GSFile* file) override;                                             \
        [[nodiscard]] GSStatus WriteValue(GSFile* file) override;                                            \
    };

GS_DECLARE_DICTIONARY_VALUE_CLASS(GSLongObject, std::int32_t)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSULongObject, std::uint32_t)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSFloatObject, float)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSDoubleObject, double)
// The pointer's bit pattern; meaningful only inside the process that stored it, so it is read
// back only in the session of an in-process copy (GSObject::CopyTo) and as null elsewhere.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSPointerObject, void*)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSStringObject, GSString)
// Reading turns a NaN component, or one outside the int32 range, into 0.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSRPointObject, GSTPoint<float>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSRPoint3Object, GSTPoint3<float>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSRSizeObject, GSTSize<float>)
// Reading treats the origin as GSRPointObject does.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSRRectObject, GSTRect<float>)
// Reading turns 0x7FFFFFFF and 0x80000000 in the origin into 0.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSRectObject, GSTRect<std::int32_t>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSSizeObject, GSTSize<std::int32_t>)
// The path only: the spec's attribute dictionary is not archived.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSFileSpecObject, GSFileSpec)
// The embedded dictionary in its own archive form.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSObjectDictionaryObject, GSObjectDictionary)
// Arrays (growth step -100, storage shared copy on write). Archive form: an inner object version,
// the element count and the elements, without tags of its own.
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSBufferObject, GSDynaArray<unsigned char>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSFloatArrayObject, GSDynaArray<float>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSLongArrayObject, GSDynaArray<std::int32_t>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSStringArrayObject, GSDynaArray<GSString>)
GS_DECLARE_DICTIONARY_VALUE_CLASS(GSDictionaryArrayObject, GSDynaArray<GSObjectDictionary>)

// The attribute dictionaries of file specs and file streams (a stream opened on a spec receives a
// copy of the spec's attributes): the operations both share, and the stream's own.

#include "foundation/file/GSFileAttributes.h"

#include "foundation/file/GSFile.h"

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"

namespace {

// Reserved as the "no value" mark, so it can't be stored: SetLong with -2147483648 removes the
// key, and GetLong then hands back the caller's default. The smallest number that can be kept is
// -2147483647.
constexpr std::int32_t kRemoveValue = INT32_MIN; // 0x80000000

// The default of reference lookups: it must outlive the reference handed back.
const GSFileSpec& NoSpec()
{
    static const GSFileSpec none;
    return none;
}

// Reading, writing and removing the base spec all take the key from here, so they can't drift
// apart.
GSString BaseFileSpecKey()
{
    return GSString("GSFileBaseFileSpec");
}

} // namespace

// ---- the shared attribute operations ----------------------------------------------------------------

namespace gs::file_attributes {

// The pointer comes in by reference so that a new dictionary lands in the owner's own field. Call
// this only when something will be stored, as the removing branches of the setters never create a
// dictionary.
GSObjectDictionary& Ensure(GSObjectDictionary*& attributes)
{
    if (!attributes)
        AssignRetained(attributes, new GSObjectDictionary());
    return *attributes;
}

// Removing the last key leaves an empty dictionary in place; the owner's pointer is not reset.
void Remove(GSObjectDictionary* attributes, const GSString& key)
{
    if (attributes)
        attributes->RemoveKey(key);
}

std::int32_t GetLong(const GSObjectDictionary* attributes, const GSString& key, std::int32_t defaultValue)
{
    if (!attributes)
        return defaultValue;
    GSObject* value = attributes->ObjectForKey(key);
    // SetAttribute can store an object of another class under the same key, so the class is
    // checked before the cast. Other values and missing keys go on to the dictionary's own lookup,
    // which gets the default.
    if (value && value->IsKindOfClass(&GSLongDictionaryKey::s_runtimeClass))
        return static_cast<GSLongDictionaryKey*>(value)->Value();
    return attributes->GetLongExact(key, defaultValue);
}

void SetLong(GSObjectDictionary*& attributes, const GSString& key, std::int32_t value)
{
    // Zero is an ordinary value here and is stored, unlike the empty text or array in the setters
    // below.
    if (value == kRemoveValue)
        Remove(attributes, key);
    else
        Ensure(attributes).SetObject(key, new GSLongDictionaryKey(value));
}

GSString GetString(const GSObjectDictionary* attributes, const GSString& key)
{
    if (!attributes)
        return GSString();
    GSObject* value = attributes->ObjectForKey(key);
    if (value && value->IsKindOfClass(&GSStringDictionaryKey::s_runtimeClass))
        return static_cast<GSStringDictionaryKey*>(value)->Value();
    return attributes->GetString(key);
}

void SetString(GSObjectDictionary*& attributes, const GSString& key, const GSString& text)
{
    if (text.Length() == 0)
        Remove(attributes, key);
    else
        Ensure(attributes).SetObject(key, new GSStringDictionaryKey(text));
}

GSDynaArray<unsigned char> GetData(const GSObjectDictionary* attributes, const GSString& key)
{
    return attributes ? attributes->GetBufferExact(key) : GSDynaArray<unsigned char>();
}

void SetData(GSObjectDictionary*& attributes, const GSString& key, const GSDynaArray<unsigned char>& bytes)
{
    if (bytes.Count() == 0)
        Remove(attributes, key);
    else
        Ensure(attributes).SetBuffer(key, bytes);
}

const GSFileSpec* GetBaseFileSpec(const GSObjectDictionary* attributes)
{
    if (!attributes)
        return nullptr;
    // The fallback spec is unset, so a missing key ends as null through the same test as a stored
    // spec that isn't set.
    const GSFileSpec& base = attributes->GetFileSpecRef(BaseFileSpecKey(), NoSpec());
    return base.IsSet() ? &base : nullptr;
}

void SetBaseFileSpec(GSObjectDictionary*& attributes, const GSFileSpec& spec)
{
    // A spec that is refused also removes an earlier base; the old one is not kept.
    if (spec.IsSet() && !spec.IsInMemory(GSFileSpec::kMemoryByData))
        Ensure(attributes).SetFileSpec(BaseFileSpecKey(), spec);
    else
        Remove(attributes, BaseFileSpecKey());
}

} // namespace gs::file_attributes

// ---- the stream's attributes --------------------------------------------------------------------------

GSObjectDictionary& GSFile::GetAttributes()
{
    return gs::file_attributes::Ensure(m_attributes);
}

void GSFile::SetAttributes(const GSObjectDictionary& attributes)
{
    // Handing the stream its own dictionary changes nothing. Without this test an empty one would
    // be released below while the caller still refers to it.
    if (&attributes == m_attributes)
        return;
    if (attributes.Count() == 0) {
        DeleteAttributes();
        return;
    }
    // This replaces the old attributes as a whole, with no merging: keys missing from the source
    // are gone afterwards.
    AssignRetained(m_attributes, new GSObjectDictionary(attributes));
}

// Values come back as stored objects: a number set through SetLongAttribute arrives as a
// GSLongDictionaryKey.
GSObject* GSFile::GetAttribute(const GSString& key) const
{
    return m_attributes ? m_attributes->ObjectForKey(key) : nullptr;
}

void GSFile::SetAttribute(const GSString& key, GSObject* value)
{
    if (!value)
        RemoveAttribute(key);
    else
        GetAttributes().SetObject(key, value);
}

std::int32_t GSFile::GetLongAttribute(const GSString& key, std::int32_t defaultValue) const
{
    return gs::file_attributes::GetLong(m_attributes, key, defaultValue);
}

void GSFile::SetLongAttribute(const GSString& key, std::int32_t value)
{
    gs::file_attributes::SetLong(m_attributes, key, value);
}

void GSFile::GetStringAttribute(GSString& out, const GSString& key) const
{
    // The output is overwritten even when the key is missing, which GetDataName relies on for its
    // length test.
    out = gs::file_attributes::GetString(m_attributes, key);
}

void GSFile::SetStringAttribute(const GSString& key, const GSString& text)
{
    gs::file_attributes::SetString(m_attributes, key, text);
}

void GSFile::GetDataAttribute(GSDynaArray<unsigned char>& out, const GSString& key) const
{
    out = gs::file_attributes::GetData(m_attributes, key);
}

void GSFile::SetDataAttribute(const GSString& key, const GSDynaArray<unsigned char>& bytes)
{
    gs::file_attributes::SetData(m_attributes, key, bytes);
}

void GSFile::RemoveAttribute(const GSString& key)
{
    gs::file_attributes::Remove(m_attributes, key);
}

GSFileSpec GSFile::GetBaseFileSpec() const
{
    const GSFileSpec* base = gs::file_attributes::GetBaseFileSpec(m_attributes);
    // Returned by value, so the result stays valid when the attributes change later.
    return base ? *base : GetFileSpec();
}

void GSFile::SetBaseFileSpec(const GSFileSpec& spec)
{
    gs::file_attributes::SetBaseFileSpec(m_attributes, spec);
}

void GSFile::GetDataName(GSString& out) const
{
    // An explicit name wins over the file name. Setting it to an empty text removes the key, which
    // brings the file name back.
    GetStringAttribute(out, GSString("GSFileDataName"));
    if (out.Length() == 0)
        GetFileSpec().GetFileName(out, true);
}

void GSFile::TakeAttributesFrom(const GSFileSpec& spec)
{
    // A spec without a dictionary leaves the stream's attributes as they are, while one with an
    // empty dictionary clears them.
    if (const GSObjectDictionary* attributes = spec.Attributes())
        SetAttributes(*attributes);
}

void GSFile::DeleteAttributes() noexcept
{
    // Ensure and the getters take a non-null field for a live dictionary, so it must be null once
    // the reference is given up.
    ReleaseObjectField(m_attributes);
}

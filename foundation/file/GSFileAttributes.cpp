// The attribute dictionary of the file stream: a GSObjectDictionary with string keys that a
// stream opened on a spec receives as a copy of the spec's attributes. Integers are held as
// GSLongDictionaryKey objects and texts as GSStringDictionaryKey objects used as values, byte
// arrays and file specs as the dictionary's own values.

#include "foundation/file/GSFile.h"

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"

namespace {

constexpr std::int32_t kRemoveValue = INT32_MIN; // 0x80000000

// The default of reference lookups: it must outlive the reference handed back.
const GSFileSpec& NoSpec()
{
    static const GSFileSpec none;
    return none;
}

} // namespace

GSObjectDictionary& GSFile::GetAttributes()
{
    if (!m_attributes)
        AssignRetained(m_attributes, new GSObjectDictionary());
    return *m_attributes;
}

void GSFile::SetAttributes(const GSObjectDictionary& attributes)
{
    if (&attributes == m_attributes)
        return;
    if (attributes.Count() == 0) {
        DeleteAttributes();
        return;
    }
    AssignRetained(m_attributes, new GSObjectDictionary(attributes));
}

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
    GSObject* value = GetAttribute(key);
    if (value && value->IsKindOfClass(&GSLongDictionaryKey::s_runtimeClass))
        return static_cast<GSLongDictionaryKey*>(value)->Value();
    return m_attributes ? m_attributes->GetLongExact(key, defaultValue) : defaultValue;
}

void GSFile::SetLongAttribute(const GSString& key, std::int32_t value)
{
    if (value == kRemoveValue)
        RemoveAttribute(key);
    else
        GetAttributes().SetObject(key, new GSLongDictionaryKey(value));
}

void GSFile::GetStringAttribute(GSString& out, const GSString& key) const
{
    GSObject* value = GetAttribute(key);
    if (value && value->IsKindOfClass(&GSStringDictionaryKey::s_runtimeClass))
        out = static_cast<GSStringDictionaryKey*>(value)->Value();
    else if (m_attributes)
        out = m_attributes->GetString(key);
    else
        out.Reset();
}

void GSFile::SetStringAttribute(const GSString& key, const GSString& text)
{
    if (text.Length() == 0)
        RemoveAttribute(key);
    else
        GetAttributes().SetObject(key, new GSStringDictionaryKey(text));
}

void GSFile::GetDataAttribute(GSDynaArray<unsigned char>& out, const GSString& key) const
{
    out = m_attributes ? m_attributes->GetBufferExact(key) : GSDynaArray<unsigned char>();
}

void GSFile::SetDataAttribute(const GSString& key, const GSDynaArray<unsigned char>& bytes)
{
    if (bytes.Count() == 0)
        RemoveAttribute(key);
    else
        GetAttributes().SetBuffer(key, bytes);
}

void GSFile::RemoveAttribute(const GSString& key)
{
    if (m_attributes)
        m_attributes->RemoveKey(key);
}

GSFileSpec GSFile::GetBaseFileSpec() const
{
    if (m_attributes) {
        const GSFileSpec& base = m_attributes->GetFileSpecRef(GSString("GSFileBaseFileSpec"), NoSpec());
        if (base.IsSet())
            return base;
    }
    return GetFileSpec();
}

void GSFile::SetBaseFileSpec(const GSFileSpec& spec)
{
    if (spec.IsSet() && !spec.IsInMemory(GSFileSpec::kMemoryByData))
        GetAttributes().SetFileSpec(GSString("GSFileBaseFileSpec"), spec);
    else
        RemoveAttribute(GSString("GSFileBaseFileSpec"));
}

void GSFile::GetDataName(GSString& out) const
{
    GetStringAttribute(out, GSString("GSFileDataName"));
    if (out.Length() == 0)
        GetFileSpec().GetFileName(out, true);
}

void GSFile::TakeAttributesFrom(const GSFileSpec& spec)
{
    if (const GSObjectDictionary* attributes = spec.Attributes())
        SetAttributes(*attributes);
}

void GSFile::DeleteAttributes() noexcept
{
    ReleaseObjectField(m_attributes);
}

// The attribute dictionary of a file spec and its archive form. The attributes are a
// GSObjectDictionary with string keys: integers are held as GSLongDictionaryKey objects and texts
// as GSStringDictionaryKey objects used as values, byte arrays and file specs as the dictionary's
// own values. The archive form writes the path as an archived string; attributes are not written.

#include "ui/files/GSFileSpec.h"

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"

namespace {

// Keeps a file spec's optional attributes in a dictionary that is created on the first write, so a
// spec without attributes carries only a null pointer. Setters treat an empty or reserved value as
// removal, and getters answer a default when there is no dictionary. Numbers and texts are looked
// up first as key objects and then as the dictionary's own values. The memory-file test and the
// base spec are built on these accessors. This constant is the number that means removal, so it
// cannot itself be stored.
constexpr std::int32_t kRemoveValue = INT32_MIN; // 0x80000000

// The default of reference lookups: it must outlive the reference handed back.
const GSFileSpec& NoSpec()
{
    static const GSFileSpec none;
    return none;
}

} // namespace

void GSFileSpec::DropAttributes() noexcept
{
    ReleaseObjectField(m_attributes);
}

// Replaces the whole set, unlike SetAttributes, which merges. The dictionary is duplicated, so
// later changes to one spec's entries do not show in the other; a source without attributes leaves
// this one without them too.
void GSFileSpec::CopyAttributesFrom(const GSFileSpec& other)
{
    if (&other == this)
        return;
    GSObjectDictionary* copy = other.m_attributes ? new GSObjectDictionary(*other.m_attributes) : nullptr;
    AssignRetained(m_attributes, copy);
}

GSObjectDictionary& GSFileSpec::GetAttributes()
{
    if (!m_attributes)
        AssignRetained(m_attributes, new GSObjectDictionary());
    return *m_attributes;
}

// Adds to what is there: keys missing from the argument stay as they are. Passing the spec's own
// dictionary is a no-op, which avoids adding entries to a dictionary while it is being walked.
void GSFileSpec::SetAttributes(const GSObjectDictionary& attributes)
{
    if (&attributes == m_attributes)
        return;
    GetAttributes().AddEntries(attributes);
}

void GSFileSpec::GetAttributeData(const GSString& key, GSDynaArray<unsigned char>& out) const
{
    // The output is assigned in both cases, so bytes from an earlier use of the array do not
    // survive a spec without attributes.
    out = m_attributes ? m_attributes->GetBufferExact(key) : GSDynaArray<unsigned char>();
}

void GSFileSpec::SetAttributeData(const GSString& key, const GSDynaArray<unsigned char>& bytes)
{
    // Removing through RemoveAttribute, not GetAttributes, avoids creating a dictionary just to
    // store nothing.
    if (bytes.Count() == 0)
        RemoveAttribute(key);
    else
        GetAttributes().SetBuffer(key, bytes);
}

std::int32_t GSFileSpec::GetAttributeLong(const GSString& key, std::int32_t defaultValue) const
{
    if (!m_attributes)
        return defaultValue;
    // The class test guards the cast, since a key may hold an object of another class; such a
    // value falls through to the exact lookup.
    GSObject* value = m_attributes->ObjectForKey(key);
    if (value && value->IsKindOfClass(&GSLongDictionaryKey::s_runtimeClass))
        return static_cast<GSLongDictionaryKey*>(value)->Value();
    return m_attributes->GetLongExact(key, defaultValue);
}

void GSFileSpec::SetAttributeLong(const GSString& key, std::int32_t value)
{
    if (value == kRemoveValue)
        RemoveAttribute(key);
    else
        GetAttributes().SetObject(key, new GSLongDictionaryKey(value));
}

GSString GSFileSpec::GetAttributeString(const GSString& key) const
{
    if (!m_attributes)
        return GSString();
    GSObject* value = m_attributes->ObjectForKey(key);
    if (value && value->IsKindOfClass(&GSStringDictionaryKey::s_runtimeClass))
        return static_cast<GSStringDictionaryKey*>(value)->Value();
    return m_attributes->GetString(key);
}

void GSFileSpec::SetAttributeString(const GSString& key, const GSString& text)
{
    // An empty text and an absent key are the same thing here, so callers cannot store "present
    // but empty".
    if (text.Length() == 0)
        RemoveAttribute(key);
    else
        GetAttributes().SetObject(key, new GSStringDictionaryKey(text));
}

void GSFileSpec::RemoveAttribute(const GSString& key)
{
    if (m_attributes)
        m_attributes->RemoveKey(key);
}

GSFileSpec GSFileSpec::GetBaseFileSpec() const
{
    if (m_attributes) {
        const GSFileSpec& base = m_attributes->GetFileSpecRef(GSString("GSFileBaseFileSpec"), NoSpec());
        if (base.IsSet())
            return base;
    }
    return *this;
}

void GSFileSpec::SetBaseFileSpec(const GSFileSpec& spec)
{
    // A spec whose own data is in memory is not accepted as a base. Passing one also removes a
    // base set earlier, just as an unset spec does.
    if (spec.IsSet() && !spec.IsMemoryFile(kMemoryByData))
        GetAttributes().SetFileSpec(GSString("GSFileBaseFileSpec"), spec);
    else
        RemoveAttribute(GSString("GSFileBaseFileSpec"));
}

bool GSFileSpec::IsMemoryFile(int kind) const
{
    // The range test relies on the order of the kinds, with the switch kind lowest and the either
    // kind highest.
    if (!m_attributes || kind < kMemoryBySwitch || kind > kMemoryByEither)
        return false;
    bool hasData = false;
    if (kind != kMemoryBySwitch) {
        GSDynaArray<unsigned char> data;
        GetAttributeData(GSString("GSFileData"), data);
        hasData = data.Count() > 0;
        if (kind == kMemoryByData)
            return hasData;
    }
    // The data ID changes the default of the save switch: with an ID and no switch stored the
    // answer is true, without an ID it is false. With an ID and the switch stored as 0, only
    // kMemoryByEither can still say true, and only when there are bytes.
    if (GetAttributeString(GSString("GSFileDataID")).Length() > 0)
        return GetAttributeLong(GSString("GSFileSaveToMemory"), 1) != 0 ||
               (kind == kMemoryByEither && hasData);
    return GetAttributeLong(GSString("GSFileSaveToMemory"), 0) != 0;
}

GSStatus GSFileSpec::Write(GSFile& file) const
{
    return m_path.Write(file);
}

GSStatus GSFileSpec::Read(GSFile& file)
{
    GSString path;
    // Reads into a local first, so a failed read leaves the old path in place.
    if (path.Read(file) != 0)
        return 1;
    m_path = path;
    return 0;
}

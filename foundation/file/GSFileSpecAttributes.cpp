// The attribute dictionary of a file spec and its archive form. The attributes are a
// GSObjectDictionary with string keys: integers are held as GSLongDictionaryKey objects and texts
// as GSStringDictionaryKey objects used as values, byte arrays and file specs as the dictionary's
// own values. The archive form writes the path as an archived string; attributes are not written.

#include "foundation/file/GSFileSpec.h"

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileAttributes.h"

// Keeps a spec's optional attributes behind one pointer, m_attributes, which is null while the
// spec has none. Most accessors hand that pointer, null or not, to the gs::file_attributes
// helpers, which do the dictionary work. IsMemoryFile builds its answer from the getters here, so
// it follows the same defaults for missing keys. Write and Read touch only the path, so a spec
// that is read into keeps the attributes it had before.
void GSFileSpec::DropAttributes() noexcept
{
    ReleaseObjectField(m_attributes);
}

void GSFileSpec::CopyAttributesFrom(const GSFileSpec& other)
{
    if (&other == this)
        return;
    // The spec gets a dictionary of its own, so adding or removing keys in one spec does not reach
    // the other. A source without attributes gives null, which leaves this spec without any.
    GSObjectDictionary* copy = other.m_attributes ? new GSObjectDictionary(*other.m_attributes) : nullptr;
    AssignRetained(m_attributes, copy);
}

GSObjectDictionary& GSFileSpec::GetAttributes()
{
    return gs::file_attributes::Ensure(m_attributes);
}

void GSFileSpec::SetAttributes(const GSObjectDictionary& attributes)
{
    if (&attributes == m_attributes)
        return;
    // Nothing is cleared first, so keys absent from the given dictionary stay.
    GetAttributes().AddEntries(attributes);
}

void GSFileSpec::GetAttributeData(const GSString& key, GSDynaArray<unsigned char>& out) const
{
    out = gs::file_attributes::GetData(m_attributes, key);
}

void GSFileSpec::SetAttributeData(const GSString& key, const GSDynaArray<unsigned char>& bytes)
{
    gs::file_attributes::SetData(m_attributes, key, bytes);
}

std::int32_t GSFileSpec::GetAttributeLong(const GSString& key, std::int32_t defaultValue) const
{
    return gs::file_attributes::GetLong(m_attributes, key, defaultValue);
}

void GSFileSpec::SetAttributeLong(const GSString& key, std::int32_t value)
{
    gs::file_attributes::SetLong(m_attributes, key, value);
}

GSString GSFileSpec::GetAttributeString(const GSString& key) const
{
    return gs::file_attributes::GetString(m_attributes, key);
}

void GSFileSpec::SetAttributeString(const GSString& key, const GSString& text)
{
    gs::file_attributes::SetString(m_attributes, key, text);
}

void GSFileSpec::RemoveAttribute(const GSString& key)
{
    gs::file_attributes::Remove(m_attributes, key);
}

GSFileSpec GSFileSpec::GetBaseFileSpec() const
{
    const GSFileSpec* base = gs::file_attributes::GetBaseFileSpec(m_attributes);
    return base ? *base : *this;
}

void GSFileSpec::SetBaseFileSpec(const GSFileSpec& spec)
{
    gs::file_attributes::SetBaseFileSpec(m_attributes, spec);
}

bool GSFileSpec::IsMemoryFile(int kind) const
{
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
    // A data ID changes the default of the switch: with an ID and no stored switch the result is
    // true (default 1), without an ID it is false (default 0). With an ID and a stored 0, only
    // kMemoryByEither can still give true, when there are data bytes.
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
    // Reading into a local keeps m_path intact on failure; any nonzero status is returned as 1.
    if (path.Read(file) != 0)
        return 1;
    m_path = path;
    return 0;
}

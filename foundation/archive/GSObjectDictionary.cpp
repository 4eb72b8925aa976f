// The object dictionary: entries, key matching, storing, removal, copying and merging.

#include "foundation/archive/GSObjectDictionary.h"

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

#include <new>

GSObjectDictionary::GSObjectDictionary() : m_keys(16, -100), m_values(16, -100) {}

GSObjectDictionary::GSObjectDictionary(std::int64_t capacity, std::int64_t growthStep)
    : m_keys(capacity, growthStep), m_values(capacity, growthStep)
{
}

GSObjectDictionary::GSObjectDictionary(const GSString& key, const GSString& value)
    : m_keys(4, -100), m_values(16, 16)
{
    SetString(key, value);
}

GSObjectDictionary::GSObjectDictionary(const GSString& key, const GSFileSpec& value)
    : m_keys(4, -100), m_values(16, 16)
{
    SetFileSpec(key, value);
}

GSObjectDictionary::GSObjectDictionary(const GSString& key, std::int32_t value)
    : m_keys(4, -100), m_values(16, 16)
{
    SetLong(key, value);
}

GSObjectDictionary::GSObjectDictionary(const GSString& key, float value) : m_keys(4, -100), m_values(16, 16)
{
    SetFloat(key, value);
}

GSObjectDictionary::GSObjectDictionary(const GSString& key, double value) : m_keys(4, -100), m_values(16, 16)
{
    SetDouble(key, value);
}

GSObjectDictionary::GSObjectDictionary(const GSString& key, GSObject* value)
    : m_keys(4, -100), m_values(16, 16)
{
    SetObject(key, value);
}

GSObjectDictionary::GSObjectDictionary(const GSObjectDictionary& other)
    : GSObject(), m_keys(other.m_keys), m_values(other.m_values), m_flag(other.m_flag)
{
}

GSObjectDictionary::~GSObjectDictionary()
{
    // Values first, then keys.
    m_values.RemoveAll();
    m_keys.RemoveAll();
}

GSObjectDictionary& GSObjectDictionary::operator=(const GSObjectDictionary& other)
{
    if (this != &other)
        CopyEntriesFrom(other);
    return *this;
}

void GSObjectDictionary::CopyEntriesFrom(const GSObjectDictionary& other)
{
    // ObjectArray's assignment retains the new elements before it releases the old ones, so
    // entries shared by both dictionaries survive.
    m_keys = other.m_keys;
    m_values = other.m_values;
    m_flag = other.m_flag;
}

void GSObjectDictionary::AddEntries(const GSObjectDictionary& other)
{
    if (this == &other)
        return; // every entry of a dictionary already matches itself
    if (Count() == 0) {
        CopyEntriesFrom(other);
        return;
    }
    std::int64_t count = other.Count();
    for (std::int64_t i = 0; i < count; ++i) {
        GSObjectDictionaryKey* key = nullptr;
        GSObject* value = nullptr;
        other.GetEntryAt(i, key, value);
        if (key)
            SetObjectForKey(key, value);
    }
}

void GSObjectDictionary::GetEntryAt(std::int64_t index, GSObjectDictionaryKey*& key, GSObject*& value) const
{
    key = static_cast<GSObjectDictionaryKey*>(m_keys.ObjectAt(index));
    value = m_values.ObjectAt(index);
}

const GSString& GSObjectDictionary::KeyStringAt(std::int64_t index) const
{
    GSObject* key = m_keys.ObjectAt(index);
    if (key && key->IsKindOfClass(&GSStringDictionaryKey::s_runtimeClass))
        return static_cast<GSStringDictionaryKey*>(key)->Value();
    return GSString::EmptyString;
}

std::int64_t GSObjectDictionary::IndexOfKey(const GSObjectDictionaryKey* key) const
{
    if (!key)
        return -1;
    std::int64_t n = m_keys.GetCount();
    if (m_flag != 0 && key->IsMemberOfClass(&GSStringDictionaryKey::s_runtimeClass)) {
        const GSString& searched = static_cast<const GSStringDictionaryKey*>(key)->Value();
        for (std::int64_t i = n - 1; i >= 0; --i) {
            GSObject* stored = m_keys.ObjectAt(i);
            if (stored && stored->IsKindOfClass(&GSStringDictionaryKey::s_runtimeClass) &&
                static_cast<GSStringDictionaryKey*>(stored)->Value().CompareNoCase(searched) == 0)
                return i;
        }
        return -1;
    }
    for (std::int64_t i = n - 1; i >= 0; --i) {
        auto* stored = static_cast<GSObjectDictionaryKey*>(m_keys.ObjectAt(i));
        if (stored && stored->IsEqualKey(key))
            return i;
    }
    return -1;
}

std::int64_t GSObjectDictionary::IndexOfKey(const GSString& key) const
{
    GSStringDictionaryKey searched(key);
    return IndexOfKey(&searched);
}

GSObject* GSObjectDictionary::ObjectForKeyObject(const GSObjectDictionaryKey* key) const
{
    std::int64_t i = IndexOfKey(key);
    return i >= 0 ? m_values.ObjectAt(i) : nullptr;
}

GSObject* GSObjectDictionary::ObjectForKey(const GSString& key, GSObject* defaultValue) const
{
    std::int64_t i = IndexOfKey(key);
    GSObject* value = i >= 0 ? m_values.ObjectAt(i) : nullptr;
    return value ? value : defaultValue;
}

void GSObjectDictionary::SetObjectForKey(GSObjectDictionaryKey* key, GSObject* value)
{
    if (!key)
        return;
    key->Retain();
    // A value created for this call is held too, so that it outlives a failed insertion.
    if (value)
        value->Retain();
    std::int64_t i = IndexOfKey(key);
    if (i < 0) {
        // The two arrays grow together: a key is kept only when its value could be stored.
        if (m_keys.Add(key) == 0) {
            std::int64_t index = m_keys.GetCount() - 1;
            // After a failed read the value array may be shorter; a key's value sits at its index.
            while (m_values.GetCount() < index && m_values.Add(nullptr) == 0) {
            }
            if (m_values.GetCount() != index || m_values.Add(value) != 0)
                (void)m_keys.RemoveAt(index); // RemoveAt always answers 0
        }
    } else if (i < m_values.GetCount()) {
        m_values.SetAt(i, value);
    } else {
        while (m_values.GetCount() < i && m_values.Add(nullptr) == 0) {
        }
        if (m_values.GetCount() == i)
            // SetObjectForKey has no result: a value that cannot be stored leaves the key without one,
            // which reads as no value.
            (void)m_values.Add(value);
    }
    if (value)
        value->Release();
    key->Release();
}

void GSObjectDictionary::SetObject(const GSString& key, GSObject* value)
{
    auto* keyObject = new (std::nothrow) GSStringDictionaryKey(key);
    if (!keyObject) {
        // Nothing is stored; a new value that nobody holds goes away.
        if (value) {
            value->Retain();
            value->Release();
        }
        return;
    }
    keyObject->Retain();
    SetObjectForKey(keyObject, value);
    keyObject->Release();
}

void GSObjectDictionary::StoreValue(const GSString& key, GSObject* value)
{
    if (!value)
        return; // the value object could not be created: nothing is stored
    SetObject(key, value);
}

std::int64_t GSObjectDictionary::RemoveKey(const GSString& key)
{
    GSStringDictionaryKey searched(key);
    return RemoveKeyObject(&searched);
}

std::int64_t GSObjectDictionary::RemoveKeyObject(const GSObjectDictionaryKey* key)
{
    std::int64_t i = IndexOfKey(key);
    if (i < 0)
        return -1;
    // The key is held until both entries are gone: releasing the value may run code that
    // looks at the dictionary.
    GSObject* keyObject = m_keys.ObjectAt(i);
    if (keyObject)
        keyObject->Retain();
    (void)m_keys.RemoveAt(i); // RemoveAt always answers 0
    (void)m_values.RemoveAt(i);
    if (keyObject)
        keyObject->Release();
    return i;
}

void GSObjectDictionary::RemoveAllEntries()
{
    m_values.RemoveAll();
    m_keys.RemoveAll();
}

const GSObjectDictionary& GSObjectDictionary::EmptyDictionary()
{
    // Created on first use and kept for the whole run; never changed.
    static const GSObjectDictionary* const empty =
        new GSObjectDictionary(std::int64_t{0}, std::int64_t{-100});
    return *empty;
}

// ---- archive form -----------------------------------------------------------------------------

namespace {

// The objects whose embedded dictionaries are being read on this thread, innermost first: a value
// read into one of them must not be one of these objects, or the dictionary would hold itself.
struct ReadingOwner
{
    const GSObject* owner;
    const ReadingOwner* outer;
};
thread_local const ReadingOwner* t_readingOwners = nullptr;

class ReadingOwnerScope
{
public:
    explicit ReadingOwnerScope(const GSObject* owner) : m_entry{owner, t_readingOwners}
    {
        if (owner)
            t_readingOwners = &m_entry;
    }
    ~ReadingOwnerScope()
    {
        if (m_entry.owner)
            t_readingOwners = m_entry.outer;
    }
    ReadingOwnerScope(const ReadingOwnerScope&) = delete;
    ReadingOwnerScope& operator=(const ReadingOwnerScope&) = delete;

private:
    ReadingOwner m_entry;
};

bool IsBeingRead(const GSObject* object)
{
    for (const ReadingOwner* entry = t_readingOwners; entry; entry = entry->outer)
        if (entry->owner == object)
            return true;
    return false;
}

// Gives up an object that was read but not kept: an object nobody else holds (read outside an
// archive session) is destroyed, one held by the session stays with it.
void DiscardReadObject(GSObject* object)
{
    object->Retain();
    object->Release();
}

} // namespace

GSStatus GSObjectDictionary::WriteObjectList(GSFile* file, const ObjectArray& array)
{
    std::int64_t count = array.GetCount();
    if (file->WriteCount(count) != 0)
        return 1;
    for (std::int64_t i = 0; i < count; ++i)
        if (file->WriteObject(array.ObjectAt(i)) != 0)
            return 1;
    return 0;
}

GSStatus GSObjectDictionary::Write(GSFile* file)
{
    if (!file)
        return 1;
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0 || writer.BeginTag(1) != 0 || WriteObjectList(file, m_keys) != 0 ||
        writer.EndTag() != 0 || writer.BeginTag(2) != 0 || WriteObjectList(file, m_values) != 0 ||
        writer.EndTag() != 0 || writer.EndObject() != 0)
        return 1;
    return 0;
}

GSStatus GSObjectDictionary::ReadObjectList(GSFile* file, ObjectArray& array, bool keys)
{
    array.RemoveAll();
    std::int64_t count = 0;
    if (file->ReadCount(count) != 0)
        return 1;
    if (count <= 0)
        return 0;
    // Every reference takes at least one byte: a count beyond the data is damage.
    std::int64_t left = file->GetBytesLeft();
    if (left >= 0 && count > left)
        return 1;
    for (std::int64_t i = 0; i < count; ++i) {
        GSObject* object = nullptr;
        if (file->ReadObject(object) != 0 || !object)
            return 1;
        bool acceptable =
            keys ? object->IsKindOfClass(&GSObjectDictionaryKey::s_runtimeClass) : !IsBeingRead(object);
        if (!acceptable || array.Add(object) != 0) {
            DiscardReadObject(object);
            return 1;
        }
    }
    return 0;
}

GSStatus GSObjectDictionary::ReadEntries(GSFile* file, const GSObject* owner)
{
    if (!file)
        return 1;
    ReadingOwnerScope scope(owner);
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) {
        if (tag == 1)
            return ReadObjectList(file, m_keys, true);
        if (tag == 2)
            return ReadObjectList(file, m_values, false);
        return reader.SkipTag();
    });
    return status != 0 ? 1 : 0;
}

GSStatus GSObjectDictionary::Read(GSFile* file)
{
    return ReadEntries(file, nullptr);
}

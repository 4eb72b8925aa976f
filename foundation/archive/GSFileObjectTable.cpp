// The object table of archive sessions: the session header and table, object references with
// their markers, and loading objects on demand.

#include "foundation/archive/GSFileObjectTable.h"

#include "foundation/file/GSFile.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// Stores an object graph so that repeated references to one object become an index into a table of
// stream positions. When writing, WriteHeader leaves room for an offset, WriteObjectRef adds
// entries as objects pass, and EndWrite appends the table and fills in the offset. When reading,
// ReadHeader fetches the table before any object, ReadObjectRef resolves references and loads
// objects on demand through LoadEntry, and EndRead moves behind the table. Indices are stored in
// the stream, so entries are only appended or changed in place, never moved.
constexpr std::int64_t kEntrySize = 16;
constexpr std::int64_t kInitialEntries = 64;
constexpr std::int64_t kInitialHandedOut = 64;

} // namespace

GSFileObjectTable::GSFileObjectTable(GSFile* file)
    : GSArray(kEntrySize, kInitialEntries, -100), m_file(file), m_handedOut(kInitialHandedOut, -100)
{
}

GSFileObjectTable::~GSFileObjectTable()
{
    // Only WriteHeader registers the table, so a session that just read has nothing to remove. A
    // table left registered would be notified after its own destruction.
    if (m_watching)
        RemoveObjectDeathObserver(this);
}

void GSFileObjectTable::ObjectDestroyed(const GSObject* object) noexcept
{
    // The lock guards the same map and entries as in WriteObjectRef, so a death on another thread
    // cannot fall into the middle of a lookup there.
    std::lock_guard<std::recursive_mutex> hold(m_writeLock);
    auto found = m_indexOfObject.find(object);
    if (found == m_indexOfObject.end())
        return;
    Entry entry = GetEntry(found->second);
    // Only the pointer is cleared. The slot and its position stay, because indices already written
    // refer to them and EndWrite still has to store the position.
    entry.object = nullptr;
    SetEntry(found->second, entry);
    m_indexOfObject.erase(found);
}

// ---- entries ----------------------------------------------------------------------------------

GSFileObjectTable::Entry GSFileObjectTable::GetEntry(std::int64_t index) const
{
    // The caller gets a copy; a change to it takes effect only through SetEntry. The index is not
    // checked here.
    Entry entry;
    std::memcpy(&entry, ElementAt(index), sizeof entry);
    return entry;
}

void GSFileObjectTable::SetEntry(std::int64_t index, const Entry& entry)
{
    std::memcpy(ElementAt(index), &entry, sizeof entry);
}

GSStatus GSFileObjectTable::AppendEntry(GSObject* object, std::int64_t position)
{
    // The base array steps by kEntrySize while GetEntry and SetEntry copy sizeof(Entry) bytes, so
    // the two must change together.
    static_assert(sizeof(Entry) == kEntrySize);
    Entry entry{object, position};
    return AddElement(&entry);
}

GSObject* GSFileObjectTable::GetEntryObject(std::int64_t index) const
{
    // Null can mean an index out of range, an object not loaded yet or one that has died.
    return index >= 0 && index < GetCount() ? GetEntry(index).object : nullptr;
}

std::int64_t GSFileObjectTable::GetEntryPosition(std::int64_t index) const
{
    // An index out of range gives the same -1 as an object that was referenced but not written in
    // full.
    return index >= 0 && index < GetCount() ? GetEntry(index).position : -1;
}

// ---- writing ----------------------------------------------------------------------------------

GSStatus GSFileObjectTable::WriteHeader(bool compact)
{
    m_compact = compact ? 1 : 0;
    // An object written in this session may die before it ends, and another be made at its
    // address: the table forgets each written object when it dies.
    if (!m_watching) {
        AddObjectDeathObserver(this);
        m_watching = true;
    }
    if (m_file->WriteUShort(compact ? kCompactVersion : kClassicVersion) != 0)
        return 1;
    // While writing, m_tablePosition is the place of the offset field; after ReadHeader it is the
    // end of the table instead.
    m_tablePosition = m_file->Tell();
    if (m_tablePosition < 0)
        return 1;
    // The placeholder must be as wide as the offset that EndWrite puts over it, 8 bytes or 4.
    return compact ? m_file->WriteLongLong(0) : m_file->WriteLong(0);
}

// Writes a null marker, an index, or the object in full. A deferred reference writes just the
// index and counts on a later call to write the object; if none comes, the position stays -1 and
// the reader gets null without an error.
GSStatus GSFileObjectTable::WriteObjectRef(GSObject* object, bool deferred)
{
    if (!object)
        return m_file->WriteTextChar(kMarkerNull);
    std::int64_t index;
    bool onlyIndex = false;
    {
        std::lock_guard<std::recursive_mutex> hold(m_writeLock);
        auto found = m_indexOfObject.find(object);
        if (found != m_indexOfObject.end()) {
            index = found->second;
            Entry entry = GetEntry(index);
            // For example, a deferred call creates the entry with -1 and writes its index, the
            // next plain call records the position and writes the object, and calls after that
            // write the index again.
            if (entry.position != -1 || deferred) {
                onlyIndex = true;
            } else {
                // Referenced so far and now written in full: the entry gets this copy's position.
                entry.position = m_file->Tell();
                if (entry.position < 0)
                    return 1;
                SetEntry(index, entry);
            }
        } else {
            index = GetCount();
            // The position is taken before the object's marker is written, which is why
            // ReadObjectRef looks the object up at Tell() - 1.
            std::int64_t position = deferred ? -1 : m_file->Tell();
            if ((!deferred && position < 0) || index > INT32_MAX || AppendEntry(object, position) != 0)
                return 1;
            // The entry exists before the object's contents are written, so a reference back from
            // inside them becomes an index rather than endless recursion.
            m_indexOfObject[object] = index;
            onlyIndex = deferred;
        }
    }
    if (onlyIndex)
        return m_file->WriteTextChar(kMarkerIndex) || m_file->WriteULong(static_cast<std::uint32_t>(index));
    // The entry keeps the object given, so that later references to it become indices.
    return m_file->WriteObjectDirect(object->ReplacementForWrite(m_file));
}

GSStatus GSFileObjectTable::EndWrite()
{
    std::int64_t end = m_file->Tell();
    if (end < 0 || m_file->Seek(m_tablePosition, 0) != 0)
        return 1;
    // The offset counts from behind its own field. A classic header at 0 has its offset field at 2
    // and data from 6; if the data ends at 106, the offset is 106 - (2 + 4) = 100, and ReadHeader
    // gets back 6 + 100.
    std::int64_t offset = end - (m_tablePosition + (m_compact ? 8 : 4));
    GSStatus result;
    if (m_compact)
        result = m_file->WriteLongLong(offset);
    else
        result = offset > INT32_MAX ? 1 : m_file->WriteLong(static_cast<std::int32_t>(offset));
    // The seek comes first in the test, so the stream returns to the end of the data even when
    // writing the offset failed.
    if (m_file->Seek(end, 0) != 0 || result != 0)
        return 1;
    std::int64_t count = GetCount();
    if (count > INT32_MAX || m_file->WriteULong(static_cast<std::uint32_t>(count)) != 0)
        return 1;
    for (std::int64_t i = 0; i < count; ++i) {
        // Entries still at -1 are written too, since leaving one out would shift the indices
        // behind it.
        std::int64_t position = GetEntry(i).position;
        if (m_compact)
            result = m_file->WriteVarInt(position);
        else
            result = position > INT32_MAX ? 1 : m_file->WriteLong(static_cast<std::int32_t>(position));
        if (result != 0)
            return 1;
    }
    return 0;
}

// ---- reading ----------------------------------------------------------------------------------

GSStatus GSFileObjectTable::ReadHeader()
{
    std::int16_t version = 0;
    if (GSStatus result = m_file->ReadShort(version); result != 0)
        return result;
    if (version < static_cast<std::int16_t>(kClassicVersion) || version > kHighestVersion)
        return 1;
    m_compact = version >= static_cast<std::int16_t>(kCompactVersion) ? 1 : 0;
    std::int64_t offset = 0;
    if (m_compact) {
        if (m_file->ReadLongLong(offset) != 0)
            return 1;
    } else {
        std::int32_t offset32 = 0;
        if (m_file->ReadLong(offset32) != 0)
            return 1;
        // The sign is kept, so a negative classic offset is caught by the check below.
        offset = offset32;
    }
    std::int64_t length = m_file->GetLength();
    std::int64_t dataStart = m_file->Tell();
    std::int64_t tableStart;
    // The table lies behind the data: a damaged offset must not lead elsewhere.
    if (length < 0 || dataStart < 0 || offset < 0 || __builtin_add_overflow(dataStart, offset, &tableStart) ||
        tableStart > length || m_file->Seek(tableStart, 0) != 0)
        return 1;
    std::int32_t count = 0;
    if (m_file->ReadLong(count) != 0 || count < 0)
        return 1;
    // Every entry takes at least one byte (compact) or four (classic): a count that the rest of
    // the stream cannot hold is damage, refused before anything is allocated. The table grows
    // as the entries arrive.
    std::int64_t left = m_file->GetBytesLeft();
    // With 10 bytes left, ten compact entries pass but only two classic ones.
    if (left < 0 || count > left / (m_compact ? 1 : 4))
        return 1;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int64_t position = 0;
        if (m_compact) {
            if (m_file->ReadVarInt(position) != 0)
                return 1;
        } else {
            std::int32_t position32 = 0;
            if (m_file->ReadLong(position32) != 0)
                return 1;
            position = position32;
        }
        // A position of -1 is legal and marks an object that was only referenced. Objects start as
        // null and are filled in by LoadEntry.
        if (position < -1 || position >= length || AppendEntry(nullptr, position) != 0)
            return 1;
        if (position >= 0)
            m_indexOfPosition[position] = i;
    }
    // EndRead returns to this place, behind the table, once the objects have been read.
    m_tablePosition = m_file->Tell();
    if (m_tablePosition < 0)
        return 1;
    return m_file->Seek(dataStart, 0);
}

// The stream must stand on the marker of the entry's object; both callers seek there first.
GSStatus GSFileObjectTable::LoadEntry(std::int64_t index, GSObject*& object)
{
    object = nullptr;
    // A reference back to an object whose data is still being read would read it again, and
    // again, without end.
    if (std::find(m_loading.begin(), m_loading.end(), index) != m_loading.end())
        return 1;
    m_loading.push_back(index);
    GSStatus result = m_file->ReadObjectDirect(object);
    m_loading.pop_back();
    // The object is tested rather than the status: one that comes back along with a failure is
    // still recorded and handed out, and the failure is returned with it.
    if (object) {
        Entry entry = GetEntry(index);
        entry.object = object;
        SetEntry(index, entry);
        // The session keeps every loaded object alive until it ends.
        if (m_handedOut.Add(object) != 0) {
            entry.object = nullptr;
            SetEntry(index, entry);
            // Without a place in m_handedOut the session cannot keep the object, so it is deleted
            // unless something else already retains it.
            if (object->RetainCount() == 0)
                delete object;
            object = nullptr;
            return 1;
        }
    }
    return result;
}

GSStatus GSFileObjectTable::ReadObjectRef(GSObject*& object)
{
    object = nullptr;
    int marker = m_file->ReadTextChar();
    if (marker == kMarkerNull)
        return 0;
    if (marker == kMarkerIndex) {
        std::int32_t index = 0;
        if (m_file->ReadLong(index) != 0)
            return 1;
        // An index of -1 also stands for null, although WriteObjectRef uses the null marker for
        // that.
        if (index == -1)
            return 0;
        if (index < 0 || index >= GetCount())
            return 1;
        Entry entry = GetEntry(index);
        // A loaded object is shared, not read again. An entry without a position yields null and
        // still succeeds.
        if (entry.object || entry.position < 0) {
            object = entry.object;
            return 0;
        }
        // Loading is a detour: the stream goes to the object's data and returns behind the index
        // even if the load fails, so the caller can go on from there.
        std::int64_t back = m_file->Tell();
        if (back < 0 || m_file->Seek(entry.position, 0) != 0)
            return 1;
        GSStatus result = LoadEntry(index, object);
        if (m_file->Seek(back, 0) != 0)
            result = 1;
        return result;
    }
    if (marker == kMarkerObject) {
        std::int64_t position = m_file->Tell() - 1;
        auto found = m_indexOfPosition.find(position);
        // An object at a position the table does not list is refused. Stepping back one byte puts
        // the stream on the marker again for LoadEntry or SkipObject.
        if (position < 0 || found == m_indexOfPosition.end() || m_file->Seek(-1, 1) != 0)
            return 1;
        std::int64_t index = found->second;
        Entry entry = GetEntry(index);
        if (entry.object) {
            // Loaded earlier through a reference: this copy is passed over.
            object = entry.object;
            return m_file->SkipObject();
        }
        return LoadEntry(index, object);
    }
    return 1;
}

GSStatus GSFileObjectTable::EndRead()
{
    GSStatus result = m_file->Seek(m_tablePosition, 0);
    // The loaded objects are released even if the seek failed; an object needed beyond the session
    // must be retained before this call.
    m_handedOut.RemoveAll();
    return result;
}

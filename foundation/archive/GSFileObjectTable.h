#pragma once
// The object table of an archive session on a GSFile: every object written through the session
// is stored once, later references to it as its index in the table, and reading re-creates each
// object once and hands the same instance to every reference.
//
// Session layout (big-endian; positions counted from the stream's base offset):
//     table version   16 bits: 0x100 classic, 0x200 compact
//     table offset    32 bits classic, 64 bits compact: from behind this field to the count
//     data            what the session's user writes
//     object count    32 bits
//     positions       per entry, the position of the object's inline copy (-1: never written);
//                     32 bits classic, a variable-length integer compact
//
// An object reference is a marker byte: 0 an object stored here (class name, then its tagged
// data), 1 null, 2 a table index (32 bits; -1 reads as null).
//
// The stream's session operations (GSFile::BeginWriteArchive ... GSFile::ReadObject) create, use
// and delete the table; other code reaches it only through GSFile::GetObjectTable.

#include "foundation/containers/GSArray.h"
#include "foundation/containers/ObjectArray.h"
#include "foundation/object/GSObject.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

class GSFile;

class GSFileObjectTable : public GSArray, private GSObjectDeathObserver
{
public:
    // Marker bytes of object references.
    enum : int { kMarkerObject = 0, kMarkerNull = 1, kMarkerIndex = 2 };
    static constexpr std::uint16_t kClassicVersion = 0x100;
    static constexpr std::uint16_t kCompactVersion = 0x200;
    // The highest table version a reader accepts (read as compact).
    static constexpr std::int16_t kHighestVersion = 0x1000;

    explicit GSFileObjectTable(GSFile* file);
    ~GSFileObjectTable() override;

    // Writing: the header (version and offset placeholder), references, and the table at the
    // end. EndWrite answers 1 when the offset or the table could not be written (also when a
    // classic session grew past what its 32-bit numbers can address).
    [[nodiscard]] GSStatus WriteHeader(bool compact);
    [[nodiscard]] GSStatus WriteObjectRef(GSObject* object, bool deferred);
    [[nodiscard]] GSStatus EndWrite();

    // Reading: the header and the table (the stream then stands at the start of the data),
    // references, and the end (the stream then stands behind the table and every object handed
    // out is released).
    [[nodiscard]] GSStatus ReadHeader();
    [[nodiscard]] GSStatus ReadObjectRef(GSObject*& object);
    [[nodiscard]] GSStatus EndRead();

    bool IsCompact() const { return m_compact != 0; }
    GSFile* GetFile() const { return m_file; }
    std::int64_t GetTablePosition() const { return m_tablePosition; }

    // True for the sessions of copies made inside the running process (GSObject::CopyTo,
    // GSObject::CloneThroughArchive): data that is meaningful only in this process, such as
    // pointers, may be honoured when it is read back.
    bool IsInProcessCopy() const { return m_inProcessCopy; }
    void SetInProcessCopy(bool inProcess) { m_inProcessCopy = inProcess; }

    // Entries: the object (null until loaded when reading) and its stream position.
    std::int64_t GetEntryCount() const { return GetCount(); }
    GSObject* GetEntryObject(std::int64_t index) const;
    std::int64_t GetEntryPosition(std::int64_t index) const;

private:
    struct Entry
    {
        GSObject* object;
        std::int64_t position;
    };

    // A written object died: its entry forgets it (the data written stays), so that an object made
    // later at the same address gets an entry of its own.
    void ObjectDestroyed(const GSObject* object) noexcept override;

    Entry GetEntry(std::int64_t index) const;
    void SetEntry(std::int64_t index, const Entry& entry);
    [[nodiscard]] GSStatus AppendEntry(GSObject* object, std::int64_t position);
    // Reads the inline copy at the stream's position into the entry (which must be empty), keeps
    // the object until the session ends, and refuses an entry whose read is still under way.
    [[nodiscard]] GSStatus LoadEntry(std::int64_t index, GSObject*& object);

    GSFile* m_file;
    std::int64_t m_tablePosition = 0;
    std::uint16_t m_compact = 0;
    bool m_inProcessCopy = false;
    // Every object a read hands out, retained until the session ends.
    ObjectArray m_handedOut;
    // Writing: the entry of each object that is alive. Reading: the last entry with each position.
    std::unordered_map<const GSObject*, std::int64_t> m_indexOfObject;
    // Writing: the table watches for objects that die; the lock guards the entries and the index of
    // objects, which the thread that destroys an object changes. It is recursive because writing a
    // reference asks the file for its position, and the file may release a buffer of its own on
    // the same thread, which tells this table of a death while the lock is held.
    bool m_watching = false;
    std::recursive_mutex m_writeLock;
    std::unordered_map<std::int64_t, std::int64_t> m_indexOfPosition;
    // Reading: the entries whose objects are being read (innermost last).
    std::vector<std::int64_t> m_loading;
};

#pragma once
// The archive form of a counted list of element objects shared by the lists of drawing attributes
// and of inks: object version 0x100, or 0x200 with the body in an archive of its own (its own
// object table, compact); tag 1 holds the count and then the elements, and is left out for an
// empty list.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"

#include <cstdint>

// writeElement(i) writes element i; the first failure stops the list. 0, or 1 on a failure.
template <class WriteElement>
[[nodiscard]] GSStatus WriteCountedList(GSFile* file, bool ownArchive, std::int64_t count,
                                        WriteElement writeElement)
{
    GSTagWriter writer(file);
    if (writer.BeginObject(ownArchive ? 0x200 : 0x100) != 0)
        return 1;
    if (ownArchive)
        file->BeginWriteArchive(1);
    GSStatus status = 0;
    if (count > 0) {
        status = writer.BeginTag(1) != 0 || file->WriteCount(count) != 0 ? 1 : 0;
        for (std::int64_t i = 0; status == 0 && i < count; ++i)
            status = writeElement(i);
        if (status == 0)
            status = writer.EndTag();
    }
    if (ownArchive && file->EndWriteArchive() != 0)
        status = 1;
    return status != 0 ? 1 : writer.EndObject();
}

// Reads the list object: readElements(count) reads the elements of tag 1 once its count has been
// read (a count that the bytes left cannot hold, at two bytes an element at least, is refused);
// other tags are passed over. countOnly: the count and the elements follow the header directly.
// 0, or 1 on a failure.
template <class ReadElements>
[[nodiscard]] GSStatus ReadCountedList(GSFile* file, bool countOnly, ReadElements readElements)
{
    GSTagReader reader(file);
    std::uint16_t version = 0;
    if (reader.BeginObject(0x200, &version) != 0)
        return 1;
    const bool ownArchive = version >= 0x200;
    // A list with an archive of its own is written only outside every archive: inside one, the
    // version is damage.
    if (ownArchive && (file->GetObjectTable() != nullptr || file->BeginReadArchive() != 0))
        return 1;
    auto readList = [&]() -> GSStatus {
        std::int64_t count = 0;
        if (file->ReadBoundedCount(count, 2) != 0 || count < 0)
            return 1;
        return readElements(count);
    };
    GSStatus status = 0;
    if (countOnly) {
        status = readList();
        if (status == 0)
            status = reader.SkipFields();
    } else {
        status = reader.ReadFields(
            [&](std::int32_t tag) -> GSStatus { return tag == 1 ? readList() : reader.SkipTag(); });
    }
    if (ownArchive)
        file->EndReadArchive();
    return status != 0 ? 1 : 0;
}

// The archive form of a date: one tagged object of version 0x101.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/services/GSDate.h"

namespace {

constexpr std::uint16_t kDateVersion = 0x101;

} // namespace

GSStatus GSDate::Write(GSFile& file) const
{
    GSTagWriter writer(&file);
    // The chain stops at the first call that reports an error. The signed day is written as its
    // byte pattern, so the -1 of the no-date value goes out as 255 and Read's cast turns it back
    // into -1.
    if (writer.BeginObject(kDateVersion) || writer.BeginTag(0) ||
        file.WriteChar(static_cast<std::uint8_t>(day)) || file.WriteChar(month) || file.WriteLong(year) ||
        writer.EndTag())
        return 1;
    if (writer.BeginTag(1) || file.WriteChar(hour) || file.WriteChar(minute) || file.WriteChar(second) ||
        writer.EndTag())
        return 1;
    if (milliseconds != 0 && (writer.BeginTag(2) || file.WriteUShort(milliseconds) || writer.EndTag()))
        return 1;
    return writer.EndObject() != 0 ? 1 : 0;
}

GSStatus GSDate::Read(GSFile& file)
{
    GSTagReader reader(&file);
    if (reader.BeginObject(kDateVersion) != 0)
        return 1;
    // Write leaves out tag 2 when the milliseconds are 0, so without this reset an old value would
    // survive the read.
    milliseconds = 0;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        GSStatus result = 0;
        switch (tag) {
        case 0: {
            // Locals hold the three parts until all are read, so a tag that breaks off midway
            // leaves day, month and year unchanged.
            std::uint8_t d = 0;
            std::uint8_t m = 0;
            std::int32_t y = 0;
            result = file.ReadChar(d) || file.ReadChar(m) || file.ReadLong(y);
            if (result == 0) {
                day = static_cast<std::int8_t>(d);
                month = m;
                year = y;
            }
            break;
        }
        case 1:
            result = file.ReadChar(hour) || file.ReadChar(minute) || file.ReadChar(second);
            break;
        case 2:
            result = file.ReadUShort(milliseconds);
            break;
        default:
            // Unknown tags are skipped, so an object with additional fields can still be read.
            result = reader.SkipTag();
            break;
        }
        return result;
    });
    // A field that cannot be read answers 1, whatever status its reader gave.
    return status != 0 ? 1 : 0;
}

// The stored forms of string tables: the string table text file, the archive form and the
// settings form. All of them work through the virtual operations of GSBasicStringTable only.

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSStringTable.h"

namespace {

// The object version of the archive form.
constexpr std::uint16_t kArchiveVersion = 0x100;

// The key of the entry that switches the encoding of the entries after it.
constexpr char kEncodingKey[] = "StringEncoding";

bool IsKey(const GSString& text, const char* key)
{
    return text.HasText() && text.CompareCString(key) == 0;
}

} // namespace

// ---- text file ---------------------------------------------------------------------------------------

GSStatus GSBasicStringTable::LoadTextFile(const GSFileSpec& spec)
{
    FreeStorage();
    return ReadTextFile(spec);
}

GSStatus GSBasicStringTable::ReadTextFile(const GSFileSpec& spec)
{
    GSFile file(spec, 0);
    file.SetOpenMode("rb");
    if (file.OpenWorker() != 0)
        return 1;
    GSStatus status = ReadTextStream(file);
    (void)file.Close(); // a stream only read: the read decides
    return status;
}

GSStatus GSBasicStringTable::ReadTextStream(GSFile& file)
{
    std::int8_t encoding = file.SkipUTF8BOM() ? GSString::kUTF8 : GSString::kWindows1252;
    // Bytes above 0x80 before the first entry (the marks of other editors) are passed over.
    for (;;) {
        int c = file.ReadTextChar();
        if (c < 0)
            return 0;
        if (c <= 0x80) {
            if (file.Seek(-1, 1) != 0)
                return 1;
            break;
        }
    }
    GSString key;
    GSString value;
    for (;;) {
        key.Reset();
        key.SetEncoding(encoding);
        value.Reset();
        value.SetEncoding(encoding);
        GSStatus status = ReadKeyValue(file, key, value);
        if (!key.HasText())
            return 0;
        if (status != 0)
            return 1;
        if (IsKey(key, kEncodingKey)) {
            if (!value.HasText())
                encoding = GSString::kWindows1252;
            else if (value.CompareCString("UTF8") == 0)
                encoding = GSString::kUTF8;
            continue;
        }
        // Every character has a UTF-8 form: only storage can fail here.
        if (key.ConvertEncoding(GSString::kUTF8) != 0 || value.ConvertEncoding(GSString::kUTF8) != 0)
            return 1;
        if (SetEntry(key, value) != 0)
            return 1;
    }
}

GSStatus GSBasicStringTable::WriteTextFile(const GSFileSpec& spec) const
{
    GSFile file(spec, 0);
    file.SetOpenMode("w+");
    if (file.OpenWorker() != 0)
        return 1;
    if (WriteTextStream(file) != 0) {
        // A table written in part does not replace the file that was there; the failed write is
        // what is reported.
        (void)file.Close(1);
        return 1;
    }
    return file.Close() != 0 ? 1 : 0;
}

GSStatus GSBasicStringTable::WriteTextStream(GSFile& file) const
{
    bool utf8 = false;
    GSString key;
    GSString value;
    std::int64_t count = GetCount();
    for (std::int64_t i = 0; i < count; ++i) {
        GetEntry(i, key, value);
        // UTF-16 bytes (mark 101) have no 8-bit form either: they are written as UTF-8 as well.
        bool needsUTF8 = key.Encoding() >= GSString::kUTF8 || value.Encoding() >= GSString::kUTF8;
        if (needsUTF8 != utf8) {
            utf8 = needsUTF8;
            if (WriteKeyValue(file, GSString(kEncodingKey), utf8 ? GSString("UTF8") : GSString()) != 0)
                return 1;
        }
        std::int8_t mark = utf8 ? GSString::kUTF8 : GSString::kWindows1252;
        // A character the Windows-1252 form cannot hold is reported, not silently left out.
        if (key.ConvertEncoding(mark) != 0 || value.ConvertEncoding(mark) != 0)
            return 1;
        if (WriteKeyValue(file, key, value) != 0)
            return 1;
    }
    return 0;
}

// ---- archive form ----------------------------------------------------------------------------------

GSStatus GSBasicStringTable::ReadArchive(GSFile& file)
{
    GSTagReader reader(&file);
    if (GSStatus status = reader.BeginObject(kArchiveVersion); status != 0)
        return status;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        if (tag != 0)
            return reader.SkipTag();
        std::int64_t count;
        if (file.ReadCount(count) != 0 || count < 0)
            return 1;
        // Nothing is reserved for the count: the table grows as the pairs arrive, and a count
        // larger than the data ends at the first string that cannot be read.
        GSString key;
        GSString value;
        for (std::int64_t i = 0; i < count; ++i) {
            if (key.Read(file) != 0 || value.Read(file) != 0 || SetEntry(key, value) != 0)
                return 1;
        }
        return 0;
    });
    return status != 0 ? 1 : 0;
}

GSStatus GSBasicStringTable::WriteArchive(GSFile& file) const
{
    GSTagWriter writer(&file);
    if (writer.BeginObject(kArchiveVersion) != 0)
        return 1;
    std::int64_t count = GetCount();
    if (count > 0) {
        if (writer.BeginTag(0) != 0 || file.WriteCount(count) != 0)
            return 1;
        GSString key;
        GSString value;
        for (std::int64_t i = 0; i < count; ++i) {
            GetEntry(i, key, value);
            if (key.Write(file) != 0 || value.Write(file) != 0)
                return 1;
        }
        if (writer.EndTag() != 0)
            return 1;
    }
    return writer.EndObject();
}

// ---- settings form ---------------------------------------------------------------------------------

GSStatus GSBasicStringTable::ReadSettings(const GSString& section)
{
    GSString key;
    GSString value;
    for (std::int32_t index = 0;; ++index) {
        // 1 past the last setting, which the emptied key shows.
        (void)EnumSetting(section, index, key, value);
        if (!key.HasText())
            return 0;
        if (GSStatus status = SetEntry(key, value); status != 0)
            return status;
    }
}

GSStatus GSBasicStringTable::WriteSettings(const GSString& section) const
{
    GSString key;
    GSString value;
    std::int64_t count = GetCount();
    for (std::int64_t i = 0; i < count; ++i) {
        GetEntry(i, key, value);
        WriteSettingString(section, key, value);
    }
    return 0;
}

#pragma once
// Reading one object in the tagged archive format (see GSTagWriter.h for the layouts). The reader
// handles the tags it knows, passes over every other field by its length and stops at the end
// mark:
//
//     GSTagReader reader(file);
//     std::uint16_t version = 0;
//     if (reader.BeginObject(0x100, &version) != 0)
//         return 1;
//     return reader.ReadFields([&](std::int32_t tag) {
//         return tag == 0 ? file->ReadLong(m_value) : reader.SkipTag();
//     });
//
// The reader never throws. Nested readers and object reads on one thread are limited in depth
// (GSArchiveNestingGuard), so that damaged data cannot nest objects until the stack runs out.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;

// Counts the nested tagged-object readers and object reads of the calling thread while it lives.
class GSArchiveNestingGuard
{
public:
    // How deep readers and object reads may nest on one thread: an object inside a field of
    // another object takes two levels (its reference and its reader).
    static constexpr std::int32_t kMaxDepth = 400;

    GSArchiveNestingGuard() noexcept;
    ~GSArchiveNestingGuard();
    GSArchiveNestingGuard(const GSArchiveNestingGuard&) = delete;
    GSArchiveNestingGuard& operator=(const GSArchiveNestingGuard&) = delete;

    // True when this guard went past the limit: the read it guards must fail.
    bool IsTooDeep() const { return m_tooDeep; }

private:
    bool m_tooDeep;
};

class GSTagReader
{
public:
    // NextTag's answer after the end mark.
    static constexpr std::int32_t kEndTag = -1;
    // NextTag's answer for a field header that could not be read.
    static constexpr std::int32_t kReadError = INT32_MIN;
    // Field start = the stream's position, length 0, version 0x100.
    explicit GSTagReader(GSFile* file);
    ~GSTagReader();
    GSTagReader(const GSTagReader&) = delete;
    GSTagReader& operator=(const GSTagReader&) = delete;

    // Reads the object header. An object whose major version is above the supported one's (when
    // the supported version is positive) is passed over up to its end mark and answers 1; a
    // newer minor version is accepted. A version below 0x100 or with a minor above 15 answers 1.
    // The version read is kept and, with a place given, reported there whatever the status.
    [[nodiscard]] GSStatus BeginObject(std::int32_t supportedVersion, std::uint16_t* versionRead = nullptr);
    // The next field's tag; kEndTag after the end mark, kReadError when the header could not be
    // read. The field start becomes the position behind the header.
    std::int32_t NextTag();
    // Moves to the end of the last field read. 1 when the field's length runs past the end of
    // the data or the stream cannot go there.
    [[nodiscard]] GSStatus SkipTag();
    // Reads the fields up to the end mark: each field's tag goes to readField, which reads the
    // data of a tag it knows, passes any other field over with SkipTag and answers the status.
    // 0 at the end mark, 1 when a field header cannot be read, else the first non-zero status
    // readField answers (the fields behind it stay unread).
    template <class ReadField> [[nodiscard]] GSStatus ReadFields(ReadField&& readField)
    {
        for (;;) {
            std::int32_t tag = NextTag();
            if (tag == kEndTag)
                return 0;
            if (tag == kReadError)
                return 1;
            if (GSStatus status = readField(tag); status != 0)
                return status;
        }
    }
    // Passes over every field up to and including the end mark; 1 when a field header cannot be
    // read or a field cannot be passed over.
    [[nodiscard]] GSStatus SkipFields();

    std::uint16_t GetVersion() const { return m_version; }
    std::int32_t GetTag() const { return m_tag; }
    std::int64_t GetLength() const { return m_length; }
    std::int64_t GetFieldStart() const { return m_fieldStart; }
    GSFile* GetFile() const { return m_file; }

private:
    [[nodiscard]] GSStatus ReadHeader(std::uint16_t& version, bool& malformed);

    GSFile* m_file;
    std::int32_t m_tag = 0;
    std::int64_t m_length = 0;
    std::int64_t m_fieldStart;
    std::uint16_t m_version = 0x100;
    // The stream's length, told on the first skip (-2 until then).
    std::int64_t m_streamLength = -2;
    GSArchiveNestingGuard m_nesting;
};

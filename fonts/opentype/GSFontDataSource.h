#pragma once
// Where a font table reader takes its bytes from: the raw table access of an installed font
// (GSFont::GetFontData), or a font file held in memory (tests, fuzzing, fonts embedded in
// documents). Every read is checked by the source: a table that is missing, a range that leaves
// the table, or data the source cannot give fails with 1; nothing is read outside the bytes the
// source holds.

#include "foundation/object/GSObject.h"

#include <cstdint>
#include <memory>
#include <vector>

class GSFontDataSource
{
public:
    virtual ~GSFontDataSource() = default;
    // Copies `count` bytes from `offset` within a table (tag 0: the whole font file, from its
    // start). 1 when the table is missing or empty, the count is not positive, the offset is
    // negative or the range runs past the table's end.
    [[nodiscard]] virtual GSStatus GetFontData(std::uint32_t tag, std::int64_t offset, std::int64_t count,
                                               void* buffer) = 0;
};

// A font file in memory. Tables are found through the file's own table directory (or, in a
// collection, the directory of the face chosen); a directory entry whose range lies outside the
// file makes its table unreadable, as an unreadable file would.
class GSMemoryFontData : public GSFontDataSource
{
public:
    explicit GSMemoryFontData(std::vector<unsigned char> bytes, std::int32_t faceIndex = 0);
    [[nodiscard]] GSStatus GetFontData(std::uint32_t tag, std::int64_t offset, std::int64_t count,
                                       void* buffer) override;

    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
    // The table's range in the file; false when the face has no such table or the directory is
    // damaged.
    bool FindTable(std::uint32_t tag, std::uint64_t& offset, std::uint64_t& length) const;

    std::vector<unsigned char> m_bytes;
    std::uint64_t m_directory = 0;
};

// Copies bytes of a face's font file as tag 0 stands for it: the face's table directory
// (directorySize bytes at `directory`, the start of the file except in a collection) comes
// first, the bytes beyond it are the file's own, at the offsets the directory names. 1 when the
// range leaves the file.
[[nodiscard]] GSStatus CopyFaceFileBytes(const unsigned char* file, std::uint64_t fileSize,
                                         std::uint64_t directory, std::uint64_t directorySize,
                                         std::int64_t offset, std::int64_t count, void* buffer);

// Four letters as a table tag ('head' -> 0x68656164).
constexpr std::uint32_t MakeTableTag(char a, char b, char c, char d)
{
    return (std::uint32_t(std::uint8_t(a)) << 24) | (std::uint32_t(std::uint8_t(b)) << 16) |
           (std::uint32_t(std::uint8_t(c)) << 8) | std::uint32_t(std::uint8_t(d));
}

// Font files held in memory as a source of table bytes.

#include "fonts/opentype/GSFontDataSource.h"

#include <cstring>

namespace {

// Answers reads of font tables from a file held whole in memory. The constructor settles once
// where the chosen face's table directory starts, and later reads begin from that offset.
// GetFontData then either looks a tag up through FindTable and copies from that table, or, for tag
// 0, hands over to CopyFaceFileBytes, which presents one face of a collection as a file of its
// own.
std::uint32_t BE32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

} // namespace

GSStatus CopyFaceFileBytes(const unsigned char* file, std::uint64_t fileSize, std::uint64_t directory,
                           std::uint64_t directorySize, std::int64_t offset, std::int64_t count, void* buffer)
{
    // Comparing the count with the bytes left after the offset, instead of adding the two, keeps
    // the test free of overflow.
    if (offset < 0 || count < 0 || std::uint64_t(offset) > fileSize ||
        std::uint64_t(count) > fileSize - std::uint64_t(offset))
        return 1;
    auto* out = static_cast<unsigned char*>(buffer);
    std::uint64_t pos = std::uint64_t(offset);
    std::uint64_t end = pos + std::uint64_t(count);
    if (pos < directorySize) {
        // A read may straddle the directory's end: with directorySize 28, offset 20 and count 20,
        // 8 bytes come from directory + 20 and the other 12 from file position 28.
        std::uint64_t stop = end < directorySize ? end : directorySize;
        if (directory > fileSize || stop > fileSize - directory)
            return 1;
        std::memcpy(out, file + directory + pos, static_cast<std::size_t>(stop - pos));
        out += stop - pos;
        pos = stop;
    }
    if (pos < end)
        std::memcpy(out, file + pos, static_cast<std::size_t>(end - pos));
    return 0;
}

GSMemoryFontData::GSMemoryFontData(std::vector<unsigned char> bytes, std::int32_t faceIndex)
    : m_bytes(std::move(bytes))
{
    if (m_bytes.size() >= 12 && std::memcmp(m_bytes.data(), "ttcf", 4) == 0) {
        std::uint32_t count = BE32(m_bytes.data() + 8);
        // Directory offsets follow the 12-byte collection header, 4 bytes apiece. Only the low 16
        // bits of faceIndex choose, so face 2 is read at byte 20.
        std::uint64_t entry = 12 + 4 * std::uint64_t(std::uint32_t(faceIndex) & 0xFFFF);
        if (std::uint32_t(faceIndex & 0xFFFF) < count && entry + 4 <= m_bytes.size())
            m_directory = BE32(m_bytes.data() + entry);
        else
            m_directory = m_bytes.size(); // no such face: no tables
    }
}

bool GSMemoryFontData::FindTable(std::uint32_t tag, std::uint64_t& offset, std::uint64_t& length) const
{
    const std::uint64_t size = m_bytes.size();
    if (m_directory + 12 > size)
        return false;
    const unsigned char* base = m_bytes.data();
    std::uint64_t count = (std::uint64_t{base[m_directory + 4]} << 8) | base[m_directory + 5];
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t entry = m_directory + 12 + 16 * i;
        if (entry + 16 > size)
            return false;
        if (BE32(base + entry) != tag)
            continue;
        // Table offsets count from the start of the file, in a collection too, so m_directory is
        // not added.
        offset = BE32(base + entry + 8);
        length = BE32(base + entry + 12);
        return offset <= size && length <= size - offset;
    }
    return false;
}

GSStatus GSMemoryFontData::GetFontData(std::uint32_t tag, std::int64_t offset, std::int64_t count,
                                       void* buffer)
{
    if (offset < 0 || count <= 0 || !buffer)
        return 1;
    // A collection without the face asked for holds no font at all.
    if (m_directory + 12 > m_bytes.size())
        return 1;
    if (tag == 0) {
        std::uint64_t directorySize =
            12 + 16 * ((std::uint64_t{m_bytes[m_directory + 4]} << 8) | m_bytes[m_directory + 5]);
        // A directory at 0 already lies where tag 0 expects it; passing size 0 makes the copy a
        // plain read of the file.
        return CopyFaceFileBytes(m_bytes.data(), m_bytes.size(), m_directory,
                                 m_directory == 0 ? 0 : directorySize, offset, count, buffer);
    }
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    if (!FindTable(tag, start, length))
        return 1;
    if (length == 0 || std::uint64_t(offset) > length ||
        std::uint64_t(count) > length - std::uint64_t(offset))
        return 1;
    std::memcpy(buffer, m_bytes.data() + start + std::uint64_t(offset), static_cast<std::size_t>(count));
    return 0;
}

// Reading tagged objects: object headers in both encodings, field headers, skipping of unknown
// fields and of objects of a newer major version, and the nesting limit of readers.

#include "foundation/archive/GSTagReader.h"

#include "foundation/file/GSFile.h"

namespace {

thread_local std::int32_t t_archiveNesting = 0;

} // namespace

// ---- GSArchiveNestingGuard --------------------------------------------------------------------

GSArchiveNestingGuard::GSArchiveNestingGuard() noexcept : m_tooDeep(++t_archiveNesting > kMaxDepth) {}

GSArchiveNestingGuard::~GSArchiveNestingGuard()
{
    --t_archiveNesting;
}

// ---- GSTagReader ------------------------------------------------------------------------------

GSTagReader::GSTagReader(GSFile* file) : m_file(file), m_fieldStart(file->Tell()) {}

GSTagReader::~GSTagReader() = default;

GSStatus GSTagReader::ReadHeader(std::uint16_t& version, bool& malformed)
{
    malformed = false;
    if (m_file->IsCompactArchive()) {
        std::uint8_t byte = 0;
        if (m_file->ReadChar(byte) != 0)
            return 1;
        version = static_cast<std::uint16_t>((byte & 0xF0) << 4 | (byte & 0x0F));
        return 0;
    }
    std::uint16_t first = 0;
    if (m_file->ReadUShort(first) != 0)
        return 1;
    if (static_cast<std::int16_t>(first) >= 0x100) {
        version = first;
        return 0;
    }
    // The long form: the major version in 16 bits, then the minor version in 16 bits.
    std::uint16_t second = 0;
    if (m_file->ReadUShort(second) != 0)
        return 1;
    version = static_cast<std::uint16_t>(first << 8 | second);
    // A negative major or a minor beyond a byte is no version any writer makes: it is refused
    // even where its 16 bits would look valid.
    malformed = static_cast<std::int16_t>(first) < 0 || second > 0xFF;
    return 0;
}

GSStatus GSTagReader::BeginObject(std::int32_t supportedVersion, std::uint16_t* versionRead)
{
    std::uint16_t version = 0;
    bool malformed = false;
    GSStatus result = m_nesting.IsTooDeep() ? 1 : ReadHeader(version, malformed);
    if (result == 0) {
        auto major = static_cast<std::int8_t>(version >> 8);
        if (supportedVersion > 0 && major > (supportedVersion >> 8)) {
            // Newer than this reader understands: pass over every field up to the end mark.
            // The object fails either way; skipping only places the stream behind it for the reader
            // around it.
            (void)SkipFields();
            result = 1;
        } else if (malformed || static_cast<std::int16_t>(version) < 0x100 || (version & 0xFF) > 15) {
            result = 1;
        }
    }
    m_version = version;
    if (versionRead)
        *versionRead = version;
    return result;
}

std::int32_t GSTagReader::NextTag()
{
    m_length = 0;
    if (m_file->IsCompactArchive()) {
        std::uint8_t byte = 0;
        if (m_file->ReadChar(byte) != 0) {
            m_tag = kReadError;
        } else if ((byte & 0x7F) == 0x7F) {
            m_tag = kEndTag;
        } else {
            m_tag = byte & 0x7F;
            if (byte & 0x80) {
                std::int64_t length = 0;
                if (m_file->ReadLongLong(length) != 0)
                    m_tag = kReadError;
                m_length = length;
            } else {
                std::uint8_t length = 0;
                if (m_file->ReadChar(length) != 0)
                    m_tag = kReadError;
                m_length = length;
            }
        }
    } else {
        std::int32_t tag = 0;
        if (m_file->ReadLong(tag) != 0) {
            m_tag = kReadError;
        } else if (tag == kEndTag) {
            m_tag = kEndTag;
        } else {
            // The length is unsigned: a damaged length must never send a skip backwards.
            std::uint32_t length = 0;
            m_tag = m_file->ReadULong(length) != 0 ? kReadError : tag;
            m_length = length;
        }
    }
    m_fieldStart = m_file->Tell();
    return m_tag;
}

GSStatus GSTagReader::SkipTag()
{
    std::int64_t end;
    if (m_fieldStart < 0 || m_length < 0 || __builtin_add_overflow(m_fieldStart, m_length, &end))
        return 1;
    if (m_streamLength == -2)
        m_streamLength = m_file->GetLength();
    if (m_streamLength >= 0 && end > m_streamLength)
        return 1;
    return m_file->Seek(end, 0);
}

GSStatus GSTagReader::SkipFields()
{
    return ReadFields([this](std::int32_t) { return SkipTag(); });
}

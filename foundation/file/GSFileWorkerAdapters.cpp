// The back ends over the platform's stream interface: a read-only window on a stream, and a file
// object that another component opened.

#include "foundation/file/GSFileWorker.h"

#include "platform/file/PosixFile.h"
#include "platform/file/Stream.h"

#include <cstddef>
#include <span>

namespace {

// Reads go in the workers' pieces (GSFileWorker::kReadPiece), whose counts also fit the 32 bits
// in which the stream interfaces of the container formats count. Writes go in pieces whose
// counts fit 31 bits.
constexpr std::int64_t kWritePiece = std::int64_t(1) << 31;
static_assert(GSFileWorker::kReadPiece <= kWritePiece);

platform::SeekOrigin OriginOf(int origin)
{
    return origin == 0   ? platform::SeekOrigin::Begin
           : origin == 1 ? platform::SeekOrigin::Current
                         : platform::SeekOrigin::End;
}

// Reads in pieces, stopping at a short piece; answers the total.
std::int64_t ReadPieces(platform::Stream& stream, void* buffer, std::int64_t n)
{
    std::int64_t total = 0;
    auto* bytes = static_cast<std::byte*>(buffer);
    while (total < n) {
        std::int64_t piece = n - total < GSFileWorker::kReadPiece ? n - total : GSFileWorker::kReadPiece;
        std::size_t got = stream.Read(std::span<std::byte>(bytes + total, static_cast<std::size_t>(piece)));
        total += static_cast<std::int64_t>(got);
        if (static_cast<std::int64_t>(got) < piece)
            break;
    }
    return total;
}

} // namespace

// ---- GSFileWorkerIStream --------------------------------------------------------------------------

GSFileWorkerIStream::GSFileWorkerIStream(platform::Stream* stream, std::int64_t length) : m_stream(stream)
{
    m_length = length > 0 ? length : (stream ? stream->Size() : 0);
    if (m_length < 0)
        m_length = 0;
    // A constructor cannot report: a stream that cannot be rewound is read from where it stands,
    // and its reads fail when that is wrong.
    if (m_stream)
        (void)m_stream->Seek(0, platform::SeekOrigin::Begin);
}

std::int64_t GSFileWorkerIStream::ReadRaw(void* buffer, std::int64_t n)
{
    if (!m_stream)
        return 0;
    std::int64_t available = m_length - m_position;
    if (n > available)
        n = available;
    if (n <= 0)
        return 0;
    std::int64_t got = ReadPieces(*m_stream, buffer, n);
    m_position += got;
    return got;
}

GSStatus GSFileWorkerIStream::SeekRaw(std::int64_t offset, int origin)
{
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? m_position : m_length;
    std::int64_t target;
    GSStatus result = 0;
    if (__builtin_add_overflow(base, offset, &target))
        target = offset < 0 ? -1 : m_length + 1;
    if (target < 0) {
        target = 0;
        result = 1;
    } else if (target > m_length) {
        target = m_length;
        result = 1;
    }
    m_position = target;
    // The stream goes to the position the worker holds, not to the one asked for, so that the
    // next read starts where the worker says it does.
    if (m_stream && m_stream->Seek(m_position, platform::SeekOrigin::Begin) != 0)
        result = 1;
    return result;
}

// ---- GSFileWorkerCFile ----------------------------------------------------------------------------

GSFileWorkerCFile::GSFileWorkerCFile(platform::PosixFile* file, bool deleteWithWorker)
    : m_file(file), m_deleteWithWorker(deleteWithWorker ? 1 : 0)
{
    if (file) {
        const std::string& path = file->Path();
        if (!path.empty())
            m_spec = GSFileSpec(GSString(path.data(), static_cast<std::int64_t>(path.size()), -2));
    }
    m_open = 1;
}

GSFileWorkerCFile::~GSFileWorkerCFile()
{
    if (m_deleteWithWorker)
        delete m_file;
}

std::int64_t GSFileWorkerCFile::ReadRaw(void* buffer, std::int64_t n)
{
    if (!m_file || n <= 0)
        return 0;
    std::int64_t got = ReadPieces(*m_file, buffer, n);
    if (got < n)
        m_eof = 1;
    return got;
}

std::int64_t GSFileWorkerCFile::WriteRaw(const void* bytes, std::int64_t n)
{
    if (!m_file || n <= 0)
        return 0;
    std::int64_t total = 0;
    const auto* source = static_cast<const std::byte*>(bytes);
    while (total < n) {
        std::int64_t piece = n - total < kWritePiece ? n - total : kWritePiece;
        std::size_t put =
            m_file->Write(std::span<const std::byte>(source + total, static_cast<std::size_t>(piece)));
        total += static_cast<std::int64_t>(put);
        if (static_cast<std::int64_t>(put) < piece)
            break; // the file object refused the rest: report what it took
    }
    return total;
}

GSStatus GSFileWorkerCFile::SeekRaw(std::int64_t offset, int origin)
{
    if (!m_file)
        return 1;
    m_eof = origin == 2 ? 1 : 0;
    return m_file->Seek(offset, OriginOf(origin)) == 0 ? 0 : 1;
}

std::int64_t GSFileWorkerCFile::TellRaw()
{
    return m_file ? m_file->Tell() : -1;
}

GSStatus GSFileWorkerCFile::FlushRaw()
{
    if (!m_file)
        return 1;
    return m_file->Flush() == 0 ? 0 : 1;
}

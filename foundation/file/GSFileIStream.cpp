// The platform stream adapter of the file stream.

#include "foundation/file/GSFileIStream.h"

#include "foundation/file/GSFile.h"

#include <cerrno>
#include <new>

GSFileIStream* GSFileIStream::Create(GSFile* file)
{
    return new (std::nothrow) GSFileIStream(file);
}

std::uint32_t GSFileIStream::AddRef()
{
    // fetch_add returns the old count, hence the + 1. Relaxed order is enough because the caller
    // already holds a reference.
    return m_references.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint32_t GSFileIStream::Release()
{
    // Acquire-release order makes what other holders wrote before their Release visible to the
    // thread that deletes the adapter.
    std::uint32_t count = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (count == 0)
        delete this;
    // Returns the local copy, since the member is gone once the adapter has deleted itself.
    return count;
}

std::size_t GSFileIStream::Read(std::span<std::byte> buffer)
{
    if (!m_file || buffer.empty())
        return 0;
    std::int64_t got = m_file->ReadElements(buffer.data(), 1, static_cast<std::int64_t>(buffer.size()));
    // With an element size of 1 the element count is a byte count. A negative result becomes 0, so
    // a caller cannot tell a failed read from the end of the data.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t GSFileIStream::Write(std::span<const std::byte> bytes)
{
    if (!m_file || bytes.empty())
        return 0;
    std::int64_t written = m_file->WriteElements(bytes.data(), 1, static_cast<std::int64_t>(bytes.size()));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

int GSFileIStream::Seek(std::int64_t offset, platform::SeekOrigin origin)
{
    int fileOrigin;
    switch (origin) {
    case platform::SeekOrigin::Begin:
        fileOrigin = 0;
        break;
    case platform::SeekOrigin::Current:
        fileOrigin = 1;
        break;
    case platform::SeekOrigin::End:
        fileOrigin = 2;
        break;
    default:
        return EINVAL;
    }
    if (!m_file || m_file->Seek(offset, fileOrigin) != 0)
        return EINVAL;
    return 0;
}

std::int64_t GSFileIStream::Tell()
{
    return m_file ? m_file->Tell() : -1;
}

std::int64_t GSFileIStream::Size()
{
    return m_file ? m_file->GetLength() : -1;
}

#include "platform/file/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

PosixFile::~PosixFile()
{
    // A caller that needs the result of the close calls Close itself first.
    (void)Close();
}

int PosixFile::Open(const std::string& path, unsigned flags)
{
    // The old file's data may not have reached the disk: that is reported, not hidden behind a new
    // open.
    if (int error = Close())
        return error;
    int oflags = O_CLOEXEC;
    if ((flags & kReadWrite) == kReadWrite)
        oflags |= O_RDWR;
    else if (flags & kWrite)
        oflags |= O_WRONLY;
    else
        oflags |= O_RDONLY;
    if (flags & kCreate)
        oflags |= O_CREAT;
    if (flags & kTruncate)
        oflags |= O_TRUNC;
    if ((flags & kExclusive) && (flags & kCreate))
        oflags |= O_EXCL;
    int fd;
    do {
        fd = ::open(path.c_str(), oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        m_lastError = errno;
        return m_lastError;
    }
    m_fd = fd;
    m_path = path;
    m_lastError = 0;
    return 0;
}

int PosixFile::Close()
{
    if (m_fd < 0)
        return 0;
    int fd = m_fd;
    m_fd = -1;
    m_path.clear();
    // close() is not retried after EINTR: the descriptor is released either way on Linux.
    if (::close(fd) != 0) {
        m_lastError = errno;
        return m_lastError;
    }
    return 0;
}

std::size_t PosixFile::Read(std::span<std::byte> buffer)
{
    std::size_t total = 0;
    while (total < buffer.size() && m_fd >= 0) {
        ssize_t got = ::read(m_fd, buffer.data() + total, buffer.size() - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            break;
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::size_t PosixFile::Write(std::span<const std::byte> bytes)
{
    std::size_t total = 0;
    while (total < bytes.size() && m_fd >= 0) {
        ssize_t put = ::write(m_fd, bytes.data() + total, bytes.size() - total);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = errno;
            break;
        }
        if (put == 0) {
            m_lastError = EIO;
            break;
        }
        total += static_cast<std::size_t>(put);
    }
    return total;
}

int PosixFile::Seek(std::int64_t offset, SeekOrigin origin)
{
    if (m_fd < 0)
        return m_lastError = EBADF;
    int whence = origin == SeekOrigin::Begin ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
    if (::lseek(m_fd, static_cast<off_t>(offset), whence) < 0)
        return m_lastError = errno;
    return 0;
}

std::int64_t PosixFile::Tell()
{
    if (m_fd < 0)
        return -1;
    off_t position = ::lseek(m_fd, 0, SEEK_CUR);
    if (position < 0) {
        m_lastError = errno;
        return -1;
    }
    return position;
}

std::int64_t PosixFile::Size()
{
    struct stat st;
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return st.st_size;
}

int PosixFile::Flush()
{
    // Writes go straight to the system; nothing is buffered here.
    return m_fd < 0 ? EBADF : 0;
}

} // namespace platform

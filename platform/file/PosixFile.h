#pragma once
// A file opened by path on a POSIX file descriptor, offered as a plain stream. It is the
// program's file object: other components hand an open one to the file stream, which reads and
// writes through it without owning the path.

#include "platform/file/Stream.h"

#include <cstdint>
#include <string>

namespace platform {

class PosixFile : public Stream
{
public:
    // Open flags; combine with |.
    enum : unsigned {
        kRead = 1,
        kWrite = 2,
        kReadWrite = kRead | kWrite,
        kCreate = 4,    // create the file when it does not exist
        kTruncate = 8,  // empty an existing file
        kExclusive = 16 // with kCreate: fail (EEXIST) when the file exists
    };

    PosixFile() = default;
    ~PosixFile() override;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    // Opens a path; 0 or an error number. An open file is closed first (a failed close answers its
    // error without opening). New files get the mode
    // 0666 less the process's umask.
    [[nodiscard]] int Open(const std::string& path, unsigned flags);
    // Closes the file; 0 or an error number (0 when nothing was open).
    [[nodiscard]] int Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    int Descriptor() const { return m_fd; }

    std::size_t Read(std::span<std::byte> buffer) override;
    std::size_t Write(std::span<const std::byte> bytes) override;
    [[nodiscard]] int Seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Tell() override;
    std::int64_t Size() override;
    [[nodiscard]] int Flush() override;

    // The error number of the last failed operation (0 when none failed).
    int LastError() const { return m_lastError; }

private:
    int m_fd = -1;
    int m_lastError = 0;
    std::string m_path;
};

} // namespace platform

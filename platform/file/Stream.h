#pragma once
// A plain byte stream: the interface through which the program reads and writes data that another
// component owns (a file object, a stream inside a container file). It knows nothing of the
// object model or the string class: byte spans, 64-bit positions and errno-style status codes
// (0 success, otherwise the error number).

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

enum class SeekOrigin { Begin = 0, Current = 1, End = 2 };

class Stream
{
public:
    virtual ~Stream() = default;

    // Reads up to buffer.size() bytes; answers the number read (fewer at the end of the data or
    // after an error).
    virtual std::size_t Read(std::span<std::byte> buffer) = 0;
    // Writes the bytes; answers the number accepted (fewer after an error).
    virtual std::size_t Write(std::span<const std::byte> bytes) = 0;
    // Moves the position; 0 or an error number. A position below 0 is refused (EINVAL) and leaves
    // the position unchanged; a position beyond the end is allowed.
    [[nodiscard]] virtual int Seek(std::int64_t offset, SeekOrigin origin) = 0;
    // The current position, or -1.
    virtual std::int64_t Tell() = 0;
    // The length of the data in bytes, or -1 when it cannot be told.
    virtual std::int64_t Size() = 0;
    // Hands buffered data to the system; 0 or an error number.
    [[nodiscard]] virtual int Flush() = 0;
};

} // namespace platform

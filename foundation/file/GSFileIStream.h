#pragma once
// A GSFile presented as a plain platform stream, so that components that read or write through
// that interface can use any file stream. The file is borrowed: the adapter never closes or
// deletes it, and it must outlive the adapter. One caller at a time, as with the file itself.
//
// The adapter is reference counted (atomic; 1 after creation): Release destroys it when the count
// reaches 0. An adapter on the stack is simply never released.

#include "platform/file/Stream.h"

#include <atomic>
#include <cstdint>

class GSFile;

class GSFileIStream : public platform::Stream
{
public:
    explicit GSFileIStream(GSFile* file) : m_file(file) {}
    ~GSFileIStream() override = default;
    GSFileIStream(const GSFileIStream&) = delete;
    GSFileIStream& operator=(const GSFileIStream&) = delete;

    // A new adapter on the heap with count 1 (null when memory is short).
    static GSFileIStream* Create(GSFile* file);

    // The new count.
    std::uint32_t AddRef();
    // The new count; at 0 the adapter deletes itself (not the file).
    std::uint32_t Release();

    // Bytes read; fewer than asked at the end of the data.
    std::size_t Read(std::span<std::byte> buffer) override;
    // Bytes written; fewer than given after a write fault.
    std::size_t Write(std::span<const std::byte> bytes) override;
    // 0, or EINVAL for an unknown origin or a failing seek.
    [[nodiscard]] int Seek(std::int64_t offset, platform::SeekOrigin origin) override;
    std::int64_t Tell() override;
    // The file's length.
    std::int64_t Size() override;
    // Nothing to hand over: the file stream writes through its own worker. 0.
    [[nodiscard]] int Flush() override { return 0; }

    GSFile* File() const { return m_file; }

private:
    GSFile* m_file;
    std::atomic<std::uint32_t> m_references{1};
};

#pragma once
// Reads values of 1 to 32 bits, most significant bit first, from a byte source: a file stream
// (GSBitReaderFile) or a block of memory (GSBitReaderMemory). A value that spans bytes takes the
// earlier byte's bits as its high bits. Results are 0 when done, non-zero when the source is
// exhausted or failed.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;

class GSBitReader
{
public:
    GSBitReader() = default;
    virtual ~GSBitReader() = default;
    GSBitReader(const GSBitReader&) = delete;
    GSBitReader& operator=(const GSBitReader&) = delete;

    // Reads n bits (1 to 32) into value (0 first). On failure value holds the bits gathered so
    // far.
    [[nodiscard]] virtual GSStatus ReadBits(int n, std::uint32_t& value);
    // The source's next byte, big-endian 16-bit and 32-bit values (whole bytes, ignoring any bits
    // left of the current byte).
    [[nodiscard]] virtual GSStatus ReadByte(std::uint8_t& value) = 0;
    [[nodiscard]] virtual GSStatus ReadUInt16(std::uint16_t& value) = 0;
    [[nodiscard]] virtual GSStatus ReadUInt32(std::uint32_t& value) = 0;

    // Drops the rest of the current byte: the next read starts with a fresh byte.
    void DiscardBits() { m_bitsLeft = 0; }

protected:
    std::int32_t m_bitsLeft = 0;     // bits of the current byte not yet consumed, 0 to 8
    std::uint32_t m_currentBits = 0; // those bits (the consumed high bits are cleared)
};

// Reads from a file stream, which the caller keeps open while reading.
class GSBitReaderFile : public GSBitReader
{
public:
    explicit GSBitReaderFile(GSFile& file) : m_file(&file) {}

    [[nodiscard]] GSStatus ReadByte(std::uint8_t& value) override;
    [[nodiscard]] GSStatus ReadUInt16(std::uint16_t& value) override;
    [[nodiscard]] GSStatus ReadUInt32(std::uint32_t& value) override;

private:
    GSFile* m_file;
};

// Reads from a byte block in memory, which the caller keeps alive while reading. A read that
// would pass the end fails and changes neither the position nor the output.
class GSBitReaderMemory : public GSBitReader
{
public:
    GSBitReaderMemory(const void* bytes, std::int64_t size)
        : m_bytes(static_cast<const std::uint8_t*>(bytes)), m_size(size)
    {
    }

    [[nodiscard]] GSStatus ReadByte(std::uint8_t& value) override;
    [[nodiscard]] GSStatus ReadUInt16(std::uint16_t& value) override;
    [[nodiscard]] GSStatus ReadUInt32(std::uint32_t& value) override;

    std::int64_t Position() const { return m_position; }

private:
    const std::uint8_t* m_bytes;
    std::int64_t m_size;
    std::int64_t m_position = 0;
};

// Bit-wise reading from files and memory blocks.

#include "foundation/containers/GSBitReader.h"

#include "foundation/file/GSFile.h"

#include <cassert>

namespace {

// The low k bits, k = 0 to 8.
constexpr std::uint32_t kLowBitMask[9] = {0, 1, 3, 7, 15, 31, 63, 127, 255};

} // namespace

// Gathers the value from the top down: each pass shifts what is already there to the left and
// appends bits of the current byte, fetching a new byte when none are left.
GSStatus GSBitReader::ReadBits(int n, std::uint32_t& value)
{
    assert(n >= 1 && n <= 32);
    value = 0;
    // Only valid with no bits pending, since the whole-byte reads would skip over them.
    if (m_bitsLeft == 0) {
        // Whole bytes at a byte boundary come straight from the source.
        if (n == 8) {
            std::uint8_t byte = 0;
            GSStatus result = ReadByte(byte);
            value = byte;
            return result;
        }
        if (n == 16) {
            std::uint16_t word = 0;
            GSStatus result = ReadUInt16(word);
            value = word;
            return result;
        }
        if (n == 32)
            return ReadUInt32(value);
    }
    while (n > 0) {
        if (m_bitsLeft == 0) {
            std::uint8_t byte = 0;
            GSStatus result = ReadByte(byte);
            // m_bitsLeft is still 0 here, so a later call begins by fetching a byte again.
            if (result != 0)
                return result;
            m_currentBits = byte;
            m_bitsLeft = 8;
        }
        // The byte holds more than is needed. With 0xB4 (10110100) and n = 3, value becomes 0xB4
        // >> 5 = 5 (101), 5 bits stay and the mask leaves 0x14 (10100).
        if (n < m_bitsLeft) {
            value = (value << n) | (m_currentBits >> (m_bitsLeft - n));
            m_bitsLeft -= n;
            m_currentBits &= kLowBitMask[m_bitsLeft];
            return 0;
        }
        // Takes all the remaining bits, unmasked, so the consumed high bits must already be
        // cleared. Continuing the example with n = 8 and a next byte 0xC0: 20 is taken, 3 bits are
        // still wanted, and the result is 20 << 3 | 6 = 166.
        value = (value << m_bitsLeft) | m_currentBits;
        n -= m_bitsLeft;
        m_bitsLeft = 0;
    }
    return 0;
}

// ---- file source ----------------------------------------------------------------------------------

GSStatus GSBitReaderFile::ReadByte(std::uint8_t& value)
{
    return m_file->ReadChar(value);
}

GSStatus GSBitReaderFile::ReadUInt16(std::uint16_t& value)
{
    return m_file->ReadUShort(value);
}

GSStatus GSBitReaderFile::ReadUInt32(std::uint32_t& value)
{
    return m_file->ReadULong(value);
}

// ---- memory source --------------------------------------------------------------------------------

GSStatus GSBitReaderMemory::ReadByte(std::uint8_t& value)
{
    if (m_position >= m_size)
        return 1;
    value = m_bytes[m_position];
    m_position += 1;
    return 0;
}

GSStatus GSBitReaderMemory::ReadUInt16(std::uint16_t& value)
{
    // Both bytes must lie inside the block: with a size of 5, position 3 succeeds and position 4
    // fails.
    if (m_position + 1 >= m_size)
        return 1;
    const std::uint8_t* p = m_bytes + m_position;
    value = static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    m_position += 2;
    return 0;
}

GSStatus GSBitReaderMemory::ReadUInt32(std::uint32_t& value)
{
    if (m_position + 3 >= m_size)
        return 1;
    const std::uint8_t* p = m_bytes + m_position;
    // Widened to unsigned before shifting, as a first byte of 0x80 or more would not fit a signed
    // int after << 24.
    value = (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
            (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
    m_position += 4;
    return 0;
}

// Bit-wise reading from memory blocks and file streams: bit order across bytes, the byte-aligned
// whole-value path, alignment and exhausted sources.

#include "foundation/containers/GSBitReader.h"
#include "foundation/file/GSFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Packs values of the given widths most significant bit first, as the picture code's 10- and
// 12-bit sample rows are packed.
std::vector<std::uint8_t> Pack(const std::vector<std::pair<std::uint32_t, int>>& fields)
{
    std::vector<std::uint8_t> bytes;
    std::uint64_t accumulator = 0;
    int bits = 0;
    for (auto [value, width] : fields) {
        for (int i = width - 1; i >= 0; --i) {
            // Bits are taken from the top of the value down. The fields {1, 1} and {0x5, 3} give 1
            // and then 101, so the first byte starts with 1101.
            accumulator = (accumulator << 1) | ((value >> i) & 1u);
            if (++bits == 8) {
                bytes.push_back(static_cast<std::uint8_t>(accumulator));
                accumulator = 0;
                bits = 0;
            }
        }
    }
    // Moves the leftover bits to the top of the last byte and fills up with zeros, since the
    // reader starts at the top. The 151 bits of the mixed test leave 7 here, which are shifted by
    // 1.
    if (bits > 0)
        bytes.push_back(static_cast<std::uint8_t>(accumulator << (8 - bits)));
    return bytes;
}

// Copies the bytes into the container that the tests build a GSFile from.
GSDynaArray<unsigned char> ArrayOf(const std::vector<std::uint8_t>& bytes)
{
    GSDynaArray<unsigned char> array;
    EXPECT_EQ(array.InsertElements(0, bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    return array;
}

} // namespace

TEST(BitReader, MixedWidthsComeBackMostSignificantFirst)
{
    // The first four fields end at bit 24, a byte boundary. 0xDEADBEEF starts at bit 60, in the
    // middle of a byte, so its 32 bits cannot be read as a whole value.
    const std::vector<std::pair<std::uint32_t, int>> fields = {
        {1, 1},           {0x5, 3}, {0x3FF, 10}, {0x2A5, 10},  {0xABC, 12},      {0x123456, 24},
        {0xDEADBEEF, 32}, {0, 5},   {0x1F, 5},   {0x7FFF, 15}, {0x80000001, 32}, {0x1, 2},
    };
    std::vector<std::uint8_t> bytes = Pack(fields);

    GSBitReaderMemory memory(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    GSFile file(ArrayOf(bytes));
    GSBitReaderFile fromFile(file);
    // Both sources go through the same checks by way of the base class; the casts give the list
    // one element type.
    for (GSBitReader* reader : {static_cast<GSBitReader*>(&memory), static_cast<GSBitReader*>(&fromFile)}) {
        for (auto [value, width] : fields) {
            // Starts with all bits set, so a read that left old upper bits in place would show.
            std::uint32_t got = 0xFFFFFFFF;
            ASSERT_EQ(reader->ReadBits(width, got), 0) << width;
            EXPECT_EQ(got, value) << width;
        }
    }
}

TEST(BitReader, WholeValuesAtByteBoundariesAreBigEndian)
{
    const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x0F};
    GSBitReaderMemory reader(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    std::uint32_t value = 0;
    ASSERT_EQ(reader.ReadBits(8, value), 0);
    EXPECT_EQ(value, 0x12u);
    ASSERT_EQ(reader.ReadBits(16, value), 0);
    EXPECT_EQ(value, 0x3456u);
    ASSERT_EQ(reader.ReadBits(32, value), 0);
    EXPECT_EQ(value, 0x789ABCDEu);
    // Off the boundary the same widths are gathered bit by bit.
    ASSERT_EQ(reader.ReadBits(4, value), 0);
    EXPECT_EQ(value, 0xFu);
    ASSERT_EQ(reader.ReadBits(8, value), 0);
    // The 8 bits are the low half of 0xF0 and the high half of 0x0F, both zero.
    EXPECT_EQ(value, 0x00u);
    // The last byte counts as read although its low 4 bits are still waiting, so the position is
    // 9.
    EXPECT_EQ(reader.Position(), 9);
}

TEST(BitReader, DiscardBitsRealignsToTheNextByte)
{
    const std::vector<std::uint8_t> bytes = {0xA0, 0xC3};
    GSBitReaderMemory reader(bytes.data(), 2);
    std::uint32_t value = 0;
    ASSERT_EQ(reader.ReadBits(3, value), 0);
    // 0xA0 is 10100000, and its top three bits 101 make 5. Without the discard, the next 8 bits
    // would be the five zeros left over and 110 from 0xC3, giving 6.
    EXPECT_EQ(value, 5u);
    reader.DiscardBits();
    ASSERT_EQ(reader.ReadBits(8, value), 0);
    EXPECT_EQ(value, 0xC3u);
}

TEST(BitReader, ExhaustedSourcesFail)
{
    const std::vector<std::uint8_t> bytes = {0xFF, 0x01, 0x80};
    {
        // Memory: a failing whole-value read changes neither position nor output.
        GSBitReaderMemory reader(bytes.data(), 3);
        std::uint32_t value = 0;
        // Uses up two of the three bytes, so one is left: too few for either whole-value read
        // below.
        ASSERT_EQ(reader.ReadBits(16, value), 0);
        std::uint32_t word = 77;
        EXPECT_NE(reader.ReadUInt32(word), 0);
        EXPECT_EQ(word, 77u);
        std::uint16_t half = 77;
        EXPECT_NE(reader.ReadUInt16(half), 0);
        EXPECT_EQ(half, 77u);
        EXPECT_EQ(reader.Position(), 2);
        // A read of 12 bits finds one byte: it fails holding the 8 bits gathered.
        EXPECT_NE(reader.ReadBits(12, value), 0);
        EXPECT_EQ(value, 0x80u);
        EXPECT_NE(reader.ReadBits(1, value), 0);
        // With nothing left to gather the output is set to 0, unlike the whole-value reads above,
        // which leave it as it was.
        EXPECT_EQ(value, 0u);
    }
    {
        GSFile file(ArrayOf(bytes));
        GSBitReaderFile reader(file);
        std::uint32_t value = 0;
        ASSERT_EQ(reader.ReadBits(4, value), 0);
        EXPECT_EQ(value, 0xFu);
        // After 4 of the 24 bits only 20 are left, so the file source has to fail as well.
        EXPECT_NE(reader.ReadBits(32, value), 0);
    }
    {
        // A null pointer with length 0 is a valid empty source; the reads have to fail on the
        // length alone.
        GSBitReaderMemory empty(nullptr, 0);
        std::uint32_t value = 5;
        EXPECT_NE(empty.ReadBits(32, value), 0);
        EXPECT_NE(empty.ReadBits(3, value), 0);
        // The 3-bit read gathers bit by bit and so replaces the 5 with 0 even though it fails.
        EXPECT_EQ(value, 0u);
    }
}

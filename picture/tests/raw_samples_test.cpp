// Unpacking of file samples (1 to 64 bits, integers and floats) and palette expansion.

#include "picture/conversion/GSRawSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Unpacks a row held in a heap block of exactly its size, so that a read past the row is caught.
std::vector<std::uint8_t> UnpackBytes(std::int32_t bits, std::int32_t options,
                                      const std::vector<std::uint8_t>& row, std::int32_t count,
                                      std::int32_t expectedDepth)
{
    // The unpacked row lives in this local buffer, so the samples are copied into a vector before
    // the buffer goes out of scope.
    SampleScratchBuffer scratch;
    // Starting from -1 makes the depth check fail if the call never writes a depth.
    std::int32_t depth = -1;
    const void* out = UnpackSampleRow(bits, options, row.data(), count, scratch, &depth);
    EXPECT_EQ(depth, expectedDepth);
    // A refused row becomes an empty vector, so a caller that compares whole vectors fails on the
    // size instead of reading through null.
    if (!out)
        return {};
    // Rows passed through this helper must really be converted. A row handed back as it is would
    // have the address of the input and fail here.
    EXPECT_EQ(out, scratch.data);
    // The depth is in bits per output sample: 3 samples at depth 16 give 3 * (16 / 8) = 6 bytes.
    // Depths below 8 would give 0 bytes.
    std::size_t bytes = static_cast<std::size_t>(count) * (expectedDepth / 8);
    std::vector<std::uint8_t> result(bytes);
    std::memcpy(result.data(), out, bytes);
    return result;
}

std::vector<std::uint16_t> AsWords(const std::vector<std::uint8_t>& bytes)
{
    // Copying instead of casting the byte pointer avoids alignment and aliasing trouble. The words
    // are read in the machine's byte order, and an odd last byte would be dropped.
    std::vector<std::uint16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), words.size() * 2);
    return words;
}

std::vector<float> AsFloats(const std::vector<std::uint8_t>& bytes)
{
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
}

// Lays the values out in the machine's own byte order, which is how the 32-bit tests feed their
// rows, unlike the big-endian 24-bit row in WideSamples.
std::vector<std::uint8_t> Native32(const std::vector<std::uint32_t>& values)
{
    std::vector<std::uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(RawSamples, SmallSamplesScaledAndRaw)
{
    // 2-bit: 11 10 01 00.
    EXPECT_EQ(UnpackBytes(2, 0, {0xE4}, 4, 8), (std::vector<std::uint8_t>{255, 170, 85, 0}));
    // Without scaling the bit pairs of 0xE4 come out as they are, highest pair first. The scaled
    // row above is the same values times 85, so 2 becomes 170.
    EXPECT_EQ(UnpackBytes(2, kUnpackRawValues, {0xE4}, 4, 8), (std::vector<std::uint8_t>{3, 2, 1, 0}));
    // 4-bit: 0xF, 0x1, 0xA (x 17).
    EXPECT_EQ(UnpackBytes(4, 0, {0xF1, 0xA0}, 3, 8), (std::vector<std::uint8_t>{255, 17, 170}));
    // The high half of a byte comes first. With three samples the low half of 0xA0 is padding and
    // must not show up in the result.
    EXPECT_EQ(UnpackBytes(4, kUnpackRawValues, {0xF1, 0xA0}, 3, 8), (std::vector<std::uint8_t>{15, 1, 10}));
    // 6-bit: 63, 1, 0, 42 packed into 0xFC 0x10 0x2A; (v << 2) | (v >> 4).
    EXPECT_EQ(UnpackBytes(6, 0, {0xFC, 0x10, 0x2A}, 4, 8), (std::vector<std::uint8_t>{255, 4, 0, 170}));
    EXPECT_EQ(UnpackBytes(6, kUnpackRawValues, {0xFC, 0x10, 0x2A}, 4, 8),
              (std::vector<std::uint8_t>{63, 1, 0, 42}));
    // 1-bit with either option: a set bit 0, a clear bit 255.
    EXPECT_EQ(UnpackBytes(1, kUnpackOneBit, {0xA0}, 3, 8), (std::vector<std::uint8_t>{0, 255, 0}));
    // 0x40 starts with a clear bit and then a set one, so the expected order is 255, 0. The raw
    // option still widens to 0 and 255 here, not to 0 and 1.
    EXPECT_EQ(UnpackBytes(1, kUnpackRawValues, {0x40}, 2, 8), (std::vector<std::uint8_t>{255, 0}));
}

TEST(RawSamples, PartialGroupsReadOnlyTheBytesOfTheRow)
{
    // Counts that end inside a byte or inside a 6-bit group: the row block holds exactly the bytes
    // the samples need, so any read beyond them is caught.
    struct Case
    {
        std::int32_t bits;
        std::int32_t count;
        std::vector<std::uint8_t> row;
        std::vector<std::uint8_t> raw;
    };
    // Row sizes are bits * count rounded up to whole bytes. Five 6-bit samples take 30 bits, so 4
    // bytes, and the top six bits of 0x84 (100001) give the last value, 33.
    const Case cases[] = {
        {6, 5, {0xFC, 0x10, 0x2A, 0x84}, {63, 1, 0, 42, 33}},
        {6, 1, {0x04}, {1}},
        {6, 2, {0xFC, 0x10}, {63, 1}},
        {6, 3, {0xFC, 0x10, 0x00}, {63, 1, 0}},
        {2, 5, {0xE4, 0x80}, {3, 2, 1, 0, 2}},
        {4, 1, {0x90}, {9}},
        {1, 9, {0xFF, 0x00}, {0, 0, 0, 0, 0, 0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        // Names the failing case in one number: 605 is five samples of 6 bits.
        SCOPED_TRACE(c.bits * 100 + c.count);
        // One-bit rows need an option to be widened; with options 0 they are handed back at depth
        // 1, as RowsHandedBackOrRefused shows.
        std::int32_t options = c.bits == 1 ? kUnpackOneBit : kUnpackRawValues;
        EXPECT_EQ(UnpackBytes(c.bits, options, c.row, c.count, 8), c.raw);
    }
}

TEST(RawSamples, WideSamples)
{
    // 10-bit 1023 and 512: 1111111111 1000000000 -> 0xFF 0xE0 0x00.
    EXPECT_EQ(AsWords(UnpackBytes(10, 0, {0xFF, 0xE0, 0x00}, 2, 16)),
              (std::vector<std::uint16_t>{65535, 32800}));
    // Raw samples keep their 10-bit range inside the 16-bit words. Scaled, 512 becomes (512 << 6)
    // | (512 >> 4) = 32768 + 32 = 32800, and 1023 reaches the full 65535.
    EXPECT_EQ(AsWords(UnpackBytes(10, kUnpackRawValues, {0xFF, 0xE0, 0x00}, 2, 16)),
              (std::vector<std::uint16_t>{1023, 512}));
    // 12-bit 0xABC, 0x001: (v << 4) | (v >> 8).
    EXPECT_EQ(AsWords(UnpackBytes(12, 0, {0xAB, 0xC0, 0x01}, 2, 16)),
              (std::vector<std::uint16_t>{0xABCA, 0x0010}));
    // 14-bit 0x3FFF and 0x2000, then a partial byte: (v << 2) | (v >> 12).
    EXPECT_EQ(AsWords(UnpackBytes(14, 0, {0xFF, 0xFE, 0x00, 0x00}, 2, 16)),
              (std::vector<std::uint16_t>{0xFFFF, 0x8002}));
    // 24-bit big-endian: the third byte is dropped.
    EXPECT_EQ(AsWords(UnpackBytes(24, 0, {0x12, 0x34, 0x56, 0xFF, 0x00, 0x01}, 2, 16)),
              (std::vector<std::uint16_t>{0x1234, 0xFF00}));
}

TEST(RawSamples, ThirtyTwoBitIntegers)
{
    std::vector<std::uint8_t> signedRow = Native32({0x80000000u, 0x7FFFFFFFu, 0x00000000u, 0xFFFFFFFFu});
    // Signed samples keep their upper 16 bits with the sign bit flipped, which moves the lowest
    // value to 0 and zero to the middle: 0x00000000 gives 0x8000 and 0xFFFFFFFF gives 0x7FFF.
    EXPECT_EQ(AsWords(UnpackBytes(32, kUnpackSigned32, signedRow, 4, 16)),
              (std::vector<std::uint16_t>{0x0000, 0xFFFF, 0x8000, 0x7FFF}));
    // The same bytes read as unsigned give just the upper half of each sample, with no offset.
    EXPECT_EQ(AsWords(UnpackBytes(32, 0, signedRow, 4, 16)),
              (std::vector<std::uint16_t>{0x8000, 0x7FFF, 0, 0xFFFF}));

    // Each sample to float on its own: 0, 2^31, 2^32 - 1, 2^30.
    std::vector<float> unsignedFloats = AsFloats(
        UnpackBytes(32, kUnpack32ToFloat, Native32({0u, 0x80000000u, 0xFFFFFFFFu, 0x40000000u}), 4, 32));
    // Stops the test here if the row was refused, since indexing an empty vector below would be
    // undefined.
    ASSERT_EQ(unsignedFloats.size(), 4u);
    EXPECT_EQ(unsignedFloats[0], 0.0f);
    // The tolerance leaves room for about one rounding step of a float near 0.5; the end points 0
    // and 1 must be exact.
    EXPECT_NEAR(unsignedFloats[1], 0.5f, 1e-7);
    EXPECT_EQ(unsignedFloats[2], 1.0f);
    EXPECT_NEAR(unsignedFloats[3], 0.25f, 1e-7);

    std::vector<float> signedFloats = AsFloats(
        UnpackBytes(32, kUnpack32ToFloat | kUnpackSigned32, Native32({0x7FFFFFFFu, 0x80000000u, 0u}), 3, 32));
    // Signed floats cover -1 to 1 with zero staying at 0, without the shift to the middle that the
    // 16-bit output has.
    EXPECT_EQ(signedFloats[0], 1.0f);
    EXPECT_EQ(signedFloats[1], -1.0f);
    EXPECT_EQ(signedFloats[2], 0.0f);
}

TEST(RawSamples, FloatingPointSamples)
{
    // Half-precision patterns with their values worked out from the IEEE 754 layout.
    const std::uint16_t halves[] = {0x3C00, 0xC000, 0x0001, 0x03FF, 0x0400,
                                    0x7BFF, 0x3555, 0x8000, 0x7C00, 0xFC00};
    // The patterns sit at the edges of the format: 0x0001 and 0x03FF are the smallest and largest
    // subnormals, 0x0400 the smallest normal value and 0x7BFF the largest finite one.
    const float values[] = {1.0f,
                            -2.0f,
                            5.960464477539063e-08f,
                            6.097555160522461e-05f,
                            6.103515625e-05f,
                            65504.0f,
                            0.333251953125f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    std::vector<std::uint8_t> row(sizeof halves);
    std::memcpy(row.data(), halves, sizeof halves);
    std::vector<float> floats = AsFloats(UnpackBytes(16, kUnpackFloatSamples, row, 10, 32));
    ASSERT_EQ(floats.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(floats[i], values[i]) << std::hex << halves[i];
        // -0.0f compares equal to 0.0f, so only the sign bit shows that 0x8000 kept its sign.
        EXPECT_EQ(std::signbit(floats[i]), std::signbit(values[i]));
        // The table is indexed by the whole 16-bit pattern and must agree with the row conversion.
        EXPECT_EQ(HalfToFloatTable[halves[i]], values[i]);
    }
    // NaN is unequal even to itself, so it cannot join the value list above and is checked on its
    // own.
    EXPECT_TRUE(std::isnan(HalfToFloatTable[0x7E00]));

    const double doubles[] = {0.1, -3.5, 1e300};
    std::vector<std::uint8_t> drow(sizeof doubles);
    std::memcpy(drow.data(), doubles, sizeof doubles);
    std::vector<float> narrowed = AsFloats(UnpackBytes(64, kUnpackFloatSamples, drow, 3, 32));
    EXPECT_EQ(narrowed[0], 0.1f);
    EXPECT_EQ(narrowed[1], -3.5f);
    // 1e300 lies far beyond the largest float, so narrowing has to give infinity.
    EXPECT_TRUE(std::isinf(narrowed[2]));
}

TEST(RawSamples, RowsHandedBackOrRefused)
{
    // Sixteen bytes hold two samples of the widest case, 64 bits.
    std::uint8_t row[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SampleScratchBuffer scratch;
    struct Case
    {
        std::int32_t bits;
        std::int32_t options;
        // True when the input pointer itself must come back, false when the call must return null.
        // The depth is reported in both situations and equals the bits passed in.
        bool same;
        std::int32_t depth;
    };
    const Case cases[] = {{1, 0, true, 1},    {8, kUnpackRawValues, true, 8},
                          {16, 0, true, 16},  {32, kUnpackFloatSamples, true, 32},
                          {64, 0, false, 64}, {3, 0, false, 3},
                          {0, 0, false, 0}};
    for (const Case& c : cases) {
        std::int32_t depth = -1;
        const void* out = UnpackSampleRow(c.bits, c.options, row, 2, scratch, &depth);
        EXPECT_EQ(out, c.same ? static_cast<const void*>(row) : nullptr) << c.bits;
        EXPECT_EQ(depth, c.depth) << c.bits;
    }
    // One buffer is shared by all the cases, so this shows that neither handing a row back nor
    // refusing it allocates.
    EXPECT_EQ(scratch.data, nullptr);
}

TEST(RawSamples, ScratchBufferGrowsToTheNeededSize)
{
    SampleScratchBuffer scratch;
    std::vector<std::uint8_t> row(12, 0xFF);
    std::int32_t depth = 0;
    ASSERT_NE(UnpackSampleRow(24, 0, row.data(), 4, scratch, &depth), nullptr);
    // Four samples of 24 bits become four 16-bit words, 8 bytes.
    EXPECT_EQ(scratch.capacity, 8);
    EXPECT_EQ(scratch.owns, 1);
    void* first = scratch.data;
    // A smaller row reuses the buffer; a larger one replaces it with exactly its size.
    ASSERT_EQ(UnpackSampleRow(24, 0, row.data(), 2, scratch, &depth), first);
    // Two samples need only 4 bytes, yet the capacity stays at 8.
    EXPECT_EQ(scratch.capacity, 8);
    std::vector<std::uint8_t> longer(30, 0);
    ASSERT_NE(UnpackSampleRow(24, 0, longer.data(), 10, scratch, &depth), nullptr);
    // Ten samples need 10 * 2 = 20 bytes. The pointer kept in first must not be used after this
    // growth.
    EXPECT_EQ(scratch.capacity, 20);
}

TEST(RawSamples, PaletteExpansion)
{
    const std::uint8_t rgb[] = {10, 20, 30, 40, 50, 60};
    const std::uint8_t rgba[] = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::uint8_t indices[] = {1, 0, 7};
    std::uint8_t out[9] = {}, alpha[3] = {};
    // Index 7 lies past the two entries and is clamped to the last one, so the third pixel is 40,
    // 50, 60 again. No alpha output is requested, and the entries are three bytes long.
    ASSERT_EQ(ExpandPaletteIndices8(3, indices, 2, rgb, out, nullptr), 0);
    const std::uint8_t expected[9] = {40, 50, 60, 10, 20, 30, 40, 50, 60};
    EXPECT_EQ(std::memcmp(out, expected, 9), 0);

    const std::uint16_t wide[] = {0, 1000, 1};
    // With an alpha output the entries are four bytes long and the fourth goes to the separate
    // plane. Index 1000 clamps to entry 1, hence alpha 4, 8, 8.
    ASSERT_EQ(ExpandPaletteIndices16(3, wide, 2, rgba, out, alpha), 0);
    const std::uint8_t expectedRGB[9] = {1, 2, 3, 5, 6, 7, 5, 6, 7};
    const std::uint8_t expectedAlpha[3] = {4, 8, 8};
    EXPECT_EQ(std::memcmp(out, expectedRGB, 9), 0);
    EXPECT_EQ(std::memcmp(alpha, expectedAlpha, 3), 0);

    // A palette without entries is refused instead of reading entry -1.
    std::uint8_t untouched[3] = {9, 9, 9};
    EXPECT_EQ(ExpandPaletteIndices8(1, indices, 0, rgb, untouched, nullptr), 1);
    // A negative entry count is refused like zero, with a return of 1.
    EXPECT_EQ(ExpandPaletteIndices16(1, wide, -3, rgb, untouched, nullptr), 1);
    // The filler value 9 shows that the refusal came before anything was written to the first
    // output byte.
    EXPECT_EQ(untouched[0], 9);
}

} // namespace

// Numbers through the file stream: the exact bytes of every encoding, their reading back, and
// damaged input (short data, endless continuation bytes) failing cleanly.

#include "foundation/file/GSFile.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Copies the bytes out, so the result stays valid after the stream is gone. A null pointer or a
// length of 0 or less, such as the -1 of a stream without a worker, gives an empty vector.
Bytes Written(GSFile& file)
{
    const unsigned char* p = file.GetMemoryBytes();
    std::int64_t n = file.GetLength();
    return p && n > 0 ? Bytes(p, p + n) : Bytes();
}

GSDynaArray<unsigned char> ArrayOf(const Bytes& bytes)
{
    GSDynaArray<unsigned char> array;
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that has a result.
    EXPECT_EQ(array.InsertElements(0, bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    return array;
}

// Runs one write on a fresh memory stream and returns exactly what it produced. The callable must
// answer the write's status; a template parameter also admits lambdas with captures, which a
// function pointer would not.
template <class Write> Bytes Encode(Write write)
{
    GSFile file(-100, 0);
    EXPECT_EQ(write(file), 0);
    return Written(file);
}

} // namespace

TEST(FileNumbers, IntegersAreWrittenInTheirByteOrder)
{
    struct Case
    {
        const char* name;
        GSStatus (*write)(GSFile&);
        Bytes expected;
    };
    // Multi-byte values go out high byte first unless the method's name ends in LE. Values too
    // wide for their field lose the high bits: 0x1AB is written as AB and 0x12345678 as 56 78. The
    // count 300 is 0x12C, hence 0, 0, 1, 0x2C.
    const Case cases[] = {
        {"char", [](GSFile& f) { return f.WriteChar(0x1AB); }, {0xAB}},
        {"signed byte", [](GSFile& f) { return f.WriteSignedByte(-2); }, {0xFE}},
        {"short", [](GSFile& f) { return f.WriteShort(-2); }, {0xFF, 0xFE}},
        {"ushort", [](GSFile& f) { return f.WriteUShort(0x1234); }, {0x12, 0x34}},
        {"short value", [](GSFile& f) { return f.WriteShortValue(0x12345678); }, {0x56, 0x78}},
        {"long", [](GSFile& f) { return f.WriteLong(0x01020304); }, {1, 2, 3, 4}},
        {"ulong", [](GSFile& f) { return f.WriteULong(0xFFFFFFFEu); }, {0xFF, 0xFF, 0xFF, 0xFE}},
        {"long long",
         [](GSFile& f) { return f.WriteLongLong(0x0102030405060708); },
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"long long negative",
         [](GSFile& f) { return f.WriteLongLong(-2); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"long LE", [](GSFile& f) { return f.WriteLongLE(0x01020304); }, {4, 3, 2, 1}},
        {"short LE", [](GSFile& f) { return f.WriteShortLE(0x0102); }, {2, 1}},
        {"count outside a session", [](GSFile& f) { return f.WriteCount(300); }, {0, 0, 1, 0x2C}},
        {"BOM", [](GSFile& f) { return f.WriteUTF8BOM(); }, {0xEF, 0xBB, 0xBF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.write), c.expected) << c.name;
}

TEST(FileNumbers, IntegersReadBack)
{
    // The reads below consume these 31 bytes in order, in fields of 1, 2, 2, 4, 4, 4, 2, 4 + 4 and
    // 4 bytes. Adding or dropping a byte shifts every later field.
    GSFile file(ArrayOf({0xFE, 0xFF, 0xFE, 0xFF, 0xFE, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFE, 4, 3, 2,
                         1,    0xFE, 0xFF, 1,    0,    0, 0, 2, 0, 0,    0,    0x80, 0,    0, 0}));
    std::int16_t s = 0;
    std::int32_t l = 0, l2 = 0;
    std::uint16_t us = 0;
    std::uint32_t ul = 0;
    ASSERT_EQ(file.ReadSignedByte(s), 0);
    EXPECT_EQ(s, -2);
    ASSERT_EQ(file.ReadShort(s), 0);
    EXPECT_EQ(s, -2);
    // The same bytes FF FE that were just read as -2 give 65534 here, because the value is widened
    // without its sign.
    ASSERT_EQ(file.ReadUShortAsLong(l), 0);
    EXPECT_EQ(l, 0xFFFE);
    ASSERT_EQ(file.ReadLong(l), 0);
    EXPECT_EQ(l, 0x01020304);
    ASSERT_EQ(file.ReadULong(ul), 0);
    EXPECT_EQ(ul, 0xFFFFFFFEu);
    // The bytes 4, 3, 2, 1 are taken in the machine's own order, so the expected value holds on a
    // little-endian host.
    ASSERT_EQ(file.ReadLongNative(l), 0);
    EXPECT_EQ(l, 0x01020304);
    ASSERT_EQ(file.ReadShortLE(s), 0);
    EXPECT_EQ(s, -2);
    ASSERT_EQ(file.ReadLongPairLE(l, l2), 0);
    EXPECT_EQ(l, 1);
    EXPECT_EQ(l2, 2);
    // A count outside a session is 4 bytes, sign-extended.
    std::int64_t count = 0;
    ASSERT_EQ(file.ReadCount(count), 0);
    EXPECT_EQ(count, -2147483648LL);
    // All 31 bytes are used up, so even the shortest reads must fail.
    EXPECT_EQ(file.ReadUShort(us), 1);
    EXPECT_EQ(file.ReadChar(*reinterpret_cast<std::uint8_t*>(&us)), 1);
}

TEST(FileNumbers, ShortDataFailsEveryRead)
{
    // Three bytes are one too few for the smallest value read here. The seek back to 0 before the
    // next read gives each one the same three bytes, whatever the failed read consumed.
    GSFile file(ArrayOf({1, 2, 3}));
    std::int32_t l;
    std::int64_t ll;
    float f;
    double d;
    EXPECT_EQ(file.ReadLong(l), 1);
    ASSERT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.ReadLongLong(ll), 1);
    ASSERT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.ReadFloat(f), 1);
    ASSERT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.ReadDouble(d), 1);
    ASSERT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.ReadLongPairLE(l, l), 1);
    GSFile none;
    EXPECT_EQ(none.ReadLong(l), 1);
    EXPECT_EQ(none.WriteLong(1), 1);
}

TEST(FileNumbers, VariableLengthIntegersHaveTheirByteForms)
{
    struct Case
    {
        std::int64_t value;
        Bytes bytes;
    };
    // The first byte holds a continuation bit (0x80), a sign bit (0x40) and the low 6 bits; later
    // bytes hold a continuation bit and 7 bits, low groups first. So 300 is 0x2C with 0x80 set,
    // AC, then 300 >> 6 = 4. Negative values store their complement: -65 becomes 64, giving C0 01,
    // and -1 becomes 0, giving 40. The 64-bit limits need 6 + 8 * 7 + 1 = 63 bits, hence ten
    // bytes.
    const Case cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {63, {0x3F}},
        {64, {0x80, 0x01}},
        {300, {0xAC, 0x04}},
        {8191, {0xBF, 0x7F}},
        {8192, {0x80, 0x80, 0x01}},
        {-1, {0x40}},
        {-64, {0x7F}},
        {-65, {0xC0, 0x01}},
        {2147483647, {0xBF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {-2147483648LL, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {std::numeric_limits<std::int64_t>::max(),
         {0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
        {std::numeric_limits<std::int64_t>::min(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const Case& c : cases) {
        Bytes written = Encode([&](GSFile& f) { return f.WriteVarInt(c.value); });
        EXPECT_EQ(written, c.bytes) << c.value;
        GSFile reader(ArrayOf(c.bytes));
        // A start value that no case uses, so a read that succeeds without storing its result is
        // noticed.
        std::int64_t back = 12345;
        EXPECT_EQ(reader.ReadVarInt(back), 0) << c.value;
        EXPECT_EQ(back, c.value);
        // Being at the end proves that the reader consumed the whole encoding.
        EXPECT_TRUE(reader.IsEOF());
    }
}

TEST(FileNumbers, VariableLengthIntegersStopAfterTenBytes)
{
    // Continuation bits on every byte: the reader gives up after the tenth byte instead of
    // shifting past 64 bits or reading on.
    GSFile endless(ArrayOf(Bytes(40, 0xFF)));
    std::int64_t value = 0;
    EXPECT_EQ(endless.ReadVarInt(value), 1);
    EXPECT_EQ(endless.Tell(), 10);

    // The last byte still announces another one, so running out of data is an error and not a
    // short value.
    GSFile truncated(ArrayOf({0x80, 0x80}));
    EXPECT_EQ(truncated.ReadVarInt(value), 1);
    GSFile empty(ArrayOf({}));
    EXPECT_EQ(empty.ReadVarInt(value), 1);
}

TEST(FileNumbers, VarInt32KeepsTheLowBits)
{
    // The value needs 33 bits; the 32-bit read drops the topmost and leaves 0x23456789.
    Bytes bytes = Encode([](GSFile& f) { return f.WriteVarInt(0x123456789LL); });
    GSFile reader(ArrayOf(bytes));
    std::int32_t v = 0;
    ASSERT_EQ(reader.ReadVarInt32(v), 0);
    EXPECT_EQ(v, 0x23456789);
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteVarInt32(-65); }), (Bytes{0xC0, 0x01}));
}

TEST(FileNumbers, ClassicFloatsHaveSixBytes)
{
    // Four bytes of signed mantissa scaled by 2^30, then a two-byte exponent, high bytes first.
    // 1.0 is 0.5 * 2^1, so the mantissa is 0x20000000 and the exponent 1; -3.0 is -0.75 * 2^2, so
    // D0000000 and 2. Doubles take the same form while the raw flags are off.
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteFloat(1.0f); }), (Bytes{0x20, 0, 0, 0, 0, 0x01}));
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteFloat(-3.0f); }), (Bytes{0xD0, 0, 0, 0, 0, 0x02}));
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteFloat(0.0f); }), Bytes(6, 0));
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteDouble(1.0); }), (Bytes{0x20, 0, 0, 0, 0, 0x01}));
    // 1.0e11 has exponent 37, just under the limit tested in ClassicFloatExponentLimits.
    for (float x : {1.0f, -3.0f, 0.15625f, 1234.5f, -1e-10f, 1.0e11f}) {
        GSFile file(-100, 0);
        ASSERT_EQ(file.WriteFloat(x), 0);
        EXPECT_EQ(file.Seek(0, 0), 0);
        float back = 0;
        ASSERT_EQ(file.ReadFloat(back), 0);
        EXPECT_FLOAT_EQ(back, x) << x;
    }
}

TEST(FileNumbers, ClassicFloatExponentLimits)
{
    float value = 0;
    // Exponent 38 reads as the largest float whatever the mantissa's sign; -37 reads as 0.
    GSFile big(ArrayOf({0xD0, 0, 0, 0, 0, 38}));
    ASSERT_EQ(big.ReadFloat(value), 0);
    // Comparing the bits pins the result to exactly FLT_MAX, with a positive sign although the
    // mantissa is negative.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(value), 0x7F7FFFFFu);
    GSFile small(ArrayOf({0x20, 0, 0, 0, 0xFF, 0xDB})); // exponent -37
    ASSERT_EQ(small.ReadFloat(value), 0);
    EXPECT_EQ(value, 0.0f);
    // 2^37 is written fine but reads back as the largest float.
    GSFile file(-100, 0);
    // 2^37 is 0.5 * 2^38, so the stored exponent is already 38.
    ASSERT_EQ(file.WriteFloat(std::ldexp(1.0f, 37)), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.ReadFloat(value), 0);
    EXPECT_EQ(value, FLT_MAX);
}

TEST(FileNumbers, ClassicFormsOfInfinityAndNaNAreDefined)
{
    for (double x : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        GSFile file(-100, 0);
        ASSERT_EQ(file.WriteDouble(x), 0);
        ASSERT_EQ(file.WriteFloat(static_cast<float>(x)), 0);
        // Six bytes for each of the two values: special values are no longer than ordinary ones.
        EXPECT_EQ(file.GetLength(), 12);
        ASSERT_EQ(file.Seek(0, 0), 0);
        // Both start at 1, so the zeros expected for NaN must come from the reads.
        double d = 1;
        float f = 1;
        ASSERT_EQ(file.ReadDouble(d), 0);
        ASSERT_EQ(file.ReadFloat(f), 0);
        if (std::isnan(x)) {
            EXPECT_EQ(d, 0.0);
            EXPECT_EQ(f, 0.0f);
        } else {
            // The double keeps infinity and its sign, while the float reads back as the positive
            // FLT_MAX even for negative infinity.
            EXPECT_EQ(d, x);
            EXPECT_EQ(f, FLT_MAX);
        }
    }
}

TEST(FileNumbers, RawFloatsKeepEveryBitPattern)
{
    GSFile file(-100, 0);
    file.SetRawFloats(true, true);
    // Both zeros, 1.0, infinity, two NaNs and the smallest subnormal. They are compared as bits
    // below, since a NaN is unequal to itself and -0 equals 0.
    const std::uint32_t patterns[] = {0u,          0x80000000u, 0x3F800000u, 0x7F800000u,
                                      0x7FC00001u, 0xFFFFFFFFu, 1u};
    for (std::uint32_t bits : patterns)
        ASSERT_EQ(file.WriteFloat(std::bit_cast<float>(bits)), 0);
    ASSERT_EQ(file.WriteDouble(-2.5), 0);
    Bytes bytes = Written(file);
    ASSERT_EQ(bytes.size(), 7u * 4u + 8u);
    // The third float, 1.0, starts at offset 2 * 4 = 8.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), (Bytes{0x3F, 0x80, 0, 0}));
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), (Bytes{0xC0, 0x04, 0, 0, 0, 0, 0, 0}));
    ASSERT_EQ(file.Seek(0, 0), 0);
    for (std::uint32_t bits : patterns) {
        float f;
        ASSERT_EQ(file.ReadFloat(f), 0);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(f), bits);
    }
    double d;
    ASSERT_EQ(file.ReadDouble(d), 0);
    EXPECT_EQ(d, -2.5);
    // Closing clears the raw flags (the memory worker was never opened: Close answers 1).
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.GetFlags() & (GSFile::kRawFloats | GSFile::kRawDoubles), 0);
    // The raw methods use the IEEE form without any flag set on the stream.
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteRawDouble(1.0); }), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Encode([](GSFile& f) { return f.WriteRawFloat(1.0f); }), (Bytes{0x3F, 0x80, 0, 0}));
}

TEST(FileNumbers, UnsignedValuesOfAGivenWidth)
{
    GSFile file(ArrayOf({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09}));
    std::uint64_t v = 99;
    // A width of 0 succeeds, stores 0 over the 99 and consumes nothing: the next read still starts
    // at byte 01.
    ASSERT_EQ(file.ReadUnsigned(v, 0), 0);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(file.ReadUnsigned(v, 3), 0);
    EXPECT_EQ(v, 0x010203u);
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.ReadUnsigned(v, 8), 0);
    EXPECT_EQ(v, 0x0102030405060708u);
    std::int32_t w = 0;
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.ReadUnsigned32(w, 2), 0);
    EXPECT_EQ(w, 0x0102);
    EXPECT_EQ(file.ReadUnsigned(v, 8), 1); // 7 bytes left
}

TEST(FileNumbers, BoundedCountsRefuseWhatCannotFit)
{
    // A count of 0x7FFFFFFF before 4 bytes of data: refused before anybody allocates for it.
    GSFile absurd(ArrayOf({0x7F, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4}));
    // The second argument is the least number of bytes one element takes; the count passes only if
    // that many elements fit in what is left.
    std::int64_t count = 0;
    EXPECT_EQ(absurd.ReadBoundedCount(count, 1), 1);
    // These bytes are -2, and a negative count is refused as well.
    GSFile negative(ArrayOf({0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(negative.ReadBoundedCount(count, 1), 1);
    GSFile fits(ArrayOf({0, 0, 0, 2, 1, 2, 3, 4}));
    // 2 elements of 2 bytes need exactly the 4 bytes left; with 3 bytes each they would need 6, so
    // the last read is refused.
    EXPECT_EQ(fits.ReadBoundedCount(count, 2), 0);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(fits.Seek(0, 0), 0);
    EXPECT_EQ(fits.ReadBoundedCount(count, 3), 1);
}

TEST(FileNumbers, CountsInsideACompactSessionAreVariableLength)
{
    GSFile file(-100, 0);
    file.BeginWriteArchive(1);
    EXPECT_TRUE(file.IsCompactArchive());
    // Taken after the session begins, so the difference below measures the count alone.
    std::int64_t start = file.Tell();
    ASSERT_EQ(file.WriteCount(300), 0);
    EXPECT_EQ(file.Tell() - start, 2); // AC 04
    // A compact session also turns on both raw forms for floating-point values.
    EXPECT_EQ(file.GetFlags() & (GSFile::kRawFloats | GSFile::kRawDoubles),
              GSFile::kRawFloats | GSFile::kRawDoubles);
    EXPECT_EQ(file.EndWriteArchive(), 0);
    EXPECT_FALSE(file.IsCompactArchive());
    // Outside the session the same bytes are read as a 4-byte count.
    ASSERT_EQ(file.Seek(start, 0), 0);
    std::int64_t count = 0;
    // The read takes AC 04 and two bytes that ending the session put behind them. The leading AC
    // makes the value negative, so it cannot be 300.
    ASSERT_EQ(file.ReadCount(count), 0);
    EXPECT_NE(count, 300);
    // Ending a read session that was never begun throws instead of answering a status.
    EXPECT_THROW(file.EndReadArchive(), gs::bad_file);
}

// Numbers of the file stream: big- and little-endian integers, the variable-length integers and
// counts of the archive format, and floats in their raw and classic forms.

#include "foundation/file/GSFile.h"

#include <bit>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kMaxVarIntBytes = 10; // 6 + 9 x 7 bits cover 64 bits

// The classic form of a finite value: (mantissa word, exponent) with value = mantissa * 2^-30 * 2^e.
// Infinities get the largest mantissa and exponent, which read back as the largest float and as
// an infinite double; NaN has no classic form and is written as 0.
void ClassicParts(double x, bool singlePrecision, std::int32_t& mantissa, std::int16_t& exponent)
{
    if (std::isnan(x)) {
        mantissa = 0;
        exponent = 0;
        return;
    }
    if (std::isinf(x)) {
        mantissa = x < 0 ? -0x3FFFFFFF : 0x3FFFFFFF;
        exponent = INT16_MAX;
        return;
    }
    int e = 0;
    // frexp yields a magnitude from 0.5 up to but not including 1, so the scaled mantissa stays
    // below 2^30 and fits the 32-bit word. For 1.0 it gives 0.5 and e = 1, stored as 536870912 and
    // 1; zero gives 0 and 0.
    double m = std::frexp(x, &e);
    if (singlePrecision) {
        float scaled = static_cast<float>(m) * 1073741824.0f; // 2^30 in single precision
        mantissa = static_cast<std::int32_t>(scaled);
    } else {
        // The cast cuts toward zero, and only 30 of a double's 53 mantissa bits survive. 0.1 is
        // 0.8 * 2^-3; 0.8 * 2^30 is 858993459.2, stored as 858993459, so it reads back slightly
        // smaller.
        mantissa = static_cast<std::int32_t>(m * 1073741824.0);
    }
    exponent = static_cast<std::int16_t>(e);
}

} // namespace

// Reads n bytes, most significant first: 00 00 01 02 gives 258. The value is cleared before
// anything can fail, and the callers rely on that: they convert it without looking at the result
// first, so a failed read hands them 0.
GSStatus GSFile::ReadBigEndian(std::uint64_t& value, int n)
{
    unsigned char bytes[8];
    value = 0;
    // The range test has to come before ReadBytes, because the local buffer holds 8 bytes.
    if (n < 0 || n > 8 || ReadBytes(bytes, n) != 0)
        return 1;
    for (int i = 0; i < n; ++i)
        value = (value << 8) | bytes[i];
    return 0;
}

// Fills the buffer from its last byte backwards, taking the low byte each time: 0x1234 with n = 2
// becomes 12 34. n must not exceed 8, the size of the buffer; higher bytes of the value that do
// not fit into n are dropped.
GSStatus GSFile::WriteBigEndian(std::uint64_t value, int n)
{
    unsigned char bytes[8];
    for (int i = n - 1; i >= 0; --i) {
        bytes[i] = static_cast<unsigned char>(value);
        value >>= 8;
    }
    return WriteBytes(bytes, n);
}

// ---- bytes and 16-bit values ----------------------------------------------------------------------

GSStatus GSFile::ReadChar(std::uint8_t& value)
{
    return ReadBytes(&value, 1);
}

GSStatus GSFile::WriteChar(int value)
{
    // Only the low 8 bits are written: 300 goes out as 44 and -1 as 255.
    unsigned char byte = static_cast<unsigned char>(value);
    return WriteBytes(&byte, 1);
}

GSStatus GSFile::ReadSignedByte(std::int16_t& value)
{
    std::int8_t byte = 0;
    GSStatus result = ReadBytes(&byte, 1);
    // The signed 8-bit type extends the sign on widening, so the byte FF arrives as -1.
    value = byte;
    return result;
}

GSStatus GSFile::WriteSignedByte(int value)
{
    return WriteChar(value);
}

GSStatus GSFile::ReadShort(std::int16_t& value)
{
    std::uint64_t v;
    GSStatus result = ReadBigEndian(v, 2);
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return result;
}

GSStatus GSFile::WriteShort(std::int16_t value)
{
    return WriteBigEndian(static_cast<std::uint16_t>(value), 2);
}

GSStatus GSFile::ReadUShort(std::uint16_t& value)
{
    std::uint64_t v;
    GSStatus result = ReadBigEndian(v, 2);
    value = static_cast<std::uint16_t>(v);
    return result;
}

GSStatus GSFile::WriteUShort(std::uint16_t value)
{
    return WriteBigEndian(value, 2);
}

GSStatus GSFile::WriteShortValue(int value)
{
    // Keeps the low 16 bits without a range check: 70000 is written as 4464.
    return WriteBigEndian(static_cast<std::uint16_t>(value), 2);
}

GSStatus GSFile::ReadShortAsLong(std::int32_t& value)
{
    std::int16_t v = 0;
    GSStatus result = ReadShort(v);
    // Widening keeps the sign: the bytes FF FE give -2 here, while ReadUShortAsLong turns the same
    // bytes into 65534.
    value = v;
    return result;
}

GSStatus GSFile::ReadUShortAsLong(std::int32_t& value)
{
    std::uint16_t v = 0;
    GSStatus result = ReadUShort(v);
    value = v;
    return result;
}

// ---- 32- and 64-bit values ------------------------------------------------------------------------

GSStatus GSFile::ReadLong(std::int32_t& value)
{
    std::uint64_t v;
    GSStatus result = ReadBigEndian(v, 4);
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return result;
}

GSStatus GSFile::ReadULong(std::uint32_t& value)
{
    std::uint64_t v;
    GSStatus result = ReadBigEndian(v, 4);
    value = static_cast<std::uint32_t>(v);
    return result;
}

GSStatus GSFile::WriteLong(std::int32_t value)
{
    return WriteBigEndian(static_cast<std::uint32_t>(value), 4);
}

GSStatus GSFile::WriteULong(std::uint32_t value)
{
    return WriteBigEndian(value, 4);
}

GSStatus GSFile::ReadLongLong(std::int64_t& value)
{
    std::uint64_t v;
    GSStatus result = ReadBigEndian(v, 8);
    value = static_cast<std::int64_t>(v);
    return result;
}

GSStatus GSFile::WriteLongLong(std::int64_t value)
{
    // Two 32-bit words, high word first: the same bytes as one big-endian 64-bit value.
    return WriteBigEndian(static_cast<std::uint64_t>(value), 8);
}

GSStatus GSFile::ReadLongNative(std::int32_t& value)
{
    unsigned char b[4];
    GSStatus result = ReadBytes(b, 4);
    // Built by shifts, so the result is little-endian on every machine: 01 02 00 00 gives 513.
    // Each byte is widened to unsigned first, because shifting a byte of 80 or more by 24 would
    // run into the sign bit of int. After a failed read the buffer is not used and the value is 0.
    value = result ? 0
                   : static_cast<std::int32_t>(
                         static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
    return result;
}

GSStatus GSFile::WriteLongLE(std::int32_t value)
{
    auto v = static_cast<std::uint32_t>(value);
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    return WriteBytes(b, 4);
}

GSStatus GSFile::ReadShortLE(std::int16_t& value)
{
    unsigned char b[2];
    GSStatus result = ReadBytes(b, 2);
    value = result ? 0 : static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    return result;
}

GSStatus GSFile::WriteShortLE(std::int16_t value)
{
    auto v = static_cast<std::uint16_t>(value);
    unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    return WriteBytes(b, 2);
}

GSStatus GSFile::ReadLongPairLE(std::int32_t& first, std::int32_t& second)
{
    // A failure on the first value returns at once and leaves second untouched.
    if (ReadLongNative(first) != 0)
        return 1;
    return ReadLongNative(second);
}

// ---- variable-length integers and counts ----------------------------------------------------------

GSStatus GSFile::WriteVarInt(std::int64_t value)
{
    // The magnitude (the one's complement of a negative value) in groups of 6, then 7 bits, least
    // significant first; bit 6 of the first byte is the sign, bit 7 of each byte says "more".
    std::uint64_t m = value >= 0 ? static_cast<std::uint64_t>(value) : ~static_cast<std::uint64_t>(value);
    unsigned char bytes[kMaxVarIntBytes];
    int n = 0;
    // The first byte has room for only 6 value bits beside the sign and "more" bits. 100 leaves 36
    // here and 1 for the next byte, so it is written as A4 01. -1 has the complement 0 and takes
    // the single byte 40.
    unsigned char first = static_cast<unsigned char>(m & 0x3F);
    if (value < 0)
        first |= 0x40;
    m >>= 6;
    if (m)
        first |= 0x80;
    bytes[n++] = first;
    // The complement never exceeds 2^63 - 1, even for the smallest 64-bit value, so this loop adds
    // at most nine bytes and the buffer cannot overflow.
    while (m) {
        unsigned char next = static_cast<unsigned char>(m & 0x7F);
        m >>= 7;
        if (m)
            next |= 0x80;
        bytes[n++] = next;
    }
    return WriteBytes(bytes, n);
}

GSStatus GSFile::ReadVarInt(std::int64_t& value)
{
    // Stays 0 on every failing path; the result is stored only once the last byte has been read.
    value = 0;
    std::uint8_t byte;
    if (ReadChar(byte) != 0)
        return 1;
    bool negative = (byte & 0x40) != 0;
    std::uint64_t m = byte & 0x3F;
    int shift = 6;
    int count = 1;
    while (byte & 0x80) {
        // A well-formed value ends by its tenth byte; more continuation bytes are damage.
        if (count == kMaxVarIntBytes || ReadChar(byte) != 0)
            return 1;
        ++count;
        // The shift runs 6, 13, 20 and so on up to 62 at the tenth byte, so it stays below the
        // width of 64. For A4 01 this adds 1 << 6 to 36 and gives 100.
        m |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        shift += 7;
    }
    // Complementing again undoes what WriteVarInt did to negative values.
    value = static_cast<std::int64_t>(negative ? ~m : m);
    return 0;
}

GSStatus GSFile::WriteVarInt32(std::int32_t value)
{
    return WriteVarInt(value);
}

GSStatus GSFile::ReadVarInt32(std::int32_t& value)
{
    std::int64_t v = 0;
    GSStatus result = ReadVarInt(v);
    // Keeps the low 32 bits without reporting a larger value as a failure: a stored 4294967295
    // comes back as -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
    return result;
}

GSStatus GSFile::ReadCount(std::int64_t& count)
{
    // The two archive forms differ in length, and nothing in the bytes says which one was used.
    // Reader and writer must therefore agree on IsCompactArchive, or everything after the count is
    // read out of step.
    if (IsCompactArchive())
        return ReadVarInt(count);
    std::int32_t v = 0;
    GSStatus result = ReadLong(v);
    count = v;
    return result;
}

GSStatus GSFile::WriteCount(std::int64_t count)
{
    if (IsCompactArchive())
        return WriteVarInt(count);
    // The classic form holds 32 bits, so a count reads back unchanged only within the signed
    // 32-bit range.
    return WriteLong(
        static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(count))));
}

// Reads a count and rejects one that the rest of the file could not hold, before a caller sizes
// anything by it. The count that was read stays in the parameter even when it is rejected.
GSStatus GSFile::ReadBoundedCount(std::int64_t& count, std::int64_t bytesPerElement)
{
    if (ReadCount(count) != 0)
        return 1;
    if (count < 0)
        return 1;
    // Without a positive element size there is nothing to measure against, so such a count is
    // accepted as it stands.
    if (count == 0 || bytesPerElement <= 0)
        return 0;
    std::int64_t left = GetBytesLeft();
    // Dividing the bytes left avoids a product that a huge count could overflow. With 100 bytes
    // left and 8 per element the limit is 12, so 13 fails.
    if (left < 0 || count > left / bytesPerElement)
        return 1;
    return 0;
}

// ---- floats ---------------------------------------------------------------------------------------

GSStatus GSFile::WriteRawFloat(float value)
{
    // The bit pattern goes out in big-endian order: 1.0f is written as 3F 80 00 00.
    return WriteULong(std::bit_cast<std::uint32_t>(value));
}

GSStatus GSFile::WriteRawDouble(double value)
{
    return WriteBigEndian(std::bit_cast<std::uint64_t>(value), 8);
}

GSStatus GSFile::WriteFloat(float value)
{
    // The raw form takes 4 bytes and the classic form 6. The stream carries no mark for it, so the
    // flag must be set the same way for reading as it was for writing.
    if (m_flags & kRawFloats)
        return WriteRawFloat(value);
    std::int32_t mantissa;
    std::int16_t exponent;
    ClassicParts(value, true, mantissa, exponent);
    if (WriteLong(mantissa) != 0)
        return 1;
    return WriteShort(exponent);
}

GSStatus GSFile::WriteDouble(double value)
{
    // Here the raw form takes 8 bytes and keeps every bit, while the classic form takes 6 and
    // shortens the mantissa.
    if (m_flags & kRawDoubles)
        return WriteRawDouble(value);
    std::int32_t mantissa;
    std::int16_t exponent;
    ClassicParts(value, false, mantissa, exponent);
    if (WriteLong(mantissa) != 0)
        return 1;
    return WriteShort(exponent);
}

GSStatus GSFile::ReadFloat(float& value)
{
    if (m_flags & kRawFloats) {
        std::uint32_t bits = 0;
        GSStatus result = ReadULong(bits);
        value = std::bit_cast<float>(bits);
        return result;
    }
    std::int32_t mantissa = 0;
    std::int16_t exponent = 0;
    // The mantissa comes first, in the order of WriteFloat; if it cannot be read, the exponent is
    // not attempted.
    if (ReadLong(mantissa) != 0 || ReadShort(exponent) != 0) {
        value = 0;
        return 1;
    }
    if (exponent >= 38)
        value = FLT_MAX;
    else if (exponent <= -37)
        value = 0;
    else
        value = static_cast<float>(std::ldexp(mantissa / 1073741824.0, exponent));
    return 0;
}

GSStatus GSFile::ReadDouble(double& value)
{
    if (m_flags & kRawDoubles) {
        std::uint64_t bits = 0;
        GSStatus result = ReadBigEndian(bits, 8);
        value = std::bit_cast<double>(bits);
        return result;
    }
    std::int32_t mantissa = 0;
    std::int16_t exponent = 0;
    if (ReadLong(mantissa) != 0 || ReadShort(exponent) != 0) {
        value = 0;
        return 1;
    }
    // Reverses ClassicParts: 536870912 / 2^30 is 0.5, and with exponent 1 that gives 1.0. The
    // division is exact because the divisor is a power of two.
    value = std::ldexp(mantissa / 1073741824.0, exponent);
    return 0;
}

// ---- unsigned values of a given width -------------------------------------------------------------

GSStatus GSFile::ReadUnsigned(std::uint64_t& value, int n)
{
    value = 0;
    // A width of 0 is valid: nothing is read and the value is 0.
    if (n == 0)
        return 0;
    if (n < 0)
        return 1;
    // 1, 2, 4 and 8 bytes are big-endian values (8 as two words, high first); any other width is
    // that many bytes accumulated in the same order.
    unsigned char byte;
    // The bytes 01 00 02 give 65538. Beyond 8 bytes the earliest ones are shifted out and the last
    // eight remain. If a read fails midway, the value keeps what was gathered so far, unlike
    // ReadBigEndian, which leaves 0.
    for (int i = 0; i < n; ++i) {
        if (ReadBytes(&byte, 1) != 0)
            return 1;
        value = (value << 8) | byte;
    }
    return 0;
}

GSStatus GSFile::ReadUnsigned32(std::int32_t& value, int n)
{
    std::uint64_t v = 0;
    GSStatus result = ReadUnsigned(v, n);
    // The sign shows only when all 32 bits are filled: FF FF with n = 2 gives 65535, four bytes of
    // FF give -1.
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return result;
}

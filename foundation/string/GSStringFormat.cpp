// Appending to strings: other strings, bytes, message patterns with numbered placeholders, numbers
// in decimal and hexadecimal, and the quoted (escaped) form of strings in text files.

#include "foundation/string/GSString.h"

#include "foundation/containers/GSDynaArray.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Bytes of the longest decimal form of a 64-bit integer with its sign.
constexpr int kMaxIntegerChars = 21;

// Writes the decimal digits of a magnitude right-aligned into the end of a buffer and returns the
// position of the first digit.
char* WriteDigits(std::uint64_t magnitude, char* end)
{
    char* p = end;
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return p;
}

// Shared work of AppendInteger and AppendInteger64: pads (blanks before the sign for width >= 0,
// zeros after it for width < 0) and appends in as few insertions as possible.
[[nodiscard]] GSStatus AppendDecimal(GSString& s, bool negative, std::uint64_t magnitude, std::int64_t width)
{
    char digitBuffer[kMaxIntegerChars];
    char* end = digitBuffer + sizeof digitBuffer;
    char* digits = WriteDigits(magnitude, end);
    std::int64_t digitCount = end - digits;

    bool zeros = width < 0;
    std::int64_t pad = (zeros ? -width : width) - digitCount;
    if (pad < 0)
        pad = 0;

    // Common case: everything fits into one small buffer and goes in with one insertion.
    char text[64];
    if (pad + digitCount + 1 <= static_cast<std::int64_t>(sizeof text)) {
        char* p = text;
        if (negative && zeros)
            *p++ = '-';
        std::memset(p, zeros ? '0' : ' ', static_cast<std::size_t>(pad));
        p += pad;
        if (negative && !zeros)
            *p++ = '-';
        std::memcpy(p, digits, static_cast<std::size_t>(digitCount));
        p += digitCount;
        return s.InsertBytes(s.Length(), text, p - text);
    }

    // A wide field: the padding goes in chunks.
    GSStatus status = 0;
    if (negative && zeros)
        status |= s.AppendChar('-');
    std::memset(text, zeros ? '0' : ' ', sizeof text);
    while (pad > 0 && status == 0) {
        std::int64_t chunk = pad < static_cast<std::int64_t>(sizeof text) ? pad : sizeof text;
        status |= s.InsertBytes(s.Length(), text, chunk);
        pad -= chunk;
    }
    if (negative && !zeros)
        status |= s.AppendChar('-');
    status |= s.InsertBytes(s.Length(), digits, digitCount);
    return status;
}

// The fixed-point text of a double with a precision, independent of any locale (the decimal point
// is always '.'). Non-finite values give "nan", "inf" and "-inf".
std::string FixedText(double value, int precision)
{
    char small[256];
    auto result = std::to_chars(small, small + sizeof small, value, std::chars_format::fixed, precision);
    if (result.ec == std::errc())
        return std::string(small, result.ptr);
    // Up to 309 integer digits, the sign, the point and the decimals.
    std::string big(static_cast<std::size_t>(precision) + 320, '\0');
    result = std::to_chars(big.data(), big.data() + big.size(), value, std::chars_format::fixed, precision);
    big.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - big.data()) : 0);
    return big;
}

// Appends a text right-aligned in a field of `width` bytes (blanks in front).
[[nodiscard]] GSStatus AppendPadded(GSString& s, const std::string& text, std::int64_t width)
{
    GSStatus status = 0;
    for (std::int64_t pad = width - static_cast<std::int64_t>(text.size()); pad > 0 && status == 0; --pad)
        status |= s.AppendChar(' ');
    if (status == 0 && !text.empty())
        status |= s.InsertBytes(s.Length(), text.data(), static_cast<std::int64_t>(text.size()));
    return status;
}

// Field widths and precisions are bounded so that no request makes an unbounded buffer.
constexpr int kMaxPrecision = 1100; // past the last non-zero decimal of any double
constexpr std::int64_t kMaxFieldWidth = 4096;

// Escape letters of the quoted form for the bytes 7 to 13.
constexpr char kEscapeLetters[] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};

// The escape letter of a byte, or 0 when the byte is written as it is.
char EscapeLetterFor(unsigned char byte)
{
    if (byte >= 7 && byte <= 13)
        return kEscapeLetters[byte - 7];
    if (byte == '"' || byte == '\'' || byte == '\\')
        return static_cast<char>(byte);
    return 0;
}

// The byte that a backslash followed by a byte stands for.
char UnescapedByte(char after)
{
    switch (after) {
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        return after;
    }
}

// The placeholder index of a digit: 1..9 are the first to ninth argument, 0 the tenth.
int PlaceholderIndex(char digit)
{
    return digit == '0' ? 9 : digit - '1';
}

bool IsDecimalDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

// Appends a string converted to the receiver's mark (where Append would let the higher mark win);
// 0, or 1 when a character had no representation or no storage was got.
[[nodiscard]] GSStatus AppendInMark(GSString& s, const GSString& other)
{
    if (other.Encoding() == s.Encoding())
        return s.Append(other);
    GSString converted(other);
    GSStatus status = converted.ConvertEncoding(s.Encoding());
    status |= s.Append(converted);
    return status;
}

} // namespace

// ---- appending text ---------------------------------------------------------------------------

GSStatus GSString::Append(const GSString& other)
{
    GSStatus status = 0;
    // Appending a string to itself reads from a copy, which keeps the old bytes alive while the
    // storage is written.
    GSString self;
    const GSString* source = &other;
    if (source == this) {
        self = other;
        source = &self;
    }
    GSString converted;
    if (source->m_encoding != m_encoding) {
        if (source->m_encoding > m_encoding) {
            status |= ConvertEncoding(source->m_encoding);
        } else {
            converted = *source;
            status |= converted.ConvertEncoding(m_encoding);
            source = &converted;
        }
    }
    const char* text = source->CString();
    if (!text)
        return status;
    std::int64_t length = source->Length();
    if (const void* nul = std::memchr(text, 0, static_cast<std::size_t>(length)))
        length = static_cast<const char*>(nul) - text;
    if (length > 0)
        status |= InsertBytes(Length(), text, length);
    return status;
}

GSString operator+(const GSString& a, const GSString& b)
{
    GSString result(a);
    // An operator without a result: a text that could not be stored whole ends early (Append is
    // the form that reports it).
    (void)result.Append(b);
    return result;
}

GSStatus GSString::AppendChar(char byte)
{
    return InsertBytes(Length(), &byte, 1);
}

GSStatus GSString::AppendCString(const char* text)
{
    if (!text)
        return 0;
    auto length = static_cast<std::int64_t>(std::strlen(text));
    if (length == 0)
        return 0;
    // A text inside this string's own storage is copied first (the storage may move).
    const char* own = CString();
    if (own && text >= own && text <= own + Length()) {
        std::string copy(text, static_cast<std::size_t>(length));
        return InsertBytes(Length(), copy.data(), length);
    }
    return InsertBytes(Length(), text, length);
}

GSStatus GSString::AppendCharIfNotLast(char byte)
{
    std::int64_t length = Length();
    if (length > 0 && CString()[length - 1] == byte)
        return 0;
    return AppendChar(byte);
}

std::int64_t GSString::CopyCharacterToEnd(std::int64_t position, GSString& target) const
{
    return CopyCharacterTo(position, target, -1);
}

GSStatus GSString::AppendQuotedString(const GSString& other, bool quote)
{
    if (quote && AppendChar('"') != 0)
        return 1;
    if (Append(other) != 0)
        return 1;
    if (quote && AppendChar('"') != 0)
        return 1;
    return 0;
}

GSStatus GSString::AppendQuotedFloat(float value, bool quote)
{
    GSString number;
    if (number.AppendFloat(value, 7) != 0)
        return 1;
    return AppendQuotedString(number, quote);
}

GSStatus GSString::AppendFormatList(const GSString& pattern, const GSString* arguments, int count)
{
    const char* patternText = pattern.CString();
    std::int64_t patternLength = pattern.Length();
    if (!patternText || patternLength == 0)
        return 0;
    if (count < 0 || !arguments)
        count = 0;

    // The arguments that the pattern uses: up to its highest placeholder.
    int used = 0;
    for (std::int64_t i = 0; i + 1 < patternLength; ++i) {
        if (patternText[i] == '%' && IsDecimalDigitByte(patternText[i + 1])) {
            int index = PlaceholderIndex(patternText[i + 1]);
            if (index + 1 > used)
                used = index + 1;
        }
    }
    if (used > count)
        used = count;

    // One mark for everything: UTF-8 when the pattern or any used argument is UTF-8, else this
    // string's own.
    std::int8_t target = pattern.m_encoding == kUTF8 ? static_cast<std::int8_t>(kUTF8) : m_encoding;
    for (int i = 0; i < used; ++i)
        if (arguments[i].m_encoding == kUTF8)
            target = kUTF8;
    GSStatus status = 0;
    if (m_encoding != target)
        status |= ConvertEncoding(target);

    GSString patternCopy;
    const GSString* patternSource = &pattern;
    if (pattern.m_encoding != target || &pattern == this) {
        patternCopy = pattern;
        if (patternCopy.m_encoding != target)
            status |= patternCopy.ConvertEncoding(target);
        patternSource = &patternCopy;
    }
    const char* text = patternSource->CString();
    std::int64_t length = patternSource->Length();
    if (!text)
        return status != 0 ? 1 : 0;

    // Runs of plain bytes go in with one insertion each; Append converts each argument.
    std::int64_t runStart = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        if (text[i] != '%' || i + 1 >= length || !IsDecimalDigitByte(text[i + 1]))
            continue;
        if (i > runStart)
            status |= InsertBytes(Length(), text + runStart, i - runStart);
        int index = PlaceholderIndex(text[i + 1]);
        if (index < count)
            status |= AppendInMark(*this, arguments[index]);
        ++i; // the digit is consumed
        runStart = i + 1;
    }
    if (length > runStart)
        status |= InsertBytes(Length(), text + runStart, length - runStart);
    return status != 0 ? 1 : 0;
}

// ---- numbers ----------------------------------------------------------------------------------

GSStatus GSString::AppendInteger(std::int32_t value, int width)
{
    return AppendInteger64(value, width);
}

GSStatus GSString::AppendInteger64(std::int64_t value, int width)
{
    bool negative = value < 0;
    // The magnitude in unsigned arithmetic, so that the most negative value has all its digits.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return AppendDecimal(*this, negative, magnitude, width);
}

GSStatus GSString::AppendIntegerList(std::int64_t count, const std::int32_t* values, char separator)
{
    if (!values)
        return 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (i > 0 && AppendChar(separator) != 0)
            return 1;
        if (AppendDecimal(*this, values[i] < 0,
                          values[i] < 0 ? 0 - static_cast<std::uint64_t>(values[i])
                                        : static_cast<std::uint64_t>(values[i]),
                          0) != 0)
            return 1;
    }
    return 0;
}

GSStatus GSString::AppendIntegerList(const GSDynaArray<std::int32_t>& values, char separator)
{
    return AppendIntegerList(values.Count(), values.Elements(), separator);
}

GSStatus GSString::AppendDouble(double value, int decimals)
{
    GSStatus status = 0;
    // Values without a decimal form of their own.
    if (std::isnan(value))
        return AppendCString("nan");
    if (std::isinf(value))
        return AppendCString(value < 0 ? "-inf" : "inf");

    if (!(value >= 0)) {
        status |= AppendChar('-');
        value = -value;
    }
    // More decimals than these have no effect on a double but would overflow the digit value.
    if (decimals > 18)
        decimals = 18;

    double offset = 0.49;
    double step = 1;
    for (int i = 0; i < decimals; ++i) {
        offset *= 0.1;
        step *= 0.1;
    }
    double sum = value + offset;
    double integerPart = std::trunc(sum);
    double fraction = sum - integerPart;

    if (status == 0) {
        if (integerPart < 9223372036854775808.0) {
            status |= AppendInteger64(static_cast<std::int64_t>(integerPart), 0);
        } else {
            // Beyond 64 bits a double is a whole number: its exact digits.
            std::string digits = FixedText(integerPart, 0);
            status |= InsertBytes(Length(), digits.data(), static_cast<std::int64_t>(digits.size()));
        }
    }

    int k = decimals;
    while (k > 0 && fraction - std::trunc(fraction) > step) {
        fraction *= 10;
        --k;
    }
    auto digitValue = static_cast<std::int64_t>(fraction);
    if (digitValue == 0)
        return status;

    // The decimals filled with zeros to n - k digits, without their trailing zeros.
    char buffer[kMaxIntegerChars + 24];
    char* end = buffer + sizeof buffer;
    char* digits = WriteDigits(static_cast<std::uint64_t>(digitValue), end);
    std::int64_t wanted = decimals - k;
    while (end - digits < wanted)
        *--digits = '0';
    *--digits = '.';
    while (end[-1] == '0')
        --end;
    status |= InsertBytes(Length(), digits, end - digits);
    return status;
}

GSStatus GSString::AppendFloat(float value, int decimals)
{
    return AppendDouble(static_cast<double>(value), decimals);
}

GSStatus GSString::AppendDoubleFormatted(double value, int width, int decimals)
{
    if (decimals > kMaxPrecision)
        decimals = kMaxPrecision;
    std::int64_t field = width;
    if (field > kMaxFieldWidth)
        field = kMaxFieldWidth;

    if (width < 1)
        return AppendPadded(*this, FixedText(value, decimals < 1 ? 6 : decimals), 0);

    if (decimals < 1) {
        double rounded = std::floor(value + static_cast<double>(0.49f));
        if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)
            return AppendInteger64(static_cast<std::int64_t>(rounded), static_cast<int>(field));
        // Not a number, infinite or beyond 64 bits: the fixed-point text of the value.
        return AppendPadded(*this, FixedText(rounded, 0), field);
    }
    return AppendPadded(*this, FixedText(value, decimals), field + decimals + 1);
}

GSStatus GSString::AppendFloatFormatted(float value, int width, int decimals)
{
    return AppendDoubleFormatted(static_cast<double>(value), width, decimals);
}

GSStatus GSString::AppendHex(std::uint32_t value, int digits, bool upper)
{
    if (digits > 8)
        digits = 8;
    return AppendHex64(value, digits, upper);
}

GSStatus GSString::AppendHex64(std::uint64_t value, int digits, bool upper)
{
    if (digits <= 0)
        return 0;
    if (digits > 16)
        digits = 16;
    char text[16];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = HexDigitChar(static_cast<unsigned>(value & 0xF), upper);
        value >>= 4;
    }
    return InsertBytes(Length(), text, digits);
}

GSStatus GSString::AppendPointer(std::uint64_t value, bool upper)
{
    return AppendHex64(value, 16, upper);
}

char HexDigitChar(unsigned value, bool upper) noexcept
{
    value &= 0xF;
    if (value < 10)
        return static_cast<char>('0' + value);
    return static_cast<char>((upper ? 'A' : 'a') + value - 10);
}

bool ParseHexDigit(int character, unsigned* value) noexcept
{
    unsigned digit;
    if (character >= '0' && character <= '9')
        digit = static_cast<unsigned>(character - '0');
    else if (character >= 'a' && character <= 'f')
        digit = static_cast<unsigned>(character - 'a' + 10);
    else if (character >= 'A' && character <= 'F')
        digit = static_cast<unsigned>(character - 'A' + 10);
    else
        return false;
    if (value)
        *value = digit;
    return true;
}

// ---- quoting ----------------------------------------------------------------------------------

GSString GSString::Quoted() const
{
    GSString result;
    result.m_encoding = m_encoding;
    const char* text = CString();
    std::int64_t length = text ? Length() : 0;
    // Reserving is a head start only: every insertion below makes its own room.
    (void)result.PrepareWrite(length + 18, length + 18, false);
    GSStatus status = result.AppendChar('"');
    std::int64_t runStart = 0;
    for (std::int64_t i = 0; i < length; ++i) {
        char letter = EscapeLetterFor(static_cast<unsigned char>(text[i]));
        if (!letter)
            continue;
        if (i > runStart)
            status |= result.InsertBytes(result.Length(), text + runStart, i - runStart);
        const char escape[2] = {'\\', letter};
        status |= result.InsertBytes(result.Length(), escape, 2);
        runStart = i + 1;
    }
    if (length > runStart)
        status |= result.InsertBytes(result.Length(), text + runStart, length - runStart);
    status |= result.AppendChar('"');
    // No text rather than a cut one, whose quotes and escapes would not pair up.
    return status == 0 ? result : GSString();
}

GSString GSString::Unescaped(std::int64_t margin) const
{
    assert(margin >= 0);
    GSString result;
    result.m_encoding = m_encoding;
    const char* text = CString();
    if (!text)
        return result;
    std::int64_t length = Length();
    if (margin < 0)
        margin = 0;
    std::int64_t end = length - margin;
    if (margin >= end)
        return result;

    std::int64_t runStart = margin;
    GSStatus status = 0;
    for (std::int64_t i = margin; i < end; ++i) {
        if (text[i] != '\\')
            continue;
        if (i > runStart)
            status |= result.InsertBytes(result.Length(), text + runStart, i - runStart);
        // The byte after the backslash; a backslash that ends the span takes the byte after it
        // (the NUL terminator when there is none, which adds nothing).
        char unescaped = UnescapedByte(text[i + 1]);
        if (unescaped != 0)
            status |= result.AppendChar(unescaped);
        ++i;
        runStart = i + 1;
    }
    if (end > runStart)
        status |= result.InsertBytes(result.Length(), text + runStart, end - runStart);
    // No text rather than one with a part missing in the middle.
    return status == 0 ? result : GSString();
}

GSString GSString::UnescapedQuoted() const
{
    if (Length() <= 2)
        return GSString();
    return Unescaped(1);
}

// ---- list and hexadecimal forms ---------------------------------------------------------------

GSStatus GSString::ParseIntegerList(char separator, GSDynaArray<std::int32_t>& values) const
{
    const char* text = CString();
    if (!text)
        return 0;
    std::int64_t length = Length();
    // The rest of the text starts at `rest`; each field ends at the next separator.
    for (std::int64_t rest = 0; rest < length;) {
        if (values.Append(ParseLong(SkipWhiteSpace(rest))) != 0)
            return 1;
        std::int64_t separatorAt = separator != 0 ? FindChar(separator, rest) : -1;
        if (separatorAt < 0)
            break;
        rest = separatorAt + 1;
    }
    return 0;
}

GSStatus GSString::HexToBytes(GSDynaArray<unsigned char>& bytes) const
{
    const char* text = CString();
    if (!text)
        return 0;
    std::int64_t length = Length();
    if (bytes.SetMinimumCapacity(bytes.Count() + (length + 1) / 2) != 0)
        return 1;
    for (std::int64_t i = 0; i < length; i += 2) {
        unsigned value = 0;
        unsigned digit;
        for (std::int64_t k = i; k < i + 2 && k < length; ++k) {
            if (!ParseHexDigit(static_cast<unsigned char>(text[k]), &digit))
                break;
            value = (value << 4) | digit;
        }
        if (bytes.Append(static_cast<unsigned char>(value)) != 0)
            return 1;
    }
    return 0;
}

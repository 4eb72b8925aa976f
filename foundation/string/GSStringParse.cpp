// Reading numbers out of strings: decimal integers, decimal fractions with an exponent,
// hexadecimal digits and four-character codes, blank skipping and the byte tests of number text.
// Nothing here fails: text without a number gives 0, and the end position tells the caller what
// was read. Overlong digit runs are consumed but stop adding to the value, so nothing overflows.

#include "foundation/string/GSCharacterTables.h"
#include "foundation/string/GSString.h"

#include <cassert>
#include <cmath>
#include <limits>

namespace {

// Scans a string's bytes by position, without copying text or changing the string. The LongValue,
// FloatValue and DoubleValue readers end in two templates: one accumulates decimal integers, the
// other builds a fraction by calling ParseLong for the digits before and after the separator, then
// applies an exponent. Positions are byte offsets from the start of the string, so the end
// reported by one read can be the start of the next. ParseLong and ParseLongLong expect the number
// at the start position itself; LongValue and LongLongValue call SkipWhiteSpace first.
bool IsDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

// The signed decimal integer of ParseLong and ParseLongLong. Digits add to the value while it is
// at most `lastAccumulating`, which keeps the largest reachable value below the type's maximum.
template <class T>
T ParseSignedDecimal(const char* text, std::int64_t length, std::int64_t start, T lastAccumulating,
                     std::int64_t* end, std::int64_t* digitsEnd)
{
    // A start at or past the end counts as no number: the result is 0 and both positions come back
    // equal to start, so the caller sees that nothing was consumed.
    if (!text || start >= length || start < 0) {
        if (end)
            *end = start;
        if (digitsEnd)
            *digitsEnd = start;
        return 0;
    }
    std::int64_t p = start;
    bool negative = false;
    if (text[p] == '-') {
        negative = true;
        ++p;
    }
    // The plus is tested after the minus, so "-+5" reads as -5, while "+-5" stops at the minus and
    // gives 0.
    if (p < length && text[p] == '+')
        ++p;
    T value = 0;
    std::int64_t lastDigitEnd = -1;
    while (p < length && IsDigitByte(text[p])) {
        // With the 32-bit limit 214748363, the largest value reachable is 214748363 * 10 + 9 =
        // 2147483639, which still fits. Later digits only move p.
        if (value <= lastAccumulating) {
            value = static_cast<T>(value * 10 + (text[p] - '0'));
            lastDigitEnd = p + 1;
        }
        ++p;
    }
    // The value is non-negative and below the type's maximum here, so negating it cannot overflow.
    if (negative)
        value = static_cast<T>(-value);
    if (end)
        *end = p;
    // digitsEnd marks the last digit that entered the value, while end marks the whole run. The
    // fraction code needs the former to scale correctly. Without digits both are the same.
    if (digitsEnd)
        *digitsEnd = lastDigitEnd >= 0 ? lastDigitEnd : p;
    return value;
}

// value x 10^exponent. The power is formed in the value's own precision; where that power
// leaves the type's range, the product is formed in a wider type so that a representable result
// stays exact, and a result beyond the range saturates at the largest finite value.
template <class T> T ScaleByPowerOfTen(T value, std::int32_t exponent)
{
    // Zero must leave early: multiplied by an infinite power it would become NaN, as for "0e999".
    if (value == 0 || exponent == 0)
        return value;
    T power = std::pow(static_cast<T>(10), static_cast<T>(exponent));
    T result;
    // For float, 10^40 is infinite although 0.001 x 10^40 = 10^37 fits, so the product is formed
    // in long double. A power that underflows to 0 takes the same path.
    if (std::isinf(power) || power == 0) {
        long double wide =
            static_cast<long double>(value) * std::pow(10.0L, static_cast<long double>(exponent));
        if (std::isinf(wide) || std::fabs(wide) > static_cast<long double>(std::numeric_limits<T>::max()))
            result = std::numeric_limits<T>::infinity();
        else
            result = static_cast<T>(std::fabs(wide));
        result = std::copysign(result, value);
    } else {
        result = value * power;
    }
    // This also catches a finite power whose product overflows, such as 5 x 10^38 in float.
    if (std::isinf(result))
        result = std::copysign(std::numeric_limits<T>::max(), result);
    return result;
}

// ParseFloat (ownSign: the minus sign is taken before the integer part, blanks may follow it) and
// ParseDouble (the minus sign is left to the integer part).
template <class T>
T ParseDecimalFraction(const GSString& s, std::int64_t start, bool allowComma, std::int64_t* endOut,
                       bool ownSign)
{
    const char* text = s.CString();
    if (!text) {
        if (endOut)
            *endOut = 0;
        return 0;
    }
    std::int64_t length = s.Length();
    std::int64_t p = s.SkipWhiteSpace(start);
    bool negative = false;
    std::int64_t e = p;
    T value;
    if (ownSign) {
        // The sign is remembered separately because the integer part of "-0.5" is 0 and cannot
        // carry it.
        if (p < length && text[p] == '-') {
            negative = true;
            p = s.SkipWhiteSpace(p + 1);
        }
        value = static_cast<T>(s.ParseLong(p, &e));
    } else {
        std::int32_t integerPart = s.ParseLong(p, &e);
        // ParseLong has already applied the minus, but "-0.5" yields 0, so the byte itself is
        // checked. The integer part is made positive so that the fraction is added to a magnitude:
        // "-3.5" becomes 3 + 0.5, negated at the end.
        if (integerPart <= 0 && p < length && text[p] == '-') {
            negative = true;
            integerPart = -integerPart;
        }
        value = static_cast<T>(integerPart);
    }

    if (e < length && (text[e] == '.' || (allowComma && text[e] == ','))) {
        std::int64_t fractionEnd = e + 1;
        std::int64_t fractionDigitsEnd = e + 1;
        std::int32_t fraction = s.ParseLong(e + 1, &fractionEnd, &fractionDigitsEnd);
        if (fraction != 0) {
            T factor = 1;
            // One factor of 0.1 is applied for each digit that counted, leading zeros included:
            // "0.05" gives fraction 5 and two digits, hence 5 x 0.01. For ".12345678901" only ten
            // digits enter the value, so the scale is 0.1^10, not 0.1^11.
            for (std::int64_t k = fractionDigitsEnd - (e + 1); k > 0; --k)
                factor *= static_cast<T>(0.1);
            value += static_cast<T>(fraction) * factor;
        }
        e = fractionEnd;
    }
    if (negative)
        value = -value;

    if (e < length && (text[e] == 'E' || text[e] == 'e')) {
        e = s.SkipWhiteSpace(e + 1);
        bool negativeExponent = false;
        if (e < length && text[e] == '-') {
            negativeExponent = true;
            ++e;
        }
        if (e < length && text[e] == '+')
            ++e;
        std::int32_t exponent = 0;
        // The same limit as in ParseLong keeps the exponent within 32 bits, so its negation is
        // also valid. With no digits it stays 0 and the value is unchanged.
        for (; e < length && IsDigitByte(text[e]); ++e)
            if (exponent <= 214748363)
                exponent = exponent * 10 + (text[e] - '0');
        if (negativeExponent)
            exponent = -exponent;
        value = ScaleByPowerOfTen(value, exponent);
    }
    if (endOut)
        *endOut = e;
    return value;
}

} // namespace

std::int32_t GSString::ParseLong(std::int64_t start, std::int64_t* end, std::int64_t* digitsEnd) const
{
    assert(start >= 0);
    return ParseSignedDecimal<std::int32_t>(CString(), Length(), start, 214748363, end, digitsEnd);
}

// For "  42x" from 0 the result is 42 and the end is 4, so skipped blanks are included in the end
// position.
std::int32_t GSString::LongValue(std::int64_t start, std::int64_t* end) const
{
    return ParseLong(SkipWhiteSpace(start), end, nullptr);
}

std::int64_t GSString::ParseLongLong(std::int64_t start, std::int64_t* end, std::int64_t* digitsEnd) const
{
    assert(start >= 0);
    return ParseSignedDecimal<std::int64_t>(CString(), Length(), start, 922337203685477579LL, end, digitsEnd);
}

std::int64_t GSString::LongLongValue(std::int64_t start, std::int64_t* end) const
{
    return ParseLongLong(SkipWhiteSpace(start), end, nullptr);
}

float GSString::ParseFloat(std::int64_t start, bool allowComma, std::int64_t* end) const
{
    return ParseDecimalFraction<float>(*this, start, allowComma, end, true);
}

// A comma counts as the decimal separator here: "1,5" gives 1.5. Text that uses commas between
// numbers needs ParseFloat with allowComma false.
float GSString::FloatValue(std::int64_t start, std::int64_t* end) const
{
    return ParseFloat(start, true, end);
}

// Unlike ParseFloat, blanks after the minus are not skipped: "- 5" reads as zero and ends just
// after the sign.
double GSString::ParseDouble(std::int64_t start, bool allowComma, std::int64_t* end) const
{
    return ParseDecimalFraction<double>(*this, start, allowComma, end, false);
}

double GSString::DoubleValue(std::int64_t start, std::int64_t* end) const
{
    return ParseDouble(start, true, end);
}

std::uint32_t GSString::HexValue(std::int64_t start, int maxDigits) const
{
    // The low 32 bits of the 64-bit reading.
    return static_cast<std::uint32_t>(HexValue64(start, maxDigits));
}

// Reading stops at maxDigits or the first other byte: "1A2" with two digits gives 0x1A. Beyond 16
// digits the earliest are shifted out and the last 16 remain.
std::uint64_t GSString::HexValue64(std::int64_t start, int maxDigits) const
{
    const char* text = CString();
    if (!text || start < 0)
        return 0;
    std::int64_t length = Length();
    std::uint64_t value = 0;
    unsigned digit;
    for (std::int64_t p = start; p < length && maxDigits > 0; ++p, --maxDigits) {
        if (!ParseHexDigit(static_cast<unsigned char>(text[p]), &digit))
            break;
        value = (value << 4) | digit;
    }
    return value;
}

std::int64_t GSString::SkipWhiteSpace(std::int64_t start) const
{
    const char* text = CString();
    if (!text)
        return start;
    std::int64_t length = Length();
    std::int64_t p = start < 0 ? 0 : start;
    while (p < length) {
        auto byte = static_cast<unsigned char>(text[p]);
        std::int64_t next;
        if (byte < 0x80) {
            if (!IsBlankByte(byte))
                return p;
            // A combining mark after the blank belongs to the same character.
            bool markMayFollow =
                m_encoding == kUTF8 && p + 1 < length && static_cast<unsigned char>(text[p + 1]) >= 0x80;
            next = markMayFollow ? NextCharacterStart(p) : p + 1;
        } else {
            if (!IsBlankCharacter(CharAt(p)))
                return p;
            next = NextCharacterStart(p);
        }
        // Advancing by at least one byte guarantees that the loop ends, whatever
        // NextCharacterStart answers.
        p = next > p ? next : p + 1;
    }
    // A start beyond the end is returned unchanged, not pulled back to the length.
    return p < length ? p : (start > length ? start : length);
}

// The first byte becomes the most significant: "abcd" gives 0x61626364. Shorter text is not
// padded, so "ab" gives 0x6162.
std::uint32_t GSString::FourCharCodeAt(std::int64_t start) const
{
    const char* text = CString();
    if (!text || start < 0)
        return 0;
    std::int64_t length = Length();
    std::uint32_t code = 0;
    for (std::int64_t p = start; p < length && p < start + 4; ++p)
        code = (code << 8) | static_cast<unsigned char>(text[p]);
    return code;
}

std::int32_t GSString::IntegerAfterChar(char byte, std::int32_t defaultValue) const
{
    std::int32_t value = 0;
    // A negative answer means no number was found, which keeps a number 0 in the text distinct
    // from the default.
    if (FindTrailingNumber(byte, &value, -1) < 0)
        return defaultValue;
    return value;
}

// Digits must come in pairs, so odd lengths fail; text of length 0 passes.
bool GSString::IsHexText() const
{
    const char* text = CString();
    std::int64_t length = text ? Length() : 0;
    if (length % 2 != 0)
        return false;
    for (std::int64_t i = 0; i < length; ++i)
        if (!ParseHexDigit(static_cast<unsigned char>(text[i]), nullptr))
            return false;
    return true;
}

bool GSString::IsDigitOrSignAt(std::int64_t position) const
{
    const char* text = CString();
    if (!text || position < 0 || position >= Length())
        return false;
    char c = text[position];
    return IsDigitByte(c) || c == '+' || c == '-';
}

bool GSString::IsNumberCharAt(std::int64_t position, bool allowComma) const
{
    const char* text = CString();
    if (!text || position < 0 || position >= Length())
        return false;
    char c = text[position];
    return IsDigitByte(c) || c == '+' || c == '-' || c == '.' || (allowComma && c == ',');
}

bool GSString::IsDecimalSeparatorAt(std::int64_t position) const
{
    const char* text = CString();
    if (!text)
        return false;
    // The position equal to Length is allowed and reads the byte after the text. Callers must keep
    // the range themselves, since the assert disappears in NDEBUG builds.
    assert(position >= 0 && position <= Length());
    char c = text[position];
    return c == '.' || c == ',';
}

bool GSString::IsDigitAt(std::int64_t position) const
{
    const char* text = CString();
    if (!text)
        return false;
    assert(position >= 0 && position <= Length());
    return IsDigitByte(text[position]);
}

bool IsDecimalSeparator(std::uint32_t character) noexcept
{
    return character == ',' || character == '.';
}

bool IsDigitCharacter(std::uint32_t codePoint) noexcept
{
    return codePoint >= '0' && codePoint <= '9';
}

int DecimalDigitCount(std::int32_t value) noexcept
{
    return DecimalDigitCount(static_cast<std::int64_t>(value));
}

// The sign is not counted and 0 has one digit: -120 gives 3.
int DecimalDigitCount(std::int64_t value) noexcept
{
    // Negating in unsigned arithmetic keeps the smallest 64-bit value valid, where a signed
    // negation would overflow.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    int count = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++count;
    }
    return count;
}

/*
 * Checks how GSString reads integers, fractions, hexadecimal and four-byte codes out of text, and
 * the character tests that go with them. The Parse calls start at a given offset and report where
 * they stopped, so a caller can read on from there; the case tables check that position along with
 * the value. Decimal input out of range must give a bounded value, not an overflow, infinity or
 * NaN.
 */
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Passes the byte count, so a NUL inside s does not end the text early. With -2 the constructor
// picks the encoding mark from the bytes.
GSString Text(const std::string& s)
{
    return GSString(s.c_str(), static_cast<std::int64_t>(s.size()), -2);
}

} // namespace

TEST(StringParse, Integers)
{
    struct Case
    {
        const char* text;
        std::int64_t start;
        std::int32_t value;
        std::int64_t end;
        // Stops after the last digit that went into the value, while end also passes the dropped
        // ones. In 99999999999 nine digits count and two are skipped, which gives 9 and 11.
        std::int64_t digitsEnd;
    };
    // 214748363 times 10 plus 9 still fits and is taken, but once the value is 214748364 no
    // further digit is, not even the 7 that would just reach the limit. A minus may be followed by
    // a plus, but not the other way round. A leading blank stops the reading at once.
    const Case cases[] = {
        {"2147483647", 0, 214748364, 10, 9},   // the last digit would pass the limit
        {"2147483639", 0, 2147483639, 10, 10}, // the largest reachable value
        {"99999999999", 0, 999999999, 11, 9},
        {"-2147483648", 0, -214748364, 11, 10},
        {"-+7", 0, -7, 3, 3},
        {"+-7", 0, 0, 1, 1},
        {" 7", 0, 0, 0, 0},
        {"x12y", 1, 12, 3, 3},
        {"007", 0, 7, 3, 3},
        {"12", 2, 0, 2, 2},
        {"12", 5, 0, 5, 5},
        {"-", 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        std::int64_t end = -99;
        std::int64_t digitsEnd = -99;
        EXPECT_EQ(GSString(c.text).ParseLong(c.start, &end, &digitsEnd), c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
        EXPECT_EQ(digitsEnd, c.digitsEnd) << c.text;
    }

    std::int64_t end = 0;
    // LongValue skips blanks before it parses, which ParseLong does not. The end still counts from
    // the start of the text: two blanks and one digit give 3.
    EXPECT_EQ(GSString(" \t7x").LongValue(0, &end), 7);
    EXPECT_EQ(end, 3);
    EXPECT_EQ(GSString().ParseLong(0, &end), 0);
    EXPECT_EQ(end, 0);
}

TEST(StringParse, LongDigitRunsNeverOverflow)
{
    std::string nines(5000, '9');
    std::int64_t end = 0;
    EXPECT_EQ(Text(nines).ParseLong(0, &end), 999999999);
    EXPECT_EQ(end, 5000);
    // Eighteen nines fit in 64 bits and a nineteenth would not, so the value stops there. The end
    // is 5001 because the minus sign counts too.
    EXPECT_EQ(Text("-" + nines).ParseLongLong(0, &end), -999999999999999999LL);
    EXPECT_EQ(end, 5001);
    EXPECT_EQ(GSString("9223372036854775807").ParseLongLong(0), 922337203685477580LL);
    EXPECT_EQ(GSString("9223372036854775799").ParseLongLong(0), 9223372036854775799LL);
    EXPECT_EQ(GSString("  -42").LongLongValue(0, &end), -42);
    EXPECT_EQ(end, 5);

    // Reading stops at the end of the text, also when a NUL is inside it.
    GSString counted("12\0"
                     "34",
                     5, 0);
    EXPECT_EQ(counted.ParseLong(0, &end), 12);
    EXPECT_EQ(end, 2);
    EXPECT_EQ(counted.ParseLong(3, &end), 34);
    EXPECT_EQ(end, 5);
}

TEST(StringParse, Fractions)
{
    struct Case
    {
        const char* text;
        bool comma;
        double value;
        // Blanks before the number are skipped here. An e is consumed even if no exponent follows
        // (1e ends at 2). Blanks may stand after the e (1.5e 2 gives 150) but not before it (1 e3
        // ends at 1).
        std::int64_t end;
    };
    // Cases that ParseFloat and ParseDouble read alike.
    const Case cases[] = {
        {"3,5", true, 3.5, 3},      {"3,5", false, 3, 1},    {"1.05", false, 1.05, 4},
        {"5.", false, 5, 2},        {"-.5", false, -0.5, 3}, {"  -0.5", false, -0.5, 6},
        {"-2.25", false, -2.25, 5}, {"1e3", false, 1000, 3}, {"1E+3", false, 1000, 4},
        {"2e-1", false, 0.2, 4},    {"1e", false, 1, 2},     {"1 e3", false, 1, 1},
        {"1.5e 2", false, 150, 6},  {"abc", false, 0, 0},    {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        std::int64_t end = -1;
        float f = GSString(c.text).ParseFloat(0, c.comma, &end);
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
        end = -1;
        double d = GSString(c.text).ParseDouble(0, c.comma, &end);
        EXPECT_NEAR(d, c.value, 1e-12) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
    // Nine digits after the point count here; the trailing 01 is dropped.
    EXPECT_NEAR(GSString("0.12345678901").DoubleValue(), 0.123456789, 1e-15);
    EXPECT_FLOAT_EQ(GSString("7,25").FloatValue(), 7.25f);
    EXPECT_DOUBLE_EQ(GSString("7,25").DoubleValue(), 7.25);
}

TEST(StringParse, MinusSignAndBlanksDifferBetweenFloatAndDouble)
{
    std::int64_t end = 0;
    EXPECT_FLOAT_EQ(GSString("- 4").ParseFloat(0, false, &end), -4.0f);
    EXPECT_EQ(end, 3);
    // ParseFloat reads past the blank after the minus, ParseDouble stops at it. The result is then
    // negative zero, which compares equal to 0.0, so signbit has to check the sign.
    double d = GSString("- 4").ParseDouble(0, false, &end);
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(std::signbit(d));
    EXPECT_EQ(end, 1);
}

TEST(StringParse, ExponentsSaturateInsteadOfOverflowing)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // The exponent cannot be clamped by itself: 310 is beyond the range of a double, yet 0.001e310
    // is 1e307 and fits. A zero mantissa must stay zero, since zero times infinity would be NaN.
    const Case doubles[] = {
        {"1e999999", DBL_MAX},      {"-1e400", -DBL_MAX}, {"1e-999999", 0}, {"0e999999", 0},
        {"5e99999999999", DBL_MAX}, {"0.001e310", 1e307}, {"1e308", 1e308},
    };
    for (const Case& c : doubles) {
        double d = GSString(c.text).DoubleValue();
        EXPECT_FALSE(std::isnan(d)) << c.text;
        EXPECT_FALSE(std::isinf(d)) << c.text;
        EXPECT_DOUBLE_EQ(d, c.value) << c.text;
    }
    const Case floats[] = {
        {"1e39", FLT_MAX}, {"-1e39", -FLT_MAX}, {"0e60", 0}, {"0.001e41", 1e38}, {"1e-50", 0},
    };
    for (const Case& c : floats) {
        float f = GSString(c.text).FloatValue();
        EXPECT_FALSE(std::isnan(f)) << c.text;
        EXPECT_FALSE(std::isinf(f)) << c.text;
        EXPECT_FLOAT_EQ(f, static_cast<float>(c.value)) << c.text;
    }
}

TEST(StringParse, HexadecimalAndCodes)
{
    GSString hex("1aF");
    EXPECT_EQ(hex.HexValue(0, 8), 0x1AFu);
    EXPECT_EQ(hex.HexValue(0, 2), 0x1Au);
    EXPECT_EQ(hex.HexValue(0, 0), 0u);
    EXPECT_EQ(hex.HexValue(3, 8), 0u);
    EXPECT_EQ(GSString("0x1F").HexValue(0, 8), 0u);
    EXPECT_EQ(GSString("123456789A").HexValue(0, 10), 0x3456789Au); // the low 32 bits
    EXPECT_EQ(GSString("123456789ABCDEF012").HexValue64(0, 18), 0x3456789ABCDEF012ULL);
    EXPECT_EQ(GSString().HexValue64(0, 8), 0u);

    // The first byte goes into the highest place. If fewer than four bytes remain, they fill the
    // low places without padding: AB gives 0x4142.
    EXPECT_EQ(GSString("8BPS").FourCharCodeAt(0), 0x38425053u);
    EXPECT_EQ(GSString("xAB").FourCharCodeAt(1), 0x4142u);
    EXPECT_EQ(GSString("AB").FourCharCodeAt(2), 0u);
    EXPECT_EQ(GSString("ABCDEF").FourCharCodeAt(1), 0x42434445u);

    for (const char* yes : {"", "0aFF", "00"})
        EXPECT_TRUE(GSString(yes).IsHexText()) << yes;
    for (const char* no : {"0aF", "0g", "0x"})
        EXPECT_FALSE(GSString(no).IsHexText()) << no;
}

TEST(StringParse, SkipWhiteSpace)
{
    // Tab, space and a zero width space are blanks; a no-break space is not.
    EXPECT_EQ(GSString("\t \xE2\x80\x8Bx").SkipWhiteSpace(0), 5);
    EXPECT_EQ(GSString("\xC2\xA0x").SkipWhiteSpace(0), 0);
    EXPECT_EQ(GSString("a  ").SkipWhiteSpace(1), 3);
    EXPECT_EQ(GSString("\x03\x07\x0A\x0C\x0Dz").SkipWhiteSpace(0), 5);
    // 8-bit text: bytes.
    GSString latin("\t \xA0", -1, GSString::kWindows1252);
    EXPECT_EQ(latin.SkipWhiteSpace(0), 2);
    // A zero width space cut short at the end of the text is no blank and is not read past.
    GSString cut("  \xE2\x80", 4, 100);
    EXPECT_EQ(cut.SkipWhiteSpace(0), 2);
}

TEST(StringParse, NumberCharacterTests)
{
    GSString s("-1.5,x");
    EXPECT_TRUE(s.IsDigitOrSignAt(0));
    EXPECT_TRUE(s.IsDigitOrSignAt(1));
    EXPECT_FALSE(s.IsDigitOrSignAt(2));
    EXPECT_FALSE(s.IsDigitOrSignAt(6));
    EXPECT_FALSE(s.IsDigitOrSignAt(-1));
    EXPECT_TRUE(s.IsNumberCharAt(2, false));
    EXPECT_FALSE(s.IsNumberCharAt(4, false));
    EXPECT_TRUE(s.IsNumberCharAt(4, true));
    EXPECT_FALSE(s.IsNumberCharAt(6, true));
    EXPECT_TRUE(s.IsDecimalSeparatorAt(2));
    EXPECT_TRUE(s.IsDecimalSeparatorAt(4));
    EXPECT_FALSE(s.IsDecimalSeparatorAt(5));
    EXPECT_TRUE(s.IsDigitAt(3));
    EXPECT_FALSE(s.IsDigitAt(0));
    GSString none;
    EXPECT_FALSE(none.IsDigitAt(0));
    EXPECT_FALSE(none.IsDigitOrSignAt(0));

    EXPECT_TRUE(IsDecimalSeparator(','));
    EXPECT_FALSE(IsDecimalSeparator(0x66B)); // Arabic decimal separator is not one of ours
    EXPECT_TRUE(IsDigitCharacter('7'));
    EXPECT_FALSE(IsDigitCharacter(0x663));

    EXPECT_EQ(DecimalDigitCount(0), 1);
    EXPECT_EQ(DecimalDigitCount(-100), 3);
    // The sign is not counted. INT_MIN has no positive counterpart in 32 bits, so the count cannot
    // rest on negating it in that type.
    EXPECT_EQ(DecimalDigitCount(INT_MIN), 10);
    EXPECT_EQ(DecimalDigitCount(static_cast<std::int64_t>(INT64_MIN)), 19);
    EXPECT_EQ(DecimalDigitCount(static_cast<std::int64_t>(INT64_MAX)), 19);
}

TEST(StringParse, IntegerAfterChar)
{
    // The number is read after the last match of the character and must run to the end of the
    // text. Otherwise the second argument comes back as the default, so 12a gives 5.
    EXPECT_EQ(GSString("Layer 12").IntegerAfterChar(' ', 5), 12);
    EXPECT_EQ(GSString("Layer 12a").IntegerAfterChar(' ', 5), 5);
    EXPECT_EQ(GSString("Layer").IntegerAfterChar(' ', 5), 5);
    EXPECT_EQ(GSString("Layer ").IntegerAfterChar(' ', 5), 5);
    EXPECT_EQ(GSString("a#1#20").IntegerAfterChar('#', -1), 20);
    EXPECT_EQ(GSString().IntegerAfterChar('#', -1), -1);
}

/*
 * Checks the GSString functions that append text, fill message patterns, write and parse numbers,
 * and quote or unescape strings. Most tests append to a fresh string and compare its bytes, and
 * several also check the encoding mark, because mixing marks can convert the receiver. The number
 * tests run over tables whose rows give a value, its layout arguments and the exact text. Extreme
 * values and very wide fields are included to show that results are not tied to a fixed buffer
 * size.
 */
#include "foundation/containers/GSDynaArray.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::string Bytes(const GSString& s)
{
    // A null string may have no text pointer, and building a std::string from null is undefined,
    // so that case yields an empty one. The explicit length keeps embedded NULs.
    const char* text = s.CString();
    return text ? std::string(text, static_cast<std::size_t>(s.Length())) : std::string();
}

// Names the mark outright, because a string built without one takes it from its bytes. Length -1
// counts up to the NUL.
GSString Mark0(const char* bytes)
{
    return GSString(bytes, -1, GSString::kWindows1252);
}

// True when AppendFormat accepts the argument type. A rejected type makes the concept false
// instead of stopping the build, so refusals can be tested with static_assert.
template <class T>
concept CanFormatWith = requires(GSString s, const GSString& pattern, const T& value)
{
    s.AppendFormat(pattern, value);
};

} // namespace

// ---- appending text -------------------------------------------------------------------------------

TEST(StringAppend, HigherMarkWinsWhenEncodingsDiffer)
{
    // A Windows-1252 receiver turns UTF-8 when a UTF-8 string is appended.
    GSString receiver = Mark0("\xE9");
    ASSERT_EQ(receiver.Append(GSString("x\xC3\xA0")), 0);
    EXPECT_EQ(receiver.Encoding(), GSString::kUTF8);
    // The receiver's own 0xE9 was converted to C3 A9 before the new bytes were added; otherwise
    // the text would mix two encodings.
    EXPECT_EQ(Bytes(receiver), "\xC3\xA9x\xC3\xA0");

    // A Windows-1252 string appended to a UTF-8 one arrives converted; the source is unchanged.
    GSString utf8("a");
    GSString latin = Mark0("\xE9");
    ASSERT_EQ(utf8.Append(latin), 0);
    EXPECT_EQ(Bytes(utf8), "a\xC3\xA9");
    EXPECT_EQ(utf8.Encoding(), GSString::kUTF8);
    EXPECT_EQ(Bytes(latin), "\xE9");
    EXPECT_EQ(latin.Encoding(), GSString::kWindows1252);
}

TEST(StringAppend, AppendingAStringToItselfInEveryStorage)
{
    // Three ways to hold text: a literal taken by pointer, a short counted text and one of 60
    // bytes, long enough for a block of its own.
    GSString borrowed("abc");
    GSString inlineText("abc", 3, -2);
    std::string longText(60, 'q');
    GSString block(longText.c_str(), 60, -2);
    for (GSString* s : {&borrowed, &inlineText, &block}) {
        std::string before = Bytes(*s);
        // Source and target are the same object, so growing the target must not lose the bytes
        // still to be copied.
        ASSERT_EQ(s->Append(*s), 0);
        EXPECT_EQ(Bytes(*s), before + before);
        // Harder than the line before, since only a raw pointer into the string's own text is
        // passed. The text has doubled twice by the end.
        ASSERT_EQ(s->AppendCString(s->CString()), 0);
        EXPECT_EQ(Bytes(*s), before + before + before + before);
    }
}

TEST(StringAppend, AppendStopsAtTheOtherStringsFirstNul)
{
    // The string holds five bytes, but Append takes only the two before the NUL.
    GSString withNul("ab\0cd", 5, 100);
    GSString s("x");
    ASSERT_EQ(s.Append(withNul), 0);
    EXPECT_EQ(Bytes(s), "xab");
    GSString empty;
    EXPECT_EQ(s.Append(empty), 0);
    EXPECT_EQ(Bytes(s), "xab");
}

TEST(StringAppend, OperatorsAndSmallAppends)
{
    GSString a("foo");
    GSString b = a + GSString("bar");
    EXPECT_EQ(Bytes(b), "foobar");
    EXPECT_EQ(Bytes(a), "foo");
    a += "!";
    EXPECT_EQ(Bytes(a), "foo!");

    GSString path("dir\\");
    // Only the last character is compared. A different character is appended as usual, and an
    // empty string has no last one, so there it is added too.
    EXPECT_EQ(path.AppendCharIfNotLast('\\'), 0);
    EXPECT_EQ(Bytes(path), "dir\\");
    ASSERT_EQ(path.AppendCharIfNotLast('/'), 0);
    EXPECT_EQ(Bytes(path), "dir\\/");
    GSString empty;
    ASSERT_EQ(empty.AppendCharIfNotLast('\\'), 0);
    EXPECT_EQ(Bytes(empty), "\\");

    GSString s;
    // A null pointer counts as nothing to append: success, and the string stays null.
    EXPECT_EQ(s.AppendCString(nullptr), 0);
    EXPECT_TRUE(s.IsNull());
    // The flag decides whether the quotation marks are written, hence "q" with them and r without.
    ASSERT_EQ(s.AppendQuotedString(GSString("q"), true), 0);
    ASSERT_EQ(s.AppendQuotedString(GSString("r"), false), 0);
    ASSERT_EQ(s.AppendQuotedFloat(1.5f, true), 0);
    EXPECT_EQ(Bytes(s), "\"q\"r\"1.5\"");
}

TEST(StringAppend, CopyCharacterToEndCopiesAWholeCharacter)
{
    GSString source("a\xC3\xA9z");
    GSString target(">");
    // The return value is the position after the copied character, ready for the next call: é
    // takes two bytes, so 1 leads to 3.
    EXPECT_EQ(source.CopyCharacterToEnd(1, target), 3);
    EXPECT_EQ(source.CopyCharacterToEnd(3, target), 4);
    EXPECT_EQ(Bytes(target), ">\xC3\xA9z");
}

// ---- message patterns -------------------------------------------------------------------------------

TEST(StringFormat, PlaceholdersByNumber)
{
    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    // The digit after % selects the argument, with 0 meaning the tenth. A % without a digit behind
    // it stays in the text, so in "%%1" the first one is kept and the second begins the
    // placeholder.
    const Case cases[] = {
        {"%2 before %1", "y before x"},
        {"%1%1", "xx"},
        {"100%", "100%"},
        {"%a%", "%a%"},
        {"%%1", "%x"},
        {"[%0]", "[ten]"},
        {"no placeholders", "no placeholders"},
    };
    for (const Case& c : cases) {
        GSString s;
        EXPECT_EQ(s.AppendFormat(GSString(c.pattern), "x", "y", "3", "4", "5", "6", "7", "8", "9", "ten"), 0);
        EXPECT_EQ(Bytes(s), c.expected) << c.pattern;
    }
}

TEST(StringFormat, PlaceholderWithoutArgumentBecomesEmpty)
{
    GSString s("<");
    // Only one argument is given, so %3 and %0 vanish while the letters around them remain.
    ASSERT_EQ(s.AppendFormat(GSString("a%3b%1c%0"), "x"), 0);
    EXPECT_EQ(Bytes(s), "<abxc");

    GSString none;
    ASSERT_EQ(none.AppendFormat(GSString("%1-%2")), 0);
    EXPECT_EQ(Bytes(none), "-");
}

TEST(StringFormat, ArgumentsAreTypeChecked)
{
    static_assert(CanFormatWith<GSString>);
    static_assert(CanFormatWith<const char*>);
    static_assert(CanFormatWith<char[4]>);
    // Integers would otherwise be taken for string numbers or read as pointers.
    static_assert(!CanFormatWith<int>);
    static_assert(!CanFormatWith<double>);
    // A std::string has to be turned into a GSString or C string by the caller first.
    static_assert(!CanFormatWith<std::string>);

    GSString name("file.txt");
    const char* pointer = "three";
    GSString s;
    ASSERT_EQ(s.AppendFormat(GSString("%1 %2 %3"), name, pointer, "lit"), 0);
    EXPECT_EQ(Bytes(s), "file.txt three lit");
}

TEST(StringFormat, UTF8ArgumentMakesTheWholeResultUTF8)
{
    GSString s = Mark0("\xE9:");
    GSString pattern = Mark0("<%1\xE8>");
    // One UTF-8 argument lifts receiver and pattern too: 0xE9 becomes C3 A9 and 0xE8 becomes C3
    // A8.
    ASSERT_EQ(s.AppendFormat(pattern, GSString("\xC3\xBC")), 0);
    EXPECT_EQ(s.Encoding(), GSString::kUTF8);
    EXPECT_EQ(Bytes(s), "\xC3\xA9:<\xC3\xBC\xC3\xA8>");
}

TEST(StringFormat, ArgumentsComeInThePatternsMark)
{
    // Pattern and receiver in Mac OS Roman: a Windows-1252 argument is converted to it, not the
    // other way round.
    GSString s("", 0, GSString::kMacRoman);
    GSString pattern("[%1]", -1, GSString::kMacRoman);
    GSString argument = Mark0("\xE9"); // e acute in Windows-1252
    ASSERT_EQ(s.AppendFormat(pattern, argument), 0);
    EXPECT_EQ(s.Encoding(), GSString::kMacRoman);
    EXPECT_EQ(Bytes(s), "[\x8E]"); // e acute in Mac OS Roman
}

// ---- integers ---------------------------------------------------------------------------------------

TEST(StringNumbers, IntegerWidths)
{
    // The value is 64 bits wide so that one table serves both functions; each row still fits the
    // 32-bit cast.
    struct Case
    {
        std::int64_t value;
        int width;
        const char* expected;
    };
    // The width counts digits without the sign and is a minimum, not a limit. A positive one pads
    // with blanks, a negative one with zeros after the sign: -5 with width 3 gives two blanks and
    // "-5", with -3 it gives "-005".
    const Case cases[] = {
        {-5, 3, "  -5"},
        {-5, -3, "-005"},
        {42, -5, "00042"},
        {123, 2, "123"},
        {0, 3, "  0"},
        {0, -3, "000"},
        {0, 0, "0"},
        {INT_MIN, 0, "-2147483648"},
        {INT_MAX, -12, "002147483647"},
    };
    for (const Case& c : cases) {
        GSString s;
        EXPECT_EQ(s.AppendInteger(static_cast<std::int32_t>(c.value), c.width), 0);
        EXPECT_EQ(Bytes(s), c.expected) << c.value << " " << c.width;
        GSString s64;
        ASSERT_EQ(s64.AppendInteger64(c.value, c.width), 0);
        EXPECT_EQ(Bytes(s64), c.expected);
    }
    GSString extremes;
    // INT64_MIN has no positive counterpart in 64 bits, so simply negating it before writing the
    // digits would overflow.
    ASSERT_EQ(extremes.AppendInteger64(INT64_MIN), 0);
    ASSERT_EQ(extremes.AppendChar(' '), 0);
    ASSERT_EQ(extremes.AppendInteger64(INT64_MAX), 0);
    EXPECT_EQ(Bytes(extremes), "-9223372036854775808 9223372036854775807");
}

TEST(StringNumbers, WideFields)
{
    GSString s("x");
    ASSERT_EQ(s.AppendInteger(-7, -100), 0);
    // A width of -100 means 100 digits, 99 zeros and the 7, with the minus sign in addition.
    std::string expected = "x-" + std::string(99, '0') + "7";
    EXPECT_EQ(Bytes(s), expected);

    GSString blanks;
    ASSERT_EQ(blanks.AppendInteger(7, 150), 0);
    EXPECT_EQ(Bytes(blanks), std::string(149, ' ') + "7");
}

TEST(StringNumbers, IntegerList)
{
    const std::int32_t values[] = {1, -2, 30};
    GSString s;
    ASSERT_EQ(s.AppendIntegerList(3, values, ','), 0);
    EXPECT_EQ(Bytes(s), "1,-2,30");

    GSDynaArray<std::int32_t> array;
    GSString none("x");
    // An empty array adds neither number nor separator; the separator stands only between two
    // values.
    ASSERT_EQ(none.AppendIntegerList(array, ';'), 0);
    EXPECT_EQ(Bytes(none), "x");
    ASSERT_EQ(array.Append(5), 0);
    ASSERT_EQ(array.Append(6), 0);
    ASSERT_EQ(none.AppendIntegerList(array, ';'), 0);
    EXPECT_EQ(Bytes(none), "x5;6");
}

// ---- doubles --------------------------------------------------------------------------------------

TEST(StringNumbers, DoubleRoundsByPoint49WithoutTrailingZeros)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    // Scales by the decimals, adds 0.49 and cuts off: 12.3456 gives 1234.56 + 0.49 = 1235.05, so
    // 12.35. An exact half goes down, as 7.5 + 0.49 = 7.99 gives 7. The sign follows the value and
    // not the digits, so -0.0001 is "-0", while -0.0 is not below zero and gives "0".
    const Case cases[] = {
        {1.0, 3, "1"},
        {0.5, 1, "0.5"},
        {12.3456, 2, "12.35"},
        {12.3449, 2, "12.34"},
        {1.5, 2, "1.5"},
        {2.995, 2, "2.99"},
        {2.996, 2, "3"},
        {0.05, 3, "0.05"},
        {7.5, 0, "7"},
        {7.51, 0, "8"},
        {-0.0001, 2, "-0"},
        {-2.25, 2, "-2.25"},
        {0.0, 2, "0"},
        {-0.0, 2, "0"},
        {100.0, -3, "100"},
        {1.0009, 3, "1.001"},
        {123456.75, 1, "123456.7"},
        {0.96, 1, "1"},
    };
    for (const Case& c : cases) {
        GSString s;
        EXPECT_EQ(s.AppendDouble(c.value, c.decimals), 0);
        EXPECT_EQ(Bytes(s), c.expected) << c.value << " with " << c.decimals;
    }
    GSString f;
    ASSERT_EQ(f.AppendFloat(0.25f, 3), 0);
    EXPECT_EQ(Bytes(f), "0.25");
}

TEST(StringNumbers, DoubleWithoutDecimalFormOrBeyond64Bits)
{
    struct Case
    {
        double value;
        int decimals;
        const char* expected;
    };
    // NaN loses its sign and infinity keeps it. 9.3e18 lies above the largest signed 64-bit
    // integer, about 9.22e18, so its digits cannot come from such an integer.
    const Case cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), 2, "nan"},
        {std::numeric_limits<double>::infinity(), 2, "inf"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
        {9.3e18, 2, "9300000000000000000"},
        {-1e20, 0, "-100000000000000000000"},
        // Far more decimals than a double holds: no overflow of the digit value.
        {0.1, 1000, "0.1"},
        {2.5, INT_MAX, "2.5"},
    };
    for (const Case& c : cases) {
        GSString s;
        ASSERT_EQ(s.AppendDouble(c.value, c.decimals), 0);
        EXPECT_EQ(Bytes(s), c.expected) << c.decimals;
    }
    GSString huge;
    ASSERT_EQ(huge.AppendDouble(std::numeric_limits<double>::max(), 3), 0);
    EXPECT_EQ(huge.Length(), 309);
    // The largest double has 309 digits before the point; comparing the first 17 covers what a
    // double can distinguish.
    EXPECT_EQ(Bytes(huge).substr(0, 17), "17976931348623157");
}

TEST(StringNumbers, FormattedDoubles)
{
    struct Case
    {
        double value;
        int width;
        int decimals;
        const char* expected;
    };
    // With decimals, the width covers the digits before the point: 2.5 with 4 and 1 fills 4 + 1 +
    // 1 = 6 places. With a width and no decimals the results match rounding down after adding
    // 0.49: 2.5 gives 2.99 and so 2, -2.5 gives -2.01 and so -3. Width and decimals both 0 give
    // the six decimals of printf.
    const Case cases[] = {
        {2.5, 4, 0, "   2"},     {2.51, 4, 0, "   3"},     {-2.5, 4, 0, "   -3"},
        {2.5, 4, 1, "   2.5"},   {2.5, 0, 0, "2.500000"},  {2.5, 0, 2, "2.50"},
        {-1.125, 0, 2, "-1.12"}, {1234.5, 2, 1, "1234.5"}, {0.1, 0, 20, "0.10000000000000000555"},
    };
    for (const Case& c : cases) {
        GSString s;
        EXPECT_EQ(s.AppendDoubleFormatted(c.value, c.width, c.decimals), 0);
        EXPECT_EQ(Bytes(s), c.expected) << c.value << " " << c.width << " " << c.decimals;
    }
    GSString f;
    ASSERT_EQ(f.AppendFloatFormatted(0.5f, 3, 2), 0);
    EXPECT_EQ(Bytes(f), "  0.50");
}

TEST(StringNumbers, FormattedDoublesNeverOverrunTheirBuffer)
{
    // The text of the largest double with decimals is longer than 256 bytes.
    GSString s;
    ASSERT_EQ(s.AppendDoubleFormatted(std::numeric_limits<double>::max(), 0, 2), 0);
    // 309 digits, the point and two decimals.
    ASSERT_EQ(s.Length(), 309 + 3);
    EXPECT_EQ(Bytes(s).substr(309), ".00");

    GSString wide;
    ASSERT_EQ(wide.AppendDoubleFormatted(1.0, 500, 1), 0);
    // 500 places before the point, the point and one decimal.
    EXPECT_EQ(wide.Length(), 502);
    EXPECT_EQ(Bytes(wide).substr(499), "1.0");

    GSString special;
    // For NaN and infinity the width is the whole field, sign included: two blanks before "nan",
    // one before "-inf".
    ASSERT_EQ(special.AppendDoubleFormatted(std::numeric_limits<double>::quiet_NaN(), 5, 0), 0);
    ASSERT_EQ(special.AppendChar('|'), 0);
    ASSERT_EQ(special.AppendDoubleFormatted(-std::numeric_limits<double>::infinity(), 5, 0), 0);
    ASSERT_EQ(special.AppendChar('|'), 0);
    ASSERT_EQ(special.AppendDoubleFormatted(1e30, 3, 0), 0);
    EXPECT_EQ(Bytes(special), "  nan| -inf|1000000000000000019884624838656");

    GSString extreme;
    // Width plus decimals would overflow an int here. Only success and some text are required, not
    // a particular length.
    ASSERT_EQ(extreme.AppendDoubleFormatted(1.0, INT_MAX, INT_MAX), 0);
    EXPECT_GT(extreme.Length(), 0);
}

// ---- hexadecimal --------------------------------------------------------------------------------------

TEST(StringNumbers, Hexadecimal)
{
    GSString s;
    ASSERT_EQ(s.AppendHex(0x1F, 4, true), 0);
    ASSERT_EQ(s.AppendChar(' '), 0);
    ASSERT_EQ(s.AppendHex(0x1F, 4, false), 0);
    ASSERT_EQ(s.AppendChar(' '), 0);
    // A digit count of 0 appends nothing, which is why ABCDEF12 appears only once in the expected
    // text.
    ASSERT_EQ(s.AppendHex(0xABCDEF12, 0, true), 0);
    ASSERT_EQ(s.AppendHex(0xABCDEF12, 12, true), 0); // at most 8 digits
    ASSERT_EQ(s.AppendChar(' '), 0);
    ASSERT_EQ(s.AppendHex64(0x123456789ABCDEF0ULL, 16, false), 0);
    ASSERT_EQ(s.AppendChar(' '), 0);
    ASSERT_EQ(s.AppendPointer(0xAB, true), 0);
    EXPECT_EQ(Bytes(s), "001F 001f ABCDEF12 123456789abcdef0 00000000000000AB");

    // Only the low four bits are used, so 0x3A is written as the digit for 0xA.
    EXPECT_EQ(HexDigitChar(0x3A, true), 'A');
    EXPECT_EQ(HexDigitChar(9, false), '9');
    unsigned value = 99;
    EXPECT_TRUE(ParseHexDigit('f', &value));
    EXPECT_EQ(value, 15u);
    EXPECT_TRUE(ParseHexDigit('B', &value));
    EXPECT_EQ(value, 11u);
    EXPECT_FALSE(ParseHexDigit('g', &value));
    // The argument is wider than a byte. Cut to eight bits it would pass as '1', so the full value
    // has to be tested.
    EXPECT_FALSE(ParseHexDigit(0x100 + '1', &value));
}

TEST(StringNumbers, HexToBytes)
{
    struct Case
    {
        const char* text;
        std::vector<unsigned char> expected;
    };
    // Digits are taken in pairs. A single last digit becomes a low half, so "ABC" ends in 0x0C. A
    // pair with an invalid character still yields one byte, here 0, and the next pair is read in
    // its usual place.
    const Case cases[] = {
        {"0a1B", {0x0A, 0x1B}}, {"ABC", {0xAB, 0x0C}}, {"0G12", {0x00, 0x12}}, {"", {}}, {"zz", {0x00}},
    };
    for (const Case& c : cases) {
        GSDynaArray<unsigned char> bytes;
        EXPECT_EQ(GSString(c.text).HexToBytes(bytes), 0);
        EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), c.expected) << c.text;
    }
    // Appends to what the array holds, also when its block is shared.
    GSDynaArray<unsigned char> first;
    ASSERT_EQ(first.Append(7), 0);
    // The copy shares its block with the first array, so appending must detach it; the count of
    // the first one staying 1 shows that it did.
    GSDynaArray<unsigned char> shared = first;
    ASSERT_EQ(GSString("FF").HexToBytes(shared), 0);
    EXPECT_EQ(std::vector<unsigned char>(shared.begin(), shared.end()),
              (std::vector<unsigned char>{7, 0xFF}));
    EXPECT_EQ(first.Count(), 1);
}

TEST(StringNumbers, ParseIntegerList)
{
    struct Case
    {
        const char* text;
        std::vector<std::int32_t> expected;
    };
    // An empty field between separators counts as 0, but a separator at the end opens no further
    // field. The overlong number stops at nine digits, 999999999, which still fits 32 bits.
    const Case cases[] = {
        {"1, 2,3", {1, 2, 3}}, {"1,,2", {1, 0, 2}}, {"abc", {0}},       {"", {}},
        {"-4,+5", {-4, 5}},    {"7,", {7}},         {" 8 , 9", {8, 9}}, {"99999999999,1", {999999999, 1}},
    };
    for (const Case& c : cases) {
        GSDynaArray<std::int32_t> values;
        EXPECT_EQ(GSString(c.text).ParseIntegerList(',', values), 0);
        EXPECT_EQ(std::vector<std::int32_t>(values.begin(), values.end()), c.expected) << c.text;
    }
}

// ---- quoting --------------------------------------------------------------------------------------------

TEST(StringQuoting, EscapesAndBack)
{
    // The tab and the inner quotation mark become two-character escapes, and unescaping restores
    // the original bytes.
    GSString s("a\tb\"c");
    GSString quoted = s.Quoted();
    EXPECT_EQ(Bytes(quoted), "\"a\\tb\\\"c\"");
    EXPECT_EQ(Bytes(quoted.UnescapedQuoted()), "a\tb\"c");

    EXPECT_EQ(Bytes(GSString("\"a\\n\"").UnescapedQuoted()), "a\n");
    // Empty quotes and text too short to hold a pair of them both give a null string.
    EXPECT_TRUE(GSString("\"\"").UnescapedQuoted().IsNull());
    EXPECT_TRUE(GSString("x").UnescapedQuoted().IsNull());
    // An unknown escape such as \q simply drops the backslash and keeps the letter.
    EXPECT_EQ(Bytes(GSString("\\q\\\\\\'").Unescaped(0)), "q\\'");
    // A backslash at the end of the span takes the byte after it; at the very end, nothing.
    EXPECT_EQ(Bytes(GSString("\"a\\\"").UnescapedQuoted()), "a\"");
    EXPECT_EQ(Bytes(GSString("ab\\").Unescaped(0)), "ab");
    // The argument leaves off that many bytes at both ends, so 2 takes away all of "abcd" and 7
    // exceeds it. Both give null.
    EXPECT_TRUE(GSString("abcd").Unescaped(2).IsNull());
    EXPECT_TRUE(GSString("abcd").Unescaped(7).IsNull());
}

TEST(StringQuoting, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    // The mark is given because bytes 1 to 255 in sequence are not valid UTF-8 and must be read
    // one by one.
    GSString s(all.c_str(), static_cast<std::int64_t>(all.size()), GSString::kWindows1252);
    GSString quoted = s.Quoted();
    EXPECT_EQ(quoted.Encoding(), GSString::kWindows1252);
    // 255 bytes, two enclosing quotation marks and one extra backslash for each of the ten escaped
    // bytes.
    EXPECT_EQ(quoted.Length(), 255 + 2 + 10);
    GSString back = quoted.UnescapedQuoted();
    EXPECT_EQ(Bytes(back), all);
    EXPECT_EQ(back.Encoding(), GSString::kWindows1252);

    // A null string is quoted as an empty pair and not as nothing.
    EXPECT_EQ(Bytes(GSString().Quoted()), "\"\"");
}

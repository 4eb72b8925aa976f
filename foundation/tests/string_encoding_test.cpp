/*
 * Checks how GSString and its helper functions carry text between 8-bit character sets, UTF-8 and
 * UTF-16. A string holds bytes plus a numeric mark naming their encoding: 0 is Windows-1252, 1 Mac
 * OS Roman, 3 PostScript, 100 UTF-8 and 101 UTF-16LE, while 2 and 102 stand in the tables for
 * marks without a character set. Many tests walk a table of rows, build a fresh string with Make,
 * run one operation and compare status, raw bytes and mark. Status 0 means success and 1 means
 * that something was refused or left out. Later tests address the pieces underneath: the
 * single-character coders, the range mapping and the forward and reverse tables.
 */
#include "foundation/string/GSCharacterTables.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A string holding exactly these bytes with a mark.
GSString Make(const std::string& bytes, int mark)
{
    // The byte count is passed explicitly, so rows with embedded NULs, such as UTF-16LE text,
    // arrive whole.
    GSString s(bytes.data(), static_cast<std::int64_t>(bytes.size()), mark);
    // Setting the mark again pins it to the row's value whatever the constructor concluded from
    // the bytes. Malformed text marked 100 is wanted here as it stands.
    s.SetEncoding(static_cast<std::int8_t>(mark));
    return s;
}

std::string BytesOf(const GSString& s)
{
    // The view carries its own length, so the copy does not end at the first NUL byte.
    return std::string(s.ByteView());
}

// Makes failed comparisons readable: raw bytes such as 0x14 or 0xE9 would garble the test output.
std::string Hex(const std::string& bytes)
{
    std::string out;
    // Room for two digits, the blank and the terminating NUL, which is exactly what one snprintf
    // call writes.
    char digits[4];
    // The loop variable must be unsigned. A negative char would be widened with its sign, and 0xE9
    // would print as FFFFFFE9, cut off by the four-byte buffer.
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", c);
        out += digits;
    }
    return out;
}

} // namespace

// ---- appending code points --------------------------------------------------------------------------

TEST(StringEncoding, AppendUnicodeCharFollowsTheStringsEncoding)
{
    // One append: the starting bytes and mark, the code point, and the status, bytes and mark that
    // must result.
    struct Case
    {
        std::string initial;
        int mark;
        std::uint32_t codePoint;
        GSStatus status;
        std::string expected;
        int expectedMark;
    };
    // In the rows with status 1 both text and mark stay as they were. 0x10041 guards against
    // cutting the code point to 16 bits, which would append 'A'. The long UTF-8 rows probe the
    // limits of the old five- and six-byte forms: 0x3FFFFFF fills the 26 payload bits of five
    // bytes, 0x7FFFFFFF the 31 bits of six, and 0x80000000 no longer fits.
    const Case cases[] = {
        {"", 0, 0xE9, 0, "\xC3\xA9", 100}, // an empty 8-bit string turns UTF-8
        {"a", 0, 0xE9, 0, "a\xE9", 0},
        {"e", 0, 0x301, 0, "\xE9", 0}, // the mark composes with the letter
        {"1", 0, 0x301, 1, "1", 0},    // nothing to compose with
        {"", 0, 0x301, 0, "\xCC\x81", 100},
        {"x", 0, 0xFB01, 0, "xfi", 0}, // replacement text
        {"x", 3, 0xFB02, 0, "xfl", 3},
        {"x", 0, 0x10041, 1, "x", 0},
        {"x", 0, 0x20AC, 0, "x\x80", 0},
        {"x", 1, 0x20AC, 0, "x\xDB", 1},
        {"x", 1, 0x3A9, 1, "x", 1}, // Mac OS Roman writes the ohm sign only
        {"x", 1, 0x2126, 0, "x\xBD", 1},
        {"x", 1, 0xB1, 0, "x\xB1", 1},
        {"x", 1, 0xA4, 1, "x", 1}, // Latin-1 character that Mac OS Roman lacks
        {"x", 1, 0xF8FF, 0, "x\x14", 1},
        {"x", 2, 0xE9, 0, "x\xE9", 2}, // no character set: Latin-1 only
        {"x", 2, 0x20AC, 1, "x", 2},
        {"x", 102, 'a', 1, "x", 102},
        {"", 100, 0x10FFFF, 0, "\xF4\x8F\xBF\xBF", 100},
        {"", 100, 0x7FFFFFFF, 0, "\xFD\xBF\xBF\xBF\xBF\xBF", 100},
        {"", 100, 0x80000000u, 1, "", 100},
        {"", 100, 0x3FFFFFF, 0, "\xFB\xBF\xBF\xBF\xBF", 100},
    };
    for (const Case& c : cases) {
        // A fresh string per row, since a successful append may change the mark as well as the
        // text.
        GSString s = Make(c.initial, c.mark);
        EXPECT_EQ(s.AppendUnicodeChar(c.codePoint), c.status)
            << std::hex << c.codePoint << " mark " << std::dec << c.mark;
        EXPECT_EQ(Hex(BytesOf(s)), Hex(c.expected))
            << std::hex << c.codePoint << " mark " << std::dec << c.mark;
        EXPECT_EQ(s.Encoding(), c.expectedMark) << std::hex << c.codePoint;
    }
}

// A high surrogate is first stored as a three-byte sequence of its own. When the low one follows,
// those three bytes are replaced by one four-byte character: 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600.
TEST(StringEncoding, SurrogatesJoinInUTF8)
{
    GSString s;
    EXPECT_EQ(s.AppendUnicodeChar(0xD83D), 0);
    EXPECT_EQ(BytesOf(s), "\xED\xA0\xBD");
    EXPECT_EQ(s.AppendUnicodeChar(0xDE00), 0);
    EXPECT_EQ(BytesOf(s), "\xF0\x9F\x98\x80");

    // A low surrogate with no high one before it is refused, both after ordinary text and in an
    // empty string, which even stays null.
    GSString lone("ab");
    EXPECT_EQ(lone.AppendUnicodeChar(0xDE00), 1);
    EXPECT_EQ(BytesOf(lone), "ab");
    GSString empty;
    EXPECT_EQ(empty.AppendUnicodeChar(0xDE00), 1);
    EXPECT_TRUE(empty.IsNull());

    // The high surrogate must end the text.
    GSString notLast = Make("\xED\xA0\xBD"
                            "a",
                            100);
    EXPECT_EQ(notLast.AppendUnicodeChar(0xDE00), 1);
    // The literal is split because a \x escape takes in as many hex digits as follow, and 'a' is
    // one. Joined up, "\xBDa" would be a single escape that is out of range.
    EXPECT_EQ(BytesOf(notLast), "\xED\xA0\xBD"
                                "a");

    // Joining rewrites a private copy: the shared original stays as it was.
    static const char literal[] = "x\xED\xA0\xBD";
    // The array has static storage, so it outlives both strings and can be compared afterwards to
    // prove that nothing wrote through to it.
    GSString borrowed(literal);
    GSString copy = borrowed;
    EXPECT_EQ(copy.AppendUnicodeChar(0xDE00), 0);
    EXPECT_EQ(BytesOf(copy), "x\xF0\x9F\x98\x80");
    EXPECT_STREQ(literal, "x\xED\xA0\xBD");
    EXPECT_EQ(BytesOf(borrowed), literal);
}

TEST(StringEncoding, UTF16LEStringsGetTwoBytesPerUnit)
{
    GSString s;
    // The mark must be set while the string is still empty. It decides that the following appends
    // write little-endian units instead of 8-bit characters or UTF-8.
    s.SetEncoding(GSString::kUTF16LE);
    EXPECT_EQ(s.AppendUnicodeChar('A'), 0);
    EXPECT_EQ(s.AppendUnicodeChar(0x20AC), 0);
    EXPECT_EQ(s.AppendUnicodeChar(0x1F600), 0);
    EXPECT_EQ(s.AppendUnicodeChar(0xD800), 0); // no UTF-16 form: nothing, still success
    // Two bytes for 'A', two for the euro sign and four for the pair D83D DE00 make eight. The
    // expected string needs that explicit count because it contains zero bytes.
    EXPECT_EQ(Hex(BytesOf(s)), Hex(std::string("A\0\xAC\x20\x3D\xD8\x00\xDE", 8)));
    EXPECT_EQ(s.Encoding(), GSString::kUTF16LE);
}

// ---- converting between marks -----------------------------------------------------------------------

TEST(StringEncoding, ConvertEncodingBetweenMarks)
{
    // One conversion. A status of 1 covers two outcomes: characters were dropped while the rest
    // was converted, or the target was refused and nothing changed.
    struct Case
    {
        std::string bytes;
        int from;
        int to;
        GSStatus status;
        std::string expected;
    };
    // Going to an 8-bit set, a character is looked up by code point and may become two letters, as
    // the fi ligature does. UTF-16LE can be reached from an 8-bit mark and can be converted back,
    // but the direct step from UTF-8 is refused with the bytes untouched.
    const Case cases[] = {
        {"\xAE", 3, 100, 0, "\xEF\xAC\x81"}, // PostScript fi ligature
        {"\xEF\xAC\x81", 100, 3, 0, "fi"},
        {"a\xE4\xB8\xAD"
         "b",
         100, 0, 1, "ab"},                   // U+4E2D has no byte; the rest stays
        {"\x14", 1, 100, 0, "\xEF\xA3\xBF"}, // U+F8FF
        {"\xEF\xA3\xBF", 100, 1, 0, "\x14"},
        {"caf\xE9", 0, 1, 0, "caf\x8E"},
        {"\x80\x99", 0, 100, 0, "\xE2\x82\xAC\xE2\x84\xA2"},
        {"`'", 3, 0, 0, "\x91'"},              // 0x60 is the left quote in PostScript
        {"e\xCC\x81", 100, 0, 0, "\xE9"},      // a letter and its combining mark join
        {"\xF0\x9F\x98\x80x", 100, 0, 1, "x"}, // beyond U+FFFF: no byte
        // A lone surrogate and a value beyond U+10FFFF are dropped like any character without a
        // byte, and the conversion says so.
        {"a\xED\xA0\xBD"
         "b",
         100, 1, 1, "ab"},
        {"a\xF4\x90\x80\x80"
         "b",
         100, 0, 1, "ab"},
        {"\xF8\x88\x80\x80\x80z", 100, 3, 1, "z"},
        {"A\xE2\x82\xAC", 100, 101, 1, "A\xE2\x82\xAC"}, // UTF-8 to UTF-16LE is no conversion path
        {"A\x80", 0, 101, 0, std::string("A\0\xAC\x20", 4)},
        {std::string("A\0\x3D\xD8\x00\xDE", 6), 101, 100, 0, "A\xF0\x9F\x98\x80"},
        {std::string("\xE9\x00", 2), 101, 0, 0, "\xE9"},
        {"abc", 0, 102, 1, "abc"}, // no such character set
        {"same", 1, 1, 0, "same"},
    };
    for (const Case& c : cases) {
        GSString s = Make(c.bytes, c.from);
        EXPECT_EQ(s.ConvertEncoding(static_cast<std::int8_t>(c.to)), c.status)
            << Hex(c.bytes) << c.from << "->" << c.to;
        EXPECT_EQ(Hex(BytesOf(s)), Hex(c.expected)) << Hex(c.bytes) << c.from << "->" << c.to;
        // The || binds tighter than the ?:. The new mark is expected after success and also after
        // a lossy conversion to a mark up to 100. Only a refused target above 100 leaves the old
        // one: "abc" from 0 to 102 keeps mark 0.
        EXPECT_EQ(s.Encoding(), c.status == 0 || c.to <= 100 ? c.to : c.from);
    }
}

TEST(StringEncoding, EveryCharacterOfTheEightBitSetsSurvivesARoundTripThroughUTF8)
{
    // These are the marks that have a forward table; ForwardTableForEncoding answers null for 2
    // and 100.
    for (int mark : {0, 1, 3}) {
        std::string all;
        // Starts at 1 because NUL is the one byte that stands for no character. Byte b therefore
        // sits at index b - 1.
        for (int b = 1; b < 256; ++b)
            all.push_back(static_cast<char>(b));
        GSString s = Make(all, mark);
        // An ASSERT, since converting back would prove nothing if the first step had failed.
        ASSERT_EQ(s.ConvertEncoding(GSString::kUTF8), 0) << mark;
        EXPECT_TRUE(s.IsValidUTF8());
        // The status is kept rather than checked at once because the expected answer differs per
        // mark.
        GSStatus back = s.ConvertEncoding(static_cast<std::int8_t>(mark));
        std::string result = BytesOf(s);
        // Windows-1252 comes back byte for byte, including bytes such as 0x81 that its table maps
        // to the code point of the same number.
        if (mark == 0) {
            EXPECT_EQ(back, 0);
            EXPECT_EQ(result, all);
        } else if (mark == 1) {
            // 0xF0 and 0x14 are both the Apple logo, which is written as 0x14.
            std::string expected = all;
            // Index 0xF0 - 1 is where byte 0xF0 stands, as the text begins with byte 1.
            expected[0xF0 - 1] = 0x14;
            EXPECT_EQ(back, 0);
            EXPECT_EQ(Hex(result), Hex(expected));
        } else {
            // PostScript text is written as Windows-1252: its ligatures as "fi" and "fl", the rest
            // must still give a byte.
            EXPECT_EQ(back, 1); // e.g. U+2044 fraction slash has no Windows-1252 byte
            // Bytes 0xAE and 0xAF are neighbours in the source and stand for the two ligatures, so
            // their replacement texts must come out side by side.
            EXPECT_NE(result.find("fifl"), std::string::npos);
        }
    }
}

TEST(StringEncoding, LongConversionsReserveTheirStorageOnce)
{
    std::string text(100, 'a');
    text[50] = static_cast<char>(0xE9);
    GSString s = Make(text, 0);
    ASSERT_EQ(s.ConvertEncoding(GSString::kUTF8), 0);
    // 99 letters stay one byte each and the 0xE9 becomes two, hence 101.
    EXPECT_EQ(s.Length(), 101);
    // The capacity shows the reservation rule: two bytes for each of the 100 source bytes plus
    // four. Growing step by step would be likely to end at another figure.
    EXPECT_EQ(s.Capacity(), 2 * 100 + 4);
    EXPECT_EQ(s.ByteAt(50), 0xC3u);

    // Longer than the local chunks of the converter, and all non-ASCII.
    std::string wide(3000, static_cast<char>(0x80));
    GSString euros = Make(wide, 0);
    ASSERT_EQ(euros.ConvertEncoding(GSString::kUTF8), 0);
    // Each 0x80 is a euro sign of three UTF-8 bytes, so 3000 become 9000. That is more than 2 *
    // 3000 + 4 = 6004, so a reservation of two bytes per source byte would not hold this text.
    EXPECT_EQ(euros.Length(), 9000);
    ASSERT_EQ(euros.ConvertEncoding(GSString::kWindows1252), 0);
    EXPECT_EQ(BytesOf(euros), wide);
}

TEST(StringEncoding, ASCIITextChangesOnlyItsMark)
{
    std::string text(200, 'q');
    GSString s(text.c_str(), 200, 100);
    // The block pointer is remembered because an unchanged address is the evidence that no new
    // text was built. ASCII letters have the same bytes in the marks used here.
    const auto* block = s.Block();
    ASSERT_EQ(s.ConvertEncoding(GSString::kWindows1252), 0);
    EXPECT_EQ(s.Block(), block);
    EXPECT_EQ(s.Encoding(), GSString::kWindows1252);
    ASSERT_EQ(s.ConvertEncoding(GSString::kMacRoman), 0);
    EXPECT_EQ(s.Block(), block);
    ASSERT_EQ(s.ConvertEncoding(GSString::kUTF8), 0);
    EXPECT_EQ(s.Block(), block);
    EXPECT_EQ(BytesOf(s), text);

    // Bytes that read differently are converted: 0x14 is the Apple logo in Mac OS Roman, 0x60 a
    // quote in PostScript text.
    GSString mac = Make("a\x14", 1);
    // Both 0x14 and 0x60 lie below 0x80. A shortcut that looks only at the high bit would relabel
    // such text instead of converting it and so change its meaning.
    ASSERT_EQ(mac.ConvertEncoding(GSString::kUTF8), 0);
    EXPECT_EQ(BytesOf(mac), "a\xEF\xA3\xBF");
    GSString ps = Make("`", 3);
    ASSERT_EQ(ps.ConvertEncoding(GSString::kWindows1252), 0);
    EXPECT_EQ(BytesOf(ps), "\x91");

    // A mark without character set turns UTF-8 once it has text.
    GSString raw = Make("abc", 0);
    // Asking for mark 2 succeeds but ends at UTF-8, for plain ASCII as well as for the euro sign,
    // which is really converted to three bytes.
    ASSERT_EQ(raw.ConvertEncoding(2), 0);
    EXPECT_EQ(raw.Encoding(), GSString::kUTF8);
    GSString rawEuro = Make("\x80", 0);
    ASSERT_EQ(rawEuro.ConvertEncoding(2), 0);
    EXPECT_EQ(rawEuro.Encoding(), GSString::kUTF8);
    EXPECT_EQ(BytesOf(rawEuro), "\xE2\x82\xAC");
}

TEST(StringEncoding, MalformedUTF8ConvertsWithoutReadingPastTheText)
{
    // Truncated sequences and stray bytes at the end of exactly sized heap copies.
    // The status tells whether a character was left out: the truncated four-byte sequence stands
    // for a code point Windows-1252 has no byte for.
    const struct
    {
        std::string input;
        GSStatus status;
    } cases[] = {{"\xC3", 0},     {"a\xE2\x82", 0}, {"\xF0\x9F\x98", 1},
                 {"\xFC\x80", 0}, {"\x80\xBF", 0},  {"\xFE\xFF", 0}};
    for (const auto& [input, status] : cases) {
        GSString s = Make(input, 100);
        EXPECT_EQ(s.ConvertEncoding(GSString::kWindows1252), status) << input;
        // Whatever a damaged sequence decodes to, the 8-bit result may not outgrow the input.
        EXPECT_LE(s.Length(), static_cast<std::int64_t>(input.size()));
        GSString w = Make(input, 100);
        // With a null buffer the call only counts the units, so the real call below can be given
        // exactly that much room.
        std::int64_t units = w.ToUTF16(0, w.Length(), nullptr, 0);
        // The spare element keeps data() non-null even for a count of 0; a null pointer would turn
        // the second call into another count.
        std::vector<char16_t> buffer(static_cast<std::size_t>(units) + 1);
        std::vector<std::int32_t> map(static_cast<std::size_t>(units) + 1);
        std::int64_t end = -1;
        EXPECT_EQ(w.ToUTF16(0, w.Length(), buffer.data(), units, &end, map.data()), units);
        // The end position must reach the last byte, so a truncated tail is consumed rather than
        // left behind.
        EXPECT_EQ(end, w.Length());
    }
}

// CheckUTF8Mark compares the mark with the bytes and corrects it without changing the text.
// Invalid UTF-8 marked 100 falls back to 0, and valid UTF-8 marked 0 is raised to 100.
TEST(StringEncoding, CheckUTF8MarkAndConvertedIfNeeded)
{
    GSString bad = Make("\xE9", 100);
    EXPECT_FALSE(bad.CheckUTF8Mark(false));
    EXPECT_EQ(bad.Encoding(), 0);

    GSString good = Make("\xC3\xA9", 0);
    EXPECT_TRUE(good.CheckUTF8Mark(false));
    EXPECT_EQ(good.Encoding(), 100);

    // Another 8-bit mark is kept when the bytes are not UTF-8, unless the argument is true; then
    // it too is reset to 0.
    GSString mac = Make("\xE9", 1);
    EXPECT_FALSE(mac.CheckUTF8Mark(false));
    EXPECT_EQ(mac.Encoding(), 1);
    EXPECT_FALSE(mac.CheckUTF8Mark(true));
    EXPECT_EQ(mac.Encoding(), 0);

    GSString none;
    EXPECT_FALSE(none.CheckUTF8Mark(false));
    EXPECT_EQ(none.Encoding(), 0);

    GSString utf8("caf\xC3\xA9");
    GSString latin = Make("caf\xE9", 0);
    GSString scratch;
    // The result refers either to the scratch string, filled with converted text, or to the
    // argument itself. It must not be used after the one it refers to is gone or the scratch is
    // reused.
    const GSString& converted = utf8.ConvertedIfNeeded(latin, scratch);
    EXPECT_EQ(&converted, &scratch);
    EXPECT_EQ(BytesOf(converted), "caf\xC3\xA9");
    EXPECT_EQ(BytesOf(latin), "caf\xE9"); // the other string is untouched
    GSString sameMark = Make("x", 0);
    // Both strings carry mark 0, so the argument comes back by address and no conversion takes
    // place.
    EXPECT_EQ(&latin.ConvertedIfNeeded(sameMark, scratch), &sameMark);
}

// ---- setters and constructors --------------------------------------------------------------------------

TEST(StringEncoding, SetBytesMarksAndCounts)
{
    // A length of -1 counts up to the NUL. Encodings -1 and -2 let the bytes decide the mark,
    // while other values are stored as given.
    struct Case
    {
        const char* bytes;
        std::int64_t length;
        int encoding;
        std::int64_t expectedLength;
        int expectedMark;
    };
    // When the bytes decide, valid UTF-8 gives 100, plain ASCII included, and anything else gives
    // 0. An explicit mark is not checked against the bytes: C3 A9 may be marked 3. A null pointer
    // yields an empty string even with a length of 5, and a zero length still stores the mark.
    const Case cases[] = {
        {"A\0", 2, 0, 2, 0}, // embedded NUL kept
        {"abc\xFF\xFF", 5, -2, 5, 0}, {"abcde", 5, -2, 5, 100}, {"abc\xFF\xFF", 5, 1, 5, 1},
        {"\xC3\xA9", -1, -1, 2, 100}, {"\xE9", -1, -1, 1, 0},   {"\xC3\xA9", -1, 3, 2, 3},
        {"abc", 0, 1, 0, 1},          {nullptr, 5, -2, 0, 0},
    };
    for (const Case& c : cases) {
        // The old text is long on purpose, so that replacing it with something shorter must leave
        // no remains in length or mark.
        GSString s("previous text that is longer than the inline room of a string");
        EXPECT_EQ(s.SetBytes(c.bytes, c.length, c.encoding), 0);
        EXPECT_EQ(s.Length(), c.expectedLength) << c.length << " " << c.encoding;
        EXPECT_EQ(s.Encoding(), c.expectedMark) << c.length << " " << c.encoding;
        GSString constructed(c.bytes, c.length, c.encoding);
        EXPECT_EQ(BytesOf(constructed), BytesOf(s));
        EXPECT_EQ(constructed.Encoding(), s.Encoding());
    }
}

TEST(StringEncoding, SetBytesFromTheStringsOwnText)
{
    std::string text(80, 'o');
    // The single X makes a shifted copy visible: it stands at 10 in the source and must land at 8.
    text[10] = 'X';
    GSString s(text.c_str(), 80, 100);
    EXPECT_EQ(s.SetBytes(s.CString() + 2, 60, -2), 0); // source and result overlap
    EXPECT_EQ(BytesOf(s), text.substr(2, 60));
    GSString small("inline text");
    // The string must own its bytes first, so that the source pointer leads into the very storage
    // being overwritten. With length -1 the end also has to be found before the move disturbs it.
    small.MakeOwned();
    EXPECT_EQ(small.SetBytes(small.CString() + 2, -1, 1), 0);
    EXPECT_EQ(BytesOf(small), "line text");
    EXPECT_EQ(small.Encoding(), 1);
}

TEST(StringEncoding, SetFromUTF16)
{
    struct Case
    {
        std::u16string units;
        std::string expected;
    };
    // A surrogate without its partner becomes one blank and does not swallow the unit after it:
    // D83D 0041 gives " A". Two in the wrong order give two blanks.
    const Case cases[] = {
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {std::u16string{0xD83D, 0x0041}, " A"},
        {std::u16string{0xDE00}, " "},
        {std::u16string{0xDE00, 0xD83D}, "  "},
        {std::u16string{0x0041, 0xD83D}, "A "},
        {u"A\u00E9\u20AC", "A\xC3\xA9\xE2\x82\xAC"},
        {std::u16string{0x41, 0, 0x42}, std::string("A\0B", 3)}, // counted units keep a 0 unit
    };
    for (const Case& c : cases) {
        GSString s;
        // Starts from another mark to show that SetFromUTF16 replaces it with UTF-8 instead of
        // converting to it.
        s.SetEncoding(GSString::kWindows1252);
        s.SetFromUTF16(c.units.data(), static_cast<std::int64_t>(c.units.size()));
        EXPECT_EQ(Hex(BytesOf(s)), Hex(c.expected));
        EXPECT_EQ(s.Encoding(), GSString::kUTF8);
        GSString constructed(c.units.data(), static_cast<std::int64_t>(c.units.size()));
        EXPECT_EQ(BytesOf(constructed), c.expected);
    }

    GSString terminated(u"ab\u00E9", -1);
    EXPECT_EQ(BytesOf(terminated), "ab\xC3\xA9");
    // The cast picks the UTF-16 constructor, since a bare nullptr would fit several. A null
    // pointer wins over the count of 4, and the mark is UTF-8 all the same.
    GSString none(static_cast<const char16_t*>(nullptr), 4);
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Encoding(), GSString::kUTF8);

    // Long mixed text crosses the converter's chunks.
    std::u16string longText;
    std::string expected;
    // Each round adds 5 units and 10 bytes, so the text ends at 2500 units and 5000 bytes. With a
    // chunk size that is no multiple of five, the boundaries fall at different places of the
    // pattern, among them the middle of a pair.
    for (int i = 0; i < 500; ++i) {
        longText += u"a\u00E9\u4E2D\xD83D\xDE00";
        expected += "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";
    }
    GSString big(longText.data(), static_cast<std::int64_t>(longText.size()));
    EXPECT_EQ(BytesOf(big), expected);
    EXPECT_EQ(GSString::FromBSTR(big.ToBSTR()).Length(), big.Length());
    EXPECT_EQ(big.ToBSTR(), longText);
}

TEST(StringEncoding, ConstructFromCodePoints)
{
    // The trailing 0 serves the call with length -1, which stops there; the counted call takes 3
    // and never looks at it.
    const std::int32_t points[] = {0x41, 0xE9, 0x1F600, 0};
    GSString counted(points, 3);
    EXPECT_EQ(BytesOf(counted), "A\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(counted.Encoding(), GSString::kUTF8);
    GSString terminated(points, -1);
    EXPECT_EQ(BytesOf(terminated), BytesOf(counted));
    GSString none(static_cast<const std::int32_t*>(nullptr), 3);
    EXPECT_TRUE(none.IsNull());
    GSString zero(points, 0);
    EXPECT_TRUE(zero.IsNull());
    // A negative value is no code point and is skipped, while the characters around it are kept.
    const std::int32_t bad[] = {0x41, -5, 0x42};
    GSString skipped(bad, 3);
    EXPECT_EQ(BytesOf(skipped), "AB");
}

// ---- UTF-16
// ------------------------------------------------------------------------------------------------

TEST(StringEncoding, ToUTF16CountsConvertsAndMaps)
{
    // One character of each UTF-8 length: 1 + 2 + 3 + 4 = 10 bytes, giving 5 units because the
    // last one needs a pair.
    GSString s("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(s.ToUTF16(0, s.Length(), nullptr, 0), 5);
    char16_t out[8] = {};
    std::int32_t map[8] = {};
    std::int64_t end = -1;
    EXPECT_EQ(s.ToUTF16(0, s.Length(), out, 8, &end, map), 5);
    EXPECT_EQ(std::u16string(out, 5), u"a\u00E9\u20AC\xD83D\xDE00");
    // The map holds the source bytes behind each unit. A pair divides its four bytes as 3 and 1,
    // so the entries still add up to 10.
    EXPECT_EQ(std::vector<std::int32_t>(map, map + 5), (std::vector<std::int32_t>{1, 2, 3, 3, 1}));
    EXPECT_EQ(end, 10);

    // Room for four units: the pair is not split.
    EXPECT_EQ(s.ToUTF16(0, s.Length(), out, 4, &end, map), 3);
    // The end stops at byte 6, before the four-byte character, so a caller can go on from there
    // with a new buffer.
    EXPECT_EQ(end, 6);
    // A range in the middle.
    EXPECT_EQ(s.ToUTF16(1, 5, out, 8, &end), 2);
    // The second argument is a length: five bytes from position 1 cover é and the euro sign. The
    // end is counted from the start of the string, not of the range.
    EXPECT_EQ(end, 6);

    // 8-bit text: one unit per byte through the table, 0 bytes give nothing.
    GSString mac = Make(std::string("\x8E\0\xBD", 3), 1);
    EXPECT_EQ(mac.ToUTF16(0, 3, out, 8, &end, map), 2);
    EXPECT_EQ(std::u16string(out, 2), u"\u00E9\u2126");
    EXPECT_EQ(map[0], 1);
    EXPECT_EQ(end, 3);
    // With room for one unit the end is 1, directly after the byte used. The zero byte behind it
    // is not yet consumed.
    EXPECT_EQ(mac.ToUTF16(0, 3, out, 1, &end), 1);
    EXPECT_EQ(end, 1);
}

TEST(StringEncoding, WideBuffersAndBSTRs)
{
    GSFixArray<char16_t, 256> wide;
    GSString s("h\xC3\xA9llo");
    const char16_t* units = s.ToWideBuffer(wide);
    EXPECT_EQ(std::u16string(units), u"h\u00E9llo");
    // The count includes the terminating 0: five units plus one. It fits the 256 inline elements,
    // so no heap storage is taken.
    EXPECT_EQ(wide.Count(), 6);
    EXPECT_TRUE(wide.IsInline());

    std::string longText(1000, 'z');
    GSString big(longText.c_str(), 1000, 100);
    // The same buffer is used again and now needs 1001 elements, which moves it out of its inline
    // room.
    EXPECT_EQ(big.ToWideBufferChecked(wide), 0);
    EXPECT_EQ(wide.Count(), 1001);
    EXPECT_FALSE(wide.IsInline());
    EXPECT_EQ(wide[999], u'z');
    EXPECT_EQ(wide[1000], 0);

    GSFixArray<std::int32_t, 256> map;
    GSString mixed("x\xE2\x82\xAC\xF0\x9F\x98\x80y");
    // Seven bytes from position 1 are the euro sign (3) and the emoji (4). The returned 3 counts
    // units without the terminator, and the map has no entry for the terminator either.
    EXPECT_EQ(mixed.RangeToWideBuffer(GSRange(1, 7), wide, &map), 3);
    EXPECT_EQ(std::u16string(wide.Data()), u"\u20AC\xD83D\xDE00");
    ASSERT_EQ(map.Count(), 3);
    EXPECT_EQ(map[0], 3);
    EXPECT_EQ(map[1], 3);
    EXPECT_EQ(map[2], 1);

    EXPECT_TRUE(GSString().ToBSTR().empty());
    EXPECT_TRUE(GSString::FromBSTR(nullptr, 3).IsNull());
    EXPECT_TRUE(GSString::FromBSTR(u"abc", 0).IsNull());
    EXPECT_EQ(BytesOf(GSString::FromBSTR(u"ab\u00E9", 3)), "ab\xC3\xA9");
    EXPECT_EQ(Make("\x80", 0).ToBSTR(), u"\u20AC");
    EXPECT_EQ(AllocBSTRWithLength(u"abc", 2), u"ab");
    EXPECT_TRUE(AllocBSTRWithLength(u"abc", 0).empty());
    EXPECT_TRUE(AllocBSTRWithLength(nullptr, 3).empty());
}

TEST(StringEncoding, ConvertToUTF16StrictAndLenient)
{
    GSFixArray<char16_t, 256> wide;
    GSString bad = Make("ab\x80"
                        "c",
                        100);
    // The strict form stops at the stray byte 0x80 and reports 1 but leaves the units converted so
    // far. The lenient form takes the byte as U+0080 and goes on.
    EXPECT_EQ(bad.ConvertToUTF16(&wide, nullptr, false), 1);
    EXPECT_EQ(std::u16string(wide.Data(), static_cast<std::size_t>(wide.Count())), u"ab");
    // Released between runs so that the count and text checked next come from the second
    // conversion alone.
    wide.ReleaseStorage();
    EXPECT_EQ(bad.ConvertToUTF16(&wide, nullptr, true), 0);
    EXPECT_EQ(std::u16string(wide.Data(), static_cast<std::size_t>(wide.Count())), u"ab\u0080c");

    GSFixArray<std::uint32_t, 128> points;
    GSString s("a\xF0\x9F\x98\x80\xED\xA0\xBD");
    // Either target may be null; here only the code points are wanted.
    EXPECT_EQ(s.ConvertToUTF16(nullptr, &points, false), 0);
    ASSERT_EQ(points.Count(), 3);
    EXPECT_EQ(points[1], 0x1F600u);
    EXPECT_EQ(points[2], 0xD83Du); // code points pass unchanged
    wide.ReleaseStorage();
    // Three units again, but composed differently: one for 'a' and two for the pair, where the
    // code points were 'a', the emoji and the surrogate.
    EXPECT_EQ(s.ConvertToUTF16(&wide, nullptr, false), 0);
    EXPECT_EQ(wide.Count(), 3); // the encoded surrogate gives no unit
}

TEST(StringEncoding, PascalStrings)
{
    // A Pascal string keeps its length in the first byte, so it holds at most 255 characters and
    // needs 256 bytes. The 300 letters are cut to fit.
    unsigned char out[256];
    std::string text(300, 'p');
    GSString(text.c_str(), 300, 100).ToPascalString(out);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[255], 'p');

    GSString("\xC3\xA9").ToPascalString(out);
    // The two UTF-8 bytes arrive as the single byte 0xE9, so the text is converted before its
    // length is stored.
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 0xE9);

    GSString().ToPascalString(out);
    EXPECT_EQ(out[0], 0);
}

// ---- single characters and text ranges -------------------------------------------------------------------

TEST(StringEncoding, EncodeUTF16)
{
    char16_t units[2];
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, go on 0xD800 and its lower ten, 0x200,
    // on 0xDC00.
    EXPECT_EQ(EncodeUTF16(0x1F600, units), 2);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(EncodeUTF16(0xFFFF, units), 1);
    EXPECT_EQ(units[0], 0xFFFF);
    // A return of 0 means no UTF-16 form: the two ends of the surrogate range and the first value
    // above 0x10FFFF.
    EXPECT_EQ(EncodeUTF16(0xD800, units), 0);
    EXPECT_EQ(EncodeUTF16(0xDFFF, units), 0);
    EXPECT_EQ(EncodeUTF16(0x110000, units), 0);
}

TEST(StringEncoding, DecodeUTF8CharNeverReadsPastTheBytesLeft)
{
    struct Case
    {
        std::string bytes;
        bool lenient;
        bool ok;
        std::uint32_t codePoint;
        std::int64_t used;
    };
    // Lenient decoding joins whatever payload bits are left. E2 82 gives (2 << 6) | 2 = 0x82, and
    // C3 followed by 'A' gives (3 << 6) | 1 = 0xC1 because only the low six bits of 'A' count.
    const Case cases[] = {
        {"A", false, true, 'A', 1},
        {"\xC3\xA9", false, true, 0xE9, 2},
        {"\xF8\x88\x80\x80\x80", false, true, 0x200000, 5},
        {"\xFD\xBF\xBF\xBF\xBF\xBF", false, true, 0x7FFFFFFF, 6},
        {"\xC0\x80", false, true, 0, 2},          // overlong accepted
        {"\xED\xA0\xBD", false, true, 0xD83D, 3}, // encoded surrogate accepted
        {"\xC3", false, false, 0, 0},
        {"\xC3", true, true, 3, 1}, // lenient: the payload bits there are
        {"\xE2\x82", true, true, 0x82, 2},
        {"\xC3"
         "A",
         false, false, 0, 0},
        {"\xC3"
         "A",
         true, true, 0xC1, 2}, // lenient: top bits not checked
        {"\x80", false, false, 0, 0},
        {"\x80", true, true, 0x80, 1},
        {"\xFF", true, true, 0xFF, 1},
    };
    for (const Case& c : cases) {
        // An exactly sized heap copy without terminator: a read past it is caught by the sanitizer.
        auto copy = std::make_unique<char[]>(c.bytes.size());
        std::memcpy(copy.get(), c.bytes.data(), c.bytes.size());
        std::uint32_t codePoint = 0;
        const char* next =
            DecodeUTF8Char(copy.get(), static_cast<std::int64_t>(c.bytes.size()), c.lenient, &codePoint);
        // Failure is told by a null return; otherwise the pointer stands behind the last byte
        // used. The code point and the distance are compared only on success.
        ASSERT_EQ(next != nullptr, c.ok) << Hex(c.bytes);
        if (c.ok) {
            EXPECT_EQ(codePoint, c.codePoint) << Hex(c.bytes);
            EXPECT_EQ(next - copy.get(), c.used) << Hex(c.bytes);
        }
    }
}

TEST(StringEncoding, ConvertTextRangeCountsUTF8BytesPerUnit)
{
    const std::u16string text = u"a\u00E9\u20AC";
    // Direction 0 turns UTF-16 positions into UTF-8 ones and direction 1 goes back. Units 1 and 2
    // are é and the euro sign, so their range is 2 + 3 = 5 bytes long.
    EXPECT_EQ(ConvertTextRange(text.data(), 3, 0, false, GSRange(1, 2)), GSRange(1, 5));
    EXPECT_EQ(ConvertTextRange(text.data(), 3, 1, false, GSRange(1, 5)), GSRange(1, 2));
    // Positions within a character fall back to its start: byte 2 lies in é and gives 1, the end
    // at byte 5 lies in the euro sign and gives 2, leaving a length of 1.
    EXPECT_EQ(ConvertTextRange(text.data(), 3, 1, false, GSRange(2, 3)), GSRange(1, 1)); // starts inside é

    // A surrogate pair is four UTF-8 bytes, not six.
    const std::u16string emoji = u"a\xD83D\xDE00"
                                 u"b";
    EXPECT_EQ(ConvertTextRange(emoji.data(), 4, 0, false, GSRange(1, 2)), GSRange(1, 4));
    EXPECT_EQ(ConvertTextRange(emoji.data(), 4, 0, false, GSRange(3, 1)), GSRange(5, 1));
    EXPECT_EQ(ConvertTextRange(emoji.data(), 4, 1, false, GSRange(5, 1)), GSRange(3, 1));
    EXPECT_EQ(ConvertTextRange(emoji.data(), 4, 1, false, GSRange(1, 4)), GSRange(1, 2));

    // The byte positions are those of the UTF-8 text the wide text becomes, unpaired surrogates
    // included.
    const std::u16string samples[] = {u"plain", emoji, std::u16string{0xD83D, 0x41, 0xDE00, 0x20AC},
                                      std::u16string{0xDBFF, 0xDFFF, 0xDC00}, u"\u4E2D\u6587 text"};
    for (const std::u16string& sample : samples) {
        auto n = static_cast<std::int64_t>(sample.size());
        // Serves as the reference: the constructor writes an unpaired surrogate as one blank, so
        // the range function has to count one byte for it and not three.
        GSString utf8(sample.data(), n);
        for (std::int64_t start = 0; start <= n; ++start) {
            // The bounds are tested first, so that neither start - 1 nor start indexes outside the
            // sample.
            if (start > 0 && start < n && sample[start - 1] >= 0xD800 && sample[start - 1] <= 0xDBFF &&
                sample[start] >= 0xDC00 && sample[start] <= 0xDFFF)
                continue; // a position inside a pair has no byte position of its own
            GSRange bytes = ConvertTextRange(sample.data(), n, 0, false, GSRange(start, n - start));
            EXPECT_EQ(bytes.location + bytes.length, utf8.Length());
            // Converting only the units before start gives the byte position independently of the
            // function under test.
            GSString prefix(sample.data(), start);
            EXPECT_EQ(bytes.location, prefix.Length());
        }
    }

    // With returns counted, the CR of CR LF exists only in the wide text.
    const std::u16string lines = u"a\r\nb";
    // Four wide units match three bytes, because the pair CR LF counts as the single LF.
    EXPECT_EQ(ConvertTextRange(lines.data(), 4, 0, true, GSRange(0, 4)), GSRange(0, 3));
    EXPECT_EQ(ConvertTextRange(lines.data(), 4, 0, true, GSRange(3, 1)), GSRange(2, 1));
    EXPECT_EQ(ConvertTextRange(lines.data(), 4, 0, false, GSRange(3, 1)), GSRange(3, 1));
    EXPECT_EQ(ConvertTextRange(lines.data(), 4, 1, true, GSRange(2, 1)), GSRange(3, 1));
}

TEST(StringEncoding, MapIndexByLengths)
{
    const std::int64_t lengths[] = {1, 2, 3, 3, 1};
    // Direction 0 adds up the first three lengths, 1 + 2 + 3 = 6. An index beyond the five entries
    // is limited to the total of 10.
    EXPECT_EQ(MapIndexByLengths(lengths, 5, 0, 3), 6);
    EXPECT_EQ(MapIndexByLengths(lengths, 5, 0, 9), 10);
    EXPECT_EQ(MapIndexByLengths(lengths, 5, 1, 6), 3);
    // Going back, offset 5 lies within the third entry, which covers 3 to 5, and so gives index 2.
    // An offset past the total gives the entry count.
    EXPECT_EQ(MapIndexByLengths(lengths, 5, 1, 5), 2);
    EXPECT_EQ(MapIndexByLengths(lengths, 5, 1, 100), 5);
}

// ---- 8-bit tables
// ------------------------------------------------------------------------------------------

TEST(StringEncoding, ForwardTablesHoldTheCharacterSets)
{
    struct Case
    {
        int mark;
        unsigned char byte;
        std::uint16_t codePoint;
    };
    // Rows are mark, byte and code point. Bytes for which a set has no character of its own map to
    // themselves, as 0x81 does under mark 0, and two Mac bytes share U+F8FF.
    const Case cases[] = {
        {0, 0x00, 0x0000}, {0, 0x41, 0x0041}, {0, 0x80, 0x20AC}, {0, 0x81, 0x0081}, {0, 0x8D, 0x008D},
        {0, 0x9F, 0x0178}, {0, 0xE9, 0x00E9}, {1, 0x8E, 0x00E9}, {1, 0xBD, 0x2126}, {1, 0x14, 0xF8FF},
        {1, 0xF0, 0xF8FF}, {1, 0xDB, 0x20AC}, {1, 0xB1, 0x00B1}, {3, 0x27, 0x0027}, {3, 0x60, 0x2018},
        {3, 0x80, 0x20AC}, {3, 0x90, 0x0090}, {3, 0xA4, 0x2044}, {3, 0xAE, 0xFB01}, {3, 0xAF, 0xFB02},
        {3, 0xC7, 0x02D9}, {3, 0xCA, 0x00B0}, {3, 0xD0, 0x2014}, {3, 0xE1, 0x00C6}, {3, 0xF5, 0x0131},
        {3, 0xA0, 0x00A0}, {3, 0xD5, 0x00D5}, {3, 0xFF, 0x00FF}, {3, 0xFB, 0x00DF},
    };
    for (const Case& c : cases) {
        const std::uint16_t* table = ForwardTableForEncoding(c.mark);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[c.byte], c.codePoint) << c.mark << " " << int(c.byte);
    }
    EXPECT_EQ(ForwardTableForEncoding(100), nullptr);
    EXPECT_EQ(ForwardTableForEncoding(2), nullptr);
    for (int mark : {0, 1, 3})
        for (int b = 1; b < 256; ++b)
            EXPECT_NE(ForwardTableForEncoding(mark)[b], 0) << mark << " " << b; // only NUL is no character
}

TEST(StringEncoding, ReverseTablesAreSortedAndAgreeWithTheForwardTables)
{
    for (int mark : {0, 1, 3}) {
        std::int64_t rows = -1;
        const GSReverseTableRow* table = ReverseTableForEncoding(mark, &rows);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(rows, mark == 1 ? 139 : 29);
        // PostScript text is written with Windows-1252 bytes, so the rows for mark 3 must agree
        // with the forward table of mark 0.
        const std::uint16_t* forward = ForwardTableForEncoding(mark == 3 ? 0 : mark);
        for (std::int64_t i = 0; i < rows; ++i) {
            if (i > 0) {
                EXPECT_LT(table[i - 1].codePoint, table[i].codePoint) << "bisection needs ascending rows";
            }
            // Only a positive value is a byte that can be looked up; the other rows have nothing
            // to compare with.
            if (table[i].value > 0) {
                EXPECT_EQ(forward[table[i].value], table[i].codePoint) << std::hex << table[i].codePoint;
            }
        }
    }
    // Starts at -1 so that the 0 checked below must have been written by the call.
    std::int64_t rows = -1;
    EXPECT_EQ(ReverseTableForEncoding(100, &rows), nullptr);
    EXPECT_EQ(rows, 0);
}

TEST(StringEncoding, UnicodeTo8BitTextAnswersConstantTexts)
{
    std::int64_t macRows = 0;
    const GSReverseTableRow* mac = ReverseTableForEncoding(1, &macRows);
    std::int64_t winRows = 0;
    const GSReverseTableRow* win = ReverseTableForEncoding(0, &winRows);

    const char* ellipsis = UnicodeTo8BitText(mac, macRows, 0x2026);
    const char* eAcute = UnicodeTo8BitText(mac, macRows, 0xE9);
    const char* letter = UnicodeTo8BitText(mac, macRows, 'A');
    // Earlier answers stay valid after later calls (no shared scratch buffer).
    EXPECT_STREQ(ellipsis, "\xC9");
    EXPECT_STREQ(eAcute, "\x8E");
    EXPECT_STREQ(letter, "A");
    EXPECT_STREQ(UnicodeTo8BitText(mac, macRows, 0xB1), "\xB1");
    // With the Mac table a Latin-1 character that it lacks gives null. Returning byte 0xA4 would
    // name another character in that set.
    EXPECT_EQ(UnicodeTo8BitText(mac, macRows, 0xA4), nullptr);
    EXPECT_EQ(UnicodeTo8BitText(mac, macRows, 0x3A9), nullptr);
    EXPECT_EQ(UnicodeTo8BitText(mac, macRows, 0x1F600), nullptr);
    EXPECT_STREQ(UnicodeTo8BitText(win, winRows, 0xFB01), "fi");
    EXPECT_STREQ(UnicodeTo8BitText(win, winRows, 0xFB02), "fl");
    EXPECT_STREQ(UnicodeTo8BitText(win, winRows, 0x20AC), "\x80");
    // Without a table the code point is its own byte up to 0xFF, and the first value beyond it has
    // no answer.
    EXPECT_STREQ(UnicodeTo8BitText(nullptr, 0, 0xFF), "\xFF");
    EXPECT_EQ(UnicodeTo8BitText(nullptr, 0, 0x100), nullptr);
    EXPECT_EQ(SystemEncodingMark(), 0);
    EXPECT_EQ(UTF8EncodingMark(), 100);
}

// The bridge to standard strings: the stored bytes as they are, UTF-8 converted from other marks,
// and UTF-8 bytes marked by their validity.
TEST(StringBridge, BytesUtf8AndBack)
{
    GSString latin("caf\xE9", 4, GSString::kWindows1252);
    EXPECT_EQ(latin.ByteView(), std::string_view("caf\xE9"));
    // ToUtf8 returns a converted copy, whereas ByteView shows the stored Windows-1252 bytes.
    EXPECT_EQ(latin.ToUtf8(), "caf\xC3\xA9");

    GSString utf8 = GSString::FromUtf8("caf\xC3\xA9");
    EXPECT_EQ(utf8.Encoding(), GSString::kUTF8);
    EXPECT_EQ(utf8.ToUtf8(), "caf\xC3\xA9");
    EXPECT_EQ(GSString::FromUtf8("\xFF\xFE").Encoding(), 0); // not UTF-8: no character set
    EXPECT_TRUE(GSString::FromUtf8("").IsNull());
    EXPECT_TRUE(GSString().ByteView().empty());
}

// Text through the file stream: line ends, lines, decimal numbers, signatures and the UTF-8 byte
// order mark, on memory streams in text and binary mode.

#include "foundation/file/GSFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test lays a memory stream over a byte string, or writes to an empty one, and compares what
// comes out with a literal. Reading goes through Reader, which fills an array, sets the mode and
// opens the worker; writing goes to a GSFile made with -100, whose memory Written turns back into
// a string. Status calls such as ReadLine and ExpectSignature answer 0 for success, while
// CheckSignature, IsSignatureAt and SkipUTF8BOM answer 1 for a match. The position carries over
// between calls on one stream, so the order of the expectations matters.
GSDynaArray<unsigned char> ArrayOf(const std::string& bytes)
{
    GSDynaArray<unsigned char> array;
    EXPECT_EQ(array.InsertElements(0, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<std::int64_t>(bytes.size())),
              0);
    return array;
}

// A memory stream over the bytes, opened with a mode ("r" text, "rb" binary).
struct Reader
{
    Reader(const std::string& bytes, const char* mode) : file(ArrayOf(bytes))
    {
        file.SetOpenMode(mode);
        EXPECT_EQ(file.OpenWorker(), 0);
    }
    // Stops at the first negative result, not at zero, so a NUL byte in the data stays in the
    // text.
    std::string ReadAllChars()
    {
        std::string out;
        for (int c; (c = file.ReadTextChar()) >= 0;)
            out += static_cast<char>(c);
        return out;
    }
    GSFile file;
};

std::string TextOf(const GSString& s)
{
    return std::string(s.ByteView());
}

// Goes by the stream's length rather than a terminator, so NUL bytes survive; a null pointer or a
// length of zero gives an empty string.
std::string Written(GSFile& file)
{
    const unsigned char* p = file.GetMemoryBytes();
    std::int64_t n = file.GetLength();
    return p && n > 0 ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
                      : std::string();
}

} // namespace

TEST(FileText, LineEndsReadAsOneLineFeedInTextMode)
{
    struct Case
    {
        std::string bytes;
        std::string text;
        std::string binary;
    };
    // Two different characters in a row, CR LF or LF CR, make one line end; two equal ones make
    // two, so "a\r\rb" reads as "a\n\nb". Binary mode hands over every byte as it stands.
    const Case cases[] = {
        {"a\rb", "a\nb", "a\rb"},       {"a\nb", "a\nb", "a\nb"},
        {"a\r\nb", "a\nb", "a\r\nb"},   {"a\n\rb", "a\nb", "a\n\rb"},
        {"a\r\rb", "a\n\nb", "a\r\rb"}, {"a\n\nb", "a\n\nb", "a\n\nb"},
        {"a\r", "a\n", "a\r"},          {"\n", "\n", "\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Reader(c.bytes, "r").ReadAllChars(), c.text);
        EXPECT_EQ(Reader(c.bytes, "rb").ReadAllChars(), c.binary);
    }
}

TEST(FileText, ALineEndAtTheEndOfTheDataIsReadOnce)
{
    // Reading past a final CR must not step back onto it again: every reader below ends.
    Reader reader("line\r", "r");
    GSString line;
    EXPECT_EQ(reader.file.ReadLine(line, 100), 0);
    EXPECT_EQ(TextOf(line), "line\n");
    EXPECT_EQ(reader.file.ReadLine(line, 100), 1);
    EXPECT_EQ(TextOf(line), "");
    EXPECT_EQ(reader.file.ReadTextChar(), -1);

    Reader skipper("x\r", "r");
    EXPECT_EQ(skipper.file.SkipLine(), 0);
    // SkipLine answers 0 even with nothing left, where ReadLine answers 1, so its result cannot
    // end a loop.
    EXPECT_EQ(skipper.file.SkipLine(), 0);
    EXPECT_EQ(skipper.file.ReadTextChar(), -1);

    int lines = 0;
    Reader counter("a\rb\n\r", "r");
    // Reads "a\n" and "b\n", the closing LF CR counting as one line end, and the third call
    // answers 1. The bound of 10 ends the loop should ReadLine keep answering 0 at the end.
    for (GSString l; counter.file.ReadLine(l, 100) == 0 && lines < 10;)
        ++lines;
    EXPECT_EQ(lines, 2);
}

TEST(FileText, ReadLineStopsAtTheLengthAndContinues)
{
    std::string longLine(100, 'x');
    Reader reader(longLine + "\nnext", "rb");
    GSString line;
    EXPECT_EQ(reader.file.ReadLine(line, 80), 0);
    // The length given is one more than the characters read: 80 yields 79 of the 100, and the next
    // call takes the other 21 and the line feed.
    EXPECT_EQ(line.Length(), 79);
    EXPECT_EQ(reader.file.ReadLine(line, 80), 0);
    EXPECT_EQ(TextOf(line), std::string(21, 'x') + "\n");
    // The last line ends with the data: its characters are there, the result says end of data.
    EXPECT_EQ(reader.file.ReadLine(line, 80), 1);
    EXPECT_EQ(TextOf(line), "next");
    EXPECT_EQ(reader.file.ReadLine(line, 1), 1 - 1); // maxLength 1 reads nothing
    EXPECT_EQ(line.Length(), 0);
    // Lines are read with line-end translation even in binary mode.
    Reader binary("a\r\nb", "rb");
    ASSERT_EQ(binary.file.ReadLine(line, 10), 0);
    EXPECT_EQ(TextOf(line), "a\n");
    EXPECT_EQ(binary.file.ReadTextChar(), 'b');
}

TEST(FileText, ReadLineMarksItsEncodingAndStopsAtANul)
{
    // The lengths 9 and 5 are passed so that the string keeps its inner NUL. A lone FC byte is not
    // valid UTF-8, so the second line is marked Windows-1252. The NUL ends the third line and is
    // consumed, which leaves "cd" for the last call.
    Reader reader(std::string("gr\xC3\xBC\xC3\x9F\n\xFC\n", 9) + std::string("ab\0cd", 5), "rb");
    GSString line;
    ASSERT_EQ(reader.file.ReadLine(line, 100), 0);
    EXPECT_EQ(line.Encoding(), GSString::kUTF8);
    ASSERT_EQ(reader.file.ReadLine(line, 100), 0);
    EXPECT_EQ(line.Encoding(), GSString::kWindows1252);
    ASSERT_EQ(reader.file.ReadLine(line, 100), 0);
    EXPECT_EQ(TextOf(line), "ab");
    ASSERT_EQ(reader.file.ReadLine(line, 100), 1);
    EXPECT_EQ(TextOf(line), "cd");
}

TEST(FileText, WritingTextTranslatesLineFeedsOnlyInTextMode)
{
    GSFile text(-100, 0);
    text.SetOpenMode("w");
    ASSERT_EQ(text.OpenWorker(), 0);
    // The second argument 1 adds a line end, and text mode translates it like the one inside the
    // string; WriteTextChar then adds the third CR LF.
    EXPECT_EQ(text.WriteText(GSString("a\nb"), 1), 0);
    EXPECT_EQ(text.WriteTextChar('\n'), 0);
    EXPECT_EQ(Written(text), "a\r\nb\r\n\r\n");

    GSFile binary(-100, 0);
    binary.SetOpenMode("wb");
    ASSERT_EQ(binary.OpenWorker(), 0);
    EXPECT_EQ(binary.WriteText(GSString("a\nb"), 1), 0);
    EXPECT_EQ(Written(binary), "a\nb\n");

    GSFile closed(-100, 0);
    EXPECT_EQ(closed.WriteText(GSString("x"), 0), 1); // the worker is not open
    GSFile none;
    EXPECT_EQ(none.WriteText(GSString("x"), 0), 1);
    EXPECT_EQ(none.ReadTextChar(), -1);
}

TEST(FileText, DecimalTextOfEveryValue)
{
    struct Case
    {
        std::int32_t value;
        int minDigits;
        const char* text;
    };
    // The minimum counts digits without the sign, so -5 with 3 gives "-005", and padding stops at
    // 15 digits even when 20 are asked for. The smallest value has no positive counterpart in 32
    // bits, hence its own case.
    const Case cases[] = {
        {0, -1, "0"},
        {-5, 3, "-005"},
        {42, 0, "42"},
        {7, 20, "000000000000007"},
        {123, 2, "123"},
        {-2147483647 - 1, 0, "-2147483648"},
        {2147483647, 0, "2147483647"},
    };
    for (const Case& c : cases) {
        GSFile file(-100, 0);
        ASSERT_EQ(file.OpenWorker(), 0);
        ASSERT_EQ(file.GetWorker()->WriteDecimal(c.value, c.minDigits), 0);
        EXPECT_EQ(Written(file), c.text) << c.value;
    }
    GSFile file(-100, 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.WriteDecimal(-12), 0);
    ASSERT_EQ(file.WriteFloatText(2.5f, 2), 0);
    // Nothing separates the two numbers, and 2.5 written with 2 is not padded to "2.50".
    EXPECT_EQ(Written(file), "-122.5");
}

TEST(FileText, ReadDecimalLeavesTheCharacterAfterTheNumber)
{
    struct Case
    {
        std::string bytes;
        std::int32_t value;
        GSStatus result;
        int next; // the next byte read afterwards (-1: the end)
    };
    // The result is 0 only when a character follows the number, so "42" gives its value together
    // with 1. A lone sign is consumed, but a character that starts no number stays. Too many
    // digits wrap at 32 bits: 99999999999 less 23 times 4294967296 is 1215752191.
    const Case cases[] = {
        {"-12x", -12, 0, 'x'}, {"+", 0, 1, -1}, {"42", 42, 1, -1}, {"x", 0, 1, 'x'},
        {"+7 ", 7, 0, ' '},    {"-", 0, 1, -1}, {"", 0, 1, -1},    {"99999999999;", 1215752191, 0, ';'},
    };
    for (const Case& c : cases) {
        Reader reader(c.bytes, "rb");
        // Starts at a value no case expects, so the cases giving 0 show that ReadDecimal sets it
        // even without digits.
        std::int32_t value = 123;
        EXPECT_EQ(reader.file.ReadDecimal(value), c.result) << c.bytes;
        EXPECT_EQ(value, c.value) << c.bytes;
        EXPECT_EQ(reader.file.ReadTextChar(), c.next) << c.bytes;
    }
}

TEST(FileText, SignaturesAndWhiteSpace)
{
    Reader reader(std::string("QMD\0rest", 8), "rb");
    // The NUL after the signature is required and consumed too, so the next character is 'r';
    // without it "QMDx" fails.
    EXPECT_EQ(reader.file.ExpectSignature("QMD"), 0);
    EXPECT_EQ(reader.file.ReadTextChar(), 'r');

    Reader noNul("QMDx", "rb");
    EXPECT_EQ(noNul.file.ExpectSignature("QMD"), 1);
    Reader other(std::string("QMX\0", 4), "rb");
    // A mismatch puts the position back, so another signature can be tried at the same place; a
    // match moves past the three letters and the NUL, to 4.
    EXPECT_EQ(other.file.IsSignatureAt("QMD", 1), 0);
    EXPECT_EQ(other.file.Tell(), 0);
    EXPECT_EQ(other.file.IsSignatureAt("QMX", 1), 1);
    EXPECT_EQ(other.file.Tell(), 4);

    Reader spaced("%PDF \t\r\n 1.4", "rb");
    // With 1 as second argument the white space after the signature is skipped, line ends
    // included. Running out of data while skipping, as with "KEY  ", is still a match.
    EXPECT_EQ(spaced.file.CheckSignature("%PDF", 1), 1);
    EXPECT_EQ(spaced.file.ReadTextChar(), '1');
    Reader trailing("KEY  ", "rb");
    EXPECT_EQ(trailing.file.CheckSignature("KEY", 1), 1);
    EXPECT_EQ(trailing.file.ReadTextChar(), -1);
    Reader shortData("KE", "rb");
    EXPECT_EQ(shortData.file.CheckSignature("KEY", 0), 0);

    // A signature of 256 bytes or more fails without reading anything.
    std::string longSignature(256, 's');
    Reader longReader(longSignature, "rb");
    EXPECT_EQ(longReader.file.CheckSignature(longSignature.c_str(), 0), 0);
    EXPECT_EQ(longReader.file.Tell(), 0);
    // 255 bytes is the longest signature accepted; it matches here because the refused call left
    // the position at 0.
    EXPECT_EQ(longReader.file.CheckSignature(longSignature.substr(0, 255).c_str(), 0), 1);
}

TEST(FileText, ByteOrderMark)
{
    Reader withMark("\xEF\xBB\xBFtext", "rb");
    EXPECT_EQ(withMark.file.SkipUTF8BOM(), 1);
    EXPECT_EQ(withMark.file.Tell(), 3);
    Reader without("\xEF\xBBx", "rb");
    EXPECT_EQ(without.file.SkipUTF8BOM(), 0);
    EXPECT_EQ(without.file.Tell(), 0);
    Reader tooShort("\xEF\xBB", "rb");
    // Starts at 1 to show that a failed check returns to where it began, not to the start of the
    // data.
    ASSERT_EQ(tooShort.file.Seek(1, 0), 0);
    EXPECT_EQ(tooShort.file.SkipUTF8BOM(), 0);
    EXPECT_EQ(tooShort.file.Tell(), 1);
}

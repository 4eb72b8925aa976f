// The archive form of strings, the other file fields, the quoted text of string files, the setters
// from other representations, translation and string numbers.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringTable.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Goes through the counted view, so a NUL inside the text takes part in a comparison; a copy made
// through a C string would stop at the first one.
std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// The array is constructed with one more than the byte count, so the argument stays positive when
// a test passes an empty body.
GSDynaArray<unsigned char> ToArray(const Bytes& bytes)
{
    GSDynaArray<unsigned char> array(static_cast<std::int64_t>(bytes.size()) + 1);
    EXPECT_EQ(array.InsertElements(0, bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    return array;
}

// Copies the half-open range from `from` up to but not including `to`. Nothing checks the offsets,
// so callers pass positions taken from Tell() on the same file.
Bytes MemoryBytes(GSFile& file, std::int64_t from, std::int64_t to)
{
    const unsigned char* data = file.GetMemoryBytes();
    return Bytes(data + from, data + to);
}

// The bytes a string writes, in a classic stream or inside a compact archive session.
Bytes Written(const GSString& s, bool compact)
{
    GSFile file(1024, 0);
    std::int64_t start = 0;
    if (compact) {
        file.BeginWriteArchive(1);
        // Taken after BeginWriteArchive, so the session's own header stays out of the result and
        // both forms can be compared from the string's first byte.
        start = file.Tell();
    }
    EXPECT_EQ(s.Write(file), 0);
    // Copied before EndWriteArchive, so the slice ends where Write stopped and holds nothing that
    // closing the session may add.
    Bytes bytes = MemoryBytes(file, start, file.Tell());
    if (compact) {
        EXPECT_EQ(file.EndWriteArchive(), 0);
    }
    return bytes;
}

// A stream to read `body` from: as it stands (classic), or as the body of a compact archive
// session whose header was read already.
class ReadStream
{
public:
    // The compact branch wraps the body with a raw WriteBytes instead of GSString::Write. That
    // lets a test put damaged or hand-made bytes behind a valid session header.
    ReadStream(const Bytes& body, bool compact)
    {
        if (compact) {
            GSFile writer(1024, 0);
            writer.BeginWriteArchive(1);
            EXPECT_EQ(writer.WriteBytes(body.data(), static_cast<std::int64_t>(body.size())), 0);
            EXPECT_EQ(writer.EndWriteArchive(), 0);
            m_data = writer.GetMemoryData();
        } else {
            m_data = ToArray(body);
        }
        EXPECT_EQ(m_file.OpenBytes(m_data), 0);
        if (compact) {
            EXPECT_EQ(m_file.BeginReadArchive(), 0);
        }
    }
    ~ReadStream()
    {
        // A classic stream never opened a session, so the object table tells whether there is one
        // to end. The result goes unchecked because the damaged bodies can leave the reader in the
        // middle of its data.
        if (m_file.GetObjectTable())
            m_file.EndReadArchive();
    }
    GSFile& File() { return m_file; }

private:
    // Declared before m_file, so it is destroyed after it and the bytes outlive the stream that
    // was opened on them.
    GSDynaArray<unsigned char> m_data;
    GSFile m_file;
};

// Builds a string from counted bytes and an encoding mark. In the expectations below, 100 stands
// for UTF-8 and 0 for Windows-1252, while text under mark 1 is converted from Mac OS Roman.
GSString Bytes8(const char* bytes, std::int64_t n, int mark)
{
    GSString s;
    EXPECT_EQ(s.SetBytes(bytes, n, mark), 0);
    return s;
}

// ---- archive form ------------------------------------------------------------------------------------

TEST(StringArchive, WritesTheLayoutsOfBothEncodings)
{
    // Three kinds of nothing and something: no text at all, an empty text, and one byte under mark
    // 0. The first two differ in the archive, since an empty text still stores its closing NUL and
    // so has count 1, not 0.
    GSString noText;
    GSString empty("");
    GSString mark0 = Bytes8("x", 1, 0);
    struct Case
    {
        // A null pointer selects `abc`, which is declared only after this table.
        const GSString* string;
        bool compact;
        // The compact form is the mark, a count that includes the closing NUL, then the text: 0x64
        // is 100, and "abc" counts 4. The classic form opens with a big-endian 16-bit value of -1
        // minus the mark, followed by a 32-bit count: mark 100 gives -101, or FF 9B, and mark 0
        // gives FF FF. No text in the classic form is just a 16-bit zero.
        Bytes bytes;
    } cases[] = {
        {nullptr, true, {0x64, 0x04, 'a', 'b', 'c', 0x00}},
        {&noText, true, {0x64, 0x00}},
        {&empty, true, {0x64, 0x01, 0x00}},
        {nullptr, false, {0xFF, 0x9B, 0x00, 0x00, 0x00, 0x04, 'a', 'b', 'c', 0x00}},
        {&mark0, false, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02, 'x', 0x00}},
        {&noText, false, {0x00, 0x00}},
    };
    GSString abc("abc");
    for (const Case& c : cases) {
        const GSString& s = c.string ? *c.string : abc;
        EXPECT_EQ(Written(s, c.compact), c.bytes) << Text(s) << (c.compact ? " compact" : " classic");
    }
}

TEST(StringArchive, ReadsTheClassicForms)
{
    {
        // A first 16-bit value that isn't negative is itself the count, closing NUL included: 3
        // covers 'a', 'b' and 0. This short form carries no mark, and the text comes out as mark
        // 0.
        ReadStream in({0x00, 0x03, 'a', 'b', 0x00}, false);
        GSString s("old");
        EXPECT_EQ(s.Read(in.File()), 0);
        EXPECT_EQ(Text(s), "ab");
        EXPECT_EQ(s.Encoding(), 0);
    }
    {
        // The extra 'z' shows that a zero count takes two bytes and no more, so whatever follows
        // in the stream stays readable. The old text has to go as well.
        ReadStream in({0x00, 0x00, 'z'}, false);
        GSString s("old");
        EXPECT_EQ(s.Read(in.File()), 0);
        EXPECT_FALSE(s.HasText());
        EXPECT_EQ(in.File().Tell(), 2);
    }
    {
        // Mac OS Roman 0x8E is U+00E9, which is 0xE9 in Windows-1252.
        ReadStream in({0xFF, 0xFE, 0x00, 0x00, 0x00, 0x02, 0x8E, 0x00}, false);
        // FF FE is -2, which gives mark 1. The read converts the text, so the string ends up with
        // mark 0 and a different byte from the stored one.
        GSString s;
        EXPECT_EQ(s.Read(in.File()), 0);
        EXPECT_EQ(s.Encoding(), 0);
        EXPECT_EQ(Text(s), "\xE9");
    }
}

TEST(StringArchive, RoundTripsInBothEncodings)
{
    // Longer than the 131,072 bytes of capacity that the damaged-data test allows, so that bound
    // can't be met by simply refusing or cutting long texts.
    std::string big(200000, 'q');
    big[1234] = '\0'; // counted text keeps embedded NUL bytes
    // The set mixes marks and awkward bytes. FromFourCharCode(1) holds 0, 0, 0, 1, so a text may
    // even begin with NUL, and the lone E9 under mark 0 is not valid UTF-8, so it depends on its
    // mark being kept.
    const GSString strings[] = {
        GSString("plain"),
        GSString("gr\xC3\xBC\xC3\x9F"),
        Bytes8("caf\xE9", 4, 0),
        GSString::FromFourCharCode(1),
        Bytes8(big.data(), static_cast<std::int64_t>(big.size()), 100),
    };
    for (bool compact : {false, true}) {
        for (const GSString& original : strings) {
            // The bytes under test come from Write itself, so this checks that the two directions
            // agree, while the layout tests pin the actual bytes.
            ReadStream in(Written(original, compact), compact);
            GSString copy;
            ASSERT_EQ(copy.Read(in.File()), 0);
            EXPECT_EQ(copy.Encoding(), original.Encoding());
            EXPECT_EQ(copy.Length(), original.Length());
            EXPECT_EQ(Text(copy), Text(original));
        }
    }
}

TEST(StringArchive, StoredTextWithoutNulBecomesTheNullString)
{
    // The count of 2 should include a closing NUL, but the last stored byte is 'b'. The read still
    // reports success, and the string loses its old text and becomes null instead of keeping "ab".
    ReadStream in({0x64, 0x02, 'a', 'b'}, true);
    GSString s("old");
    EXPECT_EQ(s.Read(in.File()), 0);
    EXPECT_TRUE(s.IsNull());
}

TEST(StringArchive, DamagedDataFailsWithoutHugeAllocations)
{
    // Each body breaks off or lies at a different step of the read: the mark, the count, the text,
    // or a mark that isn't known. The huge classic count 7F FF FF F0 promises 2,147,483,632 bytes
    // where two follow, and the short form 7F FF promises 32,767.
    struct Case
    {
        const char* what;
        bool compact;
        Bytes bytes;
    } cases[] = {
        {"empty classic", false, {}},
        {"half a mark", false, {0xFF}},
        {"count cut off", false, {0xFF, 0x9B, 0x00}},
        {"short text", false, {0x00, 0x05, 'a', 'b'}},
        {"huge classic count", false, {0xFF, 0x9B, 0x7F, 0xFF, 0xFF, 0xF0, 'a', 0x00}},
        {"huge short count", false, {0x7F, 0xFF, 'a', 0x00}},
        {"huge compact count", true, {0x64, 0xBF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 0x00}},
        {"unknown mark", true, {0xC8, 0x02, 'a', 0x00}},
        {"unknown classic mark", false, {0x80, 0x00, 0x00, 0x00, 0x00, 0x02, 'a', 0x00}},
    };
    for (const Case& c : cases) {
        ReadStream in(c.bytes, c.compact);
        GSString s;
        EXPECT_EQ(s.Read(in.File()), 1) << c.what;
        // A count from the stream can't be trusted as an allocation size. Capacity may reach
        // 131,072 bytes ahead of the data, but must not follow the count into gigabytes.
        EXPECT_LE(s.Capacity(), 1 << 17) << c.what;
    }
}

TEST(StringArchive, ClassicCountAboveTheSignedRangeReadsAsNoText)
{
    // 80 00 00 00 is negative as a signed 32-bit count. Unlike the huge positive counts above,
    // this is not an error: the read succeeds, needs no bytes after the count and leaves no text.
    ReadStream in({0xFF, 0x9B, 0x80, 0x00, 0x00, 0x00}, false);
    GSString s;
    EXPECT_EQ(s.Read(in.File()), 0);
    EXPECT_FALSE(s.HasText());
}

// ---- other file fields ------------------------------------------------------------------------------

TEST(StringArchive, ReadsUtf16Fields)
{
    {
        // Little-endian "A", U+00E9, terminating 0 unit.
        ReadStream in({'A', 0, 0xE9, 0, 0, 0}, false);
        GSString s;
        // The second argument counts 16-bit units, not bytes, and includes the terminating 0; the
        // last one is true for big-endian. The result is stored as UTF-8, so two characters become
        // three bytes.
        EXPECT_EQ(s.ReadUTF16Field(in.File(), 3, false), 0);
        EXPECT_EQ(Text(s), "A\xC3\xA9");
        EXPECT_EQ(s.Encoding(), 100);
    }
    {
        // Big-endian, no 0 unit: every unit is text.
        ReadStream in({0, 'h', 0, 'i'}, false);
        GSString s;
        EXPECT_EQ(s.ReadUTF16Field(in.File(), 2, true), 0);
        EXPECT_EQ(Text(s), "hi");
    }
    {
        // The text ends at the field's last 0 unit.
        ReadStream in({0, 'a', 0, 0, 0, 'b', 0, 0}, false);
        GSString s;
        EXPECT_EQ(s.ReadUTF16Field(in.File(), 4, true), 0);
        // Of the four units a, 0, b, 0 only the last 0 is a terminator. The earlier one stays in
        // the text as a NUL byte, which makes the length 3.
        EXPECT_EQ(s.Length(), 3);
    }
    {
        ReadStream in({0, 'a'}, false);
        GSString s;
        // A negative count is an error, but a count of 0 is a valid field that leaves the string
        // without text.
        EXPECT_EQ(s.ReadUTF16Field(in.File(), -1, true), 1);
        EXPECT_EQ(s.ReadUTF16Field(in.File(), 0, true), 0);
        EXPECT_FALSE(s.HasText());
        // Two units need four bytes and the stream was given two.
        EXPECT_EQ(s.ReadUTF16Field(in.File(), 2, true), 1);
        // 2^40 units would take 2^41 bytes, so the call has to fail on the missing data instead of
        // trying to make room for it.
        EXPECT_EQ(s.ReadUTF16Field(in.File(), std::int64_t{1} << 40, true), 1);
    }
}

TEST(StringArchive, ReadsZeroEndedAndCountedUtf16)
{
    {
        ReadStream in({0, 'o', 0, 'k', 0, 0, 0x12, 0x34}, false);
        GSString s;
        EXPECT_EQ(s.ReadUTF16Z(in.File(), true), 0);
        EXPECT_EQ(Text(s), "ok");
        // Three units of two bytes, the 0 unit included. The 12 34 behind it must be left for the
        // next reader.
        EXPECT_EQ(in.File().Tell(), 6);
    }
    {
        ReadStream in({0, 'n', 0, 'o'}, false);
        GSString s;
        // Running out of data before a 0 unit is a failure, in contrast to the fixed field above,
        // where the terminator may be missing.
        EXPECT_EQ(s.ReadUTF16Z(in.File(), true), 1);
    }
    {
        ReadStream in({2, 0, 0, 0, 'h', 0, 'o', 0}, false);
        GSString s;
        // The 32-bit count uses the same byte order as the units, so 02 00 00 00 is 2 when read as
        // little-endian.
        EXPECT_EQ(s.ReadCountedUTF16(in.File(), false), 0);
        EXPECT_EQ(Text(s), "ho");
    }
    {
        ReadStream in({0x7F, 0xFF, 0xFF, 0xFF, 0, 'x'}, false);
        GSString s;
        // The count claims 2,147,483,647 units with a single one present, so this must end as a
        // plain failure.
        EXPECT_EQ(s.ReadCountedUTF16(in.File(), true), 1);
    }
}

TEST(StringArchive, ReadsFixedAndCountedByteFields)
{
    {
        ReadStream in({'a', 'b', 0, 0, 'z'}, false);
        GSString s;
        // The whole field of 4 bytes is consumed whatever the text length is. Only the last NUL is
        // dropped, so the one before it remains part of the text.
        EXPECT_EQ(s.ReadFixedField(in.File(), 4), 0);
        EXPECT_EQ(Text(s), std::string("ab\0", 3)); // up to the last NUL of the field
        EXPECT_EQ(in.File().Tell(), 4);
    }
    {
        ReadStream in({0xC3, 0xA9, 0xE9}, false);
        GSString s;
        // The field has no stored mark, so the encoding follows from the bytes: C3 A9 is valid
        // UTF-8 and gives 100, while E9 alone is not and gives 0. One string is used for both
        // reads to show that the mark is decided anew.
        EXPECT_EQ(s.ReadFixedField(in.File(), 2), 0);
        EXPECT_EQ(s.Encoding(), 100);
        EXPECT_EQ(s.ReadFixedField(in.File(), 1), 0);
        EXPECT_EQ(s.Encoding(), 0);
        EXPECT_EQ(s.ReadFixedField(in.File(), 0), 0);
        EXPECT_FALSE(s.HasText());
        EXPECT_EQ(s.ReadFixedField(in.File(), -1), 1);
        // The three bytes of the stream have been read by now, so a field of 5 can't be filled.
        EXPECT_EQ(s.ReadFixedField(in.File(), 5), 1);
    }
    struct Case
    {
        Bytes bytes;
        std::string text;
        // The expected position counts the length byte, the text and the fill up to a multiple of
        // 2. For four characters that is 1 + 4 = 5, rounded up to 6.
        std::int64_t end;
    } cases[] = {
        {{3, 'a', 'b', 'c', 'X'}, "abc", 4},          // 1 + 3 is a multiple of 2
        {{4, 'a', 'b', 'c', 'd', 0, 'X'}, "abcd", 6}, // one fill byte
    };
    for (const Case& c : cases) {
        ReadStream in(c.bytes, false);
        GSString s;
        EXPECT_EQ(s.ReadCountedBytes(in.File(), 2), 0);
        EXPECT_EQ(Text(s), c.text);
        EXPECT_EQ(in.File().Tell(), c.end);
    }
    // All four text bytes are there, but the fill byte is not. The padding counts as part of the
    // field, so this fails.
    ReadStream cut({4, 'a', 'b', 'c', 'd'}, false);
    GSString s;
    EXPECT_EQ(s.ReadCountedBytes(cut.File(), 2), 1);
}

TEST(StringArchive, WholeTextFiles)
{
    TestFolder folder;
    std::string path = folder / "text.txt";
    TestFolder::WriteFile(path, std::string("one\0two\nthree", 13));
    // Starts with "x" because ReadTextFile appends to the text already there. The NUL in the file
    // is left out, so 13 bytes add only 12.
    GSString s("x");
    EXPECT_EQ(s.ReadTextFile(GSFileSpec(GSString(path.c_str()))), 0);
    EXPECT_EQ(Text(s), "xonetwo\nthree");

    EXPECT_NE(s.ReadTextFile(GSFileSpec(GSString((folder / "missing").c_str()))), 0);

    std::string out = folder / "out.txt";
    // Writing, unlike reading, keeps the NUL in the middle and adds none at the end, so the file
    // has exactly three bytes.
    GSString written = Bytes8("a\0b", 3, 100);
    EXPECT_EQ(written.WriteToFile(GSFileSpec(GSString(out.c_str()))), 0);
    EXPECT_EQ(TestFolder::ReadFile(out), std::string("a\0b", 3));
    // Writes over the file just created: a string without text must leave it empty, not untouched.
    EXPECT_EQ(GSString().WriteToFile(GSFileSpec(GSString(out.c_str()))), 0);
    EXPECT_EQ(TestFolder::ReadFile(out), "");
    EXPECT_EQ(written.WriteToFile(GSFileSpec(GSString((folder / "no/such/folder").c_str()))), 1);
}

// ---- quoted text -------------------------------------------------------------------------------------

std::string QuotedText(const GSString& s, int chunk = -1)
{
    // A chunk of -1 selects the default piece length, which the 10,000-character case below shows
    // to be 8192.
    GSFile file(1024, 0);
    EXPECT_EQ(s.WriteQuoted(file, chunk), 0);
    return std::string(reinterpret_cast<const char*>(file.GetMemoryBytes()),
                       static_cast<std::size_t>(file.Tell()));
}

// The caller owns the returned stream. Each caller declares `storage` before the unique_ptr, so
// the bytes are still there when the stream is destroyed.
GSFile* TextStream(const std::string& text, GSDynaArray<unsigned char>& storage)
{
    storage = ToArray(Bytes(text.begin(), text.end()));
    return new GSFile(storage);
}

TEST(StringQuoted, EscapesAndChunks)
{
    EXPECT_EQ(QuotedText(GSString("a\tb\"c")), "\"a\\tb\\\"c\"");
    EXPECT_EQ(QuotedText(GSString("it's \\ \a\r")), "\"it\\'s \\\\ \\a\\r\"");
    EXPECT_EQ(QuotedText(GSString("")), "\"\"");
    EXPECT_EQ(QuotedText(GSString()), "\"\"");
    // The chunk length counts bytes of text before escaping and without the quotes. Pieces are
    // separated by a newline, which the reader skips when it joins them again.
    EXPECT_EQ(QuotedText(GSString("abcdef"), 4), "\"abcd\"\n\"ef\"");
    // With a chunk of 4 the pieces are "ab\0c" and "d". The first is written only up to its NUL,
    // so 'c' is lost.
    EXPECT_EQ(QuotedText(Bytes8("ab\0cd", 5, 100), 4), "\"ab\"\n\"d\""); // a NUL ends its chunk
    // 8-bit marks are written as Windows-1252 bytes.
    EXPECT_EQ(QuotedText(Bytes8("\x8E", 1, 1)), "\"\xE9\"");

    // A character Windows-1252 has no byte for (Mac OS Roman 0xB9, the Greek pi) fails the write
    // instead of being left out; nothing is written.
    GSFile roman(1024, 0);
    EXPECT_EQ(Bytes8("a\xB9"
                     "b",
                     3, GSString::kMacRoman)
                  .WriteQuoted(roman, -1),
              1);
    EXPECT_EQ(roman.Tell(), 0);

    std::string long10000(10000, 'x');
    std::string quoted = QuotedText(GSString(long10000.c_str()));
    EXPECT_EQ(quoted, "\"" + std::string(8192, 'x') + "\"\n\"" + std::string(1808, 'x') + "\"");

    GSDynaArray<unsigned char> storage;
    std::unique_ptr<GSFile> in(TextStream(quoted + ";", storage));
    GSString back;
    EXPECT_EQ(back.ReadQuotedString(*in), 0);
    EXPECT_EQ(Text(back), long10000);
    // Reading looks past the last piece for another quote. The ';' that ends the search must be
    // given back to the stream, since key and value lines depend on seeing it.
    EXPECT_EQ(in->ReadTextChar(), ';');
}

TEST(StringQuoted, ReadsPiecesCommentsAndEscapes)
{
    // A '/' starts a comment that runs to the end of the line, and neighbouring quoted pieces are
    // joined. An unknown escape such as \q gives the letter itself. Ending inside an open quote is
    // accepted, but a raw line break there fails after the newline has been consumed, so the next
    // character is 'b'. Anything else before the first quote fails too and is consumed.
    struct Case
    {
        const char* input;
        GSStatus result;
        const char* text;
        int next; // the character read after the text, -1 at the end
    } cases[] = {
        {"/ a comment\n  \"text\"=", 0, "text", '='},
        {"\"a\" / joined\n\t\"b\" \"c\";", 0, "abc", ';'},
        {"\"\\t\\\"\\q\"", 0, "\t\"q", -1},
        {"\"line\nbreak\"", 1, "line", 'b'},
        {"x\"text\"", 1, "", '"'},
        {"\"open", 0, "open", -1},
        {"", 0, "", -1},
    };
    for (const Case& c : cases) {
        GSDynaArray<unsigned char> storage;
        std::unique_ptr<GSFile> in(TextStream(c.input, storage));
        GSString s;
        EXPECT_EQ(s.ReadQuotedString(*in), c.result) << c.input;
        EXPECT_EQ(Text(s), c.text) << c.input;
        EXPECT_EQ(in->ReadTextChar(), c.next) << c.input;
    }
}

TEST(StringQuoted, ReadQuotedKeepsUtf8AndMarksOtherTextWindows1252)
{
    GSDynaArray<unsigned char> storage;
    // The pieces join into C3 A9 E9. The lone E9 behind the valid pair does not take the mark away
    // from 100.
    std::unique_ptr<GSFile> in(TextStream("\"\xC3\xA9\" \"\xE9\"", storage));
    GSString s;
    EXPECT_EQ(s.ReadQuotedString(*in), 0);
    EXPECT_EQ(s.Encoding(), 100);
    std::unique_ptr<GSFile> in2(TextStream("\"\xE9\"", storage));
    // Starts with mark 1, so the 0 expected afterwards must have been set by the read and can't be
    // left over.
    GSString t = Bytes8("", 0, 1);
    EXPECT_EQ(t.ReadQuotedString(*in2), 0);
    EXPECT_EQ(t.Encoding(), 0);
    EXPECT_EQ(Text(t), "\xE9");
}

TEST(StringQuoted, KeyValueLines)
{
    GSFile out(1024, 0);
    // Without a value the '=' is left out as well, which is how the reader can tell a key that
    // stands alone.
    EXPECT_EQ(WriteKeyValue(out, GSString("key"), GSString()), 0);
    EXPECT_EQ(WriteKeyValue(out, GSString("k\"2"), GSString("v=;")), 0);
    std::string written(reinterpret_cast<const char*>(out.GetMemoryBytes()),
                        static_cast<std::size_t>(out.Tell()));
    EXPECT_EQ(written, "\"key\";\n\"k\\\"2\"=\"v=;\";\n");

    GSDynaArray<unsigned char> storage;
    // The appended "bad" is followed by neither '=' nor ';', which makes a third entry that must
    // fail after two good ones.
    std::unique_ptr<GSFile> in(TextStream(written + "\"bad\" x", storage));
    GSString key;
    GSString value("stale");
    EXPECT_EQ(ReadKeyValue(*in, key, value), 0);
    EXPECT_EQ(Text(key), "key");
    // A key without a value has to clear the caller's string, or the value of an earlier line
    // would seem to belong to it.
    EXPECT_FALSE(value.HasText());
    EXPECT_EQ(ReadKeyValue(*in, key, value), 0);
    EXPECT_EQ(Text(key), "k\"2");
    EXPECT_EQ(Text(value), "v=;");
    EXPECT_EQ(ReadKeyValue(*in, key, value), 1);
    EXPECT_EQ(Text(key), "bad");
    // The failed call has already consumed the 'x', so this one meets the end of the input. That
    // counts as success with an empty key, and a reading loop must test the key to know when to
    // stop.
    EXPECT_EQ(ReadKeyValue(*in, key, value), 0);
    EXPECT_FALSE(key.HasText());

    struct Case
    {
        const char* input;
        GSStatus result;
    } cases[] = {
        {"\"k\"=\"v\"", 1},     // no ';' after the value
        {"\"k\"=\"v\" x", 1},   // something else after it
        {"\"k\"=x", 1},         // no quoted value
        {"\"\"=\"v\" x", 0},    // an empty key ends reading without failure
        {"\"k\" = \"v\" ;", 0}, // blanks between the parts
    };
    for (const Case& c : cases) {
        std::unique_ptr<GSFile> line(TextStream(c.input, storage));
        // The strings carry over from case to case, so only the status is compared here.
        EXPECT_EQ(ReadKeyValue(*line, key, value), c.result) << c.input;
    }
}

TEST(StringQuoted, EscapeTable)
{
    // Ordered by byte value from 7 to 13, so byte 10 finds letters[3], which is 'n'. A reordered
    // string would break all three checks in the loop.
    const char letters[] = "abtnvfr";
    for (int byte = 7; byte <= 13; ++byte) {
        char backslash = 0;
        EXPECT_TRUE(NeedsEscape(static_cast<char>(byte), &backslash));
        EXPECT_EQ(backslash, '\\');
        EXPECT_EQ(EscapeLetter(static_cast<char>(byte)), letters[byte - 7]);
        EXPECT_EQ(DecodeEscapeLetter(letters[byte - 7]), byte);
    }
    // These three are escaped by a backslash before the character itself, so both directions
    // return it unchanged. The second argument may be null when the caller only wants the answer.
    for (char c : {'"', '\'', '\\'}) {
        EXPECT_TRUE(NeedsEscape(c, nullptr));
        EXPECT_EQ(EscapeLetter(c), c);
        EXPECT_EQ(DecodeEscapeLetter(c), c);
    }
    EXPECT_FALSE(NeedsEscape('x', nullptr));
    // NUL has no escape, which fits the writer ending a piece at the first one.
    EXPECT_FALSE(NeedsEscape(0, nullptr));
    EXPECT_EQ(DecodeEscapeLetter('q'), 'q');

    GSDynaArray<unsigned char> storage;
    std::unique_ptr<GSFile> in(TextStream("n", storage));
    // Expects the backslash to have been read already and takes just the letter after it. At the
    // end of the input it returns -1.
    EXPECT_EQ(ReadEscapedChar(*in), 10);
    EXPECT_EQ(ReadEscapedChar(*in), -1);
}

// ---- setting from other representations -------------------------------------------------------------

TEST(StringConversions, ConstructsFromOtherRepresentations)
{
    GSString s("old");
    const std::int32_t values[] = {0x41, 0xE9, 0x1F600, 0};
    // A count of -1 reads up to the 0 value. U+1F600 becomes one four-byte UTF-8 sequence.
    s.SetFromUTF32(values, -1);
    EXPECT_EQ(Text(s), "A\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(s.Encoding(), 100);
    s.SetFromUTF32(values, 1);
    EXPECT_EQ(Text(s), "A");
    // A null pointer wins over the count: nothing is read and the old text is cleared.
    s.SetFromUTF32(nullptr, 3);
    EXPECT_FALSE(s.HasText());

    // The highest byte comes first: 38 42 50 53 are '8', 'B', 'P' and 'S'.
    GSString code = GSString::FromFourCharCode(0x38425053);
    EXPECT_EQ(Text(code), "8BPS");
    EXPECT_EQ(code.Encoding(), 100);
    GSString one = GSString::FromFourCharCode(1);
    EXPECT_EQ(one.Length(), 4);
    EXPECT_EQ(Text(one), std::string("\0\0\0\1", 4));

    // The first byte is the length, so the NUL is kept and the 'x' beyond the third byte is left
    // out.
    const unsigned char counted[] = {3, 'a', 0, 'c', 'x'};
    GSString fromCounted = GSString::FromCountedBytes(counted);
    EXPECT_EQ(Text(fromCounted), std::string("a\0c", 3));
    EXPECT_EQ(fromCounted.Encoding(), 0);
    const unsigned char none[] = {0};
    EXPECT_FALSE(GSString::FromCountedBytes(none).HasText());
    EXPECT_FALSE(GSString::FromCountedBytes(nullptr).HasText());

    GSDynaArray<unsigned char> bytes(4);
    const unsigned char data[] = {0x00, 0xAB, 0xFF};
    ASSERT_EQ(bytes.InsertElements(0, data, 3), 0);
    // Starts with mark 0 to show that SetHexBytes leaves it at 0 when it fills in the digits.
    GSString hex = Bytes8("", 0, 0);
    hex.SetHexBytes(bytes);
    EXPECT_EQ(Text(hex), "00abff");
    EXPECT_EQ(hex.Encoding(), 0);
    hex.SetHexBytes(GSDynaArray<unsigned char>());
    EXPECT_EQ(hex.Length(), 0);
}

TEST(StringConversions, WidePositionHelpers)
{
    // Each entry is the number of bytes its wide unit takes. Range (1, 2) therefore starts at byte
    // 1 and spans 2 + 3 = 5 bytes. A range that runs past the four units, such as (3, 2), comes
    // back unchanged.
    const std::int32_t map[] = {1, 2, 3, 1};
    EXPECT_EQ(WideRangeToByteRange(GSRange(1, 2), 4, map), GSRange(1, 5));
    EXPECT_EQ(WideRangeToByteRange(GSRange(0, 4), 4, map), GSRange(0, 7));
    EXPECT_EQ(WideRangeToByteRange(GSRange(3, 2), 4, map), GSRange(3, 2));
    EXPECT_TRUE(WideRangeToByteRange(GSRange::NotFound(), 4, map).IsNotFound());

    char16_t text[] = u"a-b-";
    // A removed unit hands its bytes to the kept unit before it: a gets 1 + 1 = 2 and b gets 2 + 3
    // = 5. The total stays 7, so positions can still be mapped back to the original bytes.
    std::int32_t units[] = {1, 1, 2, 3};
    EXPECT_EQ(RemoveWideUnits(u'-', 4, text, units), 2);
    EXPECT_EQ(std::u16string(text), u"ab");
    EXPECT_EQ(units[0], 2);
    EXPECT_EQ(units[1], 5);
    char16_t lead[] = u"-x";
    // A removed unit at the front has no kept unit before it, so its 2 bytes go to the one that
    // follows, giving 2 + 1 = 3.
    std::int32_t leadMap[] = {2, 1};
    EXPECT_EQ(RemoveWideUnits(u'-', 2, lead, leadMap), 1);
    EXPECT_EQ(std::u16string(lead), u"x");
    EXPECT_EQ(leadMap[0], 3);

    EXPECT_EQ(WideTextLength(u"abc"), 3);
    EXPECT_EQ(WideTextLength(nullptr), 0);
    const std::int32_t values[] = {5, 6, 0};
    EXPECT_EQ(UTF32TextLength(values), 2);
}

// ---- string numbers and translation -------------------------------------------------------------------

class StringTranslation : public ::testing::Test
{
protected:
    // Both tables are global, so without this reset the translations of one test would still be in
    // force for the next.
    void TearDown() override
    {
        SetGlobalStringTable(GSStringTable());
        SetGlobalNumericStringTable(GSNumericStringTable());
    }

    // Replaces the whole global table instead of adding to it, so a test sees just the pairs it
    // lists.
    static void InstallTranslations(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        GSStringTable table(16, -100);
        for (const auto& pair : pairs)
            table.SetString(GSString(pair.first), GSString(pair.second));
        SetGlobalStringTable(table);
    }
};

TEST_F(StringTranslation, TranslatesWholeTextsAndWordByWord)
{
    InstallTranslations(
        {{"Open", "Offnen"}, {"File", "Datei"}, {"Save as", "Speichern unter"}, {"Fine-", "Fein-"}});
    EXPECT_EQ(Text(GSString("Save as").Translated()), "Speichern unter");
    EXPECT_EQ(Text(GSString("Missing").Translated()), "Missing");
    // The lookup respects case by default, so "open" is not found and comes back as it was.
    EXPECT_EQ(Text(GSString("open").Translated()), "open");
    EXPECT_EQ(Text(GSString("open").Translated(GSString::kTranslateNoCase)), "Offnen");
    EXPECT_EQ(Text(GSString("FILE").Translated(GSString::kTranslateNoCase | GSString::kTranslateByLength)),
              "Datei");

    // Word by word only the first word keeps its capital letter.
    EXPECT_EQ(Text(GSString("Open File").Translated(GSString::kTranslateWordByWord)), "Offnen datei");
    // The comma and the blank are carried over unchanged, and the capital stays with whichever
    // word comes first, not with a particular entry.
    EXPECT_EQ(Text(GSString("File, Open").Translated(GSString::kTranslateWordByWord)), "Datei, offnen");
}

TEST_F(StringTranslation, ReverseLookupsAndLocalizedCopies)
{
    InstallTranslations({{"Open", "Offnen"}, {"Close", "Schliessen"}});
    // Searches by translation and returns the key. As with Translated, a text that isn't found is
    // returned unchanged.
    EXPECT_EQ(Text(GSString("Offnen").OriginalText()), "Open");
    EXPECT_EQ(Text(GSString("Nothing").OriginalText()), "Nothing");
    GSString out("stale");
    LocalizedCopy(out, GSString("Close"));
    EXPECT_EQ(Text(out), "Schliessen");
    LocalizedCopy(out, GSString("Other"));
    EXPECT_EQ(Text(out), "Other");
    LocalizedCopy(out, GSString());
    EXPECT_FALSE(out.HasText());
    EXPECT_EQ(Text(LocalizedString(GSString("Open"))), "Offnen");
    // An empty text yields the null string, not an empty one, so callers can't rely on getting the
    // same kind back.
    EXPECT_TRUE(LocalizedString(GSString("")).IsNull());

    GSNumericStringTable numbers(8, -100);
    numbers.SetString(5, GSString("five"));
    numbers.SetString(7, GSString("five"));
    SetGlobalNumericStringTable(numbers);
    // Two numbers share this text and 7 is expected, not the first match. 0 means that the text
    // was not found.
    EXPECT_EQ(NumberForText(GSString("five")), 7);
    EXPECT_EQ(NumberForText(GSString("six")), 0);
}

TEST_F(StringTranslation, StringNumbersFallBackToTheBuiltInTexts)
{
    GSNumericStringTable numbers(8, -100);
    // The fallback test below shows that this number has a built-in text too, so reading "Loaded
    // text" proves that the loaded table is asked first.
    numbers.SetString(49730, GSString("Loaded text"));
    numbers.SetString(12, GSString("twelve"));
    SetGlobalNumericStringTable(numbers);
    EXPECT_EQ(Text(GSString(12)), "twelve");
    EXPECT_EQ(Text(GSString(49730)), "Loaded text");
    // A number the loaded table lacks comes from the English table built into the program.
    EXPECT_EQ(Text(GSString(40262)), "*.*");

    SetGlobalNumericStringTable(GSNumericStringTable());
    // With an empty table loaded, the text can only come from the built-in one.
    EXPECT_TRUE(GSString(49730).HasText());
    GSString s("x");
    // Number 0 and an unknown number both fail, and both clear the old text instead of leaving "x"
    // behind.
    EXPECT_EQ(s.SetFromStringId(0), 1);
    EXPECT_FALSE(s.HasText());
    EXPECT_EQ(s.SetFromStringId(123456789), 1);
    EXPECT_FALSE(s.HasText());
}

} // namespace

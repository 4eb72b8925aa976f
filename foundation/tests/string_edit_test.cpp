/*
 * Checks the editing operations of GSString with GoogleTest, starting at the raw byte block that
 * holds long texts and going on to reserving, comparing, cutting, inserting, deleting, trimming,
 * replacing, numbering and case mapping. The string tests build their input from borrowed literals
 * or through the Bytes and Long helpers, which choose the storage an edit starts from. Results are
 * read back through Text, so bytes after an embedded NUL are compared too. Where an edit returns a
 * status, 0 means success, including when there was nothing to do. Tests that edit a shared block
 * or a borrowed literal also look at the other holder, since an edit must give the string its own
 * copy before writing.
 */
#include "foundation/string/GSByteBlock.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A private copy of bytes (counted, embedded NULs kept) with a mark.
GSString Bytes(const std::string& bytes, int mark = GSString::kUTF8)
{
    // The length is passed explicitly because a bare pointer would end the text at its first NUL.
    return GSString(bytes.data(), static_cast<std::int64_t>(bytes.size()), mark);
}

std::string Text(const GSString& s)
{
    // The view carries its own length, so the std::string keeps embedded NULs and a comparison
    // sees the bytes after them.
    return std::string(s.ByteView());
}

// A text long enough to live in a block.
std::string Long(const std::string& head, std::size_t total = 100)
{
    // The head is padded with '-' up to total bytes. A head that is already longer comes back
    // unchanged, never cut.
    std::string s = head;
    while (s.size() < total)
        s += '-';
    return s;
}

} // namespace

// ---- byte block --------------------------------------------------------------------------------

class ByteBlockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Capacity is 16 and the used count is 7: six letters plus the terminator. The editing
        // functions move the terminator like any other byte, so the expected texts below include
        // it. The reference taken here is given back in TearDown.
        block = new GSArrayData<char>(16);
        block->Retain();
        std::memcpy(block->Elements(), "abcdef", 7);
        block->SetCount(7);
    }
    void TearDown() override { block->Release(); }
    std::string Used() const
    {
        // Built from the count instead of up to the NUL, so a lost or doubled terminator makes a
        // comparison fail.
        return std::string(block->Elements(), static_cast<std::size_t>(block->Count()));
    }

    GSArrayData<char>* block = nullptr;
};

TEST_F(ByteBlockTest, InsertMovesTheTailUp)
{
    // Bytes from index 2 on move up by two, terminator included, and the count goes from 7 to 9.
    // The second insert, at index 0, has to move the whole used part.
    GSByteBlock::InsertBytes(*block, 2, "XY", 2);
    EXPECT_EQ(Used(), std::string("abXYcdef\0", 9));
    GSByteBlock::InsertBytes(*block, 0, "<", 1);
    EXPECT_EQ(Used(), std::string("<abXYcdef\0", 10));
}

TEST_F(ByteBlockTest, RemoveMovesTheTailDown)
{
    // Takes out "bcd" (three bytes from index 1). The count drops from 7 to 4 and the terminator
    // ends up right after "aef".
    GSByteBlock::RemoveBytes(*block, 1, 3);
    EXPECT_EQ(Used(), std::string("aef\0", 4));
}

TEST_F(ByteBlockTest, ReplaceGrowsOrShrinksAtTheRangeEnd)
{
    // The range is a start and a length, and the count changes by the new length minus the old
    // one: 7 - 2 + 4 = 9, then 9 - 4 + 1 = 6, then 6 - 2 + 0 = 4. An empty replacement is thus a
    // plain removal.
    GSByteBlock::ReplaceBytes(*block, GSRange(1, 2), "1234", 4);
    EXPECT_EQ(Used(), std::string("a1234def\0", 9));
    GSByteBlock::ReplaceBytes(*block, GSRange(1, 4), "Z", 1);
    EXPECT_EQ(Used(), std::string("aZdef\0", 6));
    GSByteBlock::ReplaceBytes(*block, GSRange(0, 2), "", 0);
    EXPECT_EQ(Used(), std::string("def\0", 4));
}

TEST_F(ByteBlockTest, RequestsOutsideTheUsedBytesOrCapacityChangeNothing)
{
    const std::string before = Used();
    GSByteBlock::InsertBytes(*block, -1, "x", 1);
    // Index 8 lies beyond the 7 used bytes, even though the capacity of 16 would have room for it.
    GSByteBlock::InsertBytes(*block, 8, "x", 1);
    GSByteBlock::InsertBytes(*block, 0, "0123456789", 10); // 7 + 10 > 16
    GSByteBlock::RemoveBytes(*block, -1, 1);
    // 5 + 3 = 8 reaches one byte past the used count. The replacement of the same range below is
    // refused for the same reason.
    GSByteBlock::RemoveBytes(*block, 5, 3);
    GSByteBlock::RemoveBytes(*block, 2, 0);
    GSByteBlock::ReplaceBytes(*block, GSRange(5, 3), "x", 1);
    // The range itself is valid, but the result would need 7 - 1 + 12 = 18 bytes and the block
    // holds 16. A refused replacement must not have removed the old byte first.
    GSByteBlock::ReplaceBytes(*block, GSRange(0, 1), "0123456789ab", 12);
    EXPECT_EQ(Used(), before);

    // With no capacity there is no room for even one byte, and nothing to remove either.
    GSArrayData<char> empty(0);
    GSByteBlock::InsertBytes(empty, 0, "x", 1);
    GSByteBlock::RemoveBytes(empty, 0, 1);
    EXPECT_EQ(empty.Count(), 0);
}

// ---- accessors ---------------------------------------------------------------------------------

TEST(StringEditAccessors, ReserveBytes)
{
    GSString small;
    // 47 bytes need no block, so the request succeeds and the null string stays null.
    EXPECT_EQ(small.ReserveBytes(47), 0);
    EXPECT_TRUE(small.IsNull());

    GSString s;
    ASSERT_EQ(s.ReserveBytes(100), 0);
    EXPECT_EQ(s.StorageMode(), GSString::kStorageBlock);
    // Room is reserved beyond the request: 2 * (100 + 1) = 202 here, and 2 * (64 + 1) = 130 for
    // the literal further down. Reserving changes the capacity only, so the length stays 0.
    EXPECT_EQ(s.Capacity(), 202);
    EXPECT_EQ(s.Length(), 0);

    // A private block that is large enough stays as it is.
    const GSArrayData<char>* block = s.Block();
    EXPECT_EQ(s.ReserveBytes(150), 0);
    EXPECT_EQ(s.Block(), block);

    // A shared block is never reserved in: the reserving copy gets its own, keeping the text.
    GSString a = Bytes(Long("shared"));
    GSString b = a;
    // The request of 60 is smaller than the 100 bytes already held. The new block must still take
    // the whole text, which the comparison with Long("shared") proves.
    ASSERT_EQ(b.ReserveBytes(60), 0);
    EXPECT_NE(a.Block(), b.Block());
    EXPECT_EQ(Text(b), Long("shared"));
    // A count of 1 shows that b gave up its reference to the old block when it got its own.
    EXPECT_EQ(a.Block()->RetainCount(), 1);

    // A literal keeps its bytes; the string gets a private copy.
    static const char literal[] = "a literal text";
    GSString borrowed(literal);
    ASSERT_EQ(borrowed.ReserveBytes(64), 0);
    EXPECT_EQ(borrowed.Capacity(), 130);
    // The same text at a different address: the bytes were copied out of the literal.
    EXPECT_STREQ(borrowed.CString(), literal);
    EXPECT_NE(borrowed.CString(), literal);
}

TEST(StringEditAccessors, ReserveBytesRefusesASizeThatOverflows)
{
    GSString s("abc");
    // Adding room for a terminator to INT64_MAX would already overflow. The refusal is reported as
    // 1, and the text must survive the failed call.
    EXPECT_EQ(s.ReserveBytes(INT64_MAX), 1);
    EXPECT_STREQ(s.CString(), "abc");
}

TEST(StringEditAccessors, EqualsBytesN)
{
    // A negative n compares the whole texts, and an n beyond both ends is no error: "abc" equals
    // "abc" for 10. A null string equals an empty one. With n = 0 the texts "" and "x" still count
    // as different, so zero does not mean trivially equal.
    struct Case
    {
        GSString a, b;
        std::int64_t n;
        bool equal;
    } cases[] = {
        {GSString(), GSString(), 3, true},
        {GSString(), GSString(""), 3, true},
        {GSString(""), GSString("x"), 0, false},
        {GSString("abc"), GSString("abd"), 2, true},
        {GSString("abc"), GSString("abd"), 3, false},
        {GSString("abc"), GSString("abc"), 10, true},
        {GSString("abc"), GSString("abcd"), -1, false},
        {Bytes(std::string("ab\0x", 4)), Bytes(std::string("ab\0y", 4)), 4, true}, // stops at the NUL
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.EqualsBytesN(c.b, c.n), c.equal) << Text(c.a) << " / " << Text(c.b) << " / " << c.n;
}

TEST(StringEditAccessors, EqualsNoCaseN)
{
    EXPECT_TRUE(GSString("Hello").EqualsNoCaseN(GSString("hELLO"), -1));
    EXPECT_FALSE(GSString("Hello").EqualsNoCaseN(GSString("help"), -1));
    // The texts differ at the fourth byte, so a limit of 3 compares only "Hel" with "HEL".
    EXPECT_TRUE(GSString("Hello").EqualsNoCaseN(GSString("HELP"), 3));
}

// ---- substrings ----------------------------------------------------------------------------------

TEST(StringEditSubstring, PiecesOfAText)
{
    GSString s("abcdefg");
    EXPECT_EQ(Text(s.Substring(2, 3)), "cde");
    // A count of -1 takes everything up to the end.
    EXPECT_EQ(Text(s.Substring(5, -1)), "fg");
    EXPECT_EQ(Text(s.Substring(0, 7)), "abcdefg");
    GSString none = s.Substring(3, 0);
    EXPECT_TRUE(none.IsNull());
    // A start equal to the length is allowed and gives an empty text.
    EXPECT_EQ(Text(s.Substring(7, -1)), "");
}

TEST(StringEditSubstring, KeepsTheMarkAndEmbeddedNuls)
{
    // Five bytes: 'a', NUL, 'b', 0xE9, 'z'. The piece starts on the NUL itself, so a copy that
    // stopped at a NUL would come out empty.
    GSString s = Bytes(std::string("a\0b\xE9z", 5), GSString::kMacRoman);
    GSString part = s.Substring(1, 3);
    EXPECT_EQ(part.Length(), 3);
    EXPECT_EQ(Text(part), std::string("\0b\xE9", 3));
    EXPECT_EQ(part.Encoding(), GSString::kMacRoman);
    // Even an empty piece keeps the mark, so text added to it later is still read in the right
    // encoding.
    EXPECT_EQ(s.Substring(2, 0).Encoding(), GSString::kMacRoman);
}

TEST(StringEditSubstring, TheWholeTextSharesTheStorage)
{
    GSString s = Bytes(Long("whole"));
    GSString whole = s.Substring(0, -1);
    EXPECT_EQ(whole.Block(), s.Block());
    // Taking the whole text only adds a reference: one for s and one for whole. The borrowed case
    // below likewise hands on the literal's own address.
    EXPECT_EQ(s.Block()->RetainCount(), 2);

    static const char literal[] = "borrowed";
    GSString b(literal);
    GSString copy = b.Substring(0, -1);
    EXPECT_EQ(copy.StorageMode(), GSString::kStorageBorrowed);
    EXPECT_EQ(copy.CString(), literal);

    EXPECT_TRUE(GSString().Substring(0, -1).IsNull());
}

TEST(StringEditSubstring, SubstringAfterChar)
{
    // The first occurrence decides, so the second ':' stays in the result.
    EXPECT_EQ(Text(GSString("key:value:x").SubstringAfterChar(':')), "value:x");
    GSString none = GSString("novalue").SubstringAfterChar(':');
    EXPECT_TRUE(none.IsNull());
    EXPECT_EQ(none.Encoding(), GSString::kUTF8);
    // A separator at the very end leaves no text after it, whereas a missing separator gives a
    // null string.
    EXPECT_EQ(GSString("key:").SubstringAfterChar(':').Length(), 0);
    EXPECT_TRUE(GSString().SubstringAfterChar(':').IsNull());
    // The search ends at the first NUL.
    EXPECT_TRUE(Bytes(std::string("ab\0:c", 5)).SubstringAfterChar(':').IsNull());
}

TEST(StringEditSubstring, SubstringAfterNulFindsOnlyAnEmbeddedNul)
{
    // The terminator is not an occurrence: there is no text after it to take.
    EXPECT_TRUE(GSString("abc").SubstringAfterChar('\0').IsNull());
    // The NUL at index 2 is inside the counted length of 5, so it is found and the two bytes after
    // it are returned.
    EXPECT_EQ(Text(Bytes(std::string("ab\0cd", 5)).SubstringAfterChar('\0')), "cd");
}

TEST(StringEditSubstring, SplitField)
{
    GSString s("a, b,c");
    // SplitField returns the first field and cuts it, with its delimiter, off the receiver. With
    // trimming on, the blanks in front of the remaining text go too: " b,c" is left as "b,c".
    EXPECT_EQ(Text(s.SplitField(',', true)), "a");
    EXPECT_EQ(Text(s), "b,c");
    EXPECT_EQ(Text(s.SplitField(',', true)), "b");
    EXPECT_EQ(Text(s.SplitField(',', true)), "c");
    EXPECT_FALSE(s.HasText());

    GSString quoted("\"a,b\" x,c");
    // The delimiter inside the quotes does not end the field. The quotes are dropped, and so is
    // whatever stands between the closing quote and the next delimiter, here " x".
    EXPECT_EQ(Text(quoted.SplitField(',', true, '"')), "a,b");
    EXPECT_EQ(Text(quoted), "c");

    GSString single("single");
    EXPECT_EQ(Text(single.SplitField(',', false)), "single");
    EXPECT_FALSE(single.HasText());

    // Different quote bytes; untrimmed fields keep their blanks.
    GSString bracketed("[x;y] ; rest ");
    // The ';' inside the brackets is skipped, and the blank between ']' and the next ';' is
    // dropped. With trimming off, the remaining text keeps its leading and trailing blanks.
    EXPECT_EQ(Text(bracketed.SplitField(';', false, '[', ']')), "x;y");
    EXPECT_EQ(Text(bracketed), " rest ");

    // An opening quote without a closing one is an ordinary byte.
    GSString open("\"ab,cd");
    EXPECT_EQ(Text(open.SplitField(',', false, '"')), "\"ab");
    EXPECT_EQ(Text(open), "cd");

    // A quoted field without a delimiter after it empties the string.
    GSString last("'q'");
    EXPECT_EQ(Text(last.SplitField(',', false, '\'')), "q");
    EXPECT_FALSE(last.HasText());
}

TEST(StringEditSubstring, SplitFieldNeverReadsPastTheText)
{
    // A delimiter of 0 finds no field end in a text without NULs; one at the end stays inside.
    GSString s("abc");
    // The terminator is not taken as the delimiter. The whole text becomes the field, and the
    // receiver is left empty.
    EXPECT_EQ(Text(s.SplitField('\0', false)), "abc");
    EXPECT_FALSE(s.HasText());

    GSString end("abc,");
    EXPECT_EQ(Text(end.SplitField(',', false)), "abc");
    EXPECT_EQ(end.Length(), 0);

    GSString quoteAtEnd("\"");
    EXPECT_EQ(Text(quoteAtEnd.SplitField(',', false, '"')), "\"");
    GSString emptyQuotes("\"\"");
    // An opening quote directly followed by its closing one is a valid field of length 0, unlike
    // the lone quote above, which is kept as text.
    EXPECT_EQ(emptyQuotes.SplitField(',', false, '"').Length(), 0);
    EXPECT_FALSE(emptyQuotes.HasText());
}

// ---- insertion and deletion -------------------------------------------------------------------

TEST(StringEditInsert, InsertCStringClampsThePosition)
{
    GSString s("abc");
    EXPECT_EQ(s.InsertCString(-5, "<"), 0);
    EXPECT_EQ(Text(s), "<abc");
    // The position is limited to the current length of 4, so the text is appended. The negative
    // position above is raised to 0 in the same way.
    EXPECT_EQ(s.InsertCString(100, ">"), 0);
    EXPECT_EQ(Text(s), "<abc>");
    EXPECT_EQ(s.InsertCString(2, "--"), 0);
    EXPECT_EQ(Text(s), "<a--bc>");
    // A null pointer inserts nothing and still reports success.
    EXPECT_EQ(s.InsertCString(1, nullptr), 0);
    EXPECT_EQ(Text(s), "<a--bc>");
}

TEST(StringEditInsert, InsertingTheStringsOwnTextIsSafe)
{
    GSString inlineText("abc");
    // Moves the text out of the literal into the string's own storage. Otherwise the pointer
    // passed below would refer to the literal and not to the bytes being moved.
    inlineText.MakeOwned();
    ASSERT_EQ(inlineText.InsertCString(1, inlineText.CString()), 0);
    EXPECT_EQ(Text(inlineText), "aabcbc");

    GSString block = Bytes(Long("xyz", 60));
    // The source starts inside the block that is being edited and must be read as it was before
    // the call. The result is the first 3 bytes, the 59 inserted ones and the remaining 57.
    ASSERT_EQ(block.InsertCString(3, block.CString() + 1), 0);
    EXPECT_EQ(Text(block), "xyz" + Long("xyz", 60).substr(1) + Long("xyz", 60).substr(3));

    GSString self = Bytes(Long("self", 80));
    ASSERT_EQ(self.InsertString(0, self), 0);
    EXPECT_EQ(Text(self), Long("self", 80) + Long("self", 80));
}

TEST(StringEditInsert, InsertStringConvertsToTheReceiversMark)
{
    GSString s("xy");
    GSString roman = Bytes("\x8E", GSString::kMacRoman);
    GSRange range;
    // The byte 0x8E is e acute in Mac Roman and takes two bytes in UTF-8. The range reports the
    // bytes that went in after conversion, so its length is 2 although the source has 1.
    ASSERT_EQ(s.InsertString(1, roman, &range), 0);
    EXPECT_EQ(Text(s), "x\xC3\xA9y");
    EXPECT_EQ(range, GSRange(1, 2));
    EXPECT_EQ(s.Encoding(), GSString::kUTF8);

    GSString latin = Bytes("ab", GSString::kWindows1252);
    // The opposite direction: two UTF-8 bytes become the single Windows-1252 byte 0xE9, and the
    // range length is 1.
    ASSERT_EQ(latin.InsertString(2, GSString("\xC3\xA9"), &range), 0);
    EXPECT_EQ(Text(latin), "ab\xE9");
    EXPECT_EQ(latin.Encoding(), GSString::kWindows1252);
    EXPECT_EQ(range, GSRange(2, 1));
}

TEST(StringEditInsert, InsertedRangeSaysWhereTheBytesWent)
{
    GSString s("abc");
    GSRange range;
    ASSERT_EQ(s.InsertString(50, GSString("de"), &range), 0);
    // The range gives the position actually used, 3 and not the requested 50.
    EXPECT_EQ(range, GSRange(3, 2));
    ASSERT_EQ(s.InsertString(-4, GSString("<"), &range), 0);
    EXPECT_EQ(range, GSRange(0, 1));
    // Only the bytes before an embedded NUL are inserted, and the range says so.
    ASSERT_EQ(s.InsertString(1, Bytes(std::string{'1', '2', '\0', '3', '4'}), &range), 0);
    EXPECT_EQ(Text(s), "<12abcde");
    EXPECT_EQ(range, GSRange(1, 2));
    // Nothing to insert.
    ASSERT_EQ(s.InsertString(2, GSString(), &range), 0);
    EXPECT_EQ(range, GSRange(2, 0));
    EXPECT_EQ(Text(s), "<12abcde");
}

TEST(StringEditInsert, InsertChar)
{
    GSString s("ac");
    ASSERT_EQ(s.InsertChar(1, 'b'), 0);
    // Position 3 equals the length after the first insert, so the character is appended.
    ASSERT_EQ(s.InsertChar(3, '!'), 0);
    EXPECT_EQ(Text(s), "abc!");
}

TEST(StringEditDelete, RemovesARange)
{
    GSString s("abcdef");
    EXPECT_EQ(s.Delete(2, -1), 0);
    EXPECT_EQ(Text(s), "ab");
    GSString t("abcdef");
    // Removes "bc". The next call removes all four bytes that are left, and deleting from the then
    // empty text still returns 0.
    EXPECT_EQ(t.Delete(1, 2), 0);
    EXPECT_EQ(Text(t), "adef");
    EXPECT_EQ(t.Delete(0, 4), 0);
    EXPECT_EQ(t.Length(), 0);
    EXPECT_EQ(t.Delete(0, -1), 0);

    GSString block = Bytes(Long("0123456789"));
    // Of the 100 bytes, the first 3 and the last 100 - 93 = 7 remain. Ten bytes would need no
    // block, but the string keeps the one it has. Its count is 11 because the terminator is
    // included.
    EXPECT_EQ(block.Delete(3, 90), 0);
    EXPECT_EQ(Text(block), "012-------");
    EXPECT_EQ(block.StorageMode(), GSString::kStorageBlock);
    EXPECT_EQ(block.Block()->Count(), 11);
}

TEST(StringEditDelete, NeverWritesSharedOrBorrowedText)
{
    GSString a = Bytes(Long("shared"));
    GSString b = a;
    EXPECT_EQ(b.Delete(0, 0), 0);
    EXPECT_EQ(a.Block(), b.Block()); // nothing to do, nothing copied
    // The first delete that really removes something gives b its own block, while a must keep the
    // full text.
    EXPECT_EQ(b.Delete(0, 6), 0);
    EXPECT_NE(a.Block(), b.Block());
    EXPECT_EQ(Text(a), Long("shared"));
    EXPECT_EQ(Text(b), Long("shared").substr(6));

    static const char literal[] = "literal text";
    GSString c(literal);
    EXPECT_EQ(c.Delete(0, 8), 0);
    EXPECT_EQ(Text(c), "text");
    EXPECT_STREQ(literal, "literal text");

    // A borrowed text of 46 bytes shortened: the copy of its current size fits inline.
    static const char long46[] = "0123456789012345678901234567890123456789abcdef";
    // The size includes the terminator. The assertion keeps the text at exactly 46 bytes if
    // someone edits the literal.
    static_assert(sizeof(long46) == 47);
    GSString d(long46);
    EXPECT_EQ(d.Delete(40, -1), 0);
    EXPECT_EQ(Text(d), "0123456789012345678901234567890123456789");
    EXPECT_STREQ(long46, "0123456789012345678901234567890123456789abcdef");
}

// ---- trimming ----------------------------------------------------------------------------------

TEST(StringEditTrim, Blanks)
{
    GSString s("\t  text \r\n");
    EXPECT_EQ(s.Trim(), 3);
    EXPECT_EQ(Text(s), "text");

    // A zero width space (E2 80 8B) is not a blank, so all 3 + 4 + 3 = 10 bytes remain.
    GSString zwsp("\xE2\x80\x8Btext\xE2\x80\x8B");
    EXPECT_EQ(zwsp.Trim(), 0);
    EXPECT_EQ(zwsp.Length(), 10);

    // The control bytes 3 and 7 count as blanks along with space, tab, line feed, form feed and
    // carriage return, so all eight bytes go.
    GSString blanks(" \x03\x07\t\n\f\r ");
    EXPECT_EQ(blanks.TrimTrailingBlanks(), 8);
    EXPECT_EQ(blanks.Length(), 0);

    GSString lead("  \x0Bx ");
    EXPECT_EQ(lead.TrimLeadingBlanks(), 2);
    EXPECT_EQ(Text(lead), "\x0Bx "); // 11 is not a blank byte

    EXPECT_EQ(GSString().Trim(), 0);
    GSString literal(" kept ");
    // Trimmed returns a new string and leaves its receiver alone, unlike Trim, which edits in
    // place.
    EXPECT_EQ(Text(literal.Trimmed()), "kept");
    EXPECT_EQ(Text(literal), " kept ");
}

TEST(StringEditTrim, GivenBytes)
{
    GSString s("--a-b--");
    EXPECT_EQ(s.TrimLeadingChar('-'), 2);
    EXPECT_EQ(Text(s), "a-b--");
    EXPECT_EQ(s.TrimTrailingChar('-'), 2);
    EXPECT_EQ(Text(s), "a-b");

    GSString both("//path//");
    // Two bytes go from each end and the result is their sum. In a text made only of the given
    // byte, as in "xxx" below, each byte is counted once.
    EXPECT_EQ(both.TrimChar('/'), 4);
    EXPECT_EQ(Text(both), "path");

    GSString all("xxx");
    EXPECT_EQ(all.TrimChar('x'), 3);
    EXPECT_EQ(all.Length(), 0);
}

TEST(StringEditTrim, TrailingDotsTakeTheEllipsisWithThem)
{
    // Trailing dots go first, then trailing ellipsis characters. "Wait" + ellipsis + "." therefore
    // loses both, while "Wait." + ellipsis keeps its dot, because dots are not looked for again.
    // The ellipsis is E2 80 A6 in UTF-8 and C9 in Mac Roman. Under the Windows-1252 mark neither
    // 0x85 nor those three bytes are taken, and an incomplete sequence such as 80 A6 stays.
    struct Case
    {
        std::string text;
        int mark;
        std::string expected;
    } cases[] = {
        {"Wait...", GSString::kUTF8, "Wait"},
        {"Wait\xE2\x80\xA6", GSString::kUTF8, "Wait"},
        {"Wait\xE2\x80\xA6\xE2\x80\xA6", GSString::kUTF8, "Wait"},
        {"Wait\xE2\x80\xA6.", GSString::kUTF8, "Wait"},
        {"Wait.\xE2\x80\xA6", GSString::kUTF8, "Wait."},
        {"\xE2\x80\xA6", GSString::kUTF8, ""},
        {"Wait\xE2\x80\xA5", GSString::kUTF8, "Wait\xE2\x80\xA5"},
        {"\x80\xA6", GSString::kUTF8, "\x80\xA6"},
        {"Wait.\xC9\xC9", GSString::kMacRoman, "Wait."},
        {"Wait\xC9.", GSString::kMacRoman, "Wait"},
        {"Wait\x85", GSString::kWindows1252, "Wait\x85"},
        {"Wait\xE2\x80\xA6", GSString::kWindows1252, "Wait\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        GSString s = Bytes(c.text, c.mark);
        s.TrimTrailingChar('.');
        EXPECT_EQ(Text(s), c.expected) << c.text << " mark " << c.mark;
    }
}

// ---- replacement -------------------------------------------------------------------------------

TEST(StringEditReplace, ReplaceByte)
{
    GSString s("a/b/c");
    EXPECT_EQ(s.ReplaceByte('/', '\\', 0), 0);
    EXPECT_EQ(Text(s), "a\\b\\c");

    GSString spaces(" a b  c ");
    // A replacement byte of 0 removes each occurrence instead of writing a NUL into the text.
    EXPECT_EQ(spaces.ReplaceByte(' ', 0, 0), 0);
    EXPECT_EQ(Text(spaces), "abc");

    GSString from("x.x.x");
    // The search starts at index 2, so the dot at index 1 stays and only the one at index 3 is
    // removed.
    EXPECT_EQ(from.ReplaceByte('.', 0, 2), 0);
    EXPECT_EQ(Text(from), "x.xx");

    // The search ends at the first NUL.
    GSString nul = Bytes(std::string("a b\0c d", 7));
    EXPECT_EQ(nul.ReplaceByte(' ', 0, 0), 0);
    EXPECT_EQ(Text(nul), std::string("ab\0c d", 6));
}

TEST(StringEditReplace, ReplaceByteCopiesBeforeWriting)
{
    static const char literal[] = "a-b-c";
    GSString s(literal);
    EXPECT_EQ(s.ReplaceByte('-', '+', 0), 0);
    EXPECT_EQ(Text(s), "a+b+c");
    EXPECT_STREQ(literal, "a-b-c");

    GSString a = Bytes(Long("x y"));
    GSString b = a;
    EXPECT_EQ(b.ReplaceByte('#', '+', 0), 0); // no occurrence: the block stays shared
    EXPECT_EQ(a.Block(), b.Block());
    // Removing a byte is a write, so b gets its own block at this point and a keeps the blank.
    EXPECT_EQ(b.ReplaceByte(' ', 0, 0), 0);
    EXPECT_EQ(Text(a), Long("x y"));
    EXPECT_EQ(Text(b), Long("x y").erase(1, 1));
}

TEST(StringEditReplace, ReplaceAll)
{
    // After a replacement the search goes on behind the inserted text. In "aaaa" the first "aa"
    // becomes "a", the next match is the remaining "aa", and the result is "aa". A start of 1
    // passes over the "one" at index 0, and a start equal to the length finds nothing.
    struct Case
    {
        const char* text;
        const char* find;
        const char* replacement;
        std::int64_t start;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "a", 0, "aa"},
        {"aaa", "a", "aa", 0, "aaaaaa"}, // inserted text is never searched again
        {"one two one", "one", "1", 0, "1 two 1"},
        {"one two one", "one", "1", 1, "one two 1"},
        {"one two one", "one", "", 0, " two "},
        {"abc", "abcd", "x", 0, "abc"},
        {"abc", "c", "xyz", 3, "abc"},
        {"", "a", "b", 0, ""},
    };
    for (const Case& c : cases) {
        GSString s(c.text);
        EXPECT_EQ(s.ReplaceAll(GSString(c.find), GSString(c.replacement), c.start), 0);
        EXPECT_EQ(Text(s), c.expected) << c.text << " " << c.find << " " << c.replacement;
    }
}

TEST(StringEditReplace, ReplaceAllConvertsBothTextsToTheReceiversMark)
{
    GSString s = Bytes("caf\xE9 caf\xE9", GSString::kWindows1252);
    // The receiver holds e acute as the single byte E9, while the search text holds it as C3 A9.
    // Without the conversion nothing would match, and an unconverted replacement would put UTF-8
    // bytes into Windows-1252 text.
    EXPECT_EQ(s.ReplaceAll(GSString("\xC3\xA9"), GSString("\xC3\xA8"), 0), 0);
    EXPECT_EQ(Text(s), "caf\xE8 caf\xE8");
    EXPECT_EQ(s.Encoding(), GSString::kWindows1252);
}

// A text with a character the receiver's mark has no byte for cannot occur in it: what is left of
// it after the conversion is not replaced instead.
TEST(StringEditReplace, ReplaceAllOfATextTheMarkCannotHold)
{
    GSString s = Bytes("xaby", GSString::kWindows1252);
    // Dropping the pi would leave "ab", which does occur in "xaby" and would give "xZy". The
    // literal is split because a 'b' right after \x80 would be read as another hex digit.
    EXPECT_EQ(s.ReplaceAll(GSString("a\xCF\x80"
                                    "b"),
                           GSString("Z"), 0),
              0); // "a", Greek pi, "b"
    EXPECT_EQ(Text(s), "xaby");
}

TEST(StringEditReplace, ReplaceWord)
{
    GSString s("cat concat cat.");
    // Only whole words match: the start and end of the text, blanks and the full stop are
    // boundaries, while the "cat" in "concat" has a letter before it.
    EXPECT_EQ(s.ReplaceWord(GSString("cat"), GSString("dog")), 0);
    EXPECT_EQ(Text(s), "dog concat dog.");

    GSString longer("a b a");
    // The replacement contains the search word. The walk must continue after the inserted text, or
    // it would find its own insertions again.
    EXPECT_EQ(longer.ReplaceWord(GSString("a"), GSString("a a")), 0);
    EXPECT_EQ(Text(longer), "a a b a a");

    GSString none("concatenate");
    EXPECT_EQ(none.ReplaceWord(GSString("cat"), GSString("dog")), 0);
    EXPECT_EQ(Text(none), "concatenate");
}

// A replacement with an embedded NUL inserts the bytes before it; the replacing walks go on right
// after what was inserted, so no occurrence is passed over and no range reaches past the text.
TEST(StringEditReplace, ReplacementsWithAnEmbeddedNulGoOnAfterWhatWentIn)
{
    // Four bytes, of which only the 'b' goes in. If the walk stepped on by 4 instead of 1, it
    // would resume at index 4 of "b-a-a" and miss the 'a' at index 2.
    const GSString cut = Bytes(std::string{'b', '\0', 'c', 'd'});
    GSString s("a-a-a");
    EXPECT_EQ(s.ReplaceAll(GSString("a"), cut, 0), 0);
    EXPECT_EQ(Text(s), "b-b-b");

    GSString words("cat cat");
    EXPECT_EQ(words.ReplaceWord(GSString("cat"), cut), 0);
    EXPECT_EQ(Text(words), "b b");
}

TEST(StringEditReplace, ReplaceWordInRange)
{
    GSString s("cat cat cat");
    // One call replaces one word and returns the part of the range still to be searched. "tiger"
    // occupies 4 to 9, so the rest starts at 9 with 7 - 3 = 4 bytes. Passing the returned range
    // back in continues the walk, until the range is not found.
    GSRange rest = s.ReplaceWordInRange(GSString("cat"), GSString("tiger"), GSRange(4, 7));
    EXPECT_EQ(Text(s), "cat tiger cat");
    EXPECT_EQ(rest, GSRange(9, 4));
    rest = s.ReplaceWordInRange(GSString("cat"), GSString("x"), rest);
    EXPECT_EQ(Text(s), "cat tiger x");
    EXPECT_EQ(rest, GSRange(11, 0));
    EXPECT_TRUE(s.ReplaceWordInRange(GSString("dog"), GSString("x"), GSRange(0, 11)).IsNotFound());
    // The range covers "tiger " only. The "cat" at index 0 lies outside it and must not be used.
    EXPECT_TRUE(s.ReplaceWordInRange(GSString("cat"), GSString("x"), GSRange(4, 6)).IsNotFound());
}

TEST(StringEditReplace, KeysAndValues)
{
    GSString s("a c");
    // The list alternates keys and values: a becomes b and c becomes d. ReplaceValuesByKeys reads
    // the same list the other way round and restores the text.
    EXPECT_EQ(s.ReplaceKeysByValues(GSString("a|b|c|d"), '|', 0), 0);
    EXPECT_EQ(Text(s), "b d");
    EXPECT_EQ(s.ReplaceValuesByKeys(GSString("a|b|c|d"), '|', 0), 0);
    EXPECT_EQ(Text(s), "a c");
}

// ---- numbers in text ---------------------------------------------------------------------------

TEST(StringEditNumbers, SetInteger)
{
    GSString s = Bytes("old", GSString::kMacRoman);
    // The old text is replaced completely, but the string keeps its mark.
    s.SetInteger(-42);
    EXPECT_EQ(Text(s), "-42");
    EXPECT_EQ(s.Encoding(), GSString::kMacRoman);
    GSString t;
    t.SetInteger(0);
    EXPECT_EQ(Text(t), "0");
}

TEST(StringEditNumbers, SetIntegerAfterChar)
{
    // The digits after the last occurrence of the byte are replaced, so "a#1#22" becomes "a#1#4".
    // If that tail is empty or holds anything but digits, the byte and the number are appended, as
    // in "Layer##4". A byte of 0 means no separator: trailing digits are replaced, or the number
    // is simply appended.
    struct Case
    {
        const char* text;
        char byte;
        const char* expected;
    } cases[] = {
        {"Layer#3", '#', "Layer#4"},     {"Layer", '#', "Layer#4"}, {"Layer#", '#', "Layer##4"},
        {"Layer#3a", '#', "Layer#3a#4"}, {"a#1#22", '#', "a#1#4"},  {"Copy7", '\0', "Copy4"},
        {"Copy", '\0', "Copy4"},
    };
    for (const Case& c : cases) {
        GSString s(c.text);
        s.SetIntegerAfterChar(c.byte, 4);
        EXPECT_EQ(Text(s), c.expected) << c.text;
    }
}

TEST(StringEditNumbers, NextNumberedName)
{
    // An existing number counts only with the separator before it and the suffix after it; then it
    // goes up by one, but never to less than 2 ("Style 0" gives "Style 2"). With blank set, a
    // space precedes the number, and a nonempty separator not yet present is first added alone:
    // "Style", "Style copy", "Style copy 2". In "Item 51" with suffix "1" the number is 5, giving
    // "Item 61". With atEnd false the addition goes in front.
    struct Case
    {
        const char* name;
        const char* separator;
        const char* suffix;
        bool atEnd;
        bool blank;
        const char* expected;
    } cases[] = {
        {"Style", " ", "", true, false, "Style 2"},
        {"Style 2", " ", "", true, false, "Style 3"},
        {"Style 9", " ", "", true, false, "Style 10"},
        {"Style 0", " ", "", true, false, "Style 2"},
        {"Style2", " ", "", true, false, "Style2 2"},
        {"Style", "", "", true, false, "Style2"},
        {"Style7", "", "", true, false, "Style8"},
        {"Style", "", "", true, true, "Style 2"},
        {"Style 5", "", "", true, true, "Style 6"},
        {"Style", " copy", "", true, true, "Style copy"},
        {"Style copy", " copy", "", true, true, "Style copy 2"},
        {"Style copy 4", " copy", "", true, true, "Style copy 5"},
        {"Image (3)", " (", ")", true, false, "Image (4)"},
        {"Image", " (", ")", true, false, "Image (2)"},
        {"Item 5", " ", "1", true, false, "Item 5 21"},
        {"Item 51", " ", "1", true, false, "Item 61"},
        {"Name", "Copy of ", "", false, false, "Copy of 2Name"},
        {"", " ", "", true, false, " 2"},
    };
    for (const Case& c : cases) {
        GSString name(c.name);
        EXPECT_EQ(Text(name.NextNumberedName(GSString(c.separator), GSString(c.suffix), c.atEnd, c.blank)),
                  c.expected)
            << "'" << c.name << "' sep '" << c.separator << "' suffix '" << c.suffix << "'";
    }
}

TEST(StringEditNumbers, NextNumberedNameOfAHugeNumberStaysDefined)
{
    // Twenty nines do not fit in 64 bits. Only the kept prefix and the presence of something after
    // it are checked, not which number results.
    GSString name("Layer 99999999999999999999");
    GSString next = name.NextNumberedName(GSString(" "), GSString(), true, false);
    EXPECT_EQ(Text(next).rfind("Layer ", 0), 0u);
    EXPECT_GT(next.Length(), 6);
}

// ---- case --------------------------------------------------------------------------------------

TEST(StringEditCase, ChangeCase)
{
    GSString s("hello WORLD-wide");
    // The first argument selects lower case for the body of the words, and the second gives the
    // first letter of each word the opposite case. Each call returns a new string, so the same
    // source serves for all four combinations.
    EXPECT_EQ(Text(s.ChangeCase(true, true)), "Hello World-Wide");
    EXPECT_EQ(Text(s.ChangeCase(true, false)), "hello world-wide");
    EXPECT_EQ(Text(s.ChangeCase(false, false)), "HELLO WORLD-WIDE");
    EXPECT_EQ(Text(s.ChangeCase(false, true)), "hELLO wORLD-wIDE");
    EXPECT_EQ(Text(GSString("a&b,c:d;e f").ChangeCase(true, true)), "A&B,C:D;E F");
    // Accented letters are mapped as whole characters, not as bytes: C3 A9 becomes C3 89 at the
    // start of a word, and the reverse happens inside one.
    EXPECT_EQ(Text(GSString("\xC3\xA9t\xC3\xA9 \xC3\x89T\xC3\x89").ChangeCase(true, true)),
              "\xC3\x89t\xC3\xA9 \xC3\x89t\xC3\xA9");
    EXPECT_EQ(GSString().ChangeCase(true, true).Length(), 0);
}

TEST(StringEditCase, ResultIsUTF8WhateverTheSource)
{
    GSString roman = Bytes("caf\x8E", GSString::kMacRoman);
    GSString upper = roman.Uppercased();
    EXPECT_EQ(upper.Encoding(), GSString::kUTF8);
    // The source byte 8E is decoded from Mac Roman before mapping, so the one-byte letter comes
    // out as the two UTF-8 bytes C3 89.
    EXPECT_EQ(Text(upper), "CAF\xC3\x89");
    GSString lower = Bytes("ABC\xC9", GSString::kWindows1252).ChangeCase(true, false);
    EXPECT_EQ(lower.Encoding(), GSString::kUTF8);
    EXPECT_EQ(Text(lower), "abc\xC3\xA9");

    // Beyond U+FFFF nothing is mapped.
    GSString emoji("x\xF0\x9D\x90\x9A");
    EXPECT_EQ(Text(emoji.Uppercased()), "X\xF0\x9D\x90\x9A");
}

TEST(StringEditCase, LongTextsKeepTheirLength)
{
    std::string text;
    // Fifty times five bytes give 250, far more than a string holds without a block.
    for (int i = 0; i < 50; ++i)
        text += "word ";
    GSString s = Bytes(text);
    GSString title = s.ChangeCase(true, true);
    EXPECT_EQ(title.Length(), s.Length());
    EXPECT_EQ(Text(title).substr(0, 10), "Word Word ");
    EXPECT_GE(title.Capacity(), s.Capacity());
}

TEST(StringEditCase, ByteAndCharacterMapping)
{
    EXPECT_EQ(ToLowerByte('A'), 'a');
    EXPECT_EQ(ToUpperByte('z'), 'Z');
    EXPECT_EQ(ToUpperByte('1'), '1');
    // The cast is needed because plain char may be signed, and 0xE9 would then compare as a
    // negative number.
    EXPECT_EQ(static_cast<unsigned char>(ToLowerByte('\xC9')), 0xE9u); // Windows-1252 E acute
    EXPECT_EQ(static_cast<unsigned char>(ToUpperByte('\xE9')), 0xC9u);
    EXPECT_EQ(ToUpperCharacter(u'\u00E9'), u'\u00C9');
    EXPECT_EQ(ToLowerCharacter(u'\u0416'), u'\u0436');
    EXPECT_EQ(ToLowerCharacter(u'1'), u'1');
}

// The UTF-16 mirror of a UTF-8 text: unit offsets, conversions of positions and ranges both ways,
// and replacing ranges of units.

#include "foundation/string/GSUTF16Index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "a", U+00E9, U+1F600: 1 + 2 + 4 bytes, 4 units.
const char kMixed[] = "a\xC3\xA9\xF0\x9F\x98\x80";

std::vector<std::int64_t> Offsets(const GSUTF16Index& index)
{
    return std::vector<std::int64_t>(index.Offsets().begin(), index.Offsets().end());
}

std::u16string Units(const GSUTF16Index& index)
{
    return std::u16string(index.Units().begin(), index.Units().end());
}

std::string Bytes(const GSString& text)
{
    return std::string(text.ByteView());
}

void ExpectRange(GSRange got, std::int64_t location, std::int64_t length)
{
    EXPECT_EQ(got.location, location);
    EXPECT_EQ(got.length, length);
}

} // namespace

TEST(UTF16Index, MirrorsUnitsAndTheirByteOffsets)
{
    GSUTF16Index index;
    EXPECT_EQ(index.UnitCount(), 0);
    // An index that was never synced already holds the offset 0, the entry for the position after
    // the last unit. That is why the offsets number one more than the units.
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0}));

    ASSERT_EQ(index.Sync(GSString(kMixed)), 0);
    EXPECT_EQ(index.UnitCount(), 4);
    EXPECT_EQ(Units(index), std::u16string(u"a\u00E9\U0001F600"));
    // The second half of the surrogate pair gets its character's start plus 3, here 3 + 3 = 6. The
    // last entry, 7, is the length of the text in bytes.
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0, 1, 3, 6, 7}));
    EXPECT_EQ(index.ByteOffsetOfUnit(4), 7);
    EXPECT_EQ(index.ByteOffsetOfUnit(5), GSUTF16Index::kBadOffset);
    EXPECT_EQ(index.ByteOffsetOfUnit(-1), GSUTF16Index::kBadOffset);

    // 8-bit text: one byte per unit.
    GSString latin("caf\xE9", 4, GSString::kWindows1252);
    // Syncing again replaces the earlier content. Offsets count bytes of the source encoding, so
    // U+00E9 takes one byte here and two in the text above.
    ASSERT_EQ(index.Sync(latin), 0);
    EXPECT_EQ(Units(index), std::u16string(u"caf\u00E9"));
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0, 1, 2, 3, 4}));

    ASSERT_EQ(index.Sync(GSString()), 0);
    EXPECT_EQ(index.UnitCount(), 0);
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0}));
}

TEST(UTF16Index, LongTextsLeaveTheInlineRoom)
{
    std::string text;
    // 100 euro signs of three bytes and 200 single bytes make 500 bytes. The last character is an
    // x, so unit 299 starts at byte 499.
    for (int i = 0; i < 300; ++i)
        text += (i % 3 == 0) ? "\xE2\x82\xAC" : "x"; // the euro sign every third character
    GSUTF16Index index;
    ASSERT_EQ(index.Sync(GSString(text.data(), static_cast<std::int64_t>(text.size()), 100)), 0);
    ASSERT_EQ(index.UnitCount(), 300);
    EXPECT_EQ(index.ByteOffsetOfUnit(300), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(index.ByteOffsetOfUnit(299), static_cast<std::int64_t>(text.size()) - 1);
    ExpectRange(index.UnitRangeOfBytes(GSRange(3, -1)), 1, 299);
}

TEST(UTF16Index, ConvertsRangesBothWays)
{
    GSUTF16Index index;
    ASSERT_EQ(index.Sync(GSString(kMixed)), 0);

    // Units 1 and 2 are U+00E9 and the first half of the pair, so the range runs from byte 1 to
    // byte 6. Splitting a pair is accepted.
    ExpectRange(index.ByteRangeOfUnits(GSRange(1, 2)), 1, 5);
    ExpectRange(index.ByteRangeOfUnits(GSRange(2, -1)), 3, 4);
    ExpectRange(index.ByteRangeOfUnits(GSRange(4, 0)), 7, 0);
    // Refused are a negative start, a start beyond the 4 units, a negative length other than -1,
    // and an end at 5.
    for (GSRange bad : {GSRange(-1, 1), GSRange(5, 0), GSRange(1, -2), GSRange(3, 2)})
        EXPECT_TRUE(index.ByteRangeOfUnits(bad).IsNotFound()) << bad.location << "," << bad.length;

    ExpectRange(index.UnitRangeOfBytes(GSRange(1, 2)), 1, 1);
    ExpectRange(index.UnitRangeOfBytes(GSRange(1, 3)), 1, 2); // ends inside the emoji's first unit
    ExpectRange(index.UnitRangeOfBytes(GSRange(6, 1)), 3, 1); // 3 bytes into the four-byte character
    ExpectRange(index.UnitRangeOfBytes(GSRange(0, -1)), 0, 4);
    ExpectRange(index.UnitRangeOfBytes(GSRange(7, 0)), 4, 0);
    // A start must be one of the recorded offsets, so 2 and 4, which are not among them, are
    // refused. An end between two offsets is instead moved up to the next one, as with (1, 3)
    // above.
    for (GSRange bad : {GSRange(2, 1), GSRange(4, 1), GSRange(-1, 1), GSRange(8, 0), GSRange(0, -2)})
        EXPECT_TRUE(index.UnitRangeOfBytes(bad).IsNotFound()) << bad.location << "," << bad.length;
}

TEST(UTF16Index, ReplacingUnitsKeepsUnitsOffsetsAndTextTogether)
{
    GSUTF16Index index;
    ASSERT_EQ(index.Sync(GSString("abcd")), 0);
    GSString inserted;
    // One unit of width 1 replaced by a three-byte character: later offsets move by 2.
    const char16_t euro[] = {0x20AC};
    ExpectRange(index.ReplaceUnits(1, euro, GSRange(1, 1), inserted), 1, 1);
    EXPECT_EQ(Bytes(inserted), "\xE2\x82\xAC");
    EXPECT_EQ(Bytes(index.Text()), "a\xE2\x82\xAC"
                                   "cd");
    EXPECT_EQ(Units(index), std::u16string(u"a\u20ACcd"));
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0, 1, 4, 5, 6}));

    // A surrogate pair in place of two units, then a deletion.
    const char16_t pair[] = {0xD83D, 0xDE00};
    // The returned range counts bytes of the text before the change: c and d stood at bytes 4 and
    // 5, hence 4 and 2.
    ExpectRange(index.ReplaceUnits(2, pair, GSRange(2, 2), inserted), 4, 2);
    EXPECT_EQ(Bytes(index.Text()), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0, 1, 4, 7, 8}));
    // A count of 0 deletes: the two units removed covered 1 + 3 = 4 bytes. inserted must come back
    // empty rather than keep the text of the previous call.
    ExpectRange(index.ReplaceUnits(0, nullptr, GSRange(0, 2), inserted), 0, 4);
    EXPECT_FALSE(inserted.HasText());
    EXPECT_EQ(Bytes(index.Text()), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Offsets(index), std::vector<std::int64_t>({0, 3, 4}));

    // Insertion at the end, and an unpaired surrogate, which the text holds as a space.
    const char16_t lone[] = {u'x', 0xD800};
    ExpectRange(index.ReplaceUnits(2, lone, GSRange(2, 0), inserted), 4, 0);
    EXPECT_EQ(Bytes(index.Text()), "\xF0\x9F\x98\x80x ");
    // The units hold the space as well; if they kept the lone surrogate, they would no longer
    // mirror the text.
    EXPECT_EQ(Units(index), std::u16string(u"\U0001F600x "));
    EXPECT_EQ(index.ByteOffsetOfUnit(index.UnitCount()), index.Text().Length());
}

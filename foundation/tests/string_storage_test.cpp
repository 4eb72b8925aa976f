/*
 * Checks where GSString keeps its bytes and when it copies them. Short texts live inside the
 * object, longer ones in a reference-counted block that copies share, and literals are only
 * pointed at. A write first gives the string storage of its own, which keeps other strings and the
 * literal unchanged. The tests follow this through the storage mode, the capacity, the block
 * address and its retain count.
 */
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

GSString Repeat(char c, int n)
{
    std::string s(static_cast<std::size_t>(n), c);
    return GSString(s.c_str(), static_cast<std::int64_t>(s.size()), -2);
}

} // namespace

TEST(StringStorage, InlineUpTo45BytesThenBlockOf94)
{
    // Capacity includes the closing NUL. 46 letters need 47 bytes, and the block gets twice that,
    // 94.
    GSString s45 = Repeat('a', 45);
    EXPECT_EQ(s45.StorageMode(), GSString::kStorageInline);
    EXPECT_EQ(s45.Length(), 45);
    EXPECT_EQ(s45.Capacity(), 47);

    GSString s46 = Repeat('a', 46);
    EXPECT_EQ(s46.StorageMode(), GSString::kStorageBlock);
    EXPECT_EQ(s46.Capacity(), 94);
    EXPECT_EQ(s46.Length(), 46);
}

TEST(StringStorage, AppendingByteByByteFollowsTheGrowthRule)
{
    GSString s;
    // Growth gives twice the bytes needed, NUL included: 94 is full with 93 letters, so the next
    // one needs 95 and gets 190. The later steps are 2 x 191 and 2 x 383.
    std::vector<std::int64_t> capacities;
    for (int i = 0; i < 400; ++i) {
        char c = static_cast<char>('a' + i % 26);
        ASSERT_EQ(s.InsertBytes(s.Length(), &c, 1), 0);
        if (capacities.empty() || capacities.back() != s.Capacity())
            capacities.push_back(s.Capacity());
        if (i < 45) {
            EXPECT_EQ(s.StorageMode(), GSString::kStorageInline) << i;
        }
    }
    EXPECT_EQ(capacities, (std::vector<std::int64_t>{47, 94, 190, 382, 766}));
    EXPECT_EQ(s.Length(), 400);
    EXPECT_EQ(s.CString()[399], static_cast<char>('a' + 399 % 26));
    EXPECT_EQ(s.CString()[400], 0);
}

TEST(StringStorage, CopiesShareABlockUntilOneIsWritten)
{
    GSString a = Repeat('x', 100);
    GSString b = a;
    ASSERT_EQ(a.Block(), b.Block());
    EXPECT_EQ(a.Block()->RetainCount(), 2);

    char y = 'y';
    ASSERT_EQ(b.InsertBytes(0, &y, 1), 0);
    EXPECT_NE(a.Block(), b.Block());
    EXPECT_EQ(a.Block()->RetainCount(), 1);
    EXPECT_EQ(b.Block()->RetainCount(), 1);
    EXPECT_EQ(a.Length(), 100);
    EXPECT_EQ(b.Length(), 101);
    EXPECT_EQ(b.ByteAt(0), 'y');
    EXPECT_EQ(a.ByteAt(0), 'x');
}

TEST(StringStorage, LiteralsAreBorrowedAndNeverWritten)
{
    static const char literal[] = "hello";
    GSString s(literal);
    EXPECT_EQ(s.StorageMode(), GSString::kStorageBorrowed);
    EXPECT_EQ(s.CString(), literal);
    EXPECT_EQ(s.Encoding(), GSString::kUTF8);
    char c = '!';
    ASSERT_EQ(s.InsertBytes(5, &c, 1), 0);
    EXPECT_STREQ(s.CString(), "hello!");
    EXPECT_STREQ(literal, "hello");
    EXPECT_EQ(s.StorageMode(), GSString::kStorageInline);
}

TEST(StringStorage, TextsThatAreNotLiteralsAreCopied)
{
    // The array is not const, so its bytes may change after construction. The strcpy below does
    // that, and both strings must keep the old text.
    char buffer[16] = "temporary";
    GSString fromArray(buffer);
    const char* pointer = buffer;
    GSString fromPointer(pointer);
    std::strcpy(buffer, "changed!!");
    EXPECT_STREQ(fromArray.CString(), "temporary");
    EXPECT_STREQ(fromPointer.CString(), "temporary");
    EXPECT_NE(fromArray.StorageMode(), GSString::kStorageBorrowed);
    EXPECT_NE(fromPointer.StorageMode(), GSString::kStorageBorrowed);
}

TEST(StringStorage, ClearKeepsAPrivateBlockAndForgetsOtherTexts)
{
    GSString block = Repeat('b', 60);
    block.SetEncoding(GSString::kMacRoman);
    const auto* before = block.Block();
    block.Clear();
    EXPECT_EQ(block.Block(), before);
    EXPECT_EQ(block.Capacity(), 122); // 2 x 61 bytes needed
    EXPECT_EQ(block.Length(), 0);
    EXPECT_STREQ(block.CString(), "");
    EXPECT_EQ(block.Encoding(), GSString::kMacRoman);

    GSString borrowed("abc");
    borrowed.Clear();
    EXPECT_TRUE(borrowed.IsNull());
    GSString inlined = Repeat('i', 10);
    inlined.SetEncoding(GSString::kWindows1252);
    inlined.Clear();
    EXPECT_TRUE(inlined.IsNull());
    EXPECT_EQ(inlined.Encoding(), GSString::kWindows1252);

    // A shared block cannot be emptied in place, because the other string still reads it, so Clear
    // lets go of it.
    GSString shared = Repeat('s', 60);
    GSString other = shared;
    shared.Clear();
    EXPECT_TRUE(shared.IsNull());
    EXPECT_EQ(other.Length(), 60);
}

TEST(StringStorage, CountedConstructorMarks)
{
    // With -2 the bytes decide the mark: 100 if they are valid UTF-8, else 0. With -1 they decide
    // as well, but only if the length is also -1; abcde with length 5 gets 0. Marks from 0 up are
    // kept as given, whatever the bytes are.
    struct Case
    {
        const char* bytes;
        std::int64_t length;
        int encoding;
        std::int8_t mark;
    } cases[] = {
        {"abc\xFF\xFF", 5, -2, 0},
        {"abcde", 5, -2, 100},
        {"abc\xFF\xFF", 5, 1, 1},
        {"abcde", 5, 1, 1},
        {"gr\xC3\xBC\xC3\x9F", -1, -1, 100},
        {"gr\xFC", -1, -1, 0},
        {"abcde", 5, -1, 0},
        {"abcde", -1, 3, 3},
    };
    for (const auto& c : cases) {
        GSString s(c.bytes, c.length, c.encoding);
        EXPECT_EQ(s.Encoding(), c.mark) << c.bytes << " " << c.length << " " << c.encoding;
        EXPECT_STREQ(s.CString(), c.bytes);
    }
    GSString withNul("a\0b", 3, -2);
    EXPECT_EQ(withNul.Length(), 3);
    EXPECT_EQ(withNul.ByteAt(2), 'b');
}

TEST(StringStorage, NullAndEmptyTexts)
{
    GSString fromNull(static_cast<const char*>(nullptr));
    EXPECT_TRUE(fromNull.IsNull());
    EXPECT_EQ(fromNull.Encoding(), 0);
    GSString empty("");
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(empty.Encoding(), 100);
    EXPECT_EQ(GSString().ByteAt(0), 0u);
    GSString s("abc");
    EXPECT_EQ(s.ByteAt(3), 0u);
    EXPECT_EQ(GSString::EmptyString.Length(), 0);
    EXPECT_EQ(GSString::EmptyString.Encoding(), 100);
    // EmptyString has length 0 and the UTF-8 mark but no bytes, so a caller cannot read through
    // its CString as it can with an empty literal.
    EXPECT_EQ(GSString::EmptyString.CString(), nullptr);
}

TEST(StringStorage, AssignmentAndMoves)
{
    GSString a = Repeat('a', 80);
    GSString b("short");
    b = a;
    EXPECT_EQ(a.Block(), b.Block());
    GSString& alias = b;
    // Self-assignment must not lose the text by releasing the block before it is retained again.
    b = alias;
    EXPECT_EQ(b.Length(), 80);
    GSString c = std::move(b);
    EXPECT_EQ(c.Block(), a.Block());
    // The count covers a and c: the move took over the reference of b instead of adding one.
    EXPECT_EQ(a.Block()->RetainCount(), 2);
    c.AssignCString("x");
    EXPECT_STREQ(c.CString(), "x");
    c.AssignCString(nullptr);
    EXPECT_TRUE(c.IsNull());
    c.AssignChar(0);
    EXPECT_STREQ(c.CString(), "");
    c.AssignChar('q');
    EXPECT_STREQ(c.CString(), "q");
}

TEST(StringStorage, AssigningOwnTextIsSafe)
{
    GSString s = Repeat('z', 70);
    // The source points into the string's own storage, so the bytes must be taken before that
    // storage is released or overwritten.
    s.AssignCString(s.CString() + 10);
    EXPECT_EQ(s.Length(), 60);
    GSString t = Repeat('w', 20);
    t.AssignCString(t.CString() + 5);
    EXPECT_EQ(t.Length(), 15);
}

TEST(StringStorage, InsertInTheMiddleAndSyncAfterDirectWrites)
{
    GSString s("hello world");
    ASSERT_EQ(s.InsertBytes(5, ",", 1), 0);
    EXPECT_STREQ(s.CString(), "hello, world");
    // Here the capacity is the requested 200 itself, not twice the need.
    ASSERT_EQ(s.PrepareWrite(200, 200, true), 0);
    EXPECT_EQ(s.Capacity(), 200);
    char* bytes = s.WritableBytes();
    std::strcpy(bytes, "rewritten directly");
    // Writing through the pointer does not update the stored length. The sync finds it again from
    // the NUL, so it has to come before Length.
    s.SyncLengthAfterWrite();
    EXPECT_EQ(s.Length(), 18);
    s.MakeOwned();
    EXPECT_STREQ(s.CString(), "rewritten directly");

    GSString lit("literal");
    lit.MakeOwned();
    EXPECT_EQ(lit.StorageMode(), GSString::kStorageInline);
    EXPECT_STREQ(lit.CString(), "literal");
}

// Bit arrays: setting, clearing, counting and searching bits, the word layout, resizing and copies.

#include "foundation/containers/GSBitArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks an array whose bits lie in 32-bit words, bit i in word i / 32 at position i % 32.
// WithBits builds an array of n bits with the listed ones set, which a table of search and count
// cases runs through; the second test looks at the words directly. A search gives the first clear
// index at or after its start, or -1 when there is none.
GSBitArray WithBits(std::int64_t n, const std::vector<std::int64_t>& set)
{
    GSBitArray bits(n);
    for (std::int64_t i : set)
        bits.Set(i, 1);
    return bits;
}

} // namespace

TEST(BitArray, SearchAndCount)
{
    struct Case
    {
        const char* name;
        std::int64_t n;
        std::vector<std::int64_t> set;
        std::int64_t start;
        std::int64_t firstClear;
        std::int64_t count;
    };
    std::vector<std::int64_t> all;
    for (std::int64_t i = 0; i < 64; ++i)
        all.push_back(i);
    // In the case of 33 bits, the second word has 31 unused positions that are zero. They must not
    // be taken for clear bits, so the search from 32 gives -1.
    const Case cases[] = {
        {"bits 0, 1, 3 from 0", 64, {0, 1, 3}, 0, 2, 3},
        {"bits 0, 1, 3 from 4", 64, {0, 1, 3}, 4, 4, 3},
        {"all set", 64, all, 0, -1, 64},
        {"start at the end", 64, {}, 64, -1, 0},
        {"start past the end", 64, {}, 100, -1, 0},
        {"first word full",
         40,
         {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
          16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         0,
         32,
         32},
        {"last bit of 33", 33, {32}, 32, -1, 1},
        {"no bits", 0, {}, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSBitArray bits = WithBits(c.n, c.set);
        EXPECT_EQ(bits.FindFirstClear(c.start), c.firstClear);
        EXPECT_EQ(bits.CountSet(), c.count);
    }
}

TEST(BitArray, WordLayoutSetClearAndResize)
{
    GSBitArray bits(33);
    // Bits 0 to 31 fill one word, and bit 32 needs a second.
    EXPECT_EQ(bits.GetWordCount(), 2);
    bits.Set(32, 1);
    // Any nonzero value sets just the one bit: word 0 becomes 1 << 5, not 7 << 5.
    bits.Set(5, 7);
    EXPECT_EQ(bits.GetWords()[1], 1u);
    EXPECT_EQ(bits.GetWords()[0], 1u << 5);
    bits.Set(5, 0);
    EXPECT_EQ(bits.GetWords()[0], 0u);
    EXPECT_TRUE(bits.Get(32));
    // Indices outside the bits change nothing and read as 0.
    bits.Set(33, 1);
    bits.Set(-1, 1);
    // Index 33 would fit into the second word, but the limit is the number of bits, not the room
    // in the words.
    EXPECT_EQ(bits.GetWords()[1], 1u);
    EXPECT_FALSE(bits.Get(33));

    // A copy is its own; resizing clears every bit.
    GSBitArray copy = bits;
    bits.Resize(64);
    EXPECT_EQ(bits.CountSet(), 0);
    EXPECT_EQ(bits.GetWordCount(), 2);
    EXPECT_EQ(copy.CountSet(), 1);
    EXPECT_TRUE(copy.Get(32));

    // An array without bits has no words until it is resized.
    GSBitArray none;
    EXPECT_EQ(none.GetWordCount(), 0);
    EXPECT_EQ(none.GetWords(), nullptr);
    EXPECT_EQ(none.FindFirstClear(0), -1);
    none.Resize(3);
    none.Set(1, 1);
    EXPECT_EQ(none.FindFirstClear(0), 0);
    EXPECT_EQ(none.FindFirstClear(1), 2);
}

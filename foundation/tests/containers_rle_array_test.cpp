#include "foundation/containers/GSRLEArray.h"
#include "foundation/string/GSString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using CharRuns = GSRLEArray<char>;

// The runs as length and value pairs, e.g. "3a2b"; also checks that every position of a run
// reads the run's value.
std::string Describe(CharRuns& runs)
{
    std::string text;
    std::int64_t start = 0;
    for (std::int64_t i = 0; i < runs.RunCount(); ++i) {
        std::int64_t length = runs.RunLengthAt(i);
        char value = runs.ValueAt(start);
        for (std::int64_t p = start; p < start + length; ++p)
            EXPECT_EQ(runs.ValueAt(p), value) << p;
        text += std::to_string(length) + value;
        start += length;
    }
    EXPECT_EQ(runs.TotalLength(), start);
    return text;
}

// Runs built from a description such as "3a2b4c"; equal neighbours are not merged.
void Build(CharRuns& runs, const std::string& description)
{
    std::int64_t length = 0;
    for (char c : description) {
        if (c >= '0' && c <= '9') {
            length = length * 10 + (c - '0');
        } else {
            // Behind a separator run that is then deleted (without merging), so that equal
            // neighbours stay separate runs.
            std::int64_t at = runs.TotalLength();
            EXPECT_EQ(runs.Insert(at, '#', 1), 0);
            EXPECT_EQ(runs.Insert(at + 1, c, length), 0);
            EXPECT_EQ(runs.DeleteRange(GSRange(at, 1)), 0);
            length = 0;
        }
    }
}

} // namespace

TEST(ContainersRLEArray, EmptyArrayAndFirstInsertion)
{
    CharRuns runs;
    EXPECT_EQ(runs.TotalLength(), 0);
    std::int64_t offset = 77;
    GSRange range;
    EXPECT_EQ(runs.FindRun(0, &offset, &range), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(range, GSRange(-1, 0));
    offset = 77;
    EXPECT_EQ(runs.FindRun(1, &offset, &range), -1);
    EXPECT_EQ(offset, 77);
    EXPECT_TRUE(range.IsNotFound());
    EXPECT_THROW(runs.FindRun(-1), gs::bad_index);
    EXPECT_THROW(runs.ValueAt(0), gs::bad_index);

    EXPECT_EQ(runs.Insert(0, 'v', 5), 0);
    EXPECT_EQ(Describe(runs), "5v");
    EXPECT_EQ(runs.Insert(6, 'w', 1), 1);
    EXPECT_EQ(Describe(runs), "5v");
}

TEST(ContainersRLEArray, InsertLengthensOrSplits)
{
    struct Case
    {
        std::int64_t position;
        char value;
        std::int64_t count;
        const char* expected;
    } cases[] = {
        {4, 'b', 2, "3a4b4c"},                            // inside a run of the same value
        {3, 'a', 2, "5a2b4c"},                            // at a run's start, the previous run has the value
        {3, 'b', 1, "3a3b4c"},                            // at a run's start with its value
        {1, 'x', 2, "1a2x2a2b4c"},                        // inside a run: head, new run, tail
        {3, 'x', 1, "3a1x2b4c"},                          // between runs
        {0, 'x', 1, "1x3a2b4c"},   {9, 'c', 1, "3a2b5c"}, // at the end, the last run has the value
        {9, 'x', 2, "3a2b4c2x"},   {4, 'x', 0, "3a2b4c"}, // nothing to insert
    };
    for (const Case& c : cases) {
        CharRuns runs;
        Build(runs, "3a2b4c");
        EXPECT_EQ(runs.Insert(c.position, c.value, c.count), 0);
        EXPECT_EQ(Describe(runs), c.expected) << c.position << c.value;
    }

    CharRuns runs;
    Build(runs, "3a2b4c");
    EXPECT_EQ(runs.Insert(10, 'x', 1), 1);
    EXPECT_EQ(runs.Insert(2, 'x', -4), 1);
    EXPECT_EQ(runs.Insert(2, 'x', INT64_MAX), 1);
    EXPECT_THROW((void)runs.Insert(-1, 'x', 1), gs::bad_index);
    EXPECT_EQ(Describe(runs), "3a2b4c");
}

// An insertion that cannot get the storage it needs fails and leaves every run as it was; so does
// a replacement, which makes that room before it deletes anything. (The growth step asks for more
// elements than can be addressed as soon as the first block is full.)
TEST(ContainersRLEArray, FailedInsertionsLoseNothing)
{
    CharRuns runs(4, INT64_MAX / 2);
    ASSERT_EQ(runs.Insert(0, 'a', 3), 0);
    ASSERT_EQ(runs.Insert(3, 'b', 2), 0);
    ASSERT_EQ(runs.Insert(1, 'c', 1), 0);
    ASSERT_EQ(Describe(runs), "1a1c2a2b");
    EXPECT_EQ(runs.Insert(2, 'd', 1), 1); // a split needs two more runs
    EXPECT_EQ(Describe(runs), "1a1c2a2b");
    EXPECT_EQ(runs.Replace(GSRange(3, 2), 'e'), 1);
    EXPECT_EQ(Describe(runs), "1a1c2a2b");
    // Lengthening a run needs no room and still works.
    EXPECT_EQ(runs.Insert(2, 'c', 2), 0);
    EXPECT_EQ(Describe(runs), "1a3c2a2b");

    // A copy shares the storage; its failed insertion leaves both as they were.
    CharRuns copy = runs;
    EXPECT_EQ(copy.Insert(6, 'f', 1), 1);
    EXPECT_EQ(Describe(copy), "1a3c2a2b");
    EXPECT_EQ(Describe(runs), "1a3c2a2b");
}

TEST(ContainersRLEArray, RunRangesAndSplits)
{
    CharRuns runs;
    Build(runs, "3a2b4c");
    EXPECT_EQ(runs.RunRangeAt(4), GSRange(3, 2));
    EXPECT_EQ(runs.RunRangeAt(9), GSRange(8, 0));
    EXPECT_EQ(runs.RangeOfRun(2), GSRange(5, 4));
    EXPECT_EQ(runs.RangeOfRun(3), GSRange(9, 1));
    EXPECT_EQ(runs.RangeOfRun(7), GSRange(9, 1));

    struct Case
    {
        std::int64_t position, answer;
        bool split;
    } cases[] = {{4, 1, true}, {3, 0, false}, {0, -1, false}, {9, 2, false}, {10, -1, false}};
    for (const Case& c : cases) {
        CharRuns copy;
        Build(copy, "3a2b4c");
        bool split = !c.split;
        EXPECT_EQ(copy.SplitAt(c.position, split), c.answer) << c.position;
        EXPECT_EQ(split, c.split) << c.position;
        EXPECT_EQ(copy.RunCount(), c.split ? 4 : 3);
        if (c.split) {
            EXPECT_EQ(copy.RunLengthAt(1), 1);
            EXPECT_EQ(copy.RunLengthAt(2), 1);
        }
    }
    bool split = false;
    EXPECT_THROW(runs.SplitAt(-1, split), gs::bad_index);
}

TEST(ContainersRLEArray, DeleteRangeMergesOnlyWithTheFlag)
{
    CharRuns plain;
    Build(plain, "2a1b3a");
    EXPECT_EQ(plain.DeleteRange(GSRange(2, 1)), 0);
    EXPECT_EQ(Describe(plain), "2a3a");

    CharRuns merging;
    Build(merging, "2a1b3a");
    merging.SetMergeFlag(true);
    EXPECT_EQ(merging.DeleteRange(GSRange(2, 1)), 0);
    EXPECT_EQ(Describe(merging), "5a");

    CharRuns runs;
    Build(runs, "3a2b4c");
    EXPECT_EQ(runs.DeleteRange(GSRange(1, 5)), 0); // part of a, all of b, part of c
    EXPECT_EQ(Describe(runs), "1a3c");
    EXPECT_EQ(runs.DeleteRange(GSRange(4, 1)), 1);
    EXPECT_EQ(runs.DeleteRange(GSRange(1, 0)), 0);
    EXPECT_EQ(Describe(runs), "1a3c");

    // Past the end: what was reached is shortened or removed, then the error.
    CharRuns past;
    Build(past, "3a2b");
    EXPECT_THROW((void)past.DeleteRange(GSRange(1, 10)), gs::bad_index);
    EXPECT_EQ(Describe(past), "1a");
}

TEST(ContainersRLEArray, LongestRunRangeMergesEqualNeighbours)
{
    CharRuns runs;
    Build(runs, "2a3a1b");
    EXPECT_EQ(runs.RunCount(), 3);
    EXPECT_EQ(runs.LongestRunRange(0, GSRange(1, 2)), GSRange(1, 2));
    EXPECT_EQ(runs.RunCount(), 2); // merged for good
    EXPECT_EQ(Describe(runs), "5a1b");

    CharRuns later;
    Build(later, "2a3a1b");
    EXPECT_EQ(later.LongestRunRange(3, GSRange(0, 6)), GSRange(0, 5));
    EXPECT_EQ(Describe(later), "5a1b");

    CharRuns apart;
    Build(apart, "2a3b");
    EXPECT_EQ(apart.LongestRunRange(0, GSRange(0, 5)), GSRange(0, 2));
    EXPECT_EQ(apart.LongestRunRange(1, GSRange(3, 2)), GSRange::NotFound());
    EXPECT_EQ(apart.RunCount(), 2);
}

TEST(ContainersRLEArray, ValuesAreWrittenThroughPrivateStorage)
{
    CharRuns runs;
    Build(runs, "3a2b");
    CharRuns copy(runs);
    EXPECT_TRUE(copy.HasSameRuns(runs));
    copy.ValueAt(4) = 'z';
    EXPECT_EQ(Describe(copy), "3a2z");
    EXPECT_EQ(Describe(runs), "3a2b");
    EXPECT_TRUE(copy.HasSameRuns(runs)); // values are not compared
    ASSERT_EQ(copy.Insert(0, 'q', 1), 0);
    EXPECT_FALSE(copy.HasSameRuns(runs));
    EXPECT_TRUE(CharRuns().HasSameRuns(CharRuns(0, -100)));
    EXPECT_THROW(runs.ValueAt(5), gs::bad_index);

    EXPECT_EQ(runs.Replace(GSRange(1, 3), 'r'), 0);
    EXPECT_EQ(Describe(runs), "1a3r1b");
    EXPECT_EQ(runs.Replace(GSRange(7, 1), 'r'), 1);
    EXPECT_EQ(runs.Replace(GSRange(5, 0), 'e'), 0); // no positions: nothing inserted
    EXPECT_EQ(Describe(runs), "1a3r1b");
}

TEST(ContainersRLEArray, EnumeratorWalksTheRunsOfARange)
{
    CharRuns runs;
    Build(runs, "3a2b4c");
    struct Case
    {
        GSRange range;
        const char* expected;
    } cases[] = {
        {GSRange(1, 6), "1+2a3+2b5+2c"},
        {GSRange(0, 9), "0+3a3+2b5+4c"},
        {GSRange(7, 100), "7+2c"},
        {GSRange(-5, 2), ""},
        {GSRange(9, 3), ""},
        {GSRange(4, 0), ""},
    };
    for (const Case& c : cases) {
        GSRLEArrayEnumerator<char> e(runs, c.range);
        std::string seen;
        while (e.Next())
            seen += std::to_string(e.CurrentRange().location) + "+" +
                    std::to_string(e.CurrentRange().length) + e.CurrentValue();
        EXPECT_EQ(seen, c.expected) << c.range.location;
    }

    // A change between steps makes the enumerator look the run up again.
    GSRLEArrayEnumerator<char> e(runs, GSRange(0, 9));
    ASSERT_TRUE(e.Next());
    ASSERT_EQ(runs.Insert(4, 'x', 1), 0);
    ASSERT_TRUE(e.Next());
    EXPECT_EQ(e.CurrentRange(), GSRange(3, 1));
    EXPECT_EQ(e.CurrentValue(), 'b');
}

TEST(ContainersRLEArray, StringValues)
{
    GSRLEArray<GSString> runs;
    std::string long1(50, 'k');
    ASSERT_EQ(runs.Insert(0, GSString(long1.c_str(), 50, -1), 4), 0);
    ASSERT_EQ(runs.Insert(2, GSString("mid"), 2), 0);
    ASSERT_EQ(runs.Insert(1, GSString(long1.c_str(), 50, -1), 1), 0); // same text, other storage: lengthens
    EXPECT_EQ(runs.RunCount(), 3);
    EXPECT_EQ(runs.RunLengthAt(0), 3);
    EXPECT_EQ(runs.ValueAt(4).Compare(GSString("mid")), 0);
    EXPECT_EQ(runs.ValueAt(6).Length(), 50);
    runs.SetMergeFlag(true);
    EXPECT_EQ(runs.DeleteRange(GSRange(3, 2)), 0);
    EXPECT_EQ(runs.RunCount(), 1);
    EXPECT_EQ(runs.TotalLength(), 5);
}

/*
 * Works through tables of integer ranges, float ranges and range sets, each range written as
 * location and length with an exclusive end, so {0, 5} covers 0 to 4. The set tests build a
 * GSRangeArray with Set, edit it, and copy it back through Ranges to compare the whole content at
 * once. ShiftForInsertion and ShiftForDeletion only move, stretch or cut the ranges that exist,
 * while AdjustForEdit also adds the edited stretch to the set.
 */
#include "foundation/containers/GSRange.h"
#include "foundation/containers/GSRangeArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(Range, IntersectionAndUnion)
{
    struct Case
    {
        // Ranges that touch still intersect, in an empty range at the meeting point: {0, 10} and
        // {10, 5} give {10, 0}. With a gap the intersection is NotFound, while the union spans the
        // gap.
        GSRange a, b, intersection, uni;
    } cases[] = {
        {{0, 10}, {10, 5}, {10, 0}, {0, 15}},
        {{0, 10}, {11, 5}, GSRange::NotFound(), {0, 16}},
        {{5, 10}, {0, 8}, {5, 3}, {0, 15}},
        {{2, 3}, {0, 10}, {2, 3}, {0, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GSRange::Intersection(c.a, c.b), c.intersection);
        EXPECT_EQ(GSRange::Intersection(c.b, c.a), c.intersection);
        EXPECT_EQ(GSRange::Union(c.a, c.b), c.uni);
    }
    EXPECT_EQ(GSRange::Union(GSRange::NotFound(), GSRange(4, 2)), GSRange(4, 2));
    EXPECT_EQ(GSRange::Union(GSRange(4, 2), GSRange::NotFound()), GSRange(4, 2));
    // The end 4 + 6 = 10 stays fixed, so moving the start to 7 leaves a length of 3.
    EXPECT_EQ(GSRange::SetStartKeepingEnd(GSRange(4, 6), 7), GSRange(7, 3));
}

TEST(Range, IntersectionOfHugeRangesDoesNotOverflow)
{
    // Ends beyond the 64-bit range count as its limit.
    EXPECT_EQ(GSRange::Intersection({INT64_MAX - 5, 100}, {0, INT64_MAX}), GSRange(INT64_MAX - 5, 5));
    // The end lies below the smallest 64-bit value. A sum that wrapped around would become a huge
    // positive end and seem to overlap {0, 5}.
    EXPECT_EQ(GSRange::Intersection({INT64_MIN, -10}, {0, 5}), GSRange::NotFound());
    EXPECT_EQ(GSRange(INT64_MAX, 1).ClampedEnd(), INT64_MAX);
    EXPECT_EQ(GSRange(-4, 10).ClampedEnd(), 6);
}

TEST(Range, FloatRanges)
{
    // The range goes to the nearer side: from 8 it is 2 up to 10 but 12 down to -4. In the next
    // case, from 1, the way down is 5 and the way up 9.
    EXPECT_EQ(GSFloatRange::MoveOutOf({8, 4}, {0, 10}), GSFloatRange(10, 4));
    EXPECT_EQ(GSFloatRange::MoveOutOf({1, 4}, {0, 10}), GSFloatRange(-4, 4));
    EXPECT_EQ(GSFloatRange::MoveOutOf({10, 4}, {0, 10}), GSFloatRange(10, 4));
    GSFloatRange r(0, 10);
    // IntersectWith changes the range itself and returns the length of the overlap, or
    // kNotFoundLocation if there is none. The later case overlaps from 4 to 10 and returns 6.
    EXPECT_EQ(r.IntersectWith({11, 2}), GSFloatRange::kNotFoundLocation);
    EXPECT_TRUE(r.IsNotFound());
    r.UnionWith({3, 1});
    EXPECT_EQ(r, GSFloatRange(3, 1));
    GSFloatRange s(0, 10);
    EXPECT_EQ(s.IntersectWith({4, 20}), 6.0f);
}

// ---- range sets ---------------------------------------------------------------------------------

namespace {

// The callers list ranges in ascending order without overlap; an Append that does not return 0
// fails the test.
GSRangeArray Set(std::initializer_list<GSRange> ranges)
{
    GSRangeArray set;
    for (const GSRange& r : ranges)
        EXPECT_EQ(set.Append(r), 0);
    return set;
}

std::vector<GSRange> Ranges(const GSRangeArray& set)
{
    return std::vector<GSRange>(set.begin(), set.end());
}

} // namespace

TEST(RangeArray, InsertionsAndDeletionsMoveTheRanges)
{
    struct Case
    {
        const char* what;
        bool insertion;
        GSRange edit;
        std::vector<GSRange> expected;
    } cases[] = {
        {"insert before the second", true, {10, 3}, {{0, 5}, {23, 5}}},
        {"insert at the end of the first", true, {5, 3}, {{0, 8}, {23, 5}}},
        {"insert in front of everything", true, {0, 2}, {{0, 7}, {22, 5}}},
        {"delete cutting the first", false, {3, 4}, {{0, 3}, {16, 5}}},
        {"delete the whole first", false, {0, 5}, {{15, 5}}},
        {"delete into the second", false, {18, 4}, {{0, 5}, {18, 3}}},
        {"delete behind everything", false, {30, 4}, {{0, 5}, {20, 5}}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh set, since the shifts change it in place.
        GSRangeArray set = Set({{0, 5}, {20, 5}});
        if (c.insertion)
            set.ShiftForInsertion(c.edit);
        else
            set.ShiftForDeletion(c.edit);
        EXPECT_EQ(Ranges(set), c.expected) << c.what;
    }
    GSRangeArray set = Set({{0, 5}, {10, 5}});
    set.ShiftForDeletion({3, 4});
    // The deletion covers 3 to 6: the first range loses its last two positions, and the second
    // moves from 10 to 6.
    EXPECT_EQ(Ranges(set), (std::vector<GSRange>{{0, 3}, {6, 5}}));
}

TEST(RangeArray, EditsAddTheirStretch)
{
    GSRangeArray between = Set({{0, 5}, {20, 5}});
    // The second argument is the change in length. Nothing is replaced at 6 and 4 positions are
    // added, so {6, 4} joins the set and the range at 20 moves to 24.
    ASSERT_EQ(between.AdjustForEdit({6, 0}, 4), 0);
    EXPECT_EQ(Ranges(between), (std::vector<GSRange>{{0, 5}, {6, 4}, {24, 5}}));

    GSRangeArray atEnd = Set({{0, 5}, {20, 5}});
    // Position 5 is the exclusive end of the first range, so the new stretch touches it and is
    // merged into {0, 9}.
    ASSERT_EQ(atEnd.AdjustForEdit({5, 0}, 4), 0);
    EXPECT_EQ(Ranges(atEnd), (std::vector<GSRange>{{0, 9}, {24, 5}}));

    // A replacement reaching from the first range to the second joins them.
    GSRangeArray joined = Set({{0, 5}, {10, 5}});
    // The stretch {4, 6} keeps its length and covers 4 to 9, closing the gap between 5 and 10.
    ASSERT_EQ(joined.AdjustForEdit({4, 6}, 0), 0);
    EXPECT_EQ(Ranges(joined), (std::vector<GSRange>{{0, 15}}));

    // A deletion leaves nothing to add; the ranges behind it move.
    GSRangeArray shrunk = Set({{0, 5}, {20, 5}});
    ASSERT_EQ(shrunk.AdjustForEdit({8, 4}, -4), 0);
    EXPECT_EQ(Ranges(shrunk), (std::vector<GSRange>{{0, 5}, {16, 5}}));

    GSRangeArray empty;
    ASSERT_EQ(empty.AdjustForEdit({3, 0}, 2), 0);
    EXPECT_EQ(Ranges(empty), (std::vector<GSRange>{{3, 2}}));
}

TEST(RangeArray, LookupsAndSubtraction)
{
    GSRangeArray set = Set({{0, 5}, {20, 5}});
    struct Case
    {
        // The index is -1 outside the ranges, as at 5, just past the first one. countUpTo counts
        // ranges that start at or before the position, so 19 gives 1 and 20 gives 2.
        std::int64_t position, index, countUpTo;
    } cases[] = {{-1, -1, 0}, {0, 0, 1}, {4, 0, 1}, {5, -1, 1}, {19, -1, 1}, {20, 1, 2}, {30, -1, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(set.IndexOfRangeAt(c.position), c.index) << c.position;
        EXPECT_EQ(set.CountRangesUpTo(c.position), c.countUpTo) << c.position;
    }
    EXPECT_EQ(GSRangeArray().CountRangesUpTo(7), 0);

    GSRangeArray single = Set({{0, 10}});
    // A hole inside one range splits it in two, so a subtraction can make the set longer.
    ASSERT_EQ(single.SubtractRange({2, 2}), 0);
    EXPECT_EQ(Ranges(single), (std::vector<GSRange>{{0, 2}, {4, 6}}));

    // Ranges inside go, ranges cut at one end shrink, ranges the subtraction does not reach stay.
    GSRangeArray several = Set({{0, 5}, {8, 2}, {12, 6}, {30, 2}});
    // Removes 3 to 14: {0, 5} is cut to {0, 3}, {8, 2} disappears, and {12, 6} keeps only 15 to
    // 17.
    ASSERT_EQ(several.SubtractRange({3, 12}), 0);
    EXPECT_EQ(Ranges(several), (std::vector<GSRange>{{0, 3}, {15, 3}, {30, 2}}));

    set.MoveRangeBy(1, -2);
    // GetRange hands out a reference into the set, so the write changes the stored range.
    set.GetRange(0).length = 4;
    EXPECT_EQ(Ranges(set), (std::vector<GSRange>{{0, 4}, {18, 5}}));
    // With two ranges the valid indices are 0 and 1; the count itself and negative values throw.
    EXPECT_THROW(set.MoveRangeBy(2, 1), gs::bad_index);
    EXPECT_THROW(set.GetRange(-1), gs::bad_index);
}

/*
 * Checks ranges given as start and length, integer and float, through intersection, union, moving
 * the start and moving one range out of another.
 */
#include "ui/controls/GSRange.h"

#include <gtest/gtest.h>

TEST(Range, IntersectionAndUnion)
{
    // Ranges that only touch, as 0 to 10 and 10 to 15, share an empty range at 10. A gap of one
    // gives NotFound, while the union still spans it.
    struct Case
    {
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
    EXPECT_EQ(GSRange::SetStartKeepingEnd(GSRange(4, 6), 7), GSRange(7, 3));
}

TEST(Range, FloatRanges)
{
    // The shorter way out wins: from 8, going 2 right to 10 beats 12 left to -4.
    EXPECT_EQ(GSFloatRange::MoveOutOf({8, 4}, {0, 10}), GSFloatRange(10, 4));
    EXPECT_EQ(GSFloatRange::MoveOutOf({1, 4}, {0, 10}), GSFloatRange(-4, 4));
    EXPECT_EQ(GSFloatRange::MoveOutOf({10, 4}, {0, 10}), GSFloatRange(10, 4));
    GSFloatRange r(0, 10);
    EXPECT_EQ(r.IntersectWith({11, 2}), GSFloatRange::kNotFoundLocation);
    EXPECT_TRUE(r.IsNotFound());
    r.UnionWith({3, 1});
    EXPECT_EQ(r, GSFloatRange(3, 1));
    GSFloatRange s(0, 10);
    // The answer is the common length: 4 to 10 gives 6.
    EXPECT_EQ(s.IntersectWith({4, 20}), 6.0f);
}

// Point accumulators: the weighted average over a window and the minimum-distance thinning, with
// their edge cases.

#include "geometry/editor/GSPointAccumulator.h"

#include "foundation/settings/GSDeclaredSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = GSTPoint<float>;

GSTabletRecord Pressure(float pressure)
{
    GSTabletRecord record;
    record.values[0] = pressure;
    return record;
}

TEST(AveragePointAccumulator, WindowOfPlainMeansAndWeights)
{
    GSAveragePointAccumulator average;
    EXPECT_FALSE(average.IsActive());
    average.SetParameters(4, 1.0f);
    ASSERT_TRUE(average.IsActive());
    average.Reset();
    average.Start({10, 10}, Pressure(0.5f));
    P out;
    GSTabletRecord tablet;
    // Right after the start the window holds the start position only.
    ASSERT_TRUE(average.Add({10, 10}, Pressure(0.5f), &out, &tablet));
    EXPECT_EQ(out, (P{10, 10}));
    // Weight 1: the plain mean of the last four positions.
    const P positions[4] = {{0, 0}, {4, 0}, {8, 4}, {12, 8}};
    for (P p : positions)
        ASSERT_TRUE(average.Add(p, Pressure(1.0f), &out, &tablet));
    EXPECT_NEAR(out.x, 6.0f, 1e-5f);
    EXPECT_NEAR(out.y, 3.0f, 1e-5f);
    EXPECT_NEAR(tablet.values[0], 1.0f, 1e-5f);

    // A small weight favours the newest position; a weight above 1 acts as 1 (never negative
    // weights that could cancel out).
    GSAveragePointAccumulator sharp;
    sharp.SetParameters(4, 0.01f);
    sharp.Reset();
    for (P p : positions)
        ASSERT_TRUE(sharp.Add(p, Pressure(1.0f), &out, &tablet));
    EXPECT_GT(out.x, 11.0f);
    GSAveragePointAccumulator large;
    large.SetParameters(4, 3.0f);
    large.Reset();
    for (P p : positions)
        ASSERT_TRUE(large.Add(p, Pressure(1.0f), &out, &tablet));
    EXPECT_NEAR(out.x, 6.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(out.y));
    // Half weight weighs by age rank: 1, 2, 3, 4 (normalised by 10).
    GSAveragePointAccumulator ranked;
    ranked.SetParameters(4, 0.5f);
    ranked.Reset();
    for (P p : positions)
        ASSERT_TRUE(ranked.Add(p, Pressure(1.0f), &out, &tablet));
    EXPECT_NEAR(out.x, (0 * 1 + 4 * 2 + 8 * 3 + 12 * 4) / 10.0f, 1e-4f);
}

TEST(MinimumDistancePointAccumulator, GathersHoldsBackAndTurns)
{
    GSMinimumDistancePointAccumulator thin(2.0f);
    ASSERT_TRUE(thin.IsActive());
    thin.Reset();
    thin.Start({0, 0}, Pressure(1.0f));
    P out;
    GSTabletRecord tablet;
    // Positions 1.5 apart from the last output are gathered silently.
    EXPECT_FALSE(thin.Add({1.5f, 0}, Pressure(1.0f), &out, &tablet));
    EXPECT_FALSE(thin.Add({1.5f, 1.0f}, Pressure(0.5f), &out, &tablet));
    // One 10 away emits the mean of the gathered ones and, being more than 4 from that, is held.
    ASSERT_TRUE(thin.Add({10, 0}, Pressure(1.0f), &out, &tablet));
    EXPECT_NEAR(out.x, 1.5f, 1e-5f);
    EXPECT_NEAR(out.y, 0.5f, 1e-5f);
    EXPECT_NEAR(tablet.values[0], 0.75f, 1e-5f);
    P held;
    EXPECT_EQ(thin.Flush(&held, false, &tablet), (P{10, 0}));
    EXPECT_EQ(thin.Flush(&held, false, &tablet), kNoAccumulatedPoint);

    // A position that moves back towards the last output ends the gathering.
    GSMinimumDistancePointAccumulator back(2.0f);
    back.Reset();
    back.Start({0, 0}, Pressure(1.0f));
    EXPECT_FALSE(back.Add({1.8f, 0}, Pressure(1.0f), &out, &tablet));
    EXPECT_FALSE(back.Add({1.9f, 0}, Pressure(1.0f), &out, &tablet));
    ASSERT_TRUE(back.Add({-1, 0}, Pressure(1.0f), &out, &tablet));
    EXPECT_NEAR(out.x, 1.85f, 1e-5f);
    // The sums were reset: at the end of the stroke nothing is left to flush.
    EXPECT_EQ(back.Flush(&held, true, &tablet), kNoAccumulatedPoint);
}

TEST(MinimumDistancePointAccumulator, TheEndOfAStrokeFollowsTheSetting)
{
    P out, last;
    GSTabletRecord tablet;
    for (int closeUp = 0; closeUp <= 1; ++closeUp) {
        gsDrawCloseUp.Set(static_cast<std::int16_t>(closeUp));
        GSMinimumDistancePointAccumulator thin(2.0f);
        thin.Reset();
        thin.Start({0, 0}, Pressure(1.0f));
        EXPECT_FALSE(thin.Add({1, 0}, Pressure(1.0f), &out, &tablet));
        EXPECT_FALSE(thin.Add({1.5f, 0}, Pressure(1.0f), &out, &tablet));
        P flushed = thin.Flush(&last, true, &tablet);
        if (closeUp) {
            EXPECT_NEAR(flushed.x, 1.25f, 1e-5f);
            EXPECT_EQ(last, flushed);
        } else {
            EXPECT_EQ(flushed, kNoAccumulatedPoint);
        }
    }
    gsDrawCloseUp.Set(0);
    EXPECT_FLOAT_EQ(GetDrawMinimumMouseOffset(), 2.0f);
}

} // namespace

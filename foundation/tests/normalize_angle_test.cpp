// Angle wrapping in float and double precision.

#include "foundation/services/GSMathHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

TEST(NormalizeAngle, DoubleWrapsIntoOneTurn)
{
    struct Case
    {
        double angle;
        bool keepFullTurn;
        double expected;
    };
    const Case cases[] = {
        {7 * kPi, true, kPi},
        {-kPi / 2, false, 1.5 * kPi},
        {kTwoPi - 1e-6, false, -1e-6},
        {kTwoPi - 1e-6, true, kTwoPi - 1e-6},
        {kTwoPi, true, kTwoPi},
        {kTwoPi, false, 0},
        {0, false, 0},
        {-200000, true, 0},
        {-200000, false, 0},
        {200000, true, kTwoPi},
        {200000, false, 0},
        {std::numeric_limits<double>::quiet_NaN(), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_NEAR(NormalizeAngle(c.angle, c.keepFullTurn), c.expected, 1e-9);
    }
}

TEST(NormalizeAngle, FloatUsesItsOwnFullTurn)
{
    EXPECT_NEAR(NormalizeAngle(7 * 3.1415927f, true), 3.1415927f, 1e-5f);
    EXPECT_EQ(NormalizeAngle(200000.0f, true), 6.2831855f);
    EXPECT_EQ(NormalizeAngle(200000.0f, false), 0.0f);
    EXPECT_EQ(NormalizeAngle(std::numeric_limits<float>::quiet_NaN(), false), 0.0f);
    EXPECT_EQ(NormalizeAngle(-1e9f, false), 0.0f);
    float wrapped = NormalizeAngle(-0.5f, false);
    EXPECT_NEAR(wrapped, 6.2831855f - 0.5f, 1e-6f);
}

// Large angles lose no precision: the turns are taken off in double precision (subtracting the
// float turn again and again drifted, 100000 gave 4.88). The expected values are the exact
// remainders by the float form's full turn 6.2831855.
TEST(NormalizeAngle, FloatKeepsLargeAnglesExact)
{
    const double turn = 6.2831854820251465; // 6.2831855f
    for (float angle : {100000.0f, 99999.5f, 54321.25f, 7777.75f, -99999.0f, -31.25f}) {
        SCOPED_TRACE(angle);
        double expected = std::fmod(static_cast<double>(angle), turn);
        if (expected < 0)
            expected += turn;
        EXPECT_NEAR(NormalizeAngle(angle, true), expected, 1e-6);
    }
    EXPECT_NEAR(NormalizeAngle(100000.0f, true), 3.10305, 1e-5);
    // Whole turns above one turn stay a full turn when it is kept, and become 0 when it is not.
    EXPECT_EQ(NormalizeAngle(4 * 6.2831855f, true), 6.2831855f);
    EXPECT_EQ(NormalizeAngle(4 * 6.2831855f, false), 0.0f);
    EXPECT_EQ(NormalizeAngle(-2 * 6.2831855f, true), 0.0f);
}

} // namespace

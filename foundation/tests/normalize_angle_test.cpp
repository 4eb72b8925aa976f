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

} // namespace

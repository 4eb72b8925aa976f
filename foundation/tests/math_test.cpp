// Numeric helpers, the random generator, curve sampling and the start-up lookup tables. Expected
// values are worked out by hand or by a separate float32 emulation of the stated formulas.

#include "foundation/services/GSMathHelpers.h"
#include "foundation/services/GSMathTables.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class MathTablesTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The lookup tables must be filled before a test
    // reads them, and 0 is the result for success.
    static void SetUpTestSuite() { ASSERT_EQ(BuildMathTables(), 0); }
};

TEST(MathHelpers, ToleranceComparisons)
{
    // The bound lies between the two differences, 0.000009 and 0.00002.
    EXPECT_TRUE(NearlyEqual(1.0, 1.000009));
    EXPECT_FALSE(NearlyEqual(1.0, 1.00002));
    EXPECT_TRUE(NearlyEqual(1.0f, 1.000005f));
    EXPECT_FALSE(NearlyEqual(0.0f, 0.001f));
    EXPECT_TRUE(NearlyEqual(std::nan(""), 1.0)); // a difference that is not a number counts as equal
    // The tolerance is 1e-5 times the larger magnitude: 2e6 gives 20 whatever the sign. Below
    // magnitude 1 it stops shrinking, so 0.1 and 0.2 still give 1e-5.
    EXPECT_DOUBLE_EQ(RelativeTolerance(1e6, 0.0), 10.0);
    EXPECT_DOUBLE_EQ(RelativeTolerance(-2e6, 1e6), 20.0);
    EXPECT_DOUBLE_EQ(RelativeTolerance(0.1, 0.2), 1e-5);
    // At 1e6 the tolerance is about 10, so a difference of 9 passes and one of 11 does not.
    EXPECT_TRUE(NearlyEqualRelative(1e6, 1e6 + 9.0));
    EXPECT_FALSE(NearlyEqualRelative(1e6, 1e6 + 11.0));
    EXPECT_TRUE(NearlyEqualRelative(1e6f, 1e6f + 8.0f));
}

TEST(MathHelpers, InterpolateAngleTakesTheShortWay)
{
    // From 6.0 to 0.2 the short way crosses 2 pi: 6 + (0.2 + 2 pi - 6) / 2.
    EXPECT_NEAR(InterpolateAngle(6.0, 0.2, 0.5), 6.241592653589793, 1e-12);
    EXPECT_NEAR(InterpolateAngle(6.0f, 0.2f, 0.5f), 6.2415926f, 1e-5f);
    // From 0.2 to 6.0 the short way goes below 0.
    EXPECT_NEAR(InterpolateAngle(0.2, 6.0, 0.5), 0.2 - (0.2 + 2 * kPi - 6.0) / 2, 1e-12);
    // The difference is less than half a turn, so this is plain interpolation: 1 + 0.25 x 1.
    EXPECT_NEAR(InterpolateAngle(1.0, 2.0, 0.25), 1.25, 1e-12);
}

TEST(MathHelpers, RoundingAndIntegers)
{
    // The quotient gets 0.49 added and is then floored: 7.4 / 5 + 0.49 = 1.97 gives 1 x 5, and 7.6
    // / 5 + 0.49 = 2.01 gives 2 x 5.
    EXPECT_EQ(RoundToMultiple(7.4, 5.0), 5.0);
    EXPECT_EQ(RoundToMultiple(7.6, 5.0), 10.0);
    EXPECT_EQ(RoundToMultiple(2.5, 1.0), 2.0); // the 0.49 rule
    // The floor also holds below zero: -1.52 + 0.49 = -1.03 goes down to -2, which times 5 is -10.
    EXPECT_EQ(RoundToMultiple(-7.6f, 5.0f), -10.0f);
    EXPECT_EQ(RoundToLong(2.51), 3);
    EXPECT_EQ(RoundToLong(-2.5), -3); // floor(-2.01)
    // Values that do not fit 32 bits, and NaN, give INT32_MIN; here even a value that is too large
    // and positive does.
    EXPECT_EQ(RoundToLong(3e9), INT32_MIN);
    EXPECT_EQ(RoundToLong(std::nan("")), INT32_MIN);

    struct Log2Case
    {
        std::uint32_t n;
        std::int32_t expected;
    };
    // Zero has no logarithm and gives 0, the same as 1. The last value has its top bit set, so it
    // must be treated as unsigned to give 31.
    for (Log2Case c :
         {Log2Case{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9}, {1024, 10}, {0xFFFFFFFFu, 31}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(FloorLog2(c.n), c.expected);
    }

    // The nearest integer, halves up: sqrt(2) = 1.41, sqrt(3) = 1.73, sqrt(6) = 2.45, sqrt(7) = 2.65.
    struct SqrtCase
    {
        std::int32_t n;
        std::int32_t expected;
    };
    // The pairs 2 and 3, 6 and 7, 12 and 13 lie on either side of a half: sqrt(12) = 3.46 goes
    // down to 3 and sqrt(13) = 3.61 goes up to 4. Negative input gives 0.
    for (SqrtCase c : {SqrtCase{0, 0},
                       {1, 1},
                       {2, 1},
                       {3, 2},
                       {6, 2},
                       {7, 3},
                       {12, 3},
                       {13, 4},
                       {16, 4},
                       {536870911, 23170},
                       {-5, 0}}) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(RoundedSqrt(c.n), c.expected);
    }
    // Against the floating-point rounding for a stretch of values.
    for (std::int32_t n = 1; n < 20000; n += 7)
        EXPECT_EQ(RoundedSqrt(n),
                  static_cast<std::int32_t>(std::floor(std::sqrt(static_cast<double>(n)) + 0.5)))
            << n;

    // The sum is count x (first + last) / 2. In 1 to 4 the ends add up to an odd 5, and in 1 to 3
    // the count is an odd 3, so halving a fixed one of the two factors first would lose a half in
    // one of these cases.
    EXPECT_EQ(SumOfRange(1, 4), 10);
    EXPECT_EQ(SumOfRange(1, 3), 6);
    EXPECT_EQ(SumOfRange(5, 5), 5);
    EXPECT_EQ(SumOfRange(-3, 3), 0);
    EXPECT_EQ(SumOfRange(-4, -1), -10);
    EXPECT_EQ(SumOfRange(1, 100), 5050);
}

TEST(MathHelpers, CatmullRomWeightsSumToOne)
{
    double w[4];
    CatmullRomWeights(0.5, w);
    EXPECT_DOUBLE_EQ(w[0], -0.0625);
    EXPECT_DOUBLE_EQ(w[1], 0.5625);
    EXPECT_DOUBLE_EQ(w[2], 0.5625);
    EXPECT_DOUBLE_EQ(w[3], -0.0625);
    // At the start of the interval the whole weight is on the second sample, so the curve passes
    // through it.
    CatmullRomWeights(0.0, w);
    EXPECT_DOUBLE_EQ(w[1], 1.0);
    float f[4];
    CatmullRomWeights(0.25f, f);
    EXPECT_NEAR(f[0] + f[1] + f[2] + f[3], 1.0f, 1e-6f);
}

TEST(MathHelpers, SampleCubicAndLinear)
{
    const float ramp[] = {0, 1, 2, 3};
    EXPECT_FLOAT_EQ(SampleCubic(0.5f, 4, ramp), 1.5f); // linear data is reproduced exactly
    // Near the ends the repeated end sample bends the curve: at x = 0.1 (t = 0.3 in the first
    // interval) w2 + 2 w3 = 0.2895 - 0.063; at x = 0.9 (t = 0.7 in the last) w0 + 2 w1 + 3 (w2 + w3).
    EXPECT_NEAR(SampleCubic(0.1f, 4, ramp), 0.2265f, 1e-5f);
    EXPECT_NEAR(SampleCubic(0.9f, 4, ramp), 2.7735f, 1e-5f);
    // Input below 0 and NaN both give the first sample, and 1 gives the last, without an index
    // outside the array.
    EXPECT_EQ(SampleCubic(-1.0f, 4, ramp), 0.0f);
    EXPECT_EQ(SampleCubic(kNaN, 4, ramp), 0.0f);
    EXPECT_EQ(SampleCubic(1.0f, 4, ramp), 3.0f);
    EXPECT_FLOAT_EQ(SampleLinear(0.5f, 4, ramp), 1.5f);

    // Curved data: samples of x^2 at 0, 1/3, 2/3, 1; between the inner samples at t = 0.5 the
    // weights (-1/16, 9/16, 9/16, -1/16) give (9 (1/9 + 4/9) - 0 - 1) / 16 = 0.25.
    const float square[] = {0.0f, 1.0f / 9, 4.0f / 9, 1.0f};
    EXPECT_NEAR(SampleCubic(0.5f, 4, square), 0.25f, 1e-6f);
    // The straight line between the inner samples gives (1/9 + 4/9) / 2 = 0.278, clearly apart
    // from the cubic 0.25.
    EXPECT_NEAR(SampleLinear(0.5f, 4, square), 2.5f / 9, 1e-6f);

    // Fewer than four samples are interpolated linearly instead of reading past the array.
    const float two[] = {0, 10};
    EXPECT_FLOAT_EQ(SampleCubic(0.25f, 2, two), 2.5f);
    const float three[] = {0, 10, 40};
    // The position is 0.75 x 2 = 1.5, halfway between 10 and 40.
    EXPECT_FLOAT_EQ(SampleCubic(0.75f, 3, three), 25.0f);
    const float one[] = {7};
    EXPECT_EQ(SampleCubic(0.5f, 1, one), 7.0f);
    EXPECT_EQ(SampleLinear(0.5f, 1, one), 7.0f);
    // Without samples the input comes back.
    EXPECT_EQ(SampleCubic(0.5f, 0, nullptr), 0.5f);
    EXPECT_EQ(SampleLinear(0.5f, 0, nullptr), 0.5f);
}

TEST(MathHelpers, SchlickBiasAndGain)
{
    // Worked by hand from c = (1 - 2t)(1/g - 2).
    EXPECT_DOUBLE_EQ(SchlickGain(0.5, 0.25), 0.25);
    // Here c = 0.5 x 2 = 1 and the result is t / (c + 1) = 0.25 / 2. In the next line t lies above
    // one half, c is -1, and (c - t) / (c - 1) = -1.75 / -2 = 0.875.
    EXPECT_DOUBLE_EQ(SchlickGain(0.25, 0.25), 0.125);
    EXPECT_DOUBLE_EQ(SchlickGain(0.25, 0.75), 0.875);
    EXPECT_FLOAT_EQ(SchlickGain(0.25f, 0.25f), 0.125f);
    EXPECT_DOUBLE_EQ(SchlickBias(0.5, 0.5), 0.5);
    // The divisor is (1 / (1 - 0.8) - 2) x (1 - 0.25) + 1 = 3 x 0.75 + 1 = 3.25.
    EXPECT_NEAR(SchlickBias(0.25, 0.8), 0.25 / 3.25, 1e-12);
    // p is held inside [0.001, 0.999].
    EXPECT_DOUBLE_EQ(SchlickBias(0.25, 2.0), SchlickBias(0.25, 0.999));
    EXPECT_DOUBLE_EQ(SchlickBias(0.25, -1.0), SchlickBias(0.25, 0.001));

    EXPECT_DOUBLE_EQ(HalvingsFromFactor(0.5), 1.0);
    EXPECT_DOUBLE_EQ(HalvingsFromFactor(0.25), 2.0);
    // The result is -log2 of the factor, which is held between 0.001 and 0.999. Thus 0 gives
    // log2(1000) instead of infinity, 1 gives slightly more than 0, and NaN ends up at the lower
    // limit.
    EXPECT_NEAR(HalvingsFromFactor(0.0), 9.965784284662087, 1e-12);
    EXPECT_NEAR(HalvingsFromFactor(1.0), 0.0014434168696687186, 1e-12);
    EXPECT_NEAR(HalvingsFromFactor(std::nan("")), 9.965784284662087, 1e-12);
    EXPECT_DOUBLE_EQ(FactorFromHalvings(2.0), 0.25);
    EXPECT_FLOAT_EQ(FactorFromHalvings(3.0f), 0.125f);
}

TEST(MathHelpers, RandomSequence)
{
    // The seed is shared by the whole program, so it is put back at the end to leave later draws
    // unaffected.
    std::uint32_t saved = GetRandomSeed();
    SetRandomSeed(0);
    EXPECT_EQ(NextRandom(), 6172u); // 12345 >> 1
    SetRandomSeed(4385737);         // the start value
    const std::uint32_t expected[] = {1936058727u, 1546377975u, 1313913982u, 960675266u, 1579886317u};
    for (std::uint32_t value : expected)
        EXPECT_EQ(NextRandom(), value);
    SetRandomSeed(7);
    std::uint32_t first = NextRandom();
    SetRandomSeed(7);
    EXPECT_EQ(NextRandom(), first);
    // The state is shifted right by one before it is returned, so the top bit is never set.
    EXPECT_LE(first, 0x7FFFFFFFu);
    SetRandomSeed(saved);
}

// Band workers seed their dithering from the shared generator at the same time: every value of the
// sequence is handed out exactly once, none twice and none lost.
TEST(MathHelpers, RandomDrawsFromManyThreadsShareOneSequence)
{
    const std::uint32_t saved = GetRandomSeed();
    constexpr int kThreads = 8, kDraws = 20000;
    SetRandomSeed(99);
    std::vector<std::uint32_t> expected(kThreads * kDraws);
    for (auto& v : expected)
        v = NextRandom();
    // Starting again from the same seed makes the threads draw the very values just collected in
    // expected.
    SetRandomSeed(99);
    // Each thread writes to its own vector, sized before the threads start, so only the generator
    // itself is shared.
    std::vector<std::vector<std::uint32_t>> drawn(kThreads, std::vector<std::uint32_t>(kDraws));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&drawn, t] {
            for (auto& v : drawn[static_cast<std::size_t>(t)])
                v = NextRandom();
        });
    // The threads hold a reference to drawn, so they must all have ended before it is read.
    for (auto& thread : threads)
        thread.join();
    std::vector<std::uint32_t> all;
    for (const auto& d : drawn)
        all.insert(all.end(), d.begin(), d.end());
    // Which thread gets which value varies from run to run, so both lists are sorted. Sorting
    // keeps duplicates, so a value drawn twice or lost still makes the lists differ.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    SetRandomSeed(saved);
}

TEST_F(MathTablesTest, FastAtan2Octants)
{
    // The arguments are y first, then x, as in std::atan2.
    EXPECT_FLOAT_EQ(FastAtan2(1.0f, 0.0f), static_cast<float>(kPi / 2));
    EXPECT_FLOAT_EQ(FastAtan2(0.0f, -1.0f), static_cast<float>(kPi));
    // With both arguments 0 there is no direction; the result is that of equal arguments, pi / 4,
    // where std::atan2 would give 0.
    EXPECT_FLOAT_EQ(FastAtan2(0.0f, 0.0f), static_cast<float>(kPi / 4));
    EXPECT_FLOAT_EQ(FastAtan2(1.0f, 1.0f), static_cast<float>(kPi / 4));
    EXPECT_EQ(FastAtan2(0.0f, 1.0f), 0.0f);
    // Every direction within the table's resolution of the true angle in [0, 2 pi).
    for (int degree = 0; degree < 360; degree += 5) {
        // The small offset keeps the directions off the axes and diagonals, and the last one, 355
        // degrees, still stays below a full turn.
        double angle = degree * kPi / 180 + 0.01;
        // The length 3 shows that only the ratio of the two values counts.
        auto x = static_cast<float>(3 * std::cos(angle));
        auto y = static_cast<float>(3 * std::sin(angle));
        EXPECT_NEAR(FastAtan2(y, x), angle, 0.003) << degree;
    }
    EXPECT_EQ(FastAtan2(kNaN, 1.0f), 0.0f);
    float infinite = std::numeric_limits<float>::infinity();
    // Infinity divided by infinity is NaN, so no particular angle is expected, only a result in a
    // sensible range.
    float result = FastAtan2(infinite, infinite);
    EXPECT_TRUE(result >= 0.0f && result <= 7.0f);
}

TEST_F(MathTablesTest, UnitTables)
{
    EXPECT_EQ(ByteToUnitTable[0], 0.0f);
    EXPECT_FLOAT_EQ(ByteToUnitTable[255], 1.0f);
    // The table runs past 255 and is not clamped, so index 256 lies just above 1 here and just
    // below 0, at 1 - 256/255, in the inverse table.
    EXPECT_FLOAT_EQ(ByteToUnitTable[256], 256.0f / 255);
    EXPECT_FLOAT_EQ(ByteToUnitInverseTable[0], 1.0f);
    EXPECT_FLOAT_EQ(ByteToUnitInverseTable[256], -0.003921569f);
    EXPECT_EQ(RampTable[0], 0.0f);
    EXPECT_EQ(RampTable[256], 256.0f);
    EXPECT_EQ(WordToUnitTable[0], 0.0f);
    EXPECT_EQ(WordToUnitTable[32768], 0.5000076293945312f);
    EXPECT_EQ(WordToUnitTable[65535], 1.0f); // 65535 x 65537 / 2^32 rounds to 1 in float
    EXPECT_EQ(AtanTable[0], 0.0f);
    // Entry i is atan(i / 511), so the last index, 511, gives atan(1) = pi / 4.
    EXPECT_FLOAT_EQ(AtanTable[1], 0.0019569445867091417f);
    EXPECT_FLOAT_EQ(AtanTable[255], 0.4628645181655884f);
    EXPECT_FLOAT_EQ(AtanTable[511], 0.7853981852531433f);
}

TEST_F(MathTablesTest, SquareRootTables)
{
    struct Case
    {
        int index;
        std::int32_t expected;
    };
    // Entry i is sqrt(i x 255) rounded, which maps 0 to 255 onto itself: sqrt(64 x 255) = 127.7
    // gives 128.
    for (Case c : {Case{0, 0}, {1, 16}, {64, 128}, {128, 181}, {200, 226}, {255, 255}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Sqrt8Table[c.index], c.expected);
    }
    // The same with 65535 as the full scale: sqrt(1 x 65535) = 255.998 gives 256, and sqrt(1000 x
    // 65535) = 8095.4 gives 8095.
    for (Case c : {Case{0, 0},
                   {1, 256},
                   {2, 362},
                   {100, 2560},
                   {1000, 8095},
                   {32768, 46341},
                   {65534, 65534},
                   {65535, 65535}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(Sqrt16Table[c.index], c.expected);
    }
}

TEST_F(MathTablesTest, CubicWeightTables)
{
    // Rows from a float32 emulation of the weight formulas with the w1 corrections.
    EXPECT_FLOAT_EQ(CubicWeightTable[100][0], -0.0724230706691742f);
    EXPECT_FLOAT_EQ(CubicWeightTable[100][1], 0.7054607272148132f);
    EXPECT_FLOAT_EQ(CubicWeightTable[100][2], 0.4137694239616394f);
    EXPECT_FLOAT_EQ(CubicWeightTable[100][3], -0.046807195991277695f);
    // The integer weights are in units of 1/256. Row 0 puts everything on the second sample and
    // row 255 everything on the third, so row i stands for the position i / 255.
    const std::int32_t row0[] = {0, 256, 0, 0};
    const std::int32_t row100[] = {-18, 180, 106, -12};
    const std::int32_t row128[] = {-15, 143, 144, -16};
    const std::int32_t row255[] = {0, 0, 256, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(CubicWeightTableInt[0][k], row0[k]);
        EXPECT_EQ(CubicWeightTableInt[100][k], row100[k]);
        EXPECT_EQ(CubicWeightTableInt[128][k], row128[k]);
        EXPECT_EQ(CubicWeightTableInt[255][k], row255[k]);
    }
    for (int i = 0; i < 256; ++i) {
        const std::int32_t* w = CubicWeightTableInt[i];
        // The sum must be exactly 256: four equal samples, weighted and divided by 256, then come
        // back unchanged.
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], 256) << i;
        const float* f = CubicWeightTable[i];
        EXPECT_NEAR(f[0] + f[1] + f[2] + f[3], 1.0f, 1e-6f) << i;
    }
}

TEST_F(MathTablesTest, ScaleByteTableBlendsBytes)
{
    struct Case
    {
        int level;
        int difference;
        int expected;
    };
    // Entries are difference x level / 255, rounded and stored modulo 256: -100 x 77 / 255 = -30.2
    // becomes -30, stored as 226.
    for (Case c : {Case{128, 255, 128},
                   {128, -255, 128},
                   {1, -1, 0},
                   {255, -255, 1},
                   {77, 100, 30},
                   {77, -100, 226},
                   {200, -3, 254},
                   {0, -255, 0},
                   {255, 255, 255}}) {
        SCOPED_TRACE(c.level);
        SCOPED_TRACE(c.difference);
        // Differences run from -255 to 255, so adding 255 turns them into column indexes from 0 to
        // 510.
        EXPECT_EQ(ScaleByteTable[c.level][c.difference + 255], c.expected);
    }
    // d + table[l][s - d + 255] modulo 256 is the blend d + (s - d) l / 255, rounded.
    for (int l = 0; l < 256; l += 15) {
        for (int s = 0; s < 256; s += 17) {
            for (int d = 0; d < 256; d += 13) {
                // The mask undoes the wrapped negative entries: with d = 100 and an entry of 226,
                // 326 & 0xFF = 70, which is 100 - 30.
                int blended = (d + ScaleByteTable[l][s - d + 255]) & 0xFF;
                double exact = d + (s - d) * l / 255.0;
                // Rounding accounts for up to 0.5; the rest is slack for inexact table entries.
                EXPECT_LE(std::abs(blended - exact), 0.52) << l << " " << s << " " << d;
            }
        }
    }
}

// A curve that samples the square of its input.
struct SquareCurve
{
    // Places the first sample at 0 and the last at 1, which needs a count of at least 2 because
    // the step divides by count - 1.
    void Sample(std::int32_t count, float* out) const
    {
        for (std::int32_t i = 0; i < count; ++i) {
            float x = static_cast<float>(i) / static_cast<float>(count - 1);
            out[i] = x * x;
        }
    }
};

TEST(CurveSampleTable, SamplesCurvesAndBytes)
{
    CurveSampleTable empty;
    // A table without samples already reports the default count, so the count does not tell
    // whether data is present; sampling it gives 0.
    EXPECT_EQ(empty.GetCount(), 256);
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.SampleLinear(0.5f), 0.0f);

    // The curve is sampled at the default 256 points, hence 255 intervals and a step of 1/255.
    CurveSampleTable curve{SquareCurve()};
    EXPECT_FLOAT_EQ(curve.GetStep(), 1.0f / 255);
    EXPECT_EQ(curve.GetScale(), 255.0f);
    EXPECT_NEAR(curve.SampleCubic(0.5f), 0.25f, 1e-5f);
    EXPECT_NEAR(curve.SampleLinear(0.3f), 0.09f, 1e-4f);
    // Input above 1 gives the last sample.
    EXPECT_EQ(curve.SampleLinear(2.0f), 1.0f);

    std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(255 - i);
    CurveSampleTable inverted;
    inverted.SetFromBytes(256, bytes);
    EXPECT_NEAR(inverted.SampleLinear(0.25f), 0.75f, 1e-5f);
    // Maps the range 0 to 1 onto 0.2 to 0.6: the first sample, 1, becomes 0.2 + 1 x 0.4 = 0.6.
    inverted.Rescale(0.2f, 0.6f);
    EXPECT_NEAR(inverted.SampleLinear(0.0f), 0.6f, 1e-6f);
    EXPECT_NEAR(inverted.SampleLinear(1.0f), 0.2f, 1e-6f);

    // A short table of bytes: fewer than four samples interpolate linearly.
    const std::uint8_t three[] = {0, 255, 0};
    CurveSampleTable tent;
    tent.SetFromBytes(3, three);
    EXPECT_EQ(tent.GetCount(), 3);
    // The position is 0.25 x 2 = 0.5, halfway between samples 0 and 1.
    EXPECT_NEAR(tent.SampleCubic(0.25f), 0.5f, 1e-6f);
    EXPECT_NEAR(tent.SampleCubic(0.5f), 1.0f, 1e-6f);
}

TEST(CurveSampleTable, OutsideSamplesAreOnlyRead)
{
    float outside[] = {0.0f, 0.5f, 1.0f, 1.0f, 0.0f};
    CurveSampleTable table;
    table.SetExternal(5, outside);
    EXPECT_TRUE(table.IsExternal());
    // Five samples make four intervals: 0.125 x 4 = 0.5 lies midway between 0 and 0.5.
    EXPECT_NEAR(table.SampleLinear(0.125f), 0.25f, 1e-6f);
    table.Rescale(1.0f, 2.0f); // outside samples stay as they are
    EXPECT_EQ(outside[1], 0.5f);
    // Copying a table with outside samples copies only the pointer, so the array must outlive the
    // copy as well.
    CurveSampleTable copy = table;
    EXPECT_EQ(copy.GetData(), outside);
    table.Detach();
    EXPECT_EQ(table.GetData(), nullptr);

    // A copy of own samples uses its own storage.
    CurveSampleTable own{SquareCurve()};
    CurveSampleTable ownCopy = own;
    EXPECT_NE(ownCopy.GetData(), own.GetData());
    // Doubles the samples of this table only; with shared storage the copy would also read 2 at
    // its end.
    own.Rescale(0.0f, 2.0f);
    EXPECT_NEAR(own.SampleLinear(1.0f), 2.0f, 1e-6f);
    EXPECT_NEAR(ownCopy.SampleLinear(1.0f), 1.0f, 1e-6f);
}

} // namespace

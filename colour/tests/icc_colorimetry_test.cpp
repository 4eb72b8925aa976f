// White points and colour temperature, compared with values computed independently (Bradford with
// an exact matrix inverse, Robertson's published examples, the CIE daylight and Planckian loci).

#include "colour/icc/GSColorimetry.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ICCColorimetry, BradfordAdaptation)
{
    const float d65[3] = {0.95047f, 1.0f, 1.08883f};
    const float d50[3] = {0.9642f, 1.0f, 0.8249f};
    float m[9];
    float ratio[3];
    BradfordAdaptationMatrix(d65, d50, m, ratio);
    const float expected[9] = {1.047840f,  0.022898f,  -0.050181f, 0.029554f, 0.990492f,
                               -0.017066f, -0.009246f, 0.015063f,  0.751839f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], expected[i], 2e-5f) << i;
    EXPECT_NEAR(ratio[0], 0.95047f / 0.9642f, 1e-6f);
    EXPECT_NEAR(ratio[2], 1.08883f / 0.8249f, 1e-6f);
    // The source white goes to the destination white.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m[3 * i] * d65[0] + m[3 * i + 1] * d65[1] + m[3 * i + 2] * d65[2], d50[i], 1e-4f) << i;
    // Equal whites give the identity up to the rounding of the stored inverse.
    BradfordAdaptationMatrix(d50, d50, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], i % 4 == 0 ? 1.0f : 0.0f, 1e-5f) << i;
}

TEST(ICCColorimetry, CorrelatedColourTemperature)
{
    struct Case
    {
        float xy[2];
        std::int32_t kelvin;
    } cases[] = {
        {{0.3127f, 0.3290f}, 6503},
        {{0.3457f, 0.3585f}, 5000},
        {{0.6f, 0.3f}, -1},
        // No number, and a chromaticity just past the isotemperature line of mired 0, whose
        // crossing lies at a mired of about 5e-7 (some 2e12 K): no temperature.
        {{std::numeric_limits<float>::quiet_NaN(), 0.33f}, -1},
        {{0.33f, std::numeric_limits<float>::quiet_NaN()}, -1},
        {{std::numeric_limits<float>::infinity(), 0.3f}, -1},
        {{0.23987104f, 0.234036133f}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrelatedColorTemperature(c.xy), c.kelvin) << c.xy[0] << ", " << c.xy[1];
}

TEST(ICCColorimetry, WhiteOfTemperature)
{
    float xyz[3], xy[2];
    // Daylight below 7000 K: D50 and D65.
    WhiteForTemperature(5003, xyz);
    XYZToChromaticity(xyz, xy);
    EXPECT_NEAR(xy[0], 0.3457f, 5e-4f);
    EXPECT_NEAR(xy[1], 0.3585f, 5e-4f);
    EXPECT_EQ(xyz[1], 1.0f);
    WhiteForTemperature(6504, xyz);
    XYZToChromaticity(xyz, xy);
    EXPECT_NEAR(xy[0], 0.3127f, 5e-4f);
    EXPECT_NEAR(xy[1], 0.3291f, 5e-4f);
    // Above 7000 K the second daylight polynomial: D75 is (0.2990, 0.3149).
    WhiteForTemperature(7504, xyz);
    XYZToChromaticity(xyz, xy);
    EXPECT_NEAR(xy[0], 0.2990f, 5e-4f);
    EXPECT_NEAR(xy[1], 0.3149f, 5e-4f);
    // Planckian locus: illuminant A (2856 K) is about (0.4476, 0.4074); 1000 K counts as 1666 K.
    WhiteForTemperature(2856, xyz);
    XYZToChromaticity(xyz, xy);
    EXPECT_NEAR(xy[0], 0.4476f, 2e-3f);
    EXPECT_NEAR(xy[1], 0.4074f, 2e-3f);
    float low[3], floor[3];
    WhiteForTemperature(1000, low);
    WhiteForTemperature(1666, floor);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(low[i], floor[i]);
}

TEST(ICCColorimetry, ChromaticityConversions)
{
    float xy[2];
    const float black[3] = {0, 0, 0};
    XYZToChromaticity(black, xy);
    EXPECT_FLOAT_EQ(xy[0], 0.3464f);
    EXPECT_FLOAT_EQ(xy[1], 0.3516f);

    float xyz[3];
    const float d65[2] = {0.3127f, 0.3290f};
    ChromaticityToXYZ(d65, xyz);
    EXPECT_NEAR(xyz[0], 0.95046f, 1e-4f);
    EXPECT_EQ(xyz[1], 1.0f);
    EXPECT_NEAR(xyz[2], 1.08906f, 1e-4f);
    const float onAxis[2] = {0.4f, 0.0f};
    ChromaticityToXYZ(onAxis, xyz);
    EXPECT_EQ(xyz[0], 0.4f);
    EXPECT_EQ(xyz[1], 0.0f);
    const float origin[2] = {0.0f, 0.0f};
    ChromaticityToXYZ(origin, xyz);
    EXPECT_EQ(xyz[2], 1.0f);
    // A sum above 1 is scaled down first.
    const float outside[2] = {0.8f, 0.8f};
    ChromaticityToXYZ(outside, xyz);
    EXPECT_FLOAT_EQ(xyz[0], 1.0f);
    EXPECT_FLOAT_EQ(xyz[2], 0.0f);

    float sum[3] = {2.0f, 1.0f, 1.0f};
    NormalizeXYZSum(sum);
    EXPECT_FLOAT_EQ(sum[0], 0.5f);
    float none[3] = {0.0f, -1.0f, 0.5f};
    NormalizeXYZSum(none);
    EXPECT_EQ(none[1], -1.0f);
}

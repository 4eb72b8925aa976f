// Luminance, saturation and chroma of one colour and the operations that set them.

#include "picture/blend/GSColorComponents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectTriple(const float* c, float a, float b, float d)
{
    EXPECT_NEAR(c[0], a, 1e-6f);
    EXPECT_NEAR(c[1], b, 1e-6f);
    EXPECT_NEAR(c[2], d, 1e-6f);
}

TEST(ColourComponents, SetLumShiftsAndClipsTowardTheLuminance)
{
    float red[3] = {1.0f, 0.0f, 0.0f};
    SetLum(red, 0.5f);
    ExpectTriple(red, 1.0f, 0.2857143f, 0.2857143f);
    float dark[3] = {0.5f, 0.5f, 0.5f}, light[3] = {0.5f, 0.5f, 0.5f};
    SetLum(dark, -0.25f);
    SetLum(light, 1.5f);
    ExpectTriple(dark, 0.0f, 0.0f, 0.0f);
    ExpectTriple(light, 1.0f, 1.0f, 1.0f);
}

TEST(ColourComponents, ClipColorNeverDividesByADifferenceThatRoundingEmptied)
{
    // Near-greys whose single-precision luminance equals their largest (or smallest) component
    // while the other extreme differs by a unit in the last place: the divisor of the clipping is 0
    // although the degenerate test says the colour is not grey. The result is white (black), never
    // a NaN or a colour outside 0..1.
    int found = 0;
    for (float x : {1.1f, 1.25f, 1.5f, 1.7f, 2.0f, 3.3f}) {
        const float n = std::nextafter(x, 0.0f);
        const float orders[3][3] = {{x, x, n}, {x, n, x}, {n, x, x}};
        for (const auto& order : orders) {
            float c[3] = {order[0], order[1], order[2]};
            if (Lum(c) != x)
                continue;
            ++found;
            ClipColor(c);
            ExpectTriple(c, 1.0f, 1.0f, 1.0f);
        }
    }
    EXPECT_GT(found, 0);
    // A luminance at or below 0 with a negative component gives black, not a colour scaled by a
    // negative factor.
    float below[3] = {-0.5f, -0.5f, 0.1f};
    ClipColor(below);
    ExpectTriple(below, 0.0f, 0.0f, 0.0f);
    std::int32_t integer[3] = {-300, -300, 40};
    SetLumInt(integer, Lum16(integer), 255);
    EXPECT_EQ(integer[0], 0);
    EXPECT_EQ(integer[2], 0);
}

TEST(ColourComponents, SaturationSetters)
{
    float c[3] = {0.2f, 0.8f, 0.5f};
    SetSat(c, 0.3f);
    ExpectTriple(c, 0.0f, 0.3f, 0.15f);
    float grey[3] = {0.4f, 0.4f, 0.4f};
    SetSat(grey, 0.7f);
    ExpectTriple(grey, 0.0f, 0.0f, 0.0f);
    float keep[3] = {0.4f, 0.4f, 0.4f};
    SetSatKeepLumRGB(keep, 0.9f);
    ExpectTriple(keep, 0.4f, 0.4f, 0.4f);
    std::int32_t i[3] = {100, 400, 300};
    SetSat16(i, 1000);
    EXPECT_EQ(i[0], 0);
    EXPECT_EQ(i[1], 1000);
    EXPECT_EQ(i[2], 666);
}

TEST(ColourComponents, LabChroma)
{
    float lab[3] = {0.5f, 0.8f, 0.1f};
    SetChromaLab(lab, 0.0f);
    ExpectTriple(lab, 0.5f, 0.5f, 0.5f);
    float neutral[3] = {0.3f, 0.5f, 0.5f};
    SetChromaLab(neutral, 0.1f);
    ExpectTriple(neutral, 0.3f, 0.5f, 0.5f);
    float scaled[3] = {0.5f, 0.6f, 0.4f};
    ScaleChromaLab(scaled, 0.2f, 0.0f);
    ExpectTriple(scaled, 0.5f, 0.5f, 0.5f);
    float twice[3] = {0.5f, 0.6f, 0.45f};
    ScaleChromaLab(twice, 0.2f, 0.1f);
    ExpectTriple(twice, 0.5f, 0.7f, 0.4f);
    EXPECT_NEAR(ChromaLab(twice), std::sqrt(0.2f * 0.2f + 0.1f * 0.1f), 1e-6f);

    std::uint16_t l16[3] = {30000, 40000, 20000};
    ScaleChromaLab16(l16, 0, 1000);
    EXPECT_EQ(l16[1], 32768);
    EXPECT_EQ(l16[2], 32768);
    EXPECT_EQ(ChromaLab16(32768, 32768), 0);
}

TEST(ColourComponents, SixteenBitLuminance)
{
    EXPECT_EQ(Lum16(65535, 65535, 65535), 65535);
    std::int32_t c[3] = {65535, 0, 0};
    SetLum16(c, 32768);
    EXPECT_LE(c[0], 65535);
    EXPECT_EQ(c[1], c[2]);
    EXPECT_LT(c[1], c[0]);
    EXPECT_NEAR(Lum16(c), 32768, 2);
    std::uint16_t cmy[3] = {0, 65535, 65535}; // red as inverted components
    SetLumCMY16(cmy, 32768);
    EXPECT_GE(cmy[0], 0);
    EXPECT_EQ(cmy[1], cmy[2]);
}

TEST(ColourComponents, ShadeModeForColorModel)
{
    EXPECT_EQ(ShadeModeForColorModel(12), 1);
    EXPECT_EQ(ShadeModeForColorModel(0), 2);
    EXPECT_EQ(ShadeModeForColorModel(1), 2);
    EXPECT_EQ(ShadeModeForColorModel(2), 2);
}

} // namespace

// Applying colour transforms to rows, runs with alpha, pictures and single colours, compared with
// values computed independently (the sRGB -> XYZ D50 -> Lab formulas) and with a CMYK printer
// profile written by the program itself.

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSGenericThreadActionObject.h"

#include <gtest/gtest.h>

#include <lcms2.h>

#include <cstring>
#include <vector>

namespace {

using namespace transform_test;

class TransformPixels : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

// sRGB to the standard Lab profile and back, 8-bit rows, compared with the formulas.
TEST_F(TransformPixels, SRGBToLabAndBackMatchesTheFormulas)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    GSTransformHandle toRGB(lab, SRGB(), nullptr);
    ASSERT_TRUE(toLab.IsValid());
    const std::int32_t n = static_cast<std::int32_t>(std::size(kSRGBLab));
    std::vector<std::uint8_t> rgb, labRow(n * 3), back(n * 3);
    std::vector<float> labFloat(n * 3);
    for (const SRGBLab& c : kSRGBLab)
        rgb.insert(rgb.end(), c.rgb, c.rgb + 3);

    ASSERT_EQ(toLab.TransformRows({n, 1}, kPicTypeRGB, rgb.data(), 0, kPicTypeLab | kPicDepthFloat,
                                  labFloat.data(), 0),
              0);
    ASSERT_EQ(toLab.TransformRows({n, 1}, kPicTypeRGB, rgb.data(), 0, kPicTypeLab, labRow.data(), 0), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        // Float Lab: L / 100, (a + 128) / 255.
        double measured[3] = {labFloat[i * 3] * 100.0, labFloat[i * 3 + 1] * 255.0 - 128.0,
                              labFloat[i * 3 + 2] * 255.0 - 128.0};
        EXPECT_LT(DeltaE(measured, kSRGBLab[i].lab), 0.6)
            << measured[0] << " " << measured[1] << " " << measured[2];
        // 8-bit Lab: L x 255 / 100, a + 128.
        double bytes[3] = {labRow[i * 3] * 100.0 / 255.0, labRow[i * 3 + 1] - 128.0,
                           labRow[i * 3 + 2] - 128.0};
        EXPECT_LT(DeltaE(bytes, kSRGBLab[i].lab), 1.5);
    }
    ASSERT_EQ(toRGB.TransformRows({n, 1}, kPicTypeLab | kPicDepthFloat, labFloat.data(), 0, kPicTypeRGB,
                                  back.data(), 0),
              0);
    for (std::int32_t i = 0; i < n * 3; ++i)
        EXPECT_NEAR(back[i], rgb[i], 1) << i;
}

// 16-bit Lab keeps its neutral axis at 0x8000: grey RGB becomes a = b = 0x8000 (not 0x8080, where
// the engine's own 16-bit Lab puts zero), and 0x8000 comes back as neutral grey.
TEST_F(TransformPixels, SixteenBitLabNeutralAxisStaysNeutral)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    GSTransformHandle toRGB(lab, SRGB(), nullptr);
    const std::uint16_t greys[] = {0, 8000, 20000, 32768, 50000, 65535};
    std::vector<std::uint16_t> rgb, labRow(std::size(greys) * 3), back(std::size(greys) * 3);
    for (std::uint16_t g : greys)
        rgb.insert(rgb.end(), {g, g, g});
    const std::int32_t n = static_cast<std::int32_t>(std::size(greys));
    ASSERT_EQ(toLab.TransformRows({n, 1}, kPicTypeRGB | kPicDepth16, rgb.data(), 0, kPicTypeLab | kPicDepth16,
                                  labRow.data(), 0),
              0);
    for (std::int32_t i = 0; i < n; ++i) {
        EXPECT_NEAR(labRow[i * 3 + 1], 0x8000, 40) << i; // |a| below 0.16
        EXPECT_NEAR(labRow[i * 3 + 2], 0x8000, 40) << i;
    }
    EXPECT_LT(labRow[0], 200);
    EXPECT_GT(labRow[(n - 1) * 3], 65300);
    // Exactly neutral Lab rows come back as grey, R = G = B.
    std::vector<std::uint16_t> neutral;
    for (std::uint16_t l : {std::uint16_t(10000), std::uint16_t(30000), std::uint16_t(60000)})
        neutral.insert(neutral.end(), {l, 0x8000, 0x8000});
    ASSERT_EQ(toRGB.TransformRows({3, 1}, kPicTypeLab | kPicDepth16, neutral.data(), 0,
                                  kPicTypeRGB | kPicDepth16, back.data(), 0),
              0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(back[i * 3], back[i * 3 + 1], 40) << i;
        EXPECT_NEAR(back[i * 3 + 2], back[i * 3 + 1], 40) << i;
    }
}

// A float Lab pixel (0.5, 0.5, 0.5) enters the engine as (50, -0.5, -0.5); an engine result of
// (50, 0, 0) is stored as (0.5, 128 / 255, 128 / 255).
TEST_F(TransformPixels, FloatLabIsStagedInTheEnginesEncoding)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle identity;
    identity.SetProfiles(lab, lab, nullptr, 0);
    // Same profile twice is a no-op: the values are copied unchanged.
    float in[3] = {0.5f, 0.5f, 0.5f}, out[3] = {};
    ASSERT_EQ(identity.TransformRows({1, 1}, kPicTypeLab | kPicDepthFloat, in, 0,
                                     kPicTypeLab | kPicDepthFloat, out, 0),
              0);
    EXPECT_EQ(std::memcmp(in, out, sizeof in), 0);

    // Through sRGB: grey Lab (50, 0, 0) gives R = G = B; the float encoding of that grey's Lab
    // carries a = b = 128 / 255.
    GSTransformHandle toRGB(lab, SRGB(), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    float grey[3] = {0.5f, 128.0f / 255.0f, 128.0f / 255.0f}, rgb[3] = {};
    ASSERT_EQ(toRGB.TransformRows({1, 1}, kPicTypeLab | kPicDepthFloat, grey, 0, kPicTypeRGB | kPicDepthFloat,
                                  rgb, 0),
              0);
    EXPECT_NEAR(rgb[0], rgb[1], 2e-3);
    EXPECT_NEAR(rgb[2], rgb[1], 2e-3);
    float labOut[3] = {};
    ASSERT_EQ(toLab.TransformRows({1, 1}, kPicTypeRGB | kPicDepthFloat, rgb, 0, kPicTypeLab | kPicDepthFloat,
                                  labOut, 0),
              0);
    EXPECT_NEAR(labOut[0], 0.5f, 2e-3);
    EXPECT_NEAR(labOut[1], 0.5019608f, 1e-3);
    EXPECT_NEAR(labOut[2], 0.5019608f, 1e-3);
    // (0.5, 0.5, 0.5) is slightly green-blue of neutral: a = b = -0.5.
    float tinted[3] = {};
    ASSERT_EQ(toRGB.TransformRows({1, 1}, kPicTypeLab | kPicDepthFloat, in, 0, kPicTypeRGB | kPicDepthFloat,
                                  tinted, 0),
              0);
    EXPECT_LT(tinted[0], tinted[2]);
}

// Rows of different depths are staged: an 8-bit RGB row into a 16-bit and a float Lab row gives
// the same colours as the 8-bit Lab result, and no sample beyond the row is touched.
TEST_F(TransformPixels, RowsOfDifferentDepthsAreStaged)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    const std::int32_t n = static_cast<std::int32_t>(std::size(kSRGBLab));
    std::vector<std::uint8_t> rgb;
    for (const SRGBLab& c : kSRGBLab)
        rgb.insert(rgb.end(), c.rgb, c.rgb + 3);
    std::vector<std::uint16_t> deep(n * 3 + 4, 0xABCD);
    ASSERT_EQ(
        toLab.TransformRows({n, 1}, kPicTypeRGB, rgb.data(), 0, kPicTypeLab | kPicDepth16, deep.data(), 0),
        0);
    for (std::int32_t i = 0; i < n; ++i) {
        double measured[3] = {deep[i * 3] * 100.0 / 65535.0, deep[i * 3 + 1] / 256.0 - 128.0,
                              deep[i * 3 + 2] / 256.0 - 128.0};
        EXPECT_LT(DeltaE(measured, kSRGBLab[i].lab), 0.6) << i;
    }
    for (std::int32_t i = n * 3; i < n * 3 + 4; ++i)
        EXPECT_EQ(deep[i], 0xABCD);
    // And back into 8-bit RGB from the 16-bit Lab row.
    GSTransformHandle toRGB(lab, SRGB(), nullptr);
    std::vector<std::uint8_t> back(n * 3);
    ASSERT_EQ(
        toRGB.TransformRows({n, 1}, kPicTypeLab | kPicDepth16, deep.data(), 0, kPicTypeRGB, back.data(), 0),
        0);
    for (std::int32_t i = 0; i < n * 3; ++i)
        EXPECT_NEAR(back[i], rgb[i], 1) << i;
}

// The engine reads as many samples as the profile's space has: rows of another model are refused.
TEST_F(TransformPixels, RowsThatDoNotFitTheProfilesAreRefused)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    std::uint8_t grey[4] = {1, 2, 3, 4}, out[16] = {};
    EXPECT_EQ(toLab.TransformRows({4, 1}, kPicTypeGrey, grey, 0, kPicTypeLab, out, 0), 1);
    EXPECT_EQ(toLab.TransformRows({1, 1}, kPicTypeRGB, grey, 0, kPicTypeCMYK, out, 0), 1);
    std::uint8_t rgb[3] = {};
    double d[3];
    EXPECT_EQ(toLab.TransformRows({1, 1}, kPicTypeRGB | kPicDepthDouble, d, 0, kPicTypeLab, rgb, 0), 1);
    EXPECT_EQ(toLab.GetEngineTransform(kPicTypeRGB | kPicDepthDouble), nullptr);
}

// Runs with alpha keep their alpha samples, also into another depth.
TEST_F(TransformPixels, AlphaSamplesAreKept)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    const std::int32_t n = 3000; // more than one chunk
    std::vector<std::uint8_t> rgba(n * 4);
    for (std::int32_t i = 0; i < n; ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(i);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(i * 7);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(i * 13);
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(i * 3 + 1);
    }
    std::vector<std::uint8_t> laba(n * 4);
    ASSERT_EQ(toLab.TransformPixels(n, kPicTypeRGB, rgba.data(), kPicTypeLab, laba.data(), 1), 0);
    for (std::int32_t i = 0; i < n; ++i)
        ASSERT_EQ(laba[i * 4 + 3], rgba[i * 4 + 3]) << i;
    std::vector<float> deep(n * 4);
    ASSERT_EQ(
        toLab.TransformPixels(n, kPicTypeRGB, rgba.data(), kPicTypeLab | kPicDepthFloat, deep.data(), 1), 0);
    for (std::int32_t i = 0; i < n; ++i)
        ASSERT_NEAR(deep[i * 4 + 3], rgba[i * 4 + 3] / 255.0f, 1e-6) << i;
    // The colours equal those of the run without alpha.
    std::vector<std::uint8_t> rgb(n * 3), plain(n * 3);
    for (std::int32_t i = 0; i < n; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    ASSERT_EQ(toLab.TransformPixels(n, kPicTypeRGB, rgb.data(), kPicTypeLab, plain.data(), 0), 0);
    for (std::int32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(laba[i * 4 + c], plain[i * 3 + c]) << i;
}

// A CMYK round trip through the program's own CMYK profile: sRGB -> CMYK -> sRGB comes back close,
// a neutral grey goes onto black ink mostly, and the engine agrees with Little CMS run directly.
TEST_F(TransformPixels, CMYKRoundTripThroughAWrittenProfile)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle toCMYK(SRGB(), cmyk, nullptr);
    GSTransformHandle toRGB(cmyk, SRGB(), nullptr);
    ASSERT_TRUE(toCMYK.IsValid());
    const std::int32_t n = static_cast<std::int32_t>(std::size(kSRGBLab));
    std::vector<std::uint8_t> rgb;
    for (const SRGBLab& c : kSRGBLab)
        rgb.insert(rgb.end(), c.rgb, c.rgb + 3);
    std::vector<std::uint8_t> ink(n * 4), back(n * 3);
    ASSERT_EQ(toCMYK.TransformRows({n, 1}, kPicTypeRGB, rgb.data(), 0, kPicTypeCMYK, ink.data(), 0), 0);
    ASSERT_EQ(toRGB.TransformRows({n, 1}, kPicTypeCMYK, ink.data(), 0, kPicTypeRGB, back.data(), 0), 0);
    // In-gamut colours come back closely; the saturated primaries lie outside this press's gamut.
    for (std::int32_t i : {0, 1, 2, 7, 8})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(back[i * 3 + c], rgb[i * 3 + c], 10) << i;
    for (std::int32_t i = 0; i < n * 3; ++i)
        EXPECT_NEAR(back[i], rgb[i], 40) << i;
    // White is no ink; mid grey mostly black ink.
    EXPECT_LT(ink[0] + ink[1] + ink[2] + ink[3], 8);
    EXPECT_GT(ink[2 * 4 + 3], 80);
    EXPECT_LT(ink[2 * 4] + ink[2 * 4 + 1] + ink[2 * 4 + 2], 30);

    // The same through Little CMS directly.
    cmsHPROFILE s = static_cast<cmsHPROFILE>(SRGB()->GetLcmsProfile());
    cmsHPROFILE c = static_cast<cmsHPROFILE>(cmyk->GetLcmsProfile());
    cmsHTRANSFORM direct = cmsCreateTransform(s, TYPE_RGB_8, c, TYPE_CMYK_8,
                                              static_cast<cmsUInt32Number>(SRGB()->GetRenderingIntent()),
                                              toCMYK.GetBlackPoint() ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    ASSERT_NE(direct, nullptr);
    std::vector<std::uint8_t> expected(n * 4);
    cmsDoTransform(direct, rgb.data(), expected.data(), static_cast<cmsUInt32Number>(n));
    cmsDeleteTransform(direct);
    EXPECT_EQ(ink, expected);

    // Float CMYK is staged (0..1 here, 0..100 in the engine).
    std::vector<float> inkFloat(n * 4);
    ASSERT_EQ(toCMYK.TransformRows({n, 1}, kPicTypeRGB, rgb.data(), 0, kPicTypeCMYK | kPicDepthFloat,
                                   inkFloat.data(), 0),
              0);
    for (std::int32_t i = 0; i < n * 4; ++i)
        EXPECT_NEAR(inkFloat[i] * 255.0f, ink[i], 3.0f) << i;
}

// Soft proofing: sRGB to sRGB through the CMYK proof profile loses the saturation the press cannot
// print; without the proof the transform is a no-op.
TEST_F(TransformPixels, ProofingThroughThePrinterProfile)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle plain(SRGB(), SRGB(), nullptr);
    EXPECT_TRUE(plain.IsNoOp());
    GSTransformHandle proof(SRGB(), SRGB(), cmyk);
    EXPECT_FALSE(proof.IsNoOp());
    EXPECT_FALSE(IsNoOpTransform(&proof));
    std::uint8_t in[6] = {0, 255, 0, 128, 128, 128}, out[6] = {};
    ASSERT_EQ(proof.TransformRows({2, 1}, kPicTypeRGB, in, 0, kPicTypeRGB, out, 0), 0);
    // The same as Little CMS's proofing transform with the proof's own intent.
    cmsHPROFILE s = static_cast<cmsHPROFILE>(SRGB()->GetLcmsProfile());
    cmsHPROFILE c = static_cast<cmsHPROFILE>(cmyk->GetLcmsProfile());
    cmsUInt32Number flags =
        cmsFLAGS_SOFTPROOFING | (proof.GetBlackPoint() ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    cmsHTRANSFORM direct = cmsCreateProofingTransform(
        s, TYPE_RGB_8, s, TYPE_RGB_8, c, static_cast<cmsUInt32Number>(SRGB()->GetRenderingIntent()),
        static_cast<cmsUInt32Number>(cmyk->GetRenderingIntent()), flags);
    ASSERT_NE(direct, nullptr);
    std::uint8_t expected[6];
    cmsDoTransform(direct, in, expected, 2);
    cmsDeleteTransform(direct);
    EXPECT_EQ(0, std::memcmp(out, expected, 6));
    // Pure green loses saturation on this press; grey stays grey.
    EXPECT_GT(out[0] + out[2], 10);
    EXPECT_NEAR(out[3], out[4], 3);
    EXPECT_NEAR(out[5], out[4], 3);
    // The built transform is a proofing transform made once per depth.
    _GSTransformHandle* built = proof.GetBuilt();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->CountEngineTransforms(), 1);
}

// An RGB picture converted in place into CMYK: the rows are widened from their end.
TEST_F(TransformPixels, InPlaceWideningFromTheEnd)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle toCMYK(SRGB(), cmyk, nullptr);
    const std::int32_t n = 5000; // several staging chunks
    std::vector<std::uint8_t> buffer(n * 4), reference(n * 4);
    for (std::int32_t i = 0; i < n * 3; ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 11);
    ASSERT_EQ(toCMYK.TransformRows({n, 1}, kPicTypeRGB, buffer.data(), 0, kPicTypeCMYK, reference.data(), 0),
              0);
    ASSERT_EQ(toCMYK.TransformRows({n, 1}, kPicTypeRGB, buffer.data(), 0, kPicTypeCMYK, buffer.data(), 0), 0);
    EXPECT_EQ(buffer, reference);
    // And narrowed back in place from the start.
    std::vector<std::uint8_t> narrow(n * 3);
    GSTransformHandle toRGB(cmyk, SRGB(), nullptr);
    ASSERT_EQ(toRGB.TransformRows({n, 1}, kPicTypeCMYK, reference.data(), 0, kPicTypeRGB, narrow.data(), 0),
              0);
    ASSERT_EQ(toRGB.TransformRows({n, 1}, kPicTypeCMYK, buffer.data(), 0, kPicTypeRGB, buffer.data(), 0), 0);
    EXPECT_EQ(0, std::memcmp(buffer.data(), narrow.data(), narrow.size()));
}

// The BGR screen order goes through the engine in RGB order.
TEST_F(TransformPixels, ScreenOrderRows)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    std::uint8_t rgb[6] = {255, 128, 0, 30, 90, 200};
    std::uint8_t bgr[6] = {0, 128, 255, 200, 90, 30};
    std::uint8_t a[6] = {}, b[6] = {};
    ASSERT_EQ(toLab.TransformRows({2, 1}, kPicTypeRGB, rgb, 0, kPicTypeLab, a, 0), 0);
    ASSERT_EQ(toLab.TransformRows({2, 1}, kPicTypeScreen24, bgr, 0, kPicTypeLab, b, 0), 0);
    EXPECT_EQ(0, std::memcmp(a, b, 6));
    GSTransformHandle toRGB(lab, SRGB(), nullptr);
    std::uint8_t screen[6] = {}, ordered[6] = {};
    ASSERT_EQ(toRGB.TransformRows({2, 1}, kPicTypeLab, a, 0, kPicTypeScreen24, screen, 0), 0);
    ASSERT_EQ(toRGB.TransformRows({2, 1}, kPicTypeLab, a, 0, kPicTypeRGB, ordered, 0), 0);
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(screen[p * 3 + i], ordered[p * 3 + 2 - i]) << p << " " << i;
}

// Single colours: through the transform into the destination model, CMYK components below 0.0001
// cleared, alpha kept; an invalid handle converts by the colour's own rules.
TEST_F(TransformPixels, SingleColours)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle toCMYK(SRGB(), cmyk, nullptr);
    GSColor white;
    white.SetValues(GSColor::kRGB, 1, 1, 1, 0.25f, 0);
    GSColor ink = toCMYK.ConvertedColor(white, kPicTypeCMYK, 0);
    EXPECT_EQ(ink.GetMode(), GSColor::kCMYK);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT(ink.GetComponent(i), 0.02f) << i;
    EXPECT_FLOAT_EQ(ink.GetAlpha(), 0.25f);
    GSColor orange;
    orange.SetValues(GSColor::kRGB, 1, 128 / 255.0f, 0, 1, 0);
    GSColor printed = toCMYK.ConvertedColor(orange, kPicTypeCMYK, 0);
    std::uint8_t rgb[3] = {255, 128, 0}, expected[4];
    ASSERT_EQ(toCMYK.TransformRows({1, 1}, kPicTypeRGB, rgb, 0, kPicTypeCMYK, expected, 0), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(printed.GetComponent(i) * 255.0f, expected[i], 1.5f) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(printed.GetComponent(i) == 0.0f || printed.GetComponent(i) >= 0.0001f) << i;

    // Into Lab through the standard Lab profile, compared with the formulas.
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    for (const SRGBLab& c : kSRGBLab) {
        GSColor colour;
        colour.SetValues(GSColor::kRGB, c.rgb[0] / 255.0f, c.rgb[1] / 255.0f, c.rgb[2] / 255.0f, 1, 0);
        GSColor converted = toLab.ConvertedColor(colour, kPicTypeLab, 0);
        ASSERT_EQ(converted.GetMode(), GSColor::kLab);
        double measured[3] = {converted.GetComponent(0) * 100.0, converted.GetComponent(1) * 255.0 - 128.0,
                              converted.GetComponent(2) * 255.0 - 128.0};
        EXPECT_LT(DeltaE(measured, c.lab), 0.6)
            << int(c.rgb[0]) << " " << int(c.rgb[1]) << " " << int(c.rgb[2]);
    }

    // Into another model than the destination's: converted on by the colour's rules.
    GSColor grey = toCMYK.ConvertedColor(orange, kPicTypeRGB, 0);
    EXPECT_EQ(grey.GetMode(), GSColor::kRGB);
    // An invalid handle: the colour's own conversion.
    GSTransformHandle none;
    GSColor own = none.ConvertedColor(orange, kPicTypeGrey, 0);
    GSColor reference = orange.ConvertedCopy(kPicTypeGrey, false);
    EXPECT_EQ(own.GetMode(), reference.GetMode());
    EXPECT_FLOAT_EQ(own.GetComponent(0), reference.GetComponent(0));
}

// The calibrated row converter now takes real transforms between the standard profiles: an RGB row
// reaches Lab through them (it left the row unchanged without colour management).
TEST_F(TransformPixels, CalibratedRowConversionUsesTheStandardProfiles)
{
    std::uint8_t rgb[3] = {255, 128, 0}, lab[3] = {1, 2, 3};
    ConvertPixelRow(kPicTypeRGB, rgb, kPicTypeLab, lab, 1, 0, 0, 0, nullptr);
    double measured[3] = {lab[0] * 100.0 / 255.0, lab[1] - 128.0, lab[2] - 128.0};
    Held standard;
    ASSERT_NE(Standard(kPicTypeRGB, standard), nullptr);
    if (GSICCProfile::IsSRGB(standard, true)) {
        EXPECT_LT(DeltaE(measured, kSRGBLab[6].lab), 1.5)
            << measured[0] << " " << measured[1] << " " << measured[2];
    } else {
        EXPECT_NE(lab[0], 1);
    }
}

} // namespace

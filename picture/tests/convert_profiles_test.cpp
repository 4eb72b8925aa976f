// Picture conversion between ICC profiles: a missing destination profile is replaced by the
// working colour space of the destination's model, and the values agree with the sRGB -> XYZ (D50)
// -> Lab formulas worked out independently; without colour management the fixed formulas apply.

#include "colour/icc/GSICCProfile.h"
#include "colour/tests/transform_test_support.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

using namespace transform_test;

class ConvertWithProfiles : public ::testing::Test
{
protected:
    // One pixel of every colour of the table, in one row.
    PIC SRGBRow()
    {
        const std::int32_t n = static_cast<std::int32_t>(std::size(kSRGBLab));
        PIC rgb;
        EXPECT_EQ(rgb.Create(kPicTypeRGB, {n, 1}, 0, 1), 0);
        std::uint8_t* row = rgb.GetWritableRow(0);
        for (std::int32_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k)
                row[i * 3 + k] = kSRGBLab[i].rgb[k];
        return rgb;
    }

    // Every pixel of an 8-bit Lab row against the table (L x 255 / 100, a + 128, b + 128).
    void ExpectLab(const PIC& lab, double tolerance)
    {
        const std::uint8_t* row = lab.GetRow(0);
        for (std::int32_t i = 0; i < lab.GetWidth(); ++i) {
            double measured[3] = {row[i * 3] * 100.0 / 255.0, row[i * 3 + 1] - 128.0, row[i * 3 + 2] - 128.0};
            EXPECT_LT(DeltaE(measured, kSRGBLab[i].lab), tolerance)
                << i << ": " << measured[0] << " " << measured[1] << " " << measured[2];
        }
    }

    GSAutoreleasePool pool;
};

// Kind 1 without a destination profile: the standard Lab profile takes its place.
TEST_F(ConvertWithProfiles, MissingDestinationProfileIsTheStandardOne)
{
    PIC rgb = SRGBRow();
    PIC lab;
    ASSERT_EQ(lab.Create(kPicTypeLab, rgb.GetSize(), 0, 1), 0);
    ASSERT_EQ(ConvertPICRectWithProfiles(rgb, nullptr, lab, nullptr, 0, SRGB(), nullptr, 1), 0);
    ExpectLab(lab, 1.5);

    // The same through the converted copy, which asks for kind 1.
    PIC copy;
    PIC::CreateConverted(rgb, copy, kPicTypeLab, SRGB(), nullptr, 0, kPicStorageMemory);
    ASSERT_TRUE(copy.HasStore());
    ExpectLab(copy, 1.5);
}

// A source profile other than the working RGB: linear RGB (gamma 1) with the sRGB colorants. Its
// pixels must be taken through that profile, not read as working-space RGB.
TEST_F(ConvertWithProfiles, SourceProfileOtherThanTheWorkingRGB)
{
    using namespace transform_test::detail;
    float colorants[9];
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k)
            colorants[j * 3 + k] = static_cast<float>(kToXYZ[k][j]);
    Held linear;
    ASSERT_NE(GSICCProfile::CreateMatrixProfile(1, GSString("Linear"), nullptr, nullptr, 1.0f, nullptr,
                                                colorants, linear.profile),
              nullptr);
    PIC rgb = SRGBRow();
    PIC lab;
    ASSERT_EQ(lab.Create(kPicTypeLab, rgb.GetSize(), 0, 1), 0);
    ASSERT_EQ(ConvertPICRectWithProfiles(rgb, nullptr, lab, nullptr, 0, linear, nullptr, 1), 0);
    const std::uint8_t* row = lab.GetRow(0);
    for (std::int32_t i = 0; i < rgb.GetWidth(); ++i) {
        double xyz[3];
        for (int k = 0; k < 3; ++k)
            xyz[k] = kToXYZ[k][0] * kSRGBLab[i].rgb[0] / 255.0 + kToXYZ[k][1] * kSRGBLab[i].rgb[1] / 255.0 +
                     kToXYZ[k][2] * kSRGBLab[i].rgb[2] / 255.0;
        const double fx = LabF(xyz[0] / kWhite[0]), fy = LabF(xyz[1] / kWhite[1]),
                     fz = LabF(xyz[2] / kWhite[2]);
        const double expected[3] = {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
        const double measured[3] = {row[i * 3] * 100.0 / 255.0, row[i * 3 + 1] - 128.0,
                                    row[i * 3 + 2] - 128.0};
        EXPECT_LT(DeltaE(measured, expected), 1.5)
            << i << ": " << measured[0] << " " << measured[1] << " " << measured[2];
    }
}

// Both profiles given: a transform between them.
TEST_F(ConvertWithProfiles, BothProfiles)
{
    Held standardLab;
    ASSERT_NE(Standard(kPicTypeLab, standardLab), nullptr);
    PIC rgb = SRGBRow();
    PIC lab;
    ASSERT_EQ(lab.Create(kPicTypeLab, rgb.GetSize(), 0, 1), 0);
    ASSERT_EQ(ConvertPICRectWithProfiles(rgb, nullptr, lab, nullptr, 0, SRGB(), standardLab, 0), 0);
    ExpectLab(lab, 1.5);
}

// Kind 2 asks for no colour management: grey comes from the fixed weights (77 R + 153 G + 26 B)
// >> 8, not from the profiles.
TEST_F(ConvertWithProfiles, KindTwoConvertsByTheFormulas)
{
    PIC rgb = SRGBRow();
    PIC grey;
    ASSERT_EQ(grey.Create(kPicTypeGrey, rgb.GetSize(), 0, 1), 0);
    ASSERT_EQ(ConvertPICRectWithProfiles(rgb, nullptr, grey, nullptr, 0, SRGB(), nullptr, 2), 0);
    for (std::int32_t i = 0; i < grey.GetWidth(); ++i) {
        const std::uint8_t* c = kSRGBLab[i].rgb;
        EXPECT_EQ(grey.GetRow(0)[i], (77 * c[0] + 153 * c[1] + 26 * c[2]) >> 8) << i;
    }
}

} // namespace

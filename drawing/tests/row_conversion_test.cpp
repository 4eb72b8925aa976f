// The colour row conversions of painting operations: BGR reordering, transforms with the depth
// changed first, the fall-back to the row converter, and conversion in place.

#include "drawing/picture/GSRowConversions.h"

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Profiles
{
    GSICCProfile* rgb = nullptr;
    GSICCProfile* lab = nullptr;
    Profiles()
    {
        GSICCProfile::GetStandardProfile(kPicTypeRGB, rgb, -1);
        GSICCProfile::GetStandardProfile(kPicTypeLab, lab, -1);
    }
    ~Profiles()
    {
        if (rgb)
            rgb->Release();
        if (lab)
            lab->Release();
    }
};

TEST(RowConversions, BGRAndPlainConversion)
{
    const std::uint8_t bgr[6] = {1, 2, 3, 4, 5, 6};
    std::uint8_t rgb[6];
    RowBGRToRGB(-24, bgr, kPicTypeRGB, rgb, 2, nullptr);
    const std::uint8_t expected[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(std::memcmp(rgb, expected, 6), 0);

    // Without a transform both go through the uncalibrated row converter.
    const std::uint16_t deep[6] = {0, 30000, 65535, 1000, 2000, 64000};
    std::uint8_t a[8], b[8];
    RowTransform(kPicTypeRGB | kPicDepth16, deep, kPicTypeCMYK, a, 2, nullptr);
    ConvertPixelRow(kPicTypeRGB | kPicDepth16, deep, kPicTypeCMYK, b, 2, 0, -1, -1, nullptr);
    EXPECT_EQ(std::memcmp(a, b, 8), 0);
    RowConvert(kPicTypeRGB | kPicDepth16, deep, kPicTypeCMYK, a, 2, nullptr);
    EXPECT_EQ(std::memcmp(a, b, 8), 0);
    // CMYK rows without a transform of their own: the standard converter (a calibrated row).
    std::uint8_t rgbOut[6], viaStandard[6];
    RowCMYKToRGB(kPicTypeCMYK, b, kPicTypeRGB, rgbOut, 2, nullptr);
    ConvertPixelRow(kPicTypeCMYK, b, kPicTypeRGB, viaStandard, 2, 0, 0, 0, nullptr);
    EXPECT_EQ(std::memcmp(rgbOut, viaStandard, 6), 0);
}

// A 16-bit RGB row through an RGB to Lab transform into an 8-bit Lab row: first reduced to 8-bit
// RGB, then transformed; in place the same.
TEST(RowConversions, TransformAfterTheDepthChange)
{
    Profiles profiles;
    ASSERT_NE(profiles.rgb, nullptr);
    ASSERT_NE(profiles.lab, nullptr);
    GSTransformHandle transform(profiles.rgb, profiles.lab, nullptr);
    ASSERT_TRUE(transform.IsValid());
    std::vector<std::uint16_t> deep(3 * 64);
    for (std::size_t i = 0; i < deep.size(); ++i)
        deep[i] = static_cast<std::uint16_t>(i * 997);
    std::vector<std::uint8_t> reduced(3 * 64), expected(3 * 64), out(3 * 64);
    ConvertPixelRow(kPicTypeRGB | kPicDepth16, deep.data(), kPicTypeRGB, reduced.data(), 64, 0, -1, -1,
                    nullptr);
    ASSERT_EQ(transform.TransformPixels(64, kPicTypeRGB, reduced.data(), kPicTypeLab, expected.data(), 0), 0);
    RowTransform(kPicTypeRGB | kPicDepth16, deep.data(), kPicTypeLab, out.data(), 64, &transform);
    EXPECT_EQ(out, expected);

    // In place: the row's buffer holds the larger of the two pixel sizes.
    std::vector<std::uint8_t> row(3 * 64 * 2);
    std::memcpy(row.data(), deep.data(), deep.size() * 2);
    RowTransform(kPicTypeRGB | kPicDepth16, row.data(), kPicTypeLab, row.data(), 64, &transform);
    EXPECT_EQ(std::memcmp(row.data(), expected.data(), expected.size()), 0);

    // A transform that does not fit the row is refused: the row converter converts it.
    std::vector<std::uint8_t> grey(64), direct(64);
    RowTransform(kPicTypeRGB | kPicDepth16, deep.data(), kPicTypeGrey, grey.data(), 64, &transform);
    ConvertPixelRow(kPicTypeRGB | kPicDepth16, deep.data(), kPicTypeGrey, direct.data(), 64, 0, -1, -1,
                    nullptr);
    EXPECT_EQ(grey, direct);

    // In place into larger pixels (8-bit RGB to float Lab), longer than the converter's chunks.
    const std::int32_t n = 700;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(n) * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<float> labExpected(static_cast<std::size_t>(n) * 3);
    RowTransform(kPicTypeRGB, rgb.data(), kPicTypeLab | kPicDepthFloat, labExpected.data(), n, &transform);
    std::vector<float> inPlace(static_cast<std::size_t>(n) * 3);
    std::memcpy(inPlace.data(), rgb.data(), rgb.size());
    RowTransform(kPicTypeRGB, inPlace.data(), kPicTypeLab | kPicDepthFloat, inPlace.data(), n, &transform);
    EXPECT_EQ(inPlace, labExpected);
}

} // namespace

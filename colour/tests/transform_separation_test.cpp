// The calibrated RGB/CMYK converter follows the working colour spaces: with a CMYK working profile
// it converts through transforms between the standard RGB and CMYK profiles, without one by the
// fixed formulas.

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSStandardProfileSettings.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColorSeparation.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSAutoreleasePool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace transform_test;

// Installs the test CMYK profile (written to a file of its own) as the CMYK working space of the
// process for the time of a test, and puts the previous entry back afterwards.
class CalibratedSeparation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::filesystem::temp_directory_path() / ("qm-separation-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder);
        m_path = (m_folder / "press.icc").string();
        GSICCProfile* cmyk = TestCMYKProfile(-1);
        ASSERT_NE(cmyk, nullptr);
        ASSERT_EQ(cmyk->SaveToFile(GSFileSpec(GSString(m_path.c_str()))), 0);
        GSStandardProfileSettings& settings = GetStandardProfileSettings();
        m_oldName = settings.GetCMYKName();
        m_oldIntent = settings.GetCMYKIntent();
    }
    void TearDown() override
    {
        GetStandardProfileSettings().SetCMYK(m_oldName, m_oldIntent);
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    GSAutoreleasePool pool;
    std::filesystem::path m_folder;
    std::string m_path;
    GSString m_oldName;
    std::int32_t m_oldIntent = -1;
};

TEST_F(CalibratedSeparation, FollowsTheCMYKWorkingSpace)
{
    GSStandardProfileSettings& settings = GetStandardProfileSettings();
    settings.SetCMYK(GSString(m_path.c_str()), -1);
    Held rgb, cmyk;
    ASSERT_NE(Standard(kPicTypeRGB, rgb), nullptr);
    ASSERT_NE(Standard(kPicTypeCMYK, cmyk), nullptr);
    EXPECT_TRUE(cmyk->HasSameBytes(TestCMYKProfile(-1)->GetBytes()));

    // Both directions are set and built at once.
    GSColorSeparation* separation = GetMainSeparation();
    GSTransformHandle forward = separation->GetForwardTransform();
    GSTransformHandle backward = separation->GetBackwardTransform();
    EXPECT_EQ(forward.GetSourceProfile(), rgb.profile);
    EXPECT_EQ(forward.GetDestinationProfile(), cmyk.profile);
    EXPECT_EQ(backward.GetSourceProfile(), cmyk.profile);
    EXPECT_EQ(backward.GetDestinationProfile(), rgb.profile);
    EXPECT_NE(forward.GetBuilt(), nullptr);
    EXPECT_NE(backward.GetBuilt(), nullptr);

    // The converter gives what the transform between the standard profiles gives, alpha kept.
    const std::uint8_t rgba[8] = {255, 128, 0, 77, 128, 128, 128, 200};
    std::uint8_t ink[10] = {}, expected[8] = {};
    separation->RGB8ToCMYK8(rgba, ink, 2, 1);
    GSTransformHandle direct(rgb, cmyk, nullptr);
    const std::uint8_t colours[6] = {255, 128, 0, 128, 128, 128};
    ASSERT_EQ(direct.TransformRows({2, 1}, kPicTypeRGB, colours, 0, kPicTypeCMYK, expected, 0), 0);
    for (int i = 0; i < 2; ++i) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(ink[i * 5 + c], expected[i * 4 + c]) << i << " " << c;
        EXPECT_EQ(ink[i * 5 + 4], rgba[i * 4 + 3]);
    }
    // The formulas would give orange as (0, 127, 255, 0): the press profile does not.
    EXPECT_NE(std::vector<int>(ink, ink + 4), (std::vector<int>{0, 127, 255, 0}));
    // The calibrated row conversion of 16-bit rows goes through the same transform.
    const std::uint16_t rgb16[3] = {65535, 32896, 0};
    std::uint16_t cmyk16[4] = {}, expected16[4] = {};
    ConvertPixelRow(kPicTypeRGB | kPicDepth16, rgb16, kPicTypeCMYK | kPicDepth16, cmyk16, 1, 0, 0, 0,
                    nullptr);
    ASSERT_EQ(direct.TransformRows({1, 1}, kPicTypeRGB | kPicDepth16, rgb16, 0, kPicTypeCMYK | kPicDepth16,
                                   expected16, 0),
              0);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(cmyk16[c], expected16[c]) << c;

    // The standard CMYK to RGB handle.
    GSTransformHandle handle;
    SetStandardCMYKToRGB(handle);
    EXPECT_EQ(handle.GetSourceProfile(), cmyk.profile);
    EXPECT_EQ(handle.GetDestinationProfile(), rgb.profile);
}

TEST_F(CalibratedSeparation, FormulasWithoutACMYKWorkingSpace)
{
    GSStandardProfileSettings& settings = GetStandardProfileSettings();
    settings.SetCMYK(GSString(m_path.c_str()), -1);
    EXPECT_TRUE(GetMainSeparation()->GetForwardTransform().IsValid());
    // A CMYK entry whose file is missing leaves no CMYK working space: back to the formulas.
    settings.SetCMYK(GSString((m_folder / "missing.icc").string().c_str()), -1);
    GSColorSeparation* separation = GetMainSeparation();
    EXPECT_FALSE(separation->GetForwardTransform().IsValid());
    EXPECT_FALSE(separation->GetBackwardTransform().IsValid());
    const std::uint8_t rgb[3] = {255, 128, 0};
    std::uint8_t ink[4] = {};
    separation->RGB8ToCMYK8(rgb, ink, 1, 0);
    EXPECT_EQ(ink[0], 0);
    EXPECT_EQ(ink[1], 127);
    EXPECT_EQ(ink[2], 255);
    EXPECT_EQ(ink[3], 0);
    GSTransformHandle handle;
    SetStandardCMYKToRGB(handle);
    EXPECT_FALSE(handle.IsValid());
}

} // namespace

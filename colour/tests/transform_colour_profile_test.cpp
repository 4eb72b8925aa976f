// Single colours that carry their own profile: the profile, not the working space, says what the
// components mean when the colour is converted to another model (into the working space of the
// target model), compared with Little CMS run directly on the same profiles.

#include "colour/icc/GSICCProfile.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <lcms2.h>

namespace {

using namespace transform_test;

// Little CMS float transform of one pixel between two profiles (relative colorimetric, black point
// compensation as the transforms of the program use it by default).
void Direct(GSICCProfile* from, cmsUInt32Number inFormat, const float* in, GSICCProfile* to,
            cmsUInt32Number outFormat, float* out)
{
    cmsHTRANSFORM transform = cmsCreateTransform(static_cast<cmsHPROFILE>(from->GetLcmsProfile()), inFormat,
                                                 static_cast<cmsHPROFILE>(to->GetLcmsProfile()), outFormat,
                                                 static_cast<cmsUInt32Number>(from->GetRenderingIntent()),
                                                 ICCUseBlackPoint() ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    ASSERT_NE(transform, nullptr);
    cmsDoTransform(transform, in, out, 1);
    cmsDeleteTransform(transform);
}

TEST(ColourWithProfile, RGBComponentsAreReadThroughTheirProfile)
{
    GSAutoreleasePool pool;
    Held adobe;
    ASSERT_NE(GSICCProfile::GetPredefined(GSICCProfile::PredefinedAdobeRGB, adobe.profile, -1), nullptr);
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);

    GSColor plain(GSColor::kRGB, 255, 0, 0, 128, 0);
    GSColor tagged(GSColor::kRGB, 255, 0, 0, 128, 0);
    tagged.SetProfile(adobe);
    ASSERT_EQ(tagged.GetProfile(), adobe.profile);
    plain.ConvertComponents(GSColor::kLab);
    tagged.ConvertComponents(GSColor::kLab);
    EXPECT_EQ(tagged.GetMode(), GSColor::kLab);
    EXPECT_NEAR(tagged.GetAlpha(), 128 / 255.0f, 1e-6f);

    const float red[3] = {1, 0, 0};
    float expected[3];
    Direct(adobe, TYPE_RGB_FLT, red, lab, TYPE_Lab_FLT, expected);
    // Float Lab components: L / 100 and (a + 128) / 255.
    EXPECT_NEAR(tagged.GetComponent(0) * 100.0f, expected[0], 0.05f);
    EXPECT_NEAR(tagged.GetComponent(1) * 255.0f - 128.0f, expected[1], 0.1f);
    EXPECT_NEAR(tagged.GetComponent(2) * 255.0f - 128.0f, expected[2], 0.1f);
    // Adobe RGB's red is lighter than sRGB's (L* about 62 against 54).
    EXPECT_GT(tagged.GetComponent(0) - plain.GetComponent(0), 0.05f);
}

TEST(ColourWithProfile, CMYKComponentsAreReadThroughTheirProfile)
{
    GSAutoreleasePool pool;
    Held press(TestCMYKProfile(-1));
    ASSERT_NE(press.profile, nullptr);
    Held rgb;
    ASSERT_NE(Standard(kPicTypeRGB, rgb), nullptr);
    GSColor ink(GSColor::kCMYK, 0, 0, 0, 0, 0);
    ink.SetValues(GSColor::kCMYK, 0.2f, 0.6f, 0.1f, 0.3f, 1.0f);
    ink.SetProfile(press);
    ASSERT_EQ(ink.GetProfile(), press.profile);
    ink.ConvertComponents(GSColor::kRGB);
    EXPECT_EQ(ink.GetMode(), GSColor::kRGB);
    // Little CMS's float CMYK runs 0..100.
    const float cmyk[4] = {20, 60, 10, 30};
    float expected[3];
    Direct(press, TYPE_CMYK_FLT, cmyk, rgb, TYPE_RGB_FLT, expected);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(ink.GetComponent(i), expected[i], 0.002f) << i;
    // The colour's profile is dropped: it describes CMYK, not RGB.
    EXPECT_EQ(ink.GetProfile(), nullptr);
}

} // namespace

// The built-in and predefined profiles, the standard profile of each colour model, the sRGB test
// and the global switches.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "geometry/curves/GSCurve.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

namespace {

// A retained out pointer released at the end of the scope.
struct Out
{
    ~Out() { ReleaseObjectField(profile); }
    GSICCProfile* profile = nullptr;
};

// Converts one colour from a profile to Lab (D50) with Little CMS.
bool ToLab(GSICCProfile* profile, cmsUInt32Number format, const double* input, double lab[3])
{
    // The null white point makes Little CMS use D50.
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(static_cast<cmsHPROFILE>(profile->GetLcmsProfile()), format,
                                         labProfile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    // Little CMS lets a profile be closed once the transform exists. Only the Lab profile made
    // here is closed; the handle from GetLcmsProfile stays with its owner.
    cmsCloseProfile(labProfile);
    // No transform is created when, for example, the pixel format does not fit the colour space of
    // the profile. Callers assert on the result before they read lab, which is then still unset.
    if (!t)
        return false;
    cmsDoTransform(t, input, lab, 1);
    cmsDeleteTransform(t);
    return true;
}

// A scanner profile with only a device-to-PCS table, in the given colour space.
GSDynaArray<unsigned char> ScannerBytes(std::uint32_t colorSpace)
{
    // The profile is written to a file object in memory, whose bytes are handed back at the end.
    GSFile file(-100, 1024);
    GSICCProfileWriter w;
    GSICCHeader header;
    header.version = 0x02200000;
    header.fileSignature = ICCSignature("acsp");
    header.deviceClass = ICCSignature("scnr");
    header.colorSpace = colorSpace;
    header.connectionSpace = kICCColorSpaceLab;
    const float white[3] = {0.9642f, 1.0f, 0.8249f};
    GSCurve identity;
    // The chain runs from left to right and stops at the first non-zero result, so one check
    // covers all steps. The order matters: all three tags are added first, then each is started,
    // written and ended, and Finish comes last. With A2B0 and no B2A table the profile can be read
    // from but not converted to.
    EXPECT_EQ(w.Begin(file) || w.WriteHeader(header) || w.AddTag(ICCSignature("desc")) ||
                  w.AddTag(ICCSignature("A2B0")) || w.AddTag(ICCSignature("wtpt")) ||
                  w.StartTag(ICCSignature("desc")) || w.WriteDescription(GSString("Scanner")) ||
                  w.EndTag(ICCSignature("desc")) || w.StartTag(ICCSignature("A2B0")) ||
                  WriteLutTag(file, true, false, 1, kICCDeviceToPCS, identity, 0, nullptr, nullptr, false) ||
                  w.EndTag(ICCSignature("A2B0")) || w.StartTag(ICCSignature("wtpt")) ||
                  w.WriteXYZType(white) || w.EndTag(ICCSignature("wtpt")) || w.Finish(),
              0);
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    return bytes;
}

} // namespace

TEST(ICCStandard, BuiltInProfiles)
{
    GSAutoreleasePool pool;
    struct Case
    {
        const char* name;
        const char* description;
        // Lab and XYZ are expected with device class 0, while the grey profiles are colour space
        // profiles. Only the two RGB profiles lack an A2B0 table.
        std::uint32_t colorSpace;
        std::uint32_t deviceClass;
        bool hasA2B0;
    } cases[] = {
        {"StandardRGB", "sRGB", kICCColorSpaceRGB, kICCClassDisplay, false},
        {"sRGBLocal", "sRGB", kICCColorSpaceRGB, kICCClassDisplay, false},
        {"StandardGrey", "Gray", kICCColorSpaceGrey, kICCClassColorSpace, true},
        {"Grey22Local", "Gray", kICCColorSpaceGrey, kICCClassColorSpace, true},
        {"StandardLab", "Lab", kICCColorSpaceLab, 0, true},
        {"StandardXYZ", "XYZ", kICCColorSpaceXYZ, 0, true},
    };
    for (const Case& c : cases) {
        GSICCProfile* p = GSICCProfile::GetNamed(GSString(c.name), -1);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->GetDescription().Compare(GSString(c.description)), 0) << c.name;
        EXPECT_EQ(p->GetColorSpace(), c.colorSpace) << c.name;
        EXPECT_EQ(p->GetDeviceClass(), c.deviceClass) << c.name;
        EXPECT_EQ(p->HasA2B0(), c.hasA2B0) << c.name;
        EXPECT_EQ(p->GetRenderingIntent(), 0) << c.name;
        // Built-in profiles have to work in both directions, because they also serve as fallbacks
        // for destinations.
        EXPECT_TRUE(p->CanBeSource() && p->CanBeDestination()) << c.name;
        EXPECT_NE(p->GetLcmsProfile(), nullptr) << c.name;
        EXPECT_NE(p->GetVersion(), 0u) << c.name;
    }
}

TEST(ICCStandard, BuiltInProfilesConvertThroughLittleCMS)
{
    GSAutoreleasePool pool;
    double lab[3];
    // Grey 2.2: 0.5 is Y = 0.5^2.2 = 0.2176, L* 53.8.
    const double grey[1] = {0.5};
    ASSERT_TRUE(ToLab(GSICCProfile::GetGrey22Local(-1), TYPE_GRAY_DBL, grey, lab));
    // L* = 116 * 0.2176^(1/3) - 16 = 116 * 0.6015 - 16 = 53.8. The tolerance leaves room for the
    // sampling and rounding of the table.
    EXPECT_NEAR(lab[0], 53.8, 0.6);
    EXPECT_NEAR(lab[1], 0.0, 0.5);
    // The Lab and XYZ profiles are identities.
    const double labIn[3] = {60.0, 20.0, -30.0};
    ASSERT_TRUE(ToLab(GSICCProfile::GetNamed(GSString("StandardLab"), -1), TYPE_Lab_DBL, labIn, lab));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(lab[i], labIn[i], 1.0) << i;
    // The D50 white itself, which must come out as L* 100 with a* and b* at zero.
    const double xyz[3] = {0.9642, 1.0, 0.8249};
    ASSERT_TRUE(ToLab(GSICCProfile::GetNamed(GSString("StandardXYZ"), -1), TYPE_XYZ_DBL, xyz, lab));
    EXPECT_NEAR(lab[0], 100.0, 0.5);
    EXPECT_NEAR(lab[1], 0.0, 0.5);
    EXPECT_NEAR(lab[2], 0.0, 0.5);
}

TEST(ICCStandard, PredefinedProfiles)
{
    GSAutoreleasePool pool;
    Out out;
    // Numbers 0 and 7 lead to the same shared objects as the direct getters, so pointers can be
    // compared.
    EXPECT_EQ(GSICCProfile::GetPredefined(0, out.profile, 1), GSICCProfile::GetSRGBLocal(1));
    EXPECT_EQ(out.profile, GSICCProfile::GetSRGBLocal(1));
    EXPECT_EQ(GSICCProfile::GetPredefined(7, out.profile, -1), GSICCProfile::GetGrey22Local(-1));
    GSICCProfile* colorMatch = GSICCProfile::GetPredefined(3, out.profile, -1);
    ASSERT_NE(colorMatch, nullptr);
    EXPECT_EQ(colorMatch->GetDescription().Compare(GSString("ColorMatch RGB")), 0);
    // A second request for the same number and intent gives the object made by the first.
    EXPECT_EQ(GSICCProfile::GetPredefined(3, out.profile, -1), colorMatch);
    GSICCProfile* before = out.profile;
    EXPECT_EQ(GSICCProfile::GetPredefined(8, out.profile, -1), nullptr);
    // An unknown number leaves the out pointer as it was. GetStandardProfile differs: it sets the
    // pointer to null when a model has no profile.
    EXPECT_EQ(out.profile, before);
    // Out of range gives a placeholder entry instead of failing, so a caller has to test number or
    // name before using it.
    const GSICCProfile::PredefinedInfo& fallback = GSICCProfile::GetPredefinedInfo(8);
    EXPECT_EQ(fallback.number, -1);
    EXPECT_EQ(fallback.model, -1000);
    EXPECT_EQ(fallback.name, nullptr);
    // Numbers 0 and 7 are covered above by the built-in profiles.
    for (std::int32_t n = 1; n <= 6; ++n) {
        GSICCProfile* p = GSICCProfile::GetPredefined(n, out.profile, -1);
        ASSERT_NE(p, nullptr) << n;
        EXPECT_NE(p->GetLcmsProfile(), nullptr) << n;
        EXPECT_EQ(p->GetDescription().Compare(GSString(GSICCProfile::GetPredefinedInfo(n).name)), 0) << n;
    }
}

TEST(ICCStandard, ACESColorantsComeFromAP0AndD60)
{
    // Computed independently: the AP0 primaries with the D60 white (0.32168, 0.33767), adapted to
    // D50 with Bradford.
    const GSICCProfile::PredefinedInfo& aces = GSICCProfile::GetPredefinedInfo(5);
    ASSERT_NE(aces.name, nullptr);
    const float red[3] = {0.990883f, 0.361894f, -0.002713f};
    const float green[3] = {0.012241f, 0.722511f, 0.008248f};
    const float blue[3] = {-0.038925f, -0.084405f, 0.819366f};
    // The white is kept unadapted, unlike the colorants: X = 0.32168 / 0.33767 = 0.952646 and Z =
    // (1 - 0.32168 - 0.33767) / 0.33767 = 1.008825.
    const float white[3] = {0.952646f, 1.0f, 1.008825f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(aces.red[i], red[i], 2e-4f) << i;
        EXPECT_NEAR(aces.green[i], green[i], 2e-4f) << i;
        EXPECT_NEAR(aces.blue[i], blue[i], 2e-4f) << i;
        EXPECT_NEAR(aces.white[i], white[i], 2e-4f) << i;
        // The colorants add up to D50.
        const float d50[3] = {0.9642f, 1.0f, 0.8249f};
        // For X this is 0.990883 + 0.012241 - 0.038925 = 0.9642. If the sum were off, device white
        // would not map to the white of the connection space.
        EXPECT_NEAR(aces.red[i] + aces.green[i] + aces.blue[i], d50[i], 3e-4f) << i;
    }
    GSAutoreleasePool pool;
    Out out;
    GSICCProfile* p = GSICCProfile::GetPredefined(5, out.profile, -1);
    ASSERT_NE(p, nullptr);
    double lab[3];
    const double rgbWhite[3] = {1, 1, 1};
    // Full red, green and blue give the sum of the colorants, so L* 100 without a tint confirms
    // the same property in the finished profile.
    ASSERT_TRUE(ToLab(p, TYPE_RGB_DBL, rgbWhite, lab));
    EXPECT_NEAR(lab[0], 100.0, 0.2);
    EXPECT_NEAR(lab[1], 0.0, 0.2);
    EXPECT_NEAR(lab[2], 0.0, 0.2);
}

TEST(ICCStandard, StandardAndDefaultProfiles)
{
    GSAutoreleasePool pool;
    Out out;
    // 8193 is 0x2000 + 1, which resolves to the RGB model like plain 1.
    GSICCProfile* rgb = GSICCProfile::GetStandardProfile(8193, out.profile, -1);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb, GSICCProfile::GetStandardRGBNamed());
    EXPECT_EQ(out.profile, rgb);
    EXPECT_EQ(GSICCProfile::GetStandardProfile(3, out.profile, -1), nullptr);
    // The reference from the call before is gone too, so the caller never keeps a profile of
    // another model.
    EXPECT_EQ(out.profile, nullptr);
    GSICCProfile* relative = GSICCProfile::GetStandardRGB(out.profile, 1);
    ASSERT_NE(relative, nullptr);
    // The requested intent belongs to the profile object, so a different intent means a different
    // object.
    EXPECT_EQ(relative->GetIntent(), 1);
    EXPECT_NE(GSICCProfile::GetStandardLab(out.profile, -1), nullptr);
    EXPECT_EQ(GSICCProfile::GetStandardLab(out.profile, -1)->GetColorSpace(), kICCColorSpaceLab);
    // The grey working space is empty until the user chooses one; picture defaults are fixed.
    EXPECT_EQ(GSICCProfile::GetStandardGrey(out.profile, -1), nullptr);
    // 0x2000 is model 0, grey, with a high bit set. The working space just gave null for grey, yet
    // the picture default exists because it does not depend on that choice.
    EXPECT_EQ(GSICCProfile::GetDefaultForPictureType(0x2000, out.profile, -1),
              GSICCProfile::GetGrey22Local(-1));
    EXPECT_EQ(GSICCProfile::GetDefaultForPictureType(0x1001, out.profile, 2), GSICCProfile::GetSRGBLocal(2));
    EXPECT_EQ(GSICCProfile::GetDefaultForPictureType(12, out.profile, -1)->GetColorSpace(),
              kICCColorSpaceLab);
    EXPECT_EQ(GSICCProfile::GetMonitorProfile(1), GSICCProfile::GetSRGBLocal(-1));
}

TEST(ICCStandard, DestinationOrStandard)
{
    GSAutoreleasePool pool;
    Out out;
    GSICCProfile* scanner = GSICCProfile::GetShared(ScannerBytes(kICCColorSpaceRGB), -1);
    ASSERT_NE(scanner, nullptr);
    EXPECT_TRUE(scanner->CanBeSource());
    EXPECT_FALSE(scanner->CanBeDestination());
    // The scanner profile cannot be a destination, so the standard profile of its own colour
    // model, RGB, takes its place.
    EXPECT_EQ(GSICCProfile::DestinationOrStandard(scanner, out.profile), GSICCProfile::GetStandardRGBNamed());
    GSICCProfile* srgb = GSICCProfile::GetSRGBLocal(-1);
    // A profile that can be a destination is returned unchanged.
    EXPECT_EQ(GSICCProfile::DestinationOrStandard(srgb, out.profile), srgb);
    GSICCProfile* hsv = GSICCProfile::GetShared(ScannerBytes(ICCSignature("HSV ")), -1);
    ASSERT_NE(hsv, nullptr);
    // HSV has no standard profile to stand in, so the result is null and callers must be ready for
    // that.
    EXPECT_EQ(GSICCProfile::DestinationOrStandard(hsv, out.profile), nullptr);
}

TEST(ICCStandard, SRGBTest)
{
    GSAutoreleasePool pool;
    Out out;
    EXPECT_TRUE(GSICCProfile::IsSRGB(GSICCProfile::GetStandardRGBNamed(), true));
    // The intent plays no part in the test: 3 is accepted as well as the default.
    EXPECT_TRUE(GSICCProfile::IsSRGB(GSICCProfile::GetSRGBLocal(3), true));
    EXPECT_FALSE(GSICCProfile::IsSRGB(GSICCProfile::GetPredefined(1, out.profile, -1), false));
    EXPECT_FALSE(GSICCProfile::IsSRGB(GSICCProfile::GetGrey22Local(-1), false));
    // Null is a permitted argument and simply is not sRGB.
    EXPECT_FALSE(GSICCProfile::IsSRGB(nullptr, false));
}

TEST(ICCStandard, Switches)
{
    EXPECT_EQ(ICCUseLCMS(), 1);
    // Writing 0 has no effect: both the stored and the current value still read 1.
    WriteICCUseLCMS(0);
    EXPECT_EQ(ReadICCUseLCMS(), 1);
    EXPECT_EQ(ICCUseLCMS(), 1);
    EXPECT_EQ(ICCUseBlackPoint(), 1);
    SetICCUseBlackPoint(0);
    EXPECT_EQ(ICCUseBlackPoint(), 0);
    // The switch is global to the process, so it is set back to 1 for the tests that run
    // afterwards.
    SetICCUseBlackPoint(1);
    EXPECT_EQ(ICCUseBlackPoint(), 1);
}

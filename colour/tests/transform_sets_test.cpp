// Transform sets of drawings, the default display transform, and the device profile settings.

#include "colour/icc/GSColorTransformSet.h"
#include "colour/icc/GSICCDeviceProfiles.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/reduction/GSTintColorData.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace transform_test;

class TransformSets : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

TEST_F(TransformSets, SlotsByType)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSColorTransformSet set;
    set.SetDestination(cmyk);
    EXPECT_EQ(&set.ForType(0x2002), &set.CMYK());
    EXPECT_EQ(&set.ForType(kPicTypeScreen24), &set.RGB());
    EXPECT_EQ(&set.ForType(kPicTypeLab | kPicDepthFloat), &set.Lab());
    // RGB with the alpha marker has no slot: the shared empty transform.
    const GSTransformHandle& none = set.ForType(0x4001);
    EXPECT_NE(&none, &set.RGB());
    EXPECT_EQ(none.GetDestinationProfile(), nullptr);
    EXPECT_EQ(set.GetOutputProfile(), cmyk);

    // A grey-sourced handle for an RGB type leaves the set unchanged.
    GSTransformHandle greyToCMYK(GSICCProfile::GetGrey22Local(-1), cmyk, nullptr);
    set.SetForType(kPicTypeRGB, greyToCMYK);
    EXPECT_EQ(set.RGB().GetSourceProfile(), nullptr);
    set.SetForType(kPicTypeGrey | kPicDepth16, greyToCMYK);
    EXPECT_EQ(set.Grey().GetSourceProfile(), GSICCProfile::GetGrey22Local(-1));

    set.SetSource(SRGB());
    EXPECT_EQ(set.RGB().GetSourceProfile(), SRGB());
    EXPECT_EQ(set.RGB().GetDestinationProfile(), cmyk);
    set.ClearSource(kPicTypeRGB);
    EXPECT_EQ(set.RGB().GetSourceProfile(), nullptr);
    EXPECT_EQ(set.RGB().GetDestinationProfile(), cmyk);
    set.Reset();
    EXPECT_EQ(set.CMYK().GetDestinationProfile(), nullptr);
}

TEST_F(TransformSets, PreparedForTypeFillsTheSource)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSColorTransformSet set;
    // No destination: the empty transform.
    EXPECT_EQ(set.PreparedForType(kPicTypeRGB).GetSourceProfile(), nullptr);
    set.SetDestination(cmyk);
    // A CMYK slot takes its destination itself as source.
    const GSTransformHandle& forCMYK = set.PreparedForType(kPicTypeCMYK);
    EXPECT_EQ(&forCMYK, &set.CMYK());
    EXPECT_EQ(forCMYK.GetSourceProfile(), cmyk);
    EXPECT_TRUE(forCMYK.IsNoOp());
    // An RGB slot the standard RGB profile; screen and four-sample types count as RGB.
    Held rgb;
    ASSERT_NE(Standard(kPicTypeRGB, rgb), nullptr);
    const GSTransformHandle& forScreen = set.PreparedForType(kPicTypeScreen32);
    EXPECT_EQ(&forScreen, &set.RGB());
    EXPECT_EQ(forScreen.GetSourceProfile(), rgb.profile);
    EXPECT_EQ(forScreen.GetDestinationProfile(), cmyk);
    // A slot with a source already: the empty transform.
    EXPECT_NE(&set.PreparedForType(kPicTypeRGB), &set.RGB());
}

// Colour pixels through a transform set: the set's transform for the colour's model converts it
// (as the transform converts a colour), also the plain colour of a tint; an empty set, a set
// without a transform for the model, and no set convert by the built-in formulas.
TEST_F(TransformSets, ColourPixelsThroughTheSet)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSColorTransformSet set;
    set.SetSource(SRGB());
    set.SetDestination(cmyk);
    ASSERT_TRUE(set.RGB().IsValid());
    const GSColor orange(1, 240, 130, 20, 255, 0);

    std::uint8_t managed[5] = {}, builtIn[5] = {}, empty[5] = {};
    EXPECT_EQ(orange.FillPixels(kPicTypeCMYK, &set, true, managed, 1), 1);
    EXPECT_EQ(orange.FillPixels(kPicTypeCMYK, nullptr, true, builtIn, 1), 1);
    const GSColorTransformSet none;
    EXPECT_EQ(orange.FillPixels(kPicTypeCMYK, &none, true, empty, 1), 1);
    const GSColor expected = set.RGB().ConvertedColor(orange, kPicTypeCMYK, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(managed[k], expected.GetComponentByte(k)) << k;
    EXPECT_EQ(managed[4], 255);
    EXPECT_NE(std::memcmp(managed, builtIn, 4), 0);
    EXPECT_EQ(std::memcmp(empty, builtIn, 5), 0);

    // A grey colour finds no transform in a set that has only an RGB source.
    const GSColor grey(0, 100, 255, 0, 0, 0);
    std::uint16_t a[4] = {}, b[4] = {};
    (void)grey.FillPixels(kPicTypeCMYK | kPicDepth16, &set, false, a, 1);
    (void)grey.FillPixels(kPicTypeCMYK | kPicDepth16, nullptr, false, b, 1);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

    // A tint fills its plain colour through the same transform.
    const GSColor tint(1.0, orange);
    ASSERT_NE(tint.GetExtendedData(), nullptr);
    std::uint8_t tinted[4] = {};
    EXPECT_EQ(tint.FillPixels(kPicTypeCMYK, &set, false, tinted, 1), 0);
    EXPECT_EQ(std::memcmp(tinted, managed, 4), 0);
}

struct ChangeCounter : GSNotificationDelegate
{
    int count = 0;
    void HandleNotification(const GSString&, void*, void*) override { ++count; }
};

TEST_F(TransformSets, DefaultDisplayTransform)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    ChangeCounter counter;
    GetDefaultNotificationCenter()->AddObserver(&counter, true, GetDefaultTransformChangeNotificationName(),
                                                nullptr);
    GSTransformHandle display(SRGB(), cmyk, nullptr);
    SetDefaultTransform(display);
    SetDefaultTransform(display);
    EXPECT_EQ(counter.count, 1);
    EXPECT_TRUE(GetDefaultTransform() == display);
    EXPECT_NE(GetDefaultTransform().GetBuilt(), nullptr);
    EXPECT_EQ(GetDefaultOutputIdentity().GetSourceProfile(), cmyk);
    EXPECT_EQ(GetDefaultOutputIdentity().GetDestinationProfile(), cmyk);
    EXPECT_EQ(GetDefaultSRGBTransform().GetSourceProfile(), GSICCProfile::GetSRGBLocal(-1));
    EXPECT_EQ(GetDefaultSRGBTransform().GetDestinationProfile(), cmyk);
    // Without a destination the companions are emptied.
    GSTransformHandle invalid(SRGB(), nullptr, nullptr);
    SetDefaultTransform(invalid);
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(GetDefaultOutputIdentity().GetSourceProfile(), nullptr);
    EXPECT_EQ(GetDefaultSRGBTransform().GetSourceProfile(), nullptr);
    SetDefaultTransform(GSTransformHandle());
    GetDefaultNotificationCenter()->RemoveObserverFromAll(&counter);
}

// ==== device profiles ======================================================================================

class DeviceProfiles : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    GSAutoreleasePool pool;
};

TEST_F(DeviceProfiles, DeviceListsKeepFiveNewestFirst)
{
    GSICCDeviceProfiles profiles;
    GSICCProfile* srgb = SRGB();
    for (int i = 0; i < 6; ++i) {
        GSString name("Printer ");
        ASSERT_EQ(name.AppendInteger(i, 0), 0);
        profiles.SetPrinterProfile(name, srgb);
    }
    ASSERT_EQ(profiles.GetPrinters().Count(), 5);
    EXPECT_EQ(profiles.GetPrinters()[0].GetName().CompareBytes(GSString("Printer 5")), 0);
    EXPECT_EQ(profiles.GetPrinters()[4].GetName().CompareBytes(GSString("Printer 1")), 0);
    EXPECT_EQ(profiles.GetPrinterProfile(GSString("Printer 0")), nullptr);
    EXPECT_EQ(profiles.GetPrinterProfile(GSString("Printer 3")), srgb);
    EXPECT_EQ(profiles.GetPrinterProfile(GSString("printer 3")), nullptr);
    // A listed printer moves to the front without dropping another.
    profiles.SetPrinterProfile(GSString("Printer 2"), GSICCProfile::GetGrey22Local(-1));
    ASSERT_EQ(profiles.GetPrinters().Count(), 5);
    EXPECT_EQ(profiles.GetPrinters()[0].GetName().CompareBytes(GSString("Printer 2")), 0);
    EXPECT_EQ(profiles.GetPrinterProfile(GSString("Printer 2")), GSICCProfile::GetGrey22Local(-1));
    EXPECT_EQ(profiles.GetPrinterProfile(GSString("Printer 1")), srgb);
}

TEST_F(DeviceProfiles, SaveAndLoad)
{
    const GSString section("Profiles");
    GSICCDeviceProfiles profiles;
    profiles.SetMode(2);
    profiles.SetMonitorProfile(SRGB());
    profiles.SetScannerProfile(GSString("Scanner A"), GSICCProfile::GetGrey22Local(-1));
    profiles.SetScannerProfile(GSString("Scanner B"), SRGB());
    // Stale keys of a longer list are deleted.
    WriteSettingString(section, GSString("ScannerProfile3"), GSString("sRGBLocal"));
    WriteSettingString(section, GSString("ScannerProfile3Device"), GSString("Old"));
    profiles.Save();
    EXPECT_EQ(GetSettingInt(section, GSString("ProfileOn"), -5), 2);
    EXPECT_EQ(
        GetSettingString(section, GSString("ScannerProfile0Device")).CompareBytes(GSString("Scanner B")), 0);
    EXPECT_EQ(GetSettingString(section, GSString("ScannerProfile3")).Length(), 0);
    EXPECT_EQ(GetSettingString(section, GSString("ScannerProfile3Device")).Length(), 0);
    EXPECT_EQ(GetSettingInt(section, GSString("ScannerProfile3Intent"), -5), profiles.GetDefaultIntent());

    GSICCDeviceProfiles loaded;
    loaded.Load();
    EXPECT_EQ(loaded.GetMode(), 2);
    EXPECT_TRUE(loaded.IsChanged());
    ASSERT_EQ(loaded.GetScanners().Count(), 2);
    EXPECT_EQ(loaded.GetScannerProfile(GSString("Scanner B")), SRGB());
    EXPECT_EQ(loaded.GetScannerProfile(GSString("Scanner A")), GSICCProfile::GetGrey22Local(-1));
    EXPECT_EQ(loaded.GetMonitorProfile(false), SRGB());
}

TEST_F(DeviceProfiles, PlainKeysAndProofIntents)
{
    const GSString section("Profiles");
    WriteSettingString(section, GSString("ScannerProfile"), GSString("sRGBLocal"));
    WriteSettingString(section, GSString("ScannerProfileDevice"), GSString("Flatbed"));
    // A monitor proof profile stored with intent 3 is loaded at intent 1.
    WriteSettingString(section, GSString("MonitorProofProfile"), GSString("sRGBLocal"));
    WriteSettingInt(section, GSString("MonitorProofProfileIntent"), 3);
    // A name that no longer resolves loads as not set.
    WriteSettingString(section, GSString("PrinterProfile0"), GSString("No such profile.icc"));
    GSICCDeviceProfiles loaded;
    loaded.Load();
    ASSERT_EQ(loaded.GetScanners().Count(), 1);
    EXPECT_EQ(loaded.GetScanners()[0].GetName().CompareBytes(GSString("Flatbed")), 0);
    ASSERT_NE(loaded.GetMonitorProofProfile(), nullptr);
    EXPECT_EQ(loaded.GetMonitorProofProfile()->GetIntent(), 1);
    EXPECT_EQ(loaded.GetPrinters().Count(), 0);
    // The next save writes the numbered keys.
    loaded.Save();
    EXPECT_EQ(GetSettingString(section, GSString("ScannerProfile0Device")).CompareBytes(GSString("Flatbed")),
              0);
}

TEST_F(DeviceProfiles, MonitorTransform)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSICCDeviceProfiles profiles;
    // Mode 0: no profiles for every kind.
    for (std::int32_t kind : {0, 1, 2})
        EXPECT_EQ(profiles.GetMonitorTransform(kind).GetSourceProfile(), nullptr);
    profiles.SetMode(1);
    Held rgb;
    ASSERT_NE(Standard(kPicTypeRGB, rgb), nullptr);
    // No monitor profile of the user: the system's (sRGB here).
    const GSTransformHandle& normal = profiles.GetMonitorTransform(0);
    EXPECT_EQ(normal.GetSourceProfile(), rgb.profile);
    EXPECT_NE(normal.GetDestinationProfile(), nullptr);
    profiles.SetMonitorProofProfile(cmyk);
    EXPECT_EQ(profiles.GetMonitorTransform(1).GetProofProfile(), cmyk);
    EXPECT_EQ(profiles.GetMonitorTransform(2).GetProofProfile(), nullptr);
    profiles.SetMode(2);
    EXPECT_EQ(profiles.GetMonitorTransform(2).GetProofProfile(), cmyk);
    EXPECT_NE(profiles.GetMonitorTransform(2).GetBuilt(), nullptr);
}

} // namespace

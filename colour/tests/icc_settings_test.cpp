// The working colour spaces: defaults, loading from and saving to the settings, fallbacks and the
// setters. Each case works on a record of its own loaded from a cleared settings section.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSStandardProfileSettings.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Holds the reference handed out with a profile and releases it at the end of the scope. Tests
// pass the same field to many calls, which relies on each call replacing the old value.
struct Out
{
    ~Out() { ReleaseObjectField(profile); }
    GSICCProfile* profile = nullptr;
};

std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// The section is cleared before and after each test, so stored entries neither leak in nor stay
// behind. The pool is a member and so lasts through the test body and TearDown.
class ICCWorkingSpaces : public ::testing::Test
{
protected:
    void SetUp() override { DeleteSettingSection(GSString("Profiles")); }
    void TearDown() override { DeleteSettingSection(GSString("Profiles")); }
    GSAutoreleasePool pool;
};

} // namespace

TEST_F(ICCWorkingSpaces, DefaultsWithoutStoredSettings)
{
    GSStandardProfileSettings record;
    record.Load();
    Out out;
    GSICCProfile* rgb = record.GetProfileForType(1, out.profile);
    ASSERT_NE(rgb, nullptr);
    // Compares pointers: the record hands out the shared profile object for a name and intent, not
    // a copy of its own.
    EXPECT_EQ(rgb, GSICCProfile::GetNamed(GSString("StandardRGB"), -1));
    EXPECT_EQ(out.profile, rgb);
    // Grey is empty until chosen.
    EXPECT_EQ(record.GetProfileForType(0, out.profile), nullptr);
    EXPECT_EQ(out.profile, nullptr);
    EXPECT_EQ(Text(record.GetGreyName()), "");
    EXPECT_EQ(record.GetProfileForType(0x4001, out.profile), nullptr);
    // Type numbers may carry more than the colour model: 8204 is 0x2000 + 12 for Lab and 4110 is
    // 0x1000 + 14 for XYZ, yet 0x4001 gives nothing.
    EXPECT_EQ(record.GetProfileForType(-24, out.profile), rgb);
    EXPECT_EQ(record.GetProfileForType(8204, out.profile)->GetColorSpace(), kICCColorSpaceLab);
    EXPECT_EQ(record.GetProfileForType(4110, out.profile)->GetColorSpace(), kICCColorSpaceXYZ);
    EXPECT_EQ(record.GetProfileForType(3, out.profile), nullptr);
}

TEST_F(ICCWorkingSpaces, MissingStoredProfilesFallBack)
{
    WriteSettingString(GSString("Profiles"), GSString("ProfileRGB"), GSString("/missing/rgb.icc"));
    WriteSettingInt(GSString("Profiles"), GSString("ProfileRGBIntent"), 1);
    WriteSettingString(GSString("Profiles"), GSString("ProfileCMYK"), GSString("/missing/cmyk.icc"));
    WriteSettingString(GSString("Profiles"), GSString("ProfileGrey"), GSString("Grey22Local"));
    // Only the intent is stored, without a name for Lab.
    WriteSettingInt(GSString("Profiles"), GSString("ProfileLabIntent"), 2);
    GSStandardProfileSettings record;
    record.Load();
    EXPECT_EQ(record.GetRGBIntent(), 1);
    // Lab keeps its default name when none is stored, so its intent stays too.
    EXPECT_EQ(record.GetLabIntent(), -1);
    Out out;
    GSICCProfile* rgb = record.GetProfileForType(1, out.profile);
    ASSERT_NE(rgb, nullptr);
    // Read after the lookup: the missing file has been replaced by the built-in name, while the
    // stored intent 1 is kept.
    EXPECT_EQ(Text(record.GetRGBName()), "StandardRGB");
    EXPECT_EQ(rgb, GSICCProfile::GetNamed(GSString("StandardRGB"), 1));
    // CMYK has no built-in profile to fall back on, so the lookup gives null and the name becomes
    // empty.
    EXPECT_EQ(record.GetProfileForType(2, out.profile), nullptr);
    EXPECT_EQ(Text(record.GetCMYKName()), "");
    EXPECT_EQ(record.GetProfileForType(0, out.profile), GSICCProfile::GetGrey22Local(-1));
}

TEST_F(ICCWorkingSpaces, SettersAndCopies)
{
    GSStandardProfileSettings record;
    // A new record names a grey profile until Load finds none stored and empties it.
    EXPECT_EQ(Text(record.GetGreyName()), "StandardGrey");
    record.Load();
    Out out;
    GSICCProfile* before = record.GetProfileForType(1, out.profile);
    ASSERT_NE(before, nullptr);
    // Setting the same name and intent again must lead to the same profile object.
    record.SetRGB(GSString("StandardRGB"), -1);
    EXPECT_EQ(record.GetProfileForType(1, out.profile), before);
    record.SetRGB(GSString("sRGBLocal"), 1);
    EXPECT_EQ(record.GetProfileForType(1, out.profile), GSICCProfile::GetSRGBLocal(1));
    // The result tells whether anything changed, so the identical second call gives false. XYZ has
    // no setter used here; its intent follows Lab.
    EXPECT_TRUE(record.SetLab(GSString("StandardLab"), 1));
    EXPECT_EQ(record.GetXYZIntent(), 1);
    EXPECT_FALSE(record.SetLab(GSString("StandardLab"), 1));

    GSStandardProfileSettings copy(record);
    EXPECT_EQ(copy.GetProfileForType(1, out.profile), GSICCProfile::GetSRGBLocal(1));
    // Changing the copy must not reach the record it was made from, whose grey stays empty until
    // the assignment below.
    copy.SetGrey(GSString("Grey22Local"), 0);
    EXPECT_EQ(record.GetProfileForType(0, out.profile), nullptr);
    EXPECT_NE(copy.GetProfileForType(0, out.profile), nullptr);
    record = copy;
    EXPECT_EQ(Text(record.GetGreyName()), "Grey22Local");
}

TEST_F(ICCWorkingSpaces, SavingWritesFourEntries)
{
    GSStandardProfileSettings record;
    record.Load();
    // The path need not exist, since name and intent are saved as given and no profile is looked
    // up first.
    record.SetCMYK(GSString("/somewhere/press.icc"), 3);
    record.Save();
    EXPECT_EQ(Text(GetSettingString(GSString("Profiles"), GSString("ProfileGrey"))), "");
    GSString name, value;
    bool greyStored = false, xyzStored = false;
    // Reading an empty name does not show whether the entry exists, so the section is walked until
    // EnumSetting returns non-zero. XYZ must not appear, as it takes its intent from Lab.
    for (std::int32_t i = 0; EnumSetting(GSString("Profiles"), i, name, value) == 0; ++i) {
        greyStored = greyStored || Text(name) == "ProfileGrey";
        xyzStored = xyzStored || Text(name).find("XYZ") != std::string::npos;
    }
    EXPECT_TRUE(greyStored);
    EXPECT_FALSE(xyzStored);
    EXPECT_EQ(Text(GetSettingString(GSString("Profiles"), GSString("ProfileCMYK"))), "/somewhere/press.icc");
    // The default -5 differs from the expected 3, so a missing entry would be noticed.
    EXPECT_EQ(GetSettingInt(GSString("Profiles"), GSString("ProfileCMYKIntent"), -5), 3);
    GSStandardProfileSettings reloaded;
    reloaded.Load();
    EXPECT_EQ(Text(reloaded.GetCMYKName()), "/somewhere/press.icc");
    EXPECT_EQ(reloaded.GetCMYKIntent(), 3);
}

TEST_F(ICCWorkingSpaces, ProcessRecord)
{
    GSStandardProfileSettings& record = GetStandardProfileSettings();
    EXPECT_EQ(&record, &GetStandardProfileSettings());
    Out out;
    EXPECT_NE(record.GetProfileForType(1, out.profile), nullptr);
    // The record remains usable after the release: the next lookup has to supply a profile again.
    ReleaseStandardProfiles();
    EXPECT_NE(record.GetProfileForType(1, out.profile), nullptr);
}

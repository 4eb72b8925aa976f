// The Windows colour system binding: absent here, it reports itself unavailable and answers every
// call with zero or null, without writing to the program's log.

#include "colour/system/GSCMS.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/settings/GSSettingsStore.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

// Points the program folder at a temporary folder, calls the wrappers with null or dummy arguments
// and expects zero or null back. The folder is set before the instance is first asked for, so a
// log file written by any of these calls would turn up there and fail the last check.
TEST(WindowsColourSystem, IsUnavailableAndAnswersZero)
{
    TestFolder folder;
    SetProgramFolder(GSFileSpec(GSString((folder.Path() + "/").c_str())));

    GSCMS* cms = GetGSCMS();
    EXPECT_EQ(cms, GetGSCMS());
    EXPECT_FALSE(cms->IsAvailable());
    GSCMSProfileDescription description;
    EXPECT_EQ(cms->OpenColorProfile(&description, 1, 1, 3), nullptr);
    // Starts at 5, which is neither of the usual truth values, so the check below shows that the
    // output was left unwritten.
    std::int32_t valid = 5;
    EXPECT_EQ(cms->IsColorProfileValid(nullptr, &valid), 0);
    EXPECT_EQ(valid, 5);
    std::uint32_t size = 0, count = 0;
    EXPECT_EQ(cms->EnumColorProfilesW(nullptr, nullptr, nullptr, &size, &count), 0);
    EXPECT_EQ(cms->GetColorDirectoryA(nullptr, nullptr, &size), 0);
    EXPECT_EQ(cms->GetColorDirectoryW(nullptr, nullptr, &size), 0);
    EXPECT_EQ(cms->GetStandardColorSpaceProfileW(nullptr, 0, nullptr, &size), 0);
    EXPECT_EQ(cms->SelectCMM(0), 0);
    EXPECT_EQ(cms->CreateMultiProfileTransform(nullptr, 0, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(cms->DeleteColorTransform(nullptr), 0);
    EXPECT_EQ(cms->TranslateBitmapBits(nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(cms->TranslateColors(nullptr, nullptr, 0, 0, nullptr, 0), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "Quillmere.log"));
    // The program folder is global; without this, later tests would keep pointing into this test's
    // folder.
    SetProgramFolder(GSFileSpec());
}

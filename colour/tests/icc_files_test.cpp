// Profile files: name resolution in the colour folders, the extension rule, the installed list and
// the program's data folders. Every case runs on folders of its own (the XDG variables and the
// program folder point into a temporary tree).

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSICCProfileFiles.h"
#include "colour/icc/GSICCProfileWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Builds the profile in a memory file and hands back its bytes. Kind 1 gives an RGB profile and
// kind 0 a grey one, as InstalledList checks. The description is what the cases use to tell which
// file was read.
GSDynaArray<unsigned char> MatrixProfile(const char* description, std::int32_t kind = 1)
{
    GSFile file(-100, 2048);
    // EXPECT rather than ASSERT: the fatal form contains a plain return, which does not compile in
    // a function that returns a value.
    EXPECT_EQ(WriteMatrixProfile(file, kind, GSString(description), nullptr, nullptr, 2.2f, nullptr, nullptr),
              0);
    GSDynaArray<unsigned char> bytes = file.GetMemoryData();
    return bytes;
}

// Creates missing parent folders, so a case can name a deep path directly. A failed ASSERT leaves
// only this helper; the calling test goes on.
void WriteFile(const fs::path& path, const GSDynaArray<unsigned char>& bytes)
{
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.Elements(), 1, static_cast<std::size_t>(bytes.Count()), f);
    std::fclose(f);
}

// Makes files that are no profiles. The terminating zero is not written, so "x" gives a file of
// one byte.
void WriteText(const fs::path& path, const char* text)
{
    fs::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// Temporary colour folders: $XDG_DATA_HOME/icc, ~/.color/icc and one $XDG_DATA_DIRS entry, and a
// program folder; the environment is restored afterwards.
class ICCFiles : public ::testing::Test
{
protected:
    // The order matters: the variables are saved before they are overwritten, and the installed
    // list is dropped last, so that the first lookup of a case scans this tree and not the folders
    // of an earlier one.
    void SetUp() override
    {
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/qm_icc_files_XXXXXX";
        root = mkdtemp(pattern);
        Save("HOME");
        Save("XDG_DATA_HOME");
        Save("XDG_DATA_DIRS");
        setenv("HOME", (root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (root / "system").c_str(), 1);
        // The variables name the parents only; the lookups add the subfolder themselves: "icc"
        // under the data home, "color/icc" under a system entry.
        dataHome = root / "data" / "icc";
        homeColor = root / "home" / ".color" / "icc";
        system = root / "system" / "color" / "icc";
        program = root / "program";
        fs::create_directories(dataHome);
        fs::create_directories(homeColor);
        fs::create_directories(system);
        fs::create_directories(program);
        SetProgramFolder(GSFileSpec(GSString(program.c_str())));
        InvalidateInstalledProfiles();
    }
    void TearDown() override
    {
        // Unset before the tree is deleted, so that later tests are not pointed at a folder that
        // is gone.
        SetProgramFolder(GSFileSpec());
        // A variable that did not exist before is removed again, since an empty value is not the
        // same as none.
        for (auto& [name, value] : saved) {
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // The cached list may still name files of the tree that is about to go.
        InvalidateInstalledProfiles();
        fs::remove_all(root);
    }
    void Save(const char* name)
    {
        // The text is copied at once because a later setenv may invalidate the pointer getenv
        // returned. The flag keeps "unset" apart from "empty", and the inner test avoids building
        // a string from null.
        const char* value = std::getenv(name);
        saved.push_back({name, {value != nullptr, value ? value : ""}});
    }

    // All the other folders lie below root, so removing root clears everything.
    fs::path root, dataHome, homeColor, system, program;
    // Name, then whether the variable was set, then its old value.
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> saved;
};

} // namespace

TEST_F(ICCFiles, ExtensionRule)
{
    WriteFile(system / "only.icm", MatrixProfile("only"));
    WriteFile(system / "both.icc", MatrixProfile("both icc"));
    WriteFile(system / "both.icm", MatrixProfile("both icm"));
    GSFileSpec spec(GSString((system / "only").c_str()));
    // The spec is changed in place: "only" comes back as "only.icm", because no "only.icc" exists.
    EXPECT_TRUE(FindWithICCExtension(spec));
    EXPECT_EQ(Text(spec.Path()), (system / "only.icm").string());
    // An extension that belongs to no profile is replaced, not appended to: "both.tif" becomes
    // "both.icc". With both files present, .icc wins over .icm.
    spec = GSFileSpec(GSString((system / "both.tif").c_str()));
    EXPECT_TRUE(FindWithICCExtension(spec));
    EXPECT_EQ(Text(spec.Path()), (system / "both.icc").string());
    spec = GSFileSpec(GSString((system / "only.icm").c_str()));
    EXPECT_TRUE(FindWithICCExtension(spec));
    spec = GSFileSpec(GSString((system / "none").c_str()));
    EXPECT_FALSE(FindWithICCExtension(spec));
    // After a failure the spec holds the last name tried, so callers must go by the result and not
    // by the path.
    EXPECT_EQ(Text(spec.Path()), (system / "none.icm").string());
}

TEST_F(ICCFiles, NamesResolveInTheColourFolders)
{
    WriteFile(dataHome / "Home.icc", MatrixProfile("home"));
    WriteFile(system / "vendor" / "deep" / "Vendor.icm", MatrixProfile("vendor"));
    WriteFile(homeColor / "Shadow.icc", MatrixProfile("first"));
    WriteFile(system / "Shadow.icc", MatrixProfile("second"));
    EXPECT_EQ(Text(ResolveProfileFile(GSString("Home")).Path()), (dataHome / "Home.icc").string());
    EXPECT_EQ(Text(ResolveProfileFile(GSString("Home.icc")).Path()), (dataHome / "Home.icc").string());
    // The search goes down into subfolders, here two levels deep.
    EXPECT_EQ(Text(ResolveProfileFile(GSString("Vendor")).Path()),
              (system / "vendor" / "deep" / "Vendor.icm").string());
    // The user's folders come before the system's.
    EXPECT_EQ(Text(ResolveProfileFile(GSString("Shadow")).Path()), (homeColor / "Shadow.icc").string());
    EXPECT_FALSE(ResolveProfileFile(GSString("Missing")).IsSet());
    EXPECT_FALSE(ResolveProfileFile(GSString()).IsSet());
    // A path is not looked for inside the colour folders, but with the other extensions.
    EXPECT_FALSE(ResolveProfileFile(GSString((root / "elsewhere" / "Home.icc").c_str())).IsSet());
    // Home.icm does not exist, but Home.icc lies beside it and is taken.
    EXPECT_EQ(Text(ResolveProfileFile(GSString((dataHome / "Home.icm").c_str())).Path()),
              (dataHome / "Home.icc").string());

    GSAutoreleasePool pool;
    GSICCProfile* p = GSICCProfile::GetNamed(GSString("Vendor"), 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p->GetDescription()), "vendor");
    EXPECT_EQ(Text(p->GetFileSpec().Path()), (system / "vendor" / "deep" / "Vendor.icm").string());

    // The CMYK standard is the program's data file when there is one.
    EXPECT_FALSE(ResolveProfileFile(GSString("StandardCMYK")).IsSet());
    // The content is an RGB matrix profile, so resolving goes by the file name and not by the
    // colour space. The file is found without dropping the installed list, so the failed lookup
    // just before is not remembered.
    WriteFile(program / "ISOcoated_v2_300_eci.icc", MatrixProfile("cmyk stand-in"));
    EXPECT_EQ(Text(ResolveProfileFile(GSString("StandardCMYK")).Path()),
              (program / "ISOcoated_v2_300_eci.icc").string());
}

TEST_F(ICCFiles, InstalledList)
{
    WriteFile(system / "b.icc", MatrixProfile("Bee"));
    WriteFile(system / "sub" / "a.icm", MatrixProfile("Grey A", 0));
    // The right extension with no profile inside; like the .txt file, it must not be listed.
    WriteText(system / "notes.icc", "no profile");
    WriteText(system / "readme.txt", "text");
    // A profile without description is listed under its file name.
    {
        GSFile file(-100, 512);
        GSICCProfileWriter w;
        GSICCHeader header;
        header.fileSignature = ICCSignature("acsp");
        header.deviceClass = ICCSignature("abst");
        header.colorSpace = kICCColorSpaceLab;
        const float white[3] = {1, 1, 1};
        // Each writer call answers 0 on success, so the chain stops at the first failure and the
        // whole is 0 only if all succeeded. A tag is announced with AddTag before it is started,
        // filled and ended.
        ASSERT_EQ(w.Begin(file) || w.WriteHeader(header) || w.AddTag(ICCSignature("wtpt")) ||
                      w.StartTag(ICCSignature("wtpt")) || w.WriteXYZType(white) ||
                      w.EndTag(ICCSignature("wtpt")) || w.Finish(),
                  0);
        WriteFile(dataHome / "plain.icc", file.GetMemoryData());
    }
    // Zero as colour space or class means no filter. Of the five files written, two are no
    // profiles, which leaves three.
    GSDynaArray<GSICCProfileDesc> all = ListInstalledProfiles(0, 0);
    ASSERT_EQ(all.Count(), 3);
    // The user's folder is listed before the system's, and there b.icc comes before a.icm from the
    // subfolder.
    EXPECT_EQ(Text(all[0].name), (dataHome / "plain.icc").string());
    EXPECT_EQ(Text(all[0].description), "plain.icc");
    EXPECT_EQ(all[0].deviceClass, kICCClassAbstract);
    EXPECT_EQ(Text(all[1].description), "Bee");
    EXPECT_EQ(all[1].colorSpace, kICCColorSpaceRGB);
    EXPECT_EQ(Text(all[2].name), (system / "sub" / "a.icm").string());
    EXPECT_TRUE(all[2].file.IsSet());

    GSDynaArray<GSICCProfileDesc> grey = ListInstalledProfiles(kICCColorSpaceGrey, 0);
    ASSERT_EQ(grey.Count(), 1);
    EXPECT_EQ(Text(grey[0].description), "Grey A");
    EXPECT_EQ(ListInstalledProfiles(kICCColorSpaceRGB, kICCClassDisplay).Count(), 1);
    EXPECT_EQ(ListInstalledProfiles(kICCColorSpaceRGB, kICCClassOutput).Count(), 0);

    // Within the refresh interval a newly installed profile is not seen yet.
    WriteFile(system / "c.icc", MatrixProfile("Sea"));
    EXPECT_EQ(ListInstalledProfiles(0, 0).Count(), 3);
    InvalidateInstalledProfiles();
    EXPECT_EQ(ListInstalledProfiles(0, 0).Count(), 4);

    // Profiles listed by full path open by that name.
    GSAutoreleasePool pool;
    GSICCProfile* p = GSICCProfile::GetNamed(all[1].name, -1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Text(p->GetDescription()), "Bee");
}

TEST_F(ICCFiles, DataFolderProfiles)
{
    WriteFile(program / "ICCProfiles" / "Press.icc", MatrixProfile("Press"));
    WriteText(program / "ICCProfiles" / "broken.icc", "x");
    GSDynaArray<GSICCProfileDesc> list(0, -100);
    // Found profiles are appended to the list passed in. The one-byte broken.icc is skipped
    // without an error.
    AddProfilesFromDataFolders(0, 0, list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(Text(list[0].name), (program / "ICCProfiles" / "Press.icc").string());
    EXPECT_EQ(Text(list[0].description), "Press");
    // They come after the installed ones, and base names resolve to them too.
    WriteFile(system / "Installed.icc", MatrixProfile("Installed"));
    GSDynaArray<GSICCProfileDesc> all = ListInstalledProfiles(0, 0);
    ASSERT_EQ(all.Count(), 2);
    EXPECT_EQ(Text(all[1].description), "Press");
    EXPECT_EQ(Text(ResolveProfileFile(GSString("Press")).Path()),
              (program / "ICCProfiles" / "Press.icc").string());
    // Needed before the list is used again: Press would otherwise still be in it and the count
    // would be 1.
    list.RemoveAll();
    AddProfilesFromDataFolders(kICCColorSpaceCMYK, 0, list);
    EXPECT_EQ(list.Count(), 0);
}

// Profiles installed on the machine (Debian's icc-profiles-free, for example): read like any other.
// Skipped when none is installed.
TEST(ICCInstalledProfiles, InstalledRGBAndGreyProfilesRead)
{
    // This test uses the machine's real folders, so no list from the temporary trees may remain.
    InvalidateInstalledProfiles();
    GSDynaArray<GSICCProfileDesc> rgb = ListInstalledProfiles(kICCColorSpaceRGB, kICCClassDisplay);
    GSDynaArray<GSICCProfileDesc> grey = ListInstalledProfiles(kICCColorSpaceGrey, 0);
    if (rgb.Count() == 0 && grey.Count() == 0)
        GTEST_SKIP() << "no installed RGB or grey profile";
    GSAutoreleasePool pool;
    // Pointers, because an initializer list of the arrays themselves would hold copies.
    for (const GSDynaArray<GSICCProfileDesc>* list : {&rgb, &grey}) {
        for (const GSICCProfileDesc& desc : *list) {
            GSICCProfile* p = GSICCProfile::GetNamed(desc.name, -1);
            ASSERT_NE(p, nullptr) << Text(desc.name);
            EXPECT_EQ(p->GetColorSpace(), desc.colorSpace) << Text(desc.name);
            EXPECT_GT(p->GetDescription().Length(), 0) << Text(desc.name);
            EXPECT_TRUE(p->CanBeSource()) << Text(desc.name);
            EXPECT_NE(p->GetLcmsProfile(), nullptr) << Text(desc.name);
            // Found again by its base name.
            GSString base = p->GetFileSpec().GetFileName(false);
            // Only that some file is found is checked: a file of the same name in an earlier
            // folder may win.
            EXPECT_TRUE(ResolveProfileFile(base).IsSet()) << Text(base);
        }
    }
    InvalidateInstalledProfiles();
}

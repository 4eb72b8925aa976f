// The template file finder over the program, shared data and user settings folders.

#include "geometry/files/GSFileTemplateFinder.h"

#include "foundation/settings/GSSettingsStore.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Accepts files ending in ".qmd".
class TemplateFinder : public GSFileTemplateFinder
{
public:
    bool AcceptsFile(const GSFileSpec& file) override
    {
        std::string name = FileName(file);
        // The size test comes first because compare throws when its start lies past the end, and
        // size() - 4 would wrap for shorter names. A file called just ".qmd" is refused, and the
        // match is case-sensitive.
        return name.size() > 4 && name.compare(name.size() - 4, 4, ".qmd") == 0;
    }
    static std::string FileName(const GSFileSpec& file)
    {
        GSString name = file.GetFileName(true);
        return std::string(name.CString() ? name.CString() : "", static_cast<std::size_t>(name.Length()));
    }
};

// The program, shared data and settings folders of one test, restored afterwards.
struct Folders
{
    TestFolder root;
    // Member initializers run before the constructor body, so these three read the real folders
    // before the body redirects them. An unset XDG_DATA_HOME is kept as an empty string, which the
    // destructor takes as the sign to unset it again.
    GSFileSpec savedProgram = GetProgramFolder();
    GSFileSpec savedSettings = GetSettingsFolder();
    std::string savedData = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";

    Folders()
    {
        for (const char* name : {"program", "data/Quillmere", "settings"})
            std::filesystem::create_directories(root / name);
        SetProgramFolder(GSFileSpec(GSString((root / "program").c_str())));
        SetSettingsFolder(GSFileSpec(GSString((root / "settings").c_str())));
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    ~Folders()
    {
        // Runs before the members are destroyed, so the global folders no longer point below root
        // when root goes.
        SetProgramFolder(savedProgram);
        SetSettingsFolder(savedSettings);
        if (savedData.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", savedData.c_str(), 1);
    }
    void File(const std::string& path)
    {
        // Creates missing folders on the way, so a test can name a nested path such as
        // "program/Templates/Cards/Birthday.qmd" directly; folders that already exist are no
        // error.
        std::filesystem::create_directories(std::filesystem::path(root / path).parent_path());
        TestFolder::WriteFile(root / path, "x");
    }
};

// Keeps the order of the entries, which the sorting test relies on; the other test sorts the
// result itself.
std::vector<std::string> Names(const GSDynaArray<GSNamedFileSpec>& entries)
{
    std::vector<std::string> names;
    for (const GSNamedFileSpec& entry : entries)
        names.push_back(std::string(entry.name.CString(), static_cast<std::size_t>(entry.name.Length())));
    return names;
}

TEST(TemplateFinder, FoldersDepthOldFoldersAndDuplicates)
{
    Folders folders;
    folders.File("program/Templates/Letter.qmd");
    folders.File("program/Templates/notes.txt");
    folders.File("program/Templates/Cards/Birthday.qmd");
    folders.File("program/Templates/old/Retired.qmd");
    // "old" and "Old" must be two folders here, which takes a case-sensitive file system.
    folders.File("program/Templates/Old/Kept.qmd");
    folders.File("data/Quillmere/Templates/Shared.qmd");
    folders.File("settings/Templates/Letter.qmd");

    TemplateFinder finder;
    finder.subfolderName = "Templates";
    GSDynaArray<GSNamedFileSpec> entries(0, -100);
    ASSERT_EQ(finder.FindFiles(entries), 0);
    std::vector<std::string> names = Names(entries);
    // No sort flag is set in this test, so the names are put in order before comparing.
    std::sort(names.begin(), names.end());
    // Depth 0: the subfolder itself; the same name in two folders is listed once per folder.
    EXPECT_EQ(names, (std::vector<std::string>{"Letter", "Letter", "Shared"}));

    // One level down adds Birthday from "Cards" and Kept from "Old" to the three names of depth 0.
    finder.maximumDepth = 1;
    // Each search gets a fresh array, so no expected list depends on what an earlier search left
    // behind.
    GSDynaArray<GSNamedFileSpec> deep(0, -100);
    ASSERT_EQ(finder.FindFiles(deep), 0);
    names = Names(deep);
    std::sort(names.begin(), names.end());
    // "old" is never descended into; "Old" is.
    EXPECT_EQ(names, (std::vector<std::string>{"Birthday", "Kept", "Letter", "Letter", "Shared"}));

    // The same folder found twice lists its files once.
    SetSettingsFolder(GetProgramFolder());
    GSDynaArray<GSNamedFileSpec> once(0, -100);
    // Back at depth 0, Birthday and Kept drop out. The settings copy of Letter is no longer
    // searched, so the one Letter left comes from the program folder.
    finder.maximumDepth = 0;
    ASSERT_EQ(finder.FindFiles(once), 0);
    names = Names(once);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Letter", "Shared"}));
}

// Digit runs must count as numbers: plain byte order would put "Page 10" before "Page 2". The
// files are created out of order, and the result is compared unsorted.
TEST(TemplateFinder, SortingIsNatural)
{
    Folders folders;
    for (const char* name : {"Page 10.qmd", "Page 2.qmd", "Page 1.qmd"})
        folders.File(std::string("program/Templates/") + name);
    TemplateFinder finder;
    finder.subfolderName = "Templates";
    finder.sortFlag = 1;
    GSDynaArray<GSNamedFileSpec> entries(0, -100);
    ASSERT_EQ(finder.FindFiles(entries), 0);
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"Page 1", "Page 2", "Page 10"}));
    // A subfolder that does not exist contributes nothing.
    finder.subfolderName = "Missing";
    GSDynaArray<GSNamedFileSpec> none(0, -100);
    ASSERT_EQ(finder.FindFiles(none), 0);
    EXPECT_EQ(none.Count(), 0);
}

} // namespace

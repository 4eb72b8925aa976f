// The data-file search: the program folder, then the program's "Defaults" folder, then the user
// settings folder; the processor count's marker files and the camera table are found through it.

#include "foundation/services/GSDataFileSearch.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/thread/GSThreadSupport.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class DataFileSearch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_root / "program/Defaults");
        std::filesystem::create_directories(m_root / "settings");
        m_savedSettings = GetSettingsFolder();
        SetProgramFolder(Folder("program"));
        SetSettingsFolder(Folder("settings"));
        SetProcessorCount(-1);
    }
    void TearDown() override
    {
        SetProgramFolder(GSFileSpec());
        SetSettingsFolder(m_savedSettings);
        SetProcessorCount(-1);
    }
    GSFileSpec Folder(const std::string& name) const
    {
        return GSFileSpec(GSString((m_root / name + "/").c_str()));
    }
    void Touch(const std::string& relative) const { TestFolder::WriteFile(m_root / relative, "x"); }
    std::string Found(const char* name, const char* patterns = "") const
    {
        GSFileSpec spec = FindDataFile(true, GSString(name), GSString(patterns));
        return spec.IsSet() ? std::string(spec.Path().CString()) : std::string();
    }

    TestFolder m_root;
    GSFileSpec m_savedSettings;
};

TEST_F(DataFileSearch, FoldersAreTriedInTurn)
{
    EXPECT_EQ(Found("marker"), "");
    Touch("settings/marker");
    EXPECT_EQ(Found("marker"), m_root / "settings/marker");
    Touch("program/Defaults/marker");
    EXPECT_EQ(Found("marker"), m_root / "program/Defaults/marker");
    Touch("program/marker");
    EXPECT_EQ(Found("marker"), m_root / "program/marker");
    // A folder of that name is no data file.
    std::filesystem::create_directories(m_root / "program/Cameras.txt");
    Touch("settings/Cameras.txt");
    EXPECT_EQ(Found("Cameras", "*.txt;*.csv"), m_root / "settings/Cameras.txt");
}

TEST_F(DataFileSearch, WithoutSearchThePlaceInTheSettingsFolder)
{
    GSFileSpec spec = FindDataFile(false, GSString("Presets"), GSString("*.gsp"));
    EXPECT_EQ(std::string(spec.Path().CString()), m_root / "settings/Presets.gsp");
}

// The marker files of the processor count are data files: the program folder counts too.
TEST_F(DataFileSearch, ProcessorMarkersInTheProgramFolder)
{
    Touch("program/proc2");
    EXPECT_EQ(GetProcessorCount(), 2);
    SetProcessorCount(-1);
    Touch("settings/proc1");
    EXPECT_EQ(GetProcessorCount(), 1);
}

} // namespace

// The application's start-up: the user-interface language and the string tables.

#include "app/application/GSApplication.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSStringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Copies the bytes into a std::string, so the result outlives a temporary such as GSString(10) and
// EXPECT_EQ can compare and print it.
std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// Overrides the error display, so each start-up error lands in a list that a test can compare word
// for word and in order.
class RecordingApplication : public GSApplication
{
public:
    void ShowStartUpError(const GSString& title, const GSString& message) override
    {
        errors.push_back(Text(title) + ": " + Text(message));
    }
    // Entries pile up over repeated BeginStartUp calls; a test that starts the same application
    // again clears the list first.
    std::vector<std::string> errors;
};

// A prepared program folder with the files the test writes below it.
class StartUpTest : public ::testing::Test
{
protected:
    // The program folder and the settings are process-wide, so both are set afresh for each test
    // before it calls BeginStartUp.
    StartUpTest()
    {
        std::string parent = std::getenv("QM_TEST_TMP") ? std::getenv("QM_TEST_TMP") : "/tmp";
        std::filesystem::create_directories(parent);
        std::string pattern = parent + "/qm-startup-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and it
        // holds the real folder name afterwards.
        if (::mkdtemp(pattern.data()))
            m_folder = pattern;
        SetProgramFolder(GSFileSpec(GSString(m_folder.c_str())));
        ClearSettings();
        // Written after ClearSettings, which would otherwise drop it. With "1" the tables come
        // from Hlp/English.
        WriteSettingString(GSString(), GSString("LanguageParams"), GSString("1"));
    }
    // Undoes the process-wide state for the next test. ApplicationWillClose may run a second time
    // here, as a test may already have called it. The error_code form of remove_all reports a
    // failed removal without throwing, since an exception leaving a destructor would end the
    // program.
    ~StartUpTest() override
    {
        m_application.ApplicationWillClose();
        SetProgramFolder(GSFileSpec());
        ClearSettings();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    // Replaces a file that already exists, so a test can write a damaged table and later a good
    // one. The stream is a temporary that closes at the end of its statement, so the text is in
    // the file before the next start-up reads it.
    void Write(const std::string& relative, const std::string& text)
    {
        std::filesystem::path path = m_folder + "/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string m_folder;
    RecordingApplication m_application;
};

TEST_F(StartUpTest, LoadsTheTableSetsOfTheLanguage)
{
    Write("Hlp/English/Strings.str", "\"StringEncoding\"=\"UTF8\";\n\"10\"=\"ten\";\n\"11\"=\"eleven\";\n");
    // Number 11 is in both files of the folder, and the text from More.str wins over that of
    // Strings.str.
    Write("Hlp/English/More.str", "\"11\"=\"ELEVEN\";\n\"12\"=\"twelve\";\n");
    Write("Hlp/English/.hidden.str", "\"13\"=\"hidden\";\n");
    // This table lies outside the language folder and overrides it: 12 is "twelve" in More.str but
    // ends as "common".
    Write("Hlp/Common.str", "\"12\"=\"common\";\n");
    Write("Hlp/English/Strings.stb", "\"Open\"=\"Open it\";\n");
    Write("Hlp/English/Extra.stb", "\"Close\"=\"Close it\";\n");
    Write("Hlp/English/Notes.txt", "\"14\"=\"not a table\";\n");

    ASSERT_EQ(m_application.BeginStartUp(), 0);
    EXPECT_TRUE(m_application.errors.empty());
    EXPECT_EQ(Text(GSString(10)), "ten");
    EXPECT_EQ(Text(GSString(11)), "ELEVEN");
    EXPECT_EQ(Text(GSString(12)), "common");
    EXPECT_FALSE(GetGlobalNumericStringTable().Lookup(13).HasText());
    EXPECT_FALSE(GetGlobalNumericStringTable().Lookup(14).HasText());
    EXPECT_EQ(Text(LocalizedString(GSString("Open"))), "Open it");
    EXPECT_EQ(Text(LocalizedString(GSString("Close"))), "Close it");

    // Closing empties both global tables, which would otherwise carry their texts into the next
    // test.
    m_application.ApplicationWillClose();
    EXPECT_EQ(GetGlobalNumericStringTable().GetCount(), 0);
    EXPECT_EQ(GetGlobalStringTable().GetCount(), 0);
}

TEST_F(StartUpTest, TheLanguageSettingChoosesTheFolder)
{
    Write("Hlp/English/Strings.str", "\"10\"=\"ten\";\n");
    // The main .stb table may be empty but has to exist, or the start-up stops.
    Write("Hlp/English/Strings.stb", "");
    Write("Hlp/Deutsch/Strings.str", "\"10\"=\"zehn\";\n");
    Write("Hlp/Deutsch/Strings.stb", "");
    // The language number is the part before the comma: "2,extra" gives 2 and so the Deutsch
    // folder.
    WriteSettingString(GSString(), GSString("LanguageParams"), GSString("2,extra"));
    ASSERT_EQ(m_application.BeginStartUp(), 0);
    EXPECT_EQ(m_application.GetLanguageNumber(), 2);
    EXPECT_EQ(Text(GSString(10)), "zehn");

    // A language without a folder uses the English one.
    RecordingApplication other;
    WriteSettingString(GSString(), GSString("LanguageParams"), GSString("5"));
    ASSERT_EQ(other.BeginStartUp(), 0);
    EXPECT_EQ(Text(GSString(10)), "ten");
    // The second application ends with this body, before the fixture's destructor runs, so the one
    // that lives longer is registered again.
    GSApplication::SetApplication(&m_application);
}

TEST_F(StartUpTest, AMissingOrDamagedMainTableStopsTheStartUp)
{
    // Strings.str is missing here. The start-up reports the exact cause first and then the general
    // failure.
    Write("Hlp/English/Strings.stb", "");
    EXPECT_NE(m_application.BeginStartUp(), 0);
    EXPECT_EQ(m_application.errors,
              (std::vector<std::string>{"Error: The main string table Strings.str doesn't exist!",
                                        "Error: Error while loading string tables!"}));

    m_application.errors.clear();
    // The semicolon after "ten" is left out, so the file exists but cannot be parsed, which gives
    // a different first message.
    Write("Hlp/English/Strings.str", "\"10\"=\"ten\"\n");
    EXPECT_NE(m_application.BeginStartUp(), 0);
    EXPECT_EQ(m_application.errors,
              (std::vector<std::string>{"Error: Error while loading the main string table Strings.str!",
                                        "Error: Error while loading string tables!"}));

    m_application.errors.clear();
    // The .str table is whole again, so the missing .stb is the sole cause of the next failure.
    Write("Hlp/English/Strings.str", "\"10\"=\"ten\";\n");
    std::filesystem::remove(m_folder + "/Hlp/English/Strings.stb");
    EXPECT_NE(m_application.BeginStartUp(), 0);
    EXPECT_EQ(m_application.errors.front(), "Error: The main string table Strings.stb doesn't exist!");
}

TEST_F(StartUpTest, DamagedSettingsAreMovedAsideAndTheUserIsTold)
{
    Write("Hlp/English/Strings.str", "\"10\"=\"ten\";\n");
    Write("Hlp/English/Strings.stb", "");
    const std::string path = GetSettingsStorePath();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(m_application.BeginStartUp(), 0);
    EXPECT_TRUE(m_application.errors.empty()); // readable settings: nothing to say

    // A settings file cut short by a crash.
    const std::string damaged =
        "# Quillmere settings, format 2\n[\"Settings\"]\n\"LanguageParams\" = \"2\"\n";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    RecordingApplication next;
    ASSERT_EQ(next.BeginStartUp(), 0);
    EXPECT_EQ(next.errors, (std::vector<std::string>{"Warning: The settings file " + path +
                                                     " could not be read, and the default settings are "
                                                     "used. It was moved to " +
                                                     path + ".damaged."}));
    // Read in binary and compared byte for byte: the move must keep the damaged content unchanged.
    std::ifstream moved(path + ".damaged", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(moved), std::istreambuf_iterator<char>()), damaged);
    // Neither the "2" of the damaged file nor the "1" set by the fixture is left.
    EXPECT_FALSE(GetSettingString(GSString(), GSString("LanguageParams")).HasText()); // the defaults

    // A portable installation's settings file is kept until the settings are saved.
    Write("UserSettings/Quillmere.xml", "<root><Settings></root>");
    // With mode 2 and an empty settings folder, the settings file is the one in UserSettings below
    // the program folder, as the expected message shows.
    SetStorageMode(2);
    SetSettingsFolder(GSFileSpec());
    RecordingApplication portable;
    ASSERT_EQ(portable.BeginStartUp(), 0);
    EXPECT_EQ(portable.errors,
              (std::vector<std::string>{"Warning: The settings file " + m_folder +
                                        "/UserSettings/Quillmere.xml could not be read, and the default "
                                        "settings are used. When the settings are saved, it is kept under "
                                        "its name with \".damaged\" added."}));
    // The damaged file goes first, so that the fixture's ClearSettings does not meet it.
    std::filesystem::remove_all(m_folder + "/UserSettings");
    SetStorageMode(2);
    SetSettingsFolder(GSFileSpec());
    GSApplication::SetApplication(&m_application);
}

// Texts from 1000 on form pairs of a word and its replacement: 1000/1001 turn Picture into Image,
// and 1002/1003 turn Open into Load. "Open Picture..." at 2001 thus becomes "Load Image...". Whole
// words alone match, so "Pictures" stays, and 1500 lies below the range that is changed.
TEST(StringReplacements, PairsReplaceWordsInTheTextsAbove2000)
{
    GSNumericStringTable table(16, -100);
    table.SetString(1000, GSString("Picture"));
    table.SetString(1001, GSString("Image"));
    table.SetString(1002, GSString("Open"));
    table.SetString(1003, GSString("Load"));
    table.SetString(1500, GSString("Picture"));
    table.SetString(2001, GSString("Open Picture..."));
    table.SetString(2002, GSString("Pictures"));
    GSApplication::ApplyStringReplacements(table);
    EXPECT_EQ(Text(table.Lookup(2001)), "Load Image...");
    EXPECT_EQ(Text(table.Lookup(2002)), "Pictures");
    EXPECT_EQ(Text(table.Lookup(1500)), "Picture");

    GSNumericStringTable off(16, -100);
    // A pair whose word is "-" replaces nothing; if it were applied, "- y" would become "x y".
    off.SetString(1000, GSString("-"));
    off.SetString(1001, GSString("x"));
    off.SetString(2001, GSString("- y"));
    GSApplication::ApplyStringReplacements(off);
    EXPECT_EQ(Text(off.Lookup(2001)), "- y");
}

// The tables of the program, copied beside the test programs, load as they are.
TEST(StartUpWithTheProgramsTables, LoadsTheEnglishTables)
{
    // There is no fixture here, so the test sets the language itself and clears the settings and
    // tables at its end.
    ClearSettings();
    WriteSettingString(GSString(), GSString("LanguageParams"), GSString("1"));
    RecordingApplication application;
    ASSERT_EQ(application.BeginStartUp(), 0)
        << (application.errors.empty() ? "" : application.errors.front());
    EXPECT_GT(GetGlobalNumericStringTable().GetCount(), 20);
    EXPECT_TRUE(GetGlobalNumericStringTable().Lookup(49730).HasText());
    EXPECT_EQ(Text(GSString(40262)), "*.*");
    application.ApplicationWillClose();
    ClearSettings();
}

} // namespace

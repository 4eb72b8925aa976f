// Language numbers, names and codes, and the list of languages whose folders are present.

#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSLanguage.h"
#include "foundation/tests/TestApplication.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Copies the viewed bytes into a std::string, so comparisons work on plain bytes and the result
// stays valid after a temporary GSString is gone.
std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

TEST(Language, NamesAndCodes)
{
    // Languages 16 and 17 have no name of their own, so asking for the name gives the code. The
    // numbers 19 and -4 belong to no language and fall back to "en" in all three forms.
    struct Case
    {
        std::int32_t number;
        const char* name;
        const char* code;
        const char* dashCode;
    } cases[] = {
        {1, "English", "en", "en"},
        {2, "Deutsch", "de", "de"},
        {3, "Francais", "fr", "fr"},
        {9, "Chinese", "zh_cn", "zh-Hans"},
        {11, "Taiwan", "zh_tw", "zh-Hant"},
        {16, "nb", "nb", "nb"},
        {17, "fi", "fi", "fi"},
        {18, "Arabic", "ar", "ar"},
        {19, "en", "en", "en"},
        {-4, "en", "en", "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(LanguageName(c.number, true, false)), c.name) << c.number;
        EXPECT_EQ(Text(LanguageName(c.number, false, false)), c.code) << c.number;
        EXPECT_EQ(Text(LanguageName(c.number, false, true)), c.dashCode) << c.number;
    }
}

TEST(Language, RecognitionFromTexts)
{
    // Letter case does not matter, and either separator may follow the code: "de_AT" is cut to
    // "de" and gives 2. Nothing stands before the separator in "_de", so it gives -1, as the empty
    // text does.
    struct Case
    {
        const char* text;
        std::int32_t number;
    } cases[] = {
        {"Deutsch", 2}, {"deutsch", 2}, {"DE", 2},           {"zh_CN", 9},   {"zh-hant", 11}, {"nb", 16},
        {"fi", 17},     {"de_AT", 2},   {"fr-CA", 3},        {"pt", -1},     {"German", -1},  {"", -1},
        {"_de", -1},    {"Arabic", 18}, {"sv_SE.UTF-8", 13}, {"English", 1}, {"Taiwan", 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFromText(GSString(c.text)), c.number) << c.text;
    // With names, only the languages without a name answer to their codes.
    EXPECT_EQ(LanguageFromName(GSString("de"), true, false), -1);
    EXPECT_EQ(LanguageFromName(GSString("nb"), true, false), 16);
    // The separator must be the one asked for: cut at '-', "es-MX" leaves "es", which is 6, while
    // there is no '_' to cut at in the next call.
    EXPECT_EQ(LanguageFromCodePrefix(GSString("es-MX"), '-'), 6);
    EXPECT_EQ(LanguageFromCodePrefix(GSString("es-MX"), '_'), -1);
}

TEST(Language, FontNameTableIdentifiers)
{
    // Each pair is a Macintosh language code and the expected language number. The codes 8, 10 and
    // -1 have no counterpart and give -1.
    const std::int32_t mac[][2] = {{0, 1},  {1, 3},   {2, 2},   {3, 7},   {4, 8},   {5, 13},  {6, 6},
                                   {7, 15}, {9, 16},  {11, 10}, {12, 18}, {13, 17}, {19, 11}, {23, 4},
                                   {25, 5}, {32, 12}, {33, 9},  {38, 14}, {8, -1},  {10, -1}, {-1, -1}};
    for (const auto& row : mac)
        EXPECT_EQ(LanguageFromMacLanguageCode(row[0]), row[1]) << row[0];
    // Several regional identifiers can lead to one language, as 0x0409 and 0x4809 do, but a shared
    // low byte is not enough: 0x3809 gives -1. Higher bits are not cut off either, since 0x10409
    // is not taken for 0x0409.
    const std::int32_t windows[][2] = {{0x0409, 1},  {0x4809, 1},  {0x3809, -1}, {0x0C07, 2},  {0x180C, 3},
                                       {0x0412, 4},  {0x0415, 5},  {0x540A, 6},  {0x580A, -1}, {0x0810, 7},
                                       {0x0813, 8},  {0x0804, 9},  {0x1404, 9},  {0x0411, 10}, {0x0404, 11},
                                       {0x0419, 12}, {0x081D, 13}, {0x0405, 14}, {0x0406, 15}, {0x0814, 16},
                                       {0x040B, 17}, {0x4001, 18}, {0x4401, -1}, {0x0000, -1}, {0x10409, -1}};
    for (const auto& row : windows)
        EXPECT_EQ(LanguageFromWindowsLanguageId(row[0]), row[1]) << std::hex << row[0];
}

// A program folder with language folders below "Hlp", and an application object that keeps the
// language resources built from it.
class LanguageResourcesTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so the folder already exists when it becomes
    // the program folder. The destructor body runs before the members go, so the setting is
    // cleared while the folder is still there.
    LanguageResourcesTest() { SetProgramFolder(GSFileSpec(GSString(m_folder.Path().c_str()))); }
    ~LanguageResourcesTest() override { SetProgramFolder(GSFileSpec()); }

    // Passing nullptr for the locale file creates the language folder without a Locale.str.
    void AddLanguage(const std::string& folder, const char* localeFile)
    {
        std::string path = m_folder.Path() + "/Hlp/" + folder;
        std::filesystem::create_directories(path);
        if (localeFile)
            TestFolder::WriteFile(path + "/Locale.str", localeFile);
    }

    TestFolder m_folder;
    TestApplication m_application;
};

TEST_F(LanguageResourcesTest, ListsTheLanguagesWithLocaleTables)
{
    AddLanguage("English", "\"91000\"=\"English\";");
    AddLanguage("Deutsch", "\"91000\"=\"Deutsch\";\"1\"=\"eins\";");
    AddLanguage("nb", "\"StringEncoding\"=\"UTF8\";\"91000\"=\"Norsk bokm\xC3\xA5l\";");
    AddLanguage("Klingon", "\"91000\"=\"tlhIngan\";"); // not a language the program knows
    AddLanguage("Francais", nullptr);                  // no locale texts
    AddLanguage("Italian", "\"91000\"=\"Italiano\"");  // a damaged table
    TestFolder::WriteFile(m_folder.Path() + "/Hlp/Strings.str", "\"1\"=\"x\";");

    // All folders are written before this first call, because the resources object is kept: the
    // next call returns the same pointer.
    GSLanguageResources* resources = GetLanguageResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(GetLanguageResources(), resources);
    EXPECT_EQ(m_application.FindSharedObject(&GSLanguageResources::s_runtimeClass, 1), resources);
    // English, Deutsch and nb remain; the other three folders each fail for the reason noted
    // beside them, and Strings.str is a file, not a folder.
    EXPECT_EQ(CountLanguages(), 3);
    EXPECT_GE(IndexOfLanguage(1), 0);
    EXPECT_EQ(IndexOfLanguage(3), -1);
    EXPECT_EQ(IndexOfLanguage(7), -1);
    std::int64_t german = IndexOfLanguage(2);
    // The index is used for the lookups below, so the test stops here if the language is missing.
    // No fixed position in the list is assumed.
    ASSERT_GE(german, 0);
    EXPECT_EQ(LanguageNumberAt(german), 2);
    EXPECT_EQ(Text(LocaleTableAt(german).Lookup(1)), "eins");

    // Names 1 to 15 and 18 come from the string tables, the others from the locale tables.
    EXPECT_EQ(Text(LanguageDisplayName(2)), Text(GSString(49602)));
    // Without this check, two empty texts would also pass the comparison above.
    EXPECT_TRUE(LanguageDisplayName(2).HasText());
    // Language 2 has text 49602, but 18 has 49616, so a single offset does not fit both.
    EXPECT_EQ(Text(LanguageDisplayName(18)), Text(GSString(49616)));
    EXPECT_EQ(Text(LanguageDisplayName(16)), "Norsk bokm\xC3\xA5l");
    EXPECT_FALSE(LanguageDisplayName(17).HasText());
}

TEST_F(LanguageResourcesTest, NoLanguageFoldersGiveNoEntries)
{
    EXPECT_EQ(CountLanguages(), 0);
    EXPECT_EQ(IndexOfLanguage(1), -1);
    EXPECT_FALSE(LanguageDisplayName(16).HasText());
}

TEST_F(LanguageResourcesTest, CurrentLanguageFollowsTheApplication)
{
    // The language number 0 passed below stands for the current language, so it resolves to 3.
    m_application.SetLanguageNumber(3);
    EXPECT_EQ(CurrentLanguage(), 3);
    EXPECT_EQ(Text(LanguageName(0, true, false)), "Francais");
    EXPECT_EQ(Text(LanguageFolderName(0)), "Francais");
}

TEST(Language, CurrentLanguageWithoutApplication)
{
    // This test does without the fixture because it needs the state in which no application object
    // exists.
    ASSERT_EQ(GetApplicationServices(), nullptr);
    EXPECT_EQ(CurrentLanguage(), -1);
    EXPECT_EQ(Text(LanguageName(0, true, false)), "en");
}

} // namespace

// Typed settings, the settings store's operations and the registry key handle: lazy reading,
// bounds, the tri-state switch, floats with either decimal separator, records as hexadecimal text or side
// files, values kept in their kinds, the default section, the portable settings file, and registry keys that
// answer "not found" outside the program's own key.
//
// Every test program that touches settings starts from a store of its own (ClearSettings below),
// never the user's settings.

#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/settings/GSRegistryValue.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/settings/RegistryKey.h"
#include "platform/file/FileSystem.h"
#include "platform/settings/SettingsStore.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Settings of the whole test program go to a store of its own.
class SettingsSandbox : public ::testing::Environment
{
public:
    void SetUp() override { ClearSettings(); }
};
const ::testing::Environment* const gSandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

constexpr std::int32_t kMissing = -123456;

// Each test starts with an empty store.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    static std::int32_t StoredInt(const char* section, const char* key)
    {
        return GetSettingInt(GSString(section), GSString(key), kMissing);
    }
    static std::string StoredText(const char* section, const char* key)
    {
        return Text(GetSettingString(GSString(section), GSString(key)));
    }
};

// A record whose archive is exactly its bytes; a first byte 0xFF makes its reading fail.
class Blob : public GSObject
{
public:
    Blob() = default;
    explicit Blob(std::size_t n, std::uint8_t seed = 0)
    {
        for (std::size_t i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>(seed + i * 7));
    }
    Blob(const Blob& other) : GSObject(other), bytes(other.bytes) {}

    [[nodiscard]] GSStatus CopyTo(GSObject* other) override
    {
        static_cast<Blob*>(other)->bytes = bytes;
        return 0;
    }
    bool IsEqual(const Blob& other) const { return bytes == other.bytes; }
    [[nodiscard]] GSStatus Write(GSFile* file) override
    {
        return bytes.empty() ? 0 : file->WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    }
    [[nodiscard]] GSStatus Read(GSFile* file) override
    {
        GSDynaArray<unsigned char> all;
        if (file->ReadAll(all) != 0 || all.Count() == 0 || all[0] == 0xFF)
            return 1;
        bytes.assign(all.begin(), all.end());
        return 0;
    }

    std::vector<std::uint8_t> bytes;
};

enum class Shape { Round = 0, Square = 3, Star = 7 };

} // namespace

// ---- integers ----------------------------------------------------------------------------------

TEST_F(SettingsTest, IntegersAreReadOnceAndClampedToTheirBounds)
{
    WriteSettingInt(GSString(), GSString("ViewSize"), 5000);
    GSRegistryValueLong size("ViewSize", "", 48, 32, 1024);
    EXPECT_FALSE(size.IsLoaded());
    EXPECT_EQ(size.Get(), 1024);
    EXPECT_TRUE(size.IsLoaded());
    // Once loaded, the cached value is the truth: the store is not read again.
    WriteSettingInt(GSString(), GSString("ViewSize"), 40);
    EXPECT_EQ(size.Get(), 1024);

    // Setting clamps too and stores the clamped value.
    GSRegistryValueLong other("Other", "", 48, 32, 1024);
    EXPECT_EQ(other.Set(5000), 1);
    EXPECT_EQ(other.Get(), 1024);
    EXPECT_EQ(StoredInt("Settings", "Other"), 1024);
    EXPECT_EQ(other.Set(8), 1);
    EXPECT_EQ(StoredInt("Settings", "Other"), 32);

    struct Case
    {
        std::int32_t minimum, maximum, stored, read;
    };
    const Case cases[] = {
        {GSRegistryValueLong::kNoBound, 256, -2000000000, -2000000000}, // no lower bound
        {GSRegistryValueLong::kNoBound, 256, 300, 256},
        {32, GSRegistryValueLong::kNoBound, INT32_MAX, INT32_MAX},
        {10, 5, 7, 5}, // the minimum is applied first, so the maximum wins
        {10, 5, 1, 5},
    };
    for (const Case& c : cases) {
        WriteSettingInt(GSString("Bounds"), GSString("Value"), c.stored);
        GSRegistryValueLong value("Value", "Bounds", 0, c.minimum, c.maximum);
        EXPECT_EQ(value.Get(), c.read) << c.minimum << " " << c.maximum << " " << c.stored;
        EXPECT_EQ(value.Clamp(c.stored), c.read);
    }
}

TEST_F(SettingsTest, SettingTheDefaultDeletesAndAnUnchangedValueWritesNothing)
{
    GSRegistryValueLong count("UndoCount", "", 100);
    EXPECT_EQ(count.Set(250), 1);
    EXPECT_EQ(StoredInt("Settings", "UndoCount"), 250);
    // The next run reads the stored value.
    EXPECT_EQ(GSRegistryValueLong("UndoCount", "", 100).Get(), 250);

    // An unchanged value answers 0 and leaves the store alone (a value put there meanwhile stays).
    WriteSettingInt(GSString(), GSString("UndoCount"), 7);
    EXPECT_EQ(count.Set(250), 0);
    EXPECT_EQ(StoredInt("Settings", "UndoCount"), 7);

    // Back to the default: the stored value is removed, and the next run reads the default.
    EXPECT_EQ(count.Set(100), 1);
    EXPECT_EQ(StoredInt("Settings", "UndoCount"), kMissing);
    EXPECT_EQ(GSRegistryValueLong("UndoCount", "", 100).Get(), 100);
}

TEST_F(SettingsTest, EnumerationsAreIntegersUnderAnotherName)
{
    GSRegistryValueEnum<Shape> shape("Shape", "UI", Shape::Square);
    EXPECT_EQ(shape.GetEnum(), Shape::Square);
    EXPECT_EQ(shape.SetEnum(Shape::Star), 1);
    EXPECT_EQ(StoredInt("UI", "Shape"), 7);
    EXPECT_EQ(shape.SetEnum(Shape::Star), 0);
    // No range check against the enumeration.
    WriteSettingInt(GSString("UI"), GSString("Shape2"), 99);
    GSRegistryValueEnum<Shape> other("Shape2", "UI", Shape::Round);
    EXPECT_EQ(other.Get(), 99);
}

// ---- switches ----------------------------------------------------------------------------------

TEST_F(SettingsTest, SwitchesMapStoredNumbersByTheirTriStateFlag)
{
    struct Case
    {
        std::int32_t stored;
        std::int16_t twoStates, threeStates;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1, 1, 1},
        {2, 1, 2},
        {5, 1, 1},
        {7, 1, 1},
        {-1, 1, -1},
        // Beyond 16 bits: on, not whatever the low bits say (65536 would otherwise read as 0).
        {65536, 1, 1},
        {-70000, 1, 1},
    };
    for (const Case& c : cases) {
        WriteSettingInt(GSString(), GSString("Switch"), c.stored);
        GSRegistryValueBool two("Switch", "", 0);
        GSRegistryValueBool three("Switch", "", 0, 1);
        EXPECT_EQ(two.Get(), c.twoStates) << c.stored;
        EXPECT_EQ(three.Get(), c.threeStates) << c.stored;
    }

    // Setting takes the value as it is and deletes it when it is the default.
    DeleteSetting(GSString(), GSString("Switch"));
    GSRegistryValueBool outline("Switch", "", 1, 1);
    outline.Set(2);
    EXPECT_EQ(StoredInt("Settings", "Switch"), 2);
    outline.Set(1);
    EXPECT_EQ(StoredInt("Settings", "Switch"), kMissing);
}

// ---- floats ------------------------------------------------------------------------------------

TEST_F(SettingsTest, FloatsAreTextWithSevenDecimalsAndEitherSeparator)
{
    GSRegistryValueFloat quality("Compression", "FileWebP", 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(quality.Set(0.9f), 1);
    EXPECT_EQ(StoredText("FileWebP", "Compression"), "0.9000000");
    // A float is kept as text: reading it as a number finds nothing.
    EXPECT_EQ(StoredInt("FileWebP", "Compression"), kMissing);

    struct Case
    {
        const char* stored;
        float read;
    };
    const Case cases[] = {
        {"0,75", 0.75f}, {"0.25", 0.25f}, {"1.5", 1.0f},
        {"-1", 0.0f},    {"", 0.5f}, // nothing stored keeps the default
    };
    for (const Case& c : cases) {
        WriteSettingString(GSString("FileWebP"), GSString("Compression"), GSString(c.stored));
        GSRegistryValueFloat value("Compression", "FileWebP", 0.5f, 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(value.Get(), c.read) << c.stored;
    }

    // A lower bound alone.
    WriteSettingString(GSString(), GSString("Tolerance"), GSString("0.2"));
    GSRegistryValueFloat tolerance("Tolerance", "", 2.5f, 1.0f, GSRegistryValueFloat::kNoBound);
    EXPECT_FLOAT_EQ(tolerance.Get(), 1.0f);
    EXPECT_EQ(tolerance.Set(1e30f), 1);
    EXPECT_FLOAT_EQ(tolerance.Get(), 1e30f);
    // NaN compares unordered and so changes nothing; neither does an infinity.
    EXPECT_EQ(tolerance.Set(std::nanf("")), 0);
    EXPECT_EQ(tolerance.Set(INFINITY), 0);
    EXPECT_FLOAT_EQ(tolerance.Get(), 1e30f);
    EXPECT_EQ(tolerance.Set(2.5f), 1);
    EXPECT_EQ(StoredText("Settings", "Tolerance"), "");
}

// ---- texts -------------------------------------------------------------------------------------

TEST_F(SettingsTest, TextsHaveNoFallback)
{
    GSRegistryValueString date("UpdateCheckDate", "", GSString("default"));
    date.SetDefault(GSString("changed before loading"));
    EXPECT_EQ(Text(date.Get()), "");
    date.Set(GSString("2026-12-17"));
    EXPECT_EQ(StoredText("Settings", "UpdateCheckDate"), "2026-12-17");
    date.Set(GSString("changed before loading"));
    EXPECT_EQ(StoredText("Settings", "UpdateCheckDate"), "");
    // A number is not a text.
    WriteSettingInt(GSString(), GSString("Number"), 5);
    GSRegistryValueString number("Number", "", GSString());
    EXPECT_EQ(Text(number.Get()), "");
}

TEST_F(SettingsTest, TwoObjectsOnOneValueKeepTheirOwnCaches)
{
    GSRegistryValueBool input("UseTextShortcuts", "", 1);
    GSRegistryValueBool tool("UseTextShortcuts", "", 1);
    EXPECT_EQ(input.Get(), 1);
    EXPECT_EQ(tool.Get(), 1);
    input.Set(0);
    EXPECT_EQ(tool.Get(), 1);
    EXPECT_EQ(GSRegistryValueBool("UseTextShortcuts", "", 1).Get(), 0);
    EXPECT_TRUE(DeleteRegistrySetting(GSString(), GSString("UseTextShortcuts")));
    EXPECT_FALSE(DeleteRegistrySetting(GSString(), GSString("UseTextShortcuts")));
}

// ---- records -----------------------------------------------------------------------------------

TEST_F(SettingsTest, RecordsUpTo1024BytesAreHexTextLongerOnesSideFiles)
{
    TestFolder folder;
    SetSettingsFolder(GSFileSpec(GSString(folder.Path().c_str())));

    GSRegistryValueBinary<Blob> record("Record", "Tools", Blob(3));
    record.Set(Blob(1024, 0xA0));
    std::string hex = StoredText("Tools", "Record");
    ASSERT_EQ(hex.size(), 2048u);
    EXPECT_EQ(hex.substr(0, 6), "a0a7ae"); // lowercase pairs, high nibble first
    EXPECT_FALSE(GetSideFilePath(GSString("Tools"), GSString("Record"), false).Exists());
    EXPECT_TRUE(GSRegistryValueBinary<Blob>("Record", "Tools", Blob(3)).Get().IsEqual(Blob(1024, 0xA0)));

    record.Set(Blob(1025, 0x10));
    EXPECT_EQ(StoredText("Tools", "Record"), "");
    GSFileSpec side = GetSideFilePath(GSString("Tools"), GSString("Record"), false);
    EXPECT_EQ(Text(side.GetFileName(true)), "ToolsRecord.pls");
    EXPECT_TRUE(side.Exists());
    // The side file: the key as signature, then the byte array (version 0x100, count, bytes).
    std::string content = TestFolder::ReadFile(folder / "ToolsRecord.pls");
    ASSERT_EQ(content.size(), 7u + 2u + 4u + 1025u);
    EXPECT_EQ(content.substr(0, 7), std::string("Record\0", 7));
    EXPECT_EQ(content.substr(7, 6), std::string("\x01\x00\x00\x00\x04\x01", 6));
    EXPECT_TRUE(GSRegistryValueBinary<Blob>("Record", "Tools", Blob(3)).Get().IsEqual(Blob(1025, 0x10)));

    // Back to a short record: the side file goes.
    record.Set(Blob(10));
    EXPECT_FALSE(side.Exists());
    EXPECT_EQ(StoredText("Tools", "Record").size(), 20u);
    // Back to the default: nothing stored.
    record.Set(Blob(3));
    EXPECT_EQ(StoredText("Tools", "Record"), "");

    SetSettingsFolder(GSFileSpec());
}

// A long record whose side file cannot be written keeps the value stored before it (its text form
// used to be deleted first, so that the setting was lost).
TEST_F(SettingsTest, ALongRecordThatCannotBeWrittenKeepsTheOldValue)
{
    TestFolder folder;
    SetSettingsFolder(GSFileSpec(GSString(folder.Path().c_str())));
    GSRegistryValueBinary<Blob> record("Record", "Tools", Blob(3));
    record.Set(Blob(10, 0x20));
    // A folder where the side file would go: no file can be written there.
    ASSERT_EQ(platform::CreateFolder(folder / "ToolsRecord.pls"), 0);
    record.Set(Blob(1025, 0x10));
    EXPECT_TRUE(GSRegistryValueBinary<Blob>("Record", "Tools", Blob(3)).Get().IsEqual(Blob(10, 0x20)));
    SetSettingsFolder(GSFileSpec());
}

TEST_F(SettingsTest, DamagedRecordTextLeavesTheValueAsItWas)
{
    const char* texts[] = {"abc", "zz00", "ff0102"}; // odd length, no hex, a record that fails
    for (const char* text : texts) {
        WriteSettingString(GSString(), GSString("Record"), GSString(text));
        GSRegistryValueBinary<Blob> record("Record", "", Blob(4, 1));
        EXPECT_TRUE(record.Get().IsEqual(Blob(4, 1))) << text;
    }
    WriteSettingString(GSString(), GSString("Record"), GSString("0A0b"));
    EXPECT_EQ(GSRegistryValueBinary<Blob>("Record", "", Blob(4, 1)).Get().bytes,
              (std::vector<std::uint8_t>{0x0A, 0x0B}));
}

TEST_F(SettingsTest, SideFileNamesAreCutAndStayInTheirFolder)
{
    TestFolder folder;
    SetSettingsFolder(GSFileSpec(GSString(folder.Path().c_str())));
    // 14 + 25 characters: the first 26 of the two joined, then ".pls".
    GSFileSpec spec =
        GetSideFilePath(GSString("FourteenChars!"), GSString("AKeyOfTwentyFiveCharacter"), false);
    EXPECT_EQ(Text(spec.GetFileName(true)), "FourteenChars!AKeyOfTwenty.pls");
    spec = GetSideFilePath(GSString("../"), GSString("../x"), false);
    EXPECT_EQ(Text(spec.GetFileName(true)), ".._.._x.pls");
    EXPECT_EQ(Text(spec.Path()), folder / ".._.._x.pls");
    SetSettingsFolder(GSFileSpec());
}

// ---- the store's operations ------------------------------------------------------------------------

TEST_F(SettingsTest, ValuesKeepTheirKindsAndTheEmptySectionIsSettings)
{
    WriteSettingString(GSString("S"), GSString("Text"), GSString("5"));
    WriteSettingInt(GSString("S"), GSString("Number"), 5);
    EXPECT_EQ(StoredInt("S", "Text"), kMissing);
    EXPECT_EQ(StoredText("S", "Number"), "");
    EXPECT_EQ(StoredInt("s", "NUMBER"), 5); // names ignore ASCII case
    // Writing another kind replaces the value.
    WriteSettingInt(GSString("S"), GSString("Text"), 6);
    EXPECT_EQ(StoredInt("S", "Text"), 6);
    EXPECT_EQ(StoredText("S", "Text"), "");

    WriteSettingInt(GSString(), GSString("InDefault"), 9);
    EXPECT_EQ(StoredInt("Settings", "InDefault"), 9);

    // Texts keep every character.
    GSString text("Grüße \"quoted\"\nsecond line\t\\");
    WriteSettingString(GSString("Ü"), GSString("ключ"), text);
    EXPECT_EQ(Text(GetSettingString(GSString("Ü"), GSString("ключ"))), Text(text));

    // Enumeration: the section's settings with their values as text, numbers in decimal.
    GSString name, value;
    EXPECT_EQ(EnumSetting(GSString("S"), 0, name, value), 0);
    EXPECT_EQ(Text(name) + "=" + Text(value), "Text=6");
    EXPECT_EQ(EnumSetting(GSString("S"), 1, name, value), 0);
    EXPECT_EQ(Text(name) + "=" + Text(value), "Number=5");
    EXPECT_EQ(EnumSetting(GSString("S"), 2, name, value), 1);
    EXPECT_FALSE(name.HasText());
    EXPECT_FALSE(value.HasText());
    // With the empty section: the section names.
    std::string sections;
    for (std::int32_t i = 0; EnumSetting(GSString(), i, name, value) == 0; ++i)
        sections += Text(name) + (value.HasText() ? "!" : "") + ";";
    EXPECT_EQ(sections, "S;Settings;Ü;");

    EXPECT_TRUE(DeleteSetting(GSString("S"), GSString("text")));
    EXPECT_FALSE(DeleteSetting(GSString("S"), GSString("Text")));
    WriteSettingString(GSString("Paths"), GSString("Open1"), GSString("a"));
    WriteSettingString(GSString("Paths"), GSString("Open2"), GSString("b"));
    WriteSettingString(GSString("Paths"), GSString("Save"), GSString("c"));
    EXPECT_EQ(DeleteSettingsWithPrefix(GSString("Paths"), GSString("Open")), 2);
    EXPECT_EQ(StoredText("Paths", "Save"), "c");
    EXPECT_TRUE(DeleteSettingSection(GSString("Paths")));
    EXPECT_EQ(StoredText("Paths", "Save"), "");
}

TEST_F(SettingsTest, TheStoreLivesInTheUsersConfigFolderAndLasts)
{
    TestFolder folder;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    SetSettingsStorePath(std::string());
    EXPECT_EQ(GetSettingsStorePath(), folder / "Quillmere/settings.conf");
    // The user settings folder (side files, the user's language files) is the store's folder.
    SetSettingsFolder(GSFileSpec());
    SetUpSettingsFolder();
    EXPECT_EQ(Text(GetSettingsFolder().Path()), folder / "Quillmere/");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Quillmere"));
    SetSettingsFolder(GSFileSpec());

    GSRegistryValueLong days("UpdateCheckDays", "", 7);
    days.Set(14);
    WriteSettingString(GSString("UI"), GSString("Name"), GSString("x"));
    EXPECT_EQ(
        TestFolder::ReadFile(folder / "Quillmere/settings.conf"),
        "# Quillmere settings, format 2\n\n[\"Settings\"]\n\"UpdateCheckDays\" = 14\n\n[\"UI\"]\n\"Name\" = "
        "\"x\"\n\n# end of Quillmere settings\n");
    // Another program (a second store on the same file) sees the change and adds its own.
    platform::SettingsStore other(folder / "Quillmere/settings.conf");
    EXPECT_EQ(other.Read("settings", "updatecheckdays"), platform::SettingValue::Number(14));
    ASSERT_TRUE(other.Write("Settings", "UpdateCheckVersion", platform::SettingValue::Number(3)));
    EXPECT_EQ(StoredInt("", "UpdateCheckVersion"), 3);

    if (savedValue)
        ::setenv("XDG_CONFIG_HOME", savedValue->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ClearSettings();
    EXPECT_NE(GetSettingsStorePath(), folder / "Quillmere/settings.conf");
}

// ---- the portable settings file ---------------------------------------------------------------------

TEST_F(SettingsTest, APortableFolderKeepsTheSettingsInItsXmlFile)
{
    TestFolder folder;
    std::filesystem::create_directory(folder / "QuillmereSettings");
    std::filesystem::create_directory(folder / "UserSettings");
    SetProgramFolder(GSFileSpec(GSString(folder.Path().c_str())));
    SetStorageMode(2);
    // Both folders: "UserSettings" is used.
    ASSERT_EQ(UsesSettingsFile(), 1);
    EXPECT_EQ(Text(GetSettingsFilePath().Path()), folder / "UserSettings/Quillmere.xml");
    SetUpSettingsFolder();
    EXPECT_EQ(Text(GetSettingsFolder().Path()), folder / "UserSettings/");
    SetSettingsFolder(GSFileSpec());

    WriteSettingInt(GSString(), GSString("UndoCount"), 50);
    WriteSettingString(GSString("UI"), GSString("Name"), GSString("a<b"));
    // Everything is text here: numbers read back from text as well.
    EXPECT_EQ(StoredText("", "UndoCount"), "50");
    WriteSettingString(GSString("UI"), GSString("Level"), GSString("  -12abc"));
    EXPECT_EQ(StoredInt("UI", "Level"), -12);
    // A key written in another spelling overwrites the value, and reads find it in either.
    WriteSettingString(GSString("UI"), GSString("NAME"), GSString("c"));
    EXPECT_EQ(StoredText("UI", "NAME"), "c");
    EXPECT_EQ(StoredText("UI", "Name"), "c");
    EXPECT_FALSE(TestFolder::Exists(folder / "UserSettings/Quillmere.xml"));

    SaveSettingsTree();
    std::string xml = TestFolder::ReadFile(folder / "UserSettings/Quillmere.xml");
    EXPECT_NE(xml.find("<root>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Settings>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<UndoCount>50</UndoCount>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Name>c</Name>"), std::string::npos) << xml;

    // The next run reads the file.
    SetStorageMode(2);
    ASSERT_EQ(UsesSettingsFile(), 1);
    EXPECT_EQ(StoredInt("", "UndoCount"), 50);
    EXPECT_EQ(GSRegistryValueLong("UndoCount", "", 100).Get(), 50);
    GSString name, value;
    EXPECT_EQ(EnumSetting(GSString(), 0, name, value), 0); // the default section's settings
    EXPECT_EQ(Text(name) + "=" + Text(value), "UndoCount=50");
    EXPECT_TRUE(DeleteSetting(GSString(), GSString("UndoCount")));
    EXPECT_EQ(StoredInt("", "UndoCount"), kMissing);

    SetProgramFolder(GSFileSpec());
    SetStorageMode(2);
    EXPECT_EQ(UsesSettingsFile(), 0);
}

TEST_F(SettingsTest, ADamagedPortableFileIsMovedAsideNotOverwritten)
{
    TestFolder folder;
    std::filesystem::create_directory(folder / "UserSettings");
    const std::string damaged = "<root><Settings><UndoCount>50</Undo";
    TestFolder::WriteFile(folder / "UserSettings/Quillmere.xml", damaged);
    SetProgramFolder(GSFileSpec(GSString(folder.Path().c_str())));
    SetStorageMode(2);
    ASSERT_EQ(UsesSettingsFile(), 1);
    // Nothing of the damaged file is read.
    EXPECT_EQ(StoredInt("", "UndoCount"), kMissing);
    WriteSettingInt(GSString(), GSString("UndoCount"), 70);
    SaveSettingsTree();
    EXPECT_EQ(TestFolder::ReadFile(folder / "UserSettings/Quillmere.xml.damaged"), damaged);
    SetStorageMode(2);
    EXPECT_EQ(StoredInt("", "UndoCount"), 70);

    SetProgramFolder(GSFileSpec());
    SetStorageMode(2);
}

// ---- registry keys -----------------------------------------------------------------------------

TEST_F(SettingsTest, RegistryKeysOutsideTheProgramKeyDoNotExist)
{
    RegistryKey key;
    EXPECT_FALSE(key.Open(RegistryKey::CurrentUser,
                          "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes\\"));
    EXPECT_FALSE(key.Create(RegistryKey::CurrentUser, "Control Panel\\Desktop"));
    EXPECT_FALSE(key.Open(RegistryKey::LocalMachine, "software\\Osterwaldwerk\\Quillmere"));
    EXPECT_FALSE(key.Create(RegistryKey::ClassesRoot, "Applications\\Quillmere.exe\\SupportedTypes"));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(key.WriteString(u"x", "Wallpaper")); // no key open

    // The keys above the program key exist, but hold nothing here.
    ASSERT_TRUE(key.Open(RegistryKey::CurrentUser, "Software\\Osterwaldwerk"));
    EXPECT_FALSE(key.WriteDWORD("Anything", 1));
    std::int32_t number = 5;
    EXPECT_FALSE(key.ReadDWORD("Anything", number));
    EXPECT_FALSE(key.DeleteSubKey("Quillmere"));
    key.Close();
    key.Close(); // closing twice closes once
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(SettingsTest, RegistryKeysInsideTheProgramKeyAreTheSettings)
{
    RegistryKey program;
    ASSERT_TRUE(program.Open(RegistryKey::CurrentUser, "software\\osterwaldwerk\\quillmere"));
    EXPECT_TRUE(program.WriteDWORD("MainWinHandle", 1234));
    std::int32_t handle = 0;
    EXPECT_TRUE(program.ReadDWORD("MAINWINHANDLE", handle));
    EXPECT_EQ(handle, 1234);

    // Sections are keys below the program key; the typed settings' values are their values.
    WriteSettingInt(GSString(), GSString("UndoCount"), 50);
    WriteSettingString(GSString(), GSString("Date"), GSString("2026"));
    RegistryKey settings;
    ASSERT_TRUE(settings.Open(program.GetHandle(), "Settings"));
    std::int32_t count = -1;
    EXPECT_TRUE(settings.ReadDWORD("UndoCount", count));
    EXPECT_EQ(count, 50);
    // A read of the wrong kind fails and leaves the output alone.
    count = -1;
    EXPECT_FALSE(settings.ReadDWORD("Date", count));
    EXPECT_EQ(count, -1);
    std::u16string text = u"unchanged";
    EXPECT_FALSE(settings.ReadString(text, "UndoCount"));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_TRUE(settings.ReadString(text, "Date"));
    EXPECT_EQ(text, u"2026");
    std::vector<std::uint8_t> bytes{9};
    EXPECT_FALSE(settings.ReadBinary(bytes, "Date"));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{9});

    // Texts: an empty text is a value; a text ends at its first NUL.
    EXPECT_TRUE(settings.WriteString(u"", "Empty"));
    EXPECT_TRUE(settings.ReadString(text, "Empty"));
    EXPECT_EQ(text, u"");
    ASSERT_TRUE(GetSettingsStore()->Write("Settings", "WithNul",
                                          platform::SettingValue::Text(std::string("ab\0cd", 5))));
    EXPECT_TRUE(settings.ReadString(text, "WithNul"));
    EXPECT_EQ(text, u"ab");
    EXPECT_TRUE(settings.WriteString(std::u16string(u"xy\0z", 4), "Cut"));
    EXPECT_EQ(StoredText("Settings", "Cut"), "xy");
    EXPECT_TRUE(settings.WriteString(u"Grüße 🎨", "Wide"));
    EXPECT_EQ(StoredText("Settings", "Wide"), "Grüße 🎨");
    ASSERT_TRUE(GetSettingsStore()->Write("Settings", "Bytes", platform::SettingValue::Binary({1, 2})));
    EXPECT_TRUE(settings.ReadBinary(bytes, "Bytes"));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2}));
    EXPECT_TRUE(settings.DeleteValue("Bytes"));
    EXPECT_FALSE(settings.DeleteValue("Bytes"));

    // Missing keys: Open fails, Create makes them; levels between exist with the ones below.
    RegistryKey tool;
    EXPECT_FALSE(tool.Open(program.GetHandle(), "ToolBarState\\Bar1"));
    ASSERT_TRUE(tool.Create(program.GetHandle(), "ToolBarState\\Bar1"));
    EXPECT_TRUE(tool.WriteDWORD("Visible", 1));
    RegistryKey between;
    EXPECT_TRUE(between.Open(program.GetHandle(), "toolbarstate"));
    EXPECT_FALSE(program.DeleteSubKey("ToolBarState")); // it has a key below it
    EXPECT_TRUE(between.DeleteSubKey("Bar1"));
    EXPECT_FALSE(between.Open(program.GetHandle(), "ToolBarState\\Bar1"));
    EXPECT_FALSE(tool.ReadDWORD("Visible", handle));
}

// ---- settings that cannot be used ---------------------------------------------------------------

namespace {

// Sets an environment variable for the life of the object.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_saved = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { m_saved ? ::setenv(m_name, m_saved->c_str(), 1) : ::unsetenv(m_name); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

} // namespace

// Whatever stands in the way of the settings file, the start-up tells the user once, the run keeps
// its settings in memory, nothing is made beside the program (a portable folder there would be
// taken for the user's choice by every later start) and what is in the file's place stays as it
// was. Tests may run as root, which reads and writes regardless of permission bits: the rows that
// rest on those bits are left out then; the others fail for root as well.
TEST_F(SettingsTest, SettingsThatCannotBeUsedAreReportedOnceAndKeptInMemory)
{
    const bool root = ::geteuid() == 0;
    struct Case
    {
        const char* what;
        const char* notice; // a part of the notice; "" for none
        bool needsPermissionBits = false;
    };
    const Case cases[] = {
        {"a usable file", ""},
        {"the configuration folder is a file", "cannot be made (Not a directory)"},
        {"a relative configuration folder without a home", "No settings folder can be found"},
        {"a folder in place of the file", "cannot be read (Is a directory)"},
        {"a named pipe in place of the file", "cannot be read (it is not a plain file)"},
        {"a dangling link loop", "cannot be read (Too many levels of symbolic links)"},
        {"a file nobody may read", "cannot be read (Permission denied)", true},
        {"a folder in place of the lock file", "cannot be saved"},
        {"a link into a missing folder", "cannot be saved"},
        {"a folder nobody may write to", "cannot be saved", true},
    };
    for (const Case& c : cases) {
        if (c.needsPermissionBits && root)
            continue;
        SCOPED_TRACE(c.what);
        const std::string what = c.what;
        TestFolder folder;
        std::filesystem::create_directory(folder / "program");
        const std::string config = folder / "config";
        const std::string settings = config + "/Quillmere";
        const std::string file = settings + "/settings.conf";
        std::filesystem::create_directories(settings);
        std::string configValue = config;
        bool noHome = false;
        if (what == "the configuration folder is a file") {
            TestFolder::WriteFile(folder / "plain", "x");
            configValue = folder / "plain";
        } else if (what == "a relative configuration folder without a home") {
            configValue = "relative/config";
            noHome = true;
        } else if (what == "a folder in place of the file") {
            std::filesystem::create_directory(file);
        } else if (what == "a named pipe in place of the file") {
            ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        } else if (what == "a dangling link loop") {
            std::filesystem::create_symlink("settings.conf", file);
        } else if (what == "a link into a missing folder") {
            std::filesystem::create_symlink(folder / "gone/settings.conf", file);
        } else {
            TestFolder::WriteFile(file, "[\"Settings\"]\n\"UndoCount\" = 40\n");
            if (what == "a file nobody may read")
                ::chmod(file.c_str(), 0);
            if (what == "a folder in place of the lock file")
                std::filesystem::create_directory(file + ".lock");
            if (what == "a folder nobody may write to") {
                TestFolder::WriteFile(file + ".lock", "");
                ::chmod(settings.c_str(), 0555);
            }
        }
        const bool good = std::string(c.notice).empty();
        const bool fileReadable = good || std::string(c.notice).find("saved") != std::string::npos;
        {
            ScopedVariable configVariable("XDG_CONFIG_HOME", configValue.c_str());
            ScopedVariable homeVariable("HOME", noHome ? nullptr : folder.Path().c_str());
            SetProgramFolder(GSFileSpec(GSString(folder.Path().c_str()) + "/program/"));
            SetStorageMode(2);
            SetSettingsStorePath(std::string());
            SetSettingsFolder(GSFileSpec());

            // The start-up.
            ASSERT_EQ(UsesSettingsFile(), 0);
            SetUpSettingsFolder();
            const std::string notice = Text(DamagedSettingsNotice());
            if (good)
                EXPECT_EQ(notice, "");
            else
                EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
            EXPECT_EQ(Text(DamagedSettingsNotice()), ""); // once
            // What could be read is there; changes last for the run.
            EXPECT_EQ(StoredInt("", "UndoCount"), fileReadable && !noHome &&
                                                          what != "the configuration folder is a file" &&
                                                          what != "a link into a missing folder"
                                                      ? 40
                                                      : kMissing);
            WriteSettingInt(GSString(), GSString("UndoCount"), 70);
            EXPECT_EQ(StoredInt("", "UndoCount"), 70);

            // Nothing beside the program: the next start uses the configuration folder again.
            EXPECT_TRUE(std::filesystem::is_empty(folder / "program"));
            SetStorageMode(2);
            EXPECT_EQ(UsesSettingsFile(), 0);
        }
        ::chmod(settings.c_str(), 0755);
        ::chmod(file.c_str(), 0644);
        if (good) {
            EXPECT_NE(TestFolder::ReadFile(file).find("\"UndoCount\" = 70"), std::string::npos);
        } else if (what == "a folder in place of the file") {
            EXPECT_TRUE(std::filesystem::is_empty(file));
        } else if (fileReadable && !std::filesystem::is_symlink(file)) {
            EXPECT_EQ(TestFolder::ReadFile(file), "[\"Settings\"]\n\"UndoCount\" = 40\n");
        }
        EXPECT_FALSE(TestFolder::Exists(folder / "gone"));
        SetProgramFolder(GSFileSpec());
        SetSettingsFolder(GSFileSpec());
        SetStorageMode(2);
        ClearSettings();
    }
}

// The portable file: a settings file that cannot be read is reported and never replaced.
TEST_F(SettingsTest, APortableFileThatCannotBeReadIsReportedAndLeftAlone)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "UserSettings/Quillmere.xml");
    SetProgramFolder(GSFileSpec(GSString(folder.Path().c_str())));
    SetStorageMode(2);
    ASSERT_EQ(UsesSettingsFile(), 1);
    EXPECT_NE(Text(DamagedSettingsNotice()).find("cannot be read (Is a directory)"), std::string::npos);
    WriteSettingInt(GSString(), GSString("UndoCount"), 70);
    EXPECT_EQ(StoredInt("", "UndoCount"), 70);
    SaveSettingsTree();
    EXPECT_TRUE(std::filesystem::is_directory(folder / "UserSettings/Quillmere.xml"));
    EXPECT_EQ(folder.Listing(), "UserSettings ");
    SetProgramFolder(GSFileSpec());
    SetStorageMode(2);
}

// A portable settings file that cannot be written when the program ends says so: here the
// settings folder has become a plain file, which stops every user, root as well.
TEST_F(SettingsTest, APortableFileThatCannotBeSavedSaysSo)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "UserSettings");
    SetProgramFolder(GSFileSpec(GSString(folder.Path().c_str())));
    SetStorageMode(2);
    ASSERT_EQ(UsesSettingsFile(), 1);
    EXPECT_EQ(Text(SaveSettingsTree()), ""); // nothing changed: nothing to save
    WriteSettingInt(GSString(), GSString("UndoCount"), 70);
    std::filesystem::remove(folder / "UserSettings");
    TestFolder::WriteFile(folder / "UserSettings", "in the way");
    EXPECT_NE(Text(SaveSettingsTree()).find("could not be saved to " + folder / "UserSettings/Quillmere.xml"),
              std::string::npos);
    EXPECT_EQ(TestFolder::ReadFile(folder / "UserSettings"), "in the way");
    // Once the folder is back, the changes are still there to be saved.
    std::filesystem::remove(folder / "UserSettings");
    std::filesystem::create_directories(folder / "UserSettings");
    EXPECT_EQ(Text(SaveSettingsTree()), "");
    EXPECT_NE(TestFolder::ReadFile(folder / "UserSettings/Quillmere.xml").find("<UndoCount>70</UndoCount>"),
              std::string::npos);
    SetProgramFolder(GSFileSpec());
    SetStorageMode(2);
}

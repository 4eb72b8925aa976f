// The settings store: its text form (kinds kept, texts escaped reversibly, damaged input refused),
// registry-like names, and the file discipline: every change stored at once under the lock, two
// stores on one file never losing each other's changes, a damaged file moved aside and never
// overwritten, no temporary files left behind.

#include "platform/settings/SettingsStore.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace platform;

namespace {

SettingsData Parsed(std::string_view text)
{
    SettingsData data;
    EXPECT_TRUE(data.Parse(text)) << text;
    return data;
}

// Restores an environment variable when the test ends.
class EnvironmentVariable
{
public:
    explicit EnvironmentVariable(const char* name) : m_name(name)
    {
        if (const char* value = std::getenv(name))
            m_saved = value;
    }
    ~EnvironmentVariable()
    {
        if (m_saved)
            ::setenv(m_name, m_saved->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    void Set(const char* value) { value ? ::setenv(m_name, value, 1) : ::unsetenv(m_name); }

private:
    const char* m_name;
    std::optional<std::string> m_saved;
};

// The names in a folder, sorted.
std::string NamesIn(const std::string& folder)
{
    std::vector<std::string> all;
    for (auto& entry : std::filesystem::directory_iterator(folder))
        all.push_back(entry.path().filename().string());
    std::sort(all.begin(), all.end());
    std::string names;
    for (auto& name : all)
        names += name + " ";
    return names;
}

} // namespace

// ---- text form ---------------------------------------------------------------------------------

TEST(SettingsText, FormatsEachKindInItsOwnForm)
{
    SettingsData data;
    data.Set("Settings", "Count", SettingValue::Number(-42));
    data.Set("Settings", "Name", SettingValue::Text("a \"b\"\\c\n"));
    data.Set("File PNG", "Record", SettingValue::Binary({0x00, 0xFF, 0x1A}));
    data.Set("File PNG", "Empty", SettingValue::Binary({}));
    EXPECT_EQ(data.Format(), "# Quillmere settings, format 2\n"
                             "\n"
                             "[\"Settings\"]\n"
                             "\"Count\" = -42\n"
                             "\"Name\" = \"a \\\"b\\\"\\\\c\\n\"\n"
                             "\n"
                             "[\"File PNG\"]\n"
                             "\"Record\" = bytes 00ff1a\n"
                             "\"Empty\" = bytes\n"
                             "\n"
                             "# end of Quillmere settings\n");
}

TEST(SettingsText, EveryByteSequenceReadsBackUnchanged)
{
    const std::string texts[] = {
        "",
        "plain",
        "Grüße, 日本, 🎨",                   // valid UTF-8 stays readable
        std::string("\x00\x01\x1f\x7f", 4), // control bytes
        "\xff\xfe",                         // never valid UTF-8
        "\xc3",                             // a cut sequence
        "\xe0\x80\x80",                     // an overlong form
        "\xed\xa0\x80",                     // a surrogate
        "\xf4\x90\x80\x80",                 // above U+10FFFF
        "tab\there\r\n\\x41 \"quoted\"",
        "[\"Section\"]\n\"k\" = 1", // text that looks like the form itself
    };
    SettingsData data;
    int n = 0;
    for (const std::string& text : texts) {
        std::string key = text + "#" + std::to_string(n++);
        data.Set(text, key, SettingValue::Text(text));
    }
    data.Set("Numbers", "min", SettingValue::Number(INT32_MIN));
    data.Set("Numbers", "max", SettingValue::Number(INT32_MAX));
    std::vector<std::uint8_t> all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<std::uint8_t>(b));
    data.Set("Numbers", "bytes", SettingValue::Binary(all));

    std::string text = data.Format();
    SettingsData back;
    ASSERT_TRUE(back.Parse(text));
    EXPECT_EQ(back, data);
    // Invalid UTF-8 is written as escapes, so the file itself is valid UTF-8.
    EXPECT_EQ(text.find("\xff"), std::string::npos);
    EXPECT_NE(text.find("\\xff\\xfe"), std::string::npos);
    EXPECT_NE(text.find("Grüße, 日本, 🎨"), std::string::npos);
}

TEST(SettingsText, ReadsCommentsBlankLinesLineEndsAndRepeats)
{
    SettingsData data = Parsed("# a comment\r\n"
                               "\r\n"
                               "  [ \"UI\" ]  \r\n"
                               "\t\"A\"=1\r\n"
                               "  # another\n"
                               "\"B\" = \"x\"   \n"
                               "\"c\" = bytes   0A0b  \n"
                               "[\"ui\"]\n"   // the same section again, another spelling
                               "\"a\" = 2\n"  // the same key: the later value wins
                               "\"D\" = +7"); // no final line end
    ASSERT_EQ(data.Sections().size(), 1u);
    const SettingsSection& ui = data.Sections()[0];
    EXPECT_EQ(ui.name, "UI");
    ASSERT_EQ(ui.entries.size(), 4u);
    EXPECT_EQ(ui.entries[0], (SettingEntry{"A", SettingValue::Number(2)}));
    EXPECT_EQ(ui.entries[1], (SettingEntry{"B", SettingValue::Text("x")}));
    EXPECT_EQ(ui.entries[2], (SettingEntry{"c", SettingValue::Binary({0x0A, 0x0B})}));
    EXPECT_EQ(ui.entries[3], (SettingEntry{"D", SettingValue::Number(7)}));
}

TEST(SettingsText, RefusesDamagedInputAndNamesTheLine)
{
    struct Case
    {
        std::string_view text;
        int line;
    };
    const Case cases[] = {
        {"\"k\" = 1\n", 1},                   // a value before any section
        {"[\"S\"]\n\"k\" = 2147483648\n", 2}, // beyond 32 bits
        {"[\"S\"]\n\"k\" = -2147483649\n", 2},
        {"[\"S\"]\n\"k\" = 12345678901\n", 2},
        {"[\"S\"]\n\"k\" = 1 2\n", 2}, // something after the value
        {"[\"S\"]\n\"k\" = -\n", 2},
        {"[\"S\"]\n\"k\" = \"open\n", 2},   // no closing quote
        {"[\"S\"]\n\"k\" = \"a\\q\"\n", 2}, // unknown escape
        {"[\"S\"]\n\"k\" = \"\\x4\"\n", 2}, // short escape
        {"[\"S\"]\n\"k\" = \"\\xg0\"\n", 2},
        {"[\"S\"]\n\"k\" = \"a\tb\"\n", 2}, // a raw control byte
        {"[\"S\"]\n\"k\" = bytes 0\n", 2},  // odd digit count
        {"[\"S\"]\n\"k\" = bytes zz\n", 2},
        {"[\"S\"]\n\"k\" = bytes0a\n", 2},
        {"[\"S\"]\n\"k\" 1\n", 2}, // no '='
        {"[\"S\"]\n\"k\" =\n", 2},
        {"[\"S\"]\nk = 1\n", 2}, // unquoted key
        {"[\"S\"]\n\"k\" = true\n", 2},
        {"[S]\n", 1}, // unquoted section
        {"[\"S\"\n", 1},
        {"[\"S\"] x\n", 1},
        {"# fine\n[\"S\"]\n\"a\" = 1\n\"b\" = \"x\" \"y\"\n", 4},
        {std::string_view("[\"S\"]\n\0\n", 8), 2}, // a NUL byte
    };
    for (const Case& c : cases) {
        std::string_view text = c.text;
        SettingsData data;
        data.Set("Old", "kept?", SettingValue::Number(1));
        int line = 0;
        EXPECT_FALSE(data.Parse(text, &line)) << text;
        EXPECT_EQ(line, c.line) << text;
        EXPECT_TRUE(data.IsEmpty()) << text;
    }
}

TEST(SettingsText, AFileCutAtAnyLineEndReadsAsDamaged)
{
    SettingsData data;
    data.Set("Settings", "Count", SettingValue::Number(3));
    data.Set("Settings", "Name", SettingValue::Text("x"));
    data.Set("UI", "Bytes", SettingValue::Binary({1, 2}));
    const std::string text = data.Format();
    EXPECT_EQ(Parsed(text), data);
    // Every cut after a line end before the end line loses settings or none, never silently.
    int cuts = 0;
    for (std::size_t end = text.find('\n'); end + 1 < text.size(); end = text.find('\n', end + 1)) {
        std::string_view cut(text.data(), end + 1);
        SettingsData back;
        int line = 0;
        EXPECT_FALSE(back.Parse(cut, &line)) << cut;
        EXPECT_EQ(line, static_cast<int>(std::count(cut.begin(), cut.end(), '\n')) + 1) << cut;
        ++cuts;
    }
    EXPECT_EQ(cuts, 9);
    // Text after the end line (added by hand) is read as well.
    EXPECT_EQ(*Parsed(text + "[\"UI\"]\n\"More\" = 1\n").Find("UI", "More"), SettingValue::Number(1));
}

TEST(SettingsText, ReadsFilesWithoutTheFormatLineAndAByteOrderMark)
{
    const std::string bom = "\xEF\xBB\xBF";
    SettingsData expected;
    expected.Set("S", "k", SettingValue::Number(1));
    const std::string texts[] = {
        // Written before the format line existed: no end line.
        "# Quillmere settings\n\n[\"S\"]\n\"k\" = 1\n",
        // By hand, without any comment; with a byte-order mark (editors add one).
        "[\"S\"]\n\"k\" = 1\n",
        bom + "[\"S\"]\n\"k\" = 1\n",
        bom + "# Quillmere settings, format 2\r\n[\"S\"]\r\n\"k\" = 1\r\n# end of Quillmere settings  \r\n",
        // A later format also ends with the end line.
        "# Quillmere settings, format 12\n[\"S\"]\n\"k\" = 1\n# end of Quillmere settings\n",
        // The format line elsewhere than first is a comment.
        "\n# Quillmere settings, format 2\n[\"S\"]\n\"k\" = 1\n",
    };
    for (const std::string& text : texts)
        EXPECT_EQ(Parsed(text), expected) << text;
    const std::string damaged[] = {
        "# Quillmere settings, format 2\n[\"S\"]\n\"k\" = 1\n",
        "# Quillmere settings, format 3\n[\"S\"]\n\"k\" = 1\n",
        bom + bom + "[\"S\"]\n", // one mark only
        "\xEF\xBB[\"S\"]\n",
    };
    for (const std::string& text : damaged) {
        SettingsData data;
        EXPECT_FALSE(data.Parse(text)) << text;
    }
}

// ---- names and content ---------------------------------------------------------------------------

TEST(SettingsContent, NamesIgnoreAsciiCaseAndKeepTheFirstSpelling)
{
    SettingsData data;
    EXPECT_TRUE(data.Set("Window Position", "MainWindow", SettingValue::Number(1)));
    EXPECT_TRUE(data.Set("WINDOW POSITION", "mainwindow", SettingValue::Number(2)));
    EXPECT_FALSE(data.Set("window position", "MAINWINDOW", SettingValue::Number(2))); // no change
    ASSERT_EQ(data.Sections().size(), 1u);
    EXPECT_EQ(data.Sections()[0].name, "Window Position");
    EXPECT_EQ(data.Sections()[0].entries[0].key, "MainWindow");
    EXPECT_EQ(*data.Find("window POSITION", "mainWINDOW"), SettingValue::Number(2));
    // Only ASCII letters fold: other bytes compare exactly.
    data.Set("S", "Ä", SettingValue::Number(3));
    EXPECT_EQ(data.Find("S", "ä"), nullptr);
    // A kind change is a change.
    EXPECT_TRUE(data.Set("S", "Ä", SettingValue::Text("3")));
    EXPECT_EQ(data.Find("S", "Ä")->kind, SettingKind::Text);
}

TEST(SettingsContent, RemovesValuesSectionsAndPrefixes)
{
    SettingsData data = Parsed("[\"Tools\"]\n[\"Tools\\\\Brush\"]\n\"Size\" = 4\n"
                               "[\"Paths\"]\n\"Open1\" = 1\n\"open2\" = 2\n\"Save\" = 3\n\"Open\" = 4\n");
    EXPECT_FALSE(data.Remove("Paths", "Missing"));
    EXPECT_TRUE(data.Remove("paths", "SAVE"));
    EXPECT_FALSE(data.Remove("Paths", "Save"));
    EXPECT_EQ(data.RemoveWithPrefix("Paths", "OPEN"), 3);
    ASSERT_NE(data.FindSection("Paths"), nullptr); // a section outlives its last value
    EXPECT_TRUE(data.FindSection("Paths")->entries.empty());
    // Like a registry key, a section with sections below it is not removed.
    EXPECT_FALSE(data.RemoveSection("Tools"));
    EXPECT_TRUE(data.RemoveSection("TOOLS\\brush"));
    EXPECT_TRUE(data.RemoveSection("Tools"));
    EXPECT_FALSE(data.RemoveSection("Tools"));
}

// ---- the store on its file --------------------------------------------------------------------------

TEST(SettingsStore, KeepsKindsAcrossStoreObjects)
{
    TestFolder folder;
    std::string path = folder / "deep/er/settings.conf";
    {
        SettingsStore store(path);
        EXPECT_FALSE(store.Read("Settings", "Count").has_value());
        EXPECT_FALSE(TestFolder::Exists(path)); // reading creates nothing
        EXPECT_TRUE(store.Write("Settings", "Count", SettingValue::Number(7)));
        EXPECT_TRUE(store.Write("Settings", "Text", SettingValue::Text("7")));
        EXPECT_TRUE(store.Write("UI", "Bytes", SettingValue::Binary({7})));
    }
    SettingsStore again(path);
    EXPECT_EQ(again.Read("settings", "count"), SettingValue::Number(7));
    EXPECT_EQ(again.Read("Settings", "Text"), SettingValue::Text("7"));
    EXPECT_EQ(again.Read("UI", "Bytes"), SettingValue::Binary({7}));
    EXPECT_EQ(again.SectionNames(), (std::vector<std::string>{"Settings", "UI"}));
    EXPECT_EQ(again.Entries("Settings").size(), 2u);
    EXPECT_TRUE(again.Entries("Missing").empty());

    // The file and its folder are private to the user; no temporary file stays behind.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((folder / "deep/er").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(TestFolder::ReadFile(path).substr(0, 20), "# Quillmere settings");
    std::string names;
    for (auto& entry : std::filesystem::directory_iterator(folder / "deep/er"))
        names += entry.path().filename().string() + " ";
    EXPECT_TRUE(names == "settings.conf settings.conf.lock " || names == "settings.conf.lock settings.conf ")
        << names;
}

TEST(SettingsStore, RemovalsReportWhetherSomethingWentAndCreateNothing)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    SettingsStore store(path);
    EXPECT_FALSE(store.Remove("Settings", "Missing"));
    EXPECT_FALSE(TestFolder::Exists(path));
    ASSERT_TRUE(store.Write("Settings", "A", SettingValue::Number(1)));
    EXPECT_TRUE(store.Remove("SETTINGS", "a"));
    EXPECT_FALSE(store.Read("Settings", "A").has_value());
    EXPECT_TRUE(store.HasSection("Settings"));
    ASSERT_TRUE(store.CreateSection("Tools\\Brush"));
    EXPECT_FALSE(store.RemoveSection("Tools")); // missing
    EXPECT_TRUE(store.RemoveSection("tools\\brush"));
    ASSERT_TRUE(store.Write("Paths", "Open1", SettingValue::Text("x")));
    ASSERT_TRUE(store.Write("Paths", "Open2", SettingValue::Text("y")));
    EXPECT_EQ(store.RemoveWithPrefix("Paths", "Open"), 2);
    EXPECT_TRUE(store.Clear());
    EXPECT_TRUE(SettingsStore(path).Snapshot().IsEmpty());
}

TEST(SettingsStore, TwoStoresOnOneFileKeepEachOthersChanges)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    SettingsStore a(path);
    SettingsStore b(path);
    // Both have read the (empty) store before either writes: each change re-reads the file.
    EXPECT_FALSE(a.Read("S", "x").has_value());
    EXPECT_FALSE(b.Read("S", "x").has_value());
    ASSERT_TRUE(a.Write("S", "fromA", SettingValue::Number(1)));
    ASSERT_TRUE(b.Write("S", "fromB", SettingValue::Number(2)));
    ASSERT_TRUE(a.Write("S", "fromA", SettingValue::Number(3)));
    // Reads see the other store's changes.
    EXPECT_EQ(a.Read("S", "fromB"), SettingValue::Number(2));
    EXPECT_EQ(b.Read("S", "fromA"), SettingValue::Number(3));
    ASSERT_TRUE(b.Remove("S", "fromA"));
    EXPECT_FALSE(a.Read("S", "fromA").has_value());
}

TEST(SettingsStore, ConcurrentWritersLoseNothing)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    constexpr int kWriters = 4;
    constexpr int kChanges = 40;
    // Section "W<w>", key "k<i>" (built by appending: g++ 12 at -O3 warns wrongly about
    // "literal" + std::string).
    auto name = [](char letter, int n) {
        std::string text(1, letter);
        text += std::to_string(n);
        return text;
    };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            // Each writer has its own store object, as another program would.
            SettingsStore store(path);
            for (int i = 0; i < kChanges; ++i)
                EXPECT_TRUE(store.Write(name('W', w), name('k', i), SettingValue::Number(w * 1000 + i)));
        });
    }
    for (auto& thread : threads)
        thread.join();
    SettingsStore check(path);
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kChanges; ++i)
            EXPECT_EQ(check.Read(name('W', w), name('k', i)), SettingValue::Number(w * 1000 + i));
    // Only the settings file and its lock file are left.
    EXPECT_EQ(folder.Listing(), "settings.conf settings.conf.lock ");
}

TEST(SettingsStore, MovesADamagedFileAsideInsteadOfOverwritingIt)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    const std::string damaged = "[\"S\"]\n\"k\" = not a value\n";
    TestFolder::WriteFile(path, damaged);
    SettingsStore store(path);
    // A damaged file reads as empty and stays untouched by reading.
    EXPECT_FALSE(store.Read("S", "k").has_value());
    EXPECT_EQ(TestFolder::ReadFile(path), damaged);
    // The first change moves it aside and starts afresh.
    ASSERT_TRUE(store.Write("S", "new", SettingValue::Number(1)));
    EXPECT_EQ(store.LastMovedAside(), path + ".damaged");
    EXPECT_EQ(TestFolder::ReadFile(path + ".damaged"), damaged);
    EXPECT_EQ(SettingsStore(path).Snapshot(), Parsed("[\"S\"]\n\"new\" = 1\n"));
    // A second damaged file does not replace the first one moved aside.
    TestFolder::WriteFile(path, "junk");
    ASSERT_TRUE(store.Write("S", "newer", SettingValue::Number(2)));
    EXPECT_EQ(store.LastMovedAside(), path + ".damaged-2");
    EXPECT_EQ(TestFolder::ReadFile(path + ".damaged"), damaged);
    EXPECT_EQ(TestFolder::ReadFile(path + ".damaged-2"), "junk");
}

TEST(SettingsStore, CheckFileMovesADamagedFileAsideAtOnce)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    SettingsStore missing(path);
    EXPECT_EQ(missing.CheckFile(), "");
    EXPECT_EQ(folder.Listing(), ""); // nothing is created
    // A good file (also one with a byte-order mark) stays where it is.
    TestFolder::WriteFile(path, "\xEF\xBB\xBF[\"S\"]\n\"k\" = 1\n");
    SettingsStore good(path);
    EXPECT_EQ(good.CheckFile(), "");
    EXPECT_EQ(good.Read("S", "k"), SettingValue::Number(1));
    // A file cut short is moved aside by the check, before any change.
    std::string written = Parsed("[\"S\"]\n\"k\" = 1\n\"l\" = 2\n").Format();
    std::string cut = written.substr(0, written.find("\"l\""));
    TestFolder::WriteFile(path, cut);
    SettingsStore store(path);
    EXPECT_EQ(store.CheckFile(), path + ".damaged");
    EXPECT_EQ(store.LastMovedAside(), path + ".damaged");
    EXPECT_EQ(TestFolder::ReadFile(path + ".damaged"), cut);
    EXPECT_FALSE(TestFolder::Exists(path));
    EXPECT_TRUE(store.Snapshot().IsEmpty());
}

TEST(SettingsStore, WritesThroughASymbolicLink)
{
    // Settings kept elsewhere (a dotfiles folder) and linked into the configuration folder.
    TestFolder folder;
    std::filesystem::create_directories(folder / "dotfiles");
    std::filesystem::create_directories(folder / "config");
    std::string path = folder / "config/settings.conf";
    std::filesystem::create_symlink("../dotfiles/settings.conf", path);
    SettingsStore store(path);
    ASSERT_TRUE(store.Write("S", "k", SettingValue::Number(1))); // the link names no file yet
    ASSERT_TRUE(store.Write("S", "l", SettingValue::Number(2)));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(SettingsStore(folder / "dotfiles/settings.conf").Read("S", "l"), SettingValue::Number(2));
    EXPECT_EQ(folder.Listing(), "config dotfiles ");
    EXPECT_EQ(std::filesystem::read_symlink(path), "../dotfiles/settings.conf");
    // A damaged file behind the link is moved aside beside itself; the link stays.
    TestFolder::WriteFile(folder / "dotfiles/settings.conf", "junk");
    ASSERT_TRUE(store.Write("S", "m", SettingValue::Number(3)));
    EXPECT_EQ(store.LastMovedAside(), folder / "config/../dotfiles/settings.conf.damaged");
    EXPECT_EQ(TestFolder::ReadFile(folder / "dotfiles/settings.conf.damaged"), "junk");
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(SettingsStore(path).Snapshot(), Parsed("[\"S\"]\n\"m\" = 3\n"));
}

TEST(SettingsStore, AChangeRemovesTheTemporaryFilesOfAKilledWriter)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    TestFolder::WriteFile(folder / ".settings.conf.0a1b2c3d4e.new", "half");
    TestFolder::WriteFile(folder / ".other.conf.0a1b2c3d4e.new", "another file's");
    SettingsStore store(path);
    ASSERT_TRUE(store.Write("S", "k", SettingValue::Number(1)));
    EXPECT_EQ(folder.Listing(), ".other.conf.0a1b2c3d4e.new settings.conf settings.conf.lock ");
}

TEST(SettingsStore, NeverReplacesWhatItCannotRead)
{
    TestFolder folder;
    // A folder where the settings file should be: neither readable as settings nor replaceable.
    std::string path = folder / "settings.conf";
    std::filesystem::create_directory(path);
    TestFolder::WriteFile(path + "/inside", "x");
    SettingsStore store(path);
    EXPECT_FALSE(store.Read("S", "k").has_value());
    EXPECT_FALSE(store.Write("S", "k", SettingValue::Number(1)));
    EXPECT_NE(store.LastError(), 0);
    EXPECT_EQ(TestFolder::ReadFile(path + "/inside"), "x");
    EXPECT_EQ(folder.Listing(), "settings.conf settings.conf.lock ");
}

TEST(SettingsStore, FollowsAFileReplacedByHand)
{
    TestFolder folder;
    std::string path = folder / "settings.conf";
    SettingsStore store(path);
    ASSERT_TRUE(store.Write("S", "k", SettingValue::Number(1)));
    EXPECT_EQ(store.Read("S", "k"), SettingValue::Number(1));
    // Same size, new content: an editor's save replaces the file.
    TestFolder::WriteFile(path + ".edit", "[\"S\"]\n\"k\" = 2\n");
    std::filesystem::rename(path + ".edit", path);
    EXPECT_EQ(store.Read("S", "k"), SettingValue::Number(2));
    std::filesystem::remove(path);
    EXPECT_FALSE(store.Read("S", "k").has_value());
}

TEST(SettingsStore, ConfigFolderFollowsTheXdgRules)
{
    EnvironmentVariable config("XDG_CONFIG_HOME");
    EnvironmentVariable home("HOME");
    home.Set("/home/someone/");
    config.Set("/elsewhere/config");
    EXPECT_EQ(UserConfigFolder(), "/elsewhere/config");
    config.Set("relative/config"); // a relative value is ignored
    EXPECT_EQ(UserConfigFolder(), "/home/someone/.config");
    config.Set("");
    EXPECT_EQ(UserConfigFolder(), "/home/someone/.config");
    config.Set(nullptr);
    EXPECT_EQ(UserConfigFolder(), "/home/someone/.config");
    home.Set(nullptr);
    EXPECT_EQ(UserConfigFolder(), "");
}

// Settings that cannot be read or stored are found at start-up, without hanging on what stands in
// the file's place and without changing anything. Tests may run as root, which reads and writes
// regardless of permission bits: the rows that rest on those bits are left out then, and other
// rows cause the same failures in ways that hold for root as well.
TEST(SettingsStore, CheckTellsWhatCannotBeReadOrStored)
{
    const bool root = ::geteuid() == 0;
    const std::string good = "[\"S\"]\n\"k\" = 1\n";
    struct Case
    {
        const char* what;
        bool needsPermissionBits;
        int readError;
        int writeError;
    };
    const Case cases[] = {
        {"a plain file", false, 0, 0},
        {"a named pipe", false, EINVAL, 0},
        {"a folder", false, EISDIR, 0},
        {"a link loop", false, ELOOP, 0},
        {"a file nobody may read", true, EACCES, 0},
        {"a link into a missing folder", false, 0, ENOENT},
        {"a folder where the lock file goes", false, 0, EISDIR},
        {"a folder nobody may write to", true, 0, EACCES},
    };
    for (const Case& c : cases) {
        if (c.needsPermissionBits && root)
            continue;
        SCOPED_TRACE(c.what);
        TestFolder folder;
        const std::string config = folder / "config";
        std::filesystem::create_directory(config);
        const std::string path = config + "/settings.conf";
        const std::string what = c.what;
        if (what == "a named pipe") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else if (what == "a folder") {
            std::filesystem::create_directory(path);
        } else if (what == "a link loop") {
            std::filesystem::create_symlink("settings.conf", path);
        } else if (what == "a link into a missing folder") {
            std::filesystem::create_symlink(folder / "gone/settings.conf", path);
        } else {
            TestFolder::WriteFile(path, good);
            if (what == "a file nobody may read")
                ::chmod(path.c_str(), 0);
            if (what == "a folder where the lock file goes")
                std::filesystem::create_directory(path + ".lock");
            if (what == "a folder nobody may write to") {
                TestFolder::WriteFile(path + ".lock", "");
                ::chmod(config.c_str(), 0555);
            }
        }
        // A reader that waits for a writer of the pipe would hang here: a writer comes after a
        // while so that the test fails instead.
        std::atomic<bool> done = false;
        std::thread unblock([&] {
            for (int i = 0; i < 300 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done && what == "a named pipe") {
                int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
        SettingsStore store(path);
        auto started = std::chrono::steady_clock::now();
        SettingsStore::FileCheck check = store.Check();
        bool quick = std::chrono::steady_clock::now() - started < std::chrono::seconds(2);
        done = true;
        unblock.join();
        EXPECT_TRUE(quick) << "the check waited on the file";
        EXPECT_EQ(check.readError, c.readError);
        EXPECT_EQ(check.writeError, c.writeError);
        EXPECT_EQ(check.movedAside, "");
        if (c.readError == 0 && c.writeError == 0) {
            EXPECT_EQ(store.Read("S", "k"), SettingValue::Number(1));
        }
        ::chmod(config.c_str(), 0755);
        // Nothing was added or taken away beside the settings file (the lock file aside).
        std::string listing = NamesIn(config);
        if (c.readError == 0 && c.writeError == 0 && what == "a plain file") {
            EXPECT_EQ(listing, "settings.conf settings.conf.lock ");
        }
        EXPECT_EQ(listing.find(".new"), std::string::npos) << listing;
    }
}

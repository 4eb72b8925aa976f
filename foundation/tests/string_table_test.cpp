// String tables: searches, the two table kinds, copies, and the text file, archive and settings
// forms.

#include "foundation/containers/GSBadIndex.h"
#include "foundation/file/GSFile.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSStringTable.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Returns a copy, so the result stays valid when the GSString is changed or reused, as Listing
// does with its key and value.
std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// Sets the UTF-8 mark 100 outright instead of letting the constructor choose one from the bytes.
GSString Utf8(const std::string& text)
{
    return GSString(text.data(), static_cast<std::int64_t>(text.size()), 100);
}

// The entries as "key=value" lines.
std::string Listing(const GSBasicStringTable& table)
{
    std::string lines;
    GSString key;
    GSString value;
    // Entries come in index order, so a comparison with a listing also checks the sorting.
    // GetEntry hands out keys as text for both table kinds, which is why one helper serves them
    // all.
    for (std::int64_t i = 0; i < table.GetCount(); ++i) {
        table.GetEntry(i, key, value);
        lines += Text(key) + "=" + Text(value) + "\n";
    }
    return lines;
}

// ---- tables ------------------------------------------------------------------------------------------

TEST(StringTable, TablesWithoutStorageFindNothing)
{
    GSStringTable table;
    GSNumericStringTable numbers;
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(numbers.GetCount(), 0);
    // A miss returns a reference to the shared EmptyString. Comparing addresses tells it from a
    // key that is present with an empty value, which comparing texts could not do.
    EXPECT_EQ(&table.Lookup(GSString("a")), &GSString::EmptyString);
    EXPECT_EQ(&table.LookupQuick(GSString("a")), &GSString::EmptyString);
    EXPECT_EQ(&table.LookupNoCase(GSString("a")), &GSString::EmptyString);
    EXPECT_EQ(&table.LookupByLengthNoCase(GSString("a")), &GSString::EmptyString);
    EXPECT_EQ(&numbers.Lookup(1), &GSString::EmptyString);
    EXPECT_EQ(table.IndexOf(GSString("a")), -1);
    EXPECT_EQ(table.IndexOfQuick(GSString("a")), -1);
    EXPECT_EQ(table.IndexOfNoCase(GSString("a")), -1);
    EXPECT_EQ(table.RemoveKey(GSString("a")), -1);
    GSString key;
    GSString value;
    // Searches report a miss through their result, but access by index throws when the index is
    // out of range, and in an empty table that includes 0.
    EXPECT_THROW(table.GetEntry(0, key, value), gs::bad_index);
    std::int32_t number;
    EXPECT_THROW((void)numbers.GetEntryAt(0, number, value), gs::bad_index);
}

TEST(StringTable, SortedTablesReplaceAndUnsortedTablesAppend)
{
    // SetString returns the index of the entry. After m, c and x the order is c, m, x, so f goes
    // in at 1 and moves m to 2. Setting m again replaces its value there and returns 2.
    GSStringTable sorted(4, -100);
    EXPECT_EQ(sorted.SetString(GSString("m"), GSString("1")), 0);
    EXPECT_EQ(sorted.SetString(GSString("c"), GSString("2")), 0);
    EXPECT_EQ(sorted.SetString(GSString("x"), GSString("3")), 2);
    EXPECT_EQ(sorted.SetString(GSString("f"), GSString("4")), 1);
    EXPECT_EQ(sorted.SetString(GSString("m"), GSString("5")), 2);
    EXPECT_EQ(Listing(sorted), "c=2\nf=4\nm=5\nx=3\n");
    EXPECT_EQ(sorted.RemoveKey(GSString("f")), 1);
    EXPECT_EQ(sorted.RemoveKey(GSString("f")), -1);
    EXPECT_EQ(Listing(sorted), "c=2\nm=5\nx=3\n");

    GSStringTable unsorted(4, -100);
    // Without sorting, equal keys are appended instead of replaced, and the searches find the
    // first one. The flag is set before the first entry, so the order of insertion is kept from
    // the start.
    unsorted.SetSorted(0);
    EXPECT_EQ(unsorted.SetString(GSString("b"), GSString("first")), 0);
    EXPECT_EQ(unsorted.SetString(GSString("a"), GSString("x")), 1);
    EXPECT_EQ(unsorted.SetString(GSString("b"), GSString("second")), 2);
    EXPECT_EQ(Text(unsorted.Lookup(GSString("b"))), "first");
    EXPECT_EQ(unsorted.IndexOfQuick(GSString("b")), 0);
    EXPECT_EQ(Listing(unsorted), "b=first\na=x\nb=second\n");
}

TEST(StringTable, CaseModes)
{
    GSStringTable exact(4, -100);
    exact.SetString(GSString("Key"), GSString("1"));
    exact.SetString(GSString("key"), GSString("2"));
    EXPECT_EQ(exact.GetCount(), 2);
    // Key and key are two entries in an exact table. A search that ignores case matches both and
    // returns the first in table order, here Key.
    EXPECT_EQ(Text(exact.LookupNoCase(GSString("KEY"))), "1");

    GSStringTable folded(4, -100);
    // The case mode decides where keys are placed and which count as equal, so it is set while the
    // table is still empty.
    folded.SetIgnoreCase(true);
    EXPECT_TRUE(folded.IgnoresCase());
    folded.SetString(GSString("Key"), GSString("1"));
    folded.SetString(GSString("key"), GSString("2"));
    EXPECT_EQ(folded.GetCount(), 1);
    EXPECT_EQ(Text(folded.Lookup(GSString("KEY"))), "2");
    // The quick lookup follows the table's case mode too. The longer text keys must not match on
    // its first three letters.
    EXPECT_EQ(Text(folded.LookupQuick(GSString("kEy"))), "2");
    EXPECT_EQ(&folded.LookupQuick(GSString("keys")), &GSString::EmptyString);
}

// The quick lookups of a sorted table must search in the order the table was sorted by: the quick
// comparisons order texts differently.
TEST(StringTable, QuickLookupsFindEveryKeyOfASortedTable)
{
    GSStringTable folded(16, -100);
    folded.SetIgnoreCase(true);
    // The lengths are mixed on purpose. By letters aa comes before b, but an order that looks at
    // the length first puts it after, and a binary search in the wrong order would miss some of
    // these words.
    const char* words[] = {"b", "aa", "c", "dddd", "e", "ffffff", "g", "hh", "i"};
    for (const char* word : words)
        folded.SetString(GSString(word), GSString(word));
    for (const char* word : words) {
        EXPECT_EQ(Text(folded.LookupQuick(Utf8(word))), word);
        EXPECT_GE(folded.IndexOfQuick(Utf8(word)), 0) << word;
    }

    // Exact tables order by characters (a precomposed letter sorts with its base letter), their
    // quick comparison by bytes.
    GSStringTable exact(16, -100);
    // By bytes the first key sorts after z, because it begins with 0xC3. By characters it belongs
    // between ea and f, so the two orders disagree about where to search.
    const char* keys[] = {"\xC3\xA9t\xC3\xA9", "f", "g", "d", "a", "z", "ea"};
    for (const char* key : keys)
        exact.SetString(Utf8(key), Utf8(key));
    for (const char* key : keys)
        EXPECT_EQ(Text(exact.LookupQuick(Utf8(key))), key) << key;
    // A key equal only by characters is no quick match.
    EXPECT_EQ(&exact.LookupQuick(Utf8("e\xCC\x81t\xC3\xA9")), &GSString::EmptyString);
}

TEST(StringTable, NumericTables)
{
    GSNumericStringTable numbers(4, -100);
    numbers.SetString(30, GSString("thirty"));
    numbers.SetString(-5, GSString("minus five"));
    numbers.SetString(10, GSString("ten"));
    // SetEntry takes the key as text and parses it: leading blanks are skipped, and a text without
    // a number becomes key 0. It returns a status, not an index: 42 lands behind -5, 10 and 30,
    // yet the result is 0.
    EXPECT_EQ(numbers.SetEntry(GSString("  42"), GSString("answer")), 0);
    EXPECT_EQ(numbers.SetEntry(GSString("none"), GSString("zero")), 0);
    numbers.SetString(10, GSString("TEN"));
    EXPECT_EQ(Listing(numbers), "-5=minus five\n0=zero\n10=TEN\n30=thirty\n42=answer\n");
    EXPECT_EQ(Text(numbers.Lookup(42)), "answer");
    std::int32_t number = 0;
    GSString text;
    // The order is by number, not by text: -5, 0, 10, 30, 42, so index 3 holds 30.
    EXPECT_EQ(numbers.GetEntryAt(3, number, text), 0);
    EXPECT_EQ(number, 30);
    EXPECT_THROW((void)numbers.GetEntryAt(5, number, text), gs::bad_index);
    EXPECT_THROW((void)numbers.GetEntryAt(-1, number, text), gs::bad_index);
}

TEST(StringTable, CopiesShareUntilChanged)
{
    GSStringTable original(4, -100);
    original.SetIgnoreCase(true);
    original.SetString(GSString("a"), GSString("1"));
    GSStringTable copy(original);
    EXPECT_TRUE(copy.IgnoresCase());
    // The copy costs no new storage at first, as both tables use one block. The first SetString on
    // the copy must detach it, otherwise the original would change as well.
    EXPECT_EQ(copy.Entries().GetBlock(), original.Entries().GetBlock());
    copy.SetString(GSString("a"), GSString("2"));
    copy.SetString(GSString("b"), GSString("3"));
    EXPECT_EQ(Listing(original), "a=1\n");
    EXPECT_EQ(Listing(copy), "a=2\nb=3\n");
    // The reverse direction: emptying the original must leave the entries of the copy alone.
    original.RemoveAll();
    EXPECT_EQ(Listing(copy), "a=2\nb=3\n");

    GSNumericStringTable numbers(4, -100);
    numbers.SetString(1, GSString("one"));
    // The global table is a copy. The change to numbers in the next line therefore does not reach
    // it, and a caller has to set the table again to publish new entries.
    SetGlobalNumericStringTable(numbers);
    numbers.SetString(1, GSString("changed"));
    EXPECT_EQ(Text(GetGlobalNumericStringTable().Lookup(1)), "one");
    // Puts an empty table back, since the global one outlives this test and would carry its entry
    // into others.
    SetGlobalNumericStringTable(GSNumericStringTable());
    EXPECT_EQ(GetGlobalNumericStringTable().GetCount(), 0);
}

TEST(StringTable, PairsAndOtherTables)
{
    GSStringTable table;
    const char* pairs[] = {"x", "1", "a", "\xC3\xA9", nullptr};
    // The pairs end with a null pointer. The second argument becomes the sorted flag: with 0 the
    // entries stay in the order given, x before a.
    EXPECT_EQ(GSStringTable::SetFromPairs(table, 0, pairs), 0);
    EXPECT_EQ(Listing(table), "x=1\na=\xC3\xA9\n");
    EXPECT_EQ(table.Lookup(GSString("a")).Encoding(), 100);
    // A key without a value gives status 1, but the pair before it is kept: the check with
    // AnyKeyHasValueIn below succeeds through k.
    const char* broken[] = {"k", "v", "dangling", nullptr};
    EXPECT_EQ(GSStringTable::SetFromPairs(table, 1, broken), 1);
    EXPECT_EQ(table.IsSorted(), 1);

    GSStringTable other(4, -100);
    // The key x is absent from the table by now or has an empty value here; either way an empty
    // value does not count as a match.
    other.SetString(GSString("x"), GSString(""));
    EXPECT_FALSE(table.AnyKeyHasValueIn(other));
    other.SetString(GSString("k"), GSString("value"));
    EXPECT_TRUE(table.AnyKeyHasValueIn(other));

    GSNumericStringTable numbers;
    GSStringTable texts;
    numbers.SetString(7, GSString("seven"));
    texts.AddEntriesFrom(numbers);
    EXPECT_EQ(Listing(texts), "7=seven\n");
    // The text key 7 is parsed back to the number 7 and meets the entry already there, so the
    // count stays 1.
    numbers.AddEntriesFrom(texts);
    EXPECT_EQ(numbers.GetCount(), 1);
}

// ---- text files ------------------------------------------------------------------------------------

class StringTableFile : public ::testing::Test
{
protected:
    // Builds a path and does not need the file to exist, so it serves for output files and for the
    // missing file as well.
    GSFileSpec Spec(const std::string& name) const { return GSFileSpec(GSString((m_folder / name).c_str())); }
    GSFileSpec Write(const std::string& name, const std::string& bytes)
    {
        TestFolder::WriteFile(m_folder / name, bytes);
        return Spec(name);
    }
    // Reads the raw bytes without going through the table code, so an error in the writer cannot
    // be hidden by the same error in the reader.
    std::string Read(const std::string& name) const { return TestFolder::ReadFile(m_folder / name); }

    TestFolder m_folder;
};

TEST_F(StringTableFile, ReadsEncodingsCommentsAndJoinedPieces)
{
    GSStringTable table(8, -100);
    // The encoding changes along the way. The byte order mark starts UTF-8, a StringEncoding line
    // without a value goes back to 8-bit text, and one with UTF8 returns to UTF-8. In the 8-bit
    // part 0x80 is the euro sign of Windows-1252. Neighbouring quoted pieces join, so the first
    // value is utf 8, and the StringEncoding lines are not stored as entries.
    std::string file = "\xEF\xBB\xBF"
                       "/ comment line\n"
                       "\"caf\xC3\xA9\"=\"utf \" \"8\";\r\n"
                       "\"StringEncoding\";\n"
                       "\"\xE9t\xE9\"=\"\x80\";\n"
                       "\"plain\";\n"
                       "\"StringEncoding\"=\"UTF8\";\n"
                       "\"\xC3\xBC\" = \"u\\tv\" ;\n";
    EXPECT_EQ(table.ReadTextFile(Write("t.stb", file)), 0);
    // Sorted by characters: the accented letters sort with their base letters.
    EXPECT_EQ(Listing(table), "caf\xC3\xA9=utf 8\n\xC3\xA9t\xC3\xA9=\xE2\x82\xAC\nplain=\n\xC3\xBC=u\tv\n");
    // Values from the 8-bit part are converted on reading too, so after loading no value depends
    // on the encoding of its line.
    for (std::int64_t i = 0; i < table.GetCount(); ++i)
        EXPECT_EQ(table.Entries()[i].value.Encoding(), 100);
}

TEST_F(StringTableFile, LeadingHighBytesAreSkippedAndEightBitIsTheDefault)
{
    GSStringTable table(8, -100);
    EXPECT_EQ(table.ReadTextFile(Write("t.stb", "\xFF\xFE\x81\"\xE9\"=\"x\";")), 0);
    EXPECT_EQ(Listing(table), "\xC3\xA9=x\n");
    GSStringTable other(8, -100);
    // 0x80 is not among the bytes skipped at the start, unlike 0x81, 0xFE and 0xFF above. Reading
    // ends at it as if no key followed, with status 0 and an empty table.
    EXPECT_EQ(other.ReadTextFile(Write("u.stb", "\x80\"a\";")), 0);
    EXPECT_EQ(other.GetCount(), 0);
}

TEST_F(StringTableFile, ErrorsKeepTheEntriesReadBefore)
{
    struct Case
    {
        const char* text;
        // The result is 1 once a key has at least one byte and its entry cannot be completed. If
        // no key can be read at all, the table simply ends there with 0. A caller therefore cannot
        // take 0 as proof that the whole file was read.
        GSStatus result;
        const char* entries;
    } cases[] = {
        {"\"a\"=\"1\";\n\"b\"=\"2\"", 1, "a=1\n"}, // the file ends before ';'
        {"\"a\"=\"1\";\n\"b\" \"c\"=\"2\";", 0, "a=1\nbc=2\n"},
        {"\"a\"=\"1\";\n\"b\" x", 1, "a=1\n"},           // neither '=' nor ';'
        {"\"a\"=\"1\";\n\"b\"=\"x\ty\";", 1, "a=1\n"},   // raw TAB inside a value
        {"\"a\"=\"1\";\n\"b\nc\"=\"2\";", 1, "a=1\n"},   // raw line end inside a key
        {"\"a\"=\"1\";\n\"\"=\"2\";\"c\";", 0, "a=1\n"}, // an empty key ends the file
        {"\"a\"=\"1\";\n\"\n\"=\"2\";", 0, "a=1\n"},     // a key broken before its first byte
        {"\"a\"=\"1\";\n x \"c\";", 0, "a=1\n"},         // no key where one is expected
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        GSStringTable table(8, -100);
        EXPECT_EQ(table.ReadTextFile(Write("t.stb", c.text)), c.result) << c.text;
        EXPECT_EQ(Listing(table), c.entries) << c.text;
    }
    GSStringTable table;
    EXPECT_EQ(table.ReadTextFile(Spec("missing.stb")), 1);
}

TEST_F(StringTableFile, NumericTablesReadDecimalKeysAndLoadReplaces)
{
    GSNumericStringTable numbers(8, -100);
    // ReadTextFile adds to the entries already present, so key 1 survives it. LoadTextFile further
    // down replaces them, and key 1 is gone. The StringEncoding line must not turn up as key 0,
    // which is what a key without a number would become.
    numbers.SetString(1, GSString("old"));
    EXPECT_EQ(
        numbers.ReadTextFile(Write("n.str", "\"StringEncoding\"=\"UTF8\";\n\"20\"=\"b\";\n\" 3\"=\"a\";\n")),
        0);
    EXPECT_EQ(Listing(numbers), "1=old\n3=a\n20=b\n");
    EXPECT_EQ(numbers.LoadTextFile(Spec("n.str")), 0);
    EXPECT_EQ(Listing(numbers), "3=a\n20=b\n");
}

TEST_F(StringTableFile, WritesEncodingSwitchesAndReadsItBack)
{
    GSStringTable table;
    // Unsorted, so the file lists the entries as they were added and the places of the encoding
    // switches can be predicted.
    table.SetSorted(0);
    // ASCII literals count as UTF-8 (mark 100); these are 8-bit texts.
    GSString latin;
    ASSERT_EQ(latin.SetBytes("\xE9", 1, 0), 0);
    GSString a;
    ASSERT_EQ(a.SetBytes("a", 1, 0), 0);
    GSString b;
    ASSERT_EQ(b.SetBytes("b", 1, 0), 0);
    table.SetString(a, latin);
    table.SetString(GSString("\xC3\xA9"), GSString("v\"1"));
    table.SetString(GSString("empty"), GSString());
    table.SetString(latin, b);
    EXPECT_EQ(table.WriteTextFile(Spec("out.stb")), 0);
    // The file starts as 8-bit text. A switch is written only where an entry needs it: UTF8 before
    // the second entry, and back before the last. Quotes inside a value are escaped, and an empty
    // value is left out together with its equals sign.
    EXPECT_EQ(Read("out.stb"), "\"a\"=\"\xE9\";\n"
                               "\"StringEncoding\"=\"UTF8\";\n"
                               "\"\xC3\xA9\"=\"v\\\"1\";\n"
                               "\"empty\";\n"
                               "\"StringEncoding\";\n"
                               "\"\xE9\"=\"b\";\n");
    GSStringTable back;
    back.SetSorted(0);
    EXPECT_EQ(back.ReadTextFile(Spec("out.stb")), 0);
    // Both accented keys read back as the same UTF-8 text. They stay two entries because this
    // table is unsorted too.
    EXPECT_EQ(Listing(back), "a=\xC3\xA9\n\xC3\xA9=v\"1\nempty=\n\xC3\xA9=b\n");

    EXPECT_EQ(GSStringTable().WriteTextFile(Spec("empty.stb")), 0);
    EXPECT_EQ(Read("empty.stb"), "");
    // The folder does not exist, so opening the file fails, and this has to show in the status.
    EXPECT_EQ(table.WriteTextFile(GSFileSpec(GSString((m_folder / "no/folder/x.stb").c_str()))), 1);
}

// A text the file's Windows-1252 form cannot hold (Mac OS Roman 0xB9, the Greek pi) fails the write,
// and the file that was there stays whole instead of being replaced by one without the character.
TEST_F(StringTableFile, ATextTheFileCannotHoldFailsTheWrite)
{
    GSFileSpec spec = Write("keep.stb", "\"a\"=\"old\";\n");
    GSString key;
    ASSERT_EQ(key.SetBytes("a", 1, GSString::kWindows1252), 0);
    GSString pi;
    ASSERT_EQ(pi.SetBytes("\xB9", 1, GSString::kMacRoman), 0);
    GSStringTable table;
    table.SetString(key, pi);
    EXPECT_EQ(table.WriteTextFile(spec), 1);
    EXPECT_EQ(Read("keep.stb"), "\"a\"=\"old\";\n");
}

// The table files of the program are in the text file format exactly: reading one and writing it
// back gives the same bytes.
TEST_F(StringTableFile, TheProgramsTablesAreInTheTableFormat)
{
    // QM_SOURCE_DIR has to come from the build as a string, and it must point to the source tree,
    // because the real resource files are read here.
    std::string english = std::string(QM_SOURCE_DIR) + "/resources/Hlp/English/";
    for (const char* name : {"Strings.str", "Locale.str"}) {
        GSNumericStringTable table(4000, -100);
        ASSERT_EQ(table.ReadTextFile(GSFileSpec(GSString((english + name).c_str()))), 0) << name;
        EXPECT_GT(table.GetCount(), 0) << name;
        // The table sorts by number and replaces repeated keys. The bytes can match only if the
        // resource file lists its numbers in ascending order and without repeats, so keep to that
        // when editing it.
        EXPECT_EQ(table.WriteTextFile(Spec(name)), 0);
        EXPECT_EQ(Read(name), TestFolder::ReadFile(english + name)) << name;
    }
    GSNumericStringTable numbers(4000, -100);
    ASSERT_EQ(numbers.ReadTextFile(GSFileSpec(GSString((english + "Strings.str").c_str()))), 0);
    // These numbers must have a text in the English table. A number that is missing gives
    // EmptyString and fails here, as would one with an empty text.
    for (std::int32_t n :
         {49703, 49705, 49713, 49730, 49731, 49732, 49733, 49734, 49735, 49738, 40262, 39204})
        EXPECT_TRUE(numbers.Lookup(n).HasText()) << n;
    for (std::int32_t n = 49601; n <= 49616; ++n)
        EXPECT_TRUE(numbers.Lookup(n).HasText()) << n;
    GSStringTable texts(4000, -100);
    EXPECT_EQ(texts.ReadTextFile(GSFileSpec(GSString((english + "Strings.stb").c_str()))), 0);
}

TEST_F(StringTableFile, DamagedFilesNeverCrash)
{
    // A fixed seed gives the same 300 texts on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Made mostly of bytes that mean something to the reader, such as quotes, escapes, separators,
    // line ends and the byte order mark, so that short random texts reach many of its branches.
    const std::string alphabet = "\"\\=;/\n\r\t xab\xE9\xC3\xA9\xEF\xBB\xBF";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        int length = static_cast<int>(random() % 64);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        // One more than the text needs, so the size is not 0 for an empty text.
        GSDynaArray<unsigned char> bytes(length + 1);
        ASSERT_EQ(bytes.InsertElements(0, reinterpret_cast<const unsigned char*>(text.data()), length), 0);
        GSFile file(bytes);
        GSStringTable table(8, -100);
        GSStatus status = table.ReadTextStream(file);
        EXPECT_LE(status, 1);
        // An entry takes more than one byte of input, so a count above the length would mean
        // entries made from nothing.
        EXPECT_LE(table.GetCount(), length);
    }
}

// ---- archive form ----------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// Returns what WriteArchive puts into a memory file. In the classic form these are the bytes of
// the object alone. In the compact form the result is taken again from offset 0 after
// EndWriteArchive, so it holds what the begin and end calls wrote as well, and start tells where
// the object began.
Bytes ArchiveBytes(const GSBasicStringTable& table, bool compact, std::int64_t* start = nullptr)
{
    GSFile file(1024, 0);
    if (compact)
        file.BeginWriteArchive(1);
    std::int64_t from = file.Tell();
    EXPECT_EQ(table.WriteArchive(file), 0);
    Bytes bytes(file.GetMemoryBytes() + from, file.GetMemoryBytes() + file.Tell());
    if (compact) {
        EXPECT_EQ(file.EndWriteArchive(), 0);
        bytes.assign(file.GetMemoryBytes(), file.GetMemoryBytes() + file.Tell());
    }
    if (start)
        *start = from;
    return bytes;
}

TEST(StringTableArchive, ClassicLayout)
{
    // A table without storage writes the version and the end mark, with no tag, length or count
    // between them.
    EXPECT_EQ(ArchiveBytes(GSStringTable(), false), (Bytes{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));

    GSNumericStringTable numbers(4, -100);
    numbers.SetString(7, GSString("x"));
    // Numbers are stored with the high byte first. The length 0x14 is 20: 4 bytes for the count
    // and 8 each for key and value. The length of a text includes its NUL, so x counts as 2. The
    // numeric key is stored as the text 7.
    Bytes expected = {0x01, 0x00,                                 // version 1.0
                      0x00, 0x00, 0x00, 0x00,                     // tag 0
                      0x00, 0x00, 0x00, 0x14,                     // its length
                      0x00, 0x00, 0x00, 0x01,                     // count
                      0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, '7', 0, // key "7"
                      0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'x', 0, // value
                      0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(ArchiveBytes(numbers, false), expected);
}

TEST(StringTableArchive, RoundTripsAndAddsToTheTable)
{
    GSStringTable table(4, -100);
    table.SetString(GSString("k1"), GSString("v1"));
    table.SetString(GSString("k2"), GSString("\xC3\xA9"));
    for (bool compact : {false, true}) {
        std::int64_t start = 0;
        Bytes bytes = ArchiveBytes(table, compact, &start);
        GSDynaArray<unsigned char> data(static_cast<std::int64_t>(bytes.size()));
        ASSERT_EQ(data.InsertElements(0, bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
        GSFile file(data);
        if (compact) {
            // Compact data must be opened with BeginReadArchive before the object is read and
            // closed with EndReadArchive afterwards; the classic form needs neither.
            ASSERT_EQ(file.BeginReadArchive(), 0);
        }
        GSStringTable back(4, -100);
        // An entry from before the read shows that ReadArchive adds to the table instead of
        // replacing its content.
        back.SetString(GSString("k0"), GSString("kept"));
        EXPECT_EQ(back.ReadArchive(file), 0);
        EXPECT_EQ(Listing(back), "k0=kept\nk1=v1\nk2=\xC3\xA9\n");
        if (compact)
            file.EndReadArchive();
    }
    // An empty table's object adds nothing.
    Bytes empty = ArchiveBytes(GSStringTable(), false);
    GSDynaArray<unsigned char> data(8);
    ASSERT_EQ(data.InsertElements(0, empty.data(), static_cast<std::int64_t>(empty.size())), 0);
    GSFile file(data);
    GSStringTable back;
    EXPECT_EQ(back.ReadArchive(file), 0);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(StringTableArchive, DamagedObjectsFail)
{
    struct Case
    {
        const char* what;
        // The two count cases declare 4 bytes, just the count itself, and no entries follow, so
        // the count must not be believed. The last case declares 8 bytes: a count of 1 and the key
        // k, but no value.
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"no end mark", {0x01, 0x00}},
        {"huge count", {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"negative count",
         {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 4, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"value missing",
         {0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 1, 0, 2, 'k', 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        GSDynaArray<unsigned char> data(static_cast<std::int64_t>(c.bytes.size()) + 1);
        ASSERT_EQ(data.InsertElements(0, c.bytes.data(), static_cast<std::int64_t>(c.bytes.size())), 0);
        GSFile file(data);
        GSStringTable table;
        EXPECT_NE(table.ReadArchive(file), 0) << c.what;
        // One entry is allowed, since the case without a value may already have stored its key
        // when the read fails.
        EXPECT_LE(table.GetCount(), 1) << c.what;
    }
}

// ---- settings form -----------------------------------------------------------------------------------

TEST(StringTableSettings, ReadsAndWritesASection)
{
    // The settings store is shared by the whole program, so it is cleared before the test and
    // again at the end; leftovers would change the listings.
    ClearSettings();
    GSStringTable table(4, -100);
    table.SetString(GSString("b"), GSString("2"));
    table.SetString(GSString("a"), GSString("1"));
    EXPECT_EQ(table.WriteSettings(GSString("Section")), 0);
    EXPECT_EQ(Text(GetSettingString(GSString("Section"), GSString("b"))), "2");
    // Written past the table, so the listing below proves that ReadSettings takes its keys from
    // the store.
    WriteSettingString(GSString("Section"), GSString("c"), GSString("3"));

    GSNumericStringTable numbers;
    WriteSettingString(GSString("Numbers"), GSString("12"), GSString("twelve"));
    EXPECT_EQ(numbers.ReadSettings(GSString("Numbers")), 0);
    EXPECT_EQ(Listing(numbers), "12=twelve\n");
    GSStringTable back;
    EXPECT_EQ(back.ReadSettings(GSString("Section")), 0);
    EXPECT_EQ(Listing(back), "a=1\nb=2\nc=3\n");
    // A section that does not exist is no error, so a caller cannot learn from the status whether
    // it was there.
    EXPECT_EQ(back.ReadSettings(GSString("Missing")), 0);
    ClearSettings();
}

} // namespace

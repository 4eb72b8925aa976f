// Named data records: the archive form (exact bytes, reading into a used record, children of the
// wrong kind, damaged input), name and title, equality searches and the empty scripting record.

#include "foundation/archive/GSBasicData.h"
#include "foundation/archive/GSKeyValueTree.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/string/GSStringTable.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace archive_test;

// Checks named records through their written bytes and their behaviour in memory. The archive
// tests build small trees with AddRecord, turn them into bytes with Written and feed those bytes,
// or handmade ones, to another record through ReadInto, where 0 means success. The later tests set
// names and watch the notifications, cached titles, equality searches and scripting answers that
// follow. AddRecord names a record before inserting it, appends it with index -1 and returns it,
// so calls can be nested to build deeper trees.
template <class T = GSEmptyScriptingData> T* AddRecord(GSRetainingTree* parent, const char* name)
{
    auto* record = new T();
    record->SetName(GSString(name));
    GSRetainingTree::InsertChild(parent, record, -1);
    return record;
}

// The tests take a null result to mean that the node is not a record.
GSBasicData* Record(GSRetainingTree* node)
{
    return GSBasicData::AsBasicData(node);
}

// Counts the content changes posted for the nodes of observed trees.
class ContentChanges : public GSNotificationDelegate
{
public:
    // Observing lasts as long as this object: the destructor ends it, so no notification reaches a
    // counter that is gone.
    ContentChanges() { Observe(GetTreeNotificationCenter(), GSString("GSTreeDidChange"), nullptr); }
    ~ContentChanges() override { StopObservingAll(GetTreeNotificationCenter()); }
    void HandleNotification(const GSString&, void*, void* userInfo) override
    {
        // The user info points to a 32-bit change kind; other kinds leave the count alone.
        if (*static_cast<std::int32_t*>(userInfo) == GSRetainingTree::kChangeContent)
            ++count;
    }
    int count = 0;
};

// ---- archive form ---------------------------------------------------------------------------------

TEST(BasicDataArchive, ExactBytes)
{
    Held<GSBasicData> empty(new GSBasicData());
    // With neither name nor children, only the version and the closing FF FF FF FF are written.
    EXPECT_EQ(Written(empty.get()), (Bytes{0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));

    Held<GSBasicData> named(new GSBasicData());
    named->SetName(GSString("n"));
    // The length 8 covers the two bytes FF 9B, a 4-byte string length and 2 bytes of text; the
    // string length 2 includes the closing zero.
    EXPECT_EQ(Written(named.get()), (Bytes{0x01, 0x01,                                     // version 0x101
                                           0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, // tag 1
                                           0xFF, 0x9B, 0x00, 0x00, 0x00, 0x02, 'n',  0x00, // the name
                                           0xFF, 0xFF, 0xFF, 0xFF}));

    // The children go first, as the tree part (a nested object of version 0x100).
    Held<GSBasicData> parent(new GSBasicData());
    AddRecord(parent.get(), "c");
    Bytes bytes = Written(parent.get());
    // The slices below reach up to byte 12, so a shorter result has to end the test here.
    ASSERT_GE(bytes.size(), 16u);
    // Bytes 2 to 5 are tag 0 for the children. Bytes 6 to 9 hold the length of that part and are
    // left out of the check; the nested version starts at byte 10.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0x01, 0x01, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 12), (Bytes{0x01, 0x00}));
}

TEST(BasicDataArchive, EmptyRecordReadsBackEmpty)
{
    Held<GSBasicData> record(new GSBasicData());
    // The old name is there to show that input without a name tag still clears it.
    record->SetName(GSString("old"));
    EXPECT_EQ(ReadInto(record.get(), {0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}), 0);
    EXPECT_EQ(record->GetName().Length(), 0);
    EXPECT_FALSE(record->HasChildren());
}

TEST(BasicDataArchive, ReadingEmptiesTheNameAndAppendsChildren)
{
    Held<GSBasicData> source(new GSBasicData());
    source->SetName(GSString("Presets"));
    // Made as a plain GSBasicData on purpose: this tree is only used for the failing read at the
    // end of the test.
    GSBasicData* folder = AddRecord<GSBasicData>(source.get(), "Folder");
    AddRecord(folder, "Inner");
    AddRecord(source.get(), "Second");
    Bytes bytes = Written(source.get());

    Held<GSBasicData> target(new GSBasicData());
    target->SetName(GSString("Existing name"));
    AddRecord(target.get(), "Existing child");
    // A folder of plain records cannot be re-created by class name: the children read are the
    // factory-made kind.
    Held<GSBasicData> readable(new GSBasicData());
    readable->SetName(GSString("Presets"));
    // Without a template argument AddRecord makes a GSEmptyScriptingData, a class that can be
    // created by name when the bytes are read.
    GSBasicData* readableFolder = AddRecord(readable.get(), "Folder");
    AddRecord(readableFolder, "Inner");
    AddRecord(readable.get(), "Second");

    ASSERT_EQ(ReadInto(target.get(), Written(readable.get())), 0);
    EXPECT_EQ(Std(target->GetName()), "Presets");
    // One child was there before and two are read behind it, which makes 3. Inner sits below
    // Folder and is not counted.
    ASSERT_EQ(target->CountChildren(), 3);
    EXPECT_EQ(Std(Record(target->ChildAt(0))->GetName()), "Existing child");
    EXPECT_EQ(Std(Record(target->ChildAt(1))->GetName()), "Folder");
    EXPECT_EQ(Std(Record(target->ChildAt(1)->ChildAt(0))->GetName()), "Inner");
    EXPECT_EQ(Std(Record(target->ChildAt(2))->GetName()), "Second");

    // Plain records have no factory: a folder of them cannot be read back.
    Held<GSBasicData> failing(new GSBasicData());
    EXPECT_NE(ReadInto(failing.get(), bytes), 0);
}

TEST(BasicDataArchive, ChildrenOfAnotherKindAreRefused)
{
    Held<GSBasicData> source(new GSBasicData());
    AddRecord(source.get(), "record");
    // Insertion accepts a node of any tree class, so the wrong kind is only noticed when the
    // record is read.
    GSRetainingTree::InsertChild(source.get(), new GSKeyValueTree(GSString("not"), GSString("a record")), -1);
    Bytes bytes = Written(source.get());

    Held<GSBasicData> target(new GSBasicData());
    // The loop after this allows children read before the failure to stay, but none of another
    // kind may be among them. It also passes when no child is left.
    EXPECT_EQ(ReadInto(target.get(), bytes), 1);
    for (GSRetainingTree* node = target->FirstChild(); node; node = node->NextSibling())
        EXPECT_NE(Record(node), nullptr);
}

TEST(BasicDataArchive, UnknownTagsAreSkippedAndNewerVersionsFail)
{
    Held<GSBasicData> record(new GSBasicData());
    // Version 0x105 has the same major byte as 0x101, so reading goes on. Tag 7 has length 2,
    // which is enough to step over AA BB and reach tag 1 with the name.
    EXPECT_EQ(ReadInto(record.get(), {0x01, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x02, 0xAA,
                                      0xBB, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x08, 0xFF, 0x9B,
                                      0x00, 0x00, 0x00, 0x02, 'n',  0x00, 0xFF, 0xFF, 0xFF, 0xFF}),
              0);
    EXPECT_EQ(Std(record->GetName()), "n");

    // A newer major version is passed over and answers failure; the name is emptied all the same.
    GSFile file;
    Load(file,
         {0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x55});
    EXPECT_NE(record->Read(&file), 0);
    EXPECT_EQ(record->GetName().Length(), 0);
    // 2 version bytes, 4 for the tag, 4 for the length, 1 of content and the 4-byte end mark make
    // 15. The position is just before 0x55, so whatever follows the record can still be read.
    EXPECT_EQ(file.Tell(), 15);
}

TEST(BasicDataArchive, DamagedInputFails)
{
    Held<GSBasicData> source(new GSBasicData());
    source->SetName(GSString("name"));
    // The inner call returns the record "a", which becomes the parent of "b", so the cuts below
    // also fall inside a nested child.
    AddRecord(AddRecord(source.get(), "a"), "b");
    Bytes bytes = Written(source.get());
    // Tries every cut from no bytes to one byte short. Even a cut inside the end mark has to fail,
    // and each round uses a fresh target.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        Held<GSBasicData> target(new GSBasicData());
        EXPECT_NE(
            ReadInto(target.get(), Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n))), 0)
            << n;
    }
    // In the next input, tag 0 has length 14: nested version 0x100, tag 0 with length 4, and the
    // count 0x7FFFFFFF with nothing behind it.
    Held<GSBasicData> target(new GSBasicData());
    // A child count far beyond the data.
    EXPECT_EQ(
        ReadInto(target.get(), {0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0E, 0x01, 0x00,
                                0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}),
        1);
    EXPECT_FALSE(target->HasChildren());
}

// ---- name, title, equality ------------------------------------------------------------------------

TEST(BasicData, SetNameNotifiesOnlyForAChange)
{
    Held<GSBasicData> root(new GSBasicData());
    // The switch is set on the root, while the changes counted below are those of its child.
    root->SetNotificationSwitch(1);
    GSBasicData* record = AddRecord(root.get(), "Name");
    // Asking for the title here means that the later check for "Other" also shows a rename
    // replacing a title already given out.
    EXPECT_EQ(Std(record->GetTitle()), "Name");

    // Created after the tree is built, so naming and inserting the record do not count.
    ContentChanges changes;
    record->SetName(GSString("Name"));
    EXPECT_EQ(changes.count, 0);
    record->SetName(GSString("Other"));
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(Std(record->GetTitle()), "Other");
    // Names are compared by their bytes: the same bytes with another mark change nothing.
    record->SetName(GSString("Other", 5, GSString::kWindows1252));
    EXPECT_EQ(changes.count, 1);
    // The old encoding mark is still there: for equal bytes the whole assignment is skipped, not
    // just the notification.
    EXPECT_EQ(record->GetName().Encoding(), GSString::kUTF8);
}

TEST(BasicData, TitleIsTheTranslationOfTheName)
{
    // The string table is global. This guard puts an empty one back even when an ASSERT leaves the
    // test early, so later tests do not see the translation.
    struct RestoreTable
    {
        ~RestoreTable() { SetGlobalStringTable(GSStringTable()); }
    } restore;
    GSStringTable table;
    table.SetString(GSString("Soft"), GSString("Weich"));
    SetGlobalStringTable(table);

    Held<GSBasicData> record(new GSBasicData());
    record->SetName(GSString("Soft"));
    EXPECT_EQ(Std(record->GetTitle()), "Weich");
    // The cached title stays while the name does not change.
    SetGlobalStringTable(GSStringTable());
    // Were the title worked out again here, the empty table would give "Soft" instead of "Weich".
    record->SetName(GSString("Soft"));
    EXPECT_EQ(Std(record->GetTitle()), "Weich");
    SetGlobalStringTable(table);
    record->SetName(GSString("Hard"));
    // The table has no entry for "Hard", so the title falls back to the name itself.
    EXPECT_EQ(Std(record->GetTitle()), "Hard");

    // CopyNameTo gives the name alone; the destination's cached title stays.
    Held<GSBasicData> other(new GSBasicData());
    other->SetName(GSString("Soft"));
    // The title has to be asked for before the copy; otherwise there would be no cached one for
    // CopyNameTo to leave in place.
    EXPECT_EQ(Std(other->GetTitle()), "Weich");
    record->CopyNameTo(other.get());
    EXPECT_EQ(Std(other->GetName()), "Hard");
    EXPECT_EQ(Std(other->GetTitle()), "Weich");

    // Reading a record gives it a new name and a new title.
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(record->Write(&file), 0);
    // Writing leaves the position behind the record, so it must go back to the start before the
    // read.
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(other->Read(&file), 0);
    EXPECT_EQ(Std(other->GetTitle()), "Hard");
}

TEST(BasicData, EqualityIsByExactClassAndFindsDepthFirst)
{
    Held<GSBasicData> root(new GSBasicData());
    GSBasicData* folder = AddRecord<GSBasicData>(root.get(), "Folder");
    GSBasicData* inner = AddRecord(folder, "Inner");
    GSBasicData* second = AddRecord(root.get(), "Second");

    // The probe has no name, yet it equals the record named "Inner": names play no part in
    // equality.
    Held<GSEmptyScriptingData> probe(new GSEmptyScriptingData());
    EXPECT_TRUE(inner->IsEqual(probe.get()));
    EXPECT_FALSE(folder->IsEqual(probe.get())); // a subclass is another class
    EXPECT_FALSE(probe->IsEqual(folder));
    EXPECT_FALSE(probe->IsEqual(nullptr));

    // Without the deep search only direct children are looked at. Folder is of another class, so
    // Second is the first match.
    EXPECT_EQ(root->FindEqualChild(probe.get(), false), second);
    // The deep search goes down into Folder before moving on to its sibling, so Inner is found
    // ahead of Second.
    EXPECT_EQ(root->FindEqualChild(probe.get(), true), inner);
    Held<GSKeyValueTree> unrelated(new GSKeyValueTree());
    EXPECT_EQ(root->FindEqualChild(unrelated.get(), true), nullptr);
}

TEST(BasicData, BaseAnswersOfTheRecordOperations)
{
    Held<GSBasicData> record(new GSBasicData());
    GSObjectDictionary dictionary;
    // The base class answers 1 and stores nothing, as the 0 from GetExtended shows.
    EXPECT_EQ(record->SetExtended(1), 1);
    EXPECT_EQ(record->GetExtended(), 0);
    EXPECT_EQ(record->ReadScriptingParameters(dictionary), 1);
    EXPECT_EQ(record->WriteScriptingParameters(dictionary), 1);
    EXPECT_EQ(record->GetExtraText().Length(), 0);
    // The answer is a number, not a yes or no; code that only tests for nonzero would take a base
    // record for a folder.
    EXPECT_EQ(record->IsFolder(), 2);

    const GSRuntimeClass* basic = GSRuntimeClass::FindByName("GSBasicData");
    ASSERT_NE(basic, nullptr);
    // With no factory the class cannot be created by name, which is why a folder of plain records
    // fails to read back.
    EXPECT_EQ(basic->GetFactory(), nullptr);
    EXPECT_EQ(basic->Base(), &GSRetainingTree::s_runtimeClass);
    const GSRuntimeClass* empty = GSRuntimeClass::FindByName("GSEmptyScriptingData");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Base(), basic);
    Held<GSObject> made(empty->CreateObject());
    EXPECT_EQ(made->GetRuntimeClass(), empty);
}

TEST(EmptyScriptingData, ScriptingChangesNothingAndCopyTakesTheName)
{
    Held<GSEmptyScriptingData> record(new GSEmptyScriptingData());
    record->SetName(GSString("Op"));
    AddRecord(record.get(), "child");
    GSObjectDictionary dictionary;
    // One entry is put in beforehand, so a count of 1 after both calls shows that nothing was
    // added or removed.
    dictionary.SetLong(GSString("x"), 1);
    EXPECT_EQ(record->ReadScriptingParameters(dictionary), 0);
    EXPECT_EQ(record->WriteScriptingParameters(dictionary), 0);
    EXPECT_EQ(dictionary.Count(), 1);

    Held<GSEmptyScriptingData> copy(new GSEmptyScriptingData());
    // Only the name is copied; the child of the source stays behind.
    EXPECT_EQ(record->CopyTo(copy.get()), 0);
    EXPECT_EQ(Std(copy->GetName()), "Op");
    EXPECT_FALSE(copy->HasChildren());
    Held<GSBasicData> plain(new GSBasicData());
    // The destination must be of the scripting class too: a plain record gets the answer 1 and
    // keeps its empty name.
    EXPECT_EQ(record->CopyTo(plain.get()), 1);
    EXPECT_EQ(plain->GetName().Length(), 0);
}

} // namespace

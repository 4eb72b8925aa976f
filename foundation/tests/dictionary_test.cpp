// The object dictionary: entries and key matching, merging, the archive forms of the dictionary,
// its keys and its value objects (byte layouts and damaged input), and the typed layer with its
// conversions.

#include "foundation/archive/GSDictionaryValues.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace archive_test;

// Exercises the object dictionary in memory, as archived bytes, and through typed getters that
// convert between kinds of values. Concat, Field, Long and ClassRef build archives by hand, so
// layouts and damaged input do not depend on the writer being tested. RoundTrip complements them
// by writing and reading through one GSFile, with or without an archive session. Dictionaries hold
// references to their keys and values, so objects that a test goes on using are kept in Held.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Gives the characters alone. Callers add the length and the closing zero where the format has
// them.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A classic field: tag, length, data.
Bytes Field(std::uint32_t tag, const Bytes& data)
{
    // Tag and length take four bytes each, highest byte first, and the length counts just the
    // data: Field(1, Long(5)) is 0 0 0 1, 0 0 0 4, 0 0 0 5. As the length comes from the finished
    // data, nested fields are built from the inside out.
    std::uint32_t length = static_cast<std::uint32_t>(data.size());
    return Concat({{static_cast<std::uint8_t>(tag >> 24), static_cast<std::uint8_t>(tag >> 16),
                    static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)},
                   {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
                    static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)},
                   data});
}

// Four bytes, highest first. Negative numbers are passed as their bit pattern, for example
// 0xFFFFFFFE for -2.
Bytes Long(std::uint32_t value)
{
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Version 1.0, major byte first, as it opens an object in the classic form. Arrays repeat it
// inside their field for the version of the array data.
const Bytes kVersion = {0x01, 0x00};
// Closes the fields of an object. It stands where the next tag would be and has no length after
// it.
const Bytes kEnd = {0xFF, 0xFF, 0xFF, 0xFF};

// A classic object reference of a class: marker 0 and the class name.
Bytes ClassRef(const std::string& name)
{
    // The length includes the closing zero: "GSLongObject" has 12 letters and is written with
    // length 13.
    return Concat(
        {{0x00, 0xFF, 0x9B}, Long(static_cast<std::uint32_t>(name.size() + 1)), Text(name), {0x00}});
}

// Writes an object with Write, reads it back into a new object of the same class.
template <class T> [[nodiscard]] GSStatus RoundTrip(T& source, T& target, bool compact)
{
    // Source and target share one file that is written, rewound and read. A step that fails before
    // the read gives 1, and after that the status of target.Read() is handed on, so a single check
    // for 0 covers the whole trip.
    GSFile file(-100, 64);
    if (file.OpenWorker() != 0)
        return 1;
    if (compact)
        file.BeginWriteArchive(1);
    if (source.Write(&file) != 0)
        return 1;
    if (compact && file.EndWriteArchive() != 0)
        return 1;
    if (file.Seek(0, 0) != 0)
        return 1;
    // The reader has to open a session exactly when the writer did, because the bytes of the two
    // forms differ.
    if (compact && file.BeginReadArchive() != 0)
        return 1;
    // The status is kept until the session is closed, so that EndReadArchive() also runs after a
    // failed read.
    GSStatus status = target.Read(&file);
    if (compact)
        file.EndReadArchive();
    return status;
}

// ---- entries ----------------------------------------------------------------------------------

TEST(ObjectDictionaryEntries, EmptyDictionaryAnswersDefaults)
{
    GSObjectDictionary dictionary;
    GSLongObject fallback(1);
    EXPECT_EQ(dictionary.Count(), 0);
    // Compares addresses: the caller's own fallback comes back, not a copy of it.
    EXPECT_EQ(dictionary.ObjectForKey("a", &fallback), &fallback);
    EXPECT_EQ(dictionary.IndexOfKey(GSString("a")), -1);
    EXPECT_EQ(dictionary.GetLong("a", 7), 7);
    // Without a given default the answer is 0x80000000, the bit pattern of INT32_MIN. GetLong()
    // takes that same value as a mark for "no value", as the number conversions below show.
    EXPECT_EQ(dictionary.GetULong("a"), 0x80000000u);
    EXPECT_EQ(dictionary.GetDouble("a", 2.5), 2.5);
    EXPECT_EQ(dictionary.GetBool("a", 3), 3);
    EXPECT_EQ(dictionary.GetString("a").Length(), 0);
    EXPECT_EQ(dictionary.GetBuffer("a").Count(), 0);
    EXPECT_FALSE(dictionary.GetFileSpec("a").IsSet());
    // A reference cannot be null, so a missing dictionary is answered with one shared empty
    // object. The address check proves that it is not a temporary.
    EXPECT_EQ(&dictionary.GetDictionaryRef("a"), &GSObjectDictionary::EmptyDictionary());
    GSObjectDictionaryKey* key = nullptr;
    GSObject* value = nullptr;
    // Index 0 is already out of range here. Both pointers start as null, so the checks hold
    // whether the call writes null or leaves them alone.
    dictionary.GetEntryAt(0, key, value);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(dictionary.KeyStringAt(-1).Length(), 0);
}

// Storing under an existing key exchanges just the value, even when its class changes from long to
// string. Position and key object stay, which the comparison of the two key pointers shows.
TEST(ObjectDictionaryEntries, StoringTwiceReplacesInPlace)
{
    GSObjectDictionary dictionary;
    dictionary.SetLong("a", 1);
    dictionary.SetLong("b", 2);
    GSObjectDictionaryKey* firstKey = nullptr;
    GSObject* value = nullptr;
    dictionary.GetEntryAt(0, firstKey, value);
    dictionary.SetString("a", "second");
    ASSERT_EQ(dictionary.Count(), 2);
    GSObjectDictionaryKey* key = nullptr;
    dictionary.GetEntryAt(0, key, value);
    EXPECT_EQ(key, firstKey);
    EXPECT_STREQ(dictionary.GetString("a").CString(), "second");
    EXPECT_EQ(dictionary.GetLong("b", 0), 2);
}

// With flag 1 string keys match whatever their case, with flag 0 exactly. Storing "Width" as 1 and
// "width" as 2 therefore gives one entry that holds 2 under the first spelling, or two separate
// entries.
TEST(ObjectDictionaryEntries, CaseFlagDecidesStringKeyMatching)
{
    for (std::uint16_t flag : {0, 1}) {
        SCOPED_TRACE(flag);
        GSObjectDictionary dictionary;
        dictionary.SetCaseFlag(flag);
        dictionary.SetLong("Width", 1);
        dictionary.SetLong("width", 2);
        if (flag) {
            ASSERT_EQ(dictionary.Count(), 1);
            EXPECT_STREQ(dictionary.KeyStringAt(0).CString(), "Width");
            EXPECT_EQ(dictionary.GetLong("WIDTH", 0), 2);
        } else {
            ASSERT_EQ(dictionary.Count(), 2);
            EXPECT_EQ(dictionary.GetLong("Width", 0), 1);
            EXPECT_EQ(dictionary.GetLong("width", 0), 2);
            EXPECT_EQ(dictionary.GetLong("WIDTH", 0), 0);
        }
    }
}

// The flag acts when keys are compared and does not merge entries that are already stored. "Width"
// at 0 and "width" at 1 both match "WIDTH" afterwards, and the answer 1 fixes which of them wins.
TEST(ObjectDictionaryEntries, LaterMatchWinsWhenTheFlagIsSetAfterwards)
{
    GSObjectDictionary dictionary;
    dictionary.SetLong("Width", 1);
    dictionary.SetLong("width", 2);
    dictionary.SetCaseFlag(1);
    EXPECT_EQ(dictionary.IndexOfKey(GSString("WIDTH")), 1);
}

TEST(ObjectDictionaryEntries, NumberKeysAndStringKeysDiffer)
{
    GSObjectDictionary dictionary;
    // The case flag is on so that the looser string comparison is also shown to keep the number 5
    // and the text "5" apart.
    dictionary.SetCaseFlag(1);
    Held<GSLongDictionaryKey> five(new GSLongDictionaryKey(5));
    Held<GSLongDictionaryKey> fiveAgain(new GSLongDictionaryKey(5));
    Held<GSStringDictionaryKey> text(new GSStringDictionaryKey("5"));
    dictionary.SetObjectForKey(five.get(), new GSLongObject(1));
    dictionary.SetObjectForKey(text.get(), new GSLongObject(2));
    EXPECT_EQ(dictionary.Count(), 2);
    // A second key object with the same number finds the entry, so keys are compared by value and
    // not by address.
    EXPECT_EQ(dictionary.IndexOfKey(fiveAgain.get()), 0);
    EXPECT_EQ(dictionary.IndexOfKey(GSString("5")), 1);
    // A number key has no text, so its key string is empty. Code that lists entries by
    // KeyStringAt() cannot tell such a key from an empty string key.
    EXPECT_EQ(dictionary.KeyStringAt(0).Length(), 0);
    // Held because the dictionary takes no reference to a value it does not store. A new object
    // starts without one, so nothing else would free it.
    Held<GSLongObject> unused(new GSLongObject(3));
    dictionary.SetObjectForKey(nullptr, unused.get()); // a null key stores nothing
    EXPECT_EQ(dictionary.Count(), 2);
}

// The comparison in the key itself is exact about case; ignoring case is a matter of the
// dictionary's flag. An empty string key and the number 0 must differ whichever of them is asked,
// while a key made from a null text equals the empty one.
TEST(ObjectDictionaryEntries, KeyEquality)
{
    Held<GSStringDictionaryKey> upper(new GSStringDictionaryKey("Key"));
    Held<GSStringDictionaryKey> lower(new GSStringDictionaryKey("key"));
    Held<GSStringDictionaryKey> same(new GSStringDictionaryKey("Key"));
    Held<GSStringDictionaryKey> empty(new GSStringDictionaryKey());
    Held<GSStringDictionaryKey> nullText(new GSStringDictionaryKey(GSString(nullptr)));
    Held<GSLongDictionaryKey> number(new GSLongDictionaryKey(0));
    EXPECT_TRUE(upper->IsEqualKey(same.get()));
    EXPECT_FALSE(upper->IsEqualKey(lower.get()));
    EXPECT_FALSE(empty->IsEqualKey(number.get()));
    EXPECT_FALSE(number->IsEqualKey(empty.get()));
    EXPECT_TRUE(empty->IsEqualKey(nullText.get()));
}

// Indexes are not stable over a removal: "c" moves from 2 to 1. RemoveKey() returns the index it
// removed, and -1 when nothing matched.
TEST(ObjectDictionaryEntries, RemovalMovesLaterEntriesDown)
{
    GSObjectDictionary dictionary;
    dictionary.SetLong("a", 1);
    dictionary.SetLong("b", 2);
    dictionary.SetLong("c", 3);
    EXPECT_EQ(dictionary.RemoveKey("b"), 1);
    EXPECT_EQ(dictionary.RemoveKey("b"), -1);
    ASSERT_EQ(dictionary.Count(), 2);
    EXPECT_STREQ(dictionary.KeyStringAt(1).CString(), "c");
    EXPECT_EQ(dictionary.GetLong("c", 0), 3);
    dictionary.SetCaseFlag(1);
    dictionary.RemoveAllEntries();
    EXPECT_EQ(dictionary.Count(), 0);
    // Removing all entries keeps the case flag, which belongs to the dictionary and not to its
    // entries.
    EXPECT_EQ(dictionary.GetCaseFlag(), 1);
}

// Such an entry still counts and keeps its key, so Count() can be 1 while a getter answers its
// default. A value that could not be read from an archive leaves the same state behind.
TEST(ObjectDictionaryEntries, NullValueReadsAsAbsent)
{
    GSObjectDictionary dictionary;
    dictionary.SetObject("a", nullptr);
    EXPECT_EQ(dictionary.Count(), 1);
    GSLongObject fallback(0);
    EXPECT_EQ(dictionary.ObjectForKey("a", &fallback), &fallback);
    EXPECT_EQ(dictionary.GetLong("a", 9), 9);
}

TEST(ObjectDictionaryEntries, CopiesShareTheEntries)
{
    GSObjectDictionary source;
    source.SetCaseFlag(1);
    source.SetLong("a", 1);
    Held<GSLongObject> shared(new GSLongObject(5));
    source.SetObject("shared", shared.get());
    // One reference belongs to the local variable and one to the entry. The copy below brings it
    // to 3 because it holds the same object and not a duplicate.
    EXPECT_EQ(shared->RetainCount(), 2);

    GSObjectDictionary copy;
    copy.SetLong("old", 0);
    // Assignment replaces what was there: "old" is gone and the case flag comes along.
    copy = source;
    EXPECT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.GetCaseFlag(), 1);
    EXPECT_EQ(copy.ObjectForKey("shared"), shared.get());
    EXPECT_EQ(shared->RetainCount(), 3);
    // Assignment to itself. If the target were cleared before the entries are copied, 0 would be
    // left instead of 2.
    GSObjectDictionary& alias = copy;
    copy = alias;
    EXPECT_EQ(copy.Count(), 2);

    GSObjectDictionary constructed(source);
    // The copy constructor has to carry the flag as well, or "SHARED" would not find "shared".
    EXPECT_EQ(constructed.ObjectForKey("SHARED"), shared.get());
}

TEST(ObjectDictionaryEntries, AddEntriesMergesAndCarriesTheFlagOnlyIntoEmpty)
{
    GSObjectDictionary other;
    other.SetCaseFlag(1);
    other.SetLong("a", 1);
    other.SetLong("b", 2);

    GSObjectDictionary empty;
    // An empty target takes over the case flag, as it has no keys stored under a rule of its own.
    // The filled target below keeps its 0.
    empty.AddEntries(other);
    EXPECT_EQ(empty.Count(), 2);
    EXPECT_EQ(empty.GetCaseFlag(), 1);

    GSObjectDictionary filled;
    filled.SetLong("b", 9);
    filled.SetLong("c", 3);
    filled.AddEntries(other);
    EXPECT_EQ(filled.GetCaseFlag(), 0);
    ASSERT_EQ(filled.Count(), 3);
    EXPECT_STREQ(filled.KeyStringAt(0).CString(), "b");
    // The existing "b" changes from 9 to 2 and stays at index 0, while the new "a" goes to the
    // end. The order becomes b, c, a.
    EXPECT_EQ(filled.GetLong("b", 0), 2);
    EXPECT_STREQ(filled.KeyStringAt(2).CString(), "a");
    // Adding a dictionary to itself must neither double the entries nor run on over a list that
    // grows while it is read.
    filled.AddEntries(filled);
    EXPECT_EQ(filled.Count(), 3);
}

// The type of the argument selects the class of the stored value, and the exact getters accept
// just that class. A value stored as another kind would come back as the default 0.
TEST(ObjectDictionaryEntries, OneEntryConstructors)
{
    EXPECT_STREQ(GSObjectDictionary("k", GSString("v")).GetString("k").CString(), "v");
    EXPECT_EQ(GSObjectDictionary("k", std::int32_t{4}).GetLongExact("k", 0), 4);
    EXPECT_EQ(GSObjectDictionary("k", 1.5f).GetFloatExact("k", 0), 1.5f);
    EXPECT_EQ(GSObjectDictionary("k", 2.5).GetDoubleExact("k", 0), 2.5);
    EXPECT_STREQ(GSObjectDictionary("k", GSFileSpec(GSString("/tmp/x"))).GetFileSpec("k").Path().CString(),
                 "/tmp/x");
    GSObjectDictionary withObject("k", static_cast<GSObject*>(new GSULongObject(3)));
    EXPECT_EQ(withObject.GetULongExact("k", 0), 3u);
}

// ---- archive forms ----------------------------------------------------------------------------

TEST(ObjectDictionaryArchive, EmptyDictionaryBytes)
{
    GSObjectDictionary dictionary;
    // Field 1 holds the keys and field 2 the values. Both are written even when they contain
    // nothing but the count 0.
    Bytes expected = Concat({kVersion, Field(1, Long(0)), Field(2, Long(0)), kEnd});
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return dictionary.Write(&f); }), expected);
    // The compact form has the same parts in 8 bytes instead of 30: the version, then tag, length
    // 1 and count 0 for each list, and 0x7F as the end.
    EXPECT_EQ(WriteCompact([&](GSFile& f) { return dictionary.Write(&f); }),
              (Bytes{0x10, 0x01, 0x01, 0x00, 0x02, 0x01, 0x00, 0x7F}));
}

TEST(ObjectDictionaryArchive, EntryBytes)
{
    GSObjectDictionary dictionary;
    dictionary.SetLong("n", 5);
    // Keys and values form two separate lists, each with its own count, and an entry is put
    // together again by position. Both lists must therefore keep the order of the entries. The
    // text length 2 for "n" includes the closing zero.
    Bytes key = Concat({ClassRef("GSStringDictionaryKey"), kVersion,
                        Field(1, Concat({{0xFF, 0x9B}, Long(2), Text("n"), {0}})), kEnd});
    Bytes value = Concat({ClassRef("GSLongObject"), kVersion, Field(1, Long(5)), kEnd});
    Bytes expected =
        Concat({kVersion, Field(1, Concat({Long(1), key})), Field(2, Concat({Long(1), value})), kEnd});
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return dictionary.Write(&f); }), expected);
}

TEST(ObjectDictionaryArchive, RoundTripOfEveryValueKind)
{
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact);
        GSObjectDictionary source;
        source.SetLong("long", -7);
        source.SetULong("ulong", 0xFFFFFFF0u);
        // The fractions used here are exact in binary, so the values can be compared for equality
        // after the trip.
        source.SetFloat("float", 1.25f);
        source.SetDouble("double", 0.5);
        source.SetString("string", "text");
        source.SetRPoint("point", {1.5f, -2.0f});
        source.SetRPoint3("point3", {1, 2, 3});
        source.SetRSize("rsize", {4, 5});
        source.SetRRect("rrect", {1, 2, 3, 4});
        source.SetSize("size", {6, 7});
        source.SetObject("rect", new GSRectObject({1, 2, 3, 4}));
        source.SetFileSpec("spec", GSFileSpec(GSString("/a/b.txt")));
        GSObjectDictionary nested;
        nested.SetLong("inner", 3);
        source.SetDictionary("dictionary", nested);
        GSDynaArray<unsigned char> bytes;
        for (unsigned char b : {1, 2, 255})
            ASSERT_EQ(bytes.Append(b), 0);
        source.SetBuffer("buffer", bytes);
        const float floats[] = {0.5f, -1.0f};
        source.SetFloatArray("floats", 2, floats);
        const std::int32_t longs[] = {-1, 7, 9};
        source.SetLongArray("longs", 3, longs);
        GSDynaArray<GSString> strings;
        ASSERT_EQ(strings.Append("x"), 0);
        ASSERT_EQ(strings.Append("yz"), 0);
        source.SetStringArray("strings", strings);
        GSDynaArray<GSObjectDictionary> dictionaries;
        ASSERT_EQ(dictionaries.Append(nested), 0);
        // The second element is empty on purpose: it must come back empty and not repeat the entry
        // of the first one.
        ASSERT_EQ(dictionaries.Append(GSObjectDictionary()), 0);
        source.SetDictionaryArray("dictionaries", dictionaries);
        // A number key among string keys. Each key in the archive names its class, so both sorts
        // can stand in one list.
        Held<GSLongDictionaryKey> numberKey(new GSLongDictionaryKey(42));
        source.SetObjectForKey(numberKey.get(), new GSStringObject("by number"));

        GSObjectDictionary target;
        ASSERT_EQ(RoundTrip(source, target, compact), 0);
        ASSERT_EQ(target.Count(), source.Count());
        // The exact getters are used here so that a value that came back as another class shows as
        // the default instead of being converted quietly.
        EXPECT_EQ(target.GetLongExact("long", 0), -7);
        EXPECT_EQ(target.GetULongExact("ulong", 0), 0xFFFFFFF0u);
        EXPECT_EQ(target.GetFloatExact("float", 0), 1.25f);
        EXPECT_EQ(target.GetDoubleExact("double", 0), 0.5);
        EXPECT_STREQ(target.GetString("string").CString(), "text");
        EXPECT_EQ(target.GetRPoint("point", {}), (GSTPoint<float>{1.5f, -2.0f}));
        EXPECT_EQ(target.GetRPoint3("point3", {}), (GSTPoint3<float>{1, 2, 3}));
        EXPECT_EQ(target.GetRSize("rsize", {}), (GSTSize<float>{4, 5}));
        EXPECT_EQ(target.GetRRect("rrect", {}), (GSTRect<float>{1, 2, 3, 4}));
        EXPECT_EQ(target.GetSizeRef("size", {}), (GSTSize<std::int32_t>{6, 7}));
        // The static_cast relies on the class that is handed to FindValue().
        auto* rect = static_cast<GSRectObject*>(target.FindValue("rect", &GSRectObject::s_runtimeClass));
        ASSERT_NE(rect, nullptr);
        EXPECT_EQ(rect->Value(), (GSTRect<std::int32_t>{1, 2, 3, 4}));
        EXPECT_STREQ(target.GetFileSpec("spec").Path().CString(), "/a/b.txt");
        EXPECT_EQ(target.GetDictionaryRef("dictionary").GetLong("inner", 0), 3);
        GSDynaArray<unsigned char> readBytes = target.GetBufferExact("buffer");
        EXPECT_TRUE(readBytes.IsEqual(bytes));
        GSDynaArray<float> readFloats = target.GetFloatArrayExact("floats");
        ASSERT_EQ(readFloats.Count(), 2);
        EXPECT_EQ(readFloats[1], -1.0f);
        GSDynaArray<std::int32_t> readLongs = target.GetLongArrayExact("longs");
        ASSERT_EQ(readLongs.Count(), 3);
        EXPECT_EQ(readLongs[0], -1);
        GSDynaArray<GSString> readStrings = target.GetStringArray("strings");
        ASSERT_EQ(readStrings.Count(), 2);
        EXPECT_STREQ(readStrings[1].CString(), "yz");
        GSDynaArray<GSObjectDictionary> readDictionaries = target.GetDictionaryArray("dictionaries");
        ASSERT_EQ(readDictionaries.Count(), 2);
        EXPECT_EQ(readDictionaries[0].GetLong("inner", 0), 3);
        EXPECT_EQ(readDictionaries[1].Count(), 0);
        Held<GSLongDictionaryKey> search(new GSLongDictionaryKey(42));
        auto* byNumber = static_cast<GSStringObject*>(target.ObjectForKeyObject(search.get()));
        ASSERT_NE(byNumber, nullptr);
        EXPECT_STREQ(byNumber->Value().CString(), "by number");
    }
}

// Inside one session an object that is met again is written as a reference to its first
// occurrence. The two dictionaries must also be read in one session and in the same order, and
// then share one object instead of holding two equal ones.
TEST(ObjectDictionaryArchive, SharedValueIsStoredOnceInASession)
{
    Held<GSLongObject> shared(new GSLongObject(8));
    GSObjectDictionary first;
    GSObjectDictionary second;
    first.SetObject("v", shared.get());
    second.SetObject("w", shared.get());
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    ASSERT_EQ(first.Write(&file), 0);
    ASSERT_EQ(second.Write(&file), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSObjectDictionary readFirst;
    GSObjectDictionary readSecond;
    ASSERT_EQ(readFirst.Read(&file), 0);
    ASSERT_EQ(readSecond.Read(&file), 0);
    file.EndReadArchive();
    // Without this check two missing values would also compare equal below.
    ASSERT_NE(readFirst.ObjectForKey("v"), nullptr);
    EXPECT_EQ(readFirst.ObjectForKey("v"), readSecond.ObjectForKey("w"));
}

// The failure comes at the second value, when both keys and the first value are already in place.
// Nothing is rolled back: "a" reads as 5, and "b" stays as a key with a null value. A caller must
// look at the status and not at Count().
TEST(ObjectDictionaryArchive, UnknownValueClassFailsAndKeepsTheKeys)
{
    Bytes key = Concat({ClassRef("GSStringDictionaryKey"), kVersion,
                        Field(1, Concat({{0xFF, 0x9B}, Long(2), Text("a"), {0}})), kEnd});
    Bytes key2 = Concat({ClassRef("GSStringDictionaryKey"), kVersion,
                         Field(1, Concat({{0xFF, 0x9B}, Long(2), Text("b"), {0}})), kEnd});
    Bytes known = Concat({ClassRef("GSLongObject"), kVersion, Field(1, Long(5)), kEnd});
    // Same layout as the known value except for the class name, so the name is the one cause of
    // the failure.
    Bytes unknown = Concat({ClassRef("NoSuchValueClass"), kVersion, Field(1, Long(5)), kEnd});
    Bytes bytes = Concat({kVersion, Field(1, Concat({Long(2), key, key2})),
                          Field(2, Concat({Long(2), known, unknown})), kEnd});
    GSFile file;
    Load(file, bytes);
    GSObjectDictionary dictionary;
    EXPECT_NE(dictionary.Read(&file), 0);
    EXPECT_EQ(dictionary.Count(), 2);
    EXPECT_EQ(dictionary.GetLong("a", 0), 5);
    EXPECT_EQ(dictionary.ObjectForKey("b"), nullptr);
}

// GSLongObject can be created but is not a key class, so it has to be refused when the key list is
// read. Accepting it would leave an entry whose key cannot be compared.
TEST(ObjectDictionaryArchive, NonKeyObjectInTheKeyListFails)
{
    Bytes notAKey = Concat({ClassRef("GSLongObject"), kVersion, Field(1, Long(5)), kEnd});
    Bytes bytes = Concat({kVersion, Field(1, Concat({Long(1), notAKey})), Field(2, Long(0)), kEnd});
    GSFile file;
    Load(file, bytes);
    GSObjectDictionary dictionary;
    EXPECT_NE(dictionary.Read(&file), 0);
    EXPECT_EQ(dictionary.Count(), 0);
}

TEST(ObjectDictionaryArchive, NegativeCountReadsAsEmptyAndUnknownTagsAreSkipped)
{
    // The count 0xFFFFFFFF is -1 as a signed number and is taken as 0. The unknown field 7 comes
    // first, so the reader has to use its length of 3 to reach field 1.
    Bytes bytes =
        Concat({kVersion, Field(7, {1, 2, 3}), Field(1, Long(0xFFFFFFFF)), Field(2, Long(0)), kEnd});
    GSFile file;
    Load(file, bytes);
    GSObjectDictionary dictionary;
    // The old entry shows that reading replaces the contents and does not add to them.
    dictionary.SetLong("old", 1);
    EXPECT_EQ(dictionary.Read(&file), 0);
    EXPECT_EQ(dictionary.Count(), 0);
}

TEST(ObjectDictionaryArchive, DamagedInputFails)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Each case breaks one thing: no bytes at all, major version 2, a count of 0x7FFFFFFF in a
    // field of four bytes, a null reference as key, a count of 1 with no key after it, and fields
    // without an end mark.
    const Case cases[] = {
        {"empty", {}},
        {"newer major version", Concat({{0x02, 0x00}, kEnd})},
        {"absurd key count", Concat({kVersion, Field(1, Long(0x7FFFFFFF)), kEnd})},
        {"null key", Concat({kVersion, Field(1, Concat({Long(1), {0x01}})), kEnd})},
        {"truncated", Concat({kVersion, Field(1, Long(1))})},
        {"no end mark", Concat({kVersion, Field(1, Long(0))})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSFile file;
        Load(file, c.bytes);
        GSObjectDictionary dictionary;
        EXPECT_NE(dictionary.Read(&file), 0);
    }
}

// A dictionary value whose embedded dictionary refers back to the value itself.
TEST(ObjectDictionaryArchive, ValueHoldingItselfIsRejected)
{
    Held<GSObjectDictionaryObject> loop(new GSObjectDictionaryObject());
    // Value() gives access to the embedded dictionary itself, so the object now holds a reference
    // to itself through its own entry.
    loop->Value().SetObject("self", loop.get());
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    file.BeginWriteArchive(1);
    // Writing succeeds, because inside the session the inner occurrence becomes a reference to the
    // object already begun and the writer does not go round in circles.
    ASSERT_EQ(file.WriteObject(loop.get()), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    // Break the cycle of the source so that it can go away.
    loop->Value().RemoveAllEntries();

    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSObject* object = nullptr;
    GSStatus status = file.ReadObject(object);
    file.EndReadArchive();
    // A failing status and a null object are both accepted as refusal. What must not come back is
    // an object that contains itself, since its reference count would not reach zero.
    EXPECT_TRUE(status != 0 || object == nullptr);
}

// ---- key and value objects --------------------------------------------------------------------

TEST(DictionaryValueObjects, LongObjectBytes)
{
    GSLongObject five(5);
    // Version, tag 1, length 4, the value and the end mark make 18 bytes.
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return five.Write(&f); }),
              (Bytes{0x01, 0x00, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 5, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Version, tag, length and end mark shrink to one byte each, while the number keeps its four
    // bytes. The 0x04 is the length of the field.
    EXPECT_EQ(WriteCompact([&](GSFile& f) { return five.Write(&f); }),
              (Bytes{0x10, 0x01, 0x04, 0, 0, 0, 5, 0x7F}));

    GSLongObject minusOne(-1);
    GSULongObject allBits(0xFFFFFFFFu);
    // Just the 32 bits are stored, so -1 and 0xFFFFFFFF give equal bytes. Whether they are read as
    // signed depends on the class that reads them.
    Bytes expected = Concat({kVersion, Field(1, Long(0xFFFFFFFF)), kEnd});
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return minusOne.Write(&f); }), expected);
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return allBits.Write(&f); }), expected);
    GSFile file;
    Load(file, expected);
    GSLongObject back(0);
    ASSERT_EQ(back.Read(&file), 0);
    EXPECT_EQ(back.Value(), -1);
}

TEST(DictionaryValueObjects, KeyBytes)
{
    GSLongDictionaryKey number(-2);
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return number.Write(&f); }),
              Concat({kVersion, Field(1, Long(0xFFFFFFFE)), kEnd}));
    GSStringDictionaryKey text("ab");
    // The field length 5 covers 0x64, the text length 3, and "ab" with its closing zero, which is
    // counted here as in the classic form.
    EXPECT_EQ(WriteCompact([&](GSFile& f) { return text.Write(&f); }),
              (Bytes{0x10, 0x01, 0x05, 0x64, 0x03, 'a', 'b', 0, 0x7F}));
}

// This lets fields be added without shutting out older readers: an unknown tag is passed over by
// its length, and a missing one leaves the object as it was, with status 0 in both cases.
TEST(DictionaryValueObjects, ExtraTagsAreSkippedAndAMissingTagKeepsTheValue)
{
    GSFile file;
    Load(file, Concat({kVersion, Field(1, Long(9)), Field(2, Long(3)), kEnd}));
    GSLongObject value(0);
    ASSERT_EQ(value.Read(&file), 0);
    EXPECT_EQ(value.Value(), 9);

    GSFile empty;
    Load(empty, Concat({kVersion, kEnd}));
    GSLongObject untouched;
    ASSERT_EQ(untouched.Read(&empty), 0);
    EXPECT_EQ(untouched.Value(), 0);
}

TEST(DictionaryValueObjects, PointReadingClearsInvalidComponents)
{
    struct Case
    {
        float x, y;
        GSTPoint<float> expected;
    };
    // A component that is not a number, or that reaches 2147483648 in size, is read as 0, each one
    // by itself. 2147483520 is the largest float below that limit and is kept with either sign,
    // while -2147483648 is cleared and the 5 beside it stays.
    const Case cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 3e9f, {0, 0}},
        {-2147483648.0f, 5, {0, 5}},
        {2147483520.0f, -2147483520.0f, {2147483520.0f, -2147483520.0f}},
    };
    for (const Case& c : cases) {
        // The clearing belongs to reading, so it has to work in the classic and in the compact
        // form alike.
        for (bool compact : {false, true}) {
            GSRPointObject source({c.x, c.y});
            GSRPointObject target;
            ASSERT_EQ(RoundTrip(source, target, compact), 0);
            EXPECT_EQ(target.Value(), c.expected);
        }
    }
    GSRRectObject rect({std::numeric_limits<float>::quiet_NaN(), 1, 3e9f, -5});
    GSRRectObject rectBack;
    ASSERT_EQ(RoundTrip(rect, rectBack, true), 0);
    // In a rectangle just the NaN becomes 0 here. The 3e9 in the third component stays, although a
    // point would lose it.
    EXPECT_EQ(rectBack.Value(), (GSTRect<float>{0, 1, 3e9f, -5}));
}

TEST(DictionaryValueObjects, RectReadingClearsExtremeOrigins)
{
    // The same two extremes stand in both halves. They are cleared in the first two components and
    // come back unchanged in the last two.
    GSRectObject source({INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN});
    GSRectObject target;
    ASSERT_EQ(RoundTrip(source, target, false), 0);
    EXPECT_EQ(target.Value(), (GSTRect<std::int32_t>{0, 0, INT32_MAX, INT32_MIN}));
}

TEST(DictionaryValueObjects, PointerIsHonouredOnlyInInProcessCopies)
{
    int target = 0;
    GSPointerObject source(&target);
    // The address is stored in 64 bits, upper half first. It is widened before the shift by 32,
    // which would not be defined for a 32-bit number.
    std::uint64_t bits = reinterpret_cast<std::uintptr_t>(&target);
    Bytes expected = Concat({kVersion,
                             Field(1, Concat({Long(static_cast<std::uint32_t>(bits >> 32)),
                                              Long(static_cast<std::uint32_t>(bits))})),
                             kEnd});
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return source.Write(&f); }), expected);

    // From a file (outside a copy, with or without a session) the pointer reads as null.
    GSFile file;
    Load(file, expected);
    // Starts with a real address, so that the null found afterwards must come from the read. An
    // address from a file would point into the memory of another run.
    GSPointerObject fromFile(&target);
    ASSERT_EQ(fromFile.Read(&file), 0);
    EXPECT_EQ(fromFile.Value(), nullptr);
    GSPointerObject sessionCopy;
    // A session within the same process is not enough for the pointer to be kept; it takes a
    // Clone().
    ASSERT_EQ(RoundTrip(source, sessionCopy, true), 0);
    EXPECT_EQ(sessionCopy.Value(), nullptr);

    // An in-process copy keeps it, also inside a dictionary.
    GSObject* clone = source.Clone();
    ASSERT_NE(clone, nullptr);
    Held<GSObject> held(clone);
    EXPECT_EQ(static_cast<GSPointerObject*>(clone)->Value(), &target);
    Held<GSObjectDictionaryObject> holder(new GSObjectDictionaryObject());
    holder->Value().SetPointer("p", &target);
    // Here the pointer object lies two levels down, so the knowledge that this is an in-process
    // copy has to reach nested objects as well.
    GSObject* holderClone = holder->Clone();
    ASSERT_NE(holderClone, nullptr);
    Held<GSObject> heldHolder(holderClone);
    EXPECT_EQ(static_cast<GSObjectDictionaryObject*>(holderClone)->Value().GetPointer("p", nullptr), &target);
}

TEST(DictionaryValueObjects, EmptyFloatArrayBytes)
{
    GSFloatArrayObject empty;
    // An array puts a second version inside field 1, followed by the count, so the field has 6
    // bytes even without elements.
    Bytes expected = Concat({kVersion, Field(1, Concat({kVersion, Long(0)})), kEnd});
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return empty.Write(&f); }), expected);
    GSFile file;
    Load(file, expected);
    GSFloatArrayObject back(GSDynaArray<float>(4, -100));
    // The array is filled first, so that the count of 0 after the read shows that old elements are
    // dropped.
    EXPECT_EQ(back.Value().Append(1.0f), 0);
    ASSERT_EQ(back.Read(&file), 0);
    EXPECT_EQ(back.Value().Count(), 0);
}

TEST(DictionaryValueObjects, ArrayElementBytes)
{
    GSDynaArray<unsigned char> bytes;
    ASSERT_EQ(bytes.Append(7), 0);
    ASSERT_EQ(bytes.Append(8), 0);
    GSBufferObject buffer(bytes);
    // The field length 4 covers the inner version 0x10, the count 2 and the two bytes themselves.
    EXPECT_EQ(WriteCompact([&](GSFile& f) { return buffer.Write(&f); }),
              (Bytes{0x10, 0x01, 0x04, 0x10, 0x02, 7, 8, 0x7F}));
    GSDynaArray<std::int32_t> longs;
    EXPECT_EQ(longs.Append(-2), 0);
    GSLongArrayObject longArray(longs);
    // Elements are written as four bytes, highest first, unlike the raw little-endian memory of
    // the bulk form below.
    EXPECT_EQ(WriteClassic([&](GSFile& f) { return longArray.Write(&f); }),
              Concat({kVersion, Field(1, Concat({kVersion, Long(1), Long(0xFFFFFFFE)})), kEnd}));
}

// The compressed raw element form of inner versions 0x108 to 0x1FF, wrapped in a value object.
Bytes BulkValue(std::uint16_t innerVersion, std::uint32_t count, const Bytes& raw, bool withUnusedByte)
{
    // compressBound() gives the room for the worst case, and compress() then sets size to what was
    // used. The vector is cut to that before its size is written, or unused bytes would count as
    // compressed data.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes compressed(size);
    EXPECT_EQ(compress(compressed.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    compressed.resize(size);
    // The order is version, number of elements, the extra byte if asked for, compressed size, zlib
    // data. The count is in elements, not bytes: 12 raw bytes are 3 longs or 12 buffer bytes.
    Bytes inner =
        Concat({{static_cast<std::uint8_t>(innerVersion >> 8), static_cast<std::uint8_t>(innerVersion)},
                Long(count),
                withUnusedByte ? Bytes{0} : Bytes{},
                Long(static_cast<std::uint32_t>(compressed.size())),
                compressed});
    return Concat({kVersion, Field(1, inner), kEnd});
}

// The same 12 bytes are read as longs, floats and plain bytes. The last group 00 00 80 3F is
// 0x3F800000 as a long and 1.0 as a float.
TEST(DictionaryValueObjects, BulkFormOfPlainNumbers)
{
    // Raw little-endian element memory.
    Bytes raw = {0x01, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0x80, 0x3F};
    {
        GSFile file;
        Load(file, BulkValue(0x108, 3, raw, true));
        GSLongArrayObject longs;
        ASSERT_EQ(longs.Read(&file), 0);
        ASSERT_EQ(longs.Value().Count(), 3);
        EXPECT_EQ(longs.Value()[0], 1);
        EXPECT_EQ(longs.Value()[1], -2);
        EXPECT_EQ(longs.Value()[2], 0x3F800000);
    }
    {
        GSFile file;
        // A later version of the same range must be read in the same form as 0x108.
        Load(file, BulkValue(0x10F, 3, raw, true));
        GSFloatArrayObject floats;
        ASSERT_EQ(floats.Read(&file), 0);
        ASSERT_EQ(floats.Value().Count(), 3);
        EXPECT_EQ(floats.Value()[2], 1.0f);
    }
    {
        GSFile file;
        // For a byte buffer the count is the number of bytes, and the compressed size follows it
        // directly without the extra byte.
        Load(file, BulkValue(0x108, 12, raw, false));
        GSBufferObject buffer;
        ASSERT_EQ(buffer.Read(&file), 0);
        ASSERT_EQ(buffer.Value().Count(), 12);
        EXPECT_EQ(buffer.Value()[4], 0xFE);
    }
}

TEST(DictionaryValueObjects, BulkBytesBeyondAShortStreamAreZero)
{
    // A zlib block that ends before the count is reached is not damaged: the bytes it does not
    // reach are 0, not what the reused block held there before.
    Bytes raw = {1, 2, 3, 4, 5, 6};
    GSDynaArray<unsigned char> stale(0, -100);
    ASSERT_EQ(stale.InsertRepeated(0, 0xAA, 64), 0);
    GSBufferObject buffer(stale);
    buffer.Value().ElementAt(0) = 0xAB; // a block of its own, which the read empties and reuses
    GSFile file;
    // The count says 20 but the stream yields 6 bytes. Indexes 0 to 5 come from it, and 6 to 19
    // would still show 0xAA if the reused block were not cleared.
    Load(file, BulkValue(0x108, 20, raw, false));
    ASSERT_EQ(buffer.Read(&file), 0);
    ASSERT_EQ(buffer.Value().Count(), 20);
    EXPECT_EQ(buffer.Value()[5], 6);
    for (std::int64_t i = 6; i < 20; ++i)
        EXPECT_EQ(buffer.Value()[i], 0) << i;
}

// Strings and dictionaries are objects with storage of their own, so their memory cannot be filled
// from raw bytes. The data is well formed otherwise, and the inner version has to be refused for
// these classes.
TEST(DictionaryValueObjects, BulkFormIsRejectedForStringsAndDictionaries)
{
    Bytes raw(64, 0);
    {
        GSFile file;
        Load(file, BulkValue(0x108, 2, raw, true));
        GSStringArrayObject strings;
        EXPECT_NE(strings.Read(&file), 0);
        EXPECT_EQ(strings.Value().Count(), 0);
    }
    {
        GSFile file;
        Load(file, BulkValue(0x108, 2, raw, true));
        GSDictionaryArrayObject dictionaries;
        EXPECT_NE(dictionaries.Read(&file), 0);
    }
}

TEST(DictionaryValueObjects, BulkFormWithImpossibleSizesFails)
{
    Bytes raw(16, 0);
    // A count whose decoded size no compressed block of this size can produce.
    GSFile file;
    // 0x7FFFFFFF longs are about 8 GB, while zlib expands data by little more than a factor of
    // 1000. The count can thus be refused from the compressed size, before memory is requested.
    Load(file, BulkValue(0x108, 0x7FFFFFFF, raw, true));
    GSLongArrayObject longs;
    EXPECT_NE(longs.Read(&file), 0);
    // A compressed size beyond the data.
    Bytes inner = Concat({{0x01, 0x08}, Long(4), {0}, Long(0x7FFFFFFF), {1, 2, 3}});
    GSFile file2;
    Load(file2, Concat({kVersion, Field(1, inner), kEnd}));
    // The size field claims 0x7FFFFFFF bytes where three follow, so it has to be held against the
    // data that is left.
    EXPECT_NE(longs.Read(&file2), 0);
}

// An array value written with an archive session of its own (inner version 0x200).
Bytes OwnArchiveArray(const std::vector<std::int32_t>& values)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    GSTagWriter outer(&file);
    EXPECT_EQ(outer.BeginObject(0x100), 0);
    EXPECT_EQ(outer.BeginTag(1), 0);
    {
        // The inner writer adds just the version. Array data has no end mark of its own, so
        // EndObject() is called for the outer object alone.
        GSTagWriter inner(&file);
        EXPECT_EQ(inner.BeginObject(0x200), 0);
        file.BeginWriteArchive(1);
        EXPECT_EQ(file.WriteCount(static_cast<std::int64_t>(values.size())), 0);
        for (std::int32_t value : values)
            EXPECT_EQ(file.WriteLong(value), 0);
        EXPECT_EQ(file.EndWriteArchive(), 0);
    }
    // The field is closed after the session has ended, so that its length covers everything the
    // session wrote.
    EXPECT_EQ(outer.EndTag(), 0);
    EXPECT_EQ(outer.EndObject(), 0);
    return AllBytes(file);
}

TEST(DictionaryValueObjects, ArrayWithItsOwnSession)
{
    Bytes bytes = OwnArchiveArray({4, -5});
    {
        GSFile file;
        Load(file, bytes);
        GSLongArrayObject longs;
        ASSERT_EQ(longs.Read(&file), 0);
        ASSERT_EQ(longs.Value().Count(), 2);
        EXPECT_EQ(longs.Value()[1], -5);
        // The read has to stop exactly behind the object and leave no object table, which shows
        // that the nested session was closed and the file is ready for the next object.
        EXPECT_EQ(file.Tell(), static_cast<std::int64_t>(bytes.size()));
        EXPECT_EQ(file.GetObjectTable(), nullptr);
    }
    {
        // Inside an open session the nested session cannot begin: a failure, not an exception.
        Bytes session = {0x01, 0x00, 0, 0, 0, 0};
        // The header of the outer session is put together by hand: two version bytes and an
        // offset, highest byte first. The offset is the size of the array object, so counted from
        // the end of the header it leads to the Long(0) at the end.
        std::uint32_t offset = static_cast<std::uint32_t>(bytes.size());
        session[2] = static_cast<std::uint8_t>(offset >> 24);
        session[3] = static_cast<std::uint8_t>(offset >> 16);
        session[4] = static_cast<std::uint8_t>(offset >> 8);
        session[5] = static_cast<std::uint8_t>(offset);
        Bytes all = Concat({session, bytes, Long(0)});
        GSFile file;
        Load(file, all);
        ASSERT_EQ(file.BeginReadArchive(), 0);
        GSLongArrayObject longs;
        // Starts as a failure, so that the variable has a value even if the read throws before the
        // assignment.
        GSStatus status = 1;
        EXPECT_NO_THROW(status = longs.Read(&file));
        EXPECT_NE(status, 0);
        file.EndReadArchive();
    }
}

TEST(DictionaryValueObjects, ArrayCountsBeyondTheDataFail)
{
    // The largest positive count, the most negative one, and 1000, which looks plausible but has
    // just four bytes behind it. The limit must come from the remaining data. A negative count
    // fails here, whereas the key list of a dictionary takes one as empty.
    for (std::uint32_t count : {0x7FFFFFFFu, 0x80000000u, 1000u}) {
        SCOPED_TRACE(count);
        Bytes bytes = Concat({kVersion, Field(1, Concat({kVersion, Long(count), Long(1)})), kEnd});
        GSFile strings;
        Load(strings, bytes);
        GSStringArrayObject stringArray;
        EXPECT_NE(stringArray.Read(&strings), 0);
        GSFile buffers;
        Load(buffers, bytes);
        GSBufferObject buffer;
        EXPECT_NE(buffer.Read(&buffers), 0);
        GSFile dictionaries;
        Load(dictionaries, bytes);
        GSDictionaryArrayObject dictionaryArray;
        EXPECT_NE(dictionaryArray.Read(&dictionaries), 0);
    }
}

TEST(DictionaryValueObjects, FileSpecIsArchivedWithoutAttributes)
{
    GSFileSpec spec(GSString("/data/file.bin"));
    // The attribute is set on the source so that its absence in the target proves something.
    spec.SetAttributeString("GSFileDataName", "name");
    GSFileSpecObject source(spec);
    GSFileSpecObject target;
    ASSERT_EQ(RoundTrip(source, target, false), 0);
    EXPECT_STREQ(target.Value().Path().CString(), "/data/file.bin");
    EXPECT_FALSE(target.Value().HasAttributes());
}

TEST(DictionaryValueObjects, FactoriesAreRegisteredByName)
{
    for (const char* name :
         {"GSLongDictionaryKey",    "GSStringDictionaryKey", "GSLongObject",      "GSULongObject",
          "GSFloatObject",          "GSDoubleObject",        "GSPointerObject",   "GSStringObject",
          "GSRPointObject",         "GSRPoint3Object",       "GSRSizeObject",     "GSRRectObject",
          "GSRectObject",           "GSSizeObject",          "GSFileSpecObject",  "GSObjectDictionaryObject",
          "GSBufferObject",         "GSFloatArrayObject",    "GSLongArrayObject", "GSStringArrayObject",
          "GSDictionaryArrayObject"}) {
        SCOPED_TRACE(name);
        // An archive names the class of each object, so a class without a factory under its name
        // could be written but not read back.
        GSObject* object = GSRuntimeClass::CreateObjectByName(GSString(name));
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetRuntimeClass()->Name(), name);
        bool isKey = object->IsKindOfClass(&GSObjectDictionaryKey::s_runtimeClass);
        // Key classes must name GSObjectDictionaryKey as their base and value classes GSObject.
        // This is what lets a key be told from another object.
        EXPECT_EQ(object->GetRuntimeClass()->Base(),
                  isKey ? &GSObjectDictionaryKey::s_runtimeClass : &GSObject::s_runtimeClass);
        // The object was not retained by anyone, so it is deleted directly.
        delete object;
    }
    // The common base of the keys is a known class but cannot be created by name.
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("GSObjectDictionaryKey")), nullptr);
}

// ---- typed access -----------------------------------------------------------------------------

TEST(ObjectDictionaryTyped, NumberConversions)
{
    struct Case
    {
        const char* what;
        std::function<void(GSObjectDictionary&)> store;
        std::int32_t expected;
    };
    // Halves are rounded down, as ceil(x - 0.5) does: 2.5 gives 2, -0.5 gives -1, -1.5 gives -2.
    // Text may start with a blank and use a comma as decimal point. 3e10 does not fit and gives
    // INT32_MIN, not the default, whereas a stored INT32_MIN or double marker counts as no value
    // and gives 77.
    const Case cases[] = {
        {"double 2.5", [](GSObjectDictionary& d) { d.SetDouble("k", 2.5); }, 2},
        {"double 2.51", [](GSObjectDictionary& d) { d.SetDouble("k", 2.51); }, 3},
        {"double 0.5", [](GSObjectDictionary& d) { d.SetDouble("k", 0.5); }, 0},
        {"double -0.5", [](GSObjectDictionary& d) { d.SetDouble("k", -0.5); }, -1},
        {"double -1.5", [](GSObjectDictionary& d) { d.SetDouble("k", -1.5); }, -2},
        {"double 3e10", [](GSObjectDictionary& d) { d.SetDouble("k", 3e10); }, INT32_MIN},
        {"float 1.5", [](GSObjectDictionary& d) { d.SetFloat("k", 1.5f); }, 1},
        {"ulong", [](GSObjectDictionary& d) { d.SetULong("k", 0xFFFFFFFEu); }, -2},
        {"text 12", [](GSObjectDictionary& d) { d.SetString("k", "12"); }, 12},
        {"text -3.7", [](GSObjectDictionary& d) { d.SetString("k", " -3.7"); }, -4},
        {"text 2,6", [](GSObjectDictionary& d) { d.SetString("k", "2,6"); }, 3},
        {"text abc", [](GSObjectDictionary& d) { d.SetString("k", "abc"); }, 77},
        {"long marker", [](GSObjectDictionary& d) { d.SetLong("k", INT32_MIN); }, 77},
        {"double marker", [](GSObjectDictionary& d) { d.SetDouble("k", GSObjectDictionary::kDoubleMarker); },
         77},
        {"other kind",
         [](GSObjectDictionary& d) {
             d.SetRSize("k", {1, 2});
         },
         77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSObjectDictionary dictionary;
        c.store(dictionary);
        // No stored value converts to 77, so that number can only be the default.
        EXPECT_EQ(dictionary.GetLong("k", 77), c.expected);
    }
}

TEST(ObjectDictionaryTyped, ExactGettersAcceptOneClassOnly)
{
    GSObjectDictionary dictionary;
    dictionary.SetFloat("f", 1.5f);
    dictionary.SetLong("l", 3);
    // An exact getter does not convert: the float under "f" is no double, so the default comes
    // back, while GetDouble() below gives 1.5. Signed and unsigned longs also count as different
    // classes.
    EXPECT_EQ(dictionary.GetDoubleExact("f", -1), -1);
    EXPECT_EQ(dictionary.GetFloatExact("f", -1), 1.5f);
    EXPECT_EQ(dictionary.GetULongExact("l", 9), 9u);
    EXPECT_EQ(dictionary.GetDouble("f", 0), 1.5);
    EXPECT_EQ(dictionary.GetFloat("l", 0), 3.0f);
    EXPECT_EQ(dictionary.GetULong("l"), 3u);
    dictionary.SetDouble("d", 7.6);
    // 7.6 is rounded to 8 and not cut to 7.
    EXPECT_EQ(dictionary.GetULong("d"), 8u);
    dictionary.SetFloat("marker", GSObjectDictionary::kFloatMarker);
    // The stored marker means "no value", so the default 4 is returned although the key exists.
    EXPECT_EQ(dictionary.GetFloat("marker", 4), 4);
}

TEST(ObjectDictionaryTyped, BooleanRule)
{
    struct Case
    {
        const char* what;
        std::function<void(GSObjectDictionary&)> store;
        std::int16_t expected;
    };
    // Numbers act as if rounded first: 0.3 counts as 0, 0.51 as 1 and 1.6 as 2. Then 0 is false, 1
    // and -1 are true, and other numbers give the default 5. The words true and false match in any
    // case but only as a whole, so "trueish" gives the default, and the text "1" is treated like
    // the number.
    const Case cases[] = {
        {"0", [](GSObjectDictionary& d) { d.SetLong("k", 0); }, 0},
        {"0.3", [](GSObjectDictionary& d) { d.SetDouble("k", 0.3); }, 0},
        {"1", [](GSObjectDictionary& d) { d.SetLong("k", 1); }, 1},
        {"-1", [](GSObjectDictionary& d) { d.SetLong("k", -1); }, 1},
        {"0.51", [](GSObjectDictionary& d) { d.SetDouble("k", 0.51); }, 1},
        {"2", [](GSObjectDictionary& d) { d.SetLong("k", 2); }, 5},
        {"1.6", [](GSObjectDictionary& d) { d.SetDouble("k", 1.6); }, 5},
        {"True", [](GSObjectDictionary& d) { d.SetString("k", "True"); }, 1},
        {"FALSE", [](GSObjectDictionary& d) { d.SetString("k", "FALSE"); }, 0},
        {"yes", [](GSObjectDictionary& d) { d.SetString("k", "yes"); }, 5},
        {"trueish", [](GSObjectDictionary& d) { d.SetString("k", "trueish"); }, 5},
        {"text 1", [](GSObjectDictionary& d) { d.SetString("k", "1"); }, 1},
        {"nothing", [](GSObjectDictionary&) {}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSObjectDictionary dictionary;
        c.store(dictionary);
        EXPECT_EQ(dictionary.GetBool("k", 5), c.expected);
    }
}

TEST(ObjectDictionaryTyped, AngleRule)
{
    GSObjectDictionary dictionary;
    dictionary.SetDouble("deg", 90);
    dictionary.SetDouble("rad", 7.0);
    // The first key is an angle in radians, the second one in degrees. Radians win where present;
    // with an empty or missing first key the 90 degrees are converted to half of pi.
    EXPECT_DOUBLE_EQ(dictionary.GetAngle("", "deg", false, -1), 1.5707963267948966);
    EXPECT_DOUBLE_EQ(dictionary.GetAngle("missing", "deg", false, -1), 1.5707963267948966);
    EXPECT_DOUBLE_EQ(dictionary.GetAngle("rad", "deg", false, -1), 7.0);
    // The flag takes off full turns: 7 less two pi is about 0.717.
    EXPECT_NEAR(dictionary.GetAngle("rad", "deg", true, -1), 7.0 - 6.283185307179586, 1e-12);
    // The default is handed back as it is, neither converted from degrees nor brought into the
    // range of one turn.
    EXPECT_EQ(dictionary.GetAngle("none", "none", true, -1), -1);
    dictionary.SetFloat("fdeg", 360);
    // 360 degrees are a full turn, so the result is 0 with the flag and two pi without it. The
    // tolerance allows for the rounding of float arithmetic.
    EXPECT_NEAR(dictionary.GetAngleFloat("", "fdeg", true, -1), 0.0f, 1e-5f);
    EXPECT_NEAR(dictionary.GetAngleFloat("", "fdeg", false, -1), 6.2831855f, 1e-5f);
}

TEST(ObjectDictionaryTyped, GeometryRule)
{
    GSObjectDictionary dictionary;
    const float three[] = {1, 2, 3};
    const float two[] = {4, 5};
    const float four[] = {1, 2, 3, 4};
    dictionary.SetFloatArray("three", 3, three);
    dictionary.SetFloatArray("two", 2, two);
    dictionary.SetFloatArray("four", 4, four);
    const std::int32_t longs[] = {8, 9};
    dictionary.SetLongArray("longs", 2, longs);
    const GSTPoint<float> fallback{-1, -1};
    // An array stands in for a geometry value just when its count fits: three floats are no point,
    // but they are a GSTPoint3. Arrays of longs are accepted in the same way.
    EXPECT_EQ(dictionary.GetRPoint("three", fallback), fallback);
    EXPECT_EQ(dictionary.GetRPoint("two", fallback), (GSTPoint<float>{4, 5}));
    EXPECT_EQ(dictionary.GetRPoint("longs", fallback), (GSTPoint<float>{8, 9}));
    EXPECT_EQ(dictionary.GetRPoint3("three", {}), (GSTPoint3<float>{1, 2, 3}));
    EXPECT_EQ(dictionary.GetRRect("four", {}), (GSTRect<float>{1, 2, 3, 4}));
    EXPECT_EQ(dictionary.GetRSize("two", {}), (GSTSize<float>{4, 5}));

    dictionary.SetRPoint("markers", {GSObjectDictionary::kFloatMarker, GSObjectDictionary::kFloatMarker});
    // A point counts as unset when both components are markers. With one marker, as in "half", it
    // is returned as stored, and the caller gets the marker beside the 2.
    EXPECT_EQ(dictionary.GetRPoint("markers", fallback), fallback);
    dictionary.SetRPoint("half", {GSObjectDictionary::kFloatMarker, 2});
    EXPECT_EQ(dictionary.GetRPoint("half", fallback), (GSTPoint<float>{GSObjectDictionary::kFloatMarker, 2}));

    dictionary.SetDouble("scalar", 3);
    // A single number fills both sides of the size, so 3 gives 3 by 3.
    EXPECT_EQ(dictionary.GetRSizeOrScalar("scalar", {}), (GSTSize<float>{3, 3}));
    EXPECT_EQ(dictionary.GetRSizeOrScalar("two", {}), (GSTSize<float>{4, 5}));
    EXPECT_EQ(dictionary.GetRSizeOrScalar("none", {1, 1}), (GSTSize<float>{1, 1}));
    // A getter that returns a reference has no place for a converted value. The array under "two"
    // is therefore not used, and the caller's own fallback comes back.
    EXPECT_EQ(&dictionary.GetRPointRef("two", fallback), &fallback);
}

TEST(ObjectDictionaryTyped, ArrayRule)
{
    GSObjectDictionary dictionary;
    const float floats[] = {1.49f, -0.6f, 3e9f, 258.9f};
    dictionary.SetFloatArray("floats", 4, floats);
    const std::int32_t longs[] = {0x1FF, -1};
    dictionary.SetLongArray("longs", 2, longs);

    // Conversion to longs rounds: 1.49 gives 1, -0.6 gives -1 and 258.9 gives 259. A value out of
    // range, here 3e9, becomes INT32_MIN.
    GSDynaArray<std::int32_t> rounded = dictionary.GetLongArray("floats");
    ASSERT_EQ(rounded.Count(), 4);
    EXPECT_EQ(rounded[0], 1);
    EXPECT_EQ(rounded[1], -1);
    EXPECT_EQ(rounded[2], INT32_MIN);
    EXPECT_EQ(rounded[3], 259);

    // Conversion to bytes cuts the fraction off and keeps the low byte: 258.9 becomes 258, which
    // is 0x102, and leaves 2. For the same reason -0.6 gives 0 here but -1 as a long.
    GSDynaArray<unsigned char> fromFloats = dictionary.GetBuffer("floats");
    ASSERT_EQ(fromFloats.Count(), 4);
    EXPECT_EQ(fromFloats[0], 1);
    EXPECT_EQ(fromFloats[1], 0);
    EXPECT_EQ(fromFloats[2], 0);
    EXPECT_EQ(fromFloats[3], 2);
    GSDynaArray<unsigned char> fromLongs = dictionary.GetBuffer("longs");
    ASSERT_EQ(fromLongs.Count(), 2);
    EXPECT_EQ(fromLongs[0], 0xFF);
    EXPECT_EQ(fromLongs[1], 0xFF);

    GSDynaArray<float> widened = dictionary.GetFloatArray("longs");
    ASSERT_EQ(widened.Count(), 2);
    EXPECT_EQ(widened[0], 511.0f);
    EXPECT_EQ(dictionary.GetFloatArray("none").Count(), 0);
    // The exact getter does not convert and answers an array of another class with an empty one.
    EXPECT_EQ(dictionary.GetLongArrayExact("floats").Count(), 0);
}

TEST(ObjectDictionaryTyped, BufferFromText)
{
    struct Case
    {
        const char* text;
        Bytes expected;
    };
    // Text made of hexadecimal digits is read as such, otherwise as Base64. "0aFF" would be valid
    // in both, so the hexadecimal reading comes first. Blanks and line breaks are passed over. A
    // foreign character empties the whole result and not just the rest, as "QU*D" shows.
    const Case cases[] = {
        {"0aFF", {0x0A, 0xFF}},
        {" QUJD", {'A', 'B', 'C'}},
        {"QUI=", {'A', 'B'}},
        {"QQ==", {'A'}},
        {"QUJDRA", {'A', 'B', 'C'}}, // an incomplete last group is dropped
        {"QUJD\nRA==", {'A', 'B', 'C', 'D'}},
        {"QU*D", {}},    // not in the alphabet
        {"QU\x01J", {}}, // a control byte that is no blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GSObjectDictionary dictionary;
        dictionary.SetString("k", c.text);
        GSDynaArray<unsigned char> bytes = dictionary.GetBuffer("k");
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.expected);
    }
}

TEST(ObjectDictionaryTyped, ArraysShareStorageCopyOnWrite)
{
    GSDynaArray<float> values;
    ASSERT_EQ(values.Append(1), 0);
    ASSERT_EQ(values.Append(2), 0);
    GSObjectDictionary dictionary;
    dictionary.SetFloatArray("a", values);
    GSDynaArray<float> stored = dictionary.GetFloatArrayExact("a");
    // Storing and fetching hand on the same block, so large arrays are not copied.
    EXPECT_EQ(stored.GetBlock(), values.GetBlock());
    // Writing through ElementAt() first gives values a block of its own. The stored array
    // therefore keeps its 1.
    values.ElementAt(0) = 9;
    EXPECT_EQ(dictionary.GetFloatArrayExact("a")[0], 1.0f);
    // The converting getter finds floats already and also returns the stored block.
    EXPECT_EQ(dictionary.GetFloatArray("a").GetBlock(), stored.GetBlock());
}

TEST(ObjectDictionaryTyped, NestedDictionaryIsACopySharingEntries)
{
    GSObjectDictionary nested;
    nested.SetCaseFlag(1);
    nested.SetLong("x", 1);
    GSObjectDictionary dictionary;
    dictionary.SetDictionary("n", nested);
    // Added after storing, so it must not appear in the stored dictionary, which stays at one
    // entry.
    nested.SetLong("y", 2);
    const GSObjectDictionary& stored = dictionary.GetDictionaryRef("n");
    EXPECT_EQ(stored.Count(), 1);
    EXPECT_EQ(stored.GetCaseFlag(), 1);
    // The copy has its own list of entries, but the value objects in it are the same ones.
    EXPECT_EQ(stored.ObjectForKey("x"), nested.ObjectForKey("x"));
    EXPECT_NE(dictionary.FindNonEmptyDictionary("n"), nullptr);
    dictionary.SetDictionary("empty", GSObjectDictionary());
    // An empty dictionary is answered with null, just like a missing one.
    EXPECT_EQ(dictionary.FindNonEmptyDictionary("empty"), nullptr);
}

TEST(ObjectDictionaryTyped, FileSpecFromText)
{
    GSObjectDictionary dictionary;
    dictionary.SetString("path", "/x/y.png");
    dictionary.SetString("empty", "");
    dictionary.SetFileSpec("spec", GSFileSpec(GSString("/z")));
    EXPECT_STREQ(dictionary.GetFileSpec("path").Path().CString(), "/x/y.png");
    // Empty text gives a file spec that is not set, rather than one with an empty path.
    EXPECT_FALSE(dictionary.GetFileSpec("empty").IsSet());
    EXPECT_STREQ(dictionary.GetFileSpec("spec").Path().CString(), "/z");
    GSFileSpec fallback(GSString("/f"));
    // Text would have to be converted into a new file spec, which a reference cannot return, so
    // the fallback comes back. The real file spec under "spec" is returned.
    EXPECT_EQ(&dictionary.GetFileSpecRef("path", fallback), &fallback);
    EXPECT_STREQ(dictionary.GetFileSpecRef("spec", fallback).Path().CString(), "/z");
}

TEST(ObjectDictionaryTyped, PointersAndStrings)
{
    int target = 0;
    GSObjectDictionary dictionary;
    dictionary.SetPointer("p", &target);
    dictionary.SetLong("n", 1);
    EXPECT_EQ(dictionary.GetPointer("p", nullptr), &target);
    // A long is not taken for an address. The address of the dictionary serves as a default that
    // is neither null nor the stored pointer.
    EXPECT_EQ(dictionary.GetPointer("n", &dictionary), &dictionary);
    GSString fallback("fallback");
    // A number is not turned into text: the caller's fallback itself is returned, not "1".
    EXPECT_EQ(&dictionary.GetString("n", fallback), &fallback);
}

TEST(ObjectDictionaryTyped, FlatJSONText)
{
    GSObjectDictionary dictionary;
    EXPECT_EQ(dictionary.AddEntriesFromJSONText(
                  " { \"a\": \"x\", \"b\": 2.5, \"c\": \"1, 2\", d : true, \"a\": \"z\" } "),
              0);
    // Five pairs give four entries, because the second "a" replaces the first. The comma inside
    // "1, 2" does not end that value, and the name d is accepted without quotes.
    EXPECT_EQ(dictionary.Count(), 4);
    EXPECT_STREQ(dictionary.GetString("a").CString(), "z");
    EXPECT_EQ(dictionary.GetDoubleExact("b", 0), 2.5);
    EXPECT_STREQ(dictionary.GetString("c").CString(), "1, 2");
    // The unquoted word true is stored as the number 0. The default of -1 tells this stored 0 from
    // a missing entry.
    EXPECT_EQ(dictionary.GetDoubleExact("d", -1), 0.0);

    GSObjectDictionary braces;
    EXPECT_EQ(braces.AddEntriesFromJSONText("{}"), 0);
    EXPECT_EQ(braces.Count(), 0);

    GSObjectDictionary trailing;
    ASSERT_EQ(trailing.AddEntriesFromJSONText("{\"a\": 1, last}"), 0);
    EXPECT_EQ(trailing.GetDoubleExact("a", 0), 1.0);
    // A name with neither colon nor value is stored as 0 and does not make the call fail.
    EXPECT_EQ(trailing.GetDoubleExact("last", -1), 0.0);
}

} // namespace

#pragma once
// String tables: GSStringTable maps text keys to texts, GSNumericStringTable maps string numbers
// (signed 32-bit) to texts. Both derive from GSBasicStringTable, whose loaders and writers (the
// string table text file, the archive form and the settings form) work only through its virtual
// operations, so that one implementation serves both kinds.
//
// The entries live in a shared copy-on-write array: copying a table, or installing it as one of
// the two global tables, shares the storage, and a change to either side copies it first.
//
// Two process-wide tables carry the user-interface texts: the global numeric string table (texts
// by string number, read by GSString(int) and SetFromStringId) and the global string table
// (translations keyed by the source text, read by LocalizedString and GSString::Translated).
// Both start empty and are replaced as a whole, only while no other thread reads them.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;
class GSFileSpec;

class GSBasicStringTable
{
public:
    GSBasicStringTable() = default;
    GSBasicStringTable(const GSBasicStringTable&) = default;
    GSBasicStringTable& operator=(const GSBasicStringTable&) = default;
    virtual ~GSBasicStringTable();

    // Empties the table and keeps the storage capacity (shared storage is left to its other
    // owners).
    virtual void RemoveAll() = 0;
    // Releases the storage: the table is empty and has none.
    virtual void FreeStorage() = 0;
    // Number of entries, 0 without storage.
    virtual std::int64_t GetCount() const = 0;
    // Copies the key (a numeric table gives its number as decimal text) and the value of an
    // entry; throws gs::bad_index outside 0..count-1.
    virtual void GetEntry(std::int64_t index, GSString& key, GSString& value) const = 0;
    // Stores a pair (a numeric table takes the number from the key's leading decimal integer);
    // always 0 in both kinds.
    [[nodiscard]] virtual GSStatus SetEntry(const GSString& key, const GSString& value) = 0;

    // The sorted flag (1 after construction). A GSStringTable searches and inserts by bisection
    // while it is set and keeps insertion order without it; a GSNumericStringTable is always
    // ordered by number.
    std::int16_t IsSorted() const { return m_sorted; }
    void SetSorted(std::int16_t sorted) { m_sorted = sorted; }

    // Stores every entry of another table, in index order.
    void AddEntriesFrom(const GSBasicStringTable& source);

    // ---- string table text files ("Strings.str", "Strings.stb", "Locale.str") ----------------
    // Quoted key/value lines ("key"="value";), UTF-8 after a byte order mark or after the entry
    // "StringEncoding"="UTF8";, else Windows-1252. Results are 0 on success, 1 on failure; the
    // entries read before a failure stay.

    // Empties the table (FreeStorage) and reads the file.
    [[nodiscard]] GSStatus LoadTextFile(const GSFileSpec& spec);
    // Adds the entries of the file; a later entry overrides an earlier one with the same key.
    [[nodiscard]] GSStatus ReadTextFile(const GSFileSpec& spec);
    // Adds the entries of the text form read from an open stream, from its current position.
    [[nodiscard]] GSStatus ReadTextStream(GSFile& file);
    // Writes every entry, switching between 8-bit and UTF-8 stretches as the texts need.
    [[nodiscard]] GSStatus WriteTextFile(const GSFileSpec& spec) const;
    [[nodiscard]] GSStatus WriteTextStream(GSFile& file) const;

    // ---- archive form: one tagged object (version 0x100; tag 0: count, then key and value of
    // each entry) inside a field of the owner ---------------------------------------------------

    // Adds the entries read (the table is not emptied first).
    [[nodiscard]] GSStatus ReadArchive(GSFile& file);
    [[nodiscard]] GSStatus WriteArchive(GSFile& file) const;

    // ---- settings form: every setting of a section is one entry -------------------------------

    [[nodiscard]] GSStatus ReadSettings(const GSString& section);
    // Writes every entry as a string setting; 0.
    [[nodiscard]] GSStatus WriteSettings(const GSString& section) const;

private:
    std::int16_t m_sorted = 1;
};

// One entry of a GSStringTable.
struct GSStringTableEntry
{
    GSString key;
    GSString value;
};

// One entry of a GSNumericStringTable.
struct GSNumericStringTableEntry
{
    std::int32_t number = 0;
    GSString text;
};

class GSStringTable : public GSBasicStringTable
{
public:
    // A comparison of a probe with an entry's key: negative, 0 or positive.
    using Comparison = int (*)(const GSString& probe, const GSString& key);

    // Sorted, exact comparisons; storage is made only for a non-zero initial capacity.
    explicit GSStringTable(std::int64_t initialCapacity = 0, std::int64_t growthStep = -100);
    // A copy shares the entries and takes the sorted flag, growth step and comparisons.
    GSStringTable(const GSStringTable& other) = default;
    GSStringTable& operator=(const GSStringTable& other);
    ~GSStringTable() override;

    void RemoveAll() override;
    void FreeStorage() override;
    std::int64_t GetCount() const override;
    void GetEntry(std::int64_t index, GSString& key, GSString& value) const override;
    [[nodiscard]] GSStatus SetEntry(const GSString& key, const GSString& value) override;

    // Selects the comparison pair: exact (GSString::Compare to order, CompareBytes for the quick
    // lookups) or ignoring case (CompareNoCase to order, CompareByLengthNoCase for the quick
    // lookups). Existing entries are not re-sorted: owners call it right after construction.
    void SetIgnoreCase(bool ignoreCase);
    bool IgnoresCase() const;
    Comparison OrderingComparison() const { return m_ordering; }
    Comparison QuickComparison() const { return m_quick; }

    // Stores a copy of the value under the key (sorted: replacing the value of an equal key;
    // unsorted: appending) and answers the entry's index.
    std::int64_t SetString(const GSString& key, const GSString& value);

    // The stored value, or GSString::EmptyString. The reference points into the table's storage:
    // copy the text before the table changes.
    const GSString& Lookup(const GSString& key) const;
    // The same with a key that must match byte for byte (ignoring case: by length and bytes).
    const GSString& LookupQuick(const GSString& key) const;
    // Linear searches ignoring case (CompareNoCase), and by length ignoring case.
    const GSString& LookupNoCase(const GSString& key) const;
    const GSString& LookupByLengthNoCase(const GSString& key) const;
    // Indexes of the same searches, -1 when absent.
    std::int64_t IndexOf(const GSString& key) const;
    std::int64_t IndexOfQuick(const GSString& key) const;
    std::int64_t IndexOfNoCase(const GSString& key) const;
    // Removes the entry of a key; the index it had, or -1.
    std::int64_t RemoveKey(const GSString& key);

    // True when the other table holds a non-empty value for one of this table's keys.
    bool AnyKeyHasValueIn(const GSStringTable& other) const;

    // Sets the sorted flag and stores the (key, value) pairs of a list of UTF-8 texts, as an XML
    // parser hands attributes over: a null key ends the list (0); a key without value ends it
    // with 1.
    [[nodiscard]] static GSStatus SetFromPairs(GSStringTable& table, std::int16_t sorted,
                                               const char* const* pairs);

    // The entries, for reading.
    const GSDynaArray<GSStringTableEntry>& Entries() const { return m_entries; }
    // Takes the other table's storage, sorted flag and comparisons (the global tables).
    void ShareFrom(const GSStringTable& other);

private:
    // Bisection over a sorted table; the index of the equal entry or -1.
    std::int64_t BinarySearch(const GSString& key, Comparison compare) const;
    std::int64_t LinearSearch(const GSString& key, Comparison compare) const;
    // The index of the first key greater than the probe.
    std::int64_t InsertionPosition(const GSString& key) const;

    GSDynaArray<GSStringTableEntry> m_entries;
    Comparison m_ordering;
    Comparison m_quick;
};

class GSNumericStringTable : public GSBasicStringTable
{
public:
    explicit GSNumericStringTable(std::int64_t initialCapacity = 0, std::int64_t growthStep = -100);
    GSNumericStringTable(const GSNumericStringTable& other) = default;
    GSNumericStringTable& operator=(const GSNumericStringTable& other);
    ~GSNumericStringTable() override;

    void RemoveAll() override;
    void FreeStorage() override;
    std::int64_t GetCount() const override;
    void GetEntry(std::int64_t index, GSString& key, GSString& value) const override;
    [[nodiscard]] GSStatus SetEntry(const GSString& key, const GSString& value) override;

    // The stored text, or GSString::EmptyString (a reference into the storage).
    const GSString& Lookup(std::int32_t number) const;
    // Replaces the text of a present number, or inserts the number in order.
    void SetString(std::int32_t number, const GSString& text);
    // The number and text of an entry; 0. Throws gs::bad_index outside 0..count-1.
    [[nodiscard]] GSStatus GetEntryAt(std::int64_t index, std::int32_t& number, GSString& text) const;

    const GSDynaArray<GSNumericStringTableEntry>& Entries() const { return m_entries; }
    // Takes the other table's storage (the global table).
    void ShareFrom(const GSNumericStringTable& other);

private:
    std::int64_t IndexOfNumber(std::int32_t number) const;

    GSDynaArray<GSNumericStringTableEntry> m_entries;
};

// The two global tables (read only; replaced with SetGlobalNumericStringTable and
// SetGlobalStringTable).
const GSNumericStringTable& GetGlobalNumericStringTable();
const GSStringTable& GetGlobalStringTable();

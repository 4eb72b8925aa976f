// String tables: the two table kinds, their searches, and the two global tables.

#include "foundation/string/GSStringTable.h"

#include "foundation/file/GSFile.h"

#include <algorithm>
#include <cassert>

// The English string table file compiled into the library (generated at build time).
extern const unsigned char gsEmbeddedStrings[];
extern const std::size_t gsEmbeddedStringsSize;

namespace {

int CompareExact(const GSString& probe, const GSString& key)
{
    return probe.Compare(key);
}

int CompareExactBytes(const GSString& probe, const GSString& key)
{
    return probe.CompareBytes(key);
}

int CompareIgnoringCase(const GSString& probe, const GSString& key)
{
    return probe.CompareNoCase(key);
}

int CompareByLengthIgnoringCase(const GSString& probe, const GSString& key)
{
    return probe.CompareByLengthNoCase(key);
}

// The global tables, made on first use so that string numbers can be looked up from static
// initialisers too.
GSNumericStringTable& GlobalNumericTable()
{
    static GSNumericStringTable table;
    return table;
}

GSStringTable& GlobalStringTable()
{
    static GSStringTable table;
    return table;
}

} // namespace

// ---- GSBasicStringTable --------------------------------------------------------------------------

GSBasicStringTable::~GSBasicStringTable() = default;

void GSBasicStringTable::AddEntriesFrom(const GSBasicStringTable& source)
{
    GSString key;
    GSString value;
    std::int64_t count = source.GetCount();
    // No result: an entry that cannot be stored is missing from this table.
    for (std::int64_t i = 0; i < count; ++i) {
        source.GetEntry(i, key, value);
        (void)SetEntry(key, value);
    }
}

// ---- GSStringTable -------------------------------------------------------------------------------

GSStringTable::GSStringTable(std::int64_t initialCapacity, std::int64_t growthStep)
    : m_entries(initialCapacity, growthStep), m_ordering(&CompareExact), m_quick(&CompareExactBytes)
{
}

GSStringTable& GSStringTable::operator=(const GSStringTable& other)
{
    if (this != &other) {
        GSBasicStringTable::operator=(other);
        m_entries = other.m_entries;
        m_ordering = other.m_ordering;
        m_quick = other.m_quick;
    }
    return *this;
}

GSStringTable::~GSStringTable() = default;

void GSStringTable::ShareFrom(const GSStringTable& other)
{
    *this = other;
}

void GSStringTable::RemoveAll()
{
    m_entries.RemoveAll();
}

void GSStringTable::FreeStorage()
{
    // Capacity 0 releases the block; the answer (1: no block left) is what is asked for.
    (void)m_entries.EnsureCapacity(0, 0, false);
}

std::int64_t GSStringTable::GetCount() const
{
    return m_entries.Count();
}

void GSStringTable::GetEntry(std::int64_t index, GSString& key, GSString& value) const
{
    const GSStringTableEntry& entry = m_entries[index];
    key = entry.key;
    value = entry.value;
}

GSStatus GSStringTable::SetEntry(const GSString& key, const GSString& value)
{
    return SetString(key, value) < 0 ? 1 : 0;
}

void GSStringTable::SetIgnoreCase(bool ignoreCase)
{
    m_ordering = ignoreCase ? &CompareIgnoringCase : &CompareExact;
    m_quick = ignoreCase ? &CompareByLengthIgnoringCase : &CompareExactBytes;
}

bool GSStringTable::IgnoresCase() const
{
    return m_ordering == &CompareIgnoringCase;
}

std::int64_t GSStringTable::BinarySearch(const GSString& key, Comparison compare) const
{
    return m_entries.BinarySearch(key, [compare](const GSString& probe, const GSStringTableEntry& entry) {
        return compare(probe, entry.key);
    });
}

std::int64_t GSStringTable::LinearSearch(const GSString& key, Comparison compare) const
{
    const GSStringTableEntry* entries = m_entries.Elements();
    std::int64_t count = m_entries.Count();
    for (std::int64_t i = 0; i < count; ++i)
        if (compare(key, entries[i].key) == 0)
            return i;
    return -1;
}

std::int64_t GSStringTable::InsertionPosition(const GSString& key) const
{
    const GSStringTableEntry* entries = m_entries.Elements();
    std::int64_t count = m_entries.Count();
    if (count == 0 || m_ordering(key, entries[0].key) <= 0)
        return 0;
    std::int64_t low = 0;
    std::int64_t high = count - 1;
    std::int64_t position = 0;
    while (low <= high) {
        std::int64_t middle = low + (high - low) / 2;
        int c = m_ordering(key, entries[middle].key);
        if (c < 0) {
            high = middle - 1;
            position = middle;
        } else if (c > 0) {
            low = middle + 1;
            position = middle + 1;
        } else {
            return middle;
        }
    }
    return position;
}

std::int64_t GSStringTable::SetString(const GSString& key, const GSString& value)
{
    // Own copies first: key or value may be references into this table's storage.
    GSStringTableEntry entry{key, value};
    if (IsSorted()) {
        std::int64_t index = BinarySearch(entry.key, m_ordering);
        if (index >= 0) {
            m_entries.ElementAt(index).value = entry.value;
            return index;
        }
        index = InsertionPosition(entry.key);
        return m_entries.InsertRepeated(index, entry, 1) == 0 ? index : -1;
    }
    std::int64_t index = m_entries.Count();
    return m_entries.Append(entry) == 0 ? index : -1;
}

std::int64_t GSStringTable::IndexOf(const GSString& key) const
{
    return IsSorted() ? BinarySearch(key, m_ordering) : LinearSearch(key, &CompareExact);
}

std::int64_t GSStringTable::IndexOfQuick(const GSString& key) const
{
    if (!IsSorted())
        return LinearSearch(key, &CompareExactBytes);
    // The entries are ordered by the ordering comparison, and the quick comparison orders texts
    // differently (by length first when ignoring case; by bytes, not by decomposed characters,
    // when exact), so bisecting with it could miss a present key. Bisect with the order the table
    // was sorted by; a key that matches quickly compares equal under that order too, and the keys
    // are unique under it, so the one entry found is the only candidate.
    std::int64_t index = BinarySearch(key, m_ordering);
    if (index >= 0 && m_quick(key, m_entries.Elements()[index].key) != 0)
        return -1;
    return index;
}

std::int64_t GSStringTable::IndexOfNoCase(const GSString& key) const
{
    return LinearSearch(key, &CompareIgnoringCase);
}

const GSString& GSStringTable::Lookup(const GSString& key) const
{
    std::int64_t index = IndexOf(key);
    return index >= 0 ? m_entries.Elements()[index].value : GSString::EmptyString;
}

const GSString& GSStringTable::LookupQuick(const GSString& key) const
{
    std::int64_t index = IndexOfQuick(key);
    return index >= 0 ? m_entries.Elements()[index].value : GSString::EmptyString;
}

const GSString& GSStringTable::LookupNoCase(const GSString& key) const
{
    std::int64_t index = IndexOfNoCase(key);
    return index >= 0 ? m_entries.Elements()[index].value : GSString::EmptyString;
}

const GSString& GSStringTable::LookupByLengthNoCase(const GSString& key) const
{
    std::int64_t index = LinearSearch(key, &CompareByLengthIgnoringCase);
    return index >= 0 ? m_entries.Elements()[index].value : GSString::EmptyString;
}

std::int64_t GSStringTable::RemoveKey(const GSString& key)
{
    std::int64_t index = IndexOf(key);
    if (index >= 0)
        m_entries.RemoveRange(index, 1);
    return index;
}

bool GSStringTable::AnyKeyHasValueIn(const GSStringTable& other) const
{
    const GSStringTableEntry* entries = m_entries.Elements();
    for (std::int64_t i = m_entries.Count() - 1; i >= 0; --i)
        if (other.Lookup(entries[i].key).HasText())
            return true;
    return false;
}

GSStatus GSStringTable::SetFromPairs(GSStringTable& table, std::int16_t sorted, const char* const* pairs)
{
    table.SetSorted(sorted);
    if (!pairs)
        return 0;
    for (std::int64_t i = 0;; i += 2) {
        if (!pairs[i])
            return 0;
        if (!pairs[i + 1])
            return 1;
        table.SetString(GSString(pairs[i], -1, GSString::kUTF8), GSString(pairs[i + 1], -1, GSString::kUTF8));
    }
}

// ---- GSNumericStringTable ------------------------------------------------------------------------

GSNumericStringTable::GSNumericStringTable(std::int64_t initialCapacity, std::int64_t growthStep)
    : m_entries(initialCapacity, growthStep)
{
}

GSNumericStringTable& GSNumericStringTable::operator=(const GSNumericStringTable& other)
{
    if (this != &other) {
        GSBasicStringTable::operator=(other);
        m_entries = other.m_entries;
    }
    return *this;
}

GSNumericStringTable::~GSNumericStringTable() = default;

void GSNumericStringTable::ShareFrom(const GSNumericStringTable& other)
{
    *this = other;
}

void GSNumericStringTable::RemoveAll()
{
    m_entries.RemoveAll();
}

void GSNumericStringTable::FreeStorage()
{
    // As in GSStringTable::FreeStorage: the block is released on purpose.
    (void)m_entries.EnsureCapacity(0, 0, false);
}

std::int64_t GSNumericStringTable::GetCount() const
{
    return m_entries.Count();
}

void GSNumericStringTable::GetEntry(std::int64_t index, GSString& key, GSString& value) const
{
    const GSNumericStringTableEntry& entry = m_entries[index];
    key.SetInteger(entry.number);
    value = entry.text;
}

GSStatus GSNumericStringTable::GetEntryAt(std::int64_t index, std::int32_t& number, GSString& text) const
{
    const GSNumericStringTableEntry& entry = m_entries[index];
    number = entry.number;
    text = entry.text;
    return 0;
}

GSStatus GSNumericStringTable::SetEntry(const GSString& key, const GSString& value)
{
    std::int64_t before = GetCount();
    std::int32_t number = key.LongValue(0);
    SetString(number, value);
    // An absent number that could not be inserted is the only failure (out of memory).
    return (GetCount() > before || IndexOfNumber(number) >= 0) ? 0 : 1;
}

std::int64_t GSNumericStringTable::IndexOfNumber(std::int32_t number) const
{
    return m_entries.BinarySearch(number, [](std::int32_t probe, const GSNumericStringTableEntry& entry) {
        return probe < entry.number ? -1 : (probe > entry.number ? 1 : 0);
    });
}

const GSString& GSNumericStringTable::Lookup(std::int32_t number) const
{
    std::int64_t index = IndexOfNumber(number);
    return index >= 0 ? m_entries.Elements()[index].text : GSString::EmptyString;
}

void GSNumericStringTable::SetString(std::int32_t number, const GSString& text)
{
    GSNumericStringTableEntry entry{number, text};
    std::int64_t index = IndexOfNumber(number);
    if (index >= 0) {
        m_entries.ElementAt(index).text = entry.text;
        return;
    }
    // The first entry with a greater number.
    const GSNumericStringTableEntry* entries = m_entries.Elements();
    std::int64_t low = 0;
    std::int64_t high = m_entries.Count();
    while (low < high) {
        std::int64_t middle = low + (high - low) / 2;
        if (entries[middle].number < number)
            low = middle + 1;
        else
            high = middle;
    }
    // No result: an entry that cannot be stored is missing (SetEntry is the form that reports).
    (void)m_entries.InsertRepeated(low, entry, 1);
}

// ---- the global tables ---------------------------------------------------------------------------

const GSNumericStringTable& GetGlobalNumericStringTable()
{
    return GlobalNumericTable();
}

const GSStringTable& GetGlobalStringTable()
{
    return GlobalStringTable();
}

void SetGlobalNumericStringTable(const GSNumericStringTable& table)
{
    GlobalNumericTable().ShareFrom(table);
}

void SetGlobalStringTable(const GSStringTable& table)
{
    GlobalStringTable().ShareFrom(table);
}

// ---- string numbers and translation --------------------------------------------------------------

namespace {

// The English table compiled into the library: the program's own texts of string numbers, for
// the numbers the loaded tables lack (and for texts needed before they are loaded).
const GSNumericStringTable* BuiltInTable()
{
    // Building the table allocates; a failure there reports through a text of this very table,
    // which must then find nothing instead of building it again.
    thread_local bool building = false;
    if (building)
        return nullptr;
    building = true;
    static const GSNumericStringTable table = [] {
        GSNumericStringTable builtIn;
        GSDynaArray<unsigned char> bytes(static_cast<std::int64_t>(gsEmbeddedStringsSize), -100);
        // A table that cannot be built stays empty or partial: its lookups then find nothing,
        // which every caller of a text number handles.
        (void)bytes.InsertElements(0, gsEmbeddedStrings, static_cast<std::int64_t>(gsEmbeddedStringsSize));
        GSFile file(bytes);
        (void)builtIn.ReadTextStream(file);
        return builtIn;
    }();
    building = false;
    return &table;
}

} // namespace

GSStatus GSString::SetFromStringId(int stringNumber)
{
    if (stringNumber == 0) {
        Clear();
        return 1;
    }
    *this = GlobalNumericTable().Lookup(stringNumber);
    if (!HasText()) {
        if (const GSNumericStringTable* builtIn = BuiltInTable())
            *this = builtIn->Lookup(stringNumber);
    }
    return HasText() ? 0 : 1;
}

GSString LocalizedString(const GSString& text)
{
    if (!text.HasText())
        return GSString();
    const GSString& translation = GlobalStringTable().Lookup(text);
    return translation.HasText() ? translation : text;
}

void LocalizedCopy(GSString& out, const GSString& text)
{
    if (!text.HasText()) {
        out.Clear();
        return;
    }
    const GSString& translation = GlobalStringTable().Lookup(text);
    out = translation.HasText() ? translation : text;
}

std::int32_t NumberForText(const GSString& text)
{
    const GSDynaArray<GSNumericStringTableEntry>& entries = GlobalNumericTable().Entries();
    for (std::int64_t i = entries.Count() - 1; i >= 0; --i)
        if (entries.Elements()[i].text.Compare(text) == 0)
            return entries.Elements()[i].number;
    return 0;
}

namespace {

// The translation of a key in the global string table with the search the flags select.
const GSString& LookupTranslation(const GSString& key, int flags)
{
    const GSStringTable& table = GlobalStringTable();
    if ((flags & GSString::kTranslateNoCase) && (flags & GSString::kTranslateByLength))
        return table.LookupByLengthNoCase(key);
    if (flags & GSString::kTranslateNoCase)
        return table.LookupNoCase(key);
    return table.Lookup(key);
}

} // namespace

GSString GSString::Translated(int flags) const
{
    if (!(flags & kTranslateWordByWord)) {
        const GSString& translation = LookupTranslation(*this, flags);
        return translation.HasText() ? translation : *this;
    }
    GSString result;
    const std::int64_t length = Length();
    std::int64_t position = 0;
    while (position < length) {
        GSRange token = WordRangeAt(position, false);
        std::int64_t end = std::min(token.End(), length);
        if (end <= position)
            end = NextCharacterStart(position) > position ? std::min(NextCharacterStart(position), length)
                                                          : position + 1;
        GSString piece = Substring(position, end - position);
        const bool startsWord = !IsNonWordAt(position);
        position = end;

        if (startsWord) {
            const GSString& translation = LookupTranslation(piece, flags);
            if (translation.HasText())
                piece = translation;
        }
        if (result.LastByte() == '-') {
            if (!startsWord)
                piece.Clear();
            else
                piece.TrimTrailingChar('-');
        }
        // Only the first word of the phrase keeps its capital letter.
        if (result.HasText() && startsWord && piece.HasText()) {
            std::int64_t next = 0;
            std::uint32_t first = piece.CharAt(0, &next);
            std::uint32_t lowered = first > 0xFFFF ? first : UnicodeToLower(first);
            // No result to report in: a phrase that cannot be stored whole keeps the pieces it has.
            if (lowered != first && next > 0) {
                GSString lower;
                if (lower.AppendUnicodeChar(lowered) == 0 && piece.Delete(0, next) == 0)
                    (void)piece.InsertString(0, lower);
            }
        }
        (void)result.Append(piece);
    }
    return result;
}

const GSString& GSString::OriginalText() const
{
    if (!HasText())
        return *this;
    const GSDynaArray<GSStringTableEntry>& entries = GlobalStringTable().Entries();
    for (std::int64_t i = entries.Count() - 1; i >= 0; --i)
        if (entries.Elements()[i].value.Compare(*this) == 0)
            return entries.Elements()[i].key;
    return *this;
}

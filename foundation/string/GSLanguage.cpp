// Language numbers, names and codes, and the list of languages whose folders are present.

#include "foundation/string/GSLanguage.h"

#include "foundation/file/GSDirectoryEnumerator.h"
#include "foundation/services/GSApplicationServices.h"
#include "foundation/settings/GSSettingsStore.h"

#include <cassert>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>

namespace {

// Translates between language numbers 1 to 18 and their names, codes and platform identifiers, and
// keeps the list of languages whose folder has a loadable locale table. The GSLanguageResources
// constructor fills that list by scanning the language folder and passing each entry's name
// through LanguageFromText. The free functions near the end reach the list through
// GetLanguageResources, which builds it when none is kept yet, so a simple count may read the
// disk. Numbers start at 1 and list indexes at 0; -1 stands for no match in both.
struct LanguageRow
{
    const char* name; // null: the language has no name of its own
    const char* code;
    // Differs from code only for languages 9 and 11, "zh-Hans" and "zh-Hant".
    const char* dashCode;
};

// Languages 1 to 18.
constexpr LanguageRow kLanguages[] = {
    {"English", "en", "en"},  {"Deutsch", "de", "de"},        {"Francais", "fr", "fr"},
    {"Korean", "ko", "ko"},   {"Polish", "pl", "pl"},         {"Spanish", "es", "es"},
    {"Italian", "it", "it"},  {"Dutch", "nl", "nl"},          {"Chinese", "zh_cn", "zh-Hans"},
    {"Japanese", "ja", "ja"}, {"Taiwan", "zh_tw", "zh-Hant"}, {"Russian", "ru", "ru"},
    {"Swedish", "sv", "sv"},  {"Czech", "cs", "cs"},          {"Danish", "da", "da"},
    {nullptr, "nb", "nb"},    {nullptr, "fi", "fi"},          {"Arabic", "ar", "ar"},
};
// A language's number is its row position plus one, so inserting or reordering rows would renumber
// languages and break the mappings below, which hold these numbers as constants.
constexpr std::int32_t kLanguageCount = static_cast<std::int32_t>(std::size(kLanguages));

// The string number of the name shown for a language in its own locale table.
constexpr std::int32_t kLocaleLanguageName = 91000;

// The table answered when no locale texts are available; never filled.
const GSNumericStringTable& FallbackTable()
{
    // Static, so the returned reference stays valid after the call.
    static const GSNumericStringTable table;
    return table;
}

// The instance used while there is no application object to keep it.
GSLanguageResources*& DetachedResources()
{
    // Handed out by reference so that GetLanguageResources can store the instance it creates.
    static GSLanguageResources* resources = nullptr;
    return resources;
}

// The language code of a locale name ("de" of "de_DE.UTF-8") and its region or script part.
void SplitLocaleName(const std::string& name, std::string& language, std::string& rest)
{
    // The separator stays with the rest: "de_DE.UTF-8" gives "de" and "_DE.UTF-8". A name without
    // one, such as "C", becomes the language "c" with an empty rest. Only the language is lowered,
    // so tests on the rest depend on letter case.
    std::size_t end = name.find_first_of("_-.@");
    language = name.substr(0, end);
    rest = end == std::string::npos ? std::string() : name.substr(end);
    for (char& c : language)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
}

} // namespace

// ---- GSLanguageEntry ---------------------------------------------------------------------------------

GSLanguageEntry::GSLanguageEntry(std::int32_t number, const GSNumericStringTable& localeTable)
    : m_number(number), m_localeTable(localeTable)
{
}

GSLanguageEntry::~GSLanguageEntry() = default;

// ---- GSLanguageResources -----------------------------------------------------------------------------

GS_IMPLEMENT_RUNTIME_CLASS(GSLanguageResources, GSObject)

GSLanguageResources::GSLanguageResources()
{
    GSFileSpec pattern = LanguageFolder(-1);
    pattern.SetFileName("*");
    GSDirectoryEnumerator enumerator(0, pattern);
    GSFileSpec entry;
    for (GSStatus status = enumerator.FindFirst(pattern, entry); status == 0;
         status = enumerator.FindNext(entry)) {
        // A folder may carry a name or a code: "Deutsch" and "de" both give 2. Entries that match
        // no language are skipped.
        std::int32_t number = LanguageFromText(entry.GetFileName(false));
        if (number < 0)
            continue;
        // The path is built on a copy, leading to Locale.str inside the folder that the entry
        // names.
        GSFileSpec locale = entry;
        (void)locale.AppendFolder(entry.GetFileName(true), false, false); // cannot fail without create
        locale.SetFileName("Locale.str");
        GSNumericStringTable table(32, -100);
        if (table.LoadTextFile(locale) != 0)
            continue;
        // A constructor cannot report: a language that cannot be stored is not offered, and its
        // new entry (count 0) goes away.
        auto* language = new GSLanguageEntry(number, table);
        if (m_entries.Add(language) != 0) {
            // Release needs a reference to give back, so the count goes from 0 to 1 and back to 0.
            language->Retain();
            language->Release();
        }
    }
    // Until this line the application does not know the instance, so nothing in the scan above may
    // call GetLanguageResources: it would start building another one.
    if (GSApplicationServices* application = GetApplicationServices())
        application->AddSharedObject(this);
}

GSLanguageResources::~GSLanguageResources() = default;

const GSLanguageEntry* GSLanguageResources::EntryAt(std::int64_t index) const
{
    // The cast holds because the constructor adds only GSLanguageEntry objects.
    return static_cast<const GSLanguageEntry*>(m_entries.ObjectAt(index));
}

std::int64_t GSLanguageResources::IndexOf(std::int32_t number) const
{
    // Searching from the end means that when two folders gave the same number, the entry with the
    // higher index is found.
    for (std::int64_t i = m_entries.GetCount() - 1; i >= 0; --i)
        if (EntryAt(i)->Number() == number)
            return i;
    return -1;
}

std::int32_t GSLanguageResources::NumberAt(std::int64_t index) const
{
    const GSLanguageEntry* entry = EntryAt(index);
    // A bad index stops a build with assertions; with NDEBUG the caller gets -1.
    assert(entry);
    return entry ? entry->Number() : -1;
}

const GSNumericStringTable& GSLanguageResources::TableAt(std::int64_t index) const
{
    const GSLanguageEntry* entry = EntryAt(index);
    assert(entry);
    return entry ? entry->LocaleTable() : FallbackTable();
}

// ---- numbers, names and codes -------------------------------------------------------------------

GSString LanguageName(std::int32_t number, bool useNames, bool dashForm)
{
    // 0 stands for the current language. Without an application that is -1, which the range check
    // below turns into "en".
    if (number == 0)
        number = CurrentLanguage();
    if (number < 1 || number > kLanguageCount)
        return "en";
    const LanguageRow& row = kLanguages[number - 1];
    // Languages 16 and 17 have no name and fall through to their codes, so "nb" and "fi" are also
    // what LanguageFromName matches for them when names are asked for.
    if (useNames && row.name)
        return row.name;
    return dashForm ? row.dashCode : row.code;
}

std::int32_t LanguageFromName(const GSString& text, bool useNames, bool dashForm)
{
    // Compares against LanguageName's own output, so both directions agree. Starting at 1 matters,
    // since 0 would compare with the current language.
    for (std::int32_t number = 1; number <= kLanguageCount; ++number)
        if (LanguageName(number, useNames, dashForm).CompareNoCase(text) == 0)
            return number;
    return -1;
}

std::int32_t LanguageFromCodePrefix(const GSString& text, char separator)
{
    // Position 0 would leave an empty prefix and is refused like a missing separator. "de-AT" with
    // '-' is cut to "de" and gives 2.
    std::int64_t position = text.FindChar(separator);
    if (position <= 0)
        return -1;
    return LanguageFromName(text.Substring(0, position), false, false);
}

std::int32_t LanguageFromText(const GSString& text)
{
    // Whole names and codes are tried before prefixes. The Chinese codes can only match whole:
    // "zh_tw" gives 11, while its prefix "zh" matches no row.
    std::int32_t number = LanguageFromName(text, true, false);
    if (number < 0)
        number = LanguageFromName(text, false, false);
    if (number < 0)
        number = LanguageFromName(text, false, true);
    if (number < 0)
        number = LanguageFromCodePrefix(text, '_');
    if (number < 0)
        number = LanguageFromCodePrefix(text, '-');
    return number;
}

std::int32_t LanguageFromMacLanguageCode(std::int32_t code)
{
    // Code 0 is a valid input here and gives 1 (English). The numberings are unrelated: 19 gives
    // 11 and 33 gives 9. Each of the eighteen languages is reached by exactly one code.
    switch (code) {
    case 0:
        return 1;
    case 1:
        return 3;
    case 2:
        return 2;
    case 3:
        return 7;
    case 4:
        return 8;
    case 5:
        return 13;
    case 6:
        return 6;
    case 7:
        return 15;
    case 9:
        return 16;
    case 11:
        return 10;
    case 12:
        return 18;
    case 13:
        return 17;
    case 19:
        return 11;
    case 23:
        return 4;
    case 25:
        return 5;
    case 32:
        return 12;
    case 33:
        return 9;
    case 38:
        return 14;
    default:
        return -1;
    }
}

std::int32_t LanguageFromWindowsLanguageId(std::int32_t identifier)
{
    struct Identifier
    {
        std::uint16_t identifier;
        std::int8_t language;
    };
    // Whole identifiers are listed because the primary language in the low bits is not enough:
    // 0x0404 gives 11 but 0x0804 gives 9.
    static constexpr Identifier kIdentifiers[] = {
        {0x0409, 1},  {0x0809, 1},  {0x0C09, 1},  {0x1009, 1},  {0x1409, 1},  {0x1809, 1},  {0x1C09, 1},
        {0x2009, 1},  {0x2409, 1},  {0x2809, 1},  {0x2C09, 1},  {0x3009, 1},  {0x3409, 1},  {0x4009, 1},
        {0x4409, 1},  {0x4809, 1},  {0x0407, 2},  {0x0807, 2},  {0x0C07, 2},  {0x1007, 2},  {0x1407, 2},
        {0x040C, 3},  {0x080C, 3},  {0x0C0C, 3},  {0x100C, 3},  {0x140C, 3},  {0x180C, 3},  {0x0412, 4},
        {0x0415, 5},  {0x040A, 6},  {0x080A, 6},  {0x0C0A, 6},  {0x100A, 6},  {0x140A, 6},  {0x180A, 6},
        {0x1C0A, 6},  {0x200A, 6},  {0x240A, 6},  {0x280A, 6},  {0x2C0A, 6},  {0x300A, 6},  {0x340A, 6},
        {0x380A, 6},  {0x3C0A, 6},  {0x400A, 6},  {0x440A, 6},  {0x480A, 6},  {0x4C0A, 6},  {0x500A, 6},
        {0x540A, 6},  {0x0410, 7},  {0x0810, 7},  {0x0413, 8},  {0x0813, 8},  {0x0804, 9},  {0x0C04, 9},
        {0x1004, 9},  {0x1404, 9},  {0x0411, 10}, {0x0404, 11}, {0x0419, 12}, {0x041D, 13}, {0x081D, 13},
        {0x0405, 14}, {0x0406, 15}, {0x0414, 16}, {0x0814, 16}, {0x040B, 17}, {0x0401, 18}, {0x0801, 18},
        {0x0C01, 18}, {0x1001, 18}, {0x1401, 18}, {0x1801, 18}, {0x1C01, 18}, {0x2001, 18}, {0x2401, 18},
        {0x2801, 18}, {0x2C01, 18}, {0x3001, 18}, {0x3401, 18}, {0x3801, 18}, {0x3C01, 18}, {0x4001, 18},
    };
    // The 16-bit field is widened for the comparison, so an argument with higher bits set matches
    // nothing instead of being cut down to a listed identifier. Unlisted regional variants give -1
    // too.
    for (const Identifier& row : kIdentifiers)
        if (row.identifier == identifier)
            return row.language;
    return -1;
}

// ---- the languages present ------------------------------------------------------------------------

std::int32_t CurrentLanguage()
{
    GSApplicationServices* application = GetApplicationServices();
    return application ? application->GetLanguageNumber() : -1;
}

GSLanguageResources* GetLanguageResources()
{
    if (GSApplicationServices* application = GetApplicationServices()) {
        // The lookup goes by runtime class, which is what the cast relies on.
        if (GSObject* kept = application->FindSharedObject(&GSLanguageResources::s_runtimeClass, 1))
            return static_cast<GSLanguageResources*>(kept);
        // The new instance registers itself with the application, which keeps it.
        return new (std::nothrow) GSLanguageResources();
    }
    // Without an application one instance is kept for the process.
    GSLanguageResources*& detached = DetachedResources();
    // Used only while there is no application. The Retain is the process's own reference; after a
    // failed allocation the pointer stays null and the next call tries again.
    if (!detached) {
        detached = new (std::nothrow) GSLanguageResources();
        if (detached)
            detached->Retain();
    }
    return detached;
}

std::int64_t CountLanguages()
{
    GSLanguageResources* resources = GetLanguageResources();
    // 0 when the list could not be created, so a loop over the indexes simply does not run.
    return resources ? resources->Count() : 0;
}

std::int64_t IndexOfLanguage(std::int32_t number)
{
    GSLanguageResources* resources = GetLanguageResources();
    return resources ? resources->IndexOf(number) : -1;
}

std::int32_t LanguageNumberAt(std::int64_t index)
{
    GSLanguageResources* resources = GetLanguageResources();
    return resources ? resources->NumberAt(index) : -1;
}

const GSNumericStringTable& LocaleTableAt(std::int64_t index)
{
    GSLanguageResources* resources = GetLanguageResources();
    // Callers can look up texts without a null check, because the fallback is an empty table.
    return resources ? resources->TableAt(index) : FallbackTable();
}

GSString LanguageDisplayName(std::int32_t number)
{
    // These numbers map directly to string numbers: 3 gives 49603.
    if (number >= 1 && number <= 15)
        return GSString(49600 + number);
    // Breaks the pattern: 18 uses 49616, the number following language 15's, not 49618.
    if (number == 18)
        return GSString(49616);
    // Left are 16, 17 and numbers outside the table. A name is found only if the language's folder
    // was loaded, otherwise the result is empty. Unlike in LanguageName, 0 does not mean the
    // current language.
    std::int64_t index = IndexOfLanguage(number);
    if (index < 0)
        return GSString();
    return LocaleTableAt(index).Lookup(kLocaleLanguageName);
}

std::int32_t LanguageFromUserLocale()
{
    const char* name = nullptr;
    // Follows the POSIX precedence: the first variable that is set and not empty wins.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        name = std::getenv(variable);
        if (name && name[0])
            break;
    }
    // When no variable matched, name still holds the result for LANG, which may be null or empty.
    if (!name || !name[0])
        return 1;
    std::string language;
    std::string rest;
    SplitLocaleName(name, language, rest);
    // The code alone cannot tell languages 9 and 11 apart, so the rest decides: "zh_TW.UTF-8"
    // gives 11, "zh_CN" and a bare "zh" give 9.
    if (language == "zh") {
        bool traditional = rest.find("TW") != std::string::npos || rest.find("HK") != std::string::npos ||
                           rest.find("MO") != std::string::npos || rest.find("Hant") != std::string::npos;
        return traditional ? 11 : 9;
    }
    // Hides the file-level table of the same name within this function. Each row carries its
    // number, so the order of rows is free here.
    static const struct
    {
        const char* code;
        std::int32_t number;
    } kLanguages[] = {{"cs", 14}, {"da", 15}, {"de", 2}, {"es", 6},  {"fr", 3},  {"it", 7}, {"ja", 10},
                      {"ko", 4},  {"nl", 8},  {"pl", 5}, {"ru", 12}, {"sv", 13}, {"ar", 18}};
    for (const auto& entry : kLanguages)
        if (language == entry.code)
            return entry.number;
    // Codes not listed above, such as "en" or the "c" of the "C" locale, end up as language 1, so
    // this function never returns -1.
    return 1;
}

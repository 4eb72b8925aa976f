#pragma once
// The languages of the user interface. A language is known by a number (1 English, 2 German,
// 3 French, ... 18 Arabic; 0 stands for the current user-interface language where a number is an
// argument), which has a name (also the name of its folder below the languages root folder) and a
// code. GSLanguageResources lists the languages whose folders are present, each with the numeric
// table of its "Locale.str" (locale texts; number 91000 is the name shown for the language).

#include "foundation/containers/ObjectArray.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringTable.h"

#include <cstdint>

// One language whose folder holds a readable "Locale.str".
class GSLanguageEntry : public GSObject
{
public:
    GSLanguageEntry(std::int32_t number, const GSNumericStringTable& localeTable);
    ~GSLanguageEntry() override;

    std::int32_t Number() const { return m_number; }
    const GSNumericStringTable& LocaleTable() const { return m_localeTable; }

private:
    std::int32_t m_number;
    GSNumericStringTable m_localeTable;
};

class GSLanguageResources : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSLanguageResources)

public:
    // Scans the languages root folder: every entry whose name is recognised as a language and
    // that holds a readable "Locale.str" gives an entry. The finished object registers itself
    // with the application.
    GSLanguageResources();
    ~GSLanguageResources() override;

    std::int64_t Count() const { return m_entries.GetCount(); }
    // The index of the last entry with that number, or -1.
    std::int64_t IndexOf(std::int32_t number) const;
    // The entry's number and locale table (index from 0 to Count() - 1).
    std::int32_t NumberAt(std::int64_t index) const;
    const GSNumericStringTable& TableAt(std::int64_t index) const;

private:
    const GSLanguageEntry* EntryAt(std::int64_t index) const;

    ObjectArray m_entries{16, -100};
};

// ---- numbers, names and codes -------------------------------------------------------------------

// With useNames, the name of a language that has one ("English", "Deutsch", ...); otherwise, and
// for numbers without a name, its code ("en", "de", ..., "zh_cn"; dashForm: "zh-Hans"). Numbers
// without a language give "en".
GSString LanguageName(std::int32_t number, bool useNames, bool dashForm);
// The number 1 to 18 whose LanguageName with the same flags equals the text ignoring case; -1.
std::int32_t LanguageFromName(const GSString& text, bool useNames, bool dashForm);
// LanguageFromName (codes, underscore forms) of the part before the separator when the text holds
// it at a position above 0; else -1.
std::int32_t LanguageFromCodePrefix(const GSString& text, char separator);
// A language from a name, a code in either form, or a code followed by "_" or "-" and a region;
// -1 when none.
std::int32_t LanguageFromText(const GSString& text);
// The language of a Macintosh language code or a Windows language identifier (as font name
// tables use them); -1 when none.
std::int32_t LanguageFromMacLanguageCode(std::int32_t code);
std::int32_t LanguageFromWindowsLanguageId(std::int32_t identifier);

// ---- the languages present ------------------------------------------------------------------------

// The language the user's locale asks for ($LC_ALL, $LC_MESSAGES, $LANG): 2 for "de", 3 for "fr"
// and so on, 11 for traditional Chinese, 1 for every language without a folder.
std::int32_t LanguageFromUserLocale();
// The application's user-interface language; -1 without an application object.
std::int32_t CurrentLanguage();
// The shared GSLanguageResources, built on first use.
GSLanguageResources* GetLanguageResources();
std::int64_t CountLanguages();
// The index of the last language entry with that number; -1 when none.
std::int64_t IndexOfLanguage(std::int32_t number);
// The number and locale table of an entry (an index that IndexOfLanguage answered).
std::int32_t LanguageNumberAt(std::int64_t index);
const GSNumericStringTable& LocaleTableAt(std::int64_t index);
// The name to show for a language: texts 49601 to 49615 for languages 1 to 15 and 49616 for
// Arabic, in the user-interface language; for any other number the locale text 91000 of its
// entry; empty when there is none.
GSString LanguageDisplayName(std::int32_t number);

// The application's start-up and termination, its user-interface language, the string tables it
// loads at start-up and the resource objects it keeps.

#include "app/application/GSApplication.h"

#include "app/application/GSApplicationSupport.h"
#include "foundation/file/GSDirectoryEnumerator.h"
#include "foundation/services/GSAppShouldCloseDelegate.h"
#include "foundation/settings/GSSettingsStore.h"
#include "foundation/string/GSLanguage.h"
#include "foundation/string/GSStringTable.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/kernels/PixelKernels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The names of the plain files of a folder that match a pattern, in byte order, so that the files
// of a set are loaded in the same order on every system.
std::vector<GSString> MatchingFileNames(const GSFileSpec& folder, const GSString& pattern)
{
    std::vector<GSString> names;
    GSFileSpec search = folder;
    search.SetFileName(pattern);
    GSDirectoryEnumerator enumerator(0, search);
    GSFileSpec entry;
    for (GSStatus status = enumerator.FindFirst(search, entry); status == 0;
         status = enumerator.FindNext(entry)) {
        if (enumerator.GetCurrentInfo().flags & (GSFileInfo::kFolder | GSFileInfo::kHidden))
            continue;
        names.push_back(entry.GetFileName(true));
    }
    std::sort(names.begin(), names.end(),
              [](const GSString& a, const GSString& b) { return a.CompareBytes(b) < 0; });
    return names;
}

} // namespace

// ---- start-up and termination ---------------------------------------------------------------------

GSStatus GSApplication::BeginStartUp()
{
    m_running = true;
    if (GSStatus status = StartFrameworkServices(); status != 0)
        return status;
    SelectPixelKernels(platform::GetCpuFeatures());
    // Settings that could not be read are not lost without a word: the user learns where they went.
    if (GSString notice = DamagedSettingsNotice(); notice.HasText())
        ShowStartUpError("Warning", notice);

    GSString parameters = GetSettingString(GSString(), "LanguageParams");
    m_languageNumber = parameters.HasText() ? parameters.LongValue(0) : 0;
    // The answer names the kind of language chosen (automatic, own locale, other), not a failure.
    (void)ActivateLanguage(m_languageNumber);

    GSNumericStringTable numbers(4000, -100);
    if (GSStatus status = LoadStringTableSet("Strings.str", "*.str", numbers); status != 0) {
        ShowStartUpError("Error", "Error while loading string tables!");
        return status;
    }
    ApplyStringReplacements(numbers);
    SetGlobalNumericStringTable(numbers);

    GSStringTable texts(4000, -100);
    if (GSStatus status = LoadStringTableSet("Strings.stb", "*.stb", texts); status != 0) {
        ShowStartUpError("Error", "Error while loading string tables!");
        return status;
    }
    SetGlobalStringTable(texts);

    // The main window enables the worker pool once it is shown; until the program has a window,
    // the pool is enabled as soon as the start-up is done.
    EnableThreadPool();
    return 0;
}

void GSApplication::ApplicationWillClose()
{
    // The features that keep state (saved lists, settings) write it while everything still works;
    // closing has been decided by now, so their answers do not stop it.
    (void)AskAppShouldCloseDelegates(true);
    NotifyAppWillTerminate();
    // Workers end before the objects they may use (thread dictionaries, autorelease pools) go.
    m_deferredTimer.Stop();
    StopThreadPool();
    m_resourceObjects.RemoveAll();
    m_idleActions.RemoveAll();
    RemoveAllTimedActions();
    m_deferredActions.RemoveAll();
    m_autoreleasePool.Drain();
    SetGlobalNumericStringTable(GSNumericStringTable());
    SetGlobalStringTable(GSStringTable());
    // Settings that could not be saved are not lost without a word either.
    if (GSString notice = StopFrameworkServices(); notice.HasText())
        ShowStartUpError("Warning", notice);
}

void GSApplication::ShowStartUpError(const GSString& title, const GSString& message)
{
    std::fprintf(stderr, "%s: %s\n", title.CString() ? title.CString() : "",
                 message.CString() ? message.CString() : "");
}

GSStatus GSApplication::LoadStringTableSet(const GSString& mainFileName, const GSString& pattern,
                                           GSBasicStringTable& table)
{
    const std::int32_t language = m_languageNumber;
    GSFileSpec main = FindLanguageFile(language, mainFileName, GSString());
    if (!main.Exists() || main.IsFolder()) {
        ShowStartUpError("Error", GSString("The main string table ") + mainFileName + " doesn't exist!");
        return 1;
    }
    if (GSStatus status = table.ReadTextFile(main); status != 0) {
        ShowStartUpError("Error",
                         GSString("Error while loading the main string table ") + mainFileName + "!");
        return status;
    }
    // The other tables of the language, then the tables of every language; a later file
    // overrides the entries of an earlier one.
    for (const GSString& name : MatchingFileNames(LanguageFolder(language), pattern)) {
        if (name.CompareBytes(mainFileName) == 0)
            continue;
        if (GSStatus status = table.ReadTextFile(FindLanguageFile(language, name, GSString())); status != 0)
            return status;
    }
    for (const GSString& name : MatchingFileNames(LanguageFolder(-1), pattern)) {
        if (GSStatus status = table.ReadTextFile(FindLanguageFile(-1, name, GSString())); status != 0)
            return status;
    }
    return 0;
}

void GSApplication::ApplyStringReplacements(GSNumericStringTable& table)
{
    // Pairs 1000/1001, 1002/1003, ... up to the first pair without a first text (or "-"); the
    // pairs stay below the texts they change (2001 and on).
    for (std::int32_t n = 1000; n < 2000; n += 2) {
        GSString word = table.Lookup(n);
        if (!word.HasText() || word.CompareCString("-") == 0)
            break;
        GSString replacement = table.Lookup(n + 1);
        const GSDynaArray<GSNumericStringTableEntry>& entries = table.Entries();
        for (std::int64_t i = entries.Count() - 1; i >= 0; --i) {
            const GSNumericStringTableEntry& entry = entries.Elements()[i];
            if (entry.number <= 2000)
                break;
            GSString text = entry.text;
            // A text whose replacement could not be stored whole keeps its old form.
            if (text.ReplaceWord(word, replacement) == 0 && text.CompareBytes(entry.text) != 0)
                table.SetString(entry.number, text);
        }
    }
}

// ---- user-interface language ----------------------------------------------------------------------

std::int32_t GSApplication::GetLanguageNumber() const
{
    return m_languageNumber != 0 ? m_languageNumber : LanguageFromUserLocale();
}

GSStatus GSApplication::ActivateLanguage(std::int32_t number)
{
    m_languageNumber = number;
    if (number == 0)
        return 0;
    // The languages whose character classification and formats follow a locale of their own.
    return (number >= 1 && number <= 8) || number == 18 ? 2 : 1;
}

std::int32_t GSApplication::LanguageFromUserLocale()
{
    return ::LanguageFromUserLocale();
}

// ---- resource objects -------------------------------------------------------------------------------

void GSApplication::RegisterResourceObject(GSObject* object)
{
    // No result: an object the list cannot hold is not kept alive by the application.
    if (object)
        (void)m_resourceObjects.Add(object);
}

void GSApplication::UnregisterResourceObject(GSObject* object)
{
    if (object)
        m_resourceObjects.Remove(object);
}

GSObject* GSApplication::FindResourceObject(const GSRuntimeClass* runtimeClass, bool orSubclass) const
{
    for (std::int64_t i = m_resourceObjects.GetCount() - 1; i >= 0; --i) {
        GSObject* object = m_resourceObjects.ObjectAt(i);
        if (!object)
            continue;
        if (orSubclass ? object->IsKindOfClass(runtimeClass) : object->IsMemberOfClass(runtimeClass))
            return object;
    }
    return nullptr;
}

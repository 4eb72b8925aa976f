// The settings store (in memory for the run of the program) and the program's folders.

#include "app/application/GSSettingsStore.h"

#include "app/application/GSApplication.h"
#include "platform/process/ProgramFolder.h"

#include <utility>
#include <vector>

namespace {

struct Section
{
    // Compared byte by byte in FindSection; an empty name is an ordinary section here, the default
    // one.
    GSString name;
    // Key and text pairs in the order the keys were first written. WriteSettingString keeps each
    // key unique, and EnumSetting uses the position as its index.
    std::vector<std::pair<GSString, GSString>> settings;
};

// The store is used on the main thread only.
std::vector<Section>& Sections()
{
    static std::vector<Section> sections;
    return sections;
}

// The pointer goes into the vector itself, so it holds only until a section is added or
// ClearSettings runs.
Section* FindSection(const GSString& name)
{
    for (Section& section : Sections())
        if (section.name.CompareBytes(name) == 0)
            return &section;
    return nullptr;
}

// Unset until SetProgramFolder stores a folder; GetProgramFolder asks for this on every call, so a
// change takes effect at once.
GSFileSpec& ProgramFolderOverride()
{
    static GSFileSpec folder;
    return folder;
}

GSFileSpec& SettingsFolder()
{
    static GSFileSpec folder;
    return folder;
}

// A folder spec: the path with a final '/' and an empty file-name part.
GSFileSpec FolderSpec(const GSString& path)
{
    return GSFileSpec(GSFileSpec::JoinPath(path, GSString()));
}

// The program's help folder "Hlp".
GSFileSpec ProgramHelpFolder()
{
    GSFileSpec folder = GetProgramFolder();
    folder.AppendFolder("Hlp", false, false);
    return folder;
}

// A candidate file in a folder, the extension given when the name lacks it.
GSFileSpec CandidateIn(const GSFileSpec& folder, const GSString& name, const GSString& extension)
{
    GSFileSpec candidate = folder;
    candidate.SetFileName(name);
    // The extension is appended, never swapped: a name ending in another extension keeps it and
    // gets this one behind it. Case does not count in the comparison.
    if (extension.HasText() && candidate.GetExtension().CompareNoCase(extension) != 0)
        candidate.SetFileName(name + extension);
    return candidate;
}

bool IsReadableFile(const GSFileSpec& spec)
{
    // A folder of the same name does not pass as a file, and neither does a file whose size is
    // reported as negative.
    return spec.Exists() && !spec.IsFolder() && spec.GetFileSize() >= 0;
}

} // namespace

// ---- settings ----------------------------------------------------------------------------------

GSString GetSettingString(const GSString& section, const GSString& key)
{
    if (const Section* found = FindSection(section))
        for (const auto& setting : found->settings)
            if (setting.first.CompareBytes(key) == 0)
                return setting.second;
    // A missing setting and one stored with empty text look the same to the caller; EnumSetting
    // can tell them apart.
    return GSString();
}

void WriteSettingString(const GSString& section, const GSString& key, const GSString& text)
{
    Section* found = FindSection(section);
    if (!found) {
        Sections().push_back(Section{section, {}});
        // Taken after push_back, which may move the sections in memory.
        found = &Sections().back();
    }
    for (auto& setting : found->settings) {
        if (setting.first.CompareBytes(key) == 0) {
            // Overwriting in place keeps the setting's index for EnumSetting.
            setting.second = text;
            return;
        }
    }
    found->settings.emplace_back(key, text);
}

// Later settings move down by one, so a loop that deletes while it enumerates must stay at the
// same index. The section itself remains, even when empty.
GSStatus DeleteSetting(const GSString& section, const GSString& key)
{
    Section* found = FindSection(section);
    if (!found)
        return 0;
    for (auto it = found->settings.begin(); it != found->settings.end(); ++it) {
        if (it->first.CompareBytes(key) == 0) {
            found->settings.erase(it);
            return 1;
        }
    }
    return 0;
}

// The status runs opposite to DeleteSetting: 0 means found. With two settings, indexes 0 and 1
// answer 0 and index 2 answers 1, which ends a caller's loop.
GSStatus EnumSetting(const GSString& section, std::int32_t index, GSString& name, GSString& value)
{
    const Section* found = FindSection(section);
    if (!found || index < 0 || static_cast<std::size_t>(index) >= found->settings.size()) {
        name.Clear();
        value.Clear();
        return 1;
    }
    name = found->settings[static_cast<std::size_t>(index)].first;
    value = found->settings[static_cast<std::size_t>(index)].second;
    return 0;
}

void ClearSettings()
{
    Sections().clear();
}

// ---- folders ---------------------------------------------------------------------------------------

GSFileSpec GetProgramFolder()
{
    if (ProgramFolderOverride().IsSet())
        return ProgramFolderOverride();
    return FolderSpec(GSString(platform::ProgramFolder().c_str()));
}

void SetProgramFolder(const GSFileSpec& folder)
{
    // Path() is taken whole, so a last part without a final '/' becomes a folder rather than a
    // file name. An unset spec is stored unset, which makes GetProgramFolder fall back to the
    // program's own folder.
    ProgramFolderOverride() = folder.IsSet() ? FolderSpec(folder.Path()) : GSFileSpec();
}

GSFileSpec GetSettingsFolder()
{
    return SettingsFolder();
}

void SetSettingsFolder(const GSFileSpec& folder)
{
    SettingsFolder() = folder.IsSet() ? FolderSpec(folder.Path()) : GSFileSpec();
}

GSString LanguageFolderName(std::int32_t number)
{
    if (number < 0)
        return GSString();
    if (number == 0) {
        GSApplication* application = GSApplication::GetApplication();
        // Without an application object the user's locale decides, so this also works before one
        // exists.
        number = application ? application->GetLanguageNumber() : GSApplication::LanguageFromUserLocale();
    }
    switch (number) {
    case 2:
        return "Deutsch";
    case 3:
        return "Francais";
    case 4:
        return "Korean";
    case 5:
        return "Polish";
    case 6:
        return "Spanish";
    case 7:
        return "Italian";
    case 8:
        return "Dutch";
    case 9:
        return "Chinese";
    case 10:
        return "Japanese";
    case 11:
        return "Taiwan";
    case 12:
        return "Russian";
    case 13:
        return "Swedish";
    case 14:
        return "Czech";
    case 15:
        return "Danish";
    case 18:
        return "Arabic";
    // Takes 1, the gaps 16 and 17, and everything above 18.
    default:
        return "English";
    }
}

GSFileSpec LanguageFolder(std::int32_t number)
{
    GSFileSpec help = ProgramHelpFolder();
    if (number < 0)
        return help;
    GSFileSpec folder = help;
    folder.AppendFolder(LanguageFolderName(number), false, false);
    // The test uses a spec of its own, so that folder keeps the empty file-name part callers rely
    // on.
    GSFileSpec test(folder.GetPath(false));
    if (test.IsFolder())
        return folder;
    // Starts again from help, since folder already ends in the missing language. "English" is
    // returned without a test, so it may not exist either.
    folder = help;
    folder.AppendFolder("English", false, false);
    return folder;
}

GSFileSpec FindLanguageFile(std::int32_t number, const GSString& name, const GSString& extension)
{
    GSFileSpec candidate;
    if (SettingsFolder().IsSet()) {
        GSFileSpec user = SettingsFolder();
        user.AppendFolder("Help", false, false);
        GSString folderName = LanguageFolderName(number);
        // A negative number gives no name, and the file is then sought directly in "Help". There
        // is no step to "English" on the user's side: a missing copy leads straight to the
        // program's folders.
        if (folderName.HasText())
            user.AppendFolder(folderName, false, false);
        candidate = CandidateIn(user, name, extension);
        if (IsReadableFile(candidate))
            return candidate;
    }
    // Not tested for existence; the caller has to check the result.
    candidate = CandidateIn(number >= 0 ? LanguageFolder(number) : ProgramHelpFolder(), name, extension);
    return candidate;
}

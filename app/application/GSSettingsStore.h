#pragma once
// The settings store and the program's folders, as far as the start-up of the string tables and
// the language resources need them.
//
// A setting is a text addressed by (section, key); the empty section is the default section.
// Settings live in memory for the run of the program: the lasting store in the user's settings
// folder takes their place behind these same operations.
//
// Folders are GSFileSpec values that point into the folder: the folder's path with a final '/'
// and an empty file-name part, so that SetFileName gives a file inside it and AppendFolder a
// folder below it.

#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"
#include "ui/files/GSFileSpec.h"

#include <cstdint>

// ---- settings ----------------------------------------------------------------------------------

// The text of a setting; empty when it is missing. Sections and keys compare case-sensitively.
GSString GetSettingString(const GSString& section, const GSString& key);
// Stores a setting (a new section or key is added).
void WriteSettingString(const GSString& section, const GSString& key, const GSString& text);
// Removes one setting; 1 when something was removed, else 0.
GSStatus DeleteSetting(const GSString& section, const GSString& key);
// The index-th setting of a section in order (0 when it exists); past the end 1, with name and
// value emptied.
GSStatus EnumSetting(const GSString& section, std::int32_t index, GSString& name, GSString& value);
// Forgets every setting.
void ClearSettings();

// ---- folders ---------------------------------------------------------------------------------------

// The folder of the running program.
GSFileSpec GetProgramFolder();
// Puts the program's data folders (the help and language folders, "Hlp") below another folder
// instead of the program's own (an empty spec returns to the program's folder). For tools and
// tests that run the program's services on a prepared folder. The spec's whole path names the
// folder.
void SetProgramFolder(const GSFileSpec& folder);
// The user settings folder (the spec's whole path names it); empty until it is set. Its "Help"
// folder can hold the user's copies of language files, which are found before the program's.
GSFileSpec GetSettingsFolder();
void SetSettingsFolder(const GSFileSpec& folder);

// The name of a language's folder: "English" for 1 and every number without a folder of its
// own, "Deutsch" for 2 and so on; empty for a negative number; 0 stands for the application's
// current language.
GSString LanguageFolderName(std::int32_t number);
// The program's help folder "Hlp" with the language's folder inside it when that exists, else
// with "English"; for a negative number the help folder itself (the languages root folder).
GSFileSpec LanguageFolder(std::int32_t number);
// A language file: the user's copy in the "Help" folder of the settings folder when there is one,
// else the program's (LanguageFolder of the number; the help folder itself for a negative
// number). The extension is given to the name when it is not empty and the name lacks it. The
// found file, or the last candidate tried.
GSFileSpec FindLanguageFile(std::int32_t number, const GSString& name, const GSString& extension);

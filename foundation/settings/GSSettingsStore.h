#pragma once
// The settings store and the program's folders.
//
// A setting is addressed by (section, key); the empty section is the default section
// "Settings". Settings live in one of two places, chosen once per run (UsesSettingsFile):
//
// - The settings store: a file of the program's own in $XDG_CONFIG_HOME/Quillmere/ (by default
//   ~/.config/Quillmere/), shared by every running copy of the program. Values keep their kinds:
//   numbers and texts, and reading a text as a number finds nothing. Section and key names ignore
//   the letter case of ASCII letters. Every change is stored at once (see
//   platform/settings/SettingsStore.h), so running programs never lose each other's changes.
// - The settings file of a portable installation: when a folder "UserSettings" (or else
//   "QuillmereSettings") exists beside the program, the file "Quillmere.xml" in it holds the
//   settings as a key-value tree of texts (sections below the root "root", keys below them). It
//   is read on first use and written back by SaveSettingsTree when the program ends.
//
// Long byte settings (above 1024 bytes) are kept in side files ("<section><key>.pls") in the
// user settings folder in both places.
//
// When the settings store's file cannot be used (no configuration folder, a folder that cannot be
// made, a file that cannot be read or replaced), the settings of the run live in memory alone and
// nothing is stored; the start-up tells the user so (DamagedSettingsNotice). No portable folder is
// ever made for want of a usable configuration folder.
//
// Folders are GSFileSpec values that point into the folder: the folder's path with a final '/'
// and an empty file-name part, so that SetFileName gives a file inside it and AppendFolder a
// folder below it.

#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <string>

class GSKeyValueTree;
template <class T> class GSDynaArray;
namespace platform {
class SettingsStore;
}

// ---- where settings live -----------------------------------------------------------------------------

// 1 when the settings of this run live in the portable settings file, 0 for the settings store.
// Decided on the first call from the folders beside the program.
std::int16_t UsesSettingsFile();
// Sets the storage mode: 0 the settings store, 1 the settings file, 2 decide again on the next
// use (command-line mode "settings", tests). The portable settings tree is read again on its next
// use (unsaved changes are dropped).
void SetStorageMode(std::int16_t mode);
// The settings store of this run: on its file, or in memory when no place for the file can be
// told (no home folder) or the file cannot be used.
platform::SettingsStore* GetSettingsStore();
// Puts the settings store on another file (tools, tests; before other threads use settings); an
// empty path returns to the standard place.
void SetSettingsStorePath(const std::string& path);
// The settings store's file ("" when there is none).
std::string GetSettingsStorePath();
// The portable settings file: "Quillmere.xml" in the settings folder (or, before the folders are
// fixed, in the folder that chose the file mode).
GSFileSpec GetSettingsFilePath();
// The portable mode's settings tree, loaded from the settings file on first use (the default
// section under the empty name). Null when it cannot be made.
GSKeyValueTree* GetSettingsTree();
// Portable mode: writes the settings tree to the settings file when it changed. Runs when the
// program ends; nothing in store mode, where every change is stored at once. Answers the text
// that tells the user the settings could not be saved (empty when they were, or need not be).
GSString SaveSettingsTree();
// At start-up: reads the settings and, when they cannot be read or changes cannot be saved,
// answers the text that tells the user so, once (empty when all is well). A damaged settings
// store file is moved aside at once; a damaged portable settings file when the settings are
// saved. A store file that cannot be read or replaced is left as it is, and the settings of the
// run move to memory.
GSString DamagedSettingsNotice();
// Forgets every setting: from now on the settings of this process live in an empty store of its
// own (in a temporary folder removed at exit), and the portable tree is emptied without saving.
// The user's settings are never touched. For tests and tools, before other threads use settings.
void ClearSettings();

// ---- settings ----------------------------------------------------------------------------------

// A 32-bit integer; the fallback when it is missing or, in the settings store, not a number. The
// portable file's texts read as their leading decimal integer.
std::int32_t GetSettingInt(const GSString& section, const GSString& key, std::int32_t fallback);
void WriteSettingInt(const GSString& section, const GSString& key, std::int32_t value);
// The text of a setting; empty when it is missing or, in the settings store, not a text.
GSString GetSettingString(const GSString& section, const GSString& key);
// Stores a text (a new section or key is added).
void WriteSettingString(const GSString& section, const GSString& key, const GSString& text);
// Bytes: lowercase hexadecimal text up to 1024 bytes, a side file beyond. Reading empties the
// array first; a text of odd length or a missing or damaged side file gives no bytes.
void GetSettingBytes(const GSString& section, const GSString& key, GSDynaArray<unsigned char>& bytes);
void WriteSettingBytes(const GSString& section, const GSString& key, const GSDynaArray<unsigned char>& bytes);
// Removes one setting; true when something was removed.
bool DeleteSetting(const GSString& section, const GSString& key);
// Removes a whole section (not one that has sections below it); true when it was removed.
bool DeleteSettingSection(const GSString& section);
// Removes every setting of the section whose key begins with the prefix; the number removed.
std::int32_t DeleteSettingsWithPrefix(const GSString& section, const GSString& prefix);
// The index-th entry (0 when it exists; past the end 1, with name and value emptied). An entry
// is a setting of the section in order, its value as text (numbers in decimal); with an empty
// section the settings store lists its section names (values empty), the portable file the
// settings of the default section.
[[nodiscard]] GSStatus EnumSetting(const GSString& section, std::int32_t index, GSString& name,
                                   GSString& value);
// The side file of a long byte setting: the section and key joined, cut to 26 bytes, with
// ".pls" (a '/' or NUL in the name becomes '_'). For writing it lies in the user settings folder;
// with search, the first existing one of the user settings folder and the defaults folder.
GSFileSpec GetSideFilePath(const GSString& section, const GSString& key, bool search);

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
// Fixes the user settings folder when it is still empty (a step of the framework services'
// start-up): in the settings store's mode the folder of the settings store ("Quillmere" in the
// user's configuration folder), created when missing; when it cannot be made (or there is no
// configuration folder) none, and the settings of the run live in memory. In the portable mode the
// folder "UserSettings" beside the program when it exists, else "QuillmereSettings" there, created
// when missing.
void SetUpSettingsFolder();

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

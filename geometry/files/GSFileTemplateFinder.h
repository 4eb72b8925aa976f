#pragma once
// Collecting the files a feature offers from a named subfolder of the program's data folders:
// document templates, loader files, scripts, colour profiles, stamp pictures. The finder looks into
// the same subfolder of the program folder, the shared application data folder and the user
// settings folder, descends into subfolders to a set depth (never into one named exactly "old"),
// asks the owning class which files it wants, and lists each file once, with a display name.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/string/GSString.h"

#include <cstdint>

// A file with its display name: its name without the extension, translated through the string
// tables.
class GSNamedFileSpec
{
public:
    GSNamedFileSpec() = default;
    explicit GSNamedFileSpec(const GSFileSpec& spec);
    GSNamedFileSpec& operator=(const GSFileSpec& spec);

    GSFileSpec spec;
    GSString name;
};

// The natural order of the display names (digits by value), for sorting.
int CompareNamedFileSpecs(const GSNamedFileSpec& a, const GSNamedFileSpec& b);

class GSFileTemplateFinder
{
public:
    GSFileTemplateFinder() = default;
    virtual ~GSFileTemplateFinder() = default;

    // True for a file the owner wants (folders not descended into are asked too).
    virtual bool AcceptsFile(const GSFileSpec& file) = 0;

    // Appends the accepted files of the subfolder in the program folder, the shared data folder
    // and the user settings folder (a folder that cannot be found is skipped); sorted by display
    // name with the sort flag. 0, or 1 when an entry could not be added for lack of memory.
    [[nodiscard]] GSStatus FindFiles(GSDynaArray<GSNamedFileSpec>& entries);
    // The entries of one folder (the spec's folder part), descending while depth remains.
    [[nodiscard]] GSStatus ScanFolder(const GSFileSpec& folder, GSDynaArray<GSNamedFileSpec>& entries);

    GSString subfolderName;
    std::int32_t maximumDepth = 0;
    std::int32_t remainingDepth = 0;
    std::int16_t sortFlag = 0;
};

// The shared application data folder: "Quillmere" in $XDG_DATA_HOME (else ~/.local/share); an
// empty spec when neither is known. The spec's whole path names the folder.
GSFileSpec GetSharedDataFolder();

// The search for the program's data files.

#include "foundation/services/GSDataFileSearch.h"

#include "foundation/settings/GSSettingsStore.h"

namespace {

// The folder is taken by value, so the caller's spec keeps its path while the copy gets the file
// name.
GSFileSpec DataFileIn(GSFileSpec folder, const GSString& name, const GSString& patterns)
{
    folder.SetFileName(name);
    if (patterns.HasText())
        folder.SetExtensionFromPattern(patterns);
    return folder;
}

} // namespace

GSFileSpec FindDataFile(bool search, const GSString& name, const GSString& patterns)
{
    if (!search) {
        // Existence is not tested here, so the result may name a file that is yet to be written.
        GSFileSpec settings = GetSettingsFolder();
        return settings.IsSet() ? DataFileIn(settings, name, patterns) : GSFileSpec();
    }
    GSFileSpec program = GetProgramFolder();
    GSFileSpec common = program;
    if (common.IsSet())
        (void)common.AppendFolder(GSString("Defaults"), false, false); // cannot fail without create
    const GSFileSpec folders[] = {program, common, GetSettingsFolder()};
    for (const GSFileSpec& folder : folders) {
        // An unknown program or settings folder is passed over, and the remaining ones are still
        // searched.
        if (!folder.IsSet())
            continue;
        GSFileSpec spec = DataFileIn(folder, name, patterns);
        if (spec.Exists() && !spec.IsFolder())
            return spec;
    }
    return GSFileSpec();
}

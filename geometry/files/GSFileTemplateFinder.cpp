// Finding the files of a feature in the program's data folders.

#include "geometry/files/GSFileTemplateFinder.h"

#include "foundation/file/GSDirectoryEnumerator.h"
#include "foundation/settings/GSSettingsStore.h"

#include <cstdlib>

namespace {

// A spec whose folder part is the folder named by a whole path and whose name is the pattern.
GSFileSpec InFolder(const GSString& folder, const GSString& name)
{
    GSString path = folder;
    // The length is tested first so that an empty path does not read before its start. The folders
    // /a and /a/ give the same result.
    if (path.Length() == 0 || path.CString()[path.Length() - 1] != '/')
        path += GSString("/");
    return GSFileSpec(path + name);
}

} // namespace

GSNamedFileSpec::GSNamedFileSpec(const GSFileSpec& file)
    : spec(file), name(LocalizedString(file.GetFileName(false)))
{
}

GSNamedFileSpec& GSNamedFileSpec::operator=(const GSFileSpec& file)
{
    spec = file;
    name = LocalizedString(file.GetFileName(false));
    return *this;
}

int CompareNamedFileSpecs(const GSNamedFileSpec& a, const GSNamedFileSpec& b)
{
    return a.name.CompareNatural(b.name, false);
}

GSFileSpec GetSharedDataFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts; a variable that is unset, empty or relative falls through to
    // the next choice.
    if (data && data[0] == '/')
        return GSFileSpec(GSString(data) + GSString("/Quillmere"));
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return GSFileSpec(GSString(home) + GSString("/.local/share/Quillmere"));
    return GSFileSpec();
}

GSStatus GSFileTemplateFinder::FindFiles(GSDynaArray<GSNamedFileSpec>& entries)
{
    GSStatus status = 0;
    // The order matters for duplicates: the entry found first stays in the list, so the program
    // folder comes before the other two.
    const GSFileSpec folders[3] = {GetProgramFolder(), GetSharedDataFolder(), GetSettingsFolder()};
    for (const GSFileSpec& folder : folders) {
        // An unknown folder has to be skipped here, because InFolder would turn an empty path into
        // one under the root.
        GSString path = folder.GetPath(true);
        if (path.Length() == 0)
            continue;
        GSFileSpec subfolder = InFolder(path, subfolderName);
        // ScanFolder counts this member down, so it is set anew for each of the three folders.
        remainingDepth = maximumDepth;
        status |= ScanFolder(InFolder(subfolder.GetPath(true), "*"), entries);
    }
    if (sortFlag)
        entries.Sort(CompareNamedFileSpecs);
    return status != 0 ? 1 : 0;
}

GSStatus GSFileTemplateFinder::ScanFolder(const GSFileSpec& folder, GSDynaArray<GSNamedFileSpec>& entries)
{
    GSStatus result = 0;
    GSFileSpec pattern = folder;
    pattern.SetFileName("*");
    GSDirectoryEnumerator enumerator(0, pattern);
    GSFileSpec entry;
    for (GSStatus status = enumerator.FindFirst(pattern, entry); status == 0;
         status = enumerator.FindNext(entry)) {
        const bool isFolder = (enumerator.GetCurrentInfo().flags & GSFileInfo::kFolder) != 0;
        // A negative depth does not reach 0 on the way down and so sets no limit. A folder left
        // out here, by depth or by name, goes on to AcceptsFile like a file.
        if (remainingDepth != 0 && isFolder && entry.GetFileName(true).Compare(GSString("old")) != 0) {
            const std::int32_t saved = remainingDepth;
            --remainingDepth;
            result |= ScanFolder(InFolder(entry.GetPath(true), "*"), entries);
            // Sibling folders get the same depth: with 2 left, each subfolder is scanned with 1.
            remainingDepth = saved;
            continue;
        }
        if (!AcceptsFile(entry))
            continue;
        bool known = false;
        // The search also covers entries the caller had in the array before the call.
        for (std::int64_t i = entries.Count() - 1; i >= 0 && !known; --i)
            known = entries[i].spec.IsSameFile(entry);
        if (!known && entries.Append(GSNamedFileSpec(entry)) != 0)
            result = 1;
    }
    return result;
}

/*
 * Turns profile names into files on disk and keeps a cached list of the profiles found in the
 * system's colour folders. Both jobs start from the folder lists, which are built anew from the
 * environment and the program's own folders on each call. A name search walks those folders until
 * a file matches, while a listing reads the header of each candidate and keeps those that parse.
 * The cached list is shared by all threads and is touched only under its mutex. Listing refreshes
 * it first, copies the matches out under the lock, then appends the data-folder profiles, which
 * are never cached.
 */
#include "colour/icc/GSICCProfileFiles.h"

#include "colour/icc/GSICCProfileReader.h"
#include "colour/icc/GSICCProfile_p.h"
#include "foundation/services/GSDataFileSearch.h"
#include "foundation/settings/GSSettingsStore.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// How deep below a colour folder profiles are looked for.
constexpr int kMaxFolderDepth = 8;
// The refresh interval of the installed list.
constexpr std::int64_t kRefreshMilliseconds = 5001;

// The shared state of the installed list; lock guards the other three members. The valid flag is
// separate from lastRefresh because the clock's zero point is arbitrary, so a time of 0 could not
// reliably mean "never filled".
struct InstalledList
{
    std::mutex lock;
    GSDynaArray<GSICCProfileDesc> profiles{0, -100};
    std::int64_t lastRefresh = 0;
    bool valid = false;
};

// Created on first use, which C++ makes thread-safe, and never deleted, so the list can still be
// used while other static objects are destroyed at exit.
InstalledList& Installed()
{
    static InstalledList* list = new InstalledList();
    return *list;
}

// The steady clock never runs backwards, so a change of the system time neither blocks nor forces
// a refresh. Its values are good only for differences.
std::int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string EnvironmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
bool IsFolder(const fs::path& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

GSString PathText(const fs::path& path)
{
    return GSString(path.string().c_str());
}

// The extension test of listed profiles (".icc" and ".icm" in any letter case).
bool HasProfileExtension(const fs::path& path)
{
    // Folds only A to Z, so the result does not depend on the locale: "Press.ICM" gives ".icm" and
    // passes.
    std::string extension = path.extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension == ".icc" || extension == ".icm";
}

// The colour folders in search order (existing ones only).
std::vector<fs::path> ColorFolders()
{
    std::vector<fs::path> folders;
    // Duplicates are found by comparing paths as written, without resolving links. The first
    // occurrence keeps its place, which matters because earlier folders win in a name search.
    auto add = [&folders](const fs::path& path) {
        if (path.empty() || !IsFolder(path))
            return;
        for (const fs::path& known : folders)
            if (known == path)
                return;
        folders.push_back(path);
    };
    std::string home = EnvironmentText("HOME");
    std::string dataHome = EnvironmentText("XDG_DATA_HOME");
    // With XDG_DATA_HOME unset and HOME "/home/u" this gives "/home/u/.local/share". With both
    // unset, no per-user folder is added.
    if (dataHome.empty() && !home.empty())
        dataHome = home + "/.local/share";
    if (!dataHome.empty())
        add(fs::path(dataHome) / "icc");
    if (!home.empty())
        add(fs::path(home) / ".color" / "icc");
    std::string dataDirs = EnvironmentText("XDG_DATA_DIRS");
    if (dataDirs.empty())
        dataDirs = "/usr/local/share:/usr/share";
    // Splits at colons. For the 27-character default the first ':' is at 16, giving
    // "/usr/local/share" and start 17; the second round finds no colon, takes "/usr/share" and
    // sets start to 28, which ends the loop. An empty piece, as after a trailing colon, and a
    // relative one are skipped.
    std::size_t start = 0;
    while (start <= dataDirs.size()) {
        std::size_t end = dataDirs.find(':', start);
        if (end == std::string::npos)
            end = dataDirs.size();
        std::string folder = dataDirs.substr(start, end - start);
        if (!folder.empty() && folder.front() == '/')
            add(fs::path(folder) / "color" / "icc");
        start = end + 1;
    }
    return folders;
}

// The program's "ICCProfiles" data folders: in the program folder, the common data folder (the
// program's "Defaults" folder) and the user settings folder.
std::vector<fs::path> DataFolders()
{
    // The order of the bases is the search order, so the program folder comes before "Defaults"
    // and the user settings folder last.
    std::vector<fs::path> bases;
    GSFileSpec program = GetProgramFolder();
    if (program.IsSet()) {
        bases.push_back(fs::path(program.Path().CString()));
        bases.push_back(fs::path(program.Path().CString()) / "Defaults");
    }
    GSFileSpec settings = GetSettingsFolder();
    if (settings.IsSet())
        bases.push_back(fs::path(settings.Path().CString()));
    std::vector<fs::path> folders;
    for (const fs::path& base : bases) {
        fs::path folder = base / "ICCProfiles";
        if (IsFolder(folder))
            folders.push_back(folder);
    }
    return folders;
}

// The path, or the path with ".icc" or ".icm" in place of its extension, that names a regular file.
bool FindWithExtension(fs::path& path)
{
    // Works on a copy, because FindWithICCExtension changes its argument even when it fails; path
    // is replaced only on success.
    GSFileSpec spec(PathText(path));
    if (!FindWithICCExtension(spec))
        return false;
    path = fs::path(spec.Path().CString());
    return true;
}

// Looks for a base name in a folder and its subfolders.
bool FindInFolder(const fs::path& folder, const fs::path& name, fs::path& found)
{
    // The folder itself is tried before its subfolders, so a file at the top wins over one of the
    // same name deeper down. Among subfolders the walk's order decides, and the file system leaves
    // that order open.
    fs::path candidate = folder / name;
    if (FindWithExtension(candidate)) {
        found = candidate;
        return true;
    }
    std::error_code error;
    // Unreadable subfolders are skipped rather than ending the walk. If the folder itself cannot
    // be opened, error is set and the loop never runs.
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        // Direct children have depth 0, so the deepest folder tried has depth 7 and a file in it
        // depth 8. That is the same reach as in RefreshInstalledProfiles, which lists files up to
        // depth 8.
        if (it.depth() >= kMaxFolderDepth) {
            it.disable_recursion_pending();
            continue;
        }
        // Follows links, so a linked folder is tried too, but the iterator does not descend into
        // it. An error set here does not end the loop, as the next increment overwrites it.
        if (!it->is_directory(error))
            continue;
        candidate = it->path() / name;
        if (FindWithExtension(candidate)) {
            found = candidate;
            return true;
        }
    }
    return false;
}

// A listed record of a profile file, or false when the file holds no valid profile (or fails a
// filter).
[[nodiscard]] bool DescribeProfile(const fs::path& path, std::uint32_t colorSpace, std::uint32_t deviceClass,
                                   bool nameFallback, GSICCProfileDesc& out)
{
    GSFileSpec spec(PathText(path));
    GSICCProfileReader reader(spec);
    // A size of 0 is the reader's sign that no valid header was read. The reference points into
    // the reader, so it must not outlive it.
    const GSICCHeader& header = reader.ReadHeader();
    if (header.size == 0)
        return false;
    // A filter of 0 lets any value pass. Testing before the description is read saves that work
    // for rejected files, and out stays untouched for them.
    if ((colorSpace != 0 && header.colorSpace != colorSpace) ||
        (deviceClass != 0 && header.deviceClass != deviceClass))
        return false;
    out.name = spec.Path();
    out.description = reader.ReadDescription();
    if (nameFallback && out.description.Length() == 0)
        out.description = PathText(path.filename());
    out.deviceClass = header.deviceClass;
    out.colorSpace = header.colorSpace;
    out.file = spec;
    return true;
}

} // namespace

GSDynaArray<GSString> GetColorProfileFolders()
{
    GSDynaArray<GSString> list(0, -100);
    for (const fs::path& folder : ColorFolders())
        // A list without a result: a folder that cannot be stored is missing from it.
        (void)list.Append(PathText(folder));
    return list;
}

bool FindWithICCExtension(GSFileSpec& spec)
{
    // For "press" the forms tried are "press", "press.icc" and "press.icm". For "press.icc" the
    // second step is skipped, since that very path has just been tested.
    if (!spec.IsSet())
        return false;
    if (IsRegularFile(fs::path(spec.Path().CString())))
        return true;
    GSString extension = spec.GetExtension();
    if (extension.CompareNoCase(GSString(".icc")) != 0) {
        spec.SetExtension(GSString(".icc"));
        if (IsRegularFile(fs::path(spec.Path().CString())))
            return true;
    }
    if (spec.GetExtension().CompareNoCase(GSString(".icm")) == 0)
        return false;
    spec.SetExtension(GSString(".icm"));
    return IsRegularFile(fs::path(spec.Path().CString()));
}

GSFileSpec ResolveProfileFile(const GSString& name)
{
    return FindProfileFile(name);
}

GSFileSpec FindProfileFile(const GSString& name)
{
    // Three kinds of name are handled in turn: the standard CMYK name, a path, and a base name.
    // The standard name must match exactly, letter case included.
    if (name.Length() == 0)
        return GSFileSpec();
    std::string text(name.ByteView());
    if (text == gs::icc::kStandardCMYKName) {
        // The program's data file (program folder, common data folder, user settings folder), else
        // an installed copy.
        GSFileSpec data = FindDataFile(true, GSString(gs::icc::kStandardCMYKFile), GSString());
        if (data.IsSet())
            return data;
        fs::path found;
        for (const fs::path& folder : ColorFolders())
            if (FindInFolder(folder, fs::path(gs::icc::kStandardCMYKFile), found))
                return GSFileSpec(PathText(found));
        return GSFileSpec();
    }
    // A path is taken as it is (or with the other profile extensions), never inside the folders.
    if (text.find('/') != std::string::npos) {
        // The spec may have been changed by a failed search, so an empty one is returned in that
        // case.
        GSFileSpec spec(name);
        return FindWithICCExtension(spec) ? spec : GSFileSpec();
    }
    fs::path base(text);
    fs::path found;
    // Colour folders come before data folders, so an installed profile hides one of the same name
    // that comes with the program.
    for (const fs::path& folder : ColorFolders())
        if (FindInFolder(folder, base, found))
            return GSFileSpec(PathText(found));
    for (const fs::path& folder : DataFolders())
        if (FindInFolder(folder, base, found))
            return GSFileSpec(PathText(found));
    return GSFileSpec();
}

// Only the flag is cleared; the old entries stay in place until the next refresh removes them.
void InvalidateInstalledProfiles()
{
    InstalledList& list = Installed();
    std::lock_guard<std::mutex> guard(list.lock);
    list.valid = false;
}

// The lock is held for the whole scan, so other threads wait for the finished list instead of
// seeing a half-filled one. The mutex is not recursive: callers must not hold it.
void RefreshInstalledProfiles()
{
    InstalledList& list = Installed();
    std::lock_guard<std::mutex> guard(list.lock);
    std::int64_t now = NowMilliseconds();
    // Whole milliseconds are compared, so a list 5000 ms old is kept and one 5001 ms old is
    // refilled.
    if (list.valid && now - list.lastRefresh < kRefreshMilliseconds)
        return;
    list.profiles.RemoveAll();
    for (const fs::path& folder : ColorFolders()) {
        std::error_code error;
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        std::vector<fs::path> files;
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            // Only the descent stops here; a file at this depth is still listed.
            if (it.depth() >= kMaxFolderDepth)
                it.disable_recursion_pending();
            // A separate error code keeps a failed query of one entry apart from the state of the
            // walk; that entry is just left out.
            std::error_code kind;
            if (it->is_regular_file(kind) && HasProfileExtension(it->path()))
                files.push_back(it->path());
        }
        // Sorting makes the list independent of directory order. It is done per folder, so the
        // folders' own search order is kept.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            GSICCProfileDesc desc;
            if (DescribeProfile(file, 0, 0, true, desc))
                // As for the folders: a profile that cannot be stored is missing from the list.
                (void)list.profiles.Append(desc);
        }
    }
    // The time is taken again after the scan, so a slow scan does not use up part of the interval.
    list.lastRefresh = NowMilliseconds();
    list.valid = true;
}

void AddProfilesFromDataFolders(std::uint32_t colorSpace, std::uint32_t deviceClass,
                                GSDynaArray<GSICCProfileDesc>& out)
{
    for (const fs::path& folder : DataFolders()) {
        std::error_code error;
        std::vector<fs::path> files;
        // Reads only the top level and tests no extension; entries without a valid profile header
        // are dropped by DescribeProfile.
        for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
             it.increment(error))
            files.push_back(it->path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            GSICCProfileDesc desc;
            if (DescribeProfile(file, colorSpace, deviceClass, false, desc))
                (void)out.Append(desc); // missing when it cannot be stored (see above)
        }
    }
}

GSDynaArray<GSICCProfileDesc> ListInstalledProfiles(std::uint32_t colorSpace, std::uint32_t deviceClass)
{
    // Must run before the lock below is taken, as it locks the same mutex.
    RefreshInstalledProfiles();
    GSDynaArray<GSICCProfileDesc> result(0, -100);
    {
        // The block ends the lock before the data folders are read, so that disk work does not
        // hold up other threads. The entries are copied, because the shared list may be refilled
        // as soon as the lock is gone.
        InstalledList& list = Installed();
        std::lock_guard<std::mutex> guard(list.lock);
        (void)result.SetMinimumCapacity(list.profiles.Count()); // a head start only
        for (const GSICCProfileDesc& desc : list.profiles)
            if ((colorSpace == 0 || desc.colorSpace == colorSpace) &&
                (deviceClass == 0 || desc.deviceClass == deviceClass))
                (void)result.Append(desc); // missing when it cannot be stored (see above)
    }
    AddProfilesFromDataFolders(colorSpace, deviceClass, result);
    return result;
}

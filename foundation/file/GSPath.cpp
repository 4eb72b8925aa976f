// Path text helpers and the program's current folder.

#include "foundation/file/GSPath.h"

#include "platform/file/FileSystem.h"

#include <mutex>
#include <string>

namespace {

constexpr char kSeparator = '/';

std::int64_t LastSeparator(const GSString& path)
{
    return path.FindLastChar(kSeparator);
}

// The current folder with its trailing separator; "" while unknown. Read from the process the
// first time it is needed.
std::mutex g_currentFolderLock;
std::string g_currentFolder;
bool g_currentFolderKnown = false;

std::string CurrentFolderText()
{
    std::lock_guard<std::mutex> lock(g_currentFolderLock);
    if (!g_currentFolderKnown) {
        g_currentFolder = platform::CurrentFolder();
        g_currentFolderKnown = true;
    }
    return g_currentFolder;
}

} // namespace

std::int64_t GSPathExtensionStart(const GSString& path)
{
    if (path.IsNull())
        return -1;
    std::int64_t length = path.Length();
    std::int64_t dot = path.FindLastChar('.');
    if (dot < 0 || dot < LastSeparator(path))
        return length;
    return dot;
}

GSString GSPathGetExtension(const GSString& path)
{
    std::int64_t start = GSPathExtensionStart(path);
    if (start < 0 || start >= path.Length())
        return GSString();
    return path.Substring(start);
}

GSString GSPathRemoveExtension(const GSString& path)
{
    std::int64_t start = GSPathExtensionStart(path);
    if (start < 0)
        return path;
    return start == path.Length() ? path : path.Substring(0, start);
}

void GSPathReplaceExtension(GSString& path, const GSString& ext)
{
    if (path.IsNull()) {
        path = ext;
        return;
    }
    std::int64_t start = GSPathExtensionStart(path);
    // No path rather than a wrong one when the new path cannot be stored.
    if ((start < path.Length() && path.Delete(start) != 0) || path.Append(ext) != 0)
        path = GSString();
}

GSString GSPathWithExtension(const GSString& path, const GSString& ext)
{
    GSString copy = path;
    GSPathReplaceExtension(copy, ext);
    return copy;
}

GSString GSPathGetFileName(const GSString& path)
{
    std::int64_t separator = LastSeparator(path);
    if (separator < 0)
        return path;
    if (separator + 1 >= path.Length())
        return GSString();
    return path.Substring(separator + 1);
}

GSString GSPathGetFolder(const GSString& path)
{
    std::int64_t separator = LastSeparator(path);
    if (separator < 0)
        return GSString();
    return path.Substring(0, separator + 1);
}

void GSPathAppendComponent(GSString& path, const GSString& name)
{
    if (!path.HasText())
        path = GSGetCurrentFolder().Path();
    if (!path.HasText()) {
        path = name;
        return;
    }
    GSPathEnsureTrailingBackslash(path);
    // No path rather than a wrong one when the joined path cannot be stored.
    if (!GSPathHasTrailingBackslash(path) || path.Append(name) != 0)
        path = GSString();
}

GSString GSPathJoin(const GSString& path, const GSString& name)
{
    GSString copy = path;
    GSPathAppendComponent(copy, name);
    return copy;
}

void GSPathEnsureTrailingBackslash(GSString& path)
{
    // A separator that cannot be stored leaves the path as it was; GSPathHasTrailingBackslash tells.
    if (!GSPathHasTrailingBackslash(path))
        (void)path.AppendChar(kSeparator);
}

bool GSPathHasTrailingBackslash(const GSString& path)
{
    return path.HasText() && path.LastByte() == static_cast<unsigned char>(kSeparator);
}

void GSPathRemoveTrailingBackslash(GSString& path)
{
    // A separator that cannot be taken off stays; the path names the same folder either way.
    if (GSPathHasTrailingBackslash(path))
        (void)path.Delete(path.Length() - 1, 1);
}

GSFileSpec GSGetCurrentFolder()
{
    std::string folder = CurrentFolderText();
    if (folder.empty())
        return GSFileSpec();
    if (folder.back() != kSeparator)
        folder += kSeparator;
    return GSFileSpec(GSString(folder.data(), static_cast<std::int64_t>(folder.size()), -2));
}

GSStatus GSSetCurrentFolder(const GSFileSpec& spec)
{
    std::string folder = std::string(spec.GetPath(false).ByteView());
    if (folder.empty())
        return 0;
    if (folder[0] != kSeparator)
        folder = CurrentFolderText() + folder;
    platform::FileStatus status;
    if (platform::GetFileStatus(folder, status) != 0 || !status.isFolder)
        return 1;
    if (folder.back() != kSeparator)
        folder += kSeparator;
    std::lock_guard<std::mutex> lock(g_currentFolderLock);
    g_currentFolder = folder;
    g_currentFolderKnown = true;
    return 0;
}

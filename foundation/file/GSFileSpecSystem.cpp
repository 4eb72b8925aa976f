// The operations of a file spec that consult or change the file system: information, folders,
// temporary and unique names, copying, renaming, replacing and deleting, links, error reports.

#include "foundation/file/GSFileSpec.h"

#include "foundation/file/GSFile.h"
#include "foundation/services/GSMessageLog.h"
#include "platform/file/FileSystem.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>

namespace {

GSDate DateOf(const platform::FileTime& time)
{
    GSDate date(time.seconds, true);
    date.milliseconds = static_cast<std::uint16_t>(time.nanoseconds / 1000000);
    return date;
}

void SetErrorText(GSString* errorText, int error)
{
    if (errorText)
        *errorText = error ? GSFileSpec::ErrnoText(error) : GSString();
}

// Trailing decimal digits of a name: their start, or npos when the name does not end in one.
std::size_t TrailingDigitsStart(std::string_view name)
{
    std::size_t start = name.size();
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    return start == name.size() ? std::string_view::npos : start;
}

} // namespace

// ---- information ----------------------------------------------------------------------------------

GSStatus GSFileSpec::GetFileInfo(GSFileInfo& info) const
{
    info.valid = 0;
    platform::FileStatus status;
    if (platform::GetFileStatus(std::string(m_path.ByteView()), status) != 0)
        return 1;
    info.valid = 1;
    info.created = DateOf(status.created);
    info.modified = DateOf(status.modified);
    info.accessed = DateOf(status.accessed);
    info.flags &= ~(GSFileInfo::kReadOnly | GSFileInfo::kHidden | GSFileInfo::kSystem | GSFileInfo::kFolder);
    if (status.readOnly)
        info.flags |= GSFileInfo::kReadOnly;
    if (status.hidden)
        info.flags |= GSFileInfo::kHidden;
    if (status.isFolder)
        info.flags |= GSFileInfo::kFolder;
    return 0;
}

bool GSFileSpec::SetFileInfo(const GSFileInfo& info, GSString* errorText) const
{
    if (errorText)
        *errorText = GSString();
    if (!info.valid)
        return true;
    std::string path = std::string(m_path.ByteView());
    platform::FileStatus status;
    if (platform::GetFileStatus(path, status) != 0)
        return true;
    bool failed = false;
    // The times go back with the precision the record keeps (whole seconds and milliseconds).
    auto toFileTime = [](const GSDate& date, const platform::FileTime& current) {
        GSDate currentDate = DateOf(current);
        if (currentDate.IsEqual(date))
            return current;
        std::tm parts{};
        parts.tm_year = date.year - 1900;
        parts.tm_mon = date.month - 1;
        parts.tm_mday = date.day;
        parts.tm_hour = date.hour;
        parts.tm_min = date.minute;
        parts.tm_sec = date.second;
        return platform::FileTime{static_cast<std::int64_t>(timegm(&parts)),
                                  static_cast<std::int32_t>(date.milliseconds) * 1000000};
    };
    if (platform::SetFileTimes(path, toFileTime(info.accessed, status.accessed),
                               toFileTime(info.modified, status.modified)) != 0)
        failed = true;
    bool wantReadOnly = (info.flags & GSFileInfo::kReadOnly) != 0;
    if (wantReadOnly != status.readOnly && platform::SetReadOnly(path, wantReadOnly) != 0)
        failed = true;
    return failed;
}

bool GSFileSpec::Exists() const
{
    GSFileInfo info;
    return GetFileInfo(info) == 0;
}

bool GSFileSpec::IsFolder() const
{
    GSFileInfo info;
    return IsSet() && GetFileInfo(info) == 0 && (info.flags & GSFileInfo::kFolder);
}

bool GSFileSpec::IsVisible() const
{
    GSFileInfo info;
    return !(GetFileInfo(info) == 0 && (info.flags & GSFileInfo::kHidden));
}

bool GSFileSpec::IsRootFolder() const
{
    GSString folder = GetPath(false);
    return folder.Length() == 0 || (folder.Length() == 1 && folder.ByteAt(0) == '/');
}

std::int64_t GSFileSpec::GetFileSize() const
{
    if (IsFolder())
        return -1;
    GSFile file(*this, 0);
    file.SetOpenMode("rb");
    if (file.OpenWorker() != 0)
        return -1;
    std::int64_t length = file.GetLength();
    (void)file.Close(); // a stream only read: the length decides
    return length;
}

// ---- changes --------------------------------------------------------------------------------------

GSStatus GSFileSpec::AppendFolder(const GSString& name, bool create, bool /*notify*/)
{
    GSString folder = GetPath(false);
    GSString subfolder = folder.Length() == 0 ? name : JoinPath(folder, name);
    if (create) {
        GSFileInfo info;
        GSFileSpec test(subfolder);
        if (test.GetFileInfo(info) != 0) {
            if (platform::CreateFolder(std::string(subfolder.ByteView())) != 0)
                return 1;
            // The "GSFileSpecDidCreateFolder" notification joins here with the file
            // notification centre.
        } else if (!(info.flags & GSFileInfo::kFolder)) {
            return 8;
        }
    }
    m_path = JoinPath(subfolder, GetFileName(true));
    return 0;
}

GSStatus GSFileSpec::CreateParentFolders() const
{
    if (IsRootFolder())
        return 0;
    GSFileSpec folder = GetParentFolder();
    GSFileInfo info;
    if (folder.GetFileInfo(info) == 0)
        return (info.flags & GSFileInfo::kFolder) ? 0 : 1;
    if (folder.IsSet() && folder.CreateParentFolders() != 0)
        return 1;
    GSFileSpec inside = folder;
    return inside.AppendFolder(folder.GetFileName(true), true, true) == 0 ? 0 : 1;
}

GSStatus GSFileSpec::CopyTo(const GSFileSpec& destination)
{
    std::string from = std::string(m_path.ByteView());
    std::string to = std::string(destination.m_path.ByteView());
    // Copying a file onto itself would empty it before reading it.
    if (IsSameFile(destination) || platform::IsSameFileOnDisk(from, to))
        return 1;
    GSFileInfo info;
    (void)GetFileInfo(info); // without the information (not valid) the copy keeps its own times
    GSFile source(*this, 0);
    source.SetOpenMode("rb");
    if (source.OpenWorker() != 0)
        return 1;
    GSFile target(destination, 0);
    target.SetOpenMode("wb");
    if (target.OpenWorker() != 0)
        return 1;
    GSStatus copied = source.CopyRestTo(target);
    // A failed copy is discarded: the target's worker removes what it wrote and keeps a file that
    // was there before untouched.
    GSStatus closed = target.Close(copied != 0);
    if ((copied | closed) != 0)
        return 1;
    (void)source.Close(); // a stream only read
    *this = destination;
    // The copy is complete; its times and read-only flag follow the original where the system
    // lets them.
    if (info.valid)
        (void)SetFileInfo(info);
    return 0;
}

GSStatus GSFileSpec::Rename(const GSString& newName, GSString* errorText)
{
    if (!IsSet()) {
        SetFileName(newName);
        SetErrorText(errorText, 0);
        return 0;
    }
    GSFileSpec renamed = *this;
    renamed.SetFileName(newName);
    int error =
        platform::RenameNoReplace(std::string(m_path.ByteView()), std::string(renamed.m_path.ByteView()));
    SetErrorText(errorText, error);
    if (error != 0)
        return 1;
    m_path = renamed.m_path;
    return 0;
}

GSStatus GSFileSpec::Replace(const GSFileSpec& target, bool deleteOld, GSString* errorText) const
{
    std::string from = std::string(m_path.ByteView());
    std::string to = std::string(target.m_path.ByteView());
    int error;
    if (deleteOld) {
        // The old target is gone once the new file stands under its name, in one step.
        error = platform::RenameReplacing(from, to);
    } else {
        error = platform::ExchangeFiles(from, to);
    }
    SetErrorText(errorText, error);
    return error == 0 ? 0 : 1;
}

GSStatus GSFileSpec::Delete(GSString* errorText) const
{
    if (errorText)
        *errorText = GSString();
    if (!IsSet())
        return 0;
    return platform::RemoveTree(std::string(m_path.ByteView())) == 0 ? 0 : 1;
}

bool GSFileSpec::IsFolderWritable() const
{
    std::string folder = std::string(GetPath(false).ByteView());
    if (folder.empty())
        folder = platform::CurrentFolder();
    std::string path;
    int descriptor = -1;
    if (platform::CreateUniqueFile(folder, "tmp", "tmpfile", path, descriptor) != 0)
        return false;
    int error = 0;
    std::FILE* stream = platform::StreamFromDescriptor(descriptor, "wb", error);
    if (stream)
        std::fclose(stream);
    // The folder took a file, which answers the question; removing the probe is best effort.
    (void)platform::RemoveFile(path);
    return true;
}

void GSFileSpec::ReportError(const GSString& format, const GSString& detail) const
{
    // A message cut for want of memory still goes out.
    GSString message;
    (void)message.AppendFormat(format, m_path);
    if (detail.Length() > 0) {
        (void)message.AppendCString(" (");
        (void)message.Append(detail);
        (void)message.AppendCString(")");
    }
    PostMessageNotification(message, GSString());
}

// ---- names ----------------------------------------------------------------------------------------

GSString GSFileSpec::MakeTempName()
{
    return GSString::FromUtf8("tmp" + platform::RandomNameCharacters(10));
}

GSStatus GSFileSpec::MakeTempFile()
{
    DropAttributes();
    m_path = GSString::FromUtf8(platform::TemporaryFolder() + "tmp" + platform::RandomNameCharacters(10));
    return 0;
}

GSStatus GSFileSpec::MakeTempFileInFolder(const GSString& extension)
{
    GSString folder = GetPath(false);
    GSString previous;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        GSString name = MakeTempName();
        if (name.EqualsBytesN(previous, -1) && name.AppendInteger(attempt) != 0)
            return 1;
        previous = name;
        if (name.Append(extension) != 0)
            return 1;
        m_path = JoinPath(folder, name);
        if (!Exists())
            return 0;
    }
    return 1;
}

void GSFileSpec::MakeUniqueTempName(const GSString& suffix)
{
    // No name at all rather than one that may belong to an existing file.
    if (MakeTempFileInFolder(suffix) != 0)
        m_path = GSString();
}

void GSFileSpec::MakeUniqueName(char separator)
{
    GSString folder = GetPath(false);
    GSString extension = GetExtension();
    std::string lastName = std::string(GetFileName(true).ByteView());
    std::int64_t counter = 0;
    GSFileSpec candidate = *this;
    // Each round takes the next number; a name that already carries one continues from it.
    for (int round = 0; round < 100000 && candidate.Exists(); ++round) {
        std::string stem = std::string(candidate.GetFileName(false).ByteView());
        std::size_t digits = TrailingDigitsStart(stem);
        if (digits != std::string::npos) {
            bool separated = separator == 0 || (digits > 0 && stem[digits - 1] == separator);
            if (separated && stem.size() - digits <= 9) {
                counter = std::stoll(stem.substr(digits));
                stem.erase(separator == 0 ? digits : digits - 1);
            }
        }
        if (separator != 0)
            stem += separator;
        ++counter;
        stem += std::to_string(counter);
        lastName = stem + std::string(extension.ByteView());
        candidate.m_path = JoinPath(folder, GSString::FromUtf8(lastName));
    }
    m_path = JoinPath(folder, GSString::FromUtf8(lastName));
}

GSString GSFileSpec::ErrnoText(int error)
{
    int number = 0;
    switch (error) {
    case ENOMEM:
        number = 49730;
        break;
    case EACCES:
        number = 49731;
        break;
    case EEXIST:
        number = 49732;
        break;
    case ENOSPC:
        number = 49733;
        break;
    case ENAMETOOLONG:
        number = 49734;
        break;
    case EINVAL:
        number = 49735;
        break;
    default:
        break;
    }
    GSString text;
    if (number)
        text = GSString(number);
    if (text.Length() == 0)
        (void)text.AppendInteger(error); // a number fits the string's own room: cannot fail
    return text;
}

// ---- links ----------------------------------------------------------------------------------------

bool GSFileSpec::ResolveLink(GSFileSpec* target, bool* isFolder) const
{
    std::string path = std::string(m_path.ByteView());
    platform::FileStatus status;
    if (platform::GetFileStatus(path, status) != 0 || !status.isSymbolicLink)
        return false;
    std::string finalPath;
    if (platform::FinalPath(path, finalPath) != 0 || finalPath == path)
        return false;
    if (target) {
        *target = GSFileSpec(GSString::FromUtf8(finalPath));
        bool folder = false;
        if (finalPath == "/") {
            // The root: the spec inside it gets the placeholder name.
            *target = GSFileSpec(GSString::FromUtf8("/a"));
            folder = true;
        } else if (target->IsFolder()) {
            (void)target->AppendFolder(target->GetFileName(true), false, false); // no create: always 0
            folder = true;
        }
        if (isFolder)
            *isFolder = folder;
    }
    return true;
}

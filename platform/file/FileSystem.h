#pragma once
// File system operations on UTF-8 POSIX paths. Every status is 0 for success or the error number
// (errno) of the failure. Nothing here changes the process's current folder.

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

// A point in time as seconds and nanoseconds since 1970-01-01 00:00 UTC.
struct FileTime
{
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;
};

struct FileStatus
{
    bool isFolder = false;
    bool isRegular = false; // a plain file (not a folder, device, pipe or socket)
    // No write permission bit is set for anybody (the mode bits decide, not whether the calling
    // user could write: tests and tools may run as root).
    bool readOnly = false;
    // The name begins with a dot.
    bool hidden = false;
    bool isSymbolicLink = false; // the path itself is a link (its target was described)
    std::int64_t size = 0;
    std::uint32_t permissions = 0; // the permission bits (07777)
    FileTime created;              // birth time where the file system keeps one, else the change time
    FileTime modified;
    FileTime accessed;
};

// Describes what a path names, following symbolic links; 0 or an error number (ENOENT).
[[nodiscard]] int GetFileStatus(const std::string& path, FileStatus& status);
// Opens a plain file for reading without waiting (a named pipe or a device in its place does not
// hold the caller up): the descriptor (close-on-exec) or -1 with the error in `error` (EISDIR
// for a folder, EINVAL for anything else that is not a plain file).
int OpenPlainFileForReading(const std::string& path, int& error);
// 0 when the path names a plain file that can be opened for reading, else the error number as
// OpenPlainFileForReading answers it.
[[nodiscard]] int CheckReadableFile(const std::string& path);
// True when something of that name exists (a dangling symbolic link included).
bool NameExists(const std::string& path);
// True when both paths exist and name the same file (device and inode).
bool IsSameFileOnDisk(const std::string& a, const std::string& b);
// The absolute path with every symbolic link, "." and ".." resolved.
[[nodiscard]] int FinalPath(const std::string& path, std::string& finalPath);

// Creates one folder (mode 0777 less the umask).
[[nodiscard]] int CreateFolder(const std::string& path);
// Removes a file, a symbolic link or an empty folder.
[[nodiscard]] int RemoveFile(const std::string& path);
// Removes a file, or a folder with everything inside it (links are removed, never followed).
[[nodiscard]] int RemoveTree(const std::string& path);

// Renames, replacing an existing file of the new name in one step.
[[nodiscard]] int RenameReplacing(const std::string& from, const std::string& to);
// Renames only when no file of the new name exists (EEXIST otherwise), in one step.
[[nodiscard]] int RenameNoReplace(const std::string& from, const std::string& to);
// Exchanges the names of two existing files so that neither name is ever missing.
[[nodiscard]] int ExchangeFiles(const std::string& a, const std::string& b);

// Creates a new file exclusively in a folder under the name prefix + 10 random characters
// (0-9, a-z) + suffix, drawing again while the name is taken; answers its path and an open
// read-write descriptor (close-on-exec).
[[nodiscard]] int CreateUniqueFile(const std::string& folder, const std::string& prefix,
                                   const std::string& suffix, std::string& path, int& descriptor);
// CreateUniqueFile with the new file locked (flock, exclusive) for as long as its descriptor, or
// the stream made from it, stays open, so that RemoveStaleUniqueFiles leaves it alone.
[[nodiscard]] int CreateUniqueLockedFile(const std::string& folder, const std::string& prefix,
                                         const std::string& suffix, std::string& path, int& descriptor);
// Removes the plain files of a folder that are named prefix + 10 characters from 0-9 and a-z +
// suffix (the names CreateUniqueFile gives) and that nobody holds locked: what writers that were
// killed half-way left behind. A file whose lock is taken is kept. The number removed.
int RemoveStaleUniqueFiles(const std::string& folder, const std::string& prefix, const std::string& suffix);
// Writes what the system holds of an open file to the disk (fsync); 0 or the error number.
[[nodiscard]] int SyncFile(int descriptor);
// Makes the folder's entries (a file created, renamed or removed in it) lasting; 0 or the error
// number. File systems that cannot sync a folder answer 0.
[[nodiscard]] int SyncFolder(const std::string& folder);
// A C stream over an open descriptor, which it then owns; null (and the descriptor closed) on
// failure, with the error number in `error`.
std::FILE* StreamFromDescriptor(int descriptor, const char* mode, int& error);
// fopen with close-on-exec; null on failure with the error number in `error`.
std::FILE* OpenFileStream(const std::string& path, const char* mode, int& error);
// Sets the permission bits of an open C stream's file.
[[nodiscard]] int SetStreamPermissions(std::FILE* stream, std::uint32_t permissions);

// n characters drawn from 0-9 and a-z with the system's random source.
std::string RandomNameCharacters(int n);

// The folder for temporary files ($TMPDIR when it names a folder, else /tmp), with a final '/'.
std::string TemporaryFolder();
// The process's current folder with a final '/' ("" when it cannot be told).
std::string CurrentFolder();

// Sets the last access and last write times.
[[nodiscard]] int SetFileTimes(const std::string& path, const FileTime& accessed, const FileTime& modified);
// Read-only clears every write permission bit; writable adds the owner's write bit.
[[nodiscard]] int SetReadOnly(const std::string& path, bool readOnly);

// The system's description of an error number in English, independent of the process locale
// ("Unknown error N" for numbers it does not know).
std::string ErrorDescription(int error);

} // namespace platform

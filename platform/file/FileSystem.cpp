/*
 * Wraps Linux and POSIX file calls so that failures come back as error numbers or plain empty
 * answers. Renames and exchanges first ask the kernel for the atomic form and fall back to hard
 * links, then to plain renames, where the file system lacks it. Unique files are created
 * exclusively under random names, and an advisory lock tells files still in use from leftovers:
 * the creator locks and then checks the name, while the cleaner locks, checks and removes. No
 * state is kept between calls, so these functions share only the file system itself.
 */
#include "platform/file/FileSystem.h"

#include "platform/file/FolderReader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// The nanoseconds stay below 1,000,000,000, so they fit the signed 32-bit field.
FileTime FromTimestamp(const struct statx_timestamp& t)
{
    return FileTime{t.tv_sec, static_cast<std::int32_t>(t.tv_nsec)};
}

// The file name part of a path (after the last '/').
std::string NamePart(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder part of a path including its final '/', or "" for a bare name.
std::string FolderPart(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The errors that a kernel or file system gives when it does not know a renameat2 flag. They lead
// the callers to their fallbacks; other errors are final.
bool IsUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// Links `existing` under a fresh name in its own folder; the name goes to `linkPath`.
[[nodiscard]] int LinkUnderFreshName(const std::string& existing, std::string& linkPath)
{
    // A hard link cannot cross file systems, so the new name goes beside the existing one.
    std::string folder = FolderPart(existing);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = folder + "tmp" + RandomNameCharacters(10);
        if (::link(existing.c_str(), candidate.c_str()) == 0) {
            linkPath = candidate;
            return 0;
        }
        // Only a taken name is worth another draw; other errors would come back each time.
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

} // namespace

// Resets the status first, so a failed call leaves the default values and not those of an earlier
// path.
int GetFileStatus(const std::string& path, FileStatus& status)
{
    status = FileStatus();
    if (path.empty())
        return ENOENT;
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return errno;
    status.isFolder = S_ISDIR(sx.stx_mode);
    status.isRegular = S_ISREG(sx.stx_mode);
    // Drops the file type bits: a mode of 0100644 leaves 0644, which is not read-only, while 0444
    // is.
    status.permissions = sx.stx_mode & 07777;
    status.readOnly = (sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    // The name is taken from the path as given, so a link is hidden by its own name and not by its
    // target's. A path ending in '/' has an empty name part and is not hidden.
    std::string name = NamePart(path);
    status.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
    status.size = static_cast<std::int64_t>(sx.stx_size);
    status.modified = FromTimestamp(sx.stx_mtime);
    status.accessed = FromTimestamp(sx.stx_atime);
    // The mask tells whether the file system really supplied a birth time; without that bit the
    // field holds nothing usable.
    status.created = (sx.stx_mask & STATX_BTIME) ? FromTimestamp(sx.stx_btime) : FromTimestamp(sx.stx_ctime);
    struct stat ls;
    // statx followed the link, so a second call that does not follow is needed to see the link
    // itself.
    status.isSymbolicLink = ::lstat(path.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode);
    return 0;
}

int OpenPlainFileForReading(const std::string& path, int& error)
{
    error = 0;
    int fd;
    do {
        // O_NONBLOCK keeps the open of a pipe without a writer from waiting, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The type is checked on the open descriptor, not on the path, so the answer holds for the
    // very file that will be read even if the name is replaced meanwhile.
    struct stat st;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (!S_ISREG(st.st_mode))
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    // Reads of a plain file never wait; the flag is cleared for the readers that test it.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// Really opens the file, so the kernel decides about access and no permission rule is repeated
// here.
int CheckReadableFile(const std::string& path)
{
    int error = 0;
    int fd = OpenPlainFileForReading(path, error);
    if (fd >= 0)
        ::close(fd);
    return error;
}

bool NameExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::lstat(path.c_str(), &st) == 0;
}

// Follows symbolic links, so a link and its target count as the same file, as do two hard links.
bool IsSameFileOnDisk(const std::string& a, const std::string& b)
{
    struct stat sa, sb;
    if (a.empty() || b.empty() || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int FinalPath(const std::string& path, std::string& finalPath)
{
    // With a null buffer realpath allocates the result, which must be released with free. On
    // failure finalPath keeps its old value.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return errno;
    finalPath = resolved;
    std::free(resolved);
    return 0;
}

// Parent folders are not created, and a name that exists already gives EEXIST.
int CreateFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

int RemoveFile(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return 0;
    // unlink refuses a folder with EISDIR on Linux and EPERM elsewhere, but EPERM can also concern
    // a file. If rmdir then says ENOTDIR, it was no folder and the first error is the true one.
    if (errno == EISDIR || errno == EPERM) {
        int unlinkError = errno;
        if (::rmdir(path.c_str()) == 0)
            return 0;
        return errno == ENOTDIR ? unlinkError : errno;
    }
    return errno;
}

int RemoveTree(const std::string& path)
{
    std::error_code error;
    struct stat st;
    // remove_all treats a missing path as success; this check makes it an error. lstat lets a
    // dangling link pass as existing.
    if (::lstat(path.c_str(), &st) != 0)
        return errno;
    std::filesystem::remove_all(path, error);
    return error ? error.value() : 0;
}

int RenameReplacing(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    int error = errno;
    if (!IsUnsupported(error))
        return error;
    // File systems without the flag: a hard link never replaces an existing name.
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0)
        return errno;
    // Folders cannot be hard linked, so they skip this step.
    if (!S_ISDIR(st.st_mode)) {
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return 0;
        }
        // These errors mean that links cannot be made here, so the next method is tried. Others,
        // such as EEXIST for a taken name, are the answer.
        if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP)
            return errno;
    }
    if (::lstat(to.c_str(), &st) == 0)
        return EEXIST;
    return RenameReplacing(from, to);
}

int ExchangeFiles(const std::string& a, const std::string& b)
{
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return 0;
    int error = errno;
    if (!IsUnsupported(error))
        return error;
    // Without an atomic exchange: keep b under a second name, move a over b in one step, then
    // give the kept b the name a no longer uses.
    std::string kept;
    // Once this succeeds, b's content has two names, so replacing b with a does not lose it.
    error = LinkUnderFreshName(b, kept);
    if (error == 0) {
        if ((error = RenameReplacing(a, b)) != 0) {
            ::unlink(kept.c_str());
            return error;
        }
        // The rename freed the name a, and the no-replace form keeps a file that someone else has
        // created there since from being overwritten.
        return RenameNoReplace(kept, a);
    }
    // No hard links either: plain renames, restoring b when the second one fails.
    std::string parked = FolderPart(b) + "tmp" + RandomNameCharacters(10);
    if ((error = RenameNoReplace(b, parked)) != 0)
        return error;
    if ((error = RenameNoReplace(a, b)) != 0) {
        // Puts b back where it was; the first failure is the one reported either way.
        (void)RenameNoReplace(parked, b);
        return error;
    }
    return RenameNoReplace(parked, a);
}

namespace {

constexpr int kUniqueNameCharacters = 10;

std::string WithFinalSlash(const std::string& folder)
{
    // An empty folder stays empty, so names built on it are relative to the current folder; adding
    // a slash would point them at the root.
    return (!folder.empty() && folder.back() != '/') ? folder + '/' : folder;
}

// The descriptor and the path still name one file (nobody removed or replaced the name).
bool NamesOpenFile(int descriptor, const std::string& path)
{
    struct stat open;
    struct stat named;
    return ::fstat(descriptor, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// With locked set, a file counts as created only when its lock is held and its name still leads to
// it. The path is written only on success, and the descriptor is -1 on failure.
int CreateUnique(const std::string& folder, const std::string& prefix, const std::string& suffix, bool locked,
                 std::string& path, int& descriptor)
{
    descriptor = -1;
    std::string base = WithFinalSlash(folder);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = base + prefix + RandomNameCharacters(kUniqueNameCharacters) + suffix;
        // O_EXCL makes the creation fail when the name exists, even as a dangling link, so an
        // existing file is never opened or cut.
        int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST && errno != EINTR)
                return errno;
            continue;
        }
        if (locked) {
            // Between the creation and the lock, a RemoveStaleUniqueFiles may take the new file
            // for a stale one: then it holds the lock or has removed the name, and another name
            // is drawn.
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                int error = errno;
                ::close(fd);
                if (error != EWOULDBLOCK && error != EINTR)
                    return error;
                continue;
            }
            // The lock may have been won only after a cleaner removed the name; the descriptor
            // would then lead to a file that no path reaches.
            if (!NamesOpenFile(fd, candidate)) {
                ::close(fd);
                continue;
            }
        }
        path = candidate;
        descriptor = fd;
        return 0;
    }
    return EEXIST;
}

bool IsUniqueFileName(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    // The exact length is tested first, which keeps the two comparisons and the loop within the
    // name and the prefix and suffix from overlapping. With a 3-character prefix and a 4-character
    // suffix, only names of 17 characters go on, and positions 3 to 12 are checked.
    if (name.size() != prefix.size() + kUniqueNameCharacters + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kUniqueNameCharacters; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'z')))
            return false;
    return true;
}

// Removes a plain file when its lock can be taken; true when it was removed.
bool RemoveWhenUnlocked(const std::string& path)
{
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK avoids waiting on a pipe. flock does not
    // need write access, so reading is enough.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool removed = false;
    // The name is compared after the lock is taken, since it may have passed to another file in
    // between. The unlink happens while the lock is held, so a creator in CreateUnique finds
    // either the lock busy or its name gone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NamesOpenFile(fd, path))
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

} // namespace

int CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                     std::string& path, int& descriptor)
{
    return CreateUnique(folder, prefix, suffix, false, path, descriptor);
}

int CreateUniqueLockedFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                           std::string& path, int& descriptor)
{
    return CreateUnique(folder, prefix, suffix, true, path, descriptor);
}

int RemoveStaleUniqueFiles(const std::string& folder, const std::string& prefix, const std::string& suffix)
{
    FolderReader reader;
    if (reader.Open(folder.empty() ? std::string(".") : folder) != 0)
        return 0;
    // The names are gathered before anything is removed, so the folder does not change under the
    // reader.
    std::vector<std::string> names;
    std::string name;
    while (reader.Next(name))
        if (IsUniqueFileName(name, prefix, suffix))
            names.push_back(name);
    reader.Close();
    int removed = 0;
    std::string base = WithFinalSlash(folder);
    for (const std::string& stale : names)
        removed += RemoveWhenUnlocked(base + stale) ? 1 : 0;
    return removed;
}

int SyncFile(int descriptor)
{
    // A signal can interrupt the sync, which is then started again.
    while (::fsync(descriptor) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

int SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = SyncFile(fd);
    ::close(fd);
    // EINVAL comes from file systems that cannot sync a folder, and EROFS from read-only ones;
    // both count as success.
    return (error == EINVAL || error == EROFS) ? 0 : error;
}

// The descriptor is used up either way, so the caller must not close it after this call, even on
// failure. The error is saved before the close can change errno.
std::FILE* StreamFromDescriptor(int descriptor, const char* mode, int& error)
{
    std::FILE* stream = ::fdopen(descriptor, mode);
    if (!stream) {
        error = errno;
        ::close(descriptor);
        return nullptr;
    }
    error = 0;
    return stream;
}

std::FILE* OpenFileStream(const std::string& path, const char* mode, int& error)
{
    // The "e" flag of glibc's fopen sets close-on-exec as part of the open: "rb" becomes "rbe".
    std::string withCloseOnExec = std::string(mode) + "e";
    std::FILE* stream = std::fopen(path.c_str(), withCloseOnExec.c_str());
    error = stream ? 0 : errno;
    return stream;
}

int SetStreamPermissions(std::FILE* stream, std::uint32_t permissions)
{
    if (!stream)
        return EBADF;
    // Works on the open file, whatever its name is now, and the umask does not apply.
    return ::fchmod(::fileno(stream), static_cast<mode_t>(permissions & 07777)) == 0 ? 0 : errno;
}

std::string RandomNameCharacters(int n)
{
    std::string result;
    if (n <= 0)
        return result;
    result.reserve(static_cast<std::size_t>(n));
    unsigned char pool[64];
    while (static_cast<int>(result.size()) < n) {
        ssize_t got = ::getrandom(pool, sizeof pool, 0);
        // When the system call fails, the whole pool is filled from the standard library's device,
        // so the loop still gets its bytes.
        if (got <= 0) {
            std::random_device device;
            for (auto& byte : pool)
                byte = static_cast<unsigned char>(device());
            got = sizeof pool;
        }
        for (ssize_t i = 0; i < got && static_cast<int>(result.size()) < n; ++i) {
            // 252 = 7 x 36: bytes from 252 on are dropped so that every character is equally likely.
            if (pool[i] >= 252)
                continue;
            // The remainder 0 to 35 picks the character: byte 46 leaves 10 and gives 'a', byte 251
            // leaves 35 and gives 'z'.
            unsigned v = pool[i] % 36u;
            result += static_cast<char>(v < 10 ? '0' + v : 'a' + (v - 10));
        }
    }
    return result;
}

std::string TemporaryFolder()
{
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder;
    struct stat st;
    // A relative TMPDIR is ignored, because its meaning would change with the current folder. Both
    // branches leave a folder that is not empty, so back() below is valid.
    if (fromEnvironment && fromEnvironment[0] == '/' && ::stat(fromEnvironment, &st) == 0 &&
        S_ISDIR(st.st_mode))
        folder = fromEnvironment;
    else
        folder = "/tmp";
    if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string CurrentFolder()
{
    std::vector<char> buffer(PATH_MAX);
    while (!::getcwd(buffer.data(), buffer.size())) {
        // ERANGE means that the buffer was too small, so it doubles. The size test ends the growth
        // once a buffer above 1 MiB has failed too.
        if (errno != ERANGE || buffer.size() > (1u << 20))
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
    std::string folder(buffer.data());
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

int SetFileTimes(const std::string& path, const FileTime& accessed, const FileTime& modified)
{
    // utimensat expects the access time first and the modification time second. With flags 0 it
    // follows a symbolic link and changes the target.
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(accessed.seconds);
    times[0].tv_nsec = accessed.nanoseconds;
    times[1].tv_sec = static_cast<time_t>(modified.seconds);
    times[1].tv_nsec = modified.nanoseconds;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0 ? 0 : errno;
}

int SetReadOnly(const std::string& path, bool readOnly)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return errno;
    mode_t mode = st.st_mode & 07777;
    // Not a full round trip: 0664 made read-only is 0444, and made writable again is 0644, without
    // the group's write bit.
    mode = readOnly ? (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    // Skipping a needless chmod lets the call succeed for a user who does not own the file when
    // the mode already fits.
    if (mode == (st.st_mode & 07777))
        return 0;
    return ::chmod(path.c_str(), mode) == 0 ? 0 : errno;
}

std::string ErrorDescription(int error)
{
    // Answers null for a number it does not know, which leads to the numbered text below.
    if (const char* text = ::strerrordesc_np(error))
        return text;
    return "Unknown error " + std::to_string(error);
}

} // namespace platform

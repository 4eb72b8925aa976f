// The settings store on its settings file: lock, re-read, apply, write a new file, rename.

#include "platform/settings/SettingsStore.h"

#include "platform/file/FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// A settings file above this size is not a settings file of ours.
constexpr std::int64_t kLargestSettingsFile = 64 * 1024 * 1024;

std::string FolderOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates a folder and the folders above it that are missing (private to the user, as the
// configuration folders should be).
[[nodiscard]] int CreateFolders(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::string parent = FolderOf(folder);
    if (parent != folder && parent != "/" && parent != ".")
        if (int error = CreateFolders(parent); error != 0)
            return error;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

[[nodiscard]] int WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// The exclusive lock on "<file>.lock", released when the object goes.
class FileLock
{
public:
    explicit FileLock(const std::string& path)
    {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_error = errno;
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = errno;
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    int Error() const { return m_error; }

private:
    int m_fd = -1;
    int m_error = 0;
};

} // namespace

std::string UserConfigFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        std::string folder = home;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        return folder == "/" ? "/.config" : folder + "/.config";
    }
    return std::string();
}

SettingsStore::FileIdentity SettingsStore::FileIdentity::Of(const struct ::stat& status)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modifiedSeconds = status.st_mtim.tv_sec;
    identity.modifiedNanoseconds = status.st_mtim.tv_nsec;
    identity.changedSeconds = status.st_ctim.tv_sec;
    identity.changedNanoseconds = status.st_ctim.tv_nsec;
    return identity;
}

SettingsStore::SettingsStore(std::string filePath) : m_path(std::move(filePath)) {}

SettingsStore::~SettingsStore() = default;

std::unique_ptr<SettingsStore> SettingsStore::InMemory(SettingsData content)
{
    std::unique_ptr<SettingsStore> store(new SettingsStore(std::string()));
    store->m_inMemory = true;
    store->m_data = std::move(content);
    store->m_loaded = true;
    return store;
}

std::string SettingsStore::Folder() const
{
    return m_inMemory ? std::string() : FolderOf(m_path);
}

int SettingsStore::CreateFolder() const
{
    return m_inMemory ? ENOENT : CreateFolders(FolderOf(m_path));
}

// ---- reading -----------------------------------------------------------------------------------

SettingsStore::LoadResult SettingsStore::LoadFile(SettingsData& data, FileIdentity& identity,
                                                  int& error) const
{
    data.Clear();
    identity = FileIdentity();
    error = 0;
    // Opened without waiting: a named pipe or a device in the file's place must not hold up the
    // start-up until some other program writes to it. Only a plain file is read.
    int fd = OpenPlainFileForReading(m_path, error);
    if (fd < 0)
        return error == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return LoadResult::Failed;
    }
    identity = FileIdentity::Of(st);
    if (st.st_size > kLargestSettingsFile) {
        ::close(fd);
        return LoadResult::Damaged;
    }

    // Read into the text itself, sized from the file's status and grown when the file grew.
    std::string text;
    std::size_t used = 0;
    text.resize(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        if (used == text.size())
            text.resize(text.size() * 2);
        ssize_t n = ::read(fd, text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            ::close(fd);
            return LoadResult::Failed;
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
        if (static_cast<std::int64_t>(used) > kLargestSettingsFile) {
            ::close(fd);
            return LoadResult::Damaged;
        }
    }
    text.resize(used);
    ::close(fd);
    return data.Parse(text) ? LoadResult::Loaded : LoadResult::Damaged;
}

void SettingsStore::Refresh()
{
    if (m_inMemory)
        return;
    if (m_loaded) {
        struct stat st;
        FileIdentity now;
        if (::stat(m_path.c_str(), &st) == 0)
            now = FileIdentity::Of(st);
        if (now == m_identity)
            return;
    }
    int error = 0;
    // What cannot be read reads as empty; a damaged file is moved aside by the next change.
    LoadFile(m_data, m_identity, error);
    // Something in the file's place that is not read (a folder, a pipe) is tried again only
    // when it changes.
    struct stat st;
    if (!m_identity.exists && ::stat(m_path.c_str(), &st) == 0)
        m_identity = FileIdentity::Of(st);
    m_loaded = true;
}

std::optional<SettingValue> SettingsStore::Read(const std::string& section, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    Refresh();
    if (const SettingValue* value = m_data.Find(section, key))
        return *value;
    return std::nullopt;
}

bool SettingsStore::HasSection(const std::string& section)
{
    std::lock_guard lock(m_mutex);
    Refresh();
    return m_data.FindSection(section) != nullptr;
}

std::vector<SettingEntry> SettingsStore::Entries(const std::string& section)
{
    std::lock_guard lock(m_mutex);
    Refresh();
    if (const SettingsSection* found = m_data.FindSection(section))
        return found->entries;
    return {};
}

std::vector<std::string> SettingsStore::SectionNames()
{
    std::lock_guard lock(m_mutex);
    Refresh();
    std::vector<std::string> names;
    for (const SettingsSection& section : m_data.Sections())
        names.push_back(section.name);
    return names;
}

SettingsData SettingsStore::Snapshot()
{
    std::lock_guard lock(m_mutex);
    Refresh();
    return m_data;
}

std::string SettingsStore::LastMovedAside()
{
    std::lock_guard lock(m_mutex);
    return m_movedAside;
}

int SettingsStore::LastError()
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

// ---- changing ----------------------------------------------------------------------------------

int SettingsStore::ResolvedPath(std::string& path) const
{
    path = m_path;
    // As the system resolves names: at most 40 links.
    for (int links = 0; links <= 40; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode))
            return 0;
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (static_cast<std::size_t>(n) >= target.size())
            return ENAMETOOLONG; // the link changed while it was read
        target.resize(static_cast<std::size_t>(n));
        if (target.empty())
            return ENOENT;
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return ELOOP;
}

int SettingsStore::MoveAside()
{
    std::string damaged;
    if (int error = ResolvedPath(damaged); error != 0)
        return error;
    std::string target = damaged + ".damaged";
    for (int n = 2; n < 1000; ++n) {
        int error = RenameNoReplace(damaged, target);
        if (error == 0) {
            m_movedAside = target;
            return 0;
        }
        if (error != EEXIST)
            return error;
        target = damaged + ".damaged-" + std::to_string(n);
    }
    return EEXIST;
}

int SettingsStore::WriteFile(const SettingsData& data)
{
    std::string path;
    if (int error = ResolvedPath(path); error != 0)
        return error;
    // The new version is written beside the file it replaces. Every writer holds the lock file,
    // so a temporary file of an earlier write that is still there was left by a writer that was
    // killed; it goes first.
    const std::string folder = FolderOf(path);
    // ".<name>." built by appending (g++ 12 at -O3 warns wrongly about "literal" + std::string).
    std::string prefix = ".";
    prefix += NameOf(path);
    prefix += '.';
    RemoveStaleUniqueFiles(folder, prefix, ".new");
    std::string temporary;
    int fd = -1;
    if (int error = CreateUniqueLockedFile(folder, prefix, ".new", temporary, fd); error != 0)
        return error;
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    if (error == 0)
        error = WriteAll(fd, data.Format());
    if (error == 0)
        error = SyncFile(fd);
    if (error == 0)
        error = RenameReplacing(temporary, path);
    if (error != 0)
        ::unlink(temporary.c_str());
    // Closed after the rename, so that the file is never unlocked under its temporary name.
    ::close(fd);
    if (error != 0)
        return error;
    // The rename itself is made lasting with the folder. The file is in place already: a folder
    // that cannot be synced only leaves the rename less lasting.
    (void)SyncFolder(folder);
    return 0;
}

template <class Change> bool SettingsStore::ApplyChange(Change change, bool* changedOut)
{
    std::lock_guard lock(m_mutex);
    if (changedOut)
        *changedOut = false;
    if (m_inMemory) {
        m_lastError = 0;
        bool changed = change(m_data);
        if (changedOut)
            *changedOut = changed;
        return true;
    }
    m_lastError = CreateFolders(FolderOf(m_path));
    if (m_lastError != 0)
        return false;
    FileLock fileLock(m_path + ".lock");
    if ((m_lastError = fileLock.Error()) != 0)
        return false;

    // The content as it is now, with every other program's changes.
    SettingsData data;
    FileIdentity identity;
    int error = 0;
    switch (LoadFile(data, identity, error)) {
    case LoadResult::Loaded:
    case LoadResult::Missing:
        break;
    case LoadResult::Damaged:
        if ((m_lastError = MoveAside()) != 0)
            return false;
        data.Clear();
        break;
    case LoadResult::Failed:
        // What cannot be read is never replaced.
        m_lastError = error != 0 ? error : EIO;
        return false;
    }

    bool changed = change(data);
    if (changedOut)
        *changedOut = changed;
    if (changed) {
        if ((m_lastError = WriteFile(data)) != 0) {
            m_loaded = false; // read the file again on the next use
            return false;
        }
    }
    // Read the file now in place once more, so that the cache and the identity belong together
    // even when another program replaced it right after this change.
    m_loaded = false;
    Refresh();
    return true;
}

bool SettingsStore::Write(const std::string& section, const std::string& key, const SettingValue& value)
{
    return ApplyChange([&](SettingsData& data) { return data.Set(section, key, value); });
}

bool SettingsStore::Remove(const std::string& section, const std::string& key)
{
    bool removed = false;
    return ApplyChange([&](SettingsData& data) { return data.Remove(section, key); }, &removed) && removed;
}

bool SettingsStore::CreateSection(const std::string& section)
{
    return ApplyChange([&](SettingsData& data) { return data.AddSection(section); });
}

bool SettingsStore::RemoveSection(const std::string& section)
{
    bool removed = false;
    return ApplyChange([&](SettingsData& data) { return data.RemoveSection(section); }, &removed) && removed;
}

int SettingsStore::RemoveWithPrefix(const std::string& section, const std::string& prefix)
{
    int removed = 0;
    bool stored = ApplyChange([&](SettingsData& data) {
        removed = data.RemoveWithPrefix(section, prefix);
        return removed > 0;
    });
    return stored ? removed : 0;
}

std::string SettingsStore::CheckFile()
{
    struct stat st;
    if (!m_inMemory && ::stat(m_path.c_str(), &st) == 0) {
        // The change that changes nothing: it moves a damaged file aside and writes nothing.
        if (!ApplyChange([](SettingsData&) { return false; }))
            return std::string();
    }
    return LastMovedAside();
}

SettingsStore::FileCheck SettingsStore::Check()
{
    FileCheck check;
    if (m_inMemory)
        return check;
    // The change that changes nothing: it makes the folder and the lock file and moves a damaged
    // file aside.
    bool usable = ApplyChange([](SettingsData&) { return false; });
    check.movedAside = LastMovedAside();
    {
        SettingsData data;
        FileIdentity identity;
        int error = 0;
        if (LoadFile(data, identity, error) == LoadResult::Failed) {
            check.readError = error != 0 ? error : EIO;
            usable = false; // what cannot be read is never replaced
        }
    }
    if (!usable) {
        if (check.readError == 0)
            check.writeError = LastError() != 0 ? LastError() : EIO;
        return check;
    }
    // A change writes a new file beside the one it replaces: make one there, and take it away.
    std::string path;
    int error = ResolvedPath(path);
    if (error == 0) {
        std::string prefix = ".";
        prefix += NameOf(path);
        prefix += '.';
        std::string probe;
        int fd = -1;
        error = CreateUniqueFile(FolderOf(path), prefix, ".new", probe, fd);
        if (error == 0) {
            ::close(fd);
            (void)::unlink(probe.c_str()); // a probe left behind goes with the next change
        }
    }
    check.writeError = error;
    return check;
}

bool SettingsStore::Clear()
{
    return ApplyChange([](SettingsData& data) {
        bool changed = !data.IsEmpty();
        data.Clear();
        return changed;
    });
}

} // namespace platform

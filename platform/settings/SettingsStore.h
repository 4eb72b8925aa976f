#pragma once
// The settings store: one settings file (the text form of SettingsData) that several running
// programs share.
//
// Every change is stored at once and on its own: under an exclusive lock on a lock file beside
// the settings file ("<file>.lock", flock), the file is read again, the one change is applied,
// the whole content is written to a new file in the same folder and renamed over the old one.
// So two programs never lose each other's changes, and a reader always sees a complete file.
// Reads take no lock; they read the file again whenever it was replaced since the last read.
//
// A settings file that cannot be read as the text form is never overwritten: the next change (or
// CheckFile) renames it aside ("<file>.damaged", or "<file>.damaged-2" and so on when that is
// taken) and starts from an empty store. Until then it reads as empty.
//
// A settings file that is a symbolic link stays one: the file it names is the one that is
// replaced (its new version written beside it) or moved aside.
//
// A store may also live in memory alone (InMemory): for a run whose settings file cannot be used,
// it keeps the settings of that run and stores nothing.
//
// One store object may be used from several threads.

#include "platform/settings/SettingsData.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct stat;

namespace platform {

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config; "" when neither can be told. No final '/'.
std::string UserConfigFolder();

class SettingsStore
{
public:
    // A store on a settings file; nothing is read or created before the first use.
    explicit SettingsStore(std::string filePath);
    // A store in memory alone, starting with the given content; it has no file and no folder.
    static std::unique_ptr<SettingsStore> InMemory(SettingsData content = SettingsData());
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The settings file ("" for a store in memory).
    const std::string& FilePath() const { return m_path; }
    bool IsInMemory() const { return m_inMemory; }
    // The folder of the settings file (no final '/'; "" for a store in memory).
    std::string Folder() const;
    // Creates the folder of the settings file and the folders above it that are missing (private
    // to the user); 0 or the error number.
    [[nodiscard]] int CreateFolder() const;

    // ---- reading -----------------------------------------------------------------------------------

    std::optional<SettingValue> Read(const std::string& section, const std::string& key);
    bool HasSection(const std::string& section);
    // The values of a section in order; empty when it is missing.
    std::vector<SettingEntry> Entries(const std::string& section);
    // The names of every section in order.
    std::vector<std::string> SectionNames();
    // The whole content.
    SettingsData Snapshot();

    // ---- changing (false when the change could not be stored) --------------------------------------

    [[nodiscard]] bool Write(const std::string& section, const std::string& key, const SettingValue& value);
    // True when a value was removed (and the removal stored).
    [[nodiscard]] bool Remove(const std::string& section, const std::string& key);
    // Adds an empty section when it is missing.
    [[nodiscard]] bool CreateSection(const std::string& section);
    // True when the section was removed; a section with sections below it stays.
    [[nodiscard]] bool RemoveSection(const std::string& section);
    // The number of values removed from the section whose keys begin with the prefix.
    int RemoveWithPrefix(const std::string& section, const std::string& prefix);
    // Removes every section and value.
    [[nodiscard]] bool Clear();

    // ---- diagnostics -------------------------------------------------------------------------------

    // Moves a damaged settings file aside now instead of at the next change (at start-up, so that
    // the user can be told); answers LastMovedAside. Nothing is created when there is no file.
    std::string CheckFile();

    struct FileCheck
    {
        std::string movedAside; // where a damaged file was moved ("" when none was)
        // The file is there but cannot be read (an error number; EINVAL: it is not a plain file).
        int readError = 0;
        // Changes cannot be stored (an error number): the folder, the lock file or a new file
        // beside the settings file cannot be made.
        int writeError = 0;
    };
    // At start-up, so that the user can be told: moves a damaged file aside (as CheckFile), then
    // tells whether the file can be read and whether changes can be stored (a new file is made
    // beside it and removed again). The settings themselves are left as they are.
    FileCheck Check();
    // Where the last damaged settings file was moved ("" when none was).
    std::string LastMovedAside();
    // The error number of the last failed change (0 when the last change succeeded).
    int LastError();

private:
    struct FileIdentity
    {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;

        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
        // The identity of an existing file from its status.
        static FileIdentity Of(const struct ::stat& status);
    };
    enum class LoadResult { Loaded, Missing, Damaged, Failed };

    // Reads the file again when it was replaced since the last read (lock held by the caller
    // of the mutex).
    void Refresh();
    // Reads the file into data; its identity goes to identity.
    LoadResult LoadFile(SettingsData& data, FileIdentity& identity, int& error) const;
    // Applies one change under the file lock and stores the result; changed tells whether the
    // change altered the content. False when it could not be stored.
    template <class Change> [[nodiscard]] bool ApplyChange(Change change, bool* changed = nullptr);
    [[nodiscard]] int WriteFile(const SettingsData& data);
    [[nodiscard]] int MoveAside();
    // The file that is replaced or moved aside: the settings file, or the file it names through
    // symbolic links (which need not exist yet).
    [[nodiscard]] int ResolvedPath(std::string& path) const;

    std::string m_path;
    bool m_inMemory = false;
    std::mutex m_mutex;
    SettingsData m_data;
    FileIdentity m_identity;
    bool m_loaded = false;
    std::string m_movedAside;
    int m_lastError = 0;
};

} // namespace platform

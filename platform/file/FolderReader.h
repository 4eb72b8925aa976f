#pragma once
// Reading the entries of one folder, and the matching of entry names against the wildcard
// patterns the program's design uses ("*.tif", "*.*", "photo??.jpg").

#include <string>
#include <string_view>

namespace platform {

// The names in one folder, one at a time, in the order the file system keeps them ("." and ".."
// included as the system gives them).
class FolderReader
{
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Opens a folder (an empty path is the current folder); 0 or the error number. An open
    // folder is closed first.
    [[nodiscard]] int Open(const std::string& folder);
    // The next name; false at the end, after an error or when no folder is open.
    bool Next(std::string& name);
    void Close();
    bool IsOpen() const { return m_folder != nullptr; }

private:
    void* m_folder = nullptr; // the system's folder stream (DIR)
};

// Whether a name matches a pattern in which '*' stands for any run of characters and '?' for
// exactly one byte, ASCII letters compared without case. As on the program's original platform a
// pattern ending in ".*" also matches names without an extension ("*.*" matches every name), and
// a pattern ending in a single '.' matches only names without any dot.
bool MatchesNamePattern(std::string_view name, std::string_view pattern);

} // namespace platform

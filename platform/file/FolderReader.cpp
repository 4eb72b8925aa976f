// Folder reading through the C library's folder streams.

#include "platform/file/FolderReader.h"

#include <cerrno>
#include <dirent.h>

namespace platform {

// Lists a folder's entries through one stream handle and, separately, tests names against
// wildcards. Next yields names only after a successful Open; Close, which Open and the destructor
// also run, releases the handle. Matching tries the whole pattern first, then a shortened one for
// the special endings.
FolderReader::~FolderReader()
{
    Close();
}

int FolderReader::Open(const std::string& folder)
{
    Close();
    DIR* stream = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!stream)
        return errno ? errno : ENOENT;
    m_folder = stream;
    return 0;
}

bool FolderReader::Next(std::string& name)
{
    if (!m_folder)
        return false;
    // readdir returns null both at the end and on failure; clearing errno first lets the two be
    // told apart.
    errno = 0;
    const dirent* entry = ::readdir(static_cast<DIR*>(m_folder));
    if (!entry)
        return false;
    // Copied now, as a later readdir or closedir may invalidate the entry.
    name = entry->d_name;
    return true;
}

void FolderReader::Close()
{
    if (m_folder)
        ::closedir(static_cast<DIR*>(m_folder));
    m_folder = nullptr;
}

namespace {

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// '*' and '?' matching without the special endings, iterative with one backtracking point (the
// last '*'), so that no pattern takes more than name x pattern steps.
bool MatchesPlain(std::string_view name, std::string_view pattern)
{
    std::size_t n = 0, p = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            // The last '*' takes one more character: "aab" against "*ab" fails at the second 'a',
            // then restarts there and matches.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

bool MatchesNamePattern(std::string_view name, std::string_view pattern)
{
    if (pattern.empty())
        return false;
    if (MatchesPlain(name, pattern))
        return true;
    std::size_t size = pattern.size();
    // "README" fails "*.*" above, but passes here as "*".
    if (size >= 2 && pattern.substr(size - 2) == ".*")
        return MatchesPlain(name, pattern.substr(0, size - 2));
    // Without the dot test, "*." would shorten to "*" and accept "a.b".
    if (pattern.back() == '.' && name.find('.') == std::string_view::npos)
        return MatchesPlain(name, pattern.substr(0, size - 1));
    return false;
}

} // namespace platform

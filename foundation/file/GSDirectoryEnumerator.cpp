// Folder enumeration and the folder lister.

#include "foundation/file/GSDirectoryEnumerator.h"

#include "foundation/containers/GSBadIndex.h"
#include "platform/file/FileSystem.h"

#include <new>

namespace {

// Walks a folder for entries whose names match a pattern, optionally descending into subfolders,
// and collects such a walk into a sortable list. An enumerator reads one folder; for a subfolder
// it creates a child enumerator, which later FindNext calls drain before the parent's own reading
// resumes. A folder is therefore returned before its contents. Results are 0 while entries come
// and nonzero at the end or on failure. The lister runs a non-recursive enumerator and keeps the
// entries that Accept lets through.
constexpr char kSeparator = '/';
// Text number of the lister's name pattern.
constexpr int kListPatternText = 40262;

bool IsZero(const platform::FileTime& time)
{
    return time.seconds == 0 && time.nanoseconds == 0;
}

GSDate DateOf(const platform::FileTime& time)
{
    GSDate date(time.seconds, true);
    // Whole milliseconds, rounded down: 987654321 nanoseconds become 987.
    date.milliseconds = static_cast<std::uint16_t>(time.nanoseconds / 1000000);
    return date;
}

} // namespace

// Opens nothing: the pattern is only stored, and the first FindNext starts the search with it.
GSDirectoryEnumerator::GSDirectoryEnumerator(int recursive, const GSFileSpec& pattern)
    : m_recursive(recursive ? 1 : 0), m_pattern(pattern)
{
}

GSDirectoryEnumerator::~GSDirectoryEnumerator()
{
    Close();
}

void GSDirectoryEnumerator::Close()
{
    // Deleting the child runs its own Close, so a whole chain of nested enumerators goes at once.
    // The pattern stays, and a later FindNext starts over.
    delete m_child;
    m_child = nullptr;
    m_reader.Close();
    m_searching = 0;
}

const GSFileInfo& GSDirectoryEnumerator::GetCurrentInfo() const
{
    // A child made for the folder entry just returned has not started yet: the folder's own
    // information is the one of the entry returned last.
    const GSDirectoryEnumerator* deepest = this;
    while (deepest->m_child && deepest->m_child->m_searching)
        deepest = deepest->m_child;
    return deepest->m_info;
}

GSStatus GSDirectoryEnumerator::FindFirst(const GSFileSpec& pattern, GSFileSpec& entry)
{
    Close();
    m_pattern = pattern;
    m_info.valid = 0;
    std::string path = std::string(m_pattern.Path().ByteView());
    if (path.empty())
        return 1;
    std::size_t separator = path.rfind(kSeparator);
    m_folder = separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    m_namePattern = separator == std::string::npos ? path : path.substr(separator + 1);
    if (m_namePattern.empty() || m_reader.Open(m_folder) != 0)
        return 1;
    m_searching = 1;
    return NextOwnEntry(entry);
}

GSStatus GSDirectoryEnumerator::FindNext(GSFileSpec& entry)
{
    // A new child enters here on its first call and opens its folder only now. The copy keeps the
    // argument separate from m_pattern, which FindFirst assigns.
    if (!m_searching)
        return FindFirst(GSFileSpec(m_pattern), entry);
    m_info.valid = 0;
    while (m_child) {
        // A nonzero answer means the subfolder is exhausted or could not be opened; either way the
        // walk goes on in this folder.
        if (m_child->FindNext(entry) == 0)
            return 0;
        delete m_child;
        m_child = nullptr;
    }
    return NextOwnEntry(entry);
}

GSStatus GSDirectoryEnumerator::NextOwnEntry(GSFileSpec& entry)
{
    std::string name;
    while (m_reader.Next(name)) {
        // The pattern applies to folders too: one whose name does not match is skipped together
        // with everything below it.
        if (name == "." || name == ".." || !platform::MatchesNamePattern(name, m_namePattern))
            continue;
        std::string path = m_folder + name;
        (void)entry.SetPath(GSString::FromUtf8(path)); // always 0
        // The child starts with the information as it was before this entry's.
        GSFileInfo before = m_info;
        bool isFolder = false;
        bool isLink = false;
        FillInfo(path, name, isFolder, isLink);
        // Links to folders are listed but not entered, so a link pointing back up the tree cannot
        // make the walk endless.
        if (m_recursive && isFolder && !isLink) {
            auto* child = new (std::nothrow)
                GSDirectoryEnumerator(1, GSFileSpec(GSString::FromUtf8(path + kSeparator + m_namePattern)));
            if (child) {
                child->m_info = before;
                m_child = child;
            }
        }
        return 0;
    }
    // The end: the folder is closed, and further calls keep answering the end.
    m_reader.Close();
    return 1;
}

void GSDirectoryEnumerator::FillInfo(const std::string& path, const std::string& name, bool& isFolder,
                                     bool& isLink)
{
    // Clears just the bits set below; other flags keep their values from entry to entry.
    m_info.flags &=
        ~(GSFileInfo::kReadOnly | GSFileInfo::kHidden | GSFileInfo::kSystem | GSFileInfo::kFolder);
    m_info.valid = 1;
    platform::FileStatus status;
    if (platform::GetFileStatus(path, status) != 0) {
        // A dangling link or an entry removed meanwhile: listed without dates.
        m_info.created = GSDate();
        m_info.modified = GSDate();
        m_info.accessed = GSDate();
        if (!name.empty() && name[0] == '.')
            m_info.flags |= GSFileInfo::kHidden;
        isFolder = false;
        // Reported as a link and not a folder, so NextOwnEntry makes no child for it.
        isLink = true;
        return;
    }
    // Times the file system does not keep are taken from the others.
    platform::FileTime created = status.created;
    platform::FileTime modified = status.modified;
    platform::FileTime accessed = status.accessed;
    // The creation time is the first choice for filling gaps, then the modification time. With
    // only modified = 100, this block is skipped and the next sets created and accessed to 100. If
    // only the access time is known, the other two stay zero.
    if (!IsZero(created)) {
        if (IsZero(modified))
            modified = created;
        if (IsZero(accessed))
            accessed = created;
    }
    if (!IsZero(modified)) {
        if (IsZero(created))
            created = modified;
        if (IsZero(accessed))
            accessed = modified;
    }
    m_info.created = DateOf(created);
    m_info.modified = DateOf(modified);
    m_info.accessed = DateOf(accessed);
    if (status.readOnly)
        m_info.flags |= GSFileInfo::kReadOnly;
    if (status.hidden)
        m_info.flags |= GSFileInfo::kHidden;
    if (status.isFolder)
        m_info.flags |= GSFileInfo::kFolder;
    isFolder = status.isFolder;
    isLink = status.isSymbolicLink;
}

// ---- lister ---------------------------------------------------------------------------------------

GSFileLister::GSFileLister() : m_list(32, -100) {}

GSFileLister::~GSFileLister() = default;

bool GSFileLister::Accept(const GSFileSpec&)
{
    return true;
}

// Replaces the previous list. A complete listing ends with 1, the enumerator's end result, not 0;
// a folder that cannot be opened also gives 1, with an empty list.
GSStatus GSFileLister::List(const GSFileSpec& folder)
{
    m_list.RemoveAll();
    GSString namePattern(kListPatternText);
    if (!namePattern.HasText())
        namePattern = GSString("*.*");
    GSFileSpec pattern(folder);
    pattern.SetFileName(namePattern);
    GSDirectoryEnumerator enumerator(0, pattern);
    GSFileSpec entry;
    GSStatus result = enumerator.FindFirst(pattern, entry);
    while (result == 0) {
        // A listing that cannot hold an entry stops: 2, so that it never passes for complete.
        if (Accept(entry) && m_list.Append(entry) != 0)
            return 2;
        result = enumerator.FindNext(entry);
    }
    return result;
}

// The result points into the list itself, so it must not be kept across List, which empties the
// list, or Sort, which reorders it.
GSFileSpec* GSFileLister::GetEntry(int index)
{
    if (index < 0)
        throw gs::bad_index();
    if (index >= m_list.Count())
        return nullptr;
    return &m_list.ElementAt(index);
}

GSFileSpec* GSFileLister::FindByName(const GSString& text)
{
    for (std::int64_t i = 0; i < m_list.Count(); ++i) {
        GSString name = m_list[i].GetFileName(true);
        // The text may stand anywhere in the name. The first match in the current order wins, so
        // sorting can change the result.
        if (!name.Find(text, GSRange(0, name.Length())).IsNotFound())
            return &m_list.ElementAt(i);
    }
    return nullptr;
}

void GSFileLister::Sort()
{
    m_list.Sort([](const GSFileSpec& a, const GSFileSpec& b) { return a.CompareNatural(b); });
}

void GSFileLister::Sort(int (*compare)(const GSFileSpec&, const GSFileSpec&))
{
    // A null comparison function leaves the order as it is.
    if (compare)
        m_list.Sort(compare);
}

#pragma once
// Walking the entries of a folder that match a name pattern, optionally descending into
// sub-folders, each entry reported as a GSFileSpec with its GSFileInfo.
//
// The pattern is one path: the folder and the name pattern ("/photos/*.jpg"); '*' and '?' are
// wildcards, ASCII letters match without case, "*.*" matches every name. Names beginning with a
// dot are listed with the hidden flag; "." and ".." are never listed. In recursive mode the same
// name pattern applies at every depth, only sub-folders whose own names match are descended, a
// folder's contents follow the folder entry directly (depth first), and symbolic links to
// folders are listed but not descended, so that a link cycle cannot make the walk endless.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/object/GSObject.h"
#include "platform/file/FolderReader.h"

#include <cstdint>
#include <string>

class GSDirectoryEnumerator
{
public:
    // No search yet, empty information, no child. FindNext on an enumerator that was never
    // started starts with this pattern.
    GSDirectoryEnumerator(int recursive, const GSFileSpec& pattern);
    ~GSDirectoryEnumerator();
    GSDirectoryEnumerator(const GSDirectoryEnumerator&) = delete;
    GSDirectoryEnumerator& operator=(const GSDirectoryEnumerator&) = delete;

    // Starts a new search: 0 with the first entry, 1 when there is none (an empty pattern, a
    // folder that does not exist or no match).
    [[nodiscard]] GSStatus FindFirst(const GSFileSpec& pattern, GSFileSpec& entry);
    // 0 with the next entry, 1 at the end.
    [[nodiscard]] GSStatus FindNext(GSFileSpec& entry);
    // The information of the entry returned last (held by the deepest started enumerator of the
    // chain).
    const GSFileInfo& GetCurrentInfo() const;
    // Ends the search and destroys the child chain.
    void Close();

private:
    // Reads on until an entry matches the name pattern, then reports it; 1 at the end.
    [[nodiscard]] GSStatus NextOwnEntry(GSFileSpec& entry);
    // Fills the information record of an entry from the file system.
    void FillInfo(const std::string& path, const std::string& name, bool& isFolder, bool& isLink);

    GSDirectoryEnumerator* m_child = nullptr;
    std::uint16_t m_searching = 0;
    std::uint16_t m_recursive = 0;
    GSFileSpec m_pattern;
    GSFileInfo m_info;
    platform::FolderReader m_reader;
    // The pattern's folder part (with its final separator) and name part.
    std::string m_folder;
    std::string m_namePattern;
};

// The entries of one folder collected into a list, filtered by an overridable test, with lookup
// and sorting.
class GSFileLister
{
public:
    GSFileLister();
    virtual ~GSFileLister();
    GSFileLister(const GSFileLister&) = delete;
    GSFileLister& operator=(const GSFileLister&) = delete;

    // True to keep an entry (default: every entry).
    virtual bool Accept(const GSFileSpec& entry);

    // Empties the list and collects the accepted entries of the spec's folder (without
    // recursion); the enumerator's last result (1 after a complete listing), or 2 when an entry
    // could not be stored (the listing stops there).
    [[nodiscard]] GSStatus List(const GSFileSpec& folder);
    // The entry at an index, null at or beyond the count; throws gs::bad_index below 0.
    GSFileSpec* GetEntry(int index);
    // The first entry whose file name with extension contains the text (case-sensitive), or null.
    GSFileSpec* FindByName(const GSString& text);
    // Sorts by path in natural, number-aware order.
    void Sort();
    // Sorts with the caller's three-way comparison (the order of equal entries is not kept).
    void Sort(int (*compare)(const GSFileSpec&, const GSFileSpec&));

    std::int64_t Count() const { return m_list.Count(); }
    const GSDynaArray<GSFileSpec>& Entries() const { return m_list; }

private:
    GSDynaArray<GSFileSpec> m_list;
};

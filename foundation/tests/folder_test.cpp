// Folder enumeration (patterns, recursion order, information records, links) and the folder
// lister.

#include "foundation/containers/GSBadIndex.h"
#include "foundation/file/GSDirectoryEnumerator.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Checks how GSDirectoryEnumerator walks a folder and how GSFileLister gathers entries into a
// list. Each test builds a small tree in a TestFolder, runs a search and compares names, sorting
// them first where the order on disk is not fixed. The enumerator hands out one entry per call,
// with 0 for an entry and 1 for the end, and its information record belongs to the entry returned
// last. The lister does its search in one List call and keeps the entries for access by index,
// search by name and sorting.
std::string Bytes(const GSString& text)
{
    return std::string(text.ByteView());
}

// The length is passed explicitly, so the path does not depend on a closing zero.
GSFileSpec Spec(const std::string& path)
{
    return GSFileSpec(GSString(path.data(), static_cast<std::int64_t>(path.size()), -2));
}

// Every entry of an enumeration, as paths relative to the root folder.
std::vector<std::string> Walk(const TestFolder& root, const std::string& pattern, int recursive)
{
    std::vector<std::string> paths;
    GSDirectoryEnumerator enumerator(recursive, GSFileSpec());
    GSFileSpec entry;
    GSStatus result = enumerator.FindFirst(Spec(root / pattern), entry);
    while (result == 0) {
        std::string path = Bytes(entry.Path());
        // Cuts off the root and the slash after it, so root/B/y becomes B/y. This relies on entry
        // paths that begin with the root exactly as it was given.
        paths.push_back(path.substr(root.Path().size() + 1));
        result = enumerator.FindNext(entry);
    }
    EXPECT_EQ(enumerator.FindNext(entry), 1); // the end stays the end
    return paths;
}

std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Gives v.size() when s is absent, so the result has to be checked before it is used as an index.
std::size_t IndexOf(const std::vector<std::string>& v, const std::string& s)
{
    return static_cast<std::size_t>(std::find(v.begin(), v.end(), s) - v.begin());
}

} // namespace

TEST(FolderEnumerator, NothingToFind)
{
    TestFolder root;
    std::filesystem::create_directory(root / "empty");
    GSDirectoryEnumerator enumerator(0, GSFileSpec());
    GSFileSpec entry;
    // An empty folder, a missing folder and a pattern without a match all give 1, so the result
    // does not tell a caller which it was.
    EXPECT_EQ(enumerator.FindFirst(Spec(root / "empty/*.*"), entry), 1);
    EXPECT_EQ(enumerator.FindFirst(Spec(root / "missing/*"), entry), 1);
    EXPECT_EQ(enumerator.FindFirst(GSFileSpec(), entry), 1);
    EXPECT_EQ(enumerator.FindFirst(Spec(root / "empty/"), entry), 1); // no name pattern
    TestFolder::WriteFile(root / "a.txt", "x");
    EXPECT_EQ(enumerator.FindFirst(Spec(root / "*.jpg"), entry), 1);
    EXPECT_EQ(enumerator.GetCurrentInfo().valid, 0);
}

TEST(FolderEnumerator, PatternsFollowTheWindowsRules)
{
    TestFolder root;
    for (const char* name : {"a.txt", "B.TXT", "c.txt.bak", "noext", ".hidden", "photo01.jpg", "photo1.jpg"})
        TestFolder::WriteFile(root / name, "x");
    struct Case
    {
        const char* pattern;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*.*", {".hidden", "B.TXT", "a.txt", "c.txt.bak", "noext", "photo01.jpg", "photo1.jpg"}},
        {"*", {".hidden", "B.TXT", "a.txt", "c.txt.bak", "noext", "photo01.jpg", "photo1.jpg"}},
        {"*.txt", {"B.TXT", "a.txt"}},
        {"*.", {"noext"}},
        {"photo??.jpg", {"photo01.jpg"}},
        {"PHOTO?.JPG", {"photo1.jpg"}},
        {"noext", {"noext"}},
        {"a.txt", {"a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Sorted(Walk(root, c.pattern, 0)), c.names);
    }
}

TEST(FolderEnumerator, RecursionListsAFoldersContentsRightAfterIt)
{
    TestFolder root;
    TestFolder::WriteFile(root / "x", "1");
    std::filesystem::create_directories(root / "B/C");
    TestFolder::WriteFile(root / "B/y", "2");
    TestFolder::WriteFile(root / "B/C/z", "3");
    TestFolder::WriteFile(root / "w", "4");

    std::vector<std::string> all = Walk(root, "*", 1);
    EXPECT_EQ(Sorted(all), (std::vector<std::string>{"B", "B/C", "B/C/z", "B/y", "w", "x"}));
    // Depth first: B's entries directly follow B, C's directly follow C.
    std::size_t b = IndexOf(all, "B");
    ASSERT_LT(b + 3, all.size() + 1);
    std::vector<std::string> inside(all.begin() + static_cast<std::ptrdiff_t>(b) + 1,
                                    all.begin() + static_cast<std::ptrdiff_t>(b) + 4);
    EXPECT_EQ(Sorted(inside), (std::vector<std::string>{"B/C", "B/C/z", "B/y"}));
    // C holds a single entry, which must come right after it. B/y may stand before or after that
    // pair, which is why the check above sorts first.
    EXPECT_EQ(IndexOf(all, "B/C/z"), IndexOf(all, "B/C") + 1);

    // Only folders whose own names match are descended.
    TestFolder::WriteFile(root / "top.txt", "5");
    TestFolder::WriteFile(root / "B/inner.txt", "6");
    // B does not match *.txt, so B/inner.txt is not found although its own name would match. The
    // folder docs.txt does match: it is listed and entered, and the pattern applies inside it too,
    // which leaves out skip.md.
    EXPECT_EQ(Walk(root, "*.txt", 1), std::vector<std::string>{"top.txt"});
    std::filesystem::create_directory(root / "docs.txt");
    TestFolder::WriteFile(root / "docs.txt/read.txt", "7");
    TestFolder::WriteFile(root / "docs.txt/skip.md", "8");
    EXPECT_EQ(Sorted(Walk(root, "*.txt", 1)),
              (std::vector<std::string>{"docs.txt", "docs.txt/read.txt", "top.txt"}));
}

TEST(FolderEnumerator, LinksToFoldersAreListedButNotDescended)
{
    TestFolder root;
    std::filesystem::create_directory(root / "A");
    TestFolder::WriteFile(root / "A/f", "1");
    // loop leads back to the root, so descending into it would go round through A/loop/A/loop
    // without end.
    std::filesystem::create_directory_symlink(root.Path(), root / "A/loop");
    std::filesystem::create_symlink(root / "nowhere", root / "A/dangling");
    std::vector<std::string> all = Walk(root, "*", 1);
    EXPECT_EQ(Sorted(all), (std::vector<std::string>{"A", "A/dangling", "A/f", "A/loop"}));

    GSDirectoryEnumerator enumerator(0, GSFileSpec());
    GSFileSpec entry;
    GSStatus result = enumerator.FindFirst(Spec(root / "A/*"), entry);
    int seen = 0;
    for (; result == 0; result = enumerator.FindNext(entry)) {
        std::string name = Bytes(entry.GetFileName(true));
        const GSFileInfo& info = enumerator.GetCurrentInfo();
        // This holds for dangling as well, whose target does not exist.
        EXPECT_EQ(info.valid, 1);
        if (name == "loop") {
            EXPECT_TRUE(info.flags & GSFileInfo::kFolder); // a link reports what it points to
        } else if (name == "dangling") {
            EXPECT_FALSE(info.flags & GSFileInfo::kFolder);
        }
        ++seen;
    }
    // f, loop and dangling. Without the count, a search that found nothing would pass, since the
    // checks sit inside the loop.
    EXPECT_EQ(seen, 3);
}

TEST(FolderEnumerator, InformationRecordsDescribeTheEntryReturnedLast)
{
    TestFolder root;
    TestFolder::WriteFile(root / "locked", "x");
    TestFolder::WriteFile(root / ".secret", "x");
    std::filesystem::create_directory(root / "dir");
    TestFolder::WriteFile(root / "dir/inner", "x");
    // 0444 removes write permission for everyone, which the record has to report as read-only.
    ASSERT_EQ(::chmod((root / "locked").c_str(), 0444), 0);
    // A known modification time (2021-03-04 05:06:07 UTC).
    struct timespec times[2] = {{1614834367, 0}, {1614834367, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root / "locked").c_str(), times, 0), 0);

    GSDirectoryEnumerator enumerator(1, Spec(root / "*"));
    GSFileSpec entry;
    int seen = 0;
    // FindNext on an enumerator never started starts with the pattern given at construction.
    for (GSStatus result = enumerator.FindNext(entry); result == 0; result = enumerator.FindNext(entry)) {
        std::string name = Bytes(entry.GetFileName(true));
        const GSFileInfo& info = enumerator.GetCurrentInfo();
        ASSERT_EQ(info.valid, 1) << name;
        // Masks off other bits the record may carry, so each comparison covers exactly these
        // three: locked must be read-only and neither hidden nor a folder.
        const std::int32_t kinds = GSFileInfo::kReadOnly | GSFileInfo::kHidden | GSFileInfo::kFolder;
        if (name == "locked") {
            EXPECT_EQ(info.flags & kinds, GSFileInfo::kReadOnly);
            EXPECT_EQ(info.modified.year, 2021);
            EXPECT_EQ(info.modified.month, 3);
            EXPECT_EQ(info.modified.day, 4);
            // The hour matches the UTC time set above, so the record's times are not converted to
            // local time.
            EXPECT_EQ(info.modified.hour, 5);
            EXPECT_EQ(info.modified.second, 7);
            EXPECT_EQ(info.accessed.year, 2021);
        } else if (name == ".secret") {
            EXPECT_EQ(info.flags & kinds, GSFileInfo::kHidden);
        } else if (name == "dir") {
            EXPECT_EQ(info.flags & kinds, GSFileInfo::kFolder);
        } else if (name == "inner") {
            EXPECT_EQ(info.flags & kinds, 0);
            EXPECT_EQ(Bytes(entry.Path()), root / "dir/inner");
        }
        ++seen;
    }
    // locked, .secret, dir and, through the recursion, dir/inner.
    EXPECT_EQ(seen, 4);
    // Without this call the finished search would go on giving 1, as Walk checks.
    enumerator.Close();
    EXPECT_EQ(enumerator.FindNext(entry), 0); // closed: the next call starts again
}

// ---- lister ---------------------------------------------------------------------------------------

namespace {

// Accept decides for an entry whether it enters the list. The comparison is exact and includes the
// dot, so a name ending in .JPG would be turned down.
class ImageLister : public GSFileLister
{
public:
    bool Accept(const GSFileSpec& entry) override { return Bytes(entry.GetExtension()) == ".jpg"; }
};

// The difference is formed in 64 bits and reduced to its sign, since returning it as an int could
// cut it off. Equal lengths are decided by Compare.
int ByLengthThenPath(const GSFileSpec& a, const GSFileSpec& b)
{
    std::int64_t d = a.Path().Length() - b.Path().Length();
    return d < 0 ? -1 : (d > 0 ? 1 : a.Compare(b));
}

} // namespace

TEST(FileLister, CollectsFiltersFindsAndSorts)
{
    TestFolder root;
    for (const char* name : {"file10.jpg", "file2.jpg", "File1.jpg", "notes.txt"})
        TestFolder::WriteFile(root / name, "x");
    std::filesystem::create_directory(root / "sub");
    TestFolder::WriteFile(root / "sub/deep.jpg", "x");

    GSFileLister all;
    // Only the folder part of the spec counts: ignored-name matches no entry and still does not
    // narrow the listing. The five are four files and sub.
    EXPECT_EQ(all.List(Spec(root / "ignored-name")), 1);
    EXPECT_EQ(all.Count(), 5); // not recursive: the folder itself, not its contents

    ImageLister images;
    ASSERT_EQ(images.List(Spec(root / "x")), 1); // 1: the listing is complete
    ASSERT_EQ(images.Count(), 3);
    // The default order takes numbers by value, so file2 comes before file10.
    images.Sort();
    EXPECT_EQ(Bytes(images.GetEntry(0)->GetFileName(true)), "File1.jpg");
    EXPECT_EQ(Bytes(images.GetEntry(1)->GetFileName(true)), "file2.jpg");
    EXPECT_EQ(Bytes(images.GetEntry(2)->GetFileName(true)), "file10.jpg");
    // One past the last entry gives null, while a negative index throws, so a caller can count up
    // until null.
    EXPECT_EQ(images.GetEntry(3), nullptr);
    EXPECT_THROW(images.GetEntry(-1), gs::bad_index);

    // The search text may lie anywhere in the name: e2.j is found inside file2.jpg.
    ASSERT_NE(images.FindByName(GSString("e2.j")), nullptr);
    EXPECT_EQ(Bytes(images.FindByName(GSString("e2.j"))->GetFileName(true)), "file2.jpg");
    EXPECT_EQ(images.FindByName(GSString("FILE2")), nullptr); // case-sensitive
    // notes.txt was turned down by Accept, so the search cannot see it.
    EXPECT_EQ(images.FindByName(GSString("notes")), nullptr);

    // The entries share one folder, so lengths differ only by name: file10.jpg is one character
    // longer and goes last.
    images.Sort(ByLengthThenPath);
    EXPECT_EQ(Bytes(images.GetEntry(2)->GetFileName(true)), "file10.jpg");

    // A new listing replaces the old one.
    EXPECT_EQ(images.List(Spec(root / "sub/x")), 1);
    ASSERT_EQ(images.Count(), 1);
    EXPECT_EQ(Bytes(images.GetEntry(0)->Path()), root / "sub/deep.jpg");
    // A missing folder gives 1 just like a complete listing, so only the count shows that nothing
    // was found. It also has to drop the entry of the listing before.
    EXPECT_EQ(images.List(Spec(root / "missing/x")), 1);
    EXPECT_EQ(images.Count(), 0);
}

// Path text helpers and the program's current folder.

#include "foundation/file/GSPath.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Copies the bytes into a std::string, so the result outlives a temporary GSString and compares
// directly with literals.
std::string Bytes(const GSString& text)
{
    return std::string(text.ByteView());
}

GSString Text(const std::string& text)
{
    // Passes the length explicitly instead of relying on a terminating null.
    return GSString(text.data(), static_cast<std::int64_t>(text.size()), -2);
}

} // namespace

TEST(PathHelpers, Extensions)
{
    struct Case
    {
        const char* path;
        // Byte index of the last dot in the file name, or the length of the path if the name has
        // none. \"/a.b/file\" gives 9, its length, because the dot belongs to the folder;
        // \"/dir/file.tar.gz\" gives 13, the last of its two dots.
        std::int64_t start;
        const char* extension;
        const char* without;
    };
    const Case cases[] = {
        {"/a.b/file", 9, "", "/a.b/file"},   {"/dir/file.tar.gz", 13, ".gz", "/dir/file.tar"},
        {"file.txt", 4, ".txt", "file"},     {"/dir/.hidden", 5, ".hidden", "/dir/"},
        {"/dir/name.", 9, ".", "/dir/name"}, {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GSPathExtensionStart(GSString(c.path)), c.start);
        EXPECT_EQ(Bytes(GSPathGetExtension(GSString(c.path))), c.extension);
        EXPECT_EQ(Bytes(GSPathRemoveExtension(GSString(c.path))), c.without);
    }
    // A string that was never given text answers -1, while the empty literal in the table answers
    // 0.
    EXPECT_EQ(GSPathExtensionStart(GSString()), -1);

    GSString path("/dir/file");
    // With no extension to replace, the new one is appended; the second call then swaps \".txt\"
    // for \".md\".
    GSPathReplaceExtension(path, GSString(".txt"));
    EXPECT_EQ(Bytes(path), "/dir/file.txt");
    GSPathReplaceExtension(path, GSString(".md"));
    EXPECT_EQ(Bytes(path), "/dir/file.md");
    EXPECT_EQ(Bytes(GSPathWithExtension(GSString("/a.b/c.d"), GSString(".e"))), "/a.b/c.e");
    // Even a string without text is accepted and becomes the extension alone.
    GSString none;
    GSPathReplaceExtension(none, GSString(".png"));
    EXPECT_EQ(Bytes(none), ".png");
}

TEST(PathHelpers, NamesAndFolders)
{
    struct Case
    {
        const char* path;
        const char* name;
        // The folder keeps its trailing separator, so folder and name put together give the path
        // again.
        const char* folder;
    };
    const Case cases[] = {
        {"/dir/", "", "/dir/"},
        {"file.txt", "file.txt", ""},
        {"/x", "x", "/"},
        {"/home/user/pic.jpg", "pic.jpg", "/home/user/"},
        {"rel/name", "name", "rel/"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Bytes(GSPathGetFileName(GSString(c.path))), c.name);
        EXPECT_EQ(Bytes(GSPathGetFolder(GSString(c.path))), c.folder);
    }
}

TEST(PathHelpers, JoiningAndTrailingSeparators)
{
    EXPECT_EQ(Bytes(GSPathJoin(GSString("/dir"), GSString("a.txt"))), "/dir/a.txt");
    EXPECT_EQ(Bytes(GSPathJoin(GSString("/dir/"), GSString("a.txt"))), "/dir/a.txt");
    // An empty path stands for the current folder.
    std::string current = Bytes(GSGetCurrentFolder().Path());
    ASSERT_FALSE(current.empty());
    // Since the current folder ends with a separator, joining an empty path is plain
    // concatenation.
    EXPECT_EQ(current.back(), '/');
    EXPECT_EQ(Bytes(GSPathJoin(GSString(), GSString("a.txt"))), current + "a.txt");

    GSString path("/dir");
    // The separator tested, added and removed here is '/', whatever the function names say.
    EXPECT_FALSE(GSPathHasTrailingBackslash(path));
    GSPathEnsureTrailingBackslash(path);
    // The second call finds the separator in place and must not add another. The doubled removal
    // below checks the same for taking it away.
    GSPathEnsureTrailingBackslash(path);
    EXPECT_EQ(Bytes(path), "/dir/");
    EXPECT_TRUE(GSPathHasTrailingBackslash(path));
    GSPathRemoveTrailingBackslash(path);
    GSPathRemoveTrailingBackslash(path);
    EXPECT_EQ(Bytes(path), "/dir");
    GSString empty;
    EXPECT_FALSE(GSPathHasTrailingBackslash(empty));
    GSPathEnsureTrailingBackslash(empty);
    EXPECT_EQ(Bytes(empty), "/");
}

TEST(PathHelpers, CurrentFolderIsKeptByTheProgram)
{
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    // The current folder is shared by the whole program, so it is remembered here and put back at
    // the end for the tests that follow.
    GSFileSpec saved = GSGetCurrentFolder();

    TestFolder folder;
    std::filesystem::create_directory(folder / "sub");
    // The folder part of the spec counts; its file name does not need to exist.
    ASSERT_EQ(GSSetCurrentFolder(GSFileSpec(Text(folder / "whatever.txt"))), 0);
    EXPECT_EQ(Bytes(GSGetCurrentFolder().Path()), folder.Path() + "/");
    // Relative to the current folder.
    ASSERT_EQ(GSSetCurrentFolder(GSFileSpec(GSString("sub/x"))), 0);
    EXPECT_EQ(Bytes(GSGetCurrentFolder().Path()), folder.Path() + "/sub/");
    EXPECT_EQ(Bytes(GSPathJoin(GSString(), GSString("n"))), folder.Path() + "/sub/n");

    // The folder part has to exist: a missing one is refused with 1.
    EXPECT_EQ(GSSetCurrentFolder(GSFileSpec(Text(folder / "missing/x"))), 1);
    TestFolder::WriteFile(folder / "plain", "x");
    // Here \"plain\" exists but is a file, so it cannot serve as a folder and is refused as well.
    EXPECT_EQ(GSSetCurrentFolder(GSFileSpec(Text(folder / "plain/x"))), 1);
    EXPECT_EQ(GSSetCurrentFolder(GSFileSpec(GSString("no-folder-part"))), 0);
    // Neither the two refusals nor the accepted spec without a folder part has moved the current
    // folder.
    EXPECT_EQ(Bytes(GSGetCurrentFolder().Path()), folder.Path() + "/sub/");

    // The process's own working folder never moves.
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    ASSERT_EQ(GSSetCurrentFolder(saved), 0);
}

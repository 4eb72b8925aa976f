// The platform's file layer: the file object as a stream, exclusive creation, the renames that
// never leave a name missing or replace what they must not, and the mode-bit read-only test.

#include "platform/file/FileSystem.h"
#include "platform/file/PosixFile.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <sys/stat.h>

using namespace platform;

namespace {

// A view, not a copy: the string must outlive the span. A literal passed in a call makes a
// temporary that lives until the whole expression ends, which is long enough for Write.
std::span<const std::byte> AsBytes(const std::string& s)
{
    return std::as_bytes(std::span<const char>(s.data(), s.size()));
}

} // namespace

// Follows one position through the file: writing 11 bytes leaves it at 11, and seeking to 6 makes
// the next read start at "world".
TEST(PlatformFile, WritesReadsAndSeeksByPosition)
{
    TestFolder folder;
    PosixFile file;
    ASSERT_EQ(file.Open(folder / "a.bin", PosixFile::kReadWrite | PosixFile::kCreate), 0);
    EXPECT_EQ(file.Path(), folder / "a.bin");
    EXPECT_EQ(file.Write(AsBytes("hello world")), 11u);
    EXPECT_EQ(file.Size(), 11);
    EXPECT_EQ(file.Seek(6, SeekOrigin::Begin), 0);
    std::byte buffer[16];
    // Asking for 16 bytes with 5 left gives a short count, not an error.
    EXPECT_EQ(file.Read(std::span<std::byte>(buffer, 16)), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "world");
    // Five before the end of 11 bytes is position 6.
    EXPECT_EQ(file.Seek(-5, SeekOrigin::End), 0);
    EXPECT_EQ(file.Tell(), 6);
    // A position before the start is refused and leaves the position where it was.
    EXPECT_EQ(file.Seek(-100, SeekOrigin::Current), EINVAL);
    EXPECT_EQ(file.Tell(), 6);
    EXPECT_EQ(file.Close(), 0);
    // After Close a read gives 0 bytes and Tell gives -1, so a closed file is told from an empty
    // one by its position.
    EXPECT_EQ(file.Read(std::span<std::byte>(buffer, 16)), 0u);
    EXPECT_EQ(file.Tell(), -1);
}

TEST(PlatformFile, ExclusiveOpenRefusesAnExistingFile)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "x", "old");
    PosixFile file;
    // kExclusive turns kCreate into "create or fail". The refusal must leave the object closed and
    // the old content untouched.
    EXPECT_EQ(file.Open(folder / "x", PosixFile::kWrite | PosixFile::kCreate | PosixFile::kExclusive),
              EEXIST);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(TestFolder::ReadFile(folder / "x"), "old");
    // Without kCreate a missing file is an error; the same object can be tried again after a
    // failed open.
    EXPECT_EQ(file.Open(folder / "missing", PosixFile::kRead), ENOENT);
}

TEST(PlatformFileSystem, UniqueFilesAreNewAndNamedFromTheirAlphabet)
{
    TestFolder folder;
    std::set<std::string> paths;
    for (int i = 0; i < 20; ++i) {
        std::string path;
        int fd = -1;
        ASSERT_EQ(CreateUniqueFile(folder.Path(), "tmp", ".qmd", path, fd), 0);
        // The descriptor comes back open and belongs to the caller, who has to close it.
        ASSERT_GE(fd, 0);
        ::close(fd);
        // Skips the folder's path and the slash after it.
        std::string name = path.substr(folder.Path().size() + 1);
        // Prefix, ten random characters and suffix make 17. It is an ASSERT because substr(13)
        // below throws on a name shorter than 13.
        ASSERT_EQ(name.size(), 3u + 10u + 4u);
        EXPECT_EQ(name.substr(0, 3), "tmp");
        EXPECT_EQ(name.substr(13), ".qmd");
        for (char c : name.substr(3, 10))
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << name;
        paths.insert(path);
    }
    // A set drops duplicates, so 20 entries mean that no name came twice.
    EXPECT_EQ(paths.size(), 20u);
    std::string path;
    int fd = -1;
    // A missing folder must be reported at once, not retried as if the name were taken; the
    // descriptor stays -1.
    EXPECT_EQ(CreateUniqueFile(folder / "no-such-folder", "tmp", "", path, fd), ENOENT);
    EXPECT_EQ(fd, -1);
}

TEST(PlatformFileSystem, RenameNoReplaceKeepsAnExistingTarget)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "a", "A");
    TestFolder::WriteFile(folder / "b", "B");
    // Both files are read back after the refusal, since a failed rename must lose neither.
    EXPECT_EQ(RenameNoReplace(folder / "a", folder / "b"), EEXIST);
    EXPECT_EQ(TestFolder::ReadFile(folder / "a"), "A");
    EXPECT_EQ(TestFolder::ReadFile(folder / "b"), "B");
    EXPECT_EQ(RenameNoReplace(folder / "a", folder / "c"), 0);
    EXPECT_FALSE(TestFolder::Exists(folder / "a"));
    EXPECT_EQ(TestFolder::ReadFile(folder / "c"), "A");
    // The replacing variant is tried on the same target "b" that the first rename had to spare.
    EXPECT_EQ(RenameReplacing(folder / "c", folder / "b"), 0);
    EXPECT_EQ(TestFolder::ReadFile(folder / "b"), "A");
}

TEST(PlatformFileSystem, ExchangeSwapsTwoFiles)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "new", "new content");
    TestFolder::WriteFile(folder / "old", "old content");
    EXPECT_EQ(ExchangeFiles(folder / "new", folder / "old"), 0);
    EXPECT_EQ(TestFolder::ReadFile(folder / "old"), "new content");
    EXPECT_EQ(TestFolder::ReadFile(folder / "new"), "old content");
    // An exchange needs both names to exist; it must not fall back to a plain rename, which would
    // take "new" away.
    EXPECT_NE(ExchangeFiles(folder / "new", folder / "missing"), 0);
    EXPECT_EQ(TestFolder::ReadFile(folder / "new"), "old content");
}

TEST(PlatformFileSystem, StatusReadsTheModeBitsForReadOnly)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "f", "12345");
    FileStatus status;
    ASSERT_EQ(GetFileStatus(folder / "f", status), 0);
    EXPECT_FALSE(status.readOnly);
    EXPECT_FALSE(status.isFolder);
    EXPECT_EQ(status.size, 5);
    ASSERT_EQ(SetReadOnly(folder / "f", true), 0);
    ASSERT_EQ(GetFileStatus(folder / "f", status), 0);
    EXPECT_TRUE(status.readOnly); // also when the test runs as root
    // 0222 is the write bit of owner, group and others; read-only means that none of the three is
    // set.
    EXPECT_EQ(status.permissions & 0222, 0u);
    ASSERT_EQ(SetReadOnly(folder / "f", false), 0);
    ASSERT_EQ(GetFileStatus(folder / "f", status), 0);
    EXPECT_FALSE(status.readOnly);

    ASSERT_EQ(GetFileStatus(folder.Path(), status), 0);
    EXPECT_TRUE(status.isFolder);
    // A leading dot in the name is what makes a file hidden.
    TestFolder::WriteFile(folder / ".hidden", "");
    ASSERT_EQ(GetFileStatus(folder / ".hidden", status), 0);
    EXPECT_TRUE(status.hidden);
    EXPECT_EQ(GetFileStatus(folder / "missing", status), ENOENT);
    EXPECT_EQ(GetFileStatus("", status), ENOENT);
}

// Nests a file two folders deep, because removing a folder directly works only when it is empty.
TEST(PlatformFileSystem, RemoveTreeTakesFoldersWithTheirContents)
{
    TestFolder folder;
    ASSERT_EQ(CreateFolder(folder / "d"), 0);
    EXPECT_EQ(CreateFolder(folder / "d"), EEXIST);
    ASSERT_EQ(CreateFolder(folder / "d/e"), 0);
    TestFolder::WriteFile(folder / "d/e/f", "x");
    EXPECT_EQ(RemoveTree(folder / "d"), 0);
    EXPECT_FALSE(TestFolder::Exists(folder / "d"));
    // Removing what is already gone is reported, not taken as success.
    EXPECT_EQ(RemoveTree(folder / "d"), ENOENT);
}

TEST(PlatformFileSystem, TimesAndErrorTexts)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "t", "");
    // The access time comes first, then the modification time. The two differ, so a swap would
    // show, and the half second (500,000,000 ns) shows that fractions survive.
    ASSERT_EQ(SetFileTimes(folder / "t", FileTime{1000000000, 0}, FileTime{1234567890, 500000000}), 0);
    FileStatus status;
    ASSERT_EQ(GetFileStatus(folder / "t", status), 0);
    EXPECT_EQ(status.modified.seconds, 1234567890);
    EXPECT_EQ(status.modified.nanoseconds, 500000000);
    EXPECT_EQ(status.accessed.seconds, 1000000000);
    EXPECT_EQ(ErrorDescription(ENOENT), "No such file or directory");
    EXPECT_EQ(RandomNameCharacters(0), "");
    // The folder ends in a slash, so a file name can be appended directly.
    EXPECT_EQ(TemporaryFolder().back(), '/');
}

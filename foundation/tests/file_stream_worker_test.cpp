// The disk back end: the safe-save protocol (temporary file, replacement in one step, backups),
// refusal of read-only targets, and what a failed or discarded close may delete.

#include "foundation/file/GSFile.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

GSFileSpec SpecOf(const std::string& path)
{
    return GSFileSpec(GSString(path.c_str()));
}

std::string PathOf(const GSFileSpec& spec)
{
    return spec.Path().CString() ? std::string(spec.Path().CString()) : std::string();
}

// Writes the text to the path through a stream with a safety mode; answers the close result.
[[nodiscard]] GSStatus Save(const std::string& path, int safety, const std::string& text,
                            bool discard = false)
{
    GSFile file(SpecOf(path), 0);
    file.SetSafetyMode(safety);
    if (file.OpenStream(nullptr, 1) != 0)
        return 2;
    if (file.WriteBytes(text.data(), static_cast<std::int64_t>(text.size())) != 0)
        return 3;
    return file.Close(discard ? 1 : 0);
}

// Limits the size of files the process may write, for the length of a scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int);
};

} // namespace

TEST(FileStreamWorker, ModeTexts)
{
    struct Case
    {
        const char* given;
        std::int32_t bits;
        const char* stored;
    };
    const Case cases[] = {{"r", 1, "rb"},     {"rt", 1, "rb"}, {"rb", 5, "rb"},  {"wb", 14, "wb"},
                          {"wb+", 15, "wb+"}, {"a", 2, "ab"},  {"r+", 3, "rb+"}, {"w", 10, "wb"}};
    for (const Case& c : cases) {
        GSFileWorkerStream worker;
        worker.SetMode(c.given);
        EXPECT_EQ(worker.GetModeBits(), c.bits) << c.given;
        EXPECT_STREQ(worker.GetModeText(), c.stored) << c.given;
    }
}

// The first save of a document is as safe as every later one: it is written to a temporary file
// that takes the name when it is closed, so that a save that fails or is dropped leaves nothing
// under the name. (This test locked in the write in place before.)
TEST(FileStreamWorker, ANewFileIsWrittenThroughATemporaryFile)
{
    enum class End { Close, Discard, FailedWrite };
    for (End end : {End::Close, End::Discard, End::FailedWrite}) {
        SCOPED_TRACE(static_cast<int>(end));
        TestFolder folder;
        const std::string path = folder / "new.txt";
        GSStatus closed;
        {
            std::optional<FileSizeLimit> limit;
            if (end == End::FailedWrite)
                limit.emplace(4096);
            GSFile file(SpecOf(path), 0);
            ASSERT_EQ(file.OpenStream("SIG", 1), 0);
            EXPECT_FALSE(file.GetActualFileSpec().IsSameFile(file.GetFileSpec()));
            EXPECT_EQ(PathOf(file.GetActualFileSpec()).substr(0, folder.Path().size() + 10),
                      folder.Path() + "/.new.txt.");
            EXPECT_FALSE(TestFolder::Exists(path)); // nothing under the name while it is written
            std::string bytes = end == End::FailedWrite ? std::string(100000, 'x') : std::string("abc");
            EXPECT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())),
                      end == End::FailedWrite ? 1 : 0);
            closed = file.Close(end == End::Discard ? 1 : 0);
        }
        if (end == End::Close) {
            EXPECT_EQ(closed, 0);
            EXPECT_EQ(TestFolder::ReadFile(path), std::string("SIG\0abc", 7));
            EXPECT_EQ(folder.Listing(), "new.txt ");
            // The permissions of any new file (0666 less the umask), not the temporary file's.
            mode_t mask = ::umask(0);
            ::umask(mask);
            struct stat st;
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
        } else {
            EXPECT_EQ(closed, end == End::Discard ? 0 : 1);
            EXPECT_EQ(folder.Listing(), "");
        }
    }

    // A closed worker opens its spec again with the current mode.
    TestFolder folder;
    GSFile file(SpecOf(folder / "new.txt"), 0);
    ASSERT_EQ(file.OpenStream("SIG", 1), 0);
    ASSERT_EQ(file.WriteBytes("abc", 3), 0);
    EXPECT_EQ(file.Close(), 0);
    file.SetOpenMode("rb");
    ASSERT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(file.ExpectSignature("SIG"), 0);
    EXPECT_EQ(file.GetLength(), 7);
}

TEST(FileStreamWorker, ASafeSaveReplacesTheOldFileOnlyWhenClosed)
{
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "old");
    ::chmod(doc.c_str(), 0640);
    {
        GSFile file(SpecOf(doc), 0);
        ASSERT_EQ(file.OpenStream(nullptr, 1), 0);
        std::string actual = PathOf(file.GetActualFileSpec());
        EXPECT_NE(actual, doc);
        // ".doc.qmd." + 10 random characters + ".qmtmp", beside the document.
        EXPECT_EQ(actual.substr(0, folder.Path().size() + 10), folder.Path() + "/.doc.qmd.");
        EXPECT_EQ(actual.size(), folder.Path().size() + 26);
        EXPECT_EQ(actual.substr(actual.size() - 6), ".qmtmp");
        ASSERT_EQ(file.WriteBytes("new content", 11), 0);
        ASSERT_EQ(file.Flush(), 0);
        EXPECT_EQ(TestFolder::ReadFile(doc), "old");
        EXPECT_EQ(file.Close(), 0);
    }
    EXPECT_EQ(TestFolder::ReadFile(doc), "new content");
    EXPECT_EQ(folder.Listing(), "doc.qmd ");
    struct stat st;
    ASSERT_EQ(::stat(doc.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the new version keeps the file's permissions
}

TEST(FileStreamWorker, ASaveRemovesTheStaleTemporaryFilesOfItsDocumentOnly)
{
    // What saves killed half-way left: temporary files of doc.qmd (one still locked by a save
    // that runs in another program), of another document, and names that only look alike.
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "old");
    const struct
    {
        const char* name;
        bool kept;
    } cases[] = {
        {".doc.qmd.0a1b2c3d4e.qmtmp", false},  {".doc.qmd.zzzzzzzzzz.qmtmp", false},
        {".other.qmd.0a1b2c3d4e.qmtmp", true}, {".doc.qmd.0a1b2c3d4.qmtmp", true},
        {".doc.qmd.0A1B2C3D4E.qmtmp", true},   {".doc.qmd.0a1b2c3d4e.qmtmp.txt", true},
        {"doc.qmd.0a1b2c3d4e.qmtmp", true},    {".doc.qmd.x.0a1b2c3d4e.qmtmp", true},
    };
    for (const auto& c : cases)
        TestFolder::WriteFile(folder / c.name, "left over");
    // A save in progress elsewhere holds its temporary file locked.
    std::string locked = folder / ".doc.qmd.inprogress.qmtmp";
    TestFolder::WriteFile(locked, "being written");
    int holder = ::open(locked.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    EXPECT_EQ(Save(doc, 1, "new"), 0);
    EXPECT_EQ(TestFolder::ReadFile(doc), "new");
    for (const auto& c : cases)
        EXPECT_EQ(TestFolder::Exists(folder / c.name), c.kept) << c.name;
    EXPECT_TRUE(TestFolder::Exists(locked));
    ::close(holder);
    // Unlocked, it goes with the next save (with a backup as well).
    EXPECT_EQ(Save(doc, 3, "newer"), 0);
    EXPECT_FALSE(TestFolder::Exists(locked));
    EXPECT_EQ(TestFolder::ReadFile(doc + "bak"), "new");
}

TEST(FileStreamWorker, TheTemporaryFileIsLockedWhileItIsWritten)
{
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "old");
    GSFile file(SpecOf(doc), 0);
    ASSERT_EQ(file.OpenStream(nullptr, 1), 0);
    ASSERT_EQ(file.WriteBytes("partial", 7), 0);
    std::string temporary = PathOf(file.GetActualFileSpec());
    int other = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    // A second save of the document meanwhile leaves it alone.
    EXPECT_EQ(Save(doc, 1, "other"), 0);
    EXPECT_TRUE(TestFolder::Exists(temporary));
    EXPECT_EQ(file.Close(), 0);
    EXPECT_EQ(TestFolder::ReadFile(doc), "partial");
    EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    EXPECT_EQ(folder.Listing(), "doc.qmd ");
}

TEST(FileStreamWorker, DiscardingASafeSaveKeepsTheOldFile)
{
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "old");
    EXPECT_EQ(Save(doc, 1, "new", true), 0);
    EXPECT_EQ(TestFolder::ReadFile(doc), "old");
    EXPECT_EQ(folder.Listing(), "doc.qmd ");
}

TEST(FileStreamWorker, AFailedSafeSaveLeavesTheOldFileWhole)
{
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "old");
    GSStatus closed;
    {
        FileSizeLimit limit(4096);
        GSFile file(SpecOf(doc), 0);
        ASSERT_EQ(file.OpenStream(nullptr, 1), 0);
        std::string big(100000, 'x');
        EXPECT_EQ(file.WriteBytes(big.data(), static_cast<std::int64_t>(big.size())), 1); // past the limit
        closed = file.Close();
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(TestFolder::ReadFile(doc), "old");
    EXPECT_EQ(folder.Listing(), "doc.qmd ");
}

TEST(FileStreamWorker, AFailedPlainWriteLeavesNoPartialFile)
{
    TestFolder folder;
    std::string doc = folder / "new.qmd";
    GSStatus closed;
    {
        FileSizeLimit limit(4096);
        GSFile file(SpecOf(doc), 0);
        file.SetSafetyMode(0);
        ASSERT_EQ(file.OpenStream(nullptr, 1), 0);
        std::string big(100000, 'x');
        EXPECT_EQ(file.WriteBytes(big.data(), static_cast<std::int64_t>(big.size())), 1); // past the limit
        closed = file.Close();
    }
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(TestFolder::Exists(doc));
}

TEST(FileStreamWorker, BackupsKeepThePreviousVersion)
{
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "v1");
    EXPECT_EQ(Save(doc, 2, "v2"), 0); // a backup implies the temporary file
    EXPECT_EQ(TestFolder::ReadFile(doc), "v2");
    EXPECT_EQ(TestFolder::ReadFile(doc + "bak"), "v1");
    EXPECT_EQ(Save(doc, 3, "v3"), 0);
    EXPECT_EQ(TestFolder::ReadFile(doc), "v3");
    EXPECT_EQ(TestFolder::ReadFile(doc + "bak"), "v2");
    EXPECT_EQ(folder.Listing(), "doc.qmd doc.qmdbak ");
    // Without a previous version there is nothing to keep.
    EXPECT_EQ(Save(folder / "fresh.qmd", 3, "f"), 0);
    EXPECT_FALSE(TestFolder::Exists(folder / "fresh.qmdbak"));
}

TEST(FileStreamWorker, ABackupThatCannotBeDeletedIsSkipped)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may delete any backup";
    TestFolder folder;
    std::string doc = folder / "doc.qmd";
    TestFolder::WriteFile(doc, "v1");
    // A backup name held by a folder whose contents may not be removed.
    std::filesystem::create_directories(folder / "doc.qmdbak/locked");
    TestFolder::WriteFile(folder / "doc.qmdbak/locked/f", "x");
    ::chmod((folder / "doc.qmdbak/locked").c_str(), 0555);
    EXPECT_EQ(Save(doc, 3, "v2"), 0);
    EXPECT_EQ(TestFolder::ReadFile(doc), "v2");
    EXPECT_EQ(TestFolder::ReadFile(doc + "bak1"), "v1");
}

TEST(FileStreamWorker, AReadOnlyTargetIsRefused)
{
    TestFolder folder;
    std::string doc = folder / "locked.qmd";
    TestFolder::WriteFile(doc, "keep");
    ::chmod(doc.c_str(), 0444);
    for (int safety : {0, 1}) {
        GSFile file(SpecOf(doc), 0);
        file.SetSafetyMode(safety);
        EXPECT_EQ(file.OpenStream(nullptr, 1), 1);
        EXPECT_FALSE(file.IsOpen());
    }
    EXPECT_EQ(TestFolder::ReadFile(doc), "keep");
    EXPECT_EQ(folder.Listing(), "locked.qmd ");
    // Reading it is fine.
    GSFile reader(SpecOf(doc), 0);
    EXPECT_EQ(reader.OpenWorker(), 0);
}

TEST(FileStreamWorker, DiscardDeletesOnlyWhatTheStreamMadeOrEmptied)
{
    TestFolder folder;
    // Read and closed with discard: the file stays.
    TestFolder::WriteFile(folder / "read.txt", "data");
    {
        GSFile file(SpecOf(folder / "read.txt"), 0);
        ASSERT_EQ(file.OpenWorker(), 0);
        EXPECT_EQ(file.Close(1), 0);
    }
    EXPECT_EQ(TestFolder::ReadFile(folder / "read.txt"), "data");

    // Appended to and discarded: what was there before stays.
    TestFolder::WriteFile(folder / "log.txt", "abc");
    {
        GSFile file(SpecOf(folder / "log.txt"), 0);
        file.SetOpenMode("ab");
        ASSERT_EQ(file.OpenWorker(), 0);
        ASSERT_EQ(file.WriteBytes("def", 3), 0);
        EXPECT_EQ(file.Close(1), 0);
    }
    ASSERT_TRUE(TestFolder::Exists(folder / "log.txt"));
    EXPECT_EQ(TestFolder::ReadFile(folder / "log.txt").substr(0, 3), "abc");

    // Updated in place and discarded: the file stays.
    {
        GSFile file(SpecOf(folder / "read.txt"), 0);
        file.SetOpenMode("rb+");
        ASSERT_EQ(file.OpenWorker(), 0);
        EXPECT_EQ(file.Close(1), 0);
    }
    EXPECT_TRUE(TestFolder::Exists(folder / "read.txt"));

    // Made by the stream (appending to a missing file creates it) and discarded: gone.
    {
        GSFile file(SpecOf(folder / "made.txt"), 0);
        file.SetOpenMode("ab");
        ASSERT_EQ(file.OpenWorker(), 0);
        ASSERT_EQ(file.WriteBytes("x", 1), 0);
        EXPECT_EQ(file.Close(1), 0);
    }
    EXPECT_FALSE(TestFolder::Exists(folder / "made.txt"));

    // Emptied by a plain write without the temporary file, and discarded: no partial file.
    TestFolder::WriteFile(folder / "plain.txt", "old");
    EXPECT_EQ(Save(folder / "plain.txt", 0, "partial", true), 0);
    EXPECT_FALSE(TestFolder::Exists(folder / "plain.txt"));
    EXPECT_EQ(folder.Listing(), "log.txt read.txt ");
}

TEST(FileStreamWorker, ASafeSaveThroughALinkReplacesTheFileItNames)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "real");
    TestFolder::WriteFile(folder / "real/doc.qmd", "old");
    std::filesystem::create_symlink(folder / "real/doc.qmd", folder / "link.qmd");
    EXPECT_EQ(Save(folder / "link.qmd", 1, "new"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.qmd"));
    EXPECT_EQ(TestFolder::ReadFile(folder / "real/doc.qmd"), "new");
    EXPECT_EQ(folder.Listing(), "link.qmd real ");
}

TEST(FileStreamWorker, MissingFilesAndFoldersFailToOpen)
{
    TestFolder folder;
    GSFile missing(SpecOf(folder / "missing"), 0);
    EXPECT_EQ(missing.OpenWorker(), 1);
    EXPECT_EQ(static_cast<GSFileWorkerStream*>(missing.GetWorker())->LastError(), ENOENT);
    GSFile noFolder(SpecOf(folder / "none/x"), 0);
    EXPECT_EQ(noFolder.OpenStream(nullptr, 1), 1);
    GSFile worker;
    EXPECT_EQ(worker.OpenStream(nullptr, 0), 1);
}

// The workers over the platform's stream interface: the read-only window on a stream and the
// file object opened elsewhere.

#include "foundation/file/GSFile.h"
#include "platform/file/PosixFile.h"
#include "platform/file/Stream.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// A stream over a string that refuses positions before the start, as the platform streams do.
class StringStream : public platform::Stream
{
public:
    explicit StringStream(std::string data) : m_data(std::move(data)) {}

    std::size_t Read(std::span<std::byte> buffer) override
    {
        if (m_position >= static_cast<std::int64_t>(m_data.size()))
            return 0;
        std::size_t n = std::min(buffer.size(), m_data.size() - static_cast<std::size_t>(m_position));
        std::memcpy(buffer.data(), m_data.data() + m_position, n);
        m_position += static_cast<std::int64_t>(n);
        return n;
    }
    std::size_t Write(std::span<const std::byte>) override { return 0; }
    [[nodiscard]] int Seek(std::int64_t offset, platform::SeekOrigin origin) override
    {
        std::int64_t base = origin == platform::SeekOrigin::Begin ? 0
                            : origin == platform::SeekOrigin::Current
                                ? m_position
                                : static_cast<std::int64_t>(m_data.size());
        if (base + offset < 0)
            return EINVAL;
        m_position = base + offset;
        return 0;
    }
    std::int64_t Tell() override { return m_position; }
    std::int64_t Size() override { return static_cast<std::int64_t>(m_data.size()); }
    [[nodiscard]] int Flush() override { return 0; }

private:
    std::string m_data;
    std::int64_t m_position = 0;
};

std::string ReadString(GSFile& file, std::int64_t n)
{
    std::string out(static_cast<std::size_t>(n), '\0');
    std::int64_t got = file.ReadElements(out.data(), 1, n);
    out.resize(static_cast<std::size_t>(got));
    return out;
}

} // namespace

TEST(FileAdapters, AStreamWindowReadsUpToItsLength)
{
    StringStream stream("0123456789");
    GSFile whole(&stream, 0);
    EXPECT_EQ(whole.GetLength(), 10);
    EXPECT_EQ(ReadString(whole, 20), "0123456789");
    EXPECT_TRUE(whole.IsEOF());

    StringStream longer("abcdefgh");
    GSFile window(&longer, 5);
    EXPECT_EQ(window.GetLength(), 5);
    EXPECT_EQ(ReadString(window, 8), "abcde");
    EXPECT_EQ(window.WriteBytes("x", 1), 1); // read-only
    EXPECT_FALSE(window.IsMemoryFile());
}

TEST(FileAdapters, AStreamWindowSeeksTheStreamToItsOwnPosition)
{
    StringStream stream("0123456789");
    GSFile file(&stream, 0);
    EXPECT_EQ(ReadString(file, 4), "0123");
    // A seek before the start is held at 0, and the stream follows the worker there: the next
    // read starts where Tell says.
    EXPECT_EQ(file.Seek(-10, 1), 1);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(stream.Tell(), 0);
    EXPECT_EQ(ReadString(file, 3), "012");
    // Beyond the end it is held at the length.
    EXPECT_EQ(file.Seek(50, 0), 1);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_EQ(ReadString(file, 3), "");
    EXPECT_EQ(file.Seek(-4, 2), 0);
    EXPECT_EQ(stream.Tell(), 6);
    EXPECT_EQ(ReadString(file, 10), "6789");
}

TEST(FileAdapters, AFileObjectIsReadWrittenAndDeletedWithItsWorker)
{
    TestFolder folder;
    auto* posix = new platform::PosixFile();
    ASSERT_EQ(posix->Open(folder / "obj.bin", platform::PosixFile::kReadWrite | platform::PosixFile::kCreate),
              0);
    {
        GSFile file(posix, 1);
        EXPECT_TRUE(file.IsOpen());
        EXPECT_EQ(std::string(file.GetFileSpec().Path().CString()), folder / "obj.bin");
        ASSERT_EQ(file.WriteLong(0x01020304), 0);
        ASSERT_EQ(file.WriteBytes("tail", 4), 0);
        EXPECT_EQ(file.Tell(), 8);
        EXPECT_EQ(file.GetLength(), 8);
        ASSERT_EQ(file.Seek(0, 0), 0);
        std::int32_t value = 0;
        ASSERT_EQ(file.ReadLong(value), 0);
        EXPECT_EQ(value, 0x01020304);
        EXPECT_FALSE(file.IsEOF());
        EXPECT_EQ(ReadString(file, 10), "tail");
        EXPECT_TRUE(file.IsEOF()); // a short read marks the end
        ASSERT_EQ(file.Seek(0, 0), 0);
        EXPECT_FALSE(file.IsEOF());
        EXPECT_EQ(file.Close(), 0); // the file object stays open: it belongs to its owner
        EXPECT_TRUE(posix->IsOpen());
    } // the worker deletes the file object (the leak checker sees it otherwise)
    EXPECT_EQ(TestFolder::ReadFile(folder / "obj.bin"), std::string("\x01\x02\x03\x04tail", 8));
}

TEST(FileAdapters, AFileObjectThatRefusesWritesReportsIt)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "ro.bin", "data");
    platform::PosixFile posix;
    ASSERT_EQ(posix.Open(folder / "ro.bin", platform::PosixFile::kRead), 0);
    GSFile file(&posix, 0);
    EXPECT_EQ(file.WriteBytes("abc", 3), 1);
    EXPECT_EQ(file.WriteLong(5), 1);
    EXPECT_EQ(ReadString(file, 10), "data");
}

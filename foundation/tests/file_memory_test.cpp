// Memory streams and the stream's own bookkeeping: sharing and copy on write, positions relative
// to the base offset, clamped seeks, moving workers, and the copies to memory and to disk.

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileWorker.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

GSDynaArray<unsigned char> ArrayOf(const std::string& bytes)
{
    GSDynaArray<unsigned char> array;
    EXPECT_EQ(array.InsertElements(0, reinterpret_cast<const unsigned char*>(bytes.data()),
                                   static_cast<std::int64_t>(bytes.size())),
              0);
    return array;
}

std::string StringOf(const GSDynaArray<unsigned char>& array)
{
    return array.Count() ? std::string(reinterpret_cast<const char*>(array.Elements()),
                                       static_cast<std::size_t>(array.Count()))
                         : std::string();
}

std::string Rest(GSFile& file)
{
    std::string out;
    std::uint8_t byte;
    while (file.ReadChar(byte) == 0)
        out += static_cast<char>(byte);
    return out;
}

} // namespace

TEST(FileMemory, SharesItsArrayUntilItWrites)
{
    GSDynaArray<unsigned char> original = ArrayOf("abcdef");
    GSFile file(original);
    EXPECT_TRUE(file.IsMemoryFile());
    EXPECT_TRUE(file.HasMemoryWorker());
    EXPECT_EQ(file.GetMemoryBytes(), original.Elements());
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.Seek(2, 0), 0);
    ASSERT_EQ(file.WriteBytes("XYZWV", 5), 0); // overwrites the rest and appends one byte
    EXPECT_EQ(StringOf(original), "abcdef");
    EXPECT_EQ(StringOf(file.GetMemoryData()), "abXYZWV");
    EXPECT_EQ(file.Tell(), 7);

    GSDynaArray<unsigned char> all;
    ASSERT_EQ(file.ReadAll(all), 0);
    EXPECT_EQ(all.GetBlock(), file.GetMemoryData().GetBlock()); // no copy
    file.ClearMemory();
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(StringOf(all), "abXYZWV");
}

TEST(FileMemory, OpeningForWritingEmptiesForReadingKeeps)
{
    GSFile reading(ArrayOf("data"));
    reading.SetOpenMode("rb");
    ASSERT_EQ(reading.OpenWorker(), 0);
    EXPECT_EQ(reading.GetLength(), 4);
    EXPECT_EQ(reading.OpenWorker(), 1); // already open

    GSFile writing(ArrayOf("data"));
    writing.SetOpenMode("wb");
    ASSERT_EQ(writing.OpenWorker(), 0);
    EXPECT_EQ(writing.GetLength(), 0);
    EXPECT_STREQ(writing.GetModeText(), "wb");
    // A closed memory worker keeps its data and rewinds when opened again.
    ASSERT_EQ(writing.WriteBytes("xy", 2), 0);
    EXPECT_EQ(writing.Close(), 0);
    writing.SetOpenMode("r+");
    ASSERT_EQ(writing.OpenWorker(), 0);
    EXPECT_EQ(writing.Tell(), 0);
    EXPECT_EQ(Rest(writing), "xy");
}

TEST(FileMemory, SeeksAreHeldInsideTheData)
{
    GSFile file(ArrayOf("0123456789"));
    EXPECT_EQ(file.Seek(11, 0), 1);
    EXPECT_EQ(file.Tell(), 10);
    char byte;
    EXPECT_EQ(file.ReadElements(&byte, 1, 1), 0);
    EXPECT_TRUE(file.IsEOF());
    EXPECT_EQ(file.Seek(-3, 2), 0);
    EXPECT_EQ(Rest(file), "789");
    EXPECT_EQ(file.Seek(-20, 1), 1);
    EXPECT_EQ(file.Tell(), 0);
    // A negative offset from the start fails without moving.
    ASSERT_EQ(file.Seek(4, 0), 0);
    EXPECT_EQ(file.Seek(-1, 0), 1);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.Seek(INT64_MAX, 1), 1);
    EXPECT_EQ(file.Tell(), 10);
}

TEST(FileMemory, PositionsCountFromTheBaseOffset)
{
    GSFile file(ArrayOf("headerBODY"));
    file.SetBaseOffset(6);
    EXPECT_EQ(file.Tell(), -6);
    ASSERT_EQ(file.Seek(0, 0), 0);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.GetLength(), 4);
    EXPECT_EQ(file.GetBytesLeft(), 4);
    EXPECT_EQ(Rest(file), "BODY");
    ASSERT_EQ(file.Seek(1, 0), 0);
    EXPECT_EQ(file.GetLength(), 4);
    EXPECT_EQ(file.Tell(), 1); // the length query keeps the position
    // ReadAll of a memory stream shares the whole buffer, base offset or not.
    GSDynaArray<unsigned char> all;
    ASSERT_EQ(file.ReadAll(all), 0);
    EXPECT_EQ(StringOf(all), "headerBODY");
}

TEST(FileMemory, AStreamWithoutWorkerFailsSoftly)
{
    GSFile file;
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.GetLength(), -1);
    EXPECT_EQ(file.Seek(0, 0), 1);
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.OpenWorker(), 1);
    EXPECT_EQ(file.Flush(), 1);
    EXPECT_TRUE(file.IsEOF());
    EXPECT_FALSE(file.HasError());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetModeText(), nullptr);
    EXPECT_FALSE(file.GetFileSpec().IsSet());
    EXPECT_EQ(file.ReadBytes(nullptr, 0), 1);
    EXPECT_EQ(file.BeginDeflate(6), 1);
    EXPECT_EQ(file.EndDeflate(), 1);
    char buffer[4];
    EXPECT_EQ(file.ReadElements(buffer, 1, 4), 0);
    GSDynaArray<unsigned char> all;
    EXPECT_EQ(file.ReadAll(all), 1);
}

TEST(FileMemory, SafetyModeAndFlags)
{
    GSFile file;
    EXPECT_EQ(file.GetFlags(), 6);
    file.SetSafetyMode(2); // a backup implies the temporary file
    EXPECT_EQ(file.GetSafetyMode(), 3);
    ASSERT_EQ(file.OpenMemory(1024, 0), 0);
    EXPECT_EQ(file.GetWorker()->GetSafetyMode(), 3);
    file.SetSafetyMode(0);
    EXPECT_EQ(file.GetWorker()->GetSafetyMode(), 0);
    EXPECT_EQ(file.GetErrorOr(15), 15u);
    file.SetArchiveVersion(12);
    EXPECT_EQ(file.GetErrorOr(15), 12u);
    // The memory worker was never opened, so Close answers 1; it clears the stream all the same.
    EXPECT_EQ(file.Close(), 1);
    EXPECT_EQ(file.GetErrorOr(15), 15u);
}

TEST(FileMemory, MoveWorkerHandsEverythingOver)
{
    GSFile from(ArrayOf("abcdef"));
    from.SetBaseOffset(2);
    from.SetArchiveVersion(16);
    from.SetRawFloats(true, false);
    int context = 0;
    GSFileWorker* worker = from.GetWorker();
    GSFile to(-100, 0);
    from.SetContext(&context);
    from.MoveWorkerTo(to);
    EXPECT_EQ(from.GetWorker(), nullptr);
    EXPECT_EQ(to.GetWorker(), worker);
    EXPECT_EQ(worker->RetainCount(), 1);
    EXPECT_EQ(to.GetBaseOffset(), 2);
    EXPECT_EQ(to.GetArchiveVersion(), 16u);
    EXPECT_EQ(to.GetFlags() & GSFile::kRawFloats, GSFile::kRawFloats);
    EXPECT_EQ(to.GetContext(), &context);
    ASSERT_EQ(to.Seek(0, 0), 0);
    EXPECT_EQ(Rest(to), "cdef");
}

TEST(FileMemory, BorrowedWorkersAreGivenBackNotDestroyed)
{
    auto* worker = new GSFileWorkerMemory(64, 0);
    worker->Retain();
    {
        GSFile file;
        EXPECT_EQ(file.AttachWorker(worker, 0), 0);
        EXPECT_EQ(worker->RetainCount(), 2);
        EXPECT_EQ(file.AttachWorker(worker, 0), 0); // the same worker again changes nothing
        EXPECT_EQ(worker->RetainCount(), 2);
    }
    EXPECT_EQ(worker->RetainCount(), 1);
    worker->Release();
}

TEST(FileMemory, ToDiskFileCopiesIntoATemporaryFileItCloses)
{
    TestFolder folder;
    GSFile memory(ArrayOf("0123456789"));
    ASSERT_EQ(memory.Seek(4, 0), 0);
    GSFile* holder = nullptr;
    GSFile* disk = memory.ToDiskFile(holder);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(holder, disk);
    EXPECT_FALSE(disk->IsMemoryFile());
    EXPECT_EQ(disk->Tell(), 4);
    EXPECT_EQ(memory.Tell(), 4);
    std::string path(disk->GetFileSpec().Path().CString());
    EXPECT_TRUE(TestFolder::Exists(path));
    ASSERT_EQ(disk->Flush(), 0);
    EXPECT_EQ(TestFolder::ReadFile(path), "0123456789");

    // A second copy closes the stream the holder had: its file goes with it.
    GSFile* second = memory.ToDiskFile(holder);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(TestFolder::Exists(path));
    std::string secondPath(second->GetFileSpec().Path().CString());
    ASSERT_EQ(second->Close(), 0);
    EXPECT_FALSE(TestFolder::Exists(secondPath));

    // A stream that is not in memory is its own disk file.
    GSFile* none = nullptr;
    GSFile plain(GSString("/nonexistent/file"));
    EXPECT_EQ(plain.ToDiskFile(none), &plain);
    EXPECT_EQ(none, nullptr);
}

TEST(FileMemory, ToMemoryFileReadsAPlainFileIntoMemory)
{
    TestFolder folder;
    TestFolder::WriteFile(folder / "in.bin", "disk bytes");
    GSFile disk(GSFileSpec(GSString((folder / "in.bin").c_str())), 0);
    ASSERT_EQ(disk.OpenWorker(), 0);
    ASSERT_EQ(disk.Seek(5, 0), 0);
    GSFile target;
    GSFile* out = nullptr;
    ASSERT_EQ(disk.ToMemoryFile(target, out), 0);
    EXPECT_EQ(out, &target);
    EXPECT_EQ(disk.Tell(), 5);
    EXPECT_EQ(StringOf(target.GetMemoryData()), "disk bytes");
    GSFile* same = nullptr;
    EXPECT_EQ(target.ToMemoryFile(disk, same), 0);
    EXPECT_EQ(same, &target);
}

TEST(FileMemory, ReadBytesAppendingKeepsWhatArrived)
{
    GSFile file(ArrayOf("0123456789"));
    ASSERT_EQ(file.OpenWorker(), 0);
    GSDynaArray<unsigned char> out = ArrayOf("ab");
    GSDynaArray<unsigned char> other = out; // shares the block until the read
    EXPECT_EQ(file.ReadBytesAppending(out, 4), 4);
    EXPECT_EQ(StringOf(out), "ab0123");
    EXPECT_EQ(StringOf(other), "ab");
    // More than is left: the bytes that arrived, no more.
    EXPECT_EQ(file.ReadBytesAppending(out, 10), 6);
    EXPECT_EQ(StringOf(out), "ab0123456789");
    EXPECT_EQ(file.ReadBytesAppending(out, 3), 0);
    EXPECT_EQ(file.ReadBytesAppending(out, 0), 0);
    EXPECT_EQ(file.ReadBytesAppending(out, -1), -1);
    EXPECT_EQ(StringOf(out), "ab0123456789");
    GSFile closed;
    EXPECT_EQ(closed.ReadBytesAppending(out, 1), -1);
    EXPECT_EQ(out.Count(), 12);

    // ReadAll of a disk file appends the whole file behind what the array holds.
    TestFolder folder;
    TestFolder::WriteFile(folder / "in.bin", "disk bytes");
    GSFile disk(GSFileSpec(GSString((folder / "in.bin").c_str())), 0);
    ASSERT_EQ(disk.OpenWorker(), 0);
    ASSERT_EQ(disk.Seek(5, 0), 0);
    GSDynaArray<unsigned char> all = ArrayOf(">");
    ASSERT_EQ(disk.ReadAll(all), 0);
    EXPECT_EQ(StringOf(all), ">disk bytes");
}

// Large reads are copied in pieces: every byte arrives in its place whatever the read's length
// and start, around piece boundaries and in a read that ends short, from memory and from disk.
TEST(FileMemory, LargeReadsBringEveryByteInPlace)
{
    constexpr std::int64_t kPiece = GSFileWorker::kReadPiece;
    constexpr std::int64_t kSize = 3 * kPiece + 777;
    std::string pattern(static_cast<std::size_t>(kSize), '\0');
    // A pattern that repeats neither with the piece length nor with a power of two.
    for (std::int64_t i = 0; i < kSize; ++i)
        pattern[static_cast<std::size_t>(i)] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    TestFolder folder;
    TestFolder::WriteFile(folder / "large.bin", pattern);
    GSDynaArray<unsigned char> data = ArrayOf(pattern);
    struct Case
    {
        std::int64_t start;
        std::int64_t length;
    };
    const Case cases[] = {{0, kPiece - 1}, {0, kPiece},      {0, kPiece + 1},
                          {1, 2 * kPiece}, {13, kSize - 13}, {kPiece - 3, kPiece + 5},
                          {kPiece, kSize}};
    for (bool onDisk : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (onDisk ? "disk" : "memory") << ", start " << c.start << ", length " << c.length);
            GSFile memory(data);
            GSFile disk(GSFileSpec(GSString((folder / "large.bin").c_str())), 0);
            GSFile& file = onDisk ? disk : memory;
            ASSERT_EQ(file.OpenWorker(), 0);
            ASSERT_EQ(file.Seek(c.start, 0), 0);
            std::int64_t expected = std::min(c.length, kSize - c.start);
            GSDynaArray<unsigned char> out = ArrayOf("head");
            ASSERT_EQ(file.ReadBytesAppending(out, c.length), expected);
            EXPECT_EQ(StringOf(out), "head" + pattern.substr(static_cast<std::size_t>(c.start),
                                                             static_cast<std::size_t>(expected)));
            EXPECT_EQ(file.Tell(), c.start + expected);
        }
    }
}

TEST(FileMemory, NamedTemporaryStreamsRemoveTheirFileAndThemselves)
{
    GSFile* temp = GSFile::NewTempFile(1);
    ASSERT_NE(temp, nullptr);
    std::string path(temp->GetFileSpec().Path().CString());
    EXPECT_TRUE(TestFolder::Exists(path));
    EXPECT_EQ(path.substr(path.rfind('/') + 1, 3), "tmp");
    ASSERT_EQ(temp->WriteBytes("abc", 3), 0);
    ASSERT_EQ(temp->Seek(0, 0), 0);
    char back[3];
    ASSERT_EQ(temp->ReadBytes(back, 3), 0);
    EXPECT_EQ(std::string(back, 3), "abc");
    EXPECT_EQ(temp->Close(), 0); // the stream is gone too (the sanitizer sees a leak otherwise)
    EXPECT_FALSE(TestFolder::Exists(path));

    GSFile* anonymous = GSFile::NewTempFile(0);
    ASSERT_NE(anonymous, nullptr);
    EXPECT_FALSE(anonymous->GetFileSpec().IsSet());
    ASSERT_EQ(anonymous->WriteBytes("xyz", 3), 0);
    EXPECT_EQ(anonymous->GetLength(), 3);
    EXPECT_EQ(anonymous->Close(), 0);
}

TEST(FileMemory, WorkerClassesAndWritesOutsideTheData)
{
    GSObject* made = GSRuntimeClass::CreateObjectByName(GSString("GSFileWorkerMemory"));
    ASSERT_NE(made, nullptr);
    auto* memory = static_cast<GSFileWorkerMemory*>(made);
    EXPECT_TRUE(memory->IsMemory());
    EXPECT_GE(memory->Data().Capacity(), 0x8000);
    EXPECT_EQ(GSRuntimeClass::CreateObjectByName(GSString("GSFileWorker")), nullptr);
    GSFileWorkerStream stream;
    EXPECT_EQ(stream.GetRuntimeClass(), &GSFileWorker::s_runtimeClass);

    memory->Retain();
    ASSERT_EQ(memory->WriteRaw("abcdef", 6), 6);
    // The data shrank under the position: a write there is outside the data.
    memory->Data().RemoveAll();
    EXPECT_THROW(memory->WriteRaw("x", 1), gs::bad_index);
    memory->Clear();
    EXPECT_EQ(memory->WriteRaw("x", 1), 1);
    memory->Release();
}

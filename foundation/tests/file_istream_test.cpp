// The platform stream adapter of the file stream.

#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileIStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// This is only a view, so the buffer must outlive the call that uses it. Constness picks the
// overload: a string literal becomes a span for Write, a char array one for Read.
std::span<std::byte> Span(char* p, std::size_t n)
{
    return {reinterpret_cast<std::byte*>(p), n};
}

std::span<const std::byte> Span(const char* p, std::size_t n)
{
    return {reinterpret_cast<const std::byte*>(p), n};
}

} // namespace

TEST(FileStreamAdapter, ReadsWritesAndSeeksThroughTheFile)
{
    GSFile file(-100, 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSFileIStream stream(&file);
    // Calls go through the base reference, so what is tested is the adapter's side of the platform
    // interface.
    platform::Stream& plain = stream;
    EXPECT_EQ(plain.Write(Span("0123456789", 10)), 10u);
    EXPECT_EQ(plain.Tell(), 10);
    EXPECT_EQ(plain.Size(), 10);

    EXPECT_EQ(plain.Seek(-4, platform::SeekOrigin::End), 0);
    char buffer[10] = {};
    // Asking for 10 bytes when 4 remain gives those 4.
    EXPECT_EQ(plain.Read(Span(buffer, 10)), 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(plain.Read(Span(buffer, 10)), 0u);

    // 2 from the start plus 1 gives 3, so the two bytes read below are '3' and '4'.
    EXPECT_EQ(plain.Seek(2, platform::SeekOrigin::Begin), 0);
    EXPECT_EQ(plain.Seek(1, platform::SeekOrigin::Current), 0);
    EXPECT_EQ(plain.Tell(), 3);
    EXPECT_EQ(plain.Read(Span(buffer, 2)), 2u);
    EXPECT_EQ(std::string(buffer, 2), "34");
    // The adapter answers with errno values, where GSFile::Seek itself answers 1.
    EXPECT_EQ(plain.Seek(-1, platform::SeekOrigin::Begin), EINVAL);
    EXPECT_EQ(plain.Seek(0, static_cast<platform::SeekOrigin>(3)), EINVAL);
    EXPECT_EQ(plain.Flush(), 0);

    // The file stream sees what went through the adapter, and outlives it untouched.
    EXPECT_EQ(file.GetLength(), 10);
    EXPECT_TRUE(file.IsOpen());
}

TEST(FileStreamAdapter, ReferenceCountingDeletesTheAdapterNotTheFile)
{
    GSFile file(-100, 0);
    GSFileIStream* stream = GSFileIStream::Create(&file);
    ASSERT_NE(stream, nullptr);
    // Create hands out the adapter with one reference, so AddRef answers 2. Release answers what
    // remains; at 0 the pointer is dead.
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u); // gone now; the sanitizer build catches a leak or a double free
    EXPECT_EQ(file.WriteBytes("x", 1), 0);
}

TEST(FileStreamAdapter, AFileStreamCanReadThroughTheAdapterOfAnother)
{
    const std::string text = "hello through two layers";
    GSDynaArray<unsigned char> bytes;
    ASSERT_EQ(bytes.InsertElements(0, reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<std::int64_t>(text.size())),
              0);
    // The chain is outer, adapter, inner, bytes. Each layer holds a pointer to the next, so the
    // declaration order matters: outer is destroyed first.
    GSFile inner(bytes);
    GSFileIStream adapter(&inner);
    GSFile outer(&adapter, 0);
    GSDynaArray<unsigned char> all;
    ASSERT_EQ(outer.ReadAll(all), 0);
    // The count must match before memcmp, which would otherwise read past a shorter array.
    ASSERT_EQ(all.Count(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(std::memcmp(all.Elements(), text.data(), text.size()), 0);
}

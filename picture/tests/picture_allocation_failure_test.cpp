// Pictures when memory runs out: every large allocation of making, copying, writing and reading a
// picture is made to fail in turn. Each failure is reported (a failed status or the out-of-memory
// message), leaves nothing half-made in use and leaks nothing (the leak checker of the test run
// sees the rest); once no allocation fails, the result is exact.

#include "foundation/file/GSFile.h"
#include "foundation/tests/allocation_failure_support.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The allocations that count: every block of the size of a few rows and more.
constexpr std::size_t kCounted = 1024;

PIC Pattern(std::int32_t type, GSPixelPoint size)
{
    PIC pic(type, size, false);
    for (std::int32_t y = 0; y < size.y; ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        for (std::int64_t i = 0; row && i < pic.GetPackedRowBytes(); ++i)
            row[i] = static_cast<std::uint8_t>(i * 7 + y * 31 + 1);
    }
    return pic;
}

bool SamePixels(const PIC& a, const PIC& b)
{
    if (a.GetSize() != b.GetSize() || a.GetType() != b.GetType() || !a.HasStore() || !b.HasStore())
        return false;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
        const std::uint8_t* ra = a.GetRow(y);
        const std::uint8_t* rb = b.GetRow(y);
        if (!ra || !rb || std::memcmp(ra, rb, static_cast<std::size_t>(a.GetPackedRowBytes())) != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(PictureAllocationFailure, MakingCopyingWritingAndReadingReportEveryFailure)
{
    const GSPixelPoint size{64, 48};
    for (std::int32_t type : {1, 0x2001, 3, -8}) {
        SCOPED_TRACE(type);
        const PIC source = Pattern(type, size);
        ASSERT_TRUE(source.HasStore());

        // Making a picture: without room it has no pixels.
        PIC made;
        EXPECT_GE(allocation_test::FailEachAllocationInTurn(
                      kCounted,
                      [&] {
                          made = PIC(type, size, false);
                          return made.HasStore() && made.GetWritableRow(size.y - 1) != nullptr;
                      },
                      [&] { EXPECT_EQ(made.GetSize(), size); }),
                  1);
        made = PIC();

        // Changing a shared picture copies it first; the source never changes.
        const PIC expected = Pattern(type, size);
        PIC copy;
        allocation_test::FailEachAllocationInTurn(
            kCounted,
            [&] {
                copy = source;
                std::uint8_t* row = copy.GetWritableRow(0);
                if (!row)
                    return false;
                row[0] ^= 0xFF;
                return true;
            },
            [&] {
                EXPECT_TRUE(SamePixels(source, expected));
                EXPECT_NE(copy.GetRow(0)[0], source.GetRow(0)[0]);
            });
        EXPECT_TRUE(SamePixels(source, expected));
        copy = PIC();

        for (std::int16_t kind : {kPicStoreRaw, kPicStoreDeflated, std::int16_t(3), std::int16_t(5)}) {
            SCOPED_TRACE(kind);
            GSFile reference(-100, 0);
            PIC writer = source;
            ASSERT_EQ(writer.Write(&reference, kind, 0), 0);
            const GSDynaArray<unsigned char> bytes = reference.GetMemoryData();

            // Writing: a failed write says so; one that succeeds writes the same bytes.
            GSDynaArray<unsigned char> written;
            EXPECT_GE(allocation_test::FailEachAllocationInTurn(
                          kCounted,
                          [&] {
                              GSFile file(-100, 0);
                              PIC pic = source;
                              if (pic.Write(&file, kind, 0) != 0)
                                  return false;
                              written = file.GetMemoryData();
                              return true;
                          },
                          [&] {
                              EXPECT_TRUE(written.Count() == bytes.Count() &&
                                          std::memcmp(written.Elements(), bytes.Elements(),
                                                      std::size_t(bytes.Count())) == 0);
                          }),
                      1);

            // Reading: a failed read says so and leaves a picture that can still be used; pixels
            // that could not be produced from a compressed copy are produced once there is room.
            PIC back;
            EXPECT_GE(allocation_test::FailEachAllocationInTurn(
                          kCounted,
                          [&] {
                              GSFile file(bytes);
                              back = PIC();
                              if (back.Read(&file, 0) != 0) {
                                  (void)back.GetRow(0); // null or a row: either way no crash
                                  return false;
                              }
                              return back.GetRow(size.y - 1) != nullptr;
                          },
                          [&] { EXPECT_TRUE(SamePixels(source, back)); }),
                      1);
        }
    }
}

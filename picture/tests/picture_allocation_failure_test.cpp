// Pictures when memory runs out: every large allocation of making, copying, writing and reading a
// picture is made to fail in turn. Each failure is reported (a failed status or the out-of-memory
// message), leaves nothing half-made in use and leaks nothing (the leak checker of the test run
// sees the rest); once no allocation fails, the result is exact.

#include "foundation/file/GSFile.h"
#include "foundation/object/GSNotificationCenter.h"
#include "foundation/services/GSMessageLog.h"
#include "picture/core/PIC.h"
#include "platform/memory/LargeBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Counts the out-of-memory messages posted while it observes.
class OutOfMemoryCounter : public GSNotificationDelegate
{
public:
    OutOfMemoryCounter() { Observe(GetDefaultNotificationCenter(), GetMessageNotificationName(), nullptr); }
    ~OutOfMemoryCounter() override { StopObservingAll(GetDefaultNotificationCenter()); }
    void HandleNotification(const GSString&, void*, void*) override { ++count; }
    int count = 0;
};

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

// Runs the step with its 1st, 2nd, ... counted allocation failing until one run needs no failure.
// `step` answers whether it succeeded; a run that met a failure and did not succeed must have
// reported it, and one that met none must have succeeded. After each successful run, with memory
// back, `check` tests the result. Answers the number of allocations the step makes.
std::int64_t FailEachAllocationInTurn(const std::function<bool()>& step, const std::function<void()>& check)
{
    for (std::int64_t n = 1; n < 1000; ++n) {
        SCOPED_TRACE(n);
        OutOfMemoryCounter messages;
        platform::FailNthLargeAllocation(n, kCounted);
        bool succeeded = step();
        bool failed = platform::LargeAllocationWasFailed();
        std::int64_t counted = platform::CountedLargeAllocations();
        platform::FailNthLargeAllocation(0);
        // A failure may be got round (another way, a smaller block); one that is not is reported.
        if (failed && !succeeded) {
            EXPECT_GT(messages.count, 0) << "a failed allocation went unreported";
        }
        if (succeeded)
            check();
        if (!failed) {
            EXPECT_TRUE(succeeded);
            return counted;
        }
    }
    ADD_FAILURE() << "the step never ran without a failure";
    return 0;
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
        EXPECT_GE(FailEachAllocationInTurn(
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
        FailEachAllocationInTurn(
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
            EXPECT_GE(FailEachAllocationInTurn(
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
            EXPECT_GE(FailEachAllocationInTurn(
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

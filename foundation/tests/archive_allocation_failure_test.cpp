// Archives when memory runs out: every large allocation of writing and reading arrays and object
// dictionaries is made to fail in turn. Each failure is reported (a failed status or the
// out-of-memory message) and leaks nothing (the leak checker of the test run sees the rest); a
// run in which nothing failed gives back exactly what was written.

#include "foundation/archive/GSDictionaryArrayForm.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/file/GSFile.h"
#include "foundation/tests/allocation_failure_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// The allocations that count: blocks of a kilobyte and more.
constexpr std::size_t kCounted = 1024;

// The values run 3, 10, 17 and so on. For unsigned char they wrap: element 36 is 255 and element
// 37, at 262, is stored as 6.
template <class T> GSDynaArray<T> Filled(std::int64_t n)
{
    GSDynaArray<T> array;
    for (std::int64_t i = 0; i < n; ++i)
        EXPECT_EQ(array.Append(static_cast<T>(i * 7 + 3)), 0);
    return array;
}

// Compares the raw bytes, so floats must match bit for bit. The count is tested first to keep
// memcmp away from the element pointers of empty arrays.
template <class T> bool Same(const GSDynaArray<T>& a, const GSDynaArray<T>& b)
{
    return a.Count() == b.Count() && (a.Count() == 0 || std::memcmp(a.Elements(), b.Elements(),
                                                                    std::size_t(a.Count()) * sizeof(T)) == 0);
}

// Writes under failing allocations first, then reads the bytes of the last write, which met no
// failure. Both counts must be at least 1, or no allocation would have been tested at all.
template <class T> void ArrayRoundTrip(std::int64_t n)
{
    const GSDynaArray<T> source = Filled<T>(n);
    GSDynaArray<unsigned char> bytes;
    EXPECT_GE(allocation_test::FailEachAllocationInTurn(
                  kCounted,
                  [&] {
                      // A new file for each run, so that what a failed run left behind cannot
                      // reach the next one.
                      GSFile file(-100, 0);
                      if (GSWriteDictionaryArray(file, source) != 0)
                          return false;
                      bytes = file.GetMemoryData();
                      return true;
                  },
                  [&] { EXPECT_GT(bytes.Count(), n); }),
              1);
    GSDynaArray<T> back;
    EXPECT_GE(allocation_test::FailEachAllocationInTurn(
                  kCounted,
                  [&] {
                      GSFile file(bytes);
                      return GSReadDictionaryArray(file, back) == 0;
                  },
                  [&] { EXPECT_TRUE(Same(source, back)); }),
              1);
}

} // namespace

TEST(ArchiveAllocationFailure, ArraysReportEveryFailure)
{
    // At 6000, 12000 and 8000 bytes of elements, the three arrays are well above the 1024 bytes
    // from which a block counts.
    ArrayRoundTrip<unsigned char>(6000);
    ArrayRoundTrip<std::int32_t>(3000);
    ArrayRoundTrip<float>(2000);
}

TEST(ArchiveAllocationFailure, ObjectDictionariesReportEveryFailure)
{
    GSObjectDictionary source;
    source.SetBuffer("buffer", Filled<unsigned char>(5000));
    source.SetLongArray("longs", Filled<std::int32_t>(2000));
    source.SetString("name", "a dictionary with large values");
    for (int compact : {0, 1}) {
        SCOPED_TRACE(compact);
        GSDynaArray<unsigned char> bytes;
        // The number of allocations is not tested here, only their reporting. The size check asks
        // for more than the 5000 buffer bytes plus one byte for each of the 2000 longs.
        allocation_test::FailEachAllocationInTurn(
            kCounted,
            [&] {
                GSFile file(-100, 256);
                if (file.OpenWorker() != 0)
                    return false;
                file.BeginWriteArchive(compact);
                GSStatus written = source.Write(&file);
                // EndWriteArchive stands first in the condition so that the session is closed even
                // when the write failed.
                if (file.EndWriteArchive() != 0 || written != 0)
                    return false;
                bytes = file.GetMemoryData();
                return true;
            },
            [&] { EXPECT_GT(bytes.Count(), 7000); });
        GSObjectDictionary back;
        EXPECT_GE(allocation_test::FailEachAllocationInTurn(
                      kCounted,
                      [&] {
                          // Emptied before each run, so that the check cannot pass on values an
                          // earlier run read.
                          back = GSObjectDictionary();
                          GSFile file(bytes);
                          if (file.BeginReadArchive() != 0)
                              return false;
                          GSStatus read = back.Read(&file);
                          // The session is closed before the status is answered, whether the read
                          // succeeded or not.
                          file.EndReadArchive();
                          return read == 0;
                      },
                      [&] {
                          EXPECT_TRUE(Same(back.GetBufferExact("buffer"), source.GetBufferExact("buffer")));
                          EXPECT_TRUE(
                              Same(back.GetLongArrayExact("longs"), source.GetLongArrayExact("longs")));
                      }),
                  1);
    }
}

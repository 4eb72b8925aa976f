// Date validation and the date's archive form.

#include "foundation/services/GSDate.h"

#include "foundation/file/GSFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks which dates validate and which bytes a date archive holds. The two helpers are mirror
// images: this one lets a date write itself into a GSFile and copies the stored bytes out, while
// ReadInto fills a fresh GSFile with bytes and lets a date read itself from there. The archive
// tests join them, feeding written bytes back whole or cut short. Each helper opens its own file,
// so no state passes from one test to another.
Bytes Written(const GSDate& date)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(date.Write(file), 0);
    const auto& data = file.GetMemoryData();
    return Bytes(data.Elements(), data.Elements() + data.Count());
}

// Returns the status of Read unchecked, so that callers can expect success or failure.
[[nodiscard]] GSStatus ReadInto(GSDate& date, const Bytes& bytes)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    // A cut length of 0 gives an empty vector, whose data pointer may be null, so nothing is
    // written then.
    if (!bytes.empty()) {
        EXPECT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    }
    // Writing leaves the position behind the last byte; without the rewind Read would start at the
    // end.
    EXPECT_EQ(file.Seek(0, 0), 0);
    return date.Read(file);
}

TEST(GSDateValidate, CalendarRules)
{
    struct Case
    {
        int day, month, year, hour, minute, second;
        int expected;
    };
    const Case cases[] = {
        {29, 2, 2000, 0, 0, 0, 0},                            // divisible by 400
        {29, 2, 2024, 0, 0, 0, 0}, {29, 2, 1900, 0, 0, 0, 1}, // divisible by 100 only
        {29, 2, 2023, 0, 0, 0, 1}, {31, 4, 2024, 0, 0, 0, 1}, {31, 12, 2024, 23, 59, 59, 0},
        {0, 1, 2024, 0, 0, 0, 1},  {1, 0, 2024, 0, 0, 0, 2},  {1, 13, 2024, 0, 0, 0, 2},
        {1, 1, 2024, 24, 0, 0, 3}, {1, 1, 2024, 0, 60, 0, 4}, {1, 1, 2024, 0, 0, 60, 5},
        {29, 2, 0, 0, 0, 0, 0}, // year 0 counts as a leap year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day);
        SCOPED_TRACE(c.month);
        SCOPED_TRACE(c.year);
        // The result names the first bad field: 1 day, 2 month, 3 hour, 4 minute, 5 second, 0 for
        // none.
        EXPECT_EQ(GSDate(c.day, c.month, c.year, c.hour, c.minute, c.second, 0).Validate(), c.expected);
    }
    // The no-date value has month 255: it fails on the day and never reads a month table.
    EXPECT_EQ(GSDate().Validate(), 1);
    EXPECT_EQ(GSDate().DaysInMonth(), 0);
    // With a possible day such as 5, the bad month itself is reported.
    EXPECT_EQ(GSDate(5, 255, 2024, 0, 0, 0, 0).Validate(), 2);
    EXPECT_EQ(GSDate(5, 255, 2024, 0, 0, 0, 0).DaysInMonth(), 0);
    EXPECT_EQ(GSDate::DaysInYear(2000), 366);
    EXPECT_EQ(GSDate::DaysInYear(2100), 365);
}

TEST(GSDateArchive, ExactBytes)
{
    // Version 0x0101; tag 0: day, month, year; tag 1: hour, minute, second; tag 2 (milliseconds
    // not 0): 16-bit milliseconds; end mark.
    const Bytes expected = {0x01, 0x01,                                                            //
                            0,    0,    0,    0,   0, 0, 0, 6, 7,    3,    0x00, 0x00, 0x07, 0xE8, //
                            0,    0,    0,    1,   0, 0, 0, 3, 9,    5,    3,                      //
                            0,    0,    0,    2,   0, 0, 0, 2, 0x00, 0xFA,                         //
                            0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(Written(GSDate(7, 3, 2024, 9, 5, 3, 250)), expected);

    Bytes withoutMilliseconds = Written(GSDate(7, 3, 2024, 9, 5, 3, 0));
    // The missing record is 4 bytes of tag, 4 of length and 2 of milliseconds.
    EXPECT_EQ(withoutMilliseconds.size(), expected.size() - 10);
}

TEST(GSDateArchive, RoundTripsAndResetsMilliseconds)
{
    for (const GSDate& date : {GSDate(7, 3, 2024, 9, 5, 3, 250), GSDate(), GSDate(1, 1, -44, 0, 0, 0, 999)}) {
        // The starting fields differ from those of the stored dates, so a field that Read skipped
        // would show.
        GSDate read(2, 2, 2002, 2, 2, 2, 2);
        ASSERT_EQ(ReadInto(read, Written(date)), 0);
        EXPECT_TRUE(read.IsEqual(date));
    }
    // A date stored without milliseconds reads with 0, whatever the value held before.
    GSDate read(1, 1, 2000, 0, 0, 0, 500);
    ASSERT_EQ(ReadInto(read, Written(GSDate(7, 3, 2024, 9, 5, 3, 0))), 0);
    EXPECT_EQ(read.milliseconds, 0);
}

TEST(GSDateArchive, DamagedDataFails)
{
    Bytes full = Written(GSDate(7, 3, 2024, 9, 5, 3, 250));
    // The cuts fall before the version, one byte into the first tag, after the month but before
    // the year, and one byte short of the full end mark.
    for (std::size_t cut : {std::size_t{0}, std::size_t{3}, std::size_t{12}, full.size() - 1}) {
        SCOPED_TRACE(cut);
        GSDate date;
        EXPECT_EQ(ReadInto(date, Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))), 1);
    }
}

} // namespace

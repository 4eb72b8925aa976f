// Dates: calendar facts, day arithmetic, holidays, ISO weeks, time zones and the text forms.
// Expected values were worked out independently with Python's datetime, calendar and
// dateutil.easter modules, or by hand where noted.

#include "foundation/services/GSDate.h"

#include "foundation/string/GSStringTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// Pins down how GSDate computes, converts, prints and reads dates, mostly through tables of cases
// that name the failing row with SCOPED_TRACE. Small helpers build midnight dates, turn strings
// into comparable bytes and compare the calendar fields. Most tests stand alone, but two kinds
// touch state of the whole process: the time zone tests change TZ through a fixture that puts it
// back, and one formatting test swaps the global string table and restores it at its end. Parsing
// and formatting tests also meet in round trips, so a change to one text form can break both
// groups.
struct Ymd
{
    int day, month, year;
};

// Sets the time of day to zero, which matters because IsEqual compares the time as well. The
// constructor accepts impossible days, and some tests rely on that, for example with 31 February.
GSDate Day(int day, int month, int year)
{
    return GSDate(day, month, year, 0, 0, 0, 0);
}

// Copies the raw bytes without converting them, so a comparison with a literal such as "Ä07" also
// checks the encoding.
std::string Text(const GSString& text)
{
    return std::string(text.ByteView());
}

// A failing Format is reported here, and the test goes on with whatever the output holds.
std::string Formatted(const GSDate& date, const char* pattern)
{
    GSString out;
    EXPECT_EQ(date.Format(GSString(pattern), out), 0);
    return Text(out);
}

// Leaves the time of day out; tests that care about it use IsEqual instead.
void ExpectDay(const GSDate& date, int day, int month, int year)
{
    EXPECT_EQ(date.day, day);
    EXPECT_EQ(date.month, month);
    EXPECT_EQ(date.year, year);
}

// ---- calendar facts ------------------------------------------------------------------------------

TEST(GSDateCalendar, WeekdaysOfKnownDates)
{
    struct Case
    {
        int day, month, year, weekday; // Sunday = 0
    };
    const Case cases[] = {
        {1, 1, 2000, 6},   {7, 3, 2024, 4},   {1, 1, 1, 1},     {10, 10, 3719, 2}, {18, 4, 1733, 6},
        {1, 1, 4535, 6},   {31, 1, 7476, 1},  {3, 7, 555, 4},   {30, 10, 832, 6},  {14, 3, 9432, 3},
        {12, 11, 6154, 2}, {15, 12, 1081, 4}, {7, 6, 4200, 6},  {7, 7, 6693, 5},   {15, 1, 667, 2},
        {29, 2, 2000, 2},  {31, 12, 1999, 5}, {28, 2, 1900, 3}, {1, 3, 1900, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
        GSDate date = Day(c.day, c.month, c.year);
        EXPECT_EQ(date.Weekday(), c.weekday);
        // Moves the start of the week from Sunday to Monday: Sunday 0 becomes 6, Monday 1 becomes
        // 0 and Thursday 4 becomes 3.
        EXPECT_EQ(date.WeekdayFromMonday(), (c.weekday + 6) % 7);
    }
}

TEST(GSDateCalendar, DayNumbersCountDaysAcrossLeapRules)
{
    // The day of the year counts from 0. 7 March 2024 is 31 + 29 + 6 = 66, and one less in 2023,
    // where February has 28 days.
    EXPECT_EQ(Day(1, 1, 2024).DayOfYear(), 0);
    EXPECT_EQ(Day(7, 3, 2024).DayOfYear(), 66);
    EXPECT_EQ(Day(7, 3, 2023).DayOfYear(), 65);
    EXPECT_EQ(Day(31, 12, 2024).DayOfYear(), 365);
    // Differences of Python's ordinals.
    EXPECT_EQ(Day(25, 12, 2024).DaysSince(Day(31, 12, 1999)), 9126);
    // 1900 is divisible by 100 but not by 400, so 1 March follows 28 February directly. 2000 has a
    // 29 February in between, which makes the next difference 2.
    EXPECT_EQ(Day(1, 3, 1900).DaysSince(Day(28, 2, 1900)), 1);
    EXPECT_EQ(Day(1, 3, 2000).DaysSince(Day(28, 2, 2000)), 2);
    // The result is signed: it is negative when the argument is the later day.
    EXPECT_EQ(Day(1, 1, 1).DaysSince(Day(31, 12, 9999)), -3652058);
    // Times of day play no part.
    GSDate evening(6, 3, 2024, 23, 59, 59, 999);
    GSDate morning(7, 3, 2024, 0, 0, 0, 0);
    // The two moments are one millisecond apart but lie on different days, so the difference is 1.
    EXPECT_EQ(morning.DaysSince(evening), 1);
    EXPECT_TRUE(evening.IsEarlierDay(morning));
    EXPECT_FALSE(morning.IsEarlierDay(evening));
    // The same day at 01:00. Against the 23:59:59.999 of the other value, neither counts as the
    // earlier day, and just the "same or earlier" question is answered with yes.
    GSDate sameDayLater(6, 3, 2024, 1, 0, 0, 0);
    EXPECT_FALSE(evening.IsEarlierDay(sameDayLater));
    EXPECT_TRUE(evening.IsSameOrEarlierDay(sameDayLater));
    // One whole day plus one second, 86400 + 1. Taking a difference keeps the test independent of
    // where day zero lies.
    EXPECT_EQ(GSDate(1, 1, 1970, 0, 0, 1, 0).SecondsFromDayZero() - Day(31, 12, 1969).SecondsFromDayZero(),
              86401);
}

TEST(GSDateCalendar, CompareOrdersFieldsFromYearToMilliseconds)
{
    GSDate base(7, 3, 2024, 9, 5, 3, 250);
    EXPECT_EQ(base.Compare(base), 0);
    EXPECT_TRUE(base.IsEqual(GSDate(7, 3, 2024, 9, 5, 3, 250)));
    // A single millisecond decides when all the larger fields agree.
    EXPECT_EQ(base.Compare(GSDate(7, 3, 2024, 9, 5, 3, 251)), -1);
    // The larger field wins whatever follows it: the year 2023 makes the argument earlier although
    // its month, day and time are all greater. The next lines show the same for month over day,
    // day over hour and minute over second.
    EXPECT_EQ(base.Compare(GSDate(31, 12, 2023, 23, 59, 59, 999)), 1);
    EXPECT_EQ(base.Compare(GSDate(1, 4, 2024, 0, 0, 0, 0)), -1);
    EXPECT_EQ(base.Compare(GSDate(8, 3, 2024, 0, 0, 0, 0)), -1);
    EXPECT_EQ(base.Compare(GSDate(7, 3, 2024, 9, 4, 59, 999)), 1);
    EXPECT_FALSE(base.IsEqual(GSDate::NoDate));
}

TEST(GSDateCalendar, IsoWeeksAtYearBoundaries)
{
    // Weeks of 1-4 January and 28-31 December per year (Python's isocalendar), covering every
    // kind of year several times.
    struct Row
    {
        int year;
        // Entries 0 to 3 belong to 1-4 January, entries 4 to 7 to 28-31 December.
        int weeks[8];
    };
    const Row rows[] = {
        {1995, {52, 1, 1, 1, 52, 52, 52, 52}},   {1996, {1, 1, 1, 1, 52, 52, 1, 1}},
        {1997, {1, 1, 1, 1, 52, 1, 1, 1}},       {1998, {1, 1, 1, 1, 53, 53, 53, 53}},
        {1999, {53, 53, 53, 1, 52, 52, 52, 52}}, {2000, {52, 52, 1, 1, 52, 52, 52, 52}},
        {2001, {1, 1, 1, 1, 52, 52, 52, 1}},     {2002, {1, 1, 1, 1, 52, 52, 1, 1}},
        {2003, {1, 1, 1, 1, 52, 1, 1, 1}},       {2004, {1, 1, 1, 1, 53, 53, 53, 53}},
        {2005, {53, 53, 1, 1, 52, 52, 52, 52}},  {2006, {52, 1, 1, 1, 52, 52, 52, 52}},
        {2007, {1, 1, 1, 1, 52, 52, 52, 1}},     {2008, {1, 1, 1, 1, 52, 1, 1, 1}},
        {2009, {1, 1, 1, 1, 53, 53, 53, 53}},    {2010, {53, 53, 53, 1, 52, 52, 52, 52}},
        {2011, {52, 52, 1, 1, 52, 52, 52, 52}},  {2012, {52, 1, 1, 1, 52, 52, 52, 1}},
        {2013, {1, 1, 1, 1, 52, 52, 1, 1}},      {2014, {1, 1, 1, 1, 52, 1, 1, 1}},
        {2015, {1, 1, 1, 1, 53, 53, 53, 53}},    {2016, {53, 53, 53, 1, 52, 52, 52, 52}},
        {2017, {52, 1, 1, 1, 52, 52, 52, 52}},   {2018, {1, 1, 1, 1, 52, 52, 52, 1}},
        {2019, {1, 1, 1, 1, 52, 52, 1, 1}},      {2020, {1, 1, 1, 1, 53, 53, 53, 53}},
        {2021, {53, 53, 53, 1, 52, 52, 52, 52}}, {2022, {52, 52, 1, 1, 52, 52, 52, 52}},
        {2023, {52, 1, 1, 1, 52, 52, 52, 52}},   {2024, {1, 1, 1, 1, 52, 52, 1, 1}},
        {2025, {1, 1, 1, 1, 52, 1, 1, 1}},       {2026, {1, 1, 1, 1, 53, 53, 53, 53}},
        {2027, {53, 53, 53, 1, 52, 52, 52, 52}}, {2028, {52, 52, 1, 1, 52, 52, 52, 52}},
        {2029, {1, 1, 1, 1, 52, 52, 52, 1}},     {2030, {1, 1, 1, 1, 52, 52, 1, 1}},
        {2031, {1, 1, 1, 1, 52, 1, 1, 1}},       {2032, {1, 1, 1, 1, 53, 53, 53, 53}},
        {2033, {53, 53, 1, 1, 52, 52, 52, 52}},  {2034, {52, 1, 1, 1, 52, 52, 52, 52}},
        {2035, {1, 1, 1, 1, 52, 52, 52, 1}},     {2036, {1, 1, 1, 1, 52, 1, 1, 1}},
        {2037, {1, 1, 1, 1, 53, 53, 53, 53}},    {2038, {53, 53, 53, 1, 52, 52, 52, 52}},
        {2039, {52, 52, 1, 1, 52, 52, 52, 52}},  {2040, {52, 1, 1, 1, 52, 52, 52, 1}},
        {2041, {1, 1, 1, 1, 52, 52, 1, 1}},      {2042, {1, 1, 1, 1, 52, 1, 1, 1}},
        {2043, {1, 1, 1, 1, 53, 53, 53, 53}},    {2044, {53, 53, 53, 1, 52, 52, 52, 52}},
        {2045, {52, 1, 1, 1, 52, 52, 52, 52}},
    };
    // An ISO week belongs to the year that holds its Thursday, so the first days of January can
    // carry week 52 or 53 of the old year and the last days of December week 1 of the new one. In
    // 2024, 30 December is a Monday and opens week 1 of 2025, hence 52, 52, 1, 1 at the end of
    // that row.
    for (const Row& row : rows) {
        for (int i = 0; i < 8; ++i) {
            // The second half of the row starts at i = 4, which gives 24 + 4 = 28 December.
            GSDate date = i < 4 ? Day(i + 1, 1, row.year) : Day(24 + i, 12, row.year);
            SCOPED_TRACE(testing::Message() << date.day << "." << int(date.month) << "." << row.year);
            EXPECT_EQ(date.WeekNumber(), row.weeks[i]);
        }
    }
}

TEST(GSDateCalendar, IsoWeekOfLastDayOfLeapYearStartingOnSunday)
{
    // Such a year ends on a Monday, which opens week 1 of the next year; the day before is still
    // in week 52 (Python's isocalendar).
    for (int year : {1612, 1888, 1984, 2012, 2040, 2068}) {
        SCOPED_TRACE(year);
        // Guards the premise of the test: a year that did not start on a Sunday would make the
        // following expectations meaningless.
        ASSERT_EQ(Day(1, 1, year).Weekday(), 0);
        EXPECT_EQ(Day(31, 12, year).WeekNumber(), 1);
        EXPECT_EQ(Day(30, 12, year).WeekNumber(), 52);
        // This Sunday closes the last week of the year before.
        EXPECT_EQ(Day(1, 1, year).WeekNumber(), 52);
    }
}

TEST(GSDateCalendar, IsoWeeksInsideYears)
{
    struct Case
    {
        int day, month, year, week;
    };
    // Mostly days well inside a year, plus two at the edges: 29 December 2014 is a Monday and
    // already in week 1 of 2015, and 4 January 2016 is the Monday right after week 53 of 2015.
    const Case cases[] = {
        {3, 8, 4152, 31},  {16, 5, 5389, 20},  {28, 8, 5518, 35}, {24, 1, 3273, 4},  {15, 2, 4789, 7},
        {14, 9, 2603, 37}, {1, 6, 5131, 23},   {21, 3, 68, 12},   {22, 9, 4703, 39}, {30, 7, 9809, 30},
        {4, 11, 7553, 45}, {13, 11, 8165, 46}, {29, 12, 2014, 1}, {4, 1, 2016, 1},   {7, 3, 2024, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << "." << c.month << "." << c.year);
        EXPECT_EQ(Day(c.day, c.month, c.year).WeekNumber(), c.week);
    }
}

TEST(GSDateCalendar, NoDateValueNeverReadsMonthTables)
{
    // Month 255 of the no-date value: every derived number stays defined (the sanitizers would
    // report a read outside the tables).
    GSDate none;
    // The default constructor yields the no-date value, which other tests use as a starting point.
    EXPECT_TRUE(none.IsEqual(GSDate::NoDate));
    EXPECT_EQ(none.day, -1);
    EXPECT_EQ(none.month, 255);
    EXPECT_EQ(none.year, -1);
    // No month lengths are added for month 255, so what remains is the day minus one: -1 - 1 = -2.
    EXPECT_EQ(none.DayOfYear(), -2);
    // A weekday or week of no date has no meaning, so the test asks for a plausible range and not
    // for a value.
    int weekday = none.Weekday();
    EXPECT_TRUE(weekday >= 0 && weekday <= 6);
    int week = none.WeekNumber();
    EXPECT_TRUE(week >= 0 && week <= 53);
    std::tm parts{};
    // No field is checked afterwards; the call is here to show that filling the record reads
    // nothing outside the tables.
    none.ToTm(parts);
    // Month names come out empty for a month outside the tables, and Format still succeeds.
    EXPECT_EQ(Formatted(none, "[%B|%b]"), "[|]");
    GSString asc;
    ASSERT_EQ(none.AscTime(asc), 0);
    // AscTime, by contrast, puts question marks where a name is not available.
    EXPECT_NE(Text(asc).find("???"), std::string::npos);

    GSDate copy(7, 3, 2024, 1, 2, 3, 4);
    // The time of day has to be reset too, or the comparison with NoDate would fail on
    // 01:02:03.004.
    copy.SetNone();
    EXPECT_TRUE(copy.IsEqual(GSDate::NoDate));
}

TEST(GSDateCalendar, BrokenDownTimeAndTwelveHourClock)
{
    std::tm parts{};
    // ToTm also returns the day of the year, the same 66 that it stores in tm_yday.
    EXPECT_EQ(GSDate(7, 3, 2024, 9, 5, 3, 0).ToTm(parts), 66);
    EXPECT_EQ(parts.tm_sec, 3);
    EXPECT_EQ(parts.tm_min, 5);
    EXPECT_EQ(parts.tm_hour, 9);
    EXPECT_EQ(parts.tm_mday, 7);
    // The C record counts months from 0 and years from 1900: March is 2, and 2024 is 2024 - 1900 =
    // 124.
    EXPECT_EQ(parts.tm_mon, 2);
    EXPECT_EQ(parts.tm_year, 124);
    EXPECT_EQ(parts.tm_wday, 4);
    EXPECT_EQ(parts.tm_yday, 66);
    EXPECT_EQ(parts.tm_isdst, 0);

    struct Case
    {
        int hour, twelve;
        bool morning;
    };
    const Case cases[] = {{0, 12, true},   {1, 1, true},   {11, 11, true},
                          {12, 12, false}, {13, 1, false}, {23, 11, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected answer, so the test fails if To12Hour does not
        // set the flag. Hours 0 and 12 both read 12 and differ in the flag alone.
        bool morning = !c.morning;
        EXPECT_EQ(GSDate::To12Hour(c.hour, morning), c.twelve) << c.hour;
        EXPECT_EQ(morning, c.morning) << c.hour;
    }
}

// ---- arithmetic ----------------------------------------------------------------------------------

TEST(GSDateArithmetic, AddDaysCrossesMonthsYearsAndLeapDays)
{
    GSDate date(31, 12, 1999, 13, 14, 15, 16);
    date.AddDays(1);
    EXPECT_TRUE(date.IsEqual(GSDate(1, 1, 2000, 13, 14, 15, 16))); // time of day untouched
    date = Day(1, 3, 2024);
    date.AddDays(-1);
    ExpectDay(date, 29, 2, 2024);
    date = Day(1, 3, 2023);
    date.AddDays(-1);
    ExpectDay(date, 28, 2, 2023);
    date = Day(1, 1, 2024);
    // 2023 has 365 days, so 365 steps back reach 1 January 2023 and the last one 31 December 2022.
    date.AddDays(-366);
    ExpectDay(date, 31, 12, 2022);

    // Long jumps (Python's date + timedelta).
    struct Case
    {
        Ymd from;
        int n;
        Ymd to;
    };
    const Case cases[] = {
        {{17, 3, 2128}, 242084, {5, 1, 2791}},   {{25, 7, 1130}, -250683, {19, 3, 444}},
        {{30, 9, 945}, 164710, {15, 9, 1396}},   {{22, 8, 1422}, -216752, {11, 3, 829}},
        {{1, 11, 1167}, -194881, {8, 4, 634}},   {{17, 5, 1613}, 155140, {18, 2, 2038}},
        {{23, 3, 907}, -160185, {25, 8, 468}},   {{23, 5, 2182}, -55917, {18, 4, 2029}},
        {{10, 8, 1727}, -225133, {20, 3, 1111}}, {{11, 10, 1650}, 125949, {13, 8, 1995}},
    };
    // The jumps run in both directions and span several centuries, so they cross century years
    // that are leap years and others that are not.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        GSDate moved = Day(c.from.day, c.from.month, c.from.year);
        moved.AddDays(c.n);
        ExpectDay(moved, c.to.day, c.to.month, c.to.year);
    }
}

TEST(GSDateArithmetic, HugeDayCountsFinishAndReturn)
{
    // 146097 days are exactly 400 years.
    GSDate date = Day(29, 2, 2000);
    // A thousand such cycles end on the same day and month exactly 400000 years later, 29 February
    // included.
    date.AddDays(146097LL * 1000);
    ExpectDay(date, 29, 2, 402000);
    // 2 to the power of 39 days is about 1.5 billion years. A 32-bit year can still hold that, so
    // going there and back must give the starting day again.
    for (std::int64_t n : {std::int64_t{1} << 39, -(std::int64_t{1} << 39), std::int64_t{123456789012}}) {
        GSDate moved = Day(7, 3, 2024);
        moved.AddDays(n);
        moved.AddDays(-n);
        ExpectDay(moved, 7, 3, 2024);
    }
    GSDate far = Day(7, 3, 2024);
    far.AddSeconds(INT64_MAX); // must neither overflow nor run for ages
    // The largest count is about 292 billion years, far more than a 32-bit year can express. The
    // test therefore asks for a valid calendar date and expects no particular one.
    EXPECT_EQ(far.Validate(), 0);
}

TEST(GSDateArithmetic, AddMonthsCarriesIntoYearsAndKeepsTheDay)
{
    struct Case
    {
        Ymd from;
        int n;
        Ymd to;
    };
    // Months carry into years in both directions. November plus 14 is month 25, which is January
    // two years on; January minus 13 is December of the year before last; minus 12 must change
    // nothing but the year.
    const Case cases[] = {
        {{31, 1, 2024}, 1, {31, 2, 2024}}, // the day stays, even when the month is shorter
        {{15, 1, 2024}, -1, {15, 12, 2023}},  {{15, 1, 2024}, -13, {15, 12, 2022}},
        {{15, 1, 2024}, -12, {15, 1, 2023}},  {{15, 12, 2024}, 1, {15, 1, 2025}},
        {{15, 11, 2024}, 14, {15, 1, 2026}},  {{15, 6, 2024}, 0, {15, 6, 2024}},
        {{15, 6, 2024}, -30, {15, 12, 2021}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        GSDate date = Day(c.from.day, c.from.month, c.from.year);
        date.AddMonths(c.n);
        ExpectDay(date, c.to.day, c.to.month, c.to.year);
    }
    GSDate leap = Day(29, 2, 2024);
    // Like AddMonths, this leaves the day alone, so the result can be a date that does not exist.
    // Callers have to validate it: here Validate answers 1 for 29 February 2025.
    leap.AddYears(1);
    ExpectDay(leap, 29, 2, 2025);
    EXPECT_EQ(leap.Validate(), 1);
    leap.AddYears(-2025);
    // Year 0 counts as a leap year, so the same day is possible again.
    ExpectDay(leap, 29, 2, 0);
}

TEST(GSDateArithmetic, AddSecondsCarriesOneDay)
{
    GSDate date = Day(1, 1, 2000);
    // Borrowing one second from midnight runs through all the fields, back to the last second of
    // the year before.
    date.AddSeconds(-1);
    EXPECT_TRUE(date.IsEqual(GSDate(31, 12, 1999, 23, 59, 59, 0)));
    date.AddSeconds(1);
    EXPECT_TRUE(date.IsEqual(Day(1, 1, 2000)));

    date = GSDate(28, 2, 2024, 23, 0, 0, 7);
    date.AddSeconds(2 * 86400 + 3600 + 61); // 2 days, then 01:01:01 onto 23:00 crosses midnight
    // The two whole days lead from 28 February over the leap day to 1 March 23:00; the remaining
    // 01:01:01 then reaches 2 March 00:01:01. The 7 milliseconds take no part.
    EXPECT_TRUE(date.IsEqual(GSDate(2, 3, 2024, 0, 1, 1, 7)));
    date.AddSeconds(-(2 * 86400 + 3600 + 61));
    EXPECT_TRUE(date.IsEqual(GSDate(28, 2, 2024, 23, 0, 0, 7)));
}

// ---- holidays ------------------------------------------------------------------------------------

TEST(GSDateHolidays, EasterSundayByGaussRule)
{
    // dateutil.easter (Western): the early years show that the rule's divisions round down, 1666,
    // 2258 and 2410 that a corrected 29 is not corrected again.
    struct Case
    {
        // The order here is year, day, month, unlike the other tables.
        int year, day, month;
    };
    const Case cases[] = {
        {1, 1, 4},     {5, 17, 4},    {15, 22, 3},   {326, 11, 4},  {1382, 14, 4},
        {1583, 10, 4}, {1666, 25, 4}, {1700, 11, 4}, {1818, 22, 3}, {1900, 15, 4},
        {1954, 18, 4}, {1981, 19, 4}, {2000, 23, 4}, {2011, 24, 4}, {2024, 31, 3},
        {2025, 20, 4}, {2026, 5, 4},  {2038, 25, 4}, {2100, 28, 3}, {2258, 25, 4},
        {2285, 22, 3}, {2410, 25, 4}, {3000, 13, 4}, {4099, 19, 4}, {9999, 28, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.year);
        // Every field starts at 7, so the comparison below also proves that the time of day is
        // cleared.
        GSDate easter(7, 7, 7, 7, 7, 7, 7);
        easter.EasterSunday(c.year);
        EXPECT_TRUE(easter.IsEqual(Day(c.day, c.month, c.year)));
        // Checked separately from the table, so a mistyped expected date would show as well.
        EXPECT_EQ(easter.Weekday(), 0);
    }
}

TEST(GSDateHolidays, MovableFeastsFollowEaster)
{
    struct Case
    {
        // A pointer to the member function to call, which lets one loop test all six feasts. Each
        // takes the year and overwrites the whole date.
        void (GSDate::*set)(std::int32_t);
        Ymd on2024, on2025;
    };
    const Case cases[] = {
        {&GSDate::CarnivalMonday, {12, 2, 2024}, {3, 3, 2025}},
        {&GSDate::AshWednesday, {14, 2, 2024}, {5, 3, 2025}},
        {&GSDate::GoodFriday, {29, 3, 2024}, {18, 4, 2025}},
        {&GSDate::AscensionDay, {9, 5, 2024}, {29, 5, 2025}},
        {&GSDate::WhitSunday, {19, 5, 2024}, {8, 6, 2025}},
        {&GSDate::CorpusChristi, {30, 5, 2024}, {19, 6, 2025}},
    };
    // The distances from Easter are fixed: -48, -46, -2, +39, +49 and +60 days in table order.
    // Easter 2024 is 31 March, so 48 days back is 12 February and 39 days on is 9 May.
    for (const Case& c : cases) {
        // Starts with a time of day that the feast must clear. The second call reuses the object,
        // which shows that nothing of the first year remains.
        GSDate date(1, 1, 1, 12, 30, 30, 500);
        (date.*c.set)(2024);
        EXPECT_TRUE(date.IsEqual(Day(c.on2024.day, c.on2024.month, c.on2024.year)));
        (date.*c.set)(2025);
        EXPECT_TRUE(date.IsEqual(Day(c.on2025.day, c.on2025.month, c.on2025.year)));
    }
}

// ---- system time records -------------------------------------------------------------------------

TEST(GSDateSystemTime, RoundTripSetsTheDayOfWeek)
{
    GSSystemTime time;
    GSDate(7, 3, 2024, 9, 5, 3, 250).ToSystemTime(time);
    EXPECT_EQ(time.year, 2024);
    EXPECT_EQ(time.month, 3);
    // Sunday is 0 in this record too, so Thursday is 4.
    EXPECT_EQ(time.dayOfWeek, 4);
    EXPECT_EQ(time.day, 7);
    EXPECT_EQ(time.hour, 9);
    EXPECT_EQ(time.minute, 5);
    EXPECT_EQ(time.second, 3);
    EXPECT_EQ(time.milliseconds, 250);
    // Deliberately wrong: 7 March 2024 is a Thursday, and the date read back must not depend on
    // this field.
    time.dayOfWeek = 6; // ignored when read
    EXPECT_TRUE(GSDate(time).IsEqual(GSDate(7, 3, 2024, 9, 5, 3, 250)));
}

// ---- time zones ----------------------------------------------------------------------------------

// Sets the process's time zone for one test and restores it afterwards.
class GSDateTimeZone : public testing::Test
{
protected:
    void SetUp() override
    {
        // The text is copied into a string because the pointer from getenv may become invalid once
        // setenv changes the variable.
        if (const char* tz = std::getenv("TZ"))
            m_saved = tz;
    }
    void TearDown() override
    {
        // A TZ that was not set at all has to be removed again; an empty value would not be the
        // same as none.
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library take up the restored value; changing the variable alone need not
        // reach its conversion functions.
        tzset();
    }
    // Affects the whole process, so tests that use it must not run at the same time as other time
    // zone code in the same process.
    static void Use(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // Central European time: UTC+1, summer time UTC+2 from the last Sunday of March 01:00 UTC to
    // the last Sunday of October 01:00 UTC.
    static constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

private:
    // Empty when TZ was not set before the test.
    std::optional<std::string> m_saved;
};

TEST_F(GSDateTimeZone, ConversionsUseTheOffsetOfTheDateItself)
{
    // In such a zone text the sign is reversed: CET-1 means one hour ahead of UTC.
    Use(kCentralEurope);
    struct Case
    {
        GSDate utc, local;
    };
    // The third and fourth rows lie on either side of the spring change. 00:59:59 UTC is 01:59:59
    // local, and one second later the clock reads 03:00:00. The last row shows that summer time is
    // still applied in 2100.
    const Case cases[] = {
        {GSDate(15, 1, 2024, 12, 0, 0, 5), GSDate(15, 1, 2024, 13, 0, 0, 5)},
        {GSDate(15, 7, 2024, 12, 0, 0, 0), GSDate(15, 7, 2024, 14, 0, 0, 0)},
        {GSDate(31, 3, 2024, 0, 59, 59, 0), GSDate(31, 3, 2024, 1, 59, 59, 0)},
        {GSDate(31, 3, 2024, 1, 0, 0, 0), GSDate(31, 3, 2024, 3, 0, 0, 0)},
        {GSDate(31, 12, 2023, 23, 30, 0, 0), GSDate(1, 1, 2024, 0, 30, 0, 0)},
        {GSDate(1, 7, 2100, 12, 0, 0, 0), GSDate(1, 7, 2100, 14, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.utc.ToFullText()));
        GSDate date = c.utc;
        date.ToLocal();
        EXPECT_TRUE(date.IsEqual(c.local)) << Text(date.ToFullText());
        // None of the local times falls into the hour that repeats in October, so each leads back
        // to exactly one UTC time.
        date.ToUTC();
        EXPECT_TRUE(date.IsEqual(c.utc)) << Text(date.ToFullText());
    }
}

TEST_F(GSDateTimeZone, BreakingDownTimesAndTheCurrentOffset)
{
    Use(kCentralEurope);
    // 1720958400 is 14 July 2024 12:00 UTC.
    EXPECT_TRUE(GSDate(std::int64_t{1720958400}, true).IsEqual(GSDate(14, 7, 2024, 12, 0, 0, 0)));
    // With false the same second is broken down in local time, and in July that is two hours
    // ahead.
    EXPECT_TRUE(GSDate(std::int64_t{1720958400}, false).IsEqual(GSDate(14, 7, 2024, 14, 0, 0, 0)));
    EXPECT_TRUE(GSDate(std::int64_t{0}, true).IsEqual(Day(1, 1, 1970)));
    GSDate now(true);
    // Just validity and zero milliseconds are checked, without naming an expected date.
    EXPECT_EQ(now.Validate(), 0);
    EXPECT_EQ(now.milliseconds, 0);

    Use("EST5"); // five hours behind UTC all year
    // The offset is what has to be added to local time to reach UTC, so it is positive west of
    // Greenwich and negative east of it: 18000 here, -32400 for nine hours ahead.
    EXPECT_EQ(GSDate::UtcOffset(), 5 * 3600);
    Use("JST-9");
    EXPECT_EQ(GSDate::UtcOffset(), -9 * 3600);
}

TEST_F(GSDateTimeZone, InvalidDatesShiftByTheCurrentOffset)
{
    // A zone without summer time keeps the current offset at five hours in whatever season the
    // test runs.
    Use("EST5");
    // 31 February cannot be converted; the value moves by the offset instead (hand-worked: day
    // 62 of 2024 minus 5 hours is 1 March 22:00).
    GSDate date(31, 2, 2024, 3, 0, 0, 0);
    date.ToLocal();
    EXPECT_TRUE(date.IsEqual(GSDate(1, 3, 2024, 22, 0, 0, 0))) << Text(date.ToFullText());
    GSDate back(31, 2, 2024, 20, 0, 0, 0);
    back.ToUTC();
    // The other direction adds the offset: day 62 is 2 March, and 20:00 plus 5 hours is 3 March
    // 01:00.
    EXPECT_TRUE(back.IsEqual(GSDate(3, 3, 2024, 1, 0, 0, 0))) << Text(back.ToFullText());
}

// ---- formatting ----------------------------------------------------------------------------------

TEST(GSDateFormat, Directives)
{
    const GSDate date(7, 3, 2024, 9, 5, 3, 42);
    struct Case
    {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"%Y-%m-%d %H:%M:%S.%s", "2024-03-07 09:05:03.042"},
        {"%d.%m.%y", "07.03.24"},
        {"%A %a %B %b", "Thursday Thu March Mar"},
        {"%I %p|%w|%U", "9 AM|4|10"},
        {"%W%X%Z%c%j%x%z|", "|"},
        {"100%% %q %", "100% q "},
        {"Ä%é", "Äé"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Formatted(date, c.pattern), c.expected) << c.pattern;

    // Midnight is 12 AM and noon 12 PM; a plain hour modulo 12 would print 0 for both.
    EXPECT_EQ(Formatted(GSDate(1, 1, 2000, 0, 0, 0, 0), "%I %p"), "12 AM");
    EXPECT_EQ(Formatted(GSDate(1, 1, 2000, 12, 0, 0, 0), "%I %p"), "12 PM");
    EXPECT_EQ(Formatted(GSDate(1, 1, 2000, 23, 0, 0, 0), "%I %p"), "11 PM");
    EXPECT_EQ(Formatted(GSDate(1, 1, 2005, 0, 0, 0, 0), "%y %Y"), "05 2005");
    // The two-digit year stays between 0 and 99 for negative years as well: -44 + 100 = 56. %Y
    // prints the sign.
    EXPECT_EQ(Formatted(GSDate(1, 1, -44, 0, 0, 0, 0), "%y %Y"), "56 -44");
}

TEST(GSDateFormat, ResultReplacesTheOutputAndTakesTheHigherMark)
{
    GSString out("old text");
    out.MakeOwned();
    ASSERT_EQ(GSDate(7, 3, 2024, 0, 0, 0, 0).Format(GSString("%d"), out), 0);
    // The earlier content is longer than the result, so any remainder of it would show.
    EXPECT_EQ(Text(out), "07");

    // A Windows-1252 pattern into a UTF-8 output: the literal bytes are converted.
    GSString pattern("\xC4%d", 3, GSString::kWindows1252);
    GSString utf8;
    ASSERT_EQ(GSDate(7, 3, 2024, 0, 0, 0, 0).Format(pattern, utf8), 0);
    EXPECT_EQ(utf8.Encoding(), GSString::kUTF8);
    // The single byte C4 has become the two bytes that "Ä" takes in UTF-8.
    EXPECT_EQ(Text(utf8), "Ä07");
}

TEST(GSDateFormat, NamesComeFromTheStringTablesAndCutWholeCharacters)
{
    // The table is global, so it is kept here and put back at the end; otherwise later tests would
    // print German names.
    const GSNumericStringTable saved = GetGlobalNumericStringTable();
    GSNumericStringTable german;
    // The key is the base plus the month number counted from 1, so March is base + 3. Weekdays are
    // added as Weekday counts them, with Thursday as 4.
    german.SetString(GSDate::kMonthNameBase + 3, GSString("März"));
    german.SetString(GSDate::kWeekdayNameBase + 4, GSString("Donnerstag"));
    german.SetString(GSDate::kShortDatePattern, GSString("%d.%m.%Y"));
    SetGlobalNumericStringTable(german);
    const GSDate date(7, 3, 2024, 0, 0, 0, 0);
    // The short names are the first three characters of the long ones, not the first three bytes.
    // "Mär" takes four bytes in UTF-8, and a cut after three would leave "Mä".
    EXPECT_EQ(Formatted(date, "%A %a %B %b"), "Donnerstag Don März Mär");
    GSString out;
    // The short date pattern also comes from the table, so a changed table changes the default
    // format.
    ASSERT_EQ(date.FormatDefault(out, GSDate::kShortDate), 0);
    EXPECT_EQ(Text(out), "07.03.2024");
    SetGlobalNumericStringTable(saved);
}

TEST(GSDateFormat, DefaultPatterns)
{
    EXPECT_EQ(Text(GSDate::DefaultPattern(GSDate::kShortDate)), "%m/%d/%Y");
    EXPECT_EQ(Text(GSDate::DefaultPattern(GSDate::kLongDate)), "%A, %B %d, %Y");
    // When both date forms are asked for, the short one wins.
    EXPECT_EQ(Text(GSDate::DefaultPattern(GSDate::kShortDate | GSDate::kLongDate)), "%m/%d/%Y");
    EXPECT_EQ(Text(GSDate::DefaultPattern(GSDate::kTime)), "%I:%M:%S %p");
    // The value 5 selects short date and time together, joined by a comma and a space.
    EXPECT_EQ(Text(GSDate::DefaultPattern(5)), "%m/%d/%Y, %I:%M:%S %p");
    EXPECT_EQ(Text(GSDate::DefaultPattern(0)), "");

    const GSDate date(7, 3, 2024, 15, 5, 3, 0);
    // The same output serves all three calls, and each replaces what the previous one left. With 0
    // the pattern is empty, so the output ends up empty too.
    GSString out("x");
    ASSERT_EQ(date.FormatDefault(out, 5), 0);
    EXPECT_EQ(Text(out), "03/07/2024, 3:05:03 PM");
    ASSERT_EQ(date.FormatDefault(out, GSDate::kLongDate), 0);
    EXPECT_EQ(Text(out), "Thursday, March 07, 2024");
    ASSERT_EQ(date.FormatDefault(out, 0), 0);
    EXPECT_EQ(Text(out), "");
}

TEST(GSDateFormat, PlainTexts)
{
    const GSDate date(7, 3, 2024, 9, 5, 3, 0);
    GSString asc;
    ASSERT_EQ(date.AscTime(asc), 0);
    // Unlike asctime of the C library, the text has no line feed at the end, and the day is padded
    // with a zero, not a space.
    EXPECT_EQ(Text(asc), "Thu Mar 07 09:05:03 2024");
    ASSERT_EQ(GSDate(1, 1, 999, 23, 59, 59, 0).AscTime(asc), 0);
    // The year fills four places from the right, hence the two spaces before 999.
    EXPECT_EQ(Text(asc), "Tue Jan 01 23:59:59  999");
    EXPECT_EQ(Text(date.ToDayText()), "7:3:2024");
    EXPECT_EQ(Text(date.ToFullText()), "7:3:2024:9:5:3");
    // Even the no-date value has a day text, and ParseNumbers can read it back.
    EXPECT_EQ(Text(GSDate::NoDate.ToDayText()), "-1:255:-1");
}

// ---- parsing -------------------------------------------------------------------------------------

TEST(GSDateParse, ReadsNumbersWherePatternPutsThem)
{
    struct Case
    {
        const char* pattern;
        const char* text;
        GSDate expected;
    };
    // Short years belong to the 2000s, so 24 is 2024. Spaces around numbers are skipped. The half
    // of the day is applied after everything is read, so "pm" may stand before the hour and still
    // turn 9 into 21. A single P does not count as a marker.
    const Case cases[] = {
        {"%d.%m.%y", "7.3.24", GSDate(7, 3, 2024, 0, 0, 0, 0)},
        {"%d.%m.%Y", "07.03.1999", GSDate(7, 3, 1999, 0, 0, 0, 0)},
        {"%Y-%m-%d %H:%M:%S.%s", "2024-03-07 09:05:03.042", GSDate(7, 3, 2024, 9, 5, 3, 42)},
        {"%m/%d/%Y", "  3 / 7 / 2024  ", GSDate(7, 3, 2024, 0, 0, 0, 0)},
        // Literal pattern characters are skipped without looking at the text.
        {"%d-%m-%Y", "7 3 2024", GSDate(7, 3, 2024, 0, 0, 0, 0)},
        // Names and unsupported directives read nothing.
        {"%A, %B %d %m %Y", "Thursday, March 7 3 2024", GSDate(7, 3, 2024, 0, 0, 0, 0)},
        // A year the text no longer gives is 2000, also when the text ends right after the month.
        {"%d.%m.%Y", "7.3.", GSDate(7, 3, 2000, 0, 0, 0, 0)},
        {"%d.%m.%Y", "7.3", GSDate(7, 3, 2000, 0, 0, 0, 0)},
        {"%d.%m.%Y", "29.2.00", GSDate(29, 2, 2000, 0, 0, 0, 0)},
        // 12-hour clock.
        {"%d.%m.%Y %I:%M %p", "7.3.2024 3:05 pm", GSDate(7, 3, 2024, 15, 5, 0, 0)},
        {"%d.%m.%Y %I:%M %p", "7.3.2024 12:05 AM", GSDate(7, 3, 2024, 0, 5, 0, 0)},
        {"%d.%m.%Y %I:%M %p", "7.3.2024 12:05 PM", GSDate(7, 3, 2024, 12, 5, 0, 0)},
        {"%d.%m.%Y %I:%M %p", "7.3.2024 9:05", GSDate(7, 3, 2024, 9, 5, 0, 0)},
        {"%d.%m.%Y %I:%M %p", "7.3.2024 9:05 P", GSDate(7, 3, 2024, 9, 5, 0, 0)},
        {"%p %d.%m.%Y %I:%M", "pm 7.3.2024 9:05", GSDate(7, 3, 2024, 21, 5, 0, 0)},
        // The 24-hour clock ignores the half of the day.
        {"%d.%m.%Y %H:%M %p", "7.3.2024 9:05 PM", GSDate(7, 3, 2024, 9, 5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " <- " << c.text);
        // Starts as no date, so the expected zeros for the hour, minute, second and milliseconds
        // must come from Parse.
        GSDate date;
        ASSERT_EQ(date.Parse(GSString(c.pattern), GSString(c.text)), 0);
        EXPECT_TRUE(date.IsEqual(c.expected)) << Text(date.ToFullText()) << " ms " << date.milliseconds;
    }
}

TEST(GSDateParse, RejectsInvalidDatesAndLeavesTheValue)
{
    struct Case
    {
        const char* pattern;
        const char* text;
    };
    // By the same wrapping, month 259 would turn into 3, hour 264 into 8 and 268 into 12, all of
    // which would pass validation. The range therefore has to be checked before the number is
    // stored.
    const Case cases[] = {
        {"%d.%m.%Y", "31.2.2024"},
        {"%d.%m.%Y", "29.2.2023"},
        {"%d.%m.%Y", "0.3.2024"},
        {"%d.%m.%Y", "7.13.2024"},
        {"%d.%m.%Y %H:%M:%S", "7.3.2024 24:00:00"},
        {"%d.%m.%Y %H:%M:%S", "7.3.2024 23:60:00"},
        {"%d.%m.%Y %H:%M:%S", "7.3.2024 23:59:60"},
        {"%m.%Y", "3.2024"}, // no day
        {"%d.%Y", "7.2024"}, // no month
        {"%d.%m.%Y", ""},
        // Fields beyond what their members hold are rejected, not wrapped into range: 257 would
        // become day 1, 269 month 13 -> 13, 4294967296 + 2024 year 2024, 65536 + 5 ms 5.
        {"%d.%m.%Y", "257.3.2024"},
        {"%d.%m.%Y", "7.259.2024"},
        {"%d.%m.%Y", "7.3.4294969320"},
        {"%d.%m.%Y", "7.3.99999999999999999999999"},
        {"%d.%m.%Y %H", "7.3.2024 264"},
        {"%d.%m.%Y %s", "7.3.2024 65541"},
        {"%d.%m.%Y %I %p", "7.3.2024 268 pm"},
    };
    const GSDate before(1, 2, 2003, 4, 5, 6, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pattern << " <- " << c.text);
        GSDate date = before;
        EXPECT_EQ(date.Parse(GSString(c.pattern), GSString(c.text)), 1);
        // A failed Parse must not leave some fields new and others old, so the whole value is
        // compared.
        EXPECT_TRUE(date.IsEqual(before));
    }
}

TEST(GSDateParse, DefaultPatterns)
{
    GSDate date;
    ASSERT_EQ(date.Parse(GSString(), GSString("3/7/2024")), 0); // empty pattern: the short date
    EXPECT_TRUE(date.IsEqual(Day(7, 3, 2024)));
    // 99 becomes 2099 and not 1999, since short years are not split between two centuries.
    ASSERT_EQ(date.ParseDefault(GSString("12/31/99, 11:59:58 PM"), 5), 0);
    EXPECT_TRUE(date.IsEqual(GSDate(31, 12, 2099, 23, 59, 58, 0)));
    // With 0 nothing is read: the call succeeds and the value stays as it was. Parse behaves
    // differently with an empty pattern, where it uses the short date and would have to reject
    // this text.
    EXPECT_EQ(date.ParseDefault(GSString("garbage"), 0), 0);
    EXPECT_TRUE(date.IsEqual(GSDate(31, 12, 2099, 23, 59, 58, 0)));
    EXPECT_EQ(date.ParseDefault(GSString("11:59:58 PM"), GSDate::kTime), 1); // a time has no day

    // The round trip through the default formats.
    const GSDate original(29, 2, 2024, 0, 0, 0, 0);
    GSString text;
    ASSERT_EQ(original.FormatDefault(text, 5), 0);
    GSDate parsed;
    // Midnight is written as 12:00:00 AM, so this also checks that 12 AM is read back as hour 0.
    ASSERT_EQ(parsed.ParseDefault(text, 5), 0);
    EXPECT_TRUE(parsed.IsEqual(original));
}

TEST(GSDateParse, NumberTexts)
{
    struct Case
    {
        const char* text;
        GSDate expected;
    };
    // Fields are split at ":" if the text has one, otherwise at ".". Fields not given become 0, so
    // "7.3" has year 0. In the last row the third field is "2024 12.30", from which 2024 is taken.
    const Case cases[] = {
        {"7:3:2024", Day(7, 3, 2024)},
        {"7.3.2024", Day(7, 3, 2024)},
        {" 7 : 3 : 2024 : 9 : 5 : 3", GSDate(7, 3, 2024, 9, 5, 3, 0)},
        {"7.3.2024.23.59", GSDate(7, 3, 2024, 23, 59, 0, 0)},
        {"31:2:2024", Day(31, 2, 2024)}, // not validated
        {"7.3", Day(7, 3, 0)},
        {"-1:255:-1", GSDate::NoDate},
        {"7:3:2024 12.30", Day(7, 3, 2024)}, // ":" wins, and the rest is one field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with 2 in every field, so that a missing field left unset would show.
        GSDate date(2, 2, 2, 2, 2, 2, 2);
        ASSERT_EQ(date.ParseNumbers(GSString(c.text)), 0);
        EXPECT_TRUE(date.IsEqual(c.expected)) << Text(date.ToFullText());
    }
    EXPECT_TRUE(GSDate("7.3.2024").IsEqual(Day(7, 3, 2024)));
    // The constructor returns no status; a text it cannot read leaves the no-date value.
    EXPECT_TRUE(GSDate(GSString("no separator")).IsEqual(GSDate::NoDate));

    const GSDate before(1, 2, 2003, 4, 5, 6, 7);
    for (const char* text :
         {"7/3/2024", "", "300.3.2024", "7.256.2024", "7.-1.2024", "7.3.2024.256.0.0", "7.3.2024.1.1.-1"}) {
        SCOPED_TRACE(text);
        GSDate date = before;
        // The first two texts have no separator. The others break the limits of a field, not of
        // the calendar: month 255 is accepted but 256 and -1 are not, while -1 is allowed for day
        // and year.
        EXPECT_EQ(date.ParseNumbers(GSString(text)), 1);
        EXPECT_TRUE(date.IsEqual(before));
    }
    // The day text of any date reads back as the same date.
    for (const GSDate& date : {Day(7, 3, 2024), Day(31, 12, -44), GSDate::NoDate}) {
        GSDate back;
        ASSERT_EQ(back.ParseNumbers(date.ToDayText()), 0);
        EXPECT_TRUE(back.IsEqual(date));
    }
}

} // namespace

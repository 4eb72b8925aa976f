#pragma once
// The program's calendar date and clock time value: a plain value in the proleptic Gregorian
// calendar with its own day arithmetic, Easter-based holidays, ISO week numbers, conversions to
// and from the platform's time representations, a strftime-like text format and parser, and a
// tagged archive form. Invalid dates are representable; only Validate and Parse check.

#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>
#include <ctime>

class GSFile;

// The calendar form of a point in time with the fields of the system time record: year, month,
// day of week (Sunday = 0), day, hour, minute, second and milliseconds, each 16 bits.
struct GSSystemTime
{
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0;
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;
};

class GSDate
{
public:
    // Texts of the string tables: the default patterns (two date patterns and the time pattern),
    // the two halves of the day, month names (kMonthNameBase + month, 1-12) and weekday names
    // (kWeekdayNameBase + weekday, Sunday = 0).
    enum : int {
        kShortDatePattern = 90000,
        kLongDatePattern = 90001,
        kTimePattern = 90002,
        kMorningText = 90003,
        kAfternoonText = 90004,
        kMonthNameBase = 90009,
        kWeekdayNameBase = 90022,
    };

    // Kinds of the default patterns.
    enum : int { kShortDate = 1, kLongDate = 2, kTime = 4 };

    // The no-date value: day and month with all bits set, year -1, zero time.
    static const GSDate NoDate;

    // ---- construction -------------------------------------------------------------------------

    // The no-date value.
    constexpr GSDate() noexcept = default;
    // Sets the fields directly, unchecked.
    GSDate(int day, int month, int year, int hour, int minute, int second, int milliseconds) noexcept;
    // The current time, broken down as UTC when utc is set, else as local time; milliseconds 0.
    explicit GSDate(bool utc) noexcept;
    // A time in seconds since 1970-01-01 00:00 UTC, broken down as UTC or local time; the no-date
    // value when the time lies outside what the C library can break down.
    GSDate(std::int64_t time, bool utc) noexcept;
    // The fields of a system time record; its day of week is ignored.
    explicit GSDate(const GSSystemTime& time) noexcept;
    // ParseNumbers of a text, starting from the no-date value.
    explicit GSDate(const GSString& text);
    // The same for a plain text (without this overload a literal would choose GSDate(bool)).
    explicit GSDate(const char* text) : GSDate(GSString(text)) {}

    void SetNow(bool utc) noexcept { *this = GSDate(utc); }
    void FromTime(std::int64_t time, bool utc) noexcept { *this = GSDate(time, utc); }
    void SetNone() noexcept { *this = NoDate; }
    // Fills a system time record, with the day of week (Sunday = 0) computed from the date.
    void ToSystemTime(GSSystemTime& time) const noexcept;

    // ---- comparison ---------------------------------------------------------------------------

    // All seven fields equal.
    bool IsEqual(const GSDate& other) const noexcept;
    // -1, 0 or 1 comparing year, month, day, hour, minute, second, milliseconds in this order.
    int Compare(const GSDate& other) const noexcept;
    // This day number minus the other's (times of day ignored).
    std::int64_t DaysSince(const GSDate& other) const noexcept;
    // Day numbers compared: this < other, this <= other.
    bool IsEarlierDay(const GSDate& other) const noexcept;
    bool IsSameOrEarlierDay(const GSDate& other) const noexcept;

    // ---- arithmetic ---------------------------------------------------------------------------
    // Only AddDays (and AddSeconds through it) keeps the day inside its month.

    // Moves by n days (n may be negative); the time of day stays.
    void AddDays(std::int64_t n) noexcept;
    // Moves the month by n, carrying into the year; the day stays, even beyond the month's end.
    void AddMonths(std::int64_t n) noexcept;
    // Moves the year by n; the day stays (29 February stays).
    void AddYears(std::int64_t n) noexcept;
    // Whole days through AddDays, the rest through the time of day with a carry of one day.
    void AddSeconds(std::int64_t n) noexcept;

    // ---- calendar facts -----------------------------------------------------------------------

    // 0 valid; 1 day not positive or beyond the days of the month; 2 month not 1-12; 3 hour above
    // 23; 4 minute 60 or more; 5 second 60 or more (tested in this order).
    [[nodiscard]] int Validate() const noexcept;
    // Days of the value's month (0 for a month outside 1-12).
    int DaysInMonth() const noexcept;
    // Gregorian rule: divisible by 4, and not by 100 unless by 400 (year 0 is a leap year).
    static bool IsLeapYear(std::int32_t year) noexcept;
    // 365 or 366.
    static int DaysInYear(std::int32_t year) noexcept;
    // 0-based day of the year (1 January = 0); a month outside 1-12 counts no days before it.
    int DayOfYear() const noexcept;
    // year x 365 + leap days before the year + day of year; exact for years 1 and later.
    std::int64_t DayNumber() const noexcept;
    // 0 = Sunday ... 6 = Saturday.
    int Weekday() const noexcept;
    // 0 = Monday ... 6 = Sunday.
    int WeekdayFromMonday() const noexcept;
    // The ISO 8601 week (weeks start on Monday; week 1 holds 4 January), 1-53.
    int WeekNumber() const noexcept;
    // Day number x 86400 + the time of day in seconds.
    std::int64_t SecondsFromDayZero() const noexcept;
    // Fills a broken-down time (daylight flag 0) and answers the day of the year.
    int ToTm(std::tm& parts) const noexcept;
    // The hour on the 12-hour clock (0 and 12 give 12); morning is set for hours 0-11.
    static int To12Hour(int hour, bool& morning) noexcept;

    // Holidays: the value becomes that day of the given year at midnight.
    void EasterSunday(std::int32_t year) noexcept;
    void CarnivalMonday(std::int32_t year) noexcept;
    void AshWednesday(std::int32_t year) noexcept;
    void GoodFriday(std::int32_t year) noexcept;
    void AscensionDay(std::int32_t year) noexcept;
    void WhitSunday(std::int32_t year) noexcept;
    void CorpusChristi(std::int32_t year) noexcept;

    // ---- time zones ---------------------------------------------------------------------------

    // Treats the value as UTC and converts it to local time with the zone's offset at that date
    // (ToUTC the other way). An invalid date, or one the C library cannot convert, is shifted by
    // UtcOffset instead.
    void ToLocal() noexcept;
    void ToUTC() noexcept;
    // UTC minus local time now, in seconds (negative east of Greenwich).
    static std::int32_t UtcOffset() noexcept;

    // ---- text ---------------------------------------------------------------------------------

    // Sets `out` to the value formatted with a strftime-like pattern; `out` keeps its own encoding
    // mark unless the pattern's ranks higher. 0, or 1 when the text could not be stored whole.
    [[nodiscard]] GSStatus Format(const GSString& pattern, GSString& out) const;
    // Format with DefaultPattern(kinds); kinds 0 gives an empty text.
    [[nodiscard]] GSStatus FormatDefault(GSString& out, int kinds) const;
    // The short (kShortDate) or else long (kLongDate) date pattern, followed by the time pattern
    // (kTime), joined by ", ".
    static GSString DefaultPattern(int kinds);
    // Reads a text with a pattern (an empty pattern means the short date pattern); 0 and the
    // value set, or 1 with the value unchanged when the result is no valid date.
    [[nodiscard]] GSStatus Parse(const GSString& pattern, const GSString& text);
    // Parse with DefaultPattern(kinds); kinds 0 answers 0 without a change.
    [[nodiscard]] GSStatus ParseDefault(const GSString& text, int kinds);
    // Day, month, year and, when more text follows, hour, minute and second, separated by ":"
    // (when the text holds one) or "."; 1 without either separator. A field outside what its
    // member can hold answers 1 too; the value is unchanged then.
    [[nodiscard]] GSStatus ParseNumbers(const GSString& text);
    // "day:month:year" and "day:month:year:hour:minute:second" in plain decimal numbers.
    GSString ToDayText() const;
    GSString ToFullText() const;
    // "Thu Mar 07 09:05:03 2024" (fixed English abbreviations); 0, or 1 when the text could not be
    // stored whole.
    [[nodiscard]] GSStatus AscTime(GSString& out) const;

    // ---- archive form -------------------------------------------------------------------------

    // One tagged object (version 0x101): tag 0 day, month (bytes) and year (32-bit); tag 1 hour,
    // minute, second (bytes); tag 2 milliseconds (16-bit, only when not 0). 0 on success, 1 on a
    // read or write error.
    [[nodiscard]] GSStatus Write(GSFile& file) const;
    [[nodiscard]] GSStatus Read(GSFile& file);

    std::int8_t day = -1;
    std::uint8_t month = 0xFF;
    std::int32_t year = -1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint16_t milliseconds = 0;
};

inline constexpr GSDate GSDate::NoDate{};

// Construction of dates from the clock and the platform's time records, comparison and the
// conversions between UTC and local time.

#include "foundation/services/GSDate.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <limits>

namespace {

// Fills the broken-down time of the C library from the fields; false when the year does not fit
// its field.
[[nodiscard]] bool FillTm(const GSDate& date, std::tm& parts, int dst)
{
    std::int64_t year = static_cast<std::int64_t>(date.year) - 1900;
    if (year < INT_MIN || year > INT_MAX)
        return false;
    parts = std::tm{};
    parts.tm_year = static_cast<int>(year);
    parts.tm_mon = date.month - 1;
    parts.tm_mday = date.day;
    parts.tm_hour = date.hour;
    parts.tm_min = date.minute;
    parts.tm_sec = date.second;
    parts.tm_isdst = dst;
    // The conversions set the weekday on success only: it tells a failure from the time -1.
    parts.tm_wday = -1;
    return true;
}

// Takes the calendar fields of a broken-down time; the milliseconds stay.
void TakeTm(GSDate& date, const std::tm& parts)
{
    date.day = static_cast<std::int8_t>(parts.tm_mday);
    date.month = static_cast<std::uint8_t>(parts.tm_mon + 1);
    date.year = static_cast<std::int32_t>(static_cast<std::int64_t>(parts.tm_year) + 1900);
    date.hour = static_cast<std::uint8_t>(parts.tm_hour);
    date.minute = static_cast<std::uint8_t>(parts.tm_min);
    date.second = static_cast<std::uint8_t>(parts.tm_sec);
}

// Breaks a time down as UTC or local time into the date's calendar fields; false when the C
// library cannot represent the result.
[[nodiscard]] bool BreakDown(GSDate& date, std::int64_t time, bool utc)
{
    if (time < static_cast<std::int64_t>(std::numeric_limits<std::time_t>::min()) ||
        time > static_cast<std::int64_t>(std::numeric_limits<std::time_t>::max()))
        return false;
    std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    if ((utc ? gmtime_r(&t, &parts) : localtime_r(&t, &parts)) == nullptr)
        return false;
    TakeTm(date, parts);
    return true;
}

} // namespace

GSDate::GSDate(int day_, int month_, int year_, int hour_, int minute_, int second_,
               int milliseconds_) noexcept
    : day(static_cast<std::int8_t>(day_)), month(static_cast<std::uint8_t>(month_)), year(year_),
      hour(static_cast<std::uint8_t>(hour_)), minute(static_cast<std::uint8_t>(minute_)),
      second(static_cast<std::uint8_t>(second_)), milliseconds(static_cast<std::uint16_t>(milliseconds_))
{
}

GSDate::GSDate(bool utc) noexcept : GSDate(static_cast<std::int64_t>(std::time(nullptr)), utc) {}

GSDate::GSDate(std::int64_t time, bool utc) noexcept
{
    GSDate date;
    date.milliseconds = 0;
    if (BreakDown(date, time, utc))
        *this = date;
}

GSDate::GSDate(const GSSystemTime& time) noexcept
    : GSDate(time.day, time.month, time.year, time.hour, time.minute, time.second, time.milliseconds)
{
}

GSDate::GSDate(const GSString& text)
{
    // A text that does not parse leaves the no-date value, which is this constructor's answer then.
    (void)ParseNumbers(text);
}

void GSDate::ToSystemTime(GSSystemTime& time) const noexcept
{
    time.year = static_cast<std::uint16_t>(year);
    time.month = month;
    time.dayOfWeek = static_cast<std::uint16_t>(Weekday());
    time.day = static_cast<std::uint16_t>(day);
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.milliseconds = milliseconds;
}

// ---- comparison ----------------------------------------------------------------------------------

bool GSDate::IsEqual(const GSDate& other) const noexcept
{
    return Compare(other) == 0;
}

int GSDate::Compare(const GSDate& other) const noexcept
{
    auto order = [](long a, long b) { return a < b ? -1 : a > b ? 1 : 0; };
    if (int c = order(year, other.year))
        return c;
    if (int c = order(month, other.month))
        return c;
    if (int c = order(day, other.day))
        return c;
    if (int c = order(hour, other.hour))
        return c;
    if (int c = order(minute, other.minute))
        return c;
    if (int c = order(second, other.second))
        return c;
    return order(milliseconds, other.milliseconds);
}

std::int64_t GSDate::DaysSince(const GSDate& other) const noexcept
{
    return DayNumber() - other.DayNumber();
}

bool GSDate::IsEarlierDay(const GSDate& other) const noexcept
{
    return DayNumber() < other.DayNumber();
}

bool GSDate::IsSameOrEarlierDay(const GSDate& other) const noexcept
{
    return DayNumber() <= other.DayNumber();
}

// ---- time zones ----------------------------------------------------------------------------------

void GSDate::ToLocal() noexcept
{
    // The zone's offset at the value's own date (with its daylight saving time), not today's.
    std::tm parts{};
    if (Validate() == 0 && FillTm(*this, parts, 0)) {
        std::time_t t = timegm(&parts);
        if (parts.tm_wday >= 0 && BreakDown(*this, static_cast<std::int64_t>(t), false))
            return;
    }
    AddSeconds(-static_cast<std::int64_t>(UtcOffset()));
}

void GSDate::ToUTC() noexcept
{
    std::tm parts{};
    if (Validate() == 0 && FillTm(*this, parts, -1)) {
        std::time_t t = std::mktime(&parts);
        if (parts.tm_wday >= 0 && BreakDown(*this, static_cast<std::int64_t>(t), true))
            return;
    }
    AddSeconds(static_cast<std::int64_t>(UtcOffset()));
}

std::int32_t GSDate::UtcOffset() noexcept
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    // The C library knows the offset of local time east of UTC, daylight saving time included.
    return static_cast<std::int32_t>(-local.tm_gmtoff);
}

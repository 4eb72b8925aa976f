#include "foundation/services/GSDate.h"

#include <ctime>

GSDate::GSDate(int day_, int month_, int year_, int hour_, int minute_, int second_, int milliseconds_) noexcept
    : day(static_cast<std::int8_t>(day_)), month(static_cast<std::uint8_t>(month_)), year(year_),
      hour(static_cast<std::uint8_t>(hour_)), minute(static_cast<std::uint8_t>(minute_)),
      second(static_cast<std::uint8_t>(second_)), milliseconds(static_cast<std::uint16_t>(milliseconds_))
{
}

GSDate::GSDate(bool utc) noexcept : GSDate(static_cast<std::int64_t>(std::time(nullptr)), utc) {}

GSDate::GSDate(std::int64_t time, bool utc) noexcept
{
    std::time_t t = static_cast<std::time_t>(time);
    std::tm parts{};
    bool ok = utc ? gmtime_r(&t, &parts) != nullptr : localtime_r(&t, &parts) != nullptr;
    if (!ok)
        return; // out of the C library's range: the no-date value
    day = static_cast<std::int8_t>(parts.tm_mday);
    month = static_cast<std::uint8_t>(parts.tm_mon + 1);
    year = parts.tm_year + 1900;
    hour = static_cast<std::uint8_t>(parts.tm_hour);
    minute = static_cast<std::uint8_t>(parts.tm_min);
    second = static_cast<std::uint8_t>(parts.tm_sec);
    milliseconds = 0;
}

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

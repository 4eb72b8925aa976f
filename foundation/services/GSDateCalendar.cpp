// Calendar facts and arithmetic of a date: validation, month and year lengths, day numbers,
// weekdays, ISO week numbers, adding days, months, years and seconds, and the Easter-based
// holidays.

#include "foundation/services/GSDate.h"

namespace {

constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// 400 Gregorian years always hold 97 leap years.
constexpr std::int64_t kDaysPer400Years = 400 * 365 + 97;

constexpr bool IsLeap(std::int64_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

constexpr int YearLength(std::int64_t year)
{
    return IsLeap(year) ? 366 : 365;
}

constexpr int MonthLength(int month, std::int64_t year)
{
    return month == 2 && IsLeap(year) ? 29 : kDaysPerMonth[month - 1];
}

// Division and remainder rounding toward minus infinity.
constexpr std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

constexpr std::int64_t FloorMod(std::int64_t a, std::int64_t b)
{
    return a - b * FloorDiv(a, b);
}

// A year of 64-bit arithmetic back in the 32-bit field (wrapping only for absurd offsets).
constexpr std::int32_t YearField(std::int64_t year)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(year));
}

} // namespace

bool GSDate::IsLeapYear(std::int32_t year) noexcept
{
    return IsLeap(year);
}

int GSDate::DaysInYear(std::int32_t year) noexcept
{
    return YearLength(year);
}

int GSDate::DaysInMonth() const noexcept
{
    // The month indexes the table only when it is a real month (the no-date value has 255).
    if (month < 1 || month > 12)
        return 0;
    return MonthLength(month, year);
}

int GSDate::Validate() const noexcept
{
    if (day < 1)
        return 1;
    if (month < 1 || month > 12)
        return 2;
    if (day > DaysInMonth())
        return 1;
    if (hour > 23)
        return 3;
    if (minute >= 60)
        return 4;
    if (second >= 60)
        return 5;
    return 0;
}

int GSDate::DayOfYear() const noexcept
{
    if (month < 1 || month > 12)
        return day - 1;
    return day - 1 + kDaysBeforeMonth[month - 1] + (month > 2 && IsLeap(year) ? 1 : 0);
}

std::int64_t GSDate::DayNumber() const noexcept
{
    std::int64_t y = year;
    return y * 365 + (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400 + DayOfYear();
}

int GSDate::Weekday() const noexcept
{
    // Day number 730247 is a Sunday (2 January 2000 is 730485).
    return static_cast<int>(FloorMod(DayNumber() - 730247, 7));
}

int GSDate::WeekdayFromMonday() const noexcept
{
    return (Weekday() + 6) % 7;
}

int GSDate::WeekNumber() const noexcept
{
    const int jan1 = GSDate(1, 1, year, 0, 0, 0, 0).WeekdayFromMonday();
    const int q = (DayOfYear() + jan1) / 7;
    // The last days of December belong to week 1 of the next year when 31 December is a Monday,
    // Tuesday or Wednesday.
    auto lastWeek = [this] { return GSDate(31, 12, year, 0, 0, 0, 0).WeekdayFromMonday() < 3 ? 1 : 53; };
    if (jan1 < 4) // 1 January is Monday to Thursday: its week is week 1
        return q == 52 ? lastWeek() : q + 1;
    if (q == 0) // the days before the first Monday belong to the last week of the year before
        return GSDate(31, 12, YearField(static_cast<std::int64_t>(year) - 1), 0, 0, 0, 0).WeekNumber();
    // A leap year that starts on a Sunday ends with a Monday, which opens week 1 of the next year.
    return q == 53 ? lastWeek() : q;
}

std::int64_t GSDate::SecondsFromDayZero() const noexcept
{
    return DayNumber() * 86400 + hour * 3600 + minute * 60 + second;
}

int GSDate::ToTm(std::tm& parts) const noexcept
{
    const int dayOfYear = DayOfYear();
    parts = std::tm{};
    parts.tm_sec = second;
    parts.tm_min = minute;
    parts.tm_hour = hour;
    parts.tm_mday = day;
    parts.tm_mon = month - 1;
    parts.tm_year = static_cast<int>(static_cast<std::int64_t>(year) - 1900);
    parts.tm_wday = Weekday();
    parts.tm_yday = dayOfYear;
    parts.tm_isdst = 0;
    return dayOfYear;
}

int GSDate::To12Hour(int hour, bool& morning) noexcept
{
    morning = hour < 12;
    if (hour == 0)
        return 12;
    return hour > 12 ? hour - 12 : hour;
}

// ---- arithmetic ----------------------------------------------------------------------------------

void GSDate::AddDays(std::int64_t n) noexcept
{
    // Whole 400-year cycles first, so that a large n takes no more steps than a small one.
    std::int64_t y = year + n / kDaysPer400Years * 400;
    std::int64_t d = n % kDaysPer400Years + DayOfYear();
    while (d < 0) {
        --y;
        d += YearLength(y);
    }
    while (d >= YearLength(y)) {
        d -= YearLength(y);
        ++y;
    }
    int m = 1;
    while (d >= MonthLength(m, y)) {
        d -= MonthLength(m, y);
        ++m;
    }
    year = YearField(y);
    month = static_cast<std::uint8_t>(m);
    day = static_cast<std::int8_t>(d + 1);
}

void GSDate::AddMonths(std::int64_t n) noexcept
{
    // n is kept within what the year field can take, so that the sums below cannot overflow.
    constexpr std::int64_t kLimit = std::int64_t{12} << 33;
    n = n < -kLimit ? -kLimit : n > kLimit ? kLimit : n;
    std::int64_t m = month + n;
    std::int64_t y = year;
    if (m <= 0) {
        y -= (-m) / 12 + 1;
        m = 12 - (-m) % 12;
    } else if (m > 12) {
        y += (m - 13) / 12 + 1;
        m = (m - 13) % 12 + 1;
    }
    year = YearField(y);
    month = static_cast<std::uint8_t>(m);
}

void GSDate::AddYears(std::int64_t n) noexcept
{
    constexpr std::int64_t kLimit = std::int64_t{1} << 33;
    n = n < -kLimit ? -kLimit : n > kLimit ? kLimit : n;
    year = YearField(year + n);
}

void GSDate::AddSeconds(std::int64_t n) noexcept
{
    AddDays(n / 86400);
    std::int64_t time = hour * 3600 + minute * 60 + second + n % 86400;
    if (time > 86399) {
        AddDays(1);
        time -= 86400;
    } else if (time < 0) {
        AddDays(-1);
        time += 86400;
    }
    hour = static_cast<std::uint8_t>(time / 3600);
    minute = static_cast<std::uint8_t>(time / 60 % 60);
    second = static_cast<std::uint8_t>(time % 60);
}

// ---- holidays ------------------------------------------------------------------------------------

void GSDate::EasterSunday(std::int32_t year_) noexcept
{
    // Gauss's rule for the Gregorian calendar. The divisions round down, which keeps the rule
    // right for the early centuries of the proleptic calendar as well.
    const std::int64_t y = year_;
    const std::int64_t a = FloorMod(y, 19);
    const std::int64_t b = FloorMod(y, 4);
    const std::int64_t c = FloorMod(y, 7);
    const std::int64_t k = FloorDiv(y, 100);
    const std::int64_t n = FloorMod(k - FloorDiv(k, 4) + 4, 7);
    const std::int64_t g = FloorDiv(k - FloorDiv(k + 8, 25) - 14, 3);
    std::int64_t h = FloorMod(19 * a + k - FloorDiv(k, 4) - g + 10, 30);
    if (h == 29)
        h = 28;
    else if (h == 28 && a > 10)
        h = 27;
    const std::int64_t e = FloorMod(2 * b + 4 * c + 6 * h + n, 7);
    *this = GSDate(22, 3, year_, 0, 0, 0, 0);
    AddDays(h + e);
}

void GSDate::CarnivalMonday(std::int32_t year_) noexcept
{
    EasterSunday(year_);
    AddDays(-48);
}

void GSDate::AshWednesday(std::int32_t year_) noexcept
{
    EasterSunday(year_);
    AddDays(-46);
}

void GSDate::GoodFriday(std::int32_t year_) noexcept
{
    EasterSunday(year_);
    AddDays(-2);
}

void GSDate::AscensionDay(std::int32_t year_) noexcept
{
    EasterSunday(year_);
    AddDays(39);
}

void GSDate::WhitSunday(std::int32_t year_) noexcept
{
    EasterSunday(year_);
    AddDays(49);
}

void GSDate::CorpusChristi(std::int32_t year_) noexcept
{
    EasterSunday(year_);
    AddDays(60);
}

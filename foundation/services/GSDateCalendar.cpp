// Calendar facts of a date: validation, month and year lengths.

#include "foundation/services/GSDate.h"

namespace {

constexpr int kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

bool GSDate::IsLeapYear(std::int32_t year) noexcept
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int GSDate::DaysInYear(std::int32_t year) noexcept
{
    return IsLeapYear(year) ? 366 : 365;
}

int GSDate::DaysInMonth() const noexcept
{
    // The month indexes the table only when it is a real month (the no-date value has 255).
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return kDaysPerMonth[month - 1];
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

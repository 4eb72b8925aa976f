#pragma once
// The program's calendar date and clock time value (proleptic Gregorian calendar). This holds the
// fields, construction from the clock and from a 64-bit time, comparison, validation and the
// archive form; the day arithmetic and text forms belong with the other system services.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;

class GSDate
{
public:
    // The no-date value: day and month with all bits set, year -1, zero time.
    GSDate() noexcept = default;
    GSDate(int day, int month, int year, int hour, int minute, int second, int milliseconds) noexcept;
    // The current time, broken down as UTC when utc is set, else as local time; milliseconds 0.
    explicit GSDate(bool utc) noexcept;
    // A time in seconds since 1970-01-01 00:00 UTC, broken down as UTC or local time.
    GSDate(std::int64_t time, bool utc) noexcept;

    void SetNow(bool utc) noexcept { *this = GSDate(utc); }
    void FromTime(std::int64_t time, bool utc) noexcept { *this = GSDate(time, utc); }
    void SetNone() noexcept { *this = GSDate(); }

    // All seven fields equal.
    bool IsEqual(const GSDate& other) const noexcept;
    // -1, 0 or 1 comparing year, month, day, hour, minute, second, milliseconds in this order.
    int Compare(const GSDate& other) const noexcept;

    // 0 valid; 1 day not positive or beyond the days of the month; 2 month not 1-12; 3 hour above
    // 23; 4 minute 60 or more; 5 second 60 or more (tested in this order).
    int Validate() const noexcept;
    // Days of the value's month (0 for a month outside 1-12).
    int DaysInMonth() const noexcept;
    // Gregorian rule: divisible by 4, and not by 100 unless by 400 (year 0 is a leap year).
    static bool IsLeapYear(std::int32_t year) noexcept;
    // 365 or 366.
    static int DaysInYear(std::int32_t year) noexcept;

    // The archive form: one tagged object (version 0x101): tag 0 day, month (bytes) and year
    // (32-bit); tag 1 hour, minute, second (bytes); tag 2 milliseconds (16-bit, only when not 0).
    // 0 on success, 1 on a read or write error.
    GSStatus Write(GSFile& file) const;
    GSStatus Read(GSFile& file);

    std::int8_t day = -1;
    std::uint8_t month = 0xFF;
    std::int32_t year = -1;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
    std::uint16_t milliseconds = 0;
};

// Dates typed by the user or found in files: the pattern parser, the number-text parser and the
// default patterns on arbitrary text, then every text form and derived number of whatever date
// results, and of a date whose fields come straight from the input (invalid ones included).
//
// The statuses of calls on the fuzzed data are dropped on purpose ((void)): failing is an expected
// answer to random input, and the target looks for crashes, hangs and sanitizer reports.

#include "foundation/services/GSDate.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace {

void Exercise(const GSDate& date, const GSString& pattern)
{
    GSString out;
    (void)date.Format(pattern, out);
    (void)date.FormatDefault(out, 7);
    (void)date.AscTime(out);
    (void)date.ToFullText();
    (void)date.WeekNumber();
    (void)date.SecondsFromDayZero();
    (void)date.Validate();
    std::tm parts{};
    date.ToTm(parts);
    GSDate moved = date;
    moved.AddMonths(date.second - 30);
    moved.AddSeconds(static_cast<std::int64_t>(date.year) * 977);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input is a pattern, a NUL byte and the text (without a NUL: the whole input is both).
    const fuzz::Input input(data, size);
    GSString pattern = input.BeforeNul().Text();
    GSString text = input.AfterNul().Text();

    GSDate date(7, 3, 2024, 9, 5, 3, 0);
    if (date.Parse(pattern, text) == 0)
        fuzz::Check(date.Validate() == 0); // an accepted date is always valid
    Exercise(date, pattern);

    GSDate numbers;
    (void)numbers.ParseNumbers(text);
    Exercise(numbers, pattern);

    GSDate byDefault;
    (void)byDefault.ParseDefault(text, static_cast<int>(size % 8));
    Exercise(byDefault, text);

    // Raw fields: any day, month, year and time the input spells.
    if (size >= 10) {
        std::int32_t year = static_cast<std::int32_t>(static_cast<std::uint32_t>(data[2]) << 24 |
                                                      static_cast<std::uint32_t>(data[3]) << 16 |
                                                      static_cast<std::uint32_t>(data[4]) << 8 | data[5]);
        GSDate raw(static_cast<std::int8_t>(data[0]), data[1], year, data[6], data[7], data[8], data[9]);
        Exercise(raw, pattern);
        GSDate holiday;
        holiday.EasterSunday(year);
        holiday.AddDays(static_cast<std::int64_t>(year) * 1021);
    }
    return 0;
}

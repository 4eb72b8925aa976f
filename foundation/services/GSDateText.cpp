// Text forms of a date: the strftime-like format and parser with the default patterns of the
// string tables, the plain number texts and the fixed asctime form.

#include "foundation/services/GSDate.h"

#include <cstdint>
#include <limits>

namespace {

// The byte length of the character at a position: a whole UTF-8 sequence in UTF-8 text (cut at
// the end of the text), one byte otherwise.
std::int64_t CharacterLength(const GSString& text, std::int64_t position)
{
    std::int64_t n = text.CharacterByteCount(position);
    std::int64_t rest = text.Length() - position;
    return n < 1 ? 1 : n > rest ? rest : n;
}

// The first `count` characters of a text.
GSString LeadingCharacters(const GSString& text, int count)
{
    std::int64_t end = 0;
    for (int i = 0; i < count && end < text.Length(); ++i)
        end += CharacterLength(text, end);
    return text.Substring(0, end);
}

GSString TextOfNumber(int number)
{
    GSString text;
    // A number without text leaves the text empty, which is the answer then.
    (void)text.SetFromStringId(number);
    return text;
}

// The name of a month (1-12; none for any other value) or weekday (0 = Sunday).
GSString MonthName(int month)
{
    return month >= 1 && month <= 12 ? TextOfNumber(GSDate::kMonthNameBase + month) : GSString();
}

GSString WeekdayName(int weekday)
{
    return TextOfNumber(GSDate::kWeekdayNameBase + weekday);
}

// Patterns and texts are walked byte by byte: UTF-16 text is read in its UTF-8 form. 0, or 1 when
// the UTF-8 form could not be stored.
[[nodiscard]] GSStatus ByteText(const GSString& text, GSString& out)
{
    out = text;
    if (text.Encoding() != GSString::kUTF16LE)
        return 0;
    return out.ConvertEncoding(GSString::kUTF8);
}

bool IsDigit(unsigned byte)
{
    return byte >= '0' && byte <= '9';
}

// Reads the decimal number at the next digit at or after a position; false when no digit is
// left. Digits beyond what any field can hold still advance the position but no longer grow the
// value, so that it stays out of range instead of wrapping.
[[nodiscard]] bool ReadNumber(const GSString& text, std::int64_t& position, std::int64_t& value)
{
    const std::int64_t length = text.Length();
    while (position < length && !IsDigit(text.ByteAt(position)))
        ++position;
    if (position >= length)
        return false;
    value = 0;
    for (; position < length && IsDigit(text.ByteAt(position)); ++position) {
        if (value < (std::int64_t{1} << 40))
            value = value * 10 + (text.ByteAt(position) - '0');
    }
    return true;
}

constexpr const char* kWeekdayAbbreviations[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high)
{
    return value >= low && value <= high;
}

} // namespace

// ---- formatting ----------------------------------------------------------------------------------

GSStatus GSDate::Format(const GSString& patternText, GSString& out) const
{
    GSString pattern;
    out.Clear();
    if (ByteText(patternText, pattern) != 0)
        return 1;
    if (out.Encoding() == GSString::kUTF16LE)
        out.SetEncoding(GSString::kUTF8);
    if (pattern.Encoding() > out.Encoding())
        out.SetEncoding(pattern.Encoding()); // the text is empty: nothing to convert
    const std::int64_t length = pattern.Length();
    std::int64_t position = 0;
    GSStatus status = 0;
    while (position < length) {
        // Literal text up to the next directive.
        std::int64_t next = pattern.FindChar('%', position);
        if (next < 0)
            next = length;
        if (next > position)
            status |= out.Append(pattern.Substring(position, next - position));
        if (next >= length - 1) // no directive, or a '%' that ends the pattern
            break;
        position = next + 1;
        const unsigned directive = pattern.ByteAt(position);
        switch (directive) {
        case 'A':
            status |= out.Append(WeekdayName(Weekday()));
            break;
        case 'a':
            status |= out.Append(LeadingCharacters(WeekdayName(Weekday()), 3));
            break;
        case 'B':
            status |= out.Append(MonthName(month));
            break;
        case 'b':
            status |= out.Append(LeadingCharacters(MonthName(month), 3));
            break;
        case 'd':
            status |= out.AppendInteger(day, -2);
            break;
        case 'm':
            status |= out.AppendInteger(month, -2);
            break;
        case 'Y':
            status |= out.AppendInteger(year);
            break;
        case 'y':
            status |= out.AppendInteger(static_cast<std::int32_t>((year % 100 + 100) % 100), -2);
            break;
        case 'H':
            status |= out.AppendInteger(hour, -2);
            break;
        case 'I': {
            bool morning = true;
            status |= out.AppendInteger(To12Hour(hour, morning));
            break;
        }
        case 'M':
            status |= out.AppendInteger(minute, -2);
            break;
        case 'S':
            status |= out.AppendInteger(second, -2);
            break;
        case 's':
            status |= out.AppendInteger(milliseconds, -3);
            break;
        case 'p':
            status |= out.Append(TextOfNumber(hour < 12 ? kMorningText : kAfternoonText));
            break;
        case 'U':
            status |= out.AppendInteger(WeekNumber());
            break;
        case 'w':
            status |= out.AppendInteger(Weekday());
            break;
        case 'W':
        case 'X':
        case 'Z':
        case 'c':
        case 'j':
        case 'x':
        case 'z':
            break;
        default: // "%%" and any other character: the character itself
            status |= out.Append(pattern.Substring(position, CharacterLength(pattern, position)));
            break;
        }
        position += CharacterLength(pattern, position);
    }
    return status != 0 ? 1 : 0;
}

GSStatus GSDate::FormatDefault(GSString& out, int kinds) const
{
    if (kinds == 0) {
        out.Clear();
        return 0;
    }
    return Format(DefaultPattern(kinds), out);
}

GSString GSDate::DefaultPattern(int kinds)
{
    GSString pattern;
    if (kinds & kShortDate)
        pattern = TextOfNumber(kShortDatePattern);
    else if (kinds & kLongDate)
        pattern = TextOfNumber(kLongDatePattern);
    if (kinds & kTime) {
        // No result to report in: an append fails only when no storage is got, and the pattern
        // then ends early.
        if (pattern.HasText())
            (void)pattern.Append(GSString(", "));
        (void)pattern.Append(TextOfNumber(kTimePattern));
    }
    return pattern;
}

// ---- parsing -------------------------------------------------------------------------------------

GSStatus GSDate::Parse(const GSString& patternText, const GSString& textIn)
{
    GSString pattern;
    GSString text;
    if (ByteText(patternText.HasText() ? patternText : TextOfNumber(kShortDatePattern), pattern) != 0 ||
        ByteText(textIn, text) != 0)
        return 1;
    // Every field is read into 64 bits and range-checked before it goes into its member.
    std::int64_t d = -1, m = -1, y = -1;
    std::int64_t h = 0, min = 0, s = 0, ms = 0;
    bool twelveHour = false;
    bool morning = true;

    const std::int64_t patternLength = pattern.Length();
    const std::int64_t textLength = text.Length();
    std::int64_t at = 0; // position in the text
    for (std::int64_t p = 0; p < patternLength; ++p) {
        if (pattern.ByteAt(p) != '%' || p + 1 >= patternLength)
            continue; // literal pattern characters are skipped without looking at the text
        ++p;
        std::int64_t value = 0;
        switch (pattern.ByteAt(p)) {
        case 'd':
            if (ReadNumber(text, at, value))
                d = value;
            break;
        case 'm':
            if (ReadNumber(text, at, value))
                m = value;
            break;
        case 'Y':
        case 'y':
            // Two-digit years lie in this century; a year the text does not give is 2000. The walk
            // goes on past the end of the text so that "7.3" reads as "7.3." does: stopping there
            // would leave the year at -1, a date no calendar shows, only because no separator was
            // typed after the month.
            y = ReadNumber(text, at, value) ? (value <= 99 ? value + 2000 : value) : 2000;
            break;
        case 'H':
            if (ReadNumber(text, at, value)) {
                h = value;
                twelveHour = false;
            }
            break;
        case 'I':
            if (ReadNumber(text, at, value)) {
                h = value;
                twelveHour = true;
            }
            break;
        case 'M':
            if (ReadNumber(text, at, value))
                min = value;
            break;
        case 'S':
            if (ReadNumber(text, at, value))
                s = value;
            break;
        case 's':
            if (ReadNumber(text, at, value))
                ms = value;
            break;
        case 'p': {
            while (at < textLength) {
                unsigned byte = text.ByteAt(at);
                if (IsDigit(byte) || byte == 'a' || byte == 'A' || byte == 'p' || byte == 'P')
                    break;
                ++at;
            }
            if (at >= textLength)
                break;
            std::int64_t first = CharacterLength(text, at);
            if (at + first >= textLength)
                break; // fewer than two characters remain
            std::int64_t pairLength = first + CharacterLength(text, at + first);
            GSString pair = text.Substring(at, pairLength);
            if (pair.CompareNoCase(LeadingCharacters(TextOfNumber(kAfternoonText), 2)) == 0) {
                morning = false;
                at += pairLength;
            } else if (pair.CompareNoCase(LeadingCharacters(TextOfNumber(kMorningText), 2)) == 0) {
                morning = true;
                at += pairLength;
            }
            break;
        }
        default: // %% %A %B %U %W %X %Z %a %b %c %j %w %x %z and the rest read nothing
            break;
        }
    }

    if (twelveHour) {
        if (!morning && h >= 1 && h <= 11)
            h += 12;
        else if (morning && h == 12)
            h = 0;
    }
    if (d < 1 || !InRange(m, 1, 12) ||
        !InRange(y, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()))
        return 1;
    if (d > GSDate(1, static_cast<int>(m), static_cast<std::int32_t>(y), 0, 0, 0, 0).DaysInMonth())
        return 1;
    if (h > 23 || min >= 60 || s >= 60 || ms > std::numeric_limits<std::uint16_t>::max())
        return 1;
    *this = GSDate(static_cast<int>(d), static_cast<int>(m), static_cast<std::int32_t>(y),
                   static_cast<int>(h), static_cast<int>(min), static_cast<int>(s), static_cast<int>(ms));
    return 0;
}

GSStatus GSDate::ParseDefault(const GSString& text, int kinds)
{
    if (kinds == 0)
        return 0;
    return Parse(DefaultPattern(kinds), text);
}

GSStatus GSDate::ParseNumbers(const GSString& text)
{
    char separator = ':';
    if (text.FindChar(':') < 0) {
        if (text.FindChar('.') < 0)
            return 1;
        separator = '.';
    }
    GSString rest = text;
    // Reads one field and cuts the text after the next separator.
    auto field = [&rest, separator] {
        std::int32_t value = rest.LongValue();
        std::int64_t cut = rest.FindChar(separator);
        rest = cut < 0 ? GSString() : rest.Substring(cut + 1);
        return static_cast<std::int64_t>(value);
    };
    const std::int64_t d = field();
    const std::int64_t m = field();
    const std::int64_t y = field();
    std::int64_t h = 0, min = 0, s = 0;
    if (rest.HasText()) {
        h = field();
        min = field();
        s = field();
    }
    // The numbers are not validated as a date, but each must fit its member: a wrapped value
    // could otherwise turn nonsense into a plausible date.
    if (!InRange(d, -128, 127) || !InRange(m, 0, 255) || !InRange(h, 0, 255) || !InRange(min, 0, 255) ||
        !InRange(s, 0, 255))
        return 1;
    *this = GSDate(static_cast<int>(d), static_cast<int>(m), static_cast<std::int32_t>(y),
                   static_cast<int>(h), static_cast<int>(min), static_cast<int>(s), 0);
    return 0;
}

// ---- plain texts ---------------------------------------------------------------------------------

GSString GSDate::ToDayText() const
{
    // No result to report in: an append fails only when no storage is got, and the text then
    // ends early.
    GSString text;
    (void)text.AppendInteger(day);
    (void)text.AppendChar(':');
    (void)text.AppendInteger(month);
    (void)text.AppendChar(':');
    (void)text.AppendInteger(year);
    return text;
}

GSString GSDate::ToFullText() const
{
    // As ToDayText: a text that could not be stored whole ends early.
    GSString text = ToDayText();
    (void)text.AppendChar(':');
    (void)text.AppendInteger(hour);
    (void)text.AppendChar(':');
    (void)text.AppendInteger(minute);
    (void)text.AppendChar(':');
    (void)text.AppendInteger(second);
    return text;
}

GSStatus GSDate::AscTime(GSString& out) const
{
    out.Clear();
    GSStatus status = 0;
    status |= out.AppendCString(kWeekdayAbbreviations[Weekday()]);
    status |= out.AppendChar(' ');
    status |= out.AppendCString(month >= 1 && month <= 12 ? kMonthAbbreviations[month - 1] : "???");
    status |= out.AppendChar(' ');
    status |= out.AppendInteger(day, -2);
    status |= out.AppendChar(' ');
    status |= out.AppendInteger(hour, -2);
    status |= out.AppendChar(':');
    status |= out.AppendInteger(minute, -2);
    status |= out.AppendChar(':');
    status |= out.AppendInteger(second, -2);
    status |= out.AppendChar(' ');
    status |= out.AppendInteger(year, 4);
    return status != 0 ? 1 : 0;
}

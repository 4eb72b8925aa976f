// The settings store's content and its text form.

#include "platform/settings/SettingsData.h"

#include <algorithm>
#include <utility>

namespace platform {

namespace {

// Changes A to Z only, whatever the locale. Bytes of multi-byte UTF-8 characters pass through, so
// names that differ in the case of an accented letter are different names.
char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool HasPrefix(std::string_view text, std::string_view prefix)
{
    // A text equal to the prefix counts, and an empty prefix matches everything.
    return text.size() >= prefix.size() && SameSettingName(text.substr(0, prefix.size()), prefix);
}

// ---- writing -----------------------------------------------------------------------------------

const char kHexDigits[] = "0123456789abcdef";

// The length of the valid UTF-8 sequence that starts at text[i], or 0 when none starts there.
std::size_t ValidSequenceLength(std::string_view text, std::size_t i)
{
    // Through unsigned char, since plain char may be signed and bytes from 0x80 up would then
    // compare as negative.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        // Plain ASCII, a stray continuation byte or a byte that UTF-8 never uses as a lead.
        return 0;
    }
    // A sequence cut off by the end of the text; this check also keeps the reads below in bounds.
    if (i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    // Only the second byte has a narrowed range; the later ones take any continuation byte. E2 82
    // AC gives 3, while E0 80 80 already failed above.
    for (std::size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

// Writes text so that it stays on one line and LineReader::ReadQuoted gives back the same bytes,
// valid UTF-8 or not.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            // A valid sequence is copied whole and stays readable. A byte that starts none falls
            // through to the switch and is escaped alone, and the scan resumes at the very next
            // byte.
            if (std::size_t n = ValidSequenceLength(text, i); n > 0) {
                out.append(text.substr(i, n));
                i += n;
                continue;
            }
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // The upper test covers DEL and the invalid bytes from 0x80 up. Byte 0x1B becomes
            // \x1b, and always two digits, so a digit that follows in the text is not taken into
            // the escape.
            if (c < 0x20 || c >= 0x7F) {
                out += "\\x";
                out += kHexDigits[c >> 4];
                out += kHexDigits[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
}

// ---- the first and the last line -----------------------------------------------------------------

constexpr std::string_view kFormatLinePrefix = "# Quillmere settings, format ";
// Must begin with kFormatLinePrefix and carry a number of at least 2, or Parse would not ask for
// the end line that Format writes.
constexpr std::string_view kFormatLine = "# Quillmere settings, format 2";
// Starts with '#', so a reader that does not look for it takes it for a comment.
constexpr std::string_view kEndLine = "# end of Quillmere settings";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view WithoutTrailingBlanks(std::string_view line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// A format line of format 2 or later: those files end with the end line.
bool IsEndedFormatLine(std::string_view line)
{
    line = WithoutTrailingBlanks(line);
    // An exact comparison, case included. A first line that differs is an ordinary comment and no
    // end line is demanded.
    if (line.substr(0, kFormatLinePrefix.size()) != kFormatLinePrefix)
        return false;
    std::string_view number = line.substr(kFormatLinePrefix.size());
    // Nine digits at most keep the sum below within int: 999999999 still fits.
    if (number.empty() || number.size() > 9)
        return false;
    int format = 0;
    for (char c : number) {
        // "2x" is no format number, while "12" is read as 1, then 12, and counts as ended.
        if (c < '0' || c > '9')
            return false;
        format = format * 10 + (c - '0');
    }
    return format >= 2;
}

// ---- reading -----------------------------------------------------------------------------------

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A cursor over one line of the text form.
class LineReader
{
public:
    // Keeps a view only, so the line's text must outlive the reader.
    explicit LineReader(std::string_view line) : m_line(line) {}

    void SkipBlanks()
    {
        while (m_pos < m_line.size() && (m_line[m_pos] == ' ' || m_line[m_pos] == '\t'))
            ++m_pos;
    }
    bool AtEnd()
    {
        // Moves the cursor past the blanks even when more text follows; ReadValue relies on that.
        SkipBlanks();
        return m_pos == m_line.size();
    }
    // Consumes the character after blanks when it is the expected one.
    bool Expect(char c)
    {
        // On a mismatch the blanks are consumed but the character is not, so Parse can try '#',
        // then '[', then a key on the same reader.
        SkipBlanks();
        if (m_pos < m_line.size() && m_line[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    // A double-quoted text with its escapes resolved.
    [[nodiscard]] bool ReadQuoted(std::string& out)
    {
        // After a failure the output may hold part of the text and the cursor stands somewhere
        // inside it, so callers give up on the line.
        out.clear();
        if (!Expect('"'))
            return false;
        while (m_pos < m_line.size()) {
            unsigned char c = static_cast<unsigned char>(m_line[m_pos++]);
            if (c == '"')
                return true;
            if (c < 0x20 || c == 0x7F)
                return false; // the writer escapes every control byte
            // Bytes from 0x80 up are taken as they are, without a UTF-8 check.
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            // A backslash as the last character has nothing to escape.
            if (m_pos >= m_line.size())
                return false;
            char e = m_line[m_pos++];
            switch (e) {
            case '"':
            case '\\':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Exactly two digits belong to the escape: \x414 is the byte 0x41 followed by the
                // character 4.
                if (m_pos + 2 > m_line.size())
                    return false;
                int high = HexDigitValue(m_line[m_pos]);
                int low = HexDigitValue(m_line[m_pos + 1]);
                if (high < 0 || low < 0)
                    return false;
                out += static_cast<char>(high * 16 + low);
                m_pos += 2;
                break;
            }
            default:
                // An unknown escape is an error rather than being kept literally, so damage is
                // noticed.
                return false;
            }
        }
        return false; // no closing quote
    }
    // The rest of the line as a value: a number, a quoted text or "bytes" with hexadecimal pairs.
    [[nodiscard]] bool ReadValue(SettingValue& value)
    {
        SkipBlanks();
        if (m_pos >= m_line.size())
            return false;
        char c = m_line[m_pos];
        if (c == '"') {
            std::string text;
            if (!ReadQuoted(text))
                return false;
            value = SettingValue::Text(std::move(text));
            // Anything but blanks after the closing quote makes the line invalid.
            return AtEnd();
        }
        // The sign or digit is not consumed here; ReadNumber starts at it.
        if (c == '-' || c == '+' || (c >= '0' && c <= '9'))
            return ReadNumber(value);
        if (m_line.substr(m_pos, 5) == "bytes") {
            m_pos += 5;
            // "bytes" alone is an empty value; otherwise blanks separate the word from its digits.
            if (AtEnd()) {
                value = SettingValue::Binary({});
                return true;
            }
            // AtEnd has moved the cursor to the first digit, so the character before it tells
            // whether a blank came between: "bytes 0a" passes, "bytes0a" stops at the 's' and
            // fails.
            if (m_line[m_pos - 1] != ' ' && m_line[m_pos - 1] != '\t')
                return false;
            std::vector<std::uint8_t> bytes;
            std::string_view digits = m_line.substr(m_pos);
            while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t'))
                digits.remove_suffix(1);
            // Each byte needs two digits. Blanks between pairs are not allowed either: they have
            // no digit value and fail in the loop.
            if (digits.size() % 2 != 0)
                return false;
            bytes.reserve(digits.size() / 2);
            for (std::size_t i = 0; i < digits.size(); i += 2) {
                int high = HexDigitValue(digits[i]);
                int low = HexDigitValue(digits[i + 1]);
                if (high < 0 || low < 0)
                    return false;
                bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
            }
            value = SettingValue::Binary(std::move(bytes));
            return true;
        }
        return false;
    }

private:
    [[nodiscard]] bool ReadNumber(SettingValue& value)
    {
        bool negative = false;
        // The sign is consumed either way, but only '-' sets the flag, so "+5" reads as 5.
        if (m_line[m_pos] == '-' || m_line[m_pos] == '+')
            negative = m_line[m_pos++] == '-';
        std::int64_t number = 0;
        std::size_t digits = 0;
        while (m_pos < m_line.size() && m_line[m_pos] >= '0' && m_line[m_pos] <= '9') {
            number = number * 10 + (m_line[m_pos++] - '0');
            // Ten digits always fit in 64 bits, so the sum cannot overflow before the range check.
            // Leading zeros count as digits, so eleven of them are refused.
            if (++digits > 10)
                return false;
        }
        // A sign alone is not a number.
        if (digits == 0)
            return false;
        if (negative)
            number = -number;
        // Tested after the sign is applied, because the range is not symmetric: -2147483648 is
        // accepted and 2147483648 is not.
        if (number < INT32_MIN || number > INT32_MAX)
            return false;
        value = SettingValue::Number(static_cast<std::int32_t>(number));
        return AtEnd();
    }

    std::string_view m_line;
    // Never passes the line's size; that end position means nothing is left.
    std::size_t m_pos = 0;
};

} // namespace

// ---- values ------------------------------------------------------------------------------------

SettingValue SettingValue::Number(std::int32_t value)
{
    // The three makers set the kind together with the one member that belongs to it; Format reads
    // only the member the kind names.
    SettingValue result;
    result.kind = SettingKind::Number;
    result.number = value;
    return result;
}

SettingValue SettingValue::Text(std::string value)
{
    SettingValue result;
    result.kind = SettingKind::Text;
    result.text = std::move(value);
    return result;
}

SettingValue SettingValue::Binary(std::vector<std::uint8_t> value)
{
    SettingValue result;
    result.kind = SettingKind::Binary;
    result.bytes = std::move(value);
    return result;
}

bool SameSettingName(std::string_view a, std::string_view b)
{
    // Equal sizes are also what keeps b[i] in bounds in the loop.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

// ---- content -----------------------------------------------------------------------------------

const SettingsSection* SettingsData::FindSection(std::string_view name) const
{
    // The result points at the stored section, so it must not be used after that section is
    // removed.
    for (const SettingsSection& section : m_sections)
        if (SameSettingName(section.name, name))
            return &section;
    return nullptr;
}

SettingsSection* SettingsData::FindSectionForChange(std::string_view name)
{
    // Casting const away is sound here, because this method is not const and the section belongs
    // to the object being changed.
    return const_cast<SettingsSection*>(FindSection(name));
}

const SettingValue* SettingsData::Find(std::string_view sectionName, std::string_view key) const
{
    // A missing section and a missing key both give null; callers cannot tell them apart.
    if (const SettingsSection* section = FindSection(sectionName))
        for (const SettingEntry& entry : section->entries)
            if (SameSettingName(entry.key, key))
                return &entry.value;
    return nullptr;
}

bool SettingsData::AddSection(std::string_view name)
{
    // A name that differs only in ASCII case is already there, and the first spelling stays.
    if (FindSection(name))
        return false;
    m_sections.push_back(SettingsSection{std::string(name), {}});
    return true;
}

bool SettingsData::Set(std::string_view sectionName, std::string_view key, const SettingValue& value)
{
    // Makes sure the section exists, so the lookup below cannot give null. A new section is a
    // change in itself.
    bool changed = AddSection(sectionName);
    SettingsSection* section = FindSectionForChange(sectionName);
    for (SettingEntry& entry : section->entries) {
        if (SameSettingName(entry.key, key)) {
            // Writing the value already stored reports no change. When the value differs, only the
            // value is replaced; the key keeps its first spelling.
            if (entry.value == value)
                return changed;
            entry.value = value;
            return true;
        }
    }
    section->entries.push_back(SettingEntry{std::string(key), value});
    return true;
}

bool SettingsData::Remove(std::string_view sectionName, std::string_view key)
{
    SettingsSection* section = FindSectionForChange(sectionName);
    if (!section)
        return false;
    auto& entries = section->entries;
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const SettingEntry& entry) { return SameSettingName(entry.key, key); });
    if (it == entries.end())
        return false;
    // The section stays even when this was its last entry.
    entries.erase(it);
    return true;
}

bool SettingsData::RemoveSection(std::string_view name)
{
    auto it = std::find_if(m_sections.begin(), m_sections.end(), [&](const SettingsSection& section) {
        return SameSettingName(section.name, name);
    });
    if (it == m_sections.end())
        return false;
    // Like a registry key, a section with sections below it cannot be removed.
    std::string below = std::string(name) + "\\";
    // The backslash in the prefix matters: "App" is held by "App\View" but not by "Apple". Nothing
    // has been changed yet, so a refusal leaves the content as it was.
    for (const SettingsSection& section : m_sections)
        if (HasPrefix(section.name, below))
            return false;
    m_sections.erase(it);
    return true;
}

int SettingsData::RemoveWithPrefix(std::string_view sectionName, std::string_view prefix)
{
    SettingsSection* section = FindSectionForChange(sectionName);
    if (!section)
        return 0;
    auto& entries = section->entries;
    // The remaining entries keep their order. An empty prefix empties the section but does not
    // remove it.
    auto first = std::remove_if(entries.begin(), entries.end(),
                                [&](const SettingEntry& entry) { return HasPrefix(entry.key, prefix); });
    int removed = static_cast<int>(entries.end() - first);
    entries.erase(first, entries.end());
    return removed;
}

// ---- text form ---------------------------------------------------------------------------------

std::string SettingsData::Format() const
{
    // Sections and entries are written in stored order. A section App with width 640 gives the
    // line ["App"] and below it "width" = 640, which Parse reads back to the same content.
    std::string out(kFormatLine);
    out += '\n';
    for (const SettingsSection& section : m_sections) {
        out += "\n[";
        AppendQuoted(out, section.name);
        out += "]\n";
        for (const SettingEntry& entry : section.entries) {
            AppendQuoted(out, entry.key);
            out += " = ";
            switch (entry.value.kind) {
            case SettingKind::Number:
                out += std::to_string(entry.value.number);
                break;
            case SettingKind::Text:
                AppendQuoted(out, entry.value.text);
                break;
            case SettingKind::Binary:
                out += "bytes";
                // An empty value is the bare word, with no blank after it; the bytes 0A and FF
                // give "bytes 0aff".
                if (!entry.value.bytes.empty()) {
                    out += ' ';
                    for (std::uint8_t b : entry.value.bytes) {
                        out += kHexDigits[b >> 4];
                        out += kHexDigits[b & 0xF];
                    }
                }
                break;
            }
            out += '\n';
        }
    }
    out += '\n';
    out += kEndLine;
    out += '\n';
    return out;
}

bool SettingsData::Parse(std::string_view text, int* errorLine)
{
    // The old content goes first and fail() clears again, so the result is either the whole text
    // or nothing, never a part.
    m_sections.clear();
    SettingsSection* current = nullptr;
    int lineNumber = 0;
    auto fail = [&]() {
        m_sections.clear();
        if (errorLine)
            *errorLine = lineNumber;
        return false;
    };

    // The mark would otherwise hide the format line, or make the first line invalid.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    bool endWanted = false;
    bool ended = false;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is still read; the text is then empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Accepts lines that end in carriage return and line feed.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Only the first line can demand the end line. Files without such a line are read too, but
        // a cut in them goes unnoticed unless it breaks a line.
        if (lineNumber == 1 && IsEndedFormatLine(line)) {
            endWanted = true;
            continue;
        }
        // Must come before the comment test below, which would skip this line without noting it.
        if (endWanted && WithoutTrailingBlanks(line) == kEndLine) {
            ended = true;
            continue;
        }

        LineReader reader(line);
        if (reader.AtEnd())
            continue;
        if (reader.Expect('#'))
            continue;
        if (reader.Expect('[')) {
            std::string name;
            // The parts are consumed from left to right, so the order of these calls is the
            // grammar: quoted name, closing bracket, nothing more.
            if (!reader.ReadQuoted(name) || !reader.Expect(']') || !reader.AtEnd())
                return fail();
            // A section named twice is one section.
            AddSection(name);
            current = FindSectionForChange(name);
            continue;
        }
        std::string key;
        SettingValue value;
        // current is null until the first section line, so an entry above every section is an
        // error.
        if (!current || !reader.ReadQuoted(key) || !reader.Expect('=') || !reader.ReadValue(value))
            return fail();
        // A key named twice keeps the later value.
        Set(current->name, key, value);
    }
    if (endWanted && !ended) {
        // Cut short: the line where the end line was due is the damaged one.
        ++lineNumber;
        return fail();
    }
    // An empty text also gets here and gives a store without sections; errorLine is left untouched
    // on success.
    return true;
}

} // namespace platform

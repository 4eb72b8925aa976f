// String editing: substrings, insertion and deletion, trimming, replacement, numbers in names and
// case conversion. Every write goes through PrepareWrite or InsertBytes, so shared blocks and
// borrowed texts are copied before they would be changed.

#include "foundation/string/GSByteBlock.h"
#include "foundation/string/GSCharacterTables.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringIterator.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The first position at or after `from` holding the byte, searching as in a NUL-terminated text
// (the search ends at the first NUL). The terminating NUL itself is never found, so a byte 0
// is found only as an embedded NUL. -1 when there is none.
std::int64_t FindByteBeforeNul(const char* text, std::int64_t length, std::int64_t from, char byte) noexcept
{
    if (!text || from < 0 || from >= length)
        return -1;
    std::size_t span = strnlen(text + from, static_cast<std::size_t>(length - from));
    if (byte == 0)
        return from + static_cast<std::int64_t>(span) < length ? from + static_cast<std::int64_t>(span) : -1;
    const void* hit = std::memchr(text + from, byte, span);
    return hit ? static_cast<const char*>(hit) - text : -1;
}

// Word starts of ChangeCase follow these characters.
bool StartsWordAfter(std::uint32_t codePoint) noexcept
{
    return codePoint == ' ' || codePoint == '&' || codePoint == ',' || codePoint == '-' || codePoint == ':' ||
           codePoint == ';';
}

std::uint32_t MapCase(std::uint32_t codePoint, bool lower) noexcept
{
    if (codePoint > 0xFFFF)
        return codePoint;
    auto unit = static_cast<char16_t>(codePoint);
    return lower ? ToLowerCharacter(unit) : ToUpperCharacter(unit);
}

} // namespace

// ---- accessors -------------------------------------------------------------------------------

GSStatus GSString::ReserveBytes(std::int64_t n)
{
    if (n < kInlineSize + 1)
        return 0;
    if (m_storage == kStorageBlock && m_buffer && m_buffer->HasStorage() && m_buffer->RetainCount() == 1 &&
        m_buffer->Capacity() >= n)
        return 0;
    if (n > (std::numeric_limits<std::int64_t>::max() - 2) / 2)
        return 1;
    return PrepareWrite(2 * n + 2, 2 * n + 2, true);
}

bool GSString::EqualsBytesN(const GSString& other, std::int64_t n) const
{
    bool mine = HasText();
    bool theirs = other.HasText();
    if (!mine || !theirs)
        return mine == theirs;
    std::size_t limit = n < 0 ? std::numeric_limits<std::size_t>::max() : static_cast<std::size_t>(n);
    return std::strncmp(CString(), other.CString(), limit) == 0;
}

bool GSString::EqualsNoCaseN(const GSString& other, std::int64_t n) const
{
    return CompareNoCaseN(other, n) == 0;
}

// ---- substrings ------------------------------------------------------------------------------

GSString GSString::Substring(std::int64_t start, std::int64_t length) const
{
    std::int64_t total = Length();
    if (length < 0)
        length = total - start;
    if (start == 0 && length == total)
        return *this;
    assert(start >= 0 && length >= 0 && start <= total - length);
    GSString result;
    result.m_encoding = m_encoding;
    if (start < 0 || length <= 0 || start > total - length)
        return result;
    // All or nothing: without storage the substring is the null string.
    (void)result.InsertBytes(0, CString() + start, length);
    return result;
}

GSString GSString::SubstringAfterChar(char byte) const
{
    std::int64_t found = FindByteBeforeNul(CString(), Length(), 0, byte);
    if (found < 0)
        return GSString();
    return Substring(found + 1, -1);
}

GSString GSString::SplitField(char delimiter, bool trim, char openQuote, char closeQuote)
{
    GSString field;
    bool quoted = false;
    std::int64_t searchStart = 0;
    if (openQuote != 0 && HasText() && CString()[0] == openQuote) {
        std::int64_t close = FindChar(closeQuote != 0 ? closeQuote : openQuote, 1);
        if (close >= 1 && close <= Length()) {
            field = Substring(1, close - 1);
            quoted = true;
            searchStart = close + 1;
        }
    }
    std::int64_t found = FindByteBeforeNul(CString(), Length(), searchStart, delimiter);
    if (found >= 0) {
        if (!quoted)
            field = Substring(0, found);
        *this = Substring(found + 1, -1);
    } else {
        if (!quoted)
            field = *this;
        Clear();
    }
    if (trim) {
        Trim();
        field.Trim();
    }
    return field;
}

// ---- insertion and deletion ------------------------------------------------------------------

GSStatus GSString::InsertString(std::int64_t position, const GSString& other, GSRange* inserted)
{
    GSString copy(other);
    // A character without a byte in this mark is left out, as documented; the insertion reports
    // the storage.
    if (copy.m_encoding != m_encoding)
        (void)copy.ConvertEncoding(m_encoding);
    const char* text = copy.CString();
    // Only the bytes before the first NUL go in; the range says where they went (the clamped
    // position and the bytes inserted), since ReplaceAll and ReplaceWord go on right after it.
    std::int64_t length =
        text ? static_cast<std::int64_t>(strnlen(text, static_cast<std::size_t>(copy.Length()))) : 0;
    if (inserted) {
        std::int64_t own = Length();
        std::int64_t at = position < 0 ? 0 : (position > own ? own : position);
        *inserted = GSRange(at, length);
    }
    return InsertCString(position, text);
}

GSStatus GSString::InsertCString(std::int64_t position, const char* text)
{
    if (!text)
        return 0;
    std::int64_t length = Length();
    if (position < 0)
        position = 0;
    else if (position > length)
        position = length;
    const char* own = CString();
    if (own && std::greater_equal<const char*>()(text, own) &&
        std::less_equal<const char*>()(text, own + length)) {
        // The text lies inside this string's storage, which the insertion moves or replaces.
        GSString copy(text, -1, m_encoding);
        return InsertBytes(position, copy.CString(), copy.Length());
    }
    return InsertBytes(position, text, static_cast<std::int64_t>(std::strlen(text)));
}

GSStatus GSString::InsertChar(std::int64_t position, char byte)
{
    return InsertBytes(position, &byte, 1);
}

GSStatus GSString::Delete(std::int64_t start, std::int64_t count)
{
    std::int64_t length = Length();
    if (count < 0)
        count = length - start;
    if (count == 0)
        return 0;
    assert(start >= 0 && count > 0 && start <= length - count);
    if (start < 0 || count < 0 || start > length - count)
        return 1;
    // Private storage of the current size: a shared block or a borrowed text is copied first.
    if (PrepareWrite(length + 1, length + 1, true) != 0)
        return 1;
    if (m_storage == kStorageInline) {
        std::memmove(m_area.m_inline + start, m_area.m_inline + start + count,
                     static_cast<std::size_t>(length - start - count + 1));
        m_inlineLength = static_cast<std::uint8_t>(m_inlineLength - count);
    } else {
        GSByteBlock::RemoveBytes(*m_buffer, start, count);
    }
    return 0;
}

// ---- trimming --------------------------------------------------------------------------------

std::int64_t GSString::TrimLeadingBlanks()
{
    const char* text = CString();
    std::int64_t length = Length();
    std::int64_t run = 0;
    while (run < length && IsBlankByte(static_cast<unsigned char>(text[run])))
        ++run;
    return (run > 0 && Delete(0, run) == 0) ? run : 0;
}

std::int64_t GSString::TrimTrailingBlanks()
{
    const char* text = CString();
    std::int64_t length = Length();
    std::int64_t run = 0;
    while (run < length && IsBlankByte(static_cast<unsigned char>(text[length - 1 - run])))
        ++run;
    return (run > 0 && Delete(length - run, run) == 0) ? run : 0;
}

std::int64_t GSString::Trim()
{
    TrimLeadingBlanks();
    return TrimTrailingBlanks();
}

GSString GSString::Trimmed() const
{
    GSString copy(*this);
    copy.Trim();
    return copy;
}

std::int64_t GSString::TrimLeadingChar(char byte)
{
    const char* text = CString();
    std::int64_t length = Length();
    std::int64_t run = 0;
    while (run < length && text[run] == byte)
        ++run;
    return (run > 0 && Delete(0, run) == 0) ? run : 0;
}

std::int64_t GSString::TrimTrailingChar(char byte)
{
    const char* text = CString();
    std::int64_t length = Length();
    std::int64_t run = 0;
    while (run < length && text[length - 1 - run] == byte)
        ++run;
    if (run > 0 && Delete(length - run, run) != 0)
        return 0;
    std::int64_t removed = run;
    if (byte != '.')
        return removed;

    // A trailing ellipsis character goes with the dots (after them, so 'Wait.…' keeps its dot).
    if (m_encoding == kUTF8) {
        for (;;) {
            length = Length();
            if (length == 0)
                break;
            std::int64_t lead = length - 1;
            while (lead > 0 && (ByteAt(lead) & 0xC0) == 0x80)
                --lead;
            if (CharAt(lead) != 0x2026 || Delete(lead, length - lead) != 0)
                break;
            removed += length - lead;
        }
    } else if (m_encoding == kMacRoman) {
        while (HasText() && ByteAt(Length() - 1) == 0xC9 && Delete(Length() - 1, 1) == 0)
            ++removed;
    }
    return removed;
}

std::int64_t GSString::TrimChar(char byte)
{
    std::int64_t removed = TrimTrailingChar(byte);
    return removed + TrimLeadingChar(byte);
}

// ---- replacement -----------------------------------------------------------------------------

GSStatus GSString::ReplaceByte(char byte, char replacement, std::int64_t start)
{
    assert(byte != 0);
    std::int64_t length = Length();
    assert(start >= 0 && start <= length);
    if (byte == 0 || start < 0 || start > length)
        return 0;
    std::int64_t first = FindByteBeforeNul(CString(), length, start, byte);
    if (first < 0)
        return 0;
    if (PrepareWrite(length + 1, length + 1, true) != 0)
        return 1;
    char* data = WritableBytes();
    std::int64_t end =
        first + static_cast<std::int64_t>(strnlen(data + first, static_cast<std::size_t>(length - first)));
    if (replacement != 0) {
        for (std::int64_t i = first; i < end; ++i)
            if (data[i] == byte)
                data[i] = replacement;
        return 0;
    }
    // Removal: keep the other bytes in order, then close the gap before the first NUL.
    std::int64_t kept = first;
    for (std::int64_t i = first; i < end; ++i)
        if (data[i] != byte)
            data[kept++] = data[i];
    return Delete(kept, end - kept);
}

GSStatus GSString::ReplaceAll(const GSString& text, const GSString& replacement, std::int64_t start)
{
    GSString needle(text);
    // A text that this mark cannot hold whole does not occur here: what remained of it after the
    // conversion must not be replaced instead.
    if (needle.m_encoding != m_encoding && needle.ConvertEncoding(m_encoding) != 0)
        return 0;
    GSString insert(replacement);
    // As in InsertString: a character of the replacement without a byte here is left out.
    if (insert.m_encoding != m_encoding)
        (void)insert.ConvertEncoding(m_encoding);
    std::int64_t n = needle.Length();
    assert(start >= 0 && start <= Length());
    if (n == 0 || start < 0)
        return 0;
    std::int64_t position = start;
    for (;;) {
        std::int64_t length = Length();
        if (position > length - n)
            return 0;
        GSRange match = Find(needle, GSRange(position, length - position), kFindNoConversion);
        if (match.IsNotFound() || match.length <= 0)
            return 0;
        if (Delete(match.location, match.length) != 0)
            return 1;
        GSRange inserted;
        if (InsertString(match.location, insert, &inserted) != 0)
            return 1;
        position = inserted.End();
    }
}

namespace {

// One replacement step of ReplaceWord: the range left after the inserted text, or none.
GSRange ReplaceFirstWord(GSString& text, const GSString& word, const GSString& replacement, GSRange range,
                         GSStatus& status)
{
    status = 0;
    std::int64_t wordLength = word.Length();
    if (wordLength == 0 || range.length <= 0)
        return GSRange::NotFound();
    assert(range.location >= 0 && range.location <= text.Length() - range.length);
    GSRange token = text.FindWord(word, range);
    if (token.IsNotFound() || token.length != wordLength)
        return GSRange::NotFound();
    GSRange inserted;
    if (text.Delete(token.location, token.length) != 0 ||
        text.InsertString(token.location, replacement, &inserted) != 0) {
        status = 1;
        return GSRange::NotFound();
    }
    std::int64_t end = range.End() - token.length + inserted.length;
    return GSRange(inserted.End(), end - inserted.End());
}

} // namespace

GSStatus GSString::ReplaceWord(const GSString& word, const GSString& replacement)
{
    GSRange range(0, Length());
    GSStatus status = 0;
    while (range.length > 0) {
        range = ReplaceFirstWord(*this, word, replacement, range, status);
        if (range.IsNotFound())
            break;
    }
    return status;
}

GSRange GSString::ReplaceWordInRange(const GSString& word, const GSString& replacement, GSRange range)
{
    GSStatus status = 0;
    return ReplaceFirstWord(*this, word, replacement, range, status);
}

GSStatus GSString::ReplaceKeysByValues(const GSString& pairs, char separator, std::int64_t start)
{
    return ReplacePairs(pairs, separator, start, false);
}

GSStatus GSString::ReplaceValuesByKeys(const GSString& pairs, char separator, std::int64_t start)
{
    return ReplacePairs(pairs, separator, start, true);
}

// ---- numbers in text -------------------------------------------------------------------------

void GSString::SetInteger(std::int32_t value)
{
    Clear();
    // At most 11 bytes, which the room any string has holds: this cannot fail.
    (void)AppendInteger(value, 0);
}

void GSString::SetIntegerAfterChar(char byte, std::int32_t value)
{
    std::int32_t old = 0;
    std::int64_t found = FindTrailingNumber(byte, &old);
    // No result: an edit that cannot get storage leaves the text shorter.
    if (found >= 0)
        (void)Delete(found, -1);
    if (byte != 0)
        (void)AppendChar(byte);
    (void)AppendInteger(value, 0);
}

GSString GSString::NextNumberedName(const GSString& separator, const GSString& suffix, bool numberAtEnd,
                                    bool blankBeforeNumber) const
{
    GSString result(*this);
    std::int64_t number = -1;
    if (numberAtEnd) {
        std::int64_t length = Length();
        std::int64_t g = length - suffix.Length();
        if (!suffix.HasText() || (g >= 0 && Substring(g, -1).Compare(suffix) == 0)) {
            std::int64_t m = g;
            while (m > 0 && ByteAt(m - 1) >= '0' && ByteAt(m - 1) <= '9')
                --m;
            std::int64_t o = m;
            if (blankBeforeNumber && m < g && m >= 1 && IsSpaceAt(m - 1))
                o = m - 1;
            o -= separator.Length();
            if (!separator.HasText() ||
                (o >= 0 && Substring(o, separator.Length()).Compare(separator) == 0)) {
                result = Substring(0, o);
                // Only the digits between m and g count, not what the suffix may hold.
                number = m < g ? Substring(m, g - m).LongValue(0) : 0;
            }
        }
    }

    // No result to report in: a name that cannot be stored whole ends early.
    GSString tail(separator);
    if (number >= 0) {
        if (blankBeforeNumber)
            (void)tail.AppendChar(' ');
        (void)tail.AppendInteger64(number == 0 ? 2 : number + 1, 0);
    } else if (!blankBeforeNumber) {
        (void)tail.AppendChar('2');
    }
    (void)tail.Append(suffix);

    if (numberAtEnd) {
        (void)result.Append(tail);
        return result;
    }
    (void)tail.Append(*this);
    return tail;
}

// ---- case ------------------------------------------------------------------------------------

GSString GSString::ChangeCase(bool toLower, bool oppositeAtWordStarts) const
{
    // No result to report in: a copy that cannot be stored whole ends early (the reservation is a
    // head start only).
    GSString result;
    if (Capacity() >= kInlineSize + 1)
        (void)result.ReserveBytes(Capacity());
    GSStringIterator characters(*this, false, false);
    std::uint32_t codePoint = 0;
    bool wordStart = true;
    while (characters.Next(codePoint)) {
        bool lower = (wordStart && oppositeAtWordStarts) ? !toLower : toLower;
        std::uint32_t mapped = MapCase(codePoint, lower);
        (void)result.AppendUnicodeChar(mapped);
        wordStart = StartsWordAfter(mapped);
    }
    return result;
}

GSString GSString::Uppercased() const
{
    GSString result;
    GSStringIterator characters(*this, false, false);
    std::uint32_t codePoint = 0;
    // As in ChangeCase: a copy that cannot be stored whole ends early.
    while (characters.Next(codePoint))
        (void)result.AppendUnicodeChar(MapCase(codePoint, false));
    return result;
}

// ---- case mapping of bytes and characters ----------------------------------------------------

char ToLowerByte(char byte) noexcept
{
    return static_cast<char>(Win1252ToLower(static_cast<unsigned char>(byte)));
}

char ToUpperByte(char byte) noexcept
{
    return static_cast<char>(Win1252ToUpper(static_cast<unsigned char>(byte)));
}

char16_t ToLowerCharacter(char16_t character) noexcept
{
    return static_cast<char16_t>(UnicodeToLower(character));
}

char16_t ToUpperCharacter(char16_t character) noexcept
{
    return static_cast<char16_t>(UnicodeToUpper(character));
}

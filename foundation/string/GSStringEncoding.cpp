// Encodings of GSString: appending code points in a string's own encoding, converting between
// encoding marks, UTF-8 and UTF-16 conversions, and the setters that build a string from bytes,
// UTF-16 units and code points.

#include "foundation/string/GSString.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr std::int64_t kChunk = 256;

bool Is8BitMark(int mark)
{
    return mark == GSString::kWindows1252 || mark == GSString::kMacRoman ||
           mark == GSString::kPostScriptStandard;
}

// The Unicode-to-byte table that appending in a mark below 100 goes through (none for the marks
// without a character set).
const GSReverseTableRow* AppendTableForMark(int mark, std::int64_t* rows)
{
    *rows = 0;
    return ReverseTableForEncoding(mark, rows);
}

// Collects bytes in a local buffer and appends them to a string chunk by chunk, so that long
// conversions make one storage request per chunk instead of one per character.
class ByteSink
{
public:
    explicit ByteSink(GSString& target) : m_target(target) {}
    ~ByteSink() { Flush(); }
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    void Put(const char* bytes, std::int64_t n)
    {
        if (m_used + n > kChunk)
            Flush();
        if (n > kChunk) {
            m_status |= m_target.InsertBytes(m_target.Length(), bytes, n);
            return;
        }
        std::memcpy(m_buffer + m_used, bytes, static_cast<std::size_t>(n));
        m_used += n;
    }
    void PutByte(char byte)
    {
        if (m_used == kChunk)
            Flush();
        m_buffer[m_used++] = byte;
    }
    // Writes out what is collected (needed before the target is read or changed directly).
    void Flush()
    {
        if (m_used > 0)
            m_status |= m_target.InsertBytes(m_target.Length(), m_buffer, m_used);
        m_used = 0;
    }
    [[nodiscard]] GSStatus Status() const { return m_status; }

private:
    GSString& m_target;
    char m_buffer[kChunk];
    std::int64_t m_used = 0;
    GSStatus m_status = 0;
};

// Appends a code point through a Unicode-to-byte table as GSString::AppendUnicodeChar8Bit does,
// collecting the bytes in the sink; a combining mark, which joins the last byte, goes to the
// string itself after the sink is written out.
[[nodiscard]] GSStatus Append8Bit(GSString& target, ByteSink& sink, const GSReverseTableRow* table,
                                  std::int64_t rows, std::uint32_t codePoint)
{
    if (codePoint < 0x80) {
        sink.PutByte(static_cast<char>(codePoint));
        return 0;
    }
    if (codePoint >= 0x300 && codePoint <= 0x36F) {
        sink.Flush();
        return target.AppendUnicodeChar8Bit(table, rows, codePoint);
    }
    const char* text = UnicodeTo8BitText(table, rows, codePoint);
    if (!text)
        return 1;
    sink.Put(text, static_cast<std::int64_t>(std::strlen(text)));
    return 0;
}

bool IsHighSurrogate(std::uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(std::uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The number of units before the first 0 unit.
std::int64_t UnitCountToZero(const char16_t* units)
{
    std::int64_t n = 0;
    while (units[n] != 0)
        ++n;
    return n;
}

// Decodes a run of UTF-16 units from `i`: a unit outside the surrogates is its own code point, a
// high surrogate followed by a low one gives the pair's code point, any other surrogate a space.
std::uint32_t NextCodePointOfUTF16(const char16_t* units, std::int64_t count, std::int64_t& i)
{
    std::uint32_t unit = units[i++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (IsHighSurrogate(unit) && i < count && IsLowSurrogate(units[i])) {
        std::uint32_t low = units[i++];
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return 32;
}

// Units of a byte range of a string, written to `out` (at most `room` units) or only counted when
// `out` is null. `pos` advances over the bytes used.
std::int64_t ConvertRangeToUTF16(const char* text, int mark, std::int64_t& pos, std::int64_t end,
                                 char16_t* out, std::int64_t room, std::int32_t* map)
{
    std::int64_t units = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    if (const std::uint16_t* table = ForwardTableForEncoding(mark)) {
        if (out && end - pos > room)
            end = pos + room;
        for (; pos < end; ++pos) {
            std::uint16_t unit = table[bytes[pos]];
            if (unit == 0)
                continue;
            if (out) {
                out[units] = static_cast<char16_t>(unit);
                if (map)
                    map[units] = 1;
            }
            ++units;
        }
        return units;
    }
    if (mark == GSString::kUTF16LE) {
        // Two bytes per unit, low byte first; an odd last byte is left out.
        while (pos + 1 < end && (!out || units < room)) {
            if (out) {
                out[units] = static_cast<char16_t>(bytes[pos] | (bytes[pos + 1] << 8));
                if (map)
                    map[units] = 2;
            }
            ++units;
            pos += 2;
        }
        return units;
    }
    while (pos < end && (!out || units < room)) {
        if (bytes[pos] < 0x80) {
            // A run of ASCII bytes, one unit each.
            std::int64_t stop = (out && room - units < end - pos) ? pos + (room - units) : end;
            std::int64_t first = pos;
            while (pos < stop && bytes[pos] < 0x80)
                ++pos;
            if (out) {
                for (std::int64_t k = first; k < pos; ++k)
                    out[units + (k - first)] = bytes[k];
                if (map)
                    for (std::int64_t k = 0; k < pos - first; ++k)
                        map[units + k] = 1;
            }
            units += pos - first;
            continue;
        }
        std::uint32_t codePoint = 0;
        std::int32_t used = 0;
        unsigned char lead = bytes[pos];
        if ((lead & 0xE0) == 0xC0 && end - pos >= 2 && (bytes[pos + 1] & 0xC0) == 0x80) {
            codePoint = ((lead & 0x1Fu) << 6) | (bytes[pos + 1] & 0x3Fu);
            used = 2;
        } else if ((lead & 0xF0) == 0xE0 && end - pos >= 3 && (bytes[pos + 1] & 0xC0) == 0x80 &&
                   (bytes[pos + 2] & 0xC0) == 0x80) {
            codePoint = ((lead & 0x0Fu) << 12) | ((bytes[pos + 1] & 0x3Fu) << 6) | (bytes[pos + 2] & 0x3Fu);
            used = 3;
        } else {
            const char* next = DecodeUTF8Char(text + pos, end - pos, true, &codePoint);
            used = static_cast<std::int32_t>(next - (text + pos));
        }
        char16_t pair[2];
        int n = 1;
        if (codePoint < 0xD800 || (codePoint > 0xDFFF && codePoint < 0x10000))
            pair[0] = static_cast<char16_t>(codePoint);
        else
            n = EncodeUTF16(codePoint, pair);
        if (out) {
            if (units + n > room)
                break; // no room for both units of a pair
            if (n == 1) {
                out[units] = pair[0];
                if (map)
                    map[units] = used;
            } else if (n == 2) {
                out[units] = pair[0];
                out[units + 1] = pair[1];
                if (map) {
                    map[units] = used - 1;
                    map[units + 1] = 1;
                }
            }
        }
        units += n;
        pos += used;
    }
    return units;
}

} // namespace

// ---- construction from other representations ----------------------------------------------------

GSString::GSString(const char16_t* text, std::int64_t length)
{
    SetFromUTF16(text, length);
}

GSString::GSString(const std::int32_t* codePoints, std::int64_t count)
{
    if (!codePoints || count == 0)
        return;
    if (count < 0) {
        count = 0;
        while (codePoints[count] != 0)
            ++count;
    }
    if (count > std::numeric_limits<std::int64_t>::max() / 4 || ReserveBytes(2 * count) != 0)
        return;
    // A constructor cannot report: a code point without a UTF-8 form is left out.
    for (std::int64_t i = 0; i < count; ++i)
        (void)AppendUnicodeChar(static_cast<std::uint32_t>(codePoints[i]));
}

GSStatus GSString::SetBytes(const char* bytes, std::int64_t length, int encoding)
{
    // Bytes from this string's own storage are copied out before the storage is emptied.
    const char* own = CString();
    auto at = reinterpret_cast<std::uintptr_t>(bytes);
    auto start = reinterpret_cast<std::uintptr_t>(own);
    if (own && bytes && at >= start && at < start + static_cast<std::uintptr_t>(Capacity())) {
        GSString copy;
        GSStatus status = copy.SetBytes(bytes, length, encoding);
        *this = std::move(copy);
        return status;
    }
    m_encoding = static_cast<std::int8_t>(encoding < 0 ? kWindows1252 : encoding);
    Clear();
    if (!bytes || length == 0)
        return 0;
    if (length < 0) {
        SetCString(bytes, false);
        if (encoding >= 0)
            m_encoding = static_cast<std::int8_t>(encoding);
        return CString() ? 0 : 1;
    }
    if (InsertBytes(0, bytes, length) != 0)
        return 1;
    if (encoding == -2 && IsValidUTF8Bytes(bytes, length))
        m_encoding = kUTF8;
    return 0;
}

void GSString::SetFromUTF16(const char16_t* units, std::int64_t count)
{
    m_encoding = kUTF8;
    Clear();
    if (!units || count == 0)
        return;
    if (count < 0)
        count = UnitCountToZero(units);
    if (count > std::numeric_limits<std::int64_t>::max() / 4 || ReserveBytes(2 * count) != 0)
        return;
    ByteSink sink(*this);
    std::int64_t i = 0;
    char bytes[6];
    while (i < count) {
        // Runs of ASCII units go straight through.
        if (units[i] < 0x80) {
            sink.PutByte(static_cast<char>(units[i++]));
            continue;
        }
        std::uint32_t codePoint = NextCodePointOfUTF16(units, count, i);
        // Surrogates never reach here, so encoding directly is what AppendUnicodeChar does.
        sink.Put(bytes, EncodeUTF8(codePoint, bytes));
    }
}

GSString GSString::FromBSTR(const char16_t* units, std::int64_t count)
{
    GSString result;
    if (units && count > 0)
        result.SetFromUTF16(units, count);
    return result;
}

GSString GSString::FromBSTR(const std::u16string& text)
{
    return FromBSTR(text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- appending code points ------------------------------------------------------------------------

GSStatus GSString::AppendUnicodeChar(std::uint32_t codePoint)
{
    std::int64_t length = Length();
    if (m_encoding < kUTF8 && length == 0)
        m_encoding = kUTF8;
    if (m_encoding <= kUTF8 && codePoint < 0x80) {
        char byte = static_cast<char>(codePoint);
        return InsertBytes(length, &byte, 1);
    }
    if (m_encoding < kUTF8) {
        std::int64_t rows = 0;
        const GSReverseTableRow* table = AppendTableForMark(m_encoding, &rows);
        return AppendUnicodeChar8Bit(table, rows, codePoint);
    }
    if (m_encoding == kUTF8) {
        if (IsLowSurrogate(codePoint)) {
            // Joins the high surrogate that ends the text.
            if (length == 0)
                return 1;
            std::int64_t start = CharacterStart(length - 1);
            std::int64_t next = 0;
            std::uint32_t high = CharAt(start, &next);
            if (!IsHighSurrogate(high) || next != length)
                return 1;
            if (Delete(start, length - start) != 0)
                return 1;
            codePoint = 0x10000 + (high - 0xD800) * 0x400 + (codePoint - 0xDC00);
            length = start;
        }
        char bytes[6];
        int n = EncodeUTF8(codePoint, bytes);
        if (n == 0)
            return 1;
        return InsertBytes(length, bytes, n);
    }
    if (m_encoding == kUTF16LE) {
        char16_t units[2];
        int n = EncodeUTF16(codePoint, units);
        char bytes[4];
        for (int k = 0; k < n; ++k) {
            bytes[2 * k] = static_cast<char>(units[k] & 0xFF);
            bytes[2 * k + 1] = static_cast<char>(units[k] >> 8);
        }
        return n == 0 ? 0 : InsertBytes(length, bytes, 2 * n);
    }
    return 1;
}

GSStatus GSString::AppendUnicodeChar8Bit(const GSReverseTableRow* table, std::int64_t rowCount,
                                         std::uint32_t codePoint)
{
    if (codePoint > 0xFFFF)
        return 1;
    std::int64_t length = Length();
    if (codePoint < 0x80) {
        char byte = static_cast<char>(codePoint);
        return InsertBytes(length, &byte, 1);
    }
    if (codePoint >= 0x300 && codePoint <= 0x36F) {
        // A combining mark joins the letter before it.
        if (length == 0)
            return 1;
        char last = static_cast<char>(ByteAt(length - 1));
        std::uint32_t composed = ComposeCharacter(static_cast<unsigned char>(last), codePoint);
        if (composed == 0)
            return 1;
        if (Delete(length - 1, 1) != 0)
            return 1;
        if (AppendUnicodeChar8Bit(table, rowCount, composed) != 0) {
            // The letter goes back into the room it left: this cannot fail.
            (void)InsertBytes(length - 1, &last, 1);
            return 1;
        }
        return 0;
    }
    const char* text = UnicodeTo8BitText(table, rowCount, codePoint);
    if (!text)
        return 1;
    return InsertBytes(length, text, static_cast<std::int64_t>(std::strlen(text)));
}

// ---- converting between marks ---------------------------------------------------------------------

GSStatus GSString::ConvertEncoding(std::int8_t mark)
{
    if (mark == m_encoding)
        return 0;
    const std::int8_t source = m_encoding;
    const bool sourceIs8Bit = Is8BitMark(source);
    const bool targetIs8Bit = Is8BitMark(mark);

    // UTF-16LE bytes become UTF-8 first.
    if (source == kUTF16LE && mark <= kUTF16LE) {
        std::int64_t units = Length() / 2;
        std::u16string wide(static_cast<std::size_t>(units), u'\0');
        const auto* bytes = reinterpret_cast<const unsigned char*>(CString());
        for (std::int64_t i = 0; i < units; ++i)
            wide[static_cast<std::size_t>(i)] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        GSString utf8;
        utf8.SetFromUTF16(wide.data(), units);
        if (!targetIs8Bit) {
            *this = std::move(utf8);
            return 0;
        }
        GSStatus status = utf8.ConvertEncoding(mark);
        *this = std::move(utf8);
        return status;
    }
    // Marks above 101 have no characters; text without a character set has no way to other marks.
    if (mark > kUTF16LE || (!sourceIs8Bit && !targetIs8Bit))
        return 1;

    const std::int64_t length = Length();
    const char* text = CString();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);

    // Text whose every byte both sides read as the same ASCII character keeps its bytes: only the
    // mark changes (a mark without character set turns UTF-8 once it has text, as appending does).
    if (mark != kUTF16LE) {
        const std::uint16_t* forward = sourceIs8Bit ? ForwardTableForEncoding(source) : nullptr;
        std::int64_t i = 0;
        if (forward) {
            while (i < length && bytes[i] < 0x80 && forward[bytes[i]] == bytes[i])
                ++i;
        } else {
            while (i < length && bytes[i] < 0x80)
                ++i;
        }
        if (i == length) {
            m_encoding = (mark < kUTF8 && !targetIs8Bit && length > 0) ? std::int8_t{kUTF8} : mark;
            return 0;
        }
    }

    GSString result;
    result.m_encoding = mark;
    if (length + 1 >= kInlineSize + 1 && result.Reallocate(2 * length + 4, false) != 0)
        return 1;

    GSStatus status = 0;
    ByteSink sink(result);
    if (sourceIs8Bit) {
        const std::uint16_t* forward = ForwardTableForEncoding(source);
        if (targetIs8Bit) {
            std::int64_t rows = 0;
            const GSReverseTableRow* reverse = ReverseTableForEncoding(mark, &rows);
            std::int64_t i = 0;
            while (i < length) {
                // Runs of bytes that both sets read as the same ASCII character are copied at once.
                std::int64_t run = i;
                while (run < length && bytes[run] < 0x80 && forward[bytes[run]] == bytes[run])
                    ++run;
                if (run > i) {
                    sink.Put(text + i, run - i);
                    i = run;
                    continue;
                }
                status |= Append8Bit(result, sink, reverse, rows, forward[bytes[i]]);
                ++i;
            }
        } else if (mark == kUTF8 || (mark < kUTF8 && length > 0)) {
            // To UTF-8 (a mark without character set turns UTF-8 with its first character).
            result.m_encoding = kUTF8;
            char encoded[6];
            for (std::int64_t i = 0; i < length; ++i) {
                std::uint32_t codePoint = forward[bytes[i]];
                if (codePoint < 0x80)
                    sink.PutByte(static_cast<char>(codePoint));
                else
                    sink.Put(encoded, EncodeUTF8(codePoint, encoded));
            }
        } else {
            for (std::int64_t i = 0; i < length; ++i)
                status |= result.AppendUnicodeChar(forward[bytes[i]]);
        }
    } else {
        // UTF-8 (or bytes without character set, read as UTF-8) to an 8-bit set: each UTF-16 unit
        // of the decoded text goes through the target's table; surrogates have no byte.
        std::int64_t rows = 0;
        const GSReverseTableRow* reverse = ReverseTableForEncoding(mark, &rows);
        std::int64_t i = 0;
        while (i < length) {
            std::int64_t run = i;
            while (run < length && bytes[run] < 0x80)
                ++run;
            if (run > i) {
                sink.Put(text + i, run - i);
                i = run;
                continue;
            }
            std::uint32_t codePoint = 0;
            const char* next = DecodeUTF8Char(text + i, length - i, true, &codePoint);
            i = next - text;
            char16_t units[2];
            if (EncodeUTF16(codePoint, units) != 1) {
                // A pair's units, a surrogate or a value beyond Unicode: no byte for it. Each counts
                // as a failure, as every other character left out does: a conversion that drops
                // text never reports success.
                status = 1;
                continue;
            }
            status |= Append8Bit(result, sink, reverse, rows, units[0]);
        }
    }
    sink.Flush();
    if (sink.Status() != 0)
        return 1;
    *this = std::move(result);
    return status;
}

bool GSString::CheckUTF8Mark(bool force)
{
    bool valid = IsValidUTF8();
    if (m_encoding == kUTF8) {
        if (!valid)
            m_encoding = kWindows1252;
    } else if (valid) {
        m_encoding = kUTF8;
    } else if (force) {
        m_encoding = kWindows1252;
    }
    return valid;
}

std::string GSString::ToUtf8() const
{
    if (m_encoding == kUTF8)
        return std::string(ByteView());
    GSString converted = *this;
    (void)converted.ConvertEncoding(kUTF8); // what cannot be converted keeps its bytes
    return std::string(converted.ByteView());
}

GSString GSString::FromUtf8(std::string_view bytes)
{
    return bytes.empty() ? GSString() : GSString(bytes.data(), static_cast<std::int64_t>(bytes.size()), -2);
}

const GSString& GSString::ConvertedIfNeeded(const GSString& other, GSString& scratch) const
{
    if (other.m_encoding == m_encoding)
        return other;
    scratch = other;
    // A character without a byte in this mark is left out: the copy is for comparing and
    // searching, where such a character cannot match anyway.
    (void)scratch.ConvertEncoding(m_encoding);
    return scratch;
}

// ---- UTF-16 ---------------------------------------------------------------------------------------

GSStatus GSString::ConvertToUTF16(GSFixArray<char16_t, 256>* wide, GSFixArray<std::uint32_t, 128>* codePoints,
                                  bool lenient) const
{
    const char* text = CString();
    std::int64_t length = Length();
    std::int64_t i = 0;
    while (i < length) {
        std::uint32_t codePoint = 0;
        const char* next = DecodeUTF8Char(text + i, length - i, lenient, &codePoint);
        if (!next)
            return 1;
        i = next - text;
        if (wide) {
            char16_t units[2];
            int n = EncodeUTF16(codePoint, units);
            if (n > 0 && wide->InsertElements(-1, units, n) != 0)
                return 1;
        } else if (codePoints) {
            if (codePoints->Append(codePoint) != 0)
                return 1;
        }
    }
    return 0;
}

std::int64_t GSString::ToUTF16(std::int64_t start, std::int64_t length, char16_t* output, std::int64_t room,
                               std::int64_t* endPosition, std::int32_t* map) const
{
    const char* text = CString();
    std::int64_t total = Length();
    assert(start >= 0 && length >= 0 && start <= total - length);
    if (start < 0)
        start = 0;
    if (start > total)
        start = total;
    std::int64_t end = (length < 0 || length > total - start) ? total : start + length;
    std::int64_t pos = start;
    std::int64_t units = 0;
    if (text) {
        if (output)
            units = ConvertRangeToUTF16(text, m_encoding, pos, end, output, room < 0 ? 0 : room, map);
        else
            units = ConvertRangeToUTF16(text, m_encoding, pos, end, nullptr, 0, nullptr);
    }
    if (endPosition)
        *endPosition = pos;
    return units;
}

std::int64_t GSString::RangeToWideBuffer(GSRange range, GSFixArray<char16_t, 256>& wide,
                                         GSFixArray<std::int32_t, 256>* map) const
{
    std::int64_t units = ToUTF16(range.location, range.length, nullptr, 0);
    wide.ReleaseStorage();
    if (wide.Reserve(units + 1) != 0)
        return -1;
    if (map) {
        map->ReleaseStorage();
        if (map->Reserve(units + 1) != 0)
            return -1;
    }
    // Converted chunk by chunk into local buffers and appended; the storage was reserved above.
    char16_t chunk[kChunk];
    std::int32_t chunkMap[kChunk];
    const char* text = CString();
    std::int64_t total = Length();
    std::int64_t pos = range.location < 0 ? 0 : (range.location > total ? total : range.location);
    std::int64_t end = range.length > total - pos ? total : pos + (range.length < 0 ? 0 : range.length);
    std::int64_t written = 0;
    while (text && pos < end && written < units) {
        std::int64_t before = pos;
        std::int64_t n =
            ConvertRangeToUTF16(text, m_encoding, pos, end, chunk, kChunk, map ? chunkMap : nullptr);
        if (wide.InsertElements(-1, chunk, n) != 0 || (map && map->InsertElements(-1, chunkMap, n) != 0))
            return -1;
        written += n;
        if (pos == before && n == 0)
            break;
    }
    char16_t zero = 0;
    if (wide.Append(zero) != 0)
        return -1;
    return written;
}

const char16_t* GSString::ToWideBuffer(GSFixArray<char16_t, 256>& wide) const
{
    // The buffer stays unconverted when it cannot be sized, as documented.
    (void)ToWideBufferChecked(wide);
    return wide.Data();
}

GSStatus GSString::ToWideBufferChecked(GSFixArray<char16_t, 256>& wide) const
{
    return RangeToWideBuffer(GSRange(0, Length()), wide, nullptr) < 0 ? 1 : 0;
}

std::u16string GSString::ToBSTR() const
{
    std::int64_t length = Length();
    if (length == 0)
        return std::u16string();
    std::int64_t units = ToUTF16(0, length, nullptr, 0);
    std::u16string result(static_cast<std::size_t>(units), u'\0');
    ToUTF16(0, length, result.data(), units);
    return result;
}

void GSString::ToPascalString(unsigned char out[256]) const
{
    GSString converted;
    const GSString* source = this;
    if (m_encoding != kWindows1252) {
        converted = *this;
        // No result: a character without a Windows-1252 byte is left out of the Pascal string.
        (void)converted.ConvertEncoding(kWindows1252);
        source = &converted;
    }
    std::int64_t length = source->Length();
    if (length > 255)
        length = 255;
    out[0] = static_cast<unsigned char>(length);
    if (length > 0)
        std::memcpy(out + 1, source->CString(), static_cast<std::size_t>(length));
}

// The ways a GSString enters and leaves files: its archive form (compact and classic encodings),
// UTF-16 and byte fields of other formats, whole text files, and the quoted text of the string
// files; the setters from code points, four-character codes, counted bytes and hexadecimal bytes;
// and the UTF-16 position helpers.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/file/GSFile.h"
#include "foundation/file/GSFileSpec.h"
#include "foundation/string/GSString.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <vector>

namespace {

// Bytes read and appended in one step. Data is taken in pieces of this size, so that a damaged
// count makes no storage request larger than the data that really arrives.
constexpr std::int64_t kReadChunk = 1 << 16;

// Counts up to this size are taken as they stand; larger ones are first compared with the bytes
// left in the stream (telling that costs seeks, which small strings should not pay for).
constexpr std::int64_t kUncheckedCount = 1 << 16;

// Longest piece of a quoted text.
constexpr int kQuotedChunk = 8192;

// A count is too large when the stream can tell its length and fewer bytes than `bytes` are left.
bool ExceedsBytesLeft(GSFile& file, std::int64_t bytes)
{
    if (bytes <= kUncheckedCount)
        return false;
    std::int64_t left = file.GetBytesLeft();
    return left >= 0 && bytes > left;
}

// Appends n bytes of the stream to the string, chunk by chunk; 0, or 1 on a short read or when no
// storage was got.
[[nodiscard]] GSStatus AppendBytesFromFile(GSString& string, GSFile& file, std::int64_t n)
{
    if (n <= 0)
        return 0;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(n, kReadChunk)));
    while (n > 0) {
        std::int64_t k = std::min(n, kReadChunk);
        if (file.ReadBytes(buffer.data(), k) != 0)
            return 1;
        if (string.InsertBytes(string.Length(), buffer.data(), k) != 0)
            return 1;
        n -= k;
    }
    return 0;
}

// Reads n bytes of the stream into a buffer that grows as the data arrives; 0 or 1.
[[nodiscard]] GSStatus ReadBytesGrowing(GSFile& file, std::int64_t n, std::vector<unsigned char>& out)
{
    out.clear();
    if (n <= 0)
        return 0;
    if (ExceedsBytesLeft(file, n))
        return 1;
    while (n > 0) {
        std::int64_t k = std::min(n, kReadChunk);
        std::size_t used = out.size();
        out.resize(used + static_cast<std::size_t>(k));
        if (file.ReadBytes(out.data() + used, k) != 0)
            return 1;
        n -= k;
    }
    return 0;
}

bool IsQuotedTextBlank(int c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Writes one chunk of a quoted text (up to a NUL inside it) between double quotes.
[[nodiscard]] GSStatus WriteQuotedChunk(GSFile& file, const char* bytes, std::int64_t n)
{
    if (file.WriteTextChar('"') != 0)
        return 1;
    for (std::int64_t i = 0; i < n && bytes[i] != 0; ++i) {
        char backslash;
        if (NeedsEscape(bytes[i], &backslash)) {
            if (file.WriteTextChar(static_cast<unsigned char>(backslash)) != 0 ||
                file.WriteTextChar(static_cast<unsigned char>(EscapeLetter(bytes[i]))) != 0)
                return 1;
        } else if (file.WriteTextChar(static_cast<unsigned char>(bytes[i])) != 0) {
            return 1;
        }
    }
    return file.WriteTextChar('"');
}

// The units of a UTF-16 field before its last 0 unit (all of them when there is none).
std::int64_t UnitsBeforeLastZero(const std::vector<char16_t>& units)
{
    for (std::int64_t i = static_cast<std::int64_t>(units.size()) - 1; i >= 0; --i)
        if (units[static_cast<std::size_t>(i)] == 0)
            return i;
    return static_cast<std::int64_t>(units.size());
}

} // namespace

// ---- archive form -----------------------------------------------------------------------------------

GSStatus GSString::Write(GSFile& file) const
{
    const char* text = CString();
    std::int64_t count = text ? Length() + 1 : 0;
    if (file.IsCompactArchive()) {
        if (file.WriteChar(static_cast<std::uint8_t>(m_encoding)) != 0 || file.WriteVarInt(count) != 0)
            return 1;
        return count > 0 ? file.WriteBytes(text, count) : 0;
    }
    if (count == 0)
        return file.WriteUShort(0);
    // The classic count is read back as a signed 32-bit value: a longer text could not be read.
    if (count > std::numeric_limits<std::int32_t>::max())
        return 1;
    if (file.WriteShort(static_cast<std::int16_t>(~static_cast<std::int16_t>(m_encoding))) != 0 ||
        file.WriteULong(static_cast<std::uint32_t>(count)) != 0)
        return 1;
    return file.WriteBytes(text, count);
}

GSStatus GSString::Read(GSFile& file)
{
    Clear();
    int mark = kWindows1252;
    std::int64_t count = 0;
    if (file.IsCompactArchive()) {
        std::uint8_t byte;
        if (file.ReadChar(byte) != 0 || file.ReadVarInt(count) != 0)
            return 1;
        mark = byte;
    } else {
        std::uint16_t first;
        if (file.ReadUShort(first) != 0)
            return 1;
        auto v = static_cast<std::int16_t>(first);
        if (v > 0) {
            count = v;
        } else if (v < 0) {
            mark = ~v;
            std::int32_t count32;
            if (file.ReadLong(count32) != 0)
                return 1;
            count = count32;
        }
    }
    if (count <= 0)
        return 0;
    // Only the marks the program writes can be read back; any other is damaged data.
    if (mark > kUTF16LE)
        return 1;
    // A count the stream cannot hold fails before anything is allocated; storage for a count the
    // stream cannot vouch for grows as the bytes arrive.
    std::int64_t left = count > kUncheckedCount ? file.GetBytesLeft() : count;
    if (left >= 0 && count > left)
        return 1;
    if (left >= 0 && PrepareWrite(count, GrowthCapacity(count), false) != 0)
        return 1;
    std::uint8_t terminator = 0;
    if (AppendBytesFromFile(*this, file, count - 1) != 0 || file.ReadChar(terminator) != 0)
        return 1;
    m_encoding = static_cast<std::int8_t>(mark);
    if (terminator != 0) {
        // The stored NUL is missing: the text is not trusted.
        Reset();
        return 0;
    }
    // Texts of the old marks are read as Windows-1252: a character without a byte there is left
    // out by design, so that old documents still open; the read itself succeeded.
    if (mark == kMacRoman || mark == kPostScriptStandard)
        (void)ConvertEncoding(kWindows1252);
    else if (mark < kUTF8)
        m_encoding = kWindows1252;
    return 0;
}

// ---- other file fields ---------------------------------------------------------------------------

GSStatus GSString::ReadUTF16Field(GSFile& file, std::int64_t unitCount, bool bigEndian)
{
    if (unitCount < 0)
        return 1;
    if (unitCount == 0) {
        SetFromUTF16(nullptr, 0);
        return 0;
    }
    if (unitCount > std::numeric_limits<std::int64_t>::max() / 2)
        return 1;
    std::vector<unsigned char> bytes;
    if (ReadBytesGrowing(file, 2 * unitCount, bytes) != 0)
        return 1;
    std::vector<char16_t> units(static_cast<std::size_t>(unitCount));
    for (std::size_t i = 0; i < units.size(); ++i) {
        unsigned high = bigEndian ? bytes[2 * i] : bytes[2 * i + 1];
        unsigned low = bigEndian ? bytes[2 * i + 1] : bytes[2 * i];
        units[i] = static_cast<char16_t>((high << 8) | low);
    }
    SetFromUTF16(units.data(), UnitsBeforeLastZero(units));
    return 0;
}

GSStatus GSString::ReadUTF16Z(GSFile& file, bool bigEndian)
{
    std::int64_t start = file.Tell();
    std::int64_t count = 0;
    for (;;) {
        std::uint16_t unit;
        if (file.ReadUShort(unit) != 0) {
            (void)file.Seek(start, 0); // back where the text began; the read fails either way
            return 1;
        }
        ++count;
        if (unit == 0)
            break;
    }
    if (file.Seek(start, 0) != 0)
        return 1;
    return ReadUTF16Field(file, count, bigEndian);
}

GSStatus GSString::ReadCountedUTF16(GSFile& file, bool bigEndian)
{
    std::int32_t count;
    GSStatus status = bigEndian ? file.ReadLong(count) : file.ReadLongNative(count);
    if (status != 0)
        return 1;
    return ReadUTF16Field(file, count, bigEndian);
}

GSStatus GSString::ReadFixedField(GSFile& file, std::int64_t byteCount)
{
    if (byteCount < 0)
        return 1;
    std::vector<unsigned char> bytes;
    if (ReadBytesGrowing(file, byteCount, bytes) != 0)
        return 1;
    m_encoding = kWindows1252;
    Clear();
    auto n = static_cast<std::int64_t>(bytes.size());
    for (std::int64_t i = n - 1; i >= 0; --i) {
        if (bytes[static_cast<std::size_t>(i)] == 0) {
            n = i;
            break;
        }
    }
    if (n == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(bytes.data());
    if (InsertBytes(0, text, n) != 0)
        return 1;
    if (IsValidUTF8Bytes(text, n))
        m_encoding = kUTF8;
    return 0;
}

GSStatus GSString::ReadCountedBytes(GSFile& file, int alignment)
{
    std::uint8_t count;
    if (file.ReadChar(count) != 0)
        return 1;
    if (ReadFixedField(file, count) != 0)
        return 1;
    if (alignment > 1) {
        for (std::int64_t used = 1 + count; used % alignment != 0; ++used) {
            std::uint8_t fill;
            if (file.ReadChar(fill) != 0)
                return 1;
        }
    }
    return 0;
}

GSStatus GSString::AppendFileBytes(GSFile& file)
{
    std::int64_t length = file.GetLength();
    std::vector<char> buffer;
    buffer.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, kReadChunk)));
    for (std::int64_t i = 0; i < length; ++i) {
        int c = file.ReadTextChar();
        if (c < 0)
            break; // the end arrived early (line ends read as one character)
        if (c == 0)
            continue;
        buffer.push_back(static_cast<char>(c));
        if (static_cast<std::int64_t>(buffer.size()) == kReadChunk) {
            if (InsertBytes(Length(), buffer.data(), kReadChunk) != 0)
                return 1;
            buffer.clear();
        }
    }
    if (!buffer.empty() &&
        InsertBytes(Length(), buffer.data(), static_cast<std::int64_t>(buffer.size())) != 0)
        return 1;
    return 0;
}

GSStatus GSString::ReadTextFile(const GSFileSpec& spec)
{
    GSFile file(spec, 0);
    file.SetOpenMode("r");
    if (GSStatus status = file.OpenWorker(); status != 0)
        return status;
    GSStatus status = AppendFileBytes(file);
    (void)file.Close(); // a stream only read: the read decides
    return status;
}

GSStatus GSString::WriteToFile(const GSFileSpec& spec) const
{
    GSFile file(spec, 0);
    file.SetOpenMode("wb");
    if (file.OpenWorker() != 0)
        return 1;
    if (HasText() && file.WriteBytes(CString(), Length()) != 0) {
        // The old file stays as it was; the failed write is what is reported.
        (void)file.Close(1);
        return 1;
    }
    return file.Close();
}

// ---- quoted text ---------------------------------------------------------------------------------

char DecodeEscapeLetter(char letter) noexcept
{
    switch (letter) {
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 't':
        return 9;
    case 'n':
        return 10;
    case 'v':
        return 11;
    case 'f':
        return 12;
    case 'r':
        return 13;
    default:
        return letter;
    }
}

char EscapeLetter(char byte) noexcept
{
    static constexpr char kLetters[] = {'a', 'b', 't', 'n', 'v', 'f', 'r'};
    return byte >= 7 && byte <= 13 ? kLetters[byte - 7] : byte;
}

bool NeedsEscape(char byte, char* backslash) noexcept
{
    if ((byte >= 7 && byte <= 13) || byte == '"' || byte == '\'' || byte == '\\') {
        if (backslash)
            *backslash = '\\';
        return true;
    }
    return false;
}

int ReadEscapedChar(GSFile& file)
{
    int c = file.ReadTextChar();
    if (c < 0)
        return -1;
    return static_cast<unsigned char>(DecodeEscapeLetter(static_cast<char>(c)));
}

GSStatus GSString::WriteQuoted(GSFile& file, int chunkSize) const
{
    if (chunkSize <= 0 || chunkSize > kQuotedChunk)
        chunkSize = kQuotedChunk;
    GSString converted;
    const GSString* source = this;
    if (m_encoding < kUTF8 && m_encoding != kWindows1252) {
        converted = *this;
        // A character the quoted form cannot hold is reported, not silently left out.
        if (converted.ConvertEncoding(kWindows1252) != 0)
            return 1;
        source = &converted;
    }
    const char* text = source->CString();
    std::int64_t length = text ? source->Length() : 0;
    if (length == 0)
        return WriteQuotedChunk(file, "", 0);
    for (std::int64_t start = 0; start < length; start += chunkSize) {
        if (start > 0 && file.WriteTextChar(10) != 0)
            return 1;
        if (WriteQuotedChunk(file, text + start, std::min<std::int64_t>(chunkSize, length - start)) != 0)
            return 1;
    }
    return 0;
}

GSStatus GSString::ReadQuoted(GSFile& file, char openingQuote, char closingQuote)
{
    enum class State { Before, Inside, After };
    Clear();
    const int opening = static_cast<unsigned char>(openingQuote);
    const int closing = static_cast<unsigned char>(closingQuote);
    // Bytes are gathered and appended in runs, not one storage request per byte.
    std::string bytes;
    GSStatus result = 0;
    State state = State::Before;
    bool reading = true;
    while (reading) {
        int c = file.ReadTextChar();
        if (c < 0)
            break;
        switch (state) {
        case State::Before:
        case State::After:
            if (c == opening) {
                state = State::Inside;
            } else if (IsQuotedTextBlank(c)) {
            } else if (c == '/') {
                // A comment line; at the end of the data the next read ends the loop.
                (void)file.SkipLine();
            } else if (state == State::Before) {
                result = 1;
                reading = false;
            } else {
                // The character belongs to what follows the text.
                if (file.Seek(-1, 1) != 0)
                    result = 1;
                reading = false;
            }
            break;
        case State::Inside:
            if (c == closing) {
                state = State::After;
            } else if (c == 9 || c == 10 || c == 13) {
                result = 1;
                reading = false;
            } else if (c == '\\') {
                int escaped = ReadEscapedChar(file);
                if (escaped < 0)
                    reading = false;
                else
                    bytes.push_back(static_cast<char>(escaped));
            } else {
                bytes.push_back(static_cast<char>(c));
            }
            break;
        }
    }
    if (!bytes.empty() && InsertBytes(0, bytes.data(), static_cast<std::int64_t>(bytes.size())) != 0)
        result = 1;
    if (m_encoding < kUTF8)
        m_encoding = kWindows1252;
    return result;
}

GSStatus WriteKeyValue(GSFile& file, const GSString& key, const GSString& value)
{
    if (key.WriteQuoted(file, 8192) != 0)
        return 1;
    if (value.HasText() && (file.WriteTextChar('=') != 0 || value.WriteQuoted(file, 8192) != 0))
        return 1;
    if (file.WriteTextChar(';') != 0 || file.WriteTextChar(10) != 0)
        return 1;
    return 0;
}

GSStatus ReadKeyValue(GSFile& file, GSString& key, GSString& value)
{
    GSStatus result = key.ReadQuoted(file, '"', '"');
    value.Clear();
    if (result == 0) {
        int c = file.ReadTextChar();
        if (c == '=') {
            result = value.ReadQuoted(file, '"', '"');
            if (result == 0 && file.ReadTextChar() != ';')
                result = 1;
        } else if (c != ';') {
            result = 1;
        }
    }
    // An empty key ends a reader's loop, whatever came before it.
    return key.HasText() ? result : 0;
}

// ---- setting from other representations ----------------------------------------------------------

void GSString::SetFromUTF32(const std::int32_t* codePoints, std::int64_t count)
{
    m_encoding = kUTF8;
    Clear();
    if (!codePoints || count == 0)
        return;
    if (count < 0)
        count = UTF32TextLength(codePoints);
    if (count > std::numeric_limits<std::int64_t>::max() / 4 || ReserveBytes(2 * count) != 0)
        return;
    // No result: a code point without a UTF-8 form (or without storage) is left out.
    for (std::int64_t i = 0; i < count; ++i)
        (void)AppendUnicodeChar(static_cast<std::uint32_t>(codePoints[i]));
}

GSString GSString::FromFourCharCode(std::uint32_t code)
{
    const char bytes[4] = {static_cast<char>(code >> 24), static_cast<char>(code >> 16),
                           static_cast<char>(code >> 8), static_cast<char>(code)};
    GSString result;
    (void)result.InsertBytes(0, bytes, 4); // four bytes fit the string's own room: cannot fail
    result.m_encoding = kUTF8;
    return result;
}

GSString GSString::FromCountedBytes(const unsigned char* bytes)
{
    GSString result;
    result.m_encoding = kWindows1252;
    if (bytes && bytes[0] > 0) {
        // All or nothing (the reservation is a head start): without storage the text is empty.
        (void)result.ReserveBytes(bytes[0]);
        (void)result.InsertBytes(0, reinterpret_cast<const char*>(bytes + 1), bytes[0]);
    }
    return result;
}

void GSString::SetHexBytes(const GSDynaArray<unsigned char>& bytes)
{
    Clear();
    std::int64_t count = bytes.Count();
    if (count == 0)
        return;
    std::string text;
    text.reserve(static_cast<std::size_t>(2 * count));
    for (unsigned char byte : bytes) {
        text.push_back(HexDigitChar(byte >> 4, false));
        text.push_back(HexDigitChar(byte & 15, false));
    }
    // No result: all or nothing, so without storage the text stays empty.
    (void)InsertBytes(0, text.data(), static_cast<std::int64_t>(text.size()));
}

// ---- UTF-16 position helpers ---------------------------------------------------------------------

GSRange WideRangeToByteRange(GSRange unitRange, std::int64_t unitCount, const std::int32_t* map)
{
    if (unitRange.IsNotFound() || unitRange.End() > unitCount)
        return unitRange;
    assert(map && unitRange.location >= 0 && unitRange.length >= 0);
    std::int64_t location = 0;
    for (std::int64_t i = 0; i < unitRange.location; ++i)
        location += map[i];
    std::int64_t length = 0;
    for (std::int64_t i = unitRange.location; i < unitRange.End(); ++i)
        length += map[i];
    return GSRange(location, length);
}

std::int64_t RemoveWideUnits(char16_t value, std::int64_t count, char16_t* text, std::int32_t* map)
{
    assert(text && map);
    for (std::int64_t i = count - 1; i >= 0; --i) {
        if (text[i] != value)
            continue;
        if (count > 1) {
            // The units after it, the terminating 0 included, move down one place; the bytes the
            // unit stood for go to its neighbour.
            std::copy(text + i + 1, text + count + 1, text + i);
            if (i > 0)
                map[i - 1] += map[i];
            else
                map[1] += map[0];
            std::copy(map + i + 1, map + count, map + i);
        } else {
            text[0] = 0;
        }
        --count;
    }
    return count;
}

std::int64_t WideTextLength(const char16_t* units) noexcept
{
    std::int64_t n = 0;
    if (units)
        while (units[n] != 0)
            ++n;
    return n;
}

std::int64_t UTF32TextLength(const std::int32_t* values) noexcept
{
    std::int64_t n = 0;
    if (values)
        while (values[n] != 0)
            ++n;
    return n;
}

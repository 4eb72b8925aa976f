// The character view of GSString: code points at byte positions, character boundaries (a UTF-8
// sequence with its combining marks), character classes at positions, tokens, and the readers that
// walk a string by code points and by tokens.

#include "foundation/string/GSString.h"
#include "foundation/string/GSStringIterator.h"

#include <cassert>
#include <cstring>

namespace {

// Positions are byte offsets throughout, and an encoding mark decides how the bytes there are
// read: marks below kUTF8 go through a byte-to-Unicode table, the rest through the UTF-8 decoder.
// On top of that decoding sit the boundary searches, which step over continuation bytes and
// combining marks, and on top of those the word ranges and class tests. The readers cache the text
// pointer, the length and the table when constructed, then keep their own position between calls.
// GSWordIterator instead cuts its string into tokens by asking for the word range at the start of
// what remains.
bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Covers the block U+0300 to U+036F, both ends included; marks from other blocks count as
// characters of their own in the boundary searches.
bool IsCombiningMark(std::uint32_t codePoint)
{
    return codePoint >= 0x300 && codePoint <= 0x36F;
}

const unsigned char* Bytes(const char* text)
{
    return reinterpret_cast<const unsigned char*>(text);
}

// The byte-to-Unicode table through which a mark's text is read, or null for text read as UTF-8.
const std::uint16_t* ReadingTable(int mark)
{
    return mark < GSString::kUTF8 ? ForwardTableForEncoding(mark) : nullptr;
}

} // namespace

// ---- decoding and boundaries -----------------------------------------------------------------------

std::uint32_t GSString::CharAt(std::int64_t position, std::int64_t* nextPosition) const noexcept
{
    // Set before any check, so a caller that loops on the next position moves forward even when
    // the position is outside the text and the result is 0.
    if (nextPosition)
        *nextPosition = position + 1;
    const char* text = CString();
    std::int64_t length = Length();
    if (!text || position < 0 || position >= length)
        return 0;
    unsigned char byte = Bytes(text)[position];
    if (byte < 0x7F)
        return byte;
    // Table text has one byte per character, so the next position stored above is already right.
    if (const std::uint16_t* table = ReadingTable(m_encoding))
        return table[byte];
    std::uint32_t codePoint = 0;
    // The decoder gets just the bytes that are left, so a sequence cut off by the end of the text
    // is not read past it. With true as the third argument the result is used without a null test;
    // the boundary searches pass false and do test for null.
    const char* next = DecodeUTF8Char(text + position, length - position, true, &codePoint);
    if (nextPosition)
        *nextPosition = next - text;
    return codePoint;
}

// Walks back to the first byte of the character that covers the position. In the bytes 65 CC 81 (e
// and U+0301), position 2 steps back to 1, decodes a combining mark, steps to 0 and returns 0.
// Text that is not kUTF8 gets its position back unchanged.
std::int64_t GSString::CharacterStart(std::int64_t position) const noexcept
{
    const char* text = CString();
    if (m_encoding != kUTF8 || !text)
        return position;
    std::int64_t length = Length();
    assert(position <= length);
    if (position > length)
        position = length;
    const unsigned char* bytes = Bytes(text);
    for (;;) {
        // A negative position comes back as it is. PreviousCharacterStart(0) therefore gives -1,
        // which backward loops take as the sign that the start was passed.
        if (position < 1)
            return position;
        while (position > 0 && IsContinuationByte(bytes[position]))
            --position;
        if (position == 0)
            return 0;
        std::uint32_t codePoint = 0;
        // Bytes that do not decode are treated as a character of their own, so the search stops
        // here instead of joining them to what comes before.
        if (!DecodeUTF8Char(text + position, length - position, false, &codePoint))
            return position;
        if (!IsCombiningMark(codePoint))
            return position;
        // A combining mark belongs to the character before it.
        --position;
    }
}

// Returns the last byte of the character, not the position after it; NextCharacterStart adds the
// one. For 65 CC 81 78, position 0 finds the mark at 1, decodes it up to 3 and returns 2.
std::int64_t GSString::CharacterEnd(std::int64_t position) const noexcept
{
    const char* text = CString();
    if (m_encoding != kUTF8 || !text)
        return position;
    std::int64_t length = Length();
    assert(position >= 0 && position <= length);
    const unsigned char* bytes = Bytes(text);
    std::int64_t next = position + 1;
    while (next < length && IsContinuationByte(bytes[next]))
        ++next;
    // The sequence reaches the end of the text, so there is no following mark to look for. A
    // position equal to the length also lands here, which makes NextCharacterStart return the
    // length and not run beyond it.
    if (next >= length)
        return length - 1;
    std::uint32_t codePoint = 0;
    const char* after = DecodeUTF8Char(text + next, length - next, false, &codePoint);
    if (!after || !IsCombiningMark(codePoint))
        return next - 1;
    return (after - text) - 1;
}

std::int64_t GSString::NextCharacterStart(std::int64_t position) const noexcept
{
    return CharacterEnd(position) + 1;
}

std::int64_t GSString::PreviousCharacterStart(std::int64_t position) const noexcept
{
    return CharacterStart(position - 1);
}

// Goes back over continuation bytes alone, so unlike CharacterStart it stops on a combining mark
// instead of moving on to its base. It also does not look at the encoding mark.
std::int64_t GSString::SequenceStart(std::int64_t position) const noexcept
{
    const char* text = CString();
    if (!text)
        return position;
    assert(position <= Length());
    while (position > 0 && IsContinuationByte(Bytes(text)[position]))
        --position;
    return position;
}

// Counts one encoded sequence from its lead byte, without any combining marks after it. Positions
// outside the text and single-byte encodings give 1, so a caller can still advance by the result.
int GSString::CharacterByteCount(std::int64_t position) const noexcept
{
    const char* text = CString();
    if (m_encoding < kUTF8 || !text || position < 0 || position >= Length())
        return 1;
    return UTF8SequenceLength(Bytes(text)[position]);
}

// Widens both ends so that no character is split. Over the three bytes 65 CC 81, the range (1, 1)
// starts at 0 and ends at byte 2, giving (0, 3). An empty or negative length gives an empty range
// at the character's start.
GSRange GSString::ExpandRangeToCharacters(GSRange range) const noexcept
{
    std::int64_t start = CharacterStart(range.location);
    if (range.length <= 0)
        return GSRange(start, 0);
    std::int64_t last = CharacterEnd(range.location + range.length - 1);
    return GSRange(start, last + 1 - start);
}

// Copies a single encoded sequence, leaving following combining marks for the next call. A
// negative destination position means append. At the end of the text nothing is copied and the
// position returns unchanged, so a copying loop must test for the end itself.
std::int64_t GSString::CopyCharacterTo(std::int64_t position, GSString& destination,
                                       std::int64_t destinationPosition) const
{
    std::int64_t length = Length();
    assert(position >= 0 && position <= length);
    if (position < 0 || position >= length)
        return position;
    std::int64_t n = m_encoding >= kUTF8 ? CharacterByteCount(position) : 1;
    // A lead byte near the end may promise more bytes than the text holds; the copy is cut to what
    // is there.
    if (n > length - position)
        n = length - position;
    // Copied out first: the destination may be this string.
    char bytes[6];
    std::memcpy(bytes, CString() + position, static_cast<std::size_t>(n));
    std::int64_t at = destinationPosition < 0 ? destination.Length() : destinationPosition;
    // The answer is the position after the character; one that cannot be stored is missing from
    // the destination.
    (void)destination.InsertBytes(at, bytes, n);
    return position + n;
}

unsigned GSString::FirstByte() const noexcept
{
    const char* text = CString();
    return (text && Length() > 0) ? Bytes(text)[0] : 0;
}

unsigned GSString::LastByte() const noexcept
{
    const char* text = CString();
    std::int64_t length = Length();
    return (text && length > 0) ? Bytes(text)[length - 1] : 0;
}

// Checks the form of the sequences: each lead byte must be followed by as many continuation bytes
// as its length calls for. Zero bytes pass as ASCII, and a length of 0 is valid.
bool IsValidUTF8Bytes(const char* bytes, std::int64_t length) noexcept
{
    const unsigned char* p = Bytes(bytes);
    std::int64_t i = 0;
    while (i < length) {
        // ASCII goes eight bytes at a time.
        while (length - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            // The mask picks the top bit of each of the eight bytes, so one test finds any
            // non-ASCII byte whatever the byte order. The code below then handles one character,
            // and the outer loop tries eight bytes again.
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= length)
            break;
        unsigned char lead = p[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int sequence = UTF8SequenceLength(lead);
        if (sequence == 1 || length - i < sequence)
            return false; // a continuation byte, 0xFE, 0xFF, or a sequence cut off by the end
        for (int k = 1; k < sequence; ++k)
            if (!IsContinuationByte(p[i + k]))
                return false;
        i += sequence;
    }
    return true;
}

// A string without a text pointer is reported as not valid, whereas an empty text with a pointer
// is valid.
bool GSString::IsValidUTF8() const noexcept
{
    const char* text = CString();
    return text && IsValidUTF8Bytes(text, Length());
}

bool GSString::HasNonAsciiBytes() const noexcept
{
    const char* text = CString();
    if (!text)
        return false;
    const unsigned char* bytes = Bytes(text);
    std::int64_t length = Length();
    // A zero byte inside the length counts as well as bytes from 0x80 up, so false means that each
    // byte lies between 0x01 and 0x7F.
    for (std::int64_t i = 0; i < length; ++i)
        if (bytes[i] > 0x7F || bytes[i] == 0)
            return true;
    return false;
}

// ---- classes at positions ------------------------------------------------------------------------------

namespace {

// The byte at a position inside a text, for the byte-class position tests; -1 outside it.
int ByteInside(const char* text, std::int64_t length, std::int64_t position)
{
    // The position equal to the length is allowed by the assertion, so callers may test at the end
    // of the text; the answer there is -1.
    assert(!text || (position >= 0 && position <= length));
    if (!text || position < 0 || position >= length)
        return -1;
    return Bytes(text)[position];
}

// Whether the byte at a position of a string is of a byte class; false outside the text.
bool ByteOfClassAt(const GSString& string, std::int64_t position, bool (*isOfClass)(unsigned char) noexcept)
{
    int byte = ByteInside(string.CString(), string.Length(), position);
    return byte >= 0 && isOfClass(static_cast<unsigned char>(byte));
}

} // namespace

// Decodes the whole character, so blanks beyond ASCII can be recognised, where the line-break and
// tab tests look at one byte.
bool GSString::IsBlankAt(std::int64_t position) const noexcept
{
    return CString() && IsBlankCharacter(CharAt(position));
}

bool GSString::IsLineBreakAt(std::int64_t position) const noexcept
{
    return ByteOfClassAt(*this, position, IsLineBreakByte);
}

bool GSString::IsTextBreakAt(std::int64_t position) const noexcept
{
    return ByteOfClassAt(*this, position, IsTextBreakByte);
}

bool GSString::IsNewlineAt(std::int64_t position) const noexcept
{
    return ByteOfClassAt(*this, position, IsNewlineByte);
}

bool GSString::IsSpaceAt(std::int64_t position) const noexcept
{
    return CString() && IsSpaceCharacter(CharAt(position));
}

bool GSString::IsTabAt(std::int64_t position) const noexcept
{
    return ByteOfClassAt(*this, position, IsTabByte);
}

bool GSString::IsNonWordAt(std::int64_t position) const noexcept
{
    if (!CString())
        return false;
    if (m_encoding >= kUTF8)
        return IsNonWordCharacter(CharAt(position));
    int byte = ByteInside(CString(), Length(), position);
    // In single-byte text a position outside the text counts as a non-word, so the ends act as
    // word limits.
    return byte < 0 || IsNonWordByte(static_cast<unsigned char>(byte));
}

// Gives 0 for an alphanumeric byte, 1 for a blank, 2 for anything else and -1 outside the text.
// The first test reads the byte by itself, while the blank test decodes the character.
int GSString::CharacterClassAt(std::int64_t position) const noexcept
{
    const char* text = CString();
    if (!text || position < 0 || position >= Length())
        return -1;
    if (Win1252IsAlnum(Bytes(text)[position]))
        return 0;
    return IsBlankAt(position) ? 1 : 2;
}

// ---- tokens
// ------------------------------------------------------------------------------------------------

GSRange GSString::WordRangeAt(std::int64_t position, bool blankDelimited) const noexcept
{
    const char* text = CString();
    std::int64_t length = Length();
    assert(!text || (position >= 0 && position <= length));
    if (!text || position >= length)
        return GSRange(length, 0);
    if (position < 0)
        position = 0;

    // The position may fall inside a sequence or on a combining mark; both scans have to start
    // from a whole character.
    const std::int64_t at = CharacterStart(position);
    if (IsBlankCharacter(CharAt(at)))
        return GSRange(at, NextCharacterStart(at) - at);

    // The kind of the character at a position: 0 blank, 1 word character, 2 other.
    auto kindAt = [this](std::int64_t at) {
        std::uint32_t codePoint = CharAt(at);
        if (IsBlankCharacter(codePoint))
            return 0;
        return IsNonWordAt(at) ? 2 : 1;
    };
    auto sameKind = [&](std::int64_t at, int kind) {
        int other = kindAt(at);
        // With blankDelimited the kind of the starting character no longer matters, and any
        // non-blank extends the run.
        return blankDelimited ? other != 0 : other == kind;
    };
    const int kind = kindAt(at);

    std::int64_t start = at;
    while (start > 0) {
        // Moves by whole characters, so the start never lands between a base and its mark in UTF-8
        // text.
        std::int64_t previous = PreviousCharacterStart(start);
        if (previous < 0 || !sameKind(previous, kind))
            break;
        start = previous;
    }
    std::int64_t end = NextCharacterStart(at);
    while (end < length && sameKind(end, kind))
        end = NextCharacterStart(end);
    if (end > length)
        end = length;
    return GSRange(start, end - start);
}

// Compares the class of the range's first byte with the bytes just outside it, and both must
// differ. In "a cat." the range (2, 3) has a space before and a full stop after, so it matches; in
// "cats" the range (0, 3) is followed by a letter and does not. The ends of the text count as word
// limits.
bool GSString::IsWholeWordMatch(GSRange range) const noexcept
{
    const char* text = CString();
    std::int64_t length = Length();
    if (!text || range.length <= 0)
        return false;
    assert(range.location >= 0 && range.location <= length - range.length);
    if (range.location < 0 || range.location >= length)
        return false;
    const unsigned char* bytes = Bytes(text);
    bool first = !IsNonWordByte(bytes[range.location]);
    if (range.location > 0 && !IsNonWordByte(bytes[range.location - 1]) == first)
        return false;
    std::int64_t end = range.location + range.length;
    if (end >= length)
        return true;
    return !IsNonWordByte(bytes[end]) != first;
}

std::uint32_t GSString::ComposeCharacter(std::uint32_t base, std::uint32_t mark) noexcept
{
    return ComposeLatinCharacter(base, mark);
}

// ---- GSStringIterator
// ------------------------------------------------------------------------------------------

GSStringIterator::GSStringIterator(const GSString& string, bool decompose, bool backward) noexcept
    : m_string(&string), m_text(string.CString()), m_table(ReadingTable(string.Encoding())),
      m_decompose(decompose ? 1 : 0), m_backward(backward ? 1 : 0), m_length(m_text ? string.Length() : 0)
{
    std::int64_t length = m_length;
    if (backward) {
        // A backward walk starts on the first byte of the last character. Its limit is the
        // position before the first one to visit, hence -1, which is also the starting position
        // for empty text.
        m_position = length > 0 ? string.CharacterStart(length - 1) : -1;
        m_limit = -1;
    } else {
        m_position = 0;
        m_limit = length;
    }
}

void GSStringIterator::SetRange(GSRange range) noexcept
{
    std::int64_t length = m_length;
    std::int64_t start = range.location < 0 ? 0 : (range.location > length ? length : range.location);
    // Comparing the length with the room left, instead of adding first, keeps a very large length
    // from overflowing.
    std::int64_t end =
        range.length < 0 ? start : (range.length > length - start ? length : start + range.length);
    if (m_backward) {
        // Range (2, 3) over single-byte text starts at 4 with limit 1 and so visits 4, 3 and 2. An
        // empty range starts on its limit and ends at once.
        m_position = end > start ? m_string->CharacterStart(end - 1) : start - 1;
        m_limit = start - 1;
    } else {
        m_position = start;
        m_limit = end;
    }
}

bool GSStringIterator::Next(std::uint32_t& codePoint) noexcept
{
    // The second half of a decomposed character goes out before anything else moves, so
    // m_charStart and m_charLength still describe the character it came from.
    if (m_pendingMark != 0) {
        codePoint = m_pendingMark;
        m_pendingMark = 0;
        return true;
    }
    if (!m_text)
        return false;
    std::int64_t length = m_length;
    // Positions outside the text end the walk whatever the range said.
    auto atLimit = [&]() {
        return m_backward ? (m_position <= m_limit || m_position < 0)
                          : (m_position >= m_limit || m_position >= length);
    };
    if (atLimit())
        return false;
    std::uint32_t value = 0;
    if (m_table) {
        // Bytes that the table maps to 0 are skipped, and the limit must be tested again after
        // each one because the position has already moved.
        for (;;) {
            m_charStart = m_position;
            m_charLength = 1;
            value = m_table[Bytes(m_text)[m_position]];
            m_position += m_backward ? -1 : 1;
            if (value != 0)
                break;
            if (atLimit())
                return false;
        }
    } else if (!m_backward) {
        // Forwards through UTF-8: the decoding of CharAt, without its per-call checks.
        m_charStart = m_position;
        unsigned char byte = Bytes(m_text)[m_position];
        if (byte < 0x7F) {
            value = byte;
            m_charLength = 1;
        } else {
            const char* start = m_text + m_position;
            // Decoding is bounded by the text and not by the range, so a character that begins
            // before the limit is read whole even if it ends beyond it.
            const char* next = DecodeUTF8Char(start, length - m_position, true, &value);
            m_charLength = next - start;
        }
        m_position += m_charLength;
    } else {
        m_charStart = m_position;
        std::int64_t next = m_position + 1;
        value = m_string->CharAt(m_position, &next);
        m_charLength = next - m_position;
        m_position = m_backward ? m_string->CharacterStart(m_charStart - 1) : next;
        // Each backward step has to go at least one byte lower, or the walk would not end.
        if (m_backward && m_position >= m_charStart)
            m_position = m_charStart - 1;
    }
    std::uint32_t base = 0;
    std::uint32_t mark = 0;
    // The base replaces the value returned now, and the mark waits in m_pendingMark for the next
    // call.
    if (m_decompose && LookupDecomposition(value, &base, &mark)) {
        value = base;
        m_pendingMark = mark;
    }
    codePoint = value;
    return true;
}

// ---- GSStringComposingReader
// -----------------------------------------------------------------------------------

GSStringComposingReader::GSStringComposingReader(const GSString& string) noexcept
    : m_text(string.CString()), m_table(ReadingTable(string.Encoding())), m_end(m_text ? string.Length() : 0),
      m_textLength(m_end)
{
}

void GSStringComposingReader::SetRange(GSRange range) noexcept
{
    m_position = range.location;
    m_lastEnd = range.location;
    // Never beyond the text, whatever the range says.
    std::int64_t end = range.location + range.length;
    m_end = end < m_textLength ? end : m_textLength;
    // Tells Next to discard the old look-ahead and decode afresh from the new position.
    m_firstCall = 1;
}

// Moves the reading position but keeps the end set earlier.
void GSStringComposingReader::SetPosition(std::int64_t position) noexcept
{
    m_position = position;
    m_lastEnd = position;
    m_firstCall = 1;
}

bool GSStringComposingReader::Decode(std::uint32_t& codePoint) noexcept
{
    if (!m_text || m_position < 0 || m_position >= m_end)
        return false;
    if (m_table) {
        while (m_position < m_end) {
            // The position advances past unmapped bytes too, so they are dropped silently and not
            // taken for the end.
            std::uint16_t value = m_table[Bytes(m_text)[m_position++]];
            if (value != 0) {
                codePoint = value;
                return true;
            }
        }
        return false;
    }
    // Bounded by m_end, so a sequence that crosses the end of the range is decoded from the bytes
    // inside it alone.
    const char* next = DecodeUTF8Char(m_text + m_position, m_end - m_position, true, &codePoint);
    m_position = next - m_text;
    return true;
}

// Keeps one decoded character in hand so that a base can be joined with the mark after it. A
// look-ahead of 0 stands for the end, so a decoded zero code point also stops the reading.
bool GSStringComposingReader::Next(std::uint32_t& codePoint) noexcept
{
    std::uint32_t value = 0;
    if (m_firstCall) {
        m_lookAhead = Decode(value) ? value : 0;
        m_firstCall = 0;
    }
    if (m_lookAhead == 0)
        return false;
    std::uint32_t result = m_lookAhead;
    // At this point m_position is just after the result, and the next decoding moves it beyond the
    // look-ahead. For 65 CC 81 78, m_lastEnd is first 1, then 3 once the mark at 1 has been
    // composed with the e, while m_position goes on to 4.
    m_lastEnd = m_position;
    m_lookAhead = Decode(value) ? value : 0;
    if (m_lookAhead != 0) {
        if (std::uint32_t composed = GSString::ComposeCharacter(result, m_lookAhead)) {
            result = composed;
            m_lastEnd = m_position;
            // The mark has been used up, so a fresh look-ahead replaces it. One pair is joined per
            // call; the composed character is not tried against a further mark.
            m_lookAhead = Decode(value) ? value : 0;
        }
    }
    codePoint = result;
    return true;
}

// ---- GSWordIterator
// -------------------------------------------------------------------------------------------

GSWordIterator::GSWordIterator(const GSString& string) noexcept
    : m_string(&string), m_remaining(0, string.Length()), m_current(0, 0)
{
}

// Returns adjoining tokens, blanks and punctuation included: "ab, cd" gives (0, 2), (2, 1), (3, 1)
// and (4, 2).
bool GSWordIterator::Next(GSRange& token) noexcept
{
    if (m_remaining.length <= 0)
        return false;
    // Emptying the range makes later calls stop at the first test.
    if (m_remaining.location < 0 || m_remaining.location >= m_string->Length()) {
        // The range lies outside the text.
        m_remaining = GSRange(m_remaining.End(), 0);
        return false;
    }
    GSRange word = m_string->WordRangeAt(m_remaining.location, false);
    std::int64_t end = word.location + word.length;
    // The word range looks at the whole string, so a word that runs past the end of the remaining
    // range is cut there.
    if (end > m_remaining.End())
        end = m_remaining.End();
    // A token must end beyond the current start, otherwise the remaining range would not shrink
    // and the caller's loop would not finish.
    assert(end > m_remaining.location);
    m_current = GSRange(word.location, end - word.location);
    m_remaining = GSRange(end, m_remaining.End() - end);
    token = m_current;
    return true;
}

// Reads the range stored by the last successful Next; before the first one it is the empty range
// at 0.
GSString GSWordIterator::CurrentWord() const
{
    return m_string->Substring(m_current.location, m_current.length);
}

bool GSWordIterator::IsAtNonWord() const noexcept
{
    return m_string->IsNonWordAt(m_current.location);
}

// Comparing and searching strings: code point comparisons (through the decomposing iterator, so
// that encodings and composed forms compare by their characters), raw byte comparisons, natural
// ordering of file names, wildcard matching, byte and text searches, and key/value replacement.
// Case folding uses fixed tables (Windows-1252 bytes, "C.UTF-8" code points), never the process
// locale.

#include "foundation/string/GSCharacterTables.h"
#include "foundation/string/GSString.h"
#include "foundation/string/GSStringIterator.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstring>
#include <vector>

namespace {

// A 64-bit difference as a comparison result of the same sign.
int ClampResult(std::int64_t difference)
{
    if (difference > INT_MAX)
        return INT_MAX;
    if (difference < INT_MIN)
        return INT_MIN;
    return static_cast<int>(difference);
}

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// Whether the bytes 1 to 0x7F of a mark read as the code points of the same value (every mark but
// Mac OS Roman and the PostScript standard encoding, whose tables move a few of them).
bool HasAsciiIdentity(std::int8_t mark)
{
    return mark != GSString::kMacRoman && mark != GSString::kPostScriptStandard;
}

// A range kept inside the text [0, length].
GSRange ClampToText(GSRange range, std::int64_t length)
{
    std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length);
    std::int64_t end =
        range.length > 0 ? std::clamp<std::int64_t>(range.location + range.length, start, length) : start;
    return GSRange(start, end - start);
}

// Upper case of a code point as the comparisons fold it: up to U+FFFF through the code point
// mapping, larger ones unchanged.
std::uint32_t FoldUpper(std::uint32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
    return c <= 0xFFFF ? UnicodeToUpper(c) : c;
}

// What a side that runs out of code points before the other gives: the usual order (the shorter
// first), 0 when a runs out first (a prefix of b equals it), or 0 whichever runs out first.
enum class RunOut { Orders, FirstEquals, EitherEquals };

// Code point comparison of a byte range of each string, both read forwards with decomposition.
// A limit of 0 or more stops once a's position reaches it (result 0).
int CompareCodePoints(const GSString& a, GSRange ra, const GSString& b, GSRange rb, std::int64_t limit,
                      bool noCase, RunOut runOut)
{
    const char* ta = a.CString();
    const char* tb = b.CString();
    // Identical bytes under the same mark decode to identical code points in every mode.
    if (ta && tb && a.Encoding() == b.Encoding() && ra.length == rb.length && ra.length > 0 &&
        std::memcmp(ta + ra.location, tb + rb.location, static_cast<std::size_t>(ra.length)) == 0)
        return 0;

    GSStringIterator ia(a, true, false);
    GSStringIterator ib(b, true, false);
    ia.SetRange(ra);
    ib.SetRange(rb);

    // Fast path over ASCII: while both sides hold bytes 1..0x7F that read as themselves, the
    // code points are the bytes and no decomposition can occur.
    if (ta && tb && HasAsciiIdentity(a.Encoding()) && HasAsciiIdentity(b.Encoding())) {
        std::int64_t pa = ra.location;
        std::int64_t pb = rb.location;
        std::int64_t endA = ra.End();
        std::int64_t endB = rb.End();
        while (pa < endA && pb < endB) {
            if (limit >= 0 && pa >= limit)
                return 0;
            auto ca = static_cast<unsigned char>(ta[pa]);
            auto cb = static_cast<unsigned char>(tb[pb]);
            if (ca == 0 || cb == 0 || ca >= 0x80 || cb >= 0x80)
                break;
            // A combining mark after an ASCII letter comes out as its own code point, which is
            // what the iterator yields too; so stopping at the next non-ASCII byte is enough.
            if (noCase) {
                ca = static_cast<unsigned char>(FoldUpper(ca));
                cb = static_cast<unsigned char>(FoldUpper(cb));
            }
            if (ca != cb)
                return static_cast<int>(ca) - static_cast<int>(cb);
            ++pa;
            ++pb;
        }
        ia.SetPosition(pa);
        ib.SetPosition(pb);
    }

    for (;;) {
        if (limit >= 0 && ia.Position() >= limit)
            return 0;
        std::uint32_t ca = 0;
        std::uint32_t cb = 0;
        bool hasA = ia.Next(ca);
        bool hasB = ib.Next(cb);
        if (!hasA)
            return runOut != RunOut::Orders ? 0 : (hasB ? -1 : 0);
        if (!hasB)
            return runOut == RunOut::EitherEquals ? 0 : 1;
        if (noCase) {
            ca = FoldUpper(ca);
            cb = FoldUpper(cb);
        }
        if (ca != cb)
            return ClampResult(static_cast<std::int64_t>(ca) - static_cast<std::int64_t>(cb));
    }
}

// Unsigned byte comparison over the shorter length, then the length difference.
int CompareByteRanges(const char* a, std::int64_t lengthA, const char* b, std::int64_t lengthB)
{
    std::int64_t common = std::min(lengthA, lengthB);
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    if (common > 0 && std::memcmp(ua, ub, static_cast<std::size_t>(common)) != 0) {
        for (std::int64_t i = 0; i < common; ++i)
            if (ua[i] != ub[i])
                return static_cast<int>(ua[i]) - static_cast<int>(ub[i]);
    }
    return ClampResult(lengthA - lengthB);
}

// The text of a string up to its first NUL (the empty text for a string without text).
struct TextSpan
{
    const char* text;
    std::int64_t length;
};

TextSpan TextUpToNul(const GSString& s)
{
    const char* text = s.CString();
    if (!text)
        return {"", 0};
    std::int64_t length = s.Length();
    if (const void* nul = std::memchr(text, 0, static_cast<std::size_t>(length)))
        length = static_cast<const char*>(nul) - text;
    return {text, length};
}

bool IsDigitByte(char c)
{
    return c >= '0' && c <= '9';
}

// The separator of path names in natural comparison.
constexpr char kPathSeparator = '/';

// The UTF-8 bytes of U+200B ZERO WIDTH SPACE.
constexpr unsigned char kZeroWidthSpace[3] = {0xE2, 0x80, 0x8B};

// The length of a prefix [start, start + length) without the blanks (32 and U+200B) at its end.
std::int64_t LengthWithoutTrailingBlanks(const char* text, std::int64_t start, std::int64_t length, bool utf8)
{
    while (length > 0) {
        if (text[start + length - 1] == ' ') {
            --length;
        } else if (utf8 && length >= 3 && std::memcmp(text + start + length - 3, kZeroWidthSpace, 3) == 0) {
            length -= 3;
        } else {
            break;
        }
    }
    return length;
}

// The end of the name part before a number: the first '.' or digit at or after `start`, where a
// '.' at `start` itself does not count; `end` when there is none.
std::int64_t NaturalPrefixEnd(const char* text, std::int64_t start, std::int64_t end)
{
    for (std::int64_t p = start; p < end; ++p) {
        if (IsDigitByte(text[p]) || (text[p] == '.' && p > start))
            return p;
    }
    return end;
}

} // namespace

// ---- code point comparisons -------------------------------------------------------------------

int GSString::Compare(const GSString& other) const
{
    if (this == &other)
        return 0;
    std::int64_t lengthA = Length();
    std::int64_t lengthB = other.Length();
    if (lengthA == 0)
        return lengthB == 0 ? 0 : -1;
    if (lengthB == 0)
        return 1;
    if (m_encoding == other.m_encoding && m_encoding < kUTF8)
        return CompareByteRanges(CString(), lengthA, other.CString(), lengthB);
    return CompareCodePoints(*this, GSRange(0, lengthA), other, GSRange(0, lengthB), -1, false,
                             RunOut::Orders);
}

int GSString::CompareN(const GSString& other, std::int64_t limit) const
{
    // A negative limit compares nothing.
    if (limit < 0)
        return 0;
    return CompareCodePoints(*this, GSRange(0, Length()), other, GSRange(0, other.Length()), limit, false,
                             RunOut::Orders);
}

int GSString::CompareNoCaseN(const GSString& other, std::int64_t limit) const
{
    return CompareCodePoints(*this, GSRange(0, Length()), other, GSRange(0, other.Length()),
                             limit < 0 ? -1 : limit, true, RunOut::Orders);
}

int GSString::CompareNoCase(const GSString& other) const
{
    return CompareNoCaseN(other, -1);
}

int GSString::ComparePrefixNoCase(const GSString& other) const
{
    return CompareCodePoints(*this, GSRange(0, Length()), other, GSRange(0, other.Length()), -1, true,
                             RunOut::FirstEquals);
}

int GSString::CompareRanges(const GSString& other, GSRange range, GSRange otherRange) const
{
    std::int64_t lengthA = Length();
    std::int64_t lengthB = other.Length();
    assert(range.length <= 0 || (range.location >= 0 && range.End() <= lengthA));
    assert(otherRange.length <= 0 || (otherRange.location >= 0 && otherRange.End() <= lengthB));
    if (range.length <= 0)
        return otherRange.length <= 0 ? 0 : -1;
    if (otherRange.length <= 0)
        return 1;
    range = ClampToText(range, lengthA);
    otherRange = ClampToText(otherRange, lengthB);
    if (m_encoding == other.m_encoding && m_encoding < kUTF8) {
        const char* a = CString();
        const char* b = other.CString();
        return CompareByteRanges(a ? a + range.location : "", range.length, b ? b + otherRange.location : "",
                                 otherRange.length);
    }
    return CompareCodePoints(*this, range, other, otherRange, -1, false, RunOut::Orders);
}

int GSString::CompareNatural(const GSString& other, bool pathMode) const
{
    std::int64_t lengthA = Length();
    std::int64_t lengthB = other.Length();
    if (lengthA == 0 || lengthB == 0)
        return CompareNoCase(other);
    const char* a = CString();
    const char* b = other.CString();
    bool utf8A = m_encoding >= kUTF8;
    bool utf8B = other.m_encoding >= kUTF8;

    // The passes work on the rest of each string from an offset (the "copy" after the numbers
    // already compared). Separator positions are absolute: in path mode the last separator, so
    // that only the name part ignores blanks before numbers; otherwise the end of the text.
    std::int64_t separatorA = lengthA;
    std::int64_t separatorB = lengthB;
    if (pathMode) {
        separatorA = FindLastChar(kPathSeparator);
        separatorB = other.FindLastChar(kPathSeparator);
    }
    std::int64_t offsetA = 0;
    std::int64_t offsetB = 0;
    for (;;) {
        std::int64_t prefixEndA = NaturalPrefixEnd(a, offsetA, lengthA);
        std::int64_t prefixEndB = NaturalPrefixEnd(b, offsetB, lengthB);
        std::int64_t prefixA = prefixEndA - offsetA;
        std::int64_t prefixB = prefixEndB - offsetB;

        // The two prefixes, ignoring case, until the shorter one ends (its length decides below).
        // Both sides stop where either runs out, not at a byte position of the first: a letter
        // that decomposes ("ñ" into n and a combining tilde) takes more bytes than the code points
        // it equals on the other side, and a limit counted in the first name's bytes alone made
        // a before b and b equal to a, an order that sorting cannot rely on.
        int result = CompareCodePoints(*this, GSRange(offsetA, prefixA), other, GSRange(offsetB, prefixB), -1,
                                       true, RunOut::EitherEquals);
        if (result != 0)
            return result;

        if (prefixEndA > separatorA && prefixEndB > separatorB) {
            prefixA = LengthWithoutTrailingBlanks(a, offsetA, prefixA, utf8A);
            prefixB = LengthWithoutTrailingBlanks(b, offsetB, prefixB, utf8B);
        }
        if (prefixA != prefixB)
            return prefixA < prefixB ? -1 : 1;

        bool emptyA = offsetA >= lengthA;
        bool emptyB = offsetB >= lengthB;
        if (emptyA)
            return emptyB ? 0 : -1;
        if (emptyB)
            return 1;

        std::int64_t numberEndA = prefixEndA;
        std::int64_t numberEndB = prefixEndB;
        std::int32_t valueA = ParseLong(SkipWhiteSpace(prefixEndA), &numberEndA);
        std::int32_t valueB = other.ParseLong(other.SkipWhiteSpace(prefixEndB), &numberEndB);
        if (valueA != valueB)
            return valueA < valueB ? -1 : 1;

        // Equal values: the texts of the numbers decide (007 before 7), then their lengths.
        GSRange numberA(prefixEndA, numberEndA - prefixEndA);
        GSRange numberB(prefixEndB, numberEndB - prefixEndB);
        result = CompareRanges(other, numberA, numberB);
        if (result != 0)
            return result;
        if (numberA.length != numberB.length)
            return numberA.length < numberB.length ? -1 : 1;

        // Every pass consumes at least one byte of each side (a digit, or the rest of the text).
        offsetA = numberEndA > offsetA ? numberEndA : offsetA + 1;
        offsetB = numberEndB > offsetB ? numberEndB : offsetB + 1;
        if (offsetA > lengthA)
            offsetA = lengthA;
        if (offsetB > lengthB)
            offsetB = lengthB;
    }
}

int CompareStringsNoCase(const GSString& a, const GSString& b)
{
    return a.CompareNoCase(b);
}

int CompareStringsNoCaseDescending(const GSString& a, const GSString& b)
{
    int result = a.CompareNoCase(b);
    return result == INT_MIN ? INT_MAX : -result;
}

// ---- byte comparisons -------------------------------------------------------------------------

int GSString::CompareBytes(const GSString& other) const
{
    const char* a = CString();
    const char* b = other.CString();
    return Sign(std::strcmp(a ? a : "", b ? b : ""));
}

int GSString::CompareCString(const char* text) const
{
    const char* a = CString();
    return Sign(std::strcmp(a ? a : "", text ? text : ""));
}

int GSString::CompareBytesN(const GSString& other, std::int64_t n) const
{
    const char* a = CString();
    const char* b = other.CString();
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    if (n <= 0)
        return 0;
    return Sign(std::strncmp(a, b, static_cast<std::size_t>(n)));
}

int CompareBytesNoCaseN(const char* a, const char* b, std::int64_t n) noexcept
{
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    for (std::int64_t i = 0; i < n; ++i) {
        auto ca = static_cast<signed char>(Win1252ToUpper(static_cast<unsigned char>(a[i])));
        auto cb = static_cast<signed char>(Win1252ToUpper(static_cast<unsigned char>(b[i])));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            break;
    }
    return 0;
}

int GSString::CompareByLengthNoCase(const GSString& other) const
{
    std::int64_t lengthA = Length();
    std::int64_t lengthB = other.Length();
    if (lengthA != lengthB)
        return ClampResult(lengthA - lengthB);
    if (lengthA == 0)
        return 0;
    const auto* a = reinterpret_cast<const unsigned char*>(CString());
    const auto* b = reinterpret_cast<const unsigned char*>(other.CString());
    for (std::int64_t i = 0; i < lengthA; ++i) {
        unsigned char ca = Win1252ToLower(a[i]);
        unsigned char cb = Win1252ToLower(b[i]);
        if (ca != cb)
            return static_cast<int>(ca) - static_cast<int>(cb);
        if (ca == 0)
            break;
    }
    return 0;
}

// ---- tests ------------------------------------------------------------------------------------

bool GSString::HasPrefix(const GSString& prefix) const
{
    std::int64_t length = Length();
    std::int64_t prefixLength = prefix.Length();
    if (length == 0)
        return prefixLength == 0;
    if (prefixLength > length)
        return false;
    return prefixLength == 0 ||
           std::memcmp(CString(), prefix.CString(), static_cast<std::size_t>(prefixLength)) == 0;
}

bool GSString::HasSuffix(const GSString& suffix) const
{
    const char* text = CString();
    const char* suffixText = suffix.CString();
    if (!text || !suffixText)
        return false;
    std::int64_t length = Length();
    std::int64_t suffixLength = suffix.Length();
    if (suffixLength > length)
        return false;
    return std::memcmp(text + length - suffixLength, suffixText, static_cast<std::size_t>(suffixLength)) == 0;
}

// The match is decided position by position: M(i, j) says whether the text from byte i matches
// the pattern from byte j. Where text and pattern bytes agree, M(i, j) = M(i + 1, j + 1) (even
// for a wildcard byte that the text holds literally); otherwise `one` gives M(i, j + 1) or,
// before the text end, M(i + 1, j + 1); `many` (with the wildcards after it passed over, up to
// pattern byte j') matches when the pattern ends at j', else when M(k, j') holds for some k >= i
// whose text byte equals pattern byte j'; any other byte fails. Each column M(., j) depends only
// on columns further right, so the columns are filled from the pattern's end: time
// O(text x pattern), memory three columns.
int GSString::MatchesWildcard(const GSString& pattern, char one, char many, bool ignoreCase) const
{
    TextSpan textSpan = TextUpToNul(*this);
    TextSpan patternSpan = TextUpToNul(pattern);
    const auto* t = reinterpret_cast<const unsigned char*>(textSpan.text);
    const auto* p = reinterpret_cast<const unsigned char*>(patternSpan.text);
    const std::int64_t n = textSpan.length;
    const std::int64_t m = patternSpan.length;
    auto fold = [ignoreCase](unsigned char c) { return ignoreCase ? Win1252ToUpper(c) : c; };
    auto isOne = [one](unsigned char c) { return c != 0 && c == static_cast<unsigned char>(one); };
    auto isMany = [many](unsigned char c) { return c != 0 && c == static_cast<unsigned char>(many); };

    // Patterns without wildcards compare directly.
    bool hasWildcard = false;
    for (std::int64_t j = 0; j < m && !hasWildcard; ++j)
        hasWildcard = isOne(p[j]) || isMany(p[j]);
    if (!hasWildcard) {
        if (n != m)
            return 1;
        for (std::int64_t i = 0; i < n; ++i)
            if (fold(t[i]) != fold(p[i]))
                return 1;
        return 0;
    }

    const auto columnSize = static_cast<std::size_t>(n + 1);
    constexpr std::size_t kInlineColumn = 256;
    unsigned char inlineColumns[3][kInlineColumn];
    std::vector<unsigned char> heapColumns;
    unsigned char* columns[3];
    if (columnSize <= kInlineColumn) {
        for (int c = 0; c < 3; ++c)
            columns[c] = inlineColumns[c];
    } else {
        heapColumns.resize(3 * columnSize);
        for (int c = 0; c < 3; ++c)
            columns[c] = heapColumns.data() + c * columnSize;
    }

    // Column m: the pattern has ended; only the text end matches.
    unsigned char* next = columns[0];
    for (std::int64_t i = 0; i <= n; ++i)
        next[i] = i == n;
    unsigned char* nonWildcard = next; // column j' of the nearest non-wildcard byte to the right
    std::int64_t nonWildcardIndex = m;

    for (std::int64_t j = m - 1; j >= 0; --j) {
        unsigned char* current = columns[0];
        for (int c = 0; c < 3; ++c)
            if (columns[c] != next && columns[c] != nonWildcard) {
                current = columns[c];
                break;
            }
        const unsigned char pj = p[j];
        const unsigned char foldedPj = fold(pj);
        if (isMany(pj)) {
            // The suffix OR over the candidate positions k of M(k, j') runs right to left.
            unsigned char anyLater = 0;
            unsigned char foldedNext = nonWildcardIndex < m ? fold(p[nonWildcardIndex]) : 0;
            for (std::int64_t i = n; i >= 0; --i) {
                if (i < n && nonWildcardIndex < m && fold(t[i]) == foldedNext && nonWildcard[i])
                    anyLater = 1;
                if (i < n && fold(t[i]) == foldedPj)
                    current[i] = next[i + 1];
                else
                    current[i] = nonWildcardIndex == m ? 1 : anyLater;
            }
        } else if (isOne(pj)) {
            for (std::int64_t i = 0; i <= n; ++i) {
                if (i < n && fold(t[i]) == foldedPj)
                    current[i] = next[i + 1];
                else
                    current[i] = next[i] || (i < n && next[i + 1]);
            }
        } else {
            for (std::int64_t i = 0; i <= n; ++i)
                current[i] = i < n && fold(t[i]) == foldedPj && next[i + 1];
            nonWildcard = current;
            nonWildcardIndex = j;
        }
        next = current;
    }
    return next[0] ? 0 : 1;
}

// ---- searches ---------------------------------------------------------------------------------

std::int64_t GSString::FindChar(char byte, std::int64_t start) const
{
    const char* text = CString();
    if (!text)
        return -1;
    std::int64_t length = Length();
    if (byte == 0)
        return start <= length ? length : -1;
    if (start < 0)
        start = 0;
    if (start >= length)
        return -1;
    const void* found = std::memchr(text + start, byte, static_cast<std::size_t>(length - start));
    return found ? static_cast<const char*>(found) - text : -1;
}

std::int64_t GSString::FindLastChar(char byte) const
{
    const char* text = CString();
    if (!text)
        return -1;
    std::int64_t length = Length();
    if (byte == 0)
        return length;
    for (std::int64_t p = length - 1; p >= 0; --p)
        if (text[p] == byte)
            return p;
    return -1;
}

std::int64_t GSString::FindLastCharFrom(char byte, std::int64_t position) const
{
    const char* text = CString();
    if (!text || position >= Length())
        return -1;
    for (std::int64_t p = position; p >= 0; --p)
        if (text[p] == byte)
            return p;
    return -1;
}

std::int64_t GSString::FindCharInRange(char byte, GSRange range) const
{
    const char* text = CString();
    if (!text)
        return -1;
    range = ClampToText(range, Length());
    if (range.length <= 0)
        return -1;
    const void* found = std::memchr(text + range.location, byte, static_cast<std::size_t>(range.length));
    return found ? static_cast<const char*>(found) - text : -1;
}

const char* FindByteNoCase(const char* text, char byte, std::int64_t n) noexcept
{
    if (!text)
        return nullptr;
    unsigned char wanted = Win1252ToUpper(static_cast<unsigned char>(byte));
    for (std::int64_t i = 0; i < n; ++i) {
        if (Win1252ToUpper(static_cast<unsigned char>(text[i])) == wanted)
            return text + i;
        if (text[i] == 0)
            break;
    }
    return nullptr;
}

std::int64_t GSString::FindFirstOf(const GSString& set) const
{
    return FindFirstOf(set, GSRange(0, Length()));
}

std::int64_t GSString::FindFirstOf(const GSString& set, GSRange range) const
{
    const char* text = CString();
    const char* setText = set.CString();
    if (!text || !setText)
        return -1;
    bool inSet[256] = {};
    std::int64_t setLength = set.Length();
    for (std::int64_t i = 0; i < setLength; ++i)
        inSet[static_cast<unsigned char>(setText[i])] = true;
    range = ClampToText(range, Length());
    for (std::int64_t p = range.location; p < range.End(); ++p)
        if (inSet[static_cast<unsigned char>(text[p])])
            return p;
    return -1;
}

std::int64_t GSString::CountChar(char byte) const
{
    const char* text = CString();
    if (!text)
        return 0;
    std::int64_t length = Length();
    std::int64_t count = 0;
    for (std::int64_t p = 0; p < length; ++p)
        count += text[p] == byte;
    return count;
}

std::int64_t GSString::FindWhiteSpace(std::int64_t start) const
{
    const char* text = CString();
    if (!text)
        return -1;
    std::int64_t length = Length();
    for (std::int64_t p = start < 0 ? 0 : start; p < length;) {
        auto byte = static_cast<unsigned char>(text[p]);
        std::int64_t next;
        if (byte < 0x80) {
            if (IsBlankByte(byte))
                return p;
            // A character of one byte, unless a combining mark follows it in UTF-8 text.
            bool markMayFollow =
                m_encoding == kUTF8 && p + 1 < length && static_cast<unsigned char>(text[p + 1]) >= 0x80;
            next = markMayFollow ? CharacterEnd(p) + 1 : p + 1;
        } else {
            if (IsBlankCharacter(CharAt(p)))
                return p;
            next = CharacterEnd(p) + 1;
        }
        p = next > p ? next : p + 1;
    }
    return -1;
}

std::int64_t GSString::FindParagraphBreak(GSRange range) const
{
    const char* text = CString();
    if (!text)
        return GSRange::kNotFoundLocation;
    range = ClampToText(range, Length());
    for (std::int64_t p = range.location; p < range.End(); ++p)
        if (text[p] == 10 || text[p] == 12 || text[p] == 7)
            return p;
    return GSRange::kNotFoundLocation;
}

std::int64_t GSString::FindTrailingNumber(char separator, std::int32_t* value, std::int64_t position) const
{
    const char* text = CString();
    if (!text)
        return -1;
    std::int64_t length = Length();
    if (separator != 0) {
        std::int64_t at = FindLastChar(separator);
        if (at < 0 || at + 1 >= length)
            return -1;
        for (std::int64_t p = at + 1; p < length; ++p)
            if (!IsDigitByte(text[p]))
                return -1;
        if (value)
            *value = LongValue(at + 1);
        return at;
    }
    if (position < 0)
        position = length - 1;
    assert(position < length);
    if (position < 0 || position >= length || !IsDigitByte(text[position]))
        return -1;
    std::int64_t first = position;
    while (first > 0 && IsDigitByte(text[first - 1]))
        --first;
    if (value)
        *value = LongValue(first);
    return first;
}

std::int64_t GSString::NumberStartBefore(std::int64_t position, bool comma) const
{
    const char* text = CString();
    if (!text)
        return position;
    std::int64_t length = Length();
    assert(position >= 0 && position <= length);
    if (position < 0 || position >= length || !IsDigitByte(text[position]))
        return position;
    std::int64_t p = position;
    while (p > 0 && IsDigitByte(text[p - 1]))
        --p;
    if (p >= 2 && (text[p - 1] == '.' || (comma && text[p - 1] == ',')) && IsDigitByte(text[p - 2])) {
        --p;
        while (p > 0 && IsDigitByte(text[p - 1]))
            --p;
    }
    if (p > 0 && text[p - 1] == '-')
        --p;
    return p;
}

GSRange GSString::Find(const GSString& needle, GSRange range, int flags) const
{
    GSString scratch;
    const GSString& wanted = (flags & kFindNoConversion) ? needle : ConvertedIfNeeded(needle, scratch);
    const char* needleText = wanted.CString();
    std::int64_t needleLength = wanted.Length();
    const char* text = CString();
    if (!text || !needleText || needleLength == 0)
        return GSRange::NotFound();
    std::int64_t length = Length();
    assert(range.location >= 0 && range.End() <= length);
    range = ClampToText(range, length);
    std::int64_t last = range.End() - needleLength;
    if (last < range.location)
        return GSRange::NotFound();

    const bool ignoreCase = (flags & kFindIgnoreCase) != 0;
    const std::int64_t tail = needleLength - 1;
    for (std::int64_t p = range.location; p <= last; ++p) {
        if (ignoreCase) {
            std::int64_t k = tail;
            while (k >= 0 && Win1252ToLower(static_cast<unsigned char>(text[p + k])) ==
                                 Win1252ToLower(static_cast<unsigned char>(needleText[k])))
                --k;
            if (k >= 0)
                continue;
        } else {
            // Jump to the next candidate that starts right, then test from the last byte.
            const void* next = std::memchr(text + p, needleText[0], static_cast<std::size_t>(last - p + 1));
            if (!next)
                break;
            p = static_cast<const char*>(next) - text;
            if (text[p + tail] != needleText[tail] ||
                std::memcmp(text + p, needleText, static_cast<std::size_t>(needleLength)) != 0)
                continue;
        }
        if ((flags & kFindWholeWord) && !IsWholeWordMatch(GSRange(p, needleLength)))
            continue;
        return GSRange(p, needleLength);
    }
    return GSRange::NotFound();
}

GSRange GSString::FindEnclosed(const GSString& opening, const GSString& closing, GSRange range,
                               int flags) const
{
    GSRange open = Find(opening, range, flags);
    if (open.IsNotFound())
        return GSRange::NotFound();
    GSRange rest(open.End(), range.End() - open.End());
    GSRange close = Find(closing, rest, flags);
    if (close.IsNotFound())
        return GSRange::NotFound();
    return GSRange(open.location, close.End() - open.location);
}

GSRange GSString::FindWord(const GSString& word, GSRange range) const
{
    const char* text = CString();
    const char* wordText = word.CString();
    std::int64_t wordLength = word.Length();
    std::int64_t length = Length();
    while (range.length > 0 && text && range.location < length) {
        GSRange token = WordRangeAt(range.location, false);
        if (token.length <= 0 || token.End() <= range.location)
            break; // no token to step over
        if (token.length == wordLength && wordText &&
            std::memcmp(text + token.location, wordText, static_cast<std::size_t>(wordLength)) == 0)
            return token;
        range.length -= token.length;
        range.location = token.End();
    }
    return range;
}

GSStatus GSString::ReplacePairs(const GSString& pairs, char separator, std::int64_t start, bool reverse)
{
    GSString scratch;
    // A copy of the list, so that replacing inside this string never moves the list's bytes.
    GSString list = ConvertedIfNeeded(pairs, scratch);
    const char* text = list.CString();
    if (!text)
        return 0;
    std::int64_t length = list.Length();
    GSStatus status = 0;
    std::int64_t keyStart = 0;
    std::int64_t keyEnd = list.FindChar(separator, 0);
    while (keyEnd > keyStart) {
        std::int64_t valueStart = keyEnd + 1;
        std::int64_t valueEnd = list.FindChar(separator, valueStart);
        if (valueEnd < 0)
            valueEnd = length;
        GSString key = list.Substring(keyStart, keyEnd - keyStart);
        GSString value =
            valueEnd > valueStart ? list.Substring(valueStart, valueEnd - valueStart) : GSString();
        value.SetEncoding(list.Encoding());
        // An empty text is never searched for (it would be found everywhere).
        if (!reverse)
            status |= ReplaceAll(key, value, start);
        else if (value.Length() > 0)
            status |= ReplaceAll(value, key, start);
        if (valueEnd >= length)
            break;
        keyStart = valueEnd + 1;
        keyEnd = list.FindChar(separator, keyStart);
    }
    return status;
}

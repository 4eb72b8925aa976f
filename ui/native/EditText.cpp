// The text rules of the native edit control.

#include "ui/native/EditText.h"

#include "foundation/string/GSCharacterTables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace edit_text {

namespace {

// Grapheme break properties (marks that follow and spacing marks are both "Extend" here: neither
// starts a cluster).
enum class Break { Other, CR, LF, Control, Extend, ZWJ, Regional, L, V, T, LV, LVT, Pictographic };

// An inclusive range of code points. The tables of these must stay sorted by `first` and free of
// overlaps, because InSpans searches them by halves and looks at a single candidate.
struct Span
{
    char32_t first, last;
};

// Marks that join the character before them.
constexpr Span kExtend[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
    {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0610, 0x061A},   {0x064B, 0x065F},   {0x0670, 0x0670},
    {0x06D6, 0x06DC},   {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x0711, 0x0711},
    {0x0730, 0x074A},   {0x07A6, 0x07B0},   {0x07EB, 0x07F3},   {0x0816, 0x082D},   {0x0859, 0x085B},
    {0x08D3, 0x08E1},   {0x08E3, 0x08FF},   {0x0E31, 0x0E31},   {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},
    {0x0EB1, 0x0EB1},   {0x0EB4, 0x0EBC},   {0x0EC8, 0x0ECD},   {0x0F18, 0x0F19},   {0x0F35, 0x0F35},
    {0x0F37, 0x0F37},   {0x0F39, 0x0F39},   {0x0F3E, 0x0F3F},   {0x0F71, 0x0F84},   {0x0F86, 0x0F87},
    {0x0F8D, 0x0FBC},   {0x102B, 0x103E},   {0x1056, 0x1059},   {0x105E, 0x1060},   {0x1062, 0x1064},
    {0x1067, 0x106D},   {0x1071, 0x1074},   {0x1082, 0x108D},   {0x135D, 0x135F},   {0x1712, 0x1714},
    {0x1732, 0x1734},   {0x17B4, 0x17D3},   {0x17DD, 0x17DD},   {0x180B, 0x180D},   {0x1A17, 0x1A1B},
    {0x1AB0, 0x1AFF},   {0x1B00, 0x1B04},   {0x1B34, 0x1B44},   {0x1DC0, 0x1DFF},   {0x200C, 0x200C},
    {0x20D0, 0x20FF},   {0x2CEF, 0x2CF1},   {0x2DE0, 0x2DFF},   {0x302A, 0x302F},   {0x3099, 0x309A},
    {0xA66F, 0xA672},   {0xA674, 0xA67D},   {0xA69E, 0xA69F},   {0xA6F0, 0xA6F1},   {0xA802, 0xA802},
    {0xA806, 0xA806},   {0xA80B, 0xA80B},   {0xA823, 0xA827},   {0xFB1E, 0xFB1E},   {0xFE00, 0xFE0F},
    {0xFE20, 0xFE2F},   {0xFF9E, 0xFF9F},   {0x1D165, 0x1D169}, {0x1D16D, 0x1D172}, {0x1D17B, 0x1D182},
    {0x1F3FB, 0x1F3FF}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

// Emoji and the pictographic symbols that emoji sequences join.
constexpr Span kPictographic[] = {
    {0x00A9, 0x00A9},   {0x00AE, 0x00AE},   {0x203C, 0x203C}, {0x2049, 0x2049},   {0x2122, 0x2122},
    {0x2139, 0x2139},   {0x2194, 0x2199},   {0x21A9, 0x21AA}, {0x231A, 0x231B},   {0x2328, 0x2328},
    {0x23CF, 0x23CF},   {0x23E9, 0x23F3},   {0x23F8, 0x23FA}, {0x24C2, 0x24C2},   {0x25AA, 0x25AB},
    {0x25B6, 0x25B6},   {0x25C0, 0x25C0},   {0x25FB, 0x25FE}, {0x2600, 0x27BF},   {0x2934, 0x2935},
    {0x2B05, 0x2B07},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50}, {0x2B55, 0x2B55},   {0x3030, 0x3030},
    {0x303D, 0x303D},   {0x3297, 0x3297},   {0x3299, 0x3299}, {0x1F000, 0x1F1E5}, {0x1F200, 0x1F3FA},
    {0x1F400, 0x1FAFF}, {0x1FC00, 0x1FFFD},
};

// Finds the first span that begins above `code`; the span just before it is the one that can hold
// the code. For 0x05C0 in kExtend that is {0x05BF, 0x05BF}, whose end is too low, so the answer is
// false.
template <std::size_t N> bool InSpans(const Span (&spans)[N], char32_t code)
{
    const Span* it = std::upper_bound(std::begin(spans), std::end(spans), code,
                                      [](char32_t c, const Span& span) { return c < span.first; });
    // A code below the whole table gives begin(), which has no span before it, so this test must
    // come before `it - 1`.
    return it != std::begin(spans) && code <= (it - 1)->last;
}

// The marks of the Indic blocks (Devanagari to Malayalam, and Sinhala), which share one layout:
// signs at the block's start, the nukta, the dependent vowel signs and virama, length marks and
// the vocalic vowel signs.
bool IsIndicMark(char32_t code)
{
    if (code < 0x0900 || code > 0x0DFF)
        return false;
    // Each of these blocks is 0x80 code points long and starts at a multiple of 0x80, so the low
    // seven bits are the place within the block: 0x0941 gives 0x41, a mark, and 0x0915 gives 0x15,
    // not one.
    const char32_t offset = code & 0x7F;
    return offset <= 0x03 || (offset >= 0x3A && offset <= 0x3C) || (offset >= 0x3E && offset <= 0x4F) ||
           (offset >= 0x51 && offset <= 0x57) || (offset >= 0x62 && offset <= 0x63);
}

// The first matching test decides. CR and LF must be picked out before the control range, which
// contains them, or the CR LF pair could not be kept together.
Break BreakOf(char32_t code)
{
    if (code == u'\r')
        return Break::CR;
    if (code == u'\n')
        return Break::LF;
    // Surrogates reach this point when CodePointAt finds one without its partner. As Control they
    // stand as a cluster of their own, and no mark attaches to them.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200B || code == 0x200E || code == 0x200F ||
        code == 0x2028 || code == 0x2029 || code == 0xFEFF || (code >= 0xD800 && code <= 0xDFFF))
        return Break::Control;
    if (code == 0x200D)
        return Break::ZWJ;
    if (code >= 0x1F1E6 && code <= 0x1F1FF)
        return Break::Regional;
    if ((code >= 0x1100 && code <= 0x115F) || (code >= 0xA960 && code <= 0xA97C))
        return Break::L;
    if ((code >= 0x1160 && code <= 0x11A7) || (code >= 0xD7B0 && code <= 0xD7C6))
        return Break::V;
    if ((code >= 0x11A8 && code <= 0x11FF) || (code >= 0xD7CB && code <= 0xD7FB))
        return Break::T;
    // Precomposed Hangul syllables come in groups of 28: the first has no trailing consonant (LV),
    // the other 27 have one (LVT). 0xAC00 and 0xAC1C are LV, 0xAC01 is LVT.
    if (code >= 0xAC00 && code <= 0xD7A3)
        return (code - 0xAC00) % 28 == 0 ? Break::LV : Break::LVT;
    if (InSpans(kExtend, code) || IsIndicMark(code))
        return Break::Extend;
    if (InSpans(kPictographic, code))
        return Break::Pictographic;
    return Break::Other;
}

bool IsHigh(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(char16_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The state of a forward walk that decides whether a boundary lies between two code points.
struct Walk
{
    Break previous = Break::Other;
    std::size_t regionalRun = 0;         // regional indicators in a row before the boundary
    bool pictographicThenExtend = false; // an emoji followed by marks only, up to `previous`
    bool emojiJoiner = false;            // `previous` is a joiner after such an emoji

    // Takes the first code point of the walk, which has nothing before it to compare with. It
    // should be the start of a cluster: starting on the second half of a flag would pair the
    // regional indicators wrongly.
    void Start(Break first)
    {
        previous = first;
        regionalRun = first == Break::Regional ? 1 : 0;
        pictographicThenExtend = first == Break::Pictographic;
        emojiJoiner = false;
    }
    // Whether a cluster boundary lies before a code point of this property; then steps past it.
    bool BreaksBefore(Break next)
    {
        const Break p = previous;
        bool joins;
        // Must precede the next rule, which breaks on both sides of CR, LF and controls.
        if (p == Break::CR && next == Break::LF)
            joins = true;
        else if (p == Break::CR || p == Break::LF || p == Break::Control || next == Break::CR ||
                 next == Break::LF || next == Break::Control)
            joins = false;
        else if (p == Break::L &&
                 (next == Break::L || next == Break::V || next == Break::LV || next == Break::LVT))
            joins = true;
        else if ((p == Break::LV || p == Break::V) && (next == Break::V || next == Break::T))
            joins = true;
        else if ((p == Break::LVT || p == Break::T) && next == Break::T)
            joins = true;
        else if (next == Break::Extend || next == Break::ZWJ)
            joins = true;
        else if (emojiJoiner && next == Break::Pictographic)
            joins = true;
        else if (p == Break::Regional && next == Break::Regional)
            joins = regionalRun % 2 == 1;
        else
            joins = false;

        // Step.
        const bool emoji = pictographicThenExtend;
        // With emoji, joiner, emoji, the joiner sets this flag and the second emoji then joins.
        // That emoji sets pictographicThenExtend again, so longer chains hold together. Two
        // joiners in a row clear the flag, and an emoji after them starts a new cluster.
        emojiJoiner = emoji && next == Break::ZWJ;
        pictographicThenExtend = next == Break::Pictographic || (emoji && next == Break::Extend);
        // Regional indicators pair up into flags. For four in a row the run is 1 after the first;
        // the second joins (run 2), the third breaks (run back to 1) and the fourth joins, giving
        // two clusters.
        regionalRun = next == Break::Regional ? (joins ? regionalRun + 1 : 1) : 0;
        previous = next;
        return !joins;
    }
};

// Marks and joiners count as word characters, so one that begins a cluster, as after a line break,
// still belongs to the word that follows.
bool IsWordCode(char32_t code)
{
    return code == u'_' || UnicodeIsAlnum(code) || BreakOf(code) == Break::Extend ||
           BreakOf(code) == Break::ZWJ;
}

// CR and LF are blanks here too, so code that must stay within a line has to test IsLineBreak as
// well.
bool IsBlankCode(char32_t code)
{
    return code == u' ' || code == u'\t' || code == u'\r' || code == u'\n' || code == 0xA0 ||
           code == 0x3000 || UnicodeIsSpace(code);
}

bool IsLineBreak(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
}

} // namespace

// Reads one code point; `length`, which may be null, receives the units it takes. An offset at or
// past the end gives 0 with length 0, which tells it from a NUL unit in the text (length 1). An
// unpaired surrogate comes back as its own value with length 1, so a walk that adds the length
// moves on until the end.
char32_t CodePointAt(std::u16string_view text, std::size_t at, std::size_t* length)
{
    if (at >= text.size()) {
        if (length)
            *length = 0;
        return 0;
    }
    const char16_t unit = text[at];
    if (IsHigh(unit) && at + 1 < text.size() && IsLow(text[at + 1])) {
        if (length)
            *length = 2;
        // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[at + 1] - 0xDC00);
    }
    if (length)
        *length = 1;
    return unit;
}

// Gives the end of the cluster that holds `at`, even when `at` lies inside it: for "e", U+0301,
// "a", both 0 and 1 give 2.
std::size_t NextGraphemeBoundary(std::u16string_view text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    // Start from a boundary at or before `at`, so that the walk knows what came before.
    std::size_t position = GraphemeBoundaryAtOrBefore(text, at);
    std::size_t length = 0;
    Walk walk;
    walk.Start(BreakOf(CodePointAt(text, position, &length)));
    position += length;
    while (position < text.size()) {
        const char32_t code = CodePointAt(text, position, &length);
        // BreaksBefore stands first because it also steps the walk; behind the position test it
        // could be skipped and the state would fall behind.
        if (walk.BreaksBefore(BreakOf(code)) && position > at)
            return position;
        position += length;
    }
    return text.size();
}

// Joining can depend on a whole run before the offset (flags, emoji sequences), so the boundary is
// found by walking forward from a sure one. The work grows with the length of the line before
// `at`.
std::size_t GraphemeBoundaryAtOrBefore(std::u16string_view text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    if (at == 0)
        return 0;
    // A line feed ends a cluster: walk from just after the last one before `at`.
    std::size_t start = 0;
    // Looks for a line start strictly before `at`. When `at` itself follows a line feed, the walk
    // begins on an earlier line and still arrives at `at` as a boundary.
    for (std::size_t i = at - 1; i > 0; --i) {
        if (text[i - 1] == u'\n') {
            start = i;
            break;
        }
    }
    std::size_t position = start;
    std::size_t boundary = start;
    std::size_t length = 0;
    Walk walk;
    walk.Start(BreakOf(CodePointAt(text, position, &length)));
    position += length;
    // The `<=` lets `at` itself be the answer. If `at` splits a surrogate pair, the walk jumps
    // over it and the boundary before the pair stands.
    while (position <= at && position < text.size()) {
        const char32_t code = CodePointAt(text, position, &length);
        if (walk.BreaksBefore(BreakOf(code)))
            boundary = position;
        position += length;
    }
    return boundary;
}

std::size_t PreviousGraphemeBoundary(std::u16string_view text, std::size_t at)
{
    if (at == 0)
        return 0;
    // Stepping back one unit lands inside the cluster that ends at `at`; in "a\r\n", 3 becomes 2,
    // which leads to 1. With empty text the subtraction wraps to the largest value, and the call
    // then returns the size, 0.
    return GraphemeBoundaryAtOrBefore(text, std::min(at, text.size()) - 1);
}

// Classifies by the single code point at `at`; the walks below pass cluster starts, so a base
// character decides for its marks. They also keep `at` below the size.
WordClass WordClassAt(std::u16string_view text, std::size_t at)
{
    const char32_t code = CodePointAt(text, at);
    if (IsBlankCode(code))
        return WordClass::Blank;
    return IsWordCode(code) ? WordClass::Word : WordClass::Other;
}

// Skips the run of one class at `at`, then the blanks after it, but stops at a line break: "foo
// bar" from 0 gives 5, "foo \r\nbar" gives 4. The break is then a step of its own.
std::size_t NextWordStart(std::u16string_view text, std::size_t at)
{
    const std::size_t n = text.size();
    if (at >= n)
        return n;
    std::size_t position = at;
    if (IsLineBreak(text[position])) {
        // Past the line break to the next line's start.
        return NextGraphemeBoundary(text, position);
    }
    const WordClass first = WordClassAt(text, position);
    if (first != WordClass::Blank)
        while (position < n && WordClassAt(text, position) == first)
            position = NextGraphemeBoundary(text, position);
    // Line breaks are classed as Blank, so without the IsLineBreak test this would run on into the
    // next line.
    while (position < n && WordClassAt(text, position) == WordClass::Blank && !IsLineBreak(text[position]))
        position = NextGraphemeBoundary(text, position);
    return position;
}

// The mirror of NextWordStart: back over blanks, then over one run of a single class. From 5 in
// "foo  bar" it gives 0. Right after a line break it goes back over that break alone, CR LF
// counting as one.
std::size_t PreviousWordStart(std::u16string_view text, std::size_t at)
{
    std::size_t position = std::min(at, text.size());
    if (position == 0)
        return 0;
    if (IsLineBreak(text[position - 1]))
        return PreviousGraphemeBoundary(text, position);
    while (position > 0 && !IsLineBreak(text[position - 1]) &&
           WordClassAt(text, PreviousGraphemeBoundary(text, position)) == WordClass::Blank)
        position = PreviousGraphemeBoundary(text, position);
    // Blanks reached back to the line's start, so that start is the answer and the line before is
    // left alone.
    if (position == 0 || IsLineBreak(text[position - 1]))
        return position;
    const WordClass kind = WordClassAt(text, PreviousGraphemeBoundary(text, position));
    while (position > 0 && WordClassAt(text, PreviousGraphemeBoundary(text, position)) == kind &&
           !IsLineBreak(text[position - 1]))
        position = PreviousGraphemeBoundary(text, position);
    return position;
}

// Returns the run of one class around `at` as start and end, end exclusive. Blanks form a run of
// their own: in "foo  bar", 3 gives {3, 5}.
std::pair<std::size_t, std::size_t> WordRangeAt(std::u16string_view text, std::size_t at)
{
    const std::size_t n = text.size();
    std::size_t position = GraphemeBoundaryAtOrBefore(text, std::min(at, n));
    // At the end of a line or of the text, the character before is used, so 3 in "foo" gives {0,
    // 3}. An empty line has none, and the range comes out empty.
    if ((position >= n || IsLineBreak(text[position])) && position > 0 && !IsLineBreak(text[position - 1]))
        position = PreviousGraphemeBoundary(text, position);
    if (position >= n || IsLineBreak(text[position]))
        return {position, position};
    const WordClass kind = WordClassAt(text, position);
    std::size_t start = position;
    // The line break tests matter when the run is blank, since CR and LF share that class and the
    // range would otherwise spread over several lines.
    while (start > 0 && !IsLineBreak(text[start - 1]) &&
           WordClassAt(text, PreviousGraphemeBoundary(text, start)) == kind)
        start = PreviousGraphemeBoundary(text, start);
    std::size_t end = position;
    while (end < n && !IsLineBreak(text[end]) && WordClassAt(text, end) == kind)
        end = NextGraphemeBoundary(text, end);
    return {start, end};
}

// Without a line break the whole text is returned; a text that starts with one gives an empty
// string.
std::u16string FirstLine(std::u16string_view text)
{
    const std::size_t end = text.find_first_of(u"\r\n");
    return std::u16string(text.substr(0, end == std::u16string_view::npos ? text.size() : end));
}

// CR LF, a lone CR and a lone LF each become one CR LF, so text already in that form comes out
// unchanged. The result can be longer than the input, which matters when it has to fit a limit.
std::u16string WithCrLfBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u"\r\n";
            // Takes the LF of a pair along with its CR; otherwise the next round would add a
            // second break for it.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (text[i] == u'\n') {
            out += u"\r\n";
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Gives the largest number of units, at most `room`, that does not cut a cluster. It can be less
// than the room, even 0 when the first cluster is too long: "a\r\n" with room 2 gives 1, as CR LF
// stays whole.
std::size_t FitToRoom(std::u16string_view text, std::size_t room)
{
    if (room >= text.size())
        return text.size();
    return GraphemeBoundaryAtOrBefore(text, room);
}

} // namespace edit_text

// The dialog template reader.

#include "ui/native/GSDialogTemplate.h"

#include "platform/window/core/WindowMessages.h"
#include "ui/native/Button.h"
#include "ui/native/StaticText.h"

#include <cctype>
#include <charconv>

using namespace platform;

namespace {

// The owner-drawn button kind (the toolkit's user windows).
constexpr std::uint32_t kButtonOwnerDraw = 11;

// One style word and the bits it stands for. The extended flag sends the bits to the extended
// style instead of the plain one, so one table can serve both.
struct StyleName
{
    std::string_view name;
    std::uint32_t style;
    bool extended;
};

// Names of every window.
constexpr StyleName kWindowStyles[] = {
    {"visible", kStyleVisible, false},
    {"disabled", kStyleDisabled, false},
    {"tabstop", kStyleTabStop, false},
    {"group", kStyleGroup, false},
    {"border", kStyleBorder, false},
    {"child", kStyleChild, false},
    {"popup", kStylePopup, false},
    {"caption", kStyleCaption, false},
    {"sysmenu", kStyleSysMenu, false},
    {"thickframe", kStyleThickFrame, false},
    {"dialogframe", kStyleDialogFrame, false},
    {"clipchildren", kStyleClipChildren, false},
    {"hscroll", kStyleHScroll, false},
    {"vscroll", kStyleVScroll, false},
    {"modalframe", kExStyleDialogModalFrame, true},
    {"toolwindow", kExStyleToolWindow, true},
    {"controlparent", kExStyleControlParent, true},
    {"clientedge", kExStyleClientEdge, true},
    {"contexthelp", kExStyleContextHelp, true},
};
// Names that only the dialog itself takes (they share bits with tabstop and group).
constexpr StyleName kDialogStyles[] = {
    {"minimizebox", kStyleMinimizeBox, false},
    {"maximizebox", kStyleMaximizeBox, false},
};
// Looked up just for items whose class equals kButtonClassName exactly, case included; on another
// class these words are unknown styles.
constexpr StyleName kButtonStyles[] = {
    {"pushbutton", kButtonPush, false},           {"defpushbutton", kButtonDefaultPush, false},
    {"checkbox", kButtonCheckBox, false},         {"autocheckbox", kButtonAutoCheckBox, false},
    {"radiobutton", kButtonRadio, false},         {"3state", kButtonThreeState, false},
    {"auto3state", kButtonAutoThreeState, false}, {"groupbox", kButtonGroupBox, false},
    {"autoradiobutton", kButtonAutoRadio, false}, {"ownerdraw", kButtonOwnerDraw, false},
    {"pushlike", kButtonPushLike, false},
};
constexpr StyleName kStaticStyles[] = {
    {"left", kStaticLeft, false},
    {"center", kStaticCentre, false},
    {"right", kStaticRight, false},
    {"noprefix", kStaticNoPrefix, false},
};

// A cursor over one line of the template. The words it hands out are views into that line, so the
// template text must outlive them; quoted texts are copied because their escapes have to be
// replaced.
class Lexer
{
public:
    explicit Lexer(std::string_view line) : m_line(line) {}

    bool AtEnd()
    {
        // A '#' starts a comment only where a new word could begin: in "a#b" it is part of the
        // word, and inside quotes it is plain text. The call also moves past the spaces, which the
        // other methods rely on before they look at m_line[m_pos].
        SkipSpace();
        return m_pos >= m_line.size() || m_line[m_pos] == '#';
    }
    // A word or a number: up to the next space.
    bool Word(std::string_view& word)
    {
        // A quote is refused without being consumed, so the caller can still read it with Quoted
        // or report it.
        if (AtEnd() || m_line[m_pos] == '"')
            return false;
        const std::size_t start = m_pos;
        // Nothing but a space ends a word, so a quote in its middle belongs to it.
        while (m_pos < m_line.size() && !std::isspace(static_cast<unsigned char>(m_line[m_pos])))
            ++m_pos;
        word = m_line.substr(start, m_pos - start);
        return true;
    }
    // A quoted text; false with a reason when it is missing or not closed.
    bool Quoted(std::string& text, std::string& reason)
    {
        // AtEnd comes first because it skips the spaces and guards the index that follows.
        if (AtEnd() || m_line[m_pos] != '"') {
            reason = "a quoted text is expected";
            return false;
        }
        ++m_pos;
        text.clear();
        while (m_pos < m_line.size()) {
            const char c = m_line[m_pos++];
            if (c == '"')
                return true;
            if (c == '\\') {
                // A backslash as the last character has nothing to escape; leaving the loop
                // reports the text as not closed.
                if (m_pos >= m_line.size())
                    break;
                const char e = m_line[m_pos++];
                if (e == 'n')
                    text.push_back('\n');
                else if (e == '"' || e == '\\')
                    text.push_back(e);
                else {
                    reason = std::string("unknown escape \\") + e;
                    return false;
                }
                continue;
            }
            text.push_back(c);
        }
        reason = "the quoted text is not closed";
        return false;
    }

private:
    void SkipSpace()
    {
        // The cast matters for UTF-8 text: std::isspace is undefined for the negative values that
        // a plain char can hold.
        while (m_pos < m_line.size() && std::isspace(static_cast<unsigned char>(m_line[m_pos])))
            ++m_pos;
    }
    std::string_view m_line;
    std::size_t m_pos = 0;
};

// Reads a whole word as decimal or 0x hexadecimal with an optional minus: "-0x10" gives -16. A
// bare "0x" is too short for the hexadecimal branch and fails as a decimal, since reading stops at
// the x. The value is written only on success.
bool ParseNumber(std::string_view word, std::int64_t& value)
{
    bool negative = false;
    if (!word.empty() && word[0] == '-') {
        negative = true;
        word.remove_prefix(1);
    }
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        base = 16;
        word.remove_prefix(2);
    }
    if (word.empty())
        return false;
    std::uint64_t magnitude = 0;
    // Parsing as unsigned refuses a second sign, and the end check refuses trailing characters as
    // in "12px". The limit of 32 bits lets a number fill a whole style word, and keeps the
    // negation below from overflowing.
    const auto [end, fault] = std::from_chars(word.data(), word.data() + word.size(), magnitude, base);
    if (fault != std::errc() || end != word.data() + word.size() || magnitude > 0xFFFFFFFFull)
        return false;
    value = negative ? -std::int64_t(magnitude) : std::int64_t(magnitude);
    return true;
}

// The array is taken by reference so that its length is deduced and the loop needs no end marker.
// Bits are or-ed in, so words found earlier on the line are kept.
template <std::size_t N>
bool FindStyle(const StyleName (&table)[N], std::string_view name, std::uint32_t& style,
               std::uint32_t& exStyle)
{
    for (const StyleName& entry : table)
        if (entry.name == name) {
            (entry.extended ? exStyle : style) |= entry.style;
            return true;
        }
    return false;
}

// The style words up to the end of the line.
bool ParseStyles(Lexer& lexer, std::string_view className, bool dialog, std::uint32_t& style,
                 std::uint32_t& exStyle, std::string& reason)
{
    std::string_view word;
    while (lexer.Word(word)) {
        std::int64_t number = 0;
        // Numbers are tried before names. A name such as "3state" still gets through, because
        // ParseNumber stops at the s and rejects the word. A negative number wraps to its 32-bit
        // pattern: -1 sets all the bits.
        if (ParseNumber(word, number)) {
            style |= std::uint32_t(number);
            continue;
        }
        if (FindStyle(kWindowStyles, word, style, exStyle))
            continue;
        if (dialog && FindStyle(kDialogStyles, word, style, exStyle))
            continue;
        if (className == kButtonClassName && FindStyle(kButtonStyles, word, style, exStyle))
            continue;
        if (className == kStaticClassName && FindStyle(kStaticStyles, word, style, exStyle))
            continue;
        reason = "unknown style \"" + std::string(word) + "\"";
        return false;
    }
    // Word also stops at a quote, so a line that has not ended here holds a quoted text among its
    // styles.
    if (!lexer.AtEnd()) {
        reason = "a style is expected";
        return false;
    }
    return true;
}

// Reads count numbers that must fit in 16 signed bits. On a fault the values before it have
// already been stored, so callers use the array only after success.
bool ParseInts(Lexer& lexer, std::int32_t* values, int count, const char* what, std::string& reason)
{
    for (int i = 0; i < count; ++i) {
        std::string_view word;
        std::int64_t number = 0;
        if (!lexer.Word(word) || !ParseNumber(word, number) || number < -32768 || number > 32767) {
            reason = std::string(what) + " is expected";
            return false;
        }
        values[i] = std::int32_t(number);
    }
    return true;
}

// Handles one line by its first word. Blank lines and comment lines succeed without changing
// anything; a repeated caption, font or size line overwrites the earlier one, while style lines
// add up.
bool ParseLine(std::string_view line, std::int32_t lineNumber, GSDialogTemplate& out, bool& haveSize,
               std::string& reason)
{
    Lexer lexer(line);
    std::string_view keyword;
    if (lexer.AtEnd())
        return true;
    if (!lexer.Word(keyword)) {
        reason = "a keyword is expected";
        return false;
    }
    if (keyword == "caption") {
        if (!lexer.Quoted(out.caption, reason))
            return false;
    } else if (keyword == "font") {
        if (!ParseInts(lexer, &out.fontPoints, 1, "a point size", reason))
            return false;
        if (out.fontPoints <= 0) {
            reason = "the point size must be positive";
            return false;
        }
        if (!lexer.Quoted(out.fontFace, reason))
            return false;
    } else if (keyword == "size") {
        std::int32_t size[2];
        if (!ParseInts(lexer, size, 2, "a width and a height", reason))
            return false;
        if (size[0] <= 0 || size[1] <= 0) {
            reason = "the size must be positive";
            return false;
        }
        out.width = size[0];
        out.height = size[1];
        haveSize = true;
    } else if (keyword == "style") {
        // The empty class name shuts out the button and static words, and the dialog flag lets in
        // the minimize and maximize box names. ParseStyles checks the end of the line itself,
        // hence the direct return.
        return ParseStyles(lexer, {}, true, out.style, out.exStyle, reason);
    } else if (keyword == "item") {
        GSDialogTemplateItem item;
        item.line = lineNumber;
        std::string_view className;
        if (!lexer.Word(className)) {
            reason = "a window class is expected";
            return false;
        }
        item.className = std::string(className);
        // The order of the two reads is the order on the line; the second is skipped after a
        // fault, so the first reason is kept.
        if (!ParseInts(lexer, &item.id, 1, "a control number", reason) || !lexer.Quoted(item.text, reason))
            return false;
        std::int32_t frame[4];
        if (!ParseInts(lexer, frame, 4, "a frame (x, y, width, height)", reason))
            return false;
        // Only the size is checked for its sign: x and y may be negative.
        if (frame[2] <= 0 || frame[3] <= 0) {
            reason = "the item's width and height must be positive";
            return false;
        }
        item.x = frame[0];
        item.y = frame[1];
        item.width = frame[2];
        item.height = frame[3];
        if (!ParseStyles(lexer, item.className, false, item.style, item.exStyle, reason))
            return false;
        // The item is added once its whole line has been read, so a faulty line leaves no
        // half-filled item. The order of the lines becomes the tab order.
        out.items.push_back(std::move(item));
        return true;
    } else {
        reason = "unknown keyword \"" + std::string(keyword) + "\"";
        return false;
    }
    // Reached by caption, font and size, which take a fixed number of values; a comment after them
    // is still accepted.
    if (!lexer.AtEnd()) {
        reason = "unexpected text after \"" + std::string(keyword) + "\"";
        return false;
    }
    return true;
}

} // namespace

// Reads the text line by line and stops at the first fault. After a failure the output holds what
// the earlier lines gave, so callers should use it only on success.
bool ParseDialogTemplate(std::string_view text, GSDialogTemplate& out, GSDialogTemplateError& error)
{
    // The number comes from the caller, not from the text, so it has to survive the reset that
    // clears leftovers of an earlier template.
    const std::int32_t number = out.number;
    out = GSDialogTemplate{};
    out.number = number;
    bool haveSize = false;
    std::int32_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        // On a last line without a line break, find gives npos and substr takes the rest.
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Accepts files with CR LF line ends, where the CR would otherwise stay on the line.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::string reason;
        if (!ParseLine(line, lineNumber, out, haveSize, reason)) {
            error = {lineNumber, reason};
            return false;
        }
    }
    if (!haveSize) {
        error = {lineNumber < 1 ? 1 : lineNumber, "the template has no size line"};
        return false;
    }
    return true;
}

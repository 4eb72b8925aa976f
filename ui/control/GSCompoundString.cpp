// Taking apart the compound texts by which commands are described in the string tables.

#include "ui/control/GSCompoundString.h"

namespace {

// Cuts a command text at its line feeds and at the last backspace of its final section. Each
// function returns a string of its own and leaves its argument alone; the mnemonic-free text and
// the one-line-feed title are built on the display text.
constexpr char kLineFeed = 0x0A;
constexpr char kBackspace = 0x08;

// The end is exclusive, and an empty or reversed span gives an empty string, as for a text that
// starts with its line feed.
GSString Part(const GSString& text, std::int64_t start, std::int64_t end)
{
    if (end <= start)
        return GSString();
    return text.Substring(start, end - start);
}

} // namespace

GSString GetUIStringToolTip(const GSString& text)
{
    const std::int64_t lf = text.FindChar(kLineFeed);
    return lf < 0 ? text : Part(text, 0, lf);
}

GSString GetUIStringDisplayText(const GSString& text)
{
    const std::int64_t lf = text.FindLastChar(kLineFeed);
    GSString shown = lf < 0 ? text : text.Substring(lf + 1);
    const std::int64_t bs = shown.FindLastChar(kBackspace);
    return bs < 0 ? shown : Part(shown, 0, bs);
}

GSString GetUIStringDisplayTextWithoutMnemonic(const GSString& text)
{
    GSString shown = GetUIStringDisplayText(text);
    const std::int64_t paren = shown.FindChar('(');
    if (paren >= 0) {
        // Searching from the parenthesis finds "(&" only when the two touch: "Save (&S)" becomes
        // "Save " with its blank, "Size (A&B)" stays whole.
        const std::int64_t amp = shown.FindChar('&', paren);
        if (amp == paren + 1)
            return Part(shown, 0, paren);
        return shown;
    }
    const std::int64_t amp = shown.FindChar('&');
    if (amp >= 0)
        (void)shown.Delete(amp, 1); // removing from a text never needs room
    return shown;
}

GSString GetUIStringTitle(const GSString& text)
{
    const std::int64_t first = text.FindChar(kLineFeed);
    if (first < 0)
        return text;
    const std::int64_t second = text.FindChar(kLineFeed, first + 1);
    if (second < 0)
        return GetUIStringDisplayText(text);
    // For "A\nB\nC" the feeds are at 1 and 3, so the span 2 to 3 gives "B".
    return Part(text, first + 1, second);
}

GSString GetUIStringTitleTrimmed(const GSString& text, std::int16_t trim)
{
    GSString title = GetUIStringTitle(text);
    if (trim)
        (void)title.TrimTrailingChar('.'); // answers how many went; none is fine
    return title;
}

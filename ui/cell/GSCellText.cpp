// Text in cells: placing, shortening, wrapping and drawing titles.

#include "ui/cell/GSCellText.h"

#include "colour/theme/GSUITheme.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/system/GSSystemFace.h"
#include "picture/core/PIC.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/frame/GSMarks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Rounds to the nearest integer, with an exact half going down: 2.5 gives floor(2.99) = 2, while
// 2.6 gives floor(3.09) = 3.
std::int32_t Round(float v)
{
    return std::int32_t(std::floor(v + 0.49f));
}

// Goes past the width cache. The fitting and breaking loops measure a new piece of text at each
// character, and caching those pieces would crowd out the whole titles that come back on the next
// paint.
float TextWidth(GSFont& font, const GSString& text)
{
    return text.HasText() ? font.MeasureText(text).x : 0.0f;
}

// The measured widths of titles, per font request and text, kept across paints: a window of
// titled cells measures the same titles on every paint. A few fonts are kept, the most recently
// used first, each with a bounded table of widths that starts again when full; everything is
// forgotten when the installed fonts change. Shared by every thread that measures cell text.
class TitleWidthCache
{
public:
    static TitleWidthCache& Shared()
    {
        static TitleWidthCache cache;
        return cache;
    }

    // Looks the width up under the lock, measures without it on a miss, then takes the lock again
    // to store. Two threads may therefore measure the same title at once; both get a valid width
    // and one entry is kept.
    float Width(GSFont& font, const GSString& text)
    {
        if (!text.HasText())
            return 0.0f;
        // The key is the text's bytes plus one byte for the encoding, so equal bytes in two
        // encodings, which may stand for different characters, keep separate widths.
        std::string key(text.CString(), static_cast<std::size_t>(text.Length()));
        key.push_back(static_cast<char>(text.Encoding()));
        // Read before measuring, so a width is filed under the generation that held when the work
        // began. If the fonts change meanwhile, the entry still counts as old and the next lookup
        // with the new generation drops it.
        const std::uint64_t generation = GSSystemFace::FontsGeneration();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_generation != generation) {
                m_fonts.clear();
                m_generation = generation;
            }
            for (FontWidths& entry : m_fonts) {
                if (!entry.font.IsSame(font))
                    continue;
                auto found = entry.widths.find(key);
                if (found != entry.widths.end())
                    return found->second;
                // The font has a table but not this text; no other entry can match the font, so
                // the search ends and the text is measured. A hit above returns without reordering
                // the list: a font moves to the front only when a width is stored for it.
                break;
            }
        }
        // Measured outside the lock: measuring resolves the font under the font layer's locks.
        const float width = font.MeasureText(text).x;
        std::lock_guard<std::mutex> guard(m_lock);
        // Another thread has moved the cache to a different generation during the measuring. The
        // width is still returned to this caller, but storing it would mix widths of two font
        // sets.
        if (m_generation != generation)
            return width;
        // The font is searched for again because the lock was released in between: other threads
        // may have added, moved or dropped entries, so nothing found in the first pass can be
        // reused.
        auto entry = std::find_if(m_fonts.begin(), m_fonts.end(),
                                  [&](const FontWidths& e) { return e.font.IsSame(font); });
        if (entry == m_fonts.end()) {
            if (m_fonts.size() >= kFonts)
                m_fonts.pop_back();
            m_fonts.push_front(FontWidths{font, {}});
            entry = m_fonts.begin();
        } else if (entry != m_fonts.begin()) {
            // Splicing relinks the node without copying its table, and the iterator stays valid,
            // so entry still names this font's widths below.
            m_fonts.splice(m_fonts.begin(), m_fonts, entry);
        }
        if (entry->widths.size() >= kWidthsPerFont)
            entry->widths.clear();
        // Does nothing when another thread has stored the same key in the meantime.
        entry->widths.emplace(std::move(key), width);
        return width;
    }

private:
    static constexpr std::size_t kFonts = 8;
    static constexpr std::size_t kWidthsPerFont = 4096;
    struct FontWidths
    {
        GSFont font;
        std::unordered_map<std::string, float> widths;
    };
    std::mutex m_lock;
    std::uint64_t m_generation = 0;
    std::list<FontWidths> m_fonts;
};

const GSString& Ellipsis()
{
    static const GSString ellipsis("...");
    return ellipsis;
}

// Sets the clip to a rectangle for a scope and puts the old one back.
class ClipScope
{
public:
    // The drawing must outlive the scope, since the destructor calls it to put back the clip that
    // was saved here.
    ClipScope(GSDrawing* drawing, const GSIntRect& rect) : m_drawing(drawing)
    {
        (void)m_drawing->SetClipIntRect(&m_previous, &rect);
    }
    ~ClipScope() { m_drawing->SetDeviceClipRect(ToFloatRect(m_previous)); }
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;

private:
    GSDrawing* m_drawing;
    GSIntRect m_previous{};
};

// The drawing font of a font: made once for the last font used on this thread (making one copies
// the font).
const GSDrawingFont& DrawingFontFor(const GSFont& font)
{
    struct Cache
    {
        bool valid = false;
        GSFont font;
        GSDrawingFont drawing;
    };
    static thread_local Cache cache;
    // The valid flag forces a build on the first call, when the slot holds only a default font
    // that might compare equal to the one asked for.
    if (!cache.valid || !cache.font.IsSame(font)) {
        cache.font = font;
        cache.drawing = GSDrawingFont(font);
        cache.valid = true;
    }
    return cache.drawing;
}

bool HasLineBreak(const GSString& text)
{
    const char* bytes = text.CString();
    for (std::int64_t i = 0, n = text.Length(); i < n; ++i)
        if (bytes[i] == '\n' || bytes[i] == '\r')
            return true;
    return false;
}

void DrawTextAt(GSDrawing* drawing, std::int32_t x, std::int32_t y, const GSString& text,
                std::int64_t length = -1)
{
    drawing->DrawText(GSFloatPoint{float(x), float(y)}, text, length, 0);
}

} // namespace

// For whole titles, which recur from paint to paint. Throwaway pieces of text should use TextWidth
// instead, so that they do not fill the shared tables.
float MeasureCellText(GSFont& font, const GSString& text)
{
    return TitleWidthCache::Shared().Width(font, text);
}

// A positive direction keeps the longest beginning that fits, any other the longest end. Each step
// adds a whole character and measures the entire piece again, so multi-byte characters are never
// split. With characters 10 wide and a width of 35, three are kept; a piece exactly as wide as the
// limit still fits. The cost is one measurement per character tried.
GSString FitStringToWidth(GSFont& font, const GSString& text, std::int32_t width, std::int32_t direction)
{
    const std::int64_t length = text.Length();
    if (direction > 0) {
        std::int64_t end = 0;
        while (end < length) {
            const std::int64_t next = text.NextCharacterStart(end);
            if (TextWidth(font, text.Substring(0, next)) > float(width))
                break;
            end = next;
        }
        return text.Substring(0, end);
    }
    std::int64_t start = length;
    while (start > 0) {
        const std::int64_t previous = text.PreviousCharacterStart(start);
        if (TextWidth(font, text.Substring(previous)) > float(width))
            break;
        start = previous;
    }
    return text.Substring(start);
}

// Breaks one paragraph, from start to the next line break or the end of the text, and appends to
// lines without clearing them, so a caller can gather several paragraphs. Ends are exclusive
// offsets into the whole text, not relative to start; widths are rounded up. With characters 10
// wide and a width of 35, "ab cd" gives ends 3 and 5 and widths 20 and 20.
void BreakTextLines(std::int32_t width, GSFont& font, const GSString& text, std::int64_t start,
                    GSTextLines& lines)
{
    const std::int64_t length = text.Length();
    std::int64_t lineStart = start;
    std::int64_t lastBreak = start; // just after the most recent break character of the line
    std::int32_t breakWidth = 0;
    std::int32_t lineWidth = 0;
    std::int64_t at = start;
    auto add = [&](std::int64_t end, std::int32_t w) {
        (void)lines.ends.Append(end); // a line lost to memory only shortens the drawing
        (void)lines.widths.Append(w);
    };
    while (at < length && text.CharAt(at) != '\n' && text.CharAt(at) != '\r') {
        const std::int64_t next = text.NextCharacterStart(at);
        const std::int32_t w =
            std::int32_t(std::ceil(TextWidth(font, text.Substring(lineStart, next - lineStart))));
        if (w > width) {
            // No space was seen on this line, so the word itself is cut before the character that
            // went over.
            if (lastBreak == lineStart) {
                add(at, lineWidth);
                if (lineWidth == 0)
                    return; // not even one character fits
                lineStart = at;
            } else {
                // The line ends after its last space, but its width is the one measured before
                // that space, so right and centre alignment ignore it. Scanning goes back to the
                // break, and the characters after it are measured again as part of the new line.
                add(lastBreak, breakWidth);
                lineStart = lastBreak;
                at = lastBreak;
            }
            lastBreak = lineStart;
            lineWidth = 0;
            breakWidth = 0;
            continue;
        }
        lineWidth = w;
        if (text.IsSpaceAt(at)) {
            breakWidth = std::int32_t(std::ceil(TextWidth(font, text.Substring(lineStart, at - lineStart))));
            lastBreak = next;
        }
        at = next;
    }
    // An empty paragraph adds no line here; the caller has to deal with it.
    if (at > lineStart)
        add(at, lineWidth);
}

// Draws lines already broken, each running from the previous end (start for the first) to its own
// end. Alignment 1 is right and 2 centre; vertically 1 is bottom and 2 centre; other values mean
// left and top. Without highlight the text colour already set in the drawing is used. No lines at
// all count as fitting.
void DrawTextLines(GSDrawing* drawing, const GSIntRect& rect, GSFont& font, const GSString& text,
                   std::int64_t start, std::int32_t alignment, std::int32_t verticalAlignment,
                   std::int16_t highlight, std::int32_t state, const GSTextLines& lines, std::int32_t spacing,
                   std::int16_t* fits)
{
    const std::int64_t n = lines.Count();
    if (fits)
        *fits = 1;
    if (n == 0)
        return;
    const std::int32_t lh = std::int32_t(std::floor(font.GetLineHeight() + 0.49f));
    const std::int64_t total = std::int64_t(spacing) * (n - 1) + std::int64_t(lh) * n;
    std::int64_t top = rect.y;
    // A block of several lines that fills or exceeds the height starts at the top, so its
    // beginning stays visible. A single line is aligned even when it is taller than the rectangle.
    if (!(total >= rect.height && n > 1)) {
        if (verticalAlignment == 1)
            top = rect.y + rect.height - total;
        else if (verticalAlignment == 2)
            top = rect.y + (rect.height - total) / 2;
    }
    drawing->SetFont(DrawingFontFor(font));
    if (highlight) {
        drawing->SetTextColor(GetUITextColorFor(state | kUIStateHighlighted, nullptr));
        drawing->SetFillColor(GetUIColor(state | kUIStateHighlighted, nullptr));
    }
    std::int64_t offset = start;
    std::int64_t i = 0;
    // A line is drawn when its top lies above the rectangle's last pixel row, so the last one may
    // run past the bottom. Height 30 with three lines of 12 and no spacing gives tops 0, 12 and
    // 24: all are drawn and fits stays 1.
    for (; i < n && top < rect.y + rect.height - 1; ++i) {
        const std::int32_t w = lines.widths[i];
        std::int32_t x = rect.x;
        if (alignment == 1)
            x = rect.x + rect.width - w;
        else if (alignment == 2)
            x = rect.x + (rect.width - w) / 2;
        if (highlight)
            drawing->FillRect(GSFloatRect{float(x - 1), float(top), float(w + 2), float(lh)});
        // The stored end may include the line break. It is left out of the drawn piece, but the
        // next line still starts from the full end.
        std::int64_t end = lines.ends[i];
        std::int64_t drawEnd = end;
        while (drawEnd > offset &&
               (text.CString()[drawEnd - 1] == '\n' || text.CString()[drawEnd - 1] == '\r'))
            --drawEnd;
        // A line that follows an empty paragraph starts after its line feed.
        while (offset < drawEnd && text.CString()[offset] == '\n')
            ++offset;
        if (drawEnd > offset)
            DrawTextAt(drawing, x, std::int32_t(top), text.Substring(offset, drawEnd - offset));
        offset = end;
        top += lh + spacing;
    }
    if (fits && i < n)
        *fits = 0;
}

GSIntRect DrawWrappedText(GSDrawing* drawing, const GSIntRect& rect, GSFont& font, const GSString& text,
                          std::int32_t alignment, std::int32_t verticalAlignment, std::int16_t highlight,
                          std::int32_t state, std::int32_t spacing, std::int16_t* fits)
{
    GSTextLines lines;
    const std::int64_t length = text.Length();
    std::int64_t at = 0;
    // Runs once more when a line feed is the last character; that pass starts at the end of the
    // text and adds nothing.
    while (at <= length) {
        BreakTextLines(rect.width, font, text, at, lines);
        // The next paragraph starts after the next line feed.
        std::int64_t feed = at;
        while (feed < length && text.CString()[feed] != '\n')
            ++feed;
        if (feed >= length)
            break;
        at = feed + 1;
        // The line that ends the paragraph takes its line feed, so the next one starts after it.
        if (lines.Count() > 0 && lines.ends[lines.Count() - 1] <= feed)
            lines.ends[lines.Count() - 1] = feed + 1;
        else {
            (void)lines.ends.Append(feed + 1); // an empty paragraph is an empty line
            (void)lines.widths.Append(0);
        }
    }
    // All paragraphs are drawn as one block, so vertical alignment applies to the whole text. Ends
    // are offsets into the full text, which is why start is 0.
    DrawTextLines(drawing, rect, font, text, 0, alignment, verticalAlignment, highlight, state, lines,
                  spacing, fits);
    return rect;
}

// Narrows the rectangle in steps: alignment first, then the icon, then background and title in
// what remains. That remaining rectangle is returned. Truncation options take precedence over
// wrapping, and fits is 1 when there is no title.
GSIntRect DrawCellText(GSDrawing* drawing, const GSIntRect& rect, const GSColor& background,
                       const GSColor& textColor, GSFont& font, std::int32_t alignment, const GSString& title,
                       const PIC* icon, std::int16_t enabled, std::int32_t options, std::int16_t* fits)
{
    const std::int32_t th = std::int32_t(std::floor(font.GetTextHeight() + 0.49f));
    GSIntRect r = rect;
    if (alignment == kCellTextRight || alignment == kCellTextCentre) {
        std::int32_t tw = Round(MeasureCellText(font, title));
        if (icon) {
            const std::int32_t e = rect.height + 2 - (title.HasText() ? 0 : 2);
            // The icon is drawn by a nested call, left-aligned with no title and a clear
            // background, while the title is aligned in the remaining width. Clearing icon
            // afterwards keeps it from being drawn a second time below.
            if (options & kCellTextIconAtLeftEdge) {
                r.x += e;
                r.width -= e;
                (void)DrawCellText(drawing, rect, GSColor::Clear, textColor, font, kCellTextLeft, GSString(),
                                   icon, enabled, options & ~kCellTextIconAtLeftEdge, nullptr);
                icon = nullptr;
            } else {
                tw += e;
            }
        }
        // With r.x 0, width 100 and a title 40 wide, right alignment starts at 58, leaving two
        // pixels free, and centring at 30. When the block does not fit, nx is not beyond r.x and
        // the rectangle keeps its full width, so the text starts at the left.
        const std::int32_t nx =
            alignment == kCellTextRight ? r.x + (r.width - tw - 2) : r.x + (r.width - tw) / 2;
        if (nx > r.x) {
            r.x = nx;
            r.width = tw;
            // Wrapping compares widths rounded up, while tw is rounded to nearest: a title 40.4
            // wide gives tw 40 but needs 41, and would break in two. Two extra pixels on each side
            // keep it on one line.
            if ((options & kCellTextWrap) && alignment == kCellTextCentre) {
                r.x = nx - 2;
                r.width = tw + 4;
            }
        }
    }
    if (icon) {
        const GSIntRect square = GetLeadingSquare(r);
        const GSIntRect drawn = FitPictureInRect(*icon, square);
        if (!IsEmptyIntRect(drawn))
            drawing->DrawPictureIntRect(*icon, nullptr, drawn, nullptr, enabled ? 1.0f : 0.5f);
        if ((options & kCellTextFrameIcon) && enabled) {
            drawing->SetDrawMode(1);
            drawing->SetLineColor(GetUIFrameColorDefault());
            drawing->SetSolidLineWidth(1.0f);
            // The half-pixel offset and the size less one run the frame through the centres of the
            // picture's outermost pixels: x 10 and width 16 give 10.5 to 25.5.
            drawing->FrameRect(
                GSFloatRect{drawn.x + 0.5f, drawn.y + 0.5f, float(drawn.width - 1), float(drawn.height - 1)});
        }
        const std::int32_t gap = ScaleForUI(4);
        r.x += square.width + gap;
        r.width -= square.width + gap;
    }
    // Filled after the icon has been taken off, so the background lies behind the title part only.
    if (background.GetAlpha() != 0.0f) {
        drawing->SetFillColor(background);
        drawing->FillRect(ToFloatRect(r));
    }
    std::int16_t fitted = 1;
    if (title.HasText()) {
        // Saved because a disabled title sets the drawing's opacity to one half; it is put back
        // once the title is done.
        const float opacity = drawing->GetOpacity();
        const std::int32_t ty = r.y + (r.height - th) / 2;
        if (!enabled)
            drawing->SetOpacity(0.5f);
        drawing->SetTextColor(textColor);
        drawing->SetFont(DrawingFontFor(font));
        if (options & (kCellTextTruncateEnd | kCellTextTruncateMiddle)) {
            // A title of one line whose whole width fits is drawn whole, as breaking it into lines
            // would find (the widths of its prefixes only grow); others are broken to see.
            const float dots = MeasureCellText(font, Ellipsis());
            bool whole = !HasLineBreak(title) && std::ceil(MeasureCellText(font, title)) <= float(r.width);
            if (!whole) {
                GSTextLines lines;
                BreakTextLines(r.width, font, title, 0, lines);
                whole = lines.Count() > 0 && lines.ends[0] >= title.Length();
            }
            if (whole) {
                DrawTextAt(drawing, r.x, ty, title);
            } else if (dots < float(r.width)) {
                // Room left for text beside the dots, which are rounded up so the result cannot be
                // too wide: width 60 with dots 9.5 wide leaves 50.
                const std::int32_t avail = r.width - std::int32_t(std::ceil(dots));
                GSString shown;
                if (options & kCellTextTruncateEnd) {
                    shown = FitStringToWidth(font, title, avail, 1);
                    shown += Ellipsis();
                } else {
                    shown = FitStringToWidth(font, title, avail / 2, 1);
                    // The end gets whatever the beginning did not use. With 50 available, the
                    // beginning may take 25; if whole characters fill only 22 of that, the end may
                    // take 28.
                    const std::int32_t rest = avail - std::int32_t(std::ceil(TextWidth(font, shown)));
                    const GSString suffix = FitStringToWidth(font, title, rest, 0);
                    shown += Ellipsis();
                    shown += suffix;
                }
                DrawTextAt(drawing, r.x, ty, shown);
                fitted = 0;
            } else {
                // Not even the dots fit, so nothing is drawn and the title is reported as cut.
                fitted = 0;
            }
        } else {
            // The block of an aligned title is as wide as the rounded measured title, but its
            // glyphs' ink may reach a column or two further: the clip runs on to the rectangle's
            // right edge so that only what lies outside the rectangle is cut.
            GSIntRect clipRect = r;
            clipRect.width = std::max(r.width, rect.x + rect.width - r.x);
            ClipScope clip(drawing, clipRect);
            if (options & kCellTextWrap) {
                (void)DrawWrappedText(drawing, r, font, title, alignment, 2, 0, 0, 0, &fitted);
            } else {
                DrawTextAt(drawing, r.x, ty, title);
                // The title is measured only when the caller asks whether it fits.
                fitted = fits ? (float(r.width) >= MeasureCellText(font, title) ? 1 : 0) : 1;
            }
        }
        drawing->SetOpacity(opacity);
    }
    if (fits)
        *fits = fitted;
    return r;
}

void DrawLabelShrunkToWidth(GSDrawing* drawing, const GSIntRect& rect, const GSString& text)
{
    GSFont font = GSFont::GetStandardFont();
    const std::int32_t avail = rect.width - ScaleForUI(2);
    const float tw = TextWidth(font, text);
    GSDrawingFont drawn(font);
    // Shrinks only, in proportion to the width: size 12 with 50 available for a text 80 wide
    // becomes 7.5. Taking at least 1 keeps the size positive in a very narrow rectangle, and the
    // test on tw prevents a division by zero.
    if (float(avail) < tw && tw > 0.0f)
        drawn = drawn.WithSizeAndScale(drawn.GetSize() * float(std::max(avail, 1)) / tw,
                                       drawn.GetHorizontalScale());
    drawing->SetFont(drawn);
    const std::int32_t rop = drawing->GetROPMode();
    drawing->SetROPMode(29);
    drawing->SetTextColor(GSColor(GSColor::kGrey, 128, 255, 0, 0, 0));
    DrawTextAt(drawing, rect.x, rect.y, text);
    // Only the raster mode is put back; the font and text colour set here stay in the drawing.
    drawing->SetROPMode(rop);
}

// Uses the font already set in the drawing and splits at line feeds only, without wrapping. Empty
// lines still move down a step: "a", an empty line and "b" from y 10 with step 12 put "b" at 34.
void DrawTextLinesAtStep(GSDrawing* drawing, GSTPoint<std::int32_t> point, std::int32_t step,
                         const GSColor& color, const GSString& text)
{
    drawing->SetTextColor(color);
    const char* bytes = text.CString();
    const std::int64_t length = text.Length();
    std::int64_t start = 0;
    while (start <= length) {
        std::int64_t end = start;
        while (end < length && bytes[end] != '\n')
            ++end;
        if (end > start)
            DrawTextAt(drawing, point.x, point.y, text.Substring(start, end - start));
        if (end >= length)
            break;
        point.y += step;
        start = end + 1;
    }
}

GSString FormatByteSize(std::int64_t bytes)
{
    static const char* const units[] = {"Byte", "KB", "MB", "GB", "TB"};
    const std::uint64_t n = bytes < 0 ? 0 : std::uint64_t(bytes);
    int k = 0;
    std::uint64_t q;
    char buffer[64];
    if (n < 1024) {
        k = 0;
        q = n;
    } else {
        k = 1;
        // k ends as the largest unit that leaves at least 1. A 64-bit count shifted by 60 is below
        // 1024, so the loop stops at 6 at the latest and the shift stays below the width of the
        // type.
        while (k < 7 && (n >> (10 * k)) >= 1024)
            ++k;
        q = n >> (10 * k);
    }
    // Testing k here also protects the other branch, which shifts by 10 * (k - 1) and needs k of
    // at least 1. That branch takes the count in the next smaller unit and divides by 1024 to get
    // the fraction.
    if (q > 99 || k == 0)
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(q));
    else
        std::snprintf(buffer, sizeof buffer, q < 10 ? "%1.2f" : "%2.1f",
                      double(n >> (10 * (k - 1))) / 1024.0);
    GSString text = GSString::FromUtf8(buffer);
    text += GSString(" ");
    if (k <= 4)
        text += GSString::FromUtf8(units[k]);
    return text;
}

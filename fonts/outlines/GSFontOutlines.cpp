// Glyph and text outlines, and the placement of glyphs for the layout.

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/system/GSSystemFont.h"
#include "fonts/value/GSFont.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

bool IsControlCharacter(std::uint32_t code)
{
    return code < 32 || code == 0xAD || code == 0x200B;
}

} // namespace

GSStatus GSFont::GetTextOutline(const GSString& text, GSGlyphOutline& outline, bool baseline)
{
    outline.Clear();
    GetMetrics();
    GSLogFont logFont = m_logFont;
    logFont.lfWidth = 0;
    if (m_metrics.size < kReferenceHeight)
        logFont.lfHeight = -static_cast<std::int32_t>(kReferenceHeight);
    GSSystemFont font;
    if (CreateSystemFont(logFont, font) != 0)
        return 1;
    std::int64_t units = text.ToUTF16(0, text.Length(), nullptr, 0);
    std::u16string wide(static_cast<std::size_t>(units > 0 ? units : 0), u'\0');
    if (units > 0)
        units = text.ToUTF16(0, text.Length(), wide.data(), units);
    if (font.AppendTextOutline(wide.data(), units > 0 ? units : 0, baseline, outline) != 0)
        return 1;
    float m = m_metrics.size / static_cast<float>(std::abs(logFont.lfHeight));
    outline.ScaleAndOffset(m * m_metrics.horizontalScale, m, 0.0f, 0.0f);
    return 0;
}

GSStatus GSFont::GetGlyphOutline(std::uint32_t glyph, GSGlyphOutline& outline, bool baseline)
{
    (void)baseline; // the glyph's own outline is always relative to its baseline
    outline.Clear();
    GetMetrics();
    GSSystemFont font;
    if (CreateReferenceFont(font) != 0)
        return 1;
    if (font.AppendGlyphOutline(glyph, 0.0f, 0.0f, outline) != 0) {
        outline.Clear();
        return 1;
    }
    float m = m_metrics.size / kReferenceHeight;
    outline.ScaleAndOffset(m * m_metrics.horizontalScale, m, 0.0f, 0.0f);
    return 0;
}

bool GSFont::HasGlyphOutlines()
{
    return SupportsGlyphIndices();
}

std::shared_ptr<GSSystemFace> GSFont::GetSystemFace()
{
    GetMetrics();
    GSSystemFont font;
    if (CreateReferenceFont(font) != 0)
        return nullptr;
    return font.GetFace();
}

bool GSFont::SupportsGlyphIndices()
{
    GetMetrics();
    GSSystemFont font;
    return CreateSystemFont(m_logFont, font) == 0;
}

GSString GSFont::DecodeText(const GSString& text, std::int64_t start, std::int64_t length)
{
    GSRange range = ClampTextRange(text, start, length);
    start = range.location;
    length = range.length;
    GSString decoded;
    if (length == 0)
        return decoded;
    if (text.Encoding() == GSString::kUTF8)
        return text.Substring(start, length);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.CString()) + start;
    std::int8_t mark = m_logFont.lfCharSet == 77 ? GSString::kMacRoman : GSString::kWindows1252;
    for (std::int64_t i = 0; i < length; ++i) {
        // A symbol font's bytes are its own codes; other text is read in its 8-bit code page.
        std::uint32_t code = bytes[i];
        if (m_logFont.lfCharSet != GSLogFont::kSymbolCharSet) {
            GSString one(reinterpret_cast<const char*>(bytes + i), 1, mark);
            one.SetEncoding(mark);
            code = one.CharAt(0);
            if (code == 0)
                code = bytes[i];
        }
        (void)decoded.AppendUnicodeChar(code);
    }
    return decoded;
}

void GSFont::PlaceGlyphs(GSRange range, const GSString& text, bool ligatures, GSGlyphEntry* records)
{
    std::int64_t total = text.Length();
    if (!records || range.length <= 0 || range.location < 0 || range.location >= total)
        return;
    GetMetrics();
    GSLogFont logFont = m_logFont;
    float factor = 1.0f;
    if (IsReferenceMeasuring() && m_metrics.size < kReferenceHeight) {
        logFont.lfHeight = -static_cast<std::int32_t>(kReferenceHeight);
        logFont.lfWidth = 0;
        factor = m_metrics.size * m_metrics.horizontalScale / kReferenceHeight;
    }
    GSSystemFont font;
    if (CreateSystemFont(logFont, font) != 0)
        return;

    // The range widened to whole UTF-8 characters.
    std::int64_t start = text.SequenceStart(range.location);
    std::int64_t last = std::min(range.End(), total) - 1;
    std::int64_t lastStart = text.SequenceStart(last);
    std::int64_t end = std::min(total, lastStart + text.CharacterByteCount(lastStart));
    if (end <= start)
        return;
    const char* bytes = text.CString();
    // Every byte starts as a continuation; the first byte of each cluster is filled below. The
    // layout's own fields (spacing, position, offset) are left alone.
    for (std::int64_t b = start; b < end; ++b) {
        GSGlyphEntry& record = records[b];
        record.glyph = GSGlyphEntry::kContinuation;
        record.advance = record.kerning = 0.0f;
        record.inkLeft = record.inkBottom = record.inkWidth = record.inkHeight = 0.0f;
    }

    std::shared_ptr<const GSShapedRun> shaped = font.GetFace()->Shape(bytes + start, end - start, ligatures);
    const GSShapedRun& glyphs = *shaped;
    // The width and box of the glyphs met, looked up once per glyph in a small table by glyph
    // number: running text repeats a few dozen glyphs.
    struct Measured
    {
        std::uint32_t glyph = UINT32_MAX;
        std::int32_t width = 0;
        GSStatus boxStatus = 1;
        GSGlyphMetrics box;
    };
    constexpr std::size_t kMeasuredSlots = 128;
    Measured measured[kMeasuredSlots];
    auto measure = [&](std::uint32_t glyph) -> const Measured& {
        Measured& slot = measured[glyph % kMeasuredSlots];
        if (slot.glyph != glyph) {
            slot.glyph = glyph;
            slot.width = font.GetGlyphWidth(glyph);
            slot.boxStatus = font.GetGlyphMetrics(glyph, slot.box);
        }
        return slot;
    };
    // The record of the glyph placed last: a mark that HarfBuzz moves sideways onto it borrows
    // the shift from its kerning.
    GSGlyphEntry* previous = nullptr;
    std::size_t i = 0;
    while (i < glyphs.size()) {
        // One cluster: the glyphs that share a first character.
        std::uint32_t cluster = glyphs[i].cluster;
        std::size_t next = i;
        std::int64_t placement = 0;
        while (next < glyphs.size() && glyphs[next].cluster == cluster) {
            placement += font.ScaleX(glyphs[next].advance);
            ++next;
        }
        std::int64_t at = start + cluster;
        if (at >= end) {
            i = next;
            continue;
        }
        const auto first = static_cast<unsigned char>(bytes[at]);
        std::uint32_t code = first;
        if (first >= 0x80) {
            std::int64_t after = 0;
            code = text.CharAt(at, &after);
        }
        GSGlyphEntry& record = records[at];
        if (IsControlCharacter(code)) {
            record.glyph = GSGlyphEntry::kControl;
        } else {
            std::uint32_t glyph = glyphs[i].glyph;
            const Measured& m = measure(glyph);
            std::int32_t width = m.width;
            record.glyph = static_cast<std::int32_t>(glyph);
            record.advance = static_cast<float>(width) * factor;
            record.kerning = static_cast<float>(placement - width) * factor;
            if (m.boxStatus == 0) {
                const GSGlyphMetrics& box = m.box;
                record.inkLeft = static_cast<float>(box.gmptGlyphOrigin.x) * factor;
                record.inkBottom = static_cast<float>(box.gmptGlyphOrigin.y - box.gmBlackBoxY) * factor;
                record.inkWidth = static_cast<float>(box.gmBlackBoxX) * factor;
                record.inkHeight = static_cast<float>(box.gmBlackBoxY) * factor;
            }
            // A glyph that placement moves off its pen position (a mark set on the base before
            // it, in a cluster of its own): the vertical shift goes to the record's offset; the
            // sideways shift moves the pen by that much before the glyph (the glyph before takes
            // it in its kerning) and back after it, so that the glyphs after it stay where they
            // are. In a right-to-left run the pen walks the other way and the mark sits over its
            // base as it is drawn, so only the vertical shift is kept there.
            record.yOffset =
                glyphs[i].yOffset != 0 ? static_cast<float>(font.ScaleY(glyphs[i].yOffset)) * factor : 0.0f;
            const float shift =
                glyphs[i].xOffset != 0 ? static_cast<float>(font.ScaleX(glyphs[i].xOffset)) * factor : 0.0f;
            if (shift != 0.0f && previous && !glyphs[i].rightToLeft) {
                previous->kerning += shift;
                record.kerning -= shift;
            }
            previous = &record;
        }
        i = next;
    }
}

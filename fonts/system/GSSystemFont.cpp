// Created fonts: metrics, extents, glyph widths and outlines from the face's tables.

#include "fonts/system/GSSystemFont.h"

#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSSystemFonts.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns a font request into a sized font and answers measurements and outlines for it in pixels.
// Creation picks a face, from a named file or by matching the request, and derives from it a pixel
// size, a scale from font units to pixels and an extra horizontal stretch. The later queries read
// font-unit values from the shared face and pass them through those scales, so creation has to
// succeed first; without a face they return an error, zero or default values. Text is decoded from
// UTF-16 one character at a time, and its width is the sum of separately rounded glyph advances.
std::int32_t SaturateToInt32(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Halves round upwards, so 2.5 gives 3 and -2.5 gives -2. The comparisons are negated so that a
// NaN, which fails every comparison, returns INT32_MIN and never reaches the cast.
std::int32_t RoundPixel(double value)
{
    double rounded = std::floor(value + 0.5);
    if (!(rounded > -2147483648.0))
        return INT32_MIN;
    if (!(rounded < 2147483647.0))
        return INT32_MAX;
    return static_cast<std::int32_t>(rounded);
}

namespace {

// The code point at a position of UTF-16 text; an unpaired surrogate gives U+FFFD.
std::uint32_t NextCodePoint(const char16_t* text, std::int64_t count, std::int64_t& i)
{
    std::uint32_t unit = text[i++];
    if (unit >= 0xD800 && unit <= 0xDBFF && i < count && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[i++] - 0xDC00u);
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return 0xFFFD;
    return unit;
}

// The family class GDI reports in the high nibble of the pitch and family byte, from the face's
// PANOSE classification and, where that says nothing, its IBM family class.
std::uint8_t FamilyNibble(const GSFaceTables& t)
{
    if (t.fixedPitch)
        return 0x30;
    switch (t.panose[0]) {
    case 2: // Latin text: serif style 11-15 are the sans-serif styles
        if (t.panose[1] >= 11 && t.panose[1] <= 15)
            return 0x20;
        if (t.panose[1] >= 2 && t.panose[1] <= 10)
            return 0x10;
        // Serif styles 0 and 1 carry no usable class, so they fall through to the family class
        // below.
        break;
    case 3:
        return 0x40;
    case 4:
    case 5:
        return 0x50;
    default:
        break;
    }
    // The class is the high byte and the subclass the low one: 0x0805 gives 8, sans serif.
    switch (t.familyClass >> 8) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
        return 0x10;
    case 8:
        return 0x20;
    case 9:
    case 12:
        return 0x50;
    case 10:
        return 0x40;
    default:
        return 0;
    }
}

} // namespace

// A non-empty file name decides the face together with index; otherwise the request's name, weight
// and italic flag are matched, a weight of zero or less counting as 400. Returns 1 when no face
// can be opened.
GSStatus GSSystemFont::Create(const GSLogFont& logFont, const std::string* file, std::int32_t index)
{
    Release();
    std::shared_ptr<GSSystemFace> face;
    if (file && !file->empty()) {
        face = GSSystemFace::Open(*file, index);
    } else {
        std::string matched;
        std::int32_t matchedIndex = 0;
        if (MatchSystemFace(logFont.GetFaceName(), logFont.lfWeight > 0 ? logFont.lfWeight : 400,
                            logFont.lfItalic != 0, matched, matchedIndex))
            face = GSSystemFace::Open(matched, matchedIndex);
    }
    if (!face)
        return 1;
    m_face = std::move(face);
    m_logFont = logFont;
    // The sign of the height is dropped, so 20 and -20 give the same em size. INT32_MIN is handled
    // apart because its absolute value doesn't fit in 32 bits.
    m_ppem = logFont.lfHeight == INT32_MIN ? INT32_MAX : std::abs(logFont.lfHeight);
    const GSFaceTables& t = m_face->Tables();
    m_scale = t.unitsPerEm > 0 ? static_cast<double>(m_ppem) / t.unitsPerEm : 0.0;
    m_xStretch = 1.0;
    if (logFont.lfWidth > 0) {
        // A requested width is taken as the wanted average character width. With a natural average
        // of 10 pixels, lfWidth 15 stretches by 1.5; zero or a negative width keeps the natural
        // proportions.
        double average = (t.hasOS2 && t.xAvgCharWidth > 0 ? t.xAvgCharWidth : t.averageAdvance) * m_scale;
        if (average > 0.0)
            m_xStretch = logFont.lfWidth / average;
    }
    return 0;
}

std::int32_t GSSystemFont::ScaleY(double fontUnits) const
{
    return RoundPixel(fontUnits * m_scale);
}

std::int32_t GSSystemFont::ScaleX(double fontUnits) const
{
    return RoundPixel(fontUnits * m_scale * m_xStretch);
}

GSTextMetrics GSSystemFont::GetTextMetrics() const
{
    GSTextMetrics tm;
    if (!m_face)
        return tm;
    const GSFaceTables& t = m_face->Tables();
    std::int32_t ascent = t.hheaAscender;
    // The 'hhea' descender is negative below the baseline, while tmDescent counts downwards as a
    // positive number.
    std::int32_t descent = -t.hheaDescender;
    if (t.hasOS2 && t.winAscent + t.winDescent > 0) {
        ascent = t.winAscent;
        descent = t.winDescent;
    }
    tm.tmAscent = ScaleY(ascent);
    tm.tmDescent = ScaleY(descent);
    // Sums in 64 bits, held to the 32-bit range: huge sizes (from damaged files) saturate.
    tm.tmHeight = SaturateToInt32(static_cast<std::int64_t>(tm.tmAscent) + tm.tmDescent);
    tm.tmInternalLeading = SaturateToInt32(static_cast<std::int64_t>(tm.tmHeight) - m_ppem);
    // Only the part of the line gap that the chosen ascent and descent don't already cover
    // remains. With 'hhea' 800/-200, gap 90 and Windows values 850/210, that is 90 - (1060 - 1000)
    // = 30 units.
    double gap = t.hheaLineGap - ((ascent + descent) - (t.hheaAscender - t.hheaDescender));
    tm.tmExternalLeading = ScaleY(std::max(0.0, gap));
    tm.tmAveCharWidth = ScaleX(t.hasOS2 && t.xAvgCharWidth > 0 ? t.xAvgCharWidth : t.averageAdvance);
    tm.tmMaxCharWidth = ScaleX(t.advanceWidthMax);
    tm.tmWeight = t.hasOS2 && t.weightClass > 0 ? t.weightClass : ((t.macStyle & 1) ? 700 : 400);
    if (t.hasOS2) {
        std::uint32_t first = static_cast<std::uint32_t>(t.firstChar);
        std::uint32_t last = static_cast<std::uint32_t>(t.lastChar);
        // A symbol font maps its characters at 0xF000 up; it reports them as 8-bit codes.
        if (t.symbolMap && first >= 0xF000 && last >= first) {
            // A range of 0xF020 to 0xF1FF becomes 0x20 to 0xFF. The last >= first test keeps the
            // unsigned subtraction from wrapping.
            first -= 0xF000;
            last = std::min<std::uint32_t>(last - 0xF000, 0xFF);
        }
        tm.tmFirstChar = first;
        tm.tmLastChar = last;
        tm.tmDefaultChar = static_cast<std::uint32_t>(t.defaultChar);
        tm.tmBreakChar = static_cast<std::uint32_t>(t.breakChar);
    } else {
        tm.tmFirstChar = 0x20;
        tm.tmLastChar = 0xFFFF;
    }
    bool italic = (t.fsSelection & 1) != 0 || (t.macStyle & 2) != 0;
    tm.tmItalic = (italic || m_logFont.lfItalic) ? 1 : 0;
    tm.tmUnderlined = m_logFont.lfUnderline ? 1 : 0;
    tm.tmStruckOut = m_logFont.lfStrikeOut ? 1 : 0;
    // Bit 0 is set for variable pitch, despite GDI's name for it (TMPF_FIXED_PITCH); 2 marks a
    // vector font and 4 TrueType. A proportional sans-serif face gives 0x27, a fixed-pitch one
    // 0x36.
    tm.tmPitchAndFamily = static_cast<std::uint8_t>((t.fixedPitch ? 0 : 1) | 2 | 4 | FamilyNibble(t));
    tm.tmCharSet = t.symbolMap ? GSLogFont::kSymbolCharSet : GSLogFont::kAnsiCharSet;
    return tm;
}

GSStatus GSSystemFont::GetOutlineTextMetrics(GSOutlineTextMetrics& metrics) const
{
    metrics = GSOutlineTextMetrics();
    if (!m_face)
        return 1;
    const GSFaceTables& t = m_face->Tables();
    metrics.otmTextMetrics = GetTextMetrics();
    metrics.otmfsSelection = t.fsSelection;
    metrics.otmEMSquare = static_cast<std::uint32_t>(std::max(t.unitsPerEm, 0));
    metrics.otmAscent = ScaleY(t.typoAscender);
    // Keeps the font's sign, so it is normally negative, unlike tmDescent.
    metrics.otmDescent = ScaleY(t.typoDescender);
    metrics.otmLineGap = static_cast<std::uint32_t>(std::max(ScaleY(t.typoLineGap), 0));
    metrics.otmMacAscent = ScaleY(t.hheaAscender);
    metrics.otmMacDescent = ScaleY(t.hheaDescender);
    metrics.otmMacLineGap = static_cast<std::uint32_t>(std::max(ScaleY(t.hheaLineGap), 0));
    metrics.otmsUnderscoreSize = ScaleY(t.underlineThickness);
    metrics.otmsUnderscorePosition = ScaleY(t.underlinePosition);
    return 0;
}

// Each advance is rounded before it is added, without kerning, which matches the pen steps of
// AppendTextOutline. Ten glyphs of 8.9 pixels measure 90, not 89. Empty text has zero width but
// the full line height.
GSTSize<std::int32_t> GSSystemFont::GetTextExtent(const char16_t* text, std::int64_t count) const
{
    GSTSize<std::int32_t> extent;
    if (!m_face)
        return extent;
    std::int64_t width = 0;
    for (std::int64_t i = 0; i < count;)
        width += GetGlyphWidth(m_face->GetGlyph(NextCodePoint(text, count, i)));
    extent.width = static_cast<std::int32_t>(std::clamp<std::int64_t>(width, INT32_MIN, INT32_MAX));
    extent.height = GetTextMetrics().tmHeight;
    return extent;
}

std::int32_t GSSystemFont::GetGlyphWidth(std::uint32_t glyph) const
{
    return m_face ? ScaleX(m_face->GetAdvance(glyph)) : 0;
}

GSStatus GSSystemFont::GetCharABCWidths(std::uint32_t codePoint, GSABCWidths& widths) const
{
    if (!m_face)
        return 1;
    // An unmapped character is glyph 0, so it reports that glyph's widths.
    return GetGlyphABCWidths(m_face->GetGlyph(codePoint), widths);
}

GSStatus GSSystemFont::GetGlyphABCWidths(std::uint32_t glyph, GSABCWidths& widths) const
{
    widths = GSABCWidths();
    // A glyph number past the face's last glyph has no widths.
    if (!m_face || glyph >= static_cast<std::uint32_t>(std::max(m_face->Tables().numGlyphs, 0)))
        return 1;
    std::int32_t advance = GetGlyphWidth(glyph);
    GSGlyphBounds bounds = m_face->GetBounds(glyph);
    if (!bounds.IsEmpty()) {
        widths.abcA = ScaleX(bounds.xMin);
        widths.abcB = std::max(ScaleX(bounds.xMax) - widths.abcA, 0);
    }
    // C is the remainder, so A + B + C equals the advance even after rounding. Advance 10 with a
    // box from 1 to 12 gives 1, 11 and -2, the negative C being overhang; a glyph without a box
    // has its whole advance in C.
    widths.abcC = advance - widths.abcA - widths.abcB;
    return 0;
}

GSStatus GSSystemFont::GetGlyphMetrics(std::uint32_t glyph, GSGlyphMetrics& metrics) const
{
    metrics = GSGlyphMetrics();
    if (!m_face)
        return 1;
    metrics.gmCellIncX = GetGlyphWidth(glyph);
    GSGlyphBounds bounds = m_face->GetBounds(glyph);
    if (bounds.IsEmpty())
        return 0;
    double xs = GetHorizontalScale();
    // Rounding outwards makes the box cover every pixel the outline touches: 1.2 to 7.1 becomes 1
    // to 8, width 7.
    auto left = static_cast<std::int32_t>(std::floor(bounds.xMin * xs));
    auto right = static_cast<std::int32_t>(std::ceil(bounds.xMax * xs));
    auto bottom = static_cast<std::int32_t>(std::floor(bounds.yMin * m_scale));
    auto top = static_cast<std::int32_t>(std::ceil(bounds.yMax * m_scale));
    metrics.gmBlackBoxX = right - left;
    metrics.gmBlackBoxY = top - bottom;
    metrics.gmptGlyphOrigin = {left, top};
    return 0;
}

GSStatus GSSystemFont::AppendGlyphOutline(std::uint32_t glyph, float dx, float dy,
                                          GSGlyphOutline& outline) const
{
    if (!m_face)
        return 1;
    // The outline already comes at m_ppem, so only the horizontal stretch is left to apply.
    return m_face->AppendOutline(glyph, m_ppem, static_cast<float>(m_xStretch), dx, dy, outline);
}

GSStatus GSSystemFont::AppendTextOutline(const char16_t* text, std::int64_t count, bool baseline,
                                         GSGlyphOutline& outline) const
{
    if (!m_face)
        return 1;
    // With y growing downwards, starting at the ascent puts the top of the line at 0 instead of
    // the baseline.
    float y = baseline ? 0.0f : static_cast<float>(GetTextMetrics().tmAscent);
    std::int64_t x = 0;
    for (std::int64_t i = 0; i < count;) {
        std::uint32_t glyph = m_face->GetGlyph(NextCodePoint(text, count, i));
        // A glyph without an outline form (a bitmap glyph) leaves a gap, as an empty one does.
        GSGlyphOutline glyphOutline;
        if (AppendGlyphOutline(glyph, static_cast<float>(x), y, glyphOutline) == 0)
            outline.Append(glyphOutline, 0.0f, 0.0f);
        // The pen moves on even when the glyph gave no outline, so later glyphs keep their places.
        x += GetGlyphWidth(glyph);
    }
    return 0;
}

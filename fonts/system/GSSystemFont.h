#pragma once
// A font created from a logical font description, as the measuring, outline and placement code
// uses it: one face at a number of pixels per em, optionally widened or narrowed horizontally.
//
// Its figures follow one rule, derived from the face's own tables, with ppem = |lfHeight|,
// s = ppem / unitsPerEm and R(x) = floor(x + 0.5):
//   ascent R(usWinAscent s), descent R(usWinDescent s), height their sum, internal leading
//   height - ppem, external leading R(max(0, hhea.lineGap - ((winAscent + winDescent) -
//   (hhea.ascender - hhea.descender))) s), average width R(xAvgCharWidth s), weight
//   usWeightClass; without an 'OS/2' table the 'hhea' ascender and descender stand in.
//   Text extents are the sums of the unhinted advances, each rounded, without kerning.
//   Outlines are unhinted at the font's ppem.
// A description with lfWidth > 0 stretches the font horizontally so that its average width
// becomes lfWidth; every horizontal figure is scaled by that factor.

#include "fonts/system/GSLogFont.h"
#include "fonts/system/GSSystemFace.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>
#include <memory>
#include <string>

class GSGlyphOutline;

// The text metrics of a created font (the fields of the Windows text metrics record).
struct GSTextMetrics
{
    std::int32_t tmHeight = 0;
    std::int32_t tmAscent = 0;
    std::int32_t tmDescent = 0;
    std::int32_t tmInternalLeading = 0;
    std::int32_t tmExternalLeading = 0;
    std::int32_t tmAveCharWidth = 0;
    std::int32_t tmMaxCharWidth = 0;
    std::int32_t tmWeight = 0;
    std::int32_t tmOverhang = 0;
    std::int32_t tmDigitizedAspectX = 96;
    std::int32_t tmDigitizedAspectY = 96;
    std::uint32_t tmFirstChar = 0;
    std::uint32_t tmLastChar = 0;
    std::uint32_t tmDefaultChar = 0;
    std::uint32_t tmBreakChar = 32;
    std::uint8_t tmItalic = 0;
    std::uint8_t tmUnderlined = 0;
    std::uint8_t tmStruckOut = 0;
    // Bit 0 set: variable pitch; bits 1-2: an outline font; high nibble: the family class
    // (0x10 roman, 0x20 swiss, 0x30 modern, 0x40 script, 0x50 decorative).
    std::uint8_t tmPitchAndFamily = 0;
    std::uint8_t tmCharSet = 0;
};

// The outline text metrics (the fields the program reads of the Windows record).
struct GSOutlineTextMetrics
{
    GSTextMetrics otmTextMetrics;
    std::uint32_t otmfsSelection = 0;
    std::uint32_t otmEMSquare = 0;
    std::int32_t otmAscent = 0;
    std::int32_t otmDescent = 0;
    std::uint32_t otmLineGap = 0;
    std::int32_t otmMacAscent = 0;
    std::int32_t otmMacDescent = 0; // negative below the baseline
    std::uint32_t otmMacLineGap = 0;
    std::int32_t otmsUnderscoreSize = 0;
    std::int32_t otmsUnderscorePosition = 0; // negative below the baseline
};

// The three widths of a glyph: the space before its black box, the box, the space after it.
struct GSABCWidths
{
    std::int32_t abcA = 0;
    std::int32_t abcB = 0;
    std::int32_t abcC = 0;
};

// A glyph's black box in whole pixels: its size, and its top-left corner relative to the
// glyph's origin (y up), with the advance.
struct GSGlyphMetrics
{
    std::int32_t gmBlackBoxX = 0;
    std::int32_t gmBlackBoxY = 0;
    GSTPoint<std::int32_t> gmptGlyphOrigin;
    std::int32_t gmCellIncX = 0;
};

class GSSystemFont
{
public:
    GSSystemFont() = default;

    // Creates the font: the face of the given file and index when a file is given (the face
    // the font resolved to), else the face fontconfig picks for the description's face name,
    // weight and italic switch. 1 when no face can be opened (the font stays empty).
    GSStatus Create(const GSLogFont& logFont, const std::string* file = nullptr, std::int32_t index = 0);
    void Release() { *this = GSSystemFont(); }
    bool IsCreated() const { return m_face != nullptr; }

    const std::shared_ptr<GSSystemFace>& GetFace() const { return m_face; }
    std::int32_t GetPixelsPerEm() const { return m_ppem; }
    // Pixels per font unit, vertically and horizontally.
    double GetScale() const { return m_scale; }
    double GetHorizontalScale() const { return m_scale * m_xStretch; }

    // Font units to whole pixels, R(v s) and R(v s stretch).
    std::int32_t ScaleY(double fontUnits) const;
    std::int32_t ScaleX(double fontUnits) const;

    GSTextMetrics GetTextMetrics() const;
    // 0 with the outline metrics; 1 for an empty font.
    GSStatus GetOutlineTextMetrics(GSOutlineTextMetrics& metrics) const;

    // The extent of UTF-16 text: the sum of the rounded advances, and the font's height.
    GSTSize<std::int32_t> GetTextExtent(const char16_t* text, std::int64_t count) const;
    // The widths of the character's glyph (a code point) or of a glyph; 1 for an empty font and
    // for a glyph number the face does not have.
    GSStatus GetCharABCWidths(std::uint32_t codePoint, GSABCWidths& widths) const;
    GSStatus GetGlyphABCWidths(std::uint32_t glyph, GSABCWidths& widths) const;
    // The rounded advance of a glyph.
    std::int32_t GetGlyphWidth(std::uint32_t glyph) const;
    // The glyph's black box; 1 for an empty font.
    GSStatus GetGlyphMetrics(std::uint32_t glyph, GSGlyphMetrics& metrics) const;

    // The glyph's outline with its origin at (dx, dy), y down (so the baseline lies at dy).
    GSStatus AppendGlyphOutline(std::uint32_t glyph, float dx, float dy, GSGlyphOutline& outline) const;
    // The outline of UTF-16 text written from (0, 0), glyph after glyph at the rounded advances:
    // with baseline set y = 0 is the baseline, otherwise the top of the text cell.
    GSStatus AppendTextOutline(const char16_t* text, std::int64_t count, bool baseline,
                               GSGlyphOutline& outline) const;

private:
    std::shared_ptr<GSSystemFace> m_face;
    GSLogFont m_logFont;
    std::int32_t m_ppem = 0;
    double m_scale = 0.0;
    double m_xStretch = 1.0;
};

// R(x) = floor(x + 0.5), the rounding of every pixel figure of the created fonts.
std::int32_t RoundPixel(double value);

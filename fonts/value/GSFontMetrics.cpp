// Font metrics, measuring contexts, text and glyph measuring, and the interface fonts.

#include "fonts/catalogue/GSFontInfo.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/system/GSSystemFont.h"
#include "fonts/system/GSSystemFonts.h"
#include "fonts/value/GSFont.h"
#include "fonts/value/GSFontDC.h"

#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// A logical width in whole units, rounded as the back ends round (floor(v + 0.49)); widths beyond
// the 32-bit range (from huge sizes or scales) are held at its ends, and NaN gives 0.
std::int32_t WidthUnits(float value)
{
    // An exact half goes down: 7.5 gives 7, while 7.6 gives 8.
    const float rounded = std::floor(value + 0.49f);
    if (std::isnan(rounded))
        return 0;
    // The limit is 2^31 because a float cannot hold 2147483647 exactly; casting a value at or
    // above it would be undefined.
    if (rounded >= 2147483648.0f)
        return 2147483647;
    if (rounded <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(rounded);
}

} // namespace
#include <vector>

namespace {

// Converts the whole text to UTF-16 (no length limit: long texts are measured whole).
std::u16string WideText(const GSString& text)
{
    std::u16string wide;
    // The call without a buffer returns the units needed; the second fills the string, and the
    // last resize trims it to what was written.
    std::int64_t units = text.ToUTF16(0, text.Length(), nullptr, 0);
    if (units <= 0)
        return wide;
    wide.resize(static_cast<std::size_t>(units));
    units = text.ToUTF16(0, text.Length(), wide.data(), units);
    wide.resize(static_cast<std::size_t>(units));
    return wide;
}

// The code point of the first and of the last UTF-16 unit (pairs joined).
std::uint32_t FirstCodePoint(const std::u16string& text)
{
    // The text must not be empty; MeasureTextIn returns before this for empty text.
    std::uint32_t unit = text[0];
    // A pair such as D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = 0x1F600; an unpaired surrogate
    // is returned as it stands.
    if (unit >= 0xD800 && unit <= 0xDBFF && text.size() > 1 && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (text[1] - 0xDC00u);
    return unit;
}

std::uint32_t LastCodePoint(const std::u16string& text)
{
    std::size_t n = text.size();
    std::uint32_t unit = text[n - 1];
    if (unit >= 0xDC00 && unit <= 0xDFFF && n > 1 && text[n - 2] >= 0xD800 && text[n - 2] <= 0xDBFF)
        return 0x10000 + ((text[n - 2] - 0xD800u) << 10) + (unit - 0xDC00);
    return unit;
}

float RoundHalfDown(float value)
{
    return std::floor(value + 0.49f);
}

GSTPoint<float> RoundedPair(GSTPoint<float> pair)
{
    // Snapping already takes fractions up, so 12.3 becomes 13 here and the rounding below leaves
    // it at 13.
    pair = SnapToInteger(pair, 0.00001f);
    return {RoundHalfDown(pair.x), RoundHalfDown(pair.y)};
}

} // namespace

// Goes up to the next whole number unless the value lies less than tolerance above one, which
// absorbs float noise: with tolerance 0.01, 4.005 gives 4 and 4.2 gives 5.
GSTPoint<float> SnapToInteger(GSTPoint<float> pair, float tolerance)
{
    auto snap = [tolerance](float v) {
        float below = std::floor(v);
        return v - below < tolerance ? below : std::ceil(v);
    };
    return {snap(pair.x), snap(pair.y)};
}

// A face that names a file is created from that file and index; otherwise the logical font alone
// decides. m_face is used as it stands and is not looked up here.
GSStatus GSFont::CreateSystemFont(const GSLogFont& logFont, GSSystemFont& font)
{
    if (m_face && !m_face->GetFile().empty())
        return font.Create(logFont, &m_face->GetFile(), m_face->GetFileIndex());
    return font.Create(logFont);
}

// ---- metrics -----------------------------------------------------------------------------------------

const GSFontMetrics& GSFont::GetMetrics()
{
    // Metrics are computed on first use and kept until marked invalid. Callers get a reference to
    // the member, so a later recomputation changes the figures they see.
    if (m_metricsValid == 0) {
        RecomputeMetrics();
        m_metricsValid = 1;
    }
    return m_metrics;
}

// Creates the font at its natural width, at the reference height if the font measures that way,
// and lets SetMetricsFrom convert the figures. The height is changed only for the duration, while
// the width may end up different because it follows the horizontal scale.
void GSFont::RecomputeMetrics()
{
    bool gdiOnly = PrepareDefaultFace(true) != 0;
    std::int32_t savedWidth = m_logFont.lfWidth;
    std::int32_t savedHeight = m_logFont.lfHeight;
    bool reference = IsReferenceMeasuring();
    if (reference)
        m_logFont.lfHeight = -static_cast<std::int32_t>(kReferenceHeight);
    // Width 0 asks for the face's own proportions, so the average width read back is unstretched
    // and can be compared with savedWidth.
    m_logFont.lfWidth = 0;
    GSSystemFont font;
    GSOutlineTextMetrics metrics;
    bool haveOutline = false;
    if (CreateSystemFont(m_logFont, font) == 0) {
        haveOutline = font.GetOutlineTextMetrics(metrics) == 0;
        if (haveOutline)
            SetMetricsFrom(metrics, savedWidth, true, gdiOnly);
        // Outline figures without an ascent or descent are overwritten from the plain text
        // metrics. Size and weight are filled in only while unset, so values taken by the first
        // pass survive the second.
        if (!haveOutline || metrics.otmTextMetrics.tmAscent == 0 || metrics.otmTextMetrics.tmDescent == 0) {
            GSOutlineTextMetrics textOnly;
            textOnly.otmTextMetrics = font.GetTextMetrics();
            SetMetricsFrom(textOnly, savedWidth, false, gdiOnly);
        }
    } else {
        // No font at all: the figures a font without metrics has.
        SetMetricsFrom(GSOutlineTextMetrics(), savedWidth, false, gdiOnly);
    }
    // This must follow SetMetricsFrom, which divides by the height the font was measured at.
    if (reference)
        m_logFont.lfHeight = savedHeight;
    // The scale may only now have been derived from the old width: 12 over an average of 8 gives
    // 1.5, and the width returns to 12.
    if (std::fabs(m_metrics.horizontalScale - 1.0f) > 0.00001f)
        m_logFont.lfWidth = WidthUnits(m_metrics.averageCharWidth * m_metrics.horizontalScale);
}

// Converts measured figures to the font's size and stores them. Catalogue ratios take precedence
// for ascent, descent and leading; the measured values serve when there are none or when gdi rules
// them out.
void GSFont::SetMetricsFrom(const GSOutlineTextMetrics& o, std::int32_t previousWidth, bool haveOutline,
                            bool gdiOnly)
{
    const GSTextMetrics& t = o.otmTextMetrics;
    float e = 1.0f;
    // Brings figures from the measured height to the font's size. If lfHeight is -1000 and the
    // size 12, e is 0.012 and an ascent of 900 becomes 10.8. The height is negative here, hence
    // the sign change.
    if (IsReferenceMeasuring() && m_logFont.lfHeight != 0)
        e = m_metrics.size / static_cast<float>(-m_logFont.lfHeight);
    if (m_metrics.size <= 0.0f)
        m_metrics.size = static_cast<float>(t.tmHeight) * e;
    float average = static_cast<float>(t.tmAveCharWidth) * e;
    // An explicit scale decides the width; with a scale of 1, a width given earlier decides the
    // scale instead.
    if (std::fabs(m_metrics.horizontalScale - 1.0f) > 0.00001f)
        m_logFont.lfWidth = WidthUnits(std::fabs(m_metrics.horizontalScale) * average);
    else if (previousWidth != 0 && average > 0.0f)
        m_metrics.horizontalScale = static_cast<float>(previousWidth) / average;

    float ascent = 0.0f;
    m_metrics.capHeight = 0.0f;
    bool gdi = gdiOnly || ((m_metrics.flags & kNoName) != 0 && e == 1.0f);
    if (!gdi) {
        GSFontInfo* face = GetFace();
        if (face && face->GetAscenderRatio() != 0.0f) {
            ascent = m_metrics.size * face->GetAscenderRatio();
            m_metrics.descent = m_metrics.size * face->GetDescenderRatio();
            m_metrics.capHeight = m_metrics.size * face->GetCapHeightRatio();
            m_metrics.internalLeading = 0.0f;
            m_metrics.lineGap = m_metrics.size * face->GetLineGapRatio();
        }
    }
    m_metrics.macAscent = static_cast<float>(o.otmMacAscent) * e;
    // The Mac descent is negative below the baseline, unlike tmDescent, so it is negated to make
    // both positive downwards.
    m_metrics.macDescent = -static_cast<float>(o.otmMacDescent) * e;
    m_metrics.gdiAscent = static_cast<float>(t.tmAscent) * e;
    m_metrics.gdiDescent = static_cast<float>(t.tmDescent) * e;
    // Zero still means that no catalogue ratio was used.
    if (ascent == 0.0f) {
        if (gdi) {
            ascent = static_cast<float>(t.tmAscent) * e;
            m_metrics.descent = static_cast<float>(t.tmDescent) * e;
        } else if (haveOutline && std::abs(o.otmMacAscent - t.tmAscent) <= 1) {
            // The Mac pair is taken only when its ascent is within one unit of tmAscent: 900
            // against 901 passes, 900 against 905 falls back to the text metrics.
            ascent = static_cast<float>(o.otmMacAscent) * e;
            m_metrics.descent = -static_cast<float>(o.otmMacDescent) * e;
        } else {
            ascent = static_cast<float>(t.tmAscent) * e;
            m_metrics.descent = static_cast<float>(t.tmDescent) * e;
        }
        m_metrics.internalLeading = static_cast<float>(t.tmInternalLeading) * e;
        m_metrics.lineGap = static_cast<float>(t.tmExternalLeading) * e;
    }
    m_metrics.ascent = ascent;
    if (m_metrics.capHeight == 0.0f)
        m_metrics.capHeight = ascent;
    // A negative weight means unset. The measured one also goes into the logical font, so fonts
    // created later ask for the same weight.
    if (m_metrics.weight < 0) {
        m_metrics.weight = t.tmWeight;
        m_logFont.lfWeight = t.tmWeight;
    }
    m_metrics.firstChar = static_cast<std::int32_t>(t.tmFirstChar);
    m_metrics.lastChar = static_cast<std::int32_t>(t.tmLastChar);
    // In the Windows metrics this bit, despite its name TMPF_FIXED_PITCH, is set for variable
    // pitch, so a set bit clears the flag.
    if (t.tmPitchAndFamily & 1)
        m_metrics.flags &= ~kFixedPitch;
    else
        m_metrics.flags |= kFixedPitch;
    m_metrics.averageCharWidth = average;
    if (haveOutline) {
        m_metrics.underlineThickness = static_cast<float>(o.otmsUnderscoreSize) * e;
        m_metrics.underlinePosition = static_cast<float>(o.otmsUnderscorePosition) * e;
    } else {
        m_metrics.underlineThickness = m_metrics.size * 0.1f;
        m_metrics.underlinePosition = -m_metrics.size * 0.1f;
    }
    m_metrics.subscript[0] = 0.6f;
    m_metrics.subscript[1] = 0.0f;
    // Without outline figures the shift is based on the ascent instead of the descent; a descent
    // of 3 gives -1.2.
    m_metrics.subscript[2] = -0.4f * (haveOutline ? m_metrics.descent : ascent);
    m_metrics.superscript[0] = 0.6f;
    m_metrics.superscript[1] = 0.0f;
    m_metrics.superscript[2] = 0.4f * ascent;
    std::int32_t familyClass = 0;
    // The high four bits carry the GDI family; values not listed leave the class at 0.
    switch (t.tmPitchAndFamily & 0xF0) {
    case 0x10:
        familyClass = 4;
        break;
    case 0x20:
        familyClass = 16;
        break;
    case 0x30:
        familyClass = 2;
        break;
    case 0x40:
        familyClass = 8;
        break;
    case 0x50:
        familyClass = 1;
        break;
    default:
        break;
    }
    // The old class is masked out first, since the flags persist across recomputations.
    m_metrics.flags = (m_metrics.flags & ~kFamilyClassMask) | (familyClass << 8);
    if (t.tmCharSet == GSLogFont::kSymbolCharSet)
        m_metrics.flags |= kSymbolCharSet;
    else
        m_metrics.flags &= ~kSymbolCharSet;
}

float GSFont::GetLineHeight()
{
    const GSFontMetrics& m = GetMetrics();
    return m.ascent + m.descent + m.lineGap;
}

float GSFont::GetTextHeight()
{
    const GSFontMetrics& m = GetMetrics();
    return m.ascent + m.descent;
}

// ---- measuring contexts
// ------------------------------------------------------------------------------------

GSStatus GSFontDC::Open(GSFont& font, int mode)
{
    if (m_open)
        return 1;
    // Must come before the copy below: computing metrics can change the width and weight in the
    // logical font, and the size and horizontal scale read later.
    font.GetMetrics();
    m_logFont = font.GetLogFont();
    if (mode == kAsFontSays)
        mode = font.IsReferenceMeasuring() ? kReferenceHeight : kOwnHeight;
    m_verticalScale = 1.0f;
    m_horizontalScale = 1.0f;
    float size = font.GetSize();
    // Sizes at or above the reference height are measured as they are, with both scales at 1.
    if (mode != kOwnHeight && size < GSFont::kReferenceHeight) {
        m_logFont.lfHeight = -static_cast<std::int32_t>(GSFont::kReferenceHeight);
        // The stretch moves from the font into the horizontal scale: a size of a quarter of the
        // reference with a scale of 2 gives 0.25 vertically and 0.5 horizontally.
        m_logFont.lfWidth = 0;
        m_verticalScale = size / GSFont::kReferenceHeight;
        m_horizontalScale = m_verticalScale * font.GetHorizontalScale();
    }
    GSFontInfo* face = font.PeekFace();
    GSStatus status = (face && !face->GetFile().empty())
                          ? m_font.Create(m_logFont, &face->GetFile(), face->GetFileIndex())
                          : m_font.Create(m_logFont);
    // m_open stays false, so a later Open may try again and sets the log font and scales anew.
    if (status != 0)
        return 1;
    m_open = true;
    return 0;
}

GSStatus GSFontDC::EnsureOpen(GSFont& font, int mode)
{
    // An open context is kept without comparing its font or mode, so the owner must close it
    // before switching to another font.
    return m_open ? 0 : Open(font, mode);
}

void GSFontDC::Close()
{
    // A repeated call does nothing, which lets the destructor follow an explicit Close.
    if (!m_open)
        return;
    m_font.Release();
    m_open = false;
}

// ---- text and glyph measuring ---------------------------------------------------------------------------

GSTPoint<float> GSFont::MeasureTextIn(GSFontDC& context, const GSString& text, GSTPoint<float>* overhang)
{
    // Cleared first so that the early returns below leave no stale overhang.
    if (overhang)
        *overhang = {0.0f, 0.0f};
    if (!context.IsOpen())
        return {0.0f, 0.0f};
    // These are this font's figures while the extent comes from the context, so the context must
    // have been opened for this font.
    const GSFontMetrics& m = GetMetrics();
    std::u16string wide = WideText(text);
    if (wide.empty())
        return {0.0f, 0.0f};
    const GSSystemFont& font = context.GetSystemFont();
    const float vs = context.GetVerticalScale();
    const float hs = context.GetHorizontalScale();
    GSTSize<std::int32_t> extent = font.GetTextExtent(wide.data(), static_cast<std::int64_t>(wide.size()));
    float width = static_cast<float>(extent.width);
    // The extent is in context units, so the font's height is divided by vs to compare: 15 at 0.25
    // counts as 60, and the return scales it back to 15.
    float height =
        std::max(static_cast<float>(extent.height), vs > 0.0f ? (m.ascent + m.descent) / vs : 0.0f);
    if (overhang) {
        // Both ascents are already in font units, so no scale is applied.
        overhang->y = std::max(m.gdiAscent - m.ascent, 0.0f);
        GSABCWidths abc;
        // A negative A width means ink left of the origin: -3 adds 3 to the width and reports 3 *
        // hs as the overhang.
        if (font.GetCharABCWidths(FirstCodePoint(wide), abc) == 0 && abc.abcA < 0) {
            width += static_cast<float>(-abc.abcA);
            overhang->x = static_cast<float>(-abc.abcA) * hs;
        }
        // A negative C width is ink past the advance on the right. It is added only for text of
        // more than one UTF-16 unit.
        if (wide.size() > 1 && font.GetCharABCWidths(LastCodePoint(wide), abc) == 0 && abc.abcC < 0)
            width += static_cast<float>(-abc.abcC);
        // One more context unit is added whenever overhang is requested, so the same text measures
        // wider with it than without.
        width += 1.0f;
    }
    return {width * hs, height * vs};
}

GSTPoint<float> GSFont::MeasureTextInRounded(GSFontDC& context, const GSString& text,
                                             GSTPoint<float>* overhang)
{
    // Only the size is rounded; the overhang keeps its fractions.
    return RoundedPair(MeasureTextIn(context, text, overhang));
}

namespace {

// Measures with a context of the font's own, opened in a mode; (0, 0) and no overhang when the
// font cannot be created.
template <class Measure>
GSTPoint<float> WithOwnContext(GSFont& font, int mode, GSTPoint<float>* overhang, Measure&& measure)
{
    // The context lives for one measurement and its destructor releases the font. Loops over many
    // texts avoid creating a font each time by holding a context and calling the In variants.
    GSFontDC context;
    if (context.Open(font, mode) != 0) {
        if (overhang)
            *overhang = {0.0f, 0.0f};
        return {0.0f, 0.0f};
    }
    return measure(context);
}

} // namespace

GSTPoint<float> GSFont::MeasureText(const GSString& text, GSTPoint<float>* overhang)
{
    // Measured at the font's own height and then rounded, whereas MeasureTextExact follows the
    // reference-measuring bit and keeps fractions.
    return WithOwnContext(*this, GSFontDC::kOwnHeight, overhang,
                          [&](GSFontDC& context) { return MeasureTextInRounded(context, text, overhang); });
}

GSTPoint<float> GSFont::MeasureTextExact(const GSString& text, GSTPoint<float>* overhang)
{
    return WithOwnContext(*this, GSFontDC::kAsFontSays, overhang,
                          [&](GSFontDC& context) { return MeasureTextIn(context, text, overhang); });
}

GSTPoint<float> GSFont::GetGlyphBox(GSFontDC& context, std::uint32_t glyph, GSTPoint<float>* overhang)
{
    if (overhang)
        *overhang = {0.0f, 0.0f};
    GSABCWidths abc;
    // Glyph 0 and the two highest values are refused before the system is asked, and give an empty
    // box.
    if (glyph == 0 || glyph >= 0xFFFFFFFEu || !context.IsOpen() ||
        context.GetSystemFont().GetGlyphABCWidths(glyph, abc) != 0)
        return {0.0f, 0.0f};
    const GSFontMetrics& m = GetMetrics();
    const float hs = context.GetHorizontalScale();
    // Measured from the GDI ascent; the overhang's y tells how far that lies above the font's
    // ascent, and may be negative.
    float height = m.descent + m.gdiAscent;
    float width = static_cast<float>(abc.abcA + abc.abcB + abc.abcC);
    if (overhang) {
        // With overhang the box covers the ink alone, otherwise the full advance. For A 1, B 8 and
        // C 1 the width is 8 with an x overhang of -1, or 10 without, before scaling.
        width = static_cast<float>(abc.abcB);
        *overhang = {static_cast<float>(-abc.abcA) * hs, m.gdiAscent - m.ascent};
    }
    return {width * hs, height};
}

GSTPoint<float> GSFont::GetGlyphBoxRounded(GSFontDC& context, std::uint32_t glyph, GSTPoint<float>* overhang)
{
    return RoundedPair(GetGlyphBox(context, glyph, overhang));
}

GSTPoint<float> GSFont::GetGlyphSize(std::uint32_t glyph, GSTPoint<float>* overhang)
{
    return WithOwnContext(*this, GSFontDC::kOwnHeight, overhang,
                          [&](GSFontDC& context) { return GetGlyphBoxRounded(context, glyph, overhang); });
}

GSTPoint<float> GSFont::GetGlyphSizeExact(std::uint32_t glyph, GSTPoint<float>* overhang)
{
    return WithOwnContext(*this, GSFontDC::kAsFontSays, overhang,
                          [&](GSFontDC& context) { return GetGlyphBox(context, glyph, overhang); });
}

float GSFont::GetGlyphAdvance(std::uint32_t glyph)
{
    // Passing no overhang is what makes the width the advance A + B + C; a glyph that cannot be
    // measured gives 0.
    return GetGlyphSizeExact(glyph, nullptr).x;
}

void GSFont::GetCharacterABC(GSRange range, const GSString& text, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    // Called for its effect: size and horizontal scale must be settled before factor is computed.
    GetMetrics();
    GSSystemFont font;
    if (CreateReferenceFont(font) != 0)
        return;
    // The reference font has its natural width, so the factor carries both size and stretch: a
    // quarter of the reference height at scale 2 gives 0.5.
    float factor = m_metrics.size / kReferenceHeight * m_metrics.horizontalScale;
    std::u16string wide;
    std::int64_t units =
        ConvertRangeToUTF16(text, range.location, range.length, nullptr, 0, nullptr, nullptr);
    if (units <= 0)
        return;
    wide.resize(static_cast<std::size_t>(units));
    units = ConvertRangeToUTF16(text, range.location, range.length, wide.data(), units, nullptr, nullptr);
    // Only a single UTF-16 unit gets separate A, B and C widths. Longer ranges, surrogate pairs
    // included, put the whole extent in out[1] and leave the others at 0.
    if (units == 1) {
        GSABCWidths abc;
        if (font.GetCharABCWidths(wide[0], abc) == 0) {
            out[0] = static_cast<float>(abc.abcA) * factor;
            out[1] = static_cast<float>(abc.abcB) * factor;
            out[2] = static_cast<float>(abc.abcC) * factor;
        }
        return;
    }
    out[1] = static_cast<float>(font.GetTextExtent(wide.data(), units).width) * factor;
}

GSStatus GSFont::CreateReferenceFont(GSSystemFont& font)
{
    // Works on a copy, so m_logFont keeps its own height and width.
    GSLogFont logFont = m_logFont;
    logFont.lfHeight = -static_cast<std::int32_t>(kReferenceHeight);
    logFont.lfWidth = 0;
    return CreateSystemFont(logFont, font);
}

float GSFont::EmSizeForCellHeightUnmeasured(float height)
{
    GSSystemFont font;
    std::int32_t cellHeight = CreateReferenceFont(font) == 0 ? font.GetTextMetrics().tmHeight : 0;
    // A face without a cell height (no ascent and descent) leaves the height as the em size.
    if (cellHeight <= 0)
        return height;
    // The cell height was measured at the reference em size, so the ratio converts one to the
    // other: if the cell is 1.25 times the reference, a height of 20 gives an em size of 16.
    return height * kReferenceHeight / static_cast<float>(cellHeight);
}

float GSFont::EmSizeForCellHeight(float height)
{
    // Computing metrics first can fill in the weight that the reference font is created with; the
    // Unmeasured variant skips this.
    GetMetrics();
    return EmSizeForCellHeightUnmeasured(height);
}

// ---- the interface fonts ----------------------------------------------------------------------------

namespace {

// The height of a non-client font at the interface scaling, negative when the height read was
// not above 0.
std::int32_t ScaledHeight(std::int32_t height)
{
    // The scaling works on the magnitude, so rounding is the same for both signs: -12 at a scaling
    // of 1.5 gives 18, returned as -18.
    auto scaled = static_cast<std::int32_t>(
        std::floor(static_cast<float>(std::abs(height)) * GetUIScalingSetting() + 0.49f));
    // The sign must survive because GDI reads a negative height as em height and a positive one as
    // cell height.
    return height <= 0 ? -scaled : scaled;
}

// One lock guards both interface fonts, in building as well as in resetting.
std::mutex& InterfaceFontLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

// The cached interface fonts. menuMade tells whether the menu font is built, while the caption
// uses its size of 1.25 as the mark for not built yet.
struct MenuAndCaption
{
    GSFont menu;
    bool menuMade = false;
    GSFont caption{1.25f};
};

MenuAndCaption& MenuAndCaptionFonts()
{
    static MenuAndCaption fonts;
    return fonts;
}

// The reference stays valid after the lock is released, but a call after a reset assigns a new
// font to the same object.
const GSFont& GetMenuFont()
{
    MenuAndCaption& fonts = MenuAndCaptionFonts();
    std::lock_guard<std::mutex> guard(InterfaceFontLock());
    if (!fonts.menuMade) {
        // Stands in when the system's non-client fonts cannot be read.
        fonts.menu = GSFont::GetStandardFont();
        GSLogFont logFont;
        if (GetNonClientFonts({nullptr, nullptr, &logFont, nullptr})) {
            logFont.lfHeight = ScaledHeight(logFont.lfHeight);
            fonts.menu = GSFont(logFont);
            fonts.menu.SetReferenceMeasuring(false);
            // Makes the next metrics request measure afresh, now at the font's own height.
            fonts.menu.InvalidateMetrics();
        }
        fonts.menuMade = true;
    }
    return fonts.menu;
}

const GSFont& GetCaptionFont()
{
    MenuAndCaption& fonts = MenuAndCaptionFonts();
    std::lock_guard<std::mutex> guard(InterfaceFontLock());
    GSFont& caption = fonts.caption;
    // The comparison allows for float error around the marker size; any other size means the
    // caption is already built.
    if (std::fabs(caption.GetSize() - 1.25f) <= 0.00001f) {
        GSLogFont logFont;
        if (GetNonClientFonts({&logFont, nullptr, nullptr, nullptr})) {
            logFont.lfHeight = ScaledHeight(logFont.lfHeight);
            caption = GSFont(logFont);
            caption.InvalidateMetrics();
        } else {
            caption = GSFont::GetStandardFont();
        }
    }
    return caption;
}

void ResetMenuAndCaptionFonts()
{
    MenuAndCaption& fonts = MenuAndCaptionFonts();
    std::lock_guard<std::mutex> guard(InterfaceFontLock());
    // Only marks both fonts as not built; the next getter call rebuilds each one.
    fonts.menuMade = false;
    fonts.caption.SetSize(1.25f);
}

const GSFont& GetFontForHeight(float height)
{
    // A local copy is needed because GetLineHeight may compute and store metrics, which a const
    // reference does not allow.
    GSFont standard = GSFont::GetStandardFont();
    if (standard.GetLineHeight() <= height)
        return GSFont::GetStandardFont();
    return GSFont::GetSmallFont();
}

GSFont GetUIFontFittingHeight(float height)
{
    GSFont result = GSFont::GetStandardFont();
    // A tenth of the height is left free around the line.
    float target = 0.9f * height;
    if (target < result.GetLineHeight()) {
        result = GSFont::GetSmallFont();
        float smallLine = result.GetLineHeight();
        // The small font is kept if the target is less than 2 above its line height. With a line
        // of 10 at size 8, a target of 11 keeps it, while 7.5 gives a font of size 6. The last
        // test prevents dividing by zero.
        if ((target < smallLine || target >= smallLine + 2.0f) && smallLine > 0.0f)
            result = GSFont(target * result.GetSize() / smallLine);
    }
    return result;
}

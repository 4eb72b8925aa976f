// Metrics and measuring: the created fonts against FreeType's own figures for the package fonts
// at several sizes and widths, the font's metrics block, text and glyph measuring, and the font
// value's setters.

#include "fonts/catalogue/GSFontCatalogue.h"
#include "fonts/system/GSScreenMetrics.h"
#include "fonts/system/GSSystemFont.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/FreeTypeReference.h"
#include "fonts/tests/TestFontBuilder.h"
#include "fonts/value/GSFont.h"
#include "fonts/value/GSFontDC.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <cmath>
#include <limits>

namespace {

std::int32_t R(double x)
{
    return static_cast<std::int32_t>(std::floor(x + 0.5));
}

using fonttest::FreeTypeFace;

GSLogFont LogFontOf(const char* family, std::int32_t height, std::int32_t width = 0)
{
    GSLogFont logFont;
    logFont.Clear();
    logFont.SetFaceName(family);
    logFont.lfHeight = -height;
    logFont.lfWidth = width;
    logFont.lfWeight = 400;
    return logFont;
}

} // namespace

// The rule of the created fonts against the values FreeType reads from the same tables, and the
// text extents against FreeType's unhinted advances.
TEST(FontMetrics, CreatedFontsAgainstFreeType)
{
    struct Font
    {
        std::string path;
        int index;
    } fonts[] = {
        {fonttest::kDejaVu + "DejaVuSans.ttf", 0},
        {fonttest::kLiberation + "LiberationSerif-Italic.ttf", 0},
        {fonttest::kLiberation + "LiberationMono-Bold.ttf", 0},
        {fonttest::kCollection, 1},
    };
    const GSString text("Quillmere: fonts 0123456789 WAVE");
    for (const Font& f : fonts) {
        FreeTypeFace ft(f.path, f.index);
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft.get(), FT_SFNT_OS2));
        auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft.get(), FT_SFNT_HHEA));
        auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(ft.get(), FT_SFNT_POST));
        ASSERT_TRUE(os2 && hhea && post);
        const double upem = ft->units_per_EM;
        for (std::int32_t ppem : {7, 11, 13, 24, 192, 300}) {
            for (double stretch : {1.0, 1.5}) {
                const double s = ppem / upem;
                std::int32_t width = stretch == 1.0 ? 0 : R(os2->xAvgCharWidth * s * stretch);
                GSSystemFont font;
                GSLogFont logFont = LogFontOf("", ppem, width);
                ASSERT_EQ(font.Create(logFont, &f.path, f.index), 0);
                const double xs = stretch == 1.0 ? 1.0 : width / (os2->xAvgCharWidth * s);
                GSOutlineTextMetrics o;
                ASSERT_EQ(font.GetOutlineTextMetrics(o), 0);
                const GSTextMetrics& t = o.otmTextMetrics;
                SCOPED_TRACE(f.path + " ppem " + std::to_string(ppem) + " stretch " +
                             std::to_string(stretch));
                EXPECT_EQ(t.tmAscent, R(os2->usWinAscent * s));
                EXPECT_EQ(t.tmDescent, R(os2->usWinDescent * s));
                EXPECT_EQ(t.tmHeight, t.tmAscent + t.tmDescent);
                EXPECT_EQ(t.tmInternalLeading, t.tmHeight - ppem);
                double gap = hhea->Line_Gap -
                             ((os2->usWinAscent + os2->usWinDescent) - (hhea->Ascender - hhea->Descender));
                EXPECT_EQ(t.tmExternalLeading, R(std::max(0.0, gap) * s));
                EXPECT_EQ(t.tmAveCharWidth, R(os2->xAvgCharWidth * s * xs));
                EXPECT_EQ(t.tmWeight, os2->usWeightClass);
                EXPECT_EQ(t.tmItalic, (os2->fsSelection & 1) ? 1 : 0);
                EXPECT_EQ((t.tmPitchAndFamily & 1) == 0, post->isFixedPitch != 0);
                EXPECT_EQ(o.otmMacAscent, R(hhea->Ascender * s));
                EXPECT_EQ(o.otmMacDescent, R(hhea->Descender * s));
                EXPECT_EQ(o.otmsUnderscoreSize, R(post->underlineThickness * s));
                EXPECT_EQ(o.otmsUnderscorePosition, R(post->underlinePosition * s));
                // Extents: the unhinted advances, each rounded, no kerning.
                std::u16string wide = text.ToBSTR();
                std::int32_t expected = 0;
                for (char16_t c : wide)
                    expected += R(ft.Advance(c) * s * xs);
                GSTSize<std::int32_t> extent =
                    font.GetTextExtent(wide.data(), static_cast<std::int64_t>(wide.size()));
                EXPECT_EQ(extent.width, expected);
                EXPECT_EQ(extent.height, t.tmHeight);
            }
        }
    }
}

TEST(FontMetrics, ReferenceMeasuringScalesTheReferenceFont)
{
    fonttest::UsePackageFonts();
    GSFont reference("DejaVu Sans", 10.0f, 400, 1.0f, 0);
    ASSERT_TRUE(reference.IsReferenceMeasuring());
    GSFont own = reference;
    own.SetReferenceMeasuring(false);
    const GSFontMetrics& a = reference.GetMetrics();
    const GSFontMetrics& b = own.GetMetrics();
    GSSystemFont at192, at10;
    ASSERT_EQ(at192.Create(LogFontOf("DejaVu Sans", 192)), 0);
    ASSERT_EQ(at10.Create(LogFontOf("DejaVu Sans", 10)), 0);
    EXPECT_FLOAT_EQ(a.gdiAscent, at192.GetTextMetrics().tmAscent * 10.0f / 192.0f);
    EXPECT_FLOAT_EQ(b.gdiAscent, static_cast<float>(at10.GetTextMetrics().tmAscent));
    EXPECT_FLOAT_EQ(a.averageCharWidth, at192.GetTextMetrics().tmAveCharWidth * 10.0f / 192.0f);
    // A named face has typographic ratios: they give the ascent, descent and line gap.
    GSFontInfo* face = reference.GetFace();
    ASSERT_NE(face, nullptr);
    EXPECT_FLOAT_EQ(a.ascent, 10.0f * face->GetAscenderRatio());
    EXPECT_FLOAT_EQ(a.descent, 10.0f * face->GetDescenderRatio());
    EXPECT_EQ(a.internalLeading, 0.0f);
    EXPECT_EQ(reference.GetLogFont().lfHeight, -10); // restored after measuring
    EXPECT_EQ(a.weight, 400);
    EXPECT_EQ(a.flags & GSFont::kFamilyClassMask, 16 << 8); // swiss
}

TEST(FontMetrics, TypographicRatiosOfAFace)
{
    TestFolder folder;
    testfonts::TestFont font;
    std::string path = folder / "typo.ttf";
    testfonts::WriteFile(path, font.Build());
    auto* face = new GSFontInfo("Test Sans", GSString(), GSString(), "Regular", 400, 500, 0);
    face->Retain();
    face->SetFile(path, 0);
    GSFont twenty(0, face, 20.0f, 1.0f);
    const GSFontMetrics& m = twenty.GetMetrics();
    EXPECT_FLOAT_EQ(m.ascent, 16.0f);
    EXPECT_FLOAT_EQ(m.descent, 4.0f);
    EXPECT_FLOAT_EQ(m.lineGap, 1.8f);
    EXPECT_FLOAT_EQ(m.internalLeading, 0.0f);
    EXPECT_FLOAT_EQ(m.capHeight, 14.0f);
    EXPECT_FLOAT_EQ(twenty.GetLineHeight(), 21.8f);
    EXPECT_FLOAT_EQ(twenty.GetTextHeight(), 20.0f);
    // The 'post' underline, and the subscript below by 0.4 descent.
    // Measured at 192 pixels: R(50 x 0.192) = 10 and R(-100 x 0.192) = -19, scaled to 20.
    EXPECT_FLOAT_EQ(m.underlineThickness, 10.0f * 20.0f / 192.0f);
    EXPECT_FLOAT_EQ(m.underlinePosition, -19.0f * 20.0f / 192.0f);
    EXPECT_FLOAT_EQ(m.subscript[2], -0.4f * 4.0f);
    EXPECT_FLOAT_EQ(m.superscript[2], 0.4f * 16.0f);
    face->Release();
}

TEST(FontMetrics, InterfaceFontsUseTheCreatedFontsAscent)
{
    fonttest::UsePackageFonts();
    GSFont standard = GSFont::GetStandardFont();
    GSSystemFont created;
    ASSERT_EQ(created.Create(LogFontOf("DejaVu Sans", 13)), 0);
    EXPECT_EQ(standard.GetMetrics().ascent, static_cast<float>(created.GetTextMetrics().tmAscent));
    EXPECT_EQ(standard.GetMetrics().descent, static_cast<float>(created.GetTextMetrics().tmDescent));
    // A font whose line height fits 90 % of a height is the standard font itself.
    float height = standard.GetLineHeight() / 0.9f + 0.5f;
    EXPECT_TRUE(GetUIFontFittingHeight(height).IsSame(standard));
    EXPECT_TRUE(GetFontForHeight(height).IsSame(standard));
    // Too low even for the small font: a font of the size scaled down to 90 % of the height.
    GSFont small = GSFont::GetSmallFont();
    GSFont fitted = GetUIFontFittingHeight(6.0f);
    EXPECT_FLOAT_EQ(fitted.GetSize(), 0.9f * 6.0f * small.GetSize() / small.GetLineHeight());
}

TEST(FontMetrics, MeasuringText)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Sans", 12.0f, 400, 1.0f, 0);
    FreeTypeFace ft(fonttest::kLiberation + "LiberationSans-Regular.ttf", 0);
    const double s = 12.0 / ft->units_per_EM;
    EXPECT_EQ(font.MeasureText("").x, 0.0f);
    EXPECT_EQ(font.MeasureText("").y, 0.0f);
    std::int32_t expected = 0;
    for (char c : std::string("Hello"))
        expected += R(ft.Advance(static_cast<unsigned char>(c)) * s);
    GSTPoint<float> size = font.MeasureText("Hello");
    EXPECT_EQ(size.x, static_cast<float>(expected));
    // Long texts are measured whole (not cut after 512 UTF-16 units).
    std::string long600(600, 'a');
    EXPECT_EQ(font.MeasureText(long600.c_str()).x, static_cast<float>(600 * R(ft.Advance('a') * s)));
    // A character of two UTF-16 units right at unit 512 is measured whole.
    std::string before(511, 'a');
    std::string pair = "\xF0\x9D\x90\x80"; // U+1D400
    float together = font.MeasureText((before + pair).c_str()).x;
    EXPECT_EQ(together, font.MeasureText(before.c_str()).x + font.MeasureText(pair.c_str()).x);
    // At the reference height: the 192-pixel widths scaled to the size.
    const double s192 = 192.0 / ft->units_per_EM;
    std::int32_t at192 = 0;
    for (char c : std::string("Hello"))
        at192 += R(ft.Advance(static_cast<unsigned char>(c)) * s192);
    EXPECT_FLOAT_EQ(font.MeasureTextExact("Hello").x, at192 * 12.0f / 192.0f);
    // A horizontal scale widens the measurement.
    GSFont wide(font, GSString(), -1.0f, 0, 0, 1.5f, -1);
    EXPECT_FLOAT_EQ(wide.MeasureTextExact("Hello").x, at192 * 1.5f * 12.0f / 192.0f);
}

TEST(FontMetrics, OverhangsOfSlantedText)
{
    fonttest::UsePackageFonts();
    GSFont font("Liberation Serif", 40.0f, 400, 1.0f, GSFont::kItalic);
    GSFontDC context;
    ASSERT_EQ(context.Open(font, GSFontDC::kOwnHeight), 0);
    GSTPoint<float> overhang;
    GSTPoint<float> plain = font.MeasureTextIn(context, "fj", nullptr);
    GSTPoint<float> measured = font.MeasureTextIn(context, "fj", &overhang);
    GSABCWidths first, last;
    ASSERT_EQ(context.GetSystemFont().GetCharABCWidths('f', first), 0);
    ASSERT_EQ(context.GetSystemFont().GetCharABCWidths('j', last), 0);
    float expected = plain.x + 1.0f + (first.abcA < 0 ? -first.abcA : 0) + (last.abcC < 0 ? -last.abcC : 0);
    EXPECT_FLOAT_EQ(measured.x, expected);
    EXPECT_FLOAT_EQ(overhang.x, first.abcA < 0 ? -first.abcA : 0.0f);
    EXPECT_GE(overhang.y, 0.0f);
    EXPECT_EQ(context.Open(font, GSFontDC::kOwnHeight), 1); // open already
    context.Close();
    EXPECT_EQ(context.EnsureOpen(font, GSFontDC::kReferenceHeight), 0);
    EXPECT_FLOAT_EQ(context.GetVerticalScale(), 40.0f / 192.0f);
}

TEST(FontMetrics, GlyphsAndCharacters)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 24.0f, 400, 1.0f, 0);
    font.GetMetrics();
    GSSystemFont at192;
    ASSERT_EQ(at192.Create(LogFontOf("DejaVu Sans", 192)), 0);
    std::uint32_t glyph = at192.GetFace()->GetGlyph('M');
    ASSERT_NE(glyph, 0u);
    EXPECT_FLOAT_EQ(font.GetGlyphAdvance(glyph), at192.GetGlyphWidth(glyph) * 24.0f / 192.0f);
    EXPECT_EQ(font.GetGlyphAdvance(0), 0.0f); // glyph 0 gives no box
    GSTPoint<float> rounded = font.GetGlyphSize(glyph);
    EXPECT_EQ(rounded.x, std::floor(rounded.x));
    // One character: its three widths; several: their extent in the middle.
    float abc[3];
    font.GetCharacterABC(GSRange(0, 1), "M", abc);
    GSABCWidths m;
    ASSERT_EQ(at192.GetCharABCWidths('M', m), 0);
    EXPECT_FLOAT_EQ(abc[0], m.abcA * 24.0f / 192.0f);
    EXPECT_FLOAT_EQ(abc[0] + abc[1] + abc[2], at192.GetGlyphWidth(glyph) * 24.0f / 192.0f);
    font.GetCharacterABC(GSRange(0, 2), "MM", abc);
    EXPECT_EQ(abc[0], 0.0f);
    EXPECT_FLOAT_EQ(abc[1], 2 * at192.GetGlyphWidth(glyph) * 24.0f / 192.0f);
    // The em size whose cell at 192 pixels is that high.
    EXPECT_FLOAT_EQ(font.EmSizeForCellHeight(static_cast<float>(at192.GetTextMetrics().tmHeight)), 192.0f);
}

// Glyphs without a box: index 0, the numbers past the face's last glyph and the two highest
// values measure (0, 0), with and without the overhang, rounded or not.
TEST(FontMetrics, GlyphsWithoutABoxMeasureNothing)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 12.0f, 400, 1.0f, 0);
    std::shared_ptr<GSSystemFace> face = font.GetSystemFace();
    ASSERT_NE(face, nullptr);
    const auto count = static_cast<std::uint32_t>(face->Tables().numGlyphs);
    ASSERT_GT(count, 0u);
    for (std::uint32_t glyph : {0u, count, count + 1000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
        for (bool exact : {false, true}) {
            GSTPoint<float> overhang{5.0f, 5.0f};
            GSTPoint<float> plain = exact ? font.GetGlyphSizeExact(glyph) : font.GetGlyphSize(glyph);
            GSTPoint<float> withOverhang =
                exact ? font.GetGlyphSizeExact(glyph, &overhang) : font.GetGlyphSize(glyph, &overhang);
            SCOPED_TRACE(testing::Message() << "glyph " << glyph << (exact ? " exact" : " rounded"));
            EXPECT_EQ(plain.x, 0.0f);
            EXPECT_EQ(plain.y, 0.0f);
            EXPECT_EQ(withOverhang.x, 0.0f);
            EXPECT_EQ(withOverhang.y, 0.0f);
            EXPECT_EQ(overhang.x, 0.0f);
            EXPECT_EQ(overhang.y, 0.0f);
        }
    }
    // The face's last glyph still has its box.
    EXPECT_GT(font.GetGlyphSize(count - 1).y, 0.0f);
}

TEST(FontValue, SizesAndScales)
{
    fonttest::UsePackageFonts();
    struct Case
    {
        float size;
        std::int32_t height;
        float stored;
    } cases[] = {{0.3f, -1, 0.3f},    {0.6f, -1, 0.6f},    {12.51f, -13, 12.51f},
                 {12.5f, -12, 12.5f}, {0.0f, -1, 0.0001f}, {-5.0f, -1, 0.0001f}};
    for (const Case& c : cases) {
        GSFont font("DejaVu Sans", c.size, 400, 1.0f, 0);
        EXPECT_EQ(font.GetLogFont().lfHeight, c.height) << c.size;
        EXPECT_FLOAT_EQ(font.GetSize(), c.stored) << c.size;
    }
    EXPECT_EQ(GSFont("DejaVu Sans", 10.0f, 400, 0.999995f, 0).GetHorizontalScale(), 1.0f);
    EXPECT_EQ(GSFont("DejaVu Sans", 10.0f, 400, 0.0f, 0).GetHorizontalScale(), 1.0f);
    GSFont wide("DejaVu Sans", 10.0f, 400, 1.5f, 0);
    EXPECT_EQ(GSFont(wide, GSString(), -1.0f, 0, 0, 0.0f, -1).GetHorizontalScale(), 1.5f);
    EXPECT_EQ(GSFont(wide, GSString(), 20.0f, 0, 0, 0.0f, -1).GetSize(), 20.0f);
    // A font made from a logical description takes its height as its size.
    GSLogFont logFont = LogFontOf("Liberation Serif", 17);
    logFont.lfItalic = 1;
    GSFont described(logFont);
    EXPECT_EQ(described.GetSize(), 17.0f);
    EXPECT_TRUE(described.IsItalic());
    EXPECT_EQ(described.GetName().CompareBytes("Liberation Serif"), 0);
}

TEST(FontValue, SettersAndComparison)
{
    fonttest::UsePackageFonts();
    GSFont a("Liberation Sans", 12.0f, 400, 1.0f, 0);
    GSFont b = a;
    EXPECT_TRUE(a.IsEqual(b));
    EXPECT_EQ(a.CompareAttributes(b), 0);
    GSFont::FeatureArray features;
    ASSERT_EQ(features.Append(1), 0);
    ASSERT_EQ(features.Append(2), 0);
    b.SetFeatures(features);
    EXPECT_FALSE(a.IsEqual(b)); // features alone
    b = a;
    b.SetStretch(300);
    b.SetStyleFlags(GSFont::kItalic);
    // Resolution rewrites the stretch to the face's: only the style differs then.
    EXPECT_EQ(a.CompareAttributes(b), 4);
    // A change of the request drops the face.
    ASSERT_NE(a.GetFace(), nullptr);
    a.SetWeight(700);
    EXPECT_EQ(a.PeekFace(), nullptr);
    EXPECT_EQ(a.GetLogFont().lfWeight, 700);
    // Unnamed fonts compare their pitch and family.
    GSFont x(14.0f), y(14.0f);
    EXPECT_TRUE(x.IsEqual(y));
    GSLogFont swiss = LogFontOf("", 14);
    swiss.lfPitchAndFamily = 32;
    GSLogFont roman = swiss;
    roman.lfPitchAndFamily = 16;
    GSFont px(swiss), py(roman), pz(swiss);
    EXPECT_FALSE(px.IsEqual(py));
    EXPECT_TRUE(px.IsEqual(pz));
    // Character sets and reference measuring.
    GSFont c = GSFont::GetStandardFont();
    c.SetCharSet(77);
    EXPECT_EQ(c.GetCharSet(), 0);
    c.SetCharSet(-3);
    EXPECT_EQ(c.GetCharSet(), 1);
    GSFont r(GSFont::UndefinedFont());
    EXPECT_EQ(r.GetSize(), -1.0f);
    r.SetReferenceMeasuring(false);
    r.SetReferenceMeasuring(true);
    EXPECT_EQ(r.GetSize(), 10.0f);
    EXPECT_FALSE(r.IsSame(GSFont::UndefinedFont()));
}

TEST(FontValue, CopyingTheStandardFontCompletesIt)
{
    fonttest::UsePackageFonts();
    GSFont font;
    EXPECT_TRUE(font.AreMetricsValid());
    EXPECT_NE(font.PeekFace(), nullptr);
    EXPECT_EQ(font.GetFlags() & GSFont::kPending, 0);
    EXPECT_EQ(GSFont::GetStandardFont().GetFlags() & GSFont::kPending, 0);
    EXPECT_EQ(font.GetWeight(), 400);
}

TEST(ScreenMetrics, InterfaceScale)
{
    EXPECT_EQ(GetUIScalingSetting(), 1.0f);
    struct Case
    {
        std::int32_t ppi;
        std::int32_t in;
        std::int32_t out;
    } cases[] = {{144, 10, 15}, {144, 3, 4}, {144, 7, 10},  {120, 1, 1},   {120, 2, 2},
                 {120, 3, 4},   {120, 4, 5}, {120, 10, 12}, {120, 16, 20}, {96, 7, 7}};
    for (const Case& c : cases) {
        SetScreenPixelsPerInch(c.ppi, c.ppi);
        EXPECT_EQ(ScaleForUI(c.in), c.out) << c.ppi << " " << c.in;
    }
    SetScreenPixelsPerInch(96, 96);
}

// A face without ascent, descent or widths: nothing divides by its zero average width or cell
// height.
TEST(FontMetrics, FacesWithoutHeightOrWidth)
{
    TestFolder folder;
    testfonts::TestFont font;
    font.values.ascender = 0;
    font.values.descender = 0;
    font.values.advance = 0;
    font.ApplyValues();
    testfonts::OS2Values values;
    values.winAscent = 0;
    values.winDescent = 0;
    values.xAvgCharWidth = 0;
    font.tables[testfonts::Tag("OS/2")] = testfonts::OS2(values);
    std::string path = folder / "flat.ttf";
    testfonts::WriteFile(path, font.Build());
    auto* face = new GSFontInfo("Flat", GSString(), GSString(), "Regular", 400, 500, 0);
    face->Retain();
    face->SetFile(path, 0);

    GSFont flat(0, face, 10.0f, 1.0f);
    GSSystemFont created;
    GSLogFont logFont = flat.GetLogFont();
    ASSERT_EQ(created.Create(logFont, &path, 0), 0);
    EXPECT_EQ(created.GetTextMetrics().tmHeight, 0);
    EXPECT_EQ(created.GetTextMetrics().tmAveCharWidth, 0);
    // A logical width to take the horizontal scale from, over an average width of 0.
    flat.SetLogicalWidth(5);
    EXPECT_EQ(flat.GetMetrics().horizontalScale, 1.0f);
    // A cell height over a cell of 0: the size stays as it is.
    EXPECT_EQ(flat.EmSizeForCellHeight(20.0f), 20.0f);
    FontDescription cell;
    cell.size = -20.0f;
    ASSERT_EQ(flat.SetFromDescription(cell), 0);
    EXPECT_EQ(flat.GetSize(), 20.0f);
    face->Release();
}

// Sizes and scales far beyond any real text (as damaged files give them) measure without
// overflowing: heights and widths are held at the ends of the 32-bit range.
TEST(FontMetrics, HugeSizesAndScalesSaturate)
{
    struct Case
    {
        float size;
        float scale;
    };
    for (const Case& c : {Case{2.0e9f, 1.0f}, Case{3.0e38f, 1.0f}, Case{12.0f, 3.0e38f},
                          Case{2.0e9f, 1.0e30f}, Case{12.0f, std::numeric_limits<float>::infinity()}}) {
        GSFont font(GSString("DejaVu Sans"), 12.0f, 400, 1.0f, 0);
        font.SetSize(c.size);
        font.SetHorizontalScale(c.scale);
        const GSFontMetrics& metrics = font.GetMetrics();
        EXPECT_TRUE(std::isfinite(metrics.horizontalScale)) << c.size << " " << c.scale;
        EXPECT_GE(font.GetLogFont().lfWidth, 0) << c.size << " " << c.scale;
    }
}

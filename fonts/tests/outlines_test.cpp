// Glyph and text outlines against FreeType's own outlines, and glyph placement for the layout:
// kerning, ligatures, control characters, combining marks, right-to-left and CJK text.

#include "fonts/system/GSSystemFont.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/FreeTypeReference.h"
#include "fonts/value/GSFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// FreeType's unhinted outline of a glyph at 192 pixels per em, in the outline form: y down,
// conics raised to cubics, each contour closed with a line back to its start.
GSGlyphOutline FreeTypeOutline(const std::string& path, int index, std::uint32_t code,
                               std::uint32_t* glyphOut)
{
    struct Sink
    {
        GSGlyphOutline* outline;
        bool open = false;
    };
    GSGlyphOutline outline;
    Sink sink{&outline};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        if (s->open)
            s->outline->Close();
        s->outline->MoveTo(to->x / 64.0f, -to->y / 64.0f);
        s->open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        static_cast<Sink*>(user)->outline->LineTo(to->x / 64.0f, -to->y / 64.0f);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        static_cast<Sink*>(user)->outline->QuadraticTo(c->x / 64.0f, -c->y / 64.0f, to->x / 64.0f,
                                                       -to->y / 64.0f);
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        static_cast<Sink*>(user)->outline->CubicTo(c1->x / 64.0f, -c1->y / 64.0f, c2->x / 64.0f,
                                                   -c2->y / 64.0f, to->x / 64.0f, -to->y / 64.0f);
        return 0;
    };
    fonttest::FreeTypeFace face(path, index);
    if (face.DecomposeReferenceOutline(code, glyphOut, funcs, &sink) && sink.open)
        outline.Close();
    return outline;
}

void ExpectSameOutline(const GSGlyphOutline& a, const GSGlyphOutline& b, float tolerance)
{
    ASSERT_EQ(a.CommandCount(), b.CommandCount());
    for (std::size_t i = 0; i < a.CommandCount(); ++i) {
        const GSGlyphOutline::Command& p = a.Commands()[i];
        const GSGlyphOutline::Command& q = b.Commands()[i];
        ASSERT_EQ(p.kind, q.kind) << i;
        int points =
            p.kind == GSGlyphOutline::Kind::CubicTo ? 3 : (p.kind == GSGlyphOutline::Kind::Close ? 0 : 1);
        for (int k = 0; k < points; ++k) {
            EXPECT_NEAR(p.points[k].x, q.points[k].x, tolerance) << i << " " << k;
            EXPECT_NEAR(p.points[k].y, q.points[k].y, tolerance) << i << " " << k;
        }
    }
}

std::vector<GSGlyphEntry> Place(GSFont& font, const GSString& text, bool ligatures = false)
{
    std::vector<GSGlyphEntry> records(static_cast<std::size_t>(text.Length()));
    font.PlaceGlyphs(GSRange(0, text.Length()), text, ligatures, records.data());
    return records;
}

std::uint32_t NominalGlyph(GSFont& font, std::uint32_t code)
{
    GSSystemFont created;
    GSLogFont logFont = font.GetLogFont();
    const GSFontInfo* face = font.GetFace();
    if (!face || created.Create(logFont, &face->GetFile(), face->GetFileIndex()) != 0)
        return 0;
    return created.GetFace()->GetGlyph(code);
}

} // namespace

TEST(GlyphOutlines, GlyphOutlinesEqualFreeTypesOutline)
{
    fonttest::UsePackageFonts();
    struct Case
    {
        const char* family;
        std::string path;
        int index;
        std::uint32_t code;
        float size;
    } cases[] = {
        {"DejaVu Sans", fonttest::kDejaVu + "DejaVuSans.ttf", 0, 'g', 10.0f},
        {"DejaVu Sans", fonttest::kDejaVu + "DejaVuSans.ttf", 0, '&', 192.0f},
        {"Liberation Serif", fonttest::kLiberation + "LiberationSerif-Regular.ttf", 0, 'Q', 37.5f},
        {"WenQuanYi Micro Hei", fonttest::kCollection, 0, 0x4E2D, 300.0f},
    };
    for (const Case& c : cases) {
        std::uint32_t glyph = 0;
        GSGlyphOutline expected = FreeTypeOutline(c.path, c.index, c.code, &glyph);
        ASSERT_NE(glyph, 0u) << c.family;
        ASSERT_FALSE(expected.IsEmpty()) << c.family;
        expected.ScaleAndOffset(c.size / 192.0f, c.size / 192.0f, 0.0f, 0.0f);
        GSFont font(c.family, c.size, 400, 1.0f, 0);
        GSGlyphOutline outline;
        ASSERT_EQ(font.GetGlyphOutline(glyph, outline, true), 0);
        SCOPED_TRACE(c.family);
        ExpectSameOutline(outline, expected, 1e-4f * c.size);
    }
}

TEST(GlyphOutlines, HorizontalScaleAndFailures)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 20.0f, 400, 2.0f, 0);
    GSFont plain("DejaVu Sans", 20.0f, 400, 1.0f, 0);
    std::uint32_t glyph = NominalGlyph(font, 'H');
    GSGlyphOutline wide, narrow;
    ASSERT_EQ(font.GetGlyphOutline(glyph, wide, true), 0);
    ASSERT_EQ(plain.GetGlyphOutline(glyph, narrow, true), 0);
    GSTRect<float> w = wide.GetPointsBounds();
    GSTRect<float> n = narrow.GetPointsBounds();
    EXPECT_NEAR(w.width, 2.0f * n.width, 1e-3f);
    EXPECT_NEAR(w.height, n.height, 1e-3f);
    EXPECT_NEAR(w.y + w.height, 0.0f, 0.5f); // the baseline at y = 0, the glyph above it
    // A glyph the face does not have.
    GSGlyphOutline none;
    EXPECT_EQ(font.GetGlyphOutline(999999, none, true), 1);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(font.HasGlyphOutlines());
    EXPECT_TRUE(font.SupportsGlyphIndices());
}

// The bounds an outline keeps as it grows are those of its points, control points included,
// through every change of the outline.
TEST(GlyphOutlines, KeptBoundsAreThoseOfThePoints)
{
    auto scanned = [](const GSGlyphOutline& outline) {
        bool any = false;
        float left = 0, top = 0, right = 0, bottom = 0;
        for (const GSGlyphOutline::Command& c : outline.Commands()) {
            int n = c.kind == GSGlyphOutline::Kind::CubicTo ? 3
                    : c.kind == GSGlyphOutline::Kind::Close ? 0
                                                            : 1;
            for (int i = 0; i < n; ++i) {
                const GSTPoint<float>& p = c.points[i];
                left = any ? std::min(left, p.x) : p.x;
                right = any ? std::max(right, p.x) : p.x;
                top = any ? std::min(top, p.y) : p.y;
                bottom = any ? std::max(bottom, p.y) : p.y;
                any = true;
            }
        }
        return GSTRect<float>{left, top, right - left, bottom - top};
    };
    auto expectBounds = [&](const GSGlyphOutline& outline, const char* what) {
        GSTRect<float> kept = outline.GetPointsBounds(), points = scanned(outline);
        EXPECT_EQ(kept.x, points.x) << what;
        EXPECT_EQ(kept.y, points.y) << what;
        EXPECT_EQ(kept.width, points.width) << what;
        EXPECT_EQ(kept.height, points.height) << what;
    };
    GSGlyphOutline outline;
    expectBounds(outline, "empty");
    outline.MoveTo(3.0f, 4.0f);
    outline.LineTo(5.0f, -1.5f);
    // The control points reach past the end points.
    outline.CubicTo(9.0f, 2.0f, -4.0f, 7.0f, 1.0f, 1.0f);
    outline.QuadraticTo(0.0f, 12.0f, 2.0f, 3.0f);
    outline.Close();
    expectBounds(outline, "built");
    EXPECT_EQ(outline.GetPointsBounds().x, -4.0f);
    outline.ScaleAndOffset(-0.75f, 1.5f, 10.25f, -3.0f);
    expectBounds(outline, "mirrored in x");
    outline.ScaleAndOffset(2.0f, -1.0f, 0.0f, 0.5f);
    expectBounds(outline, "mirrored in y");
    GSGlyphOutline other;
    other.MoveTo(-20.0f, 30.0f);
    other.LineTo(-19.0f, 31.0f);
    other.LineTo(-19.5f, 29.0f);
    other.Close();
    outline.Append(other, 0.125f, -7.0f);
    expectBounds(outline, "appended");
    outline.Clear();
    expectBounds(outline, "cleared");
    outline.MoveTo(100.0f, 100.0f);
    outline.LineTo(101.0f, 102.0f);
    expectBounds(outline, "after clearing");
}

TEST(GlyphOutlines, TextOutlines)
{
    fonttest::UsePackageFonts();
    for (float size : {10.0f, 300.0f}) {
        GSFont font("Liberation Sans", size, 400, 1.0f, 0);
        // Small fonts are taken at 192 pixels, large ones at their own height.
        float height = size < 192.0f ? 192.0f : size;
        GSSystemFont created;
        GSLogFont logFont = font.GetLogFont();
        logFont.lfHeight = -static_cast<std::int32_t>(height);
        ASSERT_EQ(created.Create(logFont, &font.GetFace()->GetFile(), 0), 0);
        std::uint32_t a = created.GetFace()->GetGlyph('A');
        std::uint32_t v = created.GetFace()->GetGlyph('v');
        GSGlyphOutline expected, glyph;
        ASSERT_EQ(created.AppendGlyphOutline(a, 0.0f, 0.0f, expected), 0);
        ASSERT_EQ(created.AppendGlyphOutline(v, static_cast<float>(created.GetGlyphWidth(a)), 0.0f, glyph),
                  0);
        expected.Append(glyph, 0.0f, 0.0f);
        expected.ScaleAndOffset(size / height, size / height, 0.0f, 0.0f);
        GSGlyphOutline text;
        ASSERT_EQ(font.GetTextOutline("Av", text, true), 0);
        SCOPED_TRACE(size);
        ExpectSameOutline(text, expected, 1e-4f * size);
        // From the top of the cell, the outline lies lower by the ascent.
        GSGlyphOutline fromTop;
        ASSERT_EQ(font.GetTextOutline("Av", fromTop, false), 0);
        float shift = created.GetTextMetrics().tmAscent * size / height;
        EXPECT_NEAR(fromTop.GetPointsBounds().y - text.GetPointsBounds().y, shift, 1e-3f * size);
    }
}

TEST(GlyphPlacement, RecordsPerByte)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 12.0f, 400, 1.0f, 0);
    // a, soft hyphen (2 bytes), b, tab, the non-BMP U+1D400 (4 bytes), c.
    GSString text("a\xC2\xAD"
                  "b\t\xF0\x9D\x90\x80"
                  "c");
    std::vector<GSGlyphEntry> records(static_cast<std::size_t>(text.Length()));
    for (GSGlyphEntry& record : records)
        record.spacing = 7.0f; // the layout's own field
    font.PlaceGlyphs(GSRange(0, text.Length()), text, false, records.data());
    std::int32_t expected[] = {0, -1, -2, 0, -1, 0, -2, -2, -2, 0};
    ASSERT_EQ(records.size(), std::size(expected));
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (expected[i] < 0)
            EXPECT_EQ(records[i].glyph, expected[i]) << i;
        else
            EXPECT_GE(records[i].glyph, 0) << i;
        EXPECT_EQ(records[i].spacing, 7.0f) << i;
        if (records[i].glyph < 0) {
            EXPECT_EQ(records[i].advance, 0.0f) << i;
            EXPECT_EQ(records[i].kerning, 0.0f) << i;
        }
    }
    EXPECT_EQ(records[0].glyph, static_cast<std::int32_t>(NominalGlyph(font, 'a')));
    // The advance is the 192-pixel width scaled to the size.
    GSSystemFont at192;
    GSLogFont logFont = font.GetLogFont();
    logFont.lfHeight = -192;
    ASSERT_EQ(at192.Create(logFont, &font.GetFace()->GetFile(), 0), 0);
    EXPECT_FLOAT_EQ(records[0].advance, at192.GetGlyphWidth(records[0].glyph) * 12.0f / 192.0f);
    EXPECT_GT(records[0].inkWidth, 0.0f);
    EXPECT_GT(records[0].inkHeight, 0.0f);

    // A range that starts inside a character is widened to the whole character.
    std::vector<GSGlyphEntry> part(records.size());
    font.PlaceGlyphs(GSRange(7, 2), text, false, part.data());
    EXPECT_EQ(part[5].glyph, records[5].glyph);
    EXPECT_EQ(part[9].glyph, 0); // outside the widened range: untouched
}

TEST(GlyphPlacement, KerningAndLigatures)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 40.0f, 400, 1.0f, 0);
    std::vector<GSGlyphEntry> kerned = Place(font, "AV");
    std::vector<GSGlyphEntry> plain = Place(font, "AH");
    EXPECT_LT(kerned[0].kerning, 0.0f);
    EXPECT_EQ(plain[0].kerning, 0.0f);
    EXPECT_EQ(kerned[0].advance, plain[0].advance);

    // "fi": one glyph for both characters with ligatures, two without.
    std::vector<GSGlyphEntry> ligature = Place(font, "fi", true);
    std::vector<GSGlyphEntry> separate = Place(font, "fi", false);
    EXPECT_EQ(separate[0].glyph, static_cast<std::int32_t>(NominalGlyph(font, 'f')));
    EXPECT_EQ(separate[1].glyph, static_cast<std::int32_t>(NominalGlyph(font, 'i')));
    EXPECT_NE(ligature[0].glyph, separate[0].glyph);
    EXPECT_EQ(ligature[1].glyph, GSGlyphEntry::kContinuation);
    EXPECT_GT(ligature[0].advance + ligature[0].kerning, 0.0f);

    // Long text is placed whole.
    std::string many(700, 'e');
    std::vector<GSGlyphEntry> records = Place(font, many.c_str());
    EXPECT_EQ(records[699].glyph, static_cast<std::int32_t>(NominalGlyph(font, 'e')));
}

TEST(GlyphPlacement, CombiningMarksRightToLeftAndCJK)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 20.0f, 400, 1.0f, 0);
    // e + combining acute composes to the face's precomposed glyph: one glyph for both.
    std::vector<GSGlyphEntry> composed = Place(font, "e\xCC\x81");
    EXPECT_EQ(composed[0].glyph, static_cast<std::int32_t>(NominalGlyph(font, 0xE9)));
    EXPECT_EQ(composed[1].glyph, GSGlyphEntry::kContinuation);
    EXPECT_EQ(composed[2].glyph, GSGlyphEntry::kContinuation);
    // q + combining acute: the mark keeps a glyph of its own that takes no room (q and the mark
    // together take q's own advance; the mark's offset only moves the mark).
    std::vector<GSGlyphEntry> marked = Place(font, "q\xCC\x81");
    std::vector<GSGlyphEntry> bare = Place(font, "q");
    EXPECT_EQ(marked[0].glyph, static_cast<std::int32_t>(NominalGlyph(font, 'q')));
    EXPECT_GT(marked[1].glyph, 0);
    EXPECT_NEAR(marked[0].advance + marked[0].kerning + marked[1].advance + marked[1].kerning,
                bare[0].advance + bare[0].kerning, 1e-4f);

    // Hebrew, right to left: a glyph for each letter, in the logical order of the text.
    GSString hebrew("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"); // shalom
    std::vector<GSGlyphEntry> rtl = Place(font, hebrew);
    const std::uint32_t letters[] = {0x5E9, 0x5DC, 0x5D5, 0x5DD};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rtl[2 * i].glyph, static_cast<std::int32_t>(NominalGlyph(font, letters[i]))) << i;
        EXPECT_EQ(rtl[2 * i + 1].glyph, GSGlyphEntry::kContinuation) << i;
    }
    // Arabic letters take their joining forms.
    GSString arabic("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"); // salaam
    std::vector<GSGlyphEntry> joined = Place(font, arabic);
    EXPECT_GT(joined[0].glyph, 0);
    EXPECT_NE(joined[0].glyph, static_cast<std::int32_t>(NominalGlyph(font, 0x633)));

    // CJK in the collection's face.
    GSFont cjk("WenQuanYi Micro Hei", 20.0f, 400, 1.0f, 0);
    std::vector<GSGlyphEntry> han = Place(cjk, "\xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_EQ(han[0].glyph, static_cast<std::int32_t>(NominalGlyph(cjk, 0x4E2D)));
    EXPECT_GT(han[0].glyph, 0);
    EXPECT_EQ(han[3].glyph, static_cast<std::int32_t>(NominalGlyph(cjk, 0x6587)));
    EXPECT_GT(han[0].advance, 15.0f);
}

TEST(GlyphPlacement, TextRangesAndDecoding)
{
    fonttest::UsePackageFonts();
    GSString text("x\xE2\x82\xAC"
                  "y"); // x, euro sign, y
    char16_t units[8];
    std::int32_t lengths[8];
    std::int64_t end = 0;
    EXPECT_EQ(ConvertRangeToUTF16(text, 1, 3, units, 8, &end, lengths), 1);
    EXPECT_EQ(units[0], 0x20AC);
    EXPECT_EQ(lengths[0], 3);
    EXPECT_EQ(end, 4);
    EXPECT_EQ(CopyTextRange(text, 1, 4)
                  .CompareBytes("\xE2\x82\xAC"
                                "y"),
              0);
    EXPECT_EQ(CopyTextRange(text, 2, 0).Encoding(), GSString::kUTF8);
    GSFont font("Liberation Sans", 12.0f, 400, 1.0f, 0);
    GSString bytes("\x80\xE9", 2, GSString::kWindows1252);
    EXPECT_EQ(font.DecodeText(bytes, 0, -1).CompareBytes("\xE2\x82\xAC\xC3\xA9"), 0);
}

// With no font to be made (no fonts at all) both outlines fail and leave the path empty, even
// one that held commands before.
TEST(GlyphOutlines, NoFontGivesAnEmptyPathAndFailure)
{
    fonttest::UseFonts({});
    GSFont font("Anything", 12.0f, 400, 1.0f, 0);
    GSGlyphOutline text, glyph;
    text.MoveTo(1.0f, 1.0f);
    glyph.MoveTo(1.0f, 1.0f);
    EXPECT_EQ(font.GetTextOutline("abc", text, true), 1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(font.GetGlyphOutline(3, glyph, true), 1);
    EXPECT_TRUE(glyph.IsEmpty());
    fonttest::UsePackageFonts();
}

// A combining mark that HarfBuzz keeps in a cluster of its own and sets onto its base with an
// offset: in the records the mark's pen position (the sum of the advances and kernings before it)
// includes the sideways offset, its y offset the vertical one, and the letter after it stands
// where it would without the mark's shift.
TEST(GlyphPlacement, MarksKeepTheirOffsets)
{
    fonttest::UsePackageFonts();
    struct Case
    {
        const char* family;
        const char* text; // base, mark (2 bytes), a letter after them
    } cases[] = {
        {"Liberation Sans", "q\xCC\x81n"}, // acute moved left and down
        {"Liberation Sans", "x\xCC\xA3n"}, // dot below moved right
        {"DejaVu Sans", "q\xCC\x81n"},
        {"DejaVu Serif", "x\xCC\xA3n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.text);
        for (float size : {20.0f, 300.0f}) {
            GSFont font(c.family, size, 400, 1.0f, 0);
            std::shared_ptr<GSSystemFace> face = font.GetSystemFace();
            ASSERT_NE(face, nullptr);
            std::shared_ptr<const GSShapedRun> shaped = face->Shape(c.text, 4, false);
            ASSERT_EQ(shaped->size(), 3u);
            const GSShapedGlyph& mark = (*shaped)[1];
            ASSERT_EQ(mark.cluster, 1u); // a cluster of its own
            ASSERT_TRUE(mark.xOffset != 0 || mark.yOffset != 0);
            const float unit = size / static_cast<float>(face->Tables().unitsPerEm);
            // Pixel rounding at 192 pixels (small sizes) or at the size itself.
            const float tolerance = 1.01f * std::max(size / 192.0f, 1.0f);

            std::vector<GSGlyphEntry> records = Place(font, c.text);
            ASSERT_EQ(records[1].glyph, static_cast<std::int32_t>(mark.glyph));
            EXPECT_EQ(records[2].glyph, GSGlyphEntry::kContinuation);
            const float baseEnd = (*shaped)[0].advance * unit;
            const float markPen = records[0].advance + records[0].kerning;
            EXPECT_NEAR(markPen, baseEnd + mark.xOffset * unit, tolerance);
            EXPECT_NEAR(records[1].yOffset, mark.yOffset * unit, tolerance);
            EXPECT_NEAR(markPen + records[1].advance + records[1].kerning, baseEnd + mark.advance * unit,
                        tolerance);
            EXPECT_EQ(records[0].yOffset, 0.0f);
            EXPECT_EQ(records[3].yOffset, 0.0f);
        }
    }
}

// Each glyph of a long text of many different glyphs (their numbers far apart, so that glyphs
// meet again after others) gets the advance and ink box it gets when placed alone.
TEST(GlyphPlacement, EveryGlyphOfALongTextKeepsItsOwnMeasures)
{
    fonttest::UsePackageFonts();
    GSFont font("DejaVu Sans", 12.0f, 400, 1.0f, 0);
    std::string utf8;
    for (int round = 0; round < 2; ++round) {
        for (char c = '!'; c <= '~'; ++c)
            utf8 += c;
        for (std::uint32_t code : {0xC9u, 0xF1u, 0x141u, 0x3A9u, 0x416u, 0x5D0u, 0x1E9Eu, 0x20ACu}) {
            GSString one;
            (void)one.AppendUnicodeChar(code);
            utf8 += one.CString();
        }
    }
    GSString text(utf8.c_str());
    std::vector<GSGlyphEntry> records(static_cast<std::size_t>(text.Length()));
    font.PlaceGlyphs(GSRange(0, text.Length()), text, false, records.data());
    for (std::int64_t at = 0; at < text.Length(); at = text.NextCharacterStart(at)) {
        const GSGlyphEntry& record = records[static_cast<std::size_t>(at)];
        GSString alone = text.Substring(at, text.NextCharacterStart(at) - at);
        std::vector<GSGlyphEntry> single(static_cast<std::size_t>(alone.Length()));
        font.PlaceGlyphs(GSRange(0, alone.Length()), alone, false, single.data());
        EXPECT_EQ(record.glyph, single[0].glyph) << at;
        EXPECT_EQ(record.advance, single[0].advance) << at;
        EXPECT_EQ(record.inkLeft, single[0].inkLeft) << at;
        EXPECT_EQ(record.inkBottom, single[0].inkBottom) << at;
        EXPECT_EQ(record.inkWidth, single[0].inkWidth) << at;
        EXPECT_EQ(record.inkHeight, single[0].inkHeight) << at;
    }
}

// Text runs of the common drawing: reference pictures of runs drawn through the drawing interface
// (grey and RGB, antialiased, under matrices, both routes), the choice between outlines and
// rendered coverage, shaping of combining marks, right-to-left and CJK text, glyph paths against
// FreeType's outlines, and runs under degenerate and quarter-turn matrices.

#include "drawing/tests/PaintTestDrawing.h"
#include "drawing/tests/PictureFixtures.h"
#include "drawing/text/GSFilledGlyphCache.h"
#include "drawing/text/GSGlyphRun.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/FreeTypeReference.h"
#include "fonts/tests/TestFontBuilder.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

using namespace drawing_test;

namespace {

class TextRuns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fonttest::UsePackageFonts();
        SetPreferOSTextOutput(0);
    }
};

GSDrawingFont Font(const char* family, float size)
{
    return GSDrawingFont(GSFont(family, size, 400, 1.0f, 0));
}

// The bounding box of the pixels that differ from the white ground.
GSIntRect InkBox(const PIC& picture)
{
    const std::int32_t channels = picture.GetType() == kPicTypeRGB ? 3 : 1;
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
        const std::uint8_t* row = picture.GetRow(y);
        for (std::int32_t x = 0; x < picture.GetWidth(); ++x) {
            bool ink = false;
            for (std::int32_t k = 0; k < channels; ++k)
                ink = ink || row[x * channels + k] < 250;
            if (ink) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

// Which route drew the run: outlines are filled (through the scan converter, or from the glyphs'
// kept fills, which paint between the fill's begin and end), rendered coverage through one mask
// rectangle.
enum class Route { None, Outlines, Coverage };

Route RouteOf(const TestDrawing& drawing)
{
    if (drawing.Count("ScanFill") > 0 || drawing.Count("FillRectWithColor") > 0 ||
        drawing.Count("BeginFill") > 0)
        return Route::Outlines;
    if (drawing.Count("DrawMaskRect") > 0 || drawing.Count("DrawMaskQuad") > 0)
        return Route::Coverage;
    return Route::None;
}

const char* RouteName(Route route)
{
    return route == Route::Outlines ? "outlines" : route == Route::Coverage ? "coverage" : "none";
}

} // namespace

// ==== reference pictures ===============================================================================

TEST_F(TextRuns, DrawnRunsMatchTheirReferencePictures)
{
    const double turn = std::numbers::pi / 6.0;
    struct Case
    {
        const char* name;
        bool rgb;
        std::int32_t quality;
        GSDrawingMatrix matrix;
        const char* family;
        float size;
        const char* text;
        GSColor color;
        GSFloatPoint at;
        GSPixelPoint picture;
        Route route;
    } cases[] = {
        {"text_grey_outlines",
         false,
         1,
         GSDrawingMatrix(),
         "DejaVu Sans",
         16.0f,
         "Quillmere draws text",
         GSColor::Black,
         {4, 20},
         {190, 28},
         Route::Outlines},
        {"text_rgb_coverage",
         true,
         0,
         GSDrawingMatrix(),
         "DejaVu Sans",
         16.0f,
         "Quillmere draws text",
         GSColor(1, 200, 30, 40, 255, 0),
         {4, 20},
         {190, 28},
         Route::Coverage},
        {"text_grey_small_coverage",
         false,
         1,
         GSDrawingMatrix(),
         "Liberation Serif",
         7.0f,
         "Seven pixels, hinted",
         GSColor::Black,
         {2, 9},
         {80, 12},
         Route::Coverage},
        {"text_rgb_turned_outlines",
         true,
         1,
         GSDrawingMatrix::MakeRotation(turn) * GSDrawingMatrix::MakeTranslation(15, 80),
         "Liberation Sans",
         18.0f,
         "Turned by 30",
         GSColor(1, 20, 60, 200, 255, 0),
         {0, 0},
         {150, 90},
         Route::Outlines},
        {"text_grey_turned_coverage",
         false,
         0,
         GSDrawingMatrix::MakeScale(1.5, 1.5) * GSDrawingMatrix::MakeRotation(turn) *
             GSDrawingMatrix::MakeTranslation(15, 105),
         "DejaVu Sans",
         12.0f,
         "Scaled and turned",
         GSColor::Black,
         {0, 0},
         {180, 120},
         Route::Coverage},
        {"text_rgb_quarter_coverage",
         true,
         0,
         GSDrawingMatrix(0, -1, 1, 0, 20, 150),
         "DejaVu Sans",
         14.0f,
         "Quarter turn",
         GSColor(1, 0, 120, 0, 255, 0),
         {0, 0},
         {30, 160},
         Route::Coverage},
        {"text_grey_sheared",
         false,
         -1,
         GSDrawingMatrix::MakeShearX(-0.4) * GSDrawingMatrix::MakeTranslation(10, 24),
         "DejaVu Serif",
         18.0f,
         "Sheared text",
         GSColor::Black,
         {0, 0},
         {150, 32},
         Route::Outlines},
        {"text_rgb_mirrored",
         true,
         -1,
         GSDrawingMatrix(-1, 0, 0, 1, 150, 24),
         "DejaVu Sans",
         18.0f,
         "Mirrored",
         GSColor(1, 160, 0, 160, 255, 0),
         {0, 0},
         {160, 32},
         Route::Outlines},
        {"text_grey_marks",
         false,
         1,
         GSDrawingMatrix(),
         "DejaVu Sans",
         24.0f,
         "q\xCC\x81 x\xCC\x88 e\xCC\x83 w\xCC\x82",
         GSColor::Black,
         {4, 30},
         {120, 40},
         Route::Outlines},
        {"text_rgb_hebrew",
         true,
         0,
         GSDrawingMatrix(),
         "DejaVu Sans",
         24.0f,
         "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
         GSColor(1, 0, 0, 0, 255, 0),
         {4, 30},
         {140, 40},
         Route::Coverage},
        {"text_grey_arabic",
         false,
         1,
         GSDrawingMatrix(),
         "DejaVu Sans",
         28.0f,
         "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
         GSColor::Black,
         {4, 34},
         {100, 46},
         Route::Outlines},
        {"text_rgb_cjk",
         true,
         1,
         GSDrawingMatrix(),
         "WenQuanYi Micro Hei",
         24.0f,
         "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE4\xBD\x93",
         GSColor(1, 90, 40, 10, 255, 0),
         {4, 28},
         {110, 36},
         Route::Outlines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawing = MakePaintDrawing(c.picture.x, c.picture.y, c.rgb);
        drawing->SetQuality(c.quality);
        drawing->SetMatrix(c.matrix);
        drawing->SetFont(Font(c.family, c.size));
        drawing->SetTextColor(c.color);
        drawing->SetTextBaseline(1);
        drawing->ClearCalls();
        drawing->DrawText(c.at, GSString(c.text), 0);
        EXPECT_EQ(RouteOf(*drawing), c.route) << RouteName(RouteOf(*drawing));
        EXPECT_FALSE(IsEmptyIntRect(InkBox(drawing->picture)));
        ExpectMatchesFixture(drawing->picture, c.name, 48, 0.6);
    }
}

// The coverage route and the outline route draw the same glyphs in the same places.
TEST_F(TextRuns, BothRoutesAgree)
{
    PIC pictures[2];
    for (std::int32_t quality : {0, 1}) {
        auto drawing = MakePaintDrawing(200, 40, false);
        drawing->SetQuality(quality);
        drawing->SetFont(Font("DejaVu Sans", 20.0f));
        drawing->SetTextBaseline(1);
        drawing->DrawText({6, 28}, GSString("Kerning: AVA To."), 0);
        pictures[quality] = drawing->picture;
    }
    GSIntRect a = InkBox(pictures[0]), b = InkBox(pictures[1]);
    EXPECT_NEAR(a.x, b.x, 1);
    EXPECT_NEAR(a.width, b.width, 2);
    EXPECT_NEAR(a.y, b.y, 1);
    EXPECT_NEAR(a.height, b.height, 2);
    PictureDifference d = ComparePictures(pictures[0], pictures[1]);
    EXPECT_LT(d.mean, 6.0);
}

// ==== the choice of route ==============================================================================

TEST_F(TextRuns, RouteFollowsSizeQualityMatrixAndSwitches)
{
    struct Case
    {
        const char* what;
        std::int32_t prefer;
        std::int32_t quality;
        std::int16_t smallText;
        float size;
        GSDrawingMatrix matrix;
        Route route;
    } cases[] = {
        {"12 pixels at quality 1", 0, 1, 0, 12.0f, GSDrawingMatrix(), Route::Outlines},
        {"7 pixels at quality 1", 0, 1, 0, 7.0f, GSDrawingMatrix(), Route::Coverage},
        {"8 pixels at quality 1", 0, 1, 0, 8.0f, GSDrawingMatrix(), Route::Outlines},
        {"300 pixels at quality 0", 0, 0, 0, 300.0f, GSDrawingMatrix(), Route::Coverage},
        {"301 pixels at quality 0", 0, 0, 0, 301.0f, GSDrawingMatrix(), Route::Outlines},
        {"151 pixels scaled by 2 at quality -1", 0, -1, 0, 151.0f, GSDrawingMatrix::MakeScale(2, 2),
         Route::Outlines},
        {"64 pixels small text", 0, 1, 1, 64.0f, GSDrawingMatrix(), Route::Coverage},
        {"65 pixels small text", 0, 1, 1, 65.0f, GSDrawingMatrix(), Route::Outlines},
        {"the setting at 100 pixels", 1, 1, 0, 100.0f, GSDrawingMatrix(), Route::Coverage},
        {"sheared 7 pixels", 0, 1, 0, 7.0f, GSDrawingMatrix::MakeShearX(0.3), Route::Outlines},
        {"mirrored 7 pixels", 0, 0, 0, 7.0f, GSDrawingMatrix(1, 0, 0, -1, 0, 40), Route::Outlines},
        {"projected with the setting", 1, 0, 0, 12.0f, GSDrawingMatrix::MakePerspective(0.001, 0, 1),
         Route::Outlines},
        {"turned 7 pixels", 0, 1, 0, 7.0f, GSDrawingMatrix::MakeRotation(0.5), Route::Coverage},
        {"turned 12 pixels", 0, 1, 0, 12.0f, GSDrawingMatrix::MakeRotation(0.5), Route::Outlines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPreferOSTextOutput(c.prefer);
        auto drawing = MakePaintDrawing(400, 400, false);
        drawing->SetQuality(c.quality);
        (void)drawing->ExchangeOSTextOutput(c.smallText);
        drawing->SetMatrix(c.matrix * GSDrawingMatrix::MakeTranslation(20, 200));
        drawing->SetFont(Font("DejaVu Sans", c.size));
        drawing->SetTextBaseline(1);
        drawing->ClearCalls();
        drawing->DrawText({0, 0}, GSString("Ag"), 0);
        EXPECT_EQ(RouteOf(*drawing), c.route) << RouteName(RouteOf(*drawing));
    }
    SetPreferOSTextOutput(0);
}

// ==== shaping ==========================================================================================

namespace {

// HarfBuzz's own glyphs of the text in the face, in the order they are drawn (a right-to-left
// buffer is not reversed), with FreeType loading the face.
std::vector<std::uint32_t> HarfBuzzGlyphs(const std::string& path, int index, const char* text,
                                          hb_direction_t dir, hb_script_t script)
{
    std::vector<std::uint32_t> glyphs;
    fonttest::FreeTypeFace face(path, index);
    if (!face.get())
        return glyphs;
    FT_Set_Char_Size(face.get(), 0, 1000 * 64, 72, 72);
    hb_font_t* font = hb_ft_font_create_referenced(face.get());
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text, -1, 0, -1);
    hb_buffer_set_direction(buffer, dir);
    hb_buffer_set_script(buffer, script);
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t features[2] = {
        {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
        {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END}};
    hb_shape(font, buffer, features, 2);
    unsigned count = 0;
    hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    for (unsigned i = 0; i < count; ++i)
        glyphs.push_back(infos[i].codepoint);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    return glyphs;
}

} // namespace

TEST_F(TextRuns, RunsAreShapedByHarfBuzzInDrawingOrder)
{
    struct Case
    {
        const char* what;
        const char* family;
        std::string path;
        int index;
        const char* text;
        hb_direction_t direction;
        hb_script_t script;
    } cases[] = {
        {"combining marks", "DejaVu Sans", fonttest::kDejaVu + "DejaVuSans.ttf", 0, "q\xCC\x81x\xCC\x83",
         HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
        {"Hebrew", "DejaVu Sans", fonttest::kDejaVu + "DejaVuSans.ttf", 0, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
         HB_DIRECTION_RTL, HB_SCRIPT_HEBREW},
        {"Arabic", "DejaVu Sans", fonttest::kDejaVu + "DejaVuSans.ttf", 0,
         "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
        {"CJK", "WenQuanYi Micro Hei", fonttest::kCollection, 0, "\xE4\xB8\xAD\xE6\x96\x87", HB_DIRECTION_LTR,
         HB_SCRIPT_HAN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSFont font(c.family, 20.0f, 400, 1.0f, 0);
        std::shared_ptr<GSSystemFace> face = font.GetSystemFace();
        ASSERT_TRUE(face);
        std::vector<GSPlacedGlyph> placed;
        float advance = PlaceRunGlyphs(*face, c.text, static_cast<std::int64_t>(std::strlen(c.text)), placed);
        std::vector<std::uint32_t> expected = HarfBuzzGlyphs(c.path, c.index, c.text, c.direction, c.script);
        ASSERT_EQ(placed.size(), expected.size());
        for (std::size_t i = 0; i < placed.size(); ++i)
            EXPECT_EQ(placed[i].glyph, expected[i]) << i;
        EXPECT_GT(advance, 0.5f);
        // Base glyphs go from left to right in drawing order; marks sit on the glyph before them.
        for (std::size_t i = 1; i < placed.size(); ++i)
            EXPECT_GE(placed[i].origin.x, placed[i - 1].origin.x - 0.6f) << i;
    }
    // The marks are placed over their bases, not after them.
    GSFont font("DejaVu Sans", 20.0f, 400, 1.0f, 0);
    std::vector<GSPlacedGlyph> placed;
    PlaceRunGlyphs(*font.GetSystemFace(), "q\xCC\x81", 3, placed);
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_LT(placed[1].origin.x, 0.6f);
    EXPECT_LT(placed[1].origin.y, 0.05f);
}

// A right-to-left word is drawn with its first letter on the right.
TEST_F(TextRuns, RightToLeftWordsStartOnTheRight)
{
    auto inkOf = [](const char* text) {
        auto drawing = MakePaintDrawing(120, 40, false);
        drawing->SetQuality(1);
        drawing->SetFont(Font("DejaVu Sans", 24.0f));
        drawing->SetTextBaseline(1);
        drawing->DrawText({10, 30}, GSString(text), 0);
        return InkBox(drawing->picture);
    };
    // Alef followed by three shins: the shins come first from the left, alef ends the word.
    GSIntRect alef = inkOf("\xD7\x90");
    GSIntRect shins = inkOf("\xD7\xA9\xD7\xA9\xD7\xA9");
    GSIntRect word = inkOf("\xD7\x90\xD7\xA9\xD7\xA9\xD7\xA9");
    EXPECT_NEAR(word.x, shins.x, 1);
    EXPECT_GT(word.x + word.width, shins.x + shins.width + alef.width / 2);
}

// ==== glyph paths ======================================================================================

namespace {

// FreeType's unhinted outline at 192 pixels per em written straight into a path: y down, each
// conic raised to a cubic, each contour closed with a line back to its start.
GSDrawingPath<float> FreeTypePath(const std::string& path, int index, std::uint32_t code, float scale,
                                  std::uint32_t* glyphOut)
{
    struct Sink
    {
        GSDrawingPath<float>* path;
        float scale;
        GSTPoint<float> current{};
        bool open = false;
        GSTPoint<float> P(const FT_Vector* v) const { return {v->x / 64.0f * scale, -v->y / 64.0f * scale}; }
        void Close()
        {
            if (open) {
                EXPECT_EQ(path->CloseSubpath(), 0);
            }
        }
    };
    GSDrawingPath<float> result;
    Sink sink{&result, scale};
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        s->Close();
        s->current = s->P(to);
        EXPECT_EQ(s->path->MoveTo(s->current), 0);
        s->open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        s->current = s->P(to);
        EXPECT_EQ(s->path->AppendLineTo(s->current), 0);
        return 0;
    };
    funcs.conic_to = [](const FT_Vector* c, const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        GSTPoint<float> q = s->P(c), e = s->P(to), p = s->current;
        GSTPoint<float> c1{p.x + 2.0f / 3.0f * (q.x - p.x), p.y + 2.0f / 3.0f * (q.y - p.y)};
        GSTPoint<float> c2{e.x + 2.0f / 3.0f * (q.x - e.x), e.y + 2.0f / 3.0f * (q.y - e.y)};
        EXPECT_EQ(s->path->CurveTo(c1, c2, e), 0);
        s->current = e;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* s = static_cast<Sink*>(user);
        s->current = s->P(to);
        EXPECT_EQ(s->path->CurveTo(s->P(c1), s->P(c2), s->current), 0);
        return 0;
    };
    fonttest::FreeTypeFace face(path, index);
    if (face.DecomposeReferenceOutline(code, glyphOut, funcs, &sink))
        sink.Close();
    return result;
}

} // namespace

TEST_F(TextRuns, GlyphPathsEqualFreeTypesOutlines)
{
    struct Case
    {
        const char* family;
        std::string path;
        int index;
        std::uint32_t code;
        float size;
    } cases[] = {
        {"DejaVu Sans", fonttest::kDejaVu + "DejaVuSans.ttf", 0, 'g', 10.0f},
        {"DejaVu Serif", fonttest::kDejaVu + "DejaVuSerif.ttf", 0, '@', 192.0f},
        {"Liberation Sans", fonttest::kLiberation + "LiberationSans-Regular.ttf", 0, 'S', 37.5f},
        {"WenQuanYi Micro Hei", fonttest::kCollection, 0, 0x6587, 300.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        std::uint32_t glyph = 0;
        GSDrawingPath<float> expected = FreeTypePath(c.path, c.index, c.code, c.size / 192.0f, &glyph);
        ASSERT_FALSE(expected.IsEmpty());
        GSFont font(c.family, c.size, 400, 1.0f, 0);
        GSDrawingPath<float> path;
        ASSERT_EQ(GetGlyphPath(font, glyph, path, true), 0);
        ASSERT_EQ(path.Count(), expected.Count());
        for (std::int64_t i = 0; i < path.Count(); ++i) {
            ASSERT_EQ(path.KindAt(i), expected.KindAt(i)) << i;
            EXPECT_NEAR(path.PointAt(i).x, expected.PointAt(i).x, 1e-4f * c.size) << i;
            EXPECT_NEAR(path.PointAt(i).y, expected.PointAt(i).y, 1e-4f * c.size) << i;
        }
        // Without the baseline switch the origin is the top of the text cell.
        GSDrawingPath<float> fromTop;
        ASSERT_EQ(GetGlyphPath(font, glyph, fromTop, false), 0);
        EXPECT_NEAR(fromTop.PointAt(0).y - path.PointAt(0).y, font.GetMetrics().ascent, 1e-3f * c.size);
    }
    GSFont font("DejaVu Sans", 12.0f, 400, 1.0f, 0);
    GSDrawingPath<float> path;
    EXPECT_EQ(GetGlyphPath(font, 0xFFFFFF, path, true), 1);
    EXPECT_TRUE(path.IsEmpty());
}

// ==== glyphs, lengths, clips ===========================================================================

TEST_F(TextRuns, GlyphsByIndexLengthsAndClips)
{
    GSFont font("DejaVu Sans", 20.0f, 400, 1.0f, 0);
    const std::uint32_t glyphQ = font.GetSystemFace()->GetGlyph('Q');
    for (std::int32_t quality : {0, 1}) {
        SCOPED_TRACE(quality);
        auto draw = [&](auto paint) {
            auto drawing = MakePaintDrawing(100, 30, true);
            drawing->SetQuality(quality);
            drawing->SetFont(GSDrawingFont(font));
            drawing->SetTextBaseline(1);
            paint(*drawing);
            return drawing->picture;
        };
        PIC byText = draw([](GSDrawing& d) { d.DrawText({5, 22}, GSString("Q"), 0); });
        PIC byGlyph = draw([&](GSDrawing& d) {
            d.DrawGlyph({5, 22}, GSString("?"), static_cast<std::int32_t>(glyphQ), 0);
        });
        EXPECT_EQ(ComparePictures(byText, byGlyph).largest, 0);
        PIC two = draw([](GSDrawing& d) { d.DrawText({5, 22}, GSString("He"), 0); });
        PIC cut = draw([](GSDrawing& d) { d.DrawText({5, 22}, GSString("Hello"), 2, 0); });
        EXPECT_EQ(ComparePictures(two, cut).largest, 0);
        // A clip rectangle keeps the run inside it; the rest is what the unclipped run paints.
        PIC whole = draw([](GSDrawing& d) { d.DrawText({5, 22}, GSString("Clipped"), 0); });
        PIC clipped = draw([](GSDrawing& d) {
            GSIntRect clip{20, 0, 30, 30};
            d.SetClipIntRect(nullptr, &clip);
            d.DrawText({5, 22}, GSString("Clipped"), 0);
        });
        GSIntRect box = InkBox(clipped);
        EXPECT_GE(box.x, 20);
        EXPECT_LE(box.x + box.width, 50);
        for (std::int32_t y = 0; y < 30; ++y)
            EXPECT_EQ(std::memcmp(whole.GetRow(y) + 3 * 20, clipped.GetRow(y) + 3 * 20, 3 * 30), 0) << y;
    }
    // Control characters draw nothing; an invisible colour draws nothing.
    auto drawing = MakePaintDrawing(60, 30, false);
    drawing->SetFont(GSDrawingFont(font));
    drawing->DrawText({5, 5}, GSString("\t\n"), 0);
    drawing->SetTextColor(GSColor::Clear);
    drawing->DrawText({5, 5}, GSString("Gone"), 0);
    EXPECT_TRUE(IsEmptyIntRect(InkBox(drawing->picture)));
}

// ==== matrices that fold the plane or turn it a quarter ================================================

// Text runs divided sizes by the matrix's absolute scale: read from the wrong elements it was 0 for
// a quarter turn, and it is 0 for a degenerate matrix. The decomposed scale serves, and a matrix
// that leaves nothing visible draws nothing.
TEST_F(TextRuns, DegenerateAndQuarterTurnMatrices)
{
    for (std::int32_t quality : {0, 1}) {
        SCOPED_TRACE(quality);
        GSIntRect upright, turned;
        for (bool quarter : {false, true}) {
            auto drawing = MakePaintDrawing(200, 200, false);
            drawing->SetQuality(quality);
            drawing->SetMatrix(quarter ? GSDrawingMatrix(0, -1, 1, 0, 100, 190)
                                       : GSDrawingMatrix::MakeTranslation(10, 100));
            drawing->SetFont(Font("DejaVu Sans", 14.0f));
            drawing->SetTextBaseline(1);
            drawing->DrawText({0, 0}, GSString("Quarter turn"), 0);
            (quarter ? turned : upright) = InkBox(drawing->picture);
        }
        ASSERT_FALSE(IsEmptyIntRect(upright));
        ASSERT_FALSE(IsEmptyIntRect(turned));
        EXPECT_NEAR(turned.height, upright.width, 2);
        EXPECT_NEAR(turned.width, upright.height, 2);
        // The baseline runs up the picture from (100, 190).
        EXPECT_LE(turned.y + turned.height, 191);
        EXPECT_GE(turned.y + turned.height, 186);
    }
    const GSDrawingMatrix degenerate[] = {
        GSDrawingMatrix(0, 0, 0, 0, 50, 50),
        GSDrawingMatrix(1, 0, 0, 0, 50, 50),
        GSDrawingMatrix(0, 0, 0, 1, 50, 50),
        GSDrawingMatrix(1, 2, 2, 4, 50, 50),
    };
    for (const GSDrawingMatrix& m : degenerate) {
        for (std::int32_t quality : {0, 1}) {
            SetPreferOSTextOutput(quality == 0 ? 1 : 0);
            auto drawing = MakePaintDrawing(100, 100, false);
            drawing->SetQuality(quality);
            drawing->SetFont(Font("DejaVu Sans", 14.0f));
            drawing->SetMatrix(m);
            drawing->SetTextBaseline(1);
            drawing->DrawText({1, 1}, GSString("Nothing to see"), 0);
            EXPECT_TRUE(IsEmptyIntRect(InkBox(drawing->picture)));
        }
    }
    SetPreferOSTextOutput(0);
}

// A run whose outlines give nothing (spaces) goes to the rendered coverage, which draws nothing
// either; a run too large to render as coverage is drawn from outlines even where coverage is
// asked for.
TEST_F(TextRuns, FallbacksBetweenRoutes)
{
    auto spaces = MakePaintDrawing(100, 60, false);
    spaces->SetQuality(1);
    spaces->SetMatrix(GSDrawingMatrix::MakeShearX(0.3));
    spaces->SetFont(Font("DejaVu Sans", 20.0f));
    spaces->SetTextBaseline(1);
    spaces->DrawText({5, 30}, GSString("   "), 0);
    EXPECT_EQ(RouteOf(*spaces), Route::None);

    SetPreferOSTextOutput(1);
    auto huge = MakePaintDrawing(300, 300, false);
    huge->SetQuality(0);
    huge->SetFont(Font("DejaVu Sans", 3000.0f));
    huge->SetTextBaseline(1);
    huge->SetMatrix(GSDrawingMatrix::MakeScale(0.1, 0.1));
    huge->ClearCalls();
    huge->DrawText({0, 2500}, GSString("W"), 0);
    EXPECT_EQ(RouteOf(*huge), Route::Coverage);
    huge->ClearCalls();
    huge->SetMatrix(GSDrawingMatrix());
    huge->DrawText({-500, 2500}, GSString("W"), 0);
    EXPECT_EQ(RouteOf(*huge), Route::Outlines);
    SetPreferOSTextOutput(0);
}

// The outline route fills runs in pieces that share no pixel, or, upright, lays each glyph's kept
// fill with its origin on the nearest sample: translucent text comes out as one fill of the whole
// run's outline (its glyphs at those origins when upright) paints it, overlapping glyphs and
// marks included, small text whose glyphs nearly touch, and glyphs of one straight-edged contour
// (which a fill of their own would take for a rectangle).
TEST_F(TextRuns, OutlinePiecesPaintWhatOneFillPaints)
{
    const char* text =
        "Wavy fjords: AVAVAW ffffi q\xCC\x81q\xCC\x81 Tj. \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D rnmrnm "
        "l.l-l|I _.";
    struct Case
    {
        const char* what;
        GSDrawingMatrix matrix;
        float size;
        GSFloatPoint at;
        bool upright;
    } cases[] = {
        {"upright", GSDrawingMatrix::MakeTranslation(4, 30), 22.0f, {0, 0}, true},
        {"turned",
         GSDrawingMatrix::MakeRotation(0.3) * GSDrawingMatrix::MakeTranslation(4, 120),
         22.0f,
         {0, 0},
         false},
        {"small, between pixels", GSDrawingMatrix(), 12.0f, {3.37f, 20.61f}, true},
        {"small, scaled and turned",
         GSDrawingMatrix::MakeScale(1.3, 0.9) * GSDrawingMatrix::MakeRotation(-0.05),
         11.0f,
         {6.2f, 60.5f},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = MakePaintDrawing(520, 130, false);
        auto whole = MakePaintDrawing(520, 130, false);
        for (auto* d : {run.get(), whole.get()}) {
            d->SetQuality(1);
            d->SetMatrix(c.matrix);
            d->SetFont(Font("DejaVu Sans", c.size));
            d->SetTextBaseline(1);
            d->SetOpacity(0.5f);
            d->SetTextColor(GSColor::Black);
            d->SetFillColor(GSColor::Black);
        }
        run->DrawText(c.at, GSString(text), 0);
        if (!c.upright) {
            EXPECT_GT(run->Count("ScanFill"), 1) << "drawn in pieces";
        }

        GSFont font("DejaVu Sans", c.size, 400, 1.0f, 0);
        std::vector<GSPlacedGlyph> placed;
        PlaceRunGlyphs(*font.GetSystemFace(), text, static_cast<std::int64_t>(std::strlen(text)), placed);
        GSDrawingPath<float> path;
        for (const GSPlacedGlyph& g : placed) {
            GSDrawingPath<float> glyph;
            ASSERT_EQ(GetGlyphPath(font, g.glyph, glyph, true), 0);
            GSFloatPoint origin{c.at.x + g.origin.x * c.size, c.at.y + g.origin.y * c.size};
            if (c.upright) {
                // The device origin (the matrix only translates) on the nearest sixteenth.
                auto onGrid = [](float v, double shift) {
                    return static_cast<float>(std::floor((v + shift) * 16.0 + 0.5) / 16.0 - shift);
                };
                origin = {onGrid(origin.x, c.matrix.tx), onGrid(origin.y, c.matrix.ty)};
            }
            glyph.Offset(origin);
            ASSERT_EQ(path.AppendPathData(glyph), 0);
        }
        whole->SetFillRule(1);
        whole->SetPath(path);
        whole->FillPath(1);
        EXPECT_EQ(ComparePictures(run->picture, whole->picture).largest, 0);
        EXPECT_FALSE(IsEmptyIntRect(InkBox(run->picture)));
    }
}

// Upright outline text keeps each glyph's fill per sample phase: a run drawn from kept fills equals
// the run drawn with every fill made afresh, at many positions between pixels and under a scale,
// and both equal one fill of the run's outline with each glyph's origin on its nearest sample.
TEST_F(TextRuns, KeptGlyphFillsEqualFreshFills)
{
    const char* text = "Kept fills: AVA ffi q\xCC\x81 0123";
    struct Case
    {
        const char* what;
        GSDrawingMatrix matrix;
        float size;
    } cases[] = {
        {"12 pixels", GSDrawingMatrix(), 12.0f},
        {"17.5 pixels", GSDrawingMatrix(), 17.5f},
        {"scaled", GSDrawingMatrix::MakeScale(1.5, 1.25), 11.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSFont font("DejaVu Sans", c.size, 400, 1.0f, 0);
        std::shared_ptr<GSSystemFace> face = font.GetSystemFace();
        ASSERT_TRUE(face);
        auto draw = [&](GSFloatPoint at, bool fresh) {
            if (fresh)
                face->ClearGlyphCaches();
            auto d = MakePaintDrawing(360, 50, false);
            d->SetQuality(1);
            d->SetMatrix(c.matrix);
            d->SetFont(GSDrawingFont(font));
            d->SetTextBaseline(1);
            d->DrawText(at, GSString(text), 0);
            return d->picture;
        };
        for (std::int32_t k = 0; k < 24; ++k) {
            SCOPED_TRACE(k);
            const GSFloatPoint at{3.0f + 0.173f * static_cast<float>(k),
                                  24.0f + 0.061f * static_cast<float>(k)};
            PIC fresh = draw(at, true);
            PIC kept = draw(at, false);
            EXPECT_EQ(ComparePictures(fresh, kept).largest, 0);
            if (k == 0) {
                // Forgetting the face's glyphs forgets its kept fills too.
                std::shared_ptr<GSFilledGlyphCache> before = GSFilledGlyphCache::Of(*face);
                face->ClearGlyphCaches();
                EXPECT_NE(GSFilledGlyphCache::Of(*face), before);
            }
            if (c.matrix.a != 1.0 || k % 6 != 0)
                continue;
            // One fill of the whole run, each glyph's device origin on its nearest sixteenth.
            std::vector<GSPlacedGlyph> placed;
            PlaceRunGlyphs(*face, text, static_cast<std::int64_t>(std::strlen(text)), placed);
            GSDrawingPath<float> path;
            for (const GSPlacedGlyph& g : placed) {
                GSDrawingPath<float> glyph;
                ASSERT_EQ(GetGlyphPath(font, g.glyph, glyph, true), 0);
                auto onGrid = [](float v) { return static_cast<float>(std::floor(v * 16.0 + 0.5) / 16.0); };
                glyph.Offset({onGrid(at.x + g.origin.x * c.size), onGrid(at.y + g.origin.y * c.size)});
                ASSERT_EQ(path.AppendPathData(glyph), 0);
            }
            auto whole = MakePaintDrawing(360, 50, false);
            whole->SetQuality(1);
            whole->SetFillRule(1);
            whole->SetFillColor(GSColor::Black);
            whole->SetPath(path);
            whole->FillPath(1);
            EXPECT_EQ(ComparePictures(kept, whole->picture).largest, 0);
            EXPECT_FALSE(IsEmptyIntRect(InkBox(kept)));
        }
    }
    // One drawing alternating between faces of one size (the same map) and forgetting a face's
    // glyphs between runs draws what a drawing of each face alone draws.
    const char* families[] = {"DejaVu Sans", "DejaVu Serif"};
    PIC alone[2];
    for (int f = 0; f < 2; ++f) {
        auto d = MakePaintDrawing(360, 30, false);
        d->SetQuality(1);
        d->SetFont(Font(families[f], 12.0f));
        d->SetTextBaseline(1);
        d->DrawText({3.3f, 20.0f}, GSString(text), 0);
        alone[f] = d->picture;
    }
    auto shared = MakePaintDrawing(360, 30, false);
    shared->SetQuality(1);
    shared->SetTextBaseline(1);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const int f = round % 2;
        if (round == 3)
            GSFont(families[0], 12.0f, 400, 1.0f, 0).GetSystemFace()->ClearGlyphCaches();
        (void)shared->picture.FillWithLevel(255);
        shared->SetFont(Font(families[f], 12.0f));
        shared->DrawText({3.3f, 20.0f}, GSString(text), 0);
        EXPECT_EQ(ComparePictures(shared->picture, alone[f]).largest, 0);
    }
}

// Drawings on several threads share the face's kept glyphs: each draws what one thread alone draws.
TEST_F(TextRuns, ThreadsShareTheKeptGlyphs)
{
    GSDrawingFont font = Font("DejaVu Sans", 13.0f);
    // Rendered coverage, and outlines whose glyph fills are kept per phase; the threads start
    // with nothing kept.
    for (std::int32_t quality : {-2, 1}) {
        SCOPED_TRACE(quality);
        auto draw = [&font, quality](PIC& out, float x) {
            auto drawing = MakePaintDrawing(300, 30, false);
            drawing->SetQuality(quality);
            drawing->SetFont(font);
            drawing->SetTextBaseline(1);
            drawing->DrawText({x, 20}, GSString("Threads draw the same glyphs: 0123456789"), 0);
            out = drawing->picture;
        };
        PIC alone;
        draw(alone, 5.25f);
        GSFont(font.GetFamily(), 13.0f, 400, 1.0f, 0).GetSystemFace()->ClearGlyphCaches();
        std::vector<PIC> pictures(6);
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < pictures.size(); ++i)
            threads.emplace_back([&, i] {
                for (int round = 0; round < 5; ++round)
                    draw(pictures[i], round % 2 ? 5.5f : 5.25f);
            });
        for (std::thread& t : threads)
            t.join();
        for (const PIC& picture : pictures)
            EXPECT_EQ(ComparePictures(picture, alone).largest, 0);
    }
}

// A font file may describe a glyph thousands of ems wide (here a square of 2000 ems, from the
// origin up and to the right): it is drawn from its outline on every route, rendered coverage and
// kept fills declining a glyph of that many pixels, and paints everything above the baseline
// right of the origin.
TEST_F(TextRuns, GlyphsThousandsOfEmsWideAreDrawnFromOutlines)
{
    TestFolder folder;
    const std::string path = folder.Path() + "/square.ttf";
    testfonts::WriteFile(path, testfonts::SquareGlyphFont(2000.0));
    fonttest::UseFonts({path}, "Square Test");
    struct Case
    {
        const char* what;
        std::int32_t prefer;
        std::int32_t quality;
        float size;
    } cases[] = {
        {"7 pixels at quality 1 (rendered coverage)", 0, 1, 7.0f},
        {"12 pixels at quality 1 (kept fills)", 0, 1, 12.0f},
        {"300 pixels at quality 0 (rendered coverage)", 0, 0, 300.0f},
        {"the setting at 12 pixels", 1, 1, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetPreferOSTextOutput(c.prefer);
        auto drawing = MakePaintDrawing(200, 200, false);
        drawing->SetQuality(c.quality);
        drawing->SetMatrix(GSDrawingMatrix::MakeTranslation(20, 150));
        drawing->SetFont(Font("Square Test", c.size));
        drawing->SetTextBaseline(1);
        drawing->ClearCalls();
        // Two glyphs, so that the fill is not taken for one rectangle.
        drawing->DrawText({0, 0}, GSString("AB"), 0);
        EXPECT_EQ(RouteOf(*drawing), Route::Outlines) << RouteName(RouteOf(*drawing));
        GSIntRect ink = InkBox(drawing->picture);
        EXPECT_EQ(ink.x, 20);
        EXPECT_EQ(ink.y, 0);
        EXPECT_EQ(ink.x + ink.width, 200);
        EXPECT_EQ(ink.y + ink.height, 150);
    }
    SetPreferOSTextOutput(0);
    fonttest::UsePackageFonts();
}

// Rendered glyphs kept per face and map, against FreeType's own rendering, and the outlines kept
// per face.

#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSGlyphStrike.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/tests/FontTestSupport.h"
#include "fonts/tests/FreeTypeReference.h"
#include "fonts/tests/TestFontBuilder.h"
#include "platform/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::shared_ptr<GSSystemFace> DejaVu()
{
    return GSSystemFace::Open(fonttest::kDejaVu + "DejaVuSans.ttf", 0);
}

// The centre of the ink in x, in pixels from the glyph origin.
double InkCentreX(const GSGlyphCoverage& c)
{
    double sum = 0.0, weighted = 0.0;
    for (std::int32_t y = 0; y < c.height; ++y)
        for (std::int32_t x = 0; x < c.width; ++x) {
            double v = c.pixels[y * c.stride + x];
            sum += v;
            weighted += v * (c.left + x + 0.5);
        }
    return sum > 0.0 ? weighted / sum : 0.0;
}

} // namespace

TEST(GlyphStrikes, UprightGlyphsAreFreeTypesLightlyHintedRendering)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    ASSERT_TRUE(face);
    for (double ppem : {9.0, 12.0, 17.5}) {
        SCOPED_TRACE(ppem);
        fonttest::FreeTypeFace reference(fonttest::kDejaVu + "DejaVuSans.ttf", 0);
        FT_Set_Char_Size(reference.get(), static_cast<FT_F26Dot6>(ppem * 64),
                         static_cast<FT_F26Dot6>(ppem * 64), 72, 72);
        const std::uint32_t glyph = face->GetGlyph('g');
        ASSERT_EQ(FT_Load_Glyph(reference.get(), glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT), 0);
        ASSERT_EQ(FT_Render_Glyph(reference->glyph, FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = reference->glyph->bitmap;

        std::shared_ptr<GSGlyphStrike> strike = face->GetStrike(ppem, 0, 0, ppem);
        ASSERT_TRUE(strike->IsAxisAligned());
        GSGlyphStrike::Use use(*strike);
        const GSGlyphCoverage* c = use.Find(glyph, 0, 0);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->left, reference->glyph->bitmap_left);
        EXPECT_EQ(c->top, -reference->glyph->bitmap_top);
        ASSERT_EQ(c->width, static_cast<std::int32_t>(bitmap.width));
        ASSERT_EQ(c->height, static_cast<std::int32_t>(bitmap.rows));
        for (std::int32_t y = 0; y < c->height; ++y) {
            EXPECT_EQ(std::memcmp(c->pixels + y * c->stride, bitmap.buffer + y * bitmap.pitch, c->width), 0)
                << y;
            // The rows are padded with empty coverage to whole blocks.
            EXPECT_EQ(c->stride % GSGlyphCoverage::kRowAlignment, 0);
            for (std::int32_t x = c->width; x < c->stride; ++x)
                EXPECT_EQ(c->pixels[y * c->stride + x], 0) << x;
        }
        // Kept: the same coverage again.
        EXPECT_EQ(use.Find(glyph, 0, 0), c);
        // A quarter of a pixel further right per phase.
        const GSGlyphCoverage* half = use.Find(glyph, 2, 0);
        ASSERT_TRUE(half);
        EXPECT_NEAR(InkCentreX(*half) - InkCentreX(*c), 0.5, 0.15);
    }
    // A space has no coverage; a glyph outside the face none either.
    std::shared_ptr<GSGlyphStrike> strike = face->GetStrike(12, 0, 0, 12);
    GSGlyphStrike::Use use(*strike);
    EXPECT_EQ(use.Find(face->GetGlyph(' '), 0, 0), nullptr);
    EXPECT_EQ(use.Find(0xFFFFFF, 0, 0), nullptr);
    EXPECT_EQ(use.Find(face->GetGlyph('g'), GSGlyphStrike::kPhases, 0), nullptr);
}

// Every phase of several glyphs at two sizes, asked for interleaved (phase by phase, size by size),
// is FreeType's lightly hinted rendering of the glyph shifted by that phase.
TEST(GlyphStrikes, EveryPhaseIsTheShiftedRendering)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    ASSERT_TRUE(face);
    fonttest::FreeTypeFace reference(fonttest::kDejaVu + "DejaVuSans.ttf", 0);
    const double sizes[] = {12.0, 17.5};
    std::shared_ptr<GSGlyphStrike> strikes[] = {face->GetStrike(sizes[0], 0, 0, sizes[0]),
                                                face->GetStrike(sizes[1], 0, 0, sizes[1])};
    const std::uint32_t glyphs[] = {face->GetGlyph('g'), face->GetGlyph('W'), face->GetGlyph('e')};
    for (std::int32_t phase = 0; phase < GSGlyphStrike::kPhases; ++phase)
        for (int s = 0; s < 2; ++s)
            for (std::uint32_t glyph : glyphs) {
                SCOPED_TRACE(testing::Message() << phase << " " << sizes[s] << " " << glyph);
                FT_Set_Char_Size(reference.get(), static_cast<FT_F26Dot6>(sizes[s] * 64),
                                 static_cast<FT_F26Dot6>(sizes[s] * 64), 72, 72);
                ASSERT_EQ(FT_Load_Glyph(reference.get(), glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT), 0);
                FT_Outline_Translate(&reference->glyph->outline, 64 * phase / GSGlyphStrike::kPhases, 0);
                ASSERT_EQ(FT_Render_Glyph(reference->glyph, FT_RENDER_MODE_NORMAL), 0);
                const FT_Bitmap& bitmap = reference->glyph->bitmap;
                GSGlyphStrike::Use use(*strikes[s]);
                const GSGlyphCoverage* c = use.Find(glyph, phase, 0);
                ASSERT_TRUE(c);
                EXPECT_EQ(c->left, reference->glyph->bitmap_left);
                EXPECT_EQ(c->top, -reference->glyph->bitmap_top);
                ASSERT_EQ(c->width, static_cast<std::int32_t>(bitmap.width));
                ASSERT_EQ(c->height, static_cast<std::int32_t>(bitmap.rows));
                for (std::int32_t y = 0; y < c->height; ++y)
                    EXPECT_EQ(
                        std::memcmp(c->pixels + y * c->stride, bitmap.buffer + y * bitmap.pitch, c->width), 0)
                        << y;
            }
}

TEST(GlyphStrikes, TurnedMapsAndLimits)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    const std::uint32_t glyph = face->GetGlyph('L');
    std::shared_ptr<GSGlyphStrike> upright = face->GetStrike(20, 0, 0, 20);
    // A quarter turn: x of the em square goes up the picture, y to the right.
    std::shared_ptr<GSGlyphStrike> turned = face->GetStrike(0, -20, 20, 0);
    EXPECT_FALSE(turned->IsAxisAligned());
    const GSGlyphCoverage *a = nullptr, *b = nullptr;
    GSGlyphStrike::Use useUpright(*upright);
    a = useUpright.Find(glyph, 0, 0);
    {
        GSGlyphStrike::Use useTurned(*turned);
        b = useTurned.Find(glyph, 0, 0);
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(b->width, a->height, 1);
        EXPECT_NEAR(b->height, a->width, 1);
        // The glyph stands on the baseline: turned, it lies left of the origin and above it.
        EXPECT_LE(b->left + b->width, 1);
        EXPECT_LE(b->top + b->height, 1);
    }
    // Strikes are shared per map; maps within the quantisation are the same map.
    EXPECT_EQ(face->GetStrike(20.0000001, 0, 0, 20), upright);
    // Maps too large or folded are not rendered.
    EXPECT_FALSE(face->GetStrike(3000, 0, 0, 3000)->IsRenderable());
    EXPECT_FALSE(face->GetStrike(10, 20, 5, 10)->IsRenderable());
    EXPECT_FALSE(face->GetStrike(0, 0, 0, 0)->IsRenderable());
}

// A strike that has grown past its budget starts afresh at the next Use: the glyphs asked for then
// are rendered again, the same as before, and those of the Use that grew it stay valid until it ends.
TEST(GlyphStrikes, StrikePastItsBudgetStartsAfresh)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    std::shared_ptr<GSGlyphStrike> strike = face->GetStrike(1800, 0, 0, 1800);
    std::vector<std::uint32_t> glyphs;
    for (char c : std::string("WM@%&QBD"))
        glyphs.push_back(face->GetGlyph(static_cast<unsigned char>(c)));
    std::vector<std::vector<std::uint8_t>> first;
    std::size_t bytes = 0;
    {
        GSGlyphStrike::Use use(*strike);
        std::vector<const GSGlyphCoverage*> held;
        for (std::uint32_t glyph : glyphs) {
            const GSGlyphCoverage* c = use.Find(glyph, 1, 0);
            ASSERT_TRUE(c);
            held.push_back(c);
            bytes += static_cast<std::size_t>(c->stride) * c->height;
        }
        ASSERT_GT(bytes, GSGlyphStrike::kByteBudget) << "the glyphs must pass the budget";
        for (const GSGlyphCoverage* c : held)
            first.emplace_back(c->pixels, c->pixels + static_cast<std::size_t>(c->stride) * c->height);
    }
    GSGlyphStrike::Use use(*strike);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const GSGlyphCoverage* c = use.Find(glyphs[i], 1, 0);
        ASSERT_TRUE(c);
        EXPECT_TRUE(std::equal(first[i].begin(), first[i].end(), c->pixels)) << i;
    }
}

// The advances a face keeps once asked for are the font's own (FreeType's unscaled advances), for
// every glyph and whichever order they are asked in; a glyph past the face's glyphs is answered
// too, without being kept.
TEST(GlyphStrikes, KeptAdvancesAreTheFontsAdvances)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    fonttest::FreeTypeFace reference(fonttest::kDejaVu + "DejaVuSans.ttf", 0);
    const std::uint32_t count = static_cast<std::uint32_t>(face->Tables().numGlyphs);
    ASSERT_GT(count, 1000u);
    for (int round = 0; round < 2; ++round) {
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint32_t glyph = (k * 7919u) % count; // every glyph, out of order
            FT_Fixed expected = 0;
            ASSERT_EQ(FT_Get_Advance(reference.get(), glyph, FT_LOAD_NO_SCALE, &expected), 0);
            ASSERT_EQ(face->GetAdvance(glyph), expected) << glyph << " round " << round;
        }
    }
    EXPECT_EQ(face->GetAdvance(count + 10), face->GetAdvance(count + 10));
}

// The glyphs a face keeps for the first code points are FreeType's glyphs of those characters,
// asked once or again, and the characters past them are mapped as before.
TEST(GlyphStrikes, KeptCharacterGlyphsAreTheFontsGlyphs)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    fonttest::FreeTypeFace reference(fonttest::kDejaVu + "DejaVuSans.ttf", 0);
    for (int round = 0; round < 2; ++round)
        for (std::uint32_t code = 0; code < 0x300; ++code)
            ASSERT_EQ(face->GetGlyph(code), FT_Get_Char_Index(reference.get(), code))
                << code << " round " << round;
}

TEST(GlyphStrikes, KeptOutlinesAreTheFaceOutlines)
{
    std::shared_ptr<GSSystemFace> face = DejaVu();
    const std::uint32_t glyph = face->GetGlyph('&');
    std::shared_ptr<const GSGlyphOutline> kept = face->GetOutline(glyph);
    ASSERT_TRUE(kept);
    EXPECT_EQ(face->GetOutline(glyph), kept);
    GSGlyphOutline direct;
    ASSERT_EQ(face->AppendOutline(glyph, GSSystemFace::kOutlinePixelsPerEm, 1.0f, 0.0f, 0.0f, direct), 0);
    ASSERT_EQ(direct.CommandCount(), kept->CommandCount());
    for (std::size_t i = 0; i < direct.CommandCount(); ++i) {
        EXPECT_EQ(direct.Commands()[i].kind, kept->Commands()[i].kind);
        EXPECT_EQ(direct.Commands()[i].points[0].x, kept->Commands()[i].points[0].x);
    }
    EXPECT_EQ(face->GetOutline(0xFFFFFF), nullptr);
    // After the caches are cleared the outline is loaded again.
    face->ClearGlyphCaches();
    EXPECT_NE(face->GetOutline(glyph), kept);
}

// A font file may describe glyphs of any size: a glyph whose coverage would pass the most pixels
// a glyph may have is not rendered (nothing of that size is allocated) and is told apart from a
// glyph without ink, so that its text can be drawn from outlines; glyphs within the bound render.
TEST(GlyphStrikes, GlyphsTooLargeToRenderAreDeclined)
{
    TestFolder folder;
    struct Case
    {
        double ems;        // the glyph square's side
        double a, b, c, d; // the map
        bool rendered;
    } cases[] = {
        {1.0, 12, 0, 0, 12, true},       {1.0, 2048, 0, 0, 2048, true}, // 2048 x 2048 pixels
        {2000.0, 12, 0, 0, 12, false},                                  // 24000 x 24000 pixels
        {2000.0, 0, 12, -12, 0, false},                                 // turned
        {2000.0, 0.5, 0, 0, 0.5, true},                                 // 1000 x 1000 pixels
        {2.0, 2048, 0, 0, 2048, false},                                 // 4096 x 4096 pixels
        {1000.0, 12, 0, 0, 0.25, false}, // 12000 x 250 pixels: the area counts, not one side
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.ems << " ems, map " << c.a << " " << c.b << " " << c.c << " " << c.d);
        const std::string path = folder.Path() + "/square" + std::to_string(n++) + ".ttf";
        testfonts::WriteFile(path, testfonts::SquareGlyphFont(c.ems));
        std::shared_ptr<GSSystemFace> face = GSSystemFace::Open(path, 0);
        ASSERT_TRUE(face);
        const std::uint32_t glyph = face->GetGlyph('A');
        ASSERT_NE(glyph, 0u);
        std::shared_ptr<GSGlyphStrike> strike = face->GetStrike(c.a, c.b, c.c, c.d);
        ASSERT_TRUE(strike->IsRenderable());
        GSGlyphStrike::Use use(*strike);
        for (int round = 0; round < 2; ++round) { // rendered once, then kept
            bool tooLarge = !c.rendered;
            const GSGlyphCoverage* coverage = use.Find(glyph, 1, 0, &tooLarge);
            EXPECT_EQ(coverage != nullptr, c.rendered);
            EXPECT_EQ(tooLarge, !c.rendered);
            if (coverage) {
                EXPECT_LE(static_cast<std::int64_t>(coverage->width) * coverage->height,
                          GSGlyphStrike::kMaxGlyphPixels);
            }
        }
    }
    // A glyph without ink is not too large.
    std::shared_ptr<GSSystemFace> face = DejaVu();
    std::shared_ptr<GSGlyphStrike> strike = face->GetStrike(12, 0, 0, 12);
    GSGlyphStrike::Use use(*strike);
    bool tooLarge = true;
    EXPECT_EQ(use.Find(face->GetGlyph(' '), 0, 0, &tooLarge), nullptr);
    EXPECT_FALSE(tooLarge);
}

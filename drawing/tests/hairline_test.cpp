// Hairlines of the common drawing: segment clipping, shared corners drawn once, pixel walks where
// the drawing clips, antialiased lines and nearly diagonal segments drawn as thin strokes.

#include "drawing/tests/PaintTestDrawing.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace drawing_test;

TEST(Hairlines, ClipSegmentCases)
{
    struct Case
    {
        const char* what;
        GSFloatPoint a, b;
        bool kept;
        GSFloatPoint clippedA, clippedB;
    } cases[] = {
        {"horizontal, cut at the right edge",
         {0.5f, 0.5f},
         {10.5f, 0.5f},
         true,
         {0.5f, 0.5f},
         {4.999f, 0.5f}},
        {"vertical, outside on the right", {6, 0}, {6, 3}, false, {}, {}},
        {"vertical, both ends above", {1, -5}, {1, -1}, false, {}, {}},
        {"vertical, through", {1, -5}, {1, 10}, true, {1, 0}, {1, 4.999f}},
        {"horizontal, both ends left", {-3, 2}, {-1, 2}, false, {}, {}},
        {"diagonal, through both corners", {-2, -2}, {7, 7}, true, {0, 0}, {4.999f, 4.999f}},
        {"diagonal, given backwards", {7, 7}, {-2, -2}, true, {4.999f, 4.999f}, {0, 0}},
        {"passing the lower left corner", {-3, 2}, {2, 8}, false, {}, {}},
        {"both ends below", {1, 6}, {3, 9}, false, {}, {}},
        {"inside", {1, 1}, {3, 2}, true, {1, 1}, {3, 2}},
        {"from inside through the top", {2, 2}, {4, -2}, true, {2, 2}, {3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSFloatPoint a = c.a, b = c.b;
        ASSERT_EQ(ClipSegment(0.0f, 0.0f, 4.999f, 4.999f, a, b), c.kept);
        if (!c.kept)
            continue;
        EXPECT_NEAR(a.x, c.clippedA.x, 1e-4f);
        EXPECT_NEAR(a.y, c.clippedA.y, 1e-4f);
        EXPECT_NEAR(b.x, c.clippedB.x, 1e-4f);
        EXPECT_NEAR(b.y, c.clippedB.y, 1e-4f);
    }
}

namespace {

// The pixels painted (below 250) and how many of them were painted more than once (darker than a
// single pass at half opacity leaves them).
struct Painted
{
    std::int32_t count = 0;
    std::int32_t twice = 0;
};

Painted CountPainted(const PIC& picture)
{
    Painted p;
    for (std::int32_t y = 0; y < picture.GetHeight(); ++y)
        for (std::int32_t x = 0; x < picture.GetWidth(); ++x) {
            std::uint8_t v = picture.GetRow(y)[x];
            if (v < 250)
                ++p.count;
            if (v < 100)
                ++p.twice;
        }
    return p;
}

} // namespace

TEST(Hairlines, SharedCornersAreDrawnOnce)
{
    const GSFloatPoint square[] = {{2.5f, 2.5f}, {12.5f, 2.5f}, {12.5f, 12.5f}, {2.5f, 12.5f}, {2.5f, 2.5f}};
    auto drawing = MakePaintDrawing(20, 20, false);
    drawing->DrawHairlines(GSColor::Black, 0.0f, square, 5, 0.5f);
    Painted closed = CountPainted(drawing->picture);
    EXPECT_EQ(closed.count, 40);
    EXPECT_EQ(closed.twice, 0);

    // An open polyline draws its last point too; its inner corners once.
    auto open = MakePaintDrawing(20, 20, false);
    open->DrawHairlines(GSColor::Black, 0.0f, square, 3, 0.5f);
    Painted p = CountPainted(open->picture);
    EXPECT_EQ(p.count, 21);
    EXPECT_EQ(p.twice, 0);
    EXPECT_LT(open->picture.GetRow(12)[12], 250);

    // Under a matrix the points are device points of the total matrix.
    auto scaled = MakePaintDrawing(40, 40, false);
    scaled->SetMatrix(GSDrawingMatrix::MakeScale(2, 2));
    const GSFloatPoint line[] = {{2.25f, 3.25f}, {12.25f, 3.25f}};
    scaled->DrawHairlines(GSColor::Black, 0.0f, line, 2, 1.0f);
    EXPECT_EQ(CountPainted(scaled->picture).count, 21);
    EXPECT_LT(scaled->picture.GetRow(6)[4], 250);
    EXPECT_LT(scaled->picture.GetRow(6)[24], 250);
}

// Where the drawing clips, every pixel goes through the clip stack.
TEST(Hairlines, ClippingDrawingsWalkPixels)
{
    auto drawing = MakePaintDrawing(30, 30, false);
    GSDrawingPath<float> clip;
    ASSERT_EQ(clip.AppendRect({0, 0, 10, 30}), 0);
    drawing->PushClipPath(clip, 1, 0);
    drawing->ClearCalls();
    const GSFloatPoint line[] = {{2.5f, 5.5f}, {25.5f, 5.5f}};
    drawing->DrawHairlines(GSColor::Black, 0.0f, line, 2, 1.0f);
    EXPECT_GT(drawing->Count("FillIntRect"), 0);
    Painted p = CountPainted(drawing->picture);
    EXPECT_EQ(p.count, 8);
    EXPECT_LT(drawing->picture.GetRow(5)[9], 250);
    EXPECT_EQ(drawing->picture.GetRow(5)[10], 255);
}

TEST(Hairlines, AntialiasedLinesAndDiagonalStrokes)
{
    // A shallow line: each column's coverage adds up to the whole line.
    auto drawing = MakePaintDrawing(40, 20, false);
    drawing->SetQuality(1);
    const GSFloatPoint shallow[] = {{2.0f, 5.3f}, {32.0f, 12.1f}};
    drawing->ClearCalls();
    drawing->DrawHairlines(GSColor::Black, 0.0f, shallow, 2, 1.0f);
    EXPECT_EQ(drawing->Count("ScanFill"), 0);
    for (std::int32_t x = 4; x < 30; ++x) {
        double sum = 0.0;
        for (std::int32_t y = 0; y < 20; ++y)
            sum += (255 - drawing->picture.GetRow(y)[x]) / 255.0;
        EXPECT_NEAR(sum, 1.0, 0.02) << x;
    }
    // Without antialiasing (quality 0) the same line is one pixel per column.
    auto hard = MakePaintDrawing(40, 20, false);
    hard->DrawHairlines(GSColor::Black, 0.0f, shallow, 2, 1.0f);
    EXPECT_EQ(CountPainted(hard->picture).count, 31);

    // Nearly diagonal segments are stroked one pixel wide.
    auto diagonal = MakePaintDrawing(40, 40, false);
    diagonal->SetQuality(1);
    const GSFloatPoint steep[] = {{5.0f, 5.0f}, {30.0f, 32.0f}};
    diagonal->ClearCalls();
    diagonal->DrawHairlines(GSColor::Black, 0.0f, steep, 2, 1.0f);
    EXPECT_EQ(diagonal->Count("ScanFill"), 1);
    double ink = 0.0;
    for (std::int32_t y = 0; y < 40; ++y)
        for (std::int32_t x = 0; x < 40; ++x)
            ink += (255 - diagonal->picture.GetRow(y)[x]) / 255.0;
    EXPECT_NEAR(ink, std::hypot(25.0, 27.0), 2.0);

    // A width above 0 antialiases at quality -1 too; at width 0 only quality 1 or more does.
    for (float width : {0.0f, 1.0f}) {
        auto line = MakePaintDrawing(40, 20, false);
        line->SetQuality(-1);
        line->DrawHairlines(GSColor::Black, width, shallow, 2, 1.0f);
        Painted p = CountPainted(line->picture);
        if (width > 0.0f) {
            EXPECT_GT(p.count, 40);
        } else {
            EXPECT_EQ(p.count, 31);
        }
    }
}

// Thin strokes and greeked text reach the hairlines through DoDrawThinPolyline.
TEST(Hairlines, ThinLinesOfTheDrawingInterface)
{
    auto drawing = MakePaintDrawing(30, 30, false);
    GSLineStyle hairline = GSLineStyle::HairlineStyle();
    drawing->SetLineStyle(hairline);
    drawing->MoveTo({3.5f, 3.5f});
    ASSERT_EQ(drawing->LineTo({3.5f, 20.5f}), 0);
    drawing->StrokePath(1);
    EXPECT_EQ(drawing->Count("DrawThinPolyline"), 1);
    EXPECT_EQ(CountPainted(drawing->picture).count, 18);
}

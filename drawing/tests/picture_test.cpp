// Pictures and masks drawn through the drawing interface: the route each placement takes (the back
// end's rectangle blit or the four-corner mapping), the pixels that arrive for scaled, rotated,
// mirrored and masked placements (checked against small reference pictures), the reduction to the
// device size at quality 1, and masks painted with a colour.

#include "TestDrawing.h"
#include "picture/geometry/ResampleKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace drawing_test;

namespace {

using Rows = std::vector<std::vector<int>>;

PIC Grey(const Rows& rows, std::int32_t type = kPicTypeGrey)
{
    PIC picture;
    const auto height = static_cast<std::int32_t>(rows.size());
    const auto width = static_cast<std::int32_t>(rows[0].size());
    EXPECT_EQ(picture.Create(kPicTypeGrey, {width, height}, 0, 0), 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            picture.GetWritableRow(y)[x] =
                static_cast<std::uint8_t>(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
    if (type != kPicTypeGrey) {
        PIC converted;
        PIC::CreateConverted(picture, converted, type, nullptr, nullptr, 0, 0);
        EXPECT_FALSE(converted.IsEmpty());
        return converted;
    }
    return picture;
}

PIC Level(std::int32_t width, std::int32_t height, std::uint8_t level)
{
    PIC picture;
    EXPECT_EQ(picture.Create(kPicTypeGrey, {width, height}, 0, 0), 0);
    EXPECT_EQ(picture.FillWithLevel(level), 0);
    return picture;
}

// The drawing's pixels in the rectangle.
Rows Pixels(const TestDrawing& drawing, GSIntRect rect)
{
    Rows rows;
    for (std::int32_t y = rect.y; y < rect.y + rect.height; ++y) {
        rows.emplace_back();
        for (std::int32_t x = rect.x; x < rect.x + rect.width; ++x)
            rows.back().push_back(drawing.At(x, y));
    }
    return rows;
}

// Sum of the pixels outside the rectangle: what a placement spilled.
int Outside(const TestDrawing& drawing, GSIntRect rect)
{
    int sum = 0;
    for (std::int32_t y = 0; y < drawing.target.GetHeight(); ++y)
        for (std::int32_t x = 0; x < drawing.target.GetWidth(); ++x)
            if (x < rect.x || y < rect.y || x >= rect.x + rect.width || y >= rect.y + rect.height)
                sum += drawing.At(x, y);
    return sum;
}

GSDrawingMatrix TurnAbout(double angle, double tx, double ty)
{
    return GSDrawingMatrix(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), tx, ty);
}

// The pixels whose centres lie inside the rectangle placed by the matrix hold the level; pixels
// whose centres lie more than a pixel outside it hold nothing.
void ExpectPaintedInside(const TestDrawing& drawing, const GSDrawingMatrix& matrix, GSFloatRect rect,
                         int level)
{
    const GSDrawingMatrix inverse = matrix.Inverted();
    int wrongInside = 0, spilled = 0;
    for (std::int32_t y = 0; y < drawing.target.GetHeight(); ++y) {
        for (std::int32_t x = 0; x < drawing.target.GetWidth(); ++x) {
            GSFloatPoint p = TransformPointByMatrix({x + 0.5f, y + 0.5f}, inverse);
            const float outside = std::max(
                {rect.x - p.x, p.x - (rect.x + rect.width), rect.y - p.y, p.y - (rect.y + rect.height)});
            if (outside < -1e-3f && drawing.At(x, y) != level)
                ++wrongInside;
            if (outside > 1.0f && drawing.At(x, y) != 0)
                ++spilled;
        }
    }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(spilled, 0);
}

const Rows kFixture = {
    {10, 20, 30, 40},
    {50, 60, 70, 80},
    {90, 100, 110, 120},
};

// Every source pixel of the fixture as a 2 x 2 block.
const Rows kFixtureDoubled = {
    {10, 10, 20, 20, 30, 30, 40, 40},       {10, 10, 20, 20, 30, 30, 40, 40},
    {50, 50, 60, 60, 70, 70, 80, 80},       {50, 50, 60, 60, 70, 70, 80, 80},
    {90, 90, 100, 100, 110, 110, 120, 120}, {90, 90, 100, 100, 110, 110, 120, 120},
};

// The fixture turned a quarter clockwise (x' = 10 - y, y' = x): its first row becomes the right
// column.
const Rows kFixtureTurned = {
    {90, 50, 10},
    {100, 60, 20},
    {110, 70, 30},
    {120, 80, 40},
};

const Rows kFixtureMirrored = {
    {40, 30, 20, 10},
    {80, 70, 60, 50},
    {120, 110, 100, 90},
};

} // namespace

TEST(DrawnPictures, RouteByPlacementQualityAndKind)
{
    const PIC picture = Level(20, 20, 200);
    const PIC bitmap = Grey({{0, 255}, {255, 0}}, kPicTypeBitmap);
    struct Case
    {
        const char* name;
        GSDrawingMatrix device;
        GSFloatRect destination;
        std::int32_t quality;
        std::int16_t pixelExact;
        bool isBitmap;
        const char* route;
    };
    const Case cases[] = {
        {"own size, 0.3 px off, zoomed in",
         GSDrawingMatrix(),
         {10.3f, 10, 20, 20},
         -1,
         0,
         false,
         "DrawPictureQuad"},
        {"own size, 0.3 px off, zoomed out",
         GSDrawingMatrix::MakeScale(0.5, 0.5),
         {20.6f, 20, 40, 40},
         -1,
         0,
         false,
         "DrawPictureRect"},
        {"twice the size", GSDrawingMatrix(), {0, 0, 40, 40}, -1, 0, false, "DrawPictureQuad"},
        {"twice the size, pixel exact", GSDrawingMatrix(), {0, 0, 40, 40}, -1, 1, false, "DrawPictureRect"},
        {"half the size", GSDrawingMatrix(), {0, 0, 10, 10}, -1, 0, false, "DrawPictureRect"},
        {"mirrored", GSDrawingMatrix(-1, 0, 0, 1, 60, 0), {0, 0, 20, 20}, -1, 0, false, "DrawPictureQuad"},
        {"mirrored at quality 0",
         GSDrawingMatrix(-1, 0, 0, 1, 60, 0),
         {0, 0, 20, 20},
         0,
         0,
         false,
         "DrawPictureQuad"},
        {"rotated at quality 0",
         GSDrawingMatrix(0.8, 0.6, -0.6, 0.8, 30, 0),
         {0, 0, 20, 20},
         0,
         0,
         false,
         "DrawPictureQuad"},
        {"bitmap scaled up", GSDrawingMatrix(), {0, 0, 40, 40}, -1, 0, true, "DrawPictureRect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawing = MakeDrawing(64, 64);
        drawing->SetDeviceMatrix(c.device, {0, 0, 64, 64});
        drawing->SetClipRect(nullptr, nullptr);
        drawing->SetQuality(c.quality);
        drawing->SetPixelExact(c.pixelExact);
        drawing->ClearCalls();
        drawing->DrawPicture(c.isBitmap ? bitmap : picture, nullptr, c.destination, nullptr, 1.0f);
        EXPECT_EQ(drawing->Count("DrawPictureRect") + drawing->Count("DrawPictureQuad"), 1);
        EXPECT_EQ(drawing->Count(c.route), 1);
    }
}

TEST(DrawnPictures, ScaledTurnedAndMirroredPixels)
{
    const PIC fixture = Grey(kFixture);

    // Twice the size: the blit (quality 0) and the mapping (quality -1, exact or linearly
    // stepped) give the same pixels.
    for (std::int32_t quality : {0, -1, -2}) {
        SCOPED_TRACE(quality);
        auto drawing = MakeDrawing(16, 12);
        drawing->SetPerspectiveMapping(quality == -2 ? 0 : 1);
        drawing->SetQuality(quality == -2 ? -1 : quality);
        drawing->DrawPicture(fixture, nullptr, {2, 1, 8, 6}, nullptr, 1.0f);
        EXPECT_EQ(drawing->Count(quality == 0 ? "DrawPictureRect" : "DrawPictureQuad"), 1);
        EXPECT_EQ(Pixels(*drawing, {2, 1, 8, 6}), kFixtureDoubled);
        EXPECT_EQ(Outside(*drawing, {2, 1, 8, 6}), 0);
    }

    // A source rectangle picks the middle row only.
    {
        auto drawing = MakeDrawing(8, 4);
        drawing->SetQuality(0);
        GSIntRect middle{0, 1, 4, 1};
        drawing->DrawPicture(fixture, &middle, {0, 0, 4, 1}, nullptr, 1.0f);
        EXPECT_EQ(Pixels(*drawing, {0, 0, 4, 1}), (Rows{{50, 60, 70, 80}}));
    }

    // A quarter turn goes through the mapping and lands every pixel, exact or linearly stepped.
    for (std::int16_t perspective : {1, 0}) {
        SCOPED_TRACE(perspective);
        auto drawing = MakeDrawing(12, 8);
        drawing->SetPerspectiveMapping(perspective);
        drawing->SetQuality(-1);
        drawing->SetMatrix(GSDrawingMatrix(0, 1, -1, 0, 10, 0));
        drawing->DrawPicture(fixture, nullptr, {0, 0, 4, 3}, nullptr, 1.0f);
        EXPECT_EQ(drawing->Count("DrawPictureQuad"), 1);
        EXPECT_EQ(Pixels(*drawing, {7, 0, 3, 4}), kFixtureTurned);
        EXPECT_EQ(Outside(*drawing, {7, 0, 3, 4}), 0);
    }

    // Mirrored placements keep their mirroring at every quality.
    for (std::int32_t quality : {0, -1, 1}) {
        SCOPED_TRACE(quality);
        auto drawing = MakeDrawing(8, 4);
        drawing->SetQuality(quality);
        drawing->SetMatrix(GSDrawingMatrix(-1, 0, 0, 1, 6, 0));
        drawing->DrawPicture(fixture, nullptr, {0, 0, 4, 3}, nullptr, 1.0f);
        EXPECT_EQ(Pixels(*drawing, {2, 0, 4, 3}), kFixtureMirrored);
    }

    // An arbitrary angle: every pixel whose centre lies inside the turned rectangle is painted,
    // none more than a pixel away from it.
    for (std::int16_t perspective : {1, 0}) {
        SCOPED_TRACE(perspective);
        const PIC flat = Level(20, 10, 240);
        auto drawing = MakeDrawing(64, 64);
        drawing->SetPerspectiveMapping(perspective);
        drawing->SetQuality(-1);
        const GSDrawingMatrix turn = TurnAbout(0.5, 30, 10);
        drawing->SetMatrix(turn);
        drawing->DrawPicture(flat, nullptr, {0, 0, 20, 10}, nullptr, 1.0f);
        ExpectPaintedInside(*drawing, turn, {0, 0, 20, 10}, 240);
    }

    // Turned by an arbitrary angle, each pixel shows the source pixel under its centre (or its
    // neighbour, where the centre lies within a hundredth of a pixel of a source edge). A ramp
    // picture makes the source column visible: the linear walk, which changes edges midway, and
    // the exact mapping both sample where the pixel lies.
    for (std::int16_t perspective : {1, 0}) {
        SCOPED_TRACE(perspective);
        Rows ramp(10, std::vector<int>(20));
        for (auto& row : ramp)
            for (int x = 0; x < 20; ++x)
                row[static_cast<std::size_t>(x)] = 10 + 12 * x;
        auto drawing = MakeDrawing(64, 64);
        drawing->SetQuality(-1);
        drawing->SetPerspectiveMapping(perspective);
        const GSDrawingMatrix turn = TurnAbout(0.7, 30, 5);
        drawing->SetMatrix(turn);
        drawing->DrawPicture(Grey(ramp), nullptr, {0, 0, 20, 10}, nullptr, 1.0f);
        const GSDrawingMatrix inverse = turn.Inverted();
        int wrong = 0;
        for (std::int32_t y = 0; y < 64; ++y) {
            for (std::int32_t x = 0; x < 64; ++x) {
                GSFloatPoint p = TransformPointByMatrix({x + 0.5f, y + 0.5f}, inverse);
                if (p.x < 0.01f || p.y < 0.01f || p.x > 19.99f || p.y > 9.99f)
                    continue;
                const int expected = 10 + 12 * static_cast<int>(std::floor(p.x));
                const float fraction = p.x - std::floor(p.x);
                const int got = drawing->At(x, y);
                const bool nearEdge = fraction < 0.01f || fraction > 0.99f;
                if (got != expected && !(nearEdge && std::abs(got - expected) == 12))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DrawnPictures, ThroughAMask)
{
    const PIC fixture = Grey(kFixture);
    const PIC mask = Grey({
        {255, 255, 0, 128},
        {255, 0, 255, 128},
        {0, 255, 255, 255},
    });
    // value x mask / 255, rounded.
    const Rows masked = {
        {10, 20, 0, 20},
        {50, 0, 70, 40},
        {0, 100, 110, 120},
    };
    // Blit at its own size, and the mapping (a half-pixel offset): the same pixels.
    for (std::int32_t quality : {0, -1}) {
        SCOPED_TRACE(quality);
        auto drawing = MakeDrawing(8, 8);
        drawing->SetQuality(quality);
        drawing->DrawPicture(fixture, nullptr, {1, 2, 4, 3}, &mask, 1.0f);
        EXPECT_EQ(Pixels(*drawing, {1, 2, 4, 3}), masked);
        EXPECT_EQ(Outside(*drawing, {1, 2, 4, 3}), 0);
    }
    {
        auto drawing = MakeDrawing(8, 8);
        drawing->SetQuality(-1);
        drawing->SetMatrix(GSDrawingMatrix(-1, 0, 0, 1, 5, 2));
        drawing->DrawPicture(fixture, nullptr, {0, 0, 4, 3}, &mask, 1.0f);
        EXPECT_EQ(drawing->Count("DrawPictureQuad"), 1);
        Rows mirrored = masked;
        for (auto& row : mirrored)
            std::reverse(row.begin(), row.end());
        EXPECT_EQ(Pixels(*drawing, {1, 2, 4, 3}), mirrored);
    }
    // The picture's opacity and the drawing's multiply.
    {
        auto drawing = MakeDrawing(8, 8);
        drawing->SetQuality(0);
        drawing->SetOpacity(0.5f);
        drawing->DrawPicture(Level(2, 2, 200), nullptr, {0, 0, 2, 2}, nullptr, 0.5f);
        EXPECT_EQ(drawing->At(1, 1), 50);
    }
}

TEST(DrawnPictures, ReducedToTheDeviceSizeAtQualityOne)
{
    const PIC large = Level(100, 40, 200);
    struct Case
    {
        const char* name;
        const PIC* picture;
        GSFloatRect destination;
        std::int32_t interpolation;
        bool display;
        GSIntRect source;
    };
    const PIC small = Level(10, 10, 200);
    const PIC bitmap = Grey({{255, 0, 255, 0}, {0, 255, 0, 255}}, kPicTypeBitmap);
    const Case cases[] = {
        {"reduced a quarter", &large, {0, 0, 25, 10}, -1, false, {0, 0, 25, 10}},
        {"display drawings are not reduced", &large, {0, 0, 25, 10}, -1, true, {0, 0, 100, 40}},
        {"enlarged to the device size", &small, {0, 0, 20, 20}, -1, false, {0, 0, 20, 20}},
        // 5000 x 5000 pixels would pass the cap on enlarged copies: drawn scaled instead.
        {"enlargements past the cap are not pre-scaled",
         &small,
         {0, 0, 5000, 5000},
         -1,
         false,
         {0, 0, 10, 10}},
        {"enlargements up to the cap are", &small, {0, 0, 4000, 4000}, -1, false, {0, 0, 4000, 4000}},
        {"bicubic enlargements are not pre-scaled", &small, {0, 0, 20, 20}, IMBicubic, false, {0, 0, 10, 10}},
        {"bicubic reductions are", &large, {0, 0, 50, 20}, IMBicubic, false, {0, 0, 50, 20}},
        {"own size", &small, {0, 0, 10, 10}, -1, false, {0, 0, 10, 10}},
        {"bitmaps never", &bitmap, {0, 0, 2, 1}, -1, false, {0, 0, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto drawing = MakeDrawing(64, 64);
        drawing->SetQuality(1);
        drawing->SetDisplayDrawing(c.display);
        (void)drawing->ExchangeInterpolationMode(c.interpolation);
        drawing->DrawPicture(*c.picture, nullptr, c.destination, nullptr, 1.0f);
        const Call* call = drawing->Last("DrawPictureRect");
        if (!call)
            call = drawing->Last("DrawPictureQuad");
        ASSERT_NE(call, nullptr);
        EXPECT_EQ(call->source, c.source);
    }
    // The reduced picture keeps its level.
    auto drawing = MakeDrawing(64, 64);
    drawing->SetQuality(1);
    drawing->DrawPicture(large, nullptr, {0, 0, 25, 10}, nullptr, 1.0f);
    EXPECT_EQ(drawing->Count("DrawPictureRect"), 1);
    EXPECT_NEAR(drawing->Area(), 250.0 * 200 / 255, 1.0);
}

TEST(DrawnMasks, ColourThroughMasksAndRectangles)
{
    const PIC mask = Grey({{255, 0}, {102, 255}});
    GSColor ink = GSColor::Black;

    // Through a mask at its own size: the mask's coverage.
    {
        auto drawing = MakeDrawing(4, 4);
        drawing->SetQuality(0);
        drawing->DrawMask(&mask, nullptr, {1, 1, 2, 2}, ink, 0);
        EXPECT_EQ(drawing->Count("DrawMaskRect"), 1);
        EXPECT_EQ(Pixels(*drawing, {1, 1, 2, 2}), (Rows{{255, 0}, {102, 255}}));
    }
    // No mask: an axis-aligned drawing fills the rectangle, a rotated one paints the quadrilateral.
    {
        auto drawing = MakeDrawing(32, 32);
        drawing->DrawMask(nullptr, nullptr, {4, 4, 10, 6}, ink, 0);
        EXPECT_EQ(drawing->Count("FillRectWithColor"), 1);
        EXPECT_NEAR(drawing->Area(), 60.0, 0.01);

        auto rotated = MakeDrawing(32, 32);
        rotated->SetQuality(-1);
        const GSDrawingMatrix turn(0.6, 0.8, -0.8, 0.6, 16, 2);
        rotated->SetMatrix(turn);
        rotated->DrawMask(nullptr, nullptr, {0, 0, 10, 6}, ink, 0);
        EXPECT_EQ(rotated->Count("DrawMaskQuad"), 1);
        ExpectPaintedInside(*rotated, turn, {0, 0, 10, 6}, 255);
    }
    // An invisible colour paints nothing.
    {
        auto drawing = MakeDrawing(4, 4);
        GSColor clear = GSColor::Black;
        clear.SetAlpha(0.0f);
        drawing->DrawMask(&mask, nullptr, {0, 0, 2, 2}, clear, 0);
        EXPECT_EQ(drawing->Count("DrawMaskRect") + drawing->Count("DrawMaskQuad"), 0);
    }
}

TEST(DrawnPictures, NamedSeparationPlatesKnockOutThroughTheMask)
{
    const PIC fixture = Grey(kFixture);
    const PIC mask = Grey({{255, 255, 0, 0}, {255, 255, 0, 0}, {255, 255, 0, 0}});
    auto drawing = MakeDrawing(8, 8);
    drawing->SetQuality(0);
    drawing->SetSeparationPlate(1, GSString("Spot"));
    drawing->DrawPicture(fixture, nullptr, {0, 0, 4, 3}, &mask, 1.0f);
    // Solid black ink where the mask lets it through, whatever the picture holds.
    EXPECT_EQ(Pixels(*drawing, {0, 0, 4, 3}), (Rows{{255, 255, 0, 0}, {255, 255, 0, 0}, {255, 255, 0, 0}}));
    EXPECT_EQ(drawing->Count("DrawPictureRect") + drawing->Count("DrawPictureQuad"), 0);

    // The mask follows the picture when it is stretched, and picks the source rectangle's part.
    drawing->Clear();
    drawing->DrawPicture(fixture, nullptr, {0, 0, 8, 6}, &mask, 1.0f);
    EXPECT_EQ(Pixels(*drawing, {0, 0, 8, 2}),
              (Rows{{255, 255, 255, 255, 0, 0, 0, 0}, {255, 255, 255, 255, 0, 0, 0, 0}}));
    drawing->Clear();
    const GSIntRect right{1, 0, 3, 3};
    drawing->DrawPicture(fixture, &right, {0, 0, 6, 3}, &mask, 1.0f);
    EXPECT_EQ(Pixels(*drawing, {0, 0, 6, 1}), (Rows{{255, 255, 0, 0, 0, 0}}));

    // With the fill overprinting, the plate keeps what lies below.
    drawing->Clear();
    drawing->SetFillOverprint(1);
    drawing->DrawPicture(fixture, nullptr, {0, 0, 4, 3}, &mask, 1.0f);
    EXPECT_EQ(drawing->Area(), 0.0);
}

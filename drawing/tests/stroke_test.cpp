// Strokes checked against areas computed independently: every join, cap, arrowhead and dash
// pattern on simple shapes, the choice between thin lines and outlines, merged subpaths, strokes
// returned as outlines, and the line style value with its archive form.

#include "drawing/fill/GSStrokeOutline.h"
#include "drawing/style/GSLineStyleObject.h"
#include "drawing/tests/TestDrawing.h"
#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/tests/archive_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using drawing_test::MakeDrawing;
constexpr double kPi = std::numbers::pi;

GSDrawingPath<float> Polyline(std::initializer_list<GSFloatPoint> points)
{
    GSDrawingPath<float> path;
    bool first = true;
    for (GSFloatPoint p : points) {
        EXPECT_EQ(first ? path.MoveTo(p) : path.AppendLineTo(p), 0);
        first = false;
    }
    return path;
}

// The painted area of one stroke at the finest quality.
double StrokedArea(const GSDrawingPath<float>& path, const GSLineStyle& style, std::int32_t quality = 1)
{
    auto drawing = MakeDrawing(200, 200);
    drawing->SetQuality(quality);
    drawing->SetLineStyle(style);
    drawing->SetPath(path);
    drawing->StrokePath(1);
    return drawing->Area();
}

GSLineStyle Style(float width, std::uint16_t join, std::uint16_t cap)
{
    return GSLineStyle::ConstructWithCaps(width, 0xFFFF, cap, cap, join);
}

TEST(Stroke, CapsOnAStraightLine)
{
    const auto line = Polyline({{20, 50}, {120, 50}});
    struct Case
    {
        std::uint16_t cap;
        double area;
    } cases[] = {
        {GSLineStyle::kButtCap, 100.0 * 10},
        {GSLineStyle::kSquareCap, 110.0 * 10},
        {GSLineStyle::kRoundCap, 100.0 * 10 + kPi * 25},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StrokedArea(line, Style(10, 0, c.cap)), c.area, c.area * 0.005) << c.cap;
}

TEST(Stroke, JoinsOnARightAngle)
{
    const auto corner = Polyline({{10, 10}, {60, 10}, {60, 60}});
    struct Case
    {
        std::uint16_t join;
        double area;
    } cases[] = {
        {GSLineStyle::kMiterJoin, 1000.0},
        {GSLineStyle::kBevelJoin, 1000.0 - 12.5},
        {GSLineStyle::kRoundJoin, 1000.0 - 25.0 + kPi * 25 / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(StrokedArea(corner, Style(10, c.join, 0)), c.area, 4.0) << c.join;
    // A miter limit below the corner's ratio (sqrt 2) turns the miter into a bevel.
    GSLineStyle limited = Style(10, GSLineStyle::kMiterJoin, 0);
    ASSERT_EQ(limited.SetMiterLimit(1.2f), 0);
    EXPECT_NEAR(StrokedArea(corner, limited), 987.5, 4.0);
}

TEST(Stroke, ClosedShapesAreRings)
{
    const auto square = Polyline({{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}});
    EXPECT_NEAR(StrokedArea(square, Style(10, 0, 0)), 50.0 * 50 - 30.0 * 30, 8.0);
    GSDrawingPath<float> circle;
    ASSERT_EQ(circle.AppendEllipse({100, 100}, {50, 50}), 0);
    EXPECT_NEAR(StrokedArea(circle, Style(6, 1, 0)), kPi * (53.0 * 53 - 47.0 * 47), 12.0);
    // A path that doubles back on itself: the turn is a cap, not a spike.
    const auto back = Polyline({{20, 50}, {120, 50}, {60, 50}});
    EXPECT_NEAR(StrokedArea(back, Style(10, 0, 0)), 1000.0, 10.0);
}

TEST(Stroke, ArrowheadsReplaceTheirShareOfTheLine)
{
    GSLineStyle arrow = Style(4, 0, 0);
    arrow.endCap = GSLineStyle::kArrowCap;
    const auto line = Polyline({{20, 50}, {120, 50}});
    // A triangle 12 wide and 12 long on a line trimmed by 12.
    EXPECT_NEAR(StrokedArea(line, arrow), 88.0 * 4 + 72.0, 4.0);
    // A line shorter than its arrow is not trimmed; its arrowhead collapses.
    const auto shortLine = Polyline({{20, 50}, {25, 50}});
    EXPECT_NEAR(StrokedArea(shortLine, arrow), 5.0 * 4, 1.0);
    // With a dash pattern the arrowhead is drawn once, at the end.
    GSLineStyle dashed = arrow;
    const float pattern[2] = {2, 2};
    ASSERT_EQ(dashed.SetDash(2, pattern, 0), 0);
    double dashedArea = StrokedArea(line, dashed);
    // The 88 units left after the arrow's trim hold six dashes of 8.
    EXPECT_NEAR(dashedArea, 72.0 + 4.0 * 6 * 8, 6.0);
}

TEST(Stroke, DashPatterns)
{
    const auto line = Polyline({{10, 50}, {110, 50}});
    struct Case
    {
        std::vector<float> pattern;
        float phase;
        std::uint16_t cap;
        double area;
    } cases[] = {
        // Dashes of 8 every 16 from 0: six whole ones and 4 units of a seventh.
        {{2, 2}, 0, 0, (6 * 8 + 4) * 4.0},
        // Starting half-way into the first dash.
        {{2, 2}, 1, 0, (4 + 6 * 8) * 4.0},
        // Round caps add a disc per dash (the ends at the line's ends are cut by nothing).
        {{2, 2}, 0, GSLineStyle::kRoundCap, (6 * 8 + 4) * 4.0 + 7 * kPi * 4},
        // Dots: zero-length dashes with round caps are discs of the line's width.
        {{0, 5}, 0, GSLineStyle::kRoundCap, 5 * kPi * 4},
    };
    for (const Case& c : cases) {
        GSLineStyle style = Style(4, 0, c.cap);
        ASSERT_EQ(style.SetDash(static_cast<std::int32_t>(c.pattern.size()), c.pattern.data(), c.phase), 0);
        EXPECT_NEAR(StrokedArea(line, style), c.area, c.area * 0.02 + 2.0) << c.pattern[0] << "/" << c.phase;
    }
    // Backwards after the first element: a, d, c, b, ... (here 4, 1, 3, 2 units of 1 pixel).
    GSLineStyle order = Style(1, 0, 0);
    const float abcd[4] = {4, 2, 3, 1};
    ASSERT_EQ(order.SetDash(4, abcd, 0), 0);
    auto drawing = MakeDrawing(40, 10);
    drawing->SetQuality(0);
    drawing->SetLineStyle(order);
    drawing->SetPath(Polyline({{0, 5.5f}, {20, 5.5f}}));
    drawing->StrokePath(1);
    std::string pixels;
    for (int x = 0; x < 20; ++x)
        pixels += drawing->At(x, 5) > 128 ? '#' : '.';
    EXPECT_EQ(pixels, "####.###..####.###..");

    // Fitted to the length: whole periods of equal dashes and gaps, so half the line is painted
    // (10.5 periods hold 10 stretched ones, 10.6 periods 11 compressed ones); unfitted, the last
    // dash is cut by the end.
    for (auto [length, fitted] :
         {std::pair{168.0f, true}, std::pair{169.6f, true}, std::pair{168.0f, false}}) {
        GSLineStyle fit = Style(2, 0, 0);
        const float pattern[2] = {4, 4};
        ASSERT_EQ(fit.SetDash(2, pattern, 0), 0);
        fit.SetAdjustDashLength(fitted ? 1 : 0);
        auto d = MakeDrawing(200, 10);
        d->SetQuality(1);
        d->SetLineStyle(fit);
        d->SetPath(Polyline({{0, 5}, {length, 5}}));
        d->StrokePath(1);
        EXPECT_NEAR(d->Area(), fitted ? length : 2.0 * (10 * 8 + 8), 1.5) << length;
    }
}

// Dashes fitted to the corners of closed paths, with an offset inside a dash: a dash straddles
// every corner, the start corner too, and each is one piece with the corner's join. The ink near
// the start corner is the ink near every other corner.
TEST(Stroke, FittedDashesJoinAtTheStartCornerToo)
{
    auto polygon = [](std::initializer_list<GSFloatPoint> corners) {
        GSDrawingPath<float> path = Polyline(corners);
        EXPECT_EQ(path.AppendLineTo(*corners.begin()), 0);
        return path;
    };
    const double h = 40.0 * std::sqrt(3.0);
    struct Case
    {
        const char* what;
        GSDrawingPath<float> path;
        std::vector<float> pattern;
        float phase;
        std::uint16_t join;
    } cases[] = {
        {"square, miter",
         polygon({{40, 40}, {160, 40}, {160, 160}, {40, 160}}),
         {4, 2},
         2,
         GSLineStyle::kMiterJoin},
        {"square, round",
         polygon({{40, 40}, {160, 40}, {160, 160}, {40, 160}}),
         {4, 2},
         2,
         GSLineStyle::kRoundJoin},
        {"rectangle, four elements",
         polygon({{30, 50}, {170, 50}, {170, 150}, {30, 150}}),
         {5, 1, 1, 1},
         2.5f,
         GSLineStyle::kMiterJoin},
        {"triangle, bevel",
         polygon({{100, 30},
                  {100 + 40 * 1.5f, static_cast<float>(30 + 1.5 * h)},
                  {100 - 40 * 1.5f, static_cast<float>(30 + 1.5 * h)}}),
         {4, 2},
         2,
         GSLineStyle::kBevelJoin},
    };
    for (const Case& c : cases) {
        GSLineStyle style = Style(6, c.join, GSLineStyle::kButtCap);
        ASSERT_EQ(style.SetDash(static_cast<std::int32_t>(c.pattern.size()), c.pattern.data(), c.phase), 0);
        style.SetAdjustDashLength(1);
        auto drawing = MakeDrawing(200, 200);
        drawing->SetQuality(1);
        drawing->SetLineStyle(style);
        drawing->SetPath(c.path);
        drawing->StrokePath(1);
        // The ink within 8 units of a corner: the join and the two arms of the dash across it.
        auto inkNear = [&](GSFloatPoint corner) {
            double ink = 0.0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 200; ++x)
                    if (std::hypot(x + 0.5 - corner.x, y + 0.5 - corner.y) <= 8.0)
                        ink += drawing->At(x, y) / 255.0;
            return ink;
        };
        const double start = inkNear(c.path.points[0]);
        for (std::int64_t k = 1; k + 1 < c.path.Count(); ++k)
            EXPECT_NEAR(start, inkNear(c.path.points[k]), 2.0) << c.what << ", corner " << k;
    }
}

TEST(Stroke, ThinLinesAndOutlines)
{
    struct Case
    {
        float width;
        bool thin;
        float opacity;
    } cases[] = {{1.0f, true, 1.0f}, {0.5f, true, 0.5f}, {1.2f, false, 1.0f}};
    for (const Case& c : cases) {
        auto drawing = MakeDrawing(50, 50);
        drawing->SetLineStyle(Style(c.width, 0, 0));
        drawing->SetPath(Polyline({{5, 5}, {40, 30}}));
        drawing->StrokePath(1);
        EXPECT_EQ(drawing->Count("DrawThinPolyline"), c.thin ? 1 : 0) << c.width;
        if (c.thin) {
            EXPECT_FLOAT_EQ(drawing->Last("DrawThinPolyline")->opacity, c.opacity);
        }
    }
    // Thin dashes become tone: half the alpha for dashes as long as their gaps.
    auto dashed = MakeDrawing(50, 50);
    GSLineStyle thin = Style(0.5f, 0, 0);
    const float pattern[2] = {2, 2};
    ASSERT_EQ(thin.SetDash(2, pattern, 0), 0);
    dashed->SetLineStyle(thin);
    dashed->SetPath(Polyline({{5, 5}, {40, 5}}));
    dashed->StrokePath(1);
    ASSERT_EQ(dashed->Count("DrawThinPolyline"), 1);
    EXPECT_FLOAT_EQ(dashed->Last("DrawThinPolyline")->alpha, 0.5f);
    EXPECT_FLOAT_EQ(dashed->Last("DrawThinPolyline")->opacity, 0.5f);
    // Hairlines: thin at pixel factor 1, outlined 3 pixels wide at pixel factor 3.
    auto hairline = MakeDrawing(50, 50);
    hairline->SetQuality(1);
    hairline->SetPath(Polyline({{5, 25}, {45, 25}}));
    hairline->StrokePath(0);
    EXPECT_EQ(hairline->Count("DrawThinPolyline"), 1);
    hairline->ClearCalls();
    hairline->SetPixelFactor(3.0f);
    hairline->StrokePath(1);
    EXPECT_EQ(hairline->Count("DrawThinPolyline"), 0);
    EXPECT_NEAR(hairline->Area(), 40 * 1 + 40 * 3 - 40 * 1 * 3 / 3.0, 3.0);
}

TEST(Stroke, OverlappingSubpathsBlendOnce)
{
    GSDrawingPath<float> cross = Polyline({{10, 30}, {50, 30}});
    ASSERT_EQ(cross.MoveTo({30, 10}), 0);
    ASSERT_EQ(cross.AppendLineTo({30, 50}), 0);
    for (float opacity : {1.0f, 0.5f}) {
        auto drawing = MakeDrawing(60, 60);
        drawing->SetQuality(0);
        drawing->SetOpacity(opacity);
        drawing->SetLineStyle(Style(4, 0, 0));
        drawing->SetPath(cross);
        drawing->StrokePath(1);
        // At half opacity the crossing is painted once (one combined fill): 128, not 191.
        EXPECT_EQ(drawing->At(30, 30), opacity == 1.0f ? 255 : 128) << opacity;
        // Apart, each stroke is a rectangle of its own; together one fill of two outlines.
        EXPECT_EQ(drawing->Count("FillRectWithColor"), opacity == 1.0f ? 2 : 0) << opacity;
        EXPECT_EQ(drawing->Count("ScanFill"), opacity == 1.0f ? 0 : 1) << opacity;
    }
}

TEST(Stroke, OutlinesWithoutADrawing)
{
    GSDrawingPath<float> outline;
    StrokePathToOutline(Style(10, 0, 0), Polyline({{0, 0}, {100, 0}}), 1.0f, outline);
    GSTRect<float> box = outline.GetBounds();
    EXPECT_NEAR(box.width, 100.0f, 1e-3f);
    EXPECT_NEAR(box.height, 10.0f, 1e-3f);
    // A hairline outlined without a drawing is one unit (a device pixel at scale 1) wide.
    GSDrawingPath<float> hair;
    StrokePathToOutline(GSLineStyle(), Polyline({{0, 0}, {100, 0}}), 4.0f, hair);
    EXPECT_NEAR(hair.GetBounds().height, 0.25f, 1e-4f);
    // A round end thinner than two device pixels is drawn square.
    GSDrawingPath<float> roundEnd;
    std::int32_t kind = -1;
    GSFloatPoint line[2] = {{0, 0}, {10, 0}};
    AddLineEnd(false, line[1], line, nullptr, 2, Style(1.2f, 0, 1), 1.2f, roundEnd, nullptr, 1.0f, &kind);
    EXPECT_EQ(kind, 0);
    AddLineEnd(false, line[1], line, nullptr, 2, Style(2.0f, 0, 1), 2.0f, roundEnd, nullptr, 1.0f, &kind);
    EXPECT_EQ(kind, 1);
}

TEST(LineStyle, SettersComparisonAndDashWalk)
{
    GSLineStyle style;
    EXPECT_EQ(style.SetWidth(std::nanf("")), 1);
    EXPECT_EQ(style.width, 0.0f);
    EXPECT_EQ(style.SetWidth(-0.5f), 1);
    EXPECT_EQ(style.width, -0.5f);
    EXPECT_EQ(style.SetWidth(-1.0f), 0);
    GSLineStyle other;
    (void)other.SetWidth(-1.0f);
    other.startCap = 2;
    EXPECT_TRUE(style.IsEqual(other));
    (void)other.SetWidth(-2.0f);
    EXPECT_FALSE(style.IsEqual(other));

    const float values[3] = {2, -1, 3};
    ASSERT_EQ(style.SetDash(3, values, 20), 0);
    EXPECT_EQ(style.DashAt(1), 0.0f);
    EXPECT_EQ(style.dashPhase, 0.0f);
    const float zeros[2] = {0, 0};
    ASSERT_EQ(style.SetDash(2, zeros, 0), 0);
    EXPECT_EQ(style.DashAt(0), 1.0f);
    const float walk[2] = {4, 2};
    ASSERT_EQ(style.SetDash(2, walk, 5), 0);
    bool on = true;
    float left = 0;
    EXPECT_EQ(style.GetDashStart(&on, &left), 1);
    EXPECT_FALSE(on);
    EXPECT_FLOAT_EQ(left, 1.0f);
    style.startCap = 1;
    style.endCap = 0;
    EXPECT_FLOAT_EQ(style.GetDashSum(1), 4.5f);
    style.endCap = 0x80;
    EXPECT_FLOAT_EQ(style.GetDashSum(1), 4.5f);
    EXPECT_EQ(GSLineStyle::ConstructWithCaps(1, 0xFFFF, 3, 0, 0).startCap, 0);
    EXPECT_EQ(GSLineStyle::ConstructWithCaps(1, 0xFFFF, 0x81, 0, 0).startCap, 0x81);
    GSLineStyle extent = GSLineStyle::ConstructWithWidth(2, 0xFFFF);
    extent.endCap = 0x80;
    EXPECT_FLOAT_EQ(extent.GetMaximumExtent(), 6.0f);
    extent.arrowWidth = 0.5f;
    EXPECT_FLOAT_EQ(extent.GetMaximumExtent(), 2.0f);
    // Width curves whose outputs are all 1 remove the width data; an empty range is refused.
    GSCurve curve = MakeDefaultWidthCurve();
    EXPECT_EQ(style.SetWidthCurve(&curve, 0.0f, 1.0f), 0);
    EXPECT_EQ(style.GetWidthData(), nullptr);
    GSCurve taper(false);
    (void)taper.AppendPoint({0, 0});
    (void)taper.AppendPoint({1, 1});
    EXPECT_EQ(style.SetWidthCurve(&taper, 0.5f, 0.5f), 1);
    EXPECT_EQ(style.SetWidthCurve(&taper, 0.0f, 1.0f), 0);
    ASSERT_NE(style.GetWidthData(), nullptr);
    EXPECT_NEAR(style.GetWidthData()->FactorAt(0.5f), 0.5f, 0.02f);
}

GSLineStyle ArchiveRoundTrip(const GSLineStyle& style, archive_test::Bytes* bytesOut = nullptr)
{
    archive_test::Bytes bytes = archive_test::WriteClassic([&](GSFile& file) { return style.Write(&file); });
    if (bytesOut)
        *bytesOut = bytes;
    GSFile file;
    archive_test::Load(file, bytes);
    GSLineStyle back;
    EXPECT_EQ(back.Read(&file), 0);
    return back;
}

TEST(LineStyle, WidthCurvesAreStored)
{
    GSLineStyle style = GSLineStyle::ConstructWithWidth(4, 0xFFFF);
    GSCurve taper(false);
    (void)taper.AppendPoint({0, 0});
    (void)taper.AppendPoint({1, 1});
    ASSERT_EQ(style.SetWidthCurve(&taper, 0.0f, 1.0f), 0);
    GSLineStyle back = ArchiveRoundTrip(style);
    ASSERT_NE(back.GetWidthData(), nullptr);
    EXPECT_TRUE(back.GetWidthData()->GetCurve().IsEqual(taper));
    EXPECT_NEAR(back.GetWidthData()->FactorAt(0.5f), 0.5f, 0.02f);
}

TEST(LineStyle, ArchiveForm)
{
    archive_test::Bytes defaultBytes;
    EXPECT_TRUE(ArchiveRoundTrip(GSLineStyle(), &defaultBytes).IsEqual(GSLineStyle()));
    archive_test::Bytes bare = archive_test::WriteClassic([](GSFile& file) {
        GSTagWriter writer(&file);
        if (writer.BeginObject(0x106) != 0)
            return GSStatus{1};
        return writer.EndObject();
    });
    EXPECT_EQ(defaultBytes, bare);

    struct Caps
    {
        std::uint16_t start, end;
    } caps[] = {{0, 0x80}, {0x81, 0x81}, {0x81, 1}, {0x80, 0x80}, {0x82, 0}, {2, 1}};
    for (const Caps& c : caps) {
        GSLineStyle style = GSLineStyle::ConstructWithCaps(3, 0x4444, c.start, c.end, 1);
        style.miterLimit = 4;
        style.alignment = 2;
        style.arrowWidth = 5;
        const float pattern[3] = {1, 2, 3};
        (void)style.SetDash(3, pattern, 2.5f);
        style.SetAdjustDashLength(1);
        style.strokeOffset = 0.25f;
        GSLineStyle back = ArchiveRoundTrip(style);
        EXPECT_TRUE(back.IsEqual(style)) << c.start << " " << c.end;
        EXPECT_EQ(back.startCap, c.start);
        EXPECT_EQ(back.endCap, c.end);
    }
    // A stored pattern of more than 12 entries is refused.
    GSLineStyle many;
    std::vector<float> thirteen(13, 1.0f);
    (void)many.SetDash(13, thirteen.data(), 0);
    EXPECT_NE(archive_test::WriteClassic([&](GSFile& file) {
                  GSStatus status = many.Write(&file);
                  return status != 0 ? GSStatus{0} : GSStatus{1};
              }).size(),
              0u);

    // The dictionary keeps line styles as their own value kind.
    GSObjectDictionary dictionary;
    GSLineStyle wide = GSLineStyle::ConstructWithWidth(7, 0xFFFF);
    dictionary.SetLineStyle(GSString("LineStyle"), wide);
    EXPECT_TRUE(dictionary.GetLineStyle(GSString("LineStyle"), GSLineStyle::UnsetStyle()).IsEqual(wide));
    EXPECT_TRUE(dictionary.GetLineStyle(GSString("Missing"), GSLineStyle::UnsetStyle())
                    .IsEqual(GSLineStyle::UnsetStyle()));
}

TEST(LineStyle, DamagedArchivesNeverBreakStrokes)
{
    // A record with values that cannot be stroked: a width that is not finite, a zero miter limit,
    // caps and joins out of range and a dash count above 12.
    archive_test::Bytes bytes = archive_test::WriteClassic([](GSFile& file) -> GSStatus {
        GSTagWriter writer(&file);
        if (writer.BeginObject(0x106) != 0)
            return 1;
        if (writer.BeginTag(0) || file.WriteFloat(std::numeric_limits<float>::infinity()) || writer.EndTag())
            return 1;
        if (writer.BeginTag(2) || file.WriteUShort(9) || file.WriteFloat(0.0f) || writer.EndTag())
            return 1;
        if (writer.BeginTag(9) || file.WriteUShort(7) || file.WriteUShort(0x83) || writer.EndTag())
            return 1;
        return writer.EndObject();
    });
    GSFile file;
    archive_test::Load(file, bytes);
    GSLineStyle style;
    EXPECT_EQ(style.Read(&file), 0);
    EXPECT_TRUE(std::isfinite(style.width));
    EXPECT_GT(style.miterLimit, 0.0f);
    EXPECT_LE(style.join, 2);
    EXPECT_LE(style.startCap & 0x7F, 2);
    EXPECT_LE(style.endCap & 0x7F, 2);

    archive_test::Bytes dashes = archive_test::WriteClassic([](GSFile& file) -> GSStatus {
        GSTagWriter writer(&file);
        if (writer.BeginObject(0x106) != 0 || writer.BeginTag(6) || file.WriteUShort(13) ||
            file.WriteFloat(0))
            return 1;
        for (int i = 0; i < 13; ++i)
            if (file.WriteFloat(1.0f))
                return 1;
        if (writer.EndTag())
            return 1;
        return writer.EndObject();
    });
    GSFile dashFile;
    archive_test::Load(dashFile, dashes);
    EXPECT_EQ(style.Read(&dashFile), 1);
}

} // namespace

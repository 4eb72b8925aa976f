// Vector shapes drawn with attribute lists: the analysis of subpaths, holes and line reach, and
// the painting of centre, inside and outside lines (stroked at twice their width and clipped to
// one side), checked against areas worked out by hand and against the steps handed to a callback.

#include "TestDrawing.h"
#include "drawing/core/GSAttributedPathDrawer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace drawing_test;

namespace {

using Path = GSDrawingPath<float>;

void AddSquare(Path& path, float x, float y, float size)
{
    ASSERT_EQ(path.AppendRect({x, y, size, size}), 0);
}

Path Squares(std::initializer_list<GSTRect<float>> squares)
{
    Path path;
    for (const GSTRect<float>& r : squares)
        AddSquare(path, r.x, r.y, r.width);
    return path;
}

GSDrawingAttribute Line(const GSColor& fill, float width, std::uint32_t alignment,
                        const GSColor& line = GSColor::Black)
{
    GSDrawingAttribute attribute;
    attribute.fillColor = fill;
    attribute.lineColor = line;
    (void)attribute.lineStyle.SetWidth(width);
    attribute.lineStyle.join = GSLineStyle::kMiterJoin;
    (void)attribute.lineStyle.SetAlignment(alignment);
    return attribute;
}

GSDrawingAttributes List(std::initializer_list<GSDrawingAttribute> items)
{
    GSDrawingAttributes list;
    for (const GSDrawingAttribute& a : items)
        EXPECT_EQ(list.Append(a), 0);
    return list;
}

GSColor Translucent()
{
    GSColor colour = GSColor::Black;
    colour.SetAlpha(0.5f);
    return colour;
}

struct Step
{
    std::int64_t points;
    float lineWidth;
    bool fill;
    bool line;
    std::int64_t clipPoints;
};

void Record(void* user, const Path& path, const GSColor& fill, const GSColor& line, const GSLineStyle& style,
            const Path& clip, std::int32_t)
{
    static_cast<std::vector<Step>*>(user)->push_back(
        {path.Count(), style.GetWidth(), fill.IsVisible(), line.IsVisible(), clip.Count()});
}

} // namespace

TEST(AttributedPathDrawer, SubpathsHolesAndLineReach)
{
    // Open subpaths only: inside and outside lines count as centred.
    {
        Path open;
        ASSERT_EQ(open.AppendLine({0, 0}, {10, 0}), 0);
        ASSERT_EQ(open.MoveTo({0, 5}), 0);
        ASSERT_EQ(open.AppendLineTo({10, 5}), 0);
        GSAttributedPathDrawer drawer;
        drawer.Prepare(open, 0, List({Line(GSColor::Clear, 2, GSLineStyle::kAlignOutside)}), nullptr, {});
        EXPECT_FALSE(drawer.HasOutsideLines());
        EXPECT_TRUE(drawer.HasCentreLines());
        EXPECT_EQ(drawer.GetSubpathCount(), 0);
    }
    // A single closed subpath is not split; an outside line reaches a full width beyond the path,
    // a centre line half of its own.
    {
        Path square = Squares({{10, 10, 20, 20}});
        GSAttributedPathDrawer outside;
        outside.Prepare(square, 0, List({Line(GSColor::Black, 4, GSLineStyle::kAlignOutside)}), nullptr, {});
        EXPECT_EQ(outside.GetSubpathCount(), 0);
        EXPECT_EQ(outside.GetBounds(), (GSTRect<float>{6, 6, 28, 28}));
        GSAttributedPathDrawer centre;
        centre.Prepare(square, 0, List({Line(GSColor::Black, 4, GSLineStyle::kAlignCenter)}), nullptr, {});
        EXPECT_EQ(centre.GetBounds(), (GSTRect<float>{8, 8, 24, 24}));
    }
    // Three nested squares: the middle one is a hole, the innermost (inside two) is not; two
    // overlapping squares are no holes.
    {
        Path nested = Squares({{0, 0, 60, 60}, {10, 10, 40, 40}, {20, 20, 20, 20}});
        GSAttributedPathDrawer drawer;
        drawer.Prepare(nested, 0, List({Line(GSColor::Black, 2, GSLineStyle::kAlignInside)}), nullptr, {});
        ASSERT_EQ(drawer.GetSubpathCount(), 3);
        EXPECT_EQ(drawer.IsHole(0), 0);
        EXPECT_EQ(drawer.IsHole(1), 1);
        EXPECT_EQ(drawer.IsHole(2), 0);
        // A hole turns inside lines into outside ones around it: both flags.
        EXPECT_TRUE(drawer.HasInsideLines());
        EXPECT_TRUE(drawer.HasOutsideLines());

        Path overlapping = Squares({{0, 0, 20, 20}, {10, 10, 20, 20}});
        GSAttributedPathDrawer other;
        other.Prepare(overlapping, 0, List({Line(GSColor::Black, 2, GSLineStyle::kAlignInside)}), nullptr,
                      {});
        EXPECT_EQ(other.IsHole(0), 0);
        EXPECT_EQ(other.IsHole(1), 0);
        EXPECT_FALSE(other.HasOutsideLines());
    }
    // A horizontal line without lines has bounds of height 1e-5.
    {
        Path flat;
        ASSERT_EQ(flat.AppendLine({0, 3}, {10, 3}), 0);
        GSAttributedPathDrawer drawer;
        drawer.Prepare(flat, 0, List({Line(GSColor::Black, -1, 0)}), nullptr, {});
        EXPECT_EQ(drawer.GetBounds().height, 1e-5f);
    }
}

TEST(AttributedPathDrawer, AlignedLinesPaintTheirSide)
{
    struct Case
    {
        const char* name;
        GSColor fill;
        float opacity;
        double area;
    };
    // A 20 x 20 square with an outside line of width 4: the line covers the 28 x 28 square
    // around it minus the square itself.
    const Case cases[] = {
        // Opaque: the line is stroked centred at width 8 and the fill painted over its inner half.
        {"opaque fill", GSColor::Black, 1.0f, 28.0 * 28.0},
        // A translucent fill lets the inner half show: the line is clipped to the outside.
        {"translucent fill", Translucent(), 1.0f, 28.0 * 28.0 - 400.0 + 200.0},
        // Without fill the line alone, clipped outside, at half opacity.
        {"no fill at half opacity", GSColor::Clear, 0.5f, (28.0 * 28.0 - 400.0) * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Path square = Squares({{10, 10, 20, 20}});
        GSDrawingAttributes attributes = List({Line(c.fill, 4, GSLineStyle::kAlignOutside)});
        GSAttributedPathDrawer drawer;
        drawer.Prepare(square, 0, attributes, nullptr, {});
        auto drawing = MakeDrawing(48, 48);
        drawing->SetQuality(0);
        drawing->SetOpacity(c.opacity);
        drawer.Draw(drawing.get(), square, 0, attributes, nullptr, 0);
        EXPECT_NEAR(drawing->Area(), c.area, 2.0);
    }

    // A ring (a 40 square with a 20 square hole) with an inside line of width 2: the line lies in
    // the filled ring on both subpaths: inside the outer square and outside the hole.
    {
        Path ring = Squares({{4, 4, 40, 40}, {14, 14, 20, 20}});
        GSDrawingAttributes attributes = List({Line(GSColor::Clear, 2, GSLineStyle::kAlignInside)});
        GSAttributedPathDrawer drawer;
        drawer.Prepare(ring, 0, attributes, nullptr, {});
        auto drawing = MakeDrawing(48, 48);
        drawing->SetQuality(0);
        drawer.Draw(drawing.get(), ring, 0, attributes, nullptr, 0);
        EXPECT_NEAR(drawing->Area(), (40.0 * 40 - 36.0 * 36) + (24.0 * 24 - 20.0 * 20), 2.0);
        // Nothing inside the hole beyond the line, nothing outside the outer square.
        EXPECT_EQ(drawing->At(24, 24), 0);
        EXPECT_EQ(drawing->At(2, 24), 0);
        EXPECT_EQ(drawing->At(5, 24), 255);
        EXPECT_EQ(drawing->At(13, 24), 255);
    }
}

TEST(AttributedPathDrawer, FlagsAndEnumeratedSteps)
{
    Path square = Squares({{10, 10, 20, 20}});
    GSDrawingAttributes attributes = List({Line(GSColor::Black, 4, GSLineStyle::kAlignCenter)});
    GSAttributedPathDrawer drawer;
    drawer.Prepare(square, 0, attributes, nullptr, {});

    // Fixed colours alone paint nothing; with the lines flag every line is painted white.
    auto drawing = MakeDrawing(48, 48);
    drawing->SetQuality(0);
    drawer.Draw(drawing.get(), square, 0, attributes, nullptr, GSAttributedPathDrawer::kFixedColors);
    EXPECT_EQ(drawing->Area(), 0.0);
    drawing->ClearCalls();
    drawer.Draw(drawing.get(), square, 0, attributes, nullptr,
                GSAttributedPathDrawer::kFixedColors | GSAttributedPathDrawer::kDrawLines);
    EXPECT_NEAR(drawing->Area(), 24.0 * 24 - 16.0 * 16, 2.0);
    EXPECT_EQ(drawing->Count("FillCoverageRun") + drawing->Count("BlendCoverageRun") > 0, true);

    // A single closed path with an opaque fill and an opaque outside line, enumerated: the fill
    // stroked in its own colour with the line's style and no clip, then the line at twice its
    // width clipped by the path and the bounds rectangle.
    Path shape = Squares({{10, 10, 20, 20}});
    GSDrawingAttributes outside = List({Line(GSColor::Black, 4, GSLineStyle::kAlignOutside)});
    GSAttributedPathDrawer analysed;
    analysed.Prepare(shape, 0, outside, nullptr, {});
    std::vector<Step> steps;
    analysed.Enumerate(Record, &steps, shape, 0, outside);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_TRUE(steps[0].fill);
    EXPECT_TRUE(steps[0].line);
    EXPECT_EQ(steps[0].lineWidth, 4.0f);
    EXPECT_EQ(steps[0].clipPoints, 0);
    EXPECT_FALSE(steps[1].fill);
    EXPECT_EQ(steps[1].lineWidth, 8.0f);
    EXPECT_EQ(steps[1].clipPoints, shape.Count() + 5);

    // A line matrix that only translates is ignored.
    auto plain = MakeDrawing(48, 48);
    auto moved = MakeDrawing(48, 48);
    plain->SetQuality(0);
    moved->SetQuality(0);
    const GSDrawingMatrix shift = GSDrawingMatrix::MakeTranslation(5, 5);
    drawer.Draw(plain.get(), square, 0, attributes, nullptr, 0);
    drawer.Draw(moved.get(), square, 0, attributes, &shift, 0);
    EXPECT_EQ(plain->Area(), moved->Area());
    EXPECT_EQ(moved->At(9, 9), plain->At(9, 9));
}

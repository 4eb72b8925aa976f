// The operating-system drawing help: which requests it serves and which it declines (colours,
// qualities, modes, matrices, caps), how it rounds device points and scales line widths, its
// output tone tables, and the platform half, which declines everything here.

#include "drawing/core/GSDrawingFont.h"
#include "drawing/os/GSOSDrawingHelp.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A help whose device primitives draw (they record their arguments).
class RecordingHelp : public GSBasicOSDrawingHelp
{
public:
    bool PolylineDevice(const GSColor&, const GSLineStyle& style, const GSTPoint<std::int32_t>* points,
                        std::int64_t count) override
    {
        polylines.push_back(std::vector<GSTPoint<std::int32_t>>(points, points + count));
        widths.push_back(style.GetWidth());
        return draws;
    }
    bool PolyPolygonDevice(const GSColor&, const GSTPoint<std::int32_t>* points, const std::int64_t* counts,
                           std::int64_t figures, std::int32_t) override
    {
        std::int64_t total = 0;
        for (std::int64_t i = 0; i < figures; ++i)
            total += counts[i];
        polygons.push_back(std::vector<GSTPoint<std::int32_t>>(points, points + total));
        return draws;
    }
    bool FillRectDevice(const GSColor&, const GSIntRect& rect) override
    {
        rects.push_back(rect);
        return draws;
    }
    std::size_t Drawn() const { return polylines.size() + polygons.size() + rects.size(); }

    bool draws = true;
    std::vector<std::vector<GSTPoint<std::int32_t>>> polylines;
    std::vector<std::vector<GSTPoint<std::int32_t>>> polygons;
    std::vector<GSIntRect> rects;
    std::vector<float> widths;
};

GSDrawingPath<float> Square()
{
    GSDrawingPath<float> path;
    EXPECT_EQ(path.AppendRect({0.3f, 0.3f, 10, 10}), 0);
    return path;
}

GSColor WithAlpha(float alpha)
{
    GSColor colour = GSColor::RGBBlack;
    colour.SetAlpha(alpha);
    return colour;
}

GSLineStyle Width(float width)
{
    GSLineStyle style;
    (void)style.SetWidth(width);
    return style;
}

} // namespace

TEST(OSDrawingHelp, FillsByColourQualityAndMode)
{
    RecordingHelp help;
    // Invisible colours and opacity 0 are handled without drawing; opacity 200 is declined.
    EXPECT_EQ(help.FillPath(GSColor::Clear, Square(), 0, false), 1);
    help.SetOpacity(0);
    EXPECT_EQ(help.FillPath(GSColor::Black, Square(), 0, false), 1);
    help.SetOpacity(200);
    EXPECT_EQ(help.FillPath(GSColor::Black, Square(), 0, false), 0);
    EXPECT_EQ(help.Drawn(), 0u);
    help.SetOpacity(255);

    // Served only at quality -2, or in the inverting draw mode at any quality.
    for (std::int32_t quality : {0, 1})
        EXPECT_EQ((help.SetQuality(quality), help.FillPath(GSColor::Black, Square(), 0, false)), 0);
    help.SetQuality(-2);
    EXPECT_EQ(help.FillPath(GSColor::Black, Square(), 0, false), 1);
    ASSERT_EQ(help.polygons.size(), 1u);
    // Fills round half up.
    EXPECT_EQ(help.polygons[0][0], (GSTPoint<std::int32_t>{0, 0}));
    help.SetQuality(1);
    help.SetDrawModeValue(3);
    EXPECT_EQ(help.FillPath(GSColor::Black, Square(), 0, false), 1);
    help.SetDrawModeValue(1);
    help.SetQuality(-2);

    // A path of one move-to: handled, nothing drawn.
    GSDrawingPath<float> dot;
    ASSERT_EQ(dot.MoveTo({3, 3}), 0);
    const std::size_t before = help.Drawn();
    EXPECT_EQ(help.FillPath(GSColor::Black, dot, 0, false), 1);
    EXPECT_EQ(help.Drawn(), before);

    // Colours: alpha within 1e-5 of 1 is fine, 0.9 is not, nor a component above 1.
    EXPECT_TRUE(help.CanDrawColor(WithAlpha(0.999995f)));
    EXPECT_FALSE(help.CanDrawColor(WithAlpha(0.9f)));
    GSColor bright = GSColor::RGBBlack;
    bright.SetComponent(0, 1.2f);
    EXPECT_FALSE(help.CanDrawColor(bright));

    // A primitive that cannot draw declines the request.
    help.draws = false;
    EXPECT_EQ(help.FillPath(GSColor::Black, Square(), 0, false), 0);
    EXPECT_EQ(help.FillRect(GSColor::Black, {0, 0, 4, 4}, false), 0);
}

TEST(OSDrawingHelp, StrokesByMatrixCapsAndQuality)
{
    GSDrawingPath<float> line;
    ASSERT_EQ(line.AppendLine({0.7f, 0.7f}, {10.7f, 0.7f}), 0);
    struct Case
    {
        const char* name;
        GSDrawingMatrix matrix;
        std::int32_t quality;
        float width;
        std::uint16_t startCap;
        std::int16_t served;
    };
    const double c = std::cos(0.5236), s = std::sin(0.5236);
    const Case cases[] = {
        {"turned and scaled by 2", GSDrawingMatrix(2 * c, 2 * s, -2 * s, 2 * c, 5, 5), -2, 1.5f, 0, 1},
        {"sheared", GSDrawingMatrix(1, 0, 0.5, 1, 0, 0), -2, 1.0f, 0, 0},
        {"scaled unevenly", GSDrawingMatrix::MakeScale(2, 3), -2, 1.0f, 0, 0},
        {"round start, flat end", GSDrawingMatrix(), -2, 1.0f, GSLineStyle::kRoundCap, 0},
        {"antialiased wide", GSDrawingMatrix(), 1, 1.0f, 0, 0},
        {"antialiased hairline", GSDrawingMatrix(), 1, 0.0f, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingHelp help;
        help.SetMatrix(k.matrix);
        help.SetQuality(k.quality);
        GSLineStyle style = Width(k.width);
        style.startCap = k.startCap;
        EXPECT_EQ(help.StrokePath(GSColor::Black, style, line, false), k.served);
        if (k.served) {
            ASSERT_EQ(help.polylines.size(), 1u);
            EXPECT_NEAR(help.widths[0], k.width * help.GetScaleY(), 1e-4);
        }
    }

    // Polylines round down; with force they draw at opacity 128 and draw nothing at 127.
    RecordingHelp help;
    const GSFloatPoint points[2] = {{1.9f, 2.9f}, {5.2f, 7.7f}};
    help.SetOpacity(128);
    EXPECT_EQ(help.DrawPolyline(GSColor::Black, Width(0), points, 2, true), 1);
    ASSERT_EQ(help.polylines.size(), 1u);
    EXPECT_EQ(help.polylines[0][0], (GSTPoint<std::int32_t>{1, 2}));
    help.SetOpacity(127);
    EXPECT_EQ(help.DrawPolyline(GSColor::Black, Width(0), points, 2, true), 1);
    EXPECT_EQ(help.polylines.size(), 1u);
}

TEST(OSDrawingHelp, ToneTablesAndThePlatformHalf)
{
    RecordingHelp help;
    GSCurve identity;
    help.SetOutputCurves(&identity, &identity, &identity);
    EXPECT_EQ(help.GetToneMode(), 0);
    EXPECT_EQ(help.GetToneTable(2)[77], 77);
    GSCurve bent(false);
    (void)bent.AppendPoint({0.0f, 1.0f});
    (void)bent.AppendPoint({1.0f, 0.0f});
    help.SetOutputCurves(&bent, nullptr, nullptr);
    EXPECT_EQ(help.GetToneMode(), 1);
    EXPECT_GT(help.GetToneTable(1)[0], 200);

    // The platform half has no platform drawing: every visible request is declined, even forced.
    GSOSDrawingHelp platform;
    platform.Begin(nullptr);
    platform.SetQuality(-2);
    EXPECT_FALSE(platform.CanDrawColor(GSColor::Black));
    EXPECT_EQ(platform.FillPath(GSColor::Black, Square(), 0, false), 0);
    EXPECT_EQ(platform.FillRect(GSColor::Black, {0, 0, 3, 3}, true), 0);
    const GSFloatPoint points[2] = {{0, 0}, {4, 4}};
    EXPECT_EQ(platform.DrawPolyline(GSColor::Black, Width(0), points, 2, true), 0);
    EXPECT_EQ(platform.StrokePath(GSColor::Black, Width(0), Square(), true), 0);
    EXPECT_EQ(
        platform.DrawText(GSColor::Black, GSDrawingFont::DefaultFont(), {0, 0}, GSString("A"), -1, true), 0);
    EXPECT_EQ(
        platform.DrawText(GSColor::Clear, GSDrawingFont::DefaultFont(), {0, 0}, GSString("A"), -1, true), 1);
    GSIntRect drawn{1, 1, 1, 1};
    PIC picture;
    EXPECT_EQ(platform.DrawPicture(drawn, picture, {0, 0, 1, 1}, {0, 0, 1, 1}), 0);
    EXPECT_EQ(drawn.width, 0);
    // Colours packed for the platform: red, with the palette bit; red and blue exchanged.
    GSColor red = GSColor::RGBBlack;
    red.SetComponent(0, 1.0f);
    EXPECT_EQ(platform.ToCOLORREF(red), 0x020000FFu);
    platform.swapRedBlue = 1;
    EXPECT_EQ(platform.ToCOLORREF(red), 0x02FF0000u);
    platform.End();
}

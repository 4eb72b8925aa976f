// Path filling through the common drawing: the rectangle shortcut, the oversampling of each
// quality, copy mode and the inverting overlay, the current path kept or consumed, clipping, and
// marker passes.

#include "drawing/tests/TestDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using drawing_test::MakeDrawing;

GSDrawingPath<float> Triangle()
{
    GSDrawingPath<float> path;
    EXPECT_EQ(path.MoveTo({10, 10}), 0);
    EXPECT_EQ(path.AppendLineTo({90, 20}), 0);
    EXPECT_EQ(path.AppendLineTo({30, 80}), 0);
    return path;
}

TEST(PathFill, OversamplingFollowsTheQuality)
{
    struct Case
    {
        std::int32_t quality;
        std::int32_t factor;
    } cases[] = {{1, 16}, {-1, 4}, {0, 1}, {-2, 1}};
    for (const Case& c : cases) {
        auto drawing = MakeDrawing(100, 100);
        drawing->SetQuality(c.quality);
        drawing->SetPath(Triangle());
        drawing->FillPath(1);
        const auto* scan = drawing->Last("ScanFill");
        ASSERT_NE(scan, nullptr) << c.quality;
        EXPECT_EQ(scan->rect, (GSIntRect{0, 0, 100 * c.factor, 100 * c.factor})) << c.quality;
        // The triangle's area is 2700; every quality covers it within its sampling error.
        EXPECT_NEAR(drawing->Area(), 2700.0, c.factor > 1 ? 26.0 : 80.0) << c.quality;
        // Antialiased fills paint rows of coverage, plain ones single spans.
        EXPECT_EQ(drawing->Count("FillCoverageRun") > 0, true);
        EXPECT_EQ(drawing->Last("FillCoverageRun")->value, c.factor > 1 ? 1 : 0);
    }
    // The other route of finished coverage rows: the back end blends the bytes itself.
    auto blended = MakeDrawing(100, 100);
    blended->wantsMask = false;
    blended->SetQuality(1);
    blended->SetPath(Triangle());
    blended->FillPath(1);
    EXPECT_GT(blended->Count("BlendCoverageRun"), 0);
    EXPECT_NEAR(blended->Area(), 2700.0, 26.0);
}

TEST(PathFill, RectangleShortcutKeepsThePath)
{
    auto drawing = MakeDrawing(50, 50);
    GSDrawingPath<float> rect;
    ASSERT_EQ(rect.AppendRect({5, 5, 20, 10}), 0);
    drawing->SetPath(rect);
    drawing->FillPath(0);
    EXPECT_EQ(drawing->Count("FillRectWithColor"), 1);
    EXPECT_EQ(drawing->Count("ScanFill"), 0);
    EXPECT_EQ(drawing->GetCurrentPath().Count(), 5);
    EXPECT_NEAR(drawing->Area(), 200.0, 0.5);
    // The common route fills a copy: the path stays as well.
    drawing->SetPath(Triangle());
    drawing->FillPath(0);
    EXPECT_EQ(drawing->GetCurrentPath().points[1], (GSFloatPoint{90, 20}));
    drawing->FillPath(1);
    EXPECT_TRUE(drawing->GetCurrentPath().IsEmpty());
    // Ellipses discard the path before and after.
    drawing->SetPath(Triangle());
    drawing->FillEllipse({25, 25}, 5, 5);
    EXPECT_TRUE(drawing->GetCurrentPath().IsEmpty());
    drawing->SetPath(Triangle());
    drawing->StrokeEllipse({25, 25}, 5, 5);
    EXPECT_TRUE(drawing->GetCurrentPath().IsEmpty());
}

TEST(PathFill, CopyModeAndInvertingOverlay)
{
    GSColor half = GSColor::Black;
    half.SetAlpha(0.5f);
    for (bool translucent : {false, true}) {
        auto drawing = MakeDrawing(60, 60);
        drawing->FillRect({0, 0, 60, 60});
        drawing->SetROPMode(0);
        drawing->SetFillColor(translucent ? half : GSColor::Black);
        drawing->SetPath(Triangle());
        drawing->FillPath(1);
        // Opaque: copy behaves as normal (the pixel stays 255); translucent: the copy replaces.
        EXPECT_EQ(drawing->At(40, 30), translucent ? 128 : 255) << translucent;
        EXPECT_EQ(drawing->GetROPMode(), 0);
    }
    auto overlay = MakeDrawing(60, 60);
    overlay->FillRect({0, 0, 60, 60});
    overlay->SetDrawMode(3);
    overlay->SetFillColor(half);
    overlay->SetPath(Triangle());
    overlay->FillPath(1);
    // White in difference mode whatever colour was asked for: the marks turn the white black.
    EXPECT_EQ(overlay->At(40, 30), 0);
    EXPECT_EQ(overlay->At(5, 55), 255);
    EXPECT_EQ(overlay->GetROPMode(), 1);
}

TEST(PathFill, ClipsReachTheScanConverter)
{
    auto drawing = MakeDrawing(100, 100);
    GSDrawingPath<float> clip;
    ASSERT_EQ(clip.AppendRect({60, 60, 30, 30}), 0);
    drawing->PushClipPath(clip, 1, 0);
    GSFloatRect corner{0, 0, 40, 40};
    drawing->SetClipRect(nullptr, &corner);
    drawing->SetPath(Triangle());
    drawing->FillPath(1);
    const auto* scan = drawing->Last("ScanFill");
    // The device clip does not meet the clip path's bounds: an empty clip, nothing painted.
    if (scan) {
        EXPECT_EQ(scan->rect.width, 0);
    }
    EXPECT_EQ(drawing->Area(), 0.0);
    drawing->PopClipPath();
    drawing->SetClipRect(nullptr, nullptr);
    // A clip path limits the painted area to its shape.
    GSDrawingPath<float> half;
    ASSERT_EQ(half.AppendRect({0, 0, 100, 50}), 0);
    drawing->PushClipPath(half, 1, 0);
    drawing->SetQuality(1);
    drawing->FillEllipse({50, 50}, 20, 20);
    EXPECT_NEAR(drawing->Area(), std::numbers::pi * 400 / 2, 3.0);
    drawing->PopClipPath();
}

TEST(PathFill, PathsThatAreNotFiniteDrawNothing)
{
    auto drawing = MakeDrawing(50, 50);
    drawing->SetQuality(-1);
    drawing->MoveTo({10, 10});
    EXPECT_EQ(drawing->LineTo({std::nanf(""), 20}), 0);
    EXPECT_EQ(drawing->LineTo({20, 40}), 0);
    drawing->FillPath(1);
    drawing->MoveTo({10, 10});
    EXPECT_EQ(drawing->LineTo({1e38f, 20}), 0);
    EXPECT_EQ(drawing->LineTo({std::numeric_limits<float>::infinity(), 40}), 0);
    drawing->FillPath(1);
    EXPECT_EQ(drawing->Area(), 0.0);
}

TEST(Markers, PassesBySizeAndStyle)
{
    struct Case
    {
        std::int32_t style;
        std::vector<std::int32_t> fillWidths;
    } cases[] = {{0x23, {7}}, {0xA3, {7, 5}}};
    for (const Case& c : cases) {
        auto drawing = MakeDrawing(40, 40);
        drawing->SetMarkerStyle(c.style);
        drawing->SetMarkerSize(7);
        drawing->SetMarkerColor(GSColor::Black);
        drawing->MoveTo({10.3f, 10.7f});
        drawing->DrawMarkers(0);
        std::vector<std::int32_t> widths;
        for (const auto& call : drawing->calls)
            if (call.name == "FillRectWithColor")
                widths.push_back(call.rect.width);
        EXPECT_EQ(widths, c.fillWidths) << std::hex << c.style;
        // Snapped and odd: the square sits on the pixel centre, exactly whole pixels.
        EXPECT_EQ(drawing->calls.back().rect.x, c.fillWidths.back() == 7 ? 7 : 8);
        EXPECT_EQ(drawing->GetCurrentPath().Count(), 1);
    }
    // An open square: one heavy pass (3 pixels wide) of size 4.
    auto open = MakeDrawing(40, 40);
    open->SetMarkerStyle(0x03);
    open->SetMarkerSize(7);
    open->SetMarkerColor(GSColor::Black);
    open->MoveTo({20, 20});
    open->DrawMarkers(1);
    EXPECT_NEAR(open->Area(), 7.0 * 7.0 - 1.0, 0.5);
    EXPECT_TRUE(open->GetCurrentPath().IsEmpty());
    // An empty path draws nothing and leaves the line style as it was.
    auto empty = MakeDrawing(10, 10);
    empty->SetLineStyle(GSLineStyle::ConstructWithWidth(2.0f, 0xFFFF));
    empty->DrawMarkers(1);
    EXPECT_EQ(empty->GetLineStyle().width, 2.0f);
    EXPECT_EQ(empty->Area(), 0.0);
}

} // namespace

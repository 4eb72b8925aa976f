// Control frames: the border widths of every kind, the content rectangles, the rings of line
// frames, the sides of edit frames, and a sheet of frames in the light and dark interface compared
// with reference pictures.

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "drawing/tests/PaintTestDrawing.h"
#include "platform/loop/MessageLoop.h"
#include "platform/window/headless/HeadlessBackend.h"
#include "ui/frame/GSControlFrames.h"
#include "ui/frame/GSRoundedPaths.h"
#include "ui/tests/UIPictureFixtures.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using drawing_test::MakePaintDrawing;

using ui_test::DarkInterfaceScope;

TEST(ControlFrames, InsetsOfEveryKind)
{
    const GSIntRect r{0, 0, 40, 20};
    struct Case
    {
        std::int32_t kind;
        GSFrameInsets insets;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 0}},    {1, {1, 1, 1, 1}},    {2, {2, 2, 2, 2}},    {3, {3, 3, 3, 3}},
        {5, {2, 2, 2, 2}},    {6, {1, 1, 2, 2}},    {7, {1, 1, 1, 1}},    {9, {2, 2, 2, 2}},
        {10, {2, 2, 2, 2}},   {16, {1, 1, 1, 1}},   {0x11, {0, 1, 1, 1}}, {0x1F, {0, 0, 0, 0}},
        {0x16, {1, 0, 0, 1}}, {38, {1, 1, 2, 2}},   {0x42, {0, 0, 0, 0}}, {0x43, {0, 0, 0, 0}},
        {0x49, {0, 0, 0, 0}}, {0x4A, {0, 0, 0, 0}}, {65, {1, 1, 1, 1}},   {144, {1, 1, 1, 1}},
        {77, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFrameInsets(c.kind, r), c.insets) << "kind " << c.kind;
    EXPECT_EQ(GetFrameInsets(16, GSIntRect{}), (GSFrameInsets{0, 0, 0, 0})); // an empty edit frame
    EXPECT_EQ(InsetRectByFrame(r, 6, false), (GSIntRect{1, 1, 37, 17}));
    EXPECT_EQ(InsetRectByFrame(r, 6, true), (GSIntRect{-1, -1, 43, 23}));
    std::int32_t mask = -1;
    EXPECT_EQ(SplitFrameKind(0x5B, &mask), 0x50);
    EXPECT_EQ(mask, 0xB);
    EXPECT_EQ(SplitFrameKind(0x42, &mask), 0x42);
    EXPECT_EQ(mask, 0);
}

TEST(ControlFrames, ContentRectanglesMatchTheInsets)
{
    const GSIntRect r{10, 10, 60, 24};
    for (bool dark : {false, true}) {
        DarkInterfaceScope scope(dark);
        for (std::int32_t kind : {1, 2, 3, 4, 5, 7, 16, 0x11, 0x1A, 36, 37}) {
            auto drawing = MakePaintDrawing(80, 44, true);
            const GSIntRect content = DrawControlFrame(drawing.get(), nullptr, kind, r, 0, 0, 1);
            EXPECT_EQ(content, InsetRectByFrame(r, kind, false)) << "kind " << kind << (dark ? " dark" : "");
            // Nothing is drawn outside the rectangle.
            for (std::int32_t x = 0; x < 80; ++x)
                EXPECT_EQ(drawing->picture.GetRow(9)[x * 3], 255) << "kind " << kind;
        }
    }
    // Kinds without a border give the rectangle back; kind 32 paints the parent background.
    auto drawing = MakePaintDrawing(80, 44, true);
    EXPECT_EQ(DrawControlFrame(drawing.get(), nullptr, 0, r, 1, 0, 1), r);
    EXPECT_EQ(drawing->picture.GetRow(20)[30 * 3], 255);
    EXPECT_EQ(DrawControlFrame(drawing.get(), nullptr, 32, r, 0, 0, 1), r);
    EXPECT_NE(drawing->picture.GetRow(20)[30 * 3], 255);
    // Rounded buttons answer inset 2 whatever their recorded insets.
    EXPECT_EQ(DrawControlFrame(drawing.get(), nullptr, 38, r, 0, 0, 1), (GSIntRect{12, 12, 56, 20}));
    EXPECT_EQ(DrawControlFrame(drawing.get(), nullptr, 39, r, 0, 0, 1), (GSIntRect{12, 12, 56, 20}));
    // A push button in the dark interface is a rounded shape with content inset 3.
    DarkInterfaceScope dark(true);
    EXPECT_EQ(DrawControlFrame(nullptr, nullptr, 9, r, 0, 0, 1), (GSIntRect{13, 13, 54, 18}));
}

// The number of painted (not white) pixels from the left edge along row y.
std::int32_t PaintedRunFromLeft(const PIC& picture, std::int32_t x0, std::int32_t y)
{
    std::int32_t n = 0;
    const std::uint8_t* row = picture.GetRow(y);
    while (x0 + n < picture.GetWidth() && row[(x0 + n) * 3] != 255)
        ++n;
    return n;
}

TEST(ControlFrames, LineFramesDrawTheirRingsAndStateRings)
{
    struct Case
    {
        std::int32_t kind, state;
        bool enabled;
        std::int32_t rings;
    };
    const Case cases[] = {
        {1, 0, true, 1}, {1, 0, false, 0}, {1, 0x08, false, 2}, {2, 0, true, 2},
        {3, 0, true, 3}, {3, 0, false, 2}, {1, 0x08, true, 3},
    };
    for (const Case& c : cases) {
        auto drawing = MakePaintDrawing(40, 30, true);
        const GSIntRect content =
            DrawControlFrame(drawing.get(), nullptr, c.kind, GSIntRect{5, 5, 30, 20}, 0, c.state, c.enabled);
        // Rings in the frame colour are all painted; the state rings of an enabled frame take the
        // state colour, which may be the field's own.
        const std::int32_t frameRings = c.enabled && c.state ? c.rings - 2 : c.rings;
        EXPECT_GE(PaintedRunFromLeft(drawing->picture, 5, 15), frameRings)
            << "kind " << c.kind << " state " << c.state << " enabled " << c.enabled;
        if (!c.enabled || !c.state) {
            EXPECT_EQ(PaintedRunFromLeft(drawing->picture, 5, 15), c.rings) << "kind " << c.kind;
        }
        EXPECT_EQ(content.x, 5 + c.rings);
        EXPECT_EQ(content.width, 30 - 2 * c.rings);
    }
}

TEST(ControlFrames, EditFramesLeaveOutTheMaskedSides)
{
    auto drawing = MakePaintDrawing(40, 30, true);
    const GSIntRect content =
        DrawControlFrame(drawing.get(), nullptr, 0x11, GSIntRect{5, 5, 30, 20}, 0, 0, 1);
    EXPECT_EQ(content, (GSIntRect{5, 6, 29, 18})); // unchanged on the left
    const PIC& p = drawing->picture;
    EXPECT_EQ(p.GetRow(15)[5 * 3], 255) << "left side drawn";
    EXPECT_NE(p.GetRow(15)[34 * 3], 255) << "right side missing";
    EXPECT_NE(p.GetRow(5)[20 * 3], 255) << "top side missing";
    EXPECT_NE(p.GetRow(24)[20 * 3], 255) << "bottom side missing";
    EXPECT_EQ(p.GetRow(15)[20 * 3], 255) << "inside painted";
}

TEST(ControlFrames, ButtonFillFollowsTheState)
{
    DarkInterfaceScope scope(true);
    const GSColor normal = GetButtonFillColor(0x18);
    const GSColor pressed = GetButtonFillColor(0x19);
    const GSColor hover = GetButtonFillColor(0x18 | 0x04 | 0x40);
    const GSColor disabled = GetButtonFillColor(0x01);
    EXPECT_TRUE(normal.IsEqual(disabled, 0));
    EXPECT_FALSE(normal.IsEqual(pressed, 0));
    EXPECT_FALSE(pressed.IsEqual(hover, 0));
    EXPECT_TRUE(GetUIMixColor(0.0f).IsEqual(GSColor(GetUIBackgroundColor(nullptr)), 0));
}

TEST(RoundedPaths, CornersFollowTheSideMask)
{
    GSDrawingPath<float> all, left, open;
    ASSERT_EQ(AppendRoundedRect(all, GSTRect<float>{0, 0, 20, 10}, 2, 3, 15), 0);
    EXPECT_EQ(all.Count(), 1 + 4 + 4 * 3); // move, four sides, four corners
    EXPECT_EQ(all.PointAt(0), (GSTPoint<float>{2, 0}));
    EXPECT_EQ(all.PointAt(all.Count() - 1), all.PointAt(0));
    EXPECT_NEAR(all.PointAt(2).x, 20 - 0.44822f * 2, 1e-5);
    ASSERT_EQ(AppendRoundedRect(left, GSTRect<float>{0, 0, 20, 10}, 2, 3, 14), 0);
    EXPECT_EQ(left.Count(), 1 + 4 + 2 * 3); // square left corners
    EXPECT_EQ(left.PointAt(0), (GSTPoint<float>{0, 0}));
    ASSERT_EQ(AppendOpenRect(open, 1, GSTRect<float>{0, 0, 20, 10}), 0);
    ASSERT_EQ(open.Count(), 4);
    EXPECT_EQ(open.PointAt(0), (GSTPoint<float>{20, 0}));
    EXPECT_EQ(open.PointAt(3), (GSTPoint<float>{0, 0}));
}

// A sheet of frames: kinds across, normal and pressed down.
void DrawFrameSheet(GSDrawing* drawing, std::int32_t top = 0)
{
    const std::int32_t kinds[] = {1, 2, 4, 5, 6, 7, 9, 10, 0x11, 36, 37, 38};
    std::int32_t x = 4;
    for (std::int32_t kind : kinds) {
        DrawControlFrame(drawing, nullptr, kind, GSIntRect{x, top + 4, 24, 16}, 0, 0x18, 1);
        DrawControlFrame(drawing, nullptr, kind, GSIntRect{x, top + 24, 24, 16}, 1, 0x19, 1);
        DrawControlFrame(drawing, nullptr, kind, GSIntRect{x, top + 44, 24, 16}, 0, 0, 0);
        x += 28;
    }
}

TEST(ControlFrames, SheetsInTheLightAndDarkInterface)
{
    for (bool dark : {false, true}) {
        DarkInterfaceScope scope(dark);
        auto drawing = MakePaintDrawing(12 * 28 + 4, 64, true);
        drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
        drawing->FillIntRect(GSIntRect{0, 0, 12 * 28 + 4, 64});
        DrawFrameSheet(drawing.get());
        ui_test::ExpectMatchesUIFixture(drawing->picture, dark ? "frames_dark" : "frames_light", 24, 0.5);
    }
}

// In a window, frames that repeat are painted from the screen drawing's records of them: the
// sheet painted again lower down (from the records made by the first one) has the same pixels,
// in both interfaces, at full and partial opacity, also where the window's edge cuts it, and the
// drawing is left in the same state.
TEST(ControlFrames, RepeatedFramesInAWindowPaintAsTheFirst)
{
    constexpr std::int32_t kWidth = 12 * 28 + 4, kHeight = 64 * 2 + 40;
    platform::HeadlessBackend backend{800, 600};
    platform::MessageLoop loop;
    ASSERT_TRUE(platform::StartWindowSystem(loop, backend));
    platform::WindowClass windowClass;
    windowClass.name = "FrameRecords";
    windowClass.procedure = &platform::DefaultWindowProcedure;
    ASSERT_TRUE(platform::FindWindowClass("FrameRecords") || platform::RegisterWindowClass(windowClass));
    platform::CreateParams params;
    params.className = "FrameRecords";
    params.style = platform::kStylePopup | platform::kStyleVisible;
    params.frame = platform::Rect::FromSize(0, 0, kWidth, kHeight);
    const platform::WindowHandle window = platform::CreateWindow(params);
    ASSERT_NE(window, platform::kNoWindow);
    ASSERT_EQ(InitScreenDrawing(), 0);
    GSScreenWindow target;
    target.handle = window;
    target.contentFrame = {0, 0, kWidth, kHeight};
    for (bool dark : {false, true})
        for (float opacity : {1.0f, 0.6f}) {
            DarkInterfaceScope scope(dark);
            GSDrawing* drawing = BeginScreenWindowDrawing(target);
            ASSERT_NE(drawing, nullptr);
            GSScreenDrawing* screen = GetSharedScreenDrawing();
            screen->ClearPaintRecords();
            drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
            drawing->FillIntRect(GSIntRect{0, 0, kWidth, kHeight});
            // Edit frames leave the opacity at 1: each sheet starts at the opacity of the case.
            drawing->SetOpacity(opacity);
            DrawFrameSheet(drawing, 0);
            EXPECT_GT(screen->GetPaintRecordCount(), 0u);
            const std::size_t records = screen->GetPaintRecordCount();
            drawing->SetOpacity(opacity);
            DrawFrameSheet(drawing, 64);
            drawing->SetOpacity(opacity);
            DrawFrameSheet(drawing, 128); // its lowest row reaches past the window
            EXPECT_EQ(screen->GetPaintRecordCount(), records) << "the second sheet is played, not recorded";
            drawing->SetOpacity(1.0f);
            EndWindowDrawing(drawing);
            const PIC shot = ui_test::WindowPicture(window, kWidth, kHeight);
            std::int32_t differing = 0;
            for (std::int32_t y = 0; y < 64; ++y)
                for (std::int32_t x = 0; x < 3 * kWidth; ++x) {
                    const std::uint8_t first = shot.GetRow(y)[x];
                    differing += first != shot.GetRow(y + 64)[x] ? 1 : 0;
                    if (y + 128 < kHeight)
                        differing += first != shot.GetRow(y + 128)[x] ? 1 : 0;
                }
            EXPECT_EQ(differing, 0) << (dark ? "dark" : "light") << " at opacity " << opacity;
            if (opacity == 1.0f) {
                // And each frame as it should look: the sheet of the picture drawing.
                PIC first(kPicTypeRGB, {kWidth, 64}, false);
                for (std::int32_t y = 0; y < 64; ++y)
                    std::memcpy(first.GetWritableRow(y), shot.GetRow(y), std::size_t(3 * kWidth));
                const PIC expected =
                    drawing_test::ReadPNGFile(ui_test::UIFixturePath(dark ? "frames_dark" : "frames_light"));
                ASSERT_FALSE(expected.IsEmpty());
                const drawing_test::PictureDifference d = drawing_test::ComparePictures(first, expected);
                ASSERT_TRUE(d.sameShape);
                EXPECT_LE(d.largest, 24);
                EXPECT_LE(d.mean, 0.5);
            }
        }
    // A frame played from its record leaves the drawing as drawing it does: the same colours,
    // modes, opacity and an empty path.
    {
        GSDrawing* drawing = BeginScreenWindowDrawing(target);
        ASSERT_NE(drawing, nullptr);
        GSScreenDrawing* screen = GetSharedScreenDrawing();
        const std::int32_t kinds[] = {1, 2, 4, 5, 6, 7, 9, 0x11, 0x15, 36, 37, 38};
        for (std::int32_t kind : kinds)
            for (std::int32_t state : {0x18, 0x19, 0})
                for (std::int16_t fill : {std::int16_t(0), std::int16_t(1)}) {
                    screen->ClearPaintRecords();
                    drawing->SetLineColor(GSColor::RGBBlack);
                    drawing->SetFillColor(GSColor::RGBBlack);
                    drawing->SetOpacity(0.75f);
                    const GSIntRect drawn = DrawControlFrame(drawing, nullptr, kind, GSIntRect{4, 4, 30, 18},
                                                             fill, state, state != 0);
                    const GSColor line = screen->GetLineColorForOutput(),
                                  fillColour = screen->GetFillColorForOutput();
                    const float opacity = drawing->GetOpacity();
                    const std::int32_t mode = drawing->GetDrawMode(), rop = drawing->GetROPMode();
                    const std::size_t records = screen->GetPaintRecordCount();
                    drawing->SetLineColor(GSColor::RGBBlack);
                    drawing->SetFillColor(GSColor::RGBBlack);
                    drawing->SetOpacity(0.75f);
                    const GSIntRect played = DrawControlFrame(
                        drawing, nullptr, kind, GSIntRect{44, 30, 30, 18}, fill, state, state != 0);
                    EXPECT_EQ(records, screen->GetPaintRecordCount()) << "kind " << kind;
                    EXPECT_EQ(played, (GSIntRect{drawn.x + 40, drawn.y + 26, drawn.width, drawn.height}));
                    EXPECT_TRUE(screen->GetLineColorForOutput().IsEqual(line, true)) << "kind " << kind;
                    EXPECT_TRUE(screen->GetFillColorForOutput().IsEqual(fillColour, true)) << "kind " << kind;
                    EXPECT_EQ(drawing->GetOpacity(), opacity) << "kind " << kind;
                    EXPECT_EQ(drawing->GetDrawMode(), mode);
                    EXPECT_EQ(drawing->GetROPMode(), rop);
                    EXPECT_TRUE(screen->GetCurrentPath().IsEmpty());
                }
        drawing->SetOpacity(1.0f);
        EndWindowDrawing(drawing);
    }
    // Pieces of different kinds with like words keep apart: a raised frame after a rounded frame
    // of the same size paints as a raised frame drawn first.
    {
        GSDrawing* drawing = BeginScreenWindowDrawing(target);
        ASSERT_NE(drawing, nullptr);
        GetSharedScreenDrawing()->ClearPaintRecords();
        drawing->SetFillColor(GSColor(GetUIWindowBackgroundColor(nullptr)));
        drawing->FillIntRect(GSIntRect{0, 0, kWidth, kHeight});
        drawing->SetQuality(1);                                         // as the rounded frame draws
        DrawRoundedButtonFrame(drawing, GSIntRect{5, 5, 28, 16}, 0, 0); // its bounds: 30 x 18
        (void)DrawRaisedFrame(drawing, GSIntRect{44, 4, 30, 18}, false, false, true);
        GetSharedScreenDrawing()->ClearPaintRecords();
        (void)DrawRaisedFrame(drawing, GSIntRect{84, 4, 30, 18}, false, false, true);
        EndWindowDrawing(drawing);
        const PIC shot = ui_test::WindowPicture(window, kWidth, kHeight);
        std::int32_t differing = 0;
        for (std::int32_t y = 0; y < 26; ++y)
            for (std::int32_t x = 40 * 3; x < 80 * 3; ++x)
                differing += shot.GetRow(y)[x] != shot.GetRow(y)[x + 40 * 3] ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
    ShutdownScreenDrawing();
    platform::StopWindowSystem();
}

} // namespace

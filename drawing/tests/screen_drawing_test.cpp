// The screen drawing on the headless window system: plain colours straight into the window,
// composited work through the back buffer with the dirty rectangle flushed in the caller's order,
// the shared and private drawings of nested passes, the growing back buffer, the device scale,
// the window's device matrix, records of repeated pieces, the exact blend of coverage runs and
// the screen palette.

#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "drawing/screen/GSScreenPictureOutputs.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/curves/GSCurve.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/GSMemPicData.h"
#include "platform/loop/MessageLoop.h"
#include "platform/window/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

std::intptr_t PlainProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam,
                             std::int64_t lParam)
{
    if (message == msg::Paint) {
        PaintContext context;
        if (BeginPaint(window, context))
            EndPaint(context);
        return 0;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

GSColor RGB(float r, float g, float b)
{
    GSColor c = GSColor::RGBBlack;
    c.SetComponent(0, r);
    c.SetComponent(1, g);
    c.SetComponent(2, b);
    return c;
}

// A piece drawn at an integer origin.
using Piece = std::function<void(GSDrawing&, std::int32_t, std::int32_t)>;

void RoundedButton(GSDrawing& d, std::int32_t x, std::int32_t y)
{
    d.SetQuality(1);
    d.SetSolidLineWidth(1.0f);
    d.SetFillColor(RGB(0.95f, 0.95f, 0.93f));
    d.SetLineColor(RGB(0.4f, 0.45f, 0.5f));
    GSDrawingPath<float> path;
    const float l = float(x) + 0.5f, t = float(y) + 0.5f, r = l + 29.0f, b = t + 13.0f;
    (void)path.MoveTo({l + 3.0f, t});
    (void)path.AddLinePoint({r - 3.0f, t}, -1, 0);
    (void)path.InsertCurve({r - 1.3f, t}, {r, t + 1.3f}, {r, t + 3.0f}, -1);
    (void)path.AddLinePoint({r, b - 3.0f}, -1, 0);
    (void)path.InsertCurve({r, b - 1.3f}, {r - 1.3f, b}, {r - 3.0f, b}, -1);
    (void)path.AddLinePoint({l + 3.0f, b}, -1, 0);
    (void)path.InsertCurve({l + 1.3f, b}, {l, b - 1.3f}, {l, b - 3.0f}, -1);
    (void)path.AddLinePoint({l, t + 3.0f}, -1, 0);
    (void)path.InsertCurve({l, t + 1.3f}, {l + 1.3f, t}, {l + 3.0f, t}, -1);
    d.SetPath(path);
    d.FillPath(0);
    d.StrokePath(1);
}

void TranslucentShapes(GSDrawing& d, std::int32_t x, std::int32_t y)
{
    d.SetQuality(1);
    d.SetOpacity(0.5f);
    d.SetFillColor(RGB(0.1f, 0.6f, 0.9f));
    d.FillEllipse({float(x) + 10.3f, float(y) + 8.0f}, 9.0f, 6.5f);
    d.SetOpacity(1.0f);
    d.SetFillColor(RGB(0.9f, 0.2f, 0.1f));
    d.FillRect({float(x) + 12.5f, float(y) + 3.25f, 15.0f, 9.5f});
    d.SetLineColor(RGB(0.0f, 0.0f, 0.0f));
    d.FramePixelRect({x, y, 30, 16});
}

class ScreenDrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartWindowSystem(loop, backend));
        if (!FindWindowClass("ScreenTest")) {
            WindowClass windowClass;
            windowClass.name = "ScreenTest";
            windowClass.procedure = &PlainProcedure;
            ASSERT_TRUE(RegisterWindowClass(windowClass));
        }
        CreateParams params;
        params.className = "ScreenTest";
        params.style = kStylePopup | kStyleVisible;
        params.frame = Rect::FromSize(10, 10, 64, 48);
        window = CreateWindow(params);
        ASSERT_NE(window, kNoWindow);
        ASSERT_EQ(InitScreenDrawing(), 0);
        target.handle = window;
        target.contentFrame = {0, 0, 64, 48};
    }
    void TearDown() override
    {
        ShutdownScreenDrawing();
        StopWindowSystem();
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y)
    {
        std::uint32_t p = 0;
        EXPECT_TRUE(ReadWindowPixels(window, Rect::FromSize(x, y, 1, 1), PixelBuffer{&p, 1, 1, 1}));
        return p;
    }
    void Clear(std::uint32_t pixel)
    {
        PaintContext context;
        ASSERT_TRUE(GetDrawingContext(window, context));
        FillRect(context, Rect::FromSize(0, 0, 64, 48), pixel);
        ReleaseContext(context);
    }

    std::vector<std::uint32_t> Pixels()
    {
        std::vector<std::uint32_t> pixels(std::size_t(kWidth) * kHeight);
        EXPECT_TRUE(ReadWindowPixels(window, Rect::FromSize(0, 0, kWidth, kHeight),
                                     PixelBuffer{pixels.data(), kWidth, kHeight, kWidth}));
        return pixels;
    }
    // A gradient, so that every blend shows against a different pixel.
    void ClearToGradient()
    {
        PaintContext context;
        ASSERT_TRUE(GetDrawingContext(window, context));
        for (std::int32_t y = 0; y < kHeight; ++y)
            FillRect(context, Rect::FromSize(0, y, kWidth, 1),
                     0xFF000000u | std::uint32_t(y * 4) << 16 | 0x6080u);
        ReleaseContext(context);
    }
    // The piece at (x, y) with the key, played from its record when there is one and recorded
    // otherwise; false when it was drawn through its paths without a record.
    bool Paint(GSDrawing& d, const Piece& piece, const GSScreenPaintKey& key, std::int32_t x, std::int32_t y)
    {
        auto& screen = dynamic_cast<GSScreenDrawing&>(d);
        GSTPoint<std::int32_t> offset;
        if (!screen.GetWholePixelOffset(offset)) {
            piece(d, x, y);
            return false;
        }
        if (screen.PlayPaintRecord(key, {x + offset.x - 2, y + offset.y - 2}))
            return true;
        const bool recording = screen.BeginPaintRecord(key, {x + offset.x - 2, y + offset.y - 2, 34, 20});
        piece(d, x, y);
        if (recording)
            screen.EndPaintRecord(true);
        return recording;
    }

    static constexpr std::int32_t kWidth = 64;
    static constexpr std::int32_t kHeight = 48;
    HeadlessBackend backend{800, 600};
    MessageLoop loop;
    WindowHandle window = kNoWindow;
    GSScreenWindow target;
};

TEST_F(ScreenDrawingTest, PlainColoursGoStraightToTheWindow)
{
    Clear(0xFF000000u);
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing, GetSharedScreenDrawing());
    drawing->SetFillColor(RGB(1, 0, 0));
    drawing->FillIntRect({4, 4, 10, 6});
    drawing->SetLineColor(RGB(0, 0, 1));
    drawing->FramePixelRect({20, 20, 8, 8});
    drawing->SetFillColor(RGB(0, 1, 0));
    drawing->FillRect({30.0f, 2.0f, 4.0f, 3.0f});
    auto* screen = GetSharedScreenDrawing();
    EXPECT_FALSE(screen->HasBegunBackBufferDrawing()) << "opaque plain colours never composite";
    EXPECT_EQ(screen->GetDirtyRect().width, 0);
    EndWindowDrawing(drawing);
    EXPECT_FALSE(screen->IsInUse());

    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(13, 9), 0xFFFF0000u);
    EXPECT_EQ(Pixel(14, 9), 0xFF000000u);
    EXPECT_EQ(Pixel(20, 20), 0xFF0000FFu);
    EXPECT_EQ(Pixel(27, 27), 0xFF0000FFu);
    EXPECT_EQ(Pixel(21, 21), 0xFF000000u) << "a frame, not a fill";
    EXPECT_EQ(Pixel(33, 4), 0xFF00FF00u);
    EXPECT_EQ(Pixel(34, 4), 0xFF000000u);
}

// Composited work blends with what the window shows and lands in the order it was drawn; plain
// colours at partial opacity blend straight into the window.
TEST_F(ScreenDrawingTest, CompositedWorkIsFlushedInOrder)
{
    Clear(0xFFFFFFFFu);
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    auto* screen = GetSharedScreenDrawing();
    drawing->SetFillColor(RGB(0, 0, 1));
    drawing->FillIntRect({0, 0, 8, 8}); // direct
    drawing->SetOpacity(0.5f);
    drawing->SetFillColor(RGB(0, 0, 0));
    drawing->FillIntRect({40, 0, 4, 4}); // blended straight into the window
    EXPECT_FALSE(screen->HasBegunBackBufferDrawing());
    PIC mask(kPicTypeGrey, {1, 1}, false);
    mask.GetWritableRow(0)[0] = 255;
    drawing->DrawMaskIntRect(&mask, nullptr, {4, 4, 12, 12}, RGB(1, 0, 0), 0); // stretched: composited
    EXPECT_TRUE(screen->HasBegunBackBufferDrawing());
    const GSIntRect dirty = screen->GetDirtyRect();
    EXPECT_EQ(dirty.x, 4);
    EXPECT_EQ(dirty.y, 4);
    EXPECT_EQ(dirty.width, 12);
    EXPECT_EQ(dirty.height, 12);
    drawing->SetOpacity(1.0f);
    drawing->SetFillColor(RGB(0, 1, 0));
    drawing->FillIntRect({10, 10, 2, 2}); // direct again: the composited area goes first
    EXPECT_EQ(screen->GetDirtyRect().width, 0);
    EndWindowDrawing(drawing);

    const std::uint32_t overBlue = Pixel(5, 5);
    EXPECT_NEAR(int(overBlue >> 16 & 0xFF), 128, 2);
    EXPECT_EQ(overBlue & 0xFF00, 0u);
    EXPECT_NEAR(int(overBlue & 0xFF), 128, 2);
    const std::uint32_t overWhite = Pixel(14, 14);
    EXPECT_EQ(overWhite >> 16 & 0xFF, 0xFFu);
    EXPECT_NEAR(int(overWhite >> 8 & 0xFF), 128, 2);
    EXPECT_EQ(Pixel(10, 10), 0xFF00FF00u) << "the later direct fill stays on top";
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu);
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFFFu);
    const std::uint32_t grey = Pixel(41, 1);
    EXPECT_NEAR(int(grey & 0xFF), 128, 2);
    EXPECT_EQ(grey >> 24, 0xFFu);
}

// Composited areas go from the window into the 24-bit back buffer and back: pixels the work leaves
// alone come back exactly, at every width (the last pixel of a row included) and column, and
// half-covered pixels blend with the pixel under them, not with a neighbour.
TEST_F(ScreenDrawingTest, CompositedAreasRoundTripThroughTheBackBuffer)
{
    PaintContext context;
    ASSERT_TRUE(GetDrawingContext(window, context));
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t x = 0; x < kWidth; ++x)
            FillRect(context, Rect::FromSize(x, y, 1, 1),
                     0xFF000000u | std::uint32_t(x * 4) << 16 | std::uint32_t(y * 5) << 8 |
                         std::uint32_t(x * 3 + y));
    }
    ReleaseContext(context);
    const std::vector<std::uint32_t> before = Pixels();

    PIC empty(kPicTypeGrey, {2, 1}, false);
    empty.GetWritableRow(0)[0] = 0;
    empty.GetWritableRow(0)[1] = 0;
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    auto* screen = GetSharedScreenDrawing();
    ASSERT_EQ(screen->GetScreenPicture()->GetType(), kPicTypeScreen24);
    struct Case
    {
        GSIntRect rect;
    };
    const Case cases[] = {{{0, 0, 1, 1}},  {{63, 1, 1, 2}},  {{5, 4, 2, 1}},   {{9, 6, 3, 3}},
                          {{1, 12, 7, 2}}, {{0, 20, 64, 4}}, {{17, 30, 33, 5}}};
    for (const Case& c : cases) {
        drawing->DrawMaskIntRect(&empty, nullptr, c.rect, RGB(1, 0, 0), 0);
        drawing->Flush();
    }
    EndWindowDrawing(drawing);
    const std::vector<std::uint32_t> after = Pixels();
    for (std::size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(after[i], before[i]) << "pixel " << i % kWidth << ", " << i / kWidth;
    }

    // Half coverage of black over a rectangle whose last column is the window's last.
    PIC half(kPicTypeGrey, {1, 1}, false);
    half.GetWritableRow(0)[0] = 128;
    drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    drawing->DrawMaskIntRect(&half, nullptr, {59, 40, 5, 3}, RGB(0, 0, 0), 0);
    EndWindowDrawing(drawing);
    const std::vector<std::uint32_t> blended = Pixels();
    for (std::int32_t y = 40; y < 43; ++y) {
        for (std::int32_t x = 59; x < 64; ++x) {
            const std::uint32_t under = before[std::size_t(y) * kWidth + std::size_t(x)];
            const std::uint32_t got = blended[std::size_t(y) * kWidth + std::size_t(x)];
            EXPECT_EQ(got >> 24, 0xFFu);
            for (int shift : {0, 8, 16}) {
                EXPECT_NEAR(int(got >> shift & 0xFF), int(under >> shift & 0xFF) / 2, 1)
                    << "pixel " << x << ", " << y << " channel " << shift;
            }
        }
    }
}

TEST_F(ScreenDrawingTest, AntialiasedShapesComposite)
{
    Clear(0xFFFFFFFFu);
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    drawing->SetQuality(1);
    drawing->SetFillColor(RGB(0, 0, 0));
    drawing->FillEllipse({32.0f, 24.0f}, 10.0f, 10.0f);
    EndWindowDrawing(drawing);
    EXPECT_EQ(Pixel(32, 24), 0xFF000000u);
    EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
    // Edge pixels are grey.
    int partial = 0;
    for (int i = 0; i < 8; ++i) {
        const int grey = int(Pixel(36 + i, 16 + i) & 0xFF);
        partial += grey > 20 && grey < 235;
    }
    EXPECT_GE(partial, 1);
}

TEST_F(ScreenDrawingTest, NestedPassesGetAPrivateDrawing)
{
    GSDrawing* first = BeginScreenWindowDrawing(target);
    GSDrawing* second = BeginScreenWindowDrawing(target);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first, GetSharedScreenDrawing());
    EXPECT_NE(second, first);
    EXPECT_TRUE(GetSharedScreenDrawing()->IsInUse());
    second->SetOpacity(0.5f);
    second->SetFillColor(RGB(1, 0, 0));
    second->FillIntRect({0, 0, 4, 4});
    EndWindowDrawing(second); // deleted with its own back buffer
    EXPECT_TRUE(GetSharedScreenDrawing()->IsInUse());
    EXPECT_FALSE(GetSharedScreenDrawing()->HasBegunBackBufferDrawing());
    EndWindowDrawing(first);
    EXPECT_FALSE(GetSharedScreenDrawing()->IsInUse());

    // Pixels held by someone else send the next pass to a private drawing too.
    PIC held(*GetSharedScreenDrawing()->GetScreenPicture());
    GSDrawing* third = BeginScreenWindowDrawing(target);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, GetSharedScreenDrawing());
    EndWindowDrawing(third);
    held.Release();
    GSDrawing* fourth = BeginScreenWindowDrawing(target);
    EXPECT_EQ(fourth, GetSharedScreenDrawing());
    EndWindowDrawing(fourth);
    EndWindowDrawing(nullptr);
}

// Work spread over bands leaves the back buffer unshared: the next pass gets the shared drawing.
TEST_F(ScreenDrawingTest, BandedCompositingKeepsTheSharedDrawing)
{
    CreateParams params;
    params.className = "ScreenTest";
    params.style = kStylePopup | kStyleVisible;
    params.frame = Rect::FromSize(100, 10, 400, 300);
    GSScreenWindow large;
    large.handle = CreateWindow(params);
    ASSERT_NE(large.handle, kNoWindow);
    large.contentFrame = {0, 0, 400, 300};
    PIC mask(kPicTypeGrey, {200, 150}, false); // stretched: composited
    for (int y = 0; y < 150; ++y)
        std::fill_n(mask.GetWritableRow(y), 200, std::uint8_t(128));
    GSGenericThreadActionObject pool;
    pool.StartThreads(3);
    for (int pass = 0; pass < 2; ++pass) {
        GSDrawing* drawing = BeginScreenWindowDrawing(large);
        ASSERT_NE(drawing, nullptr);
        EXPECT_EQ(drawing, GetSharedScreenDrawing()) << pass;
        drawing->SetThreadPool(&pool);
        drawing->DrawMaskIntRect(&mask, nullptr, {0, 0, 400, 300}, RGB(0, 0, 0), 0);
        EndWindowDrawing(drawing);
    }
    pool.StopThreads();
    std::uint32_t p = 0;
    ASSERT_TRUE(ReadWindowPixels(large.handle, Rect::FromSize(200, 150, 1, 1), PixelBuffer{&p, 1, 1, 1}));
    EXPECT_LT(p & 0xFF, 100u) << "two passes at half coverage";
}

// On a 16-bit display the back buffer holds 5-6-5 pixels, written opaquely where the mask is
// set: the window's pixels read into it come back out within the format's steps.
TEST_F(ScreenDrawingTest, SixteenBitBackBuffer)
{
    ShutdownScreenDrawing();
    const std::int32_t wasBits = ::GetScreenBitsPerPixel();
    ::SetScreenBitsPerPixel(16);
    Clear(0xFF3366CCu);
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    PIC mask(kPicTypeGrey, {2, 1}, false); // stretched: composited
    mask.GetWritableRow(0)[0] = 255;
    mask.GetWritableRow(0)[1] = 0;
    drawing->DrawMaskIntRect(&mask, nullptr, {2, 2, 10, 10}, RGB(1, 1, 1), 0);
    EndWindowDrawing(drawing);
    ::SetScreenBitsPerPixel(wasBits);
    for (std::int32_t y = 2; y < 12; ++y)
        for (std::int32_t x = 2; x < 12; ++x) {
            const std::uint32_t p = Pixel(x, y);
            if (x < 7) {
                EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
                continue;
            }
            EXPECT_NEAR(int(p >> 16 & 0xFF), 0x33, 8) << x << "," << y;
            EXPECT_NEAR(int(p >> 8 & 0xFF), 0x66, 4);
            EXPECT_NEAR(int(p & 0xFF), 0xCC, 8);
        }
    EXPECT_EQ(Pixel(20, 20), 0xFF3366CCu);
}

TEST_F(ScreenDrawingTest, BackBufferOnlyGrows)
{
    GSScreenDrawing drawing;
    GSScreenWindow wide;
    wide.contentFrame = {0, 0, 1000, 800};
    drawing.SetWindow(&wide);
    ASSERT_NE(drawing.GetScreenPicture(), nullptr);
    GSScreenWindow tall;
    tall.contentFrame = {0, 0, 300, 1200};
    drawing.SetWindow(&tall);
    PIC* back = drawing.GetScreenPicture();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetWidth(), 1000);
    EXPECT_EQ(back->GetHeight(), 1200);
    EXPECT_EQ(back->GetType(), kPicTypeScreen24);
}

// Scale 2: a mask painted into the window rectangle (10, 10, 5, 5) lands in the back-buffer
// rectangle (20, 20, 10, 10) and the flush copies it back to (10, 10, 5, 5).
TEST_F(ScreenDrawingTest, DeviceScaleOfTheBackBuffer)
{
    Clear(0xFFFFFFFFu);
    target.deviceScale = 2.0f;
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    auto* screen = GetSharedScreenDrawing();
    EXPECT_EQ(screen->GetScale(), 2);
    PIC mask(kPicTypeGrey, {1, 1}, false);
    mask.GetWritableRow(0)[0] = 255;
    drawing->DrawMaskIntRect(&mask, nullptr, {10, 10, 5, 5}, RGB(0, 0, 0), 0); // stretched: composited
    const GSIntRect dirty = screen->GetDirtyRect();
    EXPECT_EQ(dirty.x, 20);
    EXPECT_EQ(dirty.y, 20);
    EXPECT_EQ(dirty.width, 10);
    EXPECT_EQ(dirty.height, 10);
    drawing->Flush();
    EXPECT_EQ(screen->GetDirtyRect().width, 0);
    EXPECT_EQ(Pixel(10, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(14, 14), 0xFF000000u);
    EXPECT_EQ(Pixel(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(9, 9), 0xFFFFFFFFu);
    EndWindowDrawing(drawing);
}

// Composited work keeps to clip paths pushed before and after the back buffer was begun.
TEST_F(ScreenDrawingTest, CompositedWorkKeepsToTheClipStack)
{
    Clear(0xFFFFFFFFu);
    target.contentFrame = {4, 2, 56, 40};
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    PIC mask(kPicTypeGrey, {2, 2}, false); // stretched: composited
    for (int y = 0; y < 2; ++y)
        std::fill_n(mask.GetWritableRow(y), 2, std::uint8_t(255));
    GSDrawingPath<float> left;
    (void)left.AppendRect({0.0f, 0.0f, 10.0f, 30.0f});
    drawing->PushClipPath(left, 0, 0); // user space: window pixels 4 .. 13
    drawing->DrawMaskIntRect(&mask, nullptr, {0, 0, 20, 20}, RGB(0, 0, 0), 0);
    GSDrawingPath<float> top;
    (void)top.AppendRect({0.0f, 0.0f, 30.0f, 5.0f});
    drawing->PushClipPath(top, 0, 0); // both: window rows 2 .. 6
    drawing->DrawMaskIntRect(&mask, nullptr, {0, 0, 20, 20}, RGB(1, 0, 0), 0);
    drawing->PopClipPath();
    drawing->PopClipPath();
    EndWindowDrawing(drawing);
    EXPECT_EQ(Pixel(5, 3), 0xFFFF0000u);
    EXPECT_EQ(Pixel(13, 10), 0xFF000000u);
    EXPECT_EQ(Pixel(14, 10), 0xFFFFFFFFu) << "outside the first clip path";
    EXPECT_EQ(Pixel(14, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 8), 0xFF000000u) << "outside the second clip path";
    EXPECT_EQ(Pixel(3, 3), 0xFFFFFFFFu) << "left of the content frame";
}

TEST_F(ScreenDrawingTest, WindowDeviceMatrixAndClip)
{
    target.zoom = 2.0f;
    target.contentFrame = {10, 20, 40, 20};
    target.scroll = {4, 6};
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    const GSFloatPoint p = TransformPointByMatrix({1.0f, 1.0f}, drawing->GetTotalMatrix());
    EXPECT_FLOAT_EQ(p.x, 8.0f);
    EXPECT_FLOAT_EQ(p.y, 16.0f);
    EndWindowDrawing(drawing);

    // Direct painting keeps to the paint bounds.
    Clear(0xFF000000u);
    target = GSScreenWindow();
    target.handle = window;
    target.contentFrame = {0, 0, 64, 48};
    target.paintBounds = {0, 0, 16, 16};
    drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    drawing->SetFillColor(RGB(1, 1, 1));
    drawing->FillIntRect({0, 0, 64, 48});
    EndWindowDrawing(drawing);
    EXPECT_EQ(Pixel(15, 15), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(16, 16), 0xFF000000u);
}

// A scene of antialiased shapes, fractional rectangles, hairlines and clipped fills.
void PaintScene(GSDrawing* drawing)
{
    drawing->SetFillColor(RGB(1, 1, 1));
    drawing->FillIntRect({0, 0, 64, 48});
    drawing->SetQuality(1);
    drawing->SetFillColor(RGB(0.1f, 0.2f, 0.3f));
    drawing->FillEllipse({20.0f, 20.0f}, 12.0f, 9.0f);
    drawing->SetOpacity(0.7f);
    drawing->SetFillColor(RGB(1, 0, 0));
    drawing->FillRect({30.5f, 5.25f, 20.5f, 10.5f});
    PIC ramp(kPicTypeGrey, {16, 6}, false);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            ramp.GetWritableRow(y)[x] = std::uint8_t(x * 17);
    drawing->DrawMaskIntRect(&ramp, nullptr, {44, 24, 16, 6}, RGB(0.5f, 0, 0.5f), 0);
    drawing->SetOpacity(1.0f);
    drawing->SetLineColor(RGB(0, 0.5f, 0));
    drawing->FramePixelRect({5, 30, 40, 12});
    drawing->MoveTo({50.0f, 20.0f});
    (void)drawing->LineTo({62.0f, 45.0f});
    drawing->StrokePath(1);
    GSDrawingPath<float> clip;
    (void)clip.AppendRect({10.0f, 33.0f, 30.0f, 6.0f});
    drawing->PushClipPath(clip, 0, 0);
    drawing->SetFillColor(RGB(0, 0, 1));
    drawing->FillEllipse({25.0f, 36.0f}, 20.0f, 20.0f);
    drawing->PopClipPath();
}

// The direct route paints what the picture drawing paints into a picture.
TEST_F(ScreenDrawingTest, TheDirectRouteMatchesThePictureDrawing)
{
    GSDrawing* drawing = BeginScreenWindowDrawing(target);
    ASSERT_NE(drawing, nullptr);
    PaintScene(drawing);
    EXPECT_FALSE(GetSharedScreenDrawing()->HasBegunBackBufferDrawing());
    EndWindowDrawing(drawing);

    PIC picture(kPicTypeRGB, {64, 48}, false);
    GSDrawing* reference = CreateOSPictureDrawing(&picture, nullptr, nullptr);
    ASSERT_NE(reference, nullptr);
    PaintScene(reference);
    EndWindowDrawing(reference);

    int largest = 0;
    for (std::int32_t y = 0; y < 48; ++y)
        for (std::int32_t x = 0; x < 64; ++x) {
            const std::uint32_t p = Pixel(x, y);
            const std::uint8_t* q = picture.GetRow(y) + 3 * x;
            const int d = std::max({std::abs(int(p >> 16 & 0xFF) - q[0]), std::abs(int(p >> 8 & 0xFF) - q[1]),
                                    std::abs(int(p & 0xFF) - q[2])});
            largest = std::max(largest, d);
            EXPECT_LE(d, 3) << x << "," << y;
        }
    EXPECT_LE(largest, 3);
    // The clipped fill stays inside its clip.
    EXPECT_EQ(Pixel(25, 36), 0xFF0000FFu);
    EXPECT_EQ(Pixel(25, 40) & 0xFF, 0xFFu);
    EXPECT_NE(Pixel(25, 40), 0xFF0000FFu);
}

// Records of repeated pieces: a piece played from its record paints exactly the pixels its paths
// paint at that place, also where the window edge cuts it.
TEST_F(ScreenDrawingTest, PlayedPiecesPaintWhatTheirPathsPaint)
{
    struct Case
    {
        const char* name;
        Piece piece;
    };
    const Case pieces[] = {{"rounded button", &RoundedButton}, {"translucent shapes", &TranslucentShapes}};
    // Inside, and cut by each window edge.
    const GSTPoint<std::int32_t> places[] = {{20, 17}, {-9, 20}, {50, 30}, {30, -7}, {25, 40}};
    for (const Case& c : pieces) {
        GSScreenPaintKey key;
        key.words[0] = std::hash<std::string>()(c.name);
        for (const auto& place : places) {
            // Recorded at (3, 3), played at the place.
            ClearToGradient();
            GSDrawing* d = BeginScreenWindowDrawing(target);
            ASSERT_NE(d, nullptr);
            auto* screen = GetSharedScreenDrawing();
            screen->ClearPaintRecords();
            EXPECT_TRUE(Paint(*d, c.piece, key, 3, 3)) << c.name;
            EXPECT_EQ(screen->GetPaintRecordCount(), 1u) << c.name;
            EXPECT_TRUE(Paint(*d, c.piece, key, place.x, place.y)) << c.name;
            EndWindowDrawing(d);
            const std::vector<std::uint32_t> played = Pixels();

            // Through the paths at both places.
            ClearToGradient();
            d = BeginScreenWindowDrawing(target);
            ASSERT_NE(d, nullptr);
            c.piece(*d, 3, 3);
            c.piece(*d, place.x, place.y);
            EndWindowDrawing(d);
            const std::vector<std::uint32_t> drawn = Pixels();
            std::int32_t differing = 0;
            for (std::size_t i = 0; i < drawn.size(); ++i)
                differing += drawn[i] != played[i] ? 1 : 0;
            EXPECT_EQ(differing, 0) << c.name << " at " << place.x << "," << place.y;
        }
    }
}

TEST_F(ScreenDrawingTest, PiecesThatCannotBeReplayedAreDrawnThroughTheirPaths)
{
    GSScreenPaintKey key;
    key.words[0] = 7;
    GSDrawing* d = BeginScreenWindowDrawing(target);
    ASSERT_NE(d, nullptr);
    auto* screen = GetSharedScreenDrawing();
    screen->ClearPaintRecords();

    // Bounds that the device clip cuts are not recorded.
    EXPECT_FALSE(screen->BeginPaintRecord(key, {kWidth - 10, 5, 34, 20}));
    // A piece that paints outside its bounds is not kept.
    ASSERT_TRUE(screen->BeginPaintRecord(key, {10, 10, 10, 10}));
    RoundedButton(*d, 10, 10);
    screen->EndPaintRecord(true);
    EXPECT_EQ(screen->GetPaintRecordCount(), 0u);
    // Nor one that went through the back buffer (an inverting overlay composites).
    ASSERT_TRUE(screen->BeginPaintRecord(key, {8, 8, 34, 20}));
    d->SetDrawMode(3);
    RoundedButton(*d, 10, 10);
    d->SetDrawMode(1);
    screen->EndPaintRecord(true);
    EXPECT_EQ(screen->GetPaintRecordCount(), 0u);
    // Nor one that took up a clip entry or another device clip on the way.
    GSDrawingPath<float> inner;
    ASSERT_EQ(inner.AppendEllipse({20.0f, 16.0f}, {6.0f, 6.0f}), 0);
    ASSERT_TRUE(screen->BeginPaintRecord(key, {8, 8, 34, 20}));
    d->PushClipPath(inner, 0, 0);
    RoundedButton(*d, 10, 10);
    d->PopClipPath();
    screen->EndPaintRecord(true);
    EXPECT_EQ(screen->GetPaintRecordCount(), 0u);
    const GSIntRect window{0, 0, kWidth, kHeight};
    ASSERT_TRUE(screen->BeginPaintRecord(key, {8, 8, 34, 20}));
    d->SetDeviceClipRect({12.0f, 12.0f, 10.0f, 10.0f});
    RoundedButton(*d, 10, 10);
    d->SetDeviceClipRect(ToFloatRect(window));
    screen->EndPaintRecord(true);
    EXPECT_EQ(screen->GetPaintRecordCount(), 0u);
    // Nor one the caller could not draw whole.
    ASSERT_TRUE(screen->BeginPaintRecord(key, {8, 8, 34, 20}));
    RoundedButton(*d, 10, 10);
    screen->EndPaintRecord(false);
    EXPECT_EQ(screen->GetPaintRecordCount(), 0u);
    EXPECT_FALSE(screen->PlayPaintRecord(key, {8, 8}));

    ASSERT_TRUE(Paint(*d, &RoundedButton, key, 10, 10));
    EXPECT_EQ(screen->GetPaintRecordCount(), 1u);
    // Under a clip path neither recording nor playing.
    GSDrawingPath<float> clip;
    ASSERT_EQ(clip.AppendEllipse({30.0f, 24.0f}, {20.0f, 20.0f}), 0);
    d->PushClipPath(clip, 0, 0);
    EXPECT_FALSE(screen->PlayPaintRecord(key, {20, 20}));
    EXPECT_FALSE(screen->BeginPaintRecord(GSScreenPaintKey{}, {20, 20, 34, 20}));
    d->PopClipPath();
    // A scaled matrix has no whole-pixel offset; a moved one has.
    GSTPoint<std::int32_t> offset;
    d->SetMatrix(GSDrawingMatrix::MakeScale(2.0, 2.0));
    EXPECT_FALSE(screen->GetWholePixelOffset(offset));
    d->SetMatrix(GSDrawingMatrix::MakeTranslation(0.5, 0.0));
    EXPECT_FALSE(screen->GetWholePixelOffset(offset));
    d->SetMatrix(GSDrawingMatrix::MakeTranslation(5.0, -3.0));
    ASSERT_TRUE(screen->GetWholePixelOffset(offset));
    EXPECT_EQ(offset, (GSTPoint<std::int32_t>{5, -3}));
    d->SetMatrix(GSDrawingMatrix());
    EndWindowDrawing(d);
}

// A record keeps its colours, not their window pixels: after the tone curves change, a played
// piece shows them as its paths would.
TEST_F(ScreenDrawingTest, PlayedPiecesTakeTheColourConversionOfTheMoment)
{
    GSScreenPaintKey key;
    key.words[0] = 11;
    GSCurve inverted(false);
    ASSERT_EQ(inverted.AppendPoint({0.0f, 1.0f}), 0);
    ASSERT_EQ(inverted.AppendPoint({1.0f, 0.0f}), 0);
    // Recorded without curves, played with them; then drawn through the paths with them.
    std::vector<std::uint32_t> results[2];
    for (int pass = 0; pass < 2; ++pass) {
        ClearToGradient();
        GSDrawing* d = BeginScreenWindowDrawing(target);
        ASSERT_NE(d, nullptr);
        auto* screen = GetSharedScreenDrawing();
        screen->ClearPaintRecords();
        if (pass == 0) {
            ASSERT_TRUE(Paint(*d, &RoundedButton, key, 3, 3));
            ASSERT_TRUE(Paint(*d, &RoundedButton, key, 3, 24)); // played, pixels made once
        }
        screen->SetColorCurves(&inverted, nullptr, nullptr);
        if (pass == 0)
            ASSERT_TRUE(Paint(*d, &RoundedButton, key, 34, 10));
        else
            RoundedButton(*d, 34, 10);
        screen->SetColorCurves(nullptr, nullptr, nullptr);
        EndWindowDrawing(d);
        results[pass] = Pixels();
    }
    // The right half, where only the piece at (34, 10) stands.
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < kHeight; ++y)
        for (std::int32_t x = 33; x < kWidth; ++x)
            differing += results[0][std::size_t(y) * kWidth + std::size_t(x)] !=
                                 results[1][std::size_t(y) * kWidth + std::size_t(x)]
                             ? 1
                             : 0;
    EXPECT_EQ(differing, 0);
    // The fill's red under the inverted curve against the red without it.
    const std::uint32_t plain = results[0][std::size_t(10) * kWidth + 15];
    const std::uint32_t curved = results[0][std::size_t(17) * kWidth + 46];
    EXPECT_GT(plain >> 16 & 0xFF, 200u);
    EXPECT_LT(curved >> 16 & 0xFF, 55u);
}

// Coverage runs in a plain colour blend straight into the window, exactly: the colour weighed by
// the opacity byte times the coverage byte (each rounded down after adding half), premultiplied
// with rounding, over the window pixel, rounded.
TEST_F(ScreenDrawingTest, CoverageRunsBlendExactly)
{
    const std::uint32_t background = 0xFF2060A0u;
    const std::uint8_t colour[3] = {200, 100, 50};
    std::vector<std::uint8_t> coverage(256);
    for (std::int32_t i = 0; i < 256; ++i)
        coverage[std::size_t(i)] = std::uint8_t(i);
    const auto round255 = [](std::uint32_t v) { return (2 * v + 255) / 510; }; // v / 255, rounded
    for (std::uint32_t alpha : {255u, 200u, 1u}) {
        PaintContext context;
        ASSERT_TRUE(GetDrawingContext(window, context));
        FillRect(context, Rect::FromSize(0, 0, kWidth, kHeight), background);
        ReleaseContext(context);
        GSDrawing* d = BeginScreenWindowDrawing(target);
        ASSERT_NE(d, nullptr);
        auto* screen = GetSharedScreenDrawing();
        d->SetOpacity(float(alpha) / 255.0f);
        const GSColor c = RGB(colour[0] / 255.0f, colour[1] / 255.0f, colour[2] / 255.0f);
        // Rows of 64 each, the last starting left of the window (cut by its edge).
        for (std::int32_t row = 0; row < 3; ++row)
            screen->DoBlendCoverageRun(nullptr, c, {0, 4 + row, 64, 1}, coverage.data() + 64 * row);
        screen->DoBlendCoverageRun(nullptr, c, {-8, 7, 72, 1}, coverage.data() + 184);
        // The same coverage again eight rows lower, in short runs of four.
        for (std::int32_t i = 0; i < 256; i += 4)
            screen->DoBlendCoverageRun(nullptr, c, {i % 64, 12 + i / 64, 4, 1}, coverage.data() + i);
        EndWindowDrawing(d);
        const std::vector<std::uint32_t> pixels = Pixels();
        for (std::int32_t i = 0; i < 256; ++i) {
            const std::uint32_t weight = (std::uint32_t(i) * alpha + 127) / 255;
            std::uint32_t expected = 0xFF000000u;
            for (int ch = 0; ch < 3; ++ch) {
                const std::uint32_t under = background >> (16 - 8 * ch) & 0xFF;
                const std::uint32_t v = round255(colour[ch] * weight) + round255(under * (255 - weight));
                expected |= v << (16 - 8 * ch);
            }
            const std::int32_t x = i % 64;
            const std::int32_t y = 4 + i / 64;
            EXPECT_EQ(pixels[std::size_t(y) * kWidth + std::size_t(x)], expected)
                << "coverage " << i << " at alpha " << alpha;
            EXPECT_EQ(pixels[std::size_t(y + 8) * kWidth + std::size_t(x)], expected)
                << "coverage " << i << " at alpha " << alpha << " in a short run";
        }
    }
}

TEST(ScreenPalette, CubeAmongTheSystemColours)
{
    std::uint8_t cube[216 * 3];
    for (int i = 0; i < 216; ++i) {
        cube[3 * i] = std::uint8_t(0x33 * (i / 36));
        cube[3 * i + 1] = std::uint8_t(0x33 * (i / 6 % 6));
        cube[3 * i + 2] = std::uint8_t(0x33 * (i % 6));
    }
    const GSScreenPalette plain = CreateScreenPalette(cube, 216, 0, nullptr);
    EXPECT_EQ(plain.start, 1);
    EXPECT_EQ(plain.entries[1].red, 0);
    EXPECT_EQ(plain.entries[216].blue, 0xFF);
    EXPECT_EQ(plain.entries[255].red, 255);
    EXPECT_EQ(plain.entries[255].flags, 0);
    EXPECT_EQ(plain.entries[0].flags, 0);
    EXPECT_EQ(plain.entries[230].flags, kPaletteNoCollapse);

    GSScreenPaletteEntry system[256];
    for (int i = 0; i < 256; ++i)
        system[i] = {std::uint8_t(i), 1, 2, 0};
    const GSScreenPalette withStatic = CreateScreenPalette(cube, 216, 20, system);
    EXPECT_EQ(withStatic.start, 10);
    EXPECT_EQ(withStatic.entries[9].red, 9);
    EXPECT_EQ(withStatic.entries[9].flags, 0);
    EXPECT_EQ(withStatic.entries[10].green, 0);
    EXPECT_EQ(withStatic.entries[225].red, 0xFF);
    EXPECT_EQ(withStatic.entries[226].red, 226);
    EXPECT_EQ(withStatic.entries[226].flags, kPaletteNoCollapse);
    EXPECT_EQ(withStatic.entries[250].flags, 0);
}

} // namespace

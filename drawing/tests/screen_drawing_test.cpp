// The screen drawing on the headless window system: plain colours straight into the window,
// composited work through the back buffer with the dirty rectangle flushed in the caller's order,
// the shared and private drawings of nested passes, the growing back buffer, the device scale,
// the window's device matrix and the screen palette.

#include "drawing/core/GSDrawingPasses.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "drawing/screen/GSScreenPictureOutputs.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/GSMemPicData.h"
#include "geometry/points/GSRectHelpers.h"
#include "platform/loop/MessageLoop.h"
#include "platform/window/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace platform;

namespace {

std::intptr_t PlainProcedure(WindowHandle window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam)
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

// A document view on a real screen: an MDI frame shown through SDL2 (the test command runs this
// under Xvfb), whose view zooms and scrolls a picture. What the X server shows must be what the
// window system painted, and the view must show the picture's part that its zoom and scroll say.

#include "drawing/core/GSDrawing.h"
#include "drawing/screen/GSScreenDrawing.h"
#include "picture/core/PIC.h"
#include "platform/window/headless/HeadlessBackend.h"
#include "platform/window/sdl/SdlBackend.h"
#include "ui/framework/CWinApp.h"
#include "ui/view/GSView.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace platform;

namespace {

constexpr std::int32_t kPictureSize = 512;

// Colour bands that change every 64 pixels across and down, with a dark line at each band edge.
std::uint32_t PatternColour(std::int32_t x, std::int32_t y)
{
    if (x % 64 == 0 || y % 64 == 0)
        return 0x202020u;
    const std::uint32_t r = std::uint32_t(x / 64) * 32u, g = std::uint32_t(y / 64) * 32u;
    return (r << 16) | (g << 8) | 0xA0u;
}

PIC MakePicture()
{
    PIC picture(kPicTypeRGB, {kPictureSize, kPictureSize}, false);
    for (std::int32_t y = 0; y < kPictureSize; ++y) {
        std::uint8_t* row = picture.GetWritableRow(y);
        for (std::int32_t x = 0; x < kPictureSize; ++x) {
            const std::uint32_t c = PatternColour(x, y);
            row[3 * x] = std::uint8_t(c >> 16);
            row[3 * x + 1] = std::uint8_t(c >> 8);
            row[3 * x + 2] = std::uint8_t(c);
        }
    }
    return picture;
}

class PictureView : public GSView
{
public:
    explicit PictureView(const PIC& picture) : m_picture(picture) {}
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect&) override
    {
        drawing->DrawPicture(m_picture, nullptr, GSFloatRect{0, 0, float(kPictureSize), float(kPictureSize)},
                             nullptr, 1.0f);
    }

private:
    const PIC& m_picture;
};

void PumpFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
        for (int guard = 0; guard < 1000 && PumpOneMessage(false); ++guard) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

TEST(DocumentViewOnScreen, AZoomedAndScrolledPictureShowsOnTheXServer)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !display[0]) {
        if (std::getenv("QM_REQUIRE_DISPLAY"))
            FAIL() << "no X display to show the window on";
        GTEST_SKIP() << "no X display (the test command runs this test under Xvfb)";
    }
    std::string error;
    std::unique_ptr<SdlBackend> backend = SdlBackend::Create(&error);
    ASSERT_TRUE(backend) << error;
    CWinApp app;
    ASSERT_TRUE(app.StartWindows(*backend));
    ASSERT_EQ(InitScreenDrawing(), 0);
    const PIC picture = MakePicture();

    const Rect frameRect = Rect::FromSize(20, 20, 640, 480);
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->CreateFrame(u"Quillmere", frameRect));
    frame->ShowWindow(ShowCommand::Show);
    app.m_pMainWnd = frame;
    auto* child = new CMDIChildWnd;
    ASSERT_TRUE(child->CreateChild(u"Picture", Rect::FromSize(10, 10, 420, 340), *frame));
    auto* view = new PictureView(picture);
    ASSERT_TRUE(view->CreateView(*child));
    view->SetChildFrame(child);
    view->SetSize({kPictureSize, kPictureSize});
    view->OnInitialUpdate();
    PumpFor(std::chrono::milliseconds(100));

    // Zoom in twice over and scroll to the picture's middle.
    view->SetZoom(2.0f);
    view->ScrollBy(300 - view->GetScrollOffset().x, 260 - view->GetScrollOffset().y);
    EXPECT_EQ(view->GetZoom(), 2.0f);
    const GSWindowIntPoint offset = view->GetScrollOffset();
    EXPECT_EQ(offset.x, 300);
    EXPECT_EQ(offset.y, 260);
    ASSERT_TRUE(view->UpdateWindow());

    // The content point under a view pixel is ((pixel - frame origin + offset) / zoom).
    const GSFrame content = view->GetContentFrameRect();
    const Point viewOrigin = ClientToScreen(view->GetSafeHwnd(), Point{0, 0});
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const Rect shown = GetWindowRect(frame->GetSafeHwnd());
    std::int32_t mismatches = -1;
    PixelSurface screenshot;
    ASSERT_TRUE(screenshot.Resize(shown.Width(), shown.Height(), 0xFF000000u));
    for (int attempt = 0; attempt < 40 && mismatches != 0; ++attempt) {
        PumpFor(std::chrono::milliseconds(50));
        XImage* image =
            XGetImage(x, DefaultRootWindow(x), shown.left, shown.top, std::uint32_t(shown.Width()),
                      std::uint32_t(shown.Height()), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        for (std::int32_t yy = 0; yy < shown.Height(); ++yy)
            for (std::int32_t xx = 0; xx < shown.Width(); ++xx)
                screenshot.Row(yy)[xx] = 0xFF000000u | (std::uint32_t(XGetPixel(image, xx, yy)) & 0xFFFFFFu);
        XDestroyImage(image);
        // Inside the content frame, away from the band edges (which the zoom may place on either
        // side of a pixel), the screen shows the picture's colour.
        mismatches = 0;
        for (std::int32_t vy = content.y + 4; vy < content.y + content.height - 4; vy += 7)
            for (std::int32_t vx = content.x + 4; vx < content.x + content.width - 4; vx += 7) {
                const std::int32_t px = (vx - content.x + offset.x) / 2, py = (vy - content.y + offset.y) / 2;
                if (px % 64 <= 1 || py % 64 <= 1 || px % 64 == 63 || py % 64 == 63)
                    continue;
                const std::uint32_t expected = PatternColour(px, py);
                const std::uint32_t got =
                    screenshot.Pixel(viewOrigin.x - shown.left + vx, viewOrigin.y - shown.top + vy);
                mismatches += (got & 0xFFFFFFu) != expected;
            }
    }
    XCloseDisplay(x);
    EXPECT_EQ(mismatches, 0);
    const char* folder = std::getenv("QM_TEST_TMP");
    const std::string path = std::string(folder ? folder : ".") + "/document_view_on_screen.png";
    EXPECT_TRUE(SavePixelSurfacePng(screenshot, path)) << path;

    app.m_pMainWnd = nullptr;
    ASSERT_TRUE(frame->DestroyWindow()); // the frame, its child and the view delete themselves
    ShutdownScreenDrawing();
    app.StopWindows();
}

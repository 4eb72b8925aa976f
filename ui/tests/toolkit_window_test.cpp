// The toolkit window: registries, layout, coordinates, delegates and cursor shapes.

#include "drawing/core/GSDrawing.h"
#include "drawing/tests/PictureFixtures.h"
#include "picture/core/PIC.h"
#include "pixel/types/GSPictureTypes.h"
#include "ui/events/GSCursors.h"
#include "ui/events/GSEventQueue.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/toolkit/GSPaintBuffers.h"

#include <cstdlib>
#include <memory>

using namespace platform;

namespace {

// Fixture for the tests that need a created window. The base class sets the window environment up
// first and the input events are reset after that, so a test starts its own event handling from a
// reset state. The rendering and paint buffer tests further down use plain TEST, as they create no
// native window.
class ToolkitWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ResetInputEvents();
    }
};

// Stands in for a window's delegate: it counts the events it is offered and gives back a settable
// answer. With answer 0 the event goes on to the window's own handling; with 1 the window never
// sees it.
class CountingDelegate : public GSWindowDelegate
{
public:
    std::int16_t HandleEvent(GSWindow*, GSEvent&) override
    {
        ++calls;
        return answer;
    }
    int calls = 0;
    std::int16_t answer = 0;
};

} // namespace

TEST_F(ToolkitWindowTest, SizesBelowOneFollowTheClientAreaAndSmallContentIsCentred)
{
    ToolkitTestWindow w(nullptr, Rect{10, 10, 301, 200});
    ASSERT_TRUE(w.created);
    const GSFrame client = w.GetClientFrame(false);
    // 1 × 1 content follows the client area.
    EXPECT_EQ(w.GetContentSize().width, client.width);
    EXPECT_EQ(w.GetContentSize().height, client.height);
    // Sizes below one are raised to 1 on each axis separately, so 0 and -5 both read back as 1.
    // The content does not stretch to the client area until the next native size change is
    // handled.
    w.SetSize({0, -5});
    EXPECT_EQ(w.GetContentSize(), (GSTSize<std::int32_t>{1, 1}));
    EXPECT_GE(w.GetDeviceSize().width, 1);
    EXPECT_GE(w.GetDeviceSize().height, 1);
    ASSERT_TRUE(MoveWindow(w.GetSafeHwnd(), Rect{10, 10, 260, 150}));
    // Called by hand once the native frame has changed. The width is compared with a freshly read
    // client frame because the one held in client is from before the move.
    w.HandleNativeSize(false);
    EXPECT_EQ(w.GetContentSize().width, w.GetClientFrame(false).width);

    // 100 device pixels in 301 free ones start 100 in: (301 − 100) / 2 by integer halving.
    w.SetNativeWindow(nullptr); // laid out on a given client rectangle
    w.SetSize({100, 400});
    w.SetClientRect(GSFrame{0, 0, 301, 180});
    EXPECT_EQ(w.GetContentFrameRect().x, 100);
    EXPECT_EQ(w.GetContentFrameRect().width, 100);
    // The height of 400 exceeds the 180 free pixels, so this axis starts at 0 instead of at a
    // negative centred position. One axis that is too large is enough for ContentFits to be false,
    // although the width fits.
    EXPECT_EQ(w.GetContentFrameRect().y, 0);
    EXPECT_FALSE(w.ContentFits());
}

TEST_F(ToolkitWindowTest, ConversionsRoundTripAndMapPixelsToTheirCentres)
{
    ToolkitTestWindow w(nullptr, Rect{40, 30, 300, 200});
    w.SetSize({1000, 800});
    // Scale 2.5 with the view starting at device pixel (37, 11). The content is then 2500 × 2000
    // device pixels, so the expected values below come from the scale and the view origin.
    w.SetView(2.5f, {37, 11});
    w.ResizeDevice();
    (void)w.Relayout(); // lays the frame out for the new device size
    struct Case
    {
        float x, y;
    };
    // The cases take in the origin, a fractional point, the last unit of the content and a point
    // left of it. The conversion must not clamp, or the negative one would not come back.
    for (const Case& c : {Case{0, 0}, Case{17.25f, 3.5f}, Case{999, 799}, Case{-4, 12.75f}}) {
        const GSWindowFloatPoint screen = w.ConvertPointToWindow({c.x, c.y}, nullptr);
        const GSWindowFloatPoint back = w.ConvertPointFromWindow(screen, nullptr);
        EXPECT_NEAR(back.x, c.x, 1e-3f);
        EXPECT_NEAR(back.y, c.y, 1e-3f);
    }
    // A screen pixel maps to the content pixel under its centre.
    const GSFrame client = w.GetScreenClientRect();
    const GSWindowIntPoint origin = w.ConvertIntPointFromWindow({client.x, client.y}, nullptr);
    // Half a pixel is added before dividing: 37.5 / 2.5 = 15 and 11.5 / 2.5 = 4.6, which truncates
    // to 4.
    EXPECT_EQ(origin.x, std::int32_t((37 + 0.5f) / 2.5f));
    EXPECT_EQ(origin.y, std::int32_t((11 + 0.5f) / 2.5f));
    // Into a second window and back.
    ToolkitTestWindow other(nullptr, Rect{400, 50, 200, 200});
    other.SetSize({500, 500});
    other.SetView(0.5f, {3, 0});
    other.ResizeDevice();
    (void)other.Relayout(); // see above
    // Passing a window instead of null gives coordinates in that window's content, so two
    // different scales and view origins take part in the round trip.
    const GSWindowFloatPoint inOther = w.ConvertPointToWindow({10, 20}, &other);
    const GSWindowFloatPoint back = w.ConvertPointFromWindow(inOther, &other);
    EXPECT_NEAR(back.x, 10, 1e-3f);
    EXPECT_NEAR(back.y, 20, 1e-3f);
    EXPECT_EQ(w.ScaleToDevice(std::int32_t(3)), 7); // floor(7.5 + 0.49)
    // The result agrees with going through both scales: 8 × 0.5 / 2.5 = 1.6, which rounds to 2.
    // The scale of w alone would give 3.2.
    EXPECT_EQ(w.ScaleFromDevice(std::int32_t(8), &other), 2);
    // Content (4, 4) is at device pixel (10, 10), before the view origin (37, 11). The
    // whole-number round trip is therefore checked for a point scrolled out of view.
    const GSWindowIntPoint wp = w.ConvertContentPointToWindow({4, 4});
    EXPECT_EQ(w.ConvertWindowPointToContent(wp).x, 4);
    // The device matrix maps content to native client pixels as the conversions do.
    const GSTPoint<float> m = TransformPointByMatrix({4, 4}, w.GetDeviceMatrix(true));
    // The tolerance is half a pixel because wp holds whole pixels while the matrix result is not
    // rounded.
    EXPECT_NEAR(m.x, float(wp.x), 0.5f);
    EXPECT_NEAR(m.y, float(wp.y), 0.5f);
    const GSTPoint<float> noFrame = TransformPointByMatrix({4, 4}, w.GetDeviceMatrix(false));
    // The flag only adds the content frame's offset, so the two matrices differ in x by exactly
    // that translation.
    EXPECT_NEAR(m.x - noFrame.x, float(w.GetContentFrameRect().x), 1e-4f);
}

TEST_F(ToolkitWindowTest, NormalisedPositionsOfContentOneUnitWide)
{
    ToolkitTestWindow w(nullptr, Rect{40, 30, 300, 200});
    w.SetSize({1, 50});
    // A position is divided by the size less one, so the last unit maps to 1: 49 / 49. With a
    // width of 1 the divisor would be 0, and the answer is 0 instead.
    const GSWindowFloatPoint u = w.ContentToNormalized({0, 49});
    EXPECT_EQ(u.x, 0.0f); // no division by zero
    EXPECT_EQ(u.y, 1.0f);
    w.SetSize({11, 50});
    // Eleven units have ten steps between them, so unit 5 lies at 5 / 10 = 0.5, and the inverse
    // below gives 0.5 × 10 = 5.
    EXPECT_EQ(w.ContentToNormalized({5, 0}).x, 0.5f);
    EXPECT_EQ(w.NormalizedToContent({0.5f, 1.0f}).x, 5);
}

TEST_F(ToolkitWindowTest, MoreThan1024WindowsAreLookedUpAndHitTested)
{
    TestBaseWindow parent;
    ASSERT_TRUE(parent.CreateAt(nullptr, Rect{0, 0, 1000, 700}));
    std::vector<std::unique_ptr<ToolkitTestWindow>> windows;
    const int count = 1100;
    for (int i = 0; i < count; ++i) {
        // A grid of 40 columns at a pitch of 25 with cells of 20, which leaves gaps of 5. The 1100
        // cells need 28 rows, the last ending at 27 × 25 + 20 = 695, so they all lie inside the
        // parent's 1000 × 700.
        const Rect frame{(i % 40) * 25, (i / 40) * 25, (i % 40) * 25 + 20, (i / 40) * 25 + 20};
        windows.push_back(std::make_unique<ToolkitTestWindow>(&parent, frame));
        ASSERT_TRUE(windows.back()->created);
    }
    // A lower bound and not an equality, since the count is not taken relative to what was
    // registered before.
    EXPECT_GE(GetLookedUpWindowCount(), count);
    for (int i = 0; i < count; i += 7)
        EXPECT_EQ(FindGSWindow(windows[std::size_t(i)].get()), windows[std::size_t(i)].get());
    EXPECT_EQ(FindGSWindow(&parent), nullptr);
    // Removing every other window keeps the rest found.
    for (int i = 0; i < count; i += 2)
        windows[std::size_t(i)].reset();
    for (int i = 1; i < count; i += 2) {
        ToolkitTestWindow* w = windows[std::size_t(i)].get();
        EXPECT_EQ(FindGSWindow(w), w);
        EXPECT_TRUE(IsLiveWindow(w));
        const GSFrame frame = w->GetWindowFrame(true);
        const Point inside{frame.x + 5, frame.y + 5};
        // The index is odd here, so this picks 1, 103, 205 and so on up to 1021: eleven windows,
        // which keeps the number of hit tests small.
        if (i % 51 == 1) {
            EXPECT_EQ(w->HitTest(inside, 0), 1);
            EXPECT_EQ(FindWindowAtPoint(inside), w);
            // Three pixels left of the frame is a miss with tolerance 0 and a hit with tolerance
            // 4, so the second argument widens the frame outwards.
            EXPECT_EQ(w->HitTest(Point{frame.x - 3, frame.y}, 0), 0);
            EXPECT_EQ(w->HitTest(Point{frame.x - 3, frame.y}, 4), 1);
            EXPECT_EQ(w->GetParentWindow(), nullptr); // the parent has no toolkit window
        }
    }
    // A look-up key built and destroyed touches neither the chain nor the array.
    const std::int32_t before = GetLookedUpWindowCount();
    {
        // The inner block ends the key's life before the count is read again, so the destructor is
        // covered as well as the constructor. The real window must still be found afterwards.
        GSWindow key(windows[1].get());
        EXPECT_FALSE(IsLiveWindow(&key));
    }
    EXPECT_EQ(GetLookedUpWindowCount(), before);
    EXPECT_EQ(FindGSWindow(windows[1].get()), windows[1].get());
}

TEST_F(ToolkitWindowTest, DelegatesSeeEventsFirstAndDetachRestoresThePreviousOne)
{
    ToolkitTestWindow w(nullptr, Rect{10, 10, 200, 100});
    Pump();
    CountingDelegate first, second;
    first.Attach(&w, false);
    EXPECT_EQ(w.GetDelegate(), &first);
    // Paints what the first attachment left to update, so that the region found after the next one
    // comes from replacing the delegate.
    Pump();
    // Replacing a delegate without chaining repaints the whole window.
    second.Attach(&w, false);
    EXPECT_FALSE(GetUpdateRegion(w.GetSafeHwnd()).IsEmpty());
    Pump();
    second.answer = 1;
    GSEvent e;
    InitEventOfKind(e, LeftMouseDown);
    EXPECT_EQ(w.HandleEvent(e), 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_TRUE(w.events.empty()); // the delegate took it
    second.Detach(&w);
    // The earlier delegate comes back even though the second was attached without chaining:
    // chaining decides who is asked, not whether the previous one is remembered.
    EXPECT_EQ(w.GetDelegate(), &first);
    EXPECT_EQ(w.HandleEvent(e), 1); // the window's own handling answers now
    // One call in all, so the first delegate was not asked while the second was in place. Its
    // answer of 0 let the event through to the window, which recorded it.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(w.events.size(), 1u);
    first.Detach(&w);
    EXPECT_EQ(w.GetDelegate(), nullptr);
}

TEST_F(ToolkitWindowTest, CursorShapeAppliesWhileThePointerIsOverTheWindow)
{
    // Each cursor is a single pixel holding its own id, so reading the pixels tells which cursor
    // was loaded. The creator has to be set before InitCursors.
    SetCursorHandleCreator(
        [](std::int32_t id) { return CreateColorCursor({std::uint32_t(id)}, 1, 1, Point{}); });
    ASSERT_EQ(InitCursors(), 0);
    ToolkitTestWindow w(nullptr, Rect{10, 10, 200, 100});
    Pump();
    const GSFrame client = w.GetClientFrame(true);
    // The pointer goes over the client area first, because a shape set while it is elsewhere is
    // only stored.
    SetCursorPosition(Point{client.x + 5, client.y + 5});
    w.SetCursorShape(kCursorOpenHand, false);
    ASSERT_TRUE(GetCursor());
    EXPECT_EQ(GetCursor()->rgba, std::vector<std::uint32_t>{202});
    w.SetCursorShape(std::int16_t(0x8000 | 3), false); // ignored
    EXPECT_EQ(w.GetCursorShape(), kCursorOpenHand);
    SetCursorPosition(Point{client.x + 500, client.y + 5});
    w.SetCursorShape(kCursorCross, false); // stored, not made the base cursor
    EXPECT_EQ(w.GetCursorShape(), kCursorCross);
    EXPECT_EQ(GetTopCursor(), kCursorOpenHand);
    w.SetSize({50, 50});
    w.UpdateScrollCursor(); // the content fits: the arrow
    EXPECT_EQ(w.GetCursorShape(), 0);
    // The creator is global state, so it is taken out again for the tests that follow.
    SetCursorHandleCreator(nullptr);
}

namespace {

// Content of 400 × 400 units whose top-left quarter is red.
class QuarterWindow : public GSWindow
{
public:
    QuarterWindow() { SetSize({400, 400}); }
    // Draws in content units and leaves the scaling to the drawing. Three quarters are left
    // unpainted, so the background shows there, and the counter tells how often the content was
    // asked for.
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect&) override
    {
        drawing->SetFillColor(GSColor(GSColor::kRGB, 255, 0, 0, 255, 0));
        drawing->FillRect(GSFloatRect{0, 0, 200, 200});
        ++drawn;
    }
    int drawn = 0;
};

} // namespace

TEST(WindowRenderingTest, RendersTheWholeContentAtTheRequestedScale)
{
    QuarterWindow w;
    PIC picture;
    // The tighter side of the limit decides the scale: 50 / 400 = 0.125 against 100 / 400 = 0.25.
    // The shape is kept, so the width is 50 and not 100.
    ASSERT_EQ(w.RenderToPicture(kPicTypeRGB, &picture, nullptr, {100, 50}, 0), 0);
    ASSERT_EQ(picture.GetWidth(), 50); // scale 0.125
    ASSERT_EQ(picture.GetHeight(), 50);
    EXPECT_EQ(w.drawn, 1);
    const std::int32_t bytes = std::int32_t(picture.GetPackedRowBytes() / 50);
    // Compares the first three bytes and takes the step from the row size, so the check does not
    // depend on how many bytes a pixel has.
    auto pixel = [&](std::int32_t x, std::int32_t y) {
        const std::uint8_t* p = picture.GetRow(y) + x * bytes;
        return std::vector<std::uint8_t>(p, p + 3);
    };
    // The red quarter covers 200 × 0.125 = 25 pixels each way, so (10, 10) lies inside it and the
    // two points below lie outside.
    EXPECT_EQ(pixel(10, 10), (std::vector<std::uint8_t>{255, 0, 0}));
    EXPECT_EQ(pixel(40, 40), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_EQ(pixel(10, 40), (std::vector<std::uint8_t>{255, 255, 255}));
    EXPECT_TRUE(w.GetWindowStateFlags() & GSWindow::kDrawsToScreen); // restored
    PIC full;
    // A limit of {0, 0} means no limit, which gives the content at scale 1.
    ASSERT_EQ(w.RenderToPicture(kPicTypeRGB, &full, nullptr, {0, 0}, 0), 0);
    EXPECT_EQ(full.GetWidth(), 400);
    EXPECT_EQ(full.GetHeight(), 400);
    if (const char* folder = std::getenv("QM_TEST_PICTURES")) {
        EXPECT_TRUE(drawing_test::WritePNGFile(picture, std::string(folder) + "/window_render.png"));
    }
}

TEST(PaintBuffersTest, OneGrowingBufferPerType)
{
    PIC screen;
    ASSERT_EQ(screen.Create(kPicTypeRGB, {64, 32}, 0, 0), 0);
    EXPECT_EQ(GetCachedBuffer(nullptr, 0, false, 0), nullptr);
    EXPECT_EQ(GetCachedBuffer(&screen, kPicTypeRGB, false, 4), &screen); // the screen itself
    // The count is taken relative to the buffers already cached. The test still needs type 0 to
    // have no entry yet, or the next call would add none and the size could differ.
    const std::int32_t before = GetCachedBufferCount();
    PIC* grey = GetCachedBuffer(&screen, 0, false, 4);
    ASSERT_NE(grey, nullptr);
    // The margin of 4 is added on both sides: 64 + 8 = 72 and 32 + 8 = 40.
    EXPECT_EQ(grey->GetWidth(), 72);
    EXPECT_EQ(grey->GetHeight(), 40);
    EXPECT_EQ(GetCachedBuffer(&screen, 3, false, 4), grey); // 3 shares the entry of 0
    EXPECT_EQ(GetCachedBufferCount(), before + 1);
    // A smaller request reuses the larger picture unchanged; a larger one grows it.
    PIC small;
    ASSERT_EQ(small.Create(kPicTypeRGB, {10, 10}, 0, 0), 0);
    EXPECT_EQ(GetCachedBuffer(&small, 0, false, 0), grey);
    EXPECT_EQ(grey->GetWidth(), 72);
    PIC tall;
    ASSERT_EQ(tall.Create(kPicTypeRGB, {8, 100}, 0, 0), 0);
    EXPECT_EQ(GetCachedBuffer(&tall, 0, false, 0), grey);
    // Width and height grow separately: the request is 8 × 100, so the width stays at 72 while the
    // height goes from 40 to 100. The pointer stays the same.
    EXPECT_EQ(grey->GetWidth(), 72);
    EXPECT_EQ(grey->GetHeight(), 100);
    // With the third argument set, the screen is not handed back even though its type already
    // matches.
    PIC* forced = GetCachedBuffer(&screen, kPicTypeRGB, true, 0);
    ASSERT_NE(forced, nullptr);
    EXPECT_NE(forced, &screen);
}

TEST(PaintBuffersTest, PixelGridColourIsKeptInTheSettings)
{
    const GSColor original = GetPixelGridColor();
    // Expects the default value, so the settings must not have been changed before this test. The
    // colour is put back at the end for the same reason.
    EXPECT_EQ(original.GetComponentByte(0), 171);
    SetPixelGridColor(GSColor(GSColor::kRGB, 10, 20, 30, 255, 0));
    EXPECT_NEAR(GetPixelGridColor().GetComponent(1), 20.0f / 255.0f, 1e-6f);
    SetPixelGridColor(original);
}

TEST(PaintBuffersTest, ASharedBufferGivesWayToAPrivateOne)
{
    PIC screen;
    ASSERT_EQ(screen.Create(kPicTypeRGB, {40, 20}, 0, 0), 0);
    PIC own;
    // While nobody else shares its pixels the cached buffer is handed out and own stays unused.
    PIC* cached = GetPrivateCachedBuffer(&screen, 0, true, 2, own);
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached, &own);
    {
        const PIC holder(*cached); // shares the cached pixels
        PIC* got = GetPrivateCachedBuffer(&screen, 0, true, 2, own);
        EXPECT_EQ(got, &own);
        // The private picture is sized like a cached one, with the margin of 2 on both sides: 40 +
        // 4 = 44 and 20 + 4 = 24.
        EXPECT_EQ(own.GetWidth(), 44);
        EXPECT_EQ(own.GetHeight(), 24);
        EXPECT_EQ(own.GetType(), cached->GetType());
    }
    // The holder is gone with its block, so the pixels have one owner again and the cached buffer
    // is back in use.
    EXPECT_EQ(GetPrivateCachedBuffer(&screen, 0, true, 2, own), cached);
}

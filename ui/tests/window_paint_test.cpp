// Painting of the toolkit window: the native paint road, the update rectangle in content units,
// the order of content and overlay, and scrolling that repaints only what it uncovers.

#include "colour/theme/GSUITheme.h"
#include "drawing/core/GSDrawing.h"
#include "foundation/object/GSNotificationCenter.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/toolkit/GSPaintBuffers.h"
#include "ui/toolkit/GSSideWindows.h"
#include "ui/toolkit/GSTemporaryDrawing.h"
#include "ui/toolkit/GSTextCursor.h"
#include "ui/window/GSNativeWindow.h"

#include <cmath>
#include <string>

using namespace platform;

namespace {

// The colour of a 10-unit cell of the test content.
GSColor CellColour(std::int32_t cx, std::int32_t cy)
{
    return GSColor(GSColor::kRGB, std::uint8_t(cx * 37 + 20), std::uint8_t(cy * 53 + 10),
                   std::uint8_t((cx ^ cy) * 29), 255, 0);
}

// A toolkit window painted through the window's own paint road; its content is a grid of
// coloured cells, its overlay a line, and it records what each paint was asked for.
class PaintedWindow : public ToolkitTestWindow
{
public:
    using ToolkitTestWindow::ToolkitTestWindow;
    void OnPaint() override { (void)OnNativePaint(this, false, true); }
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        ++contentCalls;
        lastUpdate = rect;
        order += "C";
        const std::int32_t x0 = std::max(0, std::int32_t(std::floor(rect.x / 10)));
        const std::int32_t y0 = std::max(0, std::int32_t(std::floor(rect.y / 10)));
        const std::int32_t x1 =
            std::min((GetContentSize().width + 9) / 10, std::int32_t(std::ceil((rect.x + rect.width) / 10)));
        const std::int32_t y1 = std::min((GetContentSize().height + 9) / 10,
                                         std::int32_t(std::ceil((rect.y + rect.height) / 10)));
        for (std::int32_t cy = y0; cy < y1; ++cy) {
            for (std::int32_t cx = x0; cx < x1; ++cx) {
                drawing->SetFillColor(CellColour(cx, cy));
                drawing->FillIntRect(GSIntRect{cx * 10, cy * 10, 10, 10});
            }
        }
    }
    void DrawOverlay(GSDrawing* drawing, const GSWindowFloatRect&) override
    {
        order += "O";
        if (!overlay)
            return;
        drawing->SetFillColor(GSColor(GSColor::kRGB, 255, 255, 255, 255, 0));
        drawing->FillIntRect(GSIntRect{5, 5, 3, 60});
    }
    std::vector<std::uint32_t> ClientPixels()
    {
        const GSFrame client = GetClientFrame(false);
        std::vector<std::uint32_t> out(std::size_t(client.width) * std::size_t(client.height));
        if (!ReadWindowPixels(GetSafeHwnd(), Rect::FromSize(0, 0, client.width, client.height),
                              PixelBuffer{out.data(), client.width, client.height, client.width}))
            out.clear();
        return out;
    }
    std::uint32_t PixelAt(std::int32_t x, std::int32_t y)
    {
        std::uint32_t p = 0;
        (void)ReadWindowPixels(GetSafeHwnd(), Rect::FromSize(x, y, 1, 1), PixelBuffer{&p, 1, 1, 1});
        return p & 0xFFFFFFu;
    }

    int contentCalls = 0;
    bool overlay = true;
    std::string order;
    GSWindowFloatRect lastUpdate{};
};

std::uint32_t Rgb(const GSColor& c)
{
    return std::uint32_t(c.GetComponentByte(0)) << 16 | std::uint32_t(c.GetComponentByte(1)) << 8 |
           c.GetComponentByte(2);
}

class OwnContentDelegate : public GSWindowDelegate
{
public:
    std::int16_t DrawContent(GSWindow*, GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        ++calls;
        drawing->SetFillColor(GSColor(GSColor::kRGB, 0, 0, 255, 255, 0));
        drawing->FillRect(GSFloatRect{rect.x, rect.y, rect.width, rect.height});
        return answer;
    }
    std::int16_t answer = 1;
    int calls = 0;
};

// Invalidates the whole client area, side windows included.
void InvalidateAll(PaintedWindow* w)
{
    (void)InvalidateRect(w->GetSafeHwnd(), nullptr, false);
}

class WindowPaintTest : public WindowTest
{
protected:
    std::unique_ptr<PaintedWindow> Make(GSTSize<std::int32_t> content,
                                        const Rect& frame = Rect{20, 20, 220, 170})
    {
        auto w = std::make_unique<PaintedWindow>(nullptr, frame);
        w->SetScrollBars(0);
        w->SetSize(content);
        w->SetNeedsDisplayInRect(nullptr, true);
        Pump();
        return w;
    }
};

} // namespace

TEST_F(WindowPaintTest, NativePaintDrawsContentThenOverlayAtTheScrolledPosition)
{
    auto w = Make({1000, 800});
    ASSERT_TRUE(w->created);
    EXPECT_EQ(w->order.substr(w->order.size() - 2), "CO");
    // Cell (3, 2) sits at client (30, 20) unscrolled; the overlay line covers x 5..7.
    EXPECT_EQ(w->PixelAt(35, 25), Rgb(CellColour(3, 2)));
    EXPECT_EQ(w->PixelAt(6, 30), 0xFFFFFFu);
    w->ScrollBy(25, 13);
    Pump();
    EXPECT_EQ(w->PixelAt(35 - 25 + 0, 25 - 13 + 0), Rgb(CellColour(3, 2)));
    EXPECT_EQ(w->PixelAt(0, 0), Rgb(CellColour(2, 1)));
}

TEST_F(WindowPaintTest, AfterManyScrollStepsTheFrameEqualsAFullRepaint)
{
    for (const float zoom : {1.0f, 2.0f}) {
        auto w = Make({1000, 800});
        w->overlay = false; // the overlay is fixed in content: it scrolls with the pixels either way
        w->SetZoom(zoom);
        w->SetNeedsDisplayInRect(nullptr, true);
        Pump();
        const std::int32_t steps[][2] = {{5, 0}, {0, 7},  {-3, 4}, {11, -2}, {0, -5},
                                         {9, 9}, {-1, 0}, {40, 3}, {2, 31}};
        for (const auto& step : steps) {
            const int before = w->contentCalls;
            w->ScrollBy(step[0], step[1]);
            Pump();
            EXPECT_GT(w->contentCalls, before);
            // Only the uncovered strip is asked for.
            const GSFrame frame = w->GetContentFrameRect();
            EXPECT_LE(w->lastUpdate.width * w->lastUpdate.height * zoom * zoom,
                      float((std::abs(step[0]) + 6) * frame.height + (std::abs(step[1]) + 6) * frame.width) *
                          1.0f);
        }
        const std::vector<std::uint32_t> scrolled = w->ClientPixels();
        w->SetNeedsDisplayInRect(nullptr, true);
        Pump();
        const std::vector<std::uint32_t> repainted = w->ClientPixels();
        ASSERT_FALSE(scrolled.empty());
        EXPECT_TRUE(scrolled == repainted) << "zoom " << zoom;
    }
}

TEST_F(WindowPaintTest, PaintRectBecomesContentUnitsGrownByAPixel)
{
    struct Case
    {
        float zoom;
        GSWindowIntPoint scroll;
        Rect native;
        GSWindowFloatRect expected;
    } cases[] = {
        // Zoom 1: one pixel of growth, plus one unit when the far edge is inside the content.
        {1, {0, 0}, Rect{10, 20, 30, 50}, {9, 19, 23, 33}},
        {1, {40, 7}, Rect{10, 20, 30, 50}, {49, 26, 23, 33}},
        // Zoom 4: (10 - 1) / 4 truncated, 22 / 4 rounded.
        {4, {0, 0}, Rect{10, 20, 30, 50}, {2, 4, 6, 9}},
        // Zoom 0.5: the growth doubles in content units.
        {0.5f, {0, 0}, Rect{10, 20, 30, 50}, {18, 38, 45, 65}},
    };
    auto w = Make({400, 300});
    for (const Case& c : cases) {
        w->SetView(c.zoom, c.scroll);
        GSWindowFloatRect r{float(c.native.left), float(c.native.top), float(c.native.Width()),
                            float(c.native.Height())};
        w->SetPaintRect(r);
        EXPECT_EQ(r, c.expected) << c.zoom << " " << r.x << "," << r.y << " " << r.width << "x" << r.height;
        EXPECT_EQ(w->GetPaintRect(),
                  (GSFrame{c.native.left, c.native.top, c.native.Width(), c.native.Height()}));
    }
    // An empty paint rectangle stays 0 x 0 (no growth) and the update rectangle is empty.
    w->SetView(1, {0, 0});
    GSWindowFloatRect empty{0, 0, 0, 0};
    w->SetPaintRect(empty);
    EXPECT_EQ(w->GetUpdateRect(), (GSFrame{0, 0, 0, 0}));
}

TEST_F(WindowPaintTest, DelegateThatDrawsEverythingSuppressesTheOverlay)
{
    auto w = Make({300, 200});
    OwnContentDelegate delegate;
    delegate.Attach(w.get(), true);
    for (const std::int16_t answer : {std::int16_t(1), std::int16_t(0)}) {
        delegate.answer = answer;
        w->order.clear();
        w->SetNeedsDisplayInRect(nullptr, true);
        Pump();
        if (answer == 1) {
            EXPECT_EQ(w->order, "");
            EXPECT_EQ(w->PixelAt(6, 30), 0x0000FFu);
        } else {
            // A delegate that answers 0 leaves the window's own content and overlay to follow.
            EXPECT_EQ(w->order, "CO");
            EXPECT_EQ(w->PixelAt(6, 30), 0xFFFFFFu);
        }
    }
    delegate.Detach(w.get());
}

TEST_F(WindowPaintTest, EmptyUpdateDrawsNothingButClearsTheFullRedrawBit)
{
    auto w = Make({300, 200});
    w->SetWindowStateFlags(w->GetWindowStateFlags() | GSWindow::kFullRedrawPending);
    const int before = w->contentCalls;
    w->PaintNative(Rect{0, 0, 0, 0}, nullptr);
    EXPECT_EQ(w->contentCalls, before);
    EXPECT_EQ(w->GetWindowStateFlags() & GSWindow::kFullRedrawPending, 0u);
    EXPECT_EQ(GetPaintNesting(), 0);
}

TEST_F(WindowPaintTest, BufferedPaintDrawsBackgroundContentAndPixelGrid)
{
    auto w = Make({40, 30});
    w->overlay = false;
    w->SetPaintOptions(GSWindow::kPaintBuffered | GSWindow::kPaintPixelGrid);
    const std::uint32_t grid = Rgb(GetPixelGridColor());
    for (const float zoom : {6.0f, 5.9f}) {
        w->SetZoom(zoom);
        w->SetNeedsDisplayInRect(nullptr, true);
        Pump();
        const GSFrame f = w->GetContentFrameRect();
        // A content row boundary at unit 10 lies on device row floor(10 · zoom).
        const std::int32_t row = f.y + std::int32_t(std::floor(10 * zoom));
        const std::uint32_t onLine = w->PixelAt(f.x + 3 + std::int32_t(zoom), row);
        if (zoom >= 6) {
            EXPECT_EQ(onLine, grid);
        } else {
            EXPECT_EQ(onLine, Rgb(CellColour(0, 1)));
        }
    }
    // Through a buffer (with a drawing margin) the window shows what direct drawing shows.
    w->SetZoom(2);
    w->SetPaintOptions(0);
    w->SetNeedsDisplayInRect(nullptr, true);
    Pump();
    const std::vector<std::uint32_t> direct = w->ClientPixels();
    w->SetPaintOptions(GSWindow::kPaintBuffered);
    w->SetDrawingMargin(3);
    w->SetNeedsDisplayInRect(nullptr, true);
    Pump();
    EXPECT_TRUE(w->ClientPixels() == direct);
    w->SetDrawingMargin(0);
    // A checkerboard under buffered content changes nothing where the content is opaque.
    w->SetZoom(1);
    w->SetPaintOptions(GSWindow::kPaintBuffered | GSWindow::kPaintCheckerboard);
    w->SetNeedsDisplayInRect(nullptr, true);
    Pump();
    const GSFrame f = w->GetContentFrameRect();
    EXPECT_EQ(w->PixelAt(f.x + 15, f.y + 25), Rgb(CellColour(1, 2)));
}

TEST_F(WindowPaintTest, InvalidationGrowsByTwoUnitsOrPixelsAndStaysInTheContentFrame)
{
    struct Case
    {
        float zoom;
        GSWindowIntPoint scroll;
        GSWindowFloatRect rect;
        Rect expected; // client coordinates, relative to the content frame's origin
    } cases[] = {
        // Zoom 4: two units of margin, then scaled: 20 x 20 pixels from 32.
        {4, {0, 0}, {10, 10, 1, 1}, Rect::FromSize(32, 32, 20, 20)},
        {4, {30, 12}, {10, 10, 1, 1}, Rect::FromSize(2, 20, 20, 20)},
        // Zoom 0.5: scaled to 1 x 1 first, then two pixels of margin.
        {0.5f, {0, 0}, {10, 10, 2, 2}, Rect::FromSize(3, 3, 5, 5)},
        // Zoom 1, near the frame's corner: cut to the frame.
        {1, {0, 0}, {0, 0, 3, 3}, Rect::FromSize(0, 0, 5, 5)},
    };
    auto w = Make({400, 300});
    const GSFrame f = w->GetContentFrameRect();
    for (const Case& c : cases) {
        w->SetView(c.zoom, c.scroll);
        ASSERT_TRUE(ValidateRect(w->GetSafeHwnd(), nullptr));
        w->SetNeedsDisplayInRect(&c.rect, false);
        const Rect got = GetUpdateRegion(w->GetSafeHwnd()).Bounds();
        EXPECT_EQ(got, Rect::FromSize(c.expected.left + f.x, c.expected.top + f.y, c.expected.Width(),
                                      c.expected.Height()))
            << c.zoom << ": " << got.left << "," << got.top << " " << got.Width() << "x" << got.Height();
    }
    // Nothing for 0 x 0; the whole content frame without a rectangle.
    ASSERT_TRUE(ValidateRect(w->GetSafeHwnd(), nullptr));
    const GSWindowFloatRect none{10, 10, 0, 0};
    w->SetNeedsDisplayInRect(&none, false);
    EXPECT_TRUE(GetUpdateRegion(w->GetSafeHwnd()).IsEmpty());
    w->SetNeedsDisplayInRect(nullptr, false);
    EXPECT_EQ(GetUpdateRegion(w->GetSafeHwnd()).Bounds(), Rect::FromSize(f.x, f.y, f.width, f.height));
}

TEST(UpdateRectList, OverlappingRectanglesJoinAndDistantOnesStay)
{
    GSUpdateRectList list;
    EXPECT_EQ(AddUpdateRect(GSFrame{0, 0, 10, 10}, list), 0);
    EXPECT_EQ(AddUpdateRect(GSFrame{20, 0, 10, 10}, list), 0);
    EXPECT_EQ(AddUpdateRect(GSFrame{20, 0, 10, 10}, list), 1); // already listed
    EXPECT_EQ(list.Count(), 2);
    // A bridge over both leaves one union.
    EXPECT_EQ(AddUpdateRect(GSFrame{5, 2, 20, 3}, list), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], (GSFrame{0, 0, 30, 10}));
    // Merging joins near pieces (union at most twice their area) and keeps an L's strips apart.
    GSUpdateRectList strips;
    (void)AddUpdateRect(GSFrame{0, 0, 200, 9}, strips);
    (void)AddUpdateRect(GSFrame{0, 20, 9, 130}, strips);
    (void)AddUpdateRect(GSFrame{100, 100, 10, 10}, strips);
    (void)AddUpdateRect(GSFrame{112, 100, 10, 10}, strips);
    MergeUpdateRects(nullptr, strips);
    ASSERT_EQ(strips.Count(), 3);
    EXPECT_EQ(strips[2], (GSFrame{100, 100, 22, 10}));
}

// ---- side windows ------------------------------------------------------------------------------------

namespace {

class CornerDelegate : public GSRulerControlDelegate
{
public:
    std::int16_t PreHandleEvent(GSWindow*, GSEvent&, void*) override
    {
        ++events;
        return 1;
    }
    void DrawContent(GSWindow*, GSDrawing* drawing, const GSWindowFloatRect&) override
    {
        ++draws;
        drawing->SetFillColor(GSColor(GSColor::kRGB, 255, 0, 0, 255, 0));
        drawing->FillIntRect(GSIntRect{0, 0, 100, 100});
    }
    int events = 0;
    int draws = 0;
};

} // namespace

TEST_F(WindowPaintTest, RulersTakeTheirRoomOnceAndGiveItBack)
{
    auto w = Make({1000, 800});
    const std::int32_t t = GetRulerThickness();
    EXPECT_EQ(t, std::int32_t(std::floor(16 * GetUIScale() + 0.49f)));
    w->SetRulersVisible(true, false, false);
    GSSubWindow* ruler = w->GetHorizontalRuler();
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(w->GetInsets().top, t);
    w->SetRulersVisible(true, false, false); // again: the same ruler, the same room
    EXPECT_EQ(w->GetHorizontalRuler(), ruler);
    EXPECT_EQ(w->GetInsets().top, t);
    EXPECT_EQ(w->GetContentFrameRect().y, t);
    // The ruler spans the content frame above it.
    EXPECT_EQ(ruler->GetContentFrameRect(),
              (GSFrame{w->GetContentFrameRect().x, 0, w->GetContentFrameRect().width, t}));
    w->SetRulersVisible(false, false, false);
    EXPECT_EQ(w->GetHorizontalRuler(), nullptr);
    EXPECT_EQ(w->GetInsets().top, 0);
    EXPECT_EQ(w->GetContentFrameRect().y, 0);

    // All three: the corner sits at the top left between the rulers without covering them.
    w->SetRulersVisible(true, true, true);
    GSSubWindow* corner = w->GetCornerWindow();
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->GetContentFrameRect(), (GSFrame{0, 0, t, t}));
    EXPECT_EQ(w->GetVerticalRuler()->GetContentFrameRect(),
              (GSFrame{0, t, t, w->GetContentFrameRect().height}));
    EXPECT_EQ(w->WindowPartMeeting(GSFrame{2, 2, 3, 3}), corner);
    EXPECT_EQ(w->WindowPartMeeting(GSFrame{t + 4, 2, 3, 3}), w->GetHorizontalRuler());
    EXPECT_EQ(w->WindowPartMeeting(GSFrame{t + 4, t + 4, 3, 3}), w.get());
}

TEST_F(WindowPaintTest, PointsFindTheSideWindowWhoseFrameHoldsThem)
{
    auto w = Make({1000, 800});
    w->SetRulersVisible(true, true, true);
    const std::int32_t t = GetRulerThickness();
    const Point origin = ClientToScreen(w->GetSafeHwnd(), Point{0, 0});
    struct Case
    {
        Point client;
        GSWindow* expected;
    } cases[] = {
        {{t + 10, t - 1}, w->GetHorizontalRuler()}, // the ruler's last row
        {{t + 10, t}, w.get()},                     // the first row below it
        {{t - 1, t + 10}, w->GetVerticalRuler()},
        {{3, 3}, w->GetCornerWindow()},
        {{t + 30, t + 30}, w.get()},
    };
    for (const Case& c : cases) {
        const Point screen{origin.x + c.client.x, origin.y + c.client.y};
        EXPECT_EQ(w->SubWindowAtPoint(screen), c.expected) << c.client.x << "," << c.client.y;
        // Hit tests agree for the side windows.
        if (c.expected != w.get()) {
            EXPECT_EQ(c.expected->HitTest(screen, 0), 1);
        }
    }
    EXPECT_EQ(w->GetHorizontalRuler()->HitTest(Point{origin.x + t + 10, origin.y + t}, 0), 0);
}

TEST_F(WindowPaintTest, SideWindowsArePaintedWithTheHostAndFollowItsScrolling)
{
    auto w = Make({1000, 800});
    w->overlay = false;
    w->SetRulersVisible(true, true, true);
    CornerDelegate corner;
    static_cast<GSRulerControlWindow*>(w->GetCornerWindow())->SetControlDelegate(&corner);
    w->SetNeedsDisplayInRect(nullptr, true);
    InvalidateAll(w.get());
    Pump();
    const std::int32_t t = GetRulerThickness();
    EXPECT_GT(corner.draws, 0);
    EXPECT_EQ(w->PixelAt(2, 2), 0xFF0000u); // the corner's delegate drew
    EXPECT_EQ(w->PixelAt(t + 3, 2), Rgb(GetUIPanelColor(nullptr)));
    // The content starts below and beside the rulers.
    EXPECT_EQ(w->PixelAt(t + 5, t + 5), Rgb(CellColour(0, 0)));
    const std::int32_t steps[][2] = {{7, 0}, {0, 9}, {13, 4}, {-5, 21}, {33, -2}};
    for (const auto& step : steps) {
        w->ScrollBy(step[0], step[1]);
        Pump();
    }
    const std::vector<std::uint32_t> scrolled = w->ClientPixels();
    InvalidateAll(w.get());
    Pump();
    EXPECT_TRUE(w->ClientPixels() == scrolled); // rulers included
    static_cast<GSRulerControlWindow*>(w->GetCornerWindow())->SetControlDelegate(nullptr);
}

// ---- temporary drawings --------------------------------------------------------------------------------

namespace {

GSDrawingPath<float> Box(float x, float y, float w, float h)
{
    GSDrawingPath<float> path;
    EXPECT_EQ(path.MoveTo({x, y}), 0);
    EXPECT_EQ(path.AppendLineTo({x + w, y}), 0);
    EXPECT_EQ(path.AppendLineTo({x + w, y + h}), 0);
    EXPECT_EQ(path.AppendLineTo({x, y + h}), 0);
    EXPECT_EQ(path.AppendLineTo({x, y}), 0);
    return path;
}

// A window whose overlay shows an overlay-mode drawer.
class OverlayWindow : public PaintedWindow
{
public:
    using PaintedWindow::PaintedWindow;
    void DrawOverlay(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        PaintedWindow::DrawOverlay(drawing, rect);
        if (drawer)
            drawer->Draw(drawing);
    }
    GSWindowTemporaryDrawer* drawer = nullptr;
};

} // namespace

TEST_F(WindowPaintTest, ImmediateDrawingShowsOneCopyAndLeavesNoTrace)
{
    auto w = Make({1000, 800});
    w->overlay = false;
    w->SetBehaviourFlags(w->GetBehaviourFlags() | GSWindow::kPostsNotifications);
    const std::vector<std::uint32_t> clean = w->ClientPixels();
    GSWindowTemporaryDrawer drawer(1);
    const GSDrawingPath<float> box = Box(20.5f, 30.5f, 60, 40);
    drawer.Set(w.get(), GSDrawingMatrix(), box);
    const std::vector<std::uint32_t> once = w->ClientPixels();
    EXPECT_FALSE(once == clean);
    EXPECT_EQ(w->PixelAt(20, 50), 0xFFFFFFu - Rgb(CellColour(2, 5))); // the left edge, inverted
    drawer.Set(w.get(), GSDrawingMatrix(), box); // the first copy is erased before the second
    EXPECT_TRUE(w->ClientPixels() == once);
    drawer.Clear();
    EXPECT_TRUE(w->ClientPixels() == clean);
    EXPECT_EQ(drawer.GetWindow(), nullptr);

    // A scroll while it is shown: the drawer erases itself first and forgets the window.
    drawer.Set(w.get(), GSDrawingMatrix(), box);
    w->ScrollBy(17, 9);
    Pump();
    EXPECT_EQ(drawer.GetWindow(), nullptr);
    const std::vector<std::uint32_t> scrolled = w->ClientPixels();
    InvalidateAll(w.get());
    Pump();
    EXPECT_TRUE(w->ClientPixels() == scrolled);
    // A redraw likewise.
    drawer.Set(w.get(), GSDrawingMatrix(), box);
    InvalidateAll(w.get());
    Pump();
    EXPECT_EQ(drawer.GetWindow(), nullptr);
    EXPECT_TRUE(w->ClientPixels() == scrolled);
}

TEST_F(WindowPaintTest, InvertedLinesUndoThemselvesAndDashedLinesFollowTheMask)
{
    auto w = Make({1000, 800});
    w->overlay = false;
    const std::vector<std::uint32_t> clean = w->ClientPixels();
    ASSERT_FALSE(clean.empty());

    // Plain and mapped inverted lines: the pixels on the line are inverted, those beside it kept,
    // and a second identical call restores the window.
    struct InvertedCase
    {
        const char* name;
        bool mapped;
        GSDrawingMatrix matrix;
        GSTPoint<float> p, q;
        GSTPoint<std::int32_t> on, off;
    };
    const InvertedCase inverted[] = {
        {"identity", false, GSDrawingMatrix(), {10.5f, 40.5f}, {90.5f, 40.5f}, {50, 40}, {95, 40}},
        {"scaled and moved",
         true,
         GSDrawingMatrix(2, 0, 0, 1, 10, 20),
         {0.25f, 40.5f},
         {40.25f, 40.5f},
         {80, 60},
         {50, 40}},
    };
    for (const InvertedCase& c : inverted) {
        SCOPED_TRACE(c.name);
        const std::uint32_t on = w->PixelAt(c.on.x, c.on.y);
        const std::uint32_t off = w->PixelAt(c.off.x, c.off.y);
        for (int round = 0; round < 2; ++round) {
            if (!c.mapped) {
                DrawInvertedLine(w.get(), c.p, c.q);
            } else {
                DrawInvertedLineWithMatrix(w.get(), c.p, c.q, c.matrix);
            }
            if (round == 0) {
                EXPECT_EQ(w->PixelAt(c.on.x, c.on.y), 0xFFFFFFu - on);
                EXPECT_EQ(w->PixelAt(c.off.x, c.off.y), off);
            }
        }
        EXPECT_TRUE(w->ClientPixels() == clean);
    }
    DrawInvertedLine(nullptr, {0, 0}, {5, 5}); // no window: nothing happens

    // Interface lines are hairlines in the interface text colour between the two points (mapped by
    // the matrix); the dash mask is handed to the line style.
    const std::uint32_t text = Rgb(GetUITextColor(w.get()));
    auto countText = [&](std::int32_t y, std::int32_t x0, std::int32_t x1) {
        int n = 0;
        for (std::int32_t x = x0; x < x1; ++x) {
            n += w->PixelAt(x, y) == text ? 1 : 0;
        }
        return n;
    };
    ASSERT_LT(countText(100, 10, 74), 4); // the content differs from the text colour there
    // A mask other than the dotted one draws three pixels on and three off, the gaps white; the
    // dotted mask every other pixel.
    DrawDashedInterfaceLineUnscaled(w.get(), {10.5f, 100.5f}, {74.5f, 100.5f}, 0xFF00);
    for (std::int32_t x = 10; x < 74; ++x) {
        EXPECT_EQ(w->PixelAt(x, 100), (x - 10) % 6 < 3 ? text : 0xFFFFFFu) << x;
    }
    EXPECT_LT(countText(101, 10, 74) + countText(99, 10, 74), 4); // a hairline: one row only
    DrawDashedInterfaceLineUnscaled(w.get(), {10.5f, 104.5f}, {74.5f, 104.5f}, 0x4444);
    for (std::int32_t x = 10; x < 74; ++x) {
        EXPECT_EQ(w->PixelAt(x, 104), (x - 10) % 2 == 0 ? text : 0xFFFFFFu) << x;
    }
    DrawDashedInterfaceLine(w.get(), {5.25f, 60.75f}, {37.25f, 60.75f}, GSDrawingMatrix(2, 0, 0, 2, 0, -10),
                            GSLineStyle::kSolidMask);
    EXPECT_GE(countText(111, 11, 74), 62);
}

TEST_F(WindowPaintTest, OverlayDrawingInvalidatesItsAreaAndIsDrawnByThePaint)
{
    auto w = std::make_unique<OverlayWindow>(nullptr, Rect{20, 20, 220, 170});
    w->SetScrollBars(0);
    w->SetSize({1000, 800});
    w->overlay = false;
    Pump();
    GSWindowTemporaryDrawer drawer(0);
    w->drawer = &drawer;
    drawer.SetStyle(12, GSLineStyle::ConstructWithWidth(4, GSLineStyle::kSolidMask),
                    GSColor(GSColor::kRGB, 255, 255, 255, 255, 0));
    ASSERT_TRUE(ValidateRect(w->GetSafeHwnd(), nullptr));
    drawer.Set(w.get(), GSDrawingMatrix(1, 0, 0, 1, 10, 10), Box(20, 30, 60, 40));
    // Bounds (30, 40, 60, 40) grown by half the line width; the invalidation adds its 2 pixels.
    EXPECT_EQ(GetUpdateRegion(w->GetSafeHwnd()).Bounds(),
              Rect::FromSize(30 - 2 - 2, 40 - 2 - 2, 64 + 4, 44 + 4));
    Pump();
    // The line (difference with white) inverts the content under it.
    const std::uint32_t under = Rgb(CellColour(3, 4));
    EXPECT_EQ(w->PixelAt(30, 45), 0xFFFFFFu - under);
    EXPECT_EQ(w->PixelAt(35, 45), under);
    drawer.Clear(); // invalidates the area again and forgets the window
    EXPECT_EQ(drawer.GetWindow(), nullptr);
    Pump();
    EXPECT_EQ(w->PixelAt(30, 45), under);
    w->drawer = nullptr;
}

// ---- the text cursor -------------------------------------------------------------------------------------

namespace {

// A line whose caret position p stands at content x = 10 p, from y 20 to 40, visible while x lies
// inside the visible content.
class CaretLine : public GSCaretTextLine
{
public:
    bool IsCaretVisible(GSWindow* window, std::int32_t position, std::int32_t) const override
    {
        const GSWindowFloatRect v = window->GetVisibleRectNoVirtual();
        const float x = 10.0f * float(position);
        return x >= v.x && x < v.x + v.width;
    }
};

class TestCursor : public GSWindowTextCursorDraw
{
public:
    void GetCaretLine(GSCaretTextLine*, std::int32_t position, std::int32_t, CaretPoint* top,
                      CaretPoint* bottom) override
    {
        *top = {10.0f * float(position), 20};
        *bottom = {10.0f * float(position), 40};
    }
    void ReportCaretLines(std::int32_t count, GSCaretTextLine* const*, const CaretPoint* points) override
    {
        reported.assign(points, points + 2 * count);
    }
    std::vector<CaretPoint> reported;
};

} // namespace

TEST_F(WindowPaintTest, CaretDrawnTwiceLeavesTheWindowAsBefore)
{
    auto w = Make({1000, 800});
    w->overlay = false;
    CaretLine line;
    TestCursor cursor;
    cursor.SetCursorWindow(w.get());
    EXPECT_NE(cursor.GetTimer(), 0u);
    const std::vector<std::uint32_t> clean = w->ClientPixels();
    cursor.DrawCaretAt(&line, 3, 3, false);
    EXPECT_FALSE(w->ClientPixels() == clean);
    EXPECT_EQ(w->PixelAt(30, 30), 0xFFFFFFu - Rgb(CellColour(3, 3)));
    EXPECT_EQ(cursor.GetLastFlushedRect(), (GSTRect<float>{29, 19, 3, 23})); // 1 x 21, grown by 1
    cursor.DrawCaretAt(&line, 3, 3, false);
    EXPECT_TRUE(w->ClientPixels() == clean);

    // Scrolled out of view: nothing unless forced (which also reports the line).
    w->ScrollBy(200, 0);
    Pump();
    const std::vector<std::uint32_t> scrolled = w->ClientPixels();
    cursor.DrawCaretAt(&line, 3, 3, false);
    EXPECT_TRUE(w->ClientPixels() == scrolled);
    EXPECT_TRUE(cursor.reported.empty());
    cursor.DrawCaretAt(&line, 3, 3, true);
    ASSERT_EQ(cursor.reported.size(), 2u);
    EXPECT_EQ(cursor.reported[1], (GSTPoint<float>{30, 40}));
    cursor.StopCursor();
    EXPECT_EQ(cursor.GetCursorWindow(), nullptr);
    EXPECT_EQ(cursor.GetFlags() & GSTextCursorDraw::kBlinking, 0u);
}

TEST_F(WindowPaintTest, CaretAreaFollowsTheDirectionMarkAndTheZoom)
{
    auto w = Make({1000, 800});
    CaretLine line;
    TestCursor cursor;
    cursor.SetCursorWindow(w.get());
    // The tick to the right of the foot widens the flushed area to 5 units past the line.
    cursor.SetDirectionMark(true);
    cursor.DrawCaretAt(&line, 3, 3, true);
    EXPECT_EQ(cursor.GetLastFlushedRect(), (GSTRect<float>{29, 19, 8, 23}));
    cursor.DrawCaretAt(&line, 3, 3, true);
    // At 200 % a device pixel is half a unit; half of it rounds up to one unit of growth.
    cursor.SetDirectionMark(false);
    w->SetZoom(2);
    w->SetNeedsDisplayInRect(nullptr, true);
    Pump();
    const std::vector<std::uint32_t> clean = w->ClientPixels();
    cursor.DrawCaretAt(&line, 3, 3, true);
    EXPECT_EQ(cursor.GetLastFlushedRect(), (GSTRect<float>{29, 19, 3, 23}));
    cursor.DrawCaretAt(&line, 3, 3, true);
    EXPECT_TRUE(w->ClientPixels() == clean);
    cursor.StopCursor();
}

TEST_F(WindowPaintTest, BlinkingShowsAndHidesInTurnAndStopHidesTheCaret)
{
    auto w = Make({1000, 800});
    CaretLine line;
    TestCursor cursor;
    cursor.SetCaret(&line, 3, 3);
    cursor.SetCursorWindow(w.get());
    const GSTimerId timer = cursor.GetTimer();
    ASSERT_NE(timer, 0u);
    const std::vector<std::uint32_t> clean = w->ClientPixels();
    cursor.SetDrawAfresh();
    cursor.TimerFired(timer, 0, 0); // first tick: shown, the period becomes 500 ms
    EXPECT_TRUE(cursor.IsCaretShown());
    EXPECT_EQ(cursor.GetFlags() & GSTextCursorDraw::kDrawAfresh, 0u);
    EXPECT_FALSE(w->ClientPixels() == clean);
    cursor.TimerFired(timer, 0, 0);
    EXPECT_FALSE(cursor.IsCaretShown());
    EXPECT_TRUE(w->ClientPixels() == clean);
    cursor.TimerFired(timer, 0, 0);
    cursor.SetCaret(&line, 5, 5); // moves a shown caret
    cursor.StopCursor();          // and stopping takes it away
    EXPECT_TRUE(w->ClientPixels() == clean);
    EXPECT_FALSE(IsTimerRunning(timer));
}

TEST_F(WindowPaintTest, WholeWindowInvalidationAndTheNativeHelpers)
{
    auto w = Make({300, 200});
    w->SetRulersVisible(true, false, false);
    Pump();
    w->SetWindowStateFlags(w->GetWindowStateFlags() & ~GSWindow::kFullRedrawPending);
    w->InvalidateAll(false); // later, with the full-redraw bit
    EXPECT_NE(w->GetWindowStateFlags() & GSWindow::kFullRedrawPending, 0u);
    EXPECT_EQ(GetUpdateRegion(w->GetSafeHwnd()).Bounds(), Rect::FromSize(0, 0, 200, 150));
    w->BeginRedrawSuspension();
    Pump();
    ASSERT_TRUE(ValidateRect(w->GetSafeHwnd(), nullptr));
    w->InvalidateAll(false); // suspended: nothing
    EXPECT_TRUE(GetUpdateRegion(w->GetSafeHwnd()).IsEmpty());
    w->EndRedrawSuspension(0);
    Pump();

    // The headless screen has one monitor; a stored answer stands until it is set to ask again.
    EXPECT_EQ(w->IsSingleDisplay(), 1);
    w->SetDisplayCheck(0);
    EXPECT_EQ(w->IsSingleDisplay(), 0);
    w->SetDisplayCheck(2);
    EXPECT_EQ(w->IsSingleDisplay(), 1);

    // A solid fill covers one pixel more each way than asked.
    PaintContext context;
    ASSERT_TRUE(GetDrawingContext(w->GetSafeHwnd(), context));
    FillSolidRect(context, 10, 20, 4, 3, GSColor(GSColor::kRGB, 0, 255, 0, 255, 0));
    ReleaseContext(context);
    EXPECT_EQ(w->PixelAt(14, 23), 0x00FF00u);
    EXPECT_NE(w->PixelAt(15, 23), 0x00FF00u);
    EXPECT_NE(w->PixelAt(14, 24), 0x00FF00u);
}

namespace {

class MarginWindow : public PaintedWindow
{
public:
    using PaintedWindow::PaintedWindow;
    GSColor GetMarginColor() override { return GSColor(GSColor::kRGB, 10, 20, 30, 255, 0); }
};

} // namespace

TEST_F(WindowPaintTest, MarginsAroundSmallContentAndTheBorderArePainted)
{
    auto w = std::make_unique<MarginWindow>(nullptr, Rect{20, 20, 220, 170});
    w->SetScrollBars(0);
    w->SetSize({40, 30});
    w->overlay = false;
    w->SetBorderKind(3); // three pixels of frame around the content
    (void)w->Relayout();
    w->SetNeedsDisplayInRect(nullptr, true);
    InvalidateAll(w.get());
    Pump();
    const GSFrame f = w->GetContentFrameRect();
    const GSFrame b = w->GetBorderedFrame();
    ASSERT_EQ(b.x, f.x - 3);
    EXPECT_EQ(w->PixelAt(2, 2), 0x0A141Eu);             // margin
    EXPECT_EQ(w->PixelAt(b.x - 1, f.y + 5), 0x0A141Eu); // just outside the border
    EXPECT_NE(w->PixelAt(b.x, f.y + 5), 0x0A141Eu);     // the border itself
    EXPECT_EQ(w->PixelAt(f.x + 5, f.y + 5), Rgb(CellColour(0, 0)));
    // Without the margin bit the margins are left to the platform.
    w->SetBehaviourFlags(w->GetBehaviourFlags() & ~GSWindow::kFillsMargins);
    PaintContext context;
    ASSERT_TRUE(GetDrawingContext(w->GetSafeHwnd(), context));
    FillSolidRect(context, 0, 0, 9, 9, GSColor(GSColor::kRGB, 255, 0, 0, 255, 0));
    ReleaseContext(context);
    InvalidateAll(w.get());
    Pump();
    EXPECT_EQ(w->PixelAt(2, 2), 0xFF0000u);
}

namespace {

// Content that draws nothing of its own, so that what lies under it shows.
class EmptyContentWindow : public PaintedWindow
{
public:
    using PaintedWindow::PaintedWindow;
    void DrawContent(GSDrawing*, const GSWindowFloatRect&) override { ++contentCalls; }
};

} // namespace

TEST_F(WindowPaintTest, BufferedPaintDrawsTheBackgroundWindowUnderTheContentInPlace)
{
    // The background window stands 100 pixels to the right of the painted one on the screen.
    PaintedWindow background(nullptr, Rect{120, 20, 320, 170});
    background.SetScrollBars(0);
    background.SetSize({1000, 800});
    EmptyContentWindow w(nullptr, Rect{20, 20, 220, 170});
    w.SetScrollBars(0);
    w.SetSize({1000, 800});
    w.overlay = false;
    w.SetPaintOptions(GSWindow::kPaintBuffered);
    w.SetBackgroundWindow(&background);
    Pump();
    const GSFrame f = w.GetContentFrameRect();
    const GSFrame b = background.GetContentFrameRect();
    const std::int32_t dx = 100 + b.x - f.x, dy = b.y - f.y;
    const std::uint32_t empty = Rgb(w.GetBackgroundColor());
    // Margin 0 draws straight onto the screen, margin 3 through the buffer.
    struct Step
    {
        std::int32_t margin, scroll;
    };
    for (const Step& step : {Step{0, 0}, Step{0, 50}, Step{3, -50}, Step{3, 50}}) {
        const std::int32_t scroll = step.scroll;
        w.SetDrawingMargin(step.margin);
        w.ScrollBy(scroll, 0);
        w.SetNeedsDisplayInRect(nullptr, true);
        Pump();
        // The background content keeps its place on the screen whatever this window's scroll.
        EXPECT_EQ(w.PixelAt(f.x + dx + 35, f.y + dy + 25), Rgb(CellColour(3, 2))) << scroll;
        EXPECT_EQ(w.PixelAt(f.x + dx + 5, f.y + dy + 45), Rgb(CellColour(0, 4))) << scroll;
        EXPECT_EQ(w.PixelAt(f.x + dx - 10, f.y + dy + 25), empty) << scroll;
    }
    EXPECT_GT(background.contentCalls, 0);

    // Without it the content area shows only the background colour.
    w.SetDrawingMargin(0);
    w.SetBackgroundWindow(nullptr);
    w.SetNeedsDisplayInRect(nullptr, true);
    Pump();
    EXPECT_EQ(w.PixelAt(f.x + dx + 35, f.y + dy + 25), empty);
}

TEST_F(WindowPaintTest, LockedNativeSizeLeavesTheSuspensionAsItWas)
{
    auto w = Make({1000, 800});
    ASSERT_TRUE(MoveWindow(w->GetSafeHwnd(), Rect::FromSize(20, 20, 160, 100)));
    w->HandleNativeSizeLocked(true);
    EXPECT_EQ(w->GetRedrawSuspensionCount(), 0);
    const GSFrame client = w->GetClientFrame(false);
    EXPECT_EQ(w->GetContentFrameRect().width, client.width);
    EXPECT_EQ(w->GetScreenClientRect().width, client.width);
}

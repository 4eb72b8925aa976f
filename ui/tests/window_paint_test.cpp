// Painting of the toolkit window: the native paint road, the update rectangle in content units,
// the order of content and overlay, and scrolling that repaints only what it uncovers.

#include "drawing/core/GSDrawing.h"
#include "foundation/object/GSNotificationCenter.h"
#include "ui/tests/ToolkitTestSupport.h"
#include "ui/tests/UIPictureFixtures.h"
#include "ui/toolkit/GSPaintBuffers.h"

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
        const std::int32_t x1 = std::min((GetContentSize().width + 9) / 10, std::int32_t(std::ceil((rect.x + rect.width) / 10)));
        const std::int32_t y1 = std::min((GetContentSize().height + 9) / 10, std::int32_t(std::ceil((rect.y + rect.height) / 10)));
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

class WindowPaintTest : public WindowTest
{
protected:
    std::unique_ptr<PaintedWindow> Make(GSTSize<std::int32_t> content, const Rect& frame = Rect{20, 20, 220, 170})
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
        const std::int32_t steps[][2] = {{5, 0}, {0, 7}, {-3, 4}, {11, -2}, {0, -5}, {9, 9}, {-1, 0}, {40, 3}, {2, 31}};
        for (const auto& step : steps) {
            const int before = w->contentCalls;
            w->ScrollBy(step[0], step[1]);
            Pump();
            EXPECT_GT(w->contentCalls, before);
            // Only the uncovered strip is asked for.
            const GSFrame frame = w->GetContentFrameRect();
            EXPECT_LE(w->lastUpdate.width * w->lastUpdate.height * zoom * zoom,
                      float((std::abs(step[0]) + 6) * frame.height + (std::abs(step[1]) + 6) * frame.width) * 1.0f);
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
        EXPECT_EQ(w->GetPaintRect(), (GSFrame{c.native.left, c.native.top, c.native.Width(), c.native.Height()}));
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

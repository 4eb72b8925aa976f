// The rubber-line loop, its 45° rule, its notifications, cancelling and feedback.

#include "drawing/core/GSDrawing.h"
#include "ui/cell/GSCellUserWindow.h"
#include "ui/tests/TrackingTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <string>

TEST(ConstrainTo45, EndMovesOntoTheNearestOfTheEightDirections)
{
    struct Case
    {
        GSTrackPoint end, expected;
    } cases[] = {
        {{100, 40}, {100, 0}},       {{100, 60}, {100, 100}},   {{-100, 60}, {-100, 100}},
        {{40, 100}, {0, 100}},       {{60, -100}, {100, -100}}, {{-30, -100}, {0, -100}},
        {{-80, -100}, {-100, -100}}, {{0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const GSTrackPoint r = ConstrainTo45({10, 20}, {10 + c.end.x, 20 + c.end.y});
        EXPECT_FLOAT_EQ(r.x, 10 + c.expected.x) << c.end.x << "," << c.end.y;
        EXPECT_FLOAT_EQ(r.y, 20 + c.expected.y) << c.end.x << "," << c.end.y;
    }
}

TEST_F(TrackingTest, LineFollowsThePointerAndShiftKeeps45Degrees)
{
    NotificationRecorder notes;
    QueueDrag({{50, 30}, {110, 40}});
    QueueDrag({{110, 70}}, kModifierShift);
    QueueRelease(110, 70);
    GSTrackPoint end{10, 10};
    const std::int16_t answer =
        TrackModalRubberLine(window, {10, 10}, end, identity, nullptr, kTrackSnap45, identity);
    EXPECT_EQ(answer, kTrackDone);
    // (100, 60) from the start with shift: the diagonal.
    EXPECT_NEAR(end.x, 110, 1e-3f);
    EXPECT_NEAR(end.y, 110, 1e-3f);
    EXPECT_EQ(notes.Count("GSEventBeginModalLoop"), 1);
    EXPECT_EQ(notes.Count("GSEventEndModalLoop"), 1);
    EXPECT_EQ(notes.entries.front().name, "GSEventBeginModalLoop");
    EXPECT_EQ(notes.entries.back().name, "GSEventEndModalLoop");
    ASSERT_EQ(notes.Count("RLineNotification"), 3);
    EXPECT_EQ(notes.Count("TwoRPointsNotification"), 3);
    const auto* last = notes.Last("RLineNotification");
    EXPECT_EQ(last->sender, static_cast<void*>(static_cast<GSWindow*>(window)));
    EXPECT_FLOAT_EQ(last->values[0], 10);
    EXPECT_NEAR(last->values[3], 110, 1e-3f);
}

TEST_F(TrackingTest, LineAnswersUnchangedCancelledAndEndPointOnly)
{
    {
        // A press and release without moving.
        QueueRelease(20, 20);
        GSTrackPoint end{20, 20};
        EXPECT_EQ(
            TrackModalRubberLine(window, {10, 10}, end, identity, nullptr, kTrackAnswerUnchanged, identity),
            kTrackUnchanged);
    }
    {
        // Escape during the drag: answer 1, the end keeps the last value the loop wrote.
        QueueDrag({{60, 50}});
        QueueKey(kKeyCodeEscape);
        QueueDrag({{90, 90}});
        QueueRelease(90, 90);
        GSTrackPoint end{10, 10};
        EXPECT_EQ(TrackModalRubberLine(window, {10, 10}, end, identity, nullptr, 0, identity),
                  kTrackCancelled);
        EXPECT_NEAR(end.x, 60, 1e-3f);
        FlushInputEvents();
    }
    {
        // A right press cancels as well.
        QueueDrag({{60, 50}});
        Queue(RightMouseDown, 60, 50, 0, kButtonLeft | kButtonRight);
        Queue(RightMouseUp, 60, 50, 0, kButtonLeft);
        QueueRelease(60, 50);
        GSTrackPoint end{10, 10};
        EXPECT_EQ(TrackModalRubberLine(window, {10, 10}, end, identity, nullptr, 0, identity),
                  kTrackCancelled);
        FlushInputEvents();
    }
    {
        // End point only: the document end and the invalid point; no line notification.
        NotificationRecorder notes;
        const GSDrawingMatrix toDocument = GSDrawingMatrix::MakeScale(2, 2);
        QueueDrag({{40, 30}});
        QueueRelease(40, 30);
        GSTrackPoint end{10, 10};
        EXPECT_EQ(
            TrackModalRubberLine(window, {10, 10}, end, identity, nullptr, kTrackEndPointOnly, toDocument),
            kTrackDone);
        EXPECT_EQ(notes.Count("RLineNotification"), 0);
        ASSERT_EQ(notes.Count("TwoRPointsNotification"), 1);
        const auto* n = notes.Last("TwoRPointsNotification");
        // The window point (40, 30) is (20, 15) in object coordinates, twice that in the document.
        EXPECT_NEAR(n->values[0], 40, 1e-3f);
        EXPECT_NEAR(n->values[1], 30, 1e-3f);
        EXPECT_TRUE(IsInvalidTrackPoint({n->values[2], n->values[3]}));
        EXPECT_NEAR(end.x, 20, 1e-3f);
    }
}

TEST_F(TrackingTest, LineFeedbackIsDrawnThroughTheDelegateInObjectCoordinates)
{
    RecordingFeedback feedback;
    const GSDrawingMatrix toWindow = GSDrawingMatrix::MakeTranslation(5, 0);
    QueueDrag({{50, 40}, {70, 40}});
    QueueRelease(70, 40);
    GSTrackPoint end{10, 10};
    EXPECT_EQ(TrackModalRubberLine(window, {10, 10}, end, toWindow, &feedback, 0, identity), kTrackDone);
    EXPECT_EQ(feedback.window, window);
    ASSERT_EQ(feedback.lines.size(), 2u);
    EXPECT_EQ(feedback.drawsWithDrawing, 0);
    EXPECT_NEAR(feedback.lines[0].end.x, 45, 1e-3f); // the window point less the translation
    EXPECT_NEAR(feedback.lines[1].end.x, 65, 1e-3f);
    EXPECT_FLOAT_EQ(feedback.lines[1].start.x, 10);
}

TEST_F(TrackingTest, LineWindowStateBitsAreRestoredAndIntegerFormRoundsDown)
{
    window->SetWindowStateFlags(window->GetWindowStateFlags() | 0x1000);
    QueueDrag({{31, 41}});
    QueueRelease(31, 41);
    GSTPoint<std::int32_t> end{5, 5};
    const GSDrawingMatrix half = GSDrawingMatrix::MakeScale(2, 2);
    EXPECT_EQ(TrackModalRubberLineInt(window, {5, 5}, end, identity, 0, half), kTrackDone);
    EXPECT_EQ(end.x, 15); // 15.5 rounded down
    EXPECT_EQ(end.y, 20);
    EXPECT_TRUE(window->GetWindowStateFlags() & 0x1000);
}

namespace {

// A window whose painting fills its content with one colour, as a document view would paint its
// content over the feedback's area.
class PaintedWindow : public ToolkitTestWindow
{
public:
    PaintedWindow() : ToolkitTestWindow(nullptr, {100, 100, 400, 300}) {}
    std::intptr_t WindowProc(std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) override
    {
        if (message != platform::msg::Paint)
            return ToolkitTestWindow::WindowProc(message, wParam, lParam);
        PaintWithScreenDrawing(GetSafeHwnd(), [](GSDrawing* drawing) {
            drawing->SetFillColor(GSColor::RGBWhite);
            drawing->FillRect({0, 0, 400, 300});
        });
        return 0;
    }
};

} // namespace

TEST_F(TrackingTest, ScreenFeedbackIsDrawnOverTheWindowAndErasedByRepainting)
{
    delete window;
    window = new PaintedWindow();
    window->SetSize({400, 300});
    window->Invalidate(nullptr, true);
    Pump();
    const platform::PixelSurface before = backend.Screenshot();
    const GSTrackRect frame{20, 20, 60, 40};
    const GSTrackPoint none = InvalidTrackPoint();
    DrawModalFeedback(window, identity, nullptr, frame, none, none, false, false);
    Pump();
    const platform::PixelSurface shown = backend.Screenshot();
    if (const char* dir = std::getenv("QM_TEST_TMP"))
        (void)platform::SavePixelSurfacePng(shown,
                                            std::string(dir) + "/tracking-screen-feedback.png"); // for a look
    // The frame's left edge changed on screen, the inside did not.
    const platform::Point edge = platform::ClientToScreen(window->GetSafeHwnd(), {20, 40});
    const platform::Point inside = platform::ClientToScreen(window->GetSafeHwnd(), {50, 40});
    EXPECT_NE(shown.Pixel(edge.x, edge.y), before.Pixel(edge.x, edge.y));
    EXPECT_EQ(shown.Pixel(inside.x, inside.y), before.Pixel(inside.x, inside.y));
    // Erased, the window shows what it showed before.
    EraseModalFeedback(window, identity, nullptr, frame, none, none);
    Pump();
    const platform::PixelSurface after = backend.Screenshot();
    for (std::int32_t y = 0; y < after.Height(); ++y) {
        for (std::int32_t x = 0; x < after.Width(); ++x) {
            if (after.Pixel(x, y) != before.Pixel(x, y)) {
                ADD_FAILURE() << "pixel " << x << "," << y << " not restored";
                return;
            }
        }
    }
}

namespace {

// A window painted through the toolkit's own paint road, white content; the feedback of kind 1 is
// drawn inside that painting by a delegate attached around the invalidation.
class RoadPaintedWindow : public ToolkitTestWindow
{
public:
    RoadPaintedWindow() : ToolkitTestWindow(nullptr, {100, 100, 400, 300}) {}
    void OnPaint() override { (void)OnNativePaint(this, false, true); }
    void DrawContent(GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        drawing->SetFillColor(GSColor::RGBWhite);
        drawing->FillRect(GSFloatRect{rect.x, rect.y, rect.width, rect.height});
    }
};

// A delegate already on the window: its content is blue.
class BlueContent : public GSWindowDelegate
{
public:
    std::int16_t DrawContent(GSWindow*, GSDrawing* drawing, const GSWindowFloatRect& rect) override
    {
        drawing->SetFillColor(GSColor(GSColor::kRGB, 0, 0, 255, 255, 0));
        drawing->FillRect(GSFloatRect{rect.x, rect.y, rect.width, rect.height});
        return 1;
    }
};

class DefaultInWindowFeedback : public RecordingFeedback
{
public:
    DefaultInWindowFeedback() { kind = kFeedbackInWindow; }
    bool DrawsDefaultFeedback() override { return true; }
};

std::uint32_t ClientPixel(GSWindow* w, std::int32_t x, std::int32_t y)
{
    std::uint32_t p = 0;
    (void)platform::ReadWindowPixels(w->GetNativeWindow()->GetSafeHwnd(),
                                     platform::Rect::FromSize(x, y, 1, 1),
                                     platform::PixelBuffer{&p, 1, 1, 1});
    return p & 0xFFFFFFu;
}

} // namespace

TEST_F(TrackingTest, InWindowFeedbackIsPaintedOverTheContentAndGoesWithTheNextPaint)
{
    for (const bool withPreviousDelegate : {false, true}) {
        SCOPED_TRACE(withPreviousDelegate ? "over a delegate's content" : "over the window's content");
        auto* painted = new RoadPaintedWindow();
        painted->SetScrollBars(0);
        painted->SetSize({300, 200});
        BlueContent blue;
        if (withPreviousDelegate)
            blue.Attach(painted, false);
        painted->SetNeedsDisplayInRect(nullptr, true);
        Pump();
        const std::uint32_t content = withPreviousDelegate ? 0x0000FFu : 0xFFFFFFu;
        ASSERT_EQ(ClientPixel(painted, 20, 40), content);

        DefaultInWindowFeedback feedback;
        const GSTrackRect frame{20, 20, 60, 40};
        const GSTrackPoint none = InvalidTrackPoint();
        DrawModalFeedback(painted, identity, &feedback, frame, none, none, false, false);
        Pump();
        // The frame is drawn over the content (which the previous delegate or the window drew),
        // the feedback delegate was asked to draw, and the window's delegate is the one before.
        EXPECT_NE(ClientPixel(painted, 20, 40), content);
        EXPECT_EQ(ClientPixel(painted, 50, 40), content);
        EXPECT_EQ(feedback.drawsWithDrawing, 1);
        EXPECT_EQ(painted->GetDelegate(), withPreviousDelegate ? &blue : nullptr);

        // A plain repaint of the area takes it away.
        EraseModalFeedback(painted, identity, &feedback, frame, none, none);
        Pump();
        EXPECT_EQ(ClientPixel(painted, 20, 40), content);
        if (withPreviousDelegate)
            blue.Detach(painted);
        delete painted;
    }
}

TEST_F(TrackingTest, RubberLineDelegateBoundsAndLoop)
{
    GSModalRuberLineDelegate line;
    EXPECT_EQ(line.GetFeedbackKind(), ModalDrawDelegate::kFeedbackInWindow);
    EXPECT_EQ(line.style.dashMask, 0x5555);
    // A point has no extent; a line grows by one device pixel (a hairline) or by its width.
    UpdateDelegateLine(&line, {10, 10}, {10, 10});
    EXPECT_FLOAT_EQ(line.GetBounds().width, 0);
    UpdateDelegateLine(&line, {30, 20}, {10, 10});
    EXPECT_FLOAT_EQ(line.rect.x, 10);
    EXPECT_FLOAT_EQ(line.rect.width, 20);
    GSTrackRect b = line.GetBounds();
    EXPECT_FLOAT_EQ(b.x, 9);
    EXPECT_FLOAT_EQ(b.width, 22);
    line.style = GSLineStyle::ConstructWithWidth(3, GSLineStyle::kSolidMask);
    b = line.GetBounds();
    EXPECT_FLOAT_EQ(b.y, 7);
    EXPECT_FLOAT_EQ(b.height, 16);

    // The loop runs with it (the window paints the line); the end follows the pointer.
    NotificationRecorder notes;
    QueueDrag({{60, 50}, {80, 70}});
    QueueRelease(80, 70);
    GSTrackPoint end{10, 10};
    EXPECT_EQ(TrackModalRubberLine(window, {10, 10}, end, identity, &line, 0, identity), kTrackDone);
    EXPECT_FLOAT_EQ(end.x, 80);
    EXPECT_FLOAT_EQ(end.y, 70);
    EXPECT_EQ(line.window, window);
    EXPECT_EQ(notes.Count("RLineNotification"), 2); // the line loop takes every move
}

namespace {

// Records the cursor level in effect while it is asked to draw.
class CursorWatch : public RecordingFeedback
{
public:
    void Draw(GSDrawing* drawing, std::int16_t flag) override
    {
        cursors.push_back(GetTopCursor());
        RecordingFeedback::Draw(drawing, flag);
    }
    std::vector<std::int16_t> cursors;
};

} // namespace

TEST_F(TrackingTest, LoopsShowTheirCursorUnlessToldToKeepTheCallers)
{
    const std::int16_t before = GetTopCursor();
    for (std::uint32_t options : {0u, std::uint32_t(kTrackKeepCursor)}) {
        CursorWatch watch;
        QueueDrag({{40, 30}});
        QueueRelease(40, 30);
        GSTrackPoint end{10, 10};
        EXPECT_EQ(TrackModalRubberLine(window, {10, 10}, end, identity, &watch, options, identity),
                  kTrackDone);
        ASSERT_EQ(watch.cursors.size(), 1u);
        EXPECT_EQ(watch.cursors[0], options ? before : 3) << options;
        EXPECT_EQ(GetTopCursor(), before) << options;
    }
}

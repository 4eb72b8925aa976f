// Resizing a rectangle by a handle in the modal loop: edge and scale modes, proportions, mirrored
// rectangles, refused handles, cancelling, the delegate's constraints and the notifications.

#include "ui/tests/TrackingTestSupport.h"
#include "ui/tracking/GSRectResizeTracker.h"

#include <cmath>

namespace {

// The object sits 100 pixels right and down in the window, so that pointer positions to the left
// and above the rectangle stay inside the window.
const GSDrawingMatrix kPlaced = GSDrawingMatrix::MakeTranslation(100, 100);

} // namespace

TEST(RectHandles, HitTestOppositeAndPoints)
{
    const GSTrackRect r{0, 0, 100, 50};
    EXPECT_EQ(HitTestRectHandles(r, {0, 0}, 5), kHandleLeft | kHandleTop);
    EXPECT_EQ(HitTestRectHandles(r, {98, 52}, 5), kHandleRight | kHandleBottom);
    EXPECT_EQ(HitTestRectHandles(r, {51, 1}, 5), kHandleCentreX | kHandleTop);
    EXPECT_EQ(HitTestRectHandles(r, {0, 24}, 5), kHandleLeft | kHandleCentreY);
    EXPECT_EQ(HitTestRectHandles(r, {30, 12}, 5), 0u);
    for (std::int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(RectHandleIndex(RectHandleFlags(i)), i);
    EXPECT_EQ(OppositeRectHandle(RectHandleFlags(0)), RectHandleFlags(2));
    EXPECT_EQ(OppositeRectHandle(RectHandleFlags(7)), RectHandleFlags(5));
    EXPECT_EQ(OppositeRectHandle(RectHandleFlags(4)), RectHandleFlags(6));
    const GSTrackPoint p = RectHandlePoint(r, RectHandleFlags(5), {-1, -1});
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 25);
}

TEST(RectHandles, ProportionalConstrainKeepsTheSmallerMovementAndTheAlignedCoordinate)
{
    struct Case
    {
        std::int16_t aligned;
        GSTrackPoint pointer, expected;
    } cases[] = {
        {0, {150, 100}, {200, 100}}, // |dx| > |dy|: y decides
        {0, {60, 100}, {60, 30}},    // |dx| <= |dy|: x decides
        {0, {-150, 100}, {-200, 100}},
        {2, {60, 100}, {200, 100}}, // y aligned: x follows although it moved less
        {1, {150, 100}, {150, 75}}, // x aligned
        {0, {150, 0}, {150, 0}},    // no vertical movement: nothing to derive from
    };
    for (const Case& c : cases) {
        GSTrackPoint p = c.pointer;
        ProportionalConstrain(c.aligned, {0, 0}, {100, 50}, p);
        EXPECT_FLOAT_EQ(p.x, c.expected.x) << c.pointer.x << "," << c.pointer.y << " g" << c.aligned;
        EXPECT_FLOAT_EQ(p.y, c.expected.y) << c.pointer.x << "," << c.pointer.y << " g" << c.aligned;
    }
}

TEST_F(TrackingTest, RectResizeModes)
{
    struct Case
    {
        const char* what;
        GSTrackPoint anchor;
        GSTrackPoint pointer;
        std::uint32_t options;
        std::uint32_t modifiers;
        GSTrackPoint centre;
        GSTrackRect expected;
    } cases[] = {
        {"edge", {0, 0}, {150, 100}, 0, 0, InvalidTrackPoint(), {0, 0, 150, 100}},
        {"proportional", {0, 0}, {150, 100}, kTrackProportional, 0, InvalidTrackPoint(), {0, 0, 200, 100}},
        {"shift makes it proportional",
         {0, 0},
         {150, 100},
         0,
         kModifierShift,
         InvalidTrackPoint(),
         {0, 0, 200, 100}},
        {"shift frees it",
         {0, 0},
         {150, 100},
         kTrackProportionalUnlessShift,
         kModifierShift,
         InvalidTrackPoint(),
         {0, 0, 150, 100}},
        {"never proportional",
         {0, 0},
         {150, 100},
         kTrackNeverProportional | kTrackProportional,
         kModifierShift,
         InvalidTrackPoint(),
         {0, 0, 150, 100}},
        {"mirrored, orientation kept",
         {0, 0},
         {-50, 20},
         kTrackKeepOrientation,
         0,
         InvalidTrackPoint(),
         {0, 0, -50, 20}},
        {"mirrored, normalised", {0, 0}, {-50, 20}, 0, 0, InvalidTrackPoint(), {-50, 0, 50, 20}},
        {"scaled about a centre", {0, 0}, {150, 75}, kTrackAboutCentre, 0, {50, 25}, {-50, -25, 200, 100}},
        // The pointer is first held to the proportions from the anchor: (120, 60), factors 1.4.
        {"scaled, proportional",
         {0, 0},
         {150, 60},
         kTrackAboutCentre | kTrackProportional,
         0,
         {50, 25},
         {-20, -10, 140, 70}},
        {"scaled about an off-centre point",
         {0, 0},
         {150, 75},
         kTrackAboutCentre,
         0,
         {50, 0},
         {-50, 0, 200, 75}},
        {"side middle moves one axis",
         {0, 25},
         {150, 40},
         kTrackProportional,
         0,
         InvalidTrackPoint(),
         {0, 0, 150, 50}},
        {"side middle, proportional edges",
         {0, 25},
         {200, 40},
         kTrackProportional | kTrackProportionalEdges,
         0,
         InvalidTrackPoint(),
         {0, -25, 200, 100}},
        {"side middle, proportional edges, crossing",
         {100, 25},
         {-100, 40},
         kTrackProportional | kTrackProportionalEdges,
         0,
         InvalidTrackPoint(),
         {-100, -25, 200, 100}},
    };
    for (const Case& c : cases) {
        const GSTrackPoint w{c.pointer.x + 100, c.pointer.y + 100};
        QueueDrag({{w.x, w.y}}, c.modifiers);
        Queue(LeftMouseUp, w.x, w.y, c.modifiers, 0);
        GSTrackRect rect{0, 0, 100, 50};
        const std::int16_t answer =
            TrackModalRectResize(window, c.anchor, rect, identity, nullptr, c.options, kPlaced, c.centre);
        EXPECT_EQ(answer, kTrackDone) << c.what;
        EXPECT_FLOAT_EQ(rect.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(rect.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(rect.width, c.expected.width) << c.what;
        EXPECT_FLOAT_EQ(rect.height, c.expected.height) << c.what;
        FlushInputEvents();
    }
}

TEST_F(TrackingTest, RectResizeRefusesHandlesWithoutAnAxis)
{
    NotificationRecorder notes;
    {
        // Width 0 anchored at a corner: only the height follows, in scale mode too.
        for (std::uint32_t options : {0u, std::uint32_t(kTrackAboutCentre)}) {
            QueueDrag({{180, 190}});
            QueueRelease(180, 190);
            GSTrackRect rect{0, 0, 0, 50};
            EXPECT_EQ(TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, options, kPlaced,
                                           InvalidTrackPoint()),
                      kTrackDone);
            EXPECT_FLOAT_EQ(rect.width, 0) << options;
            EXPECT_NE(rect.height, 50) << options;
            FlushInputEvents();
        }
    }
    notes.entries.clear();
    // Width and height 0: refused before any loop starts.
    GSTrackRect rect{10, 10, 0, 0};
    EXPECT_EQ(
        TrackModalRectResize(window, {10, 10}, rect, identity, nullptr, 0, kPlaced, InvalidTrackPoint()),
        kTrackCancelled);
    EXPECT_EQ(notes.Count("GSEventBeginModalLoop"), 0);
    // The anchor in the middle of the rectangle names no side: refused as well.
    GSTrackRect inner{0, 0, 100, 50};
    EXPECT_EQ(
        TrackModalRectResize(window, {50, 25}, inner, identity, nullptr, 0, kPlaced, InvalidTrackPoint()),
        kTrackCancelled);
}

TEST_F(TrackingTest, RectResizeCancelsAndAnswersUnchanged)
{
    {
        // Escape: answer 1, the rectangle keeps the last value the loop wrote.
        QueueDrag({{200, 200}});
        QueueKey(kKeyCodeEscape);
        QueueDrag({{260, 260}});
        QueueRelease(260, 260);
        GSTrackRect rect{0, 0, 100, 50};
        EXPECT_EQ(
            TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, 0, kPlaced, InvalidTrackPoint()),
            kTrackCancelled);
        EXPECT_FLOAT_EQ(rect.width, 100);
        EXPECT_FLOAT_EQ(rect.height, 100);
        FlushInputEvents();
    }
    {
        // The right button cancels.
        QueueDrag({{200, 200}});
        Queue(RightMouseDown, 200, 200, 0, kButtonLeft | kButtonRight);
        Queue(RightMouseUp, 200, 200, 0, kButtonLeft);
        QueueRelease(200, 200);
        GSTrackRect rect{0, 0, 100, 50};
        EXPECT_EQ(
            TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, 0, kPlaced, InvalidTrackPoint()),
            kTrackCancelled);
        FlushInputEvents();
    }
    {
        // A drag that stays within the drag distance counts as cancelled under its bit.
        QueueDrag({{201, 151}});
        QueueRelease(201, 151);
        GSTrackRect rect{0, 0, 100, 50};
        EXPECT_EQ(TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, kTrackSmallDragCancels,
                                       kPlaced, InvalidTrackPoint()),
                  kTrackCancelled);
        FlushInputEvents();
    }
    {
        // Released where it started: nothing changed.
        QueueRelease(200, 150);
        GSTrackRect rect{0, 0, 100, 50};
        EXPECT_EQ(TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, kTrackAnswerUnchanged,
                                       kPlaced, InvalidTrackPoint()),
                  kTrackUnchanged);
    }
}

namespace {

// Keeps the rectangle at most 80 wide, and records what the loop hands it.
class WidthLimit : public RecordingFeedback
{
public:
    void Constrain(GSTrackPoint first, GSTrackPoint second) override
    {
        anchors.push_back(first);
        tolerances.push_back(second.x);
        flags.push_back(handleFlags);
        rect.width = std::min(rect.width, 80.0f);
    }
    std::vector<GSTrackPoint> anchors;
    std::vector<float> tolerances;
    std::vector<std::uint32_t> flags;
};

std::vector<std::int32_t> g_tipHandles;
std::vector<GSTrackRect> g_tipRects;
int g_tipHides = 0;

} // namespace

TEST_F(TrackingTest, RectResizeDelegateConstrainsAndNotificationsCarryDocumentValues)
{
    NotificationRecorder notes;
    WidthLimit limit;
    GSTrackToolTipHooks hooks;
    hooks.showRect = [](std::int32_t handle, const GSTrackRect& r, GSWindow*) {
        g_tipHandles.push_back(handle);
        g_tipRects.push_back(r);
    };
    hooks.hide = [] { ++g_tipHides; };
    SetTrackToolTipHooks(hooks);
    const GSDrawingMatrix placedAndScaled = GSDrawingMatrix::MakeScale(2, 2) * kPlaced;
    // Object (0, 0) is window (100, 100); object (60, 40) is window (220, 180). The loop takes
    // the last of the queued drags.
    QueueDrag({{180, 160}, {220, 180}});
    QueueRelease(220, 180);
    GSTrackRect rect{0, 0, 50, 20};
    EXPECT_EQ(TrackModalRectResize(window, {0, 0}, rect, identity, &limit, kTrackShowToolTip, placedAndScaled,
                                   InvalidTrackPoint()),
              kTrackDone);
    SetTrackToolTipHooks({});
    EXPECT_FLOAT_EQ(rect.width, 60) << "below the limit";
    EXPECT_FLOAT_EQ(rect.height, 40);
    ASSERT_EQ(limit.anchors.size(), 1u);
    EXPECT_FLOAT_EQ(limit.tolerances[0], 0.25f * 40);
    EXPECT_EQ(limit.flags[0], kHandleLeft | kHandleTop);
    ASSERT_EQ(limit.rects.size(), 1u); // drawn at each change (kind 2)
    EXPECT_FLOAT_EQ(limit.rects[0].width, 60);
    const auto* n = notes.Last("RRectNotification");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(notes.Count("RRectNotification"), 1);
    EXPECT_FLOAT_EQ(n->values[0], 100); // document origin
    EXPECT_FLOAT_EQ(n->values[2], 120); // width scaled by 2
    EXPECT_FLOAT_EQ(n->values[3], 80);
    ASSERT_EQ(g_tipHandles.size(), 1u);
    EXPECT_EQ(g_tipHandles[0], 2); // the moving handle: bottom-right
    EXPECT_EQ(g_tipHides, 1);
    FlushInputEvents();

    // Past the limit the delegate's rectangle wins.
    WidthLimit limit2;
    QueueDrag({{400, 180}});
    QueueRelease(400, 180);
    GSTrackRect wide{0, 0, 50, 20};
    EXPECT_EQ(TrackModalRectResize(window, {0, 0}, wide, identity, &limit2, 0, placedAndScaled,
                                   InvalidTrackPoint()),
              kTrackDone);
    EXPECT_FLOAT_EQ(wide.width, 80);
}

TEST_F(TrackingTest, RectResizeIntegerFormRoundsOutward)
{
    const GSDrawingMatrix half = GSDrawingMatrix::MakeScale(0.5, 0.5);
    // Window (61, 41) is (122, 82) in the rectangle's space at half scale.
    QueueDrag({{61, 41}});
    QueueRelease(61, 41);
    GSTRect<std::int32_t> rect{10, 10, 20, 20};
    EXPECT_EQ(TrackModalRectResizeInt(window, {10, 10}, rect, half, nullptr, 0), kTrackDone);
    EXPECT_EQ(rect.x, 10);
    EXPECT_EQ(rect.width, 112);
    EXPECT_EQ(rect.height, 72);
}

namespace {

// Aligns document points to a grid of 10 and reports both coordinates aligned.
std::int16_t AlignToTen(GSWindow*, GSTrackPoint& p, const GSEvent&, std::int32_t)
{
    p.x = std::round(p.x / 10) * 10;
    p.y = std::round(p.y / 10) * 10;
    return 3;
}

} // namespace

TEST_F(TrackingTest, RectResizeAlignsFreeDragsAndClampsToTheVisibleArea)
{
    {
        // A free drag is aligned in document coordinates; without alignment bit it stays raw.
        SetTrackAlignmentHook(AlignToTen);
        for (std::uint32_t options : {0u, std::uint32_t(kTrackNoAlignment)}) {
            QueueDrag({{243, 187}});
            QueueRelease(243, 187);
            GSTrackRect rect{0, 0, 100, 50};
            EXPECT_EQ(TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, options, kPlaced,
                                           InvalidTrackPoint()),
                      kTrackDone);
            EXPECT_FLOAT_EQ(rect.width, options ? 143 : 140) << options;
            EXPECT_FLOAT_EQ(rect.height, options ? 87 : 90) << options;
            FlushInputEvents();
        }
        SetTrackAlignmentHook(nullptr);
    }
    {
        // Beyond the window's right edge (its client area is 600 wide) the pointer is held to the
        // visible area.
        {
            QueueDrag({{820, 150}});
            QueueRelease(820, 150);
            GSTrackRect rect{0, 0, 100, 50};
            EXPECT_EQ(TrackModalRectResize(window, {0, 0}, rect, identity, nullptr, 0, kPlaced,
                                           InvalidTrackPoint()),
                      kTrackDone);
            EXPECT_FLOAT_EQ(rect.width, 500);
            EXPECT_FLOAT_EQ(rect.height, 50);
            FlushInputEvents();
        }
    }
}

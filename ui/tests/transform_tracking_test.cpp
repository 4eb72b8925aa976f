// Rotation (mouse and gesture), distortion and skew loops: snapping, cancelling, the convexity
// rule, the 49% limit of constrained corners and the centre-keeping skew.

#include "ui/tests/TrackingTestSupport.h"
#include "ui/tracking/GSTransformTracker.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// R = (0, 0, 100, 50) placed at (100, 100): its document corners are (100, 100), (200, 100),
// (200, 150) and (100, 150); the view is the identity, so window and document coordinates agree.
const GSTrackRect kR{0, 0, 100, 50};
const GSDrawingMatrix kPlaced = GSDrawingMatrix::MakeTranslation(100, 100);

GSTrackPoint Map(const GSDrawingMatrix& m, GSTrackPoint p)
{
    return TransformPointByMatrix(p, m);
}

void ExpectPoint(GSTrackPoint actual, GSTrackPoint expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-2f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-2f) << what;
}

class TransformTrackingTest : public TrackingTest
{
protected:
    void PressLeft() { GetCurrentEventRecord().buttons = kButtonLeft; }
    void QueueGesture(std::int16_t phase, float degrees, std::uint32_t modifiers = 0)
    {
        GSEvent e;
        InitEventOfKind(e, Gesture);
        e.deviceOrPhase = phase;
        e.deltaX = degrees;
        e.modifiers = modifiers;
        SetWaitingForInputEvent(true);
        (void)DispatchEvent(nullptr, e, kDispatchGestureAtOnce); // only queues while waiting
        SetWaitingForInputEvent(false);
    }
};

} // namespace

TEST(TransformAngles, MatrixRotationAngleAndSnapping)
{
    for (double a : {0.0, 0.3, -0.7, 2.5, -3.0})
        EXPECT_NEAR(MatrixRotationAngle(GSDrawingMatrix::MakeRotation(a)), a, 1e-9) << a;
    EXPECT_NEAR(SnapTotalAngle(1.064, 0, kPi / 4), kPi / 4, 1e-9);
    EXPECT_NEAR(SnapTotalAngle(1.064, 0.2, kPi / 4) + 0.2, kPi / 2, 1e-9); // the total snaps
    EXPECT_NEAR(SnapTotalAngle(0.5, 0, kPi / 2), 0, 1e-9);
}

TEST_F(TransformTrackingTest, RotationFollowsThePointerAndSnapsTheTotalAngle)
{
    // The object starts turned by 10°; with shift the total angle lands on the step.
    const GSDrawingMatrix turned = GSDrawingMatrix::MakeRotation(10 * kPi / 180) * kPlaced;
    struct Case
    {
        const char* what;
        std::uint32_t options, modifiers;
        double step; // 0: no snapping
    } cases[] = {
        {"free", kTrackSnap45, 0, 0},
        {"45° with shift", kTrackSnap45, kModifierShift, kPi / 4},
        {"90° with shift", kTrackSnap90, kModifierShift, kPi / 2},
        {"shift without a snapping bit", 0, kModifierShift, 0},
    };
    for (const Case& c : cases) {
        NotificationRecorder notes;
        RecordingFeedback feedback;
        const GSTrackPoint centre{50, 25}, start{50, 75};
        const GSTrackPoint dc = Map(turned, centre), ds = Map(turned, start);
        // The pointer 61° on from the start, seen from the centre.
        const double a0 = std::atan2(double(ds.x - dc.x), double(ds.y - dc.y)) + 61 * kPi / 180;
        const float px = dc.x + float(60 * std::sin(a0)), py = dc.y + float(60 * std::cos(a0));
        PressLeft();
        QueueDrag({{px, py}}, c.modifiers);
        QueueRelease(px, py);
        double angle = 0;
        EXPECT_EQ(
            TrackModalRotation(window, kR, centre, start, angle, identity, turned, &feedback, c.options),
            kTrackDone)
            << c.what;
        const double total = angle + 10 * kPi / 180;
        if (c.step == 0) {
            EXPECT_NEAR(angle, 61 * kPi / 180, 0.02) << c.what;
        } else {
            const double steps = total / c.step;
            EXPECT_NEAR(steps, std::round(steps), 1e-6) << c.what;
        }
        const auto* n = notes.Last("RAngleNotification");
        ASSERT_NE(n, nullptr) << c.what;
        EXPECT_NEAR(n->angle, angle, 1e-9) << c.what;
        // The delegate's matrix is the new placement: the centre stays, the object turned.
        ASSERT_FALSE(feedback.matrices.empty());
        ExpectPoint(Map(feedback.matrices.back(), centre), dc, c.what);
        EXPECT_NEAR(MatrixRotationAngle(feedback.matrices.back()), std::remainder(total, 2 * kPi), 1e-4)
            << c.what;
        FlushInputEvents();
    }
}

TEST_F(TransformTrackingTest, RotationCancelsOnTheOtherButtonAndOnEscape)
{
    for (int way = 0; way < 2; ++way) {
        NotificationRecorder notes;
        PressLeft();
        QueueDrag({{220, 170}});
        if (way == 0) {
            Queue(RightMouseDown, 220, 170, 0, kButtonLeft | kButtonRight);
            Queue(RightMouseUp, 220, 170, 0, kButtonLeft);
        } else {
            QueueKey(kKeyCodeEscape);
        }
        QueueRelease(220, 170);
        double angle = 0;
        EXPECT_EQ(TrackModalRotation(window, kR, {50, 25}, {50, 75}, angle, identity, kPlaced, nullptr, 0),
                  kTrackCancelled)
            << way;
        EXPECT_EQ(notes.Count("GSEventEndModalLoop"), 1);
        FlushInputEvents();
    }
}

TEST_F(TransformTrackingTest, GestureRotationSumsDegreesTimesSpeed)
{
    NotificationRecorder notes;
    QueueGesture(kGestureRotate, 20);
    QueueGesture(kGestureRotate, 15);
    QueueGesture(kGestureEnd, 0);
    double angle = 0;
    EXPECT_EQ(TrackGestureRotation(window, kR, {50, 25}, angle, identity, kPlaced, nullptr, 0, 2.0f),
              kTrackDone);
    EXPECT_NEAR(angle, 70 * kPi / 180, 1e-6);
    ASSERT_EQ(notes.Count("RAngleNotification"), 2);
    EXPECT_NEAR(notes.Last("RAngleNotification")->angle, 70 * kPi / 180, 1e-6);
    FlushInputEvents();

    // Snapped to 45° with shift; Escape ends with a cancel.
    QueueGesture(kGestureRotate, 30, kModifierShift);
    QueueGesture(kGestureEnd, 0);
    EXPECT_EQ(
        TrackGestureRotation(window, kR, {50, 25}, angle, identity, kPlaced, nullptr, kTrackSnap45, 1.0f),
        kTrackDone);
    EXPECT_NEAR(angle, kPi / 4, 1e-6);
    QueueGesture(kGestureRotate, 30);
    QueueKey(kKeyCodeEscape);
    EXPECT_EQ(TrackGestureRotation(window, kR, {50, 25}, angle, identity, kPlaced, nullptr, 0, 1.0f),
              kTrackCancelled);
}

TEST_F(TransformTrackingTest, DistortionCornersFreeAndConstrained)
{
    {
        // Free corner: the bottom-right corner goes to the pointer.
        QueueDrag({{220, 170}});
        QueueRelease(220, 170);
        GSDrawingMatrix out;
        EXPECT_EQ(TrackModalDistortion(window, kR, 2, out, identity, kPlaced, nullptr, 0), kTrackDone);
        ExpectPoint(Map(out, {100, 50}), {220, 170}, "moved corner");
        ExpectPoint(Map(out, {0, 0}), {100, 100}, "other corner");
        ExpectPoint(Map(out, {0, 50}), {100, 150}, "other corner");
        FlushInputEvents();
    }
    {
        // Constrained (shift without bit 0): the corner slides along the nearer side and its
        // neighbour slides the other way.
        QueueDrag({{230, 152}}, kModifierShift);
        Queue(LeftMouseUp, 230, 152, kModifierShift, 0);
        GSDrawingMatrix out;
        EXPECT_EQ(TrackModalDistortion(window, kR, 2, out, identity, kPlaced, nullptr, 0), kTrackDone);
        ExpectPoint(Map(out, {100, 50}), {230, 150}, "constrained corner");
        ExpectPoint(Map(out, {0, 50}), {70, 150}, "neighbour");
        FlushInputEvents();
    }
    {
        // A constrained corner travels at most 49% of the way to its neighbour; with bit 0 the
        // corners are constrained without shift.
        QueueDrag({{60, 151}});
        QueueRelease(60, 151);
        GSDrawingMatrix out;
        EXPECT_EQ(TrackModalDistortion(window, kR, 2, out, identity, kPlaced, nullptr, kTrackProportional),
                  kTrackDone);
        ExpectPoint(Map(out, {100, 50}), {151, 150}, "limited corner");
        ExpectPoint(Map(out, {0, 50}), {149, 150}, "neighbour");
        FlushInputEvents();
    }
}

TEST_F(TransformTrackingTest, DistortionKeepsTheLastConvexShapeAndRefusesAConcaveEnd)
{
    NotificationRecorder notes;
    {
        // Across the opposite diagonal the corner stays at its last usable point.
        QueueDrag({{220, 170}});
        QueueKey('x'); // keeps the two drags apart (moves queued back to back are taken as one)
        QueueDrag({{120, 110}});
        QueueRelease(120, 110);
        GSDrawingMatrix out;
        EXPECT_EQ(TrackModalDistortion(window, kR, 2, out, identity, kPlaced, nullptr, 0), kTrackDone);
        ExpectPoint(Map(out, {100, 50}), {220, 170}, "last usable corner");
        FlushInputEvents();
    }
    {
        // A side dragged onto the opposite one flattens the outline: released there, the loop
        // refuses.
        const GSDrawingMatrix before = GSDrawingMatrix::MakeScale(3, 3);
        GSDrawingMatrix out = before;
        QueueDrag({{100, 125}});
        QueueRelease(100, 125);
        const std::int16_t top = GetTopCursor();
        EXPECT_EQ(TrackModalDistortion(window, kR, 5, out, identity, kPlaced, nullptr, 0), kTrackCancelled);
        EXPECT_TRUE(out.IsEqual(before)); // nothing handed back
        EXPECT_EQ(GetTopCursor(), top);
        FlushInputEvents();
    }
    {
        // A constrained side moves along or across itself, whichever line the pointer is nearer.
        QueueDrag({{240, 130}}, kModifierShift);
        Queue(LeftMouseUp, 240, 130, kModifierShift, 0);
        GSDrawingMatrix out;
        EXPECT_EQ(TrackModalDistortion(window, kR, 5, out, identity, kPlaced, nullptr, 0), kTrackDone);
        ExpectPoint(Map(out, {100, 0}), {240, 100}, "side moved across");
        ExpectPoint(Map(out, {100, 50}), {240, 150}, "side moved across");
        FlushInputEvents();
    }
    // Escape cancels.
    QueueDrag({{220, 170}});
    QueueKey(kKeyCodeEscape);
    QueueRelease(220, 170);
    GSDrawingMatrix out;
    EXPECT_EQ(TrackModalDistortion(window, kR, 2, out, identity, kPlaced, nullptr, 0), kTrackCancelled);
    EXPECT_GE(notes.Count("TwoRPointsNotification"), 2);
}

TEST_F(TransformTrackingTest, SkewMovesOneSideOrBothAboutTheCentre)
{
    struct Case
    {
        const char* what;
        GSTrackPoint press, pointer;
        std::uint32_t options;
        GSTrackPoint centre;
        GSTrackPoint topLeft, bottomLeft; // document points of R's (0, 0) and (0, 50)
    } cases[] = {
        {"top side", {50, 0}, {170, 80}, 0, InvalidTrackPoint(), {120, 100}, {100, 150}},
        {"top side about the centre",
         {50, 0},
         {170, 80},
         kTrackAboutCentre,
         InvalidTrackPoint(),
         {120, 100},
         {80, 150}},
        {"bottom side about a centre a fifth down",
         {50, 50},
         {170, 200},
         kTrackAboutCentre,
         {50, 10},
         {95, 100},
         {120, 150}},
        {"left side moves vertically", {0, 25}, {40, 140}, 0, InvalidTrackPoint(), {100, 115}, {100, 165}},
        {"corner nearer the top line", {5, 1}, {130, 60}, 0, InvalidTrackPoint(), {130, 100}, {100, 150}},
        {"corner nearer the left line", {1, 5}, {130, 60}, 0, InvalidTrackPoint(), {100, 60}, {100, 110}},
    };
    for (const Case& c : cases) {
        PressLeft();
        QueueDrag({{c.pointer.x, c.pointer.y}});
        QueueRelease(c.pointer.x, c.pointer.y);
        GSDrawingMatrix out;
        EXPECT_EQ(TrackModalSkew(window, kR, c.centre, c.press, out, identity, kPlaced, nullptr, c.options),
                  kTrackDone)
            << c.what;
        ExpectPoint(Map(out, {0, 0}), c.topLeft, c.what);
        ExpectPoint(Map(out, {0, 50}), c.bottomLeft, c.what);
        FlushInputEvents();
    }
}

TEST_F(TransformTrackingTest, SkewRefusesACentreBeyondTheSidesAndCancels)
{
    NotificationRecorder notes;
    GSDrawingMatrix out;
    // The centre below the bottom side: the opposite side would have to move the same way.
    EXPECT_EQ(
        TrackModalSkew(window, kR, {50, 70}, {50, 0}, out, identity, kPlaced, nullptr, kTrackAboutCentre),
        kTrackCancelled);
    EXPECT_EQ(notes.Count("GSEventBeginModalLoop"), 0);
    // Escape: answer 1, the last matrix handed back.
    PressLeft();
    QueueDrag({{170, 80}});
    QueueKey(kKeyCodeEscape);
    QueueRelease(170, 80);
    EXPECT_EQ(TrackModalSkew(window, kR, InvalidTrackPoint(), {50, 0}, out, identity, kPlaced, nullptr, 0),
              kTrackCancelled);
    ExpectPoint(Map(out, {0, 0}), {120, 100}, "last matrix");
    FlushInputEvents();
    // Tracking the right button: the right drag skews, a left press cancels.
    GetCurrentEventRecord().buttons = kButtonRight;
    Queue(RightMouseDragged, 170, 80, 0, kButtonRight);
    Queue(LeftMouseDown, 170, 80, 0, kButtonRight | kButtonLeft);
    Queue(RightMouseUp, 170, 80, 0, kButtonLeft);
    EXPECT_EQ(TrackModalSkew(window, kR, InvalidTrackPoint(), {50, 0}, out, identity, kPlaced, nullptr, 0),
              kTrackCancelled);
}

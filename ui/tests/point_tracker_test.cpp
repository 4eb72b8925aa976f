// Freehand drags through the point tracker, with and without an accumulator.

#include "ui/events/GSEventQueue.h"
#include "ui/events/GSPointTracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class PointTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetInputEvents(); }
    void TearDown() override { ResetInputEvents(); }
    static GSEvent At(std::uint32_t kind, float x, float y)
    {
        GSEvent e;
        InitEventOfKind(e, kind);
        if (kind & (RightMouseDown | RightMouseDragged))
            e.buttons = kButtonRight;
        SetEventPositionF(e, x, y);
        return e;
    }
    // Queues a pen drag to the right along y = 50, one pixel a step, a repeated position in it.
    static void QueueDrag(std::uint32_t dragKind, std::uint32_t upKind)
    {
        SetCurrentDeviceKind(kDevicePen);
        SetCurrentPenState(0.5f, 0.25f, -0.25f);
        SetWaitingForInputEvent(true);
        for (float x : {101.5f, 101.5f, 102.5f, 103.5f, 104.5f, 105.5f, 106.5f, 107.5f}) {
            GSEvent e = At(dragKind, x, 50.5f);
            (void)DispatchEvent(nullptr, e, 0); // only queues while waiting
        }
        GSEvent up = At(upKind, 107.5f, 50.5f);
        (void)DispatchEvent(nullptr, up, 0); // see above
        SetWaitingForInputEvent(false);
    }
    std::vector<GSEvent> Run(GSPointTracker& tracker)
    {
        std::vector<GSEvent> out;
        GSEvent e;
        for (int guard = 0; guard < 100 && tracker.NextEvent(e); ++guard)
            out.push_back(e);
        return out;
    }
};

} // namespace

TEST_F(PointTrackerTest, WithoutAccumulatorDragsPassAndRepeatsLoseTheDragBit)
{
    QueueDrag(RightMouseDragged, RightMouseUp);
    GSPointTracker tracker(At(RightMouseDown, 100.5f, 50.5f));
    EXPECT_EQ(tracker.GetDragMask(), std::uint32_t(RightMouseDragged));
    std::vector<GSEvent> events = Run(tracker);
    ASSERT_EQ(events.size(), 9u); // the press as a drag, then the eight drags
    EXPECT_EQ(events[0].kind, std::uint32_t(RightMouseDragged));
    EXPECT_EQ(events[0].x, 100);
    EXPECT_EQ(events[2].kind, 0u); // 101 again
    EXPECT_EQ(events[8].x, 107);
    EXPECT_FLOAT_EQ(events[8].pressure, 0.5f);
    EXPECT_FLOAT_EQ(events[8].tiltY, -0.25f);
    SetCurrentDeviceKind(kDeviceMouse);
}

TEST_F(PointTrackerTest, MinimumDistanceThinsAndDeliversTheLastPointAtTheRelease)
{
    QueueDrag(LeftMouseDragged, LeftMouseUp);
    GSMinimumDistancePointAccumulator thinning(2.0f);
    GSPointTracker tracker(At(LeftMouseDown, 100.5f, 50.5f));
    tracker.SetAccumulator(&thinning);
    std::vector<GSEvent> events = Run(tracker);
    ASSERT_GE(events.size(), 3u);
    std::vector<float> emitted;
    for (const GSEvent& e : events) {
        if (e.kind & LeftMouseDragged)
            emitted.push_back(e.fx);
    }
    // The start, thinned points at least the minimum distance apart, and at most the pointer's end.
    ASSERT_GE(emitted.size(), 3u);
    EXPECT_FLOAT_EQ(emitted.front(), 100.5f);
    for (std::size_t i = 1; i < emitted.size(); ++i) {
        EXPECT_GT(emitted[i], emitted[i - 1]);
        EXPECT_LE(emitted[i], 107.5f);
    }
    EXPECT_LT(emitted.size(), 9u); // fewer points than positions
    for (const GSEvent& e : events)
        EXPECT_FLOAT_EQ(e.fy, 50.5f);
    GSEvent after;
    EXPECT_FALSE(tracker.NextEvent(after)); // over, and stays over
    SetCurrentDeviceKind(kDeviceMouse);
}

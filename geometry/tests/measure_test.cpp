// Measured paths and walkers: measuring with degenerate segments removed, finding segments at
// distances and boundaries, snapping, chord steps and corners.

#include "foundation/containers/GSBadIndex.h"
#include "geometry/paths/GSMeasuredPath.h"
#include "geometry/tests/path_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;

using path_test::Polyline;

TEST(MeasuredPath, EmptyPathsAndRemovedSegments)
{
    GSMeasuredPath empty;
    empty.SetPath(Polyline({{1, 1}}));
    EXPECT_EQ(empty.TotalLength(), 0.0f);
    EXPECT_EQ(empty.SubpathCount(), 0);
    GSPathWalker walker(&empty, 0, 0);
    EXPECT_FALSE(walker.Step(1.0f, nullptr, nullptr, nullptr));

    Path path = Polyline({{0, 0}, {0, 0}, {10, 0}});
    ASSERT_EQ(path.CurveTo({10, 0}, {10, 0}, {10, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({10, 5}), 0);
    GSMeasuredPath measured;
    measured.SetPath(path);
    EXPECT_EQ(measured.GetPath().Count(), 3);
    EXPECT_FLOAT_EQ(measured.TotalLength(), 15.0f);
    EXPECT_FLOAT_EQ(measured.LengthBetween(0, 2), 15.0f);
    EXPECT_THROW((void)measured.LengthBetween(2, 1), gs::bad_index);
    EXPECT_THROW((void)measured.SubpathLength(-1), gs::bad_index);
}

TEST(MeasuredPath, SegmentsAtDistancesAndBeyondTheEnd)
{
    GSMeasuredPath measured;
    measured.SetPath(Polyline({{0, 0}, {10, 0}, {10, 10}}));
    float offset = -1;
    // A distance on a boundary lands at the end of the earlier segment.
    EXPECT_EQ(measured.FindSegment(0, -1, 10.0f, &offset), 0);
    EXPECT_FLOAT_EQ(offset, 10.0f);
    EXPECT_EQ(measured.FindSegment(0, -1, 12.0f, &offset), 1);
    EXPECT_FLOAT_EQ(offset, 2.0f);
    // 0.4 beyond the end is the end point; 0.5 beyond is nothing.
    GSTPoint<float> p{};
    measured.PointAtDistance(0, -1, 20.4f, &p, nullptr, nullptr);
    EXPECT_EQ(p, (P{10, 10}));
    EXPECT_EQ(measured.FindSegment(0, -1, 20.5f, &offset), -1);
    EXPECT_THROW(measured.PointAtDistance(0, -1, 20.5f, &p, nullptr, nullptr), gs::bad_index);
    double angle = 0;
    measured.PointAtDistance(0, -1, 15.0f, &p, &angle, nullptr);
    EXPECT_EQ(p, (P{10, 5}));
    // Downwards on screen is -pi/2.
    EXPECT_NEAR(angle, -M_PI / 2, 1e-6);
}

TEST(MeasuredPath, CurvesUseTheirArcLengthTables)
{
    Path arc;
    // A quarter circle of radius 100 as one cubic.
    ASSERT_EQ(arc.AppendCubic({100, 0}, {100, 55.178f}, {55.178f, 100}, {0, 100}), 0);
    GSMeasuredPath measured;
    measured.SetPath(arc);
    EXPECT_NEAR(measured.TotalLength(), 100.0 * M_PI / 2, 0.1);
    GSTPoint<float> p{};
    measured.PointAtDistance(0, -1, measured.TotalLength() / 2, &p, nullptr, nullptr);
    EXPECT_NEAR(p.x, 70.71f, 0.1f);
    EXPECT_NEAR(p.y, 70.71f, 0.1f);
    EXPECT_NEAR(measured.DistanceToNearest(0, {80, 80}), measured.TotalLength() / 2, 0.2f);
}

TEST(PathWalker, SnappingAndChords)
{
    GSMeasuredPath measured;
    measured.SetPath(Polyline({{0, 0}, {10, 0}}));
    GSPathWalker walker(&measured, 0, 0);
    GSTPoint<float> p{};
    float moved = 0;
    ASSERT_TRUE(walker.Step(true, 9.5f, 1.0f, &p, nullptr, nullptr, &moved));
    EXPECT_EQ(p, (P{10, 0}));
    EXPECT_FLOAT_EQ(moved, 10.0f);

    GSMeasuredPath zigzag;
    zigzag.SetPath(Polyline({{0, 0}, {3, 0}, {3, 3}, {6, 3}, {6, 6}}));
    GSPathWalker chords(&zigzag, 0, 0);
    // Each chord step ends where the straight distance from the last point reaches the chord,
    // within the tolerance, which is raised to 0.25.
    GSTPoint<float> last{0, 0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(chords.StepChord(4.0f, 0.01f, &p, nullptr));
        float d = std::hypot(p.x - last.x, p.y - last.y);
        EXPECT_LE(d, 4.0f + 1e-4f) << i;
        EXPECT_GE(d, 3.75f) << i;
        last = p;
    }
    EXPECT_FALSE(GSPathWalker(&zigzag, 5, 0).Step(1.0f, &p, nullptr, nullptr));
}

TEST(MeasuredPath, CornersSkipInsertedPointsAndOpenEnds)
{
    Path path = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    GSMeasuredPath closed;
    closed.SetPath(path);
    GSCornerIndices corners;
    GSCornerDistances distances;
    closed.CollectCorners(2.45619464f, 0, 4, corners, &distances);
    ASSERT_EQ(corners.Count(), 4);
    EXPECT_EQ(corners[0], 1);
    EXPECT_EQ(corners[3], 4);
    EXPECT_FLOAT_EQ(distances[1], 20.0f);
    EXPECT_FLOAT_EQ(distances[3], 40.0f);

    // The same corner marked as a flattening point is no corner; an open end is none either.
    Path marked = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    marked.kinds[2] |= VPTInserted;
    GSMeasuredPath open;
    open.SetPath(marked);
    open.CollectCorners(2.45619464f, 0, 3, corners, nullptr);
    ASSERT_EQ(corners.Count(), 1);
    EXPECT_EQ(corners[0], 1);
}

} // namespace

// Path editing: reversing, ranges, splitting, lines as cubics, lengths, handles, subpath ends,
// joining ends, closing subpaths and subdividing lines.

#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/paths/GSPathFlattening.h"
#include "geometry/tests/path_test_support.h"

#include "foundation/containers/GSBadIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;
using path_test::Kinds;
using path_test::Points;
using path_test::Polyline;

TEST(PathEditing, ReversingKeepsSegmentsAndOrdersSubpathsBackwards)
{
    Path path = Polyline({{0, 0}, {1, 0}});
    ASSERT_EQ(path.CurveTo({2, 1}, {3, 1}, {4, 0}), 0);
    path.kinds[1] = static_cast<std::uint8_t>(path.kinds[1] | VPTInserted | VPTSelected);
    ASSERT_EQ(path.MoveTo({10, 10}), 0);
    ASSERT_EQ(path.AppendLineTo({11, 10}), 0);

    Path reversed = path.Reversed();
    EXPECT_EQ(Points(reversed), (std::vector<P>{{11, 10}, {10, 10}, {4, 0}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}));
    // The cubic is reversed with plain kinds; a line point keeps its marks 0x20 and 0x40 only.
    EXPECT_EQ(Kinds(reversed), (std::vector<int>{0, 1, 0, 2, 6, 10, 1}));
    EXPECT_TRUE(reversed.HasCurves());
    // The point (1, 0) of the original kept its inserted mark as the line's end in reverse.
    Path marked = Polyline({{0, 0}, {1, 0}, {2, 0}});
    marked.kinds[1] = static_cast<std::uint8_t>(marked.kinds[1] | VPTInserted);
    EXPECT_EQ(Kinds(marked.Reversed()), (std::vector<int>{0, 1 | VPTInserted, 1}));

    // Joined onto a target that has points: a line-to instead of a move-to.
    Path target = Polyline({{-5, -5}, {-4, -4}});
    ASSERT_EQ(Polyline({{0, 0}, {1, 1}}).AppendReversed(target, true), 0);
    EXPECT_EQ(Kinds(target), (std::vector<int>{0, 1, 1, 1}));

    // Reversing twice gives the original points back.
    EXPECT_EQ(Points(reversed.Reversed()), Points(path));
}

TEST(PathEditing, RangesAndSubpathStarts)
{
    Path path = Polyline({{0, 0}, {1, 0}});
    ASSERT_EQ(path.CurveTo({2, 1}, {3, 1}, {4, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({5, 0}), 0);
    ASSERT_EQ(path.MoveTo({10, 10}), 0);
    ASSERT_EQ(path.AppendLineTo({11, 10}), 0);

    GSSubpathCounts starts;
    ASSERT_EQ(path.GetSubpathStarts(starts), 2);
    EXPECT_EQ(std::vector<std::int64_t>(starts.begin(), starts.end()), (std::vector<std::int64_t>{0, 6, 8}));

    // From the end of a cubic the range starts two points earlier.
    Path target;
    ASSERT_EQ(path.AppendAnchorRange(4, 5, -1, target), 0);
    EXPECT_EQ(Points(target), (std::vector<P>{{2, 1}, {3, 1}, {4, 0}, {5, 0}}));
    ASSERT_EQ(path.AppendAnchorRange(5, 4, -1, target), 0);
    EXPECT_EQ(target.Count(), 4);

    Path ranges;
    ASSERT_EQ(path.AppendRange(1, 4, false, ranges), 0);
    ASSERT_EQ(path.AppendRange(4, 5, true, ranges), 0);
    ASSERT_EQ(path.AppendRange(6, 7, false, ranges), 0);
    EXPECT_EQ(Kinds(ranges), (std::vector<int>{0, 2, 6, 10, 1, 0, 1}));
    EXPECT_TRUE(ranges.HasCurves());

    Path last = path.ExtractSubpath(-1);
    EXPECT_EQ(Points(last), (std::vector<P>{{10, 10}, {11, 10}}));
}

TEST(PathEditing, SplittingSegmentsAndLinesAsCubics)
{
    Path line = Polyline({{0, 0}, {3, 0}});
    std::int32_t kind = -1;
    EXPECT_EQ(line.SplitSegmentAt(0, 0.000001f, kind), 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(line.SplitSegmentAt(0, 0.999999f, kind), 1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(line.Count(), 2);
    EXPECT_EQ(line.SplitSegmentAt(0, 0.5f, kind), 1);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Points(line), (std::vector<P>{{0, 0}, {1.5f, 0}, {3, 0}}));

    Path curve;
    ASSERT_EQ(curve.AppendCubic({0, 0}, {0, 10}, {10, 10}, {10, 0}), 0);
    curve.kinds[3] = static_cast<std::uint8_t>(curve.kinds[3] | VPTKnot);
    GSBezier whole(curve.points.Data(), 1);
    EXPECT_EQ(curve.SplitSegmentAt(0, 0.25f, kind), 3);
    EXPECT_EQ(kind, 3);
    EXPECT_EQ(Kinds(curve), (std::vector<int>{0, 2, 6, 10, 2, 6, 10 | VPTKnot}));
    // Both halves follow the original curve.
    GSBezier first(curve.points.Data(), 1), second(curve.points.Data() + 3, 1);
    for (float t : {0.2f, 0.6f}) {
        P a = first.PointAt(t), b = whole.PointAt(0.25f * t);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
        a = second.PointAt(t);
        b = whole.PointAt(0.25f + 0.75f * t);
        EXPECT_NEAR(a.x, b.x, 1e-4f);
        EXPECT_NEAR(a.y, b.y, 1e-4f);
    }

    Path straight = Polyline({{0, 0}, {3, 0}});
    straight.kinds[1] = static_cast<std::uint8_t>(straight.kinds[1] | VPTSelected);
    EXPECT_EQ(straight.LineToCubic(1), 3);
    EXPECT_EQ(Points(straight), (std::vector<P>{{0, 0}, {0.999f, 0}, {1.998f, 0}, {3, 0}}));
    EXPECT_EQ(Kinds(straight), (std::vector<int>{0, 2, 6, 10}));
    EXPECT_EQ(straight.LineToCubic(-1), -1);

    // A segment split like another: half of a line of length 10 cuts a line of length 40 at 20.
    Path shortLine = Polyline({{0, 0}, {10, 0}});
    Path longLine = Polyline({{0, 0}, {40, 0}});
    EXPECT_EQ(shortLine.SplitLikeSegment(20.0f, 0, longLine, 40.0f, 0), 1);
    ASSERT_EQ(longLine.Count(), 3);
    EXPECT_NEAR(longLine.points[1].x, 20.0f, 1e-4f);
}

TEST(PathEditing, LengthsNearestPointsAndMovingPoints)
{
    Path path = Polyline({{0, 0}, {3, 4}});
    ASSERT_EQ(path.CurveTo({3, 14}, {3, 24}, {3, 34}), 0);
    EXPECT_NEAR(path.GetLengthBetween(0, 1, 0.5f), 5.0f, 1e-5f);
    EXPECT_NEAR(path.GetLengthBetween(0, 4, 0.5f), 35.0f, 1e-3f);
    EXPECT_EQ(path.GetLengthBetween(1, 1, 0.5f), 0.0f);
    EXPECT_THROW((void)path.GetLengthBetween(2, 1, 0.5f), gs::bad_index);
    EXPECT_THROW((void)path.GetLengthBetween(-1, 1, 0.5f), gs::bad_index);
    EXPECT_THROW((void)path.GetLengthBetween(0, 5, 0.5f), gs::bad_index);

    P p{10, 2};
    EXPECT_NEAR(NearestPointOnSegment(path, 0, p, 0.5f), 1.0f, 1e-6f);
    EXPECT_EQ(p, (P{3, 4}));
    p = {10, 19};
    float t = NearestPointOnSegment(path, 1, p, 0.5f);
    EXPECT_NEAR(t, 0.5f, 1e-3f);
    EXPECT_NEAR(p.x, 3.0f, 1e-4f);
    EXPECT_NEAR(p.y, 19.0f, 1e-3f);
    Path point = Polyline({{1, 1}, {1, 1}});
    p = {5, 5};
    EXPECT_EQ(NearestPointOnSegment(point, 0, p, 0.5f), 1.0f);

    path.MovePointWithHandles(1, {1, 1});
    EXPECT_EQ(Points(path), (std::vector<P>{{0, 0}, {4, 5}, {4, 15}, {3, 24}, {3, 34}}));
    path.MovePointWithHandles(4, {0, 1});
    EXPECT_EQ(path.points[3], (P{3, 25}));

    Path target = Polyline({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}});
    path.InterpolateTowards(target, 0.5f);
    EXPECT_EQ(target.points[1], (P{2, 2.5f}));

    GSFixArray<P, 16> array;
    ASSERT_EQ(array.Append({1, 2}), 0);
    OffsetPoints(array, {1, -1});
    EXPECT_EQ(array[0], (P{2, 1}));

    Path circle;
    ASSERT_EQ(circle.AppendEllipse({0, 0}, {10, 10}), 0);
    GSTRect<float> bounds = circle.GetFlattenedBounds(0.01f);
    EXPECT_NEAR(bounds.width, 20.0f, 0.05f);
    EXPECT_EQ(Path().GetFlattenedBounds(0.5f), (GSTRect<float>{}));
}

TEST(PathEditing, SubpathEndsTwinsAndSelectedRuns)
{
    // A closed triangle and an open line.
    Path path = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    ASSERT_EQ(path.MoveTo({20, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({30, 0}), 0);
    struct Case
    {
        std::int64_t index;
        int end;
        std::int64_t twin;
        std::int64_t next;
    } cases[] = {{0, 1, 3, 1}, {1, 0, -1, 2}, {3, 1, 0, 1}, {4, 1, -1, 5}, {5, 1, -1, -1}, {-1, 0, -1, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsSubpathEnd(path, c.index), c.end) << c.index;
        EXPECT_EQ(ClosedTwin(path, c.index), c.twin) << c.index;
        EXPECT_EQ(NextAnchorOrWrap(path, c.index, -1), c.next) << c.index;
    }

    path.SelectPoint(1, true);
    path.SelectPoint(2, true);
    EXPECT_EQ(SelectedRunAt(path, 1).location, 1);
    EXPECT_EQ(SelectedRunAt(path, 1).length, 1);
    EXPECT_TRUE(SelectedRunAt(path, 0).IsNotFound());
}

TEST(PathEditing, HandlesOfAnchorsTwinsAndPendingHandles)
{
    // Two cubics meeting at (10, 0) with symmetric handles, then an open end with a pending handle.
    Path path;
    ASSERT_EQ(path.AppendCubic({0, 0}, {0, 5}, {5, 0}, {10, 0}), 0);
    ASSERT_EQ(path.CurveTo({15, 0}, {20, 5}, {20, 10}), 0);
    path.endHandle = {0, 3};
    path.startHandle = {-2, 0};

    std::int64_t in = 0, out = 0;
    GetHandleIndices(path, 3, -1, 0, in, out);
    EXPECT_EQ(in, 2);
    EXPECT_EQ(out, 4);
    GetHandleIndices(path, 6, -1, 0, in, out);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(out, kPendingEndHandle);
    GetHandleIndices(path, 0, -1, 0, in, out);
    EXPECT_EQ(in, kPendingStartHandle);
    EXPECT_EQ(out, 1);
    GetHandleIndices(path, 1, -1, 0, in, out);
    EXPECT_EQ(in, kNoHandle);
    EXPECT_EQ(out, kNoHandle);

    P hin, hout;
    std::int32_t kind = -1;
    GetHandles(path, 3, -1, 0, hin, hout, &kind);
    EXPECT_EQ(kind, 3);
    GetHandles(path, 6, -1, 0, hin, hout, &kind);
    EXPECT_EQ(hout, (P{20, 13}));
    EXPECT_EQ(kind, 2);
    GetHandles(path, 0, -1, 0, hin, hout, &kind);
    EXPECT_EQ(hin, (P{-2, 0}));
    EXPECT_EQ(kind, 1);

    SetHandlePositions(path, 6, -1, 0, {20, 0}, {21, 11});
    EXPECT_EQ(path.points[5], (P{20, 0}));
    EXPECT_EQ(path.endHandle, (P{1, 1}));

    // The twins of a closed subpath see each other's handles when asked to.
    Path closed;
    ASSERT_EQ(closed.AppendCubic({0, 0}, {5, -5}, {10, 5}, {10, 10}), 0);
    ASSERT_EQ(closed.CurveTo({5, 15}, {-5, 5}, {0, 0}), 0);
    GetHandleIndices(closed, 6, -1, 1, in, out);
    EXPECT_EQ(in, 5);
    EXPECT_EQ(out, 1);
    GetHandleIndices(closed, 0, -1, 1, in, out);
    EXPECT_EQ(in, 5);
    GetHandleIndices(closed, 0, -1, 0, in, out);
    EXPECT_EQ(in, kNoHandle);
    // A closed subpath has no pending handles.
    closed.endHandle = {1, 1};
    GetHandleIndices(closed, 6, -1, 0, in, out);
    EXPECT_EQ(out, kNoHandle);
}

TEST(PathEditing, JoiningSubpathEnds)
{
    std::int64_t joint = -1;
    // The two ends of one subpath: a closing line where they differ, nothing where they meet.
    Path open = Polyline({{0, 0}, {10, 0}, {10, 10}});
    EXPECT_EQ(JoinEndPoints(2, 0, open, joint), 1);
    EXPECT_EQ(open.Count(), 4);
    EXPECT_EQ(open.points[3], (P{0, 0}));
    EXPECT_EQ(joint, 3);
    EXPECT_EQ(JoinEndPoints(3, 0, open, joint), 0);

    struct Case
    {
        std::int64_t a, b;
        std::vector<P> expected;
    } cases[] = {
        // last + last: the second subpath reversed behind the first.
        {1, 3, {{0, 0}, {1, 0}, {6, 0}, {5, 0}}},
        // last + move-to: the second follows unchanged.
        {1, 2, {{0, 0}, {1, 0}, {5, 0}, {6, 0}}},
        // move-to + last: the first follows the second.
        {0, 3, {{5, 0}, {6, 0}, {0, 0}, {1, 0}}},
        // move-to + move-to: the first reversed in front of the second.
        {0, 2, {{1, 0}, {0, 0}, {5, 0}, {6, 0}}},
    };
    for (const Case& c : cases) {
        Path path = Polyline({{0, 0}, {1, 0}});
        ASSERT_EQ(path.MoveTo({5, 0}), 0);
        ASSERT_EQ(path.AppendLineTo({6, 0}), 0);
        ASSERT_EQ(JoinEndPoints(c.a, c.b, path, joint), 1) << c.a << " " << c.b;
        EXPECT_EQ(Points(path), c.expected) << c.a << " " << c.b;
        EXPECT_EQ(Kinds(path), (std::vector<int>{0, 1, 1, 1})) << c.a << " " << c.b;
        EXPECT_EQ(joint, 1);
    }

    // Equal joined positions drop the duplicate point.
    Path touching = Polyline({{0, 0}, {1, 0}});
    ASSERT_EQ(touching.MoveTo({1, 0}), 0);
    ASSERT_EQ(touching.AppendLineTo({2, 0}), 0);
    ASSERT_EQ(JoinEndPoints(1, 2, touching, joint), 1);
    EXPECT_EQ(Points(touching), (std::vector<P>{{0, 0}, {1, 0}, {2, 0}}));

    // Refused: inner points, the same point, negative indices.
    Path line = Polyline({{0, 0}, {1, 0}, {2, 0}});
    EXPECT_EQ(JoinEndPoints(1, 2, line, joint), 0);
    EXPECT_EQ(JoinEndPoints(2, 2, line, joint), 0);
    EXPECT_EQ(JoinEndPoints(-1, 2, line, joint), 0);
    EXPECT_EQ(line.Count(), 3);
}

TEST(PathEditing, ClosingSubpaths)
{
    Path path = Polyline({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_EQ(path.MoveTo({20, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({30, 0}), 0);
    ASSERT_EQ(path.MoveTo({50, 50}), 0);
    // Subpath 0 gets its closing line inside the path, before the next move-to.
    EXPECT_EQ(path.CloseSubpath(0, 0), 1);
    EXPECT_EQ(path.points[3], (P{0, 0}));
    EXPECT_EQ(path.TypeAt(4), VPTMoveTo);
    EXPECT_EQ(path.CloseSubpath(0, 0), 0);
    // A single point is not closed.
    EXPECT_EQ(path.CloseSubpath(-1, 0), 0);
    EXPECT_EQ(path.CloseSubpath(7, 0), 0);

    // With the curve mode, the last subpath closes through the pending handles, which then go.
    Path curve = Polyline({{0, 0}, {10, 0}});
    curve.endHandle = {0, 5};
    curve.startHandle = {0, 6};
    EXPECT_EQ(curve.CloseSubpath(-1, 1), 1);
    EXPECT_EQ(Points(curve), (std::vector<P>{{0, 0}, {10, 0}, {10, 5}, {0, 6}, {0, 0}}));
    EXPECT_EQ(curve.endHandle, kUnsetPoint);
    EXPECT_EQ(curve.startHandle, kUnsetPoint);
    // Without pending handles the curve mode closes with a line.
    Path plain = Polyline({{0, 0}, {10, 0}});
    EXPECT_EQ(plain.CloseSubpath(-1, 1), 1);
    EXPECT_EQ(Kinds(plain), (std::vector<int>{0, 1, 1}));

    Path all = Polyline({{0, 0}, {1, 0}, {1, 1}});
    ASSERT_EQ(all.MoveTo({5, 5}), 0);
    ASSERT_EQ(all.AppendLineTo({6, 5}), 0);
    ASSERT_EQ(all.CloseAllSubpaths(0), 0);
    EXPECT_EQ(Points(all), (std::vector<P>{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {5, 5}}));
}

TEST(PathEditing, SubdividingLines)
{
    struct Case
    {
        float length;
        std::int64_t points;
    } cases[] = {{10, 3}, {13, 4}, {6, 2}};
    for (const Case& c : cases) {
        Path line = Polyline({{0, 0}, {c.length, 0}});
        ASSERT_EQ(line.SubdivideLines(0, -1, 4.0f, 1), 0);
        EXPECT_EQ(line.Count(), c.points) << c.length;
        for (std::int64_t i = 1; i + 1 < line.Count(); ++i) {
            EXPECT_EQ(line.KindAt(i), 1 | VPTInserted);
            EXPECT_NEAR(line.points[i].x, c.length * static_cast<float>(i) / static_cast<float>(c.points - 1),
                        1e-5f);
        }
    }
    // Only the lines in the range; a curve is left alone.
    Path mixed = Polyline({{0, 0}, {10, 0}, {20, 0}});
    ASSERT_EQ(mixed.CurveTo({20, 10}, {30, 10}, {30, 0}), 0);
    ASSERT_EQ(mixed.SubdivideLines(2, -1, 4.0f, 0), 0);
    EXPECT_EQ(mixed.Count(), 7);
    EXPECT_EQ(mixed.KindAt(2), 1);
    // In-place flattening of a single line (which needs the drop option to run without curves)
    // with the split option subdivides it.
    Path single = Polyline({{0, 0}, {10, 0}});
    ASSERT_EQ(single.Flatten(0.5f, kFlattenSplitLongLines, 4.0f), 0);
    EXPECT_EQ(single.Count(), 2);
    ASSERT_EQ(single.Flatten(0.5f, kFlattenSplitLongLines | kFlattenMinimumDistance, 4.0f), 0);
    EXPECT_EQ(single.Count(), 3);
    // A length that is no number or not positive changes nothing.
    Path same = Polyline({{0, 0}, {100, 0}});
    ASSERT_EQ(same.SubdivideLines(0, -1, 0.0f, 0), 0);
    ASSERT_EQ(same.SubdivideLines(0, -1, std::nanf(""), 0), 0);
    EXPECT_EQ(same.Count(), 2);
}

} // namespace

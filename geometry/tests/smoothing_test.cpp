// Smoothing, merging, degenerate segments, anchor deletion and the refitting of inserted runs.

#include "geometry/curves/GSCurve.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/tests/path_test_support.h"

#include "foundation/containers/GSBadIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;
using path_test::Kinds;
using path_test::Points;
using path_test::Polyline;

std::int64_t Segments(const Path& path)
{
    std::int64_t n = 0;
    for (std::int64_t i = 0; i + 1 < path.Count(); i = path.NextAnchor(i))
        if (path.TypeAt(i + 1) != VPTMoveTo)
            ++n;
    return n;
}

// The largest distance of the sample points of one path from the other.
float Deviation(const Path& path, const Path& from)
{
    return path_test::LargestDistance(from, Points(path.Flattened(0.01f, false)));
}

TEST(SmoothCurve, ThroughThePointsOpenAndClosed)
{
    P open[4] = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    GSSmoothCurvePoints curve;
    ASSERT_EQ(BuildSmoothCurve(0, 4, open, nullptr, -1.0f, curve), 0);
    ASSERT_EQ(curve.Count(), 10);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(curve[3 * i], open[i]);
    // An inner point's handles lie on one line through it.
    P in = curve[2], at = curve[3], out = curve[4];
    EXPECT_NEAR((at.x - in.x) * (out.y - at.y) - (at.y - in.y) * (out.x - at.x), 0.0f, 1e-3f);

    P closed[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    ASSERT_EQ(BuildSmoothCurve(2, 5, closed, nullptr, 0.4f, curve), 0);
    ASSERT_EQ(curve.Count(), 13);
    // The handles wrap around the closing point: the first and last handles are collinear with it.
    P last = curve[11], first = curve[1];
    EXPECT_NEAR((0 - last.x) * (first.y - 0) - (0 - last.y) * (first.x - 0), 0.0f, 1e-3f);
}

TEST(SmoothPath, RunsOfLinesBecomeCurvesNearThePath)
{
    // A polyline around a circle.
    Path polygon;
    for (int i = 0; i <= 24; ++i) {
        double a = 2 * std::numbers::pi * i / 24;
        P p{static_cast<float>(50 * std::cos(a)), static_cast<float>(50 * std::sin(a))};
        ASSERT_EQ(i == 0 ? polygon.MoveTo(p) : polygon.AppendLineTo(i == 24 ? polygon.points[0] : p), 0);
    }
    Path smooth;
    GSDynaArray<long long> starts;
    ASSERT_EQ(polygon.SmoothPath(2.0f, -1.0f, 0, smooth, &starts), 0);
    EXPECT_TRUE(smooth.HasCurves());
    EXPECT_LT(Segments(smooth), Segments(polygon));
    EXPECT_LT(Deviation(smooth, polygon), 2.0f + 0.1f);
    EXPECT_EQ(smooth.points[0], smooth.points[smooth.Count() - 1]);
    EXPECT_GT(starts.Count(), Segments(smooth));
    // Nothing is selected that was not.
    for (std::int64_t i = 0; i < smooth.Count(); ++i)
        EXPECT_FALSE(smooth.KindAt(i) & VPTSelected) << i;

    // A zig-zag whose curve would swing out keeps its chords straight (no merging: one pass of 0).
    Path zigzag = Polyline({{0, 0}, {10, 40}, {20, 0}, {30, 40}, {40, 0}});
    Path kept;
    ASSERT_EQ(zigzag.SmoothPath(0.01f, -1.0f, 8, kept, nullptr), 0);
    EXPECT_EQ(Points(kept), Points(zigzag));
    EXPECT_FALSE(kept.HasCurves());
    // With every segment a cubic, the curve passes through the same points.
    ASSERT_EQ(zigzag.SmoothPath(0.0f, -1.0f, 4 | 8, kept, nullptr), 0);
    EXPECT_EQ(Segments(kept), 4);
    EXPECT_TRUE(kept.HasCurves());
    for (std::int64_t i = 0, k = 0; i < kept.Count(); i = kept.NextAnchor(i), ++k)
        EXPECT_EQ(kept.points[i], zigzag.points[k]);

    // Without runs of three points the smoothing changes nothing.
    Path two = Polyline({{0, 0}, {10, 0}});
    ASSERT_EQ(two.SmoothPath(1.0f, -1.0f, 0, kept, nullptr), 0);
    EXPECT_EQ(Points(kept), Points(two));
}

TEST(SmoothPath, OnlySelectedRunsAndDegenerateSegments)
{
    Path path = Polyline({{0, 0}, {10, 8}, {20, 10}, {30, 8}, {40, 0}, {50, -8}, {60, -10}});
    for (std::int64_t i = 0; i <= 3; ++i)
        path.SelectPoint(i, true);
    Path smooth;
    ASSERT_EQ(path.SmoothPath(1.0f, -1.0f, 1 | 4, smooth, nullptr), 0);
    // The unselected end keeps its lines.
    EXPECT_EQ(smooth.TypeAt(smooth.Count() - 1), VPTLineTo);
    EXPECT_EQ(smooth.points[smooth.Count() - 1], (P{60, -10}));
    EXPECT_TRUE(smooth.HasCurves());

    // A line of length 0.00005 goes, one of exactly 1e-4 stays (also with flag 16 nothing goes).
    Path tiny = Polyline({{0, 0}, {0.00005f, 0}, {10, 0}});
    tiny.RemoveShortSegments(1e-4f);
    EXPECT_EQ(tiny.Count(), 2);
    Path exact = Polyline({{0, 0}, {1e-4f, 0}, {10, 0}});
    exact.RemoveShortSegments(1e-4f);
    EXPECT_EQ(exact.Count(), 3);
    Path keep = Polyline({{0, 0}, {0.00005f, 0}, {10, 0}});
    auto hasTinyAnchor = [](const Path& p) {
        for (std::int64_t i = 0; i < p.Count(); ++i)
            if (p.IsAnchor(i) && p.points[i] == P{0.00005f, 0})
                return true;
        return false;
    };
    ASSERT_EQ(keep.SmoothPath(0.0f, -1.0f, 16 | 8, smooth, nullptr), 0);
    EXPECT_TRUE(hasTinyAnchor(smooth));
    ASSERT_EQ(keep.SmoothPath(0.0f, -1.0f, 8, smooth, nullptr), 0);
    EXPECT_FALSE(hasTinyAnchor(smooth));
    EXPECT_EQ(smooth.Count(), 2);
    // A cubic whose points all lie within the limit of its ends goes too.
    Path dot;
    ASSERT_EQ(dot.AppendCubic({0, 0}, {0.00001f, 0}, {0.00002f, 0}, {0.00003f, 0}), 0);
    ASSERT_EQ(dot.AppendLineTo({5, 5}), 0);
    dot.RemoveShortSegments(1e-4f);
    EXPECT_EQ(Kinds(dot), (std::vector<int>{0, 1}));
}

TEST(SmoothPath, MergingJoinsNearSegmentsButNeverAcrossAMoveTo)
{
    // A cubic split in two merges back into one.
    GSBezier arch({0, 0}, {10, 40}, {60, 40}, {70, 0});
    GSBezier first, second;
    arch.SplitAt(0.4f, first, second);
    Path split;
    ASSERT_EQ(split.AppendCubic(first.P0(), first.P1(), first.P2(), first.P3()), 0);
    ASSERT_EQ(split.CurveTo(second.P1(), second.P2(), second.P3()), 0);
    Path merged;
    ASSERT_EQ(split.SmoothPath(0.5f, -1.0f, 0, merged, nullptr), 0);
    EXPECT_EQ(Segments(merged), 1);
    EXPECT_LT(Deviation(merged, split), 0.5f);

    // Two subpaths that continue each other stay two.
    Path apart = Polyline({{0, 0}, {10, 0}});
    ASSERT_EQ(apart.MoveTo({10, 0}), 0);
    ASSERT_EQ(apart.AppendLineTo({20, 0}), 0);
    ASSERT_EQ(apart.SmoothPath(1.0f, -1.0f, 0, merged, nullptr), 0);
    EXPECT_EQ(Kinds(merged), (std::vector<int>{0, 1, 0, 1}));

    // A list of segment starts that does not fit the path throws, writing nothing.
    Path lines = Polyline({{0, 0}, {10, 0}, {20, 0}});
    GSDynaArray<long long> wrong;
    long long zero = 0;
    ASSERT_EQ(wrong.InsertElements(0, &zero, 1), 0);
    EXPECT_THROW(lines.MergeSegmentsPass(lines, 1.0f, 0, wrong), gs::bad_index);
}

TEST(DeleteAnchor, CasesOfTheTable)
{
    // The end anchor between two cubics, unfitted: the outer handles stay.
    Path cubics;
    ASSERT_EQ(cubics.AppendCubic({0, 0}, {1, 5}, {4, 5}, {5, 0}), 0);
    ASSERT_EQ(cubics.CurveTo({6, -5}, {9, -5}, {10, 0}), 0);
    Path unfitted = cubics;
    EXPECT_EQ(unfitted.DeleteAnchor(3, -1.0f), 3);
    EXPECT_EQ(Points(unfitted), (std::vector<P>{{0, 0}, {1, 5}, {9, -5}, {10, 0}}));
    EXPECT_EQ(Kinds(unfitted), (std::vector<int>{0, 2, 6, 10}));

    // Fitted, two halves of a split give back the cubic.
    GSBezier arch({0, 0}, {10, 40}, {60, 40}, {70, 0});
    GSBezier first, second;
    arch.SplitAt(0.3f, first, second);
    Path halves;
    ASSERT_EQ(halves.AppendCubic(first.P0(), first.P1(), first.P2(), first.P3()), 0);
    ASSERT_EQ(halves.CurveTo(second.P1(), second.P2(), second.P3()), 0);
    EXPECT_EQ(halves.DeleteAnchor(3, 0.3f), 3);
    ASSERT_EQ(halves.Count(), 4);
    EXPECT_NEAR(halves.points[1].x, 10.0f, 0.01f);
    EXPECT_NEAR(halves.points[2].y, 40.0f, 0.01f);

    // The last point of an open path ending in a cubic: its first handle offset stays pending.
    Path tail = Polyline({{0, 0}, {10, 0}});
    ASSERT_EQ(tail.CurveTo({12, 3}, {18, 3}, {20, 0}), 0);
    EXPECT_EQ(tail.DeleteAnchor(4, -1.0f), 2);
    EXPECT_EQ(tail.Count(), 2);
    // That anchor is a line-to: no pending handle (the rule of the table).
    EXPECT_EQ(tail.endHandle, kUnsetPoint);
    Path curveTail;
    ASSERT_EQ(curveTail.AppendCubic({0, 0}, {0, 5}, {5, 5}, {10, 0}), 0);
    ASSERT_EQ(curveTail.CurveTo({12, 3}, {18, 3}, {20, 0}), 0);
    curveTail.DeleteAnchor(6, 1.0f);
    EXPECT_EQ(curveTail.endHandle, (P{2, 3}));

    // The move-to of a closed rectangle: the next corner starts and closes a triangle.
    Path rect = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(rect.DeleteAnchor(0, -1.0f), 0);
    EXPECT_EQ(Points(rect), (std::vector<P>{{10, 0}, {10, 10}, {0, 10}, {10, 0}}));

    // A line-to between lines: fitted it becomes one cubic, else the anchor just goes.
    Path lines = Polyline({{0, 0}, {5, 5}, {10, 0}});
    lines.kinds[2] = static_cast<std::uint8_t>(lines.kinds[2] | VPTKnot);
    Path dropped = lines;
    EXPECT_EQ(dropped.DeleteAnchor(1, -1.0f), 1);
    EXPECT_EQ(Points(dropped), (std::vector<P>{{0, 0}, {10, 0}}));
    EXPECT_EQ(lines.DeleteAnchor(1, 0.5f), 3);
    EXPECT_EQ(Kinds(lines), (std::vector<int>{0, 2, 6, 10 | VPTKnot}));
    EXPECT_EQ(lines.points[3], (P{10, 0}));

    // A cubic end followed by a line, unfitted: the anchor moves to the line's end.
    Path mixed;
    ASSERT_EQ(mixed.AppendCubic({0, 0}, {0, 5}, {5, 5}, {5, 0}), 0);
    ASSERT_EQ(mixed.AppendLineTo({10, 0}), 0);
    mixed.SelectPoint(3, true);
    EXPECT_EQ(mixed.DeleteAnchor(3, -1.0f), 3);
    EXPECT_EQ(Points(mixed), (std::vector<P>{{0, 0}, {0, 5}, {5, 5}, {10, 0}}));
    EXPECT_FALSE(mixed.KindAt(3) & VPTSelected);

    // A single point and a closed subpath of one segment go whole.
    Path single = Polyline({{0, 0}});
    ASSERT_EQ(single.MoveTo({5, 5}), 0);
    ASSERT_EQ(single.AppendLineTo({6, 6}), 0);
    EXPECT_EQ(single.DeleteAnchor(0, -1.0f), 0);
    EXPECT_EQ(single.Count(), 2);
    Path loop;
    ASSERT_EQ(loop.AppendCubic({0, 0}, {10, 10}, {-10, 10}, {0, 0}), 0);
    loop.DeleteAnchor(0, -1.0f);
    EXPECT_TRUE(loop.IsEmpty());

    // Anchor ranges delete from the last down, also wrapping inside a closed subpath.
    Path range = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    range.DeleteAnchorRange(1, 3);
    EXPECT_EQ(Points(range), (std::vector<P>{{0, 0}, {4, 0}}));
}

TEST(RefitInsertedRuns, FlattenedCurvesBecomeCurvesAgain)
{
    Path circle;
    ASSERT_EQ(circle.AppendEllipse({0, 0}, {40, 40}), 0);
    Path flat = circle.Flattened(0.05f, true);
    ASSERT_FALSE(flat.HasCurves());
    std::int64_t before = flat.Count();
    Path work;
    flat.RefitInsertedRuns(work, 0.1f);
    EXPECT_TRUE(flat.HasCurves());
    EXPECT_LT(flat.Count(), before / 2);
    EXPECT_LT(Deviation(flat, circle), 0.2f);
    for (std::int64_t i = 0; i < flat.Count(); ++i)
        EXPECT_FALSE(flat.KindAt(i) & VPTInserted);
    EXPECT_EQ(flat.points[0], flat.points[flat.Count() - 1]);
}

// A point generated on a curve that lands on a corner (a polygon that holds both copies, as the
// Boolean operations' polygon form does) leaves the corner a corner: no cubic is fitted across it,
// whichever copy comes first, at the closing point too.
TEST(RefitInsertedRuns, CornersNextToGeneratedCopiesStayCorners)
{
    // A square with bulging cubic sides; its four corners are the only points without the mark.
    Path square;
    const P corners[4] = {{0, 0}, {40, 0}, {40, 40}, {0, 40}};
    const P out[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    ASSERT_EQ(square.MoveTo(corners[0]), 0);
    for (int k = 0; k < 4; ++k) {
        P a = corners[k], b = corners[(k + 1) % 4];
        ASSERT_EQ(square.CurveTo(
                      {a.x + (b.x - a.x) / 3 + 6 * out[k].x, a.y + (b.y - a.y) / 3 + 6 * out[k].y},
                      {a.x + 2 * (b.x - a.x) / 3 + 6 * out[k].x, a.y + 2 * (b.y - a.y) / 3 + 6 * out[k].y},
                      b),
                  0);
    }
    const Path flat = square.Flattened(0.05f, true);
    struct Case
    {
        int corner;     // 1..4, 4 being the closing point
        bool copyFirst; // the generated copy before the corner (else after it)
        float offset;   // the copy's distance from the corner
    } cases[] = {{1, true, 0.0f},  {2, true, 5e-5f}, {3, true, 0.0f},  {4, true, 0.0f},
                 {4, true, 3e-5f}, {1, false, 0.0f}, {2, false, 5e-5f}};
    for (const Case& c : cases) {
        Path path = flat;
        std::int64_t at = -1;
        for (std::int64_t i = 1, seen = 0; i < path.Count(); ++i)
            if (!(path.KindAt(i) & VPTInserted) && ++seen == c.corner)
                at = i;
        ASSERT_GT(at, 0);
        const P corner = path.points[at];
        const P copy{corner.x + c.offset, corner.y};
        ASSERT_EQ(path.AddLinePoint(copy, c.copyFirst ? at : at + 1, VPTInserted), 0);
        Path work;
        path.RefitInsertedRuns(work, 0.1f);
        // Every corner is still an anchor of the refitted path at its exact place.
        for (const P& want : corners) {
            bool found = false;
            for (std::int64_t i = 0; i < path.Count(); ++i)
                found = found || (path.IsAnchor(i) && path.points[i] == want);
            EXPECT_TRUE(found) << "corner " << c.corner << (c.copyFirst ? " copy first" : " copy after")
                               << ": " << want.x << ", " << want.y;
        }
        EXPECT_EQ(path.points[0], path.points[path.Count() - 1]) << c.corner;
        EXPECT_LT(Deviation(path, square), 0.2f) << c.corner;
    }
}

} // namespace

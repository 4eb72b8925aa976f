// Curve flattening: one cubic in float and fixed point, the flatness tests, the proximity test,
// whole paths with every option, and arcs as cubics.

#include "geometry/paths/GSArcToBezier.h"
#include "geometry/paths/GSPathFlattening.h"
#include "geometry/tests/path_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;
using IP = GSTPoint<std::int32_t>;

using path_test::Polyline;

std::vector<P> Points(const Path& path)
{
    return std::vector<P>(path.points.begin(), path.points.end());
}

TEST(FlattenCubic, StraightAndCapacityCases)
{
    // Control points at thirds of the chord: the curve is its chord.
    P uniform[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    P out[5000];
    EXPECT_EQ(FlattenCubicBezier(uniform, out, 5000, 0.5f, 0.0f), 2);
    EXPECT_EQ(out[1], (P{30, 0}));
    // Control points on the ends: not uniformly parametrised, so still split.
    P ends[4] = {{0, 0}, {0, 0}, {30, 0}, {30, 0}};
    EXPECT_GT(FlattenCubicBezier(ends, out, 5000, 0.5f, 0.0f), 2);
    // Capacity 1 gives p0 only, 2 gives p0 and the next point.
    P bent[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    EXPECT_EQ(FlattenCubicBezier(bent, out, 1, 0.5f, 0.0f), 1);
    EXPECT_EQ(FlattenCubicBezier(bent, out, 2, 0.5f, 0.0f), 2);
    EXPECT_EQ(FlattenCubicBezier(bent, out, 0, 0.5f, 0.0f), 0);
    // A length limit splits down to depth 12 at most.
    EXPECT_EQ(FlattenCubicBezier(uniform, out, 5000, 0.5f, 0.001f), 4097);
    // A tolerance that is not positive counts as 1; NaN and zero limits set none.
    EXPECT_EQ(FlattenCubicBezier(bent, out, 5000, 0.0f, 0.0f),
              FlattenCubicBezier(bent, out, 5000, 1.0f, 0.0f));
    EXPECT_EQ(FlattenCubicBezier(uniform, out, 5000, 0.5f, std::nanf("")), 2);
}

TEST(FlattenCubic, FlattenedPointsStayWithinTheTolerance)
{
    P bent[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    P out[5000];
    std::int64_t n = FlattenCubicBezier(bent, out, 5000, 0.25f, 0.0f);
    ASSERT_GT(n, 8);
    // Every point of the curve lies within the tolerance of the polyline.
    for (int i = 0; i <= 1000; ++i) {
        float t = i / 1000.0f;
        float mt = 1 - t;
        P c{mt * mt * mt * bent[0].x + 3 * mt * mt * t * bent[1].x + 3 * mt * t * t * bent[2].x +
                t * t * t * bent[3].x,
            mt * mt * mt * bent[0].y + 3 * mt * mt * t * bent[1].y + 3 * mt * t * t * bent[2].y +
                t * t * t * bent[3].y};
        float best = 1e9f;
        for (std::int64_t k = 0; k + 1 < n; ++k) {
            float dx = out[k + 1].x - out[k].x, dy = out[k + 1].y - out[k].y;
            float l2 = dx * dx + dy * dy;
            float u =
                l2 > 0 ? std::clamp(((c.x - out[k].x) * dx + (c.y - out[k].y) * dy) / l2, 0.0f, 1.0f) : 0;
            best = std::min(best, std::hypot(out[k].x + u * dx - c.x, out[k].y + u * dy - c.y));
        }
        EXPECT_LE(best, 0.25f) << t;
    }
}

TEST(FlattenCubic, FixedPointFlattener)
{
    IP small[4] = {{0, 0}, {0, 0}, {1, 0}, {1, 0}};
    IP out[40];
    EXPECT_EQ(FlattenCubicBezierFixed(small, out, 40), 2);
    EXPECT_EQ(out[1], (IP{1, 0}));
    IP big[4] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    std::int64_t n = FlattenCubicBezierFixed(big, out, 40);
    EXPECT_LE(n, 33);
    EXPECT_GT(n, 10);
    EXPECT_EQ(out[n - 1], (IP{100, 0}));
    for (std::int64_t i = 1; i < n; ++i) {
        std::int32_t dx = std::abs(out[i].x - out[i - 1].x), dy = std::abs(out[i].y - out[i - 1].y);
        EXPECT_FALSE(dx + dy == 0) << i;
    }
    EXPECT_EQ(FlattenCubicBezierFixed(big, out, 2), 2);
    EXPECT_EQ(out[1], (IP{100, 0}));
    EXPECT_EQ(FlattenCubicBezierFixed(big, out, 1), 1);
}

TEST(FlattenCubic, ProximityAndFlatnessTests)
{
    GSProximitySegment segment{0, 0, 10, 0, 10, 0};
    double t = -1;
    EXPECT_EQ(SegmentProximity(segment, {5, 1}, 2, &t), 1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    // Exactly the tolerance away is not near (strict comparisons).
    EXPECT_EQ(SegmentProximity(segment, {5, 2}, 2, nullptr), 0);
    EXPECT_EQ(SegmentProximity(segment, {-2, 0}, 2, nullptr), 0);
    EXPECT_EQ(SegmentProximity(segment, {-1, 0}, 2, &t), 1);
    EXPECT_EQ(t, 0.0);
    GSProximitySegment point{3, 3, 3, 3, 0, 0};
    EXPECT_EQ(SegmentProximity(point, {4, 3}, 2, nullptr), 1);
    EXPECT_EQ(SegmentProximity(point, {6, 3}, 2, nullptr), 0);

    EXPECT_TRUE(CubicIsFlat({0, 0}, {3, 0.1f}, {6, -0.1f}, {10, 0}, 0.5f));
    EXPECT_FALSE(CubicIsFlat({0, 0}, {3, 2}, {6, 0}, {10, 0}, 0.5f));
    // A control point beyond the chord's end is not flat.
    EXPECT_FALSE(CubicIsFlat({0, 0}, {12, 0}, {6, 0}, {10, 0}, 0.5f));
    EXPECT_TRUE(CubicIsFlatInt({0, 0}, {3, 0}, {6, 1}, {10, 0}, 2));
    EXPECT_FALSE(CubicIsFlatInt({0, 0}, {3, 5}, {6, 1}, {10, 0}, 2));
}

TEST(FlattenPath, MinimumDistanceKeepsTheTrueEnds)
{
    Path drop = Polyline({{0, 0}, {0.3f, 0}, {0.6f, 0}});
    Path out;
    ASSERT_EQ(FlattenPath(drop, 0.5f, kFlattenMinimumDistance, 0, out), 0);
    EXPECT_EQ(Points(out), (std::vector<P>{{0, 0}, {0.6f, 0}}));

    // A figure whose last line ends within the tolerance still ends at its last point, before
    // the next move-to and at the end of the path.
    Path figures = Polyline({{0, 0}, {5, 0}, {5.2f, 0}});
    ASSERT_EQ(figures.MoveTo({20, 20}), 0);
    ASSERT_EQ(figures.AppendLineTo({25, 20}), 0);
    ASSERT_EQ(figures.AppendLineTo({25.1f, 20}), 0);
    out.Clear();
    ASSERT_EQ(FlattenPath(figures, 0.5f, kFlattenMinimumDistance, 0, out), 0);
    EXPECT_EQ(Points(out), (std::vector<P>{{0, 0}, {5, 0}, {5.2f, 0}, {20, 20}, {25, 20}, {25.1f, 20}}));

    // Without the option only exact repeats go.
    Path repeats = Polyline({{0, 0}, {0, 0}, {1, 0}, {1, 0}});
    out.Clear();
    ASSERT_EQ(FlattenPath(repeats, 0.5f, 0, 0, out), 0);
    EXPECT_EQ(Points(out), (std::vector<P>{{0, 0}, {1, 0}}));
}

TEST(FlattenPath, SplittingLongLines)
{
    struct Case
    {
        float length;
        float maximum;
        std::int64_t points;
    } cases[] = {
        {15, 10, 2},
        {16, 10, 3},
        {35, 10, 4},
        // A maximum length of zero, below zero or not a number leaves the lines whole.
        {16, 0, 2},
        {16, -3, 2},
        {16, std::numeric_limits<float>::quiet_NaN(), 2},
        {16, std::numeric_limits<float>::infinity(), 2},
    };
    for (const Case& c : cases) {
        Path out;
        ASSERT_EQ(FlattenPath(Polyline({{0, 0}, {c.length, 0}}), 0.5f,
                              kFlattenMinimumDistance | kFlattenSplitLongLines | 1, c.maximum, out),
                  0);
        ASSERT_EQ(out.Count(), c.points) << c.length << " / " << c.maximum;
        for (std::int64_t i = 1; i + 1 < out.Count(); ++i)
            EXPECT_EQ(out.kinds[i], 1 | 0x40);
        EXPECT_EQ(out.kinds[out.Count() - 1], 1);
    }
}

TEST(FlattenPath, CurveMarksAndKeptCurves)
{
    Path curve;
    ASSERT_EQ(curve.AppendCubic({0, 0}, {0, 50}, {50, 50}, {50, 0}), 0);
    for (auto [options, mark] : {std::pair{1, 0x40}, std::pair{1 | 0x40, 0x20}, std::pair{0, 0}}) {
        Path out;
        ASSERT_EQ(FlattenPath(curve, 0.5f, options, 0, out), 0);
        ASSERT_GT(out.Count(), 3);
        EXPECT_FALSE(out.HasCurves());
        for (std::int64_t i = 1; i + 1 < out.Count(); ++i)
            EXPECT_EQ(out.kinds[i], 1 | mark) << options;
        EXPECT_EQ(out.kinds[out.Count() - 1], 1);
        EXPECT_EQ(out.points[out.Count() - 1], (P{50, 0}));
    }
    // Keep curves and flat-as-lines: the straight cubic becomes a line, the bent one stays.
    Path both;
    ASSERT_EQ(both.AppendCubic({0, 0}, {10, 0}, {20, 0}, {30, 0}), 0);
    ASSERT_EQ(both.CurveTo({30, 40}, {60, 40}, {60, 0}), 0);
    Path out;
    ASSERT_EQ(FlattenPath(both, 0.5f, kFlattenKeepCurves | kFlattenFlatCurvesAsLines, 0, out), 0);
    std::vector<int> kinds(out.kinds.begin(), out.kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{0, 1, 2, 6, 10}));
    EXPECT_TRUE(out.HasCurves());

    // In place, through the path's own operation.
    Path inPlace = curve;
    ASSERT_EQ(inPlace.Flatten(0.5f, 0, 0), 0);
    EXPECT_FALSE(inPlace.HasCurves());
    EXPECT_EQ(inPlace.points[0], (P{0, 0}));
    EXPECT_EQ(inPlace.points[inPlace.Count() - 1], (P{50, 0}));
    // A path without curves is copied unchanged by Flattened, handles included.
    Path plain = Polyline({{1, 1}, {2, 2}});
    plain.endHandle = {3, 3};
    Path copy = plain.Flattened(0.5f, true);
    EXPECT_EQ(Points(copy), Points(plain));
    EXPECT_EQ(copy.endHandle, (P{3, 3}));
}

TEST(ArcToBezier, FullTurnsEllipsesAndDirections)
{
    P out[15];
    P first{};
    std::int32_t n = ArcToBezier(0, 0, 10, 10, 0, 0, out, &first, 0);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(first, (P{10, 0}));
    EXPECT_NEAR(out[11].x, 10.0f, 1e-4f);
    EXPECT_NEAR(out[11].y, 0.0f, 1e-4f);
    // The first quarter goes up on screen (counter-clockwise) with handle length 0.55178 r.
    EXPECT_NEAR(out[0].y, -5.5178f, 1e-3f);
    EXPECT_NEAR(out[2].y, -10.0f, 1e-4f);
    // The last quarter uses the remainder factor, which gives the same handle.
    EXPECT_NEAR(out[10].x, 10.0f, 1e-4f);
    EXPECT_NEAR(out[10].y, 5.5178f, 1e-3f);

    EXPECT_NEAR(EllipseAngle(std::numbers::pi / 4, 2.0), std::atan(2.0), 1e-12);

    // Clockwise and counter-clockwise arcs share their end points in reverse order.
    P ccw[15], cw[15];
    P ccwFirst{}, cwFirst{};
    std::int32_t a = ArcToBezier(5, 5, 3, 2, 0.3, 2.0, ccw, &ccwFirst, 0);
    std::int32_t b = ArcToBezier(5, 5, 3, 2, 2.0, 0.3, cw, &cwFirst, 1);
    EXPECT_NEAR(ccw[3 * a - 1].x, cwFirst.x, 1e-4f);
    EXPECT_NEAR(ccw[3 * a - 1].y, cwFirst.y, 1e-4f);
    EXPECT_NEAR(cw[3 * b - 1].x, ccwFirst.x, 1e-4f);
    EXPECT_NEAR(cw[3 * b - 1].y, ccwFirst.y, 1e-4f);

    IP ints[15];
    EXPECT_EQ(ArcToBezierInt(0, 0, 100, 100, 0, std::numbers::pi / 2, ints, nullptr), 1);
    EXPECT_EQ(ints[2], (IP{0, -100}));
    EXPECT_EQ(ArcToBezierInt(0, 0, 100, 100, 0, std::numbers::pi, ints, nullptr), 2);
    EXPECT_EQ(ArcToBezierInt(0, 0, 100, 100, 1.0, 1.0, ints, nullptr), 4);
}

} // namespace

// Curve fitting and polyline reduction: the polynomial fit of line runs, the recursive Bezier fit,
// the reduction of polylines and their path forms.

#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSCurveFitting.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/tests/path_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;
using path_test::LargestDistance;
using path_test::Polyline;

// n points on a circular arc of radius r from angle 0 to `sweep`.
std::vector<P> Arc(int n, float r, double sweep)
{
    std::vector<P> points;
    for (int i = 0; i < n; ++i) {
        double a = sweep * i / (n - 1);
        points.push_back({static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a))});
    }
    return points;
}

Path FromPoints(const std::vector<P>& points)
{
    Path path;
    for (std::size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(i == 0 ? path.MoveTo(points[i]) : path.AppendLineTo(points[i]), 0);
    return path;
}

TEST(PolynomialFit, CollinearPointsAndShortRuns)
{
    // Three collinear, evenly spaced points: one cubic with its inner points on the line, ending
    // exactly on the third point.
    P three[3] = {{0, 0}, {5, 5}, {10, 10}};
    P cubic[4];
    ASSERT_EQ(FitPolynomialCubic(3, three, cubic, 2.0f, 2.0f), 3);
    for (P c : {cubic[1], cubic[2]})
        EXPECT_NEAR(c.x, c.y, 1e-4f);
    EXPECT_EQ(cubic[3], three[2]);
    EXPECT_EQ(FitPolynomialCubic(2, three, cubic, 2.0f, 2.0f), 0);

    // A run of two points is left alone by every operation.
    Path two = Polyline({{0, 0}, {10, 3}});
    ASSERT_EQ(two.FitCurvesToLineRuns(false, 2.0f, 2.0f, 0), 0);
    EXPECT_EQ(two.Count(), 2);
    EXPECT_EQ(two.ReduceLineRuns(nullptr, 1.0f, 0), 0);
    EXPECT_EQ(two.Count(), 2);
    Path fitted;
    ASSERT_EQ(FitCurveToPoints(fitted, two.points.Data(), 2, 1.0f), 0);
    EXPECT_EQ(fitted.Count(), 2);
    EXPECT_EQ(fitted.TypeAt(1), VPTLineTo);
}

TEST(PolynomialFit, LineRunsBecomeFewCubicsNearThePoints)
{
    std::vector<P> points = Arc(40, 100.0f, std::numbers::pi);
    Path path = FromPoints(points);
    ASSERT_EQ(path.FitCurvesToLineRuns(false, 2.0f, 2.0f, 0), 0);
    EXPECT_TRUE(path.HasCurves());
    std::int64_t segments = 0;
    for (std::int64_t i = 0; i < path.Count(); i = path.NextAnchor(i))
        ++segments;
    EXPECT_LT(segments, 10);
    EXPECT_EQ(path.points[0], points.front());
    EXPECT_EQ(path.points[path.Count() - 1], points.back());
    EXPECT_LT(LargestDistance(path, points), std::sqrt(2.0f) + 0.01f);

    // Repeated points are removed from the runs; only selected runs with onlySelected.
    Path repeated = Polyline({{0, 0}, {10, 1}, {10, 1}, {20, 3}, {30, 6}, {40, 10}});
    ASSERT_EQ(repeated.FitCurvesToLineRuns(false, 2.0f, 2.0f, 0), 0);
    EXPECT_TRUE(repeated.HasCurves());
    Path unselected = FromPoints(points);
    ASSERT_EQ(unselected.FitCurvesToLineRuns(true, 2.0f, 2.0f, 1 | 4), 0);
    EXPECT_EQ(unselected.Count(), 40);
    EXPECT_FALSE(unselected.HasCurves());
}

TEST(RecursiveFit, ArcsAndCorners)
{
    std::vector<P> points = Arc(50, 50.0f, 1.5 * std::numbers::pi);
    Path path;
    ASSERT_EQ(FitCurveToPoints(path, points.data(), static_cast<std::int64_t>(points.size()), 0.25f, true),
              0);
    EXPECT_TRUE(path.HasCurves());
    EXPECT_EQ(path.points[0], points.front());
    EXPECT_EQ(path.points[path.Count() - 1], points.back());
    EXPECT_LT(LargestDistance(path, points), 0.3f);

    // A corner splits the fit; every piece keeps to the points.
    std::vector<P> corner;
    for (int i = 0; i <= 10; ++i)
        corner.push_back({static_cast<float>(i), 0});
    for (int i = 1; i <= 10; ++i)
        corner.push_back({10, static_cast<float>(i)});
    Path cornerPath;
    ASSERT_EQ(
        FitCurveToPoints(cornerPath, corner.data(), static_cast<std::int64_t>(corner.size()), 0.1f, true), 0);
    EXPECT_LT(LargestDistance(cornerPath, corner), 0.11f);

    // Points that all coincide still give a finite result.
    std::vector<P> same(5, P{3, 3});
    Path degenerate;
    ASSERT_EQ(FitCurveToPoints(degenerate, same.data(), 5, 0.1f, true), 0);
    for (const P& p : degenerate.points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(PolylineReduction, DropsPointsNearTheChord)
{
    P line[5] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    P out[5];
    ASSERT_EQ(ReducePolyline(5, line, out, 0.5f), 2);
    EXPECT_EQ(out[0], line[0]);
    EXPECT_EQ(out[1], line[4]);

    // Out and back to the start: a point before the return is kept.
    P back[5] = {{0, 0}, {5, 0}, {10, 0}, {5, 0.01f}, {0, 0}};
    std::int64_t m = ReducePolyline(5, back, out, 0.5f);
    ASSERT_GE(m, 3);
    EXPECT_EQ(out[m - 1], back[4]);
    bool turning = false;
    for (std::int64_t i = 1; i + 1 < m; ++i)
        turning = turning || out[i].x >= 5.0f;
    EXPECT_TRUE(turning);

    // Points farther than a tenth of the tolerance from the chord stay.
    P bent[3] = {{0, 0}, {5, 0.2f}, {10, 0}};
    EXPECT_EQ(ReducePolyline(3, bent, out, 1.0f), 3);
    EXPECT_EQ(ReducePolyline(3, bent, out, 3.0f), 2);
    EXPECT_EQ(IsWithinChord(3, bent, 9.0f), 1);
    P closed[3] = {{0, 0}, {5, 0}, {0, 0}};
    EXPECT_EQ(IsWithinChord(3, closed, 100.0f), 0);
}

// The reduction written out step by step, each chord test point by point: the fast form must keep
// exactly the same points.
std::vector<P> ReduceStepByStep(const std::vector<P>& p, float tolerance)
{
    auto near = [](P a, P b, P x, double limit) {
        double dx = static_cast<double>(b.x) - a.x;
        double dy = static_cast<double>(b.y) - a.y;
        double length2 = dx * dx + dy * dy;
        double px = static_cast<double>(x.x) - a.x;
        double py = static_cast<double>(x.y) - a.y;
        double u = (px * dx + py * dy) / length2;
        double cross = px * dy - py * dx;
        return length2 > 0.0 && u >= 0.0 && u <= 1.0 && 100.0 * cross * cross <= limit * length2;
    };
    auto chordHolds = [&](std::size_t from, std::size_t to, double limit) {
        for (std::size_t j = from + 1; j < to; ++j)
            if (!near(p[from], p[to], p[j], limit))
                return false;
        return !(p[from].x == p[to].x && p[from].y == p[to].y);
    };
    std::vector<P> kept;
    if (p.empty())
        return kept;
    const double quick = 4.0 * static_cast<double>(tolerance) * tolerance;
    const double limit = tolerance * tolerance;
    std::size_t s = 0;
    for (;;) {
        kept.push_back(p[s]);
        std::size_t remaining = p.size() - s;
        if (remaining <= 2) {
            if (remaining == 2)
                kept.push_back(p.back());
            return kept;
        }
        std::size_t c = remaining;
        for (std::size_t i = 2; i < remaining; ++i) {
            if (!chordHolds(s, s + i, quick)) {
                c = i + 1;
                break;
            }
        }
        while (c > 2 && !chordHolds(s, s + c - 1, limit))
            --c;
        s += c - 1;
    }
}

TEST(PolylineReduction, KeepsThePointsOfTheTestPointByPoint)
{
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    std::normal_distribution<float> step(0.0f, 1.0f);
    std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
    std::vector<std::pair<const char*, std::vector<P>>> cases;
    std::vector<P> wave, walk, circle, offsets, back, repeats, huge, wild;
    for (int i = 0; i < 3000; ++i) {
        float x = static_cast<float>(i) * 0.2f;
        wave.push_back({x, 100.0f * std::sin(x / 50.0f) + noise(random)});
    }
    P at{0, 0};
    for (int i = 0; i < 2000; ++i) {
        at = {at.x + step(random), at.y + step(random)};
        walk.push_back(at);
    }
    for (int i = 0; i < 4000; ++i) {
        double a = 2 * std::numbers::pi * i / 4000;
        circle.push_back({static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a))});
    }
    // Points on a line and at the very distances from it where the two bands end (a tenth and a
    // fifth of a tolerance of 1), and just inside and outside them.
    for (int i = 0; i < 400; ++i) {
        const float heights[] = {0.0f,  0.1f, 0.2f, std::nextafter(0.1f, 0.0f), std::nextafter(0.2f, 1.0f),
                                 -0.1f, -0.2f};
        offsets.push_back({static_cast<float>(i), heights[(i * 7 + i / 5) % 7]});
    }
    // Back and forth along a line, past the chord's ends.
    for (int i = 0; i < 400; ++i)
        back.push_back({static_cast<float>((i % 40) < 20 ? i % 40 : 40 - i % 40) + 0.01f * jitter(random),
                        0.001f * jitter(random)});
    // Repeated points, and returns to the start point.
    for (int i = 0; i < 400; ++i)
        repeats.push_back(
            {static_cast<float>((i / 3) % 25), static_cast<float>((i / 3) % 25 == 0 ? 0 : (i % 2) * 0.05f)});
    // Far from the origin, where the floats are coarse.
    for (int i = 0; i < 1000; ++i)
        huge.push_back({1e7f + static_cast<float>(i) * 3.0f, 2e7f + 40.0f * std::sin(i / 30.0f)});
    // Not finite coordinates in the middle of a curve.
    wild = wave;
    wild.resize(600);
    wild[200].y = std::numeric_limits<float>::quiet_NaN();
    wild[400].x = std::numeric_limits<float>::infinity();
    cases = {{"noisy sine", wave},    {"random walk", walk},    {"circle", circle},
             {"band edges", offsets}, {"back and forth", back}, {"repeated points", repeats},
             {"far away", huge},      {"not finite", wild}};
    for (const auto& [name, points] : cases) {
        for (float tolerance : {0.001f, 0.1f, 0.5f, 1.0f, 2.0f, 10.0f, 1000.0f}) {
            SCOPED_TRACE(testing::Message() << name << ", tolerance " << tolerance);
            std::vector<P> out(points.size());
            std::int64_t m = ReducePolyline(static_cast<std::int64_t>(points.size()), points.data(),
                                            out.data(), tolerance);
            out.resize(static_cast<std::size_t>(m));
            std::vector<P> expected = ReduceStepByStep(points, tolerance);
            ASSERT_EQ(out.size(), expected.size());
            for (std::size_t k = 0; k < out.size(); ++k)
                ASSERT_TRUE(std::memcmp(&out[k], &expected[k], sizeof(P)) == 0) << "kept point " << k;
        }
    }
}

TEST(PolylineReduction, PathRunsAndSelection)
{
    Path path = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}});
    ASSERT_EQ(path.CurveTo({5, 1}, {6, 1}, {7, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({8, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({9, 0}), 0);
    ASSERT_EQ(path.AppendLineTo({10, 0}), 0);
    for (std::int64_t i = 0; i < path.Count(); ++i)
        path.SelectPoint(i, true);
    EXPECT_EQ(path.ReduceLineRuns(nullptr, 0.5f, 0), 0);
    // Both line runs shrink to their ends; the kept inner points lose their selection.
    std::vector<P> expected = {{0, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 0}, {10, 0}};
    ASSERT_EQ(path.Count(), static_cast<std::int64_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(path.points[static_cast<std::int64_t>(i)], expected[i]);
    EXPECT_EQ(path.KindAt(1), VPTLineTo);
    EXPECT_EQ(path.KindAt(5), VPTLineTo);

    // Selection bits name the original points: only the second run is reduced.
    Path partial = Polyline({{0, 0}, {1, 0}, {2, 0}, {3, 5}, {4, 5}, {5, 5}, {6, 5}});
    std::uint8_t bits[1] = {0x78}; // points 3 to 6
    EXPECT_EQ(partial.ReduceLineRuns(bits, 0.5f, 0), 0);
    EXPECT_EQ(partial.Count(), 5);
    EXPECT_EQ(partial.points[3], (P{3, 5}));
    EXPECT_EQ(partial.points[4], (P{6, 5}));
}

} // namespace

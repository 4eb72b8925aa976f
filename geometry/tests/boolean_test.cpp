// Boolean operations: rectangles exact, circles rebuilt from arcs, untouched subjects, figure
// eights, open lines, areas against the polygon library on the same integer polygons, and input
// that must never break the rebuild.

#include "geometry/boolean/GSBooleanRebuild_p.h"
#include "geometry/boolean/GSClipper.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/tests/path_test_support.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;
using path_test::Polyline;

Path Rect(float x, float y, float w, float h)
{
    Path path;
    EXPECT_EQ(path.AppendRect({x, y, w, h}), 0);
    return path;
}

Path Circle(float cx, float cy, float r)
{
    Path path;
    EXPECT_EQ(path.AppendEllipse({cx, cy}, {r, r}), 0);
    return path;
}

// Signed area of the path's subpaths, curves flattened finely.
double Area(const Path& path)
{
    Path flat = path.Flattened(1e-4f, false);
    GSSubpathCounts starts;
    std::int64_t n = flat.GetSubpathStarts(starts);
    double area = 0.0;
    for (std::int64_t s = 0; s < n; ++s) {
        std::int64_t first = starts[s];
        std::int64_t end = starts[s + 1];
        for (std::int64_t i = first; i < end; ++i) {
            P a = flat.points[i];
            P b = flat.points[i + 1 < end ? i + 1 : first];
            area += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
    }
    return area / 2.0;
}

std::int64_t SubpathCount(const Path& path)
{
    GSSubpathCounts starts;
    return path.GetSubpathStarts(starts);
}

bool IsClosedSubpath(const Path& path, std::int64_t n)
{
    Path sub = path.ExtractSubpath(n);
    return sub.Count() > 1 && sub.points[0] == sub.points[sub.Count() - 1];
}

// The polygon library run on the same integer polygons as the clipper holds: its signed area in
// float units.
double RawLibraryArea(const GSClipper& clipper, std::int32_t operation)
{
    ClipperLib::Clipper raw;
    for (std::int64_t e = 0; e < clipper.EntryCount(); ++e)
        raw.AddPaths(gs::boolean::LibraryPolygons(clipper, e),
                     clipper.EntryAt(e).isSubject ? ClipperLib::ptSubject : ClipperLib::ptClip, true);
    ClipperLib::ClipType types[4] = {ClipperLib::ctUnion, ClipperLib::ctIntersection,
                                     ClipperLib::ctDifference, ClipperLib::ctXor};
    auto fill = [&](std::int64_t e) {
        return clipper.EntryAt(e).fillRule ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
    };
    ClipperLib::Paths out;
    raw.StrictlySimple(true);
    raw.Execute(types[operation], out, fill(0), fill(clipper.EntryCount() > 1 ? 1 : 0));
    double area = 0.0;
    for (const ClipperLib::Path& polygon : out)
        area += ClipperLib::Area(polygon);
    const GSTRect<float>& r = clipper.GetBounds();
    return area * (r.width / 1879048192.0) * (r.height / 1879048192.0);
}

// Runs one operation of two paths through a clipper set to their common bounds.
struct Operation
{
    GSClipper clipper;
    Path result;

    Operation(const Path& a, std::int32_t ruleA, const Path& b, std::int32_t ruleB, std::int32_t op,
              std::int32_t options = 0, std::int32_t subjectFlags = kClipperPathClosed)
    {
        GSTRect<float> ra = a.GetBounds();
        GSTRect<float> rb = b.GetBounds();
        float x0 = std::min(ra.x, rb.x), y0 = std::min(ra.y, rb.y);
        float x1 = std::max(ra.x + ra.width, rb.x + rb.width),
              y1 = std::max(ra.y + ra.height, rb.y + rb.height);
        clipper.SetBounds({x0, y0, x1 - x0, y1 - y0});
        EXPECT_EQ(clipper.AddPath(1, GSDrawingMatrix::Identity(), a, ruleA, subjectFlags), 0);
        EXPECT_EQ(clipper.AddPath(0, GSDrawingMatrix::Identity(), b, ruleB, kClipperPathClosed), 0);
        EXPECT_EQ(clipper.Execute(result, op, options), 0);
    }
};

double FineReferenceArea(const GSClipper& clipper, std::int32_t operation);

TEST(Boolean, RectanglesAreExact)
{
    Path a = Rect(0, 0, 10, 10);
    Path b = Rect(5, 5, 10, 10);
    struct Case
    {
        std::int32_t op;
        double area;
        std::int64_t subpaths;
    } cases[] = {{kBooleanUnion, 175, 1},
                 {kBooleanIntersection, 25, 1},
                 {kBooleanDifference, 75, 1},
                 {kBooleanExclusiveOr, 150, 2},
                 {7, 175, 1}};
    for (const Case& c : cases) {
        Operation run(a, 0, b, 0, c.op);
        EXPECT_NEAR(std::fabs(Area(run.result)), c.area, 1e-3) << c.op;
        EXPECT_EQ(SubpathCount(run.result), c.subpaths) << c.op;
        EXPECT_FALSE(run.result.HasCurves()) << c.op;
        // Every corner is one of the input coordinates or an exact crossing of them.
        for (const P& p : run.result.points) {
            for (float v : {p.x, p.y}) {
                bool onGrid = std::fabs(v) < 1e-5f || std::fabs(v - 5) < 1e-5f || std::fabs(v - 10) < 1e-5f ||
                              std::fabs(v - 15) < 1e-5f;
                EXPECT_TRUE(onGrid) << c.op << ": " << v;
            }
        }
        for (std::int64_t s = 0; s < SubpathCount(run.result); ++s)
            EXPECT_TRUE(IsClosedSubpath(run.result, s));
        if (c.op <= 3) {
            EXPECT_NEAR(std::fabs(Area(run.result)), std::fabs(RawLibraryArea(run.clipper, c.op)), 1e-3)
                << c.op;
        }
    }
}

TEST(Boolean, OverlappingCirclesUniteIntoArcsOfEach)
{
    const float r = 50.0f;
    Path a = Circle(0, 0, r);
    Path b = Circle(60, 0, r);
    Operation run(a, 1, b, 1, kBooleanUnion);
    ASSERT_EQ(SubpathCount(run.result), 1);
    EXPECT_TRUE(IsClosedSubpath(run.result, 0));
    EXPECT_TRUE(run.result.HasCurves());
    std::int64_t cubics = 0;
    for (std::int64_t i = 1; i < run.result.Count(); ++i) {
        ASSERT_EQ(run.result.TypeAt(i), VPTCurveTo) << "a polygon edge at " << i;
        if (run.result.IsAnchor(i))
            ++cubics;
    }
    // Each circle keeps its arcs beyond the crossings: the quarter arcs, cut where they cross.
    EXPECT_GE(cubics, 6);
    EXPECT_LE(cubics, 10);
    // Every anchor lies on one of the circles; the crossings on both.
    const double crossingY = std::sqrt(50.0 * 50.0 - 30.0 * 30.0);
    int crossings = 0;
    for (std::int64_t i = 0; i < run.result.Count(); ++i) {
        if (!run.result.IsAnchor(i))
            continue;
        P p = run.result.points[i];
        double da = std::hypot(p.x - 0.0, p.y) - r;
        double db = std::hypot(p.x - 60.0, p.y) - r;
        EXPECT_LT(std::min(std::fabs(da), std::fabs(db)), 0.05) << i;
        if (std::fabs(p.x - 30.0) < 0.05 && std::fabs(std::fabs(p.y) - crossingY) < 0.05)
            ++crossings;
    }
    EXPECT_GE(crossings, 2);
    // The arcs are the circles' own, joined where the curves cross: the area is that of the union
    // of the two curves (the library's flattened polygons miss it by the flattening error), close
    // to that of true circles.
    const double d = 60.0;
    const double lensArea = 2 * r * r * std::acos(d / (2 * r)) - d / 2 * std::sqrt(4 * r * r - d * d);
    const double unionArea = 2 * std::numbers::pi * r * r - lensArea;
    const double area = std::fabs(Area(run.result));
    EXPECT_NEAR(area, std::fabs(FineReferenceArea(run.clipper, kBooleanUnion)), 1e-4 * area);
    EXPECT_NEAR(area, unionArea, 1e-3 * unionArea);
    EXPECT_GT(std::fabs(area - std::fabs(RawLibraryArea(run.clipper, kBooleanUnion))), 1e-4 * area);

    // Intersection: the lens of two arcs.
    Operation lens(a, 1, b, 1, kBooleanIntersection);
    ASSERT_EQ(SubpathCount(lens.result), 1);
    EXPECT_TRUE(lens.result.HasCurves());
    const double lensResult = std::fabs(Area(lens.result));
    EXPECT_NEAR(lensResult, std::fabs(FineReferenceArea(lens.clipper, kBooleanIntersection)),
                1e-4 * lensResult);
    EXPECT_NEAR(lensResult, lensArea, 1e-3 * lensArea);
    // The two crossings are where both curves pass.
    for (std::int64_t i = 0; i < lens.result.Count(); ++i) {
        P p = lens.result.points[i];
        if (!lens.result.IsAnchor(i) || std::fabs(p.x - 30.0f) > 1.0f)
            continue;
        EXPECT_NEAR(std::hypot(p.x, p.y), std::hypot(p.x - 60.0f, p.y), 1e-3) << i;
    }
}

TEST(Boolean, UntouchedSubjectComesBackUnchanged)
{
    Path circle = Circle(0, 0, 20);
    Path square = Rect(100, 100, 10, 10);
    Operation run(circle, 1, square, 1, kBooleanUnion);
    ASSERT_EQ(SubpathCount(run.result), 2);
    // One of the subpaths is the circle itself, point for point (in its direction or reversed).
    bool found = false;
    for (std::int64_t s = 0; s < 2; ++s) {
        Path sub = run.result.ExtractSubpath(s);
        if (sub.Count() != circle.Count())
            continue;
        bool same = true, reversed = true;
        for (std::int64_t i = 0; i < sub.Count(); ++i) {
            same = same && sub.points[i] == circle.points[i];
            reversed = reversed && sub.points[i] == circle.points[circle.Count() - 1 - i];
        }
        found = found || same || reversed;
    }
    EXPECT_TRUE(found);

    // Difference with a clip that does not touch it: the subject alone.
    Operation difference(circle, 1, square, 1, kBooleanDifference);
    ASSERT_EQ(SubpathCount(difference.result), 1);
    EXPECT_EQ(difference.result.Count(), circle.Count());
    EXPECT_TRUE(difference.result.HasCurves());
}

TEST(Boolean, FigureEightSimplifiesIntoTwoOutlines)
{
    Path eight = Polyline({{0, 0}, {10, 10}, {10, 0}, {0, 10}, {0, 0}});
    std::int32_t rule = 1;
    EXPECT_FALSE(SimplifyPath(rule, eight));
    EXPECT_EQ(rule, 0);
    ASSERT_EQ(SubpathCount(eight), 2);
    for (std::int64_t s = 0; s < 2; ++s) {
        EXPECT_TRUE(IsClosedSubpath(eight, s));
        EXPECT_NEAR(std::fabs(Area(eight.ExtractSubpath(s))), 25.0, 1e-3);
    }
}

TEST(Boolean, OpenLinesClippedBySquares)
{
    Path line = Polyline({{-5, 5}, {15, 5}});
    Path square = Rect(0, 0, 10, 10);
    Operation inside(line, 0, square, 0, kBooleanIntersection, 0, 0);
    ASSERT_EQ(SubpathCount(inside.result), 1);
    ASSERT_EQ(inside.result.Count(), 2);
    P a = inside.result.points[0], b = inside.result.points[1];
    EXPECT_NEAR(std::min(a.x, b.x), 0.0f, 1e-4f);
    EXPECT_NEAR(std::max(a.x, b.x), 10.0f, 1e-4f);
    EXPECT_NEAR(a.y, 5.0f, 1e-4f);

    // A union keeps the square closed beside the open pieces of the line outside it.
    Operation both(line, 0, square, 0, kBooleanUnion, 0, 0);
    std::int64_t closed = 0, open = 0;
    for (std::int64_t s = 0; s < SubpathCount(both.result); ++s)
        (IsClosedSubpath(both.result, s) ? closed : open) += 1;
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(open, 2);

    // A curved open subject comes back in polygon form with its curve refitted.
    Path arc;
    ASSERT_EQ(arc.AppendCubic({-5, 2}, {0, 12}, {10, 12}, {15, 2}), 0);
    Operation curved(arc, 0, square, 0, kBooleanIntersection, 0, 0);
    ASSERT_EQ(SubpathCount(curved.result), 1);
    EXPECT_TRUE(curved.result.HasCurves());
}

TEST(Boolean, IntegerMappingClampsAndRefusesValuesThatAreNotFinite)
{
    GSClipper clipper;
    clipper.SetBounds({0, 0, 100, 100});
    std::int64_t X = 0, Y = 0;
    ASSERT_TRUE(clipper.MapToInteger({0, 100}, X, Y));
    EXPECT_EQ(X, -939524096);
    EXPECT_EQ(Y, 939524096);
    P back = clipper.MapFromInteger(X, Y);
    EXPECT_NEAR(back.x, 0.0f, 1e-5f);
    EXPECT_NEAR(back.y, 100.0f, 1e-5f);
    // Far outside the grid the value is held at the 32-bit limits, never wrapped.
    ASSERT_TRUE(clipper.MapToInteger({1e30f, -1e30f}, X, Y));
    EXPECT_EQ(X, 2147483647);
    EXPECT_EQ(Y, -2147483648LL);
    EXPECT_FALSE(clipper.MapToInteger({std::numeric_limits<float>::quiet_NaN(), 0}, X, Y));
    EXPECT_FALSE(clipper.MapToInteger({0, std::numeric_limits<float>::infinity()}, X, Y));

    // A path with such points still combines: the points are left out.
    Path damaged = Rect(0, 0, 10, 10);
    damaged.points[2] = {std::numeric_limits<float>::quiet_NaN(), 3};
    Path far = Rect(1e20f, 0, 10, 10);
    std::int32_t rule = 0;
    Path result;
    BooleanOfPaths(kBooleanUnion, 0, damaged, 0, far, rule, result);
    for (const P& p : result.points)
        EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.y));
}

TEST(Boolean, ModesRulesAndNames)
{
    // A fill rule of 5 is non-zero winding: two nested squares in the same direction fill both.
    Path nested = Rect(0, 0, 10, 10);
    ASSERT_EQ(nested.AppendPath(Rect(2, 2, 6, 6)), 0);
    std::int32_t rule = 5;
    Path simple = nested;
    SimplifyPath(rule, simple);
    EXPECT_NEAR(std::fabs(Area(simple)), 100.0, 1e-3);
    rule = 0;
    simple = nested;
    SimplifyPath(rule, simple);
    EXPECT_NEAR(std::fabs(Area(simple)), 64.0, 1e-3);

    // An empty path A takes B's bounds; a difference from nothing is nothing.
    Path result;
    EXPECT_FALSE(BooleanOfPaths(kBooleanUnion, 0, Path(), 0, Rect(3, 3, 4, 4), rule, result));
    EXPECT_NEAR(std::fabs(Area(result)), 16.0, 1e-4);
    EXPECT_TRUE(BooleanOfPaths(kBooleanDifference, 0, Path(), 0, Rect(3, 3, 4, 4), rule, result));

    // No entries: an empty result.
    GSClipper empty;
    Path none = Rect(0, 0, 1, 1);
    EXPECT_EQ(empty.Execute(none, kBooleanUnion, 0), 0);
    EXPECT_TRUE(none.IsEmpty());

    EXPECT_EQ(GetBooleanOperationName(4).Length(), 0);
    EXPECT_EQ(GetBooleanOperationName(-1).Length(), 0);
    for (std::int32_t mode = 0; mode < 4; ++mode) {
        GSString name = GetBooleanOperationName(mode);
        EXPECT_GT(name.Length(), 0);
        EXPECT_LT(name.FindChar('&', 0), 0);
    }
}

TEST(Boolean, PolygonFormAndUnpreparedPaths)
{
    Path a = Circle(0, 0, 30);
    Path b = Rect(0, -40, 40, 80);
    // The polygon form: no curves kept from the walk, but the runs of flattening points refitted.
    Operation polygon(a, 1, b, 1, kBooleanDifference, kClipperPolygonOnly);
    ASSERT_EQ(SubpathCount(polygon.result), 1);
    EXPECT_NEAR(std::fabs(Area(polygon.result)),
                std::fabs(RawLibraryArea(polygon.clipper, kBooleanDifference)),
                5e-3 * std::fabs(Area(polygon.result)));

    // A path added unchanged (its cubic control points taken as polygon corners) never breaks
    // the rebuild.
    GSClipper clipper;
    clipper.SetBounds({-40, -40, 80, 80});
    ASSERT_EQ(
        clipper.AddPath(1, GSDrawingMatrix::Identity(), a, 1, kClipperPathClosed | kClipperPathUnchanged), 0);
    ASSERT_EQ(clipper.AddPath(0, GSDrawingMatrix::Identity(), b, 1, kClipperPathClosed), 0);
    Path result;
    EXPECT_EQ(clipper.Execute(result, kBooleanIntersection, 0), 0);
    EXPECT_FALSE(result.IsEmpty());

    // A matrix moves the path before it is combined.
    GSClipper moved;
    moved.SetBounds({0, 0, 200, 200});
    ASSERT_EQ(moved.AddPath(1, GSDrawingMatrix::MakeTranslation(100, 100), Rect(0, 0, 10, 10), 0,
                            kClipperPathClosed),
              0);
    ASSERT_EQ(moved.Execute(result, kBooleanUnion, 0), 0);
    EXPECT_NEAR(result.GetBounds().x, 100.0f, 1e-4f);
}

// The rebuild on its own: a flat path with a point that its curve path does not have (its vertex
// map cannot place it) counts that point and the rest as new vertices, which the walk places on
// the curve path's segments; it never fails.
TEST(Boolean, UnmappedFlatPointsCountAsNewVertices)
{
    GSClipper grid;
    grid.SetBounds({0, 0, 10, 10});
    GSClipper::Entry entry;
    entry.path = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    entry.flatPath = Polyline({{0, 0}, {10, 0}, {10, 10}, {5, 7}, {0, 10}, {0, 0}});
    gs::boolean::TagTable tags;
    ClipperLib::Path polygon;
    for (std::int64_t i = 0; i + 1 < entry.flatPath.Count(); ++i) {
        std::int64_t X = 0, Y = 0;
        ASSERT_TRUE(grid.MapToInteger(entry.flatPath.points[i], X, Y));
        tags.Add(X, Y, i + 1);
        polygon.emplace_back(X, Y);
    }
    gs::boolean::RebuildInput input;
    input.clipper = &grid;
    input.tags = &tags;
    input.sources[0] = &entry;
    std::vector<gs::boolean::ResultPolygon> polygons{{&polygon, false}};
    Path result;
    ASSERT_EQ(gs::boolean::RebuildBooleanResult(input, polygons, result), 0);
    ASSERT_EQ(SubpathCount(result), 1);
    EXPECT_TRUE(IsClosedSubpath(result, 0));
    for (const P& p : result.points) {
        EXPECT_TRUE(p.x >= -1e-4f && p.x <= 10.0001f && p.y >= -1e-4f && p.y <= 10.0001f);
    }
    EXPECT_NEAR(std::fabs(Area(result)), 100.0, 1e-3);
    // In polygon form the new vertices keep their own positions.
    input.polygonOnly = true;
    ASSERT_EQ(gs::boolean::RebuildBooleanResult(input, polygons, result), 0);
    EXPECT_NEAR(std::fabs(Area(result)), 100.0 - 15.0, 1e-3);
}

// A random path of lines and (with curves) cubics; the points are drawn one statement at a time so
// that every compiler makes the same path.
Path RandomPath(std::mt19937& random, bool curves)
{
    std::uniform_real_distribution<float> coordinate(0.0f, 100.0f);
    auto point = [&]() {
        float x = coordinate(random);
        float y = coordinate(random);
        return P{x, y};
    };
    Path path;
    EXPECT_EQ(path.MoveTo(point()), 0);
    int n = 3 + static_cast<int>(random() % 8);
    for (int i = 1; i < n; ++i) {
        if (curves && random() % 3 == 0) {
            P c1 = point();
            P c2 = point();
            P end = point();
            EXPECT_EQ(path.CurveTo(c1, c2, end), 0);
        } else {
            EXPECT_EQ(path.AppendLineTo(point()), 0);
        }
    }
    return path;
}

// The polygon library run on both paths flattened far more finely than the operation does: the
// reference area of rebuilt curves.
double FineReferenceArea(const GSClipper& clipper, std::int32_t operation)
{
    GSClipper fine;
    fine.SetBounds(clipper.GetBounds());
    for (std::int64_t e = 0; e < clipper.EntryCount(); ++e) {
        const GSClipper::Entry& entry = clipper.EntryAt(e);
        Path flat = entry.path.Flattened(2e-4f, false);
        EXPECT_EQ(fine.AddPath(entry.isSubject, GSDrawingMatrix::Identity(), flat, entry.fillRule,
                               kClipperPathClosed | kClipperPathUnchanged),
                  0);
    }
    return RawLibraryArea(fine, operation);
}

// Random polygons, self-crossing and overlapping, in every operation. Of lines alone the result
// agrees with the polygon library in area; with cubics the rebuilt curves agree with a finely
// flattened reference. The rebuild never fails.
TEST(Boolean, RandomPathsAgreeWithTheLibrary)
{
    std::mt19937 random(12345);
    for (bool curves : {false, true}) {
        for (int round = 0; round < 40; ++round) {
            Path a = RandomPath(random, curves);
            Path b = RandomPath(random, curves);
            for (std::int32_t op = 0; op < 4; ++op) {
                std::int32_t ruleA = static_cast<std::int32_t>(random() % 2);
                std::int32_t ruleB = static_cast<std::int32_t>(random() % 2);
                Operation run(a, ruleA, b, ruleB, op);
                double ours = std::fabs(Area(run.result));
                if (!curves) {
                    double raw = std::fabs(RawLibraryArea(run.clipper, op));
                    EXPECT_NEAR(ours, raw, 1e-3 * std::max(raw, 1.0)) << "round " << round << " op " << op;
                } else {
                    // Crossings of curves are placed on the curves from the library's crossings of
                    // the flattened ones, which lie within the flattening tolerance.
                    double reference = std::fabs(FineReferenceArea(run.clipper, op));
                    EXPECT_NEAR(ours, reference, 3e-3 * std::max(reference, 100.0))
                        << "curves, round " << round << " op " << op;
                }
            }
        }
    }
}

// Winding numbers of a path at the centres of a 200 x 200 grid of samples over -20 .. 120 in both
// axes, the path flattened far more finely than the operations flatten it.
constexpr int kSamples = 200;
std::vector<int> SampleWindings(const Path& path)
{
    std::vector<int> winding(kSamples * kSamples, 0);
    const Path flat = path.Flattened(0.005f, false);
    GSSubpathCounts starts;
    const std::int64_t n = flat.GetSubpathStarts(starts);
    const float low = -20.0f, step = 140.0f / kSamples;
    // Each edge adds its crossing (x, direction) to the rows whose sample line it crosses.
    std::vector<std::vector<std::pair<float, int>>> rows(kSamples);
    for (std::int64_t s = 0; s < n; ++s) {
        for (std::int64_t i = starts[s]; i < starts[s + 1]; ++i) {
            const P a = flat.points[i];
            const P b = flat.points[i + 1 < starts[s + 1] ? i + 1 : starts[s]];
            const float top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
            int first = std::max(0, static_cast<int>(std::floor((top - low) / step - 0.5f)));
            int last = std::min(kSamples - 1, static_cast<int>(std::ceil((bottom - low) / step - 0.5f)));
            for (int row = first; row <= last; ++row) {
                const float y = low + (static_cast<float>(row) + 0.5f) * step;
                if ((a.y <= y) != (b.y <= y))
                    rows[static_cast<std::size_t>(row)].push_back(
                        {a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
            }
        }
    }
    for (int row = 0; row < kSamples; ++row) {
        std::vector<std::pair<float, int>>& crossings = rows[static_cast<std::size_t>(row)];
        std::sort(crossings.begin(), crossings.end());
        int wind = 0;
        std::size_t k = 0;
        for (int column = 0; column < kSamples; ++column) {
            const float x = low + (static_cast<float>(column) + 0.5f) * step;
            while (k < crossings.size() && crossings[k].first < x)
                wind += crossings[k++].second;
            winding[static_cast<std::size_t>(row * kSamples + column)] = wind;
        }
    }
    return winding;
}

// A closed blob of cubics around a random centre (non-zero winding); drawn one statement at a time.
Path RandomBlob(std::mt19937& random)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float cx = 30 + 40 * unit(random);
    const float cy = 30 + 40 * unit(random);
    const int n = 3 + static_cast<int>(random() % 5);
    std::vector<P> corners;
    for (int i = 0; i < n; ++i) {
        const float angle =
            (static_cast<float>(i) + 0.8f * unit(random)) * 6.2831853f / static_cast<float>(n);
        const float radius = 10 + 20 * unit(random);
        corners.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
    }
    Path path;
    EXPECT_EQ(path.MoveTo(corners[0]), 0);
    for (int i = 0; i < n; ++i) {
        const P a = corners[static_cast<std::size_t>(i)];
        const P b = corners[static_cast<std::size_t>((i + 1) % n)];
        float dx = unit(random) - 0.5f;
        float dy = unit(random) - 0.5f;
        const P c1{a.x + (b.x - a.x) / 3 + 15 * dx, a.y + (b.y - a.y) / 3 + 15 * dy};
        dx = unit(random) - 0.5f;
        dy = unit(random) - 0.5f;
        const P c2{a.x + 2 * (b.x - a.x) / 3 + 15 * dx, a.y + 2 * (b.y - a.y) / 3 + 15 * dy};
        EXPECT_EQ(path.CurveTo(c1, c2, b), 0);
    }
    return path;
}

// A closed path of cubics: the start point, then three points per cubic.
Path Cubics(std::initializer_list<P> points)
{
    Path path;
    const P* p = points.begin();
    EXPECT_EQ(path.MoveTo(*p++), 0);
    for (; p + 2 < points.end(); p += 3)
        EXPECT_EQ(path.CurveTo(p[0], p[1], p[2]), 0);
    return path;
}

// The union of two curved shapes covers the samples that either shape covers, and no other: the
// number of samples where the two disagree (along the outlines, by the flattening) stays small.
// Returns the number of disagreeing samples and of samples inside.
std::pair<int, int> UnionDisagreement(const Path& a, const Path& b)
{
    std::int32_t rule = 0;
    Path result;
    BooleanOfPaths(kBooleanUnion, 1, a, 1, b, rule, result);
    const std::vector<int> wa = SampleWindings(a), wb = SampleWindings(b), wr = SampleWindings(result);
    int disagree = 0, inside = 0;
    for (std::size_t i = 0; i < wa.size(); ++i) {
        const bool want = wa[i] != 0 || wb[i] != 0;
        inside += want ? 1 : 0;
        disagree += want != ((wr[i] & 1) != 0) ? 1 : 0;
    }
    return {disagree, inside};
}

void ExpectUnionsOfRandomBlobs(unsigned firstSeed, unsigned count)
{
    for (unsigned seed = firstSeed; seed < firstSeed + count; ++seed) {
        std::mt19937 random(seed);
        Path a = RandomBlob(random);
        Path b = RandomBlob(random);
        auto [disagree, inside] = UnionDisagreement(a, b);
        EXPECT_LE(disagree, 20 + inside / 100) << "seed " << seed << ", " << inside << " samples inside";
    }
}

// Pairs that meet in two crossings close together on one cubic of the clip: the run along the
// clip goes all around it and comes back to the cubic it left, a little farther on; the whole
// loop belongs to the union.
TEST(Boolean, UnionsOfCurvedShapesCoverBothShapes)
{
    const Path pairs[][2] = {
        {Cubics({{55.2257957f, 40.2728004f},
                 {51.1378632f, 34.9657898f},
                 {32.2018929f, 42.8547058f},
                 {29.1943417f, 46.5660858f},
                 {20.7763557f, 41.4141693f},
                 {19.900383f, 37.563839f},
                 {8.80945206f, 43.8377724f},
                 {8.89723301f, 43.4780045f},
                 {12.022994f, 34.5789337f},
                 {24.5948963f, 28.1436272f},
                 {30.7056046f, 29.415535f},
                 {36.3909073f, 20.3773193f},
                 {46.1140556f, 17.2753773f},
                 {52.8956146f, 23.4357395f},
                 {46.3652344f, 30.4104843f},
                 {55.2257957f, 40.2728004f}}),
         Cubics({{71.0607605f, 60.0268631f},
                 {67.4936218f, 64.5801468f},
                 {60.1065521f, 78.4416656f},
                 {52.6149292f, 82.8798676f},
                 {47.4349136f, 78.0099335f},
                 {47.5792427f, 71.4339981f},
                 {41.8218613f, 58.135746f},
                 {40.8913193f, 51.4506302f},
                 {40.6542053f, 50.4444962f},
                 {48.4790878f, 42.680027f},
                 {58.6201439f, 35.7730026f},
                 {62.3029938f, 44.6661682f},
                 {65.4516296f, 37.7236824f},
                 {62.0103149f, 48.2522125f},
                 {62.7744522f, 46.5087242f},
                 {71.0607605f, 60.0268631f}})},
        {Cubics({{51.1021996f, 42.455101f},
                 {43.1734161f, 51.6725845f},
                 {32.4607544f, 49.3171921f},
                 {28.3799038f, 56.6211548f},
                 {25.1580486f, 52.9952545f},
                 {25.1505222f, 42.4184723f},
                 {14.590353f, 42.9696655f},
                 {14.2813263f, 41.3202591f},
                 {12.0871353f, 34.0409851f},
                 {17.0901337f, 21.197052f},
                 {26.8830776f, 18.1921844f},
                 {31.0993576f, 9.80473709f},
                 {36.8594971f, 6.50864983f},
                 {42.7467995f, 15.1245804f},
                 {52.1638756f, 14.0716476f},
                 {57.4169388f, 22.0365524f},
                 {57.686676f, 32.7790298f},
                 {52.2946129f, 43.0188026f},
                 {51.1021996f, 42.455101f}}),
         Cubics({{60.6370659f, 67.6170502f},
                 {40.383709f, 70.6793671f},
                 {32.1931381f, 63.407074f},
                 {21.4285946f, 57.7333832f},
                 {36.3527832f, 56.4911003f},
                 {48.7446136f, 48.1078949f},
                 {63.8582306f, 38.3034286f},
                 {63.9664612f, 45.0347252f},
                 {58.741024f, 53.765892f},
                 {60.6370659f, 67.6170502f}})},
    };
    for (const auto& pair : pairs) {
        auto [disagree, inside] = UnionDisagreement(pair[0], pair[1]);
        EXPECT_LE(disagree, 20 + inside / 100) << &pair - pairs << ": " << inside << " samples inside";
        // The other order too: the run goes around the subject then.
        std::tie(disagree, inside) = UnionDisagreement(pair[1], pair[0]);
        EXPECT_LE(disagree, 20 + inside / 100) << &pair - pairs << " swapped";
    }
    ExpectUnionsOfRandomBlobs(1, 300);
}

// The same over many more random pairs (about one in ten thousand meets the case above); run with
// --gtest_also_run_disabled_tests.
TEST(Boolean, DISABLED_UnionsOfManyCurvedShapesCoverBothShapes)
{
    ExpectUnionsOfRandomBlobs(1, 30000);
}

} // namespace

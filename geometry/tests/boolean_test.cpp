// Boolean operations: rectangles exact, circles rebuilt from arcs, untouched subjects, figure
// eights, open lines, areas against the polygon library on the same integer polygons, and input
// that must never break the rebuild.

#include "geometry/boolean/GSBooleanRebuild_p.h"
#include "geometry/boolean/GSClipper.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/tests/path_test_support.h"

#include <clipper.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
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
    ClipperLib::ClipType types[4] = {ClipperLib::ctUnion, ClipperLib::ctIntersection, ClipperLib::ctDifference,
                                     ClipperLib::ctXor};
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
        float x1 = std::max(ra.x + ra.width, rb.x + rb.width), y1 = std::max(ra.y + ra.height, rb.y + rb.height);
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
    } cases[] = {{kBooleanUnion, 175, 1}, {kBooleanIntersection, 25, 1}, {kBooleanDifference, 75, 1},
                 {kBooleanExclusiveOr, 150, 2}, {7, 175, 1}};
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
            EXPECT_NEAR(std::fabs(Area(run.result)), std::fabs(RawLibraryArea(run.clipper, c.op)), 1e-3) << c.op;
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
    EXPECT_NEAR(lensResult, std::fabs(FineReferenceArea(lens.clipper, kBooleanIntersection)), 1e-4 * lensResult);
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
    EXPECT_NEAR(std::fabs(Area(polygon.result)), std::fabs(RawLibraryArea(polygon.clipper, kBooleanDifference)),
                5e-3 * std::fabs(Area(polygon.result)));

    // A path added unchanged (its cubic control points taken as polygon corners) never breaks
    // the rebuild.
    GSClipper clipper;
    clipper.SetBounds({-40, -40, 80, 80});
    ASSERT_EQ(clipper.AddPath(1, GSDrawingMatrix::Identity(), a, 1, kClipperPathClosed | kClipperPathUnchanged), 0);
    ASSERT_EQ(clipper.AddPath(0, GSDrawingMatrix::Identity(), b, 1, kClipperPathClosed), 0);
    Path result;
    EXPECT_EQ(clipper.Execute(result, kBooleanIntersection, 0), 0);
    EXPECT_FALSE(result.IsEmpty());

    // A matrix moves the path before it is combined.
    GSClipper moved;
    moved.SetBounds({0, 0, 200, 200});
    ASSERT_EQ(moved.AddPath(1, GSDrawingMatrix::MakeTranslation(100, 100), Rect(0, 0, 10, 10), 0, kClipperPathClosed),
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

} // namespace

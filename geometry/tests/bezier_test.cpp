// Cubic and quadratic segments: construction in single precision, parts, lengths, joining (also
// beside segments without length), intersections, overlaps and Gauss-Legendre lengths.

#include "geometry/paths/GSBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using P = GSTPoint<float>;

void ExpectNear(P a, P b, float tolerance, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

void ExpectSameCubic(const GSBezier& a, const GSBezier& b, float tolerance)
{
    ExpectNear(a.P0(), b.P0(), tolerance, "P0");
    ExpectNear(a.P1(), b.P1(), tolerance, "P1");
    ExpectNear(a.P2(), b.P2(), tolerance, "P2");
    ExpectNear(a.P3(), b.P3(), tolerance, "P3");
}

const GSBezier kArch({0, 0}, {10, 40}, {60, 40}, {70, 0});

TEST(Bezier, FromLineUsesTheSinglePrecisionThirds)
{
    GSBezier line = GSBezier::FromLine({0, 0}, {3, 3});
    EXPECT_EQ(line.P1().x, 0.99999994f);
    EXPECT_EQ(line.P1().y, 0.99999994f);
    EXPECT_EQ(line.P2().x, 1.9999999f);
    EXPECT_EQ(line.P2().y, 1.9999999f);
    EXPECT_TRUE(line.IsStraight(1e-3f));
    EXPECT_TRUE(line.IsLineWithin(1e-6f));
    EXPECT_FALSE(kArch.IsLineWithin(1.0f));

    GSTPoint<std::int32_t> integers[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    GSBezier centred = GSBezier::FromIntegerPoints(integers);
    ExpectNear(centred.P0(), {0.5f, 0.5f}, 0.0f);
    ExpectNear(centred.P3(), {3.5f, 0.5f}, 0.0f);
}

TEST(Bezier, PartsOfACubic)
{
    GSBezier whole;
    kArch.GetSegment(0.0f, 1.0f, whole);
    ExpectSameCubic(whole, kArch, 0.0f);

    GSBezier first, second, half;
    kArch.SplitAt(0.5f, first, second);
    kArch.GetSegment(0.5f, 1.0f, half);
    ExpectSameCubic(half, second, 1e-5f);

    // A middle part starts and ends on the curve.
    GSBezier middle;
    kArch.GetSegment(0.25f, 0.75f, middle);
    ExpectNear(middle.P0(), kArch.PointAt(0.25f), 1e-4f);
    ExpectNear(middle.P3(), kArch.PointAt(0.75f), 1e-4f);
    ExpectNear(middle.PointAt(0.5f), kArch.PointAt(0.5f), 1e-4f);

    // Pieces divide the parameter range: a segment of length 30 in pieces of 20 makes 2, of 40 none.
    GSBezier thirty = GSBezier::FromLine({0, 0}, {30, 0});
    GSBezierArray pieces;
    ASSERT_EQ(thirty.SplitIntoPieces(20.0f, pieces), 0);
    EXPECT_EQ(pieces.Count(), 2);
    ASSERT_EQ(thirty.SplitIntoPieces(40.0f, pieces), 0);
    EXPECT_EQ(pieces.Count(), 0);
    ASSERT_EQ(kArch.SplitIntoPieces(10.0f, pieces), 0);
    ASSERT_GT(pieces.Count(), 2);
    ExpectNear(pieces[0].P0(), kArch.P0(), 0.0f);
    ExpectNear(pieces[pieces.Count() - 1].P3(), kArch.P3(), 1e-4f);
    for (std::int64_t i = 1; i < pieces.Count(); ++i)
        ExpectNear(pieces[i].P0(), pieces[i - 1].P3(), 1e-4f);
}

TEST(Bezier, LengthsAndParametersAtLengths)
{
    GSBezier straight({0, 0}, {10, 0}, {60, 0}, {100, 0});
    for (float tolerance : {0.01f, 0.5f, 10.0f})
        EXPECT_NEAR(straight.ArcLength(0.0f, 1.0f, tolerance), 100.0f, 1e-3f);
    EXPECT_EQ(straight.ParameterAtLength(0.3f, 0.5f), 0.0f);
    // The point at a length lies that far along the curve.
    for (float s : {10.0f, 37.5f, 90.0f}) {
        P p = straight.PointAtLength(s, 0.01f);
        EXPECT_NEAR(p.x, s, 0.05f) << s;
    }
    float length = kArch.Length(0.5f);
    float t = kArch.ParameterAtLength(length / 2.0f, 0.01f);
    EXPECT_NEAR(kArch.ArcLength(0.0f, t, 0.5f), length / 2.0f, 0.05f);
    // Beyond the end the search stops at the end.
    EXPECT_NEAR(kArch.ParameterAtLength(2.0f * length, 0.01f), 1.0f, 1e-4f);
    EXPECT_EQ(kArch.ParameterAtLength(std::nanf(""), 0.01f), 0.0f);

    // Gauss-Legendre agrees with the subdivided length; two points use the nodes +-1/sqrt(3).
    GSTPoint<double> V[4] = {{0, 0}, {10, 40}, {60, 40}, {70, 0}};
    EXPECT_NEAR(CubicLengthGauss(1.0, V, 24), length, 0.05);
    GSTPoint<double> line[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_NEAR(CubicLengthGauss(1.0, line, 2), 3.0, 1e-12);
    EXPECT_NEAR(CubicLengthGauss(0.5, line, 7), 1.5, 1e-12);
    EXPECT_NEAR(CubicLengthGauss(1.0, V, 99), CubicLengthGauss(1.0, V, 24), 1e-12);
}

TEST(Bezier, JoiningUndoesASplitAndStaysFiniteBesideEmptySegments)
{
    GSBezier first, second, joined;
    kArch.SplitAt(0.25f, first, second);
    JoinCubics(joined, first, second, -1.0f);
    ExpectSameCubic(joined, kArch, 2e-3f);

    // Handles of no length at the joint: the ratio of the lengths places it.
    GSBezier a({0, 0}, {0, 10}, {10, 10}, {10, 10});
    GSBezier b({10, 10}, {10, 10}, {20, 10}, {20, 0});
    JoinCubics(joined, a, b, -1.0f);
    for (P p : {joined.P1(), joined.P2()}) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    ExpectNear(joined.P0(), {0, 0}, 0.0f);
    ExpectNear(joined.P3(), {20, 0}, 0.0f);

    // A segment of no length beside another: the joined cubic is the other one, never infinite.
    GSBezier point({5, 5}, {5, 5}, {5, 5}, {5, 5});
    GSBezier line = GSBezier::FromLine({5, 5}, {15, 5});
    JoinCubics(joined, point, line, -1.0f);
    ExpectSameCubic(joined, line, 1e-5f);
    JoinCubics(joined, line, GSBezier({15, 5}, {15, 5}, {15, 5}, {15, 5}), -1.0f);
    ExpectSameCubic(joined, line, 1e-5f);
    JoinCubics(joined, point, point, -1.0f);
    for (P p : {joined.P1(), joined.P2()})
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));

    P l1[2] = {{0, 0}, {5, 0}};
    P l2[2] = {{5, 0}, {10, 0}};
    JoinLines(joined, l1, l2, 0.5f);
    EXPECT_TRUE(joined.IsStraight(1e-3f));
    ExpectNear(joined.P3(), {10, 0}, 0.0f);
}

TEST(Bezier, FlatnessTestsAndStraightening)
{
    struct Case
    {
        float w, h, expected;
    } sizes[] = {{0, 0, 0.5f}, {1000, 10, 0.5f}, {40, 10, 0.2f}, {10, 40, 0.2f}};
    for (const Case& c : sizes)
        EXPECT_NEAR(FlatnessForSize(c.w, c.h), c.expected, 1e-6f);

    P points[4] = {{0, 0}, {1, 0.01f}, {2, -0.01f}, {3, 0}};
    EXPECT_EQ(StraightenIfFlat(1.0f, points, 0), 1);
    EXPECT_EQ(points[1].y, 0.0f);
    EXPECT_EQ(points[2].y, 0.0f);
    P bent[4] = {{0, 0}, {1, 5}, {2, 5}, {3, 0}};
    EXPECT_EQ(StraightenIfFlat(1.0f, bent, 0), 0);
    EXPECT_EQ(bent[1].y, 5.0f);
    // Every fourth point of a grid: the column form.
    P grid[16] = {};
    const float xs[4] = {0.0f, 0.01f, -0.01f, 0.0f};
    for (int i = 0; i < 4; ++i)
        grid[4 * i] = {xs[i], static_cast<float>(i)};
    EXPECT_EQ(StraightenIfFlat(1.0f, grid, 1), 1);
    EXPECT_EQ(grid[4].x, 0.0f);

    GSBezier segment({0, 0}, {1, 0.01f}, {2, -0.01f}, {3, 0});
    EXPECT_EQ(StraightenIfFlat(1.0f, segment), 1);
    // The coefficients follow the moved control points.
    EXPECT_NEAR(segment.PointAt(0.5f).y, 0.0f, 1e-7f);
}

TEST(Bezier, NewtonStepsAndPointsOnTheCurve)
{
    P target = kArch.PointAt(0.3f);
    double t = 0.25;
    for (int i = 0; i < 5; ++i)
        t = kArch.NewtonStep(target, t);
    EXPECT_NEAR(t, 0.3, 1e-4);

    float found = -1.0f;
    EXPECT_EQ(kArch.ParameterOfPoint(target, 0.01f, found), 1);
    EXPECT_NEAR(found, 0.3f, 1e-3f);
    EXPECT_EQ(kArch.ParameterOfPoint({35, 100}, 0.5f, found), 0);
}

TEST(Bezier, IntersectionsAndOverlaps)
{
    // Two straight cubics crossing at their middles.
    GSBezier a = GSBezier::FromLine({0, 0}, {10, 10});
    GSBezier b = GSBezier::FromLine({0, 10}, {10, 0});
    GSParameterList list;
    ASSERT_EQ(a.Intersections(b, 0, list), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_NEAR(list[0], 0.5f, 1e-3f);

    // An arch cut by a horizontal line twice; the parameters are those of the whole arch.
    GSBezier cut = GSBezier::FromLine({-10, 20}, {80, 20});
    list.Truncate(0);
    ASSERT_EQ(kArch.Intersections(cut, 0, list), 0);
    ASSERT_EQ(list.Count(), 2);
    for (std::int64_t i = 0; i < list.Count(); ++i)
        EXPECT_NEAR(kArch.PointAt(list[i]).y, 20.0f, 0.05f);

    list.Truncate(0);
    ASSERT_EQ(kArch.Intersections(GSBezier::FromLine({0, 100}, {70, 100}), 0, list), 0);
    EXPECT_EQ(list.Count(), 0);

    // A piece of the arch lies on it; run backwards it gives a negative length.
    GSBezier piece;
    kArch.GetSegment(0.2f, 0.6f, piece);
    GSTPoint<float> span{};
    ASSERT_EQ(kArch.ContainsCurve(piece, 0.01f, span), 1);
    EXPECT_NEAR(span.x, 0.2f, 1e-3f);
    EXPECT_NEAR(span.y, 0.4f, 1e-3f);
    GSBezier reversed(piece.P3(), piece.P2(), piece.P1(), piece.P0());
    ASSERT_EQ(kArch.Overlap(reversed, 0.01f, span), 1);
    EXPECT_LT(span.y, 0.0f);
    // The arch lies on a longer arch that contains it.
    ASSERT_EQ(piece.Overlap(kArch, 0.01f, span), 1);
    EXPECT_EQ(piece.Overlap(cut, 0.01f, span), 0);
}

TEST(QuadBezier, EvaluationElevationAndLength)
{
    P points[3] = {{0, 0}, {50, 100}, {100, 0}};
    GSQuadBezier quad = GSQuadBezier::FromPoints(points);
    GSBezier cubic = quad.ToCubic(0.6666667f);
    for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f})
        ExpectNear(quad.PointAt(t), cubic.PointAt(t), 1e-3f);
    EXPECT_NEAR(quad.Length(0.5f), cubic.Length(0.5f), 1e-2f);
    float half = quad.Length(0.5f) / 2.0f;
    EXPECT_NEAR(quad.PointAtLength(half, 0.01f).x, 50.0f, 0.1f);
    EXPECT_EQ(EvaluateBezier(2, points, 0.5f), quad.PointAt(0.5f));
    EXPECT_EQ(EvaluateBezier(0, points, 0.5f), points[0]);
}

} // namespace

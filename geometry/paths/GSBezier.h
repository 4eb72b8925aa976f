#pragma once
// One cubic Bezier segment with its polynomial coefficients kept beside the control points:
// B(t) = a t^3 + b t^2 + c t + d. Every operation that changes the control points recomputes the
// coefficients (Set), so the two always agree. Coordinates are 32-bit floats.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "geometry/points/GSRectHelpers.h"

#include <cstdint>

class GSBezier;
using GSBezierArray = GSFixArray<GSBezier, 16>;
// Parameters found on a curve (intersections): 18 inside.
using GSParameterList = GSFixArray<float, 18>;

class GSBezier
{
public:
    using Point = GSTPoint<float>;

    GSBezier() = default;
    GSBezier(Point p0, Point p1, Point p2, Point p3) { Set(p0, p1, p2, p3); }
    GSBezier(const Point* points, std::int64_t stride) { Set(points, stride); }

    // Pi = points[i x stride] for i = 0..3, then the coefficients.
    void Set(const Point* points, std::int64_t stride);
    void Set(Point p0, Point p1, Point p2, Point p3);

    // Per coordinate t c + d + (t^3 a + t^2 b).
    Point PointAt(float t) const;
    // out = (p01, p012, p123, p23) of de Casteljau's construction at t.
    void DeCasteljau(float t, Point* out) const;
    // first = (P0, p01, p012, B(t)), second = (B(t), p123, p23, P3).
    void SplitAt(float t, GSBezier& first, GSBezier& second) const;
    // The arc length between two parameters: the chord once the interval is at most 0.1 long and
    // its squared chord at most 4, else the sum of both halves. The tolerance is handed down only.
    float ArcLength(float t0, float t1, float tolerance) const;
    float Length(float tolerance) const { return ArcLength(0.0f, 1.0f, tolerance); }
    // The parameter of the point nearest to p, in [0, 1].
    float NearestParameter(Point p) const;
    // The squared distance from p to the nearest point of the segment.
    float DistanceSquaredTo(Point p) const;

    // ---- construction ---------------------------------------------------------------------------

    // The straight cubic p, p + 0.3333333 (q - p), p + 0.6666666 (q - p), q (the factors a little
    // below the thirds, in single precision).
    static GSBezier FromLine(Point p, Point q);
    // Integer points moved to their pixel centres (+ 0.5).
    static GSBezier FromIntegerPoints(const GSTPoint<std::int32_t>* points);
    static GSBezier FromDoublePoints(const GSTPoint<double>* points);

    // ---- parts and lengths -----------------------------------------------------------------------

    // The part between t0 and t1 (parameters within 1e-5 of 0 and 1 count as the ends).
    void GetSegment(float t0, float t1, GSBezier& out) const;
    // Cuts the cubic into n = round(length / maxLength) pieces of equal parameter range (none for
    // n <= 1 or maxLength <= 0); pieces is emptied first. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus SplitIntoPieces(float maxLength, GSBezierArray& pieces) const;
    // The parameter at arc length s (bisection until the length is within the tolerance).
    float ParameterAtLength(float s, float tolerance) const;
    Point PointAtLength(float s, float tolerance) const { return PointAt(ParameterAtLength(s, tolerance)); }
    void DeCasteljauAtLength(float s, float tolerance, Point* out) const
    {
        DeCasteljau(ParameterAtLength(s, tolerance), out);
    }

    // ---- shape tests -----------------------------------------------------------------------------

    // max(ux^2, vx^2) + max(uy^2, vy^2) <= limit (the limit squared and scaled by the caller).
    bool IsFlat(float limit) const;
    // Each inner control point lies within the tolerance of an end point or of the chord.
    bool IsStraight(float tolerance) const;
    // P1 and P2 lie within the tolerance of those of FromLine(P0, P3).
    bool IsLineWithin(float tolerance) const;
    // The bounds (x, y, width, height) of the four control points.
    GSTRect<float> ControlBounds() const;

    // ---- points on the curve ---------------------------------------------------------------------

    // One Newton-Raphson step from t towards the parameter of the point nearest to p (t unchanged
    // when the step's denominator is 0 or not a number).
    double NewtonStep(Point p, double t) const;
    // 1 with the parameter of p (clamped to [0, 1]) when the nearest point of the curve lies
    // within the tolerance of p in both coordinates; else 0.
    std::int16_t ParameterOfPoint(Point p, float tolerance, float& out) const;

    // ---- intersections and overlaps --------------------------------------------------------------

    // Appends the parameters on this cubic where the other crosses it (recursive subdivision to
    // depth 20); a parameter equal to one listed already is not added again.
    [[nodiscard]] GSStatus Intersections(const GSBezier& other, std::int32_t depth,
                                         GSParameterList& list) const;
    // 1 when the other cubic lies on this one; span = (t of its P0, t of its P3 - t of its P0).
    std::int16_t ContainsCurve(const GSBezier& other, float tolerance, GSTPoint<float>& span) const;
    // 1 when the two cubics share a piece; span as for ContainsCurve, or the shared part.
    std::int16_t Overlap(const GSBezier& other, float tolerance, GSTPoint<float>& span) const;

    const Point& P0() const { return m_p[0]; }
    const Point& P1() const { return m_p[1]; }
    const Point& P2() const { return m_p[2]; }
    const Point& P3() const { return m_p[3]; }

    const Point* ControlPoints() const { return m_p; }
    const Point& A() const { return m_a; }
    const Point& B() const { return m_b; }
    const Point& C() const { return m_c; }
    const Point& D() const { return m_d; }

private:
    void IntersectionsIn(const GSBezier& other, std::int32_t depth, float start, float span,
                         GSParameterList& list, GSStatus& status) const;

    Point m_a{};
    Point m_b{};
    Point m_c{};
    Point m_d{};
    Point m_p[4] = {};
};

// The nearest point of the cubic V[0..3] to p, by the roots of the degree-5 polynomial that says
// B(t) - p is perpendicular to B'(t); all arithmetic in doubles.
double NearestParameterOnCurve(const GSTPoint<double>* V, GSTPoint<double> p);
GSTPoint<double> NearestPointOnCurve(const GSTPoint<double>* V, GSTPoint<double> p, GSTPoint<double>& out);
// De Casteljau evaluation of a Bezier of degree up to 5; left and right (optional) receive the
// control points of [0, t] and [t, 1].
GSTPoint<double> BezierPointAndSplit(const GSTPoint<double>* W, std::int32_t degree, double t,
                                     GSTPoint<double>* left, GSTPoint<double>* right);

// ---- quadratic segments ---------------------------------------------------------------------------

// One quadratic segment: the evaluation weights w0 = P0, w1 = 2 P1, w2 = P2, then the control
// points. Q(t) = (1 - t)^2 w0 + t (1 - t) w1 + t^2 w2.
class GSQuadBezier
{
public:
    using Point = GSTPoint<float>;

    GSQuadBezier() = default;
    static GSQuadBezier FromPoints(const Point* points);
    // Integer points moved to their pixel centres (+ 0.5).
    static GSQuadBezier FromIntegerPoints(const GSTPoint<std::int32_t>* points);
    static GSQuadBezier FromDoublePoints(const GSTPoint<double>* points);

    Point PointAt(float t) const;
    // The cubic (P0, P0 + f (P1 - P0), P2 + f (P1 - P2), P2); f = 2/3 elevates the degree exactly.
    GSBezier ToCubic(float f) const;
    float ArcLength(float t0, float t1, float tolerance) const;
    float Length(float tolerance) const { return ArcLength(0.0f, 1.0f, tolerance); }
    float ParameterAtLength(float s, float tolerance) const;
    Point PointAtLength(float s, float tolerance) const { return PointAt(ParameterAtLength(s, tolerance)); }

    const Point& P0() const { return m_p[0]; }
    const Point& P1() const { return m_p[1]; }
    const Point& P2() const { return m_p[2]; }

private:
    Point m_w[3] = {};
    Point m_p[3] = {};
};

// ---- free operations on segments -------------------------------------------------------------------

// The point at t of a Bezier of degree 0 to 4 (degree + 1 control points) by repeated linear
// interpolation; degree 0 gives the first point.
GSTPoint<float> EvaluateBezier(std::int32_t degree, const GSTPoint<float>* points, float t);
// The flatness measure max(ux^2, vx^2) + max(uy^2, vy^2) of four control points, and its test.
float CubicFlatnessMeasure(const GSTPoint<float>* points);
bool IsCubicFlat(const GSTPoint<float>* points, float limit);
// When the four control points (consecutive, or every fourth point of a 4 x 4 grid with column
// set) pass the flatness test, P1 and P2 move onto their projections on the chord: 1, else 0.
std::int16_t StraightenIfFlat(float limit, GSTPoint<float>* points, std::int16_t column);
// The same on a segment; its coefficients are recomputed.
std::int16_t StraightenIfFlat(float limit, GSBezier& bezier);
// 0.5 when both are 0, else min(0.5, 0.005 x max(width, height)).
float FlatnessForSize(float width, float height);
// True when two rectangles (x, y, width, height) overlap; touching counts.
bool BoundsOverlap(const GSTRect<float>& a, const GSTRect<float>& b);

// One cubic in place of two consecutive ones (second.P0 = first.P3). With handles at the joint
// the split that produced them is undone; otherwise the ratio (or, outside (0, 1), the share of
// the first segment's length) places the joint. Zero-length segments give finite points.
void JoinCubics(GSBezier& out, const GSBezier& first, const GSBezier& second, float ratio);
// The same with lines (two points each) taken as straight cubics (GSBezier::FromLine).
void JoinCubicAndLine(GSBezier& out, const GSBezier& first, const GSTPoint<float>* line, float ratio);
void JoinLineAndCubic(GSBezier& out, const GSTPoint<float>* line, const GSBezier& second, float ratio);
void JoinLines(GSBezier& out, const GSTPoint<float>* first, const GSTPoint<float>* second, float ratio);

// The arc length of the cubic V from 0 to z by Gauss-Legendre quadrature with n points; n is held
// to 2..24.
double CubicLengthGauss(double z, const GSTPoint<double>* V, std::int32_t n);

#pragma once
// One cubic Bezier segment with its polynomial coefficients kept beside the control points:
// B(t) = a t^3 + b t^2 + c t + d. Every operation that changes the control points recomputes the
// coefficients (Set), so the two always agree. Coordinates are 32-bit floats.

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

class GSBezier
{
public:
    using Point = GSTPoint<float>;

    GSBezier() = default;
    GSBezier(Point p0, Point p1, Point p2, Point p3) { Set(p0, p1, p2, p3); }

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

    const Point& P0() const { return m_p[0]; }
    const Point& P1() const { return m_p[1]; }
    const Point& P2() const { return m_p[2]; }
    const Point& P3() const { return m_p[3]; }

private:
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
// The squared distance from p to the line segment a..b (the nearer end when the foot of the
// perpendicular lies outside it).
float SegmentDistanceSquaredToPoint(GSTPoint<float> a, GSTPoint<float> b, GSTPoint<float> p);

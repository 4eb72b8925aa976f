// The evaluation kernels of tone curves: each curve kind turns its points (or its table) into
// samples at evenly spaced inputs. Arithmetic is in float unless a step needs double; the order of
// the operations is the order in which results are rounded, so that every caller sees the same
// samples.

#include "geometry/curves/GSCurve.h"

#include "foundation/services/GSMathTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

using Point = GSCurve::Point;

namespace {

// Computes samples of tone curves from a 256-entry table or from a list of points. The evaluators
// that take M write samples 0 to M, sample k standing for x = k / M, and expect points in
// ascending x because they divide by differences of x. The natural spline is either evaluated
// directly or turned into cubic control points; those and the handles from BuildSmoothControls are
// sampled by CurveStepper, which walks forward once. The other kinds work straight from the
// points. Clamp01 holds a result to 0..1 but lets a NaN through.
inline float Clamp01(float v)
{
    if (!(v > 0.0f))
        return v != v ? v : 0.0f;
    return v >= 1.0f ? 1.0f : v;
}

// The value of the cubic table resampling at a table position p (0..255 and beyond).
float ResampleAt(const float* u, float p)
{
    // Position 10.5 gives j = 10 and weight row 127, since 0.5 * 255.99 is 127.995. The row then
    // blends entries 9 to 12.
    std::int32_t j = static_cast<std::int32_t>(p);
    if (j >= 255)
        return u[255];
    if (j < 0)
        j = 0;
    // The factor stays just under 256 so that a fraction close to 1 still picks row 255. The clamp
    // below covers a slightly negative p, for which j is 0 and the fraction is below zero.
    std::int32_t r = static_cast<std::int32_t>((p - static_cast<float>(j)) * 255.99f);
    r = std::clamp(r, 0, 255);
    const float* w = CubicWeightTable[r];
    // At the ends of the table the missing neighbour is replaced by the nearest entry, so j = 0
    // uses entry 0 twice and j = 254 uses entry 255 twice.
    float um1 = j <= 0 ? u[j] : u[j - 1];
    float up2 = j >= 254 ? u[j + 1] : u[j + 2];
    float v = (up2 * w[3] + u[j + 1] * w[2]) + (u[j] * w[1] + um1 * w[0]);
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Natural cubic spline coefficients of each of the np - 1 segments: y = ((d t + c) t + b) t + a
// with t measured from the segment's first point.
struct SplineCoefficients
{
    std::vector<double> a, b, c, d;
};

// Forward elimination and back substitution over rows 1 to m; element 0 of the arrays is not used.
// lower, diag and rhs are overwritten. There is no pivoting, so the diagonal must dominate, as it
// does for NaturalSpline when x strictly increases: its diagonal is twice the sum of the two
// neighbouring widths.
void SolveTridiagonal(double* upper, double* rhs, double* lower, double* diag, double* out, std::int32_t m)
{
    for (std::int32_t i = 2; i <= m; ++i) {
        lower[i] = lower[i] / diag[i - 1];
        diag[i] = diag[i] - lower[i] * upper[i - 1];
    }
    for (std::int32_t i = 2; i <= m; ++i)
        rhs[i] = rhs[i] - rhs[i - 1] * lower[i];
    out[m] = rhs[m] / diag[m];
    for (std::int32_t i = m - 1; i >= 1; --i)
        out[i] = (rhs[i] - upper[i] * out[i + 1]) / diag[i];
}

// Solves for c, half the second derivative at each point, and derives the other coefficients from
// it. For (0,0), (0.5,1), (1,0) the single equation is 2c = -12, so c = -6 at the middle. The
// first segment then has b = 3 and d = -4, and at t = 0.5 it gives 1.5 - 0.5 = 1. Equal x in
// neighbouring points would divide by zero.
SplineCoefficients NaturalSpline(std::int32_t np, const Point* p)
{
    std::vector<double> A(np), B(np), H(np), L(np), Z(np, 0.0);
    for (std::int32_t i = 1; i <= np - 2; ++i) {
        A[i] = p[i + 1].x - p[i].x;
        H[i] = p[i].x - p[i - 1].x;
        double d = p[i + 1].x - p[i - 1].x;
        L[i] = d + d;
        B[i] = (static_cast<double>(p[i + 1].y - p[i].y) / static_cast<double>(p[i + 1].x - p[i].x) -
                static_cast<double>(p[i].y - p[i - 1].y) / static_cast<double>(p[i].x - p[i - 1].x)) *
               3;
    }
    // Two points leave no interior unknown; every c stays 0 and the segment is a straight line.
    if (np - 2 >= 1)
        SolveTridiagonal(A.data(), B.data(), H.data(), L.data(), Z.data(), np - 2);
    // The first and last entries remain 0, which is the natural end condition of no curvature at
    // the outer points.
    std::vector<double> c(np, 0.0);
    for (std::int32_t i = 1; i <= np - 2; ++i)
        c[i] = Z[i];
    SplineCoefficients s;
    s.a.resize(np - 1);
    s.b.resize(np - 1);
    s.c.resize(np - 1);
    s.d.resize(np - 1);
    const double third = 0.3333333333333333;
    for (std::int32_t i = 0; i < np - 1; ++i) {
        double dx = static_cast<double>(p[i + 1].x - p[i].x);
        double inv = 1.0 / dx;
        s.a[i] = p[i].y;
        s.c[i] = c[i];
        s.d[i] = (c[i + 1] - c[i]) * inv * third;
        // Chosen so that the segment reaches the y of the next point at t = dx, given c and d.
        s.b[i] = static_cast<double>(p[i + 1].y - p[i].y) * inv - (c[i] + c[i] + c[i + 1]) * dx * third;
    }
    return s;
}

// The point list of a circular curve extended by two points shifted by -1 in front and two
// shifted by +1 behind.
std::vector<Point> ExtendCircular(std::int32_t np, const Point* p)
{
    // Needs at least two points. Original point i ends up at index i + 2. Points at 0.2 and 0.8
    // become -0.8, -0.2, 0.2, 0.8, 1.2 and 1.8, so the range 0..1 has neighbours on both sides.
    std::vector<Point> e;
    e.reserve(static_cast<std::size_t>(np) + 4);
    e.push_back({p[np - 2].x - 1.0f, p[np - 2].y});
    e.push_back({p[np - 1].x - 1.0f, p[np - 1].y});
    for (std::int32_t i = 0; i < np; ++i)
        e.push_back(p[i]);
    e.push_back({p[0].x + 1.0f, p[0].y});
    e.push_back({p[1].x + 1.0f, p[1].y});
    return e;
}

// The slope at interior point i is the harmonic mean of the two chord slopes, so slopes 1 and 3
// give 2 / (1 + 1/3) = 1.5. The mean stays close to the flatter side, which keeps the curve from
// overshooting. It reads points i - 1 to i + 1.
double ConstrainedSlope(std::int32_t i, const Point* p)
{
    double dyr = static_cast<double>(p[i + 1].y - p[i].y);
    double dyl = static_cast<double>(p[i].y - p[i - 1].y);
    // A flat chord makes the tangent flat and would otherwise be a divisor of zero below.
    if (dyr == 0.0 || dyl == 0.0)
        return 0.0;
    double rl = static_cast<double>(p[i].x - p[i - 1].x) / dyl;
    double rr = static_cast<double>(p[i + 1].x - p[i].x) / dyr;
    // Chords of opposite sign mean a peak or a dip, where the tangent must be flat.
    if (rl * rr >= 0.0)
        return 1.0 / (rl + rr) * 2.0;
    return 0.0;
}

// ns is the number of segments, not of points. The coefficients are in powers of absolute x, so
// the caller evaluates them at the sample position without subtracting the start of the segment.
// The first segment takes its slope at point 1, which reads point 2, so at least three points are
// required.
void ConstrainedSegment(std::int32_t ns, const Point* p, std::int32_t i, double& a, double& b, double& c,
                        double& d)
{
    double dx = static_cast<double>(p[i + 1].x - p[i].x);
    double dy = static_cast<double>(p[i + 1].y - p[i].y);
    double f0, f1;
    if (i == 0) {
        f1 = ConstrainedSlope(1, p);
        // This slope makes the second derivative zero at the outer end; the last segment does the
        // same on its side.
        f0 = (1.5 / dx) * dy - f1 * 0.5;
    } else if (i == ns - 1) {
        f0 = ConstrainedSlope(i, p);
        f1 = (1.5 / dx) * dy - f0 * 0.5;
    } else {
        f0 = ConstrainedSlope(i, p);
        f1 = ConstrainedSlope(i + 1, p);
    }
    double F0 = f0 + f0, F1 = f1 + f1;
    double inv = 1.0 / dx;
    double q = dy * 6 * inv;
    double x0 = p[i].x, x1 = p[i + 1].x;
    // s0 and s1 are the second derivatives at the two ends of the segment. c and d follow from the
    // line between them, b from the rise over the segment, and a from passing through point i.
    double s0 = (q - (F0 + F0 + F1)) / dx;
    double s1 = ((F1 + F1 + F0) - q) / dx;
    c = (s0 * x1 - s1 * x0) * 0.5 * inv;
    d = (s1 - s0) * 0.16666666666666666 * inv;
    b = ((dy - (x1 * x1 - x0 * x0) * c) - (x1 * x1 * x1 - x0 * x0 * x0) * d) * inv;
    a = ((static_cast<double>(p[i].y) - b * x0) - x0 * c * x0) - x0 * x0 * x0 * d;
}

// Cubic segment in polynomial form.
struct Cubic
{
    Point a, b, c, p0;

    // Expands the four control points into powers of t, so that At(t) is a t^3 + b t^2 + c t + p0
    // with At(0) = q[0] and At(1) = q[3].
    void Set(const Point* q)
    {
        a = {((3 * q[1].x - q[0].x) - 3 * q[2].x) + q[3].x, ((3 * q[1].y - q[0].y) - 3 * q[2].y) + q[3].y};
        b = {(3 * q[0].x - 6 * q[1].x) + 3 * q[2].x, (3 * q[0].y - 6 * q[1].y) + 3 * q[2].y};
        c = {3 * q[1].x - 3 * q[0].x, 3 * q[1].y - 3 * q[0].y};
        p0 = q[0];
    }
    Point At(float t) const
    {
        float t2 = t * t;
        return {(t * c.x + p0.x) + (t2 * t * a.x + t2 * b.x), (t * c.y + p0.y) + (t2 * t * a.y + t2 * b.y)};
    }
};

// Samples a control polygon (3 s + 1 points) at evenly spaced x.
class CurveStepper
{
public:
    // Writes M + 1 samples, stride floats apart. A negative xEnd means the x of the last control
    // point. weights may be null; otherwise it holds one value for each segment. All walking state
    // is set anew here, so a stepper can be used again.
    void Sample(const std::vector<Point>& polygon, std::int32_t M, float xEnd, const float* weights,
                std::int32_t stride, float* out, bool clamp)
    {
        m_points = polygon.data();
        m_count = static_cast<std::int32_t>(polygon.size());
        // Fewer than four points hold no cubic, so the output is constant at the last y, or 0 for
        // an empty polygon.
        if (m_count < 4) {
            for (std::int32_t k = 0; k <= M; ++k)
                out[static_cast<std::int64_t>(k) * stride] = m_count > 0 ? polygon.back().y : 0.0f;
            return;
        }
        if (xEnd < 0.0f)
            xEnd = polygon.back().x;
        m_step = xEnd / static_cast<float>(M);
        m_weights = weights;
        m_s = 0;
        m_t = 0.0f;
        m_previous = m_current = m_points[0];
        m_cubic.Set(m_points);
        m_segmentEnd = m_points[3].x;
        m_segmentStart = m_points[0].x;
        SetWidth();

        std::int32_t k = 0;
        float p = 0.0f;
        for (; k <= M && p < m_points[0].x; ++k, p += m_step)
            out[static_cast<std::int64_t>(k) * stride] = m_points[0].y;
        float lastX = polygon.back().x;
        for (; k <= M && p <= lastX; ++k, p += m_step) {
            float q = p;
            // p is a running sum and may drift past 1 by rounding, so it is held at 1 before the
            // curve is asked for a value.
            if (p >= 1.0f)
                p = q = 1.0f;
            float v = m_weights ? NextWeighted(q) : Next(q);
            if (clamp) {
                if (v <= 0.0f)
                    v = 0.0f;
                else if (v >= 1.0f)
                    v = 1.0f;
            }
            out[static_cast<std::int64_t>(k) * stride] = v;
        }
        // Samples beyond the last control point repeat its y.
        for (; k <= M; ++k)
            out[static_cast<std::int64_t>(k) * stride] = polygon.back().y;
    }

private:
    void SetWidth()
    {
        m_width = m_segmentEnd - m_segmentStart;
        // A segment of no width gets an inverse of 0, so NextWeighted sees a fraction of 0 and not
        // a division by zero.
        m_inverseWidth = m_width != 0.0f ? 1.0f / m_width : 0.0f;
    }

    // Moves to the next segment; false past the last one.
    bool Advance()
    {
        // The next segment uses points m_s + 3 to m_s + 6. With 7 points the step from 0 to 3 is
        // allowed and the one from 3 to 6 is refused.
        if (m_s + 6 >= m_count)
            return false;
        m_s += 3;
        // The walk restarts at the start of the new segment; keeping the old pair would
        // interpolate across the joint.
        m_previous = m_current = m_points[m_s];
        m_cubic.Set(m_points + m_s);
        m_t = 0.0f;
        m_segmentStart = m_segmentEnd;
        m_segmentEnd = m_points[m_s + 3].x;
        // Keeps the weight pointer in step with the segment.
        if (m_weights)
            ++m_weights;
        SetWidth();
        return true;
    }

    // x must not decrease between calls, since neither the segment nor the position in it moves
    // back. The loop passes over segments narrower than the sampling step.
    float Next(float x)
    {
        while (x > m_segmentEnd)
            if (!Advance())
                return 0.0f;
        return Walk(x);
    }

    float NextWeighted(float x)
    {
        while (x > m_segmentEnd)
            if (!Advance())
                return 0.0f;
        // The warp keeps both ends of the segment in place and sends its midpoint to the fraction
        // w: for w = 0.25, u = 0.5 gives 0.5 / (0.5 / 0.25 - 1 + 1) = 0.25. A weight of 0.5
        // changes nothing.
        float u = (x - m_segmentStart) * m_inverseWidth;
        float w = *m_weights;
        float warped = (u / (((1.0f - u) / w - (1.0f - u + (1.0f - u))) + 1.0f)) * m_width + m_segmentStart;
        return Walk(warped);
    }

    // Flattens the segment at parameter steps equal to the sampling step and interpolates in x.
    float Walk(float x)
    {
        // m_previous and m_current are the ends of the current chord and survive between calls, so
        // a later x continues from where the last one stopped.
        for (;;) {
            if (x <= m_current.x) {
                float dx = m_current.x - m_previous.x;
                float f = dx != 0.0f ? (x - m_previous.x) / dx : 0.0f;
                return (m_current.y - m_previous.y) * f + m_previous.y;
            }
            m_previous = m_current;
            m_t += m_step;
            if (m_t > 1.0f) {
                m_t = 1.0f;
                m_current = m_cubic.At(1.0f);
                // Pulling x back to the end of the cubic makes the next pass return, even when
                // rounding had left x slightly beyond it.
                x = m_current.x;
            } else {
                m_current = m_cubic.At(m_t);
            }
        }
    }

    const Point* m_points = nullptr;
    std::int32_t m_count = 0;
    std::int32_t m_s = 0;
    Cubic m_cubic;
    float m_segmentEnd = 0, m_segmentStart = 0, m_width = 0, m_inverseWidth = 0;
    float m_t = 0;
    Point m_previous{}, m_current{};
    float m_step = 0;
    const float* m_weights = nullptr;
};

// The handle at the end of an edge segment: the mirror of the neighbouring handle through the
// chord, or the point itself when the geometry does not allow it.
Point EndHandle(const Point& near, const Point& end, const Point& other, bool startSide)
{
    // The result amounts to end + G + D / k. With end (0,0), near (1,0) and other (0.7,0.2), w is
    // -0.6 and k is 1.667, which gives (0.3,0.2), the neighbouring handle mirrored about the
    // middle of the chord.
    Point D{near.x - end.x, near.y - end.y};
    Point G{other.x - near.x, other.y - near.y};
    float w;
    // Both branches compute twice the dot product of D and G; only the order of the additions
    // differs, and with it the rounding.
    if (startSide)
        w = ((G.y * D.y + G.y * D.y) + G.x * D.x) + G.x * D.x;
    else
        w = ((D.x * G.x + D.x * G.x) + D.y * G.y) + D.y * G.y;
    // A value near zero means that the points coincide or that the handle is perpendicular to the
    // chord; dividing by it would throw the handle far away.
    if (std::fabs(w) < 1e-5f)
        return end;
    float k = (-(D.x * D.x) - D.y * D.y) / w;
    if (std::fabs(k) < 1e-5f)
        return end;
    k = std::fabs(k);
    if (startSide)
        return {((G.x * k + near.x) - end.x) * (1.0f / k) + end.x,
                ((G.y * k + near.y) - end.y) * (1.0f / k) + end.y};
    return {((k * G.x + near.x) - end.x) * (1.0f / k) + end.x,
            ((k * G.y + near.y) - end.y) * (1.0f / k) + end.y};
}

// Handle spread of interior point i: the chord of its neighbours scaled by the tension, and the
// share r of the incoming side.
void Spread(const Point* q, std::int32_t i, float tension, float& hx, float& hy, float& r)
{
    // For neighbours at 0 and 1 and a point at 0.25 on a straight line, r is 0.25. With a tension
    // of one third the handles land at about 0.167 and 0.5, a third of each side away.
    float dx = q[i + 1].x - q[i - 1].x;
    float dy = q[i + 1].y - q[i - 1].y;
    hx = dx * tension;
    hy = dy * tension;
    float L = dy * dy + dx * dx;
    // Neighbours that coincide give no direction; the spread is zero then, so the share has no
    // effect.
    r = L <= 0.0f ? 1.0f : (dy * (q[i].y - q[i - 1].y) + dx * (q[i].x - q[i - 1].x)) / L;
}

// The first and last entries of q only supply tangents and are not put out. N entries give N - 2
// curve points and 3 * (N - 3) + 1 control points, so 8 entries give 16.
std::vector<Point> BuildClosedControls(const std::vector<Point>& q, float tension)
{
    std::int32_t N = static_cast<std::int32_t>(q.size());
    std::vector<Point> out;
    for (std::int32_t i = 1; i <= N - 2; ++i) {
        float hx, hy, r;
        Spread(q.data(), i, tension, hx, hy, r);
        if (i >= 2) {
            r = std::fabs(r);
            out.push_back({q[i].x - hx * r, q[i].y - hy * r});
        }
        out.push_back(q[i]);
        if (i != N - 2) {
            // For a share above 1 the difference 1 - r would be negative and turn the outgoing
            // handle backwards, so r itself is used.
            float r2 = r <= 1.0f ? 1.0f - r : r;
            out.push_back({q[i].x + hx * r2, q[i].y + hy * r2});
        }
    }
    return out;
}

// Mode 1 repeats the curve with period 1 in x, mode 2 closes an outline whose end points coincide,
// and everything else is open. Where the condition of mode 1 or 2 is not met, the open form is
// built. At least one point is needed. The result has 3 s + 1 points, handles between curve
// points, as CurveStepper expects.
std::vector<Point> BuildSmoothControls(std::int32_t mode, std::int32_t np, const Point* p,
                                       const float* limits, float tension)
{
    if (tension <= 0.0f)
        tension = 0.33333334f;
    if (mode == 1) {
        // A last point that is the first one shifted by 1 is dropped, because the extension adds
        // that point again: x of 0, 0.5, 1 continues with two points.
        if (np > 2 && std::fabs(p[np - 1].x - (p[0].x + 1.0f)) <= 1e-5f)
            --np;
        if (np >= 2)
            return BuildClosedControls(ExtendCircular(np, p), tension);
    }
    if (mode == 2 && np > 2 && p[0].x == p[np - 1].x && p[0].y == p[np - 1].y) {
        std::vector<Point> q;
        // The neighbours across the joint are the last but one point in front and the second
        // behind, since the first and last are the same point.
        q.push_back(p[np - 2]);
        for (std::int32_t i = 0; i < np; ++i)
            q.push_back(p[i]);
        q.push_back(p[1]);
        return BuildClosedControls(q, tension);
    }
    std::vector<Point> out;
    out.push_back(p[0]);
    // Two points give a straight segment with its handles on its ends. One point gives just
    // itself, which the stepper turns into a constant.
    if (np < 3) {
        for (std::int32_t i = 1; i < np; ++i) {
            out.push_back(p[i - 1]);
            out.push_back(p[i]);
            out.push_back(p[i]);
        }
        return out;
    }
    for (std::int32_t i = 1; i <= np - 2; ++i) {
        float hx, hy, r;
        Spread(p, i, tension, hx, hy, r);
        r = std::fabs(r);
        Point incoming{p[i].x - hx * r, p[i].y - hy * r};
        // The first handle mirrors the incoming handle of point 1, so it can only be built here,
        // and it must go out before that handle to keep the order.
        if (i == 1) {
            Point a0 = EndHandle(p[1], p[0], incoming, true);
            // limits[0] is the lowest x for the first handle and limits[1] the highest for the
            // last one; null sets no bounds.
            if (limits && a0.x < limits[0])
                a0.x = limits[0];
            out.push_back(a0);
        }
        out.push_back(incoming);
        out.push_back(p[i]);
        float r2 = r <= 1.0f ? 1.0f - r : r;
        out.push_back({p[i].x + hx * r2, p[i].y + hy * r2});
    }
    // At this moment the back of the list is the outgoing handle of the last interior point, the
    // one to mirror.
    Point last = EndHandle(p[np - 2], p[np - 1], out.back(), false);
    if (limits && last.x > limits[1])
        last.x = limits[1];
    out.push_back(last);
    out.push_back(p[np - 1]);
    return out;
}

} // namespace

// u holds 256 values. For x = 0.5, j is 127 and f is 0.5, halfway between entries 127 and 128.
// Both ends are handled apart so that j + 1 stays inside the table.
void EvaluateTableLinear(const float* u, std::int32_t M, float* out)
{
    float step = 1.0f / static_cast<float>(M);
    const float unit = 1.0f / 255.0f;
    for (std::int32_t k = 0; k <= M; ++k) {
        float x = static_cast<float>(k) * step;
        if (x <= 0.0f) {
            out[k] = u[0];
        } else if (x >= 1.0f) {
            out[k] = u[255];
        } else {
            std::int32_t j = static_cast<std::int32_t>(255.0f * x);
            float f = (x - static_cast<float>(j) * unit) * 255.0f;
            if (f > 1.0f)
                f = 1.0f;
            out[k] = f * (u[j + 1] - u[j]) + u[j];
        }
    }
}

// Writes count + 1 values, so out needs room for one more than count. Entry count - 1 already
// falls on table position 255 and the extra one repeats the end: a count of 3 reads positions 0,
// 127.5, 255 and 382.5, the last cut to entry 255.
void ResampleTable(const float* unit256, std::int32_t count, float* out)
{
    float inverse = count > 1 ? 1.0f / static_cast<float>(count - 1) : 0.0f;
    for (std::int32_t k = 0; k <= count; ++k)
        out[k] = ResampleAt(unit256, (static_cast<float>(k) * inverse) * 255.0f);
}

// Samples up to the first point take its y and those after the last point take the y of the last.
// In between, the segment index only moves forward, since k rises.
void EvaluateSpline(std::int32_t np, std::int32_t M, const Point* p, float* out)
{
    SplineCoefficients s = NaturalSpline(np, p);
    float N = static_cast<float>(M);
    std::int32_t k = 0;
    while (k <= M && static_cast<float>(k) <= N * p[0].x) {
        out[k] = p[0].y;
        ++k;
    }
    std::int32_t e = static_cast<std::int32_t>(N * p[np - 1].x);
    // The fill starts at sample e itself, and the loop below then replaces e with the value of the
    // curve. With M = 100 and a last x of 0.805, sample 80 comes from the spline and 81 onwards
    // from the fill.
    for (std::int32_t j = std::max(e, 0); j <= M; ++j)
        out[j] = p[np - 1].y;
    std::int32_t i = 0;
    for (; k <= e && k <= M; ++k) {
        while (i < np - 2 && static_cast<float>(k) > N * p[i + 1].x)
            ++i;
        // Brings the distance from the start of the segment back to units of x, in which the
        // coefficients were solved.
        double t = static_cast<double>((static_cast<float>(k) - N * p[i].x) / N);
        float v = static_cast<float>(((t * s.d[i] + s.c[i]) * t + s.b[i]) * t + s.a[i]);
        out[k] = Clamp01(v);
    }
}

// Puts one polynomial through all points in Lagrange form. Outside the points the output is 0 in
// front and 1 behind, not the y of the end points. No two points may share an x, because their
// difference is a divisor.
void EvaluatePolynomial(std::int32_t np, std::int32_t M, const Point* p, float* out)
{
    float N = static_cast<float>(M);
    std::int32_t k = 0;
    if (0.0f < N * p[0].x)
        for (; k <= M && static_cast<float>(k) < N * p[0].x; ++k)
            out[k] = 0.0f;
    std::int32_t e = static_cast<std::int32_t>(N * p[np - 1].x);
    for (std::int32_t j = std::max(e, 0); j <= M; ++j)
        out[j] = 1.0f;
    for (; k <= e && k <= M; ++k) {
        float s = 0.0f;
        for (std::int32_t j = 0; j < np; ++j) {
            // The y is scaled by N here and scaled back when added to the sum. For (0,0) and (1,1)
            // with M = 4, sample 1 gets 4 * 0.25 = 1 from the second point, and so 0.25.
            float f = p[j].y * N;
            for (std::int32_t l = 0; l < np; ++l)
                if (l != j)
                    f = f * ((N * p[l].x - static_cast<float>(k)) / ((p[l].x - p[j].x) * N));
            s = s + (1.0f / N) * f;
        }
        out[k] = Clamp01(s);
    }
}

// Runs along the lines by adding a constant increment for each sample and computes the value
// afresh when a new segment is entered. segment is the index of the current line, -1 in front of
// the first point, and next is the x at which that line ends. Without points nothing is written.
void EvaluateLinear(bool circular, std::int32_t np, std::int32_t M, const Point* p, float* out)
{
    if (np <= 0)
        return;
    float step = 1.0f / static_cast<float>(M);
    float pos = 0.0f;
    float value, increment;
    std::int32_t segment;
    float next;
    const Point& first = p[0];
    const Point& last = p[np - 1];
    // A segment from a to b seen at position pos.
    auto start = [&](const Point& a, const Point& b, float at) {
        if (b.x != a.x) {
            float slope = (b.y - a.y) / (b.x - a.x);
            value = a.y + (at - a.x) * slope;
            increment = slope * step;
        } else {
            // A vertical step has no slope, so the value stays at the y of its start.
            value = a.y;
            increment = 0.0f;
        }
    };
    if (first.x <= 0.0f) {
        const Point& b = np > 1 ? p[1] : p[0];
        if (b.x != first.x) {
            float slope = (b.y - first.y) / (b.x - first.x);
            // The value of the first line at x = 0: points (-0.2,0) and (0.8,1) have slope 1 and
            // start at 0.2.
            value = first.y - slope * first.x;
            increment = slope * step;
        } else {
            value = first.y;
            increment = 0.0f;
        }
        segment = 0;
        // An end of 2 is out of reach, as pos is capped at 1, so the current line holds to the
        // last sample.
        next = np > 1 ? p[1].x : 2.0f;
    } else {
        segment = -1;
        next = first.x;
        if (!circular) {
            value = first.y;
            increment = 0.0f;
        } else {
            // A circular curve reaches its first point on a line from the last point, moved one
            // period back.
            Point before{last.x - 1.0f, last.y};
            if (before.x != first.x) {
                float slope = (first.y - before.y) / (first.x - before.x);
                value = before.y - slope * before.x;
                increment = slope * step;
            } else {
                value = last.y;
                increment = 0.0f;
            }
        }
    }
    for (std::int32_t k = 0; k < M; ++k) {
        // The running value itself is clamped, so the next increment is added to the clamped
        // value.
        value = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        out[k] = value;
        pos = pos + step;
        value = value + increment;
        if (pos > 1.0f)
            pos = 1.0f;
        // Loops because several short segments can lie between two samples; only one that reaches
        // past pos is started.
        while (next < pos) {
            ++segment;
            if (segment < np - 1) {
                next = p[segment + 1].x;
                if (pos < next)
                    start(p[segment], p[segment + 1], pos);
            } else if (!circular || segment > np - 1) {
                value = last.y;
                increment = 0.0f;
                next = 2.0f;
            } else {
                // Past the last point a circular curve heads for the first point, moved one period
                // on.
                Point after{first.x + 1.0f, first.y};
                start(last, after, pos);
                next = after.x;
            }
        }
    }
    // Set from the last point directly, without the rounding that the running sum has gathered.
    out[M] = last.y;
}

// Samples go to out at intervals of stride and are not held to 0..1 here. The position is summed
// in double, and the coefficients of a segment are computed once on entering it.
void EvaluateConstrained(bool circular, std::int32_t np, std::int32_t M, const Point* points,
                         std::int32_t stride, float* out)
{
    std::vector<Point> extended;
    const Point* p = points;
    std::int32_t n = np;
    // With the neighbours from the adjoining periods, the slopes near 0 and 1 are taken as at
    // interior points.
    if (circular && np >= 2) {
        extended = ExtendCircular(np, points);
        p = extended.data();
        n = static_cast<std::int32_t>(extended.size());
    }
    double step = 1.0 / M;
    double pos = 0.0;
    std::int32_t k = 0;
    for (; pos < static_cast<double>(p[0].x) && k <= M; ++k, pos += step)
        out[static_cast<std::int64_t>(k) * stride] = p[0].y;
    std::int32_t i = 0;
    // Finds the segment that contains the first sample not yet written; points at or in front of
    // it are passed over.
    while (i < n - 1 && static_cast<double>(p[i + 1].x) <= pos)
        ++i;
    if (i < n - 1) {
        double a, b, c, d;
        ConstrainedSegment(n - 1, p, i, a, b, c, d);
        for (; k <= M; ++k, pos += step) {
            if (static_cast<double>(p[i + 1].x) <= pos) {
                ++i;
                if (i >= n - 1)
                    break;
                ConstrainedSegment(n - 1, p, i, a, b, c, d);
            }
            out[static_cast<std::int64_t>(k) * stride] =
                static_cast<float>(((d * pos + c) * pos + b) * pos + a);
        }
    }
    for (; k <= M; ++k)
        out[static_cast<std::int64_t>(k) * stride] = p[n - 1].y;
}

// The tension of -1 selects the default of one third in BuildSmoothControls. The samples come out
// clamped to 0..1.
void EvaluateSmooth(bool circular, std::int32_t np, std::int32_t M, const Point* points, const float* limits,
                    float* out)
{
    std::vector<Point> polygon = BuildSmoothControls(circular ? 1 : 0, np, points, limits, -1.0f);
    // An end point outside the x range is moved onto its border and keeps its y; one inside it has
    // its y clamped. The handles are left as built.
    if (!circular && !polygon.empty()) {
        Point& head = polygon.front();
        if (head.x < 0.0f)
            head.x = 0.0f;
        else
            head.y = std::clamp(head.y, 0.0f, 1.0f);
        Point& tail = polygon.back();
        if (tail.x > 1.0f)
            tail.x = 1.0f;
        else
            tail.y = std::clamp(tail.y, 0.0f, 1.0f);
    }
    CurveStepper stepper;
    stepper.Sample(polygon, M, 1.0f, nullptr, 1, out, true);
}

// Rewrites each natural spline segment as a cubic with handles at its thirds, then limits the
// handles to the y range of their segment so that the curve does not overshoot. Needs at least two
// points and, if weights is given, one weight for each of the np - 1 segments. Bit 0 of flags
// switches off the clamping of the samples.
void EvaluateClampedSpline(std::int32_t np, std::int32_t M, const Point* p, const float* weights,
                           std::int32_t flags, std::int32_t stride, float* out)
{
    SplineCoefficients s = NaturalSpline(np, p);
    std::vector<Point> polygon;
    polygon.push_back(p[0]);
    for (std::int32_t i = 0; i < np - 1; ++i) {
        float x0 = p[i].x, x1 = p[i + 1].x;
        float u1 = x0 * 0.6666667f + x1 * 0.33333334f;
        float u2 = x1 * 0.6666667f + x0 * 0.33333334f;
        float b = static_cast<float>(s.b[i]), c = static_cast<float>(s.c[i]), d = static_cast<float>(s.d[i]);
        // The first handle follows the spline's slope at the start of the segment, the second one
        // its slope b + 2c dx + 3d dx^2 at the end.
        polygon.push_back({u1, (u1 - x0) * b + p[i].y});
        polygon.push_back({u2, ((d * 3 * (x1 - x0) + c + c) * (x1 - x0) + b) * (u2 - x1) + p[i + 1].y});
        polygon.push_back(p[i + 1]);
    }
    // std::clamp requires ordered bounds, and on a falling segment the first y is the larger one.
    auto limit = [](float v, float a, float b) { return std::clamp(v, std::min(a, b), std::max(a, b)); };
    polygon[1].y = limit(polygon[1].y, p[0].y, p[1].y);
    std::size_t lastHandle = polygon.size() - 2;
    polygon[lastHandle].y = limit(polygon[lastHandle].y, p[np - 2].y, p[np - 1].y);
    // Curve point j sits at index 3j, its outgoing handle right behind it and its incoming one
    // right in front.
    for (std::int32_t j = np - 2; j >= 1; --j) {
        const Point& P = p[j];
        Point& O = polygon[3 * j + 1];
        Point& I = polygon[3 * j - 1];
        float lowOut = std::min(P.y, p[j + 1].y), highOut = std::max(P.y, p[j + 1].y);
        if (O.y < lowOut || O.y > highOut) {
            float v = O.y < lowOut ? lowOut : highOut;
            float lo = std::sqrt((O.y - P.y) * (O.y - P.y) + (O.x - P.x) * (O.x - P.x));
            float li = std::sqrt((I.y - P.y) * (I.y - P.y) + (I.x - P.x) * (I.x - P.x));
            O.y = v;
            // With O on top of P there is no direction to pass on, and the division would be by
            // zero.
            if (lo > 0.0f) {
                I.x = (P.x - O.x) / lo * li + P.x;
                I.y = (P.y - v) / lo * li + P.y;
            }
        }
        float lowIn = std::min(P.y, p[j - 1].y), highIn = std::max(P.y, p[j - 1].y);
        // Tested after the outgoing side, so it sees the incoming handle as the step above may
        // have turned it.
        if (I.y < lowIn || I.y > highIn) {
            float v = I.y < lowIn ? lowIn : highIn;
            float li = std::sqrt((I.y - P.y) * (I.y - P.y) + (I.x - P.x) * (I.x - P.x));
            float lo = std::sqrt((O.y - P.y) * (O.y - P.y) + (O.x - P.x) * (O.x - P.x));
            I.y = v;
            if (li > 0.0f) {
                O.y = (P.y - v) / li * lo + P.y;
                O.x = (P.x - I.x) / li * lo + P.x;
            }
        }
    }
    CurveStepper stepper;
    stepper.Sample(polygon, M, 1.0f, weights, stride, out, (flags & 1) == 0);
}

// ==== smooth curves through points ========================================================================

GSStatus BuildSmoothCurve(std::int32_t type, std::int32_t n, const GSTPoint<float>* points,
                          const float* clamp, float tension, GSSmoothCurvePoints& out)
{
    // The output is emptied first, so no points means an empty result and success. Type 2 asks for
    // a closed outline and any other type gives the open form.
    out.Truncate(0);
    if (n <= 0)
        return 0;
    std::vector<Point> polygon = BuildSmoothControls(type == 2 ? 2 : 0, n, points, clamp, tension);
    return out.InsertElements(0, polygon.data(), static_cast<std::int64_t>(polygon.size()));
}

// Yields the segment as out[0] + out[1] x + out[2] x^2 + out[3] x^3 in absolute x. For x 0, 1, 2
// and y 0, 1, 4 the chord slopes are 1 and 3 and the slopes at the points 0.75, 1.5 and 3.75, so
// segment 0 is 0.75 x + 0.25 x^3.
void MonotoneCubicSegment(std::int32_t count, const double* x, const double* y, std::int32_t segment,
                          double out[4])
{
    // Counts and segments out of range are brought into range, not refused, so x and y must hold
    // at least two entries.
    count = std::clamp(count, 2, 4);
    segment = std::clamp(segment, 0, count - 2);
    double secant[3] = {};
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        double dx = x[i + 1] - x[i];
        secant[i] = dx != 0.0 ? (y[i + 1] - y[i]) / dx : 0.0;
    }
    double slope[4] = {};
    for (std::int32_t i = 1; i + 1 < count; ++i) {
        double s1 = secant[i - 1];
        double s2 = secant[i];
        // The harmonic mean of the chord slopes, and 0 at a peak, a dip or a flat chord, which
        // keeps the curve monotone between points.
        slope[i] = (s1 == 0.0 || s2 == 0.0 || (s1 < 0.0) != (s2 < 0.0)) ? 0.0 : 2.0 / (1.0 / s1 + 1.0 / s2);
    }
    if (count == 2) {
        slope[0] = slope[1] = secant[0];
    } else {
        // The end slopes give zero second derivative at the outer points, as in
        // ConstrainedSegment.
        slope[0] = 1.5 * secant[0] - 0.5 * slope[1];
        slope[count - 1] = 1.5 * secant[count - 2] - 0.5 * slope[count - 2];
    }
    // The Hermite cubic of the segment, expanded into powers of absolute x.
    double x0 = x[segment];
    double h = x[segment + 1] - x0;
    double y0 = y[segment];
    double y1 = y[segment + 1];
    double m0 = slope[segment];
    double m1 = slope[segment + 1];
    double c0 = y0, c1 = m0, c2 = 0.0, c3 = 0.0;
    // A segment of no width keeps only its start value and slope.
    if (h != 0.0) {
        double d = (y1 - y0) / h;
        c2 = (3.0 * d - 2.0 * m0 - m1) / h;
        c3 = (m0 + m1 - 2.0 * d) / (h * h);
    }
    // c(t) with t = x - x0: substitute and collect.
    out[0] = c0 - c1 * x0 + c2 * x0 * x0 - c3 * x0 * x0 * x0;
    out[1] = c1 - 2.0 * c2 * x0 + 3.0 * c3 * x0 * x0;
    out[2] = c2 - 3.0 * c3 * x0;
    out[3] = c3;
}

// Picks the segment with its neighbour on each side where there is one. start is the first point,
// segments the number of segments, and offset the place of the wanted one among them. With 5
// points, segment 2 gives 1, 3 and 1, and segment 0 gives 0, 2 and 0. The window spans at most
// four points, the number MonotoneCubicSegment can take. On false the outputs are untouched.
bool SplineWindow(std::int32_t count, std::int32_t segment, std::int32_t& start, std::int32_t& segments,
                  std::int32_t& offset)
{
    if (count < 3 || segment < 0 || segment >= count - 1)
        return false;
    start = segment;
    segments = 1;
    offset = 0;
    if (segment > 0) {
        --start;
        ++segments;
        offset = 1;
    }
    if (segment + 1 < count - 1)
        ++segments;
    return true;
}

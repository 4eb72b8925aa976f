// Cubic segment evaluation, splitting, arc length and the nearest point on the curve.

#include "geometry/paths/GSBezier.h"

#include <algorithm>
#include <cmath>

// Evaluates and splits a cubic in single precision and looks for its nearest point in double
// precision. Set stores the control points and derives the polynomial coefficients from them;
// PointAt reads only the coefficients and DeCasteljau only the control points, so the two must
// change together. SplitAt draws on both. The nearest-point queries widen the control points to
// doubles, turn the perpendicularity condition into a degree-5 polynomial, isolate its roots by
// halving, and compare the curve points found there with both ends.
void GSBezier::Set(const Point* points, std::int64_t stride)
{
    Set(points[0], points[stride], points[2 * stride], points[3 * stride]);
}

void GSBezier::Set(Point p0, Point p1, Point p2, Point p3)
{
    m_p[0] = p0;
    m_p[1] = p1;
    m_p[2] = p2;
    m_p[3] = p3;
    // Expanding the Bernstein form gives these. For x values 0, 1, 2, 3 the result is a = 0, b =
    // 0, c = 3, d = 0, so x(t) = 3t.
    m_a = {-p0.x + 3.0f * p1.x - 3.0f * p2.x + p3.x, -p0.y + 3.0f * p1.y - 3.0f * p2.y + p3.y};
    m_b = {3.0f * p0.x - 6.0f * p1.x + 3.0f * p2.x, 3.0f * p0.y - 6.0f * p1.y + 3.0f * p2.y};
    m_c = {3.0f * p1.x - 3.0f * p0.x, 3.0f * p1.y - 3.0f * p0.y};
    m_d = p0;
}

GSBezier::Point GSBezier::PointAt(float t) const
{
    float t2 = t * t;
    float t3 = t2 * t;
    return {t * m_c.x + m_d.x + (t3 * m_a.x + t2 * m_b.x), t * m_c.y + m_d.y + (t3 * m_a.y + t2 * m_b.y)};
}

namespace {

GSTPoint<float> Lerp(GSTPoint<float> a, GSTPoint<float> b, float t)
{
    return {(1.0f - t) * a.x + t * b.x, (1.0f - t) * a.y + t * b.y};
}

} // namespace

void GSBezier::DeCasteljau(float t, Point* out) const
{
    Point p01 = Lerp(m_p[0], m_p[1], t);
    Point p12 = Lerp(m_p[1], m_p[2], t);
    Point p23 = Lerp(m_p[2], m_p[3], t);
    out[0] = p01;
    out[1] = Lerp(p01, p12, t);
    out[2] = Lerp(p12, p23, t);
    out[3] = p23;
}

void GSBezier::SplitAt(float t, GSBezier& first, GSBezier& second) const
{
    Point q[4];
    DeCasteljau(t, q);
    // One joint value goes to both parts, so they meet exactly. Everything needed is held in
    // locals before the first write, so either output may be the cubic being split.
    Point m = PointAt(t);
    Point p0 = m_p[0];
    Point p3 = m_p[3];
    first.Set(p0, q[0], q[1], m);
    second.Set(m, q[2], q[3], p3);
}

float GSBezier::ArcLength(float t0, float t1, float tolerance) const
{
    Point a = PointAt(t0);
    Point b = PointAt(t1);
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float chord2 = dx * dx + dy * dy;
    // The 0.1 limit on the interval makes a search over [0, 1] use at least 16 chords of 1/16
    // each. A chord that is not a number ends the recursion at once, and the 1e-7 floor ends it
    // for pieces that stay longer than 2 units; a reversed interval also falls under that floor
    // and gives its plain chord.
    if ((std::fabs(t1 - t0) <= 0.1f && chord2 <= 4.0f) || !(chord2 == chord2) || t1 - t0 < 1e-7f)
        return std::sqrt(chord2);
    float m = (t0 + t1) * 0.5f;
    return ArcLength(t0, m, tolerance) + ArcLength(m, t1, tolerance);
}

float GSBezier::NearestParameter(Point p) const
{
    GSTPoint<double> v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {m_p[i].x, m_p[i].y};
    double t = NearestParameterOnCurve(v, {p.x, p.y});
    return static_cast<float>(std::clamp(t, 0.0, 1.0));
}

float GSBezier::DistanceSquaredTo(Point p) const
{
    GSTPoint<double> v[4];
    for (int i = 0; i < 4; ++i)
        v[i] = {m_p[i].x, m_p[i].y};
    GSTPoint<double> q;
    NearestPointOnCurve(v, {p.x, p.y}, q);
    double dx = q.x - p.x;
    double dy = q.y - p.y;
    return static_cast<float>(dx * dx + dy * dy);
}

// ==== nearest point on a cubic ======================================================================

namespace {

using DPoint = GSTPoint<double>;

constexpr int kMaxDepth = 64;
constexpr int kDegree = 5;
// After 64 halvings the x range is 2^-64 wide, and half of that is this threshold.
const double kFlatEpsilon = std::ldexp(1.0, -65);

// The degree-5 Bernstein polynomial whose roots are the parameters where B(t) - p is
// perpendicular to B'(t).
void ConvertToBezierForm(const DPoint* V, DPoint p, DPoint* W)
{
    // z[j][i] = C(2,j) C(3,i) / C(5,i+j), the factor that arises when a quadratic and a cubic
    // Bernstein term are multiplied. For j = 1, i = 1 it is 2 x 3 / 10 = 0.6.
    static const double z[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};
    DPoint c[4];
    DPoint d[3];
    for (int i = 0; i < 4; ++i)
        c[i] = {V[i].x - p.x, V[i].y - p.y};
    for (int i = 0; i < 3; ++i)
        d[i] = {3.0 * (V[i + 1].x - V[i].x), 3.0 * (V[i + 1].y - V[i].y)};
    double cd[3][4];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            cd[row][column] = d[row].x * c[column].x + d[row].y * c[column].y;
    // With x values spaced evenly at k / 5, the x coordinate of this curve equals its parameter,
    // so subdivision carries the parameter range along in the points.
    for (int k = 0; k <= kDegree; ++k)
        W[k] = {k * 0.2, 0.0};
    for (int k = 0; k <= kDegree; ++k) {
        // The bounds keep i in 0..3 and j = k - i in 0..2; for k = 4 the pairs (j, i) are (2, 2)
        // and (1, 3).
        int lo = std::max(0, k - 2);
        int hi = std::min(k, 3);
        for (int i = lo; i <= hi; ++i) {
            int j = k - i;
            W[k].y += cd[j][i] * z[j][i];
        }
    }
}

// Counts sign changes along the control values, with zero taken as not positive. The curve crosses
// the axis at most this often, so 0 lets FindRoots drop the range.
int CrossingCount(const DPoint* W)
{
    int count = 0;
    bool sign = W[0].y > 0.0;
    for (int i = 1; i <= kDegree; ++i) {
        bool next = W[i].y > 0.0;
        if (next != sign)
            ++count;
        sign = next;
    }
    return count;
}

bool ControlPolygonFlatEnough(const DPoint* W)
{
    // FindRoots asks only when there is exactly one crossing. The end values then differ in sign,
    // so a is not zero and the divisions by it below are defined.
    double a = W[0].y - W[kDegree].y;
    double b = W[kDegree].x - W[0].x;
    double c = W[0].x * W[kDegree].y - W[kDegree].x * W[0].y;
    double ab2 = a * a + b * b;
    double above = 0.0;
    double below = 0.0;
    for (int i = 1; i < kDegree; ++i) {
        double s = a * W[i].x + b * W[i].y + c;
        double value = 0.0;
        if (s > 0.0)
            value = s * s / ab2;
        else if (s < 0.0)
            value = -(s * s / ab2);
        above = std::max(above, value);
        below = std::min(below, value);
    }
    double i1 = -(c + above) / a;
    double i2 = -(c + below) / a;
    return (std::max(i1, i2) - std::min(i1, i2)) / 2.0 < kFlatEpsilon;
}

int FindRoots(const DPoint* W, double* roots, int depth)
{
    int crossings = CrossingCount(W);
    if (crossings == 0)
        return 0;
    if (crossings == 1) {
        if (depth >= kMaxDepth) {
            roots[0] = (W[0].x + W[kDegree].x) / 2.0;
            return 1;
        }
        if (ControlPolygonFlatEnough(W)) {
            // The root is where the chord from the first to the last control point meets the axis.
            // Ends (0, -1) and (1, 3) give (-1) x (-1/4) = 0.25.
            roots[0] = ((W[kDegree].x - W[0].x) * W[0].y - (W[kDegree].y - W[0].y) * W[0].x) *
                       (-1.0 / (W[kDegree].y - W[0].y));
            return 1;
        }
    }
    DPoint left[kDegree + 1];
    DPoint right[kDegree + 1];
    // Both halves keep their x values from the whole curve, so the roots they return are already
    // parameters of it and need no mapping back. The left half is listed first.
    BezierPointAndSplit(W, kDegree, 0.5, left, right);
    double leftRoots[kDegree + 1];
    double rightRoots[kDegree + 1];
    int nl = FindRoots(left, leftRoots, depth + 1);
    int nr = FindRoots(right, rightRoots, depth + 1);
    // A degree-5 polynomial has at most five roots; a degenerate subdivision cannot add more.
    int n = 0;
    for (int i = 0; i < nl && n < kDegree; ++i)
        roots[n++] = leftRoots[i];
    for (int i = 0; i < nr && n < kDegree; ++i)
        roots[n++] = rightRoots[i];
    return n;
}

double Distance2(DPoint a, DPoint b)
{
    double dx = a.x - b.x;
    double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

GSTPoint<double> BezierPointAndSplit(const GSTPoint<double>* W, std::int32_t degree, double t,
                                     GSTPoint<double>* left, GSTPoint<double>* right)
{
    // Row i holds the points after i interpolation rounds, and six columns fit degree 5. The left
    // part reads the first column and the right part the diagonal; both share v[degree][0], the
    // point at t. W is copied before any output is written.
    DPoint v[6][6];
    for (int j = 0; j <= degree; ++j)
        v[0][j] = W[j];
    for (int i = 1; i <= degree; ++i)
        for (int j = 0; j <= degree - i; ++j)
            v[i][j] = {(1.0 - t) * v[i - 1][j].x + t * v[i - 1][j + 1].x,
                       (1.0 - t) * v[i - 1][j].y + t * v[i - 1][j + 1].y};
    if (left)
        for (int j = 0; j <= degree; ++j)
            left[j] = v[j][0];
    if (right)
        for (int j = 0; j <= degree; ++j)
            right[j] = v[degree - j][j];
    return v[degree][0];
}

double NearestParameterOnCurve(const GSTPoint<double>* V, GSTPoint<double> p)
{
    DPoint W[kDegree + 1];
    ConvertToBezierForm(V, p, W);
    double roots[kDegree + 1];
    int n = FindRoots(W, roots, 0);
    // The start is the first candidate, because the nearest point may be an end where nothing is
    // perpendicular. The comparisons are strict, so on a tie the earlier candidate stays, and the
    // far end wins only when it is strictly closer.
    double best = Distance2(p, V[0]);
    double t = 0.0;
    for (int i = 0; i < n; ++i) {
        DPoint q = BezierPointAndSplit(V, 3, roots[i], nullptr, nullptr);
        double d = Distance2(p, q);
        if (d < best) {
            best = d;
            t = roots[i];
        }
    }
    if (Distance2(p, V[3]) < best)
        t = 1.0;
    return t;
}

GSTPoint<double> NearestPointOnCurve(const GSTPoint<double>* V, GSTPoint<double> p, GSTPoint<double>& out)
{
    out = BezierPointAndSplit(V, 3, NearestParameterOnCurve(V, p), nullptr, nullptr);
    return out;
}

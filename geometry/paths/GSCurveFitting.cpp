// Polynomial and recursive Bezier fits, polyline reduction, and the path operations that apply
// them to runs of line segments.

#include "geometry/paths/GSCurveFitting.h"

#include "foundation/string/GSString.h"
#include "foundation/thread/GSProgressClock.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>
#include <limits>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;
using DPoint = GSTPoint<double>;

namespace {

// The text number of the progress title of curve fitting and line reduction.
constexpr std::int32_t kOptimizeProgressText = 12441;

// The exact Euclidean length, with the two cheap cases taken directly.
double ChordLength(double dx, double dy)
{
    double ax = std::fabs(dx);
    double ay = std::fabs(dy);
    if (ax == ay)
        return ax * std::sqrt(2.0);
    if (ax == 0.0 || ay == 0.0)
        return ax + ay;
    return std::sqrt(dx * dx + dy * dy);
}

// Work storage of one fit: n points in doubles and n parameters, on the stack up to 32 points.
struct FitBuffers
{
    GSFixArray<DPoint, 32> points;
    GSFixArray<double, 32> params;

    bool Prepare(std::int64_t n) { return points.SetCount(n) == 0 && params.SetCount(n) == 0; }
};

DPoint CubicPoint(const DPoint* c, double t)
{
    double s = 1.0 - t;
    double b0 = s * s * s, b1 = 3.0 * t * s * s, b2 = 3.0 * t * t * s, b3 = t * t * t;
    return {b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
            b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
}

void ClearCounts(double* counts, int n)
{
    for (int i = 0; i < n; ++i)
        counts[i] = 0.0;
}

} // namespace

// ==== polynomial fit =================================================================================

GSTPoint<double> GSPolynomialCubic::At(double s) const
{
    return {((x[3] * s + x[2]) * s + x[1]) * s + x[0], ((y[3] * s + y[2]) * s + y[1]) * s + y[0]};
}

void PrepareFitPoints(std::int64_t n, const FPoint* points, DPoint* doubles, double* params)
{
    for (std::int64_t i = 0; i < n; ++i) {
        doubles[i] = {points[i].x, points[i].y};
        params[i] = i == 0 ? 0.0
                           : params[i - 1] + ChordLength(doubles[i].x - doubles[i - 1].x,
                                                         doubles[i].y - doubles[i - 1].y);
    }
}

void LeastSquaresCubic(std::int64_t n, const DPoint* points, const double* params, GSPolynomialCubic& out)
{
    double S[7];
    double X[4];
    double Y[4];
    ClearCounts(S, 7);
    ClearCounts(X, 4);
    ClearCounts(Y, 4);
    double total = params[n - 1];
    for (std::int64_t i = 0; i < n; ++i) {
        double s = total != 0.0 ? params[i] / total : 0.0;
        double power = 1.0;
        for (int k = 0; k <= 6; ++k) {
            S[k] += power;
            if (k <= 3) {
                X[k] += points[i].x * power;
                Y[k] += points[i].y * power;
            }
            power *= s;
        }
    }
    double M[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            M[r][c] = S[r + c];
    // Gaussian elimination without pivoting, both right-hand sides at once.
    for (int pivot = 0; pivot < 3; ++pivot) {
        for (int r = pivot + 1; r < 4; ++r) {
            double f = M[r][pivot] / M[pivot][pivot];
            for (int c = pivot; c < 4; ++c)
                M[r][c] -= f * M[pivot][c];
            X[r] -= f * X[pivot];
            Y[r] -= f * Y[pivot];
        }
    }
    for (int r = 3; r >= 0; --r) {
        double sx = X[r];
        double sy = Y[r];
        for (int c = r + 1; c < 4; ++c) {
            sx -= M[r][c] * out.x[c];
            sy -= M[r][c] * out.y[c];
        }
        out.x[r] = sx / M[r][r];
        out.y[r] = sy / M[r][r];
    }
}

bool CheckPolynomialFit(std::int64_t n, const DPoint* p, const double* params, const GSPolynomialCubic& cubic,
                        double pointLimit, double bulgeLimit)
{
    if (n < 2)
        return true;
    double total = params[n - 1];
    if (!(total > 0.0))
        return false;
    for (std::int64_t i = 1; i < n; ++i) {
        double sPrevious = params[i - 1] / total;
        double s = params[i] / total;
        double u = p[i].x - p[i - 1].x;
        double v = p[i].y - p[i - 1].y;
        DPoint q = cubic.At(s);
        double dx = q.x - p[i].x;
        double dy = q.y - p[i].y;
        // A fit that is not a number (a singular system) is never good.
        if (!(dx * dx + dy * dy <= pointLimit))
            return false;
        // The signed deviation D(r) from the chord line is a cubic in r; its extremes inside the
        // chord's parameter range must stay within the bulge limit.
        double E = cubic.y[3] * u - cubic.x[3] * v;
        double G = cubic.y[2] * u - cubic.x[2] * v;
        double H = cubic.y[1] * u - cubic.x[1] * v;
        double roots[2];
        int count = 0;
        if (E != 0.0) {
            double disc = (2.0 * G) * (2.0 * G) - 12.0 * E * H;
            if (disc >= 0.0) {
                double root = std::sqrt(disc);
                roots[count++] = (-2.0 * G + root) / (6.0 * E);
                if (disc > 0.0)
                    roots[count++] = (-2.0 * G - root) / (6.0 * E);
            }
        } else if (G != 0.0) {
            roots[count++] = -H / (2.0 * G);
        }
        for (int k = 0; k < count; ++k) {
            double r = roots[k];
            if (!(r >= sPrevious && r <= s))
                continue;
            DPoint at = cubic.At(r);
            double D = (at.y - p[i - 1].y) * u - (at.x - p[i - 1].x) * v;
            if (!(D * D <= bulgeLimit * (u * u + v * v)))
                return false;
        }
    }
    return true;
}

namespace {

// The quadratic through the first three points, the middle one at r = params[1] / params[2].
bool FitQuadratic(const DPoint* p, const double* params, double pointLimit, double bulgeLimit,
                  GSPolynomialCubic& out)
{
    double r = params[2] != 0.0 ? params[1] / params[2] : 0.0;
    double denominator = r - r * r;
    if (!(denominator != 0.0))
        return false;
    double hx = ((p[0].x - p[2].x) * r * r + p[1].x - p[0].x) / denominator;
    double hy = ((p[0].y - p[2].y) * r * r + p[1].y - p[0].y) / denominator;
    out.x[0] = p[0].x;
    out.y[0] = p[0].y;
    out.x[1] = hx;
    out.y[1] = hy;
    out.x[2] = p[2].x - hx - p[0].x;
    out.y[2] = p[2].y - hy - p[0].y;
    out.x[3] = 0.0;
    out.y[3] = 0.0;
    return CheckPolynomialFit(3, p, params, out, pointLimit, bulgeLimit);
}

bool FitPrefix(std::int64_t k, const DPoint* p, const double* params, double pointLimit, double bulgeLimit,
               GSPolynomialCubic& out)
{
    LeastSquaresCubic(k, p, params, out);
    return CheckPolynomialFit(k, p, params, out, pointLimit, bulgeLimit);
}

} // namespace

std::int64_t FitPolynomialCubic(std::int64_t n, const FPoint* points, FPoint* buffer, float pointLimit,
                                float bulgeLimit)
{
    if (n < 3)
        return 0;
    FitBuffers work;
    if (!work.Prepare(n))
        return 0;
    DPoint* p = work.points.Data();
    double* params = work.params.Data();
    PrepareFitPoints(n, points, p, params);
    GSPolynomialCubic cubic;
    std::int64_t m = 0;
    if (n == 3) {
        if (!FitQuadratic(p, params, pointLimit, bulgeLimit, cubic))
            return 0;
        m = 3;
    } else if (FitPrefix(n, p, params, pointLimit, bulgeLimit, cubic)) {
        m = n;
    } else {
        // Probe growing prefixes with four times the limits, then walk back from the first one
        // that fails to the longest prefix that passes the plain limits.
        m = n;
        for (std::int64_t k = 4; k <= n; ++k) {
            if (!FitPrefix(k, p, params, 4.0 * pointLimit, 4.0 * bulgeLimit, cubic)) {
                m = k;
                break;
            }
        }
        while (m >= 4 && !FitPrefix(m, p, params, pointLimit, bulgeLimit, cubic))
            --m;
        if (m < 4) {
            if (!FitQuadratic(p, params, pointLimit, bulgeLimit, cubic))
                return 0;
            m = 3;
        }
    }
    const double* x = cubic.x;
    const double* y = cubic.y;
    buffer[0] = {static_cast<float>(x[0]), static_cast<float>(y[0])};
    buffer[1] = {static_cast<float>(x[0] + x[1] / 3.0), static_cast<float>(y[0] + y[1] / 3.0)};
    buffer[2] = {static_cast<float>(x[0] + 2.0 * x[1] / 3.0 + x[2] / 3.0),
                 static_cast<float>(y[0] + 2.0 * y[1] / 3.0 + y[2] / 3.0)};
    buffer[3] = points[m - 1];
    return m;
}

// ==== recursive Bezier fit ===========================================================================

GSTPoint<double> UnitVector(double x, double y)
{
    double length = std::sqrt(x * x + y * y);
    if (!(length > 0.0))
        return {0.0, 0.0};
    return {x / length, y / length};
}

GSStatus ChordLengthParameterize(const FPoint* d, std::int64_t first, std::int64_t last,
                                 GSFitParameters& params)
{
    std::int64_t n = last - first + 1;
    if (params.SetCount(n) != 0)
        return 1;
    params[0] = 0.0;
    for (std::int64_t k = 1; k < n; ++k)
        params[k] = params[k - 1] + std::hypot(static_cast<double>(d[first + k].x) - d[first + k - 1].x,
                                               static_cast<double>(d[first + k].y) - d[first + k - 1].y);
    double total = params[n - 1];
    for (std::int64_t k = 1; k < n; ++k)
        params[k] = total > 0.0 ? params[k] / total : static_cast<double>(k) / static_cast<double>(n - 1);
    return 0;
}

void GenerateBezier(const FPoint* d, std::int64_t first, std::int64_t last, const GSFitParameters& u,
                    DPoint t1, DPoint t2, DPoint* out)
{
    const DPoint a{d[first].x, d[first].y};
    const DPoint b{d[last].x, d[last].y};
    double c00 = 0.0, c01 = 0.0, c11 = 0.0, x0 = 0.0, x1 = 0.0;
    for (std::int64_t i = first; i <= last; ++i) {
        double s = u[i - first];
        double r = 1.0 - s;
        double b0 = r * r * r, b1 = 3.0 * s * r * r, b2 = 3.0 * s * s * r, b3 = s * s * s;
        DPoint A1{t1.x * b1, t1.y * b1};
        DPoint A2{t2.x * b2, t2.y * b2};
        DPoint tmp{d[i].x - (a.x * (b0 + b1) + b.x * (b2 + b3)),
                   d[i].y - (a.y * (b0 + b1) + b.y * (b2 + b3))};
        c00 += A1.x * A1.x + A1.y * A1.y;
        c01 += A1.x * A2.x + A1.y * A2.y;
        c11 += A2.x * A2.x + A2.y * A2.y;
        x0 += tmp.x * A1.x + tmp.y * A1.y;
        x1 += tmp.x * A2.x + tmp.y * A2.y;
    }
    double det = c00 * c11 - c01 * c01;
    double alphaL = 0.0;
    double alphaR = 0.0;
    if (det != 0.0) {
        alphaL = (x0 * c11 - x1 * c01) / det;
        alphaR = (x1 * c00 - c01 * x0) / det;
    }
    double segLength = std::hypot(b.x - a.x, b.y - a.y);
    if (!(alphaL >= 1e-5 * segLength) || !(alphaR >= 1e-5 * segLength)) {
        alphaL = segLength / 3.0;
        alphaR = segLength / 3.0;
    }
    out[0] = a;
    out[1] = {a.x + alphaL * t1.x, a.y + alphaL * t1.y};
    out[2] = {b.x + alphaR * t2.x, b.y + alphaR * t2.y};
    out[3] = b;
}

double ComputeMaxError(const FPoint* d, std::int64_t first, std::int64_t last, const DPoint* cubic,
                       const GSFitParameters& u, std::int64_t& split)
{
    double largest = 0.0;
    split = (first + last + 1) / 2;
    for (std::int64_t i = first + 1; i < last; ++i) {
        DPoint q = CubicPoint(cubic, u[i - first]);
        double dx = q.x - d[i].x;
        double dy = q.y - d[i].y;
        double distance = dx * dx + dy * dy;
        if (!(distance < largest)) {
            // A distance that is not a number counts as the largest: such a fit never passes.
            largest = std::isnan(distance) ? HUGE_VAL : distance;
            split = i;
        }
    }
    return largest;
}

GSStatus Reparameterize(const FPoint* d, std::int64_t first, std::int64_t last, const DPoint* cubic,
                        const GSFitParameters& u, GSFitParameters& newParams)
{
    if (newParams.Assign(u) != 0)
        return 1;
    GSBezier bezier(FPoint{static_cast<float>(cubic[0].x), static_cast<float>(cubic[0].y)},
                    FPoint{static_cast<float>(cubic[1].x), static_cast<float>(cubic[1].y)},
                    FPoint{static_cast<float>(cubic[2].x), static_cast<float>(cubic[2].y)},
                    FPoint{static_cast<float>(cubic[3].x), static_cast<float>(cubic[3].y)});
    for (std::int64_t i = first + 1; i < last; ++i)
        newParams[i - first] = bezier.NewtonStep(d[i], u[i - first]);
    return 0;
}

namespace {

GSStatus AppendFittedCubic(FPath& path, const DPoint* c)
{
    auto f = [](DPoint p) { return FPoint{static_cast<float>(p.x), static_cast<float>(p.y)}; };
    return path.AppendCubic(f(c[0]), f(c[1]), f(c[2]), f(c[3]));
}

} // namespace

GSStatus FitCubicToPoints(FPath& path, const FPoint* d, std::int64_t first, std::int64_t last,
                          DPoint tangent1, DPoint tangent2, double limit)
{
    if (last - first <= 1)
        return path.AppendLine(d[first], d[last]);
    GSFitParameters u;
    if (ChordLengthParameterize(d, first, last, u) != 0)
        return 1;
    DPoint cubic[4];
    GenerateBezier(d, first, last, u, tangent1, tangent2, cubic);
    std::int64_t split = first + 1;
    double error = ComputeMaxError(d, first, last, cubic, u, split);
    if (error < limit)
        return AppendFittedCubic(path, cubic);
    if (error < 16.0 * limit) {
        GSFitParameters next;
        for (int round = 0; round < 4; ++round) {
            if (Reparameterize(d, first, last, cubic, u, next) != 0)
                return 1;
            GenerateBezier(d, first, last, next, tangent1, tangent2, cubic);
            error = ComputeMaxError(d, first, last, cubic, next, split);
            if (error < limit)
                return AppendFittedCubic(path, cubic);
            if (u.Assign(next) != 0)
                return 1;
        }
    }
    DPoint centre = UnitVector((static_cast<double>(d[split - 1].x) - d[split + 1].x) / 2.0,
                               (static_cast<double>(d[split - 1].y) - d[split + 1].y) / 2.0);
    if (FitCubicToPoints(path, d, first, split, tangent1, centre, limit) != 0)
        return 1;
    return FitCubicToPoints(path, d, split, last, {-centre.x, -centre.y}, tangent2, limit);
}

GSStatus FitCurveToPoints(FPath& path, const FPoint* points, std::int64_t n, float tolerance,
                          bool squareTolerance)
{
    if (n < 2)
        return 0;
    DPoint t1 = UnitVector(static_cast<double>(points[1].x) - points[0].x,
                           static_cast<double>(points[1].y) - points[0].y);
    DPoint t2 = UnitVector(static_cast<double>(points[n - 2].x) - points[n - 1].x,
                           static_cast<double>(points[n - 2].y) - points[n - 1].y);
    double limit = squareTolerance ? static_cast<double>(tolerance) * tolerance : tolerance;
    return FitCubicToPoints(path, points, 0, n - 1, t1, t2, limit);
}

// ==== polyline reduction =============================================================================

namespace {

// True when point p projects onto the chord a..a + d (parameter in [0, 1]) and
// 100 x cross^2 <= limit x |d|^2. The parameter dot / |d|^2 lies in [0, 1] exactly when
// 0 <= dot <= |d|^2 and dot is finite (the quotient of two doubles rounds to 1 only when
// dot <= |d|^2; an infinite dot over an infinite |d|^2 is not a number), so the test compares
// without dividing.
bool NearChord(FPoint a, double dx, double dy, double length2, FPoint p, double limit)
{
    double px = static_cast<double>(p.x) - a.x;
    double py = static_cast<double>(p.y) - a.y;
    double dot = px * dx + py * dy;
    if (!(dot >= 0.0 && dot <= std::min(length2, std::numeric_limits<double>::max())))
        return false;
    double cross = px * dy - py * dx;
    return 100.0 * cross * cross <= limit * length2;
}

// IsWithinChord that tests the inner point `first` before the others (the one that failed for the
// previous chord usually fails again) and reports the point that failed. The others are tested
// from the middle of a long chord on, round to the one before it: the points that fail a chord lie
// together, most often around its middle.
bool WithinChord(std::int64_t n, const FPoint* p, double limit, std::int64_t first, std::int64_t* failing)
{
    if (n < 2)
        return true;
    double dx = static_cast<double>(p[n - 1].x) - p[0].x;
    double dy = static_cast<double>(p[n - 1].y) - p[0].y;
    double length2 = dx * dx + dy * dy;
    if (!(length2 > 0.0))
        return false;
    if (first > 0 && first < n - 1 && !NearChord(p[0], dx, dy, length2, p[first], limit))
        return false;
    const std::int64_t from = n > 16 ? n / 2 : 1;
    for (std::int64_t i = from; i < n - 1; ++i) {
        if (!NearChord(p[0], dx, dy, length2, p[i], limit)) {
            if (failing)
                *failing = i;
            return false;
        }
    }
    for (std::int64_t i = 1; i < from; ++i) {
        if (!NearChord(p[0], dx, dy, length2, p[i], limit)) {
            if (failing)
                *failing = i;
            return false;
        }
    }
    return true;
}

// The directions from a start point in which a chord certainly passes the chord test of every
// point added so far. Directions are kept as tangents of their angle to a reference direction
// (within a right angle of it). A point at distance r from the start allows the directions within
// asin(band / r) of its own (the chord line passes within `band` of it), and never more than a
// right angle (it projects onto the chord from the start on); the cone is the intersection of
// those, an interval of tangents. The band is drawn in by a relative 1e-9 and every angle by 1e-9,
// far more than the rounding of the exact test, so a chord the cone accepts passes the exact test;
// one it does not accept is tested point by point.
class ChordCone
{
public:
    explicit ChordCone(double band) : band2_(band * (1.0 - 1e-9) * band * (1.0 - 1e-9)) {}

    // Empties the cone of all points and sets the reference direction (dx, dy).
    void Start(double refX, double refY)
    {
        refX_ = refX;
        refY_ = refY;
        farthest2_ = 0.0;
        low_ = -std::numeric_limits<double>::infinity();
        high_ = std::numeric_limits<double>::infinity();
        empty_ = false;
    }

    // Adds the point at offset (px, py) from the start.
    void Add(double px, double py)
    {
        if (empty_)
            return;
        double r2 = px * px + py * py;
        if (!(r2 < kHuge)) {
            empty_ = true;
            return;
        }
        farthest2_ = std::max(farthest2_, r2);
        if (r2 == 0.0)
            return; // the start point itself passes every chord
        double along = refX_ * px + refY_ * py;
        if (!(along > 0.0)) {
            // Not in front of the reference: the cone is given up (the chords near the reference
            // fail this point anyway).
            empty_ = true;
            return;
        }
        double a = (refX_ * py - refY_ * px) / along;
        // b = tan(asin(band / r)), held below a right angle, then turned in by the angle margin:
        // tan(x - d) >= tan(x) - d (1 + tan(x)^2) since the tangent is convex there.
        double b = band2_ < kWidest2 * r2 ? std::sqrt(band2_ / (r2 - band2_)) : kWidestTan;
        b -= kMargin * (1.0 + b * b);
        if (!(b > 0.0)) {
            empty_ = true;
            return;
        }
        double below = 1.0 + a * b;
        double above = 1.0 - a * b;
        if (below > 0.0)
            low_ = std::max(low_, (a - b) / below);
        if (above > 0.0)
            high_ = std::min(high_, (a + b) / above);
        if (!(low_ < high_))
            empty_ = true;
    }

    // True when the chord (dx, dy) of squared length length2 certainly passes the test of every
    // point added.
    bool Accepts(double dx, double dy, double length2) const
    {
        if (empty_ || !(farthest2_ < length2 * (1.0 - 4e-9)))
            return false;
        double along = refX_ * dx + refY_ * dy;
        if (!(along > 0.0))
            return false;
        double t = (refX_ * dy - refY_ * dx) / along;
        return t > low_ && t < high_;
    }

private:
    static constexpr double kMargin = 1e-9;
    // sin^2 and tan of the widest half angle of a point's cone, asin(0.999999).
    static constexpr double kWidest2 = 0.999999 * 0.999999;
    static constexpr double kWidestTan = 706.8;
    static constexpr double kHuge = 1e300;
    double band2_;
    double refX_ = 1.0;
    double refY_ = 0.0;
    double farthest2_ = 0.0;
    double low_ = 0.0;
    double high_ = 0.0;
    bool empty_ = true;
};

// The first candidate end of the quick scan from which the chord cones are used.
constexpr std::int64_t kConeFrom = 8;

} // namespace

std::int16_t IsWithinChord(std::int64_t n, const FPoint* p, float limit)
{
    return WithinChord(n, p, limit, -1, nullptr) ? 1 : 0;
}

std::int64_t ReducePolyline(std::int64_t n, const FPoint* p, FPoint* out, float tolerance)
{
    if (n <= 0)
        return 0;
    const double quickLimit = 4.0 * static_cast<double>(tolerance) * tolerance;
    const double limit = tolerance * tolerance;
    // The cone of the quick scan, whose band is a fifth of the tolerance.
    ChordCone cone(std::sqrt(quickLimit) / 10.0);
    std::int64_t written = 0;
    std::int64_t s = 0;
    for (;;) {
        out[written++] = p[s];
        std::int64_t remaining = n - s;
        if (remaining <= 2) {
            if (remaining == 2)
                out[written++] = p[n - 1];
            return written;
        }
        const FPoint* q = p + s;
        // The quick scan: from the kConeFrom-th candidate end on (shorter chords are tested
        // faster point by point), a candidate the cone of the inner points accepts needs no test
        // point by point. The cone's reference is that first candidate's direction.
        std::int64_t c = remaining;
        for (std::int64_t i = 2; i < remaining; ++i) {
            double dx = static_cast<double>(q[i].x) - q[0].x;
            double dy = static_cast<double>(q[i].y) - q[0].y;
            double length2 = dx * dx + dy * dy;
            bool stop = !(length2 > 0.0);
            if (i >= kConeFrom && !stop) {
                if (i == kConeFrom)
                    cone.Start(dx, dy);
                for (std::int64_t j = i == kConeFrom ? 1 : i - 1; j < i; ++j)
                    cone.Add(static_cast<double>(q[j].x) - q[0].x, static_cast<double>(q[j].y) - q[0].y);
                if (cone.Accepts(dx, dy, length2))
                    continue;
            }
            for (std::int64_t j = 1; !stop && j < i; ++j)
                stop = !NearChord(q[0], dx, dy, length2, q[j], quickLimit);
            if (stop) {
                c = i + 1;
                break;
            }
        }
        std::int64_t failing = -1;
        while (c > 2 && !WithinChord(c, q, limit, failing, &failing))
            --c;
        s += c - 1;
    }
}

// ==== path forms =====================================================================================

template <class T>
std::int64_t GSDrawingPath<T>::FitCurvesToRun(std::int64_t start, std::int64_t n, const GSTPoint<float>* run,
                                              float pointLimit, float bulgeLimit)
{
    std::int64_t anchor = start;
    while (n >= 3) {
        FPoint cubic[4];
        std::int64_t m = FitPolynomialCubic(n, run, cubic, pointLimit, bulgeLimit);
        if (m < 3) {
            --n;
            ++run;
            ++anchor;
            continue;
        }
        RemovePoints(anchor + 1, m - 1);
        if (InsertCurve(cubic[1], cubic[2], cubic[3], anchor + 1) != 0) {
            // The line points went: put the run's points back as lines so that nothing is lost.
            for (std::int64_t k = m - 1; k >= 1; --k)
                (void)AddLinePoint(run[k], anchor + 1, 0);
            return anchor + n;
        }
        n -= m - 1;
        run += m - 1;
        anchor += 3;
    }
    return anchor + n;
}

namespace {

// Walks the runs of line segments of a path: a run starts at a move-to, at the end of the last of
// consecutive cubics, or at a line-to when no run is open; `eligible` decides whether a point may
// start or extend a run. Each run's points go to `process`, which answers where to go on.
template <class Eligible, class Collect, class Process>
void WalkLineRuns(FPath& path, Eligible eligible, Collect collect, Process process)
{
    std::int64_t i = 0;
    while (i < path.Count()) {
        std::uint8_t type = path.TypeAt(i);
        bool candidate =
            type == VPTMoveTo || type == VPTLineTo || type == 3 ||
            (gs::path::IsCurveEnd(path, i) && !(i + 1 < path.Count() && path.TypeAt(i + 1) == VPTCurveTo));
        if (!candidate || !eligible(i)) {
            ++i;
            continue;
        }
        std::int64_t next = collect(i);
        if (next < 0)
            return;
        i = std::max(process(i), i + 1);
    }
}

} // namespace

template <class T>
GSStatus GSDrawingPath<T>::FitCurvesToLineRuns(bool onlySelected, float pointLimit, float bulgeLimit,
                                               std::int32_t flags)
{
    const bool progress = (flags & 1) != 0;
    if (progress) {
        std::int64_t total = onlySelected ? CountSelected() : Count();
        BeginProgressClock(total, 0);
        if (flags & 4)
            SetProgressClockText(GSString(kOptimizeProgressText));
    }
    GSFixArray<FPoint, 256> run;
    bool cancelled = false;
    GSStatus status = 0;
    auto selected = [&](std::int64_t i) { return !onlySelected || (kinds[i] & VPTSelected); };
    auto collect = [&](std::int64_t i) -> std::int64_t {
        run.Truncate(0);
        if (run.Append(points[i]) != 0) {
            status = 1;
            return -1;
        }
        std::int64_t j = i + 1;
        while (j < Count()) {
            std::uint8_t type = kinds[j] & VPTTypeMask;
            if ((type != VPTLineTo && type != 3) || !selected(j))
                break;
            if (gs::path::SamePoint(points[j], run[run.Count() - 1])) {
                RemovePoints(j, 1);
                continue;
            }
            if (run.Append(points[j]) != 0) {
                status = 1;
                return -1;
            }
            ++j;
            if (progress && StepProgressClock(1) == 0) {
                cancelled = true;
                return -1;
            }
        }
        return j;
    };
    auto process = [&](std::int64_t i) {
        return FitCurvesToRun(i, run.Count(), run.Data(), pointLimit, bulgeLimit);
    };
    WalkLineRuns(*this, selected, collect, process);
    (void)cancelled;
    if (progress)
        EndProgressClock();
    return status;
}

template <class T>
std::int64_t GSDrawingPath<T>::ReduceRun(std::int64_t start, std::int64_t n, const GSTPoint<float>* run,
                                         float tolerance)
{
    if (n <= 2)
        return start + n;
    GSFixArray<FPoint, 32> kept;
    if (kept.SetCount(n) != 0)
        return start + n;
    std::int64_t m = ReducePolyline(n, run, kept.Data(), tolerance);
    GSPathKinds lineKinds;
    if (m < 2 || lineKinds.SetCount(m - 1) != 0)
        return start + n;
    for (std::int64_t k = 0; k < m - 1; ++k)
        lineKinds[k] = VPTLineTo;
    RemovePoints(start + 1, n - 1);
    if (kinds.InsertElements(start + 1, lineKinds.Data(), m - 1) != 0 ||
        points.InsertElements(start + 1, kept.Data() + 1, m - 1) != 0) {
        // Memory ran out half way: the run's own points go back.
        if (kinds.Count() != points.Count())
            kinds.RemoveRange(start + 1, m - 1);
        for (std::int64_t k = n - 1; k >= 1; --k)
            (void)AddLinePoint(run[k], start + 1, 0);
        return start + n;
    }
    return start + m;
}

template <class T>
std::int16_t GSDrawingPath<T>::ReduceLineRuns(const std::uint8_t* selection, float tolerance,
                                              std::int32_t flags)
{
    const bool progress = (flags & 1) != 0;
    // The selection bits name the points of the path as it was; shift maps a current index back.
    std::int64_t shift = 0;
    auto selected = [&](std::int64_t i) {
        std::int64_t original = i + shift;
        return !selection || (selection[original >> 3] & (1u << (original & 7))) != 0;
    };
    if (progress) {
        std::int64_t total = 0;
        for (std::int64_t i = 0; i < Count(); ++i)
            total += selected(i) ? 1 : 0;
        BeginProgressClock(total, 0);
        if (flags & 4)
            SetProgressClockText(GSString(kOptimizeProgressText));
    }
    GSFixArray<FPoint, 256> run;
    bool cancelled = false;
    auto collect = [&](std::int64_t i) -> std::int64_t {
        run.Truncate(0);
        std::int64_t j = i;
        do {
            if (run.Append(points[j]) != 0)
                return -1;
            ++j;
            if (progress && StepProgressClock(1) == 0) {
                cancelled = true;
                return -1;
            }
        } while (j < Count() && ((kinds[j] & VPTTypeMask) == VPTLineTo || (kinds[j] & VPTTypeMask) == 3) &&
                 selected(j));
        return j;
    };
    auto process = [&](std::int64_t i) {
        std::int64_t before = Count();
        std::int64_t next = ReduceRun(i, run.Count(), run.Data(), tolerance);
        shift += before - Count();
        return next;
    };
    WalkLineRuns(*this, selected, collect, process);
    if (progress)
        EndProgressClock();
    return cancelled ? 1 : 0;
}

template std::int64_t FPath::FitCurvesToRun(std::int64_t, std::int64_t, const GSTPoint<float>*, float, float);
template GSStatus FPath::FitCurvesToLineRuns(bool, float, float, std::int32_t);
template std::int64_t FPath::ReduceRun(std::int64_t, std::int64_t, const GSTPoint<float>*, float);
template std::int16_t FPath::ReduceLineRuns(const std::uint8_t*, float, std::int32_t);

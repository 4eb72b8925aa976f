// Cubic and quadratic segment operations beyond evaluation: construction from other point forms,
// parts, lengths, flatness, Newton steps, joining, intersections, overlaps and Gauss-Legendre
// arc length.

#include "geometry/paths/GSBezier.h"

#include "foundation/services/GSMathHelpers.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/paths/GSPathFlattening.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using FPoint = GSTPoint<float>;

FPoint Lerp(FPoint a, FPoint b, float t)
{
    return {(1.0f - t) * a.x + t * b.x, (1.0f - t) * a.y + t * b.y};
}

float Distance2(FPoint a, FPoint b)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The bisection of ParameterAtLength over any segment with PointAt and ArcLength.
template <class Segment> float BisectLength(const Segment& segment, float s, float tolerance)
{
    // A length within the tolerance of zero needs no search, and one that is not a number could
    // not steer it.
    if (std::fabs(s) <= tolerance || !(s == s))
        return 0.0f;
    // Through the search acc is the length from 0 to lo, and only the stretch from lo to mid is
    // measured anew. On an evenly parameterised line of length 8 with s = 6, the first round
    // measures about 4 and moves lo to 0.5; the second adds about 2 and moves lo to 0.75, where
    // acc meets s.
    float lo = 0.0f;
    float hi = 1.0f;
    float acc = 0.0f;
    // Each round halves the interval; 200 rounds end any search, including one fed values that
    // are not numbers.
    for (int round = 0; round < 200; ++round) {
        float mid = (lo + hi) * 0.5f;
        float q = (lo + mid) * 0.5f;
        float piece;
        // Wide stretches are measured in two halves by ArcLength. Narrow ones use the chord when
        // it is at most 2 units long, the same rule by which ArcLength stops, so the two ways of
        // measuring agree.
        if (mid - lo > 0.1f) {
            piece = segment.ArcLength(q, mid, tolerance) + segment.ArcLength(lo, q, tolerance);
        } else {
            float chord2 = Distance2(segment.PointAt(lo), segment.PointAt(mid));
            piece = chord2 <= 4.0f
                        ? std::sqrt(chord2)
                        : segment.ArcLength(q, mid, tolerance) + segment.ArcLength(lo, q, tolerance);
        }
        float total = acc + piece;
        if (s >= total) {
            // When s is at or beyond the whole length, lo climbs towards 1 and hi never moves;
            // this test ends the climb once lo and mid can hardly be told apart.
            if (NearlyEqual(lo, mid))
                break;
            acc = total;
            lo = mid;
        } else {
            hi = mid;
        }
        if (std::fabs(acc - s) <= tolerance)
            break;
    }
    // lo advances only while the measured length does not exceed s, so for a positive s the result
    // lies at or before the target, never past it by the measured length.
    return lo;
}

} // namespace

// ==== construction ===================================================================================

GSBezier GSBezier::FromLine(Point p, Point q)
{
    const float third = 0.3333333f;
    const float twoThirds = 0.6666666f;
    return GSBezier(p, {p.x + third * (q.x - p.x), p.y + third * (q.y - p.y)},
                    {p.x + twoThirds * (q.x - p.x), p.y + twoThirds * (q.y - p.y)}, q);
}

GSBezier GSBezier::FromIntegerPoints(const GSTPoint<std::int32_t>* points)
{
    Point p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = {static_cast<float>(points[i].x) + 0.5f, static_cast<float>(points[i].y) + 0.5f};
    return GSBezier(p[0], p[1], p[2], p[3]);
}

GSBezier GSBezier::FromDoublePoints(const GSTPoint<double>* points)
{
    Point p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = {static_cast<float>(points[i].x), static_cast<float>(points[i].y)};
    return GSBezier(p[0], p[1], p[2], p[3]);
}

// ==== parts and lengths ==============================================================================

void GSBezier::GetSegment(float t0, float t1, GSBezier& out) const
{
    const float e = 1e-5f;
    // An end that counts as uncut keeps the original end point, and no split is made for it. The
    // parameters are expected in the order t0 <= t1.
    bool cutStart = std::fabs(t0) >= e;
    bool cutEnd = std::fabs(t1 - 1.0f) >= e;
    GSBezier first;
    GSBezier second;
    if (cutStart && cutEnd) {
        SplitAt(t0, first, second);
        GSBezier rest;
        // The second part runs over [t0, 1] but has its own parameter from 0 to 1, so t1 must be
        // rescaled. For t0 = 0.25 and t1 = 0.75 the cut falls at 0.5 / 0.75, about 0.667.
        second.SplitAt((t1 - t0) / (1.0f - t0), out, rest);
    } else if (cutStart) {
        SplitAt(t0, first, out);
    } else if (cutEnd) {
        SplitAt(t1, out, second);
    } else {
        out = *this;
    }
}

GSStatus GSBezier::SplitIntoPieces(float maxLength, GSBezierArray& pieces) const
{
    // Emptying comes before the early returns, so an empty list with status 0 tells the caller
    // that the cubic needs no cutting.
    pieces.Truncate(0);
    // Written as a negation so that a maxLength that is not a number is turned away too; the test
    // on n below works the same way.
    if (!(maxLength > 0.0f))
        return 0;
    // Rounding to the nearest count means that pieces can be longer than maxLength. A length of
    // 100 with maxLength 30 gives 3 pieces averaging about 33, and a length of 40 gives none.
    float n = std::round(ArcLength(0.0f, 1.0f, 0.5f) / maxLength);
    if (!(n > 1.0f))
        return 0;
    if (n == 2.0f) {
        GSBezier first;
        GSBezier second;
        SplitAt(0.5f, first, second);
        return pieces.Append(first) != 0 || pieces.Append(second) != 0 ? 1 : 0;
    }
    // A length that is not finite would ask for endless pieces: the count is held to what the
    // parameter range can tell apart.
    std::int64_t count = n > 100000.0f ? 100000 : static_cast<std::int64_t>(n);
    // Room for all pieces is claimed before cutting starts. If an append still fails, the pieces
    // added so far stay in the list beside the status 1.
    if (pieces.Reserve(count) != 0)
        return 1;
    float step = 1.0f / static_cast<float>(count);
    float start = 0.0f;
    for (std::int64_t k = 0; k < count; ++k) {
        // Adding step repeatedly collects rounding error, so the last piece is given exactly 1 and
        // ends on P3. The other pieces end at the same sum from which the next one starts.
        float end = k == count - 1 ? 1.0f : start + step;
        GSBezier piece;
        GetSegment(start, end, piece);
        if (pieces.Append(piece) != 0)
            return 1;
        start += step;
    }
    return 0;
}

float GSBezier::ParameterAtLength(float s, float tolerance) const
{
    return BisectLength(*this, s, tolerance);
}

// ==== shape tests ====================================================================================

float CubicFlatnessMeasure(const GSTPoint<float>* c)
{
    // u is three times the offset of P1 from the point one third along the chord, and v the same
    // for P2 at two thirds. With P0 = (0, 0), P1 = (1, 1), P2 = (2, 0), P3 = (3, 0) u is (0, 3)
    // and the measure 9. Uneven spacing counts as well: P1 at (2, 0) also gives 9 although it lies
    // on the chord.
    float ux = 3.0f * c[1].x - 2.0f * c[0].x - c[3].x;
    float uy = 3.0f * c[1].y - 2.0f * c[0].y - c[3].y;
    float vx = 3.0f * c[2].x - 2.0f * c[3].x - c[0].x;
    float vy = 3.0f * c[2].y - 2.0f * c[3].y - c[0].y;
    return std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy);
}

bool IsCubicFlat(const GSTPoint<float>* points, float limit)
{
    return CubicFlatnessMeasure(points) <= limit;
}

bool GSBezier::IsFlat(float limit) const
{
    return IsCubicFlat(m_p, limit);
}

bool GSBezier::IsStraight(float tolerance) const
{
    return CubicIsFlat(m_p[0], m_p[1], m_p[2], m_p[3], tolerance);
}

bool GSBezier::IsLineWithin(float tolerance) const
{
    // The comparison is with evenly spaced points, so a cubic whose handles lie on the chord but
    // away from the thirds can fail here. A distance equal to the tolerance passes.
    GSBezier line = FromLine(m_p[0], m_p[3]);
    float t2 = tolerance * tolerance;
    return !(Distance2(m_p[1], line.m_p[1]) > t2 || Distance2(m_p[2], line.m_p[2]) > t2);
}

GSTRect<float> GSBezier::ControlBounds() const
{
    return GetPointsBounds(4, m_p);
}

namespace {

FPoint ProjectOntoChord(FPoint p, FPoint p0, FPoint p3)
{
    float dx = p3.x - p0.x;
    float dy = p3.y - p0.y;
    float length2 = dx * dx + dy * dy;
    // u is not held to 0..1, so a point beyond an end projects onto the extended line. When the
    // ends coincide there is no direction to project on, and u = 1 returns the common end without
    // dividing by zero.
    float u = length2 > 0.0f ? ((p.x - p0.x) * dx + (p.y - p0.y) * dy) / length2 : 1.0f;
    return {p0.x + u * dx, p0.y + u * dy};
}

} // namespace

std::int16_t StraightenIfFlat(float limit, GSTPoint<float>* points, std::int16_t column)
{
    // In a 4 x 4 grid stored row by row, stepping by 4 walks down a column: points 0, 4, 8 and 12.
    std::int64_t stride = column ? 4 : 1;
    FPoint c[4] = {points[0], points[stride], points[2 * stride], points[3 * stride]};
    if (!IsCubicFlat(c, limit))
        return 0;
    // Only the two inner points are written; they land on the chord but not necessarily at its
    // thirds.
    points[stride] = ProjectOntoChord(c[1], c[0], c[3]);
    points[2 * stride] = ProjectOntoChord(c[2], c[0], c[3]);
    return 1;
}

std::int16_t StraightenIfFlat(float limit, GSBezier& bezier)
{
    // The work is done on a copy and written back through Set, because changing the control points
    // alone would leave the coefficients describing the old curve. When the test fails the segment
    // is untouched.
    FPoint c[4] = {bezier.P0(), bezier.P1(), bezier.P2(), bezier.P3()};
    if (StraightenIfFlat(limit, c, 0) == 0)
        return 0;
    bezier.Set(c, 1);
    return 1;
}

float FlatnessForSize(float width, float height)
{
    // Without this case an empty size would yield a flatness of 0. Otherwise the value grows with
    // the larger side up to 100: a 40 x 20 size gives 0.2, and 200 x 100 is held at 0.5.
    if (width == 0.0f && height == 0.0f)
        return 0.5f;
    return std::min(0.5f, 0.005f * std::max(width, height));
}

bool BoundsOverlap(const GSTRect<float>& a, const GSTRect<float>& b)
{
    float left = std::max(a.x, b.x);
    float right = std::min(a.x + a.width, b.x + b.width);
    float top = std::max(a.y, b.y);
    float bottom = std::min(a.y + a.height, b.y + b.height);
    // Equality must count, since the control bounds of a horizontal or vertical line have no
    // height or width and would otherwise overlap nothing in the intersection search.
    return left <= right && top <= bottom;
}

GSTPoint<float> EvaluateBezier(std::int32_t degree, const GSTPoint<float>* points, float t)
{
    // The work array holds five points, so a degree outside 0..4 is pulled into range before
    // anything is copied.
    degree = std::clamp(degree, 0, 4);
    FPoint work[5];
    for (std::int32_t i = 0; i <= degree; ++i)
        work[i] = points[i];
    for (std::int32_t level = degree; level > 0; --level)
        for (std::int32_t i = 0; i < level; ++i)
            work[i] = Lerp(work[i], work[i + 1], t);
    // Each level overwrites work[i] from itself and its right neighbour. Going upwards in i means
    // that the neighbour still holds the previous level's value, so one array is enough.
    return work[0];
}

// ==== points on the curve ============================================================================

double GSBezier::NewtonStep(Point p, double t) const
{
    // Newton's method is applied to f(t) = (B(t) - p) . B'(t), which is zero where the line to p
    // is perpendicular to the curve. The point comes from the single-precision PointAt, the
    // derivatives from differences taken in doubles.
    Point q = PointAt(static_cast<float>(t));
    double d1x = 3.0 * (static_cast<double>(m_p[1].x) - m_p[0].x);
    double d1y = 3.0 * (static_cast<double>(m_p[1].y) - m_p[0].y);
    double d2x = 3.0 * (static_cast<double>(m_p[2].x) - m_p[1].x);
    double d2y = 3.0 * (static_cast<double>(m_p[2].y) - m_p[1].y);
    double d3x = 3.0 * (static_cast<double>(m_p[3].x) - m_p[2].x);
    double d3y = 3.0 * (static_cast<double>(m_p[3].y) - m_p[2].y);
    double s = 1.0 - t;
    double bx = s * s * d1x + 2.0 * t * s * d2x + t * t * d3x;
    double by = s * s * d1y + 2.0 * t * s * d2y + t * t * d3y;
    double cx = 2.0 * t * (d3x - d2x) + 2.0 * s * (d2x - d1x);
    double cy = 2.0 * t * (d3y - d2y) + 2.0 * s * (d2y - d1y);
    double ex = static_cast<double>(q.x) - p.x;
    double ey = static_cast<double>(q.y) - p.y;
    double numerator = ex * bx + ey * by;
    // This is f'(t) = B' . B' + (B - p) . B''. For x values 0, 1, 2, 3 on a line, p at 1.5 and t =
    // 0.25, the numerator is -0.75 x 3 = -2.25 and the denominator 9, so the step lands on 0.5.
    // The result is not clamped to [0, 1].
    double denominator = bx * bx + by * by + ex * cx + ey * cy;
    if (denominator == 0.0 || std::isnan(denominator))
        return t;
    return t - numerator / denominator;
}

std::int16_t GSBezier::ParameterOfPoint(Point p, float tolerance, float& out) const
{
    float t = NearestParameter(p);
    if (t < -tolerance || t > 1.0f + tolerance)
        return 0;
    Point q = PointAt(t);
    // The test is strict and taken per coordinate, so a point exactly the tolerance away fails,
    // and a tolerance of 0 accepts nothing. The negated form also rejects values that are not
    // numbers. On failure out keeps its old value.
    if (!(std::fabs(q.x - p.x) < tolerance) || !(std::fabs(q.y - p.y) < tolerance))
        return 0;
    out = std::clamp(t, 0.0f, 1.0f);
    return 1;
}

// ==== joining ========================================================================================

void JoinCubics(GSBezier& out, const GSBezier& first, const GSBezier& second, float ratio)
{
    // The points are copied, and out is written only at the very end, so out may be one of the two
    // inputs. P3 and Q0 serve only to measure the handles; the joint itself does not appear in the
    // result.
    const FPoint P0 = first.P0(), P1 = first.P1(), P2 = first.P2(), P3 = first.P3();
    const FPoint Q1 = second.P1(), Q2 = second.P2(), Q3 = second.P3();
    const FPoint Q0 = second.P0();
    float in2 = Distance2(P2, P3);
    float out2 = Distance2(Q0, Q1);
    FPoint c1;
    FPoint c2;
    // Both handles must be longer than about 0.003, as the limit applies to squared lengths. In
    // this branch the ratio is not used.
    if (in2 > 1e-5f && out2 > 1e-5f) {
        // Undo the split at t = 1 / (1 + k) whose handles have the lengths of the two given ones.
        float k = std::sqrt(out2) / std::sqrt(in2);
        float u = k + 1.0f;
        // A split at t puts P1 at (1 - t) P0 + t c1, and solving for c1 with t = 1 / (1 + k) gives
        // this line; c2 follows likewise from Q2 and Q3. Handle lengths 1 and 3 give k = 3 and t =
        // 0.25, so with P0 = 0 and P1 = 1 the control value is 4 x 1 - 3 x 0 = 4.
        c1 = {u * P1.x - k * P0.x, u * P1.y - k * P0.y};
        c2 = {(u * Q2.x - Q3.x) / k, (u * Q2.y - Q3.y) / k};
    } else {
        float r = ratio;
        if (!(r > 0.0f && r < 1.0f)) {
            float l1 = first.Length(0.5f);
            float l2 = second.Length(0.5f);
            // Lengths 10 and 30 place the joint at 0.25. Two segments without length have no share
            // to compute, so the middle is taken.
            r = l1 + l2 > 0.0f ? l1 / (l1 + l2) : 0.5f;
        }
        if (r > 0.0f && r < 1.0f) {
            // The same inversion as above, written with r as the split parameter. The strict range
            // check protects both divisions from a zero divisor.
            c1 = {(P1.x - (1.0f - r) * P0.x) / r, (P1.y - (1.0f - r) * P0.y) / r};
            c2 = {(Q2.x - r * Q3.x) / (1.0f - r), (Q2.y - r * Q3.y) / (1.0f - r)};
        } else if (r <= 0.0f) {
            // The first segment has no length: the joined cubic is the second one.
            c1 = Q1;
            c2 = Q2;
        } else {
            // The second segment has no length: the joined cubic is the first one.
            c1 = P1;
            c2 = P2;
        }
        // A ratio very close to 0 or 1 can make the divisions overflow, so the given outer handles
        // are used instead whenever a coordinate is not finite.
        if (!std::isfinite(c1.x) || !std::isfinite(c1.y) || !std::isfinite(c2.x) || !std::isfinite(c2.y)) {
            c1 = P1;
            c2 = Q2;
        }
    }
    out.Set(P0, c1, c2, Q3);
}

void JoinCubicAndLine(GSBezier& out, const GSBezier& first, const GSTPoint<float>* line, float ratio)
{
    // A line turned into a cubic has handles of a third of its length, so unless the line is very
    // short the handles, not the ratio, decide where the joint falls.
    JoinCubics(out, first, GSBezier::FromLine(line[0], line[1]), ratio);
}

void JoinLineAndCubic(GSBezier& out, const GSTPoint<float>* line, const GSBezier& second, float ratio)
{
    JoinCubics(out, GSBezier::FromLine(line[0], line[1]), second, ratio);
}

void JoinLines(GSBezier& out, const GSTPoint<float>* first, const GSTPoint<float>* second, float ratio)
{
    // Collinear lines give an evenly spaced cubic again. Lines from 0 to 3 and from 3 to 12 have
    // handles 1 and 3, so k = 3, c1 = 4 and c2 = (4 x 9 - 12) / 3 = 8: the points 0, 4, 8, 12.
    JoinCubics(out, GSBezier::FromLine(first[0], first[1]), GSBezier::FromLine(second[0], second[1]), ratio);
}

// ==== intersections and overlaps =====================================================================

GSStatus GSBezier::Intersections(const GSBezier& other, std::int32_t depth, GSParameterList& list) const
{
    GSStatus status = 0;
    // The search begins with start 0 and span 1, the whole of this cubic. The list is not emptied,
    // so results of several calls can be gathered in it; a depth above 0 leaves fewer levels of
    // halving.
    IntersectionsIn(other, depth, 0.0f, 1.0f, list, status);
    return status;
}

// The parameters found on a half are mapped back onto this cubic through the half's start and
// span, so that every listed value is a parameter of the cubic the search began with.
void GSBezier::IntersectionsIn(const GSBezier& other, std::int32_t depth, float start, float span,
                               GSParameterList& list, GSStatus& status) const
{
    // A cubic stays inside the bounds of its control points, so separate bounds rule out a
    // crossing. Once an append has failed, the status makes the remaining calls return at once.
    if (!BoundsOverlap(ControlBounds(), other.ControlBounds()) || depth >= 20 || status != 0)
        return;
    // Two flat pieces are treated as their chords. The flatness test also demands evenly spaced
    // control points, which is why a position along the chord can serve as the curve's parameter.
    if (IsFlat(1e-6f) && other.IsFlat(1e-6f)) {
        const Point& P0 = m_p[0];
        const Point& Q0 = other.m_p[0];
        float dx = other.m_p[3].x - Q0.x, dy = other.m_p[3].y - Q0.y;
        float ex = m_p[3].x - P0.x, ey = m_p[3].y - P0.y;
        float det = dx * ey - dy * ex;
        // Parallel chords, or very short ones, have no usable single crossing, and nothing is
        // recorded for the pair.
        if (std::fabs(det) < 1e-5f)
            return;
        // t is the position on this chord and s below the one on the other. For chords (0, 0)-(4,
        // 0) and (1, -1)-(1, 3) det is -16, t = -4 / -16 = 0.25 and s = 4 / 16 = 0.25. Both must
        // lie strictly between 0 and 1.
        float t = (dx * (Q0.y - P0.y) + dy * (P0.x - Q0.x)) / det;
        if (!(t > 0.0f && t < 1.0f))
            return;
        float det2 = dy * ex - dx * ey;
        if (std::fabs(det2) < 1e-5f)
            return;
        float s = (ex * (P0.y - Q0.y) + ey * (Q0.x - P0.x)) / det2;
        if (!(s > 0.0f && s < 1.0f))
            return;
        // Maps the position in this piece back to the starting cubic: start 0.5, span 0.25 and t =
        // 0.2 give 0.55.
        float value = start + t * span;
        // Neighbouring pieces can report the same crossing. Only an exactly equal value is
        // dropped; values that differ by rounding are both kept.
        for (std::int64_t i = list.Count() - 1; i >= 0; --i)
            if (list[i] == value)
                return;
        if (list.Append(value) != 0)
            status = 1;
        return;
    }
    auto split = [](const GSBezier& c, GSBezier& first, GSBezier& second) {
        Point q[4];
        c.DeCasteljau(0.5f, q);
        Point m{c.m_d.x + c.m_c.x * 0.5f + c.m_b.x * 0.25f + c.m_a.x * 0.125f,
                c.m_d.y + c.m_c.y * 0.5f + c.m_b.y * 0.25f + c.m_a.y * 0.125f};
        first.Set(c.m_p[0], q[0], q[1], m);
        second.Set(m, q[2], q[3], c.m_p[3]);
    };
    GSBezier a1, a2, b1, b2;
    split(*this, a1, a2);
    split(other, b1, b2);
    float half = span * 0.5f;
    // Each half of this cubic meets each half of the other. Only this cubic's range is tracked,
    // because s is needed just to check that the crossing lies on the other piece.
    a1.IntersectionsIn(b1, depth + 1, start, half, list, status);
    a2.IntersectionsIn(b1, depth + 1, start + half, half, list, status);
    a2.IntersectionsIn(b2, depth + 1, start + half, half, list, status);
    a1.IntersectionsIn(b2, depth + 1, start, half, list, status);
}

std::int16_t GSBezier::ContainsCurve(const GSBezier& other, float tolerance, GSTPoint<float>& span) const
{
    // The points of the other cubic at 1/3 and 2/3, from its coefficients.
    auto at = [&other](float t, float t2, float t3) -> Point {
        return {t * other.m_c.x + other.m_d.x + (t3 * other.m_a.x + t2 * other.m_b.x),
                t * other.m_c.y + other.m_d.y + (t3 * other.m_a.y + t2 * other.m_b.y)};
    };
    float t0 = 0.0f;
    float t3 = 0.0f;
    float inner = 0.0f;
    // Containment is judged from four samples, the two ends and two inner points, each of which
    // must lie near this curve. The inner parameters are discarded, and span is left alone when a
    // sample fails.
    if (ParameterOfPoint(other.m_p[0], tolerance, t0) == 0 ||
        ParameterOfPoint(other.m_p[3], tolerance, t3) == 0 ||
        ParameterOfPoint(at(0.3333f, 0.11108889f, 0.037025925f), tolerance, inner) == 0 ||
        ParameterOfPoint(at(0.6666f, 0.44435555f, 0.2962074f), tolerance, inner) == 0)
        return 0;
    // The second value carries the direction: ends found at 0.8 and 0.2 give (0.8, -0.6), so the
    // other cubic runs against this one.
    span = {t0, t3 - t0};
    return 1;
}

std::int16_t GSBezier::Overlap(const GSBezier& other, float tolerance, GSTPoint<float>& span) const
{
    if (ContainsCurve(other, tolerance, span))
        return 1;
    GSTPoint<float> reverse{};
    if (other.ContainsCurve(*this, tolerance, reverse)) {
        // Here this whole cubic lies on the other, so the shared part is all of it. A reverse span
        // that is not positive means opposite directions, written as starting at 1 and going back
        // by 1.
        span = reverse.y <= 0.0f ? GSTPoint<float>{1.0f, -1.0f} : GSTPoint<float>{0.0f, 1.0f};
        return 1;
    }
    float b = 0.0f;
    // For a partial overlap, an end of the other cubic must fall strictly inside this one. A
    // parameter of exactly 0 or 1 would leave one of the split parts without extent.
    bool found = ParameterOfPoint(other.m_p[0], tolerance, b) != 0 && b > 0.0f && b < 1.0f;
    if (!found)
        found = ParameterOfPoint(other.m_p[3], tolerance, b) != 0 && b > 0.0f && b < 1.0f;
    if (!found)
        return 0;
    GSBezier first;
    GSBezier second;
    SplitAt(b, first, second);
    GSTPoint<float> unused{};
    // The cut at b leaves two candidates for the shared piece. In either case span starts at b
    // whatever the other's direction: for b = 0.3 it is (0.3, -0.3) for the first part and (0.3,
    // 0.7) for the second.
    if (other.ContainsCurve(first, tolerance, unused)) {
        span = {b, -b};
        return 1;
    }
    if (other.ContainsCurve(second, tolerance, unused)) {
        span = {b, 1.0f - b};
        return 1;
    }
    return 0;
}

// ==== quadratic segments =============================================================================

GSQuadBezier GSQuadBezier::FromPoints(const Point* points)
{
    GSQuadBezier q;
    for (int i = 0; i < 3; ++i)
        q.m_p[i] = points[i];
    q.m_w[0] = points[0];
    // The factor 2 of the middle Bernstein term is folded in here once, so PointAt need not
    // multiply by it. The other factories pass through this function, which keeps weights and
    // points in step.
    q.m_w[1] = {2.0f * points[1].x, 2.0f * points[1].y};
    q.m_w[2] = points[2];
    return q;
}

GSQuadBezier GSQuadBezier::FromIntegerPoints(const GSTPoint<std::int32_t>* points)
{
    Point p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = {static_cast<float>(points[i].x) + 0.5f, static_cast<float>(points[i].y) + 0.5f};
    return FromPoints(p);
}

GSQuadBezier GSQuadBezier::FromDoublePoints(const GSTPoint<double>* points)
{
    Point p[3];
    for (int i = 0; i < 3; ++i)
        p[i] = {static_cast<float>(points[i].x), static_cast<float>(points[i].y)};
    return FromPoints(p);
}

GSQuadBezier::Point GSQuadBezier::PointAt(float t) const
{
    float s = 1.0f - t;
    return {s * s * m_w[0].x + t * s * m_w[1].x + t * t * m_w[2].x,
            s * s * m_w[0].y + t * s * m_w[1].y + t * t * m_w[2].y};
}

GSBezier GSQuadBezier::ToCubic(float f) const
{
    // Both inner points are pulled towards P1. For x values 0, 3, 6 and f = 2/3 the cubic has 0,
    // 2, 4, 6.
    return GSBezier(m_p[0], {m_p[0].x + f * (m_p[1].x - m_p[0].x), m_p[0].y + f * (m_p[1].y - m_p[0].y)},
                    {m_p[2].x + f * (m_p[1].x - m_p[2].x), m_p[2].y + f * (m_p[1].y - m_p[2].y)}, m_p[2]);
}

float GSQuadBezier::ArcLength(float t0, float t1, float tolerance) const
{
    float chord2 = Distance2(PointAt(t0), PointAt(t1));
    // These are the stopping rules of GSBezier::ArcLength. BisectLength takes a chord for short
    // stretches on the same terms, so the limits have to stay alike in all three places.
    if ((std::fabs(t1 - t0) <= 0.1f && chord2 <= 4.0f) || !(chord2 == chord2) || t1 - t0 < 1e-7f)
        return std::sqrt(chord2);
    float m = (t0 + t1) * 0.5f;
    return ArcLength(t0, m, tolerance) + ArcLength(m, t1, tolerance);
}

float GSQuadBezier::ParameterAtLength(float s, float tolerance) const
{
    return BisectLength(*this, s, tolerance);
}

// ==== Gauss-Legendre arc length ======================================================================

namespace {

// Nodes and weights of the Gauss-Legendre rules with 2 to 24 points, computed once by Newton's
// method on the Legendre polynomials (exact to double precision).
struct GaussTable
{
    // The first index is the number of points n, and row n uses only its first n entries. Rows 0
    // and 1 stay zero, so a lookup must use n from 2 to 24.
    std::array<std::array<double, 24>, 25> nodes{};
    std::array<std::array<double, 24>, 25> weights{};

    GaussTable()
    {
        for (int n = 2; n <= 24; ++n) {
            // The roots lie symmetrically about 0, so only half are computed and mirrored. For odd
            // n the middle root writes the same slot twice.
            for (int i = 0; i < (n + 1) / 2; ++i) {
                // A close first guess for the i-th largest root, so that Newton's method settles
                // on that root and not on a neighbour. Storing -x at i then puts the nodes in
                // ascending order.
                double x = std::cos(std::numbers::pi * (i + 0.75) / (n + 0.5));
                double derivative = 1.0;
                for (int iteration = 0; iteration < 100; ++iteration) {
                    double p0 = 1.0;
                    double p1 = x;
                    for (int k = 2; k <= n; ++k) {
                        // The three-term recurrence raises the degree by one each round. After the
                        // loop p1 is the polynomial of degree n and p0 that of degree n - 1, both
                        // of which the derivative formula needs.
                        double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
                        p0 = p1;
                        p1 = p2;
                    }
                    derivative = n * (x * p1 - p0) / (x * x - 1.0);
                    double step = p1 / derivative;
                    x -= step;
                    if (std::fabs(step) < 1e-16)
                        break;
                }
                // For n = 2 the root is 1 / sqrt(3) and the derivative there sqrt(3), so the
                // weight is 2 / ((2/3) x 3) = 1.
                double w = 2.0 / ((1.0 - x * x) * derivative * derivative);
                nodes[n][i] = -x;
                weights[n][i] = w;
                nodes[n][n - 1 - i] = x;
                weights[n][n - 1 - i] = w;
            }
        }
    }
};

const GaussTable& GetGaussTable()
{
    // Built on the first call and only read afterwards; the language guarantees a single
    // initialisation even when several threads arrive together.
    static const GaussTable table;
    return table;
}

// One coordinate of B'(s) from the coordinate's four control values.
double DerivativeComponent(double A, double B, double C, double D, double s)
{
    // The derivative as a quadratic in s, evaluated by Horner's scheme. Control values 0, 1, 2, 3
    // cancel the two higher terms and leave the constant speed 3.
    return ((9.0 * B - 3.0 * A - 9.0 * C + 3.0 * D) * s + 6.0 * A - 12.0 * B + 6.0 * C) * s - 3.0 * A +
           3.0 * B;
}

} // namespace

double CubicLengthGauss(double z, const GSTPoint<double>* V, std::int32_t n)
{
    n = std::clamp(n, 2, 24);
    const GaussTable& table = GetGaussTable();
    double half = z / 2.0;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        // Moves a node from [-1, 1] to [0, z]; with z = 1 the node 0 becomes s = 0.5.
        double s = half * (table.nodes[n][i] + 1.0);
        double dx = DerivativeComponent(V[0].x, V[1].x, V[2].x, V[3].x, s);
        double dy = DerivativeComponent(V[0].y, V[1].y, V[2].y, V[3].y, s);
        sum += table.weights[n][i] * std::sqrt(dx * dx + dy * dy);
    }
    // The factor half makes up for the change of interval. The weights add up to 2, so a straight
    // cubic with speed 3 and z = 1 gives 0.5 x 2 x 3 = 3. A negative z yields a negative length.
    return half * sum;
}

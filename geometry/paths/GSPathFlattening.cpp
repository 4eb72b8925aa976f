// Cubic flattening (float and fixed point), flatness tests and path flattening.

#include "geometry/paths/GSPathFlattening.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

// ==== one cubic =====================================================================================

namespace {

using FPoint = GSTPoint<float>;
using IPoint = GSTPoint<std::int32_t>;

// Recursive halving of a float cubic: a piece flat and short enough adds only its end point, so
// the caller must store the start point and set written to 1 first. Pieces come out in curve order
// because the first half is finished before the second.
struct FloatFlattener
{
    // Compared with Measure, which is 16 times a squared distance, so no square root or division
    // is needed per piece. A tolerance of 0.5 gives 4.
    float limit;          // 16 x tolerance^2
    float maximumLength2; // squared maximum chord length
    FPoint* out;
    std::int64_t written = 0;

    // The depth bounds the recursion: at 0 the piece is accepted whatever its shape, so input that
    // never tests flat (NaN, for instance) still ends. The capacity is the room left for this
    // piece, and once it is used up the rest of the curve is left out.
    void Step(const FPoint* c, int depth, std::int64_t capacity)
    {
        if (capacity <= 0)
            return;
        if (depth > 0 && (Measure(c) > limit || Chord2(c) >= maximumLength2)) {
            // De Casteljau split at the middle, written out as weighted sums. One axis with 0, 0,
            // 8, 8 gives the halves 0, 0, 2, 4 and 4, 6, 8, 8. Both halves share m, so the
            // polyline has no gap.
            FPoint first[4];
            FPoint second[4];
            FPoint m01{(c[0].x + c[1].x) * 0.5f, (c[0].y + c[1].y) * 0.5f};
            FPoint m012{(c[0].x + 2.0f * c[1].x + c[2].x) * 0.25f, (c[0].y + 2.0f * c[1].y + c[2].y) * 0.25f};
            FPoint m{(c[0].x + 3.0f * c[1].x + 3.0f * c[2].x + c[3].x) * 0.125f,
                     (c[0].y + 3.0f * c[1].y + 3.0f * c[2].y + c[3].y) * 0.125f};
            FPoint m123{(c[1].x + 2.0f * c[2].x + c[3].x) * 0.25f, (c[1].y + 2.0f * c[2].y + c[3].y) * 0.25f};
            FPoint m23{(c[2].x + c[3].x) * 0.5f, (c[2].y + c[3].y) * 0.5f};
            first[0] = c[0];
            first[1] = m01;
            first[2] = m012;
            first[3] = m;
            second[0] = m;
            second[1] = m123;
            second[2] = m23;
            second[3] = c[3];
            std::int64_t before = written;
            Step(first, depth - 1, capacity);
            // The second half gets only the room the first half left, which keeps the total within
            // the capacity.
            Step(second, depth - 1, capacity - (written - before));
            return;
        }
        // The end point is copied, not computed, so the last point of a complete polyline equals
        // the cubic's p3 exactly. Path flattening relies on this when it treats the source point
        // as the last one kept.
        out[written++] = c[3];
    }

    // Bounds the distance from the evenly parametrised chord; it is 0 when the control points sit
    // at the thirds of the chord. For (0,0), (1,1), (2,1), (3,0) the x terms are 0 and the y terms
    // 3, giving 9. That is the limit for a tolerance of 0.75, which is how far this curve rises.
    static float Measure(const FPoint* c)
    {
        float ux = 3.0f * c[1].x - 2.0f * c[0].x - c[3].x;
        float vx = 3.0f * c[2].x - 2.0f * c[3].x - c[0].x;
        float uy = 3.0f * c[1].y - 2.0f * c[0].y - c[3].y;
        float vy = 3.0f * c[2].y - 2.0f * c[3].y - c[0].y;
        return std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy);
    }

    static float Chord2(const FPoint* c)
    {
        float dx = c[3].x - c[0].x;
        float dy = c[3].y - c[0].y;
        return dx * dx + dy * dy;
    }
};

// Visits the subdivision tree in order (first half, midpoint, second half) and writes midpoints
// only. There is no flatness test: the depth alone ends the recursion, and closely spaced points
// are thinned out as they are written.
struct FixedFlattener
{
    IPoint* out;
    std::int64_t written = 0;

    void Step(const std::int64_t* cx, const std::int64_t* cy, int depth, std::int64_t capacity)
    {
        if (depth <= 0 || capacity <= 0)
            return;
        // Coordinates are in 1/64 pixel here. Half the divisor is added before each division so
        // that the fraction is rounded instead of cut off: 3 and 4 give (3 + 4 + 1) / 2 = 4.
        std::int64_t m01x = (cx[0] + cx[1] + 1) / 2;
        std::int64_t m01y = (cy[0] + cy[1] + 1) / 2;
        std::int64_t m012x = (cx[0] + 2 * cx[1] + cx[2] + 2) / 4;
        std::int64_t m012y = (cy[0] + 2 * cy[1] + cy[2] + 2) / 4;
        std::int64_t mx = (cx[0] + 3 * cx[1] + 3 * cx[2] + cx[3] + 4) / 8;
        std::int64_t my = (cy[0] + 3 * cy[1] + 3 * cy[2] + cy[3] + 4) / 8;
        std::int64_t m123x = (cx[1] + 2 * cx[2] + cx[3] + 2) / 4;
        std::int64_t m123y = (cy[1] + 2 * cy[2] + cy[3] + 2) / 4;
        std::int64_t m23x = (cx[2] + cx[3] + 1) / 2;
        std::int64_t m23y = (cy[2] + cy[3] + 1) / 2;
        const std::int64_t fx[4] = {cx[0], m01x, m012x, mx};
        const std::int64_t fy[4] = {cy[0], m01y, m012y, my};
        std::int64_t before = written;
        Step(fx, fy, depth - 1, capacity);
        // The midpoint and the second half may use only what the first half left. Writing the
        // midpoint takes one more, and a count of 0 stops the next call at once.
        capacity -= written - before;
        if (capacity > 0) {
            // Back to whole pixels, rounded to nearest: 100/64 is about 1.56, and (100 + 32) >> 6
            // = 2.
            IPoint p{static_cast<std::int32_t>((mx + 32) >> 6), static_cast<std::int32_t>((my + 32) >> 6)};
            // out[-1] is the last point kept (p0 at least).
            IPoint last = out[written - 1];
            std::int64_t ddx = p.x - static_cast<std::int64_t>(last.x);
            std::int64_t ddy = p.y - static_cast<std::int64_t>(last.y);
            // The step is measured from the last point kept, not the last one computed, so skipped
            // small steps add up until one is large enough. From (5,5), the point (6,5) is skipped
            // while (6,6) or (7,5) is kept.
            bool axisStep = (std::llabs(ddx) == 1 && ddy == 0) || (ddx == 0 && std::llabs(ddy) == 1);
            if (!(ddx == 0 && ddy == 0) && !axisStep) {
                out[written++] = p;
                --capacity;
            }
        }
        const std::int64_t sx[4] = {mx, m123x, m23x, cx[3]};
        const std::int64_t sy[4] = {my, m123y, m23y, cy[3]};
        Step(sx, sy, depth - 1, capacity);
    }
};

} // namespace

std::int64_t FlattenCubicBezier(const GSTPoint<float>* cubic, GSTPoint<float>* out, std::int64_t capacity,
                                float tolerance, float maximumLength)
{
    if (capacity <= 0)
        return 0;
    if (!(tolerance > 0.0f))
        tolerance = 1.0f;
    float maximum2 = maximumLength * maximumLength;
    // Written as a negated comparison so that NaN lands here too. With the largest float as the
    // limit, the chord test no longer splits a piece of ordinary size.
    if (!(maximum2 > 0.0f) || !std::isfinite(maximum2))
        maximum2 = std::numeric_limits<float>::max();
    FloatFlattener flattener{tolerance * tolerance * 16.0f, maximum2, out};
    out[0] = cubic[0];
    flattener.written = 1;
    // Twelve levels allow at most 4096 pieces, so the result has at most 4097 points including p0.
    // A result equal to the capacity may be cut short, and the caller has to treat it that way.
    flattener.Step(cubic, 12, capacity - 1);
    return flattener.written;
}

std::int64_t FlattenCubicBezierFixed(const GSTPoint<std::int32_t>* cubic, GSTPoint<std::int32_t>* out,
                                     std::int64_t capacity)
{
    if (capacity <= 0)
        return 0;
    out[0] = cubic[0];
    if (capacity < 2)
        return 1;
    std::int64_t cx[4];
    std::int64_t cy[4];
    // Widening to 64 bits before scaling keeps the products and the weighted sums in Step from
    // overflowing for any 32-bit coordinate.
    for (int i = 0; i < 4; ++i) {
        cx[i] = static_cast<std::int64_t>(cubic[i].x) * 64;
        cy[i] = static_cast<std::int64_t>(cubic[i].y) * 64;
    }
    FixedFlattener flattener{out, 1};
    // Two places are held back for p0 and p3, so p3 always fits. Five levels give at most 31
    // midpoints, hence at most 33 points in all.
    flattener.Step(cx, cy, 5, capacity - 2);
    // p3 is added without the distance check, so the polyline ends exactly on it even when it
    // repeats the last midpoint.
    out[flattener.written++] = cubic[3];
    return flattener.written;
}

// Tests the two ends first, then the foot of the perpendicular. For the segment (0,0) to (10,0),
// the point (5,1) and tolerance 2, t is 0.5, the foot is (5,0) and the result is 1. The parameter
// is left untouched when t falls outside 0..1, but is written when the foot is merely too far
// away, so check the result before using it.
std::int16_t SegmentProximity(const GSProximitySegment& segment, GSTPoint<std::int32_t> point,
                              std::int32_t tolerance, double* parameter)
{
    // The comparison is strict, so a tolerance of 0 matches nothing, not even an identical point.
    auto near = [tolerance](double a, double b) { return std::fabs(a - b) < tolerance; };
    if (near(point.x, segment.x0) && near(point.y, segment.y0)) {
        if (parameter)
            *parameter = 0.0;
        return 1;
    }
    if (near(point.x, segment.x1) && near(point.y, segment.y1)) {
        if (parameter)
            *parameter = 1.0;
        return 1;
    }
    double dx = segment.dx;
    double dy = segment.dy;
    double length2 = dx * dx + dy * dy;
    // A segment of zero length keeps t at 1. Its foot is then the start point, which the first
    // test has already ruled out, so the result is 0.
    double t = 1.0;
    if (length2 != 0.0)
        t = (dx * (static_cast<double>(point.x) - segment.x0) +
             dy * (static_cast<double>(point.y) - segment.y0)) /
            length2;
    if (t < 0.0 || t > 1.0)
        return 0;
    if (parameter)
        *parameter = t;
    return near(segment.x0 + dx * t, point.x) && near(segment.y0 + dy * t, point.y) ? 1 : 0;
}

bool CubicIsFlat(GSTPoint<float> p0, GSTPoint<float> p1, GSTPoint<float> p2, GSTPoint<float> p3,
                 float tolerance)
{
    float dx = p3.x - p0.x;
    float dy = p3.y - p0.y;
    float length2 = dx * dx + dy * dy;
    for (GSTPoint<float> c : {p1, p2}) {
        // A control point close to an end passes without a projection. This matters when it lies
        // slightly beyond the chord, where u would fall outside 0..1 and fail the test.
        if ((std::fabs(c.x - p0.x) < tolerance && std::fabs(c.y - p0.y) < tolerance) ||
            (std::fabs(c.x - p3.x) < tolerance && std::fabs(c.y - p3.y) < tolerance))
            continue;
        // When the end points coincide there is no direction to project on. The foot becomes the
        // shared end point, so a loop whose control points lie away from it is not flat.
        float u = 1.0f;
        if (length2 > 0.0f) {
            u = (dx * (c.x - p0.x) + dy * (c.y - p0.y)) / length2;
            // The negated form also rejects NaN, as does the distance test below, so such a cubic
            // counts as not flat.
            if (!(u >= 0.0f && u <= 1.0f))
                return false;
        }
        float qx = p0.x + u * dx;
        float qy = p0.y + u * dy;
        if (!(std::fabs(qx - c.x) < tolerance && std::fabs(qy - c.y) < tolerance))
            return false;
    }
    return true;
}

bool CubicIsFlatInt(GSTPoint<std::int32_t> p0, GSTPoint<std::int32_t> p1, GSTPoint<std::int32_t> p2,
                    GSTPoint<std::int32_t> p3, std::int32_t tolerance)
{
    GSProximitySegment segment{p0.x, p0.y, p3.x, p3.y, p3.x - p0.x, p3.y - p0.y};
    return SegmentProximity(segment, p1, tolerance, nullptr) &&
           SegmentProximity(segment, p2, tolerance, nullptr);
}

// ==== whole paths ===================================================================================

namespace {

// The scratch buffer of one flattened curve: 1024 points inside, grown fourfold on the heap.
template <class P> class CurveBuffer
{
public:
    P* Data() { return m_heap ? m_heap.get() : m_inline; }
    std::int64_t Capacity() const { return m_capacity; }
    bool Grow()
    {
        std::int64_t next = m_capacity * 4;
        P* block = new (std::nothrow) P[static_cast<std::size_t>(next)];
        // A failed allocation leaves the old block and capacity in force.
        if (!block)
            return false;
        m_heap.reset(block);
        m_capacity = next;
        return true;
    }

private:
    P m_inline[1024];
    std::unique_ptr<P[]> m_heap;
    std::int64_t m_capacity = 1024;
};

double Distance2(GSTPoint<float> a, GSTPoint<float> b)
{
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    return dx * dx + dy * dy;
}

// Converting to double before subtracting avoids integer overflow when the points are far apart.
double Distance2(GSTPoint<std::int32_t> a, GSTPoint<std::int32_t> b)
{
    double dx = static_cast<double>(b.x) - a.x;
    double dy = static_cast<double>(b.y) - a.y;
    return dx * dx + dy * dy;
}

// Flattens one cubic into the buffer (the result starts with its start point); 0 when the buffer
// could not grow far enough (memory ran out).
std::int64_t FlattenOne(const GSTPoint<float>* c, CurveBuffer<GSTPoint<float>>& buffer, float tolerance,
                        float maximumLength)
{
    for (;;) {
        std::int64_t n = FlattenCubicBezier(c, buffer.Data(), buffer.Capacity(), tolerance, maximumLength);
        // A completely full buffer may mean a truncated curve, so only a count below the capacity
        // is accepted; otherwise the cubic is flattened again from its start in a larger buffer.
        if (n < buffer.Capacity())
            return n;
        if (!buffer.Grow())
            return 0;
    }
}

// Tolerance and maximum length have no effect on integer cubics. The fixed flattener yields at
// most 33 points, so the initial 1024 always suffice and no growth is needed.
std::int64_t FlattenOne(const GSTPoint<std::int32_t>* c, CurveBuffer<GSTPoint<std::int32_t>>& buffer, float,
                        float)
{
    return FlattenCubicBezierFixed(c, buffer.Data(), buffer.Capacity());
}

bool IsFlat(const GSTPoint<float>* c, float tolerance)
{
    return CubicIsFlat(c[0], c[1], c[2], c[3], tolerance);
}

bool IsFlat(const GSTPoint<std::int32_t>* c, float tolerance)
{
    // The cast drops the fraction: 1.9 tests as 1, and anything below 1 tests as 0, for which no
    // cubic is flat.
    return CubicIsFlatInt(c[0], c[1], c[2], c[3], static_cast<std::int32_t>(tolerance));
}

// Point k of n equal steps from q to p. Integers use floor(v + 0.5), which rounds the same way on
// both sides of zero, where a plain cast would pull towards it: 2.5 becomes 3 and -2.5 becomes -2.
template <class T> GSTPoint<T> Interpolate(GSTPoint<T> q, GSTPoint<T> p, std::int64_t k, std::int64_t n)
{
    double f = static_cast<double>(k) / static_cast<double>(n);
    if constexpr (std::is_same_v<T, float>)
        return {static_cast<float>(q.x + f * (static_cast<double>(p.x) - q.x)),
                static_cast<float>(q.y + f * (static_cast<double>(p.y) - q.y))};
    else
        return {static_cast<T>(std::floor(q.x + f * (static_cast<double>(p.x) - q.x) + 0.5)),
                static_cast<T>(std::floor(q.y + f * (static_cast<double>(p.y) - q.y) + 0.5))};
}

// Walks the source once and appends to the destination. The two may be the same object, so the
// entry count is taken before anything is added, and points are read by index and copied into
// locals because the arrays can move as they grow.
template <class T>
GSStatus FlattenPathT(const GSDrawingPath<T>& source, float tolerance, std::int32_t options,
                      float maximumLength, GSDrawingPath<T>& destination)
{
    using P = GSTPoint<T>;
    const std::uint8_t mark =
        (options & kFlattenMarkGenerated) ? ((options & kFlattenMarkKnot) ? 0x20 : 0x40) : 0;
    // A maximum length that is zero, negative or not a finite number means no splitting at all.
    bool split = (options & kFlattenSplitLongLines) && (options & kFlattenMinimumDistance) &&
                 std::isfinite(maximumLength) && maximumLength > 0.0f;
    // L limits both the cutting of lines and the pieces of float cubics, so curves too are limited
    // only when both option bits are set.
    float L = split ? maximumLength : 0.0f;
    const std::int64_t n = source.Count();
    if (n == 0)
        return 0;
    const bool sourceCurves = source.hasCurves != 0;
    const std::int64_t base = destination.Count();
    if (destination.Reserve(base + (sourceCurves ? 4 * n : n)) != 0)
        return 1;
    const double tolerance2 = static_cast<double>(tolerance) * tolerance;

    CurveBuffer<P> buffer;
    // Index of the last source entry whose point was kept, or -1 before the first. Dropped points
    // leave it unchanged, so later distances are measured from what was really kept.
    std::int64_t last = -1;
    auto lastPoint = [&]() -> P { return source.points[last]; };
    auto destinationLast = [&]() -> P { return destination.points[destination.Count() - 1]; };

    std::int64_t i = 0;
    while (i < n) {
        const std::uint8_t kind = source.kinds[i];
        const std::uint8_t type = kind & VPTTypeMask;
        // The first entry starts a subpath whatever its type, so a later line or cubic always has
        // a point before it.
        if (type == VPTMoveTo || last < 0) {
            // The last points of the finished subpath may have been dropped as too close. Its true
            // end is added back before the next move-to, unless it equals the point already there.
            if (i > 0 && last != i - 1 && destination.Count() > base) {
                P previous = source.points[i - 1];
                P end = destinationLast();
                if (previous.x != end.x || previous.y != end.y)
                    if (destination.AddLinePoint(previous, -1, 0) != 0)
                        return 1;
            }
            P point = source.points[i];
            if (destination.MoveTo(point) != 0)
                return 1;
            last = i;
            ++i;
            continue;
        }
        if (type == VPTLineTo || type == 3) {
            P p = source.points[i];
            P q = lastPoint();
            std::uint8_t keep = kind & 0x40;
            if (options & kFlattenMinimumDistance) {
                double d2 = Distance2(q, p);
                // Short steps accumulate: with tolerance 1 and points at 0, 0.6 and 1.2, the
                // second is dropped (0.36) and the third kept (1.44).
                if (d2 > tolerance2) {
                    if (L > 0.0f && d2 > (1.5 * L) * (1.5 * L)) {
                        // With L = 10, a line of 16 gives floor(1.6 + 0.49) = 2 pieces of 8, and
                        // one of 25 gives 2 pieces of 12.5, so pieces can be somewhat longer than
                        // L. Only the points between them get the mark; the line's own end keeps
                        // its source bit.
                        std::int64_t pieces = static_cast<std::int64_t>(std::floor(std::sqrt(d2) / L + 0.49));
                        for (std::int64_t k = 1; k < pieces; ++k)
                            if (destination.AddLinePoint(Interpolate(q, p, k, pieces), -1, mark) != 0)
                                return 1;
                    }
                    if (destination.AddLinePoint(p, -1, keep) != 0)
                        return 1;
                    last = i;
                }
            } else if (p.x != q.x || p.y != q.y) {
                if (destination.AddLinePoint(p, -1, keep) != 0)
                    return 1;
                last = i;
            }
            ++i;
            continue;
        }
        // A cubic: entries i, i + 1, i + 2 after the start point i - 1. A broken triple at the end
        // of a path is dropped.
        if (i + 2 >= n || i == 0) {
            i = n;
            break;
        }
        // The cubic starts at its own source start point, even if that entry was dropped as too
        // close to the last one kept.
        P c[4] = {source.points[i - 1], source.points[i], source.points[i + 1], source.points[i + 2]};
        bool asCurve = false;
        std::int64_t k = 0;
        P* result = nullptr;
        P flatLine[2] = {c[0], c[3]};
        // Tested before the keep-curves option, so with both bits set flat cubics still become
        // lines and only the others stay curves.
        if ((options & kFlattenFlatCurvesAsLines) && IsFlat(c, tolerance)) {
            result = flatLine;
            k = 2;
        } else if (options & kFlattenKeepCurves) {
            asCurve = true;
        } else {
            k = FlattenOne(c, buffer, tolerance, L);
            if (k == 0)
                return 1;
            result = buffer.Data();
        }
        if (asCurve) {
            if (destination.CurveTo(c[1], c[2], c[3]) != 0)
                return 1;
            last = i + 2;
        } else if (k >= 2) {
            bool append = true;
            // Only a cubic reduced to a single line can be dropped for being short. A longer
            // polyline is always added, since a loop may end near its start and still cover a
            // distance.
            if ((options & kFlattenMinimumDistance) && k == 2)
                append = Distance2(lastPoint(), c[3]) > tolerance2;
            if (append) {
                // Entry 0 is the start point, already represented in the destination. The last
                // entry is a real source point and so gets no mark.
                for (std::int64_t j = 1; j < k; ++j)
                    if (destination.AddLinePoint(result[j], -1, j == k - 1 ? 0 : mark) != 0)
                        return 1;
                last = i + 2;
            }
        }
        i += 3;
    }
    // Does for the last subpath what the move-to branch does for earlier ones: if the final source
    // point was dropped, it is added so the path still ends there.
    if (last >= 0 && last != n - 1) {
        P final = source.points[n - 1];
        P kept = lastPoint();
        if (final.x != kept.x || final.y != kept.y)
            return destination.AddLinePoint(final, -1, 0);
    }
    return 0;
}

} // namespace

GSStatus FlattenPath(const GSDrawingPath<float>& source, float tolerance, std::int32_t options,
                     float maximumLength, GSDrawingPath<float>& destination)
{
    return FlattenPathT(source, tolerance, options, maximumLength, destination);
}

// In this version the maximum length acts on straight lines only, and the tolerance on the
// distance and flatness tests but not on the subdivision of cubics.
GSStatus FlattenPath(const GSDrawingPath<std::int32_t>& source, float tolerance, std::int32_t options,
                     float maximumLength, GSDrawingPath<std::int32_t>& destination)
{
    return FlattenPathT(source, tolerance, options, maximumLength, destination);
}

// Measuring paths by arc length and walking along them.

#include "geometry/paths/GSMeasuredPath.h"

#include "foundation/containers/GSBadIndex.h"

#include <algorithm>
#include <cmath>

namespace {

// The parameter gap between neighbouring entries of a curve's length table, whose 32 entries stand
// at 0, 1/31, 2/31 and so on up to 1.
constexpr float kStep = 0.032258064f; // 1 / 31

float Distance(GSTPoint<float> a, GSTPoint<float> b)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

// ==== cached curves ===================================================================================

GSCachedBezier::GSCachedBezier(std::int64_t startIndex, const GSTPoint<float>* points)
    : m_startIndex(startIndex)
{
    m_bezier.Set(points, 1);
    m_lengths[0] = 0.0f;
    // The table is cumulative: m_lengths[k] is the arc length from parameter 0 to k / 31, and
    // m_lengths[31] that of the whole curve. The last slice ends at a literal 1 so that rounding
    // in k * kStep cannot cut the curve short.
    for (int k = 1; k < 32; ++k)
        m_lengths[k] =
            m_lengths[k - 1] + m_bezier.ArcLength((k - 1) * kStep, k == 31 ? 1.0f : k * kStep, 0.5f);
}

// Inverts the length table: finds the slice that contains the length and interpolates linearly
// inside it, so the result is approximate between table entries. With m_lengths[1] = 10, a length
// of 5 gives half a slice, about 0.016. Negative lengths end at 0 and lengths beyond the curve at
// 1 through the final clamp.
float GSCachedBezier::ParameterAtLength(float length) const
{
    if (std::fabs(length) < 1e-5f)
        return 0.0f;
    if (std::fabs(length - m_lengths[31]) < 1e-5f)
        return 1.0f;
    int i = 1;
    while (i < 31 && length > m_lengths[i])
        ++i;
    float a = m_lengths[i - 1];
    float b = m_lengths[i];
    // A slice without length would make the interpolation divide by zero.
    if (a == b)
        return (i - 1) * kStep;
    return std::clamp((i - 1) * kStep + (length - a) / (b - a) * kStep, 0.0f, 1.0f);
}

// Takes the table entry at or below t and integrates only the rest: t = 0.5 gives k = 15, so the
// arc from 15/31 to 0.5 is added to m_lengths[15].
float GSCachedBezier::LengthAtParameter(float t) const
{
    int k = static_cast<int>(t * 31.0f);
    k = std::clamp(k, 0, 31);
    return m_lengths[k] + m_bezier.ArcLength(k * kStep, t, 0.5f);
}

// ==== measuring =======================================================================================

void GSMeasuredPath::SetPath(const GSDrawingPath<float>& path)
{
    (void)m_path.Assign(path);
    // The three lists describe the previous path and must be emptied before the early return
    // below, which leaves a path of at most one point without any subpath length.
    m_subpathLengths.RemoveAll();
    m_segmentLengths.RemoveAll();
    m_curves.RemoveAll();
    std::int64_t last = m_path.Count() - 1;
    if (m_path.Count() <= 1)
        return;
    float sum = 0.0f;
    std::int64_t i = 0;
    // Builds m_segmentLengths with one entry per point except the last, indexed by the point where
    // the segment starts. A move-to, line, move-to, cubic path gives {line, 0, cubic, 0, 0}: the
    // gap before a move-to counts 0, and a cubic keeps its length at its start index. Points are
    // removed only behind i, so entries and curve start indices already stored stay valid.
    while (i < last) {
        std::uint8_t type = m_path.kinds[i + 1] & VPTTypeMask;
        if (type == VPTMoveTo) {
            (void)m_subpathLengths.Append(sum);
            sum = 0.0f;
            (void)m_segmentLengths.Append(0.0f);
            ++i;
        } else if (type == VPTCurveTo && i + 3 <= last) {
            GSCachedBezier curve(i, m_path.points.Data() + i);
            float length = curve.Length();
            if (length > 0.0f) {
                (void)m_curves.Append(curve);
                sum += length;
                (void)m_segmentLengths.Append(length);
                (void)m_segmentLengths.Append(0.0f);
                (void)m_segmentLengths.Append(0.0f);
                i += 3;
            } else {
                // Segments without length are taken out of the copy, so segment indices refer to
                // the cleaned path and can differ from those of the path passed in. i stays put,
                // and the next round looks at the point that moved up.
                m_path.RemovePoints(i + 1, 3);
                last -= 3;
            }
        } else if (type == VPTCurveTo) {
            // A broken triple at the end: dropped.
            m_path.RemovePoints(i + 1, last - i);
            last = i;
        } else {
            float length = Distance(m_path.points[i], m_path.points[i + 1]);
            // The negated comparison also removes a segment whose length is NaN.
            if (!(length > 0.0f)) {
                m_path.RemovePoints(i + 1, 1);
                --last;
            } else {
                sum += length;
                (void)m_segmentLengths.Append(length);
                ++i;
            }
        }
    }
    (void)m_subpathLengths.Append(sum);
}

// Finds the segment that lies the given distance after the start of startSegment, or after the
// start of the subpath when startSegment is negative (a negative subpath means the last one). With
// lengths 10 and 20, distance 25 gives the second segment and offset 15. The search stays inside
// one subpath; -1 means no such subpath or a distance past its end.
std::int64_t GSMeasuredPath::FindSegment(std::int64_t subpath, std::int64_t startSegment, float distance,
                                         float* offsetOut) const
{
    const std::int64_t count = m_path.Count();
    if (startSegment < 0) {
        std::int64_t wanted = subpath >= 0 ? subpath : m_subpathLengths.Count() - 1;
        std::int64_t found = -1;
        std::int64_t n = -1;
        for (std::int64_t i = 0; i < count; ++i) {
            if ((m_path.kinds[i] & VPTTypeMask) == VPTMoveTo && ++n == wanted) {
                found = i;
                break;
            }
        }
        if (found < 0 || wanted < 0)
            return -1;
        startSegment = found;
    }
    std::int64_t candidate = startSegment;
    float remembered = distance;
    float d = distance;
    std::int64_t i = startSegment;
    while (i < count - 1 && (m_path.kinds[i + 1] & VPTTypeMask) != VPTMoveTo) {
        float L = m_segmentLengths[i];
        // Only entries with a length become the candidate, so the zero entries inside a cubic
        // still lead back to its start index, the one its cached curve is stored under.
        if (L > 0.0f) {
            candidate = i;
            remembered = L;
        }
        float left = d - L;
        // A distance that falls on a joint belongs to the segment ending there, at its full
        // length, not to the next one at offset 0.
        if (static_cast<double>(left) < 1e-5) {
            if (offsetOut)
                *offsetOut = d;
            return candidate;
        }
        d = left;
        ++i;
    }
    // Running past the end by less than 0.5 counts as the end itself: with lengths 10 and 20,
    // distance 30.3 gives the second segment at offset 20, while 31 gives -1 and the excess 1 as
    // offset.
    if (d >= 0.5f) {
        if (offsetOut)
            *offsetOut = d;
        return -1;
    }
    if (offsetOut)
        *offsetOut = remembered;
    return candidate;
}

// Computes the point at an offset within a segment and stores the tangent that DirectionAngle and
// Normal read afterwards, so each call replaces their input. The distance is handed back,
// corrected only when a line point snaps to an end. Throws for an index outside the path.
double GSMeasuredPath::PointAtSegmentOffset(double distance, std::int64_t segment, float offset,
                                            float snapDistance, GSTPoint<float>* pointOut,
                                            std::int64_t* nextIndexOut)
{
    const std::int64_t count = m_path.Count();
    if (segment < 0 || segment >= count)
        throw gs::bad_index();
    GSTPoint<float> start = m_path.points[segment];
    // No segment starts here, so the tangent collapses to one point: DirectionAngle then gives 0
    // and Normal the zero vector.
    if (segment == count - 1 || (m_path.kinds[segment + 1] & VPTTypeMask) == VPTMoveTo) {
        m_tangent[0] = m_tangent[1] = start;
        if (pointOut)
            *pointOut = start;
        if (nextIndexOut)
            *nextIndexOut = segment;
        return distance;
    }
    if ((m_path.kinds[segment + 1] & VPTTypeMask) != VPTCurveTo) {
        GSTPoint<float> end = m_path.points[segment + 1];
        m_tangent[0] = start;
        m_tangent[1] = end;
        float L = m_segmentLengths[segment];
        float f = L > 0.0f ? offset / L : 0.0f;
        GSTPoint<float> p{start.x + f * (end.x - start.x), start.y + f * (end.y - start.y)};
        if (snapDistance > 0.0f) {
            float toStart = (p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y);
            float toEnd = (p.x - end.x) * (p.x - end.x) + (p.y - end.y) * (p.y - end.y);
            float snap2 = snapDistance * snapDistance;
            // The nearer end wins and a tie goes to the far end. With length 10, offset 9 and snap
            // distance 2, the point moves to the end and the distance grows by 1. Cubics do not
            // snap.
            if (toEnd <= toStart && toEnd < snap2) {
                p = end;
                distance += L - offset;
            } else if (toStart < toEnd && toStart < snap2) {
                p = start;
                distance -= offset;
            }
        }
        if (pointOut)
            *pointOut = p;
        if (nextIndexOut)
            *nextIndexOut = segment + 1;
        return distance;
    }
    // Curves are stored by start index, so an index inside a cubic finds none and throws.
    std::int64_t k = FindCachedCurve(segment);
    if (k < 0)
        throw gs::bad_index();
    const GSCachedBezier& curve = m_curves[k];
    float t = curve.ParameterAtLength(offset);
    GSTPoint<float> q[4];
    curve.SplitAt(t, q);
    m_tangent[0] = q[1];
    m_tangent[1] = q[2];
    if (pointOut)
        *pointOut = curve.Bezier().PointAt(t);
    if (nextIndexOut)
        *nextIndexOut = segment + 3;
    return distance;
}

// Throws when FindSegment finds nothing, for example 0.5 or more past the end. The angle has to be
// read after PointAtSegmentOffset, which sets the tangent.
void GSMeasuredPath::PointAtDistance(std::int64_t subpath, std::int64_t startSegment, float distance,
                                     GSTPoint<float>* pointOut, double* angleOut, std::int64_t* nextIndexOut,
                                     float snapDistance)
{
    float offset = 0.0f;
    std::int64_t segment = FindSegment(subpath, startSegment, distance, &offset);
    if (segment < 0)
        throw gs::bad_index();
    PointAtSegmentOffset(distance, segment, offset, snapDistance, pointOut, nextIndexOut);
    if (angleOut)
        *angleOut = DirectionAngle();
}

// In radians. The y difference is reversed, so a tangent pointing towards smaller y gives a
// positive angle: (0, 0) to (0, -5) gives pi / 2.
double GSMeasuredPath::DirectionAngle() const
{
    return std::atan2(m_tangent[0].y - m_tangent[1].y, m_tangent[1].x - m_tangent[0].x);
}

// The unit vector (dy, -dx) of the last tangent: (0, 0) to (10, 0) gives (0, -1).
void GSMeasuredPath::Normal(GSTPoint<float>* out) const
{
    GSTPoint<float> n{m_tangent[1].y - m_tangent[0].y, m_tangent[0].x - m_tangent[1].x};
    float length = std::sqrt(n.x * n.x + n.y * n.y);
    if (length > 0.0f)
        n = {n.x / length, n.y / length};
    *out = n;
}

// Both indices should be anchors: a cubic's whole length sits at its start index, so a `to` inside
// it counts all of it and a `from` inside it none. Gaps between subpaths add 0.
float GSMeasuredPath::LengthBetween(std::int64_t from, std::int64_t to) const
{
    if (from < 0 || from > to || to >= m_path.Count())
        throw gs::bad_index();
    float sum = 0.0f;
    for (std::int64_t i = from; i < to; ++i)
        sum += m_segmentLengths[i];
    return sum;
}

float GSMeasuredPath::TotalLength() const
{
    float sum = 0.0f;
    for (std::int64_t i = m_subpathLengths.Count() - 1; i >= 0; --i)
        sum += m_subpathLengths[i];
    return sum;
}

// An index past the last subpath gives 0, but a negative one throws; it does not mean the last
// subpath as in FindSegment.
float GSMeasuredPath::SubpathLength(std::int64_t index) const
{
    if (index < 0)
        throw gs::bad_index();
    return index < m_subpathLengths.Count() ? m_subpathLengths[index] : 0.0f;
}

std::int64_t GSMeasuredPath::FindCachedCurve(std::int64_t startIndex) const
{
    for (std::int64_t k = m_curves.Count() - 1; k >= 0; --k)
        if (m_curves[k].StartIndex() == startIndex)
            return k;
    return -1;
}

float GSMeasuredPath::LengthAtParameter(std::int64_t startIndex, float t) const
{
    std::int64_t k = FindCachedCurve(startIndex);
    if (k < 0)
        throw gs::bad_index();
    return m_curves[k].LengthAtParameter(t);
}

// Answers the length along the segment from its start to the point nearest p, not the distance
// from p to it. On a line the projection is not clamped: from (0, 0) to (10, 0), p = (13, 4) gives
// 13 and p = (-2, 1) gives -2.
float GSMeasuredPath::DistanceToNearest(std::int64_t segment, GSTPoint<float> p) const
{
    if (segment < 0 || segment + 1 >= m_path.Count())
        throw gs::bad_index();
    if ((m_path.kinds[segment + 1] & VPTTypeMask) == VPTCurveTo) {
        std::int64_t k = FindCachedCurve(segment);
        if (k < 0)
            throw gs::bad_index();
        return m_curves[k].LengthAtParameter(m_curves[k].Bezier().NearestParameter(p));
    }
    GSTPoint<float> a = m_path.points[segment];
    GSTPoint<float> b = m_path.points[segment + 1];
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float s = dx * dx + dy * dy;
    float t = s > 0.0f ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / s : 1.0f;
    return std::sqrt(s) * t;
}

// Compares the angle between the directions to both neighbouring points, control points included,
// with the limit given as its cosine. A straight passage has cosine -1 and a full reversal 1, so a
// larger cosine means a sharper corner. A neighbour that coincides with the point gives no corner.
bool GSMeasuredPath::IsCorner(std::int64_t i, std::int64_t from, std::int64_t to, float cosine) const
{
    if (i <= 0)
        return false;
    GSTPoint<float> p = m_path.points[i];
    GSTPoint<float> before = m_path.points[i - 1];
    GSTPoint<float> after;
    // The end of the range has a following point only when it exactly equals the start; the point
    // after the start then takes that role.
    if (i >= to) {
        GSTPoint<float> first = m_path.points[from];
        if (!(first.x == p.x && first.y == p.y) || from + 1 >= m_path.Count())
            return false;
        after = m_path.points[from + 1];
    } else {
        after = m_path.points[i + 1];
    }
    double ux = before.x - p.x, uy = before.y - p.y;
    double vx = after.x - p.x, vy = after.y - p.y;
    double uu = ux * ux + uy * uy;
    double vv = vx * vx + vy * vy;
    if (uu <= 0.0 || vv <= 0.0)
        return false;
    return cosine <= (ux * vx + uy * vy) / std::sqrt(uu * vv);
}

// Collects the points whose inner angle is at most `angle` (radians), each with its path length
// from the last move-to, or from `from` when none came before. Both lists are emptied first, and
// ranges of fewer than four points yield nothing.
void GSMeasuredPath::CollectCorners(float angle, std::int64_t from, std::int64_t to, GSCornerIndices& indices,
                                    GSCornerDistances* distances) const
{
    indices.Truncate(0);
    if (distances)
        distances->Truncate(0);
    to = std::min(to, m_path.Count() - 1);
    if (to - from <= 2 || from < 0)
        return;
    const float c = std::cos(angle);
    float D = 0.0f;
    std::int64_t i = from;
    while (i < to) {
        std::uint8_t kind = m_path.kinds[i];
        std::uint8_t type = kind & VPTTypeMask;
        if (type == VPTMoveTo) {
            // The distance restarts with each subpath. The next index may be a control point,
            // which adds 0 because entries inside a cubic are zero.
            D = m_segmentLengths[i];
            ++i;
            continue;
        }
        bool test = type == VPTLineTo ? !(kind & VPTInserted) : m_path.IsAnchor(i);
        if (test && IsCorner(i, from, to, c)) {
            (void)indices.Append(i);
            if (distances)
                (void)distances->Append(D);
        }
        if (i < m_segmentLengths.Count())
            D += m_segmentLengths[i];
        i = m_path.NextAnchor(i);
    }
    // The loop stops before `to`, so the end is tested here, where a closed range can form a
    // corner with its own start.
    if (i == to) {
        std::uint8_t type = m_path.kinds[i] & VPTTypeMask;
        if ((type == VPTLineTo || type == VPTCurveTo) && IsCorner(i, from, to, c)) {
            (void)indices.Append(i);
            if (distances)
                (void)distances->Append(D);
        }
    }
}

// ==== walking =========================================================================================

GSPathWalker::GSPathWalker(GSMeasuredPath* path, std::int64_t subpath, std::int64_t segment) : m_path(path)
{
    Reset(subpath, segment);
}

// Puts the walker at the start of the segment with the whole subpath length to go. A negative
// subpath throws in SubpathLength. Step refuses a negative segment, whereas Advance resolves it to
// the start of the subpath.
void GSPathWalker::Reset(std::int64_t subpath, std::int64_t segment)
{
    m_subpath = subpath;
    m_segment = segment;
    m_subpathLength = m_path->SubpathLength(subpath);
    m_remaining = m_subpathLength;
    m_offset = 0.0f;
    m_lastPoint = {};
    if (segment >= 0 && segment < m_path->GetPath().Count())
        m_lastPoint = m_path->GetPath().points[segment];
    m_lastChord = 0.0f;
}

// m_offset counts from the start of m_segment, so the sum is looked up from there and split again
// into a segment and the offset within it.
bool GSPathWalker::Advance(float distance)
{
    m_remaining -= distance;
    m_offset += distance;
    float offset = m_offset;
    m_segment = m_path->FindSegment(m_subpath, m_segment, offset, &offset);
    m_offset = offset;
    return m_segment >= 0;
}

// Looks up the point `distance` further on. Without commit the walker stays where it is, though
// the measured path's tangent still changes. From offset 3 in a segment of length 10, distance 9
// makes target 12, which is offset 2 in the next segment.
bool GSPathWalker::Step(bool commit, float distance, float snapDistance, GSTPoint<float>* pointOut,
                        double* angleOut, std::int64_t* nextIndexOut, float* movedOut)
{
    if (m_segment < 0 || !(m_remaining > 0.0f))
        return false;
    float target = distance + m_offset;
    float inner = 0.0f;
    std::int64_t segment = m_path->FindSegment(m_subpath, m_segment, target, &inner);
    if (segment < 0)
        return false;
    double reached =
        m_path->PointAtSegmentOffset(target, segment, inner, snapDistance, pointOut, nextIndexOut);
    if (angleOut)
        *angleOut = m_path->DirectionAngle();
    // Must come before the commit replaces m_offset; a snap correction is included.
    if (movedOut)
        *movedOut = static_cast<float>(reached - m_offset);
    if (commit) {
        m_offset = inner;
        m_segment = segment;
        m_remaining -= distance;
    }
    return true;
}

bool GSPathWalker::Step(float distance, GSTPoint<float>* pointOut, double* angleOut,
                        std::int64_t* nextIndexOut)
{
    return Step(true, ClampToRemaining(distance), 0.0f, pointOut, angleOut, nextIndexOut, nullptr);
}

// Walks on until the straight distance from the last point is about `chord`, repeating with the
// missing part because a bent path brings less chord than length. With chord 10, a first step that
// lands 7 away is followed by one of 3. On false the last point is kept, but steps already taken
// remain.
bool GSPathWalker::StepChord(float chord, float tolerance, GSTPoint<float>* pointOut, double* angleOut)
{
    tolerance = std::max(tolerance, 0.25f);
    // Chord already covered through SetLastPoint is taken off the first step: chord 10 with 4
    // covered starts with 6. The lower bound guarantees progress.
    float step = chord - m_lastChord > tolerance ? chord - m_lastChord : tolerance;
    m_lastChord = 0.0f;
    GSTPoint<float> point{};
    for (;;) {
        if (m_segment < 0 || !(m_remaining > 0.0f))
            return false;
        if (!Step(true, ClampToRemaining(step), 0.0f, &point, nullptr, nullptr, nullptr))
            return false;
        float dx = point.x - m_lastPoint.x;
        float dy = point.y - m_lastPoint.y;
        float g = dx * dx + dy * dy;
        float next = chord - std::sqrt(g);
        if (!(std::fabs(g - chord * chord) > tolerance * tolerance && next >= tolerance))
            break;
        step = next;
    }
    m_lastPoint = point;
    if (pointOut)
        *pointOut = point;
    if (angleOut)
        *angleOut = m_path->DirectionAngle();
    return true;
}

// The distance must be taken before the old point is overwritten; the next StepChord uses it once
// and clears it.
float GSPathWalker::SetLastPoint(GSTPoint<float> point)
{
    m_lastChord = Distance(m_lastPoint, point);
    m_lastPoint = point;
    return m_lastChord;
}

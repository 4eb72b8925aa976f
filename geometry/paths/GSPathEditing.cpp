// Editing operations on float paths: reversing and copying ranges, subpath starts, splitting
// segments, lines as cubics, lengths between anchors, moving points with their handles, subpath
// ends and twins, handle lookup and writing, joining subpath ends, line subdivision and closing.

#include "geometry/paths/GSDrawingPath.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;

namespace gs::path {

// Both coordinates must equal the sentinel exactly; a point that has it in one coordinate alone
// counts as set.
bool IsUnset(FPoint p)
{
    return p.x == kUnsetCoordinate && p.y == kUnsetCoordinate;
}

// std::hypot keeps the intermediate squares from overflowing, so far-apart points still give a
// usable length.
float Distance(FPoint a, FPoint b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

float Distance2(FPoint a, FPoint b)
{
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// Exact comparison without a tolerance. Whether a subpath counts as closed here rests on this
// test, so ends that differ by one rounding step are open.
bool SamePoint(FPoint a, FPoint b)
{
    return a.x == b.x && a.y == b.y;
}

// Walks back to the nearest move-to. An index past the end is taken as the last point; a negative
// index or an empty path gives 0.
std::int64_t SubpathStart(const FPath& path, std::int64_t index)
{
    std::int64_t i = std::min(index, path.Count() - 1);
    while (i > 0 && path.TypeAt(i) != VPTMoveTo)
        --i;
    return std::max<std::int64_t>(i, 0);
}

// The search starts behind the index, so a move-to at the index itself does not end its own
// subpath. With the types move, line, line, move, index 1 gives 2 and index 3 gives 3.
std::int64_t SubpathLast(const FPath& path, std::int64_t index)
{
    std::int64_t i = std::max<std::int64_t>(index, 0) + 1;
    while (i < path.Count() && path.TypeAt(i) != VPTMoveTo)
        ++i;
    return i - 1;
}

// The third point of a curve triple carries 2 in the index bits of its kind. Requiring i >= 3
// guarantees that the start anchor and both control points lie before it.
bool IsCurveEnd(const FPath& path, std::int64_t i)
{
    return i >= 3 && i < path.Count() && path.TypeAt(i) == VPTCurveTo &&
           (path.KindAt(i) & VPTIndexMask) == (2 << VPTIndexShift);
}

// Looks at the type of the following point alone, so the caller must pass an anchor: the point
// after a first control point is of curve type too. The bound on anchor + 3 guarantees a whole
// triple.
bool StartsCubic(const FPath& path, std::int64_t anchor)
{
    return anchor >= 0 && anchor + 3 < path.Count() && path.TypeAt(anchor + 1) == VPTCurveTo;
}

// Type 3 is treated as a line here and in LineToCubic, while SubdivideLines leaves it alone.
bool StartsLine(const FPath& path, std::int64_t anchor)
{
    if (anchor < 0 || anchor + 1 >= path.Count())
        return false;
    std::uint8_t type = path.TypeAt(anchor + 1);
    return type == VPTLineTo || type == 3;
}

// Does no checking of its own; call it after StartsCubic has confirmed that the three points
// behind the anchor exist.
GSBezier CubicAt(const FPath& path, std::int64_t anchor)
{
    return GSBezier(path.points.Data() + anchor, 1);
}

// An anchor followed by a move-to or by nothing has length 0, so sums that run across a subpath
// boundary do not count the gap. The tolerance matters for curves alone.
float SegmentLength(const FPath& path, std::int64_t anchor, float tolerance)
{
    if (StartsCubic(path, anchor))
        return CubicAt(path, anchor).Length(tolerance);
    if (StartsLine(path, anchor))
        return Distance(path.points[anchor], path.points[anchor + 1]);
    return 0.0f;
}

} // namespace gs::path

using namespace gs::path;

// ==== appending, reversing and ranges ================================================================

template <class T> GSStatus GSDrawingPath<T>::AppendReversed(GSDrawingPath& target, bool join) const
{
    // Walks the points from last to first and appends each segment with its direction turned. For
    // points p0 to p4 with a line to p1 and a curve to p4, the target gets a move to p4, a curve
    // through p3 and p2 to p1, then a line to p0.
    if (IsEmpty())
        return 0;
    // Appending to itself would change the arrays while they are being read, so the walk runs over
    // a copy.
    if (&target == this) {
        GSDrawingPath copy(*this);
        return copy.AppendReversed(target, join);
    }
    std::int64_t current = Count() - 1;
    // With join, the reversed path continues the target's last subpath through a connecting line;
    // an empty target has nothing to continue and gets a move-to.
    GSStatus status = (join && !target.IsEmpty()) ? target.AddLinePoint(points[current], -1, 0)
                                                  : target.MoveTo(points[current]);
    while (status == 0 && current > 0) {
        // The segment that ended at the point appended last decides how the next one is added.
        std::uint8_t type = kinds[current] & VPTTypeMask;
        // The point before a move-to is the last point of the preceding subpath, so the reversed
        // output starts a new subpath there.
        if (type == VPTMoveTo) {
            --current;
            status = target.MoveTo(points[current]);
        } else if (type == VPTCurveTo && current >= 3) {
            // The control points are passed in swapped order because the curve now runs from its
            // old end to its old start.
            status = target.CurveTo(points[current - 1], points[current - 2], points[current - 3]);
            current -= 3;
        } else {
            --current;
            // The type came from the segment's old end, but the marks are read after the decrement
            // and so belong to the point being appended. Marks other than knot and inserted are
            // dropped.
            status = target.AddLinePoint(points[current], -1, kinds[current] & (VPTKnot | VPTInserted));
        }
    }
    return status;
}

template <class T> GSDrawingPath<T> GSDrawingPath<T>::Reversed() const
{
    GSDrawingPath out(Count());
    // A failure part way gives an empty path instead of a truncated one.
    if (AppendReversed(out, false) != 0)
        out.Clear();
    return out;
}

template <class T>
GSStatus GSDrawingPath<T>::AppendAnchorRange(std::int64_t from, std::int64_t to, std::int64_t at,
                                             GSDrawingPath& target) const
{
    // An invalid range adds nothing and still reports success.
    if (to < from || from < 0 || to >= Count())
        return 0;
    // A range that begins at a curve's end takes in the two control points before it, so that the
    // triple stays whole. From 4 to 7 with a curve ending at 4 copies points 2 to 7, six in all.
    std::int64_t start = IsCurveEnd(*this, from) ? from - 2 : from;
    std::int64_t n = to - start + 1;
    if (at < 0 || at > target.Count())
        at = target.Count();
    // The range is copied first because the target may be this same path, whose arrays shift or
    // move when elements are inserted.
    GSDrawingPath range;
    if (range.kinds.InsertElements(0, kinds.Data() + start, n) != 0 ||
        range.points.InsertElements(0, points.Data() + start, n) != 0)
        return 1;
    if (target.kinds.InsertElements(at, range.kinds.Data(), n) != 0)
        return 1;
    if (target.points.InsertElements(at, range.points.Data(), n) != 0) {
        // Kinds and points are parallel arrays; taking the kinds out again keeps their counts
        // equal when the points could not be inserted.
        target.kinds.RemoveRange(at, n);
        return 1;
    }
    // The arrays were written directly, so the curve flag has to be brought up to date by hand.
    target.UpdateHasCurves();
    return 0;
}

template <class T>
GSStatus GSDrawingPath<T>::AppendRange(std::int64_t from, std::int64_t to, bool continuing,
                                       GSDrawingPath& target) const
{
    if (from < 0 || to < from || to >= Count())
        return 0;
    // When continuing, the target's last point stands for the point at `from`, which is not added
    // again. Otherwise a move-to to that point opens a new subpath, whatever its kind was in the
    // source.
    if (!continuing || target.IsEmpty())
        if (target.MoveTo(points[from]) != 0)
            return 1;
    // The copied run starts behind `from`, so `from` should be an anchor, or the run would begin
    // inside a curve triple. With from equal to to, a move-to is all that can be added.
    std::int64_t n = to - from;
    if (n <= 0)
        return 0;
    std::int64_t at = target.Count();
    if (target.kinds.InsertElements(at, kinds.Data() + from + 1, n) != 0)
        return 1;
    if (target.points.InsertElements(at, points.Data() + from + 1, n) != 0) {
        target.kinds.RemoveRange(at, n);
        return 1;
    }
    target.UpdateHasCurves();
    return 0;
}

template <class T> std::int64_t GSDrawingPath<T>::GetSubpathStarts(GSSubpathCounts& out) const
{
    // The list ends with the point count as a sentinel, so subpath s covers starts[s] up to but
    // not including starts[s + 1]. Two subpaths of 3 and 2 points give 0, 3, 5 and the result 2.
    // An empty path and a failed append both return 0.
    out.Truncate(0);
    for (std::int64_t i = 0; i < Count(); ++i)
        if ((i == 0 || (kinds[i] & VPTTypeMask) == VPTMoveTo) && out.Append(i) != 0)
            return 0;
    if (out.Append(Count()) != 0)
        return 0;
    return out.Count() - 1;
}

// ==== segments, lengths and points ===================================================================

template <class T>
std::int64_t GSDrawingPath<T>::SplitSegmentAt(std::int64_t anchor, float t, std::int32_t& kindOut)
{
    // Returns the index of the anchor at the split. kindOut tells what was inserted: 3 for a curve
    // triple, 1 for a line point, 0 for nothing, -1 when the insertion failed.
    kindOut = 0;
    // A parameter this close to an end answers with the existing anchor, which avoids creating a
    // segment of almost no length.
    if (std::fabs(t) < 1e-5f)
        return anchor;
    if (std::fabs(t - 1.0f) < 1e-5f)
        return NextAnchor(anchor);
    if (StartsCubic(*this, anchor)) {
        GSBezier whole = CubicAt(*this, anchor);
        GSBezier first;
        GSBezier second;
        whole.SplitAt(t, first, second);
        // The existing triple becomes the second half (its end keeps its marks); the first half
        // goes in front of it with plain kinds.
        points[anchor + 1] = second.P1();
        points[anchor + 2] = second.P2();
        // Inserting at anchor + 1 pushes the old triple back by three, behind the new one. Its
        // control points were already overwritten, so a failure must put the original ones back.
        if (InsertCurve(first.P1(), first.P2(), first.P3(), anchor + 1) != 0) {
            points[anchor + 1] = whole.P1();
            points[anchor + 2] = whole.P2();
            kindOut = -1;
            return anchor;
        }
        kindOut = 3;
        return anchor + 3;
    }
    if (StartsLine(*this, anchor)) {
        FPoint a = points[anchor];
        FPoint b = points[anchor + 1];
        if (AddLinePoint({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, anchor + 1, 0) != 0) {
            kindOut = -1;
            return anchor;
        }
        kindOut = 1;
        return anchor + 1;
    }
    return anchor;
}

template <class T>
std::int16_t GSDrawingPath<T>::SplitLikeSegment(float scale, std::int64_t anchor, GSDrawingPath& other,
                                                float otherScale, std::int64_t otherAnchor) const
{
    if (!(scale != 0.0f))
        return 0;
    // Carries the length over in proportion to the two scales: a segment of length 30 with scale
    // 60 and otherScale 40 asks for a length of 20 on the other segment.
    float wanted = SegmentLength(*this, anchor, 0.5f) * otherScale / scale;
    float t = 0.0f;
    if (StartsCubic(other, otherAnchor)) {
        GSBezier bezier = CubicAt(other, otherAnchor);
        float length = bezier.Length(0.5f);
        // The search tolerance is a thousandth of the curve's length, but at most 0.5, so short
        // curves are still split precisely.
        t = bezier.ParameterAtLength(wanted, std::min(0.5f, 0.001f * length));
    } else if (StartsLine(other, otherAnchor)) {
        float length = Distance(other.points[otherAnchor], other.points[otherAnchor + 1]);
        t = length > 0.0f ? wanted / length : 0.0f;
    } else {
        return 0;
    }
    // The split must lie strictly inside the other segment; written this way, the test also turns
    // away a NaN parameter.
    if (!(t > 0.0f && t < 1.0f))
        return 0;
    std::int32_t kind = 0;
    other.SplitSegmentAt(otherAnchor, t, kind);
    return kind > 0 ? 1 : 0;
}

template <class T> std::int64_t GSDrawingPath<T>::LineToCubic(std::int64_t anchor)
{
    // Unlike in the split and length methods, `anchor` is the end of the line here, so it needs a
    // point before it.
    if (anchor <= 0 || anchor >= Count())
        return anchor;
    std::uint8_t type = kinds[anchor] & VPTTypeMask;
    if (type != VPTLineTo && type != 3)
        return anchor;
    FPoint a = points[anchor - 1];
    FPoint b = points[anchor];
    // Control points at about one and two thirds of the line keep the cubic on the same straight
    // track with nearly even speed.
    FPoint c1{a.x + 0.333f * (b.x - a.x), a.y + 0.333f * (b.y - a.y)};
    FPoint c2{a.x + 0.666f * (b.x - a.x), a.y + 0.666f * (b.y - a.y)};
    if (InsertCurve(c1, c2, b, anchor) != 0)
        return anchor;
    // The new triple went in front of the old end point, which is now a duplicate at anchor + 3.
    // For anchor 5, the controls are at 5 and 6, the new end is at 7 and the old one at 8 is
    // removed.
    RemovePoints(anchor + 3, 1);
    return anchor + 2;
}

template <class T>
float GSDrawingPath<T>::GetLengthBetween(std::int64_t from, std::int64_t to, float tolerance) const
{
    if (from < 0 || to < from || to >= Count())
        throw gs::bad_index();
    float length = 0.0f;
    // Steps from anchor to anchor, so `from` should be an anchor. If `to` lies inside a curve
    // triple, that whole curve is counted.
    for (std::int64_t a = from; a < to; a = NextAnchor(a))
        length += SegmentLength(*this, a, tolerance);
    return length;
}

template <class T> void GSDrawingPath<T>::MovePointWithHandles(std::int64_t index, GSTPoint<float> offset)
{
    if (index < 0 || index >= Count())
        return;
    auto move = [&](std::int64_t i) {
        points[i].x += offset.x;
        points[i].y += offset.y;
    };
    move(index);
    // The incoming handle lies directly before a curve's end and the outgoing one directly behind
    // a curve's start. The coinciding other end of a closed subpath is not moved. Pending handles
    // need no change because they are stored as offsets from their anchor.
    if (IsCurveEnd(*this, index))
        move(index - 1);
    if (StartsCubic(*this, index))
        move(index + 1);
}

template <class T> void GSDrawingPath<T>::InterpolateTowards(GSDrawingPath& target, float t) const
{
    // It is the target that changes: t = 0 leaves it alone and t = 1 puts its points on this
    // path's. A target coordinate of 10 against 20 here becomes 12.5 at t = 0.25. Points beyond
    // the shorter count and the kinds stay as they are.
    std::int64_t n = std::min(Count(), target.Count());
    for (std::int64_t i = 0; i < n; ++i) {
        FPoint& p = target.points[i];
        const FPoint& q = points[i];
        p = {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t};
    }
}

template <class T> GSTRect<float> GSDrawingPath<T>::GetFlattenedBounds(float tolerance) const
{
    if (IsEmpty())
        return {};
    // Measuring the flattened outline keeps control points that lie off the curve from enlarging
    // the bounds.
    return Flattened(tolerance, false).GetBounds();
}

template <class T>
GSStatus GSDrawingPath<T>::SubdivideLines(std::int64_t from, std::int64_t to, float maximumLength,
                                          std::int16_t mark)
{
    // The negated comparison turns away NaN along with zero and negative lengths.
    if (!(maximumLength > 0.0f) || !std::isfinite(maximumLength))
        return 0;
    if (to < 0 || to >= Count())
        to = Count() - 1;
    // Lines up to one and a half times the maximum stay whole, so pieces may be somewhat longer
    // than maximumLength. With 10, a line of 14 is kept, one of 25 becomes two pieces of 12.5 and
    // one of 26 becomes three. Doubles keep the squares from overflowing.
    const double limit = (1.5 * maximumLength) * (1.5 * maximumLength);
    const std::uint8_t extra = mark ? VPTInserted : 0;
    // Starts at 1 at the earliest, since a line needs the point before it.
    for (std::int64_t i = std::max<std::int64_t>(from, 1); i <= to; ++i) {
        if ((kinds[i] & VPTTypeMask) != VPTLineTo)
            continue;
        FPoint a = points[i - 1];
        FPoint b = points[i];
        double dx = static_cast<double>(b.x) - a.x;
        double dy = static_cast<double>(b.y) - a.y;
        double d2 = dx * dx + dy * dy;
        if (!(d2 > limit))
            continue;
        // A line too long to cut into a sensible number of pieces (a point far off) stays whole.
        double pieces = std::floor(std::sqrt(d2) / maximumLength + 0.49);
        if (!(pieces > 1.0) || pieces > 1e6)
            continue;
        std::int64_t n = static_cast<std::int64_t>(pieces);
        for (std::int64_t k = 1; k < n; ++k) {
            // Each position is computed from the saved end points, not from the previous piece, so
            // rounding errors do not add up.
            double f = static_cast<double>(k) / static_cast<double>(n);
            FPoint p{static_cast<float>(a.x + f * dx), static_cast<float>(a.y + f * dy)};
            if (AddLinePoint(p, i + k - 1, extra) != 0)
                return 1;
        }
        // Moves i to the line's old end, shifted by the inserted points, and widens the range by
        // the same amount. With i = 3 and four pieces, the new points take 3 to 5 and the old end
        // sits at 6, where the loop goes on.
        i += n - 1;
        to += n - 1;
    }
    return 0;
}

template <class T> GSStatus GSDrawingPath<T>::CloseAllSubpaths(std::int16_t mode)
{
    // Only the last subpath can close through the pending handles; every other one closes with a
    // line, inserted from the last subpath to the first so that the starts found stay valid.
    GSSubpathCounts starts;
    std::int64_t n = GetSubpathStarts(starts);
    // A count of 0 for a path that has points means that the list of starts could not be built.
    if (n == 0)
        return IsEmpty() ? 0 : 1;
    // CloseSubpath answers 0 both when there is nothing to close and when memory ran out: a last
    // subpath that should close and still is open tells the second.
    const std::int64_t lastStart = starts[n - 1];
    // Must be determined before CloseSubpath runs, which may change the points compared here.
    const bool lastOpen =
        Count() - lastStart >= 2 && !gs::path::SamePoint(points[lastStart], points[Count() - 1]);
    if (CloseSubpath(n - 1, mode) == 0 && lastOpen)
        return 1;
    for (std::int64_t s = n - 2; s >= 0; --s) {
        const std::int64_t first = starts[s];
        const std::int64_t end = starts[s + 1];
        // Single points and subpaths whose ends already coincide need no closing line.
        if (end - first < 2 || gs::path::SamePoint(points[first], points[end - 1]))
            continue;
        // Inserting at `end` puts the closing point just before the next subpath's move-to, which
        // shifts later subpaths but none still to be visited.
        if (AddLinePoint(points[first], end, 0) != 0)
            return 1;
    }
    return 0;
}

template GSStatus FPath::AppendReversed(FPath&, bool) const;
template FPath FPath::Reversed() const;
template GSStatus FPath::AppendAnchorRange(std::int64_t, std::int64_t, std::int64_t, FPath&) const;
template GSStatus FPath::AppendRange(std::int64_t, std::int64_t, bool, FPath&) const;
template std::int64_t FPath::GetSubpathStarts(GSSubpathCounts&) const;
template std::int64_t FPath::SplitSegmentAt(std::int64_t, float, std::int32_t&);
template std::int16_t FPath::SplitLikeSegment(float, std::int64_t, FPath&, float, std::int64_t) const;
template std::int64_t FPath::LineToCubic(std::int64_t);
template float FPath::GetLengthBetween(std::int64_t, std::int64_t, float) const;
template void FPath::MovePointWithHandles(std::int64_t, GSTPoint<float>);
template void FPath::InterpolateTowards(FPath&, float) const;
template GSTRect<float> FPath::GetFlattenedBounds(float) const;
template GSStatus FPath::SubdivideLines(std::int64_t, std::int64_t, float, std::int16_t);
template GSStatus FPath::CloseAllSubpaths(std::int16_t);

// ==== free helpers ===================================================================================

float NearestPointOnSegment(const FPath& path, std::int64_t anchor, FPoint& point, float)
{
    // `point` is both input and output: it is replaced by the nearest point on the segment, and
    // the parameter of that point is returned. Where no segment starts at the anchor, it stays
    // unchanged and the result is 0.
    if (StartsCubic(path, anchor)) {
        GSBezier bezier = CubicAt(path, anchor);
        float t = bezier.NearestParameter(point);
        point = bezier.PointAt(t);
        return t;
    }
    if (!StartsLine(path, anchor))
        return 0.0f;
    FPoint a = path.points[anchor];
    FPoint b = path.points[anchor + 1];
    float dx = b.x - a.x;
    float dy = b.y - a.y;
    float length2 = dx * dx + dy * dy;
    // A line without length has no direction to project on and would divide by zero, so its end
    // point is the answer.
    if (!(length2 > 0.0f)) {
        point = b;
        return 1.0f;
    }
    // Projects onto the line and clamps to its ends. For a line from (0, 0) to (10, 0), the point
    // (12, 3) gives 120 / 100 = 1.2, clamped to 1, and so becomes (10, 0).
    float t = std::clamp(((point.x - a.x) * dx + (point.y - a.y) * dy) / length2, 0.0f, 1.0f);
    point = {a.x + t * dx, a.y + t * dy};
    return t;
}

void OffsetPoints(GSFixArray<FPoint, 16>& points, FPoint offset)
{
    for (FPoint& p : points) {
        p.x += offset.x;
        p.y += offset.y;
    }
}

// Either end counts, the first point as well as the last. The test for the path's last point has
// to come before the read at index + 1.
std::int16_t IsSubpathEnd(const FPath& path, std::int64_t index)
{
    if (index < 0 || index >= path.Count())
        return 0;
    return path.TypeAt(index) == VPTMoveTo || index == path.Count() - 1 || path.TypeAt(index + 1) == VPTMoveTo
               ? 1
               : 0;
}

// In a closed subpath the first and last points coincide; given one of them, this returns the
// index of the other. Open subpaths, single points and points in between give -1.
std::int64_t ClosedTwin(const FPath& path, std::int64_t index)
{
    if (index < 0 || index >= path.Count())
        return -1;
    std::int64_t start = SubpathStart(path, index);
    std::int64_t last = SubpathLast(path, index);
    if (last <= start || !SamePoint(path.points[start], path.points[last]))
        return -1;
    if (index == last)
        return start;
    if (index == start)
        return last;
    return -1;
}

std::int64_t NextAnchorOrWrap(const FPath& path, std::int64_t index, std::int64_t subpathStart)
{
    if (index < 0 || index >= path.Count())
        return -1;
    std::int64_t last = SubpathLast(path, index);
    if (index < last)
        return path.NextAnchor(index);
    std::int64_t start = subpathStart >= 0 ? subpathStart : SubpathStart(path, index);
    // The last point of a closed subpath is the same place as its start, so the walk goes on to
    // the anchor behind the start. With points 0 to 3 joined by lines and 3 on 0, the successor of
    // 3 is 1. At the end of an open subpath the result is -1.
    if (start < last && SamePoint(path.points[index], path.points[start]))
        return path.NextAnchor(start);
    return -1;
}

// The run extends forwards only, so pass its first anchor to get all of it. It stops at a move-to
// and never crosses into the next subpath. The second value is last - index, which is 0 for a
// single anchor and includes control points in between.
GSRange SelectedRunAt(const FPath& path, std::int64_t index)
{
    if (!path.IsAnchor(index) || !(path.KindAt(index) & VPTSelected))
        return GSRange::NotFound();
    std::int64_t last = index;
    for (std::int64_t next = path.NextAnchor(last);
         next < path.Count() && path.TypeAt(next) != VPTMoveTo && (path.KindAt(next) & VPTSelected);
         next = path.NextAnchor(last))
        last = next;
    return {index, last - index};
}

void GetHandleIndices(const FPath& path, std::int64_t anchor, std::int64_t subpathLast,
                      std::int16_t includeTwin, std::int64_t& in, std::int64_t& out)
{
    in = kNoHandle;
    out = kNoHandle;
    if (!path.IsAnchor(anchor))
        return;
    std::int64_t start = SubpathStart(path, anchor);
    // A caller that already knows the subpath's last point can pass it to save the search; a
    // negative value asks for the search.
    std::int64_t last =
        subpathLast >= 0 ? std::min(subpathLast, path.Count() - 1) : SubpathLast(path, anchor);
    if (IsCurveEnd(path, anchor))
        in = anchor - 1;
    if (anchor + 1 <= last && path.TypeAt(anchor + 1) == VPTCurveTo)
        out = anchor + 1;
    const bool closed = last > start && SamePoint(path.points[start], path.points[last]);
    // The pending handles belong to the ends of an open subpath that is last in the path; other
    // subpaths do not use them. A lone point can have both.
    if (!closed && last == path.Count() - 1) {
        if (anchor == last && !IsUnset(path.endHandle))
            out = kPendingEndHandle;
        if (anchor == start && !IsUnset(path.startHandle))
            in = kPendingStartHandle;
    }
    // At the seam of a closed subpath, each end borrows the missing handle from the other. For a
    // closed path of two curves with points 0 to 6, anchor 6 has its in handle at 5 and its out
    // handle at 1, and anchor 0 gets the same pair.
    if (closed && includeTwin) {
        if (anchor == last && start + 1 < path.Count() && path.TypeAt(start + 1) == VPTCurveTo)
            out = start + 1;
        if (anchor == start && IsCurveEnd(path, last))
            in = last - 1;
    }
}

namespace {

FPoint HandlePosition(const FPath& path, std::int64_t anchor, std::int64_t index)
{
    // Pending handles are stored as offsets from the anchor, while handles inside the path are
    // absolute points; the result is absolute in both cases.
    const FPoint& a = path.points[anchor];
    if (index == kPendingEndHandle)
        return {a.x + path.endHandle.x, a.y + path.endHandle.y};
    if (index == kPendingStartHandle)
        return {a.x + path.startHandle.x, a.y + path.startHandle.y};
    if (index >= 0 && index < path.Count())
        return path.points[index];
    return kUnsetPoint;
}

} // namespace

void GetHandles(const FPath& path, std::int64_t anchor, std::int64_t subpathLast, std::int16_t includeTwin,
                FPoint& in, FPoint& out, std::int32_t* kind)
{
    std::int64_t inIndex = kNoHandle;
    std::int64_t outIndex = kNoHandle;
    GetHandleIndices(path, anchor, subpathLast, includeTwin, inIndex, outIndex);
    in = inIndex == kNoHandle ? kUnsetPoint : HandlePosition(path, anchor, inIndex);
    out = outIndex == kNoHandle ? kUnsetPoint : HandlePosition(path, anchor, outIndex);
    if (!kind)
        return;
    // The relation between the handles is graded only when both exist; otherwise the kind is 0.
    if (IsUnset(in) || IsUnset(out)) {
        *kind = 0;
        return;
    }
    const FPoint a = path.points[anchor];
    // The tolerance grows with the anchor's coordinates, as float rounding does: 0.01 at a
    // coordinate of 1000, and never below 1e-5.
    float T = std::max(std::max(std::fabs(a.x), std::fabs(a.y)) * 1e-5f, 1e-5f);
    // Both vectors point in the direction of travel, so handles that mirror each other around the
    // anchor give equal vectors, which is kind 3.
    FPoint back{a.x - in.x, a.y - in.y};
    FPoint ahead{out.x - a.x, out.y - a.y};
    if (std::fabs(back.x - ahead.x) < T && std::fabs(back.y - ahead.y) < T) {
        *kind = 3;
        return;
    }
    float backLength = std::hypot(back.x, back.y);
    float aheadLength = std::hypot(ahead.x, ahead.y);
    if (backLength > 0.0f) {
        // Stretches the incoming direction to the outgoing length to compare direction alone. Back
        // (3, 4) and ahead (6, 8) have lengths 5 and 10, the prediction is (6, 8), and the kind is
        // 2. Handles that form a corner end up as kind 1.
        FPoint predicted{back.x / backLength * aheadLength, back.y / backLength * aheadLength};
        if (std::fabs(predicted.x - ahead.x) < T && std::fabs(predicted.y - ahead.y) < T) {
            *kind = 2;
            return;
        }
    }
    *kind = 1;
}

// Takes absolute positions, as GetHandles returns them, and finds their places by the same lookup.
// A position whose handle does not exist is ignored; no handle is created. The anchor must be a
// valid index, because its point is read in any case.
void SetHandlePositions(FPath& path, std::int64_t anchor, std::int64_t subpathLast, std::int16_t includeTwin,
                        FPoint in, FPoint out)
{
    std::int64_t inIndex = kNoHandle;
    std::int64_t outIndex = kNoHandle;
    GetHandleIndices(path, anchor, subpathLast, includeTwin, inIndex, outIndex);
    const FPoint a = path.points[anchor];
    auto write = [&](std::int64_t index, FPoint position) {
        if (index == kPendingEndHandle)
            path.endHandle = {position.x - a.x, position.y - a.y};
        else if (index == kPendingStartHandle)
            path.startHandle = {position.x - a.x, position.y - a.y};
        else if (index >= 0 && index < path.Count())
            path.points[index] = position;
    };
    write(inIndex, in);
    write(outIndex, out);
}

// ==== joining subpath ends ===========================================================================

std::int16_t JoinEndPoints(std::int64_t a, std::int64_t b, FPath& path, std::int64_t& jointOut)
{
    // Returns 1 and sets jointOut on success. The result 0 covers points that are not two
    // different subpath ends, a subpath already closed, and failed operations.
    if (a < 0 || b < 0 || a == b || !IsSubpathEnd(path, a) || !IsSubpathEnd(path, b))
        return 0;
    const std::int64_t startA = SubpathStart(path, a);
    const std::int64_t startB = SubpathStart(path, b);
    // Two different ends of the same subpath are its first and last points, so joining them means
    // closing it. The new closing point goes directly behind the last one, before any following
    // subpath.
    if (startA == startB) {
        const std::int64_t last = SubpathLast(path, a);
        if (SamePoint(path.points[startA], path.points[last]))
            return 0;
        if (path.AddLinePoint(path.points[startA], last + 1, 0) != 0)
            return 0;
        jointOut = last + 1;
        return 1;
    }
    const std::int64_t lastA = SubpathLast(path, a);
    const std::int64_t lastB = SubpathLast(path, b);
    // A point that is the last of its subpath joins at its end (a single point is both ends).
    const bool aEnd = a == lastA;
    const bool bEnd = b == lastB;
    // The work is done on copies, and `path` is not assigned until the joined result is complete,
    // so the earlier failure returns leave it as it was.
    FPath subA;
    FPath subB;
    if (path.GetSubpath(subA, startA) != 0 || path.GetSubpath(subB, startB) != 0)
        return 0;
    // The two parts in joining order, and which subpath stays in its place.
    FPath firstPart;
    FPath secondPart;
    bool aStays = true;
    GSStatus status = 0;
    // The parts are arranged so that the first one ends and the second one starts at the joint.
    // Two last points reverse B, two first points reverse A, and a last point with a first point
    // needs no reversal, just the right order.
    if (aEnd && bEnd) {
        status = firstPart.Assign(subA) | subB.AppendReversed(secondPart, false);
    } else if (aEnd) {
        status = firstPart.Assign(subA) | secondPart.Assign(subB);
    } else if (bEnd) {
        status = firstPart.Assign(subB) | secondPart.Assign(subA);
        aStays = false;
    } else {
        status = subA.AppendReversed(firstPart, false) | secondPart.Assign(subB);
        aStays = false;
    }
    if (status != 0 || firstPart.IsEmpty() || secondPart.IsEmpty())
        return 0;
    const std::int64_t joint = firstPart.Count() - 1;
    // Coinciding ends merge into one point. Otherwise the second part's move-to becomes a line-to
    // that bridges the gap, with the upper four bits of its kind kept.
    if (SamePoint(firstPart.points[joint], secondPart.points[0])) {
        secondPart.RemovePoints(0, 1);
    } else {
        secondPart.kinds[0] = static_cast<std::uint8_t>(VPTLineTo | (secondPart.kinds[0] & 0xF0));
    }
    if (firstPart.InsertPath(secondPart, -1) != 0)
        return 0;
    firstPart.UpdateHasCurves();

    // Take both subpaths out (the later one first) and put the joined one where the staying
    // subpath was.
    FPath result(path);
    std::int64_t firstStart = std::min(startA, startB);
    std::int64_t secondStart = std::max(startA, startB);
    std::int64_t firstCount = (firstStart == startA ? lastA : lastB) - firstStart + 1;
    std::int64_t secondCount = (secondStart == startA ? lastA : lastB) - secondStart + 1;
    // Removing the later subpath first keeps firstStart valid for the second removal.
    result.RemovePoints(secondStart, secondCount);
    result.RemovePoints(firstStart, firstCount);
    std::int64_t stayingStart = aStays ? startA : startB;
    // If the staying subpath was the later one, its place has moved forward by the points removed
    // before it. With A at 6 to 9 staying and B at 0 to 2, the joined subpath goes in at 6 - 3 =
    // 3.
    std::int64_t at = stayingStart == firstStart ? firstStart : secondStart - firstCount;
    if (result.InsertPath(firstPart, at) != 0)
        return 0;
    result.UpdateHasCurves();
    // The pending handles belong to the whole path, so they are taken over again after the
    // removals and the insertion.
    result.endHandle = path.endHandle;
    result.startHandle = path.startHandle;
    if (path.Assign(result) != 0)
        return 0;
    // The joint is the last point of the first part, counted in the whole path: the merged point,
    // or the start of the bridging line.
    jointOut = at + joint;
    return 1;
}

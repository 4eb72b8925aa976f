// The path value: construction, navigation, selection, geometry, flattening and the archive
// record.

#include "geometry/paths/GSDrawingPath.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSArcToBezier.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathFlattening.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

namespace {

// Feeds the distance and closing code, which works in floats for both path types. A float holds 24
// significant bits, so a large integer coordinate is rounded: 16777217 becomes 16777216. Code that
// needs an exact match with a stored point must therefore use the stored point and not the result
// of this.
template <class T> GSTPoint<float> ToFloat(GSTPoint<T> p)
{
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

// A float coordinate as a point coordinate of the path's type: integers rounded down, values
// outside the 32-bit range (or not numbers) 0.
template <class T> T FromFloat(float v)
{
    // Decided at compile time, so a float path keeps its values bit for bit, including those
    // outside the integer range; only integer paths go through the rounding and the range check.
    if constexpr (std::is_same_v<T, float>) {
        return v;
    } else {
        // floor and not a plain cast, which would round towards zero: -2.5 becomes -3 here, where
        // the cast alone would give -2. The steps between neighbouring integers thus stay even
        // across zero.
        double r = std::floor(static_cast<double>(v));
        // The test is negated on purpose: every comparison with NaN is false, so NaN ends up here
        // too. Casting a value outside the range of the integer type is undefined behaviour, so
        // this must come before the cast.
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            return 0;
        return static_cast<T>(r);
    }
}

template <class T> GSTPoint<T> PointFromFloat(GSTPoint<float> p)
{
    return {FromFloat<T>(p.x), FromFloat<T>(p.y)};
}

} // namespace

// ==== construction ===================================================================================

template <class T> GSDrawingPath<T>::GSDrawingPath(std::int64_t n)
{
    // Only makes room; the path stays empty. A failed reservation is ignored because the appending
    // methods ask for storage themselves and report their own failure.
    if (n > 0) {
        (void)kinds.Reserve(n);
        (void)points.Reserve(n);
    }
}

// A constructor cannot return a status, so a copy that ran out of memory shows up as a path
// without points. Call Assign on an existing path where the failure has to be noticed.
template <class T> GSDrawingPath<T>::GSDrawingPath(const GSDrawingPath& other)
{
    (void)Assign(other);
}

// Drops the status in the same way as the copy constructor: after a failure this path holds no
// points, and its former ones are gone.
template <class T> GSDrawingPath<T>& GSDrawingPath<T>::operator=(const GSDrawingPath& other)
{
    (void)Assign(other);
    return *this;
}

template <class T> GSStatus GSDrawingPath<T>::Assign(const GSDrawingPath& other)
{
    // Without this check the truncation below would empty the source before it is copied.
    if (this == &other)
        return 0;
    hasCurves = other.hasCurves;
    endHandle = other.endHandle;
    startHandle = other.startHandle;
    // Keep the storage when it is large enough: assignments inside drawing loops then cost no
    // allocation.
    kinds.Truncate(0);
    points.Truncate(0);
    if (kinds.InsertElements(0, other.kinds.Data(), other.kinds.Count()) != 0 ||
        points.InsertElements(0, other.points.Data(), other.points.Count()) != 0) {
        // One of the two arrays may already be filled, so both are emptied: kinds and points must
        // keep the same length, since each index is used in both.
        kinds.Truncate(0);
        points.Truncate(0);
        hasCurves = 0;
        return 1;
    }
    return 0;
}

// Brings back every field, the two handles included, so that nothing of the old path leaks into
// the next one built in the same object.
template <class T> void GSDrawingPath<T>::Clear()
{
    kinds.Truncate(0);
    points.Truncate(0);
    hasCurves = 0;
    endHandle = kUnsetPoint;
    startHandle = kUnsetPoint;
}

// Room is needed in both arrays, as every point has one entry in each; the status is 1 when either
// request fails.
template <class T> GSStatus GSDrawingPath<T>::Reserve(std::int64_t n)
{
    return kinds.Reserve(n) != 0 || points.Reserve(n) != 0 ? 1 : 0;
}

// ==== appending ======================================================================================

template <class T> GSStatus GSDrawingPath<T>::MoveTo(Point point)
{
    if (kinds.Append(VPTMoveTo) != 0)
        return 1;
    if (points.Append(point) != 0) {
        // Takes the kind back when its point could not be stored, so a failed call leaves the path
        // as it was and the two arrays equally long.
        kinds.Truncate(kinds.Count() - 1);
        return 1;
    }
    return 0;
}

// The start point is used only for an empty path. Otherwise the line runs from the present last
// point: with a path ending at (5, 5), a call with (0, 0) and (9, 9) adds the line from (5, 5) to
// (9, 9). A caller that wants a separate line must call MoveTo first.
template <class T> GSStatus GSDrawingPath<T>::AppendLine(Point from, Point to)
{
    if (IsEmpty() && MoveTo(from) != 0)
        return 1;
    return AddLinePoint(to, -1, 0);
}

template <class T> GSStatus GSDrawingPath<T>::AppendLineTo(Point point)
{
    return AddLinePoint(point, -1, 0);
}

// The extra bits are combined with the line type, so a caller can add a mark such as VPTSelected
// in the same step. They must not touch the type bits, or the point stops being a line.
template <class T>
GSStatus GSDrawingPath<T>::AddLinePoint(Point point, std::int64_t index, std::uint8_t extraKindBits)
{
    return InsertPoint(point, index, static_cast<std::uint8_t>(VPTLineTo | extraKindBits));
}

template <class T> GSStatus GSDrawingPath<T>::InsertMoveTo(Point point, std::int64_t index)
{
    return InsertPoint(point, index, VPTMoveTo);
}

// Does the work for single lines and moves at a given place. An index outside 0 to Count(), such
// as the -1 used by the appending methods, means the end. Either both arrays get their entry or
// neither does. The curve flag is left alone, so curve points have to go through InsertCurve.
template <class T> GSStatus GSDrawingPath<T>::InsertPoint(Point point, std::int64_t index, std::uint8_t kind)
{
    if (index < 0 || index > Count())
        index = Count();
    if (kinds.InsertAt(index, kind) != 0)
        return 1;
    if (points.InsertAt(index, point) != 0) {
        kinds.RemoveAt(index);
        return 1;
    }
    return 0;
}

template <class T> GSStatus GSDrawingPath<T>::CurveTo(Point c1, Point c2, Point end)
{
    return InsertCurve(c1, c2, end, -1);
}

// As with AppendLine, p0 counts only when the path is empty; otherwise the cubic starts at the
// present last point.
template <class T> GSStatus GSDrawingPath<T>::AppendCubic(Point p0, Point c1, Point c2, Point p3)
{
    if (IsEmpty() && MoveTo(p0) != 0)
        return 1;
    return CurveTo(c1, c2, p3);
}

// Adds the three points of a cubic as one unit: two control points, then the end. The start is
// whatever point lies before the index, so the path should already hold one.
template <class T> GSStatus GSDrawingPath<T>::InsertCurve(Point c1, Point c2, Point end, std::int64_t index)
{
    std::uint8_t k[3] = {kCurveKind0, kCurveKind1, kCurveKind2};
    if (index < 0 || index >= Count()) {
        index = Count();
    } else if ((kinds[index] & VPTTypeMask) == VPTCurveTo) {
        // The index may fall inside an existing triple. The new kinds then start with the position
        // number found there, so that the sequence still reads 0, 1, 2 throughout. Inserting
        // before position 1 gives the new points 1, 2, 0, and the row becomes 0, (1, 2, 0), 1, 2:
        // two whole triples. The points regroup accordingly, the first new ones completing the old
        // curve's beginning.
        int a = (kinds[index] & VPTIndexMask) >> VPTIndexShift;
        for (int j = 0; j < 3; ++j)
            k[j] = static_cast<std::uint8_t>(2 + 4 * ((a + j) % 3));
    }
    const Point p[3] = {c1, c2, end};
    if (kinds.InsertElements(index, k, 3) != 0)
        return 1;
    if (points.InsertElements(index, p, 3) != 0) {
        kinds.RemoveRange(index, 3);
        return 1;
    }
    hasCurves = 1;
    return 0;
}

// Inserts kinds and points unchanged, so selection marks come along and the inserted part begins
// with its own move-to if it had one. The handles of the other path are not taken over. An empty
// path is a successful no-op.
template <class T> GSStatus GSDrawingPath<T>::InsertPath(const GSDrawingPath& other, std::int64_t index)
{
    if (other.IsEmpty())
        return 0;
    if (index < 0 || index > Count())
        index = Count();
    // The other path may be this one: copy it first.
    if (&other == this) {
        GSDrawingPath copy(other);
        return InsertPath(copy, index);
    }
    if (kinds.InsertElements(index, other.kinds.Data(), other.kinds.Count()) != 0)
        return 1;
    if (points.InsertElements(index, other.points.Data(), other.points.Count()) != 0) {
        kinds.RemoveRange(index, other.kinds.Count());
        return 1;
    }
    // The flag is only raised here, never lowered: curves this path already had are still there.
    if (other.hasCurves)
        hasCurves = 1;
    return 0;
}

// Copies the points first to last, both included, into the target at the given place, or at its
// end when that place is out of range. The result is the index of the last curve point in the
// whole target, not just in the copied part, or -1 when it has none; it does not tell whether the
// copy succeeded.
template <class T>
std::int64_t GSDrawingPath<T>::CopyRangeTo(std::int64_t first, std::int64_t last, GSDrawingPath& target,
                                           std::int64_t at) const
{
    std::int64_t n = last - first + 1;
    // A range that is reversed or reaches outside the path copies nothing, but the target's flag
    // is still refreshed and its last curve point still looked up.
    if (first >= 0 && n > 0 && last < Count()) {
        if (at < 0 || at > target.Count())
            at = target.Count();
        // The range passes through a path of its own, so that the target may be this same path:
        // inserting straight from its arrays could move the storage being read.
        GSDrawingPath range;
        if (range.kinds.InsertElements(0, kinds.Data() + first, n) == 0 &&
            range.points.InsertElements(0, points.Data() + first, n) == 0 &&
            target.kinds.InsertElements(at, range.kinds.Data(), n) == 0) {
            if (target.points.InsertElements(at, range.points.Data(), n) != 0)
                target.kinds.RemoveRange(at, n);
        }
    }
    target.UpdateHasCurves();
    for (std::int64_t i = target.Count() - 1; i >= 0; --i)
        if ((target.kinds[i] & VPTTypeMask) == VPTCurveTo)
            return i;
    return -1;
}

// Copies from the index up to the next move-to. The index need not be a move-to itself: for move,
// line, line, move, line and index 1 the result is points 1 and 2. An index outside the path gives
// an empty result and counts as success. Unless the whole path is wanted, out must be another
// object, as it is cleared before the points are read.
template <class T> GSStatus GSDrawingPath<T>::GetSubpath(GSDrawingPath& out, std::int64_t index) const
{
    if (index < 0 || index >= Count()) {
        out.Clear();
        return 0;
    }
    std::int64_t end = index + 1;
    while (end < Count() && (kinds[end] & VPTTypeMask) != VPTMoveTo)
        ++end;
    // When the range is the whole path, Assign does the work and also brings the handles; the
    // partial copy below leaves them unset.
    if (index == 0 && end == Count())
        return out.Assign(*this);
    out.Clear();
    if (out.kinds.InsertElements(0, kinds.Data() + index, end - index) != 0 ||
        out.points.InsertElements(0, points.Data() + index, end - index) != 0) {
        out.Clear();
        return 1;
    }
    out.UpdateHasCurves();
    return 0;
}

template <class T> GSDrawingPath<T> GSDrawingPath<T>::ExtractSubpath(std::int64_t n) const
{
    GSDrawingPath out;
    // A negative number asks for the last subpath. For an empty path the lookup gives -1, the loop
    // does not run, and the result is empty, as it is for a number that is too high.
    if (n < 0)
        n = SubpathIndexOfPoint(Count() - 1);
    std::int64_t subpath = -1;
    for (std::int64_t i = 0; i < Count(); ++i) {
        if ((kinds[i] & VPTTypeMask) == VPTMoveTo && ++subpath == n) {
            if (GetSubpath(out, i) != 0)
                out.Clear();
            out.UpdateHasCurves();
            // Needed for a path with a single subpath, where GetSubpath copies everything, handles
            // included. The result is meant to be the same whichever way it was copied.
            out.endHandle = kUnsetPoint;
            out.startHandle = kUnsetPoint;
            break;
        }
    }
    return out;
}

// Adds the segment from a subpath's last point back to its first. A negative number means the last
// subpath. Answers 1 when a segment was added and 0 when nothing was: no such subpath, fewer than
// two points, ends that already coincide, or no memory.
template <class T> std::int16_t GSDrawingPath<T>::CloseSubpath(std::int64_t subpath, std::int16_t mode)
{
    if (IsEmpty())
        return 0;
    // The subpath's first index and its end (one past its last point). The last subpath is found
    // from the end, so that closing each new subpath while a path is built does not walk all the
    // subpaths before it.
    std::int64_t start = -1;
    std::int64_t end = Count();
    if (subpath < 0) {
        for (std::int64_t i = Count() - 1; i >= 0 && start < 0; --i)
            if ((kinds[i] & VPTTypeMask) == VPTMoveTo)
                start = i;
        if (start < 0)
            return 0;
    } else {
        std::int64_t number = -1;
        for (std::int64_t i = 0; i < Count(); ++i) {
            if ((kinds[i] & VPTTypeMask) != VPTMoveTo)
                continue;
            // Reached at the move-to after the wanted subpath, which marks its end. In move, line,
            // line, move, line, subpath 0 gets start 0 and end 3, so the closing line is inserted
            // at 3, before the second move-to.
            if (start >= 0 && number == subpath) {
                end = i;
                break;
            }
            if (++number == subpath)
                start = i;
        }
        if (start < 0)
            return 0;
    }
    if (end - start < 2)
        return 0;
    Point first = points[start];
    Point lastPoint = points[end - 1];
    // An exact comparison of the stored values, made before the handles are looked at: a subpath
    // that already ends on its first point gets no closing curve either.
    if (first.x == lastPoint.x && first.y == lastPoint.y)
        return 0;
    const bool last = end == Count();
    const bool endSet = !(endHandle.x == kUnsetCoordinate && endHandle.y == kUnsetCoordinate);
    const bool startSet = !(startHandle.x == kUnsetCoordinate && startHandle.y == kUnsetCoordinate);
    // The handles belong to the open end of the path, so they can shape the closing segment only
    // when the last subpath is the one being closed. One handle is enough.
    if (mode != 0 && last && (endSet || startSet)) {
        GSTPoint<float> f = ToFloat(first);
        GSTPoint<float> l = ToFloat(lastPoint);
        // Handles are offsets from their points, not positions. A missing one puts the control
        // point on the end point itself: with the last point at (10, 0) and an end handle of (0,
        // 5), the first control point is (10, 5).
        GSTPoint<float> c1 = endSet ? GSTPoint<float>{l.x + endHandle.x, l.y + endHandle.y} : l;
        GSTPoint<float> c2 = startSet ? GSTPoint<float>{f.x + startHandle.x, f.y + startHandle.y} : f;
        // The end is passed as stored, not by way of floats, so that it equals the first point
        // exactly and a second call finds the subpath closed.
        if (InsertCurve(PointFromFloat<T>(c1), PointFromFloat<T>(c2), first, -1) != 0)
            return 0;
        // The handles are used up by this curve; kept, they would shape the next one too.
        endHandle = kUnsetPoint;
        startHandle = kUnsetPoint;
        return 1;
    }
    return AddLinePoint(first, end, 0) == 0 ? 1 : 0;
}

// Always starts a new subpath, also on a path that has points, and repeats the first corner as a
// fifth point to close it. A failure part way leaves the corners already added.
template <class T> GSStatus GSDrawingPath<T>::AppendRect(const GSTRect<float>& rect)
{
    const GSTPoint<float> corners[5] = {{rect.x, rect.y},
                                        {rect.x + rect.width, rect.y},
                                        {rect.x + rect.width, rect.y + rect.height},
                                        {rect.x, rect.y + rect.height},
                                        {rect.x, rect.y}};
    if (MoveTo(PointFromFloat<T>(corners[0])) != 0)
        return 1;
    for (int i = 1; i < 5; ++i)
        if (AddLinePoint(PointFromFloat<T>(corners[i]), -1, 0) != 0)
            return 1;
    return 0;
}

// Four facts hold the outline together: it begins with a move-to, each segment takes three entries
// of the array (control, control, end), the 15 entries have room for five segments, and the last
// end is replaced by the first point.
template <class T> GSStatus GSDrawingPath<T>::AppendEllipse(GSTPoint<float> centre, GSTPoint<float> radii)
{
    GSTPoint<float> arc[15];
    GSTPoint<float> first{};
    std::int32_t segments =
        ArcToBezier(centre.x, centre.y, radii.x, radii.y, std::numbers::pi, std::numbers::pi, arc, &first, 0);
    // The arc starts exactly at the left end of the horizontal axis.
    first = {centre.x - radii.x, centre.y};
    if (MoveTo(PointFromFloat<T>(first)) != 0)
        return 1;
    for (std::int32_t s = 0; s < segments; ++s) {
        GSTPoint<float> end = s == segments - 1 ? first : arc[3 * s + 2];
        if (CurveTo(PointFromFloat<T>(arc[3 * s]), PointFromFloat<T>(arc[3 * s + 1]),
                    PointFromFloat<T>(end)) != 0)
            return 1;
    }
    return 0;
}

// ==== removing =======================================================================================

template <class T> void GSDrawingPath<T>::RemovePoints(std::int64_t index, std::int64_t count)
{
    kinds.RemoveRange(index, count);
    points.RemoveRange(index, count);
}

template <class T> void GSDrawingPath<T>::UpdateHasCurves()
{
    hasCurves = 0;
    for (std::int64_t i = 0; i < Count(); ++i) {
        if ((kinds[i] & VPTTypeMask) == VPTCurveTo) {
            hasCurves = 1;
            return;
        }
    }
}

// ==== navigation =====================================================================================

template <class T> bool GSDrawingPath<T>::IsAnchor(std::int64_t i) const
{
    if (i < 0 || i >= Count())
        return false;
    std::uint8_t k = kinds[i];
    return (k & VPTTypeMask) != VPTCurveTo || (k & VPTIndexMask) == (2 << VPTIndexShift);
}

// Steps at least one point on and skips control points. Count() means there is none, so loops can
// end on it.
template <class T> std::int64_t GSDrawingPath<T>::NextAnchor(std::int64_t i) const
{
    ++i;
    while (i < Count() && !IsAnchor(i))
        ++i;
    return std::min(i, Count());
}

template <class T> std::int64_t GSDrawingPath<T>::PreviousAnchor(std::int64_t i) const
{
    --i;
    // Indexes 0 and below are handed back untested, so stepping back from 0 gives -1, which tells
    // the caller that the start was passed.
    if (i <= 0)
        return i;
    while (i > 0 && !IsAnchor(i))
        --i;
    return i;
}

// Finds the anchor from which a segment of the given type leaves. The type of a segment is stored
// on the point after its start, hence the look at i + 1: in move, line, curve, curve, curve a
// search for curves from 0 answers 1, the line's end. Count() when there is none.
template <class T> std::int64_t GSDrawingPath<T>::FindRunStart(std::int64_t i, std::uint8_t type) const
{
    if (i < 0)
        i = 0;
    while (i < Count() && !IsAnchor(i))
        ++i;
    while (i < Count() - 1) {
        if ((kinds[i + 1] & VPTTypeMask) == type)
            return i;
        i = NextAnchor(i);
    }
    return Count();
}

// The given index itself counts when it is a selected anchor, so a loop over the selection must go
// on from the next index. Selected control points are passed over.
template <class T> std::int64_t GSDrawingPath<T>::NextSelectedAnchor(std::int64_t i) const
{
    if (i >= Count())
        return i;
    if (i < 0)
        i = 0;
    while (i < Count() && !IsAnchor(i))
        ++i;
    while (i < Count()) {
        if (kinds[i] & VPTSelected)
            return i;
        i = NextAnchor(i);
    }
    return Count();
}

// Counts the move-tos up to and including the index; the first subpath has number 0. An index past
// the end gives the last subpath, an empty path -1. The walk starts at 0 each time, so calling
// this for every point of a long path takes quadratic time.
template <class T> std::int64_t GSDrawingPath<T>::SubpathIndexOfPoint(std::int64_t index) const
{
    if (index < 0)
        return -1;
    std::int64_t moves = 0;
    for (std::int64_t i = 0; i <= index && i < Count(); ++i)
        if ((kinds[i] & VPTTypeMask) == VPTMoveTo)
            ++moves;
    return moves - 1;
}

// Fills one count for each subpath and answers how many there are. The first point opens a count
// even if it is no move-to. When memory runs out, the counts gathered so far are returned.
template <class T> std::int64_t GSDrawingPath<T>::GetSubpathPointCounts(GSSubpathCounts& counts) const
{
    counts.Truncate(0);
    std::int64_t i = 0;
    while (i < Count()) {
        std::uint8_t type = kinds[i] & VPTTypeMask;
        if (type == VPTMoveTo || counts.Count() == 0) {
            if (counts.Append(1) != 0)
                return counts.Count();
            ++i;
        } else if (type == VPTCurveTo) {
            counts[counts.Count() - 1] += 3;
            i += 3;
        } else {
            counts[counts.Count() - 1] += 1;
            ++i;
        }
    }
    // A broken final triple counts only the points that exist.
    if (i > Count() && counts.Count() > 0)
        counts[counts.Count() - 1] -= i - Count();
    return counts.Count();
}

// Accepts four corners, or five when the last repeats the first, joined by lines only. Coordinates
// are compared exactly, so a rectangle that was rotated and turned back may fail through rounding.
template <class T> bool GSDrawingPath<T>::IsAxisAlignedRect() const
{
    std::int64_t n = Count();
    if (n != 4 && n != 5)
        return false;
    if ((kinds[0] & VPTTypeMask) != VPTMoveTo)
        return false;
    for (std::int64_t i = 1; i < n; ++i)
        if ((kinds[i] & VPTTypeMask) != VPTLineTo)
            return false;
    const Point* p = points.Data();
    if (n == 5 && (p[4].x != p[0].x || p[4].y != p[0].y))
        return false;
    // The two cases are the two ways round: first edge horizontal, as in (0, 0), (4, 0), (4, 3),
    // (0, 3), or first edge vertical, as in (0, 0), (0, 3), (4, 3), (4, 0).
    return (p[0].y == p[1].y && p[0].x == p[3].x && p[1].x == p[2].x && p[2].y == p[3].y) ||
           (p[0].x == p[1].x && p[0].y == p[3].y && p[1].y == p[2].y && p[2].x == p[3].x);
}

// ==== selection ======================================================================================

template <class T> std::int64_t GSDrawingPath<T>::CountSelected() const
{
    std::int64_t n = 0;
    for (std::int64_t i = 0; i < Count(); ++i)
        if (kinds[i] & VPTSelected)
            ++n;
    return n;
}

// Both ends are included. A start inside a triple moves on to the curve's end point, and control
// points between the anchors keep their marks.
template <class T> void GSDrawingPath<T>::SelectAnchors(std::int64_t from, std::int64_t to, bool select)
{
    if (from < 0)
        from = 0;
    while (from < Count() && !IsAnchor(from))
        ++from;
    for (std::int64_t i = from; i <= to && i < Count(); i = NextAnchor(i))
        SelectPoint(i, select);
}

template <class T> void GSDrawingPath<T>::SelectPoint(std::int64_t i, bool select)
{
    if (i < 0 || i >= Count())
        return;
    if (select)
        kinds[i] = static_cast<unsigned char>(kinds[i] | VPTSelected);
    else
        kinds[i] = static_cast<unsigned char>(kinds[i] & ~VPTSelected);
}

// ==== geometry =======================================================================================

template <class T> void GSDrawingPath<T>::Transform(const GSDrawingMatrix& matrix)
{
    Point* p = points.Data();
    const std::int64_t n = Count();
    if constexpr (std::is_same_v<T, float>) {
        // The common case without rotation or skew is done here directly; the sums are made in
        // doubles and rounded to float once at the end.
        if (matrix.IsScaleTranslateOnly()) {
            double a = matrix.a, d = matrix.d, tx = matrix.tx, ty = matrix.ty;
            for (std::int64_t i = 0; i < n; ++i)
                p[i] = {static_cast<float>(a * p[i].x + tx), static_cast<float>(d * p[i].y + ty)};
        } else {
            matrix.TransformPoints(n, p);
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            p[i] = TransformIntPointByMatrix(p[i], matrix);
    }
}

template <class T> void GSDrawingPath<T>::Offset(Point distance)
{
    for (Point& p : points) {
        p.x += distance.x;
        p.y += distance.y;
    }
}

// The segment is named by its start, which should be an anchor: the kind of the next point decides
// between line and curve, and a curve reads the three points that follow. The result is squared,
// so compare it with a squared tolerance; -1 means that no segment leaves from there.
template <class T> float GSDrawingPath<T>::SegmentDistanceSquared(std::int64_t i, GSTPoint<float> p) const
{
    if (i < 0 || i + 1 >= Count())
        return -1.0f;
    switch (kinds[i + 1] & VPTTypeMask) {
    case VPTLineTo:
        return SegmentDistanceSquaredToPoint(ToFloat(points[i]), ToFloat(points[i + 1]), p);
    case VPTCurveTo: {
        if (i + 3 >= Count())
            return -1.0f;
        GSBezier bezier(ToFloat(points[i]), ToFloat(points[i + 1]), ToFloat(points[i + 2]),
                        ToFloat(points[i + 3]));
        return bezier.DistanceSquaredTo(p);
    }
    case 3:
        return 0.0f;
    default:
        return -1.0f;
    }
}

// Goes from anchor to anchor and measures only the segments whose box holds the point. With a
// tolerance of 2 and the line (0, 0) to (10, 0), the point (5, 1) has the squared distance 1,
// below 4, and answers 1; (5, 2) gives exactly 4 and answers 0. The first index should be an
// anchor.
template <class T>
std::int16_t GSDrawingPath<T>::IsNearRange(float tolerance, std::int64_t first, std::int64_t last,
                                           GSTPoint<float> p) const
{
    last = std::min(last, Count() - 1);
    std::int64_t start = first;
    while (start < last) {
        GSTPoint<float> s = ToFloat(points[start]);
        float x0 = s.x, y0 = s.y, x1 = s.x + 1e-5f, y1 = s.y + 1e-5f;
        std::int64_t j = start + 1;
        for (; j <= last; ++j) {
            GSTPoint<float> q = ToFloat(points[j]);
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
            // Control points met on the way have widened the box by now. A cubic lies within the
            // hull of its four points, so the box cannot miss any part of it.
            if (IsAnchor(j))
                break;
        }
        // When no anchor was found up to the last index, the loop ended one past it.
        j = std::min(j, last);
        x0 -= tolerance;
        y0 -= tolerance;
        x1 += tolerance;
        y1 += tolerance;
        if (p.x >= x0 && p.y >= y0 && p.x < x1 && p.y < y1) {
            float measure = SegmentDistanceSquared(start, p);
            if (measure < tolerance * tolerance)
                return 1;
        }
        if (j <= start)
            break;
        start = j;
    }
    return 0;
}

// Control points are included, so with curves the box may be larger than the drawn outline, though
// it does contain it.
template <class T> GSTRect<float> GSDrawingPath<T>::GetBounds() const
{
    return GetPointsBounds(Count(), points.Data());
}

// ==== flattening =====================================================================================

template <class T>
GSStatus GSDrawingPath<T>::Flatten(float tolerance, std::int32_t options, float maximumLength)
{
    if (!hasCurves && !(options & kFlattenMinimumDistance))
        return 0;
    const std::int64_t n = Count();
    // Kept before the calls below, which use this path as their target as well as their source.
    const bool hadCurves = hasCurves != 0;
    if (n > 2) {
        // The flattened copy is appended behind the input points, which are then dropped; when
        // memory runs out, the part of the copy made is dropped instead.
        if (FlattenPath(*this, tolerance, options, maximumLength, *this) != 0) {
            RemovePoints(n, Count() - n);
            return 1;
        }
        // With 4 input points and 9 flattened ones, the new points lie at 4 to 12; dropping the
        // first 4 leaves just those 9. The count n has to be the one from before the call.
        RemovePoints(0, n);
    } else if (options & kFlattenSplitLongLines) {
        // A single line is only cut into pieces of the maximum length (a failure leaves fewer
        // pieces of the same line, and is reported).
        if constexpr (std::is_same_v<T, float>) {
            if (SubdivideLines(0, -1, maximumLength, 0) != 0)
                return 1;
        } else {
            if (FlattenPath(*this, tolerance, options & (kFlattenMinimumDistance | kFlattenSplitLongLines),
                            maximumLength, *this) != 0) {
                RemovePoints(n, Count() - n);
                return 1;
            }
            RemovePoints(0, n);
        }
    }
    // Only when curves may have been kept do the points need another look; otherwise the result
    // has none and the flag is simply cleared.
    if (hadCurves && (options & kFlattenKeepCurves))
        UpdateHasCurves();
    else
        hasCurves = 0;
    return 0;
}

// Leaves this path as it is. A path without curves comes back as a plain copy. Running out of
// memory gives an empty result in either case, never half an outline.
template <class T> GSDrawingPath<T> GSDrawingPath<T>::Flattened(float tolerance, bool markGenerated) const
{
    GSDrawingPath result;
    if (hasCurves) {
        if (FlattenPath(*this, tolerance, markGenerated ? kFlattenMarkGenerated : 0, 0.0f, result) != 0)
            result.Clear();
        return result;
    }
    (void)result.Assign(*this);
    return result;
}

// ==== archive ========================================================================================

template <class T> GSStatus GSDrawingPath<T>::Write(GSFile* file) const
{
    GSTagWriter writer(file);
    if (writer.BeginObject(0x100) != 0)
        return 1;
    if (Count() > 0) {
        if (writer.BeginTag(0) != 0)
            return 1;
        {
            GSTagWriter kindWriter(file);
            if (kindWriter.BeginObject(0x100) != 0 || file->WriteCount(Count()) != 0 ||
                file->WriteBytes(kinds.Data(), Count()) != 0)
                return 1;
        }
        {
            GSTagWriter pointWriter(file);
            if (pointWriter.BeginObject(0x100) != 0 || file->WriteCount(Count()) != 0)
                return 1;
            for (const Point& p : points)
                if (file->WriteFloat(static_cast<float>(p.x)) != 0 ||
                    file->WriteFloat(static_cast<float>(p.y)) != 0)
                    return 1;
        }
        if (writer.EndTag() != 0)
            return 1;
    }
    // The tag has no content: its presence alone is the flag.
    if (hasCurves && (writer.BeginTag(1) != 0 || writer.EndTag() != 0))
        return 1;
    const GSTPoint<float>* pairs[2] = {&endHandle, &startHandle};
    for (int k = 0; k < 2; ++k) {
        // Unset handles are left out. Read starts from a cleared path, so a missing tag comes back
        // as unset.
        if (pairs[k]->x == kUnsetCoordinate && pairs[k]->y == kUnsetCoordinate)
            continue;
        if (writer.BeginTag(2 + k) != 0 || file->WriteFloat(pairs[k]->x) != 0 ||
            file->WriteFloat(pairs[k]->y) != 0 || writer.EndTag() != 0)
            return 1;
    }
    return writer.EndObject();
}

namespace {

// A float read from an archive as a path coordinate: values that are not numbers, or lie outside
// the 32-bit integer range, become 0.
float SanitizedCoordinate(float v)
{
    // Negated so that NaN, for which both comparisons are false, is caught as well.
    if (!(v >= -2147483648.0f && v <= 2147483647.0f))
        return 0.0f;
    return v;
}

} // namespace

// Replaces the path by the one in the record. Fields may be absent and keep their cleared values.
// Any failure, in reading or in the checks at the end, leaves the path empty with status 1, so a
// caller never sees a partly read outline.
template <class T> GSStatus GSDrawingPath<T>::Read(GSFile* file)
{
    Clear();
    GSTagReader reader(file);
    if (reader.BeginObject(0x100) != 0)
        return 1;
    GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
        switch (tag) {
        case 0: {
            std::int64_t kindCount = 0;
            {
                GSTagReader kindReader(file);
                if (kindReader.BeginObject(0x200) != 0 || file->ReadBoundedCount(kindCount, 1) != 0)
                    return 1;
                if (kinds.SetCount(kindCount) != 0 ||
                    (kindCount > 0 && file->ReadBytes(kinds.Data(), kindCount) != 0))
                    return 1;
            }
            GSTagReader pointReader(file);
            std::int64_t pointCount = 0;
            if (pointReader.BeginObject(0x200) != 0 || file->ReadBoundedCount(pointCount, 8) != 0)
                return 1;
            // Each point needs its kind, so differing counts are refused before any coordinate is
            // read.
            if (pointCount != kindCount || points.SetCount(pointCount) != 0)
                return 1;
            for (Point& p : points) {
                float x = 0.0f, y = 0.0f;
                if (file->ReadFloat(x) != 0 || file->ReadFloat(y) != 0)
                    return 1;
                p = PointFromFloat<T>({SanitizedCoordinate(x), SanitizedCoordinate(y)});
            }
            return reader.SkipTag();
        }
        case 1:
            hasCurves = 1;
            return reader.SkipTag();
        case 2:
        case 3: {
            GSTPoint<float>& pair = tag == 2 ? endHandle : startHandle;
            float x = 0.0f, y = 0.0f;
            if (file->ReadFloat(x) != 0 || file->ReadFloat(y) != 0)
                return 1;
            pair = {SanitizedCoordinate(x), SanitizedCoordinate(y)};
            return reader.SkipTag();
        }
        // Unknown tags are passed over, so a record with further fields can still be read.
        default:
            return reader.SkipTag();
        }
    });
    // A path whose kinds and points disagree, or that does not start with a move-to, or that
    // breaks a cubic triple, would mislead every later walk: it is refused whole.
    bool valid = status == 0 && kinds.Count() == points.Count();
    if (valid && Count() > 0 && (kinds[0] & VPTTypeMask) != VPTMoveTo)
        valid = false;
    for (std::int64_t i = 0; valid && i < Count(); ++i) {
        if ((kinds[i] & VPTTypeMask) != VPTCurveTo)
            continue;
        // A triple must be whole and its points numbered 0, 1, 2. The walks rely on it:
        // GetSubpathPointCounts steps by three, and IsAnchor knows a curve's end by the number 2.
        // The masks leave other bits, such as the selection mark, out of the comparison.
        if (i + 2 >= Count() || (kinds[i] & VPTIndexMask) != 0 ||
            (kinds[i + 1] & VPTTypeMask) != VPTCurveTo || (kinds[i + 2] & VPTTypeMask) != VPTCurveTo ||
            (kinds[i + 1] & VPTIndexMask) != (1 << VPTIndexShift) ||
            (kinds[i + 2] & VPTIndexMask) != (2 << VPTIndexShift))
            valid = false;
        // Together with the loop's own step this moves past the whole triple, so the next curve
        // point met must begin a new one.
        i += 2;
    }
    if (!valid) {
        Clear();
        return 1;
    }
    if (status == 0 && hasCurves == 0) {
        // The flag says whether curves exist; a path that holds them is marked even when the
        // stored flag was missing.
        UpdateHasCurves();
    }
    return 0;
}

// The members are defined in this source file and not in the header, so other sources can link
// only to the types instantiated here. A further coordinate type needs a line of its own.
template class GSDrawingPath<float>;
template class GSDrawingPath<std::int32_t>;

// Gives callers a path to refer to where they have none. All of them share the one object, which
// is built on the first call and lasts until the program ends, so the reference may be kept; being
// const, it stays empty.
const GSDrawingPath<float>& EmptyDrawingPath()
{
    static const GSDrawingPath<float> empty;
    return empty;
}

// Smoothing runs of line segments into cubics, merging neighbouring segments within a tolerance,
// removing degenerate segments, deleting anchors and refitting runs of inserted points.

#include "geometry/paths/GSPathSmoothing.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/curves/GSCurve.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSCurveFitting.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;
using namespace gs::path;

namespace {

// Works on a path held as parallel arrays of points and kind bytes, so each step that moves a
// point also has to carry its marks along. SmoothPath takes runs of lines out of a working copy
// with ExtractRun, turns each into cubics with SmoothRun and puts them back, then lets
// MergeSegmentsPass join neighbouring segments while the result stays near the unsmoothed copy.
// DeleteAnchor closes the gap left by a removed anchor, either by fitting one cubic or by reusing
// the existing handles. RefitInsertedRuns replaces runs of points marked VPTInserted by fitted
// segments.
constexpr std::uint8_t kHighBits = 0xF0;

// Gives the kind for a point that still ends a cubic when a run starting at it is put back:
// VPTCurveTo becomes kCurveKind2, every other type stays.
std::uint8_t EndKind(std::uint8_t type)
{
    return type == VPTCurveTo ? kCurveKind2 : type;
}

// Replaces point i of the run by the phantom point that mirrors the run's start (k = 1) or end
// (k = -1) for the end condition of the smooth curve.
void MirrorEndPointImpl(FPath& run, std::int64_t i, std::int64_t k)
{
    // Points i, i + k and i + 2k are read, so the run needs at least three points; SmoothRun
    // checks this before it calls.
    const FPoint A = run.points[i];
    const FPoint B = run.points[i + k];
    const FPoint C = run.points[i + 2 * k];
    float dx = B.x - A.x, dy = B.y - A.y;
    float nx = dy, ny = -dx;
    float length2 = dx * dx + dy * dy;
    float cx = C.x - A.x, cy = C.y - A.y;
    // With two coinciding points both direction vectors are zero, so the factors have no effect
    // and the phantom lands on B, without a division by zero.
    float f = 1.0f;
    float g = 1.0f;
    if (length2 > 0.0f) {
        // C is split into a part along A-B and a part across it. Turning round the first part,
        // measured from B, reflects C in the perpendicular bisector of A-B: A (0,0), B (1,0), C
        // (2,1) give f = 2, g = -1 and the phantom (-1,1).
        f = (cx * dx + cy * dy) / length2;
        g = (cx * nx + cy * ny) / length2;
    }
    run.points[i] = {B.x - f * dx + g * nx, B.y - f * dy + g * ny};
}

// The largest squared distance of the cubic's points at 1/4, 1/2 and 3/4 from the chord segment.
bool CubicStaysNearChord(const FPoint* cubic, FPoint a, FPoint b, float tolerance)
{
    GSBezier bezier(cubic[0], cubic[1], cubic[2], cubic[3]);
    // Only these three points are tested. The comparison is negated so that a distance that is not
    // a number also counts as too far.
    for (float t : {0.25f, 0.5f, 0.75f})
        if (!(SegmentDistanceSquaredToPoint(a, b, bezier.PointAt(t)) <= tolerance * tolerance))
            return false;
    return true;
}

} // namespace

void MirrorEndPoint(FPath& run, std::int64_t i, std::int64_t k)
{
    MirrorEndPointImpl(run, i, k);
}

// Changes run as well as out: the phantoms overwrite its end points. On any result other than 0
// the content of out is not to be used; SmoothPath then leaves that stretch of the path as it was.
std::int16_t SmoothRun(float tolerance, float tension, bool alwaysCurves, std::int16_t hasPrev,
                       std::int16_t hasNext, FPath& run, FPath& out)
{
    out.Clear();
    const std::int64_t n = run.Count();
    // Three points of the run's own are needed besides the neighbours, so a run with a neighbour
    // on both sides must have five.
    if (n < 3 + (hasPrev ? 1 : 0) + (hasNext ? 1 : 0))
        return 2;
    // The run's own points, before the phantoms replace its ends.
    FPath original(run);
    if (hasPrev)
        MirrorEndPointImpl(run, 0, 1);
    if (hasNext)
        MirrorEndPointImpl(run, n - 1, -1);
    const bool closed = SamePoint(run.points[0], run.points[n - 1]);
    GSSmoothCurvePoints curve;
    if (BuildSmoothCurve(closed ? 2 : 0, static_cast<std::int32_t>(n), run.points.Data(), nullptr, tension,
                         curve) != 0 ||
        curve.Count() != 3 * n - 2)
        return 2;
    // From here on only the run's own points count. The cubics from and to the phantoms shaped the
    // curve but are not put out.
    const std::int64_t first = hasPrev ? 1 : 0;
    const std::int64_t last = hasNext ? n - 2 : n - 1;
    auto selectedBit = [&](std::int64_t i) {
        return static_cast<std::uint8_t>(original.kinds[i] & VPTSelected);
    };
    if (out.MoveTo(curve[3 * first]) != 0)
        return 2;
    out.kinds[0] = static_cast<std::uint8_t>(VPTMoveTo | selectedBit(first));
    for (std::int64_t i = first + 1; i <= last; ++i) {
        // The cubic that ends at point i starts at point i - 1, which is curve point 3(i - 1): for
        // i = 2 it is curve points 3 to 6.
        const FPoint* cubic = curve.Data() + 3 * (i - 1);
        GSStatus status = 0;
        // The chord is taken from the saved points, since the ends of run may hold phantoms by
        // now. Each own point gives exactly one anchor whichever branch is taken, and SmoothPath
        // counts on that when it hands the old marks back.
        if (alwaysCurves || CubicStaysNearChord(cubic, original.points[i - 1], original.points[i], tolerance))
            status = out.CurveTo(cubic[1], cubic[2], cubic[3]);
        else
            status = out.AddLinePoint(original.points[i], -1, 0);
        if (status != 0)
            return 2;
        std::uint8_t& kind = out.kinds[out.Count() - 1];
        kind = static_cast<std::uint8_t>(kind | selectedBit(i));
    }
    return 0;
}

// ==== runs ===========================================================================================

template <class T>
std::int64_t GSDrawingPath<T>::ExtractRun(std::int64_t from, bool onlySelected, bool lineRuns,
                                          GSDrawingPath& out, std::int64_t& runStart, std::int16_t* hasPrev,
                                          std::int16_t* hasNext) const
{
    // Works in one of three ways: runs of lines (lineRuns), whole subpaths (neither flag), or
    // stretches of selected segments of either kind (onlySelected alone). The result is the index
    // at which the caller goes on. An empty out means that nothing was found or that storing
    // failed, and runStart may then be unset.
    out.Clear();
    if (hasPrev)
        *hasPrev = 0;
    if (hasNext)
        *hasNext = 0;
    if (from >= Count())
        return from;
    from = std::max<std::int64_t>(from, 0);
    auto isLine = [&](std::int64_t i) {
        std::uint8_t type = kinds[i] & VPTTypeMask;
        return type == VPTLineTo || type == 3;
    };
    auto selected = [&](std::int64_t i) { return (kinds[i] & VPTSelected) != 0; };
    std::int64_t next = from;
    if (lineRuns) {
        std::int64_t start = FindRunStart(from, VPTLineTo);
        // Line runs whose first anchor is unselected are passed over, one anchor at a time, until
        // a selected one turns up.
        if (onlySelected)
            while (start < Count() && !selected(start))
                start = FindRunStart(NextAnchor(start), VPTLineTo);
        if (start >= Count())
            return Count();
        runStart = start;
        // The point directly before the run goes in front as a neighbour. If the run starts where
        // a cubic ends, this is the cubic's second control point, so it carries the direction in
        // which the cubic arrives.
        if (hasPrev && (kinds[start] & VPTTypeMask) != VPTMoveTo && start > 0) {
            if (out.MoveTo(points[start - 1]) != 0)
                return Count();
            *hasPrev = 1;
        }
        std::int64_t i = start;
        if ((out.IsEmpty() ? out.MoveTo(points[i]) : out.AddLinePoint(points[i], -1, 0)) != 0)
            return Count();
        // The run ends at the first point that is not a line's end or, with onlySelected, at the
        // first unselected one.
        while (i + 1 < Count() && isLine(i + 1) && (!onlySelected || selected(i + 1))) {
            ++i;
            if (out.AddLinePoint(points[i], -1, 0) != 0)
                return Count();
        }
        // The neighbour behind the run is likewise the next point in the array: the first control
        // point if a cubic follows. A subpath start is no neighbour.
        if (hasNext && i + 1 < Count() && (kinds[i + 1] & VPTTypeMask) != VPTMoveTo) {
            if (out.AddLinePoint(points[i + 1], -1, 0) != 0)
                return Count();
            *hasNext = 1;
        }
        // This is the anchor after the run's last own point, not after the neighbour; SmoothPath
        // steps back from it to find that last point.
        next = NextAnchor(i);
    } else if (!onlySelected) {
        runStart = from;
        if (GetSubpath(out, from) != 0)
            out.Clear();
        next = from;
    } else {
        std::int64_t start = NextSelectedAnchor(from);
        if (start >= Count())
            return Count();
        runStart = start;
        if (out.MoveTo(points[start]) != 0)
            return Count();
        std::int64_t i = start;
        // A move point ends the stretch even when it is selected, so out never spans two subpaths
        // here.
        while (i + 1 < Count() && selected(i + 1) && (kinds[i + 1] & VPTTypeMask) != VPTMoveTo) {
            if (isLine(i + 1)) {
                ++i;
                if (out.AddLinePoint(points[i], -1, 0) != 0)
                    return Count();
            } else if (i + 3 < Count()) {
                if (out.CurveTo(points[i + 1], points[i + 2], points[i + 3]) != 0)
                    return Count();
                i += 3;
            } else {
                break;
            }
        }
        next = i + 1;
    }
    // Every anchor of the extracted run is marked selected, whatever its mark in the path.
    // SmoothPath therefore restores the real selection from the old kinds.
    for (std::int64_t i = 0; i < out.Count(); ++i)
        if (out.IsAnchor(i))
            out.kinds[i] = static_cast<std::uint8_t>(out.kinds[i] | VPTSelected);
    return next;
}

// ==== smoothing ======================================================================================

template <class T>
GSStatus GSDrawingPath<T>::SmoothPath(float tolerance, float tension, std::int32_t flags, GSDrawingPath& out,
                                      GSDynaArray<long long>* segmentStarts) const
{
    // The bits of flags as used here and in the merge pass: 1 limits the work to selected anchors,
    // 2 together with 1 protects the first joint after an unselected anchor or a subpath start, 4
    // always takes curves, 8 merges in one pass, 16 keeps very short segments.
    const bool onlySelected = (flags & 1) != 0;
    GSDrawingPath work(*this);
    // A copy constructor returns no status, so a copy that came out short is noticed by its count.
    if (work.Count() != Count())
        return 1;
    if (!(flags & 16))
        work.RemoveShortSegments(1e-4f);
    // Stays unsmoothed and is what the merge passes measure against. Comparing with the work path
    // instead would let small deviations add up from merge to merge.
    GSDrawingPath reference(work);
    if (reference.Count() != work.Count())
        return 1;

    GSDrawingPath run;
    GSDrawingPath curves;
    std::int64_t index = 0;
    while (index < work.Count()) {
        std::int64_t runStart = 0;
        std::int16_t hasPrev = 0;
        std::int16_t hasNext = 0;
        std::int64_t next = work.ExtractRun(index, onlySelected, true, run, runStart, &hasPrev, &hasNext);
        // An empty run is the sign that no further run exists.
        if (run.IsEmpty())
            break;
        // A run that cannot be smoothed keeps its lines. The step of at least one point makes sure
        // that the loop ends.
        if (SmoothRun(tolerance, tension, (flags & 4) != 0, hasPrev, hasNext, run, curves) != 0) {
            index = std::max(next, index + 1);
            continue;
        }
        // The run's points runStart..last give way to the smoothed segments; each inserted anchor
        // keeps the selection of the point it replaces, the first one its type too.
        const std::int64_t last = work.PreviousAnchor(next);
        // The run's own points are all line ends after the first, so they lie side by side without
        // control points: runStart 4 and last 7 make 4 points. The neighbours are not counted and
        // stay in the path.
        const std::int64_t removed = last - runStart + 1;
        // The old kinds are needed after RemovePoints has dropped them, so they are copied first.
        GSPathKinds oldKinds;
        if (oldKinds.InsertElements(0, work.kinds.Data() + runStart, removed) != 0)
            return 1;
        std::int64_t anchor = 0;
        // anchor counts the anchors of curves in step with the old points. Control points are
        // skipped, as they have no counterpart among the old kinds.
        for (std::int64_t k = 0; k < curves.Count(); ++k) {
            if (!curves.IsAnchor(k))
                continue;
            std::uint8_t own = anchor < removed ? oldKinds[anchor] : 0;
            std::uint8_t kind =
                static_cast<std::uint8_t>((curves.kinds[k] & ~VPTSelected) | (own & VPTSelected));
            // SmoothRun starts its result with a move point. Left like that, a run in the middle
            // of a subpath would cut the subpath in two, so the first anchor gets the old type
            // back.
            if (k == 0)
                kind = static_cast<std::uint8_t>(EndKind(own & VPTTypeMask) | (kind & kHighBits));
            curves.kinds[k] = kind;
            ++anchor;
        }
        work.RemovePoints(runStart, removed);
        if (work.InsertPath(curves, runStart) != 0)
            return 1;
        if (curves.hasCurves)
            work.hasCurves = 1;
        // Go on at the anchor that followed the run.
        index = std::max(next - removed + curves.Count(), index + 1);
    }

    // Entry j is the index in reference of the point that anchor j of work stands for. The lists
    // match at first because smoothing keeps one anchor for each old one; a merge drops the entry
    // of the anchor it removes.
    GSDynaArray<long long> starts;
    for (std::int64_t i = 0; i < reference.Count(); i = reference.NextAnchor(i))
        if (starts.InsertElements(starts.Count(), reinterpret_cast<const long long*>(&i), 1) != 0)
            return 1;
    // One pass at full tolerance with flag 8, otherwise four with a growing one.
    if (flags & 8) {
        work.MergeSegmentsPass(reference, tolerance, flags, starts);
    } else {
        // A tolerance of 2 gives passes at 0.5, 1, 1.5 and 2, so the joints that fit best are
        // merged before looser ones can use up their neighbours.
        for (int pass = 1; pass <= 4; ++pass)
            work.MergeSegmentsPass(reference, tolerance * static_cast<float>(pass) / 4.0f, flags, starts);
    }
    // out is written only here, so the failures above leave it as it was.
    if (out.Assign(work) != 0)
        return 1;
    // The indices handed out refer to the path after the removal of short segments, which can
    // differ from those of the path smoothed.
    if (segmentStarts)
        *segmentStarts = starts;
    return 0;
}

template <class T>
void GSDrawingPath<T>::MergeSegmentsPass(const GSDrawingPath& reference, float tolerance, std::int32_t flags,
                                         GSDynaArray<long long>& starts)
{
    // Walks the anchors and tries at each joint to replace the segments before and behind it by
    // one cubic. The anchor goes only if that cubic and the matching stretch of reference lie
    // within the tolerance of each other.
    const bool onlySelected = (flags & 1) != 0;
    const bool keepFirst = (flags & 3) == 3;
    const float t2 = tolerance * tolerance;
    // The anchor list position j of anchor i, and whether the anchor before was unselected.
    std::int64_t j = 0;
    // Starts as true so that the first anchor is treated like one behind an unselected anchor.
    bool afterUnselected = true;
    std::int64_t previous = -1;
    std::int64_t i = 0;
    while (i < Count()) {
        const std::uint8_t type = kinds[i] & VPTTypeMask;
        const bool isSelected = (kinds[i] & VPTSelected) != 0;
        // A joint needs a segment on both sides: it is neither a subpath's start nor its end. The
        // tests of previous and j also keep starts[j - 1] and points[previous] in range.
        const bool joint = type != VPTMoveTo && i + 1 < Count() &&
                           (kinds[i + 1] & VPTTypeMask) != VPTMoveTo && previous >= 0 && j >= 1;
        bool eligible = joint && (!onlySelected || isSelected);
        if (eligible && keepFirst && afterUnselected)
            eligible = false;
        if (eligible) {
            const std::int64_t next = NextAnchor(i);
            const bool firstIsCubic = IsCurveEnd(*this, i);
            const bool secondIsCubic = StartsCubic(*this, i);
            if (next >= Count()) {
                eligible = false;
            } else {
                GSBezier joined;
                FPoint firstLine[2] = {points[previous], points[i]};
                FPoint secondLine[2] = {points[i], points[next]};
                if (firstIsCubic && secondIsCubic)
                    JoinCubics(joined, CubicAt(*this, previous), CubicAt(*this, i), -1.0f);
                else if (firstIsCubic)
                    JoinCubicAndLine(joined, CubicAt(*this, previous), secondLine, -1.0f);
                else if (secondIsCubic)
                    JoinLineAndCubic(joined, firstLine, CubicAt(*this, i), -1.0f);
                else
                    JoinLines(joined, firstLine, secondLine, -1.0f);
                // The stretch of reference covered by both segments: from the anchor before the
                // joint to the one behind it, including all points that earlier merges have
                // dropped in between.
                const std::int64_t o = starts[j - 1];
                const std::int64_t e = starts[j + 1];
                bool near = true;
                // First direction: each reference anchor strictly inside the stretch must lie near
                // the joined cubic, so that no old corner is cut off too far.
                for (std::int64_t r = reference.NextAnchor(o); near && r < e; r = reference.NextAnchor(r))
                    near = joined.DistanceSquaredTo(reference.points[r]) <= t2;
                if (near) {
                    // Second direction: points along the cubic must lie near the reference, which
                    // catches a cubic that bulges out between the anchors. A stretch of 3 indices
                    // is tested at 1/12 to 11/12; a stretch of 1 would give 4 and is raised to 8
                    // steps.
                    std::int64_t N = 4 * (e - o);
                    if (N < 5)
                        N = 8;
                    for (std::int64_t k = 1; near && k < N; ++k)
                        near = reference.IsNearRange(
                                   tolerance, o, e,
                                   joined.PointAt(static_cast<float>(k) / static_cast<float>(N))) != 0;
                }
                if (near) {
                    // The joined segment ends where the second one did, so its end takes over that
                    // anchor's selection. It is read before the removal shifts the points.
                    const std::uint8_t nextSelected = kinds[next] & VPTSelected;
                    // A first cubic is changed in place and only the second segment's points are
                    // removed.
                    if (firstIsCubic) {
                        points[previous + 1] = joined.P1();
                        points[previous + 2] = joined.P2();
                        points[i] = joined.P3();
                        kinds[i] = static_cast<std::uint8_t>((kinds[i] & ~VPTSelected) | nextSelected);
                        RemovePoints(i + 1, next - i);
                    } else {
                        // A first line has no control points to reuse, so both end points go and a
                        // whole cubic is inserted behind previous. Its end lies at previous + 3,
                        // as in the other case.
                        RemovePoints(i, next - i + 1);
                        if (InsertCurve(joined.P1(), joined.P2(), joined.P3(), previous + 1) == 0)
                            kinds[previous + 3] =
                                static_cast<std::uint8_t>(kinds[previous + 3] | nextSelected);
                    }
                    hasCurves = 1;
                    // With starts 0, 1, 2, 3 and j = 1 this leaves 0, 2, 3. The next try at the
                    // same j covers reference 0 to 3 and so tests the dropped point 1 again along
                    // with point 2.
                    starts.RemoveRange(j, 1);
                    // Try the joined segment's end anchor again.
                    i = previous + 3;
                    continue;
                }
            }
        }
        // The next anchor counts as the first after an unselected one (or a subpath start).
        afterUnselected = !isSelected || type == VPTMoveTo;
        previous = i;
        ++j;
        i = NextAnchor(i);
    }
}

template <class T> void GSDrawingPath<T>::RemoveShortSegments(float limit)
{
    // Lines must be shorter than the limit, while cubics may equal it. A limit of 0 thus keeps all
    // lines and removes only cubics whose four points coincide.
    const float l2 = limit * limit;
    std::int64_t i = 0;
    while (i < Count()) {
        if (StartsLine(*this, i) && Distance2(points[i], points[i + 1]) < l2) {
            // A point generated on a curve and a corner at the same place (a polygon through both
            // copies of a point): the corner stays, so that no refitted curve runs across it. The
            // kept point takes its marks and, unless it starts the subpath, its exact position.
            if ((kinds[i] & VPTInserted) && !(kinds[i + 1] & VPTInserted)) {
                // The kept point retains its own type and index bits, so the path's structure does
                // not change; all other bits come from the corner.
                const std::uint8_t low = VPTTypeMask | VPTIndexMask;
                kinds[i] = static_cast<std::uint8_t>((kinds[i] & low) | (kinds[i + 1] & ~low));
                if ((kinds[i] & VPTTypeMask) != VPTMoveTo)
                    points[i] = points[i + 1];
            }
            // i stays where it is, so the kept point is compared with the next one too and a whole
            // cluster shrinks to one point.
            RemovePoints(i + 1, 1);
            continue;
        }
        // Ends that coincide are not enough: a loop that returns to its start has long handles and
        // must stay.
        if (StartsCubic(*this, i) && Distance2(points[i], points[i + 3]) <= l2 &&
            Distance2(points[i], points[i + 1]) <= l2 && Distance2(points[i + 3], points[i + 2]) <= l2) {
            RemovePoints(i + 1, 3);
            continue;
        }
        i = NextAnchor(i);
    }
}

// ==== deleting anchors ===============================================================================

template <class T> std::int64_t GSDrawingPath<T>::DeleteAnchor(std::int64_t index, float ratio)
{
    // A control point cannot be deleted by itself; the path and the index stay unchanged.
    if (!IsAnchor(index))
        return index;
    // A ratio of 0 or more replaces the two segments at the anchor by one fitted cubic. A negative
    // one fits nothing and closes the gap with the handles that are there. At a subpath's start or
    // end the ratio plays no part.
    const bool fit = ratio >= 0.0f;
    const std::uint8_t type = kinds[index] & VPTTypeMask;
    const bool lastPoint = index == Count() - 1;
    // The end of the path is treated as if a new subpath followed.
    const std::uint8_t nextType = lastPoint ? VPTMoveTo : (kinds[index + 1] & VPTTypeMask);
    const std::int64_t previous = PreviousAnchor(index);

    if (type == VPTMoveTo) {
        const std::int64_t start = index;
        const std::int64_t last = SubpathLast(*this, start);
        const std::int64_t next = NextAnchor(start);
        // A subpath of a single point disappears altogether.
        if (last == start || next > last) {
            RemovePoints(start, 1);
            return start;
        }
        const bool closed = SamePoint(points[start], points[last]);
        const bool firstIsCubic = StartsCubic(*this, start);
        const std::int64_t firstCount = next - start;
        // The handle that arrives at the next anchor is saved before its segment is removed,
        // because that anchor becomes the new start.
        const FPoint removedHandle = firstIsCubic ? points[start + 2] : FPoint{};
        // A closed subpath of one segment has no other anchor to start from, so all of it goes.
        if (closed && next == last) {
            RemovePoints(start, last - start + 1);
            return start;
        }
        // The start's slot keeps its move type and takes over position and selection of the next
        // anchor; then the first segment's points are removed, one for a line or three for a
        // cubic.
        points[start] = points[next];
        kinds[start] = static_cast<std::uint8_t>((kinds[start] & ~VPTSelected) | (kinds[next] & VPTSelected));
        RemovePoints(start + 1, firstCount);
        const std::int64_t newLast = last - firstCount;
        // An open subpath at the end of the path keeps the saved handle in startHandle, relative
        // to the new start. After a removed line there is none to keep.
        if (!closed) {
            if (newLast == Count() - 1) {
                startHandle = firstIsCubic ? FPoint{removedHandle.x - points[start].x,
                                                    removedHandle.y - points[start].y}
                                           : kUnsetPoint;
            }
            return start;
        }
        // Closed: the closing point follows the new start.
        points[newLast] = points[start];
        kinds[newLast] = static_cast<std::uint8_t>(kinds[newLast] & ~VPTSelected);
        // The closing segment now ends at the new start. If it is a cubic, it takes the removed
        // segment's last handle, or a handle of length zero if that segment was a line.
        if (IsCurveEnd(*this, newLast)) {
            points[newLast - 1] = firstIsCubic ? removedHandle : points[start];
        } else if (firstIsCubic) {
            // A closing line has no place for the saved handle, so it is turned into a cubic whose
            // first control point lies on its start. The closing point's other marks are carried
            // over.
            const std::int64_t before = PreviousAnchor(newLast);
            const std::uint8_t high = kinds[newLast] & kHighBits;
            RemovePoints(newLast, 1);
            if (InsertCurve(points[before], removedHandle, points[start], newLast) == 0)
                kinds[newLast + 2] = static_cast<std::uint8_t>(kinds[newLast + 2] | high);
        }
        return start;
    }

    if (type == VPTLineTo || type == 3) {
        if (lastPoint) {
            RemovePoints(index, 1);
            endHandle = kUnsetPoint;
            return index;
        }
        // A cubic follows the line. With a fit its points are overwritten before the anchor is
        // removed, so its end moves from index + 3 to index + 2. Without one, the cubic keeps its
        // handles and simply starts at the previous anchor.
        if (nextType == VPTCurveTo && StartsCubic(*this, index)) {
            if (fit) {
                GSBezier joined;
                FPoint line[2] = {points[previous], points[index]};
                JoinLineAndCubic(joined, line, CubicAt(*this, index), ratio);
                points[index + 1] = joined.P1();
                points[index + 2] = joined.P2();
                points[index + 3] = joined.P3();
                RemovePoints(index, 1);
                return index + 2;
            }
            RemovePoints(index, 1);
            return index;
        }
        if (nextType == VPTLineTo || nextType == 3) {
            // Two lines become one cubic, which needs new points: both line ends are removed and
            // three points inserted. The second line's marks are saved first. If the insertion
            // fails, a plain line to the same end is put in.
            if (fit) {
                GSBezier joined;
                FPoint first[2] = {points[previous], points[index]};
                FPoint second[2] = {points[index], points[index + 1]};
                JoinLines(joined, first, second, ratio);
                const std::uint8_t high = kinds[index + 1] & kHighBits;
                RemovePoints(index, 2);
                if (InsertCurve(joined.P1(), joined.P2(), joined.P3(), index) == 0) {
                    kinds[index + 2] = static_cast<std::uint8_t>(kinds[index + 2] | high);
                    return index + 2;
                }
                (void)AddLinePoint(joined.P3(), index, high);
                return index;
            }
            RemovePoints(index, 1);
            return index;
        }
        RemovePoints(index, 1);
        return index;
    }

    // The end point of a cubic.
    if (lastPoint || nextType == VPTMoveTo) {
        const std::int64_t start = index - 3;
        // At the end of the path the removed cubic's first handle is kept in endHandle, relative
        // to the anchor that is now last. It is dropped when that anchor ends a line.
        if (lastPoint) {
            const bool fromLine = start > 0 && (kinds[start] & VPTTypeMask) == VPTLineTo;
            endHandle = fromLine ? kUnsetPoint
                                 : FPoint{points[index - 2].x - points[start].x,
                                          points[index - 2].y - points[start].y};
        }
        RemovePoints(index - 2, 3);
        return index - 2;
    }
    if (nextType == VPTCurveTo && StartsCubic(*this, index)) {
        if (fit) {
            GSBezier joined;
            JoinCubics(joined, CubicAt(*this, index - 3), CubicAt(*this, index), ratio);
            points[index - 2] = joined.P1();
            points[index - 1] = joined.P2();
            points[index] = joined.P3();
            // The joined cubic ends at the second cubic's end, so it takes that point's kind, with
            // its marks, before the three points are removed.
            kinds[index] = kinds[index + 3];
            RemovePoints(index + 1, 3);
            return index;
        }
        // Removes the anchor and the handles on both sides of it. For index 3, points 2, 3 and 4
        // go, and the outer handles 1 and 5 form one cubic with the ends 0 and 6.
        RemovePoints(index - 1, 3);
        return index;
    }
    // A line follows the cubic.
    if (fit) {
        GSBezier joined;
        FPoint line[2] = {points[index], points[index + 1]};
        JoinCubicAndLine(joined, CubicAt(*this, index - 3), line, ratio);
        points[index - 2] = joined.P1();
        points[index - 1] = joined.P2();
        points[index] = joined.P3();
    } else {
        // Both handles stay as they are and only the cubic's end moves to the end of the line.
        points[index] = points[index + 1];
    }
    // The end keeps the marks of the line's end point except for the selection.
    kinds[index] = static_cast<std::uint8_t>(kCurveKind2 | (kinds[index + 1] & kHighBits & ~VPTSelected));
    RemovePoints(index + 1, 1);
    return index;
}

template <class T> std::int64_t GSDrawingPath<T>::DeleteAnchorRange(std::int64_t first, std::int64_t last)
{
    // Deletes from the back, because a removal shifts the points behind it while those further in
    // front keep their indices. No cubics are fitted, and the index returned is that of the
    // deletion at first.
    std::int64_t result = first;
    if (last >= first) {
        for (std::int64_t i = last; i >= first; --i)
            result = DeleteAnchor(i, -1.0f);
        return result;
    }
    // The range wraps within a closed subpath: its tail from first, then its head up to last (the
    // head lies before first, so its indices stay valid).
    std::int64_t lastStart = SubpathStart(*this, last);
    (void)DeleteAnchorRange(first, SubpathLast(*this, first));
    // lastStart is not greater than last, so this call takes the direct way above and does not
    // wrap again.
    return DeleteAnchorRange(lastStart, last);
}

// ==== refitting inserted runs ========================================================================

template <class T> void GSDrawingPath<T>::RefitInsertedRuns(GSDrawingPath& work, float tolerance)
{
    // Coinciding points are removed first, so that the end directions taken below come from points
    // that lie apart.
    RemoveShortSegments(1e-4f);
    for (std::int64_t i = 0; i < Count(); ++i)
        if (IsAnchor(i))
            kinds[i] = static_cast<std::uint8_t>(kinds[i] & ~VPTSelected);
    const double limit = static_cast<double>(tolerance) * tolerance;
    // Works from the back, so a replaced run does not shift the points still to be visited.
    std::int64_t a = Count() - 1;
    while (a > 0) {
        // A run needs a fixed point behind it, so the path's last point is never refitted, even if
        // it is marked.
        if (!(kinds[a] & VPTInserted) || a + 1 >= Count()) {
            --a;
            continue;
        }
        std::int64_t j = a;
        while (j >= 0 && (kinds[j] & VPTInserted))
            --j;
        // A run that reaches the start of the path has no fixed point in front, and nothing is
        // left before it.
        if (j < 0)
            return;
        work.Clear();
        auto unit = [](FPoint from, FPoint to) {
            return UnitVector(static_cast<double>(to.x) - from.x, static_cast<double>(to.y) - from.y);
        };
        // Both directions point into the run: from the fixed point j to the first inserted point,
        // and from the fixed point a + 1 back to the last.
        GSTPoint<double> t1 = unit(points[j], points[j + 1]);
        GSTPoint<double> t2 = unit(points[a + 1], points[a]);
        if (FitCubicToPoints(work, points.Data(), j, a + 1, t1, t2, limit) == 0 && work.Count() >= 2) {
            // The fitted segments go in behind the run first, so that a failed insertion leaves
            // the run as it was.
            const std::uint8_t endHigh = kinds[a + 1] & (VPTCarried | VPTKnot);
            // The first fitted point is point j, which is already in the path, so it is left out:
            // one cubic of 4 points gives n = 3.
            const std::int64_t n = work.Count() - 1;
            if (kinds.InsertElements(a + 2, work.kinds.Data() + 1, n) == 0) {
                // If the points cannot be inserted, the kinds put in just before are taken out
                // again, so that both arrays keep the same length.
                if (points.InsertElements(a + 2, work.points.Data() + 1, n) != 0) {
                    kinds.RemoveRange(a + 2, n);
                } else {
                    // The last fitted point replaces the old one at a + 1 and takes its marks.
                    // With j = 2, a = 7 and n = 3, the new points go to 9 to 11, point 11 gets the
                    // marks, and then the old points 3 to 8 are removed.
                    kinds[a + 1 + n] = static_cast<std::uint8_t>(kinds[a + 1 + n] | endHigh);
                    RemovePoints(j + 1, a + 1 - j);
                    if (work.hasCurves)
                        hasCurves = 1;
                }
            }
        }
        a = j;
    }
}

// The member templates are defined in this source file, so the float versions are instantiated
// here for use elsewhere. A changed signature has to be changed here too.
template GSStatus FPath::SmoothPath(float, float, std::int32_t, FPath&, GSDynaArray<long long>*) const;
template std::int64_t FPath::ExtractRun(std::int64_t, bool, bool, FPath&, std::int64_t&, std::int16_t*,
                                        std::int16_t*) const;
template void FPath::MergeSegmentsPass(const FPath&, float, std::int32_t, GSDynaArray<long long>&);
template void FPath::RemoveShortSegments(float);
template std::int64_t FPath::DeleteAnchor(std::int64_t, float);
template std::int64_t FPath::DeleteAnchorRange(std::int64_t, std::int64_t);
template void FPath::RefitInsertedRuns(FPath&, float);

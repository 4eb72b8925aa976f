// The curve work behind the mesh operations: outlines into one-cell meshes, corners fitted onto an
// outline, straight edges, transforming and replacing curve points, making two curves
// segment-compatible and inserting crossing curves so that every anchor becomes a knot.

#include "geometry/mesh/GSBezierMesh.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;

// ==== outline to mesh ================================================================================

void PrepareOutline(GSBezierMesh&, FPath& out, const FPath& path, bool smooth, const GSDrawingMatrix& matrix)
{
    // Failures up to the smoothing step are reported through an empty outline, not a status: a
    // failed copy, fewer than three points, any number of move-tos other than one, or a failed
    // curve fit all end in Clear().
    if (out.Assign(path) != 0) {
        out.Clear();
        return;
    }
    GSSubpathCounts starts;
    // With several subpaths only the first is kept; the rest are dropped without an error.
    if (out.GetSubpathStarts(starts) > 1)
        out = path.ExtractSubpath(0);
    if (out.Count() < 3) {
        out.Clear();
        return;
    }
    std::int64_t moves = 0;
    for (std::int64_t i = 0; i < out.Count(); ++i)
        if (out.TypeAt(i) == VPTMoveTo)
            ++moves;
    if (moves != 1) {
        out.Clear();
        return;
    }
    // The transform comes before the fit, so the fixed 2.0 arguments apply to transformed
    // coordinates and do not depend on the scale in the matrix.
    out.Transform(matrix);
    if (smooth && out.FitCurvesToLineRuns(false, 2.0f, 2.0f, 0) != 0) {
        out.Clear();
        return;
    }
    (void)out.CloseSubpath(0, 0);
}

// Measures every drawn segment against the four anchors of mesh.rect and keeps, for each anchor,
// the start index of the nearest segment and the parameter on it. The four searches are
// independent, so two corners may land on the same segment. When the outline has no segment to
// test, corners and parameters keep whatever the caller had in them.
void FitOutlineCorners(GSBezierMesh& mesh, const FPath& outline, std::int64_t* corners, float* parameters)
{
    FPoint reference[4];
    float best[4];
    for (int k = 0; k < 4; ++k) {
        reference[k] = RectangleAnchor(mesh.rect, k);
        best[k] = 3.4028235e38f;
    }
    for (std::int64_t a = 0; a + 1 < outline.Count(); a = outline.NextAnchor(a)) {
        // A point followed by a move-to starts no segment; measuring from it would bridge two
        // subpaths.
        if (outline.TypeAt(a + 1) == VPTMoveTo)
            continue;
        for (int k = 3; k >= 0; --k) {
            // The search overwrites q with the point it found, so each call gets a fresh copy and
            // reference[k] stays intact for the distance and for later segments.
            FPoint q = reference[k];
            float t = NearestPointOnSegment(outline, a, q, 0.5f);
            float d = gs::path::Distance2(q, reference[k]);
            if (d < best[k]) {
                best[k] = d;
                corners[k] = a;
                // Parameters close to an end snap to the anchor: 0.03 becomes 0 and 0.97 becomes
                // 1. SplitOutlineAtCorners then reuses that anchor and does not cut off a sliver.
                // best[k] still holds the distance of the unsnapped point.
                parameters[k] = t <= 0.04f ? 0.0f : (t >= 0.96f ? 1.0f : t);
            }
        }
    }
}

// Corners are fitted only when exactly one subpath is left. After a failed preparation the mesh
// keeps its former outlineCorners and parameters, so callers have to look at the returned outline
// before using them.
FPath& SetOutlineFromPath(GSBezierMesh& mesh, FPath& out, const FPath& path, bool smooth,
                          const GSDrawingMatrix& matrix)
{
    PrepareOutline(mesh, out, path, smooth, matrix);
    GSSubpathCounts starts;
    if (out.GetSubpathStarts(starts) == 1)
        FitOutlineCorners(mesh, out, mesh.outlineCorners, mesh.outlineCornerParameters);
    return out;
}

// Cuts the closed outline into one subpath per side, then rotates and if necessary reverses it so
// that corner 0 comes first and the sides follow clockwise. On success, corners holds the index of
// the move-to that starts each side. A status of 1 can come after some cuts were already made, so
// the outline is then not in its original state.
GSStatus SplitOutlineAtCorners(FPath& outline, std::int64_t* corners, float* parameters)
{
    for (int i = 3; i >= 0; --i) {
        std::int64_t a = corners[i];
        float x = parameters[i];
        std::int64_t inserted = 0;
        std::int64_t corner = a;
        if (std::fabs(x) < 1e-5f) {
            corner = a;
        } else if (std::fabs(x - 1.0f) < 1e-5f) {
            // The end of a segment is the same place as parameter 0 at the next anchor. Storing it
            // in that form lets the index comparison below order it against corners recorded at
            // that anchor.
            corner = outline.NextAnchor(a);
            corners[i] = corner;
            parameters[i] = 0.0f;
        } else {
            std::int32_t kind = 0;
            corner = outline.SplitSegmentAt(a, x, kind);
            if (kind < 0)
                return 1;
            // This has to match the number of points the split added, because the index shift
            // below is built on it.
            inserted = kind == 1 ? 1 : (kind == 3 ? 3 : 0);
        }
        if (corner < 0 || corner >= outline.Count())
            return 1;
        // A move-to copy of the corner ends one side and starts the next.
        if (outline.kinds.InsertAt(corner + 1, VPTMoveTo) != 0)
            return 1;
        // kinds and points are parallel arrays. If the second insertion fails, the first is undone
        // so that their lengths stay equal.
        if (outline.points.InsertAt(corner + 1, outline.points[corner]) != 0) {
            outline.kinds.RemoveAt(corner + 1);
            return 1;
        }
        const std::int64_t ci = corners[i];
        const float pi = parameters[i];
        // The shift covers everything at or behind the cut, including corner i itself, which
        // thereby moves to the new move-to. For a cubic starting at index 0 and cut at 0.5, three
        // points are added, the corner lies at 3, its copy at 4, and 0 + 3 + 1 gives 4.
        for (int j = 0; j < 4; ++j)
            if (corners[j] > ci || (corners[j] == ci && parameters[j] >= pi))
                corners[j] += inserted + 1;
    }
    // The outline starts at corner 0: the points in front of it (after the first, which the
    // closed outline repeats at its end) go behind the end.
    const std::int64_t c0 = corners[0];
    // With 20 points and corner 0 at index 5, points 1 to 4 are appended and points 0 to 4 are
    // then removed, which leaves 19.
    if (c0 > 1) {
        const std::int64_t moved = c0 - 1;
        std::int64_t at = outline.Count();
        if (outline.kinds.InsertElements(at, outline.kinds.Data() + 1, moved) != 0)
            return 1;
        if (outline.points.InsertElements(at, outline.points.Data() + 1, moved) != 0) {
            outline.kinds.RemoveRange(at, moved);
            return 1;
        }
    }
    if (c0 > 0)
        outline.RemovePoints(0, c0);
    const std::int64_t count = outline.Count();
    // Indices follow the rotation, wrapping by the new count. In the 19-point case, a corner that
    // was at 2 becomes 2 - 5 + 19 = 16, which is where its appended copy now lies.
    for (int j = 1; j < 4; ++j) {
        corners[j] -= c0;
        if (corners[j] < 0)
            corners[j] += count;
    }
    corners[0] = 0;
    // An outline that ran counter-clockwise on screen (top-left, bottom-left, ...) is reversed.
    if (corners[3] < corners[1]) {
        FPath reversed;
        if (outline.AppendReversed(reversed, false) != 0 || outline.Assign(reversed) != 0)
            return 1;
        // In the reversed path a side begins at the point that used to end the side before it.
        // That point, c - 1, lands at count - c: with 19 points, corner 14 becomes 5. Corner 0
        // would map to count itself and wraps back to 0.
        for (int j = 0; j < 4; ++j) {
            corners[j] = count - corners[j];
            if (corners[j] == count)
                corners[j] = 0;
        }
    }
    return 0;
}

// Expects the four subpaths in the clockwise order that SplitOutlineAtCorners leaves. Bottom and
// left are reversed so that both row curves run left to right and both column curves top to
// bottom; otherwise opposite curves would run against each other.
GSStatus BuildFromOutlineSides(GSBezierMesh& mesh, const FPath& sides)
{
    FPath top = sides.ExtractSubpath(0);
    FPath right = sides.ExtractSubpath(1);
    FPath bottom = sides.ExtractSubpath(2).Reversed();
    FPath left = sides.ExtractSubpath(3).Reversed();
    // The order of the appends fixes the grid: top before bottom among the rows, left before right
    // among the columns.
    if (AppendCurve(mesh.rowCurves, top) != 0 || AppendCurve(mesh.rowCurves, bottom) != 0 ||
        AppendCurve(mesh.columnCurves, left) != 0 || AppendCurve(mesh.columnCurves, right) != 0)
        return 1;
    mesh.gridValid = mesh.IsGridValid(mesh.rowCurves, mesh.columnCurves);
    mesh.UpdatePositions();
    return 0;
}

GSStatus AppendStraightEdge(const GSTRect<float>& rect, std::int32_t fromAnchor, std::int32_t toAnchor,
                            FPath& path)
{
    FPoint a = RectangleAnchor(rect, fromAnchor);
    FPoint b = RectangleAnchor(rect, toAnchor);
    GSBezier edge = GSBezier::FromLine(a, b);
    std::int64_t start = path.Count();
    if (path.MoveTo(a) != 0 || path.CurveTo(edge.P1(), edge.P2(), b) != 0)
        return 1;
    // The edge is one move-to plus the three points of a cubic, so its ends are at start and start
    // + 3. The knot bit is added with OR to keep the point type stored in the same byte.
    path.kinds[start] = static_cast<std::uint8_t>(path.kinds[start] | kMeshKnot);
    path.kinds[start + 3] = static_cast<std::uint8_t>(path.kinds[start + 3] | kMeshKnot);
    return 0;
}

// ==== mesh curves ====================================================================================

void TransformCurves(const GSDrawingMatrix& matrix, GSBezierMeshEntries& list)
{
    for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
        GSBezierMeshEntry& entry = list.ElementAt(i);
        entry.curve.Transform(matrix);
        // Segment lengths do not survive a general matrix, so the stored length is marked stale
        // with -1 before the lengths are measured again.
        entry.knotFlag = 1;
        entry.length = -1.0f;
        entry.UpdateSegmentLengths();
    }
}

// Takes one subpath per curve, all rows first and then all columns, each with the same number of
// points as the curve it replaces. Only coordinates are copied: the curve keeps its own point
// types and knot bits, whatever the path has there.
std::int16_t SetCurvePointsFromPath(GSBezierMesh& mesh, const FPath& path)
{
    GSSubpathCounts starts;
    std::int64_t n = path.GetSubpathStarts(starts);
    if (n != mesh.rowPositions.Count() + mesh.columnPositions.Count() ||
        n != mesh.RowCount() + mesh.ColumnCount())
        return 1;
    for (std::int64_t s = 0; s < n; ++s) {
        GSBezierMeshEntry& entry = s < mesh.RowCount() ? mesh.rowCurves.ElementAt(s)
                                                       : mesh.columnCurves.ElementAt(s - mesh.RowCount());
        std::int64_t count = starts[s + 1] - starts[s];
        if (count != entry.curve.Count())
            return 1;
        for (std::int64_t i = 0; i < count; ++i)
            entry.curve.points[i] = path.points[starts[s] + i];
    }
    return 0;
}

// ==== compatible curves ==============================================================================

void MatchSegments(FPath& a, const GSDynaArray<float>& fa, float la, FPath& b, const GSDynaArray<float>& fb,
                   float lb, float tolerance)
{
    // Walks both curves together, i and j being the current anchors and ta and tb the length
    // fractions at which their current segments end. Whichever segment ends first forces a split
    // in the other curve. With fractions 0.5, 0.5 against 0.3, 0.7, the first curve is split at
    // 0.3 and the second at 0.5, so both end up with three segments.
    std::int64_t i = 0, j = 0;
    std::int64_t ka = 0, kb = 0;
    float ta = fa.Count() > 0 ? fa[0] : 1.0f;
    float tb = fb.Count() > 0 ? fb[0] : 1.0f;
    // Each round moves at least one of the two curves on by a segment.
    const std::int64_t rounds = 4 * (a.Count() + b.Count()) + 8;
    for (std::int64_t round = 0; round < rounds; ++round) {
        std::int64_t nextI = a.NextAnchor(i);
        std::int64_t nextJ = b.NextAnchor(j);
        if (nextI >= a.Count() || nextJ >= b.Count()) {
            // One curve is at its end: the longer one is cut to the other's point count.
            if (a.Count() > b.Count())
                a.RemovePoints(b.Count(), a.Count() - b.Count());
            else if (b.Count() > a.Count())
                b.RemovePoints(a.Count(), b.Count() - a.Count());
            return;
        }
        const bool cubicA = a.TypeAt(i + 1) == VPTCurveTo;
        const bool cubicB = b.TypeAt(j + 1) == VPTCurveTo;
        if (cubicA != cubicB) {
            FPath& line = cubicA ? b : a;
            std::int64_t end = cubicA ? nextJ : nextI;
            // Raising a line to a cubic moves its end point to a new index, so the knot bit is
            // read beforehand and set again at the index returned. No anchor advances here; the
            // next round sees two cubics.
            const bool knot = (line.KindAt(end) & kMeshKnot) != 0;
            std::int64_t newEnd = line.LineToCubic(end);
            if (knot)
                line.kinds[newEnd] = static_cast<std::uint8_t>(line.kinds[newEnd] | kMeshKnot);
            continue;
        }
        // Ends within the tolerance count as the same place, so both curves step on without a
        // split that would leave a tiny segment.
        if (std::fabs(ta - tb) <= tolerance) {
            i = nextI;
            j = nextJ;
            if (++ka < fa.Count())
                ta += fa[ka];
            if (++kb < fb.Count())
                tb += fb[kb];
        } else if (tb <= ta) {
            // The second curve's segment ends first, so the first curve is split to match. After a
            // split i moves only to the new anchor, and ta stays as it is because the rest of that
            // segment still ends there.
            if (b.SplitLikeSegment(lb, j, a, la, i))
                i = a.NextAnchor(i);
            j = nextJ;
            if (++kb < fb.Count())
                tb += fb[kb];
        } else {
            if (a.SplitLikeSegment(la, i, b, lb, j))
                j = b.NextAnchor(j);
            i = nextI;
            if (++ka < fa.Count())
                ta += fa[ka];
        }
    }
}

namespace {

// Appends the work curve's points after its first; a move-to at the first point when out is
// empty. The last point becomes a knot.
void AppendSpan(FPath& out, const FPath& work)
{
    if (work.IsEmpty())
        return;
    if (out.IsEmpty())
        (void)out.MoveTo(work.points[0]);
    std::int64_t at = out.Count();
    // The first point of the work curve is already in out as the end of the previous span, so
    // copying starts at index 1. A failed insertion of points takes the kinds back out.
    if (work.Count() > 1 && out.kinds.InsertElements(at, work.kinds.Data() + 1, work.Count() - 1) == 0 &&
        out.points.InsertElements(at, work.points.Data() + 1, work.Count() - 1) != 0)
        out.kinds.RemoveRange(at, work.Count() - 1);
    out.UpdateHasCurves();
    std::int64_t last = out.Count() - 1;
    out.kinds[last] = static_cast<std::uint8_t>(out.kinds[last] | kMeshKnot);
}

} // namespace

// Works span by span between corresponding knots, so a knot of one curve stays paired with the
// same knot of the other and only the anchors between them are matched. Spans beyond the shorter
// knot list are left out, and with fewer than two knots on either curve both results stay empty.
void MakeCompatible(GSBezierMeshEntry& a, GSBezierMeshEntry& b, float tolerance, FPath& outA, FPath& outB)
{
    outA.Clear();
    outB.Clear();
    GSBezierMesh::KnotEnumerator ea(&a);
    GSBezierMesh::KnotEnumerator eb(&b);
    std::int64_t ka = ea.Next();
    std::int64_t kb = eb.Next();
    for (;;) {
        std::int64_t na = ea.Next();
        std::int64_t nb = eb.Next();
        if (ka < 0 || kb < 0 || na < 0 || nb < 0)
            break;
        GSBezierMeshEntry workA;
        GSBezierMeshEntry workB;
        if (workA.curve.MoveTo(a.curve.points[ka]) != 0 || workB.curve.MoveTo(b.curve.points[kb]) != 0)
            break;
        a.curve.CopyRangeTo(ka + 1, na, workA.curve, -1);
        b.curve.CopyRangeTo(kb + 1, nb, workB.curve, -1);
        // The lengths are measured on the copied span alone, so the fractions given to
        // MatchSegments run from 0 to 1 within that span, not along the whole curve.
        workA.UpdateSegmentLengths();
        workB.UpdateSegmentLengths();
        MatchSegments(workA.curve, workA.segmentFractions, workA.length, workB.curve, workB.segmentFractions,
                      workB.length, tolerance);
        AppendSpan(outA, workA.curve);
        AppendSpan(outB, workB.curve);
        ka = na;
        kb = nb;
    }
    // AppendSpan marks only the end of each span, so the very first knot is set here.
    for (FPath* out : {&outA, &outB})
        if (!out->IsEmpty())
            out->kinds[0] = static_cast<std::uint8_t>(out->kinds[0] | kMeshKnot);
}

// ==== regular grids from irregular ones ==============================================================

GSStatus CollectSpanAnchorPositions(GSBezierMeshEntries& list, const GSDynaArray<float>& positions,
                                    GSDynaArray<float>& out)
{
    for (std::int64_t c = list.Count() - 1; c >= 0; --c) {
        GSBezierMeshEntry& entry = list.ElementAt(c);
        const GSDynaArray<float>& fractions = entry.GetSegmentFractions();
        GSBezierMesh::KnotEnumerator knots(&entry);
        std::int64_t knot = knots.Next();
        std::int64_t n = 0;
        while (knot >= 0) {
            // The enumerator overwrites its fraction and segment number on Next(), so the values
            // of the starting knot are saved first.
            const float F0 = knots.fraction;
            const std::int64_t segment0 = knots.segmentNumber;
            std::int64_t nextKnot = knots.Next();
            if (nextKnot < 0)
                break;
            const float F1 = knots.fraction;
            if (n + 1 >= positions.Count())
                break;
            float s = 0.0f;
            std::int64_t segment = segment0;
            for (std::int64_t anchor = entry.curve.NextAnchor(knot); anchor < nextKnot;
                 anchor = entry.curve.NextAnchor(anchor)) {
                s += fractions[segment++];
                // Length along the span is mapped linearly onto the interval between its two
                // positions. With positions 0 and 0.5, knot fractions 0 and 0.4 and an anchor 0.1
                // into the span, the value is 0.5 * 0.1 / 0.4 = 0.125.
                float value = positions[n] + (positions[n + 1] - positions[n]) * s / (F1 - F0);
                bool known = false;
                for (float v : out)
                    known = known || v == value;
                if (!known && out.Append(value) != 0)
                    return 1;
            }
            knot = nextKnot;
            ++n;
        }
    }
    out.Sort();
    // Of two values closer than 0.02 the smaller goes; so does a value near a position.
    for (std::int64_t i = out.Count() - 1; i > 0; --i)
        if (out[i] - out[i - 1] < 0.02f)
            out.RemoveRange(i - 1, 1);
    for (std::int64_t i = out.Count() - 1; i >= 0; --i) {
        for (float p : positions) {
            if (std::fabs(out[i] - p) < 0.02f) {
                out.RemoveRange(i, 1);
                break;
            }
        }
    }
    return 0;
}

// Adds a knot at each position and then removes the anchors that are still not knots from the
// curves of that direction. Returns 1 when an insertion fails. With no positions and no anchor
// removed it returns 2 and leaves the caches alone.
std::int32_t InsertCrossingCurves(GSBezierMesh& mesh, bool horizontal, const GSDynaArray<float>& positions)
{
    std::int32_t result = 2;
    for (std::int64_t i = positions.Count() - 1; i >= 0; --i) {
        GSTPoint<float> uv =
            horizontal ? GSTPoint<float>{positions[i], 0.0f} : GSTPoint<float>{0.0f, positions[i]};
        result = mesh.AddKnotAt(uv, nullptr);
        if (result == 1) {
            mesh.InvalidateCaches();
            return 1;
        }
    }
    GSBezierMeshEntries& list = horizontal ? mesh.rowCurves : mesh.columnCurves;
    for (std::int64_t c = list.Count() - 1; c >= 0; --c) {
        GSBezierMeshEntry& entry = list.ElementAt(c);
        FPath& curve = entry.curve;
        entry.UpdateSegmentLengths();
        // A copy, because the anchors are deleted while the walk still needs the fractions of the
        // curve as it was.
        GSDynaArray<float> fractions = entry.segmentFractions;
        bool lost = false;
        float s = 0.0f;
        float t = 0.0f;
        // ordinal: the number of the current anchor in the curve as it was (its segments are those
        // of the fraction list).
        std::int64_t ordinal = 0;
        std::int64_t a = 0;
        for (std::int64_t steps = 0; a < curve.Count() && steps <= 2 * fractions.Count() + 2; ++steps) {
            if (curve.KindAt(a) & kMeshKnot) {
                // The whole span up to the next knot.
                s = 0.0f;
                t = 0.0f;
                std::int64_t k = ordinal;
                for (std::int64_t b = curve.NextAnchor(a); b < curve.Count(); b = curve.NextAnchor(b)) {
                    if (k < fractions.Count())
                        s += fractions[k];
                    ++k;
                    if (curve.KindAt(b) & kMeshKnot)
                        break;
                }
                a = curve.NextAnchor(a);
                ++ordinal;
                continue;
            }
            if (ordinal >= 1 && ordinal - 1 < fractions.Count())
                t += fractions[ordinal - 1];
            // The anchor goes; its two segments become one cubic through the split position.
            a = curve.DeleteAnchor(a, s > 0.0f ? t / s : -1.0f);
            ++ordinal;
            lost = true;
            result = 0;
        }
        if (lost) {
            entry.length = -1.0f;
            entry.knotFlag = 0;
        }
    }
    if (result != 2)
        mesh.InvalidateCaches();
    return result;
}

// The mesh: its curve entries, knot enumeration, the grid check, copying, bounds, the border
// outline and knot lookups.

#include "geometry/mesh/GSBezierMesh.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>

// Holds two families of curves, rows and columns, whose marked anchors are the knots of a grid,
// and answers questions about their lengths, bounds, border and crossings. Segment lengths are
// computed on first use and turned into fractions of the curve; KnotEnumerator sums these while it
// walks a curve, and the grid check, the structure check and the knot lookups are built on that
// walk. Bounds and border are cached in the mesh on request, so code that changes curves must
// reset them and each changed entry's length. Many queries therefore write to the mesh they read.
GS_IMPLEMENT_RUNTIME_CLASS(GSBezierMesh, GSObject)

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;

namespace {

bool IsKnot(const FPath& path, std::int64_t i)
{
    return (path.KindAt(i) & kMeshKnot) != 0;
}

// The union of two rectangles; an empty one (no width and no height) gives the other.
GSTRect<float> UniteRects(const GSTRect<float>& a, const GSTRect<float>& b)
{
    // Only a rectangle with neither width nor height is skipped, so the bounds of a vertical or
    // horizontal line still count. This lets callers start a union from a zeroed rectangle without
    // pulling the result towards the origin.
    if (a.width == 0.0f && a.height == 0.0f)
        return b;
    if (b.width == 0.0f && b.height == 0.0f)
        return a;
    float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    float x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

float BoundsTolerance(const GSTRect<float>& rect)
{
    if (rect.width == 0.0f && rect.height == 0.0f)
        return 0.5f;
    // Half a percent of the longer side, at most 0.5: a side of 40 gives 0.2, and from 100 upwards
    // the result stays 0.5.
    return std::min(0.5f, 0.005f * std::max(rect.width, rect.height));
}

} // namespace

// ==== entries ========================================================================================

void GSBezierMeshEntry::UpdateSegmentLengths()
{
    // A negative length is the only sign that the values are stale, so code that edits the curve
    // must set it back to -1.
    if (length >= 0.0f)
        return;
    // Runs from the last anchor to the first, so that points added by a conversion do not shift
    // the anchors still to be visited. Point indices taken before this step may no longer fit the
    // curve.
    if (knotFlag) {
        // Every line segment becomes a straight cubic whose end is a knot.
        for (std::int64_t a = curve.Count() - 1; a > 0; a = curve.PreviousAnchor(a)) {
            std::uint8_t type = curve.TypeAt(a);
            if (type == VPTLineTo || type == 3) {
                std::int64_t end = curve.LineToCubic(a);
                if (end != a)
                    curve.kinds[end] = static_cast<std::uint8_t>(curve.kinds[end] | kMeshKnot);
            }
        }
    }
    segmentFractions.RemoveAll();
    (void)segmentFractions.SetMinimumCapacity(16);
    float total = 0.0f;
    for (std::int64_t a = 0; a + 1 < curve.Count(); a = curve.NextAnchor(a)) {
        // The gap between two subpaths is no segment and gets no fraction.
        if (curve.TypeAt(a + 1) == VPTMoveTo)
            continue;
        float piece = gs::path::SegmentLength(curve, a, 0.5f);
        // A length that is not finite counts as 0; otherwise it would spoil the total and, through
        // the division, every fraction.
        if (!std::isfinite(piece))
            piece = 0.0f;
        if (segmentFractions.Append(piece) != 0)
            break;
        total += piece;
    }
    // Set before the early returns, so an empty curve counts as computed with length 0.
    length = total;
    const std::int64_t n = segmentFractions.Count();
    if (n == 0)
        return;
    float* fractions = segmentFractions.GetWritableElements();
    if (!fractions)
        return;
    // Lengths 1 and 3 become 0.25 and 0.75. Whatever rounding leaves over from 1 is added to the
    // first segment.
    if (total != 0.0f) {
        float sum = 0.0f;
        for (std::int64_t i = n - 1; i >= 0; --i) {
            fractions[i] /= total;
            sum += fractions[i];
        }
        fractions[0] += 1.0f - sum;
    } else {
        // With no length at all every piece is 0, so the first segment takes the whole share:
        // three such pieces give 1, 0, 0.
        fractions[0] += 1.0f;
    }
}

// A change of flag forces a new computation at once, because setting the flag turns lines into
// cubics and so alters the segments. Clearing it does not turn cubics back into lines.
void GSBezierMeshEntry::SetKnotFlag(std::int16_t value)
{
    if (knotFlag == value)
        return;
    knotFlag = value;
    length = -1.0f;
    UpdateSegmentLengths();
}

float GSBezierMeshEntry::GetLength()
{
    UpdateSegmentLengths();
    return length;
}

const GSDynaArray<float>& GSBezierMeshEntry::GetSegmentFractions()
{
    UpdateSegmentLengths();
    return segmentFractions;
}

// Neighbouring cubics share an anchor, so segment s uses points 3s to 3s + 3: segment 2 needs
// points 6 to 9, hence at least ten points. The pointer leads into the curve's own storage.
const FPoint* GSBezierMeshEntry::GetSegmentPoints(std::int64_t segment) const
{
    if (segment < 0 || 3 * segment + 3 >= curve.Count())
        throw gs::bad_index();
    return curve.points.Data() + 3 * segment;
}

FPoint GSBezierMeshEntry::PointAtFraction(float fraction)
{
    UpdateSegmentLengths();
    if (curve.IsEmpty())
        return {};
    // Written as a negation so that a fraction that is not a number also gives the first point.
    if (!(fraction > 0.0f))
        return curve.points[0];
    if (fraction >= 1.0f)
        return curve.points[curve.Count() - 1];
    float value = fraction;
    std::int64_t j = 0;
    std::int64_t a = 0;
    // Takes off the share of each segment passed. With shares 0.25 and 0.75, fraction 0.4 leaves
    // 0.15 in the second segment, and t becomes 0.15 / 0.75 = 0.2. The last segment is never
    // stepped over, even if rounding leaves the value above its share.
    while (j + 1 < segmentFractions.Count() && value > segmentFractions[j]) {
        value -= segmentFractions[j];
        ++j;
        a = curve.NextAnchor(a);
    }
    float share = j < segmentFractions.Count() ? segmentFractions[j] : 0.0f;
    // A segment without length gives t = 0, which avoids a division by zero; the cap at 1 absorbs
    // rounding in the last segment.
    float t = share > 0.0f ? std::min(value / share, 1.0f) : 0.0f;
    if (gs::path::StartsCubic(curve, a))
        return gs::path::CubicAt(curve, a).PointAt(t);
    if (gs::path::StartsLine(curve, a)) {
        FPoint p = curve.points[a], q = curve.points[a + 1];
        return {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)};
    }
    return curve.points[std::min(a, curve.Count() - 1)];
}

// The new entry starts with its length not computed and its knot flag 0, so lines stay lines until
// a grid check sets the flag. An empty path is appended as an empty curve.
GSStatus AppendCurve(GSBezierMeshEntries& list, const FPath& path)
{
    GSBezierMeshEntry entry;
    if (entry.curve.Assign(path) != 0)
        return 1;
    // Doubling comes before the marking below, so a single point yields a segment with a knot at
    // both ends.
    if (entry.curve.Count() == 1 && entry.curve.AddLinePoint(entry.curve.points[0], -1, 0) != 0)
        return 1;
    if (!entry.curve.IsEmpty()) {
        entry.curve.kinds[0] = static_cast<std::uint8_t>(entry.curve.kinds[0] | kMeshKnot);
        std::int64_t last = entry.curve.Count() - 1;
        entry.curve.kinds[last] = static_cast<std::uint8_t>(entry.curve.kinds[last] | kMeshKnot);
    }
    return list.Append(entry);
}

// ==== knot enumeration ===============================================================================

GSBezierMesh::KnotEnumerator::KnotEnumerator(GSBezierMeshEntry* e) : entry(e), count(e ? e->curve.Count() : 0)
{
}

// Each round passes one anchor, knot or not. An unmarked anchor still adds its segment's share to
// the fraction, so the next knot's fraction is measured from the start of the curve.
std::int64_t GSBezierMesh::KnotEnumerator::Next()
{
    if (!entry || next >= count)
        return -1;
    const FPath& curve = entry->curve;
    for (;;) {
        // Starts at -1, so the first anchor gets number 0 and fraction 0; anchor n then adds the
        // share of segment n - 1.
        ++segmentNumber;
        if (segmentNumber > 0) {
            // A segment without a fraction (a curve not yet shaped as a mesh curve) adds nothing.
            const GSDynaArray<float>& fractions = entry->GetSegmentFractions();
            if (segmentNumber - 1 < fractions.Count())
                fraction += fractions[segmentNumber - 1];
        }
        std::int64_t p = next;
        next = p + 1;
        // Skips the handles of a cubic and stops at its end point, the one with index 2. From
        // point 0 of a single cubic, next moves over 1 and 2 to 3.
        while (next < count && curve.TypeAt(next) == VPTCurveTo &&
               (curve.KindAt(next) & VPTIndexMask) != (2 << VPTIndexShift))
            ++next;
        if (IsKnot(curve, p)) {
            ++knotCount;
            return p;
        }
        // The curve ended on an unmarked anchor: segmentNumber has counted it, knotCount has not.
        if (next >= count)
            return -1;
    }
}

// ==== construction and copying =======================================================================

GSBezierMesh::GSBezierMesh() = default;

GSBezierMesh::~GSBezierMesh() = default;

void GSBezierMesh::Clear()
{
    rowCurves = GSBezierMeshEntries(0, -100);
    columnCurves = GSBezierMeshEntries(0, -100);
    gridPoints = GSDynaArray<FPoint>(0, -100);
    gridColumnPositions = GSDynaArray<float>(0, -100);
    gridRowPositions = GSDynaArray<float>(0, -100);
    ResetBounds();
    gridValid = 0;
}

void CopyMesh(const GSBezierMesh& source, GSBezierMesh& target)
{
    if (&source == &target)
        return;
    target.rect = source.rect;
    target.shadeFromRect = source.shadeFromRect;
    target.shadingMode = source.shadingMode;
    // The validity flags travel together with the grid and bounds they describe, so the target
    // need not compute these again.
    target.cachesValid = source.cachesValid;
    target.gridValid = source.gridValid;
    target.curveBounds = source.curveBounds;
    target.outlineBounds = source.outlineBounds;
    // A failed copy leaves the outline empty, which GetOutline takes as the signal to build it
    // again from the curves.
    if (target.outline.Assign(source.outline) != 0)
        target.outline.Clear();
    target.columnPositions = source.columnPositions;
    target.rowPositions = source.rowPositions;
    target.rowCurves = source.rowCurves;
    target.columnCurves = source.columnCurves;
    target.gridPoints = source.gridPoints;
    target.gridShading = source.gridShading;
    target.gridColumnPositions = source.gridColumnPositions;
    target.gridRowPositions = source.gridRowPositions;
}

GSStatus GSBezierMesh::CopyTo(GSObject* other)
{
    // Compares the exact class, so an object of a derived class is refused as the target of a
    // plain mesh, and the cast below holds. Null is refused too.
    if (!other || other->GetRuntimeClass() != GetRuntimeClass())
        return 1;
    CopyMesh(*this, *static_cast<GSBezierMesh*>(other));
    return 0;
}

std::int32_t GSBezierMesh::CurvesChanged()
{
    return 0;
}

void GSBezierMeshDrawDelegate::BeginCell(GSBezierMesh&, MeshDrawContext&, const MeshPatch&) {}

void GSBezierMesh::DrawCell(MeshDrawContext& context, MeshPatch& patch)
{
    // The delegate sees the whole patch before it is cut; without a delegate the cell goes
    // straight to the subdivision.
    if (context.delegate)
        context.delegate->BeginCell(*this, context, patch);
    SubdivideAndDraw(context, patch);
}

// The plain mesh paints nothing itself; a derived class can override this to paint.
void GSBezierMesh::DrawFlatPatch(MeshDrawContext&, const MeshPatch&) {}

// ==== queries ========================================================================================

const GSBezierMeshEntries& GSBezierMesh::GetRowCurves()
{
    EnsureGrid();
    return rowCurves;
}

const GSBezierMeshEntries& GSBezierMesh::GetColumnCurves()
{
    EnsureGrid();
    return columnCurves;
}

GSTRect<float> GSBezierMesh::GetCurveBounds()
{
    // Width 0 means not computed yet, so bounds that really have no width are worked out on every
    // call.
    if (curveBounds.width != 0.0f)
        return curveBounds;
    const float tolerance = BoundsTolerance(rect);
    GSTRect<float> bounds{};
    for (const GSBezierMeshEntries* list : {&rowCurves, &columnCurves})
        for (std::int64_t i = list->Count() - 1; i >= 0; --i)
            bounds = UniteRects(bounds, (*list)[i].curve.GetFlattenedBounds(tolerance));
    curveBounds = bounds;
    return curveBounds;
}

GSTRect<float> GSBezierMesh::GetOutlineBounds()
{
    // While either family is empty there is no border, and the stored rectangle is returned as it
    // is.
    if (outlineBounds.width != 0.0f || rowCurves.Count() == 0 || columnCurves.Count() == 0)
        return outlineBounds;
    const float tolerance = BoundsTolerance(rect);
    // Only the first and last curve of each family are united, so an inner curve that bulges past
    // the border does not count here, unlike in GetCurveBounds.
    GSTRect<float> bounds = rowCurves[0].curve.GetFlattenedBounds(tolerance);
    bounds = UniteRects(bounds, rowCurves[rowCurves.Count() - 1].curve.GetFlattenedBounds(tolerance));
    bounds = UniteRects(bounds, columnCurves[0].curve.GetFlattenedBounds(tolerance));
    bounds = UniteRects(bounds, columnCurves[columnCurves.Count() - 1].curve.GetFlattenedBounds(tolerance));
    outlineBounds = bounds;
    return outlineBounds;
}

// Nothing is cached here, so each call builds every patch again. Three row and four column curves
// give 2 x 3 = 6 patches, and fewer than two curves in a family give an empty rectangle. FromGrid
// throws when a curve lacks a cubic for a cell.
GSTRect<float> GSBezierMesh::GetPatchBounds()
{
    GSTRect<float> bounds{};
    for (std::int64_t r = 0; r + 1 < RowCount(); ++r) {
        for (std::int64_t c = 0; c + 1 < ColumnCount(); ++c) {
            MeshPatch patch;
            MeshPatch::FromGrid(patch, rowCurves, columnCurves, r, c);
            bounds = UniteRects(bounds, patch.GetBounds());
        }
    }
    return bounds;
}

const FPath& GSBezierMesh::GetOutline()
{
    if (!outline.IsEmpty() || rowCurves.Count() == 0 || columnCurves.Count() == 0)
        return outline;
    // The border is put together in a local path, so a failure on the way leaves the cached
    // outline empty instead of half built.
    FPath border;
    const FPath& top = rowCurves[0].curve;
    GSStatus status = border.InsertPath(top, -1);
    // The rest of each side from its second point: the right side down, the bottom and the left
    // side backwards.
    auto appendFromSecond = [&](const FPath& side) {
        // The first point of a side is the last point of the side before it and would otherwise
        // appear twice. Four sides of one cubic each give 4 + 3 + 3 + 3 = 13 points.
        if (side.Count() < 2)
            return;
        std::int64_t at = border.Count();
        status |= border.kinds.InsertElements(at, side.kinds.Data() + 1, side.Count() - 1);
        status |= border.points.InsertElements(at, side.points.Data() + 1, side.Count() - 1);
        // The arrays are filled directly, so the curve flag has to be carried over by hand.
        if (side.hasCurves)
            border.hasCurves = 1;
    };
    appendFromSecond(columnCurves[columnCurves.Count() - 1].curve);
    appendFromSecond(rowCurves[rowCurves.Count() - 1].curve.Reversed());
    appendFromSecond(columnCurves[0].curve.Reversed());
    if (status != 0 || border.kinds.Count() != border.points.Count())
        return outline;
    (void)outline.Assign(border);
    return outline;
}

// Neighbouring knots lie 1 apart along a row and ColumnCount apart along a column. With 3 rows and
// 4 columns, curve 1 is a row with indices 4 to 7, and curve 5 is column 2 with indices 2, 6 and
// 10.
std::int64_t GSBezierMesh::KnotIndexOfAnchor(std::int64_t curveNumber, std::int64_t anchor)
{
    std::int64_t start = 0;
    std::int64_t step = 1;
    GSBezierMeshEntry* entry = nullptr;
    if (curveNumber >= 0 && curveNumber < RowCount()) {
        start = curveNumber * ColumnCount();
        entry = &rowCurves.ElementAt(curveNumber);
    } else if (curveNumber >= RowCount() && curveNumber < RowCount() + ColumnCount()) {
        start = curveNumber - RowCount();
        step = ColumnCount();
        entry = &columnCurves.ElementAt(curveNumber - RowCount());
    } else {
        return -1;
    }
    KnotEnumerator knots(entry);
    std::int64_t index = start;
    for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next()) {
        if (knot == anchor)
            return index;
        index += step;
    }
    // An anchor that is no knot gives the index one step past the curve's last knot, not -1.
    return start + step * knots.knotCount;
}

namespace {

// The anchor of knot number `ordinal` of a curve, or -1.
std::int64_t KnotAnchor(GSBezierMeshEntry& entry, std::int64_t ordinal)
{
    GSBezierMesh::KnotEnumerator knots(&entry);
    // Next has already counted the knot it returns, so its ordinal from 0 is knotCount - 1.
    for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next())
        if (knots.knotCount - 1 == ordinal)
            return knot;
    return -1;
}

// The ordinal of the knot at an anchor, or -1 when it is no knot.
std::int64_t KnotOrdinal(GSBezierMeshEntry& entry, std::int64_t anchor)
{
    GSBezierMesh::KnotEnumerator knots(&entry);
    for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next())
        if (knot == anchor)
            return knots.knotCount - 1;
    return -1;
}

} // namespace

// Knot k of a row curve lies on column curve k, and row r meets that column at its knot r; the
// same holds with the families exchanged. With 3 rows, knot 2 of row 1 gives column 2, so
// crossingCurve is 3 + 2 = 5 and the anchor is that column's knot 1. The output arguments are set
// only on success.
std::int16_t GSBezierMesh::FindCrossingAnchor(std::int64_t curveNumber, std::int64_t anchor,
                                              std::int64_t& crossingCurve, std::int64_t& crossingAnchor)
{
    const bool row = curveNumber < RowCount();
    if (curveNumber < 0 || curveNumber >= RowCount() + ColumnCount())
        return 1;
    GSBezierMeshEntry& entry =
        row ? rowCurves.ElementAt(curveNumber) : columnCurves.ElementAt(curveNumber - RowCount());
    std::int64_t ordinal = KnotOrdinal(entry, anchor);
    if (ordinal < 0)
        return 1;
    std::int64_t ownIndex = row ? curveNumber : curveNumber - RowCount();
    GSBezierMeshEntries& crossing = row ? columnCurves : rowCurves;
    if (ordinal >= crossing.Count())
        return 1;
    GSBezierMeshEntry& other = crossing.ElementAt(ordinal);
    std::int64_t otherAnchor = KnotAnchor(other, ownIndex);
    if (otherAnchor < 0)
        return 1;
    FPoint p = entry.curve.points[anchor];
    FPoint q = other.curve.points[otherAnchor];
    // Matching ordinals are not enough: the two points must also coincide. The negated form
    // rejects coordinates that are not numbers.
    if (!(std::fabs(p.x - q.x) <= 1e-5f && std::fabs(p.y - q.y) <= 1e-5f))
        return 1;
    crossingCurve = row ? RowCount() + ordinal : ordinal;
    crossingAnchor = otherAnchor;
    return 0;
}

void GSBezierMesh::DeselectAllKnots()
{
    for (GSBezierMeshEntries* list : {&rowCurves, &columnCurves}) {
        for (std::int64_t i = 0; i < list->Count(); ++i) {
            FPath& curve = list->ElementAt(i).curve;
            // Clears the selection on anchors only; their knot marks and the handle points between
            // them stay as they are.
            for (std::int64_t a = 0; a < curve.Count(); a = curve.NextAnchor(a))
                curve.kinds[a] = static_cast<std::uint8_t>(curve.kinds[a] & ~kMeshKnotSelected);
        }
    }
}

// ==== the grid check, spans and knot fractions =======================================================

namespace {

// Checks that every knot of every curve follows the previous one by exactly one segment, from the
// last curve to the first; each curve's result goes to its knot flag.
bool ListHasKnotsAtEveryAnchor(GSBezierMeshEntries& list)
{
    bool passes = true;
    for (std::int64_t i = list.Count() - 1; i >= 0; --i) {
        GSBezierMeshEntry& entry = list.ElementAt(i);
        GSBezierMesh::KnotEnumerator knots(&entry);
        std::int64_t previous = -1;
        bool ok = true;
        for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next()) {
            // Before the first knot previous is -1, so the curve must begin with a knot. If anchor
            // 1 is unmarked, the walk yields segment numbers 0 and 2, and 2 is not 1 + 0.
            if (knots.segmentNumber != previous + 1)
                ok = false;
            previous = knots.segmentNumber;
        }
        // A curve that ends on an anchor without the mark has one more span than knots.
        if (ok && (entry.curve.IsEmpty() || !IsKnot(entry.curve, entry.curve.Count() - 1)))
            ok = false;
        // Set only after the walk, because a changed flag may add points to the curve. There is no
        // early exit, since each curve needs its own flag even after another has failed.
        entry.SetKnotFlag(ok ? 1 : 0);
        passes = passes && ok;
    }
    return passes;
}

} // namespace

// Does more than test: it updates the knot flags, which can turn the lines of passing curves into
// cubics. Both lists are checked in statements of their own, so a failure among the rows does not
// skip the columns.
std::int16_t GSBezierMesh::IsGridValid(GSBezierMeshEntries& rows, GSBezierMeshEntries& columns)
{
    if (rows.Count() == 0 || columns.Count() == 0)
        return 0;
    bool rowsPass = ListHasKnotsAtEveryAnchor(rows);
    bool columnsPass = ListHasKnotsAtEveryAnchor(columns);
    return rowsPass && columnsPass ? 1 : 0;
}

bool GSBezierMesh::HasUsableStructure()
{
    if (RowCount() < 2 || ColumnCount() < 2 || rowPositions.Count() != RowCount() ||
        columnPositions.Count() != ColumnCount())
        return false;
    // Positions are finite and ascending.
    for (const GSDynaArray<float>* positions : {&rowPositions, &columnPositions})
        for (std::int64_t i = 0; i < positions->Count(); ++i)
            if (!std::isfinite((*positions)[i]) || (i > 0 && (*positions)[i] < (*positions)[i - 1]))
                return false;
    // Compares counts only, not whether the knots coincide: with 3 rows and 4 columns each row
    // needs 4 knots and each column 3. Unmarked anchors between knots are allowed, so an irregular
    // mesh can pass.
    auto knotsMatch = [](GSBezierMeshEntries& list, std::int64_t knots) {
        for (std::int64_t i = 0; i < list.Count(); ++i) {
            KnotEnumerator enumerator(&list.ElementAt(i));
            while (enumerator.Next() >= 0) {
            }
            if (enumerator.knotCount != knots)
                return false;
        }
        return true;
    };
    return knotsMatch(rowCurves, ColumnCount()) && knotsMatch(columnCurves, RowCount());
}

// With positions 0, 0.4, 1 the value 0.5 gives span 1, because position 2 is the first one above
// it. Among equal positions the last one starts the span.
std::int64_t FindSpan(const GSDynaArray<float>& positions, float value)
{
    const std::int64_t count = positions.Count();
    if (count == 0)
        throw gs::bad_index();
    // Values within 1e-5 of the last position belong to the last span, so rounding just above the
    // end does not throw.
    if (std::fabs(value - positions[count - 1]) <= 1e-5f)
        return count - 2;
    for (std::int64_t k = 0; k < count; ++k)
        if (positions[k] > value)
            return k - 1;
    // Reached by a value beyond the last position, and also by one that is not a number, since
    // every comparison with it fails.
    throw gs::bad_index();
}

// With positions 0, 0.4, 1 the value 1 gives 2 here but 1 from FindSpan. An empty list still
// throws there.
std::int64_t FindSpanClamped(const GSDynaArray<float>& positions, float value)
{
    const std::int64_t count = positions.Count();
    if (count > 0 && std::fabs(value - positions[count - 1]) <= 1e-5f)
        return count - 1;
    return FindSpan(positions, value);
}

GSStatus GetKnotFractions(GSBezierMeshEntries& curves, std::int64_t index, GSDynaArray<float>& out)
{
    GSBezierMesh::KnotEnumerator knots(&curves.ElementAt(index));
    // The output may already hold values; remembering its length keeps a curve without knots from
    // overwriting an earlier entry with 1.
    std::int64_t first = out.Count();
    for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next())
        if (out.Append(knots.fraction) != 0)
            return 1;
    // Replaces the summed value, which may be slightly off through rounding, with an exact end.
    // After a failed append, the values already added remain.
    if (out.Count() > first)
        out.ElementAt(out.Count() - 1) = 1.0f;
    return 0;
}

GSTPoint<float> RectangleAnchor(const GSTRect<float>& rect, std::int32_t anchor)
{
    const float left = rect.x, right = rect.x + rect.width, centre = rect.x + rect.width / 2.0f;
    const float top = rect.y, bottom = rect.y + rect.height, middle = rect.y + rect.height / 2.0f;
    switch (anchor) {
    case 0:
        return {left, top};
    case 1:
        return {right, top};
    case 2:
        return {right, bottom};
    case 3:
        return {left, bottom};
    case 4:
        return {centre, top};
    case 5:
        return {right, middle};
    case 6:
        return {centre, bottom};
    // Any number outside 0 to 6 ends here, so 7 needs no case of its own. For a rectangle at the
    // origin, 4 wide and 2 high, this gives (0, 1).
    default:
        return {left, middle};
    }
}

// Building meshes from curves, rectangles, paths and outlines; inserting and removing whole curves;
// placing knots; moving and rescaling the mesh; and keeping its caches.

#include "geometry/mesh/GSBezierMesh.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSPathEditing_p.h"

#include <algorithm>
#include <cmath>

using FPath = GSDrawingPath<float>;
using FPoint = GSTPoint<float>;

// ==== caches and placement ===========================================================================

void GSBezierMesh::InvalidateCaches()
{
    // gridValid, the positions and gridShading are left alone here. A method that changes curves
    // has to settle gridValid on its own, as BuildFromCurves does.
    cachesValid = 0;
    gridPoints.RemoveAll();
    gridColumnPositions.RemoveAll();
    gridRowPositions.RemoveAll();
    curveBounds = {};
    outlineBounds = {};
    outline.Clear();
}

// The curves and their positions survive a reset; InitFromRect and InitFromPath rely on
// BuildFromCurves to replace them afterwards.
void GSBezierMesh::Reset(const GSTRect<float>& newRect)
{
    gridPoints = GSDynaArray<FPoint>(0, -100);
    gridColumnPositions = GSDynaArray<float>(0, -100);
    gridRowPositions = GSDynaArray<float>(0, -100);
    gridShading = GSDynaArray<float>(0, -100);
    ResetBounds();
    // Assigned last because ResetBounds empties rect; set earlier, the new rectangle would be
    // lost.
    rect = newRect;
}

void GSBezierMesh::ResetBounds()
{
    curveBounds = {};
    outlineBounds = {};
    outline.Clear();
    cachesValid = 0;
    shadeFromRect = 0;
    shadingMode = 0;
    rect = {};
}

void GSBezierMesh::SetMode(std::int32_t value)
{
    // Setting the same mode again keeps the caches; a real change drops them.
    if (shadingMode == value)
        return;
    shadingMode = value;
    InvalidateCaches();
}

// Row positions come from the knots of the first column curve, since that is where the rows cross
// it, and column positions from the first row curve. If the first column curve has its knots at 0,
// 0.3 and 1, those three become the row positions. A family with no crossing curve ends up with an
// empty list.
void GSBezierMesh::UpdatePositions()
{
    rowPositions.RemoveAll();
    columnPositions.RemoveAll();
    if (ColumnCount() > 0)
        (void)GetKnotFractions(columnCurves, 0, rowPositions);
    if (RowCount() > 0)
        (void)GetKnotFractions(rowCurves, 0, columnPositions);
}

// Replaces the curves and drops the caches; positions and gridValid keep their earlier values.
void GSBezierMesh::SetRowCurves(const GSBezierMeshEntries& list)
{
    rowCurves = list;
    InvalidateCaches();
}

void GSBezierMesh::SetColumnCurves(const GSBezierMeshEntries& list)
{
    columnCurves = list;
    InvalidateCaches();
}

void GSBezierMesh::SetCurvesAndPositions(const GSBezierMeshEntries& rows, const GSBezierMeshEntries& columns,
                                         const GSDynaArray<float>& newRowPositions,
                                         const GSDynaArray<float>& newColumnPositions)
{
    rowCurves = rows;
    columnCurves = columns;
    rowPositions = newRowPositions;
    columnPositions = newColumnPositions;
    cachesValid = 1;
    // A gridValid of 0 is what sends InsertCurve down the irregular route and makes Transform hand
    // its matrix back. Both flags are set before CurvesChanged is called.
    gridValid = 0;
    (void)CurvesChanged();
}

// ==== building =======================================================================================

std::int32_t GSBezierMesh::BuildFromCurves(std::int64_t rows, std::int64_t columns, const FPath& path,
                                           const float* positions, bool notify)
{
    // The old curves go before the arguments are checked, so a refused call leaves the mesh
    // without curves.
    InvalidateCaches();
    rowCurves.RemoveAll();
    columnCurves.RemoveAll();
    GSSubpathCounts starts;
    std::int64_t n = path.GetSubpathStarts(starts);
    // The path must hold exactly one subpath per curve, row curves first. With 2 rows and 3
    // columns it needs five subpaths: 0 and 1 become rows, 2 to 4 become columns.
    if (rows < 1 || columns < 1 || n != rows + columns)
        return 1;
    for (std::int64_t s = 0; s < n; ++s) {
        FPath curve = path.ExtractSubpath(s);
        if (AppendCurve(s < rows ? rowCurves : columnCurves, curve) != 0) {
            // A curve that cannot be appended empties both families, so no half-built mesh stays
            // behind.
            rowCurves.RemoveAll();
            columnCurves.RemoveAll();
            return 1;
        }
    }
    gridValid = IsGridValid(rowCurves, columnCurves);
    // The caller's array holds the row positions followed directly by the column positions, rows +
    // columns floats in total. A null pointer has them derived from the knots instead.
    if (positions) {
        rowPositions.RemoveAll();
        columnPositions.RemoveAll();
        if (rowPositions.InsertElements(0, positions, rows) != 0 ||
            columnPositions.InsertElements(0, positions + rows, columns) != 0)
            return 1;
    } else {
        UpdatePositions();
    }
    if (notify)
        (void)CurvesChanged();
    return 0;
}

// Builds the smallest mesh, two straight rows and two straight columns. The edges are appended in
// the order BuildFromCurves expects: rows 0-1 and 3-2, then columns 0-3 and 1-2. Both rows thus
// start on the first column and end on the second, and both columns start on the first row.
std::int32_t GSBezierMesh::InitFromRect(const GSTRect<float>& newRect)
{
    Reset(newRect);
    FPath path;
    if (AppendStraightEdge(newRect, 0, 1, path) != 0 || AppendStraightEdge(newRect, 3, 2, path) != 0 ||
        AppendStraightEdge(newRect, 0, 3, path) != 0 || AppendStraightEdge(newRect, 1, 2, path) != 0)
        return 1;
    // Row positions 0 and 1, then column positions 0 and 1.
    const float positions[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    return BuildFromCurves(2, 2, path, positions, true);
}

std::int32_t GSBezierMesh::InitFromPath(std::int64_t rows, std::int64_t columns, const FPath& path,
                                        GSDrawingMatrix& matrixOut)
{
    FPath copy(path);
    // Each anchor of the copy becomes a knot, because the positions are later derived from knots
    // and the incoming path need not carry any marks.
    for (std::int64_t i = 0; i < copy.Count(); i = copy.NextAnchor(i))
        copy.kinds[i] = static_cast<std::uint8_t>(copy.kinds[i] | kMeshKnot);
    GSTRect<float> bounds = copy.GetFlattenedBounds(0.5f);
    // The curves are moved so that their bounds start at the origin, and matrixOut carries the
    // move back. Bounds starting at (30, 40) shift the points by (-30, -40) and give a translation
    // by (30, 40).
    matrixOut = GSDrawingMatrix::MakeTranslation(bounds.x, bounds.y);
    copy.Offset({-bounds.x, -bounds.y});
    // The mesh rectangle stays empty after this, and the build below does not notify; a caller
    // that needs either has to see to it.
    Reset({});
    return BuildFromCurves(rows, columns, copy, nullptr, false);
}

std::int32_t GSBezierMesh::SetOutline(const FPath& path, std::int32_t, const GSDrawingMatrix& matrix,
                                      bool refit)
{
    FPath prepared;
    PrepareOutline(*this, prepared, path, false, matrix);
    GSSubpathCounts starts;
    // An outline is one closed run of sides, so a prepared path with no subpath or with several is
    // refused while the current curves are still in place.
    if (prepared.GetSubpathStarts(starts) != 1)
        return 1;
    // Work goes on with local copies of the corner indices and parameters, which a refit may
    // replace.
    std::int64_t corners[4] = {outlineCorners[0], outlineCorners[1], outlineCorners[2], outlineCorners[3]};
    float parameters[4] = {outlineCornerParameters[0], outlineCornerParameters[1], outlineCornerParameters[2],
                           outlineCornerParameters[3]};
    if (refit)
        FitOutlineCorners(*this, prepared, corners, parameters);
    // Corners are indices into the prepared path, whether stored or refitted, so they are checked
    // against its point count before the split uses them.
    for (std::int64_t c : corners)
        if (c < 0 || c >= prepared.Count())
            return 1;
    if (SplitOutlineAtCorners(prepared, corners, parameters) != 0)
        return 1;
    GSBezierMeshEntries rows(0, -100), columns(0, -100);
    // The old curves are given up only now, after the corners have been checked and the sides
    // split.
    rowCurves = rows;
    columnCurves = columns;
    InvalidateCaches();
    if (BuildFromOutlineSides(*this, prepared) != 0)
        return 1;
    (void)CurvesChanged();
    return 0;
}

// ==== knots ==========================================================================================

std::int64_t InsertKnotAtFraction(GSBezierMeshEntry& entry, std::int64_t n, float x)
{
    // knotCount counts the knots passed so far, so knotCount - 1 is the ordinal of the current
    // one. The walk notes the anchors of knots n and n + 1 and the segment at which the span
    // starts.
    GSBezierMesh::KnotEnumerator knots(&entry);
    std::int64_t first = -1;
    std::int64_t second = -1;
    std::int64_t segment = 0;
    for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next()) {
        if (knots.knotCount - 1 == n) {
            first = knot;
            segment = knots.segmentNumber;
        } else if (knots.knotCount - 1 == n + 1) {
            second = knot;
            break;
        }
    }
    if (first < 0 || second < 0)
        return -1;
    const GSDynaArray<float>& fractions = entry.GetSegmentFractions();
    // S is the share of the whole curve's length that lies between the two knots. It turns
    // fractions of the curve into fractions of the span.
    float S = 0.0f;
    std::int64_t k = segment;
    for (std::int64_t a = first; a < second; a = entry.curve.NextAnchor(a))
        S += fractions[k++];
    // Written as a negated test so that a sum that is not a number is refused along with a span of
    // no length.
    if (!(S > 0.0f))
        return -1;
    std::int64_t anchor = first;
    std::int64_t j = segment;
    // Walks the segments of the span, taking off the share of each one passed. With fractions 0.2
    // and 0.3, S is 0.5; for x = 0.7 the first segment takes 0.4, leaving 0.3 for the second,
    // where t = 0.3 * 0.5 / 0.3 = 0.5.
    while (x > fractions[j] / S) {
        std::int64_t next = entry.curve.NextAnchor(anchor);
        // Stays on the last segment of the span when rounding leaves x slightly too large; the
        // clamp below then limits t to 1.
        if (next >= second)
            break;
        x -= fractions[j] / S;
        anchor = next;
        ++j;
    }
    float share = fractions[j];
    float t = share > 0.0f ? std::clamp(x * S / share, 0.0f, 1.0f) : 0.0f;
    std::int32_t kind = 0;
    std::int64_t point = entry.curve.SplitSegmentAt(anchor, t, kind);
    if (kind < 0 || point < 0 || point >= entry.curve.Count())
        return -1;
    // The new anchor has to carry the knot mark, or later knot walks would pass over it. The split
    // also makes the stored length and fractions stale, hence the -1.
    entry.curve.kinds[point] = static_cast<std::uint8_t>(entry.curve.kinds[point] | kMeshKnot);
    entry.length = -1.0f;
    return point;
}

// Inserts the column through uv.x and the row through uv.y where none stands there yet. The result
// is 2 if nothing had to be inserted, otherwise the result of the last insertion. Positions are
// compared exactly, so a nearly equal value counts as new.
std::int32_t GSBezierMesh::AddKnotAt(GSTPoint<float> uv, std::int64_t* knotIndexOut)
{
    std::int64_t a = FindSpanClamped(columnPositions, uv.x);
    std::int64_t b = FindSpanClamped(rowPositions, uv.y);
    std::int32_t result = 2;
    if (columnPositions[a] != uv.x) {
        result = InsertColumnCurve(a, uv.x);
        if (result == 1) {
            if (knotIndexOut)
                *knotIndexOut = (a + 1) + b * ColumnCount();
            return 1;
        }
        // The new column stands just after its span's start, so the knot is one column further on.
        ++a;
    }
    if (rowPositions[b] != uv.y) {
        // A column insertion just above has cleared cachesValid and changed the curves, so
        // gridValid is decided afresh before InsertCurve chooses its route by it.
        if (!cachesValid)
            gridValid = IsGridValid(rowCurves, columnCurves);
        result = InsertRowCurve(b, uv.y);
        ++b;
    }
    // Knots are numbered row by row, and the column count is read after the insertions because a
    // new column widens the rows. With rows and columns at 0 and 1, adding (0.5, 0.25) gives a =
    // 1, b = 1 and three columns, so index 4.
    if (knotIndexOut)
        *knotIndexOut = a + b * ColumnCount();
    return result;
}

// A knot lies on one row curve and one column curve, and its mark is kept on both. With three
// columns, index 7 is row 2, column 1: knot 1 of row curve 2 and knot 2 of column curve 1. An
// ordinal the curve does not have throws bad_index.
void GSBezierMesh::SetKnotSelected(std::int64_t knotIndex, bool selected)
{
    const std::int64_t columns = ColumnCount();
    if (columns == 0)
        throw gs::bad_index();
    const std::int64_t row = knotIndex / columns;
    const std::int64_t column = knotIndex % columns;
    auto mark = [&](GSBezierMeshEntry& entry, std::int64_t ordinal) {
        KnotEnumerator knots(&entry);
        for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next()) {
            if (knots.knotCount - 1 != ordinal)
                continue;
            std::uint8_t& kind = entry.curve.kinds[knot];
            kind = static_cast<std::uint8_t>(selected ? (kind | kMeshKnotSelected)
                                                      : (kind & ~kMeshKnotSelected));
            return;
        }
        throw gs::bad_index();
    };
    mark(rowCurves.ElementAt(row), column);
    mark(columnCurves.ElementAt(column), row);
}

// ==== inserting and removing curves ==================================================================

std::int32_t GSBezierMesh::InsertColumnCurve(std::int64_t index, float position)
{
    return InsertCurve(false, index, position);
}

std::int32_t GSBezierMesh::InsertRowCurve(std::int64_t index, float position)
{
    return InsertCurve(true, index, position);
}

std::int32_t GSBezierMesh::RemoveRowCurve(std::int64_t index)
{
    return RemoveCurve(true, index);
}

std::int32_t GSBezierMesh::RemoveColumnCurve(std::int64_t index)
{
    return RemoveCurve(false, index);
}

std::int32_t GSBezierMesh::InsertCurve(bool rows, std::int64_t index, float position)
{
    // F is the family that gains a curve and G the family crossing it, which gains a knot per
    // curve. This lets rows and columns share the same code.
    GSBezierMeshEntries& F = rows ? rowCurves : columnCurves;
    GSBezierMeshEntries& G = rows ? columnCurves : rowCurves;
    GSDynaArray<float>& fPositions = rows ? rowPositions : columnPositions;
    GSDynaArray<float>& gPositions = rows ? columnPositions : rowPositions;
    // The new curve goes between index and index + 1, so both neighbours must exist among the
    // curves and among the positions.
    if (index < 0 || index + 1 >= F.Count() || index + 1 >= fPositions.Count())
        throw gs::bad_index();
    const bool regular = gridValid != 0;
    std::int32_t result = regular ? InsertCurveRegular(F, G, fPositions, gPositions, index, position)
                                  : InsertCurveIrregular(F, G, fPositions, index, position);
    // Runs after a failed insertion too, since some crossing curves may already have been split
    // and their stored lengths no longer fit.
    for (std::int64_t g = G.Count() - 1; g >= 0; --g) {
        GSBezierMeshEntry& entry = G.ElementAt(g);
        entry.length = -1.0f;
        entry.knotFlag = 0;
        if (regular)
            entry.SetKnotFlag(1);
    }
    InvalidateCaches();
    return result;
}

std::int32_t GSBezierMesh::InsertCurveRegular(GSBezierMeshEntries& F, GSBezierMeshEntries& G,
                                              GSDynaArray<float>& fPositions, GSDynaArray<float>& gPositions,
                                              std::int64_t index, float position)
{
    for (std::int64_t g = 0; g < G.Count(); ++g)
        G.ElementAt(g).UpdateSegmentLengths();
    for (std::int64_t f = 0; f < F.Count(); ++f)
        F.ElementAt(f).UpdateSegmentLengths();
    const float low = fPositions[index];
    // The position as a fraction of its span: 0.4 between 0.2 and 0.6 gives 0.5.
    const float s = (position - low) / (fPositions[index + 1] - low);
    GSBezierMeshEntry added;
    // Splits segment `index` of a G curve by the halves of a split patch group.
    auto splitCurve = [&](GSBezierMeshEntry& entry, const FPoint* firstHalf,
                          const FPoint* secondHalf) -> GSStatus {
        FPath& curve = entry.curve;
        // In a regular grid a span is one cubic, so span index starts at point 3 * index. For
        // index 1 the span covers points 3 to 6; after the split the new anchor is point 6 and the
        // old end has moved to point 9.
        const std::int64_t at = 3 * index;
        if (at + 3 >= curve.Count())
            throw gs::bad_index();
        // The old control points become those of the second half first; the first half is then
        // inserted in front of them. After the insertion these indices would mean other points.
        curve.points[at + 1] = secondHalf[1];
        curve.points[at + 2] = secondHalf[2];
        if (curve.InsertCurve(firstHalf[1], firstHalf[2], firstHalf[3], at + 1) != 0)
            return 1;
        curve.kinds[at + 3] = static_cast<std::uint8_t>(curve.kinds[at + 3] | kMeshKnot);
        return 0;
    };
    // Declared outside the loop because the last cell's halves are still needed for the last
    // crossing curve.
    MeshPatch first;
    MeshPatch second;
    for (std::int64_t i = 0; i + 1 < G.Count(); ++i) {
        // The cell along G: G curves i and i + 1 as groups, F curves index and index + 1 across.
        MeshPatch patch;
        MeshPatch::FromGrid(patch, G, F, i, index);
        patch.SetRange({fPositions[index], fPositions[index + 1] - fPositions[index]},
                       {gPositions[i], gPositions[i + 1] - gPositions[i]});
        patch.SplitAlongGroups(s, 0.0f, first, second);
        // Splits curve i alone, although the cell also borders curve i + 1. That curve is still to
        // be read unsplit by the next cell, and splitting it now would shift its points.
        if (splitCurve(G.ElementAt(i), first.P[0], second.P[0]) != 0)
            return 1;
        // The split line of the cell: one cubic of the new curve.
        if (i == 0 && added.curve.MoveTo(first.P[0][3]) != 0)
            return 1;
        if (added.curve.CurveTo(first.P[1][3], first.P[2][3], first.P[3][3]) != 0)
            return 1;
    }
    // The last crossing curve starts no cell of its own, so it is split from the far side, group
    // 3, of the last cell.
    if (G.Count() >= 2 && splitCurve(G.ElementAt(G.Count() - 1), first.P[3], second.P[3]) != 0)
        return 1;
    // An anchor of the new curve lies where it meets a crossing curve, so they are all knots. Four
    // crossing curves give three cubics and four knots.
    for (std::int64_t a = 0; a < added.curve.Count(); a = added.curve.NextAnchor(a))
        added.curve.kinds[a] = static_cast<std::uint8_t>(added.curve.kinds[a] | kMeshKnot);
    added.knotFlag = 1;
    added.UpdateSegmentLengths();
    // Curve and position go in at the same index, which keeps the two lists parallel.
    if (F.InsertElements(index + 1, &added, 1) != 0 ||
        fPositions.InsertElements(index + 1, &position, 1) != 0)
        return 1;
    return 0;
}

std::int32_t GSBezierMesh::InsertCurveIrregular(GSBezierMeshEntries& F, GSBezierMeshEntries& G,
                                                GSDynaArray<float>& fPositions, std::int64_t index,
                                                float position)
{
    // The new curve is fitted between its first and last crossing, so at least two crossing curves
    // are needed.
    if (G.Count() < 2)
        return 1;
    const float low = fPositions[index];
    const float l = (position - low) / (fPositions[index + 1] - low);
    // The in-between curve: the blend of the two neighbouring curves made segment-compatible.
    FPath a, b;
    MakeCompatible(F.ElementAt(index), F.ElementAt(index + 1), 0.02f, a, b);
    // The blend pairs the points of both curves by index, so their counts must agree.
    if (a.IsEmpty() || a.Count() != b.Count())
        return 1;
    GSBezierMeshEntry added;
    if (added.curve.Assign(a) != 0)
        return 1;
    b.InterpolateTowards(added.curve, l);
    // Knots at fraction l between knots index and index + 1 of every G curve are the targets.
    GSFixArray<FPoint, 32> targets;
    for (std::int64_t g = 0; g < G.Count(); ++g) {
        GSBezierMeshEntry& entry = G.ElementAt(g);
        std::int64_t knot = InsertKnotAtFraction(entry, index, l);
        if (knot < 0)
            return 1;
        // The targets are stored in the order of the crossing curves, so target g belongs to knot
        // g of the new curve.
        if (targets.Append(entry.curve.points[knot]) != 0)
            return 1;
    }
    // The similarity that carries the curve's ends onto the first and last targets.
    FPath& curve = added.curve;
    const FPoint from0 = curve.points[0], from1 = curve.points[curve.Count() - 1];
    const FPoint to0 = targets[0], to1 = targets[targets.Count() - 1];
    GSDrawingMatrix similarity;
    {
        double ax = static_cast<double>(from1.x) - from0.x, ay = static_cast<double>(from1.y) - from0.y;
        double bx = static_cast<double>(to1.x) - to0.x, by = static_cast<double>(to1.y) - to0.y;
        double a2 = ax * ax + ay * ay;
        double re = 1.0, im = 0.0;
        // The rotation and scale are the quotient of the two end-to-end vectors taken as complex
        // numbers. From (10, 0) to (0, 20), re = 0 and im = 2: a quarter turn at double size. Ends
        // closer than 1e-5 give no usable direction, and the curve is then merely shifted.
        if (std::sqrt(a2) >= 1e-5) {
            re = (bx * ax + by * ay) / a2;
            im = (by * ax - bx * ay) / a2;
        }
        similarity = GSDrawingMatrix(re, im, -im, re, to0.x - (re * from0.x - im * from0.y),
                                     to0.y - (im * from0.x + re * from0.y));
    }
    curve.Transform(similarity);
    // Pins the ends exactly, against rounding and for the case where a mere shift cannot bring the
    // last point onto its target.
    curve.points[0] = to0;
    curve.points[curve.Count() - 1] = to1;
    // Each knot moves onto its target; the points between two knots follow by their projection.
    GSFixArray<std::int64_t, 32> knots;
    for (std::int64_t i = 0; i < curve.Count(); i = curve.NextAnchor(i))
        if ((curve.KindAt(i) & kMeshKnot) && knots.Append(i) != 0)
            return 1;
    GSFixArray<FPoint, 32> offsets;
    for (std::int64_t k = 0; k < knots.Count(); ++k) {
        // A knot beyond the last target aims at its own place and so gets an offset of zero.
        FPoint target = k < targets.Count() ? targets[k] : curve.points[knots[k]];
        FPoint at = curve.points[knots[k]];
        if (offsets.Append({target.x - at.x, target.y - at.y}) != 0)
            return 1;
    }
    // Results go into a copy so that the projections below keep reading unmoved points.
    FPath moved(curve);
    for (std::int64_t k = 0; k + 1 < knots.Count(); ++k) {
        const FPoint K1 = curve.points[knots[k]], K2 = curve.points[knots[k + 1]];
        const FPoint d1 = offsets[k], d2 = offsets[k + 1];
        const float dx = K2.x - K1.x, dy = K2.y - K1.y;
        const float length2 = dx * dx + dy * dy;
        auto offsetAt = [&](FPoint p) {
            // w is how far along the chord between the knots the point lies. For a chord from (0,
            // 0) to (10, 0), the point (2.5, 4) has w = 0.25; offsets (0, 4) and (0, 8) then blend
            // to (0, 5). Knots that coincide take the second offset.
            float w = length2 > 0.0f ? ((p.x - K1.x) * dx + (p.y - K1.y) * dy) / length2 : 1.0f;
            return FPoint{(1 - w) * d1.x + w * d2.x, (1 - w) * d1.y + w * d2.y};
        };
        // A knot between two spans is visited twice. Both visits give it the same offset and start
        // from the unmoved point, so it does not move twice.
        for (std::int64_t anchor = knots[k]; anchor <= knots[k + 1]; anchor = curve.NextAnchor(anchor)) {
            FPoint offset =
                anchor == knots[k] ? d1 : (anchor == knots[k + 1] ? d2 : offsetAt(curve.points[anchor]));
            moved.points[anchor] = {curve.points[anchor].x + offset.x, curve.points[anchor].y + offset.y};
            // The inner control points move with their anchor.
            if (gs::path::IsCurveEnd(curve, anchor))
                moved.points[anchor - 1] = {curve.points[anchor - 1].x + offset.x,
                                            curve.points[anchor - 1].y + offset.y};
            // The control point after the span's end knot is left to the next span.
            if (anchor < knots[k + 1] && gs::path::StartsCubic(curve, anchor))
                moved.points[anchor + 1] = {curve.points[anchor + 1].x + offset.x,
                                            curve.points[anchor + 1].y + offset.y};
        }
    }
    if (curve.Assign(moved) != 0)
        return 1;
    added.knotFlag = 0;
    added.length = -1.0f;
    if (F.InsertElements(index + 1, &added, 1) != 0 ||
        fPositions.InsertElements(index + 1, &position, 1) != 0)
        return 1;
    return 0;
}

std::int32_t GSBezierMesh::RemoveCurve(bool rows, std::int64_t index)
{
    GSBezierMeshEntries& F = rows ? rowCurves : columnCurves;
    GSBezierMeshEntries& G = rows ? columnCurves : rowCurves;
    GSDynaArray<float>& fPositions = rows ? rowPositions : columnPositions;
    // The first and last curves bound the mesh and cannot be removed; 2 reports that nothing was
    // changed.
    if (index <= 0 || index >= F.Count() - 1)
        return 2;
    // The removed curve's place between its neighbours, worked out before the positions shift.
    // Positions 0, 0.25 and 1 give 0.25 for the middle one. It stays -1 when the positions cannot
    // tell.
    float ratio = -1.0f;
    if (index + 1 < fPositions.Count()) {
        float span = fPositions[index + 1] - fPositions[index - 1];
        if (span != 0.0f)
            ratio = (fPositions[index] - fPositions[index - 1]) / span;
    }
    F.RemoveRange(index, 1);
    if (index < fPositions.Count())
        fPositions.RemoveRange(index, 1);
    std::int32_t result = 0;
    for (std::int64_t g = 0; g < G.Count(); ++g) {
        GSBezierMeshEntry& entry = G.ElementAt(g);
        KnotEnumerator knots(&entry);
        std::int64_t anchor = -1;
        for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next())
            if (knots.knotCount - 1 == index) {
                anchor = knot;
                break;
            }
        // A crossing curve without this knot turns the result into 1, but the remaining curves are
        // still processed.
        if (anchor < 0) {
            result = 1;
            continue;
        }
        (void)entry.curve.DeleteAnchor(anchor, ratio);
        entry.knotFlag = 0;
        entry.length = -1.0f;
    }
    InvalidateCaches();
    return result;
}

std::int32_t GSBezierMesh::CheckGrid()
{
    // Both lists are collected before anything is inserted, because inserting curves adds knots
    // and positions to the mesh.
    GSDynaArray<float> columnsToAdd(0, -100), rowsToAdd(0, -100);
    if (CollectSpanAnchorPositions(rowCurves, columnPositions, columnsToAdd) != 0 ||
        CollectSpanAnchorPositions(columnCurves, rowPositions, rowsToAdd) != 0)
        return 1;
    // Here true goes with the columns to add, unlike in InsertCurve, where true means rows. A
    // result of 1 stops before the rows are added.
    std::int32_t result = InsertCrossingCurves(*this, true, columnsToAdd);
    if (result != 1)
        result = InsertCrossingCurves(*this, false, rowsToAdd);
    return result;
}

// ==== placement ======================================================================================

void GSBezierMesh::FitBounds(GSDrawingMatrix& matrixOut, std::int32_t method)
{
    matrixOut = GSDrawingMatrix::Identity();
    // Methods 1 to 3 measure the corners of the outer rows, the outline or the patches; another
    // value, or method 1 without usable rows, keeps the current rectangle.
    GSTRect<float> bounds = rect;
    if (method == 1 && RowCount() > 0) {
        const FPath& top = rowCurves[0].curve;
        const FPath& bottom = rowCurves[RowCount() - 1].curve;
        if (!top.IsEmpty() && !bottom.IsEmpty()) {
            const FPoint corners[4] = {top.points[0], top.points[top.Count() - 1], bottom.points[0],
                                       bottom.points[bottom.Count() - 1]};
            bounds = GetPointsBounds(4, corners);
        }
    } else if (method == 2) {
        bounds = GetOutlineBounds();
    } else if (method == 3) {
        bounds = GetPatchBounds();
    }
    // Bounds without width and height are ignored, so a degenerate measurement does not wipe out
    // the rectangle.
    if (bounds.width != 0.0f || bounds.height != 0.0f)
        rect = bounds;
    if (rect.x == 0.0f && rect.y == 0.0f)
        return;
    // Taken before rect is moved to the origin. A rectangle at (30, 40) gives a translation by
    // (30, 40) and keeps its size.
    matrixOut = GSDrawingMatrix::MakeTranslation(rect.x, rect.y);
    if (gridValid) {
        const FPoint shift{-rect.x, -rect.y};
        // The stored lengths stay valid, since a shift does not change them.
        for (GSBezierMeshEntries* list : {&rowCurves, &columnCurves})
            for (std::int64_t i = 0; i < list->Count(); ++i)
                list->ElementAt(i).curve.Offset(shift);
        outline.Offset(shift);
        UpdatePositions();
        InvalidateCaches();
    }
    rect.x = 0.0f;
    rect.y = 0.0f;
}

void GSBezierMesh::SetBounds(const GSTRect<float>& newRect)
{
    if (newRect == rect)
        return;
    // The matrix must be made while rect still holds the old rectangle.
    GSDrawingMatrix M = GSDrawingMatrix::MakeRectToRect(rect, newRect);
    rect = newRect;
    curveBounds = TransformRectBounds(curveBounds, M);
    outlineBounds = TransformRectBounds(outlineBounds, M);
    outline.Transform(M);
    for (GSBezierMeshEntries* list : {&rowCurves, &columnCurves}) {
        for (std::int64_t i = 0; i < list->Count(); ++i) {
            GSBezierMeshEntry& entry = list->ElementAt(i);
            entry.curve.Transform(M);
            // Width and height may scale differently, which changes the segment lengths and their
            // ratios, so they have to be computed again.
            entry.length = -1.0f;
            entry.knotFlag = 0;
        }
    }
    InvalidateCaches();
}

void GSBezierMesh::Transform(const GSDrawingMatrix& matrix, GSDrawingMatrix* matrixOut)
{
    // matrixOut tells the caller what is still to be applied: the whole matrix if the mesh returns
    // early, the identity once the curves have taken it up.
    if (matrixOut)
        *matrixOut = matrix;
    if (!gridValid)
        return;
    // The rectangle stays upright: after a rotation it becomes the bounds of the turned one.
    rect = TransformRectBounds(rect, matrix);
    for (GSBezierMeshEntries* list : {&rowCurves, &columnCurves})
        TransformCurves(matrix, *list);
    // A transform that stretches unevenly shifts the knots' length fractions, so the positions are
    // read again from the transformed curves.
    UpdatePositions();
    InvalidateCaches();
    if (matrixOut)
        *matrixOut = GSDrawingMatrix::Identity();
}

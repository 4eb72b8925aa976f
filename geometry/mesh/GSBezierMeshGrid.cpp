// The cached sample grid of a mesh: sample positions, the regular (Coons) and irregular grids, the
// shading values, mapping points forward and back, projecting onto one curve, and the cell loop of
// drawing.

#include "geometry/mesh/GSBezierMesh.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSBezier.h"

#include <algorithm>
#include <cmath>

using FPoint = GSTPoint<float>;

namespace {

// Samples per unit of parameter between positions of an irregular mesh.
constexpr float kSamplesPerUnit = 40.0f;

// The count stays below the exact multiple because of the small subtraction: a span of 0.25 gives
// trunc(9.98) = 9 inner samples, so 10 equal steps of 0.025. A span of 0.02 gives 0, and so does a
// negative or NaN difference, since the comparison below then fails.
std::int64_t InnerSamples(float difference)
{
    float m = std::trunc((difference - 0.0005f) * kSamplesPerUnit);
    return m > 0.0f ? static_cast<std::int64_t>(m) : 0;
}

FPoint Add(FPoint a, FPoint b)
{
    return {a.x + b.x, a.y + b.y};
}

FPoint Scale(FPoint a, float s)
{
    return {a.x * s, a.y * s};
}

FPoint Lerp(FPoint a, FPoint b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The Coons blend of a cell: the sum of the two ruled surfaces minus the bilinear one of the
// corners K00, K01 (along u) and K10, K11.
FPoint Coons(float u, float v, FPoint C0, FPoint C1, FPoint R0, FPoint R1, FPoint K00, FPoint K01, FPoint K10,
             FPoint K11)
{
    // C0 and C1 are points already taken at v on the two column curves, R0 and R1 points taken at
    // u on the two row curves.
    FPoint S = Add(Add(Scale(C0, 1 - u), Scale(C1, u)), Add(Scale(R0, 1 - v), Scale(R1, v)));
    // Subtracting the corner surface removes what the two ruled surfaces count twice. At u = 0, v
    // = 0 the sum is C0 + R0, which is twice K00 when the curves meet there, and taking K00 off
    // leaves the corner itself.
    FPoint B = Add(Scale(Add(Scale(K00, 1 - u), Scale(K01, u)), 1 - v),
                   Scale(Add(Scale(K10, 1 - u), Scale(K11, u)), v));
    return {S.x - B.x, S.y - B.y};
}

// The point of cubic segment `segment` of a curve at t (beyond 0..1 it extrapolates).
FPoint SegmentPoint(const GSBezierMeshEntry& entry, std::int64_t segment, float t)
{
    return GSBezier(entry.GetSegmentPoints(segment), 1).PointAt(t);
}

// Two parallel arrays with one entry per sample: `span` selects the curve segment and `local` is
// the parameter to evaluate on it.
struct SampleLocation
{
    GSDynaArray<float> local{0, -100};
    GSDynaArray<std::int64_t> span{0, -100};
};

} // namespace

// ==== sample positions ===============================================================================

std::int64_t GSBezierMesh::SampleCount(const GSDynaArray<float>& positions, bool horizontal) const
{
    // A regular grid takes its count from the size of the rect and ignores the positions: an
    // extent of 1000 gives floor(100.49) = 100 samples, while 400 gives 40 and so just meets the
    // minimum.
    if (gridValid) {
        float extent = horizontal ? rect.width : rect.height;
        float n = std::floor(extent * 0.1f + 0.49f);
        // Only values the count can take are converted: below 40 (a negative or not finite extent
        // too) the minimum holds, and an extent too large for a grid falls back to it.
        return n > 40.0f && n < 100000.0f ? static_cast<std::int64_t>(n) : 40;
    }
    // An irregular grid has one sample for the start, then the inner samples and the end of each
    // span. Positions 0, 0.5, 1 give 1 + 20 + 20 = 41. This must agree with what
    // ComputeSamplePositions appends.
    std::int64_t count = 1;
    for (std::int64_t i = 0; i + 1 < positions.Count(); ++i)
        count += InnerSamples(positions[i + 1] - positions[i]) + 1;
    return count;
}

// Fills `out` with ascending parameters, evenly spaced over 0..1 for a regular grid and span by
// span for an irregular one. The branch follows gridValid, so that flag has to be settled before
// the call. A nonzero status means an append failed and `out` is incomplete.
GSStatus GSBezierMesh::ComputeSamplePositions(const GSDynaArray<float>& positions, bool horizontal,
                                              GSDynaArray<float>& out) const
{
    out.RemoveAll();
    if (gridValid) {
        std::int64_t n = SampleCount(positions, horizontal);
        float step = 1.0f / static_cast<float>(n - 1);
        for (std::int64_t i = 0; i < n - 1; ++i)
            if (out.Append(step * static_cast<float>(i)) != 0)
                return 1;
        // The end is written as exactly 1 rather than as a product of the step, which could round
        // to just beside it.
        return out.Append(1.0f);
    }
    if (out.Append(0.0f) != 0)
        return 1;
    for (std::int64_t i = 1; i < positions.Count(); ++i) {
        float low = positions[i - 1];
        float difference = positions[i] - low;
        std::int64_t m = InnerSamples(difference);
        float step = difference / static_cast<float>(m + 1);
        // The running sum can drift by rounding, but only within one span: the exact position is
        // appended at its end and the next span starts again from that position. Mesh positions
        // therefore appear unchanged among the samples.
        float value = low;
        for (std::int64_t k = 0; k < m; ++k) {
            value += step;
            if (out.Append(value) != 0)
                return 1;
        }
        if (out.Append(positions[i]) != 0)
            return 1;
    }
    return 0;
}

namespace {

// For every sample, its span among the positions and its parameter there; the span moves at most
// one step per sample.
GSStatus LocateSamples(const GSDynaArray<float>& positions, const GSDynaArray<float>& samples,
                       SampleLocation& out)
{
    // The bounds start at -1 so that the first sample, 0, already moves k to span 0.
    float lower = -1.0f, upper = -1.0f, scale = 0.0f;
    std::int64_t k = -1;
    for (std::int64_t i = 0; i < samples.Count(); ++i) {
        float e = samples[i];
        // The strict comparison leaves a sample that lies on a position in the earlier span with
        // parameter 1: with positions 0, 0.5, 1 the sample 0.5 is span 0 at 1, not span 1 at 0.
        // The test on k stops at the last span, so k + 1 remains a valid index.
        if (upper < e && k + 2 < positions.Count()) {
            ++k;
            lower = positions[k];
            upper = positions[k + 1];
            // A span of no width gets scale 0, which puts its samples at parameter 0 instead of
            // dividing by zero.
            scale = upper != lower ? 1.0f / (upper - lower) : 0.0f;
        }
        if (out.local.Append((e - lower) * scale) != 0 || out.span.Append(std::max<std::int64_t>(k, 0)) != 0)
            return 1;
    }
    return 0;
}

} // namespace

// ==== building the grid ==============================================================================

void GSBezierMesh::BuildRegularGrid()
{
    // The border curves are sampled first, once per grid line, and the blend then combines those
    // samples, so no curve has to be evaluated again for each grid point.
    SampleLocation u;
    SampleLocation v;
    if (ComputeSamplePositions(columnPositions, true, gridColumnPositions) != 0 ||
        LocateSamples(columnPositions, gridColumnPositions, u) != 0 ||
        ComputeSamplePositions(rowPositions, false, gridRowPositions) != 0 ||
        LocateSamples(rowPositions, gridRowPositions, v) != 0)
        return;
    const std::int64_t U = gridColumnPositions.Count();
    const std::int64_t V = gridRowPositions.Count();
    const std::int64_t rows = std::min(RowCount(), rowPositions.Count());
    const std::int64_t columns = std::min(ColumnCount(), columnPositions.Count());
    // R holds U samples for each row curve, read as R[r * U + k]. C holds V samples for each
    // column curve, read as C[c * V + j]. The two strides differ and must not be mixed.
    GSDynaArray<FPoint> R(0, -100);
    GSDynaArray<FPoint> C(0, -100);
    for (std::int64_t r = 0; r < rows; ++r) {
        GSBezierMeshEntry& entry = rowCurves.ElementAt(r);
        entry.UpdateSegmentLengths();
        for (std::int64_t k = 0; k < U; ++k)
            if (R.Append(SegmentPoint(entry, u.span[k], u.local[k])) != 0)
                return;
    }
    for (std::int64_t c = 0; c < columns; ++c) {
        GSBezierMeshEntry& entry = columnCurves.ElementAt(c);
        entry.UpdateSegmentLengths();
        for (std::int64_t j = 0; j < V; ++j)
            if (C.Append(SegmentPoint(entry, v.span[j], v.local[j])) != 0)
                return;
    }
    // Despite its name this returns any knot asked for. Corners come from the row curves alone, so
    // the blend meets the borders exactly only where the column curves pass through the same
    // knots.
    auto lastKnot = [&](std::int64_t r, std::int64_t c) {
        // Knot c of row r: point 3c (the end of the last segment for the last knot).
        const GSDrawingPath<float>& curve = rowCurves[r].curve;
        if (3 * c >= curve.Count())
            throw gs::bad_index();
        return curve.points[3 * c];
    };
    gridPoints.RemoveAll();
    (void)gridPoints.SetMinimumCapacity(U * V);
    // Points are appended row by row, so sample column k of sample row j is at j * U + k. The
    // shading, the mapping and the cell bounds all index the grid this way.
    for (std::int64_t j = 0; j < V; ++j) {
        const std::int64_t w = v.span[j];
        const float vv = v.local[j];
        for (std::int64_t k = 0; k < U; ++k) {
            const std::int64_t h = u.span[k];
            const float uu = u.local[k];
            FPoint point =
                Coons(uu, vv, C[h * V + j], C[(h + 1) * V + j], R[w * U + k], R[(w + 1) * U + k],
                      lastKnot(w, h), lastKnot(w, h + 1), lastKnot(w + 1, h), lastKnot(w + 1, h + 1));
            if (gridPoints.Append(point) != 0)
                return;
        }
    }
}

// Appends the samples of each row curve one after another: its first point, then for each further
// knot the inner samples and the knot itself. A row with as many knots as there are column
// positions yields as many samples as gridColumnPositions, which is filled at the end and which
// BuildIrregularGrid uses as the row stride.
void GSBezierMesh::SampleRowCurves(GSDynaArray<FPoint>& rowSamples)
{
    rowSamples.RemoveAll();
    const std::int64_t rows = std::min(RowCount(), rowPositions.Count());
    for (std::int64_t r = 0; r < rows; ++r) {
        GSBezierMeshEntry& entry = rowCurves.ElementAt(r);
        if (entry.curve.IsEmpty())
            continue;
        if (rowSamples.Append(entry.curve.points[0]) != 0)
            return;
        KnotEnumerator knots(&entry);
        float previous = 0.0f;
        bool first = true;
        for (std::int64_t knot = knots.Next(); knot >= 0; knot = knots.Next()) {
            // The first knot is the curve's start, which has been appended above; it closes no
            // span.
            if (first) {
                first = false;
                continue;
            }
            // knotCount includes the knot just returned, so at the second knot n is 2 and the span
            // runs from position 0 to position 1.
            std::int64_t n = knots.knotCount;
            float a = columnPositions[n - 2];
            float b = columnPositions[n - 1];
            std::int64_t m = InnerSamples(b - a);
            // The samples fall evenly by arc length between the knots.
            float step = (knots.fraction - previous) / static_cast<float>(m + 1);
            float f = previous;
            for (std::int64_t i = 0; i < m; ++i) {
                f += step;
                if (rowSamples.Append(entry.PointAtFraction(f)) != 0)
                    return;
            }
            if (rowSamples.Append(entry.curve.points[knot]) != 0)
                return;
            previous = knots.fraction;
        }
    }
    (void)ComputeSamplePositions(columnPositions, true, gridColumnPositions);
}

// Builds the grid from the row samples and the column curves. Sample rows that fall on a mesh row
// are copied; those between two mesh rows are blended from both and then fitted to the column
// curves, one mesh column span at a time.
void GSBezierMesh::BuildIrregularGrid(const GSDynaArray<FPoint>& rowSamples)
{
    gridPoints.RemoveAll();
    const std::int64_t U = gridColumnPositions.Count();
    const std::int64_t rows = std::min(RowCount(), rowPositions.Count());
    const std::int64_t columns = std::min(ColumnCount(), columnPositions.Count());
    // Rows are addressed by offset below, so a short sample list, for instance after an empty row
    // curve was skipped, leaves the grid empty.
    if (U == 0 || rows == 0 || rowSamples.Count() < U * rows)
        return;
    (void)gridPoints.SetMinimumCapacity(SampleCount(rowPositions, false) * U);
    for (std::int64_t k = 0; k < U; ++k)
        if (gridPoints.Append(rowSamples[k]) != 0)
            return;
    GSFixArray<KnotEnumerator, 32> enumerators;
    GSFixArray<float, 32> previous;
    GSFixArray<float, 32> current;
    GSFixArray<FPoint, 32> targets;
    if (enumerators.SetCount(columns) != 0 || previous.SetCount(columns) != 0 ||
        current.SetCount(columns) != 0 || targets.SetCount(columns) != 0)
        return;
    // One enumerator per column curve advances in step with the mesh rows. The start knot is
    // consumed here, so the next call yields the knot of the second row.
    for (std::int64_t c = 0; c < columns; ++c) {
        enumerators[c] = KnotEnumerator(&columnCurves.ElementAt(c));
        (void)enumerators[c].Next();
        previous[c] = 0.0f;
    }
    GSFixArray<FPoint, 128> blended;
    for (std::int64_t k = 0; k + 1 < rows; ++k) {
        // A column curve that runs out of knots is taken to its end, fraction 1.
        for (std::int64_t c = 0; c < columns; ++c)
            current[c] = enumerators[c].Next() >= 0 ? enumerators[c].fraction : 1.0f;
        const float low = rowPositions[k];
        const float d = rowPositions[k + 1] - low;
        const std::int64_t m = InnerSamples(d);
        const FPoint* rowK = rowSamples.Elements() + k * U;
        const FPoint* rowK1 = rowSamples.Elements() + (k + 1) * U;
        for (std::int64_t i = 1; i <= m; ++i) {
            const float value = low + static_cast<float>(i) * d / static_cast<float>(m + 1);
            // The part of the way from row k to row k + 1: a span of 0.1 has 3 inner rows, at
            // 0.25, 0.5 and 0.75.
            const float o = d != 0.0f ? (value - low) / d : 0.0f;
            for (std::int64_t c = 0; c < columns; ++c)
                targets[c] =
                    columnCurves.ElementAt(c).PointAtFraction(previous[c] + (current[c] - previous[c]) * o);
            std::int64_t s = 0;
            for (std::int64_t c = 1; c < columns; ++c) {
                // The run between two mesh columns counts both of its ends, hence the 2: a span of
                // 0.25 has 9 + 2 = 11 samples.
                std::int64_t count = InnerSamples(columnPositions[c] - columnPositions[c - 1]) + 2;
                if (s + count > U)
                    return;
                blended.Truncate(0);
                for (std::int64_t q = 0; q < count; ++q)
                    if (blended.Append(Lerp(rowK[s + q], rowK1[s + q], o)) != 0)
                        return;
                // Blending two rows linearly does not follow the column curves. This mapping moves
                // the ends of the blended run onto the points of the two columns and carries the
                // samples between them along.
                GSDrawingMatrix onto = GSDrawingMatrix::MakeTwoPointMapping(blended[0], blended[count - 1],
                                                                            targets[c - 1], targets[c]);
                // Neighbouring runs share an end sample. Only the first run writes its start, and
                // `s` advances by count - 1, so each sample row comes out with U points and no
                // duplicate.
                for (std::int64_t q = c == 1 ? 0 : 1; q < count; ++q)
                    if (gridPoints.Append(TransformPointByMatrix(blended[q], onto)) != 0)
                        return;
                s += count - 1;
            }
        }
        for (std::int64_t q = 0; q < U; ++q)
            if (gridPoints.Append(rowK1[q]) != 0)
                return;
        for (std::int64_t c = 0; c < columns; ++c)
            previous[c] = current[c];
    }
    (void)ComputeSamplePositions(rowPositions, false, gridRowPositions);
}

// Derives a value per grid point from its signed distance to two reference lines, one along its
// sample row and one along its sample column. The lines come from the rect or join the end points
// of that row or column. Mode -1 leaves the array empty, which MapPoint reports as shading 0.
void GSBezierMesh::ComputeShading()
{
    gridShading.RemoveAll();
    if (shadingMode == -1)
        return;
    const std::int64_t U = gridColumnPositions.Count();
    const std::int64_t V = gridRowPositions.Count();
    if (U == 0 || V == 0 || gridPoints.Count() < U * V)
        return;
    // y of a point after moving the line's start to the origin and turning its direction onto x.
    auto across = [](FPoint start, FPoint direction, FPoint p) {
        double length = std::hypot(direction.x, direction.y);
        // A line of no length is treated as running along x, which avoids a division by zero.
        double ux = length > 0.0 ? direction.x / length : 1.0;
        double uy = length > 0.0 ? direction.y / length : 0.0;
        return static_cast<float>(-uy * (p.x - start.x) + ux * (p.y - start.y));
    };
    if (gridShading.SetMinimumCapacity(U * V) != 0)
        return;
    for (std::int64_t j = 0; j < V; ++j) {
        FPoint start, direction;
        if (shadeFromRect) {
            start = {rect.x, rect.y + gridRowPositions[j] * rect.height};
            direction = {rect.width, 0.0f};
        } else {
            start = gridPoints[j * U];
            FPoint end = gridPoints[j * U + U - 1];
            direction = {end.x - start.x, end.y - start.y};
        }
        for (std::int64_t k = 0; k < U; ++k) {
            float y = across(start, direction, gridPoints[j * U + k]);
            float value = shadingMode == 0 ? -y : (shadingMode == 3 ? y : -std::fabs(y));
            if (gridShading.Append(value) != 0)
                return;
        }
    }
    // The column pass adds to the values of the row pass, with the sign reversed because `across`
    // turns an x offset negative for a line running along +y. Take a point offset by 3 in y from
    // its row line and by 2 in x from its column line, both measured from the rect: mode 0 gives
    // -3 - 2 = -5, mode 3 gives 5, and mode 1 gives -3 + 2 = -1, which is negated below to 1.
    float* values = gridShading.GetWritableElements();
    for (std::int64_t k = 0; k < U; ++k) {
        FPoint start, direction;
        if (shadeFromRect) {
            start = {rect.x + gridColumnPositions[k] * rect.width, rect.y};
            direction = {0.0f, rect.height};
        } else {
            start = gridPoints[k];
            FPoint end = gridPoints[(V - 1) * U + k];
            direction = {end.x - start.x, end.y - start.y};
        }
        for (std::int64_t j = 0; j < V; ++j) {
            float y = across(start, direction, gridPoints[j * U + k]);
            values[j * U + k] += shadingMode == 0 ? y : (shadingMode == 3 ? -y : std::fabs(y));
        }
    }
    float largest = 0.0f;
    for (std::int64_t i = 0; i < U * V; ++i) {
        if (shadingMode == 1)
            values[i] = -values[i];
        largest = std::max(largest, std::fabs(values[i]));
    }
    // Scales the values into -0.5..0.5: with a largest magnitude of 5 the factor is 0.1. If the
    // largest is 0.1 or less the values stay as they are, so tiny deviations are not blown up to
    // full shading.
    if (largest > 0.1f)
        for (std::int64_t i = 0; i < U * V; ++i)
            values[i] *= 0.5f / largest;
}

// Rebuilds the cached grid when cachesValid is clear; anything that changes the curves or
// positions must clear that flag for the change to show up here.
void GSBezierMesh::EnsureGrid()
{
    if (cachesValid)
        return;
    // This has to precede the building, because the sample counts and positions depend on
    // gridValid.
    gridValid = IsGridValid(rowCurves, columnCurves);
    // Without a usable structure the caches are emptied but still marked valid, so the check is
    // not repeated on each call. Callers recognise this state by the empty arrays.
    if (!HasUsableStructure()) {
        gridValid = 0;
        gridPoints.RemoveAll();
        gridColumnPositions.RemoveAll();
        gridRowPositions.RemoveAll();
        gridShading.RemoveAll();
        cachesValid = 1;
        return;
    }
    if (gridValid) {
        BuildRegularGrid();
    } else {
        // The order matters: sampling the rows also sets gridColumnPositions, from which the next
        // step takes its row length.
        GSDynaArray<FPoint> rowSamples(0, -100);
        SampleRowCurves(rowSamples);
        BuildIrregularGrid(rowSamples);
    }
    // Shading comes last, as it reads the finished points and both position arrays.
    ComputeShading();
    cachesValid = 1;
}

void GSBezierMesh::PrepareForDrawing()
{
    EnsureGrid();
    // The lengths are refreshed even when the cached grid was still current and EnsureGrid
    // returned at once.
    for (GSBezierMeshEntries* list : {&rowCurves, &columnCurves})
        for (std::int64_t i = list->Count() - 1; i >= 0; --i)
            list->ElementAt(i).UpdateSegmentLengths();
}

// ==== mapping ========================================================================================

GSTPoint<float> GSBezierMesh::MapPoint(GSTPoint<float> uv, float* shadingOut)
{
    EnsureGrid();
    // The span lookups take u and v within the positions (0..1 in a mesh built here); the local
    // parameters take them unclamped, so that values outside extrapolate the border spans.
    auto within = [](const GSDynaArray<float>& positions, float value) {
        if (positions.Count() == 0)
            return value;
        return std::clamp(value, positions[0], positions[positions.Count() - 1]);
    };
    // A NaN coordinate differs from itself and is replaced by 0, since clamping would let it
    // through to the span lookup.
    const float u = uv.x == uv.x ? uv.x : 0.0f;
    const float v = uv.y == uv.y ? uv.y : 0.0f;
    // A regular mesh is looked up in its own rows and columns, an irregular one in the finer
    // sample grid.
    const GSDynaArray<float>& uPositions = gridValid ? columnPositions : gridColumnPositions;
    const GSDynaArray<float>& vPositions = gridValid ? rowPositions : gridRowPositions;
    const float uc = within(uPositions, std::clamp(u, 0.0f, 1.0f));
    const float vc = within(vPositions, std::clamp(v, 0.0f, 1.0f));
    if (shadingOut)
        *shadingOut = 0.0f;
    FPoint point{};
    // Without at least one cell there is nothing to interpolate, and the result is (0, 0) with
    // shading 0.
    const std::int64_t U = gridColumnPositions.Count();
    if (U < 2 || gridRowPositions.Count() < 2)
        return point;
    auto local = [](const GSDynaArray<float>& positions, std::int64_t i, float value) {
        float width = positions[i + 1] - positions[i];
        return width != 0.0f ? (value - positions[i]) / width : 0.0f;
    };
    if (gridValid) {
        std::int64_t c = FindSpan(columnPositions, uc);
        std::int64_t d = FindSpan(rowPositions, vc);
        // The span was found with the clamped value but the parameter uses the original one: in a
        // last span from 0.5 to 1, u = 1.2 gives 1.4 and continues the curves past the border.
        float s = local(columnPositions, c, u);
        float t = local(rowPositions, d, v);
        FPoint R0 = SegmentPoint(rowCurves[d], c, s);
        FPoint R1 = SegmentPoint(rowCurves[d + 1], c, s);
        FPoint C0 = SegmentPoint(columnCurves[c], d, t);
        FPoint C1 = SegmentPoint(columnCurves[c + 1], d, t);
        auto K = [&](std::int64_t r, std::int64_t k) {
            const GSDrawingPath<float>& curve = rowCurves[r].curve;
            if (3 * k >= curve.Count())
                throw gs::bad_index();
            return curve.points[3 * k];
        };
        // Evaluates the blend on the curves themselves, so the result does not depend on how
        // finely the grid was sampled.
        point = Coons(s, t, C0, C1, R0, R1, K(d, c), K(d, c + 1), K(d + 1, c), K(d + 1, c + 1));
    } else {
        std::int64_t c = FindSpan(gridColumnPositions, uc);
        std::int64_t d = FindSpan(gridRowPositions, vc);
        float s = local(gridColumnPositions, c, u);
        float t = local(gridRowPositions, d, v);
        // An irregular mesh is interpolated bilinearly within one cell of the cached grid.
        FPoint top = Lerp(gridPoints[d * U + c], gridPoints[d * U + c + 1], s);
        FPoint bottom = Lerp(gridPoints[(d + 1) * U + c], gridPoints[(d + 1) * U + c + 1], s);
        point = Lerp(top, bottom, t);
    }
    if (shadingOut) {
        if (gridShading.Count() > 0) {
            // Shading exists only at the samples, so its cell is looked up in the sample positions
            // even for a regular mesh, whose c and d above count mesh spans instead.
            std::int64_t c = FindSpan(gridColumnPositions, uc);
            std::int64_t d = FindSpan(gridRowPositions, vc);
            float s = local(gridColumnPositions, c, u);
            float t = local(gridRowPositions, d, v);
            float top = gridShading[d * U + c] + s * (gridShading[d * U + c + 1] - gridShading[d * U + c]);
            float bottom = gridShading[(d + 1) * U + c] +
                           s * (gridShading[(d + 1) * U + c + 1] - gridShading[(d + 1) * U + c]);
            *shadingOut = top + t * (bottom - top);
        }
    }
    // The result is relative to the rect: with x = 100 and width 200, a point at 150 becomes 0.25.
    // A rect without width or height gives 0 on that axis.
    return {rect.width != 0.0f ? static_cast<float>((static_cast<double>(point.x) - rect.x) / rect.width)
                               : 0.0f,
            rect.height != 0.0f ? static_cast<float>((static_cast<double>(point.y) - rect.y) / rect.height)
                                : 0.0f};
}

GSTRect<float> GSBezierMesh::GetGridCellBounds(std::int64_t column, std::int64_t row) const
{
    // The caller must keep column + 1 and row + 1 inside the grid, as the four corners are read
    // without a range check here.
    const std::int64_t U = gridColumnPositions.Count();
    FPoint corners[4] = {gridPoints[row * U + column], gridPoints[row * U + column + 1],
                         gridPoints[(row + 1) * U + column], gridPoints[(row + 1) * U + column + 1]};
    return GetPointsBounds(4, corners);
}

// Finds the parameters of a point given in the coordinates of gridPoints, not in the rect-relative
// form that MapPoint returns. A point that no cell's bounds contain comes back unchanged.
GSTPoint<float> GSBezierMesh::UnmapPoint(GSTPoint<float> point)
{
    EnsureGrid();
    const std::int64_t U = gridColumnPositions.Count();
    const std::int64_t V = gridRowPositions.Count();
    if (gridPoints.Count() < U * V)
        return point;
    // Cells are searched from the last to the first, so where the mesh folds over itself the later
    // cell wins.
    for (std::int64_t j = V - 2; j >= 0; --j) {
        for (std::int64_t k = U - 2; k >= 0; --k) {
            GSTRect<float> bounds = GetGridCellBounds(k, j);
            // The test uses the bounding box of the cell, not its exact outline, so a point near a
            // slanted edge can yield parameters slightly outside the cell. The right and bottom
            // limits are exclusive, which gives a border shared by two boxes to one of them.
            if (!(point.x >= bounds.x && point.x < bounds.x + bounds.width && point.y >= bounds.y &&
                  point.y < bounds.y + bounds.height))
                continue;
            // The corners go around the cell here, unlike the row-by-row order in
            // GetGridCellBounds, to match the quad the matrix is built from.
            FPoint corners[4] = {gridPoints[j * U + k], gridPoints[j * U + k + 1],
                                 gridPoints[(j + 1) * U + k + 1], gridPoints[(j + 1) * U + k]};
            GSTRect<float> parameters{gridColumnPositions[k], gridRowPositions[j],
                                      gridColumnPositions[k + 1] - gridColumnPositions[k],
                                      gridRowPositions[j + 1] - gridRowPositions[j]};
            GSDrawingMatrix inverse = GSDrawingMatrix::MakeRectToQuad(parameters, corners).Inverted();
            return TransformPointByMatrix(point, inverse);
        }
    }
    return point;
}

GSTPoint<float> GSBezierMesh::ProjectToPositions(GSTPoint<float> point, std::int64_t row, std::int64_t column)
{
    EnsureGrid();
    if (gridPoints.Count() == 0)
        return point;
    // A row of 0 or more selects that row curve and `column` is ignored; a negative row selects
    // the column curve.
    const bool isRow = row >= 0;
    const GSBezierMeshEntry& entry = isRow ? rowCurves[row] : columnCurves[column];
    const GSDynaArray<float>& crossing = isRow ? columnPositions : rowPositions;
    float best = 0.0f;
    float bestT = 0.0f;
    std::int64_t bestSegment = -1;
    for (std::int64_t i = 0; i < entry.curve.Count() / 3; ++i) {
        GSBezier bezier(entry.GetSegmentPoints(i), 1);
        float t = bezier.NearestParameter(point);
        FPoint q = bezier.PointAt(t);
        float d = (q.x - point.x) * (q.x - point.x) + (q.y - point.y) * (q.y - point.y);
        // Squared distances suffice for comparing. The first segment is accepted whatever its
        // distance, and on a tie the earlier segment is kept.
        if (bestSegment < 0 || d < best) {
            best = d;
            bestT = t;
            bestSegment = i;
        }
    }
    float other = 0.0f;
    // Turns the segment and its parameter into a mesh position: segment 1 between positions 0.5
    // and 1 with t = 0.25 gives 0.625. The other coordinate of the result is the fixed position of
    // the chosen row or column.
    if (bestSegment >= 0)
        other = (1.0f - bestT) * crossing[bestSegment] + bestT * crossing[bestSegment + 1];
    return isRow ? GSTPoint<float>{other, rowPositions[row]}
                 : GSTPoint<float>{columnPositions[column], other};
}

// ==== the cell loop ==================================================================================

void GSBezierMesh::DrawOneCell(GSCommonDrawing* drawing, GSBezierMeshDrawDelegate* delegate,
                               MeshColorTable* table, const GSDrawingMatrix& matrix, std::int64_t row,
                               std::int64_t column, const GSTRect<float>& clip, float tolerance, float limit)
{
    MeshDrawContext context;
    context.drawing = drawing;
    context.delegate = delegate;
    context.colorTable = table;
    context.clip = &clip;
    context.cellRow = row;
    context.cellColumn = column;
    context.tolerance = tolerance;
    // The limit is stored squared, so 10 becomes 100. Zero or a negative limit becomes the largest
    // float, which in effect means no limit.
    context.edgeLimit = limit > 0.0f ? limit * limit : 3.4028235e38f;
    MeshPatch patch;
    MeshPatch::FromGridWithRange(patch, *this, row, column);
    // The edge flags are computed before the points are transformed, so the tolerance applies here
    // to mesh coordinates and not to those of the matrix's target.
    patch.ComputeEdgeFlags(tolerance);
    for (auto& group : patch.P)
        for (FPoint& p : group)
            p = TransformPointByMatrix(p, matrix);
    DrawCell(context, patch);
}

void GSBezierMesh::DrawCellsWithDelegate(GSBezierMeshDrawDelegate* delegate, MeshColorTable* table,
                                         const GSDrawingMatrix& matrix, const GSTRect<float>& clip,
                                         float tolerance, float limit)
{
    // The patches are taken from the cached grid, so it has to be current before the first cell.
    EnsureGrid();
    // Cells lie between neighbouring rows and columns: 3 rows and 4 columns make 2 * 3 = 6 cells,
    // and fewer than two of either make none.
    for (std::int64_t row = 0; row + 1 < RowCount(); ++row)
        for (std::int64_t column = 0; column + 1 < ColumnCount(); ++column)
            DrawOneCell(nullptr, delegate, table, matrix, row, column, clip, tolerance, limit);
}

void GSBezierMesh::DrawCellsOnDrawing(GSCommonDrawing* drawing, MeshColorTable* table,
                                      const GSDrawingMatrix& matrix, const GSTRect<float>& clip,
                                      float tolerance, float limit)
{
    EnsureGrid();
    // Same traversal as with a delegate, but each cell gets the drawing and a null delegate.
    for (std::int64_t row = 0; row + 1 < RowCount(); ++row)
        for (std::int64_t column = 0; column + 1 < ColumnCount(); ++column)
            DrawOneCell(drawing, nullptr, table, matrix, row, column, clip, tolerance, limit);
}

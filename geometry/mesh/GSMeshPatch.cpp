// Mesh patches: building a cell's tensor patch from the grid, splitting it in both directions and
// the subdivision that hands flat, short patches to the painter.

#include "geometry/mesh/GSBezierMesh.h"

#include "foundation/containers/GSBadIndex.h"
#include "geometry/paths/GSBezier.h"

#include <algorithm>
#include <cmath>

using FPoint = GSTPoint<float>;

namespace {

// Splits per direction beyond which a patch is painted as it is: 2^16 pieces per side are far
// finer than any device pixel of a patch that meets the clip, and the bound keeps patches with
// extreme coordinates from splitting without end.
constexpr std::int32_t kMaxDepth = 16;

// The weights of each call add up to 9, and the closing factor of one ninth turns the sum into an
// affine combination. Moving all the boundary points therefore moves the result by the same
// amount.
FPoint Mix(std::initializer_list<std::pair<float, FPoint>> terms)
{
    FPoint sum{};
    for (const auto& [weight, point] : terms) {
        sum.x += weight * point.x;
        sum.y += weight * point.y;
    }
    return {sum.x * 0.11111111f, sum.y * 0.11111111f};
}

// The four control points of segment `segment` of a curve with one cubic per cell.
const FPoint* CellSegment(const GSBezierMeshEntry& entry, std::int64_t segment)
{
    return entry.GetSegmentPoints(segment);
}

// The flatness test of a boundary curve: the cubic's flatness measure within 16 tolerance^2
// (the control points within the tolerance of the chord).
bool EdgeIsFlat(FPoint a, FPoint b, FPoint c, FPoint d, float tolerance)
{
    FPoint points[4] = {a, b, c, d};
    return IsCubicFlat(points, 16.0f * tolerance * tolerance);
}

void SplitCurve(const FPoint* c, float t, FPoint* left, FPoint* right)
{
    GSBezier bezier(c[0], c[1], c[2], c[3]);
    GSBezier first, second;
    bezier.SplitAt(t, first, second);
    left[0] = first.P0();
    left[1] = first.P1();
    left[2] = first.P2();
    left[3] = first.P3();
    right[0] = second.P0();
    right[1] = second.P1();
    right[2] = second.P2();
    right[3] = second.P3();
}

// Squared length, so the edgeLimit it is compared with is a squared length too.
float Chord2(FPoint a, FPoint b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

} // namespace

// Fills the 4 by 4 net of cell (i, j): the first index runs across the group curves, the second
// along them. Curves i + 1 and j + 1 must exist, and each curve needs one cubic per cell.
void MeshPatch::FromGrid(MeshPatch& patch, const GSBezierMeshEntries& groupCurves,
                         const GSBezierMeshEntries& crossCurves, std::int64_t i, std::int64_t j)
{
    const FPoint* g0 = CellSegment(groupCurves[i], j);
    const FPoint* g3 = CellSegment(groupCurves[i + 1], j);
    const FPoint* c0 = CellSegment(crossCurves[j], i);
    const FPoint* c3 = CellSegment(crossCurves[j + 1], i);
    auto& P = patch.P;
    for (int k = 0; k < 4; ++k) {
        P[0][k] = g0[k];
        P[3][k] = g3[k];
    }
    // The corners already come from the group curves, so the cross curves supply only their two
    // inner handles.
    P[1][0] = c0[1];
    P[2][0] = c0[2];
    P[1][3] = c3[1];
    P[2][3] = c3[2];
    // The four inner points have no curve of their own and are derived from the boundary, as for a
    // Coons patch. On a unit square with handles at the thirds, the x terms here are 2 - 2 + 1 + 3
    // - 1 = 3, and a ninth of that is 1/3, which keeps the net evenly spaced.
    P[1][1] = Mix({{6, P[1][0]},
                   {6, P[0][1]},
                   {-4, P[0][0]},
                   {-2, P[3][0]},
                   {-2, P[0][3]},
                   {3, P[3][1]},
                   {3, P[1][3]},
                   {-1, P[3][3]}});
    P[1][2] = Mix({{6, P[1][3]},
                   {6, P[0][2]},
                   {-4, P[0][3]},
                   {-2, P[3][3]},
                   {-2, P[0][0]},
                   {3, P[3][2]},
                   {3, P[1][0]},
                   {-1, P[3][0]}});
    P[2][1] = Mix({{6, P[2][0]},
                   {6, P[3][1]},
                   {-4, P[3][0]},
                   {-2, P[0][0]},
                   {-2, P[3][3]},
                   {3, P[0][1]},
                   {3, P[2][3]},
                   {-1, P[0][3]}});
    P[2][2] = Mix({{6, P[2][3]},
                   {6, P[3][2]},
                   {-4, P[3][3]},
                   {-2, P[0][3]},
                   {-2, P[3][0]},
                   {3, P[0][2]},
                   {3, P[2][0]},
                   {-1, P[0][0]}});
}

// Column positions give the u range and row positions the v range, each stored as start and
// length. The returned value is the u length.
float MeshPatch::FromGridWithRange(MeshPatch& patch, GSBezierMesh& mesh, std::int64_t row,
                                   std::int64_t column)
{
    FromGrid(patch, mesh.rowCurves, mesh.columnCurves, row, column);
    patch.hasRange = 1;
    patch.uStart = mesh.columnPositions[column];
    patch.uLength = mesh.columnPositions[column + 1] - patch.uStart;
    patch.vStart = mesh.rowPositions[row];
    patch.vLength = mesh.rowPositions[row + 1] - patch.vStart;
    return patch.uLength;
}

// Edges 0 and 1 run across the groups at their first and last points; edges 2 and 3 are the first
// and last group. A flag that is already set is not tested again, so clear the flags before
// reusing a patch with other points.
void MeshPatch::ComputeEdgeFlags(float tolerance)
{
    if (!edgeFlat[0])
        edgeFlat[0] = EdgeIsFlat(P[0][0], P[1][0], P[2][0], P[3][0], tolerance) ? 1 : 0;
    if (!edgeFlat[1])
        edgeFlat[1] = EdgeIsFlat(P[0][3], P[1][3], P[2][3], P[3][3], tolerance) ? 1 : 0;
    if (!edgeFlat[2])
        edgeFlat[2] = EdgeIsFlat(P[0][0], P[0][1], P[0][2], P[0][3], tolerance) ? 1 : 0;
    if (!edgeFlat[3])
        edgeFlat[3] = EdgeIsFlat(P[3][0], P[3][1], P[3][2], P[3][3], tolerance) ? 1 : 0;
}

GSTRect<float> MeshPatch::GetBounds() const
{
    // One coordinate that is not finite turns the whole result into NaN, which SubdivideAndDraw
    // takes as the sign to drop the patch. For finite points, the box around all 16 control points
    // also encloses the surface, since a Bezier patch stays within their hull.
    for (const auto& group : P)
        for (const FPoint& p : group)
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return {std::nanf(""), std::nanf(""), 0.0f, 0.0f};
    return GetPointsBounds(16, &P[0][0]);
}

// In both arguments x is the start and y the length, not the end.
void MeshPatch::SetRange(GSTPoint<float> uRange, GSTPoint<float> vRange)
{
    hasRange = 1;
    uStart = uRange.x;
    uLength = uRange.y;
    vStart = vRange.x;
    vLength = vRange.y;
}

// Cuts each of the four group curves at t. With a tolerance of zero or less the flatness flags of
// the halves are left untouched.
void MeshPatch::SplitAlongGroups(float t, float tolerance, MeshPatch& first, MeshPatch& second) const
{
    for (int k = 0; k < 4; ++k)
        SplitCurve(P[k], t, first.P[k], second.P[k]);
    if (tolerance > 0.0f) {
        // The outer edges are not cut and keep their flags. The new shared edge is tested once and
        // both halves get the same answer, so they cannot disagree about it.
        first.edgeFlat[0] = edgeFlat[0];
        second.edgeFlat[1] = edgeFlat[1];
        bool flat = EdgeIsFlat(first.P[0][3], first.P[1][3], first.P[2][3], first.P[3][3], tolerance);
        first.edgeFlat[1] = second.edgeFlat[0] = flat ? 1 : 0;
        if (flat) {
            // The shared edge is bit-identical in both halves.
            second.P[1][0] = first.P[1][3];
            second.P[2][0] = first.P[2][3];
        }
        for (MeshPatch* half : {&first, &second}) {
            half->edgeFlat[2] =
                EdgeIsFlat(half->P[0][0], half->P[0][1], half->P[0][2], half->P[0][3], tolerance);
            half->edgeFlat[3] =
                EdgeIsFlat(half->P[3][0], half->P[3][1], half->P[3][2], half->P[3][3], tolerance);
        }
    }
    if (hasRange) {
        // The second length is what remains after the first, so the halves cover the range without
        // a gap: start 0.2, length 0.4 and t 0.5 give 0.2 to 0.4 and 0.4 to 0.6.
        float piece = t * uLength;
        first.SetRange({uStart, piece}, {vStart, vLength});
        second.SetRange({uStart + piece, uLength - piece}, {vStart, vLength});
    }
}

// Swapping the two directions also swaps edge pair 0 and 1 with pair 2 and 3, and u with v.
// Applying it twice gives the patch back, which SplitAcrossGroups relies on.
MeshPatch MeshPatch::Transposed() const
{
    MeshPatch out;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            out.P[k][j] = P[j][k];
    out.edgeFlat[0] = edgeFlat[2];
    out.edgeFlat[1] = edgeFlat[3];
    out.edgeFlat[2] = edgeFlat[0];
    out.edgeFlat[3] = edgeFlat[1];
    out.hasRange = hasRange;
    out.uStart = vStart;
    out.uLength = vLength;
    out.vStart = uStart;
    out.vLength = uLength;
    return out;
}

void MeshPatch::SplitAcrossGroups(float t, float tolerance, MeshPatch& first, MeshPatch& second) const
{
    // Across the groups is along the groups of the transposed patch.
    MeshPatch a, b;
    Transposed().SplitAlongGroups(t, tolerance, a, b);
    first = a.Transposed();
    second = b.Transposed();
}

// Recursively halves the patch until its edges are flat and short in both directions, then paints
// it. Patches outside the clip are dropped before any further split.
void GSBezierMesh::SubdivideAndDraw(MeshDrawContext& context, const MeshPatch& patch)
{
    GSTRect<float> bounds = patch.GetBounds();
    context.patchBounds = bounds;
    // A patch with coordinates that are not finite never becomes flat: it is dropped.
    if (!std::isfinite(bounds.x) || !std::isfinite(bounds.y) || !std::isfinite(bounds.width) ||
        !std::isfinite(bounds.height))
        return;
    if (context.clip) {
        const GSTRect<float>& clip = *context.clip;
        float left = std::max(bounds.x, clip.x);
        float right = std::min(bounds.x + bounds.width, clip.x + clip.width);
        float top = std::max(bounds.y, clip.y);
        float bottom = std::min(bounds.y + bounds.height, clip.y + clip.height);
        // Written as negated comparisons so that a NaN also rejects the patch. A patch that
        // overlaps the clip in a line still passes; contact in a single point does not.
        if (!(left <= right) || !(top <= bottom))
            return;
        if (right - left == 0.0f && bottom - top == 0.0f)
            return;
    }
    const auto& P = patch.P;
    const float limit = context.edgeLimit;
    bool alongFine = patch.edgeFlat[2] && patch.edgeFlat[3] && Chord2(P[0][0], P[0][3]) <= limit &&
                     Chord2(P[3][0], P[3][3]) <= limit;
    bool acrossFine = patch.edgeFlat[0] && patch.edgeFlat[1] && Chord2(P[0][0], P[3][0]) <= limit &&
                      Chord2(P[0][3], P[3][3]) <= limit;
    // depth counts the splits of both directions together, hence twice kMaxDepth. splitsLeft is a
    // budget for the whole recursion and is not given back on return, so once it is used up the
    // remaining patches are painted as they are.
    if ((alongFine && acrossFine) || context.depth >= 2 * kMaxDepth || context.splitsLeft <= 0) {
        if (context.delegate)
            context.delegate->DrawFlatPatch(*this, context, patch);
        else
            DrawFlatPatch(context, patch);
        return;
    }
    // parity and depth describe the current level: both are changed for the two halves and
    // restored after them, so the caller finds them as they were.
    context.parity = static_cast<std::int16_t>(!context.parity);
    ++context.depth;
    --context.splitsLeft;
    MeshPatch first;
    MeshPatch second;
    // A patch already fine along the groups is split across them; any other is split along the
    // groups first.
    if (alongFine) {
        patch.SplitAcrossGroups(0.5f, context.tolerance, first, second);
        SubdivideAndDraw(context, second);
        SubdivideAndDraw(context, first);
    } else {
        patch.SplitAlongGroups(0.5f, context.tolerance, first, second);
        SubdivideAndDraw(context, first);
        SubdivideAndDraw(context, second);
    }
    --context.depth;
    context.parity = static_cast<std::int16_t>(!context.parity);
}

#pragma once
// GSBezierMesh: a network of curves that maps the unit square (u, v in 0..1) onto a curved area.
// Row curves run along u at constant v, column curves along v at constant u; they cross at knots
// (anchors marked 0x20 in their kind bytes). Each cell between two neighbouring row curves and two
// neighbouring column curves is a Coons patch bounded by the four curve pieces.
//
// Mesh gradients colour the knots (drawing/mesh), warping maps paths through the mesh, and the
// outline of a shape can become a one-cell mesh. The cached sample grid is rebuilt lazily after
// every change; PrepareForDrawing fills every lazy value before band workers read a mesh.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSObject.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

class GSBezierMesh;
class GSCommonDrawing;
class GSFile;
struct MeshColorTable;
struct MeshCellColorCache;

// Knot and selection marks of mesh curve kinds.
inline constexpr std::uint8_t kMeshKnot = VPTKnot;
inline constexpr std::uint8_t kMeshKnotSelected = VPTSelected;

// One mesh curve: the path, whether every anchor is a knot (then computing the lengths first turns
// line segments into straight cubics), its arc length (-1: not computed) and each segment's share
// of it (adding up to exactly 1). Copies share the fraction block.
class GSBezierMeshEntry
{
public:
    GSDrawingPath<float> curve;
    std::int16_t knotFlag = 0;
    float length = -1.0f;
    GSDynaArray<float> segmentFractions{0, -100};

    // The lengths when not computed (length < 0): with the knot flag, lines become cubics first.
    void UpdateSegmentLengths();
    void SetKnotFlag(std::int16_t value);
    float GetLength();
    const GSDynaArray<float>& GetSegmentFractions();
    // The first of the four points of cubic segment `segment` of an all-cubic curve; throws
    // gs::bad_index when the curve has no such segment.
    const GSTPoint<float>* GetSegmentPoints(std::int64_t segment) const;
    // The point at an arc-length fraction (the first point at 0 or below, the last at 1 or above);
    // inside a segment the local fraction is taken as the curve parameter.
    GSTPoint<float> PointAtFraction(float fraction);

    // Object 0x100: field 1 the path, field 2 the length, field 3 the fractions.
    [[nodiscard]] GSStatus Write(GSFile* file) const;
    [[nodiscard]] GSStatus Read(GSFile* file);
};

using GSBezierMeshEntries = GSDynaArray<GSBezierMeshEntry>;

// Appends a new entry with a copy of the path (a single point is doubled as a line point; the
// first and last points become knots). 0, or 1 when memory ran out.
[[nodiscard]] GSStatus AppendCurve(GSBezierMeshEntries& list, const GSDrawingPath<float>& path);

// ---- patches and their drawing ----------------------------------------------------------------------

// One bicubic tensor patch: four groups of four points (group k a curve across the cell, point j
// running along it), the flatness of its four boundary curves (P[0..3][0], P[0..3][3], group 0,
// group 3) and, when hasRange is set, its parameter ranges.
struct MeshPatch
{
    GSTPoint<float> P[4][4] = {};
    std::int16_t edgeFlat[4] = {0, 0, 0, 0};
    std::int16_t hasRange = 0;
    float uStart = 0.0f;
    float uLength = 0.0f;
    float vStart = 0.0f;
    float vLength = 0.0f;

    // The 16 points of cell (i, j): groups from segment j of group curves i and i + 1, the other
    // boundary handles from segment i of cross curves j and j + 1, the inner points by the Coons
    // condition. Every curve must hold one cubic per cell; throws gs::bad_index otherwise.
    static void FromGrid(MeshPatch& patch, const GSBezierMeshEntries& groupCurves,
                         const GSBezierMeshEntries& crossCurves, std::int64_t i, std::int64_t j);
    // FromGrid of the cell (row, column) with the row curves as groups, and its ranges; uLength.
    static float FromGridWithRange(MeshPatch& patch, GSBezierMesh& mesh, std::int64_t row,
                                   std::int64_t column);
    // Sets the flags still 0 from the flatness of their boundary curves within the tolerance.
    void ComputeEdgeFlags(float tolerance);
    GSTRect<float> GetBounds() const;
    void SetRange(GSTPoint<float> uRange, GSTPoint<float> vRange);
    // Splits every group at t (along u) into first (0..t) and second (t..1).
    void SplitAlongGroups(float t, float tolerance, MeshPatch& first, MeshPatch& second) const;
    // The patch with groups and cross curves exchanged (flags and ranges follow).
    MeshPatch Transposed() const;
    // Splits the four curves P[0..3][j] at t (across the groups, along v).
    void SplitAcrossGroups(float t, float tolerance, MeshPatch& first, MeshPatch& second) const;
};

class GSBezierMeshDrawDelegate;

// What one cell is drawn with.
struct MeshDrawContext
{
    GSCommonDrawing* drawing = nullptr;
    GSBezierMeshDrawDelegate* delegate = nullptr;
    const GSTRect<float>* clip = nullptr;
    std::int64_t cellRow = 0;
    std::int64_t cellColumn = 0;
    float tolerance = 0.5f;
    // The largest squared chord of a boundary curve of a patch that is painted whole.
    float edgeLimit = 3.4028235e38f;
    std::int16_t parity = 0;
    GSTRect<float> patchBounds{};
    MeshColorTable* colorTable = nullptr;
    MeshCellColorCache* cellColorCache = nullptr;
    // How deep the subdivision is, and how many more splits the cell may take: a patch with
    // extreme coordinates never becomes flat and short, and is painted as it is once either runs
    // out.
    std::int32_t depth = 0;
    std::int64_t splitsLeft = kMaxCellSplits;

    // Splits of one cell: 2^18 covers 512 x 512 patches, far more than a cell on any device needs.
    static constexpr std::int64_t kMaxCellSplits = std::int64_t{1} << 18;
};

// The painter of the flat patches of a mesh.
class GSBezierMeshDrawDelegate
{
public:
    virtual ~GSBezierMeshDrawDelegate() = default;
    // Once per cell before its subdivision.
    virtual void BeginCell(GSBezierMesh& mesh, MeshDrawContext& context, const MeshPatch& patch);
    // Paints one patch that passed the stop rule.
    virtual void DrawFlatPatch(GSBezierMesh& mesh, MeshDrawContext& context, const MeshPatch& patch) = 0;
};

// ---- the mesh ----------------------------------------------------------------------------------------

class GSBezierMesh : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSBezierMesh)

public:
    GSBezierMesh();
    ~GSBezierMesh() override;

    // Walks the knots of one curve.
    class KnotEnumerator
    {
    public:
        KnotEnumerator() = default;
        explicit KnotEnumerator(GSBezierMeshEntry* entry);
        // The anchor index of the next knot, or -1. Afterwards `fraction` is its arc-length
        // fraction, `knotCount` the knots returned so far, `segmentNumber` the anchors passed.
        std::int64_t Next();

        GSBezierMeshEntry* entry = nullptr;
        std::int64_t count = 0;
        std::int64_t next = 0;
        std::int64_t segmentNumber = -1;
        std::int64_t knotCount = 0;
        float fraction = 0.0f;
    };

    // ---- virtual operations ------------------------------------------------------------------------

    // 1 when the other object is of another class; else the mesh is copied into it.
    GSStatus CopyTo(GSObject* other) override;
    GSStatus Read(GSFile* file) override;
    GSStatus Write(GSFile* file) override;
    // 2 for a border curve or no such curve, 1 when a crossing curve lacks the knot, else 0.
    virtual std::int32_t RemoveRowCurve(std::int64_t index);
    virtual std::int32_t RemoveColumnCurve(std::int64_t index);
    // After the curve structure changed; nothing here (the gradient sets default colours).
    virtual std::int32_t CurvesChanged();
    // A new curve between curves index and index + 1 at the position. 0, or 1 when a knot could
    // not be placed.
    virtual std::int32_t InsertColumnCurve(std::int64_t index, float position);
    virtual std::int32_t InsertRowCurve(std::int64_t index, float position);
    virtual void DrawCell(MeshDrawContext& context, MeshPatch& patch);
    virtual void DrawFlatPatch(MeshDrawContext& context, const MeshPatch& patch);

    // ---- lifetime and copying ------------------------------------------------------------------

    // Releases the curve lists and the grid, then the reset state.
    void Clear();
    // Releases the cached grid, zeroes the cached rectangles, empties the outline, clears the
    // flags, option and mode, and sets the rectangle.
    void Reset(const GSTRect<float>& rect);
    void ResetBounds();
    void InvalidateCaches();

    // ---- queries ---------------------------------------------------------------------------------

    std::int64_t RowCount() const { return rowCurves.Count(); }
    std::int64_t ColumnCount() const { return columnCurves.Count(); }
    const GSBezierMeshEntries& GetRowCurves();
    const GSBezierMeshEntries& GetColumnCurves();
    GSTRect<float> GetCurveBounds();
    GSTRect<float> GetOutlineBounds();
    GSTRect<float> GetPatchBounds();
    const GSDrawingPath<float>& GetOutline();
    // The knot index (row x columnCount + column) of an anchor of curve curveNumber (rows first,
    // then columns); -1 for no such curve.
    std::int64_t KnotIndexOfAnchor(std::int64_t curveNumber, std::int64_t anchor);
    // The crossing curve and its anchor at a knot; 0 when found, 1 otherwise.
    std::int16_t FindCrossingAnchor(std::int64_t curveNumber, std::int64_t anchor,
                                    std::int64_t& crossingCurve, std::int64_t& crossingAnchor);
    void DeselectAllKnots();

    // ---- grid sampling and mapping ---------------------------------------------------------------

    std::int64_t SampleCount(const GSDynaArray<float>& positions, bool horizontal) const;
    [[nodiscard]] GSStatus ComputeSamplePositions(const GSDynaArray<float>& positions, bool horizontal,
                                                  GSDynaArray<float>& out) const;
    // A parameter point mapped onto the mesh, relative to the mesh rectangle; the shading value
    // there when asked for.
    GSTPoint<float> MapPoint(GSTPoint<float> uv, float* shadingOut);
    // The (u, v) under a point, or the point itself when no cell holds it.
    GSTPoint<float> UnmapPoint(GSTPoint<float> point);
    // (u, v) of the point projected onto row curve `row` (row >= 0) or column curve `column`.
    GSTPoint<float> ProjectToPositions(GSTPoint<float> point, std::int64_t row, std::int64_t column);
    GSTRect<float> GetGridCellBounds(std::int64_t column, std::int64_t row) const;
    // Rebuilds the grid when the caches are not valid.
    void EnsureGrid();
    // EnsureGrid and every curve's lengths, so that drawing threads only read.
    void PrepareForDrawing();

    // ---- drawing -----------------------------------------------------------------------------------

    void DrawCellsWithDelegate(GSBezierMeshDrawDelegate* delegate, MeshColorTable* table,
                               const GSDrawingMatrix& matrix, const GSTRect<float>& clip, float tolerance,
                               float limit);
    void DrawCellsOnDrawing(GSCommonDrawing* drawing, MeshColorTable* table, const GSDrawingMatrix& matrix,
                            const GSTRect<float>& clip, float tolerance, float limit);
    void DrawOneCell(GSCommonDrawing* drawing, GSBezierMeshDrawDelegate* delegate, MeshColorTable* table,
                     const GSDrawingMatrix& matrix, std::int64_t row, std::int64_t column,
                     const GSTRect<float>& clip, float tolerance, float limit);
    // Cuts the patch until its boundary curves are flat and short, and paints each flat patch.
    void SubdivideAndDraw(MeshDrawContext& context, const MeshPatch& patch);

    // ---- building and editing ----------------------------------------------------------------------

    // Subpaths 0..rows-1 become the row curves, the next `columns` ones the column curves. 0, or 1
    // when the counts do not fit (the mesh is then empty).
    std::int32_t BuildFromCurves(std::int64_t rows, std::int64_t columns, const GSDrawingPath<float>& path,
                                 const float* positions, bool notify);
    // One cell over the rectangle.
    std::int32_t InitFromRect(const GSTRect<float>& rect);
    // BuildFromCurves of a copy of the path with every anchor a knot, moved to the origin of its
    // bounds; matrixOut receives the translation back.
    std::int32_t InitFromPath(std::int64_t rows, std::int64_t columns, const GSDrawingPath<float>& path,
                              GSDrawingMatrix& matrixOut);
    // A one-cell mesh from a shape's outline. 0, or 1 when the path gives no usable outline.
    std::int32_t SetOutline(const GSDrawingPath<float>& path, std::int32_t kind,
                            const GSDrawingMatrix& matrix, bool refit);
    void SetRowCurves(const GSBezierMeshEntries& list);
    void SetColumnCurves(const GSBezierMeshEntries& list);
    void SetCurvesAndPositions(const GSBezierMeshEntries& rows, const GSBezierMeshEntries& columns,
                               const GSDynaArray<float>& newRowPositions,
                               const GSDynaArray<float>& newColumnPositions);
    void SetMode(std::int32_t value);
    void SetOption(std::int16_t value) { shadeFromRect = value; }
    // Inserts curves at (u, v) where no knot lies there yet; knotIndexOut gets the knot's index.
    // 2 when nothing was inserted, else the last insertion's result.
    std::int32_t AddKnotAt(GSTPoint<float> uv, std::int64_t* knotIndexOut);
    void SetKnotSelected(std::int64_t knotIndex, bool selected);
    // Moves the rectangle to the origin (matrixOut: the translation back), after choosing it by
    // the method: 1 corner knots, 2 outline bounds, 3 patch bounds.
    void FitBounds(GSDrawingMatrix& matrixOut, std::int32_t method);
    // Scales the mesh from its rectangle onto another.
    void SetBounds(const GSTRect<float>& rect);
    // Absorbs the matrix into a regular mesh (matrixOut the identity), else hands it out.
    void Transform(const GSDrawingMatrix& matrix, GSDrawingMatrix* matrixOut);
    // The positions from the curves' knot fractions.
    void UpdatePositions();
    // Makes an irregular grid regular: crossing curves at the inner anchors, the rest removed.
    std::int32_t CheckGrid();
    // True when both lists have curves and every curve has a knot at every anchor.
    std::int16_t IsGridValid(GSBezierMeshEntries& rows, GSBezierMeshEntries& columns);
    // True when the mesh has cells: at least two curves of each family, one position per curve,
    // and as many knots on each curve as the other family has curves. A mesh without it (one read
    // from damaged data) has no grid: it maps nothing and draws nothing.
    bool HasUsableStructure();

    // ---- fields ------------------------------------------------------------------------------------

    GSTRect<float> rect{};
    std::int16_t shadeFromRect = 0;
    std::int32_t shadingMode = 0;
    GSDynaArray<float> columnPositions{0, -100};
    GSDynaArray<float> rowPositions{0, -100};
    GSBezierMeshEntries rowCurves{0, -100};
    GSBezierMeshEntries columnCurves{0, -100};
    std::int16_t cachesValid = 0;
    GSDynaArray<GSTPoint<float>> gridPoints{0, -100};
    GSDynaArray<float> gridColumnPositions{0, -100};
    GSDynaArray<float> gridRowPositions{0, -100};
    GSDynaArray<float> gridShading{0, -100};
    std::int16_t gridValid = 0;
    GSTRect<float> curveBounds{};
    GSTRect<float> outlineBounds{};
    GSDrawingPath<float> outline;
    std::int64_t outlineCorners[4] = {0, 0, 0, 0};
    float outlineCornerParameters[4] = {0, 0, 0, 0};

protected:
    std::int32_t InsertCurve(bool rows, std::int64_t index, float position);
    std::int32_t RemoveCurve(bool rows, std::int64_t index);

private:
    void BuildRegularGrid();
    void SampleRowCurves(GSDynaArray<GSTPoint<float>>& rowSamples);
    void BuildIrregularGrid(const GSDynaArray<GSTPoint<float>>& rowSamples);
    void ComputeShading();
    std::int32_t InsertCurveRegular(GSBezierMeshEntries& F, GSBezierMeshEntries& G,
                                    GSDynaArray<float>& fPositions, GSDynaArray<float>& gPositions,
                                    std::int64_t index, float position);
    std::int32_t InsertCurveIrregular(GSBezierMeshEntries& F, GSBezierMeshEntries& G,
                                      GSDynaArray<float>& fPositions, std::int64_t index, float position);
};

// ---- mesh helpers --------------------------------------------------------------------------------

// Copies the geometry (sharing the lists and the grid) from source to target; the outline corners
// are not copied.
void CopyMesh(const GSBezierMesh& source, GSBezierMesh& target);
// k with positions[k] <= value < positions[k + 1] (count - 2 for the last position, -1 below the
// first); throws gs::bad_index for an empty list or a value above the last position.
std::int64_t FindSpan(const GSDynaArray<float>& positions, float value);
// As FindSpan, but count - 1 for the last position.
std::int64_t FindSpanClamped(const GSDynaArray<float>& positions, float value);
// Appends the arc-length fraction of each knot of curve `index` (the last exactly 1).
[[nodiscard]] GSStatus GetKnotFractions(GSBezierMeshEntries& curves, std::int64_t index,
                                        GSDynaArray<float>& out);
// A point of the mesh rectangle by anchor number: 0-3 the corners from the top left clockwise,
// 4-7 the middles of the top, right, bottom and left sides.
GSTPoint<float> RectangleAnchor(const GSTRect<float>& rect, std::int32_t anchor);

// ---- outlines and curve matching -----------------------------------------------------------------

// A closed one-subpath outline from the path (its first subpath, transformed, optionally smoothed);
// empty when that is not possible.
void PrepareOutline(GSBezierMesh& mesh, GSDrawingPath<float>& out, const GSDrawingPath<float>& path,
                    bool smooth, const GSDrawingMatrix& matrix);
// For each mesh corner the outline segment (its start anchor) and parameter nearest to it.
void FitOutlineCorners(GSBezierMesh& mesh, const GSDrawingPath<float>& outline, std::int64_t* corners,
                       float* parameters);
GSDrawingPath<float>& SetOutlineFromPath(GSBezierMesh& mesh, GSDrawingPath<float>& out,
                                         const GSDrawingPath<float>& path, bool smooth,
                                         const GSDrawingMatrix& matrix);
// Cuts a closed outline at the four corners into the subpaths top, right, bottom, left.
[[nodiscard]] GSStatus SplitOutlineAtCorners(GSDrawingPath<float>& outline, std::int64_t* corners,
                                             float* parameters);
// The row and column curves from the four sides; then the grid check and the positions.
[[nodiscard]] GSStatus BuildFromOutlineSides(GSBezierMesh& mesh, const GSDrawingPath<float>& sides);
// A move-to at one rectangle anchor and a straight cubic to another, both ends knots.
[[nodiscard]] GSStatus AppendStraightEdge(const GSTRect<float>& rect, std::int32_t fromAnchor,
                                          std::int32_t toAnchor, GSDrawingPath<float>& path);
void TransformCurves(const GSDrawingMatrix& matrix, GSBezierMeshEntries& list);
// Replaces the points of all curves from a path of rows-then-columns subpaths; 1 when the
// structure differs.
std::int16_t SetCurvePointsFromPath(GSBezierMesh& mesh, const GSDrawingPath<float>& path);
// Copies of two curves whose segments correspond one to one, knots at the same places.
void MakeCompatible(GSBezierMeshEntry& a, GSBezierMeshEntry& b, float tolerance, GSDrawingPath<float>& outA,
                    GSDrawingPath<float>& outB);
// Splits and converts segments of two curves so that their anchors correspond.
void MatchSegments(GSDrawingPath<float>& a, const GSDynaArray<float>& fractionsA, float lengthA,
                   GSDrawingPath<float>& b, const GSDynaArray<float>& fractionsB, float lengthB,
                   float tolerance);
// The positions (in the crossing direction) of the anchors that are not knots.
[[nodiscard]] GSStatus CollectSpanAnchorPositions(GSBezierMeshEntries& list,
                                                  const GSDynaArray<float>& positions,
                                                  GSDynaArray<float>& out);
// Crossing curves at the positions, then the remaining inner anchors removed: 1 when an insertion
// failed, 0 when anchors were removed, 2 when nothing changed, else the last insertion's result.
std::int32_t InsertCrossingCurves(GSBezierMesh& mesh, bool horizontal, const GSDynaArray<float>& positions);
// Places a knot at fraction x between knots n and n + 1 of the curve; its index, or -1.
std::int64_t InsertKnotAtFraction(GSBezierMeshEntry& entry, std::int64_t n, float x);

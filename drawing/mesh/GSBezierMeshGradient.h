#pragma once
// GSBezierMeshGradient: a Bezier mesh whose knots carry colours. Colours blend bilinearly inside a
// cell, or smoothly (monotone cubics across the neighbouring knots). For drawing, the knot colours
// are first converted into a table of plain floats in the drawing's colour mode; each cell then
// prepares its interpolation once in a small cache, and every flat sub-patch that the mesh's
// subdivision delivers is painted in the colour at its middle (the raster back end paints them
// Gouraud-shaded with the colours at the corners).

#include "colour/value/GSColor.h"
#include "foundation/containers/GSDynaArray.h"
#include "geometry/mesh/GSBezierMesh.h"

#include <cstdint>
#include <memory>

class GSColorTransformSet;
class GSCommonDrawing;

// The knot colours of one drawing pass as plain floats: channelCount values per knot (the alpha
// last when alpha is set), in colour-list order. A channel count of -1: not prepared yet.
struct MeshColorTable
{
    std::int32_t mode = 1;
    std::int32_t channelCount = -1;
    std::int16_t alpha = 0;
    std::int64_t knotCount = 0;
    std::unique_ptr<float[]> values;
};

// What one cell needs to evaluate colours, filled once per cell.
struct MeshCellColorCache
{
    static constexpr int kMaxChannels = 5;

    std::int16_t prepared = 0;
    float uStart = 0.0f;
    float uLength = 0.0f;
    float vStart = 0.0f;
    float vLength = 0.0f;
    // Along u: whether the spline is used, and its window (first column, segments, offset).
    std::int16_t uSpline = 0;
    std::int32_t uWindowStart = 0;
    std::int32_t uSegments = 0;
    std::int32_t uOffset = 0;
    // Along v: the window's first row (-1: linear), segments, offset, and its row positions.
    std::int32_t vWindowStart = -1;
    std::int32_t vSegments = 0;
    std::int32_t vOffset = 0;
    float vPositions[4] = {};
    // The cubic along u of each knot row used (up to 4) and channel: a0..a3 in absolute u.
    double uCoefficients[4][kMaxChannels][4] = {};
};

class GSBezierMeshGradient : public GSBezierMesh
{
    GS_DECLARE_RUNTIME_CLASS(GSBezierMeshGradient)

public:
    GSBezierMeshGradient();
    ~GSBezierMeshGradient() override;

    // ---- virtual operations ------------------------------------------------------------------------

    [[nodiscard]] GSStatus CopyTo(GSObject* other) override;
    [[nodiscard]] GSStatus Read(GSFile* file) override;
    [[nodiscard]] GSStatus Write(GSFile* file) override;
    std::int32_t RemoveRowCurve(std::int64_t index) override;
    std::int32_t RemoveColumnCurve(std::int64_t index) override;
    // The default knot colours: white and black in a checkerboard.
    std::int32_t CurvesChanged() override;
    std::int32_t InsertColumnCurve(std::int64_t index, float position) override;
    std::int32_t InsertRowCurve(std::int64_t index, float position) override;
    void DrawCell(MeshDrawContext& context, MeshPatch& patch) override;
    // Paints the patch in the colour at its middle through the context's drawing.
    void DrawFlatPatch(MeshDrawContext& context, const MeshPatch& patch) override;

    // ---- colours -----------------------------------------------------------------------------------

    // No colours, bilinear, alpha to be worked out, no shading values.
    using GSBezierMesh::Reset;
    void Reset();
    // 1 when a knot colour is transparent (worked out when unknown).
    std::int16_t HasTransparency();
    void SetInterpolation(std::int16_t value);
    std::int16_t GetInterpolation() const { return m_interpolation; }
    // Sets knot `index`'s colour (throws gs::bad_index outside the list); with a rectangle, the
    // area of the cells whose colours change goes there.
    void SetKnotColor(std::int64_t index, const GSColor& colour, GSTRect<float>* dirtyRect);
    // One colour for every knot, or one per knot; anything else gives the default colours.
    void SetColors(const GSColor* colours, std::int64_t count);
    void SetColorsFromArray(const GSDynaArray<GSColor>& colours);
    const GSDynaArray<GSColor>& GetColors() const { return m_colours; }
    std::int32_t BuildFromPath(std::int64_t rows, std::int64_t columns, const GSDrawingPath<float>& path,
                               const GSColor* colours, std::int64_t count, GSDrawingMatrix& matrixOut);
    void CopyMeshAndColors(const GSBezierMesh& source, const GSColor* colours, std::int64_t count);
    bool IsEqualColors(const GSBezierMeshGradient& other) const;
    // The colour of a new knot between knot `index` and the knot `gap` further on, in the family
    // whose colours lie at first + k x stride; positions already hold the new curve at index + 1.
    // 0; throws gs::bad_index for indices outside the lists.
    std::int32_t InterpolateKnotColor(std::int64_t first, std::int64_t index, std::int64_t stride,
                                      const GSDynaArray<float>& positions, float position, std::int64_t gap,
                                      GSColor& out);

    // ---- drawing -----------------------------------------------------------------------------------

    // Fills the table for a drawing and an optional colour source. 0, or 1 when the values could
    // not be allocated.
    [[nodiscard]] GSStatus PrepareColorTable(GSCommonDrawing* drawing, const GSColorTransformSet* source,
                                             bool alphaOnly, MeshColorTable& table);
    void PrepareCellColors(MeshDrawContext& context, const MeshPatch& patch);
    // The channel values at parameter point (u, v) of the context's cell.
    void EvaluateColor(MeshDrawContext& context, float u, float v, float* values);
    void EvaluateGSColor(MeshDrawContext& context, float u, float v, GSColor& colour);
    void DrawCells(GSBezierMeshDrawDelegate* delegate, MeshColorTable* table, const GSDrawingMatrix& matrix,
                   const GSTRect<float>& clip, float tolerance, float limit);
    void DrawCellsOn(GSCommonDrawing* drawing, MeshColorTable* table, const GSDrawingMatrix& matrix,
                     const GSTRect<float>& clip, float tolerance, float limit);
    // The table to draw with: the given one, else the local one; prepared when it is not yet.
    MeshColorTable* EnsureColorTable(GSCommonDrawing* drawing, MeshColorTable& local, MeshColorTable* table);

private:
    // Every knot's default colour when the list does not hold one per knot.
    void KeepColorsValid();
    // The value of channel ch of knot (row, column) in the table.
    float KnotValue(const MeshColorTable& table, std::int64_t row, std::int64_t column, int ch) const;

    std::int16_t m_alphaState = 2;
    GSDynaArray<GSColor> m_colours{0, -100};
    std::int16_t m_interpolation = 0;
};

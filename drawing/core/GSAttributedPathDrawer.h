#pragma once
// Drawing a vector shape, a path with a list of drawing attributes painted one over the other,
// with lines centred on the path, inside the closed shape or outside it.
//
// Prepare analyses the path against the attributes once (which alignments occur, which subpaths
// are closed, which closed subpaths are holes of others, how far the lines reach); Draw then paints
// the shape into a drawing, or Enumerate hands each drawing step (a fill and/or a stroke of a path,
// with an optional clip path) to a callback. Inside and outside lines are stroked at twice their
// width and clipped to the inside or the outside of their subpath. Reset before the path, the
// attributes or the matrices change, then Prepare again.

#include "drawing/style/GSDrawingAttribute.h"
#include "foundation/containers/GSFixArray.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>
#include <vector>

class GSDrawing;

class GSAttributedPathDrawer
{
public:
    // Draw flags: fixed colours (lines white with kDrawLines, else none), the area filled white
    // without line, the lines of every attribute, each line before its fill.
    enum : std::int32_t { kFixedColors = 1, kFillWhite = 2, kDrawLines = 4, kLinesFirst = 8 };

    // One drawing step: the path, its fill and line colours and line style, and a clip path
    // (empty for none) with its fill rule.
    using StepCallback = void (*)(void* user, const GSDrawingPath<float>& path, const GSColor& fill,
                                  const GSColor& line, const GSLineStyle& style,
                                  const GSDrawingPath<float>& clip, std::int32_t clipRule);

    GSAttributedPathDrawer();

    // Ready for a new analysis: no subpaths, empty outline and per-subpath lists, no alignment
    // flags, bounds unset.
    void Reset();
    // Analyses the path (fill rule word as for the scan converter) against the attributes. The
    // matrices, when given, are four: the shape matrix A, the matrix to the page B and their
    // inverses. A preset rectangle with a width or height stands for the path's bounds. Always 1.
    std::int16_t Prepare(const GSDrawingPath<float>& path, std::int32_t fillRule,
                         const GSDrawingAttributes& attributes, const GSDrawingMatrix* matrices,
                         const GSTRect<float>& preset);
    // The preset bounds, or the bounds of the flattened path when none are preset.
    void ComputePathBounds(const GSDrawingPath<float>& path);

    // Paints the prepared shape into the drawing. A line matrix (ignored when it only translates)
    // is applied in addition to the drawing's matrix when lines are stroked.
    void Draw(GSDrawing* drawing, const GSDrawingPath<float>& path, std::int32_t fillRule,
              const GSDrawingAttributes& attributes, const GSDrawingMatrix* lineMatrix, std::int32_t flags);
    // Hands the drawing steps of the prepared shape to the callback instead of drawing.
    void Enumerate(StepCallback callback, void* user, const GSDrawingPath<float>& path, std::int32_t fillRule,
                   const GSDrawingAttributes& attributes);

    void DrawAttributes(const GSDrawingPath<float>& path, const GSDrawingAttributes& attributes,
                        std::int32_t flags);
    void DrawAlignedLine(const GSDrawingPath<float>& path, const GSDrawingAttribute& attribute,
                         std::int32_t flags, GSDrawingPath<float>& scratch);
    void DrawPiece(const GSDrawingPath<float>& path, const GSColor& fill, const GSColor& line,
                   const GSLineStyle& style, const GSDrawingPath<float>& clip, std::int32_t clipRule);

    // ---- results of the analysis ------------------------------------------------------------------
    const GSTRect<float>& GetBounds() const { return m_bounds; }
    // The number of subpaths the path was split into (0: handled as one piece).
    std::int64_t GetSubpathCount() const { return m_subpathCounts.Count(); }
    bool HasInsideLines() const { return m_inside != 0; }
    bool HasOutsideLines() const { return m_outside != 0; }
    bool HasCentreLines() const { return m_centre != 0; }
    std::int16_t IsClosed(std::int64_t i) const { return m_closed[i]; }
    std::int16_t IsHole(std::int64_t i) const { return m_holes[i]; }
    std::int64_t GetLineBoundsCount() const { return m_lineBounds.Count(); }
    const GSTRect<float>& GetLineBounds(std::int64_t i) const { return m_lineBounds[i]; }
    const GSDrawingPath<float>& GetOutline() const { return m_outline; }

private:
    // The pieces lines are drawn around: the subpaths, or the whole path as one.
    struct Piece
    {
        const GSDrawingPath<float>* path;
        bool closed;
        bool hole;
        std::int64_t index;
    };
    std::vector<Piece> Pieces(const GSDrawingPath<float>& path) const;
    void FindHoles(const std::vector<GSDrawingPath<float>>& polygons,
                   const std::vector<GSTRect<float>>& boxes);
    void ComputeLineBounds(const GSDrawingPath<float>& path, const GSDrawingAttributes& attributes,
                           const GSDrawingMatrix* matrices);
    void ComputeInsideOutline(const GSDrawingPath<float>& path, const GSDrawingAttributes& attributes,
                              const GSDrawingMatrix* matrices);

    GSDrawing* m_drawing = nullptr;
    const GSDrawingMatrix* m_lineMatrix = nullptr;
    std::int32_t m_fillRule = 0;
    StepCallback m_callback = nullptr;
    void* m_user = nullptr;
    std::int32_t m_assumedROP = -1;
    float m_assumedOpacity = -1.0f;
    GSTRect<float> m_preset{0, 0, -1, -1};
    GSTRect<float> m_bounds{0, 0, -1, -1};
    GSFixArray<std::int64_t, 16> m_subpathCounts;
    std::int16_t m_inside = 0;
    std::int16_t m_outside = 0;
    std::int16_t m_centre = 0;
    std::vector<GSDrawingPath<float>> m_subpaths;
    GSDrawingPath<float> m_outline;
    GSFixArray<std::int16_t, 8> m_closed;
    GSFixArray<std::int16_t, 8> m_holes;
    GSFixArray<GSTRect<float>, 8> m_lineBounds;
};

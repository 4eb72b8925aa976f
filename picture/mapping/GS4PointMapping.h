#pragma once
// Four-point mapping: a source rectangle mapped onto a quadrilateral of the destination, walked
// scanline by scanline. For every scanline the mapping hands one horizontal span (left and right
// x, clipped) to DrawSpan, with the source coordinates at the span's left end and their change per
// destination pixel; subclasses turn the spans into pixels (sampling a picture, a colour or an
// image work along them).
//
// Two mappings exist. The perspective mapping uses the projective matrix from the rectangle to
// the quadrilateral and its inverse; it is used when it was asked for (SetPerspective), the
// quadrilateral is convex and the matrix is not degenerate. Otherwise the linear mapping walks
// the quadrilateral's edges like a polygon rasteriser and interpolates the source coordinates
// linearly along the edges and along each span.
//
// Corner k of the quadrilateral receives corner k of the source rectangle, in the order
// top-left, top-right, bottom-right, bottom-left. Scanlines lie at pixel centres (y + 0.5).
//
// A mapping object is configured (clip, perspective flag), then Map sets up the scan and calls
// Render. ScanOneLine advances the scan position, so one object is scanned by one thread at a
// time; workers scan clones.

#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <cstdint>

class GS4PointMapping : public GSObject
{
public:
    // Identity matrices, the default clip (-10000, -10000, 256000, 256000), perspective off, an
    // empty source rectangle.
    GS4PointMapping();
    ~GS4PointMapping() override;

    // Produces the spans; empty here. Subclasses call ScanAll, or run ScanOneLine on workers.
    virtual void Render();
    // Receives every span: the source point at x0, the source change per destination pixel, the
    // scanline and the span's ends.
    virtual void DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1) = 0;
    // Maps both ends of a perspective span through the inverse matrix, keeps them inside the
    // source rectangle and hands the span to DrawSpan.
    virtual void MapPerspectiveSpan(float y, float x0, float x1);
    // A second entry with the same arguments, the same as MapPerspectiveSpan here; subclasses may
    // give it another meaning. The scan itself never calls it.
    virtual void MapPerspectiveSpanVariant(float y, float x0, float x1);

    void SetPerspective(std::int16_t flag) { m_perspective = flag; }
    std::int16_t GetPerspective() const { return m_perspective; }
    // The clip rectangle; spans are cut to x .. x + width - 0.001.
    void SetClipRect(const GSTRect<std::int32_t>& rect);

    // Stores the source rectangle and the four corners, chooses the mapping, clips the corners'
    // bounding box to the clip rectangle and, when something is left, begins the scan and calls
    // Render. Returns the clipped bounding box (width and height 0 when nothing was rendered).
    // Corners or a source rectangle that are not finite render nothing.
    GSTRect<float> Map(const GSTRect<std::int32_t>& sourceRect, const GSTPoint<float>* corners);
    // Processes the current scanline (unless the scan is past its end) and moves to the next;
    // 1 while scanlines remain.
    std::int16_t ScanOneLine();
    // ScanOneLine until the scan is past its last scanline.
    void ScanAll();

protected:
    // One side of the linear walk: the chain of vertices from the top vertex and its current edge.
    struct EdgeChain
    {
        std::int32_t edge = 0;
        GSTPoint<double> source{};
        GSTPoint<double> step{};
        float dy = 0.0f;
        float dx = 0.0f;
    };

    // The source coordinates of a corner of the quadrilateral (0..3).
    GSTPoint<double> CornerSource(std::int32_t corner) const;
    // The change of the source coordinates per unit of destination y along the quadrilateral's
    // edge from corner a to the adjacent corner b.
    GSTPoint<double> GetEdgeStep(std::int32_t from, std::int32_t to) const;
    // Sets up the scan of the clipped bounding box.
    void BeginScan(const GSTRect<float>& bounds);
    // The span of the quadrilateral at scanline y (crossings at y, y - 0.5 and y + 0.49), clipped;
    // false when there is none.
    bool GetPerspectiveSpan(double y, float& left, float& right) const;
    // Hands a span between two source points to DrawSpan.
    void EmitSpan(GSTPoint<double> left, GSTPoint<double> right, float y, float x0, float x1);
    // Moves the scan to the next scanline.
    void NextScanline();

    // Vertex index at the start and the end of an edge of the linear walk.
    std::int32_t EdgeStart(std::int32_t edge) const { return m_edgeList[edge]; }
    std::int32_t EdgeEnd(std::int32_t edge) const { return m_edgeList[edge + 1]; }
    // Makes the chain's current edge the given one: source at its start vertex, step and extents.
    void EnterEdge(EdgeChain& chain, std::int32_t edge);
    // Moves the chain by the given number of scanlines from scanline y, as that many
    // NextScanline steps would, in a few steps whatever the count.
    void AdvanceChain(EdgeChain& chain, double y, double lines, std::int32_t lastEdge);
    // x where scanline y meets the chain's current edge.
    double ChainX(const EdgeChain& chain, double y) const;

    std::int16_t m_perspective = 0;
    GSDrawingMatrix m_forward;
    GSDrawingMatrix m_inverse;
    GSTRect<std::int32_t> m_clipRect{-10000, -10000, 256000, 256000};
    float m_clipLeft = -10000.0f;
    float m_clipRight = 246000.0f - 0.001f;
    GSTRect<float> m_sourceRect{};
    GSTPoint<float> m_quad[4] = {};

    // Scan state. The scanline positions are doubles so that stepping by one pixel never stalls,
    // however large the coordinates.
    std::int32_t m_topVertex = 0;
    // Chain A: top, top + 1, top + 2, top + 3; chain B: top, top - 1, top - 2, top - 3.
    std::int32_t m_edgeList[8] = {};
    EdgeChain m_chainA;
    EdgeChain m_chainB;
    double m_currentY = 0.0;
    double m_lastY = -1.0;
};

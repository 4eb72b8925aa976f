#pragma once
// The 3-D extrusion of vector shapes: each shape is flattened to polygons and given a depth,
// becoming a front cap, a back cap and a side wall per polygon edge. The body is viewed from a
// rotated viewpoint, lit by one light and drawn back to front into a drawing or, as separate
// filled and stroked paths, into a draw delegate that builds vector shapes from them.
//
// The extruder owns the shader holding the body and the drawer that paints the surfaces the
// shader hands out: caps as the shape's own path, side walls as lit polygons (or two-colour
// gradients in high quality), with a small overlap that hides seams between walls.

#include "colour/value/GSColor.h"
#include "drawing/shading/GSExtruderData.h"
#include "drawing/shading/GSShader.h"
#include "drawing/style/GSDrawingAttribute.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cfloat>
#include <cstdint>
#include <vector>

class GSDrawing;
class GSExtruder;

// A shape: its path and its drawing attribute.
struct GSAttributedDrawingPath
{
    GSDrawingPath<float> path;
    GSDrawingAttribute attribute;
};

// A shape of the extrusion, with its fill colour as converted on entry.
struct GSExtruderAttributedDrawingPath : GSAttributedDrawingPath
{
    GSColor fillCopy;
};

// Receives the body as vector shapes.
class GSExtruderDrawDelegate
{
public:
    virtual ~GSExtruderDrawDelegate() = default;
    virtual void SetFillReferenceMode(std::int32_t mode) = 0;
    virtual void SetMatrix(const GSDrawingMatrix& matrix) = 0;
    virtual void SetFillRule(std::int32_t rule) = 0;
    virtual void SetFillColor(const GSColor& colour) = 0;
    virtual void SetLineColor(const GSColor& colour) = 0;
    virtual void SetLineStyle(const GSLineStyle& style) = 0;
    virtual void DrawPath(const GSDrawingPath<float>& path, std::int16_t stroke, std::int16_t fill) = 0;
};

// Two colours as a two-stop linear gradient colour (stops at 0 and 1); false when gradients are
// not available, and the side walls are then drawn flat.
using GSTwoStopGradientFactory = bool (*)(const GSColor& first, const GSColor& second, GSColor& out);
void SetTwoStopGradientFactory(GSTwoStopGradientFactory factory);

class GSExtruderDrawer : public GSShaderBSPDelegate
{
public:
    GSExtruderDrawer() = default;

    // Starts a pass into the drawing (with its quality saved; a transparent pass draws without
    // antialiasing and overlap), or ends it with null.
    void BeginPass(GSDrawing* target, std::int16_t transparent);
    void SetDrawDelegate(GSExtruderDrawDelegate* receiver);
    void DrawSurface(GSShader& shader, std::int32_t surface, std::int32_t backFacing, void* data) override;
    void DrawCap(GSShader& shader, std::int32_t surface, std::int32_t shape, bool first,
                 std::int32_t backFacing);
    // The shade of a normal: -lightStrength (away from the light) .. +lightStrength.
    float Shade(const GSShader& shader, GSTPoint3<float> normal, std::int32_t backFacing) const;
    // Lights a colour: towards white for a positive shade, towards black for a negative one.
    static void ApplyShade(GSColor& colour, float shade);
    void SetColor(const GSColor& colour);
    void MoveTo(GSTPoint<float> point);
    void LineTo(GSTPoint<float> point);
    void FillCurrentPath();
    void FillRect(const GSTRect<float>& rect);

    std::int16_t highQuality = 1;
    GSDrawing* drawing = nullptr;
    std::int32_t savedQuality = 0;
    std::int16_t transparentMode = 0;
    GSExtruderDrawDelegate* drawDelegate = nullptr;
    GSDrawingMatrix matrix;
    GSExtruder* owner = nullptr;
    float overlap = 0.75f;
    GSColor cachedColor;
    GSColor cachedLitColor;
    float cachedShade = -FLT_MAX;
    GSDrawingPath<float> path;

private:
    void DrawSide(GSShader& shader, std::int32_t surface, std::int32_t shape, std::int32_t backFacing);
    // Maps the matrix (before the drawing's own, or as the delegate's) with the fill reference on.
    void MapMatrix(const GSDrawingMatrix& t);
    void RestoreMatrix(const GSDrawingMatrix& saved);
    void SetReferenceRect(const GSTRect<float>& rect);
    void EndReference();
    bool StrokesSeams() const { return highQuality == 0 && transparentMode == 0; }
};

class GSExtruder
{
public:
    GSExtruder();
    GSExtruder(const GSExtruder&) = delete;
    GSExtruder& operator=(const GSExtruder&) = delete;

    void Clear();
    void SetFrame(const GSTRect<float>& rect);
    void SetData(const GSExtruderData& values);
    // Adds one shape in frame coordinates; a depth of -FLT_MAX takes the parameters' depth. A
    // shape left without points is dropped (0). 1 when its points cannot be stored (the shape is
    // then not kept).
    [[nodiscard]] GSStatus AddPath(const GSAttributedDrawingPath& shape, std::int32_t fillRule,
                                   float depth = -FLT_MAX);
    [[nodiscard]] GSStatus PrepareDrawing();
    // Draws into the drawing, or into drawDelegate when the drawing is null.
    void Draw(GSDrawing* target, const GSDrawingMatrix& m);
    GSTRect<float> GetProjectedBounds(const GSDrawingMatrix& m);
    float GetFrameScale(GSTRect<float>* projected);

    std::int64_t FirstPointIndex(std::int64_t shape) const;
    const GSExtruderAttributedDrawingPath& PathAt(std::int64_t shape) const;
    std::int64_t ShapeCount() const { return static_cast<std::int64_t>(paths.size()); }
    // The tag a shader surface's user value stands for; false for none.
    bool TagOf(std::int64_t user, std::int32_t& tag) const;

    GSExtruderDrawDelegate* drawDelegate = nullptr;
    GSExtruderData data;
    GSDrawingMatrix normalizeMatrix;
    GSTRect<float> frame{};
    std::vector<GSExtruderAttributedDrawingPath> paths;
    std::vector<GSSubpathCounts> subpathLengths;
    std::vector<GSFixArray<std::int16_t, 16>> closedFlags;
    std::vector<std::int32_t> fillRules;
    std::vector<std::int32_t> surfaceTags;
    std::int16_t transparentSides = 0;
    std::int16_t patternSides = 0;
    GSShader shader;
    GSExtruderDrawer drawer;

private:
    void PreparePath(GSDrawingPath<float>& path, GSSubpathCounts& lengths,
                     GSFixArray<std::int16_t, 16>& closed) const;
    [[nodiscard]] GSStatus AddPathPoints(std::int64_t shape, float depth);
    void BuildSurfaces();
    void AddCapSurface(std::vector<GSSurface>& list, std::int64_t shape, bool first) const;
    void AddSideSurfaces(std::vector<GSSurface>& list, std::int64_t shape) const;
    void SetUpView();
    void DrawOutline(GSDrawing* target, const GSDrawingMatrix& m, std::int64_t shape);
    // The point of a ring (0 or 1) of a shape, projected and transformed.
    GSTPoint<float> RingPoint(std::int64_t shape, std::int32_t ring, std::int64_t i,
                              const GSDrawingMatrix& m) const;
};

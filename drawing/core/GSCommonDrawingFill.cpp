// Path filling of the common drawing: the current path's operations, the rectangle shortcut, the
// back end's own fill, the tiled fill and the common route through scan conversion.

#include "drawing/core/GSCommonDrawing.h"

#include "colour/value/GSExtendedColorData.h"
#include "drawing/core/GSOversampling.h"
#include "drawing/fill/GSFillDelegates.h"
#include "drawing/fill/GSFillPolygon.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>

// ==== the current path ===============================================================================

void GSCommonDrawing::DoMoveTo(GSFloatPoint point)
{
    (void)m_path.MoveTo(point);
}

GSStatus GSCommonDrawing::DoLineTo(GSFloatPoint point)
{
    // Unlike the other path steps here, this one passes its status back, so a caller can see that
    // the point was not added.
    return m_path.AddLinePoint(point, -1, 0);
}

void GSCommonDrawing::DoCurveTo(const GSFloatPoint* points)
{
    (void)m_path.InsertCurve(points[0], points[1], points[2], -1);
}

void GSCommonDrawing::DoSetPath(const GSDrawingPath<float>& path)
{
    (void)m_path.Assign(path);
}

void GSCommonDrawing::DoAppendPathData(const GSDrawingPath<float>& path)
{
    if (!path.IsEmpty())
        (void)m_path.AppendPathData(path);
}

void GSCommonDrawing::DoOffsetPath(GSFloatPoint distance)
{
    m_path.Offset(distance);
}

void GSCommonDrawing::DoClearPath()
{
    m_path.Clear();
}

// The ellipse replaces whatever the current path held, and the 1 passed to the fill clears it
// again, so the path is empty afterwards.
void GSCommonDrawing::DoFillEllipse(GSFloatPoint centre, GSFloatPoint radii)
{
    DoClearPath();
    (void)m_path.AppendEllipse(centre, radii);
    DoFillPath(1);
}

void GSCommonDrawing::DoStrokeEllipse(GSFloatPoint centre, GSFloatPoint radii)
{
    DoClearPath();
    (void)m_path.AppendEllipse(centre, radii);
    DoStrokePath(1);
}

// ==== back-end defaults ==============================================================================

std::int16_t GSCommonDrawing::DoStrokePathNative(const GSColor&, const GSLineStyle&,
                                                 const GSDrawingPath<float>&)
{
    // Zero means the back end did not paint.
    return 0;
}

std::int16_t GSCommonDrawing::DoFillPathNative(const GSColor&, const GSDrawingPath<float>&, std::int32_t)
{
    // Zero sends FillPathCore on to the tiled fill and then to the common scan conversion; a back
    // end that has painted the path itself returns nonzero.
    return 0;
}

void GSCommonDrawing::DoFillCoverageRun(void*, const GSColor& color, const GSIntRect& run,
                                        const PIC* coverage)
{
    // Null coverage stands for a run painted evenly at m_opacity; otherwise the mask is read from
    // its own origin, one mask pixel for each pixel of the run.
    if (coverage)
        DoDrawMaskRect(run, coverage, {0, 0, run.width, run.height}, color, m_opacity, 0);
    else
        DoFillIntRect(color, run, m_opacity);
}

void GSCommonDrawing::DoBlendCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                                         const std::uint8_t* coverage)
{
    PIC mask;
    // The bytes are wrapped as a grey picture one row high with run.width bytes to the row, so
    // coverage must hold at least that many. If the wrapping fails, the run is skipped.
    if (mask.CreateWithBuffer(kPicTypeGrey, {run.width, 1}, run.width, const_cast<std::uint8_t*>(coverage),
                              0) == 0)
        DoFillCoverageRun(conversion, color, run, &mask);
}

std::int32_t GSCommonDrawing::DoGetFillBandCount(const GSIntRect&, std::int64_t,
                                                 GSGenericThreadActionObject**)
{
    return 1;
}

GSFillPolygonDrawDelegate* GSCommonDrawing::DoGetWorkerFillDelegate(GSFillPolygonDrawDelegate*, std::int32_t)
{
    return nullptr;
}

GSIntRect* GSCommonDrawing::DoApplyImageWorkRect(GSIntRect* out, const PIC*, const GSIntRect& source,
                                                 const GSIntRect&, ImageWorkInterface*, float, std::int32_t)
{
    if (out)
        *out = source;
    return out;
}

GSIntRect* GSCommonDrawing::DoApplyImageWorkQuad(GSIntRect* out, const PIC*, const GSIntRect& source,
                                                 const GSIntRect&, const GSFloatPoint*, ImageWorkInterface*,
                                                 float, std::int32_t)
{
    if (out)
        *out = source;
    return out;
}

// ==== filling ========================================================================================

void GSCommonDrawing::DoScanFill(const GSDrawingPath<float>& path, std::int32_t quality,
                                 GSFillPolygonFloat& filler)
{
    std::int32_t fx = GetQualityOversamplingX(quality);
    std::int32_t fy = GetQualityOversamplingY(quality);
    // A fill that runs out of memory leaves spans unpainted; painting has no failure to report
    // (as when the path cannot be flattened), so its answer is not kept.
    if (fx > 1 || fy > 1) {
        // The delegate lives on the stack and is handed the address of m_fillColor, so the colour
        // must stay in place until FillPath returns.
        GSAntialiasFillDelegate delegate(this, &m_fillColor, fx, fy);
        (void)filler.FillPath(path, &delegate);
    } else {
        GSCommonDrawingFillDelegate delegate(this, &m_fillColor);
        (void)filler.FillPath(path, &delegate);
    }
}

void GSCommonDrawing::DoFillPath(std::int16_t clearAfter)
{
    // Independent components are signalled with -1 in place of a colour mode.
    DoSetPaintColorMode(m_fillColorAsSet.HasIndependentComponents() ? -1
                                                                    : m_fillColorAsSet.GetEffectiveMode());
    if (m_drawMode == 3) {
        // The inverting overlay paints every fill as opaque white in difference mode.
        GSColor color = m_fillColor;
        FillPathWithColor(color, m_path, clearAfter, m_fillRule);
    } else if (!TiledFillOf(m_fillColor) && m_path.IsAxisAlignedRect()) {
        GSFloatRect box = m_path.GetBounds();
        // When the caller keeps its path, a copy is taken first and put back afterwards, so the
        // path survives whatever DoFillRect does to m_path.
        if (clearAfter == 0) {
            GSDrawingPath<float> saved(m_path);
            DoFillRect(box);
            DoSetPath(saved);
        } else {
            DoFillRect(box);
        }
    } else {
        FillPathCore(clearAfter, nullptr);
    }
    if (clearAfter)
        DoClearPath();
}

// A nonzero consume lets the path be transformed and flattened in place, so its points are no
// longer usable by the caller. A null path means the current one.
void GSCommonDrawing::FillPathCore(std::int16_t consume, GSDrawingPath<float>* path)
{
    const std::int32_t savedROP = m_ropMode;
    // Mode 0 becomes 1 for an opaque colour, for this fill only; other modes, such as the 12 set
    // by FillPathWithColor, pass through unchanged.
    if (m_ropMode == 0 && !m_fillColor.HasTransparency(1))
        m_ropMode = 1;
    if (!path)
        path = &m_path;
    struct RestoreROP
    {
        GSCommonDrawing* drawing;
        std::int32_t mode;
        // Restoring in a destructor covers every early return below.
        ~RestoreROP() { drawing->m_ropMode = mode; }
    } restore{this, savedROP};

    if (DoFillPathNative(m_fillColor, *path, m_fillRule) != 0)
        return;

    if (GSTiledFillInterface* tiles = TiledFillOf(m_fillColor)) {
        GSExtendedColorData* data = m_fillColor.GetExtendedData();
        // The extra reference keeps the tile data alive until EndTiledFill, even if m_fillColor is
        // replaced while tiles are drawn.
        data->Retain();
        GSDrawingMatrix fillMatrix;
        tiles->GetFillMatrix(fillMatrix);
        bool tiled = tiles->BeginTiledFill(*this, fillMatrix) != 0;
        if (tiled)
            FillPathTiled(consume, path, *tiles, fillMatrix);
        // EndTiledFill runs even when BeginTiledFill answered zero; in that case the path is still
        // untouched and the plain scan fill below takes over.
        tiles->EndTiledFill(*this);
        data->Release();
        if (tiled)
            return;
    }

    const std::int32_t fx = GetQualityOversamplingX(m_quality);
    const std::int32_t fy = GetQualityOversamplingY(m_quality);
    GSDrawingMatrix matrix = m_totalMatrix;
    if (fx >= 2 || fy >= 2)
        matrix.Concat(GSDrawingMatrix::MakeScale(fx, fy));
    GSDrawingPath<float>* work = path;
    if (consume == 0) {
        // If the copy fails nothing is painted, and the caller's path is left as it was.
        if (m_scratch2.Assign(*path) != 0)
            return;
        work = &m_scratch2;
    }
    // Transforming before flattening means m_flatness is applied at the final, oversampled scale
    // rather than in the path's own units.
    work->Transform(matrix);
    if (work->Flatten(m_flatness, 0x02, 0.0f) != 0)
        return;

    GSFillPolygonFloat filler(m_fillRule);
    GSIntRect clip = m_deviceClip;
    if (clip.width != 0 || clip.height != 0) {
        GSIntRect bounds = m_clipStack.GetBounds();
        IntersectIntRect(clip, bounds);
    }
    // The product is formed in 64 bits and then clamped: 1,000,000,000 times 4 gives
    // 4,000,000,000, which becomes 2,147,483,647 instead of wrapping negative.
    auto scaled = [](std::int64_t v, std::int64_t f) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v * f, INT32_MIN, INT32_MAX));
    };
    // The clip must be in the same oversampled units as the path: with fx of 4, a clip at x 10 and
    // 50 wide becomes x 40 and 200 wide.
    filler.SetClipRect(
        {scaled(clip.x, fx), scaled(clip.y, fy), scaled(clip.width, fx), scaled(clip.height, fy)});
    // All the early returns lie above this call, so each DoBeginFill is matched by DoEndFill.
    DoBeginFill(m_fillColor);
    DoScanFill(*work, m_quality, filler);
    DoEndFill();
}

// Fills with a given colour and rule by lending them to the members FillPathCore reads, then
// putting the old values back. m_stroking is the exception: it stays 0.
void GSCommonDrawing::FillPathWithColor(const GSColor& color, GSDrawingPath<float>& path,
                                        std::int16_t consume, std::int32_t fillRule)
{
    m_stroking = 0;
    // The shortcut leaves the path unchanged even when consume is nonzero. Draw mode 3 is kept out
    // because it needs the white colour and raster mode set below.
    if (!TiledFillOf(color) && !m_rotated && path.IsAxisAlignedRect() && m_drawMode != 3) {
        DoFillRectWithColor(color, path.GetBounds(), m_opacity);
        return;
    }
    const GSColor savedFill = m_fillColor;
    const std::int32_t savedROP = m_ropMode;
    const std::int32_t savedRule = m_fillRule;
    GSColor fill = color;
    if (m_drawMode == 3) {
        m_ropMode = 12;
        fill = GSColor::White;
    }
    // These two modes are turned into RGB before the colour becomes m_fillColor, so the native,
    // tiled and scan routes do not meet them from here.
    if (fill.GetMode() == GSColor::kInterfaceLevel || fill.GetMode() == GSColor::kSystemColor)
        fill.ConvertTo(GSColor::kRGB, false);
    m_fillColor = fill;
    m_fillRule = fillRule;
    FillPathCore(consume, &path);
    // The restore is written out by hand, so a return added between the assignments above and this
    // point would leave the borrowed colour, mode and rule in force.
    m_fillColor = savedFill;
    m_ropMode = savedROP;
    m_fillRule = savedRule;
}

#pragma once
// The device-independent drawing target: every picture, window, printer page, metafile and importer
// is drawn through a GSDrawing. The caller sets state (matrices, colours, line style, font, clip,
// opacity, blend mode, quality), builds a current path and strokes, fills or marks it, or draws
// pictures, masks and text.
//
// Operations exist twice: the virtual form, named Do..., which back ends override, and the public
// non-virtual form without the prefix, which callers use and which sometimes converts its
// arguments. A drawing is used in passes (DoBegin ... DoEnd) by one thread; whoever creates a
// drawing owns it (drawings are not reference counted).

#include "colour/icc/GSColorTransformSet.h"
#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawingFont.h"
#include "drawing/core/ImageWorkInterface.h"
#include "drawing/style/GSLineStyle.h"
#include "fonts/system/GSScreenMetrics.h"
#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

class GSBezierMeshGradient;
class GSCurve;
class GSGenericThreadActionObject;
class GSICCProfile;
class GSPicture;
class PIC;

// What the drawing needs of the colour-to-alpha settings of a layer: whether they change anything.
class GSColorAlphaCreatorInterface : public GSObject
{
public:
    // True when the settings are switched off or all their colour ranges are neutral.
    virtual bool IsNeutral() const = 0;
};

// Bits of the state flags word.
enum : std::uint32_t {
    kDrawingWindow = 0x1,
    kDrawingBegun = 0x2,
    kDrawingOwned = 0x4,
    kDrawingDisplay = 0x8,
    kDrawingColorManagementOff = 0x20,
    kDrawingFirstDynamicFlag = 0x40,
};

// Kinds of DoSetColor.
enum : std::int32_t {
    kColorKindLine = 0,
    kColorKindFill = 1,
    kColorKindText = 2,
    kColorKindMarker = 3,
    kColorKindMarkerContrast = 4,
};

using GSIntRect = GSTRect<std::int32_t>;
using GSFloatRect = GSTRect<float>;
using GSFloatPoint = GSTPoint<float>;

class GSDrawing
{
public:
    GSDrawing() = default;
    GSDrawing(const GSDrawing&) = delete;
    GSDrawing& operator=(const GSDrawing&) = delete;
    virtual ~GSDrawing();

    // ==== virtual operations (back ends override these) ==========================================

    virtual void DoSetPixelFactor(float factor);
    // 0 when the drawing is ready, non-zero when it cannot draw.
    [[nodiscard]] virtual GSStatus DoBegin();
    virtual void DoEnd();
    virtual void DoSetChangeTracking(bool on);
    virtual void DoMarkChanged(const GSIntRect& rect);
    virtual void DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds) = 0;
    virtual void DoSetInverseDeviceMatrix(const GSDrawingMatrix& matrix);
    virtual GSDrawingMatrix* DoGetDeviceMatrix(GSDrawingMatrix* matrix, GSIntRect* bounds);
    virtual GSDrawingMatrix* DoGetInverseDeviceMatrix(GSDrawingMatrix* matrix);
    virtual void DoSetViewMatrix(const GSDrawingMatrix& matrix);
    virtual const GSDrawingMatrix& DoGetViewMatrix();
    virtual void DoSetPageMatrix(const GSDrawingMatrix& matrix);
    virtual GSDrawingMatrix* DoGetPageMatrix(GSDrawingMatrix* matrix);
    virtual void DoSetLayerMatrix(const GSDrawingMatrix& matrix);
    virtual GSDrawingMatrix* DoGetLayerMatrix(GSDrawingMatrix* matrix);
    virtual void DoGetColorMode(std::int32_t* mode, std::int16_t* flag);
    virtual float DoGetScale();
    virtual void DoSetColorConversionKind(std::int32_t kind);
    virtual std::int32_t DoGetColorConversionKind();
    virtual void DoSetColorTransform(std::int32_t mode, const GSTransformHandle& transform);
    virtual void DoSetDitherOrigin(GSTPoint<std::int32_t> origin);
    virtual void DoSetDitherMatrix(const std::uint16_t* table) = 0;
    virtual const std::uint16_t* DoGetDitherMatrix();
    virtual void DoSetFillReferenceMode(std::int32_t mode);
    virtual void DoSetFillReferenceRect(const GSFloatRect& rect);
    virtual void DoGetFillReference(std::int16_t* mode, GSFloatRect* rect);
    virtual void DoSetMatrix(const GSDrawingMatrix& matrix) = 0;
    virtual const GSDrawingMatrix& DoGetMatrix() = 0;
    virtual const GSDrawingMatrix& DoGetTotalMatrix();
    virtual void DoPushClipMask(const PIC& mask, std::int16_t flag) = 0;
    virtual void DoPushClipPath(const GSDrawingPath<float>& path, std::int32_t fillRule,
                                std::int16_t invert) = 0;
    virtual void DoPopClipMask() = 0;
    virtual void DoPopClipPath() = 0;
    virtual void DoSetColorAlphaCreator(GSColorAlphaCreatorInterface* settings);
    virtual GSColorAlphaCreatorInterface* DoGetColorAlphaCreator();
    virtual void DoSetQuality(std::int32_t quality) = 0;
    virtual std::int32_t DoGetQuality() = 0;
    virtual void DoSetOpacity(float opacity) = 0;
    virtual float DoGetOpacity() = 0;
    virtual void DoSetROPMode(std::int32_t mode) = 0;
    virtual std::int32_t DoGetROPMode() = 0;
    virtual void DoSetChannelMask(std::uint32_t mask);
    virtual std::uint32_t DoGetChannelMask();
    virtual void DoSetFillOverprint(std::int16_t on);
    virtual std::int16_t DoGetFillOverprint();
    virtual void DoSetLineOverprint(std::int16_t on);
    virtual std::int16_t DoGetLineOverprint();
    virtual void DoSetSeparationPlate(std::int16_t on, const GSString& plateName);
    virtual std::int16_t DoGetSeparationPlate(GSString* plateName);
    virtual void DoGetCollectedColors(GSDynaArray<GSColor>& colors);
    virtual void DoSetPerspectiveMapping(std::int16_t on);
    virtual std::int16_t DoGetPerspectiveMapping();
    virtual void DoMoveTo(GSFloatPoint point) = 0;
    [[nodiscard]] virtual GSStatus DoLineTo(GSFloatPoint point) = 0;
    virtual void DoCurveTo(const GSFloatPoint* points) = 0;
    virtual void DoSetPath(const GSDrawingPath<float>& path) = 0;
    virtual void DoAppendPathData(const GSDrawingPath<float>& path) = 0;
    virtual void DoOffsetPath(GSFloatPoint distance) = 0;
    virtual void DoStrokePath(std::int16_t clearAfter) = 0;
    virtual void DoFillPath(std::int16_t clearAfter) = 0;
    virtual void DoDrawMarkers(std::int16_t clearAfter) = 0;
    virtual void DoClearPath() = 0;
    virtual void DoStrokeEllipse(GSFloatPoint centre, GSFloatPoint radii) = 0;
    virtual void DoFillEllipse(GSFloatPoint centre, GSFloatPoint radii) = 0;
    virtual void DoFrameRect(const GSFloatRect& rect) = 0;
    virtual void DoFillRect(const GSFloatRect& rect) = 0;
    virtual void DoDrawMeshGradient(const GSBezierMeshGradient* gradient, const GSFloatRect& rect);
    virtual void DoDrawPictureToQuad(const PIC& picture, const GSIntRect* source, const GSFloatPoint* corners,
                                     const PIC* mask, float opacity, std::int32_t flags) = 0;
    virtual void DoDrawPicture(const PIC& picture, const GSIntRect* source, const GSFloatRect& destination,
                               const PIC* mask, float opacity) = 0;
    virtual void DoDrawMask(const PIC* mask, const GSIntRect* source, const GSFloatRect& destination,
                            const GSColor& color, std::int32_t flags) = 0;
    virtual void DoApplyImageWork(const PIC* picture, const GSIntRect* source, const GSFloatRect& destination,
                                  ImageWorkInterface* work) = 0;
    virtual void DoDrawPictureAsInk(const PIC& picture, const PIC* mask, const GSCurve* curve,
                                    const GSIntRect& source, const GSFloatRect& destination,
                                    const GSColor& ink, std::int32_t flags);
    virtual void DoFlush(std::int16_t on) = 0;
    virtual GSIntRect* DoSetClipRect(GSIntRect* previous, const GSFloatRect* rect) = 0;
    virtual void DoSetDeviceClipRect(const GSFloatRect& rect) = 0;
    virtual void DoSetDrawMode(std::int32_t mode);
    virtual void DoSetColor(const GSColor& color, std::int32_t kind) = 0;
    virtual void DoSetFillRule(std::int32_t rule) = 0;
    virtual void DoSetLineStyle(const GSLineStyle& style) = 0;
    virtual const GSLineStyle& DoGetLineStyle();
    virtual void DoSetFlatness(float flatness);
    virtual float DoGetFlatness();
    virtual void DoSetMarkerSize(std::int32_t size) = 0;
    virtual void DoSetMarkerStyle(std::int32_t style) = 0;
    virtual void DoSetFont(const GSDrawingFont& font) = 0;
    virtual void DoSetTextBaseline(std::int32_t on) = 0;
    virtual void DoDrawText(GSFloatPoint point, const GSString& text, std::int64_t length,
                            std::int32_t options) = 0;
    // One glyph of the current font by its index (the text holds the characters it stands for,
    // which drawings that cannot draw glyphs by index draw instead: the default).
    virtual void DoDrawGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph,
                             std::int32_t options);
    virtual void* DoGetOSContext();

    // ==== public forms ===============================================================================

    void SetPixelFactor(float factor) { DoSetPixelFactor(factor); }
    float GetPixelFactor() const { return m_pixelFactor; }
    void SetChangeTracking(bool on) { DoSetChangeTracking(on); }
    // The enclosing integer rectangle of the float device rectangle.
    void MarkChanged(const GSFloatRect& rect);
    void MarkChangedIntRect(const GSIntRect& rect) { DoMarkChanged(rect); }
    void SetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds)
    {
        DoSetDeviceMatrix(matrix, bounds);
    }
    void SetInverseDeviceMatrix(const GSDrawingMatrix& matrix) { DoSetInverseDeviceMatrix(matrix); }
    GSDrawingMatrix* GetDeviceMatrix(GSDrawingMatrix* matrix, GSIntRect* bounds)
    {
        return DoGetDeviceMatrix(matrix, bounds);
    }
    GSDrawingMatrix* GetInverseDeviceMatrix(GSDrawingMatrix* matrix)
    {
        return DoGetInverseDeviceMatrix(matrix);
    }
    void SetViewMatrix(const GSDrawingMatrix& matrix) { DoSetViewMatrix(matrix); }
    const GSDrawingMatrix& GetViewMatrix() { return DoGetViewMatrix(); }
    void SetPageMatrix(const GSDrawingMatrix& matrix) { DoSetPageMatrix(matrix); }
    GSDrawingMatrix* GetPageMatrix(GSDrawingMatrix* matrix) { return DoGetPageMatrix(matrix); }
    void SetLayerMatrix(const GSDrawingMatrix& matrix) { DoSetLayerMatrix(matrix); }
    GSDrawingMatrix* GetLayerMatrix(GSDrawingMatrix* matrix) { return DoGetLayerMatrix(matrix); }
    void SetMatrix(const GSDrawingMatrix& matrix) { DoSetMatrix(matrix); }
    const GSDrawingMatrix& GetMatrix() { return DoGetMatrix(); }
    const GSDrawingMatrix& GetTotalMatrix() { return DoGetTotalMatrix(); }
    // The user matrix becomes m x the current user matrix (m applied first).
    void ConcatMatrix(const GSDrawingMatrix& matrix);
    void GetColorMode(std::int32_t* mode, std::int16_t* flag) { DoGetColorMode(mode, flag); }
    float GetScale() { return DoGetScale(); }
    void SetColorConversionKind(std::int32_t kind) { DoSetColorConversionKind(kind); }
    std::int32_t GetColorConversionKind() { return DoGetColorConversionKind(); }

    // ---- colour management -------------------------------------------------------------------------

    // Only while colour management is on.
    void SetColorTransform(std::int32_t mode, const GSTransformHandle& transform);
    // Installs the other table's grey, RGB, CMYK and Lab entries while colour management is on.
    void CopyColorTransforms(const GSColorTransformSet& table);
    // A transform from each model's standard profile to the transform's destination (with its
    // proof, intent automatic), then the transform itself for the model of its source.
    void SetOutputTransform(const GSTransformHandle& transform);
    // The entry of the profile's model takes the profile as source (the proof kept when asked).
    void SetColorProfile(GSICCProfile* profile, bool keepProof);
    // The entry of a colour mode (depth flags removed; screen formats as RGB); the shared empty
    // transform for other modes and while colour management is off.
    const GSTransformHandle& GetColorTransform(std::int32_t mode) const;
    const GSColorTransformSet& GetColorTransformTable() const { return m_transforms; }
    GSColorTransformSet& GetColorTransformTable() { return m_transforms; }
    void SetColorManagement(bool on);
    void SetColorManagementMark(bool on);
    bool IsColorManagementOn() const { return m_colorManagement != 0; }
    bool IsColorManaged() const { return (m_stateFlags & kDrawingColorManagementOff) == 0; }

    void SetDitherOrigin(GSTPoint<std::int32_t> origin) { DoSetDitherOrigin(origin); }
    void SetDitherMatrix(const std::uint16_t* table) { DoSetDitherMatrix(table); }
    const std::uint16_t* GetDitherMatrix() { return DoGetDitherMatrix(); }
    GSTPoint<std::int32_t> GetDitherOrigin() const { return m_ditherOrigin; }
    void SetFillReferenceMode(std::int32_t mode) { DoSetFillReferenceMode(mode); }
    void SetFillReferenceRect(const GSFloatRect& rect) { DoSetFillReferenceRect(rect); }
    void GetFillReference(std::int16_t* mode, GSFloatRect* rect) { DoGetFillReference(mode, rect); }
    void PushClipMask(const PIC& mask, std::int16_t flag) { DoPushClipMask(mask, flag); }
    void PushClipPath(const GSDrawingPath<float>& path, std::int32_t fillRule, std::int16_t invert)
    {
        DoPushClipPath(path, fillRule, invert);
    }
    void PopClipMask() { DoPopClipMask(); }
    void PopClipPath() { DoPopClipPath(); }
    void SetColorAlphaCreator(GSColorAlphaCreatorInterface* settings) { DoSetColorAlphaCreator(settings); }
    GSColorAlphaCreatorInterface* GetColorAlphaCreator() { return DoGetColorAlphaCreator(); }
    void SetQuality(std::int32_t quality) { DoSetQuality(quality); }
    std::int32_t GetQuality() { return DoGetQuality(); }
    // Quality 1 or -1: the two qualities that oversample.
    bool HasAntialiasQuality();
    float GetOpacity() { return DoGetOpacity(); }
    void SetOpacity(float opacity) { DoSetOpacity(opacity); }
    // Sets the opacity; the one in force before.
    float ExchangeOpacity(float opacity);
    void SetROPMode(std::int32_t mode) { DoSetROPMode(mode); }
    std::int32_t GetROPMode() { return DoGetROPMode(); }
    void SetChannelMask(std::uint32_t mask) { DoSetChannelMask(mask); }
    std::uint32_t GetChannelMask() { return DoGetChannelMask(); }
    void SetFillOverprint(std::int16_t on) { DoSetFillOverprint(on); }
    std::int16_t GetFillOverprint() { return DoGetFillOverprint(); }
    void SetLineOverprint(std::int16_t on) { DoSetLineOverprint(on); }
    std::int16_t GetLineOverprint() { return DoGetLineOverprint(); }
    void SetSeparationPlate(std::int16_t on, const GSString& name) { DoSetSeparationPlate(on, name); }
    std::int16_t GetSeparationPlate(GSString* name) { return DoGetSeparationPlate(name); }
    void GetCollectedColors(GSDynaArray<GSColor>& colors) { DoGetCollectedColors(colors); }
    void SetPerspectiveMapping(std::int16_t on) { DoSetPerspectiveMapping(on); }

    // ---- path ------------------------------------------------------------------------------------

    void MoveTo(GSFloatPoint point) { DoMoveTo(point); }
    [[nodiscard]] GSStatus LineTo(GSFloatPoint point) { return DoLineTo(point); }
    void CurveTo(const GSFloatPoint* points) { DoCurveTo(points); }
    // The pixel forms: the integer point becomes the pixel centre.
    void MoveToPixel(GSTPoint<std::int32_t> point);
    [[nodiscard]] GSStatus LineToPixel(GSTPoint<std::int32_t> point);
    void SetPath(const GSDrawingPath<float>& path) { DoSetPath(path); }
    void AppendPathData(const GSDrawingPath<float>& path) { DoAppendPathData(path); }
    void OffsetPath(GSFloatPoint distance) { DoOffsetPath(distance); }
    void ClearPath() { DoClearPath(); }
    // A closed rectangle path appended to the current path; with inset, the width and height
    // shrink so that a one-pixel frame keeps its right and bottom edges inside the last pixels.
    void AppendRectPath(const GSFloatRect& rect, bool inset);
    void StrokePath(std::int16_t clearAfter) { DoStrokePath(clearAfter); }
    void FillPath(std::int16_t clearAfter) { DoFillPath(clearAfter); }
    void DrawMarkers(std::int16_t clearAfter) { DoDrawMarkers(clearAfter); }
    // ry = 0 stands for rx.
    void FillEllipse(GSFloatPoint centre, float rx, float ry);
    void StrokeEllipse(GSFloatPoint centre, float rx, float ry);
    void FillIntEllipse(GSTPoint<std::int32_t> centre, std::int32_t rx, std::int32_t ry);
    void StrokeIntEllipse(GSTPoint<std::int32_t> centre, std::int32_t rx, std::int32_t ry);
    void FillRect(const GSFloatRect& rect) { DoFillRect(rect); }
    void FillIntRect(const GSIntRect& rect);
    // A line width of exactly 0 strokes the inset rectangle as a hairline.
    void FrameRect(const GSFloatRect& rect);
    // (x + 0.5, y + 0.5, width - 1, height - 1).
    void FramePixelRect(const GSIntRect& rect);

    // ---- pictures, masks, image works ------------------------------------------------------------

    void DrawMeshGradient(const GSBezierMeshGradient* gradient, const GSFloatRect& rect)
    {
        DoDrawMeshGradient(gradient, rect);
    }
    void DrawPictureToQuad(const PIC& picture, const GSIntRect* source, const GSFloatPoint* corners,
                           const PIC* mask, float opacity, std::int32_t flags)
    {
        DoDrawPictureToQuad(picture, source, corners, mask, opacity, flags);
    }
    void DrawPicture(const PIC& picture, const GSIntRect* source, const GSFloatRect& destination,
                     const PIC* mask, float opacity)
    {
        DoDrawPicture(picture, source, destination, mask, opacity);
    }
    void DrawPictureIntRect(const PIC& picture, const GSIntRect* source, const GSIntRect& destination,
                            const PIC* mask, float opacity);
    void DrawMask(const PIC* mask, const GSIntRect* source, const GSFloatRect& destination,
                  const GSColor& color, std::int32_t flags)
    {
        DoDrawMask(mask, source, destination, color, flags);
    }
    void DrawMaskIntRect(const PIC* mask, const GSIntRect* source, const GSIntRect& destination,
                         const GSColor& color, std::int32_t flags);
    void ApplyImageWork(const PIC* picture, const GSIntRect* source, const GSFloatRect& destination,
                        ImageWorkInterface* work)
    {
        DoApplyImageWork(picture, source, destination, work);
    }
    void DrawPictureAsInk(const PIC& picture, const PIC* mask, const GSIntRect& source,
                          const GSFloatRect& destination, const GSColor& ink, const GSCurve* curve,
                          std::int32_t flags)
    {
        DoDrawPictureAsInk(picture, mask, curve, source, destination, ink, flags);
    }
    void Flush() { DoFlush(0); }

    // ---- clip, modes, colours, style, text -------------------------------------------------------

    GSIntRect* SetClipRect(GSIntRect* previous, const GSFloatRect* rect)
    {
        return DoSetClipRect(previous, rect);
    }
    GSIntRect* SetClipIntRect(GSIntRect* previous, const GSIntRect* rect);
    void SetDeviceClipRect(const GSFloatRect& rect) { DoSetDeviceClipRect(rect); }
    void SetDrawMode(std::int32_t mode) { DoSetDrawMode(mode); }
    std::int32_t GetDrawMode() const { return m_drawMode; }
    void SetLineColor(const GSColor& color) { DoSetColor(color, kColorKindLine); }
    void SetFillColor(const GSColor& color) { DoSetColor(color, kColorKindFill); }
    void SetTextColor(const GSColor& color) { DoSetColor(color, kColorKindText); }
    void SetMarkerColor(const GSColor& color) { DoSetColor(color, kColorKindMarker); }
    void SetMarkerContrastColor(const GSColor& color) { DoSetColor(color, kColorKindMarkerContrast); }
    void SetFillRule(std::int32_t rule) { DoSetFillRule(rule); }
    void SetLineStyle(const GSLineStyle& style) { DoSetLineStyle(style); }
    // A solid line style of the width times the interface scale factor.
    void SetSolidLineWidth(float width);
    const GSLineStyle& GetLineStyle() { return DoGetLineStyle(); }
    float GetFlatness() { return DoGetFlatness(); }
    void SetFlatness(float flatness) { DoSetFlatness(flatness); }
    void SetMarkerSize(std::int32_t size) { DoSetMarkerSize(size); }
    void SetMarkerStyle(std::int32_t style) { DoSetMarkerStyle(style); }
    void SetFont(const GSDrawingFont& font) { DoSetFont(font); }
    // The default font with the size (at least 0.0001).
    void SetFontSize(float size);
    void SetTextBaseline(std::int32_t on) { DoSetTextBaseline(on); }
    void DrawText(GSFloatPoint point, const GSString& text, std::int32_t options)
    {
        DoDrawText(point, text, -1, options);
    }
    void DrawText(GSFloatPoint point, const GSString& text, std::int64_t length, std::int32_t options)
    {
        DoDrawText(point, text, length, options);
    }
    void DrawTextAtPixel(GSTPoint<std::int32_t> point, const GSString& text, std::int32_t options);
    void DrawGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph, std::int32_t options)
    {
        DoDrawGlyph(point, text, glyph, options);
    }
    void* GetOSContext() { return DoGetOSContext(); }

    // ---- switches ----------------------------------------------------------------------------------

    std::int32_t GetInterpolationMode() const { return m_interpolationMode; }
    std::int32_t ExchangeInterpolationMode(std::int32_t mode);
    std::int16_t GetHairlineOutline() const { return m_hairlineOutline; }
    void SetHairlineOutline(std::int16_t on) { m_hairlineOutline = on; }
    void SetPixelExact(std::int16_t on) { m_pixelExact = on; }
    std::int16_t GetPixelExact() const { return m_pixelExact; }
    // Answers the old switch; stores the value unless it is 2 (2 only reads).
    std::int16_t ExchangeOSTextOutput(std::int16_t value);
    std::int16_t GetDirectConversion() const { return m_directConversion; }
    void SetDirectConversion(std::int16_t on) { m_directConversion = on; }

    // ---- worker pool -------------------------------------------------------------------------------

    // Keeps the pool only when it is not null and not busy.
    void SetThreadPool(GSGenericThreadActionObject* pool);
    // The process-wide pool when the caller is not a worker thread and the pool is not busy.
    void UseThreadPool(bool on);
    bool HasThreadPool() const { return m_threadPool != nullptr; }
    GSGenericThreadActionObject* GetThreadPool() const { return m_threadPool; }

    // ---- flags -------------------------------------------------------------------------------------

    bool TestFlags(std::uint32_t mask) const { return (m_stateFlags & mask) != 0; }
    void SetFlags(std::uint32_t mask) { m_stateFlags |= mask; }
    void ClearFlags(std::uint32_t mask) { m_stateFlags &= ~mask; }
    void ReplaceFlags(std::uint32_t flags) { m_stateFlags = flags; }
    std::uint32_t GetDynamicFlags() const { return m_stateFlags & ~0x3Fu; }
    void SetDisplayDrawing(bool on);
    bool IsDisplayDrawing() const { return TestFlags(kDrawingDisplay); }
    GSDrawing* AsWindowDrawing() { return TestFlags(kDrawingWindow) ? this : nullptr; }
    // Bits 0x40, 0x80, 0x100, ... handed out once each, also when several threads ask at once;
    // 0 once the 32 bits are used up.
    static std::uint32_t AllocateFlagBit();

    // Ends the pass (empty device clip rectangle, DoEnd) and deletes the drawing when it is owned.
    void EndDrawing();

protected:
    GSColorTransformSet m_transforms;
    std::int16_t m_directConversion = 0;
    float m_pixelFactor = 1.0f;
    GSTPoint<std::int32_t> m_ditherOrigin{};
    std::int32_t m_drawMode = 1;
    std::int32_t m_interpolationMode = -1;
    std::uint32_t m_stateFlags = 0;
    GSGenericThreadActionObject* m_threadPool = nullptr;
    std::int16_t m_colorManagement = 1;
    std::int16_t m_hairlineOutline = 1;
    std::int16_t m_pixelExact = 0;
    std::int16_t m_osTextOutput = 0;
};

// Sets a drawing's user matrix back to the one in force when the guard was made, when the guard
// goes out of scope (also when an exception passes).
class RestoreDrawingMatrixGuard
{
public:
    explicit RestoreDrawingMatrixGuard(GSDrawing& drawing) : m_drawing(drawing), m_matrix(drawing.GetMatrix())
    {
    }
    ~RestoreDrawingMatrixGuard() { m_drawing.SetMatrix(m_matrix); }
    RestoreDrawingMatrixGuard(const RestoreDrawingMatrixGuard&) = delete;
    RestoreDrawingMatrixGuard& operator=(const RestoreDrawingMatrixGuard&) = delete;

private:
    GSDrawing& m_drawing;
    GSDrawingMatrix m_matrix;
};

// Calls the callback for the parts of a that lie outside b: all of a when they do not overlap,
// else the strips left of, above, right of and below the overlap, in that order.
using GSRectPartCallback = void (*)(const GSFloatRect& rect, void* user);
void ForEachRectPartOutside(const GSIntRect& a, const GSIntRect& b, GSRectPartCallback callback, void* user);

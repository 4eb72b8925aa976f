#pragma once
// The common implementation of every rasterising back end: the complete drawing state (matrices,
// clip, colours, line style, font, markers, opacity, blend mode, quality), the current path, the
// colour preparation for output, and the geometry of filling, stroking, markers, pictures, masks,
// tiled fills and image works. What only a back end can do (copy pixels, fill a device rectangle,
// draw a thin line, output text) is delegated to the operations it adds, which the back ends
// implement.

#include "drawing/core/GSClipStack.h"
#include "drawing/core/GSDrawing.h"

#include <cmath>
#include <cstdint>
#include <memory>

class GSFillPolygonDrawDelegate;
class GSFillPolygonFloat;
class GSGenericThreadActionObject;
class GSGlyphStrike;
struct GSTextRunCache;

// What decides which channels of a separated CMYK target a colour paints (for instance the plates a
// spot colour is printed on): the channel mask (bit i: channel i) for the colour and a value the
// caller passes along.
class GSColorChannelSource
{
public:
    virtual ~GSColorChannelSource() = default;
    virtual std::uint32_t GetChannelsForColor(const GSColor& color, std::int32_t value) = 0;
};

// The tiled fill of colours that paint by drawing (a layer drawn again and again as tiles). Extended
// colour data that paints this way answers GetInterface(kTiledFillInterfaceName) with an object of
// this interface.
class GSTiledFillInterface
{
public:
    // Arrangement of the tiles: 0 grid, 1 rows offset horizontally, 2 columns offset vertically.
    struct Arrangement
    {
        std::int32_t mode = 0;
        std::int32_t offsetIndex = 0;
    };

    virtual ~GSTiledFillInterface() = default;
    // Tile space to device space.
    virtual void GetFillMatrix(GSDrawingMatrix& out) { out = GSDrawingMatrix(); }
    // Prepares for the drawing; non-zero: the tiled fill is used.
    virtual std::int16_t BeginTiledFill(GSDrawing& drawing, const GSDrawingMatrix& fillMatrix);
    // Device space to tile space.
    virtual void GetDeviceToTileMatrix(GSDrawingMatrix& out) { out = GSDrawingMatrix(); }
    virtual GSTSize<float> GetTileSize() = 0;
    // The area that the tiles repeat.
    virtual GSFloatRect GetTileBounds() { return {}; }
    virtual Arrangement GetTileArrangement() { return {}; }
    // Draws one tile at the origin of the current user space.
    virtual void DrawTile(GSDrawing& drawing, const GSColor& color) = 0;
    virtual void EndTiledFill(GSDrawing&) {}
};
inline constexpr const char* kTiledFillInterfaceName = "GSTiledFillInterface";

// The colour of an attribute-free drawing of a shape or its outline: whether the colour paints by
// drawing (tiles of a layer), which rules out the rectangle shortcut.
GSTiledFillInterface* TiledFillOf(const GSColor& color);

// Saved state of LimitToRect, for putting the clip back afterwards.
struct GSClipLimit
{
    GSIntRect stackClip{};
    GSIntRect deviceClip{};
};

class GSCommonDrawing : public GSDrawing
{
public:
    GSCommonDrawing();
    ~GSCommonDrawing() override;

    // ==== the operations of GSDrawing ==============================================================

    [[nodiscard]] GSStatus DoBegin() override;
    void DoEnd() override;
    void DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds) override;
    void DoSetInverseDeviceMatrix(const GSDrawingMatrix& matrix) override { m_inverseDeviceMatrix = matrix; }
    GSDrawingMatrix* DoGetDeviceMatrix(GSDrawingMatrix* matrix, GSIntRect* bounds) override;
    GSDrawingMatrix* DoGetInverseDeviceMatrix(GSDrawingMatrix* matrix) override;
    void DoSetViewMatrix(const GSDrawingMatrix& matrix) override { m_viewMatrix = matrix; }
    const GSDrawingMatrix& DoGetViewMatrix() override { return m_viewMatrix; }
    void DoSetPageMatrix(const GSDrawingMatrix& matrix) override { m_pageMatrix = matrix; }
    GSDrawingMatrix* DoGetPageMatrix(GSDrawingMatrix* matrix) override;
    void DoSetLayerMatrix(const GSDrawingMatrix& matrix) override { m_layerMatrix = matrix; }
    GSDrawingMatrix* DoGetLayerMatrix(GSDrawingMatrix* matrix) override;
    float DoGetScale() override;
    void DoSetColorConversionKind(std::int32_t kind) override { m_conversionKind = kind; }
    std::int32_t DoGetColorConversionKind() override { return m_conversionKind; }
    void DoSetDitherMatrix(const std::uint16_t*) override {}
    void DoSetFillReferenceMode(std::int32_t mode) override
    {
        m_fillReferenceFlag = static_cast<std::int16_t>(mode);
    }
    void DoSetFillReferenceRect(const GSFloatRect& rect) override;
    void DoGetFillReference(std::int16_t* mode, GSFloatRect* rect) override;
    void DoSetMatrix(const GSDrawingMatrix& matrix) override;
    const GSDrawingMatrix& DoGetMatrix() override { return m_userMatrix; }
    const GSDrawingMatrix& DoGetTotalMatrix() override { return m_totalMatrix; }
    void DoPushClipMask(const PIC& mask, std::int16_t flag) override;
    void DoPushClipPath(const GSDrawingPath<float>& path, std::int32_t fillRule,
                        std::int16_t invert) override;
    void DoPopClipMask() override { m_clipStack.PopMask(); }
    void DoPopClipPath() override { m_clipStack.PopPath(); }
    void DoSetColorAlphaCreator(GSColorAlphaCreatorInterface* settings) override;
    GSColorAlphaCreatorInterface* DoGetColorAlphaCreator() override { return m_colorAlpha; }
    void DoSetQuality(std::int32_t quality) override;
    std::int32_t DoGetQuality() override { return m_quality; }
    void DoSetOpacity(float opacity) override { m_opacity = opacity; }
    float DoGetOpacity() override { return m_opacity; }
    void DoSetROPMode(std::int32_t mode) override { m_ropMode = mode; }
    std::int32_t DoGetROPMode() override { return m_ropMode; }
    void DoSetFillOverprint(std::int16_t on) override { m_fillOverprint = on; }
    std::int16_t DoGetFillOverprint() override { return m_fillOverprint; }
    void DoSetLineOverprint(std::int16_t on) override { m_lineOverprint = on; }
    std::int16_t DoGetLineOverprint() override { return m_lineOverprint; }
    void DoSetSeparationPlate(std::int16_t on, const GSString& name) override;
    std::int16_t DoGetSeparationPlate(GSString* name) override;
    void DoGetCollectedColors(GSDynaArray<GSColor>& colors) override;
    void DoSetPerspectiveMapping(std::int16_t on) override { m_perspective = on; }
    std::int16_t DoGetPerspectiveMapping() override { return m_perspective; }
    void DoMoveTo(GSFloatPoint point) override;
    [[nodiscard]] GSStatus DoLineTo(GSFloatPoint point) override;
    void DoCurveTo(const GSFloatPoint* points) override;
    void DoSetPath(const GSDrawingPath<float>& path) override;
    void DoAppendPathData(const GSDrawingPath<float>& path) override;
    void DoOffsetPath(GSFloatPoint distance) override;
    void DoStrokePath(std::int16_t clearAfter) override;
    void DoFillPath(std::int16_t clearAfter) override;
    void DoDrawMarkers(std::int16_t clearAfter) override;
    void DoClearPath() override;
    void DoStrokeEllipse(GSFloatPoint centre, GSFloatPoint radii) override;
    void DoFillEllipse(GSFloatPoint centre, GSFloatPoint radii) override;
    void DoFrameRect(const GSFloatRect& rect) override;
    void DoFillRect(const GSFloatRect& rect) override;
    void DoDrawPictureToQuad(const PIC& picture, const GSIntRect* source, const GSFloatPoint* corners,
                             const PIC* mask, float opacity, std::int32_t flags) override;
    void DoDrawPicture(const PIC& picture, const GSIntRect* source, const GSFloatRect& destination,
                       const PIC* mask, float opacity) override;
    void DoDrawMask(const PIC* mask, const GSIntRect* source, const GSFloatRect& destination,
                    const GSColor& color, std::int32_t flags) override;
    void DoApplyImageWork(const PIC* picture, const GSIntRect* source, const GSFloatRect& destination,
                          ImageWorkInterface* work) override;
    void DoDrawPictureAsInk(const PIC& picture, const PIC* mask, const GSCurve* curve,
                            const GSIntRect& source, const GSFloatRect& destination, const GSColor& ink,
                            std::int32_t flags) override;
    void DoFlush(std::int16_t) override {}
    GSIntRect* DoSetClipRect(GSIntRect* previous, const GSFloatRect* rect) override;
    void DoSetDeviceClipRect(const GSFloatRect& rect) override;
    void DoSetColor(const GSColor& color, std::int32_t kind) override;
    void DoSetFillRule(std::int32_t rule) override { m_fillRule = rule; }
    void DoSetLineStyle(const GSLineStyle& style) override { m_lineStyle = style; }
    const GSLineStyle& DoGetLineStyle() override { return m_lineStyle; }
    void DoSetFlatness(float flatness) override { m_flatness = flatness; }
    float DoGetFlatness() override { return m_flatness; }
    void DoSetMarkerSize(std::int32_t size) override { m_markerSize = size; }
    void DoSetMarkerStyle(std::int32_t style) override { m_markerStyle = style; }
    void DoSetFont(const GSDrawingFont& font) override;
    void DoSetTextBaseline(std::int32_t on) override { m_textBaseline = on; }
    void DoDrawText(GSFloatPoint point, const GSString& text, std::int64_t length,
                    std::int32_t options) override;
    void DoDrawGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph,
                     std::int32_t options) override;

    // ==== the operations the back ends implement ==================================================

    virtual void DoDrawPictureRect(const GSIntRect& deviceRect, const PIC& picture, const GSIntRect& source,
                                   const PIC* mask, float opacity, std::int32_t flags) = 0;
    virtual void DoDrawMaskRect(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                                const GSColor& color, float opacity, std::int32_t flags) = 0;
    // Applies the work to the device rectangle; the rectangle the work used goes to out (the
    // source rectangle by default).
    virtual GSIntRect* DoApplyImageWorkRect(GSIntRect* out, const PIC* picture, const GSIntRect& source,
                                            const GSIntRect& deviceRect, ImageWorkInterface* work,
                                            float opacity, std::int32_t flags);
    virtual void DoDrawPictureQuad(const GSIntRect& deviceRect, const PIC& picture, const GSIntRect& source,
                                   const GSFloatPoint* corners, const PIC* mask, float opacity,
                                   std::int32_t flags) = 0;
    virtual void DoDrawMaskQuad(const GSIntRect& deviceRect, const PIC* mask, const GSIntRect& source,
                                const GSFloatPoint* corners, const GSColor& color, float opacity,
                                std::int32_t flags) = 0;
    virtual GSIntRect* DoApplyImageWorkQuad(GSIntRect* out, const PIC* picture, const GSIntRect& source,
                                            const GSIntRect& deviceRect, const GSFloatPoint* corners,
                                            ImageWorkInterface* work, float opacity, std::int32_t flags);
    // Fills a user-space rectangle.
    virtual void DoFillRectWithColor(const GSColor& color, const GSFloatRect& rect, float opacity) = 0;
    // A text run at a point on its baseline (user space): by default DrawTextRun.
    virtual void DoOutputText(GSFloatPoint point, const GSString& text, std::int64_t length, float opacity);
    // One glyph of the current font by its index at a point on its baseline; the text holds the
    // characters it stands for. By default DrawTextRun.
    virtual void DoOutputGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph, float opacity);
    // Non-zero only when the back end painted the whole stroke or fill itself.
    virtual std::int16_t DoStrokePathNative(const GSColor& color, const GSLineStyle& style,
                                            const GSDrawingPath<float>& path);
    virtual std::int16_t DoFillPathNative(const GSColor& color, const GSDrawingPath<float>& path,
                                          std::int32_t fillRule);
    // A line one device pixel wide through points given in user space: by default DrawHairlines
    // with the style's width.
    virtual void DoDrawThinPolyline(const GSColor& color, const GSLineStyle& style,
                                    const GSFloatPoint* points, std::int64_t count, float opacity);
    // The line writer of the hairlines: one segment between two device points. Without
    // antialiasing the pixels of Bresenham's walk between the points rounded down, the end pixel
    // left out when omitEnd is set; with antialiasing a line one pixel wide whose coverage is
    // shared between the two pixels nearest to it. By default painted through DoFillIntRect.
    virtual void DoDrawDeviceLine(const GSColor& color, GSFloatPoint from, GSFloatPoint to, bool antialias,
                                  bool omitEnd, float opacity);
    virtual void DoFillIntRect(const GSColor& color, const GSIntRect& rect, float opacity) = 0;
    // 1: finished coverage rows come through DoFillCoverageRun with a mask picture; 0: the back end
    // blends coverage bytes itself (DoBlendCoverageRun).
    virtual std::int16_t DoWantsCoverageMask() { return 1; }
    virtual void DoFillCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                                   const PIC* coverage);
    // Blends a colour through a row of coverage bytes at the run (device pixels); by default the
    // bytes are shown as a one-row mask picture to DoFillCoverageRun.
    virtual void DoBlendCoverageRun(void* conversion, const GSColor& color, const GSIntRect& run,
                                    const std::uint8_t* coverage);
    virtual void DoBeginFill(const GSColor&) {}
    virtual void DoEndFill() {}
    virtual std::int32_t DoGetFillBandCount(const GSIntRect& rect, std::int64_t pointCount,
                                            GSGenericThreadActionObject** pool);
    virtual GSFillPolygonDrawDelegate* DoGetWorkerFillDelegate(GSFillPolygonDrawDelegate* delegate,
                                                               std::int32_t index);
    virtual void DoScanFill(const GSDrawingPath<float>& path, std::int32_t quality,
                            GSFillPolygonFloat& filler);
    // The colour mode of what is painted next (-1 when its extended colour data paints it).
    virtual void DoSetPaintColorMode(std::int32_t) {}
    // Limits what is painted next to the channels the source chooses for the colour (on a
    // separated target); otherwise to the drawing's channel mask.
    virtual void DoSelectChannelsForColor(GSColorChannelSource*, const GSColor&, std::int32_t) {}
    virtual void DoPaintHook(const GSColor&) {}

    // ==== shared helpers ============================================================================

    // Converts the colour in place into the target colour model.
    void ConvertColorForOutput(std::int32_t targetMode, GSColor& color) const;
    GSColor& CopyConvertedColor(GSColor& out, const GSColor& color, std::int32_t targetMode) const;
    // The device clip rectangle, intersected with the clip stack's bounds when not empty.
    GSIntRect* GetEffectiveClipRect(GSIntRect* out);
    std::int16_t IsRectVisible(const GSIntRect& rect);
    bool HasClipOrColorAlpha() const;
    void ScaleDeviceFont(double sx, double sy);
    // Restricts painting to a rectangle; the answer puts the clip back with RestoreClipLimit.
    GSClipLimit LimitToRect(const GSFloatRect& rect, bool viewSpace);
    void RestoreClipLimit(const GSClipLimit& limit);

    // Fills the given path (the current path when null) with the fill colour.
    void FillPathCore(std::int16_t consume, GSDrawingPath<float>* path);
    // Fills a path with a colour and fill rule, leaving the fill colour, rule and ROP mode alone.
    void FillPathWithColor(const GSColor& color, GSDrawingPath<float>& path, std::int16_t consume,
                           std::int32_t fillRule);
    // The tiled fill of colours that paint by drawing.
    void FillPathTiled(std::int16_t consume, GSDrawingPath<float>* path, GSTiledFillInterface& tiles,
                       const GSDrawingMatrix& fillMatrix);
    // Strokes one subpath (first .. first + count - 1 of the path): painting with a drawing, into
    // the outline otherwise.
    void StrokeSubpath(const GSColor& color, const GSLineStyle& style, const GSDrawingPath<float>& path,
                       std::int64_t first, std::int64_t count, float scale, bool paint,
                       GSDrawingPath<float>* outline);
    void StrokeThinPolyline(const GSColor& color, const GSLineStyle& style, GSFloatPoint* points,
                            std::int64_t count, float opacity);
    // For back ends that cannot draw thin lines: outlines the polyline and fills it.
    void StrokePolylineOutline(const GSColor& color, const GSLineStyle& style, const GSFloatPoint* points,
                               const std::uint8_t* kinds, std::int64_t count);
    void DrawMarkerPass(const GSDrawingMatrix& matrix, const GSDrawingPath<float>& path, std::int32_t shape,
                        float size, bool filled, const GSColor& color, bool snap, bool heavy, bool offset);

    // Pictures and masks.
    void DrawPictureCore(std::int32_t mode, const PIC& picture, const GSIntRect* source,
                         const GSFloatRect& destination, const PIC* mask, float opacity);
    std::int16_t CanBlitAxisAligned(const PIC& picture, GSFloatPoint subPixel, const GSIntRect& source,
                                    const GSIntRect& deviceRect);
    // Pixels of the largest enlarged copy ReducePictureForDevice makes (4096 x 4096).
    static constexpr std::int64_t kMaxEnlargedPicturePixels = std::int64_t{1} << 24;
    std::int32_t ReducePictureForDevice(const PIC& picture, const PIC* mask, const GSFloatRect& destination,
                                        GSIntRect& source, PIC& pictureOut, PIC& maskOut);
    [[nodiscard]] GSStatus ResamplePictureForDrawing(const PIC& picture, const PIC* mask, GSPixelPoint size,
                                                     PIC& pictureOut, PIC& maskOut);
    GSColor ConvertColorForPainting(const GSColor& color, bool line);
    void SetColorFillReference(GSColor& color);
    void ComputeBlitRects(const PIC* picture, const GSIntRect* source, const GSFloatRect& destination,
                          GSIntRect& sourceOut, GSIntRect& deviceOut);
    void DeviceCornersOfRect(const GSFloatRect& rect, GSFloatPoint* corners);
    void ApplyImageWorkAt(const PIC* picture, const GSIntRect* source, const GSFloatRect& destination,
                          ImageWorkInterface* work, std::int32_t flags);

    // ==== text runs and hairlines ====================================================================

    // Draws a text run of the current font in the text colour: the string (its first `length`
    // bytes; all of it for a negative length) or, with a glyph index of 0 or more, that glyph
    // alone, its origin at the position (user space, on the baseline). A run is drawn from glyph
    // outlines filled like any path, or, for small or quickly drawn text, as antialiased glyph
    // coverage rendered at the device's size and painted through a mask (see PrefersOutlineText).
    // A sheared, mirrored or projected run is always tried as outlines first.
    void DrawTextRun(GSFloatPoint position, const GSString& text, std::int64_t length, std::int32_t glyph,
                     float opacity);
    // 1 when a run of the current font under the current matrix, neither sheared nor mirrored nor
    // projected, is drawn as outlines; 0 when it is drawn as rendered glyph coverage: with the
    // setting "PreferOSTextOutput", with the small-text switch (ExchangeOSTextOutput) on and a
    // device size of at most 64 pixels, below 8 pixels, or at a quality other than 1 up to 300
    // pixels.
    std::int16_t PrefersOutlineText();
    // Draws the polyline through the points (user space) with lines one device pixel wide:
    // antialiased or not by the quality, pixel by pixel where the drawing clips, nearly diagonal
    // antialiased segments as thin strokes; a closed polyline draws its shared corner once.
    void DrawHairlines(const GSColor& color, float width, const GSFloatPoint* points, std::int64_t count,
                       float opacity);
    // Draws the polyline one device pixel wide with an interface pen's dash mask, as the system's
    // thin pens draw it: not antialiased, dots along the walk, white gaps outside the inverting
    // draw mode. Used by DoDrawThinPolyline on drawings that apply dash masks.
    void DrawMaskedHairlines(const GSColor& color, std::uint16_t dashMask, const GSFloatPoint* points,
                             std::int64_t count, float opacity);
    // The OS painting switch: on after DoBegin; while it is on, a hairline of width 0 or less is
    // antialiased at a quality of 1 or more only.
    void SetOSPaintingAllowed(std::int16_t on) { m_osPaintingAllowed = on; }
    // On for the drawings that stand for the system's own (windows, system pictures): thin lines
    // follow their style's dash mask there, as the system's pens draw them.
    void SetAppliesPenMasks(bool on) { m_penMasks = on; }
    std::int16_t GetOSPaintingAllowed() const { return m_osPaintingAllowed; }

    // ==== state readers ==============================================================================

    const GSIntRect& GetDeviceClipRect() const { return m_deviceClip; }
    const GSIntRect& GetDeviceBounds() const { return m_deviceBounds; }
    const GSDrawingMatrix& GetDeviceMatrixRef() const { return m_deviceMatrix; }
    GSClipStack& GetClipStack() { return m_clipStack; }
    const GSColor& GetFillColorForOutput() const { return m_fillColor; }
    const GSColor& GetLineColorForOutput() const { return m_lineColor; }
    const GSColor& GetTextColorForOutput() const { return m_textColor; }
    const GSColor& GetMarkerColor() const { return m_markerColor; }
    const GSDrawingPath<float>& GetCurrentPath() const { return m_path; }
    std::int32_t GetFillRule() const { return m_fillRule; }
    bool IsRotated() const { return m_rotated != 0; }
    bool IsStroking() const { return m_stroking != 0; }
    const GSDrawingFont& GetFont() const { return m_font; }
    const GSDrawingFont& GetDeviceFont() const { return m_deviceFont; }
    std::int32_t GetMarkerStyle() const { return m_markerStyle; }
    std::int32_t GetMarkerSize() const { return m_markerSize; }
    std::int32_t GetTextBaseline() const { return m_textBaseline; }

protected:
    std::int32_t m_conversionKind = 0;
    GSIntRect m_deviceClip{};
    float m_opacity = 1.0f;
    std::int32_t m_quality = -2;
    std::int32_t m_ropMode = 1;
    std::int16_t m_fillOverprint = 0;
    std::int16_t m_lineOverprint = 0;
    std::int16_t m_separationPlate = 0;
    GSString m_plateName;
    GSDynaArray<GSColor> m_collectedColors{0, -100};
    std::int16_t m_perspective = 1;
    GSColor m_lineColor;
    GSColor m_fillColor;
    GSColor m_markerColor;
    GSColor m_markerContrastColor{GSColor(1, 0, 0, 0, 0, 0)};
    GSColor m_textColor;
    GSColor m_textColorAsSet;
    GSColor m_lineColorAsSet;
    GSColor m_fillColorAsSet;
    GSLineStyle m_lineStyle;
    float m_flatness = 0.5f;
    std::int32_t m_fillRule = 0;
    std::int32_t m_markerStyle = 0;
    std::int32_t m_markerSize = 7;
    std::int32_t m_textBaseline = 0;
    GSDrawingFont m_font;
    GSDrawingFont m_deviceFont;
    GSColorAlphaCreatorInterface* m_colorAlpha = nullptr;
    GSDrawingMatrix m_deviceMatrix;
    double m_deviceScaleX = 1.0;
    double m_deviceScaleY = 1.0;
    GSIntRect m_deviceBounds{};
    GSDrawingMatrix m_viewMatrix;
    GSDrawingMatrix m_pageMatrix;
    GSDrawingMatrix m_layerMatrix;
    GSDrawingMatrix m_inverseDeviceMatrix;
    std::int16_t m_fillReferenceFlag = 0;
    GSDrawingMatrix m_fillReferenceMatrix;
    GSFloatRect m_fillReferenceRect{0, 0, 100, 100};
    GSDrawingPath<float> m_path{256};
    GSDrawingMatrix m_userMatrix;
    GSDrawingMatrix m_totalMatrix;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    double m_shear = 0.0;
    double m_rotation = 0.0;
    std::int16_t m_rotated = 0;
    GSDrawingPath<float> m_scratch1{64};
    GSDrawingPath<float> m_scratch2{64};
    std::int16_t m_stroking = 0;
    std::int16_t m_osPaintingAllowed = 1;
    bool m_penMasks = false; // SetAppliesPenMasks
    GSClipStack m_clipStack;
    // The face, coverage picture and outline path of the text runs, made on first use.
    std::unique_ptr<GSTextRunCache> m_textRuns;

private:
    // The start shared by DoDrawText and DoDrawGlyph: the paint colour mode and the baseline;
    // false when the text was greeked (too small to draw glyphs).
    bool BeginTextOutput(GSFloatPoint& point);
    GSTextRunCache* PrepareTextRunCache();
    // False when a glyph has no outline or the run's outline is empty (nothing drawn).
    bool DrawRunOutlines(GSTextRunCache& cache, GSFloatPoint position, float opacity);
    // The outline route for upright runs: every glyph's fill kept per sample phase and laid at
    // whole pixels. False when the run needs the general route.
    bool DrawRunFilledGlyphs(GSTextRunCache& cache, GSFloatPoint position, float opacity);
    // False only when the glyphs cannot be rendered at this map or one of them is too large to
    // render (the run is then left to the outlines); true when the run was painted or there was
    // nothing to paint.
    bool DrawRunCoverage(GSTextRunCache& cache, GSFloatPoint position, float opacity, bool transformed);
    // Lays the glyphs' coverage into the run's coverage picture (holding the strike only while it
    // does): the box of all of it and the part to paint (within the clip unless transformed);
    // false when there is nothing to paint, or with tooLarge set when a glyph is too large to
    // render.
    bool ComposeRunCoverage(GSTextRunCache& cache, GSGlyphStrike& strike, GSTPoint<double> origin,
                            const GSDrawingMatrix& placement, bool transformed, GSIntRect& box,
                            GSIntRect& visible, bool& tooLarge);
    // One segment in device points; sharedEnd: its end is the start of the next segment.
    void DrawHairlineSegment(const GSColor& color, float width, GSFloatPoint from, GSFloatPoint to,
                             bool antialias, bool clipping, bool sharedEnd, float opacity);
};

// The setting "PreferOSTextOutput" (section "Settings"; default 1 under Wine, else 0), read once
// per process on first use. A value given here takes its place (0 or 1; -1 reads the setting
// again on the next use).
bool GetPreferOSTextOutput();
void SetPreferOSTextOutput(std::int32_t value);

// Clips the segment from a to b to the float rectangle with the edges left, top, right and bottom
// by the Cohen-Sutherland rules: false when nothing of it is left, else true with both points
// moved into the rectangle.
bool ClipSegment(float left, float top, float right, float bottom, GSFloatPoint& a, GSFloatPoint& b);

// The pixels of an antialiased one-pixel line in device space: along the major direction one step
// per pixel, the line's crossing of that pixel column (or row) sharing its coverage between the two
// pixels whose centres bracket it. The picture and screen back ends paint the same pixels.
struct GSAntialiasedLineWalk
{
    GSAntialiasedLineWalk(GSFloatPoint from, GSFloatPoint to);

    // visit(x, y, weight) for every pixel of the line whose weight is above 0.
    template <class Visit> void ForEachPixel(Visit&& visit) const
    {
        for (std::int32_t m = first; m <= last; ++m) {
            const double minor = minor0 + slope * (m + 0.5 - major0) - 0.5;
            const double base = std::floor(minor);
            const float far = static_cast<float>(minor - base);
            const auto near = static_cast<std::int32_t>(base);
            for (std::int32_t k = 0; k < 2; ++k) {
                const float weight = k == 0 ? 1.0f - far : far;
                if (weight <= 0.0f)
                    continue;
                if (xMajor)
                    visit(m, near + k, weight);
                else
                    visit(near + k, m, weight);
            }
        }
    }

    bool xMajor = true;
    double major0 = 0.0;
    double minor0 = 0.0;
    // Minor steps per major step.
    double slope = 0.0;
    // The pixel columns (or rows) along the major direction, first to last.
    std::int32_t first = 0;
    std::int32_t last = -1;
};

// The stroke outline of every subpath of a path in one path (opaque black, no drawing).
void StrokePathToOutline(const GSLineStyle& style, const GSDrawingPath<float>& path, float scale,
                         GSDrawingPath<float>& outline);

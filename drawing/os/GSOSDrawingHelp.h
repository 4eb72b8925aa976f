#pragma once
// Drawing through the operating system's own drawing. The back ends that paint through the
// platform offer simple requests (polylines, strokes, fills, rectangles, text, picture blits) to
// this help first; it keeps the state that matters (total matrix, quality, opacity, modes, colour
// transforms, clip stack, output tone curves), decides whether the platform can draw a request,
// converts it to integer device points and hands it to a few device primitives. A request it
// does not serve is declined and the back end's own rasteriser draws it.
//
// Request answers: non-zero handled (drawn, or nothing to draw), 0 declined. A primitive that
// cannot draw declines the request too, so nothing is reported as handled without being drawn.
//
// GSOSDrawingHelp is the platform half. This system has no platform drawing to hand requests to:
// it declines every colour and every native path, so the common rasteriser draws everything.

#include "colour/icc/GSColorTransformSet.h"
#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawing.h"
#include "drawing/style/GSLineStyle.h"
#include "geometry/curves/GSCurve.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

class GSClipStack;
class GSDrawingFont;
class PIC;

class GSBasicOSDrawingHelp
{
public:
    GSBasicOSDrawingHelp();
    virtual ~GSBasicOSDrawingHelp();

    virtual void SetColorTransform(std::int32_t mode, const GSTransformHandle& transform);
    virtual void SetQuality(std::int32_t quality) { m_quality = quality; }
    virtual std::int16_t DrawPolyline(const GSColor& colour, const GSLineStyle& style,
                                      const GSFloatPoint* points, std::int64_t count, bool force);
    virtual std::int16_t StrokePath(const GSColor& colour, const GSLineStyle& style,
                                    const GSDrawingPath<float>& path, bool force);
    virtual std::int16_t FillPath(const GSColor& colour, const GSDrawingPath<float>& path,
                                  std::int32_t fillRule, bool force);
    virtual std::int16_t FillRect(const GSColor& colour, const GSIntRect& rect, bool force);
    // Draws a device-space path natively: 0 drawn, else not.
    virtual std::int16_t DrawPathNative(const GSDrawingPath<float>& path, const GSColor& line,
                                        const GSLineStyle& style, std::int32_t fillRule, const GSColor& fill);
    virtual bool CanDrawColor(const GSColor& colour) const;
    // The device primitives: true when drawn. The base draws nothing.
    virtual bool PolylineDevice(const GSColor& colour, const GSLineStyle& style,
                                const GSTPoint<std::int32_t>* points, std::int64_t count);
    virtual bool PolyPolygonDevice(const GSColor& colour, const GSTPoint<std::int32_t>* points,
                                   const std::int64_t* counts, std::int64_t figures, std::int32_t fillRule);
    virtual bool FillRectDevice(const GSColor& colour, const GSIntRect& rect);
    virtual bool CanDrawLineStyle(const GSLineStyle& style) const;
    virtual bool CanFillWithRule(std::int32_t) const { return true; }

    // Quality -2, opacity 255, ROP mode 1, draw mode 1, no clip stack.
    void Reset();
    void SetMatrix(const GSDrawingMatrix& matrix);
    void SetOpacity(std::int32_t opacity) { m_opacity = opacity; }
    void SetROPMode(std::int32_t mode) { m_ropMode = mode; }
    void SetDrawModeValue(std::int32_t mode) { m_drawMode = mode; }
    void SetClipStack(const GSClipStack* stack) { m_clipStack = stack; }
    void SetGreyTarget(std::int16_t on) { m_greyTarget = on; }
    // Up to three curves: one for all channels, or one per channel (red, green, blue).
    void SetOutputCurves(const GSCurve* first, const GSCurve* second, const GSCurve* third);

    std::int16_t GetToneMode() const { return m_toneMode; }
    const std::uint8_t* GetToneTable(std::int32_t i) const { return m_toneTables[i]; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }

protected:
    GSDrawingMatrix m_matrix;
    double m_scaleX = 1.0, m_scaleY = 1.0, m_angle = 0.0, m_shear = 0.0;
    std::int32_t m_quality = -2;
    std::int32_t m_opacity = 255;
    std::int32_t m_ropMode = 1;
    std::int32_t m_drawMode = 1;
    GSColorTransformSet m_transforms;
    const GSClipStack* m_clipStack = nullptr;
    std::int16_t m_greyTarget = 0;
    std::int16_t m_toneMode = 0;
    GSCurve m_curves[3];
    std::uint8_t m_toneTables[3][256] = {};

private:
    // The device path of a request (the path transformed unless the matrix is nearly the identity).
    GSDrawingPath<float> DevicePath(const GSDrawingPath<float>& path) const;
};

// The platform half. Without a platform drawing every colour and native path is declined.
class GSOSDrawingHelp : public GSBasicOSDrawingHelp
{
public:
    GSOSDrawingHelp() = default;
    ~GSOSDrawingHelp() override;

    // Attaches a device context (Reset first); detaches it again.
    void Begin(void* deviceContext);
    void End();
    void Flush() {}
    void SetClipRect(const GSIntRect& rect);
    void SetDrawMode(std::int32_t mode);
    // 1 drawn or nothing to draw, 0 declined.
    std::int16_t DrawText(const GSColor& colour, const GSDrawingFont& font, GSFloatPoint point,
                          const GSString& text, std::int32_t glyph, bool force);
    // 1 when blitted (the destination in `drawn`), 0 declined.
    std::int16_t DrawPicture(GSIntRect& drawn, const PIC& picture, const GSIntRect& source,
                             const GSIntRect& destination);
    // The colour as a packed platform colour (R | G << 8 | B << 16, the palette bit with palette
    // colours), through the colour transforms and the tone tables.
    std::uint32_t ToCOLORREF(const GSColor& colour) const;

    void SetColorTransform(std::int32_t mode, const GSTransformHandle& transform) override;
    std::int16_t DrawPathNative(const GSDrawingPath<float>& path, const GSColor& line,
                                const GSLineStyle& style, std::int32_t fillRule,
                                const GSColor& fill) override;
    bool CanDrawColor(const GSColor& colour) const override;

    bool IsAttached() const { return m_deviceContext != nullptr; }

    std::int16_t swapRedBlue = 0;
    std::int16_t paletteColors = 1;
    std::int16_t memoryBlit = 0;
    std::int16_t deviceICM = 0;
    std::int16_t geometricPens = 1;
    std::int16_t glyphText = 1;

private:
    void* m_deviceContext = nullptr;
};

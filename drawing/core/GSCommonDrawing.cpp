// The common drawing state: construction, passes, matrices, clip, colours for output, fonts and
// text, rectangles and the entry of markers.

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/core/GSTextRunCache_p.h"

#include "colour/icc/GSTransformHandle.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/services/GSMathHelpers.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>

// Keeps the state that painting depends on and turns user-space requests into calls on the back
// end's own operations. Setting a matrix combines it with the device matrix into the total matrix,
// which clip pushes, clip rectangles, font scaling and the rectangle shortcut then read. Colours
// are converted when they are set, and the device font is scaled when the font is set, so
// matrices, plates and conversion kinds have to be in place before the colours and fonts that
// depend on them. Visibility combines the device clip rectangle with the clip stack, and text,
// rectangles and markers are built on top of this state.
std::int16_t GSTiledFillInterface::BeginTiledFill(GSDrawing&, const GSDrawingMatrix&)
{
    // Zero declines, so an implementation that does not override this is not painted as tiles.
    return 0;
}

GSTiledFillInterface* TiledFillOf(const GSColor& color)
{
    GSExtendedColorData* data = color.GetExtendedData();
    if (!data)
        return nullptr;
    // The cast relies on the convention that data answering to this name returns an object of
    // exactly this interface type.
    return static_cast<GSTiledFillInterface*>(data->GetInterface(GSString(kTiledFillInterfaceName)));
}

GSCommonDrawing::GSCommonDrawing()
{
    if (!IsEmptyIntRect(m_deviceBounds))
        m_deviceClip = m_deviceBounds;
}

GSCommonDrawing::~GSCommonDrawing()
{
    // Gives up the reference that DoSetColorAlphaCreator took through AssignRetained.
    ReleaseObjectField(m_colorAlpha);
}

// ==== passes ===========================================================================================

GSStatus GSCommonDrawing::DoBegin()
{
    // The device, view, page and layer matrices, the clip entries, the colours, the fill rule and
    // the marker settings are not reset here and carry over from before the pass.
    SetFlags(kDrawingBegun);
    m_colorManagement = 1;
    m_hairlineOutline = 1;
    m_interpolationMode = -1;
    m_drawMode = 1;
    m_pixelExact = 0;
    m_osTextOutput = 0;
    m_conversionKind = 0;
    m_font = GSDrawingFont::DefaultFont();
    m_deviceFont = GSDrawingFont::DefaultFont();
    m_userMatrix = GSDrawingMatrix();
    // Must precede DoSetMatrix, which reads the old total matrix as the space of the current path.
    // DoSetMatrix then multiplies the identity by the device matrix, so the total matrix ends up
    // equal to the device matrix.
    m_totalMatrix = GSDrawingMatrix();
    DoSetMatrix(GSDrawingMatrix());
    m_rotated = 0;
    m_opacity = 1.0f;
    m_quality = 0;
    m_clipStack.SetQuality(0);
    m_fillReferenceFlag = 0;
    m_flatness = 0.5f;
    m_ropMode = 1;
    m_lineStyle = GSLineStyle();
    m_fillOverprint = 0;
    m_lineOverprint = 0;
    m_separationPlate = 0;
    m_plateName = GSString();
    m_collectedColors.RemoveAll();
    m_directConversion = 0;
    m_perspective = 1;
    m_stroking = 0;
    m_osPaintingAllowed = 1;
    DoSetPixelFactor(1.0f);
    return 0;
}

void GSCommonDrawing::DoEnd()
{
    GSDrawing::DoEnd();
    // DoBegin does not touch the current path, so it is emptied here to keep points from leaking
    // into the next pass.
    DoClearPath();
    m_rotated = 0;
}

// ==== matrices =========================================================================================

void GSCommonDrawing::DoSetDeviceMatrix(const GSDrawingMatrix& matrix, const GSIntRect& bounds)
{
    m_deviceMatrix = matrix;
    // Page and layer matrices start out equal to the device matrix; a caller that needs others has
    // to set them after this call.
    m_pageMatrix = matrix;
    m_layerMatrix = matrix;
    matrix.Decompose(&m_deviceScaleX, &m_deviceScaleY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    m_inverseDeviceMatrix = matrix.Inverted();
    m_deviceBounds = bounds;
    // Bounds of 0 x 0 leave the device clip as it was, while the clip stack takes the bounds in
    // either case.
    if (bounds.width != 0 || bounds.height != 0)
        m_deviceClip = bounds;
    m_clipStack.SetDeviceClipRect(bounds);
    // Has to follow the assignment of m_deviceMatrix, which DoSetMatrix multiplies in. The user
    // matrix becomes the identity, so a caller's own matrix must be set again afterwards.
    DoSetMatrix(GSDrawingMatrix());
    DoSetViewMatrix(GSDrawingMatrix());
    if (!matrix.HasTransformKinds(GSDrawingMatrix::kTransformRotation | GSDrawingMatrix::kTransformShear |
                                  GSDrawingMatrix::kTransformPerspective))
        m_rotated = 0;
}

GSDrawingMatrix* GSCommonDrawing::DoGetDeviceMatrix(GSDrawingMatrix* matrix, GSIntRect* bounds)
{
    if (matrix)
        *matrix = m_deviceMatrix;
    if (bounds)
        *bounds = m_deviceBounds;
    return matrix;
}

GSDrawingMatrix* GSCommonDrawing::DoGetInverseDeviceMatrix(GSDrawingMatrix* matrix)
{
    if (matrix)
        *matrix = m_inverseDeviceMatrix;
    return matrix;
}

GSDrawingMatrix* GSCommonDrawing::DoGetPageMatrix(GSDrawingMatrix* matrix)
{
    if (matrix)
        *matrix = m_pageMatrix;
    return matrix;
}

GSDrawingMatrix* GSCommonDrawing::DoGetLayerMatrix(GSDrawingMatrix* matrix)
{
    if (matrix)
        *matrix = m_layerMatrix;
    return matrix;
}

float GSCommonDrawing::DoGetScale()
{
    // The larger axis wins and mirroring is ignored: scales of -2 and 0.5 answer 2.
    return static_cast<float>(std::max(std::fabs(m_scaleX), std::fabs(m_scaleY)));
}

namespace {

// A matrix whose determinant is this small maps the plane onto a line or a point: a path cannot be
// expressed in its coordinates.
bool IsSingular(const GSDrawingMatrix& m)
{
    double determinant = m.Determinant();
    // The negated comparison also catches NaN, for which every ordering test is false. A scale of
    // 1e-7 by 1e-6 has determinant 1e-13 and counts as singular.
    return !(std::fabs(determinant) >= 1e-12) || !std::isfinite(determinant);
}

} // namespace

void GSCommonDrawing::DoSetMatrix(const GSDrawingMatrix& matrix)
{
    // The path conversion at the end needs the old total matrix, which is overwritten two lines
    // below.
    const GSDrawingMatrix previous = m_totalMatrix;
    m_userMatrix = matrix;
    // The left factor applies first: points go from user space through the given matrix and then
    // through the device matrix.
    m_totalMatrix = matrix * m_deviceMatrix;
    // Assumed rotated until proven otherwise, so a perspective matrix keeps the flag even when its
    // rotation and shear come out as 0.
    m_rotated = 1;
    m_totalMatrix.DecomposeAffine(m_scaleX, m_scaleY, m_rotation, m_shear);
    // Decomposition leaves rounding residue; a rotation of 3e-6 becomes exactly 0, which lets the
    // exact comparisons below recognise an axis-aligned matrix.
    if (std::fabs(m_rotation) < 1e-5)
        m_rotation = 0.0;
    if (std::fabs(m_shear) < 1e-5)
        m_shear = 0.0;
    if (m_totalMatrix.affine && m_rotation == 0.0 && m_shear == 0.0)
        m_rotated = 0;
    // The current path keeps its device positions in the new user coordinates; when either matrix
    // is singular there is no such expression and the points stay as they are.
    if (!m_path.IsEmpty() && !IsSingular(previous) && !IsSingular(m_totalMatrix))
        m_path.Transform(previous * m_totalMatrix.Inverted());
}

void GSCommonDrawing::DoSetFillReferenceRect(const GSFloatRect& rect)
{
    // The matrix is captured together with the rectangle, so a later DoSetMatrix does not move the
    // fill reference on the device.
    m_fillReferenceMatrix = m_totalMatrix;
    m_fillReferenceRect = rect;
}

void GSCommonDrawing::DoGetFillReference(std::int16_t* mode, GSFloatRect* rect)
{
    if (mode)
        *mode = m_fillReferenceFlag;
    if (rect)
        *rect = m_fillReferenceRect;
}

// ==== clip =============================================================================================

void GSCommonDrawing::DoPushClipMask(const PIC& mask, std::int16_t flag)
{
    // The entry is fixed to the device by the total matrix of this moment; matrix changes after
    // the push do not move it.
    m_clipStack.PushMask(m_totalMatrix, mask, flag);
}

void GSCommonDrawing::DoPushClipPath(const GSDrawingPath<float>& path, std::int32_t fillRule,
                                     std::int16_t invert)
{
    // The path is stored in device pixels oversampled by the stack's current quality, so
    // DoSetQuality has to come before the push to affect it.
    m_clipStack.PushPath(m_totalMatrix, path, fillRule, invert);
}

GSIntRect* GSCommonDrawing::DoSetClipRect(GSIntRect* previous, const GSFloatRect* rect)
{
    // The old clip is in device pixels while rect is in user space, so it cannot simply be passed
    // back here; RestoreClipLimit writes the field directly instead.
    if (previous)
        *previous = m_deviceClip;
    GSIntRect clip{};
    // With a total matrix that scales by 2, the rectangle at (10, 10) of 60 x 20 becomes (20, 20)
    // of 120 x 40, and device bounds of 100 x 80 at the origin then cut it to 80 x 40. A null rect
    // resets the clip to the device bounds.
    if (rect)
        clip = EnclosingIntRect(TransformRectBounds(*rect, m_totalMatrix));
    else if (!IsEmptyIntRect(m_deviceBounds))
        clip = m_deviceBounds;
    if (m_deviceBounds.width != 0 || m_deviceBounds.height != 0)
        IntersectIntRect(clip, m_deviceBounds);
    m_deviceClip = clip;
    return previous;
}

void GSCommonDrawing::DoSetDeviceClipRect(const GSFloatRect& rect)
{
    // Converting a double outside the int32 range to an integer is undefined behaviour, hence the
    // clamp before the cast.
    auto toInt = [](double v) {
        return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
    };
    // std::clamp passes NaN through, so non-finite values are sorted out first and give an empty
    // clip.
    if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) ||
        !std::isfinite(rect.height)) {
        m_deviceClip = {};
        return;
    }
    // The origin rounds down and the size is cut off: x = -1.5 with width 10.7 gives -2 and 10.
    // Unlike DoSetClipRect, this does not intersect with the device bounds.
    m_deviceClip = {toInt(std::floor(rect.x)), toInt(std::floor(rect.y)), toInt(std::trunc(rect.width)),
                    toInt(std::trunc(rect.height))};
}

GSIntRect* GSCommonDrawing::GetEffectiveClipRect(GSIntRect* out)
{
    *out = m_deviceClip;
    // A 0 x 0 clip is returned as it is, without asking the stack, whose bounds may have to be
    // computed from the paths first.
    if (out->width != 0 || out->height != 0) {
        GSIntRect bounds = m_clipStack.GetBounds();
        IntersectIntRect(*out, bounds);
    }
    return out;
}

std::int16_t GSCommonDrawing::IsRectVisible(const GSIntRect& rect)
{
    if (m_deviceClip.width == 0 && m_deviceClip.height == 0)
        return 0;
    GSIntRect clip;
    GetEffectiveClipRect(&clip);
    // IntersectIntRect narrows its first argument, so it works on a copy of the caller's
    // rectangle.
    GSIntRect r = rect;
    return IntersectIntRect(r, clip);
}

bool GSCommonDrawing::HasClipOrColorAlpha() const
{
    // The device clip rectangle alone does not count; it takes a stack entry or a colour alpha
    // creator.
    return m_clipStack.IsClipping() || m_colorAlpha != nullptr;
}

GSClipLimit GSCommonDrawing::LimitToRect(const GSFloatRect& rect, bool viewSpace)
{
    // Both rectangles are saved because both are replaced below: the stack's limit and the
    // drawing's own clip.
    GSClipLimit saved{m_clipStack.GetDeviceClipRect(), m_deviceClip};
    GSFloatRect r = rect;
    if (viewSpace)
        r = TransformRectBounds(r, m_viewMatrix);
    // Half a pixel is added on each side to make room for edges that spill over: (10, 10) of 20 x
    // 20 becomes (9.5, 9.5) of 21 x 21, which encloses to (9, 9) of 22 x 22. A 0 x 0 rectangle is
    // not widened.
    if (r.width != 0.0f || r.height != 0.0f)
        r = {r.x - 0.5f, r.y - 0.5f, r.width + 1.0f, r.height + 1.0f};
    GSIntRect d = EnclosingIntRect(r);
    IntersectIntRect(d, m_deviceBounds);
    // The stack receives the rectangle cut to the device bounds only; the device clip set below is
    // also cut to the clip in force.
    m_clipStack.SetDeviceClipRect(d);
    IntersectIntRect(d, m_deviceClip);
    // DoSetClipRect expects user space, so the device rectangle goes back through the inverse
    // total matrix first.
    GSFloatRect back = TransformRectBounds(ToFloatRect(d), m_totalMatrix.Inverted());
    DoSetClipRect(nullptr, &back);
    return saved;
}

void GSCommonDrawing::RestoreClipLimit(const GSClipLimit& limit)
{
    // Writes both fields directly, so no transformation or rounding alters them. Nested limits
    // have to be restored in reverse order.
    m_clipStack.SetDeviceClipRect(limit.stackClip);
    m_deviceClip = limit.deviceClip;
}

// ==== state ============================================================================================

void GSCommonDrawing::DoSetColorAlphaCreator(GSColorAlphaCreatorInterface* settings)
{
    // A neutral creator is stored as none, so HasClipOrColorAlpha does not report it.
    if (settings && settings->IsNeutral())
        settings = nullptr;
    AssignRetained(m_colorAlpha, settings);
}

void GSCommonDrawing::DoSetQuality(std::int32_t quality)
{
    // The stack keeps its own copy for paths pushed later, so the two must change together;
    // entries already pushed keep their quality.
    m_clipStack.SetQuality(quality);
    m_quality = quality;
}

void GSCommonDrawing::DoSetSeparationPlate(std::int16_t on, const GSString& name)
{
    // Colours already set are not converted again, so the plate has to be chosen before
    // DoSetColor. The name is stored whatever the switch says, and ConvertColorForPainting tests
    // it independently.
    m_separationPlate = on;
    m_plateName = name;
}

std::int16_t GSCommonDrawing::DoGetSeparationPlate(GSString* name)
{
    if (name)
        *name = m_plateName;
    return m_separationPlate;
}

void GSCommonDrawing::DoGetCollectedColors(GSDynaArray<GSColor>& colors)
{
    // Skips the assignment when both arrays already use the same block.
    if (colors.GetBlock() != m_collectedColors.GetBlock())
        colors = m_collectedColors;
}

// ==== colours ==========================================================================================

void GSCommonDrawing::ConvertColorForOutput(std::int32_t targetMode, GSColor& color) const
{
    if (m_directConversion) {
        color.ConvertTo(targetMode, false);
        return;
    }
    const GSTransformHandle* transform = &GetColorTransform(color.GetEffectiveMode());
    // Without a transform for the colour's own mode, the colour takes a detour through RGB. If RGB
    // has no valid transform either, the colour is left unconverted here and the plain conversion
    // at the end handles it.
    if (!transform->IsValid() && m_colorManagement) {
        transform = &GetColorTransform(kPicTypeRGB);
        if (transform->IsValid())
            color.ConvertTo(kPicTypeRGB, false);
    }
    if (transform->IsValid())
        transform->ConvertColor(targetMode, 0, color);
    else
        color.ConvertTo(targetMode, false);
}

GSColor& GSCommonDrawing::CopyConvertedColor(GSColor& out, const GSColor& color,
                                             std::int32_t targetMode) const
{
    out = color;
    ConvertColorForOutput(targetMode, out);
    return out;
}

GSColor GSCommonDrawing::ConvertColorForPainting(const GSColor& color, bool line)
{
    GSColor painted = color;
    if (m_separationPlate) {
        GSColor plate;
        // When the colour gives no plate colour, the original goes on unchanged. Text and marker
        // colours use the fill's overprint flag, because DoSetColor passes line only for the line
        // colour.
        if (color.SeparationColor(m_plateName, (line ? m_lineOverprint : m_fillOverprint) != 0, plate)) {
            painted = plate;
            if (m_plateName.Length() == 0)
                (void)color.AddToColorList(m_collectedColors, GSColor::kListEqual);
        }
    } else if (painted.GetMode() == GSColor::kSystemColor || painted.GetMode() == GSColor::kInterfaceLevel) {
        painted.ResolveSystemColor();
    }
    // Only conversion kinds 1, 2 and 5 without a plate name go on to the grey handling.
    if (m_plateName.Length() != 0 || m_conversionKind == 0 || m_conversionKind == 3 || m_conversionKind == 4)
        return painted;
    // A neutral RGB such as (0.5, 0.5, 0.5) becomes grey; (0.5, 0.5, 0.4) stays RGB. Kind 1 stops
    // at grey, while kinds 2 and 5 turn it into CMYK with black ink only.
    if (painted.GetMode() == GSColor::kRGB && !painted.GetExtendedData() &&
        painted.GetComponent(0) == painted.GetComponent(1) &&
        painted.GetComponent(1) == painted.GetComponent(2))
        painted.ConvertTo(GSColor::kGrey, false);
    if (painted.GetMode() == GSColor::kGrey && (m_conversionKind == 2 || m_conversionKind == 5))
        GetColorTransform(kPicTypeGrey).ConvertColor(kPicTypeCMYK, GSTransformHandle::kBlackInkOnly, painted);
    return painted;
}

void GSCommonDrawing::SetColorFillReference(GSColor& color)
{
    // Colours painted by their extended data are mapped onto the fill reference by the fills of
    // the colour subsystem; the geometry they need is prepared here.
    if (!color.HasIndependentComponents())
        return;
    GSDrawingMatrix matrix;
    GSFloatRect rect = m_fillReferenceRect;
    if (m_fillReferenceFlag) {
        matrix = m_fillReferenceMatrix.Inverted();
    } else {
        matrix = m_inverseDeviceMatrix;
        rect = TransformRectBounds(m_fillReferenceRect, m_fillReferenceMatrix * m_inverseDeviceMatrix);
    }
    (void)matrix;
    (void)rect;
}

void GSCommonDrawing::DoSetColor(const GSColor& color, std::int32_t kind)
{
    const bool managed = m_conversionKind == 1 || m_conversionKind == 2 || m_conversionKind == 5;
    if (color.GetExtendedData()) {
        std::int32_t mode = 1;
        DoGetColorMode(&mode, nullptr);
        (void)color.PrepareExtendedData(mode, nullptr, managed ? 2 : 1);
    }
    // Runs before the kind is examined, so even an unknown kind may add to the collected colours.
    // The line, fill and text colours also keep the value as set; BeginTextOutput reads the text
    // one to choose the paint mode.
    GSColor painted = ConvertColorForPainting(color, kind == kColorKindLine);
    switch (kind) {
    case kColorKindLine:
        m_lineColorAsSet = color;
        m_lineColor = painted;
        SetColorFillReference(m_lineColor);
        break;
    case kColorKindFill:
        m_fillColorAsSet = color;
        m_fillColor = painted;
        SetColorFillReference(m_fillColor);
        break;
    case kColorKindText:
        m_textColorAsSet = color;
        m_textColor = painted;
        SetColorFillReference(m_textColor);
        break;
    case kColorKindMarker:
        m_markerColor = painted;
        break;
    case kColorKindMarkerContrast:
        m_markerContrastColor = painted;
        break;
    default:
        break;
    }
}

// ==== fonts and text ===================================================================================

void GSCommonDrawing::DoSetFont(const GSDrawingFont& font)
{
    // The device font is derived from the scales in force now, and DoSetMatrix does not refresh
    // it, so the font has to be set after the matrix.
    m_font = font;
    if (m_totalMatrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective)) {
        // Under perspective the scale varies across the plane, so the device matrix's scales stand
        // in for those of the total matrix.
        ScaleDeviceFont(m_deviceScaleX, m_deviceScaleY);
    } else if (!NearlyEqual(static_cast<float>(m_scaleX), 1.0f) ||
               !NearlyEqual(static_cast<float>(m_scaleY), 1.0f)) {
        ScaleDeviceFont(std::fabs(m_scaleX), std::fabs(m_scaleY));
    } else {
        m_deviceFont = font;
    }
}

void GSCommonDrawing::ScaleDeviceFont(double sx, double sy)
{
    double size = m_font.GetSize();
    double h = m_font.GetHorizontalScale();
    // The size carries the vertical scale, so the horizontal one holds just the ratio: size 12 and
    // horizontal scale 1 with sx = 3, sy = 2 give size 24 and scale 1.5. A vertical scale near 0
    // skips the division.
    if (std::fabs(sy) >= 1e-5)
        h = h * sx / sy;
    // Keeps a rotated or unevenly scaled font from collapsing to zero width.
    if ((m_rotated || !NearlyEqual(sx, sy)) && std::fabs(h) < 1e-5)
        h = 0.01;
    m_deviceFont = m_font.WithSizeAndScale(static_cast<float>(size * sy), static_cast<float>(h));
}

bool GSCommonDrawing::BeginTextOutput(GSFloatPoint& point)
{
    DoSetPaintColorMode(m_textColorAsSet.HasIndependentComponents() ? -1
                                                                    : m_textColorAsSet.GetEffectiveMode());
    // Without the baseline setting the point marks the top of the text; the caller's point is
    // moved down by the ascent, in user units, so what follows works on the baseline.
    if (!m_textBaseline)
        point.y += m_font.GetAscent();
    if (m_deviceFont.GetSize() <= 2.5f) {
        // Text this small is greeked: a line half the font size long stands for it.
        GSFloatPoint line[2] = {point, {point.x + 0.5f * m_font.GetSize(), point.y}};
        DoDrawThinPolyline(m_textColor, GSLineStyle(), line, 2, 1.0f);
        return false;
    }
    return true;
}

void GSCommonDrawing::DoDrawText(GSFloatPoint point, const GSString& text, std::int64_t length, std::int32_t)
{
    if (BeginTextOutput(point))
        DoOutputText(point, text, length, m_opacity);
}

void GSCommonDrawing::DoDrawGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph, std::int32_t)
{
    if (BeginTextOutput(point))
        DoOutputGlyph(point, text, glyph, m_opacity);
}

// ==== rectangles =======================================================================================

void GSCommonDrawing::DoFillRect(const GSFloatRect& rect)
{
    DoClearPath();
    // An invisible fill colour ends the call except in ROP mode 0, which still paints.
    if (!m_fillColor.IsVisible() && m_ropMode != 0)
        return;
    // The direct rectangle fill needs an axis-aligned matrix and a colour that does not paint
    // tiles; other cases go through a path.
    if (!TiledFillOf(m_fillColor) && !m_rotated) {
        DoFillRectWithColor(m_fillColor, rect, m_opacity);
        DoClearPath();
        return;
    }
    float opacity = m_opacity;
    m_scratch1.Clear();
    if (m_scratch1.AppendRect(rect) != 0)
        return;
    // Of the fill rule, only bit 0x80 is passed on. The opacity is put back afterwards in case the
    // fill changed it.
    FillPathWithColor(m_fillColor, m_scratch1, 1, m_fillRule & 0x80);
    m_opacity = opacity;
}

void GSCommonDrawing::DoFrameRect(const GSFloatRect& rect)
{
    DoClearPath();
    GSDrawingPath<float> path;
    if (path.AppendRect(rect) == 0)
        DoAppendPathData(path);
    DoStrokePath(1);
}

// ==== markers ==========================================================================================

void GSCommonDrawing::DoDrawMarkers(std::int16_t clearAfter)
{
    // The path is copied because it is emptied below, yet its points say where the markers go.
    // They stay in the old user space, so each pass also gets the total matrix saved in pass.
    GSDrawingPath<float> savedPath(m_path);
    const GSDrawingMatrix savedUser = m_userMatrix;
    const std::int32_t style = m_markerStyle;
    float size = static_cast<float>(m_markerSize);
    const GSDrawingMatrix pass = m_totalMatrix;
    DoClearPath();
    // The inverse device matrix as user matrix cancels the device matrix, so marker sizes count
    // device pixels whatever the zoom. The path was cleared first, which spares it the conversion
    // in DoSetMatrix.
    DoSetMatrix(m_inverseDeviceMatrix);
    // The low five bits select the shape and the higher bits are switches, with 0x100 turning
    // snapping off. Style 0xA2 is shape 2, filled, outlined and snapped.
    const std::int32_t shape = style & 0x1F;
    const bool filled = (style & 0x20) != 0;
    const bool shadow = (style & 0x40) != 0;
    const bool outlined = (style & 0x80) != 0;
    const bool snap = (style & 0x100) == 0;
    // Draw mode 3 makes a single pass at quality 0, snapped whatever bit 0x100 says, with no
    // shadow or separate outline.
    if (m_drawMode == 3) {
        std::int32_t quality = m_quality;
        DoSetQuality(0);
        DrawMarkerPass(pass, savedPath, shape, size, filled, m_markerColor, true, outlined, false);
        DoSetQuality(quality);
    } else {
        const bool contrastVisible = m_markerContrastColor.IsVisible();
        if (shadow) {
            GSColor shade = m_markerContrastColor;
            // The contrast colour serves as shadow only when it is visible and not already taken
            // by the outline; otherwise half-transparent black is used. The shadow is drawn first
            // so that the marker covers it.
            if (outlined || !contrastVisible) {
                shade = GSColor::Black;
                shade.SetAlpha(0.5f);
            }
            DrawMarkerPass(pass, savedPath, shape, size, filled, shade, snap, outlined, true);
        }
        GSColor outline = contrastVisible ? m_markerContrastColor : m_markerColor.BlackOrWhiteFor();
        bool heavy = false;
        if (filled) {
            if (outlined) {
                // The outline is a full-size marker in the outline colour with a smaller one on
                // top: size 7 is followed by size 5, leaving a rim of one pixel on each side.
                DrawMarkerPass(pass, savedPath, shape, size, true, outline, snap, false, false);
                size -= 2.0f;
            }
        } else {
            // Unfilled shapes from 2 up shrink by 3, so 7 becomes 4. With an outline, a heavy pass
            // lies beneath the normal one; without it, the marker itself is drawn heavy.
            if (shape >= 2)
                size -= 3.0f;
            if (outlined)
                DrawMarkerPass(pass, savedPath, shape, size, false, outline, snap, true, false);
            else
                heavy = shape >= 2;
        }
        DrawMarkerPass(pass, savedPath, shape, size, filled, m_markerColor, snap, heavy, false);
    }
    // The matrix goes back before the path: the saved points are in the original user space, and a
    // path set earlier would be transformed by this call.
    DoSetMatrix(savedUser);
    if (clearAfter == 0)
        DoSetPath(savedPath);
    else
        DoClearPath();
}

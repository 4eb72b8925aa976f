/*
 * Draws lines, paths and rectangles through integer device primitives when the colour and the
 * drawing state allow it. The shared return convention is 1 for done, including when nothing would
 * show, and 0 for not drawn. The base class tests the state, maps the geometry with the matrix,
 * offers paths to DrawPathNative first and then hands rounded points to the device hooks, whose
 * versions here decline. The derived class ties this to a device context between Begin and End and
 * packs colours into 32-bit values through the transforms and tone tables set beforehand.
 */
#include "drawing/os/GSOSDrawingHelp.h"

#include "drawing/core/GSClipStack.h"
#include "geometry/paths/GSPathFlattening.h"
#include "geometry/points/GSRectHelpers.h"

#include <cmath>
#include <vector>

namespace {

bool Nearly(double a, double b)
{
    return std::fabs(a - b) <= 1e-5;
}

bool NearlyIdentity(const GSDrawingMatrix& m)
{
    return m.affine && Nearly(m.a, 1) && Nearly(m.b, 0) && Nearly(m.c, 0) && Nearly(m.d, 1) &&
           Nearly(m.tx, 0) && Nearly(m.ty, 0);
}

// Integer figures of a flattened device path: the points (rounded by the function) and the
// point count of each figure (a move-to starts one).
template <class Round>
void Figures(const GSDrawingPath<float>& path, Round round, std::vector<GSTPoint<std::int32_t>>& points,
             std::vector<std::int64_t>& counts)
{
    // Only curved paths are flattened, because every stored point below becomes a corner and
    // control points must not be among them.
    const GSDrawingPath<float> flat = path.HasCurves() ? path.Flattened(0.5f, false) : path;
    for (std::int64_t i = 0; i < flat.Count(); ++i) {
        // The empty test opens a figure even when the path does not start with a move-to, so
        // counts.back() is valid and the counts always add up to the number of points.
        if (flat.TypeAt(i) == VPTMoveTo || counts.empty())
            counts.push_back(0);
        points.push_back({round(flat.points[i].x), round(flat.points[i].y)});
        ++counts.back();
    }
}

std::int32_t Down(float v)
{
    // Floor rather than a plain cast, which would cut towards zero: -0.5 gives pixel -1, not 0.
    return static_cast<std::int32_t>(std::floor(v));
}

std::int32_t HalfUp(float v)
{
    // An exact half goes down: 2.5 becomes floor(2.99) = 2, while 2.6 becomes floor(3.09) = 3.
    return static_cast<std::int32_t>(std::floor(v + 0.49f));
}

} // namespace

// ==== the device-independent half ======================================================================

GSBasicOSDrawingHelp::GSBasicOSDrawingHelp()
{
    for (auto& table : m_toneTables)
        for (int i = 0; i < 256; ++i)
            table[i] = static_cast<std::uint8_t>(i);
    Reset();
}

GSBasicOSDrawingHelp::~GSBasicOSDrawingHelp() = default;

// Matrix, tone curves and colour transforms survive a reset; the clip stack, opacity and modes
// have to be set again after it.
void GSBasicOSDrawingHelp::Reset()
{
    m_quality = -2;
    m_opacity = 255;
    m_ropMode = 1;
    m_drawMode = 1;
    m_clipStack = nullptr;
}

void GSBasicOSDrawingHelp::SetColorTransform(std::int32_t mode, const GSTransformHandle& transform)
{
    m_transforms.SetForType(mode, transform);
}

void GSBasicOSDrawingHelp::SetMatrix(const GSDrawingMatrix& matrix)
{
    m_matrix = matrix;
    // The scales are kept beside the matrix because the stroking methods multiply line widths by
    // them; both must change together.
    matrix.DecomposeAffine(m_scaleX, m_scaleY, m_angle, m_shear);
}

// Mode 3 uses one curve per component, mode 1 the first curve for all three, and mode 0 none. If
// the second or third curve is missing, the other is ignored and the first serves alone.
void GSBasicOSDrawingHelp::SetOutputCurves(const GSCurve* first, const GSCurve* second, const GSCurve* third)
{
    m_toneMode = 0;
    if (first) {
        if (second && third) {
            if (!first->IsIdentity() || !second->IsIdentity() || !third->IsIdentity()) {
                m_toneMode = 3;
                m_curves[0].Assign(*first);
                m_curves[1].Assign(*second);
                m_curves[2].Assign(*third);
            }
        } else if (!first->IsIdentity()) {
            m_toneMode = 1;
            for (GSCurve& curve : m_curves)
                curve.Assign(*first);
        }
    }
    // The tables are refilled in mode 0 too, so curves from an earlier call leave nothing behind.
    for (int c = 0; c < 3; ++c) {
        if (m_toneMode != 0)
            m_curves[c].FillByteTable(256, 255, m_toneTables[c]);
        else
            for (int i = 0; i < 256; ++i)
                m_toneTables[c][i] = static_cast<std::uint8_t>(i);
    }
}

bool GSBasicOSDrawingHelp::CanDrawColor(const GSColor& colour) const
{
    if (m_clipStack && m_clipStack->IsClipping())
        return false;
    // Draw mode 3 lifts the limit on the raster mode, but not the tests on clip, opacity and
    // colour.
    if (m_ropMode > 1 && m_drawMode != 3)
        return false;
    if (m_opacity != 255)
        return false;
    if (colour.GetExtendedData() && colour.HasIndependentComponents())
        return false;
    if (std::fabs(colour.GetAlpha() - 1.0f) >= 1e-5f)
        return false;
    return !colour.IsOutOfRange();
}

bool GSBasicOSDrawingHelp::CanDrawLineStyle(const GSLineStyle& style) const
{
    if (style.HasDashes())
        return false;
    // Only hairlines pass: any width other than 0 is refused, as are dashes.
    return !(style.GetWidthData() && style.GetWidth() != 0.0f);
}

bool GSBasicOSDrawingHelp::PolylineDevice(const GSColor&, const GSLineStyle&, const GSTPoint<std::int32_t>*,
                                          std::int64_t)
{
    return false;
}

bool GSBasicOSDrawingHelp::PolyPolygonDevice(const GSColor&, const GSTPoint<std::int32_t>*,
                                             const std::int64_t*, std::int64_t, std::int32_t)
{
    return false;
}

bool GSBasicOSDrawingHelp::FillRectDevice(const GSColor&, const GSIntRect&)
{
    return false;
}

// The result runs opposite to the drawing methods: 0 means drawn, anything else sends the caller
// on to the flattened figures.
std::int16_t GSBasicOSDrawingHelp::DrawPathNative(const GSDrawingPath<float>&, const GSColor&,
                                                  const GSLineStyle&, std::int32_t, const GSColor&)
{
    return 1;
}

GSDrawingPath<float> GSBasicOSDrawingHelp::DevicePath(const GSDrawingPath<float>& path) const
{
    GSDrawingPath<float> device(path);
    // A matrix within 0.00001 of identity is skipped, leaving the copied coordinates exactly as
    // they were.
    if (!NearlyIdentity(m_matrix))
        device.Transform(m_matrix);
    return device;
}

std::int16_t GSBasicOSDrawingHelp::DrawPolyline(const GSColor& colour, const GSLineStyle& style,
                                                const GSFloatPoint* points, std::int64_t count, bool force)
{
    // Forcing bypasses the opacity test in CanDrawColor, so faint lines are settled here: at
    // opacity 127 a forced line is dropped and reported as done, at 128 it goes to the device.
    if (!colour.IsVisible() || m_opacity == 0 || (force && m_opacity <= 127))
        return 1;
    if (!force && (m_quality == 1 || m_quality == -1 || !CanDrawColor(colour)))
        return 0;
    GSLineStyle scaled = style;
    (void)scaled.SetWidth(static_cast<float>(style.GetWidth() * std::max(m_scaleX, m_scaleY)));
    std::vector<GSTPoint<std::int32_t>> device;
    device.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) {
        const GSFloatPoint p = TransformPointByMatrix(points[i], m_matrix);
        device.push_back({Down(p.x), Down(p.y)});
    }
    return PolylineDevice(colour, scaled, device.data(), count) ? 1 : 0;
}

std::int16_t GSBasicOSDrawingHelp::StrokePath(const GSColor& colour, const GSLineStyle& style,
                                              const GSDrawingPath<float>& path, bool force)
{
    if (!colour.IsVisible() || m_opacity == 0)
        return 1;
    // Qualities 1 and -1 refuse only strokes with a width; DrawPolyline refuses hairlines as well.
    if (!force &&
        (!CanDrawColor(colour) || ((m_quality == 1 || m_quality == -1) && style.GetWidth() != 0.0f)))
        return 0;
    GSLineStyle scaled = style;
    (void)scaled.SetWidth(static_cast<float>(style.GetWidth() * m_scaleY));
    // These limits hold even when forced. Using m_scaleY alone for the width is enough because
    // unequal scales are turned away here.
    if (!style.HasPlainCaps() || !Nearly(m_scaleX, m_scaleY) || !CanDrawLineStyle(scaled) ||
        m_matrix.HasTransformKinds(8 | 4))
        return 0;
    const GSDrawingPath<float> device = DevicePath(path);
    if (scaled.dashMask == GSLineStyle::kSolidMask &&
        DrawPathNative(device, colour, scaled, 0, GSColor::Clear) == 0)
        return 1;
    std::vector<GSTPoint<std::int32_t>> points;
    std::vector<std::int64_t> counts;
    Figures(device, Down, points, counts);
    std::int64_t start = 0;
    for (std::int64_t n : counts) {
        if (!PolylineDevice(colour, scaled, points.data() + start, n))
            return 0;
        start += n;
    }
    return 1;
}

std::int16_t GSBasicOSDrawingHelp::FillPath(const GSColor& colour, const GSDrawingPath<float>& path,
                                            std::int32_t fillRule, bool force)
{
    if (!colour.IsVisible() || m_opacity == 0)
        return 1;
    // Without force, a quality other than -2 is accepted only in draw mode 3.
    if (!force &&
        (!CanDrawColor(colour) || (m_quality != -2 && m_drawMode != 3) || !CanFillWithRule(fillRule)))
        return 0;
    const GSDrawingPath<float> device = DevicePath(path);
    if (DrawPathNative(device, GSColor::Clear, GSLineStyle::HairlineStyle(), fillRule, colour) == 0)
        return 1;
    std::vector<GSTPoint<std::int32_t>> points;
    std::vector<std::int64_t> counts;
    Figures(device, HalfUp, points, counts);
    // Figures of a single point are dropped with their point.
    std::vector<GSTPoint<std::int32_t>> kept;
    std::vector<std::int64_t> keptCounts;
    std::int64_t start = 0;
    for (std::int64_t n : counts) {
        // The start offset advances past dropped figures too. Counts {1, 4} keep points 1 to 4 and
        // give the kept counts {4}.
        if (n > 1) {
            kept.insert(kept.end(), points.begin() + start, points.begin() + start + n);
            keptCounts.push_back(n);
        }
        start += n;
    }
    // With no figure of two or more points there is no area to fill, so the call counts as done.
    if (keptCounts.empty())
        return 1;
    return PolyPolygonDevice(colour, kept.data(), keptCounts.data(),
                             static_cast<std::int64_t>(keptCounts.size()), fillRule)
               ? 1
               : 0;
}

std::int16_t GSBasicOSDrawingHelp::FillRect(const GSColor& colour, const GSIntRect& rect, bool force)
{
    if (!colour.IsVisible() || m_opacity == 0)
        return 1;
    if (!force && !CanDrawColor(colour))
        return 0;
    // The rectangle goes on without the matrix, so it must already be in device pixels.
    return FillRectDevice(colour, rect) ? 1 : 0;
}

// ==== the platform half ================================================================================

GSOSDrawingHelp::~GSOSDrawingHelp()
{
    if (m_deviceContext)
        End();
}

void GSOSDrawingHelp::Begin(void* deviceContext)
{
    // Resetting first means that state set before Begin, such as the clip stack, is lost.
    Reset();
    m_deviceContext = deviceContext;
}

void GSOSDrawingHelp::End()
{
    m_transforms.Reset();
    m_deviceContext = nullptr;
}

void GSOSDrawingHelp::SetClipRect(const GSIntRect&)
{
    // No platform clip region to select.
}

void GSOSDrawingHelp::SetDrawMode(std::int32_t mode)
{
    // Ignored without a device context, so the mode has to be set after Begin, which puts it back
    // to 1.
    if (m_deviceContext)
        m_drawMode = mode;
}

void GSOSDrawingHelp::SetColorTransform(std::int32_t mode, const GSTransformHandle& transform)
{
    GSBasicOSDrawingHelp::SetColorTransform(mode, transform);
}

std::int16_t GSOSDrawingHelp::DrawPathNative(const GSDrawingPath<float>&, const GSColor&, const GSLineStyle&,
                                             std::int32_t, const GSColor&)
{
    return 1;
}

bool GSOSDrawingHelp::CanDrawColor(const GSColor&) const
{
    return false;
}

std::int16_t GSOSDrawingHelp::DrawText(const GSColor& colour, const GSDrawingFont&, GSFloatPoint,
                                       const GSString& text, std::int32_t, bool)
{
    if (!colour.IsVisible() || m_opacity == 0 || text.Length() == 0)
        return 1;
    // Visible text is declined, leaving it to the caller.
    return 0;
}

std::int16_t GSOSDrawingHelp::DrawPicture(GSIntRect& drawn, const PIC&, const GSIntRect&, const GSIntRect&)
{
    // The empty rectangle tells the caller that no part of the picture was covered.
    drawn = {0, 0, 0, 0};
    return 0;
}

std::uint32_t GSOSDrawingHelp::ToCOLORREF(const GSColor& colour) const
{
    GSColor c = colour;
    // Resolved system colours bypass both the transform and the tone tables; draw mode 3 bypasses
    // them for other colours.
    if (c.GetMode() == 15) {
        c.ResolveSystemColor();
    } else if (m_drawMode != 3) {
        const GSTransformHandle& transform = m_transforms.ForType(c.GetMode());
        if (transform.IsValid()) {
            // The transform may end in a mode other than RGB, and the packing below needs three
            // RGB components, hence the second conversion.
            transform.ConvertColor(transform.GetDestinationColorMode(), 0, c);
            if (c.GetMode() != kPicTypeRGB)
                c.ConvertTo(kPicTypeRGB, false);
        } else {
            c = c.ConvertedCopy(kPicTypeRGB, false);
        }
        if (m_toneMode != 0)
            for (int i = 0; i < 3; ++i)
                c.SetComponentByte(i, m_toneTables[i][c.GetComponentByte(i)]);
    }
    // Swapping comes after the tone tables, so each table still meets its own component.
    if (swapRedBlue)
        c.SwapComponents(0, 2);
    // Component 0 lands in the lowest byte: 0x11, 0x22, 0x33 pack to 0x332211, or to 0x112233 when
    // swapped.
    std::uint32_t packed = c.GetComponentByte(0) | (static_cast<std::uint32_t>(c.GetComponentByte(1)) << 8) |
                           (static_cast<std::uint32_t>(c.GetComponentByte(2)) << 16);
    // The mode is read from the original colour, since resolving worked on the copy.
    if (paletteColors && colour.GetMode() != 15)
        packed |= 0x02000000u;
    return packed;
}

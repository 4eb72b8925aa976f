// Zoom of the toolkit window: clamped zooms, zooming about a point, ratio and power-of-two zoom
// steps, fitting, the display scale, the visible part of the content and the view state.

#include "foundation/object/GSNotificationCenter.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace platform;

namespace {

// Changes the window's zoom and answers questions that depend on it: the fit, the display scale,
// and the visible area in content units. SetZoom is the one place here that writes m_zoom; ZoomBy,
// ZoomAboutPoint, ZoomToFit and the view state's Apply all end in it, so limits, notifications and
// relayout are handled once. ZoomAboutPoint and Apply wrap the zoom and the scroll that follows in
// a redraw suspension and ask for one redraw afterwards. The step functions at the end are pure
// arithmetic on a zoom value and leave it to the caller to apply the result.
std::int32_t Round49(float v)
{
    // An exact half goes down: 2.5 gives floor(2.99) = 2, while 2.6 gives 3.
    return std::int32_t(std::floor(v + 0.49f));
}

float ClampZoom(float z, float minimum, float maximum)
{
    // NaN fails every comparison, so without its own test it would pass through as the zoom.
    if (std::isnan(z) || z < minimum)
        return minimum;
    return z > maximum ? maximum : z;
}

// The largest power of two not above n (n ≥ 1).
std::int64_t FloorPowerOfTwo(std::int64_t n)
{
    // The test for n < 1 comes before the cast, because a negative value would turn into a huge
    // unsigned one. 5 gives 4, and 0 gives 0.
    return n < 1 ? 0 : std::int64_t(std::bit_floor(std::uint64_t(n)));
}

} // namespace

void GSWindow::SetZoom(float z)
{
    z = ClampZoom(z, m_minZoom, m_maxZoom);
    // A zoom that is already in force ends here, so no notification is posted and no layout is
    // done.
    if (std::fabs(z - m_zoom) <= 1e-5f)
        return;
    UpdateLayout();
    const bool suspended = GetRedrawSuspensionCount() != 0;
    if (!suspended) {
        m_windowStateFlags |= kFullRedrawPending;
        InvalidateAll();
    }
    float announced = z;
    if (m_behaviourFlags & kPostsNotifications)
        GetDefaultNotificationCenter()->Post("GSWindowWillZoom", this, &announced);
    // An observer may have written another zoom: it is held to the limits like any other.
    m_zoom = ClampZoom(announced, m_minZoom, m_maxZoom);
    // A negative value marks the cached scale as stale, and GetDisplayScale works it out again
    // from the new device size.
    m_displayScale = -1;
    // At least one device pixel is kept on each side, however small the zoom.
    m_deviceSize.width = std::max(1, Round49(float(m_contentSize.width) * m_zoom));
    m_deviceSize.height = std::max(1, Round49(float(m_contentSize.height) * m_zoom));
    (void)Relayout(); // the full redraw covers a changed frame
    if (!(m_behaviourFlags & kScrollBarUpdateMask))
        UpdateScrollBars(true);
    if (m_behaviourFlags & kPostsNotifications)
        GetDefaultNotificationCenter()->Post("GSWindowDidZoom", this, &m_zoom);
    // The count is read again rather than taken from the start, since observers and the relayout
    // ran in between and may have changed it.
    if (GetRedrawSuspensionCount() == 0) {
        m_windowStateFlags |= kFullRedrawPending;
        InvalidateAll();
    }
}

// Answers 1 when the zoom stays as it is, in which case the callback is not called, and 0 after a
// zoom.
std::int16_t GSWindow::ZoomAboutPoint(GSWindowFloatPoint p, bool onScreen, float z,
                                      void (*callback)(GSWindow*, void*), void* data)
{
    z = ClampZoom(z, m_minZoom, m_maxZoom);
    if (z > 0.995f && z < 1.005f)
        z = 1;
    if (std::fabs(z - m_zoom) <= 1e-5f)
        return 1;
    const GSWindowFloatPoint screen = onScreen ? p : ConvertPointToWindow(p, nullptr);
    const GSDrawingMatrix toDocument = GetContentToDocumentMatrix();
    // Remember which document point lies under the screen point while the old zoom still holds.
    const GSTPoint<float> d0 = TransformPointByMatrix(ConvertPointFromWindow(screen, nullptr), toDocument);
    // SetZoom asks for no redraw while the suspension count is above zero, so the state between
    // zoom and scroll is not shown.
    BeginRedrawSuspension();
    SetZoom(z);
    if (callback)
        callback(this, data);
    const GSTPoint<float> d1 =
        TransformPointByMatrix(ConvertPointFromWindow(screen, nullptr), GetContentToDocumentMatrix());
    // The point under the pointer stays: the visible centre moves by the document distance the
    // zoom moved that point, converted between content and document space both ways.
    const GSWindowFloatRect v = GetVisibleRect();
    const GSTPoint<float> centre = TransformPointByMatrix(
        GSTPoint<float>{v.x + v.width * 0.5f, v.y + v.height * 0.5f}, GetContentToDocumentMatrix());
    // Example with content equal to document, frame width 400 and scroll 0: going from zoom 1 to 2
    // at screen x 100 gives d0 = 100 and d1 = 50. The centre moves from 100 to 150, so 50 to 250
    // is visible and 100 is back at screen x 100.
    const GSTPoint<float> moved{centre.x + (d0.x - d1.x), centre.y + (d0.y - d1.y)};
    const GSTPoint<float> target = TransformPointByMatrix(moved, GetDocumentToContentMatrix());
    (void)ScrollToCenter({target.x, target.y}, true); // no move is needed when it is centred already
    EndRedrawSuspension(1);
    if (GetRedrawSuspensionCount() == 0) {
        m_windowStateFlags |= kFullRedrawPending;
        InvalidateAll();
    }
    return 0;
}

void GSWindow::ZoomBy(float factor, bool snap, GSWindowFloatPoint point, bool onScreen)
{
    float z = m_zoom * factor;
    // Snapping works on the zoom times the pixel scale and takes a neighbouring ratio that is less
    // than 5% away, the lower one first. At scale 1, 2.05 becomes 2 and 2.95 becomes 3, while 2.5
    // stays.
    if (snap) {
        const float scale = GetPixelScale();
        const float e = z * scale;
        float r = NextRatioZoom(e, false, false);
        if (!(r > 0) || std::fabs(e - r) / e >= 0.05f) {
            r = NextRatioZoom(e, true, false);
            if (!(r > 0) || std::fabs(e - r) / e >= 0.05f)
                r = e;
        }
        z = r / scale;
    }
    if (std::fabs(z - m_zoom) <= 1e-5f)
        return;
    // This bit pattern in both coordinates asks for the visible centre. It is compared as bits, so
    // an ordinary 0 or -0 does not match. The centre is in content coordinates, hence onScreen is
    // cleared.
    if (std::bit_cast<std::uint32_t>(point.x) == 0x80000001u &&
        std::bit_cast<std::uint32_t>(point.y) == 0x80000001u) {
        point = GetVisibleCenter();
        onScreen = false;
    }
    (void)ZoomAboutPoint(point, onScreen, z, nullptr, nullptr); // answers 1 only when nothing changed
}

GSTSize<std::int32_t> GSWindow::GetFrameSizeInBackingPixels() const
{
    const float scale = GetBackingScale();
    // A scale that is not a whole number from 1 to 64 leaves the frame size unmultiplied.
    if (scale >= 1 && scale <= 64 && scale == std::floor(scale))
        return {m_contentFrame.width * std::int32_t(scale), m_contentFrame.height * std::int32_t(scale)};
    return {m_contentFrame.width, m_contentFrame.height};
}

float GSWindow::GetFitZoom()
{
    if (m_contentSize.width != 0 && m_contentSize.height != 0) {
        RefreshClientRect();
        const GSFrame inner = GetInnerRect(false);
        if (inner.width >= 1 && inner.height >= 1) {
            // The tighter side decides, and the fit does not enlarge: content of 800 x 600 in 400
            // x 450 gives min(0.75, 0.5) = 0.5. Empty content or an inner area below one pixel
            // answers 1.
            const float f = std::min(float(inner.height) / float(m_contentSize.height),
                                     float(inner.width) / float(m_contentSize.width));
            return f > 0 ? std::min(f, 1.0f) : m_minZoom;
        }
    }
    return 1;
}

void GSWindow::ZoomToFit()
{
    SetZoom(GetFitZoom());
}

float GSWindow::GetDisplayScale()
{
    if (m_displayScale >= 0)
        return m_displayScale;
    const float e = float(m_deviceSize.height) / float(m_contentSize.height);
    const float w = float(m_deviceSize.width) / float(m_contentSize.width);
    float r = e;
    // The smaller ratio wins if it reproduces the other side to within one pixel, otherwise the
    // larger. Content of 1000 x 10 at zoom 0.25 has a device size of 250 x 2; the height ratio 0.2
    // would make the width 200, so 0.25 is taken.
    if ((e > w && std::fabs(float(m_contentSize.height) * w - float(m_deviceSize.height)) < 1) ||
        (e <= w && std::fabs(float(m_contentSize.width) * e - float(m_deviceSize.width)) >= 1))
        r = w;
    m_displayScale = r;
    return r;
}

GSWindowFloatRect GSWindow::GetVisibleRect()
{
    return GetVisibleRectNoVirtual();
}

GSWindowFloatRect GSWindow::GetVisibleRectNoVirtual() const
{
    // The scroll offset and frame are in device pixels, so dividing by the zoom gives content
    // units. The size is capped because a frame may be larger than the zoomed content.
    return GSWindowFloatRect{float(m_scrollOffset.x) / m_zoom, float(m_scrollOffset.y) / m_zoom,
                             std::min(float(m_contentFrame.width) / m_zoom, float(m_contentSize.width)),
                             std::min(float(m_contentFrame.height) / m_zoom, float(m_contentSize.height))};
}

GSFrame GSWindow::GetVisibleContentRect()
{
    GSFrame r{Round49(float(m_scrollOffset.x) / m_zoom), Round49(float(m_scrollOffset.y) / m_zoom),
              std::min(Round49(float(m_contentFrame.width) / m_zoom), m_contentSize.width),
              std::min(Round49(float(m_contentFrame.height) / m_zoom), m_contentSize.height)};
    // At zoom 4, scroll 10 and frame width 40, the range 2.5 to 12.5 is visible. Rounding gives 2
    // to 12, and growing by one on each side gives 1 to 13.
    if (m_zoom > 1 && !(r.width == 0 && r.height == 0)) {
        // Partly visible pixels count, within the bounds.
        const std::int32_t x0 = std::max(0, r.x - 1), y0 = std::max(0, r.y - 1);
        const std::int32_t x1 = std::min(m_contentSize.width, r.x + r.width + 1);
        const std::int32_t y1 = std::min(m_contentSize.height, r.y + r.height + 1);
        r = GSFrame{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    return r;
}

GSWindowFloatPoint GSWindow::GetVisibleCenter()
{
    const GSFrame& f = m_contentFrame;
    const GSFrame& c = m_screenClientRect;
    // The frame and client origins cancel out, leaving (scroll + half the frame) / zoom: scroll
    // 100, width 400 and zoom 2 give 150.
    return {(float(f.x + c.x) + float(f.width) / 2 - float((f.x - m_scrollOffset.x) + c.x)) / m_zoom,
            (float(f.y + c.y) + float(f.height) / 2 - float((f.y - m_scrollOffset.y) + c.y)) / m_zoom};
}

// Steps through the ratios ..., 1/3, 1/2, 1, 2, 3, ... Below 1 the work is done on the reciprocal,
// where the direction reverses: 0.3 is 3.33, so up gives 1/3 and down 1/4. With tolerance, a value
// within 0.01 of a ratio counts as being on it: 1.995 steps up to 3 instead of 2.
float NextRatioZoom(float x, bool up, bool tolerance)
{
    const float e = tolerance ? 0.01f : 0.0f;
    const bool large = x >= 1;
    const float d = large ? x : 1 / x;
    const bool goUp = large ? up : !up;
    if (goUp) {
        const float n = std::floor(d + e) + 1;
        return large ? n : 1 / n;
    }
    const float n = std::ceil(d - e) - 1;
    // Stepping down from 1 reaches n = 0 and crosses over to 1/2.
    if (n < 1)
        return large ? 0.5f : 1.0f;
    return large ? n : 1 / n;
}

float SnapZoomToPowerOfTwo(float x, bool flag)
{
    if (!flag)
        return x;
    // The zoom is counted in steps of 1/1024 and rounded down to a power of two: 3 gives 2, and
    // 0.3 gives 307 steps, then 256, which is 0.25. The smallest answer is 1/1024.
    const std::int64_t m = std::int64_t(std::floor(double(x) * 1024 + 0.49));
    if (m > 1023)
        return float(FloorPowerOfTwo(m)) / 1024.0f;
    if (m < 1)
        return 1.0f / 1024.0f;
    const int log = int(std::floor(std::log2(double(m))));
    return float(1024.0 / std::ldexp(1.0, 10 - log) / 1024.0);
}

float NextPowerOfTwoZoom(float x, bool zoomIn)
{
    const std::int64_t k = std::int64_t(std::floor(double(x) * 1024 + 0.49));
    float result = 0;
    // A zoom already on a power of two is doubled or halved. Others go to the nearest power on the
    // wanted side: 3 zooms in to 4 and out to 2.
    if (k > 0 && std::has_single_bit(std::uint64_t(k))) {
        result = zoomIn ? 2 * x : x / 2;
    } else if (zoomIn) {
        const std::int64_t k2 = std::int64_t(std::floor(2.0 * double(x) * 1024 + 0.49));
        result = float(FloorPowerOfTwo(k2)) / 1024.0f;
    } else {
        result = float(FloorPowerOfTwo(k)) / 1024.0f;
    }
    return SnapZoomToPowerOfTwo(result, true);
}

void GSWindowViewState::Capture(GSWindow* window)
{
    const GSWindowFloatRect b = window->GetBoundsF();
    const GSWindowFloatRect v = window->GetVisibleRect();
    // The visible area is stored as fractions of the bounds, so it can be applied to a window of
    // another size. An empty side stores 0 instead of dividing by zero.
    x = b.width != 0 ? (v.x - b.x) / b.width : 0;
    y = b.height != 0 ? (v.y - b.y) / b.height : 0;
    width = b.width != 0 ? v.width / b.width : 0;
    height = b.height != 0 ? v.height / b.height : 0;
}

void GSWindowViewState::CaptureWithZoom(GSWindow* window)
{
    Capture(window);
    zoom = window->GetZoom();
}

void GSWindowViewState::Apply(GSWindow* window)
{
    // A state without any extent, such as one captured from empty bounds, leaves the window alone.
    if (width == 0 && height == 0)
        return;
    window->BeginRedrawSuspension();
    // Capture alone does not set zoom, and a zoom that is not positive keeps the window's own.
    if (zoom > 0)
        window->SetZoom(zoom);
    // The bounds are read after the zoom, so the fractions apply to the window as it now is.
    const GSWindowFloatRect b = window->GetBoundsF();
    (void)window->ScrollRectToCenter(
        GSWindowFloatRect{b.x + x * b.width, b.y + y * b.height, width * b.width, height * b.height},
        false); // centred where it can be; the edges clamp the rest
    window->EndRedrawSuspension(1);
    if (window->GetRedrawSuspensionCount() == 0)
        window->SetNeedsDisplayInRect(nullptr, false);
}

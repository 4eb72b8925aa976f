/*
 * Paints a triangle or quadrilateral with intensities blended between its corners. A static entry
 * point checks and rounds the input, then hands the polygon to the integer filler, which calls
 * back for spans of a row. Each callback works out an intensity for both span ends and stores them
 * with the span limits, from which the row writer produces bytes. The delegate only points at the
 * caller's polygon, so that must outlive the fill.
 */
#include "drawing/fill/GSGouraudShader.h"

#include "picture/core/PIC.h"

#include <algorithm>
#include <cmath>

void GSGouraudShaderFillDelegate::FillShadePolygon(GSShadePolygon& polygon, PIC* picture, std::int64_t count,
                                                   const GSTPoint<float>* corners, const float* intensities)
{
    polygon.picture = picture;
    // A refused call leaves the count at 0, which DrawSpan ignores.
    polygon.count = 0;
    if (!picture || picture->IsEmpty() || picture->GetType() != kPicTypeGrey || count < 3 || count > 4 ||
        !corners || !intensities)
        return;
    for (std::int64_t i = 0; i < count; ++i) {
        // Halves round down: 2.5 gives floor(2.99) = 2, and -0.5 gives -1.
        const double x = std::floor(static_cast<double>(corners[i].x) + 0.49);
        const double y = std::floor(static_cast<double>(corners[i].y) + 0.49);
        // Far outside the picture a corner would not fit the integer filler.
        if (!(std::fabs(x) < 1.0e9) || !(std::fabs(y) < 1.0e9))
            return;
        polygon.corners[i] = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
        polygon.intensities[i] = intensities[i];
    }
    polygon.count = count;
    GSFillPolygon filler(0);
    // WriteShadeRow does not check columns, so it relies on spans staying inside this rectangle.
    filler.SetClipRect({0, 0, picture->GetWidth(), picture->GetHeight()});
    filler.SetMode(0x40);
    GSGouraudShaderFillDelegate delegate(&polygon);
    (void)filler.FillPolygons(1, &count, polygon.corners, &delegate);
}

void GSGouraudShaderFillDelegate::DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count)
{
    const GSShadePolygon& p = *m_polygon;
    const std::int64_t n = p.count;
    if (n < 3)
        return;
    m_left = x;
    m_right = x + count - 1;
    auto next = [n](std::int64_t i) { return i + 1 < n ? i + 1 : 0; };
    // The edges that cross the row: the first one and the last other one.
    std::int64_t d = -1, e = -1;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int32_t a = p.corners[i].y;
        const std::int32_t b = p.corners[next(i)].y;
        // The half-open test skips horizontal edges and counts a vertex shared by a rising and
        // falling chain once.
        if (std::min(a, b) <= row && row < std::max(a, b)) {
            if (d < 0)
                d = i;
            else
                e = i;
        }
    }
    if (d < 0) {
        // The row of a top or bottom corner (or the extra bottom row): between the leftmost and the
        // rightmost corner on the row.
        std::int64_t first = -1, last = -1;
        for (std::int64_t i = 0; i < n; ++i) {
            if (p.corners[i].y != row)
                continue;
            if (first < 0 || p.corners[i].x < p.corners[first].x)
                first = i;
            if (last < 0 || p.corners[i].x > p.corners[last].x)
                last = i;
        }
        if (first >= 0) {
            const float vd = p.intensities[first];
            const float ve = p.intensities[last];
            const float span = static_cast<float>(p.corners[last].x - p.corners[first].x);
            float g = (vd + ve) / 2, h = g;
            if (span > 0.0f) {
                // With corners at x 10 and 20 and intensities 0 and 1, a span of 5 pixels from x =
                // 12 gets g = 0.2 and h = 0.6.
                g = vd + static_cast<float>(x - p.corners[first].x) / span * (ve - vd);
                h = vd + static_cast<float>(x + count - 1 - p.corners[first].x) / span * (ve - vd);
            }
            WriteShadeRow(row, g, h);
            m_left = 2147483647;
            m_right = -2147483647 - 1;
            return;
        }
        d = 0;
    }
    // A closed outline crosses a half-open row an even number of times, so e is still -1 only
    // after the fallback to edge 0.
    if (e < 0)
        e = next(d);
    auto along = [&](std::int64_t i, float& value, float& atX) {
        const GSTPoint<std::int32_t> a = p.corners[i];
        const GSTPoint<std::int32_t> b = p.corners[next(i)];
        const float u = b.y != a.y ? static_cast<float>(row - a.y) / static_cast<float>(b.y - a.y) : 0.0f;
        value = p.intensities[i] + u * (p.intensities[next(i)] - p.intensities[i]);
        atX = static_cast<float>(a.x) + u * static_cast<float>(b.x - a.x);
    };
    float g = 0.0f, xg = 0.0f, h = 0.0f, xh = 0.0f;
    along(d, g, xg);
    along(e, h, xh);
    // The crossing positions only decide which value is the left one; the blend itself runs over
    // the span's own pixels.
    if (xg > xh)
        std::swap(g, h);
    WriteShadeRow(row, g, h);
    m_left = 2147483647;
    m_right = -2147483647 - 1;
}

void GSGouraudShaderFillDelegate::WriteShadeRow(std::int32_t row, float g, float h)
{
    std::uint8_t* out = m_polygon->picture->GetWritableRow(row);
    if (!out)
        return;
    // One less than the pixel count, so a single pixel gives 0 and takes g without a division.
    const std::int32_t width = m_right - m_left;
    for (std::int32_t k = 0; k <= width; ++k) {
        const float value = width > 0 ? g + static_cast<float>(k) * (h - g) / static_cast<float>(width) : g;
        // Negative and NaN values stay 0; 0.5 becomes floor(127.99) = 127.
        std::uint8_t byte = 0;
        if (value > 1.0f)
            byte = 255;
        else if (value >= 0.0f)
            byte = static_cast<std::uint8_t>(std::floor(value * 255.0f + 0.49f));
        out[m_left + k] = byte;
    }
}

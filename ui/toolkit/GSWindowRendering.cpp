// Rendering a toolkit window's whole content into a picture.

#include "drawing/picture/GSPictureDrawing.h"
#include "picture/core/PIC.h"
#include "ui/toolkit/GSWindow.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Draws a window's content, scaled to fit a requested size, into a colour picture and an optional
// mask. RenderToPicture picks the area, creates the pictures, points a drawing at them and then
// runs the virtual-style hooks DrawContent and DrawOverlay, which draw nothing here. The hooks
// work in content coordinates, because the device matrix does the scaling and shifting. The result
// is 0 on success and 1 on failure.
void GSWindow::DrawContent(GSDrawing*, const GSWindowFloatRect&) {}

void GSWindow::DrawOverlay(GSDrawing*, const GSWindowFloatRect&) {}

GSColor GSWindow::GetBackgroundColor()
{
    return GSColor(GSColor::kRGB, 255, 255, 255, 255, 0);
}

std::int16_t GSWindow::RenderToPicture(std::int32_t type, PIC* colour, PIC* mask,
                                       GSTSize<std::int32_t> requested, std::uint32_t options)
{
    if (!colour)
        return 1;
    GSWindowFloatRect bounds;
    if (options & kRenderDocumentBounds) {
        const GSWindowFloatRect b = GetBoundsF();
        // Two opposite corners are transformed, then sorted with min and max, since the matrix may
        // swap their order.
        GSTPoint<float> corners[2] = {{b.x, b.y}, {b.x + b.width, b.y + b.height}};
        GetDocumentToContentMatrix().TransformPoints(2, corners);
        const float x0 = std::floor(std::min(corners[0].x, corners[1].x));
        const float y0 = std::floor(std::min(corners[0].y, corners[1].y));
        bounds = {x0, y0, std::floor(std::max(corners[0].x, corners[1].x)) - x0,
                  std::floor(std::max(corners[0].y, corners[1].y)) - y0};
    } else {
        UpdateLayout();
        bounds = {0, 0, float(m_contentSize.width), float(m_contentSize.height)};
    }
    if (bounds.width <= 0 || bounds.height <= 0)
        return 1;
    if (requested.width == 0 && requested.height == 0)
        requested = {std::int32_t(bounds.width), std::int32_t(bounds.height)};
    // The smaller ratio keeps the proportions: 400 x 300 into 200 x 200 gives s = 0.5 and a
    // picture of 200 x 150.
    const double s =
        std::min(double(requested.width) / bounds.width, double(requested.height) / bounds.height);
    const std::int32_t width = std::max(1, std::int32_t(std::floor(bounds.width * s + 0.49)));
    const std::int32_t height = std::max(1, std::int32_t(std::floor(bounds.height * s + 0.49)));
    if (colour->Create(type, {width, height}, 0, 0) != 0)
        return 1;
    if (mask && (mask->Create(type & 0x3800, {width, height}, 0, 0) != 0 || mask->FillWithLevel(0) != 0))
        return 1;
    std::unique_ptr<GSDrawing> drawing(CreatePictureBackEndDrawing(colour, mask, nullptr));
    if (!drawing)
        return 1;
    // Moves the origin of bounds to pixel (0, 0), so a fill of bounds covers the whole picture.
    drawing->SetDeviceMatrix(GSDrawingMatrix(s, 0, 0, s, -bounds.x * s, -bounds.y * s),
                             GSIntRect{0, 0, width, height});
    if (drawing->DoBegin() != 0)
        return 1;
    (void)drawing->SetClipRect(nullptr, nullptr); // the whole picture; nothing to restore
    const std::uint32_t savedState = m_windowStateFlags;
    // Cleared only after the last early return, so no failure path leaves it cleared.
    m_windowStateFlags &= ~kDrawsToScreen;
    if (!mask) {
        drawing->SetFillColor(GetBackgroundColor());
        drawing->FillRect(GSFloatRect{bounds.x, bounds.y, bounds.width, bounds.height});
    }
    DrawContent(drawing.get(), bounds);
    if (options & kRenderOverlay)
        DrawOverlay(drawing.get(), bounds);
    // Puts back this one bit only; other state flags that the hooks changed are kept.
    m_windowStateFlags = (m_windowStateFlags & ~kDrawsToScreen) | (savedState & kDrawsToScreen);
    drawing->DoEnd();
    return 0;
}

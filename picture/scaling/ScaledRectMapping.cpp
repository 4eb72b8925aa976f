// The device rectangle, scaled size and offset of a picture rectangle stretched onto a rectangle.

#include "picture/scaling/ScaledRectMapping.h"

#include <algorithm>
#include <cmath>

namespace {

// floor(v + 0.49), held to the 32-bit range.
std::int64_t Round(double v)
{
    return static_cast<std::int64_t>(std::floor(std::clamp(v + 0.49, -2147483648.0, 2147483647.0)));
}

} // namespace

bool MapScaledRect(const GSPixelRect& clip, const GSPixelPoint& pictureSize, const GSPixelRect& sourceRect,
                   const GSPixelRect& destinationRect, ScaledRectMapping& out)
{
    out = {};
    const GSPixelRect& S = sourceRect;
    const GSPixelRect& D = destinationRect;
    if (D.width < 1 || D.height < 1 || S.width < 1 || S.height < 1)
        return false;
    // The part of the source rectangle inside the picture.
    const std::int64_t cx0 = std::max<std::int64_t>(S.x, 0), cy0 = std::max<std::int64_t>(S.y, 0);
    const std::int64_t cx1 = std::min<std::int64_t>(std::int64_t{S.x} + S.width, pictureSize.x);
    const std::int64_t cy1 = std::min<std::int64_t>(std::int64_t{S.y} + S.height, pictureSize.y);
    if (cx1 <= cx0 || cy1 <= cy0)
        return false;
    const double cw = static_cast<double>(cx1 - cx0), ch = static_cast<double>(cy1 - cy0);
    // Its device rectangle.
    const std::int64_t dx = D.x + Round(static_cast<double>(cx0 - S.x) * D.width / S.width);
    const std::int64_t dy = D.y + Round(static_cast<double>(cy0 - S.y) * D.height / S.height);
    const std::int64_t dw = Round(cw * D.width / S.width);
    const std::int64_t dh = Round(ch * D.height / S.height);
    if (dw < 1 || dh < 1)
        return false;
    const double fx = static_cast<double>(dw) / cw, fy = static_cast<double>(dh) / ch;
    const std::int64_t scaledW = Round(pictureSize.x * fx), scaledH = Round(pictureSize.y * fy);
    // The visible part.
    const std::int64_t vx0 = std::max<std::int64_t>(dx, clip.x), vy0 = std::max<std::int64_t>(dy, clip.y);
    std::int64_t vx1 = std::min<std::int64_t>(dx + dw, std::int64_t{clip.x} + clip.width);
    std::int64_t vy1 = std::min<std::int64_t>(dy + dh, std::int64_t{clip.y} + clip.height);
    const std::int64_t ox = Round(static_cast<double>(cx0) * fx) + (vx0 - dx);
    const std::int64_t oy = Round(static_cast<double>(cy0) * fy) + (vy0 - dy);
    // Rounding may put the last device pixels past the scaled picture: they are not drawn.
    vx1 = std::min(vx1, vx0 + (scaledW - ox));
    vy1 = std::min(vy1, vy0 + (scaledH - oy));
    if (vx1 <= vx0 || vy1 <= vy0 || ox < 0 || oy < 0)
        return false;
    out.scaledSize = {static_cast<std::int32_t>(scaledW), static_cast<std::int32_t>(scaledH)};
    out.offset = {static_cast<std::int32_t>(ox), static_cast<std::int32_t>(oy)};
    out.visible = {static_cast<std::int32_t>(vx0), static_cast<std::int32_t>(vy0),
                   static_cast<std::int32_t>(vx1 - vx0), static_cast<std::int32_t>(vy1 - vy0)};
    return true;
}

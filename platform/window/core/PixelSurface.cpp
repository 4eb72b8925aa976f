// The pixel surface's primitives: each clips to the surface and to its clip region, then runs a
// row kernel over every rectangle of the clipped region.

#include "platform/window/core/PixelSurface.h"

#include <cstring>
#include <new>

namespace platform {

namespace {

// The rectangles of the clip region within `rect` and the surface, handed to `visit`.
template <typename Visit>
void ForEachClipped(const Region& clip, const Rect& rect, const Rect& bounds, Visit visit)
{
    // Row does no range check, so this intersection is what keeps the row pointers formed by the
    // callbacks inside the pixel buffer.
    Rect limit = rect.Intersect(bounds);
    if (limit.IsEmpty())
        return;
    // The rectangles must not overlap: a pixel visited twice would be inverted back by Invert or
    // blended twice by a source-over Blit.
    for (const Rect& r : clip.Rects()) {
        Rect part = r.Intersect(limit);
        if (!part.IsEmpty())
            visit(part);
    }
}

} // namespace

bool PixelSurface::Resize(std::int32_t width, std::int32_t height, std::uint32_t fill)
{
    if (width < 0 || height < 0)
        return false;
    // An unchanged size keeps every pixel, and `fill` is then ignored.
    if (width == m_width && height == m_height)
        return true;
    // Built aside so that a failed allocation leaves the surface as it was.
    std::vector<std::uint32_t> pixels;
    try {
        pixels.assign(std::size_t(width) * std::size_t(height), fill);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int32_t commonWidth = std::min(width, m_width);
    // Rows are copied one at a time because the two strides differ, and before m_width changes
    // because Row still has to step by the old width. Growing 4x3 to 6x2 copies 4 pixels from
    // offsets 0 and 4 to offsets 0 and 6; columns 4 and 5 keep `fill`.
    for (std::int32_t y = 0; y < std::min(height, m_height); ++y)
        std::memcpy(pixels.data() + std::size_t(y) * std::size_t(width), Row(y),
                    std::size_t(commonWidth) * 4);
    // Pointers taken earlier from Row or View are invalid from here on.
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    return true;
}

void PixelSurface::Fill(const Region& clip, const Rect& rect, std::uint32_t color)
{
    ForEachClipped(clip, rect, Bounds(), [&](const Rect& r) {
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            FillRow(Row(y) + r.left, r.Width(), color);
    });
}

void PixelSurface::Invert(const Region& clip, const Rect& rect)
{
    ForEachClipped(clip, rect, Bounds(), [&](const Rect& r) {
        for (std::int32_t y = r.top; y < r.bottom; ++y)
            InvertRow(Row(y) + r.left, r.Width());
    });
}

void PixelSurface::Blit(const Region& clip, const Rect& target, const ConstPixelBuffer& source,
                        const Rect& sourceRect, BlitMode mode)
{
    if (target.IsEmpty() || sourceRect.IsEmpty() || !source.pixels)
        return;
    // Source rectangles that reach outside the source would read foreign memory: refuse them.
    if (sourceRect.left < 0 || sourceRect.top < 0 || sourceRect.right > source.width ||
        sourceRect.bottom > source.height)
        return;
    // 16.16 steps; each target pixel samples the source at its centre.
    const std::int64_t stepX = (std::int64_t(sourceRect.Width()) << 16) / target.Width();
    // The empty check above also rules out a division by zero here.
    const std::int64_t stepY = (std::int64_t(sourceRect.Height()) << 16) / target.Height();
    const bool unscaled = sourceRect.Width() == target.Width() && sourceRect.Height() == target.Height();
    ForEachClipped(clip, target, Bounds(), [&](const Rect& r) {
        for (std::int32_t y = r.top; y < r.bottom; ++y) {
            // Offsets count from target.top, not r.top, so a pixel gets the same source row
            // however the clip cuts the target.
            std::int64_t sy = unscaled ? sourceRect.top + (y - target.top)
                                       : sourceRect.top + (((y - target.top) * stepY + stepY / 2) >> 16);
            const std::uint32_t* sourceRow = source.pixels + sy * source.stride;
            std::uint32_t* row = Row(y) + r.left;
            if (unscaled) {
                const std::uint32_t* from = sourceRow + sourceRect.left + (r.left - target.left);
                if (mode == BlitMode::Copy)
                    std::memcpy(row, from, std::size_t(r.Width()) * 4);
                else
                    CopyRowOver(row, r.Width(), from);
                continue;
            }
            // Half a step reaches the centre of the first pixel. Scaling 2 pixels to 4 gives step
            // 32768 and start 16384, so the samples fall on source pixels 0, 0, 1, 1. The step is
            // rounded down, so the last sample stays inside sourceRect.
            std::int64_t start =
                (std::int64_t(sourceRect.left) << 16) + (r.left - target.left) * stepX + stepX / 2;
            if (mode == BlitMode::Copy)
                ScaleRowCopy(row, r.Width(), sourceRow, start, stepX);
            else
                ScaleRowOver(row, r.Width(), sourceRow, start, stepX);
        }
    });
}

void PixelSurface::ReadPixels(const Rect& rect, const PixelBuffer& out) const
{
    Rect part = rect.Intersect(Bounds());
    if (part.IsEmpty() || !out.pixels)
        return;
    // The buffer's origin stands for the top left of `rect`, even when that lies off the surface:
    // with rect.left at -2, surface column 0 lands in buffer column 2. This step also cuts the
    // read to the buffer's own size.
    part = part.Intersect(Rect::FromSize(rect.left, rect.top, out.width, out.height));
    for (std::int32_t y = part.top; y < part.bottom; ++y)
        std::memcpy(out.pixels + (y - rect.top) * out.stride + (part.left - rect.left), Row(y) + part.left,
                    std::size_t(part.Width()) * 4);
}

void PixelSurface::MovePixels(const Rect& area, std::int32_t dx, std::int32_t dy)
{
    Rect limit = area.Intersect(Bounds());
    // Clipping the shifted area to `limit` keeps the source rows and columns inside it too: for
    // rows 0 to 10 and dy 3, rows 3 to 10 are written from rows 0 to 7.
    Rect target = limit.Offset(dx, dy).Intersect(limit);
    if (target.IsEmpty())
        return;
    const std::size_t bytes = std::size_t(target.Width()) * 4;
    // Moving down runs from the bottom up, since top-down with dy 3 would overwrite row 3 before
    // row 6 had read it. Moving up needs the reverse order. With dy 0 source and target share a
    // row, and memmove copes with the overlap.
    if (dy > 0) {
        for (std::int32_t y = target.bottom - 1; y >= target.top; --y)
            std::memmove(Row(y) + target.left, Row(y - dy) + target.left - dx, bytes);
    } else {
        for (std::int32_t y = target.top; y < target.bottom; ++y)
            std::memmove(Row(y) + target.left, Row(y - dy) + target.left - dx, bytes);
    }
}

} // namespace platform

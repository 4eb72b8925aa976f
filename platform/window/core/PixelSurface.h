#pragma once
// A retained surface of premultiplied BGRA pixels (one 32-bit word per pixel, blue in the low
// byte, alpha in the high byte) and the pixel primitives that screen drawing needs: fill, invert,
// copy of outside pixels with nearest scaling, reading pixels back, and moving pixels inside the
// surface (scrolling). Every primitive writes only inside its clip region.

#include "platform/window/core/Region.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// Pixels that are not ours: the source of a copy or the target of a read.
struct PixelBuffer
{
    std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0; // in pixels
};

struct ConstPixelBuffer
{
    const std::uint32_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0; // in pixels
};

// How copied pixels meet the pixels below them.
enum class BlitMode { Copy, SourceOver };

class PixelSurface
{
public:
    PixelSurface() = default;

    // Gives the surface a new size, keeping the pixels of the common part; new pixels get `fill`.
    // False when the memory could not be had (the surface is then unchanged).
    [[nodiscard]] bool Resize(std::int32_t width, std::int32_t height, std::uint32_t fill);

    std::int32_t Width() const { return m_width; }
    std::int32_t Height() const { return m_height; }
    Rect Bounds() const { return Rect{0, 0, m_width, m_height}; }
    std::uint32_t* Row(std::int32_t y) { return m_pixels.data() + std::size_t(y) * std::size_t(m_width); }
    const std::uint32_t* Row(std::int32_t y) const
    {
        return m_pixels.data() + std::size_t(y) * std::size_t(m_width);
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const { return Row(y)[x]; }
    ConstPixelBuffer View() const { return ConstPixelBuffer{m_pixels.data(), m_width, m_height, m_width}; }
    PixelBuffer View() { return PixelBuffer{m_pixels.data(), m_width, m_height, m_width}; }

    void Fill(const Region& clip, const Rect& rect, std::uint32_t color);
    // Inverts the colour channels (alpha stays).
    void Invert(const Region& clip, const Rect& rect);
    // Copies `sourceRect` of the source into `target`, scaled to its size by nearest pixels.
    void Blit(const Region& clip, const Rect& target, const ConstPixelBuffer& source, const Rect& sourceRect,
              BlitMode mode);
    // Copies the pixels of `rect` (clipped to the surface) into the buffer, row by row from its
    // top left; pixels outside the surface are left as they are.
    void ReadPixels(const Rect& rect, const PixelBuffer& out) const;
    // Moves the pixels of `area` (within the surface) by (dx, dy); what lands outside `area` is
    // dropped, what is uncovered keeps its old pixels.
    void MovePixels(const Rect& area, std::int32_t dx, std::int32_t dy);

private:
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};

// The row kernels behind the primitives (PixelSurface_kernels.cpp), also used by the benchmark.
void FillRow(std::uint32_t* row, std::int32_t count, std::uint32_t color);
void InvertRow(std::uint32_t* row, std::int32_t count);
// Nearest-pixel copy: target pixel i takes source pixel (start + i * step) >> 16.
void ScaleRowCopy(std::uint32_t* target, std::int32_t count, const std::uint32_t* source, std::int64_t start,
                  std::int64_t step);
void ScaleRowOver(std::uint32_t* target, std::int32_t count, const std::uint32_t* source, std::int64_t start,
                  std::int64_t step);
void CopyRowOver(std::uint32_t* target, std::int32_t count, const std::uint32_t* source);

} // namespace platform

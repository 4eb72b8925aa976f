#pragma once
// The 2 x 2 or 4 x 4 block of pixels (and their mask values) around a sample position, read for
// the pixel sampler. Inside the picture the block is handed out as pointers into the picture's
// rows; across the border it is copied into buffers of the fetcher and the cells outside the
// picture are filled by the edge mode: transparent (mask 0), clamped to the nearest edge pixel,
// mirrored at the edge (without repeating the edge pixel) or wrapped (the picture as a tile).
//
// One fetcher per sample depth: PixelNeighbourhood8 (bytes), PixelNeighbourhood16 (16-bit) and
// PixelNeighbourhoodFloat (32-bit floats). A fetcher belongs to one thread; it only reads the
// picture and the mask, which must outlive it and must not change while it is used. The picture
// needs pixels, a size of at least 1 x 1 and at most 4 values per pixel.

#include "picture/core/PIC.h"

#include <cstdint>

// Edge modes (the sampler's flag bits 5 to 7).
enum : std::uint32_t {
    kEdgeTransparent = 0,
    kEdgeClamp = 32,
    kEdgeMirror = 64,
    kEdgeWrap = 128,
};

template <class T> class PixelNeighbourhood
{
public:
    // Binds the picture and the mask (a one-channel picture of the same size and depth whose
    // values are the pixels' alpha; null for none). The edge mode is flags AND 0xF8; any flag bit
    // outside bits 3 to 7 (the sampler's bicubic bit) selects 4 x 4 blocks, else 2 x 2. The wrap
    // mask is reset, the wrap offset kept.
    void Init(const PIC* picture, const PIC* mask, std::int32_t flags);

    // Fills the row pointers (and mask row pointers) of the block whose top left pixel is
    // (x0, y0). Everything they reach stays valid until the next fetch.
    void Fetch(std::int32_t x0, std::int32_t y0)
    {
        if (edgeMode & kEdgeWrap) {
            FoldWrapped(x0, y0);
            if (!FetchDirect(x0, y0))
                FetchWrapped(x0, y0);
            return;
        }
        if (FetchDirect(x0, y0))
            return;
        if (edgeMode == kEdgeTransparent)
            FetchTransparent(x0, y0);
        else if (edgeMode == kEdgeMirror)
            FetchMirrored(x0, y0);
        else
            FetchClamped(x0, y0);
    }

    // Serves the block straight from the picture when it lies wholly inside; false otherwise.
    bool FetchDirect(std::int32_t x0, std::int32_t y0)
    {
        if (x0 < 0 || y0 < 0 || x0 > lastInside[0] || y0 > lastInside[1])
            return false;
        const std::size_t offset = static_cast<std::size_t>(x0) * static_cast<std::size_t>(valuesPerPixel);
        for (std::int32_t r = 0; r < n; ++r)
            rows[r] = reinterpret_cast<const T*>(m_rowTable[y0 + r]) + offset;
        if (m_maskRowTable) {
            for (std::int32_t r = 0; r < n; ++r)
                maskRows[r] = reinterpret_cast<const T*>(m_maskRowTable[y0 + r]) + x0;
        } else {
            maskRows[0] = nullptr;
        }
        return true;
    }
    void FetchTransparent(std::int32_t x0, std::int32_t y0);
    void FetchClamped(std::int32_t x0, std::int32_t y0);
    void FetchMirrored(std::int32_t x0, std::int32_t y0);
    // The origin must have been folded into the picture (Fetch does so).
    void FetchWrapped(std::int32_t x0, std::int32_t y0);

    // Folds a block origin into the picture for the wrap mode: by the wrap mask and offset when a
    // mask is set, else modulo the picture's size.
    void FoldWrapped(std::int32_t& x0, std::int32_t& y0) const
    {
        if (wrapMask) {
            x0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(x0) & wrapMask) + wrapOffset;
            y0 = static_cast<std::int32_t>(static_cast<std::uint32_t>(y0) & wrapMask) + wrapOffset;
            return;
        }
        x0 %= width;
        if (x0 < 0)
            x0 += width;
        y0 %= height;
        if (y0 < 0)
            y0 += height;
    }

    // The picture's and the mask's row tables (null without them); rows[y] = first row + y x the
    // row bytes.
    std::uint8_t* const* RowTable() const { return m_rowTable; }
    std::uint8_t* const* MaskRowTable() const { return m_maskRowTable; }

    PICReader picture;
    PICReader mask;
    std::int32_t n = 2;
    std::uint32_t edgeMode = kEdgeTransparent;
    std::int32_t valuesPerPixel = 1;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // width - n, height - n: the last origin served directly.
    std::int32_t lastInside[2] = {-1, -1};
    std::uint32_t wrapMask = 0;
    std::int32_t wrapOffset = 0;
    // The float fetcher zeroes its pixel buffer on its first transparent copy, so that no stale
    // float (a NaN) can reach the weighted sums.
    std::int16_t bufferCleared = 0;
    T opaque[4] = {};
    const T* rows[4] = {};
    // The first one null: the block has no mask values (it is opaque).
    const T* maskRows[4] = {};
    T maskBuffer[4][4] = {};
    T pixelBuffer[4][16] = {};

private:
    const T* PixelAt(std::int32_t x, std::int32_t y) const
    {
        return reinterpret_cast<const T*>(m_rowTable[y]) +
               static_cast<std::size_t>(x) * static_cast<std::size_t>(valuesPerPixel);
    }
    T MaskAt(std::int32_t x, std::int32_t y) const
    {
        return m_maskRowTable ? reinterpret_cast<const T*>(m_maskRowTable[y])[x] : opaque[0];
    }
    void CopyPixel(T* to, const T* from) const
    {
        for (std::int32_t c = 0; c < valuesPerPixel; ++c)
            to[c] = from[c];
    }
    void PointAtBuffers();

    std::uint8_t* const* m_rowTable = nullptr;
    std::uint8_t* const* m_maskRowTable = nullptr;
};

using PixelNeighbourhood8 = PixelNeighbourhood<std::uint8_t>;
using PixelNeighbourhood16 = PixelNeighbourhood<std::uint16_t>;
using PixelNeighbourhoodFloat = PixelNeighbourhood<float>;

extern template class PixelNeighbourhood<std::uint8_t>;
extern template class PixelNeighbourhood<std::uint16_t>;
extern template class PixelNeighbourhood<float>;

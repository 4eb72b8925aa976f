// Neighbourhood fetchers of the pixel sampler: the copy paths at the picture's border.

#include "picture/sampling/PixelNeighbourhood.h"

#include "picture/core/GSMemPicData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// The mask value that means fully opaque: 255 for bytes, 65535 for 16-bit samples and 1 for
// floats.
template <class T> constexpr T FullOpacity()
{
    if constexpr (std::numeric_limits<T>::is_integer)
        return std::numeric_limits<T>::max();
    else
        return T(1);
}

// One reflection at each edge without repeating the edge pixel; positions beyond it end at 0.
inline std::int32_t Mirror(std::int32_t v, std::int32_t size)
{
    // With size 4, -1 becomes 1, 4 becomes 2 and 6 becomes 0; 7 gives -1, which the last line
    // holds at 0. With size 1 every position ends at 0.
    v = std::abs(v);
    if (v > size - 1)
        v = 2 * size - 2 - v;
    return v < 0 ? 0 : v;
}

} // namespace

template <class T>
void PixelNeighbourhood<T>::Init(const PIC* pic, const PIC* maskPicture, std::int32_t flags)
{
    wrapMask = 0;
    edgeMode = static_cast<std::uint32_t>(flags) & 0xF8u;
    // Flags 33, for example, give edge mode 32 (clamp) and 4 x 4 blocks.
    n = (flags & ~0xF8) ? 4 : 2;
    width = pic ? pic->GetWidth() : 0;
    height = pic ? pic->GetHeight() : 0;
    // A picture 10 wide with n = 4 gives 6, so the last direct block covers columns 6 to 9. A
    // picture narrower than the block gives a negative value, and FetchDirect then refuses every
    // origin.
    lastInside[0] = width - n;
    lastInside[1] = height - n;
    // The cap matches pixelBuffer, whose rows hold 16 values: four pixels of four values.
    valuesPerPixel = pic ? std::min(ChannelCountOfType(pic->GetType()), 4) : 1;
    picture = PICReader(pic);
    m_rowTable = picture.HasStore() ? picture.GetStore()->GetRowTable() : nullptr;
    // A mask of another size or sample width than the picture would be read outside its rows: it
    // is not used.
    const bool maskFits =
        maskPicture && pic && maskPicture->GetSize() == pic->GetSize() &&
        StoredBytesPerPixelOfType(maskPicture->GetType()) == static_cast<std::int32_t>(sizeof(T));
    mask = PICReader(maskFits ? maskPicture : nullptr);
    m_maskRowTable = mask.HasStore() ? mask.GetStore()->GetRowTable() : nullptr;
    // MaskAt returns the first of these when there is no mask, so copied cells inside the picture
    // count as opaque.
    for (T& v : opaque)
        v = FullOpacity<T>();
    // Makes the next transparent float fetch clear the buffer again, as it may still hold pixels
    // of an earlier picture.
    bufferCleared = 0;
}

// Every copying fetch calls this first, because FetchDirect leaves rows pointing into the picture
// and may have set maskRows[0] to null.
template <class T> void PixelNeighbourhood<T>::PointAtBuffers()
{
    for (std::int32_t r = 0; r < 4; ++r) {
        rows[r] = pixelBuffer[r];
        maskRows[r] = maskBuffer[r];
    }
}

// Unlike the clamped and wrapped fetches, this one hands out mask rows even without a mask, since
// the zero cells are what marks the outside pixels.
template <class T> void PixelNeighbourhood<T>::FetchTransparent(std::int32_t x0, std::int32_t y0)
{
    // Integer buffers may keep stale pixels in outside cells, because a mask of 0 cancels any
    // integer; a NaN times 0 would stay NaN.
    if constexpr (!std::numeric_limits<T>::is_integer) {
        if (!bufferCleared) {
            std::memset(pixelBuffer, 0, sizeof pixelBuffer);
            bufferCleared = 1;
        }
    }
    PointAtBuffers();
    const std::int32_t vpp = valuesPerPixel;
    for (std::int32_t r = 0; r < n; ++r) {
        // The sum is formed in 64 bits so that an origin near the 32-bit limit cannot overflow.
        const std::int64_t y = static_cast<std::int64_t>(y0) + r;
        T* maskCells = maskBuffer[r];
        if (y < 0 || y >= height) {
            for (std::int32_t k = 0; k < n; ++k)
                maskCells[k] = T(0);
            continue;
        }
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int64_t x = static_cast<std::int64_t>(x0) + k;
            if (x < 0 || x >= width) {
                maskCells[k] = T(0);
                continue;
            }
            // Only inside pixels are copied; outside cells get just their mask 0, so the reader of
            // the block has to weight by the mask.
            CopyPixel(pixelBuffer[r] + k * vpp,
                      PixelAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
            maskCells[k] = MaskAt(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        }
    }
}

template <class T> void PixelNeighbourhood<T>::FetchClamped(std::int32_t x0, std::int32_t y0)
{
    // Moves the block so that it touches the picture.
    if (x0 <= -n)
        x0 = 1 - n;
    else if (x0 >= width)
        x0 = width - 1;
    // The shift does not alter the result but keeps y0 + r from overflowing. With n = 4, y0 = -100
    // becomes -3, and rows -3 to 0 all clamp to row 0.
    if (y0 <= -n)
        y0 = 1 - n;
    else if (y0 >= height)
        y0 = height - 1;
    PointAtBuffers();
    // This has to follow PointAtBuffers, which sets maskRows[0] again. Clamped cells are all real
    // pixels, so without a mask the block is simply opaque.
    if (!m_maskRowTable)
        maskRows[0] = nullptr;
    const std::int32_t vpp = valuesPerPixel;
    for (std::int32_t r = 0; r < n; ++r) {
        const std::int32_t y = std::clamp(y0 + r, 0, height - 1);
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t x = std::clamp(x0 + k, 0, width - 1);
            CopyPixel(pixelBuffer[r] + k * vpp, PixelAt(x, y));
            if (m_maskRowTable)
                maskBuffer[r][k] = MaskAt(x, y);
        }
    }
}

// Mask rows are always handed out here; without a mask their cells are filled with the opaque
// value.
template <class T> void PixelNeighbourhood<T>::FetchMirrored(std::int32_t x0, std::int32_t y0)
{
    PointAtBuffers();
    const std::int32_t vpp = valuesPerPixel;
    for (std::int32_t r = 0; r < n; ++r) {
        const std::int32_t y = Mirror(y0 + r, height);
        for (std::int32_t k = 0; k < n; ++k) {
            const std::int32_t x = Mirror(x0 + k, width);
            CopyPixel(pixelBuffer[r] + k * vpp, PixelAt(x, y));
            maskBuffer[r][k] = MaskAt(x, y);
        }
    }
}

template <class T> void PixelNeighbourhood<T>::FetchWrapped(std::int32_t x0, std::int32_t y0)
{
    PointAtBuffers();
    if (!m_maskRowTable)
        maskRows[0] = nullptr;
    const std::int32_t vpp = valuesPerPixel;
    // A folded origin lies inside the picture; with a wrap mask the caller guarantees it.
    std::int32_t y = std::clamp(y0, 0, height - 1);
    for (std::int32_t r = 0; r < n; ++r) {
        // The column restarts at the folded origin for each row, since the inner loop advances and
        // wraps it.
        std::int32_t x = std::clamp(x0, 0, width - 1);
        for (std::int32_t k = 0; k < n; ++k) {
            CopyPixel(pixelBuffer[r] + k * vpp, PixelAt(x, y));
            if (m_maskRowTable)
                maskBuffer[r][k] = MaskAt(x, y);
            // With width 3, n = 4 and x0 = 2 the columns read are 2, 0, 1, 2, so a picture smaller
            // than the block repeats as often as needed.
            if (++x == width)
                x = 0;
        }
        if (++y == height)
            y = 0;
    }
}

// The header declares these instantiations extern and the copying fetches are defined only here,
// so a further sample type needs a line in both places.
template class PixelNeighbourhood<std::uint8_t>;
template class PixelNeighbourhood<std::uint16_t>;
template class PixelNeighbourhood<float>;

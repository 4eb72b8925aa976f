// Picture-level multiplication and division by a mask, and the search for the largest rectangle
// of a mask whose samples all reach a threshold.

#include "foundation/services/GSMathTables.h"
#include "picture/access/PICFills_p.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"
#include "picture/masks/GSMaskKernels.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using gs::access::FormatOfType;
using gs::access::PixelFormat;
using gs::access::SampleDepth;

// Runs the kernel of the colour picture's depth over every row, from the last to the first. The
// mask's samples must be of the colour's depth (the 16-bit samples of the 64-bit screen layout
// take a 16-bit mask). A bitmap on either side is refused: its rows hold bits, and a sample kernel
// would read and write a byte per pixel far beyond them.
template <class K8, class K16, class KF, class KD>
[[nodiscard]] GSStatus ApplyMaskKernel(PIC& colour, const PIC& mask, K8 k8, K16 k16, KF kf, KD kd)
{
    if (colour.IsEmpty() || mask.IsEmpty())
        return 1;
    std::int32_t type = colour.GetType();
    const PixelFormat f = FormatOfType(type);
    if (f.depth != FormatOfType(mask.GetType()).depth)
        return 1;
    if (colour.GetWidth() != mask.GetWidth() || colour.GetHeight() != mask.GetHeight())
        return 1;
    if (type == kPicTypeBitmap || mask.GetType() == kPicTypeBitmap)
        return 1;
    PICReader maskRows(&mask);
    if (!maskRows.HasStore())
        return 1;
    // A mask that shares the colour's store is read from the store before it is made unique; keep
    // that store alive while the colour gets its own copy.
    PIC maskHold(mask);
    PICWriter colourRows(&colour);
    if (!colourRows.HasStore())
        return 1;
    std::int32_t n = colour.GetWidth();
    std::int32_t c = f.channels;
    for (std::int32_t y = colour.GetHeight() - 1; y >= 0; --y) {
        std::uint8_t* row = colourRows.GetRow(y);
        const std::uint8_t* m = maskRows.GetRow(y);
        switch (f.depth) {
        case SampleDepth::k8:
            k8(n, c, m, row);
            break;
        case SampleDepth::k16:
            k16(n, c, reinterpret_cast<const std::uint16_t*>(m), reinterpret_cast<std::uint16_t*>(row));
            break;
        case SampleDepth::kFloat:
            kf(n, c, reinterpret_cast<const float*>(m), reinterpret_cast<float*>(row));
            break;
        case SampleDepth::kDouble:
            kd(n, c, reinterpret_cast<const double*>(m), reinterpret_cast<double*>(row));
            break;
        }
    }
    return 0;
}

// The largest-rectangle search over rows of samples, one histogram column per sample;
// reaches(row, j) tells whether sample j of a row reaches the threshold.
template <class Reaches> GSPixelRect FindLargestRect(const PIC& picture, Reaches reaches)
{
    std::int32_t w = picture.GetWidth();
    if (w <= 0)
        return {0, 0, 0, 0};
    PICReader rows(&picture);
    if (!rows.HasStore())
        return {0, 0, 0, 0};
    std::unique_ptr<std::int32_t[]> arrays(new (std::nothrow) std::int32_t[3 * static_cast<std::size_t>(w)]);
    if (!arrays)
        return {0, 0, 0, 0};
    std::int32_t* height = arrays.get();
    std::int32_t* left = height + w;
    std::int32_t* right = left + w;
    for (std::int32_t j = 0; j < w; ++j)
        height[j] = 0;

    std::int64_t bestArea = 0;
    GSPixelRect best{0, 1, 1, 0};
    std::int32_t h = picture.GetHeight();
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = rows.GetRow(y);
        for (std::int32_t j = 0; j < w; ++j)
            height[j] = reaches(row, j) ? height[j] + 1 : 0;
        for (std::int32_t j = 0; j < w; ++j) {
            std::int32_t l = j;
            while (l > 0 && height[l - 1] >= height[j])
                l = left[l - 1];
            left[j] = l;
        }
        for (std::int32_t j = w - 1; j >= 0; --j) {
            std::int32_t r = j;
            while (r < w - 1 && height[r + 1] >= height[j])
                r = right[r + 1];
            right[j] = r;
        }
        for (std::int32_t j = 0; j < w; ++j) {
            std::int64_t area = std::int64_t{right[j] - left[j] + 1} * height[j];
            if (area > bestArea) {
                bestArea = area;
                best = {left[j], y - height[j] + 1, right[j] - left[j] + 1, height[j]};
            }
        }
    }
    return best;
}

template <class T> inline T SampleAt(const std::uint8_t* row, std::int32_t j)
{
    T v;
    std::memcpy(&v, row + static_cast<std::int64_t>(j) * sizeof(T), sizeof(T));
    return v;
}

} // namespace

GSStatus PIC::MultiplyByMask(const PIC& mask)
{
    return ApplyMaskKernel(*this, mask, MultiplyRowByMask8, MultiplyRowByMask16, MultiplyRowByMaskFloat,
                           MultiplyRowByMaskDouble);
}

GSStatus PIC::DivideByMask(const PIC& mask)
{
    return ApplyMaskKernel(*this, mask, DivideRowByMask8, DivideRowByMask16, DivideRowByMaskFloat,
                           DivideRowByMaskDouble);
}

GSPixelRect FindLargestRectAtLeast8(const PIC& picture, std::uint8_t threshold)
{
    if (picture.GetType() == kPicTypeBitmap) {
        // Bitmap pixels by their bits: a clear (white) pixel is level 255, a set one level 0.
        return FindLargestRect(picture, [threshold](const std::uint8_t* row, std::int32_t j) {
            std::uint8_t level = (row[j >> 3] & (0x80 >> (j & 7))) ? 0 : 255;
            return level >= threshold;
        });
    }
    return FindLargestRect(
        picture, [threshold](const std::uint8_t* row, std::int32_t j) { return row[j] >= threshold; });
}

GSPixelRect FindLargestRectAtLeast16(const PIC& picture, std::uint16_t threshold)
{
    if (!Is16BitType(picture.GetType()))
        return {0, 0, 0, 0};
    return FindLargestRect(picture, [threshold](const std::uint8_t* row, std::int32_t j) {
        return SampleAt<std::uint16_t>(row, j) >= threshold;
    });
}

GSPixelRect FindLargestRectAtLeastFloat(const PIC& picture, float threshold)
{
    if (!IsFloatType(picture.GetType()))
        return {0, 0, 0, 0};
    // Not below the threshold: a NaN sample counts.
    return FindLargestRect(picture, [threshold](const std::uint8_t* row, std::int32_t j) {
        return !(SampleAt<float>(row, j) < threshold);
    });
}

GSPixelRect PIC::FindLargestRectAtLeast(std::int32_t level) const
{
    level = level < 0 ? 0 : (level > 255 ? 255 : level);
    std::int32_t depth = BitDepthFlagsOfType(m_type);
    if (depth == 0)
        return FindLargestRectAtLeast8(*this, static_cast<std::uint8_t>(level));
    if (depth == kPicDepthFloat)
        return FindLargestRectAtLeastFloat(*this, ByteToUnitTable[level]);
    if (depth == kPicDepth16)
        return FindLargestRectAtLeast16(*this, static_cast<std::uint16_t>(level * 257));
    return {0, 0, 0, 0};
}

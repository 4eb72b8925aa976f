#pragma once
// What only the picture drawing's own files share.

#include "pixel/types/GSPictureTypes.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace picture_drawing {

// Makes a band buffer hold at least `bytes`; false when memory runs out (the caller then paints
// nothing).
inline bool ReserveBandBuffer(std::vector<std::uint8_t>& buffer, std::size_t bytes)
{
    try {
        if (buffer.size() < bytes)
            buffer.resize(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Bytes of a sample (and of a mask value) of the depth: 4 float, 2 16-bit, else 1.
inline std::int32_t SampleBytesOfDepth(std::int32_t depth)
{
    return depth == kPicDepth16 ? 2 : depth == kPicDepthFloat ? 4 : 1;
}

// Copies a plain colour of `channels` bytes into `count` 8-bit pixels `step` bytes apart, each
// pixel weighed by its coverage byte times `alpha` (no coverage: `alpha` alone): the copy blend at
// opacity 1, d + floor((s - d) w / 255 + 0.49), with pixels of full weight set outright.
void CopySolidSpan8(const std::uint8_t* colour, std::int32_t channels, std::uint8_t alpha,
                    const std::uint8_t* coverage, std::uint8_t* target, std::int32_t step, std::int32_t count);

} // namespace picture_drawing

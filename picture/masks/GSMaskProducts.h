#pragma once
// Mask products: one mask multiplied by another sample by sample (a selection limited by another
// mask, an effect limited by a layer's alpha), a mask multiplied by a colour's pixels, and the row
// kernels of the products: 8-bit a x b / 255, 16-bit a x b / 65535 (exact integer division,
// truncated), float a x b.

#include "picture/core/PIC.h"

#include <cstdint>

class GSColor;

// target = target x multiplier over the two rectangles (null: the whole picture at (0, 0)); a
// coloured multiplier is converted to grey row by row. The rectangles are clipped together and the
// product stays inside both pictures. 0, or 1 when either picture has no pixels, the depths differ
// or the scratch row cannot be had.
[[nodiscard]] GSStatus MultiplyByPicture(const PIC& multiplier, const GSPixelRect* multiplierRect,
                                         PIC& target, const GSPixelRect* targetRect);
// target = target x the colour's pixel values over the rectangle (null: the whole picture); the
// colour's fill is placed at origin (null: the rectangle's origin).
void MultiplyByColorPixels(const GSColor& colour, const GSPixelPoint* origin, PIC& target,
                           const GSPixelRect* rect);

// out[i] = a[i] x b[i] / 255 for contiguous rows, from the last sample to the first.
void MultiplyRow8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count);
// count products with the steps (in samples) of each row.
void MultiplyStrided8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count,
                      std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut);
void MultiplyStrided16(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out, std::int64_t count,
                       std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut);
void MultiplyStrided16Alt(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out,
                          std::int64_t count, std::int32_t strideA, std::int32_t strideB,
                          std::int32_t strideOut);
void MultiplyStridedFloat(const float* a, const float* b, float* out, std::int64_t count,
                          std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut);
void MultiplyStridedFloatAlt(const float* a, const float* b, float* out, std::int64_t count,
                             std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut);

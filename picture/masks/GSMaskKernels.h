#pragma once
// Multiplying colour rows by a mask row (premultiplied colours) and dividing them by it again, for
// every sample depth, and the search for the largest rectangle of a mask whose samples all reach a
// threshold.
//
// Kernels: n pixels of c colour samples each; mask sample i belongs to pixel i. The colour row is
// changed in place.

#include "picture/core/PIC.h"
#include "platform/system/CpuFeatures.h"

#include <cstdint>

// Chooses the instruction-set variant of the mask kernels for the features: AVX2 when they have
// AVX2 and FMA, else the baseline.
void SelectMaskKernels(const platform::CpuFeatures& features);

// v = v x m / 255 (truncating).
void MultiplyRowByMask8(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour);
// v = v x m / 65535 (truncating).
void MultiplyRowByMask16(std::int32_t n, std::int32_t c, const std::uint16_t* mask, std::uint16_t* colour);
// v = v x m.
void MultiplyRowByMaskFloat(std::int32_t n, std::int32_t c, const float* mask, float* colour);
void MultiplyRowByMaskDouble(std::int32_t n, std::int32_t c, const double* mask, double* colour);

// For pixels whose mask sample m is not 0 (floats: less or greater than 0, so NaN is skipped):
// v = min(255, v x 255 / m), min(65535, v x 65535 / m), or v / m. Other pixels keep their colour.
void DivideRowByMask8(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour);
void DivideRowByMask16(std::int32_t n, std::int32_t c, const std::uint16_t* mask, std::uint16_t* colour);
void DivideRowByMaskFloat(std::int32_t n, std::int32_t c, const float* mask, float* colour);
void DivideRowByMaskDouble(std::int32_t n, std::int32_t c, const double* mask, double* colour);

// The largest rectangle of the picture whose samples (the first width samples of each row) all
// reach the threshold; among equal areas the one whose bottom row comes first, then the leftmost.
// (0, 1, 1, 0) when no sample reaches it; (0, 0, 0, 0) for a picture without width or pixels or of
// another depth. The 8-bit search reads a bitmap by its bits (a clear bit is level 255, a set one 0).
GSPixelRect FindLargestRectAtLeast8(const PIC& picture, std::uint8_t threshold);
GSPixelRect FindLargestRectAtLeast16(const PIC& picture, std::uint16_t threshold);
// A NaN sample counts as reaching the threshold (it is not below it).
GSPixelRect FindLargestRectAtLeastFloat(const PIC& picture, float threshold);

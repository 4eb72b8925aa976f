#pragma once
// The filtered rotation of pictures by three shears (a horizontal shear by tan(a/2), a vertical
// one by sin(a) and the horizontal one again): every pass moves whole rows or columns by a
// fractional amount and resamples them with a kernel (linear interpolation without one), one
// colour channel at a time in float intermediates, the rows or columns of each pass split into
// bands on the worker pool. PIC::RotateByShears runs it.

#include "picture/core/PIC.h"

#include <cstdint>

using ResampleKernel = double (*)(double);

// Weights of count taps for a sample at distance x from the first tap: linear interpolation for
// two taps (the kernel is not called), else the kernel at x + i normalised to sum 1.
void ComputeShiftWeights(float x, ResampleKernel kernel, std::int32_t count, float* weights);

// One row shifted by c: output[X] = input[X - c] resampled with 2n taps. The input holds a real
// samples at 0 .. a - 1 and n margin samples on either side; the output receives b samples. With
// weights (a mask row with the same margins) the taps are weighted by them and the sum
// normalised. Uncovered ends repeat the margins.
void ShiftRowResampled(const float* input, const float* weights, std::int32_t a, std::int32_t b, float c,
                       float* output, ResampleKernel kernel, std::int32_t n);
// The same on one column: input sample j is inputRows[j][inputColumn] (rows -n .. a + n - 1 must
// be valid), output m goes to outputRows[m][outputColumn].
void ShiftColumnResampled(const float* const* inputRows, const float* const* weightRows, std::int32_t a,
                          std::int32_t b, float c, std::int32_t inputColumn, std::int32_t outputColumn,
                          float* const* outputRows, ResampleKernel kernel, std::int32_t n);

// Writes channel `channel` of `input` (one float a pixel) into row y of the picture at `step`
// samples a pixel: 8-bit and 16-bit samples scaled by 256 or 65536 and clamped (NaN gives 0).
void WriteChannelFromFloats(const float* input, std::int32_t y, std::int32_t step, std::int32_t channel,
                            PIC& picture);

// The n margin rows at the top and the bottom of a float grey picture: the value (edge mode 1)
// or copies of the nearest real row (edge mode 0).
void FillMarginRows(std::int32_t n, std::int32_t edgeMode, float value, PIC& picture);
// The same for the n margin columns on the left and the right of every row.
void FillMarginColumns(std::int32_t n, std::int32_t edgeMode, float value, PIC& picture);

// The sizes a rotation by the angle gives a w x h picture: the first sheared rows and the result.
struct ShearRotationSizes
{
    float sine;
    float tangent;
    std::int32_t firstWidth;
    std::int32_t width;
    std::int32_t height;
};
ShearRotationSizes ComputeShearRotationSizes(std::int32_t w, std::int32_t h, double angle);

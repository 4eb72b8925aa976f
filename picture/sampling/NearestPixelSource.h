#pragma once
// Two small companions of the pixel sampler. NearestPixelSource answers a position with the
// picture pixel (and mask value) under it, with the calling shape of a sample function, so that a
// distortion can switch between smooth and nearest sampling. The weighted interpolation functions
// interpolate one channel at a fractional position between two columns and two rows, optionally
// weighting each value by a second plane (an alpha plane).

#include "colour/value/GSColor.h"
#include "foundation/containers/GSTPoint.h"
#include "picture/core/PIC.h"

#include <cstdint>

class NearestPixelSource
{
public:
    // Binds the picture and the mask (a one-channel picture of the same size and depth, or null) and
    // stores the outside colour (already in the picture's colour model) in the picture's depth. With
    // a mask the outside is 0, so that the mask value outside the picture is 0. A picture without
    // pixels, or one the source cannot read (bitmaps, more than 5 channels), leaves every position
    // outside.
    void Setup(const PIC& picture, const PIC* mask, const GSColor& outside);
    // The pixel whose area holds the position (no half-pixel shift) into pixel, and its mask value
    // into mask when that is not null and the source has a mask. Outside the picture: with a mask
    // output and a mask, the mask value becomes 0 and the pixel is left as it was; otherwise the
    // pixel becomes the outside values.
    void Sample(GSTPoint<float> position, void* pixel, void* mask) const;

    std::int32_t channels = 0;
    std::int32_t bytesPerChannel = 1;
    float width = 0.0f;
    float height = 0.0f;
    PICReader picture;
    PICReader maskReader;

private:
    std::int32_t m_pixelBytes = 0;
    std::uint8_t* const* m_rows = nullptr;
    std::uint8_t* const* m_maskRows = nullptr;
    // The outside values in the picture's depth (bytes, words or floats), one per channel.
    alignas(8) std::uint8_t m_outside[5 * 4] = {};
};

// One channel at (fx, fy) in [0, 1) between the value at topLeft, its right neighbour (stepRight
// values on) and the row below (stepDown values on). A fraction below 1e-5 reads no neighbour in
// its direction. Without weights the steps are truncated toward zero, (b - a) fx, then between the
// rows by fy. With weights (a plane of the same depth; null for none), each value enters with its
// bilinear weight times its own weight and the result is the weighted mean (integers rounded by
// floor(v + 0.49)); 0 when the weights sum to less than 1e-5.
std::uint8_t InterpolateWeighted8(float fx, float fy, const std::uint8_t* topLeft, std::int32_t stepRight,
                                  std::int32_t stepDown, const std::uint8_t* weights,
                                  std::int32_t weightStepRight, std::int32_t weightStepDown);
std::uint16_t InterpolateWeighted16(float fx, float fy, const std::uint16_t* topLeft, std::int32_t stepRight,
                                    std::int32_t stepDown, const std::uint16_t* weights,
                                    std::int32_t weightStepRight, std::int32_t weightStepDown);
float InterpolateWeightedFloat(float fx, float fy, const float* topLeft, std::int32_t stepRight,
                               std::int32_t stepDown, const float* weights, std::int32_t weightStepRight,
                               std::int32_t weightStepDown);

#pragma once
// GSColorSeparation: converts rows of pixels between RGB and CMYK (8-bit, 16-bit and float
// samples). It holds one colour transform for each direction between an RGB and a CMYK profile and
// uses it when it is valid; otherwise, or when the transform fails, the fixed formulas apply:
//   CMYK to RGB: R = max(0, F - C - K), G = max(0, F - M - K), B = max(0, F - Y - K)
//   RGB to CMYK: K = F - max(R, G, B), C = F - R - K, M = F - G - K, Y = F - B - K
// with F the full value (255, 65535). Rows carry an alpha sample after the colour samples when the
// alpha flag is set; the conversions copy it.
//
// Two process-wide instances: the main one, which takes the standard RGB and CMYK profiles
// whenever the colour settings change (the calibrated pair of the row converter), and the second
// one, which is never given profiles and so always uses the formulas (the plain pair).

#include "colour/icc/GSTransformHandle.h"

#include <cstdint>

class GSICCProfile;

class GSColorSeparation
{
public:
    GSColorSeparation() = default;

    // Forward (RGB to CMYK) and backward transforms between the two profiles, black point by the
    // setting, no proof; with prepare both are built at once.
    void SetProfiles(GSICCProfile* rgbProfile, GSICCProfile* cmykProfile, bool prepare);
    // Takes the standard RGB and CMYK profiles and builds both transforms; without both profiles
    // the transforms stay empty.
    void UseStandardProfiles();
    // Both transforms lose their profiles.
    void ResetTransforms();
    GSTransformHandle GetBackwardTransform() const { return m_backward; }
    // A copy of the forward (RGB to CMYK) transform.
    GSTransformHandle GetForwardTransform() const { return m_forward; }

    // CMYK rows from the first pixel on; source and destination may be the same row.
    void CMYK8ToRGB8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count,
                     std::int16_t alpha) const;
    void CMYK16ToRGB16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t count,
                       std::int16_t alpha) const;
    // Through 16-bit samples in the destination (which must hold count x 4 (5) floats): CMYK clamped
    // to 0..1 and scaled by 65535 (truncated), converted, widened back by the word table.
    void CMYKFloatToRGBFloat(const float* source, float* destination, std::int32_t count,
                             std::int16_t alpha) const;
    // RGB rows from the last pixel to the first; source and destination may be the same row.
    void RGB8ToCMYK8(const std::uint8_t* source, std::uint8_t* destination, std::int32_t count,
                     std::int16_t alpha) const;
    void RGB16ToCMYK16(const std::uint16_t* source, std::uint16_t* destination, std::int32_t count,
                       std::int16_t alpha) const;
    // Through 16-bit samples: RGB clamped to 0..1 and scaled by 65535.49 (truncated).
    void RGBFloatToCMYKFloat(const float* source, float* destination, std::int32_t count,
                             std::int16_t alpha) const;

private:
    GSTransformHandle m_forward;
    GSTransformHandle m_backward;
};

// The main (calibrated) and the second (formula-only) instance.
GSColorSeparation* GetMainSeparation();
GSColorSeparation* GetSecondSeparation();
// The standard CMYK to RGB transform on a single handle (invalid without a standard CMYK profile).
void SetStandardCMYKToRGB(GSTransformHandle& transform);

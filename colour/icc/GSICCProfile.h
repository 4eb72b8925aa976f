#pragma once
// An ICC colour profile, as far as colour values use one: its colour space. Reading, writing,
// creating profiles and transforms between them join this class with colour management.

#include "foundation/object/GSObject.h"

#include <cstdint>

class GSICCProfile : public GSObject
{
    GS_DECLARE_RUNTIME_CLASS(GSICCProfile)

public:
    GSICCProfile() = default;
    // A profile whose header names a colour space signature ('RGB ', 'CMYK', 'GRAY', 'Lab ' ...).
    explicit GSICCProfile(std::uint32_t colorSpace) : m_colorSpace(colorSpace) {}

    // The colour-space signature of the header.
    std::uint32_t GetColorSpace() const { return m_colorSpace; }

private:
    std::uint32_t m_colorSpace = 0;
};

// Colour-space signatures.
constexpr std::uint32_t kICCColorSpaceRGB = 0x52474220;  // 'RGB '
constexpr std::uint32_t kICCColorSpaceCMYK = 0x434D594B; // 'CMYK'
constexpr std::uint32_t kICCColorSpaceGrey = 0x47524159; // 'GRAY'
constexpr std::uint32_t kICCColorSpaceLab = 0x4C616220;  // 'Lab '
constexpr std::uint32_t kICCColorSpaceXYZ = 0x58595A20;  // 'XYZ '

// The colour model of a colour-space signature: 'CMYK' 2, 'GRAY' 0, 'Lab ' 12, 'RGB ' 1, 'XYZ ' 14,
// else -1.
std::int32_t ColorModeFromICCColorSpace(std::uint32_t signature);

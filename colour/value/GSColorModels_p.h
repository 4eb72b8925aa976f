#pragma once
// What the colour value needs of picture types and of the pixel row conversion: the pure type
// functions and the fixed formulas that convert one float pixel between colour models. The
// picture conversion with colour management (working transforms, attached profiles) takes the
// place of ConvertFloatPixel where a transform can be set up.

#include <cstdint>

namespace gs::colour {

// Picture type bits: 16-bit, 32-bit float and 64-bit float samples, and the marker bit.
constexpr std::int32_t kType16Bit = 0x2000;
constexpr std::int32_t kTypeFloat = 0x1000;
constexpr std::int32_t kType64Bit = 0x0800;
constexpr std::int32_t kTypeMarker = 0x4000;

// Negative types unchanged; otherwise the type without the depth and marker bits.
constexpr std::int32_t ColorModelOfType(std::int32_t type)
{
    return type < 0 ? type : type & ~(kType16Bit | kTypeFloat | kType64Bit | kTypeMarker);
}

// Negative types 0; else the depth bits.
constexpr std::int32_t BitDepthFlagsOfType(std::int32_t type)
{
    return type < 0 ? 0 : type & (kType16Bit | kTypeFloat | kType64Bit);
}

// Colour channels of a picture type: 0 for 13, 15 and every code outside the tables.
constexpr int ChannelCountOfType(std::int32_t type)
{
    switch (type) {
    case -8:
        return 1;
    case -15:
    case -16:
        return 2;
    case -24:
        return 3;
    case -32:
    case -64:
        return 4;
    default:
        break;
    }
    if (type < 0)
        return 0;
    std::int32_t model = ColorModelOfType(type);
    switch (model) {
    case 0:
    case 3:
        return 1;
    case 1:
    case 10:
    case 11:
    case 12:
    case 14:
        return 3;
    case 2:
    case 8:
    case 9:
        return 4;
    case 302:
        return 1;
    default:
        break;
    }
    if (model >= 16 && model <= 31)
        return model - 15;
    return 0;
}

// Converts the channels of one float pixel from one colour model to another by the fixed formulas
// (bitmap counts as grey; values 0..1; CMYK values are ink amounts). Pairs without a formula
// (Lab to and from every model but grey, n-channel models) leave the values unchanged. `values`
// holds at least four floats.
void ConvertFloatPixel(std::int32_t fromModel, std::int32_t toModel, float* values);

} // namespace gs::colour

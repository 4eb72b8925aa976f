// Channel selection codes and the clearing of colour under zero alpha.

#include "picture/conversion/GSChannelSelection.h"

#include "pixel/types/GSPictureTypes.h"

namespace {

// Translates between a channel mask, whose extra bit sits at a position that depends on the
// picture type, and a selection code with fixed flag bits. Both directions get the type's extra
// bit n from ExtraMaskBit and use n - 1 as the colour bits. A separate row helper zeroes colour
// samples under zero alpha.
constexpr std::uint32_t kExtraChannelBit = 0x80000000u;
constexpr std::uint32_t kAllColourChannelsBit = 0x40000000u;

// 2 to the power of the channel count (the mask bit of the extra channel).
std::uint32_t ExtraMaskBit(std::int32_t type)
{
    std::int32_t channels = ChannelCountOfType(type);
    // Stopping below 30 channels keeps the extra bit clear of flag bits 30 and 31; other counts
    // give 0.
    return channels >= 0 && channels < 30 ? std::uint32_t{1} << channels : 0;
}

template <class T, class IsZero>
void ClearRow(std::int32_t channels, std::int32_t count, T* row, IsZero isZero)
{
    std::int32_t step = channels + 1;
    for (std::int32_t i = 0; i < count; ++i) {
        T* p = row + static_cast<std::int64_t>(i) * step;
        // Alpha follows the colour samples of its pixel, hence index channels and a step of
        // channels + 1.
        if (isZero(p[channels])) {
            for (std::int32_t k = 0; k < channels; ++k)
                p[k] = T(0);
        }
    }
}

} // namespace

std::int32_t EncodeChannelSelection(std::int32_t type, std::int16_t withAlpha, std::uint32_t channelMask)
{
    std::uint32_t n = ExtraMaskBit(type);
    std::uint32_t colourBits = n - 1;
    std::uint32_t extra = (channelMask & n) ? kExtraChannelBit : 0;
    std::uint32_t code;
    // With three channels n is 8, so mask 0xF with alpha gives 0xC0000000 and mask 0x5 gives 5.
    // Without alpha, a full colour selection sets bit 31 whatever the mask says.
    if ((channelMask & colourBits) == colourBits)
        code = withAlpha ? (extra | kAllColourChannelsBit) : (kExtraChannelBit | kAllColourChannelsBit);
    else
        code = (channelMask & colourBits) | extra;
    return static_cast<std::int32_t>(code);
}

std::uint32_t DecodeChannelSelection(std::int32_t type, std::int16_t withAlpha, std::int32_t code)
{
    std::uint32_t n = ExtraMaskBit(type);
    std::uint32_t bits = static_cast<std::uint32_t>(code);
    // Bit 31 is the sign bit, so a negative code selects the extra channel, but only if withAlpha
    // is set.
    std::uint32_t mask = (code < 0 && withAlpha) ? n : 0;
    mask |= (bits & kAllColourChannelsBit) ? n - 1 : (bits & (n - 1));
    return mask;
}

void ClearColourWhereAlphaIsZero(std::int32_t type, std::int32_t count, void* row)
{
    if (type == kPicTypeBitmap)
        return;
    std::int32_t channels = ChannelCountOfType(type);
    if (Is16BitType(type))
        ClearRow(channels, count, static_cast<std::uint16_t*>(row), [](std::uint16_t a) { return a == 0; });
    else if (IsFloatType(type))
        ClearRow(channels, count, static_cast<float*>(row), [](float a) { return a == 0.0f || a != a; });
    else if (BitDepthFlagsOfType(type) == 0)
        ClearRow(channels, count, static_cast<std::uint8_t*>(row), [](std::uint8_t a) { return a == 0; });
}

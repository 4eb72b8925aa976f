#pragma once
// Channel selections and row helpers of the channel operations.
//
// A channel selection code (int32) names the channels an operation works on: bit 31 the extra
// (alpha or mask) channel, bit 30 all colour channels, otherwise bit i colour channel i. The
// matching channel mask has bit i for colour channel i and bit channels(type) for the extra
// channel.

#include <cstdint>

// The code of a channel mask of a picture type.
std::int32_t EncodeChannelSelection(std::int32_t type, std::int16_t withAlpha, std::uint32_t channelMask);
// The channel mask of a code.
std::uint32_t DecodeChannelSelection(std::int32_t type, std::int16_t withAlpha, std::int32_t code);

// A row of count pixels of channels(type) colour samples and one alpha sample each: the colour
// samples of every pixel whose alpha is 0 (float: 0 or NaN) become 0. 8-bit, 16-bit and float
// rows; other depths are left alone.
void ClearColourWhereAlphaIsZero(std::int32_t type, std::int32_t count, void* row);

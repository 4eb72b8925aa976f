#pragma once
// Row helpers of picture flips and rotation (the operations themselves are PIC members).

#include <cstdint>

// Reverse the order of count pixels of n samples each (8-bit, 16-bit and 32-bit samples; float
// samples move as 32-bit words): pixel i and pixel count - 1 - i change places for i below
// count / 2, the samples keeping their order inside a pixel.
void ReverseRow8(std::uint8_t* row, std::int32_t count, std::int32_t n);
void ReverseRow16(std::uint16_t* row, std::int32_t count, std::int32_t n);
void ReverseRow32(std::uint32_t* row, std::int32_t count, std::int32_t n);

#pragma once
// Row kernels that join a colour row with a one-channel mask row into pixels with one more sample
// (the mask sample after the colour samples), and split such pixels again. Samples are bytes,
// 16-bit values or 32-bit values (floats are moved as their bits).

#include <cstdint>

// out pixel i = the channels colour samples of pixel i, then mask sample i. Works from the last
// pixel to the first, so that out may begin where the colour row begins (it is the longer row).
void InterleaveMask8(std::int32_t channels, std::int32_t n, const std::uint8_t* colour,
                     const std::uint8_t* mask, std::uint8_t* out);
void InterleaveMask16(std::int32_t channels, std::int32_t n, const std::uint16_t* colour,
                      const std::uint16_t* mask, std::uint16_t* out);
void InterleaveMask32(std::int32_t channels, std::int32_t n, const std::uint32_t* colour,
                      const std::uint32_t* mask, std::uint32_t* out);

// The inverse, from the first pixel to the last: each source pixel holds channels + 1 samples,
// the mask sample first when bit 0 of maskFirst is set, else last.
void SplitMask8(std::int32_t channels, std::int32_t n, const std::uint8_t* source, std::uint8_t* colour,
                std::uint8_t* mask, std::int32_t maskFirst);
void SplitMask16(std::int32_t channels, std::int32_t n, const std::uint16_t* source, std::uint16_t* colour,
                 std::uint16_t* mask, std::int32_t maskFirst);
void SplitMask32(std::int32_t channels, std::int32_t n, const std::uint32_t* source, std::uint32_t* colour,
                 std::uint32_t* mask, std::int32_t maskFirst);

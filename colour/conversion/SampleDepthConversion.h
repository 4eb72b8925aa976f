#pragma once
// Sample depth conversion: 8-bit, 16-bit and 32-bit float samples into each other, whole rows at a
// time, without touching the colour model, and the copy of one channel between rows whose pixels
// have different sample counts.
//
// Formulas:
//   8 to 16       v x 257 (0 -> 0, 255 -> 65535)
//   16 to 8       v >> 8 (truncation; 0x80FF -> 0x80)
//   8 to float    v / 255 (ByteToUnitTable)
//   16 to float   v / 65535 (WordToUnitTable)
//   float to 16   f x 65535 rounded to the nearest integer (halves up), clamped to 0..65535, NaN 0.
//                 Every 16-bit value survives 16 -> float -> 16 unchanged.
//   float to 8    the integer part of f x 256, clamped to 0..255, NaN 0. One formula for every
//                 row, whatever its alignment or length and whichever instruction set runs it, so
//                 that bands and tiles of one picture agree.
//
// Walk directions: the widening routines (8 to 16, 8 to float, 16 to float) run from the last
// sample to the first, so a row may be widened in place inside a buffer large enough for the wider
// samples; the narrowing routines run from the first sample to the last. Nothing allocates.

#include <cstdint>

// Converts count x channels(sourceType) samples from the depth of the source type to the depth of
// the destination type (the colour model and channel count are the source's). Negative types count
// as 8-bit. Pairs from or to the 64-bit depth leave the destination unchanged; a copy onto the same
// row is skipped.
void ConvertRowDepth(std::int32_t sourceType, const void* source, std::int32_t destinationType,
                     void* destination, std::int32_t count);

void WidenRow8To16(const std::uint8_t* source, std::uint16_t* destination, std::int32_t n);
void NarrowRow16To8(const std::uint16_t* source, std::uint8_t* destination, std::int32_t n);
void ByteRowToFloat(const std::uint8_t* source, float* destination, std::int32_t n);
void WordRowToFloat(const std::uint16_t* source, float* destination, std::int32_t n);
void FloatRowTo16(const float* source, std::uint16_t* destination, std::int32_t n);
void FloatRowTo8(const float* source, std::uint8_t* destination, std::int32_t n);

// Copies n single samples of the type's depth (64-bit, float, 16-bit, else bytes), reading every
// sourceStep samples and writing every destinationStep samples. Both steps 1: one block copy.
// A source step smaller than the destination step copies from the last sample to the first (a
// channel can be spread out in place), otherwise from the first to the last (gathered in place).
void CopyChannelStrided(std::int32_t type, std::int32_t n, const void* source, std::int32_t sourceStep,
                        void* destination, std::int32_t destinationStep);

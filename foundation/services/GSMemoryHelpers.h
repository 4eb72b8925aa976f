#pragma once
// Fill, copy, compare and invert helpers for pixel buffers. Counts are numbers of elements. Pure
// functions, used from worker threads as well.

#include <cstdint>

void FillBytes(void* buffer, std::uint8_t value, std::int64_t count);
void Fill16(std::uint16_t* buffer, std::uint16_t value, std::int64_t count);
void Fill32(std::uint32_t* buffer, std::uint32_t value, std::int64_t count);
void FillFloats(float* buffer, float value, std::int64_t count);
void FillDoubles(double* buffer, double value, std::int64_t count);
void Copy16(std::uint16_t* to, const std::uint16_t* from, std::int64_t count);
void Copy32(std::uint32_t* to, const std::uint32_t* from, std::int64_t count);
// Byte-wise comparison of the two blocks, as memcmp: below 0, 0 or above 0.
int Compare32(const std::uint32_t* a, const std::uint32_t* b, std::int64_t count);
// Bitwise not in place; InvertBytes answers the buffer.
void* InvertBytes(void* buffer, std::int64_t count);
void Invert16(std::uint16_t* buffer, std::int64_t count);
void Invert32(std::uint32_t* buffer, std::int64_t count);
// v becomes 1 - v.
void InvertFloats(float* buffer, std::int64_t count);

#pragma once
// The oversampling factors of antialiased drawing. Quality 1 oversamples 16 x 16; quality -1 by
// the screen factors, a preference (4 x 4 at start) that the layer preferences page sets, both
// together; every other quality draws without oversampling.

#include <cstdint>

std::int32_t GetScreenOversamplingX();
std::int32_t GetScreenOversamplingY();
// Store a factor (a power of two from 1 to 16; other values are refused with 1) and, when it
// changed, ask the application to redraw all documents.
[[nodiscard]] std::uint16_t SetScreenOversamplingX(std::int32_t factor);
[[nodiscard]] std::uint16_t SetScreenOversamplingY(std::int32_t factor);

std::int32_t GetQualityOversamplingX(std::int32_t quality);
std::int32_t GetQualityOversamplingY(std::int32_t quality);

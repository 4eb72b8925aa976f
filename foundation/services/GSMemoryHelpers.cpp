// Pixel buffer helpers: plain loops the compiler vectorises.

#include "foundation/services/GSMemoryHelpers.h"

#include <cstring>

// Fills, copies, compares and inverts runs of pixel elements held in buffers the caller owns. Byte
// fills, copies and comparison go to the C library, and the rest are element loops. A zero or
// negative count leaves the buffers untouched, and the comparison then answers 0.
void FillBytes(void* buffer, std::uint8_t value, std::int64_t count)
{
    // The test must precede the cast: a negative count would become a huge size_t.
    if (count > 0)
        std::memset(buffer, value, static_cast<std::size_t>(count));
}

void Fill16(std::uint16_t* buffer, std::uint16_t value, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = value;
}

void Fill32(std::uint32_t* buffer, std::uint32_t value, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = value;
}

void FillFloats(float* buffer, float value, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = value;
}

void FillDoubles(double* buffer, double value, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = value;
}

void Copy16(std::uint16_t* to, const std::uint16_t* from, std::int64_t count)
{
    // memmove lets the two ranges overlap, so pixels can be shifted within one buffer.
    if (count > 0)
        std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(std::uint16_t));
}

void Copy32(std::uint32_t* to, const std::uint32_t* from, std::int64_t count)
{
    if (count > 0)
        std::memmove(to, from, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
}

int Compare32(const std::uint32_t* a, const std::uint32_t* b, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // The sign follows memory bytes, not numeric order: on a little-endian machine 256 sorts below
    // 1.
    return std::memcmp(a, b, static_cast<std::size_t>(count) * sizeof(std::uint32_t));
}

void* InvertBytes(void* buffer, std::int64_t count)
{
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::int64_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(~bytes[i]);
    return buffer;
}

void Invert16(std::uint16_t* buffer, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = static_cast<std::uint16_t>(~buffer[i]);
}

void Invert32(std::uint32_t* buffer, std::int64_t count)
{
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = ~buffer[i];
}

void InvertFloats(float* buffer, std::int64_t count)
{
    // Nothing is clamped: 1.25 becomes -0.25.
    for (std::int64_t i = 0; i < count; ++i)
        buffer[i] = 1.0f - buffer[i];
}

// The row loops of the pixel surface, written so that the compiler vectorises them.

#include "platform/window/core/PixelSurface.h"

namespace platform {

namespace {

// Premultiplied source over: t = s + t * (255 - sa) / 255, per channel, rounded.
inline std::uint32_t Over(std::uint32_t s, std::uint32_t t)
{
    std::uint32_t inverse = 255u - (s >> 24);
    std::uint32_t rb = (t & 0x00FF00FFu) * inverse + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t ag = ((t >> 8) & 0x00FF00FFu) * inverse + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
    return s + (rb | ag);
}

} // namespace

void FillRow(std::uint32_t* row, std::int32_t count, std::uint32_t color)
{
    for (std::int32_t i = 0; i < count; ++i)
        row[i] = color;
}

void InvertRow(std::uint32_t* row, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        // Premultiplied: each colour channel c becomes a - c, so that the result stays valid.
        std::uint32_t p = row[i];
        std::uint32_t a = p >> 24;
        std::uint32_t b = a - (p & 0xFF);
        std::uint32_t g = a - ((p >> 8) & 0xFF);
        std::uint32_t r = a - ((p >> 16) & 0xFF);
        row[i] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
}

void ScaleRowCopy(std::uint32_t* target, std::int32_t count, const std::uint32_t* source, std::int64_t start,
                  std::int64_t step)
{
    for (std::int32_t i = 0; i < count; ++i)
        target[i] = source[(start + i * step) >> 16];
}

void ScaleRowOver(std::uint32_t* target, std::int32_t count, const std::uint32_t* source, std::int64_t start,
                  std::int64_t step)
{
    for (std::int32_t i = 0; i < count; ++i)
        target[i] = Over(source[(start + i * step) >> 16], target[i]);
}

void CopyRowOver(std::uint32_t* target, std::int32_t count, const std::uint32_t* source)
{
    for (std::int32_t i = 0; i < count; ++i)
        target[i] = Over(source[i], target[i]);
}

} // namespace platform

#pragma once
// Composition of pixels in a picture type's own layout through the raster operation of its sample
// depth. The type decides the entry (bytes; 16-bit samples, those of the 64-bit screen layout
// included; floats), the flags that describe its pixels to the operation (ROPFlagLab for Lab,
// ROPFlagBGR for the blue-first screen layouts), and how pixels of three colours and a fourth
// sample (the 32-bit and 64-bit screen layouts, RGB with a fourth sample) are composed: outside
// copy and normal, their colour as three components and the fourth sample as normal mode does, so
// that the colour-space modes never read them as CMYK. Bitmaps and 64-bit float pixels have no
// such composition (CanComposePixelsOfType is false).
//
// The arguments are those of the raster operation entries (GSRasterOperation.h), with rows of the
// type's samples as untyped pointers; the mode word's own flags stay as given.

#include <cstdint>

bool CanComposePixelsOfType(std::int32_t type);

// ROPFlagLab for Lab types, ROPFlagBGR for -24, -32 and -64; 0 for the others.
std::uint32_t ROPPixelFlagsOfType(std::int32_t type);

void ComposePixelsOfType(std::int32_t type, std::int32_t channels, const void* src, const void* srcAlpha,
                         std::int32_t srcStep, std::int32_t srcAlphaStep, void* dst, void* dstAlpha,
                         std::int32_t dstStep, std::int32_t dstAlphaStep, bool writeAlpha, std::int32_t count,
                         float opacity, std::uint32_t mode);

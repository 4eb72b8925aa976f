#pragma once
// The process-wide cache of off-screen paint buffers, one picture per picture type, which only
// ever grows, so that steady painting allocates nothing; and the pixel-grid colour.

#include "colour/value/GSColor.h"

#include <cstdint>

class PIC;

// The buffer for painting a screen picture of this size (plus the margin on every side) in the
// type: the screen picture itself for the screen type on a screen of more than 23 bits unless
// forced; else the cached picture of the type (3 shares the entry of 0), made larger when needed.
// Null when there is no screen picture or the buffer could not be made.
PIC* GetCachedBuffer(PIC* screen, std::int32_t type, bool force, std::int32_t margin);
// The cached buffer, unless another holder shares its pixels: then the caller's private picture,
// (re)made at the screen picture's size plus the margin on every side. Null when neither can be
// had.
PIC* GetPrivateCachedBuffer(PIC* screen, std::int32_t type, bool force, std::int32_t margin,
                            PIC& privatePicture);
// The number of types the cache holds.
std::int32_t GetCachedBufferCount();

// The pixel-grid colour (setting "PixelGridColor"; an opaque grey of level 171 by default).
GSColor GetPixelGridColor();
void SetPixelGridColor(const GSColor& colour);

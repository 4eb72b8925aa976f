// Interleaving a colour row with a mask row into pixels with one more sample, and splitting them.

#include "colour/conversion/GSMaskInterleave.h"

namespace {

// From the last pixel to the first: the out row may begin where the colour row begins.
template <int C, class T> void InterleaveFixed(std::int32_t n, const T* colour, const T* mask, T* out)
{
    // With C = 3, n = 2 and out == colour, pixel 1 moves from samples 3..5 to 4..7 before pixel 0
    // fills 0..3. Forwards, pixel 0 would put its mask into sample 3, which pixel 1 has yet to
    // read.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        T m = mask[i];
        // The whole pixel is read into s before the first write, because in a shared row the first
        // pixels overlap their own colour samples.
        T s[C];
        for (int k = 0; k < C; ++k)
            s[k] = colour[static_cast<std::int64_t>(i) * C + k];
        T* p = out + static_cast<std::int64_t>(i) * (C + 1);
        for (int k = 0; k < C; ++k)
            p[k] = s[k];
        p[C] = m;
    }
}

// Picks a loop with a compile-time channel count for 1, 3 and 4 channels; other counts take the
// general loop, which gives the same layout.
template <class T>
void Interleave(std::int32_t channels, std::int32_t n, const T* colour, const T* mask, T* out)
{
    switch (channels) {
    case 1:
        InterleaveFixed<1>(n, colour, mask, out);
        return;
    case 3:
        InterleaveFixed<3>(n, colour, mask, out);
        return;
    case 4:
        InterleaveFixed<4>(n, colour, mask, out);
        return;
    default:
        break;
    }
    for (std::int32_t i = n - 1; i >= 0; --i) {
        T m = mask[i];
        const T* s = colour + static_cast<std::int64_t>(i) * channels;
        T* p = out + static_cast<std::int64_t>(i) * (channels + 1);
        // Within one pixel the out samples lie at or after the colour samples: copy from the end.
        for (std::int32_t k = channels - 1; k >= 0; --k)
            p[k] = s[k];
        p[channels] = m;
    }
}

template <class T>
void Split(std::int32_t channels, std::int32_t n, const T* source, T* colour, T* mask, std::int32_t maskFirst)
{
    std::int32_t step = channels + 1;
    // Just bit 0 counts, so 2 acts like 0. With three channels, a set bit takes the mask from p[0]
    // and colour from p[1..3]; a clear bit takes colour from p[0..2] and the mask from p[3].
    std::int32_t colourStart = (maskFirst & 1) ? 1 : 0;
    std::int32_t maskIndex = (maskFirst & 1) ? 0 : channels;
    for (std::int32_t i = 0; i < n; ++i) {
        const T* p = source + static_cast<std::int64_t>(i) * step;
        // Read before the colour is written: when colour is the source row and the mask comes
        // first, c[0] of pixel 0 lands on the mask sample. Going forwards, pixel i is written at i
        // * channels, not beyond its source at i * step, so unread pixels stay whole.
        T m = p[maskIndex];
        T* c = colour + static_cast<std::int64_t>(i) * channels;
        for (std::int32_t k = 0; k < channels; ++k)
            c[k] = p[colourStart + k];
        mask[i] = m;
    }
}

} // namespace

void InterleaveMask8(std::int32_t channels, std::int32_t n, const std::uint8_t* colour,
                     const std::uint8_t* mask, std::uint8_t* out)
{
    Interleave(channels, n, colour, mask, out);
}

void InterleaveMask16(std::int32_t channels, std::int32_t n, const std::uint16_t* colour,
                      const std::uint16_t* mask, std::uint16_t* out)
{
    Interleave(channels, n, colour, mask, out);
}

void InterleaveMask32(std::int32_t channels, std::int32_t n, const std::uint32_t* colour,
                      const std::uint32_t* mask, std::uint32_t* out)
{
    Interleave(channels, n, colour, mask, out);
}

void SplitMask8(std::int32_t channels, std::int32_t n, const std::uint8_t* source, std::uint8_t* colour,
                std::uint8_t* mask, std::int32_t maskFirst)
{
    Split(channels, n, source, colour, mask, maskFirst);
}

void SplitMask16(std::int32_t channels, std::int32_t n, const std::uint16_t* source, std::uint16_t* colour,
                 std::uint16_t* mask, std::int32_t maskFirst)
{
    Split(channels, n, source, colour, mask, maskFirst);
}

void SplitMask32(std::int32_t channels, std::int32_t n, const std::uint32_t* source, std::uint32_t* colour,
                 std::uint32_t* mask, std::int32_t maskFirst)
{
    Split(channels, n, source, colour, mask, maskFirst);
}

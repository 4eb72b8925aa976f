// Row kernels of mask multiplication and division. The products divide exactly by 255 and 65535
// with the shift form (x + 1 + (x >> 8)) >> 8, which equals x / 255 for every product of two
// bytes (and likewise with 16 for two 16-bit samples), so that the loops vectorise.

#include "picture/conversion/GSMaskKernels.h"

#include <algorithm>

namespace {

// Multiplies or divides rows of interleaved colour samples in place by a separate mask row holding
// one value per pixel. The exported functions supply the arithmetic for their sample type as a
// lambda, and ApplyPerPixel runs it over n pixels of c channels. Integer results stay within the
// sample range, while float and double results are not limited.
inline std::uint32_t Div255(std::uint32_t x)
{
    // The largest product, 65025, gives (65025 + 1 + 254) >> 8 = 255; 254 gives 0 and 255 gives 1,
    // so the quotient is truncated, not rounded.
    return (x + 1 + (x >> 8)) >> 8;
}

inline std::uint32_t Div65535(std::uint32_t x)
{
    // For 65535 x 65535 the sum is 0xFFFF0000, which still fits 32 bits, and the result is 65535.
    return (x + 1 + (x >> 16)) >> 16;
}

// C is a compile-time constant, so the inner loop has a fixed length the compiler can unroll.
template <int C, class T, class Op> inline void ForEachPixel(std::int32_t n, const T* mask, T* colour, Op op)
{
    for (std::int32_t i = 0; i < n; ++i) {
        T m = mask[i];
        for (int k = 0; k < C; ++k)
            colour[i * C + k] = op(colour[i * C + k], m);
    }
}

// The unrolled forms for 1, 2 and 3 channels and the general loop give the same results.
template <class T, class Op> void ApplyPerPixel(std::int32_t n, std::int32_t c, const T* mask, T* colour, Op op)
{
    switch (c) {
    case 1:
        ForEachPixel<1>(n, mask, colour, op);
        return;
    case 2:
        ForEachPixel<2>(n, mask, colour, op);
        return;
    case 3:
        ForEachPixel<3>(n, mask, colour, op);
        return;
    default:
        for (std::int32_t i = 0; i < n; ++i) {
            T m = mask[i];
            T* p = colour + static_cast<std::int64_t>(i) * c;
            for (std::int32_t k = 0; k < c; ++k)
                p[k] = op(p[k], m);
        }
    }
}

} // namespace

void MultiplyRowByMask8(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour)
{
    ApplyPerPixel(n, c, mask, colour, [](std::uint8_t v, std::uint8_t m) {
        return static_cast<std::uint8_t>(Div255(std::uint32_t{v} * m));
    });
}

void MultiplyRowByMask16(std::int32_t n, std::int32_t c, const std::uint16_t* mask, std::uint16_t* colour)
{
    ApplyPerPixel(n, c, mask, colour, [](std::uint16_t v, std::uint16_t m) {
        return static_cast<std::uint16_t>(Div65535(std::uint32_t{v} * m));
    });
}

void MultiplyRowByMaskFloat(std::int32_t n, std::int32_t c, const float* mask, float* colour)
{
    ApplyPerPixel(n, c, mask, colour, [](float v, float m) { return v * m; });
}

void MultiplyRowByMaskDouble(std::int32_t n, std::int32_t c, const double* mask, double* colour)
{
    ApplyPerPixel(n, c, mask, colour, [](double v, double m) { return v * m; });
}

void DivideRowByMask8(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour)
{
    ApplyPerPixel(n, c, mask, colour, [](std::uint8_t v, std::uint8_t m) {
        if (m == 0)
            return v;
        // Colour larger than its mask is limited: 200 under mask 100 gives 510, stored as 255.
        // Truncation means a round trip can lose a level: 128 times mask 100 is 50, and dividing
        // gives 127.
        return static_cast<std::uint8_t>(std::min<std::uint32_t>(255, std::uint32_t{v} * 255 / m));
    });
}

void DivideRowByMask16(std::int32_t n, std::int32_t c, const std::uint16_t* mask, std::uint16_t* colour)
{
    ApplyPerPixel(n, c, mask, colour, [](std::uint16_t v, std::uint16_t m) {
        // A zero mask has no quotient, so the sample stays as it is.
        if (m == 0)
            return v;
        return static_cast<std::uint16_t>(std::min<std::uint64_t>(65535, std::uint64_t{v} * 65535 / m));
    });
}

namespace {

// One channel: v / m. More channels: v x (1 / m), one reciprocal per pixel.
template <class T> void DivideRowByMaskReal(std::int32_t n, std::int32_t c, const T* mask, T* colour)
{
    if (c == 1) {
        for (std::int32_t i = 0; i < n; ++i) {
            T m = mask[i];
            // False for zero and for NaN, so such mask values leave the colour unchanged; negative
            // masks do divide.
            if (m < 0 || m > 0)
                colour[i] = colour[i] / m;
        }
        return;
    }
    ApplyPerPixel(n, c, mask, colour, [](T v, T m) {
        if (!(m < 0 || m > 0))
            return v;
        // Multiplying by a rounded reciprocal can differ in the last bits from the direct division
        // used for one channel.
        T r = T(1) / m;
        return v * r;
    });
}

} // namespace

void DivideRowByMaskFloat(std::int32_t n, std::int32_t c, const float* mask, float* colour)
{
    DivideRowByMaskReal(n, c, mask, colour);
}

void DivideRowByMaskDouble(std::int32_t n, std::int32_t c, const double* mask, double* colour)
{
    DivideRowByMaskReal(n, c, mask, colour);
}

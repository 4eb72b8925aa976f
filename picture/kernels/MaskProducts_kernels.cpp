// Row kernels of mask products. Division by 255 and 65535 is exact for every product of two
// samples in the shift form (x + 1 + (x >> 8)) >> 8 (and with 16), which vectorises.

#include "picture/kernels/GSMaskProducts.h"

namespace {

// Multiplies two rows of samples element by element, with full scale (255 or 65535) acting as one,
// so the integer quotient is truncated: 128 x 128 = 16384 gives 64. The strided entry points share
// one loop template and differ only in the product passed to it; the plain 8-bit row has its own
// loop.
inline std::uint32_t Div255(std::uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

// The largest product, 65535 x 65535 = 4294836225, plus 1 and 65534 is 4294901760, which still
// fits 32 bits and shifts down to 65535.
inline std::uint32_t Div65535(std::uint32_t x)
{
    return (x + 1 + (x >> 16)) >> 16;
}

inline std::uint8_t Product8(std::uint8_t a, std::uint8_t b)
{
    return static_cast<std::uint8_t>(Div255(std::uint32_t{a} * b));
}

// Widened before multiplying, as 16-bit operands would promote to signed int and overflow.
inline std::uint16_t Product16(std::uint16_t a, std::uint16_t b)
{
    return static_cast<std::uint16_t>(Div65535(std::uint32_t{a} * b));
}

// Strides count samples, not bytes; an input stride of 0 applies one sample to the whole row.
template <class T, class Op>
void Strided(const T* a, const T* b, T* out, std::int64_t count, std::int32_t sa, std::int32_t sb, std::int32_t so,
             Op op)
{
    if (sa == 1 && sb == 1 && so == 1) {
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = op(a[i], b[i]);
        return;
    }
    for (std::int64_t i = 0; i < count; ++i)
        out[i * so] = op(a[i * sa], b[i * sb]);
}

} // namespace

void MultiplyRow8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count)
{
    // Runs from the last sample down, so an output overlapping an input at a higher address
    // overwrites only samples already read.
    for (std::int64_t i = count - 1; i >= 0; --i)
        out[i] = Product8(a[i], b[i]);
}

void MultiplyStrided8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count,
                      std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    Strided(a, b, out, count, strideA, strideB, strideOut, Product8);
}

void MultiplyStrided16(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out, std::int64_t count,
                       std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    Strided(a, b, out, count, strideA, strideB, strideOut, Product16);
}

void MultiplyStrided16Alt(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out, std::int64_t count,
                          std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    MultiplyStrided16(a, b, out, count, strideA, strideB, strideOut);
}

void MultiplyStridedFloat(const float* a, const float* b, float* out, std::int64_t count, std::int32_t strideA,
                          std::int32_t strideB, std::int32_t strideOut)
{
    // Floats are multiplied as they are, with no scaling or clamping.
    Strided(a, b, out, count, strideA, strideB, strideOut, [](float x, float y) { return x * y; });
}

void MultiplyStridedFloatAlt(const float* a, const float* b, float* out, std::int64_t count, std::int32_t strideA,
                             std::int32_t strideB, std::int32_t strideOut)
{
    MultiplyStridedFloat(a, b, out, count, strideA, strideB, strideOut);
}

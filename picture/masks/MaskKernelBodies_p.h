#pragma once
// The bodies of the mask product kernels, compiled once per instruction set (baseline and AVX2):
// each variant file defines QM_KERNEL_SET (baseline, avx2) and includes this header, which puts
// the bodies into the namespace gs::kernels::<set>, so that the copies built with different
// instruction sets keep names of their own. Everything here is inline, so that several files of
// one set may include it. Division by 255 and 65535 uses the shift form (x + 1 + (x >> 8)) >> 8
// (and with 16), which equals x / 255 for every product of two bytes (x / 65535 for two 16-bit
// samples) and vectorises.

#include "picture/masks/MaskKernels_p.h"

#include <cstdint>

#ifndef QM_KERNEL_SET
#error "define QM_KERNEL_SET (the instruction set) before including the kernel bodies"
#endif

namespace gs::kernels::QM_KERNEL_SET {

inline std::uint32_t Div255(std::uint32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

inline std::uint32_t Div65535(std::uint32_t x)
{
    return (x + 1 + (x >> 16)) >> 16;
}

struct Product8
{
    std::uint8_t operator()(std::uint8_t v, std::uint8_t m) const
    {
        return static_cast<std::uint8_t>(Div255(std::uint32_t{v} * m));
    }
};

struct Product16
{
    std::uint16_t operator()(std::uint16_t v, std::uint16_t m) const
    {
        return static_cast<std::uint16_t>(Div65535(std::uint32_t{v} * m));
    }
};

template <class T> struct ProductFloatLike
{
    T operator()(T v, T m) const { return v * m; }
};
using ProductFloat = ProductFloatLike<float>;

template <int C, class T, class Op> inline void MultiplyFixed(std::int32_t n, const T* mask, T* colour)
{
    Op op;
    for (std::int32_t i = 0; i < n; ++i) {
        T m = mask[i];
        for (int k = 0; k < C; ++k)
            colour[i * C + k] = op(colour[i * C + k], m);
    }
}

// Unrolled forms for 1 to 4 channels and a general loop; all give the same results.
template <class T, class Op>
inline void MultiplyByMaskBody(std::int32_t n, std::int32_t c, const T* mask, T* colour)
{
    switch (c) {
    case 1:
        MultiplyFixed<1, T, Op>(n, mask, colour);
        return;
    case 2:
        MultiplyFixed<2, T, Op>(n, mask, colour);
        return;
    case 3:
        MultiplyFixed<3, T, Op>(n, mask, colour);
        return;
    case 4:
        MultiplyFixed<4, T, Op>(n, mask, colour);
        return;
    default: {
        Op op;
        for (std::int32_t i = 0; i < n; ++i) {
            T m = mask[i];
            T* p = colour + static_cast<std::int64_t>(i) * c;
            for (std::int32_t k = 0; k < c; ++k)
                p[k] = op(p[k], m);
        }
    }
    }
}

template <class T, class Op> inline void ProductBody(const T* a, const T* b, T* out, std::int64_t count)
{
    Op op;
    for (std::int64_t i = 0; i < count; ++i)
        out[i] = op(a[i], b[i]);
}

inline MaskKernelTable MakeMaskKernelTable(const char* name)
{
    return MaskKernelTable{
        name,
        MultiplyByMaskBody<std::uint8_t, Product8>,
        MultiplyByMaskBody<std::uint16_t, Product16>,
        MultiplyByMaskBody<float, ProductFloat>,
        ProductBody<std::uint8_t, Product8>,
        ProductBody<std::uint16_t, Product16>,
        ProductBody<float, ProductFloat>,
    };
}

} // namespace gs::kernels::QM_KERNEL_SET

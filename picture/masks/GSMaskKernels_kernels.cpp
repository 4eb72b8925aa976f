// Row kernels of mask multiplication and division. The multiplications run through the kernel
// table chosen for the processor.

#include "picture/masks/GSMaskKernels.h"
#define QM_KERNEL_SET baseline
#include "picture/masks/MaskKernelBodies_p.h"

#include <algorithm>

void MultiplyRowByMask8(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour)
{
    GetMaskKernels().multiplyByMask8(n, c, mask, colour);
}

void MultiplyRowByMask16(std::int32_t n, std::int32_t c, const std::uint16_t* mask, std::uint16_t* colour)
{
    GetMaskKernels().multiplyByMask16(n, c, mask, colour);
}

void MultiplyRowByMaskFloat(std::int32_t n, std::int32_t c, const float* mask, float* colour)
{
    GetMaskKernels().multiplyByMaskFloat(n, c, mask, colour);
}

void MultiplyRowByMaskDouble(std::int32_t n, std::int32_t c, const double* mask, double* colour)
{
    gs::kernels::baseline::MultiplyByMaskBody<double, gs::kernels::baseline::ProductFloatLike<double>>(
        n, c, mask, colour);
}

namespace {

// Pixels whose mask sample is 0 keep their colour.
template <class T>
void DivideIntegerRow(std::int32_t n, std::int32_t c, const T* mask, T* colour, std::uint64_t max)
{
    for (std::int32_t i = 0; i < n; ++i) {
        T m = mask[i];
        if (m == 0)
            continue;
        T* p = colour + static_cast<std::int64_t>(i) * c;
        for (std::int32_t k = 0; k < c; ++k)
            p[k] = static_cast<T>(std::min<std::uint64_t>(max, std::uint64_t{p[k]} * max / m));
    }
}

// One channel: v / m. More channels: v x (1 / m), one reciprocal per pixel. A mask sample that is
// neither below nor above 0 (0 or NaN) leaves the pixel alone.
template <class T> void DivideRealRow(std::int32_t n, std::int32_t c, const T* mask, T* colour)
{
    for (std::int32_t i = 0; i < n; ++i) {
        T m = mask[i];
        if (!(m < 0 || m > 0))
            continue;
        T* p = colour + static_cast<std::int64_t>(i) * c;
        if (c == 1) {
            p[0] = p[0] / m;
            continue;
        }
        T r = T(1) / m;
        for (std::int32_t k = 0; k < c; ++k)
            p[k] = p[k] * r;
    }
}

} // namespace

void DivideRowByMask8(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour)
{
    DivideIntegerRow(n, c, mask, colour, 255);
}

void DivideRowByMask16(std::int32_t n, std::int32_t c, const std::uint16_t* mask, std::uint16_t* colour)
{
    DivideIntegerRow(n, c, mask, colour, 65535);
}

void DivideRowByMaskFloat(std::int32_t n, std::int32_t c, const float* mask, float* colour)
{
    DivideRealRow(n, c, mask, colour);
}

void DivideRowByMaskDouble(std::int32_t n, std::int32_t c, const double* mask, double* colour)
{
    DivideRealRow(n, c, mask, colour);
}

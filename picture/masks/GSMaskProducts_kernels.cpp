// Row kernels of mask products. Contiguous rows go through the mask kernel table chosen for the
// processor; strided rows are multiplied sample by sample with the same exact division.

#include "picture/masks/GSMaskProducts.h"

#define QM_KERNEL_SET baseline
#include "picture/masks/MaskKernelBodies_p.h"

namespace {

using gs::kernels::baseline::Product16;
using gs::kernels::baseline::Product8;
using gs::kernels::baseline::ProductFloat;

// True when out starts inside a source row after its first sample: walking forward would then
// read samples already written.
template <class T> bool OutRunsAhead(const T* source, const T* out, std::int64_t count)
{
    return out > source && out < source + count;
}

template <class T, class Op>
void Strided(const T* a, const T* b, T* out, std::int64_t count, std::int32_t sa, std::int32_t sb,
             std::int32_t so, Op op)
{
    for (std::int64_t i = 0; i < count; ++i)
        out[i * so] = op(a[i * sa], b[i * sb]);
}

} // namespace

void MultiplyRow8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count)
{
    // From the last sample to the first where the rows overlap that way; otherwise the order does
    // not matter and the vector kernel runs.
    if (OutRunsAhead(a, out, count) || OutRunsAhead(b, out, count)) {
        for (std::int64_t i = count - 1; i >= 0; --i)
            out[i] = Product8{}(a[i], b[i]);
        return;
    }
    GetMaskKernels().product8(a, b, out, count);
}

void MultiplyStrided8(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count,
                      std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    if (strideA == 1 && strideB == 1 && strideOut == 1 && !OutRunsAhead(a, out, count) &&
        !OutRunsAhead(b, out, count))
        GetMaskKernels().product8(a, b, out, count);
    else
        Strided(a, b, out, count, strideA, strideB, strideOut, Product8{});
}

void MultiplyStrided16(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out, std::int64_t count,
                       std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    if (strideA == 1 && strideB == 1 && strideOut == 1 && !OutRunsAhead(a, out, count) &&
        !OutRunsAhead(b, out, count))
        GetMaskKernels().product16(a, b, out, count);
    else
        Strided(a, b, out, count, strideA, strideB, strideOut, Product16{});
}

void MultiplyStrided16Alt(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out,
                          std::int64_t count, std::int32_t strideA, std::int32_t strideB,
                          std::int32_t strideOut)
{
    MultiplyStrided16(a, b, out, count, strideA, strideB, strideOut);
}

void MultiplyStridedFloat(const float* a, const float* b, float* out, std::int64_t count,
                          std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    if (strideA == 1 && strideB == 1 && strideOut == 1 && !OutRunsAhead(a, out, count) &&
        !OutRunsAhead(b, out, count))
        GetMaskKernels().productFloat(a, b, out, count);
    else
        Strided(a, b, out, count, strideA, strideB, strideOut, ProductFloat{});
}

void MultiplyStridedFloatAlt(const float* a, const float* b, float* out, std::int64_t count,
                             std::int32_t strideA, std::int32_t strideB, std::int32_t strideOut)
{
    MultiplyStridedFloat(a, b, out, count, strideA, strideB, strideOut);
}

#pragma once
// The mask products that run over whole rows of every picture, as a table of functions with one
// variant per instruction set: the plain scalar reference, the baseline build (x86-64 SSE2,
// vectorised by the compiler at -O3) and an AVX2 build of the same source. The table in use is
// chosen once from the processor's features; every variant gives exactly the results of the
// reference. MultiplyRowByMask8/16/Float and the contiguous products of the mask-product kernels
// call the table; tests and benchmarks reach the variants here.

#include "picture/masks/GSMaskKernels.h"

#include <cstdint>

struct MaskKernelTable
{
    const char* name;
    // n pixels of c colour samples times the mask sample of their pixel: v x m / 255,
    // v x m / 65535 (truncating), v x m.
    void (*multiplyByMask8)(std::int32_t n, std::int32_t c, const std::uint8_t* mask, std::uint8_t* colour);
    void (*multiplyByMask16)(std::int32_t n, std::int32_t c, const std::uint16_t* mask,
                             std::uint16_t* colour);
    void (*multiplyByMaskFloat)(std::int32_t n, std::int32_t c, const float* mask, float* colour);
    // out[i] = a[i] x b[i] with the same rules, from the first sample to the last; out may be a or b.
    void (*product8)(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count);
    void (*product16)(const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out, std::int64_t count);
    void (*productFloat)(const float* a, const float* b, float* out, std::int64_t count);
};

// The table in use: the one SelectMaskKernels chose (SelectPixelKernels does that at start-up for
// every kernel family), or, before any choice, the one the processor's features call for.
const MaskKernelTable& GetMaskKernels();
const MaskKernelTable& GetReferenceMaskKernels();
const MaskKernelTable& GetBaselineMaskKernels();
// Null when the processor lacks AVX2 or FMA.
const MaskKernelTable* GetAVX2MaskKernels();

// The table of each instruction-set build (MaskKernels_kernels.cpp, MaskKernels_avx2.cpp).
namespace gs::kernels::baseline {
const MaskKernelTable& MaskTable();
} // namespace gs::kernels::baseline
namespace gs::kernels::avx2 {
const MaskKernelTable& MaskTable();
} // namespace gs::kernels::avx2

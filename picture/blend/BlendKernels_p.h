#pragma once
// The hot blend kernels as a table of functions with one variant per instruction set: the plain
// scalar reference (one pixel at a time, straight from the formulas), the baseline build (x86-64
// SSE2, vectorised by the compiler at -O3) and an AVX2 build of the same source. The table in use
// is chosen once from the processor's features; every variant gives exactly the results of the
// reference. The raster operation entries (GSRasterOperation.cpp) call the table for the
// separable modes, copy and normal; the other modes are built on top of these.
//
// The kernels receive the call after the dispatch: the mode number after mirroring, the
// destination alpha row already dropped for ROPFlagIgnoreMask, the channel selection already
// resolved, and an opacity that is a finite number (NaN counted as 1).

#include "picture/blend/GSRasterOperation.h"

#include <cstdint>

// One call's arguments, steps counted in samples.
template <class T> struct BlendRow
{
    std::int32_t channels = 0;
    const T* src = nullptr;
    const T* srcAlpha = nullptr;
    std::int32_t srcStep = 0;
    std::int32_t srcAlphaStep = 0;
    T* dst = nullptr;
    T* dstAlpha = nullptr;
    std::int32_t dstStep = 0;
    std::int32_t dstAlphaStep = 0;
    bool writeAlpha = false;
    std::int32_t count = 0;
    float opacity = 1.0f;
};

struct BlendKernelTable
{
    const char* name;
    // A separable mode (IsSeparableBlendMode) on one row of each depth.
    void (*separable8)(std::int32_t mode, const BlendRow<std::uint8_t>& row);
    void (*separable16)(std::int32_t mode, const BlendRow<std::uint16_t>& row);
    void (*separableFloat)(std::int32_t mode, const BlendRow<float>& row);
    // Copy (mode 0) and normal (mode 1).
    void (*copy8)(const BlendRow<std::uint8_t>& row);
    void (*copy16)(const BlendRow<std::uint16_t>& row);
    void (*copyFloat)(const BlendRow<float>& row);
    void (*normal8)(const BlendRow<std::uint8_t>& row);
    void (*normal16)(const BlendRow<std::uint16_t>& row);
    void (*normalFloat)(const BlendRow<float>& row);
};

// The modes composed component by component with a blend value B(s, d): 2, 4-13, 18, 19, 21-26,
// 29, 30 and 31.
constexpr bool IsSeparableBlendMode(std::uint32_t mode)
{
    switch (mode) {
    case 2:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 18:
    case 19:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 29:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

// The table in use: the one SelectBlendKernels chose (SelectPixelKernels does that at start-up for
// every kernel family), or, before any choice, the one the processor's features call for.
const BlendKernelTable& GetBlendKernels();
// Makes the table in use the given one (tests and benchmarks compare the variants through the
// entries); SelectBlendKernels puts the processor's choice back.
void UseBlendKernels(const BlendKernelTable& table);

const BlendKernelTable& GetReferenceBlendKernels();
const BlendKernelTable& GetBaselineBlendKernels();
// Null when the processor lacks AVX2 or FMA.
const BlendKernelTable* GetAVX2BlendKernels();

// The table of each instruction-set build (BlendKernels_kernels.cpp, BlendKernels_avx2.cpp).
namespace gs::kernels::baseline {
const BlendKernelTable& BlendTable();
} // namespace gs::kernels::baseline
namespace gs::kernels::avx2 {
const BlendKernelTable& BlendTable();
} // namespace gs::kernels::avx2

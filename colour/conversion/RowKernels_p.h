#pragma once
// The hottest row kernels of pixel conversion, as a table of functions with one variant per
// instruction set: the plain scalar reference, the baseline build (x86-64 SSE2, vectorised by the
// compiler at -O3) and an AVX2 build of the same source. The table used is chosen once from the
// processor's features; every variant gives exactly the results of the reference.
//
// Every kernel takes a pixel count and accepts source and destination rows that overlap when they
// start at the same address (conversion in place, also into larger samples); rows need no
// alignment.

#include "colour/conversion/RowKernels.h"

#include <bit>
#include <cstdint>

struct RowKernelTable
{
    const char* name;
    // Depth conversion of n samples (the formulas of SampleDepthConversion.h).
    void (*widen8To16)(const std::uint8_t* source, std::uint16_t* destination, std::int64_t n);
    void (*narrow16To8)(const std::uint16_t* source, std::uint8_t* destination, std::int64_t n);
    void (*byteToFloat)(const std::uint8_t* source, float* destination, std::int64_t n);
    void (*wordToFloat)(const std::uint16_t* source, float* destination, std::int64_t n);
    void (*floatTo16)(const float* source, std::uint16_t* destination, std::int64_t n);
    void (*floatTo8)(const float* source, std::uint8_t* destination, std::int64_t n);
    // RGB to grey of n pixels: (77 R + 153 G + 26 B) >> 8, or 0.3 R + 0.59 G + 0.11 B for floats
    // (a NaN grey stored as CanonicalGrey gives it); with alpha 4 samples in, 2 out, the alpha
    // copied.
    void (*rgbToGrey8)(const std::uint8_t* source, std::uint8_t* destination, std::int64_t n, bool alpha);
    void (*rgbToGrey16)(const std::uint16_t* source, std::uint16_t* destination, std::int64_t n, bool alpha);
    void (*rgbToGreyFloat)(const float* source, float* destination, std::int64_t n, bool alpha);
    // Grey to RGB of n pixels: (g, g, g), the alpha copied.
    void (*greyToRGB8)(const std::uint8_t* source, std::uint8_t* destination, std::int64_t n, bool alpha);
    // The first and third byte of every 3-byte (4-byte with alpha) pixel exchanged.
    void (*swapRedBlue8)(const std::uint8_t* source, std::uint8_t* destination, std::int64_t n, bool alpha);
};

// A float grey sample as every variant stores it: NaN as the one quiet NaN 0x7FC00000. Which NaN
// an addition of two NaNs gives depends on the order of its operands, and compilers swap the
// operands of a sum where that suits them (vectorised loops, other optimisation levels); (-inf,
// inf, NaN) would otherwise give 0xFFC00000 in one build and 0x7FC00000 in another. File-local in
// every file that includes it, so that each instruction-set build keeps its own copy.
namespace {
inline float CanonicalGrey(float v)
{
    return v == v ? v : std::bit_cast<float>(0x7FC00000u);
}
} // namespace

// The table in use: the one SelectRowKernels chose (SelectPixelKernels does that at start-up for
// every kernel family), or, before any choice, the one the processor's features call for.
const RowKernelTable& GetRowKernels();

// The variants, for tests and benchmarks.
const RowKernelTable& GetReferenceRowKernels();
const RowKernelTable& GetBaselineRowKernels();
// Null when the processor lacks AVX2 or FMA.
const RowKernelTable* GetAVX2RowKernels();

// The table of each instruction-set build (RowKernels_kernels.cpp, RowKernels_avx2.cpp).
namespace gs::kernels::baseline {
const RowKernelTable& RowTable();
} // namespace gs::kernels::baseline
namespace gs::kernels::avx2 {
const RowKernelTable& RowTable();
} // namespace gs::kernels::avx2

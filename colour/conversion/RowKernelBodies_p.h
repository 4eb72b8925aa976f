#pragma once
// The bodies of the table kernels of RowKernels_p.h, compiled once per instruction set: each
// variant file defines QM_KERNEL_SET (baseline, avx2) and includes this header, which puts the
// bodies into the namespace gs::kernels::<set>, so that the copies built with different
// instruction sets keep names of their own and never merge at link time.
//
// The inner loops take restrict pointers and plain indexing, so that the compiler vectorises them.
// Rows that overlap (conversion in place) go through a small buffer on the stack, block by block,
// in the direction that never overwrites unread samples.

#include "colour/conversion/RowKernels_p.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifndef QM_KERNEL_SET
#error "define QM_KERNEL_SET (the instruction set) before including the kernel bodies"
#endif

namespace gs::kernels::QM_KERNEL_SET {

// 1/255 and about 1/65535 (65537/2^32, exact in float): the factors of ByteToUnitTable and
// WordToUnitTable. A sample times the factor in float equals the table's entry bit for bit.
constexpr float kByteToUnitFactor = 0.003921569f;
constexpr float kWordToUnitFactor = 65537.0f / 4294967296.0f;

// Runs `op` (restrict source, restrict destination, pixel count) over n pixels of IN source and
// OUT destination samples. Overlapping rows (which start at the same address) are converted block
// by block through a stack copy of the source: backwards when the destination pixel is larger,
// forwards otherwise.
template <class S, class D, int IN, int OUT, class Op>
inline void RunPixels(const S* source, D* destination, std::int64_t n, Op op)
{
    if (n <= 0)
        return;
    auto s = reinterpret_cast<std::uintptr_t>(source);
    auto d = reinterpret_cast<std::uintptr_t>(destination);
    std::uintptr_t sEnd = s + static_cast<std::uintptr_t>(n) * IN * sizeof(S);
    std::uintptr_t dEnd = d + static_cast<std::uintptr_t>(n) * OUT * sizeof(D);
    if (sEnd <= d || dEnd <= s) {
        op(source, destination, n);
        return;
    }
    constexpr std::int64_t kBlockSamples = 2048 / sizeof(S) / IN * IN;
    constexpr std::int64_t kBlockPixels = kBlockSamples / IN;
    alignas(32) S buffer[kBlockSamples];
    if (OUT * sizeof(D) > IN * sizeof(S)) {
        std::int64_t i = n;
        while (i > 0) {
            std::int64_t c = std::min(kBlockPixels, i);
            i -= c;
            std::memcpy(buffer, source + i * IN, static_cast<std::size_t>(c) * IN * sizeof(S));
            op(buffer, destination + i * OUT, c);
        }
    } else {
        for (std::int64_t i = 0; i < n;) {
            std::int64_t c = std::min(kBlockPixels, n - i);
            std::memcpy(buffer, source + i * IN, static_cast<std::size_t>(c) * IN * sizeof(S));
            op(buffer, destination + i * OUT, c);
            i += c;
        }
    }
}

// ---- depth conversion ----------------------------------------------------------------------------

inline void Widen8To16Loop(const std::uint8_t* __restrict s, std::uint16_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint16_t>(s[i] * 257);
}

inline void Narrow16To8Loop(const std::uint16_t* __restrict s, std::uint8_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>(s[i] >> 8);
}

inline void ByteToFloatLoop(const std::uint8_t* __restrict s, float* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        d[i] = static_cast<float>(static_cast<std::int32_t>(s[i])) * kByteToUnitFactor;
}

inline void WordToFloatLoop(const std::uint16_t* __restrict s, float* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        d[i] = static_cast<float>(static_cast<std::int32_t>(s[i])) * kWordToUnitFactor;
}

// f x 65535 + 0.5, clamped to 0..65535 (NaN fails the first test and gives 0), truncated: the
// rule of every unit value that becomes a 16-bit sample (a colour's 16-bit components among them).
// It gives back every 16-bit sample from its unit value and agrees with widening bytes (x 257);
// truncating f x 65536 sends the top values (65408 to 65534, and bytes widened through float from
// 254 on) one step up.
inline void FloatTo16Loop(const float* __restrict s, std::uint16_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        float x = s[i] * 65535.0f;
        x = x + 0.5f;
        x = x > 0.0f ? x : 0.0f;
        x = x < 65535.0f ? x : 65535.0f;
        d[i] = static_cast<std::uint16_t>(static_cast<std::int32_t>(x));
    }
}

// f x 256, clamped to 0..255 (NaN gives 0), truncated.
inline void FloatTo8Loop(const float* __restrict s, std::uint8_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        float x = s[i] * 256.0f;
        x = x > 0.0f ? x : 0.0f;
        x = x < 255.0f ? x : 255.0f;
        d[i] = static_cast<std::uint8_t>(static_cast<std::int32_t>(x));
    }
}

void Widen8To16(const std::uint8_t* s, std::uint16_t* d, std::int64_t n)
{
    RunPixels<std::uint8_t, std::uint16_t, 1, 1>(s, d, n, Widen8To16Loop);
}

void Narrow16To8(const std::uint16_t* s, std::uint8_t* d, std::int64_t n)
{
    RunPixels<std::uint16_t, std::uint8_t, 1, 1>(s, d, n, Narrow16To8Loop);
}

void ByteToFloat(const std::uint8_t* s, float* d, std::int64_t n)
{
    RunPixels<std::uint8_t, float, 1, 1>(s, d, n, ByteToFloatLoop);
}

void WordToFloat(const std::uint16_t* s, float* d, std::int64_t n)
{
    RunPixels<std::uint16_t, float, 1, 1>(s, d, n, WordToFloatLoop);
}

void FloatTo16(const float* s, std::uint16_t* d, std::int64_t n)
{
    RunPixels<float, std::uint16_t, 1, 1>(s, d, n, FloatTo16Loop);
}

void FloatTo8(const float* s, std::uint8_t* d, std::int64_t n)
{
    RunPixels<float, std::uint8_t, 1, 1>(s, d, n, FloatTo8Loop);
}

// ---- RGB and grey --------------------------------------------------------------------------------

template <int IN, int OUT>
inline void RGBToGrey8Loop(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint32_t r = s[i * IN], g = s[i * IN + 1], b = s[i * IN + 2];
        d[i * OUT] = static_cast<std::uint8_t>((77 * r + 153 * g + 26 * b) >> 8);
        if constexpr (OUT == 2)
            d[i * OUT + 1] = s[i * IN + 3];
    }
}

template <int IN, int OUT>
inline void RGBToGrey16Loop(const std::uint16_t* __restrict s, std::uint16_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint32_t r = s[i * IN], g = s[i * IN + 1], b = s[i * IN + 2];
        d[i * OUT] = static_cast<std::uint16_t>((77 * r + 153 * g + 26 * b) >> 8);
        if constexpr (OUT == 2)
            d[i * OUT + 1] = s[i * IN + 3];
    }
}

template <int IN, int OUT>
inline void RGBToGreyFloatLoop(const float* __restrict s, float* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        float r = s[i * IN] * 0.3f;
        float g = s[i * IN + 1] * 0.59f;
        float b = s[i * IN + 2] * 0.11f;
        float sum = r + g;
        d[i * OUT] = CanonicalGrey(sum + b);
        if constexpr (OUT == 2)
            d[i * OUT + 1] = s[i * IN + 3];
    }
}

template <int IN, int OUT>
inline void GreyToRGB8Loop(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint8_t g = s[i * IN];
        d[i * OUT] = g;
        d[i * OUT + 1] = g;
        d[i * OUT + 2] = g;
        if constexpr (OUT == 4)
            d[i * OUT + 3] = s[i * IN + 1];
    }
}

template <int N>
inline void SwapRedBlueLoop(const std::uint8_t* __restrict s, std::uint8_t* __restrict d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        d[i * N] = s[i * N + 2];
        d[i * N + 1] = s[i * N + 1];
        d[i * N + 2] = s[i * N];
        if constexpr (N == 4)
            d[i * N + 3] = s[i * N + 3];
    }
}

void RGBToGrey8(const std::uint8_t* s, std::uint8_t* d, std::int64_t n, bool alpha)
{
    if (alpha)
        RunPixels<std::uint8_t, std::uint8_t, 4, 2>(s, d, n, RGBToGrey8Loop<4, 2>);
    else
        RunPixels<std::uint8_t, std::uint8_t, 3, 1>(s, d, n, RGBToGrey8Loop<3, 1>);
}

void RGBToGrey16(const std::uint16_t* s, std::uint16_t* d, std::int64_t n, bool alpha)
{
    if (alpha)
        RunPixels<std::uint16_t, std::uint16_t, 4, 2>(s, d, n, RGBToGrey16Loop<4, 2>);
    else
        RunPixels<std::uint16_t, std::uint16_t, 3, 1>(s, d, n, RGBToGrey16Loop<3, 1>);
}

void RGBToGreyFloat(const float* s, float* d, std::int64_t n, bool alpha)
{
    if (alpha)
        RunPixels<float, float, 4, 2>(s, d, n, RGBToGreyFloatLoop<4, 2>);
    else
        RunPixels<float, float, 3, 1>(s, d, n, RGBToGreyFloatLoop<3, 1>);
}

void GreyToRGB8(const std::uint8_t* s, std::uint8_t* d, std::int64_t n, bool alpha)
{
    if (alpha)
        RunPixels<std::uint8_t, std::uint8_t, 2, 4>(s, d, n, GreyToRGB8Loop<2, 4>);
    else
        RunPixels<std::uint8_t, std::uint8_t, 1, 3>(s, d, n, GreyToRGB8Loop<1, 3>);
}

void SwapRedBlue8(const std::uint8_t* s, std::uint8_t* d, std::int64_t n, bool alpha)
{
    if (alpha)
        RunPixels<std::uint8_t, std::uint8_t, 4, 4>(s, d, n, SwapRedBlueLoop<4>);
    else
        RunPixels<std::uint8_t, std::uint8_t, 3, 3>(s, d, n, SwapRedBlueLoop<3>);
}

RowKernelTable MakeRowKernelTable(const char* name)
{
    return RowKernelTable{name,     Widen8To16, Narrow16To8, ByteToFloat,    WordToFloat, FloatTo16,
                          FloatTo8, RGBToGrey8, RGBToGrey16, RGBToGreyFloat, GreyToRGB8,  SwapRedBlue8};
}

} // namespace gs::kernels::QM_KERNEL_SET

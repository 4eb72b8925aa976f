#pragma once
// The per-sample and per-pixel arithmetic of the blend kernels, written once and used by every
// variant: the scalar reference and the plain dispatch (QM_KERNEL_SET reference) and the
// vectorised instruction-set builds (baseline, avx2) include this header, which puts the
// functions into the namespace gs::kernels::<set> so that copies built with different instruction
// sets never merge at link time. Everything here is inline and branch-free where it sits in inner
// loops (both sides of a choice are computed with safe divisors, then selected), so that the
// compiler can vectorise the loops that call it.
//
// Sample scales: a byte b stands for b / 255, a 16-bit sample v for v / 65535 (the single-precision
// products of ByteToUnitTable and WordToUnitTable, computed here by the same multiplication).
// Unit values go back as trunc(clamp(x, 0, 1) x 255 + 0.49) for bytes and trunc(clamp(x, 0, 1) x
// 65535 + 1/128) for 16-bit samples (the 1/128 absorbs the single-precision rounding, Depth16);
// floats are stored as computed. The clamps send NaN to 0.

#include "foundation/services/GSMathTables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

#ifndef QM_KERNEL_SET
#error "define QM_KERNEL_SET (the instruction set) before including the blend formulas"
#endif

namespace gs::kernels::QM_KERNEL_SET {

// 1/255 and about 1/65535 (65537/2^32, which is the single-precision 1/65535).
constexpr float kByteToUnitFactor = 0.003921569f;
constexpr float kWordToUnitFactor = 65537.0f / 4294967296.0f;

// The unit value of a stored sample through the start-up tables, for the plain code (the
// vectorised bodies multiply by the factors above, which gives the same values).
template <class T> inline float UnitOf(T v)
{
    return UnitOfSample(v);
}

// Limits to 0..top; NaN becomes 0 (std::max(0, NaN) is its first argument). Written with
// std::min and std::max, which the compiler turns into vector minimum and maximum.
inline float ClampTo(float x, float top)
{
    return std::min(top, std::max(0.0f, x));
}

inline float Clamp01(float x)
{
    return ClampTo(x, 1.0f);
}

inline std::int32_t ClampInt(std::int32_t x, std::int32_t top)
{
    return std::min(top, std::max(0, x));
}

// x / 255 for 0 <= x <= 65534 and x / 65535 for 0 <= x < 2^32 - 1, by multiplication and shift.
inline std::int32_t Div255(std::int32_t x)
{
    return (x + 1 + (x >> 8)) >> 8;
}

inline std::int64_t Div65535(std::int64_t x)
{
    return (x + 1 + (x >> 16)) >> 16;
}

// ---- sample depths ----------------------------------------------------------------------------

struct Depth8
{
    using Sample = std::uint8_t;
    static constexpr std::int32_t kTop = 255;
    static constexpr float kTopF = 255.0f;
    // The float paths limit the blend values of dodge, burn, the linear and subtracting modes and
    // vivid light to 0..1 before they are mixed.
    static constexpr bool kLimits = true;
    // Hard mix and wrapping add compare the sum of two samples with full scale: in unit values
    // half a level above 1, so that the single-precision sum decides exactly as the integer sum
    // of the integer path does (the sum of two unit values whose samples add up to 255 may round
    // above 1).
    static constexpr float kSumAboveOne = 1.0f + 0.5f / 255.0f;
    static float Unit(float v) { return v * kByteToUnitFactor; }
    // The stored sample of a unit value, as a float of that integer.
    static float Store(float x)
    {
        return static_cast<float>(static_cast<std::int32_t>(Clamp01(x) * 255.0f + 0.49f));
    }
};

struct Depth16
{
    using Sample = std::uint16_t;
    static constexpr std::int32_t kTop = 65535;
    static constexpr float kTopF = 65535.0f;
    static constexpr bool kLimits = true;
    static constexpr float kSumAboveOne = 1.0f + 0.5f / 65535.0f;
    static float Unit(float v) { return v * kWordToUnitFactor; }
    // Truncated, but a value short of a whole level by no more than the rounding of its single-
    // precision arithmetic (at most one unit in the last place, 1/256 of a level at the top of the
    // range) counts as that level: a sample that only passes through its unit value comes back as
    // it was, and a blend at full weight whose value is a whole level (an inverted sample, the
    // smaller of two) stores exactly that level.
    static constexpr float kLevelTolerance = 1.0f / 128.0f;
    static float Store(float x)
    {
        return static_cast<float>(static_cast<std::int32_t>(Clamp01(x) * 65535.0f + kLevelTolerance));
    }
};

struct DepthFloat
{
    using Sample = float;
    static constexpr bool kLimits = false;
    static constexpr float kSumAboveOne = 1.0f;
    static float Unit(float v) { return v; }
    static float Store(float x) { return x; }
};

// ---- blend values of the separable modes ----------------------------------------------------------

// Calls f with the separable mode number as a compile-time constant (std::integral_constant);
// other numbers do nothing.
template <class F> inline void WithSeparableMode(std::int32_t mode, F&& f)
{
    switch (mode) {
#define QM_BLEND_CASE(m)                                                                                     \
    case m:                                                                                                  \
        f(std::integral_constant<int, m>{});                                                                 \
        return;
        QM_BLEND_CASE(2)
        QM_BLEND_CASE(4)
        QM_BLEND_CASE(5)
        QM_BLEND_CASE(6)
        QM_BLEND_CASE(7)
        QM_BLEND_CASE(8)
        QM_BLEND_CASE(9)
        QM_BLEND_CASE(10)
        QM_BLEND_CASE(11)
        QM_BLEND_CASE(12)
        QM_BLEND_CASE(13)
        QM_BLEND_CASE(18)
        QM_BLEND_CASE(19)
        QM_BLEND_CASE(21)
        QM_BLEND_CASE(22)
        QM_BLEND_CASE(23)
        QM_BLEND_CASE(24)
        QM_BLEND_CASE(25)
        QM_BLEND_CASE(26)
        QM_BLEND_CASE(29)
        QM_BLEND_CASE(30)
        QM_BLEND_CASE(31)
#undef QM_BLEND_CASE
    default:
        return;
    }
}

// B(s, d) on unit values: the formulas of the float reference, limited to 0..1 where the depth
// limits (D::kLimits). Exact comparisons (s = 0, s = 1, d = 0) compare floats exactly.
template <int M, class D> inline float Blend(float s, float d)
{
    constexpr bool L = D::kLimits;
    if constexpr (M == 2) {
        return s * d;
    } else if constexpr (M == 4) {
        return s + d - s * d;
    } else if constexpr (M == 5) {
        const float d2 = 2.0f * d;
        const float upper = (d2 - 1.0f) + s - (d2 - 1.0f) * s;
        return d2 <= 1.0f ? d2 * s : upper;
    } else if constexpr (M == 6) {
        const float s2 = 2.0f * s;
        const float root = std::sqrt(d);
        const float poly = ((16.0f * d - 12.0f) * d + 4.0f) * d;
        const float dd = d > 0.25f ? root : poly;
        const float lower = d - (1.0f - s2) * d * (1.0f - d);
        const float upper = d + (s2 - 1.0f) * (dd - d);
        return s2 <= 1.0f ? lower : upper;
    } else if constexpr (M == 7) {
        const float s2 = 2.0f * s;
        const float upper = (s2 - 1.0f) + d - (s2 - 1.0f) * d;
        return s2 <= 1.0f ? s2 * d : upper;
    } else if constexpr (M == 8) {
        const float den = 1.0f - s;
        float q = d / (den != 0.0f ? den : 1.0f);
        if constexpr (L)
            q = q < 1.0f ? q : 1.0f;
        return d == 0.0f ? 0.0f : s == 1.0f ? 1.0f : q;
    } else if constexpr (M == 9) {
        float q = 1.0f - (1.0f - d) / (s != 0.0f ? s : 1.0f);
        if constexpr (L)
            q = q > 0.0f ? q : 0.0f;
        return s == 0.0f ? 0.0f : q;
    } else if constexpr (M == 10) {
        return s < d ? s : d;
    } else if constexpr (M == 11) {
        return s > d ? s : d;
    } else if constexpr (M == 12) {
        return std::fabs(s - d);
    } else if constexpr (M == 13) {
        return s + d - 2.0f * s * d;
    } else if constexpr (M == 18 || M == 30) {
        const float v = d - s;
        if constexpr (L)
            return v > 0.0f ? v : 0.0f;
        return v;
    } else if constexpr (M == 19) {
        const float v = s + d;
        if constexpr (L)
            return v < 1.0f ? v : 1.0f;
        return v;
    } else if constexpr (M == 21) {
        const float v = d - s + 0.5f;
        if constexpr (L)
            return Clamp01(v);
        return v;
    } else if constexpr (M == 22) {
        const float v = s + d - 1.0f;
        if constexpr (L)
            return v > 0.0f ? v : 0.0f;
        return v;
    } else if constexpr (M == 23) {
        return s + d > D::kSumAboveOne ? 1.0f : 0.0f;
    } else if constexpr (M == 24) {
        const float v = d + 2.0f * s - 1.0f;
        if constexpr (L)
            return s >= 0.5f ? (v < 1.0f ? v : 1.0f) : (v > 0.0f ? v : 0.0f);
        return v;
    } else if constexpr (M == 25) {
        const float s2 = 2.0f * s;
        float burn = 1.0f - (1.0f - d) / (s2 != 0.0f ? s2 : 1.0f);
        const float den = 1.0f - (s2 - 1.0f);
        float dodge = d / (den != 0.0f ? den : 1.0f);
        if constexpr (L) {
            burn = burn > 0.0f ? burn : 0.0f;
            dodge = dodge < 1.0f ? dodge : 1.0f;
        }
        const float lower = s == 0.0f ? 0.0f : burn;
        const float upper = d == 0.0f ? 0.0f : dodge;
        return s == 1.0f ? 1.0f : s < 0.5f ? lower : upper;
    } else if constexpr (M == 26) {
        const float s2 = 2.0f * s;
        const float hi = s2 - 1.0f;
        const float upper = d > hi ? d : hi;
        const float lower = d < s2 ? d : s2;
        return s >= 0.5f ? upper : lower;
    } else if constexpr (M == 29) {
        const float t = s + d;
        return t < 0.0f ? t + 1.0f : t > D::kSumAboveOne ? t - 1.0f : t;
    } else if constexpr (M == 31) {
        const float q = d / (s != 0.0f ? s : 1.0f);
        return s == 0.0f ? 1.0f : q;
    } else {
        static_assert(M == 2, "not a separable blend mode");
        return 0.0f;
    }
}

// ---- integer blend values -----------------------------------------------------------------------

// GSSqrtTable8 and GSSqrtTable16 computed in line: floor(sqrt(unit) x top + 0.49) in single
// precision, bit for bit the start-up tables.
inline std::int32_t Sqrt8(std::int32_t d)
{
    return static_cast<std::int32_t>(std::sqrt(static_cast<float>(d) * kByteToUnitFactor) * 255.0f + 0.49f);
}

inline std::int64_t Sqrt16(std::int64_t d)
{
    return static_cast<std::int64_t>(std::sqrt(static_cast<float>(d) * kWordToUnitFactor) * 65535.0f + 0.49f);
}

// Exact quotient a / b of non-negative integers; b may be 0 where the caller discards the result.
// Below 2^24 a single-precision division rounds the quotient to within less than 1/b, so the
// truncation is exact; 16-bit numerators take double precision for the same reason.
inline std::int32_t Quotient(std::int32_t a, std::int32_t b)
{
    return static_cast<std::int32_t>(static_cast<float>(a) / static_cast<float>(b != 0 ? b : 1));
}

inline std::int64_t Quotient(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<double>(a) / static_cast<double>(b != 0 ? b : 1));
}

// The integer scales: 8-bit in 32-bit arithmetic, 16-bit in signed 64-bit arithmetic (products of
// two samples, and the subtracting modes that go below 0 before they are limited).
struct IntScale8
{
    using Int = std::int32_t;
    static constexpr Int kTop = 255;
    static constexpr Int kHalf = 128;
    static constexpr Int kFull = 256;
    static Int Div(Int x) { return Div255(x); }
    static Int SqrtLevel(Int d) { return Sqrt8(d); }
};

struct IntScale16
{
    using Int = std::int64_t;
    static constexpr Int kTop = 65535;
    static constexpr Int kHalf = 32768;
    static constexpr Int kFull = 65536;
    static Int Div(Int x) { return Div65535(x); }
    static Int SqrtLevel(Int d) { return Sqrt16(d); }
};

// Colour burn, vivid light and divide have no integer path at 16 bits (they take the float path).
template <int M> constexpr bool kHasInt16Path = M != 9 && M != 25 && M != 31;

// Bi(s, d) on samples of the scale; divisions by the top value are exact integer divisions. Where
// a Part's formula tests 2s > 256 (8-bit soft light) the test s >= 128 gives the same value: at
// s = 128 both branches give d.
template <int M, class S> inline typename S::Int BlendInt(typename S::Int s, typename S::Int d)
{
    using Int = typename S::Int;
    constexpr Int top = S::kTop;
    constexpr Int half = S::kHalf;
    constexpr Int full = S::kFull;
    if constexpr (M == 2) {
        return S::Div(s * d);
    } else if constexpr (M == 4) {
        return s + d - S::Div(s * d);
    } else if constexpr (M == 5) {
        const Int d2 = 2 * d - top;
        const Int upper = d2 + s - S::Div(s * (d2 > 0 ? d2 : 0));
        return d >= half ? upper : S::Div(2 * d * s);
    } else if constexpr (M == 6) {
        const Int s2 = 2 * s - full;
        const Int upper = d + S::Div((S::SqrtLevel(d) - d) * (s2 > 0 ? s2 : 0));
        const Int t = (top - d) * (top - 2 * s);
        const Int lower = S::Div(d * (top - S::Div(t > 0 ? t : 0)));
        return s >= half ? upper : lower;
    } else if constexpr (M == 7) {
        const Int s2 = 2 * s - top;
        const Int upper = s2 + d - S::Div(d * (s2 > 0 ? s2 : 0));
        return s >= half ? upper : S::Div(2 * s * d);
    } else if constexpr (M == 8) {
        const Int q = Quotient(d * top, top - s);
        return d == 0 ? 0 : s == top ? top : (q < top ? q : top);
    } else if constexpr (M == 9) {
        const Int q = top - Quotient((top - d) * top, s);
        return s == 0 ? 0 : (q > 0 ? q : 0);
    } else if constexpr (M == 10) {
        return s < d ? s : d;
    } else if constexpr (M == 11) {
        return s > d ? s : d;
    } else if constexpr (M == 12) {
        return s > d ? s - d : d - s;
    } else if constexpr (M == 13) {
        return s + d - 2 * S::Div(s * d);
    } else if constexpr (M == 18 || M == 30) {
        return d > s ? d - s : 0;
    } else if constexpr (M == 19) {
        return s + d < top ? s + d : top;
    } else if constexpr (M == 21) {
        const Int v = d - s + half;
        return v < 0 ? 0 : v > top ? top : v;
    } else if constexpr (M == 22) {
        return s + d > top ? s + d - top : 0;
    } else if constexpr (M == 23) {
        return s + d > top ? top : 0;
    } else if constexpr (M == 24) {
        const Int upper = 2 * s + d - full;
        const Int lower = 2 * s + d - top;
        return s >= half ? (upper < top ? upper : top) : (lower > 0 ? lower : 0);
    } else if constexpr (M == 25) {
        const Int dodge = Quotient(d * top, 2 * top + 1 - 2 * s);
        const Int burn = top - Quotient((top - d) * top, 2 * s);
        const Int upper = d == 0 ? 0 : (dodge < top ? dodge : top);
        const Int lower = s == 0 ? 0 : (burn > 0 ? burn : 0);
        return s >= half ? upper : lower;
    } else if constexpr (M == 26) {
        const Int hi = 2 * s - full;
        const Int upper = hi > d ? hi : d;
        const Int lower = 2 * s < d ? 2 * s : d;
        return s >= half ? upper : lower;
    } else if constexpr (M == 29) {
        return s + d >= full ? s + d - full : s + d;
    } else if constexpr (M == 31) {
        const Int q = Quotient(d * top, s);
        return s == 0 ? top : (q < top ? q : top);
    } else {
        static_assert(M == 2, "not a separable blend mode");
        return 0;
    }
}

// ---- composition ---------------------------------------------------------------------------------

// floor(x) for |x| < 2^31, by truncation and a correction (vectorises without SSE4.1).
inline float FloorF(float x)
{
    const float t = static_cast<float>(static_cast<std::int32_t>(x));
    return t > x ? t - 1.0f : t;
}

// The integer weight of an opacity in 0..1: floor(opacity x 256 + 0.49), 0..256.
inline std::int32_t OpacityWeight256(float opacity)
{
    return static_cast<std::int32_t>(FloorF(opacity * 256.0f + 0.49f));
}

// The 8-bit opacity byte: floor(opacity x 255 + 0.49), 0..255 for opacity in 0..1.
inline std::int32_t OpacityByte(float opacity)
{
    return static_cast<std::int32_t>(FloorF(opacity * 255.0f + 0.49f));
}

// mix(B, d, o) = (B o + d (256 - o)) >> 8.
inline std::int32_t Mix256(std::int32_t b, std::int32_t d, std::int32_t o)
{
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(o) +
                                      static_cast<std::uint32_t>(d) * static_cast<std::uint32_t>(256 - o)) >>
                                     8);
}

// The separable composition over a destination alpha: with e the source weight and ab the
// destination alpha, the composed alpha (limited to 0..1 at 8 and 16 bits) and the colour weight
// w = e / alpha; a composed alpha of 0 (or NaN) leaves the colour (live false).
template <class D> struct AlphaComposite
{
    float alpha;
    float w;
    bool live;
};

template <class D> inline AlphaComposite<D> ComposeAlpha(float e, float ab)
{
    float a = (1.0f - e) * ab + e;
    if constexpr (D::kLimits)
        a = Clamp01(a);
    // Neither 0 nor NaN, in one comparison, so that the loops over blocks of pixels vectorise.
    const bool live = std::fabs(a) > 0.0f;
    return {a, e / (live ? a : 1.0f), live};
}

// The colour of the composition: the blend acts as far as the destination is opaque, the source
// colour itself is laid over its transparent part.
inline float ComposeColour(float b, float s, float d, float ab, float w)
{
    return (b * ab + (1.0f - ab) * s) * w + (1.0f - w) * d;
}

// Without a destination alpha: B e + (1 - e) d.
inline float MixColour(float b, float d, float e)
{
    return b * e + (1.0f - e) * d;
}

// lerp(d, s, w) of the 8-bit copies: d + GSLerpTable[w][s - d], the table's entry floor(p x
// (1/255) + 0.49) in single precision for p = w (s - d), computed in integers as floor((100 p +
// 12495) / 25500): the same value for every p from -65025 to 65025 (the single-precision rounding
// never reaches an integer boundary there), without a branch, so that it vectorises.
inline std::int32_t Lerp8(std::int32_t d, std::int32_t s, std::int32_t w)
{
    // Shifted by 256 x 25500 so that the integer division rounds down for negative products too.
    return d + (100 * (s - d) * w + 12495 + 25500 * 256) / 25500 - 256;
}

// lerp(D, S, w) of the 16-bit copies: D + trunc((S - D) w), the truncation toward zero. A step
// beyond the sample range (extrapolating weights) is limited to it first; the caller limits the
// result.
inline float Lerp16(float d, float s, float w)
{
    const float t = std::max(-65536.0f, std::min(65536.0f, (s - d) * w));
    return d + static_cast<float>(static_cast<std::int32_t>(t));
}

} // namespace gs::kernels::QM_KERNEL_SET

// The choice of the blend kernel variant, and the plain scalar reference that every variant must
// match: one pixel at a time, one component at a time, straight from the formulas.

#define QM_KERNEL_SET reference
#include "picture/blend/BlendFormulas_p.h"
#include "picture/blend/BlendKernels_p.h"

#include <atomic>
#include <type_traits>

namespace gs::kernels::reference {
namespace {

// Ties the row record to the sample type of a depth, so the functions below are chosen by depth
// and not by raw sample type.
template <class D> using Row = BlendRow<typename D::Sample>;

// For integer samples the cast drops the fraction, and a value outside the sample's range would be
// undefined behaviour, so callers pass what D::Store has already prepared.
template <class T> inline T SampleOf(float v)
{
    return static_cast<T>(v);
}

// The step counts samples, not bytes. The index is widened before multiplying so that a long row
// with a large step cannot overflow 32 bits; a step of 0 gives the same sample for every pixel.
template <class T> inline const T& At(const T* row, std::int32_t step, std::int32_t i)
{
    return row[static_cast<std::int64_t>(i) * step];
}

template <class T> inline T& At(T* row, std::int32_t step, std::int32_t i)
{
    return row[static_cast<std::int64_t>(i) * step];
}

// Both ends count as inside. A NaN opacity fails the comparisons and so takes the same branches as
// an opacity outside the range.
bool Inside01(float opacity)
{
    return opacity >= 0.0f && opacity <= 1.0f;
}

// ---- separable modes ------------------------------------------------------------------------------

template <int M, class D> void Separable(const Row<D>& r)
{
    using T = typename D::Sample;
    // A depth without limits has no integer form, so this constant also removes the integer loop
    // at compile time.
    constexpr bool kFloat = !D::kLimits;
    if (r.dstAlpha) {
        for (std::int32_t i = 0; i < r.count; ++i) {
            const float e = r.srcAlpha ? r.opacity * UnitOf(At(r.srcAlpha, r.srcAlphaStep, i)) : r.opacity;
            // A pixel the source does not reach keeps its samples (they would not all survive the
            // way through their unit values at 16 bits).
            if (e == 0.0f)
                continue;
            T& alpha = At(r.dstAlpha, r.dstAlphaStep, i);
            // Taken before the alpha is stored: alpha refers to the row itself, and ComposeColour
            // further down needs the old destination alpha.
            const float ab = UnitOf(alpha);
            const AlphaComposite<D> c = ComposeAlpha<D>(e, ab);
            if (r.writeAlpha)
                alpha = SampleOf<T>(D::Store(c.alpha));
            // By now the composed alpha has been stored if asked for; only the colour of such a
            // pixel is left as it was.
            if (!c.live)
                continue;
            for (std::int32_t k = 0; k < r.channels; ++k) {
                const float s = UnitOf(r.src[static_cast<std::int64_t>(i) * r.srcStep + k]);
                T& dst = r.dst[static_cast<std::int64_t>(i) * r.dstStep + k];
                const float d = UnitOf(dst);
                dst = SampleOf<T>(D::Store(ComposeColour(Blend<M, D>(s, d), s, d, ab, c.w)));
            }
        }
        return;
    }
    // The integer loop needs one weight for the whole row, inside 0..1. A source alpha row or an
    // extrapolating opacity therefore goes through floats, as do 16-bit modes that have no integer
    // formula.
    bool floatPath = kFloat || r.srcAlpha || !Inside01(r.opacity);
    if constexpr (std::is_same_v<D, Depth16>)
        floatPath = floatPath || !kHasInt16Path<M>;
    if (floatPath) {
        for (std::int32_t i = 0; i < r.count; ++i) {
            const float e = r.srcAlpha ? r.opacity * UnitOf(At(r.srcAlpha, r.srcAlphaStep, i)) : r.opacity;
            if (e == 0.0f)
                continue;
            for (std::int32_t k = 0; k < r.channels; ++k) {
                const float s = UnitOf(r.src[static_cast<std::int64_t>(i) * r.srcStep + k]);
                T& dst = r.dst[static_cast<std::int64_t>(i) * r.dstStep + k];
                // The destination sample is both the blend's second input and the value mixed
                // from, so both reads have to come before the store.
                dst = SampleOf<T>(D::Store(MixColour(Blend<M, D>(s, UnitOf(dst)), UnitOf(dst), e)));
            }
        }
        return;
    }
    if constexpr (!kFloat) {
        // Without a source alpha row each pixel has the same weight, so it is converted once,
        // outside the loops.
        const std::int32_t o = OpacityWeight256(r.opacity);
        for (std::int32_t i = 0; i < r.count; ++i) {
            for (std::int32_t k = 0; k < r.channels; ++k) {
                const std::int32_t s = r.src[static_cast<std::int64_t>(i) * r.srcStep + k];
                T& dst = r.dst[static_cast<std::int64_t>(i) * r.dstStep + k];
                std::int32_t b;
                if constexpr (std::is_same_v<D, Depth8>) {
                    b = BlendInt<M, IntScale8>(s, dst);
                } else if constexpr (kHasInt16Path<M>) {
                    b = static_cast<std::int32_t>(BlendInt<M, IntScale16>(s, dst));
                } else {
                    b = 0; // never reached: these modes take the float path
                }
                dst = static_cast<T>(Mix256(b, dst, o));
            }
        }
    }
}

// Turns the run-time mode into a compile-time constant: the lambda receives a type carrying the
// mode, and Separable is instantiated for it. The mode is thus decided once per row and the table
// needs one entry per depth.
template <class D> void SeparableOf(std::int32_t mode, const Row<D>& r)
{
    WithSeparableMode(mode, [&](auto m) { Separable<decltype(m)::value, D>(r); });
}

// ---- copy --------------------------------------------------------------------------------------------

void Copy8(const Row<Depth8>& r)
{
    const bool alphaOut = r.writeAlpha && r.dstAlpha;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const std::uint8_t* s = r.src + static_cast<std::int64_t>(i) * r.srcStep;
        std::uint8_t* d = r.dst + static_cast<std::int64_t>(i) * r.dstStep;
        // A missing source alpha row counts as fully opaque, and this 255 is also what gets
        // written to the alpha row.
        const std::int32_t a = r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, i) : 255;
        if (r.opacity == 1.0f) {
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = r.srcAlpha ? static_cast<std::uint8_t>(Lerp8(d[k], s[k], a)) : s[k];
            if (alphaOut)
                At(r.dstAlpha, r.dstAlphaStep, i) = static_cast<std::uint8_t>(a);
        } else if (Inside01(r.opacity)) {
            const std::int32_t o = OpacityByte(r.opacity);
            // The source alpha scaled by the opacity byte: a = 128 and o = 128 give (128 x 128 +
            // 124) / 255 = 64, so the colour moves about a quarter of the way to the source.
            const std::int32_t w = r.srcAlpha ? Lerp8(0, a, o) : o;
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint8_t>(Lerp8(d[k], s[k], w));
            if (alphaOut) {
                std::uint8_t& b = At(r.dstAlpha, r.dstAlphaStep, i);
                // Moves by o and not by w, because w already contains the source alpha, which is
                // here the target of the move.
                b = static_cast<std::uint8_t>(Lerp8(b, a, o));
            }
        } else {
            // Extrapolating: the colour by opacity x source alpha, the alpha by the opacity alone
            // (as inside 0..1), both rounded as the lerp table rounds.
            const float e = r.srcAlpha ? r.opacity * UnitOf(static_cast<std::uint8_t>(a)) : r.opacity;
            // The floor matters for negative differences. With d = 200, s = 100 and e = 1.5 the
            // step is floor(-149.51) = -150, giving 50, where truncation would give 51. With d =
            // 100, s = 250 the sum 325 is limited to 255.
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint8_t>(ClampInt(
                    d[k] + static_cast<std::int32_t>(FloorF(static_cast<float>(s[k] - d[k]) * e + 0.49f)),
                    255));
            if (alphaOut) {
                std::uint8_t& b = At(r.dstAlpha, r.dstAlphaStep, i);
                b = static_cast<std::uint8_t>(ClampInt(
                    b + static_cast<std::int32_t>(FloorF(static_cast<float>(a - b) * r.opacity + 0.49f)),
                    255));
            }
        }
    }
}

void Copy16(const Row<Depth16>& r)
{
    const bool alphaOut = r.writeAlpha && r.dstAlpha;
    const bool inside = Inside01(r.opacity);
    // Inside 0..1 without a source alpha row and without alpha writing: a 13-bit integer weight.
    const auto w13 = static_cast<std::int32_t>(r.opacity * 8192.0f);
    for (std::int32_t i = 0; i < r.count; ++i) {
        const std::uint16_t* s = r.src + static_cast<std::int64_t>(i) * r.srcStep;
        std::uint16_t* d = r.dst + static_cast<std::int64_t>(i) * r.dstStep;
        // The source alpha is kept in two forms: the whole number is what the alpha row receives
        // or moves toward, the unit value is the weight of the colour.
        const std::int32_t a = r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, i) : 65535;
        const float as = r.srcAlpha ? UnitOf(static_cast<std::uint16_t>(a)) : 1.0f;
        if (r.opacity == 1.0f) {
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = r.srcAlpha ? static_cast<std::uint16_t>(Lerp16(d[k], s[k], as)) : s[k];
            if (alphaOut)
                At(r.dstAlpha, r.dstAlphaStep, i) = static_cast<std::uint16_t>(a);
            continue;
        }
        // Writing alpha also moves the colours from the integer weight to the float lerp, so they
        // may differ slightly with writeAlpha. A variant has to make the same choice to match.
        if (inside && !alphaOut && !r.srcAlpha) {
            // Opacity 1 was handled above, so w13 is at most 8191 and the product fits in 32 bits.
            // The shift rounds down, not toward zero: at opacity 0.5, going from 0 to 3 gives 1,
            // and from 3 to 0 the step is -2, which also gives 1.
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = static_cast<std::uint16_t>(d[k] + (((s[k] - d[k]) * w13) >> 13));
            continue;
        }
        const float m = r.opacity * as;
        // An opacity outside 0..1 can leave the sample range: d = 10000, s = 60000 and m = 1.5
        // give 85000, stored as 65535.
        for (std::int32_t k = 0; k < r.channels; ++k)
            d[k] = static_cast<std::uint16_t>(ClampTo(Lerp16(d[k], s[k], m), 65535.0f));
        if (alphaOut) {
            // The alpha moves toward the source alpha by the opacity alone, at every opacity.
            std::uint16_t& b = At(r.dstAlpha, r.dstAlphaStep, i);
            b = static_cast<std::uint16_t>(ClampTo(Lerp16(b, static_cast<float>(a), r.opacity), 65535.0f));
        }
    }
}

void CopyFloat(const Row<DepthFloat>& r)
{
    const bool alphaOut = r.writeAlpha && r.dstAlpha;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float* s = r.src + static_cast<std::int64_t>(i) * r.srcStep;
        float* d = r.dst + static_cast<std::int64_t>(i) * r.dstStep;
        const float as = r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, i) : 1.0f;
        // A plain copy is more than a shortcut: in the formula below, an infinite or NaN
        // destination times 0 would be NaN and spoil the result.
        if (r.opacity == 1.0f && !r.srcAlpha) {
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = s[k];
        } else {
            const float m = r.opacity * as;
            for (std::int32_t k = 0; k < r.channels; ++k)
                d[k] = (1.0f - m) * d[k] + m * s[k];
        }
        if (alphaOut) {
            float& b = At(r.dstAlpha, r.dstAlphaStep, i);
            // At opacity 1 the source alpha is taken directly, since b + (as - b) can differ from
            // it by rounding.
            b = r.opacity == 1.0f ? as : b + (as - b) * r.opacity;
        }
    }
}

// ---- normal ------------------------------------------------------------------------------------------

// The normal composition over a destination alpha at 8 and 16 bits: e = opacity x source alpha,
// q = (1 - e) x destination alpha, the composed alpha q + e (limited to 0..1 where clampSum is set),
// stored as every composed alpha of the depth is, and each component s e / (q + e) + d q / (q + e)
// plus the offset, truncated. At opacity 1 the 16-bit kernels leave a pixel whose source alpha is
// 0 entirely alone (skipClear).
template <class D> void NormalPixels(const Row<D>& r, float offset, bool clampSum, bool skipClear)
{
    using T = typename D::Sample;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const T as = r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, i) : T(D::kTop);
        // Tests the raw sample before anything is stored, so both the colour and the alpha of the
        // pixel stay bit for bit.
        if (skipClear && as == 0)
            continue;
        const float e = r.srcAlpha ? r.opacity * UnitOf(as) : r.opacity;
        T& alpha = At(r.dstAlpha, r.dstAlphaStep, i);
        // Uses the destination alpha before it is overwritten just below.
        const float q = (1.0f - e) * UnitOf(alpha);
        const float t = clampSum ? Clamp01(q + e) : q + e;
        if (r.writeAlpha)
            alpha = SampleOf<T>(D::Store(t));
        // Guards the divisions that follow. The alpha has already been stored, so only the colour
        // is kept.
        if (t == 0.0f)
            continue;
        // At 8 bits, opacity 0.5 without a source alpha row over alpha 51 (0.2) gives e = 0.5, q =
        // 0.1 and t = 0.6. The weights are then 5/6 and 1/6, so s = 240 over d = 60 becomes 200 +
        // 10 = 210, and the alpha 153.
        const float ks = e / t;
        const float kd = q / t;
        const T* s = r.src + static_cast<std::int64_t>(i) * r.srcStep;
        T* d = r.dst + static_cast<std::int64_t>(i) * r.dstStep;
        for (std::int32_t k = 0; k < r.channels; ++k)
            d[k] = static_cast<T>(
                ClampTo(static_cast<float>(s[k]) * ks + static_cast<float>(d[k]) * kd + offset, D::kTopF));
    }
}

// Normal at 8 bits, one formula for every opacity, the components rounded with 0.49.
void Normal8(const Row<Depth8>& r)
{
    if (!r.dstAlpha) {
        Copy8(r);
        return;
    }
    // Clear source pixels are not skipped here: with e = 0 the weights come out as 0 and 1, and
    // adding 0.49 before truncating returns the same component.
    NormalPixels<Depth8>(r, 0.49f, true, false);
}

// Normal at 16 bits: truncated, the components rounded with 0.49 only where the alpha is written at
// opacity 1 with a source alpha row, or inside 0..1 without one.
void Normal16(const Row<Depth16>& r)
{
    const bool one = r.opacity == 1.0f;
    // A fully opaque source at opacity 1 replaces whatever lies below, so the copy gives the
    // result, including an alpha of 65535 where it is written.
    if (!r.dstAlpha || (one && !r.srcAlpha)) {
        Copy16(r);
        return;
    }
    const bool inside = Inside01(r.opacity);
    // Nothing is to change at opacity 0. Returning here also spares the alpha the way through its
    // unit value, which not every 16-bit sample survives.
    if (!one && inside && !r.srcAlpha && r.writeAlpha && r.opacity == 0.0f)
        return;
    NormalPixels<Depth16>(r, r.writeAlpha && (one || (inside && !r.srcAlpha)) ? 0.49f : 0.0f, false, one);
}

// Follows the same steps as the 16-bit version but limits nothing, so colours and alphas outside
// 0..1 pass through.
void NormalFloat(const Row<DepthFloat>& r)
{
    const bool one = r.opacity == 1.0f;
    if (!r.dstAlpha || (one && !r.srcAlpha)) {
        CopyFloat(r);
        return;
    }
    if (!one && !r.srcAlpha && r.writeAlpha && r.opacity == 0.0f)
        return;
    for (std::int32_t i = 0; i < r.count; ++i) {
        const float as = r.srcAlpha ? At(r.srcAlpha, r.srcAlphaStep, i) : 1.0f;
        if (one && as == 0.0f)
            continue;
        const float e = r.opacity * as;
        float& alpha = At(r.dstAlpha, r.dstAlphaStep, i);
        const float q = (1.0f - e) * alpha;
        const float ao = e + q;
        if (r.writeAlpha)
            alpha = ao;
        // The first test catches a composed alpha of 0. A NaN passes it, because NaN != 0 is true,
        // and is caught by the second test. The alpha has been stored in either case.
        if (!(ao != 0.0f) || ao != ao)
            continue;
        const float* s = r.src + static_cast<std::int64_t>(i) * r.srcStep;
        float* d = r.dst + static_cast<std::int64_t>(i) * r.dstStep;
        // The weighted sum is divided once at the end, unlike NormalPixels, which divides the
        // weights first. The two orders round differently, so a variant must keep this one.
        for (std::int32_t k = 0; k < r.channels; ++k)
            d[k] = (e * s[k] + q * d[k]) / ao;
    }
}

} // namespace

// Built on first use and shared from then on. The entries are matched by position, so their order
// must follow the fields of BlendKernelTable.
const BlendKernelTable& Table()
{
    static const BlendKernelTable table{
        "reference",
        SeparableOf<Depth8>,
        SeparableOf<Depth16>,
        SeparableOf<DepthFloat>,
        Copy8,
        Copy16,
        CopyFloat,
        Normal8,
        Normal16,
        NormalFloat,
    };
    return table;
}

} // namespace gs::kernels::reference

namespace {

// The table in use; null until chosen.
std::atomic<const BlendKernelTable*> g_blendKernels{nullptr};

} // namespace

const BlendKernelTable& GetReferenceBlendKernels()
{
    return gs::kernels::reference::Table();
}

const BlendKernelTable& GetBaselineBlendKernels()
{
    return gs::kernels::baseline::BlendTable();
}

// Returns null where the processor lacks the needed features, so the caller has to test the result
// before using it.
const BlendKernelTable* GetAVX2BlendKernels()
{
    return platform::GetCpuFeatures().HasAVX2Kernels() ? &gs::kernels::avx2::BlendTable() : nullptr;
}

// Replaces any earlier choice. The release store pairs with the acquire load in GetBlendKernels,
// so a thread that sees the pointer also sees the finished table.
void SelectBlendKernels(const platform::CpuFeatures& features)
{
    g_blendKernels.store(features.HasAVX2Kernels() ? &gs::kernels::avx2::BlendTable()
                                                   : &gs::kernels::baseline::BlendTable(),
                         std::memory_order_release);
}

// Keeps the address and makes no copy, so the table must outlive its use by any thread.
void UseBlendKernels(const BlendKernelTable& table)
{
    g_blendKernels.store(&table, std::memory_order_release);
}

// Chooses on first use if nothing was chosen before. Threads that find null at the same time may
// each run the selection, which takes no lock.
const BlendKernelTable& GetBlendKernels()
{
    const BlendKernelTable* table = g_blendKernels.load(std::memory_order_acquire);
    if (!table) {
        SelectBlendKernels(platform::GetCpuFeatures());
        table = g_blendKernels.load(std::memory_order_acquire);
    }
    return *table;
}

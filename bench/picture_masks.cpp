// Mask products on in-memory rows: every kernel variant (scalar reference, baseline SSE2 build,
// AVX2 build) on the same rows, for premultiplying RGB and grey pixels by a mask and multiplying
// two masks.

#include "picture/masks/MaskKernels_p.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kWidth = 4096;
constexpr std::int32_t kRows = 64;

// Returns a pointer because the AVX2 getter can yield null, which callers must test; the other two
// return references, so theirs is never null. Any index besides 0 and 1 selects AVX2.
const MaskKernelTable* VariantOf(int index)
{
    switch (index) {
    case 0:
        return &GetReferenceMaskKernels();
    case 1:
        return &GetBaselineMaskKernels();
    default:
        return GetAVX2MaskKernels();
    }
}

void MultiplyRGB8ByMask(benchmark::State& state)
{
    const MaskKernelTable* k = VariantOf(static_cast<int>(state.range(0)));
    // SkipWithError only marks the run as failed and does not leave the function, so the return
    // must come before k is dereferenced.
    if (!k) {
        state.SkipWithError("AVX2 not available");
        return;
    }
    state.SetLabel(k->name);
    // One mask row serves all 64 colour rows; the colour buffer holds 4096 * 3 * 64 = 786432
    // bytes.
    std::vector<std::uint8_t> mask(kWidth), colour(static_cast<std::size_t>(kWidth) * 3 * kRows);
    for (std::int32_t i = 0; i < kWidth; ++i)
        mask[i] = static_cast<std::uint8_t>(i * 7);
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = static_cast<std::uint8_t>(i * 13);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kRows; ++y)
            k->multiplyByMask8(kWidth, 3, mask.data(),
                               colour.data() + static_cast<std::size_t>(y) * kWidth * 3);
        benchmark::DoNotOptimize(colour.data());
    }
    // An item is a pixel, not a byte: 4096 * 64 = 262144 per iteration, whatever the channel
    // count.
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

void MultiplyGrey16ByMask(benchmark::State& state)
{
    const MaskKernelTable* k = VariantOf(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("AVX2 not available");
        return;
    }
    state.SetLabel(k->name);
    std::vector<std::uint16_t> mask(kWidth), colour(static_cast<std::size_t>(kWidth) * kRows);
    // The cast wraps modulo 65536: i = 3855 gives exactly 65535 and i = 3856 gives 16, so the mask
    // includes full scale.
    for (std::int32_t i = 0; i < kWidth; ++i)
        mask[i] = static_cast<std::uint16_t>(i * 17);
    for (std::size_t i = 0; i < colour.size(); ++i)
        colour[i] = static_cast<std::uint16_t>(i * 13);
    for (auto _ : state) {
        // The row offset counts 16-bit samples, not bytes, as it is added to a uint16_t pointer.
        for (std::int32_t y = 0; y < kRows; ++y)
            k->multiplyByMask16(kWidth, 1, mask.data(), colour.data() + static_cast<std::size_t>(y) * kWidth);
        benchmark::DoNotOptimize(colour.data());
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

void MaskTimesMask8(benchmark::State& state)
{
    const MaskKernelTable* k = VariantOf(static_cast<int>(state.range(0)));
    if (!k) {
        state.SkipWithError("AVX2 not available");
        return;
    }
    state.SetLabel(k->name);
    // Declarators initialise left to right, so a already has its size when b and out use it.
    std::vector<std::uint8_t> a(static_cast<std::size_t>(kWidth) * kRows), b(a.size()), out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(i * 7);
        b[i] = static_cast<std::uint8_t>(i * 11);
    }
    for (auto _ : state) {
        // The buffers have no row structure here, so one call covers all 262144 elements.
        k->product8(a.data(), b.data(), out.data(), static_cast<std::int64_t>(a.size()));
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(a.size()));
}

} // namespace

// DenseRange includes both ends, giving 0, 1 and 2; a new case in VariantOf needs a higher upper
// bound in all three registrations.
BENCHMARK(MultiplyRGB8ByMask)->DenseRange(0, 2);
BENCHMARK(MultiplyGrey16ByMask)->DenseRange(0, 2);
BENCHMARK(MaskTimesMask8)->DenseRange(0, 2);

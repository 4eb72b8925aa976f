// The choice of the mask kernel variant, and the plain scalar reference that every variant must
// match: one sample at a time with ordinary integer division.

#include "picture/masks/MaskKernels_p.h"

#include <atomic>

namespace {

// The table in use; null until chosen.
std::atomic<const MaskKernelTable*> g_maskKernels{nullptr};

// Mask sample i scales the c samples from i * c on: with c = 3, sample 2 scales colour[6] to
// colour[8]. The index is widened to 64 bits before the multiplication so that long rows don't
// overflow it.
template <class T, class Op>
void RefMultiplyByMask(std::int32_t n, std::int32_t c, const T* mask, T* colour, Op op)
{
    for (std::int32_t i = 0; i < n; ++i)
        for (std::int32_t k = 0; k < c; ++k)
            colour[static_cast<std::int64_t>(i) * c + k] =
                op(colour[static_cast<std::int64_t>(i) * c + k], mask[i]);
}

// Truncates: 200 x 128 = 25600, and 25600 / 255 gives 100.
std::uint8_t RefProduct8(std::uint8_t a, std::uint8_t b)
{
    return static_cast<std::uint8_t>(std::uint32_t{a} * b / 255);
}

std::uint16_t RefProduct16(std::uint16_t a, std::uint16_t b)
{
    // The widening to unsigned matters: 65535 x 65535 = 4294836225 fits 32 unsigned bits but would
    // overflow the int that 16-bit operands promote to.
    return static_cast<std::uint16_t>(std::uint32_t{a} * b / 65535);
}

float RefProductFloat(float a, float b)
{
    return a * b;
}

// Filled by position, in the same order as MakeMaskKernelTable: name, the three mask
// multiplications, then the three sample products, each as 8-bit, 16-bit, float.
const MaskKernelTable kReference{
    "reference",
    [](std::int32_t n, std::int32_t c, const std::uint8_t* m, std::uint8_t* v) {
        RefMultiplyByMask(n, c, m, v, RefProduct8);
    },
    [](std::int32_t n, std::int32_t c, const std::uint16_t* m, std::uint16_t* v) {
        RefMultiplyByMask(n, c, m, v, RefProduct16);
    },
    [](std::int32_t n, std::int32_t c, const float* m, float* v) {
        RefMultiplyByMask(n, c, m, v, RefProductFloat);
    },
    [](const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::int64_t count) {
        // Runs forward, so out may equal a or b, but must not start later inside either.
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = RefProduct8(a[i], b[i]);
    },
    [](const std::uint16_t* a, const std::uint16_t* b, std::uint16_t* out, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = RefProduct16(a[i], b[i]);
    },
    [](const float* a, const float* b, float* out, std::int64_t count) {
        for (std::int64_t i = 0; i < count; ++i)
            out[i] = RefProductFloat(a[i], b[i]);
    },
};

} // namespace

const MaskKernelTable& GetReferenceMaskKernels()
{
    return kReference;
}

const MaskKernelTable& GetBaselineMaskKernels()
{
    return gs::kernels::baseline::MaskTable();
}

// Null when the processor's features don't include the AVX2 kernels, so callers must test the
// result.
const MaskKernelTable* GetAVX2MaskKernels()
{
    return platform::GetCpuFeatures().HasAVX2Kernels() ? &gs::kernels::avx2::MaskTable() : nullptr;
}

// May be called again to replace the choice; the features are used as passed, so a caller can
// force the baseline.
void SelectMaskKernels(const platform::CpuFeatures& features)
{
    g_maskKernels.store(features.HasAVX2Kernels() ? &gs::kernels::avx2::MaskTable()
                                                  : &gs::kernels::baseline::MaskTable(),
                        std::memory_order_release);
}

const MaskKernelTable& GetMaskKernels()
{
    const MaskKernelTable* table = g_maskKernels.load(std::memory_order_acquire);
    // First use without an earlier selection. Threads arriving together may each select; the
    // reload picks up the stored table.
    if (!table) {
        SelectMaskKernels(platform::GetCpuFeatures());
        table = g_maskKernels.load(std::memory_order_acquire);
    }
    return *table;
}

// The choice of the row kernel variant, and the plain scalar reference that every variant must
// match: one sample at a time, through the shared unit tables, widening rows walked backwards.

#include "colour/conversion/RowKernels_p.h"

#include "foundation/services/GSMathTables.h"

#include <atomic>
#include <cmath>

namespace {

// The table in use; null until chosen.
std::atomic<const RowKernelTable*> g_rowKernels{nullptr};

// Walking from the last sample down lets both rows share an address: writing sample i covers bytes
// 2i and 2i+1, and the source bytes still to be read all lie below i. The factor 257 repeats the
// byte, so 0x12 becomes 0x1212 and 255 becomes 65535.
void RefWiden8To16(const std::uint8_t* s, std::uint16_t* d, std::int64_t n)
{
    for (std::int64_t i = n - 1; i >= 0; --i)
        d[i] = static_cast<std::uint16_t>(s[i] * 257);
}

// Keeps the high byte without rounding, which exactly undoes the widening by 257; 0x12FF also
// gives 0x12.
void RefNarrow16To8(const std::uint16_t* s, std::uint8_t* d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i)
        d[i] = static_cast<std::uint8_t>(s[i] >> 8);
}

void RefByteToFloat(const std::uint8_t* s, float* d, std::int64_t n)
{
    for (std::int64_t i = n - 1; i >= 0; --i)
        d[i] = ByteToUnitTable[s[i]];
}

void RefWordToFloat(const std::uint16_t* s, float* d, std::int64_t n)
{
    for (std::int64_t i = n - 1; i >= 0; --i)
        d[i] = WordToUnitTable[s[i]];
}

void RefFloatTo16(const float* s, std::uint16_t* d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        float f = s[i];
        // NaN needs its own exit: it fails both range tests below and would reach the integer
        // cast, which is undefined for it.
        if (std::isnan(f)) {
            d[i] = 0;
            continue;
        }
        float x = f * 65535.0f;
        x = x + 0.5f;
        // Clamping comes before the cast because converting an out-of-range float is undefined. An
        // input of 1.0 gives 65535.5 and ends at 65535, while 0.5 gives 32768.
        if (x <= 0.0f)
            d[i] = 0;
        else if (x >= 65535.0f)
            d[i] = 65535;
        else
            d[i] = static_cast<std::uint16_t>(x);
    }
}

void RefFloatTo8(const float* s, std::uint8_t* d, std::int64_t n)
{
    for (std::int64_t i = 0; i < n; ++i) {
        float f = s[i];
        if (std::isnan(f)) {
            d[i] = 0;
            continue;
        }
        // Scaling by 256 and truncating gives each byte value an equal share of the unit range:
        // 0.5 becomes 128, and 1.0 reaches 256 and is clamped to 255.
        float x = f * 256.0f;
        if (x <= 0.0f)
            d[i] = 0;
        else if (x >= 255.0f)
            d[i] = 255;
        else
            d[i] = static_cast<std::uint8_t>(x);
    }
}

// The weights add up to 256, so the shift by 8 maps white to itself, and the largest 16-bit sum,
// 65535 x 256, still fits in 32 bits. Pure red 255 gives 19635 >> 8 = 76.
template <class T> void RefRGBToGreyInt(const T* s, T* d, std::int64_t n, bool alpha)
{
    int in = alpha ? 4 : 3, out = alpha ? 2 : 1;
    for (std::int64_t i = 0; i < n; ++i) {
        const T* p = s + i * in;
        std::uint32_t sum = 77u * p[0] + 153u * p[1] + 26u * p[2];
        T a = alpha ? p[3] : T{};
        d[i * out] = static_cast<T>(sum >> 8);
        if (alpha)
            d[i * out + 1] = a;
    }
}

void RefRGBToGrey8(const std::uint8_t* s, std::uint8_t* d, std::int64_t n, bool alpha)
{
    RefRGBToGreyInt(s, d, n, alpha);
}

void RefRGBToGrey16(const std::uint16_t* s, std::uint16_t* d, std::int64_t n, bool alpha)
{
    RefRGBToGreyInt(s, d, n, alpha);
}

void RefRGBToGreyFloat(const float* s, float* d, std::int64_t n, bool alpha)
{
    int in = alpha ? 4 : 3, out = alpha ? 2 : 1;
    for (std::int64_t i = 0; i < n; ++i) {
        const float* p = s + i * in;
        float r = p[0] * 0.3f;
        float g = p[1] * 0.59f;
        float b = p[2] * 0.11f;
        float a = alpha ? p[3] : 0.0f;
        // Red and green are added first, as in the variants; float addition is not associative, so
        // another order could change the last bit.
        float sum = r + g;
        d[i * out] = CanonicalGrey(sum + b);
        if (alpha)
            d[i * out + 1] = a;
    }
}

void RefGreyToRGB8(const std::uint8_t* s, std::uint8_t* d, std::int64_t n, bool alpha)
{
    int in = alpha ? 2 : 1, out = alpha ? 4 : 3;
    for (std::int64_t i = n - 1; i >= 0; --i) {
        std::uint8_t g = s[i * in];
        // Alpha must be read before the writes: in place, the second grey write of pixel 0 lands
        // on its alpha sample.
        std::uint8_t a = alpha ? s[i * in + 1] : 0;
        d[i * out] = g;
        d[i * out + 1] = g;
        d[i * out + 2] = g;
        if (alpha)
            d[i * out + 3] = a;
    }
}

void RefSwapRedBlue8(const std::uint8_t* s, std::uint8_t* d, std::int64_t n, bool alpha)
{
    int step = alpha ? 4 : 3;
    for (std::int64_t i = 0; i < n; ++i) {
        // All three colours are loaded first, since in place the first write destroys red.
        std::uint8_t r = s[i * step], g = s[i * step + 1], b = s[i * step + 2];
        d[i * step] = b;
        d[i * step + 1] = g;
        d[i * step + 2] = r;
        if (alpha)
            d[i * step + 3] = s[i * step + 3];
    }
}

} // namespace

const RowKernelTable& GetReferenceRowKernels()
{
    // The entries are positional, and several kernels share a signature, so swapping two of them
    // would still compile.
    static const RowKernelTable table{"reference",    RefWiden8To16,     RefNarrow16To8, RefByteToFloat,
                                      RefWordToFloat, RefFloatTo16,      RefFloatTo8,    RefRGBToGrey8,
                                      RefRGBToGrey16, RefRGBToGreyFloat, RefGreyToRGB8,  RefSwapRedBlue8};
    return table;
}

const RowKernelTable& GetBaselineRowKernels()
{
    return gs::kernels::baseline::RowTable();
}

// Returns null when the processor cannot run this variant, so callers must test the result.
const RowKernelTable* GetAVX2RowKernels()
{
    return platform::GetCpuFeatures().HasAVX2Kernels() ? &gs::kernels::avx2::RowTable() : nullptr;
}

void SelectRowKernels(const platform::CpuFeatures& features)
{
    g_rowKernels.store(features.HasAVX2Kernels() ? &gs::kernels::avx2::RowTable()
                                                 : &gs::kernels::baseline::RowTable(),
                       std::memory_order_release);
}

const RowKernelTable& GetRowKernels()
{
    const RowKernelTable* table = g_rowKernels.load(std::memory_order_acquire);
    // The first use selects a table unless SelectRowKernels has already run.
    if (!table) {
        SelectRowKernels(platform::GetCpuFeatures());
        table = g_rowKernels.load(std::memory_order_acquire);
    }
    return *table;
}

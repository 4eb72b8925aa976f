// Every instruction-set variant of the blend kernels against the plain scalar reference: the same
// rows through the raster operation entries with each variant in use, for every mode at every
// depth, over odd widths, every pixel layout the callers use, with and without source and
// destination alpha rows, with and without alpha writing, at opacities inside, at the ends of and
// outside 0..1. The results must be equal bit for bit.

#include "foundation/services/GSMathHelpers.h"
#include "picture/blend/BlendKernels_p.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/kernels/PixelKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every mode number of the mode table and a few component-transfer numbers.
const std::uint32_t kModes[] = {0,  1,  2,  3,  4,   5,   6,   7,   8,  9,  10,       11,       12,
                                13, 18, 19, 20, 21,  22,  23,  24,  25, 26, 27,       28,       29,
                                30, 31, 32, 33, 257, 258, 260, 261, 15, 14, 0x80 | 7, 0x180 | 1};

struct Layout
{
    std::int32_t channels;
    std::int32_t srcStep;
    std::int32_t dstStep;
};

// Packed grey, RGB and CMYK pixels, RGB in four-sample pixels, a fill from one source pixel and
// an odd step.
const Layout kLayouts[] = {{1, 1, 1}, {3, 3, 3}, {3, 4, 4}, {4, 4, 4}, {3, 0, 3}, {2, 5, 3}};

enum class AlphaRow { None, Separate, Interleaved };

class Random
{
public:
    explicit Random(std::uint32_t seed) : m_seed(seed) {}
    std::uint32_t Next()
    {
        m_seed = m_seed * 1664525u + 1013904223u;
        return m_seed >> 8;
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }

private:
    std::uint32_t m_seed;
};

// Sample values that favour the ends of the range, where most special cases of the modes sit.
template <class T> T RandomSample(Random& random);

template <> std::uint8_t RandomSample<std::uint8_t>(Random& random)
{
    switch (random.Below(8)) {
    case 0:
        return 0;
    case 1:
        return 255;
    case 2:
        return static_cast<std::uint8_t>(127 + random.Below(3));
    default:
        return static_cast<std::uint8_t>(random.Below(256));
    }
}

template <> std::uint16_t RandomSample<std::uint16_t>(Random& random)
{
    switch (random.Below(8)) {
    case 0:
        return 0;
    case 1:
        return 65535;
    case 2:
        return static_cast<std::uint16_t>(32767 + random.Below(3));
    default:
        return static_cast<std::uint16_t>(random.Below(65536));
    }
}

template <> float RandomSample<float>(Random& random)
{
    switch (random.Below(10)) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return 0.5f;
    case 3:
        return static_cast<float>(random.Below(1000)) / 400.0f - 0.75f; // outside 0..1 as well
    default:
        return static_cast<float>(random.Below(1 << 20)) / static_cast<float>(1 << 20);
    }
}

template <class T> struct Rows
{
    std::vector<T> src, dst, srcAlpha, dstAlpha;
};

struct Scenario
{
    std::uint32_t mode;
    Layout layout;
    AlphaRow srcAlpha;
    AlphaRow dstAlpha;
    bool writeAlpha;
    float opacity;
    std::int32_t count;

    std::string Describe() const
    {
        return "mode " + std::to_string(ROPModeNumber(mode)) + " flags " +
               std::to_string(mode & ROPFlagBits) + " channels " + std::to_string(layout.channels) +
               " steps " + std::to_string(layout.srcStep) + "/" + std::to_string(layout.dstStep) +
               " srcAlpha " + std::to_string(static_cast<int>(srcAlpha)) + " dstAlpha " +
               std::to_string(static_cast<int>(dstAlpha)) + " write " + std::to_string(writeAlpha) +
               " opacity " + std::to_string(opacity) + " count " + std::to_string(count);
    }
};

void Call(std::int32_t c, const std::uint8_t* s, const std::uint8_t* sa, std::int32_t ss, std::int32_t sas,
          std::uint8_t* d, std::uint8_t* da, std::int32_t ds, std::int32_t das, std::int16_t w,
          std::int32_t n, float o, std::uint32_t m)
{
    GSRasterOperation8(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

void Call(std::int32_t c, const std::uint16_t* s, const std::uint16_t* sa, std::int32_t ss, std::int32_t sas,
          std::uint16_t* d, std::uint16_t* da, std::int32_t ds, std::int32_t das, std::int16_t w,
          std::int32_t n, float o, std::uint32_t m)
{
    GSRasterOperation16(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

void Call(std::int32_t c, const float* s, const float* sa, std::int32_t ss, std::int32_t sas, float* d,
          float* da, std::int32_t ds, std::int32_t das, std::int16_t w, std::int32_t n, float o,
          std::uint32_t m)
{
    GSRasterOperationFloat(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

// Runs the scenario on copies of the rows with the table in use; answers the destination rows.
template <class T> Rows<T> Run(const Scenario& sc, const Rows<T>& input)
{
    Rows<T> rows = input;
    const Layout& l = sc.layout;
    const T* sa = nullptr;
    std::int32_t sas = 1;
    if (sc.srcAlpha == AlphaRow::Separate) {
        sa = rows.srcAlpha.data();
    } else if (sc.srcAlpha == AlphaRow::Interleaved) {
        sa = rows.src.data() + l.channels;
        sas = l.srcStep;
    }
    T* da = nullptr;
    std::int32_t das = 1;
    if (sc.dstAlpha == AlphaRow::Separate) {
        da = rows.dstAlpha.data();
    } else if (sc.dstAlpha == AlphaRow::Interleaved) {
        da = rows.dst.data() + l.channels;
        das = l.dstStep;
    }
    // Dissolve draws from the shared generator: each run starts from the same state.
    SetRandomSeed(977);
    Call(l.channels, rows.src.data(), sa, l.srcStep, sas, rows.dst.data(), da, l.dstStep, das,
         static_cast<std::int16_t>(sc.writeAlpha), sc.count, sc.opacity, sc.mode);
    return rows;
}

template <class T> bool SameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <class T> std::string FirstDifference(const std::vector<T>& a, const std::vector<T>& b)
{
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0)
            return "sample " + std::to_string(i) + ": " + std::to_string(+a[i]) + " vs " +
                   std::to_string(+b[i]);
    return "none";
}

// Puts the processor's choice of variant back when a comparison ends, also when it fails.
struct RestoreKernels
{
    ~RestoreKernels() { SelectPixelKernels(platform::GetCpuFeatures()); }
};

// The two layouts of eight-bit RGB with alpha the fast normal paths serve: four-byte pixels with
// the alpha inside them, and three-byte pixels with the alpha in a row of its own. Rows of count
// pixels (zero) in either, with a mask row; the source is a run of pixels or one colour (step 0).
struct PixelForm
{
    const char* name;
    Layout layout;
    AlphaRow dstAlpha;
};

const PixelForm kQuadPixels{"four-byte pixels", {3, 4, 4}, AlphaRow::Interleaved};
const PixelForm kQuadOneColour{"one colour into four-byte pixels", {3, 0, 4}, AlphaRow::Interleaved};
const PixelForm kPlanarPixels{"three-byte pixels and an alpha row", {3, 3, 3}, AlphaRow::Separate};
const PixelForm kPlanarOneColour{
    "one colour into three-byte pixels and an alpha row", {3, 0, 3}, AlphaRow::Separate};
const PixelForm kOpaquePixels{"three-byte pixels without alpha", {3, 3, 3}, AlphaRow::None};
const PixelForm kOpaqueOneColour{
    "one colour into three-byte pixels without alpha", {3, 0, 3}, AlphaRow::None};
const PixelForm kPixelForms[] = {kQuadPixels,      kQuadOneColour, kPlanarPixels,
                                 kPlanarOneColour, kOpaquePixels,  kOpaqueOneColour};

struct FormRows
{
    PixelForm form;
    Rows<std::uint8_t> rows;

    FormRows(const PixelForm& f, std::int32_t count) : form(f)
    {
        const auto n = static_cast<std::size_t>(count);
        // A one-colour source is its three components and nothing more, as colour fills pass it.
        rows.src.resize(f.layout.srcStep == 0 ? std::size_t{3}
                                              : n * static_cast<std::size_t>(std::max(f.layout.srcStep, 4)));
        rows.dst.resize(n * static_cast<std::size_t>(f.layout.dstStep));
        rows.srcAlpha.resize(n);
        rows.dstAlpha.resize(n);
    }
    // Component k of source pixel i (ignored past the first pixel of a one-colour source).
    void Source(std::size_t i, std::size_t k, std::uint8_t v)
    {
        if (form.layout.srcStep != 0 || i == 0)
            rows.src[i * static_cast<std::size_t>(form.layout.srcStep) + k] = v;
    }
    void Destination(std::size_t i, std::size_t k, std::uint8_t v)
    {
        rows.dst[i * static_cast<std::size_t>(form.layout.dstStep) + k] = v;
    }
    // The weight: the mask byte and, in four-byte pixels, the source pixel's own alpha.
    void Weight(std::size_t i, std::uint8_t v)
    {
        rows.srcAlpha[i] = v;
        if (form.layout.srcStep == 4)
            rows.src[4 * i + 3] = v;
    }
    void Backdrop(std::size_t i, std::uint8_t v)
    {
        if (form.dstAlpha == AlphaRow::Interleaved)
            rows.dst[4 * i + 3] = v;
        else if (form.dstAlpha == AlphaRow::Separate)
            rows.dstAlpha[i] = v;
    }
};

// The instruction-set variants to compare with the reference.
std::vector<const BlendKernelTable*> Variants()
{
    std::vector<const BlendKernelTable*> variants{&GetBaselineBlendKernels()};
    if (const BlendKernelTable* avx2 = GetAVX2BlendKernels())
        variants.push_back(avx2);
    return variants;
}

// Runs the scenario with the reference and with every variant; answers the first difference found
// (the variant, the rows and the sample), or an empty text when every variant gives the
// reference's rows.
template <class T> std::string DifferenceFromReference(const Scenario& sc, const Rows<T>& input)
{
    UseBlendKernels(GetReferenceBlendKernels());
    const Rows<T> expected = ::Run(sc, input);
    for (const BlendKernelTable* variant : Variants()) {
        UseBlendKernels(*variant);
        const Rows<T> actual = ::Run(sc, input);
        if (!SameBits(actual.dst, expected.dst))
            return std::string(variant->name) + " " + sc.Describe() + " colour " +
                   FirstDifference(actual.dst, expected.dst);
        if (!SameBits(actual.dstAlpha, expected.dstAlpha))
            return std::string(variant->name) + " " + sc.Describe() + " alpha " +
                   FirstDifference(actual.dstAlpha, expected.dstAlpha);
    }
    return {};
}

template <class T> void CompareVariants(std::uint32_t seed)
{
    RestoreKernels restore;
    const std::vector<const BlendKernelTable*> variants = Variants();
    Random random(seed);
    const AlphaRow alphaRows[] = {AlphaRow::None, AlphaRow::Separate, AlphaRow::Interleaved};
    const float opacities[] = {1.0f, 0.6f, 0.0f, 1.25f, -0.3f};
    const std::int32_t widths[] = {1, 67, 131};
    const std::uint32_t flagWords[] = {0, ROPFlagMirror, 0x50000 /* components 0 and 2 */, ROPFlagKeepZero};
    std::int32_t runs = 0;
    for (std::uint32_t mode : kModes) {
        for (AlphaRow srcAlpha : alphaRows) {
            for (AlphaRow dstAlpha : alphaRows) {
                for (bool writeAlpha : {false, true}) {
                    for (float opacity : opacities) {
                        Scenario sc{mode | flagWords[random.Below(4)],
                                    kLayouts[random.Below(6)],
                                    srcAlpha,
                                    dstAlpha,
                                    writeAlpha,
                                    opacity,
                                    widths[random.Below(3)]};
                        // Interleaved alpha needs room after the components of a pixel.
                        if (sc.srcAlpha == AlphaRow::Interleaved && sc.layout.srcStep <= sc.layout.channels)
                            sc.srcAlpha = AlphaRow::Separate;
                        if (sc.dstAlpha == AlphaRow::Interleaved && sc.layout.dstStep <= sc.layout.channels)
                            sc.dstAlpha = AlphaRow::Separate;
                        Rows<T> input;
                        const std::int32_t srcPixels = sc.layout.srcStep == 0 ? 1 : sc.count;
                        input.src.resize(static_cast<std::size_t>(srcPixels) *
                                         std::max(sc.layout.srcStep, sc.layout.channels));
                        input.dst.resize(static_cast<std::size_t>(sc.count) * sc.layout.dstStep);
                        input.srcAlpha.resize(static_cast<std::size_t>(sc.count));
                        input.dstAlpha.resize(static_cast<std::size_t>(sc.count));
                        for (auto* v : {&input.src, &input.dst, &input.srcAlpha, &input.dstAlpha})
                            for (T& x : *v)
                                x = RandomSample<T>(random);
                        UseBlendKernels(GetReferenceBlendKernels());
                        const Rows<T> expected = Run(sc, input);
                        for (const BlendKernelTable* variant : variants) {
                            UseBlendKernels(*variant);
                            const Rows<T> actual = Run(sc, input);
                            ASSERT_TRUE(SameBits(actual.dst, expected.dst))
                                << variant->name << " " << sc.Describe() << " colour "
                                << FirstDifference(actual.dst, expected.dst);
                            ASSERT_TRUE(SameBits(actual.dstAlpha, expected.dstAlpha))
                                << variant->name << " " << sc.Describe() << " alpha "
                                << FirstDifference(actual.dstAlpha, expected.dstAlpha);
                            ++runs;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(runs, 0);
}

// Normal mode at 8 bits over RGB with alpha in both layouts (four-byte pixels, three-byte pixels
// with an alpha row, the source a run or one colour): the weight from a mask row, from the source
// pixels' own alpha or from the opacity alone. The rows mix the cases the fast paths tell apart: runs of
// eight and more pixels whose weight is 0 or full, single such pixels inside mixed runs, destinations that
// are opaque, transparent or mixed, and widths around the eight-pixel blocks. How the bytes of a row are
// filled: random, all 0, all 255, or in blocks of the given length that go 0, 255, random in turn, with a
// stray random byte now and then.
enum class Fill { Random, Zero, Full, Blocks };

std::uint8_t FillAt(Fill fill, std::int32_t i, std::int32_t block, Random& random)
{
    const auto any = static_cast<std::uint8_t>(random.Below(256));
    switch (fill) {
    case Fill::Random:
        return any;
    case Fill::Zero:
        return 0;
    case Fill::Full:
        return 255;
    case Fill::Blocks:
        break;
    }
    const std::int32_t kind = (i / block) % 3;
    if (random.Below(13) == 0 || kind == 2)
        return any;
    return kind == 0 ? 0 : 255;
}

TEST(BlendVariants, EightBitNormalOverRgbWithAlphaEqualsTheReference)
{
    RestoreKernels restore;
    Random random(41);
    const Fill fills[] = {Fill::Random, Fill::Zero, Fill::Full, Fill::Blocks};
    const AlphaRow weightRows[] = {AlphaRow::Separate, AlphaRow::Interleaved, AlphaRow::None};
    const float opacities[] = {1.0f, 0.6f, 0.0f, 1.25f, -0.3f};
    const std::int32_t widths[] = {1, 7, 8, 9, 23, 131};
    for (const PixelForm& form : kPixelForms) {
        for (AlphaRow weightRow : weightRows) {
            // The source's own alpha exists only inside four-byte pixels.
            if (weightRow == AlphaRow::Interleaved && form.layout.srcStep != 4)
                continue;
            for (Fill weights : fills) {
                for (Fill backdrop : fills) {
                    for (bool writeAlpha : {false, true}) {
                        for (float opacity : opacities) {
                            for (std::int32_t count : widths) {
                                // Normal, and copy (the same over a destination without alpha).
                                const std::uint32_t mode = random.Below(3) == 0 ? 0u : 1u;
                                const Scenario sc{mode | (random.Below(2) ? ROPFlagBGR : 0u),
                                                  form.layout,
                                                  weightRow,
                                                  form.dstAlpha,
                                                  writeAlpha,
                                                  opacity,
                                                  count};
                                FormRows input(form, count);
                                const auto n = static_cast<std::size_t>(count);
                                for (std::size_t i = 0; i < n; ++i) {
                                    for (std::size_t k = 0; k < 3; ++k) {
                                        input.Source(i, k, RandomSample<std::uint8_t>(random));
                                        input.Destination(i, k, RandomSample<std::uint8_t>(random));
                                    }
                                    input.Weight(i, FillAt(weights, static_cast<std::int32_t>(i), 8, random));
                                    input.Backdrop(
                                        i, FillAt(backdrop, static_cast<std::int32_t>(i), 16, random));
                                }
                                ASSERT_EQ(DifferenceFromReference(sc, input.rows), "")
                                    << form.name << ": weights " << static_cast<int>(weights) << " backdrop "
                                    << static_cast<int>(backdrop);
                            }
                        }
                    }
                }
            }
        }
    }
}

// Every pair of source and destination alpha through a mask row, each pair with components at the
// ends and in the middle of the range (where the rounding of the weights decides), at opacity 1
// and inside 0..1.
TEST(BlendVariants, EightBitNormalThroughAMaskEqualsTheReferenceForEveryAlphaPair)
{
    RestoreKernels restore;
    const std::uint8_t components[][2] = {{0, 255},  {255, 0}, {128, 127}, {1, 254},
                                          {200, 13}, {77, 77}, {255, 255}, {3, 131}};
    constexpr std::int32_t kPerPair = sizeof components / sizeof components[0];
    constexpr std::int32_t kCount = 256 * 256 * kPerPair;
    for (const PixelForm& form : kPixelForms) {
        FormRows input(form, kCount);
        // Pixel p holds pair p / kPerPair: its mask byte a and destination alpha b both change
        // within each block of eight pixels.
        for (std::int32_t p = 0; p < kCount; ++p) {
            const std::int32_t pair = p / kPerPair;
            const std::int32_t c = p % kPerPair;
            const auto i = static_cast<std::size_t>(p);
            for (std::size_t k = 0; k < 3; ++k) {
                input.Source(i, k, components[(c + k) % kPerPair][0]);
                input.Destination(i, k, components[(c + k) % kPerPair][1]);
            }
            input.Weight(i, static_cast<std::uint8_t>(pair >> 8));
            if (form.layout.srcStep == 4)
                input.rows.src[4 * i + 3] = 255;
            input.Backdrop(i, static_cast<std::uint8_t>(pair & 255));
        }
        for (float opacity : {1.0f, 0.35f}) {
            for (bool writeAlpha : {true, false}) {
                const Scenario sc{1,       form.layout, AlphaRow::Separate, form.dstAlpha, writeAlpha,
                                  opacity, kCount};
                ASSERT_EQ(DifferenceFromReference(sc, input.rows), "") << form.name;
            }
        }
    }
}

// Over an opaque and over a transparent backdrop at opacity 1: every weight with every source
// component, the weight changing from pixel to pixel, through a mask row and through the source
// pixels' own alpha.
TEST(BlendVariants, EightBitNormalOverAnOpaqueOrClearBackdropEqualsTheReferenceForEveryWeight)
{
    RestoreKernels restore;
    constexpr std::int32_t kCount = 256 * 256;
    for (const PixelForm& form : kPixelForms) {
        FormRows input(form, kCount);
        for (const std::uint8_t backdrop : {255, 0}) {
            for (std::int32_t p = 0; p < kCount; ++p) {
                const auto weight = static_cast<std::uint8_t>(p & 255);
                const auto s = static_cast<std::uint8_t>(p >> 8);
                const auto i = static_cast<std::size_t>(p);
                // A one-colour source takes pixel 0's colour: the weights still go through all
                // values beside every destination component.
                const std::uint8_t src[3] = {s, static_cast<std::uint8_t>(255 - s), s};
                const std::uint8_t dst[3] = {static_cast<std::uint8_t>(p * 7), s,
                                             static_cast<std::uint8_t>(255 - weight)};
                for (std::size_t k = 0; k < 3; ++k) {
                    input.Source(i, k, src[k]);
                    input.Destination(i, k, dst[k]);
                }
                input.Weight(i, weight);
                input.Backdrop(i, backdrop);
            }
            for (AlphaRow weights : {AlphaRow::Separate, AlphaRow::Interleaved}) {
                if (weights == AlphaRow::Interleaved && form.layout.srcStep != 4)
                    continue;
                for (bool writeAlpha : {true, false}) {
                    const Scenario sc{1, form.layout, weights, form.dstAlpha, writeAlpha, 1.0f, kCount};
                    ASSERT_EQ(DifferenceFromReference(sc, input.rows), "")
                        << form.name << ": backdrop alpha " << +backdrop;
                }
            }
        }
    }
}

TEST(BlendVariants, EightBitRowsEqualTheReference)
{
    CompareVariants<std::uint8_t>(11);
}

TEST(BlendVariants, SixteenBitRowsEqualTheReference)
{
    CompareVariants<std::uint16_t>(23);
}

TEST(BlendVariants, FloatRowsEqualTheReference)
{
    CompareVariants<float>(37);
}

} // namespace

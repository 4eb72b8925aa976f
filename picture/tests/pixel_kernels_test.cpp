// The start-up choice of the pixel kernel variants: one call chooses for every family, and a
// family never runs a variant the processor lacks.

#include "colour/conversion/RowKernels_p.h"
#include "picture/blend/BlendKernels_p.h"
#include "picture/geometry/ResampleRows_p.h"
#include "picture/kernels/PixelKernels.h"
#include "picture/masks/MaskKernels_p.h"
#include "picture/scaling/GSRowScaler.h"
#include "picture/scaling/RowScaleKernels_p.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Joins the name of the variant active in each of the five families, in a fixed order, so one
// string comparison checks them all and a mismatch shows which family went astray.
std::string Chosen()
{
    return std::string(GetRowKernels().name) + "/" + GetMaskKernels().name + "/" +
           GetResampleRowKernels().name + "/" + GetBlendKernels().name + "/" + GetRowScaleWalks().name;
}

} // namespace

TEST(PixelKernels, OneChoiceSetsEveryFamily)
{
    const platform::CpuFeatures actual = platform::GetCpuFeatures();

    // Default-constructed features stand for a processor without AVX2 or FMA, so each family has
    // to fall back to its baseline whatever the real machine offers.
    platform::CpuFeatures plain;
    SelectPixelKernels(plain);
    EXPECT_EQ(Chosen(), "baseline/baseline/baseline/baseline/baseline");

    platform::CpuFeatures avx2Only;
    avx2Only.avx2 = true; // without FMA the AVX2 builds must not run
    SelectPixelKernels(avx2Only);
    EXPECT_EQ(Chosen(), "baseline/baseline/baseline/baseline/baseline");

    // The selection outlives the test, so the real features come last and later tests in the
    // process run with the variants this processor supports.
    SelectPixelKernels(actual);
    EXPECT_EQ(Chosen(), actual.HasAVX2Kernels() ? "avx2/avx2/avx2/avx2/avx2"
                                                : "baseline/baseline/baseline/baseline/baseline");
    // The comparison works both ways: a null table on a capable processor fails just as a table
    // offered on an incapable one does.
    EXPECT_EQ(GetAVX2RowKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2MaskKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2ResampleRowKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2BlendKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2RowScaleWalks() != nullptr, actual.HasAVX2Kernels());
}

// Point sampling of three- and four-byte rows, whose enlargements and reductions by any factor
// the AVX2 variant walks several pixels at a time: it writes the baseline's bytes on the same
// rows, from every span start, on rows short and long.
TEST(PixelKernels, RowScaleVariantsWriteTheBaselineBytes)
{
    const platform::CpuFeatures actual = platform::GetCpuFeatures();
    // Without AVX2 both passes below would run the baseline, and comparing it with itself would
    // prove nothing.
    if (!actual.HasAVX2Kernels())
        GTEST_SKIP() << "no AVX2 on this processor";
    // The fixed seed gives the same source bytes on every run, so a mismatch can be reproduced.
    std::mt19937 random(5);
    const std::pair<std::int32_t, std::int32_t> lengths[] = {{7, 100},   {100, 7},     {33, 64},   {64, 33},
                                                             {97, 1000}, {1000, 97},   {640, 641}, {641, 640},
                                                             {3, 4096},  {5000, 4999}, {1, 77}};
    for (std::int32_t pixelBytes : {3, 4}) {
        for (auto [src, dst] : lengths) {
            std::vector<std::uint8_t> source(static_cast<std::size_t>(src) * pixelBytes);
            for (auto& b : source)
                b = static_cast<std::uint8_t>(random());
            GSRowScaler s;
            s.SetupForPixels(src, dst, 1);
            // For 100 -> 7 the starts are 0, 1, 2 and 6, leaving 7, 6, 5 and 1 pixels to write;
            // the last start always leaves a single pixel.
            for (std::int32_t start : {0, 1, dst / 3, dst - 1}) {
                SCOPED_TRACE(std::to_string(pixelBytes) + " bytes, " + std::to_string(src) + " -> " +
                             std::to_string(dst) + " from " + std::to_string(start));
                std::vector<std::uint8_t> rows[2];
                for (int variant = 0; variant < 2; ++variant) {
                    SelectRowScaleKernels(variant == 0 ? platform::CpuFeatures{} : actual);
                    // Restart gives the source pixel that belongs to the start, and the source
                    // pointer is advanced by it. It is called again for each variant so that both
                    // begin at the same position.
                    const std::int32_t sx = s.Restart(start);
                    const std::int32_t count = dst - start;
                    // The buffer holds exactly the pixels asked for, and the 0xA5 filling helps
                    // expose a byte that only one variant writes.
                    rows[variant].assign(static_cast<std::size_t>(count) * pixelBytes, 0xA5);
                    const auto* row = static_cast<const std::uint8_t*>(
                        s.ScaleRow(pixelBytes, source.data() + static_cast<std::ptrdiff_t>(sx) * pixelBytes,
                                   rows[variant].data(), count, 0, nullptr));
                    // ScaleRow may return a row outside the buffer it was given; those bytes are
                    // copied in, so the comparison covers the result rather than the filling.
                    if (row != rows[variant].data())
                        rows[variant].assign(row, row + static_cast<std::ptrdiff_t>(count) * pixelBytes);
                }
                ASSERT_EQ(rows[0], rows[1]);
            }
        }
    }
    SelectRowScaleKernels(actual);
}

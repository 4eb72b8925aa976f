// The start-up choice of the pixel kernel variants: one call chooses for every family, and a
// family never runs a variant the processor lacks.

#include "colour/conversion/RowKernels_p.h"
#include "picture/blend/BlendKernels_p.h"
#include "picture/geometry/ResampleRows_p.h"
#include "picture/kernels/PixelKernels.h"
#include "picture/masks/MaskKernels_p.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Chosen()
{
    return std::string(GetRowKernels().name) + "/" + GetMaskKernels().name + "/" + GetResampleRowKernels().name +
           "/" + GetBlendKernels().name;
}

} // namespace

TEST(PixelKernels, OneChoiceSetsEveryFamily)
{
    const platform::CpuFeatures actual = platform::GetCpuFeatures();

    platform::CpuFeatures plain;
    SelectPixelKernels(plain);
    EXPECT_EQ(Chosen(), "baseline/baseline/baseline/baseline");

    platform::CpuFeatures avx2Only;
    avx2Only.avx2 = true; // without FMA the AVX2 builds must not run
    SelectPixelKernels(avx2Only);
    EXPECT_EQ(Chosen(), "baseline/baseline/baseline/baseline");

    SelectPixelKernels(actual);
    EXPECT_EQ(Chosen(), actual.HasAVX2Kernels() ? "avx2/avx2/avx2/avx2" : "baseline/baseline/baseline/baseline");
    EXPECT_EQ(GetAVX2RowKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2MaskKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2ResampleRowKernels() != nullptr, actual.HasAVX2Kernels());
    EXPECT_EQ(GetAVX2BlendKernels() != nullptr, actual.HasAVX2Kernels());
}

// The 8-bit weighed copy of plain colours and source rows against the blend kernels' copy and
// normal modes (without a target mask) at opacity 1: every pixel byte, coverage byte and colour
// byte for grey, and random rows for three and four components packed and with a fourth or fifth
// byte between the pixels, with and without coverage, at several colour alphas; and which mode
// words and rows take it.

#include "drawing/output/GSPictureOutput.h"
#include "picture/blend/GSRasterOperation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The kernels' result for the same span: the coverage times the alpha (as the picture drawing
// forms the mask row) as the source alpha, or the alpha alone without coverage.
std::vector<std::uint8_t> ThroughKernel(const std::uint8_t* colour, std::int32_t channels, std::uint8_t alpha,
                                        const std::uint8_t* coverage, std::vector<std::uint8_t> target,
                                        std::int32_t step, std::int32_t count, std::uint32_t mode,
                                        std::int32_t sourceStep = 0)
{
    std::vector<std::uint8_t> weights;
    const std::uint8_t* srcAlpha = &alpha;
    std::int32_t srcAlphaStep = 0;
    if (coverage) {
        weights.resize(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i) {
            const std::uint32_t x = std::uint32_t{coverage[i]} * alpha;
            weights[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((x + 1 + (x >> 8)) >> 8);
        }
        srcAlpha = weights.data();
        srcAlphaStep = 1;
    }
    GSRasterOperation8(channels, colour, srcAlpha, sourceStep, srcAlphaStep, target.data(), nullptr, step, 1,
                       0, count, 1.0f, mode);
    return target;
}

std::vector<std::uint8_t> ThroughCopy(const std::uint8_t* colour, std::int32_t channels, std::uint8_t alpha,
                                      const std::uint8_t* coverage, std::vector<std::uint8_t> target,
                                      std::int32_t step, std::int32_t count, std::int32_t sourceStep = 0)
{
    WeighedCopyRow8(colour, sourceStep, channels, alpha, coverage, target.data(), step, count);
    return target;
}

TEST(SolidSpanCopy, GreyMatchesKernelsForEveryByte)
{
    // Every target byte against every coverage byte, for every colour byte, in copy and normal mode.
    constexpr std::int32_t kCount = 256 * 256;
    std::vector<std::uint8_t> target(kCount), coverage(kCount);
    for (std::int32_t i = 0; i < kCount; ++i) {
        target[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i & 255);
        coverage[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i >> 8);
    }
    for (std::uint32_t mode : {0u, 1u}) {
        for (std::int32_t s = 0; s < 256; ++s) {
            const auto colour = static_cast<std::uint8_t>(s);
            const auto expected = ThroughKernel(&colour, 1, 255, coverage.data(), target, 1, kCount, mode);
            const auto got = ThroughCopy(&colour, 1, 255, coverage.data(), target, 1, kCount);
            ASSERT_EQ(got, expected) << "mode " << mode << " colour " << s;
        }
    }
}

TEST(SolidSpanCopy, PixelLayoutsAndAlphasMatchKernels)
{
    struct Case
    {
        std::int32_t channels;
        std::int32_t step;
    };
    const Case cases[] = {{1, 1}, {1, 2}, {3, 3}, {3, 4}, {4, 4}, {4, 5}, {2, 2}};
    const std::uint8_t alphas[] = {255, 254, 200, 128, 1, 0};
    std::mt19937 random(7);
    auto byte = [&random] { return static_cast<std::uint8_t>(random() & 255); };
    constexpr std::int32_t kCount = 1000;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> target(static_cast<std::size_t>(kCount * c.step));
        for (auto& b : target)
            b = byte();
        // Coverage with runs of full and empty pixels between partial ones, as fills give.
        std::vector<std::uint8_t> coverage(kCount);
        for (std::int32_t i = 0; i < kCount; ++i)
            coverage[static_cast<std::size_t>(i)] = (i / 50) % 3 == 0 ? 255 : (i / 50) % 3 == 1 ? byte() : 0;
        std::uint8_t colour[5];
        for (auto& b : colour)
            b = byte();
        for (std::uint8_t alpha : alphas) {
            for (const std::uint8_t* cover : {static_cast<const std::uint8_t*>(nullptr),
                                              static_cast<const std::uint8_t*>(coverage.data())}) {
                const auto expected =
                    ThroughKernel(colour, c.channels, alpha, cover, target, c.step, kCount, 0);
                const auto got = ThroughCopy(colour, c.channels, alpha, cover, target, c.step, kCount);
                EXPECT_EQ(got, expected) << c.channels << " channels, step " << c.step << ", alpha "
                                         << int{alpha} << (cover ? ", coverage" : ", no coverage");
            }
        }
        // A source row of pixels (packed, and with a spare byte between them) through the coverage.
        for (std::int32_t sourceStep : {c.channels, c.channels + 1}) {
            std::vector<std::uint8_t> source(static_cast<std::size_t>(kCount * sourceStep));
            for (auto& b : source)
                b = byte();
            for (const std::uint8_t* cover : {static_cast<const std::uint8_t*>(nullptr),
                                              static_cast<const std::uint8_t*>(coverage.data())}) {
                const auto expected = ThroughKernel(source.data(), c.channels, 255, cover, target, c.step,
                                                    kCount, 1, sourceStep);
                const auto got =
                    ThroughCopy(source.data(), c.channels, 255, cover, target, c.step, kCount, sourceStep);
                EXPECT_EQ(got, expected) << c.channels << " channels, step " << c.step << ", source step "
                                         << sourceStep << (cover ? ", coverage" : ", no coverage");
            }
        }
    }
}

TEST(SolidSpanCopy, OnlyCopyAndNormalAtFullOpacityWithoutTargetAlphaAreTheCopy)
{
    std::uint8_t alpha = 0;
    struct Case
    {
        std::int32_t channels;
        std::int32_t step;
        const void* targetAlpha;
        float opacity;
        std::uint32_t mode;
        bool copy;
    } cases[] = {
        {1, 1, nullptr, 1.0f, 0, true},
        {3, 3, nullptr, 1.0f, 1, true},
        {3, 3, nullptr, 1.0f, 1 | ROPFlagBGR | ROPFlagLab | ROPFlagIgnoreMask | ROPFlagMirror, true},
        {3, 4, nullptr, 1.0f, 0 | ROPFlagKeepZero, true},
        {4, 4, nullptr, 1.0f, 0 | ROPFlagKeepZero, false},
        {3, 3, nullptr, 1.0f, 1 | (1u << 16), false},
        {1, 1, &alpha, 1.0f, 0, false},
        {1, 1, nullptr, 0.5f, 0, false},
        {1, 1, nullptr, 1.0f, 2, false},
        {1, 1, nullptr, 1.0f, 3, false},
        {5, 5, nullptr, 1.0f, 0, false},
        {3, 2, nullptr, 1.0f, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWeighedCopy8(c.channels, c.step, c.targetAlpha, c.opacity, c.mode), c.copy)
            << c.channels << " channels, step " << c.step << ", mode " << c.mode;
}

} // namespace

// Gouraud-shaded patches with full corner colours, written into pictures of each depth and model
// and into their masks: the pixels a patch touches, the colours interpolated along the edges and
// across rows (checked against values worked out by hand), clamping, clipping and channel order.

#include "picture/core/PIC.h"
#include "picture/shading/GSGouraudWithColors.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

template <class T> T Sample(const PIC& picture, std::int32_t x, std::int32_t y, std::int32_t channel = 0)
{
    const std::int32_t stride = ChannelCountOfType(picture.GetType());
    T value;
    std::memcpy(&value, picture.GetRow(y) + (static_cast<std::size_t>(x) * stride + channel) * sizeof(T),
                sizeof(T));
    return value;
}

const GSTPoint<float> kSquare[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

// Runs one patch; answers Begin's answer and the number of rows stepped.
int Paint(GSGouraudWithColors& shader, std::int32_t n, const GSTPoint<float>* corners, const float* colours,
          std::int16_t* begun = nullptr)
{
    std::int16_t ok = shader.Begin(n, corners, colours);
    if (begun)
        *begun = ok;
    int rows = 0;
    if (ok)
        while (shader.Step())
            ++rows;
    return rows;
}

} // namespace

TEST(GouraudWithColors, GreyRampTouchesEveryPixelOfThePatch)
{
    PIC target = picture_test::MakeLevelPicture(kPicTypeGrey, 16, 16, 0);
    (void)target.FillWithLevel(7);
    GSGouraudWithColors shader;
    shader.SetTargets(&target, nullptr);
    shader.SelectWriters(kPicTypeGrey, 0);
    // Black on the left side, white on the right.
    const float colours[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    EXPECT_EQ(Paint(shader, 4, kSquare, colours), 11);
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            // Rows and columns 0 .. 10 are touched; the value runs from 0 to 255.9 over them.
            const int expected =
                (x <= 10 && y <= 10) ? static_cast<int>(255.9f * static_cast<float>(x) / 10.0f) : 7;
            EXPECT_EQ(target.GetRow(y)[x], expected);
        }
    }
}

TEST(GouraudWithColors, NearlyHorizontalEdgesKeepTheRamp)
{
    // Patches cut from meshes meet on edges that are horizontal but for rounding: the bottom edge
    // of this square runs from y = 9.999998 up to 10. The row it grazes keeps the ramp of the
    // side colours, as every row above does.
    for (float right : {9.999998f, 10.000002f}) {
        SCOPED_TRACE(right);
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey, 16, 16, 0);
        (void)target.FillWithLevel(7);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, nullptr);
        shader.SelectWriters(kPicTypeGrey, 0);
        const GSTPoint<float> corners[4] = {{0, 0}, {10, 0}, {10, right}, {0, 10}};
        const float colours[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        Paint(shader, 4, corners, colours);
        for (std::int32_t y = 0; y <= 10; ++y) {
            for (std::int32_t x = 0; x <= 10; ++x) {
                const int value = target.GetRow(y)[x];
                if (value == 7 && y == 10)
                    continue;
                SCOPED_TRACE(testing::Message() << x << ", " << y);
                EXPECT_NEAR(value, 25.59f * static_cast<float>(x), 26.0f);
            }
        }
    }
}

TEST(GouraudWithColors, DepthsMasksAndAlpha)
{
    // 16-bit grey without a mask: 0 .. 65535.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey | kPicDepth16, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, nullptr);
        shader.SelectWriters(kPicTypeGrey, 0);
        const float colours[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        Paint(shader, 4, kSquare, colours);
        EXPECT_EQ(Sample<std::uint16_t>(target, 0, 4), 0);
        EXPECT_EQ(Sample<std::uint16_t>(target, 10, 4), 65535);
        EXPECT_EQ(Sample<std::uint16_t>(target, 5, 4), static_cast<std::uint16_t>(65535.9f * 0.5f));
    }
    // A mask and no alpha: the mask is full across every span.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey | kPicDepth16, 12, 12, 0);
        PIC mask = picture_test::MakeLevelPicture(kPicTypeGrey | kPicDepth16, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, &mask);
        shader.SelectWriters(kPicTypeGrey, 0);
        const float colours[4] = {0.2f, 0.2f, 0.2f, 0.2f};
        Paint(shader, 4, kSquare, colours);
        EXPECT_EQ(Sample<std::uint16_t>(mask, 0, 0), 65535);
        EXPECT_EQ(Sample<std::uint16_t>(mask, 10, 10), 65535);
        EXPECT_EQ(Sample<std::uint16_t>(mask, 11, 10), 0);
    }
    // RGB 8-bit with alpha: the colour's channels in order and the alpha in the mask, fading from
    // the top (alpha 1) to the bottom (alpha 0).
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeRGB, 12, 12, 0);
        PIC mask = picture_test::MakeLevelPicture(kPicTypeGrey, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, &mask);
        shader.SelectWriters(kPicTypeRGB, 1);
        const float colours[16] = {1, 0.5f, 0, 1, 1, 0.5f, 0, 1, 1, 0.5f, 0, 0, 1, 0.5f, 0, 0};
        Paint(shader, 4, kSquare, colours);
        EXPECT_EQ(Sample<std::uint8_t>(target, 3, 3, 0), 255);
        EXPECT_EQ(Sample<std::uint8_t>(target, 3, 3, 1), 127);
        EXPECT_EQ(Sample<std::uint8_t>(target, 3, 3, 2), 0);
        // A row takes its colour where the vertical edges enter it (their upper point comes
        // first): row 5 starts half way down, alpha 0.5.
        EXPECT_EQ(mask.GetRow(5)[4], static_cast<std::uint8_t>(255.9f * 0.5f));
        EXPECT_GT(mask.GetRow(0)[4], mask.GetRow(9)[4]);
    }
    // Float targets keep values beyond the range; integer targets clamp them.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey | kPicDepthFloat, 12, 12, 0);
        PIC bytes = picture_test::MakeLevelPicture(kPicTypeGrey, 12, 12, 0);
        const float colours[4] = {1.5f, 1.5f, 1.5f, 1.5f};
        for (PIC* picture : {&target, &bytes}) {
            GSGouraudWithColors shader;
            shader.SetTargets(picture, nullptr);
            shader.SelectWriters(kPicTypeGrey, 0);
            Paint(shader, 4, kSquare, colours);
        }
        EXPECT_FLOAT_EQ(Sample<float>(target, 4, 4), 1.5f);
        EXPECT_EQ(bytes.GetRow(4)[4], 255);
    }
}

TEST(GouraudWithColors, ClipsFlatPatchesAndScreenOrder)
{
    // A span that starts left of the clip rectangle starts with the colour at the clip's edge.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, nullptr);
        shader.SelectWriters(kPicTypeGrey, 0);
        shader.SetClipRect({5, 2, 7, 3});
        const float colours[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        EXPECT_EQ(Paint(shader, 4, kSquare, colours), 3);
        EXPECT_EQ(target.GetRow(3)[4], 0);
        EXPECT_EQ(target.GetRow(3)[5], static_cast<int>(255.9f * 0.5f));
        EXPECT_EQ(target.GetRow(1)[6], 0);
        EXPECT_EQ(target.GetRow(5)[6], 0);
    }
    // All corners within one pixel row: no edge, nothing painted.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, nullptr);
        shader.SelectWriters(kPicTypeGrey, 0);
        const GSTPoint<float> flat[4] = {{0, 3.1f}, {10, 3.2f}, {10, 3.9f}, {0, 3.5f}};
        const float colours[4] = {1, 1, 1, 1};
        std::int16_t begun = 1;
        EXPECT_EQ(Paint(shader, 4, flat, colours, &begun), 0);
        EXPECT_EQ(begun, 0);
        for (std::int32_t y = 0; y < 12; ++y)
            for (std::int32_t x = 0; x < 12; ++x)
                EXPECT_EQ(target.GetRow(y)[x], 0);
    }
    // A direct-colour screen picture receives blue, green, red.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeScreen24, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, nullptr);
        shader.SelectWriters(kPicTypeRGB, 0);
        const float colours[12] = {1, 0.5f, 0, 1, 0.5f, 0, 1, 0.5f, 0, 1, 0.5f, 0};
        Paint(shader, 4, kSquare, colours);
        EXPECT_EQ(Sample<std::uint8_t>(target, 2, 2, 0), 0);
        EXPECT_EQ(Sample<std::uint8_t>(target, 2, 2, 1), 127);
        EXPECT_EQ(Sample<std::uint8_t>(target, 2, 2, 2), 255);
    }
    // Corners that are not finite paint nothing.
    {
        PIC target = picture_test::MakeLevelPicture(kPicTypeGrey, 12, 12, 0);
        GSGouraudWithColors shader;
        shader.SetTargets(&target, nullptr);
        shader.SelectWriters(kPicTypeGrey, 0);
        const GSTPoint<float> broken[4] = {{0, 0}, {10, std::nanf("")}, {10, 10}, {0, 10}};
        const float colours[4] = {1, 1, 1, 1};
        std::int16_t begun = 1;
        Paint(shader, 4, broken, colours, &begun);
        EXPECT_EQ(begun, 0);
    }
}

// Relief shading of height pictures: flat surfaces, the side a slope faces, wrapped tiles, narrow
// pictures, the outcome modes, and float heights lit from a direction or from a point.

#include "picture/core/PIC.h"
#include "picture/shading/GSReliefShading.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using picture_test::MakeLevelPicture;

constexpr double kPi = 3.141592653589793;

// A height picture whose sample is f(x, y).
template <class F> PIC Heights(std::int32_t w, std::int32_t h, F f, bool asFloat = false)
{
    PIC picture;
    EXPECT_EQ(picture.Create(asFloat ? (kPicTypeGrey | kPicDepthFloat) : kPicTypeGrey, {w, h}, 0, 0), 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const double v = f(x, y);
            if (asFloat)
                reinterpret_cast<float*>(picture.GetWritableRow(y))[x] = static_cast<float>(v / 255.0);
            else
                picture.GetWritableRow(y)[x] = static_cast<std::uint8_t>(v);
        }
    return picture;
}

bool SamePixels(const PIC& a, const PIC& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (std::int32_t y = 0; y < a.GetHeight(); ++y)
        for (std::int32_t x = 0; x < a.GetWidth(); ++x)
            if (a.GetRow(y)[x] != b.GetRow(y)[x])
                return false;
    return true;
}

} // namespace

TEST(ReliefShading, FlatSurfacesAndNarrowPictures)
{
    // A flat height picture shades nothing: the colour comes back unchanged.
    const PIC flat = MakeLevelPicture(kPicTypeGrey, 12, 10, 90);
    PIC colour = MakeLevelPicture(kPicTypeRGB, 12, 10, 0);
    for (std::int32_t y = 0; y < 10; ++y)
        for (std::int32_t i = 0; i < 36; ++i)
            colour.GetWritableRow(y)[i] = static_cast<std::uint8_t>(i * 7 + y);
    PIC result;
    ASSERT_EQ(ReliefShadePicture(1, &colour, flat, result, nullptr, 0.7, 0.6, 1.0f, 1.0f, 0), 0);
    ASSERT_EQ(result.GetType(), kPicTypeRGB);
    for (std::int32_t y = 0; y < 10; ++y)
        EXPECT_EQ(std::memcmp(result.GetRow(y), colour.GetRow(y), 36), 0);

    // Four pixels wide: no shading; the colour is shared, the other outcomes stay 0.
    const PIC narrow = MakeLevelPicture(kPicTypeGrey, 4, 10, 90);
    PIC shared;
    ASSERT_EQ(ReliefShadePicture(1, &colour, narrow, shared, nullptr, 0.7, 0.6, 1.0f, 1.0f, 0), 0);
    EXPECT_EQ(shared.GetStore(), colour.GetStore());
    PIC zeros;
    ASSERT_EQ(ReliefShadePicture(2, nullptr, narrow, zeros, nullptr, 0.7, 0.6, 1.0f, 1.0f, 0), 0);
    EXPECT_EQ(zeros.GetRow(5)[2], 0);

    // Mode 6 without a second result gives the highlights as mode 2 does.
    const PIC bumps =
        Heights(20, 12, [](int x, int y) { return 128 + 60 * std::sin(x * 0.7) * std::cos(y * 0.5); });
    PIC six, two;
    ASSERT_EQ(ReliefShadePicture(6, nullptr, bumps, six, nullptr, 0.7, 0.6, 1.0f, 1.0f, 0), 0);
    ASSERT_EQ(ReliefShadePicture(2, nullptr, bumps, two, nullptr, 0.7, 0.6, 1.0f, 1.0f, 0), 0);
    EXPECT_TRUE(SamePixels(six, two));

    // Depth 0 counts as 1.
    PIC zero, one;
    ASSERT_EQ(ReliefShadePicture(4, nullptr, bumps, zero, nullptr, 0.7, 0.6, 1.0f, 0.0f, 0), 0);
    ASSERT_EQ(ReliefShadePicture(4, nullptr, bumps, one, nullptr, 0.7, 0.6, 1.0f, 1.0f, 0), 0);
    EXPECT_TRUE(SamePixels(zero, one));
}

TEST(ReliefShading, SlopesFacingAndAwayFromTheLight)
{
    // Heights rising to the right: a light from the left lights the slope, one from the right
    // leaves it in shadow. Both 8-bit and float heights.
    for (bool asFloat : {false, true}) {
        SCOPED_TRACE(asFloat);
        const PIC ramp = Heights(
            16, 8, [](int x, int) { return 40.0 + 10.0 * x; }, asFloat);
        PIC fromLeftHigh, fromLeftShadow, fromRightHigh, fromRightShadow;
        ASSERT_EQ(
            ReliefShadePicture(6, nullptr, ramp, fromLeftHigh, &fromLeftShadow, kPi, 0.5, 1.0f, 4.0f, 0), 0);
        ASSERT_EQ(
            ReliefShadePicture(6, nullptr, ramp, fromRightHigh, &fromRightShadow, 0.0, 0.5, 1.0f, 4.0f, 0),
            0);
        EXPECT_GT(fromLeftHigh.GetRow(4)[8], 0);
        EXPECT_EQ(fromLeftShadow.GetRow(4)[8], 0);
        EXPECT_EQ(fromRightHigh.GetRow(4)[8], 0);
        EXPECT_GT(fromRightShadow.GetRow(4)[8], 0);
    }

    // A light from straight above: flat areas at the top level, slopes darker whatever their
    // direction.
    const PIC ridge = Heights(21, 6, [](int x, int) { return 200.0 - 12.0 * std::abs(x - 10); });
    PIC above;
    ASSERT_EQ(ReliefShadePicture(2, nullptr, ridge, above, nullptr, 0.0, kPi / 2, 1.0f, 1.0f, 0), 0);
    EXPECT_EQ(above.GetRow(3)[5], above.GetRow(3)[15]);
    EXPECT_LT(above.GetRow(3)[5], 255);
}

TEST(ReliefShading, WrappedTilesAreSeamless)
{
    // A tile periodic in both directions shaded with wrapping equals the middle of three by three
    // copies shaded without.
    auto wave = [](int x, int y) {
        return 128 + 80 * std::sin(2 * kPi * (x % 16) / 16) * std::cos(2 * kPi * (y % 8) / 8);
    };
    const PIC tile = Heights(16, 8, wave);
    const PIC big = Heights(48, 24, wave);
    PIC tiled, plain;
    ASSERT_EQ(ReliefShadePicture(2 | kReliefWrap, nullptr, tile, tiled, nullptr, 0.8, 0.7, 1.0f, 2.0f, 0), 0);
    ASSERT_EQ(ReliefShadePicture(2, nullptr, big, plain, nullptr, 0.8, 0.7, 1.0f, 2.0f, 0), 0);
    int different = 0;
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            different += tiled.GetRow(y)[x] != plain.GetRow(y + 8)[x + 16];
    EXPECT_EQ(different, 0);
}

TEST(ReliefShading, PointLightAboveTheCentre)
{
    // A flat float height picture lit from a point above its centre: brightest in the middle.
    const PIC flat = Heights(
        21, 21, [](int, int) { return 0.0; }, true);
    PIC highlight, shadow;
    ASSERT_EQ(ReliefShadePicture(6 | kReliefPointLight, nullptr, flat, highlight, &shadow, 0.0, kPi / 2, 0.5f,
                                 1.0f, 0),
              0);
    EXPECT_GT(highlight.GetRow(10)[10], highlight.GetRow(0)[0]);
    EXPECT_EQ(highlight.GetRow(2)[10], highlight.GetRow(18)[10]);
}

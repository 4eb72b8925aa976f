// Black-ink conversion: the measured black-ink curve, its tables, black-only colours and pictures.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "geometry/curves/GSCurve.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

using namespace transform_test;

class BlackInk : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

TEST_F(BlackInk, CurveOfAGreyToCMYKTransform)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle handle(GSICCProfile::GetGrey22Local(-1), cmyk, nullptr);
    handle.Prepare();
    ASSERT_NE(handle.GetBuilt(), nullptr);
    EXPECT_TRUE(handle.GetBuilt()->CanConvertToBlack());
    GSCurve extended(false), stretched(false);
    ASSERT_EQ(handle.GetBlackCurve(GSTransformHandle::kExtendedBlackCurve, extended), 0);
    ASSERT_EQ(handle.GetBlackCurve(0, stretched), 0);
    // 32 measured points (plus the flat ends of the extended form); full ink at y = 0, none at 1.
    ASSERT_GE(extended.CountPoints(), 32);
    EXPECT_EQ(stretched.CountPoints(), 32);
    EXPECT_FLOAT_EQ(stretched.PointAt(0).y, 0.0f);
    EXPECT_FLOAT_EQ(stretched.PointAt(31).y, 1.0f);
    EXPECT_FLOAT_EQ(stretched.PointAt(0).x, 0.0f);
    EXPECT_FLOAT_EQ(stretched.PointAt(31).x, 1.0f);
    EXPECT_FLOAT_EQ(extended.PointAt(0).x, 0.0f);
    EXPECT_FLOAT_EQ(extended.PointAt(extended.CountPoints() - 1).x, 1.0f);
    for (std::int32_t i = 1; i < stretched.CountPoints(); ++i)
        EXPECT_GT(stretched.PointAt(i).x, stretched.PointAt(i - 1).x) << i;
    // Full black ink is not as dark as the grey profile's black: the extended curve starts flat.
    EXPECT_FLOAT_EQ(extended.PointAt(0).y, 0.0f);

    // The stretched 8-bit table runs from 0 to 255.
    const auto* table = static_cast<const std::uint8_t*>(handle.GetBuilt()->GetBlackTable(true, false));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[255], 255);
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(table[i], table[i - 1]) << i;
    EXPECT_EQ(handle.GetBuilt()->GetBlackTable(true, false), table);
    const auto* words = static_cast<const std::uint16_t*>(handle.GetBuilt()->GetBlackTable(true, true));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[65535], 65535);
}

TEST_F(BlackInk, RGBSourcesHaveACurveLabSourcesNone)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle fromRGB(SRGB(), cmyk, nullptr);
    GSCurve curve(false);
    EXPECT_EQ(fromRGB.GetBlackCurve(0, curve), 0);
    EXPECT_EQ(curve.CountPoints(), 32);
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle fromLab(lab, cmyk, nullptr);
    EXPECT_EQ(fromLab.GetBlackCurve(0, curve), 1);
    GSTransformHandle toLab(SRGB(), lab, nullptr);
    EXPECT_EQ(toLab.GetBlackCurve(0, curve), 1);
    GSTransformHandle none;
    EXPECT_EQ(none.GetBlackCurve(0, curve), 1);
}

// A grey colour put on black ink alone: black is full ink, white none (a CMYK component of 0 is no
// ink), the alpha is kept.
TEST_F(BlackInk, ColoursOnBlackInkOnly)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle handle(GSICCProfile::GetGrey22Local(-1), cmyk, nullptr);
    float previous = 2.0f;
    for (float level : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        GSColor grey;
        grey.SetValues(GSColor::kGrey, level, 0.5f, 0, 0, 0);
        GSColor ink = handle.ConvertedColor(grey, kPicTypeCMYK, GSTransformHandle::kBlackInkOnly);
        ASSERT_EQ(ink.GetMode(), GSColor::kCMYK);
        EXPECT_EQ(ink.GetComponent(0), 0.0f);
        EXPECT_EQ(ink.GetComponent(1), 0.0f);
        EXPECT_EQ(ink.GetComponent(2), 0.0f);
        EXPECT_FLOAT_EQ(ink.GetAlpha(), 0.5f);
        EXPECT_LT(ink.GetComponent(3), previous) << level;
        previous = ink.GetComponent(3);
        if (level == 0.0f) {
            EXPECT_NEAR(ink.GetComponent(3), 1.0f, 0.01f);
        }
        if (level == 1.0f) {
            EXPECT_NEAR(ink.GetComponent(3), 0.0f, 0.01f);
        }
    }
}

} // namespace

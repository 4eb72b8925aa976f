// Black-ink conversion: the measured black-ink curve, its tables, black-only colours and pictures.

#include "colour/icc/GSBlackInkConversion.h"
#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "geometry/curves/GSCurve.h"
#include "foundation/object/GSAutoreleasePool.h"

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

TEST_F(BlackInk, PicturesOnTheKChannel)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle handle(GSICCProfile::GetGrey22Local(-1), cmyk, nullptr);
    PIC grey;
    ASSERT_EQ(grey.Create(kPicTypeGrey, {256, 3}, 0, 1), 0);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 256; ++x)
            grey.GetWritableRow(y)[x] = static_cast<std::uint8_t>(x);
    PIC ink;
    ASSERT_EQ(
        ConvertPictureToBlack(handle, grey, nullptr, kPicTypeCMYK, 0, ink, nullptr, kBlackInkNoDither, false),
        0);
    ASSERT_EQ(ink.GetType(), kPicTypeCMYK);
    ASSERT_EQ(ink.GetSize(), grey.GetSize());
    const std::uint8_t* row = ink.GetRow(1);
    for (std::int32_t x = 0; x < 256; ++x) {
        EXPECT_EQ(row[x * 4], 0);
        EXPECT_EQ(row[x * 4 + 1], 0);
        EXPECT_EQ(row[x * 4 + 2], 0);
    }
    EXPECT_EQ(row[3], 255);         // black: full ink
    EXPECT_EQ(row[255 * 4 + 3], 0); // white: none
    for (std::int32_t x = 1; x < 256; ++x)
        EXPECT_LE(row[x * 4 + 3], row[(x - 1) * 4 + 3]) << x;

    // The grey plate of a 16-bit destination: a 16-bit grey picture, paper white.
    PIC plate;
    ASSERT_EQ(ConvertPictureToBlack(handle, grey, nullptr, kPicTypeCMYK | kPicDepth16, kBlackInkGreyPlate,
                                    plate, nullptr, 3, false),
              0);
    ASSERT_EQ(plate.GetType(), kPicTypeGrey | kPicDepth16);
    const auto* words = reinterpret_cast<const std::uint16_t*>(plate.GetRow(0));
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[255], 65535);

    // A rectangle at a point keeps the rest of an existing destination.
    GSPixelRect rect{10, 0, 20, 2};
    GSPixelPoint at{100, 1};
    ASSERT_EQ(ConvertPictureToBlack(handle, grey, &rect, kPicTypeCMYK, 0, ink, &at, kBlackInkNoDither, false),
              0);
    EXPECT_EQ(ink.GetSize(), grey.GetSize());
    EXPECT_EQ(std::memcmp(ink.GetPixelAddress({100, 1}), ink.GetPixelAddress({10, 0}), 20 * 4), 0);
}

// An 8-bit destination with a dither index: the rows are mapped at 16 bits and reduced through the
// index's threshold matrix, so each ink value is the undithered one or one step beside it.
TEST_F(BlackInk, DitheredPicturesStayWithinOneStep)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle handle(GSICCProfile::GetGrey22Local(-1), cmyk, nullptr);
    PIC grey;
    const std::int32_t width = 512;
    ASSERT_EQ(grey.Create(kPicTypeGrey | kPicDepth16, {width, 8}, 0, 1), 0);
    for (std::int32_t y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(grey.GetWritableRow(y));
        for (std::int32_t x = 0; x < width; ++x)
            row[x] = static_cast<std::uint16_t>(x * 128 + y * 7);
    }
    PIC plain, dithered;
    ASSERT_EQ(ConvertPictureToBlack(handle, grey, nullptr, kPicTypeCMYK, 0, plain, nullptr, kBlackInkNoDither,
                                    false),
              0);
    ASSERT_EQ(ConvertPictureToBlack(handle, grey, nullptr, kPicTypeCMYK, 0, dithered, nullptr, 5, false), 0);
    ASSERT_EQ(dithered.GetType(), kPicTypeCMYK);
    std::int32_t differing = 0;
    for (std::int32_t y = 0; y < 8; ++y) {
        const std::uint8_t* a = plain.GetRow(y);
        const std::uint8_t* b = dithered.GetRow(y);
        for (std::int32_t x = 0; x < width; ++x) {
            ASSERT_LE(std::abs(a[x * 4 + 3] - b[x * 4 + 3]), 1) << x << " " << y;
            EXPECT_EQ(b[x * 4], 0);
            differing += a[x * 4 + 3] != b[x * 4 + 3];
        }
    }
    EXPECT_GT(differing, 0);
    // An index without a threshold matrix: 8-bit rows, no dither.
    PIC undithered;
    ASSERT_EQ(ConvertPictureToBlack(handle, grey, nullptr, kPicTypeCMYK, 0, undithered, nullptr, 15, false),
              0);
    ASSERT_EQ(undithered.GetType(), kPicTypeCMYK);
}

// Without a CMYK destination the conversion is the ordinary picture transform.
TEST_F(BlackInk, OtherDestinationsTakeTheOrdinaryTransform)
{
    Held lab;
    ASSERT_NE(Standard(kPicTypeLab, lab), nullptr);
    GSTransformHandle handle(SRGB(), lab, nullptr);
    PIC source;
    ASSERT_EQ(source.Create(kPicTypeRGB, {40, 4}, 0, 1), 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 120; ++x)
            source.GetWritableRow(y)[x] = static_cast<std::uint8_t>(x * 5 + y);
    PIC a, b;
    ASSERT_EQ(
        ConvertPictureToBlack(handle, source, nullptr, kPicTypeLab, 0, a, nullptr, kBlackInkNoDither, false),
        0);
    ASSERT_EQ(TransformPicture(handle, source, nullptr, kPicTypeLab, b, nullptr, false), 0);
    for (std::int32_t y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(a.GetRow(y), b.GetRow(y), 40 * 3), 0);

    // With the grey plate option and a CMYK destination whose source cannot give a curve (Lab):
    // the K channel of the ordinary transform, shown as a grey picture.
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    GSTransformHandle fromLab(lab, cmyk, nullptr);
    PIC labPicture;
    ASSERT_EQ(TransformPicture(handle, source, nullptr, kPicTypeLab, labPicture, nullptr, false), 0);
    PIC plate, full;
    ASSERT_EQ(ConvertPictureToBlack(fromLab, labPicture, nullptr, kPicTypeCMYK, kBlackInkGreyPlate, plate,
                                    nullptr, kBlackInkNoDither, false),
              0);
    ASSERT_EQ(TransformPicture(fromLab, labPicture, nullptr, kPicTypeCMYK, full, nullptr, false), 0);
    ASSERT_EQ(plate.GetType(), kPicTypeGrey);
    for (std::int32_t x = 0; x < 40; ++x)
        EXPECT_EQ(plate.GetRow(2)[x], 255 - full.GetRow(2)[x * 4 + 3]) << x;
}

} // namespace

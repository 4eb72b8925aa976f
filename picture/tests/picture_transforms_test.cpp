// Colour-managed picture conversion: pictures through a colour transform whole and in bands, grey
// material on the black ink of CMYK destinations, and the pictures an old pattern colour stores.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/tests/transform_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/file/GSFile.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PICColorTransforms.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace transform_test;

class PictureTransforms : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

using Bytes = std::vector<std::uint8_t>;

// Converting an RGB picture into a CMYK picture and pictures in bands on the pool give the same
// pixels; a bitmap source is converted without colour management.
TEST_F(PictureTransforms, PicturesInBandsEqualOneBlock)
{
    GSICCProfile* cmyk = TestCMYKProfile();
    ASSERT_NE(cmyk, nullptr);
    EnableThreadPool();
    GSTransformHandle toCMYK(SRGB(), cmyk, nullptr);
    PIC source;
    ASSERT_EQ(source.Create(kPicTypeRGB, {300, 240}, 0, 1), 0);
    for (std::int32_t y = 0; y < 240; ++y) {
        std::uint8_t* row = source.GetWritableRow(y);
        for (std::int32_t x = 0; x < 300 * 3; ++x)
            row[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
    }
    PIC serial, threaded;
    ASSERT_EQ(TransformPicture(toCMYK, source, nullptr, kPicTypeCMYK, serial, nullptr, false), 0);
    ASSERT_EQ(TransformPicture(toCMYK, source, nullptr, kPicTypeCMYK, threaded, nullptr, true), 0);
    ASSERT_EQ(serial.GetType(), kPicTypeCMYK);
    ASSERT_EQ(serial.GetSize(), source.GetSize());
    for (std::int32_t y = 0; y < 240; ++y)
        ASSERT_EQ(std::memcmp(serial.GetRow(y), threaded.GetRow(y), 300 * 4), 0) << y;
    // The rows equal the row transform.
    std::vector<std::uint8_t> row(300 * 4);
    ASSERT_EQ(toCMYK.TransformRows({300, 1}, kPicTypeRGB, source.GetRow(17), 0, kPicTypeCMYK, row.data(), 0),
              0);
    EXPECT_EQ(std::memcmp(row.data(), serial.GetRow(17), row.size()), 0);

    // A rectangle at a point of an existing destination.
    PIC part;
    GSPixelRect rect{10, 20, 50, 30};
    GSPixelPoint at{5, 6};
    ASSERT_EQ(TransformPicture(toCMYK, source, &rect, kPicTypeCMYK, part, &at, false), 0);
    EXPECT_EQ(part.GetSize(), (GSPixelPoint{55, 36}));
    EXPECT_EQ(std::memcmp(part.GetPixelAddress({5, 6}), serial.GetPixelAddress({10, 20}), 50 * 4), 0);

    // A bitmap source: converted by the plain kernels (black bits give full black ink).
    PIC bits;
    ASSERT_EQ(bits.Create(kPicTypeBitmap, {16, 2}, 0, 1), 0);
    bits.GetWritableRow(0)[0] = 0xFF;
    PIC fromBits;
    ASSERT_EQ(TransformPicture(toCMYK, bits, nullptr, kPicTypeCMYK, fromBits, nullptr, true), 0);
    PIC plain;
    ASSERT_EQ(plain.Create(kPicTypeCMYK, {16, 2}, 0, 1), 0);
    ASSERT_EQ(ConvertPICRect(bits, nullptr, plain, nullptr, 0, nullptr), 0);
    for (std::int32_t y = 0; y < 2; ++y)
        EXPECT_EQ(std::memcmp(fromBits.GetRow(y), plain.GetRow(y), 16 * 4), 0);
}

TEST_F(PictureTransforms, PicturesOnTheKChannel)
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
TEST_F(PictureTransforms, DitheredPicturesStayWithinOneStep)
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
TEST_F(PictureTransforms, OtherDestinationsTakeTheOrdinaryTransform)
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

// Version 0x102 stores the two pictures of an old pattern colour and the name behind the
// components. Empty pictures (a plain colour) read completely; a stored pattern cannot become
// pattern data yet, so the colour keeps its components and name and the read reports failure.
TEST(ColourArchive, Version0x102ReadsPicturesAndName)
{
    for (bool pattern : {false, true}) {
        GSFile file(-100, 64);
        ASSERT_EQ(file.OpenWorker(), 0);
        const Bytes head = {0x01, 0x02, 1, 10, 20, 30, 255, 0};
        ASSERT_EQ(file.WriteBytes(head.data(), static_cast<std::int64_t>(head.size())), 0);
        PIC picture, mask;
        if (pattern) {
            ASSERT_EQ(picture.Create(1, GSPixelPoint{2, 2}, 0, 1), 0);
        }
        ASSERT_EQ(picture.Write(&file, 0, 0), 0);
        ASSERT_EQ(mask.Write(&file, 0, 0), 0);
        ASSERT_EQ(GSString("Old").Write(file), 0);
        ASSERT_EQ(file.Seek(0, 0), 0);
        GSColor colour;
        EXPECT_EQ(colour.Read(&file), pattern ? 1 : 0) << pattern;
        EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
        EXPECT_FLOAT_EQ(colour.GetComponent(0), 10 / 255.0f);
        EXPECT_FLOAT_EQ(colour.GetAlpha(), 1.0f);
        EXPECT_EQ(colour.GetName().CompareCString("Old"), 0);
        EXPECT_EQ(colour.GetExtendedData(), nullptr);
    }
    // A short record fails.
    Bytes v102 = {0x01, 0x02, 1, 10, 20, 30, 255, 0};
    GSFile stream(-100, 64);
    ASSERT_EQ(stream.OpenWorker(), 0);
    ASSERT_EQ(stream.WriteBytes(v102.data(), static_cast<std::int64_t>(v102.size())), 0);
    ASSERT_EQ(stream.Seek(0, 0), 0);
    GSColor colour;
    EXPECT_NE(colour.Read(&stream), 0);
}

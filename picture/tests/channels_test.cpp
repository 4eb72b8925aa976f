// Channel operations: lookup tables, scaling, tone curves, inversion, channel exchange, float
// cleaning, colour under zero alpha and channel selection codes.

#include "geometry/curves/GSCurve.h"
#include "picture/conversion/GSChannelSelection.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"
#include "picture/tests/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace picture_test;

TEST(ChannelScale, EightBitTableAndSixteenBitClamp)
{
    // Both pictures in this test that hold three channels are one row high, so sample i of the row
    // belongs to pixel i / 3 and channel i % 3. Channel 1 is the only one scaled here, and the 9s
    // in channel 2 would show a stride that is off by one.
    PIC rgb = MakePicture(kPicTypeRGB, 3, 1);
    const std::uint8_t pixels[9] = {255, 255, 9, 1, 1, 9, 3, 3, 9};
    std::memcpy(rgb.GetWritableRow(0), pixels, 9);
    ASSERT_EQ(rgb.ScaleChannel(1, 0.5f), 0);
    // floor(127.5 + 0.49) = 127, floor(0.5 + 0.49) = 0, floor(1.5 + 0.49) = 1; channels 0 and 2 stay.
    const std::uint8_t expected[9] = {255, 127, 9, 1, 0, 9, 3, 1, 9};
    EXPECT_EQ(std::memcmp(rgb.GetRow(0), expected, 9), 0);

    // Doubling puts one pixel past the range and keeps the other inside it: 40000 x 2 = 80000 is
    // held at 65535 instead of wrapping to 14464, while 1000 becomes 2000.
    PIC deep = MakePicture(kPicTypeRGB | kPicDepth16, 2, 1);
    for (int i = 0; i < 6; ++i)
        SetSample<std::uint16_t>(deep, 0, i, i < 3 ? 40000 : 1000);
    ASSERT_EQ(deep.ScaleSamples(2.0f), 0);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 0), 65535);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 5), 2000);

    // Float samples are not held to 0..1. 0.75 becomes 1.5 and -0.5 becomes -1.0, so values
    // outside the nominal range survive scaling in either direction.
    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 2, 1);
    SetSample<float>(single, 0, 0, 0.75f);
    SetSample<float>(single, 0, 1, -0.5f);
    ASSERT_EQ(single.ScaleChannel(0, 2.0f), 0);
    EXPECT_EQ(Sample<float>(single, 0, 0), 1.5f);
    EXPECT_EQ(Sample<float>(single, 0, 1), -1.0f);

    // Negative and NaN factors give 0 in integer depths instead of wrapping.
    PIC grey = MakePicture(kPicTypeGrey, 2, 1);
    grey.GetWritableRow(0)[0] = 200;
    ASSERT_EQ(grey.ScaleSamples(-1.0f), 0);
    EXPECT_EQ(grey.GetRow(0)[0], 0);
}

TEST(ChannelScale, FactorOneChangesNothingAndZeroFills)
{
    PIC grey = MakePicture(kPicTypeGrey, 4, 2);
    // The copy shares the sample store until one of the two is written. Equal store pointers after
    // a call therefore prove it wrote nothing, and the copy's old values prove that a writing call
    // first gave the picture a store of its own.
    PIC shared(grey);
    ASSERT_EQ(grey.ScaleSamples(1.0f), 0);
    EXPECT_EQ(grey.GetStore(), shared.GetStore());
    ASSERT_EQ(grey.ScaleSamples(0.0f), 0);
    EXPECT_EQ(grey.GetRow(1)[3], 0);
    EXPECT_EQ(shared.GetRow(1)[3], 255);
    EXPECT_EQ(grey.ScaleChannel(3, 0.5f), 0); // one channel: all samples
    // A channel number past the end is refused with 1 once there are several channels, whereas the
    // one-channel picture above accepts 3 and answers 0.
    PIC rgb = MakePicture(kPicTypeRGB, 1, 1);
    EXPECT_EQ(rgb.ScaleChannel(3, 0.5f), 1);
}

TEST(ChannelLUT, EveryDepth)
{
    // Float and 16-bit pictures are both looked up in a table of 65536 words, so one table serves
    // both. Entry i holds 65535 - i, which makes it easy to tell from a result which entry was
    // read.
    std::vector<std::uint16_t> reverse(65536);
    for (int i = 0; i < 65536; ++i)
        reverse[i] = static_cast<std::uint16_t>(65535 - i);

    PIC single = MakePicture(kPicTypeRGB | kPicDepthFloat, 5, 1);
    const float values[5] = {1.7f, -0.2f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.0f};
    // Sample 3 * i + 2 is channel 2 of pixel i, so the results below are read at 2, 5, 8 and 11.
    for (int i = 0; i < 5; ++i)
        SetSample<float>(single, 0, 3 * i + 2, values[i]);
    ASSERT_EQ(single.ApplyChannelLUT(2, reverse.data()), 0);
    // 1.7 takes entry 65535, -0.2 and NaN entry 0, 0.5 entry int(0.5 x 65535.49) = 32767.
    EXPECT_EQ(Sample<float>(single, 0, 2), 0.0f);
    // The factor 1.5259022e-5 is 1 / 65535 and brings a table word back to 0..1. Entry 0 holds
    // 65535 and gives about 1.0; entry 32767 holds 32768 and gives slightly more than 0.5.
    EXPECT_FLOAT_EQ(Sample<float>(single, 0, 5), 65535 * 1.5259022e-5f);
    EXPECT_FLOAT_EQ(Sample<float>(single, 0, 8), 65535 * 1.5259022e-5f);
    EXPECT_FLOAT_EQ(Sample<float>(single, 0, 11), 32768 * 1.5259022e-5f);

    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 2, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 0x1234);
    ASSERT_EQ(deep.ApplyChannelLUT(0, reverse.data()), 0);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 0), 0xEDCB);

    // Pictures of 8 bits take a table of 256 bytes through the same method, so the table's element
    // size must match the picture's depth. Here 200 becomes 100 in the fourth sample of each pixel
    // and nowhere else.
    std::uint8_t plus[256];
    for (int i = 0; i < 256; ++i)
        plus[i] = static_cast<std::uint8_t>(i / 2);
    PIC cmyk = MakePicture(kPicTypeCMYK, 2, 1);
    std::memset(cmyk.GetWritableRow(0), 200, 8);
    ASSERT_EQ(cmyk.ApplyChannelLUT(3, plus), 0);
    const std::uint8_t expected[8] = {200, 200, 200, 100, 200, 200, 200, 100};
    EXPECT_EQ(std::memcmp(cmyk.GetRow(0), expected, 8), 0);
    EXPECT_EQ(cmyk.ApplyChannelLUT(4, plus), 1);
}

TEST(ChannelLUT, BitmapsMapTheirBitsOnly)
{
    // 12 pixels: a 256-pixel run of bytes would leave the 2-byte row far behind.
    PIC bitmap = MakePicture(kPicTypeBitmap, 12, 1);
    // The leftmost pixel is the highest bit, and a set bit is black: 0xF0 makes pixels 0..3 black
    // and 4..7 white. The falling table exchanges the two, which gives 0x0F.
    bitmap.GetWritableRow(0)[0] = 0xF0;
    bitmap.GetWritableRow(0)[1] = 0x00;
    std::uint8_t invert[256];
    for (int i = 0; i < 256; ++i)
        invert[i] = static_cast<std::uint8_t>(255 - i);
    ASSERT_EQ(bitmap.ApplyChannelLUT(0, invert), 0);
    EXPECT_EQ(bitmap.GetRow(0)[0], 0x0F);
    // Pixels 8..11 were white and become black; the four bits past the width stay clear.
    EXPECT_EQ(bitmap.GetRow(0)[1], 0xF0);
}

TEST(InvertRect, SamplesOfEveryDepth)
{
    // For integers the inverse is the maximum minus the value: 65535 - 0x1234 = 0xEDCB, the same
    // as flipping all 16 bits.
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 2, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 0x1234);
    ASSERT_EQ(deep.Invert(), 0);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 0), 0xEDCB);

    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 2, 1);
    // Floats become 1 - v. 0.25 and 0.75 are exact in binary, so the test can compare without a
    // tolerance.
    SetSample<float>(single, 0, 0, 0.25f);
    ASSERT_EQ(single.Invert(), 0);
    EXPECT_EQ(Sample<float>(single, 0, 0), 0.75f);

    // Doubles become 1 - v, not their bit patterns complemented.
    PIC dual = MakePicture(kPicTypeGrey | kPicDepthDouble, 2, 1);
    SetSample<double>(dual, 0, 0, 0.25);
    SetSample<double>(dual, 0, 1, 1.0);
    ASSERT_EQ(dual.Invert(), 0);
    EXPECT_EQ(Sample<double>(dual, 0, 0), 0.75);
    EXPECT_EQ(Sample<double>(dual, 0, 1), 0.0);

    EXPECT_EQ(PIC().Invert(), 1);
}

TEST(InvertRect, RectangleIsClippedAndPaddingStaysZero)
{
    PIC grey = MakePicture(kPicTypeGrey, 5, 3);
    PIC shared(grey);
    // The rectangle is x, y, width, height. Columns -2..1 are cut to 0..1 and rows 1..10 to 1..2,
    // so four pixels change and the call still answers 0.
    ASSERT_EQ(grey.InvertRect(1, {-2, 1, 4, 10}), 0);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(grey.GetRow(y)[x], (y >= 1 && x < 2) ? 0 : 255) << x << "," << y;
    EXPECT_EQ(shared.GetRow(1)[0], 255);
    // This second inversion runs over the result of the first. Pixel (0, 0) goes from 255 to 0,
    // while (0, 2), already inverted once, returns to 255.
    ASSERT_EQ(grey.Invert(), 0);
    EXPECT_EQ(grey.GetRow(0)[0], 0);
    EXPECT_EQ(grey.GetRow(2)[0], 255);
    // The row of 5 pixels is stored in 16 bytes: the rest is padding and stays zero.
    for (std::int64_t i = 5; i < grey.GetRowBytes(); ++i)
        EXPECT_EQ(grey.GetRow(2)[i], 0) << i;
}

TEST(InvertRect, BitmapSubRectangleFlipsExactlyItsBits)
{
    PIC bitmap = MakePicture(kPicTypeBitmap, 20, 2);
    // Columns 3..12 start and end inside a byte: the last five bits of byte 0 and the first five
    // of byte 1. Neither byte may be flipped whole, and row 0 must stay as it was.
    ASSERT_EQ(bitmap.InvertRect(1, {3, 1, 10, 1}), 0);
    for (std::int32_t x = 0; x < 20; ++x) {
        EXPECT_FALSE(Bit(bitmap, 0, x)) << x;
        EXPECT_EQ(Bit(bitmap, 1, x), x >= 3 && x < 13) << x;
    }
}

TEST(InvertRect, WholeBitmapsKeepTheBitsAfterTheirWidthClear)
{
    // The widths cover the cases of the last byte: 12 leaves four spare bits, 121 uses just one
    // bit of it, and 128 fills it, so the second loop below has nothing to check.
    for (std::int32_t width : {12, 121, 128}) {
        PIC bitmap = MakePicture(kPicTypeBitmap, width, 2);
        ASSERT_EQ(bitmap.Invert(), 0);
        for (std::int32_t x = 0; x < width; ++x)
            ASSERT_TRUE(Bit(bitmap, 1, x)) << width << " " << x;
        // This runs to the end of the last byte that holds pixels, for width 12 over bits 12..15.
        // Flipping whole bytes without masking the last one would set them.
        for (std::int32_t x = width; x < ((width + 7) / 8) * 8; ++x)
            EXPECT_FALSE(Bit(bitmap, 1, x)) << width << " " << x;
    }
}

TEST(InvertRect, WholeViewChangesOnlyTheViewedPixels)
{
    PIC source = MakePicture(kPicTypeGrey, 16, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        std::memset(source.GetWritableRow(y), 100, 16);
    PIC view;
    // The view covers columns 4..11 of rows 1 and 2. The result is read through the source, so the
    // test also fails if the inversion goes to a private copy: inside the view 255 - 100 = 155,
    // elsewhere 100.
    ASSERT_EQ(PIC::CreateView(view, source, {4, 1, 8, 2}), 0);
    // The view's rows lie inside the source's block: complementing "the whole store" from the view's
    // first row would reach pixels outside the view.
    ASSERT_EQ(view.InvertRect(0, view.GetBounds()), 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(source.GetRow(y)[x], (y >= 1 && y < 3 && x >= 4 && x < 12) ? 155 : 100)
                << x << "," << y;
}

TEST(SwapChannels, EveryDepth)
{
    PIC rgb = MakePicture(kPicTypeRGB, 2, 1);
    const std::uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(rgb.GetWritableRow(0), pixels, 6);
    // This copy shares the store with rgb until the swap, which must detach before it writes;
    // otherwise the copy would read 3 here instead of 1.
    PIC shared(rgb);
    ASSERT_EQ(rgb.SwapChannels(0, 2), 0);
    const std::uint8_t swapped[6] = {3, 2, 1, 6, 5, 4};
    EXPECT_EQ(std::memcmp(rgb.GetRow(0), swapped, 6), 0);
    EXPECT_EQ(shared.GetRow(0)[0], 1);

    PIC deep = MakePicture(kPicTypeRGB | kPicDepth16, 1, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 0x1111);
    SetSample<std::uint16_t>(deep, 0, 1, 0x2222);
    // In the form with three arguments the channels are the last two, so samples 0 and 1 change
    // places.
    ASSERT_EQ(deep.SwapChannels(std::int16_t{0}, 0, 1), 0);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 0), 0x2222);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 1), 0x1111);

    PIC single = MakePicture(kPicTypeCMYK | kPicDepthFloat, 1, 1);
    SetSample<float>(single, 0, 1, 0.5f);
    SetSample<float>(single, 0, 3, 0.25f);
    ASSERT_EQ(single.SwapChannels(1, 3), 0);
    EXPECT_EQ(Sample<float>(single, 0, 1), 0.25f);
    EXPECT_EQ(Sample<float>(single, 0, 3), 0.5f);

    // RGB has channels 0..2, so 3 is refused with 1, as is any swap on an empty picture.
    EXPECT_EQ(rgb.SwapChannels(0, 3), 1);
    EXPECT_EQ(PIC().SwapChannels(0, 1), 1);
}

TEST(SanitizeFloatSamples, NaNAndHugeValues)
{
    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 5, 1);
    const float values[5] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -3e12f, -std::numeric_limits<float>::infinity(), 0.5f};
    for (int i = 0; i < 5; ++i)
        SetSample<float>(single, 0, i, values[i]);
    single.SanitizeFloatSamples();
    // NaN becomes 0, and everything beyond 1e10 in size is held at that limit with its sign kept.
    // The finite -3e12 is cut just like the infinities, and ordinary values such as 0.5 pass
    // unchanged.
    const float expected[5] = {0.0f, 1e10f, -1e10f, -1e10f, 0.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Sample<float>(single, 0, i), expected[i]) << i;
}

TEST(ChannelSelection, EncodeAndDecode)
{
    // In the mask, bit n stands for channel n and the bit after the last colour channel for alpha:
    // bit 1 for grey, 3 for RGB, 4 for CMYK. In the code, bit 31 stands for alpha, bit 30 for all
    // colour channels together, and the low bits name single channels.
    struct Case
    {
        std::int32_t type;
        std::int16_t withAlpha;
        std::uint32_t mask;
        std::uint32_t code;
    };
    // With withAlpha 0, a full set of colour channels counts as everything and gets both top bits,
    // 0xC0000000. With withAlpha 1 the same mask 0b0111 lacks alpha and gives 0x40000000. A
    // partial set keeps its own bits: 0b1010 is alpha plus channel 1, hence 0x80000002.
    const Case encode[] = {
        {kPicTypeRGB, 0, 0b0111, 0xC0000000u}, {kPicTypeRGB, 0, 0b1010, 0x80000002u},
        {kPicTypeRGB, 1, 0b0111, 0x40000000u}, {kPicTypeRGB, 1, 0b1111, 0xC0000000u},
        {kPicTypeRGB, 1, 0b0001, 0x00000001u}, {kPicTypeCMYK, 1, 0b10000, 0x80000000u},
        {kPicTypeGrey, 0, 0b01, 0xC0000000u},
    };
    for (const Case& c : encode)
        EXPECT_EQ(static_cast<std::uint32_t>(EncodeChannelSelection(c.type, c.withAlpha, c.mask)), c.code)
            << c.type << " " << c.mask;
    // Here the mask is the expected answer. 0xC0000000 decodes to 0b1111 or 0b0111 depending on
    // withAlpha, so a code must be read with the same flag it was made with.
    const Case decode[] = {
        {kPicTypeRGB, 1, 0b1111, 0xC0000000u},   {kPicTypeRGB, 0, 0b0111, 0xC0000000u},
        {kPicTypeRGB, 1, 0b1010, 0x80000002u},   {kPicTypeRGB, 1, 0b0111, 0x40000000u},
        {kPicTypeCMYK, 1, 0b10000, 0x80000000u},
    };
    for (const Case& c : decode)
        EXPECT_EQ(DecodeChannelSelection(c.type, c.withAlpha, static_cast<std::int32_t>(c.code)), c.mask)
            << c.type << " " << std::hex << c.code;
}

TEST(ClearColour, WhereAlphaIsZero)
{
    // The type names only the colour channels, while the buffer holds one alpha sample after them
    // in each pixel: four bytes for RGB. Alpha 1, the smallest value above zero, is enough to keep
    // the colour.
    std::uint8_t bytes[8] = {10, 20, 30, 0, 40, 50, 60, 1};
    ClearColourWhereAlphaIsZero(kPicTypeRGB, 2, bytes);
    const std::uint8_t expected[8] = {0, 0, 0, 0, 40, 50, 60, 1};
    EXPECT_EQ(std::memcmp(bytes, expected, 8), 0);

    std::uint16_t words[4] = {5, 0, 7, 9};
    ClearColourWhereAlphaIsZero(kPicTypeGrey | kPicDepth16, 2, words);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[2], 7);

    // Three pairs of grey and alpha. A NaN alpha counts as zero and clears its grey, while 0.1
    // keeps it.
    float floats[6] = {0.5f, 0.0f, 0.5f, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0.1f};
    ClearColourWhereAlphaIsZero(kPicTypeGrey | kPicDepthFloat, 3, floats);
    EXPECT_EQ(floats[0], 0.0f);
    EXPECT_EQ(floats[2], 0.0f);
    EXPECT_EQ(floats[4], 0.5f);
}

// A table curve whose 256 entries fall from 255 to 0.
GSCurve FallingTableCurve()
{
    GSCurve curve;
    std::uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<std::uint8_t>(255 - i);
    curve.SetByteTable(table);
    return curve;
}

TEST(ApplyCurve, IdentityChangesNothing)
{
    PIC grey = MakePicture(kPicTypeGrey, 3, 1);
    PIC shared(grey);
    // A default curve is the identity. The unchanged store shows that the call returns before it
    // detaches from the copy, so no samples are rewritten.
    ASSERT_EQ(grey.ApplyCurveToChannels(1, GSCurve(), 1.0f), 0);
    EXPECT_EQ(grey.GetStore(), shared.GetStore());
}

TEST(ApplyCurve, EightBitSelectedChannels)
{
    PIC rgb = MakePicture(kPicTypeRGB, 2, 1);
    const std::uint8_t pixels[6] = {0, 100, 255, 10, 128, 200};
    std::memcpy(rgb.GetWritableRow(0), pixels, 6);
    // Bits 0 and 2 of the mask pick the first and third channels: 10 becomes 245 and 200 becomes
    // 55, while 100 and 128 in the middle channel stay.
    ASSERT_EQ(rgb.ApplyCurveToChannels(0b101, FallingTableCurve(), 1.0f), 0);
    const std::uint8_t expected[6] = {255, 100, 0, 245, 128, 55};
    EXPECT_EQ(std::memcmp(rgb.GetRow(0), expected, 6), 0);
}

TEST(ApplyCurve, EightBitRangesFillTheWholeTable)
{
    // Range 0.5: the curve spreads over levels 0..127 (127 - v); levels above take its end (0).
    PIC grey = MakePicture(kPicTypeGrey, 3, 1);
    const std::uint8_t pixels[3] = {0, 100, 200};
    std::memcpy(grey.GetWritableRow(0), pixels, 3);
    ASSERT_EQ(grey.ApplyCurveToChannels(1, FallingTableCurve(), 0.5f), 0);
    EXPECT_EQ(grey.GetRow(0)[0], 127);
    EXPECT_EQ(grey.GetRow(0)[1], 27);
    EXPECT_EQ(grey.GetRow(0)[2], 0);

    // Range 2: 512 levels with the maximum 511; every result above 255 is 255.
    std::memcpy(grey.GetWritableRow(0), pixels, 3);
    // The first call overwrote the samples, hence the reload. Over 512 levels the curve gives 511
    // - v, so 0 yields 511 and 200 yields 311, both held at 255.
    ASSERT_EQ(grey.ApplyCurveToChannels(1, FallingTableCurve(), 2.0f), 0);
    EXPECT_EQ(grey.GetRow(0)[0], 255);
    EXPECT_EQ(grey.GetRow(0)[2], 255);
}

TEST(ApplyCurve, DeepPictures)
{
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 3, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 0);
    SetSample<std::uint16_t>(deep, 0, 1, 1000);
    SetSample<std::uint16_t>(deep, 0, 2, 65535);
    // The curve has 256 entries for 65536 levels, so values between entries are interpolated: 1000
    // / 257 is about 3.9, between entries 3 and 4. The exact inverse is 64535, and one level of
    // rounding is allowed; the two ends must be exact.
    ASSERT_EQ(deep.ApplyCurveToChannels(1, FallingTableCurve(), 1.0f), 0);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 0), 65535);
    EXPECT_NEAR(Sample<std::uint16_t>(deep, 0, 1), 64535, 1);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 2), 0);

    // Floats over 0..2: scaled into 0..1, through the curve, scaled back.
    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 3, 1);
    SetSample<float>(single, 0, 0, 1.0f);
    SetSample<float>(single, 0, 1, 0.5f);
    SetSample<float>(single, 0, 2, std::numeric_limits<float>::quiet_NaN());
    // With range 2, 0.5 is scaled to 0.25, the curve gives 0.75, and scaling back gives 1.5. NaN
    // is treated as 0, which the falling curve sends to 1 and the range to 2.0.
    ASSERT_EQ(single.ApplyCurveToChannels(1, FallingTableCurve(), 2.0f), 0);
    EXPECT_NEAR(Sample<float>(single, 0, 0), 1.0f, 1e-4);
    EXPECT_NEAR(Sample<float>(single, 0, 1), 1.5f, 1e-4);
    EXPECT_EQ(Sample<float>(single, 0, 2), 2.0f);
}

} // namespace

// Picture fills with levels, values and colours, and the level queries.

#include "colour/value/GSColor.h"
#include "picture/core/PIC.h"
#include "picture/tests/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace picture_test;

// Runs the picture fills and level queries on small pictures and reads the samples back. Grey, RGB
// and bitmap pictures from MakePicture start out white, so the tests expect 255, or a clear bit in
// a bitmap, wherever a fill must not reach. Levels run from 0 to 255 at every depth, while values
// run from 0 to 1; both are scaled to the sample type of the picture. The fills answer 0 when
// done, which can include having nothing to do, and 1 when they refuse. Each test builds its own
// pictures, so no state passes from one to another.
TEST(Fills, LevelsAndValuesInEveryDepth)
{
    PIC deep = MakePicture(kPicTypeRGB | kPicDepth16, 3, 2);
    ASSERT_EQ(deep.FillWithLevel(128), 0);
    // Level 128 becomes 128 x 257 = 32896 = 0x8080 in 16 bits, the scale on which 255 reaches
    // 65535. Index 8 is the last sample of a row of 3 pixels with 3 samples each, so the fill has
    // to cover the whole row.
    EXPECT_EQ(Sample<std::uint16_t>(deep, 1, 8), 0x8080);
    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 3, 2);
    ASSERT_EQ(single.FillWithLevel(128), 0);
    EXPECT_FLOAT_EQ(Sample<float>(single, 1, 2), 128.0f / 255.0f);
    PIC dual = MakePicture(kPicTypeGrey | kPicDepthDouble, 3, 2);
    ASSERT_EQ(dual.FillWithLevel(255), 0);
    EXPECT_EQ(Sample<double>(dual, 0, 0), 1.0);

    struct Case
    {
        std::int32_t type;
        float value;
        // A double holds every sample type used here exactly, so one exact comparison serves all
        // depths. For the double picture this means the value stays the float 0.3f, not the
        // nearest double to 0.3.
        double expected;
    };
    // Integer samples are scaled by one more than their maximum, truncated and held in range:
    // 0.999 x 256 = 255.7 gives 255, and 1.0 x 256 = 256 is held at 255. In 16 bits 0.5 x 65536
    // gives 32768. Negative values and NaN end at 0.
    const Case cases[] = {
        {kPicTypeGrey, 1.0f, 255},
        {kPicTypeGrey, 0.5f, 128},
        {kPicTypeGrey, -1.0f, 0},
        {kPicTypeGrey, std::numeric_limits<float>::quiet_NaN(), 0},
        {kPicTypeGrey, 0.999f, 255},
        {kPicTypeGrey | kPicDepth16, 0.5f, 32768},
        {kPicTypeGrey | kPicDepth16, 1.0f, 65535},
        {kPicTypeGrey | kPicDepthFloat, 0.3f, 0.3f},
        {kPicTypeGrey | kPicDepthDouble, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.value);
        PIC pic = MakePicture(c.type, 2, 1);
        ASSERT_EQ(pic.FillWithValue(c.value), 0);
        // The sample must be read at the width of its type; index 1 is the second pixel, as all
        // the cases have one channel.
        double v;
        if (Is16BitType(c.type))
            v = Sample<std::uint16_t>(pic, 0, 1);
        else if (IsFloatType(c.type))
            v = Sample<float>(pic, 0, 1);
        else if (IsDoubleType(c.type))
            v = Sample<double>(pic, 0, 1);
        else
            v = pic.GetRow(0)[1];
        EXPECT_EQ(v, c.expected);
    }
    // A picture without pixels has nothing to fill, and that counts as success.
    EXPECT_EQ(PIC().FillWithLevel(3), 0);
}

TEST(Fills, RectanglesAreClipped)
{
    PIC grey = MakePicture(kPicTypeGrey, 8, 8);
    // This copy is made before the fill. Writing to grey must not show through it, which the check
    // of its first pixel below confirms.
    PIC shared(grey);
    // The rectangle is x, y, width, height: columns and rows -5 to 4, of which 0 to 4 lie in the
    // picture.
    ASSERT_EQ(grey.FillRectWithLevel(0, {-5, -5, 10, 10}), 0);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(grey.GetRow(y)[x], (x < 5 && y < 5) ? 0 : 255) << x << "," << y;
    EXPECT_EQ(shared.GetRow(0)[0], 255);
    // Clipping leaves only columns and rows 6 and 7, so row 5 keeps its 255.
    ASSERT_EQ(grey.FillRectWithValue(0.5f, {6, 6, 100, 100}), 0);
    EXPECT_EQ(grey.GetRow(7)[7], 128);
    EXPECT_EQ(grey.GetRow(5)[7], 255);
    // Column 9 lies past the 8 columns: the level fill does nothing and still answers 0.
    EXPECT_EQ(grey.FillRectWithLevel(0, {9, 0, 3, 3}), 0);
    // Padding after the 8 pixels stays zero.
    EXPECT_EQ(grey.GetRow(7)[8], 0);
}

TEST(Fills, BitmapsAreFilledBitByBit)
{
    PIC bitmap = MakePicture(kPicTypeBitmap, 20, 3);
    // Level 0 sets bits. Pixels 3 to 12 begin inside the first byte and end inside the second, so
    // both edges need masking and the neighbouring bits must survive.
    ASSERT_EQ(bitmap.FillRectWithLevel(0, {3, 1, 10, 1}), 0);
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 20; ++x)
            EXPECT_EQ(Bit(bitmap, y, x), y == 1 && x >= 3 && x < 13) << x << "," << y;
    // A bitmap holds only two levels; 10 is dark enough to set the bits.
    ASSERT_EQ(bitmap.FillWithLevel(10), 0);
    EXPECT_TRUE(Bit(bitmap, 0, 19));
    EXPECT_EQ(bitmap.GetRow(0)[2] & 0x0F, 0); // bits past the width stay clear
    // Value 1 clears bits 0 to 3 and must leave bit 4 of the same byte as the previous fill set
    // it.
    ASSERT_EQ(bitmap.FillRectWithValue(1.0f, {0, 0, 4, 1}), 0);
    EXPECT_FALSE(Bit(bitmap, 0, 3));
    EXPECT_TRUE(Bit(bitmap, 0, 4));
}

TEST(Fills, RectExceptFillsTheBandsOutsideB)
{
    struct Case
    {
        GSPixelRect b;
        // Pixels expected at level 0: 36 less the overlap of a and b. For b = (0, 0, 4, 10) the
        // overlap is columns 1 to 3 over 6 rows, so 36 - 18 = 18 remain. An empty b takes nothing
        // away.
        int filled;
    };
    // a = (1, 1, 6, 6): 36 pixels.
    const Case cases[] = {
        {{3, 3, 2, 2}, 32}, {{1, 1, 6, 6}, 0}, {{20, 20, 2, 2}, 36}, {{0, 0, 4, 10}, 18}, {{4, 0, 0, 0}, 36}};
    for (const Case& c : cases) {
        PIC grey = MakePicture(kPicTypeGrey, 8, 8);
        ASSERT_EQ(grey.FillRectExceptWithLevel(0, {1, 1, 6, 6}, c.b), 0);
        int count = 0;
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 8; ++x) {
                bool inA = x >= 1 && x < 7 && y >= 1 && y < 7;
                bool inB = x >= c.b.x && x < c.b.x + c.b.width && y >= c.b.y && y < c.b.y + c.b.height;
                std::uint8_t v = grey.GetRow(y)[x];
                EXPECT_EQ(v, (inA && !inB) ? 0 : 255) << x << "," << y;
                // Adds 1 for a filled pixel. The total is checked against the number worked out by
                // hand, so the rectangle tests above are not the only measure.
                count += v == 0;
            }
        EXPECT_EQ(count, c.filled);
    }
}

TEST(Fills, ColoursByValueOrRow)
{
    PIC rgb = MakePicture(kPicTypeRGB, 4, 3);
    ASSERT_EQ(rgb.FillRectWithColor(GSColor(0, 128, 0, 0, 255, 0), {1, 1, 2, 1}), 0);
    // Mid-grey (128 / 255 = 0.50196) through the value fill: truncate(256 v) = 128.
    const std::uint8_t grey[3] = {128, 128, 128};
    // Byte 3 starts pixel 1, the left edge of the rectangle; the single grey component has to
    // reach all three channels.
    EXPECT_EQ(std::memcmp(rgb.GetRow(1) + 3, grey, 3), 0);
    EXPECT_EQ(rgb.GetRow(1)[0], 255);
    // Covers pixel 1 of row 1 again, so red must replace the grey put there before.
    ASSERT_EQ(rgb.FillRectWithColor(GSColor(1, 255, 0, 0, 255, 0), {0, 0, 2, 2}), 0);
    const std::uint8_t red[6] = {255, 0, 0, 255, 0, 0};
    EXPECT_EQ(std::memcmp(rgb.GetRow(0), red, 6), 0);
    EXPECT_EQ(std::memcmp(rgb.GetRow(1), red, 6), 0);
    // Red writes 0 to green and blue only, so an overrun shows in those channels and not in the
    // first. This byte is a green just below the rectangle, and byte 8 of row 0 is the blue just
    // right of it.
    EXPECT_EQ(rgb.GetRow(2)[1], 255);
    EXPECT_EQ(rgb.GetRow(0)[8], 255);
    // Column 4 is just past the right edge. Unlike the level fill, the colour fill answers 1 when
    // no pixel is left.
    EXPECT_EQ(rgb.FillRectWithColor(GSColor::Black, {4, 0, 2, 2}), 1);
}

// Screen pixels take a colour blue first, the fourth sample full: bytes in -24 and -32, 16-bit
// samples in -64. Palette and packed screen pixels cannot hold a colour: the fill is refused and
// leaves them alone.
TEST(Fills, ColoursIntoScreenPixels)
{
    const GSColor red(1, 255, 0, 0, 255, 0);
    const struct
    {
        std::int32_t type;
        // The bytes of one red pixel as they lie in memory. A full 16-bit sample is 0xFF 0xFF, so
        // the byte order of the machine does not matter.
        std::vector<std::uint8_t> pixel;
    } cases[] = {
        {kPicTypeScreen24, {0, 0, 255}},
        {kPicTypeScreen32, {0, 0, 255, 255}},
        {kPicTypeScreen64, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PIC pic = MakePicture(c.type, 4, 2);
        const std::int64_t bytes = pic.GetPackedRowBytes();
        // 0x11 occurs neither in the red pixels nor in a white picture, so written and untouched
        // bytes can be told apart, the fourth sample included.
        std::memset(pic.GetWritableRow(0), 0x11, static_cast<std::size_t>(bytes));
        std::memset(pic.GetWritableRow(1), 0x11, static_cast<std::size_t>(bytes));
        ASSERT_EQ(pic.FillRectWithColor(red, {1, 1, 2, 1}), 0);
        const std::size_t size = c.pixel.size();
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 4; ++x) {
                const std::uint8_t* p = pic.GetPixelAddress({x, y});
                const bool inside = y == 1 && (x == 1 || x == 2);
                if (inside)
                    EXPECT_EQ(std::memcmp(p, c.pixel.data(), size), 0) << x;
                else
                    EXPECT_EQ(std::vector<std::uint8_t>(p, p + size), std::vector<std::uint8_t>(size, 0x11))
                        << x;
            }
    }
    for (std::int32_t type : {kPicTypeScreen8, kPicTypeScreen15, kPicTypeScreen16}) {
        PIC pic = MakePicture(type, 4, 2);
        // Taken before the fill for comparison. The rectangle covers the whole picture, so a
        // refused fill that still wrote would show in the last row.
        PIC before;
        ASSERT_EQ(before.CopyFrom(pic), 0);
        EXPECT_EQ(pic.FillRectWithColor(red, {0, 0, 4, 2}), 1) << type;
        EXPECT_EQ(
            std::memcmp(pic.GetRow(1), before.GetRow(1), static_cast<std::size_t>(pic.GetPackedRowBytes())),
            0)
            << type;
    }
}

TEST(Fills, BitmapColourFillsOnlyTheRectangle)
{
    PIC bitmap = MakePicture(kPicTypeBitmap, 16, 2);
    // Black sets bits, so only pixels 2 to 4 of row 1 may read as set; white clears them again
    // below.
    ASSERT_EQ(bitmap.FillRectWithColor(GSColor::Black, {2, 1, 3, 1}), 0);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(Bit(bitmap, y, x), y == 1 && x >= 2 && x < 5) << x << "," << y;
    ASSERT_EQ(bitmap.FillWithColor(GSColor::White), 0);
    EXPECT_FALSE(Bit(bitmap, 1, 3));
}

TEST(Fills, MultiplyByMask)
{
    PIC rgb = MakePicture(kPicTypeRGB, 2, 1);
    PIC mask = MakePicture(kPicTypeGrey, 2, 1);
    const std::uint8_t pixels[6] = {200, 100, 255, 200, 100, 255};
    std::memcpy(rgb.GetWritableRow(0), pixels, 6);
    mask.GetWritableRow(0)[0] = 128;
    mask.GetWritableRow(0)[1] = 0;
    ASSERT_EQ(rgb.MultiplyByMask(mask), 0);
    // Each channel is scaled by mask / 255 and rounded: 200 x 128 / 255 = 100.4 gives 100, 100
    // gives 50 and 255 gives 128. A mask sample of 0 blackens its pixel.
    const std::uint8_t expected[6] = {100, 50, 128, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rgb.GetRow(0), expected, 6), 0);
    // The mask must match in sample type as well as in size: a float mask is refused, and so is
    // one that is a column wider.
    EXPECT_EQ(rgb.MultiplyByMask(MakePicture(kPicTypeGrey | kPicDepthFloat, 2, 1)), 1);
    EXPECT_EQ(rgb.MultiplyByMask(MakePicture(kPicTypeGrey, 3, 1)), 1);
}

TEST(LevelQueries, BoundsOfLevel)
{
    PIC mask = MakePicture(kPicTypeGrey, 10, 10);
    ASSERT_EQ(mask.FillWithLevel(0), 0);
    // With 1 as the second argument the bounds enclose pixels that differ from the level, with 0
    // those that equal it. Nothing differs here, so the rectangle is empty.
    ExpectRect(mask.GetBoundsOfLevel(0, 1), 0, 0, 0, 0);
    ExpectRect(mask.GetBoundsOfLevel(0, 0), 0, 0, 10, 10);
    mask.GetWritableRow(7)[3] = 9;
    ExpectRect(mask.GetBoundsOfLevel(0, 1), 3, 7, 1, 1);
    mask.GetWritableRow(2)[8] = 9;
    // The two marked pixels, (3, 7) and (8, 2), are opposite corners: columns 3 to 8 and rows 2 to
    // 7 make 6 x 6.
    ExpectRect(mask.GetBoundsOfLevel(0, 1), 3, 2, 6, 6);

    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 4, 4);
    ASSERT_EQ(single.FillWithLevel(0), 0);
    SetSample<float>(single, 1, 2, 128.0f / 255.0f);
    // The level is turned into 128 / 255 to be compared with float samples.
    ExpectRect(single.GetBoundsOfLevel(128, 0), 2, 1, 1, 1);

    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 4, 4);
    SetSample<std::uint16_t>(deep, 3, 0, 0);
    ExpectRect(deep.GetBoundsOfLevel(255, 1), 0, 3, 1, 1);

    // A bitmap's set bit is level 0; 100 pixels would be 100 bytes if read as samples.
    PIC bitmap = MakePicture(kPicTypeBitmap, 100, 3);
    bitmap.GetWritableRow(2)[10] = 0x10; // pixel 83
    ExpectRect(bitmap.GetBoundsOfLevel(255, 1), 83, 2, 1, 1);
}

TEST(LevelQueries, SampleTests)
{
    PIC mask = MakePicture(kPicTypeGrey, 4, 2);
    EXPECT_TRUE(mask.IsFilledWithLevel(255));
    EXPECT_FALSE(mask.IsFilledWithLevel(254));
    // Binary means that every sample is either 0 or full; a uniform picture qualifies too.
    EXPECT_TRUE(mask.IsBinary());
    mask.GetWritableRow(1)[2] = 0;
    EXPECT_TRUE(mask.IsBinary());
    mask.GetWritableRow(1)[3] = 1;
    EXPECT_FALSE(mask.IsBinary());
    EXPECT_TRUE(mask.HasSampleAbove(254));
    ASSERT_EQ(mask.FillWithLevel(100), 0);
    // The comparison is strict: a picture filled with 100 has nothing above 100.
    EXPECT_FALSE(mask.HasSampleAbove(100));
    EXPECT_TRUE(mask.HasSampleAbove(99));
    // An empty picture answers false to both queries, even for level 0.
    EXPECT_FALSE(PIC().IsFilledWithLevel(0));
    EXPECT_FALSE(PIC().HasSampleAbove(0));

    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 2, 1);
    ASSERT_EQ(single.FillWithLevel(255), 0);
    EXPECT_TRUE(single.IsBinary());
    EXPECT_TRUE(single.IsFilledWithLevel(255));
    // NaN equals no level, so a single such sample makes both answers false.
    SetSample<float>(single, 0, 1, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(single.IsFilledWithLevel(255));
    EXPECT_FALSE(single.IsBinary());

    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 2, 1);
    EXPECT_TRUE(deep.IsBinary());
    // 65280 is 0xFF00: its high byte is full, but the sample is short of 65535 and so not binary.
    // It still lies above level 254, which is 254 x 257 = 65278.
    SetSample<std::uint16_t>(deep, 0, 0, 65280);
    EXPECT_FALSE(deep.IsBinary());
    EXPECT_TRUE(deep.HasSampleAbove(254));

    PIC bitmap = MakePicture(kPicTypeBitmap, 12, 1);
    EXPECT_TRUE(bitmap.IsFilledWithLevel(255));
    // The last pixel sits in a partly used byte, which the query must examine as well.
    bitmap.GetWritableRow(0)[1] = 0x10; // pixel 11
    EXPECT_FALSE(bitmap.IsFilledWithLevel(255));
    EXPECT_TRUE(bitmap.IsBinary());
}

TEST(LevelQueries, MinMaxLevels)
{
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 3, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 1500);
    SetSample<std::uint16_t>(deep, 0, 1, 1000);
    SetSample<std::uint16_t>(deep, 0, 2, 2000);
    float lo = 0, hi = 0;
    deep.GetMinMaxLevel(&lo, &hi, 0);
    // Results are fractions of the full sample, whatever the depth.
    EXPECT_FLOAT_EQ(lo, 1000.0f / 65535.0f);
    EXPECT_FLOAT_EQ(hi, 2000.0f / 65535.0f);
    EXPECT_FLOAT_EQ(deep.GetMaxLevel(), 2000.0f / 65535.0f);

    PIC rgb = MakePicture(kPicTypeRGB, 2, 1);
    const std::uint8_t pixels[6] = {10, 20, 30, 40, 250, 60};
    std::memcpy(rgb.GetWritableRow(0), pixels, 6);
    // Either result may be left out by passing null. The extremes are taken over all channels: 10
    // is a red sample, 250 a green one.
    rgb.GetMinMaxLevel(&lo, nullptr, 0);
    EXPECT_FLOAT_EQ(lo, 10.0f / 255.0f);
    EXPECT_FLOAT_EQ(rgb.GetMaxLevel(), 250.0f / 255.0f);

    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 4, 1);
    const float values[4] = {0.2f, 5e10f, -2e10f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 4; ++i)
        SetSample<float>(single, 0, i, values[i]);
    // With 1 as the last argument the huge samples 5e10 and -2e10 are left out, and only 0.2
    // remains. With 0 they count, but NaN is skipped either way.
    single.GetMinMaxLevel(&lo, &hi, 1);
    EXPECT_EQ(lo, 0.2f);
    EXPECT_EQ(hi, 0.2f);
    single.GetMinMaxLevel(&lo, &hi, 0);
    EXPECT_EQ(lo, -2e10f);
    EXPECT_EQ(hi, 5e10f);

    PIC dual = MakePicture(kPicTypeGrey | kPicDepthDouble, 2, 1);
    SetSample<double>(dual, 0, 0, 0.25);
    SetSample<double>(dual, 0, 1, 0.75);
    dual.GetMinMaxLevel(&lo, &hi, 0);
    EXPECT_EQ(lo, 0.25f);
    EXPECT_EQ(hi, 0.75f);

    PIC bitmap = MakePicture(kPicTypeBitmap, 30, 1);
    // Pixel 0 is set and gives the minimum 0; the 29 clear pixels give the maximum 1.
    bitmap.GetWritableRow(0)[0] = 0x80;
    bitmap.GetMinMaxLevel(&lo, &hi, 0);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_FLOAT_EQ(hi, 1.0f);
}

TEST(LevelQueries, Neutral)
{
    PIC rgb = MakePicture(kPicTypeRGB, 2, 2);
    EXPECT_TRUE(rgb.IsNeutral());
    const std::uint8_t pixel[3] = {10, 10, 11};
    // Changes the last pixel only, and its blue by just 1: neutral allows no tolerance, and the
    // scan must reach the end.
    std::memcpy(rgb.GetWritableRow(1) + 3, pixel, 3);
    EXPECT_FALSE(rgb.IsNeutral());
    PIC lab = MakePicture(kPicTypeLab, 2, 1);
    // In Lab a pixel is neutral when both colour samples are 128; the lightness may differ from
    // pixel to pixel.
    const std::uint8_t neutral[6] = {30, 128, 128, 200, 128, 128};
    std::memcpy(lab.GetWritableRow(0), neutral, 6);
    EXPECT_TRUE(lab.IsNeutral());
    lab.GetWritableRow(0)[5] = 127;
    EXPECT_FALSE(lab.IsNeutral());
    EXPECT_TRUE(MakePicture(kPicTypeGrey, 2, 1).IsNeutral());
    EXPECT_TRUE(MakePicture(kPicTypeBitmap, 2, 1).IsNeutral());
    EXPECT_FALSE(MakePicture(kPicTypeCMYK, 2, 1).IsNeutral());
    EXPECT_FALSE(MakePicture(kPicTypeRGB | kPicDepth16, 2, 1).IsNeutral());
    // 64-bit screen pixels compare their blue, green and red 16-bit samples.
    PIC wide = MakePicture(kPicTypeScreen64, 2, 1);
    // The fourth samples, 7 and 0, differ from the greys beside them and must be ignored.
    const std::uint16_t greys[8] = {300, 300, 300, 7, 40000, 40000, 40000, 0};
    std::memcpy(wide.GetWritableRow(0), greys, sizeof greys);
    EXPECT_TRUE(wide.IsNeutral());
    const std::uint16_t tinted = 40001;
    // Byte 12 is sample 6, the red of the second pixel.
    std::memcpy(wide.GetWritableRow(0) + 12, &tinted, 2);
    EXPECT_FALSE(wide.IsNeutral());
}

TEST(LevelQueries, PixelColours)
{
    PIC rgb = MakePicture(kPicTypeRGB, 3, 1);
    const std::uint8_t pixels[9] = {0, 0, 0, 255, 255, 255, 255, 0, 51};
    std::memcpy(rgb.GetWritableRow(0), pixels, 9);
    GSColor average;
    rgb.GetAverageColor({0, 0}, 2, average);
    EXPECT_EQ(average.GetMode(), GSColor::kRGB);
    // Black and white average to 0.5. The third pixel must stay out: with it red would be 0.67 and
    // blue 0.4.
    EXPECT_FLOAT_EQ(average.GetComponent(0), 0.5f);
    EXPECT_FLOAT_EQ(average.GetComponent(2), 0.5f);
    EXPECT_EQ(average.GetAlpha(), 1.0f);

    GSColor colour;
    rgb.GetPixelColor({2, 0}, colour);
    EXPECT_EQ(colour.GetComponentByte(0), 255);
    EXPECT_FLOAT_EQ(colour.GetComponent(2), 0.2f);
    EXPECT_EQ(colour.GetAlpha(), 1.0f);

    PIC bitmap = MakePicture(kPicTypeBitmap, 10, 1);
    bitmap.GetWritableRow(0)[1] = 0x40; // pixel 9 set
    // Starts at pixel 8, which is clear, and takes in pixel 9, which is set: the mean of 1 and 0.
    bitmap.GetAverageColor({8, 0}, 2, average);
    EXPECT_FLOAT_EQ(average.GetComponent(0), 0.5f);
    bitmap.GetPixelColor({9, 0}, colour);
    EXPECT_EQ(colour.GetComponent(0), 0.0f);

    std::uint8_t packed[6];
    PIC deep = MakePicture(kPicTypeRGB | kPicDepth16, 1, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 0x12FF);
    SetSample<std::uint16_t>(deep, 0, 1, 0xFF00);
    SetSample<std::uint16_t>(deep, 0, 2, 0x0001);
    deep.GetPixelBytes({0, 0}, packed);
    // The first byte tells the kind of colour: 1 for RGB, 2 for CMYK and 3 for the bitmap below.
    // Four component bytes follow, 255 where RGB has no fourth. Deep samples keep their high byte
    // without rounding, so 0x12FF gives 0x12.
    const std::uint8_t deepExpected[6] = {1, 0x12, 0xFF, 0x00, 255, 0};
    EXPECT_EQ(std::memcmp(packed, deepExpected, 6), 0);
    PIC single = MakePicture(kPicTypeCMYK | kPicDepthFloat, 1, 1);
    const float cmyk[4] = {0.5f, 1.5f, -1.0f, 0.999f};
    for (int i = 0; i < 4; ++i)
        SetSample<float>(single, 0, i, cmyk[i]);
    single.GetPixelBytes({0, 0}, packed);
    // Float samples follow the scaling of the value fill: 0.5 gives 128, 0.999 gives 255, and 1.5
    // and -1 are held at 255 and 0.
    const std::uint8_t floatExpected[6] = {2, 128, 255, 0, 255, 255};
    EXPECT_EQ(std::memcmp(packed, floatExpected, 6), 0);
    bitmap.GetPixelBytes({9, 0}, packed);
    EXPECT_EQ(packed[0], 3);
    EXPECT_EQ(packed[1], 0);
    EXPECT_EQ(packed[2], 255);
}

} // namespace

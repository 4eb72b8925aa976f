// Picture type codes: sizes, channels and the derived types of every code of the type tables,
// checked against values worked out from the tables by hand.

#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

namespace {

// Checks the functions that derive sizes, channels and related types from a picture type code. A
// code of zero or more combines a colour model in its low bits with depth flags and a marker bit,
// while a negative code names a screen format by its bits a pixel. One table of expected values is
// run through all the size functions so that they are tested together on the same codes; the later
// tests cover taking codes apart, mapping them to other types and working out row lengths.
struct TypeRow
{
    std::int32_t type;
    std::int32_t channels;
    std::int32_t bytesPerChannel;
    std::int32_t bytesPerPixel;
    std::int32_t bitsPerPixel;
    std::int32_t bitsPerChannel;
};

TEST(PictureTypes, SizesAndChannelsOfEveryCode)
{
    // Code 0x1001 has 3 channels of 4 bytes, so 12 bytes or 96 bits. Code -15 spreads 15 bits over
    // 2 channels, giving 7 each by whole division. Code -64 reports 1 byte a channel but 16 bits a
    // channel, so the byte count must not be used to size its pixels.
    const TypeRow rows[] = {
        {0, 1, 1, 1, 8, 8},        {1, 3, 1, 3, 24, 8},
        {2, 4, 1, 4, 32, 8},       {3, 1, 1, 1, 1, 1},
        {8, 4, 1, 4, 32, 8},       {9, 4, 1, 4, 32, 8},
        {10, 3, 1, 3, 24, 8},      {11, 3, 1, 3, 24, 8},
        {12, 3, 1, 3, 24, 8},      {14, 3, 1, 3, 24, 8},
        {16, 1, 1, 1, 8, 8},       {20, 5, 1, 5, 40, 8},
        {31, 16, 1, 16, 128, 8},   {0x1001, 3, 4, 12, 96, 32},
        {0x2002, 4, 2, 8, 64, 16}, {0x0801, 3, 8, 24, 192, 64},
        {0x200C, 3, 2, 6, 48, 16}, {0x6001, 3, 2, 6, 48, 16}, // the marker bit is ignored
        {0x3001, 3, 2, 6, 48, 16},                            // 16-bit decides over float
        {0x4001, 3, 1, 3, 24, 8},  {4, 0, 1, 0, -1, -1},      // not a picture model
        {13, 0, 1, 0, -1, -1},     {15, 0, 1, 0, -1, -1},
        {32, 0, 1, 0, -1, -1},     {302, 1, 1, 1, -1, -1}, // one channel, no pixel size
        {-1, 0, 1, 0, -1, -1},     {-8, 1, 1, 1, 8, 8},
        {-15, 2, 1, 2, 15, 7},     {-16, 2, 1, 2, 16, 8},
        {-24, 3, 1, 3, 24, 8},     {-32, 4, 1, 4, 32, 8},
        {-64, 4, 1, 4, 64, 16},
    };
    for (const TypeRow& row : rows) {
        SCOPED_TRACE(row.type);
        EXPECT_EQ(ChannelCountOfType(row.type), row.channels);
        EXPECT_EQ(BytesPerChannelOfType(row.type), row.bytesPerChannel);
        EXPECT_EQ(BytesPerPixelOfType(row.type), row.bytesPerPixel);
        EXPECT_EQ(BitsPerPixelOfType(row.type), row.bitsPerPixel);
        EXPECT_EQ(BitsPerChannelOfType(row.type), row.bitsPerChannel);
        // Starting from -1 shows that both outputs are written even for codes that are no picture
        // type.
        std::int32_t extra = -1, channels = -1;
        EXPECT_EQ(GetTypeChannelLayout(row.type, &extra, &channels), row.channels);
        EXPECT_EQ(extra, 0);
        EXPECT_EQ(channels, row.channels);
    }
}

TEST(PictureTypes, ModelDepthAndTests)
{
    EXPECT_EQ(ColorModelOfType(0x6001), 1);
    // Removing the depth bits 0x1800 from 0x180C leaves 0x0C, which is 12.
    EXPECT_EQ(ColorModelOfType(0x180C), 12);
    // Negative codes have no flag bits to strip and pass through whole.
    EXPECT_EQ(ColorModelOfType(-24), -24);
    EXPECT_EQ(BitDepthFlagsOfType(0x6001), 0x2000);
    EXPECT_EQ(BitDepthFlagsOfType(0x4001), 0);
    EXPECT_EQ(BitDepthFlagsOfType(-64), 0);

    EXPECT_TRUE(Is16BitType(0x2001));
    EXPECT_TRUE(Is16BitType(0x3001));
    EXPECT_FALSE(Is16BitType(-64));
    EXPECT_TRUE(IsFloatType(0x1000));
    EXPECT_FALSE(IsFloatType(0x3001)); // counts as 16-bit
    EXPECT_FALSE(IsFloatType(0x0801));
    EXPECT_TRUE(IsDoubleType(0x0801));

    EXPECT_TRUE(IsDirectColorScreenType(-24));
    EXPECT_TRUE(IsDirectColorScreenType(-64));
    EXPECT_FALSE(IsDirectColorScreenType(-16));
    EXPECT_FALSE(IsDirectColorScreenType(1));
}

TEST(PictureTypes, EditableTypes)
{
    for (std::int32_t type : {0, 1, 2, 3, 12, 0x1000, 0x2001, 0x100C, 0x2002})
        EXPECT_TRUE(IsEditablePictureType(type)) << type;
    // These are refused although their sizes are known: double samples, two depth flags at once, a
    // bitmap with depth and the screen codes among them.
    for (std::int32_t type : {0x0801, 0x3001, 8, 10, 16, -24, 0x2003})
        EXPECT_FALSE(IsEditablePictureType(type)) << type;
}

TEST(PictureTypes, PlainRGBAndDisplayModel)
{
    EXPECT_EQ(PlainRGBType(0x2009), 0x2001);
    EXPECT_EQ(PlainRGBType(8), 1);
    // The 64-bit screen format has 16-bit samples, so its plain type keeps that depth.
    EXPECT_EQ(PlainRGBType(-64), 0x2001);
    EXPECT_EQ(PlainRGBType(-8), 1);
    EXPECT_EQ(PlainRGBType(12), 12);
    // The marker bit stops this mapping, so 0x4008 is returned as it came; DisplayModelType below
    // drops the same bit.
    EXPECT_EQ(PlainRGBType(0x4008), 0x4008);

    EXPECT_EQ(DisplayModelType(0x100B), 0x1001);
    EXPECT_EQ(DisplayModelType(0x200A), 0x2001);
    EXPECT_EQ(DisplayModelType(-24), 1);
    EXPECT_EQ(DisplayModelType(0x4001), 1);
    EXPECT_EQ(DisplayModelType(0x200C), 0x200C);
    EXPECT_EQ(ScreenPictureType(), -24);
}

TEST(PictureTypes, PackedRowLengths)
{
    EXPECT_EQ(PackedRowBytesOfType(3, 1), 1);
    // Nine one-bit pixels spill into a second byte.
    EXPECT_EQ(PackedRowBytesOfType(3, 9), 2);
    EXPECT_EQ(PackedRowBytesOfType(1, 5), 15);
    EXPECT_EQ(PackedRowBytesOfType(0x1001, 3), 36);
    // Screen pixels take their whole bits: -64 is four 16-bit samples, 8 bytes, although its bytes
    // per pixel count one byte a channel.
    EXPECT_EQ(PackedRowBytesOfType(-64, 3), 24);
    EXPECT_EQ(StoredBytesPerPixelOfType(-64), 8);
    // Fifteen bits are stored in 2 bytes, so three pixels take 6.
    EXPECT_EQ(PackedRowBytesOfType(-15, 3), 6);
    EXPECT_EQ(PackedRowBytesOfType(-24, 3), 9);
    for (std::int32_t type : {0, 1, 2, 8, 14, 31, 0x2001, 0x1002, 0x080C, -8, -16, -32})
        EXPECT_EQ(StoredBytesPerPixelOfType(type), BytesPerPixelOfType(type)) << type;
}

} // namespace

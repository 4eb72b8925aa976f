// Writing grey pictures into one channel of another picture, straight or through a type of
// another depth, and the identity colour lookup picture.

#include "picture/core/PIC.h"
#include "picture_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint16_t Word(const PIC& picture, std::int32_t x, std::int32_t y, std::int32_t c)
{
    std::uint16_t v;
    std::memcpy(&v, picture.GetRow(y) + (x * 3 + c) * 2, 2);
    return v;
}

} // namespace

TEST(ChannelInsertion, GreyPicturesIntoOneChannel)
{
    // Straight into green of an 8-bit RGB picture.
    PIC target = picture_test::MakeLevelPicture(kPicTypeRGB, 4, 3, 10);
    PIC grey = picture_test::MakeLevelPicture(kPicTypeGrey, 4, 3, 200);
    EXPECT_EQ(target.InsertChannelPicture(grey, kPicTypeRGB, 1), 0);
    EXPECT_EQ(target.GetRow(2)[3 * 3 + 0], 10);
    EXPECT_EQ(target.GetRow(2)[3 * 3 + 1], 200);
    EXPECT_EQ(target.GetRow(0)[0 + 2], 10);

    // Into a 16-bit RGB picture through 8-bit RGB: the row is converted down, filled and
    // converted back, so the other channels keep their 8-bit values.
    PIC deep;
    ASSERT_EQ(deep.Create(kPicTypeRGB | kPicDepth16, {4, 3}, 0, 0), 0);
    for (std::int32_t y = 0; y < 3; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(deep.GetWritableRow(y));
        for (std::int32_t i = 0; i < 12; ++i)
            row[i] = 0x1234;
    }
    EXPECT_EQ(deep.InsertChannelPicture(grey, kPicTypeRGB, 2), 0);
    EXPECT_EQ(Word(deep, 1, 1, 2), 200 * 257);
    EXPECT_EQ(Word(deep, 1, 1, 0) >> 8, 0x12);

    // A channel the type does not have: nothing written, the answer 1.
    PIC untouched = picture_test::MakeLevelPicture(kPicTypeRGB, 4, 3, 10);
    EXPECT_EQ(untouched.InsertChannelPicture(grey, kPicTypeRGB, 3), 1);
    EXPECT_EQ(untouched.GetRow(1)[4], 10);

    // A source with fewer rows leaves the others alone (the answer is that of row 0, written
    // last, which the source has).
    PIC shortSource = picture_test::MakeLevelPicture(kPicTypeGrey, 4, 2, 99);
    PIC tall = picture_test::MakeLevelPicture(kPicTypeRGB, 4, 3, 10);
    EXPECT_EQ(tall.InsertChannelPicture(shortSource, kPicTypeRGB, 0), 0);
    EXPECT_EQ(tall.GetRow(1)[0], 99);
    EXPECT_EQ(tall.GetRow(2)[0], 10);
}

TEST(ChannelInsertion, IdentityLookupPicture)
{
    PIC clut;
    ASSERT_EQ(MakeIdentityClutPicture(2, 0, clut), 0);
    ASSERT_EQ(clut.GetSize(), (GSPixelPoint{8, 8}));
    // Pixel i = b x 16 + g x 4 + r at (i mod 8, i div 8); steps 0, 85, 170, 255.
    const int steps[4] = {0, 85, 170, 255};
    for (int b = 0; b < 4; ++b)
        for (int g = 0; g < 4; ++g)
            for (int r = 0; r < 4; ++r) {
                const int i = b * 16 + g * 4 + r;
                const std::uint8_t* p = clut.GetRow(i / 8) + (i % 8) * 3;
                EXPECT_EQ(p[0], steps[r]);
                EXPECT_EQ(p[1], steps[g]);
                EXPECT_EQ(p[2], steps[b]);
            }
    PIC wide;
    ASSERT_EQ(MakeIdentityClutPicture(2, kPicDepth16, wide), 0);
    EXPECT_EQ(Word(wide, 7, 7, 2), 65535);
    EXPECT_EQ(Word(wide, 1, 0, 0), 21845);
    PIC floats;
    ASSERT_EQ(MakeIdentityClutPicture(2, kPicDepthFloat, floats), 0);
    float v;
    std::memcpy(&v, floats.GetRow(0) + 3 * 4, 4);
    EXPECT_FLOAT_EQ(v, 1.0f / 3.0f);
    PIC none;
    EXPECT_NE(MakeIdentityClutPicture(1, 0, none), 0);
    EXPECT_NE(MakeIdentityClutPicture(40, 0, none), 0);
}

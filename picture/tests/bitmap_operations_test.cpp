// The raster operations of 1-bit pictures and the masked row copies.

#include "foundation/services/GSMathTables.h"
#include "picture/blend/GSRasterOperation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

bool BitAt(const std::uint8_t* row, int offset, int i)
{
    const int p = offset + i;
    return (row[p / 8] & (0x80 >> (p % 8))) != 0;
}

TEST(BitmapOperations, BitsRunFromTheOffsetMostSignificantFirst)
{
    // Offset 7: the lowest bit of the first byte, then the highest of the next.
    const std::uint8_t black = 0xFF;
    std::uint8_t d[2] = {0, 0};
    GSRasterOperationBits(&black, nullptr, 0, d, nullptr, 7, 0, 2, 1.0f, 0);
    EXPECT_EQ(d[0], 0x01);
    EXPECT_EQ(d[1], 0x80);
}

TEST(BitmapOperations, ModeGroupsWithoutAlpha)
{
    const std::uint8_t black = 0x80, white = 0x00;
    // Multiply: a black source darkens white, a white one leaves black black.
    std::uint8_t d = 0x00;
    GSRasterOperationBits(&black, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 2);
    EXPECT_EQ(d, 0x80);
    d = 0x80;
    GSRasterOperationBits(&white, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 2);
    EXPECT_EQ(d, 0x80);
    // Screen: white lightens, the neighbouring bits stay.
    d = 0xFF;
    GSRasterOperationBits(&white, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 4);
    EXPECT_EQ(d, 0x7F);
    // Difference: white inverts, black leaves.
    d = 0x80;
    GSRasterOperationBits(&white, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 12);
    EXPECT_EQ(d, 0x00);
    GSRasterOperationBits(&black, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 12);
    EXPECT_EQ(d, 0x00);
    // Overlay changes nothing.
    d = 0x55;
    GSRasterOperationBits(&black, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 5);
    EXPECT_EQ(d, 0x55);
    // The mirror flag is no subtractive exchange here: multiply with it replaces the bit.
    d = 0x80;
    GSRasterOperationBits(&white, nullptr, 0, &d, nullptr, 0, 0, 1, 1.0f, 2 | ROPFlagMirror);
    EXPECT_EQ(d, 0x00);
}

TEST(BitmapOperations, OneOpacityThresholdForEveryMode)
{
    // Without a destination alpha nothing is taken below the opacity byte 128 (opacity just above
    // 0.5 still rounds to 127), for copy as for normal; from 128 on both take every bit.
    const std::uint8_t black = 0xFF;
    for (std::uint32_t mode : {0u, 1u}) {
        std::uint8_t d = 0;
        GSRasterOperationBits(&black, nullptr, 0, &d, nullptr, 0, 0, 8, 0.50002f, mode);
        EXPECT_EQ(d, 0) << mode;
        GSRasterOperationBits(&black, nullptr, 0, &d, nullptr, 0, 0, 8, 0.51f, mode);
        EXPECT_EQ(d, 0xFF) << mode;
    }
}

TEST(BitmapOperations, TheAlphaIsWrittenOnlyWhenAskedFor)
{
    const std::uint8_t black = 0x80;
    const std::uint8_t full = 255;
    for (std::uint32_t mode : {0u, 1u, 2u, 4u, 12u}) {
        std::uint8_t d = 0, alpha = 40;
        GSRasterOperationBits(&black, &full, 0, &d, &alpha, 0, 0, 1, 0.7f, mode);
        EXPECT_EQ(alpha, 40) << mode;
        GSRasterOperationBits(&black, &full, 0, &d, &alpha, 0, 1, 1, 0.7f, mode);
        EXPECT_NE(alpha, 40) << mode;
    }
    // Normal with full opacity and source alpha over a destination alpha: the source bit, alpha 255.
    std::uint8_t d = 0, alpha = 0;
    GSRasterOperationBits(&black, &full, 0, &d, &alpha, 0, 1, 1, 1.0f, 1);
    EXPECT_EQ(d, 0x80);
    EXPECT_EQ(alpha, 255);
}

TEST(BitmapOperations, GreyToBitsByThreshold)
{
    // 128 and above white, below black; with a destination alpha the weighted whiteness decides.
    const std::uint8_t grey[2] = {128, 127};
    std::uint8_t d = 0x40;
    GSRasterOperationGreyToBits(grey, nullptr, 1, 0, &d, nullptr, 0, 0, 2, 255, 0);
    EXPECT_EQ(d, 0x40);
    // Normal over alpha 0 with source alpha 255: the source's bits and alpha 255.
    std::uint8_t d2 = 0x80, alpha[2] = {0, 0};
    const std::uint8_t full[2] = {255, 255};
    GSRasterOperationGreyToBits(grey, full, 1, 1, &d2, alpha, 0, 1, 2, 255, 1);
    EXPECT_EQ(d2, 0x40);
    EXPECT_EQ(alpha[0], 255);
}

TEST(BitmapOperations, GreyToBitsHonoursTheModeNumberAndTheIgnoredMask)
{
    // The ignore-mask flag drops the destination alpha: neither read nor written. The flag beside
    // mode 0 leaves it copy.
    const std::uint8_t grey[2] = {255, 0};
    const std::uint8_t half[2] = {255, 255};
    std::uint8_t d = 0x00, alpha[2] = {0, 77};
    GSRasterOperationGreyToBits(grey, half, 1, 1, &d, alpha, 0, 1, 2, 255, 1 | ROPFlagIgnoreMask);
    EXPECT_EQ(alpha[0], 0);
    EXPECT_EQ(alpha[1], 77);
    EXPECT_EQ(d, 0x40);
    // Copy with the flag: every bit taken, as copy does, the alpha alone.
    std::uint8_t c = 0xC0, calpha[2] = {5, 6};
    GSRasterOperationGreyToBits(grey, nullptr, 1, 0, &c, calpha, 0, 1, 2, 255, ROPFlagIgnoreMask);
    EXPECT_EQ(c, 0x40);
    EXPECT_EQ(calpha[0], 5);
    // Without alpha writing the destination alpha is only read.
    std::uint8_t n = 0x00, nalpha[2] = {100, 100};
    GSRasterOperationGreyToBits(grey, half, 1, 1, &n, nalpha, 0, 0, 2, 200, 1);
    EXPECT_EQ(nalpha[0], 100);
}

TEST(BitmapOperations, MaskedCopies)
{
    // Three-byte pixels at opacity 128 through a full mask move half way.
    const std::uint8_t s[3] = {200, 0, 100};
    std::uint8_t d[3] = {0, 200, 100};
    const std::uint8_t mask = 255;
    GSMaskedCopyRow3Opacity(s, d, &mask, 1, 128);
    EXPECT_EQ(d[0], 100);
    EXPECT_EQ(d[1], 100);
    EXPECT_EQ(d[2], 100);
    // A mask of 0 leaves the pixel; without mask the row is copied.
    std::uint8_t g = 9;
    const std::uint8_t zero = 0, src = 200;
    GSMaskedCopyRow1(&src, &g, &zero, 1);
    EXPECT_EQ(g, 9);
    GSMaskedCopyRow1(&src, &g, nullptr, 1);
    EXPECT_EQ(g, 200);
    std::uint8_t four[4] = {0, 0, 0, 0};
    const std::uint8_t fs[4] = {10, 20, 30, 40}, fm = 128;
    GSMaskedCopyRow4(fs, four, &fm, 1);
    EXPECT_EQ(four[0], 5);
    EXPECT_EQ(four[3], 20);
    // Bits: the opacity form writes nothing below 128 without a mask; with a mask where o m
    // reaches 32768.
    const std::uint8_t grey[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    std::uint8_t bits = 0;
    GSMaskedCopyBitsOpacity(grey, &bits, 0, nullptr, 8, 127);
    EXPECT_EQ(bits, 0);
    GSMaskedCopyBitsOpacity(grey, &bits, 0, nullptr, 8, 128);
    EXPECT_EQ(bits, 0xFF);
    const std::uint8_t masks[2] = {255, 200};
    std::uint8_t mb = 0;
    GSMaskedCopyBitsOpacity(grey, &mb, 0, masks, 2, 130);
    EXPECT_EQ(mb, 0x80);
    std::uint8_t plain = 0;
    GSMaskedCopyBits(grey, &plain, 4, masks, 2);
    EXPECT_TRUE(BitAt(&plain, 4, 0));
    EXPECT_TRUE(BitAt(&plain, 4, 1));
    EXPECT_EQ(plain, 0x0C);
}

TEST(BitmapOperations, MaskedCopiesInterpolateAsTheLerpTable)
{
    // Every weight against every difference of source and destination: d + GSLerpTable[m][s - d]
    // (the start-up table of rounded products), through one row of each mask value.
    for (std::int32_t m = 0; m < 256; ++m) {
        std::vector<std::uint8_t> s, d, mask;
        for (std::int32_t diff = -255; diff <= 255; ++diff) {
            const std::int32_t from = diff < 0 ? 255 : 0;
            d.push_back(static_cast<std::uint8_t>(from));
            s.push_back(static_cast<std::uint8_t>(from + diff));
            mask.push_back(static_cast<std::uint8_t>(m));
        }
        std::vector<std::uint8_t> out = d;
        GSMaskedCopyRow1(s.data(), out.data(), mask.data(), static_cast<std::int32_t>(out.size()));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::int32_t diff = s[i] - d[i];
            ASSERT_EQ(out[i], static_cast<std::uint8_t>(d[i] + ScaleByteTable[m][diff + 255]))
                << "m " << m << " s " << +s[i] << " d " << +d[i];
        }
    }
}

} // namespace

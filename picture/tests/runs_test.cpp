// Runs of pixels: converted, raw, float and single-channel reads, masked writes, and the kernels
// that join colour and mask rows.

#include "colour/conversion/GSMaskInterleave.h"
#include "picture/core/PIC.h"
#include "picture/tests/picture_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace picture_test;

// A fresh RGB picture from MakePicture holds 255 in its samples, so the run under test is filled
// in by hand before it is read back, once as grey and once in the picture's own type.
TEST(ReadPixels, ConvertedAndCopied)
{
    PIC rgb = MakePicture(kPicTypeRGB, 4, 2);
    const std::uint8_t pixels[6] = {100, 150, 200, 0, 0, 0};
    // Three bytes a pixel put offset 3 at pixel 1 of row 1, the same place that {1, 1} names in
    // the reads below.
    std::memcpy(rgb.GetWritableRow(1) + 3, pixels, 6);
    // Seeded with 1 so that the 0 expected for the black second pixel has to come from the read.
    std::uint8_t grey[2] = {1, 1};
    rgb.ReadPixelsUncalibrated({1, 1}, 2, kPicTypeGrey, grey);
    // (77 x 100 + 153 x 150 + 26 x 200) >> 8 = 35850 >> 8 = 140.
    EXPECT_EQ(grey[0], 140);
    EXPECT_EQ(grey[1], 0);
    std::uint8_t same[6];
    rgb.ReadPixels({1, 1}, 2, same, kPicTypeRGB, nullptr);
    EXPECT_EQ(std::memcmp(same, pixels, 6), 0);
}

TEST(ReadPixels, BitmapRunStartsAtItsBit)
{
    // Pixels sit high bit first and a set bit is black. The run from pixel 5 crosses into the
    // second byte: bits 1 0 1 from the first, then 1 0 from the second, which read as grey 0, 255,
    // 0, 0, 255.
    PIC bitmap = MakePicture(kPicTypeBitmap, 16, 1);
    bitmap.GetWritableRow(0)[0] = 0x05; // pixels 5 and 7 set
    bitmap.GetWritableRow(0)[1] = 0x80; // pixel 8 set
    std::uint8_t grey[5];
    bitmap.ReadPixels({5, 0}, 5, grey, kPicTypeGrey, nullptr);
    const std::uint8_t expected[5] = {0, 255, 0, 0, 255};
    EXPECT_EQ(std::memcmp(grey, expected, 5), 0);

    // The 0xAA filling shows what happens past the run: keeping the three left-over bits of the
    // first byte would give 0xB2, so the expected 0xB0 also requires them to be cleared.
    std::uint8_t bits[2] = {0xAA, 0xAA};
    bitmap.ReadPixels({5, 0}, 5, bits, kPicTypeBitmap, nullptr);
    EXPECT_EQ(bits[0], 0xB0); // 1 0 1 1 0 from bit 0
}

TEST(ReadPixels, RawWithGaps)
{
    PIC rgb = MakePicture(kPicTypeRGB, 3, 1);
    const std::uint8_t pixels[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::memcpy(rgb.GetWritableRow(0), pixels, 9);
    std::uint8_t out[8];
    std::memset(out, 0xEE, sizeof out);
    // The last argument is a gap in samples left after each pixel, the last one included: two RGB
    // pixels with a gap of 1 span 2 x (3 + 1) = 8 bytes, and the gaps keep their 0xEE.
    rgb.ReadPixelsRaw({1, 0}, 2, out, 1);
    const std::uint8_t expected[8] = {4, 5, 6, 0xEE, 7, 8, 9, 0xEE};
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);

    std::uint8_t plain[6];
    rgb.ReadPixelsRaw({0, 0}, 2, plain, 0);
    EXPECT_EQ(std::memcmp(plain, pixels, 6), 0);

    PIC deep = MakePicture(kPicTypeGrey | kPicDepthDouble, 2, 1);
    SetSample<double>(deep, 0, 0, 0.25);
    SetSample<double>(deep, 0, 1, 0.5);
    double doubles[4] = {-1, -1, -1, -1};
    // The gap is counted in samples of the picture's depth, not in bytes: here it skips one whole
    // double, so the second value lands at index 2 and index 1 keeps its -1.
    deep.ReadPixelsRaw({0, 0}, 2, doubles, 1);
    EXPECT_EQ(doubles[0], 0.25);
    EXPECT_EQ(doubles[1], -1);
    EXPECT_EQ(doubles[2], 0.5);

    PIC bitmap = MakePicture(kPicTypeBitmap, 8, 1);
    bitmap.GetWritableRow(0)[0] = 0x40;
    std::uint8_t spread[9];
    std::memset(spread, 0xEE, sizeof spread);
    // A raw bitmap read gives one byte a pixel, not packed bits: 0 for a set bit, 255 for a clear
    // one. With a gap of 2 the pixels land at 0, 3 and 6, and 0x40 makes the middle one black.
    bitmap.ReadPixelsRaw({0, 0}, 3, spread, 2);
    EXPECT_EQ(spread[0], 255);
    EXPECT_EQ(spread[3], 0);
    EXPECT_EQ(spread[6], 255);
}

TEST(ReadPixels, AsFloats)
{
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 2, 1);
    SetSample<std::uint16_t>(deep, 0, 0, 65535);
    SetSample<std::uint16_t>(deep, 0, 1, 0);
    float out[4] = {-1, -1, -1, -1};
    // Integer samples are scaled so that full becomes 1.0, while the gap counts floats: out[1]
    // lies between the two pixels and stays -1.
    deep.ReadPixelsAsFloat({0, 0}, 2, out, 1);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 0.0f);

    PIC rgb = MakePicture(kPicTypeRGB, 1, 1);
    // Just the green sample is changed; red keeps the 255 of a fresh picture and so reads as
    // exactly 1.0.
    rgb.GetWritableRow(0)[1] = 128;
    float rgbOut[3];
    rgb.ReadPixelsAsFloat({0, 0}, 1, rgbOut, 0);
    EXPECT_FLOAT_EQ(rgbOut[1], 128.0f / 255.0f);
    EXPECT_EQ(rgbOut[0], 1.0f);

    PIC bitmap = MakePicture(kPicTypeBitmap, 3, 1);
    bitmap.GetWritableRow(0)[0] = 0x40;
    float bits[3];
    bitmap.ReadPixelsAsFloat({0, 0}, 3, bits, 0);
    EXPECT_EQ(bits[0], 1.0f);
    EXPECT_EQ(bits[1], 0.0f);

    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 2, 1);
    // A float sample above 1.0 must come through as it is, without scaling or clamping to the 0..1
    // range.
    SetSample<float>(single, 0, 1, 1.5f);
    float floats[2];
    single.ReadPixelsAsFloat({0, 0}, 2, floats, 0);
    EXPECT_EQ(floats[1], 1.5f);
}

TEST(ReadPixels, OneChannel)
{
    PIC deep = MakePicture(kPicTypeRGB | kPicDepth16, 3, 1);
    for (int i = 0; i < 9; ++i)
        SetSample<std::uint16_t>(deep, 0, i, static_cast<std::uint16_t>(1000 + i));
    std::uint16_t green[2];
    // The start counts in pixels and the output is packed: green of pixel 1 is sample 1 x 3 + 1 =
    // 4, hence 1004, and that of pixel 2 is sample 7, hence 1007.
    deep.ReadChannel(1, {1, 0}, 2, green);
    EXPECT_EQ(green[0], 1004);
    EXPECT_EQ(green[1], 1007);

    PIC cmyk = MakePicture(kPicTypeCMYK, 2, 1);
    // Byte 7 is channel 3 of pixel 1 (1 x 4 + 3); pixel 0 keeps the 0 that a fresh CMYK picture
    // starts with.
    cmyk.GetWritableRow(0)[7] = 77;
    std::uint8_t black[2];
    cmyk.ReadChannel(3, {0, 0}, 2, black);
    EXPECT_EQ(black[0], 0);
    EXPECT_EQ(black[1], 77);
}

TEST(PutPixels, BlendedAndMasked)
{
    PIC rgb = MakePicture(kPicTypeRGB, 4, 1);
    // Copied before the write, this picture must not see it: its byte 3 is still 255 after rgb has
    // received 1 there.
    PIC shared(rgb);
    // Source pixels with one extra sample each.
    const std::uint8_t source[8] = {1, 2, 3, 99, 4, 5, 6, 99};
    rgb.PutPixels({1, 0}, 2, source, 1);
    const std::uint8_t expected[12] = {255, 255, 255, 1, 2, 3, 4, 5, 6, 255, 255, 255};
    EXPECT_EQ(std::memcmp(rgb.GetRow(0), expected, 12), 0);
    EXPECT_EQ(shared.GetRow(0)[3], 255);

    PIC grey = MakePicture(kPicTypeGrey, 4, 1);
    std::memset(grey.GetWritableRow(0), 0, 4);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    const std::uint8_t mask[4] = {0, 255, 128, 255};
    // The mask sample weighs the source against the old value: over 0, white at mask 128 gives 255
    // x 128 / 255 = 128, and mask 0 keeps the old pixel.
    grey.PutPixelsThroughMask({0, 0}, 4, white, mask, 255);
    EXPECT_EQ(grey.GetRow(0)[0], 0);
    EXPECT_EQ(grey.GetRow(0)[1], 255);
    EXPECT_EQ(grey.GetRow(0)[2], 128);
    std::memset(grey.GetWritableRow(0), 0, 4);
    // Without a mask the last argument alone weighs the run, so 128 gives the same half-way value
    // in each pixel, and 255 below is a full copy.
    grey.PutPixelsThroughMask({0, 0}, 4, white, nullptr, 128);
    EXPECT_EQ(grey.GetRow(0)[3], 128);
    grey.PutPixelsThroughMask({0, 0}, 4, white, nullptr, 255);
    EXPECT_EQ(grey.GetRow(0)[3], 255);

    // Types without a masked copy are left alone.
    PIC his = MakePicture(kPicTypeHIS, 1, 1);
    std::uint8_t before[3];
    // The expected bytes are taken from the picture itself, so the check does not depend on what a
    // fresh picture of this type holds.
    std::memcpy(before, his.GetRow(0), 3);
    const std::uint8_t zero[3] = {0, 0, 0};
    his.PutPixelsThroughMask({0, 0}, 1, zero, nullptr, 255);
    EXPECT_EQ(std::memcmp(his.GetRow(0), before, 3), 0);

    // 8-byte screen pixels take four 16-bit samples each, whole pixel after whole pixel; through a
    // 16-bit mask they blend as 16-bit pixels do.
    PIC wide = MakePicture(kPicTypeScreen64, 3, 1);
    std::memset(wide.GetWritableRow(0), 0, 24);
    const std::uint16_t pixels[10] = {1, 2, 3, 4, 99, 5, 6, 7, 8, 99};
    // The one extra sample is a 16-bit one, so the source steps five samples a pixel and the 99s
    // stay out; pixel 1 of the target begins at sample 4.
    wide.PutPixels({1, 0}, 2, pixels, 1);
    const std::uint16_t wideExpected[12] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(std::memcmp(wide.GetRow(0), wideExpected, 24), 0);
    const std::uint16_t full[8] = {65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
    // Pixel 1 holds 1, 2, 3, 4 by now, so half weight towards 65535 gives about 32768 for its
    // first sample and 4 + 65531 / 2, about 32770, for its last.
    const std::uint16_t halfMask[2] = {32768, 0};
    wide.PutPixelsThroughMask({1, 0}, 2, full, halfMask, 255);
    const auto* samples = reinterpret_cast<const std::uint16_t*>(wide.GetRow(0));
    EXPECT_NEAR(samples[4], 32768, 2);
    EXPECT_NEAR(samples[7], 32770, 2);
    EXPECT_EQ(samples[8], 5); // the second pixel's mask is 0
    EXPECT_EQ(samples[3], 0); // the pixel before the run stays
}

TEST(PutPixels, DeepAndBitmapMaskedWrites)
{
    PIC deep = MakePicture(kPicTypeGrey | kPicDepth16, 2, 1);
    // Starting from 0 makes the result equal the mask weight: 65535 x 32768 / 65535 = 32768.
    SetSample<std::uint16_t>(deep, 0, 0, 0);
    SetSample<std::uint16_t>(deep, 0, 1, 0);
    const std::uint16_t source[2] = {65535, 65535};
    const std::uint16_t mask[2] = {32768, 0};
    deep.PutPixelsThroughMask({0, 0}, 2, source, mask, 255);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 0), 32768);
    EXPECT_EQ(Sample<std::uint16_t>(deep, 0, 1), 0);

    PIC single = MakePicture(kPicTypeGrey | kPicDepthFloat, 1, 1);
    SetSample<float>(single, 0, 0, 0.0f);
    const float one = 1.0f;
    // The weight stays on the 0..255 scale for float pixels too: 51 / 255 = 0.2.
    single.PutPixelsThroughMask({0, 0}, 1, &one, nullptr, 51);
    EXPECT_FLOAT_EQ(Sample<float>(single, 0, 0), 0.2f);

    // Bitmap: source bits from bit 0, destination from pixel 5.
    PIC bitmap = MakePicture(kPicTypeBitmap, 16, 1);
    const std::uint8_t bits[1] = {0xC0}; // two black pixels, then white
    const std::uint8_t bitMask[3] = {255, 0, 255};
    // Source bits and mask bytes are both counted from the start of the run, not from the target's
    // pixel 5. The source is black at pixel 6 as well, so its clear bit shows that mask 0 held the
    // write back.
    bitmap.PutPixelsThroughMask({5, 0}, 3, bits, bitMask, 255);
    EXPECT_EQ(bitmap.GetRow(0)[0], 0x04); // pixel 5 black; 6 masked out; 7 white
    EXPECT_EQ(bitmap.GetRow(0)[1], 0x00);
}

TEST(MaskInterleave, JoinAndSplit)
{
    const std::uint8_t colour[6] = {10, 20, 30, 40, 50, 60};
    const std::uint8_t mask[2] = {200, 100};
    std::uint8_t joined[8];
    InterleaveMask8(3, 2, colour, mask, joined);
    const std::uint8_t expected[8] = {10, 20, 30, 200, 40, 50, 60, 100};
    EXPECT_EQ(std::memcmp(joined, expected, 8), 0);

    // In place: the out row begins where the colour row begins.
    for (std::int32_t channels : {1, 2, 3, 4, 5}) {
        // The row has room for the joined result, with the colours packed at its front. A plain
        // front-to-back join would destroy unread samples: with 3 channels the first mask sample
        // goes to index 3, where the colour of pixel 1 begins.
        std::vector<std::uint16_t> row(static_cast<std::size_t>((channels + 1) * 7));
        std::vector<std::uint16_t> m(7);
        for (int i = 0; i < 7; ++i) {
            // Mask values from 900 up cannot be mistaken for colour samples, which reach 64 at
            // most.
            m[i] = static_cast<std::uint16_t>(900 + i);
            for (int k = 0; k < channels; ++k)
                row[i * channels + k] = static_cast<std::uint16_t>(i * 10 + k);
        }
        InterleaveMask16(channels, 7, row.data(), m.data(), row.data());
        for (int i = 0; i < 7; ++i) {
            for (int k = 0; k < channels; ++k)
                EXPECT_EQ(row[i * (channels + 1) + k], i * 10 + k) << channels;
            EXPECT_EQ(row[i * (channels + 1) + channels], 900 + i) << channels;
        }
        std::vector<std::uint16_t> c(static_cast<std::size_t>(channels * 7)), mm(7);
        // The last argument tells where the mask sits in each pixel: 0 means after the colour
        // samples, as the join leaves it, and 1, used further down, means before them.
        SplitMask16(channels, 7, row.data(), c.data(), mm.data(), 0);
        EXPECT_EQ(mm[6], 906);
        EXPECT_EQ(c[static_cast<std::size_t>(channels * 6)], 60);
    }

    const std::uint8_t maskFirst[4] = {200, 10, 20, 30};
    std::uint8_t c8[3], m8;
    SplitMask8(3, 1, maskFirst, c8, &m8, 1);
    EXPECT_EQ(m8, 200);
    EXPECT_EQ(c8[0], 10);
    EXPECT_EQ(c8[2], 30);

    const float fc[2] = {0.5f, -1.0f};
    const float fm[2] = {1.0f, 0.0f};
    float fout[4];
    // The 32-bit kernels take plain words, so floats are passed by their bit patterns; values such
    // as -1.0 must come out unchanged, which is why exact comparison is right here.
    InterleaveMask32(1, 2, reinterpret_cast<const std::uint32_t*>(fc),
                     reinterpret_cast<const std::uint32_t*>(fm), reinterpret_cast<std::uint32_t*>(fout));
    EXPECT_EQ(fout[0], 0.5f);
    EXPECT_EQ(fout[1], 1.0f);
    EXPECT_EQ(fout[2], -1.0f);
    std::uint32_t sc[2], sm[2];
    SplitMask32(1, 2, reinterpret_cast<const std::uint32_t*>(fout), sc, sm, 0);
    EXPECT_EQ(std::memcmp(sc, fc, 8), 0);
}

} // namespace

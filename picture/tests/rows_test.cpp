// Writing rows into pictures: conversion to the target's type, channel selection, coverage, row
// mask samples and the copy and normal modes; and moving single channels between pictures.

#include "colour/conversion/PixelRowConversion.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "picture/core/GSPicture.h"
#include "picture/rows/PictureAccessRecord.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class PictureRows : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

// A copy-mode row with mask samples into a picture with a mask: the colour is written in normal
// mode without the row's mask as weight, then the mask samples replace the mask; the coverage
// weighs both.
TEST_F(PictureRows, CopyModeWithRowMaskWritesColourThenMask)
{
    GSPicture picture(kPicTypeRGB, {4, 1}, true);
    ASSERT_EQ(picture.GetColor()->FillWithLevel(0), 0);
    std::uint8_t row[4 * 4] = {200, 100, 50, 100, 200, 100, 50, 0, 200, 100, 50, 100, 200, 100, 50, 255};
    std::uint8_t coverage[4] = {255, 255, 128, 0};
    PictureAccessRecord record;
    record.Init(kPicTypeRGB, 1, row, coverage, 4, 0, 255, 255);
    picture.WriteWorkRow(record, {0, 0});
    const std::uint8_t* colour = picture.GetColor()->GetRow(0);
    const std::uint8_t* mask = picture.GetMask()->GetRow(0);
    // Full coverage: the row's colour, even where its mask sample is 0, and its mask samples.
    EXPECT_EQ(colour[0], 200);
    EXPECT_EQ(colour[3], 200);
    EXPECT_EQ(mask[0], 100);
    EXPECT_EQ(mask[1], 0);
    // Half coverage: half way on both.
    EXPECT_NEAR(colour[6], 100, 1);
    EXPECT_NEAR(mask[2], 178, 1); // 255 + (100 - 255) / 2
    // No coverage: unchanged.
    EXPECT_EQ(colour[9], 0);
    EXPECT_EQ(mask[3], 255);
    // The same through WriteRow (mode 0, row mask mode 1).
    GSPicture second(kPicTypeRGB, {4, 1}, true);
    ASSERT_EQ(second.GetColor()->FillWithLevel(0), 0);
    second.WriteRow({0, 0}, 4, row, coverage, 255, kPicTypeRGB, 1, 0);
    EXPECT_EQ(std::memcmp(second.GetColor()->GetRow(0), colour, 12), 0);
    EXPECT_EQ(std::memcmp(second.GetMask()->GetRow(0), mask, 4), 0);
}

// A channel mask selecting channel 1 of an RGB row leaves channels 0 and 2 of the target alone,
// also on a screen target whose pixels are stored blue first.
TEST_F(PictureRows, ChannelSelection)
{
    std::uint8_t row[6] = {10, 20, 30, 40, 50, 60};
    for (std::int32_t type : {kPicTypeRGB, kPicTypeScreen24}) {
        SCOPED_TRACE(type);
        GSPicture picture(type, {2, 1}, false);
        std::uint8_t* pixels = picture.GetColor()->GetWritableRow(0);
        for (int i = 0; i < 6; ++i)
            pixels[i] = static_cast<std::uint8_t>(200 + i);
        std::uint8_t copy[6];
        std::memcpy(copy, row, 6);
        PictureAccessRecord record;
        record.Init(kPicTypeRGB, 0, copy, nullptr, 2, 1, 255, 2);
        picture.WriteWorkRow(record, {0, 0});
        const std::uint8_t* result = picture.GetColor()->GetRow(0);
        if (type == kPicTypeRGB) {
            const std::uint8_t expected[6] = {200, 20, 202, 203, 50, 205};
            EXPECT_EQ(std::memcmp(result, expected, 6), 0);
        } else {
            // Blue, green, red in memory: green written, blue and red kept.
            const std::uint8_t expected[6] = {200, 20, 202, 203, 50, 205};
            EXPECT_EQ(std::memcmp(result, expected, 6), 0);
        }
    }
}

// A 16-bit Lab row with only the lightness selected, written into an 8-bit RGB picture: a and b
// come from the target (read as Lab), so a red pixel stays red and only its lightness changes.
TEST_F(PictureRows, LightnessOnlyIntoRGB)
{
    GSPicture picture(kPicTypeRGB, {2, 1}, false);
    std::uint8_t* pixels = picture.GetColor()->GetWritableRow(0);
    const std::uint8_t start[6] = {200, 30, 30, 40, 180, 40};
    std::memcpy(pixels, start, 6);
    // Lightness 30 (of 100), neutral a and b.
    std::uint16_t lab[6] = {19661, 0x8000, 0x8000, 19661, 0x8000, 0x8000};
    PictureAccessRecord record;
    record.Init(kPicTypeLab | kPicDepth16, 0, lab, nullptr, 2, 1, 255, 1);
    picture.WriteWorkRow(record, {0, 0});
    const std::uint8_t* result = picture.GetColor()->GetRow(0);
    // Still red and still green, darker.
    EXPECT_GT(result[0], result[1] + 40);
    EXPECT_GT(result[4], result[3] + 40);
    EXPECT_LT(result[0], 200);
    EXPECT_LT(result[4], 180);
    // The same row with every channel selected gives neutral greys.
    std::uint16_t neutral[6] = {19661, 0x8000, 0x8000, 19661, 0x8000, 0x8000};
    std::memcpy(pixels, start, 6);
    record.Init(kPicTypeLab | kPicDepth16, 0, neutral, nullptr, 2, 1, 255, 255);
    picture.WriteWorkRow(record, {0, 0});
    EXPECT_NEAR(result[0], result[1], 2);
    EXPECT_NEAR(result[2], result[1], 2);
}

TEST_F(PictureRows, ComposeRowModesAndMasks)
{
    GSPicture picture(kPicTypeGrey, {4, 1}, false);
    ASSERT_EQ(picture.GetColor()->FillWithLevel(0), 0);
    // Negative mode: normal; mask mode 2 without a target mask ignores the row's mask samples (the
    // row then has none).
    std::uint8_t row[4] = {200, 200, 200, 200};
    std::uint8_t coverage[4] = {255, 128, 0, 255};
    picture.ComposeRow({0, 0}, 4, row, coverage, 255, 2, -1);
    const std::uint8_t* result = picture.GetColor()->GetRow(0);
    EXPECT_EQ(result[0], 200);
    EXPECT_NEAR(result[1], 100, 1);
    EXPECT_EQ(result[2], 0);
    // Opacity halves.
    ASSERT_EQ(picture.GetColor()->FillWithLevel(0), 0);
    picture.ComposeRow({0, 0}, 4, row, nullptr, 128, 0, 1);
    EXPECT_NEAR(result[3], 100, 1);
    // A 16-bit target with row mask samples and coverage: weight = mask x coverage.
    GSPicture deep(kPicTypeGrey | kPicDepth16, {2, 1}, true);
    ASSERT_EQ(deep.GetColor()->FillWithLevel(0), 0);
    std::uint16_t samples[4] = {65535, 32768, 65535, 65535};
    std::uint8_t half[2] = {255, 128};
    deep.ComposeRow({0, 0}, 2, samples, half, 255, 1, 1);
    const auto* words = reinterpret_cast<const std::uint16_t*>(deep.GetColor()->GetRow(0));
    const auto* mask = reinterpret_cast<const std::uint16_t*>(deep.GetMask()->GetRow(0));
    // Over an opaque target: half the way for pixel 0, the full way for pixel 1 at half coverage.
    EXPECT_NEAR(words[0], 32768, 2);
    EXPECT_NEAR(words[1], 32896, 2);
    EXPECT_EQ(mask[0], 65535);
    // Other blend modes are not composed here.
    GSPicture untouched(kPicTypeGrey, {4, 1}, false);
    untouched.ComposeRow({0, 0}, 4, row, nullptr, 255, 0, 5);
    EXPECT_EQ(untouched.GetColor()->GetRow(0)[0], 255);
}

// Normal mode onto a transparent target pixel takes the source colour; the mask becomes the
// composed opacity.
TEST_F(PictureRows, NormalModeOverTheTargetsMask)
{
    GSPicture picture(kPicTypeGrey, {2, 1}, true);
    ASSERT_EQ(picture.GetColor()->FillWithLevel(0), 0);
    picture.GetMask()->GetWritableRow(0)[0] = 0;
    std::uint8_t row[4] = {200, 128, 200, 128};
    picture.WriteRow({0, 0}, 2, row, nullptr, 255, kPicTypeGrey, 1, 1);
    EXPECT_EQ(picture.GetColor()->GetRow(0)[0], 200);
    EXPECT_EQ(picture.GetMask()->GetRow(0)[0], 128);
    EXPECT_NEAR(picture.GetColor()->GetRow(0)[1], 100, 1);
    EXPECT_EQ(picture.GetMask()->GetRow(0)[1], 255);
}

TEST_F(PictureRows, WriteRowConvertsInChunks)
{
    const std::int32_t n = 3000;
    GSPicture picture(kPicTypeRGB, {n, 2}, false);
    std::vector<std::uint16_t> grey(n);
    for (std::int32_t i = 0; i < n; ++i)
        grey[i] = static_cast<std::uint16_t>(i * 21);
    picture.WriteRow({0, 1}, n, grey.data(), nullptr, 255, kPicTypeGrey | kPicDepth16, 0, 1);
    const std::uint8_t* result = picture.GetColor()->GetRow(1);
    for (std::int32_t i = 0; i < n; i += 97) {
        EXPECT_EQ(result[i * 3], grey[i] >> 8) << i;
        EXPECT_EQ(result[i * 3 + 2], grey[i] >> 8) << i;
    }
    EXPECT_EQ(picture.GetColor()->GetRow(0)[0], 255);
    // Zero pixels: nothing.
    picture.WriteRow({0, 0}, 0, grey.data(), nullptr, 255, kPicTypeGrey | kPicDepth16, 0, 1);
    EXPECT_EQ(picture.GetColor()->GetRow(0)[0], 255);
}

TEST_F(PictureRows, BitmapTargets)
{
    GSPicture picture(kPicTypeBitmap, {16, 1}, false);
    std::uint8_t grey[10] = {0, 0, 255, 0, 10, 200, 0, 0, 0, 0};
    picture.WriteRow({3, 0}, 10, grey, nullptr, 255, kPicTypeGrey, 0, 1);
    const std::uint8_t* bits = picture.GetColor()->GetRow(0);
    // Pixels 3, 4 black, 5 white, 6 black, 7 black, 8 white ...
    EXPECT_EQ(bits[0], 0x1B);
    EXPECT_EQ(bits[1] & 0x80, 0x00);
    EXPECT_EQ(bits[1] & 0x40, 0x40);
}

// Longer rows of a bitmap target are composed in chunks of 1024 pixels: each chunk lands on its own
// bits, also when the row starts inside a byte.
TEST_F(PictureRows, BitmapRowsInChunks)
{
    const std::int32_t n = 2500;
    GSPicture picture(kPicTypeBitmap, {n + 16, 1}, false);
    std::vector<std::uint8_t> row(n * 2);
    for (std::int32_t i = 0; i < n; ++i) {
        row[i * 2] = (i % 3 == 0) ? 0 : 255; // every third pixel black
        row[i * 2 + 1] = 255;                // row mask sample
    }
    std::vector<std::uint8_t> coverage(n, 255);
    picture.ComposeRow({5, 0}, n, row.data(), coverage.data(), 255, 1, 1);
    const std::uint8_t* bits = picture.GetColor()->GetRow(0);
    for (std::int32_t x = 0; x < n + 16; ++x) {
        bool black = (bits[x / 8] & (0x80 >> (x % 8))) != 0;
        bool expected = x >= 5 && x < n + 5 && (x - 5) % 3 == 0;
        ASSERT_EQ(black, expected) << x;
    }
}

// Rows of the bitmap type hold one grey byte a pixel in row writing; converted into another type
// they are read as grey, chunk after chunk.
TEST_F(PictureRows, BitmapTypeRowsAreGreyBytes)
{
    const std::int32_t n = 3000;
    GSPicture picture(kPicTypeRGB, {n, 1}, false);
    std::vector<std::uint8_t> grey(n);
    for (std::int32_t i = 0; i < n; ++i)
        grey[i] = static_cast<std::uint8_t>(i * 7);
    picture.WriteRow({0, 0}, n, grey.data(), nullptr, 255, kPicTypeBitmap, 0, 1);
    const std::uint8_t* result = picture.GetColor()->GetRow(0);
    for (std::int32_t i = 0; i < n; ++i)
        ASSERT_EQ(result[i * 3 + 1], grey[i]) << i;
}

// A 16-bit RGB row written with dither into an 8-bit RGB picture: every sample is the plain
// reduction or one step above it, and the thresholds follow the source position modulo 8. The
// screen matrix holds 192 at column 0 and 64 at column 1 of row 1: with the noise (0..127) a
// remainder of 128 then always rounds down and up there, wherever the row is written.
TEST_F(PictureRows, DitherFollowsTheSourcePosition)
{
    const std::int32_t n = 64;
    std::vector<std::uint16_t> row(n * 3);
    for (std::int32_t i = 0; i < n * 3; ++i)
        row[i] = static_cast<std::uint16_t>(257 * ((i * 37) % 255) + 128);
    for (std::int32_t shift : {0, 3}) {
        GSPicture picture(kPicTypeRGB, {n + 8, 2}, false);
        PictureAccessRecord record;
        std::vector<std::uint16_t> samples = row;
        record.Init(kPicTypeRGB | kPicDepth16, 0, samples.data(), nullptr, n, 1, 255, 255);
        record.dither = 1;
        record.sourcePosition = {16 - shift, 9};
        picture.WriteWorkRow(record, {shift, 1});
        const std::uint8_t* out = picture.GetColor()->GetPixelAddress({shift, 1});
        bool roundedUp = false;
        for (std::int32_t i = 0; i < n * 3; ++i) {
            std::int32_t plain = row[i] / 257;
            ASSERT_TRUE(out[i] == plain || out[i] == plain + 1) << i;
            ASSERT_LE(std::abs(out[i] - (row[i] >> 8)), 1) << i;
            roundedUp = roundedUp || out[i] == plain + 1;
        }
        EXPECT_TRUE(roundedUp);
        // The red sample of the pixel at matrix column 0, row 1 rounds down, at column 1 up.
        std::int32_t atColumn0 = shift;
        EXPECT_EQ(out[atColumn0 * 3], row[atColumn0 * 3] / 257) << shift;
        EXPECT_EQ(out[(atColumn0 + 1) * 3], row[(atColumn0 + 1) * 3] / 257 + 1) << shift;
        EXPECT_EQ(out[(atColumn0 + 8) * 3], row[(atColumn0 + 8) * 3] / 257) << shift;
    }
    // Without dither the row is converted plainly.
    GSPicture plain(kPicTypeRGB, {n, 1}, false);
    PictureAccessRecord record;
    std::vector<std::uint16_t> samples = row;
    record.Init(kPicTypeRGB | kPicDepth16, 0, samples.data(), nullptr, n, 1, 255, 255);
    plain.WriteWorkRow(record, {0, 0});
    std::vector<std::uint8_t> expected(n * 3);
    ConvertPixelRow(kPicTypeRGB | kPicDepth16, row.data(), kPicTypeRGB, expected.data(), n, 0, -1, -1,
                    nullptr);
    EXPECT_EQ(std::memcmp(plain.GetColor()->GetRow(0), expected.data(), n * 3), 0);
}

// Rows written into the 32-bit and 64-bit screen layouts are converted into them: blue first, the
// fourth sample full, 16-bit samples for -64; through WriteRow and through a work row, with the
// coverage weighing them.
TEST_F(PictureRows, RowsIntoThe32And64BitScreenLayouts)
{
    const std::uint8_t rgb[9] = {10, 20, 30, 200, 100, 50, 255, 0, 128};
    const std::uint8_t coverage[3] = {255, 255, 0};
    for (std::int32_t type : {kPicTypeScreen32, kPicTypeScreen64}) {
        SCOPED_TRACE(type);
        const std::int32_t sample = type == kPicTypeScreen64 ? 257 : 1;
        const std::int32_t full = type == kPicTypeScreen64 ? 65535 : 255;
        auto pixelAt = [&](const GSPicture& picture, std::int32_t x) {
            std::vector<std::int32_t> samples(4);
            const std::uint8_t* p = picture.GetColor()->GetPixelAddress({x, 0});
            for (int k = 0; k < 4; ++k) {
                if (type == kPicTypeScreen64) {
                    std::uint16_t v;
                    std::memcpy(&v, p + 2 * k, 2);
                    samples[k] = v;
                } else {
                    samples[k] = p[k];
                }
            }
            return samples;
        };
        for (bool work : {false, true}) {
            SCOPED_TRACE(work);
            // In memory: a device bitmap would hold the 32-bit layout as 24 bits.
            PIC pixels;
            ASSERT_EQ(pixels.Create(type, {4, 1}, 0, 0), 0);
            ASSERT_EQ(pixels.GetType(), type);
            GSPicture picture(&pixels, nullptr, false);
            std::memset(pixels.GetWritableRow(0), 0, static_cast<std::size_t>(pixels.GetPackedRowBytes()));
            if (work) {
                std::uint8_t copy[9];
                std::memcpy(copy, rgb, 9);
                PictureAccessRecord record;
                record.Init(kPicTypeRGB, 0, copy, coverage, 3, 1, 255, 255);
                picture.WriteWorkRow(record, {1, 0});
            } else {
                picture.WriteRow({1, 0}, 3, rgb, coverage, 255, kPicTypeRGB, 0, 1);
            }
            EXPECT_EQ(pixelAt(picture, 0), (std::vector<std::int32_t>{0, 0, 0, 0}));
            EXPECT_EQ(pixelAt(picture, 1),
                      (std::vector<std::int32_t>{30 * sample, 20 * sample, 10 * sample, full}));
            EXPECT_EQ(pixelAt(picture, 2),
                      (std::vector<std::int32_t>{50 * sample, 100 * sample, 200 * sample, full}));
            EXPECT_EQ(pixelAt(picture, 3), (std::vector<std::int32_t>{0, 0, 0, 0})); // no coverage
        }
        // With a mask sample after each pixel: the samples weigh the pixels and stay out of them.
        PIC pixels;
        ASSERT_EQ(pixels.Create(type, {2, 1}, 0, 0), 0);
        GSPicture picture(&pixels, nullptr, false);
        std::memset(pixels.GetWritableRow(0), 0, static_cast<std::size_t>(pixels.GetPackedRowBytes()));
        const std::uint8_t masked[8] = {10, 20, 30, 255, 40, 50, 60, 0};
        picture.WriteRow({0, 0}, 2, masked, nullptr, 255, kPicTypeRGB, 1, 1);
        EXPECT_EQ(pixelAt(picture, 0),
                  (std::vector<std::int32_t>{30 * sample, 20 * sample, 10 * sample, full}));
        EXPECT_EQ(pixelAt(picture, 1), (std::vector<std::int32_t>{0, 0, 0, 0}));
    }
}

// The 64-bit screen layout's 16-bit samples over a byte mask: rows are composed with the mask read
// and written as bytes, and a row read with its mask gets the mask widened to 16-bit samples.
TEST_F(PictureRows, SixtyFourBitScreenPixelsOverAByteMask)
{
    PIC colour;
    ASSERT_EQ(colour.Create(kPicTypeScreen64, {2, 1}, 0, 0), 0);
    std::memset(colour.GetWritableRow(0), 0, 16);
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, {2, 1}, 0, 0), 0);
    mask.GetWritableRow(0)[0] = 0;
    mask.GetWritableRow(0)[1] = 255;
    GSPicture picture(&colour, &mask, false);
    // Normal mode: a transparent target pixel takes the source colour and the source's weight.
    const std::uint8_t row[8] = {10, 20, 30, 128, 40, 50, 60, 255};
    picture.WriteRow({0, 0}, 2, row, nullptr, 255, kPicTypeRGB, 1, 1);
    const auto* samples = reinterpret_cast<const std::uint16_t*>(colour.GetRow(0));
    const std::uint16_t expected[8] = {30 * 257, 20 * 257, 10 * 257, 65535,
                                       60 * 257, 50 * 257, 40 * 257, 65535};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(samples[i], expected[i], 1) << i;
    EXPECT_EQ(mask.GetRow(0)[0], 128);
    EXPECT_EQ(mask.GetRow(0)[1], 255);

    std::uint16_t read[10] = {};
    picture.ReadRowWithMask({0, 0}, 2, read, 1);
    EXPECT_EQ(read[0], samples[0]);
    EXPECT_EQ(read[3], 65535);
    EXPECT_EQ(read[4], 128 * 257); // the mask sample, widened
    EXPECT_EQ(read[5], samples[4]);
    EXPECT_EQ(read[9], 65535);
}

// A row that no conversion takes into the target's type is not written: nothing of an unfilled
// buffer reaches the picture.
TEST_F(PictureRows, RowsNoConversionCoversAreNotWritten)
{
    const struct
    {
        std::int32_t rowType;
        std::int32_t targetType;
    } pairs[] = {
        {kPicTypeRGB, kPicTypeScreen8},
        {kPicTypeRGB, kPicTypeScreen16},
        {kPicTypeScreen16, kPicTypeRGB},
        {kPicTypeScreen64, kPicTypeGrey | kPicDepth16},
        {kPicTypeRGB, kPicTypeRGB | kPicDepthDouble},
    };
    std::uint8_t row[64];
    for (int i = 0; i < 64; ++i)
        row[i] = static_cast<std::uint8_t>(40 + i);
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.rowType * 100000 + pair.targetType);
        for (bool work : {false, true}) {
            PIC pixels;
            ASSERT_EQ(pixels.Create(pair.targetType, {4, 1}, 0, 0), 0);
            GSPicture picture(&pixels, nullptr, false);
            std::memset(pixels.GetWritableRow(0), 0x5A, static_cast<std::size_t>(pixels.GetPackedRowBytes()));
            PIC before;
            ASSERT_EQ(before.CopyFrom(*picture.GetColor()), 0);
            if (work) {
                std::uint8_t copy[64];
                std::memcpy(copy, row, 64);
                PictureAccessRecord record;
                record.Init(pair.rowType, 0, copy, nullptr, 4, 1, 255, 255);
                picture.WriteWorkRow(record, {0, 0});
            } else {
                picture.WriteRow({0, 0}, 4, row, nullptr, 255, pair.rowType, 0, 1);
            }
            EXPECT_EQ(std::memcmp(picture.GetColor()->GetRow(0), before.GetRow(0),
                                  static_cast<std::size_t>(before.GetPackedRowBytes())),
                      0)
                << work;
        }
    }
}

// A row already in the 64-bit screen layout is composed 8 bytes a pixel, as 16-bit samples.
TEST_F(PictureRows, ComposeRowStepsWhole64BitPixels)
{
    PIC pixels;
    ASSERT_EQ(pixels.Create(kPicTypeScreen64, {3, 1}, 0, 0), 0);
    GSPicture picture(&pixels, nullptr, false);
    std::memset(pixels.GetWritableRow(0), 0, 24);
    const std::uint16_t row[12] = {1000, 2000, 3000, 4000, 65535, 65535, 65535, 65535, 500, 600, 700, 800};
    const std::uint8_t coverage[3] = {255, 128, 0};
    picture.ComposeRow({0, 0}, 3, row, coverage, 255, 0, 1);
    const auto* samples = reinterpret_cast<const std::uint16_t*>(picture.GetColor()->GetRow(0));
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(samples[k], row[k]) << k;
        EXPECT_NEAR(samples[4 + k], 32896, 2) << k; // half way at coverage 128
        EXPECT_EQ(samples[8 + k], 0) << k;
    }
}

TEST_F(PictureRows, RestoreUnselectedChannels)
{
    std::uint16_t from[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint16_t into[10] = {0, 0, 0, 99, 99, 0, 0, 0, 99, 99};
    RestoreUnselectedChannels(kPicDepth16, 0x2, 3, from, 4, into, 5, 2);
    const std::uint16_t expected[10] = {1, 0, 3, 99, 99, 5, 0, 7, 99, 99};
    EXPECT_EQ(std::memcmp(into, expected, sizeof into), 0);
}

TEST_F(PictureRows, RecordBuffersGrowOnly)
{
    PictureAccessRecord record;
    EXPECT_TRUE(record.conversionBuffer.Grow(100));
    std::uint8_t* first = record.conversionBuffer.data;
    EXPECT_TRUE(record.conversionBuffer.Grow(50));
    EXPECT_EQ(record.conversionBuffer.data, first);
    EXPECT_TRUE(record.conversionBuffer.Grow(1000));
    EXPECT_EQ(record.conversionBuffer.capacity, 1000);
    ReleasePictureAccessBuffers(record);
    EXPECT_EQ(record.conversionBuffer.capacity, 0);
    EXPECT_EQ(record.conversionBuffer.data, nullptr);
}

// ==== channel extraction and insertion =====================================================================

TEST_F(PictureRows, ChannelExtractionAndInsertion)
{
    PIC picture(kPicTypeRGB | kPicDepth16, {3, 2}, false);
    for (std::int32_t y = 0; y < 2; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(picture.GetWritableRow(y));
        for (int i = 0; i < 9; ++i)
            row[i] = static_cast<std::uint16_t>(1000 * y + i * 100);
    }
    PIC green;
    EXPECT_EQ(picture.ExtractChannelPicture(kPicTypeRGB | kPicDepth16, 3, green), 1);
    ASSERT_EQ(picture.ExtractChannelPicture(kPicTypeRGB | kPicDepth16, 1, green), 0);
    ASSERT_EQ(green.GetType(), kPicTypeGrey | kPicDepth16);
    const auto* g = reinterpret_cast<const std::uint16_t*>(green.GetRow(1));
    EXPECT_EQ(g[0], 1100);
    EXPECT_EQ(g[2], 1700);

    // Straight into the pixels, through 8-bit RGB, and half over the old samples.
    GSChannelScratch scratch;
    std::uint16_t samples[3] = {11, 22, 33};
    ASSERT_EQ(picture.InsertChannelRow(samples, kPicTypeRGB | kPicDepth16, 2, {0, 0}, 3, scratch, 1.0f), 0);
    auto* row = reinterpret_cast<const std::uint16_t*>(picture.GetRow(0));
    EXPECT_EQ(row[2], 11);
    EXPECT_EQ(row[8], 33);
    std::uint8_t bytes[3] = {255, 255, 255};
    ASSERT_EQ(picture.InsertChannelRow(bytes, kPicTypeRGB, 0, {0, 1}, 3, scratch, 1.0f), 0);
    row = reinterpret_cast<const std::uint16_t*>(picture.GetRow(1));
    EXPECT_EQ(row[0], 65535);
    EXPECT_EQ(row[1], (1100 >> 8) * 257); // the other channels went through 8-bit samples
    std::uint16_t full[1] = {65535};
    PIC grey(kPicTypeGrey | kPicDepth16, {1, 1}, false);
    std::uint16_t zero[1] = {0};
    ASSERT_EQ(grey.InsertChannelRow(zero, kPicTypeGrey | kPicDepth16, 0, {0, 0}, 1, scratch, 1.0f), 0);
    ASSERT_EQ(grey.InsertChannelRow(full, kPicTypeGrey | kPicDepth16, 0, {0, 0}, 1, scratch, 0.5f), 0);
    EXPECT_NEAR(reinterpret_cast<const std::uint16_t*>(grey.GetRow(0))[0], 32896, 300);
    EXPECT_EQ(grey.InsertChannelRow(zero, kPicTypeRGB, 3, {0, 0}, 1, scratch, 1.0f), 1);
}

} // namespace

// Picture outputs: rows of every source type written into grey, RGB, CMYK and Lab targets at 8,
// 16 and float bits (with mask rows, alpha rows, target masks, opacity and blend modes) against a
// plain reference (the whole row converted at once, then one kernel call), long rows that cross
// the chunks, dithering, rows outside the pictures, banded writing, the bitmap output's
// thresholds, and one-pixel lines.

#include "drawing/output/GSPictureOutput.h"

#include "colour/conversion/PixelRowConversion.h"
#include "drawing/tests/PictureFixtures.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/core/PIC.h"
#include "picture/dither/GSDitherState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

std::int32_t SampleBytes(std::int32_t type)
{
    return BitDepthFlagsOfType(type) == kPicDepth16 ? 2 : BitDepthFlagsOfType(type) == kPicDepthFloat ? 4 : 1;
}

// count samples of a type's depth, random; floats in 0..1.
std::vector<std::uint8_t> RandomSamples(std::int32_t depth, std::int64_t count, std::mt19937& random)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count * (depth == kPicDepth16      ? 2
                                                                      : depth == kPicDepthFloat ? 4
                                                                                                : 1)));
    if (depth == kPicDepthFloat) {
        std::uniform_real_distribution<float> d(0.0f, 1.0f);
        for (std::int64_t i = 0; i < count; ++i) {
            float v = d(random);
            std::memcpy(bytes.data() + i * 4, &v, 4);
        }
    } else {
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

PIC RandomPicture(std::int32_t type, std::int32_t width, std::int32_t height, std::mt19937& random)
{
    PIC picture;
    EXPECT_EQ(picture.Create(type, {width, height}, 0, 1), 0);
    const std::int64_t samples = static_cast<std::int64_t>(width) * ChannelCountOfType(type);
    for (std::int32_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row = RandomSamples(BitDepthFlagsOfType(type), samples, random);
        std::memcpy(picture.GetWritableRow(y), row.data(), row.size());
    }
    return picture;
}

using drawing_test::SameRows;

GSPictureOutput* MakeOutput(std::int32_t type)
{
    GSPictureOutput* output = CreatePictureOutput(type);
    if (output)
        output->Retain();
    return output;
}

// Holds a retained output.
struct OutputRef
{
    explicit OutputRef(std::int32_t type) : output(MakeOutput(type)) {}
    ~OutputRef()
    {
        if (output)
            output->Release();
    }
    GSPictureOutput* operator->() const { return output; }
    GSPictureOutput* output;
};

void BlendReference(std::int32_t depth, std::int32_t channels, const void* src, const void* mask, void* dst,
                    void* dstMask, std::int16_t writeAlpha, std::int32_t count, float opacity,
                    std::uint32_t mode)
{
    switch (depth) {
    case 0:
        GSRasterOperation8(channels, static_cast<const std::uint8_t*>(src),
                           static_cast<const std::uint8_t*>(mask), channels, 1,
                           static_cast<std::uint8_t*>(dst), static_cast<std::uint8_t*>(dstMask), channels, 1,
                           writeAlpha, count, opacity, mode);
        break;
    case kPicDepth16:
        GSRasterOperation16(channels, static_cast<const std::uint16_t*>(src),
                            static_cast<const std::uint16_t*>(mask), channels, 1,
                            static_cast<std::uint16_t*>(dst), static_cast<std::uint16_t*>(dstMask), channels,
                            1, writeAlpha, count, opacity, mode);
        break;
    default:
        GSRasterOperationFloat(channels, static_cast<const float*>(src), static_cast<const float*>(mask),
                               channels, 1, static_cast<float*>(dst), static_cast<float*>(dstMask), channels,
                               1, writeAlpha, count, opacity, mode);
        break;
    }
}

// What an output must write for one row at x: the row converted at once to the target type, the
// mask and alpha rows to the target's depth, then the kernel of the target's depth (two passes
// with an alpha row).
void ReferenceRow(std::int32_t sourceType, const void* source, std::int32_t count, const void* mask,
                  const void* alpha, float opacity, std::uint32_t mode, PIC& target, PIC* targetMask,
                  std::int32_t x, std::int32_t y)
{
    const std::int32_t targetType = target.GetType();
    const std::int32_t sourceDepth = BitDepthFlagsOfType(sourceType);
    const std::int32_t depth = BitDepthFlagsOfType(targetType);
    const std::int32_t channels = ChannelCountOfType(targetType);
    std::uint8_t* dst = target.GetWritablePixelAddress({x, y});
    std::uint8_t* dstMask = targetMask ? targetMask->GetWritablePixelAddress({x, y}) : nullptr;
    const bool direct = !mask && !alpha && !targetMask && opacity == 1.0f && (mode == 0 || mode == 1);
    if (direct) {
        ConvertPixelRow(sourceType, source, targetType, dst, count, 0, 0, x & 7, nullptr);
        return;
    }
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(count) * BytesPerPixelOfType(targetType));
    if (sourceType == targetType)
        std::memcpy(converted.data(), source, converted.size());
    else
        ConvertPixelRow(sourceType, source, targetType, converted.data(), count, 0, 0, x & 7, nullptr);
    std::vector<std::uint8_t> m, a;
    const std::size_t maskBytes = static_cast<std::size_t>(count) * SampleBytes(targetType);
    if (mask) {
        m.resize(maskBytes);
        ConvertPixelRow(sourceDepth, mask, depth, m.data(), count, 0, -1, -1, nullptr);
    }
    if (alpha) {
        a.resize(maskBytes);
        ConvertPixelRow(sourceDepth, alpha, depth, a.data(), count, 0, -1, -1, nullptr);
    }
    const void* mp = mask ? m.data() : nullptr;
    BlendReference(depth, channels, converted.data(), mp, dst, dstMask, alpha ? 0 : 1, count, opacity, mode);
    if (alpha && dstMask && (mode & 0x40) == 0)
        BlendReference(depth, 1, a.data(), mp, dstMask, nullptr, 0, count, opacity, 0);
}

using Writer = GSPictureRowWriter;

struct SourceKind
{
    std::int32_t type;
    Writer writer;
};

const SourceKind kSources[] = {
    {kPicTypeGrey, &GSPictureOutput::WriteGreyRow8},
    {kPicTypeRGB, &GSPictureOutput::WriteRGBRow8},
    {kPicTypeCMYK, &GSPictureOutput::WriteCMYKRow8},
    {kPicTypeLab, &GSPictureOutput::WriteLabRow8},
    {kPicDepth16 | kPicTypeGrey, &GSPictureOutput::WriteGreyRow16},
    {kPicDepth16 | kPicTypeRGB, &GSPictureOutput::WriteRGBRow16},
    {kPicDepth16 | kPicTypeCMYK, &GSPictureOutput::WriteCMYKRow16},
    {kPicDepth16 | kPicTypeLab, &GSPictureOutput::WriteLabRow16},
    {kPicDepthFloat | kPicTypeGrey, &GSPictureOutput::WriteGreyRowFloat},
    {kPicDepthFloat | kPicTypeRGB, &GSPictureOutput::WriteRGBRowFloat},
    {kPicDepthFloat | kPicTypeCMYK, &GSPictureOutput::WriteCMYKRowFloat},
    {kPicDepthFloat | kPicTypeLab, &GSPictureOutput::WriteLabRowFloat},
};

// Every source type into every target type (grey, RGB, CMYK, Lab at each depth), with and without
// mask row, alpha row and target mask, at several opacities and modes, on rows longer than any
// chunk: the same pixels as the reference.
TEST(PictureOutput, EveryTypeIntoEveryTypeMatchesTheReference)
{
    struct Variant
    {
        bool mask, alpha, targetMask;
        float opacity;
        std::uint32_t mode;
    } variants[] = {
        {false, false, false, 1.0f, 1}, // direct conversion
        {true, false, true, 1.0f, 1},   // mask row, target mask updated
        {true, false, false, 1.0f, 1},  // mask row into an opaque target
        {false, false, false, 0.5f, 2}, // opacity, multiply
        {true, true, true, 0.75f, 1},   // alpha row into the target mask
        {true, true, true, 1.0f, 0x41}, // alpha row, target mask left alone
        {true, false, false, 0.6f, 12}, // difference through a mask
    };
    std::mt19937 random(11);
    const std::int32_t width = 1500, x = 5, y = 2;
    for (const SourceKind& target : kSources) {
        for (const SourceKind& source : kSources) {
            for (const Variant& v : variants) {
                SCOPED_TRACE(testing::Message()
                             << "source " << source.type << " target " << target.type << " mode " << v.mode
                             << " opacity " << v.opacity << (v.mask ? " mask" : "")
                             << (v.alpha ? " alpha" : "") << (v.targetMask ? " target-mask" : ""));
                const std::int32_t depth = BitDepthFlagsOfType(source.type);
                const std::int32_t count = width - x - 3;
                std::vector<std::uint8_t> row = RandomSamples(
                    depth, static_cast<std::int64_t>(count) * ChannelCountOfType(source.type), random);
                std::vector<std::uint8_t> mask = RandomSamples(depth, count, random);
                std::vector<std::uint8_t> alpha = RandomSamples(depth, count, random);
                PIC picture = RandomPicture(target.type, width, 4, random);
                PIC pictureMask =
                    RandomPicture(kPicTypeGrey | BitDepthFlagsOfType(target.type), width, 4, random);
                PIC expected = picture;
                PIC expectedMask = pictureMask;
                ASSERT_EQ(expected.MakeUnique(), 0);
                ASSERT_EQ(expectedMask.MakeUnique(), 0);

                OutputRef output(target.type);
                ASSERT_NE(output.output, nullptr);
                output->SetPictures(&picture, v.targetMask ? &pictureMask : nullptr);
                output->SetBlendMode(static_cast<std::int32_t>(v.mode & 0xff));
                output->SetBlendFlags(v.mode & ~0xffu);
                output->BeginRow(nullptr, {x, y});
                (output.output->*source.writer)(row.data(), count, v.mask ? mask.data() : nullptr, v.opacity,
                                                v.alpha ? alpha.data() : nullptr);
                output->EndRows();
                EXPECT_EQ(output->GetPosition().y, y + 1);

                ReferenceRow(source.type, row.data(), count, v.mask ? mask.data() : nullptr,
                             v.alpha ? alpha.data() : nullptr, v.opacity, v.mode, expected,
                             v.targetMask ? &expectedMask : nullptr, x, y);
                EXPECT_TRUE(SameRows(picture, expected));
                EXPECT_TRUE(SameRows(pictureMask, expectedMask));
            }
        }
    }
}

// A target with only a mask picture: the coverage (and the alpha row) composes into the mask; the
// source colour plays no part.
TEST(PictureOutput, MaskOnlyTarget)
{
    std::mt19937 random(3);
    PIC mask = RandomPicture(kPicTypeGrey, 40, 3, random);
    PIC expected = mask;
    ASSERT_EQ(expected.MakeUnique(), 0);
    std::vector<std::uint8_t> row = RandomSamples(0, 30 * 3, random);
    std::vector<std::uint8_t> coverage = RandomSamples(0, 30, random);
    OutputRef output(kPicTypeGrey);
    output->SetPictures(nullptr, &mask);
    EXPECT_EQ(output->GetChannelCount(), 0);
    output->BeginRow(nullptr, {4, 1});
    output->WriteRGBRow8(row.data(), 30, coverage.data(), 0.8f, nullptr);
    GSRasterOperation8(0, nullptr, coverage.data(), 0, 1, nullptr, expected.GetWritablePixelAddress({4, 1}),
                       0, 1, 1, 30, 0.8f, 1);
    EXPECT_TRUE(SameRows(mask, expected));
}

// Rows at or below the bottom write nothing and still move down; y only grows until the next
// BeginRow. No pictures: the writers only move down.
TEST(PictureOutput, RowsOutsideThePicturesWriteNothing)
{
    std::mt19937 random(5);
    PIC picture = RandomPicture(kPicTypeRGB, 8, 3, random);
    PIC mask = RandomPicture(kPicTypeGrey, 8, 2, random);
    PIC before = picture;
    ASSERT_EQ(before.MakeUnique(), 0);
    std::vector<std::uint8_t> row(8 * 3, 0);
    OutputRef output(kPicTypeRGB);
    output->SetPictures(&picture, &mask);
    output->BeginRow(nullptr, {0, 2}); // below the mask picture
    output->WriteRGBRow8(row.data(), 8, nullptr, 1.0f, nullptr);
    output->WriteRGBRow8(row.data(), 8, nullptr, 1.0f, nullptr); // below both
    EXPECT_EQ(output->GetPosition().y, 4);
    EXPECT_TRUE(SameRows(picture, before));
    output->BeginRow(nullptr, {0, -1}); // above
    output->WriteRGBRow8(row.data(), 8, nullptr, 1.0f, nullptr);
    EXPECT_TRUE(SameRows(picture, before));

    OutputRef none(kPicTypeRGB);
    none->SetPictures(nullptr, nullptr);
    none->BeginRow(nullptr, {0, 0});
    none->WriteRGBRow8(row.data(), 8, nullptr, 1.0f, nullptr);
    EXPECT_EQ(none->GetPosition().y, 1);
}

// The targets of an output are its own pixels: a picture that shares its pixels with another is
// copied when attached, and the other picture never changes.
TEST(PictureOutput, SharedPixelsAreCopiedWhenAttached)
{
    std::mt19937 random(9);
    PIC original = RandomPicture(kPicTypeGrey, 16, 2, random);
    PIC shared = original;
    PIC copy = original;
    ASSERT_EQ(copy.MakeUnique(), 0);
    std::vector<std::uint8_t> row(16, 7);
    OutputRef output(kPicTypeGrey);
    output->SetPictures(&shared, nullptr);
    output->BeginRow(nullptr, {0, 0});
    output->WriteGreyRow8(row.data(), 16, nullptr, 1.0f, nullptr);
    EXPECT_TRUE(SameRows(original, copy));
    EXPECT_EQ(shared.GetRow(0)[3], 7);
}

// Deep rows into 8-bit targets are dithered only at qualities -1 and 1 with a matrix: each
// sample then lies within one step of the plain conversion, and some differ from it. 8-bit and
// 16-bit targets of the same depth are never dithered.
TEST(PictureOutput, DitheringOfDeepRows)
{
    const std::int32_t width = 600;
    std::mt19937 random(21);
    std::vector<std::uint8_t> row = RandomSamples(kPicDepth16, width * 3, random);
    PIC plain;
    ASSERT_EQ(plain.Create(kPicTypeRGB, {width, 1}, 0, 1), 0);
    ConvertPixelRow(kPicDepth16 | kPicTypeRGB, row.data(), kPicTypeRGB, plain.GetWritableRow(0), width, 0, 0,
                    0, nullptr);
    struct Case
    {
        std::int32_t quality;
        bool matrix;
        bool dithered;
    } cases[] = {{1, true, true}, {-1, true, true}, {-2, true, false}, {0, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        PIC picture;
        ASSERT_EQ(picture.Create(kPicTypeRGB, {width, 1}, 0, 1), 0);
        OutputRef output(kPicTypeRGB);
        output->SetPictures(&picture, nullptr);
        output->SetQuality(c.quality);
        output->SetDitherMatrix(c.matrix ? ScreenDitherMatrix : nullptr);
        output->BeginRow(nullptr, {0, 0});
        output->WriteRGBRow16(row.data(), width, nullptr, 1.0f, nullptr);
        output->EndRows();
        std::int32_t differing = 0, far = 0;
        for (std::int32_t i = 0; i < width * 3; ++i) {
            int d = std::abs(picture.GetRow(0)[i] - plain.GetRow(0)[i]);
            differing += d != 0;
            far += d > 1;
        }
        EXPECT_EQ(far, 0);
        if (c.dithered)
            EXPECT_GT(differing, width / 10);
        else
            EXPECT_EQ(differing, 0);
    }
    // A 16-bit target takes the samples as they are.
    PIC deep;
    ASSERT_EQ(deep.Create(kPicDepth16 | kPicTypeRGB, {width, 1}, 0, 1), 0);
    OutputRef output(kPicDepth16 | kPicTypeRGB);
    output->SetPictures(&deep, nullptr);
    output->SetQuality(1);
    output->SetDitherMatrix(ScreenDitherMatrix);
    output->BeginRow(nullptr, {0, 0});
    output->WriteRGBRow16(row.data(), width, nullptr, 1.0f, nullptr);
    EXPECT_EQ(std::memcmp(deep.GetRow(0), row.data(), row.size()), 0);
}

// Rows written by sixteen outputs on sixteen threads, each on its own band of rows of the same
// pictures, give the pixels one output gives for all rows.
TEST(PictureOutput, BandsOnThreadsGiveTheSamePixels)
{
    const std::int32_t width = 300, height = 64;
    std::mt19937 random(33);
    PIC source = RandomPicture(kPicDepthFloat | kPicTypeCMYK, width, height, random);
    PIC coverage = RandomPicture(kPicDepthFloat | kPicTypeGrey, width, height, random);
    PIC start = RandomPicture(kPicTypeRGB, width, height, random);
    PIC startMask = RandomPicture(kPicTypeGrey, width, height, random);

    auto paint = [&](PIC& picture, PIC& mask, std::int32_t bands) {
        std::vector<std::thread> threads;
        for (std::int32_t b = 0; b < bands; ++b) {
            threads.emplace_back([&, b] {
                OutputRef output(kPicTypeRGB);
                output->SetPictures(&picture, &mask);
                output->SetBlendMode(4);
                const std::int32_t first = b * height / bands, last = (b + 1) * height / bands;
                output->BeginRow(nullptr, {0, first});
                for (std::int32_t y = first; y < last; ++y)
                    output->WriteCMYKRowFloat(source.GetRow(y), width, coverage.GetRow(y), 0.7f,
                                              coverage.GetRow(y));
                output->EndRows();
            });
        }
        for (auto& t : threads)
            t.join();
    };
    PIC one = start, oneMask = startMask;
    ASSERT_EQ(one.MakeUnique(), 0);
    ASSERT_EQ(oneMask.MakeUnique(), 0);
    paint(one, oneMask, 1);
    PIC many = start, manyMask = startMask;
    ASSERT_EQ(many.MakeUnique(), 0);
    ASSERT_EQ(manyMask.MakeUnique(), 0);
    paint(many, manyMask, 16);
    EXPECT_TRUE(SameRows(one, many));
    EXPECT_TRUE(SameRows(oneMask, manyMask));
    EXPECT_FALSE(SameRows(one, start));
}

TEST(PictureOutput, OutputsByTypeAndCMYKTarget)
{
    struct Case
    {
        std::int32_t type;
        bool made;
    } cases[] = {{kPicTypeGrey, true},
                 {kPicTypeRGB | kPicDepth16, true},
                 {kPicTypeCMYK | kPicDepthFloat, true},
                 {kPicTypeHIS, true},
                 {kPicTypeHSV, true},
                 {kPicTypeLab | kPicDepth16, true},
                 {15, false},
                 {kPicTypeRGB | kPicDepthDouble, false},
                 {kPicTypeXYZ, false}};
    for (const Case& c : cases) {
        OutputRef output(c.type);
        EXPECT_EQ(output.output != nullptr, c.made) << c.type;
    }
    OutputRef bitmap(kPicTypeBitmap);
    EXPECT_NE(dynamic_cast<GSBitmapPictureOutput*>(bitmap.output), nullptr);

    for (std::int32_t type : {kPicTypeCMYK, kPicTypeCMYK | kPicDepth16, kPicTypeCMYK | kPicDepthFloat}) {
        PIC picture(type, {2, 2}, false);
        OutputRef output(type);
        output->SetPictures(&picture, nullptr);
        EXPECT_EQ(output->IsCMYKTarget(), type == kPicTypeCMYK) << type;
    }
    // The blends take the mask picture's depth.
    PIC rgb(kPicTypeRGB, {2, 2}, false);
    PIC mask16(kPicTypeGrey | kPicDepth16, {2, 2}, false);
    OutputRef output(kPicTypeRGB);
    output->SetPictures(&rgb, &mask16);
    EXPECT_EQ(output->GetDepthFlags(), kPicDepth16);
    EXPECT_EQ(output->GetBytesPerPixel(), 3);
    // Without a picture: a grey output.
    GSPictureOutput* forNull = CreatePictureOutputForPicture(nullptr);
    ASSERT_NE(forNull, nullptr);
    forNull->Retain();
    forNull->Release();
}

// ==== bitmap targets ================================================================================

// Pixel x of a bitmap row: 1 for a set (black) bit.
int Bit(const PIC& picture, std::int32_t x, std::int32_t y)
{
    return (picture.GetRow(y)[x / 8] >> (7 - x % 8)) & 1;
}

PIC WhiteBitmap(std::int32_t width, std::int32_t height)
{
    PIC picture;
    EXPECT_EQ(picture.Create(kPicTypeBitmap, {width, height}, 0, 1), 0);
    return picture;
}

TEST(BitmapPictureOutput, ThresholdsOfGreyAndRGBRows)
{
    PIC picture = WhiteBitmap(16, 3);
    OutputRef output(kPicTypeBitmap);
    output->SetPictures(&picture, nullptr);
    PIC greySource(kPicTypeGrey, {1, 1}, false), rgbSource(kPicTypeRGB, {1, 1}, false);

    const std::uint8_t grey[2] = {127, 128};
    output->BeginRow(&greySource, {0, 0});
    output->WriteGreyRow8(grey, 2, nullptr, 1.0f, nullptr);
    EXPECT_EQ(Bit(picture, 0, 0), 1);
    EXPECT_EQ(Bit(picture, 1, 0), 0);

    const std::uint8_t rgb[6] = {128, 128, 128, 127, 128, 128};
    output->BeginRow(&rgbSource, {0, 1});
    output->WriteRGBRow8(rgb, 2, nullptr, 1.0f, nullptr);
    EXPECT_EQ(Bit(picture, 0, 1), 0); // 12800 is not below 12800
    EXPECT_EQ(Bit(picture, 1, 1), 1); // 12770

    // After a grey source the RGB sums are compared with the grey thresholds: never below 128.
    output->BeginRow(&greySource, {0, 2});
    const std::uint8_t dark[3] = {10, 10, 10};
    output->WriteRGBRow8(dark, 1, nullptr, 1.0f, nullptr);
    EXPECT_EQ(Bit(picture, 0, 2), 0);
}

// With the screen matrix a flat grey of 128 leaves black exactly where the threshold is above 128:
// 31 of every 64 pixels, placed by the dither origin.
TEST(BitmapPictureOutput, OrderedDitherOfAFlatGrey)
{
    PIC picture = WhiteBitmap(24, 16);
    OutputRef output(kPicTypeBitmap);
    output->SetPictures(&picture, nullptr);
    output->SetDitherOrigin({3, 2});
    output->SetDitherMatrix(ScreenDitherMatrix);
    PIC greySource(kPicTypeGrey, {1, 1}, false);
    std::vector<std::uint8_t> row(21, 128);
    output->BeginRow(&greySource, {3, 2});
    for (std::int32_t y = 2; y < 16; ++y)
        output->WriteGreyRow8(row.data(), 21, nullptr, 1.0f, nullptr);
    output->EndRows();
    std::int32_t black = 0;
    for (std::int32_t y = 2; y < 10; ++y)
        for (std::int32_t x = 3; x < 11; ++x) {
            const std::int32_t threshold = ScreenDitherMatrix[(y - 2) * 8 + (x - 3)];
            EXPECT_EQ(Bit(picture, x, y), threshold > 128 ? 1 : 0) << x << " " << y;
            black += Bit(picture, x, y);
        }
    EXPECT_EQ(black, 31);
    // The pattern repeats every 8 pixels in both directions.
    for (std::int32_t y = 2; y < 8; ++y)
        for (std::int32_t x = 3; x < 16; ++x)
            EXPECT_EQ(Bit(picture, x, y), Bit(picture, x + 8, y + 8));
}

// Deep rows: 16-bit samples by their high byte, floats converted to bytes, each in chunks with their
// own part of the mask row (narrowed to bytes): the same bits as the 8-bit row with the 8-bit mask.
TEST(BitmapPictureOutput, DeepRowsInChunksMatchTheByteRow)
{
    const std::int32_t width = 3000;
    std::mt19937 random(8);
    std::vector<std::uint8_t> grey = RandomSamples(0, width, random);
    std::vector<std::uint8_t> mask(width);
    for (std::int32_t i = 0; i < width; ++i)
        mask[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 255);
    std::vector<std::uint16_t> grey16(width), mask16(width);
    std::vector<float> greyF(width), maskF(width);
    for (std::int32_t i = 0; i < width; ++i) {
        const auto k = static_cast<std::size_t>(i);
        grey16[k] = static_cast<std::uint16_t>(grey[k] * 256 + (i & 0xff));
        mask16[k] = static_cast<std::uint16_t>(mask[k] * 257);
        greyF[k] = grey[k] / 255.0f;
        maskF[k] = mask[k] / 255.0f;
    }
    auto draw = [&](auto write) {
        PIC picture = WhiteBitmap(width, 1);
        OutputRef output(kPicTypeBitmap);
        output->SetPictures(&picture, nullptr);
        output->SetDitherMatrix(ScreenDitherMatrix);
        output->BeginRow(nullptr, {0, 0});
        write(*output.output);
        EXPECT_EQ(output->GetPosition().y, 1);
        EXPECT_EQ(output->GetPosition().x, 0);
        return picture;
    };
    PIC bytes =
        draw([&](GSPictureOutput& o) { o.WriteGreyRow8(grey.data(), width, mask.data(), 1.0f, nullptr); });
    PIC words = draw(
        [&](GSPictureOutput& o) { o.WriteGreyRow16(grey16.data(), width, mask16.data(), 1.0f, nullptr); });
    PIC floats = draw(
        [&](GSPictureOutput& o) { o.WriteGreyRowFloat(greyF.data(), width, maskF.data(), 1.0f, nullptr); });
    EXPECT_TRUE(SameRows(bytes, words));
    EXPECT_TRUE(SameRows(bytes, floats));
    // Masked-out pixels keep their white.
    for (std::int32_t x = 0; x < width; x += 3)
        EXPECT_EQ(Bit(bytes, x, 0), 0);
}

// A long colour row into a bitmap goes through the chunks of 8192 pixels, each taken from its own
// source pixels: the same bits as the whole row converted and blended at once.
TEST(BitmapPictureOutput, LongCMYKRowIntoABitmap)
{
    const std::int32_t width = 20003, x = 3;
    const std::int32_t count = 20000;
    std::mt19937 random(4);
    std::vector<std::uint8_t> row = RandomSamples(0, count * 4, random);
    std::vector<std::uint8_t> coverage = RandomSamples(0, count, random);
    PIC picture = WhiteBitmap(width, 1);
    PIC expected = WhiteBitmap(width, 1);
    OutputRef output(kPicTypeBitmap);
    output->SetPictures(&picture, nullptr);
    output->BeginRow(nullptr, {x, 0});
    output->WriteCMYKRow8(row.data(), count, coverage.data(), 0.9f, nullptr);

    std::vector<std::uint8_t> bits((count + 16) / 8);
    ConvertPixelRow(kPicTypeCMYK, row.data(), kPicTypeBitmap, bits.data(), count, 0, 0, x & 7, nullptr);
    GSRasterOperationBits(bits.data(), coverage.data(), x & 7, expected.GetWritableRow(0) + x / 8, nullptr,
                          x & 7, 1, count, 0.9f, 1);
    EXPECT_TRUE(SameRows(picture, expected));
}

TEST(BitmapPictureOutput, LinesSetOrClearBitsAndWriteTheMask)
{
    PIC picture = WhiteBitmap(16, 8);
    PIC mask(kPicTypeGrey, {16, 8}, false);
    ASSERT_EQ(mask.FillWithLevel(0), 0);
    OutputRef output(kPicTypeBitmap);
    output->SetPictures(&picture, &mask);
    output->SetColor(GSColor::RGBBlack, 1.0f); // black
    output->DrawLine({1.5f, 1.5f}, {6.2f, 1.1f}, 0, 1, 1);
    for (std::int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(Bit(picture, x, 1), x >= 1 && x <= 6 ? 1 : 0) << x;
    EXPECT_EQ(mask.GetRow(1)[3], 255);

    output->SetColor(GSColor::RGBWhite, 0.5f); // white, half
    output->DrawLine({3.0f, 1.0f}, {3.0f, 4.0f}, 0, 0, 0);
    EXPECT_EQ(Bit(picture, 3, 1), 0);
    EXPECT_EQ(mask.GetRow(2)[3], 127);
    EXPECT_EQ(mask.GetRow(4)[3], 127);
}

// ==== lines =========================================================================================

// The columns of row y whose grey is not white.
std::vector<std::int32_t> InkedColumns(const PIC& picture, std::int32_t y)
{
    std::vector<std::int32_t> columns;
    for (std::int32_t x = 0; x < picture.GetWidth(); ++x)
        if (picture.GetRow(y)[x] != 255)
            columns.push_back(x);
    return columns;
}

PIC WhiteGrey(std::int32_t width, std::int32_t height)
{
    PIC picture;
    EXPECT_EQ(picture.Create(kPicTypeGrey, {width, height}, 0, 1), 0);
    return picture;
}

TEST(PictureOutputLines, AliasedPixelsAndTheLeftOutEnd)
{
    using V = std::vector<std::int32_t>;
    struct Case
    {
        GSTPoint<float> from, to;
        bool omit;
        std::int32_t row;
        V columns;
    } cases[] = {
        {{2.7f, 5.2f}, {6.1f, 5.9f}, false, 5, V{2, 3, 4, 5, 6}},
        {{2.7f, 5.2f}, {6.1f, 5.9f}, true, 5, V{2, 3, 4, 5}},
        {{6.1f, 5.9f}, {2.7f, 5.2f}, true, 5, V{3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        PIC picture = WhiteGrey(10, 8);
        OutputRef output(kPicTypeGrey);
        output->SetPictures(&picture, nullptr);
        output->SetColor(GSColor::RGBBlack, 1.0f);
        output->DrawLine(c.from, c.to, 0, 0, c.omit ? 1 : 0);
        EXPECT_EQ(InkedColumns(picture, c.row), c.columns) << c.from.x << " " << c.omit;
    }
    // A vertical line walks from `to`: leaving out its pixel leaves out the walk's first.
    for (bool omit : {false, true}) {
        PIC picture = WhiteGrey(8, 8);
        OutputRef output(kPicTypeGrey);
        output->SetPictures(&picture, nullptr);
        output->SetColor(GSColor::RGBBlack, 1.0f);
        output->DrawLine({4, 1}, {4, 4}, 0, 0, omit ? 1 : 0);
        for (std::int32_t y = 0; y < 8; ++y)
            EXPECT_EQ(picture.GetRow(y)[4] != 255, y >= 1 && y <= (omit ? 3 : 4)) << y << " " << omit;
    }
    // A diagonal walk by Bresenham's error terms: one pixel per column, the rows rounded.
    PIC picture = WhiteGrey(12, 8);
    OutputRef output(kPicTypeGrey);
    output->SetPictures(&picture, nullptr);
    output->SetColor(GSColor::RGBBlack, 1.0f);
    output->DrawLine({0.5f, 0.5f}, {8.5f, 3.5f}, 0, 0, 0);
    const std::int32_t rows[9] = {0, 0, 1, 1, 2, 2, 2, 3, 3};
    for (std::int32_t x = 0; x <= 8; ++x)
        for (std::int32_t y = 0; y < 8; ++y)
            EXPECT_EQ(picture.GetRow(y)[x] == 0, y == rows[x]) << x << " " << y;
}

TEST(PictureOutputLines, AntialiasedWeights)
{
    PIC picture = WhiteGrey(8, 8);
    OutputRef output(kPicTypeGrey);
    output->SetPictures(&picture, nullptr);
    output->SetColor(GSColor::RGBBlack, 1.0f);
    output->DrawLine({0.5f, 3.5f}, {4.5f, 3.5f}, 0, 1, 0);
    const int expected[8] = {128, 0, 0, 0, 128, 255, 255, 255};
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_NEAR(picture.GetRow(3)[x], expected[x], 1) << x;
    EXPECT_TRUE(InkedColumns(picture, 4).empty());
    EXPECT_TRUE(InkedColumns(picture, 2).empty());

    // A line between two rows shares its weight between them; nothing for a point.
    PIC between = WhiteGrey(8, 8);
    OutputRef second(kPicTypeGrey);
    second->SetPictures(&between, nullptr);
    second->SetColor(GSColor::RGBBlack, 1.0f);
    second->DrawLine({1.0f, 4.0f}, {5.0f, 4.0f}, 0, 1, 0);
    EXPECT_NEAR(between.GetRow(3)[2], 128, 1);
    EXPECT_NEAR(between.GetRow(4)[2], 128, 1);
    PIC point = WhiteGrey(4, 4);
    OutputRef third(kPicTypeGrey);
    third->SetPictures(&point, nullptr);
    third->SetColor(GSColor::RGBBlack, 1.0f);
    third->DrawLine({2.0f, 2.0f}, {2.000001f, 2.000001f}, 0, 1, 0);
    for (std::int32_t y = 0; y < 4; ++y)
        EXPECT_TRUE(InkedColumns(point, y).empty());

    // Lines leaving the picture draw the part inside it.
    PIC clipped = WhiteGrey(6, 6);
    OutputRef fourth(kPicTypeGrey);
    fourth->SetPictures(&clipped, nullptr);
    fourth->SetColor(GSColor::RGBBlack, 1.0f);
    fourth->DrawLine({-20.0f, -15.0f}, {30.0f, 25.0f}, 0, 1, 0);
    fourth->DrawLine({3.2f, -20.0f}, {3.7f, 40.0f}, 0, 1, 0);
    EXPECT_FALSE(InkedColumns(clipped, 2).empty());
}

// Inverting lines drawn twice restore every fully covered pixel: exactly at 8 bits, within the
// rounding of the kernels at 16 bits and float.
TEST(PictureOutputLines, InvertingTwiceRestores)
{
    std::mt19937 random(17);
    for (std::int32_t type : {kPicTypeRGB, kPicTypeRGB | kPicDepth16, kPicTypeRGB | kPicDepthFloat}) {
        for (std::int32_t antialias : {0, 1}) {
            PIC picture = RandomPicture(type, 12, 12, random);
            PIC before = picture;
            ASSERT_EQ(before.MakeUnique(), 0);
            OutputRef output(type);
            output->SetPictures(&picture, nullptr);
            output->SetColor(GSColor(1, 51, 77, 102, 255, 0), 1.0f);
            const GSTPoint<float> from{1.5f, 1.5f}, to{10.5f, 1.5f};
            output->DrawLine(from, to, 3, antialias, 0);
            EXPECT_FALSE(SameRows(picture, before));
            output->DrawLine(from, to, 3, antialias, 0);
            // Integer samples come back exactly (a full coverage of 65535 is full strength).
            const float tolerance = type == (kPicTypeRGB | kPicDepthFloat) ? 1e-4f : 0.0f;
            for (std::int32_t x = 2; x < 10; ++x) {
                float now[3], was[3];
                ConvertPixelRow(type, picture.GetPixelAddress({x, 1}), kPicTypeRGB | kPicDepthFloat, now, 1,
                                0, -1, -1, nullptr);
                ConvertPixelRow(type, before.GetPixelAddress({x, 1}), kPicTypeRGB | kPicDepthFloat, was, 1, 0,
                                -1, -1, nullptr);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(now[c], was[c], tolerance) << type << " " << antialias << " " << x;
            }
        }
    }
}

// The line colour, opacity and blend mode go through the target's kernel; the target mask takes
// the colour's alpha as coverage.
TEST(PictureOutputLines, ColourOpacityAndMaskAtEachDepth)
{
    for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat}) {
        PIC picture;
        ASSERT_EQ(picture.Create(kPicTypeRGB | depth, {6, 3}, 0, 1), 0);
        PIC mask;
        ASSERT_EQ(mask.Create(kPicTypeGrey | depth, {6, 3}, 0, 0), 0);
        ASSERT_EQ(mask.FillWithLevel(0), 0);
        OutputRef output(kPicTypeRGB | depth);
        output->SetPictures(&picture, &mask);
        output->SetColor(GSColor(1, 255, 0, 0, 255, 0), 0.5f); // red at half opacity
        output->DrawLine({0, 1}, {5, 1}, 0, 0, 0);
        float rgb[3];
        ConvertPixelRow(kPicTypeRGB | depth, picture.GetPixelAddress({2, 1}), kPicTypeRGB | kPicDepthFloat,
                        rgb, 1, 0, -1, -1, nullptr);
        float coverage;
        ConvertPixelRow(kPicTypeGrey | depth, mask.GetPixelAddress({2, 1}), kPicTypeGrey | kPicDepthFloat,
                        &coverage, 1, 0, -1, -1, nullptr);
        EXPECT_NEAR(rgb[0], 1.0f, 0.01f) << depth;
        EXPECT_NEAR(rgb[1], 0.0f, 0.01f) << depth;
        EXPECT_NEAR(coverage, 0.5f, 0.01f) << depth;
        EXPECT_EQ(mask.GetPixelAddress({2, 0})[0], 0);
    }
}

} // namespace

// A row may go straight into the target exactly when the output would copy it unchanged: there it
// is the target's own pixel at the point, and the writer's row lands with the same bytes. Masks,
// opacities below 1, other modes, other types or depths, rows reaching outside the picture and
// four-channel pixels go through the writer.
TEST(PictureOutput, RowsWrittenInPlaceOnlyWhereTheWriterCopiesThemUnchanged)
{
    const struct
    {
        const char* name;
        std::int32_t targetType;
        std::int32_t sourceType;
        bool targetMask;
        GSTPoint<std::int32_t> at;
        std::int32_t count;
        float opacity;
        std::int32_t mode;
        bool inPlace;
    } cases[] = {
        {"rgb copy", kPicTypeRGB, kPicTypeRGB, false, {2, 1}, 6, 1.0f, 0, true},
        {"rgb normal", kPicTypeRGB, kPicTypeRGB, false, {0, 0}, 8, 1.0f, 1, true},
        {"grey normal", kPicTypeGrey, kPicTypeGrey, false, {7, 2}, 1, 1.0f, 1, true},
        {"lab normal", kPicTypeLab, kPicTypeLab, false, {1, 2}, 5, 1.0f, 1, true},
        {"opacity 254/255", kPicTypeRGB, kPicTypeRGB, false, {0, 0}, 8, 254.0f / 255.0f, 1, false},
        {"target mask", kPicTypeRGB, kPicTypeRGB, true, {0, 0}, 8, 1.0f, 1, false},
        {"other mode", kPicTypeRGB, kPicTypeRGB, false, {0, 0}, 8, 1.0f, 2, false},
        {"other type", kPicTypeRGB, kPicTypeLab, false, {0, 0}, 8, 1.0f, 1, false},
        {"deep rows", kPicTypeRGB | kPicDepth16, kPicTypeRGB | kPicDepth16, false, {0, 0}, 8, 1.0f, 1, false},
        {"four channels", kPicTypeCMYK, kPicTypeCMYK, false, {0, 0}, 8, 1.0f, 1, false},
        {"past the right", kPicTypeRGB, kPicTypeRGB, false, {3, 0}, 6, 1.0f, 1, false},
        {"left of the picture", kPicTypeRGB, kPicTypeRGB, false, {-1, 0}, 4, 1.0f, 1, false},
        {"below the picture", kPicTypeRGB, kPicTypeRGB, false, {0, 3}, 4, 1.0f, 1, false},
        {"no pixels", kPicTypeRGB, kPicTypeRGB, false, {0, 0}, 0, 1.0f, 1, false},
    };
    std::mt19937 random(31);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PIC picture = RandomPicture(c.targetType, 8, 3, random);
        PIC mask = RandomPicture(kPicTypeGrey, 8, 3, random);
        const PIC row = RandomPicture(c.sourceType, 8, 1, random);
        PIC written = picture;
        ASSERT_EQ(written.MakeUnique(), 0);
        ASSERT_EQ(picture.MakeUnique(), 0);
        OutputRef output(c.targetType);
        output->SetPictures(&picture, c.targetMask ? &mask : nullptr);
        output->SetBlendMode(c.mode);
        std::uint8_t* at = output->DirectRowTarget(c.sourceType, c.at, c.count, c.opacity);
        EXPECT_EQ(at != nullptr, c.inPlace);
        if (!at)
            continue;
        EXPECT_EQ(at, picture.GetRow(c.at.y) +
                          static_cast<std::size_t>(c.at.x) * BytesPerPixelOfType(c.targetType));
        OutputRef writer(c.targetType);
        writer->SetPictures(&written, nullptr);
        writer->SetBlendMode(c.mode);
        writer->BeginRow(nullptr, c.at);
        writer->WriteRow(c.sourceType, BytesPerPixelOfType(c.sourceType), row.GetRow(0), c.count, nullptr,
                         1.0f, nullptr);
        std::memcpy(at, row.GetRow(0), static_cast<std::size_t>(c.count) * BytesPerPixelOfType(c.targetType));
        EXPECT_TRUE(SameRows(picture, written));
    }
}

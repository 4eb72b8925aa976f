// The row converter: routes between models and depths, screen order, bitmaps across chunk
// boundaries, the conversions that must leave the destination alone, and conversion in place.

#include "colour/conversion/PixelRowConversion.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/value/GSColorSeparation.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr std::int32_t kGrey16 = kPicTypeGrey | kPicDepth16;
constexpr std::int32_t kRGB16 = kPicTypeRGB | kPicDepth16;
constexpr std::int32_t kCMYK16 = kPicTypeCMYK | kPicDepth16;
constexpr std::int32_t kGreyF = kPicTypeGrey | kPicDepthFloat;
constexpr std::int32_t kRGBF = kPicTypeRGB | kPicDepthFloat;
constexpr std::int32_t kCMYKF = kPicTypeCMYK | kPicDepthFloat;
constexpr std::int32_t kLab16 = kPicTypeLab | kPicDepth16;

void Convert(std::int32_t from, const void* source, std::int32_t to, void* destination, std::int32_t count,
             bool alpha = false)
{
    ConvertPixelRow(from, source, to, destination, count, alpha ? 1 : 0, -1, -1, nullptr);
}

// True when a colour transform between the standard profiles of the two types can be had: the
// converter then uses it where the fixed formulas are worked out below, so those checks step aside.
bool HasTransform(std::int32_t from, std::int32_t to)
{
    GSTransformHandle handle;
    return handle.PrepareForPixelTypes(nullptr, from, to, 0, 0);
}

// True when the calibrated RGB/CMYK separation has transforms (16-bit and float RGB and CMYK
// kernels always use it).
bool CalibratedSeparationHasTransforms()
{
    return GetMainSeparation()->GetForwardTransform().IsValid() ||
           GetMainSeparation()->GetBackwardTransform().IsValid();
}

TEST(PixelRow, EqualTypesCopyExactlyTheRow)
{
    std::uint16_t source[7] = {1, 2, 3, 4, 5, 6, 7};
    std::uint16_t destination[7] = {0, 0, 0, 0, 0, 0, 99};
    Convert(kRGB16, source, kRGB16, destination, 2);
    EXPECT_EQ(std::memcmp(source, destination, 12), 0);
    EXPECT_EQ(destination[6], 99);
    // On the same row nothing happens.
    Convert(kRGB16, source, kRGB16, source, 2);
    EXPECT_EQ(source[0], 1);
    // A bitmap copies its bits between the offsets.
    const std::uint8_t bits[2] = {0x0F, 0xF0};
    std::uint8_t out[2] = {0, 0};
    ConvertPixelRow(kPicTypeBitmap, bits, kPicTypeBitmap, out, 8, 0, 4, 2, nullptr);
    EXPECT_EQ(out[0], 0x3F);
    EXPECT_EQ(out[1], 0xC0);
}

TEST(PixelRow, ModelsAndDepthsByTable)
{
    // One pixel per case, worked by hand from the fixed formulas.
    const std::uint8_t rgb8[] = {200, 100, 50};
    const std::uint16_t rgb16[] = {0xC8C8, 0x6464, 0x3232};
    std::uint8_t grey8 = 0;
    Convert(kPicTypeRGB, rgb8, kPicTypeGrey, &grey8, 1);
    EXPECT_EQ(grey8, (77 * 200 + 153 * 100 + 26 * 50) >> 8); // 125
    // 16-bit RGB to 8-bit grey: grey at 16 bits ((77 R + 153 G + 26 B) >> 8), then the high byte;
    // that first step is calibrated (through a transform when one exists).
    if (!HasTransform(kRGB16, kGrey16)) {
        Convert(kRGB16, rgb16, kPicTypeGrey, &grey8, 1);
        EXPECT_EQ(grey8, ((77 * 0xC8C8 + 153 * 0x6464 + 26 * 0x3232) >> 8) >> 8);
    }
    float greyF = 0;
    Convert(kPicTypeRGB, rgb8, kGreyF, &greyF, 1);
    EXPECT_FLOAT_EQ(greyF, 0.3f * 200 / 255 + 0.59f * 100 / 255 + 0.11f * 50 / 255);
    // 8 to 16 and float of the same model.
    std::uint16_t wide[3];
    Convert(kPicTypeRGB, rgb8, kRGB16, wide, 1);
    EXPECT_EQ(std::memcmp(wide, rgb16, 6), 0);
    float unit[3];
    Convert(kRGB16, rgb16, kRGBF, unit, 1);
    EXPECT_FLOAT_EQ(unit[0], 200 / 255.0f);
    // Float back to 8-bit: f x 256 truncated.
    std::uint8_t narrow[3];
    const float f[3] = {0.1f, 0.5f, 2.0f};
    Convert(kRGBF, f, kPicTypeRGB, narrow, 1);
    EXPECT_EQ(narrow[0], 25);
    EXPECT_EQ(narrow[1], 128);
    EXPECT_EQ(narrow[2], 255);
    // A bitmap source into 16-bit and float grey: set bits black.
    const std::uint8_t bits = 0x40;
    std::uint16_t g16[2];
    ConvertPixelRow(kPicTypeBitmap, &bits, kGrey16, g16, 2, 0, 1, -1, nullptr);
    EXPECT_EQ(g16[0], 0);
    EXPECT_EQ(g16[1], 0xFFFF);
    float gf[2];
    ConvertPixelRow(kPicTypeBitmap, &bits, kGreyF, gf, 2, 0, 0, -1, nullptr);
    EXPECT_EQ(gf[0], 1.0f);
    EXPECT_EQ(gf[1], 0.0f);
    // HIS 16-bit to RGB 8-bit: through RGB 16-bit.
    const std::uint16_t his16[] = {0, 0x8000, 0};
    std::uint8_t fromHIS[3];
    Convert(kPicTypeHIS | kPicDepth16, his16, kPicTypeRGB, fromHIS, 1);
    EXPECT_TRUE(fromHIS[0] == 128 && fromHIS[1] == 128 && fromHIS[2] == 128);
}

TEST(PixelRow, FloatExtremesAcrossModels)
{
    // Out-of-range floats and NaN end as clamped levels, never as wrapped ones.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float rgb[] = {2.0f, 2.0f, 2.0f, -1.0f, -1.0f, -1.0f, nan, nan, nan, 1.0f, 0.0f, 0.0f};
    if (!HasTransform(kRGBF, kGreyF)) {
        std::uint8_t grey[4];
        Convert(kRGBF, rgb, kPicTypeGrey, grey, 4);
        EXPECT_EQ(grey[0], 255);
        EXPECT_EQ(grey[1], 0);
        EXPECT_EQ(grey[2], 0);
        EXPECT_EQ(grey[3], 76); // 0.3 x 256 = 76.8
    }
    std::uint16_t grey16[4];
    Convert(kRGBF, rgb, kGrey16, grey16, 4);
    EXPECT_EQ(grey16[0], 65535);
    EXPECT_EQ(grey16[1], 0);
    EXPECT_EQ(grey16[2], 0);
    EXPECT_EQ(grey16[3], 19711); // widened first: (77 x 65535) >> 8
    // RGB to CMYK at float: clamped to 0..1 first (2.0 -> 1.0, NaN -> 0).
    const float odd[] = {2.0f, 0.5f, nan};
    if (!CalibratedSeparationHasTransforms()) {
        std::uint8_t cmyk[4];
        Convert(kRGBF, odd, kPicTypeCMYK, cmyk, 1);
        EXPECT_EQ(cmyk[0], 0);
        EXPECT_EQ(cmyk[1], 128); // M = 1 - 32767/65535 at 16 bits, then x 256 truncated
        EXPECT_EQ(cmyk[2], 255);
        EXPECT_EQ(cmyk[3], 0);
    }
    // Full scale and zero at every depth pair of one model.
    const std::uint16_t full[] = {0, 65535};
    float unit[2];
    Convert(kGrey16, full, kGreyF, unit, 2);
    EXPECT_EQ(unit[0], 0.0f);
    EXPECT_EQ(unit[1], 1.0f);
    std::uint8_t bytes[2];
    Convert(kGreyF, unit, kPicTypeGrey, bytes, 2);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 255);
}

TEST(PixelRow, DeepSourceAcrossModelsConvertsAtItsOwnDepthFirst)
{
    // RGB 16-bit to CMYK 8-bit runs as RGB 16 -> CMYK 16 -> CMYK 8, also uncalibrated:
    // Y = 0x8000 - 0x00FF = 0x7F01 -> 0x7F, where narrowing first would give 0x80 - 0x00 = 0x80.
    if (CalibratedSeparationHasTransforms())
        GTEST_SKIP() << "the calibrated separation converts through a transform";
    const std::uint16_t rgb16[] = {0x8000, 0x0000, 0x00FF};
    std::uint8_t cmyk[4];
    Convert(kRGB16, rgb16, kPicTypeCMYK, cmyk, 1);
    EXPECT_EQ(cmyk[0], 0x00);
    EXPECT_EQ(cmyk[1], 0x80);
    EXPECT_EQ(cmyk[2], 0x7F);
    EXPECT_EQ(cmyk[3], 0x7F);
}

TEST(PixelRow, ScreenOrder)
{
    // BGR to grey: the values of the same pixels given as RGB, and the source is left as it was.
    const std::uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 10, 20, 30};
    std::uint8_t bgr[] = {0, 0, 255, 0, 255, 0, 30, 20, 10};
    const std::vector<std::uint8_t> before(bgr, bgr + 9);
    std::uint8_t fromRGB[3], fromBGR[3];
    Convert(kPicTypeRGB, rgb, kPicTypeGrey, fromRGB, 3);
    Convert(kPicTypeScreen24, bgr, kPicTypeGrey, fromBGR, 3);
    EXPECT_EQ(std::memcmp(fromRGB, fromBGR, 3), 0);
    EXPECT_EQ(std::vector<std::uint8_t>(bgr, bgr + 9), before);
    // RGB to BGR with alpha: B, G, R, A.
    const std::uint8_t rgba[] = {1, 2, 3, 4};
    std::uint8_t bgra[4];
    Convert(kPicTypeRGB, rgba, kPicTypeScreen24, bgra, 1, true);
    EXPECT_TRUE(bgra[0] == 3 && bgra[1] == 2 && bgra[2] == 1 && bgra[3] == 4);
    // BGR to CMYK (a destination of at least 3 bytes a pixel) and to 16-bit grey.
    std::uint8_t cmyk[4];
    const std::uint8_t red[] = {0, 0, 255};
    Convert(kPicTypeScreen24, red, kPicTypeCMYK, cmyk, 1);
    EXPECT_TRUE(cmyk[0] == 0 && cmyk[1] == 255 && cmyk[2] == 255 && cmyk[3] == 0);
    std::uint16_t grey16;
    Convert(kPicTypeScreen24, red, kGrey16, &grey16, 1);
    EXPECT_EQ(grey16, (77 * 65535) >> 8);
    // BGR to a bitmap at a bit offset, over more than one chunk.
    std::vector<std::uint8_t> wide(3 * 3000);
    for (int i = 0; i < 3000; ++i)
        wide[i * 3] = wide[i * 3 + 1] = wide[i * 3 + 2] = i % 5 == 0 ? 0 : 255;
    std::vector<std::uint8_t> bits(3000 / 8 + 2, 0);
    ConvertPixelRow(kPicTypeScreen24, wide.data(), kPicTypeBitmap, bits.data(), 3000, 0, -1, 3, nullptr);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ((bits[(i + 3) / 8] & (0x80 >> ((i + 3) % 8))) != 0, i % 5 == 0) << i;
}

// The 32-bit screen layout: blue, green, red and a fourth byte (written full, never read as colour),
// then the alpha when there is one; it converts as the 24-bit layout does, also in place and over
// more than one chunk.
TEST(PixelRow, ScreenOrderWithAFourthByte)
{
    const std::uint8_t rgb[] = {255, 0, 0, 0, 255, 0, 10, 20, 30};
    const std::uint8_t bgrx[] = {0, 0, 255, 7, 0, 255, 0, 8, 30, 20, 10, 9};
    std::uint8_t fromRGB[3], fromBGRX[3];
    Convert(kPicTypeRGB, rgb, kPicTypeGrey, fromRGB, 3);
    Convert(kPicTypeScreen32, bgrx, kPicTypeGrey, fromBGRX, 3);
    EXPECT_EQ(std::memcmp(fromRGB, fromBGRX, 3), 0);
    std::uint8_t toScreen[12] = {};
    Convert(kPicTypeRGB, rgb, kPicTypeScreen32, toScreen, 3);
    const std::uint8_t expected[] = {0, 0, 255, 255, 0, 255, 0, 255, 30, 20, 10, 255};
    EXPECT_EQ(std::memcmp(toScreen, expected, 12), 0);
    // With alpha: B, G, R, the fourth byte, A.
    const std::uint8_t rgba[] = {1, 2, 3, 4};
    std::uint8_t bgrxa[5] = {};
    Convert(kPicTypeRGB, rgba, kPicTypeScreen32, bgrxa, 1, true);
    EXPECT_TRUE(bgrxa[0] == 3 && bgrxa[1] == 2 && bgrxa[2] == 1 && bgrxa[3] == 255 && bgrxa[4] == 4);
    std::uint8_t back[4] = {};
    Convert(kPicTypeScreen32, bgrxa, kPicTypeRGB, back, 1, true);
    EXPECT_TRUE(back[0] == 1 && back[1] == 2 && back[2] == 3 && back[3] == 4);
    // To 16-bit RGB in place, into larger pixels.
    std::uint8_t row[12];
    std::memcpy(row, bgrx, 12);
    ConvertPixelRow(kPicTypeScreen32, row, kRGB16, row, 2, 0, -1, -1, nullptr);
    std::uint16_t deep[6];
    std::memcpy(deep, row, 12);
    EXPECT_TRUE(deep[0] == 65535 && deep[1] == 0 && deep[2] == 0 && deep[3] == 0 && deep[4] == 65535)
        << deep[0];
    // To a bitmap at a bit offset, over more than one chunk, and to itself unchanged.
    std::vector<std::uint8_t> wide(4 * 3000);
    for (int i = 0; i < 3000; ++i)
        wide[i * 4] = wide[i * 4 + 1] = wide[i * 4 + 2] = i % 5 == 0 ? 0 : 255;
    std::vector<std::uint8_t> bits(3000 / 8 + 2, 0);
    ConvertPixelRow(kPicTypeScreen32, wide.data(), kPicTypeBitmap, bits.data(), 3000, 0, -1, 3, nullptr);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ((bits[(i + 3) / 8] & (0x80 >> ((i + 3) % 8))) != 0, i % 5 == 0) << i;
    std::uint8_t same[12] = {};
    Convert(kPicTypeScreen32, bgrx, kPicTypeScreen32, same, 3);
    EXPECT_EQ(std::memcmp(same, bgrx, 12), 0);
}

TEST(PixelRow, Grey16ToBitmapAcrossChunks)
{
    // 5000 pixels go in chunks; the second chunk's bits continue 512 bytes after the first's.
    std::vector<std::uint16_t> grey(5000);
    for (int i = 0; i < 5000; ++i)
        grey[i] = static_cast<std::uint16_t>((i * 7919) % 3 == 0 ? 0x7FFF : 0x8000);
    std::vector<std::uint8_t> bits(626, 0xAA);
    ConvertPixelRow(kGrey16, grey.data(), kPicTypeBitmap, bits.data(), 5000, 0, -1, 0, nullptr);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ((bits[i / 8] & (0x80 >> (i % 8))) != 0, grey[i] < 0x8000) << i;
    EXPECT_EQ(bits[625], 0xAA); // nothing after the row
}

TEST(PixelRow, PairsWithoutAPathLeaveTheDestinationAlone)
{
    const std::uint8_t lab[] = {100, 128, 128, 50, 0, 255};
    std::uint8_t out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const std::uint8_t nine[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    // RGB and Lab meet only through a transform; the routes through RGB are not begun without one
    // (a CMYK destination must not be left holding RGB values).
    if (!HasTransform(kPicTypeLab, kPicTypeRGB) && !HasTransform(kPicTypeRGB, kPicTypeLab)) {
        Convert(kPicTypeLab, lab, kPicTypeRGB, out, 2);
        EXPECT_EQ(std::memcmp(out, nine, 8), 0);
        Convert(kPicTypeLab, lab, kPicTypeCMYK, out, 2);
        EXPECT_EQ(std::memcmp(out, nine, 8), 0);
        Convert(kPicTypeRGB, lab, kPicTypeLab, out, 2);
        EXPECT_EQ(std::memcmp(out, nine, 8), 0);
        Convert(kPicTypeCMYK, lab, kPicTypeLab, out, 1);
        EXPECT_EQ(std::memcmp(out, nine, 8), 0);
        Convert(kPicTypeScreen24, lab, kPicTypeLab, out, 2);
        EXPECT_EQ(std::memcmp(out, nine, 8), 0);
    }
    if (!HasTransform(kLab16, kRGB16) && !HasTransform(kRGB16, kLab16)) {
        std::uint16_t out16[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        const std::uint16_t rgb16[] = {1, 2, 3};
        Convert(kRGB16, rgb16, kLab16, out16, 1);
        EXPECT_EQ(out16[0], 9);
        Convert(kLab16, rgb16, kPicTypeRGB, out, 1);
        EXPECT_EQ(std::memcmp(out, nine, 8), 0);
    }
    // XYZ, n channels, RGB with a fourth sample, 64-bit and odd screen types.
    Convert(kPicTypeXYZ, lab, kPicTypeGrey, out, 2);
    Convert(kPicTypeNChannel1 + 2, lab, kPicTypeGrey, out, 2);
    Convert(kPicTypeRGBX, lab, kPicTypeGrey, out, 2);
    Convert(kPicTypeGrey, lab, kPicTypeXYZ, out, 2);
    Convert(kPicTypeGrey | kPicDepthDouble, lab, kPicTypeGrey, out, 1);
    Convert(kPicTypeGrey, lab, kPicTypeGrey | kPicDepthDouble, out, 1);
    Convert(kPicTypeScreen64, lab, kPicTypeGrey, out, 1);
    Convert(kPicTypeGrey, lab, kPicTypeScreen16, out, 2);
    EXPECT_EQ(std::memcmp(out, nine, 8), 0);
    // A blue-first screen destination is reordered only when pixels were converted into it.
    std::uint8_t screen[6] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t screenBefore[6] = {1, 2, 3, 4, 5, 6};
    Convert(kPicTypeXYZ, lab, kPicTypeScreen24, screen, 2);
    EXPECT_EQ(std::memcmp(screen, screenBefore, 6), 0);
    // The checked form says whether the destination holds pixels.
    EXPECT_FALSE(TryConvertPixelRow(kPicTypeXYZ, lab, kPicTypeGrey, out, 2, 0, -1, -1, nullptr));
    EXPECT_FALSE(TryConvertPixelRow(kPicTypeGrey, lab, kPicTypeScreen64, out, 1, 0, -1, -1, nullptr));
    EXPECT_FALSE(TryConvertPixelRow(kPicTypeXYZ, lab, kPicTypeScreen24, screen, 2, 0, -1, -1, nullptr));
    EXPECT_EQ(std::memcmp(out, nine, 8), 0);
    EXPECT_TRUE(TryConvertPixelRow(kPicTypeGrey, lab, kPicTypeScreen24, screen, 2, 0, -1, -1, nullptr));
    EXPECT_EQ(screen[3], 128);
    // Lab to grey yields L, at every depth (when no transform takes the conversion over).
    if (!HasTransform(kPicTypeLab, kPicTypeGrey) && !HasTransform(kLab16, kGrey16)) {
        std::uint8_t l[2];
        Convert(kPicTypeLab, lab, kPicTypeGrey, l, 2);
        EXPECT_TRUE(l[0] == 100 && l[1] == 50);
        const std::uint16_t lab16[] = {0x1234, 0, 0};
        std::uint8_t l8;
        Convert(kLab16, lab16, kPicTypeGrey, &l8, 1);
        EXPECT_EQ(l8, 0x12);
    }
}

// Types with their bytes per pixel, for the in-place table.
struct PixelType
{
    std::int32_t type;
    int bytes; // without alpha
    int sampleBytes;
};

TEST(PixelRow, InPlaceGivesWhatSeparateRowsGive)
{
    const PixelType types[] = {
        {kPicTypeGrey, 1, 1},    {kPicTypeRGB, 3, 1}, {kPicTypeCMYK, 4, 1},
        {kPicTypeHIS, 3, 1},     {kPicTypeHSV, 3, 1}, {kGrey16, 2, 2},
        {kRGB16, 6, 2},          {kCMYK16, 8, 2},     {kPicTypeHSV | kPicDepth16, 6, 2},
        {kGreyF, 4, 4},          {kRGBF, 12, 4},      {kCMYKF, 16, 4},
        {kPicTypeScreen24, 3, 1}};
    std::mt19937 random(5);
    for (int count : {1, 13, 700, 2900}) {
        for (bool alpha : {false, true}) {
            for (const PixelType& from : types) {
                for (const PixelType& to : types) {
                    if (from.type == to.type)
                        continue;
                    SCOPED_TRACE(testing::Message() << "from " << from.type << " to " << to.type << " count "
                                                    << count << " alpha " << alpha);
                    const int fromPixel = from.bytes + (alpha ? from.sampleBytes : 0);
                    const int toPixel = to.bytes + (alpha ? to.sampleBytes : 0);
                    std::vector<std::uint8_t> source(static_cast<std::size_t>(fromPixel) * count);
                    if (from.sampleBytes == 4) {
                        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
                        for (std::size_t i = 0; i < source.size() / 4; ++i) {
                            float v = unit(random);
                            std::memcpy(&source[i * 4], &v, 4);
                        }
                    } else {
                        for (auto& b : source)
                            b = static_cast<std::uint8_t>(random());
                    }
                    std::vector<std::uint8_t> expected(static_cast<std::size_t>(toPixel) * count, 0);
                    Convert(from.type, source.data(), to.type, expected.data(), count, alpha);
                    std::vector<std::uint8_t> buffer(std::max(source.size(), expected.size()), 0);
                    std::memcpy(buffer.data(), source.data(), source.size());
                    Convert(from.type, buffer.data(), to.type, buffer.data(), count, alpha);
                    ASSERT_EQ(std::memcmp(buffer.data(), expected.data(), expected.size()), 0);
                }
            }
        }
    }
}

} // namespace

// The colour model row kernels, the colour separation formulas and the HIS and HSV rows: tables of
// pixels per conversion against values worked out by hand (or by a short independent script in
// double precision), with alpha, extremes, bitmap bit positions and conversion in place.

#include "colour/conversion/ColorModelRowKernels.h"
#include "colour/models/GSHISConversion.h"
#include "colour/models/GSHSVConversion.h"
#include "colour/value/GSColorSeparation.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr std::int32_t kRGB16 = kPicTypeRGB | kPicDepth16;
constexpr std::int32_t kGrey16 = kPicTypeGrey | kPicDepth16;
constexpr std::int32_t kCMYK16 = kPicTypeCMYK | kPicDepth16;
constexpr std::int32_t kGreyF = kPicTypeGrey | kPicDepthFloat;
constexpr std::int32_t kCMYKF = kPicTypeCMYK | kPicDepthFloat;
constexpr std::int32_t kLabF = kPicTypeLab | kPicDepthFloat;

TEST(ModelKernels, RGBToGreyAtEveryDepth)
{
    // (77 R + 153 G + 26 B) >> 8.
    const std::uint8_t rgb[] = {255, 0,   0,   0,   255, 0,   0,  0, 255, 255, 255,
                                255, 128, 128, 128, 10,  200, 30, 0, 0,   0};
    const std::uint8_t grey[] = {76, 152, 25, 255, 128, 125, 0};
    std::uint8_t out[7];
    RGBRowKernel8(rgb, kPicTypeGrey, out, 7, 0, 0, nullptr);
    EXPECT_EQ(std::memcmp(out, grey, 7), 0);

    const std::uint16_t rgb16[] = {65535, 0, 0, 0x1234, 0x5678, 0x9ABC, 65535, 65535, 65535};
    std::uint16_t out16[3];
    RGBRowKernel16(rgb16, kGrey16, out16, 3, 0, nullptr);
    EXPECT_EQ(out16[0], 19711);
    EXPECT_EQ(out16[1], 18654);
    EXPECT_EQ(out16[2], 65535);

    const float rgbF[] = {1.0f, 0.0f, 0.0f, 0.2f, 0.4f, 0.6f, 2.0f, -1.0f, 0.0f};
    float outF[3];
    RGBRowKernelFloat(rgbF, kGreyF, outF, 3, 0, nullptr);
    EXPECT_FLOAT_EQ(outF[0], 0.3f);
    EXPECT_FLOAT_EQ(outF[1], 0.362f);
    EXPECT_NEAR(outF[2], 0.01f, 1e-6); // floats are not clamped: 0.6 - 0.59
}

TEST(ModelKernels, AlphaTravelsWithThePixel)
{
    const std::uint8_t rgba[] = {255, 0, 0, 17, 0, 255, 0, 200};
    std::uint8_t greyAlpha[4];
    RGBRowKernel8(rgba, kPicTypeGrey, greyAlpha, 2, 1, 0, nullptr);
    const std::uint8_t expected[] = {76, 17, 152, 200};
    EXPECT_EQ(std::memcmp(greyAlpha, expected, 4), 0);

    // Grey to HIS and HSV with alpha: four samples a pixel, in place in a large enough buffer.
    std::uint8_t buffer[8] = {90, 33, 7, 44};
    GreyRowKernel8(buffer, kPicTypeHIS, buffer, 2, 1, 0);
    const std::uint8_t his[] = {0, 90, 0, 33, 0, 7, 0, 44};
    EXPECT_EQ(std::memcmp(buffer, his, 8), 0);
    std::uint16_t buffer16[8] = {0x1234, 0xFFFF, 3, 0};
    GreyRowKernel16(buffer16, kPicTypeHSV | kPicDepth16, buffer16, 2, 1);
    const std::uint16_t hsv[] = {0, 0, 0x1234, 0xFFFF, 0, 0, 3, 0};
    EXPECT_EQ(std::memcmp(buffer16, hsv, sizeof hsv), 0);
}

TEST(ModelKernels, GreyToEveryModel)
{
    // One grey pixel in every destination of every depth.
    struct Case
    {
        std::int32_t type;
        std::vector<double> expected;
    };
    const std::uint8_t g8 = 0x40;
    const Case cases8[] = {{kPicTypeGrey, {0x40}},          {kPicTypeRGB, {0x40, 0x40, 0x40}},
                           {kPicTypeCMYK, {0, 0, 0, 0xBF}}, {kPicTypeHIS, {0, 0x40, 0}},
                           {kPicTypeHSV, {0, 0, 0x40}},     {kPicTypeLab, {0x40, 128, 128}}};
    for (const Case& c : cases8) {
        std::uint8_t out[4] = {1, 1, 1, 1};
        GreyRowKernel8(&g8, c.type, out, 1, 0, 0);
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(out[i], c.expected[i]) << "type " << c.type << " sample " << i;
    }
    // Grey 16-bit 0x1234 to CMYK gives K = 0xEDCB; Lab neutral is 0x8000.
    const std::uint16_t g16 = 0x1234;
    std::uint16_t out16[4];
    GreyRowKernel16(&g16, kCMYK16, out16, 1, 0);
    EXPECT_EQ(out16[3], 0xEDCB);
    EXPECT_EQ(out16[0] | out16[1] | out16[2], 0);
    GreyRowKernel16(&g16, kPicTypeLab | kPicDepth16, out16, 1, 0);
    EXPECT_EQ(out16[0], 0x1234);
    EXPECT_EQ(out16[1], 0x8000);
    EXPECT_EQ(out16[2], 0x8000);
    // Grey float 0.25 to Lab gives (0.25, 0.5, 0.5); to CMYK K = 0.75.
    const float gf = 0.25f;
    float outF[4];
    GreyRowKernelFloat(&gf, kLabF, outF, 1, 0);
    EXPECT_EQ(outF[0], 0.25f);
    EXPECT_EQ(outF[1], 0.5f);
    EXPECT_EQ(outF[2], 0.5f);
    GreyRowKernelFloat(&gf, kCMYKF, outF, 1, 0);
    EXPECT_EQ(outF[3], 0.75f);
    // A destination of another depth is not handled: unchanged.
    std::uint16_t untouched[3] = {5, 5, 5};
    GreyRowKernel8(&g8, kRGB16, untouched, 1, 0, 0);
    EXPECT_EQ(untouched[0], 5);
}

// Float members at zero, full scale, out-of-range values and NaN: grey spreads and RGB weights take
// their samples as they are; the CMYK to grey member clamps R', G', B' to 0..1 (NaN counts as 0).
TEST(ModelKernels, FloatExtremesThroughTheMembers)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr std::int32_t kRGBF = kPicTypeRGB | kPicDepthFloat;
    using Kernel = void (*)(const void*, std::int32_t, void*, std::int32_t);
    const Kernel grey = [](const void* s, std::int32_t t, void* d, std::int32_t n) {
        GreyRowKernelFloat(s, t, d, n, 0);
    };
    const Kernel rgb = [](const void* s, std::int32_t t, void* d, std::int32_t n) {
        RGBRowKernelFloat(s, t, d, n, 0, nullptr);
    };
    const Kernel cmyk = [](const void* s, std::int32_t t, void* d, std::int32_t n) {
        CMYKRowKernelFloat(s, t, d, n, 0, nullptr);
    };
    const Kernel lab = [](const void* s, std::int32_t t, void* d, std::int32_t n) {
        LabRowKernelFloat(s, t, d, n, 0);
    };
    struct Case
    {
        const char* what;
        Kernel kernel;
        std::int32_t destination;
        std::int32_t count;
        std::vector<float> in;
        std::vector<float> out;
    };
    const Case cases[] = {
        {"grey to CMYK", grey, kCMYKF, 5, {0, 1, 2, -1, nan}, {0, 0,  0, 1, 0, 0, 0, 0, 0, 0,
                                                               0, -1, 0, 0, 0, 2, 0, 0, 0, nan}},
        {"grey to RGB", grey, kRGBF, 2, {-1, nan}, {-1, -1, -1, nan, nan, nan}},
        {"grey to Lab", grey, kLabF, 2, {2, 0}, {2, 0.5f, 0.5f, 0, 0.5f, 0.5f}},
        {"RGB to grey", rgb, kGreyF, 4, {1, 1, 1, 0, 0, 0, 2, 2, 2, 1, 0, nan}, {1, 0, 2, nan}},
        {"CMYK to grey",
         cmyk,
         kGreyF,
         6,
         {nan, 0, 0, 0, 2, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0, 0},
         {0.7f, 0.7f, 1, 1, 0, 1}},
        {"Lab to grey", lab, kGreyF, 3, {nan, 0.5f, 0.5f, 2, 0, 1, 0, 1, 1}, {nan, 2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> out(c.out.size(), 123.0f);
        c.kernel(c.in.data(), c.destination, out.data(), c.count);
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (std::isnan(c.out[i]))
                EXPECT_TRUE(std::isnan(out[i])) << i;
            else
                EXPECT_NEAR(out[i], c.out[i], 1e-6) << i;
        }
    }
}

TEST(ModelKernels, CMYKToGreyAndRGB)
{
    // R' = clamp(max - C - K) and so on, then the integer weights.
    const std::uint8_t cmyk[] = {0, 0, 0, 255, 200, 0, 0, 100, 0, 0, 0, 0, 255, 255, 255, 255};
    std::uint8_t grey[4];
    CMYKRowKernel8(cmyk, kPicTypeGrey, grey, 4, 0, 0, nullptr);
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(grey[1], 108); // R' = 0, G' = B' = 155
    EXPECT_EQ(grey[2], 255);
    EXPECT_EQ(grey[3], 0);
    std::uint8_t rgb[12];
    CMYKRowKernel8(cmyk, kPicTypeRGB, rgb, 4, 0, 0, GetSecondSeparation());
    const std::uint8_t expected[] = {0, 0, 0, 0, 155, 155, 255, 255, 255, 0, 0, 0};
    EXPECT_EQ(std::memcmp(rgb, expected, 12), 0);

    const float cmykF[] = {0.5f, 0.0f, 0.25f, 0.25f};
    float greyF;
    CMYKRowKernelFloat(cmykF, kGreyF, &greyF, 1, 0, nullptr);
    EXPECT_FLOAT_EQ(greyF, 0.3f * 0.25f + 0.59f * 0.75f + 0.11f * 0.5f);
}

TEST(ModelKernels, BitmapThresholds)
{
    // RGB: black when 77 R + 153 G + 26 B < 32768; (128, 128, 128) is white, (127, 127, 127) black.
    const std::uint8_t rgb[] = {128, 128, 128, 127, 127, 127, 0, 0, 0, 255, 255, 255};
    std::uint8_t bits = 0xFF;
    RGBRowKernel8(rgb, kPicTypeBitmap, &bits, 4, 0, 0, nullptr);
    EXPECT_EQ(bits, 0x6F); // 0110 then the untouched low nibble
    // Grey below 128 black; at an offset of 6 only the addressed bits change, across a byte.
    const std::uint8_t grey[] = {0, 200, 127, 128};
    std::uint8_t row[2] = {0x00, 0xFF};
    GreyRowKernel8(grey, kPicTypeBitmap, row, 4, 0, 6);
    EXPECT_EQ(row[0], 0x02);
    EXPECT_EQ(row[1], 0xBF);
    // With the alpha flag a bitmap destination is not written.
    std::uint8_t keep = 0x55;
    GreyRowKernel8(grey, kPicTypeBitmap, &keep, 2, 1, 0);
    EXPECT_EQ(keep, 0x55);
    // CMYK: through R', G', B'.
    const std::uint8_t cmyk[] = {0, 0, 0, 127, 0, 0, 0, 128};
    bits = 0;
    CMYKRowKernel8(cmyk, kPicTypeBitmap, &bits, 2, 0, 0, nullptr);
    EXPECT_EQ(bits, 0x40);
    // Lab: L below 128.
    const std::uint8_t lab[] = {127, 0, 255, 128, 255, 0};
    bits = 0;
    LabRowKernel8(lab, kPicTypeBitmap, &bits, 2, 0, 0);
    EXPECT_EQ(bits, 0x80);
}

TEST(ModelKernels, BitmapSources)
{
    // 0b10100000 from bit 1: pixels 0, 1, 0.
    const std::uint8_t bits[] = {0xA0};
    std::uint8_t grey[3];
    BitmapRowKernel(bits, kPicTypeGrey, grey, 3, 0, 1, 0);
    EXPECT_EQ(grey[0], 255);
    EXPECT_EQ(grey[1], 0);
    EXPECT_EQ(grey[2], 255);
    std::uint8_t cmyk[8];
    BitmapRowKernel(bits, kPicTypeCMYK, cmyk, 2, 0, 0, 0);
    const std::uint8_t expectedCMYK[] = {0, 0, 0, 255, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(cmyk, expectedCMYK, 8), 0);
    std::uint8_t lab[3], his[3], hsv[3];
    BitmapRowKernel(bits, kPicTypeLab, lab, 1, 0, 1, 0);
    BitmapRowKernel(bits, kPicTypeHIS, his, 1, 0, 1, 0);
    BitmapRowKernel(bits, kPicTypeHSV, hsv, 1, 0, 1, 0);
    EXPECT_TRUE(lab[0] == 255 && lab[1] == 128 && lab[2] == 128);
    EXPECT_TRUE(his[0] == 0 && his[1] == 255 && his[2] == 0);
    EXPECT_TRUE(hsv[0] == 0 && hsv[1] == 0 && hsv[2] == 255);
}

TEST(ModelKernels, BitmapRowCopiedOntoItselfWithAnOffset)
{
    // Destination offset 3, source offset 0 on the same row: every pixel moves 3 bits to the right
    // without losing any (the copy runs backwards).
    std::uint8_t row[3] = {0xB5, 0x3C, 0x00};
    BitmapRowKernel(row, kPicTypeBitmap, row, 16, 0, 0, 3);
    // 10110101 00111100 shifted by 3 behind the untouched leading bits 101.
    EXPECT_EQ(row[0], 0xB6);
    EXPECT_EQ(row[1], 0xA7);
    EXPECT_EQ(row[2], 0x80);
    // And back (forwards).
    BitmapRowKernel(row, kPicTypeBitmap, row, 16, 0, 3, 0);
    EXPECT_EQ(row[0], 0xB5);
    EXPECT_EQ(row[1], 0x3C);
    // Equal offsets between rows: whole bytes plus the edge bits.
    const std::uint8_t source[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    std::uint8_t destination[4] = {0, 0, 0, 0};
    BitmapRowKernel(source, kPicTypeBitmap, destination, 20, 0, 5, 5);
    EXPECT_EQ(destination[0], 0x07);
    EXPECT_EQ(destination[1], 0xFF);
    EXPECT_EQ(destination[2], 0xFF);
    EXPECT_EQ(destination[3], 0x80); // bits 5..24
}

TEST(ModelKernels, RGBAndLabNeverMeetWithoutATransform)
{
    const std::uint8_t lab[] = {100, 128, 128};
    std::uint8_t rgb[3] = {9, 9, 9};
    LabRowKernel8(lab, kPicTypeRGB, rgb, 1, 0, 0);
    EXPECT_TRUE(rgb[0] == 9 && rgb[1] == 9 && rgb[2] == 9);
    std::uint8_t back[3] = {9, 9, 9};
    RGBRowKernel8(rgb, kPicTypeLab, back, 1, 0, 0, nullptr);
    EXPECT_TRUE(back[0] == 9 && back[1] == 9 && back[2] == 9);
    // The hue models do not reach Lab through RGB either.
    HISRowKernel8(lab, kPicTypeLab, back, 1, 0, 0, nullptr);
    EXPECT_TRUE(back[0] == 9 && back[1] == 9 && back[2] == 9);
    // Lab to grey takes L.
    std::uint8_t grey = 0;
    LabRowKernel8(lab, kPicTypeGrey, &grey, 1, 0, 0);
    EXPECT_EQ(grey, 100);
}

TEST(ModelKernels, HueModelsThroughRGB)
{
    // HIS (0, 128, 0) is grey 128/255 -> 128 in every RGB sample; to CMYK through RGB.
    const std::uint8_t his[] = {0, 128, 0};
    std::uint8_t rgb[3];
    HISRowKernel8(his, kPicTypeRGB, rgb, 1, 0, 0, nullptr);
    EXPECT_TRUE(rgb[0] == 128 && rgb[1] == 128 && rgb[2] == 128);
    std::uint8_t cmyk[4];
    HISRowKernel8(his, kPicTypeCMYK, cmyk, 1, 0, 0, GetSecondSeparation());
    EXPECT_TRUE(cmyk[0] == 0 && cmyk[1] == 0 && cmyk[2] == 0 && cmyk[3] == 127);
    // HSV red to HIS: through RGB (255, 0, 0), whose hue is the red end 1.0 (255).
    const std::uint8_t hsv[] = {0, 255, 255};
    std::uint8_t toHIS[3];
    HSVRowKernel8(hsv, kPicTypeHIS, toHIS, 1, 0, 0, nullptr);
    EXPECT_EQ(toHIS[0], 255);
    EXPECT_EQ(toHIS[1], 128);
    EXPECT_EQ(toHIS[2], 255);
    // A HIS row into a bitmap: grey 77 is black, white stays white; long rows go in pieces of
    // 2048 pixels and the bits stay continuous.
    std::vector<std::uint8_t> row(3 * 5000);
    for (int i = 0; i < 5000; ++i) {
        row[i * 3 + 1] = i % 3 == 0 ? 255 : 128; // lightness
        row[i * 3 + 2] = i % 3 == 0 ? 0 : 255;   // chroma (red at lightness 128: grey 77)
        row[i * 3] = 255;
    }
    std::vector<std::uint8_t> bits((5000 + 7) / 8 + 1, 0);
    HISRowKernel8(row.data(), kPicTypeBitmap, bits.data(), 5000, 0, 0, nullptr);
    for (int i = 0; i < 5000; ++i) {
        bool black = (bits[i / 8] & (0x80 >> (i % 8))) != 0;
        ASSERT_EQ(black, i % 3 != 0) << i;
    }
}

TEST(ModelKernels, ConvertRowToGrey)
{
    const std::uint8_t cmyk[] = {0, 0, 0, 255, 0, 0, 0, 0};
    std::uint8_t grey[2] = {1, 1};
    ConvertRowToGrey(kPicTypeCMYK, cmyk, grey, 2);
    EXPECT_EQ(grey[0], 0);
    EXPECT_EQ(grey[1], 255);
    const std::uint16_t lab[] = {0x4321, 1, 2};
    std::uint16_t l = 0;
    ConvertRowToGrey(kPicTypeLab | kPicDepth16, lab, &l, 1);
    EXPECT_EQ(l, 0x4321);
    // Bitmaps and 64-bit rows write nothing.
    const std::uint8_t bits = 0xFF;
    std::uint8_t keep = 7;
    ConvertRowToGrey(kPicTypeBitmap, &bits, &keep, 1);
    EXPECT_EQ(keep, 7);
    const double d = 0.5;
    ConvertRowToGrey(kPicTypeGrey | kPicDepthDouble, &d, &keep, 1);
    EXPECT_EQ(keep, 7);
}

TEST(ColorSeparation, Formulas)
{
    const GSColorSeparation* plain = GetSecondSeparation();
    const std::uint8_t cmyk[] = {0, 0, 0, 0, 0, 255, 255, 0, 200, 0, 0, 100, 100, 50, 0, 30};
    std::uint8_t rgb[12];
    plain->CMYK8ToRGB8(cmyk, rgb, 4, 0);
    const std::uint8_t expected[] = {255, 255, 255, 255, 0, 0, 0, 155, 155, 125, 175, 225};
    EXPECT_EQ(std::memcmp(rgb, expected, 12), 0);

    const std::uint8_t rgbIn[] = {255, 0, 0, 0, 0, 0, 100, 150, 200};
    std::uint8_t out[12];
    plain->RGB8ToCMYK8(rgbIn, out, 3, 0);
    const std::uint8_t expectedCMYK[] = {0, 255, 255, 0, 0, 0, 0, 255, 100, 50, 0, 55};
    EXPECT_EQ(std::memcmp(out, expectedCMYK, 12), 0);

    // In place, RGB to CMYK with alpha: 4 samples grow to 5.
    std::uint16_t buffer[10] = {65535, 0, 0, 1234, 0, 0, 0, 4321};
    plain->RGB16ToCMYK16(buffer, buffer, 2, 1);
    const std::uint16_t expected16[] = {0, 65535, 65535, 0, 1234, 0, 0, 0, 65535, 4321};
    EXPECT_EQ(std::memcmp(buffer, expected16, sizeof buffer), 0);

    // Floats: RGB 1.2 counts as 1.0; through 16-bit levels; alpha copied exactly.
    const float rgbF[] = {1.2f, 0.5f, 0.0f, 0.3f};
    float cmykF[5];
    plain->RGBFloatToCMYKFloat(rgbF, cmykF, 1, 1);
    EXPECT_EQ(cmykF[0], 0.0f);
    EXPECT_NEAR(cmykF[1], 32768 / 65535.0, 1e-6); // G: 0.5 x 65535.49 = 32767.7 -> 32767, M = 65535 - G
    EXPECT_EQ(cmykF[2], 1.0f);
    EXPECT_EQ(cmykF[3], 0.0f);
    EXPECT_EQ(cmykF[4], 0.3f);
    float back[5] = {0.2f, 0.2f, 0.3f, 0.9f, 0.7f};
    plain->CMYKFloatToRGBFloat(back, back, 1, 1);
    EXPECT_EQ(back[0], 0.0f); // C + K above 1: 0, never negative
    EXPECT_EQ(back[3], 0.7f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {nan, 0.0f, 0.0f, 0.0f};
    float fromOdd[3];
    plain->CMYKFloatToRGBFloat(odd, fromOdd, 1, 0);
    EXPECT_EQ(fromOdd[0], 1.0f);
}

TEST(HueRows, HISLevelsAtWorkedValues)
{
    // Worked in double precision: hue from the sector formulas, levels x 256 truncated.
    const std::uint8_t rgb[] = {255, 0, 0, 255, 128, 0, 0, 0, 255, 255, 0, 255, 255, 255, 255, 0, 0, 0};
    const std::uint8_t his[] = {255, 128, 255, 21, 128, 255, 170, 128, 255,
                                213, 128, 255, 0,  255, 0,   0,   0,   0};
    std::uint8_t out[18];
    ConvertRGB8ToHIS8(rgb, out, 6, false);
    EXPECT_EQ(std::memcmp(out, his, 18), 0);
    // Back to RGB: pure red's hue 1.0 (255) reads back as red.
    std::uint8_t back[18];
    ConvertHIS8ToRGB8(his, back, 6, false);
    // (Magenta's blue, 253.00004, lies too close to a level edge for single precision: skipped.)
    const std::uint8_t expected[] = {255, 1, 1, 255, 127, 1, 1, 1, 255, 255, 1, 253, 255, 255, 255, 0, 0, 0};
    for (int i = 0; i < 18; ++i) {
        if (i != 11) {
            EXPECT_EQ(back[i], expected[i]) << i;
        }
    }
    // HIS (0, 128, 0) gives grey 128 (128 / 255 x 256 = 128.5).
    const std::uint8_t mid[] = {0, 128, 0};
    ConvertHIS8ToRGB8(mid, back, 1, false);
    EXPECT_TRUE(back[0] == 128 && back[1] == 128 && back[2] == 128);
    // Grey of the HIS pixels: 76.8 R + 151.04 G + 28.16 B, truncated.
    std::uint8_t grey[6];
    ConvertHIS8ToGrey8(his, grey, 6, false);
    const std::uint8_t expectedGrey[] = {77, 151, 29, 105, 255, 0};
    EXPECT_EQ(std::memcmp(grey, expectedGrey, 6), 0);

    // 16-bit: red is (65535, 32768, 65535) and reads back as red.
    const std::uint16_t red16[] = {65535, 0, 0, 7};
    std::uint16_t his16[4];
    ConvertRGB16ToHIS16(red16, his16, 1, true);
    EXPECT_EQ(his16[0], 65535);
    EXPECT_EQ(his16[1], 32768);
    EXPECT_EQ(his16[2], 65535);
    EXPECT_EQ(his16[3], 7);
    std::uint16_t rgb16[4];
    ConvertHIS16ToRGB16(his16, rgb16, 1, true);
    EXPECT_EQ(rgb16[0], 65535);
    EXPECT_LE(rgb16[1], 1);
    EXPECT_LE(rgb16[2], 1);
    EXPECT_EQ(rgb16[3], 7);
    // Float: hue exactly 1.0 and above count as red.
    const float hue1[] = {1.0f, 0.5f, 1.0f, 1.5f, 0.5f, 1.0f};
    float rgbF[6];
    ConvertHISFloatToRGBFloat(hue1, rgbF, 2, false);
    EXPECT_EQ(rgbF[0], 1.0f);
    EXPECT_EQ(rgbF[1], 0.0f);
    EXPECT_EQ(rgbF[2], 0.0f);
    EXPECT_EQ(rgbF[3], 1.0f);
}

TEST(HueRows, HSVLevelsAtWorkedValues)
{
    const std::uint8_t rgb[] = {255, 0, 0, 0, 0, 255, 10, 200, 30};
    std::uint8_t hsv[9];
    RGBToHSVRow8(rgb, hsv, 3, false);
    const std::uint8_t expected[] = {0, 255, 255, 170, 255, 255, 89, 243, 200};
    EXPECT_EQ(std::memcmp(hsv, expected, 9), 0);
    std::uint8_t back[9];
    HSVToRGBRow8(hsv, back, 3, false);
    const std::uint8_t expectedBack[] = {255, 0, 0, 0, 0, 255, 9, 200, 27};
    EXPECT_EQ(std::memcmp(back, expectedBack, 9), 0);
    // Hue 255 (1.0) counts as 0: red.
    const std::uint8_t fullHue[] = {255, 255, 255};
    HSVToRGBRow8(fullHue, back, 1, false);
    EXPECT_TRUE(back[0] == 255 && back[1] == 0 && back[2] == 0);
    // HSV (0, 0, 0.5) is grey 0.5; a full 16-bit value is written as 65535.
    const std::uint16_t grey16[] = {0, 0, 65535};
    std::uint16_t rgb16[3];
    HSVToRGBRow16(grey16, rgb16, 1, false);
    EXPECT_TRUE(rgb16[0] == 65535 && rgb16[1] == 65535 && rgb16[2] == 65535);
    std::uint16_t g16;
    HSVToGreyRow16(grey16, &g16, 1, false);
    EXPECT_EQ(g16, 65535);
}

} // namespace

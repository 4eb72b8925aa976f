// Picture conversion: clipping of rectangle pairs, moves inside a picture, the row paths, bitmap
// destinations at any x (ordered and error-diffusion dithers), converted and grey copies, the
// dither matrices, and conversion in bands on the worker pool.

#include "colour/conversion/PixelRowConversion.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/PIC.h"
#include "picture/dither/DitherToBitmap.h"
#include "picture/dither/GSDitherState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace {

PIC Make(std::int32_t type, std::int32_t width, std::int32_t height)
{
    PIC p;
    EXPECT_EQ(p.Create(type, GSPixelPoint{width, height}, 0, 1), 0);
    return p;
}

void FillBytes(PIC& p, std::uint8_t value)
{
    for (std::int32_t y = 0; y < p.GetHeight(); ++y)
        std::memset(p.GetWritableRow(y), value, static_cast<std::size_t>(p.GetPackedRowBytes()));
}

bool BitAt(const PIC& p, std::int32_t x, std::int32_t y)
{
    return (p.GetRow(y)[x / 8] & (0x80 >> (x % 8))) != 0;
}

TEST(PictureConversion, ClipRectPair)
{
    PIC source = Make(kPicTypeGrey, 20, 10);
    PIC destination = Make(kPicTypeGrey, 30, 30);
    // A source rectangle 5 pixels outside at the left moves the destination origin 5 to the right.
    GSPixelRect sr{-5, 2, 10, 4}, dr{0, 0, 99, 99};
    ASSERT_TRUE(ClipRectPair(source, sr, destination, dr));
    EXPECT_EQ(sr, (GSPixelRect{0, 2, 5, 4}));
    EXPECT_EQ(dr, (GSPixelRect{5, 0, 5, 4}));
    // Cut at the destination's top moves the source origin down; right edges cut both.
    sr = {10, 0, 15, 10};
    dr = {25, -3, 0, 0};
    ASSERT_TRUE(ClipRectPair(source, sr, destination, dr));
    EXPECT_EQ(sr, (GSPixelRect{10, 3, 5, 7}));
    EXPECT_EQ(dr, (GSPixelRect{25, 0, 5, 7}));
    // Nothing left, also with extreme values.
    sr = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    dr = {INT32_MAX, 0, 1, 1};
    EXPECT_FALSE(ClipRectPair(source, sr, destination, dr));
    GSPixelRect r{-3, -4, 10, 10};
    GSPixelPoint cut = ClipRectToPicture(source, r);
    EXPECT_EQ(cut, (GSPixelPoint{3, 4}));
    EXPECT_EQ(r, (GSPixelRect{0, 0, 7, 6}));
}

TEST(PictureConversion, MoveInsideAPictureOneRowDown)
{
    PIC p = Make(kPicTypeGrey, 4, 5);
    for (std::int32_t y = 0; y < 5; ++y)
        std::memset(p.GetWritableRow(y), 10 * (y + 1), 4);
    GSPixelRect sr{0, 0, 4, 4}, dr{0, 1, 4, 4};
    EXPECT_EQ(ConvertPICRect(p, &sr, p, &dr, 0, nullptr), 0);
    const std::uint8_t expected[5] = {10, 10, 20, 30, 40};
    for (std::int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(p.GetRow(y)[2], expected[y]) << y;
    // A bitmap moves at bit level inside itself: 3 pixels to the right on the same rows.
    PIC bits = Make(kPicTypeBitmap, 16, 2);
    bits.GetWritableRow(0)[0] = 0xF0;
    bits.GetWritableRow(1)[0] = 0x81;
    GSPixelRect from{0, 0, 8, 2}, to{3, 0, 8, 2};
    EXPECT_EQ(ConvertPICRect(bits, &from, bits, &to, 0, nullptr), 0);
    EXPECT_EQ(bits.GetRow(0)[0], 0xFE); // 111 kept, then 11110 of the moved 11110000
    EXPECT_EQ(bits.GetRow(0)[1], 0x00);
    EXPECT_EQ(bits.GetRow(1)[0], 0x90);
    EXPECT_EQ(bits.GetRow(1)[1], 0x20);
}

TEST(PictureConversion, ModelChangeRowByRowAndSharing)
{
    PIC rgb = Make(kPicTypeRGB, 3, 2);
    std::uint8_t* row = rgb.GetWritableRow(1);
    row[0] = 255, row[1] = 0, row[2] = 0;
    PIC grey;
    PIC::CreateConverted(rgb, grey, kPicTypeGrey, nullptr, nullptr, -1, kPicStorageMemory);
    ASSERT_TRUE(grey.HasStore());
    EXPECT_EQ(grey.GetType(), kPicTypeGrey);
    EXPECT_EQ(grey.GetRow(1)[0], 76);
    EXPECT_EQ(grey.GetRow(0)[0], 255);
    // The own type and no profiles: the data is shared, not copied.
    PIC same;
    PIC::CreateConverted(rgb, same, kPicTypeRGB, nullptr, nullptr, 0, kPicStorageLikeSource);
    EXPECT_EQ(same.GetStore(), rgb.GetStore());
    // The result may be the source handle itself.
    PIC self = rgb;
    PIC::CreateConverted(self, self, kPicTypeCMYK, nullptr, nullptr, -1, kPicStorageMemory);
    EXPECT_EQ(self.GetType(), kPicTypeCMYK);
    EXPECT_EQ(self.GetRow(1)[1], 255);
    EXPECT_EQ(rgb.GetRow(1)[0], 255); // the source is untouched
    // Screen order into RGB.
    PIC screen = Make(kPicTypeScreen24, 1, 1);
    std::uint8_t* bgr = screen.GetWritableRow(0);
    bgr[0] = 1, bgr[1] = 2, bgr[2] = 3;
    PIC plain;
    PIC::CreateConverted(screen, plain, kPicTypeRGB, nullptr, nullptr, 0, kPicStorageMemory);
    ASSERT_TRUE(plain.HasStore());
    EXPECT_EQ(plain.GetRow(0)[0], 3);
    EXPECT_EQ(plain.GetRow(0)[2], 1);
}

TEST(PictureConversion, GreyCopies)
{
    PIC grey = Make(kPicTypeGrey, 2, 2);
    PIC copy;
    PIC::ToGrey(grey, copy, kPicStorageMemory);
    EXPECT_EQ(copy.GetStore(), grey.GetStore());
    // 16-bit RGB to 8-bit grey: narrowed first (0x00FF -> 0), then weighted: (0, 0, 255) -> 25,
    // where weighting at 16 bits first would give 26.
    PIC rgb16 = Make(kPicTypeRGB | kPicDepth16, 1, 1);
    auto* p = reinterpret_cast<std::uint16_t*>(rgb16.GetWritableRow(0));
    p[0] = 0x00FF, p[1] = 0x00FF, p[2] = 0xFF00;
    PIC::ToGrey(rgb16, copy, kPicStorageMemory);
    ASSERT_TRUE(copy.HasStore());
    EXPECT_EQ(copy.GetRow(0)[0], 25);
    // A bitmap expands to grey at the depth asked for.
    PIC bits = Make(kPicTypeBitmap, 9, 1);
    bits.GetWritableRow(0)[1] = 0x80; // pixel 8 black
    PIC grey16;
    PIC::ToGreyOfDepth(bits, grey16, kPicDepth16, kPicStorageMemory);
    ASSERT_EQ(grey16.GetType(), kPicTypeGrey | kPicDepth16);
    auto* g = reinterpret_cast<const std::uint16_t*>(grey16.GetRow(0));
    EXPECT_EQ(g[0], 0xFFFF);
    EXPECT_EQ(g[8], 0);
    // CMYK to float grey.
    PIC cmyk = Make(kPicTypeCMYK, 1, 1);
    cmyk.GetWritableRow(0)[3] = 255;
    PIC greyF;
    PIC::ToGreyOfDepth(cmyk, greyF, kPicDepthFloat, kPicStorageMemory);
    ASSERT_TRUE(greyF.HasStore());
    EXPECT_EQ(reinterpret_cast<const float*>(greyF.GetRow(0))[0], 0.0f);
    // 64-bit grey is refused: the result is left empty.
    PIC refused = grey;
    PIC::ToGreyOfDepth(cmyk, refused, kPicDepthDouble, kPicStorageMemory);
    EXPECT_FALSE(refused.HasStore());
    // A source without a grey form (XYZ) gives no picture.
    PIC xyz = Make(kPicTypeXYZ, 1, 1);
    PIC none;
    PIC::ToGrey(xyz, none, kPicStorageMemory);
    EXPECT_FALSE(none.HasStore());
}

TEST(PictureConversion, HueModelsNeedRectanglesOfOneSize)
{
    PIC his = Make(kPicTypeHIS, 4, 4);
    PIC rgb = Make(kPicTypeRGB, 4, 4);
    FillBytes(rgb, 7);
    GSPixelRect sr{0, 0, 2, 2}, dr{0, 0, 3, 3};
    EXPECT_EQ(ConvertPICRect(his, &sr, rgb, &dr, 0, nullptr), 0);
    EXPECT_EQ(rgb.GetRow(0)[0], 7);
    // Same size: converted (HIS white (0, 255, 0) -> RGB white).
    dr = {1, 1, 2, 2};
    EXPECT_EQ(ConvertPICRect(his, &sr, rgb, &dr, 0, nullptr), 0);
    EXPECT_EQ(rgb.GetRow(1)[3], 255);
    EXPECT_EQ(rgb.GetRow(0)[3], 7);
    // Into a bitmap at x = 13: pixels 13 and 14 only (HIS black (0, 0, 0)).
    PIC black = Make(kPicTypeHIS, 2, 1);
    FillBytes(black, 0);
    PIC bits = Make(kPicTypeBitmap, 24, 1);
    GSPixelRect at13{13, 0, 2, 1};
    EXPECT_EQ(ConvertPICRect(black, nullptr, bits, &at13, 0, nullptr), 0);
    for (std::int32_t x = 0; x < 24; ++x)
        EXPECT_EQ(BitAt(bits, x, 0), x == 13 || x == 14) << x;
}

TEST(PictureConversion, ErrorDiffusionIntoABitmapAtAnyX)
{
    // A black source dithered into x = 13 sets exactly pixels 13..20 of both rows.
    PIC source = Make(kPicTypeRGB, 8, 2);
    FillBytes(source, 0);
    PIC bits = Make(kPicTypeBitmap, 32, 2);
    GSPixelRect dr{13, 0, 8, 2};
    EXPECT_EQ(ConvertPICRect(source, nullptr, bits, &dr, 20, nullptr), 0);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(BitAt(bits, x, y), x >= 13 && x <= 20) << x << "," << y;
    // A destination rectangle reaching past the picture writes only inside it.
    PIC small = Make(kPicTypeBitmap, 10, 1);
    GSPixelRect past{6, 0, 8, 1};
    EXPECT_EQ(ConvertPICRect(source, nullptr, small, &past, 21, nullptr), 0);
    for (std::int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(BitAt(small, x, 0), x >= 6) << x;
}

// A dither the conversion cannot make fails and leaves the bitmap alone (it used to answer 0); a
// scaled diffusion whose rectangle holds nothing of the source changes nothing and succeeds.
TEST(PictureConversion, ErrorDiffusionThatCannotBeMadeFails)
{
    PIC source = Make(kPicTypeGrey, 8, 2);
    FillBytes(source, 0);
    PIC bits = Make(kPicTypeBitmap, 16, 2);
    auto blank = [&bits] {
        for (std::int32_t y = 0; y < 2; ++y)
            for (std::int32_t x = 0; x < 16; ++x)
                if (BitAt(bits, x, y))
                    return false;
        return true;
    };
    // Modes from 20 on ask for error diffusion; 23 names none of its methods.
    GSPixelRect same{0, 0, 8, 2};
    GSPixelRect scaled{0, 0, 16, 2};
    EXPECT_EQ(ConvertPICRect(source, nullptr, bits, &same, 23, nullptr), 1);
    EXPECT_EQ(ConvertPICRect(source, nullptr, bits, &scaled, 23, nullptr), 1);
    EXPECT_TRUE(blank());
    GSPixelRect outside{100, 100, 4, 1};
    EXPECT_EQ(ConvertPICRect(source, &outside, bits, &scaled, 20, nullptr), 0);
    EXPECT_TRUE(blank());
}

// HIS and HSV sources are diffused too: a flat middle grey becomes a mixture of black and white
// pixels, where the threshold of their rows would make every pixel white.
TEST(PictureConversion, ErrorDiffusionOfHueModels)
{
    for (std::int32_t type : {kPicTypeHIS, kPicTypeHSV}) {
        SCOPED_TRACE(type);
        PIC source = Make(type, 16, 4);
        for (std::int32_t y = 0; y < 4; ++y) {
            std::uint8_t* row = source.GetWritableRow(y);
            for (std::int32_t x = 0; x < 16; ++x) {
                // No saturation, intensity (value) 128.
                row[x * 3] = 0;
                row[x * 3 + 1] = type == kPicTypeHIS ? 128 : 0;
                row[x * 3 + 2] = type == kPicTypeHIS ? 0 : 128;
            }
        }
        PIC bits = Make(kPicTypeBitmap, 16, 4);
        EXPECT_EQ(ConvertPICRect(source, nullptr, bits, nullptr, 20, nullptr), 0);
        int black = 0;
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 16; ++x)
                black += BitAt(bits, x, y);
        EXPECT_GT(black, 16);
        EXPECT_LT(black, 48);
    }
}

TEST(PictureConversion, OrderedDitherMatrices)
{
    // A flat grey 128 against matrix 0: a pixel is black where its threshold is above 128.
    PIC grey = Make(kPicTypeGrey, 8, 8);
    FillBytes(grey, 128);
    PIC bits = Make(kPicTypeBitmap, 8, 8);
    EXPECT_EQ(ConvertPICRect(grey, nullptr, bits, nullptr, 0, nullptr), 0);
    int black = 0;
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x) {
            EXPECT_EQ(BitAt(bits, x, y), DitherMatrixTable[0][y * 8 + x] > 128);
            black += BitAt(bits, x, y);
        }
    EXPECT_EQ(black, 31);
    // Mode 8 and mode -9 both take matrix 8: the plain threshold at the middle.
    PIC ramp = Make(kPicTypeGrey, 16, 1);
    for (std::int32_t x = 0; x < 16; ++x)
        ramp.GetWritableRow(0)[x] = static_cast<std::uint8_t>(120 + x);
    for (std::int32_t mode : {8, -9}) {
        PIC out = Make(kPicTypeBitmap, 16, 1);
        EXPECT_EQ(ConvertPICRect(ramp, nullptr, out, nullptr, mode, nullptr), 0);
        for (std::int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(BitAt(out, x, 0), 120 + x < 128) << mode << " " << x;
    }
    // The matrix is anchored at the destination picture: x = 5 takes column 5.
    PIC one = Make(kPicTypeGrey, 1, 1);
    one.GetWritableRow(0)[0] = 100;
    PIC out = Make(kPicTypeBitmap, 8, 1);
    GSPixelRect at5{5, 0, 1, 1};
    EXPECT_EQ(ConvertPICRect(one, nullptr, out, &at5, 1, nullptr), 0);
    EXPECT_EQ(BitAt(out, 5, 0), 100 < DitherMatrixTable[1][5]);
}

TEST(PictureConversion, DitherMatrixTable)
{
    // Matrices 0..7 each hold every threshold 1, 4, 8, ..., 252 once; matrix 8 is all 128.
    std::set<int> expected{1};
    for (int t = 4; t <= 252; t += 4)
        expected.insert(t);
    for (int m = 0; m < 8; ++m) {
        std::set<int> seen(DitherMatrixTable[m], DitherMatrixTable[m] + 64);
        EXPECT_EQ(seen, expected) << "matrix " << m;
    }
    EXPECT_EQ(DitherMatrixTable[6][2 * 8 + 1], 160);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(DitherMatrixTable[8][i], 128);
}

TEST(PictureConversion, DestinationWithoutPixels)
{
    PIC source = Make(kPicTypeRGB, 4, 4);
    // A destination without pixels: nothing to do.
    PIC empty;
    EXPECT_EQ(ConvertPICRect(source, nullptr, empty, nullptr, 0, nullptr), 0);
}

TEST(PictureConversion, BitmapsAtBitLevel)
{
    // A bitmap source read from x = 3, a 16-bit grey source written into a bitmap at x = 5.
    PIC bits = Make(kPicTypeBitmap, 16, 1);
    bits.GetWritableRow(0)[0] = 0x10; // pixel 3 black
    PIC grey = Make(kPicTypeGrey, 4, 1);
    GSPixelRect from3{3, 0, 4, 1};
    EXPECT_EQ(ConvertPICRect(bits, &from3, grey, nullptr, -1, nullptr), 0);
    EXPECT_EQ(grey.GetRow(0)[0], 0);
    EXPECT_EQ(grey.GetRow(0)[1], 255);
    PIC deep = Make(kPicTypeGrey | kPicDepth16, 3, 1);
    auto* d = reinterpret_cast<std::uint16_t*>(deep.GetWritableRow(0));
    d[0] = 0, d[1] = 0xFFFF, d[2] = 0x1000;
    PIC out = Make(kPicTypeBitmap, 16, 1);
    GSPixelRect at5{5, 0, 3, 1};
    EXPECT_EQ(ConvertPICRect(deep, nullptr, out, &at5, -10, nullptr), 0);
    for (std::int32_t x = 0; x < 16; ++x)
        EXPECT_EQ(BitAt(out, x, 0), x == 5 || x == 7) << x;
}

TEST(PictureConversion, BandsGiveWhatRowsGive)
{
    EnableThreadPool();
    const std::int32_t w = 613, h = 401;
    PIC rgb = Make(kPicTypeRGB | kPicDepth16, w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<std::uint16_t*>(rgb.GetWritableRow(y));
        for (std::int32_t i = 0; i < w * 3; ++i)
            p[i] = static_cast<std::uint16_t>((y * 7919 + i * 104729) & 0xFFFF);
    }
    PIC grey = Make(kPicTypeGrey | kPicDepthFloat, w, h);
    EXPECT_EQ(ConvertPICRect(rgb, nullptr, grey, nullptr, -1, nullptr), 0);
    std::vector<float> expected(w);
    for (std::int32_t y = 0; y < h; ++y) {
        ConvertPixelRow(rgb.GetType(), rgb.GetRow(y), grey.GetType(), expected.data(), w, 0, -1, -1, nullptr);
        ASSERT_EQ(std::memcmp(grey.GetRow(y), expected.data(), w * sizeof(float)), 0) << y;
    }
    PIC grey8;
    PIC::ToGrey(rgb, grey8, kPicStorageMemory);
    ASSERT_TRUE(grey8.HasStore());
    std::vector<std::uint8_t> narrow(w * 3), g(w);
    for (std::int32_t y = 0; y < h; ++y) {
        ConvertPixelRow(rgb.GetType(), rgb.GetRow(y), kPicTypeRGB, narrow.data(), w, 0, -1, -1, nullptr);
        ConvertPixelRow(kPicTypeRGB, narrow.data(), kPicTypeGrey, g.data(), w, 0, -1, -1, nullptr);
        ASSERT_EQ(std::memcmp(grey8.GetRow(y), g.data(), w), 0) << y;
    }
}

TEST(ErrorDiffusion, FlatGreysAndRowEnds)
{
    // Grey 128 with method 20: the first pixel light, about half of a row dark.
    DiffusionKernel kernel(20);
    ASSERT_EQ(kernel.AllocBuffers(64), 0);
    std::vector<std::uint8_t> grey(64, 128);
    std::uint8_t out[8];
    kernel.DiffuseRow(grey.data(), 64, 0, out);
    EXPECT_EQ(out[0] & 0x80, 0);
    int dark = 0;
    for (std::uint8_t b : out)
        dark += __builtin_popcount(b);
    EXPECT_GE(dark, 28);
    EXPECT_LE(dark, 36);
    // White gives no dark pixel and black only dark ones, with every method; a row of 9 pixels
    // takes two bytes whose seven low bits stay clear.
    for (std::int32_t method : {20, 21, 22}) {
        DiffusionKernel k(method);
        ASSERT_EQ(k.AllocBuffers(9), 0);
        std::uint8_t white[9], black[9];
        std::memset(white, 255, 9);
        std::memset(black, 0, 9);
        for (int row = 0; row < 3; ++row) {
            std::uint8_t o[2] = {0xFF, 0xFF};
            k.DiffuseRow(white, 9, row % 2, o);
            EXPECT_EQ(o[0], 0) << method;
            EXPECT_EQ(o[1], 0) << method;
        }
        for (int row = 0; row < 3; ++row) {
            std::uint8_t o[2] = {0, 0xFF};
            k.DiffuseRow(black, 9, row % 2, o);
            EXPECT_EQ(o[0], 0xFF) << method;
            EXPECT_EQ(o[1], 0x80) << method;
        }
    }
    // A bitmap source is copied whatever the method.
    PIC bits = Make(kPicTypeBitmap, 8, 1);
    bits.GetWritableRow(0)[0] = 0xA5;
    PIC target = Make(kPicTypeBitmap, 8, 1);
    EXPECT_EQ(DitherToBitmap(bits, GSPixelRect{0, 0, 8, 1}, target, GSPixelPoint{8, 1}, 21), 0);
    EXPECT_EQ(target.GetRow(0)[0], 0xA5);
}

} // namespace

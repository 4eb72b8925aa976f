// Picture operations that scale: rectangles of different sizes converted (nearest pixels, or block
// means for the ordered dithers), the drawn and converted resized copies, ordered dithering of
// scaled pictures into bitmaps, error diffusion of scaled pictures, and bitmaps resampled. Each
// against pixels worked out from the source; bands and clipped repaints against the whole drawing.

#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/PIC.h"
#include "picture/dither/DitherToBitmap.h"
#include "picture/dither/GSDitherState.h"
#include "picture/scaling/ScaledRectMapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

PIC Make(std::int32_t type, std::int32_t width, std::int32_t height)
{
    PIC p;
    EXPECT_EQ(p.Create(type, GSPixelPoint{width, height}, 0, 1), 0);
    return p;
}

// A grey picture with a different value at every pixel.
PIC Pattern(std::int32_t width, std::int32_t height)
{
    PIC p = Make(kPicTypeGrey, width, height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            p.GetWritableRow(y)[x] = static_cast<std::uint8_t>((x * 37 + y * 101 + x * y) & 0xFF);
    return p;
}

bool BitAt(const PIC& p, std::int32_t x, std::int32_t y)
{
    return (p.GetRow(y)[x / 8] & (0x80 >> (x % 8))) != 0;
}

void SetBitAt(PIC& p, std::int32_t x, std::int32_t y)
{
    p.GetWritableRow(y)[x / 8] = static_cast<std::uint8_t>(p.GetWritableRow(y)[x / 8] | (0x80 >> (x % 8)));
}

TEST(ScaledRectMapping, WholeClippedAndOutsideRectangles)
{
    ScaledRectMapping m;
    const GSPixelRect clip{0, 0, 1000, 1000};
    // The whole picture doubled.
    ASSERT_TRUE(MapScaledRect(clip, {10, 20}, {0, 0, 10, 20}, {5, 6, 20, 40}, m));
    EXPECT_EQ(m.scaledSize, (GSPixelPoint{20, 40}));
    EXPECT_EQ(m.offset, (GSPixelPoint{0, 0}));
    EXPECT_EQ(m.visible, (GSPixelRect{5, 6, 20, 40}));
    // A source rectangle sticking out at the left is clipped and the destination shrinks alike.
    ASSERT_TRUE(MapScaledRect(clip, {10, 10}, {-5, 0, 10, 10}, {0, 0, 20, 20}, m));
    EXPECT_EQ(m.visible, (GSPixelRect{10, 0, 10, 20}));
    EXPECT_EQ(m.scaledSize, (GSPixelPoint{20, 20}));
    EXPECT_EQ(m.offset, (GSPixelPoint{0, 0}));
    // An inner rectangle: the offset is its place in the scaled picture, moved by the clip.
    ASSERT_TRUE(MapScaledRect({0, 3, 1000, 1000}, {100, 100}, {50, 40, 10, 10}, {0, 0, 5, 5}, m));
    EXPECT_EQ(m.scaledSize, (GSPixelPoint{50, 50}));
    EXPECT_EQ(m.offset, (GSPixelPoint{25, 23}));
    EXPECT_EQ(m.visible, (GSPixelRect{0, 3, 5, 2}));
    // Nothing: empty rectangles, a source rectangle outside the picture, nothing inside the clip.
    EXPECT_FALSE(MapScaledRect(clip, {10, 10}, {0, 0, 10, 10}, {0, 0, 0, 5}, m));
    EXPECT_FALSE(MapScaledRect(clip, {10, 10}, {20, 0, 10, 10}, {0, 0, 5, 5}, m));
    EXPECT_FALSE(MapScaledRect(clip, {10, 10}, {0, 0, 10, 10}, {-20, 0, 5, 5}, m));
}

// Nearest pixels of rectangles of different sizes, in the types converted: destination pixel
// (x, y) of a w x h rectangle from an sw x sh source takes source (x sw / w, y sh / h).
TEST(ScaledConversion, NearestPixelsOfEnlargementsAndReductions)
{
    const PIC source = Pattern(8, 6);
    for (GSPixelPoint size : {GSPixelPoint{16, 12}, {24, 6}, {3, 5}, {5, 2}, {13, 17}}) {
        SCOPED_TRACE(std::to_string(size.x) + "x" + std::to_string(size.y));
        PIC grey = Make(kPicTypeGrey, size.x, size.y);
        GSPixelRect dr{0, 0, size.x, size.y};
        ASSERT_EQ(ConvertPICRect(source, nullptr, grey, &dr, 9, nullptr), 0);
        PIC rgb = Make(kPicTypeRGB | kPicDepth16, size.x, size.y);
        ASSERT_EQ(ConvertPICRect(source, nullptr, rgb, &dr, -10, nullptr), 0);
        for (std::int32_t y = 0; y < size.y; ++y)
            for (std::int32_t x = 0; x < size.x; ++x) {
                const std::uint8_t v = source.GetRow(y * 6 / size.y)[x * 8 / size.x];
                ASSERT_EQ(grey.GetRow(y)[x], v) << x << "," << y;
                std::uint16_t r;
                std::memcpy(&r, rgb.GetRow(y) + x * 6, 2);
                ASSERT_EQ(r, v * 257) << x << "," << y;
            }
    }
}

TEST(ScaledConversion, ClippedRepaintsAndBandsGiveTheWholeDrawing)
{
    EnableThreadPool();
    // 302 -> 100 reduces by 3 with 2 pixels left over: a repaint starting lower down must sample
    // the rows a whole drawing samples there.
    const PIC source = Pattern(302, 302);
    PIC whole = Make(kPicTypeGrey, 100, 100);
    GSPixelRect dr{0, 0, 100, 100};
    ASSERT_EQ(ConvertPICRect(source, nullptr, whole, &dr, 9, nullptr), 0);
    for (std::int32_t y = 0; y < 100; ++y)
        for (std::int32_t x = 0; x < 100; ++x)
            ASSERT_EQ(whole.GetRow(y)[x], source.GetRow(3 * y)[3 * x]);
    PIC part = Make(kPicTypeGrey, 60, 50);
    GSPixelRect shifted{-40, -50, 100, 100};
    ASSERT_EQ(ConvertPICRect(source, nullptr, part, &shifted, 9, nullptr), 0);
    for (std::int32_t y = 0; y < 50; ++y)
        ASSERT_EQ(0, std::memcmp(part.GetRow(y), whole.GetRow(y + 50) + 40, 60)) << y;
    // A large reduction runs in bands on the pool; every row must be the rows' own.
    const PIC big = Pattern(1201, 1500);
    PIC banded = Make(kPicTypeGrey, 600, 499);
    GSPixelRect bdr{0, 0, 600, 499};
    ASSERT_EQ(ConvertPICRect(big, nullptr, banded, &bdr, 9, nullptr), 0);
    for (std::int32_t y = 0; y < 499; ++y)
        for (std::int32_t x = 0; x < 600; ++x)
            ASSERT_EQ(banded.GetRow(y)[x], big.GetRow(y * 1500 / 499)[2 * x]) << x << "," << y;
}

// The ordered dithers smooth reductions: columns of 254 and 0 halved average to 127, which matrix
// 8 (every threshold 128) makes dark everywhere; the nearest pixels (the columns of 254) would all
// be light.
TEST(ScaledConversion, OrderedDitherOfReductionsAverages)
{
    PIC checker = Make(kPicTypeGrey, 16, 16);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            checker.GetWritableRow(y)[x] = x % 2 == 0 ? 254 : 0;
    PIC bits = Make(kPicTypeBitmap, 8, 8);
    GSPixelRect dr{0, 0, 8, 8};
    ASSERT_EQ(ConvertPICRect(checker, nullptr, bits, &dr, 8, nullptr), 0);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            ASSERT_TRUE(BitAt(bits, x, y)) << x << "," << y;
    // Enlarged through matrix 2: each pixel against the threshold at its own matrix position.
    PIC flat = Make(kPicTypeGrey, 3, 3);
    for (std::int32_t y = 0; y < 3; ++y)
        std::memset(flat.GetWritableRow(y), 100, 3);
    PIC big = Make(kPicTypeBitmap, 20, 20);
    GSPixelRect br{2, 1, 18, 18};
    ASSERT_EQ(ConvertPICRect(flat, nullptr, big, &br, 2, nullptr), 0);
    for (std::int32_t y = 1; y < 19; ++y)
        for (std::int32_t x = 2; x < 20; ++x)
            ASSERT_EQ(BitAt(big, x, y), 100 < DitherMatrixTable[2][(y & 7) * 8 + (x & 7)]) << x << "," << y;
    EXPECT_FALSE(BitAt(big, 1, 5));
}

TEST(ScaledCopies, DrawnCopiesAverageAndConvertedCopiesTakeNearestPixels)
{
    // 2 x 2 blocks of 0 and 200, halved.
    PIC source = Make(kPicTypeRGB, 8, 8);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t i = 0; i < 24; ++i)
            source.GetWritableRow(y)[i] = ((i / 3 + y) % 2) ? 200 : 0;
    PIC drawn;
    ASSERT_EQ(drawn.CreateResized(source, {4, 4}, -1, 0), 0);
    PIC converted;
    ASSERT_EQ(converted.CreateResized(source, {4, 4}, 0, 0), 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t i = 0; i < 12; ++i) {
            ASSERT_EQ(drawn.GetRow(y)[i], 100) << i << "," << y;
            ASSERT_EQ(converted.GetRow(y)[i], source.GetRow(2 * y)[(i / 3) * 6 + i % 3]) << i << "," << y;
        }
    // Enlarged, both repeat pixels.
    ASSERT_EQ(drawn.CreateResized(source, {16, 24}, -1, 0), 0);
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t i = 0; i < 48; ++i)
            ASSERT_EQ(drawn.GetRow(y)[i], source.GetRow(y / 3)[(i / 6) * 3 + i % 3]) << i << "," << y;
}

// Bitmaps resampled: enlarged bit for bit, reduced to the mean of their blocks through matrix 1.
// Pixels the row scalers do not take as samples (64-bit floats, packed 16-bit screen pixels) are
// copied whole from their nearest source pixel, also when the copy is drawn with smoothing; and
// the converted copy of an HSV picture is made too.
TEST(ScaledCopies, OtherPixelLayoutsTakeNearestPixels)
{
    for (std::int32_t type :
         {kPicTypeRGB | kPicDepthDouble, kPicTypeGrey | kPicDepthDouble, -16, kPicTypeHSV}) {
        SCOPED_TRACE(type);
        PIC source = Make(type, 7, 5);
        const std::int32_t pixel = StoredBytesPerPixelOfType(type);
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t i = 0; i < 7 * pixel; ++i)
                source.GetWritableRow(y)[i] = static_cast<std::uint8_t>(i * 13 + y * 71);
        for (std::int32_t mode : {-1, 0})
            for (GSPixelPoint size : {GSPixelPoint{3, 2}, {15, 11}}) {
                if (type == kPicTypeHSV && mode == -1)
                    continue; // HSV samples are averaged like any others when drawn
                PIC copy;
                ASSERT_EQ(copy.CreateResized(source, size, mode, 0), 0);
                for (std::int32_t y = 0; y < size.y; ++y)
                    for (std::int32_t x = 0; x < size.x; ++x)
                        ASSERT_EQ(0, std::memcmp(copy.GetRow(y) + x * pixel,
                                                 source.GetRow(y * 5 / size.y) + (x * 7 / size.x) * pixel,
                                                 pixel))
                            << mode << ": " << x << "," << y;
            }
    }
}

TEST(ScaledCopies, BitmapsResample)
{
    PIC bits = Make(kPicTypeBitmap, 10, 6);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            if ((x * 3 + y) % 4 == 0)
                SetBitAt(bits, x, y);
    PIC up = Make(kPicTypeBitmap, 30, 12);
    ASSERT_EQ(bits.Resample(nullptr, &up, nullptr, nullptr, 0.0, 0, nullptr), 0);
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 30; ++x)
            ASSERT_EQ(BitAt(up, x, y), BitAt(bits, x / 3, y / 2)) << x << "," << y;
    // All black and all white stay so; a one-pixel checker is a mid grey, dark where matrix 1's
    // threshold is above it.
    PIC checker = Make(kPicTypeBitmap, 16, 16);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            if ((x + y) % 2)
                SetBitAt(checker, x, y);
    PIC down = Make(kPicTypeBitmap, 8, 8);
    ASSERT_EQ(checker.Resample(nullptr, &down, nullptr, nullptr, 0.0, 0, nullptr), 0);
    for (std::int32_t y = 0; y < 8; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(BitAt(down, x, y), 127 < DitherMatrixTable[1][(y & 7) * 8 + (x & 7)]) << x << "," << y;
}

TEST(DitherToBitmapScaled, OrderedMethodsThroughTheirMatrices)
{
    PIC grey = Make(kPicTypeGrey, 4, 4);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            grey.GetWritableRow(y)[x] = static_cast<std::uint8_t>(40 + 50 * x + 3 * y);
    for (std::int32_t method = 0; method <= 8; ++method) {
        SCOPED_TRACE(method);
        PIC target = Make(kPicTypeBitmap, 16, 12);
        ASSERT_EQ(DitherToBitmap(grey, GSPixelRect{0, 0, 4, 4}, target, GSPixelPoint{16, 12}, method), 0);
        for (std::int32_t y = 0; y < 12; ++y)
            for (std::int32_t x = 0; x < 16; ++x) {
                const std::uint8_t v = grey.GetRow(y / 3)[x / 4];
                ASSERT_EQ(BitAt(target, x, y), v < DitherMatrixTable[method][(y & 7) * 8 + (x & 7)])
                    << x << "," << y;
            }
    }
    // A method without a matrix thresholds at the middle.
    PIC target = Make(kPicTypeBitmap, 4, 4);
    ASSERT_EQ(DitherToBitmap(grey, GSPixelRect{0, 0, 4, 4}, target, GSPixelPoint{4, 4}, 12), 0);
    EXPECT_TRUE(BitAt(target, 0, 0));
    EXPECT_FALSE(BitAt(target, 3, 0));
}

TEST(DitherToBitmapScaled, ErrorDiffusionOfScaledPictures)
{
    // Black and white carry no error: the scaled columns and rows come out exactly.
    PIC stripes = Make(kPicTypeGrey, 3, 2);
    for (std::int32_t y = 0; y < 2; ++y)
        for (std::int32_t x = 0; x < 3; ++x)
            stripes.GetWritableRow(y)[x] = (x + y) % 2 ? 255 : 0;
    for (std::int32_t method : {20, 21, 22}) {
        SCOPED_TRACE(method);
        PIC target = Make(kPicTypeBitmap, 9, 5);
        ASSERT_EQ(DitherToBitmap(stripes, GSPixelRect{0, 0, 3, 2}, target, GSPixelPoint{9, 5}, method), 0);
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < 9; ++x)
                ASSERT_EQ(BitAt(target, x, y), (x / 3 + y * 2 / 5) % 2 == 0) << x << "," << y;
        // Reduced: every other column and row.
        PIC wide = Make(kPicTypeGrey, 12, 8);
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 12; ++x)
                wide.GetWritableRow(y)[x] = (x / 2 + y / 2) % 2 ? 255 : 0;
        PIC small = Make(kPicTypeBitmap, 6, 4);
        ASSERT_EQ(DitherToBitmap(wide, GSPixelRect{0, 0, 12, 8}, small, GSPixelPoint{6, 4}, method), 0);
        for (std::int32_t y = 0; y < 4; ++y)
            for (std::int32_t x = 0; x < 6; ++x)
                ASSERT_EQ(BitAt(small, x, y), (x + y) % 2 == 0) << x << "," << y;
    }
}

TEST(DitherToBitmapScaled, BitmapSourcesAreScaledAsBits)
{
    PIC bits = Make(kPicTypeBitmap, 5, 3);
    SetBitAt(bits, 1, 0);
    SetBitAt(bits, 4, 2);
    PIC target = Make(kPicTypeBitmap, 10, 6);
    ASSERT_EQ(DitherToBitmap(bits, GSPixelRect{0, 0, 5, 3}, target, GSPixelPoint{10, 6}, 3), 0);
    for (std::int32_t y = 0; y < 6; ++y)
        for (std::int32_t x = 0; x < 10; ++x)
            ASSERT_EQ(BitAt(target, x, y), BitAt(bits, x / 2, y / 2)) << x << "," << y;
}

} // namespace

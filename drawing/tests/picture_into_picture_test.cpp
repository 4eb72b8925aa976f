// Pictures drawn into pictures: stretched onto rectangles (nearest pixels against a plain reference
// of the row steppers' rule, block means, weighted by a mask), with opacity, clip and source alpha,
// through four corners, and the same pixels from one band, sixteen bands and repaints in pieces.

#include "colour/conversion/PixelRowConversion.h"
#include "drawing/core/GSDrawing.h"
#include "drawing/core/GSPictureRectDrawing.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "drawing/tests/PictureDrawingSetup.h"
#include "drawing/tests/PictureFixtures.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "geometry/paths/GSDrawingPath.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSPicture.h"
#include "picture/core/PIC.h"
#include "picture/sampling/PixelSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

using drawing_test::ExpectMatchesFixture;
using drawing_test::SameRows;

using drawing_test::BandTestPool;
using drawing_test::MakePictureDrawing;

PIC Filled(std::int32_t type, std::int32_t width, std::int32_t height, std::int32_t level)
{
    return drawing_test::FilledPicture(type, width, height, level);
}

// A picture whose bytes are random (each pixel told apart from its neighbours); float samples are
// random values in 0..1.
PIC Noise(std::int32_t type, std::int32_t width, std::int32_t height, std::uint32_t seed)
{
    PIC picture = Filled(type, width, height, 0);
    std::mt19937 random(seed);
    const bool isFloat = type != kPicTypeBitmap && BitDepthFlagsOfType(type) == kPicDepthFloat;
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetWritableRow(y);
        const std::int64_t bytes = picture.GetPackedRowBytes();
        if (isFloat) {
            for (std::int64_t i = 0; i < bytes / 4; ++i) {
                const float v = static_cast<float>(random() % 1001) / 1000.0f;
                std::memcpy(row + i * 4, &v, 4);
            }
        } else {
            for (std::int64_t i = 0; i < bytes; ++i)
                row[i] = static_cast<std::uint8_t>(random());
        }
    }
    return picture;
}

// The source pixel of destination pixel i when src pixels are stretched onto dst: a near-integer
// reduction by r (src = r x dst plus at most (r + 1) / 2) takes every r-th pixel, otherwise
// floor(i x src / dst).
std::int32_t SourcePixel(std::int32_t i, std::int32_t src, std::int32_t dst)
{
    if (src > dst) {
        const std::int32_t r = src / dst, rest = src - r * dst;
        if (rest <= (r + 1) / 2)
            return i * r;
    }
    return static_cast<std::int32_t>(static_cast<std::int64_t>(i) * src / dst);
}

// The pixel's bytes (bitmaps: the bit as a byte).
std::vector<std::uint8_t> PixelAt(const PIC& picture, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* row = picture.GetRow(y);
    if (picture.GetType() == kPicTypeBitmap)
        return {static_cast<std::uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1)};
    const std::int32_t bytes = BytesPerPixelOfType(picture.GetType());
    return {row + static_cast<std::size_t>(x) * bytes, row + static_cast<std::size_t>(x + 1) * bytes};
}

const std::int32_t kTypes[] = {kPicTypeGrey,  kPicTypeGrey | kPicDepth16, kPicTypeGrey | kPicDepthFloat,
                               kPicTypeRGB,   kPicTypeRGB | kPicDepth16,  kPicTypeRGB | kPicDepthFloat,
                               kPicTypeCMYK,  kPicTypeCMYK | kPicDepth16, kPicTypeLab,
                               kPicTypeBitmap};

// Nearest pixels of a picture drawn into a picture of its own type land exactly where the
// steppers' rule puts them: enlarging, reducing, near-integer reductions, offset destinations.
TEST(PictureIntoPicture, NearestPixelsFollowTheSteppersOnEveryType)
{
    struct Case
    {
        GSIntRect source;
        GSIntRect destination;
    } cases[] = {
        {{5, 6, 1, 1}, {0, 0, 100, 100}},  // one pixel fills the rectangle
        {{0, 0, 13, 9}, {3, 5, 40, 31}},   // enlarging by odd factors
        {{0, 0, 13, 9}, {-7, -4, 39, 27}}, // exact enlargement by 3, cut by the target's edge
        {{0, 0, 90, 70}, {1, 2, 30, 10}},  // near-integer reductions (by 3 and 7)
        {{0, 0, 90, 70}, {0, 0, 41, 23}},  // general reductions
        {{0, 0, 90, 70}, {4, 4, 47, 90}},  // narrower, higher
    };
    for (std::int32_t type : kTypes) {
        const PIC source = Noise(type, 90, 70, 7u + static_cast<std::uint32_t>(type));
        for (const Case& c : cases) {
            PIC target = Filled(type, 64, 64, 255);
            auto drawing = MakePictureDrawing(&target, nullptr);
            drawing->DoSetQuality(0);
            drawing->DoDrawPictureRect(c.destination, source, c.source, nullptr, 1.0f, 0);
            const GSIntRect& d = c.destination;
            bool same = true;
            for (std::int32_t y = std::max(0, d.y); y < std::min(64, d.y + d.height) && same; ++y) {
                for (std::int32_t x = std::max(0, d.x); x < std::min(64, d.x + d.width) && same; ++x) {
                    const std::int32_t sx = c.source.x + SourcePixel(x - d.x, c.source.width, d.width);
                    const std::int32_t sy = c.source.y + SourcePixel(y - d.y, c.source.height, d.height);
                    same = PixelAt(target, x, y) == PixelAt(source, sx, sy);
                    EXPECT_TRUE(same) << "type " << type << " at " << x << "," << y << " dest " << d.width
                                      << "x" << d.height;
                }
            }
            // Outside the destination nothing changes.
            if (d.x > 0) {
                EXPECT_EQ(PixelAt(target, d.x - 1, std::max(0, d.y)), PixelAt(Filled(type, 1, 1, 255), 0, 0))
                    << type;
            }
        }
    }
}

// At quality 1 a reduction in both directions averages each pixel's block; quality 0 and -2
// take one pixel; a reduction in one direction only never averages.
TEST(PictureIntoPicture, BlockMeansOnlyWhenBothAxesReduceAtSmoothQualities)
{
    // 1000 x 1000 grey: every 100 x 100 block a checkerboard of 0 and 200 around its own level.
    PIC source = Filled(kPicTypeGrey, 1000, 1000, 0);
    for (std::int32_t y = 0; y < 1000; ++y) {
        std::uint8_t* row = source.GetWritableRow(y);
        for (std::int32_t x = 0; x < 1000; ++x) {
            const std::int32_t block = (x / 100 + y / 100) * 5;
            row[x] = static_cast<std::uint8_t>(((x + y) & 1) ? block : block + 100);
        }
    }
    for (std::int32_t quality : {1, -1, 0, -2}) {
        PIC target = Filled(kPicTypeGrey, 10, 10, 255);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(quality);
        drawing->DoDrawPictureRect({0, 0, 10, 10}, source, {0, 0, 1000, 1000}, nullptr, 1.0f, 0);
        for (std::int32_t y = 0; y < 10; ++y)
            for (std::int32_t x = 0; x < 10; ++x) {
                const std::int32_t block = (x + y) * 5;
                // The mean of the block; one pixel is its top-left (x + y even: block + 100).
                const std::int32_t expected = quality == 1 || quality == -1 ? block + 50 : block + 100;
                EXPECT_EQ(target.GetRow(y)[x], expected) << quality << " at " << x << "," << y;
            }
    }
    // Narrower but not lower: nearest pixels.
    PIC target = Filled(kPicTypeGrey, 10, 1000, 255);
    auto drawing = MakePictureDrawing(&target, nullptr);
    drawing->DoSetQuality(1);
    drawing->DoDrawPictureRect({0, 0, 10, 1000}, source, {0, 0, 1000, 1000}, nullptr, 1.0f, 0);
    EXPECT_EQ(target.GetRow(0)[0], 100);
    EXPECT_EQ(target.GetRow(1)[0], 0);
}

// Block means of every sample size and channel count match a plain mean (8 and 16 bits: rounded
// down; float: within rounding).
TEST(PictureIntoPicture, BlockMeansOfEveryTypeMatchAPlainMean)
{
    for (std::int32_t type : kTypes) {
        if (type == kPicTypeBitmap)
            continue;
        const PIC source = Noise(type, 40, 30, 99u);
        PIC target = Filled(type, 10, 10, 0);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(1);
        drawing->DoDrawPictureRect({0, 0, 10, 10}, source, {0, 0, 40, 30}, nullptr, 1.0f, 0);
        const std::int32_t channels = ChannelCountOfType(type);
        const std::int32_t depth = BitDepthFlagsOfType(type);
        for (std::int32_t y = 0; y < 10; ++y) {
            for (std::int32_t x = 0; x < 10; ++x) {
                for (std::int32_t ch = 0; ch < channels; ++ch) {
                    double sum = 0.0;
                    for (std::int32_t j = 0; j < 3; ++j)
                        for (std::int32_t i = 0; i < 4; ++i) {
                            const std::uint8_t* p = source.GetRow(y * 3 + j);
                            const std::size_t at = static_cast<std::size_t>((x * 4 + i) * channels + ch);
                            if (depth == kPicDepthFloat) {
                                float v;
                                std::memcpy(&v, p + at * 4, 4);
                                sum += v;
                            } else if (depth == kPicDepth16) {
                                std::uint16_t v;
                                std::memcpy(&v, p + at * 2, 2);
                                sum += v;
                            } else {
                                sum += p[at];
                            }
                        }
                    const std::uint8_t* q = target.GetRow(y);
                    const std::size_t at = static_cast<std::size_t>(x * channels + ch);
                    if (depth == kPicDepthFloat) {
                        float v;
                        std::memcpy(&v, q + at * 4, 4);
                        EXPECT_NEAR(v, sum / 12.0, 1e-5) << type;
                    } else if (depth == kPicDepth16) {
                        std::uint16_t v;
                        std::memcpy(&v, q + at * 2, 2);
                        EXPECT_NEAR(v, std::floor(sum / 12.0), 1.0) << type;
                    } else {
                        EXPECT_EQ(q[at], static_cast<std::int32_t>(sum / 12.0))
                            << type << " " << x << "," << y;
                    }
                }
            }
        }
    }
}

// A mask weighs the block means: colour = sum(c x m) / sum(m), mask = sum(m) / area. The result
// equals the plain 1:1 drawing of those reduced pixels through that reduced mask. A block whose
// weights are all 0 paints nothing.
TEST(PictureIntoPicture, MaskWeighsTheBlockMeans)
{
    const PIC source = Noise(kPicTypeRGB, 8, 8, 5u);
    PIC mask = Noise(kPicTypeGrey, 8, 8, 6u);
    for (std::int32_t y = 0; y < 4; ++y) // the top-left block weighs nothing
        std::memset(mask.GetWritableRow(y), 0, 4);
    PIC reduced = Filled(kPicTypeRGB, 2, 2, 0);
    PIC reducedMask = Filled(kPicTypeGrey, 2, 2, 0);
    for (std::int32_t by = 0; by < 2; ++by)
        for (std::int32_t bx = 0; bx < 2; ++bx) {
            std::int32_t sum = 0, total[3] = {0, 0, 0};
            for (std::int32_t y = by * 4; y < by * 4 + 4; ++y)
                for (std::int32_t x = bx * 4; x < bx * 4 + 4; ++x) {
                    const std::int32_t m = mask.GetRow(y)[x];
                    sum += m;
                    for (std::int32_t c = 0; c < 3; ++c)
                        total[c] += source.GetRow(y)[x * 3 + c] * m;
                }
            for (std::int32_t c = 0; c < 3; ++c)
                reduced.GetWritableRow(by)[bx * 3 + c] = static_cast<std::uint8_t>(sum ? total[c] / sum : 0);
            reducedMask.GetWritableRow(by)[bx] = static_cast<std::uint8_t>(sum / 16);
        }
    PIC drawn = Filled(kPicTypeRGB, 6, 6, 200);
    PIC expected = Filled(kPicTypeRGB, 6, 6, 200);
    {
        auto drawing = MakePictureDrawing(&drawn, nullptr);
        drawing->DoSetQuality(1);
        drawing->DoDrawPictureRect({2, 2, 2, 2}, source, {0, 0, 8, 8}, &mask, 0.75f, 0);
    }
    {
        auto drawing = MakePictureDrawing(&expected, nullptr);
        drawing->DoDrawPictureRect({2, 2, 2, 2}, reduced, {0, 0, 2, 2}, &reducedMask, 0.75f, 0);
    }
    EXPECT_TRUE(SameRows(drawn, expected));
    EXPECT_EQ(PixelAt(drawn, 2, 2), PixelAt(Filled(kPicTypeRGB, 1, 1, 200), 0, 0));
    EXPECT_NE(PixelAt(drawn, 3, 3), PixelAt(Filled(kPicTypeRGB, 1, 1, 200), 0, 0));
}

// The mask as the source's alpha (flags 4) goes into the target's mask picture; as a blend mask it
// leaves the target's mask alone... and weighs the colour.
TEST(PictureIntoPicture, MaskAsSourceAlphaIsStoredInTheTargetMask)
{
    const PIC source = Filled(kPicTypeGrey, 4, 4, 0);
    PIC mask = Filled(kPicTypeGrey, 4, 4, 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            mask.GetWritableRow(y)[x] = static_cast<std::uint8_t>(x * 80);
    PIC target = Filled(kPicTypeGrey, 8, 8, 255);
    PIC targetMask = Filled(kPicTypeGrey, 8, 8, 0);
    auto drawing = MakePictureDrawing(&target, &targetMask);
    drawing->DoSetROPMode(0);
    drawing->DoDrawPictureRect({0, 0, 8, 8}, source, {0, 0, 4, 4}, &mask, 1.0f, 4);
    for (std::int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(targetMask.GetRow(3)[x], (x / 2) * 80) << x;
}

// A source rectangle sticking out of the picture is cut first and the destination shrinks with it;
// nothing is drawn for an empty source or destination.
TEST(PictureIntoPicture, SourceRectanglesOutsideThePicture)
{
    const PIC source = Noise(kPicTypeGrey, 10, 10, 3u);
    PIC target = Filled(kPicTypeGrey, 40, 40, 7);
    auto drawing = MakePictureDrawing(&target, nullptr);
    drawing->DoSetQuality(0);
    // Source (-5, 0, 20, 10) onto (0, 0, 40, 20): the picture covers destination x 10 .. 29.
    drawing->DoDrawPictureRect({0, 0, 40, 20}, source, {-5, 0, 20, 10}, nullptr, 1.0f, 0);
    EXPECT_EQ(target.GetRow(0)[9], 7);
    EXPECT_EQ(target.GetRow(0)[10], source.GetRow(0)[0]);
    EXPECT_EQ(target.GetRow(19)[29], source.GetRow(9)[9]);
    EXPECT_EQ(target.GetRow(0)[30], 7);
    PIC untouched = Filled(kPicTypeGrey, 40, 40, 7);
    PIC other = Filled(kPicTypeGrey, 40, 40, 7);
    auto second = MakePictureDrawing(&other, nullptr);
    second->DoDrawPictureRect({0, 0, 0, 20}, source, {0, 0, 10, 10}, nullptr, 1.0f, 0);
    second->DoDrawPictureRect({0, 0, 20, 20}, source, {20, 20, 5, 5}, nullptr, 1.0f, 0);
    second->DoDrawPictureRect({0, 0, 20, 20}, PIC(), {0, 0, 5, 5}, nullptr, 1.0f, 0);
    EXPECT_TRUE(SameRows(other, untouched));
}

// One band, sixteen bands and a repaint in clipped pieces sample the same source pixels: nearest
// and averaged, enlarging, reducing by near-integer and general factors, with a mask.
TEST(PictureIntoPicture, BandsAndClippedRepaintsSampleTheSamePixels)
{
    const PIC source = Noise(kPicTypeRGB, 701, 517, 11u);
    const PIC mask = Noise(kPicTypeGrey, 701, 517, 12u);
    const GSIntRect destinations[] = {
        {3, 1, 466, 344}, {0, 0, 350, 258}, {-20, 5, 590, 1300}, {10, 10, 1400, 1100}};
    for (std::int32_t quality : {0, 1}) {
        for (const GSIntRect& d : destinations) {
            for (bool withMask : {false, true}) {
                const PIC* m = withMask ? &mask : nullptr;
                PIC one = Filled(kPicTypeRGB, 600, 600, 255);
                PIC many = Filled(kPicTypeRGB, 600, 600, 255);
                PIC pieces = Filled(kPicTypeRGB, 600, 600, 255);
                {
                    auto drawing = MakePictureDrawing(&one, nullptr);
                    drawing->DoSetQuality(quality);
                    drawing->DoDrawPictureRect(d, source, {0, 0, 701, 517}, m, 0.9f, 0);
                }
                {
                    auto drawing = MakePictureDrawing(&many, nullptr);
                    drawing->SetThreadPool(&BandTestPool());
                    drawing->DoSetQuality(quality);
                    drawing->DoDrawPictureRect(d, source, {0, 0, 701, 517}, m, 0.9f, 0);
                    drawing->SetThreadPool(nullptr);
                }
                {
                    auto drawing = MakePictureDrawing(&pieces, nullptr);
                    drawing->DoSetQuality(quality);
                    // Three uneven strips and an inner rectangle painted again.
                    const GSFloatRect clips[] = {
                        {0, 0, 600, 37}, {0, 37, 600, 350}, {0, 387, 600, 213}, {41, 59, 77, 83}};
                    for (const GSFloatRect& clip : clips) {
                        (void)drawing->DoSetClipRect(nullptr, &clip);
                        drawing->DoDrawPictureRect(d, source, {0, 0, 701, 517}, m, withMask ? 1.0f : 0.9f, 0);
                    }
                }
                EXPECT_TRUE(SameRows(one, many)) << quality << " " << d.width << " " << withMask;
                if (!withMask) {
                    // Opacity 0.9 over the inner rectangle twice differs; compare outside it.
                    EXPECT_EQ(std::memcmp(one.GetRow(10), pieces.GetRow(10), 1800), 0)
                        << quality << " " << d.width;
                    EXPECT_EQ(std::memcmp(one.GetRow(250), pieces.GetRow(250), 1800), 0)
                        << quality << " " << d.width;
                    EXPECT_EQ(std::memcmp(one.GetRow(100), pieces.GetRow(100), 41 * 3), 0) << quality;
                }
            }
        }
    }
}

// Opacity, clip paths and a mask together on a grey and an RGB target, kept as fixtures.
TEST(PictureIntoPicture, ScaledPicturesThroughMaskOpacityAndClip)
{
    // A 16 x 12 picture of coloured stripes and a round mask.
    PIC source = Filled(kPicTypeRGB, 16, 12, 0);
    PIC mask = Filled(kPicTypeGrey, 16, 12, 0);
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 16; ++x) {
            std::uint8_t* p = source.GetWritableRow(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 20);
            p[2] = static_cast<std::uint8_t>(((x / 4 + y / 3) & 1) ? 220 : 30);
            const double dx = x - 7.5, dy = y - 5.5;
            mask.GetWritableRow(y)[x] =
                static_cast<std::uint8_t>(std::clamp(255.0 - (dx * dx + dy * dy) * 6.0, 0.0, 255.0));
        }
    for (std::int32_t type : {kPicTypeRGB, kPicTypeGrey}) {
        PIC target = Filled(type, 96, 64, 240);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(0);
        // Enlarged through the mask at full opacity, enlarged again at 0.5 inside a triangle.
        drawing->DoDrawPictureRect({2, 2, 46, 60}, source, {0, 0, 16, 12}, &mask, 1.0f, 0);
        GSDrawingPath<float> triangle;
        ASSERT_EQ(triangle.MoveTo({50.0f, 2.0f}), 0);
        ASSERT_EQ(triangle.AppendLineTo({94.0f, 10.0f}), 0);
        ASSERT_EQ(triangle.AppendLineTo({60.0f, 62.0f}), 0);
        triangle.CloseSubpath();
        drawing->DoPushClipPath(triangle, 0, 0);
        drawing->DoDrawPictureRect({48, 0, 48, 64}, source, {0, 0, 16, 12}, nullptr, 0.5f, 0);
        drawing->DoPopClipPath();
        ExpectMatchesFixture(
            target, type == kPicTypeRGB ? "pictures_rgb_mask_clip" : "pictures_grey_mask_clip", 0, 0.0);
    }
}

// ==== quadrilaterals ===================================================================================

// The corners of a device rectangle as the common drawing hands them over (right and bottom moved in).
void CornersOf(const GSFloatRect& r, GSFloatPoint* corners)
{
    corners[0] = {r.x, r.y};
    corners[1] = {r.x + r.width - 1e-5f, r.y};
    corners[2] = {r.x + r.width - 1e-5f, r.y + r.height - 1e-5f};
    corners[3] = {r.x, r.y + r.height - 1e-5f};
}

// Nearest pixels through four corners: a quadrilateral equal to a 1:1 rectangle copies the
// picture, a quarter turn moves each pixel where the turn puts it; on every sample size.
TEST(PictureIntoPicture, QuadrilateralsPlaceNearestPixelsExactly)
{
    for (std::int32_t type :
         {kPicTypeGrey, kPicTypeRGB | kPicDepth16, kPicTypeCMYK, kPicTypeRGB | kPicDepthFloat}) {
        const PIC source = Noise(type, 23, 17, 21u);
        PIC straight = Filled(type, 40, 40, 255);
        PIC turned = Filled(type, 40, 40, 255);
        {
            auto drawing = MakePictureDrawing(&straight, nullptr);
            drawing->DoSetQuality(0);
            GSFloatPoint corners[4];
            CornersOf({5.0f, 6.0f, 23.0f, 17.0f}, corners);
            drawing->DoDrawPictureQuad({5, 6, 23, 17}, source, {0, 0, 23, 17}, corners, nullptr, 1.0f, 0);
        }
        {
            auto drawing = MakePictureDrawing(&turned, nullptr);
            drawing->DoSetQuality(0);
            // A quarter turn clockwise: the source's top edge runs down the right side of (3, 4, 17, 23).
            const GSFloatPoint corners[4] = {{20.0f, 4.0f}, {20.0f, 27.0f}, {3.0f, 27.0f}, {3.0f, 4.0f}};
            drawing->DoDrawPictureQuad({3, 4, 17, 23}, source, {0, 0, 23, 17}, corners, nullptr, 1.0f, 0);
        }
        for (std::int32_t y = 0; y < 17; ++y)
            for (std::int32_t x = 0; x < 23; ++x) {
                EXPECT_EQ(PixelAt(straight, 5 + x, 6 + y), PixelAt(source, x, y))
                    << type << " " << x << "," << y;
                // Source (x, y) lands in device column 3 + 16 - y, row 4 + x.
                EXPECT_EQ(PixelAt(turned, 3 + 16 - y, 4 + x), PixelAt(source, x, y))
                    << type << " " << x << "," << y;
            }
        EXPECT_EQ(PixelAt(straight, 4, 6), PixelAt(Filled(type, 1, 1, 255), 0, 0));
        EXPECT_EQ(PixelAt(straight, 28, 6), PixelAt(Filled(type, 1, 1, 255), 0, 0));
        EXPECT_EQ(PixelAt(turned, 20, 4), PixelAt(Filled(type, 1, 1, 255), 0, 0));
    }
}

// A colour's alpha paints as opacity, the invert flag paints where the mask is 0, and a
// quadrilateral less than half a pixel wide paints nothing.
TEST(PictureIntoPicture, ColoursThroughMasksOnQuadrilaterals)
{
    GSFloatPoint corners[4];
    CornersOf({2.0f, 2.0f, 12.0f, 12.0f}, corners);
    PIC mask = Filled(kPicTypeGrey, 4, 4, 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 2; x < 4; ++x)
            mask.GetWritableRow(y)[x] = 255;
    PIC halfAlpha = Filled(kPicTypeRGB, 16, 16, 255), halfOpacity = Filled(kPicTypeRGB, 16, 16, 255);
    {
        auto drawing = MakePictureDrawing(&halfAlpha, nullptr);
        drawing->DoDrawMaskQuad({2, 2, 12, 12}, &mask, {0, 0, 4, 4}, corners, GSColor(1, 200, 0, 50, 128, 0),
                                1.0f, 0);
    }
    {
        auto drawing = MakePictureDrawing(&halfOpacity, nullptr);
        drawing->DoDrawMaskQuad({2, 2, 12, 12}, &mask, {0, 0, 4, 4}, corners, GSColor(1, 200, 0, 50, 255, 0),
                                128.0f / 255.0f, 0);
    }
    EXPECT_TRUE(SameRows(halfAlpha, halfOpacity));
    EXPECT_EQ(PixelAt(halfAlpha, 3, 3), PixelAt(Filled(kPicTypeRGB, 1, 1, 255), 0, 0));
    EXPECT_NE(PixelAt(halfAlpha, 12, 3), PixelAt(Filled(kPicTypeRGB, 1, 1, 255), 0, 0));

    PIC inverted = Filled(kPicTypeGrey, 16, 16, 255);
    {
        auto drawing = MakePictureDrawing(&inverted, nullptr);
        drawing->DoDrawMaskQuad({2, 2, 12, 12}, &mask, {0, 0, 4, 4}, corners, GSColor::RGBBlack, 1.0f, 1);
    }
    EXPECT_EQ(inverted.GetRow(5)[3], 0);
    EXPECT_EQ(inverted.GetRow(5)[12], 255);

    PIC untouched = Filled(kPicTypeGrey, 16, 16, 255);
    PIC thin = Filled(kPicTypeGrey, 16, 16, 255);
    {
        auto drawing = MakePictureDrawing(&thin, nullptr);
        const GSFloatPoint sliver[4] = {{3.3f, 2.0f}, {3.7f, 2.0f}, {3.7f, 14.0f}, {3.3f, 14.0f}};
        drawing->DoDrawMaskQuad({3, 2, 1, 12}, nullptr, {0, 0, 1, 1}, sliver, GSColor::RGBBlack, 1.0f, 0);
        const GSFloatPoint wide[4] = {{8.0f, 2.0f}, {12.0f, 2.0f}, {12.0f, 14.0f}, {8.0f, 14.0f}};
        drawing->DoDrawMaskQuad({8, 2, 4, 12}, nullptr, {0, 0, 1, 1}, wide, GSColor::RGBBlack, 1.0f, 0);
    }
    EXPECT_EQ(thin.GetRow(5)[3], 255);
    EXPECT_EQ(thin.GetRow(5)[9], 0);
}

// Turned and perspective quadrilaterals, nearest and interpolated, with a mask: the same pixels from
// one band and sixteen; interpolation changes them; the turned picture kept as a fixture.
TEST(PictureIntoPicture, QuadrilateralsInBandsAndInterpolated)
{
    PIC source = Filled(kPicTypeRGB, 40, 30, 0);
    PIC mask = Filled(kPicTypeGrey, 40, 30, 0);
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 40; ++x) {
            std::uint8_t* p = source.GetWritableRow(y) + x * 3;
            p[0] = static_cast<std::uint8_t>(((x / 5 + y / 5) & 1) ? 230 : 20);
            p[1] = static_cast<std::uint8_t>(x * 6);
            p[2] = static_cast<std::uint8_t>(y * 8);
            mask.GetWritableRow(y)[x] = static_cast<std::uint8_t>(x < 4 ? 60 : 255);
        }
    const GSFloatPoint turned[4] = {{300.0f, 20.0f}, {590.0f, 250.0f}, {330.0f, 580.0f}, {30.0f, 330.0f}};
    const GSFloatPoint perspective[4] = {{100.0f, 40.0f}, {500.0f, 10.0f}, {580.0f, 590.0f}, {20.0f, 450.0f}};
    for (const GSFloatPoint* corners : {turned, perspective}) {
        PIC previous;
        for (std::int32_t quality : {0, 1}) {
            PIC one = Filled(kPicTypeRGB, 600, 600, 255), many = Filled(kPicTypeRGB, 600, 600, 255);
            for (bool banded : {false, true}) {
                auto drawing = MakePictureDrawing(banded ? &many : &one, nullptr);
                if (banded)
                    drawing->SetThreadPool(&BandTestPool());
                drawing->DoSetQuality(quality);
                drawing->DoDrawPictureQuad({0, 0, 600, 600}, source, {0, 0, 40, 30}, corners, &mask, 0.9f, 0);
                drawing->SetThreadPool(nullptr);
            }
            EXPECT_TRUE(SameRows(one, many)) << quality;
            EXPECT_FALSE(SameRows(one, Filled(kPicTypeRGB, 600, 600, 255)));
            if (!previous.IsEmpty()) {
                EXPECT_FALSE(SameRows(one, previous)) << "interpolation changes nothing";
            }
            previous = one;
        }
    }
    PIC small = Filled(kPicTypeRGB, 64, 64, 255);
    auto drawing = MakePictureDrawing(&small, nullptr);
    drawing->DoSetQuality(1);
    const GSFloatPoint corners[4] = {{30.0f, 2.0f}, {62.0f, 26.0f}, {34.0f, 62.0f}, {2.0f, 38.0f}};
    drawing->DoDrawPictureQuad({0, 0, 64, 64}, source, {0, 0, 40, 30}, corners, &mask, 1.0f, 0);
    ExpectMatchesFixture(small, "pictures_rgb_turned_smooth", 0, 0.0);
}

// Interpolated pictures on rectangles and parallelograms (enlarged, mirrored, turned), with the
// perspective allowed: each pixel is the sampler's at the pixel centre taken back through the
// mapping (within a level for the rounding of the positions), alike from one band and from sixteen.
TEST(PictureIntoPicture, InterpolatedParallelogramsSampleThePictureAtThePixelCentres)
{
    const PIC source = Noise(kPicTypeRGB, 40, 30, 41);
    const struct
    {
        const char* name;
        GSFloatPoint corners[4];
    } cases[] = {
        {"enlarged", {{4.0f, 3.0f}, {72.0f, 3.0f}, {72.0f, 54.0f}, {4.0f, 54.0f}}},
        {"mirrored", {{76.0f, 2.0f}, {6.0f, 2.0f}, {6.0f, 57.0f}, {76.0f, 57.0f}}},
        {"reduced", {{10.0f, 10.0f}, {35.0f, 10.0f}, {35.0f, 30.0f}, {10.0f, 30.0f}}},
        {"turned", {{40.0f, 1.0f}, {78.0f, 25.0f}, {52.0f, 58.0f}, {14.0f, 34.0f}}},
    };
    const GSIntRect sourceRect{0, 0, 40, 30};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PIC one = Filled(kPicTypeRGB, 80, 60, 255), many = Filled(kPicTypeRGB, 80, 60, 255);
        for (bool banded : {false, true}) {
            auto drawing = MakePictureDrawing(banded ? &many : &one, nullptr);
            if (banded)
                drawing->SetThreadPool(&BandTestPool());
            drawing->DoSetQuality(1);
            drawing->DoDrawPictureQuad({0, 0, 80, 60}, source, sourceRect, c.corners, nullptr, 1.0f, 0);
            drawing->SetThreadPool(nullptr);
        }
        EXPECT_TRUE(SameRows(one, many));
        const GSDrawingMatrix inverse =
            GSDrawingMatrix::MakeRectToQuad(GSTRect<float>{0.0f, 0.0f, 40.0f, 30.0f}, c.corners).Inverted();
        PixelSampler sampler;
        const SampleFunc sample =
            sampler.Setup(source, nullptr, kSampleEdgeClamp | kSampleNoComposite, GSColor::White);
        ASSERT_NE(sample, nullptr);
        std::int32_t checked = 0;
        for (std::int32_t y = 0; y < 60; ++y) {
            for (std::int32_t x = 0; x < 80; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                const double u = inverse.a * px + inverse.c * py + inverse.tx;
                const double v = inverse.b * px + inverse.d * py + inverse.ty;
                // Pixels near the outline are partly covered; inside ones are the picture's alone.
                if (u < 1.0 || v < 1.0 || u > 39.0 || v > 29.0)
                    continue;
                const GSTPoint<float> at{static_cast<float>(u), static_cast<float>(v)};
                std::uint8_t want[3];
                std::uint8_t coverage = 0;
                sample(&sampler, &at, want, &coverage);
                const std::uint8_t* got = one.GetRow(y) + x * 3;
                for (int k = 0; k < 3; ++k)
                    ASSERT_LE(std::abs(got[k] - want[k]), 1) << "pixel " << x << "," << y << " channel " << k;
                ++checked;
            }
        }
        EXPECT_GT(checked, 100);
    }
}

// At the automatic quality a quadrilateral is interpolated unless the device enlarges twice or more
// and the view enlarges the picture less than twice as much again: decided by the view's scale
// whatever the picture's turn. Each case is drawn at quality -1 and must equal the same quadrilateral
// drawn at quality 1 (interpolated) or at quality 0 (nearest pixels).
TEST(PictureIntoPicture, AutomaticQualityInterpolatesByTheScaleAtEveryTurn)
{
    const PIC source = Noise(kPicTypeRGB, 8, 8, 77);
    struct Scales
    {
        double device;
        double view;
        bool smooth;
    };
    // A device that enlarges twice: only a view that enlarges more than twice again interpolates; a
    // device that enlarges less than twice always interpolates.
    const Scales scales[] = {{2.0, 2.5, true}, {2.0, 1.5, false}, {1.0, 1.5, true}};
    const double turns[] = {0.0, 30.0, 45.0, 90.0, 135.0, 180.0, 270.0, 300.0};
    for (const Scales& c : scales)
        for (const double degrees : turns) {
            SCOPED_TRACE(testing::Message()
                         << "device " << c.device << " view " << c.view << " turned " << degrees);
            const GSDrawingMatrix view = GSDrawingMatrix::MakeTranslation(-4.0, -4.0) *
                                         GSDrawingMatrix::MakeUniformScale(c.view) *
                                         GSDrawingMatrix::MakeRotation(degrees * M_PI / 180.0) *
                                         GSDrawingMatrix::MakeTranslation(100.0 / c.device, 100.0 / c.device);
            const GSDrawingMatrix device = GSDrawingMatrix::MakeUniformScale(c.device);
            GSFloatPoint corners[4] = {{0.0f, 0.0f}, {8.0f, 0.0f}, {8.0f, 8.0f}, {0.0f, 8.0f}};
            (view * device).TransformPoints(4, corners);
            auto draw = [&](std::int32_t quality) {
                PIC target = Filled(kPicTypeRGB, 200, 200, 255);
                auto drawing = MakePictureDrawing(&target, nullptr);
                drawing->DoSetDeviceMatrix(device, {0, 0, 200, 200});
                (void)drawing->DoSetClipRect(nullptr, nullptr);
                drawing->DoSetQuality(quality);
                drawing->DoSetMatrix(view);
                drawing->DoDrawPictureQuad({0, 0, 200, 200}, source, {0, 0, 8, 8}, corners, nullptr, 1.0f, 0);
                return target;
            };
            const PIC automatic = draw(-1), smooth = draw(1), nearest = draw(0);
            ASSERT_FALSE(SameRows(smooth, nearest));
            EXPECT_TRUE(SameRows(automatic, c.smooth ? smooth : nearest));
        }
}

// A picture enlarged twice onto four corners, nearest pixels: row k shows source row k / 2, through
// the projective mapping and through the linear walk (perspective switched off) alike. A walk that
// took each edge's corner source point on the first scanline half a line below the corner, moving
// on by increments of (10 - 0.0001) / 20, would run half a row behind: the first source row three
// rows high, the last one.
TEST(PictureIntoPicture, LinearWalkSamplesEachRowAtItsCentre)
{
    PIC source = Filled(kPicTypeGrey, 4, 10, 0);
    for (std::int32_t y = 0; y < 10; ++y)
        std::memset(source.GetWritableRow(y), 20 * (y + 1), 4);
    const GSFloatPoint corners[4] = {{2.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 20.0f}, {2.0f, 20.0f}};
    for (std::int16_t perspective : {1, 0}) {
        SCOPED_TRACE(perspective ? "projective" : "linear");
        PIC target = Filled(kPicTypeGrey, 12, 20, 255);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(0);
        drawing->DoSetPerspectiveMapping(perspective);
        drawing->DoDrawPictureQuad({0, 0, 12, 20}, source, {0, 0, 4, 10}, corners, nullptr, 1.0f, 0);
        for (std::int32_t k = 0; k < 20; ++k) {
            EXPECT_EQ(target.GetRow(k)[5], 20 * (k / 2 + 1)) << "row " << k;
        }
    }
}

// Through the drawing interface: a scaling matrix draws through the rectangle route, a turn through
// the quadrilateral route; both paint the picture.
TEST(PictureIntoPicture, DrawnThroughTheDrawingInterface)
{
    const PIC source = Noise(kPicTypeGrey, 8, 8, 4u);
    PIC viaMatrix = Filled(kPicTypeGrey, 32, 32, 255), direct = Filled(kPicTypeGrey, 32, 32, 255);
    {
        auto drawing = MakePictureDrawing(&viaMatrix, nullptr);
        drawing->DoSetQuality(0);
        drawing->DoSetMatrix(GSDrawingMatrix::MakeScale(3.0, 2.0));
        drawing->DoDrawPicture(source, nullptr, {1.0f, 2.0f, 8.0f, 8.0f}, nullptr, 1.0f);
    }
    {
        auto drawing = MakePictureDrawing(&direct, nullptr);
        drawing->DoSetQuality(0);
        drawing->DoDrawPictureRect({3, 4, 24, 16}, source, {0, 0, 8, 8}, nullptr, 1.0f, 0);
    }
    EXPECT_TRUE(SameRows(viaMatrix, direct));
    PIC turned = Filled(kPicTypeGrey, 32, 32, 255);
    auto drawing = MakePictureDrawing(&turned, nullptr);
    drawing->DoSetQuality(0);
    drawing->DoSetMatrix(GSDrawingMatrix::MakeRotationAroundCenter({8.0f, 8.0f, 16.0f, 16.0f}, 30.0f));
    drawing->DoDrawPicture(source, nullptr, {8.0f, 8.0f, 16.0f, 16.0f}, nullptr, 1.0f);
    EXPECT_NE(turned.GetRow(16)[16], 255);
    EXPECT_EQ(turned.GetRow(0)[0], 255);
}

// ==== picture operations that draw =====================================================================

// Scaled blends, a picture's rectangle painted through its mask and a picture rectangle drawn
// through a drawing all give what the drawing gives for the same rectangles, mask, mode and opacity.
TEST(PictureIntoPicture, PictureOperationsThatDrawScaled)
{
    const PIC source = Noise(kPicTypeRGB, 12, 9, 31u);
    PIC mask = Noise(kPicTypeGrey, 12, 9, 32u);
    PIC mask16;
    PIC::ToGreyOfDepth(mask, mask16, kPicDepth16, 2);
    ASSERT_FALSE(mask16.IsEmpty());
    auto drawn = [&](std::int32_t mode, float opacity, const PIC* m, const GSIntRect& from,
                     const GSIntRect& to) {
        PIC expected = Filled(kPicTypeRGB, 40, 40, 90);
        auto drawing = MakePictureDrawing(&expected, nullptr);
        drawing->DoSetROPMode(mode);
        drawing->DoDrawPictureRect(to, source, from, m, opacity, 0);
        return expected;
    };
    // Blends of rectangles of different sizes: with and without a mask (one of another depth,
    // brought to the source's), in two modes.
    for (std::int32_t mode : {1, 2}) {
        PIC blended = Filled(kPicTypeRGB, 40, 40, 90);
        const GSPixelRect from{1, 1, 10, 7}, to{3, 2, 31, 25};
        ASSERT_EQ(BlendPICRect(source, &from, blended, &to, mode, 0.7f, nullptr), 0);
        EXPECT_TRUE(SameRows(blended, drawn(mode, 0.7f, nullptr, from, to))) << mode;
        PIC masked = Filled(kPicTypeRGB, 40, 40, 90);
        ASSERT_EQ(BlendPICRect(source, &from, masked, &to, mode, 0.7f, &mask16), 0);
        EXPECT_TRUE(SameRows(masked, drawn(mode, 0.7f, &mask, from, to))) << mode;
        EXPECT_FALSE(SameRows(masked, blended));
    }
    // A picture's rectangle through its own mask into another picture's rectangle.
    PIC colour = source;
    GSPicture picture(&colour, &mask, true);
    PIC targetColour = Filled(kPicTypeRGB, 40, 40, 90);
    GSPicture target(&targetColour, nullptr, false);
    ASSERT_EQ(picture.PaintRectTo({0, 0, 12, 9}, target, {4, 4, 24, 18}, 0, true), 0);
    EXPECT_TRUE(SameRows(targetColour, drawn(1, 1.0f, &mask, {0, 0, 12, 9}, {4, 4, 24, 18})));
    // Through a drawing at opacity 128 / 255.
    PIC throughDrawing = Filled(kPicTypeRGB, 40, 40, 90);
    {
        auto drawing = MakePictureDrawing(&throughDrawing, nullptr);
        DrawRectToDrawing(picture, *drawing, {2, 2, 8, 6}, {0, 0, 40, 30}, true, 128);
    }
    EXPECT_TRUE(SameRows(throughDrawing, drawn(1, 128.0f / 255.0f, &mask, {2, 2, 8, 6}, {0, 0, 40, 30})));
}

// Colours through stretched masks take the mask pixels of one whole painting: one band, sixteen
// and a repaint in clipped pieces agree, reducing (near-integer and general) and enlarging; a
// reduction by 3 takes every third mask pixel from the first.
TEST(PictureIntoPicture, MasksStretchedAlikeInBandsAndPieces)
{
    const PIC mask = Noise(kPicTypeGrey, 1501, 1100, 41u);
    const GSIntRect destinations[] = {{0, 0, 500, 366}, {5, 3, 433, 517}, {-9, 0, 2300, 1700}};
    for (const GSIntRect& d : destinations) {
        PIC one = Filled(kPicTypeRGB, 600, 600, 255), many = Filled(kPicTypeRGB, 600, 600, 255);
        PIC pieces = Filled(kPicTypeRGB, 600, 600, 255);
        const GSColor colour(1, 10, 90, 200, 255, 0);
        {
            auto drawing = MakePictureDrawing(&one, nullptr);
            drawing->DoDrawMaskRect(d, &mask, {0, 0, 1501, 1100}, colour, 1.0f, 0);
        }
        {
            auto drawing = MakePictureDrawing(&many, nullptr);
            drawing->SetThreadPool(&BandTestPool());
            drawing->DoDrawMaskRect(d, &mask, {0, 0, 1501, 1100}, colour, 1.0f, 0);
            drawing->SetThreadPool(nullptr);
        }
        {
            auto drawing = MakePictureDrawing(&pieces, nullptr);
            const GSFloatRect clips[] = {{0, 0, 600, 101}, {0, 101, 600, 499}};
            for (const GSFloatRect& clip : clips) {
                (void)drawing->DoSetClipRect(nullptr, &clip);
                drawing->DoDrawMaskRect(d, &mask, {0, 0, 1501, 1100}, colour, 1.0f, 0);
            }
        }
        EXPECT_TRUE(SameRows(one, many)) << d.width;
        EXPECT_TRUE(SameRows(one, pieces)) << d.width;
    }
    // Every third mask pixel: full coverage where the mask is 255, none where it is 0.
    PIC stripes = Filled(kPicTypeGrey, 30, 3, 0);
    for (std::int32_t x = 0; x < 30; x += 3)
        for (std::int32_t y = 0; y < 3; ++y)
            stripes.GetWritableRow(y)[x] = 255;
    PIC target = Filled(kPicTypeGrey, 10, 1, 255);
    auto drawing = MakePictureDrawing(&target, nullptr);
    drawing->DoDrawMaskRect({0, 0, 10, 1}, &stripes, {0, 0, 30, 3}, GSColor::RGBBlack, 1.0f, 0);
    for (std::int32_t x = 0; x < 10; ++x)
        EXPECT_EQ(target.GetRow(0)[x], 0) << x;
}

// An image work that inverts the colour rows it is handed, pixel by pixel (a work of the colour
// pass).
class InvertingWork : public ImageWorkInterface
{
public:
    bool NeedsColorPass() const override { return true; }
    std::int32_t BeginRowProcessing(const GSPicture&, GSPicture& row) override
    {
        m_row = &row;
        return 0;
    }
    std::int32_t ProcessRow(const void*, GSTPoint<std::int32_t>, const GSTRect<std::int32_t>&,
                            std::int32_t count) override
    {
        std::uint8_t* p = m_row->GetColor()->GetWritableRow(0);
        for (std::int32_t i = 0; i < count * 3; ++i)
            p[i] = static_cast<std::uint8_t>(255 - p[i]);
        ++rows;
        return 0;
    }
    std::int32_t rows = 0;

private:
    GSPicture* m_row = nullptr;
};

// Image works change the target's own pixels inside the rectangle (or the turned rectangle) they
// are applied to, and nothing outside it.
TEST(PictureIntoPicture, ImageWorksChangeTheTargetInsideTheirArea)
{
    for (bool turned : {false, true}) {
        PIC target = Noise(kPicTypeRGB, 40, 40, 51u);
        const PIC before = Noise(kPicTypeRGB, 40, 40, 51u);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(0);
        if (turned)
            drawing->DoSetMatrix(
                GSDrawingMatrix::MakeRotationAroundCenter({10.0f, 10.0f, 20.0f, 20.0f}, 20.0f));
        auto* work = new InvertingWork();
        work->Retain();
        drawing->DoApplyImageWork(nullptr, nullptr, {10.0f, 10.0f, 20.0f, 20.0f}, work);
        EXPECT_GT(work->rows, 0) << turned;
        for (std::int32_t y : {0, 20, 39})
            for (std::int32_t x : {0, 20, 39}) {
                const std::vector<std::uint8_t> was = PixelAt(before, x, y), now = PixelAt(target, x, y);
                if (x == 20 && y == 20) {
                    for (std::size_t c = 0; c < 3; ++c)
                        EXPECT_EQ(now[c], 255 - was[c]) << turned;
                } else {
                    EXPECT_EQ(now, was) << turned << " " << x << "," << y;
                }
            }
        work->Release();
    }
}

// A bitmap drawn into a colour picture paints its set bits black and its clear bits white; a
// picture drawn into a mask picture alone writes the source's alpha there.
TEST(PictureIntoPicture, BitmapsIntoColourAndPicturesIntoMasksAlone)
{
    PIC bits = Filled(kPicTypeBitmap, 4, 2, 255);
    bits.GetWritableRow(0)[0] = 0xA0; // set bits at 0 and 2 of the first row
    bits.GetWritableRow(1)[0] = 0x00;
    for (std::int32_t quality : {0, 1}) {
        PIC target = Filled(kPicTypeRGB, 8, 4, 128);
        auto drawing = MakePictureDrawing(&target, nullptr);
        drawing->DoSetQuality(quality);
        drawing->DoDrawPictureRect({0, 0, 8, 4}, bits, {0, 0, 4, 2}, nullptr, 1.0f, 0);
        const std::uint8_t* row = target.GetRow(1);
        EXPECT_EQ(row[0], 0) << quality;
        EXPECT_EQ(row[1 * 3], 0) << quality;
        EXPECT_EQ(row[2 * 3], 255) << quality;
        EXPECT_EQ(row[4 * 3], 0) << quality;
        EXPECT_EQ(target.GetRow(3)[0], 255) << quality;
    }
    const PIC source = Filled(kPicTypeGrey, 4, 4, 10);
    PIC alpha = Filled(kPicTypeGrey, 4, 4, 0);
    for (std::int32_t y = 0; y < 4; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            alpha.GetWritableRow(y)[x] = static_cast<std::uint8_t>(x * 85);
    for (std::int32_t depth : {0, kPicDepth16}) {
        PIC mask = Filled(kPicTypeGrey | depth, 8, 8, 0);
        auto drawing = MakePictureDrawing(nullptr, &mask);
        drawing->DoSetROPMode(0);
        drawing->DoDrawPictureRect({0, 0, 8, 8}, source, {0, 0, 4, 4}, &alpha, 1.0f, 4);
        float values[8];
        ConvertPixelRow(kPicTypeGrey | depth, mask.GetRow(5), kPicTypeGrey | kPicDepthFloat, values, 8, 0, -1,
                        -1, nullptr);
        for (std::int32_t x = 0; x < 8; ++x)
            EXPECT_NEAR(values[x], (x / 2) * 85 / 255.0f, 0.01f) << depth << " " << x;
    }
}

// The rectangle route takes every placement that does not enlarge the picture in either
// direction, and placements without a picture (image works); enlargements at the smooth qualities
// go through the four-point route.
TEST(PictureIntoPicture, RectangleRouteUnlessEnlarged)
{
    const PIC picture = Filled(kPicTypeRGB, 20, 10, 0);
    const PIC none;
    struct Case
    {
        const PIC* picture;
        GSIntRect device;
        std::int32_t quality;
        std::int16_t expected;
    } cases[] = {
        {&picture, {0, 0, 20, 10}, -1, 1}, {&picture, {0, 0, 10, 5}, -1, 1},
        {&picture, {0, 0, 10, 20}, -1, 0}, {&picture, {0, 0, 40, 5}, 1, 0},
        {&picture, {0, 0, 40, 20}, 0, 1},  {&none, {0, 0, 20, 10}, -1, 1},
        {&none, {0, 0, 1, 1}, 1, 1},
    };
    PIC target = Filled(kPicTypeRGB, 8, 8, 0);
    auto drawing = MakePictureDrawing(&target, nullptr);
    for (const Case& c : cases) {
        drawing->DoSetQuality(c.quality);
        const GSIntRect source = c.picture->IsEmpty() ? GSIntRect{0, 0, 1, 1} : GSIntRect{0, 0, 20, 10};
        EXPECT_EQ(drawing->CanBlitAxisAligned(*c.picture, {0.0f, 0.0f}, source, c.device), c.expected)
            << c.device.width << "x" << c.device.height << " quality " << c.quality;
    }
}

// The weighted block means at 16 bits (weights as fractions of full scale, the mask mean stored as
// floor(fraction x 65535.9)) and in float (the weights themselves) equal the plain 1:1 drawing of
// the reduced pixels through the reduced mask.
TEST(PictureIntoPicture, MaskWeighsTheBlockMeansAtDeepSamples)
{
    for (std::int32_t depth : {kPicDepth16, kPicDepthFloat}) {
        const PIC source = Noise(kPicTypeGrey | depth, 6, 6, 61u);
        const PIC mask = Noise(kPicTypeGrey | depth, 6, 6, 62u);
        PIC reduced = Filled(kPicTypeGrey | depth, 2, 2, 0),
            reducedMask = Filled(kPicTypeGrey | depth, 2, 2, 0);
        auto value = [&](const PIC& p, std::int32_t x, std::int32_t y) -> double {
            if (depth == kPicDepthFloat) {
                float v;
                std::memcpy(&v, p.GetRow(y) + x * 4, 4);
                return v;
            }
            std::uint16_t v;
            std::memcpy(&v, p.GetRow(y) + x * 2, 2);
            return v;
        };
        auto store = [&](PIC& p, std::int32_t x, std::int32_t y, double v) {
            if (depth == kPicDepthFloat) {
                const float f = static_cast<float>(v);
                std::memcpy(p.GetWritableRow(y) + x * 4, &f, 4);
            } else {
                const auto w = static_cast<std::uint16_t>(v);
                std::memcpy(p.GetWritableRow(y) + x * 2, &w, 2);
            }
        };
        for (std::int32_t by = 0; by < 2; ++by)
            for (std::int32_t bx = 0; bx < 2; ++bx) {
                double sum = 0.0, total = 0.0;
                for (std::int32_t y = by * 3; y < by * 3 + 3; ++y)
                    for (std::int32_t x = bx * 3; x < bx * 3 + 3; ++x) {
                        const double w =
                            depth == kPicDepth16 ? value(mask, x, y) / 65535.0 : value(mask, x, y);
                        sum += w;
                        total += value(source, x, y) * w;
                    }
                if (depth == kPicDepth16) {
                    store(reduced, bx, by, sum > 0 ? std::trunc(total / sum) : 0.0);
                    store(reducedMask, bx, by, std::floor(sum / 9.0 * 65535.9));
                } else {
                    store(reduced, bx, by, sum != 0 ? total / sum : total);
                    store(reducedMask, bx, by, sum / 9.0);
                }
            }
        PIC drawn = Filled(kPicTypeGrey | depth, 4, 4, 200),
            expected = Filled(kPicTypeGrey | depth, 4, 4, 200);
        {
            auto drawing = MakePictureDrawing(&drawn, nullptr);
            drawing->DoSetQuality(1);
            drawing->DoDrawPictureRect({1, 1, 2, 2}, source, {0, 0, 6, 6}, &mask, 1.0f, 0);
        }
        {
            auto drawing = MakePictureDrawing(&expected, nullptr);
            drawing->DoDrawPictureRect({1, 1, 2, 2}, reduced, {0, 0, 2, 2}, &reducedMask, 1.0f, 0);
        }
        EXPECT_TRUE(SameRows(drawn, expected)) << depth;
    }
}

// CMYK pictures drawn into grey and RGB pictures are converted to RGB on the way: black ink
// paints black, no ink white, cyan ink mostly takes the red away.
TEST(PictureIntoPicture, CMYKPicturesIntoRGBAndGrey)
{
    PIC cmyk = Filled(kPicTypeCMYK, 3, 1, 0);
    std::uint8_t* p = cmyk.GetWritableRow(0);
    const std::uint8_t inks[12] = {0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0};
    std::memcpy(p, inks, 12);
    for (bool sixteen : {false, true}) {
        PIC rgb = Filled(kPicTypeRGB | (sixteen ? kPicDepth16 : 0), 6, 2, 128);
        PIC grey = Filled(kPicTypeGrey, 6, 2, 128);
        for (PIC* target : {&rgb, &grey}) {
            auto drawing = MakePictureDrawing(target, nullptr);
            drawing->DoDrawPictureRect({0, 0, 6, 2}, cmyk, {0, 0, 3, 1}, nullptr, 1.0f, 0);
        }
        std::uint8_t row[18];
        ConvertPixelRow(rgb.GetType(), rgb.GetRow(1), kPicTypeRGB, row, 6, 0, -1, -1, nullptr);
        EXPECT_LT(row[0] + row[1] + row[2], 90) << sixteen;
        EXPECT_GT(row[6], 240) << sixteen;
        EXPECT_LT(row[12], 100) << sixteen;
        EXPECT_GT(row[13], 120) << sixteen;
        EXPECT_LT(grey.GetRow(0)[0], 40);
        EXPECT_GT(grey.GetRow(0)[2], 240);
    }
}

} // namespace

// Interpolated pictures drawn opaque without clip, mask or conversion are sampled straight into the
// target rows; the same drawing through a clip that hides nothing of them blends each sampled row
// in from a row buffer. Both give the same pixels, leave the background beside the spans alone and
// agree from one band and from sixteen: enlarged like a full-screen view, reduced, turned, and
// reaching past the target's edges, on grey, RGB and Lab targets.
TEST(PictureIntoPicture, OpaqueInterpolatedRowsWrittenInPlaceMatchTheBlendedRows)
{
    const struct
    {
        const char* name;
        GSFloatPoint corners[4];
    } cases[] = {
        {"enlarged", {{3.3f, 2.6f}, {93.7f, 2.6f}, {93.7f, 68.2f}, {3.3f, 68.2f}}},
        {"reduced", {{10.5f, 9.0f}, {31.0f, 9.0f}, {31.0f, 24.5f}, {10.5f, 24.5f}}},
        {"turned", {{50.0f, 1.0f}, {95.0f, 30.0f}, {60.0f, 69.0f}, {8.0f, 40.0f}}},
        {"past the edges", {{-20.0f, -15.0f}, {120.0f, -15.0f}, {120.0f, 90.0f}, {-20.0f, 90.0f}}},
    };
    // A clip path well beyond the target: full coverage everywhere, but every row goes through it.
    GSDrawingPath<float> hidesNothing;
    ASSERT_EQ(hidesNothing.MoveTo({-50.0f, -50.0f}), 0);
    ASSERT_EQ(hidesNothing.AppendLineTo({200.0f, -50.0f}), 0);
    ASSERT_EQ(hidesNothing.AppendLineTo({200.0f, 150.0f}), 0);
    ASSERT_EQ(hidesNothing.AppendLineTo({-50.0f, 150.0f}), 0);
    for (const std::int32_t type : {kPicTypeGrey, kPicTypeRGB, kPicTypeLab}) {
        const PIC source = Noise(type, 40, 30, 77);
        const PIC background = Noise(type, 100, 72, 78);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(type));
            PIC inPlace = background, banded = background, blended = background;
            for (PIC* target : {&inPlace, &banded, &blended}) {
                auto drawing = MakePictureDrawing(target, nullptr);
                if (target == &banded)
                    drawing->SetThreadPool(&BandTestPool());
                if (target == &blended)
                    drawing->GetClipStack().PushPath(GSDrawingMatrix(), hidesNothing, 0, 0);
                drawing->DoSetQuality(1);
                drawing->DoDrawPictureQuad({0, 0, 100, 72}, source, {0, 0, 40, 30}, c.corners, nullptr, 1.0f,
                                           0);
                drawing->SetThreadPool(nullptr);
            }
            EXPECT_TRUE(SameRows(inPlace, blended));
            EXPECT_TRUE(SameRows(inPlace, banded));
            EXPECT_FALSE(SameRows(inPlace, background));
        }
    }
}

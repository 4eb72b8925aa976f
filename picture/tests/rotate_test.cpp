// Picture flips, quarter turns and rotation: row reversal, mirrors and quarter turns of every
// type code and depth (bitmaps at bit level), right angles done exactly, nearest-neighbour
// rotation by any angle against the exact centre-to-centre map, backgrounds, masks, sharing, and
// the mirroring of large pictures.

#include "colour/value/GSColor.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"
#include "picture/geometry/PICRotation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// ---- helpers -------------------------------------------------------------------------------------

std::vector<std::int32_t> AllTypes()
{
    // Thirteen colour models at four depth codes, plus the four codes that stand alone, make 56
    // entries, so every test that walks this list repeats its work 56 times.
    std::vector<std::int32_t> types{kPicTypeBitmap, kPicTypeScreen8, kPicTypeScreen24, kPicTypeScreen32};
    for (std::int32_t model : {0, 1, 2, 8, 9, 10, 11, 12, 14, 16, 17, 20, 31})
        for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat, kPicDepthDouble})
            types.push_back(model | depth);
    return types;
}

std::size_t PixelBytes(std::int32_t type)
{
    // The size_t result makes x * p in SamePixel a size_t product, so x must not be negative
    // there.
    return static_cast<std::size_t>(BytesPerPixelOfType(type));
}

bool BitAt(const PIC& pic, std::int32_t x, std::int32_t y)
{
    // The leftmost pixel sits in the highest bit of its byte. For x = 10 the byte is 10 >> 3 = 1
    // and the mask is 0x80 >> 2 = 0x20.
    return (pic.GetRow(y)[x >> 3] & (0x80 >> (x & 7))) != 0;
}

// Distinct bytes in every pixel (random bits for bitmaps).
PIC Patterned(std::int32_t type, std::int32_t w, std::int32_t h, std::uint32_t seed = 1)
{
    PIC pic;
    // A fatal ASSERT needs a function returning void, so a helper that returns a picture has to
    // use EXPECT, and it carries on after a failure.
    EXPECT_EQ(pic.Create(type, GSPixelPoint{w, h}, 0, 0), 0);
    // The generator is seeded afresh on each call: equal type, size and seed give the same
    // picture, and a different seed gives a mask unlike its picture.
    std::mt19937 rng(seed);
    const std::int64_t bytes = pic.GetPackedRowBytes();
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        for (std::int64_t i = 0; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(rng());
    }
    return pic;
}

// Pixel (x, y) of a equals pixel (sx, sy) of b, byte for byte (bit for bitmaps).
bool SamePixel(const PIC& a, std::int32_t x, std::int32_t y, const PIC& b, std::int32_t sx, std::int32_t sy)
{
    // Bitmap pixels are smaller than a byte and have no byte offset, so they must branch off
    // before PixelBytes is used. Only the type of a is looked at; b has to be of the same type.
    if (a.GetType() == kPicTypeBitmap)
        return BitAt(a, x, y) == BitAt(b, sx, sy);
    const std::size_t p = PixelBytes(a.GetType());
    // Bytes are compared rather than sample values, because random bytes in a float or double
    // sample may form a NaN, which does not equal even itself.
    return std::memcmp(a.GetRow(y) + x * p, b.GetRow(sy) + sx * p, p) == 0;
}

// Result(X, Y) must be source(map(X, Y)) for every pixel.
template <class Map> void ExpectMapped(const PIC& result, const PIC& source, Map map)
{
    // The extent comes from the result alone, so an empty result would pass without one
    // comparison. That is why the quarter-turn tests assert the size before they come here.
    for (std::int32_t Y = 0; Y < result.GetHeight(); ++Y)
        for (std::int32_t X = 0; X < result.GetWidth(); ++X) {
            // The map runs backwards, from a result pixel to the source pixel it came from. It
            // must stay inside the source, since SamePixel checks no bounds.
            auto [sx, sy] = map(X, Y);
            // A failed ASSERT leaves this helper but not the test that called it, so each call
            // reports at most its first wrong pixel.
            ASSERT_TRUE(SamePixel(result, X, Y, source, sx, sy))
                << "type " << result.GetType() << " at " << X << "," << Y;
        }
}

// ---- row reversal --------------------------------------------------------------------------------

TEST(ReverseRows, PixelsTurnRoundSamplesKeepTheirOrder)
{
    // Here n is the number of samples in a pixel and count the number of pixels. Counts of 0 and 1
    // must leave the row as it was, and odd counts have a middle pixel that stays in place.
    for (std::int32_t n : {1, 2, 3, 4, 5, 7}) {
        for (std::int32_t count : {0, 1, 2, 3, 8, 13}) {
            std::vector<std::uint32_t> row32(static_cast<std::size_t>(count * n));
            for (std::size_t i = 0; i < row32.size(); ++i)
                row32[i] = static_cast<std::uint32_t>(i * 2654435761u);
            std::vector<std::uint16_t> row16(row32.begin(), row32.end());
            std::vector<std::uint8_t> row8(row32.begin(), row32.end());
            // The reversal works in place, so the expected order has to be saved first.
            const auto original32 = row32;
            const auto original16 = row16;
            const auto original8 = row8;
            ReverseRow32(row32.data(), count, n);
            ReverseRow16(row16.data(), count, n);
            ReverseRow8(row8.data(), count, n);
            for (std::int32_t p = 0; p < count; ++p)
                for (std::int32_t s = 0; s < n; ++s) {
                    const std::size_t to = static_cast<std::size_t>(p * n + s);
                    // Pixels trade places while the sample index s stays. With n = 3 and count =
                    // 8, sample 1 of pixel 0 (index 1) must come from index 7 * 3 + 1 = 22.
                    const std::size_t from = static_cast<std::size_t>((count - 1 - p) * n + s);
                    ASSERT_EQ(row32[to], original32[from]) << n << " " << count;
                    ASSERT_EQ(row16[to], original16[from]) << n << " " << count;
                    ASSERT_EQ(row8[to], original8[from]) << n << " " << count;
                }
        }
    }
}

// ---- flips ---------------------------------------------------------------------------------------

TEST(PictureFlip, BothAxesForEveryType)
{
    for (std::int32_t type : AllTypes()) {
        // For bitmaps, widths 13 and 17 end in a partly used byte and 8 fills its byte exactly.
        // The other two sizes are a single column and a single row, where one of the flips has
        // nothing to move.
        for (auto size : {std::pair{13, 5}, std::pair{8, 4}, std::pair{1, 3}, std::pair{17, 1}}) {
            const std::int32_t w = size.first;
            const std::int32_t h = size.second;
            // Failures are raised inside ExpectMapped, which knows neither the picture size nor
            // the caller's loop, so the trace supplies them.
            SCOPED_TRACE("type " + std::to_string(type) + " size " + std::to_string(w) + "x" +
                         std::to_string(h));
            const PIC source = Patterned(type, w, h);
            PIC across(source);
            // Argument 0 mirrors left to right and 1 top to bottom. At width 13, result column 0
            // must hold source column 12.
            ASSERT_EQ(across.Flip(0), 0);
            ExpectMapped(across, source, [&](std::int32_t x, std::int32_t y) {
                return std::pair{w - 1 - x, y};
            });
            // This starts from the source again and not from the first result, so a fault in one
            // axis cannot hide or cause one in the other.
            PIC down(source);
            ASSERT_EQ(down.Flip(1), 0);
            ExpectMapped(down, source, [&](std::int32_t x, std::int32_t y) {
                return std::pair{x, h - 1 - y};
            });
        }
    }
}

// Thirteen pixels fill one byte and five bits, so reversing bytes and bits alone would bring the
// three spare bits to the front of the row. The pixels must be realigned and the spare bits left
// in place.
TEST(PictureFlip, BitmapKeepsTheBitsAfterItsWidth)
{
    PIC bitmap;
    ASSERT_EQ(bitmap.Create(kPicTypeBitmap, GSPixelPoint{13, 1}, 0, 0), 0);
    std::uint8_t* row = bitmap.GetWritableRow(0);
    row[0] = 0b11000000;
    row[1] = 0b00001111; // pixel 12 set, bits 13..15 beyond the width set
    ASSERT_EQ(bitmap.Flip(0), 0);
    // Old pixel 12 arrives at pixel 0, while old pixels 0 and 1 arrive at 12 and 11.
    EXPECT_EQ(bitmap.GetRow(0)[0], 0b10000000);
    EXPECT_EQ(bitmap.GetRow(0)[1], 0b00011111); // pixels 11 and 12 set, the three spare bits kept
}

TEST(PictureFlip, SharedPicturesAndInPlaceMirrors)
{
    const PIC source = Patterned(kPicTypeRGB, 9, 6);
    PIC a(source);
    PIC b(source);
    ASSERT_EQ(a.Flip(0), 0);
    // Only the flipped handle changes.
    EXPECT_TRUE(SamePixel(b, 0, 0, source, 0, 0));
    EXPECT_TRUE(SamePixel(a, 0, 0, source, 8, 0));
    // The flip gave a pixels of its own; b still refers to the store it was copied from.
    EXPECT_NE(a.GetStore(), b.GetStore());
    // Without unsharing every handle on the pixels sees the mirror.
    ASSERT_EQ(b.Mirror(1, 0), 0);
    EXPECT_EQ(b.GetStore(), source.GetStore());
    // The source now has its rows reversed and a has its columns reversed. Both pixels are
    // therefore the original (0, 5): source row 0 shows row 5, and column 8 of a shows column 0.
    EXPECT_TRUE(SamePixel(source, 0, 0, a, 8, 5));
    // A second mirror along the same axis puts the rows back in their first order.
    ASSERT_EQ(b.Mirror(1, 0), 0);

    // One row across, one column down: unchanged.
    PIC row = Patterned(kPicTypeGrey, 7, 1);
    PIC rowCopy;
    ASSERT_EQ(rowCopy.CopyFrom(row), 0);
    ASSERT_EQ(row.Flip(1), 0);
    ExpectMapped(row, rowCopy, [](std::int32_t x, std::int32_t y) { return std::pair{x, y}; });
    PIC column = Patterned(kPicTypeGrey, 1, 7);
    PIC columnCopy;
    EXPECT_EQ(columnCopy.CopyFrom(column), 0);
    ASSERT_EQ(column.Flip(0), 0);
    ExpectMapped(column, columnCopy, [](std::int32_t x, std::int32_t y) { return std::pair{x, y}; });

    // Having no pixels counts as success, not as an error.
    PIC empty;
    EXPECT_EQ(empty.Flip(0), 0);
}

// ---- quarter turns and right angles --------------------------------------------------------------

TEST(PictureQuarterTurn, EveryTypeTurnsCounterClockwise)
{
    for (std::int32_t type : AllTypes()) {
        // Widths and heights trade roles in a quarter turn, so both need awkward bitmap sizes: 70
        // leaves 6 bits after whole bytes and 66 leaves 2.
        for (auto size : {std::pair{13, 5}, std::pair{3, 17}, std::pair{70, 66}}) {
            const std::int32_t w = size.first;
            const std::int32_t h = size.second;
            SCOPED_TRACE("type " + std::to_string(type) + " size " + std::to_string(w) + "x" +
                         std::to_string(h));
            const PIC source = Patterned(type, w, h);
            PIC turned = source.QuarterTurn();
            ASSERT_EQ(turned.GetSize(), (GSPixelPoint{h, w}));
            EXPECT_EQ(turned.GetType(), type);
            // At 13 x 5 the result is 5 x 13. Its top left pixel reads source (12, 0), the top
            // right corner, and its bottom left pixel (0, 12) reads source (0, 0), which makes the
            // turn counterclockwise.
            ExpectMapped(turned, source, [&](std::int32_t X, std::int32_t Y) {
                return std::pair{w - 1 - Y, X};
            });
        }
    }
    PIC empty;
    EXPECT_TRUE(empty.QuarterTurn().IsEmpty());
}

TEST(PictureRotate, RightAnglesAreExact)
{
    const std::int32_t w = 11;
    const std::int32_t h = 6;
    // These three maps lead from result to source for one, two and three counterclockwise
    // quarters. In the last, result (0, 0) reads source (0, 5), the bottom left corner, as a
    // single clockwise quarter would.
    auto quarter = [&](std::int32_t X, std::int32_t Y) { return std::pair{w - 1 - Y, X}; };
    auto half = [&](std::int32_t X, std::int32_t Y) { return std::pair{w - 1 - X, h - 1 - Y}; };
    auto threeQuarters = [&](std::int32_t X, std::int32_t Y) { return std::pair{Y, h - 1 - X}; };
    // The turns are quarters counted modulo 4: -pi/2 is -1 and gives 3, 7 * pi / 2 gives 7 mod 4 =
    // 3, and -3 * pi is -6 and gives 2. Angles a few millionths off a right angle must still be
    // treated as exact.
    const struct
    {
        double angle;
        int turns;
    } cases[] = {{kPi / 2, 1},     {kPi / 2 + 4e-6, 1}, {kPi, 2},      {3 * kPi / 2, 3},       {-kPi / 2, 3},
                 {7 * kPi / 2, 3}, {kPi - 3e-6, 2},     {-3 * kPi, 2}, {5 * kPi / 2 - 1e-6, 1}};
    for (std::int32_t type : {kPicTypeRGB, kPicTypeGrey | kPicDepth16, kPicTypeCMYK | kPicDepthFloat,
                              kPicTypeBitmap, 20 | kPicDepthFloat}) {
        const PIC source = Patterned(type, w, h);
        for (const auto& c : cases) {
            // Both settings must give the same bytes, so a right angle has to move pixels and not
            // filter them, even when interpolation is asked for.
            for (std::int16_t interpolate : {0, 1}) {
                SCOPED_TRACE("type " + std::to_string(type) + " angle " + std::to_string(c.angle));
                PIC result;
                ASSERT_EQ(source.Rotate(result, c.angle, interpolate, 0, GSColor::White, 1, nullptr, 0.0), 0);
                if (c.turns == 2) {
                    ASSERT_EQ(result.GetSize(), source.GetSize());
                    ExpectMapped(result, source, half);
                } else {
                    ASSERT_EQ(result.GetSize(), (GSPixelPoint{h, w}));
                    // The two lambdas have different types, which the conditional operator cannot
                    // unite. Wrapping both in std::function gives them one common type.
                    ExpectMapped(result, source,
                                 c.turns == 1 ? std::function(quarter) : std::function(threeQuarters));
                }
            }
        }
    }
}

TEST(PictureRotate, WholeTurnsShareThePixels)
{
    const PIC source = Patterned(kPicTypeRGB, 5, 4);
    const PIC mask = Patterned(kPicTypeGrey, 5, 4, 2);
    for (double angle : {0.0, 2 * kPi, -4 * kPi, 2 * kPi + 5e-6, 1e-6}) {
        for (std::int16_t interpolate : {0, 1}) {
            PIC result;
            PIC resultMask;
            ASSERT_EQ(source.RotateWithMask(&mask, result, &resultMask, angle, interpolate, 0, GSColor::White,
                                            0, nullptr, 0.0),
                      0);
            // Comparing the stores proves more than comparing pixels would: the result refers to
            // the very same pixels and nothing was copied. The mask must be handed on in the same
            // way.
            EXPECT_EQ(result.GetStore(), source.GetStore()) << angle;
            EXPECT_EQ(resultMask.GetStore(), mask.GetStore()) << angle;
        }
    }
    PIC result;
    // Whole turns of huge angles are removed at once (no loop that never ends).
    ASSERT_EQ(source.Rotate(result, 1e18 * kPi, 0, 0, GSColor::White, 1, nullptr, 0.0), 0);
    // Near 3e18 neighbouring doubles lie 512 apart, far more than a turn, so the angle left over
    // means nothing. The test therefore asks for success and some pixels, not for particular ones.
    EXPECT_FALSE(result.IsEmpty());
    // NaN and infinity have no remainder after whole turns are removed, so the call must report 1,
    // here with interpolation off and then on.
    EXPECT_EQ(
        source.Rotate(result, std::numeric_limits<double>::quiet_NaN(), 0, 0, GSColor::White, 1, nullptr, 0),
        1);
    EXPECT_EQ(
        source.Rotate(result, std::numeric_limits<double>::infinity(), 1, 0, GSColor::White, 1, nullptr, 0),
        1);
}

// ---- nearest-neighbour rotation ------------------------------------------------------------------

// A 16-bit grey picture whose samples name their own position (0 stays for the background).
PIC PositionPicture(std::int32_t w, std::int32_t h)
{
    PIC pic;
    EXPECT_EQ(pic.Create(kPicTypeGrey | kPicDepth16, GSPixelPoint{w, h}, 0, 0), 0);
    for (std::int32_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(pic.GetWritableRow(y));
        // With w = 61, pixel (3, 2) holds 2 * 61 + 3 + 1 = 126. The product w * h must not exceed
        // 65535 or samples would wrap and repeat; 61 x 47 reaches 2867.
        for (std::int32_t x = 0; x < w; ++x)
            row[x] = static_cast<std::uint16_t>(y * w + x + 1);
    }
    return pic;
}

TEST(PictureRotateNearest, FollowsTheCentreToCentreMap)
{
    const std::int32_t w = 61;
    const std::int32_t h = 47;
    const PIC source = PositionPicture(w, h);
    // The angles cover all four quadrants, a negative turn and one that is almost none.
    for (double angle : {0.3, 1.0, 2.0, 2.9, 4.0, 5.5, 6.2, -0.7, 0.001}) {
        SCOPED_TRACE(angle);
        PIC result;
        // A black background is written as 0, the one value PositionPicture leaves free, so
        // uncovered pixels can be told from source pixels.
        ASSERT_EQ(source.RotateNearest(result, angle, 0, GSColor::Black), 0);
        const double s = std::sin(angle);
        const double c = std::cos(angle);
        // The result is the box around the turned rectangle, rounded to whole pixels. At 0.3 the
        // width is 47 * 0.2955 + 61 * 0.9553 = 72.16, and floor(72.65) gives 72; the height 62.93
        // becomes 63.
        const std::int32_t W =
            static_cast<std::int32_t>(std::floor(h * std::fabs(s) + w * std::fabs(c) + 0.49));
        const std::int32_t H =
            static_cast<std::int32_t>(std::floor(w * std::fabs(s) + h * std::fabs(c) + 0.49));
        ASSERT_EQ(result.GetSize(), (GSPixelPoint{W, H}));
        std::int32_t inside = 0;
        for (std::int32_t Y = 0; Y < H; ++Y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(result.GetRow(Y));
            for (std::int32_t X = 0; X < W; ++X) {
                // Clockwise turn about the centres.
                const double dX = X - (W - 1) * 0.5;
                const double dY = Y - (H - 1) * 0.5;
                // RotateNearest turns the opposite way from Rotate. At pi/2 this map gives sx = dY
                // and sy = -dX about the centres, which is the three-quarter map of
                // RightAnglesAreExact.
                const double sx = dX * c + dY * s + (w - 1) * 0.5;
                const double sy = -dX * s + dY * c + (h - 1) * 0.5;
                if (row[X] == 0) {
                    // Background only where the map leaves the picture (within a pixel).
                    EXPECT_FALSE(sx > 1.001 && sx < w - 2.001 && sy > 1.001 && sy < h - 2.001)
                        << X << "," << Y;
                    continue;
                }
                ++inside;
                // This undoes the numbering of PositionPicture: 126 becomes 125 % 61 = 3 and 125 /
                // 61 = 2.
                const std::int32_t px = (row[X] - 1) % w;
                const std::int32_t py = (row[X] - 1) / w;
                // One pixel of error is allowed for cutting or rounding to a whole position, and
                // the extra 0.001 absorbs small arithmetic differences.
                EXPECT_LT(std::fabs(px - sx), 1.001) << X << "," << Y;
                EXPECT_LT(std::fabs(py - sy), 1.001) << X << "," << Y;
            }
        }
        // A turn keeps the area, so about 61 * 47 = 2867 result pixels should carry source
        // samples; more than 2580 must.
        EXPECT_GT(inside, w * h * 9 / 10);
    }
}

TEST(PictureRotateNearest, WorkedStartAndAngleZero)
{
    // Angle 0.001 on 3 x 3: the start -0.0009995 is cut towards zero and the fraction carries on.
    const PIC source = PositionPicture(3, 3);
    PIC result;
    ASSERT_EQ(source.RotateNearest(result, 0.001, 0, GSColor::Black), 0);
    ASSERT_EQ(result.GetSize(), (GSPixelPoint{3, 3}));
    const auto* row = reinterpret_cast<const std::uint16_t*>(result.GetRow(0));
    // Along this row the source column starts at -0.0009995 and grows by cos(0.001), giving about
    // 0.999 and 1.999. Cut towards zero these are columns 0, 0 and 1, whose samples are 1, 1 and
    // 2; rounding to nearest would give 1, 2 and 3.
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 1);
    EXPECT_EQ(row[2], 2);

    // Angle 0 copies pixel for pixel, for bitmaps too.
    for (std::int32_t type : {kPicTypeBitmap, kPicTypeRGB, kPicTypeCMYK | kPicDepth16, 31 | kPicDepthFloat}) {
        const PIC pic = Patterned(type, 14, 9);
        PIC copy;
        ASSERT_EQ(pic.RotateNearest(copy, 0.0, 0, GSColor::White), 0);
        ASSERT_EQ(copy.GetSize(), pic.GetSize());
        ExpectMapped(copy, pic, [](std::int32_t x, std::int32_t y) { return std::pair{x, y}; });
    }
}

TEST(PictureRotate, BitmapsGoThroughTheNearestRotation)
{
    // A 10 x 4 bitmap turned by pi/2 becomes 4 x 10, the exact quarter turn.
    const PIC bitmap = Patterned(kPicTypeBitmap, 10, 4, 7);
    PIC result;
    // Interpolation is asked for here, yet the bits must still come out as an exact quarter turn.
    ASSERT_EQ(bitmap.Rotate(result, kPi / 2, 1, 0, GSColor::White, 1, nullptr, 0.0), 0);
    ASSERT_EQ(result.GetSize(), (GSPixelPoint{4, 10}));
    ExpectMapped(result, bitmap, [](std::int32_t X, std::int32_t Y) { return std::pair{9 - Y, X}; });

    // Uncovered bits: set for a black background, clear for white.
    PIC black;
    PIC white;
    const PIC blank = [] {
        PIC p;
        EXPECT_EQ(p.Create(kPicTypeBitmap, GSPixelPoint{20, 20}, 0, 1), 0);
        return p;
    }();
    ASSERT_EQ(blank.Rotate(black, 0.5, 0, 0, GSColor::Black, 1, nullptr, 0.0), 0);
    ASSERT_EQ(blank.Rotate(white, 0.5, 0, 0, GSColor::White, 1, nullptr, 0.0), 0);
    // The corner of the enlarged result lies outside the turned square and so shows the
    // background, while the centre checked below must still show the blank source.
    EXPECT_TRUE(BitAt(black, 0, 0));
    EXPECT_FALSE(BitAt(white, 0, 0));
    EXPECT_FALSE(BitAt(black, black.GetWidth() / 2, black.GetHeight() / 2));
}

TEST(PictureRotate, BackgroundAndMask)
{
    PIC source;
    ASSERT_EQ(source.Create(kPicTypeRGB, GSPixelPoint{40, 30}, 0, 0), 0);
    // A flat level makes the centre check hold for both rotations, because filtering equal samples
    // gives the same 100 again.
    ASSERT_EQ(source.FillWithLevel(100), 0);
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, GSPixelPoint{40, 30}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(255), 0);
    GSColor red;
    // The temporary array lives until the end of this full expression, so its pointer is valid
    // during the call but must not be used afterwards.
    ASSERT_EQ(red.SetComponentsFromFloats(-1, 3, std::array<float, 3>{1.0f, 0.0f, 0.0f}.data()), 0);
    for (std::int16_t interpolate : {0, 1}) {
        PIC result;
        PIC resultMask;
        ASSERT_EQ(
            source.RotateWithMask(&mask, result, &resultMask, 0.6, interpolate, 0, red, 0, nullptr, 0.0), 0);
        ASSERT_EQ(resultMask.GetSize(), result.GetSize());
        // The nearest rotation paints the background outside the picture; the filtered one leaves
        // the colour there to the mask, which is 0.
        const std::uint8_t* corner = result.GetRow(0);
        if (interpolate == 0) {
            EXPECT_EQ(corner[0], 255);
            EXPECT_EQ(corner[1], 0);
            EXPECT_EQ(corner[2], 0);
        }
        EXPECT_EQ(resultMask.GetRow(0)[0], 0);
        const std::int32_t cx = result.GetWidth() / 2;
        const std::int32_t cy = result.GetHeight() / 2;
        // The column is multiplied by 3 because an RGB pixel takes three bytes here, while the
        // grey mask below takes one.
        EXPECT_EQ(result.GetRow(cy)[cx * 3], 100);
        EXPECT_EQ(resultMask.GetRow(cy)[cx], 255);
    }

    // A mask without pixels is no mask: the result mask keeps its content.
    PIC noPixels;
    PIC kept;
    ASSERT_EQ(kept.Create(kPicTypeGrey, GSPixelPoint{3, 3}, 0, 0), 0);
    // The level 9 and the 3 x 3 size act as markers: a rotated mask would have the size of the
    // result instead.
    ASSERT_EQ(kept.FillWithLevel(9), 0);
    PIC result;
    ASSERT_EQ(source.RotateWithMask(&noPixels, result, &kept, 0.6, 0, 0, GSColor::White, 1, nullptr, 0.0), 0);
    EXPECT_EQ(kept.GetSize(), (GSPixelPoint{3, 3}));
    EXPECT_EQ(kept.GetRow(1)[1], 9);
}

TEST(PictureRotate, ProgressFlagsChangeNoPixel)
{
    const PIC source = Patterned(kPicTypeRGB, 31, 17);
    const PIC mask = Patterned(kPicTypeGrey, 31, 17, 3);
    // The angles take in a general turn, an exact half turn and a turn a little past three
    // quarters, each with and without interpolation.
    for (double angle : {0.6, kPi, 3 * kPi / 2 + 0.2}) {
        for (std::int16_t interpolate : {0, 1}) {
            PIC a, am, b, bm;
            ASSERT_EQ(
                source.RotateWithMask(&mask, a, &am, angle, interpolate, 0, GSColor::White, 0, nullptr, 0.0),
                0);
            // The sole difference from the call above is the 5 in place of 0, so any differing
            // pixel comes from that argument.
            ASSERT_EQ(
                source.RotateWithMask(&mask, b, &bm, angle, interpolate, 5, GSColor::White, 0, nullptr, 0.0),
                0);
            ASSERT_EQ(a.GetSize(), b.GetSize());
            ExpectMapped(b, a, [](std::int32_t x, std::int32_t y) { return std::pair{x, y}; });
            ExpectMapped(bm, am, [](std::int32_t x, std::int32_t y) { return std::pair{x, y}; });
        }
    }
}

// ---- large pictures ------------------------------------------------------------------------------

// Centre of the set pixels of a grey picture.
std::pair<double, double> Centroid(const PIC& pic)
{
    // If no pixel passes the threshold the division is 0 / 0, and the resulting NaN makes the
    // caller's EXPECT_NEAR fail.
    double sx = 0, sy = 0, n = 0;
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y) {
        const std::uint8_t* row = pic.GetRow(y);
        for (std::int32_t x = 0; x < pic.GetWidth(); ++x)
            if (row[x] > 128) {
                sx += x;
                sy += y;
                n += 1;
            }
    }
    return {sx / n, sy / n};
}

TEST(PictureRotate, LargePicturesAreMirroredAndLeftAsTheyWere)
{
    // 25,200,000 pixels with a mask: the remainder is kept at 45 degrees by mirroring, here where
    // the source lies. The caller's pictures come back unchanged and the turn is the one asked.
    // The filtered rotation of so many pixels runs in bands on the pool.
    EnableThreadPool();
    const std::int32_t w = 5000;
    const std::int32_t h = 5040;
    PIC source;
    ASSERT_EQ(source.Create(kPicTypeGrey, GSPixelPoint{w, h}, 0, 0), 0);
    ASSERT_EQ(source.FillWithLevel(0), 0);
    // The square covers columns 900 to 1199 and rows 400 to 699, far from both middle lines, so a
    // mirror left in place would move it a long way.
    for (std::int32_t y = 400; y < 700; ++y)
        std::memset(source.GetWritableRow(y) + 900, 255, 300);
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey, GSPixelPoint{w, h}, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(255), 0);
    // A plain handle copy would share the store and follow any in-place mirroring, so the
    // comparison needs a picture made with CopyFrom.
    const PIC before = [&] {
        PIC copy;
        EXPECT_EQ(copy.CopyFrom(source), 0);
        return copy;
    }();

    const double angle = 2 * kPi - 0.3; // a clockwise turn by 0.3
    PIC result;
    PIC resultMask;
    ASSERT_EQ(source.RotateWithMask(&mask, result, &resultMask, angle, 1, 0, GSColor::Black, 0, nullptr, 0.0),
              0);
    EXPECT_TRUE(source == before || std::memcmp(source.GetRow(500), before.GetRow(500), w) == 0);
    EXPECT_EQ(std::memcmp(source.GetRow(500), before.GetRow(500), w), 0);
    // Row 500 crosses the square. A leftover left-right mirror would put column 900 at 4999 - 900
    // = 4099, which is w - 901, and a leftover top-bottom mirror would leave this row black.
    EXPECT_EQ(source.GetRow(500)[900], 255);
    EXPECT_EQ(source.GetRow(500)[w - 901], 0);

    // The square's centre (1049.5, 549.5) turned clockwise by 0.3 about the centres.
    const double dx = 1049.5 - (w - 1) * 0.5;
    const double dy = 549.5 - (h - 1) * 0.5;
    const double c = std::cos(0.3);
    const double s = std::sin(0.3);
    // This is the forward map, from source to result. The offset (-1450, -1970) becomes about
    // (-803, -2311); turning the other way would give an x offset near -1967, far outside the
    // tolerance of 3 pixels.
    const double ex = dx * c - dy * s + (result.GetWidth() - 1) * 0.5;
    const double ey = dx * s + dy * c + (result.GetHeight() - 1) * 0.5;
    auto [gx, gy] = Centroid(result);
    EXPECT_NEAR(gx, ex, 3.0);
    EXPECT_NEAR(gy, ey, 3.0);
}

} // namespace

// Every picture type code goes through the whole life of a picture: created in memory and in an
// OS-bitmap store, shared copy-on-write, addressed row by row, filled, inverted, searched for
// bounds, flipped, turned, rotated, cut, resampled with every kernel, converted and dithered. The
// pictures are small and of odd widths, so that rows end inside vector blocks and bitmap bytes;
// the sanitized build checks that no operation reads or writes outside a picture.

#include "colour/value/GSColor.h"
#include "foundation/file/GSFile.h"
#include "foundation/services/GSMathTables.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"
#include "picture/geometry/ResampleKernels.h"
#include "picture/tests/picture_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

using namespace picture_test;

// Every type code of the Overview that has a pixel size: each model at each depth (the bitmap
// only at 8 bits) and the screen layouts (-1 resolves to a concrete one when it is allocated).
std::vector<std::int32_t> EveryType()
{
    std::vector<std::int32_t> types = {kPicTypeBitmap, -8, -15, -16, -24, -32, -64};
    for (std::int32_t model : {0, 1, 2, 8, 9, 10, 11, 12, 14, 16, 17, 18, 19, 24, 31})
        for (std::int32_t depth : {0, kPicDepth16, kPicDepthFloat, kPicDepthDouble})
            types.push_back(model | depth);
    return types;
}

std::int32_t SampleBytesOf(std::int32_t type)
{
    return type < 0 || type == kPicTypeBitmap ? 1 : BytesPerChannelOfType(type);
}

// A pattern that differs from pixel to pixel and from row to row, with exact values in every
// depth (float samples are multiples of 1/16, so that 1 - (1 - v) is v again).
void FillPattern(PIC& pic)
{
    const std::int32_t type = pic.GetType();
    const std::int64_t packed = pic.GetPackedRowBytes();
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        ASSERT_NE(row, nullptr);
        if (IsFloatType(type) || IsDoubleType(type)) {
            const std::int64_t samples = packed / SampleBytesOf(type);
            for (std::int64_t i = 0; i < samples; ++i) {
                double v = static_cast<double>((i * 5 + y * 3) % 17) / 16.0;
                if (IsFloatType(type)) {
                    float f = static_cast<float>(v);
                    std::memcpy(row + i * 4, &f, 4);
                } else {
                    std::memcpy(row + i * 8, &v, 8);
                }
            }
        } else {
            for (std::int64_t i = 0; i < packed; ++i)
                row[i] = static_cast<std::uint8_t>(i * 37 + y * 101 + 7);
        }
    }
}

// The packed rows of two pictures are equal.
bool SamePixels(const PIC& a, const PIC& b)
{
    if (a.GetSize() != b.GetSize() || a.GetType() != b.GetType())
        return false;
    const std::int64_t packed = a.GetPackedRowBytes();
    for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
        const std::uint8_t* ra = a.GetRow(y);
        const std::uint8_t* rb = b.GetRow(y);
        if (a.GetType() == kPicTypeBitmap) {
            for (std::int32_t x = 0; x < a.GetWidth(); ++x)
                if (Bit(a, y, x) != Bit(b, y, x))
                    return false;
        } else if (std::memcmp(ra, rb, static_cast<std::size_t>(packed)) != 0) {
            return false;
        }
    }
    return true;
}

// The bytes (a bitmap: the bit, as 0 or 1) of pixel (x, y).
std::vector<std::uint8_t> PixelBytes(const PIC& pic, std::int32_t x, std::int32_t y)
{
    if (pic.GetType() == kPicTypeBitmap)
        return {static_cast<std::uint8_t>(Bit(pic, y, x) ? 1 : 0)};
    const std::int32_t size = StoredBytesPerPixelOfType(pic.GetType());
    const std::uint8_t* p = pic.GetPixelAddress({x, y});
    return std::vector<std::uint8_t>(p, p + size);
}

constexpr GSPixelPoint kSize{13, 5};

class EveryPictureType : public ::testing::TestWithParam<std::int32_t>
{
protected:
    PIC Make(bool white = true)
    {
        PIC pic;
        EXPECT_EQ(pic.Create(GetParam(), kSize, 0, white ? 1 : 0), 0);
        return pic;
    }
};

TEST_P(EveryPictureType, CreatedSharedAndAddressedRowByRow)
{
    const std::int32_t type = GetParam();
    for (std::int16_t system : {0, 1}) {
        SCOPED_TRACE(system);
        PIC pic;
        ASSERT_EQ(pic.Create(type, kSize, system, 1), 0);
        // A 32-bit screen picture in a device bitmap becomes a 24-bit one.
        EXPECT_EQ(pic.GetType(), system && type == -32 ? -24 : type);
        EXPECT_EQ(pic.GetSize(), kSize);
        const std::int64_t rowBytes = pic.GetRowBytes();
        EXPECT_GE(rowBytes, pic.GetPackedRowBytes());
        for (std::int32_t y = 0; y < kSize.y; ++y)
            EXPECT_EQ(pic.GetRow(y), pic.GetBits() + y * rowBytes);
        EXPECT_EQ(pic.GetPixelAddress({12, 4}),
                  pic.GetRow(4) +
                      (pic.GetType() == kPicTypeBitmap ? 1 : 12 * StoredBytesPerPixelOfType(pic.GetType())));
    }

    PIC a = Make();
    FillPattern(a);
    PIC b = a;
    EXPECT_EQ(a.GetStore(), b.GetStore());
    PIC before;
    ASSERT_EQ(before.CopyFrom(a), 0);
    ASSERT_TRUE(SamePixels(before, a));
    // Writing through the copy clones the store; the original keeps its pixels.
    std::uint8_t* row = b.GetWritableRow(2);
    ASSERT_NE(row, nullptr);
    row[0] = static_cast<std::uint8_t>(~row[0]);
    EXPECT_NE(a.GetStore(), b.GetStore());
    EXPECT_TRUE(SamePixels(before, a));
    EXPECT_FALSE(SamePixels(a, b));
    EXPECT_FALSE(a == b);

    // The archive gives every pixel back, raw and deflated.
    for (std::int16_t kind : {kPicStoreRaw, kPicStoreDeflated}) {
        GSFile out(-100, 0);
        ASSERT_EQ(a.Write(&out, kind, 0), 0);
        GSFile in(out.GetMemoryData());
        PIC back;
        ASSERT_EQ(back.Read(&in, 0), 0);
        EXPECT_TRUE(SamePixels(a, back)) << kind;
    }
}

TEST_P(EveryPictureType, FilledInvertedAndSearched)
{
    const std::int32_t type = GetParam();
    PIC pic = Make();
    ASSERT_EQ(pic.FillWithLevel(0), 0);
    ASSERT_EQ(pic.FillRectWithLevel(255, {9, 3, 2, 1}), 0);
    // The level queries look at the first width samples of a row: the pixel positions of
    // one-channel pictures.
    if (ChannelCountOfType(type) == 1 && !IsDoubleType(type)) {
        ExpectRect(pic.GetBoundsOfLevel(0, 1), 9, 3, 2, 1);
        ExpectRect(pic.GetBoundsOfLevel(255, 0), 9, 3, 2, 1);
        EXPECT_TRUE(pic.IsBinary());
        EXPECT_FALSE(pic.IsFilledWithLevel(0));
        EXPECT_TRUE(pic.HasSampleAbove(254) || type == kPicTypeBitmap);
    }
    ASSERT_EQ(pic.FillWithLevel(200), 0);
    if (!IsDoubleType(type)) {
        EXPECT_TRUE(pic.IsFilledWithLevel(type == kPicTypeBitmap ? 255 : 200));
    }

    // Inverting twice gives every pixel back; once changes them.
    FillPattern(pic);
    PIC original;
    ASSERT_EQ(original.CopyFrom(pic), 0);
    ASSERT_EQ(pic.Invert(), 0);
    EXPECT_FALSE(SamePixels(original, pic));
    ASSERT_EQ(pic.Invert(), 0);
    EXPECT_TRUE(SamePixels(original, pic));
    // A sub-rectangle changes only its own pixels.
    ASSERT_EQ(pic.InvertRect(1, {3, 1, 5, 3}), 0);
    for (std::int32_t y = 0; y < kSize.y; ++y)
        for (std::int32_t x = 0; x < kSize.x; ++x) {
            const bool inside = x >= 3 && x < 8 && y >= 1 && y < 4;
            EXPECT_EQ(PixelBytes(pic, x, y) == PixelBytes(original, x, y), !inside) << x << "," << y;
        }
}

namespace {

// The width of one stored sample: the 64-bit screen layout holds four 16-bit samples a pixel,
// the other screen layouts bytes.
std::int32_t SampleWidth(std::int32_t type)
{
    if (type == kPicTypeScreen64)
        return 2;
    return SampleBytesOf(type);
}

// Sample i of a row as a number in its own scale (bytes 0..255, 16-bit 0..65535, floats as they
// are).
double SampleAt(const std::uint8_t* row, std::int32_t width, std::int64_t i)
{
    const std::uint8_t* p = row + i * width;
    switch (width) {
    case 2: {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
    case 8: {
        double v;
        std::memcpy(&v, p, 8);
        return v;
    }
    default:
        return *p;
    }
}

void SetSampleAt(std::uint8_t* row, std::int32_t width, std::int64_t i, double value)
{
    std::uint8_t* p = row + i * width;
    if (width == 1) {
        *p = static_cast<std::uint8_t>(value);
    } else if (width == 2) {
        const auto v = static_cast<std::uint16_t>(value);
        std::memcpy(p, &v, 2);
    } else if (width == 4) {
        const auto v = static_cast<float>(value);
        std::memcpy(p, &v, 4);
    } else {
        std::memcpy(p, &value, 8);
    }
}

// A level 0..255 as a sample of the width.
double LevelSample(std::int32_t width, std::int32_t level)
{
    if (width == 1)
        return level;
    if (width == 2)
        return level * 257.0;
    return ByteToUnitTable[level];
}

// The full scale of a sample of the width.
double FullScale(std::int32_t width)
{
    return width == 1 ? 255.0 : width == 2 ? 65535.0 : 1.0;
}

} // namespace

// Fills, level queries, channel tables and scaling, runs and mask products reach every sample of
// every pixel, whatever the pixel's size: the 8-byte pixels of the 64-bit screen layout hold four
// 16-bit samples, not four bytes.
TEST_P(EveryPictureType, EverySampleOfEveryPixel)
{
    const std::int32_t type = GetParam();
    if (type == kPicTypeBitmap)
        return;
    const std::int32_t width = SampleWidth(type);
    const std::int32_t channels = ChannelCountOfType(type);
    ASSERT_EQ(static_cast<std::int64_t>(channels) * width, StoredBytesPerPixelOfType(type));
    const std::int64_t samples = static_cast<std::int64_t>(kSize.x) * channels;
    PIC pic = Make();
    auto eachSample = [&](const PIC& p, auto check) {
        for (std::int32_t y = 0; y < kSize.y; ++y)
            for (std::int64_t i = 0; i < samples; ++i)
                check(y, i, SampleAt(p.GetRow(y), width, i));
    };

    // Fills with a level: the whole picture, then a rectangle.
    ASSERT_EQ(pic.FillWithLevel(200), 0);
    ASSERT_EQ(pic.FillRectWithLevel(50, {2, 1, 3, 2}), 0);
    eachSample(pic, [&](std::int32_t y, std::int64_t i, double v) {
        const std::int64_t x = i / channels;
        const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
        ASSERT_EQ(v, LevelSample(width, inside ? 50 : 200)) << y << ":" << i;
    });
    // The extremes are found wherever they lie: the last sample of the last pixel.
    SetSampleAt(pic.GetWritableRow(kSize.y - 1), width, samples - 1, FullScale(width));
    float lowest = -1, highest = -1;
    pic.GetMinMaxLevel(&lowest, &highest, 0);
    EXPECT_NEAR(lowest, 50 / 255.0, 1e-6);
    EXPECT_NEAR(highest, 1.0, 1e-6);

    // Scaling halves every sample.
    ASSERT_EQ(pic.FillWithLevel(200), 0);
    ASSERT_EQ(pic.ScaleSamples(0.5f), 0);
    eachSample(pic, [&](std::int32_t y, std::int64_t i, double v) {
        ASSERT_NEAR(v,
                    width == 1   ? 100
                    : width == 2 ? 25700
                                 : ByteToUnitTable[200] / 2,
                    1e-6)
            << y << ":" << i;
    });

    // A table on the last channel changes that channel of every pixel and no other (a byte table
    // for byte samples, a 16-bit table for the others).
    std::vector<std::uint8_t> table8(256);
    std::vector<std::uint16_t> table16(65536);
    for (int v = 0; v < 256; ++v)
        table8[v] = static_cast<std::uint8_t>(255 - v);
    for (int v = 0; v < 65536; ++v)
        table16[v] = static_cast<std::uint16_t>(65535 - v);
    ASSERT_EQ(pic.FillWithLevel(200), 0);
    ASSERT_EQ(pic.ApplyChannelLUT(channels - 1, width == 1 ? static_cast<const void*>(table8.data())
                                                           : static_cast<const void*>(table16.data())),
              0);
    eachSample(pic, [&](std::int32_t y, std::int64_t i, double v) {
        const bool last = i % channels == channels - 1;
        double expected = LevelSample(width, 200);
        if (last)
            expected = width == 1 ? 55 : width == 2 ? 65535 - 51400 : (65535 - 51400) * 1.5259022e-5f;
        ASSERT_NEAR(v, expected, 1e-6) << y << ":" << i;
    });

    // Runs read whole pixels: raw, one channel, as floats.
    FillPattern(pic);
    const GSPixelPoint at{3, 2};
    const std::int32_t n = 5;
    const std::uint8_t* row = pic.GetRow(at.y);
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(n) * channels * width + 16, 0xEE);
    pic.ReadPixelsRaw(at, n, raw.data(), 0);
    EXPECT_EQ(std::memcmp(raw.data(), row + at.x * channels * width,
                          static_cast<std::size_t>(n) * channels * width),
              0);
    EXPECT_EQ(raw[static_cast<std::size_t>(n) * channels * width], 0xEE);
    std::vector<std::uint8_t> one(static_cast<std::size_t>(n) * width);
    pic.ReadChannel(channels - 1, at, n, one.data());
    for (std::int32_t k = 0; k < n; ++k)
        EXPECT_EQ(SampleAt(one.data(), width, k),
                  SampleAt(row, width, static_cast<std::int64_t>(at.x + k) * channels + channels - 1))
            << k;
    if (channels == 1 || channels == 3 || channels == 4) {
        std::vector<float> units(static_cast<std::size_t>(n) * channels);
        pic.ReadPixelsAsFloat(at, n, units.data(), 0);
        for (std::int64_t k = 0; k < n * channels; ++k) {
            const double v = SampleAt(row, width, at.x * channels + k);
            EXPECT_NEAR(units[k], width <= 2 ? v / FullScale(width) : v, 1e-6) << k;
        }
    }

    // A mask of the samples' depth multiplies every sample; 0 clears the picture.
    const std::int32_t maskDepth = width == 2   ? kPicDepth16
                                   : width == 4 ? kPicDepthFloat
                                   : width == 8 ? kPicDepthDouble
                                                : 0;
    PIC mask;
    ASSERT_EQ(mask.Create(kPicTypeGrey | maskDepth, kSize, 0, 0), 0);
    ASSERT_EQ(mask.FillWithLevel(0), 0);
    FillPattern(pic);
    ASSERT_EQ(pic.MultiplyByMask(mask), 0);
    eachSample(pic, [&](std::int32_t y, std::int64_t i, double v) { ASSERT_EQ(v, 0.0) << y << ":" << i; });
}

TEST_P(EveryPictureType, FlippedTurnedAndRotated)
{
    PIC pic = Make();
    FillPattern(pic);
    PIC original;
    ASSERT_EQ(original.CopyFrom(pic), 0);
    for (std::int32_t axis : {0, 1}) {
        SCOPED_TRACE(axis);
        PIC flipped = pic;
        ASSERT_EQ(flipped.Flip(axis), 0);
        EXPECT_TRUE(SamePixels(pic, original)); // the shared original is left alone
        for (std::int32_t y = 0; y < kSize.y; ++y)
            for (std::int32_t x = 0; x < kSize.x; ++x) {
                const std::int32_t sx = axis == 0 ? kSize.x - 1 - x : x;
                const std::int32_t sy = axis == 0 ? y : kSize.y - 1 - y;
                ASSERT_EQ(PixelBytes(flipped, x, y), PixelBytes(original, sx, sy)) << x << "," << y;
            }
        ASSERT_EQ(flipped.Flip(axis), 0);
        EXPECT_TRUE(SamePixels(flipped, original));
    }
    ASSERT_EQ(pic.FlipVertical(), 0);
    ASSERT_EQ(pic.FlipVertical(), 0);
    EXPECT_TRUE(SamePixels(pic, original));

    // A quarter turn counter-clockwise: result(X, Y) = source(width - 1 - Y, X). Pictures of
    // 64-bit samples are not turned.
    if (IsDoubleType(GetParam()))
        return;
    PIC turned;
    ASSERT_EQ(pic.Rotate(turned, std::numbers::pi / 2, 0, 0, GSColor::White, 1, nullptr, 0), 0);
    ASSERT_EQ(turned.GetSize(), (GSPixelPoint{kSize.y, kSize.x}));
    for (std::int32_t Y = 0; Y < kSize.x; ++Y)
        for (std::int32_t X = 0; X < kSize.y; ++X)
            ASSERT_EQ(PixelBytes(turned, X, Y), PixelBytes(pic, kSize.x - 1 - Y, X)) << X << "," << Y;
    // Any angle: nearest neighbour, and filtered where the picture is not a bitmap.
    for (std::int16_t interpolate : {0, 1}) {
        PIC rotated;
        ASSERT_EQ(pic.Rotate(rotated, 0.4, interpolate, 0, GSColor::White, 1, nullptr, 0), 0) << interpolate;
        const double s = std::sin(0.4), c = std::cos(0.4);
        EXPECT_NEAR(rotated.GetWidth(), kSize.y * s + kSize.x * c, 1.0);
        EXPECT_NEAR(rotated.GetHeight(), kSize.x * s + kSize.y * c, 1.0);
    }
}

TEST_P(EveryPictureType, Cut)
{
    PIC pic = Make();
    FillPattern(pic);
    for (GSPixelRect rect : {GSPixelRect{8, 1, 4, 3}, GSPixelRect{3, 2, 7, 2}}) {
        PIC cut;
        ASSERT_EQ(PIC::CreateSubPicture(cut, pic, rect), 0);
        ASSERT_EQ(cut.GetSize(), (GSPixelPoint{rect.width, rect.height}));
        for (std::int32_t y = 0; y < rect.height; ++y)
            for (std::int32_t x = 0; x < rect.width; ++x)
                ASSERT_EQ(PixelBytes(cut, x, y), PixelBytes(pic, rect.x + x, rect.y + y)) << x << "," << y;
        // A canvas of another size places the pixels at the offset.
        PIC canvas;
        ASSERT_EQ(ResizePICCanvas(canvas, pic, rect, kPicStorageMemory, nullptr), 0);
        EXPECT_EQ(PixelBytes(canvas, 1, 1), PixelBytes(pic, rect.x + 1, rect.y + 1));
    }
}

// Resampling works on 8-bit, 16-bit and float samples of any channel count: a white picture stays
// white with every kernel, enlarged and reduced.
TEST_P(EveryPictureType, ResampledWithEveryKernel)
{
    const std::int32_t type = GetParam();
    PIC pic = Make();
    const bool resamplable =
        type != kPicTypeBitmap && !IsDoubleType(type) && type != -15 && type != -16 && type != -64;
    for (std::int32_t mode = -1; mode <= 7; ++mode) {
        if (mode == IMNextPixel)
            continue;
        ResampleKernel kernel = nullptr;
        double radius = 0;
        GetInterpolationKernel(mode, &kernel, &radius);
        for (GSPixelPoint size : {GSPixelPoint{29, 9}, GSPixelPoint{5, 2}}) {
            SCOPED_TRACE(mode * 100 + size.x);
            PIC scaled;
            ASSERT_EQ(scaled.Create(type, size, 0, 0), 0);
            ASSERT_EQ(scaled.FillWithLevel(0), 0);
            GSStatus status = pic.Resample(nullptr, &scaled, nullptr, kernel, radius, 0, nullptr);
            if (!resamplable) {
                // Bitmaps scale through the drawing engine; packed and 64-bit samples are refused.
                if (type != kPicTypeBitmap) {
                    EXPECT_EQ(status, 1);
                }
                continue;
            }
            ASSERT_EQ(status, 0);
            PIC white;
            ASSERT_EQ(white.Create(type, size, 0, 1), 0);
            for (std::int32_t y = 0; y < size.y; ++y) {
                const std::uint8_t* got = scaled.GetRow(y);
                const std::uint8_t* want = white.GetRow(y);
                if (IsFloatType(type)) {
                    for (std::int64_t i = 0; i < scaled.GetPackedRowBytes() / 4; ++i) {
                        float g, w;
                        std::memcpy(&g, got + 4 * i, 4);
                        std::memcpy(&w, want + 4 * i, 4);
                        ASSERT_NEAR(g, w, 1e-5) << i;
                    }
                } else {
                    ASSERT_EQ(std::memcmp(got, want, static_cast<std::size_t>(scaled.GetPackedRowBytes())),
                              0);
                }
            }
        }
    }
}

// Conversion into every other type leaves no pixel outside the destination touched, and a white
// source dithers by error diffusion into a white bitmap (types without a grey form read as white).
TEST_P(EveryPictureType, ConvertedAndDithered)
{
    PIC pic = Make();
    for (std::int32_t other : EveryType()) {
        SCOPED_TRACE(other);
        PIC destination;
        ASSERT_EQ(destination.Create(other, {kSize.x + 4, kSize.y}, 0, 1), 0);
        PIC before;
        ASSERT_EQ(before.CopyFrom(destination), 0);
        GSPixelRect to{3, 0, kSize.x, kSize.y};
        ASSERT_EQ(ConvertPICRect(pic, nullptr, destination, &to, -1, nullptr), 0);
        for (std::int32_t y = 0; y < kSize.y; ++y)
            for (std::int32_t x : {0, 1, 2, kSize.x + 3})
                ASSERT_EQ(PixelBytes(destination, x, y), PixelBytes(before, x, y)) << x << "," << y;
    }
    for (std::int32_t method : {20, 21, 22}) {
        PIC bits;
        ASSERT_EQ(bits.Create(kPicTypeBitmap, kSize, 0, 0), 0);
        ASSERT_EQ(bits.FillWithLevel(0), 0);
        ASSERT_EQ(ConvertPICRect(pic, nullptr, bits, nullptr, method, nullptr), 0);
        EXPECT_TRUE(bits.IsFilledWithLevel(255)) << method;
    }
}

INSTANTIATE_TEST_SUITE_P(Types, EveryPictureType, ::testing::ValuesIn(EveryType()),
                         [](const ::testing::TestParamInfo<std::int32_t>& info) {
                             std::int32_t t = info.param;
                             return (t < 0 ? "Screen" + std::to_string(-t) : "Type" + std::to_string(t));
                         });

} // namespace

// The picture operations that compose, against the raster operation entries called on the same
// rows: BlendPICRect with a mode, an opacity and a mask; PutPixels and PutPixelsThroughMask; the
// blend path of FillRectWithColor; and row writing, for every mode at 8, 16 and float bits.

#include "colour/value/GSColor.h"
#include "colour/value/GSExtendedColorData.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "foundation/services/GSMathTables.h"
#include "picture/blend/GSRasterOperation.h"
#include "picture/conversion/PictureConversion.h"
#include "picture/core/GSPicture.h"
#include "picture/rows/PictureAccessRecord.h"
#include "picture/tests/picture_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace picture_test;

const std::uint32_t kModes[] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   9,   10, 11,
                                12, 13, 18, 19, 20, 21, 22,  23,  24,  25,  26, 27,
                                28, 29, 30, 31, 32, 33, 257, 258, 260, 261, 15, 0x80 | 3};

const std::int32_t kDepths[] = {0, kPicDepth16, kPicDepthFloat};

class BlendPictures : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

// Fills a picture with a pattern of samples (all of a picture's rows, any depth).
void Pattern(PIC& pic, std::uint32_t seed)
{
    const PixelFormat f = FormatOfType(pic.GetType());
    for (std::int32_t y = 0; y < pic.GetHeight(); ++y) {
        std::uint8_t* row = pic.GetWritableRow(y);
        const std::int64_t samples = f.Samples(pic.GetWidth());
        for (std::int64_t i = 0; i < samples; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const std::uint32_t r = seed >> 8;
            if (f.depth == SampleDepth::kFloat) {
                const float v = static_cast<float>(r % 1001) / 1000.0f;
                std::memcpy(row + 4 * i, &v, 4);
            } else if (f.depth == SampleDepth::k16) {
                const auto v = static_cast<std::uint16_t>(r);
                std::memcpy(row + 2 * i, &v, 2);
            } else {
                row[i] = static_cast<std::uint8_t>(r);
            }
        }
    }
}

// The entry of the depth on rows of bytes.
void Entry(std::int32_t type, std::int32_t c, const std::uint8_t* s, const std::uint8_t* sa, std::int32_t ss,
           std::int32_t sas, std::uint8_t* d, std::uint8_t* da, std::int32_t ds, std::int32_t das, bool w,
           std::int32_t n, float o, std::uint32_t m)
{
    if (Is16BitType(type))
        GSRasterOperation16(
            c, reinterpret_cast<const std::uint16_t*>(s), reinterpret_cast<const std::uint16_t*>(sa), ss, sas,
            reinterpret_cast<std::uint16_t*>(d), reinterpret_cast<std::uint16_t*>(da), ds, das, w, n, o, m);
    else if (IsFloatType(type))
        GSRasterOperationFloat(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
    else
        GSRasterOperation8(c, s, sa, ss, sas, d, da, ds, das, w, n, o, m);
}

// The pixels of two pictures of one type and size are equal (the bits of bitmap pixels only).
bool SameRows(const PIC& a, const PIC& b)
{
    for (std::int32_t y = 0; y < a.GetHeight(); ++y) {
        if (a.GetType() == kPicTypeBitmap) {
            for (std::int32_t x = 0; x < a.GetWidth(); ++x)
                if (Bit(a, y, x) != Bit(b, y, x))
                    return false;
        } else if (std::memcmp(a.GetRow(y), b.GetRow(y), static_cast<std::size_t>(a.GetPackedRowBytes())) !=
                   0) {
            return false;
        }
    }
    return true;
}

TEST_F(BlendPictures, BlendPICRectComposesEveryModeThroughTheMask)
{
    // A rectangle of the source over another place of the destination, every mode, with and
    // without a mask, against the entry on each row (Lab pictures carry their flag).
    for (std::int32_t depth : kDepths) {
        for (std::int32_t model : {kPicTypeRGB, kPicTypeLab, kPicTypeGrey}) {
            const std::int32_t type = model | depth;
            const std::int32_t c = ChannelCountOfType(type);
            const std::int32_t bytes = BytesPerChannelOfType(type);
            PIC source = MakePicture(type, 9, 5), original = MakePicture(type, 11, 6),
                mask = MakePicture(kPicTypeGrey | depth, 9, 5);
            Pattern(source, 1);
            Pattern(original, 2);
            Pattern(mask, 3);
            const GSPixelRect sr{1, 1, 7, 3}, dr{3, 2, 7, 3};
            for (std::uint32_t mode : kModes) {
                for (bool withMask : {false, true}) {
                    PIC actual, expected;
                    ASSERT_EQ(actual.CopyFrom(original), 0);
                    ASSERT_EQ(expected.CopyFrom(original), 0);
                    const std::uint32_t word = mode | (model == kPicTypeLab ? ROPFlagLab : 0u);
                    ASSERT_EQ(BlendPICRect(source, &sr, actual, &dr, static_cast<std::int32_t>(mode), 0.7f,
                                           withMask ? &mask : nullptr),
                              0);
                    for (std::int32_t y = 0; y < sr.height; ++y) {
                        const std::uint8_t* s = source.GetRow(sr.y + y) + sr.x * c * bytes;
                        const std::uint8_t* m = withMask ? mask.GetRow(sr.y + y) + sr.x * bytes : nullptr;
                        std::uint8_t* d = expected.GetWritableRow(dr.y + y) + dr.x * c * bytes;
                        if (mode != 3)
                            Entry(type, c, s, m, c, 1, d, nullptr, c, 0, false, sr.width, 0.7f, word);
                    }
                    if (mode == 3)
                        continue; // dissolve decides by chance
                    EXPECT_TRUE(SameRows(actual, expected))
                        << "type " << type << " mode " << mode << " mask " << withMask;
                }
            }
        }
    }
}

TEST_F(BlendPictures, BlendPICRectConvertsClipsAndLeavesScaling)
{
    // A grey source onto RGB is converted first; multiply of the converted grey.
    PIC grey = MakePicture(kPicTypeGrey, 4, 1), rgb = MakePicture(kPicTypeRGB, 4, 1);
    std::memset(grey.GetWritableRow(0), 128, 4);
    std::memset(rgb.GetWritableRow(0), 200, 12);
    ASSERT_EQ(BlendPICRect(grey, nullptr, rgb, nullptr, 2, 1.0f, nullptr), 0);
    EXPECT_EQ(rgb.GetRow(0)[0], 200 * 128 / 255);
    EXPECT_EQ(rgb.GetRow(0)[11], 200 * 128 / 255);
    // A mask smaller than the source: pixels outside it are not drawn.
    PIC small = MakePicture(kPicTypeGrey, 2, 1), target = MakePicture(kPicTypeRGB, 4, 1);
    std::memset(small.GetWritableRow(0), 255, 2);
    std::memset(target.GetWritableRow(0), 0, 12);
    PIC white = MakePicture(kPicTypeRGB, 4, 1);
    ASSERT_EQ(BlendPICRect(white, nullptr, target, nullptr, 1, 1.0f, &small), 0);
    EXPECT_EQ(target.GetRow(0)[3], 255);
    EXPECT_EQ(target.GetRow(0)[6], 0);
    // Rectangles of different sizes are the drawing engine's: nothing happens.
    PIC unchanged = MakePicture(kPicTypeRGB, 4, 1);
    std::memset(unchanged.GetWritableRow(0), 7, 12);
    const GSPixelRect half{0, 0, 2, 1};
    ASSERT_EQ(BlendPICRect(white, nullptr, unchanged, &half, 1, 1.0f, nullptr), 0);
    EXPECT_EQ(unchanged.GetRow(0)[0], 7);
    // A picture onto itself: the source is read before it is written.
    PIC self = MakePicture(kPicTypeGrey, 4, 1);
    const std::uint8_t ramp[4] = {10, 20, 30, 40};
    std::memcpy(self.GetWritableRow(0), ramp, 4);
    const GSPixelRect from{0, 0, 3, 1}, to{1, 0, 3, 1};
    ASSERT_EQ(BlendPICRect(self, &from, self, &to, 0, 1.0f, nullptr), 0);
    const std::uint8_t shifted[4] = {10, 10, 20, 30};
    EXPECT_EQ(std::memcmp(self.GetRow(0), shifted, 4), 0);
    // Bitmaps: screen of a white source bit clears the destination's, through the bit operation.
    PIC bits = MakePicture(kPicTypeBitmap, 8, 1), black = MakePicture(kPicTypeBitmap, 8, 1);
    bits.GetWritableRow(0)[0] = 0x0F;
    black.GetWritableRow(0)[0] = 0xFF;
    ASSERT_EQ(BlendPICRect(bits, nullptr, black, nullptr, 4, 1.0f, nullptr), 0);
    EXPECT_EQ(black.GetRow(0)[0], 0x0F);
}

TEST_F(BlendPictures, PutPixelsCopiesAndWritesThroughTheMask)
{
    for (std::int32_t depth : kDepths) {
        const std::int32_t type = kPicTypeRGB | depth;
        const std::int32_t bytes = BytesPerChannelOfType(type);
        PIC pic = MakePicture(type, 6, 1), source = MakePicture(type, 6, 1),
            mask = MakePicture(kPicTypeGrey | depth, 6, 1);
        Pattern(pic, 5);
        Pattern(source, 6);
        Pattern(mask, 7);
        PIC expected;
        ASSERT_EQ(expected.CopyFrom(pic), 0);
        pic.PutPixels({1, 0}, 4, source.GetRow(0), 0);
        Entry(type, 3, source.GetRow(0), nullptr, 3, 0, expected.GetWritableRow(0) + 3 * bytes, nullptr, 3, 0,
              false, 4, 1.0f, 0);
        EXPECT_TRUE(SameRows(pic, expected)) << depth;
        pic.PutPixelsThroughMask({0, 0}, 6, source.GetRow(0), mask.GetRow(0), 100);
        Entry(type, 3, source.GetRow(0), mask.GetRow(0), 3, 1, expected.GetWritableRow(0), nullptr, 3, 0,
              false, 6, 100.0f / 255.0f, 0);
        EXPECT_TRUE(SameRows(pic, expected)) << depth;
    }
}

// A fill whose colour and alpha change along the row (alpha after each pixel when asked for).
class RampFill : public GSExtendedColorData
{
    GS_DECLARE_RUNTIME_CLASS(RampFill)

public:
    RampFill() = default;
    RampFill(const RampFill& other) : GSExtendedColorData(other) {}
    GSExtendedColorData* Clone() const override { return new RampFill(*this); }
    std::int32_t GetColorMode() const override { return -1; }
    bool IsVisible(const GSColor&) const override { return true; }
    bool HasTransparency(const GSColor&, std::int32_t) const override { return true; }
    GSExtendedColorData* CreateConverted(std::int32_t, const ColorProfilePair*, std::int32_t) const override
    {
        return nullptr;
    }
    std::int16_t RenderSpan(const GSColor&, std::int32_t type, const GSColorTransformSet*,
                            std::int16_t alphaMode, std::uint8_t* out, std::int32_t count,
                            const std::int32_t* position, std::int32_t) const override
    {
        const std::int32_t c = ChannelCountOfType(type);
        const std::int32_t step = c + (alphaMode ? 1 : 0);
        for (std::int32_t i = 0; i < count; ++i) {
            for (std::int32_t k = 0; k < step; ++k) {
                const float u =
                    static_cast<float>(((position[0] + i) * 37 + k * 53 + position[1] * 11) % 256) / 255.0f;
                const std::int64_t at = static_cast<std::int64_t>(i) * step + k;
                if (IsFloatType(type)) {
                    std::memcpy(out + 4 * at, &u, 4);
                } else if (Is16BitType(type)) {
                    const auto v = static_cast<std::uint16_t>(u * 65535.0f);
                    std::memcpy(out + 2 * at, &v, 2);
                } else {
                    out[at] = static_cast<std::uint8_t>(u * 255.0f);
                }
            }
        }
        return 0;
    }
    GSColor& GetColorAt(GSColor& out, const GSColor& owner, const float*) const override
    {
        return out = owner;
    }
    GSTSize<float> GetTileSize() const override { return {1.0f, 1.0f}; }
    bool IsEqualSameKind(const GSExtendedColorData*) const override { return true; }
};
GS_IMPLEMENT_RUNTIME_CLASS(RampFill, GSExtendedColorData)

TEST_F(BlendPictures, TransparentFillsAreComposedInNormalMode)
{
    // A fill with transparency: each row rendered with its alpha and laid over the picture by the
    // normal mode of the picture's depth (bitmaps by the grey-to-bits operation).
    GSColor fill = GSColor::RGBBlack;
    fill.SetExtendedData(new RampFill());
    for (std::int32_t type :
         {kPicTypeRGB, kPicTypeRGB | kPicDepth16, kPicTypeRGB | kPicDepthFloat, kPicTypeBitmap}) {
        const std::int32_t bytes = BytesPerChannelOfType(type);
        const std::int32_t c = ChannelCountOfType(type);
        PIC pic = MakePicture(type, 5, 2);
        if (type != kPicTypeBitmap)
            Pattern(pic, 11);
        PIC expected;
        ASSERT_EQ(expected.CopyFrom(pic), 0);
        ASSERT_EQ(pic.FillRectWithColor(fill, {1, 0, 3, 2}), 0);
        const std::int32_t fillType = type == kPicTypeBitmap ? kPicTypeGrey : type;
        std::vector<std::uint8_t> scratch(3 * (c + 1) * 4);
        for (std::int32_t y = 0; y < 2; ++y) {
            const std::int32_t position[2] = {1, y};
            ASSERT_EQ(fill.FillPixels(fillType, nullptr, true, scratch.data(), 3, position), 0);
            if (type == kPicTypeBitmap)
                GSRasterOperationGreyToBits(scratch.data(), scratch.data() + 1, 2, 2,
                                            expected.GetWritableRow(y), nullptr, 1, 0, 3, 255, 1);
            else
                Entry(type, c, scratch.data(), scratch.data() + c * bytes, c + 1, c + 1,
                      expected.GetWritableRow(y) + c * bytes, nullptr, c, 0, false, 3, 1.0f, 1);
        }
        EXPECT_TRUE(SameRows(pic, expected)) << type;
    }
}

TEST_F(BlendPictures, RowsAreWrittenInEveryModeOverTheMask)
{
    // A row with mask samples and a coverage into a picture with a mask, every mode: the colour is
    // composed with the mask as destination alpha (written), the weights row mask x coverage.
    for (std::int32_t depth : kDepths) {
        const std::int32_t type = kPicTypeRGB | depth;
        const std::int32_t bytes = BytesPerChannelOfType(type);
        const std::int32_t n = 7;
        // A row of four samples a pixel (colour and mask): the samples of a picture of 4n / 3 + 1
        // pixels of three.
        PIC rowPic = MakePicture(type, 4 * n / 3 + 1, 1);
        Pattern(rowPic, 21);
        const std::uint8_t coverage[n] = {255, 0, 128, 255, 77, 255, 200};
        for (std::uint32_t mode : kModes) {
            if (mode == 0 || mode == 3)
                continue; // copy writes colour and mask in two passes; dissolve decides by chance
            PIC colour = MakePicture(type, n, 1), mask = MakePicture(kPicTypeGrey | depth, n, 1);
            Pattern(colour, 22);
            Pattern(mask, 23);
            PIC expectedColour, expectedMask;
            ASSERT_EQ(expectedColour.CopyFrom(colour), 0);
            ASSERT_EQ(expectedMask.CopyFrom(mask), 0);
            GSPicture picture(&colour, &mask, false);
            picture.WriteRow({0, 0}, n, rowPic.GetRow(0), coverage, 200, type, 1,
                             static_cast<std::int32_t>(mode));
            // The weights: the row's mask samples times the coverage at the depth.
            std::vector<std::uint8_t> weights(n * bytes);
            for (std::int32_t i = 0; i < n; ++i) {
                const std::uint8_t* sample = rowPic.GetRow(0) + (4 * i + 3) * bytes;
                if (bytes == 1) {
                    weights[i] = static_cast<std::uint8_t>(sample[0] * coverage[i] / 255);
                } else if (bytes == 2) {
                    std::uint16_t v;
                    std::memcpy(&v, sample, 2);
                    const auto w = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) *
                                                              (coverage[i] * 257u) / 65535u);
                    std::memcpy(&weights[2 * i], &w, 2);
                } else {
                    float v;
                    std::memcpy(&v, sample, 4);
                    const float w = v * ByteToUnitTable[coverage[i]];
                    std::memcpy(&weights[4 * i], &w, 4);
                }
            }
            Entry(type, 3, rowPic.GetRow(0), weights.data(), 4, 1, expectedColour.GetWritableRow(0),
                  expectedMask.GetWritableRow(0), 3, 1, true, n, 200.0f / 255.0f, mode);
            EXPECT_TRUE(SameRows(*picture.GetColor(), expectedColour))
                << "depth " << depth << " mode " << mode;
            EXPECT_TRUE(SameRows(*picture.GetMask(), expectedMask)) << "depth " << depth << " mode " << mode;
        }
    }
}

TEST_F(BlendPictures, ASelectedChannelInAnyModeLeavesTheOthers)
{
    // Multiply into channel 1 alone: channels 0 and 2 keep their samples exactly, at every depth
    // (restoring them into the source would multiply them by themselves).
    for (std::int32_t depth : kDepths) {
        const std::int32_t type = kPicTypeRGB | depth;
        PIC colour = MakePicture(type, 5, 1), row = MakePicture(type, 5, 1);
        Pattern(colour, 31);
        Pattern(row, 32);
        PIC before;
        ASSERT_EQ(before.CopyFrom(colour), 0);
        GSPicture picture(&colour, nullptr, false);
        PictureAccessRecord record;
        std::vector<std::uint8_t> samples(row.GetRow(0), row.GetRow(0) + row.GetPackedRowBytes());
        record.Init(type, 0, samples.data(), nullptr, 5, 2, 255, 2);
        picture.WriteWorkRow(record, {0, 0});
        const std::int32_t bytes = BytesPerChannelOfType(type);
        for (std::int32_t i = 0; i < 5; ++i) {
            EXPECT_EQ(std::memcmp(picture.GetColor()->GetRow(0) + 3 * i * bytes,
                                  before.GetRow(0) + 3 * i * bytes, bytes),
                      0);
            EXPECT_EQ(std::memcmp(picture.GetColor()->GetRow(0) + (3 * i + 2) * bytes,
                                  before.GetRow(0) + (3 * i + 2) * bytes, bytes),
                      0);
        }
        EXPECT_FALSE(SameRows(*picture.GetColor(), before)) << depth;
    }
}

} // namespace

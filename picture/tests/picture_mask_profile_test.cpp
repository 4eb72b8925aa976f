// GSPicture: profile choice, channel counts, rows read with their mask samples, pixel and average
// queries, fills and copies.

#include "colour/icc/GSICCProfile.h"
#include "colour/value/GSColor.h"
#include "foundation/object/GSAutoreleasePool.h"
#include "picture/core/GSPicture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Checks GSPicture, which pairs a colour picture with an optional mask and a colour profile. The
// tests build small pictures with known samples, read them back as rows, single pixels or
// averages, and then write, fill and copy them. In the row readers a mode number decides whether
// pixels stay packed or gain an extra sample for the mask. The fixture's autorelease pool lives
// for the whole of each test and is drained only afterwards, so profiles that are handed out
// unowned stay usable until the test ends.
class PictureMaskProfile : public ::testing::Test
{
protected:
    GSAutoreleasePool pool;
};

// A picture whose pixel i of row y holds bytes (i, y, i + y) and whose mask holds i x 10.
GSPicture MakeRGBWithMask(std::int32_t width, std::int32_t height)
{
    GSPicture picture(kPicTypeRGB, {width, height}, true);
    for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = picture.GetColor()->GetWritableRow(y);
        std::uint8_t* mask = picture.GetMask()->GetWritableRow(y);
        for (std::int32_t i = 0; i < width; ++i) {
            row[i * 3] = static_cast<std::uint8_t>(i);
            row[i * 3 + 1] = static_cast<std::uint8_t>(y);
            row[i * 3 + 2] = static_cast<std::uint8_t>(i + y);
            // Values wrap beyond pixel 25: 26 x 10 = 260 is stored as 4. Tests on wide pictures
            // must apply the same cast.
            mask[i] = static_cast<std::uint8_t>(i * 10);
        }
    }
    return picture;
}

TEST_F(PictureMaskProfile, ProfileChoice)
{
    GSPicture picture(kPicTypeRGB | kPicDepth16, {4, 4}, false);
    GSICCProfile* srgb = GSICCProfile::GetSRGBLocal(-1);
    ASSERT_NE(srgb, nullptr);
    // The 16-bit flag does not matter here; only the colour space has to match.
    picture.SetProfile(srgb);
    EXPECT_EQ(picture.GetProfile(), srgb);
    // A profile of another colour space is refused; null clears.
    GSICCProfile* grey = GSICCProfile::GetGrey22Local(-1);
    // The refusal gives no error and leaves the earlier profile in place.
    picture.SetProfile(grey);
    EXPECT_EQ(picture.GetProfile(), srgb);
    GSICCProfile* out = nullptr;
    EXPECT_EQ(picture.GetProfileOrStandard(&out), srgb);
    EXPECT_EQ(out, srgb);
    picture.SetProfile(nullptr);
    EXPECT_EQ(picture.GetProfile(), nullptr);
    GSICCProfile* standard = nullptr;
    GSICCProfile::GetStandardProfile(kPicTypeRGB, standard, -1);
    // With no profile of its own, the picture hands out the same standard object that its type
    // would get.
    EXPECT_EQ(picture.GetProfileOrStandard(&out), standard);
    EXPECT_EQ(picture.GetProfileOrStandardUnchecked(&out), standard);
    ReleaseObjectField(out);
    ReleaseObjectField(standard);
    // Only types with a colour space take a profile: a bitmap takes no grey profile, a HIS picture
    // no RGB profile; a four-sample RGB picture takes an RGB one.
    GSPicture bitmap(kPicTypeBitmap, {8, 1}, false);
    bitmap.SetProfile(grey);
    EXPECT_EQ(bitmap.GetProfile(), nullptr);
    GSPicture his(kPicTypeHIS, {2, 1}, false);
    his.SetProfile(srgb);
    EXPECT_EQ(his.GetProfile(), nullptr);
    GSPicture rgbx(kPicTypeRGBX, {2, 1}, false);
    rgbx.SetProfile(srgb);
    EXPECT_EQ(rgbx.GetProfile(), srgb);
    GSPicture greyPicture(kPicTypeGrey | kPicDepthFloat, {2, 1}, false);
    greyPicture.SetProfile(grey);
    EXPECT_EQ(greyPicture.GetProfile(), grey);
    // Screen pictures take the RGB standard profile.
    GSPicture screen(kPicTypeScreen24, {2, 2}, false);
    GSICCProfile* screenProfile = nullptr;
    EXPECT_NE(screen.GetProfileOrStandard(&screenProfile), nullptr);
    if (screenProfile) {
        EXPECT_EQ(screenProfile->GetColorSpace(), kICCColorSpaceRGB);
    }
    ReleaseObjectField(screenProfile);
}

TEST_F(PictureMaskProfile, ChannelCountsAndMismatchedMasks)
{
    PIC colour(kPicTypeCMYK, {8, 8}, false);
    PIC mask(kPicTypeGrey, {8, 4}, false);
    GSPicture picture;
    ASSERT_EQ(picture.SetPictures(&colour, &mask, false, true), 0);
    // With the last argument true, a mask of 8 x 4 beside colours of 8 x 8 is not counted; with
    // false it is, giving 4 + 1 = 5.
    EXPECT_EQ(picture.GetChannelCount(true), 4);
    ASSERT_EQ(picture.SetPictures(&colour, &mask, false, false), 0);
    EXPECT_EQ(picture.GetChannelCount(true), 5);
    EXPECT_EQ(picture.GetChannelCount(false), 4);
    GSPixelRect rect{-3, 2, 20, 3};
    // The rectangle spans x -3 to 17 and is cut to 0 to 8. The result tells how much went at the
    // left and top, here 3 and 0, so a caller can move its source by the same amount.
    GSPixelPoint cut = picture.ClipRect(rect);
    EXPECT_EQ(cut, (GSPixelPoint{3, 0}));
    EXPECT_EQ(rect, (GSPixelRect{0, 2, 8, 3}));
    GSPicture empty;
    GSPixelRect untouched{-3, 2, 20, 3};
    // Without a picture there is nothing to cut to, so the rectangle is left alone.
    EXPECT_EQ(empty.ClipRect(untouched), (GSPixelPoint{0, 0}));
    EXPECT_EQ(untouched, (GSPixelRect{-3, 2, 20, 3}));
}

TEST_F(PictureMaskProfile, ReadRowWithMask)
{
    GSPicture picture = MakeRGBWithMask(10, 3);
    std::uint8_t row[10 * 4] = {};
    // Mode 1 gives each pixel four samples with the mask last. Reading starts at x 2, so output
    // pixel i shows source pixel 2 + i and mask (2 + i) x 10.
    picture.ReadRowWithMask({2, 1}, 5, row, 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row[i * 4], 2 + i);
        EXPECT_EQ(row[i * 4 + 1], 1);
        EXPECT_EQ(row[i * 4 + 3], (2 + i) * 10);
    }
    // Mode 0: packed colour samples.
    std::uint8_t packed[15] = {};
    picture.ReadRowWithMask({2, 1}, 5, packed, 0);
    // Packed pixels are 3 bytes apart, so byte 3 is the first sample of source pixel 3.
    EXPECT_EQ(packed[3], 3);
    // 16-bit without mask: every fourth sample is 65535 in mode 1, none in mode 2.
    GSPicture deep(kPicTypeRGB | kPicDepth16, {6, 1}, false);
    std::uint16_t words[24];
    // The 7s show which samples the read leaves untouched.
    std::fill(std::begin(words), std::end(words), 7);
    deep.ReadRowWithMask({0, 0}, 6, words, 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(words[i * 4 + 3], 65535);
    std::fill(std::begin(words), std::end(words), 7);
    deep.ReadRowWithMask({0, 0}, 6, words, 2);
    EXPECT_EQ(words[3], 65535); // white colour samples, packed
    // Six packed pixels fill words 0 to 17, so word 18 is the first one not written.
    EXPECT_EQ(words[18], 7);
}

TEST_F(PictureMaskProfile, ReadRowConverted)
{
    GSPicture picture = MakeRGBWithMask(600, 2); // more than one 8-bit mask chunk
    std::vector<float> row(600 * 4);
    picture.ReadRowConverted({0, 1}, 600, row.data(), kPicTypeRGB | kPicDepthFloat, 1, nullptr);
    // Steps of 37 reach both ends of the row and pixels on either side of a chunk boundary without
    // checking all 600.
    for (int i = 0; i < 600; i += 37) {
        EXPECT_FLOAT_EQ(row[i * 4], static_cast<std::uint8_t>(i) / 255.0f) << i;
        EXPECT_FLOAT_EQ(row[i * 4 + 3], static_cast<std::uint8_t>(i * 10) / 255.0f) << i;
    }
    // Grey 16-bit with the mask: two samples a pixel.
    std::vector<std::uint16_t> grey(600 * 2);
    picture.ReadRowConverted({0, 0}, 600, grey.data(), kPicTypeGrey | kPicDepth16, 2, nullptr);
    // Pixel 5 has mask 50, widened to 50 x 257 = 12850; the same factor takes 255 to 65535.
    EXPECT_EQ(grey[5 * 2 + 1], static_cast<std::uint16_t>(50 * 257));
    // No mask: full opacity in the free samples; mode 2 leaves the pixels packed.
    GSPicture plain(kPicTypeRGB, {4, 1}, false);
    std::uint8_t bytes[16];
    std::fill(std::begin(bytes), std::end(bytes), 9);
    plain.ReadRowConverted({0, 0}, 4, bytes, kPicTypeRGB, 1, nullptr);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(bytes[15], 255);
    std::fill(std::begin(bytes), std::end(bytes), 9);
    plain.ReadRowConverted({0, 0}, 4, bytes, kPicTypeRGB, 2, nullptr);
    // In mode 2 byte 3 is the second pixel's first colour sample, not an opacity. Four packed
    // pixels end at byte 11, so byte 12 keeps its 9.
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(bytes[12], 9);
    // A bitmap type is read as grey bytes.
    std::uint8_t levels[4] = {};
    plain.ReadRowConverted({0, 0}, 4, levels, kPicTypeBitmap, 0, nullptr);
    // One byte is written for each pixel, so four pixels need 4 bytes and not a single packed one.
    EXPECT_EQ(levels[0], 255);
}

TEST_F(PictureMaskProfile, PixelQueries)
{
    GSPicture picture = MakeRGBWithMask(10, 3);
    EXPECT_EQ(picture.GetMaskLevel({5, 1}), 50);
    // The buffer holds the type code, then the colour samples, then the mask level: 1 + 3 + 1
    // bytes for RGB.
    std::uint8_t packed[6];
    picture.GetPixelBytes({5, 2}, packed);
    EXPECT_EQ(packed[0], kPicTypeRGB);
    EXPECT_EQ(packed[1], 5);
    EXPECT_EQ(packed[2], 2);
    EXPECT_EQ(packed[4], 50);
    GSColor colour = picture.GetPixelColor({5, 2});
    EXPECT_NEAR(colour.GetAlpha(), 50 / 255.0f, 1e-6);
    // The third sample is i + y = 5 + 2 = 7.
    EXPECT_NEAR(colour.GetComponent(2), 7 / 255.0f, 1e-6);
    GSPicture plain(kPicTypeGrey, {3, 3}, false);
    EXPECT_EQ(plain.GetMaskLevel({1, 1}), 255);
    plain.GetPixelBytes({1, 1}, packed);
    // Grey has one sample, so the mask level moves up to byte 2; without a mask it reads as
    // opaque.
    EXPECT_EQ(packed[2], 255);
}

TEST_F(PictureMaskProfile, AverageColours)
{
    GSPicture picture(kPicTypeGrey, {8, 8}, true);
    ASSERT_EQ(picture.GetMask()->FillWithLevel(128), 0);
    // Columns 0 to 3 turn black and 4 to 7 stay white, so the whole picture averages to one half.
    ASSERT_EQ(picture.GetColor()->FillRectWithLevel(0, {0, 0, 4, 8}), 0);
    GSColor average = picture.GetAverageColor({0, 0, 8, 8});
    EXPECT_EQ(average.GetMode(), GSColor::kGrey);
    EXPECT_NEAR(average.GetComponent(0), 0.5f, 1e-3);
    // 128 / 255 is about 0.502, hence the wider tolerance.
    EXPECT_NEAR(average.GetAlpha(), 0.5f, 0.01f);
    // Entirely left of the picture: opaque black.
    GSColor outside = picture.GetAverageColor({-20, 0, 10, 8});
    EXPECT_EQ(outside.GetMode(), GSColor::kGrey);
    EXPECT_EQ(outside.GetComponent(0), 0.0f);
    EXPECT_EQ(outside.GetAlpha(), 1.0f);
    // Clipped at the edges; around a centre (odd sizes rounded down).
    GSColor left = picture.GetAverageColor({-4, -4, 8, 20});
    EXPECT_NEAR(left.GetComponent(0), 0.0f, 1e-6);
    GSColor around = picture.GetAverageColorAround({6, 4}, {3, 3});
    EXPECT_NEAR(around.GetComponent(0), 1.0f, 1e-6);
    // A 2 x 2 area around x 4 takes columns 3 and 4, one black and one white.
    GSColor edge = picture.GetAverageColorAround({4, 4}, {2, 2});
    EXPECT_NEAR(edge.GetComponent(0), 0.5f, 1e-6);
}

TEST_F(PictureMaskProfile, FillAndCopy)
{
    GSPicture picture(kPicTypeRGB, {6, 4}, true);
    GSColor colour;
    colour.SetValues(GSColor::kRGB, 1, 0, 0, 0.5f, 0);
    // The alpha of one half goes into the mask and is not blended into the colour samples, which
    // become pure red.
    EXPECT_EQ(picture.FillWithColor(colour, true), 0);
    // Byte 3 is the red sample of pixel 1, and byte 4 is its green.
    EXPECT_EQ(picture.GetColor()->GetRow(2)[3], 255);
    EXPECT_EQ(picture.GetColor()->GetRow(2)[4], 0);
    EXPECT_EQ(picture.GetMask()->GetRow(1)[2], colour.GetAlphaByte());
    // Without withMask the mask stays.
    colour.SetValues(GSColor::kRGB, 0, 0, 1, 0.1f, 0);
    EXPECT_EQ(picture.FillWithColor(colour, false), 0);
    // The mask still holds 128 from the first fill; the new alpha of 0.1 did not reach it.
    EXPECT_EQ(picture.GetMask()->GetRow(1)[2],
              GSColor(GSColor::kGrey, 128, 255, 0, 0, 0).GetComponentByte(0));

    GSPicture target(kPicTypeRGB | kPicDepth16, {10, 10}, true);
    // The 3 x 2 area lands on columns 5 to 7 and rows 6 to 7, and its bytes are widened to the
    // target's 16 bits on the way.
    ASSERT_EQ(picture.CopyRectTo({1, 1, 3, 2}, target, {5, 6}, -1, true), 0);
    const auto* words = reinterpret_cast<const std::uint16_t*>(target.GetColor()->GetRow(6));
    // Column 5 starts at word 15, so this is its blue sample, 255 x 257 = 65535.
    EXPECT_EQ(words[5 * 3 + 2], 65535);
    EXPECT_EQ(words[4 * 3 + 2], 65535); // the white start
    EXPECT_EQ(words[5 * 3 + 0], 0);
    const auto* mask = reinterpret_cast<const std::uint16_t*>(target.GetMask()->GetRow(7));
    EXPECT_EQ(mask[6], 128 * 257);
    // Column 8 is the first one past the copied area and keeps its opaque start.
    EXPECT_EQ(mask[8], 65535);
    // Painting without masks is a copy at the target rectangle's origin; with masks it needs the
    // drawing engine.
    GSPicture second(kPicTypeRGB, {10, 10}, false);
    EXPECT_EQ(picture.PaintRectTo({0, 0, 2, 2}, second, {3, 3, 2, 2}, -1, false), 0);
    // Pixel (3, 3) is the first one painted: blue is full and red, checked next, is 0.
    EXPECT_EQ(second.GetColor()->GetRow(3)[3 * 3 + 2], 255);
    EXPECT_EQ(second.GetColor()->GetRow(3)[3 * 3], 0);
    EXPECT_EQ(picture.PaintRectTo({0, 0, 2, 2}, second, {3, 3, 2, 2}, -1, true), 1);
}

TEST_F(PictureMaskProfile, BorrowedAndOwnedCopies)
{
    PIC colour(kPicTypeGrey, {4, 1}, false);
    GSPicture borrowed(&colour, nullptr, false);
    // A copy of a borrowing picture borrows the same PIC, so the write below reaches colour
    // itself.
    GSPicture copy(borrowed);
    std::uint8_t black[4] = {0, 0, 0, 0};
    copy.WriteRow({0, 0}, 4, black, nullptr, 255, kPicTypeGrey, 0, 0);
    EXPECT_EQ(colour.GetRow(0)[2], 0);
    // With true the picture holds a handle of its own, so writes through it or its copies separate
    // from colour first.
    GSPicture owned(&colour, nullptr, true);
    GSPicture ownedCopy(owned);
    std::uint8_t white[4] = {255, 255, 255, 255};
    ownedCopy.WriteRow({0, 0}, 4, white, nullptr, 255, kPicTypeGrey, 0, 0);
    // Still the black from the first write; the white went only into ownedCopy's own pixels.
    EXPECT_EQ(colour.GetRow(0)[2], 0);
    EXPECT_EQ(owned.GetColor()->GetRow(0)[2], 0);
    EXPECT_EQ(ownedCopy.GetColor()->GetRow(0)[2], 255);
}

} // namespace

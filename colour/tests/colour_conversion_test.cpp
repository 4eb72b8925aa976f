// Colour conversion between modes, the HIS and HSV kernels, mixing and derived colours. Expected
// values are worked out by hand from the conversion formulas.

#include "colour/icc/GSICCProfile.h"
#include "colour/icc/GSTransformHandle.h"
#include "colour/models/GSHISConversion.h"
#include "colour/models/GSHSVConversion.h"
#include "colour/tests/colour_test_support.h"
#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "pixel/types/GSPictureTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using colour_test::Colour;
using colour_test::LightInterface;

// Checks the colour kernels and GSColor against numbers worked out by hand: some tests call the
// float and byte kernels directly, others build a colour, convert, mix or derive from it and pass
// the result to ExpectComponents. That helper compares the mode exactly and just as many
// components as the caller lists, in order, with the alpha behind the model's channels, so a short
// list leaves the rest unchecked. Interface levels and theme dimming expect the dark default until
// a LightInterface object exists. The Lab expectations depend on whether a transform can be set up
// at run time.
void ExpectComponents(const GSColor& colour, std::int32_t mode, std::initializer_list<float> values,
                      float tolerance = 1e-6f)
{
    EXPECT_EQ(colour.GetMode(), mode);
    int i = 0;
    for (float v : values) {
        EXPECT_NEAR(colour.GetComponent(i), v, tolerance) << "component " << i;
        ++i;
    }
}

TEST(ColourHIS, SingleColours)
{
    // Pure red is listed with hue 1.0, not 0: the forward kernel reports it at the upper end of
    // the circle, and the inverse has to accept 1.0 as red. Greys have no hue and are listed with
    // hue 0 and chroma 0. Orange is (0.5 - 0) / 1 = 0.5 of the first sector, so 0.5 / 6 = 1/12.
    struct Case
    {
        float r, g, b, h, l, c;
    } cases[] = {
        {1, 0, 0, 1.0f, 0.5f, 1},     {1, 0.5f, 0, 1 / 12.0f, 0.5f, 1}, {0, 0, 1, 2 / 3.0f, 0.5f, 1},
        {1, 0, 1, 5 / 6.0f, 0.5f, 1}, {0.4f, 0.4f, 0.4f, 0, 0.4f, 0},   {0, 0, 0, 0, 0, 0},
        {0, 1, 0, 1 / 3.0f, 0.5f, 1}, {0, 1, 1, 0.5f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        float h, l, ch;
        RGBToHIS(c.r, c.g, c.b, h, l, ch);
        EXPECT_NEAR(h, c.h, 1e-6) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(l, c.l, 1e-6);
        EXPECT_NEAR(ch, c.c, 1e-6);
        float r, g, b;
        // Starts from the values in the table, not from the results above, so that an error in the
        // forward kernel cannot be cancelled by the same error in the inverse.
        HISToRGB(c.h, c.l, c.c, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-6) << c.h;
        EXPECT_NEAR(g, c.g, 1e-6) << c.h;
        EXPECT_NEAR(b, c.b, 1e-6) << c.h;
    }
    // The chroma is limited to what the lightness allows.
    float r, g, b;
    // At lightness 0.9 the channels can spread over 2 x (1 - 0.9) = 0.2 at most. Full chroma is
    // cut to that, which gives 0.9 + 0.1 = 1.0 for red and 0.9 - 0.1 = 0.8 for blue; without the
    // limit red would pass 1.
    HISToRGB(0.0f, 0.9f, 1.0f, r, g, b);
    EXPECT_NEAR(r, 1.0f, 1e-6);
    EXPECT_NEAR(b, 0.8f, 1e-6);
}

// Hues below 0 wrap round the circle and a hue that is not a number counts as red, in both
// models, instead of indexing outside the six sectors.
TEST(ColourHIS, NegativeAndNaNHuesWrap)
{
    float r, g, b;
    HISToRGB(-1 / 6.0f, 0.5f, 1.0f, r, g, b); // = 5/6, magenta
    EXPECT_NEAR(r, 1.0f, 1e-6);
    EXPECT_NEAR(g, 0.0f, 1e-6);
    // Blue falls from 1 along the sector that begins at hue 5/6, so a rounding error in the
    // wrapped hue shows up six times as large here. That is why the tolerance is wider.
    EXPECT_NEAR(b, 1.0f, 1e-5);
    // NaN answers false to both h < 0 and h >= 1, so a range check alone lets it through to the
    // sector number. The exact comparisons pin the result to pure red.
    HISToRGB(std::numeric_limits<float>::quiet_NaN(), 0.5f, 1.0f, r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // The hue lies more than one turn below 0: adding 1 once would leave -1.75, so the wrap has to
    // remove whole turns.
    HISToRGB(-2.75f, 0.5f, 1.0f, r, g, b); // = 0.25: sector 1 half way, (0.5, 1, 0)
    EXPECT_NEAR(r, 0.5f, 1e-6);
    EXPECT_NEAR(g, 1.0f, 1e-6);
    EXPECT_NEAR(b, 0.0f, 1e-6);
}

TEST(ColourHIS, EightBitComponents)
{
    const std::uint8_t white[3] = {255, 255, 255};
    // The kernels read bytes but write 16-bit words; the values stay on the 0 to 255 scale.
    std::uint16_t out[3];
    RGB8ToHIS8Components(white, out);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 0);
    // These three bytes are hue, intensity and chroma. With chroma 0 the intensity 128 comes back
    // in all three channels.
    const std::uint8_t grey[3] = {0, 128, 0};
    HIS8ToRGB8Components(grey, out);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 128);
    EXPECT_EQ(out[2], 128);
    const std::uint8_t red[3] = {255, 0, 0};
    RGB8ToHIS8Components(red, out);
    EXPECT_EQ(out[0], 255); // hue 1.0 at the red end
}

TEST(ColourHSV, SingleColoursAndBytes)
{
    float r, g, b, h, s, v;
    HSVToRGB(0, 0, 0.5f, r, g, b);
    EXPECT_EQ(r, 0.5f);
    EXPECT_EQ(g, 0.5f);
    EXPECT_EQ(b, 0.5f);
    // Hue 1.0 times 6 is sector 6, one past the last of the sectors 0 to 5, and has to give the
    // same red as hue 0.
    HSVToRGB(1.0f, 1, 1, r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
    // White has equal maximum and minimum, so the hue formula would divide by zero; hue and
    // saturation are expected to be exactly 0 instead.
    RGBToHSV(1, 1, 1, h, s, v);
    EXPECT_EQ(h, 0.0f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(v, 1.0f);
    // 3.6667 sixths of the circle are 11/18, and the saturation is the spread over the maximum,
    // 0.75 / 1.
    RGBToHSV(0.25f, 0.5f, 1.0f, h, s, v); // blue is max: (0.25 - 0.5) / 0.75 + 4 = 3.6667
    EXPECT_NEAR(h, 11 / 18.0f, 1e-6);
    EXPECT_NEAR(s, 0.75f, 1e-6);
    EXPECT_EQ(v, 1.0f);
    const std::uint8_t blue[3] = {0, 0, 255};
    std::uint16_t out[3];
    // Blue lies two thirds of the way round the circle, which is 170 on the byte scale.
    RGBBytesToHSVBytes(blue, out);
    EXPECT_EQ(out[0], 170);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 255);
}

TEST(ColourHSV, NegativeAndNaNHuesWrap)
{
    float r, g, b;
    HSVToRGB(-0.25f, 1, 1, r, g, b); // = 0.75: sector 4 half way, (0.5, 0, 1)
    EXPECT_NEAR(r, 0.5f, 1e-6);
    EXPECT_NEAR(g, 0.0f, 1e-6);
    EXPECT_NEAR(b, 1.0f, 1e-6);
    HSVToRGB(std::numeric_limits<float>::quiet_NaN(), 1, 1, r, g, b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(ColourHSV, RowsKeepAlphaAndGreyRunsInPlace)
{
    // The first four values are the source: two pixels of grey and alpha, (0.5, 0.25) and (0.75,
    // 0).
    float row[8] = {0.5f, 0.25f, 0.75f, 0, 0, 0, 0, 0};
    // Two grey pixels with alpha, widened in place to HSV with alpha.
    float grey[8] = {0.2f, 0.9f, 0.6f, 0.3f};
    // The first pixel grows from floats 0 and 1 to floats 0 to 3 and so covers the second pixel's
    // source at 2 and 3. A plain pass from front to back would overwrite 0.6 and 0.3 before
    // reading them; going from the last pixel to the first avoids that.
    GreyToHSVRowFloat(grey, grey, 2, true);
    const float expected[8] = {0, 0, 0.2f, 0.9f, 0, 0, 0.6f, 0.3f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(grey[i], expected[i]) << i;
    float his[8];
    // Grey becomes the intensity, the second channel of HIS, while HSV above carries it in the
    // third. The level is therefore looked for at 1 and 5 and the alpha at 3.
    ConvertGreyFloatToHISFloat(row, his, 2, true);
    EXPECT_EQ(his[1], 0.5f);
    EXPECT_EQ(his[3], 0.25f);
    EXPECT_EQ(his[5], 0.75f);
}

TEST(ColourConversion, GreyAndRGB)
{
    GSColor grey = Colour(GSColor::kGrey, 0.4f, 0.6f);
    // The alpha has to move from index 1, behind the single grey channel, to index 3, behind blue.
    grey.ConvertTo(GSColor::kRGB, false);
    ExpectComponents(grey, GSColor::kRGB, {0.4f, 0.4f, 0.4f, 0.6f});

    GSColor red = Colour(GSColor::kRGB, 1, 0, 0, 0.5f);
    red.ConvertTo(GSColor::kGrey, false);
    ExpectComponents(red, GSColor::kGrey, {0.3f, 0.5f});

    // The channel weights are 0.3, 0.59 and 0.11: 0.2 x 0.3 + 0.4 x 0.59 + 0.6 x 0.11 = 0.06 +
    // 0.236 + 0.066 = 0.362.
    GSColor colour = Colour(GSColor::kRGB, 0.2f, 0.4f, 0.6f, 1);
    colour.ConvertTo(GSColor::kGrey, false);
    ExpectComponents(colour, GSColor::kGrey, {0.362f, 1.0f});
}

TEST(ColourConversion, Bitmaps)
{
    GSColor colour = Colour(GSColor::kRGB, 0.2f, 0.4f, 0.6f, 1);
    colour.ConvertTo(GSColor::kBitmap, false);
    ExpectComponents(colour, GSColor::kBitmap, {0.362f, 1.0f}); // not thresholded

    // A grey colour asked to become a bitmap stays in grey mode, so a caller cannot take the
    // requested mode for the resulting one.
    GSColor grey = Colour(GSColor::kGrey, 0.3f, 1);
    grey.ConvertTo(GSColor::kBitmap, false);
    EXPECT_EQ(grey.GetMode(), GSColor::kGrey);

    // The threshold is applied on the way out of bitmap mode: level 0.5 already counts as white,
    // 0.49 as black.
    GSColor bitmap = Colour(GSColor::kBitmap, 0.5f, 1);
    bitmap.ConvertTo(GSColor::kRGB, false);
    ExpectComponents(bitmap, GSColor::kRGB, {1, 1, 1, 1});
    GSColor dark = Colour(GSColor::kBitmap, 0.49f, 1);
    dark.ConvertTo(GSColor::kRGB, false);
    ExpectComponents(dark, GSColor::kRGB, {0, 0, 0, 1});
}

TEST(ColourConversion, HISAndHSVKeepTheirHue)
{
    // The hue is compared exactly because both models share the same circle and it can be copied
    // across; a detour through RGB would bring rounding errors.
    GSColor his = Colour(GSColor::kHIS, 0.3f, 0.5f, 0.6f, 1);
    his.ConvertTo(GSColor::kHSV, false);
    EXPECT_EQ(his.GetMode(), GSColor::kHSV);
    EXPECT_EQ(his.GetComponent(0), 0.3f);

    GSColor hsv = Colour(GSColor::kHSV, 0.7f, 0.5f, 0.6f, 1);
    hsv.ConvertTo(GSColor::kHIS, false);
    EXPECT_EQ(hsv.GetMode(), GSColor::kHIS);
    EXPECT_EQ(hsv.GetComponent(0), 0.7f);

    GSColor orange = Colour(GSColor::kRGB, 1, 0.5f, 0, 0.25f);
    orange.ConvertTo(GSColor::kHIS, false);
    ExpectComponents(orange, GSColor::kHIS, {1 / 12.0f, 0.5f, 1, 0.25f});
    // Grey made from HIS is the intensity, 0.5. The weighted sum used for RGB would give 0.3 +
    // 0.295 = 0.595 for the same orange.
    orange.ConvertTo(GSColor::kGrey, false);
    ExpectComponents(orange, GSColor::kGrey, {0.5f, 0.25f}); // the intensity

    GSColor grey = Colour(GSColor::kGrey, 0.4f, 1);
    grey.ConvertTo(GSColor::kHSV, false);
    ExpectComponents(grey, GSColor::kHSV, {0, 0, 0.4f, 1});
}

TEST(ColourConversion, CMYKByTheFixedFormulas)
{
    GSColor colour = Colour(GSColor::kRGB, 0.2f, 0.4f, 0.6f, 0.5f);
    // Black is 1 minus the largest channel, 1 - 0.6 = 0.4, and each ink is the distance to that
    // channel: 0.6 - 0.2 = 0.4, 0.6 - 0.4 = 0.2 and 0. The inks are not divided by 1 - K. The
    // alpha moves to index 4.
    colour.ConvertTo(GSColor::kCMYK, false);
    ExpectComponents(colour, GSColor::kCMYK, {0.4f, 0.2f, 0.0f, 0.4f, 0.5f}, 2e-5f);

    GSColor cmyk = Colour(GSColor::kCMYK, 0.1f, 0.2f, 0.3f, 0.1f, 1);
    // Each channel is 1 minus its ink minus black: 0.8, 0.7 and 0.6. The expected values lie up to
    // one 16-bit step, 1 / 65535 = 0.000015, above these.
    GSColor rgb = cmyk.ConvertedCopy(GSColor::kRGB, false);
    ExpectComponents(rgb, GSColor::kRGB, {0.800015f, 0.700008f, 0.600015f, 1}, 2e-6f);
    // Weighting the RGB values gives 0.3 x 0.8 + 0.59 x 0.7 + 0.11 x 0.6 = 0.719.
    GSColor grey = cmyk.ConvertedCopy(GSColor::kGrey, false);
    ExpectComponents(grey, GSColor::kGrey, {0.719f, 1}, 1e-5f);

    GSColor fromGrey = Colour(GSColor::kGrey, 0.25f, 1);
    // Grey goes to the black ink alone, 1 - 0.25 = 0.75, with no coloured ink.
    fromGrey.ConvertTo(GSColor::kCMYK, false);
    ExpectComponents(fromGrey, GSColor::kCMYK, {0, 0, 0, 0.75f, 1});
}

// True when colour management can convert between Lab and RGB (a transform between the standard
// profiles can be set up).
bool LabTransformsExist()
{
    // The probe prepares a transform and converts nothing; its answer chooses between the two sets
    // of Lab expectations in the test below.
    GSTransformHandle probe;
    return probe.PrepareForPixelTypes(nullptr, kPicTypeLab | kPicDepthFloat, kPicTypeRGB | kPicDepthFloat, 0,
                                      0);
}

// Grey and Lab meet by the lightness; Lab meets every other model only through a colour transform:
// with one the colours are converted (white is L 1 with neutral a and b, and a round trip returns
// the colour), without one RGB and Lab keep their values.
TEST(ColourConversion, LabOnlyThroughTransforms)
{
    GSColor grey = Colour(GSColor::kGrey, 0.25f, 1);
    // The a and b axes are stored on a 0 to 1 scale, so their neutral point is 0.5, not 0.
    grey.ConvertTo(GSColor::kLab, false);
    ExpectComponents(grey, GSColor::kLab, {0.25f, 0.5f, 0.5f, 1});
    grey.ConvertTo(GSColor::kGrey, false);
    ExpectComponents(grey, GSColor::kGrey, {0.25f, 1});

    GSColor orange = Colour(GSColor::kRGB, 1, 0.5f, 0, 0.5f);
    GSColor lab = orange.ConvertedCopy(GSColor::kLab, false);
    EXPECT_EQ(lab.GetMode(), GSColor::kLab);
    EXPECT_EQ(lab.GetAlpha(), 0.5f);
    GSColor back = lab.ConvertedCopy(GSColor::kRGB, false);
    // This holds with or without a transform: with one the round trip may lose up to two byte
    // steps, without one the values were not changed at all.
    ExpectComponents(back, GSColor::kRGB, {1, 0.5f, 0, 0.5f}, 2 / 255.0f);
    GS_COLOR_DATA record = {GSColor::kRGB, 200, 128, 60, 200, 0};
    ConvertPackedColor(record, GSColor::kLab);
    EXPECT_EQ(record[0], GSColor::kLab);
    EXPECT_EQ(record[4], 200); // the alpha byte
    ConvertPackedColor(record, GSColor::kRGB);
    // The packed record is rounded to bytes in both directions, so three steps of error are
    // allowed.
    EXPECT_NEAR(record[1], 200, 3);
    EXPECT_NEAR(record[2], 128, 3);
    EXPECT_NEAR(record[3], 60, 3);
    if (LabTransformsExist()) {
        GSColor white = GSColor::RGBWhite.ConvertedCopy(GSColor::kLab, false);
        ExpectComponents(white, GSColor::kLab, {1, 0.5f, 0.5f, 1}, 0.01f);
        EXPECT_GT(lab.GetComponent(1), 0.55f); // orange: red-green axis towards red
        EXPECT_GT(lab.GetComponent(2), 0.55f); // and yellow
    } else {
        ExpectComponents(lab, GSColor::kLab, {1, 0.5f, 0, 0.5f});
    }
}

TEST(ColourConversion, NChannelColoursKeepTheirComponents)
{
    // Mode 17 has two channels, so its alpha is the third value, 0.3, and 0.4 lies past its end.
    // In RGB, 0.3 stays at index 2 as blue and also replaces 0.4 at index 3.
    GSColor colour = Colour(17, 0.1f, 0.2f, 0.3f, 0.4f);
    colour.ConvertTo(GSColor::kRGB, false);
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_EQ(colour.GetComponent(0), 0.1f);
    EXPECT_EQ(colour.GetComponent(1), 0.2f);
    EXPECT_EQ(colour.GetComponent(2), 0.3f);
    EXPECT_EQ(colour.GetAlpha(), 0.3f); // the alpha of the two-channel colour, moved behind three
}

TEST(ColourConversion, SystemColoursResolveFirst)
{
    // The first component holds the index of the system colour as a byte fraction and the second
    // the alpha. Without resolving it first, 15 / 255 would be taken for a very dark level.
    GSColor face = Colour(GSColor::kSystemColor, 15 / 255.0f, 0.5f); // button face 240, 240, 240
    face.ConvertTo(GSColor::kGrey, false);
    ExpectComponents(face, GSColor::kGrey, {240 / 255.0f, 0.5f}, 1e-6f);

    GSColor window = Colour(GSColor::kSystemColor, 5 / 255.0f, 1.0f);
    window.ConvertTo(-24, false);
    ExpectComponents(window, GSColor::kRGB, {1, 1, 1, 1});
}

TEST(ColourConversion, ScreenTypeSwapsRedAndBlue)
{
    GSColor orange = Colour(GSColor::kRGB, 1, 0.5f, 0, 1);
    orange.ConvertTo(-24, false);
    ExpectComponents(orange, GSColor::kRGB, {0, 0.5f, 1, 1});
    // Type -32 leaves the components in RGB order, unlike -24 above, so the swap cannot be
    // expected of every negative type.
    GSColor orange32 = Colour(GSColor::kRGB, 1, 0.5f, 0, 1);
    orange32.ConvertTo(-32, false);
    ExpectComponents(orange32, GSColor::kRGB, {1, 0.5f, 0, 1});
}

TEST(ColourConversion, InterfaceLevelsFollowTheTheme)
{
    // The level is a position between background and text: 50 / 255 - 0.125 = 0.071078, and half
    // way to 1 lies 0.535539.
    GSColor dark = Colour(GSColor::kInterfaceLevel, 0.5f, 0.8f);
    dark.ConvertTo(GSColor::kRGB, false);
    // Dark default: background 50/255 - 0.125, text white.
    ExpectComponents(dark, GSColor::kRGB, {0.535539f, 0.535539f, 0.535539f, 0.8f}, 1e-5f);
    // The dark case has to come before this object, which switches the interface for the code
    // after it.
    LightInterface light;
    GSColor colour = Colour(GSColor::kInterfaceLevel, 0.25f, 1.0f);
    colour.ConvertTo(GSColor::kGrey, false);
    ExpectComponents(colour, GSColor::kGrey, {0.75f, 1.0f}, 1e-6f); // window white towards black
}

TEST(ColourConversion, ProfileIsDroppedWhenTheModelChanges)
{
    auto* profile = new GSICCProfile(kICCColorSpaceCMYK);
    // The test holds its own reference across the conversion, which makes the colour drop the
    // profile; the Release at the end pairs with it.
    profile->Retain();
    GSColor colour = Colour(GSColor::kCMYK, 0, 0, 0, 0.5f, 1);
    colour.SetProfile(profile);
    ASSERT_EQ(colour.GetProfile(), profile);
    colour.ConvertTo(GSColor::kRGB, false);
    EXPECT_EQ(colour.GetProfile(), nullptr);
    ExpectComponents(colour, GSColor::kRGB, {0.5f, 0.5f, 0.5f, 1}, 2e-5f);
    profile->Release();
}

TEST(ColourConversion, SpotColoursAndTints)
{
    GSColor gold;
    gold.SetValues(GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    gold.SetName(GSString("Gold"));
    gold.SetSpotColor(true);
    // The target is the model the colour already has, yet the conversion still has work to do:
    // without the keep flag it removes the spot flag and the ink name.
    GSColor processed = gold.ConvertedCopy(GSColor::kCMYK, false);
    EXPECT_FALSE(processed.IsSpotColor());
    EXPECT_FALSE(processed.GetName().HasText());
    GSColor kept = gold;
    kept.Convert(GSColor::kRGB, GSColor::kKeepSpotColors);
    EXPECT_TRUE(kept.IsSpotColor());
    EXPECT_EQ(kept.GetMode(), GSColor::kRGB);

    GSColor tint(0.4, gold);
    GSColor keptTint = tint;
    // With the keep flag alone a tint is left as it is: its own mode is grey, its component is the
    // tint amount 0.4, and the ink stays inside the extended data.
    keptTint.Convert(GSColor::kRGB, GSColor::kKeepSpotColors);
    EXPECT_TRUE(keptTint.IsTint());
    EXPECT_EQ(keptTint.GetMode(), GSColor::kGrey);
    EXPECT_FLOAT_EQ(keptTint.GetComponent(0), 0.4f);
    // Converting the tint's data too gives an RGB base that keeps its ink name and spot flag.
    keptTint.Convert(GSColor::kRGB, GSColor::kKeepSpotColors | GSColor::kConvertExtendedData);
    const GSColor* base = keptTint.GetContainedColor(0);
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->GetMode(), GSColor::kRGB);
    EXPECT_TRUE(base->IsSpotColor());
    EXPECT_EQ(base->GetName().CompareCString("Gold"), 0);
    // The pointer is kept so that the comparison below shows that a second conversion to the same
    // model builds no new data.
    GSExtendedColorData* data = keptTint.GetExtendedData();
    keptTint.Convert(GSColor::kRGB, GSColor::kKeepSpotColors | GSColor::kConvertExtendedData);
    EXPECT_EQ(keptTint.GetExtendedData(), data); // already in the model

    // Without the keep flag the tint is worked out as 0.4 times its ink, 0.4 x 0.2 = 0.08 and 0.4
    // x 0.8 = 0.32, and the extended data goes.
    GSColor plainTint = tint.ConvertedCopy(GSColor::kCMYK, false);
    EXPECT_EQ(plainTint.GetExtendedData(), nullptr);
    ExpectComponents(plainTint, GSColor::kCMYK, {0, 0.08f, 0.32f, 0, 1});
}

TEST(ColourConversion, CommonModes)
{
    // Grey (0) gives way to CMYK (2) in either order, CMYK and RGB (1) meet in RGB, and HIS (10)
    // wins over HSV (11). A system colour (15) with grey gives RGB, the model it resolves to.
    struct Case
    {
        std::int32_t a, b, common;
    } cases[] = {{0, 2, 2}, {2, 1, 1},    {0, 11, 11}, {13, 0, 1},  {0, 15, 1},
                 {2, 0, 2}, {10, 11, 10}, {0, 17, 17}, {19, 2, 19}, {3, 3, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(CommonColorMode(c.a, c.b), c.common) << c.a << " " << c.b;
}

TEST(ColourMixing, ChannelsAndAlpha)
{
    GSColor black = Colour(GSColor::kRGB, 0, 0, 0, 1);
    GSColor white = Colour(GSColor::kRGB, 1, 1, 1, 0.5f);
    // The alpha is mixed like the channels: (1 + 0.5) / 2 = 0.75.
    ExpectComponents(black.MixedCopy(white, 0.5), GSColor::kRGB, {0.5f, 0.5f, 0.5f, 0.75f});
    ExpectComponents(black.MixedCopy(white, 1e-6), GSColor::kRGB, {0, 0, 0, 1});
    GSColor named = white;
    named.SetName(GSString("White"));
    // The amount is so close to 1 that the second colour itself is expected, not a blend with
    // 0.999999 in its channels.
    GSColor almost = black.MixedCopy(named, 0.999999);
    EXPECT_TRUE(almost.IsEqual(named, true));

    // Different modes meet in the common mode.
    GSColor grey = Colour(GSColor::kGrey, 0.2f, 1);
    // The grey becomes (0.2, 0.2, 0.2) first; half way to red is (0.2 + 1) / 2 = 0.6 and 0.2 / 2 =
    // 0.1.
    GSColor mixed = grey.MixedCopy(Colour(GSColor::kRGB, 1, 0, 0, 1), 0.5);
    ExpectComponents(mixed, GSColor::kRGB, {0.6f, 0.1f, 0.1f, 1});
}

TEST(ColourMixing, HuesTakeTheShortWayRound)
{
    GSColor a = Colour(GSColor::kHSV, 0.9f, 1, 1, 1);
    GSColor b = Colour(GSColor::kHSV, 0.1f, 1, 1, 1);
    // From 0.9 to 0.1 the short way is 0.2 upwards through 1.0, so a quarter of it gives 0.95.
    // Plain interpolation would run back through the circle and give 0.7.
    EXPECT_NEAR(a.MixedCopy(b, 0.25).GetComponent(0), 0.95f, 1e-6);
    // Half way is 0.9 + 0.1 = 1.0, which has to come back as 0.
    EXPECT_NEAR(a.MixedCopy(b, 0.5).GetComponent(0), 0.0f, 1e-6);
    EXPECT_NEAR(a.MixedCopy(b, 0.75).GetComponent(0), 0.05f, 1e-6);
    EXPECT_NEAR(b.MixedCopy(a, 0.25).GetComponent(0), 0.05f, 1e-6);
    GSColor c = Colour(GSColor::kHIS, 0.2f, 0.5f, 1, 1);
    GSColor d = Colour(GSColor::kHIS, 0.4f, 0.5f, 1, 1);
    EXPECT_NEAR(c.MixedCopy(d, 0.5).GetComponent(0), 0.3f, 1e-6);
}

TEST(ColourMixing, SpotColoursBecomeProcessAndDataStays)
{
    GSColor gold;
    gold.SetValues(GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    gold.SetName(GSString("Gold"));
    gold.SetSpotColor(true);
    // The second colour has no ink at all, so mixing halves gold's values to 0.1 and 0.4.
    GSColor mixed = gold.MixedCopy(Colour(GSColor::kCMYK, 0, 0, 0, 0, 1), 0.5);
    EXPECT_FALSE(mixed.IsSpotColor());
    EXPECT_FALSE(mixed.GetName().HasText());
    ExpectComponents(mixed, GSColor::kCMYK, {0, 0.1f, 0.4f, 0, 1});
    GSColor tint(0.5, gold);
    // A colour with extended data is not mixed: the tint comes back whole, whatever the amount of
    // 0.5 asks for.
    GSColor unchanged = tint.MixedCopy(Colour(GSColor::kRGB, 1, 0, 0, 1), 0.5);
    EXPECT_TRUE(unchanged.IsEqual(tint, true));
}

TEST(ColourDerived, GreyAndContrast)
{
    EXPECT_NEAR(Colour(GSColor::kRGB, 1, 0, 0, 1).GetGrey(), 0.3f, 1e-6);
    EXPECT_EQ(Colour(GSColor::kGrey, 0.7f, 1).GetGrey(), 0.7f);
    EXPECT_TRUE(Colour(GSColor::kGrey, 0.5f, 1).BlackOrWhiteFor().IsEqual(GSColor::RGBBlack, true));
    EXPECT_TRUE(Colour(GSColor::kGrey, 0.49f, 1).BlackOrWhiteFor().IsEqual(GSColor::RGBWhite, true));
    // Dim factor 0.5: u = 0.5, l = 0.7.
    ExpectComponents(Colour(GSColor::kGrey, 0.9f, 1).ContrastingGrey(), GSColor::kRGB, {0.2f, 0.2f, 0.2f, 1},
                     1e-6f);
    // Levels above 0.5 go down by l: 0.9 - 0.7 = 0.2, while 0.6 - 0.7 is negative and stops at 0.
    // Lower levels go up by u: 0.3 + 0.5 = 0.8.
    ExpectComponents(Colour(GSColor::kGrey, 0.6f, 1).ContrastingGrey(), GSColor::kRGB, {0, 0, 0, 1});
    ExpectComponents(Colour(GSColor::kGrey, 0.3f, 1).ContrastingGrey(), GSColor::kRGB, {0.8f, 0.8f, 0.8f, 1},
                     1e-6f);
    // The middle level goes up to white here, while BlackOrWhiteFor picks black at the same level.
    ExpectComponents(Colour(GSColor::kGrey, 0.5f, 1).ContrastingGrey(), GSColor::kRGB, {1, 1, 1, 1});
}

TEST(ColourDerived, Dimming)
{
    GSColor grey = Colour(GSColor::kGrey, 0.5f, 1);
    grey.Dim(0, 0.5);
    ExpectComponents(grey, GSColor::kGrey, {0.5f, 1});
    GSColor red = Colour(GSColor::kRGB, 1, 0, 0, 1);
    red.Dim(0, 0.5);
    // Dimming an RGB colour leaves it in HSV mode. The saturation drops to the factor 0.5 and the
    // value to 1 - 0.5 x 0.666 = 0.667.
    ExpectComponents(red, GSColor::kHSV, {0, 0.5f, 0.667f, 1}, 1e-6f);
    // The theme factor: window background 0.0711 in the dark default, k = 0.5.
    GSColor dimmed = Colour(GSColor::kRGB, 1, 0, 0, 1).DimmedCopy(0);
    // Here h is the dim factor, not a hue: 0.0710784 x 0.5 + 0.5 = 0.535539, which gives the value
    // 1 - 0.464461 x 0.666 = 0.690669.
    float h = 0.0710784f * 0.5f + 0.5f;
    ExpectComponents(dimmed, GSColor::kHSV, {0, h, 1 - (1 - h) * 0.666f, 1}, 1e-5f);
}

TEST(ColourDerived, RemoveBackground)
{
    GSColor colour = Colour(GSColor::kRGB, 0.75f, 0.5f, 0.5f, 1);
    // Green and blue are furthest from white and need alpha 0.5. Taking out the background's
    // share, 1 - 0.5, gives (0.75 - 0.5) / 0.5 = 0.5 for red and 0 for the others.
    colour.RemoveBackground(GSColor::RGBWhite);
    ExpectComponents(colour, GSColor::kRGB, {0.5f, 0, 0, 0.5f});

    GSColor darker = Colour(GSColor::kRGB, 0.25f, 0.5f, 0.5f, 1);
    // Red needs alpha 0.75 here, so the others become (0.5 - 0.25) / 0.75 = 1/3.
    darker.RemoveBackground(GSColor::RGBWhite);
    ExpectComponents(darker, GSColor::kRGB, {0, 1 / 3.0f, 1 / 3.0f, 0.75f});

    GSColor same = Colour(GSColor::kRGB, 1, 1, 1, 1);
    // A colour equal to the background would need alpha 0, and dividing by it is impossible; the
    // colour is left unchanged.
    same.RemoveBackground(GSColor::RGBWhite);
    ExpectComponents(same, GSColor::kRGB, {1, 1, 1, 1});

    GSColor translucent = Colour(GSColor::kRGB, 0.5f, 0.5f, 0.5f, 0.9f);
    // A colour that is not opaque to begin with is left alone too.
    translucent.RemoveBackground(GSColor::RGBWhite);
    ExpectComponents(translucent, GSColor::kRGB, {0.5f, 0.5f, 0.5f, 0.9f});

    // A grey colour is worked out on its RGB values: half-transparent black over white, with the
    // alpha in its own place instead of over the grey channel's alpha.
    GSColor grey = Colour(GSColor::kGrey, 0.5f, 1);
    grey.RemoveBackground(GSColor::RGBWhite);
    ExpectComponents(grey, GSColor::kRGB, {0, 0, 0, 0.5f});

    // A tiny difference gives at least 1/8 alpha.
    GSColor faint = Colour(GSColor::kRGB, 0.99f, 1, 1, 1);
    faint.RemoveBackground(GSColor::RGBWhite);
    EXPECT_EQ(faint.GetAlpha(), 0.125f);
}

TEST(ColourDerived, MinimumAlphaOver)
{
    const float white[3] = {1, 1, 1}, black[3] = {0, 0, 0}, mid[3] = {0.5f, 0.5f, 0.5f};
    const float a[3] = {0.5f, 0.75f, 1};
    // The alpha is the largest distance from the background, measured against the room left in
    // that direction: over white, (1 - 0.5) / 1.
    EXPECT_FLOAT_EQ(MinimumAlphaOver(3, white, a), 0.5f);
    EXPECT_FLOAT_EQ(MinimumAlphaOver(3, black, a), 1.0f);
    const float b[3] = {0.75f, 0.25f, 0.5f};
    // From mid grey there is room of 0.5 both ways, so 0.75 and 0.25 both need 0.25 / 0.5 = 0.5.
    EXPECT_FLOAT_EQ(MinimumAlphaOver(3, mid, b), 0.5f);
    EXPECT_FLOAT_EQ(MinimumAlphaOver(3, mid, mid), 0.0f);
}

TEST(ColourDerived, SharedWhites)
{
    // The depth bits do not matter to the choice: 0x2001 is RGB with 16-bit samples and 0x1002 is
    // CMYK with floats, whose white is no ink.
    EXPECT_TRUE(WhiteForType(0x2001).IsEqual(GSColor::RGBWhite, true));
    EXPECT_TRUE(WhiteForType(0).IsEqual(GSColor::White, true));
    EXPECT_TRUE(WhiteForType(0x1002).IsEqual(Colour(GSColor::kCMYK, 0, 0, 0, 0, 1), true));
    EXPECT_TRUE(WhiteForType(-24).IsEqual(GSColor::RGBWhite, true));
    EXPECT_TRUE(WhiteForType(12).IsEqual(GSColor::RGBWhite, true));
}

} // namespace

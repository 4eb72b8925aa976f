// The colour value: construction, modes, profiles, flags, components, equality, colour lists,
// tints and process colours.

#include "colour/icc/GSICCProfile.h"
#include "colour/reduction/GSTintColorData.h"
#include "colour/tests/colour_test_support.h"
#include "colour/value/GSColor.h"
#include "foundation/containers/GSDynaArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using colour_test::Colour;
using colour_test::Spot;

// A profile retained by the test for its whole run.
struct Profile
{
    // The test's own hold counts as one, so a colour that holds the profile too brings RetainCount
    // to 2. Without this hold the object would belong to the colours alone.
    explicit Profile(std::uint32_t space) : object(new GSICCProfile(space)) { object->Retain(); }
    // Gives up only the test's own reference. Colours declared after a Profile in the same scope
    // are destroyed before it, so their references go first.
    ~Profile() { object->Release(); }
    GSICCProfile* object;
};

TEST(ColourValue, DefaultIsOpaqueRGBBlack)
{
    GSColor colour;
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_EQ(colour.GetChannelCount(), 3);
    // RGB fills components 0 to 2, so component 3 is the alpha that GetAlpha reads on the next
    // line.
    EXPECT_EQ(colour.GetComponent(3), 1.0f);
    EXPECT_EQ(colour.GetAlpha(), 1.0f);
    EXPECT_FALSE(colour.GetName().HasText());
    EXPECT_EQ(colour.GetExtendedData(), nullptr);
    EXPECT_EQ(colour.GetProfile(), nullptr);
    EXPECT_EQ(colour.GetFlags(), 0u);
}

TEST(ColourValue, ConstantsHoldTheirValues)
{
    EXPECT_EQ(GSColor::Black.GetMode(), GSColor::kGrey);
    EXPECT_EQ(GSColor::Black.GetComponent(0), 0.0f);
    EXPECT_EQ(GSColor::Black.GetAlpha(), 1.0f);
    EXPECT_EQ(GSColor::White.GetComponent(0), 1.0f);
    EXPECT_EQ(GSColor::Clear.GetMode(), GSColor::kRGB);
    EXPECT_EQ(GSColor::Clear.GetAlpha(), 0.0f);
    // An alpha of -1 lies outside the valid range, which keeps Undefined apart from Clear, whose
    // alpha is 0.
    EXPECT_EQ(GSColor::Undefined.GetAlpha(), -1.0f);
    EXPECT_TRUE(GSColor::RGBWhite.IsWhite());
    EXPECT_TRUE(GSColor::White.IsWhite());
}

TEST(ColourValue, InvalidModesBecomeRGB)
{
    struct Case
    {
        std::int32_t mode;
        // The cases sit at the edges of the accepted numbers: 3, 10, 13, 15 and 19 are kept, while
        // their neighbours 4, 9, 14 and 20, and also -1, become 1, which is kRGB.
        std::int32_t stored;
    } cases[] = {{0, 0},  {3, 3},   {4, 1},   {9, 1},  {10, 10}, {13, 13},
                 {14, 1}, {15, 15}, {19, 19}, {20, 1}, {-1, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(GSColor::ValidMode(c.mode), c.stored) << c.mode;
        GSColor colour;
        colour.SetMode(c.mode);
        EXPECT_EQ(colour.GetMode(), c.stored) << c.mode;
    }
    // The byte constructor replaces an invalid mode in the same way, and still stores all five
    // components, each byte divided by 255.
    GSColor bytes(7, 10, 20, 30, 40, 50);
    EXPECT_EQ(bytes.GetMode(), GSColor::kRGB);
    EXPECT_FLOAT_EQ(bytes.GetComponent(0), 10 / 255.0f);
    EXPECT_FLOAT_EQ(bytes.GetComponent(4), 50 / 255.0f);
}

TEST(ColourValue, ChannelCountsAndAlphaPosition)
{
    struct Case
    {
        std::int32_t mode;
        int channels;
    } cases[] = {{0, 1},  {1, 3},  {2, 4},  {3, 1},  {10, 3}, {11, 3}, {12, 3},
                 {13, 1}, {15, 1}, {16, 1}, {17, 2}, {18, 3}, {19, 4}};
    for (const Case& c : cases) {
        // Component i holds 0.1 x (i + 1), so the value GetAlpha returns tells which component it
        // was read from.
        GSColor colour = Colour(c.mode, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f);
        EXPECT_EQ(colour.GetChannelCount(), c.channels) << c.mode;
        // Alpha sits directly behind the last channel, at the index equal to the channel count.
        // CMYK has four channels, so its alpha is component 4: 0.1 x 5 = 0.5.
        EXPECT_FLOAT_EQ(colour.GetAlpha(), 0.1f * static_cast<float>(c.channels + 1)) << c.mode;
    }
}

// Interface levels and system colours keep their alpha behind their one channel instead of reading
// the level itself as alpha.
TEST(ColourValue, LevelAndSystemColoursKeepAlphaBehindChannel)
{
    GSColor level = Colour(GSColor::kInterfaceLevel, 0.25f, 0.5f);
    EXPECT_EQ(level.GetAlpha(), 0.5f);
    EXPECT_EQ(level.GetAlphaByte(), 128);
    // Unlike a system colour, an interface level can take a new alpha and stay what it is: the
    // level in component 0 is untouched and only component 1 changes.
    level.SetAlpha(0.75f);
    EXPECT_EQ(level.GetComponent(0), 0.25f);
    EXPECT_EQ(level.GetComponent(1), 0.75f);

    // A system colour keeps its index divided by 255 in component 0. Indices 5 and 8 differ by
    // only about 0.012, yet they must compare as different colours.
    GSColor a = Colour(GSColor::kSystemColor, 5 / 255.0f, 1.0f);
    GSColor b = Colour(GSColor::kSystemColor, 8 / 255.0f, 1.0f);
    EXPECT_FALSE(a.CompareComponents(b, 0));
    EXPECT_FALSE(a.IsEqual(b, true));
    // Same index, other alpha: the difference counts only when kCompareAlpha is given.
    GSColor c = Colour(GSColor::kSystemColor, 5 / 255.0f, 0.5f);
    EXPECT_TRUE(a.CompareComponents(c, 0));
    EXPECT_FALSE(a.CompareComponents(c, GSColor::kCompareAlpha));
    // The level 0.5 is in range, so it is the alpha of 1.5 in component 1 that makes the colour
    // out of range.
    EXPECT_TRUE(Colour(GSColor::kInterfaceLevel, 0.5f, 1.5f).IsOutOfRange());
}

TEST(ColourValue, SettingTheAlphaOfASystemColourMakesItRGB)
{
    GSColor colour = Colour(GSColor::kSystemColor, 5 / 255.0f, 1.0f);
    // The index is resolved to the actual colour first, so alpha moves from component 1 to
    // component 3, where RGB keeps it.
    colour.SetAlpha(0.5f);
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_EQ(colour.GetComponent(3), 0.5f);
    EXPECT_EQ(colour.GetComponent(0), 1.0f); // the window colour is white
}

TEST(ColourValue, ComponentBytesAndWords)
{
    GSColor colour =
        Colour(GSColor::kRGB, 1.0f, 0.5f, -0.2f, std::numeric_limits<float>::quiet_NaN(), 0.999f);
    EXPECT_EQ(colour.GetComponentByte(0), 255);
    EXPECT_EQ(colour.GetComponentByte(1), 128);
    // Negative values and NaN both give byte 0. NaN needs care because every ordered comparison
    // with it is false, so a plain limit test can let it through.
    EXPECT_EQ(colour.GetComponentByte(2), 0);
    EXPECT_EQ(colour.GetComponentByte(3), 0);
    EXPECT_EQ(colour.GetComponentByte(4), 255); // 255.74 limited
    EXPECT_EQ(colour.GetComponentWord(0), 65535);
    EXPECT_EQ(colour.GetComponentWord(1), 32768);
    EXPECT_EQ(colour.GetComponentWord(2), 0);
    // Each of the 256 byte values must survive the trip through the float component, so reading a
    // byte and storing it again cannot make a colour drift.
    for (int b = 0; b < 256; ++b) {
        colour.SetComponentByte(0, static_cast<std::uint8_t>(b));
        ASSERT_EQ(colour.GetComponentByte(0), b);
    }
    // Words are divided by 65535, not 65536, so the full word gives exactly 1.0. The count says
    // how many components are written, starting at the first.
    std::uint16_t words[2] = {65535, 32768};
    colour.SetComponentWords(2, words);
    EXPECT_EQ(colour.GetComponent(0), 1.0f);
    EXPECT_FLOAT_EQ(colour.GetComponent(1), 32768 / 65535.0f);
}

TEST(ColourValue, ProfilesFollowTheMode)
{
    Profile rgb(kICCColorSpaceRGB), grey(kICCColorSpaceGrey), cmyk(kICCColorSpaceCMYK);
    for (std::int32_t mode :
         {GSColor::kHSV, GSColor::kHIS, GSColor::kInterfaceLevel, GSColor::kSystemColor}) {
        GSColor colour = Colour(mode, 0.5f, 1.0f);
        // These modes have no profile space of their own among the three created above; they
        // accept an RGB profile.
        colour.SetProfile(rgb.object);
        EXPECT_EQ(colour.GetProfile(), rgb.object) << mode;
    }
    GSColor bitmap = Colour(GSColor::kBitmap, 1.0f, 1.0f);
    bitmap.SetProfile(grey.object);
    EXPECT_EQ(bitmap.GetProfile(), grey.object);

    GSColor colour = Colour(GSColor::kRGB, 1, 0, 0, 1);
    // A profile whose colour space does not suit the mode is not attached, and the colour is left
    // with none.
    colour.SetProfile(cmyk.object);
    EXPECT_EQ(colour.GetProfile(), nullptr);
    colour.SetProfile(rgb.object);
    // One reference belongs to the test's Profile and one to the colour.
    EXPECT_EQ(rgb.object->RetainCount(), 2);
    // The RGB profile no longer suits the new mode, so the mode change drops it and releases the
    // colour's reference, which brings the count back to 1.
    colour.SetMode(GSColor::kCMYK);
    EXPECT_EQ(colour.GetProfile(), nullptr);
    EXPECT_EQ(rgb.object->RetainCount(), 1);

    // Assignment takes the profile only when it fits.
    GSColor source = Colour(GSColor::kRGB, 1, 0, 0, 1);
    source.SetProfile(rgb.object);
    GSColor target;
    target = source;
    EXPECT_EQ(target.GetProfile(), rgb.object);
}

TEST(ColourValue, FlagsAndExtendedData)
{
    GSColor colour = Colour(GSColor::kRGB, 1, 0, 0, 1);
    colour.SetSpotColor(true);
    colour.SetApplyTransparency(true);
    EXPECT_TRUE(colour.IsSpotColor());
    EXPECT_TRUE(colour.AppliesTransparency());
    // The two flags are separate bits with the values 1 and 2, so both together give 3.
    EXPECT_EQ(colour.GetFlags(), 3u);

    // Attaching extended data clears the spot flag; then neither flag can be set.
    colour.SetExtendedData(new GSTintColorData(GSColor::RGBBlack));
    EXPECT_EQ(colour.GetFlags() & GSColor::kSpotColor, 0u);
    EXPECT_FALSE(colour.AppliesTransparency());
    colour.SetSpotColor(true);
    EXPECT_FALSE(colour.IsSpotColor());
    EXPECT_EQ(colour.GetFlags() & GSColor::kSpotColor, 0u);

    EXPECT_TRUE(colour.IsTint());
    EXPECT_FALSE(colour.IsGradient());
    EXPECT_TRUE(colour.HasExtendedDataOfClass(&GSTintColorData::s_runtimeClass));
    // A null class asks for the absence of extended data: false for this tint, true for the plain
    // colour on the next line.
    EXPECT_FALSE(colour.HasExtendedDataOfClass(nullptr));
    EXPECT_TRUE(GSColor().HasExtendedDataOfClass(nullptr));
    EXPECT_FALSE(colour.HasIndependentComponents());
}

TEST(ColourValue, SharedExtendedDataIsCopiedBeforeChange)
{
    GSColor a = Colour(GSColor::kGrey, 0.4f, 1.0f);
    a.SetExtendedData(new GSTintColorData(Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1)));
    GSColor b(a);
    EXPECT_EQ(a.GetExtendedData(), b.GetExtendedData());
    EXPECT_EQ(a.GetExtendedData()->RetainCount(), 2);
    // The data is shared by two colours, so b gets a copy of its own before anything may change
    // it. The count of the old object falls from 2 to 1, and the copy starts with b as its only
    // holder.
    GSExtendedColorData* unique = b.GetUniqueExtendedData();
    EXPECT_NE(unique, a.GetExtendedData());
    EXPECT_EQ(a.GetExtendedData()->RetainCount(), 1);
    EXPECT_EQ(unique->RetainCount(), 1);
    EXPECT_TRUE(unique->IsEqual(a.GetExtendedData()));
    EXPECT_EQ(b.GetUniqueExtendedData(), unique); // unshared now: kept
}

TEST(ColourValue, NamesLoseTheirSeparators)
{
    GSColor colour;
    // One separator inside the name and one at its end: both are removed and the text around them
    // is joined, not cut off at the first.
    colour.SetName(GSString("Deep;Blue;"));
    EXPECT_EQ(colour.GetName().CompareCString("DeepBlue"), 0);
}

TEST(ColourValue, SetValuesClearsNameDataAndFlags)
{
    GSColor colour = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    // 0x100 is a bit outside the spot and transparency flags. SetValues clears the spot bit but
    // must let this one stand, so the flag word ends as exactly 0x100.
    colour.SetFlags(colour.GetFlags() | 0x100);
    colour.SetValues(GSColor::kGrey, 0.5f, 1.0f, 0, 0, 0);
    EXPECT_FALSE(colour.GetName().HasText());
    EXPECT_EQ(colour.GetFlags(), 0x100u);
    EXPECT_EQ(colour.GetMode(), GSColor::kGrey);
}

TEST(ColourValue, SetComponentsFromFloats)
{
    const float values[5] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    struct Case
    {
        // Mode -1 lets the count choose the mode: 1 value gives grey, 3 give RGB and 4 give CMYK.
        // Two values fit none of these and are refused.
        std::int32_t mode;
        // With a given mode the count must be its channel count, or one more to include alpha. RGB
        // takes 3 or 4 values and refuses 2 or 5.
        int count;
        // 0 means the values were taken, 1 that they were refused. Mode 7 is refused here, whereas
        // SetMode would turn it into RGB.
        GSStatus result;
        std::int32_t resultMode;
        // Alpha is 1 when the values leave it out, otherwise the value behind the channels: four
        // values for RGB give 0.4. After a refusal it stays at 0.9 for a given mode, but is 1 when
        // mode -1 found no match.
        float alpha;
    } cases[] = {
        {-1, 1, 0, GSColor::kGrey, 1.0f}, {-1, 3, 0, GSColor::kRGB, 1.0f},
        {-1, 4, 0, GSColor::kCMYK, 1.0f}, {-1, 2, 1, GSColor::kHSV, 1.0f},
        {1, 3, 0, GSColor::kRGB, 1.0f},   {1, 4, 0, GSColor::kRGB, 0.4f},
        {1, 2, 1, GSColor::kHSV, 0.9f},   {1, 5, 1, GSColor::kHSV, 0.9f},
        {2, 5, 0, GSColor::kCMYK, 0.5f},  {17, 2, 0, 17, 1.0f},
        {7, 1, 1, GSColor::kHSV, 0.9f},   {12, 3, 0, GSColor::kLab, 1.0f},
    };
    for (const Case& c : cases) {
        // Starting from HSV with 0.9 throughout shows whether a refused call has changed the mode
        // or the alpha.
        GSColor colour = Colour(GSColor::kHSV, 0.9f, 0.9f, 0.9f, 0.9f);
        EXPECT_EQ(colour.SetComponentsFromFloats(c.mode, c.count, values), c.result)
            << c.mode << " " << c.count;
        EXPECT_EQ(colour.GetMode(), c.resultMode) << c.mode << " " << c.count;
        EXPECT_FLOAT_EQ(colour.GetAlpha(), c.alpha) << c.mode << " " << c.count;
    }
    // A system colour set without alpha becomes RGB and opaque.
    GSColor colour;
    const float index[1] = {5 / 255.0f};
    EXPECT_EQ(colour.SetComponentsFromFloats(GSColor::kSystemColor, 1, index), 0);
    EXPECT_EQ(colour.GetMode(), GSColor::kRGB);
    EXPECT_EQ(colour.GetAlpha(), 1.0f);
}

TEST(ColourValue, RangeTestsCoverChannelsAndAlpha)
{
    EXPECT_FALSE(Colour(GSColor::kRGB, 0, 0.5f, 1, 1, 7).IsOutOfRange()); // component 4 carries nothing
    EXPECT_TRUE(Colour(GSColor::kRGB, 0, 0.5f, 1, 1.1f).IsOutOfRange());
    EXPECT_TRUE(Colour(GSColor::kGrey, std::numeric_limits<float>::quiet_NaN(), 1).IsOutOfRange());
    // Grey uses component 0 and the alpha in component 1. Clamping turns -0.5 and NaN there into 0
    // and leaves the 3 in component 2, which grey does not use.
    GSColor colour = Colour(GSColor::kGrey, -0.5f, std::numeric_limits<float>::quiet_NaN(), 3);
    colour.ClampComponents();
    EXPECT_EQ(colour.GetComponent(0), 0.0f);
    EXPECT_EQ(colour.GetComponent(1), 0.0f);
    EXPECT_EQ(colour.GetComponent(2), 3.0f);
}

TEST(ColourValue, WhiteAndGreyTests)
{
    EXPECT_TRUE(Colour(GSColor::kRGB, 1, 1, 1, 1).IsWhite());
    // White must also be opaque; an alpha of 0.99 is enough to fail.
    EXPECT_FALSE(Colour(GSColor::kRGB, 1, 1, 1, 0.99f).IsWhite());
    // CMYK without any ink is not reported as white, so callers cannot rely on IsWhite for that
    // mode.
    EXPECT_FALSE(Colour(GSColor::kCMYK, 0, 0, 0, 0, 1).IsWhite());
    EXPECT_TRUE(Colour(GSColor::kGrey, 0.3f, 1).IsGrey());
    EXPECT_TRUE(Colour(GSColor::kRGB, 0.25f, 0.25f, 0.25f, 1).IsGrey());
    EXPECT_FALSE(Colour(GSColor::kRGB, 0.25f, 0.5f, 0.25f, 1).IsGrey());
}

TEST(ColourValue, ComponentComparisons)
{
    GSColor a = Colour(GSColor::kRGB, 0.5f, 0.5f, 0.5f, 1);
    // Differs from a by 0.09 in one component, which kCompareConverted tolerates, and by 0.5 in
    // alpha, which counts only with kCompareAlpha. The next colour differs by 0.1 and is already
    // too far away.
    GSColor b = Colour(GSColor::kRGB, 0.59f, 0.5f, 0.5f, 0.5f);
    GSColor c = Colour(GSColor::kRGB, 0.6f, 0.5f, 0.5f, 1);
    EXPECT_TRUE(a.CompareComponents(b, GSColor::kCompareConverted));
    EXPECT_FALSE(a.CompareComponents(c, GSColor::kCompareConverted));
    EXPECT_FALSE(a.CompareComponents(b, GSColor::kCompareConverted | GSColor::kCompareAlpha));
    // Bytes: 0.5 and 0.501 both give 128.
    EXPECT_TRUE(a.CompareComponents(Colour(GSColor::kRGB, 0.501f, 0.5f, 0.5f, 1), GSColor::kCompareBytes));
    EXPECT_FALSE(a.CompareComponents(Colour(GSColor::kRGB, 0.501f, 0.5f, 0.5f, 1), 0));
    // A different flag word or mode is never equal.
    GSColor flagged = a;
    flagged.SetApplyTransparency(true);
    EXPECT_FALSE(a.CompareComponents(flagged, 0));
    EXPECT_FALSE(a.IsEqual(flagged, true));
}

TEST(ColourValue, EqualityLooksAtNamesModesAndData)
{
    GSColor red = Colour(GSColor::kRGB, 1, 0, 0, 1);
    GSColor named = red;
    named.SetName(GSString("Red"));
    // IsEqual takes the name into account, while IsEqualWithOptions ignores it unless
    // kCompareNames is given.
    EXPECT_FALSE(red.IsEqual(named, true));
    EXPECT_TRUE(red.IsEqualWithOptions(named, 0));
    EXPECT_FALSE(red.IsEqualWithOptions(named, GSColor::kCompareNames));

    // Same appearance in two modes: unequal unless compared converted.
    GSColor grey = Colour(GSColor::kGrey, 0.5f, 1);
    GSColor rgbGrey = Colour(GSColor::kRGB, 0.5f, 0.5f, 0.5f, 1);
    EXPECT_FALSE(grey.IsEqual(rgbGrey, true));
    EXPECT_TRUE(grey.IsEqualWithOptions(rgbGrey, GSColor::kCompareConverted | GSColor::kCompareAlpha));

    // The two Gold tints hold separate data objects, so they are equal only because the contents
    // of the data are compared, not the pointers.
    GSColor tint(0.4, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
    GSColor sameTint(0.4, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
    GSColor otherTint(0.4, Spot("Silver", GSColor::kCMYK, 0, 0, 0, 0.3f, 1));
    EXPECT_TRUE(tint.IsEqual(sameTint, true));
    EXPECT_FALSE(tint.IsEqual(otherTint, true));
    // A tint stores its strength as an opaque grey, so this plain grey has the same components and
    // only the extended data tells them apart. Both directions are tested because either side may
    // be the one without data.
    EXPECT_FALSE(tint.IsEqual(Colour(GSColor::kGrey, 0.4f, 1), true));
    EXPECT_FALSE(Colour(GSColor::kGrey, 0.4f, 1).IsEqual(tint, true));
}

TEST(ColourValue, AlphaAwareColourLists)
{
    GSDynaArray<GSColor> list;
    GSColor red = Colour(GSColor::kRGB, 1, 0, 0, 1);
    GSColor halfRed = Colour(GSColor::kRGB, 1, 0, 0, 0.5f);
    EXPECT_FALSE(red.AddToColorList(list, 0)); // unnamed
    EXPECT_TRUE(halfRed.AddToColorList(list, GSColor::kListAlphaAware | GSColor::kListUnnamed));
    // The opaque red replaces the half transparent one in its place. The result is true because
    // the list changed, although the count stays 1.
    EXPECT_TRUE(red.AddToColorList(list, GSColor::kListAlphaAware | GSColor::kListUnnamed));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0].GetAlpha(), 1.0f);
    // The list already holds the same colour with a higher alpha, so the weaker one is dropped and
    // the list stays as it is.
    EXPECT_FALSE(halfRed.AddToColorList(list, GSColor::kListAlphaAware | GSColor::kListUnnamed));
    EXPECT_EQ(list.Count(), 1);

    GSDynaArray<GSColor> named;
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    GSColor otherGold = Spot("Gold", GSColor::kCMYK, 0, 0.3f, 0.8f, 0, 1);
    EXPECT_TRUE(gold.AddToColorList(named, 0));
    EXPECT_FALSE(otherGold.AddToColorList(named, 0)); // same name
    // With kListEqual the whole colour decides, not the name alone: 0.3 against 0.2 in the second
    // component makes this a new entry.
    EXPECT_TRUE(otherGold.AddToColorList(named, GSColor::kListEqual));
    EXPECT_FALSE(gold.AddToColorList(named, GSColor::kListEqual));
}

TEST(ColourValue, TintsOfTintsAndOtherData)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    GSColor tint(0.4, gold);
    EXPECT_EQ(tint.GetMode(), GSColor::kGrey);
    EXPECT_FLOAT_EQ(tint.GetComponent(0), 0.4f);
    EXPECT_EQ(tint.GetAlpha(), 1.0f);
    // The tint's own mode is grey because it stores only a strength; the mode it appears in comes
    // from its base colour.
    EXPECT_EQ(tint.GetEffectiveMode(), GSColor::kCMYK);
    EXPECT_FALSE(tint.UsesOwnMode());

    // The new tint takes the base of the inner tint, not the tint itself, so a base colour never
    // carries extended data here and tints do not nest.
    GSColor tintOfTint(0.5, tint);
    ASSERT_TRUE(tintOfTint.IsTint());
    const GSColor& base = static_cast<const GSTintColorData*>(tintOfTint.GetExtendedData())->GetBaseColor();
    EXPECT_EQ(base.GetExtendedData(), nullptr);
    EXPECT_TRUE(base.IsEqual(gold, true));
}

TEST(ColourValue, TintEffectiveColourMixesFromWhite)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    GSColor full(1.0, gold), none(0.0, gold), part(0.25, gold);
    part.SetAlpha(0.5f);
    GSColor plain = full;
    EXPECT_TRUE(plain.MakeProcessColor());
    EXPECT_TRUE(plain.IsEqual(gold, true)); // the base colour itself, name included
    plain = none;
    plain.MakeProcessColor();
    // Strength 0 gives the white of the base colour's mode, which is CMYK with no ink, and drops
    // the name.
    EXPECT_TRUE(plain.IsEqual(Colour(GSColor::kCMYK, 0, 0, 0, 0, 1), true));
    plain = part;
    plain.MakeProcessColor();
    EXPECT_EQ(plain.GetMode(), GSColor::kCMYK);
    // CMYK white is 0 in each channel, so the mix is strength times base: 0.25 x 0.2 = 0.05 here
    // and 0.25 x 0.8 = 0.2 on the next line. Alpha comes from the tint, not the base.
    EXPECT_FLOAT_EQ(plain.GetComponent(1), 0.05f);
    EXPECT_FLOAT_EQ(plain.GetComponent(2), 0.2f);
    EXPECT_FLOAT_EQ(plain.GetAlpha(), 0.5f);
    EXPECT_FALSE(plain.GetName().HasText());
}

TEST(ColourValue, MakeProcessColor)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    EXPECT_TRUE(gold.MakeProcessColor());
    EXPECT_FALSE(gold.IsSpotColor());
    EXPECT_FALSE(gold.GetName().HasText());
    // The result says whether anything changed; the colour is already a plain process colour, so
    // the second call returns false.
    EXPECT_FALSE(gold.MakeProcessColor());
}

TEST(ColourValue, TintWithAnInk)
{
    GSColor ink = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    // Here the grey value is read as the amount of ink: 1.0 becomes the ink itself, without tint
    // data, and 0.3 becomes a tint of strength 0.3.
    GSColor full = Colour(GSColor::kGrey, 1.0f, 1.0f);
    full.TintWith(ink);
    EXPECT_TRUE(full.IsEqual(ink, true));
    GSColor part = Colour(GSColor::kGrey, 0.3f, 1.0f);
    part.TintWith(ink);
    EXPECT_TRUE(part.IsTint());
    EXPECT_FLOAT_EQ(part.GetComponent(0), 0.3f);
    GSColor rgb = Colour(GSColor::kRGB, 0.3f, 0.3f, 0.3f, 1.0f);
    // An RGB colour does not become a tint, even when its three components are equal.
    rgb.TintWith(ink);
    EXPECT_EQ(rgb.GetExtendedData(), nullptr);
}

TEST(ColourValue, ContainedAndNamedColours)
{
    GSColor gold = Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1);
    // A colour without extended data counts itself as its one contained colour, and returns its
    // own address, not a copy.
    EXPECT_EQ(gold.GetContainedColor(0), &gold);
    EXPECT_EQ(gold.GetContainedColor(1), nullptr);
    GSColor tint(0.4, gold);
    ASSERT_NE(tint.GetContainedColor(0), nullptr);
    EXPECT_TRUE(tint.GetContainedColor(0)->IsEqual(gold, true));
    GSDynaArray<GSColor> list;
    // The name collected is that of the base colour, which is why adding gold itself afterwards
    // finds it already listed.
    EXPECT_TRUE(tint.CollectNamedColors(list));
    EXPECT_FALSE(gold.CollectNamedColors(list)); // already there
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(Colour(GSColor::kRGB, 1, 0, 0, 1).CollectNamedColors(list));
}

TEST(ColourValue, ForEachContainedColorReplacesTheTintBase)
{
    GSColor tint(0.4, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
    GSExtendedColorData* before = tint.GetExtendedData();
    auto rename = [](GSColor& colour, std::int32_t, void*) -> std::int32_t {
        colour.SetName(GSString("Brass"));
        return 7;
    };
    // The callback's result is passed back. Its change to the base colour goes into a new data
    // object, so other colours that share the old one would not be renamed.
    EXPECT_EQ(tint.ForEachContainedColor(0, nullptr, rename), 7);
    // The old object may be gone by now, so the pointer serves only as an address to compare and
    // must not be followed.
    ASSERT_NE(tint.GetExtendedData(), before);
    EXPECT_EQ(tint.GetContainedColor(0)->GetName().CompareCString("Brass"), 0);
    auto keep = [](GSColor&, std::int32_t, void*) -> std::int32_t { return 0; };
    GSExtendedColorData* current = tint.GetExtendedData();
    // When the callback leaves the base as it was, the existing data object is kept.
    tint.ForEachContainedColor(0, nullptr, keep);
    EXPECT_EQ(tint.GetExtendedData(), current);
}

TEST(ColourValue, CopiesAndMovesShareData)
{
    GSColor tint(0.4, Spot("Gold", GSColor::kCMYK, 0, 0.2f, 0.8f, 0, 1));
    GSExtendedColorData* data = tint.GetExtendedData();
    GSColor copy(tint);
    EXPECT_EQ(data->RetainCount(), 2);
    GSColor moved(std::move(copy));
    // A move hands over the reference of the source, so the count stays 2, where a copy would have
    // made it 3.
    EXPECT_EQ(data->RetainCount(), 2);
    EXPECT_EQ(moved.GetExtendedData(), data);
    moved = GSColor();
    EXPECT_EQ(data->RetainCount(), 1);
    // The tint is now the only holder of its data. Assignment that released the old data before
    // retaining the new would destroy it here, as both are the same object.
    const GSColor& same = tint;
    tint = same; // assigning a colour to itself keeps everything
    EXPECT_EQ(tint.GetExtendedData(), data);
}

} // namespace

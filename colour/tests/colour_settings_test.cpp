// Colour settings: stored as their text form, with the alpha kept or forced by the setting's
// options, and a default that a feature may compute before the first read.

#include "colour/settings/GSRegistryValueColor.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Text(const GSString& s)
{
    return std::string(s.ByteView());
}

// Each test starts with an empty store of its own, never the user's settings.
class ColourSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSettings(); }
    void TearDown() override { ClearSettings(); }

    static std::string StoredText(const char* section, const char* key)
    {
        return Text(GetSettingString(GSString(section), GSString(key)));
    }
};

} // namespace

TEST_F(ColourSettingsTest, ColoursKeepOrForceTheirAlphaByTheirOptions)
{
    GSColor red(GSColor::kRGB, 255, 0, 0, 255, 0);
    GSRegistryValueColor marks("MarksColor", "", red);
    GSColor blue;
    blue.SetValues(GSColor::kRGB, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f);
    EXPECT_EQ(marks.Set(blue), 1);
    EXPECT_EQ(StoredText("Settings", "MarksColor"), Text(blue.FormatText(false)));
    EXPECT_EQ(marks.Set(blue), 0);
    GSRegistryValueColor again("MarksColor", "", red);
    EXPECT_TRUE(again.Get().IsEqual(blue, true));
    // A colour of 8-bit levels comes back equal, alpha included (128 / 255 is stored as 0.501961).
    const std::uint8_t levels[4] = {10, 200, 33, 128};
    GSColor picked;
    picked.SetComponentBytes(4, levels);
    EXPECT_EQ(marks.Set(picked), 1);
    GSRegistryValueColor third("MarksColor", "", red);
    EXPECT_TRUE(third.Get().IsEqual(picked, true));
    EXPECT_EQ(third.Set(picked), 0); // equal to what was read: nothing is written
    // Nothing stored: the default.
    GSRegistryValueColor missing("Missing", "", red);
    EXPECT_TRUE(missing.Get().IsEqual(red, true));

    const std::uint32_t opaqueKeepClear =
        GSRegistryValueColor::kForceOpaque | GSRegistryValueColor::kKeepFullyTransparent;
    struct Case
    {
        float storedAlpha;
        std::uint32_t options;
        float readAlpha;
    };
    const Case reads[] = {
        {0.0f, opaqueKeepClear, 0.0f},
        {0.3f, opaqueKeepClear, 1.0f},
        {0.0f, GSRegistryValueColor::kForceOpaque, 1.0f},
        {0.3f, 0, 0.3f},
    };
    for (const Case& c : reads) {
        GSColor stored = blue;
        stored.SetAlpha(c.storedAlpha);
        WriteSettingColor(GSString("UI"), GSString("Transp"), stored);
        GSRegistryValueColor value("Transp", "UI", red, c.options);
        EXPECT_FLOAT_EQ(value.Get().GetAlpha(), c.readAlpha) << c.storedAlpha << " " << c.options;
    }

    const Case sets[] = {
        {0.3f, opaqueKeepClear, 0.0f},
        {0.6f, opaqueKeepClear, 1.0f},
        {0.5f, opaqueKeepClear, 1.0f},
        {0.3f, GSRegistryValueColor::kForceOpaque, 1.0f},
    };
    for (const Case& c : sets) {
        DeleteSetting(GSString("UI"), GSString("Set"));
        GSRegistryValueColor value("Set", "UI", red, c.options);
        GSColor colour = blue;
        colour.SetAlpha(c.storedAlpha);
        value.Set(colour);
        GSColor stored = GetSettingColor(GSString("UI"), GSString("Set"), GSColor::Undefined);
        EXPECT_FLOAT_EQ(stored.GetAlpha(), c.readAlpha) << c.storedAlpha << " " << c.options;
    }
}

TEST_F(ColourSettingsTest, AFeatureMayReplaceTheDefaultBeforeTheFirstRead)
{
    GSRegistryValueColor selection("SelectionColor", "", GSColor::Undefined);
    GSColor computed(GSColor::kRGB, 10, 20, 30, 255, 0);
    selection.SetDefault(computed);
    EXPECT_TRUE(selection.Get().IsEqual(computed, true));
    // Setting the computed colour is setting the default: nothing is stored.
    EXPECT_EQ(selection.Set(GSColor(GSColor::kRGB, 1, 2, 3, 255, 0)), 1);
    EXPECT_EQ(selection.Set(computed), 1);
    EXPECT_EQ(StoredText("Settings", "SelectionColor"), "");
}

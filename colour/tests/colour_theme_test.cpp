// The interface theme colours that colour values resolve their interface levels and system
// colours through.

#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "foundation/settings/GSSettingsStore.h"

#include <gtest/gtest.h>

namespace {

// The theme follows settings: the whole colour test program works on a settings store of its own,
// never the user's.
class SettingsSandbox : public ::testing::Environment
{
public:
    void SetUp() override { ClearSettings(); }
};
const ::testing::Environment* const gSandbox = ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

TEST(ColourTheme, DarkDefaults)
{
    ASSERT_TRUE(IsDarkInterface());
    EXPECT_NEAR(GetDarkInterfaceBaseColor().GetComponent(0), 50 / 255.0f, 1e-6);
    const GSColor& background = GetUIBackgroundColor(nullptr);
    EXPECT_EQ(background.GetMode(), GSColor::kRGB);
    EXPECT_NEAR(background.GetComponent(0), 50 / 255.0f - 0.125f, 1e-6);
    EXPECT_TRUE(GetUITextColor(nullptr).IsEqual(GSColor::RGBWhite, true));
    float upper, lower;
    GetUIContrastLimits(upper, lower);
    EXPECT_FLOAT_EQ(upper, 0.5f);
    EXPECT_FLOAT_EQ(lower, 0.7f);
}

TEST(ColourTheme, LevelsOfTheDarkInterface)
{
    struct Case
    {
        std::int32_t level;
        float base, background;
    } cases[] = {
        {0, 0, 0}, {128, 128 / 255.0f, 128 / 255.0f + 0.125f}, {300, 44 / 255.0f, 44 / 255.0f - 0.125f}};
    for (const Case& c : cases) {
        std::int32_t count = GetUIColorChangeCount();
        SetDarkInterfaceLevel(c.level);
        EXPECT_NE(GetUIColorChangeCount(), count) << c.level;
        EXPECT_NEAR(GetDarkInterfaceBaseColor().GetComponent(0), c.base, 1e-6) << c.level;
        EXPECT_NEAR(GetUIWindowBackgroundColor(nullptr).GetComponent(0), c.background, 1e-6) << c.level;
    }
    std::int32_t count = GetUIColorChangeCount();
    SetDarkInterfaceLevel(300 + 256); // the same low byte: nothing changes
    EXPECT_EQ(GetUIColorChangeCount(), count);
    SetDarkInterfaceLevel(50);
}

TEST(ColourTheme, LightInterfaceFollowsTheSystemColours)
{
    std::int32_t count = GetUIColorChangeCount();
    SetDarkInterface(true);
    EXPECT_EQ(GetUIColorChangeCount(), count);
    SetDarkInterface(false);
    EXPECT_EQ(GetUIColorChangeCount(), count + 1);
    EXPECT_TRUE(GetUIBackgroundColor(nullptr).IsEqual(GSColor::RGBWhite, true)); // window
    EXPECT_TRUE(GetUITextColor(nullptr).IsEqual(GSColor::RGBBlack, true));       // menu text
    EXPECT_NEAR(GetUIPanelColor(nullptr).GetComponent(0), 240 / 255.0f, 1e-6);   // button face
    // Selected, active: the highlight colour 0, 120, 215.
    const GSColor& selected = GetUIColor(kUIStateOn | kUIStateActive, nullptr);
    EXPECT_EQ(selected.GetComponentByte(1), 120);
    EXPECT_EQ(selected.GetComponentByte(2), 215);
    // The grey text of a disabled state, kept within the contrast limits of the panel colour.
    const GSColor& dimmed = GetUIDimmedTextColor(0, nullptr);
    EXPECT_EQ(dimmed.GetMode(), GSColor::kGrey);
    EXPECT_NEAR(dimmed.GetComponent(0), 109 / 255.0f, 1e-5);
    // Black text on the button face is darker than 0.7 below it: limited to face - 0.7.
    EXPECT_NEAR(GetUIContrastTextColor(nullptr).GetComponent(0), 240 / 255.0f - 0.7f, 1e-5);
    SetDarkInterface(true);
}

// The theme reads its settings; the setters store them, and a change made through the settings
// themselves is seen and counted as well.
TEST(ColourTheme, FollowsItsSettings)
{
    SetDarkInterface(false);
    EXPECT_EQ(gsBlackMode.Get(), 0);
    EXPECT_EQ(GetSettingInt(GSString(), GSString("BlackMode"), -1), 0); // stored at once

    std::int32_t count = GetUIColorChangeCount();
    gsBlackMode.Set(1);
    EXPECT_TRUE(IsDarkInterface());
    EXPECT_EQ(GetUIColorChangeCount(), count + 1);
    EXPECT_EQ(GetSettingInt(GSString(), GSString("BlackMode"), -1), -1); // the default is not stored

    count = GetUIColorChangeCount();
    gsBlackModeBackGroundColor.Set(200);
    EXPECT_NEAR(GetDarkInterfaceBaseColor().GetComponent(0), 200 / 255.0f, 1e-6);
    EXPECT_NEAR(GetUIWindowBackgroundColor(nullptr).GetComponent(0), 200 / 255.0f + 0.125f, 1e-6);
    EXPECT_EQ(GetUIColorChangeCount(), count + 1);
    SetDarkInterfaceLevel(50);
    EXPECT_EQ(gsBlackModeBackGroundColor.Get(), 50);

    // The dim factor 0.25: contrast limits 1 - 0.25 and 0.4 + 0.6 x 0.75.
    SetUIColorDimFactor(0.25f);
    EXPECT_EQ(gsColorDimFactor.Get(), 0.25f);
    float upper, lower;
    GetUIContrastLimits(upper, lower);
    EXPECT_FLOAT_EQ(upper, 0.75f);
    EXPECT_FLOAT_EQ(lower, 0.85f);
    SetUIColorDimFactor(0.5f);
    EXPECT_EQ(GetSettingString(GSString("UI"), GSString("ColorDimFactor")).Length(), 0);
}

} // namespace

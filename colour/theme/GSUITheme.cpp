// The interface theme's colours.

#include "colour/theme/GSUITheme.h"

#include "colour/value/GSColor.h"
#include "foundation/settings/GSDeclaredSettings.h"
#include "platform/system/SystemColors.h"

#include <algorithm>

namespace {

// What the theme's colours were last derived from; the change count grows whenever one of the
// settings differs from it, whoever changed the setting.
struct ThemeState
{
    // False until State() has run once, so the first reading of the settings fills the fields
    // without counting as a change.
    bool known = false;
    bool dark = true;
    std::int32_t level = 50;
    float dimFactor = 0.5f;
    std::int32_t changeCount = 0;
    GSColor base;
    GSColor background;
};

// The dark interface's base grey and its background (an eighth brighter or darker) of a level.
void SetLevelColours(ThemeState& state, std::int32_t level)
{
    float x = static_cast<float>(level & 0xFF) / 255.0f;
    // The step goes away from mid grey and is clamped: level 50 gives a base of 0.196 and a
    // background of 0.071, level 128 gives 0.502 and 0.627. Levels up to 31 end at black, levels
    // from 224 at white.
    float y = std::clamp(x >= 0.5f ? x + 0.125f : x - 0.125f, 0.0f, 1.0f);
    state.level = level & 0xFF;
    state.base.SetValues(GSColor::kRGB, x, x, x, 1.0f, 0.0f);
    state.background.SetValues(GSColor::kRGB, y, y, y, 1.0f, 0.0f);
}

// The theme as the settings ("BlackMode", "BlackModeBackGroundColor", "ColorDimFactor") give it
// now.
ThemeState& State()
{
    static ThemeState state;
    bool dark = gsBlackMode.Get() != 0;
    std::int32_t level = gsBlackModeBackGroundColor.Get() & 0xFF;
    float dimFactor = gsColorDimFactor.Get();
    if (state.known && dark == state.dark && dimFactor == state.dimFactor && level == state.level)
        return state; // unchanged: nothing is written
    // Must run before the fields below are overwritten, as it compares old with new. A new level
    // alone counts only while the interface is dark, since the light colours don't use it.
    if (state.known && (dark != state.dark || dimFactor != state.dimFactor || dark))
        ++state.changeCount;
    if (!state.known || level != state.level)
        SetLevelColours(state, level);
    state.known = true;
    state.dark = dark;
    state.dimFactor = dimFactor;
    return state;
}

// A system colour (index <= 128, or 141 for the highlight's grey) resolved to RGB.
GSColor SystemColor(int index)
{
    GSColor colour;
    colour.SetValues(GSColor::kSystemColor, static_cast<float>(index) / 255.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    colour.ConvertTo(GSColor::kRGB, false);
    return colour;
}

bool IsSelected(int kind)
{
    return (kind & (kUIStateHighlighted | kUIStateOn)) != 0;
}

bool IsActiveSelection(int kind)
{
    // Enabled makes a selection active only together with the on state; a highlighted, enabled
    // item without it stays inactive.
    return (kind & kUIStateActive) != 0 || ((kind & kUIStateEnabled) != 0 && (kind & kUIStateOn) != 0);
}

bool HasEnabledText(int kind)
{
    return (kind & (kUIStateEnabled | kUIStateEnabledActive)) != 0;
}

// The window is not consulted yet: every window follows the interface setting.
bool DarkApplies(const GSWindow*)
{
    return IsDarkInterface();
}

GSColor ComputeUITextColor(int kind, const GSWindow* window);

GSColor ComputeUIColor(int kind, const GSWindow* window)
{
    if (IsSelected(kind)) {
        int highlight = IsActiveSelection(kind) ? platform::kColorHighlight : 128 + platform::kColorHighlight;
        GSColor h = SystemColor(highlight);
        if (!DarkApplies(window))
            return h;
        // In the dark interface this function and ComputeUITextColor call each other. The
        // recursion ends only because state 12 is taken as unselected, so it must never contain a
        // selection bit.
        GSColor background = ComputeUIColor(12, nullptr);
        GSColor text = ComputeUITextColor(12, nullptr);
        GSColor result = text;
        for (int i = 0; i < 3; ++i) {
            float t = text.GetComponent(i);
            // Each highlight channel is the blend weight: 0 keeps the text value, 1 gives the
            // background. With text 1.0, background 0.071 and a channel of 0.5 the result is about
            // 0.535.
            result.SetComponent(i, t + (background.GetComponent(i) - t) * h.GetComponent(i));
        }
        return result;
    }
    if (DarkApplies(window))
        return State().background;
    return SystemColor(platform::kColorWindow);
}

GSColor ComputeUITextColor(int kind, const GSWindow* window)
{
    if (DarkApplies(window)) {
        // Derived from the fill of the same state, so text on a selection contrasts with the
        // selection and not with the plain background.
        GSColor background = ComputeUIColor(kind, nullptr);
        GSColor text = background.BlackOrWhiteFor();
        if (!HasEnabledText(kind))
            text.MixWith(0.5, background);
        return text;
    }
    if (IsSelected(kind)) {
        GSColor text =
            SystemColor(IsActiveSelection(kind) ? platform::kColorHighlightText : platform::kColorWindowText);
        if (!HasEnabledText(kind))
            text.MixWith(0.5, ComputeUIColor(kind, nullptr));
        return text;
    }
    return SystemColor(HasEnabledText(kind) ? platform::kColorMenuText : platform::kColorGrayText);
}

} // namespace

bool IsDarkInterface()
{
    return State().dark;
}

void SetDarkInterface(bool on)
{
    gsBlackMode.Set(on ? 1 : 0);
    // Brings the change count up to date at once; a setting switched and switched back between two
    // State() calls would otherwise go uncounted.
    State();
}

// With 50 stored, 306 is ignored, because 306 & 0xFF is 50.
void SetDarkInterfaceLevel(std::int32_t level)
{
    // Only the low byte counts: a level with the same low byte changes nothing.
    if ((gsBlackModeBackGroundColor.Get() & 0xFF) == (level & 0xFF))
        return;
    gsBlackModeBackGroundColor.Set(level);
    State();
}

// The reference points into the shared state, so a later level change alters the colour behind it.
const GSColor& GetDarkInterfaceBaseColor()
{
    return State().base;
}

float GetUIColorDimFactor()
{
    return State().dimFactor;
}

void SetUIColorDimFactor(float factor)
{
    gsColorDimFactor.Set(factor);
    State();
}

// Largest grey distance of text above (upper) and below (lower) the panel. Factor 0 gives 1 for
// both, 0.5 gives 0.5 and 0.7, 1 gives 0 and 0.4.
void GetUIContrastLimits(float& upper, float& lower)
{
    float f = State().dimFactor;
    upper = 1.0f - f;
    lower = (1.0f - f) * 0.6f + 0.4f;
}

// Reading the count also checks the settings, so changes made elsewhere are noticed here. Callers
// can keep the number and compare it later.
std::int32_t GetUIColorChangeCount()
{
    return State().changeCount;
}

// The result lives in a static that the next call overwrites; copy it to keep two states side by
// side. The getters below that have a static of their own work the same way.
const GSColor& GetUIColor(int kind, const GSWindow* window)
{
    static GSColor result;
    result = ComputeUIColor(kind, window);
    return result;
}

const GSColor& GetUITextColorFor(int kind, const GSWindow* window)
{
    static GSColor result;
    result = ComputeUITextColor(kind, window);
    return result;
}

const GSColor& GetUIBackgroundColor(const GSWindow* window)
{
    static GSColor result;
    result = ComputeUIColor(12, window);
    return result;
}

const GSColor& GetUITextColor(const GSWindow* window)
{
    static GSColor result;
    result = ComputeUITextColor(12, window);
    return result;
}

const GSColor& GetUIPanelColor(const GSWindow* window)
{
    static GSColor result;
    result = DarkApplies(window) ? State().base : SystemColor(platform::kColorButtonFace);
    return result;
}

const GSColor& GetUIWindowBackgroundColor(const GSWindow* window)
{
    static GSColor result;
    result = DarkApplies(window) ? State().background : SystemColor(platform::kColorButtonFace);
    return result;
}

const GSColor& GetUIDimmedTextColor(int kind, const GSWindow* window)
{
    static GSColor result;
    float upper, lower;
    GetUIContrastLimits(upper, lower);
    float p = GetUIPanelColor(window).GetGrey();
    float t = ComputeUITextColor(kind, window).GetGrey();
    float d = t - p;
    // With a panel grey of 0.196, text of 1.0 is 0.804 away, and at factor 0.5 it is pulled back
    // to 0.696. Text within the limits keeps its grey but loses its hue.
    if (d > upper)
        t = p + upper;
    else if (d < -lower)
        t = p - lower;
    result.SetValues(GSColor::kGrey, t, 1.0f, 0.0f, 0.0f, 0.0f);
    return result;
}

const GSColor& GetUIFaintTextColor(int kind, const GSWindow* window)
{
    static GSColor result;
    double factor = 0.77;
    // Applies to levels 0 to 31, as 31/255 is 0.122 and 32/255 is 0.125490.
    if (IsDarkInterface() && State().base.GetComponent(0) < 0.125f)
        factor = 0.65;
    // The mask drops bits 0x01, 0x02 and 0x20 from the state; 12 and 16 pass unchanged.
    result = ComputeUITextColor(kind & 0xdc, window);
    result.MixWith(factor, GetUIPanelColor(window));
    return result;
}

const GSColor& GetUIContrastTextColor(const GSWindow* window)
{
    return GetUIDimmedTextColor(12, window);
}

// Unlike the overload taking a state, this one mixes text with the panel colour and applies no
// contrast limits.
const GSColor& GetUIDimmedTextColor(const GSWindow* window)
{
    return GetUIFaintTextColor(16, window);
}

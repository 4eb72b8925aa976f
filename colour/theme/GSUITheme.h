#pragma once
// The interface theme's colours: a light theme that follows the system colours, and a dark
// interface with a chosen grey level. Colour results are RGB colours owned by the theme; the next
// call of the same getter overwrites them, so callers copy what they keep. Main thread only.
//
// The theme follows its settings ("BlackMode", "BlackModeBackGroundColor", "ColorDimFactor"): the
// setters below change them, and a change made through the settings themselves counts as well.

#include <cstdint>

class GSColor;
class GSWindow;

// State kinds of what is drawn (bits): highlighted, on, active window, enabled, enabled in an
// active control, marked. 12 is the ordinary enabled state in an active window.
enum : int {
    kUIStateHighlighted = 0x01,
    kUIStateOn = 0x02,
    kUIStateActive = 0x04,
    kUIStateEnabled = 0x08,
    kUIStateEnabledActive = 0x10,
    kUIStateMarked = 0x20,
};

bool IsDarkInterface();
void SetDarkInterface(bool on);
// The dark interface's grey level (only the low byte counts; default 50).
void SetDarkInterfaceLevel(std::int32_t level);
const GSColor& GetDarkInterfaceBaseColor();
// The dim factor f ("ColorDimFactor", default 0.5) and the contrast limits u = 1 - f and
// l = 0.4 + 0.6 (1 - f).
float GetUIColorDimFactor();
void SetUIColorDimFactor(float factor);
void GetUIContrastLimits(float& upper, float& lower);
// Grows whenever the theme's colours change.
std::int32_t GetUIColorChangeCount();

// Background and text colour of a state kind.
const GSColor& GetUIColor(int kind, const GSWindow* window);
const GSColor& GetUITextColorFor(int kind, const GSWindow* window);
// Kind 12.
const GSColor& GetUIBackgroundColor(const GSWindow* window);
const GSColor& GetUITextColor(const GSWindow* window);
// Panels and dialogs: the dark base colour, else the button face.
const GSColor& GetUIPanelColor(const GSWindow* window);
// The window background: the dark background, else the button face.
const GSColor& GetUIWindowBackgroundColor(const GSWindow* window);
// The text colour of a kind kept within the contrast limits of the panel colour (a grey colour).
const GSColor& GetUIDimmedTextColor(int kind, const GSWindow* window);
// The text colour blended towards the panel colour by 0.77 (0.65 in a very dark interface).
const GSColor& GetUIFaintTextColor(int kind, const GSWindow* window);
// Kind 12 within the contrast limits; kind 16 faint.
const GSColor& GetUIContrastTextColor(const GSWindow* window);
const GSColor& GetUIDimmedTextColor(const GSWindow* window);

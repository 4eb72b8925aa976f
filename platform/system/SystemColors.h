#pragma once
// The colours of the window system's elements (window, button face, highlight ...), numbered as
// the program's stored colours number them. Here they are a fixed table of the light theme's
// defaults; numbers without a colour give black.

#include <cstdint>

namespace platform {

// Numbers of the system colours the program names.
enum SystemColorIndex : int {
    kColorScrollBar = 0,
    kColorDesktop = 1,
    kColorActiveCaption = 2,
    kColorInactiveCaption = 3,
    kColorMenu = 4,
    kColorWindow = 5,
    kColorWindowFrame = 6,
    kColorMenuText = 7,
    kColorWindowText = 8,
    kColorCaptionText = 9,
    kColorActiveBorder = 10,
    kColorInactiveBorder = 11,
    kColorAppWorkspace = 12,
    kColorHighlight = 13,
    kColorHighlightText = 14,
    kColorButtonFace = 15,
    kColorButtonShadow = 16,
    kColorGrayText = 17,
    kColorButtonText = 18,
    kColorInactiveCaptionText = 19,
    kColorButtonHighlight = 20,
    kColor3DDarkShadow = 21,
    kColor3DLight = 22,
    kColorInfoText = 23,
    kColorInfoBackground = 24,
    kColorHotLight = 26,
    kColorGradientActiveCaption = 27,
    kColorGradientInactiveCaption = 28,
    kColorMenuHighlight = 29,
    kColorMenuBar = 30,
};

// The colour as 0x00BBGGRR (red in the low byte); 0 for a number without a colour.
std::uint32_t GetSystemColor(int index);

} // namespace platform

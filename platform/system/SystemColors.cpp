// The light theme's element colours.

#include "platform/system/SystemColors.h"

namespace platform {

namespace {

constexpr std::uint32_t RGBValue(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | (g << 8) | (b << 16);
}

constexpr std::uint32_t kLightTheme[] = {
    RGBValue(200, 200, 200), // scroll bar
    RGBValue(0, 0, 0),       // desktop
    RGBValue(153, 180, 209), // active caption
    RGBValue(191, 205, 219), // inactive caption
    RGBValue(240, 240, 240), // menu
    RGBValue(255, 255, 255), // window
    RGBValue(100, 100, 100), // window frame
    RGBValue(0, 0, 0),       // menu text
    RGBValue(0, 0, 0),       // window text
    RGBValue(0, 0, 0),       // caption text
    RGBValue(180, 180, 180), // active border
    RGBValue(244, 247, 252), // inactive border
    RGBValue(171, 171, 171), // application workspace
    RGBValue(0, 120, 215),   // highlight
    RGBValue(255, 255, 255), // highlight text
    RGBValue(240, 240, 240), // button face
    RGBValue(160, 160, 160), // button shadow
    RGBValue(109, 109, 109), // grey text
    RGBValue(0, 0, 0),       // button text
    RGBValue(0, 0, 0),       // inactive caption text
    RGBValue(255, 255, 255), // button highlight
    RGBValue(105, 105, 105), // 3D dark shadow
    RGBValue(227, 227, 227), // 3D light
    RGBValue(0, 0, 0),       // info text
    RGBValue(255, 255, 225), // info background
    RGBValue(0, 0, 0),       // (unused)
    RGBValue(0, 102, 204),   // hot light
    RGBValue(185, 209, 234), // gradient active caption
    RGBValue(215, 228, 242), // gradient inactive caption
    RGBValue(51, 153, 255),  // menu highlight
    RGBValue(240, 240, 240), // menu bar
};

} // namespace

std::uint32_t GetSystemColor(int index)
{
    if (index < 0 || index >= static_cast<int>(sizeof kLightTheme / sizeof kLightTheme[0]))
        return 0;
    return kLightTheme[index];
}

} // namespace platform

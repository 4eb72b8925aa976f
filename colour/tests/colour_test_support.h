#pragma once
// What the colour value's tests share: colours made from a mode and components, named spot
// colours, and a scope that switches the interface to the light theme.

#include "colour/theme/GSUITheme.h"
#include "colour/value/GSColor.h"

namespace colour_test {

// A plain colour of a mode and five raw components.
inline GSColor Colour(std::int32_t mode, float c0, float c1 = 0, float c2 = 0, float c3 = 0, float c4 = 0)
{
    GSColor colour;
    colour.SetValues(mode, c0, c1, c2, c3, c4);
    return colour;
}

// A named spot colour.
inline GSColor Spot(const char* name, std::int32_t mode, float c0, float c1, float c2, float c3, float c4 = 0)
{
    GSColor colour = Colour(mode, c0, c1, c2, c3, c4);
    colour.SetName(GSString(name));
    colour.SetSpotColor(true);
    return colour;
}

// Sets the light interface for one test and restores the dark default afterwards.
struct LightInterface
{
    LightInterface() { SetDarkInterface(false); }
    ~LightInterface() { SetDarkInterface(true); }
};

} // namespace colour_test

#pragma once
// A sample of any depth as a unit float (8-bit v / 255 and 16-bit about v / 65535 through the
// start-up tables, floats as they are): mask values and weights of the samplers.

#include "foundation/services/GSMathTables.h"

#include <cstdint>

inline float SampleUnit(std::uint8_t v)
{
    return ByteToUnitTable[v];
}
inline float SampleUnit(std::uint16_t v)
{
    return WordToUnitTable[v];
}
inline float SampleUnit(float v)
{
    return v;
}

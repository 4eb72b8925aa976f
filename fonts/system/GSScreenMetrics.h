#pragma once
// The display values the interface fonts are sized by: the screen's logical pixels per inch
// (96 until start-up sets the display's) and the user's interface scaling setting ("UI",
// "Scaling"), which counts only when above 0.5. The setting is read on first use and kept for
// the rest of the process.

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

GSTPoint<float> GetScreenPixelsPerInch();
// Start-up stores the display's pixels per inch (both directions from the horizontal value).
void SetScreenPixelsPerInch(std::int32_t x, std::int32_t y);
// The scaling setting when above 0.5, else 1.
float GetUIScalingSetting();
// Pixels per inch / 96, times the scaling setting when above 0.5.
float GetUIScaleFactor();
// floor(n x GetUIScaleFactor() + 0.49), in single precision (4.5 rounds down).
std::int32_t ScaleForUI(std::int32_t n);

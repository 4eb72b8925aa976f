#pragma once
// The display values the interface and documents are sized by: the screen's logical pixels per inch
// (96 until start-up sets the display's) and the user's interface scaling setting ("UI",
// "Scaling"), which counts only when above 0.5. The setting is read on first use and kept for
// the rest of the process. The values are written at start-up and by the settings page, on the
// interface thread.

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

GSTPoint<float> GetScreenPixelsPerInch();
// Start-up stores the display's pixels per inch (both directions from the horizontal value), as
// pixels per inch and as the screen resolution, then reads the resolution setting.
void SetScreenPixelsPerInch(std::int32_t x, std::int32_t y);
// The scaling setting when above 0.5, else 1.
float GetUIScalingSetting();
// Pixels per inch / 96, times the scaling setting when above 0.5.
float GetUIScaleFactor();
// floor(n x GetUIScaleFactor() + 0.49), in single precision (4.5 rounds down).
std::int32_t ScaleForUI(std::int32_t n);

// The resolution at which a document's physical size is shown at 100 % zoom, in pixels per inch:
// (0, 0) until start-up gives the display's pixels per inch (SetScreenPixelsPerInch), which the
// setting "ScreenResolution" then overrides. When either value is 0 the setting is read again;
// a magnitude below 1e-5 afterwards makes the pair (72, 72).
GSTPoint<float> GetScreenResolution();
// Stores and writes the pair only when both values are above 0; otherwise nothing happens.
void SetScreenResolution(float x, float y);
// Takes the setting "ScreenResolution" ("x;y"; the y part may be missing): x from its first
// number and y from the number after the first ';'. A missing or empty setting changes nothing.
void ReadScreenResolutionSetting();
// The given resolution when both values lie strictly between 16 and 32768, else the screen's.
GSTPoint<float> GetDocumentResolutionOrScreen(float x, float y);

// The union of the rectangles of all display monitors (x, y, width, height), as the window system
// reports them; one monitor of the screen's size when none is reported.
GSTRect<std::int32_t> GetMonitorsBounds();

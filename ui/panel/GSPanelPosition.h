#pragma once
// The saved position of a panel window: one text of numbers separated by single spaces,
//   state coordinates x y [width height]
// where state has bit 0 shown, bit 1 minimised, bit 2 details collapsed, and coordinates is 0 for
// the client area of the top frame window or 1 for the screen. The scaled form (key + "R") keeps
// x, y and the height in logical units (pixels divided by the UI scale factor) with seven digits
// after the point, and a width that is a whole number of scaled icon bars as that many unscaled
// ones, so that a bar of n icons shows n icons again at another scale. The plain form (the key
// alone) keeps whole device pixels and only seeds a panel that has no scaled record yet.

#include "foundation/containers/GSTPoint.h"
#include "foundation/string/GSString.h"
#include "platform/window/core/WindowSystem.h"
#include "ui/window/GSBaseWindow.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct GSPanelPositionRecord
{
    enum : std::int32_t { kShown = 1, kMinimised = 2, kDetailsCollapsed = 4 };
    std::int32_t state = 0;
    std::int32_t coordinates = 0; // 1: screen coordinates
    double x = 0, y = 0, width = 0, height = 0;
};

// The scale a record is read or written at.
struct GSPanelPositionScale
{
    float factor = 1.0f;       // the UI scale factor
    std::int32_t iconBar = 25; // the icon bar size
    std::int32_t scaledIconBar = 25;
    // The program's present scale: GetUIScaleFactor, the "IconBarSize" setting (25 when missing
    // or out of range) and its scaled size.
    static GSPanelPositionScale Current();
};

// The record of a text; none for an empty or damaged text (a state that is not a whole number, a
// field that is not a finite number of sane size, a negative size). Missing fields read as 0.
std::optional<GSPanelPositionRecord> ParsePanelPositionRecord(std::string_view text);
// The frame in pixels of a record, scaled or plain, with or without size (0 x 0 without).
GSFrame PanelPositionFrame(const GSPanelPositionRecord& record, bool scaled, bool withSize,
                           const GSPanelPositionScale& scale);
// The scaled form of a frame in pixels.
std::string FormatScaledPanelPosition(std::int32_t state, std::int32_t coordinates, const GSFrame& frame,
                                      bool withSize, const GSPanelPositionScale& scale);
// The frame moved (and when it is larger, shrunk) into the work area of the monitor that holds
// most of it, or the nearest monitor when it lies off every monitor.
GSFrame KeepFrameOnScreen(const GSFrame& frame);

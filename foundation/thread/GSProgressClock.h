#pragma once
// The process-wide progress clock: levels that long operations on the main thread open with a
// total, step with the work done and close again. Steps answer 0 once the user has cancelled.
//
// The displays (the status-bar strip and the floating panel with its cancel button) arrive with
// the window layer; until then a level only counts and every step answers 1.

#include "foundation/string/GSString.h"

#include <cstdint>

// Opens a level (main thread only).
void BeginProgressClock(std::int64_t total, std::uint16_t noPanel);
// 1 to go on, 0 when the user has cancelled; 1 without an open display.
[[nodiscard]] std::uint16_t StepProgressClock(std::int64_t amount);
// Closes a level; the level count never goes below 0.
void EndProgressClock();
// The title of the next outermost clock and the information line of the panel.
void SetProgressClockText(const GSString& text);
void SetProgressClockInfo(const GSString& text);
// Add or take one level without any other effect.
void PushProgressClockLevel();
void PopProgressClockLevel();
// True while a level is open.
bool IsProgressClockActive();
// True while a display exists.
bool IsProgressClockShown();
// The number of open levels.
std::int32_t GetProgressClockLevel();

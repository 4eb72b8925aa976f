#pragma once
// The smaller drawings beside the control frames: the tool-bar item of icon bars, the button cell
// frame, the caption buttons and other parts of the platform's window theme, the background cell
// of panels, the hover tint and the check box. The platform's themes are not available here: the
// themed parts report that they drew nothing, and everything else is the program's own drawing.

#include "drawing/core/GSDrawing.h"
#include "ui/frame/GSControlFrames.h"

#include <cstdint>

class GSBaseWindow;

GSIntRect DrawToolbarButton(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                            std::int32_t state, std::int16_t forcePressed, std::int16_t enabled);
GSIntRect DrawToolbarButtonFlat(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                                std::int32_t state);
GSIntRect DrawCellButton(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, std::int16_t plain,
                         std::int32_t state);
// Type 0 close, 1 minimise (maximise while pressed), 2 maximise. 1 only when something was drawn.
std::int16_t DrawCaptionButton(GSDrawing* drawing, GSBaseWindow* window, const GSFloatRect& rect,
                               std::int32_t type, std::int32_t state);
// The program's own sign of a caption button, in the colour, centred in the rectangle: a cross
// (close), a square (maximise; two overlapping squares, restore, when alternate) or a bar
// (minimise or collapse; a plus when alternate). Its size follows the rectangle.
enum : std::int32_t { kCaptionSignClose = 0, kCaptionSignMaximize = 1, kCaptionSignMinimize = 2 };
void DrawCaptionSign(GSDrawing* drawing, const GSIntRect& rect, std::int32_t sign, bool alternate,
                     const GSColor& colour);
std::int16_t DrawWindowThemePart(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                                 std::int32_t part, std::int32_t state);
// 1 when the parent's themed background could not be drawn.
std::int16_t DrawThemedParentBackground(GSDrawing* drawing, void* deviceContext, GSBaseWindow* window,
                                        const GSIntRect& rect);
// The theme part of a caption button type (0 for none) and the theme state of a state word.
std::int32_t GetCaptionButtonPart(std::int32_t type, std::int32_t state);
std::int32_t GetCaptionButtonState(std::int32_t state);
GSFrameInsets GetCaptionFrameInsets(std::int16_t wide);
GSFrameInsets GetUniformFrameInsets(std::int16_t wide);
// The tinted panel background (options 0x01/0x02 darken it, 0x04 keeps the opacity).
GSIntRect DrawBackgroundCell(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                             std::int32_t options);
void FillHoverHighlight(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                        std::int32_t options);
// The frame of the kind with a check mark inside for check state 1 (half strength for 2, mixed).
void DrawCheckBox(GSDrawing* drawing, GSBaseWindow* window, std::int32_t frameKind, const GSIntRect& rect,
                  std::int16_t checkState, std::int32_t state);

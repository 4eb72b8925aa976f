#pragma once
// The frame and caption of the program's captioned child windows (MDI child frames and others that
// the window system gives a caption inside the program): a border, a caption band with the
// window's title and its minimise, maximise (restore while maximised) and close buttons, all in
// the interface theme's colours, active or inactive with the window's top-level window. The
// buttons answer hit tests as the caption's buttons, whose presses the window system turns into
// their system commands. The framework registers the frame as the window system's non-client
// painter, so that captioned windows made straight on the window system get it too.

#include "platform/window/core/WindowSystem.h"

#include <cstdint>

class GSColor;

// Whether the window gets this frame: a child window with a non-client part (a border, and a
// caption with a caption style).
bool HasOwnWindowFrame(platform::WindowHandle window);

// Paints the frame and caption (the window's non-client part), the caption active or not; false
// when the window has no such frame or could not be drawn on.
bool DrawWindowFrame(platform::WindowHandle window, bool active);
// Makes the frame the window system's non-client painter (and hit test of the caption buttons).
void RegisterWindowFramePainter();

// The caption buttons' rectangles (window coordinates, from the window's top-left corner), from
// the right: close, maximise or restore, minimise. Empty rectangles without a caption.
struct CaptionButtonRects
{
    platform::Rect close, maximize, minimize;
};
CaptionButtonRects GetCaptionButtonRects(platform::WindowHandle window);

// kHitClose, kHitMaxButton or kHitMinButton for a screen point on a caption button, else 0.
std::int32_t HitTestCaptionButton(platform::WindowHandle window, platform::Point screen);

// The colour of the empty workspace behind MDI child frames.
GSColor GetWorkspaceColor();

// An opaque colour as a window pixel (0xAARRGGBB) for the window system's fills.
std::uint32_t ToWindowPixel(const GSColor& colour);

// Erases a window's client area in the theme's colour: the workspace colour behind MDI child
// frames, else the window background.
void EraseWithThemeColour(platform::WindowHandle window, platform::PaintContext& context, bool workspace);

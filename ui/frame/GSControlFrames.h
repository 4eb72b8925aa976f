#pragma once
// The borders of controls, cells and windows: one routine, DrawControlFrame, draws the border of
// a frame kind around a rectangle and answers the content rectangle inside it; GetFrameInsets
// gives each kind's border widths for layout and hit testing. The platform's visual styles are
// not available here, so every frame is the program's own drawing, in colours that follow the
// light or dark interface.
//
// Frame kind: bit 0x10 marks an edit frame whose low four bits say which sides are left out
// (1 left, 2 right, 4 top, 8 bottom); bit 0x40 fills the edit-field background first; bits 0x20
// and 0x80 ask some kinds for their background. State word: 0x01 pressed, 0x02 hover, 0x04 active
// frame, 0x08 enabled, 0x10 enabled and not dimmed, 0x20 mouse down, 0x40 hover of a slider part.

#include "colour/value/GSColor.h"
#include "drawing/core/GSDrawing.h"

#include <cstdint>

class GSBaseWindow;

enum : std::int32_t {
    kFrameStatePressed = 0x01,
    kFrameStateHover = 0x02,
    kFrameStateActive = 0x04,
    kFrameStateEnabled = 0x08,
    kFrameStateNotDimmed = 0x10,
    kFrameStateMouseDown = 0x20,
    kFrameStateSliderHover = 0x40,
};

struct GSFrameInsets
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    friend bool operator==(const GSFrameInsets&, const GSFrameInsets&) = default;
};

// The kind without an edit frame's side mask (stored in sideMask, 0 for other kinds).
std::int32_t SplitFrameKind(std::int32_t kind, std::int32_t* sideMask);
GSFrameInsets GetFrameInsets(std::int32_t kind, const GSIntRect& rect);
GSFrameInsets GetSideMaskInsets(const GSIntRect& rect, std::int32_t sideMask);
// The rectangle inset by n on every side; an empty rectangle (0 x 0) stays as it is.
GSIntRect InsetIntRectBy(const GSIntRect& rect, std::int32_t n);
// Insets the rectangle by the kind's border (outward: grows it instead).
GSIntRect InsetRectByFrame(const GSIntRect& rect, std::int32_t kind, bool outward);

// Whether the window is drawn in the dark interface (always without a window while it is on).
bool DarkInterfaceAppliesTo(GSBaseWindow* window);

// The classic frame colours of the current interface, kept until the interface theme changes
// (copy what is kept longer than the next call).
const GSColor& GetFrameFaceColor();
const GSColor& GetFramePressedFaceColor();
const GSColor& GetFrameHotFaceColor();
const GSColor& GetFrameDarkShadowColor();
const GSColor& GetFrameShadowColor(bool scaled);
const GSColor& GetFrameHighlightColor();
const GSColor& GetFrameFieldColor();
const GSColor& GetFrameLightColor();
// The interface background blended toward the interface text colour by a level.
GSColor GetUIMixColor(float level);
// The interface frame colour of a state kind (the foreground blended toward the background).
const GSColor& GetUIFrameColor(std::int32_t kind);
const GSColor& GetUIFrameColorDefault();
const GSColor& GetButtonFillColor(std::int32_t state);
const GSColor& GetButtonLineColor(std::int32_t state);
// A system colour of the light interface (COLOR_3DFACE 15 ...) as an RGB colour.
GSColor GetSystemFrameColor(std::int32_t index);

// Draws the border and answers the content rectangle. A null drawing computes the rectangle only.
GSIntRect DrawControlFrame(GSDrawing* drawing, GSBaseWindow* window, std::int32_t kind, const GSIntRect& rect,
                           std::int16_t fill, std::int32_t state, std::int16_t enabled);

GSIntRect DrawLineFrame(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, std::int32_t rings,
                        bool fill, std::int32_t state, bool enabled);
GSIntRect DrawRaisedFrame(GSDrawing* drawing, const GSIntRect& rect, bool fill, bool innerShadow,
                          bool threeD);
GSIntRect DrawSunkenFrame(GSDrawing* drawing, const GSIntRect& rect, bool fill, bool innerRing,
                          const GSColor& fillColor);
GSIntRect DrawFlatFrame(GSDrawing* drawing, const GSIntRect& rect, bool fill, bool alternative);
GSIntRect DrawEditFrame(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect, bool fill,
                        std::int32_t state, bool enabled, std::int32_t sideMask);
// Strokes the sides the mask keeps and answers the rectangle less one pixel on each drawn side.
GSIntRect DrawFrameSides(GSDrawing* drawing, const GSIntRect& rect, std::int32_t sideMask);
GSIntRect DrawRulerFieldFrame(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                              std::int32_t state, bool enabled);
GSIntRect DrawThemedPushButton(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                               std::int32_t state);
// Shape bits: 2 round the left corners too, 4 a plain (or left-open) rectangle.
void DrawRoundedButtonFrame(GSDrawing* drawing, const GSIntRect& rect, std::int32_t shape,
                            std::int32_t state);
void FillParentBackground(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect);
void FillEditBackground(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect);
// Fills the parts of rect outside hole with the current fill colour.
void FillRectOutside(GSDrawing* drawing, const GSIntRect& rect, const GSIntRect& hole);
void FillParentBackgroundOutside(GSDrawing* drawing, GSBaseWindow* window, const GSIntRect& rect,
                                 const GSIntRect& hole);
// Hairlines in the interface text colour at full opacity.
void SetInterfaceTextLine(GSDrawing* drawing);

#pragma once
// Handing out begun drawings. A drawing into a picture is made by the picture back end (registered
// here as a factory) and handed out with its pass begun and the defaults of a fresh pass set; a
// drawing the caller created is begun with BeginDrawingOn. EndWindowDrawing takes back whatever
// these hand out.
//
// Window drawings (the shared screen drawing with its lock and busy flag) belong to the screen back
// end, which registers how a screen drawing is marked busy and how the shared one is taken back;
// until it does, a request for a window drawing answers null and nothing is drawn.

#include "drawing/core/GSDrawing.h"

class GSICCProfile;
class PIC;

// Sets the state flags (0x1 window, 0x4 owned; nothing else), runs DoBegin and sets the defaults
// of a fresh pass: the device clip rectangle, quality -2, draw mode 1, text baseline 0, ROP mode 1
// and fill rule 0. Null when DoBegin fails (an owned drawing is then deleted).
GSDrawing* StartDrawingPass(GSDrawing* drawing, bool window, bool owned);

// Begins a drawing the caller created. With the window flag the drawing is a screen drawing and is
// marked busy for the pass (not owned: the mark is taken back when the pass cannot begin). Null
// for no drawing, when the pass cannot begin, and for a window drawing while no screen back end is
// registered.
GSDrawing* BeginDrawingOn(GSDrawing* drawing, bool window, bool owned);

// Ends a drawing handed out by BeginDrawingOn or CreateOSPictureDrawing (or a window drawing):
// the pass ends and an owned drawing is deleted. Nothing for null.
void EndWindowDrawing(GSDrawing* drawing);

// A drawing into the picture (with its mask and colour profile, either may be null) with the
// thread pool when the caller may use it and the identity device matrix; its pass not begun. Null
// when no picture back end is registered or it cannot make the drawing.
GSDrawing* CreateOSPictureDrawingUnbegun(PIC* picture, PIC* mask, GSICCProfile* profile);
// The same drawing, owned and begun: the picture's and the mask's pixels are made the drawing's
// own first (pixels shared with another picture are copied), so drawing never changes a picture
// that merely shares them. Null when they cannot be copied or the pass cannot begin.
GSDrawing* CreateOSPictureDrawing(PIC* picture, PIC* mask, GSICCProfile* profile);

// ---- back-end registration ----------------------------------------------------------------------

// Makes the back end's drawing into the picture (its picture output, the picture, the mask and the
// profile), or null. The picture drawing (CreatePictureBackEndDrawing) serves until another factory
// is set; null leaves no back end.
using GSOSPictureDrawingFactory = GSDrawing* (*)(PIC* picture, PIC* mask, GSICCProfile* profile);
void SetOSPictureDrawingFactory(GSOSPictureDrawingFactory factory);

struct GSScreenDrawingHooks
{
    // Marks a screen drawing busy (or idle again).
    void (*setBusy)(GSDrawing* drawing, bool busy) = nullptr;
    // Takes back the shared screen drawing (busy flag cleared and pass ended under its lock);
    // false for any other drawing.
    bool (*endShared)(GSDrawing* drawing) = nullptr;
};
void SetScreenDrawingHooks(const GSScreenDrawingHooks& hooks);

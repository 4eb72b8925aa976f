#pragma once
// The modal loop that resizes a rectangle by one of its eight handles (a corner or the middle of a
// side). The caller names the handle that stays in place, the anchor (normally the one opposite
// the grabbed handle); the loop follows the pointer, moving the grabbed sides or scaling the
// rectangle about a centre, optionally keeping its proportions, aligning the pointer, scrolling the
// window when the pointer leaves it, showing the feedback through the caller's delegate and posting
// "RRectNotification".

#include "ui/tracking/GSModalTracking.h"

#include <cstdint>

// Handle flags of a point on a rectangle: horizontally 1 near the left side, else 2 near the right,
// else 0x10 near the horizontal centre; vertically 4 near the top, else 8 near the bottom, else
// 0x20 near the vertical centre.
enum : std::uint32_t {
    kHandleLeft = 0x1,
    kHandleRight = 0x2,
    kHandleTop = 0x4,
    kHandleBottom = 0x8,
    kHandleCentreX = 0x10,
    kHandleCentreY = 0x20,
};

// The handle flags of the point on the rectangle with tolerance t (0 when nowhere near).
std::uint32_t HitTestRectHandles(const GSTrackRect& rect, GSTrackPoint point, float tolerance);
// The flags of the eight handles in their fixed order: 0 top-left, 1 top-right, 2 bottom-right,
// 3 bottom-left, 4 top middle, 5 right middle, 6 bottom middle, 7 left middle.
std::uint32_t RectHandleFlags(std::int32_t index);
// The index of a handle's flags, or -1 when they name none of the eight.
std::int32_t RectHandleIndex(std::uint32_t flags);
// The opposite handle: left and right swapped, top and bottom swapped.
std::uint32_t OppositeRectHandle(std::uint32_t flags);
// The handle's point on the rectangle: the corner, side middle or centre coordinate its flags
// choose; a coordinate without a flag keeps the placeholder given.
GSTrackPoint RectHandlePoint(const GSTrackRect& rect, std::uint32_t flags, GSTrackPoint placeholder);

// The proportional rule: the coordinate with the smaller movement from the anchor decides the
// size (w, h); an aligned coordinate (g 1: x, 2: y) always stays as aligned.
void ProportionalConstrain(std::int16_t aligned, GSTrackPoint anchor, GSTSize<float> size,
                           GSTrackPoint& point);

// The loop: anchor and rectangle in object coordinates (the rectangle is written in place), the
// centre of scaling (the invalid point for the rectangle's centre). 0 done, 1 cancelled or refused,
// 2 nothing changed (with kTrackAnswerUnchanged). A handle that allows no axis refuses with a beep
// once the buttons are released.
[[nodiscard]] std::int16_t TrackModalRectResize(GSWindow* window, GSTrackPoint anchor, GSTrackRect& rect,
                                                const GSDrawingMatrix& documentToWindow,
                                                ModalDrawDelegate* delegate, std::uint32_t options,
                                                const GSDrawingMatrix& objectToDocument, GSTrackPoint centre);
// Integer form: identity object matrix, the rectangle's centre; the rectangle is rounded outward.
[[nodiscard]] std::int16_t TrackModalRectResizeInt(GSWindow* window, GSTPoint<std::int32_t> anchor,
                                                   GSTRect<std::int32_t>& rect,
                                                   const GSDrawingMatrix& documentToWindow,
                                                   ModalDrawDelegate* delegate, std::uint32_t options);
// The integer form with the identity as both matrices.
[[nodiscard]] std::int16_t TrackModalRectResizeIntPlain(GSWindow* window, GSTPoint<std::int32_t> anchor,
                                                        GSTRect<std::int32_t>& rect,
                                                        ModalDrawDelegate* delegate, std::uint32_t options);

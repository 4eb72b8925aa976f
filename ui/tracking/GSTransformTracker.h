#pragma once
// Modal loops that transform an object's outline rather than a rectangle: rotating it about a
// centre with the mouse or a touch rotation gesture, distorting its bounding rectangle into a free
// quadrilateral by a corner or side handle (a perspective map), and skewing it by moving a side.
// Each builds a new object-to-document matrix step by step, shows it through the loop feedback
// (the feedback delegate's matrix is set to the new object-to-document matrix at every step) and
// hands the result back.
//
// All of them work on a rectangle R in object coordinates (the object's bounds), the object's
// placement T (object to document) and the view V (document to window). The handles of R are
// numbered as in the rectangle loop: 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left,
// 4 top middle, 5 right middle, 6 bottom middle, 7 left middle.

#include "ui/tracking/GSModalTracking.h"

#include <cstdint>

// Rotates about the centre (object coordinates) as the pointer turns around it from the start
// point; the tracked button is the one held in the current event. The angle out is the last
// change (radians). 1 cancelled (the other button or Escape), else 0.
[[nodiscard]] std::int16_t TrackModalRotation(GSWindow* window, const GSTrackRect& feedbackRect,
                                              GSTrackPoint centre, GSTrackPoint start, double& angle,
                                              const GSDrawingMatrix& documentToWindow,
                                              const GSDrawingMatrix& objectToDocument,
                                              ModalDrawDelegate* delegate, std::uint32_t options);
// The same driven by the rotate phase of touch gestures (degrees in deltaX, times the speed
// factor) until the gesture ends; Escape cancels.
[[nodiscard]] std::int16_t
TrackGestureRotation(GSWindow* window, const GSTrackRect& feedbackRect, GSTrackPoint centre, double& angle,
                     const GSDrawingMatrix& documentToWindow, const GSDrawingMatrix& objectToDocument,
                     ModalDrawDelegate* delegate, std::uint32_t options, float speed);
// Drags one handle (0-7) of R, turning R into a free quadrilateral. 0 done with matrix out = R onto
// the final quadrilateral (document coordinates); 1 cancelled, or refused with a beep when the
// final quadrilateral is not strictly convex.
[[nodiscard]] std::int16_t TrackModalDistortion(GSWindow* window, const GSTrackRect& rect,
                                                std::int32_t handle, GSDrawingMatrix& matrixOut,
                                                const GSDrawingMatrix& documentToWindow,
                                                const GSDrawingMatrix& objectToDocument,
                                                ModalDrawDelegate* delegate, std::uint32_t options);
// Skews R by the side under the press point (object coordinates); with kTrackAboutCentre the
// opposite side moves the other way so that the centre (the invalid point: R's centre) stays.
// Matrix out: the last object-to-window matrix. 0 done, 1 cancelled or refused.
[[nodiscard]] std::int16_t TrackModalSkew(GSWindow* window, const GSTrackRect& rect, GSTrackPoint centre,
                                          GSTrackPoint press, GSDrawingMatrix& matrixOut,
                                          const GSDrawingMatrix& documentToWindow,
                                          const GSDrawingMatrix& objectToDocument,
                                          ModalDrawDelegate* delegate, std::uint32_t options);

// The rotation angle of a matrix (its decomposition's angle, in [-pi, pi)).
double MatrixRotationAngle(const GSDrawingMatrix& matrix);
// The angle snapped so that angle + base is a multiple of the step: floor((u + w) / step + 0.49) × step - w.
double SnapTotalAngle(double change, double base, double step);

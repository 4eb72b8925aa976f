#pragma once
// Arcs of circles and axis-aligned ellipses as runs of cubic Bezier segments. The y axis points
// down, so the point of angle t is (cx + rx cos t, cy - ry sin t): positive angles turn
// counter-clockwise on screen.

#include "foundation/containers/GSTPoint.h"

#include <cstdint>

// Writes the cubic segments of the arc from `start` to `end` (radians), three points each (first
// control point, second control point, end point); the arc's first point goes to firstPoint when
// given. With clockwise 0 the arc turns counter-clockwise from start to end (a full turn when they
// are equal), with 1 clockwise. The output holds room for at least 15 points (five segments).
// The number of segments written.
std::int32_t ArcToBezier(float cx, float cy, float rx, float ry, double start, double end,
                         GSTPoint<float>* out, GSTPoint<float>* firstPoint, std::int16_t clockwise);
// The counter-clockwise form on integer points, coordinates rounded as floor(v + 0.49) (values
// outside the 32-bit range become -2147483648); the last segment is always written.
std::int32_t ArcToBezierInt(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, double start,
                            double end, GSTPoint<std::int32_t>* out, GSTPoint<std::int32_t>* firstPoint);
// The ellipse parameter whose point lies in the direction of the polar angle (0 .. 2 pi), for an
// ellipse whose radius ratio x / y is ratio.
double EllipseAngle(double angle, double ratio);

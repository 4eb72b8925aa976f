#pragma once
// Path builders of the interface's rounded shapes: rounded rectangles with per-corner rounding,
// rectangles open on one side, rectangles with two rounded corners. A corner of radii (rx, ry) is
// one cubic whose control points lie on the corner's two edges, 0.44822 rx (or ry) from the corner.

#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

// Side mask bits of a rounded rectangle: a corner is rounded when the bits of both its sides are
// set (mask 15 rounds all corners, 14 leaves the left ones square).
enum : std::int32_t { kRoundLeft = 1, kRoundRight = 2, kRoundTop = 4, kRoundBottom = 8, kRoundAll = 15 };

// Clockwise from the top edge; the subpath ends on its start point (not marked closed).
[[nodiscard]] GSStatus AppendRoundedRect(GSDrawingPath<float>& path, const GSTRect<float>& rect, float rx,
                                         float ry, std::int32_t sideMask);
// Moves to corner `start` (0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left) and draws the
// three following sides; the side back to the start stays open.
[[nodiscard]] GSStatus AppendOpenRect(GSDrawingPath<float>& path, std::int32_t start,
                                      const GSTRect<float>& rect);
// The two left corners rounded by r; open on the right unless closed.
[[nodiscard]] GSStatus AppendLeftRoundedRect(GSDrawingPath<float>& path, const GSTRect<float>& rect, float r,
                                             bool closed);
// The two top corners rounded by r; open at the bottom unless closed.
[[nodiscard]] GSStatus AppendTopRoundedRect(GSDrawingPath<float>& path, const GSTRect<float>& rect, float r,
                                            bool closed);

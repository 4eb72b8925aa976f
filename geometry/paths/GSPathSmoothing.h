#pragma once
// The pieces of path smoothing that work on one run of points (the path forms are
// GSDrawingPath::SmoothPath and its companions).

#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

// Replaces point i of a run by the phantom point that mirrors the run's start (k = 1) or end
// (k = -1): the end condition of the smooth curve beside a neighbouring segment.
void MirrorEndPoint(GSDrawingPath<float>& run, std::int64_t i, std::int64_t k);
// The smoothed segments of one run into out: cubics of the smooth curve through the run's points,
// or the chord where the curve would swing farther than the tolerance (unless alwaysCurves); the
// segments towards phantom ends are dropped. 0, or 2 when the run is too short.
std::int16_t SmoothRun(float tolerance, float tension, bool alwaysCurves, std::int16_t hasPrev,
                       std::int16_t hasNext, GSDrawingPath<float>& run, GSDrawingPath<float>& out);

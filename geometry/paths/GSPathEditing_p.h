#pragma once
// Small helpers that the path editing, fitting, smoothing and mesh files share.

#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

namespace gs::path {

bool IsUnset(GSTPoint<float> p);
float Distance(GSTPoint<float> a, GSTPoint<float> b);
float Distance2(GSTPoint<float> a, GSTPoint<float> b);
bool SamePoint(GSTPoint<float> a, GSTPoint<float> b);
// The move-to that starts the subpath holding index, and the subpath's last index.
std::int64_t SubpathStart(const GSDrawingPath<float>& path, std::int64_t index);
std::int64_t SubpathLast(const GSDrawingPath<float>& path, std::int64_t index);
// True when point i is the end point of a cubic.
bool IsCurveEnd(const GSDrawingPath<float>& path, std::int64_t i);
// True when a whole cubic, or a line, follows the anchor.
bool StartsCubic(const GSDrawingPath<float>& path, std::int64_t anchor);
bool StartsLine(const GSDrawingPath<float>& path, std::int64_t anchor);
// The cubic that starts at the anchor (StartsCubic must hold).
GSBezier CubicAt(const GSDrawingPath<float>& path, std::int64_t anchor);
// The chord of a line or the arc length of a cubic that starts at the anchor; 0 for none.
float SegmentLength(const GSDrawingPath<float>& path, std::int64_t anchor, float tolerance);

} // namespace gs::path

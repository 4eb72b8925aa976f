#pragma once
// Turning curves into polylines: the float flattener of one cubic (deviation tolerance and an
// optional maximum segment length), the fixed-point flattener of integer cubics, the flatness
// tests of a cubic and the path flattening that drives them over a whole path.

#include "foundation/containers/GSTPoint.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

// Option bits of FlattenPath.
enum : std::int32_t {
    kFlattenMarkGenerated = 0x01,   // generated points carry a mark (0x40, or 0x20 with kFlattenMarkKnot)
    kFlattenMinimumDistance = 0x02, // line ends closer than the tolerance to the last kept point go
    kFlattenFlatCurvesAsLines = 0x04,
    kFlattenSplitLongLines = 0x10, // with 0x02: lines longer than 1.5 x the maximum length are cut
    kFlattenKeepCurves = 0x20,
    kFlattenMarkKnot = 0x40,
};

// Writes p0, then the end points of the flat pieces of the cubic, at most `capacity` points; the
// number written. A tolerance that is not above 0 (or not a number) counts as 1; a maximum length
// of 0 or one that is not a positive finite number sets no limit.
std::int64_t FlattenCubicBezier(const GSTPoint<float>* cubic, GSTPoint<float>* out, std::int64_t capacity,
                                float tolerance, float maximumLength);
// Writes p0, the midpoints of a five-level subdivision in 26.6 fixed point rounded to whole pixels
// (without repeats or single axis steps), then p3; at most `capacity` points.
std::int64_t FlattenCubicBezierFixed(const GSTPoint<std::int32_t>* cubic, GSTPoint<std::int32_t>* out,
                                     std::int64_t capacity);

// A segment for the proximity test: start, end and direction end - start.
struct GSProximitySegment
{
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};

// 1 when the point lies within the tolerance of the segment (per axis, strictly less); the
// parameter along the segment goes to the optional out value.
std::int16_t SegmentProximity(const GSProximitySegment& segment, GSTPoint<std::int32_t> point,
                              std::int32_t tolerance, double* parameter);

// Flatness of a cubic: each control point lies within the tolerance of an end point, or of the
// point on the chord its projection gives (projection inside the chord).
bool CubicIsFlat(GSTPoint<float> p0, GSTPoint<float> p1, GSTPoint<float> p2, GSTPoint<float> p3,
                 float tolerance);
// Both control points lie within the tolerance of the chord (SegmentProximity).
bool CubicIsFlatInt(GSTPoint<std::int32_t> p0, GSTPoint<std::int32_t> p1, GSTPoint<std::int32_t> p2,
                    GSTPoint<std::int32_t> p3, std::int32_t tolerance);

// Appends the flattened entries of the source to the destination (which may be the source:
// the result then follows the source entries and the caller removes those). Integer paths
// flatten their cubics with the fixed-point flattener and test flatness with CubicIsFlatInt. 0, or 1
// when memory ran out: the destination then holds only part of the result.
[[nodiscard]] GSStatus FlattenPath(const GSDrawingPath<float>& source, float tolerance, std::int32_t options,
                                   float maximumLength, GSDrawingPath<float>& destination);
[[nodiscard]] GSStatus FlattenPath(const GSDrawingPath<std::int32_t>& source, float tolerance,
                                   std::int32_t options, float maximumLength,
                                   GSDrawingPath<std::int32_t>& destination);

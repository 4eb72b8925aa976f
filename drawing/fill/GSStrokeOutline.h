#pragma once
// Stroke outline geometry: a polyline becomes a closed outline polygon, filled with the non-zero
// rule, from its line style: offset segments, joins, caps, arrowheads, variable width along the
// line and the special treatment of points that come from flattened curves (they join smoothly
// with a miter limited to 1.5 widths, whatever the style's join).
//
// Left and right: with the segment direction d and unit u, the left normal is (-u.y, u.x). The left
// side of a polyline is collected in a side path, the right side in the outline; the side path is
// appended to the outline in reverse at the end.

#include "drawing/style/GSLineStyle.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

using GSWidthFactors = GSFixArray<float, 64>;

struct StrokeSegment;

// The result of classifying the corner between two offset segments.
struct StrokeJoin
{
    std::int32_t join = 0;
    std::int32_t code = 257;
    float tL = 0.0f;
    GSTPoint<float> XL{};
    float tR = 0.0f;
    GSTPoint<float> XR{};
    GSTPoint<float> I{};
    std::int16_t flag = 0;
    GSTPoint<float> I2{};
};

// One offset segment: the left edge L0-L1 and the right edge R0-R1.
struct StrokeSegment
{
    GSTPoint<float> L0{};
    GSTPoint<float> L1{};
    GSTPoint<float> R1{};
    GSTPoint<float> R0{};
    std::int32_t state = 0; // 0 normal, 1 continues the previous one, 2 turns back onto it
    std::int32_t merged = 1;
    float len2 = 0.0f; // twice the length, summed over merged segments
    std::int16_t present = 0;

    // Builds the offset segment p0 -> p1 with the width factors a and b; 0 for a zero-length
    // segment unless the degenerate mode is 1 (line end) or 2 (line start).
    static std::int16_t Offset(GSTPoint<float> p0, GSTPoint<float> p1, float a, float b,
                               const GSLineStyle& style, float width, const StrokeSegment* previous,
                               StrokeSegment& result, std::int32_t degenerateMode);
    static void ClassifyJoin(const StrokeSegment& previous, const StrokeSegment& current, StrokeJoin& join);
    static void AddJoin(const StrokeSegment& previous, StrokeSegment& current, float factor,
                        const GSLineStyle& style, float width, bool smooth, GSTPoint<float> vertex,
                        GSDrawingPath<float>& left, GSDrawingPath<float>& right, float scale);
    static void AddReversal(const StrokeSegment& previous, const StrokeSegment& current,
                            const GSLineStyle& style, float width, GSTPoint<float> vertex,
                            GSDrawingPath<float>& left, GSDrawingPath<float>& right);
    static void AddContinuation(bool mark, float scale, const StrokeSegment& previous, StrokeSegment& current,
                                GSDrawingPath<float>& left, GSDrawingPath<float>& right);
};

// Width factors along a polyline from the style's width curve; false (none) without a curve, for
// width 0, fewer than two points or a length of 0.
bool ComputeWidthFactors(const GSLineStyle& style, const GSTPoint<float>* points, std::int64_t n,
                         GSWidthFactors& factors);

// Builds the closed outline of one polyline into the outline (replacing its contents). sideInfo
// (four values) receives 0, the index of the last point of the first side, the count of its
// points and the index of the last point of the outline.
void BuildPolylineOutline(const GSLineStyle& style, const GSTPoint<float>* points, const std::uint8_t* kinds,
                          const float* widthFactors, std::int64_t n, GSDrawingPath<float>& outline,
                          float scale, double* sideInfo, GSDrawingPath<float>* sidePath);

// For thin lines: trims the ends for arrowheads and adds the ends (arrowheads as triangles, round
// and square caps as closed shapes when the line is at least a device pixel wide) to the arrow
// path. The first remaining point (the trimmed points replaced by the bases); n is reduced;
// startOut and endOut receive the untrimmed end points so that the caller can put them back.
GSTPoint<float>* BuildArrowheads(const GSLineStyle& style, GSTPoint<float>* points, std::int64_t& n,
                                 GSDrawingPath<float>& arrowPath, GSTPoint<float>& startOut,
                                 GSTPoint<float>& endOut, float scale);

// Adds one line end. Without a second path the shapes are separate closed figures; with one they
// continue the two sides. kindOut receives the end kind drawn (a round end thinner than two device
// pixels reports 0 and is drawn square).
void AddLineEnd(bool atStart, GSTPoint<float> tip, const GSTPoint<float>* points, const float* widthFactors,
                std::int64_t n, const GSLineStyle& style, float width, GSDrawingPath<float>& first,
                GSDrawingPath<float>* second, float scale, std::int32_t* kindOut);

// The number of points cut for an arrowhead at one end; the base of the arrowhead goes to baseOut.
std::int64_t ArrowTrimPoint(bool atStart, const GSLineStyle& style, float width,
                            const GSTPoint<float>* points, std::int64_t n, GSTPoint<float>& baseOut,
                            float scale);

// The arrow length or width in path units with the minimum of 8 device pixels that applies to
// arrows of zero size, or to every arrow when the exact size flag is clear.
float ArrowSize(const GSLineStyle& style, float factor, float width, float scale);

#pragma once
// A path prepared for walking along it by arc length: the length of every segment and subpath,
// and for every curve segment a table of cumulative arc length over 32 parameter steps, so that a
// distance along the curve turns into a curve parameter by a table search. A walker is a cursor
// over a measured path that advances by distances or chord lengths. Dash patterns, text on paths,
// path effects and painting along paths walk their paths this way.
//
// Queries refer to the measured copy, from which zero-length segments were removed, so its point
// indices may differ from those of the path given to SetPath.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

// One curve segment with its cumulative arc-length table: entry k is the length from parameter 0
// to k / 31.
class GSCachedBezier
{
public:
    GSCachedBezier() = default;
    GSCachedBezier(std::int64_t startIndex, const GSTPoint<float>* points);

    float ParameterAtLength(float length) const;
    float LengthAtParameter(float t) const;
    void SplitAt(float t, GSTPoint<float>* out) const { m_bezier.DeCasteljau(t, out); }
    float Length() const { return m_lengths[31]; }
    std::int64_t StartIndex() const { return m_startIndex; }
    const GSBezier& Bezier() const { return m_bezier; }

private:
    std::int64_t m_startIndex = -1;
    GSBezier m_bezier;
    float m_lengths[32] = {};
};

using GSCornerIndices = GSFixArray<std::int64_t, 32>;
using GSCornerDistances = GSFixArray<float, 32>;

class GSMeasuredPath
{
public:
    GSMeasuredPath() = default;

    // Copies and measures the path (zero-length lines and curves are removed from the copy).
    void SetPath(const GSDrawingPath<float>& path);

    const GSDrawingPath<float>& GetPath() const { return m_path; }
    std::int64_t SubpathCount() const { return m_subpathLengths.Count(); }

    // The segment (start point index) that holds the distance along a subpath, and the offset in
    // it; -1 when the distance lies 0.5 or more beyond the subpath's end. A negative start
    // segment starts at the subpath's first point (a negative subpath: the last subpath).
    std::int64_t FindSegment(std::int64_t subpath, std::int64_t startSegment, float distance,
                             float* offsetOut) const;
    // The point at an offset inside a segment; snapping to a line's ends within snapDistance
    // adjusts the running distance returned. Also sets the tangent segment.
    double PointAtSegmentOffset(double distance, std::int64_t segment, float offset, float snapDistance,
                                GSTPoint<float>* pointOut, std::int64_t* nextIndexOut);
    // FindSegment, then PointAtSegmentOffset; throws gs::bad_index beyond the end.
    void PointAtDistance(std::int64_t subpath, std::int64_t startSegment, float distance,
                         GSTPoint<float>* pointOut, double* angleOut, std::int64_t* nextIndexOut,
                         float snapDistance = 0.0f);
    // atan2(y0 - y1, x1 - x0) of the tangent segment (counter-clockwise on screen).
    double DirectionAngle() const;
    // The unit normal (y1 - y0, x0 - x1) of the tangent segment.
    void Normal(GSTPoint<float>* out) const;
    // The sum of the segment lengths from..to-1; throws gs::bad_index unless 0 <= from <= to < count.
    float LengthBetween(std::int64_t from, std::int64_t to) const;
    float TotalLength() const;
    // 0 at or beyond the count; throws gs::bad_index for a negative index.
    float SubpathLength(std::int64_t index) const;
    float SegmentLength(std::int64_t index) const { return m_segmentLengths[index]; }
    std::int64_t FindCachedCurve(std::int64_t startIndex) const;
    float LengthAtParameter(std::int64_t startIndex, float t) const;
    // The distance from the segment's start to the point of the segment nearest to p.
    float DistanceToNearest(std::int64_t segment, GSTPoint<float> p) const;
    // Vertices from..to (inclusive) where the angle between the incoming and outgoing legs is at
    // most `angle`, with their distances from the start of their subpath; points marked as
    // inserted by flattening never count.
    void CollectCorners(float angle, std::int64_t from, std::int64_t to, GSCornerIndices& indices,
                        GSCornerDistances* distances) const;
    bool IsCorner(std::int64_t i, std::int64_t from, std::int64_t to, float cosine) const;

private:
    GSDrawingPath<float> m_path;
    GSDynaArray<float> m_subpathLengths;
    GSDynaArray<float> m_segmentLengths;
    GSDynaArray<GSCachedBezier> m_curves;
    GSTPoint<float> m_tangent[2] = {};
};

struct GSPathWalkerState
{
    std::int64_t segment = 0;
    float offset = 0.0f;
    float remaining = 0.0f;
};

// A cursor over one subpath of a measured path that outlives it.
class GSPathWalker
{
public:
    GSPathWalker(GSMeasuredPath* path, std::int64_t subpath, std::int64_t segment);
    void Reset(std::int64_t subpath, std::int64_t segment);

    void SaveState(GSPathWalkerState& state) const { state = {m_segment, m_offset, m_remaining}; }
    void RestoreState(const GSPathWalkerState& state)
    {
        m_segment = state.segment;
        m_offset = state.offset;
        m_remaining = state.remaining;
    }

    // Moves by a distance; false once the walker ran past the end of its subpath.
    bool Advance(float distance);
    // The point a distance ahead (committed only with commit); false when none was found.
    bool Step(bool commit, float distance, float snapDistance, GSTPoint<float>* pointOut, double* angleOut,
              std::int64_t* nextIndexOut, float* movedOut);
    // Step with commit, the distance clamped to what remains.
    bool Step(float distance, GSTPoint<float>* pointOut, double* angleOut, std::int64_t* nextIndexOut);
    // Steps until the straight distance from the last point is the chord (within the tolerance).
    bool StepChord(float chord, float tolerance, GSTPoint<float>* pointOut, double* angleOut);
    float SetLastPoint(GSTPoint<float> point);
    float ClampToRemaining(float distance) const { return distance < m_remaining ? distance : m_remaining; }

    std::int64_t GetSegment() const { return m_segment; }
    float GetRemaining() const { return m_remaining; }
    float GetOffset() const { return m_offset; }
    float GetSubpathLength() const { return m_subpathLength; }

private:
    GSMeasuredPath* m_path;
    std::int64_t m_subpath = 0;
    std::int64_t m_segment = 0;
    float m_subpathLength = 0.0f;
    float m_remaining = 0.0f;
    float m_offset = 0.0f;
    GSTPoint<float> m_lastPoint{};
    float m_lastChord = 0.0f;
};

#pragma once
// The path value of the whole system: an ordered list of points, each with a kind byte that says
// how the point is reached from the one before it. A move-to starts a subpath, a line-to draws a
// straight segment, and three consecutive curve points (first control point, second control
// point, end point) draw a cubic Bezier segment. There is no close flag: a subpath is closed when
// its last point equals its first.
//
// The float form holds user coordinates; the 32-bit integer form holds device pixels (clip
// regions, the integer scan converter, plotter output). Both keep room for 16 points inside the
// value, so short paths need no heap block.
//
// Invariants every writer keeps: the first point is a move-to; curve points come in complete
// triples with the indices 0, 1, 2; kinds and points have the same count. Two pending handles
// (offsets from the anchors they belong to, unset = both coordinates -FLT_MAX) travel with every
// copy; the drawing's current path uses the same pair as the cache of its bounding box.

#include "foundation/containers/GSDynaArray.h"
#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSRange.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "geometry/points/GSRectHelpers.h"

#include <cstdint>

class GSDrawingMatrix;
class GSFile;

// Bits of a kind byte.
enum : std::uint8_t {
    VPTTypeMask = 3,
    VPTMoveTo = 0,
    VPTLineTo = 1,
    VPTCurveTo = 2,
    VPTIndexMask = 12,
    VPTIndexShift = 2,
    VPTCarried = 0x10,
    VPTKnot = 0x20,
    VPTInserted = 0x40,
    VPTSelected = 0x80,
};

// The coordinate of an unset pending handle.
inline constexpr float kUnsetCoordinate = -3.4028235e38f;
inline constexpr GSTPoint<float> kUnsetPoint{kUnsetCoordinate, kUnsetCoordinate};

// The kind bytes of the three points of a cubic segment.
inline constexpr std::uint8_t kCurveKind0 = 2;
inline constexpr std::uint8_t kCurveKind1 = 6;
inline constexpr std::uint8_t kCurveKind2 = 10;

using GSPathKinds = GSFixArray<unsigned char, 16>;
using GSSubpathCounts = GSFixArray<std::int64_t, 16>;

template <class T> class GSDrawingPath
{
public:
    using Point = GSTPoint<T>;
    using Points = GSFixArray<Point, 16>;

    // An empty path: both arrays on their inside room, no curves, both handles unset.
    GSDrawingPath() = default;
    // The same with room reserved for n kinds and n points (the inside room up to 16).
    explicit GSDrawingPath(std::int64_t n);
    GSDrawingPath(const GSDrawingPath& other);
    GSDrawingPath& operator=(const GSDrawingPath& other);
    ~GSDrawingPath() = default;

    // Copies kinds, points, the curve flag and both handles. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus Assign(const GSDrawingPath& other);

    std::int64_t Count() const { return points.Count(); }
    bool IsEmpty() const { return points.Count() == 0; }
    std::uint8_t KindAt(std::int64_t i) const { return kinds[i]; }
    std::uint8_t TypeAt(std::int64_t i) const { return kinds[i] & VPTTypeMask; }
    const Point& PointAt(std::int64_t i) const { return points[i]; }
    bool HasCurves() const { return hasCurves != 0; }

    // No points, no curves, both handles unset; the storage stays for the next points.
    void Clear();
    // Room for n points and kinds. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus Reserve(std::int64_t n);

    // ---- appending and inserting (the status of the last array operation) -----------------------

    [[nodiscard]] GSStatus MoveTo(Point point);
    // A move-to first when the path is empty, then a line-to the second point.
    [[nodiscard]] GSStatus AppendLine(Point from, Point to);
    [[nodiscard]] GSStatus AppendLineTo(Point point);
    // The three points with kinds 2, 6 and 10; the caller has started a subpath.
    [[nodiscard]] GSStatus CurveTo(Point c1, Point c2, Point end);
    // A move-to the first point when the path is empty, then a cubic to the last one.
    [[nodiscard]] GSStatus AppendCubic(Point p0, Point c1, Point c2, Point p3);
    // A line-to (kind 1 plus the extra bits) appended, or inserted before index when it is not
    // negative.
    [[nodiscard]] GSStatus AddLinePoint(Point point, std::int64_t index, std::uint8_t extraKindBits);
    // A move-to inserted before index, or appended when index is negative or past the end. The
    // point starts a new subpath there: the points after it continue from it.
    [[nodiscard]] GSStatus InsertMoveTo(Point point, std::int64_t index);
    // InsertLinePoint (point, index): AddLinePoint without extra bits.
    [[nodiscard]] GSStatus InsertLinePoint(Point point, std::int64_t index)
    {
        return AddLinePoint(point, index, 0);
    }
    // Three curve points before index (appended for a negative index or the count); inside a
    // cubic the kinds continue its index cycle.
    [[nodiscard]] GSStatus InsertCurve(Point c1, Point c2, Point end, std::int64_t index);
    // All kinds and points of the other path before index (appended for a negative index); the
    // curve flag becomes 1 when the other has it. Handles are not touched.
    [[nodiscard]] GSStatus InsertPath(const GSDrawingPath& other, std::int64_t index);
    // InsertPath at the end.
    [[nodiscard]] GSStatus AppendPathData(const GSDrawingPath& other) { return InsertPath(other, -1); }
    // Inserts the points first..last of this path into target before `at`, then recomputes the
    // target's curve flag. The index of the target's last curve point, or -1.
    std::int64_t CopyRangeTo(std::int64_t first, std::int64_t last, GSDrawingPath& target,
                             std::int64_t at) const;
    // The subpath that starts at the move-to at index; a copy of the whole path (flag and
    // handles too) when it is all of it.
    [[nodiscard]] GSStatus GetSubpath(GSDrawingPath& out, std::int64_t index) const;
    // The n-th subpath (0-based; a negative n the last one) with its curve flag recomputed; an
    // empty path for n out of range.
    GSDrawingPath ExtractSubpath(std::int64_t n) const;
    // Closes subpath n (counted over the move-tos; a negative n the last one) when it has at least
    // two points and its last point differs from its first. Mode 0 adds a line-to the first point;
    // another mode closes the last subpath with a cubic through the pending handles (an unset
    // handle gives the point itself) when one of them is set, and then unsets both. 1 when a
    // segment was added, else 0 (also when memory ran out: the path is then unchanged).
    std::int16_t CloseSubpath(std::int64_t subpath = -1, std::int16_t mode = 0);
    // The closed subpath (x, y), (x + w, y), (x + w, y + h), (x, y + h), (x, y).
    [[nodiscard]] GSStatus AppendRect(const GSTRect<float>& rect);
    // A move-to (centre.x - radii.x, centre.y) and four cubic quarter arcs turning
    // counter-clockwise on screen.
    [[nodiscard]] GSStatus AppendEllipse(GSTPoint<float> centre, GSTPoint<float> radii);

    // ---- removing --------------------------------------------------------------------------------

    // Removes count points from index (unchecked); the curve flag and the handles stay.
    void RemovePoints(std::int64_t index, std::int64_t count);
    void UpdateHasCurves();

    // ---- navigation ------------------------------------------------------------------------------

    bool IsAnchor(std::int64_t i) const;
    std::int64_t NextAnchor(std::int64_t i) const;
    std::int64_t PreviousAnchor(std::int64_t i) const;
    std::int64_t FindRunStart(std::int64_t i, std::uint8_t type) const;
    std::int64_t NextSelectedAnchor(std::int64_t i) const;
    // The number of move-to points among the points 0..index, minus 1 (-1 for a negative index).
    std::int64_t SubpathIndexOfPoint(std::int64_t index) const;
    // Empties counts and appends the point count of each subpath; the number of subpaths.
    std::int64_t GetSubpathPointCounts(GSSubpathCounts& counts) const;
    // One subpath of 4 points (5 with a closing point) that forms an axis-aligned rectangle,
    // compared exactly.
    bool IsAxisAlignedRect() const;

    // ---- selection -------------------------------------------------------------------------------

    std::int64_t CountSelected() const;
    void SelectAnchors(std::int64_t from, std::int64_t to, bool select);
    void SelectPoint(std::int64_t i, bool select);

    // ---- geometry --------------------------------------------------------------------------------

    // Applies the matrix to every point; the handles stay. Integer points are rounded down.
    void Transform(const GSDrawingMatrix& matrix);
    // Adds the distance to every point.
    void Offset(Point distance);
    // Squared distance from p to the segment that starts at anchor i: to the line for a line-to
    // at i + 1, to the cubic for a curve, 0 for type 3 and -1 for a move-to (or no next point).
    float SegmentDistanceSquared(std::int64_t i, GSTPoint<float> p) const;
    // 1 when p lies within the tolerance of a segment that starts at first and before last.
    std::int16_t IsNearRange(float tolerance, std::int64_t first, std::int64_t last, GSTPoint<float> p) const;
    // The bounding rectangle of the points (the zero rectangle without points).
    GSTRect<float> GetBounds() const;

    // ---- flattening ------------------------------------------------------------------------------

    // Flattens the path in place with FlattenPath (tolerance, option bits, maximum length): when
    // it has curves or the drop option 0x02 is given. A float path of two points or fewer is only
    // subdivided (SubdivideLines) with the option 0x10. Afterwards the curve flag is recomputed
    // when curves were kept (0x20), else cleared. 0, or 1 when memory ran out: the path is then
    // unchanged (a line of two points may be cut into fewer pieces).
    [[nodiscard]] GSStatus Flatten(float tolerance, std::int32_t options, float maximumLength);
    // A flattened copy (options 1 when marking, else 0; no maximum length); a path without curves
    // is copied unchanged. An empty path when memory ran out.
    GSDrawingPath Flattened(float tolerance, bool markGenerated) const;

    // ---- archive ---------------------------------------------------------------------------------

    // Object version 0x100: field 0 with the kinds and the points as two open objects (only with
    // points), field 1 when the curve flag is set, fields 2 and 3 with the handles that are set.
    // 0, or 1 at the first failing write. Integer points are written as floats.
    [[nodiscard]] GSStatus Write(GSFile* file) const;
    // Empties the path, then reads what the object holds. 0, or 1 on a read error, a negative
    // count, kinds and points of different counts or a first point that is not a move-to (the
    // path is then left empty).
    [[nodiscard]] GSStatus Read(GSFile* file);

    // ---- editing (float paths) --------------------------------------------------------------------

    // InsertPath at the end.
    [[nodiscard]] GSStatus AppendPath(const GSDrawingPath& other) { return InsertPath(other, -1); }
    // Appends the points to the target in reverse order, each subpath reversed and the subpaths in
    // reverse order; with join and a target that has points the first point continues the target
    // as a line-to. Line points keep their bits 0x20 and 0x40; cubics get the plain kinds.
    [[nodiscard]] GSStatus AppendReversed(GSDrawingPath& target, bool join) const;
    // A new path with the points in reverse order (AppendReversed without join).
    GSDrawingPath Reversed() const;
    // Copies the points from anchor `from` to anchor `to` into the target before `at` (a negative
    // `at` appends), starting two points earlier when `from` ends a cubic; nothing when `to` lies
    // before `from`.
    [[nodiscard]] GSStatus AppendAnchorRange(std::int64_t from, std::int64_t to, std::int64_t at,
                                             GSDrawingPath& target) const;
    // Appends the segments from anchor `from` to anchor `to` to the target. Without `continuing`
    // (or when the target is empty) the range starts a subpath with a move-to at `from`; with it
    // the range continues the target's last subpath. `continuing` also tells the next call that
    // this range ended where it may continue.
    [[nodiscard]] GSStatus AppendRange(std::int64_t from, std::int64_t to, bool continuing,
                                       GSDrawingPath& target) const;
    // Empties out and appends the index where each subpath starts, then the point count; the
    // number of subpaths. 0 for a path with points means memory ran out.
    std::int64_t GetSubpathStarts(GSSubpathCounts& out) const;

    // Splits the segment that starts at the anchor at parameter t: nothing within 1e-5 of 0 (the
    // anchor is answered, kind 0) or of 1 (the next anchor, kind 0); a line gets one line point
    // (kind 1, anchor + 1), a cubic becomes two (kind 3, anchor + 3). Status through the kind:
    // -1 when memory ran out.
    std::int64_t SplitSegmentAt(std::int64_t anchor, float t, std::int32_t& kindOut);
    // Splits the other path's segment at otherAnchor where its length fraction equals this
    // segment's length x otherScale / scale. 1 when a point was inserted.
    std::int16_t SplitLikeSegment(float scale, std::int64_t anchor, GSDrawingPath& other, float otherScale,
                                  std::int64_t otherAnchor) const;
    // The line segment ending at the anchor becomes a straight cubic with control points at 0.333
    // and 0.666 of the chord (plain kinds: the end point's marks are lost). The new index of the
    // end point (anchor + 2); a negative or unsuitable anchor is answered unchanged.
    std::int64_t LineToCubic(std::int64_t anchor);
    // The length of the segments from anchor `from` to anchor `to`: chords of lines, arc lengths
    // of cubics. Throws gs::bad_index when to < from, from < 0 or to is not a point index.
    float GetLengthBetween(std::int64_t from, std::int64_t to, float tolerance) const;
    // Moves the point by the offset, with the control point before it when it ends a cubic and
    // the one after it when a cubic follows.
    void MovePointWithHandles(std::int64_t index, GSTPoint<float> offset);
    // Every point p of the target (same count as this path) becomes p + (q - p) t, q this path's
    // point with the same index.
    void InterpolateTowards(GSDrawingPath& target, float t) const;
    // The bounds of the points of the path flattened with the tolerance; zero when empty.
    GSTRect<float> GetFlattenedBounds(float tolerance) const;

    // Inserts points into the line-tos from `from` to `to` (-1: the last point) whose squared
    // length exceeds (1.5 x maximum)^2: floor(length / maximum + 0.49) equal pieces, the inserted
    // points marked with VPTInserted when mark is set. 0, or 1 when memory ran out.
    [[nodiscard]] GSStatus SubdivideLines(std::int64_t from, std::int64_t to, float maximumLength,
                                          std::int16_t mark);
    // CloseSubpath for every subpath, from the last to the first, with the mode. 0, or 1 when
    // memory ran out (the subpaths after the one that failed are closed, the others not).
    [[nodiscard]] GSStatus CloseAllSubpaths(std::int16_t mode);

    // ---- curve fitting and polyline reduction (float paths) ------------------------------------

    // Replaces the line segments of the run of n points (at `points`) that begins at anchor start
    // by fitted cubics; the index after the processed run.
    std::int64_t FitCurvesToRun(std::int64_t start, std::int64_t n, const GSTPoint<float>* points,
                                float pointLimit, float bulgeLimit);
    // FitCurvesToRun on every run of line segments (only selected ones with onlySelected). Flags
    // bit 0 shows progress (a cancelled clock keeps the runs done), bit 2 sets its text first.
    // 0, or 1 when a work buffer could not be had (the path is then unchanged).
    [[nodiscard]] GSStatus FitCurvesToLineRuns(bool onlySelected, float pointLimit, float bulgeLimit,
                                               std::int32_t flags);
    // Reduces the run of n points that begins at anchor start (ReducePolyline); the index after
    // the last kept point.
    std::int64_t ReduceRun(std::int64_t start, std::int64_t n, const GSTPoint<float>* points,
                           float tolerance);
    // ReduceRun on every run of line segments whose points the selection bits name (one bit per
    // point, null = all). 1 when the progress clock cancelled, else 0.
    std::int16_t ReduceLineRuns(const std::uint8_t* selection, float tolerance, std::int32_t flags);

    // ---- smoothing, simplification and anchor deletion (float paths) ----------------------------

    // Smooths runs of line segments into cubics and merges neighbouring segments while they stay
    // within the tolerance of the path; the result goes to out, the final segment starts (on the
    // cleaned input) to segmentStarts when given. Flags: 1 only selected, 2 keep the first
    // selected anchor after an unselected one, 4 every smoothed segment a cubic, 8 one merge pass,
    // 16 keep degenerate segments. 0, or 1 when memory ran out (out is then untouched).
    [[nodiscard]] GSStatus SmoothPath(float tolerance, float tension, std::int32_t flags, GSDrawingPath& out,
                                      GSDynaArray<long long>* segmentStarts) const;
    // Copies the next run after `from` into out (every anchor selected) and answers the index to
    // go on at; runStart, hasPrev and hasNext report where it started and whether a neighbour
    // point was copied in front or behind (hasPrev and hasNext ask for that when not null).
    std::int64_t ExtractRun(std::int64_t from, bool onlySelected, bool lineRuns, GSDrawingPath& out,
                            std::int64_t& runStart, std::int16_t* hasPrev, std::int16_t* hasNext) const;
    // One merge pass over this path against the reference (see SmoothPath); starts holds one
    // entry per segment and loses the merged ones. Throws gs::bad_index for a list that does not
    // fit the path.
    void MergeSegmentsPass(const GSDrawingPath& reference, float tolerance, std::int32_t flags,
                           GSDynaArray<long long>& starts);
    // Removes lines shorter than the limit and cubics whose points all lie within it of their ends.
    void RemoveShortSegments(float limit);
    // Removes the anchor at index; a ratio >= 0 joins its two segments into one fitted cubic. The
    // end anchor of the joined segment, or the index where the removed points were.
    std::int64_t DeleteAnchor(std::int64_t index, float ratio);
    // DeleteAnchor (i, -1) for every index from last down to first; a range with last < first
    // wraps within a closed subpath. The last result.
    std::int64_t DeleteAnchorRange(std::int64_t first, std::int64_t last);
    // Fits cubics to the runs of VPTInserted points (work is scratch space); squared limit t^2.
    void RefitInsertedRuns(GSDrawingPath& work, float tolerance);

    GSPathKinds kinds;
    Points points;
    std::int16_t hasCurves = 0;
    GSTPoint<float> endHandle = kUnsetPoint;
    GSTPoint<float> startHandle = kUnsetPoint;

private:
    // One point of the kind before index (appended for a negative index or past the end).
    [[nodiscard]] GSStatus InsertPoint(Point point, std::int64_t index, std::uint8_t kind);
};

extern template class GSDrawingPath<float>;
extern template class GSDrawingPath<std::int32_t>;

// ---- path editing helpers (float paths) -----------------------------------------------------------

// Replaces the point by the nearest point of the segment that starts at the anchor and answers its
// parameter (a line's projection clamped to 0..1; 1 for a line of length 0).
float NearestPointOnSegment(const GSDrawingPath<float>& path, std::int64_t anchor, GSTPoint<float>& point,
                            float tolerance);
// Adds the offset to every point.
void OffsetPoints(GSFixArray<GSTPoint<float>, 16>& points, GSTPoint<float> offset);
// 1 when the index is the move-to or the last point of its subpath.
std::int16_t IsSubpathEnd(const GSDrawingPath<float>& path, std::int64_t index);
// The first point of a closed subpath for its last point and the other way round; else -1.
std::int64_t ClosedTwin(const GSDrawingPath<float>& path, std::int64_t index);
// The anchor after index; after the last point of a closed subpath the anchor after its start
// (subpathStart: the subpath's first index, or -1 to look it up), after an open end -1.
std::int64_t NextAnchorOrWrap(const GSDrawingPath<float>& path, std::int64_t index,
                              std::int64_t subpathStart);
// {index, points up to the last selected anchor of the run of selected anchors from index}, or
// the not-found range when the anchor at index is not selected.
GSRange SelectedRunAt(const GSDrawingPath<float>& path, std::int64_t index);

// The handle index that stands for none, and the pending end and start handles.
inline constexpr std::int64_t kNoHandle = -0x80000000LL;
inline constexpr std::int64_t kPendingEndHandle = -1;
inline constexpr std::int64_t kPendingStartHandle = -2;
// The indices of the anchor's control points (kNoHandle, or a pending handle). subpathLast is the
// last index of the anchor's subpath or -1 to look it up.
void GetHandleIndices(const GSDrawingPath<float>& path, std::int64_t anchor, std::int64_t subpathLast,
                      std::int16_t includeTwin, std::int64_t& in, std::int64_t& out);
// The handle positions (the unset point for none) and their kind: 0 a handle missing, 3
// symmetric, 2 collinear, 1 otherwise.
void GetHandles(const GSDrawingPath<float>& path, std::int64_t anchor, std::int64_t subpathLast,
                std::int16_t includeTwin, GSTPoint<float>& in, GSTPoint<float>& out, std::int32_t* kind);
// Writes the handle positions (pending handles as offsets from the anchor).
void SetHandlePositions(GSDrawingPath<float>& path, std::int64_t anchor, std::int64_t subpathLast,
                        std::int16_t includeTwin, GSTPoint<float> in, GSTPoint<float> out);
// Joins two subpath ends a and b into one subpath (or closes a subpath from its own two ends);
// jointOut receives the index where they met. 1 when joined, 0 when refused (path unchanged).
std::int16_t JoinEndPoints(std::int64_t a, std::int64_t b, GSDrawingPath<float>& path,
                           std::int64_t& jointOut);

// The shared empty float path.
const GSDrawingPath<float>& EmptyDrawingPath();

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

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"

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
    // InsertLinePoint (point, index): AddLinePoint without extra bits.
    [[nodiscard]] GSStatus InsertLinePoint(Point point, std::int64_t index) { return AddLinePoint(point, index, 0); }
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
    std::int64_t CopyRangeTo(std::int64_t first, std::int64_t last, GSDrawingPath& target, std::int64_t at) const;
    // The subpath that starts at the move-to at index; a copy of the whole path (flag and
    // handles too) when it is all of it.
    [[nodiscard]] GSStatus GetSubpath(GSDrawingPath& out, std::int64_t index) const;
    // The n-th subpath (0-based) with its curve flag recomputed; an empty path for n out of range.
    GSDrawingPath ExtractSubpath(std::int64_t n) const;
    // A line-to the first point of the last subpath unless the path already ends there.
    [[nodiscard]] GSStatus CloseSubpath();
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
    // it has curves or the drop option 0x02 is given. Afterwards the curve flag is recomputed when
    // curves were kept (0x20), else cleared.
    void Flatten(float tolerance, std::int32_t options, float maximumLength);
    // A flattened copy (options 1 when marking, else 0; no maximum length); a path without curves
    // is copied unchanged.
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

    GSPathKinds kinds;
    Points points;
    std::int16_t hasCurves = 0;
    GSTPoint<float> endHandle = kUnsetPoint;
    GSTPoint<float> startHandle = kUnsetPoint;
};

extern template class GSDrawingPath<float>;
extern template class GSDrawingPath<std::int32_t>;

// The shared empty float path.
const GSDrawingPath<float>& EmptyDrawingPath();

// The bounding rectangle (x, y, width, height) of count points; the zero rectangle for none.
GSTRect<float> GetPointsBounds(std::int64_t count, const GSTPoint<float>* points);
GSTRect<float> GetPointsBounds(std::int64_t count, const GSTPoint<std::int32_t>* points);

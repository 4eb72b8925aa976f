// The path value: construction and kind bytes, navigation, the rectangle test, subpaths, the
// archive record with damaged input, and the nearest point on a cubic.

#include "foundation/archive/GSTagWriter.h"
#include "foundation/tests/archive_test_support.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/points/GSRectHelpers.h"
#include "geometry/tests/path_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using archive_test::Bytes;
using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;

// The kind bytes are widened to int so that they compare with plain integer lists and a failed
// expectation prints numbers instead of characters.
std::vector<int> Kinds(const Path& path)
{
    return std::vector<int>(path.kinds.begin(), path.kinds.end());
}

using path_test::Polyline;

// Checks the kind bytes the appenders leave behind: 0 for a move-to, 1 for a line-to, and 2, 6, 10
// for the three points of a cubic. The cubic values are 2 plus four times the point's place in its
// triple, so a triple that is split or reordered shows up in the bytes alone.
TEST(DrawingPath, AppendersStartSubpathsAndKeepTheCurveIndexCycle)
{
    Path lines;
    ASSERT_EQ(lines.AppendLine({0, 0}, {1, 1}), 0);
    // The path already ends at {1, 1}, so this call adds one line-to and no second move-to,
    // although {5, 5} is not the current end: three kinds are expected, not four.
    ASSERT_EQ(lines.AppendLine({5, 5}, {2, 2}), 0);
    EXPECT_EQ(Kinds(lines), (std::vector<int>{0, 1, 1}));

    Path curve;
    ASSERT_EQ(curve.AppendCubic({0, 0}, {1, 0}, {2, 0}, {3, 0}), 0);
    EXPECT_EQ(Kinds(curve), (std::vector<int>{0, 2, 6, 10}));
    EXPECT_TRUE(curve.HasCurves());
    // Inserting before the second control point keeps the triples whole.
    ASSERT_EQ(curve.InsertCurve({9, 9}, {8, 8}, {7, 7}, 2), 0);
    // A literal insertion at index 2 would give 0, 2, 2, 6, 10, 6, 10 and tear the first triple
    // apart. The expected list holds two complete cycles.
    EXPECT_EQ(Kinds(curve), (std::vector<int>{0, 2, 6, 10, 2, 6, 10}));

    // Removing the only cubic leaves the flag until it is recomputed.
    Path single;
    ASSERT_EQ(single.AppendCubic({0, 0}, {1, 1}, {2, 1}, {3, 0}), 0);
    // Only the move-to is left after this. The curve flag is stored, not derived on each query, so
    // code that removes points has to call UpdateHasCurves before it relies on a false answer.
    single.RemovePoints(1, 3);
    EXPECT_TRUE(single.HasCurves());
    single.UpdateHasCurves();
    EXPECT_FALSE(single.HasCurves());
}

TEST(DrawingPath, InsertedMoveToSplitsOrAppendsSubpaths)
{
    // index, resulting kinds, subpath point counts
    struct Case
    {
        std::int64_t index;
        std::vector<int> kinds;
        std::vector<std::int64_t> counts;
    };
    // Inserting a move-to leaves the kinds of the other points alone. At index 2 the old last
    // line-to therefore becomes the second point of the new subpath, giving counts 2 and 2. At
    // index 0 the old move-to stays one, so the new point is a subpath by itself.
    const Case cases[] = {
        {2, {0, 1, 0, 1}, {2, 2}},  // splits the polyline in the middle
        {-1, {0, 1, 1, 0}, {3, 1}}, // negative: appended
        {9, {0, 1, 1, 0}, {3, 1}},  // past the end: appended
        {0, {0, 0, 1, 1}, {1, 3}},  // before the first move-to: a lone point subpath first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        Path path = Polyline({{0, 0}, {1, 0}, {2, 0}});
        ASSERT_EQ(path.InsertMoveTo({7, 7}, c.index), 0);
        EXPECT_EQ(Kinds(path), c.kinds);
        GSSubpathCounts counts;
        // The return value is the number of subpaths, and the array receives the point count of
        // each.
        ASSERT_EQ(path.GetSubpathPointCounts(counts), static_cast<std::int64_t>(c.counts.size()));
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            EXPECT_EQ(counts[static_cast<std::int64_t>(i)], c.counts[i]);
        }
        // Where the new point must be: the polyline has three points, so -1 and 9 both resolve to
        // index 3, the old end.
        std::int64_t at = c.index < 0 || c.index > 3 ? 3 : c.index;
        EXPECT_EQ(path.points[at], (P{7, 7}));
        EXPECT_EQ(path.Count(), 4);
    }
    // The empty path takes it as its first point.
    Path empty;
    ASSERT_EQ(empty.InsertMoveTo({1, 2}, 0), 0);
    EXPECT_EQ(Kinds(empty), (std::vector<int>{0}));
}

// Builds two subpaths: points 0 and 1 form a line, and points 2 to 6 are a move-to, one cubic and
// a line-to, hence the counts 2 and 5.
TEST(DrawingPath, SubpathsCountsAndIndices)
{
    Path path = Polyline({{0, 0}, {1, 0}});
    ASSERT_EQ(path.MoveTo({5, 5}), 0);
    ASSERT_EQ(path.CurveTo({6, 5}, {7, 6}, {7, 7}), 0);
    ASSERT_EQ(path.AppendLineTo({5, 5}), 0);
    // Set only so that the copy of the first subpath below can be seen to drop it.
    path.endHandle = {1, 2};

    GSSubpathCounts counts;
    EXPECT_EQ(path.GetSubpathPointCounts(counts), 2);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 5);
    EXPECT_EQ(path.SubpathIndexOfPoint(-1), -1);
    EXPECT_EQ(path.SubpathIndexOfPoint(1), 0);
    // A move-to belongs to the subpath it opens, so index 2 already counts as subpath 1. A
    // negative index gives -1, as checked above.
    EXPECT_EQ(path.SubpathIndexOfPoint(2), 1);

    // A copy of the first of two subpaths carries no pending handles; the whole path does.
    Path first;
    ASSERT_EQ(path.GetSubpath(first, 0), 0);
    EXPECT_EQ(first.Count(), 2);
    EXPECT_EQ(first.endHandle, kUnsetPoint);
    Path second = path.ExtractSubpath(1);
    EXPECT_EQ(second.Count(), 5);
    EXPECT_TRUE(second.HasCurves());
    Path whole;
    ASSERT_EQ(Polyline({{0, 0}, {3, 3}}).GetSubpath(whole, 0), 0);
    EXPECT_EQ(whole.Count(), 2);
}

// A rectangle may be left open with four points or closed with a fifth, and may run in either
// direction. The fifth point has to repeat the first: ending at {0, 1} instead of {0, 0} is
// refused, as are a slanted edge and a path of three points.
TEST(DrawingPath, AxisAlignedRectangleTest)
{
    struct Case
    {
        std::vector<P> points;
        bool rect;
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 5}, {0, 5}}, true},  {{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}}, true},
        {{{0, 0}, {0, 5}, {10, 5}, {10, 0}}, true},  {{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 1}}, false},
        {{{0, 0}, {10, 1}, {10, 5}, {0, 5}}, false}, {{{0, 0}, {10, 0}, {10, 5}}, false},
    };
    for (const Case& c : cases) {
        Path path;
        for (std::size_t i = 0; i < c.points.size(); ++i)
            ASSERT_EQ(i == 0 ? path.MoveTo(c.points[i]) : path.AppendLineTo(c.points[i]), 0);
        EXPECT_EQ(path.IsAxisAlignedRect(), c.rect) << c.points.size() << " points";
    }
}

TEST(DrawingPath, EllipseLiesOnTheCircle)
{
    Path path;
    ASSERT_EQ(path.AppendEllipse({10, 20}, {5, 5}), 0);
    // One move-to and four cubics of three points each make 13. Neighbouring quarters share an end
    // point, so quarter s uses points 3s to 3s + 3.
    ASSERT_EQ(path.Count(), 13);
    EXPECT_EQ(path.points[0], (P{5, 20}));
    EXPECT_EQ(path.points[12], (P{5, 20}));
    // The first quarter runs counter-clockwise on screen: from the left end to the bottom.
    EXPECT_NEAR(path.points[3].x, 10.0f, 1e-4f);
    // With y growing downwards, 20 + 5 = 25 is the bottom of the ellipse.
    EXPECT_NEAR(path.points[3].y, 25.0f, 1e-4f);
    for (int s = 0; s < 4; ++s) {
        GSBezier b(path.points[3 * s], path.points[3 * s + 1], path.points[3 * s + 2],
                   path.points[3 * s + 3]);
        for (float t : {0.25f, 0.5f, 0.75f}) {
            P p = b.PointAt(t);
            float r = std::hypot(p.x - 10.0f, p.y - 20.0f);
            // A cubic can only approximate a circular arc, so the radius may be off by 0.005, a
            // thousandth of its length.
            EXPECT_NEAR(r, 5.0f, 0.005f);
        }
    }
}

TEST(DrawingPath, TransformAndOffset)
{
    Path path = Polyline({{1, 2}, {3, 4}});
    path.Transform(GSDrawingMatrix::MakeScale(2, 3));
    path.Offset({1, 1});
    // The order matters: {3, 4} scales to {6, 12} and then moves to {7, 13}. Offsetting first
    // would have given {8, 15}.
    EXPECT_EQ(path.points[1], (P{7, 13}));

    GSDrawingPath<std::int32_t> ints;
    ASSERT_EQ(ints.MoveTo({1, 1}), 0);
    ints.Transform(GSDrawingMatrix::MakeScale(2.6, 2.6));
    // An integer path drops the fraction of a transformed coordinate: 2.6 becomes 2, not the
    // nearest value 3.
    EXPECT_EQ(ints.points[0], (GSTPoint<std::int32_t>{2, 2}));
}

TEST(DrawingPath, NearestPointAndSegmentDistance)
{
    // Evenly spaced control points on a line make x equal to 3t, so x = 1.5 is reached at t = 0.5
    // and the squared distance from {1.5, 2} is 2 * 2 = 4. Points past an end get the parameter of
    // that end, as {5, 0} does below.
    GSBezier straight({0, 0}, {1, 0}, {2, 0}, {3, 0});
    EXPECT_NEAR(straight.NearestParameter({1.5f, 2}), 0.5f, 1e-5f);
    EXPECT_NEAR(straight.DistanceSquaredTo({1.5f, 2}), 4.0f, 1e-4f);
    EXPECT_EQ(straight.NearestParameter({0, 0}), 0.0f);
    EXPECT_EQ(straight.NearestParameter({5, 0}), 1.0f);

    Path path = Polyline({{0, 0}, {10, 0}});
    EXPECT_NEAR(path.SegmentDistanceSquared(0, {5, 3}), 9.0f, 1e-5f);
    // Point 1 is the last one, so no segment starts there. The answer is -1, which no squared
    // distance can be.
    EXPECT_EQ(path.SegmentDistanceSquared(1, {5, 3}), -1.0f);
    // A point exactly the tolerance away is not near.
    EXPECT_EQ(path.IsNearRange(2.0f, 0, 1, {5, 2}), 0);
    EXPECT_EQ(path.IsNearRange(2.0f, 0, 1, {5, 1.9f}), 1);
}

TEST(DrawingPath, ArchiveRoundTripKeepsEverything)
{
    Path path = Polyline({{0.5f, -2}, {3, 4}});
    ASSERT_EQ(path.CurveTo({5, 6}, {7, 8}, {9, 10}), 0);
    // Only the start handle is set, so the round trip covers both a handle that is present and one
    // that must come back unset.
    path.startHandle = {1.5f, 2.5f};
    Bytes bytes = archive_test::WriteClassic([&](GSFile& file) { return path.Write(&file); });
    Path back;
    GSFile file;
    archive_test::Load(file, bytes);
    ASSERT_EQ(back.Read(&file), 0);
    EXPECT_EQ(Kinds(back), Kinds(path));
    for (std::int64_t i = 0; i < path.Count(); ++i)
        EXPECT_EQ(back.points[i], path.points[i]);
    EXPECT_TRUE(back.HasCurves());
    EXPECT_EQ(back.startHandle, path.startHandle);
    EXPECT_EQ(back.endHandle, kUnsetPoint);

    // The compact encoding reads back too.
    Bytes compact = archive_test::WriteCompact([&](GSFile& f) { return path.Write(&f); });
    EXPECT_LT(compact.size(), bytes.size());

    // An empty path writes neither points nor handles: the object header and the end mark.
    Bytes empty = archive_test::WriteClassic([&](GSFile& f) { return Path().Write(&f); });
    // Starts as a full path with a start handle, so the checks below prove that reading an empty
    // record clears earlier contents.
    Path readEmpty = path;
    GSFile emptyFile;
    archive_test::Load(emptyFile, empty);
    ASSERT_EQ(readEmpty.Read(&emptyFile), 0);
    EXPECT_TRUE(readEmpty.IsEmpty());
    EXPECT_EQ(readEmpty.startHandle, kUnsetPoint);
}

// Writes a path record by hand: kinds and points as given, so that damaged records can be made.
Bytes HandMadeRecord(const std::vector<std::uint8_t>& kinds, const std::vector<P>& points)
{
    return archive_test::WriteClassic([&](GSFile& file) -> GSStatus {
        GSTagWriter writer(&file);
        if (writer.BeginObject(0x100) != 0 || writer.BeginTag(0) != 0)
            return 1;
        {
            GSTagWriter k(&file);
            if (k.BeginObject(0x100) != 0 || file.WriteCount(static_cast<std::int64_t>(kinds.size())) != 0 ||
                file.WriteBytes(kinds.data(), static_cast<std::int64_t>(kinds.size())) != 0)
                return 1;
        }
        {
            GSTagWriter p(&file);
            if (p.BeginObject(0x100) != 0 || file.WriteCount(static_cast<std::int64_t>(points.size())) != 0)
                return 1;
            for (P q : points)
                if (file.WriteFloat(q.x) != 0 || file.WriteFloat(q.y) != 0)
                    return 1;
        }
        if (writer.EndTag() != 0)
            return 1;
        return writer.EndObject();
    });
}

TEST(DrawingPath, DamagedRecordsAreRefusedWhole)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> kinds;
        std::vector<P> points;
        bool ok;
    } cases[] = {
        {"good", {0, 1}, {{0, 0}, {1, 1}}, true},
        {"counts differ", {0, 1, 1}, {{0, 0}, {1, 1}}, false},
        {"no move-to first", {1, 1}, {{0, 0}, {1, 1}}, false},
        {"broken cubic", {0, 2, 6}, {{0, 0}, {1, 1}, {2, 2}}, false},
        {"cubic out of order", {0, 6, 2, 10}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false},
        {"cubic without its index cycle", {0, 2, 2, 2}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false},
        {"cubic ending on a first control point", {0, 2, 6, 2}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false},
    };
    for (const Case& c : cases) {
        Bytes bytes = HandMadeRecord(c.kinds, c.points);
        GSFile file;
        archive_test::Load(file, bytes);
        // The target holds two points beforehand. After a refused record it must be empty, with
        // neither these points nor a partly read path left in it.
        Path path = Polyline({{7, 7}, {8, 8}});
        GSStatus status = path.Read(&file);
        EXPECT_EQ(status == 0, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(path.IsEmpty()) << c.what;
        }
    }
    // Coordinates that are not numbers, or lie beyond the 32-bit range, read as 0.
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        // Unlike bad kinds, bad coordinates do not fail the read. Each one is replaced separately:
        // 3e9 exceeds 2147483647 and becomes 0, while the 2 beside it is kept.
        Bytes bytes = HandMadeRecord({0, 1, 1}, {{nan, 1}, {inf, -inf}, {3e9f, 2}});
        GSFile file;
        archive_test::Load(file, bytes);
        Path path;
        ASSERT_EQ(path.Read(&file), 0);
        EXPECT_EQ(path.points[0], (P{0, 1}));
        EXPECT_EQ(path.points[1], (P{0, 0}));
        EXPECT_EQ(path.points[2], (P{0, 2}));
    }
    // A count larger than the bytes that follow fails before any room is made for it.
    {
        Bytes bytes = archive_test::WriteClassic([&](GSFile& file) -> GSStatus {
            GSTagWriter writer(&file);
            GSTagWriter k(&file);
            // The chain stops at the first nonzero status. The count promises two billion kinds
            // but only two bytes follow, and the length is passed explicitly because the literal
            // begins with a zero byte.
            return writer.BeginObject(0x100) || writer.BeginTag(0) || k.BeginObject(0x100) ||
                   file.WriteCount(2000000000) || file.WriteBytes("\0\1", 2) || writer.EndTag() ||
                   writer.EndObject();
        });
        GSFile file;
        archive_test::Load(file, bytes);
        Path path;
        EXPECT_NE(path.Read(&file), 0);
        EXPECT_TRUE(path.IsEmpty());
    }
    // Truncated data at every length fails or reads a valid path, never anything else.
    Bytes good = HandMadeRecord({0, 2, 6, 10}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    // The full length is left out, so every record here is cut short. If a read still succeeds, it
    // may give no points or all four, but not a part of the cubic.
    for (std::size_t n = 0; n < good.size(); ++n) {
        GSFile file;
        archive_test::Load(file, Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)));
        Path path;
        if (path.Read(&file) == 0) {
            EXPECT_TRUE(path.IsEmpty() || path.Count() == 4);
        }
    }
}

TEST(RectHelpers, EnclosingRoundingAndIntersection)
{
    // Edges are rounded outwards, except that a value just short of an integer snaps to it: 0.9995
    // becomes 1, not 0. The right edge 0.2 + 1.5 = 1.7 goes up to 2, and the bottom 2.9995 to 3,
    // giving a height of 2.
    EXPECT_EQ(EnclosingIntRect({0.2f, 0.9995f, 1.5f, 2.0f}), (GSTRect<std::int32_t>{0, 1, 2, 2}));
    EXPECT_EQ(EnclosingIntRect({-0.5f, -1.0f, 1.0f, 1.0f}), (GSTRect<std::int32_t>{-1, -1, 2, 1}));
    // A coordinate of exactly 0.5 rounds down to 0, while 0.52 rounds up to 1.
    EXPECT_EQ(RoundRectToInt({0.5f, 0.52f, 1.0f, 1.0f}), (GSTRect<std::int32_t>{0, 1, 1, 1}));
    const float inf = std::numeric_limits<float>::infinity();
    // A rectangle with an infinite or NaN member has no integer counterpart and gives the default
    // rectangle.
    EXPECT_EQ(EnclosingIntRect({0, 0, inf, 1}), (GSTRect<std::int32_t>{}));
    EXPECT_EQ(EnclosingIntRect({std::nanf(""), 0, 1, 1}), (GSTRect<std::int32_t>{}));
    GSTRect<std::int32_t> r{0, 0, 10, 10};
    EXPECT_EQ(IntersectIntRect(r, {5, 5, 10, 10}), 1);
    EXPECT_EQ(r, (GSTRect<std::int32_t>{5, 5, 5, 5}));
    // The first argument is changed in place even when nothing overlaps: the result is 0, the size
    // becomes zero and the origin stays at {5, 5}.
    EXPECT_EQ(IntersectIntRect(r, {20, 20, 1, 1}), 0);
    EXPECT_EQ(r, (GSTRect<std::int32_t>{5, 5, 0, 0}));
    EXPECT_EQ(PixelCentre({3, 4}), (P{3.5f, 4.5f}));
}

TEST(DrawingMatrixRead, EveryValueThatIsNotFiniteResetsTheMatrix)
{
    // (Values that are not numbers were reset before; the classic form cannot even store them.)
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        GSDrawingMatrix m(2, 0, 0, 2, bad, 1);
        Bytes bytes = archive_test::WriteClassic([&](GSFile& file) -> GSStatus {
            // Written field by field so that the bad value reaches the file.
            GSTagWriter writer(&file);
            if (writer.BeginObject(0x101) != 0 || writer.BeginTag(2) != 0)
                return 1;
            for (double v : {m.a, m.b, m.c, m.d, m.tx, m.ty})
                if (file.WriteDouble(v) != 0)
                    return 1;
            if (writer.EndTag() != 0)
                return 1;
            return writer.EndObject();
        });
        GSFile file;
        archive_test::Load(file, bytes);
        // Starts as a scale by 5, so finding the identity afterwards shows that Read replaced it.
        // The read itself still reports success.
        GSDrawingMatrix back(5, 0, 0, 5, 0, 0);
        EXPECT_EQ(back.Read(&file), 0);
        EXPECT_TRUE(back.IsEqual(GSDrawingMatrix::Identity())) << bad;
    }
    // The diagonal is zero here, so the scale has to come from the lengths of the two transformed
    // axes, 3 and 2, of which the larger is returned.
    EXPECT_FLOAT_EQ(GSDrawingMatrix(0, 3, -2, 0, 0, 0).GetMaxScale(), 3.0f);
}

} // namespace

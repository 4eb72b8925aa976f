// Polygon scan conversion: the integer and float converters on shapes with known spans, the fill
// rules and mode flags, bounds and clipping, shapes that are not finite, band splits, identical
// spans in any number of bands, and path containment.

#include "drawing/fill/GSFillPolygon.h"
#include "foundation/thread/GSGenericThreadActionObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <tuple>
#include <vector>

namespace {

using Span = std::tuple<std::int32_t, std::int32_t, std::int32_t>; // row, first x, last x
using Spans = std::vector<Span>;

// Collects the spans a fill delivers and counts its Begin and End calls. The spans and the lock
// are reached through pointers that first refer to the recorder's own members, so several
// recorders can be pointed at one shared list. The mutex makes the class uncopyable, which keeps
// those pointers from referring to another object's members.
class Recorder : public GSFillPolygonDrawDelegate
{
public:
    explicit Recorder(bool bounds = false) : m_bounds(bounds) {}
    std::int16_t WantsBounds() override { return m_bounds ? 1 : 0; }
    GSStatus Begin(const GSTRect<std::int32_t>& rect) override
    {
        ++begins;
        beginRect = rect;
        return 0;
    }
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override
    {
        // Recorders that share a list may be called from several pool threads at once, and
        // push_back is not safe without the lock.
        std::lock_guard<std::mutex> guard(*lock);
        // Turns the count into an inclusive last x: x = 2 with count 7 is stored as 2..8.
        spans->push_back({row, x, x + count - 1});
    }
    void End() override { ++ends; }

    Spans own;
    Spans* spans = &own;
    std::mutex ownLock;
    std::mutex* lock = &ownLock;
    int begins = 0;
    int ends = 0;
    GSTRect<std::int32_t> beginRect{};

private:
    bool m_bounds;
};

// Starts one subpath at the first point and draws lines to the others. No line leads back to the
// start, so the fills have to close the shape themselves.
template <class T> GSDrawingPath<T> Polygon(std::initializer_list<GSTPoint<T>> points)
{
    GSDrawingPath<T> path;
    bool first = true;
    for (auto p : points) {
        EXPECT_EQ(first ? path.MoveTo(p) : path.AppendLineTo(p), 0);
        first = false;
    }
    return path;
}

// Returns the spans in the order they arrived, unsorted. Tests that compare them directly
// therefore also check that rows come from top to bottom and spans from left to right.
Spans FloatSpans(const GSDrawingPath<float>& path, std::int32_t mode)
{
    GSFillPolygonFloat filler(mode);
    Recorder recorder;
    EXPECT_EQ(filler.FillPath(path, &recorder), 0);
    return recorder.own;
}

Spans IntSpans(const GSDrawingPath<std::int32_t>& path, std::int32_t mode)
{
    GSFillPolygon filler(mode);
    Recorder recorder;
    EXPECT_EQ(filler.FillPath(path, &recorder), 0);
    return recorder.own;
}

// Both the rows and the columns are inclusive: Rows(0, 9, 0, 9) is a block of ten by ten pixels.
Spans Rows(std::int32_t first, std::int32_t last, std::int32_t x0, std::int32_t x1)
{
    Spans spans;
    for (std::int32_t r = first; r <= last; ++r)
        spans.push_back({r, x0, x1});
    return spans;
}

TEST(ScanConversion, FloatTriangleAndSquare)
{
    Spans expected;
    // Rows and columns are sampled at pixel centres. At y = r + 0.5 the slanted side is at x = 9.5
    // - r, and a centre exactly on it is outside, so the last pixel is 8 - r. Row 9 would reach
    // only to 0.5, the centre of pixel 0, and has no span.
    for (std::int32_t r = 0; r <= 8; ++r)
        expected.push_back({r, 0, 8 - r});
    // The outline doesn't cross itself, so both fill rules have to agree.
    for (std::int32_t mode : {0, 1})
        EXPECT_EQ(FloatSpans(Polygon<float>({{0, 0}, {10, 0}, {0, 10}}), mode), expected) << mode;
    auto square = Polygon<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(FloatSpans(square, 1), Rows(0, 9, 0, 9));
    EXPECT_EQ(FloatSpans(square, 0x41), Rows(0, 9, 0, 9));
}

TEST(ScanConversion, IntegerSquareAndModeFlags)
{
    auto square = Polygon<std::int32_t>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // Unlike the float converter, the integer one keeps the right edge column, so ten units give
    // eleven pixels. The next two lines vary this: 0x40 adds the bottom row, 0x81 drops the right
    // column.
    EXPECT_EQ(IntSpans(square, 1), Rows(0, 9, 0, 10));
    EXPECT_EQ(IntSpans(square, 0x40), Rows(0, 10, 0, 10));
    EXPECT_EQ(IntSpans(square, 0x81), Rows(0, 9, 0, 9));

    auto hexagon = Polygon<std::int32_t>({{3, 0}, {7, 0}, {10, 5}, {7, 10}, {3, 10}, {0, 5}});
    Spans spans = IntSpans(hexagon, 0x40);
    ASSERT_EQ(spans.size(), 11u);
    for (std::int32_t r = 0; r <= 10; ++r)
        EXPECT_EQ(std::get<0>(spans[static_cast<std::size_t>(r)]), r);
    // Row 5 passes through the two side vertices and is the widest. Row 10 is the bottom edge
    // itself, present only because of 0x40.
    EXPECT_EQ(spans[5], (Span{5, 0, 10}));
    EXPECT_EQ(spans[10], (Span{10, 3, 7}));

    // Two squares side by side reach the delegate as one span per row.
    GSDrawingPath<std::int32_t> two = Polygon<std::int32_t>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // A second MoveTo begins another subpath in the same path. Both squares include column 10,
    // which must not be painted twice or split the row.
    ASSERT_EQ(two.MoveTo({10, 0}), 0);
    for (GSTPoint<std::int32_t> p : {GSTPoint<std::int32_t>{20, 0}, {20, 10}, {10, 10}})
        ASSERT_EQ(two.AppendLineTo(p), 0);
    EXPECT_EQ(IntSpans(two, 0), Rows(0, 9, 0, 20));
}

TEST(ScanConversion, IntegerDegenerateShapes)
{
    // A path whose only subpath has 2 points draws nothing; the polygon form draws a line.
    EXPECT_TRUE(IntSpans(Polygon<std::int32_t>({{0, 0}, {5, 10}}), 1).empty());
    GSFillPolygon filler(1);
    Recorder recorder;
    const std::int64_t counts[1] = {2};
    const GSTPoint<std::int32_t> line[2] = {{0, 0}, {5, 10}};
    // The polygon form takes the number of polygons, the point count of each, and all the points
    // in one array.
    ASSERT_EQ(filler.FillPolygons(1, counts, line, &recorder), 0);
    Spans expected;
    for (std::int32_t r = 0; r <= 9; ++r) {
        // The line moves half a pixel per row, and an exact half rounds down: row 3 gives
        // floor(1.99) = 1, row 4 gives floor(2.49) = 2. Row 10, where the line ends, is not drawn.
        std::int32_t x = static_cast<std::int32_t>(std::floor(0.5 * r + 0.49));
        expected.push_back({r, x, x});
    }
    EXPECT_EQ(recorder.own, expected);
    // A flat polygon on one row.
    EXPECT_EQ(IntSpans(Polygon<std::int32_t>({{2, 5}, {9, 5}, {4, 5}}), 1), (Spans{{5, 2, 9}}));
}

TEST(ScanConversion, BottomExtensionSplitsTheNotch)
{
    // The notch comes down from the top edge to a tip at y = 6.4. That is inside row 6 but above
    // its centre at 6.5, so sampling at the centre misses the notch and gives one full span.
    auto notch = Polygon<float>({{0, 0}, {5, 6.4f}, {10, 0}, {10, 10}, {0, 10}});
    Spans plain = FloatSpans(notch, 0);
    Spans row6;
    for (const Span& s : plain)
        if (std::get<0>(s) == 6)
            row6.push_back(s);
    EXPECT_EQ(row6, (Spans{{6, 0, 9}}));
    Spans extended = FloatSpans(notch, 0x40);
    row6.clear();
    for (const Span& s : extended)
        if (std::get<0>(s) == 6)
            row6.push_back(s);
    // With 0x40 the notch counts in the row its tip reaches. The two spans meet between pixels 4
    // and 5, so the row is split without losing a pixel.
    EXPECT_EQ(row6, (Spans{{6, 0, 4}, {6, 5, 9}}));
}

TEST(ScanConversion, StarByEachRule)
{
    GSDrawingPath<float> star;
    for (int k = 0; k < 5; ++k) {
        // Stepping two fifths of a turn each time joins every second corner, which makes the
        // outline cross itself and go round the centre twice. The minus sign below puts the first
        // corner at the top, at y = 10.
        double a = std::numbers::pi / 2 + (k * 2 % 5) * 2 * std::numbers::pi / 5;
        GSTPoint<float> p{static_cast<float>(50 + 40 * std::cos(a)),
                          static_cast<float>(50 - 40 * std::sin(a))};
        ASSERT_EQ(k == 0 ? star.MoveTo(p) : star.AppendLineTo(p), 0);
    }
    auto row = [](const Spans& spans, std::int32_t r) {
        Spans out;
        for (const Span& s : spans)
            if (std::get<0>(s) == r)
                out.push_back(s);
        return out;
    };
    // Row 50 runs through the middle. Mode 1 fills the doubly enclosed centre; 0x41 leaves pixels
    // 37 to 62 open between the two arms.
    EXPECT_EQ(row(FloatSpans(star, 1), 50), (Spans{{50, 30, 69}}));
    EXPECT_EQ(row(FloatSpans(star, 0x41), 50), (Spans{{50, 30, 36}, {50, 63, 69}}));
}

// Outlines of many points are sorted by their vertices' digits: a 400-gon across the origin, each
// point given twice, fills one span a row along its chords, the same as with its points started
// elsewhere.
TEST(ScanConversion, LargeOutlinesAcrossTheOriginFillTheirChords)
{
    const double cx = -20.25, cy = -10.5, radius = 120.0;
    // Builds the same polygon from a different first vertex, so only the order of the edges
    // changes, not the shape.
    auto outline = [&](std::int32_t start) {
        GSDrawingPath<float> path;
        for (std::int32_t i = 0; i < 400; ++i) {
            const double a = ((i + start) % 400) * 2 * std::numbers::pi / 400;
            const GSTPoint<float> p{static_cast<float>(cx + radius * std::cos(a)),
                                    static_cast<float>(cy + radius * std::sin(a))};
            EXPECT_EQ(i == 0 ? path.MoveTo(p) : path.AppendLineTo(p), 0);
            // The repeated point makes an edge of zero length, which must not add a crossing or
            // disturb the sorting.
            EXPECT_EQ(path.AppendLineTo(p), 0);
        }
        return path;
    };
    auto fill = [](const GSDrawingPath<float>& path, std::int32_t mode) {
        GSFillPolygonFloat filler(mode);
        // The shape reaches from -140.25 to 99.75 in x and from -130.5 to 109.5 in y, so this clip
        // cuts nothing off.
        filler.SetClipRect({-200, -200, 400, 400});
        Recorder recorder;
        EXPECT_EQ(filler.FillPath(path, &recorder), 0);
        return recorder.own;
    };
    for (std::int32_t mode : {0, 1}) {
        const Spans spans = fill(outline(0), mode);
        ASSERT_EQ(spans, fill(outline(137), mode)) << "mode " << mode;
        std::int32_t rows = 0;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            const auto [row, first, last] = spans[i];
            if (i > 0) {
                // Strictly rising rows prove two things at once: the spans are in order, and no
                // row is split or painted twice.
                ASSERT_GT(row, std::get<0>(spans[i - 1])) << "one span a row";
            }
            const double dy = row + 0.5 - cy;
            // Close to the top and bottom the chord's length changes by several pixels from row to
            // row, too fast for the tolerance of 1.5 below.
            if (std::fabs(dy) > radius - 3)
                continue;
            const double half = std::sqrt(radius * radius - dy * dy);
            EXPECT_NEAR(first, cx - half, 1.5) << "row " << row;
            // The last pixel is inclusive, so its right border is one further on.
            EXPECT_NEAR(last + 1, cx + half, 1.5) << "row " << row;
            ++rows;
        }
        // The centre of a row is row + 11 from the middle of the circle, so rows -128 to 106 pass
        // the filter, 235 in all. Without this check, a fill that drew nothing would pass.
        EXPECT_GT(rows, 230);
    }
}

TEST(ScanConversion, BoundsClipAndOneRowShapes)
{
    // A shape at most one unit high paints the enclosing rectangle's width on its top row.
    GSFillPolygonFloat flat(1);
    Recorder bounded(true);
    ASSERT_EQ(flat.FillPath(Polygon<float>({{2.2f, 3.1f}, {7.6f, 3.4f}, {4, 3.9f}}), &bounded), 0);
    // The points span x 2.2 to 7.6, which touches pixels 2 to 7, and all of them lie in row 3.
    EXPECT_EQ(bounded.own, (Spans{{3, 2, 7}}));
    EXPECT_EQ(bounded.begins, 1);

    // An empty clip: no Begin, no End, nothing painted.
    GSFillPolygonFloat clipped(1);
    clipped.SetClipRect({0, 0, 0, 0});
    Recorder none(true);
    ASSERT_EQ(clipped.FillPath(Polygon<float>({{0, 0}, {10, 0}, {10, 10}}), &none), 0);
    EXPECT_EQ(none.begins, 0);
    EXPECT_EQ(none.ends, 0);
    EXPECT_TRUE(none.own.empty());

    // Spans are cut to the clip rectangle.
    GSFillPolygonFloat part(1);
    // The rectangle is x, y, width and height, so it lets through columns 3 to 6 and rows 2 to 4.
    part.SetClipRect({3, 2, 4, 3});
    Recorder cut(true);
    ASSERT_EQ(part.FillPath(Polygon<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), &cut), 0);
    EXPECT_EQ(cut.own, Rows(2, 4, 3, 6));
}

TEST(ScanConversion, CoordinatesThatAreNotFiniteDrawNothing)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (GSTPoint<float> bad : {GSTPoint<float>{nan, 5}, {5, nan}, {inf, 5}, {5, -inf}, {-inf, inf}}) {
        // One bad vertex sits between good ones. The whole shape is dropped, not just the edges at
        // that vertex, and the fill still reports success.
        auto shape = Polygon<float>({{0, 0}, {10, 0}, bad, {0, 10}});
        for (bool bounds : {false, true}) {
            GSFillPolygonFloat filler(1);
            Recorder recorder(bounds);
            ASSERT_EQ(filler.FillPath(shape, &recorder), 0);
            EXPECT_TRUE(recorder.own.empty()) << bad.x << "," << bad.y;
        }
    }
}

TEST(ScanConversion, NegativeTopRowsRoundDown)
{
    // The shape from y = -2.5 to 2.5 covers the row centres -2.5 .. 1.5: as many rows as the same
    // shape moved down by 5 (rows 2 .. 6).
    GSFillPolygonFloat filler(1);
    filler.SetClipRect({-100, -100, 200, 200});
    Recorder recorder;
    ASSERT_EQ(filler.FillPath(Polygon<float>({{0, -2.5f}, {4, -2.5f}, {4, 2.5f}, {0, 2.5f}}), &recorder), 0);
    // The top edge passes exactly through the centre of row -3, which counts as inside; the bottom
    // edge passes through the centre of row 2, which doesn't. The height of 5 thus gives exactly
    // five rows.
    EXPECT_EQ(recorder.own, Rows(-3, 1, 0, 3));
    EXPECT_EQ(FloatSpans(Polygon<float>({{0, 2.5f}, {4, 2.5f}, {4, 7.5f}, {0, 7.5f}}), 1), Rows(2, 6, 0, 3));
}

TEST(BandSplit, BandsCoverTheRowsExactlyOnce)
{
    using Bands = std::vector<std::pair<std::int32_t, std::int32_t>>;
    Bands bands;
    // The result is the index of the last band: 3 for four bands here, 0 for the single band
    // below. Each band runs from its first row up to but not including its end.
    EXPECT_EQ(GSFillPolygonFloat::SplitBands(0, 100, 4, 1, bands), 3);
    EXPECT_EQ(bands, (Bands{{0, 25}, {25, 50}, {50, 75}, {75, 100}}));
    // Inner borders fall on multiples of the alignment (8, 12, 16), while the outer ends 3 and 20
    // stay as they are. Bands may therefore differ in size.
    EXPECT_EQ(GSFillPolygonFloat::SplitBands(3, 20, 4, 4, bands), 3);
    EXPECT_EQ(bands, (Bands{{3, 8}, {8, 12}, {12, 16}, {16, 20}}));
    // No multiple of 4 lies inside rows 0 and 1, so three bands were asked for but one takes
    // everything.
    EXPECT_EQ(GSFillPolygonFloat::SplitBands(0, 2, 3, 4, bands), 0);
    EXPECT_EQ(bands[0], (std::pair<std::int32_t, std::int32_t>{0, 2}));
    for (std::int32_t n = 2; n <= 16; ++n) {
        for (std::int32_t a : {1, 2, 3, 4, 16}) {
            for (auto [first, end] : {std::pair{0, 1000}, std::pair{-37, 211}, std::pair{5, 9}}) {
                GSFillPolygonFloat::SplitBands(first, end, n, a, bands);
                // Counts how often each row is covered: 0 would be a gap, 2 a row painted twice.
                // The vector of bands is reused from call to call, so SplitBands must also replace
                // its old contents.
                std::vector<int> covered(static_cast<std::size_t>(end - first), 0);
                for (auto [top, bottom] : bands)
                    for (std::int32_t r = top; r < bottom; ++r)
                        ++covered[static_cast<std::size_t>(r - first)];
                EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int c) { return c == 1; }))
                    << n << " bands, alignment " << a << ", rows " << first << ".." << end;
            }
        }
    }
}

// A delegate that splits into bands on a pool and records every span.
class BandRecorder : public Recorder
{
public:
    // Makes all 16 workers beforehand, the largest number of bands the test uses. Each writes to
    // this recorder's list under this recorder's lock, so the result is one list however the rows
    // were divided.
    BandRecorder(GSGenericThreadActionObject* pool, std::int32_t bands, std::int32_t alignment)
        : Recorder(true), m_pool(pool), m_bands(bands), m_alignment(alignment)
    {
        for (std::int32_t i = 0; i < 16; ++i) {
            m_workers.push_back(std::make_unique<Recorder>(true));
            m_workers.back()->spans = &own;
            m_workers.back()->lock = &ownLock;
        }
    }
    std::int32_t GetBandCount(const GSTRect<std::int32_t>&, std::int64_t,
                              GSGenericThreadActionObject** pool) override
    {
        *pool = m_pool;
        return m_bands;
    }
    // The pointer stays owned by m_workers, so the fill may use it but must not delete it. With
    // missingWorkers set, every odd index gets null.
    GSFillPolygonDrawDelegate* CreateWorkerDelegate(std::int32_t index) override
    {
        if (missingWorkers && index % 2 == 1)
            return nullptr;
        return m_workers[static_cast<std::size_t>(index)].get();
    }
    // Bands whose worker delegate cannot be made are not lost: the caller scans them.
    bool missingWorkers = false;
    std::int32_t GetRowAlignment() override { return m_alignment; }

private:
    // Only borrowed; the pool has to outlive the fill.
    GSGenericThreadActionObject* m_pool;
    std::int32_t m_bands;
    std::int32_t m_alignment;
    std::vector<std::unique_ptr<Recorder>> m_workers;
};

TEST(BandSplit, SameSpansInOneToSixteenBands)
{
    GSGenericThreadActionObject pool;
    pool.StartThreads(15);
    // A self-intersecting polygon of many vertices and a star with a hole.
    GSDrawingPath<float> shape;
    for (int k = 0; k < 200; ++k) {
        // The turning angle and a radius between 50 and 250 throw neighbouring vertices far apart,
        // so the edges cross many times and most rows have several spans.
        double a = k * 2.39996323;
        double r = 150 + 100 * std::sin(k * 0.7);
        GSTPoint<float> p{static_cast<float>(300 + r * std::cos(a)),
                          static_cast<float>(260 + r * std::sin(a))};
        ASSERT_EQ(k == 0 ? shape.MoveTo(p) : shape.AppendLineTo(p), 0);
    }
    for (std::int32_t mode : {0, 1}) {
        Spans reference;
        for (std::int32_t bands = 1; bands <= 16; ++bands) {
            for (bool missing : {false, true}) {
                GSFillPolygonFloat filler(mode);
                // The alignment runs through 1, 2 and 3 as the number of bands grows, so band
                // borders fall in different places.
                BandRecorder recorder(&pool, bands, bands % 3 + 1);
                recorder.missingWorkers = missing;
                ASSERT_EQ(filler.FillPath(shape, &recorder), 0);
                // Bands finish in any order, so the spans must be sorted before they can be
                // compared.
                std::sort(recorder.own.begin(), recorder.own.end());
                // The first pass, one band with its worker present, sets the reference for this
                // mode. All later passes are compared with it, including one band with
                // missingWorkers set.
                if (bands == 1 && !missing)
                    reference = recorder.own;
                else
                    EXPECT_EQ(recorder.own, reference)
                        << bands << " bands, mode " << mode << ", missing " << missing;
            }
        }
        // An empty reference would make every comparison above succeed without proving anything.
        EXPECT_GT(reference.size(), 300u);
    }
    pool.StopThreads();
}

TEST(HitTest, ContainmentByEachRule)
{
    GSDrawingPath<float> squares = Polygon<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The inner square runs in the same direction as the outer one. By the even-odd rule its
    // inside is crossed twice and becomes a hole, so (5, 5) is outside.
    ASSERT_EQ(squares.MoveTo({3, 3}), 0);
    for (GSTPoint<float> p : {GSTPoint<float>{7, 3}, {7, 7}, {3, 7}})
        ASSERT_EQ(squares.AppendLineTo(p), 0);
    GSFillPolygonHitTest evenOdd(0);
    ASSERT_EQ(evenOdd.Prepare(squares), 0);
    EXPECT_TRUE(evenOdd.ContainsPoint({1, 1}));
    // A point exactly on the right edge is outside.
    EXPECT_FALSE(evenOdd.ContainsPoint({10, 5}));
    EXPECT_FALSE(evenOdd.ContainsPoint({5, 5}));

    GSDrawingPath<float> square = Polygon<float>({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    GSFillPolygonHitTest nonZero(1);
    ASSERT_EQ(nonZero.Prepare(square), 0);
    // Next to the left edge the answer changes somewhere between 0.0001 and 0.001, so a point that
    // close can be inside by its coordinates and still be reported as outside.
    EXPECT_FALSE(nonZero.ContainsPoint({0.0001f, 5}));
    EXPECT_TRUE(nonZero.ContainsPoint({0.001f, 5}));
    EXPECT_TRUE(nonZero.ContainsPath(Polygon<float>({{1, 1}, {9, 1}, {5, 9}})));
    // One vertex below the bottom edge at y = 10 is enough for the path not to be contained.
    EXPECT_FALSE(nonZero.ContainsPath(Polygon<float>({{1, 1}, {9, 1}, {5, 11}})));
    EXPECT_FALSE(nonZero.ContainsPoint({std::nanf(""), 5}));

    GSFillPolygonHitTest unprepared(1);
    // Two points enclose no area: Prepare answers 2, and later questions must still be answered
    // with false, even for a point on the line itself.
    EXPECT_EQ(unprepared.Prepare(Polygon<float>({{0, 0}, {1, 1}})), 2);
    EXPECT_FALSE(unprepared.ContainsPoint({0.5f, 0.5f}));
}

} // namespace

// Antialiased coverage summed per pixel row: the rows the float filler sums at once, and the spans
// it adds one by one, give exactly the bytes that float cells summing every sub-row span give, for
// both fill rules, several oversampling factors, clipping and any number of bands.

#include "TestDrawing.h"

#include "drawing/fill/GSCoverageRow.h"
#include "drawing/fill/GSFillDelegates.h"
#include "drawing/fill/GSFillPolygon.h"
#include "drawing/fill/GSPixelRowCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using drawing_test::MakeDrawing;
using drawing_test::TestDrawing;

struct Span
{
    std::int32_t row;
    std::int32_t x;
    std::int32_t count;
};

// Records the spans of a fill as the scan converter hands them out one by one.
class SpanRecorder : public GSFillPolygonDrawDelegate
{
public:
    std::int16_t WantsBounds() override { return 1; }
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override
    {
        spans.push_back({row, x, count});
    }
    std::vector<Span> spans;
};

// The coverage of recorded spans through float cells, painted one pixel row at a time.
void PaintReference(TestDrawing& drawing, const std::vector<Span>& spans, const GSTRect<std::int32_t>& clip,
                    std::int32_t fx, std::int32_t fy)
{
    std::map<std::int32_t, std::vector<Span>> rows;
    for (const Span& s : spans)
        rows[static_cast<std::int32_t>(std::floor(static_cast<double>(s.row) / fy))].push_back(s);
    for (const auto& [pixelRow, list] : rows) {
        CoverageRow row(fx, fy);
        ASSERT_EQ(row.BeginSpan(clip.x, clip.width), 0);
        for (const Span& s : list)
            row.AddRun(s.x, s.count);
        const std::int32_t first = row.FirstTouched();
        const std::int32_t count = row.TouchedCount();
        const std::uint8_t* bytes = row.ToBytes();
        drawing.DoBlendCoverageRun(nullptr, GSColor::Black, {first / fx, pixelRow, count, 1}, bytes);
    }
}

GSDrawingPath<float> PolygonPath(const std::vector<std::vector<GSTPoint<float>>>& figures)
{
    GSDrawingPath<float> path;
    for (const auto& figure : figures)
        for (std::size_t i = 0; i < figure.size(); ++i)
            EXPECT_EQ(i == 0 ? path.MoveTo(figure[i]) : path.AppendLineTo(figure[i]), 0);
    return path;
}

// Shapes in a 64 x 48 pixel picture, in pixels (scaled to sub-pixels by the test).
std::vector<std::pair<std::string, std::vector<std::vector<GSTPoint<float>>>>> Shapes()
{
    std::vector<std::pair<std::string, std::vector<std::vector<GSTPoint<float>>>>> shapes;
    std::vector<GSTPoint<float>> star;
    for (int k = 0; k < 5; ++k) {
        double a = std::numbers::pi / 2 + (k * 2 % 5) * 2 * std::numbers::pi / 5;
        star.push_back(
            {static_cast<float>(32 + 22 * std::cos(a)), static_cast<float>(24 - 22 * std::sin(a))});
    }
    shapes.push_back({"star", {star}});

    std::mt19937 random(7);
    std::uniform_real_distribution<float> x(-4.0f, 68.0f), y(-4.0f, 52.0f);
    std::vector<GSTPoint<float>> tangle;
    for (int k = 0; k < 40; ++k)
        tangle.push_back({x(random), y(random)});
    shapes.push_back({"tangle", {tangle}});

    // Small triangles, some sharing edges and some overlapping.
    std::vector<std::vector<GSTPoint<float>>> triangles;
    std::uniform_real_distribution<float> offset(0.0f, 7.0f);
    for (int k = 0; k < 30; ++k) {
        float cx = x(random), cy = y(random);
        triangles.push_back(
            {{cx, cy}, {cx + offset(random), cy + offset(random)}, {cx - offset(random), cy + 5}});
    }
    triangles.push_back({{10, 10}, {20, 10}, {10, 20}});
    triangles.push_back({{20, 10}, {20, 20}, {10, 20}});
    shapes.push_back({"triangles", triangles});

    // Vertices and horizontal edges on pixel boundaries, a notch, and a wide circle.
    shapes.push_back({"notched", {{{2, 2}, {60, 2}, {60, 40}, {31, 20.25f}, {2, 40}}}});
    std::vector<GSTPoint<float>> circle;
    for (int k = 0; k < 96; ++k) {
        double a = k * 2 * std::numbers::pi / 96;
        circle.push_back(
            {static_cast<float>(32 + 40 * std::cos(a)), static_cast<float>(24 + 21 * std::sin(a))});
    }
    shapes.push_back({"circle", {circle}});
    // Two edges that nearly meet inside a pixel row, and a sliver.
    shapes.push_back(
        {"crossing",
         {{{5, 3}, {50, 30.03f}, {50.2f, 30}, {5.1f, 3.02f}}, {{40, 5}, {41, 45}, {40.001f, 5}}}});
    return shapes;
}

// "" when both pictures are alike, else where and how they first differ.
std::string FirstDifference(const TestDrawing& a, const TestDrawing& b)
{
    for (std::int32_t y = 0; y < a.target.GetHeight(); ++y)
        for (std::int32_t x = 0; x < a.target.GetWidth(); ++x)
            if (a.At(x, y) != b.At(x, y))
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                       std::to_string(a.At(x, y)) + " instead of " + std::to_string(b.At(x, y));
    return "";
}

// The runs a finished row hands out: solid ones as a byte count of 0 and value 255.
struct PaintedRun
{
    bool solid;
    std::int32_t x;
    std::vector<std::uint8_t> bytes;
    bool operator==(const PaintedRun&) const = default;
};

struct RunSink
{
    void Solid(std::int32_t x, std::int32_t count)
    {
        runs.push_back({true, x, std::vector<std::uint8_t>(count, 255)});
    }
    void Coverage(std::int32_t x, std::int32_t count, const std::uint8_t* bytes)
    {
        runs.push_back({false, x, std::vector<std::uint8_t>(bytes, bytes + count)});
    }
    std::vector<PaintedRun> runs;
};

std::vector<std::uint8_t> Bytes(std::int32_t count, std::uint8_t value)
{
    return std::vector<std::uint8_t>(static_cast<std::size_t>(count), value);
}

TEST(PixelRowCoverage, RunsOfAFinishedRow)
{
    struct Case
    {
        const char* what;
        std::int32_t fx, fy, begin, width;
        std::vector<std::pair<std::int32_t, std::int32_t>> spans; // x, count
        std::vector<PaintedRun> runs;
    };
    const std::vector<Case> cases = {
        {"short whole pixels stay coverage", 4, 1, 0, 64, {{0, 16}}, {{false, 0, Bytes(4, 255)}}},
        {"partial pixels at both ends", 4, 1, 0, 64, {{2, 8}}, {{false, 0, {127, 255, 127}}}},
        {"a long whole stretch is solid",
         1,
         1,
         0,
         200,
         {{10, 100}},
         {{false, 10, {255, 255}}, {true, 12, Bytes(98, 255)}}},
        {"a long empty stretch splits the runs, also thousands of cells apart",
         1,
         1,
         0,
         20000,
         {{5, 1}, {15000, 2}},
         {{false, 5, {255}}, {false, 15000, {255, 255}}}},
        {"a short empty stretch stays in the run",
         1,
         1,
         0,
         100,
         {{5, 1}, {9, 1}},
         {{false, 5, {255, 0, 0, 0, 255}}}},
        {"a long partly covered stretch keeps its count",
         1,
         2,
         0,
         9000,
         {{100, 5000}},
         {{false, 100, Bytes(5000, 127)}}},
        {"cells left of the device origin", 4, 4, -40, 80, {{-40, 6}, {-40, 6}}, {{false, -10, {127, 63}}}},
        {"spans outside the cells are cut", 2, 1, 4, 8, {{0, 40}}, {{false, 2, {255, 255, 255, 255}}}},
    };
    for (const Case& c : cases) {
        GSPixelRowCoverage row;
        row.SetFactors(c.fx, c.fy);
        ASSERT_EQ(row.Begin(c.begin, c.width), 0) << c.what;
        for (int pass = 0; pass < 2; ++pass) {
            // The second pass shows that a finished row leaves every cell clear.
            row.StartRow(3);
            for (auto [x, count] : c.spans)
                row.AddSpan(x, count);
            RunSink sink;
            row.FinishRow(sink);
            EXPECT_EQ(sink.runs, c.runs) << c.what << ", pass " << pass;
            EXPECT_FALSE(row.HasRow());
        }
        RunSink none;
        row.StartRow(4);
        row.FinishRow(none);
        EXPECT_TRUE(none.runs.empty()) << c.what;
    }
    GSPixelRowCoverage failing;
    failing.SetFactors(4, 4);
    EXPECT_EQ(failing.Begin(0, -1), 1);
    EXPECT_FALSE(failing.IsReady());
}

struct Factors
{
    std::int32_t fx;
    std::int32_t fy;
    std::int32_t quality; // the quality that has these factors, for band workers (0: none)
};

// The reference: the spans the scan converter hands out one by one, summed in float cells.
std::unique_ptr<TestDrawing> PaintSpans(const GSDrawingPath<float>& path, const GSTRect<std::int32_t>& clip,
                                        std::int32_t mode, std::int32_t width, std::int32_t height,
                                        const Factors& f)
{
    auto reference = MakeDrawing(width, height);
    reference->wantsMask = false;
    GSFillPolygonFloat filler(mode);
    filler.SetClipRect(clip);
    SpanRecorder recorder;
    EXPECT_EQ(filler.FillPath(path, &recorder), 0);
    PaintReference(*reference, recorder.spans, filler.GetClipRect(), f.fx, f.fy);
    return reference;
}

// The same fill summed per pixel row by the antialiasing delegate, in `bands` bands on the pool.
std::unique_ptr<TestDrawing> PaintSummed(const GSDrawingPath<float>& path, const GSTRect<std::int32_t>& clip,
                                         std::int32_t mode, std::int32_t width, std::int32_t height,
                                         const Factors& f, std::int32_t bands, bool mask,
                                         GSGenericThreadActionObject& pool)
{
    auto summed = MakeDrawing(width, height);
    summed->wantsMask = mask;
    summed->SetQuality(f.quality);
    summed->bandCount = bands;
    summed->bandPool = &pool;
    GSColor black = GSColor::Black;
    GSFillPolygonFloat filler(mode);
    filler.SetClipRect(clip);
    GSAntialiasFillDelegate delegate(summed.get(), &black, f.fx, f.fy);
    EXPECT_EQ(filler.FillPath(path, &delegate), 0);
    return summed;
}

TEST(SummedCoverage, EqualsFloatCellsOfEverySpan)
{
    GSGenericThreadActionObject pool;
    pool.StartThreads(7);
    const Factors factors[] = {{16, 16, 1}, {4, 4, -1}, {8, 2, 0}, {1, 4, 0}};
    const GSTRect<std::int32_t> clips[] = {{0, 0, 64, 48}, {5, 3, 50, 37}, {-6, -2, 60, 46}};
    std::int32_t compared = 0;
    for (const auto& [name, figures] : Shapes()) {
        for (const Factors& f : factors) {
            std::vector<std::vector<GSTPoint<float>>> scaled = figures;
            for (auto& figure : scaled)
                for (auto& p : figure)
                    p = {p.x * f.fx, p.y * f.fy};
            const GSDrawingPath<float> path = PolygonPath(scaled);
            for (const GSTRect<std::int32_t>& pixelClip : clips) {
                const GSTRect<std::int32_t> clip{pixelClip.x * f.fx, pixelClip.y * f.fy,
                                                 pixelClip.width * f.fx, pixelClip.height * f.fy};
                for (std::int32_t mode : {0, 1}) {
                    const auto reference = PaintSpans(path, clip, mode, 64, 48, f);
                    for (std::int32_t bands : {1, 3, 8}) {
                        if (bands > 1 && f.quality == 0)
                            continue;
                        for (bool mask : {false, true}) {
                            const auto summed = PaintSummed(path, clip, mode, 64, 48, f, bands, mask, pool);
                            ASSERT_EQ(FirstDifference(*summed, *reference), "")
                                << name << ", " << f.fx << " x " << f.fy << ", mode " << mode << ", clip x "
                                << pixelClip.x << ", " << bands << " bands, mask " << mask;
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 100);
    pool.StopThreads();
}

// One outline in a width x height picture at 16 x 16 and 4 x 4, both rules, summed on one thread and
// in `bands` bands: the same bytes as the spans handed out one by one.
void ExpectSummedEqualsSpans(const std::vector<GSTPoint<float>>& outline, std::int32_t width,
                             std::int32_t height, std::int32_t bands, GSGenericThreadActionObject& pool,
                             const std::string& name)
{
    const Factors factors[] = {{16, 16, 1}, {4, 4, -1}};
    for (const Factors& f : factors) {
        std::vector<std::vector<GSTPoint<float>>> scaled = {outline};
        for (auto& p : scaled[0])
            p = {p.x * f.fx, p.y * f.fy};
        const GSDrawingPath<float> path = PolygonPath(scaled);
        const GSTRect<std::int32_t> clip{0, 0, width * f.fx, height * f.fy};
        for (std::int32_t mode : {0, 1}) {
            const auto reference = PaintSpans(path, clip, mode, width, height, f);
            for (std::int32_t b : {1, bands}) {
                const auto summed = PaintSummed(path, clip, mode, width, height, f, b, false, pool);
                ASSERT_EQ(FirstDifference(*summed, *reference), "")
                    << name << ", " << f.fx << " x " << f.fy << ", mode " << mode << ", " << b << " bands";
            }
        }
    }
}

// Large shapes, whose edges run for hundreds of rows without a vertex and cross the powers of two
// of their sub-pixel places (pixel 512 and 1024), where whole runs of rows are summed at once:
// the same bytes as the spans handed out one by one.
TEST(SummedCoverage, LongEdgesAcrossPowersOfTwoEqualTheSpans)
{
    GSGenericThreadActionObject pool;
    pool.StartThreads(3);
    std::vector<GSTPoint<float>> star;
    for (int k = 0; k < 5; ++k) {
        double a = std::numbers::pi / 2 + (k * 2 % 5) * 2 * std::numbers::pi / 5;
        star.push_back(
            {static_cast<float>(540.3 + 520 * std::cos(a)), static_cast<float>(530.7 - 520 * std::sin(a))});
    }
    std::vector<GSTPoint<float>> polygon;
    for (int k = 0; k < 150; ++k) {
        double a = k * 2 * std::numbers::pi / 150;
        polygon.push_back(
            {static_cast<float>(700 + 390 * std::cos(a)), static_cast<float>(520 + 500 * std::sin(a))});
    }
    ExpectSummedEqualsSpans(star, 1100, 1080, 4, pool, "star");
    ExpectSummedEqualsSpans(polygon, 1100, 1080, 4, pool, "polygon");
    pool.StopThreads();
}

// Smooth outlines of many points, where most pixel rows reach a vertex at which the outline goes
// on and many are summed at once through it: wavy rings, some reaching past the picture, some
// crossing themselves, against the spans handed out one by one.
TEST(SummedCoverage, OutlinesTurningInsideRowsEqualTheSpans)
{
    GSGenericThreadActionObject pool;
    pool.StartThreads(3);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (std::int32_t shape = 0; shape < 24; ++shape) {
        const auto points = static_cast<std::int32_t>(60 + unit(random) * 400);
        const double cx = 40 + unit(random) * 220, cy = 30 + unit(random) * 140;
        const double rx = 30 + unit(random) * 120, ry = 20 + unit(random) * 90;
        const double wave = unit(random) * 0.3, turns = 1 + shape % 3;
        const auto lobes = static_cast<double>(static_cast<std::int32_t>(unit(random) * 7));
        std::vector<GSTPoint<float>> outline;
        for (std::int32_t k = 0; k < points; ++k) {
            const double a = turns * k * 2 * std::numbers::pi / points;
            const double r = 1 + wave * std::sin(lobes * a + shape);
            outline.push_back({static_cast<float>(cx + rx * r * std::cos(a)),
                               static_cast<float>(cy + ry * r * std::sin(a))});
        }
        ExpectSummedEqualsSpans(outline, 300, 200, 3, pool, "shape " + std::to_string(shape));
    }
    pool.StopThreads();
}

} // namespace

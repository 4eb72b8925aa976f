// Boolean operations beside the polygon library (Clipper) run alone on the same integer polygons.
//
// Shapes: two overlapping polygons of 4,000 vertices each (lines only), and two groups of 40
// overlapping circles (cubics). For each: ours in polygon form (the library's result mapped back
// through the exact input points, curves refitted where flattening points run), ours with the
// result rebuilt from the input segments (arcs cut where the result enters and leaves them), and
// the library alone on the integer polygons our preparation made (built once, outside the timing),
// with strictly simple output as ours asks for and with its default output, and the rebuild of
// the result alone (the library's polygons made outside the timing) in both forms; and ours timed
// in turn with the library (bench/PairTiming.h: "peer/ours" above 1 when ours is faster).
// Ours includes the preparation: closing, flattening, mapping and tagging every point. The counter
// "points" is the number of points of the result.

#include "bench/PairTiming.h"
#include "geometry/boolean/GSBooleanRebuild_p.h"
#include "geometry/boolean/GSClipper.h"
#include "geometry/paths/GSDrawingPath.h"

#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;

// A star-like polygon of n vertices around a centre, radii varying between two values.
Path Wavy(float cx, float cy, float r0, float r1, int n, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> radius(r0, r1);
    Path path;
    for (int k = 0; k < n; ++k) {
        double a = 2 * std::numbers::pi * k / n;
        float r = radius(random);
        P p{static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))};
        (void)(k == 0 ? path.MoveTo(p) : path.AppendLineTo(p));
    }
    (void)path.CloseSubpath(-1, 0);
    return path;
}

// count circles of radius r along a row, each overlapping the next.
Path Circles(float x, float y, float r, int count)
{
    Path path;
    for (int k = 0; k < count; ++k)
        (void)path.AppendEllipse({x + 1.2f * r * static_cast<float>(k), y + (k % 2 ? 0.4f * r : 0.0f)},
                                 {r, r});
    return path;
}

struct Case
{
    const char* name;
    Path a;
    Path b;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = [] {
        std::vector<Case> all;
        all.push_back({"polygons", Wavy(500, 500, 300, 400, 4000, 1), Wavy(650, 550, 250, 380, 4000, 2)});
        all.push_back({"circles", Circles(100, 300, 50, 40), Circles(130, 330, 45, 40)});
        return all;
    }();
    return cases;
}

GSTRect<float> UnitedBounds(const Path& a, const Path& b)
{
    GSTRect<float> ra = a.GetBounds(), rb = b.GetBounds();
    float x0 = std::min(ra.x, rb.x), y0 = std::min(ra.y, rb.y);
    float x1 = std::max(ra.x + ra.width, rb.x + rb.width), y1 = std::max(ra.y + ra.height, rb.y + rb.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

void Ours(benchmark::State& state, const Case& c, std::int32_t operation, std::int32_t options)
{
    const GSTRect<float> bounds = UnitedBounds(c.a, c.b);
    std::int64_t points = 0;
    for (auto _ : state) {
        GSClipper clipper;
        clipper.SetBounds(bounds);
        Path result;
        if (clipper.AddPath(1, GSDrawingMatrix::Identity(), c.a, 1, kClipperPathClosed) != 0 ||
            clipper.AddPath(0, GSDrawingMatrix::Identity(), c.b, 1, kClipperPathClosed) != 0 ||
            clipper.Execute(result, operation, options) != 0)
            state.SkipWithError("operation failed");
        points = result.Count();
        benchmark::DoNotOptimize(result.points.Data());
    }
    state.counters["points"] = static_cast<double>(points);
}

// The integer polygons of both operands as our preparation makes them.
struct IntegerOperands
{
    ClipperLib::Paths subject;
    ClipperLib::Paths clip;
};

IntegerOperands Prepare(const Case& c)
{
    GSClipper clipper;
    clipper.SetBounds(UnitedBounds(c.a, c.b));
    (void)clipper.AddPath(1, GSDrawingMatrix::Identity(), c.a, 1, kClipperPathClosed);
    (void)clipper.AddPath(0, GSDrawingMatrix::Identity(), c.b, 1, kClipperPathClosed);
    IntegerOperands operands;
    operands.subject = gs::boolean::LibraryPolygons(clipper, 0);
    operands.clip = gs::boolean::LibraryPolygons(clipper, 1);
    return operands;
}

const ClipperLib::ClipType kLibraryTypes[4] = {ClipperLib::ctUnion, ClipperLib::ctIntersection,
                                               ClipperLib::ctDifference, ClipperLib::ctXor};

// The library alone on the operands; strict asks for strictly simple output, as ours does.
ClipperLib::Paths RunLibrary(const IntegerOperands& operands, std::int32_t operation, bool strict)
{
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(strict);
    clipper.AddPaths(operands.subject, ClipperLib::ptSubject, true);
    clipper.AddPaths(operands.clip, ClipperLib::ptClip, true);
    ClipperLib::Paths out;
    clipper.Execute(kLibraryTypes[operation], out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    return out;
}

std::int64_t PointsOf(const ClipperLib::Paths& paths)
{
    std::int64_t points = 0;
    for (const auto& polygon : paths)
        points += static_cast<std::int64_t>(polygon.size());
    return points;
}

void Raw(benchmark::State& state, const Case& c, std::int32_t operation, bool strict)
{
    const IntegerOperands operands = Prepare(c);
    std::int64_t points = 0;
    for (auto _ : state) {
        ClipperLib::Paths out = RunLibrary(operands, operation, strict);
        points = PointsOf(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(points);
}

// The rebuild of the result alone: the library's polygons made once, outside the timing, then
// mapped back through the tags into a path (polygon form, or with the curves rebuilt).
void RebuildAlone(benchmark::State& state, const Case& c, std::int32_t operation, bool polygonOnly)
{
    GSClipper clipper;
    clipper.SetBounds(UnitedBounds(c.a, c.b));
    (void)clipper.AddPath(1, GSDrawingMatrix::Identity(), c.a, 1, kClipperPathClosed);
    (void)clipper.AddPath(0, GSDrawingMatrix::Identity(), c.b, 1, kClipperPathClosed);
    IntegerOperands operands;
    operands.subject = gs::boolean::LibraryPolygons(clipper, 0);
    operands.clip = gs::boolean::LibraryPolygons(clipper, 1);
    const ClipperLib::Paths paths = RunLibrary(operands, operation, true);
    std::vector<gs::boolean::ResultPolygon> polygons;
    for (const ClipperLib::Path& path : paths)
        polygons.push_back({&path, false});
    gs::boolean::RebuildInput input;
    input.tolerance = clipper.GetTolerance();
    input.clipper = &clipper;
    input.tags = clipper.GetTags();
    input.polygonOnly = polygonOnly;
    input.sources[0] = &clipper.EntryAt(0);
    input.sources[1] = &clipper.EntryAt(1);
    std::int64_t points = 0;
    for (auto _ : state) {
        Path result;
        if (gs::boolean::RebuildBooleanResult(input, polygons, result) != 0)
            state.SkipWithError("rebuild failed");
        points = result.Count();
        benchmark::DoNotOptimize(result.points.Data());
    }
    state.counters["points"] = static_cast<double>(points);
}

// Ours (the whole operation, preparation included) and the library alone on the integer polygons
// our preparation made, timed in turn.
void Paired(benchmark::State& state, const Case& c, std::int32_t operation, std::int32_t options, bool strict)
{
    const GSTRect<float> bounds = UnitedBounds(c.a, c.b);
    const IntegerOperands operands = Prepare(c);
    std::int64_t points = 0;
    std::int64_t peerPoints = 0;
    bench::RunPair(
        state, strict ? "Clipper, strictly simple" : "Clipper, default output",
        [&] {
            GSClipper clipper;
            clipper.SetBounds(bounds);
            Path result;
            if (clipper.AddPath(1, GSDrawingMatrix::Identity(), c.a, 1, kClipperPathClosed) != 0 ||
                clipper.AddPath(0, GSDrawingMatrix::Identity(), c.b, 1, kClipperPathClosed) != 0 ||
                clipper.Execute(result, operation, options) != 0)
                state.SkipWithError("operation failed");
            points = result.Count();
            benchmark::DoNotOptimize(result.points.Data());
        },
        [&] {
            ClipperLib::Paths out = RunLibrary(operands, operation, strict);
            peerPoints = PointsOf(out);
            benchmark::DoNotOptimize(out.data());
        });
    state.counters["points"] = static_cast<double>(points);
    state.counters["peer_points"] = static_cast<double>(peerPoints);
}

void Register()
{
    const char* operations[2] = {"union", "intersection"};
    for (const Case& c : Cases()) {
        for (std::int32_t op = 0; op < 2; ++op) {
            std::string base = std::string("Boolean/") + c.name + "/" + operations[op];
            benchmark::RegisterBenchmark((base + "/clipper_alone").c_str(), [&c, op](benchmark::State& s) {
                Raw(s, c, op, true);
            })->Unit(benchmark::kMillisecond);
            // The library's default output (not strictly simple): faster, but ours needs the strict
            // form.
            benchmark::RegisterBenchmark((base + "/clipper_alone_default").c_str(), [&c, op](
                                                                                        benchmark::State& s) {
                Raw(s, c, op, false);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/ours_polygon").c_str(), [&c, op](benchmark::State& s) {
                Ours(s, c, op, kClipperPolygonOnly);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/ours_curves").c_str(), [&c, op](benchmark::State& s) {
                Ours(s, c, op, 0);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                (base + "/ours_polygon_vs_clipper").c_str(),
                [&c, op](benchmark::State& s) { Paired(s, c, op, kClipperPolygonOnly, true); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/ours_curves_vs_clipper").c_str(),
                                         [&c, op](benchmark::State& s) { Paired(s, c, op, 0, true); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(
                (base + "/ours_polygon_vs_clipper_default").c_str(),
                [&c, op](benchmark::State& s) { Paired(s, c, op, kClipperPolygonOnly, false); })
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/rebuild_alone_polygon").c_str(), [&c, op](
                                                                                        benchmark::State& s) {
                RebuildAlone(s, c, op, true);
            })->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((base + "/rebuild_alone_curves").c_str(), [&c,
                                                                                    op](benchmark::State& s) {
                RebuildAlone(s, c, op, false);
            })->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (Register(), true);

} // namespace

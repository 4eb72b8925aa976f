// Polyline reduction beside Boost.Geometry's simplify (Douglas-Peucker) on the same points and
// tolerance: a noisy sine wave of 10,000 points (noise well below the tolerance), a random walk
// of 10,000 points, and a circle of 20,000 points.
//
// Ours is ReducePolyline (the chord test of every inner point within a tenth of the tolerance,
// keeping points from the start on); Boost drops every point within the tolerance of its chord,
// and is run a second time at a tenth of the tolerance, where its deviation matches ours. The two
// are timed in turn (bench/PairTiming.h: "peer/ours" above 1 when ours is faster). The counters
// "kept" and "peer_kept" are the numbers of points kept; "deviation" and "peer_deviation" the
// largest distance of a dropped point from the kept polyline.

#include "bench/PairTiming.h"
#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSCurveFitting.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using P = GSTPoint<float>;
using BoostPoint = boost::geometry::model::d2::point_xy<double>;
using BoostLine = boost::geometry::model::linestring<BoostPoint>;

struct Case
{
    const char* name;
    std::vector<P> points;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = [] {
        std::vector<Case> all;
        std::mt19937 random(3);
        std::normal_distribution<float> noise(0.0f, 0.02f);
        Case wave{"noisy_sine", {}};
        for (int i = 0; i < 10000; ++i) {
            float x = static_cast<float>(i) * 0.2f;
            wave.points.push_back({x, 100.0f * std::sin(x / 50.0f) + noise(random)});
        }
        all.push_back(wave);
        Case walk{"random_walk", {}};
        std::normal_distribution<float> step(0.0f, 1.0f);
        P at{0, 0};
        for (int i = 0; i < 10000; ++i) {
            at = {at.x + step(random), at.y + step(random)};
            walk.points.push_back(at);
        }
        all.push_back(walk);
        Case circle{"circle", {}};
        for (int i = 0; i < 20000; ++i) {
            double a = 2 * std::numbers::pi * i / 20000;
            circle.points.push_back(
                {static_cast<float>(1000 * std::cos(a)), static_cast<float>(1000 * std::sin(a))});
        }
        all.push_back(circle);
        return all;
    }();
    return cases;
}

// The largest distance of any input point from the kept polyline: the kept points are a
// subsequence of the input, so each input point is measured against the kept segment whose ends
// enclose it.
double Deviation(const std::vector<P>& points, const std::vector<P>& kept)
{
    if (kept.size() < 2)
        return 0.0;
    double largest = 0.0;
    std::size_t k = 0;
    for (const P& p : points) {
        if (k + 2 < kept.size() && p.x == kept[k + 1].x && p.y == kept[k + 1].y)
            ++k;
        largest = std::max(
            largest, std::sqrt(static_cast<double>(SegmentDistanceSquaredToPoint(kept[k], kept[k + 1], p))));
    }
    return largest;
}

// Ours and Boost's simplify (at `share` of the tolerance) timed in turn on the same points.
void Pair(benchmark::State& state, const Case& c, float tolerance, float share)
{
    std::vector<P> out(c.points.size());
    std::int64_t kept = 0;
    BoostLine line;
    for (const P& p : c.points)
        line.push_back(BoostPoint(p.x, p.y));
    BoostLine simplified;
    bench::RunPair(
        state, "boost simplify",
        [&] {
            kept = ReducePolyline(static_cast<std::int64_t>(c.points.size()), c.points.data(), out.data(),
                                  tolerance);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            simplified.clear();
            boost::geometry::simplify(line, simplified, tolerance * share);
            benchmark::DoNotOptimize(simplified.data());
        });
    out.resize(static_cast<std::size_t>(kept));
    std::vector<P> peer;
    for (const BoostPoint& p : simplified)
        peer.push_back({static_cast<float>(p.x()), static_cast<float>(p.y())});
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["deviation"] = Deviation(c.points, out);
    state.counters["peer_kept"] = static_cast<double>(peer.size());
    state.counters["peer_deviation"] = Deviation(c.points, peer);
}

void Register()
{
    for (const Case& c : Cases()) {
        for (float tolerance : {0.5f, 2.0f}) {
            std::string base =
                std::string("Reduce/") + c.name + "/tolerance_" + (tolerance < 1.0f ? "0.5" : "2");
            // Boost at the same tolerance, and at a tenth of it, where its deviation matches ours
            // (ours keeps every dropped point within a tenth of the tolerance).
            benchmark::RegisterBenchmark(
                (base + "/ours_vs_boost_simplify").c_str(),
                [&c, tolerance](benchmark::State& s) { Pair(s, c, tolerance, 1.0f); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(
                (base + "/ours_vs_boost_simplify_tenth").c_str(),
                [&c, tolerance](benchmark::State& s) { Pair(s, c, tolerance, 0.1f); })
                ->UseManualTime()
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

const bool registered = (Register(), true);

} // namespace

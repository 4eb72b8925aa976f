// Flattening paths beside cairo (cairo_copy_path_flat) at matched tolerance: the largest distance
// of the polyline from the curve, 0.1 and 0.5 device units (cairo's tolerance means the same).
//
// Paths: 2,000 random cubics of up to 500 units, and a spiral of 500 cubics. Ours is the path
// flattening of the drawing engine (FlattenPath); cairo flattens its own copy of the same path
// (built once, outside the timing). The counter "points" is the number of points produced; the
// counter "deviation" is our largest distance from the true curves (sampled), which stays within
// the tolerance.

#include "geometry/paths/GSBezier.h"
#include "geometry/paths/GSDrawingPath.h"
#include "geometry/paths/GSPathFlattening.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace {

using Path = GSDrawingPath<float>;
using P = GSTPoint<float>;

Path RandomCubics()
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> step(-250.0f, 250.0f);
    Path path;
    P at{1000, 1000};
    (void)path.MoveTo(at);
    for (int i = 0; i < 2000; ++i) {
        P c1{at.x + step(random), at.y + step(random)};
        P c2{at.x + step(random), at.y + step(random)};
        P end{std::clamp(at.x + step(random), 0.0f, 2000.0f), std::clamp(at.y + step(random), 0.0f, 2000.0f)};
        (void)path.CurveTo(c1, c2, end);
        at = end;
    }
    return path;
}

Path Spiral()
{
    Path path;
    const int segments = 500;
    double previous = 0.0;
    auto point = [](double a) {
        double r = 10.0 + 2.0 * a;
        return P{static_cast<float>(1000 + r * std::cos(a)), static_cast<float>(1000 + r * std::sin(a))};
    };
    (void)path.MoveTo(point(0));
    for (int k = 1; k <= segments; ++k) {
        double a = k * 0.5;
        double h = (a - previous) / 3.0;
        P p0 = point(previous), p3 = point(a);
        // Handles along the tangents, a third of the step long.
        auto tangent = [&](double t) {
            double r = 10.0 + 2.0 * t;
            return P{static_cast<float>(2.0 * std::cos(t) - r * std::sin(t)),
                     static_cast<float>(2.0 * std::sin(t) + r * std::cos(t))};
        };
        P t0 = tangent(previous), t1 = tangent(a);
        (void)path.CurveTo({p0.x + static_cast<float>(h) * t0.x, p0.y + static_cast<float>(h) * t0.y},
                           {p3.x - static_cast<float>(h) * t1.x, p3.y - static_cast<float>(h) * t1.y}, p3);
        previous = a;
    }
    return path;
}

struct Case
{
    const char* name;
    Path path;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {{"random_cubics", RandomCubics()}, {"spiral", Spiral()}};
    return cases;
}

// The largest distance of sample points of the true cubics from their flattened polylines, each
// cubic flattened on its own as the path flattening does it.
double Deviation(const Path& curves, float tolerance)
{
    double largest = 0.0;
    std::vector<P> polyline(65536);
    for (std::int64_t i = 1; i + 2 < curves.Count(); i += 3) {
        const P* cubic = curves.points.Data() + i - 1;
        std::int64_t n = FlattenCubicBezier(cubic, polyline.data(),
                                            static_cast<std::int64_t>(polyline.size()), tolerance, 0.0f);
        GSBezier bezier(cubic, 1);
        for (int k = 0; k <= 64; ++k) {
            P p = bezier.PointAt(static_cast<float>(k) / 64.0f);
            double best = 1e30;
            for (std::int64_t s = 1; s < n; ++s)
                best = std::min(best, static_cast<double>(
                                          SegmentDistanceSquaredToPoint(polyline[s - 1], polyline[s], p)));
            largest = std::max(largest, std::sqrt(best));
        }
    }
    return largest;
}

void Ours(benchmark::State& state, const Case& c, float tolerance)
{
    Path flat;
    for (auto _ : state) {
        flat.Clear();
        if (FlattenPath(c.path, tolerance, 0, 0.0f, flat) != 0) {
            state.SkipWithError("out of memory");
            break;
        }
        benchmark::DoNotOptimize(flat.points.Data());
    }
    state.counters["points"] = static_cast<double>(flat.Count());
    state.counters["deviation"] = Deviation(c.path, tolerance);
}

void Cairo(benchmark::State& state, const Case& c, float tolerance)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 16, 16);
    cairo_t* cr = cairo_create(surface);
    cairo_set_tolerance(cr, tolerance);
    const Path& path = c.path;
    for (std::int64_t i = 0; i < path.Count();) {
        if (path.TypeAt(i) == VPTMoveTo) {
            cairo_move_to(cr, path.points[i].x, path.points[i].y);
            ++i;
        } else if (path.TypeAt(i) == VPTCurveTo) {
            cairo_curve_to(cr, path.points[i].x, path.points[i].y, path.points[i + 1].x, path.points[i + 1].y,
                           path.points[i + 2].x, path.points[i + 2].y);
            i += 3;
        } else {
            cairo_line_to(cr, path.points[i].x, path.points[i].y);
            ++i;
        }
    }
    std::int64_t points = 0;
    for (auto _ : state) {
        cairo_path_t* flat = cairo_copy_path_flat(cr);
        points = 0;
        for (int k = 0; k < flat->num_data; k += flat->data[k].header.length)
            ++points;
        benchmark::DoNotOptimize(flat->data);
        cairo_path_destroy(flat);
    }
    state.counters["points"] = static_cast<double>(points);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void Register()
{
    for (const Case& c : Cases()) {
        for (float tolerance : {0.1f, 0.5f}) {
            std::string base =
                std::string("Flatten/") + c.name + "/tolerance_" + (tolerance < 0.2f ? "0.1" : "0.5");
            benchmark::RegisterBenchmark((base + "/cairo").c_str(), [&c, tolerance](benchmark::State& s) {
                Cairo(s, c, tolerance);
            })->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark((base + "/ours").c_str(), [&c, tolerance](benchmark::State& s) {
                Ours(s, c, tolerance);
            })->Unit(benchmark::kMicrosecond);
        }
    }
}

const bool registered = (Register(), true);

} // namespace

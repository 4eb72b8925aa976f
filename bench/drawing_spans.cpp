// A filled path painted through the picture drawing's span painter into an RGBA picture of 8 bits
// (RGB pixels with their alpha in the mask picture), beside pixman_composite_trapezoids (the same
// path as trapezoids, OVER an a8r8g8b8 image with an a8 mask format, the same translucent colour).
// Shapes: a five-pointed star (for pixman a fan of triangles split into trapezoids) and a circle as
// a 1024-gon (for pixman the trapezoids between its vertex heights), both 2000 pixels across in a
// 2048 x 2048 picture. Ours at the 16 x 16 and 4 x 4 antialiasing qualities, on the calling thread and in
// bands on the worker pool; pixman on one thread. Both sides run in turn in each iteration
// (bench/PairTiming.h): the time is ours, "peer_ms" pixman's, "peer/ours" above 1 when we are
// faster.

#include "bench/PairTiming.h"
#include "drawing/picture/GSPictureDrawing.h"
#include "foundation/thread/GSGenericThreadActionObject.h"
#include "picture/core/PIC.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr std::int32_t kSize = 2048;

struct Shape
{
    const char* name;
    std::vector<GSTPoint<float>> outline;   // filled with the non-zero rule
    std::vector<GSTPoint<float>> triangles; // the same area as triangles
    bool convex = false;                    // pixman gets the outline as a sweep's trapezoids
};

std::vector<Shape> MakeShapes()
{
    std::vector<Shape> shapes;
    Shape star{"star", {}, {}, false};
    const double R = 1000.0;
    for (int k = 0; k < 5; ++k) {
        const double a = std::numbers::pi / 2 + (k * 2 % 5) * 2 * std::numbers::pi / 5;
        star.outline.push_back(
            {static_cast<float>(1024 + R * std::cos(a)), static_cast<float>(1024 - R * std::sin(a))});
    }
    // The filled star is the decagon of the outer points and the inner crossings: a fan.
    const double r = R * std::cos(2 * std::numbers::pi / 5) / std::cos(std::numbers::pi / 5);
    std::vector<GSTPoint<float>> decagon;
    for (int k = 0; k < 10; ++k) {
        const double a = std::numbers::pi / 2 + k * std::numbers::pi / 5;
        const double radius = k % 2 == 0 ? R : r;
        decagon.push_back({static_cast<float>(1024 + radius * std::cos(a)),
                           static_cast<float>(1024 - radius * std::sin(a))});
    }
    for (int k = 0; k < 10; ++k)
        star.triangles.insert(star.triangles.end(), {{1024, 1024}, decagon[k], decagon[(k + 1) % 10]});
    shapes.push_back(star);

    Shape circle{"circle", {}, {}, true};
    for (int k = 0; k < 1024; ++k) {
        const double a = k * 2 * std::numbers::pi / 1024;
        circle.outline.push_back(
            {static_cast<float>(1024 + 1000 * std::cos(a)), static_cast<float>(1024 + 1000 * std::sin(a))});
    }
    for (int k = 0; k < 1024; ++k)
        circle.triangles.insert(circle.triangles.end(),
                                {{1024, 1024}, circle.outline[k], circle.outline[(k + 1) % 1024]});
    shapes.push_back(circle);
    return shapes;
}

const std::vector<Shape>& Shapes()
{
    static const std::vector<Shape> shapes = MakeShapes();
    return shapes;
}

// A triangle as (at most) two trapezoids split at its middle vertex.
void AppendTrapezoids(GSTPoint<float> a, GSTPoint<float> b, GSTPoint<float> c,
                      std::vector<pixman_trapezoid_t>& out)
{
    GSTPoint<float> p[3] = {a, b, c};
    std::sort(p, p + 3, [](auto u, auto v) { return u.y < v.y; });
    auto line = [](GSTPoint<float> u, GSTPoint<float> v) {
        return pixman_line_fixed_t{{pixman_double_to_fixed(u.x), pixman_double_to_fixed(u.y)},
                                   {pixman_double_to_fixed(v.x), pixman_double_to_fixed(v.y)}};
    };
    // The long edge p0-p2 against the two short ones; which side is left follows from the middle
    // vertex's place against the long edge.
    const double t = (p[1].y - p[0].y) / std::max(1e-9, static_cast<double>(p[2].y - p[0].y));
    const double xLong = p[0].x + t * (p[2].x - p[0].x);
    const bool middleLeft = p[1].x < xLong;
    const pixman_line_fixed_t longEdge = line(p[0], p[2]);
    if (p[1].y > p[0].y) {
        const pixman_line_fixed_t upper = line(p[0], p[1]);
        out.push_back({pixman_double_to_fixed(p[0].y), pixman_double_to_fixed(p[1].y),
                       middleLeft ? upper : longEdge, middleLeft ? longEdge : upper});
    }
    if (p[2].y > p[1].y) {
        const pixman_line_fixed_t lower = line(p[1], p[2]);
        out.push_back({pixman_double_to_fixed(p[1].y), pixman_double_to_fixed(p[2].y),
                       middleLeft ? lower : longEdge, middleLeft ? longEdge : lower});
    }
}

// A convex polygon as one trapezoid between each two neighbouring vertex heights (the form a
// sweep tessellator gives, and the one pixman rasterises fastest).
void AppendConvexTrapezoids(const std::vector<GSTPoint<float>>& polygon, std::vector<pixman_trapezoid_t>& out)
{
    std::vector<float> heights;
    for (GSTPoint<float> p : polygon)
        heights.push_back(p.y);
    std::sort(heights.begin(), heights.end());
    heights.erase(std::unique(heights.begin(), heights.end()), heights.end());
    const std::size_t n = polygon.size();
    for (std::size_t h = 0; h + 1 < heights.size(); ++h) {
        const float middle = (heights[h] + heights[h + 1]) / 2;
        std::vector<std::pair<float, pixman_line_fixed_t>> crossing;
        for (std::size_t i = 0; i < n; ++i) {
            GSTPoint<float> a = polygon[i], b = polygon[(i + 1) % n];
            if ((a.y <= middle) == (b.y <= middle))
                continue;
            if (a.y > b.y)
                std::swap(a, b);
            const float x = a.x + (middle - a.y) / (b.y - a.y) * (b.x - a.x);
            crossing.push_back({x,
                                {{pixman_double_to_fixed(a.x), pixman_double_to_fixed(a.y)},
                                 {pixman_double_to_fixed(b.x), pixman_double_to_fixed(b.y)}}});
        }
        if (crossing.size() != 2)
            continue;
        if (crossing[0].first > crossing[1].first)
            std::swap(crossing[0], crossing[1]);
        out.push_back({pixman_double_to_fixed(heights[h]), pixman_double_to_fixed(heights[h + 1]),
                       crossing[0].second, crossing[1].second});
    }
}

// The colour of both sides: RGB 0.2, 0.45, 0.85 at alpha 0.8.
constexpr float kRed = 0.2f, kGreen = 0.45f, kBlue = 0.85f, kAlpha = 0.8f;

struct PixmanSide
{
    std::vector<std::uint32_t> pixels =
        std::vector<std::uint32_t>(static_cast<std::size_t>(kSize) * kSize, 0xFFFFFFFFu);
    pixman_image_t* target =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize, pixels.data(), kSize * 4);
    pixman_image_t* source = nullptr;
    std::vector<pixman_trapezoid_t> traps;

    explicit PixmanSide(const Shape& shape)
    {
        auto channel = [](float v) { return static_cast<std::uint16_t>(v * kAlpha * 65535.0f); };
        const pixman_color_t colour{channel(kRed), channel(kGreen), channel(kBlue),
                                    static_cast<std::uint16_t>(kAlpha * 65535.0f)};
        source = pixman_image_create_solid_fill(&colour);
        if (shape.convex) {
            AppendConvexTrapezoids(shape.outline, traps);
            return;
        }
        for (std::size_t i = 0; i + 2 < shape.triangles.size(); i += 3)
            AppendTrapezoids(shape.triangles[i], shape.triangles[i + 1], shape.triangles[i + 2], traps);
    }
    ~PixmanSide()
    {
        pixman_image_unref(source);
        pixman_image_unref(target);
    }
    void Paint()
    {
        pixman_composite_trapezoids(PIXMAN_OP_OVER, source, target, PIXMAN_a8, 0, 0, 0, 0,
                                    static_cast<int>(traps.size()), traps.data());
    }
};

struct OurSide
{
    PIC picture;
    PIC alpha;
    std::unique_ptr<GSPictureDrawing> drawing;
    GSDrawingPath<float> path;

    OurSide(const Shape& shape, std::int32_t quality, bool banded)
    {
        (void)picture.Create(kPicTypeRGB, {kSize, kSize}, 0, 0);
        (void)picture.FillWithLevel(255);
        (void)alpha.Create(kPicTypeGrey, {kSize, kSize}, 0, 0);
        (void)alpha.FillWithLevel(255);
        drawing.reset(static_cast<GSPictureDrawing*>(CreatePictureBackEndDrawing(&picture, &alpha, nullptr)));
        drawing->SetDeviceMatrix(GSDrawingMatrix(), {0, 0, 0, 0});
        (void)drawing->DoBegin();
        (void)drawing->DoSetClipRect(nullptr, nullptr);
        if (banded) {
            EnableThreadPool();
            drawing->SetThreadPool(GetStartedThreadPool());
        }
        drawing->SetQuality(quality);
        drawing->SetFillRule(1);
        GSColor colour;
        colour.SetValues(GSColor::kRGB, kRed, kGreen, kBlue, kAlpha, 0.0f);
        drawing->SetFillColor(colour);
        bool first = true;
        for (GSTPoint<float> p : shape.outline) {
            (void)(first ? path.MoveTo(p) : path.AppendLineTo(p));
            first = false;
        }
    }
    ~OurSide()
    {
        drawing->SetThreadPool(nullptr);
        drawing->DoEnd();
    }
    void Paint()
    {
        drawing->SetPath(path);
        drawing->FillPath(1);
    }
};

void SpanFill(benchmark::State& state, std::size_t shapeIndex, std::int32_t quality, bool banded)
{
    const Shape& shape = Shapes()[shapeIndex];
    OurSide ours(shape, quality, banded);
    PixmanSide pixman(shape);
    bench::RunPair(
        state, "pixman_composite_trapezoids", [&] { ours.Paint(); }, [&] { pixman.Paint(); });
}

void Register()
{
    for (std::size_t s = 0; s < Shapes().size(); ++s) {
        for (std::int32_t quality : {1, -1}) {
            for (bool banded : {false, true}) {
                const std::string name = std::string("SpanFill/") + Shapes()[s].name + "/" +
                                         (quality == 1 ? "16x16" : "4x4") + (banded ? "/banded" : "/single");
                benchmark::RegisterBenchmark(name.c_str(), SpanFill, s, quality, banded)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
}

const int kRegistered = (Register(), 0);

} // namespace

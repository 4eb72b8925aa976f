// The 3-D shader: normals and lights of added surfaces, the viewer and projections, fitting into
// the unit square, the lighting painted into highlight and shadow pictures, and the BSP tree that
// hands surfaces out back to front (with the splits of surfaces that straddle a plane).

#include "drawing/shading/GSShader.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using P3 = GSTPoint3<float>;

GSSurface Quad(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d)
{
    GSSurface s;
    s.index[0] = a;
    s.index[1] = b;
    s.index[2] = c;
    s.index[3] = d;
    return s;
}

GSSurface Triangle(std::int32_t a, std::int32_t b, std::int32_t c)
{
    return Quad(a, b, c, -1);
}

struct Handed
{
    std::int32_t surface;
    std::int32_t back;
};

class Recorder : public GSShaderBSPDelegate
{
public:
    void DrawSurface(GSShader&, std::int32_t surface, std::int32_t backFacing, void*) override
    {
        handed.push_back({surface, backFacing});
    }
    std::vector<Handed> handed;
};

// The unit square at height z, facing +z (or -z when flipped).
void AddSquare(GSShader& shader, std::vector<GSSurface>& list, float z, bool flipped)
{
    const auto base = static_cast<std::int32_t>(shader.points.Count());
    const P3 corners[4] = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
    ASSERT_EQ(shader.AddPoints(corners, 4), 0);
    list.push_back(flipped ? Quad(base + 3, base + 2, base + 1, base)
                           : Quad(base, base + 1, base + 2, base + 3));
}

std::vector<Handed> Walk(GSShader& shader, P3 viewer)
{
    Recorder recorder;
    shader.viewer = viewer;
    shader.SetDelegate(&recorder, nullptr);
    (void)shader.BuildBSP();
    shader.DrawBackToFront();
    return recorder.handed;
}

} // namespace

TEST(Shader, NormalsLightsAndDepthOrder)
{
    GSShader shader;
    std::vector<GSSurface> list;
    AddSquare(shader, list, 0.0f, false);
    AddSquare(shader, list, 0.5f, false);
    const P3 line[3] = {{0, 0, 0.2f}, {1, 1, 0.2f}, {2, 2, 0.2f}};
    ASSERT_EQ(shader.AddPoints(line, 3), 0);
    list.push_back(Triangle(8, 9, 10));
    ASSERT_EQ(shader.AddSurfaces(list.data(), static_cast<std::int32_t>(list.size())), 0);

    // A square in drawing order counter-clockwise seen from +z faces +z.
    EXPECT_FLOAT_EQ(shader.surfaces[0].nz, 1.0f);
    EXPECT_FLOAT_EQ(shader.surfaces[1].d, -0.5f);
    // Collinear points: no normal, no plane offset, still listed by depth.
    EXPECT_EQ(shader.surfaces[2].nz, 0.0f);
    EXPECT_EQ(shader.surfaces[2].d, 0.0f);
    ASSERT_EQ(shader.depthIndex.size(), 3u);
    EXPECT_EQ(shader.depthIndex[0].surface, 0);
    EXPECT_EQ(shader.depthIndex[1].surface, 2);
    EXPECT_EQ(shader.depthIndex[2].surface, 1);
    // The light of a point facing +z under the default light.
    EXPECT_NEAR(shader.points[0].light, 0.57735026f, 1e-6f);
    EXPECT_EQ(shader.points[8].light, 0.0f);
}

TEST(Shader, ViewerProjectionAndFitting)
{
    GSShader shader;
    // The same eye and up hint: no view matrix, the centre of projection is the eye.
    shader.SetViewer({0.3f, 0.4f, 3.0f}, {0.3f, 0.4f, 3.0f});
    EXPECT_EQ(shader.hasViewMatrix, 0);
    EXPECT_EQ(shader.projectionCentre, (P3{0.3f, 0.4f, 3.0f}));
    // A viewer with an up hint: the centre lies on the view axis at the eye's distance.
    shader.SetViewer({0.0f, 0.0f, 2.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(shader.hasViewMatrix, 1);
    EXPECT_NEAR(shader.projectionCentre.z, 2.0f, 1e-6f);

    GSShader single;
    const P3 point{3, 4, 0};
    ASSERT_EQ(single.AddPoints(&point, 1), 0);
    EXPECT_EQ(single.GetProjectedBounds(), (GSTRect<float>{0, 0, 3, 4}));
    // Points nearer the viewer grow about the centre; unprojecting takes that back.
    _GSShaderPoint near;
    near.x = 1.0f;
    near.y = 0.5f;
    near.z = 1.0f;
    const GSTPoint<float> projected = single.ProjectPoint(near);
    EXPECT_FLOAT_EQ(projected.x, 1.5f);
    const GSTPoint<float> back = single.UnprojectPoint(projected, 1.0f);
    EXPECT_FLOAT_EQ(back.x, 1.0f);

    // Fitting in perspective moves a scene that projects outside the unit square away until it
    // fits, and leaves one inside alone.
    GSShader wide;
    const P3 corners[4] = {{-0.5f, 0.2f, 0.5f}, {1.4f, 0.2f, 0.5f}, {1.4f, 0.8f, 0.5f}, {-0.5f, 0.8f, 0.5f}};
    ASSERT_EQ(wide.AddPoints(corners, 4), 0);
    wide.FitToUnitSquare(100, 100);
    for (const GSTPoint<float>& p : wide.GetProjectedPoints()) {
        EXPECT_GE(p.x, -1e-5f);
        EXPECT_LE(p.x, 1.0f + 1e-5f);
    }
    const float z = wide.points[0].z;
    wide.FitToUnitSquare(100, 100);
    EXPECT_EQ(wide.points[0].z, z);

    // In parallel the longer side becomes 1 and the shorter is centred.
    GSShader flat;
    flat.projectionMode = 0;
    const P3 box[2] = {{2, 2, 0}, {6, 4, 0}};
    ASSERT_EQ(flat.AddPoints(box, 2), 0);
    flat.FitToUnitSquare(0, 0);
    EXPECT_FLOAT_EQ(flat.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(flat.points[1].x, 1.0f);
    EXPECT_FLOAT_EQ(flat.points[0].y, 0.25f);
    EXPECT_FLOAT_EQ(flat.points[1].y, 0.75f);
}

TEST(Shader, HighlightAndShadowPictures)
{
    // No surfaces: the neutral grey maps to nothing in both pictures.
    {
        GSShader shader;
        PIC highlight, shadow;
        ASSERT_EQ(shader.RenderShading(8, 8, highlight, shadow), 0);
        for (std::int32_t y = 0; y < 8; ++y)
            for (std::int32_t x = 0; x < 8; ++x) {
                EXPECT_EQ(highlight.GetRow(y)[x], 0);
                EXPECT_EQ(shadow.GetRow(y)[x], 0);
            }
    }
    // A square lit at 0.5 is neutral (127): nothing in either picture; lit at 0.51 it is 130,
    // a highlight of 4. Turned away from the light (-0.5) it is a shadow of floor(127 x 2.007874 + 0.49).
    struct Case
    {
        float light;
        int highlight;
        int shadow;
    };
    for (const Case& c : {Case{0.5f, 0, 0}, Case{0.51f, 4, 0}, Case{-0.5f, 0, 255}}) {
        SCOPED_TRACE(c.light);
        GSShader shader;
        shader.projectionMode = 0;
        // The square faces +z: its light is L.z with L = (0, sqrt(1 - l^2), l).
        shader.SetLightDirection({0.0f, std::sqrt(1.0f - c.light * c.light), c.light});
        std::vector<GSSurface> list;
        AddSquare(shader, list, 0.0f, false);
        ASSERT_EQ(shader.AddSurfaces(list.data(), 1), 0);
        PIC highlight, shadow;
        ASSERT_EQ(shader.RenderShading(16, 16, highlight, shadow), 0);
        EXPECT_EQ(highlight.GetRow(8)[8], c.highlight);
        EXPECT_EQ(shadow.GetRow(8)[8],
                  c.light < 0 ? static_cast<int>(std::floor(127.0f * 2.007874f + 0.49f)) : 0);
        EXPECT_NE(highlight.GetStore(), shadow.GetStore());
    }
}

TEST(ShaderBSP, SidesAndCulling)
{
    GSShader shader;
    std::vector<GSSurface> list;
    AddSquare(shader, list, 0.0f, false);
    ASSERT_EQ(shader.AddSurfaces(list.data(), 1), 0);
    auto front = Walk(shader, {0.5f, 0.5f, 2.0f});
    ASSERT_EQ(front.size(), 1u);
    EXPECT_EQ(front[0].back, 0);
    auto behind = Walk(shader, {0.5f, 0.5f, -2.0f});
    ASSERT_EQ(behind.size(), 1u);
    EXPECT_EQ(behind[0].back, 1);
    shader.cullBackFaces = 1;
    EXPECT_TRUE(Walk(shader, {0.5f, 0.5f, -2.0f}).empty());

    // Two squares facing each other: the farther one first, from either side.
    GSShader pair;
    std::vector<GSSurface> two;
    AddSquare(pair, two, 0.0f, false);
    AddSquare(pair, two, 1.0f, true);
    ASSERT_EQ(pair.AddSurfaces(two.data(), 2), 0);
    auto fromAbove = Walk(pair, {0.5f, 0.5f, 3.0f});
    ASSERT_EQ(fromAbove.size(), 2u);
    EXPECT_EQ(fromAbove[0].surface, 0);
    EXPECT_EQ(fromAbove[1].surface, 1);
    auto fromBelow = Walk(pair, {0.5f, 0.5f, -3.0f});
    ASSERT_EQ(fromBelow.size(), 2u);
    EXPECT_EQ(fromBelow[0].surface, 1);
    EXPECT_EQ(fromBelow[1].surface, 0);

    // Only degenerate surfaces: no node, nothing handed out.
    GSShader degenerate;
    const P3 line[3] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    ASSERT_EQ(degenerate.AddPoints(line, 3), 0);
    const GSSurface t = Triangle(0, 1, 2);
    ASSERT_EQ(degenerate.AddSurfaces(&t, 1), 0);
    EXPECT_TRUE(Walk(degenerate, {0.5f, 0.5f, 2.0f}).empty());
    EXPECT_EQ(degenerate.bspRoot, nullptr);
}

TEST(ShaderBSP, SplitsAlongOppositeAndAdjacentEdges)
{
    struct Case
    {
        const char* name;
        P3 plane[4];
        std::int64_t surfaces;
    };
    const Case cases[] = {
        // The plane x = 0.5 crosses the square's two edges along x: two quadrilaterals.
        {"opposite edges", {{0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 1, 1}, {0.5f, 0, 1}}, 3},
        // The plane x + y = 0.5 cuts off a corner: a triangle and a pentagon, which becomes a
        // quadrilateral and a triangle.
        {"adjacent edges", {{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0.5f, 1}, {0.5f, 0, 1}}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GSShader shader;
        ASSERT_EQ(shader.AddPoints(c.plane, 4), 0);
        std::vector<GSSurface> list{Quad(0, 1, 2, 3)};
        AddSquare(shader, list, 0.5f, false);
        ASSERT_EQ(shader.AddSurfaces(list.data(), 2), 0);
        auto handed = Walk(shader, {2.0f, 2.0f, 2.0f});
        EXPECT_EQ(shader.surfaces.Count(), c.surfaces);
        EXPECT_EQ(static_cast<std::int64_t>(handed.size()), c.surfaces);
        // Every piece is a valid triangle or quadrilateral of the square's plane.
        double area = 0.0;
        for (std::int64_t s = 1; s < shader.surfaces.Count(); ++s) {
            const _GSShaderSurface& piece = shader.surfaces[s];
            const std::int32_t n = piece.CornerCount();
            for (std::int32_t k = 0; k < n; ++k) {
                ASSERT_GE(piece.index[k], 0);
                EXPECT_FLOAT_EQ(shader.points[piece.index[k]].z, 0.5f);
            }
            // Shoelace area of the piece.
            double twice = 0.0;
            for (std::int32_t k = 0; k < n; ++k) {
                const _GSShaderPoint& a = shader.points[piece.index[k]];
                const _GSShaderPoint& b = shader.points[piece.index[(k + 1) % n]];
                twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            }
            area += std::fabs(twice) / 2.0;
        }
        // The pieces cover the square exactly.
        EXPECT_NEAR(area, 1.0, 1e-5);
    }
}

// Four-point mapping: the spans and source coordinates of the linear walk and of the perspective
// mapping, the fallback to the linear walk, clipping, and quadrilaterals with huge coordinates.
// Expected values were worked out by hand or from the homography solved independently.

#include "picture/mapping/GS4PointMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct Span
{
    double u, v;
    float du, dv, y, x0, x1;
};

// Records every span it is handed; Render scans the whole quadrilateral.
class RecordingMapping : public GS4PointMapping
{
public:
    void Render() override
    {
        if (scanOnRender)
            ScanAll();
    }
    void DrawSpan(GSTPoint<double> source, float du, float dv, float y, float x0, float x1) override
    {
        spans.push_back({source.x, source.y, du, dv, y, x0, x1});
    }

    bool scanOnRender = true;
    std::vector<Span> spans;

    // The walk's state, to follow it step by step.
    const EdgeChain& ChainA() const { return m_chainA; }
    const EdgeChain& ChainB() const { return m_chainB; }
    double CurrentY() const { return m_currentY; }
    void Step() { NextScanline(); }
};

GSTPoint<float> Corner(float x, float y)
{
    return {x, y};
}

} // namespace

TEST(FourPointMapping, LinearWalkOverTheSourceRectangleItself)
{
    RecordingMapping mapping;
    const GSTPoint<float> quad[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    GSTRect<float> bounds = mapping.Map({0, 0, 10, 5}, quad);
    EXPECT_EQ(bounds, (GSTRect<float>{0, 0, 10, 5}));
    ASSERT_EQ(mapping.spans.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        const Span& s = mapping.spans[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(s.y, 0.5f + k);
        EXPECT_EQ(s.x0, 0.0f);
        EXPECT_EQ(s.x1, 10.0f);
        // The walk gives the source coordinates where each scanline (half a line below the
        // corner, then one line further each) crosses the edge: v grows by (height - 0.0001) / 5
        // a scanline; along the span u grows by (width - 0.001) / 10 a pixel.
        EXPECT_NEAR(s.u, 0.0, 1e-12);
        EXPECT_NEAR(s.v, (k + 0.5) * (5 - 0.0001) / 5, 1e-12);
        EXPECT_NEAR(s.du, 0.9999, 1e-6);
        EXPECT_EQ(s.dv, 0.0f);
    }
}

TEST(FourPointMapping, PerspectiveOverTheSourceRectangleItself)
{
    RecordingMapping mapping;
    mapping.SetPerspective(1);
    const GSTPoint<float> quad[4] = {{0, 0}, {10, 0}, {10, 5}, {0, 5}};
    mapping.Map({0, 0, 10, 5}, quad);
    EXPECT_EQ(mapping.GetPerspective(), 1);
    ASSERT_EQ(mapping.spans.size(), 5u);
    for (std::size_t k = 0; k < 5; ++k) {
        const Span& s = mapping.spans[k];
        EXPECT_EQ(s.y, 0.5f + k);
        EXPECT_EQ(s.x0, 0.0f);
        EXPECT_EQ(s.x1, 10.0f);
        EXPECT_NEAR(s.u, 0.0, 1e-5);
        EXPECT_NEAR(s.v, 0.5 + k, 1e-5);
        // The right end lies on the source's right edge and is held just inside it.
        EXPECT_NEAR(s.du, (10 - 1e-5) / 10, 1e-6);
        EXPECT_NEAR(s.dv, 0.0f, 1e-6);
    }
}

TEST(FourPointMapping, PerspectiveTrapezoidMatchesTheHomography)
{
    RecordingMapping mapping;
    mapping.SetPerspective(1);
    const GSTPoint<float> quad[4] = {{20, 0}, {80, 0}, {100, 100}, {0, 100}};
    mapping.Map({0, 0, 100, 100}, quad);
    ASSERT_EQ(mapping.spans.size(), 100u);
    // Scanline 50.5: the sides are crossed at 50.5, 50 and 50.99; the widest crossing is the span.
    const Span& s = mapping.spans[50];
    EXPECT_EQ(s.y, 50.5f);
    EXPECT_NEAR(s.x0, 9.802f, 1e-4);
    EXPECT_NEAR(s.x1, 90.198f, 1e-4);
    // The ends map to u -0.122 and 100.122 (held inside the source) and v 62.96758.
    EXPECT_NEAR(s.u, 0.0, 1e-9);
    EXPECT_NEAR(s.v, 62.96758104738156, 1e-4);
    EXPECT_NEAR(s.du, (100 - 1e-5) / (90.198 - 9.802), 1e-5);
    EXPECT_NEAR(s.dv, 0.0f, 1e-6);

    // No span hands over source coordinates outside the source rectangle.
    for (const Span& span : mapping.spans) {
        double uEnd = span.u + static_cast<double>(span.du) * (span.x1 - span.x0);
        double vEnd = span.v + static_cast<double>(span.dv) * (span.x1 - span.x0);
        EXPECT_GE(span.u, 0.0);
        EXPECT_LT(span.u, 100.0);
        EXPECT_GE(span.v, 0.0);
        EXPECT_LT(span.v, 100.0);
        EXPECT_GE(uEnd, -1e-3);
        EXPECT_LE(uEnd, 100.0 + 1e-4);
        EXPECT_GE(vEnd, -1e-3);
        EXPECT_LE(vEnd, 100.0 + 1e-4);
    }
}

TEST(FourPointMapping, NonConvexQuadrilateralsFallBackToTheLinearWalk)
{
    struct Case
    {
        const char* name;
        GSTPoint<float> quad[4];
    } cases[] = {
        {"bow-tie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}},
        {"three collinear corners", {{0, 0}, {5, 0}, {10, 0}, {5, 8}}},
        {"doubled corner", {{0, 0}, {10, 0}, {10, 0}, {0, 10}}},
    };
    for (const Case& c : cases) {
        RecordingMapping mapping;
        mapping.SetPerspective(1);
        GSTRect<float> bounds = mapping.Map({0, 0, 10, 10}, c.quad);
        EXPECT_EQ(mapping.GetPerspective(), 0) << c.name;
        EXPECT_NE(bounds.height, 0.0f) << c.name;
        EXPECT_FALSE(mapping.spans.empty()) << c.name;
    }
}

TEST(FourPointMapping, QuadrilateralOutsideTheClipRendersNothing)
{
    RecordingMapping mapping;
    mapping.SetClipRect({0, 0, 50, 50});
    const GSTPoint<float> quad[4] = {{60, 10}, {90, 10}, {90, 40}, {60, 40}};
    GSTRect<float> bounds = mapping.Map({0, 0, 10, 10}, quad);
    EXPECT_EQ(bounds.width, 0.0f);
    EXPECT_EQ(bounds.height, 0.0f);
    EXPECT_TRUE(mapping.spans.empty());
    EXPECT_EQ(mapping.ScanOneLine(), 0);
}

TEST(FourPointMapping, SpansAreClippedWithTheirSourceCoordinates)
{
    RecordingMapping mapping;
    mapping.SetClipRect({0, 0, 10, 10});
    const GSTPoint<float> quad[4] = {{-10, 0}, {30, 0}, {30, 2}, {-10, 2}};
    GSTRect<float> bounds = mapping.Map({0, 0, 10, 2}, quad);
    EXPECT_EQ(bounds, (GSTRect<float>{0, 0, 10, 2}));
    ASSERT_EQ(mapping.spans.size(), 2u);
    const Span& s = mapping.spans[0];
    // The span from -10 to 30 runs over u 0 .. 9.999; the clip keeps x 0 .. 9.999.
    EXPECT_EQ(s.x0, 0.0f);
    EXPECT_NEAR(s.x1, 9.999f, 1e-6);
    EXPECT_NEAR(s.u, 9.999 * 0.25, 1e-9);
    EXPECT_NEAR(s.du, 9.999 / 40, 1e-6);
}

TEST(FourPointMapping, ApexSpanNarrowerThanTheToleranceHasNoSteps)
{
    RecordingMapping mapping;
    const GSTPoint<float> diamond[4] = {{5, 0.5f}, {10, 10.5f}, {5, 20.5f}, {0, 10.5f}};
    mapping.Map({0, 0, 8, 8}, diamond);
    ASSERT_EQ(mapping.spans.size(), 21u);
    const Span& apex = mapping.spans[0];
    EXPECT_EQ(apex.y, 0.5f);
    EXPECT_EQ(apex.x0, 5.0f);
    EXPECT_EQ(apex.x1, 5.0f);
    EXPECT_EQ(apex.du, 0.0f);
    EXPECT_EQ(apex.dv, 0.0f);
    // One scanline down both sides have moved half a pixel out; the source runs down the left
    // (0-3) and the top (0-1) side of the rectangle: u grows on one, v on the other.
    const Span& next = mapping.spans[1];
    EXPECT_EQ(next.x0, 4.5f);
    EXPECT_EQ(next.x1, 5.5f);
    EXPECT_NEAR(next.u, 0.0, 1e-12);
    EXPECT_NEAR(next.v, (8 - 0.0001) / 10, 1e-12);
    EXPECT_NEAR(next.du, ((8 - 0.0001) / 10) / 1.0, 1e-6);
    EXPECT_NEAR(next.dv, -((8 - 0.0001) / 10) / 1.0, 1e-6);
}

TEST(FourPointMapping, ScanOneLineReportsRemainingScanlines)
{
    RecordingMapping mapping;
    mapping.scanOnRender = false;
    const GSTPoint<float> quad[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    mapping.Map({0, 0, 4, 3}, quad);
    EXPECT_TRUE(mapping.spans.empty());
    EXPECT_EQ(mapping.ScanOneLine(), 1);
    EXPECT_EQ(mapping.ScanOneLine(), 1);
    EXPECT_EQ(mapping.ScanOneLine(), 0);
    EXPECT_EQ(mapping.ScanOneLine(), 0);
    EXPECT_EQ(mapping.spans.size(), 3u);
}

// A quadrilateral reaching far beyond the clip rectangle is walked to the first clipped scanline
// in a few steps, not one scanline at a time (which would take ages or, where the scanline
// position can no longer grow by one, never end).
TEST(FourPointMapping, HugeCoordinatesNeverLoop)
{
    {
        RecordingMapping mapping;
        mapping.SetClipRect({0, 0, 10, 4});
        const GSTPoint<float> tall[4] = {{0, -1e6f}, {10, -1e6f}, {10, 1e6f}, {0, 1e6f}};
        mapping.Map({0, 0, 100, 100}, tall);
        ASSERT_EQ(mapping.spans.size(), 4u);
        // A million and a half scanlines down the left side: v = (1e6 + 0.5) (100 - 0.0001) / 2e6.
        EXPECT_NEAR(mapping.spans[0].v, (1e6 + 0.5) * (100 - 0.0001) / 2e6, 1e-6);
        EXPECT_EQ(mapping.spans[0].y, 0.5f);
        EXPECT_NEAR(mapping.spans[3].v, (1e6 + 3.5) * (100 - 0.0001) / 2e6, 1e-6);
    }
    {
        RecordingMapping mapping;
        mapping.SetClipRect({0, 0, 10, 4});
        const GSTPoint<float> reaching[4] = {{0, -1e30f}, {10, -1e30f}, {10, 10}, {0, 10}};
        for (std::int16_t perspective : {0, 1}) {
            mapping.spans.clear();
            mapping.SetPerspective(perspective);
            mapping.Map({0, 0, 100, 100}, reaching);
            ASSERT_EQ(mapping.spans.size(), 4u) << perspective;
            for (const Span& s : mapping.spans) {
                EXPECT_TRUE(std::isfinite(s.u) && std::isfinite(s.v));
                EXPECT_GE(s.v, 0.0);
                EXPECT_LE(s.v, 100.0);
            }
        }
    }
    {
        // Scanlines beyond 2^24, where a float position stops growing by one.
        RecordingMapping mapping;
        const float top = 16777216.0f;
        mapping.SetClipRect({0, 16777216, 10, 8});
        const GSTPoint<float> far[4] = {Corner(0, top - 1024), Corner(10, top - 1024), Corner(10, top + 1024),
                                        Corner(0, top + 1024)};
        for (std::int16_t perspective : {0, 1}) {
            mapping.spans.clear();
            mapping.SetPerspective(perspective);
            mapping.Map({0, 0, 10, 10}, far);
            EXPECT_EQ(mapping.spans.size(), 8u) << perspective;
        }
    }
    {
        // Corners that are not finite render nothing.
        RecordingMapping mapping;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        const GSTPoint<float> bad[4] = {{0, nan}, {10, 0}, {10, 10}, {0, 10}};
        EXPECT_EQ(mapping.Map({0, 0, 10, 10}, bad).height, 0.0f);
        const GSTPoint<float> infinite[4] = {{0, -inf}, {10, -inf}, {10, 10}, {0, 10}};
        EXPECT_EQ(mapping.Map({0, 0, 10, 10}, infinite).height, 0.0f);
        EXPECT_TRUE(mapping.spans.empty());
    }
}

TEST(FourPointMapping, ClipRectOfZeroWidthEmitsNoSpan)
{
    for (std::int16_t perspective : {0, 1}) {
        RecordingMapping mapping;
        mapping.SetPerspective(perspective);
        mapping.SetClipRect({5, 0, 0, 10});
        const GSTPoint<float> quad[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
        mapping.Map({0, 0, 10, 10}, quad);
        EXPECT_TRUE(mapping.spans.empty()) << perspective;
    }
}

// The edge step of the linear walk over a rhombus: each source point is where the scanline crosses
// its chain's edge, moving one increment a step; on the step that passes a corner the chain takes
// the next edge; the step past the last scanline still moves the edges on and the points by their
// old increments, and sets up no new edge.
TEST(FourPointMapping, EdgeStepsFollowTheScanlineAcrossTheCorners)
{
    RecordingMapping mapping;
    mapping.scanOnRender = false;
    const GSTPoint<float> rhombus[4] = {{50, 0}, {100, 25}, {50, 50}, {0, 25}};
    mapping.Map({0, 0, 100, 50}, rhombus);
    const double du = (100 - 0.0001) / 25, dv = (50 - 0.0001) / 25;
    struct State
    {
        const char* when;
        std::int32_t edgeA, edgeB;
        double uA, vA, uB, vB;
        float dyA, dxA, dyB, dxB;
    };
    auto expect = [&](const State& s) {
        SCOPED_TRACE(s.when);
        const auto &a = mapping.ChainA(), &b = mapping.ChainB();
        EXPECT_EQ(a.edge, s.edgeA);
        EXPECT_EQ(b.edge, s.edgeB);
        EXPECT_NEAR(a.source.x, s.uA, 1e-9);
        EXPECT_NEAR(a.source.y, s.vA, 1e-9);
        EXPECT_NEAR(b.source.x, s.uB, 1e-9);
        EXPECT_NEAR(b.source.y, s.vB, 1e-9);
        EXPECT_EQ(a.dy, s.dyA);
        EXPECT_EQ(a.dx, s.dxA);
        EXPECT_EQ(b.dy, s.dyB);
        EXPECT_EQ(b.dx, s.dxB);
    };
    EXPECT_EQ(mapping.CurrentY(), 0.5);
    EXPECT_NEAR(mapping.ChainA().step.x, 3.999996, 1e-12);
    EXPECT_EQ(mapping.ChainA().step.y, 0.0);
    EXPECT_EQ(mapping.ChainB().step.x, 0.0);
    EXPECT_NEAR(mapping.ChainB().step.y, 1.999996, 1e-12);
    expect({"set up", 0, 4, 0.5 * du, 0, 0, 0.5 * dv, 25, 50, 25, -50});
    for (int i = 0; i < 24; ++i)
        mapping.Step();
    EXPECT_EQ(mapping.CurrentY(), 24.5);
    expect({"24 steps", 0, 4, 24.5 * du, 0, 0, 24.5 * dv, 25, 50, 25, -50});
    mapping.Step();
    expect({"past the side corners", 1, 5, 99.999, 0.5 * dv, 0.5 * du, 49.999, 25, -50, 25, 50});
    for (int i = 0; i < 24; ++i)
        mapping.Step();
    EXPECT_EQ(mapping.CurrentY(), 49.5);
    expect({"at the last scanline", 1, 5, 99.999, 24.5 * dv, 24.5 * du, 49.999, 25, -50, 25, 50});
    mapping.Step();
    EXPECT_EQ(mapping.CurrentY(), 50.5);
    expect({"past the last scanline", 2, 6, 99.999, 25.5 * dv, 25.5 * du, 49.999, 25, -50, 25, 50});
}

// A scanline exactly at the lower corner keeps the chain on its edge (the change comes with the
// next step); in the perspective mode a step only moves the scanline.
TEST(FourPointMapping, EdgeStepAtTheCornerAndInThePerspectiveMode)
{
    RecordingMapping mapping;
    mapping.scanOnRender = false;
    // Corner 1 lies on the scanline 2.5.
    const GSTPoint<float> quad[4] = {{2, 0.5f}, {10, 2.5f}, {6, 9}, {0, 6}};
    mapping.Map({0, 0, 8, 8}, quad);
    mapping.Step();
    mapping.Step();
    EXPECT_EQ(mapping.CurrentY(), 2.5);
    EXPECT_EQ(mapping.ChainA().edge, 0);
    EXPECT_NEAR(mapping.ChainA().source.x, 2 * (8 - 0.0001) / 2, 1e-9);
    mapping.Step();
    EXPECT_EQ(mapping.ChainA().edge, 1);
    EXPECT_NEAR(mapping.ChainA().source.x, 7.999, 1e-9);
    EXPECT_NEAR(mapping.ChainA().source.y, (8 - 0.0001) / 6.5, 1e-9);

    mapping.SetPerspective(1);
    const auto before = mapping.ChainA();
    const double y = mapping.CurrentY();
    mapping.Step();
    EXPECT_EQ(mapping.CurrentY(), y + 1);
    EXPECT_EQ(mapping.ChainA().edge, before.edge);
    EXPECT_EQ(mapping.ChainA().source, before.source);
    EXPECT_EQ(mapping.ChainA().step, before.step);
}

// Tone curves: value semantics, identity, point editing and the evaluation of every kind against
// values worked out from the curve definitions.

#include "geometry/curves/GSCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

GSCurve CurveOf(std::int32_t type, std::initializer_list<GSCurve::Point> points, bool circular = false)
{
    GSCurve curve(false);
    curve.SetCircular(circular, false);
    curve.SetTypeValue(type);
    for (const GSCurve::Point& p : points)
        curve.AppendPoint(p);
    return curve;
}

std::vector<float> Samples(const GSCurve& curve, std::int32_t n)
{
    std::vector<float> out(static_cast<std::size_t>(n), -7.0f);
    curve.Evaluate(n, out.data());
    return out;
}

TEST(Curve, IdentityAndEquality)
{
    EXPECT_TRUE(GSCurve().IsIdentity());
    EXPECT_TRUE(CurveOf(1, {{0, 0}, {0.5f, 0.5f}, {1, 1}}).IsIdentity());
    EXPECT_FALSE(CurveOf(1, {{0, 0}, {0.4f, 0.4f}, {1, 1}}).IsIdentity());
    EXPECT_TRUE(CurveOf(5, {{0.2f, 0.5f}, {0.7f, 0.500001f}}, true).IsIdentity());
    EXPECT_FALSE(CurveOf(5, {{0.2f, 0.5f}, {0.7f, 0.6f}}, true).IsIdentity());

    GSCurve table;
    std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    table.SetByteTable(bytes);
    EXPECT_TRUE(table.IsIdentity());
    GSCurve copy(table);
    EXPECT_TRUE(copy.IsEqual(table));
    bytes[3] = 4;
    copy.SetByteTable(bytes);
    EXPECT_FALSE(copy.IsEqual(table));
    EXPECT_FALSE(copy.IsIdentity());
    EXPECT_FALSE(GSCurve().IsEqual(table));
    EXPECT_TRUE(GSCurve().IsEqual(GSCurve()));
}

TEST(Curve, PointEditing)
{
    GSCurve curve;
    EXPECT_EQ(curve.InsertPoint({0.5f, 1.2f}, true), 1);
    EXPECT_EQ(curve.PointAt(1).y, 1.0f);
    // Too close to its neighbour: moved 1/255 away.
    EXPECT_EQ(curve.InsertPoint({0.5f, 0.3f}, true), 1);
    EXPECT_FLOAT_EQ(curve.PointAt(1).x, 0.5f - 1.0f / 255.0f);
    GSCurve appended(false);
    EXPECT_FALSE(appended.AppendPoint({0.5f, 0.5f}));
    EXPECT_TRUE(appended.AppendPoint({0.4f, 0.5f}));
    EXPECT_FLOAT_EQ(appended.PointAt(1).x, 0.5f + 1.0f / 255.0f);

    GSCurve many;
    int accepted = 0;
    for (int i = 1; i < 100; ++i)
        accepted += many.InsertPoint({i / 100.0f, 0.5f}, true) >= 0;
    EXPECT_EQ(many.CountPoints(), 64);
    EXPECT_EQ(accepted, 62);
}

TEST(Curve, KindsThroughThreePoints)
{
    // Natural cubic spline through (0, 0), (0.5, 0.8), (1, 1): second derivative at the middle
    // point -4.8, worked out from the spline equations.
    std::vector<float> spline = Samples(CurveOf(1, {{0, 0}, {0.5f, 0.8f}, {1, 1}}), 256);
    EXPECT_EQ(spline[0], 0.0f);
    EXPECT_NEAR(spline[64], 0.45789129f, 1e-5);
    EXPECT_NEAR(spline[128], 0.80195387f, 1e-5);
    EXPECT_NEAR(spline[191], 0.95593051f, 1e-5);
    EXPECT_NEAR(spline[255], 1.0f, 1e-6);

    // The quadratic through the points: -1.2 x^2 + 2.2 x.
    std::vector<float> quadratic = Samples(CurveOf(2, {{0, 0}, {0.5f, 0.8f}, {1, 1}}), 5);
    const float expected[5] = {0.0f, 0.475f, 0.8f, 0.975f, 1.0f};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(quadratic[k], expected[k], 1e-5) << k;

    for (std::int32_t kind : {5, 6, 7}) {
        std::vector<float> s = Samples(CurveOf(kind, {{0, 0}, {0.5f, 0.8f}, {1, 1}}), 256);
        EXPECT_NEAR(s[0], 0.0f, 1e-6) << kind;
        EXPECT_NEAR(s[255], 1.0f, 1e-5) << kind;
        EXPECT_NEAR(s[128], 0.8f, 0.01f) << kind;
        for (int k = 1; k < 256; ++k)
            EXPECT_GE(s[k], s[k - 1] - 1e-6f) << kind << " " << k;
    }
}

TEST(Curve, EndsAndWrapAround)
{
    // Spline: the first point's output repeats up to its input.
    std::vector<float> spline = Samples(CurveOf(1, {{0.2f, 0.3f}, {0.6f, 0.5f}, {1, 1}}), 11);
    EXPECT_EQ(spline[0], 0.3f);
    EXPECT_EQ(spline[2], 0.3f);
    // Polynomial: 0 before the first point and 1 after the last, whatever their outputs.
    std::vector<float> poly = Samples(CurveOf(2, {{0.2f, 0.5f}, {0.5f, 0.6f}, {0.8f, 0.5f}}), 11);
    EXPECT_EQ(poly[0], 0.0f);
    EXPECT_EQ(poly[1], 0.0f);
    EXPECT_EQ(poly[9], 1.0f);
    EXPECT_EQ(poly[10], 1.0f);

    // Circular straight segments: before 0.25 on the line from (-0.25, 0.6), after 0.75 towards
    // (1.25, 0.2); the last sample is the last point's output.
    std::vector<float> linear = Samples(CurveOf(3, {{0.25f, 0.2f}, {0.75f, 0.6f}}, true), 9);
    const float expected[9] = {0.4f, 0.3f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.5f, 0.6f};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(linear[k], expected[k], 1e-5) << k;

    // A circular smooth curve with one point is flat at its output.
    GSCurve flat;
    flat.SetCircular(true, true);
    for (float v : Samples(flat, 7))
        EXPECT_EQ(v, 0.5f);
}

TEST(Curve, ClampedSplineStaysWithinNeighbouringOutputs)
{
    std::vector<float> s = Samples(CurveOf(7, {{0, 0}, {0.5f, 1}, {1, 0.9f}}), 512);
    float top = 0;
    for (float v : s)
        top = std::max(top, v);
    EXPECT_LE(top, 1.0f);
    // The natural spline through the same points overshoots past 1 and is only clamped.
    std::vector<float> natural = Samples(CurveOf(1, {{0, 0}, {0.5f, 1}, {1, 0.9f}}), 512);
    int atOne = 0;
    for (float v : natural)
        atOne += v == 1.0f;
    EXPECT_GT(atOne, 1);
}

TEST(Curve, TableKinds)
{
    GSCurve curve;
    std::uint8_t bytes[256];
    for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(i < 128 ? 2 * i : 255);
    curve.SetByteTable(bytes);
    std::vector<float> linear = Samples(curve, 257);
    std::vector<float> cubic = Samples(curve, 258);
    EXPECT_EQ(linear[0], 0.0f);
    EXPECT_EQ(linear[256], 1.0f);
    EXPECT_EQ(cubic[257], 1.0f);
    // Halfway between entries 10 and 11 (20 and 22): 21 / 255.
    std::vector<float> eleven = Samples(curve, 511);
    EXPECT_NEAR(eleven[21], 21.0f / 255.0f, 2e-3);

    std::uint8_t byteTable[256];
    curve.FillByteTable(256, 255, byteTable);
    EXPECT_EQ(byteTable[100], 200);
    EXPECT_EQ(byteTable[200], 255);
}

TEST(Curve, Tables)
{
    GSCurve identity;
    std::vector<std::uint16_t> words(65536);
    identity.FillWordTable(65536, 65535, words.data());
    for (int i = 0; i < 65536; i += 997)
        EXPECT_EQ(words[i], i);
    GSCurve circular;
    circular.SetCircular(true, true);
    circular.FillWordTable(3, 65535, words.data());
    EXPECT_EQ(words[0], 32767);
    EXPECT_EQ(words[2], 32767);

    // Falling straight line: every entry written, results within 0..max.
    GSCurve falling = CurveOf(3, {{0, 1}, {1, 0}});
    std::vector<std::uint8_t> bytes(256, 7);
    falling.FillByteTable(256, 255, bytes.data());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(bytes[i], 255 - i) << i;
    std::vector<std::int32_t> ints(10, -1);
    falling.FillIntTable(10, 9, ints.data());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ints[i], 9 - i);
    std::uint8_t single = 7;
    falling.FillByteTable(1, 255, &single);
    EXPECT_EQ(single, 255);
}

} // namespace

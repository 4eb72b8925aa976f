// The drawing matrix: products, inverses, decomposition, point and rectangle transforms, the
// rectangle and quadrilateral maps, the convexity test, the archive form and the dictionary
// value kind. Expected values were worked out independently (3 x 3 products and inverses by
// Gaussian elimination, homographies from the eight-equation system).

#include "foundation/archive/GSObjectDictionary.h"
#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/matrix/GSDrawingMatrixObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Bytes = std::vector<std::uint8_t>;

// Compares fields in the order a, b, c, d, tx, ty, p, q, w. A list of six values leaves the
// perspective row unchecked, and more than nine would read past the array. The affine flag is not
// looked at, so tests that care about it check it separately. A tolerance of 0 demands exact
// equality.
void ExpectMatrix(const GSDrawingMatrix& m, std::initializer_list<double> values, double tolerance = 1e-9)
{
    const double actual[9] = {m.a, m.b, m.c, m.d, m.tx, m.ty, m.p, m.q, m.w};
    int i = 0;
    for (double expected : values) {
        EXPECT_NEAR(actual[i], expected, tolerance) << "value " << i;
        ++i;
    }
}

// The last constructor argument is the affine flag. It is 0 here whatever the values are, so even
// p = 0, q = 0, w = 1 gives a matrix treated as a perspective one.
GSDrawingMatrix Perspective(double a, double b, double c, double d, double tx, double ty, double p, double q,
                            double w)
{
    return GSDrawingMatrix(a, b, c, d, tx, ty, p, q, w, 0);
}

Bytes AllBytes(GSFile& file)
{
    // Takes the whole memory buffer, independent of the current stream position, so no seek is
    // needed before calling it.
    const auto& data = file.GetMemoryData();
    return Bytes(data.Elements(), data.Elements() + data.Count());
}

// A memory stream holding the bytes, at position 0.
void Load(GSFile& file, const Bytes& bytes)
{
    // An ASSERT in a helper leaves only the helper. After a failure here the calling test still
    // runs on, with a stream that is not ready.
    ASSERT_EQ(file.OpenMemory(-100, 64), 0);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(file.WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size())), 0);
    // Writing leaves the position behind the last byte, so without this seek the following read
    // would start at the end.
    ASSERT_EQ(file.Seek(0, 0), 0);
}

// Writes the matrix into a fresh memory stream (classic encoding) and reads it back.
GSDrawingMatrix RoundTrip(GSDrawingMatrix m, GSStatus* readStatus = nullptr)
{
    // The matrix comes in by value because Write can change the matrix it is called on (a NaN
    // turns it into the identity). The caller's matrix stays as it was.
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    EXPECT_EQ(m.Write(&file), 0);
    EXPECT_EQ(file.Seek(0, 0), 0);
    // Starting from nines makes a field that Read fails to set stand out, which a default matrix
    // could hide.
    GSDrawingMatrix back(9, 9, 9, 9, 9, 9);
    GSStatus status = back.Read(&file);
    // A caller that passes readStatus takes over the check; otherwise a failed read is reported
    // here.
    if (readStatus)
        *readStatus = status;
    else
        EXPECT_EQ(status, 0);
    return back;
}

// An object of the given version whose fields the callback writes.
template <class WriteFields> Bytes TaggedObject(std::uint16_t version, WriteFields writeFields)
{
    GSFile file(-100, 64);
    EXPECT_EQ(file.OpenWorker(), 0);
    GSTagWriter writer(&file);
    // The version and the closing mark frame whatever the callback writes. The callback must close
    // each tag it begins and hand back 0 on success, since its result is checked like the writer's
    // own statuses.
    EXPECT_EQ(writer.BeginObject(version), 0);
    EXPECT_EQ(writeFields(file, writer), 0);
    EXPECT_EQ(writer.EndObject(), 0);
    return AllBytes(file);
}

[[nodiscard]] GSStatus ReadFrom(const Bytes& bytes, GSDrawingMatrix& m)
{
    GSFile file;
    Load(file, bytes);
    return m.Read(&file);
}

} // namespace

// ---- products and inverses ------------------------------------------------------------------------

TEST(DrawingMatrix, AffineProductAppliesTheLeftMatrixFirst)
{
    GSDrawingMatrix a(2, 1, -1, 3, 5, -7);
    GSDrawingMatrix b(0.5, -2, 4, 1, -3, 2);
    GSDrawingMatrix product = a * b;
    // Points are row vectors, so each value is a row of a times a column of b: a = 2 * 0.5 + 1 * 4
    // = 5, and tx = 5 * 0.5 + (-7) * 4 - 3 = -28.5. The reversed order would give other numbers.
    ExpectMatrix(product, {5, -3, 11.5, 5, -28.5, -15, 0, 0, 1});
    EXPECT_EQ(product.affine, 1);
    // The product applies a first: transforming by it equals transforming twice.
    GSTPoint<double> once = TransformDoublePointByMatrix({3, -2}, product);
    // Step by step, (3, -2) goes to (13, -10) under a and then to (-36.5, -34) under b. The
    // product gives the same point at once.
    GSTPoint<double> twice = TransformDoublePointByMatrix(TransformDoublePointByMatrix({3, -2}, a), b);
    EXPECT_NEAR(once.x, twice.x, 1e-12);
    EXPECT_NEAR(once.y, twice.y, 1e-12);
    // Concat works in place and leaves the other unchanged.
    GSDrawingMatrix c = a;
    c.Concat(b);
    EXPECT_TRUE(c.IsEqual(product));
    ExpectMatrix(b, {0.5, -2, 4, 1, -3, 2, 0, 0, 1});
}

TEST(DrawingMatrix, PerspectiveDeterminantInverseAndProductBackToAffine)
{
    GSDrawingMatrix m = Perspective(1, 0.5, -0.25, 2, 10, 20, 0.001, 0.002, 1.5);
    // p, q and w form the third column: 1 * (2 * 1.5 - 0.002 * 20) + 0.5 * (0.25 * 1.5 + 0.002 *
    // 10) + 0.001 * (-0.25 * 20 - 2 * 10) = 2.96 + 0.1975 - 0.025 = 3.1325.
    EXPECT_NEAR(m.Determinant(), 3.1325, 1e-12);
    GSDrawingMatrix inverse = m.Inverted();
    EXPECT_EQ(inverse.affine, 0);
    ExpectMatrix(inverse,
                 {0.9449321628092576, -0.23304070231444546, 0.12609736632083002, 0.47565841979249796,
                  -7.980845969672784, -4.78850758180367, -0.00031923383878690315, -0.0007182761372705515,
                  0.6783719074221867},
                 1e-12);
    GSTPoint<double> point = TransformDoublePointByMatrix({3, 4}, m);
    // Before the division the point is (12, 29.5), and w' = 3 * 0.001 + 4 * 0.002 + 1.5 = 1.511.
    // 12 / 1.511 gives 7.9418.
    EXPECT_NEAR(point.x, 7.941760423560557, 1e-12);
    EXPECT_NEAR(point.y, 19.523494374586367, 1e-12);
    // A perspective matrix times its inverse comes back affine.
    GSDrawingMatrix product = m * inverse;
    // Rounding can leave the last column slightly off (0, 0, 1), so the product has to recognise
    // an affine result within a tolerance and set the flag itself.
    EXPECT_EQ(product.affine, 1);
    ExpectMatrix(product, {1, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-12);
}

TEST(DrawingMatrix, AffineInverseAndSingularMatrices)
{
    GSDrawingMatrix m(2, 1, -1, 3, 5, -7);
    EXPECT_DOUBLE_EQ(m.Determinant(), 7.0);
    GSDrawingMatrix inverse = m.Inverted();
    EXPECT_EQ(inverse.affine, 1);
    EXPECT_TRUE((m * inverse).IsEqual(GSDrawingMatrix::Identity()));
    // The determinant is 2 * 3 - 1 * (-1) = 7. The 2 x 2 part is swapped and negated over 7, and
    // the translation is c * ty - d * tx = 7 - 15 = -8 and b * tx - a * ty = 5 + 14 = 19, each
    // over 7.
    ExpectMatrix(inverse,
                 {3.0 / 7, -1.0 / 7, 1.0 / 7, 2.0 / 7, (-7 * -1 - 5 * 3) / 7.0, (5 * 1 + 7 * 2) / 7.0});

    // A singular matrix gives a very large but finite inverse, whatever the sign.
    GSDrawingMatrix singular(1, 2, 2, 4, 1, 1);
    GSDrawingMatrix large = singular.Inverted();
    // The determinant 1 * 4 - 2 * 2 is 0, and 1e-9 stands in as the divisor. Callers get no error
    // from Inverted, only huge values such as 4e9.
    EXPECT_DOUBLE_EQ(large.a, 4 / 1e-9);
    EXPECT_DOUBLE_EQ(large.b, -2 / 1e-9);
    EXPECT_TRUE(std::isfinite(large.tx) && std::isfinite(large.ty));

    // The inverse of a matrix with the flag cleared keeps it cleared, even without a perspective.
    GSDrawingMatrix flagged = Perspective(2, 0, 0, 4, 1, 1, 0, 0, 1);
    EXPECT_EQ(flagged.Inverted().affine, 0);
    ExpectMatrix(flagged.Inverted(), {0.5, 0, 0, 0.25, -0.5, -0.25, 0, 0, 1});
}

TEST(DrawingMatrix, NormalizeResetIfNaNAndRoundTranslation)
{
    // The snap to affine has limits: perspective terms of 1e-10 and a w that is off by 1e-6 are
    // cleaned to 0, 0 and 1, while a term of 1e-8 further down counts as a real perspective and
    // keeps the flag at 0.
    GSDrawingMatrix almost = Perspective(1, 0, 0, 1, 0, 0, 1e-10, -1e-10, 1.000001);
    almost.Normalize();
    EXPECT_EQ(almost.affine, 1);
    ExpectMatrix(almost, {1, 0, 0, 1, 0, 0, 0, 0, 1});
    GSDrawingMatrix real = Perspective(1, 0, 0, 1, 0, 0, 1e-8, 0, 1);
    real.Normalize();
    EXPECT_EQ(real.affine, 0);

    // One NaN, here in d, resets every field and not just the bad one. A partly repaired matrix
    // would be an arbitrary transform.
    GSDrawingMatrix withNaN(1, 2, 3, kNaN, 5, 6);
    withNaN.ResetIfNaN();
    EXPECT_TRUE(withNaN.IsEqual(GSDrawingMatrix::Identity()));
    EXPECT_EQ(withNaN.a, 1.0);
    EXPECT_EQ(withNaN.affine, 1);
    // An affine matrix ignores its perspective terms.
    GSDrawingMatrix ignored(2, 0, 0, 2, 0, 0);
    // The constructor left the flag at 1, so the check stops before p, q and w and the scale of 2
    // survives. With the flag at 0, as in the next matrix, a NaN in q is enough for a reset.
    ignored.w = kNaN;
    ignored.ResetIfNaN();
    EXPECT_EQ(ignored.a, 2.0);
    GSDrawingMatrix perspectiveNaN = Perspective(2, 0, 0, 2, 0, 0, 0, kNaN, 1);
    perspectiveNaN.ResetIfNaN();
    EXPECT_EQ(perspectiveNaN.a, 1.0);
    EXPECT_EQ(perspectiveNaN.affine, 1);

    GSDrawingMatrix t = GSDrawingMatrix::MakeTranslation(2.5, -2.5);
    // The argument decides where halves go: true sends them up (2.5 to 3, -2.5 to -2), false sends
    // them down (2.5 to 2, -2.5 to -3). The direction is the same for negative values, unlike
    // std::round, which goes away from zero.
    t.RoundTranslation(true);
    EXPECT_EQ(t.tx, 3.0);
    EXPECT_EQ(t.ty, -2.0);
    t = GSDrawingMatrix::MakeTranslation(2.5, -2.5);
    t.RoundTranslation(false);
    EXPECT_EQ(t.tx, 2.0);
    EXPECT_EQ(t.ty, -3.0);
}

// ---- construction -------------------------------------------------------------------------------

TEST(DrawingMatrix, RotationTurnsCounterClockwiseOnTheScreen)
{
    GSDrawingMatrix quarter = GSDrawingMatrix::MakeRotation(kPi / 2);
    // Screen y grows downwards, so a counter-clockwise quarter turn takes (1, 0) up to (0, -1).
    // This means b is minus the sine of the angle.
    GSTPoint<double> x = TransformDoublePointByMatrix({1, 0}, quarter);
    EXPECT_NEAR(x.x, 0.0, 1e-12);
    EXPECT_NEAR(x.y, -1.0, 1e-12);
    EXPECT_TRUE(GSDrawingMatrix::MakeRotation(0).IsEqual(GSDrawingMatrix::Identity()));
    EXPECT_EQ(GSDrawingMatrix::MakeRotation(0).b, 0.0);

    // About a rectangle's centre (20, 15): the centre stays, the top-left corner turns.
    GSDrawingMatrix around =
        GSDrawingMatrix::MakeRotationAroundCenter({10, 10, 20, 10}, static_cast<float>(kPi));
    GSTPoint<double> centre = TransformDoublePointByMatrix({20, 15}, around);
    EXPECT_NEAR(centre.x, 20, 1e-5);
    EXPECT_NEAR(centre.y, 15, 1e-5);
    GSTPoint<double> corner = TransformDoublePointByMatrix({10, 10}, around);
    EXPECT_NEAR(corner.x, 30, 1e-5);
    EXPECT_NEAR(corner.y, 20, 1e-5);
}

TEST(DrawingMatrix, SimpleMakers)
{
    ExpectMatrix(GSDrawingMatrix::MakeTranslationToPoint({3.5f, -2}), {1, 0, 0, 1, 3.5, -2, 0, 0, 1});
    ExpectMatrix(GSDrawingMatrix::MakeUniformScale(3), {3, 0, 0, 3, 0, 0});
    // With row vectors c carries y into x (x' = x + 0.5 y), so the x shear sits in the third value
    // and the y shear in the second.
    ExpectMatrix(GSDrawingMatrix::MakeShearX(0.5), {1, 0, 0.5, 1, 0, 0});
    ExpectMatrix(GSDrawingMatrix::MakeShearY(0.5), {1, 0.5, 0, 1, 0, 0});
    ExpectMatrix(GSDrawingMatrix::MakeShearXByAngle(kPi / 4), {1, 0, 1, 1, 0, 0});
    ExpectMatrix(GSDrawingMatrix::MakeShearYByAngle(kPi / 4), {1, 1, 0, 1, 0, 0});
    // The maker sets the flag by tolerance too: a w of 1.000001 counts as 1, whereas a q of 0.001
    // does not count as 0.
    EXPECT_EQ(GSDrawingMatrix::MakePerspective(0, 0, 1.000001).affine, 1);
    GSDrawingMatrix perspective = GSDrawingMatrix::MakePerspective(0, 0.001, 1);
    EXPECT_EQ(perspective.affine, 0);
    ExpectMatrix(perspective, {1, 0, 0, 1, 0, 0, 0, 0.001, 1});
    // Source (10, 20, 4, 2) onto (0, 0, 8, 1); a zero source width scales by 1.
    GSDrawingMatrix rectToRect = GSDrawingMatrix::MakeRectToRect({10, 20, 4, 2}, {0, 0, 8, 1});
    // Scales are 8 / 4 = 2 and 1 / 2 = 0.5. The translation is the target origin minus the scaled
    // source origin: 0 - 10 * 2 = -20 and 0 - 20 * 0.5 = -10.
    ExpectMatrix(rectToRect, {2, 0, 0, 0.5, -20, -10});
    // The zero width would divide by zero. With scale 1 instead, tx is 5 - 10 = -5, while y still
    // scales by 4 / 2.
    ExpectMatrix(GSDrawingMatrix::MakeRectToRect({10, 20, 0, 2}, {5, 0, 8, 4}), {1, 0, 0, 2, -5, -40});
}

TEST(DrawingMatrix, SetFromArrayAndValidArrays)
{
    const double six[6] = {1, 2, 3, 4, 5, 6};
    GSDrawingMatrix m;
    m.SetFromArray(six, 6, true);
    ExpectMatrix(m, {1, 2, 3, 4, 5, 6, 0, 0, 1});
    EXPECT_EQ(m.affine, 1);
    const double plain[9] = {1, 2, 3, 4, 5, 6, 0, 0, 1};
    // For nine values the third argument decides about a trivial perspective row: false lets 0, 0,
    // 1 make the matrix affine, true keeps it marked as perspective. Six values give an affine
    // matrix even with true, as above.
    EXPECT_EQ(m.SetFromArray(plain, 9, false).affine, 1);
    EXPECT_EQ(m.SetFromArray(plain, 9, true).affine, 0);
    const float floats[9] = {1, 0, 0, 1, 0, 0, 0.5f, 0, 1};
    m.SetFromArray(floats, 9, false);
    EXPECT_EQ(m.affine, 0);
    EXPECT_EQ(m.p, 0.5);

    const float inf[6] = {1, 0, 0, 1, std::numeric_limits<float>::infinity(), 0};
    const double nan[9] = {1, 0, 0, 1, 0, 0, 0, kNaN, 1};
    EXPECT_TRUE(IsValidMatrixArray(six, 6));
    EXPECT_TRUE(IsValidMatrixArray(plain, 9));
    // Only counts of 6 and 9 are accepted, so a partial perspective row is refused even when its
    // numbers are finite.
    EXPECT_FALSE(IsValidMatrixArray(plain, 7));
    EXPECT_FALSE(IsValidMatrixArray(plain, 8));
    EXPECT_FALSE(IsValidMatrixArray(inf, 6));
    EXPECT_FALSE(IsValidMatrixArray(nan, 9));
    // Only the first count values are examined. The NaN sits at index 7, outside the six asked
    // about.
    EXPECT_TRUE(IsValidMatrixArray(nan, 6));
}

TEST(DrawingMatrix, RectToQuadMapsTheCornersInOrder)
{
    const GSTPoint<float> quad[4] = {{0, 0}, {200, 10}, {180, 150}, {-20, 120}};
    GSTRect<float> rect{10, 20, 100, 50};
    GSDrawingMatrix m = GSDrawingMatrix::MakeRectToQuad(rect, quad);
    EXPECT_EQ(m.affine, 0);
    // Corners run top left, top right, bottom right, bottom left, and must be listed in the order
    // of the quad's points. Starting elsewhere or going the other way round would pair the wrong
    // corners.
    const GSTPoint<double> corners[4] = {{10, 20}, {110, 20}, {110, 70}, {10, 70}};
    for (int i = 0; i < 4; ++i) {
        GSTPoint<double> mapped = TransformDoublePointByMatrix(corners[i], m);
        EXPECT_NEAR(mapped.x, quad[i].x, 1e-9) << i;
        EXPECT_NEAR(mapped.y, quad[i].y, 1e-9) << i;
    }
    // Inner points as the homography solved from the eight equations puts them.
    GSTPoint<double> centre = TransformDoublePointByMatrix({60, 45}, m);
    // An affine map would send the centre to the mean of the quad's corners, (90, 70). The
    // perspective moves it to (82.5, 68.75), where the diagonals of the quad cross.
    EXPECT_NEAR(centre.x, 82.5, 1e-9);
    EXPECT_NEAR(centre.y, 68.75, 1e-9);
    GSTPoint<double> inner = TransformDoublePointByMatrix({35, 60}, m);
    EXPECT_NEAR(inner.x, 28.54838709677418, 1e-9);
    EXPECT_NEAR(inner.y, 101.49193548387096, 1e-9);

    // A parallelogram gives an affine matrix.
    const GSTPoint<float> parallelogram[4] = {{0, 0}, {10, 2}, {13, 12}, {3, 10}};
    // P2 equals P1 + P3 - P0 = (13, 12), so no perspective is needed. On the unit square the rows
    // are just the edges from P0: (10, 2) along the top and (3, 10) down the side.
    GSDrawingMatrix affine = GSDrawingMatrix::MakeRectToQuad(GSTRect<float>{0, 0, 1, 1}, parallelogram);
    EXPECT_EQ(affine.affine, 1);
    ExpectMatrix(affine, {10, 2, 3, 10, 0, 0, 0, 0, 1});
    // A zero-width rectangle keeps the x scale at 1: (x0, 0) goes to P0 plus the top edge per unit.
    GSDrawingMatrix thin = GSDrawingMatrix::MakeRectToQuad(GSTRect<float>{5, 0, 0, 1}, parallelogram);
    // x = 6 lies one unit right of the rectangle's x0 = 5, so it lands on P0 plus one whole top
    // edge, (10, 2).
    GSTPoint<double> unitRight = TransformDoublePointByMatrix({6, 0}, thin);
    EXPECT_NEAR(unitRight.x, 10, 1e-12);
    EXPECT_NEAR(unitRight.y, 2, 1e-12);
}

TEST(DrawingMatrix, QuadToQuadMapsCornersAndInnerPoints)
{
    const GSTPoint<float> square[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const GSTPoint<float> target[4] = {{10, 10}, {120, 30}, {90, 140}, {-10, 90}};
    const GSTPoint<float> skewed[4] = {{5, 5}, {50, 10}, {60, 70}, {0, 40}};
    // The square has parallel sides while the skewed quad has none, so the second case needs a
    // real perspective on the source side as well. The inner points are compared with
    // independently solved values.
    struct Case
    {
        const GSTPoint<float>* from;
        GSTPoint<double> inner;
        GSTPoint<double> expected;
    } cases[] = {
        {square, {30, 70}, {20.284728213977566, 76.02243313201035}},
        {skewed, {30, 30}, {57.29101194217472, 73.67693274670017}},
    };
    for (const Case& c : cases) {
        GSDrawingMatrix m = GSDrawingMatrix::MakeQuadToQuad(c.from, target);
        for (int i = 0; i < 4; ++i) {
            GSTPoint<double> mapped = TransformDoublePointByMatrix({c.from[i].x, c.from[i].y}, m);
            EXPECT_NEAR(mapped.x, target[i].x, 1e-6) << i;
            EXPECT_NEAR(mapped.y, target[i].y, 1e-6) << i;
        }
        GSTPoint<double> inner = TransformDoublePointByMatrix(c.inner, m);
        EXPECT_NEAR(inner.x, c.expected.x, 1e-6);
        EXPECT_NEAR(inner.y, c.expected.y, 1e-6);
    }
}

TEST(DrawingMatrix, SegmentToSegmentScalesAcrossOnlyWhenUniform)
{
    // A0 (1, 1) to A1 (4, 5), length 5; B0 (10, 0) to B1 (10, 10), length 10. The point 5 units
    // to the left of A's direction lands 10 (uniform) or 5 units to the left of B's direction.
    GSTPoint<float> a0{1, 1}, a1{4, 5}, b0{10, 0}, b1{10, 10};
    for (bool uniform : {true, false}) {
        GSDrawingMatrix m = GSDrawingMatrix::MakeSegmentToSegment(a0, a1, b0, b1, uniform);
        GSTPoint<double> start = TransformDoublePointByMatrix({1, 1}, m);
        GSTPoint<double> end = TransformDoublePointByMatrix({4, 5}, m);
        // (-3, 4) is A0 plus (-4, 3), which is at right angles to A's direction (3, 4) and 5 long.
        // B runs along x = 10, so the point ends at x = 10 - 10 = 0 with the length ratio 10 / 5
        // applied across, and at 10 - 5 = 5 without it.
        GSTPoint<double> across = TransformDoublePointByMatrix({-3, 4}, m);
        EXPECT_NEAR(start.x, 10, 1e-5);
        EXPECT_NEAR(start.y, 0, 1e-5);
        EXPECT_NEAR(end.x, 10, 1e-5);
        EXPECT_NEAR(end.y, 10, 1e-5);
        EXPECT_NEAR(across.x, uniform ? 0 : 5, 1e-5);
        EXPECT_NEAR(across.y, 0, 1e-5);
    }
    // A point segment: scale 1, no turn into it.
    GSDrawingMatrix m = GSDrawingMatrix::MakeSegmentToSegment(a0, a0, b0, b1, true);
    GSTPoint<double> start = TransformDoublePointByMatrix({1, 1}, m);
    EXPECT_NEAR(start.x, 10, 1e-5);
    EXPECT_NEAR(start.y, 0, 1e-5);
}

// ---- decomposition and queries --------------------------------------------------------------------

TEST(DrawingMatrix, DecomposeAnglesMirrorsAndComponents)
{
    double sx, sy, angle, shear;
    // Null outputs are skipped, so a caller can ask for the angle alone. A nonzero angle is
    // reported between pi and 3 pi, hence pi / 2 comes back a turn higher as 5 pi / 2 while 3 pi /
    // 2 stays as it is.
    GSDrawingMatrix::MakeRotation(kPi / 2).Decompose(nullptr, nullptr, &angle, nullptr, nullptr, nullptr,
                                                     nullptr, nullptr);
    EXPECT_NEAR(angle, 5 * kPi / 2, 1e-12);
    GSDrawingMatrix::MakeRotation(3 * kPi / 2)
        .Decompose(nullptr, nullptr, &angle, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(angle, 3 * kPi / 2, 1e-12);
    for (double turns : {2.0, 4.0, -2.0}) {
        GSDrawingMatrix::MakeRotation(turns * kPi)
            .Decompose(nullptr, nullptr, &angle, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Whole turns are the exception to that range: they give exactly 0 and not 2 pi, although
        // the sine of a rounded 2 pi is not quite 0.
        EXPECT_EQ(angle, 0.0) << turns;
    }

    // A mirrored matrix: positive scale x, negative scale y.
    GSDrawingMatrix(2, 0, 0, -3, 0, 0)
        .Decompose(&sx, &sy, &angle, &shear, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(sx, 2.0);
    EXPECT_EQ(sy, -3.0);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(shear, 0.0);
    // DecomposeAffine leaves the minus sign on scale x and the angle at 0, so this mirror is not
    // expressed as a half turn with a mirrored y.
    GSDrawingMatrix(-2, 0, 0, 3, 0, 0).DecomposeAffine(sx, sy, angle, shear);
    EXPECT_EQ(sx, -2.0);
    EXPECT_EQ(sy, 3.0);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(shear, 0.0);

    // MakeFromComponents and Decompose undo each other (the angle up to whole turns).
    struct Components
    {
        double sx, sy, angle, shear, p, q, w;
    } table[] = {
        {2, -3, 0.7, 0.4, 0, 0, 1},
        {0.5, 1.5, 4.0, -0.25, 0.001, -0.002, 1.5},
        {1, 1, 2.5, 0, 0, 0.01, 1},
    };
    for (const Components& c : table) {
        GSDrawingMatrix m =
            GSDrawingMatrix::MakeFromComponents(c.sx, c.sy, c.angle, c.shear, {5, 6}, c.p, c.q, c.w);
        // The maker sets the flag from the components. Only the first row, with p and q at 0 and w
        // at 1, is expected to be affine.
        EXPECT_EQ(m.affine, c.p == 0 && c.q == 0 && c.w == 1 ? 1 : 0);
        GSTPoint<double> t;
        double pe, qe, we;
        m.Decompose(&sx, &sy, &angle, &shear, &t, &pe, &qe, &we);
        EXPECT_NEAR(sx, c.sx, 1e-12);
        EXPECT_NEAR(sy, c.sy, 1e-12);
        // The angle returns in the range from pi to 3 pi, so 0.7 comes back as about 6.98. The
        // remainder removes the whole turn before comparing.
        EXPECT_NEAR(std::remainder(angle - c.angle, 2 * kPi), 0.0, 1e-12);
        EXPECT_GE(angle, kPi);
        EXPECT_LT(angle, 3 * kPi);
        EXPECT_NEAR(shear, c.shear, 1e-12);
        EXPECT_NEAR(pe, c.p, 1e-12);
        EXPECT_NEAR(qe, c.q, 1e-12);
        EXPECT_NEAR(we, c.w, 1e-12);
        if (c.p == 0) {
            EXPECT_EQ(t.x, 5.0);
            EXPECT_EQ(t.y, 6.0);
        }
    }
}

TEST(DrawingMatrix, ScaleFactorsSizesAndLengths)
{
    double sx, sy;
    GSDrawingMatrix(-2, 0, 0, 3, 7, 7).GetScaleFactors(sx, sy);
    EXPECT_EQ(sx, -2.0);
    EXPECT_EQ(sy, 3.0);
    // The scale must be applied first: then the rows of the product are the rotated axes with
    // lengths 2 and 3, which is what the factors measure. Rotating first would mix both scales
    // into each row.
    GSDrawingMatrix rotated = GSDrawingMatrix::MakeScale(2, 3) * GSDrawingMatrix::MakeRotation(0.5);
    rotated.GetScaleFactors(sx, sy);
    EXPECT_NEAR(sx, 2, 1e-12);
    EXPECT_NEAR(sy, 3, 1e-12);

    // Only the scale factors act on the size, 10 * 2 and 10 * 3. The rotation in the matrix does
    // not swap or mix width and height.
    GSTSize<float> scaled = ScaleSizeByMatrix(GSTSize<float>{10, 10}, rotated);
    EXPECT_NEAR(scaled.width, 20, 1e-4);
    EXPECT_NEAR(scaled.height, 30, 1e-4);
    GSTSize<double> linear =
        GSDrawingMatrix(1, 2, 3, 4, 100, 100).TransformSize(GSTSize<double>{5, 6}, false);
    // With false the size goes through the 2 x 2 part like a vector, giving 23 and 34. The
    // translation of 100 plays no part.
    EXPECT_EQ(linear.width, 5 * 1 + 6 * 3);
    EXPECT_EQ(linear.height, 5 * 2 + 6 * 4);
    GSTSize<float> mirrored = GSDrawingMatrix(2, 0, 0, -3, 0, 0).TransformSize(GSTSize<float>{1, 1}, true);
    // A mirror shows up as a negative height, so callers cannot assume that a transformed size is
    // positive.
    EXPECT_EQ(mirrored.width, 2.0f);
    EXPECT_EQ(mirrored.height, -3.0f);
    EXPECT_EQ(GSDrawingMatrix(2, 0, 0, 3, 0, 0).ScaleLength(1.5f), 4.5f);
    // The -3 is not used by its magnitude: the length grows by 2 to 3.0, where the matrix above
    // scales by 3 to 4.5.
    EXPECT_EQ(GSDrawingMatrix(2, 0, 0, -3, 0, 0).ScaleLength(1.5f), 3.0f);
}

TEST(DrawingMatrix, TransformKindsAndShapeQueries)
{
    GSDrawingMatrix mirror(1, 0, 0, -1, 0, 0);
    GSDrawingMatrix rotation = GSDrawingMatrix::MakeRotation(0.3);
    GSDrawingMatrix shear = GSDrawingMatrix::MakeShearX(0.2);
    GSDrawingMatrix perspective = GSDrawingMatrix::MakePerspective(0.01, 0, 1);
    GSDrawingMatrix translation = GSDrawingMatrix::MakeTranslation(5, 5);
    struct Case
    {
        const GSDrawingMatrix* m;
        // In the mask 1 stands for a mirror, 2 for a rotation, 4 for a shear and 8 for a
        // perspective. A translation belongs to none of them, so it fails even mask 15, and mask 0
        // matches nothing.
        std::int32_t mask;
        bool expected;
    } cases[] = {
        {&mirror, 1, true},        {&mirror, 2 | 4, false},
        {&rotation, 2, true},      {&rotation, 1 | 4, false},
        {&shear, 4, true},         {&shear, 2, false},
        {&perspective, 8, true},   {&perspective, 1 | 2 | 4, false},
        {&translation, 15, false}, {&rotation, 0, false},
        {&mirror, 8, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m->HasTransformKinds(c.mask), c.expected) << c.mask;

    EXPECT_TRUE(translation.IsTranslationOnly());
    EXPECT_FALSE(mirror.IsTranslationOnly());
    // A mirror along an axis counts as a scale with a negative factor, so code relying on this
    // query must be ready for negative scales.
    EXPECT_TRUE(mirror.IsScaleTranslateOnly());
    EXPECT_FALSE(rotation.IsScaleTranslateOnly());
    EXPECT_FALSE(perspective.IsScaleTranslateOnly());
    EXPECT_TRUE(GSDrawingMatrix::MakeRotation(kPi / 2).IsRightAngleRotation());
    EXPECT_TRUE(GSDrawingMatrix::MakeRotation(kPi).IsRightAngleRotation());
    EXPECT_TRUE(GSDrawingMatrix::Identity().IsRightAngleRotation());
    EXPECT_FALSE(rotation.IsRightAngleRotation());
    // The quarter turn has rows (0, -1) and (1, 0). The shear turns the first into (-0.2, -1),
    // which no longer lies along an axis.
    EXPECT_FALSE((GSDrawingMatrix::MakeRotation(kPi / 2) * shear).IsRightAngleRotation());

    EXPECT_EQ(translation.GetTranslation(), (GSTPoint<float>{5, 5}));
    translation.SetTranslation({-1, 2});
    EXPECT_EQ(translation.tx, -1.0);
    EXPECT_EQ(translation.ty, 2.0);
}

TEST(DrawingMatrix, EqualityIsApproximateAndLooksAtThisMatrixFlag)
{
    GSDrawingMatrix m(1, 2, 3, 4, 5, 6);
    // A difference of 5e-6 in a value still passes as equal and one of 1e-4 does not, so equality
    // here is no proof of identical bits.
    GSDrawingMatrix near(1.000005, 2, 3, 4, 5, 6);
    GSDrawingMatrix far(1.0001, 2, 3, 4, 5, 6);
    EXPECT_TRUE(m.IsEqual(near));
    EXPECT_FALSE(m.IsEqual(far));
    GSDrawingMatrix moved(1, 2, 3, 4, 50, 60);
    EXPECT_FALSE(m.IsEqual(moved));
    EXPECT_TRUE(m.IsEqualExceptTranslation(moved));
    EXPECT_TRUE(m.IsEqual(moved, true));
    EXPECT_FALSE(m.IsEqual(moved, false));
    // Values that are not numbers compare equal.
    EXPECT_TRUE(m.IsEqual(GSDrawingMatrix(kNaN, 2, 3, 4, 5, kNaN)));
    // Only this matrix's flag decides whether the perspective terms count.
    GSDrawingMatrix persp = Perspective(1, 2, 3, 4, 5, 6, 0.5, 0, 1);
    // The comparison is not symmetric. The affine m skips the perspective row and accepts a p of
    // 0.5, while persp looks at that row and finds 0.5 against 0. Which matrix stands on the left
    // matters.
    EXPECT_TRUE(m.IsEqual(persp));
    EXPECT_FALSE(persp.IsEqual(m));
    EXPECT_FALSE(GSDrawingMatrix::Identity().IsEqual(GSDrawingMatrix::UndefinedMatrix));
    // The flag value 2 is neither affine (1) nor perspective (0), which lets the undefined matrix
    // be told apart from usable ones.
    EXPECT_EQ(GSDrawingMatrix::UndefinedMatrix.affine, 2);
}

// ---- point and rectangle transforms ---------------------------------------------------------------

TEST(DrawingMatrix, PointTransformsAndPerspectiveDivision)
{
    // The last four arguments are p = 0, q = 1, w = 0 and the cleared flag. For (3, -2) the
    // undivided point is (7, -3), and dividing by 2 gives (3.5, -1.5). Dividing by -2 itself would
    // flip both signs.
    GSDrawingMatrix m(2, 0, 0, 2, 1, 1, 0, 1, 0, 0);
    // w' = y: at y = 0 the point is not divided, at y = -2 it is divided by |w'| = 2.
    GSTPoint<float> atZero = TransformPointByMatrix({3, 0}, m);
    EXPECT_EQ(atZero.x, 7.0f);
    EXPECT_EQ(atZero.y, 1.0f);
    GSTPoint<float> negative = TransformPointByMatrix({3, -2}, m);
    EXPECT_EQ(negative.x, 3.5f);
    EXPECT_EQ(negative.y, -1.5f);
    GSTPoint<double> doubleNegative = TransformDoublePointByMatrix({3, -2}, m);
    EXPECT_EQ(doubleNegative.x, 3.5);
    EXPECT_EQ(doubleNegative.y, -1.5);

    GSTPoint<float> points[3] = {{0, 1}, {3, 0}, {3, -2}};
    // The points are replaced in place and must agree with the single-point function, including
    // the undivided one at w' = 0.
    m.TransformPoints(3, points);
    EXPECT_EQ(points[0], (GSTPoint<float>{1, 3}));
    EXPECT_EQ(points[1], atZero);
    EXPECT_EQ(points[2], negative);
    GSTPoint<double> doubles[2] = {{0, 1}, {3, -2}};
    TransformDoublePoints(2, doubles, m);
    EXPECT_EQ(doubles[1].x, 3.5);

    // Integer points are rounded down: -0.5 to -1 and 2.9 to 2.
    GSDrawingMatrix shift = GSDrawingMatrix::MakeTranslation(-0.5, 2.9);
    // Truncation towards zero would turn -0.5 into 0, so cells left of the origin would fall
    // together with the first one. Rounding down keeps the steps even across zero.
    EXPECT_EQ(TransformIntPointByMatrix({0, 0}, shift), (GSTPoint<std::int32_t>{-1, 2}));
    // Beyond the 32-bit range: the platform's marker value.
    GSDrawingMatrix huge = GSDrawingMatrix::MakeScale(1e12, 1);
    EXPECT_EQ(TransformIntPointByMatrix({5, 5}, huge).x, INT32_MIN);
}

TEST(DrawingMatrix, RectangleBoundsAndQuads)
{
    GSDrawingMatrix scale = GSDrawingMatrix::MakeUniformScale(0.55);
    // The far edge falls at 10 * 0.55 = 5.5 and the size comes out as 5, so the integer bounds are
    // not widened to cover the fraction.
    EXPECT_EQ(TransformIntRectBounds({0, 0, 10, 10}, scale), (GSTRect<std::int32_t>{0, 0, 5, 5}));
    GSDrawingMatrix quarter = GSDrawingMatrix::MakeRotation(kPi / 2);
    // The quarter turn maps (x, y) to (y, -x). x' therefore runs from 0 to 2 and y' from -4 to 0,
    // and width and height change places.
    GSTRect<float> turned = TransformRectBounds({0, 0, 4, 2}, quarter);
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.y, -4, 1e-6);
    EXPECT_NEAR(turned.width, 2, 1e-6);
    EXPECT_NEAR(turned.height, 4, 1e-6);
    GSTRect<double> doubled = TransformDoubleRectBounds({1, 1, 2, 3}, GSDrawingMatrix(-1, 0, 0, 2, 0, 0));
    // The mirror sends x from 1..3 to -3..-1. The bounds start at the smaller end, so the width
    // stays positive.
    EXPECT_EQ(doubled, (GSTRect<double>{-3, 2, 2, 6}));

    GSTPoint<std::int32_t> corners[4];
    TransformIntRectToQuad({2, 3, 4, 5}, corners, GSDrawingMatrix::MakeTranslation(0.5, -0.5));
    // Integer corners name the last cell inside the rectangle: right is 2 + 4 - 1 = 5 and bottom
    // is 3 + 5 - 1 = 7. After the shift 5.5 rounds down to 5 and 6.5 to 6.
    EXPECT_EQ(corners[0], (GSTPoint<std::int32_t>{2, 2}));
    EXPECT_EQ(corners[1], (GSTPoint<std::int32_t>{5, 2}));
    EXPECT_EQ(corners[2], (GSTPoint<std::int32_t>{5, 6}));
    EXPECT_EQ(corners[3], (GSTPoint<std::int32_t>{2, 6}));
}

TEST(DrawingMatrix, DoubleRectangleHelpers)
{
    const GSTPoint<double> points[3] = {{5, 5}, {1, 8}, {7, 2}};
    EXPECT_EQ(BoundsOfDoublePoints(3, points), (GSTRect<double>{1, 2, 6, 6}));
    // A count of 0 gives an empty rectangle, although the array passed in holds points.
    EXPECT_EQ(BoundsOfDoublePoints(0, points), (GSTRect<double>{}));
    GSTRect<double> rect{0, 0, 0, 0};
    // An empty rectangle adds nothing to a union, on either side. Were the first one counted, the
    // origin would be pulled in and the result would be (0, 0, 4, 5).
    UnionDoubleRect(rect, {3, 4, 1, 1});
    EXPECT_EQ(rect, (GSTRect<double>{3, 4, 1, 1}));
    UnionDoubleRect(rect, {10, 10, 0, 0});
    EXPECT_EQ(rect, (GSTRect<double>{3, 4, 1, 1}));
    UnionDoubleRect(rect, {0, 6, 2, 2});
    // x spans 0 to 4 and y spans 4 to 8. Extending to (-2, 10) below then widens both spans to 6.
    EXPECT_EQ(rect, (GSTRect<double>{0, 4, 4, 4}));
    ExtendDoubleRectToPoint(rect, {-2, 10});
    EXPECT_EQ(rect, (GSTRect<double>{-2, 4, 6, 6}));
}

TEST(DrawingMatrix, ConvexQuadrilaterals)
{
    // Convex here means that the outline turns the same way at each corner and really turns there.
    // The bow-tie turns twice each way, and the corner at (5, 0) between (0, 0) and (10, 0) does
    // not turn at all, so both are refused.
    struct Case
    {
        GSTPoint<float> corners[4];
        bool convex;
    } cases[] = {
        {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},  // clockwise on the screen
        {{{0, 0}, {0, 10}, {10, 10}, {10, 0}}, true},  // counter-clockwise
        {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}, false}, // bow-tie
        {{{0, 0}, {5, 0}, {10, 0}, {5, 8}}, false},    // a corner on the line of its neighbours
        {{{0, 0}, {10, 0}, {10, 0}, {0, 10}}, false},  // a doubled corner
        {{{0, 0}, {10, 0}, {3, 3}, {0, 10}}, false},   // concave
        {{{0, 0}, {200, 10}, {180, 150}, {-20, 120}}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsConvexQuad(c.corners), c.convex) << c.corners[2].x;
}

// ---- archive --------------------------------------------------------------------------------------

TEST(DrawingMatrixArchive, IdentityIsWrittenWithoutTags)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSDrawingMatrix identity;
    ASSERT_EQ(identity.Write(&file), 0);
    // Version 0x0101 is followed directly by the four FF bytes that close the object.
    EXPECT_EQ(AllBytes(file), (Bytes{0x01, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}));

    // Reading it, or an object with only unknown tags, gives the identity.
    GSDrawingMatrix back(2, 0, 0, 2, 0, 0);
    EXPECT_EQ(ReadFrom(AllBytes(file), back), 0);
    EXPECT_TRUE(back.IsEqual(GSDrawingMatrix::Identity()));
    // The calls are chained with ||, so the first nonzero status stops the rest and a clean run
    // yields 0, which is what TaggedObject checks for.
    Bytes unknown = TaggedObject(
        0x101, [](GSFile& f, GSTagWriter& w) { return w.BeginTag(7) || f.WriteDouble(3) || w.EndTag(); });
    back = GSDrawingMatrix(2, 0, 0, 2, 0, 0);
    EXPECT_EQ(ReadFrom(unknown, back), 0);
    EXPECT_TRUE(back.IsEqual(GSDrawingMatrix::Identity()));
    EXPECT_EQ(back.affine, 1);
}

TEST(DrawingMatrixArchive, RoundTripsAffineAndPerspective)
{
    GSDrawingMatrix affine(1.5, -2, 0.25, 3, 100.125, -7);
    GSDrawingMatrix back = RoundTrip(affine);
    // These values need few binary digits and survive the classic encoding exactly, so the
    // tolerance can be 0. Values such as 0.001 below lose their last bits in it and need 1e-9.
    ExpectMatrix(back, {1.5, -2, 0.25, 3, 100.125, -7, 0, 0, 1}, 0);
    EXPECT_EQ(back.affine, 1);

    GSDrawingMatrix perspective = Perspective(1, 0.5, -0.25, 2, 10, 20, 0.001, 0.002, 1.5);
    back = RoundTrip(perspective);
    ExpectMatrix(back, {1, 0.5, -0.25, 2, 10, 20, 0.001, 0.002, 1.5}, 1e-9);
    EXPECT_EQ(back.affine, 0);

    // Inside a compact session the doubles are the raw IEEE bits.
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    // The session must be open around the matrix on both sides: begun before Write, ended before
    // the seek, and begun again for reading before Read. The exact comparison at the end relies on
    // this encoding.
    file.BeginWriteArchive(1);
    ASSERT_EQ(perspective.Write(&file), 0);
    ASSERT_EQ(file.EndWriteArchive(), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    ASSERT_EQ(file.BeginReadArchive(), 0);
    GSDrawingMatrix compact;
    ASSERT_EQ(compact.Read(&file), 0);
    file.EndReadArchive();
    ExpectMatrix(compact, {1, 0.5, -0.25, 2, 10, 20, 0.001, 0.002, 1.5}, 0);
}

TEST(DrawingMatrixArchive, PerspectiveTagClearsTheFlagEvenForTheIdentityRow)
{
    // Tag 2 holds the six affine values as doubles and tag 3 holds p, q and w. In s = s || ... a
    // failed write keeps s nonzero and the remaining values are not written.
    Bytes bytes = TaggedObject(0x101, [](GSFile& f, GSTagWriter& w) {
        GSStatus s = w.BeginTag(2);
        for (double v : {2.0, 0.0, 0.0, 2.0, 1.0, 1.0})
            s = s || f.WriteDouble(v);
        s = s || w.EndTag() || w.BeginTag(3);
        for (double v : {0.0, 0.0, 1.0})
            s = s || f.WriteDouble(v);
        return static_cast<GSStatus>(s || w.EndTag());
    });
    GSDrawingMatrix m;
    ASSERT_EQ(ReadFrom(bytes, m), 0);
    // The mere presence of tag 3 decides the flag; Read does not test whether 0, 0, 1 is trivial.
    // A matrix written with a cleared flag therefore keeps it.
    EXPECT_EQ(m.affine, 0);
    ExpectMatrix(m, {2, 0, 0, 2, 1, 1, 0, 0, 1}, 0);
}

TEST(DrawingMatrixArchive, OlderForms)
{
    // Version 0x100: six classic doubles right after the version, no tags.
    GSFile legacy(-100, 64);
    ASSERT_EQ(legacy.OpenWorker(), 0);
    // This form has no closing mark either, so it is written straight to the file and not through
    // TaggedObject. Read has to choose the layout from the version alone.
    ASSERT_EQ(legacy.WriteUShort(0x100), 0);
    for (double v : {3.0, 0.0, 0.0, -4.0, 0.5, 8.0})
        ASSERT_EQ(legacy.WriteDouble(v), 0);
    GSDrawingMatrix m;
    ASSERT_EQ(ReadFrom(AllBytes(legacy), m), 0);
    ExpectMatrix(m, {3, 0, 0, -4, 0.5, 8, 0, 0, 1}, 0);

    // Float tags 0 and 1.
    Bytes floats = TaggedObject(0x101, [](GSFile& f, GSTagWriter& w) {
        // Tags 0 and 1 carry the same values in the same order as tags 2 and 3, but as floats. The
        // numbers used here are exact in a float, so no tolerance is needed.
        GSStatus s = w.BeginTag(0);
        for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 2.5f, -3.0f})
            s = s || f.WriteFloat(v);
        s = s || w.EndTag() || w.BeginTag(1);
        for (float v : {0.25f, 0.0f, 1.0f})
            s = s || f.WriteFloat(v);
        return static_cast<GSStatus>(s || w.EndTag());
    });
    m = GSDrawingMatrix();
    ASSERT_EQ(ReadFrom(floats, m), 0);
    ExpectMatrix(m, {1, 0, 0, 1, 2.5, -3, 0.25, 0, 1}, 0);
    EXPECT_EQ(m.affine, 0);
}

TEST(DrawingMatrixArchive, NaNNeverSurvivesWritingOrReading)
{
    // Written: a matrix holding a NaN (and not equal to the identity) becomes the identity.
    GSDrawingMatrix bad(2, 0, 0, kNaN, 0, 0);
    // RoundTrip works on a copy, so bad still holds its NaN afterwards and can show below what
    // Write does to the object itself.
    GSDrawingMatrix back = RoundTrip(bad);
    EXPECT_TRUE(back.IsEqual(GSDrawingMatrix::Identity()));
    EXPECT_EQ(back.a, 1.0);
    GSFile written(-100, 64);
    ASSERT_EQ(written.OpenWorker(), 0);
    // Write is not read-only for its matrix: the NaN is removed in place before the values are
    // stored. A caller that keeps using the matrix gets the identity from then on.
    ASSERT_EQ(bad.Write(&written), 0);
    EXPECT_EQ(bad.a, 1.0); // the matrix itself was cleaned

    // Read: a stored NaN makes the whole matrix the identity.
    Bytes bytes = TaggedObject(0x101, [](GSFile& f, GSTagWriter& w) {
        GSStatus s = w.BeginTag(2);
        // The NaN is stored as raw bits, so the reading side has to be switched to raw doubles as
        // well. That happens between Load and Read, which is why ReadFrom cannot be used here.
        for (double v : {2.0, 0.0, 0.0, 2.0, kNaN, 1.0})
            s = s || f.WriteRawDouble(v);
        return static_cast<GSStatus>(s || w.EndTag());
    });
    GSFile file;
    Load(file, bytes);
    file.SetRawFloats(false, true);
    GSDrawingMatrix m;
    ASSERT_EQ(m.Read(&file), 0);
    // The stored a was a valid 2, so a result of 1 shows that the complete matrix was dropped and
    // not only tx.
    EXPECT_EQ(m.a, 1.0);
    EXPECT_EQ(m.tx, 0.0);
}

TEST(DrawingMatrixArchive, DamagedDataFailsAndKeepsWhatWasRead)
{
    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    GSDrawingMatrix m(4, 0, 0, 5, 6, 7);
    ASSERT_EQ(m.Write(&file), 0);
    Bytes bytes = AllBytes(file);
    // Cut inside the third double of tag 2 (header 2 bytes, tag and length 8, 6 bytes a double).
    Bytes cut(bytes.begin(), bytes.begin() + 2 + 8 + 6 * 2 + 3);
    GSDrawingMatrix back;
    EXPECT_NE(ReadFrom(cut, back), 0);
    EXPECT_EQ(back.a, 4.0);
    EXPECT_EQ(back.b, 0.0);
    // d was stored as 5 but never reached, so it still has the identity's 1. After a failure the
    // matrix can be a mixture, and callers must go by the status.
    EXPECT_EQ(back.d, 1.0);
    // A newer major version is passed over: failure, the identity.
    Bytes newer = TaggedObject(
        0x201, [](GSFile& f, GSTagWriter& w) { return w.BeginTag(2) || f.WriteDouble(3) || w.EndTag(); });
    // The scale of 3 is set first so that the identity found afterwards can only come from Read.
    back = GSDrawingMatrix(3, 0, 0, 3, 0, 0);
    EXPECT_NE(ReadFrom(newer, back), 0);
    EXPECT_TRUE(back.IsEqual(GSDrawingMatrix::Identity()));
    // Nothing at all.
    EXPECT_NE(ReadFrom(Bytes{}, back), 0);
}

// ---- dictionary value -------------------------------------------------------------------------------

TEST(DrawingMatrixDictionary, StoresConvertsAndArchives)
{
    GSObjectDictionary dictionary;
    GSDrawingMatrix persp = Perspective(1, 0.5, -0.25, 2, 10, 20, 0.001, 0.002, 1.5);
    dictionary.SetMatrix("M", persp);
    const float six[6] = {2, 0, 0, 3, 4, 5};
    const float nine[9] = {1, 0, 0, 1, 0, 0, 0.5f, 0, 1};
    const float seven[7] = {1, 0, 0, 1, 0, 0, 0};
    const float withInf[6] = {1, 0, 0, 1, std::numeric_limits<float>::infinity(), 0};
    dictionary.SetFloatArray("Six", 6, six);
    dictionary.SetFloatArray("Nine", 9, nine);
    dictionary.SetFloatArray("Seven", 7, seven);
    dictionary.SetFloatArray("Inf", 6, withInf);
    dictionary.SetMatrix("Undefined", GSDrawingMatrix::UndefinedMatrix);
    dictionary.SetLong("Number", 3);

    // A translation by (9, 9) differs from each stored value and from the identity, so a fallback
    // cannot be mistaken for a converted entry.
    GSDrawingMatrix fallback = GSDrawingMatrix::MakeTranslation(9, 9);
    EXPECT_TRUE(dictionary.GetMatrix("M", fallback).IsEqual(persp));
    EXPECT_EQ(dictionary.GetMatrix("M", fallback).affine, 0);
    ExpectMatrix(dictionary.GetMatrix("Six", fallback), {2, 0, 0, 3, 4, 5, 0, 0, 1});
    // The float array has a p of 0.5, so its conversion must clear the affine flag, just as
    // SetFromArray does for nine values.
    GSDrawingMatrix fromNine = dictionary.GetMatrix("Nine", fallback);
    EXPECT_EQ(fromNine.affine, 0);
    EXPECT_EQ(fromNine.p, 0.5);
    // The five reasons to fall back: a wrong count, a value that is not finite, the undefined
    // marker, an entry of another kind, and a key that does not exist.
    for (const char* key : {"Seven", "Inf", "Undefined", "Number", "Missing"})
        EXPECT_TRUE(dictionary.GetMatrix(key, fallback).IsEqual(fallback)) << key;
    // A float array holds no matrix object to refer to, so GetMatrixRef does not convert and
    // returns the fallback itself; GetMatrix above converts the same entry. The fallback must
    // outlive the returned reference.
    EXPECT_EQ(&dictionary.GetMatrixRef("Six", fallback), &fallback);
    EXPECT_EQ(dictionary.GetMatrixRef("M", fallback).p, 0.001);

    // The factory's value is the identity; the value object round-trips through the archive.
    GSObject* fresh = GSRuntimeClass::CreateObjectByName("GSDrawingMatrixObject");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(static_cast<GSDrawingMatrixObject*>(fresh)->Value().IsEqual(GSDrawingMatrix::Identity()));
    delete fresh;

    GSFile file(-100, 64);
    ASSERT_EQ(file.OpenWorker(), 0);
    ASSERT_EQ(dictionary.Write(&file), 0);
    ASSERT_EQ(file.Seek(0, 0), 0);
    GSObjectDictionary back;
    ASSERT_EQ(back.Read(&file), 0);
    GSDrawingMatrix read = back.GetMatrix("M", fallback);
    // The flag has to survive the nested record too. The values pass through the classic encoding
    // again, hence the tolerance of 1e-9.
    EXPECT_EQ(read.affine, 0);
    ExpectMatrix(read, {1, 0.5, -0.25, 2, 10, 20, 0.001, 0.002, 1.5}, 1e-9);
}

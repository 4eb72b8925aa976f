// The drawing matrix: construction, products, inversion, decomposition, point and rectangle
// transforms, the convex-quadrilateral test and the archive form.

#include "geometry/matrix/GSDrawingMatrix.h"

#include "foundation/archive/GSTagReader.h"
#include "foundation/archive/GSTagWriter.h"
#include "foundation/file/GSFile.h"
#include "foundation/services/GSMathHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Represents plane transforms as matrices with the rows (a, b, p), (c, d, q) and (tx, ty, w),
// applied to a point written as the row (x, y, 1). A product therefore applies its left factor
// first, and the Make functions list their steps in that order. While the affine flag is set, p, q
// and w count as 0, 0 and 1 and shorter formulas are used; Concat calls Normalize to regain the
// flag when the perspective vanishes. Divisors near zero are replaced in the decompositions and
// the inversion, and Write and Read carry the matrix through tagged archives.
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kTolerance = 1e-5;

constexpr GSDrawingMatrix kIdentity;

bool IsSmall(double value)
{
    // The comparison is false for NaN, so a NaN does not count as small.
    return std::fabs(value) < kTolerance;
}

// The perspective terms as the operations see them: 0, 0, 1 while the flag is set.
struct PerspectiveTerms
{
    double p;
    double q;
    double w;
};

PerspectiveTerms TermsOf(const GSDrawingMatrix& m)
{
    if (m.affine)
        return {0.0, 0.0, 1.0};
    return {m.p, m.q, m.w};
}

// The length of (a, b), 1 when below 1e-5: the x scale of the decompositions.
double XScaleOf(const GSDrawingMatrix& m)
{
    double sx = std::sqrt(m.a * m.a + m.b * m.b);
    return sx < kTolerance ? 1.0 : sx;
}

// Scale x, scale y, angle and shear of the affine part (the steps shared by Decompose and
// DecomposeAffine).
void DecomposeLinear(const GSDrawingMatrix& m, double& scaleX, double& scaleY, double& angle, double& shear)
{
    double sx = XScaleOf(m);
    // r and t are the cosine and sine of the direction in which the x axis ends up. For a = 3 and
    // b = 4 the scale is 5, r is 0.6 and t is 0.8.
    double r = m.a / sx;
    double t = m.b / sx;
    scaleX = sx;
    double alpha = std::atan2(t, r);
    // MakeRotation turns the other way from atan2, hence the subtraction. The result is 0 or lies
    // between half a turn and one and a half turns: an alpha of minus a quarter turn gives one and
    // a quarter turns, which is not reduced.
    angle = alpha == 0.0 ? 0.0 : kTwoPi - alpha;
    if (std::fabs(angle - kTwoPi) < kTolerance)
        angle = 0.0;
    // This is the determinant divided by the x scale, so a mirrored matrix shows as a negative y
    // scale, while the x scale is positive.
    double sy = m.d * r - m.c * t;
    scaleY = sy;
    // With the order scale, shear, rotation, c = sy * (shear * r - t) and d = sy * (shear * t +
    // r). Either equation gives the shear; the first is used unless r is near zero, as at a
    // quarter turn, where the second still has a usable divisor.
    if (IsSmall(sy))
        shear = 0.0;
    else if (!IsSmall(r))
        shear = (sy * t + m.c) / (sy * r);
    else if (!IsSmall(t))
        shear = (m.d - sy * r) / (sy * t);
    else
        shear = 0.0;
}

// Floor of a coordinate as a 32-bit integer; -2147483648 outside the range and for NaN.
std::int32_t FloorToInt32(double value)
{
    double f = std::floor(value);
    // The test is written in the negative so that NaN fails it as well. Converting a value outside
    // the range would be undefined behaviour.
    if (!(f >= -2147483648.0 && f < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(f);
}

// Truncation towards zero with the same out-of-range rule.
std::int32_t TruncateToInt32(double value)
{
    double t = std::trunc(value);
    if (!(t >= -2147483648.0 && t < 2147483648.0))
        return INT32_MIN;
    return static_cast<std::int32_t>(t);
}

// TransformPointByMatrix for coordinates that already are floats.
GSTPoint<float> TransformFloatPoint(float x, float y, const GSDrawingMatrix& m)
{
    double dx = x;
    double dy = y;
    auto rx = static_cast<float>(m.a * dx + m.c * dy + m.tx);
    auto ry = static_cast<float>(m.b * dx + m.d * dy + m.ty);
    if (!m.affine) {
        double weight = m.p * dx + m.q * dy + m.w;
        // The absolute value keeps a point with a negative weight from being mirrored through the
        // origin: weights 2 and -2 both halve the coordinates. A weight of 0 leaves them
        // undivided.
        double factor = weight == 0.0 ? 1.0 : 1.0 / std::fabs(weight);
        rx = static_cast<float>(rx * factor);
        ry = static_cast<float>(ry * factor);
    }
    return {rx, ry};
}

GSTRect<float> BoundsOfCorners(const GSTPoint<float> (&corners)[4])
{
    float minX = corners[0].x;
    float maxX = corners[0].x;
    float minY = corners[0].y;
    float maxY = corners[0].y;
    for (const auto& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

// The projective map of the unit square onto the quadrilateral: (0, 0) to P0, (1, 0) to P1,
// (1, 1) to P2 and (0, 1) to P3.
GSDrawingMatrix UnitSquareToQuad(const GSTPoint<double>* corners)
{
    double x0 = corners[0].x, y0 = corners[0].y;
    double x1 = corners[1].x, y1 = corners[1].y;
    double x2 = corners[2].x, y2 = corners[2].y;
    double x3 = corners[3].x, y3 = corners[3].y;
    // P0 - P1 + P2 - P3 is zero exactly when opposite sides are equal vectors. Then three corners
    // fix the map and no perspective is needed: (0, 0), (2, 0), (2, 3), (0, 3) gives a plain scale
    // of 2 by 3.
    double sumX = x0 - x1 + x2 - x3;
    double sumY = y0 - y1 + y2 - y3;
    if (IsSmall(sumX) && IsSmall(sumY)) // a parallelogram
        return GSDrawingMatrix(x1 - x0, y1 - y0, x2 - x1, y2 - y1, x0, y0);
    double dx1 = x1 - x2;
    double dx2 = x3 - x2;
    double dy1 = y1 - y2;
    double dy2 = y3 - y2;
    // Asking that (1, 1) lands on P2 gives two linear equations for g and h, solved here by
    // Cramer's rule. For (0, 0), (4, 0), (2, 2), (0, 2) the sums are -2 and 0 and det is -4, so g
    // = 0 and h = 1; the corner (1, 1) then gives 4 / 2 = 2 in both coordinates.
    double det = dx1 * dy2 - dy1 * dx2;
    // det vanishes when P1, P2 and P3 lie on one line; the substitute keeps the divisions from
    // failing.
    if (IsSmall(det))
        det = kTolerance;
    double g = (sumX * dy2 - sumY * dx2) / det;
    double h = (dx1 * sumY - dy1 * sumX) / det;
    GSDrawingMatrix m(x1 - x0 + g * x1, y1 - y0 + g * y1, x3 - x0 + h * x3, y3 - y0 + h * y3, x0, y0);
    if (!IsSmall(g) || !IsSmall(h)) {
        m.p = g;
        m.q = h;
        m.w = 1.0;
        m.affine = 0;
    }
    return m;
}

template <class T> bool AllFinite(const T* values, std::int32_t count)
{
    // The count is checked before a value is read, so an array of another length is refused
    // without being touched.
    if (count != 6 && count != 9)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

} // namespace

// ---- construction ---------------------------------------------------------------------------------

GSDrawingMatrix& GSDrawingMatrix::SetFromArray(const double* values, std::int32_t count, bool keepPerspective)
{
    a = values[0];
    b = values[1];
    c = values[2];
    d = values[3];
    tx = values[4];
    ty = values[5];
    p = 0.0;
    q = 0.0;
    w = 1.0;
    affine = 1;
    // A count above 6 means that nine values are read. Perspective values equal to 0, 0, 1 within
    // the tolerance leave the matrix affine unless the caller asks to keep them.
    if (count > 6 &&
        (keepPerspective || !IsSmall(values[6]) || !IsSmall(values[7]) || !IsSmall(values[8] - 1.0))) {
        p = values[6];
        q = values[7];
        w = values[8];
        affine = 0;
    }
    return *this;
}

GSDrawingMatrix& GSDrawingMatrix::SetFromArray(const float* values, std::int32_t count, bool keepPerspective)
{
    // The defaults fill what a short array lacks: with 7 values, q becomes 0 and w becomes 1.
    double converted[9] = {0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::int32_t n = std::min(count, 9);
    for (std::int32_t i = 0; i < n; ++i)
        converted[i] = values[i];
    return SetFromArray(converted, count, keepPerspective);
}

GSDrawingMatrix GSDrawingMatrix::MakeFromComponents(double scaleX, double scaleY, double angle, double shear,
                                                    GSTPoint<double> translation, double p, double q,
                                                    double w)
{
    // This is the order that DecomposeLinear takes apart, so its four results can be passed back
    // in here.
    GSDrawingMatrix m = MakeScale(scaleX, scaleY) * MakeShearX(shear) * MakeRotation(angle);
    // The translation is written straight into the matrix after the product, so the scale, shear
    // and rotation do not act on it.
    m.tx = translation.x;
    m.ty = translation.y;
    if (IsSmall(p) && IsSmall(q) && NearlyEqual(w, 1.0))
        return m;
    GSDrawingMatrix perspective;
    perspective.p = p;
    perspective.q = q;
    perspective.w = w;
    perspective.affine = 0;
    // The perspective is the last factor; Decompose relies on this when it divides the affine part
    // out again.
    return m * perspective;
}

GSDrawingMatrix GSDrawingMatrix::MakeTranslation(double tx, double ty)
{
    return GSDrawingMatrix(1, 0, 0, 1, tx, ty);
}

GSDrawingMatrix GSDrawingMatrix::MakeTranslationToPoint(GSTPoint<float> point)
{
    return MakeTranslation(point.x, point.y);
}

GSDrawingMatrix GSDrawingMatrix::MakeScale(double sx, double sy)
{
    return GSDrawingMatrix(sx, 0, 0, sy, 0, 0);
}

GSDrawingMatrix GSDrawingMatrix::MakeUniformScale(double s)
{
    return MakeScale(s, s);
}

GSDrawingMatrix GSDrawingMatrix::MakeRotation(double angle)
{
    // The turn runs against the usual mathematical sense: a quarter turn gives (0, -1, 1, 0),
    // which takes (1, 0) to (0, -1). Zero is kept apart because the sine of a rounded full turn is
    // not exactly 0.
    double turned = angle == 0.0 ? 0.0 : kTwoPi - angle;
    double cosine = std::cos(turned);
    double sine = std::sin(turned);
    return GSDrawingMatrix(cosine, sine, -sine, cosine, 0, 0);
}

GSDrawingMatrix GSDrawingMatrix::MakeRotationAroundCenter(const GSTRect<float>& rect, float angle)
{
    float centreX = rect.x + rect.width * 0.5f;
    float centreY = rect.y + rect.height * 0.5f;
    // The centre is moved to the origin, the rotation is done there, and the centre is moved back,
    // so it stays in place.
    return MakeTranslation(-centreX, -centreY) * MakeRotation(angle) * MakeTranslation(centreX, centreY);
}

GSDrawingMatrix GSDrawingMatrix::MakeShearX(double k)
{
    // x gains k times y, so (0, 1) goes to (k, 1) and the x axis stays fixed.
    return GSDrawingMatrix(1, 0, k, 1, 0, 0);
}

GSDrawingMatrix GSDrawingMatrix::MakeShearXByAngle(double angle)
{
    return MakeShearX(std::tan(angle));
}

GSDrawingMatrix GSDrawingMatrix::MakeShearY(double k)
{
    // y gains k times x, so (1, 0) goes to (1, k) and the y axis stays fixed.
    return GSDrawingMatrix(1, k, 0, 1, 0, 0);
}

GSDrawingMatrix GSDrawingMatrix::MakeShearYByAngle(double angle)
{
    return MakeShearY(std::tan(angle));
}

GSDrawingMatrix GSDrawingMatrix::MakePerspective(double p, double q, double w)
{
    GSDrawingMatrix m;
    // Terms below 1e-5 are dropped here and the result stays affine, whereas Normalize drops p and
    // q only below 1e-9.
    if (!IsSmall(p) || !IsSmall(q) || !IsSmall(w - 1.0)) {
        m.p = p;
        m.q = q;
        m.w = w;
        m.affine = 0;
    }
    return m;
}

GSDrawingMatrix GSDrawingMatrix::MakeRectToRect(const GSTRect<float>& source,
                                                const GSTRect<float>& destination)
{
    // A source side of no length cannot be scaled to the other one, so its scale is 1 and only the
    // position is mapped. From x 10, width 20 to x 0, width 40 the scale is 2, and the coordinate
    // 15 goes to 5 and then to 10.
    double sx = std::fabs(source.width) < 1e-5f ? 1.0 : static_cast<double>(destination.width) / source.width;
    double sy =
        std::fabs(source.height) < 1e-5f ? 1.0 : static_cast<double>(destination.height) / source.height;
    return MakeTranslation(-static_cast<double>(source.x), -static_cast<double>(source.y)) *
           MakeScale(sx, sy) * MakeTranslation(destination.x, destination.y);
}

GSDrawingMatrix GSDrawingMatrix::MakeRectToQuad(const GSTRect<float>& rect, const GSTPoint<float>* corners)
{
    GSTRect<double> r{rect.x, rect.y, rect.width, rect.height};
    GSTPoint<double> c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = {corners[i].x, corners[i].y};
    return MakeRectToQuad(r, c);
}

GSDrawingMatrix GSDrawingMatrix::MakeRectToQuad(const GSTRect<double>& rect, const GSTPoint<double>* corners)
{
    // The rectangle is first brought to the unit square, so the corners have to come in the order
    // UnitSquareToQuad expects. A side near zero keeps the scale 1 instead of dividing by it.
    double sx = IsSmall(rect.width) ? 1.0 : 1.0 / rect.width;
    double sy = IsSmall(rect.height) ? 1.0 : 1.0 / rect.height;
    GSDrawingMatrix toUnit = MakeTranslation(-rect.x, -rect.y) * MakeScale(sx, sy);
    return toUnit * UnitSquareToQuad(corners);
}

GSDrawingMatrix GSDrawingMatrix::MakeQuadToQuad(const GSTPoint<float>* from, const GSTPoint<float>* to)
{
    GSTPoint<double> q1[4];
    GSTPoint<double> q2[4];
    for (int i = 0; i < 4; ++i) {
        q1[i] = {from[i].x, from[i].y};
        q2[i] = {to[i].x, to[i].y};
    }
    // The common bounding box only serves as a middle step: the first quadrilateral is mapped back
    // to it and from there to the second, so the box cancels out of the product.
    GSTRect<double> rect = BoundsOfDoublePoints(4, q1);
    UnionDoubleRect(rect, BoundsOfDoublePoints(4, q2));
    return MakeRectToQuad(rect, q1).Inverted() * MakeRectToQuad(rect, q2);
}

GSDrawingMatrix GSDrawingMatrix::MakeSegmentToSegment(GSTPoint<float> a0, GSTPoint<float> a1,
                                                      GSTPoint<float> b0, GSTPoint<float> b1, bool uniform)
{
    float adx = a1.x - a0.x;
    float ady = a1.y - a0.y;
    float bdx = b1.x - b0.x;
    float bdy = b1.y - b0.y;
    float lengthA = std::sqrt(adx * adx + ady * ady);
    float factor = 1.0f;
    float alpha = 0.0f;
    // A first segment without length has no direction or scale to compare, so factor 1 and angle 0
    // stay and a0 still goes to b0.
    if (lengthA >= 1e-5f) {
        factor = std::sqrt(bdx * bdx + bdy * bdy) / lengthA;
        alpha = std::atan2(ady, adx);
    }
    float beta = std::atan2(bdy, bdx);
    // The steps move a0 to the origin, turn the first segment onto the x axis, scale, turn to the
    // direction of the second and move to b0. From (0, 0)-(2, 0) to (5, 5)-(5, 9) the factor is 2,
    // and (2, 0) goes through (4, 0) and (0, 4) to (5, 9). Without uniform, lengths across the
    // segment keep their size.
    return MakeTranslation(-static_cast<double>(a0.x), -static_cast<double>(a0.y)) * MakeRotation(alpha) *
           MakeScale(factor, uniform ? factor : 1.0f) * MakeRotation(-static_cast<double>(beta)) *
           MakeTranslation(b0.x, b0.y);
}

// ---- combination and inversion ------------------------------------------------------------------

GSDrawingMatrix& GSDrawingMatrix::Concat(const GSDrawingMatrix& o)
{
    if (affine && o.affine) {
        // The results are collected before a member is changed, because later lines still need the
        // old values and o may be this same matrix.
        double na = a * o.a + b * o.c;
        double nb = a * o.b + b * o.d;
        double nc = c * o.a + d * o.c;
        double nd = c * o.b + d * o.d;
        double ntx = tx * o.a + ty * o.c + o.tx;
        double nty = tx * o.b + ty * o.d + o.ty;
        a = na;
        b = nb;
        c = nc;
        d = nd;
        tx = ntx;
        ty = nty;
        return *this;
    }
    // With a perspective on either side the full product of rows and columns is needed; an affine
    // operand takes part with 0, 0, 1 whatever its members hold.
    PerspectiveTerms s = TermsOf(*this);
    PerspectiveTerms t = TermsOf(o);
    GSDrawingMatrix r;
    r.a = a * o.a + b * o.c + s.p * o.tx;
    r.b = a * o.b + b * o.d + s.p * o.ty;
    r.p = a * t.p + b * t.q + s.p * t.w;
    r.c = c * o.a + d * o.c + s.q * o.tx;
    r.d = c * o.b + d * o.d + s.q * o.ty;
    r.q = c * t.p + d * t.q + s.q * t.w;
    r.tx = tx * o.a + ty * o.c + s.w * o.tx;
    r.ty = tx * o.b + ty * o.d + s.w * o.ty;
    r.w = tx * t.p + ty * t.q + s.w * t.w;
    // Normalize returns at once for an affine matrix, so the flag has to be cleared before it can
    // examine the new terms and perhaps set it again.
    r.affine = 0;
    r.Normalize();
    *this = r;
    return *this;
}

GSDrawingMatrix GSDrawingMatrix::operator*(const GSDrawingMatrix& other) const
{
    GSDrawingMatrix product(*this);
    product.Concat(other);
    return product;
}

double GSDrawingMatrix::Determinant() const
{
    if (affine)
        return a * d - c * b;
    // This is the expansion of the 3 by 3 determinant along the row (a, b, p).
    return a * (d * w - q * ty) - b * (c * w - q * tx) + p * (c * ty - d * tx);
}

GSDrawingMatrix GSDrawingMatrix::Inverted() const
{
    double det = Determinant();
    // A determinant this close to zero, of either sign, is replaced by 1e-9. A singular matrix
    // thus gives large finite values for ordinary entries, but the result is no longer a true
    // inverse; a caller that depends on one has to look at Determinant first.
    if (std::fabs(det) < 1e-9)
        det = 1e-9;
    // The new translation undoes the old one after the linear part is inverted: a scale of 2 with
    // tx = 10 has the determinant 4 and gives the scale 0.5 and tx = -20 / 4 = -5.
    if (affine)
        return GSDrawingMatrix(d / det, -b / det, -c / det, a / det, (ty * c - tx * d) / det,
                               (tx * b - ty * a) / det);
    // The adjugate (the transposed matrix of cofactors) over the determinant.
    GSDrawingMatrix r;
    r.a = (d * w - q * ty) / det;
    r.b = -(b * w - p * ty) / det;
    r.p = (b * q - p * d) / det;
    r.c = -(c * w - q * tx) / det;
    r.d = (a * w - p * tx) / det;
    r.q = -(a * q - p * c) / det;
    r.tx = (c * ty - d * tx) / det;
    r.ty = -(a * ty - b * tx) / det;
    r.w = (a * d - b * c) / det;
    // The result is not normalized, so it stays marked as having perspective until a later product
    // passes through Normalize.
    r.affine = 0;
    return r;
}

void GSDrawingMatrix::Normalize()
{
    if (affine)
        return;
    // p and q are multiplied by coordinates, so their limit is much tighter than the one for w. A
    // w of 2 with p = q = 0 stays a perspective, because it halves the transformed coordinates.
    if (std::fabs(p) < 1e-9 && std::fabs(q) < 1e-9 && std::fabs(w - 1.0) < kTolerance) {
        p = 0.0;
        q = 0.0;
        w = 1.0;
        affine = 1;
    }
}

void GSDrawingMatrix::ResetIfNaN()
{
    // One NaN is enough to replace the whole matrix by the identity; infinite values are left
    // alone here. The perspective terms count only when the matrix uses them.
    bool nan =
        std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d) || std::isnan(tx) || std::isnan(ty);
    if (!affine)
        nan = nan || std::isnan(p) || std::isnan(q) || std::isnan(w);
    if (nan)
        *this = kIdentity;
}

void GSDrawingMatrix::ResetIfNotFinite()
{
    bool bad = !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) ||
               !std::isfinite(tx) || !std::isfinite(ty);
    if (!affine)
        bad = bad || !std::isfinite(p) || !std::isfinite(q) || !std::isfinite(w);
    if (bad)
        *this = kIdentity;
}

float GSDrawingMatrix::GetMaxScale() const
{
    double scaleX = 1.0;
    double scaleY = 1.0;
    Decompose(&scaleX, &scaleY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The y scale carries the sign of a mirroring, so the magnitudes are compared. Shear and
    // perspective do not enter the result.
    return static_cast<float>(std::max(std::fabs(scaleX), std::fabs(scaleY)));
}

void GSDrawingMatrix::RoundTranslation(bool halfUp)
{
    // Half up turns -2.5 into -2 and 2.7 into 3; without it the floor gives -3 and 2.
    double h = halfUp ? 0.5 : 0.0;
    tx = std::floor(tx + h);
    ty = std::floor(ty + h);
}

const GSDrawingMatrix& GSDrawingMatrix::Identity()
{
    return kIdentity;
}

// ---- queries ------------------------------------------------------------------------------------

bool GSDrawingMatrix::IsEqual(const GSDrawingMatrix& o) const
{
    if (!IsEqualExceptTranslation(o) || !NearlyEqual(tx, o.tx) || !NearlyEqual(ty, o.ty))
        return false;
    // w is compared here and not in IsEqualExceptTranslation, so a comparison that ignores the
    // translation ignores w as well.
    return affine || NearlyEqual(w, o.w);
}

bool GSDrawingMatrix::IsEqual(const GSDrawingMatrix& other, bool ignoreTranslation) const
{
    return ignoreTranslation ? IsEqualExceptTranslation(other) : IsEqual(other);
}

bool GSDrawingMatrix::IsEqualExceptTranslation(const GSDrawingMatrix& o) const
{
    if (!NearlyEqual(a, o.a) || !NearlyEqual(b, o.b) || !NearlyEqual(c, o.c) || !NearlyEqual(d, o.d))
        return false;
    return affine || (NearlyEqual(p, o.p) && NearlyEqual(q, o.q));
}

bool GSDrawingMatrix::IsScaleTranslateOnly() const
{
    // The signs of a and d are not tested, so mirrorings pass too.
    return affine && IsSmall(b) && IsSmall(c);
}

bool GSDrawingMatrix::IsTranslationOnly() const
{
    return affine && std::fabs(a - 1.0) <= kTolerance && std::fabs(b) <= kTolerance &&
           std::fabs(c) <= kTolerance && std::fabs(d - 1.0) <= kTolerance;
}

bool GSDrawingMatrix::IsRightAngleRotation() const
{
    if (!affine)
        return false;
    double scaleX, scaleY, angle, shear;
    DecomposeLinear(*this, scaleX, scaleY, angle, shear);
    // The negated comparison also turns away a shear that is NaN.
    if (!(std::fabs(shear) < kTolerance))
        return false;
    // Only shear and angle decide: a scaled or mirrored matrix passes as long as its angle is a
    // multiple of a quarter turn, zero included.
    return NearlyEqual(angle, RoundToMultiple(angle, kHalfPi));
}

bool GSDrawingMatrix::HasTransformKinds(std::int32_t mask) const
{
    // One of the asked kinds is enough for true. The perspective is answered from the flag alone,
    // so the decomposition is made only when another kind is asked for.
    if ((mask & kTransformPerspective) && !affine)
        return true;
    if (mask == 0 || mask == kTransformPerspective)
        return false;
    double scaleX, scaleY, angle, shear;
    Decompose(&scaleX, &scaleY, &angle, &shear, nullptr, nullptr, nullptr, nullptr);
    // A mirroring counts as a scale, because its y scale of -1 differs from 1. A translation is
    // not examined at all.
    if ((mask & kTransformScale) && (!IsSmall(scaleX - 1.0) || !IsSmall(scaleY - 1.0)))
        return true;
    if ((mask & kTransformRotation) && !IsSmall(angle))
        return true;
    return (mask & kTransformShear) && !IsSmall(shear);
}

GSTPoint<float> GSDrawingMatrix::GetTranslation() const
{
    return {static_cast<float>(tx), static_cast<float>(ty)};
}

void GSDrawingMatrix::SetTranslation(GSTPoint<float> point)
{
    tx = point.x;
    ty = point.y;
}

void GSDrawingMatrix::GetScaleFactors(double& scaleX, double& scaleY) const
{
    // For a matrix without rotation and shear the signed diagonal is returned, so a mirrored x
    // stays visible as a negative x scale.
    if (affine && IsSmall(b) && IsSmall(c)) {
        scaleX = a;
        scaleY = d;
        return;
    }
    scaleX = XScaleOf(*this);
    // On this path the x scale is a length and therefore positive; a mirroring goes into the sign
    // of the y scale.
    scaleY = (a * d - b * c) / scaleX;
}

void GSDrawingMatrix::Decompose(double* scaleX, double* scaleY, double* angle, double* shear,
                                GSTPoint<double>* translation, double* pe, double* qe, double* we) const
{
    double perspectiveP = 0.0;
    double perspectiveQ = 0.0;
    double perspectiveW = 1.0;
    // The matrix is taken as its affine part times a last perspective factor, so the factor's
    // terms come from solving p = a * pe + b * qe and q = c * pe + d * qe. If the linear part is
    // singular, the terms 0, 0, 1 are reported.
    double linearDet = a * d - b * c;
    if (!affine && linearDet != 0.0) {
        perspectiveP = (p * d - q * b) / linearDet;
        perspectiveQ = (q * a - p * c) / linearDet;
        // The translation row also meets the perspective factor in the product, so its share is
        // taken out of w.
        perspectiveW = w - perspectiveP * tx - perspectiveQ * ty;
    }
    if (pe)
        *pe = perspectiveP;
    if (qe)
        *qe = perspectiveQ;
    if (we)
        *we = perspectiveW;
    if (translation)
        *translation = {tx, ty};
    // The scales, angle and shear are computed whichever outputs are wanted; a null pointer only
    // means that the value is not stored.
    double sx, sy, turn, sh;
    DecomposeLinear(*this, sx, sy, turn, sh);
    if (scaleX)
        *scaleX = sx;
    if (scaleY)
        *scaleY = sy;
    if (angle)
        *angle = turn;
    if (shear)
        *shear = sh;
}

void GSDrawingMatrix::DecomposeAffine(double& scaleX, double& scaleY, double& angle, double& shear) const
{
    // The shortcut reports a mirroring differently from Decompose: a = -2, d = 3 gives the scales
    // -2 and 3 with angle 0 here, but 2 and -3 with half a turn there.
    if (affine && IsSmall(b) && IsSmall(c)) {
        scaleX = a;
        scaleY = d;
        angle = 0.0;
        shear = 0.0;
        return;
    }
    DecomposeLinear(*this, scaleX, scaleY, angle, shear);
}

// ---- transforming -------------------------------------------------------------------------------

void GSDrawingMatrix::TransformPoints(std::int64_t count, GSTPoint<float>* points) const
{
    for (std::int64_t i = 0; i < count; ++i)
        points[i] = TransformFloatPoint(points[i].x, points[i].y, *this);
}

GSTSize<float> GSDrawingMatrix::TransformSize(GSTSize<float> size, bool scaleOnly) const
{
    if (scaleOnly)
        return ScaleSizeByMatrix(size, *this);
    // The size is treated as a vector, so neither translation nor perspective acts on it and a
    // side can come out negative: 4 by 2 under the quarter turn (0, -1, 1, 0) gives 2 by -4. With
    // scaleOnly it is only stretched along its own axes.
    double width = size.width;
    double height = size.height;
    return {static_cast<float>(width * a + height * c), static_cast<float>(width * b + height * d)};
}

GSTSize<double> GSDrawingMatrix::TransformSize(GSTSize<double> size, bool scaleOnly) const
{
    if (scaleOnly)
        return ScaleSizeByMatrix(size, *this);
    return {size.width * a + size.height * c, size.width * b + size.height * d};
}

float GSDrawingMatrix::ScaleLength(float length) const
{
    double sx = XScaleOf(*this);
    double sy = (a / sx) * d - (b / sx) * c;
    // The larger of the two scaled lengths is returned: 10 under the scales 2 and 3 gives 30.
    return std::max(static_cast<float>(length * sy), static_cast<float>(length * sx));
}

GSTPoint<float> TransformPointByMatrix(GSTPoint<float> point, const GSDrawingMatrix& matrix)
{
    return TransformFloatPoint(point.x, point.y, matrix);
}

GSTPoint<double> TransformDoublePointByMatrix(GSTPoint<double> point, const GSDrawingMatrix& m)
{
    double x = m.a * point.x + m.c * point.y + m.tx;
    double y = m.b * point.x + m.d * point.y + m.ty;
    if (!m.affine) {
        // The weight follows the same rule as in TransformFloatPoint, but nothing is rounded to
        // float on the way.
        double weight = m.p * point.x + m.q * point.y + m.w;
        double factor = weight == 0.0 ? 1.0 : 1.0 / std::fabs(weight);
        x *= factor;
        y *= factor;
    }
    return {x, y};
}

GSTPoint<std::int32_t> TransformIntPointByMatrix(GSTPoint<std::int32_t> point, const GSDrawingMatrix& matrix)
{
    // The point passes through floats, so coordinates beyond 16777216 may already be rounded
    // before the transform.
    GSTPoint<float> r = TransformFloatPoint(static_cast<float>(point.x), static_cast<float>(point.y), matrix);
    // The floor sends -0.5 to -1, so cells on both sides of zero have the same width; a truncation
    // would make the one at zero twice as wide.
    return {FloorToInt32(r.x), FloorToInt32(r.y)};
}

void TransformDoublePoints(std::int64_t count, GSTPoint<double>* points, const GSDrawingMatrix& matrix)
{
    for (std::int64_t i = 0; i < count; ++i)
        points[i] = TransformDoublePointByMatrix(points[i], matrix);
}

GSTRect<float> TransformRectBounds(const GSTRect<float>& rect, const GSDrawingMatrix& matrix)
{
    float right = rect.x + rect.width;
    float bottom = rect.y + rect.height;
    // A rotation, shear or perspective can make any corner the outermost one, so the box is taken
    // around the four of them.
    GSTPoint<float> corners[4] = {
        TransformFloatPoint(rect.x, rect.y, matrix),
        TransformFloatPoint(right, rect.y, matrix),
        TransformFloatPoint(right, bottom, matrix),
        TransformFloatPoint(rect.x, bottom, matrix),
    };
    return BoundsOfCorners(corners);
}

GSTRect<std::int32_t> TransformIntRectBounds(const GSTRect<std::int32_t>& rect, const GSDrawingMatrix& matrix)
{
    GSTRect<float> bounds =
        TransformRectBounds({static_cast<float>(rect.x), static_cast<float>(rect.y),
                             static_cast<float>(rect.width), static_cast<float>(rect.height)},
                            matrix);
    // Position and size are rounded separately, the position down and the size towards zero: x 1.5
    // with width 2.5 gives 1 and 2.
    return {FloorToInt32(bounds.x), FloorToInt32(bounds.y), TruncateToInt32(bounds.width),
            TruncateToInt32(bounds.height)};
}

GSTRect<double> TransformDoubleRectBounds(const GSTRect<double>& rect, const GSDrawingMatrix& matrix)
{
    double right = rect.x + rect.width;
    double bottom = rect.y + rect.height;
    GSTPoint<double> corners[4] = {
        TransformDoublePointByMatrix({rect.x, rect.y}, matrix),
        TransformDoublePointByMatrix({right, rect.y}, matrix),
        TransformDoublePointByMatrix({right, bottom}, matrix),
        TransformDoublePointByMatrix({rect.x, bottom}, matrix),
    };
    return BoundsOfDoublePoints(4, corners);
}

void TransformIntRectToQuad(const GSTRect<std::int32_t>& rect, GSTPoint<std::int32_t>* corners,
                            const GSDrawingMatrix& matrix)
{
    // The inclusive pixel corners, computed in 64 bits so that no extent overflows.
    auto left = static_cast<float>(rect.x);
    auto top = static_cast<float>(rect.y);
    // The last pixel is meant, not the edge behind it: x 10 with width 5 gives 14.
    auto right = static_cast<float>(static_cast<std::int64_t>(rect.x) + rect.width - 1);
    auto bottom = static_cast<float>(static_cast<std::int64_t>(rect.y) + rect.height - 1);
    const GSTPoint<float> points[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    for (int i = 0; i < 4; ++i) {
        GSTPoint<float> r = TransformFloatPoint(points[i].x, points[i].y, matrix);
        corners[i] = {FloorToInt32(r.x), FloorToInt32(r.y)};
    }
}

GSTSize<float> ScaleSizeByMatrix(GSTSize<float> size, const GSDrawingMatrix& m)
{
    double sx = XScaleOf(m);
    // The determinant over the x scale gives the height factor, so a mirroring matrix returns a
    // negative height for a positive one.
    double sy = (m.a / sx) * m.d - (m.b / sx) * m.c;
    return {static_cast<float>(size.width * sx), static_cast<float>(size.height * sy)};
}

GSTSize<double> ScaleSizeByMatrix(GSTSize<double> size, const GSDrawingMatrix& m)
{
    double sx = XScaleOf(m);
    double sy = (m.a / sx) * m.d - (m.b / sx) * m.c;
    return {size.width * sx, size.height * sy};
}

// ---- helpers ------------------------------------------------------------------------------------

bool IsValidMatrixArray(const float* values, std::int32_t count)
{
    return AllFinite(values, count);
}

bool IsValidMatrixArray(const double* values, std::int32_t count)
{
    return AllFinite(values, count);
}

GSTRect<double> BoundsOfDoublePoints(std::int64_t count, const GSTPoint<double>* points)
{
    if (count <= 0)
        return {};
    // The box starts at the first point and not at an empty rectangle, which would pull the origin
    // into it.
    GSTRect<double> bounds{points[0].x, points[0].y, 0.0, 0.0};
    for (std::int64_t i = 1; i < count; ++i)
        ExtendDoubleRectToPoint(bounds, points[i]);
    return bounds;
}

void UnionDoubleRect(GSTRect<double>& rect, const GSTRect<double>& other)
{
    // A rectangle counts as empty only when both sides are 0, so a single point is ignored here
    // while a horizontal or vertical line is included.
    if (other.width == 0.0 && other.height == 0.0)
        return;
    if (rect.width == 0.0 && rect.height == 0.0) {
        rect = other;
        return;
    }
    double left = std::min(rect.x, other.x);
    double top = std::min(rect.y, other.y);
    double right = std::max(rect.x + rect.width, other.x + other.width);
    double bottom = std::max(rect.y + rect.height, other.y + other.height);
    rect = {left, top, right - left, bottom - top};
}

void ExtendDoubleRectToPoint(GSTRect<double>& rect, GSTPoint<double> point)
{
    if (point.x < rect.x) {
        // The width grows by the distance the left edge moves, which keeps the right edge in
        // place; it has to be done before x is overwritten.
        rect.width += rect.x - point.x;
        rect.x = point.x;
    } else if (point.x > rect.x + rect.width) {
        rect.width = point.x - rect.x;
    }
    if (point.y < rect.y) {
        rect.height += rect.y - point.y;
        rect.y = point.y;
    } else if (point.y > rect.y + rect.height) {
        rect.height = point.y - rect.y;
    }
}

bool IsConvexQuad(const GSTPoint<float>* corners)
{
    int positive = 0;
    // Each round takes the diagonal from one corner to the one after next and finds on which side
    // the corner between them lies. The outline is convex when the four answers agree.
    for (int i = 3; i >= 0; --i) {
        const GSTPoint<float>& pi = corners[i];
        const GSTPoint<float>& pj = corners[(i + 1) % 4];
        const GSTPoint<float>& pk = corners[(i + 2) % 4];
        float dx = pk.x - pi.x;
        float dy = pk.y - pi.y;
        float lengthSquared = dx * dx + dy * dy;
        // e is the place on the diagonal nearest to pj, 0 at pi and 1 at pk. Coinciding ends would
        // divide by zero; with the 1 used instead, s stays 0 below and the shape is refused.
        float e = lengthSquared == 0.0f ? 1.0f : ((pj.x - pi.x) * dx + (pj.y - pi.y) * dy) / lengthSquared;
        float footX = pi.x + e * dx;
        float footY = pi.y + e * dy;
        // s is the distance of pj from the diagonal in units of the diagonal's length, with a sign
        // for the side. For the unit square at corner (0, 0) the foot is (0.5, 0.5) and pj is (1,
        // 0), so s = 0.5. It can be computed from x or y; the branch avoids a divisor near zero.
        float s = 0.0f;
        if (std::fabs(dy) >= 1e-5f)
            s = (pj.x - footX) / dy;
        else if (std::fabs(dx) >= 1e-5f)
            s = (pj.y - footY) / -dx;
        if (!(std::fabs(s) >= 1e-5f)) // on the diagonal (or not a number)
            return false;
        if (s >= 0.0f)
            ++positive;
    }
    // Four equal signs of either kind pass, so both directions of going round are accepted. An
    // outline that crosses itself mixes the signs.
    return positive == 0 || positive == 4;
}

// ---- archive ------------------------------------------------------------------------------------

GSStatus GSDrawingMatrix::Write(GSFile* file)
{
    GSTagWriter writer(file);
    if (writer.BeginObject(0x101) != 0)
        return 1;
    // The identity is written as an object without fields; Read starts from the identity, so
    // nothing is lost.
    if (!IsEqual(kIdentity)) {
        // This can change the matrix itself, not just what is written. It has to come before the
        // tags, since the affine flag tested further down may change with it.
        ResetIfNaN();
        if (writer.BeginTag(2) != 0)
            return 1;
        // The order of the values has to match affinePart in Read.
        for (double value : {a, b, c, d, tx, ty}) {
            if (file->WriteDouble(value) != 0)
                return 1;
        }
        if (writer.EndTag() != 0)
            return 1;
        // The flag itself is not stored: the presence of tag 3 is what tells Read that the matrix
        // has a perspective.
        if (!affine) {
            if (writer.BeginTag(3) != 0)
                return 1;
            for (double value : {p, q, w}) {
                if (file->WriteDouble(value) != 0)
                    return 1;
            }
            if (writer.EndTag() != 0)
                return 1;
        }
    }
    return writer.EndObject();
}

GSStatus GSDrawingMatrix::Read(GSFile* file)
{
    *this = kIdentity;
    double* affinePart[6] = {&a, &b, &c, &d, &tx, &ty};
    double* perspectivePart[3] = {&p, &q, &w};
    // Each value is stored as it arrives, so that a failure keeps the values read before it.
    auto readDoubles = [file](double* const* targets, int count) -> GSStatus {
        for (int i = 0; i < count; ++i) {
            double value = 0.0;
            if (file->ReadDouble(value) != 0)
                return 1;
            *targets[i] = value;
        }
        return 0;
    };
    auto readFloats = [file](double* const* targets, int count) -> GSStatus {
        for (int i = 0; i < count; ++i) {
            float value = 0.0f;
            if (file->ReadFloat(value) != 0)
                return 1;
            *targets[i] = value;
        }
        return 0;
    };

    GSStatus result = 0;
    GSTagReader reader(file);
    std::uint16_t version = 0;
    // When the object cannot be opened, the matrix stays the identity set above and the failure is
    // returned.
    if (reader.BeginObject(0x101, &version) != 0) {
        result = 1;
    } else if (version == 0x100) {
        // The oldest form: six doubles in the classic form right after the version, no tags.
        result = readDoubles(affinePart, 6);
    } else {
        GSStatus status = reader.ReadFields([&](std::int32_t tag) -> GSStatus {
            switch (tag) {
            case 0:
                // Tags 0 and 1 hold the same values as 2 and 3 but as floats; they are only read,
                // since Write uses the double forms.
                return readFloats(affinePart, 6);
            case 1:
                affine = 0;
                return readFloats(perspectivePart, 3);
            case 2:
                return readDoubles(affinePart, 6);
            case 3:
                // The flag is cleared before the values are read, so perspective values stored
                // ahead of a failure still take effect.
                affine = 0;
                return readDoubles(perspectivePart, 3);
            default:
                // An unknown field is passed over, so the known fields around it can still be
                // read.
                return reader.SkipTag();
            }
        });
        result = status != 0 ? 1 : 0;
    }
    // A matrix read from a file carries no value that is not finite: such a value would turn
    // every drawing through it into nothing or garbage.
    ResetIfNotFinite();
    // Values that are not finite do not count as a read error: the caller then gets 0 and the
    // identity.
    return result;
}

#pragma once
// The 2-D transformation value of the whole system: an affine transformation with an optional
// projective (perspective) part, in doubles, copied by value. The `affine` flag lets every
// operation skip the perspective terms while they are absent.
//
// A point is the row vector (x, y, 1) multiplied on the left:
//     x' = a x + c y + tx,   y' = b x + d y + ty,   w' = p x + q y + w,
// so in 3 x 3 form the rows are (a, b, p), (c, d, q), (tx, ty, w). A projected point is
// multiplied by 1 / |w'| (points with a negative weight are not mirrored) and left undivided when
// w' is exactly 0. The product A x B applies A first and B second; Concat(B) makes A into A x B.
// While `affine` is 1, p, q and w are 0, 0 and 1 and are ignored; `affine` 0 does not guarantee a
// real perspective (an archive or an array may carry the terms 0, 0, 1 with the flag cleared).
//
// Nearly equal means a difference of at most 1e-5; magnitudes of 1e-5 and more count as
// non-zero. No operation fails: degenerate input is absorbed by fixed floors (a scale below 1e-5
// becomes 1, a determinant below 1e-9 becomes +1e-9, a zero weight skips the division).

#include "foundation/archive/GSDictionaryValueKind.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"

#include <cstdint>

class GSFile;

class GSDrawingMatrix
{
public:
    // Bits of HasTransformKinds.
    enum : std::int32_t {
        kTransformScale = 1,
        kTransformRotation = 2,
        kTransformShear = 4,
        kTransformPerspective = 8,
    };

    // The identity.
    constexpr GSDrawingMatrix() = default;
    // An affine matrix with these values.
    constexpr GSDrawingMatrix(double a_, double b_, double c_, double d_, double tx_, double ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_)
    {
    }
    // All nine values and the flag.
    constexpr GSDrawingMatrix(double a_, double b_, double c_, double d_, double tx_, double ty_, double p_,
                              double q_, double w_, std::int16_t affine_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_), p(p_), q(q_), w(w_), affine(affine_)
    {
    }

    // ---- construction ---------------------------------------------------------------------------

    // values[0..5] become a .. ty and the matrix affine; with count > 6, values[6..8] become p, q,
    // w (flag cleared) when keepPerspective is set or they differ from 0, 0, 1 by 1e-5 or more.
    // The array holds six values, nine when count is above 6 (check it with IsValidMatrixArray).
    GSDrawingMatrix& SetFromArray(const double* values, std::int32_t count, bool keepPerspective);
    // The same from floats (at most nine are taken).
    GSDrawingMatrix& SetFromArray(const float* values, std::int32_t count, bool keepPerspective);

    // Scale, then shear along x, then rotation, translation set to the point; followed by the
    // perspective terms when they differ from 0, 0, 1. Decompose gives the components back.
    static GSDrawingMatrix MakeFromComponents(double scaleX, double scaleY, double angle, double shear,
                                              GSTPoint<double> translation, double p, double q, double w);
    static GSDrawingMatrix MakeTranslation(double tx, double ty);
    static GSDrawingMatrix MakeTranslationToPoint(GSTPoint<float> point);
    static GSDrawingMatrix MakeScale(double sx, double sy);
    static GSDrawingMatrix MakeUniformScale(double s);
    // For a positive angle the positive x axis turns towards negative y: counter-clockwise on a
    // screen whose y axis points down.
    static GSDrawingMatrix MakeRotation(double angle);
    // Rotation about the rectangle's centre.
    static GSDrawingMatrix MakeRotationAroundCenter(const GSTRect<float>& rect, float angle);
    // x' gains k y (c = k), or tan(angle) y.
    static GSDrawingMatrix MakeShearX(double k);
    static GSDrawingMatrix MakeShearXByAngle(double angle);
    // y' gains k x (b = k), or tan(angle) x.
    static GSDrawingMatrix MakeShearY(double k);
    static GSDrawingMatrix MakeShearYByAngle(double angle);
    // The identity with the perspective terms stored when they differ from 0, 0, 1.
    static GSDrawingMatrix MakePerspective(double p, double q, double w);
    // Maps the source rectangle onto the destination (a zero source extent scales by 1).
    static GSDrawingMatrix MakeRectToRect(const GSTRect<float>& source, const GSTRect<float>& destination);
    // The projective map of the rectangle onto the quadrilateral corners[0..3]: the rectangle's
    // top-left, top-right, bottom-right and bottom-left corners land on them in that order.
    static GSDrawingMatrix MakeRectToQuad(const GSTRect<float>& rect, const GSTPoint<float>* corners);
    static GSDrawingMatrix MakeRectToQuad(const GSTRect<double>& rect, const GSTPoint<double>* corners);
    // The projective map of the quadrilateral from[0..3] onto to[0..3], corner by corner.
    static GSDrawingMatrix MakeQuadToQuad(const GSTPoint<float>* from, const GSTPoint<float>* to);
    // The similarity that puts a0 on b0 and a1 on b1; distances across the segment are scaled too
    // only when uniform is set.
    static GSDrawingMatrix MakeSegmentToSegment(GSTPoint<float> a0, GSTPoint<float> a1, GSTPoint<float> b0,
                                                GSTPoint<float> b1, bool uniform);
    // The similarity (uniform scale, rotation, translation) that carries source0 onto target0 and
    // source0-source1 onto target0-target1: the uniform segment-to-segment mapping.
    static GSDrawingMatrix MakeTwoPointMapping(GSTPoint<float> source0, GSTPoint<float> source1,
                                               GSTPoint<float> target0, GSTPoint<float> target1)
    {
        return MakeSegmentToSegment(source0, source1, target0, target1, true);
    }

    // ---- combination and inversion -------------------------------------------------------------

    // this := this x other (this applied first); a perspective product whose terms come back
    // within the tolerances becomes affine again.
    GSDrawingMatrix& Concat(const GSDrawingMatrix& other);
    // this x other; this unchanged.
    GSDrawingMatrix operator*(const GSDrawingMatrix& other) const;
    // The inverse; a determinant below 1e-9 in magnitude is taken as +1e-9. The inverse of a
    // matrix with the flag cleared keeps the flag cleared.
    GSDrawingMatrix Inverted() const;
    double Determinant() const;
    // A matrix with the flag cleared whose terms are within 1e-9, 1e-9 and 1e-5 of 0, 0, 1
    // becomes affine.
    void Normalize();
    // When a used value is not a number, the whole matrix becomes the identity.
    void ResetIfNaN();
    // When a used value is not finite (not a number or infinite), the whole matrix becomes the
    // identity.
    void ResetIfNotFinite();
    // tx := floor(tx + h), ty := floor(ty + h), h = 0.5 with halfUp, else 0.
    void RoundTranslation(bool halfUp);
    // The shared identity.
    static const GSDrawingMatrix& Identity();
    // Stands for the absence of a matrix: all nine values 0, flag 2.
    static const GSDrawingMatrix UndefinedMatrix;

    // ---- queries -------------------------------------------------------------------------------

    // a .. ty nearly equal pairwise, and p, q, w too when this matrix has the flag cleared (the
    // other's flag is not looked at). Values that are not numbers compare equal.
    bool IsEqual(const GSDrawingMatrix& other) const;
    bool IsEqual(const GSDrawingMatrix& other, bool ignoreTranslation) const;
    // a, b, c, d nearly equal, and p, q when this matrix has the flag cleared.
    bool IsEqualExceptTranslation(const GSDrawingMatrix& other) const;
    bool IsScaleTranslateOnly() const;
    bool IsTranslationOnly() const;
    // Affine, without shear, turned by a multiple of a right angle.
    bool IsRightAngleRotation() const;
    // True when the matrix has any of the kinds of the mask (kTransform... bits).
    bool HasTransformKinds(std::int32_t mask) const;
    GSTPoint<float> GetTranslation() const;
    void SetTranslation(GSTPoint<float> point);
    // (a, d) for an affine matrix without rotation or shear; else the length of (a, b) (1 when
    // below 1e-5) and the determinant divided by it.
    void GetScaleFactors(double& scaleX, double& scaleY) const;
    // Splits the matrix into scale, shear, rotation, translation and a trailing perspective
    // matrix with rows (1, 0, pe), (0, 1, qe), (0, 0, we). Every output is optional. The angle
    // is 0 or lies in [pi, 3 pi); scale y is negative for a mirrored matrix.
    void Decompose(double* scaleX, double* scaleY, double* angle, double* shear,
                   GSTPoint<double>* translation, double* pe, double* qe, double* we) const;
    // Scale, angle and shear of the affine part; an affine matrix without rotation or shear gives
    // (a, d, 0, 0) with their signs.
    void DecomposeAffine(double& scaleX, double& scaleY, double& angle, double& shear) const;
    // The larger of the absolute x and y scale factors that Decompose gives.
    float GetMaxScale() const;

    // ---- transforming --------------------------------------------------------------------------

    // Every point as TransformPointByMatrix does, in place.
    void TransformPoints(std::int64_t count, GSTPoint<float>* points) const;
    // With scaleOnly as ScaleSizeByMatrix; else the linear part without translation:
    // (w a + h c, w b + h d).
    GSTSize<float> TransformSize(GSTSize<float> size, bool scaleOnly) const;
    GSTSize<double> TransformSize(GSTSize<double> size, bool scaleOnly) const;
    // The larger of the length scaled by the x and by the y scale factor.
    float ScaleLength(float length) const;

    // ---- archive -------------------------------------------------------------------------------

    // Object version 0x101: tag 2 with a .. ty and, for a matrix with the flag cleared, tag 3 with
    // p, q, w, both only when the matrix is not the identity; a matrix holding a value that is not
    // a number is written as the identity. 0 on success.
    [[nodiscard]] GSStatus Write(GSFile* file);
    // The identity first, then whatever the object holds (also the older float tags and the
    // untagged form of version 0x100); a value that is not finite makes it the identity again.
    // 0 on success; after a failure the values read before it are kept.
    [[nodiscard]] GSStatus Read(GSFile* file);

    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;
    double p = 0.0;
    double q = 0.0;
    double w = 1.0;
    std::int16_t affine = 1;
};

// Drawing matrices stored in object dictionaries (GSDrawingMatrixDictionary.cpp): GSObjectDictionary's Matrix
// accessors.
template <> struct GSDictionaryValueKind<GSDrawingMatrix>
{
    static constexpr std::string_view kName = "Matrix";
    static GSObject* NewObject(const GSDrawingMatrix& value);
    static const GSDrawingMatrix* Find(const GSObjectDictionary& dictionary, const GSString& key);
    static GSDrawingMatrix Convert(const GSObjectDictionary& dictionary, const GSString& key,
                                   const GSDrawingMatrix& defaultValue);
};

inline constexpr GSDrawingMatrix GSDrawingMatrix::UndefinedMatrix{0, 0, 0, 0, 0, 0, 0, 0, 0, 2};

// ---- transforming points and rectangles ----------------------------------------------------------

// x' and y' in double from the float coordinates, rounded to float; with the flag cleared each is
// then multiplied by 1 / |w'| (1 when w' is 0) and rounded again.
GSTPoint<float> TransformPointByMatrix(GSTPoint<float> point, const GSDrawingMatrix& matrix);
GSTPoint<double> TransformDoublePointByMatrix(GSTPoint<double> point, const GSDrawingMatrix& matrix);
// As TransformPointByMatrix from the point as floats, each coordinate rounded down; coordinates
// outside the 32-bit range (or not numbers) become -2147483648.
GSTPoint<std::int32_t> TransformIntPointByMatrix(GSTPoint<std::int32_t> point, const GSDrawingMatrix& matrix);
void TransformDoublePoints(std::int64_t count, GSTPoint<double>* points, const GSDrawingMatrix& matrix);
// The bounding rectangle of the four transformed corners.
GSTRect<float> TransformRectBounds(const GSTRect<float>& rect, const GSDrawingMatrix& matrix);
// TransformRectBounds of the rectangle as floats; origin rounded down, extents truncated.
GSTRect<std::int32_t> TransformIntRectBounds(const GSTRect<std::int32_t>& rect,
                                             const GSDrawingMatrix& matrix);
GSTRect<double> TransformDoubleRectBounds(const GSTRect<double>& rect, const GSDrawingMatrix& matrix);
// The four corners of the pixels at (x, y), (x + width - 1, y), (x + width - 1, y + height - 1)
// and (x, y + height - 1), each transformed as TransformIntPointByMatrix, into corners[0..3].
void TransformIntRectToQuad(const GSTRect<std::int32_t>& rect, GSTPoint<std::int32_t>* corners,
                            const GSDrawingMatrix& matrix);
// The size scaled by the length of (a, b) (1 when below 1e-5) and by the determinant over it.
GSTSize<float> ScaleSizeByMatrix(GSTSize<float> size, const GSDrawingMatrix& matrix);
GSTSize<double> ScaleSizeByMatrix(GSTSize<double> size, const GSDrawingMatrix& matrix);

// ---- helpers -------------------------------------------------------------------------------------

// True for a count of 6 or 9 whose values are all finite.
bool IsValidMatrixArray(const float* values, std::int32_t count);
bool IsValidMatrixArray(const double* values, std::int32_t count);
// (x0, y0, 0, 0) extended by every further point; the zero rectangle for no points.
GSTRect<double> BoundsOfDoublePoints(std::int64_t count, const GSTPoint<double>* points);
// A rectangle with width and height both 0 counts as empty: an empty rectangle takes the other,
// an empty other leaves it; else the smallest rectangle holding both.
void UnionDoubleRect(GSTRect<double>& rect, const GSTRect<double>& other);
// Widens the rectangle so that it reaches the point.
void ExtendDoubleRectToPoint(GSTRect<double>& rect, GSTPoint<double> point);
// True when the four corners all turn the same way and none lies within 1e-5 (relative to the
// diagonal) of the diagonal between its neighbours.
bool IsConvexQuad(const GSTPoint<float>* corners);

#pragma once
// GSCurve: the tone-curve value, a function from 0..1 to 0..1 that maps an input level to an
// output level. It is defined either by a table of 256 bytes (type 0) or by a short list of
// control points (x = input, y = output, sorted by x) and an interpolation kind. Plain data: copies
// are deep.
//
// Kinds: -1 none, 0 table, 1 natural cubic spline, 2 Lagrange polynomial, 3 straight segments,
// 4 and 5 smooth (the default: cubic Bezier segments with handles on the neighbours' chord),
// 6 constrained cubic spline, 7 clamped spline; any other value is evaluated as 5. A circular curve
// is periodic in x with period 1 (a hue curve); its neutral shape is the line at 0.5.
//
// This holds the value, its point editing, identity test, archive form and the sampling into
// tables. The dictionary form, the generated shapes and drawing join it with the curve editors.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "foundation/string/GSString.h"

#include <cstdint>

class GSFile;

class GSCurve
{
public:
    enum : std::int32_t {
        CurveNone = -1,
        CurveTable = 0,
        CurveSpline = 1,
        CurvePolynomial = 2,
        CurveLinear = 3,
        CurveSmooth = 5,
        CurveConstrainedSpline = 6,
        CurveClampedSpline = 7,
    };
    using Point = GSTPoint<float>;

    // Type 5, not circular, no table, the default points (0, 0) and (1, 1).
    GSCurve();
    // With withPoints false the point list stays empty.
    explicit GSCurve(bool withPoints);
    GSCurve(const GSCurve& other);
    GSCurve& operator=(const GSCurve& other);
    ~GSCurve();

    // Name, circular flag, type and points; the table copied when the other has one.
    void Assign(const GSCurve& other);
    // Types differ: false. Type 0: both tables present and equal. Otherwise the same points
    // (exactly) and circular flag. The name does not count.
    bool IsEqual(const GSCurve& other) const;
    // Type 0: entry i is i. Circular: every y within 1e-5 of 0.5. Otherwise 0 or 1 point, or every
    // point i of n within 1e-5 of (i / (n - 1), i / (n - 1)).
    bool IsIdentity() const;

    std::int32_t GetType() const { return m_type; }
    void SetTypeValue(std::int32_t type) { m_type = type; }
    bool IsCircular() const { return m_circular != 0; }
    std::int32_t CountPoints() const { return static_cast<std::int32_t>(m_points.Count()); }
    const Point& PointAt(std::int32_t i) const { return m_points[i]; }
    const GSString& GetName() const { return m_name; }
    void SetName(const GSString& name) { m_name = name; }

    // Type 5, not circular, default points (table and name stay).
    void Reset();
    // Type 5, not circular, no points.
    void MakeEmpty();
    // (0, 0) and (1, 1); on a circular curve the single point (0.5, 0.5).
    void SetDefaultPoints();
    // A table (when there is one) becomes the identity; then the default points.
    void ResetToIdentity();
    void SetCircular(bool value, bool reset);
    // The 256-byte table, made on first use (contents undefined until written); null when it
    // cannot be had.
    std::uint8_t* GetTable();
    // The 256 bytes become the table, type 0.
    void SetByteTable(const std::uint8_t* bytes);

    // Appends the point; an x not above the last x becomes last x + 1/255 (answer true).
    bool AppendPoint(const Point& point);
    // Inserts before the first point whose x is not smaller; with constrain the point is kept in
    // the unit square, on the edges and 1/255 from its neighbours, and a 65th point is refused (-1).
    // The index.
    std::int32_t InsertPoint(const Point& point, bool constrain);
    void SetPoint(std::int32_t i, const Point& point, bool constrain);
    void RemovePoint(std::int32_t i);
    // Keeps point i in the unit square, away from its neighbours by 1/255 (coarse) or by a
    // thousandth of that, and on the edges of a curve that is not circular.
    void ConstrainPoint(std::int32_t i, bool coarse);

    // The text form: "v" and the type (with "c" for a circular curve), then ";"-separated fields:
    // the points as "x,y", or for a table one field of 512 hexadecimal digits. A "|" or the end of
    // the text ends the curve; remainder (when given) receives what follows the "|". Non-zero when
    // the text is empty or not readable (the curve is then unchanged); a curve read without points
    // gets the default points.
    [[nodiscard]] std::int32_t FromText(const GSString& text, GSString* remainder);
    void ToText(GSString& out) const;

    // The tagged archive form, object version 0x101: the name (tag 3, when not empty), the type
    // (tag 0), then the 256 table bytes (tag 2) for a table, or the points (tag 1: a 16-bit count
    // and x, y floats) and the circular flag (tag 4) for a point curve. Reading also takes the
    // older flat layout (type, table, count, points) and stores the points as they come; a curve
    // read without points gets the default points. 0 on success.
    [[nodiscard]] GSStatus Write(GSFile& file) const;
    [[nodiscard]] GSStatus Read(GSFile& file);

    // n samples of the curve at x = i / (n - 1); nothing when n < 2.
    void Evaluate(std::int32_t n, float* out) const;
    // n samples floor(max x v + 0.49), limited to 0..max (a sample that is not a number gives 0);
    // byte tables take max modulo 256. Every entry is written (n >= 1 for bytes, n >= 2 else).
    void FillByteTable(std::int32_t n, std::int32_t max, std::uint8_t* out) const;
    void FillWordTable(std::int32_t n, std::int32_t max, std::uint16_t* out) const;
    void FillIntTable(std::int32_t n, std::int32_t max, std::int32_t* out) const;

private:
    GSString m_name;
    std::int32_t m_type = CurveSmooth;
    std::int16_t m_tableOwned = 0;
    std::int64_t m_tableBytes = 0;
    std::uint8_t* m_table = nullptr;
    GSFixArray<Point, 8> m_points;
    std::int16_t m_circular = 0;
};

// ==== evaluation kernels ===================================================================================
// Over plain point arrays (sorted by x); M is the index of the last sample (n - 1).

// The 256 unit values of a table at M + 1 positions: linear (up to 257 samples) or cubic.
void EvaluateTableLinear(const float* unit256, std::int32_t M, float* out);
void ResampleTable(const float* unit256, std::int32_t count, float* out);
void EvaluateSpline(std::int32_t np, std::int32_t M, const GSCurve::Point* points, float* out);
void EvaluatePolynomial(std::int32_t np, std::int32_t M, const GSCurve::Point* points, float* out);
void EvaluateLinear(bool circular, std::int32_t np, std::int32_t M, const GSCurve::Point* points, float* out);
void EvaluateConstrained(bool circular, std::int32_t np, std::int32_t M, const GSCurve::Point* points,
                         std::int32_t stride, float* out);
// limits: null or (min, max) of the x of the outer end handles.
void EvaluateSmooth(bool circular, std::int32_t np, std::int32_t M, const GSCurve::Point* points,
                    const float* limits, float* out);
// weights: null or one bias per segment; bit 0 of flags switches the clamping of outputs off.
void EvaluateClampedSpline(std::int32_t np, std::int32_t M, const GSCurve::Point* points,
                           const float* weights, std::int32_t flags, std::int32_t stride, float* out);

// ==== smooth curves through points ========================================================================
// The smoothing that the tone curves use, for any run of points (paths, meshes).

using GSSmoothCurvePoints = GSFixArray<GSTPoint<float>, 31>;

// The smooth cubic curve through n points: the first point, then per following point its incoming
// handle, outgoing handle... as three points per segment (3n - 2 points). Type 2 with the first
// point equal to the last builds a closed curve (the handles wrap around); other types an open
// one. clamp: null or (min, max) of the x of the outer end handles. A tension <= 0 means 1/3.
// 0, or 1 when memory ran out.
[[nodiscard]] GSStatus BuildSmoothCurve(std::int32_t type, std::int32_t n, const GSTPoint<float>* points,
                                        const float* clamp, float tension, GSSmoothCurvePoints& out);

// The cubic a0 + a1 x + a2 x^2 + a3 x^3 (absolute x) of segment `segment` of the monotone cubic
// through count (2 to 4) points: inner slopes 2 / (1/s1 + 1/s2), 0 where the secants differ in sign
// or one is flat; end slopes 1.5 x secant - 0.5 x the neighbouring slope.
void MonotoneCubicSegment(std::int32_t count, const double* x, const double* y, std::int32_t segment,
                          double out[4]);
// The window of up to four positions around segment `segment` of count positions for
// MonotoneCubicSegment: false when count < 3 or the segment is not below count - 1; else the first
// position, the number of segments (1 to 3) and the segment's offset in the window (0 or 1).
bool SplineWindow(std::int32_t count, std::int32_t segment, std::int32_t& start, std::int32_t& segments,
                  std::int32_t& offset);

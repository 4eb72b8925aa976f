#pragma once
// Turning runs of points into fewer, smoother segments: a least-squares cubic polynomial fit of
// as many consecutive points as two limits allow, the recursive Bezier fit of a point sequence
// with end tangents, and a polyline reduction that drops points close to the chord of their
// neighbours. Points are floats; fits are computed in doubles. The path forms are
// GSDrawingPath::FitCurvesToLineRuns and GSDrawingPath::ReduceLineRuns.

#include "foundation/containers/GSFixArray.h"
#include "foundation/containers/GSTPoint.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

// ---- polynomial fit --------------------------------------------------------------------------------

// A cubic polynomial x(s) = x[0] + x[1] s + x[2] s^2 + x[3] s^3, y likewise, s in [0, 1].
struct GSPolynomialCubic
{
    double x[4] = {};
    double y[4] = {};

    GSTPoint<double> At(double s) const;
};

// Copies the points to doubles; params[i] = the chord length from point 0 to point i.
void PrepareFitPoints(std::int64_t n, const GSTPoint<float>* points, GSTPoint<double>* doubles,
                      double* params);
// The least-squares cubic through n points at s_i = params[i] / params[n - 1].
void LeastSquaresCubic(std::int64_t n, const GSTPoint<double>* points, const double* params,
                       GSPolynomialCubic& out);
// True when every point lies within the point limit of the cubic and no piece of the cubic bulges
// farther than the bulge limit from its chord (both limits squared distances).
bool CheckPolynomialFit(std::int64_t n, const GSTPoint<double>* points, const double* params,
                        const GSPolynomialCubic& cubic, double pointLimit, double bulgeLimit);
// Fits one cubic to the first m points (3 <= m <= n) and writes its four control points to
// buffer; m, or 0 when not even three points fit. 0 too when a work buffer could not be had.
std::int64_t FitPolynomialCubic(std::int64_t n, const GSTPoint<float>* points, GSTPoint<float>* buffer,
                                float pointLimit, float bulgeLimit);

// ---- recursive Bezier fit --------------------------------------------------------------------------

using GSFitParameters = GSFixArray<double, 32>;

// params[k] = the chord length from point first to point first + k, divided by the whole length
// (evenly spread when all points coincide). 0, or 1 when memory ran out.
[[nodiscard]] GSStatus ChordLengthParameterize(const GSTPoint<float>* points, std::int64_t first,
                                               std::int64_t last, GSFitParameters& params);
// The cubic from points[first] to points[last] with the given end tangents that fits the points
// at the parameters best in the least-squares sense.
void GenerateBezier(const GSTPoint<float>* points, std::int64_t first, std::int64_t last,
                    const GSFitParameters& params, GSTPoint<double> tangent1, GSTPoint<double> tangent2,
                    GSTPoint<double>* out);
// The largest squared distance of an inner point from the cubic at its parameter; ties go to the
// later index, which goes to split.
double ComputeMaxError(const GSTPoint<float>* points, std::int64_t first, std::int64_t last,
                       const GSTPoint<double>* cubic, const GSFitParameters& params, std::int64_t& split);
// Every inner parameter moved by one Newton step towards its point.
[[nodiscard]] GSStatus Reparameterize(const GSTPoint<float>* points, std::int64_t first, std::int64_t last,
                                      const GSTPoint<double>* cubic, const GSFitParameters& params,
                                      GSFitParameters& newParams);
// Appends cubics (or one line for two points) that approximate points first..last within the
// squared limit. 0, or 1 when memory ran out.
[[nodiscard]] GSStatus FitCubicToPoints(GSDrawingPath<float>& path, const GSTPoint<float>* points,
                                        std::int64_t first, std::int64_t last, GSTPoint<double> tangent1,
                                        GSTPoint<double> tangent2, double limit);
// FitCubicToPoints over n points with the tangents of the end chords; the limit is the tolerance,
// or its square with squareTolerance.
[[nodiscard]] GSStatus FitCurveToPoints(GSDrawingPath<float>& path, const GSTPoint<float>* points,
                                        std::int64_t n, float tolerance, bool squareTolerance = false);
// The unit vector of (x, y); the zero vector stays zero.
GSTPoint<double> UnitVector(double x, double y);

// ---- polyline reduction ----------------------------------------------------------------------------

// 0 when the first and last points coincide; else 1 when every inner point projects onto the
// chord (parameter in [0, 1]) and 100 x cross^2 <= limit x |chord|^2.
std::int16_t IsWithinChord(std::int64_t n, const GSTPoint<float>* points, float limit);
// Writes the kept points of n points to out (room for n) and answers their count.
std::int64_t ReducePolyline(std::int64_t n, const GSTPoint<float>* points, GSTPoint<float>* out,
                            float tolerance);

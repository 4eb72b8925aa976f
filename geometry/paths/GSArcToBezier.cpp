// Elliptic arcs as cubic segments.

#include "geometry/paths/GSArcToBezier.h"

#include "foundation/services/GSMathHelpers.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = kPi / 2.0;
constexpr double kTwoPi = 2.0 * kPi;
// Handle factor of a quarter turn, and per radian of a shorter remainder.
constexpr double kQuarterFactor = 0.55178;
// Equal to the quarter factor divided by half pi, so a remainder of exactly a quarter turn gets
// the same handles as a full quarter: 0.35127 * 1.5708 = 0.55178.
constexpr double kRemainderFactor = 0.3512740579969841;

struct ArcWriter
{
    double cx, cy, rx, ry;

    // Subtracting the sine makes angles grow counter-clockwise where y points down: at half pi the
    // point is (cx, cy - ry).
    GSTPoint<double> At(double t) const { return {cx + rx * std::cos(t), cy - ry * std::sin(t)}; }

    // One segment from angle g to angle b with handle factor k; the direction follows b - g.
    void Segment(double g, double b, double k, GSTPoint<double> start, GSTPoint<double>* out) const
    {
        // The handles lie on the tangents at both ends, and s turns them round for a falling
        // angle. On a unit circle around the origin, going from 0 to half pi gives handles (1,
        // -0.55178) and (0.55178, -1).
        double s = b > g ? 1.0 : -1.0;
        GSTPoint<double> end = At(b);
        out[0] = {start.x - s * rx * k * std::sin(g), start.y - s * ry * k * std::cos(g)};
        out[1] = {end.x + s * rx * k * std::sin(b), end.y + s * ry * k * std::cos(b)};
        out[2] = end;
    }
};

} // namespace

// Turns the angle of a ray into the ellipse parameter whose point lies on that ray, with k as rx /
// ry. atan covers only half a turn, so each quadrant is folded to a sharp angle and unfolded
// again. For 3 pi / 4 and k = 2 the result is pi - atan(2), about 2.034.
double EllipseAngle(double a, double k)
{
    int q = static_cast<int>(a * 2.0 / kPi);
    switch (q) {
    case 1:
        return kPi - std::atan(std::tan(kPi - a) * k);
    case 2:
        return std::atan(std::tan(a - kPi) * k) + kPi;
    case 3:
        return kTwoPi - std::atan(std::tan(kTwoPi - a) * k);
    default:
        return std::atan(std::tan(a) * k);
    }
}

std::int32_t ArcToBezier(float cx, float cy, float rx, float ry, double start, double end,
                         GSTPoint<float>* out, GSTPoint<float>* firstPoint, std::int16_t clockwise)
{
    double g = NormalizeAngle(start);
    double h = NormalizeAngle(end);
    // On a circle both angles agree, and a tiny ry would spoil the ratio, so the conversion is
    // skipped in both cases.
    if (std::fabs(ry) >= 1e-5f && std::fabs(rx - ry) > 1e-5f) {
        double ratio = static_cast<double>(rx) / ry;
        g = EllipseAngle(g, ratio);
        h = EllipseAngle(h, ratio);
    }
    ArcWriter arc{cx, cy, rx, ry};
    GSTPoint<double> segment[3];
    std::int32_t count = 0;
    auto emit = [&](double from, double to, double k, GSTPoint<double>& p) {
        arc.Segment(from, to, k, p, segment);
        for (int i = 0; i < 3; ++i)
            out[3 * count + i] = {static_cast<float>(segment[i].x), static_cast<float>(segment[i].y)};
        p = segment[2];
        ++count;
    };
    // Equal angles become a full turn. That takes four segments, so out needs room for 12 points.
    if (clockwise) {
        while (g <= h)
            g += kTwoPi;
    } else {
        while (h <= g)
            h += kTwoPi;
    }
    GSTPoint<double> p = arc.At(g);
    // out holds only handles and end points, so the start of the arc is available only here.
    if (firstPoint)
        *firstPoint = {static_cast<float>(p.x), static_cast<float>(p.y)};
    if (clockwise) {
        while (g > h + kHalfPi) {
            emit(g, g - kHalfPi, kQuarterFactor, p);
            g -= kHalfPi;
        }
    } else {
        while (h > g + kHalfPi) {
            emit(g, g + kHalfPi, kQuarterFactor, p);
            g += kHalfPi;
        }
    }
    double d = std::fabs(h - g);
    // Skips the sliver that rounding can leave after the last quarter.
    if (d > 1e-5)
        emit(g, h, d * kRemainderFactor, p);
    return count;
}

std::int32_t ArcToBezierInt(std::int32_t cx, std::int32_t cy, std::int32_t rx, std::int32_t ry, double start,
                            double end, GSTPoint<std::int32_t>* out, GSTPoint<std::int32_t>* firstPoint)
{
    auto round = [](double v) -> std::int32_t {
        // Halves go down: 2.5 gives 2, 2.6 gives 3. The negated range test also catches NaN, as
        // casting such a value to an integer is undefined.
        double r = std::floor(v + 0.49);
        if (!(r >= -2147483648.0 && r <= 2147483647.0))
            return INT32_MIN;
        return static_cast<std::int32_t>(r);
    };
    double g = NormalizeAngle(start);
    double h = NormalizeAngle(end);
    while (h <= g)
        h += kTwoPi;
    ArcWriter arc{static_cast<double>(cx), static_cast<double>(cy), static_cast<double>(rx),
                  static_cast<double>(ry)};
    // p stays in double from one segment to the next, so rounding the output does not build up
    // along the arc.
    GSTPoint<double> p = arc.At(g);
    if (firstPoint)
        *firstPoint = {round(p.x), round(p.y)};
    GSTPoint<double> segment[3];
    std::int32_t count = 0;
    auto emit = [&](double from, double to, double k) {
        arc.Segment(from, to, k, p, segment);
        for (int i = 0; i < 3; ++i)
            out[3 * count + i] = {round(segment[i].x), round(segment[i].y)};
        p = segment[2];
        ++count;
    };
    while (h > g + kHalfPi) {
        emit(g, g + kHalfPi, kQuarterFactor);
        g += kHalfPi;
    }
    // h is still above g here, so at least one segment is written.
    emit(g, h, (h - g) * kRemainderFactor);
    return count;
}

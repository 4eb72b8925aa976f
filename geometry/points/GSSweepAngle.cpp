// The swept angle between two points around a centre.

#include "geometry/points/GSRectHelpers.h"

#include <cmath>

// Subtracts the start's direction from the end's, in radians, wrapped to one non-negative turn.
float SweepAngle(GSTPoint<float> start, GSTPoint<float> centre, GSTPoint<float> end)
{
    const double sx = double(start.x) - centre.x, sy = double(start.y) - centre.y;
    const double ex = double(end.x) - centre.x, ey = double(end.y) - centre.y;
    if ((sx == 0 && sy == 0) || (ex == 0 && ey == 0))
        return float(M_PI);
    double a = std::atan2(ey, ex) - std::atan2(sy, sx);
    if (a < 0)
        a += 2 * M_PI;
    // A tiny negative difference plus 2 pi can round to exactly 2 pi, which becomes 0 here.
    if (a >= 2 * M_PI)
        a -= 2 * M_PI;
    return float(a);
}

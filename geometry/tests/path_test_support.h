#pragma once
// What the path tests share: a polyline built from points, the kinds and points of a path as
// vectors, and the distance of points from a path.

#include "geometry/paths/GSDrawingPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace path_test {

// A move-to the first point and line-tos to the others.
inline GSDrawingPath<float> Polyline(std::initializer_list<GSTPoint<float>> points)
{
    GSDrawingPath<float> path;
    bool first = true;
    for (GSTPoint<float> p : points) {
        EXPECT_EQ(first ? path.MoveTo(p) : path.AppendLineTo(p), 0);
        first = false;
    }
    return path;
}

inline std::vector<int> Kinds(const GSDrawingPath<float>& path)
{
    return std::vector<int>(path.kinds.begin(), path.kinds.end());
}

inline std::vector<GSTPoint<float>> Points(const GSDrawingPath<float>& path)
{
    return std::vector<GSTPoint<float>>(path.points.begin(), path.points.end());
}

// The largest distance of the points from the segments of a path.
inline float LargestDistance(const GSDrawingPath<float>& path, const std::vector<GSTPoint<float>>& points)
{
    float largest = 0.0f;
    for (GSTPoint<float> p : points) {
        float best = 1e30f;
        for (std::int64_t i = 0; i + 1 < path.Count(); i = path.NextAnchor(i))
            if (path.TypeAt(i + 1) != VPTMoveTo)
                best = std::min(best, path.SegmentDistanceSquared(i, p));
        largest = std::max(largest, std::sqrt(best));
    }
    return largest;
}

} // namespace path_test

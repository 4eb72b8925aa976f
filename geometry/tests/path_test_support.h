#pragma once
// What the path tests share: a polyline built from points.

#include "geometry/paths/GSDrawingPath.h"

#include <gtest/gtest.h>

#include <initializer_list>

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

} // namespace path_test

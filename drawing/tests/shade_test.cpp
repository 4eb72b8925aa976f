// Gouraud shading of triangles and quadrilaterals into grey pictures through the integer scan
// converter: the rows a shape covers (with the extra bottom row) and the intensities along its
// edges and across its rows, against values worked out independently.

#include "drawing/fill/GSGouraudShader.h"
#include "picture/core/PIC.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PIC Grey(std::int32_t width, std::int32_t height, std::uint8_t level)
{
    PIC picture;
    EXPECT_EQ(picture.Create(kPicTypeGrey, {width, height}, 0, 0), 0);
    EXPECT_EQ(picture.FillWithLevel(level), 0);
    return picture;
}

int Byte(float value)
{
    if (!(value >= 0.0f))
        return 0;
    if (value > 1.0f)
        return 255;
    return static_cast<int>(std::floor(value * 255.0f + 0.49f));
}

} // namespace

TEST(GouraudShading, TriangleRowsAndValues)
{
    // Corners (0, 0), (10, 0), (0, 10) with intensities 1, 1, 0: row r covers columns 0 .. 10 - r
    // with the intensity 1 - r / 10 all along; the extra bottom row paints (0, 10) with 0.
    PIC picture = Grey(16, 16, 77);
    GSShadePolygon polygon;
    const GSTPoint<float> corners[3] = {{0, 0}, {10, 0}, {0, 10}};
    const float intensities[3] = {1, 1, 0};
    GSGouraudShaderFillDelegate::FillShadePolygon(polygon, &picture, 3, corners, intensities);
    int wrong = 0;
    for (std::int32_t y = 0; y < 16; ++y) {
        for (std::int32_t x = 0; x < 16; ++x) {
            int expected = 77;
            if (y <= 10 && x <= 10 - y)
                expected = Byte(1.0f - static_cast<float>(y) / 10.0f);
            if (picture.GetRow(y)[x] != expected) {
                ADD_FAILURE() << "at " << x << ", " << y << ": " << int(picture.GetRow(y)[x]) << " not "
                              << expected;
                ++wrong;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(picture.GetRow(5)[0], 127);
    EXPECT_EQ(picture.GetRow(10)[0], 0);
}

TEST(GouraudShading, QuadrilateralRampsAndClamping)
{
    // Left side black, right side white: each row ramps from 0 at x = 0 to 1 at x = 20.
    PIC picture = Grey(24, 12, 77);
    GSShadePolygon polygon;
    const GSTPoint<float> square[4] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    const float ramp[4] = {0, 1, 1, 0};
    GSGouraudShaderFillDelegate::FillShadePolygon(polygon, &picture, 4, square, ramp);
    for (std::int32_t x = 0; x <= 20; ++x)
        EXPECT_EQ(picture.GetRow(4)[x], Byte(static_cast<float>(x) / 20.0f)) << x;
    EXPECT_EQ(picture.GetRow(4)[21], 77);

    // Intensities beyond the range: 1.2 gives 255, -0.1 gives 0.
    PIC clamped = Grey(24, 12, 77);
    const float beyond[4] = {1.2f, 1.2f, -0.1f, -0.1f};
    GSGouraudShaderFillDelegate::FillShadePolygon(polygon, &clamped, 4, square, beyond);
    EXPECT_EQ(clamped.GetRow(0)[5], 255);
    EXPECT_EQ(clamped.GetRow(10)[5], 0);

    // Corners are rounded with floor(v + 0.49); corners that are not finite shade nothing.
    PIC untouched = Grey(24, 12, 77);
    const GSTPoint<float> broken[3] = {{0, 0}, {INFINITY, 0}, {0, 10}};
    GSGouraudShaderFillDelegate::FillShadePolygon(polygon, &untouched, 3, broken, ramp);
    EXPECT_EQ(polygon.count, 0);
    EXPECT_EQ(untouched.GetRow(0)[0], 77);
}

#pragma once
// Gouraud shading into an 8-bit grey picture: a triangle or quadrilateral with one intensity per
// corner (0 black .. 1 white), scan converted by the integer polygon filler, each row written with
// the intensities interpolated along the crossing edges and across the row. The shaded surfaces
// of the 3-D shader are painted with it.

#include "drawing/fill/GSFillPolygon.h"
#include "foundation/containers/GSTPoint.h"

#include <cstdint>

class PIC;

struct GSShadePolygon
{
    PIC* picture = nullptr;
    std::int64_t count = 0;
    GSTPoint<std::int32_t> corners[4] = {};
    float intensities[4] = {};
};

class GSGouraudShaderFillDelegate : public GSFillPolygonDrawDelegate
{
public:
    explicit GSGouraudShaderFillDelegate(GSShadePolygon* polygon) : m_polygon(polygon) {}

    // Fills the shade polygon (3 or 4 corners rounded with floor(v + 0.49), the intensities
    // copied) and shades it into the picture with the even-odd rule and the bottom extension.
    // Other corner counts, corners that are not finite and pictures that are not 8-bit grey shade
    // nothing.
    static void FillShadePolygon(GSShadePolygon& polygon, PIC* picture, std::int64_t count,
                                 const GSTPoint<float>* corners, const float* intensities);

    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override;

private:
    // Writes row r from value g at the span's left end to h at its right end.
    void WriteShadeRow(std::int32_t row, float g, float h);

    GSShadePolygon* m_polygon;
    std::int32_t m_left = 2147483647;
    std::int32_t m_right = -2147483647 - 1;
};

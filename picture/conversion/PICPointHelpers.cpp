// Keeping positions inside pictures, telling whether two handles hold the same pixels, and the
// float row loops of the rectangle fills.

#include "foundation/services/GSMemoryHelpers.h"
#include "picture/core/GSMemPicData.h"
#include "picture/core/PIC.h"

#include <cmath>

void PIC::ClampPoint(GSPixelPoint& point) const
{
    if (point.x < 0)
        point.x = 0;
    else if (point.x >= m_size.x)
        point.x = m_size.x - 1;
    if (point.y < 0)
        point.y = 0;
    else if (point.y >= m_size.y)
        point.y = m_size.y - 1;
}

namespace {

std::int32_t WrapCoordinate(std::int32_t v, std::int32_t extent)
{
    // The result of % keeps the sign of v: one addition brings a negative rest into range.
    std::int32_t r = v % extent;
    return r < 0 ? r + extent : r;
}

} // namespace

void PIC::WrapPoint(GSPixelPoint& point) const
{
    if (m_size.x > 0)
        point.x = WrapCoordinate(point.x, m_size.x);
    if (m_size.y > 0)
        point.y = WrapCoordinate(point.y, m_size.y);
}

bool PIC::IsSameContent(const PIC* a, const PIC* b)
{
    if (a == b)
        return a != nullptr;
    if (!a || !b)
        return false;
    GSMemPicData* sa = a->GetStore();
    GSMemPicData* sb = b->GetStore();
    if (sa == sb)
        return true;
    return sa && sb && sa->IsEqual(sb);
}

void FillRowsFloat(std::int64_t byteOffset, std::int64_t byteCount, float value, PICWriter& rows)
{
    while (std::uint8_t* row = rows.NextRow())
        FillFloats(reinterpret_cast<float*>(row + byteOffset), value, byteCount / 4);
}

void FillRowsDouble(std::int64_t byteOffset, std::int64_t byteCount, double value, PICWriter& rows)
{
    while (std::uint8_t* row = rows.NextRow())
        FillDoubles(reinterpret_cast<double*>(row + byteOffset), value, byteCount / 8);
}

GSStatus FillFloatRectCallback(const GSTRect<float>& rect, void* context)
{
    auto* fill = static_cast<GSFillFloatRectContext*>(context);
    if (!fill || !fill->picture)
        return 1;
    // Coordinates beyond the 32-bit range are held at its ends (the fill clips to the picture).
    auto toInt = [](double v) -> std::int32_t {
        if (!(v > -2147483648.0))
            return INT32_MIN;
        if (v >= 2147483647.0)
            return INT32_MAX;
        return static_cast<std::int32_t>(v);
    };
    GSPixelRect pixels{toInt(std::floor(rect.x)), toInt(std::floor(rect.y)), toInt(std::trunc(rect.width)),
                       toInt(std::trunc(rect.height))};
    return fill->picture->FillRectWithLevel(fill->level, pixels);
}

// The text form of a curve.

#include "geometry/curves/GSCurve.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Converts a curve to and from one line of text: the letter v, the type number, a c for a circular
// curve, then either 512 hex digits for a byte table or a list of points, each written as a
// semicolon, x, a comma and y. FromText cuts off what follows a bar, splits the rest at semicolons
// and checks the fields before it changes the curve, so a refused text leaves the curve as it was.
// ToText writes the same form.
bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

} // namespace

std::int32_t GSCurve::FromText(const GSString& text, GSString* remainder)
{
    const std::string all =
        text.CString() ? std::string(text.CString(), std::size_t(text.Length())) : std::string();
    const std::size_t bar = all.find('|');
    const std::string curve = all.substr(0, bar);
    // The remainder is set before the curve part is checked, so the caller gets it for a refused
    // text too; without a bar it is empty.
    if (remainder)
        *remainder = bar == std::string::npos ? GSString() : GSString(all.substr(bar + 1).c_str());
    if (curve.size() < 2 || curve[0] != 'v')
        return 1;

    std::vector<std::string> fields;
    // The first field begins after the v, and at least one field is pushed, so fields[0] exists.
    // The text v4;0,0;1,1 gives the fields 4, then 0,0, then 1,1.
    std::size_t start = 1;
    for (;;) {
        const std::size_t semicolon = curve.find(';', start);
        fields.push_back(
            curve.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    std::string head = fields[0];
    bool circular = false;
    if (!head.empty() && head.back() == 'c') {
        circular = true;
        head.pop_back();
    }
    if (head.empty() || head.size() > 3)
        return 1;
    char* end = nullptr;
    const long type = std::strtol(head.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so 1x is refused here; a head without
    // digits leaves end at its start and is refused too.
    if (*end != '\0' || type < CurveNone || type > 99)
        return 1;

    if (type == CurveTable) {
        if (fields.size() != 2 || fields[1].size() != 512)
            return 1;
        std::uint8_t bytes[256];
        for (int i = 0; i < 256; ++i) {
            const char pair[3] = {fields[1][std::size_t(2 * i)], fields[1][std::size_t(2 * i + 1)], 0};
            // strtoul alone would also take a sign or a leading blank, as in +5, so both
            // characters are tested first.
            if (!std::isxdigit(static_cast<unsigned char>(pair[0])) ||
                !std::isxdigit(static_cast<unsigned char>(pair[1])))
                return 1;
            bytes[i] = std::uint8_t(std::strtoul(pair, nullptr, 16));
        }
        SetByteTable(bytes);
        m_circular = circular ? 1 : 0;
        return 0;
    }

    std::vector<Point> points;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        const std::size_t comma = fields[i].find(',');
        Point p;
        if (comma == std::string::npos || !ParseFloat(fields[i].substr(0, comma), p.x) ||
            !ParseFloat(fields[i].substr(comma + 1), p.y))
            return 1;
        if (!points.empty() && p.x < points.back().x)
            return 1; // points are stored sorted by x
        points.push_back(p);
    }
    MakeEmpty();
    m_type = std::int32_t(type);
    m_circular = circular ? 1 : 0;
    for (const Point& p : points)
        (void)AppendPoint(p); // sorted above; equal x values are spread by a level
    if (CountPoints() == 0)
        SetDefaultPoints();
    return 0;
}

void GSCurve::ToText(GSString& out) const
{
    std::string text(1, 'v');
    text += std::to_string(m_type);
    if (m_circular)
        text += 'c';
    if (m_type == CurveTable && m_table) {
        static const char kHex[] = "0123456789abcdef";
        text += ';';
        for (int i = 0; i < 256; ++i) {
            text += kHex[m_table[i] >> 4];
            text += kHex[m_table[i] & 15];
        }
    } else {
        char buffer[64];
        for (std::int32_t i = 0; i < CountPoints(); ++i) {
            // Nine significant digits are enough for a float to come back as the same value.
            std::snprintf(buffer, sizeof buffer, ";%.9g,%.9g", double(m_points[i].x), double(m_points[i].y));
            text += buffer;
        }
    }
    out = GSString(text.c_str());
}

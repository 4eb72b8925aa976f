// Building and transforming glyph outlines.

#include "fonts/outlines/GSGlyphOutline.h"

#include <algorithm>

// Records a glyph outline as a list of commands and keeps in step with it the box of all points,
// the current point and the first point of the subpath. MoveTo, LineTo and CubicTo pass each new
// point through Include; QuadraticTo and Close's closing line reach it through CubicTo and LineTo.
// The first point sets all four sides, since growing from the initial zeros would pull the origin
// into the box. ScaleAndOffset and Append change the commands directly, so they carry the box and
// both points along themselves.
void GSGlyphOutline::Include(float x, float y)
{
    if (!m_hasPoints) {
        m_left = m_right = x;
        m_top = m_bottom = y;
        m_hasPoints = true;
        return;
    }
    m_left = std::min(m_left, x);
    m_right = std::max(m_right, x);
    m_top = std::min(m_top, y);
    m_bottom = std::max(m_bottom, y);
}

void GSGlyphOutline::MoveTo(float x, float y)
{
    Command command;
    command.kind = Kind::MoveTo;
    command.points[0] = {x, y};
    m_commands.push_back(command);
    Include(x, y);
    m_start = m_current = {x, y};
    m_open = true;
}

void GSGlyphOutline::LineTo(float x, float y)
{
    Command command;
    command.kind = Kind::LineTo;
    command.points[0] = {x, y};
    m_commands.push_back(command);
    Include(x, y);
    m_current = {x, y};
}

void GSGlyphOutline::CubicTo(float x1, float y1, float x2, float y2, float x3, float y3)
{
    Command command;
    command.kind = Kind::CubicTo;
    command.points[0] = {x1, y1};
    command.points[1] = {x2, y2};
    command.points[2] = {x3, y3};
    m_commands.push_back(command);
    Include(x1, y1);
    Include(x2, y2);
    Include(x3, y3);
    m_current = {x3, y3};
}

void GSGlyphOutline::QuadraticTo(float cx, float cy, float x, float y)
{
    // From (0,0) with control point (3,3) to (6,0) the cubic control points become (2,2) and
    // (4,2). The box takes in these, not the quadratic control point.
    const float x0 = m_current.x;
    const float y0 = m_current.y;
    CubicTo(x0 + 2.0f / 3.0f * (cx - x0), y0 + 2.0f / 3.0f * (cy - y0), x + 2.0f / 3.0f * (cx - x),
            y + 2.0f / 3.0f * (cy - y), x, y);
}

void GSGlyphOutline::Close()
{
    if (!m_open)
        return;
    // LineTo brings the current point back to the start, so the Close command follows a finished
    // contour.
    if (!(m_current == m_start))
        LineTo(m_start.x, m_start.y);
    Command command;
    command.kind = Kind::Close;
    m_commands.push_back(command);
    m_open = false;
}

namespace {

int PointCount(GSGlyphOutline::Kind kind)
{
    switch (kind) {
    case GSGlyphOutline::Kind::MoveTo:
    case GSGlyphOutline::Kind::LineTo:
        return 1;
    case GSGlyphOutline::Kind::CubicTo:
        return 3;
    default:
        return 0;
    }
}

} // namespace

void GSGlyphOutline::ScaleAndOffset(float sx, float sy, float dx, float dy)
{
    for (Command& command : m_commands) {
        for (int i = 0; i < PointCount(command.kind); ++i) {
            command.points[i].x = sx * command.points[i].x + dx;
            command.points[i].y = sy * command.points[i].y + dy;
        }
    }
    // A subpath still open continues from the mapped points, and Close compares and draws to the
    // mapped start.
    m_start = {sx * m_start.x + dx, sy * m_start.y + dy};
    m_current = {sx * m_current.x + dx, sy * m_current.y + dy};
    // The map is monotone in each coordinate (rounding included): the extreme points stay the
    // extreme points, swapped where a factor is negative.
    const float left = sx * m_left + dx, right = sx * m_right + dx;
    // With sy = -1 and dy = 0, top -10 and bottom 2 map to 10 and -2; the min and max below
    // restore top -2 and bottom 10.
    const float top = sy * m_top + dy, bottom = sy * m_bottom + dy;
    m_left = std::min(left, right);
    m_right = std::max(left, right);
    m_top = std::min(top, bottom);
    m_bottom = std::max(top, bottom);
}

void GSGlyphOutline::Append(const GSGlyphOutline& other, float dx, float dy)
{
    m_commands.reserve(m_commands.size() + other.m_commands.size());
    for (Command command : other.m_commands) {
        for (int i = 0; i < PointCount(command.kind); ++i) {
            command.points[i].x += dx;
            command.points[i].y += dy;
        }
        m_commands.push_back(command);
    }
    if (other.m_hasPoints) {
        // Two opposite corners of the moved box cover all of its points.
        Include(other.m_left + dx, other.m_top + dy);
        Include(other.m_right + dx, other.m_bottom + dy);
    }
    // Later LineTo or Close calls then continue the appended outline's last subpath; an outline
    // without commands leaves this one's state alone.
    if (!other.m_commands.empty()) {
        m_start = {other.m_start.x + dx, other.m_start.y + dy};
        m_current = {other.m_current.x + dx, other.m_current.y + dy};
        m_open = other.m_open;
    }
}

GSTRect<float> GSGlyphOutline::GetPointsBounds() const
{
    if (!m_hasPoints)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    return {m_left, m_top, m_right - m_left, m_bottom - m_top};
}

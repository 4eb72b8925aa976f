#pragma once
// The outline of one glyph or of a text: a plain list of move-to, line-to, cubic-to and close
// commands in float coordinates, with the y axis pointing down and y = 0 on the baseline (or on
// the top of the text cell, as the caller asked). Quadratic segments are raised to cubic ones
// when they are added. The drawing layer turns the commands into its own path form: move-to
// opens a subpath, line-to and cubic-to continue it, close ends it (the point before a close is
// always the subpath's first point again).

#include "foundation/containers/GSTPoint.h"

#include <cstdint>
#include <vector>

class GSGlyphOutline
{
public:
    enum class Kind : std::uint8_t { MoveTo, LineTo, CubicTo, Close };

    struct Command
    {
        Kind kind = Kind::MoveTo;
        // MoveTo and LineTo use points[0]; CubicTo the two control points and the end point;
        // Close none.
        GSTPoint<float> points[3];
    };

    void Clear()
    {
        m_commands.clear();
        m_hasPoints = false;
    }
    bool IsEmpty() const { return m_commands.empty(); }
    const std::vector<Command>& Commands() const { return m_commands; }
    std::size_t CommandCount() const { return m_commands.size(); }

    void MoveTo(float x, float y);
    void LineTo(float x, float y);
    void CubicTo(float x1, float y1, float x2, float y2, float x3, float y3);
    // A quadratic segment from the current point, raised to the cubic segment with the control
    // points two thirds of the way from each end towards the quadratic control point.
    void QuadraticTo(float cx, float cy, float x, float y);
    // Ends the subpath: a line back to its first point when the current point lies elsewhere,
    // then the close command. Nothing without an open subpath.
    void Close();

    // Every point becomes (sx x + dx, sy y + dy).
    void ScaleAndOffset(float sx, float sy, float dx, float dy);
    // Appends another outline's commands, each point moved by (dx, dy).
    void Append(const GSGlyphOutline& other, float dx, float dy);
    // The bounding rectangle of all points (control points included); empty at the origin when
    // there are none. Kept up to date as points are added, so asking costs nothing.
    GSTRect<float> GetPointsBounds() const;

private:
    void Include(float x, float y);

    std::vector<Command> m_commands;
    // The points' bounds, valid when m_hasPoints is set.
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_right = 0.0f;
    float m_bottom = 0.0f;
    bool m_hasPoints = false;
    GSTPoint<float> m_start;
    GSTPoint<float> m_current;
    bool m_open = false;
};

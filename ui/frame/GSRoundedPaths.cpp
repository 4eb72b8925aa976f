// Rounded path builders.

#include "ui/frame/GSRoundedPaths.h"

namespace {

// Appends rounded or partly open rectangles to a caller's path, point by point. The builders go
// clockwise on a y-down plane and send their points through a Builder, whose status they return.
// Nothing is cleared beforehand or undone on failure, so after an error the path keeps the points
// added up to then. Radii are not limited here: the caller must keep them small enough for the
// sides, or the straight parts run backwards.
constexpr float kCorner = 0.44822f; // 1 - 0.55178: a quarter circle as one cubic

using P = GSTPoint<float>;

// Appends points in order; the first failure is kept.
struct Builder
{
    // Held by reference, so points go straight into the caller's path; after a failure the
    // remaining calls do nothing.
    GSDrawingPath<float>& path;
    GSStatus status = 0;
    void Move(P p)
    {
        if (status == 0)
            status = path.MoveTo(p);
    }
    void Line(P p)
    {
        if (status == 0)
            status = path.AppendLineTo(p);
    }
    void Curve(P c1, P c2, P end)
    {
        if (status == 0)
            status = path.CurveTo(c1, c2, end);
    }
};

} // namespace

GSStatus AppendRoundedRect(GSDrawingPath<float>& path, const GSTRect<float>& r, float rx, float ry,
                           std::int32_t mask)
{
    const float x = r.x, y = r.y, w = r.width, h = r.height;
    // A corner needs the bits of both its sides: mask 14 lacks the left bit, so both left corners
    // stay square.
    const bool tl = (mask & kRoundLeft) && (mask & kRoundTop);
    const bool tr = (mask & kRoundRight) && (mask & kRoundTop);
    const bool br = (mask & kRoundRight) && (mask & kRoundBottom);
    const bool bl = (mask & kRoundLeft) && (mask & kRoundBottom);
    // For a radius of 10 the control points lie 4.48 from the corner.
    const float cx = kCorner * rx, cy = kCorner * ry;
    Builder b{path};
    b.Move(tl ? P{x + rx, y} : P{x, y});
    // Each side stops where the next curve begins, or at the corner itself when that is square.
    b.Line(tr ? P{x + w - rx, y} : P{x + w, y});
    if (tr)
        b.Curve(P{x + w - cx, y}, P{x + w, y + cy}, P{x + w, y + ry});
    b.Line(br ? P{x + w, y + h - ry} : P{x + w, y + h});
    if (br)
        b.Curve(P{x + w, y + h - cy}, P{x + w - cx, y + h}, P{x + w - rx, y + h});
    b.Line(bl ? P{x + rx, y + h} : P{x, y + h});
    if (bl)
        b.Curve(P{x + cx, y + h}, P{x, y + h - cy}, P{x, y + h - ry});
    b.Line(tl ? P{x, y + ry} : P{x, y});
    if (tl)
        b.Curve(P{x, y + cy}, P{x + cx, y}, P{x + rx, y});
    return b.status;
}

GSStatus AppendOpenRect(GSDrawingPath<float>& path, std::int32_t start, const GSTRect<float>& r)
{
    const P corners[4] = {
        {r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    // Brings other starts into 0 to 3, negative ones too: -1 becomes 3 and 5 becomes 1.
    const std::int32_t s = ((start % 4) + 4) % 4;
    Builder b{path};
    b.Move(corners[s]);
    for (std::int32_t i = 1; i < 4; ++i)
        b.Line(corners[(s + i) % 4]);
    return b.status;
}

GSStatus AppendLeftRoundedRect(GSDrawingPath<float>& path, const GSTRect<float>& rect, float r, bool closed)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    Builder b{path};
    b.Move(P{x + w, y + h});
    b.Line(P{x + r, y + h});
    // The control points lie r / 2 from the corner, not 0.44822 r, so this curve is slightly
    // flatter than those of AppendRoundedRect.
    b.Curve(P{x + r / 2, y + h}, P{x, y + h - r / 2}, P{x, y + h - r});
    b.Line(P{x, y + r});
    b.Curve(P{x, y + r / 2}, P{x + r / 2, y}, P{x + r, y});
    b.Line(P{x + w, y});
    if (closed)
        b.Line(P{x + w, y + h});
    return b.status;
}

GSStatus AppendTopRoundedRect(GSDrawingPath<float>& path, const GSTRect<float>& rect, float r, bool closed)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    Builder b{path};
    // Starting at the bottom-left leaves the bottom as the open side; closed adds it as a plain
    // line.
    b.Move(P{x, y + h});
    b.Line(P{x, y + r});
    b.Curve(P{x, y + r / 2}, P{x + r / 2, y}, P{x + r, y});
    b.Line(P{x + w - r, y});
    b.Curve(P{x + w - r / 2, y}, P{x + w, y + r / 2}, P{x + w, y + r});
    b.Line(P{x + w, y + h});
    if (closed)
        b.Line(P{x, y + h});
    return b.status;
}

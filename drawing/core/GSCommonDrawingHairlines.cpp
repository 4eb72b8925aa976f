// Hairlines: polylines one device pixel wide, walked pixel by pixel where the drawing clips,
// handed to the line writer otherwise, nearly diagonal antialiased segments stroked.

#include "drawing/core/GSCommonDrawing.h"

#include "geometry/points/GSRectHelpers.h"
#include "pixel/types/GSPictureTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// One bit per side beyond which a point lies, so codes of two points can be combined: a common bit
// in both means the whole segment lies beyond that side, and no bit in either means it is inside.
enum : std::int32_t { kRight = 1, kLeft = 2, kBelow = 4, kAbove = 8 };

struct Edges
{
    float left;
    float top;
    float right;
    float bottom;
};

// The comparisons are strict, so a point exactly on an edge counts as inside and gets 0. With
// edges 0, 0, 10, 10 the point (12, -3) gives kRight | kAbove = 9.
std::int32_t OutCode(const Edges& e, GSFloatPoint p)
{
    std::int32_t code = 0;
    if (p.x > e.right)
        code |= kRight;
    else if (p.x < e.left)
        code |= kLeft;
    if (p.y > e.bottom)
        code |= kBelow;
    else if (p.y < e.top)
        code |= kAbove;
    return code;
}

// The point of the line through p and q at x (or at y).
GSFloatPoint AtX(GSFloatPoint p, GSFloatPoint q, float x)
{
    // A vertical line has no single point at x, and the division below would be by zero; p's
    // height is taken instead.
    if (q.x == p.x)
        return {x, p.y};
    // x is returned exactly as given, so OutCode no longer reports that edge for the moved point.
    // From (0, 0) to (10, 5) at x = 4 the height is 0 + 5 * 0.4 = 2.
    return {x, p.y + (q.y - p.y) * ((x - p.x) / (q.x - p.x))};
}

GSFloatPoint AtY(GSFloatPoint p, GSFloatPoint q, float y)
{
    // The horizontal counterpart: no division by a zero height, p.x is kept.
    if (q.y == p.y)
        return {p.x, y};
    return {p.x + (q.x - p.x) * ((y - p.y) / (q.y - p.y)), y};
}

// Bresenham's walk between two pixels, both included unless the end is left out; neighbouring
// pixels of one row are handed over together as (x, y, count).
template <class Visit>
void WalkPixels(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, bool omitEnd, Visit visit)
{
    // Widened before the subtraction, since the difference of two 32-bit coordinates may not fit
    // in 32 bits.
    const std::int64_t dx = std::llabs(std::int64_t{x1} - x0);
    const std::int64_t dy = std::llabs(std::int64_t{y1} - y0);
    const std::int32_t sx = x1 >= x0 ? 1 : -1;
    const std::int32_t sy = y1 >= y0 ? 1 : -1;
    // Equal extents count as y-major; every step then moves both x and y, which gives the exact
    // diagonal.
    const bool xMajor = dy < dx;
    const std::int64_t steps = xMajor ? dx : dy;
    // A walk of a single pixel keeps it even when the end is to be left out, so a very short
    // segment does not vanish.
    const std::int64_t last = omitEnd && steps > 0 ? steps - 1 : steps;
    // Starting at half the steps centres the stairs. From (0, 0) to (5, 2) the error starts at 2,
    // y moves after the second and the fourth pixel, and the runs are (0, 0, 2), (2, 1, 2) and (4,
    // 2, 2).
    std::int64_t error = steps / 2;
    std::int32_t x = x0, y = y0;
    std::int32_t runX = 0, runY = 0, runCount = 0;
    for (std::int64_t i = 0; i <= last; ++i) {
        // A run grows to the right or to the left, but runX stays its leftmost pixel. The visitor
        // therefore cannot tell the direction of the walk from a run; one that depends on the
        // order must work it out itself, as DrawMaskedHairlines does.
        if (runCount > 0 && y == runY && (x == runX + runCount || x == runX - 1)) {
            runX = std::min(runX, x);
            ++runCount;
        } else {
            if (runCount > 0)
                visit(runX, runY, runCount);
            runX = x;
            runY = y;
            runCount = 1;
        }
        if (xMajor) {
            x += sx;
            error -= dy;
            if (error < 0) {
                y += sy;
                error += dx;
            }
        } else {
            y += sy;
            error -= dx;
            if (error < 0) {
                x += sx;
                error += dy;
            }
        }
    }
    // The loop hands a run over when the next one begins, so the last run is still pending here.
    if (runCount > 0)
        visit(runX, runY, runCount);
}

std::int32_t FloorToPixel(float v)
{
    // Floor rather than truncation, so -0.5 belongs to pixel -1 and not to pixel 0. The clamp
    // comes before the cast because converting a value outside the integer's range is undefined;
    // it does not catch NaN, so callers must pass finite values.
    return static_cast<std::int32_t>(
        std::clamp(std::floor(static_cast<double>(v)), -1073741824.0, 1073741823.0));
}

} // namespace

// Cuts the segment to the rectangle in place and keeps its direction: a stays the start and b the
// end. When nothing is left it returns false and both points keep their values.
bool ClipSegment(float left, float top, float right, float bottom, GSFloatPoint& a, GSFloatPoint& b)
{
    const Edges e{left, top, right, bottom};
    // Written as a negation so that a NaN edge is refused along with a reversed rectangle.
    if (!(left <= right && top <= bottom))
        return false;
    // Vertical and horizontal segments are cut by clamping alone, which leaves the constant
    // coordinate exact and needs no division. A segment of one point ends up here too.
    if (a.x == b.x) {
        if (a.x < left || a.x > right || (a.y < top && b.y < top) || (a.y > bottom && b.y > bottom))
            return false;
        a.y = std::clamp(a.y, top, bottom);
        b.y = std::clamp(b.y, top, bottom);
        return true;
    }
    if (a.y == b.y) {
        if (a.y < top || a.y > bottom || (a.x < left && b.x < left) || (a.x > right && b.x > right))
            return false;
        a.x = std::clamp(a.x, left, right);
        b.x = std::clamp(b.x, left, right);
        return true;
    }
    // Ordered from left to right, a left point beyond the right edge implies that the right point
    // is there as well, and the shared bit rejects the segment. That is why the table needs just
    // one move for each vertical edge.
    const bool swapped = b.x < a.x;
    GSFloatPoint l = swapped ? b : a;
    GSFloatPoint r = swapped ? a : b;
    std::int32_t cl = OutCode(e, l), cr = OutCode(e, r);
    // The moves in their order, each only when its point lies beyond its edge: the right point
    // onto the right edge, the left point onto the left edge, both onto the bottom edge, both
    // onto the top edge; every point moves along the segment's line.
    struct Move
    {
        bool rightPoint;
        std::int32_t code;
        bool horizontalEdge;
        float edge;
    };
    const Move moves[] = {{true, kRight, false, right},  {false, kLeft, false, left},
                          {false, kBelow, true, bottom}, {true, kBelow, true, bottom},
                          {false, kAbove, true, top},    {true, kAbove, true, top}};
    // With edges 0, 0, 10, 10, the segment (-5, 0) to (15, 20) first has its right point moved to
    // (10, 15), then its left point to (0, 5), and then its right point along the bottom edge to
    // (5, 10).
    for (const Move& move : moves) {
        if ((cl | cr) == 0)
            break;
        if ((cl & cr) != 0)
            return false;
        if (((move.rightPoint ? cr : cl) & move.code) != 0) {
            GSFloatPoint moved = move.horizontalEdge ? AtY(l, r, move.edge) : AtX(l, r, move.edge);
            (move.rightPoint ? r : l) = moved;
        }
        // Both codes are taken anew because a move changes the other coordinate too: a right point
        // at (15, 20) has code 5, and after its move to (10, 15) code 4, still below.
        cl = OutCode(e, l);
        cr = OutCode(e, r);
    }
    // The loop tests the codes before each move, so the outcome of the last move is tested here.
    if ((cl & cr) != 0)
        return false;
    // Rounding in AtX and AtY can leave a coordinate a hair outside; after the clamp callers can
    // rely on both points lying within the rectangle.
    for (GSFloatPoint* p : {&l, &r}) {
        p->x = std::clamp(p->x, left, right);
        p->y = std::clamp(p->y, top, bottom);
    }
    a = swapped ? r : l;
    b = swapped ? l : r;
    return true;
}

void GSCommonDrawing::DoDrawThinPolyline(const GSColor& color, const GSLineStyle& style,
                                         const GSFloatPoint* points, std::int64_t count, float opacity)
{
    // The mask is used when the style has no dashes of its own and both members allow it. Every
    // other style goes to DrawHairlines, which receives just the colour and the width and so draws
    // an unbroken line.
    if (m_penMasks && m_osPaintingAllowed && style.dashMask != GSLineStyle::kSolidMask &&
        !style.HasDashes()) {
        DrawMaskedHairlines(color, style.dashMask, points, count, opacity);
        return;
    }
    DrawHairlines(color, style.GetWidth(), points, count, opacity);
}

void GSCommonDrawing::DrawMaskedHairlines(const GSColor& color, std::uint16_t dashMask,
                                          const GSFloatPoint* points, std::int64_t count, float opacity)
{
    if (!points || count < 2 || IsEmptyIntRect(m_deviceClip))
        return;
    // The dotted mask sets every other pixel; any other mask draws dots of three pixels with gaps
    // of three. The pattern runs on from segment to segment.
    const std::int64_t on = dashMask == 0x4444 ? 1 : 3;
    // Pixel k is lit when k modulo the period is below on: with on = 3, pixels 0 to 2 are lit, 3
    // to 5 are a gap, and 6 is lit again.
    const std::int64_t period = 2 * on;
    // The gaps are white, except in the inverting draw mode, where they leave the pixels alone.
    const bool paintGaps = GetDrawMode() != 3;
    const float left = static_cast<float>(m_deviceClip.x);
    const float top = static_cast<float>(m_deviceClip.y);
    // The clip's far edge is exclusive. A clip at 0 with width 100 ends at 99.999, which floors to
    // pixel 99; an edge of 100 would let the walk enter a pixel outside the clip.
    const float right = static_cast<float>(m_deviceClip.x) + static_cast<float>(m_deviceClip.width) - 0.001f;
    const float bottom =
        static_cast<float>(m_deviceClip.y) + static_cast<float>(m_deviceClip.height) - 0.001f;
    // Set for all the fills below and put back at the end, so the loop skips bad segments with
    // continue and must not return.
    const std::int16_t savedConversion = m_directConversion;
    m_directConversion = 1;
    std::int64_t phase = 0;
    for (std::int64_t i = 0; i + 1 < count; ++i) {
        const GSFloatPoint from = TransformPointByMatrix(points[i], m_totalMatrix);
        const GSFloatPoint to = TransformPointByMatrix(points[i + 1], m_totalMatrix);
        // FloorToPixel needs finite values. A skipped segment does not advance the pattern either.
        if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
            continue;
        const std::int64_t x0 = FloorToPixel(from.x), y0 = FloorToPixel(from.y);
        // The longer extent in pixels is the number of steps in the unclipped walk, which equals
        // its pixels without the shared end: (0, 0) to (5, 2) counts 5, and the next segment
        // begins with pixel 5 of the pattern.
        const std::int64_t length =
            std::max(std::llabs(FloorToPixel(to.x) - x0), std::llabs(FloorToPixel(to.y) - y0));
        GSFloatPoint a = from, b = to;
        if (ClipSegment(left, top, right, bottom, a, b)) {
            // Pixels cut off at the start still count, so the pattern stays where it was.
            std::int64_t k =
                phase + std::max(std::llabs(FloorToPixel(a.x) - x0), std::llabs(FloorToPixel(a.y) - y0));
            const std::int32_t ax = FloorToPixel(a.x), bx = FloorToPixel(b.x);
            // Runs arrive with their leftmost pixel, while k counts along the walk, so a leftward
            // walk has to fill each run from its right end.
            const std::int32_t step = bx >= ax ? 1 : -1;
            // The shared corner belongs to the next segment; the last segment draws its end.
            const bool omitEnd = i + 2 < count && (b.x == to.x && b.y == to.y);
            WalkPixels(ax, FloorToPixel(a.y), bx, FloorToPixel(b.y), omitEnd,
                       [&](std::int32_t x, std::int32_t y, std::int32_t n) {
                           // A run of one row, in the walk's order, cut where the pattern turns.
                           std::int32_t done = 0;
                           while (done < n) {
                               const bool lit = (k % period) < on;
                               const auto piece = static_cast<std::int32_t>(
                                   std::min<std::int64_t>(n - done, (lit ? on : period) - k % period));
                               // For a leftward run of five pixels at x = 10, with on = 3 and k =
                               // 1, the first piece has two lit pixels and starts at 10 + 5 - 0 -
                               // 2 = 13; the gap of three then starts at 10.
                               const std::int32_t first = step > 0 ? x + done : x + n - done - piece;
                               if (lit)
                                   DoFillIntRect(color, {first, y, piece, 1}, opacity);
                               else if (paintGaps)
                                   DoFillIntRect(GSColor::White, {first, y, piece, 1}, opacity);
                               done += piece;
                               k += piece;
                           }
                       });
        }
        // Advanced even when the segment was clipped away entirely, so the pattern does not shift
        // as the clip changes.
        phase += length;
    }
    m_directConversion = savedConversion;
}

void GSCommonDrawing::DrawHairlines(const GSColor& color, float width, const GSFloatPoint* points,
                                    std::int64_t count, float opacity)
{
    // An invisible colour still goes on when m_ropMode is not zero.
    if (!points || count < 2 || (!color.IsVisible() && m_ropMode != 0))
        return;
    if (IsEmptyIntRect(m_deviceClip))
        return;
    std::int32_t mode = kPicTypeRGB;
    DoGetColorMode(&mode, nullptr);
    // The conjunction binds before the choice. A width of zero or less with m_osPaintingAllowed
    // set is smoothed from quality 1 upwards; every other case is smoothed at -1 and 1 alone, so
    // quality 2 smooths in the first case and not in the second.
    bool antialias =
        m_osPaintingAllowed != 0 && width <= 0.0f ? m_quality >= 1 : (m_quality == -1 || m_quality == 1);
    if (mode == kPicTypeBitmap)
        antialias = false;
    // Compared exactly and before the transformation. In a closed polyline the last segment's end
    // is the first segment's start, so it counts as a shared corner too.
    const bool closed =
        count >= 3 && points[0].x == points[count - 1].x && points[0].y == points[count - 1].y;
    const bool clipping = m_clipStack.IsClipping();
    const std::int16_t savedConversion = m_directConversion;
    m_directConversion = 1;
    for (std::int64_t i = 0; i + 1 < count; ++i) {
        GSFloatPoint a = TransformPointByMatrix(points[i], m_totalMatrix);
        GSFloatPoint b = TransformPointByMatrix(points[i + 1], m_totalMatrix);
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        // With four points of an open polyline, i = 2 is the last segment and has to draw its own
        // end, as no later segment will.
        const bool lastOfOpen = !closed && i + 2 == count;
        DrawHairlineSegment(color, width, a, b, antialias, clipping, !lastOfOpen, opacity);
    }
    m_directConversion = savedConversion;
}

// Takes finite points already in device space and picks one of three routes: the pixel walk under
// a clip stack, the plain line, or the antialiased line with its stroke for near diagonals. The
// plain route alone looks at sharedEnd.
void GSCommonDrawing::DrawHairlineSegment(const GSColor& color, float width, GSFloatPoint a, GSFloatPoint b,
                                          bool antialias, bool clipping, bool sharedEnd, float opacity)
{
    const float left = static_cast<float>(m_deviceClip.x);
    const float top = static_cast<float>(m_deviceClip.y);
    const float right = static_cast<float>(m_deviceClip.x) + static_cast<float>(m_deviceClip.width) - 0.001f;
    const float bottom =
        static_cast<float>(m_deviceClip.y) + static_cast<float>(m_deviceClip.height) - 0.001f;
    if (clipping) {
        // Pixel by pixel, so that every pixel goes through the clip stack.
        if (!ClipSegment(left, top, right, bottom, a, b))
            return;
        WalkPixels(FloorToPixel(a.x), FloorToPixel(a.y), FloorToPixel(b.x), FloorToPixel(b.y), false,
                   [&](std::int32_t x, std::int32_t y, std::int32_t n) {
                       DoFillIntRect(color, {x, y, n, 1}, opacity);
                   });
        return;
    }
    if (!antialias) {
        // ClipSegment changes b in place, so the true end is kept to find out whether it was cut.
        // A cut end is not the shared corner, and its pixel must be drawn here.
        const GSFloatPoint end = b;
        if (!ClipSegment(left, top, right, bottom, a, b))
            return;
        const bool endClipped = end.x != b.x || end.y != b.y;
        const bool longer = std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)) > 1.0f;
        // A corner shared with the next segment is drawn by that segment.
        DoDrawDeviceLine(color, a, b, false, !endClipped && longer && sharedEnd, opacity);
        return;
    }
    // The margin of four pixels keeps segments just outside the clip whose soft edge may reach
    // into it, and still bounds the length of what is stroked or walked.
    if (!ClipSegment(left - 4.0f, top - 4.0f, right + 4.0f, bottom + 4.0f, a, b))
        return;
    const float dx = std::fabs(b.x - a.x);
    const float dy = std::fabs(b.y - a.y);
    // An extent of 100 by 95 lies between 85.5 and 104.5 and is stroked; 100 by 80 exceeds 88 and
    // goes to the line writer.
    if (std::max(dx, dy) > 1.0f && dx >= 0.9f * dy && dx <= 1.1f * dy) {
        // Nearly diagonal: a thin stroke, in device space.
        const double deviceScale = std::max(std::fabs(m_deviceScaleX), std::fabs(m_deviceScaleY));
        // The width is scaled here because the outline is built in device units: 0.5 at a scale of
        // 2 becomes one pixel. A width of zero or less also gives one pixel.
        float strokeWidth = width > 0.0f ? static_cast<float>(width * deviceScale) : 1.0f;
        GSDrawingPath<float> segment;
        GSDrawingPath<float> outline;
        // Leaving here is harmless to the drawing's state, since nothing has been changed yet.
        if (segment.MoveTo(a) != 0 || segment.AppendLineTo(b) != 0)
            return;
        StrokePathToOutline(GSLineStyle::ConstructWithWidth(strokeWidth, GSLineStyle::kSolidMask), segment,
                            1.0f, outline);
        const GSDrawingMatrix saved = m_userMatrix;
        const float savedOpacity = m_opacity;
        const std::int16_t conversion = m_directConversion;
        // The outline is already in device space; the inverse matrix keeps the fill from applying
        // the device transformation a second time. FillPathWithColor takes no opacity, so it is
        // passed through m_opacity.
        DoSetMatrix(m_inverseDeviceMatrix);
        m_opacity = opacity;
        m_directConversion = 0;
        FillPathWithColor(color, outline, 1, 1);
        m_directConversion = conversion;
        m_opacity = savedOpacity;
        DoSetMatrix(saved);
        return;
    }
    // Takes the margin off again unless the flag is set; a segment lying wholly within the margin
    // is then dropped.
    if (!TestFlags(0x8) && !ClipSegment(left, top, right, bottom, a, b))
        return;
    DoDrawDeviceLine(color, a, b, true, false, opacity);
}

// Turns a line into rectangle fills: whole runs at full opacity when plain, single pixels weighted
// by their coverage when antialiased. The end can be left out in the plain case alone.
void GSCommonDrawing::DoDrawDeviceLine(const GSColor& color, GSFloatPoint from, GSFloatPoint to,
                                       bool antialias, bool omitEnd, float opacity)
{
    if (!antialias) {
        WalkPixels(FloorToPixel(from.x), FloorToPixel(from.y), FloorToPixel(to.x), FloorToPixel(to.y),
                   omitEnd, [&](std::int32_t x, std::int32_t y, std::int32_t n) {
                       DoFillIntRect(color, {x, y, n, 1}, opacity);
                   });
        return;
    }
    GSAntialiasedLineWalk(from, to).ForEachPixel([&](std::int32_t x, std::int32_t y, float weight) {
        DoFillIntRect(color, {x, y, 1, 1}, opacity * weight);
    });
}

// The reference point is taken from the start while first and last are sorted, and the signed
// slope makes up for a reversed line: (10, 0) to (0, 5) gives slope -0.5 over pixels 0 to 10. The
// slope's magnitude is at most 1, and a line of zero length gets slope 0 and a single pixel.
GSAntialiasedLineWalk::GSAntialiasedLineWalk(GSFloatPoint from, GSFloatPoint to)
{
    const double dx = static_cast<double>(to.x) - from.x;
    const double dy = static_cast<double>(to.y) - from.y;
    xMajor = std::fabs(dx) >= std::fabs(dy);
    major0 = xMajor ? from.x : from.y;
    const double major1 = xMajor ? to.x : to.y;
    minor0 = xMajor ? from.y : from.x;
    slope = xMajor ? (dx != 0.0 ? dy / dx : 0.0) : (dy != 0.0 ? dx / dy : 0.0);
    first = FloorToPixel(static_cast<float>(std::min(major0, major1)));
    last = FloorToPixel(static_cast<float>(std::max(major0, major1)));
}

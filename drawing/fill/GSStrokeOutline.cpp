// Stroke outlines of polylines: offset segments, joins, caps, arrowheads and variable width.

#include "drawing/fill/GSStrokeOutline.h"

#include "geometry/paths/GSArcToBezier.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

using Pt = GSTPoint<float>;

// Marks "no crossing". Crossing assigns this very constant, so callers may compare with ==; it
// also fails Within.
constexpr float kNoParameter = -3.4028235e38f;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

Pt Add(Pt a, Pt b)
{
    return {a.x + b.x, a.y + b.y};
}
Pt Sub(Pt a, Pt b)
{
    return {a.x - b.x, a.y - b.y};
}
Pt Mul(Pt a, float f)
{
    return {a.x * f, a.y * f};
}
Pt Mid(Pt a, Pt b)
{
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}
float Length(Pt a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// Compares each axis on its own and includes the limit, so a tolerance of 0 asks for exactly equal
// coordinates.
bool Near(Pt a, Pt b, float tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// The angle of a vector on a screen whose y axis points down, in [0, 2 pi).
double ScreenAngle(Pt v)
{
    // Negating y makes angles grow anticlockwise as seen on the screen: (0, -1), pointing up,
    // gives pi/2, while (0, 1) gives -pi/2 and is lifted to 3 pi/2.
    double a = std::atan2(-static_cast<double>(v.y), static_cast<double>(v.x));
    return a < 0.0 ? a + kTwoPi : a;
}

// Parameters of the crossing of the lines a0-a1 and b0-b1 (t along a, u along b); both
// kNoParameter when they are parallel.
void Crossing(Pt a0, Pt a1, Pt b0, Pt b1, float& t, float& u)
{
    double dax = a1.x - a0.x, day = a1.y - a0.y;
    double dbx = b1.x - b0.x, dby = b1.y - b0.y;
    // The determinant of the two directions. For (0,0)-(10,0) and (4,-2)-(4,2) it is 40, giving t
    // = 16/40 = 0.4 and u = 20/40 = 0.5. The limit is absolute, so very short lines count as
    // parallel too: two perpendicular ones of length 0.003 give only 0.000009.
    double denominator = dax * dby - day * dbx;
    if (std::fabs(denominator) < 1e-5) {
        t = u = kNoParameter;
        return;
    }
    double ex = b0.x - a0.x, ey = b0.y - a0.y;
    t = static_cast<float>((ex * dby - ey * dbx) / denominator);
    u = static_cast<float>((ex * day - ey * dax) / denominator);
}

Pt PointOn(Pt a0, Pt a1, float t)
{
    return {a0.x + t * (a1.x - a0.x), a0.y + t * (a1.y - a0.y)};
}

bool Within(float t)
{
    return t >= 0.0f && t <= 1.0f;
}

// Whether two segments cross within both; the crossing goes to out.
bool SegmentsCross(Pt a0, Pt a1, Pt b0, Pt b1, Pt& out)
{
    // Touching at an endpoint counts as crossing. When the result is false, out keeps its old
    // value, and ClassifyJoin can therefore try several tests on the same point.
    float t, u;
    Crossing(a0, a1, b0, b1, t, u);
    if (t == kNoParameter || !Within(t) || !Within(u))
        return false;
    out = PointOn(a0, a1, t);
    return true;
}

// Starts the path with a move-to when it is empty, so callers need not know whether a point is the
// first. Only the bits of kind outside VPTTypeMask are passed on, and a first point loses even
// those.
void Append(GSDrawingPath<float>& path, Pt p, std::uint8_t kind)
{
    if (path.IsEmpty())
        (void)path.MoveTo(p);
    else
        (void)path.AddLinePoint(p, -1, static_cast<std::uint8_t>(kind & ~VPTTypeMask));
}

// An arc of cubic segments around the centre from angle a to angle b: its first point as a move-to
// when the path is empty (or moveFirst), else as a line-to, then the cubics.
void AppendArcTo(GSDrawingPath<float>& path, Pt centre, float radius, double a, double b, bool clockwise,
                 bool moveFirst)
{
    // Room for five cubics of three points each (two controls and an end); the start point comes
    // back separately in first.
    Pt arc[15];
    Pt first{};
    std::int32_t n = ArcToBezier(centre.x, centre.y, radius, radius, a, b, arc, &first, clockwise ? 1 : 0);
    if (path.IsEmpty() || moveFirst)
        (void)path.MoveTo(first);
    else
        (void)path.AddLinePoint(first, -1, 0);
    for (std::int32_t s = 0; s < n; ++s)
        (void)path.CurveTo(arc[3 * s], arc[3 * s + 1], arc[3 * s + 2]);
}

} // namespace

float ArrowSize(const GSLineStyle& style, float factor, float width, float scale)
{
    float l = width * factor;
    // Enlarges heads that would come out under 8 units after scaling: width 1, factor 3 and scale
    // 2 give 6 scaled units, so l becomes 8 / 2 = 4. With exactArrowSize set, only a zero size is
    // enlarged. A scale of zero or less leaves l alone and avoids the division.
    if ((style.exactArrowSize == 0 || l == 0.0f) && l * scale < 8.0f && scale > 0.0f)
        l = 8.0f / scale;
    return l;
}

// ==== segments =======================================================================================

std::int16_t StrokeSegment::Offset(Pt p0, Pt p1, float a, float b, const GSLineStyle& style, float width,
                                   const StrokeSegment* previous, StrokeSegment& result,
                                   std::int32_t degenerateMode)
{
    // Moves the segment sideways to both sides by half the width, then compares its start with the
    // previous segment's end to set the state AddJoin dispatches on: 0 for a corner to classify, 1
    // for a straight continuation, 2 for a fold back. Mode 0 rejects a segment without length and
    // leaves result untouched; the other modes, used for line ends, give it a horizontal offset
    // instead.
    Pt d = Sub(p1, p0);
    if (std::fabs(d.x) < 1e-5f && std::fabs(d.y) < 1e-5f && degenerateMode == 0)
        return 0;
    float length = Length(d);
    float len2 = 2.0f * length;
    Pt v;
    if (len2 >= 1e-5f)
        v = {(width * 0.5f) * (-d.y / length), (width * 0.5f) * (d.x / length)};
    else
        v = {degenerateMode == 2 ? -width * 0.5f : width * 0.5f, 0.0f};
    // Shifts the stroke across the line while its total width stays the same. For (0,0)-(10,0) and
    // width 4, v is (0, 2): an offset of 0 puts the sides at y = 2 and -2, an offset of 0.5 at y =
    // 1 and -3.
    float h = style.strokeOffset;
    result.L0 = Add(p0, Mul(v, (1.0f - h) * a));
    result.L1 = Add(p1, Mul(v, (1.0f - h) * b));
    result.R1 = Sub(p1, Mul(v, (1.0f + h) * b));
    result.R0 = Sub(p0, Mul(v, (1.0f + h) * a));
    result.state = 0;
    result.merged = 1;
    result.len2 = len2;
    result.present = 1;
    if (previous && previous->present) {
        // Both sides meet, so the corners are snapped to the previous ones, and the doubled length
        // and segment count of the whole run are carried along for AddContinuation to decide when
        // points are due.
        if (Near(previous->L1, result.L0, 0.001f) && Near(previous->R1, result.R0, 0.001f)) {
            result.L0 = previous->L1;
            result.R0 = previous->R1;
            result.state = 1;
            result.len2 += previous->len2;
            result.merged = previous->merged + 1;
        } else if (Near(previous->L1, result.R0, 1e-5f)) {
            result.L0 = previous->R1;
            result.state = 2;
        } else if (Near(previous->R1, result.L0, 1e-5f)) {
            result.R0 = previous->L1;
            result.state = 2;
        }
    }
    return 1;
}

// Crosses the left side lines and the right side lines of P and C, and picks a code for how the
// corner is drawn. C's sides are passed from end to start, so a parameter of 1 or more lies past
// P's end or before C's start. Odd codes mean the right side is outside the turn, even ones the
// left; 257 means there is no corner to draw.
void StrokeSegment::ClassifyJoin(const StrokeSegment& P, const StrokeSegment& C, StrokeJoin& j)
{
    float uL, uR;
    Crossing(P.L0, P.L1, C.L1, C.L0, j.tL, uL);
    Crossing(P.R0, P.R1, C.R1, C.R0, j.tR, uR);
    j.flag = 0;
    if (j.tL == kNoParameter || j.tR == kNoParameter) {
        j.code = 257;
        j.join = -1;
        return;
    }
    j.XL = PointOn(P.L0, P.L1, j.tL);
    j.XR = PointOn(P.R0, P.R1, j.tR);
    // A real corner has one side crossing beyond both segments and the other crossing short of
    // both. With width 2, (0,0)-(10,0) followed by (10,0)-(10,10) gives tL = uL = 0.9 and tR = uR
    // = 1.1, so the right side is outside and the code becomes 1.
    bool corner = (j.tL >= 1.0f && j.tR < 1.0f && uR < 1.0f && uL >= 1.0f) ||
                  (j.tL < 1.0f && j.tR >= 1.0f && uR >= 1.0f && uL < 1.0f);
    if (!corner) {
        j.code = 257;
        j.join = -1;
        return;
    }
    if (std::fabs(j.tL - j.tR) <= 1e-5f) {
        j.code = 257;
        return;
    }
    // An extra inner point, kept in I2 with the flag set, for the codes 16 and 33 only.
    auto endLinesCross = [&]() {
        Pt x;
        if (SegmentsCross(P.L1, P.R1, C.L1, C.R1, x)) {
            j.flag = 1;
            j.I2 = x;
        }
    };
    // Only C's end line limits the crossing; on P's end line it may lie beyond either end, since t
    // is not checked.
    auto meetsOnEndLine = [&](Pt& out) {
        float t, u;
        Crossing(P.L1, P.R1, C.L1, C.R1, t, u);
        if (t == kNoParameter || !Within(u))
            return false;
        out = PointOn(P.L1, P.R1, t);
        return true;
    };
    // Tests the two start lines against each other but returns the point where C's start line
    // meets P's end line, falling back to the tested crossing when those two are parallel.
    auto startCrossesStart = [&](Pt& out) {
        Pt x;
        if (!SegmentsCross(C.L0, C.R0, P.L0, P.R0, x))
            return false;
        float t, u;
        Crossing(C.L0, C.R0, P.L1, P.R1, t, u);
        out = t == kNoParameter ? x : PointOn(C.L0, C.R0, t);
        return true;
    };
    // The order of the tests matters, since the first match wins. The ordinary case comes first:
    // the inner sides cross within both segments. The others cover segments too short for their
    // width, where the inner crossing misses one of them, and store a substitute point in I.
    if (j.tL <= j.tR) {
        if (uR >= 1.0f && j.tL >= 0.0f && Within(uL)) {
            j.code = 1;
        } else if (startCrossesStart(j.I)) {
            j.code = 39;
        } else if (SegmentsCross(C.L0, C.L1, P.L0, P.R0, j.I)) {
            j.code = 33;
            endLinesCross();
        } else if (SegmentsCross(P.L0, P.L1, C.L1, C.R1, j.I)) {
            j.code = 35;
        } else if (meetsOnEndLine(j.I)) {
            j.code = 37;
        } else {
            j.join = -1;
            j.code = 257;
        }
        return;
    }
    // The same tests with left and right exchanged, giving even codes.
    if (uL >= 1.0f && j.tR >= 0.0f && Within(uR)) {
        j.code = 0;
    } else if (startCrossesStart(j.I)) {
        j.code = 22;
    } else if (SegmentsCross(C.R0, C.R1, P.L0, P.R0, j.I)) {
        j.code = 16;
        endLinesCross();
    } else if (SegmentsCross(P.R0, P.R1, C.L1, C.R1, j.I)) {
        j.code = 18;
    } else if (meetsOnEndLine(j.I)) {
        j.code = 20;
    } else {
        j.join = -1;
        j.code = 257;
    }
}

// Adds points along a nearly straight run only now and then. A run is due once its doubled length
// exceeds 8 scaled units (a length of 4) or more than 8 segments have merged; until then nothing
// is added and the totals keep growing.
void StrokeSegment::AddContinuation(bool mark, float scale, const StrokeSegment& previous,
                                    StrokeSegment& current, GSDrawingPath<float>& left,
                                    GSDrawingPath<float>& right)
{
    if (scale * current.len2 <= 8.0f && current.merged <= 8)
        return;
    std::uint8_t kind = mark ? 0x41 : 1;
    Append(left, current.L0, kind);
    Append(right, current.R0, kind);
    // Starts a new run with the current segment alone: a total of 10, of which 7 came from the
    // previous segment, leaves 3.
    current.merged = 1;
    current.len2 -= previous.len2;
}

// Closes off a fold of 180 degrees. After the swap in Offset, C.R0 is P.L1 and C.L0 is P.R1, so
// each side path runs across the line's end to the opposite edge, where the way back begins. A
// round join bends the left path around V and takes the right one straight across.
void StrokeSegment::AddReversal(const StrokeSegment& P, const StrokeSegment& C, const GSLineStyle& style,
                                float width, GSTPoint<float> V, GSDrawingPath<float>& left,
                                GSDrawingPath<float>& right)
{
    switch (style.join) {
    case GSLineStyle::kMiterJoin:
    case GSLineStyle::kBevelJoin:
        Append(left, C.R0, 1);
        Append(left, C.L0, 1);
        Append(right, C.L0, 1);
        Append(right, C.R0, 1);
        break;
    case GSLineStyle::kRoundJoin:
        AppendArcTo(left, V, width * 0.5f, ScreenAngle(Sub(P.L1, V)), ScreenAngle(Sub(C.L0, V)), false,
                    false);
        Append(right, P.R1, 1);
        Append(right, P.L1, 1);
        break;
    default:
        break;
    }
}

// Adds the corner between P and C to both side paths. States 1 and 2 from Offset are settled
// first, and only the rest is classified. C is changed here because the caller keeps it as the
// next previous segment, with the run totals in it.
void StrokeSegment::AddJoin(const StrokeSegment& P, StrokeSegment& C, float factor, const GSLineStyle& style,
                            float width, bool smooth, GSTPoint<float> V, GSDrawingPath<float>& left,
                            GSDrawingPath<float>& right, float scale)
{
    const std::uint8_t kind = smooth ? 0x41 : 1;
    if (C.state == 1) {
        AddContinuation(smooth, scale, P, C, left, right);
        return;
    }
    if (C.state == 2) {
        AddReversal(P, C, style, width, V, left, right);
        return;
    }
    StrokeJoin j;
    j.join = smooth ? 1000 : style.join;
    ClassifyJoin(P, C, j);
    if (j.code == 257) {
        // Treated as a straight run. The totals must include P's here, just as Offset does for
        // state 1, because AddContinuation takes them off again after adding points.
        C.state = 1;
        C.merged = P.merged + 1;
        C.len2 += P.len2;
        AddContinuation(smooth, scale, P, C, left, right);
        return;
    }
    if (j.join == 0 || j.join == 1000) {
        // Compares squares to save a root: the distance between the outer and inner crossing,
        // relative to the width, against the limit. Smooth points use 1.5 squared. A right angle
        // of width 2 has crossings (2, 2) apart, so 8 / 4 = 2 stays under 2.25 and keeps its sharp
        // point; beyond the limit the corner is cut off. A width near zero is replaced by 1 to
        // avoid dividing by it.
        float limit = j.join == 1000 ? 2.25f : style.miterLimit * style.miterLimit;
        float w = std::fabs(width) < 1e-5f ? 1.0f : width;
        Pt gap = Sub(j.XL, j.XR);
        if (limit < (gap.x * gap.x + gap.y * gap.y) / (w * w))
            j.join = 2;
    }
    // The parity of the code selects the outer side, so the drawing below is written once for both
    // turning directions.
    const bool odd = (j.code & 1) != 0;
    GSDrawingPath<float>& outer = odd ? right : left;
    GSDrawingPath<float>& inner = odd ? left : right;
    const Pt outerEnd = odd ? P.R1 : P.L1;
    const Pt outerStart = odd ? C.R0 : C.L0;
    const Pt outerCross = odd ? j.XR : j.XL;
    const Pt innerCross = odd ? j.XL : j.XR;
    const Pt innerEnd = odd ? P.L1 : P.R1;
    const Pt innerStart = odd ? C.L0 : C.R0;
    switch (j.join) {
    case 0:
    case 1000:
        Append(outer, outerCross, kind);
        break;
    case 1: {
        double a = ScreenAngle(Sub(outerEnd, V));
        double b = ScreenAngle(Sub(outerStart, V));
        double difference = std::fabs(a - b);
        // Angles wrap at 2 pi, so 0.1 and 6.2 are about 0.18 apart, not 6.1. Turns under 0.05
        // radians get the crossing point instead of an arc.
        if (difference > std::numbers::pi)
            difference = kTwoPi - difference;
        if (difference >= 0.05)
            AppendArcTo(outer, V, factor * width * 0.5f, a, b, odd, false);
        else
            Append(outer, outerCross, kind);
        break;
    }
    case 2:
        Append(outer, outerEnd, kind);
        Append(outer, outerStart, kind);
        break;
    default:
        break;
    }
    switch (j.code) {
    case 0:
    case 1:
        Append(inner, innerCross, kind);
        break;
    case 16:
    case 33:
        Append(inner, innerEnd, kind);
        if (j.flag)
            Append(inner, j.I2, kind);
        Append(inner, j.I, kind);
        break;
    case 18:
    case 35:
        Append(inner, j.I, kind);
        Append(inner, innerStart, kind);
        break;
    default:
        Append(inner, innerEnd, kind);
        Append(inner, j.I, kind);
        Append(inner, innerStart, kind);
        break;
    }
}

// ==== width factors ====================================================================================

bool ComputeWidthFactors(const GSLineStyle& style, const GSTPoint<float>* points, std::int64_t n,
                         GSWidthFactors& factors)
{
    factors.Truncate(0);
    if (style.width == 0.0f || !style.widthData || n <= 1)
        return false;
    if (factors.SetCount(n) != 0)
        return false;
    // The first pass stores the distance along the line up to each point; the second needs the
    // total to turn it into a fraction for FactorAt. Points (0,0), (3,4), (3,9) give 0, 5, 10 and
    // then 0, 0.5, 1.
    float total = 0.0f;
    factors[0] = 0.0f;
    for (std::int64_t i = 1; i < n; ++i) {
        total += Length(Sub(points[i], points[i - 1]));
        factors[i] = total;
    }
    // Also true when the points all coincide, where the division below would be 0 / 0.
    if (!(total > 0.0f)) {
        factors.Truncate(0);
        return false;
    }
    for (std::int64_t i = 0; i < n; ++i)
        factors[i] = style.widthData->FactorAt(factors[i] / total);
    return true;
}

// ==== line ends ========================================================================================

std::int64_t ArrowTrimPoint(bool atStart, const GSLineStyle& style, float width,
                            const GSTPoint<float>* points, std::int64_t n, GSTPoint<float>& baseOut,
                            float scale)
{
    if (n < 2)
        return 0;
    // Walks inwards from the chosen end until a point is at least the arrow's length away from the
    // tip, measured straight and not along the line. The result is the number of points to drop;
    // the first one kept is to be replaced by baseOut.
    float L = ArrowSize(style, style.arrowLength, width, scale);
    auto at = [&](std::int64_t k) { return atStart ? points[k] : points[n - 1 - k]; };
    const Pt end = at(0);
    float before = 0.0f;
    for (std::int64_t k = 1; k < n; ++k) {
        float distance = Length(Sub(at(k), end));
        if (distance >= L) {
            Pt a = at(k - 1);
            Pt b = at(k);
            // Possible only when L is not positive and the first two points coincide, as otherwise
            // before is below L; it avoids 0 / 0.
            if (distance == before) {
                baseOut = b;
            } else {
                // For (0,0), (4,0), (12,0) and L = 6 at the start, t = (6 - 4) / (12 - 4) = 0.25.
                // The base is (6, 0) and 1 is returned, so (0,0) is dropped and (4,0) moves to the
                // base.
                float t = (L - before) / (distance - before);
                baseOut = PointOn(a, b, t);
            }
            return k - 1;
        }
        before = distance;
    }
    // Shorter than the arrow: nothing is trimmed.
    baseOut = end;
    return 0;
}

// Draws the cap or arrowhead of one end. Without second it is a figure of its own in first; with
// second it becomes part of the stroke outline, whose two side paths are first and second. kindOut
// receives the cap kind before any early return.
void AddLineEnd(bool atStart, GSTPoint<float> tip, const GSTPoint<float>* points, const float* widthFactors,
                std::int64_t n, const GSLineStyle& style, float width, GSDrawingPath<float>& first,
                GSDrawingPath<float>* second, float scale, std::int32_t* kindOut)
{
    std::int32_t kind = atStart ? style.startCap : style.endCap;
    if (kindOut)
        *kindOut = kind;
    if (kind == 0 || n < 1)
        return;
    // A line whose ends meet has no end to decorate.
    if (n >= 3 && Near(points[0], points[n - 1], 1e-5f))
        return;
    const Pt p = atStart ? points[0] : points[n - 1];
    const float factor = widthFactors ? (atStart ? widthFactors[0] : widthFactors[n - 1]) : 1.0f;
    if (kind & GSLineStyle::kArrowCap) {
        float l = ArrowSize(style, style.arrowWidth, width, scale);
        Pt d = Sub(p, tip);
        // e ends up half the head's width long: with the tip at (0,0), p at (8,0) and l = 6, len2
        // is 16, e is (3, 0) and the base corners are (8, -3) and (8, 3). The minimum of 1 avoids
        // a division by zero when the base lies on the tip.
        float len2 = std::max(1.0f, 2.0f * Length(d));
        Pt e = Mul(d, l / len2);
        Pt b1{p.x + e.y, p.y - e.x};
        Pt b2{p.x - e.y, p.y + e.x};
        if (!second) {
            (void)first.MoveTo(b1);
            (void)first.AddLinePoint(b2, -1, 0);
            (void)first.AddLinePoint(tip, -1, 0);
            (void)first.AddLinePoint(b1, -1, 0);
            return;
        }
        // The points where the stroke's edges meet the head's base, centred on it. For l = 6 and
        // width 2 they lie at 1/3 and 2/3 of the base.
        Pt e1 = PointOn(b1, b2, (l - width) / 2.0f / l);
        Pt e2 = PointOn(b1, b2, (width / 2.0f + l / 2.0f) / l);
        Append(first, e1, 1);
        Append(first, b1, 1);
        Append(first, tip, 1);
        Append(first, b2, 1);
        Append(first, e2, 1);
        return;
    }
    // The segment towards the end, offset again; for the start it runs backwards with the line
    // offset negated.
    GSLineStyle offsetStyle;
    offsetStyle.strokeOffset = atStart ? -style.strokeOffset : style.strokeOffset;
    Pt a = p;
    Pt b = p;
    if (n >= 2) {
        a = atStart ? points[1] : points[n - 2];
        b = p;
    }
    const float w = width * factor;
    StrokeSegment s;
    StrokeSegment::Offset(a, b, 1.0f, 1.0f, offsetStyle, w, nullptr, s, atStart ? 2 : 1);
    std::int32_t cap = kind & 3;
    // A stroke that rounds to at most one scaled unit gets a square end: 1.5 gives floor(1.99) =
    // 1, while 1.6 stays round. Reporting kind 0 stops BuildPolylineOutline from treating the
    // start as an arc.
    if (cap == GSLineStyle::kRoundCap && std::floor(width * scale + 0.49f) <= 1.0f) {
        cap = GSLineStyle::kSquareCap;
        if (kindOut)
            *kindOut = 0;
    }
    if (cap == GSLineStyle::kRoundCap) {
        // The centre is taken from the offset corners, not from the line's end, so a shifted
        // stroke still gets a half circle over its full width.
        Pt centre = Mid(s.L1, s.R1);
        float radius = Length(Sub(s.R1, centre));
        AppendArcTo(first, centre, radius, ScreenAngle(Sub(s.L1, centre)), ScreenAngle(Sub(s.R1, centre)),
                    false, !second);
        if (!second)
            (void)first.CloseSubpath();
        return;
    }
    if (cap == GSLineStyle::kSquareCap) {
        Pt direction = Sub(b, a);
        float length = Length(direction);
        Pt moveL, moveR;
        if (length >= 1e-5f) {
            Pt u = Mul(direction, 1.0f / length);
            moveL = Mul(u, w * 0.5f);
            moveR = moveL;
            if (widthFactors) {
                Pt dl = Sub(s.L1, s.L0);
                Pt dr = Sub(s.R1, s.R0);
                float ll = Length(dl), lr = Length(dr);
                if (ll > 0.0f)
                    moveL = Mul(dl, w * 0.5f / ll);
                if (lr > 0.0f)
                    moveR = Mul(dr, w * 0.5f / lr);
            }
        } else {
            float sign = atStart ? -1.0f : 1.0f;
            moveL = {w * 0.5f * sign, w * 0.5f};
            moveR = {w * 0.5f * sign, -w * 0.5f};
        }
        Pt mL = Add(s.L1, moveL);
        Pt mR = Add(s.R1, moveR);
        if (!second) {
            (void)first.MoveTo(mL);
            (void)first.AddLinePoint(s.L1, -1, 0);
            (void)first.AddLinePoint(s.R1, -1, 0);
            (void)first.AddLinePoint(mR, -1, 0);
            (void)first.AddLinePoint(mL, -1, 0);
            return;
        }
        // An empty first path means the start of the line. That segment runs backwards, so its
        // left corner belongs to the line's right side and the two paths change places.
        if (first.IsEmpty()) {
            (void)second->MoveTo(mL);
            (void)first.MoveTo(mR);
        } else {
            Append(first, mL, 1);
            Append(*second, mR, 1);
        }
    }
}

// ==== polylines ========================================================================================

namespace {

// The points of one polyline after the arrowhead trims: a contiguous copy with the bases in place.
struct TrimmedPolyline
{
    GSFixArray<Pt, 256> points;
    GSFixArray<float, 256> factors;
    const std::uint8_t* kinds = nullptr;
    // Index of points[0] in the caller's polyline, needed to look up data that is not copied, such
    // as the point kinds.
    std::int64_t first = 0;
    Pt startTip{};
    Pt endTip{};
    // A copy, because the trimming may clear its caps; use it, not the original, when drawing the
    // ends.
    GSLineStyle style;
};

// Trims both ends of an open polyline for arrowheads; false when fewer than two points remain.
bool TrimForArrows(const GSLineStyle& style, float width, const Pt* points, const float* factors,
                   std::int64_t n, bool closed, float scale, TrimmedPolyline& out)
{
    out.style = style;
    out.startTip = points[0];
    out.endTip = points[n - 1];
    std::int64_t startCut = 0;
    std::int64_t endCut = 0;
    Pt startBase = points[0];
    Pt endBase = points[n - 1];
    if (!closed && (style.startCap & GSLineStyle::kArrowCap)) {
        startCut = ArrowTrimPoint(true, style, width, points, n, startBase, scale);
    }
    if (!closed && (style.endCap & GSLineStyle::kArrowCap)) {
        endCut = ArrowTrimPoint(false, style, width, points, n, endBase, scale);
    }
    // Three points with one cut at each end leave only one, so the end arrow is given up first;
    // the start arrow goes only if that is still not enough.
    if (n - startCut - endCut < 2) {
        // Not enough left: the end is not trimmed and loses its arrowhead.
        if (out.style.endCap & GSLineStyle::kArrowCap) {
            out.style.endCap = 0;
            endCut = 0;
            endBase = points[n - 1];
        }
        if (n - startCut - endCut < 2) {
            out.style.startCap = 0;
            startCut = 0;
            startBase = points[0];
        }
    }
    std::int64_t m = n - startCut - endCut;
    if (m < 2)
        return false;
    if (out.points.InsertElements(0, points + startCut, m) != 0)
        return false;
    if (factors && out.factors.InsertElements(0, factors + startCut, m) != 0)
        return false;
    // The bases replace the outermost kept points, which keep the width factors copied for them.
    out.points[0] = startBase;
    out.points[m - 1] = endBase;
    out.first = startCut;
    return true;
}

// Appends the side path to the outline in reverse order.
void AppendReversed(GSDrawingPath<float>& outline, const GSDrawingPath<float>& side, bool moveFirst)
{
    const std::int64_t n = side.Count();
    for (std::int64_t i = n - 1; i >= 0; --i) {
        std::uint8_t own = side.kinds[i];
        std::uint8_t marks = own & 0x60;
        std::uint8_t kind;
        if (i == n - 1) {
            kind = moveFirst ? VPTMoveTo : VPTLineTo;
        } else {
            std::uint8_t next = side.kinds[i + 1];
            // Backwards, a cubic's two control points change places, and the point before it
            // becomes its end. The kind therefore comes from the point's own index or from the
            // next point's: a second control turns into the first, a first into the second, and a
            // point followed by a first control into the curve's end.
            if ((own & VPTTypeMask) == VPTCurveTo && (own & VPTIndexMask) == (1 << VPTIndexShift))
                kind = kCurveKind0;
            else if ((own & VPTTypeMask) == VPTCurveTo && (own & VPTIndexMask) == 0)
                kind = kCurveKind1;
            else if ((next & VPTTypeMask) == VPTCurveTo && (next & VPTIndexMask) == 0)
                kind = kCurveKind2;
            else
                kind = VPTLineTo;
        }
        if ((kind & VPTTypeMask) == VPTCurveTo)
            outline.hasCurves = 1;
        (void)outline.kinds.Append(static_cast<unsigned char>(kind | marks));
        (void)outline.points.Append(side.points[i]);
    }
}

bool EndsWhereItBegan(const GSDrawingPath<float>& path)
{
    return path.Count() > 1 && Near(path.points[0], path.points[path.Count() - 1], 1e-5f);
}

} // namespace

// Walks the line once, collecting the left edge in side and the right edge in outline, then
// appends the left one in reverse. An open line becomes one contour running through both ends; a
// closed one gets a second subpath for the left edge. Fewer than two points leave the outline
// empty.
void BuildPolylineOutline(const GSLineStyle& style, const GSTPoint<float>* points, const std::uint8_t* kinds,
                          const float* widthFactors, std::int64_t n, GSDrawingPath<float>& outline,
                          float scale, double* sideInfo, GSDrawingPath<float>* sidePath)
{
    GSDrawingPath<float> localSide;
    GSDrawingPath<float>& side = sidePath ? *sidePath : localSide;
    outline.Clear();
    side.Clear();
    if (n < 1)
        return;
    (void)outline.Reserve(128);
    (void)side.Reserve(128);
    const bool closed = n >= 3 && Near(points[0], points[n - 1], 1e-5f);
    float width = style.width;
    GSLineStyle joinStyle = style;
    if (width == 0.0f) {
        // Zero width means a line one unit wide after scaling: a scale of 2 gives 0.5.
        width = scale > 0.0f ? 1.0f / scale : 1.0f;
        joinStyle.join = GSLineStyle::kBevelJoin;
    } else if (width * scale < 1.0f) {
        joinStyle.join = GSLineStyle::kBevelJoin;
    }
    TrimmedPolyline line;
    if (!TrimForArrows(joinStyle, width, points, widthFactors, n, closed, scale, line))
        return;
    const GSLineStyle& st = line.style;
    const Pt* pts = line.points.Data();
    const float* f = widthFactors ? line.factors.Data() : nullptr;
    const std::int64_t m = line.points.Count();
    auto smoothAt = [&](std::int64_t i) { return kinds && (kinds[line.first + i] & 0x40) != 0; };

    std::int32_t startKind = 0;
    if (!closed)
        AddLineEnd(true, line.startTip, pts, f, m, st, width, side, &outline, scale, &startKind);

    StrokeSegment previous;
    StrokeSegment firstSegment;
    for (std::int64_t i = 0; i + 1 < m; ++i) {
        float a = f ? f[i] : 1.0f;
        float b = f ? f[i + 1] : 1.0f;
        StrokeSegment segment;
        // A segment without length is skipped and previous stays, so the next real segment joins
        // the last real one.
        if (!StrokeSegment::Offset(pts[i], pts[i + 1], a, b, st, width,
                                   previous.present ? &previous : nullptr, segment, 0))
            continue;
        if (!previous.present) {
            Append(side, segment.L0, 1);
            Append(outline, segment.R0, 1);
            firstSegment = segment;
        } else {
            StrokeSegment::AddJoin(previous, segment, a, st, width, smoothAt(i), pts[i], side, outline,
                                   scale);
        }
        previous = segment;
        previous.present = 1;
    }

    // Taken before the end cap or closing corner is added, so sideInfo[1] is the index of the last
    // left point up to there.
    const double sideEnd = static_cast<double>(side.Count() - 1);
    if (!closed) {
        if (previous.present) {
            Append(side, previous.L1, 1);
            Append(outline, previous.R1, 1);
        }
        AddLineEnd(false, line.endTip, pts, f, m, st, width, side, &outline, scale, nullptr);
    } else if (previous.present) {
        // The closing corner at the first point, against the first segment with a length.
        std::int64_t k = 1;
        // Repeated points at the start have no direction, so the closing corner uses the first
        // point that differs.
        while (k < m && Near(pts[k], pts[0], 0.0f))
            ++k;
        StrokeSegment closing;
        if (k < m && StrokeSegment::Offset(pts[0], pts[k], f ? f[0] : 1.0f, f ? f[k] : 1.0f, st, width,
                                           &previous, closing, 0))
            StrokeSegment::AddJoin(previous, closing, f ? f[0] : 1.0f, st, width, smoothAt(0), pts[0], side,
                                   outline, scale);
        if (!EndsWhereItBegan(side) && !side.IsEmpty())
            Append(side, side.points[0], 1);
        if (!EndsWhereItBegan(outline) && !outline.IsEmpty())
            Append(outline, outline.points[0], 1);
    }
    const double sideCount = static_cast<double>(side.Count());
    AppendReversed(outline, side, closed);
    if (!outline.IsEmpty() && !Near(outline.points[outline.Count() - 1], outline.points[0], 0.0f)) {
        // With a round start, the last point is the arc's own first point, which lies on the
        // outline's first point up to rounding. It is snapped there instead of adding a tiny extra
        // line.
        if (!closed && startKind == GSLineStyle::kRoundCap)
            outline.points[outline.Count() - 1] = outline.points[0];
        else
            Append(outline, outline.points[0], 1);
    }
    if (sideInfo) {
        sideInfo[0] = 0.0;
        sideInfo[1] = sideEnd;
        sideInfo[2] = sideCount;
        sideInfo[3] = static_cast<double>(outline.Count() - 1);
    }
}

// Draws the ends as separate figures and shortens the line itself for them. It writes the bases
// into the caller's array, lowers n and returns a pointer into that array, so the caller must go
// on with the returned pointer. On an early return the points and n are unchanged. n must be at
// least 1, since both ends are read first.
GSTPoint<float>* BuildArrowheads(const GSLineStyle& style, GSTPoint<float>* points, std::int64_t& n,
                                 GSDrawingPath<float>& arrowPath, GSTPoint<float>& startOut,
                                 GSTPoint<float>& endOut, float scale)
{
    startOut = points[0];
    endOut = points[n - 1];
    if (!style.HasArrow() && style.width * scale < 1.0f)
        return points;
    const bool closed = n >= 3 && Near(points[0], points[n - 1], 1e-5f);
    TrimmedPolyline line;
    if (!TrimForArrows(style, style.width, points, nullptr, n, closed, scale, line))
        return points;
    std::int64_t m = line.points.Count();
    GSTPoint<float>* first = points + line.first;
    first[0] = line.points[0];
    first[m - 1] = line.points[m - 1];
    AddLineEnd(true, line.startTip, first, nullptr, m, line.style, style.width, arrowPath, nullptr, scale,
               nullptr);
    AddLineEnd(false, line.endTip, first, nullptr, m, line.style, style.width, arrowPath, nullptr, scale,
               nullptr);
    n = m;
    return first;
}

// Stroking of the common drawing: flattening in device space, subpaths, thin lines and outlines,
// dash patterns (plain and fitted to corners), culling of invisible dashes, strokes as outlines,
// and marker passes.

#include "drawing/core/GSCommonDrawing.h"

#include "drawing/fill/GSStrokeOutline.h"
#include "geometry/paths/GSArcToBezier.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using P = GSTPoint<float>;

// Angle threshold of a dash corner: legs meeting at 140.7 degrees or less.
constexpr float kCornerAngle = 2.45619464f;
// A dash walk that takes more steps than this stops: the pattern is far below a pixel.
constexpr std::int64_t kMaxDashSteps = 20000000;

// Scales a dash period so that a whole number of periods fills the length. A length of 47 with
// period 10 gives floor(4.7 + 0.49) = 5 periods and a scale of 0.94; a length of 45 gives 4
// periods and 1.125. A length under about half a period fits none and keeps scale 1.
float DashFitScale(float period, float length)
{
    // Written as a negation so that a NaN period also leaves the pattern unscaled.
    if (!(period > 0.0f))
        return 1.0f;
    double n = std::floor(length / period + 0.49);
    if (n <= 0.0)
        return 1.0f;
    return static_cast<float>((length / n) / period);
}

// A flattened polyline measured by cumulative length, with a cursor that reports the point reached
// and the index of the segment it lies on.
class PolylineCursor
{
public:
    // Keeps only the pointer: the points must outlive the cursor and stay unchanged, since the
    // lengths are summed once here.
    PolylineCursor(const P* points, std::int64_t n) : m_points(points), m_n(n)
    {
        // At least one entry, so that Total() can read the last element even for an empty
        // polyline.
        m_lengths.resize(static_cast<std::size_t>(std::max<std::int64_t>(n, 1)), 0.0);
        for (std::int64_t i = 1; i < n; ++i)
            m_lengths[static_cast<std::size_t>(i)] =
                m_lengths[static_cast<std::size_t>(i - 1)] +
                std::hypot(static_cast<double>(points[i].x) - points[i - 1].x,
                           static_cast<double>(points[i].y) - points[i - 1].y);
    }

    double Total() const { return m_lengths.back(); }
    double LengthAt(std::int64_t i) const { return m_lengths[static_cast<std::size_t>(i)]; }

    // The point at a distance along the polyline and the index of the segment it lies on.
    P PointAt(double distance, std::int64_t& segment) const
    {
        if (m_n < 2) {
            segment = 0;
            return m_n > 0 ? m_points[0] : P{};
        }
        distance = std::clamp(distance, 0.0, Total());
        // upper_bound minus one is the last vertex at or before the distance. With lengths 0, 10,
        // 30, distance 10 gives segment 1 at t = 0, and distance 30 is clamped back from 2 to
        // segment 1 at t = 1. A dash ending exactly on a vertex therefore reports the segment
        // after it.
        auto it = std::upper_bound(m_lengths.begin(), m_lengths.end(), distance);
        std::int64_t i = std::clamp<std::int64_t>((it - m_lengths.begin()) - 1, 0, m_n - 2);
        segment = i;
        double a = m_lengths[static_cast<std::size_t>(i)];
        double b = m_lengths[static_cast<std::size_t>(i + 1)];
        // Repeated points make segments of length zero; t stays 0 there instead of dividing by
        // zero.
        double t = b > a ? (distance - a) / (b - a) : 0.0;
        const P& p = m_points[i];
        const P& q = m_points[i + 1];
        return {static_cast<float>(p.x + t * (q.x - p.x)), static_cast<float>(p.y + t * (q.y - p.y))};
    }

private:
    const P* m_points;
    std::int64_t m_n;
    std::vector<double> m_lengths;
};

// The stroke of one subpath: painting through a drawing, or collecting the outline.
class Stroker
{
public:
    Stroker(GSCommonDrawing* drawing, const GSColor& color, const GSLineStyle& style, float scale, bool thin,
            GSDrawingPath<float>& accumulated)
        : m_drawing(drawing), m_color(color), m_style(style), m_scale(scale), m_thin(thin),
          m_outline(accumulated)
    {
    }

    void StrokeDashed(const P* points, const std::uint8_t* kinds, std::int64_t n);

private:
    void EmitDash(const P* points, const std::uint8_t* kinds, std::int64_t fromSegment, P from,
                  std::int64_t toSegment, P to);
    void EmitClosingDash(const P* points, const std::uint8_t* kinds, std::int64_t n, std::int64_t fromSegment,
                         P from, std::int64_t toSegment, P to);
    bool Visible(const P* points, std::int64_t n) const;
    void StrokePiece(const P* points, const std::uint8_t* kinds, std::int64_t n);

    GSCommonDrawing* m_drawing;
    GSColor m_color;
    // Not constant over the object's life: StrokeDashed takes the arrow bits out before it emits
    // dashes, so one Stroker serves one subpath.
    GSLineStyle m_style;
    float m_scale;
    bool m_thin;
    // Owned by the caller, who fills or appends it after StrokeDashed returns. It receives
    // arrowheads and the dashes that are not drawn as thin lines.
    GSDrawingPath<float>& m_outline;
};

// Ends the route of every dash: a thin one is painted at once, any other adds its outline to
// m_outline so that the caller can fill all of them together.
void Stroker::StrokePiece(const P* points, const std::uint8_t* kinds, std::int64_t n)
{
    if (n < 2)
        return;
    // The const_cast holds because StrokeThinPolyline works on its own copy of the points.
    if (m_thin && m_drawing) {
        m_drawing->StrokeThinPolyline(m_color, m_style, const_cast<P*>(points), n, m_drawing->GetOpacity());
        return;
    }
    GSDrawingPath<float> piece;
    BuildPolylineOutline(m_style, points, kinds, nullptr, n, piece, m_scale, nullptr, nullptr);
    (void)m_outline.AppendPathData(piece);
}

// False when the box of the points (grown by the line width) lies outside the visible area of
// the drawing, or only touches it in a single point.
bool Stroker::Visible(const P* points, std::int64_t n) const
{
    // Without a drawing there is no clip to test against, so a collected outline keeps all its
    // dashes.
    if (!m_drawing || n <= 0)
        return true;
    // Dots (both ends at one point) are grown too, so that they are not taken for a box that only
    // touches the visible area.
    float grow = std::max(m_style.width, 0.0f);
    float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
    for (std::int64_t i = 1; i < n; ++i) {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    x0 -= grow;
    y0 -= grow;
    x1 += grow;
    y1 += grow;
    // The box is grown in the path's own units and only then transformed, so the width scales
    // along with the points before it meets the device clip.
    GSTRect<float> box = TransformRectBounds({x0, y0, x1 - x0, y1 - y0}, m_drawing->GetTotalMatrix());
    GSIntRect visible;
    m_drawing->GetEffectiveClipRect(&visible);
    // One pixel of margin on each side keeps dashes that just reach the edge. A clip of zero width
    // and height gets no margin.
    if (visible.width != 0 || visible.height != 0)
        visible = {visible.x - 1, visible.y - 1, visible.width + 2, visible.height + 2};
    float left = std::max(box.x, static_cast<float>(visible.x));
    float top = std::max(box.y, static_cast<float>(visible.y));
    float right = std::min(box.x + box.width, static_cast<float>(visible.x) + visible.width);
    float bottom = std::min(box.y + box.height, static_cast<float>(visible.y) + visible.height);
    // A box may be flat in one direction and still count: a horizontal dash of zero width has top
    // == bottom but left < right. Only a meeting in a single point is rejected.
    return left <= right && top <= bottom && !(left == right && top == bottom);
}

// Cuts one dash out of the polyline: the start point, the vertices between the two segments, then
// the end point. From segment 1 to segment 3 it takes vertices 2 and 3, four points in all. The
// segment indices must come from PolylineCursor::PointAt on the same points.
void Stroker::EmitDash(const P* points, const std::uint8_t* kinds, std::int64_t fromSegment, P from,
                       std::int64_t toSegment, P to)
{
    const P ends[2] = {from, to};
    if (!Visible(ends, 2))
        return;
    std::vector<P> dash;
    std::vector<std::uint8_t> dashKinds;
    dash.reserve(static_cast<std::size_t>(toSegment - fromSegment + 2));
    dash.push_back(from);
    dashKinds.push_back(0);
    // Inner vertices keep their kinds, so the 0x40 mark of flattening points goes along with the
    // dash; without kinds they count as 1.
    for (std::int64_t i = fromSegment + 1; i <= toSegment; ++i) {
        dash.push_back(points[i]);
        dashKinds.push_back(kinds ? kinds[i] : 1);
    }
    dash.push_back(to);
    dashKinds.push_back(1);
    StrokePiece(dash.data(), dashKinds.data(), static_cast<std::int64_t>(dash.size()));
}

// The dash across the start of a closed subpath: from a point on segment fromSegment to the end,
// on from the start to a point on segment toSegment, stroked as one piece so that the start
// corner gets its join like every other corner.
void Stroker::EmitClosingDash(const P* points, const std::uint8_t* kinds, std::int64_t n,
                              std::int64_t fromSegment, P from, std::int64_t toSegment, P to)
{
    std::vector<P> dash;
    std::vector<std::uint8_t> dashKinds;
    dash.reserve(static_cast<std::size_t>(n - fromSegment + toSegment + 2));
    dash.push_back(from);
    dashKinds.push_back(0);
    // Runs through the last point, which equals points[0]; the next loop therefore starts at 1, or
    // the corner would appear twice. In a square of 5 points, a dash from segment 3 to segment 0
    // becomes the start point, points[4] and the end point.
    for (std::int64_t i = fromSegment + 1; i < n; ++i) {
        dash.push_back(points[i]);
        dashKinds.push_back(kinds ? kinds[i] : 1);
    }
    // The closing point is the start point: the path goes on from it.
    for (std::int64_t i = 1; i <= toSegment; ++i) {
        dash.push_back(points[i]);
        dashKinds.push_back(kinds ? kinds[i] : 1);
    }
    dash.push_back(to);
    dashKinds.push_back(1);
    if (Visible(dash.data(), static_cast<std::int64_t>(dash.size())))
        StrokePiece(dash.data(), dashKinds.data(), static_cast<std::int64_t>(dash.size()));
}

// Walks the dash pattern along one subpath. Arrowheads come first because they may shorten the
// line, then the rest is measured and, if fitting is asked, its corners are collected. A closed
// subpath whose pattern starts inside an element takes the fitted route by pieces; the others take
// the plain walk at the end.
void Stroker::StrokeDashed(const P* inputPoints, const std::uint8_t* inputKinds, std::int64_t n)
{
    // Working copies, since BuildArrowheads gets a writable pointer to the points and the input is
    // const.
    std::vector<P> points(inputPoints, inputPoints + n);
    std::vector<std::uint8_t> kinds(inputKinds, inputKinds + n);
    // Closed means that the first and last points have exactly equal coordinates; the kinds are
    // not consulted.
    const bool closed = n >= 2 && points.front() == points.back();
    const float width = m_style.width > 0.0f ? m_style.width : (m_scale > 0.0f ? 1.0f / m_scale : 1.0f);

    bool on = true;
    float left = 0.0f;
    // Gives the element the offset falls in, whether it is painted, and how much of it is left, in
    // line widths.
    const std::int32_t offsetIndex = m_style.GetDashStart(&on, &left);
    const bool offsetPhase = on;

    // Arrowheads once, at the line's ends; every dash gets the line's caps.
    GSLineStyle dashStyle = m_style;
    dashStyle.startCap = static_cast<std::uint16_t>(m_style.startCap & ~GSLineStyle::kArrowCap);
    dashStyle.endCap = static_cast<std::uint16_t>(m_style.endCap & ~GSLineStyle::kArrowCap);
    std::int64_t first = 0;
    if (!closed && m_style.HasArrow()) {
        // An end without an arrow gets cap 0 here, so that this call does not add an ordinary cap
        // where the dashes bring their own.
        GSLineStyle arrowOnly = m_style;
        if (!(arrowOnly.startCap & GSLineStyle::kArrowCap))
            arrowOnly.startCap = 0;
        if (!(arrowOnly.endCap & GSLineStyle::kArrowCap))
            arrowOnly.endCap = 0;
        P start{}, end{};
        std::int64_t count = n;
        // The returned pointer lies inside the copied points, and count comes back as what is
        // left. The same shift must be applied to the kinds below, or points and kinds no longer
        // match.
        P* remaining = BuildArrowheads(arrowOnly, points.data(), count, m_outline, start, end, m_scale);
        first = remaining - points.data();
        n = count;
    }
    const P* pts = points.data() + first;
    const std::uint8_t* knd = kinds.data() + first;
    // Must follow the arrowheads: from here on each dash is stroked with this style, and arrow
    // bits left in it would put a head on every dash.
    m_style = dashStyle;
    if (n < 2)
        return;
    PolylineCursor cursor(pts, n);
    const double total = cursor.Total();
    // A subpath whose points all coincide gets no dashes; arrowheads already collected stay in
    // m_outline.
    if (!(total > 0.0))
        return;

    const std::int32_t elements = m_style.DashCount();
    const bool fit = m_style.adjustDashLength != 0;
    const float period = width * m_style.GetPatternLength(2);
    const bool roundEnds = (m_style.startCap & 3) != 0 || (m_style.endCap & 3) != 0;

    // Corners of the subpath (for fitting): vertices that are not flattening points, where the
    // legs meet at the corner angle or less; the path end is the last piece boundary.
    std::vector<double> corners;
    if (fit) {
        // The legs are taken as vectors away from the vertex, so a straight run has cosine -1 and
        // a right angle 0. The limit is about -0.774, and a greater cosine means a sharper corner.
        const float c = std::cos(kCornerAngle);
        for (std::int64_t i = 1; i < n; ++i) {
            bool last = i == n - 1;
            // The end of an open line has no following leg; in a closed one the last point is the
            // start, and pts[1] supplies that leg.
            if (last && !closed)
                break;
            if (knd[i] & 0x40)
                continue;
            P before = pts[i - 1];
            P after = last ? pts[1] : pts[i + 1];
            double ux = before.x - pts[i].x, uy = before.y - pts[i].y;
            double vx = after.x - pts[i].x, vy = after.y - pts[i].y;
            double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
            if (uu > 0.0 && vv > 0.0 && c <= (ux * vx + uy * vy) / std::sqrt(uu * vv))
                corners.push_back(cursor.LengthAt(i));
        }
        // The total length closes the list, so that every piece, the last one included, has an end
        // to be fitted to.
        if (corners.empty() || corners.back() < total)
            corners.push_back(total);
    }

    auto element = [&](std::int32_t index) { return m_style.DashAt(index); };
    // Shared by all pieces of the subpath, so the limit holds for the whole walk and not for each
    // piece.
    std::int64_t steps = 0;
    auto emit = [&](double from, double to) {
        std::int64_t a = 0, b = 0;
        P pa = cursor.PointAt(from, a);
        P pb = cursor.PointAt(to, b);
        EmitDash(pts, knd, a, pa, b, pb);
    };

    // Fitted pieces of a closed subpath with corners: the offset's element straddles every corner.
    const float b = left < element(offsetIndex) ? (element(offsetIndex) - left) * width : 0.0f;
    const float cRest = left * width;
    if (fit && closed && m_style.dashPhase > 0.0f && b >= 1e-5f && corners.size() >= 2 &&
        corners.back() >= total) {
        const std::size_t pieces = corners.size();
        std::vector<double> starts(pieces), lengths(pieces), firstScale(pieces), cornerScale(pieces);
        for (std::size_t k = 0; k < pieces; ++k) {
            starts[k] = k == 0 ? 0.0 : corners[k - 1];
            lengths[k] = corners[k] - starts[k];
            // Unlike DashFitScale, at least one period is forced into a piece: length 4 with
            // period 10 gives 0.4, not 1.
            firstScale[k] = (lengths[k] / std::max(1.0, std::floor(lengths[k] / period + 0.49))) / period;
        }
        // The element on a corner belongs to two pieces, so it takes the mean of their scales; the
        // last corner is shared with the first piece.
        for (std::size_t k = 0; k < pieces; ++k)
            cornerScale[k] = (firstScale[k] + firstScale[(k + 1) % pieces]) / 2.0;
        // With an odd number of elements painted and blank swap on each pass, so the pattern
        // repeats only after two passes.
        const std::int32_t perPeriod = elements % 2 == 0 ? elements : 2 * elements;
        // The element across the closing corner.
        const double lastScale = cornerScale[pieces - 1];
        for (std::size_t k = 0; k < pieces; ++k) {
            const double s1 = cornerScale[k];
            const double s0 = cornerScale[(k + pieces - 1) % pieces];
            // The room between the two corner parts. Take elements 6 and 4, width 1, b = cRest = 3
            // and sides of 52: the corner scales are 52 / 5 / 10 = 1.04, and x = 52 - 3.12 - 3.12
            // = 45.76.
            const double x = lengths[k] - b * s1 - cRest * s0;
            const double bridge = starts[k] + lengths[k] - b * s1;
            const double count = std::floor((x + b + cRest) / period + 0.49);
            double scale = 1.0;
            std::int64_t elementCount = 0;
            if (count > 0.0) {
                // The straddling element is already placed, half at each end of the piece, so it
                // comes off both length and count. In the example, count is floor(5.176 + 0.49) =
                // 5, the scale is 45.76 / (50 - 6) = 1.04, and 5 * 2 - 1 = 9 elements remain. With
                // count 0 nothing goes between the corner parts.
                scale = x / (count * period - (b + cRest));
                elementCount = static_cast<std::int64_t>(count) * perPeriod - 1;
            }
            double position = starts[k] + cRest * s0;
            // Starts one element past the offset's, with the phase turned, because the offset's
            // element itself lies on the corner. Both walks step through the pattern with
            // PreviousDashIndex.
            std::int32_t index = m_style.PreviousDashIndex(offsetIndex);
            bool phase = !offsetPhase;
            for (std::int64_t e = 0; e < elementCount && steps++ < kMaxDashSteps; ++e) {
                double length = width * scale * element(index);
                // An element of almost no length still shows when the low cap bits are set: it is
                // emitted as a dot, and the position stays.
                if (length < 1e-5 && roundEnds) {
                    if (phase)
                        emit(position, position);
                } else {
                    // Cut at the start of the corner dash, so that rounding cannot make the last
                    // dash run into it.
                    if (phase)
                        emit(position, std::min(position + length, bridge));
                    position += length;
                }
                phase = !phase;
                index = m_style.PreviousDashIndex(index);
            }
            // The element across the closing corner is the pending dash below.
            if (offsetPhase && k + 1 < pieces)
                emit(bridge, std::min(bridge + (b + cRest) * s1, total));
        }
        // Emitted last, as a single piece through the start point; two separate dashes would meet
        // there without a join. If the offset falls in a blank element, the corners stay blank.
        if (offsetPhase) {
            std::int64_t a = 0, z = 0;
            P pa = cursor.PointAt(total - b * lastScale, a);
            P pz = cursor.PointAt(cRest * lastScale, z);
            EmitClosingDash(pts, knd, n, a, pa, z, pz);
        }
        return;
    }

    // The plain walk (fitted to the pieces between corners when asked).
    std::size_t piece = 0;
    double dashScale = 1.0;
    if (fit)
        dashScale = DashFitScale(period, static_cast<float>(corners.empty() ? total : corners[0]));
    double position = 0.0;
    std::int32_t index = offsetIndex;
    bool phase = offsetPhase;
    double elementLeft = left * width;
    bool firstElement = true;
    // The step count is needed as a bound because dots do not move the position: a pattern of
    // nothing but dots would not reach the total.
    while (position < total && steps++ < kMaxDashSteps) {
        // The first element is only what the offset left of it; later ones have their full length.
        double length = firstElement ? elementLeft * dashScale : width * dashScale * element(index);
        firstElement = false;
        double step = std::min(length, total - position);
        // An element that crosses a corner takes the mean of both scales. Its length already holds
        // dashScale, which is divided out again: a raw length of 10 with scales 1.0 and 1.2
        // becomes 11. Only one corner is passed per element, so after pieces shorter than an
        // element the scale catches up over the following ones.
        if (fit && piece < corners.size() && position + step > corners[piece] && piece + 1 < corners.size()) {
            double next = DashFitScale(period, static_cast<float>(corners[piece + 1] - corners[piece]));
            step = std::min(length * (dashScale + next) / 2.0 / dashScale, total - position);
            dashScale = next;
            ++piece;
        }
        if (step < 1e-5 && roundEnds) {
            if (phase)
                emit(position, position);
        } else {
            if (phase)
                emit(position, position + step);
            position += step;
        }
        phase = !phase;
        index = m_style.PreviousDashIndex(index);
    }
}

} // namespace

// ==== entry ============================================================================================

void GSCommonDrawing::DoStrokePath(std::int16_t clearAfter)
{
    // A negative width means no stroke at all; zero goes on and is drawn as a hairline. The path
    // is still cleared when asked.
    if (m_lineStyle.width < 0.0f) {
        if (clearAfter)
            DoClearPath();
        return;
    }
    // Set for the duration of the stroke, so each way out below has to reset it.
    m_stroking = 1;
    DoSetPaintColorMode(m_lineColorAsSet.HasIndependentComponents() ? -1
                                                                    : m_lineColorAsSet.GetEffectiveMode());
    // A nonzero result means the native stroke did the work; the rest of the method is the
    // fallback.
    if (DoStrokePathNative(m_lineColor, m_lineStyle, m_path) != 0) {
        m_stroking = 0;
        if (clearAfter)
            DoClearPath();
        return;
    }
    // The path is taken to device space and back through the inverse, so a singular or non-finite
    // matrix is left out before m_path is touched.
    const double determinant = m_totalMatrix.Determinant();
    if (std::fabs(determinant) >= 1e-12 && std::isfinite(determinant) && !m_path.IsEmpty()) {
        // Flattened once, in device space, so that the tolerance is in device pixels.
        std::int32_t options = 0x01 | 0x02;
        float maximum = 0.0f;
        if (m_lineStyle.widthData && !m_lineStyle.HasDashes()) {
            options |= 0x10;
            maximum = 4.0f;
        }
        m_path.Transform(m_totalMatrix);
        // When memory runs out the path keeps its curves and nothing is stroked.
        const bool flattened = m_path.Flatten(m_flatness, options, maximum) == 0;
        // Runs even if flattening failed, so that m_path is back in its own space; widths and
        // dashes are measured there. The flattening itself stays in m_path when clearAfter is 0.
        m_path.Transform(m_totalMatrix.Inverted());
        const float scale = DoGetScale();

        GSSubpathCounts counts;
        const std::int64_t subpaths = flattened ? m_path.GetSubpathPointCounts(counts) : 0;
        // Decides whether painting the same pixel twice would show: opacity below 1, a transparent
        // colour or a raster operation other than 1.
        const bool blend =
            std::fabs(m_opacity - 1.0f) >= 1e-5f || m_lineColor.HasTransparency(1) || m_ropMode != 1;
        if (subpaths > 1 && blend) {
            // Overlapping subpaths are painted once: one outline, one fill.
            GSDrawingPath<float> outline(256);
            StrokePathToOutline(m_lineStyle, m_path, scale, outline);
            FillPathWithColor(m_lineColor, outline, 1, 1);
        } else {
            // Subpaths lie one after another in the point array, so the running sum of the counts
            // is the start of the next.
            std::int64_t first = 0;
            for (std::int64_t k = 0; k < subpaths; ++k) {
                StrokeSubpath(m_lineColor, m_lineStyle, m_path, first, counts[k], scale, true, nullptr);
                first += counts[k];
            }
        }
    }
    m_stroking = 0;
    if (clearAfter)
        DoClearPath();
}

namespace {

// The stroke of one subpath; with a drawing it paints (or collects the outline of a forced route),
// without one it appends the outline to `outline`.
void StrokeSubpathWith(GSCommonDrawing* drawing, const GSColor& inputColor, const GSLineStyle& inputStyle,
                       const GSDrawingPath<float>& path, std::int64_t first, std::int64_t count, float scale,
                       GSDrawingPath<float>* outline)
{
    if (count <= 0)
        return;
    // Copies, because thin dashes and hairlines change colour and style below.
    GSColor color = inputColor;
    GSLineStyle style = inputStyle;
    const bool painting = outline == nullptr;
    const P* points = path.points.Data() + first;
    const std::uint8_t* kinds = path.kinds.Data() + first;
    // Thin dashes become tone.
    if (painting && style.HasDashes() && !color.HasIndependentComponents() && style.width * scale <= 0.75f) {
        // The two pattern lengths give the share of tone: 3 over 4 turns an alpha of 0.8 into 0.6.
        // With the dashes removed, the line then takes the solid route.
        float ratio =
            style.GetPatternLength(2) > 0.0f ? style.GetPatternLength(1) / style.GetPatternLength(2) : 1.0f;
        color.SetAlpha(color.GetAlpha() * std::min(1.0f, ratio));
        (void)style.SetDash(0, nullptr, 0.0f);
    }
    const float pixelFactor = drawing ? drawing->GetPixelFactor() : 1.0f;
    // These cases need a filled shape whatever the width; the thin route is considered only for
    // the others.
    bool outlined =
        !painting || color.HasIndependentComponents() || (drawing && drawing->HasClipOrColorAlpha());
    bool thin = false;
    if (!outlined) {
        // A zero width is a hairline: drawn thin, unless the drawing asks for outlines and has
        // more than one device unit per pixel.
        if (style.width == 0.0f) {
            outlined = drawing && drawing->GetHairlineOutline() && pixelFactor > 1.0f;
            thin = !outlined;
        } else if (style.width * scale <= 1.1f) {
            // Up to 1.1 device pixels the line is drawn thin at one width, so varying width data
            // is dropped.
            thin = true;
            style.SetWidthData(nullptr);
        } else {
            outlined = true;
        }
    }
    // An outline of zero width would have no area, so it gets one pixel in path units: pixel
    // factor 2 at scale 4 gives 0.5.
    if (outlined && style.width == 0.0f) {
        style.width = (drawing ? pixelFactor : 1.0f) / scale;
        if (pixelFactor > 1.0f)
            style.join = GSLineStyle::kMiterJoin;
    }

    if (!style.HasDashes()) {
        if (thin && drawing) {
            float opacity = drawing->GetOpacity();
            // A line narrower than a pixel is faded instead of narrowed: width 0.5 at scale 1
            // turns opacity 0.8 into 0.4. A product of 0 is a hairline and keeps the full opacity.
            float product = style.width * scale;
            if (product > 0.0f && product < 1.0f)
                opacity *= product;
            std::vector<P> copy(points, points + count);
            drawing->StrokeThinPolyline(color, style, copy.data(), count, opacity);
            return;
        }
        GSWidthFactors factors;
        bool hasFactors = ComputeWidthFactors(style, points, count, factors);
        if (painting && drawing) {
            GSDrawingPath<float> shape;
            BuildPolylineOutline(style, points, kinds, hasFactors ? factors.Data() : nullptr, count, shape,
                                 scale / pixelFactor, nullptr, nullptr);
            drawing->FillPathWithColor(color, shape, 1, 1);
        } else if (outline) {
            GSDrawingPath<float> shape;
            BuildPolylineOutline(style, points, kinds, hasFactors ? factors.Data() : nullptr, count, shape,
                                 scale, nullptr, nullptr);
            (void)outline->AppendPathData(shape);
        }
        return;
    }

    // Must be declared before the stroker, which holds a reference to it. On the thin route the
    // dashes are painted directly and only arrowheads end up here.
    GSDrawingPath<float> accumulated;
    Stroker stroker(painting ? drawing : nullptr, color, style, scale, thin && painting, accumulated);
    stroker.StrokeDashed(points, kinds, count);
    if (painting && drawing) {
        if (!accumulated.IsEmpty())
            drawing->FillPathWithColor(color, accumulated, 1, 1);
    } else if (outline) {
        (void)outline->AppendPathData(accumulated);
    }
}

} // namespace

// Paints when `paint` is set and ignores `outline`; otherwise `outline` must be given, or the
// stroke has nowhere to go.
void GSCommonDrawing::StrokeSubpath(const GSColor& color, const GSLineStyle& style,
                                    const GSDrawingPath<float>& path, std::int64_t first, std::int64_t count,
                                    float scale, bool paint, GSDrawingPath<float>* outline)
{
    StrokeSubpathWith(paint ? this : nullptr, color, style, path, first, count, scale,
                      paint ? nullptr : outline);
}

// Appends the stroke of each subpath to `outline` without a drawing, hence without culling or the
// thin route. The points are read as polyline vertices, so curves have to be flattened before the
// call.
void StrokePathToOutline(const GSLineStyle& style, const GSDrawingPath<float>& path, float scale,
                         GSDrawingPath<float>& outline)
{
    GSSubpathCounts counts;
    const std::int64_t subpaths = path.GetSubpathPointCounts(counts);
    std::int64_t first = 0;
    for (std::int64_t k = 0; k < subpaths; ++k) {
        GSDrawingPath<float> piece;
        // The colour is only a filler: nothing of it enters an outline.
        StrokeSubpathWith(nullptr, GSColor::Black, style, path, first, counts[k], scale, &piece);
        if (!piece.IsEmpty())
            (void)outline.AppendPathData(piece);
        first += counts[k];
    }
}

// Fills the arrowheads as a shape and draws what they leave of the line as a thin polyline. Dashes
// arrive here with their arrow bits already removed, so they get no heads.
void GSCommonDrawing::StrokeThinPolyline(const GSColor& color, const GSLineStyle& style, GSFloatPoint* points,
                                         std::int64_t count, float opacity)
{
    if (count <= 0)
        return;
    // The copy keeps the caller's points untouched by BuildArrowheads; StrokePiece relies on this
    // for its const_cast.
    std::vector<P> copy(points, points + count);
    std::int64_t n = count;
    P start{}, end{};
    GSDrawingPath<float> ends;
    P* remaining = BuildArrowheads(style, copy.data(), n, ends, start, end, DoGetScale());
    if (!ends.IsEmpty())
        FillPathWithColor(color, ends, 1, 1);
    if (n >= 2)
        DoDrawThinPolyline(color, style, remaining, n, opacity);
}

// Strokes an undashed polyline by filling its outline. m_scratch1 holds the shape until the fill,
// so nothing in between may reuse it.
void GSCommonDrawing::StrokePolylineOutline(const GSColor& color, const GSLineStyle& style,
                                            const GSFloatPoint* points, const std::uint8_t* kinds,
                                            std::int64_t count)
{
    GSWidthFactors factors;
    bool hasFactors = ComputeWidthFactors(style, points, count, factors);
    BuildPolylineOutline(style, points, kinds, hasFactors ? factors.Data() : nullptr, count, m_scratch1,
                         DoGetScale() / m_pixelFactor, nullptr, &m_scratch2);
    FillPathWithColor(color, m_scratch1, 1, 1);
}

// ==== marker passes ====================================================================================

void GSCommonDrawing::DrawMarkerPass(const GSDrawingMatrix& matrix, const GSDrawingPath<float>& path,
                                     std::int32_t shape, float size, bool filled, const GSColor& color,
                                     bool snap, bool heavy, bool offset)
{
    if (path.IsEmpty())
        return;
    // Colour and style are saved here and put back at the end. The current path is not: each
    // marker replaces it. `path` is still read afterwards, so it must not be the drawing's own
    // current path.
    const float c = size * m_pixelFactor;
    const GSLineStyle savedStyle = m_lineStyle;
    const GSColor savedLine = m_lineColor, savedLineAsSet = m_lineColorAsSet;
    const GSColor savedFill = m_fillColor, savedFillAsSet = m_fillColorAsSet;
    if (filled) {
        DoSetColor(color, kColorKindFill);
    } else {
        GSLineStyle style = m_lineStyle;
        // In draw mode 3 the current line width stays; otherwise markers get 1 or 3 pixels
        // whatever width was set.
        if (m_drawMode != 3)
            (void)style.SetWidth((heavy ? 3.0f : 1.0f) * m_pixelFactor);
        DoSetColor(color, kColorKindLine);
        DoSetLineStyle(style);
    }
    const float o = offset ? m_pixelFactor : 0.0f;

    static const std::int16_t kShapes[4][2][10] = {
        {{-8, 8, 8, -8, 0}, {8, 8, -8, -8, 0}},
        {{0, -8, 0, 8, 0}, {-8, 0, 8, 0, 0}},
        {{0, 12, 12, 0, 0, -12, -12, 0, 0, 12}, {}},
        {{-8, -8, 8, -8, 8, 8, -8, 8, -8, -8}, {}},
    };
    // Points used in each of the two lines of a shape; the table stores x and y in turn.
    static const std::int32_t kPointCounts[4][2] = {{2, 2}, {2, 2}, {5, 0}, {5, 0}};
    GSDrawingPath<float> symbol(32);
    if (shape < 4) {
        // The coordinates reach 8 or 12 from the centre, and dividing by that makes the symbol c
        // wide: with c = 16 the factor is 1, or 2/3 for shape 2. Shapes index the tables directly
        // and must not be negative; 4 and above become a circle.
        const float denominator = shape == 2 ? 12.0f : 8.0f;
        const float f = c * 0.5f / denominator;
        for (int line = 0; line < 2; ++line) {
            for (int k = 0; k < kPointCounts[shape][line]; ++k) {
                P p{kShapes[shape][line][2 * k] * f + o, kShapes[shape][line][2 * k + 1] * f + o};
                (void)(k == 0 ? symbol.MoveTo(p) : symbol.AddLinePoint(p, -1, 0));
            }
        }
    } else {
        P arc[15];
        P start{};
        std::int32_t segments =
            ArcToBezier(o, o, c * 0.5f, c * 0.5f, std::numbers::pi, std::numbers::pi, arc, &start, 0);
        if (segments == 4) {
            (void)symbol.MoveTo({o - c * 0.5f, o});
            // The last curve ends on the exact start point instead of the computed one, so
            // rounding leaves no gap in the circle.
            for (int s = 0; s < 4; ++s)
                (void)symbol.CurveTo(arc[3 * s], arc[3 * s + 1],
                                     s == 3 ? P{o - c * 0.5f, o} : arc[3 * s + 2]);
        }
    }
    const std::int32_t pixelSize = filled ? static_cast<std::int32_t>(std::floor(c + 0.49f))
                                          : static_cast<std::int32_t>(m_lineStyle.width);
    // The symbol is built once and moved by the difference to the last position: markers at x = 10
    // and 25 shift it by 10, then by 15. Skipped points leave `previous` alone, so the next shift
    // stays right.
    P previous{0.0f, 0.0f};
    for (std::int64_t i = 0; i < path.Count(); ++i) {
        P p = TransformPointByMatrix(path.points[i], matrix);
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        if (snap) {
            p = {std::floor(p.x), std::floor(p.y)};
            // An odd size is centred on the middle of a pixel so that its edges fall on pixel
            // borders: a line of width 1 at 10.5 covers 10 to 11.
            if (pixelSize % 2 != 0)
                p = {p.x + 0.5f, p.y + 0.5f};
        }
        symbol.Offset({p.x - previous.x, p.y - previous.y});
        previous = p;
        DoSetPath(symbol);
        if (filled)
            DoFillPath(1);
        else
            DoStrokePath(1);
    }
    // Only the half changed above is put back, written straight to the fields.
    if (filled) {
        m_fillColor = savedFill;
        m_fillColorAsSet = savedFillAsSet;
    } else {
        m_lineStyle = savedStyle;
        m_lineColor = savedLine;
        m_lineColorAsSet = savedLineAsSet;
    }
}

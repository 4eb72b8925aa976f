/*
 * Analyses a path and its line alignments, then turns each attribute into fill and stroke steps
 * that are painted or passed to a callback. Prepare sets the alignment flags, splits the path into
 * subpaths, marks holes and measures how far lines reach; these members steer everything after it.
 * Draw and Enumerate both run DrawAttributes, which picks a cheap or a clipped route and sends
 * lines through DrawAlignedLine. All steps end in DrawPiece, where a null m_drawing means the
 * callback gets the step. Prepare only adds to the flags and lists, so a second analysis without
 * Reset would mix with the first.
 */
#include "drawing/core/GSAttributedPathDrawer.h"

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/fill/GSFillPolygon.h"
#include "geometry/paths/GSPathFlattening.h"

#include <algorithm>
#include <cmath>

namespace {

// A visible line of width 0 does not count here, so it sets no alignment flag in Prepare.
bool HasLine(const GSDrawingAttribute& attribute)
{
    return attribute.HasVisibleLine() && attribute.lineStyle.GetWidth() > 0.0f;
}

// Closed means the last point equals the first exactly. The count test comes first, which keeps an
// empty path from being indexed at -1.
bool IsClosedPath(const GSDrawingPath<float>& path)
{
    return path.Count() > 1 && path.points[0] == path.points[path.Count() - 1];
}

// Both sides must be zero: the 10 by 0 box of a horizontal line is not empty and still takes part
// in a join.
bool IsEmptyBox(const GSTRect<float>& r)
{
    return r.width == 0.0f && r.height == 0.0f;
}

// Joins b into a (a box of zero width and height counts as empty).
void JoinBox(GSTRect<float>& a, const GSTRect<float>& b)
{
    if (IsEmptyBox(b))
        return;
    if (IsEmptyBox(a)) {
        a = b;
        return;
    }
    // Works on edges, since widths cannot be merged directly: {0,0,10,10} with {5,-5,10,10} gives
    // left 0, top -5, right 15, bottom 10, hence {0,-5,15,15}.
    const float left = std::min(a.x, b.x);
    const float top = std::min(a.y, b.y);
    const float right = std::max(a.x + a.width, b.x + b.width);
    const float bottom = std::max(a.y + a.height, b.y + b.height);
    a = {left, top, right - left, bottom - top};
}

// Touching edges count as contained, so two equal boxes contain each other. FindHoles uses this as
// a quick test before the costlier polygon test.
bool BoxContains(const GSTRect<float>& outer, const GSTRect<float>& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The line style a line is measured or drawn with around a closed piece: twice the width (and half
// the dash lengths) when it is clipped to one side.
GSLineStyle DoubledStyle(const GSLineStyle& style)
{
    // A stroke is centred on the path and the clip removes one half, so a line of width 3 is
    // stroked at 6 to leave 3 visible.
    GSLineStyle doubled = style;
    (void)doubled.SetWidth(style.GetWidth() * 2.0f);
    doubled.ScaleDash(0.5f);
    return doubled;
}

// The path in the space the lines are stroked in (transformed by B, flattened, brought back by the
// inverses of B and A) and the stroke scale (that of A followed by B); the path as it is and 1
// without matrices.
GSDrawingPath<float> StrokeSpace(const GSDrawingPath<float>& path, const GSDrawingMatrix* matrices,
                                 float& scale)
{
    GSDrawingPath<float> copy(path);
    scale = 1.0f;
    if (matrices)
        copy.Transform(matrices[1]);
    // When memory runs out the copy keeps its curves and is measured along their control
    // polygons, whose bounds hold the curves.
    if (copy.HasCurves())
        (void)copy.Flatten(0.5f, 0, 0.0f);
    // Undoing B returns to the path's own space, and the inverse of A then leads to the space the
    // line style is applied in. Callers transform the stroked outline by matrices[0], so the
    // result is back in the path's space with the line shaped by A. With uniform scales of 2 for A
    // and 3 for B, the stroke scale is 6.
    if (matrices) {
        copy.Transform(matrices[3]);
        copy.Transform(matrices[2]);
        scale = (matrices[0] * matrices[1]).GetMaxScale();
    }
    return copy;
}

// The widest line style among the attributes whose line colour is not translucent (the no-line
// style when there is none).
GSLineStyle WidestOpaqueLine(const GSDrawingAttributes& attributes)
{
    GSLineStyle widest = GSLineStyle::NoLineStyle();
    for (const GSDrawingAttribute& attribute : attributes) {
        // The strict comparison keeps the first of several equally wide lines and passes over
        // lines of width 0.
        if (!attribute.lineColor.HasTransparency(1) && attribute.lineStyle.GetWidth() > widest.GetWidth())
            widest = attribute.lineStyle;
    }
    return widest;
}

// Restores a drawing's matrix when it leaves scope.
struct MatrixGuard
{
    GSDrawing* drawing;
    GSDrawingMatrix saved;
    // The destructor runs on every way out of the scope, so a line matrix cannot leak into later
    // drawing steps.
    ~MatrixGuard() { drawing->DoSetMatrix(saved); }
};

} // namespace

GSAttributedPathDrawer::GSAttributedPathDrawer() = default;

void GSAttributedPathDrawer::Reset()
{
    m_subpaths.clear();
    m_outline.Clear();
    m_closed.Truncate(0);
    m_holes.Truncate(0);
    m_lineBounds.Truncate(0);
    m_subpathCounts.Truncate(0);
    m_inside = m_outside = m_centre = 0;
    // A negative width marks a rectangle as unset. The preset must be cleared too, because
    // ComputePathBounds would otherwise reuse the box of the previous path.
    m_preset.width = m_preset.height = -1.0f;
    m_bounds.width = m_bounds.height = -1.0f;
}

// A measured box is stored in m_preset as well, so a second call does not flatten the path again.
// m_preset keeps the bare path's box even after ComputeLineBounds has replaced m_bounds.
void GSAttributedPathDrawer::ComputePathBounds(const GSDrawingPath<float>& path)
{
    m_bounds = m_preset;
    if (m_preset.width < 0.0f) {
        if (path.IsEmpty()) {
            m_preset = m_bounds = {0, 0, 0, 0};
        } else {
            const GSDrawingPath<float> flat = path.Flattened(0.5f, false);
            m_preset = m_bounds = GetPointsBounds(flat.Count(), flat.points.Data());
        }
    }
}

std::int16_t GSAttributedPathDrawer::Prepare(const GSDrawingPath<float>& path, std::int32_t fillRule,
                                             const GSDrawingAttributes& attributes,
                                             const GSDrawingMatrix* matrices, const GSTRect<float>& preset)
{
    m_fillRule = fillRule;
    m_assumedROP = -1;
    m_assumedOpacity = -1.0f;
    // A preset of {0,0,50,0} is taken, while one with both sides zero leaves m_preset alone, and
    // after Reset the path is then measured.
    if (preset.width != 0.0f || preset.height != 0.0f)
        m_preset = preset;
    if (path.IsEmpty()) {
        ComputePathBounds(path);
    } else {
        for (std::int64_t i = attributes.Count() - 1; i >= 0; --i) {
            if (!HasLine(attributes[i]))
                continue;
            const std::uint32_t alignment = attributes[i].lineStyle.alignment;
            if (alignment == GSLineStyle::kAlignInside)
                m_inside = 1;
            else if (alignment == GSLineStyle::kAlignOutside)
                m_outside = 1;
            else
                m_centre = 1;
        }
        // Centred lines need no knowledge of subpaths, so the split is skipped for them.
        if (m_inside || m_outside) {
            GSSubpathCounts counts;
            const std::int64_t n = path.GetSubpathPointCounts(counts);
            bool anyClosed = false;
            // start must advance before k does, as it adds the count of the subpath just visited:
            // counts of 5 and 4 give starts 0 and 5.
            for (std::int64_t k = 0, start = 0; k < n; start += counts[k], ++k)
                anyClosed = anyClosed || path.points[start] == path.points[start + counts[k] - 1];
            if (!anyClosed) {
                // Open subpaths have no inside or outside, so all lines of such a path are handled
                // as centred.
                m_inside = m_outside = 0;
                // A single subpath is not stored: m_subpaths stays empty and Pieces returns the
                // whole path as one piece.
                m_centre = 1;
            } else if (n > 1) {
                std::vector<GSDrawingPath<float>> polygons;
                std::vector<GSTRect<float>> boxes;
                for (std::int64_t k = 0, start = 0; k < n; start += counts[k], ++k) {
                    (void)m_subpathCounts.Append(counts[k]);
                    std::int64_t first = start;
                    // A subpath whose first point is typed as a curve point is copied from two
                    // points earlier, so those points go with it. The test on first keeps the
                    // index from turning negative.
                    if (path.TypeAt(first) == VPTCurveTo && first >= 2)
                        first -= 2;
                    GSDrawingPath<float> copy;
                    (void)path.CopyRangeTo(first, start + counts[k] - 1, copy, 0);
                    const bool closed = path.points[start] == path.points[start + counts[k] - 1];
                    (void)m_closed.Append(closed ? 1 : 0);
                    GSDrawingPath<float> polygon;
                    if (closed) {
                        // A polygon cut short for want of memory is dropped: an empty one holds no
                        // other subpath.
                        if (copy.HasCurves()) {
                            if (FlattenPath(copy, 0.5f, 0, 0.0f, polygon) != 0)
                                polygon.Clear();
                        } else
                            polygon = copy;
                    }
                    // Open subpaths add an empty box and an empty polygon, so that index k means
                    // the same subpath in each list. The box is taken before the polygon is moved
                    // away on the next step.
                    boxes.push_back(closed ? GetPointsBounds(polygon.Count(), polygon.points.Data())
                                           : GSTRect<float>{0, 0, 0, 0});
                    polygons.push_back(std::move(polygon));
                    m_subpaths.push_back(std::move(copy));
                }
                FindHoles(polygons, boxes);
            }
        }
        // This must follow FindHoles, which can set further alignment flags, and precede the two
        // calls below: the inside outline reads m_bounds, and the line bounds overwrite it.
        ComputePathBounds(path);
        if (m_outside || m_centre)
            ComputeLineBounds(path, attributes, matrices);
        else if (m_inside && m_fillRule == 0)
            ComputeInsideOutline(path, attributes, matrices);
    }
    // A flat shape gets a tiny extent, so GetBounds reports 10 by 0.00001 for a horizontal line of
    // length 10 instead of a zero height.
    if (m_bounds.width == 0.0f)
        m_bounds.width = 1e-5f;
    if (m_bounds.height == 0.0f)
        m_bounds.height = 1e-5f;
    return 1;
}

// Decides by nesting depth: a closed subpath inside an odd number of others is a hole. Of three
// nested rings the outer has 0 containers, the middle 1 and the inner 2, so only the middle one is
// a hole.
void GSAttributedPathDrawer::FindHoles(const std::vector<GSDrawingPath<float>>& polygons,
                                       const std::vector<GSTRect<float>>& boxes)
{
    const auto n = static_cast<std::int64_t>(polygons.size());
    for (std::int64_t l = 0; l < n; ++l) {
        std::int64_t containers = 0;
        // Only closed subpaths have an inside to be a hole of.
        if (m_closed[l]) {
            for (std::int64_t m = 0; m < n; ++m) {
                if (m == l || !m_closed[m] ||
                    !BoxContains(boxes[static_cast<std::size_t>(m)], boxes[static_cast<std::size_t>(l)]))
                    continue;
                GSFillPolygonHitTest test(m_fillRule);
                // A polygon that cannot be prepared counts as no container.
                if (test.Prepare(polygons[static_cast<std::size_t>(m)]) == 0 &&
                    test.ContainsPath(polygons[static_cast<std::size_t>(l)]))
                    ++containers;
            }
        }
        const std::int16_t hole = containers % 2 == 1 ? 1 : 0;
        (void)m_holes.Append(hole);
        // A line around a hole lies on the opposite side, so the other alignment occurs as well.
        // One of the two flags is already set when this runs, so the first hole leaves both set
        // and rules out the simple route in DrawAttributes.
        if (hole) {
            if (m_inside)
                m_outside = 1;
            else
                m_inside = 1;
        }
    }
}

std::vector<GSAttributedPathDrawer::Piece>
GSAttributedPathDrawer::Pieces(const GSDrawingPath<float>& path) const
{
    // The pieces point into m_subpaths or at the caller's path, so they must not outlive either.
    // The index also addresses m_lineBounds.
    std::vector<Piece> pieces;
    if (!m_subpaths.empty()) {
        for (std::size_t k = 0; k < m_subpaths.size(); ++k) {
            const auto i = static_cast<std::int64_t>(k);
            pieces.push_back({&m_subpaths[k], m_closed[i] != 0, i < m_holes.Count() && m_holes[i] != 0, i});
        }
    } else {
        pieces.push_back({&path, IsClosedPath(path), false, 0});
    }
    return pieces;
}

void GSAttributedPathDrawer::ComputeLineBounds(const GSDrawingPath<float>& path,
                                               const GSDrawingAttributes& attributes,
                                               const GSDrawingMatrix* matrices)
{
    m_bounds = {0, 0, 0, 0};
    for (const Piece& piece : Pieces(path)) {
        float scale = 1.0f;
        const GSDrawingPath<float> stroked = StrokeSpace(*piece.path, matrices, scale);
        // A box is appended for each piece, even an empty one when no line is visible, because
        // DrawAlignedLine looks it up by piece index.
        GSTRect<float> box{0, 0, 0, 0};
        for (const GSDrawingAttribute& attribute : attributes) {
            if (!(attribute.lineStyle.GetWidth() > 0.0f) || !attribute.lineColor.IsVisible())
                continue;
            // Dashes and width data are removed from the copy, so the box is that of a continuous
            // line.
            GSLineStyle style = attribute.lineStyle;
            (void)style.SetDash(0, nullptr, 0.0f);
            style.SetWidthData(nullptr);
            std::uint32_t alignment = style.alignment;
            if (piece.hole && alignment != GSLineStyle::kAlignCenter)
                alignment = alignment == GSLineStyle::kAlignInside ? GSLineStyle::kAlignOutside
                                                                   : GSLineStyle::kAlignInside;
            // Only a line outside its piece is measured doubled: width 4 is stroked at 8 and
            // reaches 4 beyond the path. Other lines are measured at their own width.
            if (piece.closed && alignment == GSLineStyle::kAlignOutside)
                style = DoubledStyle(style);
            GSDrawingPath<float> outline;
            StrokePathToOutline(style, stroked, scale, outline);
            if (matrices)
                outline.Transform(matrices[0]);
            JoinBox(box, GetPointsBounds(outline.Count(), outline.points.Data()));
        }
        (void)m_lineBounds.Append(box);
        JoinBox(m_bounds, box);
    }
}

void GSAttributedPathDrawer::ComputeInsideOutline(const GSDrawingPath<float>& path,
                                                  const GSDrawingAttributes& attributes,
                                                  const GSDrawingMatrix* matrices)
{
    // Leaves m_outline empty unless there is an opaque line with some width and a visible fill.
    // Otherwise the outline of the widest such line is joined by a rectangle around the path's
    // bounds.
    const GSLineStyle style = WidestOpaqueLine(attributes);
    if (!(style.GetWidth() > 0.0f) || !attributes.HasVisibleFill())
        return;
    float scale = 1.0f;
    const GSDrawingPath<float> stroked = StrokeSpace(path, matrices, scale);
    StrokePathToOutline(style, stroked, scale, m_outline);
    if (matrices)
        m_outline.Transform(matrices[0]);
    float grow = 1.0f;
    if (matrices) {
        // The margin is one page unit brought back through the inverse of B. If B doubles, grow is
        // 0.5 and bounds {0,0,10,10} give the rectangle {-0.5,-0.5,11,11}. The absolute values
        // keep a mirroring matrix from shrinking it.
        const GSTSize<float> unit = ScaleSizeByMatrix(GSTSize<float>{1.0f, 1.0f}, matrices[3]);
        grow = std::max(std::fabs(unit.width), std::fabs(unit.height));
    }
    (void)m_outline.AppendRect(
        {m_bounds.x - grow, m_bounds.y - grow, m_bounds.width + 2 * grow, m_bounds.height + 2 * grow});
}

// ==== drawing ==========================================================================================

void GSAttributedPathDrawer::Draw(GSDrawing* drawing, const GSDrawingPath<float>& path, std::int32_t fillRule,
                                  const GSDrawingAttributes& attributes, const GSDrawingMatrix* lineMatrix,
                                  std::int32_t flags)
{
    // Restoring both pointers lets a nested Draw on this object return to the outer one's target;
    // the fill rule is not restored.
    GSDrawing* savedDrawing = m_drawing;
    const GSDrawingMatrix* savedMatrix = m_lineMatrix;
    m_drawing = drawing;
    m_fillRule = fillRule;
    m_lineMatrix = lineMatrix && !lineMatrix->IsEqualExceptTranslation(GSDrawingMatrix::Identity())
                       ? lineMatrix
                       : nullptr;
    DrawAttributes(path, attributes, flags);
    m_drawing = savedDrawing;
    m_lineMatrix = savedMatrix;
}

void GSAttributedPathDrawer::Enumerate(StepCallback callback, void* user, const GSDrawingPath<float>& path,
                                       std::int32_t fillRule, const GSDrawingAttributes& attributes)
{
    m_callback = callback;
    m_user = user;
    // The null drawing is what makes DrawPiece choose the callback.
    m_drawing = nullptr;
    m_fillRule = fillRule;
    DrawAttributes(path, attributes, 0);
    m_callback = nullptr;
}

void GSAttributedPathDrawer::DrawPiece(const GSDrawingPath<float>& path, const GSColor& fill,
                                       const GSColor& line, const GSLineStyle& style,
                                       const GSDrawingPath<float>& clip, std::int32_t clipRule)
{
    if (!m_drawing) {
        if (m_callback)
            m_callback(m_user, path, fill, line, style, clip, clipRule);
        return;
    }
    if (!clip.IsEmpty())
        m_drawing->DoPushClipPath(clip, clipRule, 0);
    m_drawing->DoSetPath(path);
    // In mode 0 even invisible colours are painted, so both the fill and the line step run
    // whatever their colours.
    const bool copyMode = m_drawing->DoGetROPMode() == 0;
    const bool lineShown = line.IsVisible() || copyMode;
    if (fill.IsVisible() || copyMode) {
        m_drawing->DoSetFillRule(m_fillRule);
        m_drawing->DoSetColor(fill, kColorKindFill);
        m_drawing->DoFillPath(line.IsVisible() ? 0 : 1);
    }
    if (lineShown) {
        m_drawing->DoSetColor(line, kColorKindLine);
        m_drawing->DoSetLineStyle(style);
        if (m_lineMatrix) {
            MatrixGuard guard{m_drawing, m_drawing->DoGetMatrix()};
            // The line matrix acts first and the drawing's own matrix after it; the guard puts the
            // latter back once the stroke is done.
            m_drawing->DoSetMatrix(*m_lineMatrix * guard.saved);
            m_drawing->DoStrokePath(1);
        } else {
            m_drawing->DoStrokePath(1);
        }
    }
    if (!clip.IsEmpty())
        m_drawing->DoPopClipPath();
}

void GSAttributedPathDrawer::DrawAttributes(const GSDrawingPath<float>& path,
                                            const GSDrawingAttributes& attributes, std::int32_t flags)
{
    GSDrawingPath<float> scratch;
    // Leaves room for the path plus the rectangle that DrawAlignedLine appends for outside lines.
    if (m_outside)
        (void)scratch.Reserve(path.Count() + 5);
    const GSDrawingPath<float>& none = EmptyDrawingPath();
    const GSLineStyle& noLine = GSLineStyle::NoLineStyle();

    if (flags & (kFillWhite | kDrawLines)) {
        if (flags & kFillWhite)
            DrawPiece(path, GSColor::White, GSColor::Clear, noLine, none, 0);
        if (flags & kDrawLines)
            for (const GSDrawingAttribute& attribute : attributes)
                DrawAlignedLine(path, attribute, flags, scratch);
        return;
    }
    // Fixed colours without white fill or lines leave nothing to paint.
    if (flags & kFixedColors)
        return;

    // When steps are enumerated both values are the -1 set by Prepare. The mode test below then
    // fails, so outside lines take the clipped route.
    const std::int32_t rop = m_drawing ? m_drawing->DoGetROPMode() : m_assumedROP;
    const float opacity = m_drawing ? m_drawing->DoGetOpacity() : m_assumedOpacity;
    bool simple = !m_inside;
    if (simple && m_outside) {
        // The simple route lets the fill cover the inner half of a doubled outside line. That
        // needs mode 1, full opacity and an opaque fill, or the hidden half would show through.
        simple = rop == 1 && std::fabs(opacity - 1.0f) <= 1e-5f;
        for (const GSDrawingAttribute& attribute : attributes) {
            if (attribute.HasVisibleLine() && attribute.lineStyle.alignment == GSLineStyle::kAlignOutside &&
                attribute.fillColor.HasTransparency(1))
                simple = false;
        }
    }
    if (simple) {
        for (const GSDrawingAttribute& attribute : attributes) {
            if (attribute.HasVisibleLine() && attribute.lineStyle.alignment == GSLineStyle::kAlignOutside) {
                GSDrawingAttribute centred = attribute;
                (void)centred.lineStyle.SetWidth(attribute.lineStyle.GetWidth() * 2.0f);
                (void)centred.lineStyle.SetAlignment(GSLineStyle::kAlignCenter);
                // The line has to come before the fill: width 3 is stroked at 6, and the fill then
                // hides the inner 3.
                DrawAlignedLine(path, centred, flags, scratch);
                DrawPiece(path, attribute.fillColor, GSColor::Clear, noLine, none, 0);
            } else if (flags & kLinesFirst) {
                DrawAlignedLine(path, attribute, flags, scratch);
                DrawPiece(path, attribute.fillColor, GSColor::Clear, noLine, none, 0);
            } else {
                DrawPiece(path, attribute.fillColor, attribute.lineColor, attribute.lineStyle, none, 0);
            }
        }
        return;
    }

    const GSDrawingPath<float>* clip = &none;
    std::int32_t clipRule = 0;
    GSLineStyle extension = noLine;
    // Special treatment of the fill is possible only when all lines lie on one side. With inside
    // lines alone the fill is clipped to the path; with outside lines alone it is extended beneath
    // them.
    if (!m_centre) {
        if (m_inside && !m_outside) {
            clip = &path;
            clipRule = m_fillRule;
        } else if (m_outside && !m_inside) {
            extension = WidestOpaqueLine(attributes);
        }
    }
    for (const GSDrawingAttribute& attribute : attributes) {
        if (flags & kLinesFirst)
            DrawAlignedLine(path, attribute, flags, scratch);
        if (attribute.fillColor.IsVisible()) {
            // The extension strokes the path in the fill's colour. With a single line of width 6
            // it reaches 3 outwards, and in the default order the line painted next covers it. A
            // translucent fill is left out, since fill and stroke overlap and would be painted
            // twice there.
            if (extension.GetWidth() > 0.0f && !attribute.fillColor.HasTransparency(1))
                DrawPiece(path, attribute.fillColor, attribute.fillColor, extension, *clip, clipRule);
            else
                DrawPiece(path, attribute.fillColor, GSColor::Clear, noLine, *clip, clipRule);
        }
        if (!(flags & kLinesFirst))
            DrawAlignedLine(path, attribute, flags, scratch);
    }
}

void GSAttributedPathDrawer::DrawAlignedLine(const GSDrawingPath<float>& path,
                                             const GSDrawingAttribute& attribute, std::int32_t flags,
                                             GSDrawingPath<float>& scratch)
{
    if (attribute.lineStyle.GetWidth() < 0.0f)
        return;
    GSColor line = attribute.lineColor;
    if (flags & kFixedColors)
        line = (flags & kDrawLines) ? GSColor::White : GSColor::Clear;
    // The test follows the colour replacement, so with fixed colours and kDrawLines an invisible
    // line is still drawn, in white.
    if (!line.IsVisible())
        return;
    const GSDrawingPath<float>& none = EmptyDrawingPath();
    if (attribute.lineStyle.alignment == GSLineStyle::kAlignCenter) {
        DrawPiece(path, GSColor::Clear, line, attribute.lineStyle, none, 0);
        return;
    }
    const std::vector<Piece> pieces = Pieces(path);
    const bool single = m_subpaths.empty();
    for (const Piece& piece : pieces) {
        GSLineStyle style = attribute.lineStyle;
        scratch.Clear();
        // Open pieces and lines of width 0 keep their style and an empty clip, so they are drawn
        // centred on the path.
        if (piece.closed && style.GetWidth() > 0.0f) {
            style = DoubledStyle(style);
            (void)scratch.Assign(*piece.path);
            std::uint32_t alignment = attribute.lineStyle.alignment;
            // The inside of a hole is outside the shape, so the two sides swap, just as in
            // ComputeLineBounds.
            if (piece.hole && m_holes.Count() > 0)
                alignment = alignment == GSLineStyle::kAlignInside ? GSLineStyle::kAlignOutside
                                                                   : GSLineStyle::kAlignInside;
            // The clip starts as the piece itself, which suits inside lines. For outside lines the
            // added box leaves the area between box and piece: a square from 0 to 10 with an
            // outside line of width 2 has the box {-2,-2,14,14}, a band 2 wide on each side.
            if (alignment == GSLineStyle::kAlignOutside) {
                const GSTRect<float> box =
                    single || piece.index >= m_lineBounds.Count() ? m_bounds : m_lineBounds[piece.index];
                (void)scratch.AppendRect(box);
            }
        }
        DrawPiece(*piece.path, GSColor::Clear, line, style, scratch, 0);
        // The buffer is shared by the pieces and attributes, so it is emptied to keep one piece's
        // clip from reaching the next.
        scratch.Clear();
    }
}

// Vector outlines rendered into mask pictures.

#include "ui/tracking/GSOutlineMask.h"

#include "drawing/core/GSDrawing.h"
#include "drawing/core/GSDrawingPasses.h"
#include "geometry/points/GSRectHelpers.h"
#include "picture/core/PIC.h"
#include "picture/dither/GSDitherState.h"
#include "picture/filters/PICFilterShortcuts.h"

#include <algorithm>
#include <cmath>

namespace {

// Rectangles stay axis-aligned: an affine matrix that only scales (and moves), or that also swaps
// the axes.
bool KeepsRectanglesAxisAligned(const GSDrawingMatrix& m)
{
    if (!m.affine)
        return false;
    // The zero tests are exact. With b and c zero the matrix only scales and moves; with a and d
    // zero it swaps the axes, as a quarter turn does. A tiny remainder in b or c is enough to make
    // the shape an ordinary outline.
    return (m.b == 0 && m.c == 0) || (m.a == 0 && m.d == 0);
}

// The path mapped by the layer's matrix to its parent.
GSDrawingPath<float> PathInParent(const GSVectorOutline& layer)
{
    GSDrawingPath<float> copy = layer.path;
    const GSDrawingMatrix& m = layer.matrixToParent;
    const std::int64_t n = copy.Count();
    if (m.IsScaleTranslateOnly()) {
        for (std::int64_t i = 0; i < n; ++i) {
            GSTPoint<float>& p = copy.points[i];
            p = {float(m.a * p.x + m.tx), float(m.d * p.y + m.ty)};
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            copy.points[i] = TransformPointByMatrix(copy.points[i], m);
    }
    return copy;
}

GSTRect<float> BoundsOfPoints(const GSDrawingPath<float>& path, const GSDrawingMatrix* m)
{
    const std::int64_t n = path.Count();
    if (n == 0)
        return {};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        const GSTPoint<float> p = m ? TransformPointByMatrix(path.PointAt(i), *m) : path.PointAt(i);
        // The first point seeds the box; starting from the zeros instead would pull the origin
        // into it. A single point (5, 7) gives {5, 7, 0, 0}.
        if (i == 0) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
        } else {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace

GSDrawingMatrix GSVectorOutline::GetPageMatrix() const
{
    return hasParent ? matrixToParent * parentPageMatrix : matrixToParent;
}

GSTRect<float> GSVectorOutline::GetBounds(std::int32_t kind) const
{
    // Control points of curves lie on or outside the curve: their box holds the geometry.
    const GSDrawingPath<float> inParent = PathInParent(*this);
    if (kind == 0)
        return BoundsOfPoints(inParent, nullptr);
    GSTRect<float> r = BoundsOfPoints(inParent, hasParent ? &parentPageMatrix : nullptr);
    if (kind == 2) {
        // The whole line width, not half, is added on each side: width 4 at a largest scale of 2
        // moves each edge out by 8, so the box becomes 16 wider and higher. A line of width 0
        // still gets 1.
        const float grow = std::max(1.0f, lineStyle.width * GetPageMatrix().GetMaxScale());
        r = {r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
    }
    return r;
}

void GSVectorOutline::SetOrigin(GSTPoint<float> topLeft)
{
    const GSTRect<float> b = GetBounds(0);
    // Bounds of kind 0 are in the parent's coordinates, as the translation is, so the difference
    // can be added directly: bounds starting at (30, 12) and a target of (2, 2) change tx by -28
    // and ty by -10.
    matrixToParent.tx += double(topLeft.x - b.x);
    matrixToParent.ty += double(topLeft.y - b.y);
}

bool GSVectorOutline::IsPlainRectangle() const
{
    const std::int64_t n = path.Count();
    if (n != 4 && n != 5)
        return false;
    const GSTPoint<float> p0 = path.PointAt(0), p1 = path.PointAt(1), p2 = path.PointAt(2),
                          p3 = path.PointAt(3);
    if (n == 5 && !(path.PointAt(4) == p0))
        return false;
    // Either direction round the rectangle is accepted, with the first edge level or upright. The
    // comparisons are exact, so a corner off by a rounding error makes the path an ordinary
    // outline.
    const bool alongFirst = p0.y == p1.y && p1.x == p2.x && p2.y == p3.y && p3.x == p0.x;
    const bool downFirst = p0.x == p1.x && p1.y == p2.y && p2.x == p3.x && p3.y == p0.y;
    if (!alongFirst && !downFirst)
        return false;
    std::int64_t starts = 0;
    for (std::int64_t i = 0; i < n; ++i)
        starts += (path.KindAt(i) & 3) == 0 ? 1 : 0;
    return starts == 1 && KeepsRectanglesAxisAligned(GetPageMatrix());
}

std::int16_t RenderVectorMask(const GSVectorOutline& layer, const GSTSize<std::int32_t>* size, float softness,
                              std::int16_t offset, std::int32_t quality, PIC& picture)
{
    // The border: the softness rounded up to whole pixels.
    const std::int32_t border =
        softness > 0 ? std::int32_t(std::floor(std::ceil(double(softness)) + 0.49)) : 0;
    GSTSize<std::int32_t> extent{};
    if (size) {
        extent = *size;
    } else {
        const GSTRect<std::int32_t> r = EnclosingIntRect(layer.GetBounds(1));
        // For an outline of 40 by 20 pixels and softness 2.3 the border is 3 and the picture 43 by
        // 23; with the offset flag the outline then starts at (1, 1), because border / 2 is an
        // integer division.
        extent = {r.width + border, r.height + border};
    }

    GSVectorOutline copy = layer; // every change below stays on the copy

    // A missing row 0 is the sign of a picture without pixels; only then does the extent decide a
    // size and have to be positive.
    if (!picture.GetWritableRow(0)) {
        if (extent.width <= 0 || extent.height <= 0)
            return 1;
        if (picture.Create(0, {extent.width, extent.height}, 1, 1) != 0)
            return 1;
    }
    if (picture.FillWithLevel(0) != 0)
        return 1;

    if (offset) {
        const float at = float(border / 2);
        copy.SetOrigin({at, at});
    }

    if (copy.IsPlainRectangle()) {
        // A plain rectangle covers whole pixels by its fill alone.
        copy.lineColor = GSColor::Clear;
    } else {
        // The zero-width line replaces the layer's own style, so a thick outline cannot enlarge
        // the mask. It is drawn at quality 0 only.
        copy.lineStyle = GSLineStyle::ConstructWithWidth(0, GSLineStyle::kSolidMask);
        copy.lineColor = GSColor::White;
    }
    copy.fillColor = GSColor::White;

    DrawVectorIntoPicture(copy, picture, quality);

    if (softness > 0) {
        const GSTRect<std::int32_t> area = EnclosingIntRect(copy.GetBounds(2));
        const GSTRect<std::int32_t> shape = EnclosingIntRect(copy.GetBounds(1));
        const bool inside = shape.x >= 0 && shape.y >= 0 && shape.x + shape.width <= extent.width &&
                            shape.y + shape.height <= extent.height;
        const GSPixelRect rect{area.x, area.y, area.width, area.height};
        if (SoftenPicture(picture, &rect, softness, nullptr, inside ? 1 : 0, nullptr) != 0)
            return 1;
    }
    return 0;
}

void DrawVectorIntoPicture(const GSVectorOutline& layer, PIC& picture, std::int32_t quality)
{
    GSDrawing* drawing = CreateOSPictureDrawing(&picture, nullptr, nullptr);
    if (!drawing)
        return;
    // The path goes in already mapped to the parent, so the drawing needs just the parent's
    // matrix; setting the page matrix here would apply the layer's own placement twice.
    const GSDrawingPath<float> path = PathInParent(layer);
    if (layer.hasParent)
        drawing->SetMatrix(layer.parentPageMatrix);
    drawing->SetQuality(quality);
    drawing->SetDitherMatrix(DitherMatrixTable[0]);
    drawing->AppendPathData(path);
    drawing->SetFillRule(layer.fillMode | (quality != 0 ? 0x40 : 0));
    drawing->SetFillColor(layer.fillColor);
    const bool stroke = quality == 0;
    // The argument is 1 on the last call that uses the path: on the fill when no stroke follows,
    // otherwise on the stroke.
    drawing->FillPath(stroke ? 0 : 1);
    if (stroke) {
        drawing->SetLineColor(layer.lineColor);
        drawing->SetLineStyle(layer.lineStyle);
        drawing->StrokePath(1);
    }
    EndWindowDrawing(drawing);
}

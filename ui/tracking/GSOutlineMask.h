#pragma once
// Turning the closed shape of a vector layer into a grey mask picture: 0 outside the shape, the
// full level inside, optionally softened at the edge. The lasso tools build their selection masks
// this way, the mask commands convert a vector layer into a layer mask, and the page renders its
// selection outline into a picture.
//
// Page units map one to one onto picture pixels, the page origin onto the picture's top-left
// corner.

#include "colour/value/GSColor.h"
#include "drawing/style/GSLineStyle.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>

class PIC;

// What the mask rendering takes of a vector layer: its path in its own coordinates, its placement
// (matrix to parent, and the parent's matrix to page when it has a parent), its fill rule and
// drawing attribute 0 (fill colour, line colour, line style). The vector layer fills one in; being
// a value, the rendering's changes to it never reach the layer.
struct GSVectorOutline
{
    GSDrawingPath<float> path;
    GSDrawingMatrix matrixToParent;
    bool hasParent = false;
    GSDrawingMatrix parentPageMatrix;
    std::int32_t fillMode = 0; // 0 even-odd, 1 winding
    GSColor fillColor = GSColor::White;
    GSColor lineColor = GSColor::Black;
    GSLineStyle lineStyle = GSLineStyle::HairlineStyle();

    // The layer's matrix to page.
    GSDrawingMatrix GetPageMatrix() const;
    // Bounds kind 0: the geometry in the parent's coordinates; 1: the geometry on the page; 2: the
    // area on the page that drawing it may touch (the geometry grown by the line width, at least a
    // pixel).
    GSTRect<float> GetBounds(std::int32_t kind) const;
    // Moves the layer so that the top-left corner of its kind-0 bounds lies at the point.
    void SetOrigin(GSTPoint<float> topLeft);
    // True when the path is one axis-aligned rectangle (4 points, or 5 closing on the first) and
    // the matrix to page keeps rectangles axis-aligned.
    bool IsPlainRectangle() const;
};

// Renders the outline into the picture as a mask (type 0, 8-bit grey). Without pixels the picture
// is made at the given size (null: the outline's enclosing page rectangle grown by the border,
// ⌈softness⌉, once in width and height); a picture with pixels keeps its size. With the offset flag
// the outline is moved so that its bounds start at (⌊border / 2⌋, ⌊border / 2⌋). The edge is
// softened by the softness (pixels). 0 done; 1 when the picture cannot be made (it stays without
// pixels) or the softening fails.
[[nodiscard]] std::int16_t RenderVectorMask(const GSVectorOutline& layer, const GSTSize<std::int32_t>* size,
                                            float softness, std::int16_t offset, std::int32_t quality,
                                            PIC& picture);
// Fills the outline's path with its fill colour into the picture and, at quality 0 only, strokes it
// with its line colour and style. Nothing is drawn when no drawing can be made on the picture.
void DrawVectorIntoPicture(const GSVectorOutline& layer, PIC& picture, std::int32_t quality);

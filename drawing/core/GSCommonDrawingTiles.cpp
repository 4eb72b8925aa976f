// Tiled fills: colours that paint by drawing tiles of a layer, clipped to the filled path.

#include "drawing/core/GSCommonDrawing.h"

#include "geometry/paths/GSPathFlattening.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// Paints a path by laying tiles over it in a grid and using the path as the clip. FillPathTiled
// saves the drawing's state, pushes the clip, works out in tile space which rows and columns the
// visible part needs, and asks the tile source to draw once per cell under that cell's matrix.
// Tiles are drawn through this same drawing object, so the saved state is put back afterwards. The
// table gives the fraction of a tile by which successive rows or columns are offset, picked by the
// arrangement's index.
constexpr float kOffsetFractions[9] = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4,
                                       1.0f / 5, 2.0f / 5, 3.0f / 5, 4.0f / 5};
// More tiles than this in one fill are not drawn: a tile that small could not be seen anyway, and
// the loop would never end in useful time.
constexpr std::int64_t kMaxTiles = 4000000;

float Distance(GSFloatPoint a, GSFloatPoint b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

} // namespace

void GSCommonDrawing::FillPathTiled(std::int16_t consume, GSDrawingPath<float>* path,
                                    GSTiledFillInterface& tiles, const GSDrawingMatrix& fillMatrix)
{
    // The state a tile may change.
    const GSColor textColor = m_textColor, textAsSet = m_textColorAsSet;
    const GSColor lineColor = m_lineColor, lineAsSet = m_lineColorAsSet;
    const GSColor fillColor = m_fillColor, fillAsSet = m_fillColorAsSet;
    const GSLineStyle lineStyle = m_lineStyle;
    const float flatness = m_flatness;
    const std::int32_t fillRule = m_fillRule;
    const GSDrawingFont font = m_font, deviceFont = m_deviceFont;
    const GSDrawingMatrix pageMatrix = m_pageMatrix, layerMatrix = m_layerMatrix;
    const std::int16_t referenceFlag = m_fillReferenceFlag;
    const GSDrawingMatrix referenceMatrix = m_fillReferenceMatrix;
    const GSFloatRect referenceRect = m_fillReferenceRect;
    const std::int16_t stroking = m_stroking;
    // Copied before m_path is cleared, because a null path means that m_path itself is the shape
    // to fill.
    const GSDrawingPath<float> shape(path ? *path : m_path);
    GSDrawingPath<float> savedPath;
    // Only consume 0 brings the current path back at the end, even when the shape came in as an
    // argument.
    if (consume == 0)
        (void)savedPath.Assign(m_path);
    m_path.Clear();

    const GSTSize<float> tile = tiles.GetTileSize();
    const float W = tile.width;
    const float H = tile.height;
    // W and H are divisors and loop steps below, so zero, negative, NaN and infinite sizes draw
    // nothing. The restoring at the end still runs.
    if (W > 0.0f && H > 0.0f && std::isfinite(W) && std::isfinite(H)) {
        const GSDrawingMatrix userMatrix = m_userMatrix;
        const GSDrawingMatrix inverseDevice = m_inverseDeviceMatrix;
        const GSColor tileColor = m_fillColor;
        GSDrawingMatrix deviceToTile;
        tiles.GetDeviceToTileMatrix(deviceToTile);
        m_inverseDeviceMatrix = deviceToTile;

        double enlargeX = 1.0, enlargeY = 1.0;
        if (m_quality == -1 || m_quality == 1) {
            double dx = 0.0, dy = 0.0;
            bool enlargeEdges = true;
            if (fillMatrix.affine) {
                GSTSize<float> d = ScaleSizeByMatrix(GSTSize<float>{W, H}, fillMatrix);
                dx = std::fabs(d.width);
                dy = std::fabs(d.height);
            } else {
                GSFloatPoint c[4] = {{0, 0}, {W, 0}, {W, H}, {0, H}};
                for (GSFloatPoint& p : c)
                    p = TransformPointByMatrix(p, fillMatrix);
                // Under perspective opposite edges differ in length, so the shorter one decides
                // the enlargement.
                dx = std::min(Distance(c[0], c[1]), Distance(c[3], c[2]));
                dy = std::min(Distance(c[1], c[2]), Distance(c[0], c[3]));
                enlargeEdges = false;
            }
            // With antialiasing each tile is stretched by 0.75 device units so that neighbours
            // overlap and no seam shows: 10 wide gives a factor of 1.075. Perspective tiles no
            // longer than 1 are left alone.
            if (dx > 0.0 && (enlargeEdges || dx > 1.0))
                enlargeX = (dx + 0.75) / dx;
            if (dy > 0.0 && (enlargeEdges || dy > 1.0))
                enlargeY = (dy + 0.75) / dy;
        }
        GSTiledFillInterface::Arrangement arrangement = tiles.GetTileArrangement();
        float f = 0.0f;
        if (arrangement.mode != 0 && arrangement.offsetIndex >= 0 && arrangement.offsetIndex < 9)
            f = kOffsetFractions[arrangement.offsetIndex];

        // Must come before the first tile is drawn: the shape is in user coordinates and drawAt
        // replaces the user matrix.
        DoPushClipPath(shape, m_fillRule, 0);

        GSIntRect visible = m_deviceClip;
        if (visible.width != 0 || visible.height != 0) {
            GSIntRect bounds = m_clipStack.GetBounds();
            IntersectIntRect(visible, bounds);
        }
        GSTRect<float> visibleTiles =
            ToFloatRect(EnclosingIntRect(TransformRectBounds(ToFloatRect(visible), deviceToTile)));
        // The shape goes from user to device to tile space. m_totalMatrix still belongs to the
        // caller here, as no tile has been drawn yet.
        GSDrawingPath<float> inTileSpace(shape);
        inTileSpace.Transform(m_totalMatrix);
        inTileSpace.Transform(deviceToTile);
        // Flattening first makes the bounds follow the curves instead of their control points.
        GSDrawingPath<float> flat = inTileSpace.Flattened(0.5f, false);
        GSTRect<float> shapeBounds = flat.GetBounds();
        float left = std::max(visibleTiles.x, shapeBounds.x);
        float top = std::max(visibleTiles.y, shapeBounds.y);
        float right = std::min(visibleTiles.x + visibleTiles.width, shapeBounds.x + shapeBounds.width);
        float bottom = std::min(visibleTiles.y + visibleTiles.height, shapeBounds.y + shapeBounds.height);
        const GSFloatRect area = tiles.GetTileBounds();
        if (left < right && top < bottom && std::isfinite(left) && std::isfinite(top)) {
            const float width = right - left;
            const float height = bottom - top;
            // Moving the origin by the difference between drawn bounds and step finds the first
            // tile that still reaches the left edge. With W = 10, bounds from 0 to 14 and left =
            // 23, ox is 4 and the value 1.9, so column 1 starts: it covers 10 to 24.
            const float ox = area.x + area.width - W;
            const float oy = area.y + area.height - H;
            double columnValue = (left - ox) / W;
            double rowValue = (top - oy) / H;
            if (arrangement.mode == 1)
                columnValue -= std::max(f, 1.0f - f);
            else if (arrangement.mode == 2)
                rowValue -= std::max(f, 1.0f - f);
            const double startColumn = std::floor(columnValue);
            const double startRow = std::floor(rowValue);
            // The phase depends on the absolute row or column number, so the pattern stays put
            // when the visible part changes. Row 5 with f = 1/2 gives 2.5 - 2 = 0.5; subtracting
            // the floor keeps negative rows in range too.
            double phase = 0.0;
            if (arrangement.mode == 1)
                phase = startRow * f - std::floor(startRow * f);
            else if (arrangement.mode == 2)
                phase = startColumn * f - std::floor(startColumn * f);
            auto advancePhase = [&]() {
                phase += f;
                if (phase >= 1.0)
                    phase -= 1.0;
                // A sum that rounding leaves just under 1 counts as a full turn and starts again
                // at 0.
                if (std::fabs(phase - 1.0) < 1e-5)
                    phase = 0.0;
            };
            // Factors apply from left to right: move to the first cell in tile units, then map by
            // fillMatrix. The inverse device matrix at the end turns the result into a user
            // matrix, which is what DoSetMatrix takes.
            const GSDrawingMatrix base = GSDrawingMatrix::MakeTranslation(startColumn * W, startRow * H) *
                                         fillMatrix * m_deviceMatrix.Inverted();
            const GSDrawingMatrix enlarge = GSDrawingMatrix::MakeScale(enlargeX, enlargeY);
            // The matrix is set anew for each tile, so one tile's changes to it cannot displace
            // the next.
            auto drawAt = [&](const GSDrawingMatrix& m) {
                DoSetMatrix(enlargeX != 1.0 || enlargeY != 1.0 ? enlarge * m : m);
                tiles.DrawTile(*this, tileColor);
            };
            std::int64_t drawn = 0;
            GSDrawingMatrix lineStart = base;
            if (arrangement.mode != 2) {
                for (double r = startRow; area.y + r * H < top + height && drawn < kMaxTiles; r += 1.0) {
                    double position = area.x + startColumn * W;
                    GSDrawingMatrix m = lineStart;
                    if (arrangement.mode == 1) {
                        // The shift lies from -W up to just below 0, so a row never starts further
                        // right than its unshifted place. With W = 100, phase 0.5 gives -50 and
                        // phase 0 gives -100, a whole tile and thus the same grid.
                        double shift = (phase - 1.0) * W;
                        position += shift;
                        m = GSDrawingMatrix::MakeTranslation(shift, 0) * m;
                        advancePhase();
                    }
                    // position only decides when the row has passed the right edge; m places the
                    // tile, and both advance by W together.
                    for (; position < left + width && drawn < kMaxTiles; position += W, ++drawn) {
                        drawAt(m);
                        m = GSDrawingMatrix::MakeTranslation(W, 0) * m;
                    }
                    lineStart = GSDrawingMatrix::MakeTranslation(0, H) * lineStart;
                }
            } else {
                // Mode 2 swaps the roles: columns form the outer loop and each is shifted
                // vertically by its phase.
                for (double c = startColumn; area.x + c * W < left + width && drawn < kMaxTiles; c += 1.0) {
                    double position = area.y + startRow * H;
                    GSDrawingMatrix m = lineStart;
                    double shift = (phase - 1.0) * H;
                    position += shift;
                    m = GSDrawingMatrix::MakeTranslation(0, shift) * m;
                    advancePhase();
                    for (; position < top + height && drawn < kMaxTiles; position += H, ++drawn) {
                        drawAt(m);
                        m = GSDrawingMatrix::MakeTranslation(0, H) * m;
                    }
                    lineStart = GSDrawingMatrix::MakeTranslation(W, 0) * lineStart;
                }
            }
        }
        DoPopClipPath();
        // Put back before DoSetMatrix, so that call already runs with the caller's inverse device
        // matrix.
        m_inverseDeviceMatrix = inverseDevice;
        DoSetMatrix(userMatrix);
    }

    m_textColor = textColor;
    m_textColorAsSet = textAsSet;
    m_lineColor = lineColor;
    m_lineColorAsSet = lineAsSet;
    m_fillColor = fillColor;
    m_fillColorAsSet = fillAsSet;
    m_lineStyle = lineStyle;
    m_flatness = flatness;
    m_fillRule = fillRule;
    m_font = font;
    m_deviceFont = deviceFont;
    m_pageMatrix = pageMatrix;
    m_layerMatrix = layerMatrix;
    m_fillReferenceFlag = referenceFlag;
    m_fillReferenceMatrix = referenceMatrix;
    m_fillReferenceRect = referenceRect;
    m_stroking = stroking;
    if (consume == 0)
        (void)m_path.Assign(savedPath);
}

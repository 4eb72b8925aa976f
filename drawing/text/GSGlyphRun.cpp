// Runs of glyphs placed for drawing, and glyph outlines as paths.

#include "drawing/text/GSGlyphRun.h"

#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSSystemFace.h"
#include "fonts/value/GSFont.h"

// Turns text into placed glyphs and glyph outlines into paths. PlaceRunGlyphs shapes the text
// through the face and sums the advances into a pen position, dividing font units by the units per
// em. GetGlyphPath finds a glyph's outline and scale and leaves the copying to AppendGlyphOutline,
// which adds to the path without clearing it, so callers that reuse a path must empty it
// themselves.
float PlaceRunGlyphs(const GSSystemFace& face, const char* text, std::int64_t length,
                     std::vector<GSPlacedGlyph>& glyphs)
{
    glyphs.clear();
    const std::int32_t unitsPerEm = face.Tables().unitsPerEm;
    if (!text || length <= 0 || unitsPerEm <= 0)
        return 0.0f;
    std::shared_ptr<const GSShapedRun> shaped = face.Shape(text, length, false, true);
    const float unit = 1.0f / static_cast<float>(unitsPerEm);
    glyphs.reserve(shaped->size());
    // Summed in double so that rounding errors do not build up over a long run.
    double pen = 0.0;
    for (const GSShapedGlyph& g : *shaped) {
        // The cast to unsigned keeps UTF-8 lead bytes, 0x80 and above, from looking negative and
        // being dropped as control characters. A cluster past the text counts as a space.
        auto first = static_cast<unsigned char>(g.cluster < length ? text[g.cluster] : ' ');
        if (first >= 0x20) {
            glyphs.push_back({g.glyph,
                              {static_cast<float>(pen + g.xOffset * static_cast<double>(unit)),
                               -static_cast<float>(g.yOffset) * unit}});
        }
        // The pen moves for undrawn control characters too. With 1000 units per em, an advance of
        // 600 puts the next glyph at 0.6.
        pen += g.advance * static_cast<double>(unit);
    }
    return static_cast<float>(pen);
}

GSStatus AppendGlyphOutline(GSDrawingPath<float>& path, const GSGlyphOutline& outline, float sx, float sy,
                            float dx, float dy)
{
    using Kind = GSGlyphOutline::Kind;
    auto at = [=](const GSTPoint<float>& p) { return GSTPoint<float>{sx * p.x + dx, sy * p.y + dy}; };
    // A cubic needs three points, the most of any command, so this covers the points of all
    // commands.
    if (path.Reserve(path.Count() + static_cast<std::int64_t>(outline.CommandCount()) * 3) != 0)
        return 1;
    GSStatus status = 0;
    // Drawing commands outside a subpath are skipped: after a close, nothing is added until the
    // next move-to.
    bool open = false;
    for (const GSGlyphOutline::Command& command : outline.Commands()) {
        switch (command.kind) {
        case Kind::MoveTo:
            status |= path.MoveTo(at(command.points[0]));
            open = true;
            break;
        case Kind::LineTo:
            if (open)
                status |= path.AppendLineTo(at(command.points[0]));
            break;
        case Kind::CubicTo:
            if (open)
                status |= path.CurveTo(at(command.points[0]), at(command.points[1]), at(command.points[2]));
            break;
        case Kind::Close:
            if (open)
                status |= path.CloseSubpath();
            open = false;
            break;
        }
    }
    return status != 0 ? 1 : 0;
}

GSStatus GetGlyphPath(GSFont& font, std::uint32_t glyph, GSDrawingPath<float>& path, bool baseline)
{
    std::shared_ptr<GSSystemFace> face = font.GetSystemFace();
    if (!face)
        return 1;
    std::shared_ptr<const GSGlyphOutline> outline = face->GetOutline(glyph);
    if (!outline)
        return 1;
    const GSFontMetrics& metrics = font.GetMetrics();
    float scale = metrics.size / static_cast<float>(GSSystemFace::kOutlinePixelsPerEm);
    // With y down, adding the ascent moves the baseline below the cell's top: an ascent of 9 puts
    // it at y 9.
    float dy = baseline ? 0.0f : metrics.ascent;
    return AppendGlyphOutline(path, *outline, scale * metrics.horizontalScale, scale, 0.0f, dy);
}

#pragma once
// The glyphs of a text run placed for drawing, and glyph outlines as drawing paths.
//
// A run is shaped by HarfBuzz (kerning on, no optional ligatures, the glyphs of right-to-left
// scripts in the order they are drawn); every glyph gets its origin relative to the run's origin
// in em units, x to the right and y down, advances and mark offsets included. Control characters
// (below U+0020) draw nothing.

#include "foundation/containers/GSTPoint.h"
#include "foundation/object/GSObject.h"
#include "geometry/paths/GSDrawingPath.h"

#include <cstdint>
#include <vector>

class GSFont;
class GSGlyphOutline;
class GSSystemFace;

struct GSPlacedGlyph
{
    std::uint32_t glyph = 0;
    // The glyph's origin in em units from the run's origin.
    GSTPoint<float> origin{};
};

// Replaces the glyphs by those of the UTF-8 text; the advance of the whole run (em units) is
// answered.
float PlaceRunGlyphs(const GSSystemFace& face, const char* text, std::int64_t length,
                     std::vector<GSPlacedGlyph>& glyphs);

// Appends the outline's commands to the path, every point (x, y) taken to (sx x + dx, sy y + dy):
// a move-to opens a subpath, line-to and cubic-to continue it, and a close ends it (with a line
// back to the subpath's first point when the outline does not end there). 0, or 1 when memory ran
// out.
[[nodiscard]] GSStatus AppendGlyphOutline(GSDrawingPath<float>& path, const GSGlyphOutline& outline, float sx,
                                          float sy, float dx, float dy);

// The outline of one glyph of the font, appended to the path in the font's units (those of its
// size, widened by its horizontal scale), y down, the glyph's origin at (0, 0) on the baseline
// when `baseline` is set and at the top of the text cell (one ascent above the baseline)
// otherwise. 0; 1 when the font has no face or the glyph no outline.
[[nodiscard]] GSStatus GetGlyphPath(GSFont& font, std::uint32_t glyph, GSDrawingPath<float>& path,
                                    bool baseline);

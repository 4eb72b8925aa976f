#pragma once
// What the common drawing keeps for its text runs between calls: the font layer's font and face
// of the current drawing font, the placed glyphs of the last run, the coverage picture (grown,
// never shrunk) and the outline path.

#include "drawing/core/GSDrawing.h"
#include "drawing/core/GSDrawingFont.h"
#include "drawing/text/GSFilledGlyphCache.h"
#include "drawing/text/GSGlyphRun.h"
#include "fonts/value/GSFont.h"
#include "geometry/paths/GSDrawingPath.h"
#include "picture/core/PIC.h"

#include <memory>
#include <vector>

class GSGlyphOutline;
class GSSystemFace;
struct GSGlyphCoverage;

struct GSTextRunCache
{
    // The drawing font the face belongs to: its font layer's font, or its family, size and scale.
    std::shared_ptr<const GSFont> sourceFont;
    GSString family;
    float size = -1.0f;
    float horizontalScale = 0.0f;
    bool prepared = false;

    GSFont font{GSFont::kUnsetSize};
    std::shared_ptr<GSSystemFace> face;

    std::vector<GSPlacedGlyph> glyphs;

    // A rendered glyph of the run with the device pixel of its coverage's first pixel.
    struct Piece
    {
        const GSGlyphCoverage* coverage;
        std::int32_t x;
        std::int32_t y;
    };
    std::vector<Piece> pieces;
    PIC coverage;

    // The outline route: each glyph's outline and device box, the unions of the boxes from each
    // glyph on (and whether there are any), and where the run may be cut into separately filled
    // pieces.
    std::vector<std::shared_ptr<const GSGlyphOutline>> outlines;
    std::vector<GSIntRect> boxes;
    std::vector<GSIntRect> suffixBoxes;
    std::vector<std::uint8_t> suffixSet;
    // Per glyph and for the glyphs from each one on: 0 no contour, 1 one straight-edged contour,
    // 2 more (a curve, or contours enough that no rectangle can be taken for them).
    std::vector<std::uint8_t> shapes;
    std::vector<std::uint8_t> suffixShapes;
    std::vector<std::uint8_t> cutAllowed;
    GSDrawingPath<float> outline{256};

    // Upright runs: each glyph's kept fill and the device pixel of its first pixel; the run's
    // covered samples per pixel (0 between runs), the glyph that covered each pixel first (or a
    // union of several glyphs' samples, kept in `merged`), and the pixels each row touches.
    struct Filled
    {
        std::shared_ptr<const GSFilledGlyph> glyph;
        std::int32_t x;
        std::int32_t y;
    };
    std::vector<Filled> filled;
    // The kept fills used last (those of at most kRecentFillBytes), each with the face cache it
    // came from and its key, and the face caches the slots may name (held, so that their
    // addresses stay theirs).
    struct RecentFill
    {
        const GSFilledGlyphCache* owner = nullptr;
        GSFilledGlyphKey key;
        std::shared_ptr<const GSFilledGlyph> glyph;
    };
    static constexpr std::uint32_t kRecentFillBits = 11;
    static constexpr std::size_t kRecentFills = std::size_t{1} << kRecentFillBits;
    static constexpr std::size_t kRecentOwners = 8;
    static constexpr std::size_t kRecentFillBytes = 16u << 10;
    std::vector<RecentFill> recent;
    std::vector<std::shared_ptr<GSFilledGlyphCache>> recentOwners;
    std::vector<std::int32_t> runCounts;
    std::vector<std::uint32_t> runSources;
    std::vector<std::uint16_t> merged;
    std::vector<std::pair<std::int32_t, std::int32_t>> rowExtents;
};

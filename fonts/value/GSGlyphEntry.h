#pragma once
// The layout's record of one byte of laid-out UTF-8 text (40 bytes). The fonts fill glyph,
// advance, kerning, the y offset of a glyph record and the ink box when they place glyphs;
// spacing and x belong to the layout.

#include <cstdint>

struct GSGlyphEntry
{
    // The glyph value for the first byte of a character that starts a glyph; -1 for a control
    // character (below 32, and U+00AD and U+200B); -2 for every further byte of a character and
    // every byte of a character folded into the glyph before it.
    static constexpr std::int32_t kControl = -1;
    static constexpr std::int32_t kContinuation = -2;

    std::int32_t glyph = 0;
    // The glyph's own advance; 0 for -1 and -2 records.
    float advance = 0.0f;
    // The placement advance minus the glyph's own advance (kerning); 0 for -1 and -2 records.
    // A mark that placement moves sideways onto its base takes the shift from the glyph record
    // before it: that record's kerning grows by the shift and the mark's shrinks by it.
    float kerning = 0.0f;
    float spacing = 0.0f;
    float x = 0.0f;
    // The glyph's shift off the baseline, y up: placement sets it for a mark that sits above or
    // below its base (0 for other glyphs); the layout adds its own shifts to it.
    float yOffset = 0.0f;
    // The glyph's black box relative to its origin, y up: left, bottom, width, height.
    float inkLeft = 0.0f;
    float inkBottom = 0.0f;
    float inkWidth = 0.0f;
    float inkHeight = 0.0f;
};

static_assert(sizeof(GSGlyphEntry) == 40, "the glyph record keeps its 40 bytes");

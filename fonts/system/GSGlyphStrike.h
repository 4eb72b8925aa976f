#pragma once
// Glyphs rendered as antialiased coverage: one strike holds the glyphs of one face under one
// linear map from the em square to device pixels, each at a few sub-pixel positions, rendered by
// FreeType once and kept, so that drawing the same text again only copies coverage.
//
// The map is written as GSDrawingMatrix writes its linear part: a point (x, y) of the em square,
// y down and 1 em long, lands at (a x + c y, b x + d y) device pixels from the glyph's origin. A
// map with b = c = 0 and positive a and d is axis-aligned: its glyphs are hinted lightly (in y
// only) and its baselines lie on whole pixels; every other map is rendered unhinted and may place
// glyphs at fractions of a pixel in both directions.
//
// A strike is shared by every thread that draws with its face and map. Lookups happen inside a
// Use, which holds the strike's lock: the coverages answered stay valid until the Use ends. A
// strike refers to its face without owning it; the caller keeps the face alive while it uses a
// strike.

#include "foundation/object/GSObject.h"

#include <cstdint>
#include <memory>
#include <mutex>

class GSSystemFace;

// The coverage of one rendered glyph: width x height bytes (0 none, 255 full), row after row,
// each row `stride` bytes apart; the first pixel lies `left` pixels right of and `top` pixels
// below the glyph's origin (top is negative for pixels above the baseline). The stride is a
// multiple of kRowAlignment and the bytes past the width are 0, so that a row may be read in
// whole blocks of that many bytes.
struct GSGlyphCoverage
{
    static constexpr std::int32_t kRowAlignment = 16;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    const std::uint8_t* pixels = nullptr;
};

class GSGlyphStrike
{
public:
    // Sub-pixel positions per pixel: a glyph origin at x + k / kPhases (k = 0 .. kPhases - 1) is
    // rendered as its own glyph.
    static constexpr std::int32_t kPhases = 4;
    // The largest map (pixels per em in either direction) that is rendered; glyphs of larger maps
    // answer no coverage, and their text is drawn from outlines.
    static constexpr double kMaxPixelsPerEm = 2048.0;
    // The bytes a strike keeps (coverage and the tables that find it) before it starts afresh at
    // the beginning of the next Use.
    static constexpr std::size_t kByteBudget = 8u << 20;
    // The most pixels one glyph's coverage may have. A font file may describe a glyph many ems
    // wide; such a glyph is not rendered (its coverage alone could take gigabytes) and its text
    // is drawn from outlines instead.
    static constexpr std::int64_t kMaxGlyphPixels = std::int64_t{1} << 23;

    GSGlyphStrike(const GSSystemFace& face, double a, double b, double c, double d);
    GSGlyphStrike(const GSGlyphStrike&) = delete;
    GSGlyphStrike& operator=(const GSGlyphStrike&) = delete;

    bool IsAxisAligned() const { return m_axisAligned; }
    // Whether the strike renders this map (the map as quantised when the strike was made).
    bool HasMap(double a, double b, double c, double d) const;
    // False for maps that are too large or too small to render.
    bool IsRenderable() const { return m_renderable; }

    // Holds the strike for a series of lookups.
    class Use
    {
    public:
        explicit Use(GSGlyphStrike& strike);
        ~Use() = default;
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

        // The glyph at the sub-pixel position (phaseX, phaseY), each 0 .. kPhases - 1, rendered on
        // first request; null when it cannot be rendered (no outline, an empty glyph such as a
        // space, a map that is not renderable, a glyph of more than kMaxGlyphPixels pixels).
        // `tooLarge`, when given, tells the last case apart: such a glyph has ink that coverage
        // cannot show, and its text is to be drawn from outlines.
        const GSGlyphCoverage* Find(std::uint32_t glyph, std::int32_t phaseX, std::int32_t phaseY,
                                    bool* tooLarge = nullptr);

    private:
        GSGlyphStrike& m_strike;
        std::lock_guard<std::mutex> m_guard;
    };

    // The map's quantisation: every element is rounded to 1 / kMapSteps pixel per em, so that
    // runs whose matrices differ by rounding noise share a strike.
    static constexpr double kMapSteps = 1024.0;
    static double Quantize(double value);

private:
    struct Entry
    {
        GSGlyphCoverage coverage;
        std::unique_ptr<std::uint8_t[]> pixels;
        bool tried = false;
        bool rendered = false;
        bool tooLarge = false;
    };
    // The entries of one glyph, one per sub-pixel position; the glyphs in pages of 256 glyph
    // numbers, made as glyphs are asked for, so that a lookup is a few array reads.
    struct GlyphEntries
    {
        Entry phases[kPhases * kPhases];
    };
    static constexpr std::uint32_t kPageBits = 8;
    struct Page
    {
        std::unique_ptr<GlyphEntries> glyphs[1u << kPageBits];
    };

    const GSSystemFace& m_face;
    double m_map[4];
    bool m_axisAligned;
    bool m_renderable;
    std::uint32_t m_glyphCount;
    std::mutex m_lock;
    std::unique_ptr<std::unique_ptr<Page>[]> m_pages;
    std::size_t m_bytes = 0;
};

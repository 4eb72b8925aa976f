// Strikes of rendered glyphs: the cache of coverage per glyph and sub-pixel position.

#include "fonts/system/GSGlyphStrike.h"

#include "fonts/system/GSSystemFace.h"

#include <algorithm>
#include <cmath>
#include <new>

double GSGlyphStrike::Quantize(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    return std::round(value * kMapSteps) / kMapSteps;
}

GSGlyphStrike::GSGlyphStrike(const GSSystemFace& face, double a, double b, double c, double d)
    : m_face(face), m_map{Quantize(a), Quantize(b), Quantize(c), Quantize(d)},
      m_glyphCount(static_cast<std::uint32_t>(std::max(face.Tables().numGlyphs, 0)))
{
    m_axisAligned = m_map[1] == 0.0 && m_map[2] == 0.0 && m_map[0] > 0.0 && m_map[3] > 0.0;
    // The lengths of the em square's sides in device pixels: both must be at least a 64th of a
    // pixel (FreeType's unit) and neither may pass the limit.
    double width = std::hypot(m_map[0], m_map[1]);
    double height = std::hypot(m_map[2], m_map[3]);
    double determinant = m_map[0] * m_map[3] - m_map[1] * m_map[2];
    m_renderable = width >= 1.0 / 64.0 && height >= 1.0 / 64.0 && width <= kMaxPixelsPerEm &&
                   height <= kMaxPixelsPerEm && std::fabs(determinant) >= 1.0 / 4096.0;
}

bool GSGlyphStrike::HasMap(double a, double b, double c, double d) const
{
    return m_map[0] == Quantize(a) && m_map[1] == Quantize(b) && m_map[2] == Quantize(c) &&
           m_map[3] == Quantize(d);
}

GSGlyphStrike::Use::Use(GSGlyphStrike& strike) : m_strike(strike), m_guard(strike.m_lock)
{
    // Only here, where no coverage of an earlier lookup is held any more, may the kept glyphs go.
    if (m_strike.m_bytes > kByteBudget) {
        m_strike.m_pages.reset();
        m_strike.m_bytes = 0;
    }
}

const GSGlyphCoverage* GSGlyphStrike::Use::Find(std::uint32_t glyph, std::int32_t phaseX, std::int32_t phaseY,
                                                bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    GSGlyphStrike& s = m_strike;
    // A glyph number past the face's glyphs has nothing to render.
    if (!s.m_renderable || glyph >= s.m_glyphCount || phaseX < 0 || phaseX >= kPhases || phaseY < 0 ||
        phaseY >= kPhases)
        return nullptr;
    if (!s.m_pages) {
        const std::size_t pageCount = (s.m_glyphCount >> kPageBits) + 1;
        s.m_pages.reset(new (std::nothrow) std::unique_ptr<Page>[pageCount]);
        if (!s.m_pages)
            return nullptr;
        s.m_bytes += pageCount * sizeof(std::unique_ptr<Page>);
    }
    std::unique_ptr<Page>& page = s.m_pages[glyph >> kPageBits];
    if (!page) {
        page.reset(new (std::nothrow) Page);
        if (!page)
            return nullptr;
        s.m_bytes += sizeof(Page);
    }
    std::unique_ptr<GlyphEntries>& entries = page->glyphs[glyph & ((1u << kPageBits) - 1)];
    if (!entries) {
        entries.reset(new (std::nothrow) GlyphEntries);
        if (!entries)
            return nullptr;
        s.m_bytes += sizeof(GlyphEntries);
    }
    Entry& entry = entries->phases[phaseX * kPhases + phaseY];
    if (!entry.tried) {
        entry.tried = true;
        std::size_t bytes = 0;
        GSStatus status =
            s.m_face.RenderGlyph(glyph, s.m_map, s.m_axisAligned, static_cast<double>(phaseX) / kPhases,
                                 static_cast<double>(phaseY) / kPhases, entry.pixels, entry.coverage, bytes);
        entry.rendered = status == 0 && entry.coverage.width > 0 && entry.coverage.height > 0;
        entry.tooLarge = status == GSSystemFace::kGlyphTooLarge;
        entry.coverage.pixels = entry.pixels.get();
        s.m_bytes += bytes;
    }
    if (tooLarge)
        *tooLarge = entry.tooLarge;
    return entry.rendered ? &entry.coverage : nullptr;
}

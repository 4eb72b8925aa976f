// Filled glyphs kept per face, map and origin phase.

#include "drawing/text/GSFilledGlyphCache.h"

#include "drawing/fill/GSFillPolygon.h"
#include "drawing/text/GSGlyphRun.h"
#include "fonts/system/GSSystemFace.h"
#include "geometry/matrix/GSDrawingMatrix.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace {

// Records the spans of a fill on the sample grid as bits, one 16-bit row per sample row of a pixel.
class SampleRecorder : public GSFillPolygonDrawDelegate
{
public:
    std::int16_t WantsBounds() override { return 1; }
    GSStatus Begin(const GSTRect<std::int32_t>& rect) override
    {
        constexpr std::int32_t g = GSFilledGlyph::kGrid;
        // Samples become pixels by a shift that rounds down, also below zero, and the far edge is
        // rounded up. A rectangle with x -3 and width 20 gives left -1 and width 3, the pixels -1,
        // 0 and 1.
        left = rect.x >> 4;
        top = rect.y >> 4;
        width = ((rect.x + rect.width + g - 1) >> 4) - left;
        height = ((rect.y + rect.height + g - 1) >> 4) - top;
        // The product is formed in 64 bits, since two large 32-bit sizes could overflow before the
        // limit is tested.
        if (static_cast<std::int64_t>(width) * height > GSFilledGlyph::kMaxPixels) {
            failed = true;
            return 1;
        }
        try {
            bits.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * g, 0);
        } catch (const std::bad_alloc&) {
            failed = true;
            return 1;
        }
        // Set only once the bits exist. DrawSpan ignores spans before that, and FillGlyphSamples
        // takes a recorder that is neither ready nor failed as a glyph without any coverage.
        ready = true;
        return 0;
    }
    void DrawSpan(std::int32_t row, std::int32_t x, std::int32_t count) override
    {
        if (!ready)
            return;
        const std::int32_t pixelRow = (row >> 4) - top;
        if (pixelRow < 0 || pixelRow >= height || count <= 0)
            return;
        std::uint16_t* cells =
            bits.data() + static_cast<std::size_t>(pixelRow) * width * GSFilledGlyph::kGrid;
        const std::int32_t sampleRow = row & 15;
        const std::int32_t end = x + count;
        // Walks the pixels the span touches, clipped to the recorded columns. A span at x 5 with
        // count 14 ends before 19: it sets bits 5 to 15 in pixel 0 (mask 0xFFE0) and bits 0 to 2
        // in pixel 1 (mask 0x0007).
        for (std::int32_t p = std::max(x >> 4, left); p <= ((end - 1) >> 4) && p < left + width; ++p) {
            const std::int32_t from = std::max(x, p * 16) - p * 16;
            const std::int32_t to = std::min(end, p * 16 + 16) - p * 16;
            const std::uint32_t mask = ((1u << to) - 1u) & ~((1u << from) - 1u);
            // Bits are joined by OR, so a sample met by two spans still counts once.
            cells[(p - left) * GSFilledGlyph::kGrid + sampleRow] |= static_cast<std::uint16_t>(mask);
        }
    }

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool ready = false;
    bool failed = false;
    // Per pixel, row after row, kGrid sample rows.
    std::vector<std::uint16_t> bits;
};

// The face holds its attached cache as an untyped pointer. Of casts it back, so the two must name
// the same type.
std::shared_ptr<void> MakeCache()
{
    return std::make_shared<GSFilledGlyphCache>();
}

} // namespace

std::size_t GSFilledGlyphKeyHash::operator()(const GSFilledGlyphKey& key) const
{
    std::size_t h = std::hash<std::uint32_t>()(key.glyph);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
    // Each phase is at most 15, so both fit into one value without touching each other.
    mix(static_cast<std::size_t>(key.phaseX) | static_cast<std::size_t>(key.phaseY) << 8);
    mix(std::hash<float>()(key.sx));
    mix(std::hash<float>()(key.sy));
    mix(std::hash<double>()(key.a));
    mix(std::hash<double>()(key.d));
    mix(std::hash<float>()(key.flatness));
    return h;
}

std::shared_ptr<GSFilledGlyphCache> GSFilledGlyphCache::Of(const GSSystemFace& face)
{
    return std::static_pointer_cast<GSFilledGlyphCache>(face.GetAttachedCache(&MakeCache));
}

std::shared_ptr<const GSFilledGlyph> GSFilledGlyphCache::Find(const GSFilledGlyphKey& key) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto found = m_glyphs.find(key);
    // The shared pointer is copied while the lock is held, so the caller's glyph stays alive even
    // if Keep empties the map right afterwards.
    return found == m_glyphs.end() ? nullptr : found->second;
}

std::shared_ptr<const GSFilledGlyph> GSFilledGlyphCache::Keep(const GSFilledGlyphKey& key,
                                                              std::shared_ptr<const GSFilledGlyph> glyph)
{
    // A second reference, because emplace may already have taken the glyph when it runs out of
    // memory. The caller then still gets its glyph, only not kept. The glyph must not be null.
    std::shared_ptr<const GSFilledGlyph> made = glyph;
    std::lock_guard<std::mutex> guard(m_lock);
    const std::size_t bytes = glyph->Bytes() + sizeof(GSFilledGlyphKey) + 4 * sizeof(void*);
    // Going over the budget drops all kept glyphs at once, with no order of age; those in use live
    // on through their own references. Even a glyph of kMaxPixels partly covered pixels takes
    // about 10 MB (38 bytes a pixel) and fits the 16 MB budget alone.
    if (m_bytes + bytes > kByteBudget) {
        m_glyphs.clear();
        m_bytes = 0;
    }
    try {
        // If the key is already there, the earlier glyph is answered and no bytes are added, so
        // m_bytes counts what the map holds.
        auto [it, inserted] = m_glyphs.emplace(key, std::move(glyph));
        if (inserted)
            m_bytes += bytes;
        return it->second;
    } catch (const std::bad_alloc&) {
        return made;
    }
}

GSStatus FillGlyphSamples(const GSGlyphOutline& outline, const GSFilledGlyphKey& key, GSFilledGlyph& filled)
{
    filled = GSFilledGlyph();
    // The outline in the drawing's units, then on the sample grid with its origin at the phase:
    // the same arithmetic as a fill of the glyph placed there, less the whole pixels.
    GSDrawingPath<float> path;
    if (AppendGlyphOutline(path, outline, key.sx, key.sy, 0.0f, 0.0f) != 0)
        return 1;
    // A glyph without an outline, such as a space, succeeds with zero pixels and can be kept like
    // any other.
    if (path.IsEmpty())
        return 0;
    constexpr double g = GSFilledGlyph::kGrid;
    // Scales to 16 samples a pixel and adds the phase in samples. With a = 2 and phaseX 4, a point
    // at x 1.5 lands on 1.5 * 32 + 4 = 52, which is column 4 of pixel 3. Flattening comes after
    // this, so the flatness is measured in samples.
    path.Transform(GSDrawingMatrix(key.a * g, 0.0, 0.0, key.d * g, key.phaseX, key.phaseY));
    if (path.Flatten(key.flatness, 0x02, 0.0f) != 0)
        return 1;

    SampleRecorder recorder;
    GSFillPolygonFloat filler(1);
    // Reaches 2^28 samples, or 2^24 pixels, each way from the origin; the doubled size still fits
    // 32 bits.
    constexpr std::int32_t kReach = 1 << 28;
    filler.SetClipRect({-kReach, -kReach, 2 * kReach, 2 * kReach});
    if (filler.FillPath(path, &recorder) != 0 || recorder.failed)
        return 1;
    if (!recorder.ready)
        return 0;

    const std::size_t pixels =
        static_cast<std::size_t>(recorder.width) * static_cast<std::size_t>(recorder.height);
    try {
        filled.counts.resize(pixels);
        filled.rowsAt.assign(pixels, -1);
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint16_t* rows = recorder.bits.data() + i * GSFilledGlyph::kGrid;
            std::int32_t count = 0;
            for (std::int32_t r = 0; r < GSFilledGlyph::kGrid; ++r)
                count += std::popcount(rows[r]);
            filled.counts[i] = static_cast<std::uint16_t>(count);
            // Empty and full pixels are told by their count alone, so only partial ones store
            // rows. The first partial pixel gets rowsAt 0, the second 16.
            if (count > 0 && count < GSFilledGlyph::kFull) {
                filled.rowsAt[i] = static_cast<std::int32_t>(filled.rows.size());
                filled.rows.insert(filled.rows.end(), rows, rows + GSFilledGlyph::kGrid);
            }
        }
    } catch (const std::bad_alloc&) {
        // Drops the half-built vectors, so a failed fill leaves an empty glyph.
        filled = GSFilledGlyph();
        return 1;
    }
    filled.left = recorder.left;
    filled.top = recorder.top;
    filled.width = recorder.width;
    filled.height = recorder.height;
    return 0;
}

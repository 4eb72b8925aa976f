#pragma once
// Glyph outlines filled once and kept: the antialiased fill samples every pixel on a grid of
// 16 x 16 points, so a glyph whose origin lies on that grid is covered by the same samples wherever
// it stands, shifted by whole pixels. A glyph is filled per map (its outline's scale and the
// drawing's scale, without translation) and per origin phase (the sixteenths of a pixel past the
// whole pixel in x and y); the kept result is the count of covered samples of each pixel and, for
// the pixels only partly covered, which samples are covered, so that glyphs whose pixels overlap
// add up to exactly what one fill of both covers.
//
// The cache is attached to the font face and forgotten with the face's other kept glyphs.

#include "foundation/object/GSObject.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

class GSGlyphOutline;
class GSSystemFace;

// The samples of one filled glyph: width x height pixels, the first `left` pixels right of and
// `top` pixels below the whole pixel of the glyph's origin.
struct GSFilledGlyph
{
    // Samples per pixel across and down.
    static constexpr std::int32_t kGrid = 16;
    static constexpr std::int32_t kFull = kGrid * kGrid;
    // The most pixels a kept fill may cover: a font file may describe a glyph many ems wide, and
    // its samples (kGrid rows of bits per pixel) are not recorded; such glyphs are filled as paths.
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 18;

    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Covered samples of each pixel (0 .. kFull), row after row.
    std::vector<std::uint16_t> counts;
    // For each pixel, where its kGrid sample rows start in `rows` (bit c of a row: sample column
    // c), or -1 for a pixel that is empty or wholly covered.
    std::vector<std::int32_t> rowsAt;
    std::vector<std::uint16_t> rows;

    std::size_t Bytes() const
    {
        return sizeof(*this) + counts.size() * sizeof(std::uint16_t) + rowsAt.size() * sizeof(std::int32_t) +
               rows.size() * sizeof(std::uint16_t);
    }
};

struct GSFilledGlyphKey
{
    std::uint32_t glyph = 0;
    // The origin's sixteenths past its whole pixel (0 .. 15).
    std::uint8_t phaseX = 0;
    std::uint8_t phaseY = 0;
    // The outline's points are scaled by (sx, sy) into the drawing's units, then by (a, d) into
    // device pixels; curves are flattened to `flatness` samples.
    float sx = 1.0f;
    float sy = 1.0f;
    double a = 1.0;
    double d = 1.0;
    float flatness = 0.5f;

    bool operator==(const GSFilledGlyphKey&) const = default;
};

struct GSFilledGlyphKeyHash
{
    std::size_t operator()(const GSFilledGlyphKey& key) const;
};

class GSFilledGlyphCache
{
public:
    // The bytes of filled glyphs kept per face before the cache starts afresh.
    static constexpr std::size_t kByteBudget = 16u << 20;

    // The face's cache, made on first request.
    static std::shared_ptr<GSFilledGlyphCache> Of(const GSSystemFace& face);

    // The kept glyph; null when it has not been filled yet.
    std::shared_ptr<const GSFilledGlyph> Find(const GSFilledGlyphKey& key) const;
    // Keeps a filled glyph (the one kept already when another thread was first) and answers it.
    std::shared_ptr<const GSFilledGlyph> Keep(const GSFilledGlyphKey& key,
                                              std::shared_ptr<const GSFilledGlyph> glyph);

private:
    mutable std::mutex m_lock;
    std::unordered_map<GSFilledGlyphKey, std::shared_ptr<const GSFilledGlyph>, GSFilledGlyphKeyHash> m_glyphs;
    std::size_t m_bytes = 0;
};

// Fills the outline, its origin at the key's phase, with the non-zero rule through the polygon
// scan converter, and records the covered samples. 0; 1 when memory ran out, a point is not
// finite or the glyph covers more than GSFilledGlyph::kMaxPixels pixels (nothing recorded).
[[nodiscard]] GSStatus FillGlyphSamples(const GSGlyphOutline& outline, const GSFilledGlyphKey& key,
                                        GSFilledGlyph& filled);

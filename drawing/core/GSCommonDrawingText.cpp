// Text runs: glyph outlines filled like any path, or glyph coverage rendered at the device's size
// and painted through a mask in the text colour.

#include "drawing/core/GSCommonDrawing.h"
#include "drawing/core/GSOversampling.h"
#include "drawing/core/GSTextRunCache_p.h"
#include "drawing/fill/GSFillDelegates.h"
#include "drawing/text/GSFilledGlyphCache.h"

#include "fonts/outlines/GSGlyphOutline.h"
#include "fonts/system/GSGlyphStrike.h"
#include "fonts/system/GSSystemFace.h"
#include "foundation/services/GSSystemHelpers.h"
#include "foundation/settings/GSRegistryValue.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

std::atomic<std::int32_t> g_preferOSTextOutput{-1};

// Read under the lock of GetPreferOSTextOutput only, once per process.
GSRegistryValueLong& PreferOSTextOutputSetting()
{
    static GSRegistryValueLong setting("PreferOSTextOutput", "", 0);
    return setting;
}

// The font sizes (device pixels) of the choice between outlines and rendered coverage.
constexpr double kSmallTextLimit = 64.0;
constexpr double kTinyTextLimit = 8.0;
constexpr double kQuickTextLimit = 300.0;
// Shear of at least this magnitude counts.
constexpr double kShearTolerance = 0.00001;
// A coverage picture larger than this many pixels is not made (the run is not drawn).
constexpr std::int64_t kMaxCoveragePixels = std::int64_t{1} << 26;
// The largest em (device pixels across or down) whose glyph fills are kept (a face's 16 phases of
// a few dozen glyphs of that size fit the cache's budget), and the most pixels a run's kept fills
// are summed in at once.
constexpr double kKeptFillLimit = 64.0;
constexpr std::size_t kKeptFillRunPixels = std::size_t{1} << 22;
// The glyphs filled together at least, where the run may be cut into pieces.
constexpr std::size_t kOutlinePieceGlyphs = 1;

GSIntRect UnionIntRects(const GSIntRect& a, const GSIntRect& b)
{
    const std::int32_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
    const std::int32_t right = std::max(a.x + a.width, b.x + b.width);
    const std::int32_t bottom = std::max(a.y + a.height, b.y + b.height);
    return {left, top, right - left, bottom - top};
}

bool IsFinite(GSTPoint<double> p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e9 && std::fabs(p.y) < 1e9;
}

// A device position as a whole pixel and a sub-pixel phase in quarters.
void SplitPosition(double v, std::int32_t& pixel, std::int32_t& phase)
{
    double whole = std::floor(v);
    phase = static_cast<std::int32_t>(std::floor((v - whole) * GSGlyphStrike::kPhases + 0.5));
    pixel = static_cast<std::int32_t>(whole);
    if (phase >= GSGlyphStrike::kPhases) {
        phase = 0;
        ++pixel;
    }
}

// Overlapping glyphs add up as ink laid over ink: d + s - d s.
void ComposeCoverage(std::uint8_t* destination, const std::uint8_t* source, std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i) {
        unsigned d = destination[i];
        unsigned s = source[i];
        unsigned t = d * s + 128;
        destination[i] = static_cast<std::uint8_t>(d + s - ((t + (t >> 8)) >> 8));
    }
}

constexpr std::int32_t kBlock = GSGlyphCoverage::kRowAlignment;

// The same for one block of bytes, in 16-bit lanes (d s + 128 stays below 65536): written so that
// the compiler makes vector instructions of it.
inline void ComposeCoverageBlock(std::uint8_t* destination, const std::uint8_t* source)
{
    std::uint8_t result[kBlock];
    for (std::int32_t i = 0; i < kBlock; ++i) {
        const std::uint16_t d = destination[i];
        const std::uint16_t s = source[i];
        const std::uint16_t t = static_cast<std::uint16_t>(d * s + 128);
        result[i] = static_cast<std::uint8_t>(d + s - ((t + (t >> 8)) >> 8));
    }
    std::memcpy(destination, result, kBlock);
}

// Composes `count` bytes. `readable` bytes of the source may be read, those past `count` being 0,
// and the destination has room for `count` rounded up to whole blocks: as many whole blocks as
// fit are composed at once (a source byte of 0 leaves its destination byte as it was), the rest
// byte by byte.
void ComposeCoverageRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t count,
                        std::int32_t readable)
{
    std::int32_t i = 0;
    for (; i + kBlock <= readable && i < count; i += kBlock)
        ComposeCoverageBlock(destination + i, source + i);
    if (i < count)
        ComposeCoverage(destination + i, source + i, count - i);
}

// Copies `count` bytes onto bytes that are all 0, the same way: whole blocks as far as the source
// may be read (the bytes past `count` are 0, so the destination stays 0 there), the rest byte by
// byte. The result is what composing would give.
void CopyCoverageRow(std::uint8_t* destination, const std::uint8_t* source, std::int32_t count,
                     std::int32_t readable)
{
    std::int32_t i = 0;
    for (; i + kBlock <= readable && i < count; i += kBlock)
        std::memcpy(destination + i, source + i, kBlock);
    for (; i < count; ++i)
        destination[i] = source[i];
}

// Adds the steps between neighbouring pixels' counts lo .. hi - 1 (0 outside them) to a row
// coverage's cells, and clears the counts. The two arrays never overlap.
[[gnu::noinline]] void AddCountSteps(std::int32_t* __restrict deltas, std::int32_t* __restrict counts,
                                     std::int32_t lo, std::int32_t hi)
{
    deltas[lo] += counts[lo];
    for (std::int32_t k = lo + 1; k < hi; ++k)
        deltas[k] += counts[k] - counts[k - 1];
    deltas[hi] -= counts[hi - 1];
    std::fill(counts + lo, counts + hi, 0);
}

// Room for another block of sample rows; false when memory ran out.
bool GrowMerged(std::vector<std::uint16_t>& merged)
{
    try {
        merged.reserve(std::max<std::size_t>(merged.capacity() * 2, 64 * GSFilledGlyph::kGrid));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// A point through an affine matrix inline; other matrices through the geometry layer.
GSTPoint<double> TransformPoint(GSTPoint<double> p, const GSDrawingMatrix& m)
{
    if (!m.affine)
        return TransformDoublePointByMatrix(p, m);
    return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

} // namespace

bool GetPreferOSTextOutput()
{
    std::int32_t value = g_preferOSTextOutput.load(std::memory_order_acquire);
    if (value < 0) {
        static std::mutex lock;
        std::lock_guard<std::mutex> guard(lock);
        value = g_preferOSTextOutput.load(std::memory_order_relaxed);
        if (value < 0) {
            GSRegistryValueLong& setting = PreferOSTextOutputSetting();
            if (IsRunningOnWine())
                setting.SetDefault(1);
            value = setting.Get() != 0 ? 1 : 0;
            g_preferOSTextOutput.store(value, std::memory_order_release);
        }
    }
    return value != 0;
}

void SetPreferOSTextOutput(std::int32_t value)
{
    g_preferOSTextOutput.store(value < 0 ? -1 : (value != 0 ? 1 : 0), std::memory_order_release);
}

// ==== the entries ======================================================================================

void GSCommonDrawing::DoOutputText(GSFloatPoint point, const GSString& text, std::int64_t length,
                                   float opacity)
{
    DrawTextRun(point, text, length, -1, opacity);
}

void GSCommonDrawing::DoOutputGlyph(GSFloatPoint point, const GSString& text, std::int32_t glyph,
                                    float opacity)
{
    DrawTextRun(point, text, -1, glyph, opacity);
}

std::int16_t GSCommonDrawing::PrefersOutlineText()
{
    if (GetPreferOSTextOutput())
        return 0;
    double scaleY = 1.0;
    if (m_totalMatrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective))
        scaleY = m_deviceScaleY;
    else
        m_totalMatrix.Decompose(nullptr, &scaleY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const double size = m_font.GetSize() * std::fabs(scaleY);
    if (m_osTextOutput != 0 && size <= kSmallTextLimit)
        return 0;
    if (size < kTinyTextLimit)
        return 0;
    if (m_quality != 1 && size <= kQuickTextLimit)
        return 0;
    return 1;
}

GSTextRunCache* GSCommonDrawing::PrepareTextRunCache()
{
    if (!m_textRuns)
        m_textRuns = std::make_unique<GSTextRunCache>();
    GSTextRunCache& cache = *m_textRuns;
    const std::shared_ptr<const GSFont>& source = m_font.GetFont();
    bool same =
        cache.prepared &&
        (source ? cache.sourceFont == source
                : !cache.sourceFont && cache.family.Compare(m_font.GetFamily()) == 0 &&
                      cache.size == m_font.GetSize() && cache.horizontalScale == m_font.GetHorizontalScale());
    if (!same) {
        cache.sourceFont = source;
        cache.family = m_font.GetFamily();
        cache.size = m_font.GetSize();
        cache.horizontalScale = m_font.GetHorizontalScale();
        if (source)
            cache.font = *source;
        else
            cache.font = GSFont(cache.family, std::max(cache.size, 1.0f), 400, cache.horizontalScale, 0);
        cache.face = cache.font.GetSystemFace();
        cache.prepared = true;
    }
    return cache.face ? &cache : nullptr;
}

void GSCommonDrawing::DrawTextRun(GSFloatPoint position, const GSString& text, std::int64_t length,
                                  std::int32_t glyph, float opacity)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    if (!m_textColor.IsVisible() && m_ropMode != 0)
        return;
    // A matrix that folds the plane onto a line or a point leaves nothing of the text to see.
    const double determinant = m_totalMatrix.a * m_totalMatrix.d - m_totalMatrix.b * m_totalMatrix.c;
    if (!(std::fabs(determinant) >= 1e-12) || !std::isfinite(determinant))
        return;
    GSTextRunCache* cache = PrepareTextRunCache();
    if (!cache)
        return;
    if (glyph >= 0) {
        cache->glyphs.assign(1, GSPlacedGlyph{static_cast<std::uint32_t>(glyph), {0.0f, 0.0f}});
    } else {
        GSString decoded = cache->font.DecodeText(text, 0, length);
        PlaceRunGlyphs(*cache->face, decoded.CString(), decoded.Length(), cache->glyphs);
    }
    if (cache->glyphs.empty())
        return;

    double scaleX = 1.0, scaleY = 1.0, shear = 0.0;
    m_totalMatrix.Decompose(&scaleX, &scaleY, nullptr, &shear, nullptr, nullptr, nullptr, nullptr);
    const bool transformed = std::fabs(shear) >= kShearTolerance || scaleX < 0.0 || scaleY < 0.0 ||
                             m_totalMatrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective);
    if (!transformed && PrefersOutlineText() == 0 && DrawRunCoverage(*cache, position, opacity, false))
        return;
    if (DrawRunOutlines(*cache, position, opacity))
        return;
    (void)DrawRunCoverage(*cache, position, opacity, transformed);
}

// ==== outlines =========================================================================================

bool GSCommonDrawing::DrawRunOutlines(GSTextRunCache& cache, GSFloatPoint position, float opacity)
{
    const std::size_t count = cache.glyphs.size();
    const float size = m_font.GetSize();
    const float width = size * m_font.GetHorizontalScale();
    const float scale = size / static_cast<float>(GSSystemFace::kOutlinePixelsPerEm);
    const float scaleX = scale * m_font.GetHorizontalScale();

    // Every outline first: a glyph without one sends the whole run to the other route before
    // anything is drawn. Then the device pixels each glyph's fill may paint: the box of its
    // outline's points (which holds the flattened outline) through the total matrix, widened by
    // an eighth of a pixel against rounding and the scan converter's sampling offset.
    const bool affine = m_totalMatrix.affine;
    cache.outlines.resize(count);
    bool empty = true;
    for (std::size_t i = 0; i < count; ++i) {
        cache.outlines[i] = cache.face->GetOutline(cache.glyphs[i].glyph);
        if (!cache.outlines[i])
            return false;
        empty = empty && cache.outlines[i]->IsEmpty();
    }
    if (empty)
        return false;

    // A piece of a single straight-edged contour could be taken for a rectangle and filled as one,
    // which paints its edges differently: a cut is made only where the glyphs before it and those
    // after it each hold a curve or more than one contour (0 none, 1 one straight contour, 2 more).
    auto shapeOf = [](const GSGlyphOutline& outline) {
        std::uint8_t moves = 0;
        for (const GSGlyphOutline::Command& command : outline.Commands()) {
            if (command.kind == GSGlyphOutline::Kind::CubicTo)
                return std::uint8_t{2};
            if (command.kind == GSGlyphOutline::Kind::MoveTo && ++moves >= 2)
                return std::uint8_t{2};
        }
        return moves;
    };
    std::vector<std::uint8_t>& shapes = cache.shapes;
    std::vector<std::uint8_t>& suffixShapes = cache.suffixShapes;
    shapes.resize(count);
    suffixShapes.assign(count + 1, 0);
    for (std::size_t i = count; i-- > 0;) {
        shapes[i] = shapeOf(*cache.outlines[i]);
        suffixShapes[i] = static_cast<std::uint8_t>(std::min(2, suffixShapes[i + 1] + shapes[i]));
    }

    if (DrawRunFilledGlyphs(cache, position, opacity))
        return true;

    cache.boxes.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const GSPlacedGlyph& g = cache.glyphs[i];
        const GSGlyphOutline& outline = *cache.outlines[i];
        cache.boxes[i] = {};
        if (outline.IsEmpty() || !affine)
            continue;
        const GSTRect<float> b = outline.GetPointsBounds();
        const float dx = position.x + g.origin.x * width;
        const float dy = position.y + g.origin.y * size;
        const float x0 = dx + b.x * scaleX, x1 = dx + (b.x + b.width) * scaleX;
        const float y0 = dy + b.y * scale, y1 = dy + (b.y + b.height) * scale;
        const GSFloatRect device = TransformRectBounds(
            {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)}, m_totalMatrix);
        constexpr float kMargin = 0.125f;
        cache.boxes[i] = EnclosingIntRect({device.x - kMargin, device.y - kMargin, device.width + 2 * kMargin,
                                           device.height + 2 * kMargin});
    }

    // The run is filled in pieces of consecutive glyphs where no pixel of the glyphs before a cut
    // can be a pixel of a glyph after it: the pieces then paint exactly what one fill of the whole
    // run paints, while the scan converter keeps few edges at a time. A cut is allowed where the
    // union of the boxes before it and the union of the boxes after it are apart; glyphs without
    // contours take no part. A projected run is filled whole.
    cache.cutAllowed.assign(count + 1, 0);
    if (affine) {
        auto join = [](GSIntRect& sum, bool& set, const GSIntRect& box) {
            if (box.width <= 0 || box.height <= 0)
                return;
            sum = set ? UnionIntRects(sum, box) : box;
            set = true;
        };
        std::vector<GSIntRect>& suffix = cache.suffixBoxes;
        std::vector<std::uint8_t>& suffixSet = cache.suffixSet;
        suffix.resize(count + 1);
        suffixSet.assign(count + 1, 0);
        GSIntRect after{};
        bool afterSet = false;
        for (std::size_t i = count; i-- > 0;) {
            join(after, afterSet, cache.boxes[i]);
            suffix[i] = after;
            suffixSet[i] = afterSet ? 1 : 0;
        }
        GSIntRect before{};
        bool beforeSet = false;
        join(before, beforeSet, cache.boxes[0]);
        for (std::size_t i = 1; i < count; ++i) {
            GSIntRect overlap = before;
            cache.cutAllowed[i] =
                !beforeSet || !suffixSet[i] || IntersectIntRect(overlap, suffix[i]) == 0 ? 1 : 0;
            join(before, beforeSet, cache.boxes[i]);
        }
    }

    GSDrawingPath<float>& path = cache.outline;
    path.Clear();
    const float savedOpacity = m_opacity;
    m_opacity = opacity;
    std::size_t inPiece = 0;
    std::int32_t pieceShape = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (inPiece >= kOutlinePieceGlyphs && cache.cutAllowed[i] && pieceShape >= 2 &&
            suffixShapes[i] >= 2) {
            FillPathWithColor(m_textColor, path, 1, 1);
            path.Clear();
            inPiece = 0;
            pieceShape = 0;
        }
        pieceShape = std::min(2, pieceShape + shapes[i]);
        const GSPlacedGlyph& g = cache.glyphs[i];
        // The glyph's origin, moved to the run's position: the translation in front of the user
        // matrix, applied to the points themselves.
        if (AppendGlyphOutline(path, *cache.outlines[i], scaleX, scale, position.x + g.origin.x * width,
                               position.y + g.origin.y * size) != 0)
            break;
        ++inPiece;
    }
    if (!path.IsEmpty())
        FillPathWithColor(m_textColor, path, 1, 1);
    m_opacity = savedOpacity;
    return true;
}

// ==== kept glyph fills ===============================================================================

bool GSCommonDrawing::DrawRunFilledGlyphs(GSTextRunCache& cache, GSFloatPoint position, float opacity)
{
    constexpr std::int32_t kGrid = GSFilledGlyph::kGrid;
    constexpr std::int32_t kFull = GSFilledGlyph::kFull;
    const GSDrawingMatrix& m = m_totalMatrix;
    // Upright runs under a plain fill: scale and translation only, the 16 x 16 samples of
    // quality 1, a colour (no tiles, no inverting overlay), and a run that is not one
    // straight-edged contour (which the fill would take for a rectangle).
    if (!m.affine || m.b != 0.0 || m.c != 0.0 || !(m.a > 0.0) || !(m.d > 0.0) || !std::isfinite(m.a) ||
        !std::isfinite(m.d))
        return false;
    if (GetQualityOversamplingX(m_quality) != kGrid || GetQualityOversamplingY(m_quality) != kGrid)
        return false;
    if (m_drawMode == 3 || TiledFillOf(m_textColor) || cache.suffixShapes.empty() ||
        cache.suffixShapes[0] < 2)
        return false;
    // Large glyphs are few to a picture and costly to keep: they are filled as paths.
    const double emX = m_font.GetSize() * m_font.GetHorizontalScale() * m.a;
    const double emY = m_font.GetSize() * m.d;
    if (!(emX <= kKeptFillLimit && emY <= kKeptFillLimit))
        return false;
    std::shared_ptr<GSFilledGlyphCache> kept = GSFilledGlyphCache::Of(*cache.face);
    if (!kept)
        return false;

    const float size = m_font.GetSize();
    const float width = size * m_font.GetHorizontalScale();
    const float scale = size / static_cast<float>(GSSystemFace::kOutlinePixelsPerEm);
    GSFilledGlyphKey key;
    key.sx = scale * m_font.GetHorizontalScale();
    key.sy = scale;
    key.a = m.a;
    key.d = m.d;
    key.flatness = m_flatness;
    // The face caches whose fills the drawing's recent table may hold are kept alive, so that a
    // slot's cache is known by its address; a few fonts share the table. A cache that only the
    // table still holds (its face forgot it) is let go with its slots.
    const GSFilledGlyphCache* owner = kept.get();
    std::vector<std::shared_ptr<GSFilledGlyphCache>>& owners = cache.recentOwners;
    if (std::find(owners.begin(), owners.end(), kept) == owners.end()) {
        for (std::size_t i = owners.size(); i-- > 0;) {
            if (owners[i].use_count() > 1)
                continue;
            for (GSTextRunCache::RecentFill& recent : cache.recent)
                if (recent.owner == owners[i].get())
                    recent = {};
            owners.erase(owners.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (owners.size() >= GSTextRunCache::kRecentOwners || cache.recent.empty()) {
            owners.clear();
            cache.recent.assign(GSTextRunCache::kRecentFills, {});
        }
        owners.push_back(kept);
    }
    const std::size_t mapHash = GSFilledGlyphKeyHash()(key);

    // Each glyph's origin in device pixels, put on the nearest sample, split into its whole pixel
    // and its phase; its fill is found or made once per phase.
    constexpr double kReach = 1 << 24;
    cache.filled.clear();
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (std::size_t i = 0; i < cache.glyphs.size(); ++i) {
        const GSGlyphOutline& outline = *cache.outlines[i];
        if (outline.IsEmpty())
            continue;
        const GSPlacedGlyph& g = cache.glyphs[i];
        const float ox = position.x + g.origin.x * width;
        const float oy = position.y + g.origin.y * size;
        const double sampleX = std::floor((m.a * ox + m.tx) * kGrid + 0.5);
        const double sampleY = std::floor((m.d * oy + m.ty) * kGrid + 0.5);
        if (!(std::fabs(sampleX) < kReach * kGrid && std::fabs(sampleY) < kReach * kGrid))
            return false;
        const auto qx = static_cast<std::int64_t>(sampleX), qy = static_cast<std::int64_t>(sampleY);
        key.glyph = g.glyph;
        key.phaseX = static_cast<std::uint8_t>(qx & (kGrid - 1));
        key.phaseY = static_cast<std::uint8_t>(qy & (kGrid - 1));
        // The drawing's own table of the glyphs it used last saves asking the face's cache.
        const std::size_t tag =
            mapHash ^ (g.glyph << 8 | static_cast<std::uint32_t>(key.phaseY) << 4 | key.phaseX);
        GSTextRunCache::RecentFill& recent =
            cache.recent[(tag * 0x9e3779b97f4a7c15ull) >> (64 - GSTextRunCache::kRecentFillBits)];
        std::shared_ptr<const GSFilledGlyph> filled;
        if (recent.owner == owner && recent.key == key) {
            filled = recent.glyph;
        } else {
            filled = kept->Find(key);
            if (!filled) {
                auto made = std::make_shared<GSFilledGlyph>();
                if (FillGlyphSamples(outline, key, *made) != 0)
                    return false;
                filled = kept->Keep(key, std::move(made));
            }
            // Large glyphs are found in the face's cache each time: the table holds small ones.
            if (filled->Bytes() <= GSTextRunCache::kRecentFillBytes)
                recent = {owner, key, filled};
        }
        if (filled->width <= 0 || filled->height <= 0)
            continue;
        const auto x = static_cast<std::int32_t>((qx >> 4) + filled->left);
        const auto y = static_cast<std::int32_t>((qy >> 4) + filled->top);
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + filled->width);
        bottom = std::max(bottom, y + filled->height);
        cache.filled.push_back({std::move(filled), x, y});
    }
    if (cache.filled.empty())
        return true;
    // The clip of a fill: the device clip within the clip stack's bounds.
    GSIntRect clip = m_deviceClip;
    if (clip.width != 0 || clip.height != 0)
        IntersectIntRect(clip, m_clipStack.GetBounds());
    GSIntRect visible{left, top, right - left, bottom - top};
    if (IntersectIntRect(visible, clip) == 0)
        return true;
    // The run's covered samples summed per pixel, glyph by glyph; where two glyphs each cover part
    // of a pixel, the union of their samples counts, as in one fill of both. The counts stay 0
    // between runs (each is cleared as it is handed on). Each pixel notes the glyph that covered
    // it first, or a union of several (kUnion + its block of kGrid sample rows in `merged`). Left
    // of the furthest pixel a row has reached so far, pixels may be shared; right of it, a glyph's
    // counts are copied.
    constexpr std::uint32_t kUnion = 0x80000000u;
    const std::size_t cellCount =
        static_cast<std::size_t>(visible.width) * static_cast<std::size_t>(visible.height);
    if (cellCount > kKeptFillRunPixels)
        return false;
    try {
        if (cache.runCounts.size() < cellCount)
            cache.runCounts.assign(cellCount, 0);
        if (cache.runSources.size() < cellCount)
            cache.runSources.resize(cellCount);
        cache.rowExtents.assign(static_cast<std::size_t>(visible.height), {INT32_MAX, INT32_MIN});
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int32_t* counts = cache.runCounts.data();
    std::uint32_t* sources = cache.runSources.data();
    std::pair<std::int32_t, std::int32_t>* extents = cache.rowExtents.data();
    cache.merged.clear();
    // The sample rows of a pixel noted with `source`.
    auto samplesOf = [&cache](std::uint32_t source, std::int32_t x, std::int32_t y) -> const std::uint16_t* {
        if (source & kUnion)
            return cache.merged.data() + static_cast<std::size_t>(source & ~kUnion) * kGrid;
        const GSTextRunCache::Filled& f = cache.filled[source];
        const GSFilledGlyph& glyph = *f.glyph;
        const std::int32_t at = glyph.rowsAt[static_cast<std::size_t>(y - f.y) * glyph.width + (x - f.x)];
        return glyph.rows.data() + at;
    };
    for (std::size_t index = 0; index < cache.filled.size(); ++index) {
        const GSTextRunCache::Filled& f = cache.filled[index];
        const GSFilledGlyph& glyph = *f.glyph;
        const std::int32_t x0 = std::max(f.x, visible.x);
        const std::int32_t x1 = std::min(f.x + glyph.width, visible.x + visible.width);
        const std::int32_t y0 = std::max(f.y, visible.y);
        const std::int32_t y1 = std::min(f.y + glyph.height, visible.y + visible.height);
        if (x0 >= x1 || y0 >= y1)
            continue;
        const std::int32_t n = x1 - x0;
        for (std::int32_t y = y0; y < y1; ++y) {
            const std::uint16_t* c =
                glyph.counts.data() + static_cast<std::size_t>(y - f.y) * glyph.width + (x0 - f.x);
            const std::size_t cell =
                static_cast<std::size_t>(y - visible.y) * visible.width + (x0 - visible.x);
            std::int32_t* sums = counts + cell;
            std::uint32_t* from = sources + cell;
            std::pair<std::int32_t, std::int32_t>& extent = extents[y - visible.y];
            const std::int32_t split =
                extent.first < extent.second ? std::clamp(extent.second - (x0 - visible.x), 0, n) : 0;
            extent.first = std::min(extent.first, x0 - visible.x);
            extent.second = std::max(extent.second, x1 - visible.x);
            for (std::int32_t k = 0; k < split; ++k) {
                const std::int32_t v = c[k];
                std::int32_t& sum = sums[k];
                if (v == 0 || sum >= kFull)
                    continue;
                if (sum == 0 || v >= kFull) {
                    sum = v;
                    from[k] = static_cast<std::uint32_t>(index);
                    continue;
                }
                const std::int32_t x = x0 + k;
                const std::uint16_t* own = samplesOf(static_cast<std::uint32_t>(index), x, y);
                if (!(from[k] & kUnion)) {
                    const std::uint16_t* before = samplesOf(from[k], x, y);
                    const auto block = static_cast<std::uint32_t>(cache.merged.size() / kGrid);
                    if (cache.merged.size() + kGrid > cache.merged.capacity() && !GrowMerged(cache.merged)) {
                        // Out of memory: the counts are cleared again and the run filled as paths.
                        std::fill(counts, counts + cellCount, 0);
                        return false;
                    }
                    cache.merged.insert(cache.merged.end(), before, before + kGrid);
                    from[k] = kUnion | block;
                }
                std::uint16_t* u = cache.merged.data() + static_cast<std::size_t>(from[k] & ~kUnion) * kGrid;
                std::int32_t total = 0;
                for (std::int32_t r = 0; r < kGrid; ++r) {
                    u[r] = static_cast<std::uint16_t>(u[r] | own[r]);
                    total += std::popcount(u[r]);
                }
                sum = total;
            }
            for (std::int32_t k = split; k < n; ++k)
                sums[k] = c[k];
            std::fill(from + split, from + n, static_cast<std::uint32_t>(index));
        }
    }

    // Painted as a fill in the text colour would be.
    const GSColor savedFill = m_fillColor;
    const std::int32_t savedROP = m_ropMode;
    const std::int32_t savedRule = m_fillRule;
    const float savedOpacity = m_opacity;
    m_stroking = 0;
    GSColor fill = m_textColor;
    if (fill.GetMode() == GSColor::kInterfaceLevel || fill.GetMode() == GSColor::kSystemColor)
        fill.ConvertTo(GSColor::kRGB, false);
    m_fillColor = fill;
    m_fillRule = 1;
    m_opacity = opacity;
    if (m_ropMode == 0 && !m_fillColor.HasTransparency(1))
        m_ropMode = 1;
    DoBeginFill(m_fillColor);
    GSAntialiasFillDelegate delegate(this, &m_fillColor, kGrid, kGrid);
    GSPixelRowCoverage* row = nullptr;
    if (delegate.Begin(
            {visible.x * kGrid, visible.y * kGrid, visible.width * kGrid, visible.height * kGrid}) == 0)
        row = delegate.GetRowCoverage();
    for (std::int32_t y = 0; y < visible.height; ++y) {
        const std::int32_t lo = extents[y].first, hi = extents[y].second;
        if (lo >= hi)
            continue;
        std::int32_t* sums = counts + static_cast<std::size_t>(y) * visible.width;
        if (!row) {
            std::fill(sums + lo, sums + hi, 0);
            continue;
        }
        // Handed to the fill's row coverage as steps between neighbouring pixels' counts.
        row->StartRow(visible.y + y);
        const GSPixelRowCoverage::StepCells cells = row->GetStepCells();
        std::int32_t* deltas = cells.deltas + ((visible.x * kGrid - cells.spanStart) >> cells.shift);
        AddCountSteps(deltas, sums, lo, hi);
        row->Mark((visible.x + lo) * kGrid, (visible.x + hi) * kGrid);
        delegate.End();
    }
    DoEndFill();
    m_fillColor = savedFill;
    m_ropMode = savedROP;
    m_fillRule = savedRule;
    m_opacity = savedOpacity;
    return true;
}

// ==== rendered coverage ================================================================================

bool GSCommonDrawing::ComposeRunCoverage(GSTextRunCache& cache, GSGlyphStrike& strike,
                                         GSTPoint<double> origin, const GSDrawingMatrix& placement,
                                         bool transformed, GSIntRect& box, GSIntRect& visible, bool& tooLarge)
{
    tooLarge = false;
    // The strike is held while its coverage is looked up and laid into the run's picture.
    GSGlyphStrike::Use use(strike);
    const bool aligned = strike.IsAxisAligned();
    const double size = m_font.GetSize();
    const double width = size * m_font.GetHorizontalScale();
    cache.pieces.clear();
    std::int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const GSPlacedGlyph& g : cache.glyphs) {
        GSTPoint<double> p =
            TransformPoint({origin.x + g.origin.x * width, origin.y + g.origin.y * size}, placement);
        if (!IsFinite(p))
            continue;
        std::int32_t x = 0, y = 0, phaseX = 0, phaseY = 0;
        SplitPosition(p.x, x, phaseX);
        if (aligned)
            y = static_cast<std::int32_t>(std::floor(p.y + 0.49));
        else
            SplitPosition(p.y, y, phaseY);
        bool large = false;
        const GSGlyphCoverage* coverage = use.Find(g.glyph, phaseX, phaseY, &large);
        if (!coverage && large) {
            // Ink that coverage cannot show: the whole run goes to the outlines.
            cache.pieces.clear();
            tooLarge = true;
            return false;
        }
        if (!coverage)
            continue;
        GSTextRunCache::Piece piece{coverage, x + coverage->left, y + coverage->top};
        left = std::min(left, piece.x);
        top = std::min(top, piece.y);
        right = std::max(right, piece.x + coverage->width);
        bottom = std::max(bottom, piece.y + coverage->height);
        cache.pieces.push_back(piece);
    }
    if (cache.pieces.empty())
        return false;
    box = {left, top, right - left, bottom - top};
    visible = box;
    if (!transformed) {
        GSIntRect clip;
        GetEffectiveClipRect(&clip);
        if (IntersectIntRect(visible, clip) == 0)
            return false;
    }
    if (static_cast<std::int64_t>(visible.width) * visible.height > kMaxCoveragePixels)
        return false;

    // The coverage picture grows when a run needs more room, and never shrinks. Its rows have a
    // block to spare, so that glyph rows can be composed in whole blocks.
    PIC& picture = cache.coverage;
    const std::int32_t neededWidth = visible.width + kBlock;
    if (picture.IsEmpty() || picture.GetWidth() < neededWidth || picture.GetHeight() < visible.height) {
        PIC grown;
        GSPixelPoint extent{std::max(neededWidth, picture.IsEmpty() ? 0 : picture.GetWidth()),
                            std::max(visible.height, picture.IsEmpty() ? 0 : picture.GetHeight())};
        if (grown.Create(kPicTypeGrey, extent, 0, 0) != 0)
            return false;
        picture = grown;
    }
    std::uint8_t* bits = picture.GetWritableBits();
    if (!bits)
        return false;
    const std::ptrdiff_t rowBytes = static_cast<std::ptrdiff_t>(picture.GetRowBytes());
    for (std::int32_t y = 0; y < visible.height; ++y)
        std::memset(bits + y * rowBytes, 0, static_cast<std::size_t>(visible.width));
    // Left of `reach` glyphs have laid coverage; from it on the picture is still 0, and a glyph
    // that starts there is copied rather than composed.
    std::int32_t reach = INT32_MIN;
    for (const GSTextRunCache::Piece& piece : cache.pieces) {
        const GSGlyphCoverage& c = *piece.coverage;
        const std::int32_t x0 = std::max(piece.x, visible.x);
        const std::int32_t x1 = std::min(piece.x + c.width, visible.x + visible.width);
        const std::int32_t y0 = std::max(piece.y, visible.y);
        const std::int32_t y1 = std::min(piece.y + c.height, visible.y + visible.height);
        if (x0 >= x1)
            continue;
        // Whole blocks may be read up to the row's end only when the row is not cut on the right
        // (the bytes past the cut are not 0).
        const std::int32_t readable = x1 == piece.x + c.width ? c.stride - (x0 - piece.x) : x1 - x0;
        const std::uint8_t* source =
            c.pixels + static_cast<std::ptrdiff_t>(y0 - piece.y) * c.stride + (x0 - piece.x);
        std::uint8_t* destination = bits + (y0 - visible.y) * rowBytes + (x0 - visible.x);
        if (x0 >= reach) {
            for (std::int32_t y = y0; y < y1; ++y, source += c.stride, destination += rowBytes)
                CopyCoverageRow(destination, source, x1 - x0, readable);
        } else {
            for (std::int32_t y = y0; y < y1; ++y, source += c.stride, destination += rowBytes)
                ComposeCoverageRow(destination, source, x1 - x0, readable);
        }
        reach = std::max(reach, x1);
    }
    return true;
}

bool GSCommonDrawing::DrawRunCoverage(GSTextRunCache& cache, GSFloatPoint position, float opacity,
                                      bool transformed)
{
    const double size = m_font.GetSize();
    const double width = size * m_font.GetHorizontalScale();
    // The glyphs are rendered either under the total matrix itself (upright or turned text), or,
    // for a sheared, mirrored or projected run, upright at the device's scale and then mapped
    // onto the run's four corners.
    double map[4];
    GSDrawingMatrix placement = m_totalMatrix;
    GSTPoint<double> origin{position.x, position.y};
    double scaleX = 1.0, scaleY = 1.0;
    if (!transformed) {
        const GSDrawingMatrix& m = m_totalMatrix;
        map[0] = m.a * width;
        map[1] = m.b * width;
        map[2] = m.c * size;
        map[3] = m.d * size;
    } else {
        if (m_totalMatrix.HasTransformKinds(GSDrawingMatrix::kTransformPerspective)) {
            scaleX = m_deviceScaleX;
            scaleY = m_deviceScaleY;
        } else {
            m_totalMatrix.Decompose(&scaleX, &scaleY, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        scaleX = std::fabs(scaleX);
        scaleY = std::fabs(scaleY);
        // The box is measured in pixels of that scale and divided by it again: a scale that
        // vanishes leaves nothing to draw.
        if (!(scaleX >= 1e-5 && scaleY >= 1e-5) || !std::isfinite(scaleX) || !std::isfinite(scaleY))
            return true;
        map[0] = scaleX * width;
        map[1] = 0.0;
        map[2] = 0.0;
        map[3] = scaleY * size;
        placement = GSDrawingMatrix::MakeScale(scaleX, scaleY);
        origin = {0.0, 0.0};
    }
    std::shared_ptr<GSGlyphStrike> strike = cache.face->GetStrike(map[0], map[1], map[2], map[3]);
    if (!strike->IsRenderable())
        return false;
    GSIntRect box{}, visible{};
    bool tooLarge = false;
    if (!ComposeRunCoverage(cache, *strike, origin, placement, transformed, box, visible, tooLarge))
        return !tooLarge;
    PIC& picture = cache.coverage;
    const GSIntRect source{0, 0, visible.width, visible.height};
    if (!transformed) {
        DoDrawMaskRect(visible, &picture, source, m_textColor, opacity, 0);
        return true;
    }
    // The pixel box back in the run's own units, at the run's position, through the total matrix.
    const GSFloatRect runBox{static_cast<float>(position.x + box.x / scaleX),
                             static_cast<float>(position.y + box.y / scaleY),
                             static_cast<float>(box.width / scaleX), static_cast<float>(box.height / scaleY)};
    GSFloatPoint corners[4];
    DeviceCornersOfRect(runBox, corners);
    GSIntRect deviceRect = EnclosingIntRect(GetPointsBounds(4, corners));
    GSIntRect clip;
    GetEffectiveClipRect(&clip);
    if (IntersectIntRect(deviceRect, clip) == 0)
        return true;
    DoDrawMaskQuad(deviceRect, &picture, source, corners, m_textColor, opacity, 0);
    return true;
}

// The clip stack: entries, lazy bounds and regions, and coverage clipping of rows.

#include "drawing/core/GSClipStack.h"

#include "drawing/core/GSOversampling.h"
#include "foundation/containers/GSBadIndex.h"
#include "geometry/points/GSRectHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

// ==== path entries ===================================================================================

GSTRect<std::int32_t> _GCCPath::GetBounds()
{
    // Once the flag reads as set, the acquire load guarantees that m_bounds is complete, so later
    // calls return without taking the lock.
    if (m_boundsValid.load(std::memory_order_acquire))
        return m_bounds;
    std::lock_guard<std::mutex> guard(m_lock);
    // Another thread may have filled the bounds while this one waited for the lock. The mutex
    // already gives the ordering, so a relaxed load is enough here.
    if (!m_boundsValid.load(std::memory_order_relaxed)) {
        GSTRect<std::int32_t> b{};
        if (!path.IsEmpty())
            b = EnclosingIntRect(path.GetBounds());
        std::int32_t fx = GetQualityOversamplingX(quality);
        std::int32_t fy = GetQualityOversamplingY(quality);
        if (fx > 1 || fy > 1) {
            float rx = 1.0f / static_cast<float>(fx);
            float ry = 1.0f / static_cast<float>(fy);
            // The path is held in sub-pixel coordinates, so its bounds are scaled back to device
            // pixels. With fx of 4, sub-pixels starting at 5 with width 6 become 1.25 with width
            // 1.5, and the result is enclosed in whole pixels again.
            b = EnclosingIntRect({static_cast<float>(b.x) * rx, static_cast<float>(b.y) * ry,
                                  static_cast<float>(b.width) * rx, static_cast<float>(b.height) * ry});
        }
        m_bounds = b;
        // Stored only after m_bounds is written; the other order would let a reader on the
        // lock-free path see a half-written rectangle.
        m_boundsValid.store(1, std::memory_order_release);
    }
    return m_bounds;
}

namespace {

// Whether the rectangle holds the other (an empty other is held by anything).
bool ContainsRect(const GSTRect<std::int32_t>& outer, const GSTRect<std::int32_t>& inner)
{
    if (IsEmptyIntRect(inner))
        return true;
    // The edges are summed in 64 bits, since x + width can pass INT32_MAX for a rectangle far from
    // the origin.
    return static_cast<std::int64_t>(inner.x) >= outer.x && static_cast<std::int64_t>(inner.y) >= outer.y &&
           static_cast<std::int64_t>(inner.x) + inner.width <=
               static_cast<std::int64_t>(outer.x) + outer.width &&
           static_cast<std::int64_t>(inner.y) + inner.height <=
               static_cast<std::int64_t>(outer.y) + outer.height;
}

// The smallest rectangle around both, where an empty one adds nothing: x 0 width 10 joined with x
// 20 width 5 gives x 0 width 25, the gap included.
GSTRect<std::int32_t> UnionRect(const GSTRect<std::int32_t>& a, const GSTRect<std::int32_t>& b)
{
    if (IsEmptyIntRect(a))
        return b;
    if (IsEmptyIntRect(b))
        return a;
    const std::int64_t left = std::min(a.x, b.x);
    const std::int64_t top = std::min(a.y, b.y);
    const std::int64_t right = std::max<std::int64_t>(static_cast<std::int64_t>(a.x) + a.width,
                                                      static_cast<std::int64_t>(b.x) + b.width);
    const std::int64_t bottom = std::max<std::int64_t>(static_cast<std::int64_t>(a.y) + a.height,
                                                       static_cast<std::int64_t>(b.y) + b.height);
    // Two far-apart rectangles can span more than 32 bits hold, so the extents stop at INT32_MAX
    // rather than wrap to negative.
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
            static_cast<std::int32_t>(std::min<std::int64_t>(right - left, INT32_MAX)),
            static_cast<std::int32_t>(std::min<std::int64_t>(bottom - top, INT32_MAX))};
}

// The product is formed in 64 bits and held to the 32-bit range, so a large device coordinate
// saturates instead of changing sign.
std::int32_t ScaledCoordinate(std::int64_t v, std::int64_t factor)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v * factor, INT32_MIN, INT32_MAX));
}

} // namespace

// The region covers at least rect, given in device pixels, and is in sub-pixel coordinates. The
// entry keeps ownership. Earlier regions stay in m_builtRegions when a wider one replaces them, so
// a pointer another thread is still reading survives the rebuild. Null means that building failed.
const GSRegion* _GCCPath::GetRegion(const GSTRect<std::int32_t>& rect)
{
    const BuiltRegion* built = m_region.load(std::memory_order_acquire);
    if (built && ContainsRect(built->rect, rect))
        return &built->region;
    std::lock_guard<std::mutex> guard(m_lock);
    built = m_region.load(std::memory_order_relaxed);
    if (built && ContainsRect(built->rect, rect))
        return &built->region;
    // The first build, or one for a wider device rectangle than the last: the union of both, so
    // that rectangles used in turn do not build again and again.
    const GSTRect<std::int32_t> cover = built ? UnionRect(built->rect, rect) : rect;
    auto fresh = std::unique_ptr<BuiltRegion>(new (std::nothrow) BuiltRegion);
    if (!fresh)
        return nullptr;
    fresh->rect = cover;
    const std::int64_t fx = GetQualityOversamplingX(quality);
    const std::int64_t fy = GetQualityOversamplingY(quality);
    // The device rectangle is turned into sub-pixels to match the stored path: with fx of 4, x 10
    // width 20 becomes x 40 width 80. The bounds are set before the path is scanned into the
    // region.
    fresh->region.SetBounds(
        {ScaledCoordinate(cover.x, fx), ScaledCoordinate(cover.y, fy),
         static_cast<std::int32_t>(std::min<std::int64_t>(cover.width * fx, INT32_MAX)),
         static_cast<std::int32_t>(std::min<std::int64_t>(cover.height * fy, INT32_MAX))});
    // An empty rectangle skips the scan and still counts as built, with nothing in the region.
    if (!IsEmptyIntRect(cover) && fresh->region.SetFromFloatPath(path, fillMode) != 0)
        return nullptr; // a partial region would clip wrongly; the next run tries again
    try {
        // The slot is made first because growing the vector is the step that can throw; moving the
        // pointer into it afterwards cannot.
        m_builtRegions.push_back(nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    m_builtRegions.back() = std::move(fresh);
    // Published last, so a thread that loads the pointer without the lock finds the rectangle and
    // region finished.
    m_region.store(m_builtRegions.back().get(), std::memory_order_release);
    return &m_builtRegions.back()->region;
}

// Copies the path and its settings, then whatever bounds and region the source has already built.
// The regions of this entry are freed on the way, so no pointer obtained from its GetRegion may
// still be in use.
GSStatus _GCCPath::Assign(const _GCCPath& other)
{
    if (this == &other)
        return 0;
    GSStatus status = path.Assign(other.path);
    fillMode = other.fillMode;
    quality = other.quality;
    inverted = other.inverted;
    std::lock_guard<std::mutex> guard(m_lock);
    // The bounds travel with the path; the copy of a path that failed has none to compute.
    if (status != 0) {
        path.Clear();
        m_bounds = {};
        m_boundsValid.store(1, std::memory_order_release);
    } else {
        m_bounds = other.m_bounds;
        m_boundsValid.store(other.m_boundsValid.load(std::memory_order_acquire), std::memory_order_release);
    }
    // The published pointer is cleared before the regions it may point to are destroyed.
    m_region.store(nullptr, std::memory_order_release);
    m_builtRegions.clear();
    // Only the source's latest region is copied; the older ones it holds serve readers of that
    // entry alone.
    const BuiltRegion* source = other.m_region.load(std::memory_order_acquire);
    if (source && status == 0) {
        auto copy = std::unique_ptr<BuiltRegion>(new (std::nothrow) BuiltRegion);
        bool copied = false;
        if (copy) {
            copy->rect = source->rect;
            copy->region.SetBounds(source->region.GetBounds());
            copied = copy->region.Assign(source->region) == 0;
        }
        if (copied) {
            try {
                m_builtRegions.push_back(std::move(copy));
                m_region.store(m_builtRegions.back().get(), std::memory_order_release);
            } catch (const std::bad_alloc&) {
            }
        }
        // Otherwise no region: it is built again from the path at its next use.
    }
    return status;
}

namespace {

// Assigns n entries, from the last down when the target lies above the source, so that an
// overlapping range moves without overwriting entries still to be read.
template <class Entry> void CopyEntries(const Entry* source, Entry* target, std::int64_t n)
{
    if (source == target || n <= 0)
        return;
    if (target > source) {
        // Moving entries 0 to 2 up by one writes 3 from 2, then 2 from 1, then 1 from 0; going
        // upwards would copy entry 0 into all three.
        for (std::int64_t i = n - 1; i >= 0; --i)
            target[i] = source[i];
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            target[i] = source[i];
    }
}

} // namespace

void CopyClipMaskEntries(const _GCCPIC* source, _GCCPIC* target, std::int64_t n)
{
    CopyEntries(source, target, n);
}

void CopyClipPathEntries(const _GCCPath* source, _GCCPath* target, std::int64_t n)
{
    CopyEntries(source, target, n);
}

// ==== the stack ======================================================================================

void GSClipStack::PushPath(const GSDrawingMatrix& totalMatrix, const GSDrawingPath<float>& path,
                           std::int32_t fillMode, std::int16_t inverted)
{
    std::int32_t fx = GetQualityOversamplingX(m_quality);
    std::int32_t fy = GetQualityOversamplingY(m_quality);
    GSDrawingMatrix m = totalMatrix;
    if (fx > 1 || fy > 1)
        m.Concat(GSDrawingMatrix::MakeScale(fx, fy));
    auto entry = std::unique_ptr<_GCCPath>(new (std::nothrow) _GCCPath);
    if (!entry || entry->path.Assign(path) != 0)
        return;
    // The stored path is in sub-pixel coordinates from here on, which GetBounds and GetRegion rely
    // on.
    entry->path.Transform(m);
    // Flattening comes after the transform, so its tolerance applies at the final scale and not in
    // the caller's units.
    if (entry->path.HasCurves() && entry->path.Flatten(0.5f, 0, 0.0f) != 0)
        return;
    entry->fillMode = fillMode;
    // Must be the quality whose factors scaled the path, since the bounds, the region and the span
    // renderer all derive their factors from it again.
    entry->quality = m_quality;
    entry->inverted = inverted;
    try {
        m_paths.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
    }
}

void GSClipStack::PushMask(const GSDrawingMatrix& totalMatrix, const PIC& mask, std::int16_t inverted)
{
    auto entry = std::unique_ptr<_GCCPIC>(new (std::nothrow) _GCCPIC);
    if (!entry)
        return;
    entry->matrix = totalMatrix;
    // The inverse takes device pixels to mask positions for the span renderers, while the forward
    // matrix serves GetBounds.
    entry->inverse = totalMatrix.Inverted();
    // With no rotation or skew, a device row stays on one mask row, so an affine entry can have
    // its row looked up once per run.
    entry->scaleTranslateOnly = entry->inverse.IsScaleTranslateOnly() ? 1 : 0;
    entry->mask = mask;
    entry->quality = m_quality;
    entry->inverted = inverted;
    try {
        m_masks.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
    }
}

void GSClipStack::PopPath()
{
    if (!m_paths.empty())
        m_paths.pop_back();
}

void GSClipStack::PopMask()
{
    if (!m_masks.empty())
        m_masks.pop_back();
}

_GCCPath& GSClipStack::GetPathEntry(std::int64_t index)
{
    // Checked while still signed, because a negative index cast to size_t would become a huge one.
    if (index < 0 || index >= PathCount())
        throw gs::bad_index();
    return *m_paths[static_cast<std::size_t>(index)];
}

const _GCCPIC& GSClipStack::GetMaskEntry(std::int64_t index) const
{
    if (index < 0 || index >= MaskCount())
        throw gs::bad_index();
    return *m_masks[static_cast<std::size_t>(index)];
}

GSTRect<std::int32_t> GSClipStack::GetPathBounds(std::int64_t index)
{
    return GetPathEntry(index).GetBounds();
}

// Starts from the device clip and narrows it by each entry that is not inverted. An inverted entry
// hides its inside and leaves everything around it visible, so it cannot shrink the bounds.
GSTRect<std::int32_t> GSClipStack::GetBounds()
{
    GSTRect<std::int32_t> r = m_deviceClip;
    for (auto it = m_masks.rbegin(); it != m_masks.rend(); ++it) {
        const _GCCPIC& entry = **it;
        if (entry.inverted)
            continue;
        GSTRect<float> area{0.0f, 0.0f, static_cast<float>(entry.mask.GetWidth()),
                            static_cast<float>(entry.mask.GetHeight())};
        IntersectIntRect(r, EnclosingIntRect(TransformRectBounds(area, entry.matrix)));
    }
    for (auto it = m_paths.rbegin(); it != m_paths.rend(); ++it) {
        if ((*it)->inverted)
            continue;
        IntersectIntRect(r, (*it)->GetBounds());
    }
    return r;
}

// Clips a row in place and keeps its position: ClipSpan may narrow the run, and the pixels it cut
// off are set to zero here, so the caller can go on using all count values from x.
void GSClipStack::ClipCoverage(std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* coverage)
{
    if (count <= 0)
        return;
    GSTPoint<std::int32_t> visible{};
    std::int32_t visibleCount = 0;
    (void)ClipSpan<std::uint8_t>({x, y}, count, coverage, 0, visible, visibleCount);
    // An empty run leaves the values in the buffer unspecified, so the whole row is cleared.
    if (visibleCount <= 0) {
        std::fill(coverage, coverage + count, std::uint8_t(0));
        return;
    }
    // With x 10 and count 8, a visible run of 3 from pixel 12 gives first 2: indices 0 to 1 and 5
    // to 7 are cleared, and 2 to 4 keep their clipped values.
    const std::int32_t first = visible.x - x;
    std::fill(coverage, coverage + first, std::uint8_t(0));
    std::fill(coverage + first + visibleCount, coverage + count, std::uint8_t(0));
}

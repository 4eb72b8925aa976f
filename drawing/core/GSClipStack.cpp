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
    if (m_boundsValid.load(std::memory_order_acquire))
        return m_bounds;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_boundsValid.load(std::memory_order_relaxed)) {
        GSTRect<std::int32_t> b{};
        if (!path.IsEmpty())
            b = EnclosingIntRect(path.GetBounds());
        std::int32_t fx = GetQualityOversamplingX(quality);
        std::int32_t fy = GetQualityOversamplingY(quality);
        if (fx > 1 || fy > 1) {
            float rx = 1.0f / static_cast<float>(fx);
            float ry = 1.0f / static_cast<float>(fy);
            b = EnclosingIntRect({static_cast<float>(b.x) * rx, static_cast<float>(b.y) * ry,
                                  static_cast<float>(b.width) * rx, static_cast<float>(b.height) * ry});
        }
        m_bounds = b;
        m_boundsValid.store(1, std::memory_order_release);
    }
    return m_bounds;
}

const GSRegion& _GCCPath::GetRegion(const GSTRect<std::int32_t>& deviceClip)
{
    if (m_regionBuilt.load(std::memory_order_acquire))
        return m_region;
    GSTRect<std::int32_t> bounds = GetBounds();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_regionBuilt.load(std::memory_order_relaxed)) {
        GSTRect<std::int32_t> rect = deviceClip;
        IntersectIntRect(rect, bounds);
        std::int64_t fx = GetQualityOversamplingX(quality);
        std::int64_t fy = GetQualityOversamplingY(quality);
        m_region.SetBounds({static_cast<std::int32_t>(std::clamp<std::int64_t>(rect.x * fx, INT32_MIN, INT32_MAX)),
                            static_cast<std::int32_t>(std::clamp<std::int64_t>(rect.y * fy, INT32_MIN, INT32_MAX)),
                            static_cast<std::int32_t>(std::min<std::int64_t>(rect.width * fx, INT32_MAX)),
                            static_cast<std::int32_t>(std::min<std::int64_t>(rect.height * fy, INT32_MAX))});
        if (!IsEmptyIntRect(rect))
            m_region.SetFromFloatPath(path, fillMode);
        m_regionBuilt.store(1, std::memory_order_release);
    }
    return m_region;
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
    entry->path.Transform(m);
    if (entry->path.HasCurves())
        entry->path.Flatten(0.5f, 0, 0.0f);
    entry->fillMode = fillMode;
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
    entry->inverse = totalMatrix.Inverted();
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

namespace {

// A mask sample as 0..255: 8-bit directly, 16-bit by its high byte, float clamped.
std::int32_t MaskSample(const PIC& mask, std::int32_t x, std::int32_t y)
{
    const std::uint8_t* row = mask.GetRow(y);
    if (!row)
        return 0;
    std::int32_t type = mask.GetType();
    if (IsFloatType(type)) {
        float v;
        std::memcpy(&v, row + static_cast<std::size_t>(x) * 4, 4);
        if (!(v > 0.0f))
            return 0;
        return v >= 1.0f ? 255 : static_cast<std::int32_t>(v * 255.0f + 0.5f);
    }
    if (Is16BitType(type)) {
        std::uint16_t v;
        std::memcpy(&v, row + static_cast<std::size_t>(x) * 2, 2);
        return v >> 8;
    }
    if (type == kPicTypeBitmap)
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 0 : 255;
    return row[x];
}

} // namespace

void GSClipStack::ClipCoverage(std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* coverage)
{
    for (const auto& held : m_masks) {
        const _GCCPIC& entry = *held;
        const std::int32_t w = entry.mask.GetWidth();
        const std::int32_t h = entry.mask.GetHeight();
        for (std::int32_t i = 0; i < count; ++i) {
            GSTPoint<float> p = TransformPointByMatrix({static_cast<float>(x + i) + 0.5f, static_cast<float>(y) + 0.5f},
                                                       entry.inverse);
            double mx = std::floor(p.x);
            double my = std::floor(p.y);
            std::int32_t m = 0;
            if (mx >= 0 && my >= 0 && mx < w && my < h)
                m = MaskSample(entry.mask, static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my));
            if (entry.inverted)
                m = 255 - m;
            coverage[i] = static_cast<std::uint8_t>((coverage[i] * m + 127) / 255);
        }
    }
    for (const auto& held : m_paths) {
        _GCCPath& entry = *held;
        const std::int64_t fx = GetQualityOversamplingX(entry.quality);
        const std::int64_t fy = GetQualityOversamplingY(entry.quality);
        const GSRegion& region = entry.GetRegion(m_deviceClip);
        // Covered sub-samples per pixel.
        std::vector<std::int32_t> covered(static_cast<std::size_t>(count), 0);
        const std::int64_t left = static_cast<std::int64_t>(x) * fx;
        const std::int64_t right = (static_cast<std::int64_t>(x) + count) * fx;
        GSRegionEnumerator runs(&region);
        for (std::int64_t sub = 0; sub < fy; ++sub) {
            std::int64_t row = static_cast<std::int64_t>(y) * fy + sub;
            runs.Seek({static_cast<std::int32_t>(std::clamp<std::int64_t>(left, INT32_MIN, INT32_MAX)),
                       static_cast<std::int32_t>(std::clamp<std::int64_t>(row, INT32_MIN, INT32_MAX))});
            for (; runs.IsValid() && runs.Current().y == row; runs.Next()) {
                std::int64_t a = std::max<std::int64_t>(runs.Current().x0, left);
                std::int64_t b = std::min<std::int64_t>(static_cast<std::int64_t>(runs.Current().x1) + 1, right);
                for (std::int64_t s = a; s < b; ++s)
                    ++covered[static_cast<std::size_t>((s - left) / fx)];
                if (runs.Current().x1 >= right)
                    break;
            }
        }
        const std::int64_t full = fx * fy;
        for (std::int32_t i = 0; i < count; ++i) {
            std::int64_t c = covered[static_cast<std::size_t>(i)];
            if (entry.inverted)
                c = full - c;
            coverage[i] = static_cast<std::uint8_t>((coverage[i] * c + full / 2) / full);
        }
    }
}

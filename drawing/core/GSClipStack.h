#pragma once
// The clipping state of a rasterising drawing: a device clip rectangle, a stack of mask entries
// (one-channel pictures placed on the device by a matrix) and a stack of path entries (filled
// paths). A pixel's coverage is the product of the coverages of all entries; an inverted entry
// clips away what it covers. Path entries are kept in device pixels, oversampled by the factors of
// the quality they were pushed with; their bounds and their region of runs are computed once, on
// first use, under the entry's own lock, so that band workers may share the stack.

#include "drawing/core/GSRegion.h"
#include "foundation/containers/GSFixArray.h"
#include "geometry/matrix/GSDrawingMatrix.h"
#include "geometry/paths/GSDrawingPath.h"
#include "picture/core/PIC.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// A mask placed on the device.
struct _GCCPIC
{
    GSDrawingMatrix matrix;
    GSDrawingMatrix inverse;
    std::int16_t scaleTranslateOnly = 0;
    PIC mask;
    std::int32_t quality = 0;
    std::int16_t inverted = 0;
};

// A filled path in oversampled device pixels.
class _GCCPath
{
public:
    _GCCPath() = default;
    _GCCPath(const _GCCPath&) = delete;
    _GCCPath& operator=(const _GCCPath&) = delete;

    GSDrawingPath<float> path;
    std::int32_t fillMode = 0;
    std::int32_t quality = 0;
    std::int16_t inverted = 0;

    // The integer device bounds (not oversampled), computed once.
    GSTRect<std::int32_t> GetBounds();
    // The runs of the path clipped to the rectangle (device pixels) at the entry's oversampling,
    // built once at the first call: later calls get the same region whatever rectangle they pass.
    const GSRegion& GetRegion(const GSTRect<std::int32_t>& deviceClip);

private:
    std::mutex m_lock;
    std::atomic<std::int16_t> m_boundsValid{0};
    GSTRect<std::int32_t> m_bounds{};
    std::atomic<std::int16_t> m_regionBuilt{0};
    GSRegion m_region;
};

class GSClipStack
{
public:
    GSClipStack() = default;
    GSClipStack(const GSClipStack&) = delete;
    GSClipStack& operator=(const GSClipStack&) = delete;

    void SetQuality(std::int32_t quality) { m_quality = quality; }
    std::int32_t GetQuality() const { return m_quality; }
    void SetDeviceClipRect(const GSTRect<std::int32_t>& rect) { m_deviceClip = rect; }
    const GSTRect<std::int32_t>& GetDeviceClipRect() const { return m_deviceClip; }

    // The path transformed by the total matrix (scaled by the quality's oversampling factors)
    // and flattened with tolerance 0.5 when it has curves.
    void PushPath(const GSDrawingMatrix& totalMatrix, const GSDrawingPath<float>& path, std::int32_t fillMode,
                  std::int16_t inverted);
    void PushMask(const GSDrawingMatrix& totalMatrix, const PIC& mask, std::int16_t inverted);
    void PopPath();
    void PopMask();

    std::int64_t PathCount() const { return static_cast<std::int64_t>(m_paths.size()); }
    std::int64_t MaskCount() const { return static_cast<std::int64_t>(m_masks.size()); }
    bool IsClipping() const { return !m_paths.empty() || !m_masks.empty(); }
    _GCCPath& GetPathEntry(std::int64_t index);
    const _GCCPIC& GetMaskEntry(std::int64_t index) const;
    GSTRect<std::int32_t> GetPathBounds(std::int64_t index);

    // The device rectangle outside which no pixel can be visible: the device clip rectangle
    // intersected with the bounds of every entry that is not inverted.
    GSTRect<std::int32_t> GetBounds();

    // Multiplies count coverage bytes of row y from x on by every entry (mask entries by their
    // nearest mask sample, path entries by the fraction of their covered sub-samples).
    void ClipCoverage(std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* coverage);

private:
    std::int32_t m_quality = 0;
    GSTRect<std::int32_t> m_deviceClip{0, 0, 256000, 256000};
    std::vector<std::unique_ptr<_GCCPIC>> m_masks;
    std::vector<std::unique_ptr<_GCCPath>> m_paths;
};

// The oversampling factors of a quality: 16 x 16 for quality 1, the screen factors for -1, and
// 1 x 1 for every other value.
std::int32_t GetQualityOversamplingX(std::int32_t quality);
std::int32_t GetQualityOversamplingY(std::int32_t quality);

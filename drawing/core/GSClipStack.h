#pragma once
// The clipping state of a rasterising drawing: a device clip rectangle, a stack of mask entries
// (one-channel pictures placed on the device by a matrix) and a stack of path entries (filled
// paths). A pixel's coverage is the product of the coverages of all entries; an inverted entry
// clips away what it covers. Path entries are kept in device pixels, oversampled by the factors of
// the quality they were pushed with; their bounds and their region of runs are computed on first
// use, under the entry's own lock, so that band workers may share the stack.
//
// While a back end paints, every run of a row goes through ClipSpan with a row of coverage values
// (bytes, 16-bit words or floats): masks first, then paths, each from the top of its stack down.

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
    // Mask pixels to device pixels, and back.
    GSDrawingMatrix matrix;
    GSDrawingMatrix inverse;
    // The inverse maps rows to rows (scale and translation only): a run reads one mask row.
    std::int16_t scaleTranslateOnly = 0;
    // Shares the pushed picture's pixels.
    PIC mask;
    // 1 samples the mask smoothly (bicubic), every other value at the nearest pixel.
    std::int32_t quality = 0;
    std::int16_t inverted = 0;
};

// A filled path in oversampled device pixels.
class _GCCPath
{
public:
    _GCCPath() = default;
    _GCCPath(const _GCCPath&) = delete;
    // Copies path, fill mode, bounds, quality, inverted flag and the built region; the lock stays
    // the entry's own. When memory runs out for the region's runs the copy forgets the region, which
    // is then built again at its next use (never kept half copied). 1 when the path could not be
    // copied (the entry then keeps no points), else 0.
    [[nodiscard]] GSStatus Assign(const _GCCPath& other);
    _GCCPath& operator=(const _GCCPath& other)
    {
        (void)Assign(other); // a failure leaves an entry without points, which clips everything
        return *this;
    }

    GSDrawingPath<float> path;
    std::int32_t fillMode = 0;
    std::int32_t quality = 0;
    std::int16_t inverted = 0;

    // The integer device bounds (not oversampled), computed once.
    GSTRect<std::int32_t> GetBounds();
    // The runs of the path (oversampled device pixels) covering at least the device rectangle
    // (already cut to the bounds). Built at the first use; built again, for the union of the old
    // and the new rectangle, when a later use needs more than the last build covered. Regions
    // handed out stay valid as long as the entry. Null when memory ran out for the runs.
    const GSRegion* GetRegion(const GSTRect<std::int32_t>& rect);
    // Whether a region has been built.
    bool HasRegion() const { return m_region.load(std::memory_order_acquire) != nullptr; }

private:
    struct BuiltRegion
    {
        // The device rectangle the build covered.
        GSTRect<std::int32_t> rect{};
        GSRegion region;
    };

    std::mutex m_lock;
    std::atomic<std::int16_t> m_boundsValid{0};
    GSTRect<std::int32_t> m_bounds{};
    // The newest region; older ones are kept, since other threads may still read them.
    std::atomic<const BuiltRegion*> m_region{nullptr};
    std::vector<std::unique_ptr<BuiltRegion>> m_builtRegions;
};

// Assign n consecutive entries from source to target, overlapping ranges included (from the last
// down when the target lies above the source).
void CopyClipMaskEntries(const _GCCPIC* source, _GCCPIC* target, std::int64_t n);
void CopyClipPathEntries(const _GCCPath* source, _GCCPath* target, std::int64_t n);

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
    // An index outside the stack throws gs::bad_index.
    _GCCPath& GetPathEntry(std::int64_t index);
    const _GCCPIC& GetMaskEntry(std::int64_t index) const;
    GSTRect<std::int32_t> GetPathBounds(std::int64_t index);

    // The device rectangle outside which no pixel can be visible: the device clip rectangle
    // intersected with the bounds of every entry that is not inverted.
    GSTRect<std::int32_t> GetBounds();

    // Multiplies the coverage values of the run (count values, the first for pixel start.x of row
    // start.y; full coverage first when initialise is set) by every entry, and answers the part of
    // the run still visible: its start and count, and the answer is the coverage pointer moved to
    // that start (the caller moves its other row pointers by outStart.x - start.x). Count 0: nothing
    // is visible. Values cut off at either end are not cleared. Instances for std::uint8_t (255
    // full), std::uint16_t (65535) and float (1.0).
    template <class Coverage>
    Coverage* ClipSpan(GSTPoint<std::int32_t> start, std::int32_t count, Coverage* coverage,
                       std::int16_t initialise, GSTPoint<std::int32_t>& outStart, std::int32_t& outCount);

    // Multiplies count coverage bytes of row y from x on by every entry; the bytes outside the
    // visible part of the run become 0.
    void ClipCoverage(std::int32_t x, std::int32_t y, std::int32_t count, std::uint8_t* coverage);

private:
    std::int32_t m_quality = 0;
    GSTRect<std::int32_t> m_deviceClip{0, 0, 256000, 256000};
    std::vector<std::unique_ptr<_GCCPIC>> m_masks;
    std::vector<std::unique_ptr<_GCCPath>> m_paths;
};

extern template std::uint8_t* GSClipStack::ClipSpan<std::uint8_t>(GSTPoint<std::int32_t>, std::int32_t,
                                                                  std::uint8_t*, std::int16_t,
                                                                  GSTPoint<std::int32_t>&, std::int32_t&);
extern template std::uint16_t* GSClipStack::ClipSpan<std::uint16_t>(GSTPoint<std::int32_t>, std::int32_t,
                                                                    std::uint16_t*, std::int16_t,
                                                                    GSTPoint<std::int32_t>&, std::int32_t&);
extern template float* GSClipStack::ClipSpan<float>(GSTPoint<std::int32_t>, std::int32_t, float*,
                                                    std::int16_t, GSTPoint<std::int32_t>&, std::int32_t&);

// The region masking of one run by a hard-edged path entry, with the enumerator placed at
// (start.x, start.y): a non-inverted entry keeps the values of covered pixels, zeroes the gaps
// between runs and narrows the run to its first and last covered pixel (count 0 when nothing on the
// row is covered); an inverted entry zeroes the covered pixels and keeps start and count.
template <class Coverage>
void MaskSpanByRegion(GSRegionEnumerator& runs, GSTPoint<std::int32_t>& start, std::int32_t& count,
                      Coverage* coverage, std::int16_t inverted);

// The oversampling factors of a quality: 16 x 16 for quality 1, the screen factors for -1, and
// 1 x 1 for every other value.
std::int32_t GetQualityOversamplingX(std::int32_t quality);
std::int32_t GetQualityOversamplingY(std::int32_t quality);

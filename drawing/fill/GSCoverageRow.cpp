// Coverage accumulation of one device row.

#include "drawing/fill/GSCoverageRow.h"

#include <algorithm>
#include <new>

// Sums how much of each device pixel a row of sub-pixel runs covers, then turns the sums into
// bytes in the same buffer. The factors come first, since they set the shift and mask that map
// sub-pixels to cells; a span then provides the cells, runs add to them, and the conversion ends
// the row. Cells are zeroed only when the touched range grows over them, so the range must be
// reset before another row starts.
void CoverageRow::SetFactors(std::int32_t fx, std::int32_t fy)
{
    m_fx = fx < 1 ? 1 : fx;
    m_fy = fy < 1 ? 1 : fy;
    m_xMask = m_fx - 1;
    m_xShift = 0;
    // Ends at the base-2 logarithm of the factor: 8 gives a shift of 3.
    while ((1 << (m_xShift + 1)) <= m_fx)
        ++m_xShift;
    m_xWeight = 1.0f / static_cast<float>(m_fx);
    m_yWeight = 1.0f / static_cast<float>(m_fy);
    m_firstTouched = 0;
    m_touchedCount = 0;
}

GSStatus CoverageRow::BeginSpan(std::int32_t x, std::int32_t width)
{
    if (width < 0) {
        m_active = nullptr;
        return 1;
    }
    // The mask rounds down for negative x too. With a factor of 4, x = -3 and width = 5 give start
    // -4 and length 8, so two cells.
    std::int64_t start = static_cast<std::int64_t>(x) & ~static_cast<std::int64_t>(m_xMask);
    std::int64_t length =
        (x - start + static_cast<std::int64_t>(width) + m_xMask) & ~static_cast<std::int64_t>(m_xMask);
    std::int64_t n = length >> m_xShift;
    m_spanStart = static_cast<std::int32_t>(start);
    m_spanLength = static_cast<std::int32_t>(std::min<std::int64_t>(length, INT32_MAX));
    auto useHeap = [&]() -> GSStatus {
        if (m_heapCapacity < n) {
            // The old block goes before the new one is requested, so its cell values are not
            // carried over.
            m_heap.reset();
            m_heapCapacity = 0;
            float* block = new (std::nothrow) float[static_cast<std::size_t>(n)];
            if (!block) {
                m_inlineInUse = 0;
                m_active = nullptr;
                return 1;
            }
            m_heap.reset(block);
            m_heapCapacity = n;
        }
        m_inlineInUse = 0;
        m_active = m_heap.get();
        return 0;
    };
    if (m_active) {
        // A buffer that holds the cells stays: the cells of the row in progress keep their values.
        const std::int64_t capacity = m_inlineInUse != 0 ? m_inlineInUse : m_heapCapacity;
        if (capacity >= n)
            return 0;
        if (n > kInlineCells)
            return useHeap();
        // Reached only from a shorter inline span, as a heap block always exceeds kInlineCells;
        // the storage stays the same.
        m_inlineInUse = n;
        m_active = m_inline;
        return 0;
    }
    m_heap.reset();
    m_heapCapacity = 0;
    m_inlineInUse = 0;
    // An empty span succeeds without a buffer, and later runs are dropped.
    if (n == 0)
        return 0;
    if (n > kInlineCells)
        return useHeap();
    m_inlineInUse = n;
    m_active = m_inline;
    return 0;
}

void CoverageRow::AddRun(std::int32_t x, std::int32_t length)
{
    // Without cells (no span begun, or it failed) runs are dropped.
    if (!m_active || length < 0)
        return;
    const std::int32_t pixelStart = x & ~m_xMask;
    if (m_touchedCount == 0) {
        m_firstTouched = pixelStart;
        m_touchedCount = 0;
    }
    if (pixelStart < m_firstTouched) {
        std::int32_t added = (m_firstTouched - pixelStart) >> m_xShift;
        float* cells = m_active + ((pixelStart - m_spanStart) >> m_xShift);
        std::fill(cells, cells + added, 0.0f);
        m_firstTouched = pixelStart;
        m_touchedCount += added;
    }
    // Rounds the run's end up to a whole pixel. With a factor of 4, x = 5 and length = 6 on an
    // empty range start at 4 and need (3 + 5 + 6 - 4) >> 2 = 2 cells.
    std::int32_t needed = (m_xMask + x + length - m_firstTouched) >> m_xShift;
    if (needed > m_touchedCount) {
        // Also zeroes cells in a gap between the old range and this run.
        float* from = m_active + ((m_firstTouched - m_spanStart) >> m_xShift) + m_touchedCount;
        std::fill(from, from + (needed - m_touchedCount), 0.0f);
        m_touchedCount = needed;
    }
    if (length == 0)
        return;
    const float w = m_yWeight * m_xWeight;
    float* cell = m_active + ((x - m_spanStart) >> m_xShift);
    const std::int32_t o = x & m_xMask;
    // Sub-pixels left in the first pixel: at factor 4, x = 5 leaves 3, so a length of 12 splits
    // into 3, two whole pixels and 1.
    const std::int32_t h = m_fx - o;
    if (h >= length) {
        *cell += static_cast<float>(length) * w;
        return;
    }
    *cell++ += static_cast<float>(h) * w;
    std::int32_t rest = length - h;
    std::int32_t whole = rest >> m_xShift;
    const float full = m_yWeight;
    for (std::int32_t i = 0; i < whole; ++i)
        cell[i] += full;
    std::int32_t partial = rest & m_xMask;
    if (partial)
        cell[whole] += static_cast<float>(partial) * w;
}

std::uint8_t* CoverageRow::ToBytes()
{
    if (!m_active)
        return nullptr;
    auto* bytes = reinterpret_cast<std::uint8_t*>(m_active);
    if (m_touchedCount <= 0)
        return bytes;
    const float* cells = FirstCell();
    // Bytes are written front to back over the cells' start, never overtaking the cells still to
    // be read (a byte is smaller than a cell and the first cell lies at or after the buffer start).
    for (std::int32_t i = 0; i < m_touchedCount; ++i) {
        // Full coverage of 1.0 gives 255.9, cut to 255; a half gives 127.
        float v = cells[i] * 255.9f;
        std::int32_t b = v > 0.0f ? static_cast<std::int32_t>(v) : 0;
        bytes[i] = static_cast<std::uint8_t>(b > 255 ? 255 : b);
    }
    return bytes;
}
